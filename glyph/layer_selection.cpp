/*
 * Keeps what is selected in a glyph layer: elements, contours and points in its own sets, colour
 * glyphs and anchors in sets it reaches through accessors that may return null. Changes in its own
 * sets arrive at DoChange, which passes them to OnChange. The bulk methods walk the current
 * elements and store plain indexes, so a selection means something only for the outline it was
 * made on. The selection mode is worked out from the owner when first asked for, and switching it
 * empties sets that the new mode does not use.
 */
#include "glyph/layer_selection.h"

namespace vellumite {

// The handlers capture this, so they are tied to the address of this object. A contour change
// resets the owner's control points before DoChange, so an OnChange listener runs after the reset.
TGlyphLayerSelection::TGlyphLayerSelection(TSelectionOwner* aOwner) : fOwner(aOwner)
{
    fElementSelection.OnNotify = [this](const TElementSelectionItem&, TSelectionNotification) { DoChange(); };
    fPointSelection.OnNotify = [this](const TPointSelectionItem&, TSelectionNotification) { DoChange(); };
    fContourSelection.OnNotify = [this](const TContourSelectionItem&, TSelectionNotification) {
        if (fOwner) fOwner->ResetGlyphControlPoints();
        DoChange();
    };
}

// A handler left in place could call OnChange while the members are being destroyed.
TGlyphLayerSelection::~TGlyphLayerSelection()
{
    // Freeing the items notifies nobody.
    fElementSelection.OnNotify = nullptr;
    fContourSelection.OnNotify = nullptr;
    fPointSelection.OnNotify = nullptr;
}

void TGlyphLayerSelection::DoChange()
{
    if (OnChange) OnChange(this);
}

// Without a colour glyph set, the methods for colour glyphs do nothing and
// ColorGlyphSelectionExists returns false.
void TGlyphLayerSelection::AddColorGlyphSelection(int32_t aIndex)
{
    if (TElementSelection* s = ColorGlyphSelection()) s->AddSelection(aIndex);
}

void TGlyphLayerSelection::RemoveColorGlyphSelection(int32_t aIndex)
{
    if (TElementSelection* s = ColorGlyphSelection()) s->RemoveSelection(aIndex);
}

bool TGlyphLayerSelection::ColorGlyphSelectionExists(int32_t aIndex) const
{
    const TElementSelection* s = ColorGlyphSelection();
    return s && s->SelectionExists(aIndex);
}

void TGlyphLayerSelection::ClearColorGlyphSelection()
{
    if (TElementSelection* s = ColorGlyphSelection()) s->Clear();
}

// Empties the sets but leaves the modes alone; Clear also resets the contour and point modes.
void TGlyphLayerSelection::ClearSelections()
{
    ClearColorGlyphSelection();
    fElementSelection.Clear();
    fContourSelection.Clear();
    fPointSelection.Clear();
    if (TAnchorSelection* anchors = AnchorSelection()) anchors->Clear();
}

// The modes set here make UserSelector answer usResize for elements and usMove for points.
// fSelectionMode is kept.
void TGlyphLayerSelection::Clear()
{
    ClearSelections();
    fContourSelection.SetContourSelectionMode(csmResize);
    fPointSelection.SetPointSelectionMode(psmMove);
}

void TGlyphLayerSelection::Assign(const TGlyphLayerSelection& aSource)
{
    if (&aSource == this) return;
    TElementSelection* colors = ColorGlyphSelection();
    const TElementSelection* sourceColors = aSource.ColorGlyphSelection();
    // Colour glyphs are copied only when both sides have a set for them.
    if (colors && sourceColors) colors->Assign(*sourceColors);
    fElementSelection.Assign(aSource.fElementSelection);
    fPointSelection.Assign(aSource.fPointSelection);
    // Assigned directly, because SetSelectionModeForw would clear some of the sets just copied and
    // send a notification.
    fSelectionMode = aSource.fSelectionMode;
}

void TGlyphLayerSelection::SelectAllElements()
{
    fElementSelection.Clear();
    if (TOutlineElements* elements = Elements())
        for (int32_t i = 0; i < elements->Count(); ++i) fElementSelection.AddSelection(i);
}

// Whole contours are selected as path elements in the element set, the same set
// AllContoursSelected examines. Components end up unselected.
void TGlyphLayerSelection::SelectAllContours()
{
    fElementSelection.Clear();
    if (TOutlineElements* elements = Elements())
        for (int32_t i = 0; i < elements->Count(); ++i)
            if (elements->Items(i)->GetElementType() == etPath) fElementSelection.AddSelection(i);
}

// A point is stored as element index and point index, so elements that are not paths still count
// in i. The set is not cleared first.
void TGlyphLayerSelection::SelectAllPoints()
{
    if (TOutlineElements* elements = Elements())
        for (int32_t i = 0; i < elements->Count(); ++i)
            if (const TOutlinePath* path = elements->Items(i)->AsPath())
                for (int32_t j = 0; j < path->Contour().Count(); ++j) fPointSelection.AddSelection(i, j);
}

// In a path of four points with 0 and 1 selected, 2 and 3 are selected afterwards.
void TGlyphLayerSelection::InvertAllPoints()
{
    if (TOutlineElements* elements = Elements())
        for (int32_t i = 0; i < elements->Count(); ++i)
            if (const TOutlinePath* path = elements->Items(i)->AsPath())
                for (int32_t j = 0; j < path->Contour().Count(); ++j) fPointSelection.ToggleSelection(i, j);
}

void TGlyphLayerSelection::InvertAllElements()
{
    if (TOutlineElements* elements = Elements())
        for (int32_t i = 0; i < elements->Count(); ++i) fElementSelection.ToggleSelection(i);
}

void TGlyphLayerSelection::SelectAllColorGlyphs()
{
    TElementSelection* s = ColorGlyphSelection();
    if (!s) return;
    for (int32_t i = 0; i < fOwner->ColorGlyphCount(); ++i) s->AddSelection(i);
}

void TGlyphLayerSelection::InvertAllColorGlyphs()
{
    TElementSelection* s = ColorGlyphSelection();
    if (!s) return;
    for (int32_t i = 0; i < fOwner->ColorGlyphCount(); ++i) s->ToggleSelection(i);
}

void TGlyphLayerSelection::SelectFirstElement()
{
    fElementSelection.Clear();
    TOutlineElements* elements = Elements();
    if (elements && elements->Count() > 0) fElementSelection.AddSelection(0);
}

// The stored index counts all elements: with two paths before the first component it is 2. Without
// a component the selection ends up empty.
void TGlyphLayerSelection::SelectFirstComponent()
{
    fElementSelection.Clear();
    if (TOutlineElements* elements = Elements())
        for (int32_t i = 0; i < elements->Count(); ++i)
            if (elements->Items(i)->GetElementType() == etComponent) {
                fElementSelection.AddSelection(i);
                return;
            }
}

void TGlyphLayerSelection::SelectFirstPoint()
{
    fPointSelection.Clear();
    if (TOutlineElements* elements = Elements())
        for (int32_t i = 0; i < elements->Count(); ++i)
            if (const TOutlinePath* path = elements->Items(i)->AsPath(); path && path->Contour().Count() > 0) {
                fPointSelection.AddSelection(i, 0);
                return;
            }
}

// True only when the selected elements are exactly the paths. For path, component, path the
// selection 0 and 2 gives true, while 0 alone or all three give false. A layer without elements
// counts as fully selected.
bool TGlyphLayerSelection::AllContoursSelected()
{
    TOutlineElements* elements = Elements();
    if (!elements) return true;
    // The marks on the elements serve as scratch space, which saves searching the selection for
    // each element. Earlier marks are lost.
    elements->ClearMarks();
    for (int32_t i = 0; i < fElementSelection.Count(); ++i)
        elements->Items(fElementSelection[i].ElementIndex)->MarkSelected();
    for (int32_t i = 0; i < elements->Count(); ++i) {
        const TOutlineElement* element = elements->Items(i);
        if (element->Selected() != (element->GetElementType() == etPath)) return false;
    }
    return true;
}

// An unknown mode is settled from the owner and then kept, without a notification. If the owner
// gives no mode listed here, it stays unknown and is asked for again next time.
TElementSelectionMode TGlyphLayerSelection::SelectionModeForw()
{
    if (fSelectionMode == smUnknown && fOwner) {
        switch (fOwner->ModeNormalized(gdmColorIfAvailable)) {
        case gdmMonochrome: fSelectionMode = smElement; break;
        case gdmColorCOLR: fSelectionMode = smColorCOLR; break;
        case gdmColorSVG: fSelectionMode = smColorSVG; break;
        default: break;
        }
    }
    return fSelectionMode;
}

void TGlyphLayerSelection::SetSelectionModeForw(TElementSelectionMode aValue)
{
    if (aValue == fSelectionMode) return;
    // Stored before the sets are cleared, so a listener called by one of those clears already sees
    // the new mode.
    fSelectionMode = aValue;
    switch (aValue) {
    case smUnknown: break;
    case smElement:
        fPointSelection.Clear();
        ClearColorGlyphSelection();
        break;
    case smPoint:
        fContourSelection.Clear();
        ClearColorGlyphSelection();
        break;
    case smColorCOLR:
        fPointSelection.Clear();
        fContourSelection.Clear();
        break;
    case smColorSVG:
        fPointSelection.Clear();
        fContourSelection.Clear();
        ClearColorGlyphSelection();
        break;
    }
    // Reports the mode change itself, which matters when the sets were already empty.
    DoChange();
}

void TGlyphLayerSelection::SetContourSelectionModeForw(TContourSelectionMode aValue)
{
    if (aValue == fContourSelection.ContourSelectionMode()) return;
    fContourSelection.SetContourSelectionMode(aValue);
    DoChange();
}

void TGlyphLayerSelection::SetPointSelectionMode(TPointSelectionMode aValue)
{
    if (aValue == fPointSelection.PointSelectionMode()) return;
    fPointSelection.SetPointSelectionMode(aValue);
    DoChange();
}

// Asking for the selector can settle an unknown mode through SelectionModeForw. The colour modes
// and a mode still unknown give usNone.
TUserSelector TGlyphLayerSelection::UserSelector()
{
    switch (SelectionModeForw()) {
    case smElement:
        return ContourSelectionModeForw() == csmResize ? usResize : usRotateAndSkew;
    case smPoint:
        switch (PointSelectionMode()) {
        case psmMove: return usMove;
        case psmResize: return usResize;
        case psmRotateAndSkew: return usRotateAndSkew;
        }
        return usNone;
    default: return usNone;
    }
}

} // namespace vellumite
