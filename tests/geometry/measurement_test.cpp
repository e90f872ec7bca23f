// Contour measurement: length, extremes, turning angle, angles at points, inflections,
// counts.

#include <gtest/gtest.h>

#include <cmath>

#include "contour_builders.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

using PV = std::vector<std::tuple<double, double, bool>>;

PV Points(const TContour& c) {
    PV out;
    for (int32_t i = 0; i < c.Count(); ++i) out.emplace_back(c[i].Coordinate.X, c[i].Coordinate.Y, c[i].OnCurve);
    return out;
}

} // namespace

TEST(Measurement, EmptyContour) {
    TContour c;
    EXPECT_EQ(c.CalcContourLength(), 0);
    EXPECT_EQ(c.DiverseCount(), 0);
    EXPECT_FALSE(c.FindFirstInflection().Found);
    EXPECT_FALSE(c.OutOfBounds());
    EXPECT_EQ(c.CalcContourAngleInternal(), 0);
}

TEST(Measurement, Length) {
    auto square = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    EXPECT_DOUBLE_EQ(square->CalcContourLength(), 400);
    square->SetClosed(false);
    EXPECT_DOUBLE_EQ(square->CalcContourLength(), 300);  // no closing length
    auto circle = std::make_unique<TContour>(bcCubicCFF);
    circle->AsEllipse(0, 0, 100, 100);
    EXPECT_NEAR(circle->CalcContourLength(), 2 * M_PI * 100, 1.0);  // the last thousandth of each arc is not measured
}

TEST(Measurement, InsertOnCurveExtremes) {
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    TCoordinateList found;
    EXPECT_TRUE(arch->InsertOnCurveExtremePoints(false, &found, true, false, {}));
    EXPECT_EQ(arch->Count(), 3);  // only counted
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0].X, 50);
    EXPECT_EQ(found[0].Y, 50);
    EXPECT_TRUE(arch->InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
    EXPECT_EQ(Points(*arch), (PV{{0, 0, true}, {25, 50, false}, {50, 50, true}, {75, 50, false}, {100, 0, true}}));
    // With a box that holds the top, nothing is missing.
    auto again = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    EXPECT_FALSE(again->InsertOnCurveExtremePoints(true, nullptr, false, false, {0, 0, 100, 60}));
    EXPECT_EQ(again->Count(), 3);
    EXPECT_TRUE(again->InsertOnCurveExtremePoints(true, nullptr, false, false, {0, 0, 100, 40}));
    EXPECT_EQ(again->Count(), 5);
    // A cubic bump gets its top.
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
    EXPECT_TRUE(cubic->InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
    ASSERT_EQ(cubic->Count(), 7);
    EXPECT_TRUE(cubic->Items(3).OnCurve);
    EXPECT_NEAR(cubic->Items(3).Coordinate.X, 50, 1e-9);
    EXPECT_NEAR(cubic->Items(3).Coordinate.Y, 75, 1e-9);
    // An implied on-curve point at the top of two off-curve controls counts as present.
    auto round = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
    TCoordinateList tops;
    round->InsertOnCurveExtremePoints(false, &tops, true, false, {});
    EXPECT_TRUE(tops.HasEqual({50, 100}));
    // An open contour keeps its last point.
    auto open = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}, {200, 0}}, false);
    EXPECT_TRUE(open->InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
    EXPECT_EQ(std::get<0>(Points(*open).back()), 200);
}

TEST(Measurement, TurningAngle) {
    auto clockwise = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {50, 100}, {100, 100}, {100, 0}});
    TContour copy;
    copy.Assign(*clockwise);
    EXPECT_NEAR(copy.CalcContourAngleInternal(), 360, 1e-9);
    EXPECT_EQ(copy.Count(), 4);  // the straight-run point was deleted on the copy
    clockwise->ChangeDirection();
    EXPECT_NEAR(clockwise->CalcContourAngleInternal(), -360, 1e-9);
    auto circle = std::make_unique<TContour>(bcQuadraticTTF);
    circle->AsEllipse(0, 0, 100, 50);  // clockwise in the y-up plane
    EXPECT_NEAR(circle->CalcContourAngleInternal(), 360, 0.5);
    auto two = MakeContour(bcQuadraticTTF, {{0, 0}, {1, 1}});
    EXPECT_EQ(two->CalcContourAngleInternal(), 0);
}

