#pragma once
// Heap blocks on large pages, for big working buffers that are read and written all
// over: the block is aligned to the system's large pages (2 MiB) and advised as such,
// so that it costs a page fault and an address-cache entry per 2 MiB instead of per
// 4 KiB. Only advice: where large pages are not offered, small ones serve as before.
// Worth it only for blocks of a large page or more that are filled, not for a big
// block of which a little is touched (each large page touched is cleared whole).
// Freed with std::free; null when memory runs out.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>

namespace vellumite {

constexpr size_t kLargePageSize = size_t(2) << 20;

inline void* AllocateOnLargePages(size_t aBytes)
{
    const size_t rounded = (aBytes + kLargePageSize - 1) & ~(kLargePageSize - 1);
    void* p = std::aligned_alloc(kLargePageSize, rounded);
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

} // namespace vellumite
