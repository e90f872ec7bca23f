/*
 * Works out how strongly a region's deltas act at a normalized location, as a product of one
 * factor per axis. CalcAxisScalar picks the plain or the extrapolating path; both skip the axes
 * AxisIgnored names and use InsideFactor between start and end, and differ only in what they give
 * beyond the region. The rest compares regions, keeps the shared tuple list, whose positions serve
 * as indexes, and finds or sorts masters by location.
 */
#include "variations/variation_regions.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/stream_helper.h"

namespace vellumite {

namespace {

// The axis does not take part: an ill-formed range, a range across zero with a
// non-zero peak, or a peak at the default.
bool AxisIgnored(double s, double p, double e)
{
    if (s > p || p > e)
        return true;
    if (s < 0 && e > 0 && p != 0)
        return true;
    return SameValueE4(p, 0);
}

// The factor of one axis for a location inside the region.
double InsideFactor(double v, double s, double p, double e)
{
    // Taking the peak first also keeps the divisions sound: with s <= v <= e, the first slope is
    // reached only when s <= v < p and the second only when p < v <= e, so neither divisor is 0.
    // For the range (0, 0.5, 1), v = 0.25 gives 0.25 / 0.5 = 0.5 and v = 0.75 gives the same.
    if (SameValueE4(v, p))
        return 1;
    if (p > v)
        return (v - s) / (p - s);
    return (e - v) / (e - p);
}

} // namespace

int32_t RoundWideVariationValue(double v)
{
    // Clamped while still 64 bits wide, since narrowing first would wrap a large value.
    return static_cast<int32_t>(std::clamp<int64_t>(RoundValue(v), INT32_MIN, INT32_MAX));
}

double CalcRegionScalar(const TVarTuple& aLocation, const TVarTuple& aStart, const TVarTuple& aPeak,
                        const TVarTuple& aEnd)
{
    double scalar = 1.0;
    for (int32_t i = 0; i < aLocation.Count(); ++i) {
        const double v = aLocation[i];
        const double s = aStart[i];
        const double p = aPeak[i];
        const double e = aEnd[i];
        // An ignored axis leaves the product as it is, even where v lies outside its range, so
        // this test has to come before the one for the range.
        if (AxisIgnored(s, p, e))
            continue;
        // One axis outside its range switches off the whole region. The test also gives
        // InsideFactor the s <= v <= e it relies on.
        if (s > v || v > e)
            return 0;
        scalar *= InsideFactor(v, s, p, e);
    }
    return scalar;
}

// Swaps axis by axis, so either tuple may end up with values of both: (0.2, 0.8) and (0.5, 0.3)
// become (0.2, 0.3) and (0.5, 0.8).
void OrderWith(TVarTuple& aLow, TVarTuple& aHigh)
{
    for (int32_t i = 0; i < aLow.Count(); ++i) {
        const double a = aLow[i];
        const double b = aHigh[i];
        if (a > b) {
            aLow.SetItem(i, b);
            aHigh.SetItem(i, a);
        }
    }
}

double CalcExtrapolatedScalar(const TVariationAxis& aAxis, double v, double s, double p, double e)
{
    if (AxisIgnored(s, p, e))
        return 1;
    // A v below s by no more than rounding noise counts as inside and goes on to InsideFactor.
    if (v < s && !SameValueE7(v, s)) {
        // Below the region: only a region that reaches the lower end of the axis goes on.
        double limit = -1.0;
        // An axis whose default is its minimum has no negative side, so its lower end is 0 and not
        // -1.
        if (SameValueE4(aAxis.defaultValue, aAxis.minValue)) {
            limit = 0.0;
            v += 1.0;
        }
        if (!SameValueE4(s, limit))
            return 0;
        // With the peak at the start there is no rising slope to continue, and p - s would be
        // about 0, so the falling slope is prolonged: (-1, -1, 0) at v = -1.2 gives -1.2 / -1 =
        // 1.2.
        if (SameValueE4(p, s))
            return (v - e) / (p - e);
        // The rising slope runs on below zero: (-1, -0.5, 0) at v = -1.2 gives -0.2 / 0.5 = -0.4,
        // so the deltas act in reverse.
        return (v - s) / (p - s);
    }
    if (v > e) {
        double limit = 1.0;
        if (SameValueE4(aAxis.defaultValue, aAxis.maxValue)) {
            limit = 0.0;
            v -= 1.0;
        }
        if (!SameValueE4(e, limit))
            return 0;
        // The mirror case, with the peak at the end: (0, 1, 1) at v = 1.2 gives 1.2 / 1 = 1.2.
        if (SameValueE4(p, e))
            return (v - s) / (p - s);
        return (v - e) / (p - e);
    }
    return InsideFactor(v, s, p, e);
}

// --- TVariationRegion ---------------------------------------------------------

TVariationRegion::TVariationRegion(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                                   const TVarTuple& aEndTuple, const TVariationAxes* aVariationAxes)
    : fVariationAxes(aVariationAxes), fStartTuple(aStartTuple), fPeakTuple(aPeakTuple), fEndTuple(aEndTuple)
{
}

void TVariationRegion::Assign(const TVariationRegion& aSource)
{
    // Only the pointer is copied. A region does not own its axes, so they have to outlive both
    // regions.
    fVariationAxes = aSource.fVariationAxes;
    fStartTuple.Assign(aSource.fStartTuple);
    fPeakTuple.Assign(aSource.fPeakTuple);
    fEndTuple.Assign(aSource.fEndTuple);
}

double TVariationRegion::CalcAxisScalar(const TVarTuple& aVarTuple, bool aAllowExtrapolation) const
{
    if (aAllowExtrapolation && fVariationAxes)
        return CalcExtrapolatedScalar(aVarTuple);
    return CalcRegionScalar(aVarTuple, fStartTuple, fPeakTuple, fEndTuple);
}

double TVariationRegion::CalcExtrapolatedScalar(const TVarTuple& aVarTuple) const
{
    double scalar = 1.0;
    if (!fVariationAxes)
        return CalcRegionScalar(aVarTuple, fStartTuple, fPeakTuple, fEndTuple);
    // Goes over the axes and not the tuple's values, because the factor needs each axis's limits;
    // LocationIndex then tells which value of the tuples belongs to the axis.
    for (const auto& axis : *fVariationAxes) {
        if (!axis->axisUsed)
            continue;
        const int32_t i = axis->LocationIndex();
        // The namespace has to be spelled out: inside the class, the member of the same name hides
        // the free function.
        scalar *= vellumite::CalcExtrapolatedScalar(*axis, aVarTuple[i], fStartTuple[i], fPeakTuple[i],
                                                    fEndTuple[i]);
    }
    return scalar;
}

bool TVariationRegion::EqualsEx(const TVariationRegion& aOther) const
{
    return fStartTuple.Equals(aOther.fStartTuple) && fPeakTuple.Equals(aOther.fPeakTuple) &&
           fEndTuple.Equals(aOther.fEndTuple);
}

// Compares ranges only, so a region can hold another whose peak is elsewhere. A range of 0 to 1
// holds one of 0.2 to 0.8, but not the other way round.
bool TVariationRegion::HoldsRegion(const TVariationRegion& aOther, int32_t aIgnoreIndex) const
{
    const int32_t n = fStartTuple.Count();
    if (n != aOther.fStartTuple.Count() || fEndTuple.Count() != n || aOther.fEndTuple.Count() != n)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        if (i == aIgnoreIndex)
            continue;
        if (GreaterThanValue(fStartTuple[i], aOther.fStartTuple[i]))
            return false;
        if (LessThanValue(fEndTuple[i], aOther.fEndTuple[i]))
            return false;
    }
    return true;
}

