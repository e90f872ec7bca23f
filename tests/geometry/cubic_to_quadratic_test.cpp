// Cubic-to-quadratic approximation: the sample schedule of the error measure, piece
// counts, random cubics checked by dense sampling, and piece counts against fontTools'
// cu2qu.

#include <gtest/gtest.h>

#include <QStringList>

#include <bit>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>

#include "contour_builders.h"
#include "geometry/cubic_to_quadratic.h"
#include "geometry/outline_contours.h"
#include "support/python_reference.h"

namespace vellumite {
namespace {


TEST(CubicToQuadraticSamples, ScheduleOfTheErrorMeasure) {
    const auto& windows = ApproximationSampleWindows();
    ASSERT_EQ(windows.size(), 7u);
    const size_t expected[7] = {5, 6, 6, 11, 8, 8, 10};
    size_t total = 0;
    for (size_t w = 0; w < 7; ++w) {
        EXPECT_EQ(windows[w].size(), expected[w]) << "window " << w;
        total += windows[w].size();
    }
    EXPECT_EQ(total, 54u);
    EXPECT_DOUBLE_EQ(windows[0].front(), 0.2);
    EXPECT_NEAR(windows[0].back(), 0.28, 1e-12);
    EXPECT_DOUBLE_EQ(windows[6].front(), 0.8);
    EXPECT_NEAR(windows[6].back(), 0.98, 1e-12);
    // The parameters are accumulated, not multiplied: the steps carry the rounding of
    // repeated additions of 0.02, which decides whether a window's upper end is sampled.
    double t = 0;
    for (size_t k = 0; k < windows[3].size(); ++k, t += 0.02) EXPECT_EQ(windows[3][k], t);
    EXPECT_LE(windows[3].back(), 0.2);  // the eleventh step reaches 0.2 without passing it
    double u = 0.2;
    for (int k = 0; k < 5; ++k) u += 0.02;
    EXPECT_GT(u, 0.3);  // so the first window stops at five samples
}

TEST(CubicToQuadraticSamples, ErrorStopsAtTheTolerance) {
    const TBezierCubic k{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    // The quadratic through the same ends with the tangents' crossing as control misses
    // the cubic by several units: the first sample beyond the tolerance ends the measure.
    const TBezierQuadratic far{{0, 0}, {50, 200}, {100, 0}};
    EXPECT_EQ(ApproximationError(far, k, 1), 9999);
    const TBezierCubic elevated = QuadraticToCubic({0, 0}, {50, 100}, {100, 0});
    EXPECT_LT(ApproximationError({{0, 0}, {50, 100}, {100, 0}}, elevated, 1), 1e-6);
}

TEST(CubicToQuadraticPieces, Counts) {
    const TBezierCubic elevated = QuadraticToCubic({0, 0}, {300, 500}, {600, 0});
    EXPECT_EQ(CountQuadraticPieces(elevated, 0.5), 1);
    const TQuadraticFit fit = FitQuadraticToCubic(elevated, 0.5);
    EXPECT_TRUE(fit.Accepted);
    EXPECT_NEAR(fit.Control.X, 300, 1e-9);
    EXPECT_NEAR(fit.Control.Y, 500, 1e-9);
    // A quarter circle of radius 1000 needs more pieces for a smaller tolerance.
    const double k = 0.5522847498 * 1000;
    const TBezierCubic quarter{{0, 1000}, {k, 1000}, {1000, k}, {1000, 0}};
    const int coarse = CountQuadraticPieces(quarter, 5);
    const int fine = CountQuadraticPieces(quarter, 0.25);
    EXPECT_GE(coarse, 1);
    EXPECT_GT(fine, coarse);
    EXPECT_LE(fine, 20);
    EXPECT_EQ(CountQuadraticPieces(quarter, 1e-6), 21);
    // Pieces shorter than 0.1 are always accepted.
    EXPECT_EQ(CountQuadraticPieces({{0, 0}, {0.01, 0.02}, {0.03, 0.02}, {0.04, 0}}, 1e-6), 1);
    TContour appended(bcQuadraticTTF);
    AppendQuadraticPieces(appended, quarter, 0.25, fine);
    EXPECT_EQ(appended.Count(), fine + 1);
    EXPECT_TRUE(appended.First().OnCurve);
}

TEST(CubicToQuadraticPieces, SplitAtTheInflectionAndBoundedSearch) {
    const TBezierCubic s{{0, 0}, {100, 200}, {0, -200}, {100, 0}};
    TContour c(bcQuadraticTTF);
    AppendCubicAsQuadratics(c, s, 1);
    bool middle = false;
    for (int32_t i = 1; i < c.Count(); ++i)
        middle = middle || (c[i].OnCurve && c[i].Coordinate.IsEqual(CubicPointAt(s, 0.5)));
    EXPECT_TRUE(middle);
    // A long curve with a tiny tolerance and a curve with a non-finite point both end.
    TContour tiny(bcQuadraticTTF);
    AppendCubicAsQuadratics(tiny, {{0, 0}, {0, 30000}, {30000, 30000}, {30000, 0}}, 1e-9);
    EXPECT_GT(tiny.Count(), 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TContour bad(bcQuadraticTTF);
    AppendCubicAsQuadratics(bad, {{0, 0}, {nan, 1}, {2, 2}, {3, 0}}, 1);
    EXPECT_EQ(bad.Count(), 1);
}

// --- random cubics ---

std::vector<TBezierCubic> RandomCubics(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0, 1000);
    std::vector<TBezierCubic> out;
    for (int i = 0; i < n; ++i)
        out.push_back({{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)},
                       {coord(rng), coord(rng)}});
    return out;
}

// The quadratic pieces (and lines) of a converted cubic, its end appended.
std::vector<TBezierQuadratic> ConvertedPieces(const TBezierCubic& k, double tolerance) {
    TContour c(bcQuadraticTTF);
    AppendCubicAsQuadratics(c, k, tolerance);
    c.AddNewCoordinatePoint(k.PointD, true);
    c.SetClosed(false);
    std::vector<TBezierQuadratic> pieces;
    c.IterateSegments([&](const TContourSegment& s, bool&) {
        if (s.SegmentType == stQuadratic) pieces.push_back(s.ToBezierRecQuadratic());
        else if (s.SegmentType == stLine)
            pieces.push_back({s.fPoint1, TIntersecting::PointBetween(s.fPoint1, s.fPoint2), s.fPoint2});
    });
    return pieces;
}

// --- both ways, densely: loops, cusps and overshoots ---

// The distance from a point to a curve given as a parameter function: 200 samples, and
// a golden-section search around every sample nearer than both its neighbours (a curve
// that loops passes the point on several branches).
template <class TCurve>
double DenseDistance(TCurve curve, const TCoordinatePoint& p) {
    constexpr int kSamples = 200;
    double d[kSamples + 1];
    for (int i = 0; i <= kSamples; ++i) d[i] = TIntersecting::DistanceBetweenPoints(curve(double(i) / kSamples), p);
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i <= kSamples; ++i) {
        best = std::min(best, d[i]);
        if ((i > 0 && d[i - 1] < d[i]) || (i < kSamples && d[i + 1] < d[i])) continue;
        double a = std::max(0.0, (i - 1.0) / kSamples), b = std::min(1.0, (i + 1.0) / kSamples);
        const double g = (std::sqrt(5.0) - 1) / 2;
        for (int k = 0; k < 40; ++k) {
            const double c = b - g * (b - a), e = a + g * (b - a);
            if (TIntersecting::DistanceBetweenPoints(curve(c), p) < TIntersecting::DistanceBetweenPoints(curve(e), p)) b = e;
            else a = c;
        }
        best = std::min(best, TIntersecting::DistanceBetweenPoints(curve((a + b) / 2), p));
    }
    return best;
}

double DistanceToPieces(const TCoordinatePoint& p, const std::vector<TBezierQuadratic>& pieces) {
    double best = std::numeric_limits<double>::max();
    for (const auto& q : pieces) best = std::min(best, DenseDistance([&](double t) { return QuadraticPointAt(q, t); }, p));
    return best;
}

// The largest distance, sampled densely both ways, between a cubic and the chain of
// quadratic pieces it was converted to (as drawn: implied boundaries and all).
double TwoWayDeviation(const TBezierCubic& k, const std::vector<TBezierQuadratic>& pieces) {
    double worst = 0;
    for (int i = 0; i <= 150; ++i) {
        const TCoordinatePoint p = CubicPointAt(k, i / 150.0);
        double best = std::numeric_limits<double>::max();
        for (const TBezierQuadratic& q : pieces)
            best = std::min(best, DenseDistance([&](double t) { return QuadraticPointAt(q, t); }, p));
        worst = std::max(worst, best);
    }
    for (const TBezierQuadratic& q : pieces)
        for (int i = 0; i <= 30; ++i)
            worst = std::max(worst, DenseDistance([&](double t) { return CubicPointAt(k, t); }, QuadraticPointAt(q, i / 30.0)));
    return worst;
}

// Random cubics of every awkward kind: loops (the controls crossed over past the ends),
// near-cusps (the controls of the cusp shape (0,0) (1,1) (0,1) (1,0) moved a little),
// overshoots (one control far out along a steep tangent) and plain random ones.
std::vector<TBezierCubic> AwkwardCubics(int perKind, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1), jitter(-0.08, 0.08), far(1.5, 4);
    std::vector<TBezierCubic> out;
    auto scaled = [&](std::initializer_list<TCoordinatePoint> pts) {
        const double size = 200 + 800 * unit(rng), x0 = 1000 * unit(rng), y0 = 1000 * unit(rng);
        std::vector<TCoordinatePoint> v;
        for (const TCoordinatePoint& p : pts) v.push_back({x0 + size * p.X, y0 + size * p.Y});
        return TBezierCubic{v[0], v[1], v[2], v[3]};
    };
    for (int i = 0; i < perKind; ++i) {
        out.push_back(scaled({{0, 0}, {1.2 + jitter(rng), 0.8 + jitter(rng)}, {-0.2 + jitter(rng), 0.8 + jitter(rng)}, {1, 0}}));
        out.push_back(scaled({{0, 0}, {1 + jitter(rng), 1 + jitter(rng)}, {jitter(rng), 1 + jitter(rng)}, {1, 0}}));
        const double f = far(rng);
        out.push_back(scaled({{0, 0}, {0.1 * f, f}, {0.9 + jitter(rng), 0.3 + jitter(rng)}, {1, 0}}));
        out.push_back(scaled({{unit(rng), unit(rng)}, {unit(rng), unit(rng)}, {unit(rng), unit(rng)}, {unit(rng), unit(rng)}}));
    }
    return out;
}

