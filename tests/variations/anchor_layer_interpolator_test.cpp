// The anchor layer interpolator: a delta point per anchor, zero where a master or the
// prediction lacks the anchor, moves that round halves to even, locked anchors that keep
// the default's place, layers without valid anchors that take no part, and the folding
// of headers with the anchors' own deviation.
#include <gtest/gtest.h>

#include "designspace/axis_fixture.h"
#include "variations/anchor_layer_interpolator.h"

namespace vellumite {
namespace {

// A weight axis: Regular (the default) at 0, Bold at 1.
struct TAnchorFont {
    TVariationAxes axes;
    TFontMasters masters{&axes};
    TFontMaster* regular = nullptr;
    TFontMaster* bold = nullptr;
    TVarAnchorLayersBase layers{&masters};
    TAnchorFont()
    {
        testaxes::AddAxis(axes, "wght", 100, 400, 900);
        regular = masters.AddDefault();
        bold = masters.AddMaster(TVarTuple{1});
    }
    // Anchors by component index; a NULL entry where aNull[i] is set.
    TOTGPOSAnchorList& Set(TFontMaster* aMaster, std::initializer_list<TPoint> aPoints, std::vector<bool> aNull = {})
    {
        TOTGPOSAnchorList& anchors = layers.ForceMaster(aMaster, false)->Anchors();
        anchors.Clear();
        int32_t i = 0;
        for (const TPoint& p : aPoints) {
            TOTGPOSAnchor* a = anchors.ForceAnchor(i);
            a->SetXCoord(int16_t(p.X));
            a->SetYCoord(int16_t(p.Y));
            if (size_t(i) < aNull.size() && aNull[size_t(i)])
                anchors.DeleteAnchor(i);
            ++i;
        }
        return anchors;
    }
    std::unique_ptr<TAnchorLayerInterpolator> Prepared()
    {
        auto i = std::make_unique<TAnchorLayerInterpolator>(&axes, layers);
        i->Prepare();
        return i;
    }
    std::unique_ptr<TVarAnchorLayerInstance> At(double aWeight)
    {
        TLayerInterpolated location(TVarTuple{aWeight});
        return layers.InstanceNeededEx(&location);
    }
};

TEST(AnchorLayerInterpolator, DeltasAreZeroWhereEitherSideLacksTheAnchor)
{
    TAnchorFont f;
    f.Set(f.regular, {{100, 500}, {0, 0}, {300, 0}, {7, 7}}, {false, true, false, false});
    f.Set(f.bold, {{140, 520}, {50, 50}, {0, 0}}, {false, false, true});
    auto i = f.Prepared();
    ASSERT_EQ(i->AnchorVariationHeaders().Count(), 1);
    const TAnchorVariationHeaderEx& h = *i->AnchorVariationHeaders()[0];
    ASSERT_EQ(h.Deltas().Count(), 4);  // one per anchor of the default layer
    EXPECT_EQ(h.GetSingleDelta(0).X, 40);
    EXPECT_EQ(h.GetSingleDelta(0).Y, 20);
    EXPECT_EQ(h.GetSingleDelta(1).X, 0);  // NULL in the default
    EXPECT_EQ(h.GetSingleDelta(2).X, 0);  // NULL in the master
    EXPECT_EQ(h.GetSingleDelta(3).Y, 0);  // missing in the master
    EXPECT_EQ(h.GetSingleDelta(9).X, 0);

    auto half = f.At(0.5);
    ASSERT_TRUE(half->OwnsLayer());
    const TOTGPOSAnchorList& a = half->Layer()->Anchors();
    ASSERT_EQ(a.Count(), 4);
    EXPECT_TRUE(a.Items(0)->SameCoord(120, 510));
    EXPECT_TRUE(a.Items(1)->IsNULL());
    EXPECT_TRUE(a.Items(2)->SameCoord(300, 0));
    EXPECT_TRUE(a.Items(3)->SameCoord(7, 7));
}

TEST(AnchorLayerInterpolator, MovesRoundHalvesToEven)
{
    TAnchorFont f;
    f.Set(f.regular, {{0, 0}});
    f.Set(f.bold, {{25, 27}});
    auto half = f.At(0.5);  // 12.5 -> 12, 13.5 -> 14
    EXPECT_TRUE(half->Layer()->Anchors().Items(0)->SameCoord(12, 14));
    auto beyond = f.At(1.5);  // extrapolated: 37.5 -> 38, 40.5 -> 40
    EXPECT_TRUE(beyond->Layer()->Anchors().Items(0)->SameCoord(38, 40));
}

TEST(AnchorLayerInterpolator, ALockedDefaultAnchorKeepsItsPlaceEverywhere)
{
    TAnchorFont f;
    f.Set(f.regular, {{100, 100}, {200, 200}}).Items(0)->Lock(true);
    f.Set(f.bold, {{180, 140}, {260, 220}});
    for (double w : {0.25, 0.5, 1.0, 1.5}) {
        auto at = f.At(w);
        const TOTGPOSAnchorList& a = at->Layer()->Anchors();
        EXPECT_TRUE(a.Items(0)->SameCoord(100, 100)) << w;
        EXPECT_TRUE(a.Items(0)->Locked()) << w;
        EXPECT_FALSE(a.Items(1)->SameCoord(200, 200)) << w;  // its neighbour moves
    }
    // A master made from the interpolation keeps the place too (but not the lock).
    TFontMaster* medium = f.masters.AddMaster(TVarTuple{0.5});
    f.layers.ForceMaster(medium, true);
    EXPECT_TRUE(f.layers.FindByLayer(medium)->Anchors().Items(0)->SameCoord(100, 100));
    EXPECT_TRUE(f.layers.FindByLayer(medium)->Anchors().Items(1)->SameCoord(230, 210));
    EXPECT_FALSE(f.layers.FindByLayer(medium)->Anchors().Items(0)->Locked());
}

TEST(AnchorLayerInterpolator, LayersWithoutValidAnchorsTakeNoPart)
{
    TAnchorFont f;
    f.Set(f.regular, {{10, 10}});
    f.Set(f.bold, {{90, 90}}, {true});  // only a NULL entry
    EXPECT_EQ(f.Prepared()->AnchorVariationHeaders().Count(), 0);
    // Its own master is answered by interpolation, not by the stored layer.
    auto own = f.layers.InstanceNeededEx(f.bold);
    EXPECT_TRUE(own->OwnsLayer());
    EXPECT_TRUE(own->Layer()->Anchors().Items(0)->SameCoord(10, 10));
    f.bold->SetEnabled(false);
    f.Set(f.bold, {{90, 90}});
    EXPECT_TRUE(f.layers.InstanceNeededEx(f.bold)->OwnsLayer());  // disabled
}

TEST(AnchorLayerInterpolator, AnEmptyListGeneratesNothing)
{
    TAnchorFont f;
    auto at = f.At(0.5);
    EXPECT_TRUE(at->OwnsLayer());
    EXPECT_EQ(at->Layer()->Anchors().Count(), 0);
}

TEST(AnchorLayerInterpolator, ThreeMastersInLineFoldWhenTheMiddleOneIsPredicted)
{
    struct TCase {
        int16_t middle;
        int32_t headers;
    } cases[] = {{50, 1}, {51, 2}};
    for (const TCase& c : cases) {
        TAnchorFont f;
        TFontMaster* medium = f.masters.AddMaster(TVarTuple{0.5});
        f.Set(f.regular, {{0, 0}});
        f.Set(medium, {{c.middle, 0}});
        f.Set(f.bold, {{100, 0}});
        auto i = f.Prepared();
        EXPECT_EQ(i->AnchorVariationHeaders().Count(), c.headers) << c.middle;
        EXPECT_EQ(f.At(0.25)->Layer()->Anchors().Items(0)->XCoord(), c.middle == 50 ? 25 : 26) << c.middle;  // 25.5 -> 26
    }
}

TEST(AnchorLayerInterpolator, DeviationTakesTheLargerDirectionOfEachAnchor)
{
    TAnchorVariationHeadersEx headers(nullptr);
    auto h1 = std::make_unique<TAnchorVariationHeaderEx>(TVarTuple{0}, TVarTuple{1}, TVarTuple{1}, nullptr);
    h1->Deltas().Add({10, 4});
    h1->Deltas().Add({2, 2});
    auto h2 = std::make_unique<TAnchorVariationHeaderEx>(TVarTuple{0}, TVarTuple{0.5}, TVarTuple{1}, nullptr);
    h2->Deltas().Add({20, 20});
    headers.Add(std::move(h1));
    headers.Add(std::move(h2));
    // Anchor 0: max(|10 - 10|, |4 - 10|) = 6; anchor 1 has no partner: max(2, 2) = 2.
    EXPECT_DOUBLE_EQ(headers.MaxDeviation(0, 1, 0.5), 6);
    // Over the one anchor of the second header: max(|20 - 2 * 10|, |20 - 2 * 4|) = 12.
    EXPECT_DOUBLE_EQ(headers.MaxDeviation(1, 0, 2.0), 12);
}

} // namespace
} // namespace vellumite
