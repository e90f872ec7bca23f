#include "geometry/contour_boolean_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellumite {

namespace {

TCoordinatePoint CurvePointAt(TSegmentType aType, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                              const TCoordinatePoint& p3, const TCoordinatePoint& p4, double t) {
    return aType == stQuadratic ? QuadraticPointAt(p1, p2, p3, t) : CubicPointAt(p1, p2, p3, p4, t);
}

// Distance from a point to a curve: the best of 64 samples, refined around it.
double CurveDistance(TSegmentType aType, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                     const TCoordinatePoint& p3, const TCoordinatePoint& p4, const TCoordinatePoint& aPoint) {
    auto dist = [&](double t) {
        return TIntersecting::DistanceBetweenPoints(CurvePointAt(aType, p1, p2, p3, p4, t), aPoint);
    };
    const int n = 64;
    int best = 0;
    double bestD = dist(0);
    for (int i = 1; i <= n; ++i) {
        const double d = dist(double(i) / n);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    const double t = MSINearestCurveParameter(aType, p1, p2, p3, p4, aPoint, std::max(0.0, double(best - 1) / n),
                                              std::min(1.0, double(best + 1) / n));
    return std::min(bestD, dist(t));
}

// P lies outside the triangle ABC and farther than aDistance from each of its sides.
bool OutsideTriangleBy(const TCoordinatePoint& P, const TCoordinatePoint& A, const TCoordinatePoint& B,
                       const TCoordinatePoint& C, double aDistance) {
    auto side = [&](const TCoordinatePoint& u, const TCoordinatePoint& v) {
        return (v.X - u.X) * (P.Y - u.Y) - (v.Y - u.Y) * (P.X - u.X);
    };
    const double ab = side(A, B), bc = side(B, C), ca = side(C, A);
    // On the inner side of all three (either turning sense), or on a side: not outside.
    if ((ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0)) return false;
    return TIntersecting::DistancePointToLineEx(P, {A, B}) > aDistance &&
           TIntersecting::DistancePointToLineEx(P, {B, C}) > aDistance &&
           TIntersecting::DistancePointToLineEx(P, {C, A}) > aDistance;
}

} // namespace

double MSINearestCurveParameter(TSegmentType aType, const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4,
                                const TCoordinatePoint& aPoint, double aFrom, double aTo) {
    auto dist = [&](double t) {
        return TIntersecting::DistanceBetweenPoints(CurvePointAt(aType, aPoint1, aPoint2, aPoint3, aPoint4, t), aPoint);
    };
    double a = aFrom, b = aTo;
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int k = 0; k < 60; ++k) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (dist(c) < dist(d)) b = d;
        else a = c;
    }
    return (a + b) / 2;
}

bool MSIPointOnSegment(TSegmentType aType, const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                       const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4, const TCoordinatePoint& aPoint,
                       double aMargin) {
    const int used = aType == stLine ? 2 : (aType == stQuadratic ? 3 : (aType == stCubic ? 4 : 0));
    if (used == 0) return false;
    const TCoordinatePoint* pts[4] = {&aPoint1, &aPoint2, &aPoint3, &aPoint4};
    double l = aPoint1.X, r = aPoint1.X, b = aPoint1.Y, t = aPoint1.Y;
    for (int i = 1; i < used; ++i) {
        l = std::min(l, pts[i]->X);
        r = std::max(r, pts[i]->X);
        b = std::min(b, pts[i]->Y);
        t = std::max(t, pts[i]->Y);
    }
    if (aPoint.X < l - aMargin || aPoint.X > r + aMargin || aPoint.Y < b - aMargin || aPoint.Y > t + aMargin)
        return false;
    if (aType == stLine) return TIntersecting::DistancePointToLineEx(aPoint, {aPoint1, aPoint2}) <= aMargin;
    // A quadratic lies in the triangle of its points: a point outside it, farther from its
    // sides than the margin (and well beyond the rounding of the curve points), is off it.
    if (aType == stQuadratic && OutsideTriangleBy(aPoint, aPoint1, aPoint2, aPoint3, aMargin + 1e-6)) return false;
    return CurveDistance(aType, aPoint1, aPoint2, aPoint3, aPoint4, aPoint) <= aMargin;
}

} // namespace vellumite