TEST(CubicToQuadraticRandom, ConvertedChainStaysWithinTheToleranceBothWays) {
    // Every converted cubic, sampled densely from the cubic towards the quadratic chain
    // and from the chain towards the cubic, never strays beyond the tolerance. (Measured
    // one way only and accepted up to 10 units, an overshooting fit put its control
    // hundreds of units out.)
    for (const double tolerance : {1.0, 0.25}) {
        double worst = 0;
        int worstIndex = -1;
        const auto cubics = AwkwardCubics(12, 2026);
        for (size_t i = 0; i < cubics.size(); ++i) {
            const double d = TwoWayDeviation(cubics[i], ConvertedPieces(cubics[i], tolerance));
            if (d > worst) {
                worst = d;
                worstIndex = int(i);
            }
        }
        EXPECT_LE(worst, tolerance) << "tolerance " << tolerance << ", cubic " << worstIndex;

        std::cout << "tolerance " << tolerance << ": worst two-way deviation " << worst << "\n";
    }
}

TEST(CubicToQuadraticRandom, ImpliedBoundariesLieWithinATenthOfTheTolerance) {
    // Between two pieces the midpoint of their controls stands in for the boundary only
    // where it lies within a tenth of the tolerance of it; elsewhere the boundary is
    // stored. So every implied on-curve point of the converted chain lies that close to
    // the cubic, and the conversions do imply some boundaries and store others.
    const double tolerance = 1;
    int implied = 0, stored = 0;
    double worst = 0;
    for (const TBezierCubic& k : RandomCubics(300, 23)) {
        TContour c(bcQuadraticTTF);
        AppendCubicAsQuadratics(c, k, tolerance);
        for (int32_t i = 1; i < c.Count(); ++i) {
            if (c[i].OnCurve) {
                if (!c[i - 1].OnCurve && i + 1 < c.Count() && !c[i + 1].OnCurve) ++stored;
                continue;
            }
            if (i + 1 >= c.Count() || c[i + 1].OnCurve) continue;
            ++implied;
            const TCoordinatePoint m = TIntersecting::PointBetween(c[i].Coordinate, c[i + 1].Coordinate);
            worst = std::max(worst, DenseDistance([&](double t) { return CubicPointAt(k, t); }, m));
        }
    }
    EXPECT_GT(implied, 20);
    EXPECT_GT(stored, 20);
    EXPECT_LE(worst, tolerance / 10);
    std::cout << implied << " implied and " << stored << " stored boundaries; the farthest implied one lies " << worst
              << " from the cubic\n";
}

