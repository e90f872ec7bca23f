#pragma once
// TThreadList<T>: the program's own list with a re-entrant lock. The changing
// members (Add, Insert, Remove, Delete, Extract, Clear) take the lock themselves;
// the reading members do not, so callers hold the lock (Acquire/Release) when other
// threads may change the list. Items are not owned.
// (Not the thread registry of thread_registry.h, which shares the name and lives
// in namespace threading.)

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/genericlist.h"

namespace vellumite {

// The notifications are the shared list's (platform/genericlist.h).
using enum TCollectionNotification;

template <class T>
class TThreadList : public TObjectEx {
public:
    TThreadList() = default;
    ~TThreadList() override = default;
    TThreadList(const TThreadList&) = delete;
    TThreadList& operator=(const TThreadList&) = delete;

    void Acquire() { fLock.lock(); }
    void Release() { fLock.unlock(); }
    bool TryAcquire() { return fLock.try_lock(); }
    // The same, for std::lock_guard.
    void lock() { Acquire(); }
    void unlock() { Release(); }

    int Add(const T& aValue) {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        fList.push_back(aValue);
        Notify(*this, aValue, cnAdded);
        return static_cast<int>(fList.size()) - 1;
    }
    // The existing index when present (tested before taking the lock), else the new
    // one.
    int AddUnique(const T& aValue) {
        const int existing = IndexOf(aValue);
        if (existing >= 0) return existing;
        return Add(aValue);
    }
    void Insert(int Index, const T& Value) {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        if (Index < 0 || Index > Count()) OutOfRange();
        fList.insert(fList.begin() + Index, Value);
        Notify(*this, Value, cnAdded);
    }
    // The former index of the first occurrence, or -1.
    int Remove(const T& aItem) {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        const int index = IndexOf(aItem);
        if (index >= 0) Delete(index);
        return index;
    }
    void Delete(int aIndex) {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        CheckIndex(aIndex);
        const T item = fList[static_cast<size_t>(aIndex)];
        fList.erase(fList.begin() + aIndex);
        Notify(*this, item, cnRemoved);
    }
    T Extract(int aIndex) {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        CheckIndex(aIndex);
        const T item = fList[static_cast<size_t>(aIndex)];
        fList.erase(fList.begin() + aIndex);
        Notify(*this, item, cnExtracted);
        return item;
    }
    void Clear() {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        while (!fList.empty()) Delete(Count() - 1);
    }

    int IndexOf(const T& aItem) const {
        const auto it = std::find(fList.begin(), fList.end(), aItem);
        return it == fList.end() ? -1 : static_cast<int>(it - fList.begin());
    }
    const T& First() const {
        CheckIndex(0);
        return fList.front();
    }
    const T& GetItem(int aIndex) const {
        CheckIndex(aIndex);
        return fList[static_cast<size_t>(aIndex)];
    }
    // The old item is reported removed and the new one added.
    void SetItem(int aIndex, const T& aValue) {
        CheckIndex(aIndex);
        const T old = fList[static_cast<size_t>(aIndex)];
        fList[static_cast<size_t>(aIndex)] = aValue;
        Notify(*this, old, cnRemoved);
        Notify(*this, aValue, cnAdded);
    }
    int Count() const { return static_cast<int>(fList.size()); }
    // Shrinking reports each dropped item removed; growing adds default items.
    void SetCount(int aCount) {
        if (aCount < 0) OutOfRange();
        while (Count() > aCount) {
            const T item = fList.back();
            fList.pop_back();
            Notify(*this, item, cnRemoved);
        }
        fList.resize(static_cast<size_t>(aCount));
    }
    void Sort(const std::function<int(const T&, const T&)>& AComparer) {
        std::stable_sort(fList.begin(), fList.end(), [&](const T& a, const T& b) { return AComparer(a, b) < 0; });
    }

protected:
    // Called on every change; empty here.
    virtual void Notify(TThreadList& /*aSender*/, const T& /*aItem*/, TCollectionNotification /*aAction*/) {}

private:
    [[noreturn]] static void OutOfRange() {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    void CheckIndex(int aIndex) const {
        if (aIndex < 0 || aIndex >= Count()) OutOfRange();
    }

    std::vector<T> fList;
    std::recursive_mutex fLock;
};

} // namespace vellumite
