#pragma once
// The curve questions the boolean-operation engine asks of segments beyond the crossing
// search: the parameter of a point on a curve, and whether a point lies on a segment.

#include "geometry/coordinate_list.h"
#include "geometry/outline_contours.h"

namespace vellumite {

// The parameter in [aFrom, aTo] of the point of a quadratic or cubic segment nearest
// aPoint (golden-section search; the distance must have one minimum in the range).
double MSINearestCurveParameter(TSegmentType aType, const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4,
                                const TCoordinatePoint& aPoint, double aFrom, double aTo);

// The distance under which a point counts as on an outline when no margin is given.
constexpr double cMSIOnOutlineTolerance = 1e-6;
// True when the point lies on the segment (of the given kind and points) within aMargin.
bool MSIPointOnSegment(TSegmentType aType, const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                       const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4, const TCoordinatePoint& aPoint,
                       double aMargin);

} // namespace vellumite