TEST(CubicToQuadraticRandom, PiecesStayWithinTheToleranceByDenseSampling) {
    // Every fitted piece, sampled 200 times along its stretch of the cubic, lies within
    // the tolerance of its quadratic.
    const double tolerance = 1;
    double worstPiece = 0;
    int fitted = 0;
    for (const TBezierCubic& k : RandomCubics(150, 7)) {
        const int n = CountQuadraticPieces(k, tolerance);
        if (n > 20) continue;
        ++fitted;
        TBezierCubic rest = k;
        for (int r = n; r >= 1; --r) {
            TBezierCubic piece = rest;
            if (r > 1) {
                const auto parts = SplitCubic(rest, 1.0 / r);
                piece = {parts[0], parts[1], parts[2], parts[3]};
                rest = {parts[3], parts[4], parts[5], parts[6]};
            }
            const TQuadraticFit fit = FitQuadraticToCubic(piece, tolerance);
            ASSERT_TRUE(fit.Accepted);
            const std::vector<TBezierQuadratic> quadratic{{piece.PointA, fit.Control, piece.PointD}};
            for (int i = 0; i <= 50; ++i)
                worstPiece = std::max(worstPiece, DistanceToPieces(CubicPointAt(piece, i / 50.0), quadratic));
        }
    }
    EXPECT_GE(fitted, 120);
    EXPECT_LE(worstPiece, tolerance);
    // The converted chain as drawn, implied boundaries included.
    double worstChain = 0;
    for (const TBezierCubic& k : RandomCubics(50, 7)) {
        const auto pieces = ConvertedPieces(k, tolerance);
        ASSERT_FALSE(pieces.empty());
        for (int i = 0; i <= 100; ++i)
            worstChain = std::max(worstChain, DistanceToPieces(CubicPointAt(k, i / 100.0), pieces));
    }
    EXPECT_LE(worstChain, tolerance);
    std::cout << "worst deviation: fitted pieces " << worstPiece << ", drawn chain " << worstChain << "\n";
    RecordProperty("worst_piece_deviation", std::to_string(worstPiece));
    RecordProperty("worst_chain_deviation", std::to_string(worstChain));
}

