// The interpolator framework on one integer value per master: the order masters are
// processed in, the regions their bracketing masters give, the deltas each header
// keeps, and the folding of headers that continue each other.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "variations/interpolator_framework.h"

namespace vellumite {
namespace {

using THeaders = TObjectVarIntegerHeaderList<TVarIntegerHeader>;

// Interpolates one integer per master, which makes the base framework's order, regions and deltas
// easy to check by hand. Prepare drives the overrides: masters with a value are collected, then
// each processed master stores what the headers before it fail to predict at its location.
// Generate adds the scaled deltas to the default master's value, and it serves both the finished
// result and the predictions made during preparation, so processing order decides the deltas. The
// tests inspect the public header and order lists, then turn to the header lists alone, built by
// hand.
class TValueInterpolator : public TInterpolatorBase {
public:
    TValueInterpolator(TFontMasters& aMasters, std::map<const TFontMaster*, int32_t> aValues, bool aCombine)
        : TInterpolatorBase(&aMasters.VariationAxes()), fAll(aMasters), fValues(std::move(aValues)),
          fCombine(aCombine)
    {
    }
    using TInterpolatorBase::Generate;
    // The default value plus every header's share at aLocation, rounded half to even.
    int32_t Generate(const TVarTuple& aLocation, bool aAllowExtrapolation) const
    {
        // Shares are summed as doubles and rounded once at the end; rounding each share would let
        // small errors add up across headers.
        double sum = 0;
        for (const auto& h : fHeaders) {
            const double s = h->CalcAxisScalar(aLocation, aAllowExtrapolation);
            if (!SameValueE4(s, 0))
                sum += s * h->Deltas()[0];
        }
        // The default master must have an entry in fValues, since at() throws on a missing key.
        return fValues.at(fAll.DefaultMaster()) + static_cast<int32_t>(RoundValue(sum));
    }
    THeaders fHeaders;
    std::vector<const TFontMaster*> fOrder;

protected:
    TFontMaster* GetDefaultMaster() const override { return fAll.DefaultMaster(); }
    void CollectMasters() override
    {
        // Masters without a value are left out, so several interpolators can share one master list
        // and still work on different subsets.
        for (const auto& m : fAll)
            if (fValues.count(m.get()))
                fMasters.Add(m.get());
    }
    void ProcessMaster(TFontMaster& aMaster, const TVarTuple& aStart, const TVarTuple& aEnd) override
    {
        // Recorded before the header is tested for use, so the order also shows masters whose
        // header is dropped.
        fOrder.push_back(&aMaster);
        auto h = std::make_unique<TVarIntegerHeader>(aStart, aMaster.Tuple(), aEnd, fVariationAxes);
        // The delta is the value minus the current prediction. With 0 at the default, 10 and 20 on
        // two axes and 50 at their corner, the corner's prediction is 30 and its delta 20.
        // Extrapolation is off, so earlier regions add nothing beyond their ends.
        h->Deltas().Add(fValues.at(&aMaster) - Generate(aMaster.Tuple(), false));
        if (!h->Useless())
            fHeaders.Add(std::move(h));
    }
    void CombineHeaders() override
    {
        // With folding off, the headers stay as processing left them, and a test can check their
        // separate regions.
        if (fCombine)
            fHeaders.DoCombineEx();
    }

private:
    // Held by reference: the master list must outlive the interpolator. The tests declare it
    // first.
    TFontMasters& fAll;
    std::map<const TFontMaster*, int32_t> fValues;
    bool fCombine;
};

struct TOneAxis {
    TOneAxis()
    {
        TVariationAxis* a = axes.AddVariationAxis(-1);
        a->InitByTag(QStringLiteral("wght"));
        a->minValue = 100, a->defaultValue = 400, a->maxValue = 900;
    }
    // Declared before masters, whose initializer takes this member's address. The limits set in
    // the constructor place 100 at -1, 400 at 0 and 900 at 1.
    TVariationAxes axes;
    TFontMasters masters{&axes};
};

// Start, peak and end on the first axis alone, which is enough for the one-axis tests.
std::vector<double> Region(const TVarIntegerHeader& h)
{
    return {h.StartTuple()[0], h.PeakTuple()[0], h.EndTuple()[0]};
}

TEST(Interpolators, NearestMastersFirstAndTheirRegions)
{
    TOneAxis f;
    TFontMaster* d = f.masters.AddDefault();
    TFontMaster* full = f.masters.AddMaster(TVarTuple{1.0});
    // Added after the master at 1, so the expected order cannot come from insertion order.
    TFontMaster* half = f.masters.AddMaster(TVarTuple{0.5});
    TValueInterpolator i(f.masters, {{d, 0}, {half, 30}, {full, 100}}, false);
    i.Prepare();
    // The default master is not processed: its value is the base that Generate starts from.
    ASSERT_EQ(i.fOrder.size(), 2u);
    EXPECT_EQ(i.fOrder[0], half);
    ASSERT_EQ(i.fHeaders.Count(), 2);
    EXPECT_EQ(Region(*i.fHeaders[0]), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(Region(*i.fHeaders[1]), (std::vector<double>{0.5, 1, 1}));
    // Halfway between the peaks both regions have scalar 0.5, giving 0.5 * 30 + 0.5 * 100 = 65.
    EXPECT_EQ(i.Generate(TVarTuple{0.75}, false), 65);
    EXPECT_EQ(i.Generate(TVarTuple{0.5}, false), 30);
    EXPECT_EQ(i.Generate(TVarTuple{1.0}, false), 100);
}

// Prepares another interpolator while it processes its first master, as a master's
// processing may.
class TNestingInterpolator : public TValueInterpolator {
public:
    using TValueInterpolator::TValueInterpolator;
    std::unique_ptr<TValueInterpolator> fInner;
    std::function<std::unique_ptr<TValueInterpolator>()> fMakeInner;

protected:
    void ProcessMaster(TFontMaster& aMaster, const TVarTuple& aStart, const TVarTuple& aEnd) override
    {
        // The inner interpolator is made on the first call and kept, so later masters do not
        // prepare it again and the test can examine it afterwards.
        if (!fInner) {
            fInner = fMakeInner();
            fInner->Prepare();
        }
        // Runs after the nested preparation, with the outer call's own tuples. They are
        // references, so they must still hold the outer region at this point.
        TValueInterpolator::ProcessMaster(aMaster, aStart, aEnd);
    }
};

TEST(Interpolators, AnInterpolatorPreparedWhileAMasterIsProcessedLeavesTheOuterMastersAlone)
{
    TOneAxis f;
    TFontMaster* d = f.masters.AddDefault();
    TFontMaster* full = f.masters.AddMaster(TVarTuple{1.0});
    TFontMaster* half = f.masters.AddMaster(TVarTuple{0.5});
    // This master and the one at -1 belong to the inner interpolator alone, so either of them
    // showing up in the outer order or regions would reveal a mix-up.
    TFontMaster* quarter = f.masters.AddMaster(TVarTuple{0.25});
    TFontMaster* low = f.masters.AddMaster(TVarTuple{-1.0});
    TNestingInterpolator outer(f.masters, {{d, 0}, {half, 30}, {full, 100}}, false);
    outer.fMakeInner = [&] {
        return std::make_unique<TValueInterpolator>(
            f.masters, std::map<const TFontMaster*, int32_t>{{d, 0}, {quarter, 10}, {low, -50}}, false);
    };
    outer.Prepare();
    EXPECT_EQ(outer.fOrder, (std::vector<const TFontMaster*>{half, full}));
    ASSERT_EQ(outer.fHeaders.Count(), 2);
    EXPECT_EQ(Region(*outer.fHeaders[0]), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(Region(*outer.fHeaders[1]), (std::vector<double>{0.5, 1, 1}));
    EXPECT_EQ(outer.Generate(TVarTuple{0.75}, false), 65);
    ASSERT_NE(outer.fInner, nullptr);
    EXPECT_EQ(outer.fInner->fOrder, (std::vector<const TFontMaster*>{quarter, low}));
    // The master at -1 holds -50, and halfway to it the scalar is 0.5.
    EXPECT_EQ(outer.fInner->Generate(TVarTuple{-0.5}, false), -25);
}

TEST(Interpolators, ContinuingHeadersFoldWithinAQuarterOfTheirScalar)
{
    // A single header rising to 100 at 1 predicts 50 at 0.5. A middle value of 50 is therefore
    // redundant and the two headers fold, while 51 is one unit off and must survive.
    for (int middle : {50, 51}) {
        TOneAxis f;
        TFontMaster* d = f.masters.AddDefault();
        TFontMaster* half = f.masters.AddMaster(TVarTuple{0.5});
        TFontMaster* full = f.masters.AddMaster(TVarTuple{1.0});
        TValueInterpolator i(f.masters, {{d, 0}, {half, middle}, {full, 100}}, true);
        i.Prepare();
        if (middle == 50) {
            ASSERT_EQ(i.fHeaders.Count(), 1);
            EXPECT_EQ(Region(*i.fHeaders[0]), (std::vector<double>{0, 1, 1}));
            EXPECT_EQ(i.fHeaders[0]->Deltas()[0], 100);
        } else {
            EXPECT_EQ(i.fHeaders.Count(), 2);
            EXPECT_EQ(i.Generate(TVarTuple{0.5}, false), 51);
        }
    }
}

TEST(Interpolators, RegionsNeverCrossZero)
{
    TOneAxis f;
    TFontMaster* d = f.masters.AddDefault();
    TFontMaster* low = f.masters.AddMaster(TVarTuple{-1.0});
    TFontMaster* high = f.masters.AddMaster(TVarTuple{1.0});
    TValueInterpolator i(f.masters, {{d, 10}, {low, -20}, {high, 40}}, true);
    i.Prepare();
    ASSERT_EQ(i.fHeaders.Count(), 2);
    std::vector<std::vector<double>> regions{Region(*i.fHeaders[0]), Region(*i.fHeaders[1])};
    // Both masters lie at distance 1 from the default, so the test does not depend on which is
    // processed first.
    std::sort(regions.begin(), regions.end());
    EXPECT_EQ(regions[0], (std::vector<double>{-1, -1, 0}));
    EXPECT_EQ(regions[1], (std::vector<double>{0, 1, 1}));
    // The low master's delta is -20 - 10 = -30, half of which added to 10 gives -5. The high
    // master's delta is 30, and at 1.5 its scalar grows to 1.5, giving 10 + 45 = 55.
    EXPECT_EQ(i.Generate(TVarTuple{-0.5}, false), -5);
    // Extrapolated beyond the axis end on the regions that reach it.
    EXPECT_EQ(i.Generate(TVarTuple{1.5}, true), 55);
}

TEST(Interpolators, CornerMasterHoldsWhatTheAxesDoNotPredict)
{
    TVariationAxes axes;
    for (const char* tag : {"wght", "wdth"}) {
        TVariationAxis* a = axes.AddVariationAxis(-1);
        a->InitByTag(QString::fromLatin1(tag));
        a->minValue = 0, a->defaultValue = 0, a->maxValue = 100;
    }
    TFontMasters masters(&axes);
    TFontMaster* d = masters.AddDefault();
    // Added ahead of the two axis masters, yet it has to be processed last, because its delta
    // depends on their headers.
    TFontMaster* corner = masters.AddMaster(TVarTuple({1, 1}));
    TFontMaster* x = masters.AddMaster(TVarTuple({1, 0}));
    TFontMaster* y = masters.AddMaster(TVarTuple({0, 1}));
    TValueInterpolator i(masters, {{d, 0}, {x, 10}, {y, 20}, {corner, 50}}, true);
    i.Prepare();
    ASSERT_EQ(i.fOrder.size(), 3u);
    EXPECT_EQ(i.fOrder[2], corner);
    ASSERT_EQ(i.fHeaders.Count(), 3);
    const TVarIntegerHeader* last = nullptr;
    // Found by its peak, so the check does not rely on the position of headers in the list.
    for (const auto& h : i.fHeaders)
        if (h->PeakTuple().Equals(TVarTuple({1, 1})))
            last = h.get();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->StartTuple().Equals(TVarTuple({0, 0})));
    EXPECT_TRUE(last->EndTuple().Equals(TVarTuple({1, 1})));
    EXPECT_EQ(last->Deltas()[0], 20);
    // The axis masters give 5 and 10. The corner's scalar is the product 0.5 * 0.5 = 0.25, so its
    // delta of 20 adds 5.
    EXPECT_EQ(i.Generate(TVarTuple({0.5, 0.5}), false), 20);
}

TEST(Interpolators, BracketingMastersPreferEnclosingPairs)
{
    TOneAxis f;
    TFontMaster* d = f.masters.AddDefault();
    TFontMaster* a = f.masters.AddMaster(TVarTuple{0.2});
    TFontMaster* b = f.masters.AddMaster(TVarTuple{0.6});
    TFontMaster* c = f.masters.AddMaster(TVarTuple{1.0});
    TValueInterpolator i(f.masters, {{d, 0}, {a, 1}, {b, 2}, {c, 3}}, false);
    i.Prepare();
    TVarTuple start, end;
    // The nearest neighbours on either side win: 0.2 over the default at 0, and 1.0 above.
    ASSERT_TRUE(i.FindBracketingMasters(*b, start, end));
    EXPECT_DOUBLE_EQ(start[0], 0.2);
    EXPECT_DOUBLE_EQ(end[0], 1.0);
    ASSERT_TRUE(i.FindBracketingMasters(*c, start, end));
    EXPECT_DOUBLE_EQ(start[0], 0.6);
    // No master lies beyond 1.0, so the region ends at the master's own location.
    EXPECT_DOUBLE_EQ(end[0], 1.0);
}

// Answers given before are not given again for masters that moved, nor for another
// list of masters.
TEST(Interpolators, BracketingMastersFollowMovedMastersAndOtherLists)
{
    TOneAxis f;
    TFontMaster* d = f.masters.AddDefault();
    TFontMaster* a = f.masters.AddMaster(TVarTuple{0.2});
    TFontMaster* b = f.masters.AddMaster(TVarTuple{0.6});
    TFontMaster* c = f.masters.AddMaster(TVarTuple{1.0});
    TValueInterpolator all(f.masters, {{d, 0}, {a, 1}, {b, 2}, {c, 3}}, false);
    all.Prepare();
    TValueInterpolator fewer(f.masters, {{d, 0}, {b, 2}, {c, 3}}, false);
    fewer.Prepare();
    TVarTuple start, end;
    // The two interpolators are asked in turn, twice, so the second round would expose an answer
    // carried over from the other list. Without the master at 0.2, the region of b starts at the
    // default.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(all.FindBracketingMasters(*b, start, end));
        EXPECT_DOUBLE_EQ(start[0], 0.2);
        ASSERT_TRUE(fewer.FindBracketingMasters(*b, start, end));
        EXPECT_DOUBLE_EQ(start[0], 0);
        EXPECT_DOUBLE_EQ(end[0], 1.0);
    }
    // Moved without preparing again: the next query must already use the new location.
    a->SetTuple(TVarTuple{0.4});
    ASSERT_TRUE(all.FindBracketingMasters(*b, start, end));
    EXPECT_DOUBLE_EQ(start[0], 0.4);
    EXPECT_DOUBLE_EQ(end[0], 1.0);
}

TEST(Interpolators, TheOrderAndRegionsFollowMovedMasters)
{
    // A list of masters met again is ordered and bracketed as it was; a master that moved
    // makes it another list. Each master's value comes back at its own location only from
    // the regions of the masters as they stand.
    TOneAxis f;
    TFontMaster* d = f.masters.AddDefault();
    TFontMaster* a = f.masters.AddMaster(TVarTuple{0.2});
    TFontMaster* b = f.masters.AddMaster(TVarTuple{0.6});
    TFontMaster* c = f.masters.AddMaster(TVarTuple{1.0});
    const std::map<const TFontMaster*, int32_t> values{{d, 0}, {a, 10}, {b, 30}, {c, 100}};
    // A fresh interpolator is built on every call, so anything remembered from an earlier call has
    // to match the masters where they are now.
    auto check = [&](const std::vector<const TFontMaster*>& aOrder) {
        TValueInterpolator i(f.masters, values, false);
        i.Prepare();
        EXPECT_EQ(i.fOrder, aOrder);
        for (const auto& [master, value] : values)
            EXPECT_EQ(i.Generate(master->Tuple(), false), value) << master->Tuple()[0];
    };
    check({a, b, c});
    check({a, b, c});
    a->SetTuple(TVarTuple{0.8});
    // With a at 0.8, b's region ends there, so a's delta is its full value of 10. A region left
    // from the old location would spoil the values checked at the masters.
    check({b, a, c});
    check({b, a, c});
}

TEST(Interpolators, UselessAndIncompatibleHeadersAndPairsOnTwoAxes)
{
    TOneAxis f;
    TFontMaster* d = f.masters.AddDefault();
    TFontMaster* half = f.masters.AddMaster(TVarTuple{0.5});
    TFontMaster* full = f.masters.AddMaster(TVarTuple{1.0});
    // The master at 0.5 equals its prediction (the default): its header is useless.
    TValueInterpolator i(f.masters, {{d, 0}, {full, 100}, {half, 0}}, false);
    i.Prepare();
    // The master at 0.5 comes first and is predicted as 0, so its delta is 0 and its header is
    // dropped.
    EXPECT_EQ(i.fHeaders.Count(), 1);
    THeaders empty;
    EXPECT_TRUE(empty.Useless());
    // An incompatible header is neither folded nor absorbs.
    THeaders list;
    auto h1 = std::make_unique<TVarIntegerHeader>(TVarTuple{0}, TVarTuple{0.5}, TVarTuple{1}, nullptr);
    h1->Deltas().Add(50);
    auto h2 = std::make_unique<TVarIntegerHeader>(TVarTuple{0.5}, TVarTuple{1}, TVarTuple{1}, nullptr);
    h2->Deltas().Add(100);
    // Regions and deltas are those of a pair that folds exactly, 50 being half of 100, so the flag
    // alone keeps them apart.
    h2->SetIncompatible(true);
    list.Add(std::move(h1));
    list.Add(std::move(h2));
    list.DoCombineEx();
    EXPECT_EQ(list.Count(), 2);
    // Headers that differ on two axes are never folded; a single header stays.
    THeaders two;
    // The numbers would fold on one axis. On two, the scalar at the middle is 0.25, so one header
    // reaching 100 would give 25 there instead of 50.
    auto a = std::make_unique<TVarIntegerHeader>(TVarTuple({0, 0}), TVarTuple({0.5, 0.5}), TVarTuple({1, 1}), nullptr);
    a->Deltas().Add(50);
    auto b = std::make_unique<TVarIntegerHeader>(TVarTuple({0.5, 0.5}), TVarTuple({1, 1}), TVarTuple({1, 1}), nullptr);
    b->Deltas().Add(100);
    two.Add(std::move(a));
    two.DoCombineEx();
    EXPECT_EQ(two.Count(), 1);
    two.Add(std::move(b));
    two.DoCombineEx();
    EXPECT_EQ(two.Count(), 2);
}

} // namespace
} // namespace vellumite

