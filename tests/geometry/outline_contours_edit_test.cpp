// Hit test on the outline, splitting a segment at a position, dragging a segment, and
// splitting a single quadratic at a parameter.

#include <gtest/gtest.h>

#include <cmath>

#include "contour_builders.h"
#include "geometry/outline_contours.h"

namespace vellumite {
namespace {

using testing::MakeContour;
using testing::ExpectPoints;
using testing::P;

// Picks a spot on an outline and edits the segment found there: testing for a hit, splitting, or
// dragging. The margin of 1 decides whether a position counts as a hit, and the editing calls
// return false when there is nothing to edit. Expected points come from halving curves at t = 0.5,
// where the results can be checked by hand, and the contour is changed in place, so each case
// starts from a fresh one.
std::unique_ptr<TContour> Square() {
    return MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
}

TEST(PointOnOutline, WithinTheMargin) {
    auto square = Square();
    EXPECT_TRUE(square->PointOnOutline({0.4, 50}, 1));
    EXPECT_FALSE(square->PointOnOutline({5, 50}, 1));
    EXPECT_FALSE(square->PointOnOutline({200, 50}, 1));
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    // The arch peaks at half its control's height, y = 50, so this point is 0.5 away and the next
    // one 3.
    EXPECT_TRUE(arch->PointOnOutline({50, 50.5}, 1));
    EXPECT_FALSE(arch->PointOnOutline({50, 53}, 1));
    // A single point has no segment to hit, even exactly on it.
    EXPECT_FALSE(MakeContour(bcQuadraticTTF, {{0, 0}})->PointOnOutline({0, 0}, 1));
}

TEST(SplitContourSegmentAtPos, LineQuadraticAndCubic) {
    auto square = Square();
    int32_t index = -1;
    ASSERT_TRUE(square->SplitContourSegmentAtPos({0, 50}, 1, index));
    EXPECT_EQ(index, 1);
    ExpectPoints(*square, {{0, 0}, {0, 50}, {0, 100}, {100, 100}, {100, 0}});
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    ASSERT_TRUE(arch->SplitContourSegmentAtPos({50, 50}, 1, index));
    // The index is that of the new on-curve point; the left half's new control takes place 1
    // before it.
    EXPECT_EQ(index, 2);
    ExpectPoints(*arch, {{0, 0}, {25, 50, false}, {50, 50}, {75, 50, false}, {100, 0}});
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
    ASSERT_TRUE(cubic->SplitContourSegmentAtPos({50, 75}, 1, index));
    EXPECT_EQ(index, 3);
    // Halving the control polygon gives (0, 50), (50, 100), (100, 50), then (25, 75) and (75, 75),
    // and last (50, 75) on the curve.
    ExpectPoints(*cubic, {{0, 0}, {0, 50, false}, {25, 75, false}, {50, 75}, {75, 75, false}, {100, 50, false},
                          {100, 0}},
                 1e-3);
    // The centre is 50 units from every edge, far beyond the margin.
    EXPECT_FALSE(Square()->SplitContourSegmentAtPos({50, 50}, 1, index));
}

TEST(SplitContourSegmentAtPos, ImpliedEndsBecomeExplicit) {
    // Four off-curve points: every segment runs between implied midpoints.
    auto round = MakeContour(bcQuadraticTTF, {{0, 0, false}, {0, 100, false}, {100, 100, false}, {100, 0, false}});
    int32_t index = -1;
    // The segment from (0, 50) over (0, 100) to (50, 100) passes (12.5, 87.5) at t = 0.5.
    ASSERT_TRUE(round->SplitContourSegmentAtPos({12.5, 87.5}, 1, index));
    // The ends (0, 50) and (50, 100) have to be written out. Left implied, the first would become
    // the midpoint of (0, 0) and the new control (0, 75), which is (0, 37.5), and the neighbouring
    // curve would change shape.
    ExpectPoints(*round, {{0, 0, false}, {0, 50}, {0, 75, false}, {12.5, 87.5}, {25, 100, false}, {50, 100},
                          {100, 100, false}, {100, 0, false}},
                 1e-3);
    EXPECT_EQ(index, 3);
}

TEST(PerformSegmentMove, LineBecomesACurveThroughTheEnd) {
    auto quadratic = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {50, -50}});
    ASSERT_TRUE(quadratic->PerformSegmentMove({50, 0}, {50, 50}, 1));
    // The control has weight 0.5 at t = 0.5 and both ends have y = 0, so reaching y = 50 takes a
    // control at 100.
    ExpectPoints(*quadratic, {{0, 0}, {50, 100, false}, {100, 0}, {50, -50}});
    EXPECT_NEAR(QuadraticPointAt(TCoordinatePoint{0, 0}, {50, 100}, {100, 0}, 0.5).Y, 50, 1e-9);
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {100, 0}, {50, -50}});
    ASSERT_TRUE(cubic->PerformSegmentMove({50, 0}, {50, 50}, 1));
    // The controls stand at a quarter and three quarters of the line, lifted by 1.2 times the
    // drag: 60 for 50.
    ExpectPoints(*cubic, {{0, 0}, {25, 60, false}, {75, 60, false}, {100, 0}, {50, -50}});
}

