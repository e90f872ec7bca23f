#include "geometry/cubic_to_quadratic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "geometry/curve_intersections.h"
#include "geometry/outline_contours.h"

namespace vellumite {

namespace {

// PointHypot as an object, so that the measuring templates below inline it.
struct TDistance {
    double operator()(const TCoordinatePoint& a, const TCoordinatePoint& b) const { return PointHypot(a, b); }
};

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

// Fits n equal pieces, their controls into aControls when given; false as soon as one
// piece is not accepted. The piece over the parameter where a piece failed at an earlier
// count (aFailedAt, from 0 to 1, updated) is tried first: a stretch too curved for one
// piece usually still is with one piece more, so most counts that cannot work are
// ruled out by a single fit. Each fit depends on its own piece alone, so the order the
// pieces are tried in changes nothing else.
bool AllPiecesFit(const TBezierCubic& aCubic, double aTolerance, int32_t n, std::vector<TCoordinatePoint>* aControls,
                  double& aFailedAt) {
    std::vector<TBezierCubic> pieces;
    pieces.reserve(size_t(n));
    ForEachEqualPiece(aCubic, n, [&](const TBezierCubic& piece) {
        pieces.push_back(piece);
        return true;
    });
    if (aControls) aControls->assign(size_t(n), {});
    const int32_t first = std::clamp(static_cast<int32_t>(aFailedAt * n), 0, n - 1);
    for (int32_t step = 0; step < n; ++step) {
        const int32_t i = (first + step) % n;
        const TQuadraticFit fit = FitQuadraticToCubic(pieces[size_t(i)], aTolerance);
        if (!fit.Accepted) {
            aFailedAt = (i + 0.5) / n;
            return false;
        }
        if (aControls) (*aControls)[size_t(i)] = fit.Control;
    }
    return true;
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
        length += PointHypot(previous, p);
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

// Distances come in two measures: the distance itself, and its square, cheaper, which
// orders points the same way except where two squares lie within rounding of each other.
struct TSquaredDistance {
    double operator()(const TCoordinatePoint& a, const TCoordinatePoint& b) const {
        const double dx = a.X - b.X, dy = a.Y - b.Y;
        return dx * dx + dy * dy;
    }
};
constexpr TSquaredDistance Dist2;

// How the distances behind two squares compare, where the squares tell for certain: -1
// when the first distance is the smaller, 1 when it is the larger, 0 when the squares
// lie too close together (or too near underflow or overflow, or are not numbers) to
// tell, and the distances themselves must be compared. Each square is within a few
// roundings of the exact one, and each distance within one of its exact root: a
// relative margin of 1e-9 is far beyond both.
int CompareSquares(double aSquare, double aOther) {
    constexpr double kMargin = 1e-9, kTiny = 1e-290, kHuge = 1e300;
    if (aOther >= kTiny && aOther <= kHuge && aSquare < aOther * (1 - kMargin)) return -1;
    if (aSquare >= kTiny && aOther <= kHuge && aSquare > aOther * (1 + kMargin)) return 1;
    return 0;
}

// The parameters in (0, 1) where a t^3 + b t^2 + c t + d changes sign, into aRoots, and
// where its slope vanishes, into aTurns; each root found by bisection between its
// neighbouring turns to the last bit. Closed formulas lose roots that lie close
// together (their discriminant rounds to zero); bisection loses none but a pair within
// rounding of a turn, which the turn itself stands in for.
void CubicRootsInUnitInterval(double a, double b, double c, double d, std::vector<double>& aRoots,
                              std::vector<double>& aTurns) {
    aRoots.clear();
    aTurns.clear();
    if (!(std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d))) return;
    auto value = [&](double t) { return ((a * t + b) * t + c) * t + d; };
    // The slope 3a t^2 + 2b t + c.
    SolveQuadratic(3 * a, 2 * b, c, aTurns);
    aTurns.erase(std::remove_if(aTurns.begin(), aTurns.end(), [](double t) { return !(t > 0 && t < 1); }), aTurns.end());
    std::sort(aTurns.begin(), aTurns.end());
    aTurns.erase(std::unique(aTurns.begin(), aTurns.end()), aTurns.end());
    double lo = 0, fLo = value(0);
    for (size_t i = 0; i <= aTurns.size(); ++i) {
        const double hi = i < aTurns.size() ? aTurns[i] : 1, fHi = value(hi);
        if ((fLo < 0 && fHi > 0) || (fLo > 0 && fHi < 0)) {
            double l = lo, h = hi;
            const bool rising = fLo < 0;
            for (int step = 0; step < 200; ++step) {
                const double m = l + (h - l) / 2;
                if (!(m > l && m < h)) break;
                ((value(m) < 0) == rising ? l : h) = m;
            }
            aRoots.push_back(l + (h - l) / 2);
        } else if (fHi == 0 && hi < 1) {
            aRoots.push_back(hi);
        }
        lo = hi;
        fLo = fHi;
    }
}

// The distance from a point to a quadratic: the nearest of its ends and of the points
// where the derivative of the squared distance (a cubic polynomial) changes sign,
// exactly, in aMeasure.
template <typename Measure>
double DistanceToQuadratic(const TBezierQuadratic& q, const TCoordinatePoint& p, Measure aMeasure) {
    const TCoordinatePoint &A = q.PointA, &B = q.PointB, &C = q.PointC;
    const TCoordinatePoint d1{B.X - A.X, B.Y - A.Y};
    const TCoordinatePoint d2{A.X - 2 * B.X + C.X, A.Y - 2 * B.Y + C.Y};
    const TCoordinatePoint dp{A.X - p.X, A.Y - p.Y};
    auto dot = [](const TCoordinatePoint& u, const TCoordinatePoint& v) { return u.X * v.X + u.Y * v.Y; };
    double best = std::min(aMeasure(A, p), aMeasure(C, p));
    thread_local std::vector<double> roots, turns;
    CubicRootsInUnitInterval(dot(d2, d2), 3 * dot(d1, d2), 2 * dot(d1, d1) + dot(dp, d2), dot(dp, d1), roots, turns);
    for (const std::vector<double>* list : {&roots, &turns})
        for (const double t : *list) best = std::min(best, aMeasure(QuadraticPointAt(q, t), p));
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

// The distances from N points p to the cubic points that Newton's method reaches from
// their parameters t (on the squared distance), each never more than the distance at
// its t itself, in aMeasure, into aBest. Each search goes as it would alone; N of them
// side by side keep the processor busy while each waits for its division. Once a step
// leaves t unchanged, every later one would too. With a square aStopBelow (0: none),
// a search also stops once its squared distance is surely below it: it would only come
// nearer.
template <int N, typename Measure>
void NewtonDistances(const TBezierCubic& k, const TCoordinatePoint* p, const double* aT, Measure aMeasure,
                     double* aBest, double aStopBelow = 0) {
    const TCoordinatePoint &A = k.PointA, &B = k.PointB, &C = k.PointC, &D = k.PointD;
    double t[N];
    TCoordinatePoint q[N];
    bool moving[N];
    for (int i = 0; i < N; ++i) {
        t[i] = aT[i];
        q[i] = CubicPointAt(k, t[i]);
        aBest[i] = aMeasure(q[i], p[i]);
        moving[i] = CompareSquares(aBest[i], aStopBelow) >= 0;
    }
    for (int step = 0; step < 6; ++step) {
        bool any = false;
        for (int i = 0; i < N; ++i) {
            if (!moving[i]) continue;
            const double u = 1 - t[i], v = t[i];
            const TCoordinatePoint d1{3 * (u * u * (B.X - A.X) + 2 * u * v * (C.X - B.X) + v * v * (D.X - C.X)),
                                      3 * (u * u * (B.Y - A.Y) + 2 * u * v * (C.Y - B.Y) + v * v * (D.Y - C.Y))};
            const TCoordinatePoint d2{6 * (u * (C.X - 2 * B.X + A.X) + v * (D.X - 2 * C.X + B.X)),
                                      6 * (u * (C.Y - 2 * B.Y + A.Y) + v * (D.Y - 2 * C.Y + B.Y))};
            const TCoordinatePoint r{q[i].X - p[i].X, q[i].Y - p[i].Y};
            const double f = r.X * d1.X + r.Y * d1.Y;
            const double df = d1.X * d1.X + d1.Y * d1.Y + r.X * d2.X + r.Y * d2.Y;
            const double next = df > 0 ? std::clamp(v - f / df, 0.0, 1.0) : v;
            if (!(df > 0) || next == v) {
                moving[i] = false;
                continue;
            }
            t[i] = next;
            q[i] = CubicPointAt(k, next);
            aBest[i] = std::min(aBest[i], aMeasure(q[i], p[i]));
            moving[i] = CompareSquares(aBest[i], aStopBelow) >= 0;
            any = true;
        }
        if (!any) break;
    }
}

template <typename Measure>
double NewtonDistance(const TBezierCubic& k, const TCoordinatePoint& p, double t, Measure aMeasure,
                      double aStopBelow = 0) {
    double best;
    NewtonDistances<1>(k, &p, &t, aMeasure, &best, aStopBelow);
    return best;
}

// An upper bound of the distance from a point to the cubic: the distance to a point of
// the cubic found by Newton's method, first from the parameter the point came from, and
// when that is not within aEnough, from the nearest of the samples. A search that ends
// on a local minimum only overstates the distance, so a fit judged by it is never
// accepted wrongly.
double DistanceToCubic(const TBezierCubic& k, TCubicSamples& samples, const TCoordinatePoint& p, double t,
                       double aEnough) {
    const double near = NewtonDistance(k, p, t, TDistance{});
    if (near < aEnough) return near;
    int best = 0;
    double bestD = PointHypot(samples[0], p);
    for (int i = 1; i <= TCubicSamples::kSteps; ++i) {
        const double d = PointHypot(samples[i], p);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return std::min(near, NewtonDistance(k, p, double(best) / TCubicSamples::kSteps, TDistance{}));
}

// The square of DistanceToCubic's answer, for aEnough given as its square, with the
// square of its first search's answer (aNear) found already; not a number where squares
// cannot tell whether that search came near enough. With aStopBelow, the square of an
// upper bound of it that is surely below aStopBelow where the answer is (see
// NewtonDistances).
double SquaredDistanceToCubic(const TBezierCubic& k, TCubicSamples& samples, const TCoordinatePoint& p, double aNear,
                              double aEnoughSquared, double aStopBelow) {
    const double near = aNear;
    const int enough = CompareSquares(near, aEnoughSquared);
    if (enough < 0) return near;
    if (enough == 0) return std::numeric_limits<double>::quiet_NaN();
    int best = 0;
    double bestD = Dist2(samples[0], p);
    for (int i = 1; i <= TCubicSamples::kSteps; ++i) {
        const double d = Dist2(samples[i], p);
        int closer = CompareSquares(d, bestD);
        if (closer == 0) closer = PointHypot(samples[i], p) < PointHypot(samples[best], p) ? -1 : 1;
        if (closer < 0) {
            bestD = d;
            best = i;
        }
    }
    return std::min(near, NewtonDistance(k, p, double(best) / TCubicSamples::kSteps, Dist2, aStopBelow));
}

// A parameter ApproximationError samples, with the weights of the control points at it
// worked out once, the same way CubicPointAt and QuadraticPointAt work them out, so the
// points are the same to the bit.
struct TSample {
    double T;
    double Cubic[4];
    double Quadratic[3];
};

// The measure keeps the indices of the samples it must search again in a byte array of
// this size.
constexpr size_t kMaxSamples = 64;

const std::vector<TSample>& Samples() {
    static const std::vector<TSample> samples = [] {
        std::vector<TSample> out;
        for (const std::vector<double>& window : ApproximationSampleWindows())
            for (const double t : window) {
                const double u = 1 - t;
                out.push_back({t, {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t}, {u * u, 2 * t * u, t * t}});
            }
        if (out.size() > kMaxSamples) throw std::logic_error("More approximation samples than the measure can hold");
        return out;
    }();
    return samples;
}

TCoordinatePoint CubicPointWith(const TBezierCubic& k, const double (&w)[4]) {
    return {w[0] * k.PointA.X + w[1] * k.PointB.X + w[2] * k.PointC.X + w[3] * k.PointD.X,
            w[0] * k.PointA.Y + w[1] * k.PointB.Y + w[2] * k.PointC.Y + w[3] * k.PointD.Y};
}

TCoordinatePoint QuadraticPointWith(const TBezierQuadratic& q, const double (&w)[3]) {
    return {w[0] * q.PointA.X + w[1] * q.PointB.X + w[2] * q.PointC.X,
            w[0] * q.PointA.Y + w[1] * q.PointB.Y + w[2] * q.PointC.Y};
}

// The error of a rejected fit.
constexpr double kRejected = 9999;

// Samples within the tolerance, and the largest square among them. Squared distances
// are compared with the squared tolerance; a sample whose square lies too near it to
// tell is measured by its distance, so every sample is kept or refused exactly as
// distances judge it.
struct TToleranceCheck {
    double Tolerance;
    double Limit;
    double Largest = 0;

    explicit TToleranceCheck(double aTolerance) : Tolerance(aTolerance), Limit(aTolerance * aTolerance) {}

    // Keeps a sample of square aSquared (aDistance() its distance); false when it lies
    // beyond the tolerance.
    template <typename Distance>
    bool Keep(double aSquared, Distance aDistance) {
        const int order = CompareSquares(aSquared, Limit);
        if (order < 0) {
            Largest = std::max(Largest, aSquared);
            return true;
        }
        if (order > 0) return false;
        const double d = aDistance();
        if (!(d < Tolerance)) return false;
        Largest = std::max(Largest, d * d);
        return true;
    }
};

// The second way of the measure: the quadratic's samples aIndices[0..aCount) (indices
// into Samples()) near the cubic, a group of Newton searches at a time. A search also
// stops once surely within aStopBelow (a square; 0: never).
bool QuadraticSamplesNearCubic(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, const uint8_t* aIndices,
                               size_t aCount, double aStopBelow, TToleranceCheck& aCheck) {
    const std::vector<TSample>& samples = Samples();
    TCubicSamples cubicSamples(aCubic);
    constexpr size_t kGroup = 6;
    for (size_t first = 0; first < aCount; first += kGroup) {
        TCoordinatePoint p[kGroup];
        double t[kGroup], near[kGroup];
        const size_t count = std::min(kGroup, aCount - first);
        for (size_t i = 0; i < kGroup; ++i) {
            const TSample& sample = samples[aIndices[first + std::min(i, count - 1)]];
            p[i] = QuadraticPointWith(aQuadratic, sample.Quadratic);
            t[i] = sample.T;
        }
        NewtonDistances<int(kGroup)>(aCubic, p, t, Dist2, near, aStopBelow);
        for (size_t i = 0; i < count; ++i)
            if (!aCheck.Keep(SquaredDistanceToCubic(aCubic, cubicSamples, p[i], near[i], aCheck.Limit, aStopBelow),
                             [&] { return DistanceToCubic(aCubic, cubicSamples, p[i], t[i], aCheck.Tolerance); }))
                return false;
    }
    return true;
}

// Every sample index in the measure's order.
const std::vector<uint8_t>& AllSampleIndices() {
    static const std::vector<uint8_t> indices = [] {
        std::vector<uint8_t> out(Samples().size());
        for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i);
        return out;
    }();
    return indices;
}

// ApproximationError: each sample's distance to the other curve, the cubic's to the
// exact nearest point of the quadratic (DistanceToQuadratic).
double MeasureApproximation(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, double aTolerance,
                            double aStopBelow) {
    // Both ways: every sample of the cubic must lie near the quadratic, and every sample
    // of the quadratic near the cubic. One way alone misses a quadratic that overshoots
    // (its control far out past a cubic that nearly turns back on itself): the cubic's
    // points all lie near some part of it while a long stretch of it lies far from the
    // cubic. The error is the root of the largest square.
    if (!(aTolerance >= 1e-100 && aTolerance < kRejected))
        return ApproximationErrorByDistances(aQuadratic, aCubic, aTolerance);
    TToleranceCheck check(aTolerance);
    for (const TSample& sample : Samples()) {
        const TCoordinatePoint p = CubicPointWith(aCubic, sample.Cubic);
        if (!check.Keep(DistanceToQuadratic(aQuadratic, p, Dist2),
                        [&] { return DistanceToQuadratic(aQuadratic, p, TDistance{}); }))
            return kRejected;
    }
    const std::vector<uint8_t>& all = AllSampleIndices();
    if (!QuadraticSamplesNearCubic(aQuadratic, aCubic, all.data(), all.size(), aStopBelow, check)) return kRejected;
    return std::sqrt(check.Largest);
}

// Whether points lie within the tolerance of a quadratic, decided without its nearest
// points: the squared distance from a point to the quadratic is a polynomial of degree
// four in the parameter, and its Bernstein coefficients bound it from below on their
// interval (they are its values at the ends). Halving the interval tightens the bounds
// until one end lies within the tolerance or every piece lies beyond it. A few Newton
// steps along the quadratic first find a near point where the point lies well within.
//
// Every decision leaves a margin for the rounding of the points and coefficients (a
// bound on it from the size of the curve around the point), besides the relative
// margin of CompareSquares, so that a point is called within or beyond only where its
// exact distance is; a point whose distance lies too near the tolerance to tell is
// left to the exact measure.
class TQuadraticReach {
public:
    // No coordinate of a point asked about differs from the quadratic's by more than
    // aExtent.
    TQuadraticReach(const TBezierQuadratic& aQuadratic, double aLimit, double aExtent) : fQuadratic(aQuadratic) {
        const TCoordinatePoint &A = aQuadratic.PointA, &B = aQuadratic.PointB, &C = aQuadratic.PointC;
        fD1 = {B.X - A.X, B.Y - A.Y};
        fD2 = {A.X - 2 * B.X + C.X, A.Y - 2 * B.Y + C.Y};
        // The points below are within (kMaxDepth + 2) roundings of the extent of the
        // exact ones, and every coefficient within a few roundings of its terms: 256
        // roundings of the extent squared is more than both.
        const double slack = 256 * std::numeric_limits<double>::epsilon() * aExtent * aExtent;
        fWithin = aLimit * (1 - 2 * kMargin) - slack;
        fBeyond = aLimit * (1 + 2 * kMargin) + slack;
    }

    // -1 when p surely lies within the tolerance, with aSquared the square of its
    // distance to some point of the quadratic (below the limit); 1 when it surely lies
    // beyond; 0 when bounds cannot tell. aT is the parameter to search from; after -1 it
    // is where the search stopped.
    int Decide(const TCoordinatePoint& p, double& aT, double& aSquared) const {
        if (!(fWithin > 0)) return 0;
        const TCoordinatePoint &A = fQuadratic.PointA, &B = fQuadratic.PointB, &C = fQuadratic.PointC;
        const TCoordinatePoint a{A.X - p.X, A.Y - p.Y};
        if (NewtonSearch(a, aT, aSquared)) return -1;
        return Subdivide(a, {B.X - p.X, B.Y - p.Y}, {C.X - p.X, C.Y - p.Y}, fWithin, fBeyond, aSquared);
    }

private:
    static constexpr double kMargin = 1e-9;
    static constexpr int kMaxDepth = 20, kMaxPieces = 96;

    static double Dot(const TCoordinatePoint& u, const TCoordinatePoint& v) { return u.X * v.X + u.Y * v.Y; }

    // Newton's method on the squared distance along the quadratic, from aT (a: its start
    // less the point); true once a point lies within, its square in aSquared and its
    // parameter in aT.
    bool NewtonSearch(const TCoordinatePoint& a, double& aT, double& aSquared) const {
        const TCoordinatePoint &d1 = fD1, &d2 = fD2;
        double s = aT;
        for (int step = 0; step < 4; ++step) {
            // r: the point less p; v: half the derivative there.
            const TCoordinatePoint v{d1.X + s * d2.X, d1.Y + s * d2.Y};
            const TCoordinatePoint r{a.X + s * (d1.X + v.X), a.Y + s * (d1.Y + v.Y)};
            const double square = Dot(r, r);
            if (square < fWithin) {
                aSquared = square;
                aT = s;
                return true;
            }
            const double f = Dot(r, v), df = 2 * Dot(v, v) + Dot(r, d2);
            if (!(df > 0)) return false;
            const double next = std::clamp(s - f / df, 0.0, 1.0);
            if (next == s) return false;
            s = next;
        }
        return false;
    }

    // Halves the quadratic until an end of a piece lies below aWithin (-1) or every
    // piece's coefficients lie above aBeyond (1); 0 when pieces remain undecided.
    static int Subdivide(const TCoordinatePoint& a, const TCoordinatePoint& b, const TCoordinatePoint& c, double aWithin,
                         double aBeyond, double& aSquared) {
        struct TPiece {
            TCoordinatePoint A, B, C;
            int Depth;
        };
        TPiece stack[kMaxDepth + 2];
        int top = 0, pieces = 0;
        stack[top++] = {a, b, c, 0};
        bool undecided = false;
        while (top > 0) {
            const TPiece piece = stack[--top];
            const double g0 = Dot(piece.A, piece.A), g4 = Dot(piece.C, piece.C);
            if (std::min(g0, g4) < aWithin) {
                aSquared = std::min(g0, g4);
                return -1;
            }
            const double lowest = std::min({g0, g4, Dot(piece.A, piece.B), Dot(piece.B, piece.C),
                                            (Dot(piece.A, piece.C) + 2 * Dot(piece.B, piece.B)) / 3});
            if (lowest > aBeyond) continue;
            if (piece.Depth >= kMaxDepth || ++pieces > kMaxPieces) {
                undecided = true;
                continue;
            }
            const TCoordinatePoint ab{(piece.A.X + piece.B.X) / 2, (piece.A.Y + piece.B.Y) / 2};
            const TCoordinatePoint bc{(piece.B.X + piece.C.X) / 2, (piece.B.Y + piece.C.Y) / 2};
            const TCoordinatePoint m{(ab.X + bc.X) / 2, (ab.Y + bc.Y) / 2};
            stack[top++] = {m, bc, piece.C, piece.Depth + 1};
            stack[top++] = {piece.A, ab, m, piece.Depth + 1};
        }
        return undecided ? 0 : 1;
    }

    const TBezierQuadratic& fQuadratic;
    TCoordinatePoint fD1, fD2;
    double fWithin, fBeyond;
};

// The measure as FitQuadraticToCubic takes it: below the tolerance exactly when
// ApproximationError is, and then at least the largest sampled distance; kRejected
// otherwise. Each sample's points of the two curves at the same parameter come first:
// where they lie surely within the tolerance of each other, each lies within it of the
// other curve, and both ways hold for that sample with no search. The cubic's other
// samples are decided by TQuadraticReach (by the exact nearest point where it cannot
// tell), and the quadratic's by the Newton searches of the measure itself.
double MeasureFit(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, double aTolerance) {
    // Every point of the cubic lies in the box of its points.
    double left = aCubic.PointA.X, right = left, bottom = aCubic.PointA.Y, top = bottom;
    bool finite = true;
    for (const TCoordinatePoint* p : {&aCubic.PointA, &aCubic.PointB, &aCubic.PointC, &aCubic.PointD,
                                      &aQuadratic.PointA, &aQuadratic.PointB, &aQuadratic.PointC}) {
        finite = finite && std::isfinite(p->X) && std::isfinite(p->Y);
        left = std::min(left, p->X);
        right = std::max(right, p->X);
        bottom = std::min(bottom, p->Y);
        top = std::max(top, p->Y);
    }
    const double magnitude = std::max({-left, right, -bottom, top});
    if (!(aTolerance >= 1e-100 && aTolerance < kRejected) || !finite || !(magnitude < 1e100))
        return MeasureApproximation(aQuadratic, aCubic, aTolerance, aTolerance * aTolerance);
    TToleranceCheck check(aTolerance);
    // The quadratic's points are within a few roundings of the magnitude of the exact
    // ones; a point of the cubic whose square to one lies below this lies within the
    // tolerance of the exact quadratic.
    const double rounding = 16 * std::numeric_limits<double>::epsilon() * magnitude;
    const double nearEnough = aTolerance * (1 - 1e-9) - 2 * rounding;
    const double matchedWithin = nearEnough > 0 ? nearEnough * nearEnough : 0;
    const TQuadraticReach reach(aQuadratic, check.Limit, std::max(right - left, top - bottom));
    const std::vector<TSample>& samples = Samples();
    uint8_t apart[kMaxSamples];
    size_t apartCount = 0;
    // Where the last search along the quadratic ended, as an offset from its sample's
    // parameter: the next sample of the same window starts there.
    double lastT = -1, offset = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const TSample& sample = samples[i];
        const bool next = std::fabs(sample.T - lastT) < 0.03;
        lastT = sample.T;
        const TCoordinatePoint p = CubicPointWith(aCubic, sample.Cubic);
        const double matched = Dist2(p, QuadraticPointWith(aQuadratic, sample.Quadratic));
        // The quadratic's sample: as its Newton search from this parameter would find.
        const bool quadraticNear = CompareSquares(matched, check.Limit) < 0;
        if (quadraticNear) check.Largest = std::max(check.Largest, matched);
        else apart[apartCount++] = uint8_t(i);
        if (matched < matchedWithin) continue;
        double square = 0, t = next ? std::clamp(sample.T + offset, 0.0, 1.0) : sample.T;
        switch (reach.Decide(p, t, square)) {
        case -1:
            check.Largest = std::max(check.Largest, square);
            offset = t - sample.T;
            break;
        case 1:
            return kRejected;
        default:
            if (!check.Keep(DistanceToQuadratic(aQuadratic, p, Dist2),
                            [&] { return DistanceToQuadratic(aQuadratic, p, TDistance{}); }))
                return kRejected;
        }
    }
    if (!QuadraticSamplesNearCubic(aQuadratic, aCubic, apart, apartCount, check.Limit, check)) return kRejected;
    return std::sqrt(check.Largest);
}

} // namespace

double ApproximationErrorByDistances(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic,
                                     double aTolerance) {
    double e = 0;
    for (const std::vector<double>& window : ApproximationSampleWindows()) {
        for (const double t : window) {
            if (!(e < aTolerance)) return e;
            const double d = DistanceToQuadratic(aQuadratic, CubicPointAt(aCubic, t), TDistance{});
            e = d < aTolerance ? std::max(e, d) : kRejected;
        }
    }
    if (!(e < aTolerance)) return e;
    TCubicSamples samples(aCubic);
    for (const std::vector<double>& window : ApproximationSampleWindows()) {
        for (const double t : window) {
            if (!(e < aTolerance)) return e;
            const double d = DistanceToCubic(aCubic, samples, QuadraticPointAt(aQuadratic, t), t, aTolerance);
            e = d < aTolerance ? std::max(e, d) : kRejected;
        }
    }
    return e;
}

double ApproximationError(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, double aTolerance) {
    return MeasureApproximation(aQuadratic, aCubic, aTolerance, 0);
}

int QuadraticReach(const TBezierQuadratic& aQuadratic, const TCoordinatePoint& aPoint, double aTolerance, double aT) {
    if (!(aTolerance >= 1e-100 && aTolerance <= 1e100)) return 0;
    double extent = 0;
    for (const TCoordinatePoint* q : {&aQuadratic.PointA, &aQuadratic.PointB, &aQuadratic.PointC})
        extent = std::max({extent, std::fabs(q->X - aPoint.X), std::fabs(q->Y - aPoint.Y)});
    double square = 0;
    return TQuadraticReach(aQuadratic, aTolerance * aTolerance, extent).Decide(aPoint, aT, square);
}

double ApproximationErrorBound(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, double aTolerance) {
    return MeasureFit(aQuadratic, aCubic, aTolerance);
}

TQuadraticFit FitQuadraticToCubic(const TBezierCubic& k, double aTolerance) {
    // A fit is accepted only within the tolerance, measured both ways.
    TCoordinatePoint x;
    if (TangentIntersection(k, x)) {
        const double e = MeasureFit({k.PointA, x, k.PointD}, k, aTolerance);
        if (e < aTolerance) return {true, x, e};
    }
    const TCoordinatePoint s = QuadraticControlFromStart(k), f = QuadraticControlFromEnd(k);
    TCoordinatePoint control{(s.X + f.X) / 2, (s.Y + f.Y) / 2};
    const double length = PointHypot(k.PointA, k.PointB) + PointHypot(k.PointB, k.PointC) + PointHypot(k.PointC, k.PointD);
    if (length < 0.1) return {true, control, 0};
    if (TIntersecting::SameValueEx(k.PointA.X, k.PointB.X) || TIntersecting::SameValueEx(k.PointA.Y, k.PointB.Y))
        control = s;
    if (TIntersecting::SameValueEx(k.PointC.X, k.PointD.X) || TIntersecting::SameValueEx(k.PointC.Y, k.PointD.Y))
        control = f;
    const double e = MeasureFit({k.PointA, control, k.PointD}, k, aTolerance);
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
    double failedAt = 0;
    for (; n <= kMaxPieces && !fitted; ++n) fitted = AllPiecesFit(aCubic, aTolerance, n, &controls, failedAt);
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
        if (PointHypot(implied, boundaries[i]) > aTolerance / 10) aContour.AddNewCoordinatePoint(boundaries[i], true);
    }
}

uint8_t CountQuadraticPieces(const TBezierCubic& aCubic, double aTolerance) {
    double failedAt = 0;
    for (int32_t n = 1; n <= 20; ++n)
        if (AllPiecesFit(aCubic, aTolerance, n, nullptr, failedAt)) return static_cast<uint8_t>(n);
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
