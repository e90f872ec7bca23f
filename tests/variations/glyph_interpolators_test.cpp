// The outline and advance-width interpolators over a glyph's layer stack: the headers
// two and three masters give, incompatible and ignored masters, composites with their
// offsets, transforms and phantom deltas, and the layers the stack generates from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "glyph/layer_stack_test_font.h"
#include "variations/byte_cursor.h"
#include "variations/glyph_interpolators.h"

namespace vellumite {
namespace {

using testing::AddComponentOf;
using testing::AddRectCW;
using testing::TLayerTestFont;
using testing::TLayerTestGlyph;

TVarTuple T1(double v) { return TVarTuple{v}; }

// A glyph of the small test font (Regular at 0 the default, Bold at 1, Black at 0.5)
// with a square and an advance width per master.
struct TGlyphFixture {
    explicit TGlyphFixture(bool aBlack = false) : font(aBlack) { glyph = font.Add(QStringLiteral("a")); }
    TGlyphLayers& Stack() { return glyph->Layers(); }
    // Regular 0, Bold 1, Black 2.
    TGlyphLayerMaster* Add(int32_t aMaster, double aSize, double aAdvanceWidth)
    {
        TGlyphLayerMaster* l = Stack().AddMaster(font.Master(aMaster));
        AddRectCW(l->Outline()->Elements(), 0, 0, aSize, aSize);
        l->Metrics().InitAW(aAdvanceWidth);
        return l;
    }
    std::unique_ptr<TGlyphLayerInterpolator> Outline()
    {
        auto i = std::make_unique<TGlyphLayerInterpolator>(&font.fAxes, Stack());
        i->Prepare();
        return i;
    }
    std::unique_ptr<TGlyphLayerInterpolatorAdvanceWidth> AdvanceWidth()
    {
        auto i = std::make_unique<TGlyphLayerInterpolatorAdvanceWidth>(&font.fAxes, Stack());
        i->Prepare();
        return i;
    }
    TLayerTestFont font;
    TLayerTestGlyph* glyph;
};

void ExpectRegion(const TVariationRegion& r, double s, double p, double e)
{
    ASSERT_EQ(r.PeakTuple().Count(), 1);
    EXPECT_DOUBLE_EQ(r.StartTuple()[0], s);
    EXPECT_DOUBLE_EQ(r.PeakTuple()[0], p);
    EXPECT_DOUBLE_EQ(r.EndTuple()[0], e);
}

std::vector<TCoordinatePoint> Points(TBaseGlyphLayer& aLayer) { return VarGlyphOutlineOf(aLayer).Points; }

// --- advance widths ----------------------------------------------------------------

TEST(AdvanceWidthInterpolator, Advances500And600GiveOneHeaderWithDelta100)
{
    TGlyphFixture f;
    f.Add(0, 100, 500);
    f.Add(1, 100, 600);
    auto i = f.AdvanceWidth();
    ASSERT_EQ(i->TupleVariationHeaders().Count(), 1);
    const TTupleVariationHeaderAdvanceWidth& h = *i->TupleVariationHeaders()[0];
    ExpectRegion(h, 0, 1, 1);
    EXPECT_EQ(h.DeltaAdvanceWidth(), 100);
    EXPECT_DOUBLE_EQ(i->TupleVariationHeaders().AdvanceWidthAt(T1(0.25), false), 525);
    // Beyond the last master only with extrapolation.
    EXPECT_DOUBLE_EQ(i->TupleVariationHeaders().AdvanceWidthAt(T1(1.5), false), 500);
}

TEST(AdvanceWidthInterpolator, ThreeMastersFoldOrKeepTwoHeaders)
{
    struct TCase {
        int32_t black;
        int32_t headers;
    };
    // 550 continues the line from 500 to 600: the two headers fold into one over (0, 1, 1).
    // 551 deviates by 1, more than a quarter of the scalar 0.5: both stay.
    for (const TCase c : {TCase{550, 1}, TCase{551, 2}}) {
        TGlyphFixture f(true);
        f.Add(0, 100, 500);
        f.Add(1, 100, 600);
        f.Add(2, 100, c.black);
        auto i = f.AdvanceWidth();
        ASSERT_EQ(i->TupleVariationHeaders().Count(), c.headers) << c.black;
        const auto& headers = i->TupleVariationHeaders();
        if (c.headers == 1) {
            ExpectRegion(*headers[0], 0, 1, 1);
            EXPECT_EQ(headers[0]->DeltaAdvanceWidth(), 100);
        } else {
            // The master at 0.5 comes first: (0, 0.5, 1) with 51; the one at 1 then
            // gets (0.5, 1, 1) with what that header does not predict there: 100.
            ExpectRegion(*headers[0], 0.5, 1, 1);
            EXPECT_EQ(headers[0]->DeltaAdvanceWidth(), 100);
            ExpectRegion(*headers[1], 0, 0.5, 1);
            EXPECT_EQ(headers[1]->DeltaAdvanceWidth(), 51);
        }
        EXPECT_DOUBLE_EQ(headers.AdvanceWidthAt(T1(0.5), false), c.black);
        EXPECT_DOUBLE_EQ(headers.AdvanceWidthAt(T1(0.75), false), (c.black + 600) / 2.0);
    }
}

TEST(AdvanceWidthInterpolator, AMasterAtThePredictionGivesNoHeader)
{
    // After the master at 0.5 (550) the prediction at 1 is the default, 500: a master
    // at 1 with 500 adds nothing.
    TGlyphFixture f(true);
    f.Add(0, 100, 500);
    f.Add(1, 100, 500);
    f.Add(2, 100, 550);
    auto i = f.AdvanceWidth();
    ASSERT_EQ(i->TupleVariationHeaders().Count(), 1);
    ExpectRegion(*i->TupleVariationHeaders()[0], 0, 0.5, 1);
    EXPECT_EQ(i->TupleVariationHeaders()[0]->DeltaAdvanceWidth(), 50);
}

TEST(AdvanceWidthInterpolator, InterpolateFromDeltasFillsOnlyTheMetrics)
{
    TGlyphFixture f;
    f.Add(0, 100, 500);
    f.Add(1, 100, 600);
    auto i = f.AdvanceWidth();
    TGlyphLayerInterpolated layer(&f.Stack(), T1(0.3));
    AddRectCW(layer.Outline()->Elements(), 0, 0, 5, 5);
    i->TupleVariationHeaders().InterpolateFromDeltas(layer, false);
    EXPECT_EQ(layer.Outline()->Elements().Count(), 0);
    EXPECT_DOUBLE_EQ(layer.Metrics().ValueAW(), 530);
}

// --- outlines ----------------------------------------------------------------------

TEST(GlyphLayerInterpolator, TwoMastersGiveOneHeaderWithPointAndPhantomDeltas)
{
    TGlyphFixture f;
    f.Add(0, 100, 500);
    f.Add(1, 120, 600);
    auto i = f.Outline();
    const TTupleVariationHeaders& headers = i->TupleVariationHeaders();
    ASSERT_EQ(headers.Count(), 1);
    const TTupleVariationHeader& h = *headers[0];
    ExpectRegion(h, 0, 1, 1);
    // The square's points (0,0) (0,s) (s,s) (s,0), then the origin, the advance edge,
    // the top origin and the bottom edge.
    const std::vector<TCoordinatePoint> expected = {{0, 0}, {0, 20}, {20, 20}, {20, 0}, {0, 0}, {100, 0}, {0, 0}, {0, 0}};
    ASSERT_EQ(h.Deltas().Count(), static_cast<int32_t>(expected.size()));
    for (int32_t k = 0; k < h.Deltas().Count(); ++k) {
        EXPECT_TRUE(h.Deltas()[k].available);
        EXPECT_DOUBLE_EQ(h.Deltas()[k].delta.X, expected[static_cast<size_t>(k)].X) << k;
        EXPECT_DOUBLE_EQ(h.Deltas()[k].delta.Y, expected[static_cast<size_t>(k)].Y) << k;
    }
}

TEST(GlyphLayerInterpolator, VerticalMetricsMoveTheTopOriginAndTheBottomEdge)
{
    // Advance height 1000 to 1100 with the top origin at 880 and 900: the top phantom
    // point moves up 20, the bottom edge (top minus advance height) down 80.
    TGlyphFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100, 500);
    TGlyphLayerMaster* bold = f.Add(1, 100, 500);
    regular->Metrics().InitVerticalMetricsOffset(880, 1000);
    bold->Metrics().InitVerticalMetricsOffset(900, 1100);
    auto i = f.Outline();
    ASSERT_EQ(i->TupleVariationHeaders().Count(), 1);
    const TDeltaList& d = i->TupleVariationHeaders()[0]->Deltas();
    ASSERT_EQ(d.Count(), 8);
    EXPECT_EQ(d[6].delta, (TCoordinatePoint{0, 20}));
    EXPECT_EQ(d[7].delta, (TCoordinatePoint{0, -80}));
    TGlyphLayerInterpolated half(&f.Stack(), T1(0.5));
    i->Generate(half);
    EXPECT_DOUBLE_EQ(half.Metrics().VerticalOffset(), 890);
    EXPECT_DOUBLE_EQ(half.Metrics().ValueAH(), 1050);
}

// Installs the outline interpolator for one test; every later test starts without it.
struct TInstalledInterpolator {
    TInstalledInterpolator() { InstallGlyphLayerInterpolator(); }
    ~TInstalledInterpolator() { TGlyphLayers::SetInterpolatorFactory(nullptr); }
};

TEST(GlyphLayerInterpolator, TheStackGeneratesLayersThroughTheInstalledInterpolator)
{
    const TInstalledInterpolator installed;
    TGlyphFixture f;
    f.Add(0, 100, 500);
    f.Add(1, 120, 600);
    auto layer = f.Stack().CreateInterpolatedLayer(T1(0.25));
    f.Stack().GenerateLayer(*layer);
    ASSERT_NE(f.Stack().Interpolator(), nullptr);
    EXPECT_NE(dynamic_cast<TGlyphLayerInterpolator*>(f.Stack().Interpolator()), nullptr);
    auto& generated = dynamic_cast<TGlyphLayerInterpolated&>(*layer);
    EXPECT_FALSE(generated.States().Contains(lsInterpolating));
    const std::vector<TCoordinatePoint> points = Points(generated);
    const std::vector<TCoordinatePoint> expected = {{0, 0}, {0, 105}, {105, 105}, {105, 0}};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_DOUBLE_EQ(points[k].X, expected[k].X);
        EXPECT_DOUBLE_EQ(points[k].Y, expected[k].Y);
    }
    EXPECT_DOUBLE_EQ(generated.Metrics().ValueAW(), 525);
    // Generation extrapolates: at 1.5 the square is 130 wide, the advance 650.
    TGlyphLayerInterpolated beyond(&f.Stack(), T1(1.5));
    f.Stack().GenerateLayer(beyond);
    EXPECT_DOUBLE_EQ(Points(beyond)[2].X, 130);
    EXPECT_DOUBLE_EQ(beyond.Metrics().ValueAW(), 650);
}

