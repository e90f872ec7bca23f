#pragma once
// A growable list of values with change notification: every item added, removed or
// replaced passes through the virtual Notify, so derived lists can track changes.
// An index outside 0..Count-1 raises EArgumentOutOfRangeException. The items are held in
// a std::vector, or in another array type that answers the same calls (TInlineValues).

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/exception.h"

namespace vellumite {

enum class TCollectionNotification { cnAdded, cnExtracted, cnRemoved };

template <typename T, typename Storage = std::vector<T>>
class TList {
public:
    using value_type = T;
    using const_iterator = typename Storage::const_iterator;

    TList() = default;
    TList(std::initializer_list<T> items) : fItems(items) {}
    virtual ~TList() = default;
    TList(const TList&) = default;
    TList& operator=(const TList&) = default;

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }

    const T& Items(int32_t index) const {
        CheckIndex(index);
        return fItems[static_cast<size_t>(index)];
    }
    const T& operator[](int32_t index) const { return Items(index); }
    const T& First() const { return Items(0); }
    const T& Last() const { return Items(Count() - 1); }
    void SetItem(int32_t index, const T& value) {
        CheckIndex(index);
        T old = fItems[static_cast<size_t>(index)];
        fItems[static_cast<size_t>(index)] = value;
        Notify(old, TCollectionNotification::cnRemoved);
        Notify(value, TCollectionNotification::cnAdded);
    }

    int32_t Add(const T& value) {
        fItems.push_back(value);
        Notify(value, TCollectionNotification::cnAdded);
        return Count() - 1;
    }
    void Insert(int32_t index, const T& value) {
        if (index < 0 || index > Count()) RangeError();
        fItems.insert(fItems.begin() + index, value);
        Notify(value, TCollectionNotification::cnAdded);
    }
    void Delete(int32_t index) {
        CheckIndex(index);
        T old = fItems[static_cast<size_t>(index)];
        fItems.erase(fItems.begin() + index);
        Notify(old, TCollectionNotification::cnRemoved);
    }
    // Removes the first item equal to value; returns its former index or -1.
    int32_t Remove(const T& value) {
        const int32_t i = IndexOf(value);
        if (i >= 0) Delete(i);
        return i;
    }
    void Clear() {
        Storage old;
        old.swap(fItems);
        for (const T& v : old) Notify(v, TCollectionNotification::cnRemoved);
    }
    int32_t IndexOf(const T& value) const {
        for (size_t i = 0; i < fItems.size(); ++i)
            if (fItems[i] == value) return static_cast<int32_t>(i);
        return -1;
    }
    bool Contains(const T& value) const { return IndexOf(value) >= 0; }
    void Exchange(int32_t a, int32_t b) {
        CheckIndex(a);
        CheckIndex(b);
        std::swap(fItems[static_cast<size_t>(a)], fItems[static_cast<size_t>(b)]);
    }
    // Sorts with a three-way comparison (negative, 0, positive); the default orders
    // by operator<.
    void Sort() { std::stable_sort(fItems.begin(), fItems.end()); }
    void Sort(const std::function<int(const T&, const T&)>& compare) {
        std::stable_sort(fItems.begin(), fItems.end(), [&](const T& a, const T& b) { return compare(a, b) < 0; });
    }
    std::vector<T> ToArray() const { return std::vector<T>(fItems.begin(), fItems.end()); }

    const_iterator begin() const { return fItems.begin(); }
    const_iterator end() const { return fItems.end(); }

protected:
    virtual void Notify(const T& item, TCollectionNotification action) {}
    [[noreturn]] static void RangeError() {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    void CheckIndex(int32_t index) const {
        if (index < 0 || index >= Count()) RangeError();
    }
    Storage& Raw() { return fItems; }

private:
    Storage fItems;
};

} // namespace vellumite

namespace vellumite {

// A list that owns its objects: deleting an item or clearing the list frees them.
// The first item's slot is held in place, so a list of one item (the common case of
// many small lists a font holds) needs no storage of its own.
template <typename T>
class TObjectList {
public:
    TObjectList() = default;
    virtual ~TObjectList() {
        for (uint32_t i = 0; i < fCount; ++i) fData[i].reset();
        if (fData != &fInline) delete[] fData;
    }
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(fCount); }
    bool IsEmpty() const { return fCount == 0; }
    T* Items(int32_t index) const {
        if (index < 0 || index >= Count()) RangeError();
        return fData[index].get();
    }
    T* operator[](int32_t index) const { return Items(index); }
    // Takes ownership; returns the index.
    int32_t Add(std::unique_ptr<T> item) {
        if (fCount == fCapacity) Grow(fCount + 1);
        fData[fCount++] = std::move(item);
        return Count() - 1;
    }
    void Insert(int32_t index, std::unique_ptr<T> item) {
        if (index < 0 || index > Count()) RangeError();
        if (fCount == fCapacity) Grow(fCount + 1);
        std::move_backward(fData + index, fData + fCount, fData + fCount + 1);
        fData[index] = std::move(item);
        ++fCount;
    }
    void Delete(int32_t index) {
        Items(index);
        std::unique_ptr<T> item = std::move(fData[index]);
        Close(index);
    }
    // Removes the item without freeing it and hands it to the caller.
    std::unique_ptr<T> Extract(int32_t index) {
        Items(index);
        std::unique_ptr<T> item = std::move(fData[index]);
        Close(index);
        return item;
    }
    void Clear() {
        for (uint32_t i = 0; i < fCount; ++i) fData[i].reset();
        fCount = 0;
    }
    int32_t IndexOf(const T* item) const {
        for (uint32_t i = 0; i < fCount; ++i)
            if (fData[i].get() == item) return static_cast<int32_t>(i);
        return -1;
    }

    const std::unique_ptr<T>* begin() const { return fData; }
    const std::unique_ptr<T>* end() const { return fData + fCount; }

protected:
    [[noreturn]] static void RangeError() {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }

private:
    // Room for at least aNeeded slots: twice the room there was, or what is needed.
    void Grow(uint32_t aNeeded) {
        const uint32_t capacity = std::max(aNeeded, fCapacity * 2);
        auto* data = new std::unique_ptr<T>[capacity];
        std::move(fData, fData + fCount, data);
        if (fData != &fInline) delete[] fData;
        fData = data;
        fCapacity = capacity;
    }
    // Moves the slots after aIndex down over it (its item already taken out).
    void Close(int32_t aIndex) {
        std::move(fData + aIndex + 1, fData + fCount, fData + aIndex);
        --fCount;
    }

    std::unique_ptr<T>* fData = &fInline;
    uint32_t fCount = 0;
    uint32_t fCapacity = 1;
    std::unique_ptr<T> fInline;
};

} // namespace vellumite
