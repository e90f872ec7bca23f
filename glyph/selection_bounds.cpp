/*
 * Computes the boxes around the selected colour layers, elements and points on demand, and keeps
 * the control point that can follow two of them. Each box getter goes through one shared flag, so
 * the first read after an invalidation fills all three boxes. A control point reset only leaves a
 * request behind; the next ControlPoint call carries it out with the boxes of that moment.
 */
#include "glyph/selection_bounds.h"

namespace vellumite {

void TSelectionBoundingBoxes::FieldsNeeded()
{
    if (fFieldsCalculated) return;
    // Set before the work, so a read that arrives during the calculation returns the boxes as they
    // stand instead of starting it again.
    fFieldsCalculated = true;
    CalculateFields();
}

void TSelectionBoundingBoxes::CalculateFields()
{
    // Emptied first because each early return below leaves the remaining boxes as they are here.
    fColorGlyphSelectionBoundingBoxUnits = {};
    fSelectionBoundingBoxUnitsElements = {};
    fPointSelectionBoundingBoxUnits = {};
    if (!fOwner) return;
    TGlyphLayerSelection* selection = fOwner->Selection();
    if (!selection) return;

    if (const TElementSelection* colors = selection->ColorGlyphSelection()) {
        // The first box found is taken as it is; a union with the empty start rectangle could
        // stretch the result to the origin.
        bool first = true;
        for (int32_t i = 0; i < colors->Count(); ++i) {
            TDoubleRect box;
            if (!fOwner->ColorLayerInkBox((*colors)[i].ElementIndex, box)) continue;
            fColorGlyphSelectionBoundingBoxUnits =
                first ? box : UnionDoubleRect(fColorGlyphSelectionBoundingBoxUnits, box);
            first = false;
        }
    }

    TOutlineElements* elements = fOwner->SelectionElements();
    if (!elements) return;
    bool first = true;
    const TElementSelection& selected = selection->ElementSelection();
    for (int32_t i = 0; i < selected.Count(); ++i) {
        const int32_t index = selected[i].ElementIndex;
        // The selection may hold an index the element list no longer accepts; it is passed over.
        if (!elements->ValidIndex(index)) continue;
        const TDoubleRect box = elements->Items(index)->VisualBoundingBox();
        fSelectionBoundingBoxUnitsElements = first ? box : UnionDoubleRect(fSelectionBoundingBoxUnitsElements, box);
        first = false;
    }

    first = true;
    const TPointSelection& points = selection->PointSelection();
    for (int32_t i = 0; i < points.Count(); ++i) {
        TTrueTypePoint* node = nullptr;
        if (!elements->GetNode(points[i], node) || !node) continue;
        if (first)
            fPointSelectionBoundingBoxUnits = DoubleRectFromPoint(node->Coordinate);
        else
            DoubleRectIncludePoint(fPointSelectionBoundingBoxUnits, node->Coordinate);
        // Reached only for a point that was found, so skipped entries do not use up the first
        // place.
        first = false;
    }
}

const TDoubleRect& TSelectionBoundingBoxes::ColorGlyph()
{
    FieldsNeeded();
    return fColorGlyphSelectionBoundingBoxUnits;
}

const TDoubleRect& TSelectionBoundingBoxes::Elements()
{
    FieldsNeeded();
    return fSelectionBoundingBoxUnitsElements;
}

const TDoubleRect& TSelectionBoundingBoxes::Point()
{
    FieldsNeeded();
    return fPointSelectionBoundingBoxUnits;
}

TCoordinatePoint TSelectionBoundingBoxes::ElementCorner(TCornerKind aCorner)
{
    return RectOriginPoint(Elements(), aCorner);
}

TCoordinatePoint TSelectionBoundingBoxes::PointCorner(TCornerKind aCorner) { return RectOriginPoint(Point(), aCorner); }

TCoordinatePoint TSelectionBoundingBoxes::ControlPoint()
{
    if (fRecalcControlPointContour) {
        // The request is dropped before the point is set: an OnChange handler that reads
        // ControlPoint would otherwise enter this branch again.
        fRecalcControlPointContour = false;
        SetControlPoint(ElementCorner(ckMiddle));
    }
    if (fRecalcControlPointPoint) {
        fRecalcControlPointPoint = false;
        SetControlPoint(PointCorner(ckMiddle));
    }
    return fControlPointUnits;
}

void TSelectionBoundingBoxes::SetControlPoint(const TCoordinatePoint& aValue)
{
    if (aValue.X == fControlPointUnits.X && aValue.Y == fControlPointUnits.Y) return;
    // Stored before the notification, so the handler already reads the new point.
    fControlPointUnits = aValue;
    if (OnChange) OnChange(this);
}

} // namespace vellumite
