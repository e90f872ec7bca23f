// The font document's project stream carries its layout model: lookups, features,
// scripts, glyph classes, anchor classes and anchors come back equal.
#include <gtest/gtest.h>

#include "fontdata/anchor_class_list.h"
#include "layout/features.h"
#include "layout/glyph_anchors.h"
#include "layout_test_font.h"
#include "test_lookups.h"

using namespace vellumite;
using vellumite::testing::AddTestLookup;
using vellumite::testing::TLayoutTestFont;
using vellumite::testing::TTestLookupClasses;

// Saves a small font with one lookup, one feature, one anchor class and two anchors, reads it into
// an empty container and compares the two models.
TEST(FontProjectStreamLayout, TheLayoutModelComesBackEqual)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TOpenTypeFeatureSet& set = font.Set();
    font.Font().ForceDefaultInstance();
    TAbstractFeatureSetLookup* lookup = AddTestLookup(set, 11, "smallcaps", {font.AddClass({"a", "b"}, "lc")});
    // The font has no such feature yet, so the call also makes the one that is counted after
    // reading.
    set.AddLookupToFeature(TTag("latn"), TTag("smcp"), lookup);
    TAnchorClass* top = set.AnchorClasses().CreateClass(QStringLiteral("top"));
    // The third argument tells a mark anchor (true) from a base anchor (false).
    set.Anchors().ForceAnchor(font.Glyph("a"), top, false, 0)->SetXCoord(250);
    set.Anchors().ForceAnchor(font.Glyph("acute"), top, true, 0)->SetYCoord(500);

    TMemoryStream stream;
    font.Font().SaveToProjectStreamEx(stream);
    stream.SetPosition(0);
    TFontContainer copy;
    copy.LoadFromProjectStreamEx(stream);
    TOpenTypeFeatureSet& read = FeatureSetOf(copy);
    EXPECT_EQ(read.Lookups().Count(), 1);
    EXPECT_EQ(read.Features().Count(), 1);
    EXPECT_EQ(read.AnchorClasses().Count(), 1);
    // Compares the whole content. The counts before it show which part is missing when it fails.
    EXPECT_TRUE(read.EqualContent(set));
    // The copy has glyphs and classes of its own, so the search must use those, not the objects of
    // the first font.
    const TOTGPOSAnchor* anchor = read.Anchors().FindAnchor(copy.Items(1), read.AnchorClasses()[0], false, 0);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->XCoord(), 250);
}