TEST(GlyphLayerInterpolator, ThreeMastersOnALineFoldIntoOneHeader)
{
    struct TCase {
        double black;
        int32_t headers;
    };
    for (const TCase c : {TCase{110, 1}, TCase{111, 2}}) {
        TGlyphFixture f(true);
        f.Add(0, 100, 500);
        f.Add(1, 120, 600);
        f.Add(2, c.black, 550);
        auto i = f.Outline();
        ASSERT_EQ(i->TupleVariationHeaders().Count(), c.headers) << c.black;
        TGlyphLayerInterpolated half(&f.Stack(), T1(0.5));
        i->Generate(half);
        EXPECT_DOUBLE_EQ(Points(half)[2].X, c.black);
        TGlyphLayerInterpolated threeQuarters(&f.Stack(), T1(0.75));
        i->Generate(threeQuarters);
        EXPECT_DOUBLE_EQ(Points(threeQuarters)[2].X, (c.black + 120) / 2);
    }
}

TEST(GlyphLayerInterpolator, IdenticalMastersGiveNoHeaderAndTheDefaultEverywhere)
{
    TGlyphFixture f;
    f.Add(0, 100, 500);
    f.Add(1, 100, 500);
    auto i = f.Outline();
    EXPECT_EQ(i->TupleVariationHeaders().Count(), 0);
    EXPECT_TRUE(i->TupleVariationHeaders().Useless());
    TGlyphLayerInterpolated layer(&f.Stack(), T1(0.7));
    i->Generate(layer);
    EXPECT_DOUBLE_EQ(Points(layer)[2].X, 100);
    EXPECT_DOUBLE_EQ(layer.Metrics().ValueAW(), 500);
}

