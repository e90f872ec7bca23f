#pragma once
// The curve questions the boolean-operation engine asks of segments: the first crossing
// of two segments (with points to leave out), whether two paths that meet at a point
// only touch there, and whether a point lies on a segment.

#include "geometry/coordinate_list.h"
#include "geometry/outline_contours.h"

namespace vellumite {

// The first crossing of a segment pair: its point and the curve parameters (for a line
// and a curve, CrossT is the curve's parameter).
struct TMSICrossing {
    bool Found = false;
    TCoordinatePoint CrossPoint;
    double CrossT = 0;   // line/curve
    double CrossT1 = 0;  // curve/curve: first curve
    double CrossT2 = 0;  // curve/curve: second curve
};

// Two segments: a shared end point (not excluded) or their crossing (not excluded).
bool MSIIntersectingLines(const TLineDouble& aLine1, const TLineDouble& aLine2, const TCoordinateList& aExcludes,
                          TCoordinatePoint& aCrossPoint);
// The first crossing of a curve with a segment, or of two curves, leaving out the points
// of aExcludes and of aFound (within 0.001).
TMSICrossing MSIIntersectingQuadraticLine(const TBezierQuadratic& aBezier, const TLineDouble& aLine,
                                          const TCoordinateList& aExcludes, TCoordinateList& aFound);
TMSICrossing MSIIntersectingCubicLine(const TBezierCubic& aBezier, const TLineDouble& aLine,
                                      const TCoordinateList& aExcludes, TCoordinateList& aFound);
TMSICrossing MSIIntersectingQuadratics(const TBezierQuadratic& aBezier1, const TBezierQuadratic& aBezier2,
                                       const TCoordinateList& aExcludes, TCoordinateList& aFound);
TMSICrossing MSIIntersectingCubics(const TBezierCubic& aBezier1, const TBezierCubic& aBezier2,
                                   const TCoordinateList& aExcludes, TCoordinateList& aFound);
// True when the two paths through the common Point2 only touch there.
bool MSITouchingCrossAreas(const TCrossArea& aArea1, const TCrossArea& aArea2);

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
