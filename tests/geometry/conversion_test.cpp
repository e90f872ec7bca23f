// Bezier helpers, the cubic-to-quadratic approximation and curve-kind conversion.

#include <gtest/gtest.h>

#include <cmath>

#include "contour_builders.h"
#include "geometry/cubic_to_quadratic.h"

using namespace vellumite;
using namespace vellumite::testing;

TEST(BezierHelpers, SplitsAndSubCurves) {
    const auto s = SplitQuadratic({0, 0}, {50, 100}, {100, 0}, 0.5);
    const double expected[5][2] = {{0, 0}, {25, 50}, {50, 50}, {75, 50}, {100, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(s[i].X, expected[i][0]);
        EXPECT_DOUBLE_EQ(s[i].Y, expected[i][1]);
    }
    const TBezierCubic k{{0, 0}, {10, 40}, {70, 60}, {100, 0}};
    const TBezierCubic whole = CubicSubCurve(k, 0, 1);
    EXPECT_NEAR(whole.PointC.X, 70, 1e-12);
    const auto halves = SplitCubic(k, 0.5);
    const TBezierCubic right = CubicSubCurve(k, 0.5, 1);
    EXPECT_NEAR(right.PointA.X, halves[3].X, 1e-12);
    EXPECT_NEAR(right.PointB.Y, halves[4].Y, 1e-12);
    EXPECT_NEAR(right.PointC.X, halves[5].X, 1e-12);
    const TBezierQuadratic end = QuadraticSubCurve({0, 0}, {50, 100}, {100, 0}, 1, 1);
    EXPECT_EQ(end.PointA.X, 100);
    EXPECT_EQ(end.PointB.X, 100);
    const TBezierQuadratic mid = QuadraticSubCurve({0, 0}, {50, 100}, {100, 0}, 0, 0.5);
    EXPECT_DOUBLE_EQ(mid.PointB.X, 25);
    EXPECT_DOUBLE_EQ(mid.PointC.Y, 50);
    EXPECT_DOUBLE_EQ(QuadraticPointAt({0, 0}, {50, 100}, {100, 0}, 1).X, 100);
    EXPECT_DOUBLE_EQ(CubicPointAt(k, 0).Y, 0);
}

TEST(BezierHelpers, PointsNearTheEndsAndAngles) {
    const TBezierQuadratic tiny{{0, 0}, {0.005, 0}, {0.01, 0}};
    EXPECT_DOUBLE_EQ(PointNearQuadraticStart(tiny).X, 0.005);  // B(0.5) is already near
    const TBezierQuadratic line{{0, 0}, {500, 0}, {1000, 0}};
    // 1000 t < 0.02 needs t below 2e-5, past the 1e-4 floor: B(0.5 / 2^13).
    EXPECT_DOUBLE_EQ(PointNearQuadraticStart(line).X, 1000 * 0.5 / 8192);
    EXPECT_DOUBLE_EQ(PointNearQuadraticEnd(line).X, 1000 - 1000 * 0.5 / 8192);
    const TBezierQuadratic shortLine{{0, 0}, {0.05, 0}, {0.1, 0}};
    EXPECT_DOUBLE_EQ(PointNearQuadraticStart(shortLine).X, 0.1 * 0.125);  // 0.05, 0.025, then 0.0125
    EXPECT_DOUBLE_EQ(AngleDeviation(0, 180), 0);
    EXPECT_DOUBLE_EQ(AngleDeviation(0, 90), -90);
    EXPECT_DOUBLE_EQ(AngleDeviation(10, 0), 170);
    const TCoordinatePoint beyond = PointBeyond({0, 0}, {3, 4}, 5);
    EXPECT_NEAR(beyond.X, 6, 1e-12);
    EXPECT_NEAR(beyond.Y, 8, 1e-12);
    const TBezierQuadratic through = QuadraticThroughMiddle({0, 0}, {10, 0}, {25, 10});
    EXPECT_NEAR(QuadraticPointAt(through, 0.5).X, 25, 1e-12);
    EXPECT_NEAR(QuadraticPointAt(through, 0.5).Y, 10, 1e-12);
    // Trimmed where the curve meets the circle of radius 50 about the middle point.
    const TBezierQuadratic trimmed = TrimQuadraticAtCircle({0, 0}, {100, 0}, {200, 0});
    EXPECT_NEAR(trimmed.PointC.X, 250, 0.01);
    // Extended to t = 2 the evenly spaced cubic runs to x = 200 and meets the circle about
    // its end at x = 50 and x = 150; the last meeting (past the middle) is the cut.
    const TBezierCubic cut = TrimCubicAtCircle({0, 0}, {100.0 / 3, 0}, {200.0 / 3, 0}, {100, 0});
    EXPECT_NEAR(cut.PointD.X, 150, 0.01);
    // A curve whose last meeting lies before the middle is cut at 0.75 instead.
    const TBezierCubic early = TrimCubicAtCircle({0, 0}, {30, 0}, {70, 0}, {100, 0});
    EXPECT_NEAR(early.PointD.X, 135, 1e-9);
    EXPECT_TRUE(PointsCollinear({0, 0}, {1, 1}, {5, 5}));
    EXPECT_FALSE(CubicIsStraight({{0, 0}, {1, 1}, {2, 2}, {3, 4}}));
    EXPECT_TRUE(QuadraticIsStraight({{0, 0}, {1, 1}, {3, 3}}));
}

TEST(CubicToQuadratic, SolverAndInflections) {
    TSolutions s;
    EXPECT_FALSE(SolveQuadraticEquation(0, 0, 5, s));
    EXPECT_TRUE(SolveQuadraticEquation(0, 2, -4, s));
    EXPECT_EQ(s, (TSolutions{2}));
    s.clear();
    SolveQuadraticEquation(1, -3, 2, s);
    EXPECT_EQ(s, (TSolutions{2, 1}));
    s.clear();
    SolveQuadraticEquation(1, 2, 1, s);
    EXPECT_EQ(s, (TSolutions{-1, -1}));
    s.clear();
    EXPECT_FALSE(SolveQuadraticEquation(1, 0, 1, s));
    TExtremes e;
    ASSERT_TRUE(CalcInflectionsCubic({{0, 0}, {50, 100}, {50, -100}, {100, 0}}, e));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NEAR(e[0], 0.5, 1e-9);
    e.clear();
    EXPECT_FALSE(CalcInflectionsCubic({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, e));
    const TBezierCubic aligned = AlignCubic({{10, 10}, {20, 30}, {40, 30}, {50, 10}});
    EXPECT_NEAR(aligned.PointA.X, 0, 1e-12);
    EXPECT_NEAR(aligned.PointD.Y, 0, 1e-9);
    EXPECT_NEAR(aligned.PointD.X, -40, 1e-9);  // a chord pointing right ends on the negative side
}

TEST(CubicToQuadratic, ArcLengthsAndExactCubic) {
    // The last thousandth of the curve is not measured.
    EXPECT_NEAR(QuadraticArcLength({{0, 0}, {50, 0}, {100, 0}}), 99.9, 1e-6);
    EXPECT_NEAR(CubicArcLength({{0, 0}, {0, 0}, {0, 100}, {0, 100}}), 100, 0.01);
    const TBezierCubic k = QuadraticToCubic({0, 0}, {30, 90}, {90, 0});
    EXPECT_DOUBLE_EQ(k.PointB.X, 20);
    EXPECT_DOUBLE_EQ(k.PointC.X, 50);
    for (double t : {0.1, 0.5, 0.77}) {
        EXPECT_NEAR(CubicPointAt(k, t).Y, QuadraticPointAt({0, 0}, {30, 90}, {90, 0}, t).Y, 1e-9);
    }
    EXPECT_DOUBLE_EQ(QuadraticControlFromStart(k).X, 30);
    EXPECT_DOUBLE_EQ(QuadraticControlFromEnd(k).Y, 90);
}

TEST(CubicToQuadratic, Fitting) {
    const TBezierCubic elevated = QuadraticToCubic({0, 0}, {30, 90}, {90, 0});
    const TQuadraticFit fit = FitQuadraticToCubic(elevated, 0.5);
    EXPECT_TRUE(fit.Accepted);
    EXPECT_NEAR(fit.Control.X, 30, 1e-9);
    EXPECT_NEAR(fit.Control.Y, 90, 1e-9);
    // The samples lie on the quadratic; the error is what the nearest-point search
    // reports, whose solver treats a near-zero discriminant (within 1e-7) as zero.
    EXPECT_LT(fit.Error, 0.5);
    TContour one;
    AppendCubicAsQuadratics(one, elevated, 0.5);
    EXPECT_EQ(one.Count(), 2);  // start and one control; never the end
    // A symmetric S splits at its inflection: the middle becomes an on-curve point.
    TContour s;
    AppendCubicAsQuadratics(s, {{0, 0}, {50, 100}, {50, -100}, {100, 0}}, 0.5);
    bool middle = false;
    for (int32_t i = 0; i < s.Count(); ++i)
        middle |= s[i].OnCurve && std::fabs(s[i].Coordinate.X - 50) < 1e-9 && std::fabs(s[i].Coordinate.Y) < 1e-9;
    EXPECT_TRUE(middle);
    // A straight cubic and a tiny one give one piece.
    TContour straight;
    AppendCubicAsQuadratics(straight, {{0, 0}, {0, 0}, {100, 0}, {100, 0}}, 0.5);
    EXPECT_EQ(straight.Count(), 2);
    EXPECT_EQ(CountQuadraticPieces({{0, 0}, {0.01, 0.02}, {0.03, 0.02}, {0.04, 0}}, 0.001), 1);
    // A tolerance too small for 20 pieces.
    const TBezierCubic round{{0, 0}, {0, 550}, {450, 1000}, {1000, 1000}};
    EXPECT_EQ(CountQuadraticPieces(round, 1e-9), 21);
    const uint8_t pieces = CountQuadraticPieces(round, 1);
    ASSERT_GE(pieces, 2);
    ASSERT_LE(pieces, 20);
    TContour fixed;
    AppendQuadraticPieces(fixed, round, 1, pieces);
    EXPECT_EQ(fixed.Count(), 1 + pieces);
    // A vanishing tolerance would take pieces down to 0.1 units, each count refitted from
    // the start: the search stops at 256 pieces (the start, 256 controls and at most 255
    // stored boundaries).
    TContour many;
    AppendCubicAsQuadratics(many, round, 1e-9);
    EXPECT_GT(many.Count(), 256);
    EXPECT_LE(many.Count(), 1 + 256 + 255);
}

namespace {

// How far the drawn quadratic contour strays from the ellipse: the largest
// |((x - cx) / rx)^2 + ((y - cy) / ry)^2 - 1| over samples of every segment.
double EllipseDeviation(const TContour& c, double cx, double cy, double rx, double ry) {
    double worst = 0;
    c.IterateSegments([&](const TContourSegment& s, bool&) {
        for (int k = 0; k <= 20; ++k) {
            const double t = k / 20.0;
            TCoordinatePoint p = s.SegmentType == stQuadratic ? QuadraticPointAt(s.ToBezierRecQuadratic(), t)
                                 : s.SegmentType == stCubic   ? CubicPointAt(s.ToBezierRecCubic(), t)
                                                              : s.fPoint1;
            const double v = std::pow((p.X - cx) / rx, 2) + std::pow((p.Y - cy) / ry, 2) - 1;
            worst = std::max(worst, std::fabs(v));
        }
    });
    return worst;
}

} // namespace

TEST(CurveKindConversion, BothWaysReverseTheOrder) {
    auto quad = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    quad->SetBezierCurve(bcQuadraticTTF, 0.5);  // same kind: nothing
    EXPECT_EQ(quad->Count(), 3);
    quad->SetBezierCurve(bcCubicCFF, 0.5);
    EXPECT_EQ(quad->BezierCurve(), bcCubicCFF);
    // (0,0) (33.3,66.7) (66.7,66.7) from the curve, (100,0) from the line, then reversed.
    ASSERT_EQ(quad->Count(), 4);
    EXPECT_EQ(quad->Items(0).Coordinate.X, 100);
    EXPECT_TRUE(quad->Items(0).OnCurve);
    EXPECT_NEAR(quad->Items(1).Coordinate.X, 200.0 / 3, 1e-12);
    EXPECT_EQ(quad->Items(3).Coordinate.X, 0);

    auto ellipse = std::make_unique<TContour>(bcCubicCFF);
    ellipse->AsEllipse(500, 300, 200, 100);
    ellipse->SetBezierCurve(bcQuadraticTTF, 0.5);
    EXPECT_EQ(ellipse->BezierCurve(), bcQuadraticTTF);
    EXPECT_GT(ellipse->Count(), 8);
    EXPECT_LT(EllipseDeviation(*ellipse, 500, 300, 200, 100), 0.01);

    // An open contour keeps its last point.
    auto open = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0}, {20, 5}}, false);
    open->SetBezierCurve(bcCubicCFF, 0.5);
    EXPECT_EQ(open->Count(), 3);
    EXPECT_EQ(open->Items(0).Coordinate.X, 20);
    TContour empty;
    empty.SetBezierCurve(bcCubicCFF, 0.5);
    EXPECT_EQ(empty.BezierCurve(), bcCubicCFF);
}

TEST(CurveKindConversion, WholeList) {
    TOutlineContours list;
    list.Add(MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0}, {0, 10}}));
    auto cubic = std::make_unique<TContour>(bcCubicCFF);
    cubic->AsEllipse(0, 0, 50, 50);
    list.Add(std::move(cubic));
    const TTrueTypePoint* untouched = &list[0]->Items(0);
    list.SetAllBezierCurves(bcQuadraticTTF, 0.5);
    EXPECT_TRUE(list.AllBezierCurves(bcQuadraticTTF));
    EXPECT_EQ(&list[0]->Items(0), untouched);  // a contour of the right kind is not touched
    EXPECT_LT(EllipseDeviation(*list[1], 0, 0, 50, 50), 0.03);
}