TEST(GlyphLayerInterpolator, AnIncompatibleMasterGivesABlockingHeader)
{
    // The master at 0.5 has a second contour. It gets a header without deltas that
    // blocks writing; generation where that header acts gives an empty outline with
    // the default master's metrics; the master at 1 lies outside its region.
    TGlyphFixture f(true);
    f.Add(0, 100, 500);
    f.Add(1, 120, 600);
    TGlyphLayerMaster* black = f.Add(2, 110, 550);
    AddRectCW(black->Outline()->Elements(), 200, 200, 210, 210);
    auto i = f.Outline();
    TTupleVariationHeaders& headers = i->TupleVariationHeaders();
    ASSERT_EQ(headers.Count(), 2);
    const TTupleVariationHeader* blocking = headers[0]->Incompatible() ? headers[0] : headers[1];
    const TTupleVariationHeader* bold = headers[0]->Incompatible() ? headers[1] : headers[0];
    ASSERT_TRUE(blocking->Incompatible());
    EXPECT_EQ(blocking->Deltas().Count(), 0);
    ExpectRegion(*blocking, 0, 0.5, 1);
    EXPECT_FALSE(bold->Incompatible());
    ExpectRegion(*bold, 0.5, 1, 1);
    EXPECT_FALSE(headers.FullyCompatible());

    TGlyphLayerInterpolated inside(&f.Stack(), T1(0.75));
    inside.Metrics().InitAW(999);
    i->Generate(inside);
    EXPECT_EQ(inside.Outline()->Elements().Count(), 0);
    EXPECT_DOUBLE_EQ(inside.Metrics().ValueAW(), 500);
    // At the default no header acts.
    TGlyphLayerInterpolated atDefault(&f.Stack(), T1(0));
    i->Generate(atDefault);
    EXPECT_EQ(atDefault.Outline()->Elements().Count(), 1);

    // The glyph gets no variation data.
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    headers.Save(bytes, shared);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(shared.Count(), 0);
}

