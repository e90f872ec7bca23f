/*
 * Ties a glyph layer's selection and the cached boxes of that selection to the layer, passing
 * changes up and questions down. A change in either member goes through OnChange to whoever set
 * it. Questions about outline elements, colour glyphs or anchors are looked up anew from the layer
 * or its owning glyph on each call, and a missing outline or glyph gives nullptr or 0.
 */
#include "glyph/layer_editing_selection.h"

#include "glyph/layer_stack.h"

namespace vellumite {

TLayerEditingSelection::TLayerEditingSelection(TBaseGlyphLayer& aLayer)
    : fLayer(aLayer), fSelection(this), fBoxes(this) {
    // OnChange is read when the change happens, not now, so the handler may be set or replaced
    // after construction.
    fSelection.OnChange = [this](TObjectEx* aSender) {
        if (OnChange) OnChange(aSender);
    };
    fBoxes.OnChange = [this](TObjectEx* aSender) {
        if (OnChange) OnChange(aSender);
    };
}

TLayerEditingSelection::~TLayerEditingSelection() {
    // Both handlers capture this, so they are cut before the members are destroyed and no late
    // change can run through a half-destroyed object.
    fSelection.OnChange = nullptr;
    fBoxes.OnChange = nullptr;
}

void TLayerEditingSelection::PreventOutOfBounds(const TOutlineElements& aElements) {
    const TPointSelection& points = fSelection.PointSelection();
    for (int32_t i = 0; i < points.Count(); ++i) {
        TTrueTypePoint* node = nullptr;
        if (!aElements.GetNode(points[i], node) || !node) {
            // One missing point empties the whole point selection, and the loop must end because
            // the list it walks has just been emptied.
            fSelection.ClearPointSelection();
            break;
        }
    }
    const TElementSelection& elements = fSelection.ElementSelection();
    for (int32_t i = 0; i < elements.Count(); ++i)
        if (!aElements.ValidIndex(elements[i].ElementIndex)) {
            // Checked apart from the points: a stale element index leaves a valid point selection
            // alone.
            fSelection.ClearElementSelection();
            break;
        }
}

TOutlineElements* TLayerEditingSelection::SelectionElements() const {
    TOutlineBase* outline = fLayer.Outline();
    return outline ? &outline->Elements() : nullptr;
}

TElementSelection* TLayerEditingSelection::ColorGlyphSelection() const {
    const TCustomGlyphContainer* glyph = fLayer.OwningGlyph();
    return glyph ? glyph->ColorGlyphSelection() : nullptr;
}

TAnchorSelection* TLayerEditingSelection::AnchorSelection() const {
    const TCustomGlyphContainer* glyph = fLayer.OwningGlyph();
    return glyph ? glyph->AnchorSelection() : nullptr;
}

int32_t TLayerEditingSelection::ColorGlyphCount() const {
    const TCustomGlyphContainer* glyph = fLayer.OwningGlyph();
    return glyph ? glyph->ColorGlyphCount() : 0;
}

bool TLayerEditingSelection::ColorLayerInkBox(int32_t aIndex, TDoubleRect& aBox) const {
    return fLayer.ColorLayerInkBox(aIndex, aBox);
}

TGlyphDrawMode TLayerEditingSelection::ModeNormalized(TGlyphDrawMode aMode) const {
    return fLayer.ModeNormalized(aMode);
}

void TLayerEditingSelection::ResetGlyphControlPoints() {
    // A layer outside any stack has only its own control point.
    if (TGlyphLayers* stack = fLayer.Owner())
        stack->ResetControlPointContour();
    else
        fBoxes.ResetControlPointContour();
}

} // namespace vellumite