// FNV-1a over the bits of every coordinate, piece count and acceptance.
struct TDigest {
    uint64_t Value = 0xcbf29ce484222325ull;
    void Add(uint64_t aWord) {
        for (int i = 0; i < 8; ++i, aWord >>= 8) Value = (Value ^ (aWord & 0xff)) * 0x100000001b3ull;
    }
    void Add(double aValue) { Add(std::bit_cast<uint64_t>(aValue)); }
    void Add(const TContour& aContour) {
        Add(uint64_t(aContour.Count()));
        for (int32_t i = 0; i < aContour.Count(); ++i) {
            Add(aContour[i].Coordinate.X);
            Add(aContour[i].Coordinate.Y);
            Add(uint64_t(aContour[i].OnCurve));
        }
    }
};

TEST(CubicToQuadraticRandom, ConversionsGiveTheRecordedPoints) {
    // The points of many conversions at several tolerances, to the bit, against a digest
    // recorded once: a faster error measure must accept and reject exactly the same fits.
    // (Recorded again once the nearest points of the quadratic were found by bisection:
    // the closed-form solution before took close roots for a double root and refused
    // some fits within the tolerance, as NearestPointsWhereTheirEquationHasCloseRoots
    // shows.)
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<TBezierCubic> cubics = RandomCubics(400, 31);
    // Small and flat ones, where distances lie close to the tolerance, and non-finite ones.
    for (const TBezierCubic& k : RandomCubics(100, 37))
        cubics.push_back({{k.PointA.X / 100, k.PointA.Y / 1000}, {k.PointB.X / 100, k.PointB.Y / 1000},
                          {k.PointC.X / 100, k.PointC.Y / 1000}, {k.PointD.X / 100, k.PointD.Y / 1000}});
    cubics.push_back({{0, 0}, {inf, 1}, {2, 2}, {3, 0}});
    cubics.push_back({{0, 0}, {1, nan}, {2, 2}, {3, 0}});
    cubics.push_back({{0, 0}, {1e200, 1}, {-1e200, 2}, {3, 0}});
    TDigest digest;
    for (const double tolerance : {4.0, 1.0, 0.25, 0.02}) {
        for (const TBezierCubic& k : cubics) {
            TContour converted(bcQuadraticTTF);
            AppendCubicAsQuadratics(converted, k, tolerance);
            digest.Add(converted);
            const uint8_t pieces = CountQuadraticPieces(k, tolerance);
            digest.Add(uint64_t(pieces));
            TContour fixed(bcQuadraticTTF);
            AppendQuadraticPieces(fixed, k, tolerance, std::min<int>(pieces, 20));
            digest.Add(fixed);
            const TQuadraticFit fit = FitQuadraticToCubic(k, tolerance);
            digest.Add(uint64_t(fit.Accepted));
            digest.Add(fit.Control.X);
            digest.Add(fit.Control.Y);
        }
    }
    EXPECT_EQ(digest.Value, 0x1568b8f8770adbc5ull);
}

