// Naming counters, the join-split map and the natural order of names.
#include <gtest/gtest.h>

#include <algorithm>

#include "layout/naming_helpers.h"
#include "layout_test_font.h"

using namespace vellumite;
using vellumite::testing::TLayoutTestFont;

// Checks the naming helpers on small inputs: counters that number each tag or kind separately, a
// map that finds an object by its set and source, and a text comparison that reads digits as
// numbers. Each test builds its own objects, so the tests can run in any order.
TEST(NamingHelpers, FeatureAndLookupCounters)
{
    TFeatureNamingCounter features;
    for (int i = 0; i < 3; ++i) features.IncGetCount(TTag("liga"));
    EXPECT_EQ(features.IncGetCount(TTag("kern")), 1);
    EXPECT_EQ(features.GetCount(TTag("liga")), 3);
    EXPECT_EQ(features.GetCount(TTag("kern")), 1);
    // Reading a tag that was never counted gives 0.
    EXPECT_EQ(features.GetCount(TTag("calt")), 0);

    TLookupNamingCounter lookups;
    EXPECT_EQ(lookups.IncGetCount(2), 1);
    EXPECT_EQ(lookups.IncGetCount(14), 1);
    // The count is returned after the increment, so the second call for kind 2 gives 2 despite the
    // 14 between.
    EXPECT_EQ(lookups.IncGetCount(2), 2);
}

TEST(NamingHelpers, JoinSplitMapFindsTheFirstEntryOfTheSet)
{
    TLayoutTestFont one;
    TLayoutTestFont two;
    TGlyphClass* source = one.AddClass({"a"});
    TGlyphClass* first = two.AddClass({"a"});
    TGlyphClass* second = two.AddClass({"a"});
    TGlyphClass* inOne = one.AddClass({"a"});
    TJoinSplitHelper map;
    map.Add(&one.Set(), source, inOne);
    map.Add(&two.Set(), source, first);
    // Same set and source as the entry before; the lookup must still return first.
    map.Add(&two.Set(), source, second);
    TAbstractFeatureSetObject* found = nullptr;
    ASSERT_TRUE(map.Find(&two.Set(), source, found));
    EXPECT_EQ(found, first);
    ASSERT_TRUE(map.Find(&one.Set(), source, found));
    EXPECT_EQ(found, inOne);
    // Here first was added only as a result, never as a source, so it finds nothing.
    EXPECT_FALSE(map.Find(&two.Set(), first, found));
}

TEST(NamingHelpers, NaturalCompareText)
{
    // By character codes "a10" would come first, as '1' is below '2'.
    EXPECT_LT(NaturalCompareText("a2", "a10"), 0);
    EXPECT_GT(NaturalCompareText("a10", "a2"), 0);
    // Equal for the logical order: the ordinal order decides, upper case first.
    EXPECT_LT(NaturalCompareText("Ab", "ab"), 0);
    EXPECT_GT(NaturalCompareText("ab", "Ab"), 0);
    EXPECT_EQ(NaturalCompareText("ab", "ab"), 0);
    EXPECT_LT(NaturalCompareText("ab", "AC"), 0);  // letters without case come first

    std::vector<QString> names = {"ss10", "ss2", "Ss1", "ss1", "calt"};
    // Only a negative result means less, which gives std::sort the strict order it needs. As "Ss1"
    // and "ss1" never compare equal, their order is fixed although std::sort is not stable.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return NaturalCompareText(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<QString>{"calt", "Ss1", "ss1", "ss2", "ss10"}));
}
