/*
 * Computes pieces, near-end points, extensions and straightness of quadratic and cubic Bezier
 * curves, and solves the quadratic equation. The functions keep no state: each works from its
 * arguments and returns new points, except the two swaps, which change their record in place, and
 * the solver, which appends to the caller's list. The trimming functions first build a curve that
 * runs on past a given point, then ask TIntersecting where it meets a circle around that point and
 * keep the left piece of a split there.
 */
#include "geometry/bezier_curves.h"

#include <cmath>

#include "geometry/curve_intersections.h"

namespace vellumite {

namespace {

// Halves t from 0.5 until the curve point lies within 0.02 of `start` or t falls below
// 1e-4; the last point evaluated.
template <typename Eval>
TCoordinatePoint PointNearStart(const TCoordinatePoint& start, Eval eval) {
    // At most 14 points are evaluated, t = 1/2 down to 1/16384 (about 0.00006); that last one is
    // returned whatever its distance.
    double t = 0.5;
    TCoordinatePoint p;
    for (;;) {
        p = eval(t);
        if (t < 1e-4) break;
        const double d = PointHypot(start, p);
        t /= 2;
        if (d < 0.02) break;
    }
    return p;
}

} // namespace

// An upper bound of the arc length, since a curve is never longer than its control polygon.
double TBezierQuadratic::Length() const { return PointHypot(PointA, PointB) + PointHypot(PointB, PointC); }

void TBezierQuadratic::Swap() { std::swap(PointA, PointC); }

void TBezierCubic::Swap() {
    std::swap(PointA, PointD);
    std::swap(PointB, PointC);
}

TBezierQuadratic QuadraticSubCurve(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                   const TCoordinatePoint& P2, double t1, double t2) {
    const TCoordinatePoint s = QuadraticPointAt(P0, P1, P2, t1);
    // A reversed range or a negative t1 collapses to the single point at t1; t1 == 1 must leave
    // here too, because the next line divides by 1 - t1.
    if (t1 > t2 || t1 < 0 || t1 == 1) return {s, s, s};
    // t2 re-expressed as a parameter of the right piece: t1 = 0.25 and t2 = 0.5 give r = 0.25 /
    // 0.75 = 1/3.
    const double r = (t2 - t1) / (1 - t1);
    const TCoordinatePoint k = LerpPoint(P1, P2, t1);  // control of the right piece at t1
    const TCoordinatePoint control{r * k.X + (1 - r) * s.X, r * k.Y + (1 - r) * s.Y};
    return {s, control, QuadraticPointAt(P0, P1, P2, t2)};
}

TBezierQuadratic QuadraticSubCurve(const TBezierQuadratic& q, double t1, double t2) {
    return QuadraticSubCurve(q.PointA, q.PointB, q.PointC, t1, t2);
}

TBezierCubic CubicSubCurve(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                           const TCoordinatePoint& P3, double t1, double t2) {
    // The blossom f(a, b, c) of the cubic: three rounds of linear interpolation.
    auto blossom = [&](double a, double b, double c) {
        const TCoordinatePoint q0 = LerpPoint(P0, P1, a), q1 = LerpPoint(P1, P2, a), q2 = LerpPoint(P2, P3, a);
        const TCoordinatePoint r0 = LerpPoint(q0, q1, b), r1 = LerpPoint(q1, q2, b);
        return LerpPoint(r0, r1, c);
    };
    // No range check, so t2 above 1 extrapolates; TrimCubicAtCircle relies on this with 0..2.
    return {blossom(t1, t1, t1), blossom(t1, t1, t2), blossom(t1, t2, t2), blossom(t2, t2, t2)};
}

TBezierCubic CubicSubCurve(const TBezierCubic& c, double t1, double t2) {
    return CubicSubCurve(c.PointA, c.PointB, c.PointC, c.PointD, t1, t2);
}

TCoordinatePoint PointNearQuadraticStart(const TBezierQuadratic& q) {
    return PointNearStart(q.PointA, [&](double t) { return QuadraticPointAt(q, t); });
}

TCoordinatePoint PointNearQuadraticEnd(const TBezierQuadratic& q) {
    return PointNearStart(q.PointC, [&](double t) { return QuadraticPointAt(q, 1 - t); });
}

TCoordinatePoint PointNearCubicStart(const TBezierCubic& c) {
    return PointNearStart(c.PointA, [&](double t) { return CubicPointAt(c, t); });
}

TCoordinatePoint PointNearCubicEnd(const TBezierCubic& c) {
    return PointNearStart(c.PointD, [&](double t) { return CubicPointAt(c, 1 - t); });
}

TBezierQuadratic QuadraticThroughMiddle(const TCoordinatePoint& S, const TCoordinatePoint& P,
                                        const TCoordinatePoint& Q) {
    // P is the middle of S and K, so the half from S to Q has P as its control. With S (0,0), P
    // (50,100), Q (100,100), K is (100,200) and E is (200,0).
    const TCoordinatePoint K{2 * P.X - S.X, 2 * P.Y - S.Y};
    const TCoordinatePoint E{2 * (2 * Q.X - K.X) - S.X, 2 * (2 * Q.Y - K.Y) - S.Y};
    return {S, K, E};
}

TBezierQuadratic TrimQuadraticAtCircle(const TCoordinatePoint& S, const TCoordinatePoint& P,
                                       const TCoordinatePoint& Q) {
    const TBezierQuadratic q = QuadraticThroughMiddle(S, P, Q);
    const TIntersectingData hits = TIntersecting::IntersectingBezierWithCircle(q, Q, 50);
    double x = hits.NumberOfMatches > 0 ? hits.Match[hits.NumberOfMatches - 1].T : -1;
    // Q sits at t = 0.5, so the cut must lie beyond it; no hit (-1) or a hit at or before Q falls
    // back to 0.75.
    if (x <= 0.5) x = 0.75;
    const auto parts = SplitQuadratic(q, x);
    return {parts[0], parts[1], parts[2]};
}

TBezierCubic TrimCubicAtCircle(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                               const TCoordinatePoint& P3) {
    // Doubling the range puts P3 at t = 0.5, so the same 0.5 test applies as for the quadratic.
    const TBezierCubic c = CubicSubCurve(P0, P1, P2, P3, 0, 2);
    const TIntersectingData hits = TIntersecting::IntersectingBezierCubicWithCircle(c, P3, 50);
    double x = hits.NumberOfMatches > 0 ? hits.Match[hits.NumberOfMatches - 1].T : -1;
    if (x <= 0.5) x = 0.75;
    const auto parts = SplitCubic(c, x);
    return {parts[0], parts[1], parts[2], parts[3]};
}

TCoordinatePoint PointBeyond(const TCoordinatePoint& P, const TCoordinatePoint& Q, double x) {
    // If P and Q coincide, atan2(0, 0) gives 0 and the point moves along positive X.
    const double a = std::atan2(Q.Y - P.Y, Q.X - P.X);
    return {Q.X + x * std::cos(a), Q.Y + x * std::sin(a)};
}

double AngleDeviation(double a, double b) {
    // Angles are in degrees. One correction of 360 is enough while they differ by less than a full
    // turn: a = 10, b = 350 gives 520, then 160.
    double v = b - a + 180;
    if (v <= -180) v += 360;
    else if (v > 180) v -= 360;
    return v;
}

bool PointsCollinear(const TCoordinatePoint& A, const TCoordinatePoint& B, const TCoordinatePoint& C) {
    // Twice the signed area of the triangle, so the tolerance is absolute and does not grow with
    // the size of the curve.
    const double cross = (B.X - A.X) * (C.Y - A.Y) - (C.X - A.X) * (B.Y - A.Y);
    return std::fabs(cross) <= 1e-7;
}

bool QuadraticIsStraight(const TBezierQuadratic& q) { return PointsCollinear(q.PointA, q.PointB, q.PointC); }

bool CubicIsStraight(const TBezierCubic& c) {
    return PointsCollinear(c.PointA, c.PointB, c.PointC) && PointsCollinear(c.PointB, c.PointC, c.PointD);
}

void SolveQuadratic(double a, double b, double c, TSolutions& aSolutions) {
    if (std::fabs(a) <= 1e-12) {
        // With a and b both near zero nothing is appended, even when c is 0 too.
        if (std::fabs(b) <= 1e-12) return;
        aSolutions.push_back(-c / b);
        return;
    }
    const double bh = b / 2;
    const double delta = bh * bh - a * c;
    if (delta < 0) return;
    // The sign of a zero b' is taken as positive: with b' = 0 the roots are +-sqrt(-c/a),
    // and a zero sign would lose both of them.
    const double f = -(bh + (bh < 0 ? -1.0 : 1.0) * std::sqrt(delta));
    // Adding two terms of equal sign avoids cancellation, and the other root follows from the
    // product c / a. For 1, -3, 2: b' = -1.5, delta = 0.25, f = 2, roots 2 and 1. Roots come
    // unsorted, and a double root is appended twice.
    aSolutions.push_back(f / a);
    // f is 0 when b and c are both 0; the root 0 is then already in the list and c / f would be 0
    // / 0.
    if (f != 0) aSolutions.push_back(c / f);
}

} // namespace vellumite
