#include "glyph/outline_owners.h"

#include "glyph/layer_stack.h"

namespace vellumite {

void TCustomGlyphContainer::CollectMasters(TFontMasterReferenceList& aFontMasters) const {
    const TGlyphLayers* layers = GlyphLayers();
    if (!layers) return;
    for (int32_t i = 0; i < layers->Count(); ++i)
        if (TFontMaster* master = layers->Items(i)->Master()) aFontMasters.AddUnique(master);
}

std::vector<int32_t> TCustomGlyphContainer::CodePoints() const {
    const int32_t codePoint = GetPreferredCodePoint();
    if (codePoint < 0) return {};
    return {codePoint};
}

TGlyphDrawMode TCustomGlyphContainer::ModeNormalized(TGlyphDrawMode aMode) const {
    if (aMode != gdmColorIfAvailable) return aMode;
    if (ColorGlyphCount() > 0) return gdmColorCOLR;
    if (!ColorSVGDocument().isEmpty()) return gdmColorSVG;
    return gdmMonochrome;
}

} // namespace vellumite
