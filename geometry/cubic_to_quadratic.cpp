#include "geometry/cubic_to_quadratic.h"

#include <algorithm>
#include <cmath>

#include "geometry/curve_intersections.h"
#include "geometry/outline_contours.h"

namespace vellumite {

namespace {

inline double Dist(const TCoordinatePoint& a, const TCoordinatePoint& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// The most pieces one cubic is cut into.
constexpr int32_t kMaxPieces = 256;

// Splits the cubic into n pieces of equal parameter length: the rest is cut at 1/r for
// r = n, n - 1, ..., 2, and the last piece is what remains.
template <typename Visit>
void ForEachEqualPiece(const TBezierCubic& aCubic, int32_t n, Visit visit) {
    TBezierCubic rest = aCubic;
    for (int32_t r = n; r >= 2; --r) {
        const auto parts = SplitCubic(rest, 1.0 / r);
        if (!visit(TBezierCubic{parts[0], parts[1], parts[2], parts[3]})) return;
        rest = {parts[3], parts[4], parts[5], parts[6]};
    }
    visit(rest);
}

// Fits n equal pieces; false at the first piece that is not accepted.
bool AllPiecesFit(const TBezierCubic& aCubic, double aTolerance, int32_t n, std::vector<TCoordinatePoint>* controls) {
    bool all = true;
    ForEachEqualPiece(aCubic, n, [&](const TBezierCubic& piece) {
        const TQuadraticFit fit = FitQuadraticToCubic(piece, aTolerance);
        if (controls) controls->push_back(fit.Control);
        if (!fit.Accepted) all = false;
        return all;
    });
    return all;
}

} // namespace

bool SolveQuadraticEquation(double a, double b, double c, TSolutions& Solutions) {
    const size_t before = Solutions.size();
    SolveQuadratic(a, b, c, Solutions);
    return Solutions.size() > before;
}

TBezierCubic AlignCubic(const TBezierCubic& aCubic) {
    const double theta =
        TurnAngleDegrees({aCubic.PointD.X, aCubic.PointA.Y}, aCubic.PointA, aCubic.PointD) * M_PI / 180;
    TCM m = TCM::Identity();
    MatrixRotate(m, theta);
    MatrixTranslate(m, -aCubic.PointA.X, -aCubic.PointA.Y);
    return {TransformPoint(m, aCubic.PointA), TransformPoint(m, aCubic.PointB), TransformPoint(m, aCubic.PointC),
            TransformPoint(m, aCubic.PointD)};
}

bool CalcInflectionsCubic(const TBezierCubic& aCubic, TExtremes& Extremes) {
    const TBezierCubic k = AlignCubic(aCubic);
    const TCoordinatePoint& p1 = k.PointB;
    const TCoordinatePoint& p2 = k.PointC;
    const TCoordinatePoint& p3 = k.PointD;
    const double a = p2.X * p1.Y, b = p3.X * p1.Y, c = p1.X * p2.Y, d = p3.X * p2.Y;
    const double x = 18 * (-3 * a + 2 * b + 3 * c - d);
    const double y = 18 * (3 * a - b - 3 * c);
    const double z = 18 * (c - a);
    TSolutions roots;
    SolveQuadraticEquation(x, y, z, roots);
    bool any = false;
    for (double t : roots) {
        if (t >= 0.01 && t <= 0.99) {
            Extremes.push_back(t);
            any = true;
        }
    }
    return any;
}

double PolynomialArcLength(double ax, double bx, double cx, double dx, double ay, double by, double cy, double dy) {
    double length = 0;
    TCoordinatePoint previous{dx, dy};
    for (double t = 0; t <= 1; t += 0.001) {
        const TCoordinatePoint p{((ax * t + bx) * t + cx) * t + dx, ((ay * t + by) * t + cy) * t + dy};
        length += Dist(previous, p);
        previous = p;
    }
    return length;
}

double QuadraticArcLength(const TBezierQuadratic& q) {
    const TCoordinatePoint &A = q.PointA, &B = q.PointB, &C = q.PointC;
    return PolynomialArcLength(0, A.X - 2 * B.X + C.X, 2 * B.X - 2 * A.X, A.X, 0, A.Y - 2 * B.Y + C.Y,
                               2 * B.Y - 2 * A.Y, A.Y);
}

double CubicArcLength(const TBezierCubic& k) {
    const TCoordinatePoint &A = k.PointA, &B = k.PointB, &C = k.PointC, &D = k.PointD;
    return PolynomialArcLength(D.X - 3 * C.X + 3 * B.X - A.X, 3 * C.X - 6 * B.X + 3 * A.X, 3 * B.X - 3 * A.X, A.X,
                               D.Y - 3 * C.Y + 3 * B.Y - A.Y, 3 * C.Y - 6 * B.Y + 3 * A.Y, 3 * B.Y - 3 * A.Y, A.Y);
}

TBezierCubic QuadraticToCubic(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2) {
    return {P0, {(P0.X + 2 * P1.X) / 3, (P0.Y + 2 * P1.Y) / 3}, {(P2.X + 2 * P1.X) / 3, (P2.Y + 2 * P1.Y) / 3}, P2};
}

TCoordinatePoint QuadraticControlFromStart(const TBezierCubic& k) {
    return {1.5 * k.PointB.X - 0.5 * k.PointA.X, 1.5 * k.PointB.Y - 0.5 * k.PointA.Y};
}

TCoordinatePoint QuadraticControlFromEnd(const TBezierCubic& k) {
    return {1.5 * k.PointC.X - 0.5 * k.PointD.X, 1.5 * k.PointC.Y - 0.5 * k.PointD.Y};
}

bool TangentIntersection(const TBezierCubic& k, TCoordinatePoint& aPoint) {
    if (TIntersecting::SamePointEx(k.PointA, k.PointB) || TIntersecting::SamePointEx(k.PointD, k.PointC)) return false;
    return TIntersecting::IntersectingFullLines({k.PointA, k.PointB}, {k.PointD, k.PointC}, aPoint);
}

const std::vector<std::vector<double>>& ApproximationSampleWindows() {
    static const std::vector<std::vector<double>> windows = [] {
        static const double kWindows[7][2] = {{0.2, 0.3},  {0.7, 0.8},   {0.45, 0.55}, {0, 0.2},
                                              {0.3, 0.45}, {0.55, 0.7}, {0.8, 1}};
        std::vector<std::vector<double>> out;
        for (const auto& window : kWindows) {
            std::vector<double> samples;
            for (double t = window[0]; t <= window[1]; t += 0.02) samples.push_back(t);
            out.push_back(std::move(samples));
        }
        return out;
    }();
    return windows;
}

namespace {

// The distance from a point to a quadratic: the nearest of its ends and of the roots of
// the derivative of the squared distance (a cubic equation), exactly.
double DistanceToQuadratic(const TBezierQuadratic& q, const TCoordinatePoint& p) {
    const TCoordinatePoint &A = q.PointA, &B = q.PointB, &C = q.PointC;
    const TCoordinatePoint d1{B.X - A.X, B.Y - A.Y};
    const TCoordinatePoint d2{A.X - 2 * B.X + C.X, A.Y - 2 * B.Y + C.Y};
    const TCoordinatePoint dp{A.X - p.X, A.Y - p.Y};
    auto dot = [](const TCoordinatePoint& u, const TCoordinatePoint& v) { return u.X * v.X + u.Y * v.Y; };
    double best = std::min(Dist(A, p), Dist(C, p));
    TSolutions roots;
    TIntersecting::SolveCubic(dot(d2, d2), 3 * dot(d1, d2), 2 * dot(d1, d1) + dot(dp, d2), dot(dp, d1), roots);
    for (const double t : roots)
        if (t > 0 && t < 1) best = std::min(best, Dist(QuadraticPointAt(q, t), p));
    return best;
}

// The cubic sampled at 33 evenly spaced parameters, to start nearest-point searches;
// taken on first use.
struct TCubicSamples {
    static constexpr int kSteps = 32;
    const TBezierCubic& Cubic;
    bool Taken = false;
    TCoordinatePoint Points[kSteps + 1];
    explicit TCubicSamples(const TBezierCubic& k) : Cubic(k) {}
    const TCoordinatePoint& operator[](int i) {
        if (!Taken) {
            for (int k = 0; k <= kSteps; ++k) Points[k] = CubicPointAt(Cubic, double(k) / kSteps);
            Taken = true;
        }
        return Points[i];
    }
};

// The distance from p to the cubic point that Newton's method reaches from parameter t
// (on the squared distance), never more than the distance at t itself.
double NewtonDistance(const TBezierCubic& k, const TCoordinatePoint& p, double t) {
    const TCoordinatePoint &A = k.PointA, &B = k.PointB, &C = k.PointC, &D = k.PointD;
    double best = Dist(CubicPointAt(k, t), p);
    for (int step = 0; step < 6; ++step) {
        const double u = 1 - t;
        const TCoordinatePoint q = CubicPointAt(k, t);
        const TCoordinatePoint d1{3 * (u * u * (B.X - A.X) + 2 * u * t * (C.X - B.X) + t * t * (D.X - C.X)),
                                  3 * (u * u * (B.Y - A.Y) + 2 * u * t * (C.Y - B.Y) + t * t * (D.Y - C.Y))};
        const TCoordinatePoint d2{6 * (u * (C.X - 2 * B.X + A.X) + t * (D.X - 2 * C.X + B.X)),
                                  6 * (u * (C.Y - 2 * B.Y + A.Y) + t * (D.Y - 2 * C.Y + B.Y))};
        const TCoordinatePoint r{q.X - p.X, q.Y - p.Y};
        const double f = r.X * d1.X + r.Y * d1.Y;
        const double df = d1.X * d1.X + d1.Y * d1.Y + r.X * d2.X + r.Y * d2.Y;
        if (!(df > 0)) break;
        t = std::clamp(t - f / df, 0.0, 1.0);
        best = std::min(best, Dist(CubicPointAt(k, t), p));
    }
    return best;
}

// An upper bound of the distance from a point to the cubic: the distance to a point of
// the cubic found by Newton's method, first from the parameter the point came from, and
// when that is not within aEnough, from the nearest of the samples. A search that ends
// on a local minimum only overstates the distance, so a fit judged by it is never
// accepted wrongly.
double DistanceToCubic(const TBezierCubic& k, TCubicSamples& samples, const TCoordinatePoint& p, double t,
                       double aEnough) {
    const double near = NewtonDistance(k, p, t);
    if (near < aEnough) return near;
    int best = 0;
    double bestD = Dist(samples[0], p);
    for (int i = 1; i <= TCubicSamples::kSteps; ++i) {
        const double d = Dist(samples[i], p);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return std::min(near, NewtonDistance(k, p, double(best) / TCubicSamples::kSteps));
}

} // namespace

double ApproximationError(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, double aTolerance) {
    // Both ways: every sample of the cubic must lie near the quadratic, and every sample
    // of the quadratic near the cubic. One way alone misses a quadratic that overshoots
    // (its control far out past a cubic that nearly turns back on itself): the cubic's
    // points all lie near some part of it while a long stretch of it lies far from the
    // cubic.
    double e = 0;
    for (const std::vector<double>& window : ApproximationSampleWindows()) {
        for (const double t : window) {
            if (!(e < aTolerance)) return e;
            const double d = DistanceToQuadratic(aQuadratic, CubicPointAt(aCubic, t));
            e = d < aTolerance ? std::max(e, d) : 9999;
        }
    }
    if (!(e < aTolerance)) return e;
    TCubicSamples samples(aCubic);
    for (const std::vector<double>& window : ApproximationSampleWindows()) {
        for (const double t : window) {
            if (!(e < aTolerance)) return e;
            const double d = DistanceToCubic(aCubic, samples, QuadraticPointAt(aQuadratic, t), t, aTolerance);
            e = d < aTolerance ? std::max(e, d) : 9999;
        }
    }
    return e;
}

TQuadraticFit FitQuadraticToCubic(const TBezierCubic& k, double aTolerance) {
    // A fit is accepted only within the tolerance, measured both ways.
    const double length = Dist(k.PointA, k.PointB) + Dist(k.PointB, k.PointC) + Dist(k.PointC, k.PointD);
    TCoordinatePoint x;
    if (TangentIntersection(k, x)) {
        const double e = ApproximationError({k.PointA, x, k.PointD}, k, aTolerance);
        if (e < aTolerance) return {true, x, e};
    }
    const TCoordinatePoint s = QuadraticControlFromStart(k), f = QuadraticControlFromEnd(k);
    TCoordinatePoint control{(s.X + f.X) / 2, (s.Y + f.Y) / 2};
    if (length < 0.1) return {true, control, 0};
    if (TIntersecting::SameValueEx(k.PointA.X, k.PointB.X) || TIntersecting::SameValueEx(k.PointA.Y, k.PointB.Y))
        control = s;
    if (TIntersecting::SameValueEx(k.PointC.X, k.PointD.X) || TIntersecting::SameValueEx(k.PointC.Y, k.PointD.Y))
        control = f;
    const double e = ApproximationError({k.PointA, control, k.PointD}, k, aTolerance);
    return {e < aTolerance, control, e};
}

void AppendCubicAsQuadratics(TContour& aContour, const TBezierCubic& aCubic, double aTolerance) {
    AppendCubicAsQuadraticsRange(aContour, aCubic, 0, 1, 0, aTolerance);
}

void AppendCubicAsQuadraticsRange(TContour& aContour, const TBezierCubic& aCubic, double tStart, double tEnd,
                                  int32_t depth, double aTolerance) {
    ++depth;
    const bool finite = std::isfinite(aCubic.PointB.X) && std::isfinite(aCubic.PointB.Y) &&
                        std::isfinite(aCubic.PointC.X) && std::isfinite(aCubic.PointC.Y) &&
                        std::isfinite(aCubic.PointD.X) && std::isfinite(aCubic.PointD.Y);
    // A curve with a non-finite point cannot be fitted: its stretch becomes a line.
    if (!finite || TIntersecting::FlatCubic(aCubic, tEnd - tStart) || depth > 20) {
        aContour.AddNewCoordinatePoint(aCubic.PointA, true);
        return;
    }
    TExtremes inflections;
    if (CalcInflectionsCubic(aCubic, inflections)) {
        const double t = inflections[0];
        const auto parts = SplitCubic(aCubic, t);
        const double tm = tStart + (tEnd - tStart) * t;
        AppendCubicAsQuadraticsRange(aContour, {parts[0], parts[1], parts[2], parts[3]}, tStart, tm, depth, aTolerance);
        AppendCubicAsQuadraticsRange(aContour, {parts[3], parts[4], parts[5], parts[6]}, tm, tEnd, depth, aTolerance);
        return;
    }
    // Pieces shorter than 0.1 units are always accepted, so the search ends; but with a
    // tolerance near 0 a long curve would need thousands of pieces, each count re-fitted
    // from the start. The search stops at kMaxPieces and keeps that many pieces.
    std::vector<TCoordinatePoint> controls;
    bool fitted = false;
    int32_t n = 1;
    for (; n <= kMaxPieces && !fitted; ++n) {
        controls.clear();
        fitted = AllPiecesFit(aCubic, aTolerance, n, &controls);
    }
    if (!fitted) {
        n = kMaxPieces;
        controls.clear();
        ForEachEqualPiece(aCubic, kMaxPieces, [&](const TBezierCubic& piece) {
            controls.push_back(FitQuadraticToCubic(piece, aTolerance).Control);
            return true;
        });
    } else {
        --n;
    }
    // Between two pieces the implied midpoint of their controls stands in for the
    // boundary. Where it lies more than a tenth of the tolerance from the real boundary
    // the drawn outline would leave the tolerance (by several units on ordinary
    // curves), so the boundary is stored as an on-curve point there.
    std::vector<TCoordinatePoint> boundaries;
    ForEachEqualPiece(aCubic, n, [&](const TBezierCubic& piece) {
        boundaries.push_back(piece.PointD);
        return true;
    });
    aContour.AddNewCoordinatePoint(aCubic.PointA, true);
    for (size_t i = 0; i < controls.size(); ++i) {
        aContour.AddNewCoordinatePoint(controls[i], false);
        if (i + 1 >= controls.size() || i >= boundaries.size()) continue;
        const TCoordinatePoint implied{(controls[i].X + controls[i + 1].X) / 2, (controls[i].Y + controls[i + 1].Y) / 2};
        if (Dist(implied, boundaries[i]) > aTolerance / 10) aContour.AddNewCoordinatePoint(boundaries[i], true);
    }
}

uint8_t CountQuadraticPieces(const TBezierCubic& aCubic, double aTolerance) {
    for (int32_t n = 1; n <= 20; ++n)
        if (AllPiecesFit(aCubic, aTolerance, n, nullptr)) return static_cast<uint8_t>(n);
    return 21;
}

void AppendQuadraticPieces(TContour& aContour, const TBezierCubic& aCubic, double aTolerance, int32_t n) {
    aContour.AddNewCoordinatePoint(aCubic.PointA, true);
    ForEachEqualPiece(aCubic, std::max(n, 1), [&](const TBezierCubic& piece) {
        aContour.AddNewCoordinatePoint(FitQuadraticToCubic(piece, aTolerance).Control, false);
        return true;
    });
}

} // namespace vellumite
