// The geometry toolbox: tolerance predicates at their boundaries, distances, boxes,
// flatness, extremes, the cubic solver, nearest points, clean-up predicates, and boxes
// and splits judged against fontTools.misc.bezierTools.

#include <gtest/gtest.h>

#include <cmath>

#include "contour_builders.h"
#include "geometry/curve_intersections.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Checks static helpers of TIntersecting, and a few free functions such as SolveQuadratic and
// SplitCubic, against literal answers. Most tests pair an input just inside a limit with one just
// outside it, so a changed tolerance or a strict comparison turned inclusive shows up as a
// failure. Boxes are written left, top, right, bottom, with top the smaller y. The tests share no
// state, though some reuse a result variable from call to call within their bodies. The last test
// works differently: it writes a table of curves as text, has a Python script compute reference
// boxes and splits, and compares number by number.
TTrueTypePoint Pt(double x, double y, bool on) {
    TTrueTypePoint p;
    p.Coordinate = {x, y};
    p.OnCurve = on;
    return p;
}

} // namespace

TEST(Primitives, ToleranceBoundaries) {
    EXPECT_FALSE(TIntersecting::SamePoint({0, 0}, {0.001, 0}, 0.001));  // strict
    // The two points are about 0.0014 apart in a straight line, yet they count as the same, so the
    // tolerance applies to x and y separately and not to the distance.
    EXPECT_TRUE(TIntersecting::SamePoint({0, 0}, {0.000999, -0.000999}, 0.001));
    EXPECT_FALSE(TIntersecting::SamePointEx({0, 0}, {0, 0.001}));
    // The 1e-12 keeps the second value just inside the tolerance, so that rounding of 1.001 - 1.0
    // does not decide the outcome.
    EXPECT_TRUE(TIntersecting::SameValueEx(1.0, 1.001 - 1e-12));
    EXPECT_TRUE(TIntersecting::SameValueEx(0.0, 0.0009999));
    EXPECT_FALSE(TIntersecting::SameValueEx(0.0, 0.0010001));
    // These two lines bracket a much tighter tolerance than the 0.001 above: a difference of 1e-7
    // still matches and 2e-7 does not.
    EXPECT_TRUE(TIntersecting::SamePointIntersecting({0, 1}, {1e-7, 1}));
    EXPECT_FALSE(TIntersecting::SamePointIntersecting({0, 1}, {2e-7, 1}));
    EXPECT_FALSE(TIntersecting::SameRoundedValue(2.5, 2.6));
    EXPECT_TRUE(TIntersecting::SameRoundedValue(2.5, 2.4));  // 2.5 rounds to even 2
    // Both coordinates must agree after rounding: 3.5 and 4.4 give 4, while -0.5 rounds to
    // negative zero, which compares equal to 0.
    EXPECT_TRUE(TIntersecting::SameRoundedPoint({3.5, -0.5}, {4.4, 0}));
    EXPECT_TRUE(TIntersecting::SameAngle(-179.9995, 180.0));
    // These angles are exactly 360 degrees apart and must still differ, although -179.9995 and 180
    // match. The comparison is therefore not a plain reduction modulo 360, and replacing it with
    // one would break this line.
    EXPECT_FALSE(TIntersecting::SameAngle(-179.0, 181.0));
    EXPECT_TRUE(TIntersecting::SameAngle(180.0, -179.9995));
    EXPECT_TRUE(TIntersecting::SameAngle(10, 10.001));
    EXPECT_FALSE(TIntersecting::SameAngle(10, 10.0011));
    EXPECT_TRUE(TIntersecting::ValueBetween(0, 0, 1, true));
    EXPECT_FALSE(TIntersecting::ValueBetween(0, 0, 1, false));
    EXPECT_FALSE(TIntersecting::ValueBetween(1 - 1e-13, 0, 1, false));  // equal under the default comparison
    EXPECT_TRUE(TIntersecting::ValueBetween(1 - 1e-9, 0, 1, false));
    // The pair tells ties-to-even from its rivals: rounding halves away from zero would turn 2.5
    // into 3, and rounding them upwards would turn -3.5 into -3.
    const TCoordinatePoint r = TIntersecting::RoundPoint({2.5, -3.5});
    EXPECT_EQ(r.X, 2);
    EXPECT_EQ(r.Y, -4);
}

