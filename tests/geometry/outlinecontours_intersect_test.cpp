// Crossings of contours, self-crossings, the inside test, distances and equality.

#include <gtest/gtest.h>

#include "contour_builders.h"
#include "geometry/OutlineContours.h"

namespace vellumite {
namespace {

using testing::MakeContour;
using testing::P;

// Places simple shapes against each other and checks where outlines cross or touch, which points
// lie inside, how far apart contours are and when two count as equal. A crossing call can fill two
// lists, one for crossings and one for touches, and a touch alone does not make it return true.
// Either list may be null when only the answer matters. Square runs clockwise from its lower left
// corner, and the equality test depends on that order for its rotated and reversed copies.
std::unique_ptr<TContour> Square(double x0, double y0, double x1, double y1) {
    return MakeContour(bcQuadraticTTF, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

TEST(ContourCrossing, OverlappingSquaresCrossTwice) {
    auto a = Square(0, 0, 100, 100);
    auto b = Square(50, 50, 150, 150);
    TCoordinateList crossings;
    EXPECT_TRUE(a->OverlapsWithContourInternaly(*b, true, &crossings, nullptr));
    ASSERT_EQ(crossings.Count(), 2);
    // The right edge of a, x = 100, meets the bottom edge of b, y = 50. The other crossing is a's
    // top edge with b's left edge.
    EXPECT_TRUE(crossings.HasEqual({100, 50}));
    EXPECT_TRUE(crossings.HasEqual({50, 100}));
    // Without all crossings the walk stops at the first one.
    TCoordinateList first;
    EXPECT_TRUE(a->OverlapsWithContourInternaly(*b, false, &first, nullptr));
    EXPECT_EQ(first.Count(), 1);
    auto far = Square(500, 500, 600, 600);
    // With both lists null only the return value is used.
    EXPECT_FALSE(a->OverlapsWithContourInternaly(*far, true, nullptr, nullptr));
}

TEST(ContourCrossing, ContoursTouchingAtACornerDoNotCross) {
    // The second square's corner (100, 100) lies on the first one's corner: they touch.
    auto a = Square(0, 0, 100, 100);
    auto b = Square(100, 100, 200, 200);
    TCoordinateList crossings, touching;
    EXPECT_FALSE(a->OverlapsWithContourInternaly(*b, true, &crossings, &touching));
    // The shared corner belongs in the touching list alone and must not be reported as a crossing
    // as well.
    EXPECT_EQ(crossings.Count(), 0);
    EXPECT_TRUE(touching.HasEqual({100, 100}));
    // A triangle whose apex touches the square's edge from outside.
    auto apex = MakeContour(bcQuadraticTTF, {{50, 100}, {0, 150}, {100, 150}});
    TCoordinateList touch2;
    // The apex meets the middle of the top edge, so here a vertex touches a segment and not
    // another vertex.
    EXPECT_FALSE(a->OverlapsWithContourInternaly(*apex, true, nullptr, &touch2));
    EXPECT_TRUE(touch2.HasEqual({50, 100}));
}

TEST(ContourCrossing, CurvedContoursCross) {
    auto circle = std::make_unique<TContour>(bcQuadraticTTF);
    circle->AsEllipse(0, 0, 50, 50);
    auto other = std::make_unique<TContour>(bcCubicCFF);
    other->AsEllipse(60, 0, 50, 50);
    TCoordinateList crossings;
    EXPECT_TRUE(circle->OverlapsWithContourInternaly(*other, true, &crossings, nullptr));
    ASSERT_EQ(crossings.Count(), 2);
    // Two circles of radius 50 with centres 60 apart cross halfway, at X = 30 and Y = 40 or -40.
    // The margin of 0.5 allows for Bezier curves only approximating a circle.
    for (const auto& p : crossings) EXPECT_NEAR(p.X, 30, 0.5);
    auto inner = std::make_unique<TContour>(bcCubicCFF);
    inner->AsEllipse(0, 0, 20, 20);
    // A contour wholly inside another does not cross it, so false does not mean that the two areas
    // are apart.
    EXPECT_FALSE(circle->OverlapsWithContourInternaly(*inner, true, nullptr, nullptr));
}

TEST(ContourCrossing, BowTieCrossesItself) {
    // In this order the first and third sides are the diagonals of a square, which meet at (50,
    // 50). The other two sides are vertical and stay apart.
    auto bowTie = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 100}, {100, 0}, {0, 100}});
    TCoordinateList crossings;
    EXPECT_TRUE(bowTie->SelfIntersecting(&crossings));
    ASSERT_EQ(crossings.Count(), 1);
    EXPECT_TRUE(crossings.HasEqual({50, 50}));
    // Neighbouring sides share a corner, and that must not count as a crossing.
    EXPECT_FALSE(Square(0, 0, 100, 100)->SelfIntersecting(nullptr));
    auto circle = std::make_unique<TContour>(bcCubicCFF);
    circle->AsEllipse(0, 0, 50, 30);
    EXPECT_FALSE(circle->SelfIntersecting(nullptr));
}

TEST(PointInContour, EvenOddWithEdgeAndVertexRules) {
    auto square = Square(0, 0, 100, 100);
    EXPECT_TRUE(square->PointInContourInternally({50, 50}, 0));
    EXPECT_FALSE(square->PointInContourInternally({150, 50}, 0));
    // On the horizontal top edge: not inside by the ray, inside with a margin.
    EXPECT_FALSE(square->PointInContourInternally({50, 100}, 0));
    // The point lies on the edge, within the margin of 1. The next one is 2 above the edge and
    // stays outside.
    EXPECT_TRUE(square->PointInContour({50, 100}, 1));
    EXPECT_FALSE(square->PointInContour({50, 102}, 1));
    // A diamond: level with its left and right vertices the outline passes through
    // them (counted once); level with the top vertex it turns (not counted).
    auto diamond = MakeContour(bcQuadraticTTF, {{50, 0}, {0, 50}, {50, 100}, {100, 50}});
    EXPECT_TRUE(diamond->PointInContourInternally({50, 50}, 0));
    EXPECT_TRUE(diamond->PointInContourInternally({10, 50}, 0));
    // Both side vertices lie to the right of this point. Counted once each, they give an even
    // number whichever way the ray runs; counting one of them twice would turn the answer to
    // inside.
    EXPECT_FALSE(diamond->PointInContourInternally({-5, 50}, 0));
    EXPECT_FALSE(diamond->PointInContourInternally({40, 100}, 0));
    // A contour with a notch: the point level with the notch's bottom vertex.
    auto notch = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {50, 50}, {100, 100}, {100, 0}});
    EXPECT_TRUE(notch->PointInContourInternally({20, 50}, 0));
    // This point and the one before lie on either side of the notch vertex (50, 50), so the ray of
    // one of them passes that vertex whichever way it runs.
    EXPECT_TRUE(notch->PointInContourInternally({80, 50}, 0));
    // At height 70 the gap spans X from 30 to 70. Two edges lie on each side of the point, so the
    // count is even.
    EXPECT_FALSE(notch->PointInContourInternally({50, 70}, 0));
    // Two points enclose no area, so even a point on the line between them is not inside.
    EXPECT_FALSE(MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}})->PointInContourInternally({50, 0}, 0));
}

