/*
 * Exercises the axes of a design space, from the piecewise map between user and design values up
 * to the list that owns the axes. A user value passes through the map to a design value, which is
 * then scaled to -1, 0 and 1 at the minimum, default and maximum; the way back runs in reverse.
 * List functions apply this to locations that have one slot for each used axis. Further tests
 * cover cutting the map to a smaller range, ordering, selection, copying and the project records,
 * with expected numbers that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "designspace/variation_axes.h"
#include "fontdata/stream_helper.h"
#include "record_bytes.h"

namespace vellumite {
namespace {

using namespace testbytes;

// Sets user values only; the map stays as it is, so the design limits still depend on any points
// added.
void SetRange(TVariationAxis& a, double mn, double df, double mx)
{
    a.minValue = mn;
    a.defaultValue = df;
    a.maxValue = mx;
}

TEST(AxisValueMaps, ConvertsThroughThePointsAndExtrapolatesAlongTheEndSegments)
{
    TAxisValueMaps m;
    m.Add(100, 100);
    m.Add(400, 380);
    m.Add(900, 900);
    // Inside a segment, 250 gives 100 + 150 * 280 / 300 = 240. Outside, the nearest segment is
    // prolonged: 1000 gives 900 + 100 * 520 / 500 = 1004, and 40 gives 100 - 60 * 280 / 300 = 44.
    struct {
        double in, out;
    } cases[] = {{250, 240}, {1000, 1004}, {400, 380}, {100, 100}, {650, 640}, {900, 900}, {40, 44}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(m.FromTo(c.in), c.out) << c.in;
        EXPECT_DOUBLE_EQ(m.ToFrom(c.out), c.in) << c.out;
    }
}

TEST(AxisValueMaps, FewerThanTwoPointsAreTheIdentity)
{
    TAxisValueMaps m;
    EXPECT_EQ(m.FromTo(123.5), 123.5);
    // A single point defines no segment, so it is ignored rather than taken as an offset of 200.
    m.Add(100, 300);
    EXPECT_EQ(m.FromTo(123.5), 123.5);
    EXPECT_EQ(m.ToFrom(123.5), 123.5);
}

TEST(AxisValueMaps, EqualInputsGiveTheEarlierOutput)
{
    TAxisValueMaps m;
    m.Add(100, 100);
    m.Add(400, 300);
    m.Add(400, 350);
    m.Add(900, 900);
    // 600 falls between the second 400 and 900; 400 itself hits a point exactly.
    EXPECT_DOUBLE_EQ(m.FromTo(400), 300);
    // 650 lies halfway between the second 400 and 900, giving 350 + 275 = 625. Starting from the
    // first 400 would give 600.
    EXPECT_DOUBLE_EQ(m.FromTo(650), 350 + 250.0 / 500 * 550);
}

TEST(AxisValueMaps, OptimizeSortsRemovesDuplicatesAndClearsLinearMaps)
{
    TAxisValueMaps m;
    m.Add(900, 900);
    m.Add(100, 100);
    m.Add(400, 380);
    // Differs from the previous point by less than the tolerance, so the two collapse into one.
    m.Add(400, 380.00000001);
    m.Optimize();
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m[0].fromCoordinate, 100);
    EXPECT_EQ(m[1].fromCoordinate, 400);
    EXPECT_EQ(m[2].fromCoordinate, 900);
    TAxisValueMaps linear;
    linear.Add(900, 900);
    // Both points map to themselves but for 0.00005, so the map is dropped. An empty map is the
    // identity, and conversions stay the same within that tolerance.
    linear.Add(100, 100.00005);
    linear.Optimize();
    EXPECT_EQ(linear.Count(), 0);
}

TEST(VariationAxis, NormalizesAgainstTheDesignRange)
{
    TVariationAxis a;
    SetRange(a, 100, 400, 900);
    // Each side has its own scale: 300 below the default and 500 above. So 250 is -150 / 300 =
    // -0.5, while 1000 is 600 / 500 = 1.2, beyond the end and not clamped.
    struct {
        double design, normalized;
    } cases[] = {{400, 0}, {250, -0.5}, {100, -1}, {650, 0.5}, {900, 1}, {1000, 1.2}, {50, -7.0 / 6}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(a.DesignSpaceToNormalized(c.design), c.normalized) << c.design;
        EXPECT_DOUBLE_EQ(a.NormalizedToDesignSpace(c.normalized, true), c.design) << c.normalized;
    }
    // Without extrapolation the normalized value is clamped first.
    EXPECT_DOUBLE_EQ(a.NormalizedToDesignSpace(1.2, false), 900);
    EXPECT_DOUBLE_EQ(a.NormalizedToDesignSpace(-3, false), 100);
}

TEST(VariationAxis, CollapsedNegativeSideScalesByTheWholeRange)
{
    TVariationAxis a;
    SetRange(a, 100, 100, 900);
    // The side below the default has no length to divide by, so the whole range of 800 serves
    // instead, counted from -1: 50 becomes -0.0625 - 1 = -1.0625.
    EXPECT_DOUBLE_EQ(a.DesignSpaceToNormalized(50), -50.0 / 800 - 1);
    EXPECT_DOUBLE_EQ(a.DesignSpaceToNormalized(500), 0.5);
    // The inverse uses the part beyond -1: 100 - 400 = -300. Clamped to -1, it stays at the
    // minimum.
    EXPECT_DOUBLE_EQ(a.NormalizedToDesignSpace(-1.5, true), 100 + 800 * -0.5);
    EXPECT_DOUBLE_EQ(a.NormalizedToDesignSpace(-1.5, false), 100);
    EXPECT_DOUBLE_EQ(a.NormalizedToDesignSpace(a.DesignSpaceToNormalized(50), true), 50);
}

TEST(VariationAxis, CollapsedPositiveSideScalesByTheWholeRange)
{
    TVariationAxis a;
    SetRange(a, 100, 900, 900);
    // The mirror case: above the maximum the count starts at 1, so 1000 becomes 1 + 0.125.
    EXPECT_DOUBLE_EQ(a.DesignSpaceToNormalized(1000), 100.0 / 800 + 1);
    EXPECT_DOUBLE_EQ(a.DesignSpaceToNormalized(500), -0.5);
    EXPECT_DOUBLE_EQ(a.NormalizedToDesignSpace(1.5, true), 900 + 800 * 0.5);
    EXPECT_DOUBLE_EQ(a.NormalizedToDesignSpace(1.5, false), 900);
}

TEST(VariationAxis, AllThreeEqualNormalizeToZero)
{
    TVariationAxis a;
    SetRange(a, 400, 400, 400);
    // With no length on either side there is no scale at all, so each input gives 0 and the way
    // back gives the one value, even when extrapolating.
    EXPECT_EQ(a.DesignSpaceToNormalized(100), 0);
    EXPECT_EQ(a.DesignSpaceToNormalized(900), 0);
    EXPECT_EQ(a.NormalizedToDesignSpace(0.7, true), 400);
    EXPECT_EQ(a.NormalizedToDesignSpace(-2, true), 400);
}

TEST(VariationAxis, UserValuesPassThroughTheMap)
{
    TVariationAxis a;
    SetRange(a, 100, 400, 900);
    a.AddMap(100, 100);
    a.AddMap(400, 380);
    a.AddMap(900, 900);
    // The design default is the mapped user default, 380 and not 400. Normalizing is done against
    // this number.
    EXPECT_DOUBLE_EQ(a.DesignSpaceDef(), 380);
    // 250 maps to design 240, halfway between design 100 and 380.
    EXPECT_DOUBLE_EQ(a.UserToNormalized(250), -0.5);
    EXPECT_DOUBLE_EQ(a.NormalizedToUser(-0.5), 250);
    // This direction clamps: 2 is treated as 1.
    EXPECT_DOUBLE_EQ(a.NormalizedToUser(2), 900);
    EXPECT_TRUE(a.InRange(900));
    // The upper bound is exact here, with no tolerance for a tiny excess.
    EXPECT_FALSE(a.InRange(900.000001));
    a.axisUsed = false;
    EXPECT_TRUE(a.InRange(5000));
}

TEST(VariationAxis, DefaultMapIndexNeedsThreePointsAndOneAtTheDefault)
{
    TVariationAxis a;
    SetRange(a, 100, 400, 900);
    a.AddMap(100, 100);
    a.AddMap(900, 900);
    EXPECT_EQ(a.DefaultMapIndex(), -1);
    // Within 0.0001 of the default, so it counts as the default's point. The index is its place in
    // the list as added, 2, since adding does not sort.
    a.AddMap(400.00009, 380);
    EXPECT_EQ(a.DefaultMapIndex(), 2);
    EXPECT_TRUE(a.HasAxisValueMaps());
    // No point lies at 401, so the map no longer counts as present although its three points
    // remain.
    a.defaultValue = 401;
    EXPECT_FALSE(a.HasAxisValueMaps());
}

TEST(VariationAxis, SubSetRebuildsTheMapInsideTheNewRange)
{
    TVariationAxis a;
    SetRange(a, 100, 400, 900);
    a.AddMap(100, 100);
    a.AddMap(300, 250);
    a.AddMap(400, 380);
    a.AddMap(900, 900);
    ASSERT_TRUE(a.SubSet(200, 400, 800));
    // The new ends are read from the old map: 200 gives 100 + 75 = 175, and 800 gives 380 + 400 *
    // 1.04 = 796. The old end points drop out, the inner ones stay.
    EXPECT_EQ(a.MappingsString(), "200 175, 300 250, 400 380, 800 796");
    // The range itself is the caller's.
    EXPECT_EQ(a.minValue, 100);
}

TEST(VariationAxis, SubSetAddsAMissingDefaultBeforeTheFirstPointAboveIt)
{
    TVariationAxis a;
    SetRange(a, 100, 400, 900);
    a.AddMap(100, 100);
    a.AddMap(300, 250);
    a.AddMap(600, 700);
    a.AddMap(900, 900);
    ASSERT_TRUE(a.SubSet(200, 500, 800));
    // The default 500 had no point. The old segment from 300 to 600 gives 250 + 200 / 300 * 450 =
    // 550, so the curve keeps its shape there.
    EXPECT_EQ(a.MappingsString(), "200 175, 300 250, 500 550, 600 700, 800 833.33333");
}

TEST(VariationAxis, SubSetPinnedChangesNothingAndMapEndingBelowTheDefaultIsCleared)
{
    TVariationAxis a;
    SetRange(a, 100, 400, 900);
    a.AddMap(100, 100);
    a.AddMap(200, 150);
    a.AddMap(300, 250);
    // The three limits differ by less than the tolerance, so the axis counts as pinned: the result
    // is false and the map is untouched.
    EXPECT_FALSE(a.SubSet(500, 500.00005, 500));
    EXPECT_EQ(a.AxisValueMaps.Count(), 3);
    // The last point, 300, lies below the default 400. The map is cleared, yet the result is true
    // because the axis still varies.
    EXPECT_TRUE(a.SubSet(100, 400, 900));
    EXPECT_EQ(a.AxisValueMaps.Count(), 0);
}

TEST(VariationAxis, MappingsStringReadsAndWrites)
{
    TVariationAxis a;
    a.AddMap(100, 100);
    a.AddMap(400, 380.123456);
    EXPECT_EQ(a.MappingsString(), "100 100, 400 380.12346");
    a.SetMappingsString(" 100 90 ,  900   900.5 ");
    EXPECT_EQ(a.MappingsString(), "100 90, 900 900.5");
    // The second pair has no output. The text is taken whole or not at all, so the earlier map
    // stays, and so it does for the pair that is no number.
    a.SetMappingsString("100 90, 400");
    EXPECT_EQ(a.MappingsString(), "100 90, 900 900.5");
    a.SetMappingsString("100 90, 400 x");
    EXPECT_EQ(a.MappingsString(), "100 90, 900 900.5");
    a.SetMappingsString("");
    EXPECT_EQ(a.AxisValueMaps.Count(), 0);
}

TEST(VariationAxis, InitByTagTakesTheRegisteredNameOrTheTrimmedTag)
{
    TVariationAxis a;
    // Only the first four characters form the tag, which is then recognized as a registered one.
    a.InitByTag("wghtX");
    EXPECT_EQ(a.AxisTag, TTag("wght"));
    EXPECT_EQ(a.Names->DefaultName(), "Weight");
    TVariationAxis b;
    b.InitByTag("ZZ ");
    EXPECT_EQ(b.Names->DefaultName(), "ZZ");
    EXPECT_EQ(b.Flags(), 0);
    b.axisHidden = true;
    EXPECT_EQ(b.Flags(), 1);
}

// Weight has a map, so its user default 400 is design 380; width has none, and its user and design
// values agree. Tests that take an axis out of use rebuild the ids themselves.
TVariationAxes* TwoAxes(TVariationAxes& axes)
{
    TVariationAxis* w = axes.AddVariationAxis(-1);
    w->InitByTag("wght");
    SetRange(*w, 100, 400, 900);
    w->AddMap(100, 100);
    w->AddMap(400, 380);
    w->AddMap(900, 900);
    TVariationAxis* d = axes.AddVariationAxis(-1);
    d->InitByTag("wdth");
    SetRange(*d, 50, 100, 200);
    return &axes;
}

TEST(VariationAxes, UnusedAxesHaveNoLocationSlot)
{
    TVariationAxes axes;
    TwoAxes(axes);
    // Inserting at the front moves weight to position 1 and width to 2, so list positions and
    // location slots no longer coincide.
    TVariationAxis* g = axes.AddVariationAxis(0);
    g->InitByTag("ital");
    g->axisUsed = false;
    axes.RebuildIds();
    EXPECT_EQ(axes.Used(), 2);
    EXPECT_EQ(g->LocationIndex(), -1);
    EXPECT_EQ(axes[1]->LocationIndex(), 0);
    EXPECT_EQ(axes[2]->LocationIndex(), 1);
    // The ordering number follows creation, not the place in the list: this axis came third.
    EXPECT_EQ(g->axisOrdering, 2);
    EXPECT_TRUE(axes.ValidAxisId(1));
    // Axis ids count used axes only, so 0 and 1 are valid here even though the list holds three.
    EXPECT_FALSE(axes.ValidAxisId(2));
    EXPECT_EQ(axes.FirstUsed(), axes[1]);
    TVariationAxis* found = nullptr;
    EXPECT_FALSE(axes.FindUsedByTag(TTag("ital"), found));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(axes.FindUsedByTag(TTag("wdth"), found));
    EXPECT_EQ(found, axes[2]);
    EXPECT_EQ(axes.IndexByName("Width"), 2);

    TVarCoordinates c;
    axes.DefaultCoordinates(c);
    ASSERT_EQ(c.Count(), 2);
    // Locations hold design values, hence 380 for weight rather than the user default 400.
    EXPECT_EQ(c[0], 380);
    EXPECT_EQ(c[1], 100);
    axes.SetUSMin(c);
    EXPECT_EQ(c[0], 100);
    EXPECT_EQ(c[1], 50);
    EXPECT_EQ(axes.DisplayName(c), "wght 100 wdth 50");
}

TEST(VariationAxes, TuplesAndCoordinatesConvertPerUsedAxis)
{
    TVariationAxes axes;
    TwoAxes(axes);
    TVarCoordinates c{240, 150};
    TVarTuple t;
    // Weight: (240 - 380) / 280 = -0.5. Width: (150 - 100) / 100 = 0.5.
    axes.SetTuple(t, c);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_DOUBLE_EQ(t[0], -0.5);
    EXPECT_DOUBLE_EQ(t[1], 0.5);
    TVarCoordinates back;
    axes.SetCoordinates(back, TVarTuple{-0.5, 1.5}, true);
    EXPECT_FLOAT_EQ(back[0], 240);
    // Extrapolated, 1.5 goes to 100 + 1.5 * 100 = 250; without it the value stops at the maximum
    // of 200.
    EXPECT_FLOAT_EQ(back[1], 250);
    axes.SetCoordinates(back, TVarTuple{-0.5, 1.5}, false);
    EXPECT_FLOAT_EQ(back[1], 200);
    TVarCoordinates user;
    axes.DesignSpaceToUser(c, user);
    EXPECT_FLOAT_EQ(user[0], 250);
    EXPECT_EQ(axes.DisplayName(TVarTuple{0, 0.25}), "wght 380 wdth 125");
    TVarCoordinates def{380.00005f, 100};
    EXPECT_TRUE(axes.IsDefault(def));
    // 400 is the user default of weight, but locations are compared in design values, where the
    // default is 380.
    EXPECT_FALSE(axes.IsDefault(TVarCoordinates{400, 100}));
    // One coordinate for two used axes is refused.
    EXPECT_THROW(axes.SetTuple(t, TVarCoordinates{1}), EArgumentOutOfRangeException);
}

TEST(VariationAxes, NeutralizeZeroesTheCollapsedSides)
{
    TVariationAxes axes;
    TwoAxes(axes);
    // The minimum now equals the default for weight, and the maximum does for width, so each axis
    // has lost one side.
    axes[0]->minValue = 400;
    axes[1]->maxValue = 100;
    TVarTuple t{-0.5, 0.5};
    axes.NeutralizeTuple(t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 0);
    TVarTuple u{0.5, -0.5};
    // The sides that still exist are left as they are.
    axes.NeutralizeTuple(u);
    EXPECT_EQ(u[0], 0.5);
    EXPECT_EQ(u[1], -0.5);
}

TEST(VariationAxes, OrderingIsFixedOnlyWhenInvalid)
{
    TVariationAxes axes;
    TwoAxes(axes);
    axes[0]->axisOrdering = 1;
    axes[1]->axisOrdering = 0;
    // 1 and 0 are each used once, so the ordering is valid although it differs from the list, and
    // fixing must not renumber it.
    EXPECT_TRUE(axes.HasValidOrdering());
    axes.FixOrder();
    EXPECT_EQ(axes[0]->axisOrdering, 1);
    EXPECT_EQ(axes.AxisByOrder(0), axes[1]);
    TVariationAxesRef ref;
    ref.Add(axes[0]);
    ref.Add(axes[1]);
    ref.SortByOrder();
    EXPECT_EQ(ref[0], axes[1]);
    // 5 is out of range for two axes. Fixing then renumbers all of them by list position, which
    // gives up the earlier order.
    axes[1]->axisOrdering = 5;
    EXPECT_FALSE(axes.HasValidOrdering());
    axes.FixOrder();
    EXPECT_EQ(axes[0]->axisOrdering, 0);
    EXPECT_EQ(axes[1]->axisOrdering, 1);
}

TEST(VariationAxes, SectionRoundTripsByteForByte)
{
    TVariationAxes axes;
    TwoAxes(axes);
    // The second axis is written last, so its set flags, second name and empty map can be checked
    // at the end of the bytes.
    axes[1]->axisDiscrete = true;
    axes[1]->axisHidden = true;
    axes[1]->Names->ForceName(1031, "Breite");
    TMemoryStream out;
    axes.SaveToProjectStream(out);
    out.SetPosition(0);
    TVariationAxes back;
    back.LoadFromProjectStream(out);
    EXPECT_EQ(out.Position(), out.Size());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[1]->Names->NameByLanguage(1031), "Breite");
    EXPECT_TRUE(back[1]->axisDiscrete);
    EXPECT_EQ(back[0]->MappingsString(), "100 100, 400 380, 900 900");
    TMemoryStream again;
    back.SaveToProjectStream(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
    // The record layout, field by field, for the second axis.
    QByteArray rec = QByteArray("wdth") + LE32(2) + LE32(1033) + Str("Width") + LE32(1031) + Str("Breite") +
                     LE32(1) + Byte(1) + LEDouble(50) + LEDouble(100) + LEDouble(200) + Byte(1) + Byte(1) + LE32(0);
    // Both closing flag bytes are 1, so this comparison would not notice if the two changed
    // places.
    EXPECT_TRUE(out.Bytes().endsWith(rec));
}

TEST(VariationAxes, VersionTwoHasNoDiscreteFlag)
{
    // Only one flag byte stands before the map count here. Reading a second one would shift the
    // count and the pair after it.
    QByteArray b = LE32(2) + LE32(1) + QByteArray("opsz") + LE32(0) + LE32(0) + Byte(1) + LEDouble(8) +
                   LEDouble(12) + LEDouble(72) + Byte(0) + LE32(1) + LEDouble(8) + LEDouble(9);
    TMemoryStream s(b);
    TVariationAxes axes;
    axes.LoadFromProjectStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(axes.Count(), 1);
    EXPECT_FALSE(axes[0]->axisDiscrete);
    EXPECT_EQ(axes[0]->maxValue, 72);
    // A map with one point is kept as read, although conversions treat it as the identity.
    EXPECT_EQ(axes[0]->MappingsString(), "8 9");
}

TEST(VariationAxes, CountsBeyondTheDataAreRefusedBeforeAllocating)
{
    {
        TMemoryStream s(LE32(3) + LE32(0x7FFFFFFF) + QByteArray(40, '\0'));
        TVariationAxes axes;
        EXPECT_THROW(axes.LoadFromProjectStream(s), EReadError);
        EXPECT_EQ(axes.Count(), 0);
    }
    {
        // The record is sound up to its last field, a map count with no points behind it.
        QByteArray b = LE32(3) + LE32(1) + QByteArray("wght") + LE32(0) + LE32(0) + Byte(1) + LEDouble(0) +
                       LEDouble(0) + LEDouble(0) + Byte(0) + Byte(0) + LE32(100000000);
        TMemoryStream s(b);
        TVariationAxes axes;
        EXPECT_THROW(axes.LoadFromProjectStream(s), EReadError);
    }
}

TEST(VariationAxes, SelectionAndCombinedProperties)
{
    TVariationAxes axes;
    TwoAxes(axes);
    TIntegerList sel;
    sel.Add(1);
    axes.SyncSelection(sel, false);
    EXPECT_FALSE(axes[0]->Selected());
    EXPECT_TRUE(axes[1]->Selected());
    TCombinedAxisProperties p = axes.CalcCombinedProperties();
    EXPECT_EQ(p.fTag.fValue, "wdth");
    // One selected axis gives a single value for each field; selecting both makes the tags differ.
    EXPECT_EQ(p.fAxisMappings.fCombined, cpSingle);
    sel.Add(0);
    axes.SyncSelection(sel, false);
    p = axes.CalcCombinedProperties();
    EXPECT_EQ(p.fTag.fCombined, cpMultiple);
    TIntegerList bad;
    bad.Add(7);
    EXPECT_THROW(axes.SyncSelection(bad, false), EArgumentOutOfRangeException);
    // The bad position is refused before the selection is touched, so both axes are still
    // selected.
    EXPECT_TRUE(axes[0]->Selected());
    TIntegerList back;
    axes.SyncSelection(back, true);
    EXPECT_EQ(back.Count(), 2);
}

TEST(VariationAxes, AssignCopiesEveryAxisDeeply)
{
    TVariationAxes axes;
    TwoAxes(axes);
    axes[0]->SetInternalName("w");
    TVariationAxes copy;
    copy.Assign(axes);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy[0]->MappingsString(), axes[0]->MappingsString());
    // The internal name is not carried over by the copy, unlike the map and the names.
    EXPECT_EQ(copy[0]->InternalName(), "");
    // The copy has its own names object, so renaming the source does not reach it.
    axes[0]->Names->SetDefaultName("changed");
    EXPECT_EQ(copy[0]->Names->DefaultName(), "Weight");
}

} // namespace
} // namespace vellumite