TEST(Primitives, Distances) {
    EXPECT_DOUBLE_EQ(TIntersecting::DistanceBetweenPoints(TCoordinatePoint{0, 0}, TCoordinatePoint{3, 4}), 5);
    // Integer differences beyond 32 bits are summed in 64 bits.
    EXPECT_DOUBLE_EQ(TIntersecting::DistanceBetweenPoints(TPoint{-2000000000, 0}, TPoint{2000000000, 0}), 4e9);
    // Each difference is 4294967295, whose square is just below 2^64 and so does not fit a signed
    // 64-bit integer. The squares have to be formed in floating point even though the differences
    // fit in 64 bits.
    EXPECT_DOUBLE_EQ(TIntersecting::DistanceBetweenPoints(TPoint{INT32_MIN, INT32_MIN}, TPoint{INT32_MAX, INT32_MAX}),
                     std::sqrt(2.0) * 4294967295.0);
    // 46341 is the smallest integer whose square, 2147488281, exceeds the 32-bit maximum of
    // 2147483647, so a product taken in 32 bits fails here.
    EXPECT_DOUBLE_EQ(TIntersecting::DistanceBetweenPoints(TPoint{0, 0}, TPoint{46341, 46341}),
                     std::sqrt(2.0 * 46341.0 * 46341.0));
    EXPECT_DOUBLE_EQ(TIntersecting::MaxHorVerDistanceBetweenPoints({0, 0}, {-3, 2}), 3);
    EXPECT_DOUBLE_EQ(TIntersecting::PointBetweenEx({0, 0}, {10, 20}, 0.25).Y, 5);
    // The result lies beyond the second point by the whole step between the two: 3 + (3 - 1) = 5.
    EXPECT_DOUBLE_EQ(TIntersecting::PointExtended({1, 1}, {3, 2}).X, 5);
    EXPECT_DOUBLE_EQ(TIntersecting::LineLength({{0, 0}, {0, 7}}), 7);
    // Infinite line: vertical, sloped; and the segment distance beyond its ends.
    EXPECT_DOUBLE_EQ(TIntersecting::DistancePointToLine({5, 100}, TLineDouble{{2, 0}, {2, 1}}), 3);
    EXPECT_NEAR(TIntersecting::DistancePointToLine({0, 1}, TLineDouble{{0, 0}, {1, 1}}), std::sqrt(0.5), 1e-12);
    // The foot of the perpendicular would be at x = -3, before the segment starts, so the distance
    // is measured to the end (0, 0): a 3-4-5 triangle. The next line does the same past x = 10.
    EXPECT_DOUBLE_EQ(TIntersecting::DistancePointToLineEx({-3, 4}, {{0, 0}, {10, 0}}), 5);
    EXPECT_DOUBLE_EQ(TIntersecting::DistancePointToLineEx({13, 4}, {{0, 0}, {10, 0}}), 5);
    EXPECT_DOUBLE_EQ(TIntersecting::DistancePointToLineEx({5, 4}, {{0, 0}, {10, 0}}), 4);
    // A segment of zero length has no direction to project on; the distance falls back to the one
    // between two points.
    EXPECT_DOUBLE_EQ(TIntersecting::DistancePointToLineEx({3, 4}, {{0, 0}, {0, 0}}), 5);
    const TCoordinatePoint foot = TIntersecting::ClosestPointOnLine(TLineDouble{{0, 0}, {10, 10}}, {0, 10});
    EXPECT_NEAR(foot.X, 5, 1e-12);
    EXPECT_NEAR(foot.Y, 5, 1e-12);
    // For a line given by two equal points the query itself comes back, not the point (1, 1). A
    // distance computed from this foot would be 0, so callers that care must test for a degenerate
    // line first.
    const TCoordinatePoint same = TIntersecting::ClosestPointOnLine(TLineDouble{{1, 1}, {1, 1}}, {4, 4});
    EXPECT_EQ(same.X, 4);
    // This overload takes a point and an angle in degrees, so 90 stands for the vertical through
    // the origin and the foot of (3, 7) is (0, 7).
    const TCoordinatePoint angled = TIntersecting::ClosestPointOnLine({0, 0}, 90, {3, 7});  // the y axis
    EXPECT_NEAR(angled.X, 0, 1e-12);
    EXPECT_NEAR(angled.Y, 7, 1e-12);
    EXPECT_NEAR(TIntersecting::DistancePointToLine({0, 0}, 0, {3, 7}), 7, 1e-12);
}