TEST(PerformSegmentMove, CurvesFollowTheDrag) {
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    ASSERT_TRUE(arch->PerformSegmentMove({50, 50}, {50, 60}, 1));
    // Dragging a curve moves its control and adds no points.
    ASSERT_EQ(arch->Count(), 3);
    EXPECT_NEAR(QuadraticPointAt(arch->Items(0).Coordinate, arch->Items(1).Coordinate, arch->Items(2).Coordinate,
                                 0.5).Y,
                60, 1e-6);
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
    ASSERT_TRUE(cubic->PerformSegmentMove({50, 75}, {50, 85}, 1));
    // The same ratio of 1.2 as for the line: a drag of 10 lifts both controls by 12.
    EXPECT_NEAR(cubic->Items(1).Coordinate.Y, 112, 1e-3);
    EXPECT_NEAR(cubic->Items(2).Coordinate.Y, 112, 1e-3);
}

TEST(PerformSegmentMove, DragAtAnEndIsRefused) {
    // The hit at the corner (0, 0) lies at t = 0 of the segment: no finite control exists.
    auto quadratic = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {50, -50}});
    EXPECT_FALSE(quadratic->PerformSegmentMove({0, 0}, {0, 20}, 1));
    EXPECT_EQ(quadratic->Count(), 3);
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
    // The corner (100, 0) ends the cubic and starts the closing line, so the hit is at a segment
    // end whichever of the two is found.
    EXPECT_FALSE(cubic->PerformSegmentMove({100, 0}, {120, 20}, 1));
    // A refusal must also leave the points usable, with no infinite or NaN control written before
    // the return.
    for (int32_t i = 0; i < cubic->Count(); ++i) {
        EXPECT_TRUE(std::isfinite(cubic->Items(i).Coordinate.X));
        EXPECT_TRUE(std::isfinite(cubic->Items(i).Coordinate.Y));
    }
    EXPECT_DOUBLE_EQ(cubic->Items(2).Coordinate.X, 100);
}

TEST(AddPoint, SplitsTheQuadraticWithTheTangent) {
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    arch->AddPoint(0.5);
    // An exact halving gives 25, 50 and 75; the tolerance of 1e-3 accepts that as well as these
    // slightly shifted controls.
    ExpectPoints(*arch, {{0, 0}, {24.9999, 49.9998, false}, {50, 50}, {75.0001, 49.9998, false}, {100, 0}}, 1e-3);
    auto unchanged = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    // A split this close to the end is dropped without an error.
    unchanged->AddPoint(0.9995);
    ExpectPoints(*unchanged, {{0, 0}, {50, 100, false}, {100, 0}});
    auto lines = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100}, {100, 0}});
    // The middle point is on-curve, so there is no quadratic to split: three such points are
    // ignored, while two points throw.
    lines->AddPoint(0.5);
    EXPECT_EQ(lines->Count(), 3);
    EXPECT_THROW(MakeContour(bcQuadraticTTF, {{0, 0}, {1, 1}})->AddPoint(0.5), EArgumentOutOfRangeException);
}

} // namespace
} // namespace vellumite