TEST(Measurement, AngleAtIndex) {
    auto straight = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0}, {20, 0}, {10, 10}});
    EXPECT_DOUBLE_EQ(straight->AngleAtIndex(1), 180);
    // In - Out with Out the heading from the next point back to the corner, headings
    // measured from +Y towards +X. The order (0,0), (100,0), (100,100), (0,100) runs
    // counter-clockwise in the y-up plane (turning sum -360): every corner turns left and
    // reads 270. Reversed it runs clockwise (+360) and every corner reads 90, the
    // interior angle of a clockwise outline.
    auto square = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    TContour probe;
    probe.Assign(*square);
    ASSERT_NEAR(probe.CalcContourAngleInternal(), -360, 1e-9);
    for (int32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(square->AngleAtIndex(i), 270) << i;
    square->ChangeDirection();
    probe.Assign(*square);
    ASSERT_NEAR(probe.CalcContourAngleInternal(), 360, 1e-9);
    for (int32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(square->AngleAtIndex(i), 90) << i;
    // A sharp right turn of a clockwise outline (45 degrees inside) and a left turn.
    auto wedge = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 0}});
    EXPECT_NEAR(wedge->AngleAtIndex(2), 45, 1e-9);
    wedge->ChangeDirection();
    EXPECT_NEAR(wedge->AngleAtIndex(1), 315, 1e-9);
    // Four off-curve points: a quadratic contour runs smoothly through (0,0)'s segment,
    // a cubic one has no segment there.
    auto offQuad = MakeContour(bcQuadraticTTF, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
    EXPECT_DOUBLE_EQ(offQuad->AngleAtIndex(0), 180);
    auto offCubic = MakeContour(bcCubicCFF, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
    EXPECT_EQ(offCubic->AngleAtIndex(0), 0);
    auto withControl = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    EXPECT_EQ(withControl->AngleAtIndex(1), 0);  // an off-curve point
    EXPECT_TRUE(square->AlmostHorizontalOrVerticalAtIndex(0) == false);  // one horizontal, one vertical
    EXPECT_TRUE(straight->AlmostHorizontalOrVerticalAtIndex(1));
    auto slight = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {5, 200}, {100, 100}});
    EXPECT_TRUE(slight->AlmostHorizontalOrVerticalAtIndex(1));
    auto steep = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {30, 200}, {100, 100}});
    EXPECT_FALSE(steep->AlmostHorizontalOrVerticalAtIndex(1));
}

TEST(Measurement, InflectionAndSplit) {
    auto s = MakeContour(bcCubicCFF, {{0, 0}, {50, 100, false}, {50, -100, false}, {100, 0}});
    const TInflectionItem item = s->FindFirstInflection();
    ASSERT_TRUE(item.Found);
    EXPECT_EQ(item.Index, 0);
    EXPECT_NEAR(item.T, 0.5, 1e-9);
    s->SplitCubicCurve(item);
    const PV expected{{0, 0, true},      {25, 50, false},   {37.5, 25, false}, {50, 0, true},
                      {62.5, -25, false}, {75, -50, false}, {100, 0, true}};
    ASSERT_EQ(s->Count(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(std::get<0>(Points(*s)[i]), std::get<0>(expected[i]), 1e-9) << i;
        EXPECT_NEAR(std::get<1>(Points(*s)[i]), std::get<1>(expected[i]), 1e-9) << i;
        EXPECT_EQ(std::get<2>(Points(*s)[i]), std::get<2>(expected[i])) << i;
    }
    auto quad = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    EXPECT_FALSE(quad->FindFirstInflection().Found);
    // A segment that wraps past the end of the ring splits in place too.
    auto wrapped = MakeContour(bcCubicCFF, {{50, 100, false}, {50, -100, false}, {100, 0}, {0, 0}});
    const TInflectionItem w = wrapped->FindFirstInflection();
    ASSERT_TRUE(w.Found);
    EXPECT_EQ(w.Index, 3);
    wrapped->SplitCubicCurve(w);
    EXPECT_EQ(wrapped->Count(), 7);
    // The ring now runs (0,0), controls, (50,0), controls, (100,0) and back (62.5 rounds to 62).
    EXPECT_EQ(wrapped->ToPath(false), "M0 0c25 50 38 25 50 0 12-25 25-50 50 0l-100 0 z");
}

TEST(Measurement, Counts) {
    auto same = MakeContour(bcQuadraticTTF, {{1, 1}, {1, 1}, {1, 1}});
    EXPECT_EQ(same->DiverseCount(), 1);
    auto some = MakeContour(bcQuadraticTTF, {{1, 1}, {1, 1}, {2, 1}, {1, 1}});
    EXPECT_EQ(some->DiverseCount(), 2);
    EXPECT_TRUE(MakeContour(bcQuadraticTTF, {{32767.6, 0}})->OutOfBounds());
    EXPECT_FALSE(MakeContour(bcQuadraticTTF, {{32767.4, 0}})->OutOfBounds());
    EXPECT_TRUE(MakeContour(bcQuadraticTTF, {{0, -32768.6}})->OutOfBounds());
    // Halves round to even: 32767.5 leaves the range, -32768.5 stays in it.
    EXPECT_TRUE(MakeContour(bcQuadraticTTF, {{0, 0}, {32767.5, 0}})->OutOfBounds());
    EXPECT_FALSE(MakeContour(bcQuadraticTTF, {{-32768.5, 32767}, {-32768, 0}})->OutOfBounds());
}