// The pointers lead into this region and hold only while it lives. The result is true in every
// case.
bool TVariationRegion::GetExtremeTuples(const TVarTuple*& aTupleFar, const TVarTuple*& aTupleClose) const
{
    if (fStartTuple.DistanceToDefault() < fEndTuple.DistanceToDefault()) {
        aTupleClose = &fStartTuple;
        aTupleFar = &fEndTuple;
    } else {
        aTupleClose = &fEndTuple;
        aTupleFar = &fStartTuple;
    }
    return true;
}

// --- TVarTuples ---------------------------------------------------------------

int32_t TVarTuples::Force(const TVarTuple& aVarTuple)
{
    // A match may differ slightly from aVarTuple, so the index can stand for a tuple that is close
    // but not identical.
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->Equals(aVarTuple))
            return i;
    return Add(std::make_unique<TVarTuple>(aVarTuple));
}

void TVarTuples::LoadFromStream(TStream& aStream, int32_t aTupleCount, int32_t aAxisCount)
{
    if (aTupleCount <= 0)
        return;
    // Two bytes per value, multiplied in 64 bits so that large counts cannot overflow: 3 tuples of
    // 2 axes need 12 bytes.
    const int64_t need = int64_t(aTupleCount) * std::max(aAxisCount, 0) * 2;
    if (need > TStreamHelper(aStream).Remaining())
        throw EReadError(QStringLiteral("The shared tuples run past the end of the table"));
    for (int32_t i = 0; i < aTupleCount; ++i) {
        auto tuple = std::make_unique<TVarTuple>();
        tuple->LoadFromStream(aStream, aAxisCount);
        Add(std::move(tuple));
    }
}

void TVarTuples::SaveToStream(TStream& aStream) const
{
    // Written in list order, as the headers refer to the tuples by position.
    for (const auto& tuple : *this)
        tuple->SaveToStream(aStream);
}

// --- master working lists -------------------------------------------------------

TFontMaster* FindByTuple(const TFontMasterReferenceList& aList, const TVarTuple& aTuple)
{
    for (TFontMaster* master : aList)
        if (master->Tuple().Equals(aTuple))
            return master;
    return nullptr;
}

void SortByOrigin(std::vector<TFontMaster*>& aList, const TFontMaster& aOrigin)
{
    // Each master's distance is worked out once, not at every comparison; the few masters
    // are sorted by insertion. Masters at the same distance go in the order of their
    // locations, not of the list: the list follows the order a font's tables named them,
    // and that order must not change what is written, or re-saving would not settle.
    const TVarTuple& origin = aOrigin.Tuple();
    // Kept between calls for its capacity, one per thread. It still holds the pairs of the last
    // call until cleared.
    thread_local std::vector<std::pair<double, TFontMaster*>> byDistance;
    byDistance.clear();
    auto before = [](const std::pair<double, TFontMaster*>& a, const std::pair<double, TFontMaster*>& b) {
        if (a.first - b.first != 0) return a.first - b.first < 0;
        return CompareVarTuples(a.second->Tuple(), b.second->Tuple()) < 0;
    };
    for (TFontMaster* m : aList) {
        const std::pair<double, TFontMaster*> item(m->Tuple().Distance(origin), m);
        size_t k = byDistance.size();
        byDistance.push_back(item);
        // Moves later entries up one place until the item fits: after 0.2 and 0.5, an item at 0.4
        // shifts 0.5 and takes its place. The strict comparison leaves masters that tie in both
        // distance and location in list order.
        for (; k > 0 && before(item, byDistance[k - 1]); --k)
            byDistance[k] = byDistance[k - 1];
        byDistance[k] = item;
    }
    for (size_t i = 0; i < aList.size(); ++i)
        aList[i] = byDistance[i].second;
}

} // namespace vellumite
