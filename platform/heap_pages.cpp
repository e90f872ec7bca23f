#include "platform/heap_pages.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vellumite {

void BackHeapWithLargePages(size_t aReserve)
{
#ifdef __GLIBC__
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    // More than the heap's free top holds after start-up, less than the reserve.
    constexpr size_t kProbe = size_t(1) << 20;
    if (aReserve < 2 * kProbe || aReserve > size_t(INT_MAX) / 2) return;
    // Blocks up to the reserve come from the heap, and memory given back stays there.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(aReserve));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * aReserve));
    // The next growth of the heap takes the reserve with it: a block larger than its
    // free top makes it grow, and given back, the block joins that top again.
    mallopt(M_TOP_PAD, static_cast<int>(aReserve));
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    // Volatile: the block is asked for only for the growth, and must not be optimised away.
    void* volatile probe = std::malloc(kProbe);
    const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
    std::free(probe);
    // Only whole large pages inside the growth; a heap that did not grow (another
    // allocator, or a break that cannot move) is left as it is.
    const uintptr_t first = (before + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = after & ~(kLargePage - 1);
    if (after > before && end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)aReserve;
#endif
}

} // namespace vellumite
