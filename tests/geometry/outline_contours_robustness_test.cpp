// Random and damaged contours through the curve operations: every call returns, no
// non-finite coordinate appears where the input had none, and the sanitizers stay quiet.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "geometry/cubic_to_quadratic.h"
#include "geometry/outline_contours.h"

namespace vellumite {
namespace {

// Builds contours from a seeded generator and sends them through the crossing, editing, repair and
// optimizing calls, judging the results mainly by whether they stay finite, not by exact shape. In
// the random test contour a stays the source, and work is reassigned from it before each group of
// edits, so one group's result does not feed the next. The second test plants a NaN or an infinity
// by hand. RandomContour draws from the caller's generator, so an added or moved draw changes the
// contours of the rounds that follow.
std::unique_ptr<TContour> RandomContour(std::mt19937& rng, TBezierCurve kind, int n, double extent) {
    std::uniform_real_distribution<double> coord(-extent, extent);
    auto c = std::make_unique<TContour>(kind);
    for (int i = 0; i < n; ++i) c->AddNewPointDouble(coord(rng), coord(rng), rng() % 3 != 0);
    c->SetClosed(rng() % 5 != 0);
    return c;
}

bool AllFinite(const TContour& c) {
    for (int32_t i = 0; i < c.Count(); ++i)
        if (!std::isfinite(c[i].Coordinate.X) || !std::isfinite(c[i].Coordinate.Y)) return false;
    return true;
}

TEST(ContourRobustness, RandomContoursThroughEveryOperation) {
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        // Odd rounds are cubic, even rounds quadratic. In the extent choice 7 is tested before 11,
        // so round 0 gets 0.01; rounds 11, 22, 33, 44 and 55 get 1e7.
        const TBezierCurve kind = round % 2 ? bcCubicCFF : bcQuadraticTTF;
        const int n = 1 + int(rng() % 12);
        // Some contours far below a unit, some far beyond a font's coordinate range.
        const double extent = round % 7 == 0 ? 0.01 : round % 11 == 0 ? 1e7 : 1000;
        auto a = RandomContour(rng, kind, n, extent);
        // Rounds divisible by 3 force b to be quadratic. In round 3 a is cubic, so the pair mixes
        // the two kinds.
        auto b = RandomContour(rng, round % 3 ? kind : bcQuadraticTTF, 1 + int(rng() % 10), extent);
        TCoordinateList points, touching;
        a->OverlapsWithContourInternaly(*b, true, &points, &touching);
        a->SelfIntersecting(&points);
        for (const auto& p : points) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
        a->PointInContour({0, 0}, 1);
        a->Equals(*b);
        TContour work(kind);
        work.Assign(*a);
        work.InsertOnCurveExtremePoints(true, nullptr, round % 2 == 0, round % 3 == 0, {-10, -10, 10, 10});
        EXPECT_TRUE(AllFinite(work));
        work.Assign(*a);
        int32_t index = 0;
        work.SplitContourSegmentAtPos({0, 0}, 2000, index);
        work.PerformSegmentMove({10, 10}, {50, -20}, 2000);
        EXPECT_TRUE(AllFinite(work));
        work.Assign(*a);
        work.InitFlags();
        // Marking starts at index 0, so a contour of one point has its only point marked.
        for (int32_t i = 0; i < work.Count(); i += 2) work.Items(i).MarkForDeletion();
        work.DeleteSelectedPointsPrepare();
        work.DeleteSelectedPointsPerform(true, 2);
        EXPECT_TRUE(AllFinite(work));
        work.Assign(*a);
        work.FixOffOff();
        work.ForceValidCurve();
        work.AddOffCurvesBetweenOnCurves();
        work.StartWithON();
        work.StartWithOnAtBottomLeft();
        // The flags go on after the repair and restart calls, so the indices refer to the list
        // that ExtendCorners will see.
        for (int32_t i = 0; i < work.Count(); i += 3) work.Items(i).Flags.Include(ttpfExtendCorners);
        work.ExtendCorners();
        EXPECT_TRUE(AllFinite(work));
        work.Assign(*a);
        work.OptimizeContour(1, true);
        EXPECT_TRUE(AllFinite(work));
        TOutlineContours list;
        list.AddDuplicateFrom(*a);
        list.AddDuplicateFrom(*b);
        list.OrderBySVG();
        EXPECT_EQ(list.Count(), 2);
    }
}

TEST(ContourRobustness, NonFiniteCoordinatesEndQuickly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN makes ordered comparisons false, while infinity turns into NaN once it is subtracted
    // from itself, so the two can upset a loop condition in different ways.
    for (const double bad : {nan, inf}) {
        auto c = std::make_unique<TContour>(bcCubicCFF);
        c->AddNewPointDouble(0, 0, true);
        // One handle is bad in X and the other in Y, while the on-curve points stay finite.
        c->AddNewPointDouble(bad, 10, false);
        c->AddNewPointDouble(20, bad, false);
        c->AddNewPointDouble(30, 0, true);
        c->AddNewPointDouble(15, -20, true);
        TContour square(bcQuadraticTTF);
        square.AddNewPointDouble(0, 0, true);
        square.AddNewPointDouble(0, 10, true);
        square.AddNewPointDouble(10, 10, true);
        square.AddNewPointDouble(10, 0, true);
        TCoordinateList points;
        c->SelfIntersecting(&points);
        c->OverlapsWithContourInternaly(square, true, &points, nullptr);
        // The damaged contour is the receiver in the call above and the argument here.
        square.OverlapsWithContourInternaly(*c, true, &points, nullptr);
        c->PointInContourInternally({5, 5}, 0);
        TContour converted(bcQuadraticTTF);
        AppendCubicAsQuadratics(converted, {{0, 0}, {bad, 1}, {2, bad}, {3, 0}}, 1);
        // The bad curve adds a single point to the empty contour instead of being split into
        // pieces.
        EXPECT_EQ(converted.Count(), 1);
    }
}

} // namespace
} // namespace vellumite