TEST(Primitives, Boxes) {
    // The corners come in mixed order; the box takes the smaller and larger value per axis.
    ExpectBox(TIntersecting::MakeBoundingBox({5, -1}, {2, 3}), 2, -1, 5, 3);
    ExpectBox(TIntersecting::MergeBoundingBoxes({0, 0, 1, 1}, {-1, 0.5, 0.5, 4}), -1, 0, 1, 4);
    ExpectBox(TIntersecting::MergeBoundingBoxAndPoint({0, 0, 1, 1}, {3, -2}), 0, -2, 3, 1);
    ExpectBox(TIntersecting::BoundingBoxAddMargin({0, 0, 1, 1}, 2), -2, -2, 3, 3);
    const TCoordinatePoint forced = TIntersecting::ForcePointInBoundingBox({0, 0, 10, 10}, {-5, 20});
    EXPECT_EQ(forced.X, 0);
    EXPECT_EQ(forced.Y, 10);
    EXPECT_TRUE(TIntersecting::PointInRect({0, 0, 1, 1}, {1, 0}));
    EXPECT_FALSE(TIntersecting::PointInRect({1, 0, 0, 1}, {0.5, 0.5}));  // not normalised
    // The same reversed rectangle that PointInRect rejects is accepted here, because the margin
    // variant puts the sides in order first. The two are not interchangeable for boxes that may be
    // reversed.
    EXPECT_TRUE(TIntersecting::PointInRectMargin({1, 0, 0, 1}, {0.5, 0.5}, 0));
    EXPECT_TRUE(TIntersecting::PointInRectMargin({0, 0, 1, 1}, {1.5, 0}, 0.5));
    // x = 50 is far outside the box, but y = 9.9 is within 0.1 of the side at 10. The sides act as
    // endless lines here, so a hit does not prove that the point is near the box.
    EXPECT_TRUE(TIntersecting::PointOnBoundingRect({0, 0, 10, 10}, {50, 9.9}, 0.1));
    EXPECT_FALSE(TIntersecting::PointOnBoundingRect({0, 0, 10, 10}, {5, 5}, 0.1));
    // Boxes that share just the corner (1, 1) count as overlapping, since the comparison includes
    // equality.
    EXPECT_TRUE(TIntersecting::OverlappingBoundingBoxesReal({0, 0, 1, 1}, {1, 1, 2, 2}));
    EXPECT_FALSE(TIntersecting::OverlappingBoundingBoxesReal({0, 0, 1, 1}, {1.0001, 0, 2, 1}));
    // The drawn quadratic reaches y = 50, not its control at 100.
    ExpectBox(TIntersecting::MakeBoundingBoxFromQuadratic({{0, 0}, {50, 100}, {100, 0}}), 0, 0, 100, 50);
    ExpectBox(TIntersecting::BezierGlyfBoundingBox({{0, 0}, {50, 100}, {100, 0}}), 0, 0, 100, 100);
    // The curve rises to three quarters of its control height, 75 of 100, at t = 0.5. The box of
    // the control points on the next line reaches the full 100.
    ExpectBox(TIntersecting::MakeBoundingBoxFromCubic({0, 0}, {0, 100}, {100, 100}, {100, 0}), 0, 0, 100, 75);
    ExpectBox(TIntersecting::BezierCubicGlyfBoundingBox({{0, 0}, {0, 100}, {100, 100}, {100, 0}}), 0, 0, 100, 100);
    // A control inside the box of the ends needs no extremes.
    ExpectBox(TIntersecting::MakeBoundingBoxFromQuadratic({{0, 0}, {10, 5}, {100, 50}}), 0, 0, 100, 50);
    // Symmetric controls: the derivative's middle coefficient is 0 and the roots are
    // +-sqrt(-c/a); both must be found.
    const TDoubleRect sym = TIntersecting::MakeBoundingBoxFromCubic({0, 0}, {1, 100}, {2, 200}, {3, 0});
    // The derivative 300 - 900 t^2 vanishes at t = 1/sqrt(3), about 0.577, where y is about
    // 115.47. The ends are both at y = 0, so losing this root would leave a box of no height.
    EXPECT_NEAR(sym.Bottom, 300 * (1 / std::sqrt(3.0) - 1 / (3 * std::sqrt(3.0))), 1e-9);  // y = 300 (t - t^3)
}

