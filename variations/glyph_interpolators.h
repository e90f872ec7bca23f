#pragma once
// The interpolators over one glyph's layer stack: the outline interpolator, which
// derives the glyph's tuple variations (a delta per point, per component and per
// phantom point for every master) and places the glyph at any location, and the
// advance-width interpolator, which derives only the advance-width deltas an HVAR
// table needs. Both take the masters of the stack's layers that are not ignored and
// whose master is enabled, nearest to the default first; a master's deltas are its
// layer minus what the headers before it predict at its location.

#include <cstdint>
#include <memory>

#include "designspace/font_masters.h"
#include "glyph/layer_stack.h"
#include "variations/glyph_variation_data.h"
#include "variations/interpolator_framework.h"

namespace vellumite {

// An interpolator over the master layers of one glyph.
class TGlyphLayerInterpolatorEx : public TInterpolatorBase {
public:
    TGlyphLayerInterpolatorEx(const TVariationAxes* aVariationAxes, TGlyphLayers& aLayers)
        : TInterpolatorBase(aVariationAxes), fLayers(aLayers)
    {
    }
    TGlyphLayers& Layers() const { return fLayers; }

protected:
    // The master of the stack's default master layer.
    TFontMaster* GetDefaultMaster() const override;
    // The master of every layer that is not ignored and whose master is enabled.
    void CollectMasters() override;

    TGlyphLayers& fLayers;
};

// An interpolator that fills glyph layers at their locations.
class TGlyphLayerInterpolatorGen : public TGlyphLayerInterpolatorEx {
public:
    using TGlyphLayerInterpolatorEx::TGlyphLayerInterpolatorEx;
    // Marks the layer interpolating around DoGenerate (unless it already is).
    void Generate(TGlyphLayerNew& aInstance) final;

protected:
    virtual void DoGenerate(TGlyphLayerNew& aInstance) = 0;
};

// A glyph's outline, components and phantom points.
class TGlyphLayerInterpolator : public TGlyphLayerInterpolatorGen {
public:
    // The default master layer's outline is taken now; the stack discards the
    // interpolator whenever its layers change.
    TGlyphLayerInterpolator(const TVariationAxes* aVariationAxes, TGlyphLayers& aLayers);
    ~TGlyphLayerInterpolator() override;

    TTupleVariationHeaders& TupleVariationHeaders() const { return *fTupleVariationHeaders; }
    // The default master layer as gvar numbers its points.
    const TVarGlyphOutline& DefaultOutline() const { return *fDefaultOutline; }

    // A header without deltas that blocks the glyph's variation data.
    void AddIncompatibleHeader(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple);
    // The header of a master layer against the prediction at its location; kept
    // unless useless.
    void BuildHeader(const TVarGlyphInstance& aInterpolated, const TVarGlyphOutline& aMasterLayer,
                     const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple);

protected:
    void ProcessMaster(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override;
    void CombineHeaders() override { fTupleVariationHeaders->DoCombineEx(); }
    // The layer at its location, extrapolating beyond the masters; an instance that
    // cannot be placed is left empty with the default master's metrics.
    void DoGenerate(TGlyphLayerNew& aInstance) override;

private:
    std::unique_ptr<TVarGlyphOutline> fDefaultOutline;
    std::unique_ptr<TTupleVariationHeaders> fTupleVariationHeaders;
};

// The advance-width delta of one region.
class TTupleVariationHeaderAdvanceWidth : public TVarBaseHeader {
public:
    using TVarBaseHeader::TVarBaseHeader;
    bool Useless() const override { return fDeltaAdvanceWidth == 0; }
    int32_t DeltaAdvanceWidth() const { return fDeltaAdvanceWidth; }
    void SetDeltaAdvanceWidth(int32_t v) { fDeltaAdvanceWidth = v; }
    // The share of this header in the advance width at aLocation.
    double Apply(const TVarTuple& aLocation, bool aAllowExtrapolation) const;
    // Adds that share to a layer's advance width at the layer's location.
    void Apply(TBaseGlyphLayer& aLayer, bool aAllowExtrapolation) const;

private:
    int32_t fDeltaAdvanceWidth = 0;
};

class TTupleVariationHeadersAdvanceWidth : public TObjectVarHeaderList<TTupleVariationHeaderAdvanceWidth> {
public:
    // aDefaultAdvanceWidth: the default master layer's advance width.
    TTupleVariationHeadersAdvanceWidth(TObjectEx* aDefault, double aDefaultAdvanceWidth)
        : TObjectVarHeaderList<TTupleVariationHeaderAdvanceWidth>(aDefault), fDefaultAdvanceWidth(aDefaultAdvanceWidth)
    {
    }
    double MaxDeviation(int32_t aIndex1, int32_t aIndex2, double aScalar) const override;
    // The default advance width plus every header's share at aLocation.
    double AdvanceWidthAt(const TVarTuple& aLocation, bool aAllowExtrapolation) const;
    // Clears the layer's outline, gives it the default master layer's metrics of its
    // own stack, then lets every header add its share.
    void InterpolateFromDeltas(TGlyphLayerNew& aLayer, bool aAllowExtrapolation) const;

private:
    double fDefaultAdvanceWidth;
};

// A glyph's advance width only, for HVAR.
class TGlyphLayerInterpolatorAdvanceWidth : public TGlyphLayerInterpolatorEx {
public:
    TGlyphLayerInterpolatorAdvanceWidth(const TVariationAxes* aVariationAxes, TGlyphLayers& aLayers);
    ~TGlyphLayerInterpolatorAdvanceWidth() override;

    TTupleVariationHeadersAdvanceWidth& TupleVariationHeaders() const { return *fTupleVariationHeaders; }
    // A header with the master layer's rounded advance width minus the prediction's;
    // kept unless the two are equal.
    void BuildHeader(double aInterpolatedAdvanceWidth, TBaseGlyphLayer& aMasterLayer, const TVarTuple& aStartTuple,
                     const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple);

protected:
    void ProcessMaster(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override;
    void CombineHeaders() override { fTupleVariationHeaders->DoCombineEx(); }

private:
    std::unique_ptr<TTupleVariationHeadersAdvanceWidth> fTupleVariationHeaders;
};

// From now on every glyph layer stack interpolates its layers with a
// TGlyphLayerInterpolator.
void InstallGlyphLayerInterpolator();

} // namespace vellumite
