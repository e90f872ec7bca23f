#pragma once
// The boxes, in font units, around what is selected on one glyph layer (colour layers,
// elements, points) and the control point that resizing and rotating turn about.
// The boxes are computed on the first read after Invalidate; the control point stays
// where it was put until a reset asks it to follow the element or the point box.

#include <functional>

#include "glyph/layer_selection.h"

namespace vellumite {

class TSelectionBoundingBoxes : public TObjectEx {
public:
    explicit TSelectionBoundingBoxes(TSelectionOwner* aOwner) : fOwner(aOwner) {}

    // The next read computes the three boxes again; the control point stays.
    void Invalidate() { fFieldsCalculated = false; }

    const TDoubleRect& ColorGlyph();
    const TDoubleRect& Elements();
    const TDoubleRect& Point();
    TCoordinatePoint ElementCorner(TCornerKind aCorner);
    TCoordinatePoint PointCorner(TCornerKind aCorner);

    void ResetControlPointContour()
    {
        fRecalcControlPointContour = true;
        fRecalcControlPointPoint = false;
    }
    void ResetControlPointPoint()
    {
        fRecalcControlPointContour = false;
        fRecalcControlPointPoint = true;
    }
    // Follows the box a reset asked for (firing OnChange when the point moves).
    TCoordinatePoint ControlPoint();
    // Fires OnChange when the point differs from the stored one.
    void SetControlPoint(const TCoordinatePoint& aValue);

    std::function<void(TObjectEx*)> OnChange;

private:
    void FieldsNeeded();
    void CalculateFields();

    TSelectionOwner* fOwner;
    bool fFieldsCalculated = false;
    bool fRecalcControlPointContour = false;
    bool fRecalcControlPointPoint = false;
    TDoubleRect fColorGlyphSelectionBoundingBoxUnits;
    TDoubleRect fSelectionBoundingBoxUnitsElements;
    TDoubleRect fPointSelectionBoundingBoxUnits;
    TCoordinatePoint fControlPointUnits;
};

} // namespace vellumite
