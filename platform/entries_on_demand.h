#pragma once
// A list's entries made a block at a time, when an entry of the block is first asked for,
// by a function that fills entries from prepared data: a list of tens of thousands of
// entries of which a font needs a few hundred. Blocks are made under a lock and read
// without one, so lists shared across threads may be read from any of them.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vellumite {

template <class T>
class TEntriesOnDemand {
public:
    // Fills the entries aFirst.. aFirst + aCount - 1 into aOut.
    using TFill = std::function<void(size_t aFirst, size_t aCount, T* aOut)>;
    static constexpr size_t kBlockSize = 64;

    TEntriesOnDemand() = default;
    ~TEntriesOnDemand() { Forget(); }
    TEntriesOnDemand(const TEntriesOnDemand&) = delete;
    TEntriesOnDemand& operator=(const TEntriesOnDemand&) = delete;

    // aCount entries (none made yet) from aFill, after dropping any made before.
    void Start(size_t aCount, TFill aFill)
    {
        Forget();
        fBlockCount = (aCount + kBlockSize - 1) / kBlockSize;
        fBlocks = std::make_unique<std::atomic<T*>[]>(fBlockCount);
        for (size_t b = 0; b < fBlockCount; ++b)
            fBlocks[b].store(nullptr, std::memory_order_relaxed);
        fCount = aCount;
        fFill = std::move(aFill);
    }
    // Whether entries are made on demand now.
    bool Active() const { return static_cast<bool>(fFill); }
    size_t Count() const { return fCount; }
    // Entry aIndex (in range, while active), made with its block when first asked for.
    T* Entry(size_t aIndex) const
    {
        T* block = fBlocks[aIndex / kBlockSize].load(std::memory_order_acquire);
        if (!block)
            block = MakeBlock(aIndex / kBlockSize);
        return block + aIndex % kBlockSize;
    }
    // Whether entry aIndex (in range, while active) is made.
    bool Made(size_t aIndex) const { return fBlocks[aIndex / kBlockSize].load(std::memory_order_acquire) != nullptr; }
    // Every entry, filled anew into aOut (Count() of them).
    void FillEvery(T* aOut) const { fFill(0, fCount, aOut); }
    // Every entry made, listed in order; the entries stay here (until Forget) and are no
    // longer made on demand.
    std::vector<T*> MakeEvery()
    {
        std::vector<T*> entries(fCount);
        for (size_t i = 0; i < fCount; ++i)
            entries[i] = Entry(i);
        fFill = nullptr;
        fCount = 0;
        return entries;
    }
    // Drops every entry made and the means to make more.
    void Forget()
    {
        for (size_t b = 0; b < fBlockCount; ++b)
            delete[] fBlocks[b].load(std::memory_order_relaxed);
        fBlocks.reset();
        fBlockCount = 0;
        fFill = nullptr;
        fCount = 0;
    }

private:
    T* MakeBlock(size_t aBlock) const
    {
        const std::lock_guard<std::mutex> lock(fLock);
        if (T* made = fBlocks[aBlock].load(std::memory_order_relaxed))
            return made;
        const size_t first = aBlock * kBlockSize;
        const size_t count = std::min(kBlockSize, fCount - first);
        auto block = std::make_unique<T[]>(count);
        fFill(first, count, block.get());
        fBlocks[aBlock].store(block.get(), std::memory_order_release);
        return block.release();
    }

    size_t fCount = 0;  // while active
    TFill fFill;
    std::unique_ptr<std::atomic<T*>[]> fBlocks;
    size_t fBlockCount = 0;
    mutable std::mutex fLock;
};

} // namespace vellumite
