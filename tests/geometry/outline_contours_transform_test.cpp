// Contour transformation and conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "contour_builders.h"
#include "fontdata/integer_list.h"
#include "geometry/cubic_to_quadratic.h"
#include "geometry/outline_contours.h"

namespace vellumite {
namespace {

using testing::MakeContour;

// Converts, thickens, moves and aligns small outlines whose results can be worked out by hand.
// PointsOf flattens a contour into tuples of X, Y and on-curve role, so whole contours can be
// compared before and after a change. The compatible conversion takes two passes: Init runs over
// both masters to gather piece counts in one shared list, then Apply cuts both by that list. The
// moves of selected points run Prepare and then Perform with the same action set, while the
// alignment test calls Perform alone.
std::vector<std::tuple<double, double, bool>> PointsOf(const TContour& c) {
    std::vector<std::tuple<double, double, bool>> out;
    for (int32_t i = 0; i < c.Count(); ++i) out.emplace_back(c[i].Coordinate.X, c[i].Coordinate.Y, c[i].OnCurve);
    return out;
}

TEST(ContourConversion, QuadraticSquareToCubicAndBack) {
    auto square = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    const auto original = PointsOf(*square);
    square->SetBezierCurve(bcCubicCFF, 0.5);
    EXPECT_EQ(square->BezierCurve(), bcCubicCFF);
    using T = std::tuple<double, double, bool>;
    // This is the original list read backwards: the direction flips with the curve kind, and the
    // straight sides gain no off-curve points.
    EXPECT_EQ(PointsOf(*square), (std::vector<T>{{100, 0, true}, {100, 100, true}, {0, 100, true}, {0, 0, true}}));
    EXPECT_TRUE(square->CommonDirection());  // a clockwise TrueType outer becomes a CFF outer
    square->SetBezierCurve(bcQuadraticTTF, 0.5);
    // The second conversion flips the order again, so even the start point is back at (0, 0).
    EXPECT_EQ(PointsOf(*square), original);
}

TEST(ContourConversion, OffCurveOnlyQuadraticGivesImpliedOnCurvePoints) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0, false}, {0, 100, false}, {100, 100, false}, {100, 0, false}});
    c->SetBezierCurve(bcCubicCFF, 0.5);
    // Four implied on-curve points cut the outline into four quadratics. Each becomes a cubic with
    // one on-curve start and two handles, and 4 * 3 = 12.
    ASSERT_EQ(c->Count(), 12);
    std::set<std::pair<double, double>> on;
    for (int32_t i = 0; i < c->Count(); ++i)
        if ((*c)[i].OnCurve) on.insert({(*c)[i].Coordinate.X, (*c)[i].Coordinate.Y});
    // Each point is the midpoint of two neighbouring off-curve points: (0, 0) and (0, 100) give
    // (0, 50). The set leaves open where the converted list starts.
    EXPECT_EQ(on, (std::set<std::pair<double, double>>{{0, 50}, {50, 100}, {100, 50}, {50, 0}}));
}

// A line and a cubic bulging by h; the cubic segment comes second.
std::unique_ptr<TContour> Bulge(double h) {
    // The handles lie h above and h below the chord from (0, 300) to (300, 300), which makes an
    // S-shaped curve that strays further from the chord as h grows. Point count and roles do not
    // depend on h, so two of these can act as compatible masters.
    return MakeContour(bcCubicCFF, {{0, 0}, {0, 300}, {100, 300 + h, false}, {200, 300 - h, false}, {300, 300},
                                    {300, 0}});
}

