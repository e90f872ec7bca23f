#pragma once
// An owning list of objects that holds its first item in place: most glyphs have one
// layer and many outlines one element, and a std::vector of one pointer is a heap chunk
// of its own (made, copied and freed with every glyph of every document). The list
// answers the part of std::vector<std::unique_ptr<T>> its users need, with the same
// meaning: items in order, moved by pointer, freed first to last by clear(). It is not
// copied or moved (its users are not): its heap array, once made, stays until it goes.
// The item in place and the heap array's address share one slot (16 bytes a list).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace vellumite {

template <class T>
class TSmallOwnerList {
public:
    using value_type = std::unique_ptr<T>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    TSmallOwnerList() { new (&fInPlace) value_type(); }
    ~TSmallOwnerList()
    {
        clear();
        if (fHeapCapacity > 0)
            delete[] fHeap;
        else
            fInPlace.~value_type();
    }
    TSmallOwnerList(const TSmallOwnerList&) = delete;
    TSmallOwnerList& operator=(const TSmallOwnerList&) = delete;

    size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    value_type& operator[](size_t aIndex) { return Data()[aIndex]; }
    const value_type& operator[](size_t aIndex) const { return Data()[aIndex]; }
    value_type& back() { return Data()[fSize - 1]; }
    const value_type& back() const { return Data()[fSize - 1]; }
    iterator begin() { return Data(); }
    iterator end() { return Data() + fSize; }
    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + fSize; }

    void reserve(size_t aCount)
    {
        if (aCount > Capacity()) Grow(aCount);
    }
    void push_back(value_type aItem)
    {
        if (fSize == Capacity()) Grow(fSize * 2);
        Data()[fSize++] = std::move(aItem);
    }
    void pop_back() { Data()[--fSize].reset(); }
    iterator insert(const_iterator aPos, value_type aItem)
    {
        const size_t at = static_cast<size_t>(aPos - Data());
        if (fSize == Capacity()) Grow(fSize * 2);
        value_type* d = Data();
        for (size_t i = fSize; i > at; --i) d[i] = std::move(d[i - 1]);
        d[at] = std::move(aItem);
        ++fSize;
        return d + at;
    }
    iterator erase(const_iterator aPos)
    {
        const size_t at = static_cast<size_t>(aPos - Data());
        value_type* d = Data();
        for (size_t i = at; i + 1 < fSize; ++i) d[i] = std::move(d[i + 1]);
        d[--fSize].reset();
        return d + at;
    }
    // Frees the items first to last; the heap array stays for the next ones.
    void clear()
    {
        value_type* d = Data();
        for (size_t i = 0; i < fSize; ++i) d[i].reset();
        fSize = 0;
    }

private:
    value_type* Data() { return fHeapCapacity > 0 ? fHeap : &fInPlace; }
    const value_type* Data() const { return fHeapCapacity > 0 ? fHeap : &fInPlace; }
    size_t Capacity() const { return fHeapCapacity > 0 ? fHeapCapacity : 1; }
    // Moves the items into a heap array of at least aCount slots.
    void Grow(size_t aCount)
    {
        if (aCount < 2) aCount = 2;
        auto* heap = new value_type[aCount];
        value_type* d = Data();
        for (size_t i = 0; i < fSize; ++i) heap[i] = std::move(d[i]);
        if (fHeapCapacity > 0)
            delete[] fHeap;
        else
            fInPlace.~value_type();
        fHeap = heap;
        fHeapCapacity = static_cast<uint32_t>(aCount);
    }

    // fInPlace while fHeapCapacity is 0, fHeap (owned) after the first growth.
    union {
        value_type fInPlace;
        value_type* fHeap;
    };
    uint32_t fSize = 0;
    uint32_t fHeapCapacity = 0;
};

} // namespace vellumite
