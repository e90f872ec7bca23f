/*
 * Turns the masters' metrics into per-region deltas and adds them up again at a given tuple.
 * BuildDeltas stores how far a master lies from the prediction of the headers added before it, so
 * headers depend on the order in which they were built. InterpolateFromDeltas lets each header add
 * its weighted deltas to a shared array of sums, then sets the target to the default's values and
 * moves them by those sums. An adapter at the end lets a master list own such an interpolator, and
 * the two getters reach it through a cast.
 */
#include "variations/metrics_interpolators.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <type_traits>

#include "variations/variation_regions.h"

namespace vellumite {

namespace {

constexpr int32_t kMetricCount = TVariationMetrics::kValueCount;
constexpr int32_t kMetricExCount = 4;

// Adds a region's share of its first aCount deltas at aTuple to the accumulators; a
// scalar of 0 (within 1e-4) adds nothing.
template <typename TDeltas>
void AddShares(const TVariationRegion& aRegion, const TDeltas& aDeltas, int32_t aCount, double* aAccumulators,
               const TVarTuple& aTuple, bool aAllowExtrapolation)
{
    const double s = aRegion.CalcAxisScalar(aTuple, aAllowExtrapolation);
    if (std::fabs(s) < 1e-4)
        return;
    // The second bound lets a header whose deltas were not built add nothing instead of reading
    // past its list.
    for (int32_t k = 0; k < aCount && k < aDeltas.Count(); ++k)
        aAccumulators[k] += s * aDeltas[k];
}

// This order fixes what each delta index means: InterpolateFromDeltas reads sums[0] to sums[3] as
// the same four values, so change both together.
std::array<double, kMetricExCount> ValuesOf(const TMetricsExtended& m)
{
    return {double(m.fAscender), double(m.fDescender), double(m.fLineGap), m.fItalicAngle};
}

} // namespace

// ---------------------------------------------------------------------------
// The 38 MVAR values

int32_t TFontMetricsHeader::Delta(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < fDeltas.Count() ? fDeltas[aIndex] : 0;
}

// During preparation aMasterDefault is the interpolated prediction, not the default master itself:
// predicted 700 against a master's 730 stores 30. Clearing first lets a rebuild replace the deltas
// rather than append to them.
void TFontMetricsHeader::BuildDeltas(const TVariationMetrics& aMasterDefault, const TVariationMetrics& aMasterPeak)
{
    fDeltas.Clear();
    for (int32_t k = 0; k < kMetricCount; ++k) {
        const TTag tag = TVariationMetrics::TagOf(k);
        fDeltas.Add(RoundVariationValue(double(aMasterPeak.Value(tag)) - aMasterDefault.Value(tag)));
    }
}

void TFontMetricsHeader::Apply(double* aAccumulators, const TVarTuple& aTuple, bool aAllowExtrapolation) const
{
    AddShares(*this, fDeltas, kMetricCount, aAccumulators, aTuple, aAllowExtrapolation);
}

// Shares are summed as doubles and rounded once per value, so rounding errors don't pile up with
// the number of headers. Deltas of 30 at scalar 0.5 and -10 at 0.25 give 15 - 2.5 = 12.5 before
// rounding.
void TFontMetricsHeaders::InterpolateFromDeltas(TVariationMetrics& aTarget, bool aAllowExtrapolation) const
{
    std::array<double, kMetricCount> sums{};
    for (const auto& header : *this)
        header->Apply(sums.data(), aTarget.Tuple(), aAllowExtrapolation);
    // The copy comes after the sums, which therefore use the tuple the caller set. With no
    // default, or when aTarget is the default, the sums move the values aTarget already has.
    if (const auto* d = dynamic_cast<const TVariationMetrics*>(Default()); d && d != &aTarget)
        aTarget.Assign(*d);
    for (int32_t k = 0; k < kMetricCount; ++k)
        aTarget.ProcessDelta(TVariationMetrics::TagOf(k), RoundVariationValue(sums[static_cast<size_t>(k)]));
}

// ---------------------------------------------------------------------------
// Ascender, descender, line gap and italic angle

void TFontMetricsExHeader::BuildDeltas(const TMetricsExtended& aMasterDefault, const TMetricsExtended& aMasterPeak)
{
    fDeltas.Clear();
    const auto predicted = ValuesOf(aMasterDefault);
    const auto master = ValuesOf(aMasterPeak);
    // Kept as fractions, unlike the integer deltas above; the lengths are rounded only once their
    // shares are summed.
    for (int32_t k = 0; k < kMetricExCount; ++k)
        fDeltas.Add(static_cast<float>(master[static_cast<size_t>(k)] - predicted[static_cast<size_t>(k)]));
}

void TFontMetricsExHeader::Apply(double* aAccumulators, const TVarTuple& aTuple, bool aAllowExtrapolation) const
{
    AddShares(*this, fDeltas, kMetricExCount, aAccumulators, aTuple, aAllowExtrapolation);
}

void TFontMetricsExHeaders::InterpolateFromDeltas(TMetricsExtended& aTarget, bool aAllowExtrapolation) const
{
    std::array<double, kMetricExCount> sums{};
    for (const auto& header : *this)
        header->Apply(sums.data(), aTarget.Tuple(), aAllowExtrapolation);
    if (const auto* d = dynamic_cast<const TMetricsExtended*>(Default()); d && d != &aTarget)
        aTarget.Assign(*d);
    // Adds in 64 bits and clamps, so a length near the limit stops there: 2147483600 moved by 100
    // becomes 2147483647 instead of overflowing.
    auto grow = [](int32_t v, double s) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) + RoundVariationValue(s), INT32_MIN, INT32_MAX));
    };
    aTarget.fAscender = grow(aTarget.fAscender, sums[0]);
    aTarget.fDescender = grow(aTarget.fDescender, sums[1]);
    aTarget.fLineGap = grow(aTarget.fLineGap, sums[2]);
    aTarget.fItalicAngle += sums[3];
}

