// Point reduction by curve refitting.

#include <gtest/gtest.h>

#include <cmath>

#include "contour_builders.h"
#include "geometry/outline_contours.h"
#include "geometry/poly_polygon.h"

namespace vellumite {
namespace {

using testing::ExpectPoints;
using testing::MakeContour;
using testing::P;

// A wobbly blob traced along whole-number pixels: n on-curve points.
std::unique_ptr<TContour> TracedBlob(int n, TBezierCurve kind = bcQuadraticTTF) {
    auto c = std::make_unique<TContour>(kind);
    for (int i = 0; i < n; ++i) {
        const double a = -2 * M_PI * i / n;  // clockwise
        // The radius swings between 360 and 440, with three bulges in one turn.
        const double r = 400 + 40 * std::sin(3 * a);
        // Rounding moves a point by up to half a unit on each axis, about 0.71 in all. This is the
        // noise the refitting has to smooth out.
        c->AddNewPointDouble(std::round(500 + r * std::cos(a)), std::round(500 + r * std::sin(a)), true);
    }
    return c;
}

TEST(OptimizeContour, ClosedQuadraticSquareComesBackUnchanged) {
    auto square = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    // There is nothing to gain on four straight sides, so the corners, their order and the start
    // point must all survive.
    square->OptimizeContour(1, false);
    ExpectPoints(*square, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    cubic->OptimizeContour(1, false);
    ExpectPoints(*cubic, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    // One point forms no segment, and it must not be dropped.
    auto single = MakeContour(bcQuadraticTTF, {{5, 5}});
    single->OptimizeContour(1, false);
    EXPECT_EQ(single->Count(), 1);
}

TEST(OptimizeContour, SplitQuadraticsAreJoinedAgain) {
    // A quarter curve split into four quadratics comes back as one.
    const TBezierQuadratic q{{0, 0}, {0, 100}, {100, 100}};
    auto c = std::make_unique<TContour>(bcQuadraticTTF);
    for (int k = 0; k < 4; ++k) {
        const TBezierQuadratic piece = QuadraticSubCurve(q, k / 4.0, (k + 1) / 4.0);
        // Only the start and the control point are added. A piece's end is the next piece's start,
        // so adding it as well would double the joint.
        c->AddNewCoordinatePoint(piece.PointA, true);
        c->AddNewCoordinatePoint(piece.PointB, false);
    }
    // This closes the last piece, whose end the loop leaves out. The next point then adds straight
    // sides to the outline.
    c->AddNewPointDouble(100, 100, true);
    c->AddNewPointDouble(100, 0, true);
    c->OptimizeContour(1, false);
    // Ten points went in: four pairs and two corners. A full join would leave four, so the bound
    // only asks that some joints go.
    EXPECT_LT(c->Count(), 9);
    // Samples the curve before it was split, so a join that saves points but bends the shape still
    // fails.
    for (double t = 0; t <= 1; t += 0.05) EXPECT_TRUE(c->PointOnOutline(QuadraticPointAt(q, t), 1.5)) << t;
}

TEST(OptimizeContour, TracedOutlineLosesMostPointsAndKeepsItsShape) {
    auto blob = TracedBlob(1000);
    // The optimizer works in place, so the shape check needs a second copy of the same trace.
    const auto original = TracedBlob(1000);
    blob->OptimizeContour(1, false);
    EXPECT_LT(blob->Count(), 300);
    // The lower bound catches an outline that collapses into a few points.
    EXPECT_GT(blob->Count(), 8);
    for (int32_t i = 0; i < original->Count(); i += 7)
        EXPECT_TRUE(blob->PointOnOutline(original->Items(i).Coordinate, 1.5)) << i;
    auto cubicBlob = TracedBlob(400, bcCubicCFF);
    const auto cubicOriginal = TracedBlob(400, bcCubicCFF);
    cubicBlob->OptimizeContour(1, false);
    // A cubic takes three list entries per segment, so refitting each of the 400 traced steps
    // alone would give 1200. The result must stay below that, though it may exceed the 400 points
    // that went in.
    EXPECT_LT(cubicBlob->Count(), 3 * 400);
    for (int32_t i = 0; i < cubicOriginal->Count(); i += 5)
        EXPECT_TRUE(cubicBlob->PointOnOutline(cubicOriginal->Items(i).Coordinate, 3)) << i;
}

TEST(OutlineSegment, ShortRunsAndToleranceClamp) {
    TOutlineSegment run(bcQuadraticTTF);
    for (const P& p : {P{0, 0}, P{50, 0, false}, P{100, 0}, P{100, 50, false}}) {
        TTrueTypePoint point;
        point.Coordinate = {p.x, p.y};
        point.OnCurve = p.on;
        run.AddPoint(point);
    }
    run.OptimizeSegment(1);
    // The run ends on an off-curve point and has only four points, and it comes back with all of
    // them.
    EXPECT_EQ(run.Points->Count(), 4);
    // A run of split quadratics: tolerances below 0.25 and above 500 act as those bounds.
    auto build = [] {
        // Each call makes a new run, because OptimizeSegment replaces the points of the run it is
        // called on.
        auto r = std::make_unique<TOutlineSegment>(bcQuadraticTTF);
        const TBezierQuadratic q{{0, 0}, {0, 300}, {300, 300}};
        for (int k = 0; k < 6; ++k) {
            const TBezierQuadratic piece = QuadraticSubCurve(q, k / 6.0, (k + 1) / 6.0);
            TTrueTypePoint a, b;
            a.Coordinate = piece.PointA;
            a.OnCurve = true;
            b.Coordinate = piece.PointB;
            r->AddPoint(a);
            r->AddPoint(b);
        }
        TTrueTypePoint end;
        end.Coordinate = {300, 300};
        end.OnCurve = true;
        r->AddPoint(end);
        return r;
    };
    for (auto [low, high] : {std::pair{0.1, 0.25}, std::pair{1000.0, 500.0}}) {
        auto a = build();
        auto b = build();
        a->OptimizeSegment(low);
        b->OptimizeSegment(high);
        // The counts must match before the loop, which uses one index for both lists.
        ASSERT_EQ(a->Points->Count(), b->Points->Count()) << low;
        for (int32_t i = 0; i < a->Points->Count(); ++i)
            EXPECT_TRUE(a->Points->Items(i).Coordinate.IsEqual(b->Points->Items(i).Coordinate));
    }
    TContour target;
    TOutlineSegment empty(bcQuadraticTTF);
    EXPECT_TRUE(empty.IsEmpty());
    // An empty run adds nothing to the target, not even a start point.
    empty.AddToContour(target);
    EXPECT_EQ(target.Count(), 0);
}

TEST(OutlineSegment, ToleranceBelowTheFloorActsAsTheFloor) {
    // Two quadratics that would be the halves of (0, 0), (100, 0), (100, 100) but for their
    // joint, pushed off that curve by `offset`: joining them errs by about that much.
    struct Case {
        double offset, tolerance;
        bool joined;
    };
    // The rows bracket the floor. Joining at offset 0.15 with tolerance 0.1 shows that the
    // tolerance is raised, and refusing 0.3 shows that it is not raised too far. The last row
    // proves that 0.3 can be joined when the tolerance allows it.
    const Case cases[] = {
        {0.15, 0.1, true},    // 0.1 counts as 0.25
        {0.15, 0.25, true},
        {0.3, 0.1, false},    // the floor is no higher than 0.25
        {0.3, 0.25, false},
        {0.3, 0.5, true},
    };
    for (const Case& c : cases) {
        // The joint moves by d on each axis, so its distance from the curve point (75, 25) is
        // exactly the offset. For 0.15, d is about 0.106.
        const double d = c.offset / std::sqrt(2.0);
        TOutlineSegment run(bcQuadraticTTF);
        for (const P& p : {P{0, 0}, P{50, 0, false}, P{75 + d, 25 - d}, P{100, 50, false}, P{100, 100}}) {
            TTrueTypePoint point;
            point.Coordinate = {p.x, p.y};
            point.OnCurve = p.on;
            run.AddPoint(point);
        }
        run.OptimizeSegment(c.tolerance);
        // Three points mean one quadratic: start, control point and end.
        const bool joined = run.Points->Count() == 3;
        EXPECT_EQ(joined, c.joined) << "offset " << c.offset << ", tolerance " << c.tolerance << ": "
                                    << run.Points->Count() << " points";
        if (joined) {
            // The end tangents run along y = 0 and x = 100. They meet at (100, 0), which is the
            // control point of the undivided curve.
            EXPECT_TRUE(run.Points->Items(1).Coordinate.IsEqual({100, 0}));
        }
    }
}

} // namespace
} // namespace vellumite
