#pragma once
// An array of plain values (trivially copyable) whose copies share one buffer until one
// of them is changed: every non-const access first makes the buffer its own
// ("detaches"), so a copy reads the same values and costs one counter step. The array
// is one pointer wide; count, capacity and the sharing counter sit in the buffer's
// header, the values right behind it.
//
// Reading through const access never copies. Writing through a reference or pointer
// obtained before the array was shared reaches every array sharing the buffer: take
// references again after copying an array you change. The counter is atomic, so two
// threads may each hold and change their own copy of a shared buffer.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <memory>
#include <type_traits>
#include <utility>

namespace vellumite {

template <typename T>
class TSharedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "values are moved as bytes");

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;

    TSharedArray() = default;
    TSharedArray(const TSharedArray& aOther) noexcept : fBuffer(aOther.fBuffer) { Acquire(); }
    TSharedArray(TSharedArray&& aOther) noexcept : fBuffer(std::exchange(aOther.fBuffer, nullptr)) {}
    TSharedArray& operator=(const TSharedArray& aOther) noexcept {
        if (fBuffer != aOther.fBuffer) {
            Release();
            fBuffer = aOther.fBuffer;
            Acquire();
        }
        return *this;
    }
    TSharedArray& operator=(TSharedArray&& aOther) noexcept {
        if (this != &aOther) {
            Release();
            fBuffer = std::exchange(aOther.fBuffer, nullptr);
        }
        return *this;
    }
    ~TSharedArray() { Release(); }

    void swap(TSharedArray& aOther) noexcept { std::swap(fBuffer, aOther.fBuffer); }
    // Whether this array and aOther read the same buffer (two empty arrays share nothing).
    bool SharesWith(const TSharedArray& aOther) const { return fBuffer && fBuffer == aOther.fBuffer; }
    bool IsShared() const { return fBuffer && fBuffer->Refs.load(std::memory_order_acquire) > 1; }

    // --- reading ---
    size_t size() const { return fBuffer ? fBuffer->Size : 0; }
    bool empty() const { return size() == 0; }
    size_t capacity() const { return fBuffer ? fBuffer->Capacity : 0; }
    const T* data() const { return fBuffer ? fBuffer->Values() : nullptr; }
    const T* begin() const { return data(); }
    const T* end() const { return fBuffer ? fBuffer->Values() + fBuffer->Size : nullptr; }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }
    const T& operator[](size_t aIndex) const { return data()[aIndex]; }
    const T& at(size_t aIndex) const { return data()[Checked(aIndex)]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[size() - 1]; }

    // --- writing (each makes the buffer this array's own first) ---
    T* data() {
        Detach();
        return fBuffer ? fBuffer->Values() : nullptr;
    }
    T* begin() { return data(); }
    T* end() {
        T* d = data();
        return d ? d + size() : d;
    }
    T& operator[](size_t aIndex) { return data()[aIndex]; }
    T& at(size_t aIndex) {
        Checked(aIndex);
        return data()[aIndex];
    }
    T& front() { return data()[0]; }
    T& back() { return data()[size() - 1]; }

    void reserve(size_t aCapacity) {
        if (aCapacity > capacity() || IsShared()) Reallocate(std::max(aCapacity, size()));
    }
    void clear() {
        if (IsShared()) {
            Release();
            fBuffer = nullptr;
        } else if (fBuffer) {
            fBuffer->Size = 0;
        }
    }
    void resize(size_t aCount) {
        if (aCount > capacity())
            Reallocate(Grown(aCount));
        else if (IsShared())
            Reallocate(std::max(aCount, size()));
        if (!fBuffer) return;
        if (aCount > size()) std::uninitialized_value_construct(fBuffer->Values() + size(), fBuffer->Values() + aCount);
        fBuffer->Size = static_cast<uint32_t>(aCount);
    }
    // Makes the buffer this array's own now, as the first write would.
    void Unshare() { Detach(); }
    void push_back(const T& aValue) { emplace_back(aValue); }
    template <typename... Args>
    T& emplace_back(Args&&... aArgs) {
        const T value(std::forward<Args>(aArgs)...);
        // An own buffer with room: the value goes straight behind the last one.
        if (fBuffer && fBuffer->Size < fBuffer->Capacity && !IsShared()) {
            T* slot = fBuffer->Values() + fBuffer->Size++;
            *slot = value;
            return *slot;
        }
        T* slot = Open(size(), 1);
        *slot = value;
        return *slot;
    }
    T* insert(const T* aPosition, const T& aValue) {
        const T value = aValue;  // aValue may live in this array
        T* slot = Open(Offset(aPosition), 1);
        *slot = value;
        return slot;
    }
    // Inserts the values [aFirst, aLast), which must not lie in this array.
    template <typename It>
    T* insert(const T* aPosition, It aFirst, It aLast) {
        const size_t count = static_cast<size_t>(std::distance(aFirst, aLast));
        T* slot = Open(Offset(aPosition), count);
        std::copy(aFirst, aLast, slot);
        return slot;
    }
    T* erase(const T* aPosition) { return erase(aPosition, aPosition + 1); }
    T* erase(const T* aFirst, const T* aLast) {
        const size_t first = Offset(aFirst);
        const size_t count = static_cast<size_t>(aLast - aFirst);
        T* d = data();
        if (count == 0) return d ? d + first : d;
        const size_t n = size();
        std::memmove(static_cast<void*>(d + first), d + first + count, (n - first - count) * sizeof(T));
        fBuffer->Size = static_cast<uint32_t>(n - count);
        return d + first;
    }

