/*
 * Answers geometric questions about outlines: nearness, bounding boxes, closest points, and where
 * lines, circles and quadratic or cubic Beziers meet. Crossings of curves with lines and with each
 * other are found by halving: pieces whose boxes lie apart are dropped, the rest split until flat,
 * and the chords of flat pieces crossed as plain segments by IntersectingLines. Quadratics and
 * cubics share these templates through TQuadraticCurve and TCubicCurve. Matches gather in a
 * collector the caller passes in, which is not emptied first; repeats are merged before excluded
 * points are removed. The tolerances of neighbouring steps lean on each other, so change them
 * together.
 */
#include "geometry/curve_intersections.h"

#include <algorithm>
#include <cmath>

#include "geometry/coordinate_list.h"
#include "geometry/outline_contours.h"

namespace vellumite {

namespace {

// The runtime's default comparison of doubles: equal within max(1e-12, 1e-12 x the
// smaller magnitude).
inline bool SameValueDefault(double a, double b) {
    // The floor of 1e-12 governs while the smaller magnitude is below 1. Above that the tolerance
    // grows with the values: near 1000, a difference of up to 1e-9 still counts as equal.
    const double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= eps;
}

inline bool IsZero(double v) { return std::fabs(v) <= 1e-12; }

// Cube root that keeps the sign.
inline double CubeRoot(double v) { return std::cbrt(v); }

// The list must hold at least one point, because the first one seeds all four sides before the
// loop runs. Top is the smallest Y and Bottom the largest, the order MergeBoundingBoxes also
// relies on.
TDoubleRect BoxOf(std::initializer_list<TCoordinatePoint> points) {
    auto it = points.begin();
    TDoubleRect r{it->X, it->Y, it->X, it->Y};
    for (++it; it != points.end(); ++it) {
        r.Left = std::min(r.Left, it->X);
        r.Top = std::min(r.Top, it->Y);
        r.Right = std::max(r.Right, it->X);
        r.Bottom = std::max(r.Bottom, it->Y);
    }
    return r;
}

// One coordinate of a quadratic: the parameter of its extreme strictly inside (0, 1).
void QuadraticAxisExtreme(TExtremes& list, double p0, double p1, double p2) {
    // With three nearly equal values the quotient below would be mostly rounding noise, and the
    // curve's end points already give the extent of such a level coordinate.
    if (SameValueE4(p0, p1) && SameValueE4(p0, p2)) return;
    // Half the derivative is (p1 - p0) + t * d, which is 0 at t = (p0 - p1) / d. For the values 0,
    // 10, 0 this gives d = -20 and t = -10 / -20 = 0.5. When d is 0 the slope is constant, so
    // nothing turns and the division must not be reached.
    const double d = p0 - 2 * p1 + p2;
    if (IsZero(d)) return;
    const double t = (p0 - p1) / d;
    if (TIntersecting::ValueBetween(t, 0, 1, false)) list.push_back(t);
}

void CubicAxisExtremes(TExtremes& list, double p0, double p1, double p2, double p3) {
    // A coordinate that stays within 0.01 of its start is taken as level, which spares the solver
    // coefficients that are nearly all 0.
    if (std::fabs(p1 - p0) <= 0.01 && std::fabs(p2 - p0) <= 0.01 && std::fabs(p3 - p0) <= 0.01) return;
    // The derivative of the cubic written as a t^2 + b t + c. For the values 0, 30, -30, 0 this is
    // a = 540, b = -540, c = 90, with roots near 0.211 and 0.789. Roots at 0 or 1 are dropped
    // below, since the end points are in the caller's box already.
    const double a = 3 * (3 * p1 - p0 - 3 * p2 + p3);
    const double b = 6 * (p0 - 2 * p1 + p2);
    const double c = 3 * (p1 - p0);
    TSolutions roots;
    SolveQuadratic(a, b, c, roots);
    for (double t : roots)
        if (TIntersecting::ValueBetween(t, 0, 1, false)) list.push_back(t);
}

// Offers a curve/circle meeting to the result: a held match closer than 5 absorbs it
// (taking it over when its deviation is smaller); otherwise it is appended while fewer
// than four are held. The first two matches are kept in parameter order.
void OfferCircleMatch(TIntersectingData& data, double t, double d, const TCoordinatePoint& p) {
    // The deviation d is how far the point's distance to the centre misses the radius, so a
    // smaller one is a better match. Merging within 5 units is needed because CircleSearch offers
    // many neighbouring points along a single approach to the circle.
    bool absorbed = false;
    for (int32_t i = 0; i < data.NumberOfMatches; ++i) {
        auto& m = data.Match[i];
        if (PointDistance(m.Point, p) < 5) {
            absorbed = true;
            if (d < m.Deviation) m = {t, d, p};
        }
    }
    if (!absorbed && data.NumberOfMatches < 4) data.Match[data.NumberOfMatches++] = {t, d, p};
    if (data.NumberOfMatches >= 2 && data.Match[0].T > data.Match[1].T) std::swap(data.Match[0], data.Match[1]);
}

// Finds where a curve comes within 3 units of a circle by testing the ends of ever smaller pieces.
// Nothing is pruned by boxes: from the range 0 to 1 the halving always visits 16383 pieces,
// whatever the curve. The caller supplies split, which halves its own curve type and calls back in
// here for both halves.
template <typename Curve, typename Split>
void CircleSearch(TIntersectingData& data, const Curve& piece, const TCoordinatePoint& start,
                  const TCoordinatePoint& end, double t0, double t1, const TCoordinatePoint& mid, double radius,
                  Split split) {
    // The end nearer to the circle is offered. When both miss the radius by exactly the same
    // amount neither is, and the choice falls to the halves, whose ends differ, while the piece is
    // still being split.
    const double d0 = std::fabs(PointDistance(mid, start) - radius);
    const double d1 = std::fabs(PointDistance(mid, end) - radius);
    if (d0 < d1 && d0 < 3) OfferCircleMatch(data, t0, d0, start);
    else if (d0 > d1 && d1 < 3) OfferCircleMatch(data, t1, d1, end);
    // h is half the parameter width. Starting at 0.5 it is halved per level; 2^-13 (about 0.00012)
    // still splits and 2^-14 (about 0.00006) does not, so the narrowest pieces are 2^-13 wide.
    // This bound is what ends the recursion.
    const double h = (t1 - t0) / 2;
    if (h >= 0.0001) split(piece, t0, t1, h);
}

void QuadraticCircleSearch(TIntersectingData& data, const TBezierQuadratic& q, double t0, double t1,
                           const TCoordinatePoint& mid, double radius) {
    // In the lambda b - h and a + h are the same middle parameter, so the halves join without a
    // gap. The left half runs first.
    CircleSearch(data, q, q.PointA, q.PointC, t0, t1, mid, radius,
                 [&](const TBezierQuadratic& piece, double a, double b, double h) {
                     TBezierQuadratic left, right;
                     TIntersecting::SubDivideBezier(piece, left, right);
                     QuadraticCircleSearch(data, left, a, b - h, mid, radius);
                     QuadraticCircleSearch(data, right, a + h, b, mid, radius);
                 });
}

void CubicCircleSearch(TIntersectingData& data, const TBezierCubic& c, double t0, double t1,
                       const TCoordinatePoint& mid, double radius) {
    CircleSearch(data, c, c.PointA, c.PointD, t0, t1, mid, radius,
                 [&](const TBezierCubic& piece, double a, double b, double h) {
                     TBezierCubic left, right;
                     TIntersecting::SubDivideBezierCubic(piece, left, right);
                     CubicCircleSearch(data, left, a, b - h, mid, radius);
                     CubicCircleSearch(data, right, a + h, b, mid, radius);
                 });
}

} // namespace

bool TIntersecting::SameValueEx(double aValue1, double aValue2) { return std::fabs(aValue1 - aValue2) <= 0.001; }

// The margin holds for each axis separately, so the region is a square and not a circle. The
// comparison is strict: with a margin of 0 not even identical points match.
bool TIntersecting::SamePoint(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2, double aMargin) {
    return std::fabs(aPoint1.X - aPoint2.X) < aMargin && std::fabs(aPoint1.Y - aPoint2.Y) < aMargin;
}

bool TIntersecting::SamePointEx(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2) {
    return SamePoint(aPoint1, aPoint2, 0.001);
}

bool TIntersecting::SamePointIntersecting(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2) {
    return SameValueE7(aPoint1.X, aPoint2.X) && SameValueE7(aPoint1.Y, aPoint2.Y);
}

// Nearness alone is not enough here: two values on either side of a rounding boundary differ,
// however close they are.
bool TIntersecting::SameRoundedValue(double aValue1, double aValue2) {
    return RoundValue(aValue1) == RoundValue(aValue2);
}

bool TIntersecting::SameRoundedPoint(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2) {
    return SameRoundedValue(aPoint1.X, aPoint2.X) && SameRoundedValue(aPoint1.Y, aPoint2.Y);
}

bool TIntersecting::SameAngle(double aDeg1, double aDeg2) {
    // Angles of nearly -180 and nearly 180 point the same way, so the negative one is lifted by a
    // turn first: -179.9998 becomes 180.0002, which is 0.0004 from 179.9998 and matches. Both
    // angles are expected within -180 to 180, as no other wrap is undone; 0 and 360 count as
    // different.
    if (aDeg1 < -179 && aDeg2 > 179) aDeg1 += 360;
    if (aDeg2 < -179 && aDeg1 > 179) aDeg2 += 360;
    return std::fabs(aDeg1 - aDeg2) <= 0.001;
}

bool TIntersecting::ValueBetween(double aValue, double aMin, double aMax, bool aIncludeMinAndMax) {
    // A value within the default tolerance of a bound counts as being on it. An inclusive test
    // therefore takes -1e-13 as inside 0 to 1, and an exclusive test turns 1e-13 away although it
    // is larger than 0. The extreme finders need the latter, so that an extreme at an end is not
    // listed.
    const bool atMin = SameValueDefault(aValue, aMin);
    const bool atMax = SameValueDefault(aValue, aMax);
    if (aIncludeMinAndMax) return (aValue > aMin || atMin) && (aValue < aMax || atMax);
    return aValue > aMin && !atMin && aValue < aMax && !atMax;
}

TCoordinatePoint TIntersecting::RoundPoint(const TCoordinatePoint& aPoint) {
    return {double(RoundValue(aPoint.X)), double(RoundValue(aPoint.Y))};
}

double TIntersecting::DistanceBetweenPoints(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2) {
    return PointDistance(aPoint1, aPoint2);
}

double TIntersecting::DistanceBetweenPoints(const TPoint& aPoint1, const TPoint& aPoint2) {
    return std::sqrt(static_cast<long double>(SquaredDistance(aPoint1, aPoint2)));
}

double TIntersecting::MaxHorVerDistanceBetweenPoints(const TCoordinatePoint& aPoint1,
                                                     const TCoordinatePoint& aPoint2) {
    // The larger of the two axis distances, which is at most the straight distance: points 3 and 4
    // apart give 4 rather than 5.
    return std::max(std::fabs(aPoint1.X - aPoint2.X), std::fabs(aPoint1.Y - aPoint2.Y));
}

TCoordinatePoint TIntersecting::PointBetween(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2) {
    return MidPoint(aPoint1, aPoint2);
}

TCoordinatePoint TIntersecting::PointBetweenEx(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                               double aT) {
    // Written as a weighted sum so that 0 and 1 return the two finite points exactly. A parameter
    // outside 0 to 1 gives a point on the line beyond them.
    return {(1 - aT) * aPoint1.X + aT * aPoint2.X, (1 - aT) * aPoint1.Y + aT * aPoint2.Y};
}

TCoordinatePoint TIntersecting::PointExtended(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2) {
    // Mirrors the first point through the second: (0, 0) and (3, 1) give (6, 2).
    return {2 * aPoint2.X - aPoint1.X, 2 * aPoint2.Y - aPoint1.Y};
}

double TIntersecting::LineLength(const TLineDouble& TheLine) { return PointDistance(TheLine.Point1, TheLine.Point2); }

double TIntersecting::DistancePointToLine(const TCoordinatePoint& ThePoint, const TLineDouble& TheLine) {
    return TLineDistance(TheLine)(ThePoint);
}

double TIntersecting::DistancePointToLine(const TCoordinatePoint& ThePoint, const TCoordinatePoint& aLinePoint1,
                                          const TCoordinatePoint& aLinePoint2) {
    return DistancePointToLine(ThePoint, TLineDouble{aLinePoint1, aLinePoint2});
}

double TIntersecting::DistancePointToLine(const TCoordinatePoint& aLinePoint, double aLineAngle,
                                          const TCoordinatePoint& aPoint) {
    return PointDistance(aPoint, ClosestPointOnLine(aLinePoint, aLineAngle, aPoint));
}

TCoordinatePoint TIntersecting::ClosestPointOnLine(const TCoordinatePoint& aLinePoint, double aLineAngle,
                                                   const TCoordinatePoint& aPoint) {
    // The angle is in degrees. One unit along it gives the second point needed to describe the
    // line, so the line form of this method can do the work.
    const double a = aLineAngle * M_PI / 180;
    const TLineDouble line{aLinePoint, {aLinePoint.X + std::cos(a), aLinePoint.Y + std::sin(a)}};
    return ClosestPointOnLine(line, aPoint);
}

// Drops a perpendicular by turning the line's direction a quarter turn and crossing the two
// endless lines, so the foot may lie beyond the line's two points. For the line (0, 0) to (10, 0)
// and the point (3, 4) the foot is (3, 0). A line too short to give a direction returns the point
// itself, and a distance measured to the result is then 0.
TCoordinatePoint TIntersecting::ClosestPointOnLine(const TLineDouble& aLine, const TCoordinatePoint& aPoint) {
    const TCoordinatePoint& a = aLine.Point1;
    const TCoordinatePoint& b = aLine.Point2;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const TLineDouble perpendicular{aPoint, {aPoint.X - dy, aPoint.Y + dx}};
    TCoordinatePoint foot;
    if (dx == 0 && dy == 0) return aPoint;
    if (!IntersectingFullLines(aLine, perpendicular, foot)) return aPoint;
    return foot;
}

TDoubleRect TIntersecting::MergeBoundingBoxes(const TDoubleRect& aBB1, const TDoubleRect& aBB2) {
    return {std::min(aBB1.Left, aBB2.Left), std::min(aBB1.Top, aBB2.Top), std::max(aBB1.Right, aBB2.Right),
            std::max(aBB1.Bottom, aBB2.Bottom)};
}

TCoordinatePoint TIntersecting::ForcePointInBoundingBox(const TDoubleRect& aBB, const TCoordinatePoint& aPoint) {
    // A point inside comes back unchanged; one outside moves to the nearest point of the border.
    // The rectangle must have Left <= Right and Top <= Bottom.
    return {std::min(aBB.Right, std::max(aBB.Left, aPoint.X)), std::min(aBB.Bottom, std::max(aBB.Top, aPoint.Y))};
}

// Starts from the box of the two ends and grows it by the points where x or y turns. For (0, 0),
// (10, 20), (20, 0) only y turns, at t = 0.5 where y is 10, so the box is 20 wide and 10 high; the
// control at y = 20 lies outside it.
TDoubleRect TIntersecting::MakeBoundingBoxFromQuadratic(const TBezierQuadratic& aBezier) {
    TDoubleRect box = MakeBoundingBox(aBezier.PointA, aBezier.PointC);
    // A Bezier stays within the hull of its control points, so a control inside the box of the
    // ends means the curve cannot leave that box, and the search for extremes is skipped.
    if (PointInRect(box, aBezier.PointB)) return box;
    TExtremes extremes;
    CalcExtremesQuadratic(extremes, aBezier);
    for (double t : extremes) box = MergeBoundingBoxAndPoint(box, QuadraticPointAt(aBezier, t));
    return box;
}

TDoubleRect TIntersecting::MakeBoundingBoxFromCubic(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                                    const TCoordinatePoint& aPoint3,
                                                    const TCoordinatePoint& aPoint4) {
    TDoubleRect box = MakeBoundingBox(aPoint1, aPoint4);
    // Both controls must be inside for the shortcut to hold; a single one outside can pull the
    // curve over a side.
    if (PointInRect(box, aPoint2) && PointInRect(box, aPoint3)) return box;
    TExtremes extremes;
    CalcExtremesCubic(extremes, aPoint1, aPoint2, aPoint3, aPoint4);
    for (double t : extremes)
        box = MergeBoundingBoxAndPoint(box, CubicPointAt(aPoint1, aPoint2, aPoint3, aPoint4, t));
    return box;
}

bool TIntersecting::PointOnBoundingRect(const TDoubleRect& aRect, const TCoordinatePoint& aPoint, double aMargin) {
    // Each side is compared as an endless line, so a point level with a side but past its corner
    // counts as well.
    return std::fabs(aRect.Left - aPoint.X) <= aMargin || std::fabs(aRect.Right - aPoint.X) <= aMargin ||
           std::fabs(aRect.Top - aPoint.Y) <= aMargin || std::fabs(aRect.Bottom - aPoint.Y) <= aMargin;
}

// Crosses the endless line with the four sides, also taken as endless, and joins the first two
// crossings found in the order left, right, top, bottom. A sloping line thus runs from the left
// side to the right one, and its ends may lie above or below the rectangle; a vertical line
// between the sides runs from top to bottom.
bool TIntersecting::SegmentInRect(const TLineDouble& aLine, const TDoubleRect& aRect, TLineDouble& aSegment) {
    const TLineDouble sides[4] = {
        {{aRect.Left, aRect.Top}, {aRect.Left, aRect.Bottom}},    // left
        {{aRect.Right, aRect.Top}, {aRect.Right, aRect.Bottom}},  // right
        {{aRect.Left, aRect.Top}, {aRect.Right, aRect.Top}},      // top
        {{aRect.Left, aRect.Bottom}, {aRect.Right, aRect.Bottom}}  // bottom
    };
    TCoordinatePoint cross[4];
    bool found[4];
    for (int i = 0; i < 4; ++i) found[i] = IntersectingFullLines(aLine, sides[i], cross[i]);
    int first = -1;
    // The bottom side is left out as a first crossing because no side follows it that could supply
    // the second. With one crossing in all, Point1 is still filled in and the result is false.
    for (int i = 0; i < 3 && first < 0; ++i)
        if (found[i]) first = i;
    if (first < 0) return false;
    for (int i = first + 1; i < 4; ++i) {
        if (found[i]) {
            aSegment = {cross[first], cross[i]};
            return true;
        }
    }
    aSegment.Point1 = cross[first];
    return false;
}

TLineDouble TIntersecting::GetDiagonalGuidelineSegment(const TDoubleRect& vRect, const TLineDouble& TheLineD) {
    const TCoordinatePoint& a = TheLineD.Point1;
    const TCoordinatePoint& b = TheLineD.Point2;
    // A vertical line is answered before the slope is taken, which would otherwise divide by 0 or
    // nearly so.
    if (std::fabs(a.X - b.X) <= 1e-8) return {{a.X, vRect.Bottom}, {a.X, vRect.Top}};
    const double slope = (b.Y - a.Y) / (b.X - a.X);
    TLineDouble firstSide, secondSide;
    // A line no steeper than 45 degrees is carried to the left and right sides, a steeper one to
    // bottom and top. This crosses each line with sides it meets at a wide angle, which keeps the
    // crossings well defined. The line (0, 0) to (10, 5) in a rectangle from 0 to 100 both ways
    // has slope 0.5 and gives (0, 0) to (100, 50).
    if (std::fabs(slope) <= 1) {
        firstSide = {{vRect.Left, vRect.Top}, {vRect.Left, vRect.Bottom}};
        secondSide = {{vRect.Right, vRect.Top}, {vRect.Right, vRect.Bottom}};
    } else {
        firstSide = {{vRect.Left, vRect.Bottom}, {vRect.Right, vRect.Bottom}};
        secondSide = {{vRect.Left, vRect.Top}, {vRect.Right, vRect.Top}};
    }
    TLineDouble result{};
    // When the first side is not met, an all-zero line is returned, so callers must be ready for a
    // segment without length.
    if (!IntersectingFullLines(TheLineD, firstSide, result.Point1)) return TLineDouble{};
    TCoordinatePoint second;
    if (IntersectingFullLines(TheLineD, secondSide, second)) result.Point2 = second;
    return result;
}

// Adds to the list without emptying it and sorts the whole of it. Parameters from x and y are
// mixed, and one where both turn appears twice.
void TIntersecting::CalcExtremesQuadratic(TExtremes& vExtremes, const TBezierQuadratic& aBezier) {
    QuadraticAxisExtreme(vExtremes, aBezier.PointA.X, aBezier.PointB.X, aBezier.PointC.X);
    QuadraticAxisExtreme(vExtremes, aBezier.PointA.Y, aBezier.PointB.Y, aBezier.PointC.Y);
    std::sort(vExtremes.begin(), vExtremes.end());
}

void TIntersecting::CalcExtremesCubic(TExtremes& vExtremes, const TCoordinatePoint& aPoint1,
                                      const TCoordinatePoint& aPoint2, const TCoordinatePoint& aPoint3,
                                      const TCoordinatePoint& aPoint4) {
    CubicAxisExtremes(vExtremes, aPoint1.X, aPoint2.X, aPoint3.X, aPoint4.X);
    CubicAxisExtremes(vExtremes, aPoint1.Y, aPoint2.Y, aPoint3.Y, aPoint4.Y);
    std::sort(vExtremes.begin(), vExtremes.end());
}

// Tells whether two quadratics joined at aPoint3 bend in opposite directions. Each bend is read as
// the turn at the curve's middle. For (0, 0), (5, 10), (10, 0), (15, -10), (20, 0) the middles are
// (5, 5) and (15, -5), on opposite sides of their chords, so this is an inflection.
bool TIntersecting::IsInflection(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                 const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4,
                                 const TCoordinatePoint& aPoint5) {
    const TCoordinatePoint q1 = QuadraticPointAt(aPoint1, aPoint2, aPoint3, 0.5);
    const double a = TurnAngleDegrees(aPoint1, q1, aPoint3);
    const TCoordinatePoint q2 = QuadraticPointAt(aPoint3, aPoint4, aPoint5, 0.5);
    const double b = TurnAngleDegrees(aPoint3, q2, aPoint5);
    // Bends of 0.1 degree or less count as straight, so that rounding in a nearly straight piece
    // cannot supply the opposite sign.
    return std::fabs(a) > 0.1 && std::fabs(b) > 0.1 && a * b < 0;
}

bool TIntersecting::IsLocalTopOrBottomLL(const TLineDouble& line1, const TLineDouble& line2,
                                         const TCoordinatePoint& TheCrossPoint) {
    // The first line has to end at the crossing; the second is taken to run on from there and its
    // start is not compared. Going (0, 0) to (5, 10) and then down to (10, 0) gives -10 * 10 =
    // -100, a change of vertical direction. A horizontal line makes the product 0 and the answer
    // false.
    if (!SamePointIntersecting(line1.Point2, TheCrossPoint)) return false;
    return (line1.Point1.Y - line1.Point2.Y) * (line2.Point1.Y - line2.Point2.Y) < 0;
}

bool TIntersecting::IsRedundantOnBetweenOffs(const TTrueTypePoint& aPoint1, const TTrueTypePoint& aPoint2,
                                             const TTrueTypePoint& aPoint3, const TTrueTypePoint& aPoint4,
                                             const TTrueTypePoint& aPoint5) {
    // Only an on-curve point between two off-curve points can go: TrueType places an implied
    // on-curve point midway between two consecutive off-curve ones, and that point takes over its
    // role.
    if (aPoint2.OnCurve || !aPoint3.OnCurve || aPoint4.OnCurve) return false;
    const TCoordinatePoint& p1 = aPoint1.Coordinate;
    const TCoordinatePoint& p2 = aPoint2.Coordinate;
    const TCoordinatePoint& p3 = aPoint3.Coordinate;
    const TCoordinatePoint& p4 = aPoint4.Coordinate;
    const TCoordinatePoint& p5 = aPoint5.Coordinate;
    // An extreme point of the run is kept.
    if (PointOnBoundingRect(BoxOf({p1, p2, p4, p5}), p3, 0.1)) return false;
    // The point must lie within 1 unit of the line through its two controls, or the tangent would
    // change direction there. Written as a negated comparison so that a NaN distance keeps the
    // point.
    if (!(DistancePointToLine(p3, TLineDouble{p2, p4}) < 1)) return false;
    // m is the implied point that would replace p3. Where the outer neighbour is itself off-curve,
    // the curve starts or ends at the implied point beside it, hence s and e.
    const TCoordinatePoint m = PointBetween(p2, p4);
    const TCoordinatePoint s = aPoint1.OnCurve ? p1 : PointBetween(p1, p2);
    // Compares the middle of the curve as it is with its middle after removal. An end point weighs
    // a quarter at t = 0.5, so the shift is a quarter of the distance from p3 to m: 1 unit off
    // shifts 0.25 and passes, 3 units off shifts 0.75 and fails.
    const double d1 = PointDistance(QuadraticPointAt(s, p2, p3, 0.5), QuadraticPointAt(s, p2, m, 0.5));
    const TCoordinatePoint e = aPoint5.OnCurve ? p5 : PointBetween(p4, p5);
    const double d2 = PointDistance(QuadraticPointAt(e, p4, p3, 0.5), QuadraticPointAt(e, p4, m, 0.5));
    return d1 < 0.5 && d2 < 0.5;
}

// Replaces the contents of aSolutions with the real roots, in no promised order and not limited to
// 0 to 1. When a is too small to divide by, the equation is solved as a quadratic, or as a linear
// one when b vanishes as well.
bool TIntersecting::SolveCubic(double a, double b, double c, double d, TSolutions& aSolutions) {
    aSolutions.clear();
    if (GreaterThanValue(std::fabs(a), 0.0001)) {
        // Dividing by a and putting t = y + s, with s = -b1 / 3, removes the square term and
        // leaves y^3 + p y + q = 0. The sign of delta then tells the cases apart: zero for a
        // repeated root, positive for one real root, negative for three.
        const double b1 = b / a, c1 = c / a, d1 = d / a;
        const double p = c1 - b1 * b1 / 3;
        const double q = b1 * (2 * b1 * b1 - 9 * c1) / 27 + d1;
        const double delta = q * q + 4 * p * p * p / 27;
        const double s = -b1 / 3;
        if (SameValueE7(delta, 0)) {
            // Here the equation is (y - 2h)(y + h)^2 = 0, so 2h is the single root and -h the
            // double one. For t^3 - 3t + 2 the values are q = 2 and h = -1, giving -2 and 1. With
            // q at 0 all roots coincide and the same value is appended twice.
            const double h = SameValueE7(q, 0) ? 0 : CubeRoot(-q / 2);
            aSolutions.push_back(2 * h + s);
            aSolutions.push_back(-h + s);
        } else if (delta > 0) {
            const double r = std::sqrt(delta);
            // The cube roots are taken of the exact values: a value within 1e-7 of 0 still
            // has a cube root of up to 0.005, and dropping it moves the root by as much.
            const double u = CubeRoot((r - q) / 2);
            const double v = CubeRoot((-q - r) / 2);
            aSolutions.push_back(u + v + s);
        } else {
            // A negative delta forces p below 0, so both square roots here are real. The three
            // roots are cosines a third of a turn apart: t^3 - t has p = -1 and q = 0, so phi is
            // 30 degrees and rho about 1.155, giving 1, -1 and 0.
            const double rho = 2 * std::sqrt(-p / 3);
            // Rounding can push the cosine a hair beyond [-1, 1].
            const double cosArg = std::clamp(-q / 2 * std::sqrt(-27 / (p * p * p)), -1.0, 1.0);
            const double phi = std::acos(cosArg) / 3;
            aSolutions.push_back(rho * std::cos(phi) + s);
            aSolutions.push_back(rho * std::cos(phi + 2 * M_PI / 3) + s);
            aSolutions.push_back(rho * std::cos(phi + 4 * M_PI / 3) + s);
        }
    } else if (SameValueE7(b, 0)) {
        // With c at 0 too there is no unknown left, and the result is empty and false even when d
        // is 0.
        if (!SameValueE7(c, 0)) aSolutions.push_back(-d / c);
    } else {
        // Unlike the cubic case, a double root is appended once here.
        const double delta = c * c - 4 * b * d;
        if (SameValueE7(delta, 0)) {
            aSolutions.push_back(-c / (2 * b));
        } else if (delta > 0) {
            aSolutions.push_back((-c - std::sqrt(delta)) / (2 * b));
            aSolutions.push_back((std::sqrt(delta) - c) / (2 * b));
        }
    }
    return !aSolutions.empty();
}

// Finds the foot of the perpendicular from aPoint and hands back aStart unchanged when there is
// none within the margin. A negative margin lifts the limit on distance and the test against the
// segment's box.
TNearestPointOnLineResult TIntersecting::FindNearestPointOnLine(const TLineDouble& TheLineDouble,
                                                                const TCoordinatePoint& aPoint, double aMargin,
                                                                const TNearestPointOnLineResult& aStart) {
    const TCoordinatePoint& a = TheLineDouble.Point1;
    const TCoordinatePoint& b = TheLineDouble.Point2;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    if (dx == 0 && dy == 0) return aStart;  // a degenerate line has no perpendicular
    const TLineDouble perpendicular{aPoint, {aPoint.X - dy, aPoint.Y + dx}};
    TCoordinatePoint foot;
    if (!IntersectingFullLines(perpendicular, TheLineDouble, foot)) return aStart;
    // The point, not the foot, is held against the segment's box grown by the margin, so the foot
    // may lie a little past an end. For the segment (0, 0) to (10, 0) with margin 3, the point
    // (12, 1) is accepted with the foot (12, 0).
    if (aMargin >= 0 && !PointInRectMargin(MakeBoundingBox(a, b), aPoint, aMargin)) return aStart;
    const double d = PointDistance(aPoint, foot);
    if (d <= aMargin || aMargin < 0) return {true, foot, d};
    return aStart;
}

TNearestPointOnBezierQuadraticResult TIntersecting::FindNearestPointOnBezierMargin(
    const TBezierQuadratic& TheBezier, const TCoordinatePoint& aPoint, double TStart, double TEnd, double aMargin,
    const TNearestPointOnBezierQuadraticResult& aStart) {
    TNearestPointOnBezierQuadraticResult result = aStart;
    // The distance of aStart is overwritten, so whatever is found within the margin replaces it.
    // When nothing is, the other fields of aStart come back with the distance 9999.
    result.Distance = 9999;
    auto offer = [&](const TCoordinatePoint& p, double t) {
        const double d = PointDistance(p, aPoint);
        if (d <= aMargin && d < result.Distance) result = {true, p, t, d};
    };
    const TLineDouble chord{TheBezier.PointA, TheBezier.PointC};
    // A control within 0.5 of the chord makes the curve count as straight, and the foot on the
    // chord is used. T is then given as 0.5 wherever the foot lies. If the chord gives no foot
    // within the margin, the exact solution below is still tried.
    const TNearestPointOnLineResult controlOnChord = FindNearestPointOnLine(chord, TheBezier.PointB, 0.5, {});
    if (controlOnChord.Found) {
        const TNearestPointOnLineResult foot = FindNearestPointOnLine(chord, aPoint, aMargin, {});
        if (foot.Found) {
            offer(foot.PointOnCurve, 0.5);
            return result;
        }
    }
    const TCoordinatePoint& A = TheBezier.PointA;
    const TCoordinatePoint& B = TheBezier.PointB;
    const TCoordinatePoint& C = TheBezier.PointC;
    // The curve is A + 2t d1 + t^2 d2. At the nearest point the offset from aPoint is
    // perpendicular to the tangent, so (dp + 2t d1 + t^2 d2) . (d1 + t d2) = 0. Multiplied out,
    // that is the cubic in t whose coefficients are passed to SolveCubic.
    const TCoordinatePoint d1{B.X - A.X, B.Y - A.Y};
    const TCoordinatePoint d2{A.X - 2 * B.X + C.X, A.Y - 2 * B.Y + C.Y};
    const TCoordinatePoint dp{A.X - aPoint.X, A.Y - aPoint.Y};
    auto dot = [](const TCoordinatePoint& u, const TCoordinatePoint& v) { return u.X * v.X + u.Y * v.Y; };
    TSolutions roots;
    SolveCubic(dot(d2, d2), 3 * dot(d1, d2), 2 * dot(d1, d1) + dot(dp, d2), dot(dp, d1), roots);
    for (double t : roots) {
        // Clamping is what brings in the end points. The distance grows without bound along the
        // extended curve both ways, so when an end is nearest there is a root at or beyond it, and
        // that root is moved onto the end.
        t = std::clamp(t, 0.0, 1.0);
        offer(QuadraticPointAt(TheBezier, t), t);
    }
    return result;
}

TNearestPointOnBezierQuadraticResult TIntersecting::FindNearestPointOnBezier(
    const TBezierQuadratic& TheBezier, const TCoordinatePoint& aPoint, double TStart, double TEnd,
    const TNearestPointOnBezierQuadraticResult& aStart) {
    return FindNearestPointOnBezierMargin(TheBezier, aPoint, TStart, TEnd, 3.0, aStart);
}

// Samples the interval at 41 parameters, then calls itself on one step either side of the best
// sample. Each pass narrows the step about twentyfold: from the range 0 to 1 it goes 0.025,
// 0.00125, 0.0000625, and stops there after three passes. Only the neighbourhood of the best
// coarse sample is refined.
TNearestPointOnBezierCubicResult TIntersecting::FindNearestPointOnBezierCubicMargin(
    const TBezierCubic& TheBezier, const TCoordinatePoint& aPoint, double TStart, double TEnd, double aMargin,
    const TNearestPointOnBezierCubicResult& aStart) {
    // A point farther than the margin from the box of the control points cannot be within it of
    // the curve, so the sampling is skipped. A negative margin means no limit and bypasses this.
    if (aMargin >= 0 && !PointInRectMargin(BezierCubicGlyfBoundingBox(TheBezier), aPoint, aMargin)) return aStart;
    const double step = (TEnd - TStart) / 40;
    TNearestPointOnBezierCubicResult local;
    bool haveLocal = false;
    double t = TStart;
    // 41 samples with the parameter accumulated in floating point; the count bound keeps
    // an empty or reversed interval from looping.
    for (int i = 0; i <= 40 && t <= TEnd; ++i, t += step) {
        const TCoordinatePoint p = CubicPointAt(TheBezier, t);
        const double d = PointDistance(p, aPoint);
        if (!haveLocal || d < local.Distance) {
            local = {true, p, t, d};
            haveLocal = true;
        }
        // An interval of zero width has one sample to offer; without this exit it would be
        // measured 41 times.
        if (!(step > 0)) break;
    }
    if (!haveLocal) return aStart;
    if (step > 0.0001) {
        // The coarse sample goes in as the start value, so the finer pass replaces it only with a
        // point that is strictly nearer.
        local = FindNearestPointOnBezierCubicMargin(TheBezier, aPoint, std::max(0.0, local.T - step),
                                                    std::min(1.0, local.T + step), aMargin, local);
    }
    // The result of an earlier search survives unless this one is strictly nearer, which lets a
    // caller chain searches over several curves by passing each result on.
    if ((local.Distance < aMargin || aMargin < 0) && (!aStart.Found || aStart.Distance > local.Distance)) return local;
    return aStart;
}

TNearestPointOnBezierCubicResult TIntersecting::FindNearestPointOnBezierCubic(
    const TBezierCubic& TheBezier, const TCoordinatePoint& aPoint, double TStart, double TEnd,
    const TNearestPointOnBezierCubicResult& aStart) {
    return FindNearestPointOnBezierCubicMargin(TheBezier, aPoint, TStart, TEnd, 3.0, aStart);
}

bool TIntersecting::IntersectingFullLines(const TLineDouble& line1, const TLineDouble& line2,
                                          TCoordinatePoint& TheCrossPoint) {
    bool sameLine = false;
    return IntersectingFullLines(line1, line2, TheCrossPoint, sameLine);
}

// Crosses two endless lines by the cross product o of their directions. Parallel lines return
// false, except when they are one line: that returns true, with the start of line2 as the
// crossing. TheCrossPoint is written in either case, so its value means nothing after a false
// result.
bool TIntersecting::IntersectingFullLines(const TLineDouble& line1, const TLineDouble& line2,
                                          TCoordinatePoint& TheCrossPoint, bool& SameLine) {
    const double x1 = line1.Point1.X, y1 = line1.Point1.Y, x2 = line1.Point2.X, y2 = line1.Point2.Y;
    const double x3 = line2.Point1.X, y3 = line2.Point1.Y, x4 = line2.Point2.X, y4 = line2.Point2.Y;
    SameLine = PointsCollinear(line1.Point1, line1.Point2, line2.Point1) &&
               PointsCollinear(line1.Point1, line1.Point2, line2.Point2);
    // o grows with the lengths of both lines as well as the angle between them, so very short
    // lines can count as parallel although their directions differ.
    const double o = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
    if (SameValueE7(o, 0)) {
        TheCrossPoint = SameLine ? line2.Point1 : line2.Point2;
        return SameLine;
    }
    // m is the crossing's place along line1. For (0, 0) to (10, 0) and (5, -5) to (5, 5), o is 100
    // and m is 50 / 100 = 0.5, so the crossing is (5, 0).
    const double m = ((y1 - y3) * (x4 - x3) - (x1 - x3) * (y4 - y3)) / o;
    TheCrossPoint = {x1 + m * (x2 - x1), y1 + m * (y2 - y1)};
    return true;
}

TIntersectingData TIntersecting::IntersectingBezierWithCircle(const TBezierQuadratic& TheBezier,
                                                              const TCoordinatePoint& aCircleMid,
                                                              double aCircleRadius) {
    TIntersectingData data;
    QuadraticCircleSearch(data, TheBezier, 0, 1, aCircleMid, aCircleRadius);
    return data;
}

TIntersectingData TIntersecting::IntersectingBezierCubicWithCircle(const TBezierCubic& TheBezier,
                                                                   const TCoordinatePoint& aCircleMid,
                                                                   double aCircleRadius) {
    TIntersectingData data;
    CubicCircleSearch(data, TheBezier, 0, 1, aCircleMid, aCircleRadius);
    return data;
}

// --- match collectors ---

bool TIntersectingMatchLineBezier::IsEqual(const TIntersectingMatchLineBezier& aOther) const {
    return std::fabs(CrossT - aOther.CrossT) <= 0.01 && TIntersecting::SamePoint(CrossPoint, aOther.CrossPoint, 0.01);
}

bool TIntersectingMatchBeziers::IsEqual(const TIntersectingMatchBeziers& aOther) const {
    return std::fabs(CrossT1 - aOther.CrossT1) <= 0.01 && std::fabs(CrossT2 - aOther.CrossT2) <= 0.01 &&
           TIntersecting::SamePoint(CrossPoint, aOther.CrossPoint, 0.01);
}

void TIntersectingLineBezier::AddMatch(double aCrossT, const TCoordinatePoint& aCrossPoint) {
    const TIntersectingMatchLineBezier n{aCrossPoint, aCrossT};
    // Neighbouring flat pieces report one crossing twice, a few ulps or a piece width
    // apart. With two or three matches held such a repeat would take a slot of its own and
    // push a distinct crossing out; it is merged at once instead, keeping the match that
    // the consolidation would keep (the smaller parameter in the curve's first half, the
    // larger in its second).
    if (Match.size() >= 2) {
        for (TIntersectingMatchLineBezier& m : Match) {
            if (!(std::fabs(m.CrossT - aCrossT) <= 0.01 && PointDistance(m.CrossPoint, aCrossPoint) < 0.5)) continue;
            // Near the start the lower parameter wins, near the end the higher, so a hit at
            // exactly 0 or 1 displaces its neighbour. Replacing a match can change its place,
            // hence the sort; the cases below need the list in order of CrossT.
            const bool keepLower = std::min(m.CrossT, aCrossT) < 0.5;
            if (keepLower ? aCrossT < m.CrossT : aCrossT > m.CrossT) m = n;
            std::stable_sort(Match.begin(), Match.end(),
                             [](const auto& a, const auto& b) { return a.CrossT < b.CrossT; });
            return;
        }
    }
    switch (Match.size()) {
    case 0: Match.push_back(n); break;
    case 1:
        // With a single match held, only a point within 0.001 on both axes counts as a repeat, far
        // stricter than the 0.5 above. A looser repeat is stored and left for Consolidate to
        // merge.
        if (Exists(aCrossT, aCrossPoint)) {
            // A repeated hit near the end keeps the larger parameter, near the start the smaller.
            if ((aCrossT > 0.5) != (Match[0].CrossT > aCrossT)) Match[0] = n;
        } else if (Match[0].CrossT > aCrossT) {
            Match.insert(Match.begin(), n);
        } else {
            Match.push_back(n);
        }
        break;
    case 2:
        if (Match[0].CrossT > aCrossT) Match.insert(Match.begin(), n);
        else if (aCrossT > Match[1].CrossT) Match.push_back(n);
        else Match.insert(Match.begin() + 1, n);
        break;
    default:
        // With three matches held, one beyond either end of their range replaces the first or
        // last, and one between them is dropped. The list therefore never exceeds three.
        if (Match[0].CrossT > aCrossT) Match[0] = n;
        else if (aCrossT > Match[2].CrossT) Match[2] = n;
        break;
    }
}

bool TIntersectingLineBezier::Exists(double aCrossT, const TCoordinatePoint& aCrossPoint) const {
    return std::any_of(Match.begin(), Match.end(), [&](const TIntersectingMatchLineBezier& m) {
        return std::fabs(m.CrossT - aCrossT) <= 0.01 && TIntersecting::SamePointEx(m.CrossPoint, aCrossPoint);
    });
}

// A null list excludes nothing. The matches are walked from the back, so that erasing one leaves
// the indexes still to be visited unchanged.
void TIntersectingLineBezier::Exclude(const TCoordinateList* aExcludes) {
    if (!aExcludes) return;
    for (const TCoordinatePoint& p : *aExcludes)
        for (int32_t i = static_cast<int32_t>(Match.size()) - 1; i >= 0; --i)
            if (TIntersecting::SamePointEx(Match[i].CrossPoint, p)) Match.erase(Match.begin() + i);
}

namespace {

inline bool AtZeroOrOne(double t) { return SameValueE7(t, 0) || SameValueE7(t, 1); }

} // namespace

void TIntersectingLineBezier::Consolidate(bool aOnlyHeadOrTail) {
    // A lone match is kept as it is, even when only matches at the head or tail are wanted and it
    // lies elsewhere.
    if (Match.size() <= 1) return;
    if (aOnlyHeadOrTail)
        for (int32_t i = static_cast<int32_t>(Match.size()) - 1; i >= 0; --i)
            if (!AtZeroOrOne(Match[i].CrossT)) Match.erase(Match.begin() + i);
    if (Match.size() <= 1) return;
    std::stable_sort(Match.begin(), Match.end(),
                     [](const auto& a, const auto& b) { return a.CrossT < b.CrossT; });
    // Of two neighbours closer than 0.5, the lower is kept in the first half of the curve and the
    // higher in the second: 0 wins over 0.004, and 1 over 0.996. Going backwards means that the
    // survivor is compared with the match before it next, so a whole run shrinks to one.
    for (int32_t i = static_cast<int32_t>(Match.size()) - 2; i >= 0; --i) {
        if (PointDistance(Match[i].CrossPoint, Match[i + 1].CrossPoint) >= 0.5) continue;
        if (Match[i].CrossT < 0.5) Match.erase(Match.begin() + i + 1);
        else Match.erase(Match.begin() + i);
    }
}

void TIntersectingBeziers::AddMatch(double aCrossT1, double aCrossT2, const TCoordinatePoint& aCrossPoint) {
    // The product of the two parameters becomes the Score by which Consolidate orders matches.
    // Unlike the collector for lines, this one takes any number and does not look for repeats
    // here.
    Match.push_back({aCrossPoint, aCrossT1, aCrossT2, aCrossT1 * aCrossT2});
}

bool TIntersectingBeziers::Exists(double aCrossT1, double aCrossT2, const TCoordinatePoint& aCrossPoint) const {
    return std::any_of(Match.begin(), Match.end(), [&](const TIntersectingMatchBeziers& m) {
        return std::fabs(m.CrossT1 - aCrossT1) <= 0.01 && std::fabs(m.CrossT2 - aCrossT2) <= 0.01 &&
               TIntersecting::SamePointEx(m.CrossPoint, aCrossPoint);
    });
}

void TIntersectingBeziers::Exclude(const TCoordinateList* aExcludes) {
    if (!aExcludes) return;
    for (const TCoordinatePoint& p : *aExcludes)
        for (int32_t i = static_cast<int32_t>(Match.size()) - 1; i >= 0; --i)
            if (TIntersecting::SamePointEx(Match[i].CrossPoint, p)) Match.erase(Match.begin() + i);
}

void TIntersectingBeziers::Consolidate(bool aOnlyHeadOrTail) {
    if (Match.size() <= 1) return;
    // It is enough that one of the two curves is met at its own head or tail; a match is dropped
    // when both parameters are inside.
    if (aOnlyHeadOrTail)
        for (int32_t i = static_cast<int32_t>(Match.size()) - 1; i >= 0; --i)
            if (!AtZeroOrOne(Match[i].CrossT1) && !AtZeroOrOne(Match[i].CrossT2)) Match.erase(Match.begin() + i);
    if (Match.size() <= 1) return;
    std::stable_sort(Match.begin(), Match.end(), [](const auto& a, const auto& b) { return a.Score < b.Score; });
    // Works on neighbours in Score order. The limit 0.25 is 0.5 * 0.5, the counterpart of the
    // middle of a single curve: below it the lower Score is kept, from there on the higher, so (1,
    // 1) wins over a copy just before it.
    for (int32_t i = static_cast<int32_t>(Match.size()) - 2; i >= 0; --i) {
        if (PointDistance(Match[i].CrossPoint, Match[i + 1].CrossPoint) >= 0.5) continue;
        if (Match[i].Score < 0.25) Match.erase(Match.begin() + i + 1);
        else Match.erase(Match.begin() + i);
    }
}

// --- segment crossings ---

bool TIntersecting::IntersectingLines(const TLineDouble& aLine1, const TLineDouble& aLine2,
                                      const TCoordinateList* aExcludes, TCoordinatePoint& aCrossPoint) {
    // Without a list nothing is excluded. An excluded point does not end the search; the next
    // candidate is tried.
    auto excluded = [&](const TCoordinatePoint& p) { return aExcludes && aExcludes->HasEqual(p); };
    const TCoordinatePoint& p1 = aLine1.Point1;
    const TCoordinatePoint& p2 = aLine1.Point2;
    const TCoordinatePoint& p3 = aLine2.Point1;
    const TCoordinatePoint& p4 = aLine2.Point2;
    // A shared end point.
    for (const TCoordinatePoint* p : {&p1, &p2}) {
        if (excluded(*p)) continue;
        // Shared ends are answered first, so they come back as the exact stored point instead of a
        // computed crossing that carries rounding.
        if ((p->IsEqual(p3) && !excluded(p3)) || (p->IsEqual(p4) && !excluded(p4))) {
            aCrossPoint = *p;
            return true;
        }
    }
    const TDoubleRect box1 = MakeBoundingBox(p1, p2);
    const TDoubleRect box2 = MakeBoundingBox(p3, p4);
    // Segments whose boxes lie apart cannot meet. The margin keeps horizontal and vertical
    // segments, whose boxes have no thickness, from being parted by rounding.
    if (!OverlappingBoundingBoxesReal(BoundingBoxAddMargin(box1, 1e-7), box2)) return false;
    TCoordinatePoint cross;
    bool sameLine = false;
    const bool meet = IntersectingFullLines(aLine1, aLine2, cross, sameLine);
    if (!meet) return false;
    // A true result from IntersectingFullLines covers both a real crossing and two segments on one
    // line. The cross product is taken again to tell them apart, since the second case has no
    // single crossing point.
    const double o = (p2.X - p1.X) * (p4.Y - p3.Y) - (p2.Y - p1.Y) * (p4.X - p3.X);
    if (!SameValueE7(o, 0)) {
        // The crossing belongs to the endless lines. Being on its line already, it lies on the
        // segment when it falls in the segment's box, which is checked for both with 0.0001 to
        // spare.
        if (!PointInRectMargin(box1, cross, 0.0001) || !PointInRectMargin(box2, cross, 0.0001)) return false;
        if (excluded(cross)) return false;
        aCrossPoint = cross;
        return true;
    }
    // One line: the common part of the two segments, along x or, for a vertical
    // segment, along y.
    const bool alongY = std::fabs(p1.X - p2.X) < 0.001;
    auto key = [&](const TCoordinatePoint& p) { return alongY ? p.Y : p.X; };
    const TCoordinatePoint& low1 = key(p1) <= key(p2) ? p1 : p2;
    const TCoordinatePoint& high1 = key(p1) <= key(p2) ? p2 : p1;
    const TCoordinatePoint& low2 = key(p3) <= key(p4) ? p3 : p4;
    const TCoordinatePoint& high2 = key(p3) <= key(p4) ? p4 : p3;
    // The common part runs from the larger of the two low ends to the smaller of the two high
    // ends. For 0 to 10 and 4 to 20 that is 4 to 10: the point at 4 is reported, or the one at 10
    // when 4 is excluded. One point stands for the whole stretch.
    const TCoordinatePoint start = key(low1) >= key(low2) ? low1 : low2;
    const TCoordinatePoint end = key(high1) <= key(high2) ? high1 : high2;
    // Segments that merely touch end to end have no length in common; that meeting was already
    // tried as a shared end point above.
    if (!(key(end) > key(start))) return false;
    if (!excluded(start)) {
        aCrossPoint = start;
        return true;
    }
    if (!excluded(end)) {
        aCrossPoint = end;
        return true;
    }
    return false;
}

namespace {

// Every search gives up beyond this depth or after visiting this many pieces: enough
// for any pair of finite curves, and a bound for coincident curves.
constexpr int kMaxSearchDepth = 40;
// When the budget runs out, the search stops going deeper and the matches found so far are kept.
constexpr int kMaxSearchPieces = 200000;

// One budget serves a whole search, since the recursion shares the object that holds it. Spent
// must be called once per piece because the call itself does the counting; a piece beyond the
// depth limit is refused without being counted.
struct TSearchBudget {
    int Pieces = 0;
    bool Spent(int aDepth) { return aDepth > kMaxSearchDepth || ++Pieces > kMaxSearchPieces; }
};

// Checked before a search starts, because comparisons with NaN are false: box tests could then
// fail to drop any piece, and the halving would go on until the budget is used up.
inline bool Finite(const TCoordinatePoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }
inline bool Finite(const TLineDouble& l) { return Finite(l.Point1) && Finite(l.Point2); }
inline bool Finite(const TBezierQuadratic& q) { return Finite(q.PointA) && Finite(q.PointB) && Finite(q.PointC); }
inline bool Finite(const TBezierCubic& c) {
    return Finite(c.PointA) && Finite(c.PointB) && Finite(c.PointC) && Finite(c.PointD);
}

// A point within 2e-7 of a segment.
inline bool OnSegment(const TCoordinatePoint& p, const TLineDouble& aLine) {
    return TIntersecting::DistancePointToLineEx(p, aLine) <= 2e-7;
}

// Overloads under one name let the templates ask for the box of either curve type. The box of the
// control points contains the curve, so dropping a piece by it cannot lose a crossing.
TDoubleRect ControlBox(const TBezierQuadratic& q) { return TIntersecting::BezierGlyfBoundingBox(q); }
TDoubleRect ControlBox(const TBezierCubic& c) { return TIntersecting::BezierCubicGlyfBoundingBox(c); }

// The control-point boxes, each grown by 1e-5, overlap or touch.
template <typename C1, typename C2>
bool ControlBoxesOverlap(const C1& c1, const C2& c2) {
    return TIntersecting::OverlappingBoundingBoxesReal(TIntersecting::BoundingBoxAddMargin(ControlBox(c1), 1e-5),
                                                       TIntersecting::BoundingBoxAddMargin(ControlBox(c2), 1e-5));
}

// Compares the box with the segment's own box, and touching counts as meeting. A slanted segment
// passing a corner of the box is not recognised as beside it; TLineSide settles such cases.
bool BoxBesideLine(const TDoubleRect& b, const TLineDouble& l) {
    const double minX = std::min(l.Point1.X, l.Point2.X), maxX = std::max(l.Point1.X, l.Point2.X);
    const double minY = std::min(l.Point1.Y, l.Point2.Y), maxY = std::max(l.Point1.Y, l.Point2.Y);
    return b.Right < minX || b.Left > maxX || b.Bottom < minY || b.Top > maxY;
}

// Gives the search templates one set of names for quadratics, as TCubicCurve does for cubics. Both
// must offer the same members, since the templates call them without knowing the curve type.
struct TQuadraticCurve {
    using Curve = TBezierQuadratic;
    static constexpr int cPoints = 3;
    // The control points are read as an array beginning at PointA, so the curve type must keep
    // them next to each other and in order, as many as cPoints says.
    static const TCoordinatePoint* Points(const Curve& c) { return &c.PointA; }
    static const TCoordinatePoint& Start(const Curve& c) { return c.PointA; }
    static const TCoordinatePoint& End(const Curve& c) { return c.PointC; }
    static bool IsFlat(const Curve& c, double dt) { return TIntersecting::Flat(c, dt); }
    static void Split(const Curve& c, Curve& l, Curve& r) { TIntersecting::SubDivideBezier(c, l, r); }
    static bool Straight(const Curve& c) { return IsStraightQuadratic(c); }
    static bool MeetsLine(const Curve& c, const TLineDouble& l) {
        return TIntersecting::OverlappingBoundingBoxAndLine(c, l);
    }
};

struct TCubicCurve {
    using Curve = TBezierCubic;
    static constexpr int cPoints = 4;
    static const TCoordinatePoint* Points(const Curve& c) { return &c.PointA; }
    static const TCoordinatePoint& Start(const Curve& c) { return c.PointA; }
    static const TCoordinatePoint& End(const Curve& c) { return c.PointD; }
    static bool IsFlat(const Curve& c, double dt) { return TIntersecting::FlatCubic(c, dt); }
    static void Split(const Curve& c, Curve& l, Curve& r) { TIntersecting::SubDivideBezierCubic(c, l, r); }
    static bool Straight(const Curve& c) { return IsStraightCubic(c); }
    static bool MeetsLine(const Curve& c, const TLineDouble& l) {
        return TIntersecting::OverlappingBoundingBoxBezierCubicAndLine(c, l);
    }
};

// The side of a line a piece of curve lies on. Every point of the piece and of its
// halves lies in the hull of its control points, and every half of the line lies on the
// line, so a piece whose control points all lie on one side of the line, farther than
// Margin, meets none of the halves there: no flat piece it splits into comes within 1e-4
// of the line (the widest tolerance of the segment crossing) and no half of the line is
// short enough for the collinearity test (cross product 1e-7) to take it for the same line.
struct TLineSide {
    TCoordinatePoint Origin;
    double DX = 0, DY = 0;
    double Margin = -1;  // cross-product units; negative: never apart

