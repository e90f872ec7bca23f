#pragma once
// The font document's side of an export with CFF outlines: the values the
// TrueType-to-CFF conversion reads of the document (the default named instance's
// names, weight and style bits, the font-wide names, revision and units per em, the
// underline at the exported master, every glyph's name and the figures computed for
// that master), and the glyphs it encodes: each glyph's layer at the master, with its
// advance width.

#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "glyph/glyph_layer_instance.h"
#include "tables/cff_charstring_encoder.h"
#include "tables/cff_truetype_conversion.h"

namespace vellumite {

class TBaseLayer;
class TFontContainer;
class TTableCFF;

// Every glyph of a font document at one layer, in glyph order. A glyph's layer is held
// from the first question about that glyph until a question about another one.
class TCFFDocumentGlyphs : public TCFFGlyphSource {
public:
    // aLayer: the master written; nullptr stands for the default master.
    TCFFDocumentGlyphs(TFontContainer& aFontContainer, TBaseLayer* aLayer);
    int32_t GlyphCount() const override;
    TOutlineElements* GlyphOutline(int32_t aIndex) override;
    int32_t AdvanceWidth(int32_t aIndex) override;

private:
    TLayerInstance& InstanceNeeded(int32_t aIndex);

    TFontContainer& fFontContainer;
    TBaseLayer* fLayer;
    int32_t fIndex = -1;
    std::unique_ptr<TLayerInstance> fInstance;
};

// What the conversion reads of aFontContainer for the master aLayer (nullptr: the
// default master), with the figures computed for that master. Names the document
// lacks are empty.
TCFFConversionValues CFFConversionValues(const TFontContainer& aFontContainer, TBaseLayer* aLayer,
                                         const TCalculatedProperties& aCalculatedProperties);

// Fills the empty aCFFTable from an export's working copy of a document whose outlines
// are already cubic (TGlyphContainer::ForceCubicBezierCurves on every glyph), with the
// figures computed for the master aLayer (nullptr: the default master; of the figures,
// AvgCharWidth and BoundingBoxInfo are read). The table
// keeps the glyphs at aLayer and encodes them when it is written, so the document
// must outlive it.
void ConvertFontToCFF(TFontContainer& aWorkingCopy, TBaseLayer* aLayer,
                      const TCalculatedProperties& aCalculatedProperties, TTableCFF& aCFFTable);

} // namespace vellumite