TEST(PointInContour, CurvedOutlines) {
    auto circle = std::make_unique<TContour>(bcQuadraticTTF);
    circle->AsEllipse(0, 0, 50, 50);
    EXPECT_TRUE(circle->PointInContourInternally({0, 0}, 0));
    EXPECT_TRUE(circle->PointInContourInternally({45, 10}, 0));
    // The point is about 63.6 from the centre, outside the radius of 50 but within the bounding
    // box, so a box test alone would get it wrong.
    EXPECT_FALSE(circle->PointInContourInternally({45, 45}, 0));
    // Level with the circle's extremes the test stays consistent.
    EXPECT_TRUE(circle->PointInContourInternally({-20, 0}, 0));
    auto cubic = std::make_unique<TContour>(bcCubicCFF);
    cubic->AsEllipse(0, 0, 50, 50);
    EXPECT_TRUE(cubic->PointInContourInternally({0, -49}, 0));
    EXPECT_FALSE(cubic->PointInContourInternally({48, -48}, 0));
    // The contour is left as it was.
    EXPECT_EQ(cubic->Count(), 12);
}

TEST(DistanceBetweenContours, SquaresAndEmptyContours) {
    EXPECT_DOUBLE_EQ(Square(0, 0, 100, 100)->DistanceBetweenContours(*Square(110, 0, 210, 100)), 10);
    TContour empty;
    // A contour without points has no distance to anything, and -1 reports that.
    EXPECT_DOUBLE_EQ(Square(0, 0, 100, 100)->DistanceBetweenContours(empty), -1);
    TOutlineContours list;
    list.Add(Square(0, 0, 100, 100));
    // A single contour in the list has no neighbour to measure, so the answer is -1 here too.
    EXPECT_DOUBLE_EQ(list.CalculateMinDistanceBetweenContours(0), -1);
    list.Add(Square(110, 0, 210, 100));
    list.Add(Square(0, 103, 100, 200));
    // The gap is 110 - 100 = 10 to the second contour and 103 - 100 = 3 to the third, and the
    // smaller one wins.
    EXPECT_DOUBLE_EQ(list.CalculateMinDistanceBetweenContours(0), 3);
}

TEST(ContourEquals, StartPointDirectionAndRounding) {
    auto square = Square(0, 0, 100, 100);
    auto rotated = MakeContour(bcQuadraticTTF, {{100, 100}, {100, 0}, {0, 0}, {0, 100}});
    auto reversed = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    auto moved6 = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100.6, 100}, {100, 0}});
    auto moved4 = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100.4, 100}, {100, 0}});
    EXPECT_TRUE(square->Equals(*rotated));
    EXPECT_TRUE(square->Equals(*reversed));
    // Coordinates are compared after rounding: 100.6 becomes 101 and differs, while 100.4 becomes
    // 100 and matches.
    EXPECT_FALSE(square->Equals(*moved6));
    EXPECT_TRUE(square->Equals(*moved4));
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    // The points are the same, so the curve kind alone makes the contours differ.
    EXPECT_FALSE(square->Equals(*cubic));
    auto roles = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100, false}, {100, 100}, {100, 0}});
    // Only the role of (0, 100) differs here, which is enough.
    EXPECT_FALSE(square->Equals(*roles));
    TContour empty;
    // An empty contour is not equal even to itself, so code that looks for duplicates will not
    // pair up empty ones.
    EXPECT_FALSE(empty.Equals(empty));
}

} // namespace
} // namespace vellumite
