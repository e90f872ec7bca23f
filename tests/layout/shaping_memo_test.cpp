// The memo of a table shaping derives from the layout model: the kept table while the
// key stays equal, a new one made from a key that differs, tables handed out unchanged.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "layout/shaping_memo.h"

namespace vellumite {
namespace {

struct TSum {
    static inline int Made = 0;
    int Total;
    explicit TSum(const std::vector<int>& aKey) : Total(std::accumulate(aKey.begin(), aKey.end(), 0)) { ++Made; }
};

TEST(ShapingMemo, KeptWhileTheKeyIsEqual)
{
    TShapingMemo memo;
    const auto first = memo.Get<TSum>(std::vector<int>{1, 2});
    EXPECT_EQ(first->Total, 3);
    EXPECT_EQ(memo.Get<TSum>(std::vector<int>{1, 2}), first);
    EXPECT_EQ(TSum::Made, 1);
    // A key that differs in one place, or only in length.
    const auto other = memo.Get<TSum>(std::vector<int>{1, 4});
    EXPECT_EQ(other->Total, 5);
    EXPECT_EQ(memo.Get<TSum>(std::vector<int>{1, 4, 0})->Total, 5);
    EXPECT_EQ(TSum::Made, 3);
    // What was handed out stays; the first key makes its table again.
    EXPECT_EQ(first->Total, 3);
    EXPECT_EQ(memo.Get<TSum>(std::vector<int>{1, 2})->Total, 3);
    EXPECT_EQ(TSum::Made, 4);
}

} // namespace
} // namespace vellumite
