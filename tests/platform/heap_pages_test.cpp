// The heap's growth on large pages: wherever the heap's break stands in a large page, the
// heap grows, the large pages asked for are advised, and the one after them is not until
// it is asked for. Only
// where the heap is glibc's (not under the sanitizers, whose allocator has its own) and
// the kernel has transparent huge pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/heap_pages.h"
#include "platform/large_pages.h"

#ifdef __GLIBC__
#include <unistd.h>
#endif

using namespace vellumite;

#if !defined(__SANITIZE_ADDRESS__) && defined(__GLIBC__)
namespace {

// Whether the mapping holding aAddress is advised for large pages ("hg" among its flags
// in /proc/self/smaps); false where no mapping holds it.
bool AdvisedForLargePages(uintptr_t aAddress)
{
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool holds = false;
    while (std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2) {
            holds = aAddress >= start && aAddress < end;
        } else if (holds && line.rfind("VmFlags:", 0) == 0) {
            return (line + " ").find(" hg ") != std::string::npos;
        }
    }
    return false;
}

} // namespace
#endif

TEST(HeapPages, TheAdvisedGrowthLiesOnLargePagesWhereverTheBreakStands)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the heap is not glibc's here";
#else
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", R_OK) != 0)
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr uintptr_t kLarge = kLargePageSize;
    // How far below the start of a large page the break stands, in KiB: near it, about
    // half a page below, and so far below that the block that grows the heap to just past
    // the advised page is larger than the reserve. The heap grown over the advised page
    // alone, or over one more that is advised later.
    for (const uintptr_t below : {64u, 1000u, 1600u, 2000u}) {
        for (const size_t grown : {size_t(0), 2 * kLargePageSize}) {
            // The break and the allocator's thresholds are the process's: each case runs in
            // a process of its own, which says what is wrong and exits 1.
            EXPECT_EXIT(
                {
                    const uintptr_t start = reinterpret_cast<uintptr_t>(sbrk(0));
                    const uintptr_t gap = ((start + kLarge - 1) & ~(kLarge - 1)) - start;
                    const uintptr_t wanted = below << 10;
                    if (sbrk(intptr_t(gap >= wanted ? gap - wanted : gap + kLarge - wanted)) == reinterpret_cast<void*>(-1))
                        _exit(0);  // a break that cannot move
                    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
                    const uintptr_t first = (before + kLarge - 1) & ~(kLarge - 1);
                    BackHeapWithLargePages(size_t(4) << 20, kLarge, grown);
                    const char* fault = nullptr;
                    if (reinterpret_cast<uintptr_t>(sbrk(0)) <= before) fault = "the heap did not grow";
                    else if (!AdvisedForLargePages(first) || !AdvisedForLargePages(first + kLarge - 1))
                        fault = "the first large page is not advised";
                    else if (AdvisedForLargePages(first + kLarge))
                        fault = "the large page after it is advised";
                    else if (grown && reinterpret_cast<uintptr_t>(sbrk(0)) < first + grown)
                        fault = "the heap did not grow over the second large page";
                    if (!fault && grown) {
                        AdviseGrownHeapLargePages(grown);
                        if (!AdvisedForLargePages(first) || !AdvisedForLargePages(first + kLarge))
                            fault = "the second large page is not advised later";
                        else if (AdvisedForLargePages(first + grown))
                            fault = "the large page past the grown ones is advised";
                    }
                    if (fault) std::fprintf(stderr, "%s\n", fault);
                    std::fflush(stderr);
                    _exit(fault ? 1 : 0);
                },
                ::testing::ExitedWithCode(0), "")
                << "the break " << below << " KiB below a large page, the heap grown over " << (grown >> 20)
                << " MiB";
        }
    }
    GTEST_FLAG_SET(death_test_style, style);
#endif
}