TEST(Primitives, SegmentInRectAndGuidelines) {
    TLineDouble seg;
    // The two points merely define a line: the result runs on to the side at x = 10, well past the
    // given (1, 1).
    ASSERT_TRUE(TIntersecting::SegmentInRect({{0, 0}, {1, 1}}, {0, 0, 10, 20}, seg));
    EXPECT_DOUBLE_EQ(seg.Point1.X, 0);   // left crossing
    EXPECT_DOUBLE_EQ(seg.Point2.X, 10);  // then the right one
    EXPECT_DOUBLE_EQ(seg.Point2.Y, 10);
    // A vertical line meets no side line x = const: top, then bottom.
    ASSERT_TRUE(TIntersecting::SegmentInRect({{5, 0}, {5, 1}}, {0, 0, 10, 20}, seg));
    EXPECT_DOUBLE_EQ(seg.Point1.Y, 0);
    EXPECT_DOUBLE_EQ(seg.Point2.Y, 20);
    // A vertical guideline is returned from the larger y to the smaller, like the steep one below,
    // while a shallow one runs from left to right. Callers that use Point1 and Point2 as start and
    // end depend on this order.
    TLineDouble g = TIntersecting::GetDiagonalGuidelineSegment({0, 0, 100, 50}, {{10, 0}, {10, 5}});
    EXPECT_DOUBLE_EQ(g.Point1.Y, 50);
    EXPECT_DOUBLE_EQ(g.Point2.Y, 0);
    g = TIntersecting::GetDiagonalGuidelineSegment({0, 0, 100, 50}, {{0, 0}, {2, 1}});  // shallow: left to right
    EXPECT_DOUBLE_EQ(g.Point1.X, 0);
    EXPECT_DOUBLE_EQ(g.Point2.X, 100);
    EXPECT_DOUBLE_EQ(g.Point2.Y, 50);
    g = TIntersecting::GetDiagonalGuidelineSegment({0, 0, 100, 50}, {{0, 0}, {1, 2}});  // steep: bottom to top
    EXPECT_DOUBLE_EQ(g.Point1.Y, 50);
    // The line is y = 2x, so it meets y = 50 at x = 25, inside the box; cutting it at the side x =
    // 100 would give y = 200.
    EXPECT_DOUBLE_EQ(g.Point1.X, 25);
    EXPECT_DOUBLE_EQ(g.Point2.Y, 0);
}

TEST(Primitives, FlatnessAndSubdivision) {
    const TBezierQuadratic straight{{0, 0}, {50, 0.005}, {100, 0}};
    // The same curve fails at 0.02 and passes at 0.01, so raising the second argument does not
    // loosen the test. It must not be read as an allowed deviation.
    EXPECT_FALSE(TIntersecting::Flat(straight, 0.02));
    EXPECT_TRUE(TIntersecting::Flat(straight, 0.01));
    EXPECT_FALSE(TIntersecting::Flat({{0, 0}, {50, 0.02}, {100, 0}}, 0.01));
    // The points lie on one line, but the last step is 40 and the others are 30. The cubic test
    // also reacts to uneven spacing; with a last step of 30 the sum quoted below drops to 0 and
    // the curve passes.
    const TBezierCubic longStraight{{0, 0}, {30, 0}, {60, 0}, {100, 0}};
    EXPECT_FALSE(TIntersecting::FlatCubic(longStraight, 0.001));
    EXPECT_TRUE(TIntersecting::FlatCubic(longStraight, 0.0001) == false);  // |0+60-60| + |30+100-120| = 10
    EXPECT_TRUE(TIntersecting::FlatCubic({{0, 0}, {30, 0}, {60, 0}, {90, 0}}, 0.0001));
    EXPECT_TRUE(TIntersecting::FlatCubic({{0, 0}, {0.002, 0}, {0.004, 0}, {0.006, 0}}, 0.005));
    EXPECT_FALSE(TIntersecting::FlatCubic({{0, 0}, {0.002, 0}, {0.004, 0}, {0.006, 0}}, 0.02));
    TBezierQuadratic left, right;
    // Halving at t = 0.5 takes midpoints twice: controls at (25, 50) and (75, 50), and from these
    // the shared point (50, 50).
    TIntersecting::SubDivideBezier({{0, 0}, {50, 100}, {100, 0}}, left, right);
    EXPECT_DOUBLE_EQ(left.PointB.X, 25);
    EXPECT_DOUBLE_EQ(left.PointC.Y, 50);
    EXPECT_DOUBLE_EQ(right.PointB.X, 75);
    TBezierCubic cl, cr;
    TIntersecting::SubDivideBezierCubic({{0, 0}, {0, 100}, {100, 100}, {100, 0}}, cl, cr);
    EXPECT_DOUBLE_EQ(cl.PointD.Y, 75);
    EXPECT_DOUBLE_EQ(cr.PointA.X, 50);
    EXPECT_DOUBLE_EQ(cr.PointC.X, 100);
}