    explicit TLineSide(const TLineDouble& aLine) : Origin(aLine.Point1) {
        DX = aLine.Point2.X - aLine.Point1.X;
        DY = aLine.Point2.Y - aLine.Point1.Y;
        // A line without length has no sides. Margin then stays negative, and Apart drops nothing.
        const double length = std::sqrt(DX * DX + DY * DY);
        // The halves are never shorter than 0.05 (or the whole line, when that is shorter).
        if (length > 0) Margin = std::max(1e-3 * length, 1e-6 * length / std::min(length, 0.05));
    }
    template <typename T>
    bool Apart(const typename T::Curve& c) const {
        if (Margin < 0) return false;
        const TCoordinatePoint* p = T::Points(c);
        bool left = true, right = true;
        for (int i = 0; i < T::cPoints; ++i) {
            // The cross product is the point's signed distance from the line times the line's
            // length. That is why Margin carries the length too: for a line of length 10 it is
            // 0.01, which means a distance of 0.001.
            const double cross = DX * (p[i].Y - Origin.Y) - DY * (p[i].X - Origin.X);
            left = left && cross > Margin;
            right = right && cross < -Margin;
        }
        return left || right;
    }
};

// Halves curve and segment together and treats each flat piece of curve as its chord. Side is
// built once for the full line and stays valid for its halves, which lie on the same line. A match
// found on a chord gets the middle of the piece's parameter range, so its precision is that of the
// flat piece.
template <typename T>
struct TLineCurveSearch {
    const TCoordinateList* Excludes;
    TIntersectingLineBezier& Result;
    TLineSide Side;
    TSearchBudget Budget;