TEST(GlyphLayerInterpolator, IgnoredLayersAndDisabledMastersTakeNoPart)
{
    for (const bool disable : {false, true}) {
        TGlyphFixture f(true);
        f.Add(0, 100, 500);
        f.Add(1, 120, 600);
        TGlyphLayerMaster* black = f.Add(2, 150, 700);
        if (disable)
            f.font.Master(2)->SetEnabled(false);
        else
            black->SetIgnore(true);
        auto i = f.Outline();
        EXPECT_EQ(i->Masters().Count(), 2);
        ASSERT_EQ(i->TupleVariationHeaders().Count(), 1);
        ExpectRegion(*i->TupleVariationHeaders()[0], 0, 1, 1);
        TGlyphLayerInterpolated half(&f.Stack(), T1(0.5));
        i->Generate(half);
        EXPECT_DOUBLE_EQ(Points(half)[2].X, 110);
    }
}

TEST(GlyphLayerInterpolator, CompositesGiveOffsetsTransformsAndPhantomDeltas)
{
    TGlyphFixture f;
    TLayerTestGlyph* base = f.font.Add(QStringLiteral("b"));
    for (int32_t m = 0; m < 2; ++m)
        AddRectCW(base->Layers().AddMaster(f.font.Master(m))->Outline()->Elements(), 0, 0, 50, 50);
    TGlyphLayerMaster* regular = f.Stack().AddMaster(f.font.Master(0));
    TGlyphLayerMaster* bold = f.Stack().AddMaster(f.font.Master(1));
    for (TGlyphLayerMaster* l : {regular, bold}) {
        AddComponentOf(l->Outline()->Elements(), base, 0, 0);
        AddComponentOf(l->Outline()->Elements(), base, 300, 0);
    }
    regular->Metrics().InitAW(600);
    bold->Metrics().InitAW(640);
    bold->Outline()->Elements().OutlineComponents()[1]->offsetX = 340;
    bold->Outline()->Elements().OutlineComponents()[1]->offsetY = 10;
    bold->Outline()->Elements().OutlineComponents()[0]->xScale = 1.2;
    auto i = f.Outline();
    ASSERT_EQ(i->TupleVariationHeaders().Count(), 1);
    const TTupleVariationHeader& h = *i->TupleVariationHeaders()[0];
    // Two component offsets, then four phantom points.
    const std::vector<TCoordinatePoint> expected = {{0, 0}, {40, 10}, {0, 0}, {40, 0}, {0, 0}, {0, 0}};
    ASSERT_EQ(h.Deltas().Count(), 6);
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(h.Deltas()[k].delta.X, expected[static_cast<size_t>(k)].X) << k;
        EXPECT_DOUBLE_EQ(h.Deltas()[k].delta.Y, expected[static_cast<size_t>(k)].Y) << k;
    }
    ASSERT_EQ(h.Transform().size(), 2u);
    EXPECT_NEAR(h.Transform()[0].DeltaxScale, 0.2, 1e-12);
    EXPECT_DOUBLE_EQ(h.Transform()[1].DeltaxScale, 0);

    TGlyphLayerInterpolated half(&f.Stack(), T1(0.5));
    i->Generate(half);
    TOutlineComponents& members = half.Outline()->Elements().OutlineComponents();
    ASSERT_EQ(members.Count(), 2);
    EXPECT_DOUBLE_EQ(members[1]->offsetX, 320);
    EXPECT_DOUBLE_EQ(members[1]->offsetY, 5);
    EXPECT_NEAR(members[0]->xScale, 1.1, 1e-12);
    EXPECT_DOUBLE_EQ(half.Metrics().ValueAW(), 620);
}