TEST(ContourConversion, CompatibleConversionUsesTheLargerPieceCount) {
    // Two masters whose cubic needs a different number of quadratic pieces.
    double tolerance = 0;
    int smallPieces = 0, largePieces = 0;
    // Looks for a tolerance at which the two counts differ, because equal counts would not show
    // which one the conversion used. If none fits, tolerance stays 0 and the assert after the loop
    // ends the test.
    for (double tol : {0.5, 0.25, 1.0, 2.0, 0.1}) {
        smallPieces = CountQuadraticPieces({{0, 300}, {100, 330}, {200, 270}, {300, 300}}, tol);
        // These control points repeat Bulge(150), as the line above repeats Bulge(30). Changing
        // the outline in Bulge means changing them here too.
        largePieces = CountQuadraticPieces({{0, 300}, {100, 450}, {200, 150}, {300, 300}}, tol);
        if (smallPieces < largePieces && largePieces <= 20) {
            tolerance = tol;
            break;
        }
    }
    ASSERT_GT(tolerance, 0);
    auto master1 = Bulge(30);
    auto master2 = Bulge(150);
    TIntegerList maxSegments;
    master1->CompatConvertToQuadraticInit(maxSegments, tolerance);
    ASSERT_EQ(maxSegments.Count(), 4);
    // Entry 1 belongs to the cubic, the second segment. After the first master alone it holds that
    // master's own count.
    EXPECT_EQ(maxSegments[1], smallPieces);
    // The second pass over the same list raises entry 1 to the larger count and leaves the entries
    // of the lines at 1.
    master2->CompatConvertToQuadraticInit(maxSegments, tolerance);
    ASSERT_EQ(maxSegments.Count(), 4);  // line, cubic, line, line
    EXPECT_EQ(maxSegments[0], 1);
    EXPECT_EQ(maxSegments[1], largePieces);
    // Both masters must have been through Init by now. Applied earlier, master1 would be cut into
    // smallPieces and no longer match master2.
    master1->CompatConvertToQuadraticApply(maxSegments, tolerance);
    master2->CompatConvertToQuadraticApply(maxSegments, tolerance);
    EXPECT_EQ(master1->BezierCurve(), bcQuadraticTTF);
    ASSERT_EQ(master1->Count(), master2->Count());
    EXPECT_TRUE(master1->CompatibleNodes(*master2));
    int off = 0;
    for (int32_t i = 0; i < master1->Count(); ++i) off += !(*master1)[i].OnCurve;
    // Lines give no off-curve points and each quadratic piece gives one, so master1 also ends up
    // with largePieces, more than it needs alone.
    EXPECT_EQ(off, largePieces);
}

TEST(ContourThickness, ZeroIsTheIdentity) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {50, 150, false}, {100, 100}, {100, 0}});
    const auto before = PointsOf(*c);
    (*c)[1].Flags.Include(ttpfSelected);
    c->ChangeThickness(0, 0);
    ASSERT_EQ(c->Count(), static_cast<int32_t>(before.size()));
    for (int32_t i = 0; i < c->Count(); ++i) {
        EXPECT_NEAR((*c)[i].Coordinate.X, std::get<0>(before[i]), 1e-9) << i;
        EXPECT_NEAR((*c)[i].Coordinate.Y, std::get<1>(before[i]), 1e-9) << i;
        EXPECT_EQ((*c)[i].OnCurve, std::get<2>(before[i]));
        // The selection flag set above must be gone: flags are cleared even when the outline does
        // not move.
        EXPECT_TRUE((*c)[i].Flags.Empty());
    }
}

TEST(ContourThickness, RightAnglesMitreAtTenRootTwo) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    c->ChangeThickness(10, 10);
    ASSERT_EQ(c->Count(), 4);
    const double corners[4][2] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    for (int i = 0; i < 4; ++i) {
        const double dx = (*c)[i].Coordinate.X - corners[i][0], dy = (*c)[i].Coordinate.Y - corners[i][1];
        // Both edges at a corner move out by 10, so the corner shifts 10 in X and 10 in Y, a
        // distance of about 14.14.
        EXPECT_NEAR(std::hypot(dx, dy), 10 * std::sqrt(2.0), 1e-9) << i;
        EXPECT_NEAR(std::fabs(dx), 10, 1e-9);
    }
    // The clockwise outline grows: the corner (0, 0) moves outwards.
    EXPECT_NEAR((*c)[0].Coordinate.X, -10, 1e-9);
    EXPECT_NEAR((*c)[0].Coordinate.Y, -10, 1e-9);
}

TEST(ContourThickness, SharpSpikeIsBevelled) {
    // Half the angle at the tip is atan(50 / 1000), about 2.9 degrees. A mitre there would reach
    // 10 / sin(2.9 degrees), roughly 200 units, beyond the tip.
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 1000}, {100, 0}});
    c->ChangeThickness(10, 10);
    // The tip becomes two on-curve points on the two offset edges.
    EXPECT_EQ(c->Count(), 4);
}

