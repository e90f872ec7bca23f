#pragma once
// Heap blocks for big working buffers that are read and written all over, aligned to
// the system's large page size (2 MiB) and rounded up to it, so that where the system
// backs memory with large pages these blocks can take them whole. The program gives no
// paging advice of its own. Freed with std::free; null when memory runs out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vellumite {

constexpr size_t kLargePageSize = size_t(2) << 20;

inline size_t RoundedToLargePages(size_t aBytes) { return (aBytes + kLargePageSize - 1) & ~(kLargePageSize - 1); }

inline void* AllocateOnLargePages(size_t aBytes)
{
    return std::aligned_alloc(kLargePageSize, RoundedToLargePages(aBytes));
}

} // namespace vellumite
