#pragma once
// A growable array of plain values that holds its first N values in place: a list of
// a few numbers (a location in a design space, one value per axis) needs no heap chunk
// of its own, where a std::vector would make, copy and free one with every copy of the
// list. It answers the part of std::vector<T> that TList uses, with the same meaning;
// beyond N values it moves to the heap and grows by doubling.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <type_traits>

namespace vellumite {

template <typename T, size_t N>
class TInlineValues {
    static_assert(std::is_trivially_copyable_v<T>, "values are copied as bytes");
    static_assert(N > 0);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    TInlineValues() = default;
    TInlineValues(std::initializer_list<T> aItems) { assign(aItems.begin(), aItems.end()); }
    TInlineValues(const TInlineValues& aOther) { assign(aOther.begin(), aOther.end()); }
    TInlineValues& operator=(const TInlineValues& aOther)
    {
        if (&aOther != this) assign(aOther.begin(), aOther.end());
        return *this;
    }
    ~TInlineValues()
    {
        if (fData != fInline) delete[] fData;
    }

    size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    T& operator[](size_t aIndex) { return fData[aIndex]; }
    const T& operator[](size_t aIndex) const { return fData[aIndex]; }
    iterator begin() { return fData; }
    iterator end() { return fData + fSize; }
    const_iterator begin() const { return fData; }
    const_iterator end() const { return fData + fSize; }

    void clear() { fSize = 0; }
    void push_back(const T& aValue)
    {
        if (fSize == fCapacity) {
            const T copy = aValue;  // aValue may be an item of this array
            Grow(fSize + 1);
            fData[fSize++] = copy;
            return;
        }
        fData[fSize++] = aValue;
    }
    iterator insert(const_iterator aPos, const T& aValue)
    {
        const size_t at = static_cast<size_t>(aPos - fData);
        const T copy = aValue;
        if (fSize == fCapacity) Grow(fSize + 1);
        std::memmove(fData + at + 1, fData + at, (fSize - at) * sizeof(T));
        fData[at] = copy;
        ++fSize;
        return fData + at;
    }
    iterator erase(const_iterator aPos)
    {
        const size_t at = static_cast<size_t>(aPos - fData);
        std::memmove(fData + at, fData + at + 1, (fSize - at - 1) * sizeof(T));
        --fSize;
        return fData + at;
    }
    // The values of [aFirst, aLast), which must not lie inside this array.
    template <typename It>
    void assign(It aFirst, It aLast)
    {
        const size_t count = static_cast<size_t>(std::distance(aFirst, aLast));
        fSize = 0;
        if (count > fCapacity) Grow(count);
        std::copy(aFirst, aLast, fData);
        fSize = static_cast<uint32_t>(count);
    }
    void swap(TInlineValues& aOther)
    {
        TInlineValues held(aOther);
        aOther = *this;
        *this = held;
    }

private:
    // Room for at least aNeeded values: twice the room there was, or what is needed.
    void Grow(size_t aNeeded)
    {
        const size_t capacity = std::max<size_t>(aNeeded, size_t{fCapacity} * 2);
        T* data = new T[capacity];
        std::memcpy(data, fData, fSize * sizeof(T));
        if (fData != fInline) delete[] fData;
        fData = data;
        fCapacity = static_cast<uint32_t>(capacity);
    }

    T* fData = fInline;
    uint32_t fSize = 0;
    uint32_t fCapacity = N;
    T fInline[N];
};

} // namespace vellumite