TEST(Primitives, Extremes) {
    TExtremes e;
    TIntersecting::CalcExtremesQuadratic(e, {{0, 0}, {0.00005, 100}, {0.00008, 0}});
    ASSERT_EQ(e.size(), 1u);  // x adds nothing within 1e-4; y has its top at 0.5
    EXPECT_DOUBLE_EQ(e[0], 0.5);
    e.clear();
    TIntersecting::CalcExtremesQuadratic(e, {{0, 0}, {100, 100}, {0, 0}});
    ASSERT_EQ(e.size(), 2u);  // both axes at 0.5: duplicates are kept
    e.clear();
    TIntersecting::CalcExtremesCubic(e, {0, 0}, {0.005, 100}, {0.009, 100}, {0.001, 0});
    ASSERT_EQ(e.size(), 1u);  // x within 0.01 of its start adds nothing
    e.clear();
    // x turns at t of about 0.276 and 0.724, and y at 0.5. Results listed axis by axis would be
    // out of order, so the sorted check proves that the two sets are merged.
    TIntersecting::CalcExtremesCubic(e, {0, 0}, {100, 100}, {-50, 100}, {50, 0});
    EXPECT_TRUE(std::is_sorted(e.begin(), e.end()));
    EXPECT_EQ(e.size(), 3u);
}

TEST(Primitives, SolveCubicBranches) {
    TSolutions s;
    // Works on a sorted copy, so these checks do not depend on the order in which the solver lists
    // its roots.
    auto sorted = [&] {
        std::vector<double> v(s.begin(), s.end());
        std::sort(v.begin(), v.end());
        return v;
    };
    ASSERT_TRUE(TIntersecting::SolveCubic(1, -6, 11, -6, s));  // three real roots
    auto v = sorted();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], 1, 1e-9);
    EXPECT_NEAR(v[1], 2, 1e-9);
    EXPECT_NEAR(v[2], 3, 1e-9);
    // The list still holds the three roots of the previous call; a size of 1 shows that SolveCubic
    // replaces the content instead of adding to it.
    ASSERT_TRUE(TIntersecting::SolveCubic(2, 0, 0, -2, s));  // one real root
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0], 1, 1e-12);
    ASSERT_TRUE(TIntersecting::SolveCubic(1, 0, -3, 2, s));  // double root: both values listed
    v = sorted();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], -2, 1e-9);
    EXPECT_NEAR(v[1], 1, 1e-9);
    // One distinct root is expected to give two entries, so the size of the list must not be taken
    // as the number of different roots.
    ASSERT_TRUE(TIntersecting::SolveCubic(1, 0, 0, 0, s));  // triple root at 0
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], 0);
    // |a| not above 1e-4: the quadratic branches.
    ASSERT_TRUE(TIntersecting::SolveCubic(0.0001, 1, -3, 2, s));
    v = sorted();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], 1, 1e-12);
    EXPECT_NEAR(v[1], 2, 1e-12);
    ASSERT_TRUE(TIntersecting::SolveCubic(0, 1, -2, 1, s));  // one double root
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0], 1, 1e-12);
    EXPECT_FALSE(TIntersecting::SolveCubic(0, 1, 0, 1, s));  // no real root
    ASSERT_TRUE(TIntersecting::SolveCubic(0, 0, 2, -1, s));  // linear
    EXPECT_DOUBLE_EQ(s[0], 0.5);
    // A constant equation has no root. Besides returning false, the call must remove the 0.5 left
    // by the previous one.
    EXPECT_FALSE(TIntersecting::SolveCubic(0, 0, 0, 5, s));
    EXPECT_TRUE(s.empty());
}

TEST(Primitives, SolveQuadraticStableForm) {
    TSolutions s;
    SolveQuadratic(1, -3, 2, s);
    std::sort(s.begin(), s.end());
    ASSERT_EQ(s.size(), 2u);
    EXPECT_DOUBLE_EQ(s[0], 1);
    EXPECT_DOUBLE_EQ(s[1], 2);
    s.clear();
    SolveQuadratic(1, 0, -4, s);  // b = 0: both roots
    std::sort(s.begin(), s.end());
    ASSERT_EQ(s.size(), 2u);
    EXPECT_DOUBLE_EQ(s[0], -2);
    EXPECT_DOUBLE_EQ(s[1], 2);
    s.clear();
    // Treated as a true quadratic, this would have a second root near -2e13, which is of no use as
    // a curve parameter.
    SolveQuadratic(1e-13, 2, -1, s);  // a counts as zero: the linear root
    ASSERT_EQ(s.size(), 1u);
    EXPECT_DOUBLE_EQ(s[0], 0.5);
    s.clear();
    SolveQuadratic(1, 0, 1, s);
    EXPECT_TRUE(s.empty());
}

