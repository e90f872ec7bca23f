// Compatibility of contours and contour lists for interpolation.

#include <gtest/gtest.h>

#include "contour_builders.h"
#include "geometry/outline_contours.h"

namespace vellumite {
namespace {

using testing::MakeContour;
using testing::P;

// Matches contours point by point and checks what the match reports: a start index, a direction
// flag, a score, or a refusal. Each case takes a contour built here, makes a copy, then rotates,
// reverses or moves the copy, so the expected result follows from the edit. The list test builds
// on this: its edits to the second list pile up from step to step, and the advice is read from the
// contours of the first list.
std::unique_ptr<TContour> Rect(double x0, double y0, double x1, double y1) {
    return MakeContour(bcQuadraticTTF, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

std::unique_ptr<TContour> Copy(const TContour& c) {
    auto out = std::make_unique<TContour>();
    out->Assign(c);
    return out;
}

TEST(CompareEx, StartPointAndDirection) {
    auto shape = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {40, 140, false}, {100, 100}, {120, 30}, {60, -10}});
    const TComparedContours same = shape->CompareEx(*Copy(*shape));
    EXPECT_TRUE(same.Valid);
    EXPECT_TRUE(same.SameDirection);
    EXPECT_EQ(same.StartIndex, 0);
    EXPECT_DOUBLE_EQ(same.Score, 0);
    auto rotated = Copy(*shape);
    rotated->SetFirstPoint(2);
    const TComparedContours r = shape->CompareEx(*rotated);
    EXPECT_TRUE(r.Valid);
    EXPECT_TRUE(r.SameDirection);
    // StartIndex is where the receiver's point 0 lies in the argument: once old point 2 is first,
    // old point 0 of the six sits at index 4.
    EXPECT_EQ(r.StartIndex, 6 - 2);
    auto reversed = Copy(*shape);
    reversed->ChangeDirection();
    const TComparedContours back = shape->CompareEx(*reversed);
    EXPECT_TRUE(back.Valid);
    EXPECT_FALSE(back.SameDirection);
    EXPECT_EQ(back.StartIndex, 0);
    EXPECT_NEAR(back.Score, 0, 1e-9);
    EXPECT_FALSE(shape->CompareEx(*Rect(0, 0, 10, 10)).Valid);  // other point count
    EXPECT_FALSE(Rect(0, 0, 1, 100)->CompareEx(*Rect(0, 0, 1, 100)).Valid);  // a box 1 unit wide
    auto roles = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0, false}});
    auto other = MakeContour(bcQuadraticTTF, {{0, 0, false}, {0, 100, false}, {100, 100}, {100, 0, false}});
    const TComparedContours shifted = roles->CompareEx(*other);
    EXPECT_TRUE(shifted.Valid);
    // The coordinates agree at shift 0, but the only on-curve point is at index 0 in one contour
    // and at 2 in the other, so the roles decide.
    EXPECT_EQ(shifted.StartIndex, 2);
}

TEST(CompareEx, AnglesAndDistanceSum) {
    auto square = Rect(0, 0, 100, 100);
    EXPECT_TRUE(square->CompatibleAngles(*Copy(*square)));
    // Every edge turned by a right angle: (x, y) -> (y, -x).
    auto turned = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {100, -100}, {0, -100}});
    EXPECT_FALSE(square->CompatibleAngles(*turned));
    EXPECT_FALSE(square->CompatibleAngles(*MakeContour(bcQuadraticTTF, {{0, 0}, {1, 1}})));
    auto moved = Copy(*square);
    moved->MovePoints(30, -20);
    TComparedContours match;
    match.Init();
    // Each contour is measured from its own centre, so the shift by (30, -20) cancels out.
    EXPECT_NEAR(match.DistanceSum(*square, *moved, {50, 50}, {80, 30}), 0, 1e-9);
    // With one centre for both, each of the four points is off by hypot(30, 20), about 36.06.
    EXPECT_NEAR(match.DistanceSum(*square, *moved, {50, 50}, {50, 50}), 4 * std::hypot(30, 20), 1e-9);
    TContour empty;
    EXPECT_EQ(match.DistanceSum(empty, *moved, {}, {}), -1);
}

TEST(CompatibleExtended, AdviceAndTheWeightiestIssue) {
    TOutlineContours a, b;
    a.Add(Rect(0, 0, 100, 100));
    a.Add(Rect(300, 0, 500, 50));
    b.Add(Rect(0, 0, 100, 100));
    b.Add(Rect(300, 0, 500, 50));
    EXPECT_TRUE(a.CompatibleExtended(b).Empty());
    b[0]->SetFirstPoint(1);
    EXPECT_EQ(a.CompatibleExtended(b), TInterpolationIssuesExtended{lciOutlineContourStart});
    // Old point 0 is now the last of four, hence 3.
    EXPECT_EQ(a[0]->RecommendedStartPoint, 3);
    b[1]->ChangeDirection();
    // The start of b[0] is still shifted, yet only the direction is reported: the heavier issue
    // hides the lighter one.
    EXPECT_EQ(a.CompatibleExtended(b), TInterpolationIssuesExtended{lciOutlineContourDirection});
    EXPECT_TRUE(a[1]->RecommendedChangeDirection);
    EXPECT_FALSE(a[0]->RecommendedChangeDirection);
    // The two contours in the other order: both advise a swap.
    TOutlineContours swapped;
    swapped.Add(Rect(300, 0, 500, 50));
    swapped.Add(Rect(0, 0, 100, 100));
    EXPECT_EQ(a.CompatibleExtended(swapped), TInterpolationIssuesExtended{lciOutlineContourSwapped});
    EXPECT_TRUE(a[0]->RecommendedSwap);
    EXPECT_TRUE(a[1]->RecommendedSwap);
    TOutlineContours shorter;
    shorter.Add(Rect(0, 0, 100, 100));
    // Lists of unequal length throw instead of returning an issue.
    EXPECT_THROW(a.CompatibleExtended(shorter), EArgumentOutOfRangeException);
}

} // namespace
} // namespace vellumite