TEST(GlyphLayerInterpolator, AScaleChangeAloneKeepsItsHeaderButWritesNothing)
{
    // Bold scales the component to 0.9 and moves it by nothing or by 0.3 units.
    for (const double shift : {0.0, 0.3}) {
        TGlyphFixture f;
        TLayerTestGlyph* base = f.font.Add(QStringLiteral("b"));
        AddRectCW(base->Layers().AddMaster(f.font.Master(0))->Outline()->Elements(), 0, 0, 50, 50);
        TGlyphLayerMaster* regular = f.Stack().AddMaster(f.font.Master(0));
        TGlyphLayerMaster* bold = f.Stack().AddMaster(f.font.Master(1));
        for (TGlyphLayerMaster* l : {regular, bold})
            AddComponentOf(l->Outline()->Elements(), base, 0, 0);
        bold->Outline()->Elements().OutlineComponents()[0]->yScale = 0.9;
        bold->Outline()->Elements().OutlineComponents()[0]->offsetX = shift;
        auto i = f.Outline();
        ASSERT_EQ(i->TupleVariationHeaders().Count(), 1) << shift;
        TGlyphLayerInterpolated half(&f.Stack(), T1(0.5));
        i->Generate(half);
        EXPECT_NEAR(half.Outline()->Elements().OutlineComponents()[0]->yScale, 0.95, 1e-12);
        EXPECT_NEAR(half.Outline()->Elements().OutlineComponents()[0]->offsetX, shift / 2, 1e-12);
        // gvar has no place for the scale and the shift rounds to 0: the glyph gets no data.
        std::vector<uint8_t> bytes;
        TVarTuples shared;
        i->TupleVariationHeaders().Save(bytes, shared);
        EXPECT_TRUE(bytes.empty()) << shift;
        EXPECT_EQ(shared.Count(), 0) << shift;
    }
}

TEST(GlyphLayerInterpolator, ScaleChangesAreNotFoldedAway)
{
    // Black (0.5) and Bold (1) both scale the component to 1.5: the points alone would
    // let Bold's region take over Black's, and the scale at 0.5 would come out 1.25.
    TGlyphFixture f(true);
    TLayerTestGlyph* base = f.font.Add(QStringLiteral("b"));
    AddRectCW(base->Layers().AddMaster(f.font.Master(0))->Outline()->Elements(), 0, 0, 50, 50);
    const double scales[] = {1.0, 1.5, 1.5};
    for (int32_t m = 0; m < 3; ++m) {
        TGlyphLayerMaster* l = f.Stack().AddMaster(f.font.Master(m));
        AddComponentOf(l->Outline()->Elements(), base, 0, 0);
        l->Metrics().InitAW(500);
        l->Outline()->Elements().OutlineComponents()[0]->yScale = scales[m];
    }
    auto i = f.Outline();
    EXPECT_EQ(i->TupleVariationHeaders().Count(), 2);
    for (double at : {0.5, 0.75}) {
        TGlyphLayerInterpolated layer(&f.Stack(), T1(at));
        i->Generate(layer);
        EXPECT_NEAR(layer.Outline()->Elements().OutlineComponents()[0]->yScale, 1.5, 1e-9) << at;
    }
}