TEST(Primitives, NearestPoints) {
    const TBezierQuadratic arch{{0, 0}, {50, 100}, {100, 0}};  // top at (50, 50)
    auto hit = TIntersecting::FindNearestPointOnBezier(arch, {50, 52.5}, 0, 1, {});
    ASSERT_TRUE(hit.Found);
    EXPECT_NEAR(hit.Distance, 2.5, 1e-9);
    EXPECT_NEAR(hit.TPossible, 0.5, 1e-9);
    // 2.5 above the top is found and 3.5 is not, so the built-in margin lies between them. A miss
    // reports the distance 9999, which callers must not take for a measured value; Found has to be
    // checked first.
    hit = TIntersecting::FindNearestPointOnBezier(arch, {50, 53.5}, 0, 1, {});
    EXPECT_FALSE(hit.Found);
    EXPECT_EQ(hit.Distance, 9999);
    // A straight quadratic is searched as its chord.
    hit = TIntersecting::FindNearestPointOnBezierMargin({{0, 0}, {50, 0.2}, {100, 0}}, {30, 1}, 0, 1, 3, {});
    ASSERT_TRUE(hit.Found);
    // On the chord path TPossible is a fixed 0.5 and not the parameter of the hit: x = 30 belongs
    // to t = 0.3 on this curve. Use PointOnCurve here.
    EXPECT_EQ(hit.TPossible, 0.5);
    EXPECT_NEAR(hit.PointOnCurve.X, 30, 1e-12);
    // A negative margin never finds a quadratic point.
    EXPECT_FALSE(TIntersecting::FindNearestPointOnBezierMargin(arch, {50, 50}, 0, 1, -1, {}).Found);

    const TBezierCubic cubic{{0, 0}, {0, 100}, {100, 100}, {100, 0}};  // top at (50, 75)
    // Unlike the quadratic search above, the cubic one takes a margin of -1 as no limit: the point
    // is 500 - 75 = 425 above the top and is still found.
    auto c = TIntersecting::FindNearestPointOnBezierCubicMargin(cubic, {50, 500}, 0, 1, -1, {});
    ASSERT_TRUE(c.Found);  // unlimited margin
    EXPECT_NEAR(c.T, 0.5, 1e-3);
    EXPECT_NEAR(c.Distance, 425, 1e-3);
    c = TIntersecting::FindNearestPointOnBezierCubic(cubic, {50, 77}, 0, 1, {});
    ASSERT_TRUE(c.Found);
    EXPECT_NEAR(c.Distance, 2, 1e-3);
    EXPECT_FALSE(TIntersecting::FindNearestPointOnBezierCubic(cubic, {50, 79}, 0, 1, {}).Found);
    // An empty parameter range samples once and does not loop.
    EXPECT_TRUE(TIntersecting::FindNearestPointOnBezierCubicMargin(cubic, {0, 1}, 0.3, 0.3, -1, {}).Found);

    auto line = TIntersecting::FindNearestPointOnLine({{0, 0}, {100, 0}}, {120, 2}, -1, {});
    ASSERT_TRUE(line.Found);  // the foot may lie beyond the segment
    EXPECT_NEAR(line.PointOnCurve.X, 120, 1e-12);
    // The endless line is 2 away, but the end of the segment at x = 100 is about 20 away. With a
    // real margin of 5 the foot beyond the end no longer counts.
    EXPECT_FALSE(TIntersecting::FindNearestPointOnLine({{0, 0}, {100, 0}}, {120, 2}, 5, {}).Found);
    EXPECT_TRUE(TIntersecting::FindNearestPointOnLine({{0, 0}, {100, 0}}, {50, 2}, 2, {}).Found);
    // Two equal points give no direction, so even the unlimited margin finds nothing.
    EXPECT_FALSE(TIntersecting::FindNearestPointOnLine({{5, 5}, {5, 5}}, {50, 2}, -1, {}).Found);
}

TEST(Primitives, PointsOnAQuadraticAreFoundOnIt) {
    // The stationary-distance cubic of a point lying on the curve has tiny cube-root
    // arguments; their roots (cbrt(1e-7) is about 0.005) decide where the root lands.
    const TBezierQuadratic curves[] = {{{0, 0}, {50, 100}, {100, 0}}, {{0, 0}, {300, 500}, {600, 0}},
                                       {{10, 20}, {400, -300}, {900, 700}}};
    for (const TBezierQuadratic& q : curves) {
        // Steps of 0.05 include both ends, t = 0 and t = 1, where a root pushed slightly out of
        // the range by rounding could be lost.
        for (int k = 0; k <= 20; ++k) {
            const double t = k / 20.0;
            const auto hit = TIntersecting::FindNearestPointOnBezier(q, QuadraticPointAt(q, t), 0, 1, {});
            ASSERT_TRUE(hit.Found) << t;
            EXPECT_LT(hit.Distance, 1e-6) << "t " << t << " of the curve to (" << q.PointC.X << ", " << q.PointC.Y
                                          << ")";
        }
    }
}

