// The writers' memo of delta headers: equal anchor sets share one entry and a lock or a
// value at a master tells them apart; an entry holds the prepared interpolator's regions
// and rounded deltas; a row merged again gets the record of its first merge and leaves the
// store as it was.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "designspace/axis_fixture.h"
#include "variations/item_variation_store.h"
#include "variations/variation_source_memo.h"

namespace vellumite {
namespace {

// A weight axis from Light (-1) through Regular (the default) to Bold (+1), and anchor
// sets of two anchors at each master.
struct TMemoFont {
    TVariationAxes axes;
    TFontMasters masters{&axes};
    TMemoFont()
    {
        testaxes::AddAxis(axes, "wght", 100, 400, 900);
        masters.AddDefault();
        masters.AddMaster(TVarTuple{-1});
        masters.AddMaster(TVarTuple{1});
    }
    std::unique_ptr<TVarAnchorLayersBase> Set(std::initializer_list<std::array<TPoint, 2>> aAtMasters)
    {
        auto layers = std::make_unique<TVarAnchorLayersBase>(&masters);
        int32_t m = 0;
        for (const auto& points : aAtMasters) {
            TOTGPOSAnchorList& anchors = layers->ForceMaster(masters.Items(m++), false)->Anchors();
            for (int32_t i = 0; i < 2; ++i) {
                TOTGPOSAnchor* a = anchors.ForceAnchor(i);
                a->SetXCoord(int16_t(points[size_t(i)].X));
                a->SetYCoord(int16_t(points[size_t(i)].Y));
            }
        }
        return layers;
    }
};

TEST(VariationSourceMemo, AnchorSetsShareByWhatTheInterpolatorReads)
{
    TMemoFont f;
    const std::initializer_list<std::array<TPoint, 2>> points = {
        {TPoint{100, 500}, TPoint{300, 0}}, {TPoint{80, 490}, TPoint{300, 0}}, {TPoint{141, 520}, TPoint{333, 7}}};
    auto first = f.Set(points);
    auto same = f.Set(points);
    auto locked = f.Set(points);
    locked->Items(0)->Anchors().Items(1)->Lock(true);
    auto moved = f.Set(points);
    moved->Items(2)->Anchors().Items(0)->SetYCoord(521);

    TVariationSourceMemo memo;
    const TAnchorSetDeltas& shared = memo.AnchorDeltas(&f.axes, *first);
    EXPECT_EQ(&memo.AnchorDeltas(&f.axes, *same), &shared);
    EXPECT_NE(&memo.AnchorDeltas(&f.axes, *locked), &shared);
    EXPECT_NE(&memo.AnchorDeltas(&f.axes, *moved), &shared);

    TAnchorLayerInterpolator own(&f.axes, *first);
    own.Prepare();
    const TAnchorVariationHeadersEx& headers = own.AnchorVariationHeaders();
    ASSERT_EQ(shared.Regions.size(), size_t(headers.Count()));
    ASSERT_EQ(shared.Regions.size(), 2u);
    EXPECT_EQ(shared.Anchors, 2);
    for (int32_t h = 0; h < headers.Count(); ++h)
        for (int32_t i = -1; i <= 2; ++i) {
            SCOPED_TRACE(testing::Message() << h << " " << i);
            EXPECT_TRUE(shared.Regions[size_t(h)]->EqualsEx(*headers.Items(h)));
            const TCoordinatePoint d = headers.Items(h)->GetSingleDelta(i);
            EXPECT_EQ(shared.Delta(size_t(h), i, false), std::nearbyint(d.X));
            EXPECT_EQ(shared.Delta(size_t(h), i, true), std::nearbyint(d.Y));
        }
    EXPECT_EQ(shared.Delta(1, 1, false), 33);  // Bold's second anchor, x
}

TEST(VariationSourceMemo, ARowMergedAgainKeepsItsRecordAndTheStore)
{
    TItemVariationStore store;
    TVariationSourceMemoScope scope(store);
    const auto row = [](std::initializer_list<int32_t> aRegions, std::initializer_list<int32_t> aDeltas) {
        auto subtable = std::make_unique<TItemVariationDataSubtable>();
        for (int32_t r : aRegions) subtable->RegionIndexes.Add(r);
        TDeltaSet* deltas = subtable->AddDeltaSet();
        for (int32_t d : aDeltas) deltas->Add(d);
        return subtable;
    };
    // A row of bytes first, then one with a word in the same subtable, then the first one
    // again: the subtable's word columns grew, and the first row is still found where it was.
    const auto a = row({0, 1}, {5, 2}), b = row({0, 1}, {400, 2}), c = row({1}, {-7});
    std::vector<std::pair<uint16_t, uint16_t>> records;
    for (const auto* r : {a.get(), b.get(), c.get(), a.get(), c.get(), b.get()}) {
        TVarValueRecord record;
        MergeVariationOnce(store, *r, record);
        records.emplace_back(record.deltaSetOuterIndex, record.deltaSetInnerIndex);
    }
    using P = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(records, (std::vector<P>{{0, 0}, {0, 1}, {1, 0}, {0, 0}, {1, 0}, {0, 1}}));
    ASSERT_EQ(store.ItemVariationDataSubtables().Count(), 2);
    EXPECT_EQ(store.ItemVariationDataSubtables().Items(0)->DeltaSets.Count(), 2);
    // The store on its own answers the same.
    for (const auto* r : {a.get(), b.get(), c.get()}) {
        TVarValueRecord fresh, memo;
        store.MergeVariation(*r, fresh);
        MergeVariationOnce(store, *r, memo);
        EXPECT_TRUE(fresh.EqualIndexes(memo));
    }
    EXPECT_EQ(store.ItemVariationDataSubtables().Items(0)->DeltaSets.Count(), 2);
}

} // namespace
} // namespace vellumite
