#pragma once
// Heap blocks on large pages, for big working buffers that are read and written all
// over: the block is aligned to the system's large pages (2 MiB) and advised as such,
// so that it costs a page fault and an address-cache entry per 2 MiB instead of per
// 4 KiB. Only advice: where large pages are not offered, small ones serve as before.
// Worth it only for blocks of a large page or more that are filled, not for a big
// block of which a little is touched (each large page touched is cleared whole).
// Freed with std::free; null when memory runs out.

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vellumite {

constexpr size_t kLargePageSize = size_t(2) << 20;

inline size_t RoundedToLargePages(size_t aBytes) { return (aBytes + kLargePageSize - 1) & ~(kLargePageSize - 1); }

// aAdvised: how much of the block, from its start, is advised (all of it by default),
// for a big block of which only the start is filled.
inline void* AllocateOnLargePages(size_t aBytes, size_t aAdvised = SIZE_MAX)
{
    const size_t rounded = RoundedToLargePages(aBytes);
    void* p = std::aligned_alloc(kLargePageSize, rounded);
    if (p) madvise(p, RoundedToLargePages(std::min(aAdvised, aBytes)), MADV_HUGEPAGE);
    return p;
}

} // namespace vellumite