// The quadratics a fit tries for a cubic: the midpoint of the controls from each end,
// and the crossing of the end tangents where they cross.
std::vector<TBezierQuadratic> CandidateFits(const TBezierCubic& piece) {
    const TCoordinatePoint s = QuadraticControlFromStart(piece), f = QuadraticControlFromEnd(piece);
    std::vector<TBezierQuadratic> out{{piece.PointA, {(s.X + f.X) / 2, (s.Y + f.Y) / 2}, piece.PointD}};
    if (TCoordinatePoint x; TangentIntersection(piece, x)) out.push_back({piece.PointA, x, piece.PointD});
    return out;
}

TEST(CubicToQuadraticRandom, SquaredDistancesDecideAsDistancesAtTheEdgeOfTheTolerance) {
    // At tolerances equal to a fit's error measured by distances, and one step of a
    // double either side, the measure by squares accepts and rejects as distances do, and
    // a fit is accepted exactly when distances accept its control.
    int edges = 0, accepted = 0;
    for (const TBezierCubic& k : RandomCubics(300, 41)) {
        const auto parts = SplitCubic(k, 0.25);
        const TBezierCubic piece{parts[0], parts[1], parts[2], parts[3]};
        for (const TBezierQuadratic& q : CandidateFits(piece)) {
            const double e = ApproximationErrorByDistances(q, piece, 1e4);
            if (!(e > 0 && e < 5000)) continue;
            for (const double edge : {e, ApproximationErrorByDistances(q, piece, e)}) {
                if (!(edge > 0 && edge < 5000)) continue;
                for (const double tolerance : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e4)}) {
                    ++edges;
                    const bool within = ApproximationErrorByDistances(q, piece, tolerance) < tolerance;
                    accepted += within;
                    EXPECT_EQ(ApproximationError(q, piece, tolerance) < tolerance, within);
                    const TQuadraticFit fit = FitQuadraticToCubic(piece, tolerance);
                    EXPECT_EQ(fit.Accepted, ApproximationErrorByDistances({piece.PointA, fit.Control, piece.PointD},
                                                                          piece, tolerance) < tolerance);
                }
            }
        }
    }
    EXPECT_GT(edges, 1000);
    EXPECT_GT(accepted, 100);
    EXPECT_LT(accepted, edges - 100);
}

