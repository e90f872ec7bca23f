// Contour direction and the checks built on it: the direction by turning sum, the sure
// direction of an untangled contour, the direction outer contours of a curve kind take,
// nesting of one contour in another, and tiny contours.

#include <cmath>

#include "geometry/contour_boolean.h"
#include "geometry/outline_contours.h"

namespace vellumite {

namespace {

// A simple closed loop turns by 360 degrees one way or the other, while a figure of eight comes
// near 0 and stays unknown.
TContourDirection DirectionOfAngle(double aAngle) {
    if (aAngle >= 180) return cdClockwise;
    if (aAngle <= -180) return cdCounterClockwise;
    return cdUnknown;
}

} // namespace

// Extreme points are inserted into a copy, so the contour itself keeps its points.
TContourDirection TContour::ContourDirection() const {
    TContour copy(fBezierCurve);
    copy.Assign(*this);
    copy.InsertOnCurveExtremePoints(true, nullptr, true, false, TDoubleRect{});
    // Declared before the list that uses it, so it is destroyed after the list.
    TMSIArena arena;
    TContourMSIList list(arena, 0);
    TContourMSI* working = list.Add(copy);
    return DirectionOfAngle(working->CalcContourAngle());
}

// Answers only if splitting at self-intersections succeeds and leaves exactly one contour whose
// turning exceeds 30 degrees either way.
TContourDirection TContour::ContourDirectionSure() const {
    TMSIArena arena;
    TContourMSIList list(arena, 0);
    list.Add(*this);
    if (!list.SplitSelfIntersectingContours()) return cdNotCalculated;
    if (list.Count() != 1) return cdNotCalculated;
    const double angle = list[0]->CalcContourAngle();
    if (std::fabs(angle) <= 30) return cdNotCalculated;
    return angle >= 0 ? cdClockwise : cdCounterClockwise;
}

bool TContour::CommonDirection() const {
    return ContourDirection() == (fBezierCurve == bcQuadraticTTF ? cdClockwise : cdCounterClockwise);
}

void TContour::UpdateDirection() { fContourDirectionTmp = ContourDirection(); }

// Once overlap is ruled out, a single point away from the touching places decides for the whole
// contour. If no such point exists, the answer is false.
bool TContour::InContour(const TContour& aContour) const {
    TCoordinateList touching;
    if (OverlapsWithContourInternaly(aContour, false, nullptr, &touching)) return false;
    TCoordinatePoint point;
    return GetPointNotInList(touching, point) && aContour.PointInContourInternally(point, 0);
}

// Both extents must be small, so a long flat contour is not tiny.
bool TContour::IsTiny() const {
    const TDoubleRect box = CalculateFullBoundingBox();
    return std::fabs(box.Right - box.Left) < 0.1 && std::fabs(box.Bottom - box.Top) < 0.1;
}

// Gives a direction in every case, with a sum of 0 counted as clockwise.
TContourDirection TContour::TryGetContourDirection() const {
    TContour copy(fBezierCurve);
    copy.Assign(*this);
    copy.InsertOnCurveExtremePoints(true, nullptr, true, false, TDoubleRect{});
    return copy.CalcContourAngleInternal() >= 0 ? cdClockwise : cdCounterClockwise;
}

} // namespace vellumite