TEST(ContourThickness, NarrowNotchIsCutWhereItsOffsetEdgesCross) {
    // A notch of 10 degrees, 400 deep, into the top of a box.
    auto c = MakeContour(bcQuadraticTTF,
                         {{0, 0}, {0, 500}, {465, 500}, {500, 100}, {535, 500}, {1000, 500}, {1000, 0}});
    // The outline must start without a crossing, or the check after growing would say nothing
    // about the notch.
    ASSERT_FALSE(c->SelfIntersecting(nullptr));
    auto grown = std::make_unique<TContour>();
    grown->Assign(*c);
    grown->ChangeThickness(10, 10);
    // Without the cut the two offset edges of the notch would cross each other.
    EXPECT_FALSE(grown->SelfIntersecting(nullptr)) << grown->ToPath(true).toStdString();
    EXPECT_LT(grown->Count(), c->Count() + 2);
    // The notch now ends where the two edges, each moved by 10, meet.
    const double tipY = 100 + 10 / std::sin(std::atan(35.0 / 400));
    // The tip is searched for by position, since the cut may shift the point indices.
    bool tip = false;
    for (int32_t i = 0; i < grown->Count(); ++i)
        tip |= std::fabs((*grown)[i].Coordinate.X - 500) < 1e-6 && std::fabs((*grown)[i].Coordinate.Y - tipY) < 1e-6;
    EXPECT_TRUE(tip) << grown->ToPath(true).toStdString();
}

TEST(ContourTransform, SetPositionX) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    (*c)[1].Flags.Include(ttpfSelected);
    (*c)[2].Flags.Include(ttpfSelected);
    const TPointActions actions{paSetPosX};
    c->TransformSelectedPointsPrepare(actions);
    // With paSetPosX the 100 is the new X itself and not an offset: point 1 goes from 0 to 100,
    // and point 2 stays at 100 where an offset would give 200.
    c->TransformSelectedPointsPerform(100, 0, actions);
    EXPECT_EQ((*c)[1].Coordinate.X, 100);
    EXPECT_EQ((*c)[1].Coordinate.Y, 100);
    EXPECT_EQ((*c)[2].Coordinate.X, 100);
    EXPECT_EQ((*c)[0].Coordinate.X, 0);
}

TEST(ContourTransform, KeepG1DragsBothHandlesOfAMovedCubicPoint) {
    auto c = MakeContour(bcCubicCFF, {{0, 0}, {0, 50, false}, {50, 100, false}, {100, 100}, {150, 100, false},
                                      {200, 50, false}, {200, 0}});
    (*c)[3].Flags.Include(ttpfSelected);
    const TPointActions actions{paKeepG1};
    c->TransformSelectedPointsPrepare(actions);
    // Only point 3 is selected, yet its handles 2 and 4 take the same shift of (10, 5): (50, 100)
    // becomes (60, 105).
    c->TransformSelectedPointsPerform(10, 5, actions);
    EXPECT_EQ((*c)[3].Coordinate.X, 110);
    EXPECT_EQ((*c)[2].Coordinate.X, 60);
    EXPECT_EQ((*c)[2].Coordinate.Y, 105);
    EXPECT_EQ((*c)[4].Coordinate.X, 160);
    EXPECT_EQ((*c)[4].Coordinate.Y, 105);
}

TEST(ContourTransform, ForceAlignStraightensANearlyVerticalPair) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {2, 100}, {100, 100}, {100, 0}});
    (*c)[0].Flags.Include(ttpfAlign);
    (*c)[1].Flags.Include(ttpfAlign);
    // The shift is zero, so any movement comes from the alignment.
    c->TransformSelectedPointsPerform(0, 0, TPointActions{paForceAlign});
    // Both points land on the mean of their X values, (0 + 2) / 2 = 1.
    EXPECT_DOUBLE_EQ((*c)[0].Coordinate.X, 1);
    EXPECT_DOUBLE_EQ((*c)[1].Coordinate.X, 1);
    // The pair keeps its length of about 100.02, as if it were turned upright. Merely setting X to
    // 1 would leave the points 100 apart.
    const double d = std::hypot(2.0, 100.0);
    EXPECT_NEAR((*c)[1].Coordinate.Y - (*c)[0].Coordinate.Y, d, 1e-9);
}

} // namespace
} // namespace vellumite
