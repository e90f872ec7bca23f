/*
 * Finds or makes a glyph's layer for one design-space location and keeps ordered lists of layers.
 * The holder decides in its constructor between a layer of the stack and an interpolated one, and
 * its other methods rely on that choice.
 */
#include "glyph/glyph_layer_instance.h"

#include <algorithm>

#include "glyph/layer_outline.h"

namespace vellumite {

TLayerInstance::TLayerInstance(TCustomGlyphLayers& aGlyphLayers, TBaseLayer* aLayer) {
    if (aLayer && aLayer->Enabled()) fLayer = aGlyphLayers.FindByLayer(aLayer);
    if (fLayer) return;
    fOwnsLayer = true;
    fOwned = aGlyphLayers.CreateInterpolatedLayer(aLayer ? aLayer->GetTuple() : TVarTuple());
    fLayer = fOwned.get();
    if (fLayer && aGlyphLayers.Count() > 0) aGlyphLayers.GenerateLayer(*fLayer);
}

TOutlineElements* TLayerInstance::Elements() {
    TOutlineBase* outline = fLayer ? fLayer->Outline() : nullptr;
    return outline ? &outline->Elements() : nullptr;
}

TCustomGlyphLayer* TGlyphLayerList::Items(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException("Argument out of range");
    return fItems[static_cast<size_t>(aIndex)];
}

void TGlyphLayerList::Delete(int32_t aIndex) {
    // Called for its range check alone: a bad index throws here, before erase could reach outside
    // the list.
    Items(aIndex);
    fItems.erase(fItems.begin() + aIndex);
}

int32_t TGlyphLayerList::IndexOf(const TCustomGlyphLayer* aLayer) const {
    const auto it = std::find(fItems.begin(), fItems.end(), aLayer);
    return it == fItems.end() ? -1 : static_cast<int32_t>(it - fItems.begin());
}

void TGlyphLayerList::SortLogical() {
    std::stable_sort(fItems.begin(), fItems.end(), [](const TCustomGlyphLayer* a, const TCustomGlyphLayer* b) {
        const TBaseLayer* la = a->BaseLayer();
        const TBaseLayer* lb = b->BaseLayer();
        // Two layers without a location compare as equal, which keeps the strict ordering the sort
        // requires and leaves them in their previous order.
        if (!la || !lb) return !la && lb;
        return la->Compare(*lb) < 0;
    });
}

} // namespace vellumite
