// Curve normalisation and the deletion of marked points with curve rejoining.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "contour_builders.h"
#include "geometry/outline_contours.h"

namespace vellumite {
namespace {

using testing::MakeContour;
using testing::ExpectPoints;
using testing::P;

TEST(Normalise, FixOffOffMakesImpliedPointsReal) {
    auto offs = MakeContour(bcQuadraticTTF, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
    offs->FixOffOff();
    ExpectPoints(*offs, {{0, 0, false}, {50, 0}, {100, 0, false}, {100, 50}, {100, 100, false}, {50, 100},
                         {0, 100, false}, {0, 50}});
    for (int32_t i = 1; i < 8; i += 2) {
        EXPECT_TRUE(offs->Items(i).Flags.Contains(ttpfMarkForDeletion));
        EXPECT_TRUE(offs->Items(i).IsVirtual());
    }
    auto cubic = MakeContour(bcCubicCFF, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
    cubic->FixOffOff();
    EXPECT_EQ(cubic->Count(), 4);
}

TEST(Normalise, ForceValidCurveAndOffCurvesBetweenOnCurves) {
    auto lone = MakeContour(bcCubicCFF, {{0, 0}, {50, 50, false}, {100, 0}});
    lone->ForceValidCurve();
    ExpectPoints(*lone, {{0, 0}, {50, 50, false}, {50, 50, false}, {100, 0}});
    auto threeOffs = MakeContour(bcCubicCFF, {{0, 0}, {10, 10, false}, {20, 10, false}, {30, 10, false}, {40, 0}});
    threeOffs->ForceValidCurve();
    // The on-curve copy made for (20, 10) leaves (10, 10) a lone control, doubled next.
    ExpectPoints(*threeOffs,
                 {{0, 0}, {10, 10, false}, {10, 10, false}, {20, 10}, {20, 10, false}, {30, 10, false}, {40, 0}});
    auto cubicSquare = MakeContour(bcCubicCFF, {{0, 0}, {0, 90}, {90, 90}, {90, 0}});
    cubicSquare->AddOffCurvesBetweenOnCurves();
    ASSERT_EQ(cubicSquare->Count(), 12);
    ExpectPoints(*cubicSquare, {{0, 0}, {0, 30, false}, {0, 60, false}, {0, 90}, {30, 90, false}, {60, 90, false},
                                {90, 90}, {90, 60, false}, {90, 30, false}, {90, 0}, {60, 0, false}, {30, 0, false}},
                 1e-9);
    EXPECT_TRUE(cubicSquare->Items(1).IsVirtual());
    auto square = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 90}, {90, 90}, {90, 0}});
    square->AddOffCurvesBetweenOnCurves();
    ExpectPoints(*square, {{0, 0}, {0, 45, false}, {0, 90}, {45, 90, false}, {90, 90}, {90, 45, false}, {90, 0},
                           {45, 0, false}});
}

TEST(Normalise, StartPointChoices) {
    auto c = MakeContour(bcCubicCFF, {{0, 0, false}, {1, 0, false}, {2, 0}, {3, 0}});
    c->StartWithON();
    EXPECT_DOUBLE_EQ(c->First().Coordinate.X, 2);
    auto none = MakeContour(bcCubicCFF, {{0, 0, false}, {1, 0, false}, {2, 0, false}, {3, 0}});
    none->StartWithON();
    EXPECT_DOUBLE_EQ(none->First().Coordinate.X, 0);
    auto square = MakeContour(bcQuadraticTTF, {{10, 0}, {0, 0}, {0, 10}, {10, 10}});
    square->StartWithOnAtBottomLeft();
    EXPECT_DOUBLE_EQ(square->First().Coordinate.X, 10);
    EXPECT_DOUBLE_EQ(square->First().Coordinate.Y, 0);
    auto other = MakeContour(bcQuadraticTTF, {{0, 10}, {5, 0.4}, {20, 0, false}, {3, -0.4}, {9, 10}});
    other->StartWithOnAtBottomLeft();  // (5, 0.4) and (3, -0.4) both round to y 0; 5 is larger
    EXPECT_DOUBLE_EQ(other->First().Coordinate.X, 5);
    auto r = MakeContour(bcQuadraticTTF, {{0.5, 1.5}, {2.5, -0.5}});
    r->RoundCoordinates();
    ExpectPoints(*r, {{0, 2}, {2, -0}});
}

TEST(Normalise, ExtendCornersOfLines) {
    auto square = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    square->Items(0).Flags.Include(ttpfExtendCorners);
    square->ExtendCorners();
    ExpectPoints(*square, {{-40, 0}, {0, -40}, {0, 100}, {100, 100}, {100, 0}});
    for (int32_t i = 0; i < square->Count(); ++i) EXPECT_FALSE(square->Items(i).Flags.Contains(ttpfExtendCorners));
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    cubic->Items(2).Flags.Include(ttpfExtendCorners);
    cubic->ExtendCorners();
    ExpectPoints(*cubic, {{0, 0}, {0, 100}, {140, 100}, {100, 140}, {100, 0}});
}

TEST(Normalise, ExtendCornersOfCurvesEndsNearTheCircle) {
    // Curves arriving at and leaving the corner (100, 0).
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 50, false}, {100, 0}, {150, 50, false}, {200, 0}, {100, -100}});
    c->Items(2).Flags.Include(ttpfExtendCorners);
    c->ExtendCorners();
    ASSERT_EQ(c->Count(), 7);
    const TCoordinatePoint corner{100, 0};
    EXPECT_NEAR(TIntersecting::DistanceBetweenPoints(c->Items(2).Coordinate, corner), 50, 0.05);
    EXPECT_NEAR(TIntersecting::DistanceBetweenPoints(c->Items(3).Coordinate, corner), 50, 0.05);
    EXPECT_GT(c->Items(2).Coordinate.X, 100);  // the incoming curve runs on past the corner
    EXPECT_LT(c->Items(2).Coordinate.Y, 0);
    EXPECT_LT(c->Items(3).Coordinate.X, 100);  // and so does the outgoing one, backwards
    // The incoming curve keeps its start and still passes through the corner.
    const TBezierQuadratic in{c->Items(0).Coordinate, c->Items(1).Coordinate, c->Items(2).Coordinate};
    const auto r = TIntersecting::FindNearestPointOnBezier(in, corner, 0, 1, {});
    ASSERT_TRUE(r.Found);
    EXPECT_LT(r.Distance, 1e-3);
}