TEST(Primitives, CleanUpPredicates) {
    // The on-curve point sits on the midpoint of its off-curve neighbours.
    EXPECT_TRUE(TIntersecting::IsRedundantOnBetweenOffs(Pt(0, 0, true), Pt(40, 40, false), Pt(60, 50, true),
                                                        Pt(80, 60, false), Pt(120, 40, true)));
    // ... but it is the top of the run: an extreme stays.
    EXPECT_FALSE(TIntersecting::IsRedundantOnBetweenOffs(Pt(0, 0, true), Pt(40, 50, false), Pt(60, 50, true),
                                                         Pt(80, 50, false), Pt(120, 0, true)));
    // Wrong roles.
    EXPECT_FALSE(TIntersecting::IsRedundantOnBetweenOffs(Pt(0, 0, true), Pt(40, 40, true), Pt(60, 50, true),
                                                         Pt(80, 60, false), Pt(120, 40, true)));
    // Off the line through the neighbours.
    EXPECT_FALSE(TIntersecting::IsRedundantOnBetweenOffs(Pt(0, 0, true), Pt(40, 40, false), Pt(60, 52, true),
                                                         Pt(80, 60, false), Pt(120, 40, true)));
    // The neighbours of the middle point, (10, 10) and (30, -10), lie on opposite sides of it, so
    // the bend changes direction. In the next line both are above and it does not.
    EXPECT_TRUE(TIntersecting::IsInflection({0, 0}, {10, 10}, {20, 0}, {30, -10}, {40, 0}));
    EXPECT_FALSE(TIntersecting::IsInflection({0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}));
    EXPECT_TRUE(TIntersecting::IsLocalTopOrBottomLL({{0, 0}, {5, 5}}, {{5, 5}, {10, 0}}, {5, 5}));
    EXPECT_FALSE(TIntersecting::IsLocalTopOrBottomLL({{0, 0}, {5, 5}}, {{5, 5}, {10, 10}}, {5, 5}));
}