// --- the measure by bounds ---

TEST(CubicToQuadraticBound, PointsNearAQuadraticAreDecidedByBounds) {
    // A point on the outer side of a quadratic, along its normal at distance h, lies
    // exactly h from it: the whole quadratic lies beyond its tangent there. Points a
    // part in a thousand either side of the tolerance are decided, and rightly; points a
    // part in a thousand million either side are decided rightly or left undecided,
    // never wrongly. Points anywhere around (the inner side, past the ends) are judged
    // against the distance found by dense sampling.
    const TBezierQuadratic quadratics[] = {
        {{0, 0}, {500, 800}, {1000, 0}},          // a wide arch
        {{0, 0}, {1000, 10}, {2000, 0}},          // nearly straight
        {{0, 0}, {1000, 1000}, {0, 10}},          // turning back on itself
        {{-300, 40}, {900, -700}, {-280, 60}},    // a sharp turn near its control
        {{0.1, 0.2}, {0.15, 0.3}, {0.3, 0.2}},    // tiny
        {{200, 200}, {200, 200}, {700, 300}},     // a control on its start
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0, 1);
    int decided = 0, edge = 0;
    for (const TBezierQuadratic& q : quadratics) {
        const double size = q.Length();
        const TCoordinatePoint bend{q.PointA.X - 2 * q.PointB.X + q.PointC.X, q.PointA.Y - 2 * q.PointB.Y + q.PointC.Y};
        for (const double t : {0.05, 0.3, 0.5, 0.77, 0.95}) {
            const TCoordinatePoint foot = QuadraticPointAt(q, t);
            const TCoordinatePoint tangent{(1 - t) * (q.PointB.X - q.PointA.X) + t * (q.PointC.X - q.PointB.X),
                                           (1 - t) * (q.PointB.Y - q.PointA.Y) + t * (q.PointC.Y - q.PointB.Y)};
            const double length = std::hypot(tangent.X, tangent.Y);
            TCoordinatePoint out{tangent.Y / length, -tangent.X / length};
            if (out.X * bend.X + out.Y * bend.Y > 0) out = {-out.X, -out.Y};
            for (const double tolerance : {size / 1000, size / 100, size / 10}) {
                for (const double factor : {0.5, 1 - 1e-3, 1 + 1e-3, 2.0, 40.0}) {
                    const double h = tolerance * factor;
                    const TCoordinatePoint p{foot.X + h * out.X, foot.Y + h * out.Y};
                    for (const double start : {t, 0.0, 1.0, 0.5}) {
                        EXPECT_EQ(QuadraticReach(q, p, tolerance, start), factor < 1 ? -1 : 1)
                            << "t " << t << " tolerance " << tolerance << " factor " << factor << " start " << start;
                        ++decided;
                    }
                }
                for (const double factor : {1 - 1e-9, 1 + 1e-9}) {
                    const double h = tolerance * factor;
                    const int r = QuadraticReach(q, {foot.X + h * out.X, foot.Y + h * out.Y}, tolerance, t);
                    EXPECT_TRUE(r == 0 || r == (factor < 1 ? -1 : 1)) << "t " << t << " factor " << factor;
                    ++edge;
                }
            }
        }
        for (int i = 0; i < 40; ++i) {
            const TCoordinatePoint p{q.PointA.X + (unit(rng) - 0.3) * 1.6 * (q.PointC.X - q.PointA.X) + (unit(rng) - 0.5) * size / 2,
                                     q.PointA.Y + (unit(rng) - 0.3) * 1.6 * (q.PointC.Y - q.PointA.Y) + (unit(rng) - 0.5) * size / 2};
            const double d = DenseDistance([&](double t) { return QuadraticPointAt(q, t); }, p);
            if (!(d > size * 1e-4)) continue;
            for (const double factor : {0.999, 1.001}) {
                const double tolerance = d * factor;
                EXPECT_EQ(QuadraticReach(q, p, tolerance, unit(rng)), factor > 1 ? -1 : 1) << "point " << i;
                ++decided;
            }
        }
    }
    EXPECT_GT(decided, 1000);
    EXPECT_GT(edge, 100);
}

