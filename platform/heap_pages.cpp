#include "platform/heap_pages.h"

#include "platform/large_pages.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vellumite {

#ifdef __GLIBC__
namespace {
// Held to the end: the heap below the first large page (volatile, so that the block is
// not optimised away).
void* volatile gBelowLargePages = nullptr;
// The heap's first large page and the end of those it grew over in whole large pages,
// and the end of those advised so far.
uintptr_t gFirstLargePage = 0;
uintptr_t gGrownEnd = 0;
uintptr_t gAdvisedEnd = 0;
} // namespace
#endif

void BackHeapWithLargePages(size_t aReserve, size_t aAdvised, size_t aGrown)
{
#ifdef __GLIBC__
    constexpr uintptr_t kLargePage = kLargePageSize;
    // glibc serves blocks from the heap up to 32 MiB at most.
    if (aReserve < 2 * kLargePage || aReserve > (size_t(32) << 20)) return;
    // Blocks up to the reserve come from the heap, and memory given back stays there.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(aReserve));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * aReserve));
    // The heap grows to hold a block, which given back joins the heap's free top again:
    // a block of nearly the reserve, or one that reaches just past the advised large
    // pages (the heap's free top, below its break, is at most a few hundred KiB).
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t first = (before + kLargePage - 1) & ~(kLargePage - 1);
    const bool all = aAdvised >= aReserve;
    const size_t advised = all ? aReserve : RoundedToLargePages(aAdvised);
    const size_t grown = all ? aReserve : RoundedToLargePages(std::min(std::max(aGrown, aAdvised), aReserve));
    const size_t growth = all ? aReserve - kLargePage : first - before + grown + (size_t(512) << 10);
    // That block must come from the heap too: glibc maps a block whose chunk (the block
    // and a size field, in steps of 16) is as large as the threshold or larger.
    const size_t chunk = growth + 64;
    if (chunk > aReserve) mallopt(M_MMAP_THRESHOLD, static_cast<int>(chunk));
    // Volatile: the block is asked for only for the growth, and must not be optimised away.
    void* volatile probe = std::malloc(growth);
    if (chunk > aReserve) mallopt(M_MMAP_THRESHOLD, static_cast<int>(aReserve));
    const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
    // Right behind the block glibc writes the next one's header, which touches a page: a
    // large page holding it would be made of small ones, so the advice ends below it.
    const uintptr_t behind =
        probe ? reinterpret_cast<uintptr_t>(static_cast<void*>(probe)) + malloc_usable_size(probe) - 2 * sizeof(size_t) : 0;
    std::free(probe);
    // Only whole large pages inside the growth; a heap that did not grow (another
    // allocator, or a break that cannot move) is left as it is.
    const uintptr_t grownEnd = std::min({after, behind, first + grown}) & ~(kLargePage - 1);
    const uintptr_t end = std::min(grownEnd, first + advised);
    if (!probe || after <= before || end <= first) return;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    gFirstLargePage = first;
    gGrownEnd = grownEnd;
    gAdvisedEnd = end;
    // The heap's free top now starts where the block began. A block held from there up
    // to the first large page (only its header is written) leaves the small pages below
    // untouched, and the blocks asked for next come from the large pages: for a block of
    // n bytes glibc takes n plus one size field, in steps of 16, behind a header of two.
    const uintptr_t top = reinterpret_cast<uintptr_t>(static_cast<void*>(probe)) - 2 * sizeof(size_t);
    if (first > top + 64) gBelowLargePages = std::malloc(first - top - sizeof(size_t));
#else
    (void)aReserve;
    (void)aAdvised;
    (void)aGrown;
#endif
}

void AdviseGrownHeapLargePages(size_t aAdvised)
{
#ifdef __GLIBC__
    const uintptr_t end = std::min(gGrownEnd, gFirstLargePage + RoundedToLargePages(aAdvised));
    if (end <= gAdvisedEnd) return;
    madvise(reinterpret_cast<void*>(gAdvisedEnd), end - gAdvisedEnd, MADV_HUGEPAGE);
    gAdvisedEnd = end;
#else
    (void)aAdvised;
#endif
}

} // namespace vellumite
