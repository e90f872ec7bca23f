// Contour measurement: boxes, on-curve extremes, angles at points, inflections, counts.

#include <gtest/gtest.h>

#include "contour_builders.h"
#include "geometry/outline_contours.h"

namespace vellumite {
namespace {

using testing::ExpectBox;
using testing::MakeContour;
using testing::ExpectPoints;
using testing::P;

TEST(ContourBoxes, FullVisualAndOnCurve) {
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    ExpectBox(arch->CalculateFullBoundingBox(), 0, 0, 100, 100);
    ExpectBox(arch->CalculateVisualBoundingBox(), 0, 0, 100, 50);
    ExpectBox(arch->CalculateBoundingBoxOn(), 0, 0, 100, 0);
    auto offs = MakeContour(bcQuadraticTTF, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
    ExpectBox(offs->CalculateBoundingBoxOn(), 0, 0, 100, 100);
    auto cubicOffs = MakeContour(bcCubicCFF, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
    ExpectBox(cubicOffs->CalculateBoundingBoxOn(), 0, 0, 0, 0);
    TContour empty;
    ExpectBox(empty.CalculateFullBoundingBox(), 0, 0, 0, 0);
    ExpectBox(empty.CalculateVisualBoundingBox(), 0, 0, 0, 0);
}

TEST(InsertOnCurveExtremePoints, LocalExtremesOfAQuadratic) {
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    TCoordinateList found;
    EXPECT_TRUE(arch->InsertOnCurveExtremePoints(false, &found, true, false, {}));
    EXPECT_EQ(arch->Count(), 3);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_TRUE(found.HasEqual({50, 50}));
    EXPECT_TRUE(arch->InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
    ExpectPoints(*arch, {{0, 0}, {25, 50, false}, {50, 50}, {75, 50, false}, {100, 0}});
    // Nothing left to insert.
    EXPECT_FALSE(arch->InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
}

TEST(InsertOnCurveExtremePoints, GlobalExtremesOutsideTheBox) {
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    EXPECT_FALSE(arch->InsertOnCurveExtremePoints(true, nullptr, false, false, {0, 0, 100, 60}));
    EXPECT_EQ(arch->Count(), 3);
    EXPECT_TRUE(arch->InsertOnCurveExtremePoints(true, nullptr, false, false, {0, 0, 100, 0}));
    EXPECT_EQ(arch->Count(), 5);
}

TEST(InsertOnCurveExtremePoints, CubicCircleAndRounding) {
    // A cubic quarter bulge: its top is an extreme at t = 0.5.
    auto bulge = MakeContour(bcCubicCFF, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
    TCoordinateList found;
    EXPECT_TRUE(bulge->InsertOnCurveExtremePoints(true, &found, true, true, {}));
    ExpectPoints(*bulge, {{0, 0}, {0, 50, false}, {25, 75, false}, {50, 75}, {75, 75, false}, {100, 50, false},
                          {100, 0}});
    EXPECT_TRUE(found.HasEqual({50, 75}));
    // The built-in circles already have on-curve points at their extremes.
    TContour circle(bcCubicCFF);
    circle.AsEllipse(0, 0, 50, 50);
    EXPECT_FALSE(circle.InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
    TContour round(bcQuadraticTTF);
    round.AsEllipse(0, 0, 50, 50);
    EXPECT_FALSE(round.InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
}

TEST(InsertOnCurveExtremePoints, ImpliedEndsAreMadeExplicitOnce) {
    // A diamond of four off-curve points: every curve runs between implied midpoints and
    // has an extreme inside, so each implied point ends one curve and starts the next
    // (across the ring's seam too) and is listed once.
    auto diamond =
        MakeContour(bcQuadraticTTF, {{0, 0, false}, {100, 100, false}, {200, 0, false}, {100, -100, false}});
    EXPECT_TRUE(diamond->InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
    ExpectPoints(*diamond, {{50, 50}, {75, 75, false}, {100, 75}, {125, 75, false}, {150, 50}, {175, 25, false},
                            {175, 0}, {175, -25, false}, {150, -50}, {125, -75, false}, {100, -75},
                            {75, -75, false}, {50, -50}, {25, -25, false}, {25, 0}, {25, 25, false}});
    EXPECT_EQ(diamond->DiverseCount(), diamond->Count());
}

TEST(InsertOnCurveExtremePoints, ImpliedExtremeAndOpenContour) {
    // Off-curve square: the implied midpoints (50, 0), (100, 50)... are the extremes,
    // reported and made explicit.
    auto offs = MakeContour(bcQuadraticTTF, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
    TCoordinateList found;
    EXPECT_TRUE(offs->InsertOnCurveExtremePoints(true, &found, true, false, {}));
    EXPECT_EQ(found.Count(), 4);
    EXPECT_EQ(offs->Count(), 8);
    int on = 0;
    for (int32_t i = 0; i < offs->Count(); ++i) on += offs->Items(i).OnCurve ? 1 : 0;
    EXPECT_EQ(on, 4);
    // An open path keeps its last point.
    auto open = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}, {200, 0}}, false);
    EXPECT_TRUE(open->InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
    ExpectPoints(*open, {{0, 0}, {25, 50, false}, {50, 50}, {75, 50, false}, {100, 0}, {200, 0}});
    EXPECT_FALSE(open->Closed());
}

} // namespace
} // namespace vellumite
