/*
 * Exercises the style attributes of a variable font: the axis values, their axis and number pairs,
 * the names, and the project and undo records. Each test builds a small font with three axes, adds
 * values through its helpers, and checks what cutting, lookup, deletion, saving or loading leaves
 * behind. Values point at axis objects, while the records hold axis positions, so a loaded or
 * copied value must bind to the axes of its own font. Hand-built byte strings fix the record
 * layouts, including an older version and damaged input.
 */
#include <gtest/gtest.h>

#include <limits>

#include "designspace/style_attributes.h"
#include "fontdata/stream_helper.h"
#include "fontdata/table_name.h"
#include "axis_fixture.h"
#include "record_bytes.h"

namespace vellumite {
namespace {

using namespace testbytes;

// The stat member keeps a pointer to the axes, so axes must stay declared first: members are
// constructed in that order and destroyed in reverse.
struct StatFont {
    TVariationAxes axes;
    TStyleAttributes stat{&axes};
    StatFont()
    {
        testaxes::AddAxis(axes, "wght", 100, 400, 900);
        testaxes::AddAxis(axes, "wdth", 50, 100, 200);
        // The third axis is taken out of use before the ids are rebuilt, so locations in these
        // tests have two coordinates, weight then width.
        testaxes::AddAxis(axes, "ital", 0, 0, 1)->axisUsed = false;
        axes.RebuildIds();
    }
    TStatAxisValues& Values() { return *stat.StatAxisValues; }
    // Adds a value with one pair. The format is free, so a test can also give format 3 or 4 to a
    // single pair.
    TStatAxisValue* Single(int axis, double value, uint16_t format = 1)
    {
        TStatAxisValue* v = Values().AddStatAxisValue();
        v->format = format;
        v->AddAxisValue(axes[axis], value);
        return v;
    }
    // The nominal value is the midpoint, so Range(300, 500) stores 400. Tests may open an end
    // afterwards, which leaves that midpoint as it was.
    TStatAxisValue* Range(double mn, double mx)
    {
        TStatAxisValue* v = Single(0, (mn + mx) / 2, 2);
        v->rangeMinValue = TFixedRec::FromDouble(mn);
        v->rangeMaxValue = TFixedRec::FromDouble(mx);
        return v;
    }
};

TEST(StatAxisValue, RangesAreCutToTheNewAxisRange)
{
    StatFont f;
    TStatAxisValue* v = f.Range(300, 500);
    EXPECT_TRUE(v->SubSet(TVarCoordinates{400, 50}, TVarCoordinates{900, 200}));
    // The overlap of 300 to 500 with 400 to 900 remains, so only the lower end moves.
    EXPECT_EQ(v->rangeMinValue.AsDouble(), 400);
    EXPECT_EQ(v->rangeMaxValue.AsDouble(), 500);
    TStatAxisValue* w = f.Range(300, 500);
    // 500 lies below the new minimum of 600, so nothing overlaps and the value is reported as
    // lost.
    EXPECT_FALSE(w->SubSet(TVarCoordinates{600, 50}, TVarCoordinates{900, 200}));
    TStatAxisValue* open = f.Range(0, 500);
    open->rangeMinValue.SetIsMin();
    EXPECT_TRUE(open->SubSet(TVarCoordinates{400, 50}, TVarCoordinates{900, 200}));
    // An open end stays open instead of becoming 400. The midpoint of 250 lies outside the new
    // range, yet the value survives: the ends decide, not the nominal value.
    EXPECT_TRUE(open->rangeMinValue.IsMin());
    EXPECT_EQ(open->rangeMaxValue.AsDouble(), 500);
    // A range above the new top with an open end does not survive either.
    TStatAxisValue* above = f.Range(1000, 0);
    // The midpoint here is 500, inside 400 to 900, but the range starts at 1000 and is refused.
    above->rangeMaxValue.SetIsMax();
    EXPECT_FALSE(above->SubSet(TVarCoordinates{400, 50}, TVarCoordinates{900, 200}));
}

TEST(StatAxisValue, SingleValuesAndMultiAxisValuesSurviveInsideTheRangeOnly)
{
    StatFont f;
    // The bounds are inclusive with a small tolerance: a miss of 0.00000001 is kept, one of 0.0001
    // is not.
    struct {
        double value;
        bool kept;
    } cases[] = {{400, true}, {399.99999999, true}, {399.9999, false}, {900, true}, {900.0001, false}};
    for (const auto& c : cases) {
        TStatAxisValue* v = f.Single(0, c.value, 3);
        EXPECT_EQ(v->SubSet(TVarCoordinates{400, 50}, TVarCoordinates{900, 200}), c.kept) << c.value;
    }
    TStatAxisValue* multi = f.Values().AddStatAxisValue();
    multi->format = 4;
    multi->AddAxisValue(f.axes[0], 700);
    multi->AddAxisValue(f.axes[1], 75);
    // One pair outside is enough to lose the whole value: 700 exceeds 600 although width 75 fits.
    // With a top of exactly 700 it survives.
    EXPECT_FALSE(multi->SubSet(TVarCoordinates{400, 50}, TVarCoordinates{600, 200}));
    EXPECT_TRUE(multi->SubSet(TVarCoordinates{400, 50}, TVarCoordinates{700, 200}));
    // An axis that is not used has no location slot and never removes a value.
    TStatAxisValue* italic = f.Single(2, 1);
    EXPECT_TRUE(italic->SubSet(TVarCoordinates{400, 50}, TVarCoordinates{600, 200}));
    // SubSet on a single value only reports its fate; the list call is what removes. Of seven
    // values, 399.9999, 900, 900.0001 and the pair with 700 go, and three stay in their old order.
    f.Values().SubSet(TVarCoordinates{400, 50}, TVarCoordinates{600, 200});
    ASSERT_EQ(f.Values().Count(), 3);
    EXPECT_EQ(f.Values()[0]->axisCombinations->Items(0)->value, 400);
    // The tolerance decides survival only; the stored number is not snapped to 400.
    EXPECT_EQ(f.Values()[1]->axisCombinations->Items(0)->value, 399.99999999);
    EXPECT_EQ(f.Values()[2], italic);
}

TEST(StatAxisValue, InRangeByFormat)
{
    StatFont f;
    EXPECT_TRUE(f.Single(0, 400.00000001)->InRange(400));
    EXPECT_FALSE(f.Single(0, 400.001)->InRange(400));
    TStatAxisValue* r = f.Range(300, 500);
    // Both ends of a range belong to it, and an open end lifts the limit on its side.
    EXPECT_TRUE(r->InRange(300));
    EXPECT_TRUE(r->InRange(500));
    EXPECT_FALSE(r->InRange(501));
    r->rangeMinValue.SetIsMin();
    EXPECT_TRUE(r->InRange(-10000));
    r->rangeMaxValue.SetIsMax();
    EXPECT_TRUE(r->InRange(32000));
    // Format 4 does not match a lone coordinate, even with one pair holding exactly that number.
    // Format 1 with two pairs does not match either.
    TStatAxisValue* m = f.Single(0, 400, 4);
    EXPECT_FALSE(m->InRange(400));
    m->format = 1;
    m->AddAxisValue(f.axes[1], 100);
    EXPECT_FALSE(m->InRange(400));
}

TEST(StatAxisValues, BestValueIsTheNearestAndTheFirstOfATie)
{
    StatFont f;
    TStatAxisValue* a = f.Single(0, 400);
    TStatAxisValue* b = f.Single(0, 600);
    // An exact 500, but on the width axis, so it must not win the weight lookup below.
    f.Single(1, 500);
    // 400 and 600 are both 100 away from 500, so the earlier one wins. At 501 the distances are
    // 101 and 99.
    EXPECT_EQ(f.Values().GetBestValue(f.axes[0], 500), a);
    EXPECT_EQ(f.Values().GetBestValue(f.axes[0], 501), b);
    EXPECT_EQ(f.Values().GetBestValue(f.axes[2], 500), nullptr);
}

TEST(StatAxisValues, DeletingAnAxisRemovesItsValues)
{
    StatFont f;
    f.Single(0, 400);
    TStatAxisValue* d = f.Single(1, 100);
    TStatAxisValue* multi = f.Values().AddStatAxisValue();
    multi->format = 4;
    multi->AddAxisValue(f.axes[1], 75);
    // The deleted axis is only the second pair here, which shows that all pairs are searched and
    // that the whole value goes, not just the pair.
    multi->AddAxisValue(f.axes[0], 700);
    f.Values().DeleteVariationAxis(0);
    ASSERT_EQ(f.Values().Count(), 1);
    EXPECT_EQ(f.Values()[0], d);
}

TEST(StyleAttributes, SectionRoundTripsAndRebindsAxesByPosition)
{
    StatFont f;
    TStatAxisValue* r = f.Range(300, 500);
    r->SetFlags(3);
    r->ValueNames->SetDefaultName("Semi");
    r->rangeMaxValue.SetIsMax();
    TStatAxisValue* l = f.Single(1, 100, 3);
    l->linkedValue = 125.5;
    f.stat.ElidedFallbackNames->SetDefaultName("Normal");
    TMemoryStream out;
    f.stat.SaveToProjectStream(out);
    out.SetPosition(0);
    StatFont g;
    g.stat.LoadFromProjectStream(out);
    // Ending exactly at the end of the data shows that reader and writer agree on the length of
    // each field.
    EXPECT_EQ(out.Position(), out.Size());
    ASSERT_EQ(g.Values().Count(), 2);
    const TStatAxisValue* rb = g.Values()[0];
    EXPECT_EQ(rb->Flags(), 3);
    // The record stores position 0, and the loaded pair must point into g, not into the font that
    // was saved.
    EXPECT_EQ(rb->axisCombinations->Items(0)->axis, g.axes[0]);
    EXPECT_TRUE(rb->rangeMaxValue.IsMax());
    EXPECT_EQ(rb->rangeMinValue.AsDouble(), 300);
    EXPECT_EQ(g.Values()[1]->linkedValue, 125.5);
    EXPECT_EQ(g.Values()[1]->axisCombinations->Items(0)->axis, g.axes[1]);
    EXPECT_EQ(g.stat.ElidedFallbackNames->DefaultName(), "Normal");
    TMemoryStream again;
    g.stat.SaveToProjectStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    // After version and count come one byte for each of the two flags, the format as a big-endian
    // 16-bit number, and the names. The range ends are 16.16 numbers: 012C0000 is 300, and
    // 7FFFFFFF is the open maximum. The linked value, the pair count and the pair of axis position
    // 0 with 400 follow.
    const QByteArray first = LE32(2) + LE32(2) + Byte(1) + Byte(1) + BE16(2) + LE32(1) + LE32(1033) + Str("Semi") +
                             QByteArray::fromHex("012C0000") + QByteArray::fromHex("7FFFFFFF") + LEDouble(0) +
                             LE32(1) + LE32(0) + LEDouble(400);
    EXPECT_TRUE(out.Bytes().startsWith(first));
}

TEST(StyleAttributes, VersionOneUsesTheOlderNameForm)
{
    // In this version an extra int32 stands between the language and the text of a name. Read in
    // the newer form, that 5 would be taken for the text length.
    QByteArray b = LE32(1) + LE32(1) + Byte(0) + Byte(1) + BE16(1) + LE32(1) + LE32(1033) + LE32(5) + Str("Bold") +
                   LE32(0) + LE32(0) + LEDouble(0) + LE32(1) + LE32(0) + LEDouble(700) + LE32(1) + LE32(1033) +
                   LE32(5) + Str("Regular");
    TMemoryStream s(b);
    StatFont f;
    f.stat.LoadFromProjectStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(f.Values().Count(), 1);
    EXPECT_EQ(f.Values()[0]->ValueNames->DefaultName(), "Bold");
    EXPECT_TRUE(f.Values()[0]->Elidable());
    EXPECT_EQ(f.stat.ElidedFallbackNames->DefaultName(), "Regular");
}

TEST(StyleAttributes, DamagedSectionsAreRefused)
{
    // Both counts promise far more records than the bytes that follow can hold.
    const QByteArray cases[] = {
        LE32(2) + LE32(0x7FFFFFFF) + QByteArray(40, '\0'),
        // A pair count beyond the data.
        LE32(2) + LE32(1) + Byte(0) + Byte(0) + BE16(1) + LE32(0) + LE32(0) + LE32(0) + LEDouble(0) +
            LE32(100000) + LE32(0) + LEDouble(1),
    };
    for (const QByteArray& b : cases) {
        TMemoryStream s(b);
        StatFont f;
        EXPECT_THROW(f.stat.LoadFromProjectStream(s), EReadError);
    }
    // A pair on an axis position the font does not have.
    QByteArray badAxis = LE32(2) + LE32(1) + Byte(0) + Byte(0) + BE16(1) + LE32(0) + LE32(0) + LE32(0) +
                         LEDouble(0) + LE32(1) + LE32(3) + LEDouble(1) + LE32(0);
    TMemoryStream s(badAxis);
    StatFont f;
    // The record is complete, so reading succeeds; position 3 fails because the font's axes run
    // from 0 to 2. Hence the different exception.
    EXPECT_THROW(f.stat.LoadFromProjectStream(s), EArgumentOutOfRangeException);
}

TEST(StyleAttributes, UndoRecordsRestoreTheValuesOfADeletedAxis)
{
    StatFont f;
    f.Single(0, 400);
    f.Single(1, 75)->ValueNames->SetDefaultName("Condensed");
    f.Single(0, 700);
    f.Single(1, 125);
    f.axes[1]->MarkForDeletion();
    TMemoryStream undo;
    // The axis must be marked before this call, since the mark selects which values are written:
    // here those at positions 1 and 3.
    f.Values().SaveToUndoStreamAxis(undo);
    EXPECT_EQ(undo.Position(), undo.Size());
    EXPECT_EQ(undo.Bytes().left(8), LE32(2) + LE32(1));
    f.Values().DeleteVariationAxis(1);
    ASSERT_EQ(f.Values().Count(), 2);
    undo.SetPosition(0);
    // The remaining values sit at 0 and 1. Putting the first record back at 1 and the next at 3
    // restores the old order, which works because the positions ascend.
    f.Values().LoadFromUndoStreamAxis(undo);
    ASSERT_EQ(f.Values().Count(), 4);
    EXPECT_EQ(f.Values()[1]->ValueNames->DefaultName(), "Condensed");
    EXPECT_EQ(f.Values()[3]->axisCombinations->Items(0)->value, 125);
    EXPECT_EQ(f.Values()[3]->ItemIndex(), 3);
}

TEST(StyleAttributes, NamingAndDisplayTexts)
{
    StatFont f;
    TStatAxisValue* v = f.Range(300, 500);
    v->rangeMinValue.SetIsMin();
    v->ValueNames->SetDefaultName("Light");
    EXPECT_EQ(v->ValuesToString(), "wght 400 [-INF - 500]");
    EXPECT_EQ(v->FormatToString(), "Range");
    EXPECT_EQ(v->FlagsToString(), "");
    // 0xFFFD has bit 0 set and bit 1 clear, so only the first flag is named and the higher bits
    // add no text.
    v->SetFlags(0xFFFD);
    EXPECT_EQ(v->FlagsToString(), "Older sibling");
    v->SetFlags(2);
    EXPECT_EQ(v->FlagsToString(), "Elided");
    EXPECT_EQ(v->LinkedToString(), "");
    // The linked value shows only once the format is 3; under format 2 the text was empty. Numbers
    // are rounded to five decimals.
    v->format = 3;
    v->linkedValue = 700.123456;
    EXPECT_EQ(v->LinkedToString(), "700.12346");
    v->format = 9;
    EXPECT_EQ(v->FormatToString(), "Unknown");

    TTableName table;
    table.AddPlatform(3, 1);
    f.stat.AddToName(*table.NameList);
    // No fallback name was set, so adding to the name table supplies this one. Ids from 256 up are
    // the range OpenType leaves to the font itself.
    EXPECT_EQ(f.stat.ElidedFallbackNames->DefaultName(), "Regular");
    EXPECT_GE(f.stat.ElidedFallbackNameID, 256);
    EXPECT_GE(v->valueNameID, 256);
    EXPECT_NE(v->valueNameID, f.stat.ElidedFallbackNameID);
    // The elided fallback name of any language is kept as the English one.
    EXPECT_TRUE(f.stat.ProcessNaming(1036, f.stat.ElidedFallbackNameID, "Normal"));
    EXPECT_EQ(f.stat.ElidedFallbackNames->NameByLanguage(1033), "Normal");
    EXPECT_EQ(f.stat.ElidedFallbackNames->FindName(1036), nullptr);
    // Unlike the fallback name, the name of an axis value keeps the language it came with.
    EXPECT_TRUE(f.stat.ProcessNaming(1031, v->valueNameID, "Leicht"));
    EXPECT_EQ(v->ValueNames->NameByLanguage(1031), "Leicht");
    // Clearing drops the values but leaves the fallback name in place.
    f.stat.Clear();
    EXPECT_EQ(f.Values().Count(), 0);
    EXPECT_EQ(f.stat.ElidedFallbackNames->DefaultName(), "Normal");
}

TEST(AxisCombinations, ForceFindAndBinaryRecords)
{
    StatFont f;
    TAxisCombinations pairs(&f.axes);
    pairs.AddAxisValue(f.axes[0], 400);
    // Forcing replaces the number of an axis already present and adds a pair otherwise, so two
    // pairs result, not three.
    pairs.ForceAxisValue(f.axes[0], 500);
    pairs.ForceAxisValue(f.axes[1], 75);
    ASSERT_EQ(pairs.Count(), 2);
    EXPECT_EQ(pairs.FindByTag(TTag("wght"))->value, 500);
    EXPECT_EQ(pairs.FindByTag(TTag("ital")), nullptr);
    EXPECT_TRUE(pairs.IncludesAxis(f.axes[1]));
    EXPECT_FALSE(pairs.IncludesAxis(f.axes[2]));
    // Each record is a 16-bit axis index and a 16.16 number, six bytes in all: 004B8000 is 75.5
    // and 02BC0000 is 700. Loading replaces the earlier pairs.
    TMemoryStream s(BE16(1) + QByteArray::fromHex("004B8000") + BE16(0) + QByteArray::fromHex("02BC0000"));
    pairs.LoadFromStream(s, 2, f.axes);
    ASSERT_EQ(pairs.Count(), 2);
    EXPECT_EQ(pairs.Items(0)->axis, f.axes[1]);
    EXPECT_EQ(pairs.Items(0)->value, 75.5);
    EXPECT_EQ(pairs.Items(1)->value, 700);
    // A copy binds to the axes of its own font, by position.
    StatFont g;
    TAxisCombinations copy(&g.axes);
    copy.Assign(pairs);
    EXPECT_EQ(copy.Items(0)->axis, g.axes[1]);
    TMemoryStream bad(BE16(7) + QByteArray::fromHex("00010000"));
    EXPECT_THROW(pairs.LoadFromStream(bad, 1, f.axes), EArgumentOutOfRangeException);
    // Only the axis index is there; the four bytes of the number are missing.
    TMemoryStream shortData(BE16(0));
    EXPECT_THROW(pairs.LoadFromStream(shortData, 1, f.axes), EReadError);
}

TEST(StatAxisValues, SelectionAndCombinedProperties)
{
    StatFont f;
    f.Single(0, 400)->ValueNames->SetDefaultName("Regular");
    f.Single(0, 700)->ValueNames->SetDefaultName("Bold");
    TIntegerList sel;
    sel.Add(0);
    sel.Add(1);
    // False pushes the listed positions into the values; true reads the selection back into the
    // list.
    f.Values().SyncSelection(sel, false);
    TCombinedAxisValueProperties p = f.Values().CalcCombinedProperties();
    EXPECT_EQ(p.fFormat.fValue, 1);
    EXPECT_EQ(p.fAxisIndex.fValue, 0);
    // The selected values share format and axis, but 400 and 700 differ, as do their names, so
    // those two fields report several values.
    EXPECT_EQ(p.fValueDefault.fCombined, cpMultiple);
    EXPECT_EQ(p.fName.fCombined, cpMultiple);
    TIntegerList back;
    f.Values().SyncSelection(back, true);
    EXPECT_EQ(back.Count(), 2);
    f.Values().ClearSelection();
    f.Values().SyncSelection(back, true);
    // The list still held two positions from before, so reading back must empty it first.
    EXPECT_EQ(back.Count(), 0);
}

} // namespace
} // namespace vellumite