// --- deleting marked points ---

TEST(DeleteSelectedPoints, SplitQuadraticRejoinsToItsExactControl) {
    // The quadratic (0, 0), (40, 120), (100, 0) split at t = 0.3.
    const TBezierQuadratic q{{0, 0}, {40, 120}, {100, 0}};
    const auto s = SplitQuadratic(q, 0.3);
    auto c = MakeContour(bcQuadraticTTF, {{s[0].X, s[0].Y}, {s[1].X, s[1].Y, false}, {s[2].X, s[2].Y},
                                          {s[3].X, s[3].Y, false}, {s[4].X, s[4].Y}, {50, -80}});
    c->Items(2).MarkForDeletion();
    c->DeleteSelectedPointsPerform(true, 1);
    ExpectPoints(*c, {{0, 0}, {40, 120, false}, {100, 0}, {50, -80}}, 1e-9);
    // Without the smart refit the point is simply removed.
    auto plain = MakeContour(bcQuadraticTTF, {{s[0].X, s[0].Y}, {s[1].X, s[1].Y, false}, {s[2].X, s[2].Y},
                                              {s[3].X, s[3].Y, false}, {s[4].X, s[4].Y}, {50, -80}});
    plain->Items(2).MarkForDeletion();
    plain->DeleteSelectedPointsPerform(false, 1);
    ExpectPoints(*plain, {{s[0].X, s[0].Y}, {s[1].X, s[1].Y, false}, {s[3].X, s[3].Y, false}, {s[4].X, s[4].Y},
                          {50, -80}});
}

