// Code points held as runs answer every lookup as the code points one by one do, and runs
// that do not describe a list in code-point order are told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fontdata/code_point_runs.h"

using namespace vellumite;

namespace {

TCodePointRuns View(const std::vector<TCodePointRun>& aRuns, size_t aCount)
{
    return TCodePointRuns(reinterpret_cast<const char*>(aRuns.data()), aRuns.size(), aCount);
}

} // namespace

TEST(CodePointRuns, AnswerAsTheCodePointsOneByOne)
{
    const std::vector<std::vector<int32_t>> lists = {
        {},
        {0},
        {0x41},
        {0x41, 0x42, 0x43},
        {0x41, 0x43},                                      // a gap of one
        {0, 1, 2, 0x100, 0x101, 0x10FFFD},                 // runs of one and more, both ends of Unicode
        {5, 5, 6, 7, 7, 7, 9},                             // equal code points: the first of them is found
        {0x7FFFFFFD, 0x7FFFFFFE, 0x7FFFFFFF},              // a run up to int32_t's last value
    };
    for (const std::vector<int32_t>& cps : lists) {
        SCOPED_TRACE(::testing::PrintToString(cps));
        const std::vector<TCodePointRun> runs = TCodePointRuns::Of(cps.data(), cps.size());
        const TCodePointRuns view = View(runs, cps.size());
        ASSERT_EQ(view.Count(), cps.size());
        for (size_t i = 0; i < cps.size(); ++i) EXPECT_EQ(view.At(i), cps[i]) << i;
        for (size_t first = 0; first <= cps.size(); ++first)
            for (size_t count = 0; first + count <= cps.size(); ++count) {
                std::vector<int32_t> out(count, -1);
                view.Fill(first, count, out.data());
                EXPECT_TRUE(std::equal(out.begin(), out.end(), cps.begin() + first)) << first << " " << count;
            }
        std::vector<int32_t> probes = {-1, 0, 1, 4, 8, 0x40, 0x44, 0xFF, 0x102, 0x10FFFE, 0x7FFFFFFF};
        for (const int32_t cp : cps)
            for (const int64_t probe : {int64_t{cp} - 1, int64_t{cp}, int64_t{cp} + 1})
                if (probe >= INT32_MIN && probe <= INT32_MAX) probes.push_back(static_cast<int32_t>(probe));
        for (const int32_t probe : probes) {
            const size_t expected = std::lower_bound(cps.begin(), cps.end(), probe) - cps.begin();
            EXPECT_EQ(view.FirstAtOrAbove(probe), expected) << probe;
            const bool held = expected < cps.size() && cps[expected] == probe;
            EXPECT_EQ(view.Find(probe), held ? expected : cps.size()) << probe;
        }
    }
    // Consecutive code points are one run; each break starts another.
    const std::vector<int32_t> cps = {1, 2, 3, 7, 8, 8, 20};
    const std::vector<TCodePointRun> runs = TCodePointRuns::Of(cps.data(), cps.size());
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(runs[1].FirstCodePoint == 7 && runs[1].FirstIndex == 3);
    EXPECT_TRUE(runs[2].FirstCodePoint == 8 && runs[2].FirstIndex == 5);
}

// Runs read as they stand: whatever they hold, a lookup gives an entry of the list (or
// Count() for none) and fills only what it is asked for.
TEST(CodePointRuns, RunsOfNoSuchListKeepLookupsWithinTheList)
{
    struct TCase {
        const char* What;
        std::vector<TCodePointRun> Runs;
        size_t Count;
    };
    const TCase cases[] = {
        {"entries without runs", {}, 3},
        {"a first run after entry 0", {{5, 1}}, 3},
        {"an empty run", {{5, 0}, {9, 2}, {12, 2}}, 4},
        {"a run past the entries", {{5, 0}, {9, 7}}, 3},
        {"code points going back", {{5, 0}, {2, 3}}, 4},
        {"runs in no order", {{9, 2}, {5, 0}, {0x7FFFFFFF, 1}}, 4},
        {"negative code points", {{-2, 0}, {INT32_MIN, 1}}, 3},
        {"a run past int32_t's range", {{0x7FFFFFFE, 0}}, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TCodePointRuns view = View(c.Runs, c.Count);
        for (const int32_t probe : {INT32_MIN, -3, -1, 0, 2, 5, 6, 9, 10, 12, 13, 0x7FFFFFFE, INT32_MAX})
            EXPECT_TRUE(view.FirstAtOrAbove(probe) <= c.Count && view.Find(probe) <= c.Count) << probe;
        std::vector<int32_t> out(c.Count + 1, 77);
        view.Fill(0, c.Count, out.data());
        EXPECT_EQ(out.back(), 77);
        for (size_t i = 0; i < c.Count; ++i) EXPECT_EQ(view.At(i), out[i]) << i;
    }
}