TEST(GlyphLayerInterpolator, WrittenHeadersReadBackToTheSameInstances)
{
    TGlyphFixture f(true);
    f.Add(0, 100, 500)->Metrics().InitVerticalMetricsOffset(880, 1000);
    f.Add(1, 120, 600)->Metrics().InitVerticalMetricsOffset(900, 1100);
    f.Add(2, 117, 570)->Metrics().InitVerticalMetricsOffset(884, 1070);
    auto i = f.Outline();
    ASSERT_EQ(i->TupleVariationHeaders().Count(), 2);
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    i->TupleVariationHeaders().Save(bytes, shared);
    ASSERT_FALSE(bytes.empty());

    TTupleVariationHeaders read(&i->DefaultOutline());
    TByteCursor cursor(bytes.data(), bytes.data() + bytes.size());
    read.LoadFromStream(cursor, 1, shared);
    for (const double v : {0.2, 0.5, 0.8, 1.0}) {
        TVarGlyphInstance ours, back;
        ASSERT_TRUE(i->TupleVariationHeaders().InterpolateFromDeltas(ours, T1(v), false));
        ASSERT_TRUE(read.InterpolateFromDeltas(back, T1(v), false));
        for (size_t k = 0; k < ours.Points.size(); ++k) {
            EXPECT_NEAR(back.Points[k].X, ours.Points[k].X, 1e-9) << v;
            EXPECT_NEAR(back.Points[k].Y, ours.Points[k].Y, 1e-9) << v;
        }
        EXPECT_NEAR(back.AdvanceWidth, ours.AdvanceWidth, 1e-9) << v;
        EXPECT_NEAR(back.HorizontalOffset, ours.HorizontalOffset, 1e-9) << v;
        EXPECT_NEAR(back.VerticalOffset, ours.VerticalOffset, 1e-9) << v;
        EXPECT_NEAR(back.AdvanceHeight, ours.AdvanceHeight, 1e-9) << v;
    }
    TVarGlyphInstance bold;
    ASSERT_TRUE(read.InterpolateFromDeltas(bold, T1(1), false));
    EXPECT_DOUBLE_EQ(bold.VerticalOffset, 900);
    EXPECT_DOUBLE_EQ(bold.AdvanceHeight, 1100);
}

TEST(GlyphLayerInterpolator, FillingAnOutlineWritesOverEveryFieldItHeld)
{
    // An outline left as a composite with other points and metrics, filled from a
    // layer with one square: it is what a new outline of the layer would be.
    TGlyphFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100, 500);
    const TVarGlyphOutline fresh = VarGlyphOutlineOf(*regular);
    TVarGlyphOutline used;
    used.GlyphType = gtComposite;
    used.Points.assign(9, {1, 2});
    used.ContourEnds = {2, 5, 8};
    used.ComponentOffsets = {{30, 40}};
    used.ComponentTransforms = {{2, 2, 0, 0}};
    used.HorizontalOffset = used.AdvanceWidth = used.VerticalOffset = used.AdvanceHeight = 77;
    FillVarGlyphOutline(*regular, used);
    EXPECT_EQ(used.GlyphType, fresh.GlyphType);
    EXPECT_EQ(used.Points, fresh.Points);
    EXPECT_EQ(used.ContourEnds, fresh.ContourEnds);
    EXPECT_TRUE(used.ComponentOffsets.empty());
    EXPECT_TRUE(used.ComponentTransforms.empty());
    EXPECT_EQ(used.HorizontalOffset, fresh.HorizontalOffset);
    EXPECT_EQ(used.AdvanceWidth, 500);
    EXPECT_EQ(used.VerticalOffset, fresh.VerticalOffset);
    EXPECT_EQ(used.AdvanceHeight, fresh.AdvanceHeight);
}