    void Run(const typename T::Curve& piece, double t0, double t1, const TLineDouble& seg, int depth) {
        if (Budget.Spent(depth)) return;
        // The two tests complement each other: the boxes drop pieces away from this half of the
        // segment, and Side drops those lying wholly to one side of a slanted line whose boxes
        // still overlap.
        if (!T::MeetsLine(piece, seg)) return;
        if (Side.template Apart<T>(piece)) return;
        if (T::IsFlat(piece, t1 - t0)) {
            // The curve's own ends are reported with exactly 0 or 1, where the chord crossing
            // below would give the middle of the piece. The same meeting may be found both ways;
            // the collector merges the two. Excluded ends are removed by the caller of Run.
            if (SameValueE7(t0, 0) && OnSegment(T::Start(piece), seg)) Result.AddMatch(0, T::Start(piece));
            if (SameValueE7(t1, 1) && OnSegment(T::End(piece), seg)) Result.AddMatch(1, T::End(piece));
            TCoordinatePoint cross;
            if (TIntersecting::IntersectingLines(seg, TLineDouble{T::Start(piece), T::End(piece)}, Excludes, cross))
                Result.AddMatch((t0 + t1) / 2, cross);
            return;
        }
        typename T::Curve left, right;
        T::Split(piece, left, right);
        const double tm = (t0 + t1) / 2;
        const double dx = seg.Point2.X - seg.Point1.X, dy = seg.Point2.Y - seg.Point1.Y;
        // A segment shorter than 0.1 is not halved any more, only the curve is. This keeps the
        // halves at 0.05 or longer, which the margin of TLineSide counts on.
        if (dx * dx + dy * dy < 0.01) {
            Run(left, t0, tm, seg, depth + 1);
            Run(right, tm, t1, seg, depth + 1);
            return;
        }
        const TCoordinatePoint mid = TIntersecting::PointBetween(seg.Point1, seg.Point2);
        const TLineDouble s1{seg.Point1, mid}, s2{mid, seg.Point2};
        // Either half of the curve can meet either half of the segment, so all four pairs are
        // followed. The order is not free: the collector holds three matches at most, so the order
        // of arrival can decide which ones stay.
        Run(left, t0, tm, s1, depth + 1);
        Run(right, tm, t1, s2, depth + 1);
        Run(right, tm, t1, s1, depth + 1);
        Run(left, t0, tm, s2, depth + 1);
    }
};

template <typename T>
void LineCurveIntersection(const typename T::Curve& aCurve, const TLineDouble& aLine, const TCoordinateList* aExcludes,
                           TIntersectingLineBezier& aResult) {
    if (!Finite(aCurve) || !Finite(aLine)) return;
    bool headOrTail = false;
    // A straight curve is compared by its ends first. With the same two ends as the line, in
    // either order, the two coincide and nothing is reported. Otherwise curve ends lying on the
    // line are the answer if any is left after the exclusions.
    if (T::Straight(aCurve)) {
        const TCoordinatePoint& a = T::Start(aCurve);
        const TCoordinatePoint& e = T::End(aCurve);
        if ((a.IsEqual(aLine.Point1) && e.IsEqual(aLine.Point2)) || (a.IsEqual(aLine.Point2) && e.IsEqual(aLine.Point1)))
            return;
        if (OnSegment(a, aLine)) aResult.AddMatch(0, a);
        if (OnSegment(e, aLine)) aResult.AddMatch(1, e);
        aResult.Exclude(aExcludes);
        if (aResult.FoundIt()) return;
        // No end lay on the line, so the search looks for a crossing. If it yields several
        // matches, Consolidate keeps just those at the curve's head or tail.
        headOrTail = true;
    }
    TLineCurveSearch<T> search{aExcludes, aResult, TLineSide(aLine), {}};
    search.Run(aCurve, 0, 1, aLine, 0);
    // Merging comes before excluding, because Exclude compares within 0.001 while repeats may lie
    // up to 0.5 apart. In the other order, an excluded point could be removed and its near copy
    // left behind as a match.
    aResult.Consolidate(headOrTail);
    aResult.Exclude(aExcludes);
}

// Halves whichever curve is not yet flat, both when neither is, and crosses the chords once both
// are. A flat piece is kept whole while the other goes on splitting, which avoids multiplying
// pairs without need.
template <typename T1, typename T2>
struct TCurveCurveSearch {
    const TCoordinateList* Excludes;
    TIntersectingBeziers& Result;
    TSearchBudget Budget;

