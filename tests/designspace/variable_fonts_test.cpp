/*
 * Exercises the list of variable fonts to be cut from one design space. Each entry holds named
 * subsets, and a subset records which user limits were set as flags beside the numbers. An entry
 * combines the subset matching an axis name with the axis itself to give the resulting range, or a
 * pin when the axis no longer varies. The remaining tests fix the byte layout of the section, the
 * refusal of damaged input, and the entry the exporter adds for discrete axes.
 */
#include <gtest/gtest.h>

#include "designspace/variable_fonts.h"
#include "designspace/variation_axes.h"
#include "axis_fixture.h"
#include "record_bytes.h"

namespace vellumite {
namespace {

using namespace testbytes;

// Subsets find their axis by name, so the tests below must call them Weight and Width to reach
// these two.
std::unique_ptr<TVariationAxes> WeightAndWidth()
{
    auto axes = std::make_unique<TVariationAxes>();
    testaxes::AddAxis(*axes, "wght", 100, 400, 900);
    testaxes::AddAxis(*axes, "wdth", 75, 100, 125);
    return axes;
}

TEST(VFSubset, SettersAddTheirFlagsAndNeverRemoveThem)
{
    TVFSubset s;
    EXPECT_TRUE(s.Includes().Empty());
    s.SetUserMinimum(300);
    EXPECT_TRUE(s.Includes().Contains(siUserMinimum));
    EXPECT_FALSE(s.Includes().Contains(siUserMaximum));
    s.SetUserDefault(400);
    // A second call changes the number only; the flag set is the same as before.
    s.SetUserMinimum(250);
    EXPECT_EQ(s.Includes().Raw(), (1u << siUserMinimum) | (1u << siUserDefault));
    EXPECT_EQ(s.UserMinimum(), 250);
}

TEST(VFVariableFont, AxisRangesOfACut)
{
    auto axes = WeightAndWidth();
    TVFVariableFont font;
    TVFSubset* weight = font.AddSubset();
    weight->SetName("Weight");
    weight->SetUserMinimum(300);
    double mn, df, mx;
    // The result tells whether the axis still varies. Only the minimum is flagged, so default and
    // maximum come from the axis.
    EXPECT_TRUE(font.AxisRange(*(*axes)[0], mn, df, mx));
    EXPECT_EQ(mn, 300);
    EXPECT_EQ(df, 400);
    EXPECT_EQ(mx, 900);
    // No subset for the width axis: pinned at its default.
    EXPECT_FALSE(font.AxisRange(*(*axes)[1], mn, df, mx));
    EXPECT_EQ(mn, 100);
    EXPECT_EQ(mx, 100);
    // A pinned value wins over a minimum.
    weight->SetUserValue(700);
    // The minimum of 300 is still flagged, because setting a value removes no flag. The precedence
    // is therefore settled when the range is computed, and all three numbers become 700.
    EXPECT_FALSE(font.AxisRange(*(*axes)[0], mn, df, mx));
    EXPECT_EQ(df, 700);
    EXPECT_EQ(mn, 700);
    // A discrete axis is pinned at its default whatever the subset says.
    TVFSubset* width = font.AddSubset();
    width->SetName("Width");
    width->SetUserMaximum(110);
    (*axes)[1]->axisDiscrete = true;
    EXPECT_FALSE(font.AxisRange(*(*axes)[1], mn, df, mx));
    EXPECT_EQ(df, 100);
    (*axes)[1]->axisDiscrete = false;
    // With the discrete mark gone the limit of 110 applies again: the subset was ignored, not
    // altered.
    EXPECT_TRUE(font.AxisRange(*(*axes)[1], mn, df, mx));
    EXPECT_EQ(mn, 75);
    EXPECT_EQ(mx, 110);
}

TEST(VFVariableFont, FindSubsetGivesTheLastOfEqualNames)
{
    TVFVariableFont font;
    TVFSubset* a = font.AddSubset();
    a->SetName("Weight");
    TVFSubset* b = font.AddSubset();
    b->SetName("Weight");
    font.AddSubset()->SetName("Width");
    EXPECT_EQ(font.FindSubset("Weight"), b);
    // The comparison is case-sensitive.
    EXPECT_EQ(font.FindSubset("weight"), nullptr);
}

TEST(VFVariableFonts, SectionRoundTripsTheFlagsExactly)
{
    TVFVariableFonts fonts;
    TVFVariableFont* f = fonts.AddVariableFont();
    f->SetName("Condensed");
    f->SetFileName("Family-Condensed");
    TVFSubset* s = f->AddSubset();
    s->SetName("Width");
    s->SetUserValue(75);
    // A pinned value and a maximum are set together on purpose, so that the flags hold two bits, 1
    // + 4 = 5.
    s->SetUserMaximum(80.5);
    fonts.AddVariableFont()->SetName("Full");
    TMemoryStream out;
    fonts.SaveToStream(out);
    // All four numbers are written whether set or not, with 0 for the unset ones; the flags after
    // them tell a real 0 from an absent one. The second font has no subsets and ends with a count
    // of 0.
    const QByteArray expected = LE32(1) + LE32(2) + Str("Condensed") + Str("Family-Condensed") + LE32(1) +
                                Str("Width") + LEDouble(75) + LEDouble(0) + LEDouble(80.5) + LEDouble(0) + LE32(5) +
                                Str("Full") + Str("") + LE32(0);
    EXPECT_EQ(out.Bytes(), expected);
    out.SetPosition(0);
    TVFVariableFonts back;
    // Loading appends to the list, so this entry stays first and the count becomes 1 + 2 = 3.
    back.AddVariableFont()->SetName("kept");
    back.LoadFromStream(out);
    EXPECT_EQ(out.Position(), out.Size());
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back[0]->Name(), "kept");
    EXPECT_EQ(back[1]->Items(0)->Includes().Raw(), 5);
    EXPECT_EQ(back[1]->FileName(), "Family-Condensed");
    TVFVariableFonts copy;
    copy.Assign(back);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy[1]->Items(0)->UserMaximum(), 80.5);
    // Changing the source after the copy shows that the subsets were duplicated, not shared.
    back[1]->Items(0)->SetUserMaximum(1);
    EXPECT_EQ(copy[1]->Items(0)->UserMaximum(), 80.5);
}