TEST(DeleteSelectedPoints, ImpliedPointsDoNotStay) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {30, 60, false}, {70, 60, false}, {100, 0}, {60, -30}, {40, -30}});
    c->Items(4).MarkForDeletion();
    c->DeleteSelectedPointsPerform(true, 1);
    ExpectPoints(*c, {{0, 0}, {30, 60, false}, {70, 60, false}, {100, 0}, {40, -30}});
}

TEST(DeleteSelectedPoints, LineThenQuadraticJoint) {
    // A line (0, 0)-(50, 0) followed by the quadratic (50, 0), (100, 0), (100, 50):
    // deleting the joint leaves one curve from (0, 0) whose control lies on the line.
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 0}, {100, 0, false}, {100, 50}, {0, 50}});
    c->Items(1).MarkForDeletion();
    c->DeleteSelectedPointsPerform(true, 1);
    // The line counts as the quadratic (0, 0), (25, 0), (50, 0); the two implied controls
    // (75, 0) and (100, -25) are averaged.
    ExpectPoints(*c, {{0, 0}, {87.5, -12.5, false}, {100, 50}, {0, 50}});
}

TEST(DeleteSelectedPoints, SplitCubicRejoinsAlongTheOuterHandles) {
    const TBezierCubic k{{0, 0}, {0, 100}, {100, 150}, {150, 0}};
    const auto s = SplitCubic(k, 0.5);
    auto c = std::make_unique<TContour>(bcCubicCFF);
    for (int i = 0; i < 7; ++i) c->AddNewPointDouble(s[i].X, s[i].Y, i % 3 == 0);
    c->AddNewPointDouble(75, -100, true);
    c->InitFlags();
    c->Items(3).MarkForDeletion();
    c->DeleteSelectedPointsPrepare();
    EXPECT_TRUE(c->Items(2).Flags.Contains(ttpfMarkForDeletion));
    EXPECT_TRUE(c->Items(4).Flags.Contains(ttpfMarkForDeletion));
    c->DeleteSelectedPointsPerform(true, 2);
    ASSERT_EQ(c->Count(), 5);
    // The controls stay on the old outer handle lines: x = 0 and the line through
    // (100, 150) and (150, 0) reached via the right half's last handle.
    EXPECT_NEAR(c->Items(1).Coordinate.X, 0, 1e-9);
    const TCoordinatePoint h = s[5], e = s[6];
    const TCoordinatePoint c2 = c->Items(2).Coordinate;
    EXPECT_NEAR((h.X - e.X) * (c2.Y - e.Y) - (h.Y - e.Y) * (c2.X - e.X), 0, 1e-6);
    // The joined curve follows the old one.
    const TBezierCubic joined{c->Items(0).Coordinate, c->Items(1).Coordinate, c2, c->Items(3).Coordinate};
    for (double t = 0; t <= 1; t += 0.125) {
        const auto r = TIntersecting::FindNearestPointOnBezierCubicMargin(joined, CubicPointAt(k, t), 0, 1, -1, {});
        EXPECT_LT(r.Distance, 2) << t;
    }
}

TEST(DeleteSelectedPoints, LoneCubicHandleGetsARetractedPartner) {
    auto c = MakeContour(bcCubicCFF, {{0, 0}, {0, 50, false}, {50, 100, false}, {100, 100}, {100, 0}});
    c->InitFlags();
    c->Items(2).MarkForDeletion();
    c->DeleteSelectedPointsPerform(false, 1);
    ExpectPoints(*c, {{0, 0}, {0, 50, false}, {100, 100, false}, {100, 100}, {100, 0}});
}