private:
    struct Header {
        std::atomic<int32_t> Refs;
        uint32_t Size;
        uint32_t Capacity;
        T* Values() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + ValuesOffset()); }
    };
    static constexpr size_t ValuesOffset() {
        return (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);
    }
    static_assert(alignof(T) <= alignof(std::max_align_t), "values need no more than malloc's alignment");

    static Header* Allocate(size_t aCapacity) {
        if (aCapacity > UINT32_MAX) throw std::length_error("TSharedArray too long");
        void* memory = std::malloc(ValuesOffset() + aCapacity * sizeof(T));
        if (!memory) throw std::bad_alloc();
        Header* h = ::new (memory) Header;
        h->Refs.store(1, std::memory_order_relaxed);
        h->Size = 0;
        h->Capacity = static_cast<uint32_t>(aCapacity);
        return h;
    }
    void Acquire() {
        if (fBuffer) fBuffer->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() {
        if (fBuffer && fBuffer->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            fBuffer->~Header();
            std::free(fBuffer);
        }
    }
    // A fresh buffer of aCapacity (at least the count) holding this array's values.
    void Reallocate(size_t aCapacity) {
        if (aCapacity == 0) {
            Release();
            fBuffer = nullptr;
            return;
        }
        Header* h = Allocate(aCapacity);
        const size_t n = size();
        if (n > 0) std::memcpy(static_cast<void*>(h->Values()), fBuffer->Values(), n * sizeof(T));
        h->Size = static_cast<uint32_t>(n);
        Release();
        fBuffer = h;
    }
    void Detach() {
        if (IsShared()) Reallocate(size());
    }
    size_t Grown(size_t aNeeded) const { return std::max<size_t>({aNeeded, capacity() * 2, 4}); }
    // Makes room for aCount values at aIndex; answers the first of them.
    T* Open(size_t aIndex, size_t aCount) {
        if (aCount == 0) {
            T* d = data();
            return d ? d + aIndex : d;
        }
        const size_t n = size();
        if (n + aCount > capacity())
            Reallocate(Grown(n + aCount));
        else if (IsShared())
            Reallocate(capacity());  // a copy of its own with the room the shared one had
        T* d = fBuffer->Values();
        std::memmove(static_cast<void*>(d + aIndex + aCount), d + aIndex, (n - aIndex) * sizeof(T));
        fBuffer->Size = static_cast<uint32_t>(n + aCount);
        return d + aIndex;
    }
    size_t Offset(const T* aPosition) const { return fBuffer ? static_cast<size_t>(aPosition - data()) : 0; }
    size_t Checked(size_t aIndex) const {
        if (aIndex >= size()) throw std::out_of_range("TSharedArray index out of range");
        return aIndex;
    }

    Header* fBuffer = nullptr;
};

} // namespace vellumite
