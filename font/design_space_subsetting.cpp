// Cutting a font document's design space down to one variable font to export: axes
// pinned or narrowed, masters added at the new corners and removed outside them,
// instances, feature variations and STAT values outside dropped. Glyphs keep their
// places.

#include <cmath>

#include "font/font_container.h"
#include "foundation/value_format.h"
#include "platform/format.h"

namespace vellumite {

namespace {

// Removes the coordinate of every axis that is used but set to stop being used, from
// the last location to the first, so that masters, instances and the layer in use keep
// one coordinate per used axis.
void DropCoordinatesOfUnusedAxes(TFontContainer& aFont, const std::vector<bool>& aStopsBeingUsed)
{
    TVariationAxes& axes = aFont.VariationAxes();
    for (int32_t i = axes.Count() - 1; i >= 0; --i) {
        TVariationAxis* axis = axes.Items(i);
        if (!aStopsBeingUsed[static_cast<size_t>(i)]) continue;
        const int32_t location = axis->LocationIndex();
        aFont.FontMasters()->DeleteVariationAxis(location);
        aFont.VarInstances().DeleteVariationAxis(location);
        aFont.LayerInstance().DeleteVariationAxis(location);
        TVarCoordinates& spare = aFont.VarInstances().Dummy().Coordinates();
        if (spare.ValidIndex(location)) spare.Delete(location);
        axis->axisUsed = false;
    }
    axes.RebuildIds();
}

} // namespace

void TFontContainer::SubSet(const TVFVariableFont& aVariableFont)
{
    fVariationAxes->RebuildIds();
    TVarCoordinates minimum, defaults, maximum;
    fVariationAxes->DefaultCoordinates(minimum);
    fVariationAxes->DefaultCoordinates(defaults);
    fVariationAxes->DefaultCoordinates(maximum);
    for (const auto& axis : *fVariationAxes) {
        if (!axis->axisUsed) continue;
        double mn = 0, df = 0, mx = 0;
        aVariableFont.AxisRange(*axis, mn, df, mx);
        const int32_t k = axis->LocationIndex();
        minimum.SetItem(k, static_cast<float>(mn));
        defaults.SetItem(k, static_cast<float>(df));
        maximum.SetItem(k, static_cast<float>(mx));
    }
    SubSetRange(minimum, defaults, maximum);
    if (fFontMasters->Count() == 0)
        RaiseFontExceptionFmt(QStringLiteral("No masters found in subset %s"), {aVariableFont.Name()});
    fVarInstances->Dummy().StyleName().SetDefaultName(aVariableFont.Name());
}

void TFontContainer::SubSetRange(const TVarCoordinates& aMinimum, const TVarCoordinates& aDefault,
                                 const TVarCoordinates& aMaximum)
{
    fVariationAxes->RebuildIds();
    // A cut that is no range (a value that is no number, a default outside its
    // minimum and maximum) is refused before anything changes.
    for (const auto& axis : *fVariationAxes) {
        if (!axis->axisUsed) continue;
        const int32_t k = axis->LocationIndex();
        const double mn = aMinimum[k], df = aDefault[k], mx = aMaximum[k];
        if (!std::isfinite(mn) || !std::isfinite(df) || !std::isfinite(mx) || mn > df || df > mx)
            RaiseFontExceptionFmt(QStringLiteral("The range %s, %s, %s of axis %s is not valid."),
                                  {FloatToValueText(mn, true), FloatToValueText(df, true),
                                   FloatToValueText(mx, true), axis->Names->DefaultName()});
    }
    TVarCoordinates dMin, dDef, dMax;
    fVariationAxes->UserToDesignSpace(aMinimum, dMin);
    fVariationAxes->UserToDesignSpace(aDefault, dDef);
    fVariationAxes->UserToDesignSpace(aMaximum, dMax);

    // Discrete axes keep only the masters at their chosen value.
    TVarCoordinates location;
    if (TFontMaster* master = fFontMasters->DefaultMaster()) location.Assign(master->Coordinates());
    bool discreteSeen = false;
    for (const auto& axis : *fVariationAxes) {
        if (!axis->axisUsed || !axis->axisDiscrete) continue;
        const int32_t k = axis->LocationIndex();
        const float chosen = dDef[k];
        if (axis->AxisTag == TTag("ital") && std::fabs(chosen) > 1e-7) {
            fStyleAttributes->ElidedFallbackNames->Clear();
            fStyleAttributes->ElidedFallbackNames->SetDefaultName(QStringLiteral("Italic"));
        }
        if (location.ValidIndex(k)) location.SetItem(k, chosen);
        for (int32_t i = fFontMasters->Count() - 1; i >= 0; --i) {
            const TVarCoordinates& c = fFontMasters->Items(i)->Coordinates();
            if (!c.ValidIndex(k) || std::fabs(c[k] - chosen) > 1e-7) DeleteMaster(i);
        }
        discreteSeen = true;
    }
    // With no master left the caller reports the empty subset.
    if (fFontMasters->Count() == 0) return;
    if (discreteSeen) {
        TFontMaster* master = nullptr;
        if (!fFontMasters->FindByCoordinates(location, master))
            throw Exception(Format(
                QStringLiteral("No default master defined at location (%s) for variable font with discrete axis."),
                {fVariationAxes->DisplayName(location)}));
        fFontMasters->SetDefaultMaster(master);
    }

    // Masters at every corner of the cut, then everything outside it goes.
    fFontMasters->ForceIntersections(dMin, dDef, dMax);
    ForEachGlyph([](TGlyphContainer& g) { g.Layers().ForceIntersections(); });
    fFeatureSet->ForceIntersections();
    TFontMaster* atDefault = nullptr;
    if (fFontMasters->FindByCoordinates(dDef, atDefault)) fFontMasters->SetDefaultMaster(atDefault);
    for (int32_t i = fFontMasters->Count() - 1; i >= 0; --i) {
        const TVarCoordinates& c = fFontMasters->Items(i)->Coordinates();
        if (c.Less(dMin) || c.More(dMax)) DeleteMaster(i);
    }
    for (int32_t i = fVarInstances->Count() - 1; i >= 0; --i) {
        const TVarCoordinates& c = fVarInstances->Items(i)->Coordinates();
        if (c.Less(dMin) || c.More(dMax)) DeleteInstance(i);
    }

    // Without a named instance at the default, the spare one stands there (in design
    // space, like every instance).
    TVarInstance* instance = nullptr;
    const TFontMaster* defaultMaster = fFontMasters->DefaultMaster();
    if (!defaultMaster || !fVarInstances->FindByCoordinates(defaultMaster->Coordinates(), instance)) {
        fVarInstances->Dummy().Coordinates().Assign(dDef);
        UpdateAxisValues(fVarInstances->Dummy());
    }

    fFeatureSet->SubSetFeatureVariations(dMin, dMax);
    fStyleAttributes->StatAxisValues->SubSet(aMinimum, aMaximum);

    std::vector<bool> stopsBeingUsed(static_cast<size_t>(fVariationAxes->Count()), false);
    for (const auto& axis : *fVariationAxes) {
        if (!axis->axisUsed) continue;
        const int32_t k = axis->LocationIndex();
        bool used = !axis->axisDiscrete && axis->SubSet(aMinimum[k], aDefault[k], aMaximum[k]);
        if (used) {
            axis->minValue = aMinimum[k];
            axis->defaultValue = aDefault[k];
            axis->maxValue = aMaximum[k];
        }
        stopsBeingUsed[static_cast<size_t>(axis->ItemIndex())] = !used;
    }
    DropCoordinatesOfUnusedAxes(*this, stopsBeingUsed);
    MastersChanged();
}

} // namespace vellumite