TEST(JoinQuadratics, EstimatesAndChecks) {
    const TBezierQuadratic q{{0, 0}, {100, 0}, {100, 100}};
    const auto s = SplitQuadratic(q, 0.5);
    const TJoinedQuadratic j = JoinQuadratics(s[0], s[1], s[2], s[3], s[4], false);
    ASSERT_TRUE(j.Valid);
    EXPECT_NEAR(j.Control.X, 100, 1e-9);
    EXPECT_NEAR(j.Control.Y, 0, 1e-9);
    // A control outside the box of the ends (an arch) is refused.
    const auto arch = SplitQuadratic(TBezierQuadratic{{0, 0}, {50, 100}, {100, 0}}, 0.5);
    EXPECT_FALSE(JoinQuadratics(arch[0], arch[1], arch[2], arch[3], arch[4], false).Valid);
    // Tangent fallback: slightly mismatched halves still join at the tangents' crossing.
    const TJoinedQuadratic t = JoinQuadratics(s[0], s[1], s[2], {s[3].X, s[3].Y + 3}, s[4], true);
    ASSERT_TRUE(t.Valid);
    EXPECT_NEAR(t.Control.X, 100, 1e-9);
    EXPECT_NEAR(j.Error, 0, 1e-6);
    EXPECT_FALSE(EstimateJoinedQuadratic(s[0], s[2], s[2], s[3], s[4]).Valid);
    // A sharp corner is not joined even with the tangent fallback.
    EXPECT_FALSE(JoinQuadratics({0, 0}, {0, 50}, {0, 100}, {50, 100}, {100, 100}, true).Valid);
}


// The handles that deleting marked points leaves without purpose are marked too.
TEST(DeleteSelectedPoints, PrepareMarksPurposelessHandles) {
    struct Case {
        std::initializer_list<testing::P> points;
        int marked;                     // the point marked by the caller
        std::vector<int> alsoMarked;    // marked by the preparation
    };
    const Case cases[] = {
        // B on-curve, C a handle lying on D: C goes.
        {{{0, 0}, {10, 0}, {20, 0}, {30, 10, false}, {30, 10}, {40, 0}}, 2, {3}},
        // B and C handles with handles beyond them: both go.
        {{{0, 0}, {0, 10, false}, {10, 20, false}, {20, 20}, {30, 20, false}, {40, 10, false}, {40, 0}}, 3, {2, 4}},
        // B a handle lying on A, C on-curve: B goes.
        {{{0, 0}, {0, 10, false}, {0, 10, false}, {20, 20}, {40, 0}, {20, -20}}, 3, {2}},
        // Ordinary neighbours stay.
        {{{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 1, {}},
    };
    for (const Case& c : cases) {
        auto contour = testing::MakeContour(bcCubicCFF, c.points);
        contour->Items(c.marked).MarkForDeletion();
        contour->DeleteSelectedPointsPrepare();
        for (int32_t i = 0; i < contour->Count(); ++i) {
            const bool expected =
                i == c.marked || std::find(c.alsoMarked.begin(), c.alsoMarked.end(), i) != c.alsoMarked.end();
            EXPECT_EQ(contour->Items(i).Flags.Contains(ttpfMarkForDeletion), expected) << "point " << i;
        }
    }
    auto quadratic = testing::MakeContour(bcQuadraticTTF, {{0, 0}, {0, 10, false}, {10, 20, false}, {20, 20}});
    quadratic->Items(3).MarkForDeletion();
    quadratic->DeleteSelectedPointsPrepare();
    EXPECT_FALSE(quadratic->Items(2).Flags.Contains(ttpfMarkForDeletion));
}

TEST(DeleteSelectedPoints, CubicJointBetweenLineAndCurve) {
    // A line (0, 0)-(50, 0) followed by the cubic (50, 0), (80, 0), (100, 20), (100, 50):
    // deleting the joint refits the cubic's controls to start from (0, 0).
    auto c = testing::MakeContour(bcCubicCFF,
                                  {{0, 0}, {50, 0}, {80, 0, false}, {100, 20, false}, {100, 50}, {0, 50}});
    c->InitFlags();
    c->Items(1).MarkForDeletion();
    c->DeleteSelectedPointsPerform(true, 5);
    ASSERT_EQ(c->Count(), 5);
    EXPECT_FALSE(c->Items(1).OnCurve);
    EXPECT_FALSE(c->Items(2).OnCurve);
    // The first control stays on the line's direction.
    EXPECT_NEAR(c->Items(1).Coordinate.Y, 0, 1e-9);
    EXPECT_GT(c->Items(1).Coordinate.X, 50);
}

} // namespace
} // namespace vellumite
