#pragma once
// What is selected on one glyph layer: elements, contours and points of the layer's
// outline, with the glyph's colour-layer and anchor selections reached through the
// layer. Every change is reported through OnChange, once per item added or removed
// and once per real change of a mode.

#include <functional>

#include "foundation/exceptions.h"
#include "geometry/selection_lists.h"
#include "glyph/outline_elements.h"

namespace vellumite {

class TGlyphLayerSelection;

// What the selection and its bounding boxes ask of the layer that owns them and of
// that layer's glyph. The glyph layer implements it.
class TSelectionOwner {
public:
    virtual ~TSelectionOwner() = default;
    // The elements of the layer's outline; nullptr while the layer has no outline.
    virtual TOutlineElements* SelectionElements() const = 0;
    // The layer's selection as editing sees it (a master of a compatible stack answers
    // the default master's).
    virtual TGlyphLayerSelection* Selection() const = 0;
    // The glyph's selection of its colour layers and its anchor selection; nullptr for
    // a layer outside a glyph.
    virtual TElementSelection* ColorGlyphSelection() const = 0;
    virtual TAnchorSelection* AnchorSelection() const = 0;
    virtual int32_t ColorGlyphCount() const = 0;
    // The ink box of colour layer aIndex of the glyph at this layer's location; false
    // when the glyph's colour layers do not accept the index.
    virtual bool ColorLayerInkBox(int32_t aIndex, TDoubleRect& aBox) const = 0;
    // The glyph's drawing mode for aMode, resolved to what the glyph can show.
    virtual TGlyphDrawMode ModeNormalized(TGlyphDrawMode aMode) const = 0;
    // Lets the control point of every layer of the glyph follow the contour selection.
    virtual void ResetGlyphControlPoints() = 0;
};

class TGlyphLayerSelection : public TObjectEx {
public:
    explicit TGlyphLayerSelection(TSelectionOwner* aOwner);
    ~TGlyphLayerSelection() override;
    TGlyphLayerSelection(const TGlyphLayerSelection&) = delete;
    TGlyphLayerSelection& operator=(const TGlyphLayerSelection&) = delete;

    void AddElementSelection(int32_t aElementIndex) { fElementSelection.AddSelection(aElementIndex); }
    void AddFirstElementSelection(int32_t aElementIndex) { fElementSelection.AddFirstSelection(aElementIndex); }
    void RemoveElementSelection(int32_t aElementIndex) { fElementSelection.RemoveSelection(aElementIndex); }
    bool ElementSelectionExists(int32_t aElementIndex) const { return fElementSelection.SelectionExists(aElementIndex); }
    void ClearElementSelection() { fElementSelection.Clear(); }

    void AddContourSelection(int32_t aContourIndex) { fContourSelection.AddSelection(aContourIndex); }
    void RemoveContourSelection(int32_t aContourIndex) { fContourSelection.RemoveSelection(aContourIndex); }
    bool ContourSelectionExists(int32_t aContourIndex) const
    {
        return fContourSelection.ContourSelectionExists(aContourIndex);
    }
    void ClearContourSelection() { fContourSelection.Clear(); }

    void AddPointSelection(int32_t aElementIndex, int32_t aPointIndex)
    {
        fPointSelection.AddSelection(aElementIndex, aPointIndex);
    }
    void AddFirstPointSelection(int32_t aElementIndex, int32_t aPointIndex)
    {
        fPointSelection.AddFirstSelection(aElementIndex, aPointIndex);
    }
    void RemovePointSelection(int32_t aElementIndex, int32_t aPointIndex)
    {
        fPointSelection.RemoveSelection(aElementIndex, aPointIndex);
    }
    bool PointSelectionExists(int32_t aElementIndex, int32_t aPointIndex) const
    {
        return fPointSelection.PointSelectionExists(aElementIndex, aPointIndex);
    }
    void ClearPointSelection() { fPointSelection.Clear(); }

    void AddColorGlyphSelection(int32_t aIndex);
    void RemoveColorGlyphSelection(int32_t aIndex);
    bool ColorGlyphSelectionExists(int32_t aIndex) const;
    void ClearColorGlyphSelection();

    // Clears the colour-layer, element, contour, point and anchor selections, in this order.
    void ClearSelections();
    // ClearSelections, then the contour and point modes back to their defaults
    // without a further notification.
    void Clear();
    // Copies the colour-layer, element and point selections (with the point mode) and
    // the selection mode; the contour and anchor selections stay as they are.
    void Assign(const TGlyphLayerSelection& aSource);

    void SelectAllElements();
    void SelectAllContours();
    void SelectAllPoints();
    void InvertAllPoints();
    void InvertAllElements();
    void SelectAllColorGlyphs();
    void InvertAllColorGlyphs();
    void SelectFirstElement();
    void SelectFirstComponent();
    void SelectFirstPoint();
    // True when every path element and no component is selected. Leaves the elements'
    // selected marks set to the selection; raises the element list's range error for a
    // selected index outside the list.
    bool AllContoursSelected();

    // Reading resolves an unknown mode from the glyph's drawing mode first.
    TElementSelectionMode SelectionModeForw();
    void SetSelectionModeForw(TElementSelectionMode aValue);
    TContourSelectionMode ContourSelectionModeForw() const { return fContourSelection.ContourSelectionMode(); }
    void SetContourSelectionModeForw(TContourSelectionMode aValue);
    TPointSelectionMode PointSelectionMode() const { return fPointSelection.PointSelectionMode(); }
    void SetPointSelectionMode(TPointSelectionMode aValue);
    TUserSelector UserSelector();

    TElementSelection* ColorGlyphSelection() const { return fOwner ? fOwner->ColorGlyphSelection() : nullptr; }
    TElementSelection& ElementSelection() { return fElementSelection; }
    const TElementSelection& ElementSelection() const { return fElementSelection; }
    TContourSelection& ContourSelection() { return fContourSelection; }
    const TContourSelection& ContourSelection() const { return fContourSelection; }
    TPointSelection& PointSelection() { return fPointSelection; }
    const TPointSelection& PointSelection() const { return fPointSelection; }
    TAnchorSelection* AnchorSelection() const { return fOwner ? fOwner->AnchorSelection() : nullptr; }
    TSelectionOwner* Owner() const { return fOwner; }

    std::function<void(TObjectEx*)> OnChange;

private:
    void DoChange();
    TOutlineElements* Elements() const { return fOwner ? fOwner->SelectionElements() : nullptr; }

    TSelectionOwner* fOwner;
    TElementSelection fElementSelection;
    TContourSelection fContourSelection;
    TPointSelection fPointSelection;
    TElementSelectionMode fSelectionMode = smUnknown;
};

} // namespace vellumite
