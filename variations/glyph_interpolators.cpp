/*
 * Derives the delta headers of one glyph, either for its whole outline or for its advance width
 * alone, and places layers from them. ProcessMaster compares a master's layer with what the
 * headers built so far predict at its location, so a header holds just the remainder and the order
 * of the masters changes the deltas. Both constructors take the default layer's values once, and
 * later predictions start from those. Generate marks the layer as interpolating while DoGenerate
 * fills it.
 */
#include "variations/glyph_interpolators.h"

#include <algorithm>
#include <cmath>

#include "fontdata/font_data_types.h"

namespace vellumite {

namespace {

// The master's layer in the stack, unless it is ignored.
TGlyphLayerMaster* TakingPart(TGlyphLayers& aLayers, TFontMaster& aMaster)
{
    TGlyphLayerMaster* layer = aLayers.FindByMaster(&aMaster);
    return layer && !layer->Ignore() ? layer : nullptr;
}

} // namespace

// --- the layers of one glyph -------------------------------------------------------

TFontMaster* TGlyphLayerInterpolatorEx::GetDefaultMaster() const
{
    TGlyphLayerMaster* main = fLayers.DefaultMaster();
    return main ? main->Master() : nullptr;
}

void TGlyphLayerInterpolatorEx::CollectMasters()
{
    // An upper bound, since the loop may skip layers.
    fMasters.Reserve(fMasters.Count() + fLayers.Count());
    for (int32_t i = 0; i < fLayers.Count(); ++i) {
        TGlyphLayerMaster* layer = fLayers.Items(i);
        if (layer->Ignore() || !layer->Master() || !layer->Master()->Enabled())
            continue;
        fMasters.Add(layer->Master());
    }
}

void TGlyphLayerInterpolatorGen::Generate(TGlyphLayerNew& aInstance)
{
    // Only the call that sets the state clears it again, so a nested call on a layer that is
    // already interpolating leaves the outer call's mark in place.
    const bool entered = !aInstance.States().Contains(lsInterpolating);
    if (entered)
        aInstance.DoStateChange({lsInterpolating}, {});
    try {
        DoGenerate(aInstance);
    } catch (...) {
        // Without this a failed generation would leave the layer marked as interpolating.
        if (entered)
            aInstance.DoStateChange({}, {lsInterpolating});
        throw;
    }
    if (entered)
        aInstance.DoStateChange({}, {lsInterpolating});
}

// --- outlines ----------------------------------------------------------------------

TGlyphLayerInterpolator::TGlyphLayerInterpolator(const TVariationAxes* aVariationAxes, TGlyphLayers& aLayers)
    : TGlyphLayerInterpolatorGen(aVariationAxes, aLayers), fDefaultOutline(std::make_unique<TVarGlyphOutline>())
{
    // Without a default master layer the outline stays as constructed. The headers get a plain
    // pointer to it, which holds because fDefaultOutline is declared before fTupleVariationHeaders
    // and is therefore destroyed after it.
    if (TGlyphLayerMaster* main = aLayers.DefaultMaster())
        *fDefaultOutline = VarGlyphOutlineOf(*main);
    fTupleVariationHeaders = std::make_unique<TTupleVariationHeaders>(fDefaultOutline.get(), &aLayers);
}

TGlyphLayerInterpolator::~TGlyphLayerInterpolator() = default;

void TGlyphLayerInterpolator::AddIncompatibleHeader(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                                                    const TVarTuple& aEndTuple)
{
    auto header = std::make_unique<TTupleVariationHeader>(fDefaultOutline.get(), aStartTuple, aPeakTuple, aEndTuple,
                                                          fVariationAxes);
    header->SetIncompatible(true);
    // Added without the Useless test that BuildHeader makes, because this header matters for its
    // flag and not for its deltas.
    fTupleVariationHeaders->Add(std::move(header));
}

void TGlyphLayerInterpolator::BuildHeader(const TVarGlyphInstance& T, const TVarGlyphOutline& L,
                                          const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                                          const TVarTuple& aEndTuple)
{
    auto header = std::make_unique<TTupleVariationHeader>(fDefaultOutline.get(), aStartTuple, aPeakTuple, aEndTuple,
                                                          fVariationAxes);
    TDeltaList& deltas = header->Deltas();
    // The order is fixed: points, then one entry per component, then the four phantom points,
    // which the 4 makes room for.
    deltas.Reserve(static_cast<int32_t>(T.Points.size() + T.ComponentOffsets.size()) + 4);
    // The loops run over T and read L at the same positions, so L needs at least as many points
    // and component offsets. ProcessMaster calls this only after SameVarStructure has accepted the
    // pair.
    for (size_t i = 0; i < T.Points.size(); ++i)
        deltas.AddDelta(L.Points[i].X - T.Points[i].X, L.Points[i].Y - T.Points[i].Y);
    for (size_t k = 0; k < T.ComponentOffsets.size(); ++k) {
        deltas.AddDelta(L.ComponentOffsets[k].X - T.ComponentOffsets[k].X,
                        L.ComponentOffsets[k].Y - T.ComponentOffsets[k].Y);
        // A side that stores no transform for this component takes part with a default one, so
        // Transform() still gets one entry per component.
        const TVarComponentTransform l = k < L.ComponentTransforms.size() ? L.ComponentTransforms[k] : TVarComponentTransform{};
        const TVarComponentTransform t = k < T.ComponentTransforms.size() ? T.ComponentTransforms[k] : TVarComponentTransform{};
        header->Transform().push_back(
            {l.xScale - t.xScale, l.yScale - t.yScale, l.scale01 - t.scale01, l.scale10 - t.scale10});
    }
    // The phantom points as OpenType places them: the origin, the advance edge (origin
    // plus the rounded advance width), the top origin, the bottom edge (top origin
    // minus the rounded advance height).
    const double origin = L.HorizontalOffset - T.HorizontalOffset;
    // Each advance is rounded before the subtraction, so the delta is the difference of two whole
    // widths: 600.4 against 599.6 gives 600 - 600 = 0, where rounding the difference of 0.8 would
    // give 1. The cast to double keeps the subtraction from overflowing an int32.
    const double advanceWidth = double(RoundVariationValue(L.AdvanceWidth)) - RoundVariationValue(T.AdvanceWidth);
    const double top = L.VerticalOffset - T.VerticalOffset;
    const double advanceHeight = double(RoundVariationValue(L.AdvanceHeight)) - RoundVariationValue(T.AdvanceHeight);
    // With an origin delta of 10 and an advance width delta of 20, the first two points move by 10
    // and 30 in x. With a top delta of 5 and an advance height delta of -8, the last two move by 5
    // and 13 in y.
    deltas.AddDelta(origin, 0);
    deltas.AddDelta(origin + advanceWidth, 0);
    deltas.AddDelta(0, top);
    deltas.AddDelta(0, top - advanceHeight);
    // A useless header is not handed over and is freed on return. Later masters are then predicted
    // without it, which leaves out only negligible deltas.
    if (!header->Useless())
        fTupleVariationHeaders->Add(std::move(header));
}

void TGlyphLayerInterpolator::ProcessMaster(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                            const TVarTuple& aEndTuple)
{
    TGlyphLayerMaster* layer = TakingPart(fLayers, aMaster);
    if (!layer)
        return;
    TScratchVarOutline predicted, master;
    FillVarGlyphOutline(*layer, *master);
    // Outlines that cannot be matched point for point with the default give a header
    // that blocks the glyph; so does a location where such a header already acts.
    const bool compatible = !layer->CompatibilityIssues().Contains(lciOutlines) &&
                            fTupleVariationHeaders->InterpolateFromDeltas(*predicted, aMaster.Tuple(), false) &&
                            SameVarStructure(*master, *predicted);
    // The header is built from the prediction made before it joins the list, so it does not count
    // itself. The order of the tests above matters too: InterpolateFromDeltas has to fill
    // predicted before SameVarStructure can compare it.
    if (compatible)
        BuildHeader(*predicted, *master, aStartTuple, aMaster.Tuple(), aEndTuple);
    else
        AddIncompatibleHeader(aStartTuple, layer->BaseLayer()->Tuple(), aEndTuple);
}

void TGlyphLayerInterpolator::DoGenerate(TGlyphLayerNew& aInstance)
{
    // Extrapolation is on here, unlike in ProcessMaster, because an instance may lie beyond the
    // outermost masters.
    fTupleVariationHeaders->InterpolateFromDeltas(aInstance, true);
}

// --- advance widths ----------------------------------------------------------------

double TTupleVariationHeaderAdvanceWidth::Apply(const TVarTuple& aLocation, bool aAllowExtrapolation) const
{
    const double s = CalcAxisScalar(aLocation, aAllowExtrapolation);
    // A weight that SameValueE4 takes for zero gives exactly 0.0, which lets the overload for
    // layers skip the metrics with a plain test against 0.
    return SameValueE4(s, 0) ? 0.0 : s * fDeltaAdvanceWidth;
}

void TTupleVariationHeaderAdvanceWidth::Apply(TBaseGlyphLayer& aLayer, bool aAllowExtrapolation) const
{
    TBaseLayer* base = aLayer.BaseLayer();
    // A layer without a base layer has no location to weigh the header at, so its metrics stay
    // untouched.
    if (!base)
        return;
    const double share = Apply(base->Tuple(), aAllowExtrapolation);
    if (share != 0)
        aLayer.Metrics().VFInc(0, share, 0, 0);
}

double TTupleVariationHeadersAdvanceWidth::MaxDeviation(int32_t aIndex1, int32_t aIndex2, double aScalar) const
{
    // Deltas of 30 and 20 with a scalar of 1.5 deviate by 0, so the first is then an exact
    // multiple of the second.
    return std::fabs(Items(aIndex1)->DeltaAdvanceWidth() - Items(aIndex2)->DeltaAdvanceWidth() * aScalar);
}

double TTupleVariationHeadersAdvanceWidth::AdvanceWidthAt(const TVarTuple& aLocation, bool aAllowExtrapolation) const
{
    // The sum stays unrounded: a default of 500 and a delta of 31 at weight 0.5 give 515.5.
    // BuildHeader rounds the total once.
    double result = fDefaultAdvanceWidth;
    for (const auto& header : *this)
        result += header->Apply(aLocation, aAllowExtrapolation);
    return result;
}

void TTupleVariationHeadersAdvanceWidth::InterpolateFromDeltas(TGlyphLayerNew& aLayer, bool aAllowExtrapolation) const
{
    aLayer.Outline()->Clear();
    TGlyphLayerMaster* main = aLayer.Owner() ? aLayer.Owner()->DefaultMaster() : nullptr;
    // Starting from the default's metrics keeps a second call from piling its shares onto those of
    // the first. A layer without an owner, or the default layer itself, keeps its own metrics and
    // the shares are added to them.
    if (main && main != &aLayer)
        aLayer.Metrics().Assign(main->Metrics());
    for (const auto& header : *this)
        header->Apply(aLayer, aAllowExtrapolation);
}

TGlyphLayerInterpolatorAdvanceWidth::TGlyphLayerInterpolatorAdvanceWidth(const TVariationAxes* aVariationAxes,
                                                                         TGlyphLayers& aLayers)
    : TGlyphLayerInterpolatorEx(aVariationAxes, aLayers)
{
    TGlyphLayerMaster* main = aLayers.DefaultMaster();
    // Without a default master layer the predictions start from a width of 0.
    fTupleVariationHeaders = std::make_unique<TTupleVariationHeadersAdvanceWidth>(
        main ? main->Master() : nullptr, main ? main->Metrics().ValueAW() : 0.0);
}

TGlyphLayerInterpolatorAdvanceWidth::~TGlyphLayerInterpolatorAdvanceWidth() = default;

void TGlyphLayerInterpolatorAdvanceWidth::BuildHeader(double aInterpolatedAdvanceWidth, TBaseGlyphLayer& aMasterLayer,
                                                      const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                                                      const TVarTuple& aEndTuple)
{
    // Both advances are whole int32 units; so is their difference, clamped rather than wrapped.
    const int64_t delta = int64_t(RoundVariationValue(aMasterLayer.Metrics().ValueAW())) -
                          RoundVariationValue(aInterpolatedAdvanceWidth);
    // A header of no change would be useless: it is not made (about half of a large
    // font's masters keep the advance the others predict).
    if (delta == 0)
        return;
    auto header =
        std::make_unique<TTupleVariationHeaderAdvanceWidth>(aStartTuple, aPeakTuple, aEndTuple, fVariationAxes);
    // The difference of two int32 values can reach 4294967295, which int64_t still holds, so the
    // clamp sees the true value and cuts it to INT32_MAX.
    header->SetDeltaAdvanceWidth(static_cast<int32_t>(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX)));
    fTupleVariationHeaders->Add(std::move(header));
}

void TGlyphLayerInterpolatorAdvanceWidth::ProcessMaster(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                                        const TVarTuple& aEndTuple)
{
    TGlyphLayerMaster* layer = fLayers.FindByMaster(&aMaster);
    if (!layer)
        return;
    const TVarTuple& tuple = layer->BaseLayer()->Tuple();
    // The prediction is taken at the same tuple that becomes the header's peak. If the default is
    // 500 and an earlier header of 100 weighs 0.5 here, the prediction is 550, and a master of 560
    // gets a delta of 10.
    BuildHeader(fTupleVariationHeaders->AdvanceWidthAt(tuple, false), *layer, aStartTuple, tuple, aEndTuple);
}

void InstallGlyphLayerInterpolator()
{
    // The interpolator keeps a reference to aLayers, so the stack it is made for has to outlive
    // it.
    TGlyphLayers::SetInterpolatorFactory([](TVariationAxes& aAxes, TGlyphLayers& aLayers) {
        return std::make_unique<TGlyphLayerInterpolator>(&aAxes, aLayers);
    });
}

} // namespace vellumite