TEST(Primitives, FullLinesAndCircles) {
    TCoordinatePoint p;
    // Starts as true so that the false expected for parallel lines proves that the call writes it.
    bool sameLine = true;
    EXPECT_FALSE(TIntersecting::IntersectingFullLines({{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, p, sameLine));
    EXPECT_FALSE(sameLine);
    EXPECT_TRUE(TIntersecting::IntersectingFullLines({{0, 0}, {1, 0}}, {{5, 0}, {7, 0}}, p, sameLine));
    EXPECT_TRUE(sameLine);
    // Lines that coincide have no single crossing; the start of the second line is returned, and
    // sameLine is how a caller tells this case apart.
    EXPECT_EQ(p.X, 5);
    ASSERT_TRUE(TIntersecting::IntersectingFullLines({{0, 0}, {1, 1}}, {{0, 2}, {2, 0}}, p));
    EXPECT_DOUBLE_EQ(p.X, 1);
    EXPECT_DOUBLE_EQ(p.Y, 1);
    const TIntersectingData hits = TIntersecting::IntersectingBezierWithCircle({{0, 0}, {50, 0}, {100, 0}}, {50, 0}, 10);
    ASSERT_EQ(hits.NumberOfMatches, 2);
    EXPECT_NEAR(hits.Match[0].Point.X, 40, 0.01);
    EXPECT_NEAR(hits.Match[1].Point.X, 60, 0.01);
    EXPECT_LT(hits.Match[0].T, hits.Match[1].T);
    // The circle cuts the x axis at 50 and 150, and the curve ends at 100. The last match is
    // examined because the check allows more than one to be reported.
    const TIntersectingData cubicHits =
        TIntersecting::IntersectingBezierCubicWithCircle({{0, 0}, {30, 0}, {70, 0}, {100, 0}}, {100, 0}, 50);
    ASSERT_GE(cubicHits.NumberOfMatches, 1);
    EXPECT_NEAR(cubicHits.Match[cubicHits.NumberOfMatches - 1].Point.X, 50, 0.01);
}

TEST(Primitives, BoxesAndSplitsAgreeWithFontTools) {
    // A generated table of curves and split parameters, plus the degenerate shapes that
    // exercise the special branches (symmetric controls, collinear points, controls
    // inside the box of the ends).
    struct Case {
        bool cubic;
        // A quadratic uses the first three points; the fourth is then ignored.
        TCoordinatePoint p[4];
        double t;
    };
    std::vector<Case> cases = {
        {false, {{0, 0}, {50, 100}, {100, 0}}, 0.5},
        {true, {{0, 0}, {1, 100}, {2, 200}, {3, 0}}, 0.3},
        {true, {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 0.5},
        {false, {{0, 0}, {50, 50}, {100, 100}}, 0.7},
        {true, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 0.1},
        {true, {{0, 0}, {100, 100}, {-50, 100}, {50, 0}}, 0.9},
    };
    // A fixed seed gives the same table on each run, so a failing index can be reproduced. The
    // unsigned multiplication wraps around by definition.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The low eight bits are dropped because they repeat after short periods in this kind of
        // generator. The result runs from -500 to 500 in steps of 0.5, which doubles hold exactly.
        return double(int((seed >> 8) % 2001) - 1000) / 2;
    };
    for (int i = 0; i < 200; ++i) {
        Case c{(i % 2) == 1, {}, 0};
        // Braces fix the order of evaluation, so x is drawn before y with each compiler; a plain
        // function call would not promise that.
        for (auto& p : c.p) p = {next(), next()};
        // Maps the same range onto 0 to 1, both ends included, so a split at the very end of a
        // curve is allowed input.
        c.t = (next() + 500) / 1000;
        cases.push_back(c);
    }
    QString input;
    for (const Case& c : cases) {
        input += c.cubic ? "C" : "Q";
        // Seventeen significant digits carry a double through text unchanged, so both sides work
        // on identical input.
        for (int k = 0; k < (c.cubic ? 4 : 3); ++k)
            input += QString(" %1 %2").arg(c.p[k].X, 0, 'g', 17).arg(c.p[k].Y, 0, 'g', 17);
        input += QString(" %1\n").arg(c.t, 0, 'g', 17);
    }
    const char* script = R"(
import sys
from fontTools.misc.bezierTools import calcQuadraticBounds, calcCubicBounds, splitQuadraticAtT, splitCubicAtT
for line in sys.stdin.read().splitlines():
    f = line.split()
    v = [float(x) for x in f[1:]]
    t = v[-1]
    pts = [(v[i], v[i + 1]) for i in range(0, len(v) - 1, 2)]
    if f[0] == 'Q':
        box = calcQuadraticBounds(*pts)
        parts = splitQuadraticAtT(*pts, t)
    else:
        box = calcCubicBounds(*pts)
        parts = splitCubicAtT(*pts, t)
    flat = list(box) + [c for seg in parts for p in seg for c in p]
    print(' '.join(repr(float(x)) for x in flat))
)";
    const QStringList lines = PythonOutput(script, input).split('\n', Qt::SkipEmptyParts);
    // Must be an ASSERT: a failed script gives too few lines, and the loop below would index past
    // the end of the list.
    ASSERT_EQ(lines.size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QStringList f = lines[int(i)].split(' ');
        std::vector<double> ref;
        for (const QString& s : f) ref.push_back(s.toDouble());
        TDoubleRect box;
        std::vector<TCoordinatePoint> split;
        if (c.cubic) {
            box = TIntersecting::MakeBoundingBoxFromCubic(c.p[0], c.p[1], c.p[2], c.p[3]);
            const auto s = SplitCubic(c.p[0], c.p[1], c.p[2], c.p[3], c.t);
            // fontTools lists both halves in full: left 0..3, right 3..6.
            for (int k : {0, 1, 2, 3, 3, 4, 5, 6}) split.push_back(s[k]);
        } else {
            box = TIntersecting::MakeBoundingBoxFromQuadratic({c.p[0], c.p[1], c.p[2]});
            const auto s = SplitQuadratic(c.p[0], c.p[1], c.p[2], c.t);
            for (int k : {0, 1, 2, 2, 3, 4}) split.push_back(s[k]);
        }
        // Four box numbers plus two per point: 20 for a cubic and 16 for a quadratic. Stopping
        // here keeps the indexing of ref below within bounds.
        ASSERT_EQ(ref.size(), 4 + 2 * split.size()) << i;
        const double tol = 1e-7;
        EXPECT_NEAR(box.Left, ref[0], tol) << i;
        EXPECT_NEAR(box.Top, ref[1], tol) << i;
        EXPECT_NEAR(box.Right, ref[2], tol) << i;
        EXPECT_NEAR(box.Bottom, ref[3], tol) << i;
        for (size_t k = 0; k < split.size(); ++k) {
            EXPECT_NEAR(split[k].X, ref[4 + 2 * k], tol) << i << " point " << k;
            EXPECT_NEAR(split[k].Y, ref[5 + 2 * k], tol) << i << " point " << k;
        }
    }
}
