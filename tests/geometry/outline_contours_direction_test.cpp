// Contour direction and the checks built on it, judged also by FreeType's orientation.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "contour_builders.h"
#include "geometry/outline_contours.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace vellumite {
namespace {

using testing::MakeContour;

// Checks contour direction on small shapes whose answer can be worked out by hand, then on random
// polygons against FreeType. The two square builders list the same corners in opposite order, with
// y pointing up, and serve the direction, common direction, stored direction and containment
// tests. The degenerate shapes fix which value stands for no answer, and that value differs
// between the methods.
std::unique_ptr<TContour> SquareCW(TBezierCurve kind) {
    return MakeContour(kind, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
}
std::unique_ptr<TContour> SquareCCW(TBezierCurve kind) {
    return MakeContour(kind, {{100, 0}, {100, 100}, {0, 100}, {0, 0}});
}

TEST(ContourDirection, SquareCases) {
    TContour copy;
    copy.Assign(*SquareCW(bcQuadraticTTF));
    EXPECT_NEAR(copy.CalcContourAngleInternal(), 360, 1e-9);
    // Four right turns of 90 degrees gave 360 above; the left turns here give -360. Assign has to
    // replace the earlier points, or both squares would be summed.
    copy.Assign(*SquareCCW(bcQuadraticTTF));
    EXPECT_NEAR(copy.CalcContourAngleInternal(), -360, 1e-9);
    EXPECT_EQ(SquareCW(bcQuadraticTTF)->ContourDirection(), cdClockwise);
    EXPECT_EQ(SquareCCW(bcQuadraticTTF)->ContourDirection(), cdCounterClockwise);
    EXPECT_EQ(SquareCW(bcQuadraticTTF)->ContourDirectionSure(), cdClockwise);
    EXPECT_EQ(SquareCCW(bcQuadraticTTF)->ContourDirectionSure(), cdCounterClockwise);
    EXPECT_EQ(SquareCW(bcQuadraticTTF)->TryGetContourDirection(), cdClockwise);
    EXPECT_EQ(SquareCCW(bcCubicCFF)->TryGetContourDirection(), cdCounterClockwise);
}

TEST(ContourDirection, CommonDirectionPerCurveKind) {
    EXPECT_TRUE(SquareCW(bcQuadraticTTF)->CommonDirection());
    EXPECT_FALSE(SquareCCW(bcQuadraticTTF)->CommonDirection());
    // The expected direction depends on the curve kind: TrueType outlines run clockwise outside,
    // PostScript ones counter-clockwise.
    EXPECT_TRUE(SquareCCW(bcCubicCFF)->CommonDirection());
    EXPECT_FALSE(SquareCW(bcCubicCFF)->CommonDirection());
    // A cubic circle runs the way AsEllipse builds it; reversed it runs the other way.
    TContour circle(bcCubicCFF);
    circle.AsEllipse(0, 0, 100, 100);
    // The value itself is not asserted, only that reversing the contour flips it.
    const bool common = circle.CommonDirection();
    circle.ChangeDirection();
    EXPECT_NE(circle.CommonDirection(), common);
}

TEST(ContourDirection, TwoPointsAreUnknown) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 10}});
    TContour copy;
    copy.Assign(*c);
    EXPECT_EQ(copy.CalcContourAngleInternal(), 0);
    // A line out and back encloses nothing. ContourDirection answers cdUnknown but
    // ContourDirectionSure answers cdNotCalculated, so a caller has to test for the value of the
    // method it uses.
    EXPECT_EQ(c->ContourDirection(), cdUnknown);
    EXPECT_EQ(c->ContourDirectionSure(), cdNotCalculated);
}

TEST(ContourDirection, FigureEightHasNoSureDirection) {
    // The outline crosses itself at (5, 5): the right lobe runs clockwise, the left one
    // counter-clockwise, and their equal areas cancel to zero.
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    EXPECT_EQ(c->ContourDirectionSure(), cdNotCalculated);
}

TEST(ContourDirection, UpdateDirectionStoresIt) {
    auto c = SquareCCW(bcQuadraticTTF);
    c->UpdateDirection();
    EXPECT_EQ(c->ContourDirectionTmp(), cdCounterClockwise);
}

