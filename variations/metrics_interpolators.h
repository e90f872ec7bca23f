#pragma once
// The interpolators of the masters' font-wide metrics: the 38 MVAR values
// (TFontMetricsInterpolator) and the hhea ascender, descender and line gap with the
// post italic angle (TFontMetricsExInterpolator). Each derives delta headers from
// the enabled primary masters against the default master, places a metric set at
// any location, and is what the MVAR writer reads its regions and deltas from.
//
// The master list caches one of each (TFontMasters::InterpolatorNeeded) once
// InstallFontMetricsInterpolators has run; until then metrics away from the primary
// masters are the default master's.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "designspace/font_masters.h"
#include "designspace/variation_axes.h"
#include "designspace/variation_metrics.h"
#include "variations/interpolator_framework.h"

namespace vellumite {

// One region with a delta per MVAR value, in the tag order of TVariationMetrics.
class TFontMetricsHeader : public TVarIntegerHeader {
public:
    using TVarIntegerHeader::TVarIntegerHeader;
    // The delta of value aIndex (0 .. 37); 0 for any other index.
    int32_t Delta(int32_t aIndex) const;
    // aMasterPeak's values minus aMasterDefault's (the prediction), one per tag.
    void BuildDeltas(const TVariationMetrics& aMasterDefault, const TVariationMetrics& aMasterPeak);
    // Adds the header's share at aTuple to the 38 accumulators.
    void Apply(double* aAccumulators, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
};

class TFontMetricsHeaders : public TObjectVarIntegerHeaderList<TFontMetricsHeader> {
public:
    using THeader = TFontMetricsHeader;
    explicit TFontMetricsHeaders(TVariationMetrics* aDefault) : TObjectVarIntegerHeaderList(aDefault) {}
    // aTarget becomes the default's values moved by every header at aTarget's tuple.
    void InterpolateFromDeltas(TVariationMetrics& aTarget, bool aAllowExtrapolation) const;
};

// One region with deltas of the ascender, descender, line gap and italic angle.
class TFontMetricsExHeader : public TVarSingleHeader {
public:
    using TVarSingleHeader::TVarSingleHeader;
    void BuildDeltas(const TMetricsExtended& aMasterDefault, const TMetricsExtended& aMasterPeak);
    void Apply(double* aAccumulators, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
};

class TFontMetricsExHeaders : public TObjectVarSingleHeaderList<TFontMetricsExHeader> {
public:
    using THeader = TFontMetricsExHeader;
    explicit TFontMetricsExHeaders(TMetricsExtended* aDefault) : TObjectVarSingleHeaderList(aDefault) {}
    // The three lengths move by their rounded shares, the italic angle unrounded.
    void InterpolateFromDeltas(TMetricsExtended& aTarget, bool aAllowExtrapolation) const;
};

// An interpolator of one metric set of the masters: the headers of the enabled
// primary masters, each master's values against the prediction of the headers
// before it.
template <typename TSet, typename THeaders, typename TPrediction>
class TMetricSetInterpolator : public TInterpolatorBase {
public:
    using THeader = typename THeaders::THeader;

    TMetricSetInterpolator(const TVariationAxes* aVariationAxes, const TFontMasters& aFontMasters)
        : TInterpolatorBase(aVariationAxes), fFontMasters(aFontMasters),
          fHeaders(std::make_unique<THeaders>(aFontMasters.DefaultMaster() ? &SetOf(*aFontMasters.DefaultMaster())
                                                                           : nullptr))
    {
    }

    using TInterpolatorBase::Generate;
    // The values at aInstance's tuple, extrapolating beyond the masters.
    void Generate(TSet& aInstance) const { fHeaders->InterpolateFromDeltas(aInstance, true); }

protected:
    static TSet& SetOf(TFontMaster& aMaster)
    {
        if constexpr (std::is_same_v<TSet, TVariationMetrics>)
            return aMaster.Metrics();
        else
            return aMaster.MetricsEx();
    }
    TFontMaster* GetDefaultMaster() const override { return fFontMasters.DefaultMaster(); }
    // The enabled primary masters, in list order.
    void CollectMasters() override
    {
        for (const auto& m : fFontMasters)
            if (m->Enabled() && m->IsPrimary())
                fMasters.Add(m.get());
    }
    void ProcessMaster(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override
    {
        TPrediction predicted(aMaster.Tuple());
        fHeaders->InterpolateFromDeltas(predicted, false);
        auto header = std::make_unique<THeader>(aStartTuple, aMaster.Tuple(), aEndTuple, fVariationAxes);
        header->BuildDeltas(predicted, SetOf(aMaster));
        if (!header->Useless())
            fHeaders->Add(std::move(header));
    }
    void CombineHeaders() override { fHeaders->DoCombineEx(); }

    const TFontMasters& fFontMasters;
    std::unique_ptr<THeaders> fHeaders;
};

class TFontMetricsInterpolator
    : public TMetricSetInterpolator<TVariationMetrics, TFontMetricsHeaders, TVariationMetricsInterpolated> {
public:
    using TMetricSetInterpolator::TMetricSetInterpolator;
    // Some header has a delta other than 0.
    bool HasVariableMetrics() const { return !fHeaders->Useless(); }
    TFontMetricsHeaders& FontMetricsHeaders() const { return *fHeaders; }
};

class TFontMetricsExInterpolator
    : public TMetricSetInterpolator<TMetricsExtended, TFontMetricsExHeaders, TVariationMetricsExInterpolated> {
public:
    using TMetricSetInterpolator::TMetricSetInterpolator;
    TFontMetricsExHeaders& FontMetricsExHeaders() const { return *fHeaders; }
};

// The master list's cached interpolators, prepared when missing; nullptr when none
// is installed.
TFontMetricsInterpolator* GetInterpolator(TFontMasters& aFontMasters);
TFontMetricsExInterpolator* GetInterpolatorEx(TFontMasters& aFontMasters);

// From now on every master list interpolates its metrics with these two.
void InstallFontMetricsInterpolators();

} // namespace vellumite