TEST(CubicToQuadraticBound, NearestPointsWhereTheirEquationHasCloseRoots) {
    // A piece of a random cubic and its fit by the tangents' crossing: by dense sampling
    // every sample of each curve lies within 0.848 of the other. The nearest points of the
    // quadratic to the cubic's samples near t = 0.2 are roots of a cubic equation whose
    // discriminant lies within 1e-7 of zero; taken as a double root, they missed the
    // nearest point by more than a unit and the fit was refused.
    const TBezierCubic k{{791.40854859997535, 594.70659503756542},
                         {802.84343182798079, 625.94279780651573},
                         {801.7882835270741, 585.72266433303059},
                         {773.88506438870479, 485.32681040286894}};
    const TBezierQuadratic q{k.PointA, {812.15038326912122, 638.74074524455114}, k.PointD};
    EXPECT_NEAR(ApproximationError(q, k, 1), 0.847861, 1e-5);
    EXPECT_NEAR(ApproximationErrorByDistances(q, k, 1), 0.847861, 1e-5);
    EXPECT_LT(ApproximationErrorBound(q, k, 1), 1);
    const TQuadraticFit fit = FitQuadraticToCubic(k, 1);
    EXPECT_TRUE(fit.Accepted);
    EXPECT_NEAR(fit.Control.X, q.PointB.X, 1e-9);
    EXPECT_NEAR(fit.Control.Y, q.PointB.Y, 1e-9);
}

