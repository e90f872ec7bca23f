/*
 * Feeds a font document to the CFF export in two forms: values copied out once, and a glyph source
 * that is asked glyph by glyph later on. ConvertFontToCFF gives the glyph source to the CFF font,
 * which keeps it for the time of writing, while the converter works with a plain pointer to it.
 * The source holds one layer instance at a time, so an outline it returned ends with the question
 * about another glyph.
 */
#include "tables/cff_document_conversion.h"

#include "font/font_container.h"
#include "glyph/glyph_metrics.h"
#include "tables/table_cff.h"

namespace vellumite {

TCFFDocumentGlyphs::TCFFDocumentGlyphs(TFontContainer& aFontContainer, TBaseLayer* aLayer)
    : fFontContainer(aFontContainer), fLayer(aLayer)
{
    // Without font masters the layer stays null and is passed to InstanceNeededEx like that.
    if (!fLayer && aFontContainer.FontMasters()) fLayer = aFontContainer.FontMasters()->DefaultMaster();
}

int32_t TCFFDocumentGlyphs::GlyphCount() const
{
    return fFontContainer.Count();
}

TLayerInstance& TCFFDocumentGlyphs::InstanceNeeded(int32_t aIndex)
{
    if (aIndex != fIndex || !fInstance) {
        // The old instance goes and the index becomes -1 before the new one is made, so an
        // exception in between cannot leave an index paired with another glyph's layer. Asking for
        // outline 5 and then width 5 makes one instance; asking for outline 6 replaces it.
        fInstance.reset();
        fIndex = -1;
        fInstance = fFontContainer.Items(aIndex)->Layers().InstanceNeededEx(fLayer);
        fIndex = aIndex;
    }
    return *fInstance;
}

TOutlineElements* TCFFDocumentGlyphs::GlyphOutline(int32_t aIndex)
{
    return InstanceNeeded(aIndex).Elements();
}

int32_t TCFFDocumentGlyphs::AdvanceWidth(int32_t aIndex)
{
    // A layer that carries no metrics counts as width 0 instead of raising.
    auto* layer = dynamic_cast<TCustomMetricsLayer*>(InstanceNeeded(aIndex).Layer());
    return layer ? layer->Metrics().IntValueAW() : 0;
}

TCFFConversionValues CFFConversionValues(const TFontContainer& aFontContainer, TBaseLayer* aLayer,
                                         const TCalculatedProperties& aCalculatedProperties)
{
    TCFFConversionValues values;
    const TGlobalMetrics& global = aFontContainer.GlobalMetrics();
    // Without a default instance, these six fields keep the values TCFFConversionValues starts
    // with.
    if (const TVarInstance* instance = aFontContainer.GetDefaultVarInstance()) {
        values.PostScriptName = instance->NamePostScript().GetDefaultName();
        values.FullFontName = instance->NameFullFontName().GetDefaultName();
        values.FamilyName = instance->NameFontFamily().GetDefaultName();
        values.SubfamilyName = instance->NameFontSubfamily().GetDefaultName();
        values.WeightClass = instance->WeightClass();
        values.FsSelection = static_cast<uint16_t>(instance->Selection());
    }
    values.Copyright = global.NameCopyright().GetDefaultName();
    values.FontRevision = TFixedRec::FromRaw(static_cast<uint32_t>(global.FontRevision()));
    values.UnitsPerEm = global.UnitsPerEm();
    // The underline of the master, interpolated for a location between masters.
    TFontMasters* masters = aFontContainer.FontMasters();
    TBaseLayer* layer = aLayer ? aLayer : (masters ? masters->DefaultMaster() : nullptr);
    if (masters && layer) {
        const std::unique_ptr<TMetricsInstance> metrics = masters->MetricsNeeded(*layer);
        values.UnderlineOffset = metrics->Metrics().UnderlinePosition();
        values.UnderlineSize = metrics->Metrics().UnderlineThickness();
    }
    values.AvgCharWidth = aCalculatedProperties.AvgCharWidth;
    values.BoundingBox = aCalculatedProperties.BoundingBoxInfo.BoundingBox;
    // Names are added in container order, so name i belongs to the glyph TCFFDocumentGlyphs
    // returns for index i.
    for (int32_t i = 0; i < aFontContainer.Count(); ++i) values.GlyphNames << aFontContainer.Items(i)->Name();
    return values;
}

void ConvertFontToCFF(TFontContainer& aWorkingCopy, TBaseLayer* aLayer,
                      const TCalculatedProperties& aCalculatedProperties, TTableCFF& aCFFTable)
{
    auto glyphs = std::make_unique<TCFFDocumentGlyphs>(aWorkingCopy, aLayer);
    // Taken before the move below, which leaves glyphs empty.
    TCFFGlyphSource* source = glyphs.get();
    aCFFTable.CFFFont().KeepGlyphSource(std::move(glyphs));
    TTrueTypeToCFFConverter(CFFConversionValues(aWorkingCopy, aLayer, aCalculatedProperties), source, aCFFTable)
        .Convert();
}

} // namespace vellumite
