// Cleaning the glyph classes: what lookups, GDEF lists and sub-class lists use stays,
// and the glyph-deletion pass removes marked classes and pending glyphs.
#include <gtest/gtest.h>

#include "layout/glyph_class_reference_list.h"
#include "layout/naming_helpers.h"
#include "layout_test_font.h"
#include "test_lookups.h"

using namespace vellumite;
using vellumite::testing::AddTestLookup;
using vellumite::testing::GlyphNames;
using vellumite::testing::TLayoutTestFont;
using vellumite::testing::TTestLookupClasses;

namespace {

// The names come in list order, so one comparison checks both which classes are left and where
// they stand.
QString NamesOf(const TGlyphClassList& aList)
{
    QStringList names;
    for (const TGlyphClass* c : aList) names << c->Name();
    return names.join(' ');
}

} // namespace

TEST(GlyphClassCleaning, UnusedClassesGoUsedOnesStay)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TGlyphClassList& list = font.Classes();
    TGlyphClass* used = font.AddClass({"a", "b"}, "Used");
    font.AddClass({"c", "d"}, "Unused");
    // Of the two single classes made here, only this one is used by a lookup; the one for "A" is
    // not used at all.
    TGlyphClass* usedSingle = list.ForceByGlyph(font.Glyph("e"));
    list.ForceByGlyph(font.Glyph("A"));
    TGlyphClass* marks = font.AddClass({"acute"}, "Marks");
    font.Set().AttachClasses().AddReference(marks);
    TGlyphClass* sub = font.AddClass({"zero", "one"}, "Sub");
    used->SubClasses().AddReference(sub);
    TGlyphClass* filter = font.AddClass({"acute", "a"}, "Filter");
    // The lookup uses classes in two ways, as its own classes and as its filter, and both must
    // keep a class alive.
    AddTestLookup(font.Set(), 2, "kern", {used, usedSingle})->SetFilterClass(filter);

    // The flags narrow the cleaning to single and empty classes, so _A goes while Unused, with its
    // two glyphs, stays until the call without flags.
    list.CleanClasses({gcfSingleOnly, gcfEmpty});
    EXPECT_EQ(NamesOf(list), "Used Unused _e Marks Sub Filter");
    list.CleanClasses({});
    // The GDEF-only and sub-class-only classes stay: their lists would point at nothing.
    EXPECT_EQ(NamesOf(list), "Used _e Marks Sub Filter");
}

TEST(GlyphClassCleaning, DeletionPassRemovesMarkedClassesAndPendingGlyphs)
{
    TLayoutTestFont font;
    TGlyphClassList& list = font.Classes();
    font.AddClass({"a", "b"}, "Shrinks");
    font.AddClass({"b"}, "Goes");
    font.AddClass({"c"}, "Stays");
    font.Font().BeginUpdate();
    font.Glyph("b")->MarkForDeletion();
    // The flags must be worked out after the glyph is marked and before the cleaning reads them.
    // "Goes" holds only b and is flagged, while "Shrinks" still has a and just loses b.
    list.CalculateClassDeletionFlags();
    list.CleanClasses({gcfDeleteMarked});
    font.Glyph("b")->DoStateChange({}, TGlyphContainerStates({gsDeletePending, gsStoreDataForUndo}));
    font.Font().EndUpdate(false);
    EXPECT_EQ(NamesOf(list), "Shrinks Stays");
    EXPECT_EQ(GlyphNames(*list[0]), "a");
}

TEST(GlyphClassCleaning, LookupNamingCounterCountsKinds)
{
    TTestLookupClasses classes;
    TLayoutTestFont font;
    TLookupNamingCounter counter;
    // The count is kept for each kind of lookup and raised before it is returned: kinds 2, 14 and
    // 2 give 1, 1 and 2.
    EXPECT_EQ(counter.IncGetCount(*AddTestLookup(font.Set(), 2, "a")), 1);
    EXPECT_EQ(counter.IncGetCount(*AddTestLookup(font.Set(), 14, "b")), 1);
    EXPECT_EQ(counter.IncGetCount(*AddTestLookup(font.Set(), 2, "c")), 2);
}