    void Run(const typename T1::Curve& q1, double s0, double s1, const typename T2::Curve& q2, double t0, double t1,
             int depth) {
        if (Budget.Spent(depth)) return;
        if (!ControlBoxesOverlap(q1, q2)) return;
        const bool flat1 = T1::IsFlat(q1, s1 - s0);
        const double sm = (s0 + s1) / 2, tm = (t0 + t1) / 2;
        const bool flat2 = T2::IsFlat(q2, t1 - t0);
        if (!flat1) {
            typename T1::Curve l1, r1;
            T1::Split(q1, l1, r1);
            if (!flat2) {
                typename T2::Curve l2, r2;
                T2::Split(q2, l2, r2);
                Run(l1, s0, sm, l2, t0, tm, depth + 1);
                Run(r1, sm, s1, l2, t0, tm, depth + 1);
                Run(l1, s0, sm, r2, tm, t1, depth + 1);
                Run(r1, sm, s1, r2, tm, t1, depth + 1);
            } else {
                Run(l1, s0, sm, q2, t0, t1, depth + 1);
                Run(r1, sm, s1, q2, t0, t1, depth + 1);
            }
            return;
        }
        if (!flat2) {
            typename T2::Curve l2, r2;
            T2::Split(q2, l2, r2);
            Run(q1, s0, s1, l2, t0, tm, depth + 1);
            Run(q1, s0, s1, r2, tm, t1, depth + 1);
            return;
        }
        const TCoordinatePoint& a1 = T1::Start(q1);
        const TCoordinatePoint& c1 = T1::End(q1);
        const TCoordinatePoint& a2 = T2::Start(q2);
        const TCoordinatePoint& c2 = T2::End(q2);
        const TLineDouble k1{a1, c1}, k2{a2, c2};
        // A piece holding a curve's true end is recognised by its parameter range. Ends that
        // coincide give exact pairs such as (0, 1); an end lying on an inner piece of the other
        // curve gives that piece's middle parameter instead.
        const bool start1 = SameValueE7(s0, 0), end1 = SameValueE7(s1, 1);
        const bool start2 = SameValueE7(t0, 0), end2 = SameValueE7(t1, 1);
        const bool atEnd2 = start2 || end2;
        if (start1) {
            if (start2 && a1.IsEqual(a2)) Result.AddMatch(0, 0, a1);
            if (end2 && a1.IsEqual(c2)) Result.AddMatch(0, 1, a1);
            if (!atEnd2 && OnSegment(a1, k2)) Result.AddMatch(0, tm, a1);
        }
        if (end1) {
            if (start2 && c1.IsEqual(a2)) Result.AddMatch(1, 0, c1);
            if (end2 && c1.IsEqual(c2)) Result.AddMatch(1, 1, c1);
            if (!atEnd2 && OnSegment(c1, k2)) Result.AddMatch(1, tm, c1);
        }
        // The ends of the second curve are tested against inner pieces of the first only, as
        // meetings of two ends were handled just above. Any other contact is left to the chord
        // crossing below.
        if (!start1 && !end1) {
            if (start2 && OnSegment(a2, k1)) Result.AddMatch(sm, 0, a2);
            if (end2 && OnSegment(c2, k1)) Result.AddMatch(sm, 1, c2);
        }
        TCoordinatePoint cross;
        if (TIntersecting::IntersectingLines(k1, k2, Excludes, cross)) Result.AddMatch(sm, tm, cross);
    }
};

template <typename T1, typename T2>
void RunCurveCurve(const typename T1::Curve& c1, const typename T2::Curve& c2, const TCoordinateList* aExcludes,
                   TIntersectingBeziers& aResult, bool aHeadOrTail) {
    TCurveCurveSearch<T1, T2> search{aExcludes, aResult, {}};
    search.Run(c1, 0, 1, c2, 0, 1, 0);
    aResult.Consolidate(aHeadOrTail);
    aResult.Exclude(aExcludes);
}

// Both straight with the same ends (either order): nothing to report. Sets aHeadOrTail
// when both are straight otherwise.
template <typename T1, typename T2>
bool SameStraightCurves(const typename T1::Curve& c1, const typename T2::Curve& c2, bool& aHeadOrTail) {
    aHeadOrTail = false;
    if (!T1::Straight(c1) || !T2::Straight(c2)) return false;
    const TCoordinatePoint& a1 = T1::Start(c1);
    const TCoordinatePoint& e1 = T1::End(c1);
    const TCoordinatePoint& a2 = T2::Start(c2);
    const TCoordinatePoint& e2 = T2::End(c2);
    if ((a1.IsEqual(a2) && e1.IsEqual(e2)) || (a1.IsEqual(e2) && e1.IsEqual(a2))) return true;
    // Two straight curves with different ends are still searched, but of several matches only
    // those at an end of one of the curves are to be kept by Consolidate.
    aHeadOrTail = true;
    return false;
}

} // namespace

void TIntersecting::IntersectingBezierWithDoubleLine(const TBezierQuadratic& aBezier, const TLineDouble& aLine,
                                                     const TCoordinateList* aExcludes, TCoordinateList*,
                                                     TIntersectingLineBezier& aIntersectingLineBezier) {
    LineCurveIntersection<TQuadraticCurve>(aBezier, aLine, aExcludes, aIntersectingLineBezier);
}

void TIntersecting::IntersectingBezierCubicWithDoubleLine(const TBezierCubic& aBezier, const TLineDouble& aLine,
                                                          const TCoordinateList* aExcludes, TCoordinateList*,
                                                          TIntersectingLineBezier& aIntersectingLineBezier) {
    LineCurveIntersection<TCubicCurve>(aBezier, aLine, aExcludes, aIntersectingLineBezier);
}

void TIntersecting::IntersectingBeziers(const TBezierQuadratic& aBezier1, const TBezierQuadratic& aBezier2,
                                        const TCoordinateList* aExcludes, TCoordinateList*,
                                        TIntersectingBeziers& aIntersectingBeziers) {
    if (!Finite(aBezier1) || !Finite(aBezier2)) return;
    bool headOrTail = false;
    if (SameStraightCurves<TQuadraticCurve, TQuadraticCurve>(aBezier1, aBezier2, headOrTail)) return;
    const auto& [a1, b1, c1] = aBezier1;
    const auto& [a2, b2, c2] = aBezier2;
    if (SamePointEx(c1, a2) && SamePointEx(b1, b2) && SamePointEx(a1, c2)) return;  // one is the other reversed
    // Two tiny curves with the same end, or two identical curves, get the single match (1, 1) at
    // their end. Searching them would find contact all along the way and spend the budget on
    // pieces that never part.
    if ((SamePointEx(c1, c2) && aBezier1.Length() < 0.1 && aBezier2.Length() < 0.1) ||
        (SamePointEx(a1, a2) && SamePointEx(b1, b2) && SamePointEx(c1, c2))) {
        aIntersectingBeziers.AddMatch(1, 1, c1);
        aIntersectingBeziers.Consolidate(headOrTail);
        aIntersectingBeziers.Exclude(aExcludes);
        return;
    }
    RunCurveCurve<TQuadraticCurve, TQuadraticCurve>(aBezier1, aBezier2, aExcludes, aIntersectingBeziers, headOrTail);
}

void TIntersecting::IntersectingBeziersCubic(const TBezierCubic& aBezier1, const TBezierCubic& aBezier2,
                                             const TCoordinateList* aExcludes, TCoordinateList*,
                                             TIntersectingBeziers& aIntersectingBeziers) {
    if (!Finite(aBezier1) || !Finite(aBezier2)) return;
    bool headOrTail = false;
    if (SameStraightCurves<TCubicCurve, TCubicCurve>(aBezier1, aBezier2, headOrTail)) return;
    const auto& [a1, b1, c1, d1] = aBezier1;
    const auto& [a2, b2, c2, d2] = aBezier2;
    // A cubic and its own reverse are one path and report nothing, while two equal cubics in the
    // same direction report their common end.
    if (SamePointEx(d1, a2) && SamePointEx(c1, b2) && SamePointEx(b1, c2) && SamePointEx(a1, d2)) return;
    if (SamePointEx(a1, a2) && SamePointEx(b1, b2) && SamePointEx(c1, c2) && SamePointEx(d1, d2)) {
        aIntersectingBeziers.AddMatch(1, 1, d1);
        aIntersectingBeziers.Consolidate(headOrTail);
        aIntersectingBeziers.Exclude(aExcludes);
        return;
    }
    RunCurveCurve<TCubicCurve, TCubicCurve>(aBezier1, aBezier2, aExcludes, aIntersectingBeziers, headOrTail);
}

void TIntersecting::IntersectingBezierQuadraticCubic(const TBezierQuadratic& aBezier1, const TBezierCubic& aBezier2,
                                                     const TCoordinateList* aExcludes, TCoordinateList*,
                                                     TIntersectingBeziers& aIntersectingBeziers) {
    if (!Finite(aBezier1) || !Finite(aBezier2)) return;
    bool headOrTail = false;
    if (SameStraightCurves<TQuadraticCurve, TCubicCurve>(aBezier1, aBezier2, headOrTail)) return;
    // This pair has no shortcut for curves that cover the same path, so there the limits on depth
    // and pieces are what bound the search.
    RunCurveCurve<TQuadraticCurve, TCubicCurve>(aBezier1, aBezier2, aExcludes, aIntersectingBeziers, headOrTail);
}

bool TIntersecting::OverlappingBoundingBoxes(const TBezierQuadratic& TheBezier1, const TBezierQuadratic& TheBezier2) {
    return ControlBoxesOverlap(TheBezier1, TheBezier2);
}

bool TIntersecting::OverlappingBoundingBoxesCubic(const TBezierCubic& TheBezier1, const TBezierCubic& TheBezier2) {
    return ControlBoxesOverlap(TheBezier1, TheBezier2);
}

bool TIntersecting::OverlappingBoundingBoxesQuadraticCubic(const TBezierQuadratic& TheBezier1,
                                                           const TBezierCubic& TheBezier2) {
    return ControlBoxesOverlap(TheBezier1, TheBezier2);
}

bool TIntersecting::OverlappingBoundingBoxAndLine(const TBezierQuadratic& TheBezier,
                                                  const TLineDouble& TheLineDouble) {
    return !BoxBesideLine(BoundingBoxAddMargin(ControlBox(TheBezier), 1e-5), TheLineDouble);
}

bool TIntersecting::OverlappingBoundingBoxBezierCubicAndLine(const TBezierCubic& TheBezier,
                                                             const TLineDouble& TheLineDouble) {
    // The margin is 0.001, against 1e-5 for quadratics, so cubic pieces slightly farther from the
    // line are still followed.
    return !BoxBesideLine(BoundingBoxAddMargin(ControlBox(TheBezier), 0.001), TheLineDouble);
}

// Decides whether two corners, each with its vertex at Point2, touch without crossing. Only the
// directions of the arms count; that the vertices meet is for the caller to know. If any two arms
// share a direction the answer is false.
bool TIntersecting::TouchingCrossAreas(const TCrossArea& aArea1, const TCrossArea& aArea2) {
    const double a1 = PointAngleDegrees(aArea1.Point2, aArea1.Point1);
    const double a2 = PointAngleDegrees(aArea1.Point2, aArea1.Point3);
    const double b1 = PointAngleDegrees(aArea2.Point2, aArea2.Point1);
    const double b2 = PointAngleDegrees(aArea2.Point2, aArea2.Point3);
    if (SameAngle(a1, b1) || SameAngle(a1, b2) || SameAngle(a2, b1) || SameAngle(a2, b2)) return false;
    const double lo = std::min(a1, a2), hi = std::max(a1, a2);
    // The corners cross when exactly one arm of the second lies between the arms of the first.
    // With arms at 0 and 90, arms at 45 and 180 cross, while 30 and 60, or 120 and 170, merely
    // touch. The range lo to hi may be the outer side of the corner, but one arm inside means one
    // outside as well, so the answer is the same.
    const int inside = (b1 >= lo && b1 <= hi ? 1 : 0) + (b2 >= lo && b2 <= hi ? 1 : 0);
    return inside != 1;
}

} // namespace vellumite
