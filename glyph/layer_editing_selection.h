#pragma once
// The editing selection a glyph layer owns: the layer selection with the cached boxes
// of what it selects, answering the questions both ask of the layer, its glyph and the
// glyph's layer stack. Changes of either are reported through OnChange to the layer.

#include <memory>

#include "glyph/glyph_layer.h"
#include "glyph/layer_selection.h"
#include "glyph/selection_bounds.h"

namespace vellumite {

class TLayerEditingSelection final : public TCustomLayerSelection, public TSelectionOwner {
public:
    explicit TLayerEditingSelection(TBaseGlyphLayer& aLayer);
    ~TLayerEditingSelection() override;
    TLayerEditingSelection(const TLayerEditingSelection&) = delete;
    TLayerEditingSelection& operator=(const TLayerEditingSelection&) = delete;

    // --- what the layer asks ---
    TElementSelection& ElementSelection() override { return fSelection.ElementSelection(); }
    // Every selection emptied, the modes back to their defaults.
    void Clear() override { fSelection.Clear(); }
    // A selected point the outline no longer has empties the point selection; then an
    // element index the outline no longer has empties the element selection.
    void PreventOutOfBounds(const TOutlineElements& aElements) override;
    void InvalidateBoxes() override { fBoxes.Invalidate(); }
    void ResetControlPointContour() override { fBoxes.ResetControlPointContour(); }
    TGlyphLayerSelection* LayerSelection() override { return &fSelection; }
    TSelectionBoundingBoxes* BoundingBoxes() override { return &fBoxes; }

    // --- what the selection and its boxes ask ---
    TOutlineElements* SelectionElements() const override;
    TGlyphLayerSelection* Selection() const override { return fLayer.EditingSelection(); }
    TElementSelection* ColorGlyphSelection() const override;
    TAnchorSelection* AnchorSelection() const override;
    int32_t ColorGlyphCount() const override;
    bool ColorLayerInkBox(int32_t aIndex, TDoubleRect& aBox) const override;
    TGlyphDrawMode ModeNormalized(TGlyphDrawMode aMode) const override;
    void ResetGlyphControlPoints() override;

private:
    TBaseGlyphLayer& fLayer;
    TGlyphLayerSelection fSelection;
    TSelectionBoundingBoxes fBoxes;
};

} // namespace vellumite
