/*
 * Measures how a master's anchors differ from a predicted list and adds those differences,
 * weighted by region, onto the default's anchors. BuildDeltas stores one point per predicted
 * anchor, so the list position ties an anchor to its delta and to its slot in the sums.
 * MaxDeviation compares two headers by that position, and InterpolateFromDeltas collects the
 * shares of every header before it moves an anchor.
 */
#include "variations/anchor_layer_interpolator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellumite {

bool TAnchorVariationHeaderEx::Useless() const
{
    // A header without deltas is useless too, as all_of holds for an empty list. The limit is
    // strict: (0.4, -0.3) counts as no change, (0.5, 0) does not.
    return std::all_of(fDeltas.begin(), fDeltas.end(),
                       [](const TCoordinatePoint& d) { return std::fabs(d.X) < 0.5 && std::fabs(d.Y) < 0.5; });
}

void TAnchorVariationHeaderEx::BuildDeltas(const TVarAnchorLayerMaster& aMasterDefault,
                                           const TVarAnchorLayerMaster& aMasterPeak)
{
    fDeltas.Clear();
    const TOTGPOSAnchorList& predicted = aMasterDefault.Anchors();
    for (int32_t i = 0; i < predicted.Count(); ++i) {
        TOTGPOSAnchor* master = nullptr;
        const TOTGPOSAnchor* prediction = predicted.Items(i);
        if (TOTGPOSAnchor::IsValid(prediction) && aMasterPeak.Anchors().ValidAnchor(i, master)) {
            const TPoint d = master->Diff(*prediction);
            fDeltas.Add({double(d.X), double(d.Y)});
        } else {
            // The zero point keeps the deltas that follow at the index of their own anchors.
            fDeltas.Add(TCoordinatePoint::Zero());
        }
    }
}

TCoordinatePoint TAnchorVariationHeaderEx::GetSingleDelta(int32_t aComponentIndex) const
{
    return aComponentIndex >= 0 && aComponentIndex < fDeltas.Count() ? fDeltas[aComponentIndex]
                                                                     : TCoordinatePoint::Zero();
}

void TAnchorVariationHeaderEx::Apply(TCoordinatePoint* aAccumulators, int32_t aCount, const TVarTuple& aTuple,
                                     bool aAllowExtrapolation) const
{
    const double s = CalcAxisScalar(aTuple, aAllowExtrapolation);
    // At such a weight even a delta of 1000 would add less than 0.1.
    if (std::fabs(s) < 1e-4)
        return;
    for (int32_t i = 0; i < aCount && i < fDeltas.Count(); ++i) {
        aAccumulators[i].X += s * fDeltas[i].X;
        aAccumulators[i].Y += s * fDeltas[i].Y;
    }
}

double TAnchorVariationHeadersEx::MaxDeviation(int32_t aIndex1, int32_t aIndex2, double aScalar) const
{
    const auto& d1 = Items(aIndex1)->Deltas();
    const auto& d2 = Items(aIndex2)->Deltas();
    double result = 0;
    for (int32_t n = 0; n < d1.Count(); ++n) {
        // Anchors that the second header lacks count as zero. With deltas (10, 4) and (20, 6) and
        // a scalar of 0.5 the differences are 0 and 1, so the result is 1.
        const TCoordinatePoint other = n < d2.Count() ? d2[n] : TCoordinatePoint::Zero();
        result = std::max({result, std::fabs(d1[n].X - other.X * aScalar), std::fabs(d1[n].Y - other.Y * aScalar)});
    }
    return result;
}

void TAnchorVariationHeadersEx::InterpolateFromDeltas(TVarAnchorLayerMaster& aTarget, bool aAllowExtrapolation) const
{
    const auto* d = dynamic_cast<const TVarAnchorLayerMaster*>(Default());
    if (!d)
        return;
    const int32_t count = d->Anchors().Count();
    std::vector<TCoordinatePoint> sums(static_cast<size_t>(count));
    const TVarTuple& tuple = aTarget.BaseLayer()->Tuple();
    // The shares add up as doubles and Move rounds just once: 0.4 and 0.4 move an anchor by 1,
    // where two separate moves would give 0.
    for (const auto& header : *this)
        header->Apply(sums.data(), count, tuple, aAllowExtrapolation);
    if (d != &aTarget)
        aTarget.Anchors().AssignWithFlags(d->Anchors());
    for (int32_t i = 0; i < count && i < aTarget.Anchors().Count(); ++i)
        aTarget.Anchors().Items(i)->Move(sums[static_cast<size_t>(i)].X, sums[static_cast<size_t>(i)].Y);
}

} // namespace vellumite
