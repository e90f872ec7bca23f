/*
 * Turns the difference between two value records into four deltas per header, then rebuilds a
 * record at a target's location by summing every header's scaled deltas and adding the rounded
 * sums to the default's values.
 */
#include "variations/gpos_value_interpolator.h"

#include <array>
#include <cmath>

#include "variations/variation_regions.h"

namespace vellumite {

namespace {
// This order is shared: it fixes the slot of each delta and accumulator, and GetSingleValue
// indexes the deltas by the field's own enumerator value, so the two must agree.
constexpr std::array<otspec::TValueFormat, 4> kFields = {vfXPlacement, vfYPlacement, vfXAdvance, vfYAdvance};
} // namespace

void TGPOSValueHeader::BuildDeltas(const TGPOSValueLayerMaster& aMasterDefault, const TGPOSValueLayerMaster& aMasterPeak)
{
    fDeltas.Clear();
    for (otspec::TValueFormat f : kFields)
        fDeltas.Add(int32_t(aMasterPeak.Value().ValueByFormat(f)) - aMasterDefault.Value().ValueByFormat(f));
}

int32_t TGPOSValueHeader::GetSingleValue(otspec::TValueFormat aValueFormat) const
{
    // Anything that is not a device member comes back as vfReserved and yields 0.
    const otspec::TValueFormat field = FieldOfDevice(aValueFormat);
    return field != vfReserved && field < fDeltas.Count() ? fDeltas[field] : 0;
}

void TGPOSValueHeader::Apply(float* aAccumulators, const TVarTuple& aTuple, bool aAllowExtrapolation) const
{
    const double s = CalcAxisScalar(aTuple, aAllowExtrapolation);
    if (std::fabs(s) < 1e-4)
        return;
    for (int32_t k = 0; k < int32_t(kFields.size()) && k < fDeltas.Count(); ++k)
        aAccumulators[k] = static_cast<float>(aAccumulators[k] + s * fDeltas[k]);
}

void TGPOSValueHeaders::InterpolateFromDeltas(TGPOSValueLayerMaster& aTarget, bool aAllowExtrapolation) const
{
    std::array<float, kFields.size()> sums{};
    const TVarTuple& tuple = aTarget.BaseLayer()->Tuple();
    for (const auto& header : *this)
        header->Apply(sums.data(), tuple, aAllowExtrapolation);
    // Without a default layer, or when the target is the default, the sums are added to the value
    // the target already holds.
    if (const auto* d = dynamic_cast<const TGPOSValueLayerMaster*>(Default()); d && d != &aTarget)
        aTarget.Value().Assign(d->Value());
    TOTGPOSValue& value = aTarget.Value();
    // Rounding happens once, after summing: two shares of 0.5 add 1, where rounding each to even
    // would add 0.
    for (size_t k = 0; k < kFields.size(); ++k)
        value.SetValueByFormat(kFields[k], ClampToValueField(int64_t(value.ValueByFormat(kFields[k])) +
                                                             RoundVariationValue(sums[k])));
}

} // namespace vellumite