TEST(CubicToQuadraticBound, AgreesWithTheExactMeasureNearTheTolerance) {
    // The measure fits are judged by, against the one that finds each nearest point
    // exactly, at tolerances at a fit's error and a step of a double, a part in a
    // thousand million and a part in ten thousand either side, on pieces of cubics of
    // every kind and both of a fit's candidate controls.
    const double k = 0.5522847498;
    const TBezierCubic cubics[] = {
        {{0, 1000}, {k * 1000, 1000}, {1000, k * 1000}, {1000, 0}},  // a quarter circle
        {{0, 10}, {k * 10, 10}, {10, k * 10}, {10, 0}},              // a small one
        {{0, 0}, {1200, 800}, {-200, 800}, {1000, 0}},               // a loop
        {{0, 0}, {1000, 1000}, {0, 1000}, {1000, 0}},                // a cusp
        {{0, 0}, {300, 3000}, {900, 300}, {1000, 0}},                // an overshoot
        {{0, 0}, {100, 200}, {0, -200}, {100, 0}},                   // an S
        {{0, 0}, {400, 3}, {800, -2}, {1200, 1}},                    // nearly flat
        {{0, 0}, {0.01, 0.02}, {0.03, 0.02}, {0.04, 0}},             // tiny
        QuadraticToCubic({0, 0}, {300, 500}, {600, 0}),              // an exact quadratic
    };
    int edges = 0, accepted = 0;
    for (const TBezierCubic& cubic : cubics) {
        for (const int n : {1, 2, 3, 5, 8}) {
            const auto parts = SplitCubic(cubic, 1.0 / n);
            const TBezierCubic piece{parts[0], parts[1], parts[2], parts[3]};
            for (const TBezierQuadratic& q : CandidateFits(piece)) {
                const double e = ApproximationErrorByDistances(q, piece, 1e4);
                if (!(e > 0 && e < 5000)) continue;
                for (const double tolerance : {e, std::nextafter(e, 0.0), std::nextafter(e, 1e4), e * (1 - 1e-9),
                                               e * (1 + 1e-9), e * (1 - 1e-4), e * (1 + 1e-4)}) {
                    const double exact = ApproximationError(q, piece, tolerance);
                    const double bound = ApproximationErrorBound(q, piece, tolerance);
                    ++edges;
                    accepted += exact < tolerance;
                    EXPECT_EQ(bound < tolerance, exact < tolerance) << "tolerance " << tolerance << " of " << e;
                    if (exact < tolerance) {
                        EXPECT_GE(bound, exact * (1 - 1e-9));
                    }
                }
            }
        }
    }
    EXPECT_GT(edges, 400);
    EXPECT_GT(accepted, 100);
    EXPECT_LT(accepted, edges - 100);
}

TEST(CubicToQuadraticRandom, PieceCountsAgainstCu2qu) {
    const auto cubics = RandomCubics(300, 11);
    const double tolerance = 1;
    QString input;
    for (const auto& k : cubics) {
        QStringList v;
        for (const auto& p : {k.PointA, k.PointB, k.PointC, k.PointD})
            v << QString::number(p.X, 'g', 17) << QString::number(p.Y, 'g', 17);
        input += v.join(QLatin1Char(' ')) + "\n";
    }
    const QString script = QStringLiteral(R"PY(
import sys
from fontTools.cu2qu import curve_to_quadratic
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    curve = [(v[i], v[i + 1]) for i in range(0, 8, 2)]
    print(len(curve_to_quadratic(curve, %1)) - 2)
)PY").arg(tolerance);
    const QStringList lines = PythonOutput(script, input).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(cubics.size()));
    int ours = 0, theirs = 0, ourPoints = 0, theirPoints = 0;
    for (size_t i = 0; i < cubics.size(); ++i) {
        const int mine = int(ConvertedPieces(cubics[i], tolerance).size());
        const int peer = lines[int(i)].toInt();
        TContour points(bcQuadraticTTF);
        AppendCubicAsQuadratics(points, cubics[i], tolerance);
        ourPoints += points.Count();
        theirPoints += peer + 1;  // the start and the controls; the end starts the next curve
        ours += mine;
        theirs += peer;
        EXPECT_LE(mine, peer + 1) << "cubic " << i;
    }
    const double ratio = double(ours) / theirs;
    std::cout << "pieces: ours " << ours << ", cu2qu " << theirs << ", ratio " << ratio << "; points: ours "
              << ourPoints << ", cu2qu " << theirPoints << ", ratio " << double(ourPoints) / theirPoints << "\n";
    RecordProperty("point_ratio", std::to_string(double(ourPoints) / theirPoints));
    RecordProperty("piece_ratio", std::to_string(ratio));
    EXPECT_LE(ratio, 1.5);
}

} // namespace
} // namespace vellumite