TEST(VFVariableFonts, ANewerSectionStopsAfterItsVersion)
{
    TMemoryStream s(LE32(2) + LE32(1) + Str("x"));
    TVFVariableFonts fonts;
    // An unknown version is no error: reading ends after its four bytes and adds nothing, leaving
    // the rest of the section unread.
    fonts.LoadFromStream(s);
    EXPECT_EQ(s.Position(), 4);
    EXPECT_EQ(fonts.Count(), 0);
}

TEST(VFVariableFonts, DamagedSectionsAreRefused)
{
    // In turn: a font count beyond the data, a subset count beyond the data, and a subset that
    // ends after the first of its four numbers.
    const QByteArray cases[] = {
        LE32(1) + LE32(0x10000000) + QByteArray(12, '\0'),
        LE32(1) + LE32(1) + Str("a") + Str("b") + LE32(0x10000000) + QByteArray(40, '\0'),
        LE32(1) + LE32(1) + Str("a") + Str("b") + LE32(1) + Str("w") + LEDouble(1),
    };
    for (const QByteArray& b : cases) {
        TMemoryStream s(b);
        TVFVariableFonts fonts;
        EXPECT_THROW(fonts.LoadFromStream(s), EReadError);
    }
}

TEST(VFVariableFonts, TheExporterPinsDiscreteAxesOfAnEmptyList)
{
    auto axes = WeightAndWidth();
    TVFVariableFonts fonts;
    // Without a discrete axis there is nothing to pin, so the list stays empty.
    EXPECT_FALSE(fonts.ForceDefaultEntry(*axes, "Family"));
    (*axes)[1]->axisDiscrete = true;
    EXPECT_TRUE(fonts.ForceDefaultEntry(*axes, "Family"));
    ASSERT_EQ(fonts.Count(), 1);
    EXPECT_EQ(fonts[0]->FileName(), "Family");
    ASSERT_EQ(fonts[0]->Count(), 1);
    // The discrete axis gets no subset of its own: having none already pins it at its default.
    // Weight needs one to keep its full range.
    EXPECT_EQ(fonts[0]->Items(0)->Name(), "Weight");
    double mn, df, mx;
    EXPECT_TRUE(fonts[0]->AxisRange(*(*axes)[0], mn, df, mx));
    EXPECT_EQ(mx, 900);
    EXPECT_FALSE(fonts[0]->AxisRange(*(*axes)[1], mn, df, mx));
    // The list now has an entry, so the call leaves it alone.
    EXPECT_FALSE(fonts.ForceDefaultEntry(*axes, "Family"));
}

} // namespace
} // namespace vellumite
