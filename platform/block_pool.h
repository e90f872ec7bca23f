#pragma once
// Storage for many objects of one size that are made and freed by the thousand (a font's
// kerning pairs): they are carved out of blocks of kPerBlock slots, so that making one is
// a few instructions and freeing one does not go through the C library's coalescing of
// neighbouring free chunks (which a chunk of a few hundred bytes meets once its
// per-thread cache is full). A block goes back to the heap when its last slot
// is freed, except one empty block kept for the next object. Any thread may make and
// free; one lock guards the pool. It is held for a few instructions, so it is an atomic
// flag that a waiting thread spins on, yielding after a while: std::mutex's calls into
// the C library would cost more than taking the slot itself.
//
// Each slot starts with the address of its block, so that freeing finds it. Under
// AddressSanitizer a free slot is poisoned, so that a use after freeing is still caught.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELLUMITE_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VELLUMITE_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VELLUMITE_POOL_POISON(p, n) ((void)(p), (void)(n))
#define VELLUMITE_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace vellumite {

template <size_t kObjectSize, size_t kAlign, uint32_t kPerBlock = 128>
class TBlockPool {
    static_assert(kPerBlock > 0 && kPerBlock <= 65535, "slots are counted in 16 bits");

public:
    TBlockPool() = default;
    // Every object must have been freed.
    ~TBlockPool()
    {
        while (TBlock* block = fOpen) {
            fOpen = block->Next;
            delete block;
        }
        delete fSpare;
    }
    TBlockPool(const TBlockPool&) = delete;
    TBlockPool& operator=(const TBlockPool&) = delete;

    // Room for one object; raises std::bad_alloc when memory runs out.
    void* Allocate()
    {
        std::lock_guard<TLock> lock(fLock);
        TBlock* block = fOpen;
        if (!block) {
            block = fSpare ? fSpare : new TBlock;
            fSpare = nullptr;
            Link(block);
        }
        uint32_t index;
        if (block->FreeCount > 0) index = block->Free[--block->FreeCount];
        else index = block->Fresh++;
        if (++block->Live == kPerBlock) Unlink(block);
        unsigned char* slot = block->Slot(index);
        VELLUMITE_POOL_UNPOISON(slot + kHeader, kObjectSize);
        return slot + kHeader;
    }

    // Gives back room that Allocate gave.
    void Free(void* aObject)
    {
        unsigned char* slot = static_cast<unsigned char*>(aObject) - kHeader;
        TBlock* block = *reinterpret_cast<TBlock**>(slot);
        VELLUMITE_POOL_POISON(aObject, kObjectSize);
        std::lock_guard<TLock> lock(fLock);
        if (block->Live == kPerBlock) Link(block);
        block->Free[block->FreeCount++] = static_cast<uint16_t>((slot - block->Slots) / kSlotSize);
        if (--block->Live > 0) return;
        Unlink(block);
        if (fSpare) {
            delete block;
        } else {
            block->FreeCount = 0;
            block->Fresh = 0;
            fSpare = block;
        }
    }

private:
    static constexpr size_t kAlignment = kAlign > alignof(void*) ? kAlign : alignof(void*);
    static constexpr size_t kHeader = (sizeof(void*) + kAlignment - 1) / kAlignment * kAlignment;
    static constexpr size_t kSlotSize = (kHeader + kObjectSize + kAlignment - 1) / kAlignment * kAlignment;

    struct TBlock {
        TBlock* Prev = nullptr;
        TBlock* Next = nullptr;
        uint32_t Live = 0;       // slots in use
        uint32_t Fresh = 0;      // slots below this have been used
        uint32_t FreeCount = 0;  // freed slots below Fresh, in Free
        uint16_t Free[kPerBlock];
        alignas(kAlignment) unsigned char Slots[kPerBlock * kSlotSize];

        unsigned char* Slot(uint32_t aIndex)
        {
            unsigned char* slot = Slots + size_t(aIndex) * kSlotSize;
            *reinterpret_cast<TBlock**>(slot) = this;
            return slot;
        }
    };

    // fOpen lists the blocks with a free slot.
    void Link(TBlock* aBlock)
    {
        aBlock->Prev = nullptr;
        aBlock->Next = fOpen;
        if (fOpen) fOpen->Prev = aBlock;
        fOpen = aBlock;
    }
    void Unlink(TBlock* aBlock)
    {
        if (aBlock->Prev) aBlock->Prev->Next = aBlock->Next;
        else fOpen = aBlock->Next;
        if (aBlock->Next) aBlock->Next->Prev = aBlock->Prev;
        aBlock->Prev = aBlock->Next = nullptr;
    }

    class TLock {
    public:
        void lock()
        {
            for (uint32_t spins = 0; fHeld.exchange(true, std::memory_order_acquire);) {
                while (fHeld.load(std::memory_order_relaxed))
                    if (++spins > 64) std::this_thread::yield();
            }
        }
        void unlock() { fHeld.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> fHeld{false};
    };

    TLock fLock;
    TBlock* fOpen = nullptr;
    TBlock* fSpare = nullptr;
};

} // namespace vellumite