TEST(ContourDirection, InContourAndIsTiny) {
    auto big = SquareCW(bcQuadraticTTF);
    auto small = MakeContour(bcQuadraticTTF, {{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    auto crossing = MakeContour(bcQuadraticTTF, {{50, 50}, {50, 150}, {150, 150}, {150, 50}});
    auto apart = MakeContour(bcQuadraticTTF, {{200, 0}, {200, 10}, {210, 10}, {210, 0}});
    EXPECT_TRUE(small->InContour(*big));
    EXPECT_FALSE(big->InContour(*small));
    // The corner (50, 50) lies inside the big square and the other three outside, so one inside
    // point must not be enough.
    EXPECT_FALSE(crossing->InContour(*big));
    EXPECT_FALSE(apart->InContour(*big));
    EXPECT_FALSE(big->IsTiny());
    EXPECT_TRUE(MakeContour(bcQuadraticTTF, {{0, 0}, {0, 0.05}, {0.05, 0.05}})->IsTiny());
    // Still 0.05 high but 0.2 wide: one longer side is enough to stop a contour being tiny.
    EXPECT_FALSE(MakeContour(bcQuadraticTTF, {{0, 0}, {0, 0.05}, {0.2, 0.05}})->IsTiny());
}

// Random star-shaped polygons (simple by construction), some with quadratic controls,
// in both directions: our direction agrees with FreeType's orientation of the outline.
TEST(ContourDirection, AgreesWithFreeTypeOrientation) {
    // The fixed seed makes a failing round repeatable. Adding or reordering a draw below changes
    // every later polygon.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> radius(100, 1000);
    std::uniform_int_distribution<int> count(3, 24);
    std::bernoulli_distribution coin(0.5);
    for (int round = 0; round < 300; ++round) {
        const int n = count(rng);
        std::vector<double> angles;
        // Point i falls between 0.2 and 0.8 of its own slot of 1/n turn, so the angles rise
        // strictly and neighbours stay at least 0.4 of a slot apart.
        for (int i = 0; i < n; ++i) angles.push_back(2 * M_PI * (i + 0.2 + 0.6 * std::generate_canonical<double, 32>(rng)) / n);
        const bool reverse = coin(rng);
        const bool curves = coin(rng);
        TContour contour(bcQuadraticTTF);
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        for (int k = 0; k < n; ++k) {
            const int i = reverse ? n - 1 - k : k;
            const double r = radius(rng);
            // Rounded to whole units, as FreeType takes them in 26.6.
            const double x = std::round(r * std::cos(angles[i])), y = std::round(r * std::sin(angles[i]));
            // Roles alternate by the order of adding, not by angle, so the first point is on-curve
            // in both directions. With n = 5 the last point is on-curve too, and the contour
            // closes with a line.
            const bool on = !curves || k % 2 == 0;
            contour.AddNewPointDouble(x, y, on);
            // The coordinates are whole, so 64 units each is exact and the cast drops nothing: 150
            // becomes 9600.
            points.push_back({static_cast<FT_Pos>(x * 64), static_cast<FT_Pos>(y * 64)});
            tags.push_back(on ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC);
        }
        // FreeType wants the index of the contour's last point here, not a count.
        short end = static_cast<short>(n - 1);
        FT_Outline outline{};
        outline.n_contours = 1;
        outline.n_points = static_cast<short>(n);
        // The outline only borrows the vectors' storage, so it is filled in after the last
        // push_back, which could move that storage.
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = &end;
        // The drawing order alone does not settle the direction: with three points a gap can reach
        // 1.6 slots, 192 degrees, and the triangle then turns the other way.
        const FT_Orientation expected = FT_Outline_Get_Orientation(&outline);
        const TContourDirection ours = contour.ContourDirection();
        // FreeType may also find no orientation, as for zero area; such a round asserts nothing.
        if (expected == FT_ORIENTATION_TRUETYPE) {
            EXPECT_EQ(ours, cdClockwise) << round;
        } else if (expected == FT_ORIENTATION_POSTSCRIPT) {
            EXPECT_EQ(ours, cdCounterClockwise) << round;
        }
    }
}

} // namespace
} // namespace vellumite