TEST(GlyphLayerInterpolator, ScratchOutlinesLentAtOnceAreDistinctAndComeBack)
{
    // More users at once than the thread holds outlines: every one gets its own.
    std::vector<std::unique_ptr<TScratchVarOutline>> users;
    std::vector<TVarGlyphOutline*> seen;
    for (int i = 0; i < 6; ++i) {
        users.push_back(std::make_unique<TScratchVarOutline>());
        TVarGlyphOutline* o = &**users.back();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), o), 0) << i;
        seen.push_back(o);
    }
    // One given back is lent to the next user, with the room it had.
    (*users[1])->Points.assign(50, {0, 0});
    TVarGlyphOutline* second = &**users[1];
    users[1].reset();
    TScratchVarOutline next;
    EXPECT_EQ(&*next, second);
    EXPECT_GE(next->Points.capacity(), 50u);
}

TEST(GlyphLayerInterpolator, GenerateLayerAddsMissingMasterLayersOnly)
{
    // Headers read for a glyph that has only its default layer: the master at 1 gets
    // a layer placed from the deltas; an existing layer is left alone.
    TGlyphFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100, 500);
    TVarGlyphOutline outline = VarGlyphOutlineOf(*regular);
    TTupleVariationHeaders headers(&outline, &f.Stack());
    EXPECT_EQ(headers.Default(), f.font.Master(0));
    auto h = std::make_unique<TTupleVariationHeader>(&outline, T1(0), T1(1), T1(1), nullptr);
    h->Deltas().Init(outline.DeltaCount());
    h->Deltas()[2].ProcessDelta(30, 30);
    h->Deltas()[5].ProcessDelta(80, 0);
    headers.Add(std::move(h));
    headers.GenerateLayer(f.font.Master(1));
    TGlyphLayerMaster* bold = f.Stack().FindByMaster(f.font.Master(1));
    ASSERT_NE(bold, nullptr);
    EXPECT_FALSE(bold->States().Contains(lsInterpolating));
    EXPECT_DOUBLE_EQ(Points(*bold)[2].X, 130);
    EXPECT_DOUBLE_EQ(bold->Metrics().ValueAW(), 580);
    headers.GenerateLayer(f.font.Master(0));
    EXPECT_DOUBLE_EQ(Points(*regular)[2].X, 100);
    EXPECT_EQ(f.Stack().Count(), 2);
}

TEST(GlyphLayerInterpolator, PlacingMovesTheDefaultLayerAsItIsNow)
{
    // Headers taken from the default layer before its point 2 moved 5 right: the
    // placed layer is the default layer as it is now, moved by the deltas.
    TGlyphFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100, 500);
    TVarGlyphOutline outline = VarGlyphOutlineOf(*regular);
    TTupleVariationHeaders headers(&outline, &f.Stack());
    auto h = std::make_unique<TTupleVariationHeader>(&outline, T1(0), T1(1), T1(1), nullptr);
    h->Deltas().Init(outline.DeltaCount());
    h->Deltas()[2].ProcessDelta(30, 20);
    headers.Add(std::move(h));
    (*regular->Outline()->Elements().OutlineContours()[0])[2].Coordinate.X += 5;
    regular->Outline()->Changed();
    headers.GenerateLayer(f.font.Master(1));
    TGlyphLayerMaster* bold = f.Stack().FindByMaster(f.font.Master(1));
    ASSERT_NE(bold, nullptr);
    const std::vector<TCoordinatePoint> points = Points(*bold);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[2], (TCoordinatePoint{135, 120}));
    EXPECT_EQ(points[1], (TCoordinatePoint{0, 100}));
}

TEST(GlyphLayerInterpolator, AdvancesBeyondThirtyTwoBitsAreClampedNotWrapped)
{
    // An advance of three billion units is kept as the largest int32, not wrapped
    // to a negative number: the delta from 500 is 2^31 - 1 - 500.
    TGlyphFixture f;
    f.Add(0, 100, 500);
    f.Add(1, 100, 3e9);
    auto widths = f.AdvanceWidth();
    ASSERT_EQ(widths->TupleVariationHeaders().Count(), 1);
    EXPECT_EQ(widths->TupleVariationHeaders()[0]->DeltaAdvanceWidth(), INT32_MAX - 500);
    auto outlines = f.Outline();
    ASSERT_EQ(outlines->TupleVariationHeaders().Count(), 1);
    EXPECT_DOUBLE_EQ(outlines->TupleVariationHeaders()[0]->Deltas()[5].delta.X, double(INT32_MAX) - 500);
}