namespace vellumite {
namespace {

class TSingleHeader : public TVarSingleHeader {
public:
    using TVarSingleHeader::TVarSingleHeader;
};

TEST(Interpolators, SingleHeadersFoldAndReportUselessness)
{
    TObjectVarSingleHeaderList<TSingleHeader> list;
    auto a = std::make_unique<TSingleHeader>(TVarTuple{0}, TVarTuple{0.5}, TVarTuple{1}, nullptr);
    // The outer header predicts 5 at this peak, half of its 10, so the deviation is 0.05, small
    // enough for the two to fold.
    a->Deltas().Add(5.05f);
    auto b = std::make_unique<TSingleHeader>(TVarTuple{0.5}, TVarTuple{1}, TVarTuple{1}, nullptr);
    b->Deltas().Add(10.0f);
    // Checked before the move below, which leaves the pointer empty.
    EXPECT_FALSE(a->Useless());
    list.Add(std::move(a));
    list.Add(std::move(b));
    EXPECT_FALSE(list.Useless());
    EXPECT_NEAR(list.MaxDeviation(0, 1, 0.5), 0.05, 1e-6);
    list.DoCombineEx();
    ASSERT_EQ(list.Count(), 1);
    // The remaining header has taken over the start of the first one and so covers the whole range
    // from 0.
    EXPECT_DOUBLE_EQ(list[0]->StartTuple()[0], 0);
    TSingleHeader small(TVarTuple{0}, TVarTuple{1}, TVarTuple{1}, nullptr);
    // Both deltas are under half a unit in size and round to 0, which makes the header useless
    // although neither is exactly zero.
    small.Deltas().Add(0.49f);
    small.Deltas().Add(-0.3f);
    EXPECT_TRUE(small.Useless());
}

} // namespace
} // namespace vellumite