// ---------------------------------------------------------------------------
// The master list's cache

namespace {

// What the master list holds: one interpolator, prepared over its masters.
template <typename TSet, typename TInterpolator>
class TCachedMetricsInterpolator : public TMetricsInterpolatorBase<TSet> {
public:
    // Builds a new interpolator each time, so pointers obtained earlier from Interpolator() dangle
    // afterwards. The interpolator keeps a reference to aMasters, which must outlive it.
    void Prepare(const TVariationAxes& aAxes, const TFontMasters& aMasters) override
    {
        fInterpolator = std::make_unique<TInterpolator>(&aAxes, aMasters);
        fInterpolator->Prepare();
    }
    // Before Prepare has run, aTarget is left as it is.
    void Generate(TSet& aTarget) override
    {
        if (fInterpolator)
            fInterpolator->Generate(aTarget);
    }
    bool HasVariableMetrics() const override
    {
        // Decided at compile time because TFontMetricsExInterpolator has no HasVariableMetrics to
        // call.
        if constexpr (std::is_same_v<TInterpolator, TFontMetricsInterpolator>)
            return fInterpolator && fInterpolator->HasVariableMetrics();
        else
            return false;
    }
    // The cache keeps ownership; callers must not delete the result.
    TInterpolator* Interpolator() const { return fInterpolator.get(); }

private:
    std::unique_ptr<TInterpolator> fInterpolator;
};

using TCachedFontMetrics = TCachedMetricsInterpolator<TVariationMetrics, TFontMetricsInterpolator>;
using TCachedFontMetricsEx = TCachedMetricsInterpolator<TMetricsExtended, TFontMetricsExInterpolator>;

} // namespace

TFontMetricsInterpolator* GetInterpolator(TFontMasters& aFontMasters)
{
    aFontMasters.InterpolatorNeeded();
    // The cast gives nullptr for a missing interpolator as well as for one of another type.
    const auto* cached = dynamic_cast<const TCachedFontMetrics*>(aFontMasters.Interpolator());
    return cached ? cached->Interpolator() : nullptr;
}

TFontMetricsExInterpolator* GetInterpolatorEx(TFontMasters& aFontMasters)
{
    aFontMasters.InterpolatorNeeded();
    const auto* cached = dynamic_cast<const TCachedFontMetricsEx*>(aFontMasters.InterpolatorEx());
    return cached ? cached->Interpolator() : nullptr;
}

// The types made here must stay the ones GetInterpolator and GetInterpolatorEx cast to, or both
// return nullptr.
void InstallFontMetricsInterpolators()
{
    TFontMasters::SetInterpolatorFactories([] { return std::make_unique<TCachedFontMetrics>(); },
                                           [] { return std::make_unique<TCachedFontMetricsEx>(); });
}

} // namespace vellumite