TEST(GlyphLayerInterpolator, APredictedAdvanceHalfWayRoundsToEven)
{
    // Two axes: Bold at (1, 0) with 601, Black at (0.5, 1) with 600. Bold's header
    // predicts 500 + 101 / 2 = 550.5 at Black, rounded to 550 (not 551): Black's
    // advance delta is 50.
    TGlyphFixture f(true);
    TVariationAxis* width = f.font.fAxes.AddVariationAxis(-1);
    width->InitByTag(QStringLiteral("wdth"));
    width->minValue = 100;
    width->defaultValue = 100;
    width->maxValue = 200;
    f.font.Master(0)->SetTuple(TVarTuple{0, 0});
    f.font.Master(1)->SetTuple(TVarTuple{1, 0});
    f.font.Master(2)->SetTuple(TVarTuple{0.5, 1});
    f.Add(0, 100, 500);
    f.Add(1, 100, 601);
    f.Add(2, 100, 600);
    auto widths = f.AdvanceWidth();
    const TTupleVariationHeadersAdvanceWidth& w = widths->TupleVariationHeaders();
    EXPECT_DOUBLE_EQ(w.AdvanceWidthAt(TVarTuple{1, 0}, false), 601);
    int32_t black = -1;
    for (int32_t k = 0; k < w.Count(); ++k)
        if (w[k]->PeakTuple()[1] == 1)
            black = k;
    ASSERT_GE(black, 0);
    EXPECT_EQ(w[black]->DeltaAdvanceWidth(), 50);

    auto outlines = f.Outline();
    const TTupleVariationHeaders& o = outlines->TupleVariationHeaders();
    black = -1;
    for (int32_t k = 0; k < o.Count(); ++k)
        if (o[k]->PeakTuple()[1] == 1)
            black = k;
    ASSERT_GE(black, 0);
    EXPECT_DOUBLE_EQ(o[black]->Deltas()[5].delta.X, 50);
}

TEST(GlyphLayerInterpolator, HeadersOfAGlyphWithContoursAndComponentsAreNotWritten)
{
    // gvar numbers either contour points or components: deltas for both would be
    // misread by every reader, so writing refuses them.
    TGlyphFixture f;
    TLayerTestGlyph* base = f.font.Add(QStringLiteral("b"));
    AddRectCW(base->Layers().AddMaster(f.font.Master(0))->Outline()->Elements(), 0, 0, 50, 50);
    for (int32_t m = 0; m < 2; ++m) {
        TGlyphLayerMaster* l = f.Add(m, 100 + 20 * m, 500);
        AddComponentOf(l->Outline()->Elements(), base, 300 + 10 * m, 0);
    }
    auto i = f.Outline();
    ASSERT_EQ(i->TupleVariationHeaders().Count(), 1);
    EXPECT_EQ(i->TupleVariationHeaders()[0]->Deltas().Count(), 4 + 1 + 4);
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    EXPECT_THROW(i->TupleVariationHeaders().Save(bytes, shared, 7), EWriteError);
    EXPECT_TRUE(bytes.empty());
}

TEST(GlyphVariationData, HeadersWithoutAnOutlineRefuseToReadData)
{
    // One header, shared tuple 0, private all-points data: no outline says how many
    // deltas to read.
    const QByteArray bytes = QByteArray::fromHex("0001" "0008" "0003" "2000" "00" "00" "00");
    TVarTuples shared;
    shared.Force(T1(1));
    TTupleVariationHeaders headers(nullptr);
    TByteCursor cursor(reinterpret_cast<const uint8_t*>(bytes.constData()),
                       reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
    EXPECT_THROW(headers.LoadFromStream(cursor, 1, shared), EReadError);
    EXPECT_EQ(headers.Count(), 0);
}

} // namespace
} // namespace vellumite
