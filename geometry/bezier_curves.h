#pragma once
// Quadratic and cubic Bezier curves: the two curve records and the small stateless
// helpers on them (evaluation, splitting, sub-curves, points near an end, trimming,
// collinearity, the quadratic solver). Every helper that takes the points has a twin
// taking the record.

#include <array>
#include <vector>

#include "fontdata/font_data_types.h"

namespace vellumite {

// A quadratic curve: start, control, end.
struct TBezierQuadratic {
    TCoordinatePoint PointA;
    TCoordinatePoint PointB;
    TCoordinatePoint PointC;

    // Length of the control polygon: |AB| + |BC|.
    double Length() const;
    // Reverses the curve (exchanges A and C).
    void Swap();
};

// A cubic curve: start, two controls, end.
struct TBezierCubic {
    TCoordinatePoint PointA;
    TCoordinatePoint PointB;
    TCoordinatePoint PointC;
    TCoordinatePoint PointD;

    // Reverses the curve (exchanges A with D and B with C).
    void Swap();
};

// Lists of doubles: equation roots and curve parameters.
using TSolutions = std::vector<double>;
using TExtremes = std::vector<double>;

// Evaluation in Bernstein form (inline: the curve searches evaluate and split in their
// innermost loops).
inline TCoordinatePoint QuadraticPointAt(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                         const TCoordinatePoint& P2, double t) {
    const double u = 1 - t;
    const double a = u * u, b = 2 * t * u, c = t * t;
    return {a * P0.X + b * P1.X + c * P2.X, a * P0.Y + b * P1.Y + c * P2.Y};
}
inline TCoordinatePoint QuadraticPointAt(const TBezierQuadratic& q, double t) {
    return QuadraticPointAt(q.PointA, q.PointB, q.PointC, t);
}
inline TCoordinatePoint CubicPointAt(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                     const TCoordinatePoint& P2, const TCoordinatePoint& P3, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    return {a * P0.X + b * P1.X + c * P2.X + d * P3.X, a * P0.Y + b * P1.Y + c * P2.Y + d * P3.Y};
}
inline TCoordinatePoint CubicPointAt(const TBezierCubic& c, double t) {
    return CubicPointAt(c.PointA, c.PointB, c.PointC, c.PointD, t);
}

// (1 - t) a + t b.
inline TCoordinatePoint LerpPoint(const TCoordinatePoint& a, const TCoordinatePoint& b, double t) {
    return {(1 - t) * a.X + t * b.X, (1 - t) * a.Y + t * b.Y};
}

// The names the outline code of the glyph model uses for the same evaluation.
inline TCoordinatePoint QuadraticBezierPoint(const TCoordinatePoint& A, const TCoordinatePoint& B,
                                             const TCoordinatePoint& C, double t) {
    return QuadraticPointAt(A, B, C, t);
}
inline TCoordinatePoint CubicBezierPoint(const TCoordinatePoint& A, const TCoordinatePoint& B,
                                         const TCoordinatePoint& C, const TCoordinatePoint& D, double t) {
    return CubicPointAt(A, B, C, D, t);
}

// De Casteljau splits at t: P0, (1-t)P0 + tP1, B(t), (1-t)P1 + tP2, P2 for a quadratic;
// P0, Q0, R0, B(t), R1, Q2, P3 for a cubic. The left piece is the first three (four)
// points, the right piece the last three (four).
inline std::array<TCoordinatePoint, 5> SplitQuadratic(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                                      const TCoordinatePoint& P2, double t) {
    const TCoordinatePoint q0 = LerpPoint(P0, P1, t);
    const TCoordinatePoint q1 = LerpPoint(P1, P2, t);
    return {P0, q0, LerpPoint(q0, q1, t), q1, P2};
}
inline std::array<TCoordinatePoint, 5> SplitQuadratic(const TBezierQuadratic& q, double t) {
    return SplitQuadratic(q.PointA, q.PointB, q.PointC, t);
}
inline std::array<TCoordinatePoint, 7> SplitCubic(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                                  const TCoordinatePoint& P2, const TCoordinatePoint& P3, double t) {
    const TCoordinatePoint q0 = LerpPoint(P0, P1, t);
    const TCoordinatePoint q1 = LerpPoint(P1, P2, t);
    const TCoordinatePoint q2 = LerpPoint(P2, P3, t);
    const TCoordinatePoint r0 = LerpPoint(q0, q1, t);
    const TCoordinatePoint r1 = LerpPoint(q1, q2, t);
    return {P0, q0, r0, LerpPoint(r0, r1, t), r1, q2, P3};
}
inline std::array<TCoordinatePoint, 7> SplitCubic(const TBezierCubic& c, double t) {
    return SplitCubic(c.PointA, c.PointB, c.PointC, c.PointD, t);
}
inline std::array<TCoordinatePoint, 5> SplitQuadraticAt(const TBezierQuadratic& q, double t) {
    return SplitQuadratic(q, t);
}
inline std::array<TCoordinatePoint, 7> SplitCubicAt(const TBezierCubic& c, double t) { return SplitCubic(c, t); }

// The piece of a curve between two parameters.
TBezierQuadratic QuadraticSubCurve(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                   const TCoordinatePoint& P2, double t1, double t2);
TBezierQuadratic QuadraticSubCurve(const TBezierQuadratic& q, double t1, double t2);
TBezierCubic CubicSubCurve(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                           const TCoordinatePoint& P3, double t1, double t2);
TBezierCubic CubicSubCurve(const TBezierCubic& c, double t1, double t2);

// A curve point close to the start (end): t from 0.5 halved until the point lies within
// 0.02 of the end or t drops below 1e-4; the last point evaluated.
TCoordinatePoint PointNearQuadraticStart(const TBezierQuadratic& q);
TCoordinatePoint PointNearQuadraticEnd(const TBezierQuadratic& q);
TCoordinatePoint PointNearCubicStart(const TBezierCubic& c);
TCoordinatePoint PointNearCubicEnd(const TBezierCubic& c);
inline TCoordinatePoint PointNearCurveStart(const TBezierQuadratic& q) { return PointNearQuadraticStart(q); }
inline TCoordinatePoint PointNearCurveEnd(const TBezierQuadratic& q) { return PointNearQuadraticEnd(q); }
inline TCoordinatePoint PointNearCurveStart(const TBezierCubic& c) { return PointNearCubicStart(c); }
inline TCoordinatePoint PointNearCurveEnd(const TBezierCubic& c) { return PointNearCubicEnd(c); }

// The quadratic from S with control 2P - S that passes through Q at t = 0.5.
TBezierQuadratic QuadraticThroughMiddle(const TCoordinatePoint& S, const TCoordinatePoint& P,
                                        const TCoordinatePoint& Q);
// That quadratic cut where it meets the circle of radius 50 around Q.
TBezierQuadratic TrimQuadraticAtCircle(const TCoordinatePoint& S, const TCoordinatePoint& P,
                                       const TCoordinatePoint& Q);
// The cubic extended to 0..2 and cut at the circle of radius 50 around P3.
TBezierCubic TrimCubicAtCircle(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                               const TCoordinatePoint& P3);
inline TBezierCubic TrimCubicAtCircle(const TBezierCubic& c) {
    return TrimCubicAtCircle(c.PointA, c.PointB, c.PointC, c.PointD);
}

// The point at distance x past Q on the ray from P through Q.
TCoordinatePoint PointBeyond(const TCoordinatePoint& P, const TCoordinatePoint& Q, double x);
// b - a + 180 brought into (-180, 180]: 0 when the two directions are opposite.
double AngleDeviation(double a, double b);

// (B - A) x (C - A) is 0 within 1e-7.
bool PointsCollinear(const TCoordinatePoint& A, const TCoordinatePoint& B, const TCoordinatePoint& C);
// All control points collinear with the ends (cubic: A, B, C and B, C, D).
bool QuadraticIsStraight(const TBezierQuadratic& q);
bool CubicIsStraight(const TBezierCubic& c);
inline bool IsStraightQuadratic(const TBezierQuadratic& q) { return QuadraticIsStraight(q); }
inline bool IsStraightCubic(const TBezierCubic& c) { return CubicIsStraight(c); }

// Appends the real roots of a t^2 + b t + c = 0 in the numerically stable form.
void SolveQuadratic(double a, double b, double c, TSolutions& aSolutions);

} // namespace vellumite
