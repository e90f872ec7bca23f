// Curve intersection: segment crossings, line/curve and curve/curve searches, the two
// match collectors, the touching test, and agreement with fontTools on random curves.

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <limits>
#include <random>

#include "geometry/coordinate_list.h"
#include "geometry/curve_intersections.h"
#include "support/python_reference.h"

namespace vellumite {
namespace {


// The two ends stay in the order given, so a test can pass a segment backwards, as (3, 20) to (3,
// 5) below.
TLineDouble L(double x1, double y1, double x2, double y2) { return {{x1, y1}, {x2, y2}}; }

void ExpectPoint(const TCoordinatePoint& p, double x, double y, double tol = 1e-6) {
    EXPECT_NEAR(p.X, x, tol);
    EXPECT_NEAR(p.Y, y, tol);
}

// The two segments have nothing but (10, 0) in common. The same list is passed empty and then
// filled, so the second result differs through the exclusion alone.
TEST(IntersectingLines, SharedEndPointHonoursTheExclusionList) {
    TCoordinatePoint cross;
    TCoordinateList excludes;
    EXPECT_TRUE(TIntersecting::IntersectingLines(L(0, 0, 10, 0), L(10, 0, 10, 10), &excludes, cross));
    ExpectPoint(cross, 10, 0);
    excludes.Add({10, 0});
    EXPECT_FALSE(TIntersecting::IntersectingLines(L(0, 0, 10, 0), L(10, 0, 10, 10), &excludes, cross));
}

// The common part runs from x = 5 to x = 10. The list grows between the calls: first (5, 0) is
// reported, then, with that excluded, (10, 0), and with both ends excluded the overlap counts as
// no crossing. Each step needs the entries added before it.
TEST(IntersectingLines, CollinearOverlapGivesAnEndOfTheCommonPart) {
    TCoordinatePoint cross;
    TCoordinateList excludes;
    ASSERT_TRUE(TIntersecting::IntersectingLines(L(0, 0, 10, 0), L(5, 0, 20, 0), &excludes, cross));
    ExpectPoint(cross, 5, 0);
    excludes.Add({5, 0});
    ASSERT_TRUE(TIntersecting::IntersectingLines(L(0, 0, 10, 0), L(5, 0, 20, 0), &excludes, cross));
    ExpectPoint(cross, 10, 0);
    excludes.Add({10, 0});
    EXPECT_FALSE(TIntersecting::IntersectingLines(L(0, 0, 10, 0), L(5, 0, 20, 0), &excludes, cross));
    // Vertical segments compare along y.
    ASSERT_TRUE(TIntersecting::IntersectingLines(L(3, 0, 3, 10), L(3, 20, 3, 5), nullptr, cross));
    // The second segment runs downwards, from y = 20 to y = 5. The common part is y = 5 to 10 and
    // its lower end is reported.
    ExpectPoint(cross, 3, 5);
    // Collinear segments that only follow each other do not overlap.
    EXPECT_FALSE(TIntersecting::IntersectingLines(L(0, 0, 10, 0), L(11, 0, 20, 0), nullptr, cross));
}

TEST(IntersectingLines, CrossingInsideBothSegmentsOnly) {
    TCoordinatePoint cross;
    ASSERT_TRUE(TIntersecting::IntersectingLines(L(0, 0, 100, 100), L(0, 100, 100, 0), nullptr, cross));
    ExpectPoint(cross, 50, 50);
    // The full lines still meet at (50, 50), but the first segment now ends at (10, 10), so the
    // point is outside it.
    EXPECT_FALSE(TIntersecting::IntersectingLines(L(0, 0, 10, 10), L(0, 100, 100, 0), nullptr, cross));
    EXPECT_FALSE(TIntersecting::IntersectingLines(L(0, 0, 10, 0), L(0, 1, 10, 1), nullptr, cross));
}

TEST(IntersectingFullLines, ParallelAndIdenticalLines) {
    TCoordinatePoint cross;
    bool same = false;
    EXPECT_FALSE(TIntersecting::IntersectingFullLines(L(0, 0, 10, 0), L(0, 5, 10, 5), cross, same));
    EXPECT_FALSE(same);
    // Both pairs of points lie on y = 0. The call returns true and sets same, so a caller has to
    // read same to tell one crossing from a shared line; the point given is then (3, 0), where the
    // second pair starts.
    EXPECT_TRUE(TIntersecting::IntersectingFullLines(L(0, 0, 10, 0), L(3, 0, 7, 0), cross, same));
    EXPECT_TRUE(same);
    ExpectPoint(cross, 3, 0);
}

// The points are a full unit or more apart, matching ten times the parameter, so no hit here is
// taken for a repeat of another and just the ordering and the limit of three are tested.
TEST(LineBezierCollector, AddMatchKeepsAtMostThreeSortedMatches) {
    TIntersectingLineBezier c;
    c.AddMatch(0.6, {6, 0});
    c.AddMatch(0.2, {2, 0});
    c.AddMatch(0.4, {4, 0});
    // A fatal check, because the lines below index Match; the same guard is used before indexing
    // in the other collector tests.
    ASSERT_EQ(c.Match.size(), 3u);
    EXPECT_DOUBLE_EQ(c.Match[0].CrossT, 0.2);
    EXPECT_DOUBLE_EQ(c.Match[1].CrossT, 0.4);
    EXPECT_DOUBLE_EQ(c.Match[2].CrossT, 0.6);
    c.AddMatch(0.5, {5, 0});  // between the first and last of three: dropped
    EXPECT_EQ(c.Match.size(), 3u);
    c.AddMatch(0.1, {1, 0});  // below the first: replaces it
    EXPECT_DOUBLE_EQ(c.Match[0].CrossT, 0.1);
    c.AddMatch(0.9, {9, 0});  // above the last: replaces it
    EXPECT_DOUBLE_EQ(c.Match[2].CrossT, 0.9);
    // The middle entry has stayed at 0.4 through all three late hits: 0.2, 0.4, 0.6 became 0.1,
    // 0.4, 0.6 and then 0.1, 0.4, 0.9.
    EXPECT_DOUBLE_EQ(c.Match[1].CrossT, 0.4);
}

TEST(LineBezierCollector, RepeatedHitKeepsTheParameterNearerTheEnd) {
    TIntersectingLineBezier nearEnd;
    nearEnd.AddMatch(0.9, {9, 0});
    nearEnd.AddMatch(0.905, {9, 0});  // larger near the end: replaces
    ASSERT_EQ(nearEnd.Match.size(), 1u);
    EXPECT_DOUBLE_EQ(nearEnd.Match[0].CrossT, 0.905);
    nearEnd.AddMatch(0.9, {9, 0});  // smaller near the end: dropped
    ASSERT_EQ(nearEnd.Match.size(), 1u);
    EXPECT_DOUBLE_EQ(nearEnd.Match[0].CrossT, 0.905);
    TIntersectingLineBezier nearStart;
    nearStart.AddMatch(0.1, {1, 0});
    nearStart.AddMatch(0.095, {1, 0});  // smaller near the start: replaces
    ASSERT_EQ(nearStart.Match.size(), 1u);
    EXPECT_DOUBLE_EQ(nearStart.Match[0].CrossT, 0.095);
}

TEST(LineBezierCollector, RepeatedReportDoesNotPushOutACrossing) {
    // The first crossing comes back from the neighbouring piece after the last one was
    // found: it must not take the third slot that the middle crossing needs.
    TIntersectingLineBezier c;
    c.AddMatch(0.1, {1, 0});
    c.AddMatch(0.9, {9, 0});
    // The point is 0.002 away from the first one, so a repeat has to be recognised without exact
    // equality. If it were stored, the list would be 0.1, 0.1001, 0.9, and 0.5 would be dropped as
    // lying between the first and last of three.
    c.AddMatch(0.1001, {1.002, 0});
    c.AddMatch(0.5, {5, 0});
    c.Consolidate(false);
    ASSERT_EQ(c.Match.size(), 3u);
    EXPECT_DOUBLE_EQ(c.Match[0].CrossT, 0.1);
    EXPECT_DOUBLE_EQ(c.Match[1].CrossT, 0.5);
    EXPECT_DOUBLE_EQ(c.Match[2].CrossT, 0.9);
    // The same in a real search: an S-shaped cubic across a nearly level line, where the
    // crossing near the start is reported twice. The three crossings are fontTools'.
    const TBezierCubic s{{0, 0},
                         {324.45560656738337, 100.8483890117339},
                         {320.71512104409516, -100.8483890117339},
                         {484.80946616746087, 1.5682032335146845}};
    TIntersectingLineBezier hits;
    TIntersecting::IntersectingBezierCubicWithDoubleLine(s, L(-50, 3.3321739424443386, 900, -9.6245567410630457),
                                                         nullptr, nullptr, hits);
    ASSERT_EQ(hits.Match.size(), 3u);
    // The points are listed by rising X. X grows with the parameter all along this cubic, so that
    // is also the CrossT order of Match, and the two can be compared index by index.
    const TCoordinatePoint expected[3] = {{8.30419, 2.53698}, {306.667, -1.53228}, {475.816, -3.83926}};
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(TIntersecting::DistanceBetweenPoints(hits.Match[i].CrossPoint, expected[i]), 0.5) << i;
}

TEST(LineBezierCollector, ConsolidateMergesCloseHitsAndFiltersHeadOrTail) {
    TIntersectingLineBezier c;
    c.AddMatch(0.2, {2, 0});
    // The points are 0.3 apart. Both parameters are below 0.5, so 0.2, the one closer to the
    // start, is expected to remain.
    c.AddMatch(0.21, {2.3, 0});  // closer than 0.5 to the first: the later one goes
    c.AddMatch(0.8, {8, 0});
    c.Consolidate(false);
    ASSERT_EQ(c.Match.size(), 2u);
    EXPECT_DOUBLE_EQ(c.Match[0].CrossT, 0.2);
    TIntersectingLineBezier late;
    late.AddMatch(0.7, {7, 0});
    late.AddMatch(0.71, {7.2, 0});  // above 0.5: the earlier one goes
    late.Consolidate(false);
    ASSERT_EQ(late.Match.size(), 1u);
    EXPECT_DOUBLE_EQ(late.Match[0].CrossT, 0.71);
    TIntersectingLineBezier ends;
    ends.AddMatch(0, {0, 0});
    ends.AddMatch(0.5, {5, 0});
    ends.AddMatch(1, {10, 0});
    // With true, hits at the ends of the curve are kept and the one at 0.5 goes, which moves the
    // hit at 1 from index 2 to index 1.
    ends.Consolidate(true);
    ASSERT_EQ(ends.Match.size(), 2u);
    EXPECT_DOUBLE_EQ(ends.Match[1].CrossT, 1);
    TCoordinateList excludes;
    excludes.Add({10, 0});
    // Exclude works on the collected matches by their point: (10, 0) is in the list, so the hit at
    // parameter 1 goes and the one at 0 stays.
    ends.Exclude(&excludes);
    ASSERT_EQ(ends.Match.size(), 1u);
    EXPECT_DOUBLE_EQ(ends.Match[0].CrossT, 0);
}

// Score is the product of the two parameters: 0.9 * 0.9 = 0.81, 0.1 * 0.2 = 0.02 and 0.8 * 0.8 =
// 0.64. The first and third points are 0.2 apart and merge into the one with 0.81; the rest is
// sorted by rising score, so 0.02 comes first although it was added second.
TEST(BeziersCollector, ConsolidateSortsByScoreAndMerges) {
    TIntersectingBeziers c;
    c.AddMatch(0.9, 0.9, {50, 50});
    c.AddMatch(0.1, 0.2, {10, 10});
    c.AddMatch(0.8, 0.8, {50.2, 50});  // Score 0.64 >= 0.25: the lower-scored one goes
    c.Consolidate(false);
    ASSERT_EQ(c.Match.size(), 2u);
    EXPECT_NEAR(c.Match[0].Score, 0.02, 1e-12);
    EXPECT_NEAR(c.Match[1].Score, 0.81, 1e-12);
    // Exists looks at the parameters as well as the point: a first parameter off by 0.005 is still
    // the same hit, while one off by 0.05 is not, even though the point is identical.
    EXPECT_TRUE(c.Exists(0.905, 0.9, {50, 50}));
    EXPECT_FALSE(c.Exists(0.95, 0.9, {50, 50}));
    TIntersectingBeziers ends;
    ends.AddMatch(0.3, 0.4, {1, 1});
    ends.AddMatch(0.3, 1, {5, 5});
    ends.AddMatch(0, 0.6, {9, 9});
    // One parameter at an end is enough to stay. (0.3, 1) is the end of the second curve and (0,
    // 0.6) the start of the first, while (0.3, 0.4) is inside both and goes.
    ends.Consolidate(true);
    EXPECT_EQ(ends.Match.size(), 2u);
}

TEST(LineBezierIntersection, LineCrossingAQuadraticTwice) {
    const TBezierQuadratic q{{0, 0}, {50, 100}, {100, 0}};
    TIntersectingLineBezier hits;
    TIntersecting::IntersectingBezierWithDoubleLine(q, L(-10, 25, 110, 25), nullptr, nullptr, hits);
    ASSERT_EQ(hits.Match.size(), 2u);
    EXPECT_LT(hits.Match[0].CrossT, hits.Match[1].CrossT);
    // y = 25 at 200 t (1 - t) = 25.
    const double t = (1 - std::sqrt(0.5)) / 2;
    // The control points are evenly spaced in x, so x = 100 t on this curve. The roots are t =
    // 0.1464 and 0.8536, which puts the crossings at about x = 14.64 and 85.36.
    EXPECT_NEAR(hits.Match[0].CrossPoint.X, 100 * t, 0.05);
    EXPECT_NEAR(hits.Match[1].CrossPoint.X, 100 * (1 - t), 0.05);
    EXPECT_NEAR(hits.Match[0].CrossPoint.Y, 25, 0.05);
    // Touching near the top: the two hits are closer than 0.5 and merge into one.
    TIntersectingLineBezier top;
    // The curve peaks at y = 50. At 49.9999 the roots are about 0.0007 either side of t = 0.5, so
    // the hits are near x = 49.93 and 50.07, about 0.14 apart.
    TIntersecting::IntersectingBezierWithDoubleLine(q, L(-10, 49.9999, 110, 49.9999), nullptr, nullptr, top);
    EXPECT_EQ(top.Match.size(), 1u);
}

TEST(LineBezierIntersection, StraightCurvesOnTheLine) {
    const TBezierQuadratic straight{{0, 0}, {50, 0}, {100, 0}};
    TIntersectingLineBezier same;
    // The segment covers the whole curve in the opposite direction. Such a full overlap yields no
    // match, so an empty result does not prove that the two are apart.
    TIntersecting::IntersectingBezierWithDoubleLine(straight, L(100, 0, 0, 0), nullptr, nullptr, same);
    EXPECT_FALSE(same.FoundIt());
    // A straight curve whose start lies on the segment reports its start.
    TIntersectingLineBezier start;
    TIntersecting::IntersectingBezierWithDoubleLine(straight, L(0, -10, 0, 10), nullptr, nullptr, start);
    ASSERT_EQ(start.Match.size(), 1u);
    EXPECT_DOUBLE_EQ(start.Match[0].CrossT, 0);
    // A straight curve crossing a segment in its middle.
    TIntersectingLineBezier middle;
    TIntersecting::IntersectingBezierWithDoubleLine(straight, L(40, -10, 40, 10), nullptr, nullptr, middle);
    ASSERT_EQ(middle.Match.size(), 1u);
    ExpectPoint(middle.Match[0].CrossPoint, 40, 0, 1e-6);
    // Each inner control point coincides with its end point, so this is the straight diagonal, but
    // its first derivative is zero at both ends. By symmetry it passes (50, 50) at t = 0.5, where
    // the other diagonal crosses it.
    const TBezierCubic line{{0, 0}, {0, 0}, {100, 100}, {100, 100}};
    TIntersectingLineBezier cubic;
    TIntersecting::IntersectingBezierCubicWithDoubleLine(line, L(0, 100, 100, 0), nullptr, nullptr, cubic);
    ASSERT_EQ(cubic.Match.size(), 1u);
    ExpectPoint(cubic.Match[0].CrossPoint, 50, 50, 1e-3);
}

TEST(LineBezierIntersection, CubicCrossedThreeTimes) {
    // The curve is symmetric about (50, 0), which it reaches at t = 0.5: x = (3 * 100 + 100) / 8 =
    // 50 and y = (3 * 200 - 3 * 200) / 8 = 0. The line has the same centre, so the middle crossing
    // is known exactly and the other two lie on either side of it.
    const TBezierCubic s{{0, 0}, {100, 200}, {0, -200}, {100, 0}};
    TIntersectingLineBezier hits;
    TIntersecting::IntersectingBezierCubicWithDoubleLine(s, L(-10, 10, 110, -10), nullptr, nullptr, hits);
    ASSERT_EQ(hits.Match.size(), 3u);
    EXPECT_LT(hits.Match[0].CrossT, hits.Match[1].CrossT);
    EXPECT_LT(hits.Match[1].CrossT, hits.Match[2].CrossT);
    ExpectPoint(hits.Match[1].CrossPoint, 50, 0, 0.2);
}

// Coincident curves are a special case whose result depends on direction. Run in opposite
// directions they give no match; run in the same direction they give a single match at the end of
// both. Callers can't read either result as a count of shared points.
TEST(BezierBezierIntersection, QuadraticWithItselfAndReversed) {
    const TBezierQuadratic q{{0, 0}, {50, 100}, {100, 0}};
    // Swap works in place, so it is applied to a copy and q stays as it was for the second search.
    TBezierQuadratic reversed = q;
    reversed.Swap();
    TIntersectingBeziers none;
    TIntersecting::IntersectingBeziers(q, reversed, nullptr, nullptr, none);
    EXPECT_FALSE(none.FoundIt());
    TIntersectingBeziers self;
    TIntersecting::IntersectingBeziers(q, q, nullptr, nullptr, self);
    ASSERT_EQ(self.Match.size(), 1u);
    EXPECT_DOUBLE_EQ(self.Match[0].CrossT1, 1);
    EXPECT_DOUBLE_EQ(self.Match[0].CrossT2, 1);
    ExpectPoint(self.Match[0].CrossPoint, 100, 0);
}

TEST(BezierBezierIntersection, QuadraticsCubicsAndMixed) {
    const TBezierQuadratic arch{{0, 0}, {50, 100}, {100, 0}};
    const TBezierQuadratic bowl{{0, 50}, {50, -50}, {100, 50}};
    TIntersectingBeziers qq;
    TIntersecting::IntersectingBeziers(arch, bowl, nullptr, nullptr, qq);
    ASSERT_EQ(qq.Match.size(), 2u);
    // Both meet y = 25 where 200 t (1 - t) = 25.
    const double t = (1 - std::sqrt(0.5)) / 2;
    for (const auto& m : qq.Match) EXPECT_NEAR(m.CrossPoint.Y, 25, 0.05);
    // The smaller X is picked by hand, so the check does not depend on the order of the matches,
    // which Consolidate sorts by score.
    EXPECT_NEAR(std::min(qq.Match[0].CrossPoint.X, qq.Match[1].CrossPoint.X), 100 * t, 0.05);
    const TBezierCubic c1{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    const TBezierCubic c2{{0, 80}, {0, -20}, {100, -20}, {100, 80}};
    TIntersectingBeziers cc;
    TIntersecting::IntersectingBeziersCubic(c1, c2, nullptr, nullptr, cc);
    ASSERT_EQ(cc.Match.size(), 2u);
    // Both cubics have the same x at the same t. Their heights are 300 t (1 - t) and 80 - 300 t (1
    // - t), which are equal at half of 80, so y = 40 at both crossings.
    for (const auto& m : cc.Match) EXPECT_NEAR(m.CrossPoint.Y, 40, 0.05);
    TIntersectingBeziers qc;
    TIntersecting::IntersectingBezierQuadraticCubic(bowl, c1, nullptr, nullptr, qc);
    EXPECT_EQ(qc.Match.size(), 2u);
    // Curves that share only an excluded end report nothing.
    const TBezierQuadratic next{{100, 0}, {150, 100}, {200, 0}};
    TCoordinateList excludes;
    excludes.Add({100, 0});
    TIntersectingBeziers shared;
    // arch ends where next starts, and x = 100 is the one x they share, so (100, 0) is their sole
    // common point. The second search, without the list, shows that the empty result comes from
    // the exclusion.
    TIntersecting::IntersectingBeziers(arch, next, &excludes, nullptr, shared);
    EXPECT_FALSE(shared.FoundIt());
    TIntersectingBeziers sharedReported;
    TIntersecting::IntersectingBeziers(arch, next, nullptr, nullptr, sharedReported);
    ASSERT_EQ(sharedReported.Match.size(), 1u);
    ExpectPoint(sharedReported.Match[0].CrossPoint, 100, 0);
}

TEST(BezierBezierIntersection, CoincidentAndNonFiniteCurvesEndQuickly) {
    // A cubic against a piece of itself: the search is bounded and returns.
    const TBezierCubic c{{0, 0}, {30, 300}, {70, -300}, {100, 0}};
    const TBezierCubic piece = CubicSubCurve(c, 0.25, 0.75);
    TIntersectingBeziers overlap;
    TIntersecting::IntersectingBeziersCubic(c, piece, nullptr, nullptr, overlap);
    // The matches in overlap are left unchecked, since a shared stretch has no definite set of
    // crossings. Reaching this line is the test: the search came back.
    SUCCEED();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TIntersectingBeziers bad;
    // One bad coordinate among the eight is enough for the whole search to report nothing; the
    // line case below does the same with an infinite y.
    TIntersecting::IntersectingBeziersCubic(c, {{nan, 0}, {1, 1}, {2, 2}, {3, 3}}, nullptr, nullptr, bad);
    EXPECT_FALSE(bad.FoundIt());
    TIntersectingLineBezier badLine;
    TIntersecting::IntersectingBezierWithDoubleLine({{0, 0}, {50, 100}, {100, 0}}, L(0, inf, 100, 0), nullptr,
                                                    nullptr, badLine);
    EXPECT_FALSE(badLine.FoundIt());
}

TEST(TouchingCrossAreas, CrossingAndTouching) {
    // Two lines crossing at the origin.
    const TCrossArea a{{-10, -10}, {0, 0}, {10, 10}};
    const TCrossArea crossing{{-10, 10}, {0, 0}, {10, -10}};
    EXPECT_FALSE(TIntersecting::TouchingCrossAreas(a, crossing));
    // A corner that comes to the line and turns back on one side.
    const TCrossArea flat{{-10, 0}, {0, 0}, {10, 0}};
    const TCrossArea corner{{-10, 10}, {0, 0}, {10, 10}};
    EXPECT_TRUE(TIntersecting::TouchingCrossAreas(flat, corner));
    // A shared direction is never touching.
    const TCrossArea along{{-10, 0}, {0, 0}, {10, 10}};
    EXPECT_FALSE(TIntersecting::TouchingCrossAreas(flat, along));
}

TEST(OverlappingBoxes, TouchingBoxesOverlap) {
    const TBezierQuadratic q1{{0, 0}, {5, 10}, {10, 0}};
    const TBezierQuadratic q2{{10, 0}, {15, 10}, {20, 0}};
    const TBezierQuadratic far{{30, 0}, {35, 10}, {40, 0}};
    // The boxes share the edge x = 10 and no area, so the comparison includes the borders.
    EXPECT_TRUE(TIntersecting::OverlappingBoundingBoxes(q1, q2));
    EXPECT_FALSE(TIntersecting::OverlappingBoundingBoxes(q1, far));
    // The vertical line lies exactly on the right edge of the box and runs downwards, so its ends
    // have to be ordered before they are compared.
    EXPECT_TRUE(TIntersecting::OverlappingBoundingBoxAndLine(q1, L(10, 20, 10, -20)));
    EXPECT_FALSE(TIntersecting::OverlappingBoundingBoxAndLine(q1, L(11, 20, 12, -20)));
    const TBezierCubic c{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // The cubic's box ends at x = 10. A line starting 0.0005 beyond it still counts as overlapping
    // and one starting 0.01 beyond it does not, so this test has a small margin between those two
    // values.
    EXPECT_TRUE(TIntersecting::OverlappingBoundingBoxBezierCubicAndLine(c, L(10.0005, 5, 20, 5)));
    EXPECT_FALSE(TIntersecting::OverlappingBoundingBoxBezierCubicAndLine(c, L(10.01, 5, 20, 5)));
}

// --- agreement with fontTools on random curves ---

struct PeerCase {
    // Selects the fontTools function in the script and labels failures. OurHits ignores it and
    // goes by the number of points, so the two have to be kept in step.
    QString Kind;  // cl: curve x line, cc: curve x curve, ss: mixed and line x line
    // Two points are a line, three a quadratic and four a cubic.
    std::vector<TCoordinatePoint> A, B;
};

// 17 significant digits bring a double back unchanged, so fontTools works on exactly the
// coordinates used here.
QString PointsText(const std::vector<TCoordinatePoint>& points) {
    QStringList parts;
    for (const auto& p : points) parts << QString::number(p.X, 'g', 17) << QString::number(p.Y, 'g', 17);
    return parts.join(QLatin1Char(' '));
}

// Picks the search by the sizes of A and B and returns the crossing points without their
// parameters. A line paired with a curve has to be B, and in a mixed pair the quadratic has to be
// A: the last branch takes three points from A and four from B without checking.
std::vector<TCoordinatePoint> OurHits(const PeerCase& c) {
    std::vector<TCoordinatePoint> out;
    auto quad = [](const std::vector<TCoordinatePoint>& p) { return TBezierQuadratic{p[0], p[1], p[2]}; };
    auto cubic = [](const std::vector<TCoordinatePoint>& p) { return TBezierCubic{p[0], p[1], p[2], p[3]}; };
    // Two lines have at most one reported crossing, returned through a bool and a point, so this
    // case needs no collector.
    if (c.A.size() == 2 && c.B.size() == 2) {
        TCoordinatePoint cross;
        if (TIntersecting::IntersectingLines({c.A[0], c.A[1]}, {c.B[0], c.B[1]}, nullptr, cross)) out.push_back(cross);
        return out;
    }
    if (c.B.size() == 2) {
        TIntersectingLineBezier hits;
        if (c.A.size() == 3)
            TIntersecting::IntersectingBezierWithDoubleLine(quad(c.A), {c.B[0], c.B[1]}, nullptr, nullptr, hits);
        else
            TIntersecting::IntersectingBezierCubicWithDoubleLine(cubic(c.A), {c.B[0], c.B[1]}, nullptr, nullptr, hits);
        for (const auto& m : hits.Match) out.push_back(m.CrossPoint);
        return out;
    }
    TIntersectingBeziers hits;
    if (c.A.size() == 3 && c.B.size() == 3)
        TIntersecting::IntersectingBeziers(quad(c.A), quad(c.B), nullptr, nullptr, hits);
    else if (c.A.size() == 4 && c.B.size() == 4)
        TIntersecting::IntersectingBeziersCubic(cubic(c.A), cubic(c.B), nullptr, nullptr, hits);
    else
        TIntersecting::IntersectingBezierQuadraticCubic(quad(c.A), cubic(c.B), nullptr, nullptr, hits);
    for (const auto& m : hits.Match) out.push_back(m.CrossPoint);
    return out;
}

// Reads one case per line as kind|A|B and prints one line per case, with hits separated by
// semicolons and each hit written as x y t1 t2. A case without hits still prints an empty line,
// which keeps line k of the output matched to case k. Hits outside the segments are filtered out;
// for 'cl' the filter looks at the line's parameter t2 alone.
const char* const kPeerScript = R"PY(
import sys
from fontTools.misc.bezierTools import curveLineIntersections, curveCurveIntersections, segmentSegmentIntersections
def pts(text):
    v = [float(x) for x in text.split()]
    return [(v[i], v[i + 1]) for i in range(0, len(v), 2)]
for line in sys.stdin:
    kind, a, b = line.strip().split('|')
    a, b = pts(a), pts(b)
    if kind == 'cl':
        r = curveLineIntersections(a, b)
    elif kind == 'cc':
        r = curveCurveIntersections(a, b)
    else:
        r = segmentSegmentIntersections(a, b)
    r = [i for i in r if 0 <= i.t1 <= 1 and 0 <= i.t2 <= 1] if kind != 'cl' else [i for i in r if 0 <= i.t2 <= 1]
    print(';'.join('%r %r %r %r' % (i.pt[0], i.pt[1], i.t1, i.t2) for i in r))
)PY";

TEST(IntersectionPeer, CrossingSetsAgreeWithFontTools) {
    // A fixed seed repeats the same cases on every run with one standard library. The
    // distribution's algorithm is not laid down by the standard, so another library may draw other
    // curves.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> coord(0, 1000);
    auto points = [&](int n) {
        std::vector<TCoordinatePoint> p;
        // Braces evaluate from left to right, so X is drawn before Y; the same holds for A before
        // B in the case lists below. Function call parentheses would leave that order open.
        for (int i = 0; i < n; ++i) p.push_back({coord(rng), coord(rng)});
        return p;
    };
    std::vector<PeerCase> cases;
    for (int i = 0; i < 60; ++i) cases.push_back({"cl", points(3), points(2)});
    for (int i = 0; i < 60; ++i) cases.push_back({"cl", points(4), points(2)});
    for (int i = 0; i < 60; ++i) cases.push_back({"cc", points(3), points(3)});
    for (int i = 0; i < 60; ++i) cases.push_back({"cc", points(4), points(4)});
    // Quadratic first, cubic second, as the last branch of OurHits requires.
    for (int i = 0; i < 60; ++i) cases.push_back({"ss", points(3), points(4)});
    for (int i = 0; i < 40; ++i) cases.push_back({"ss", points(2), points(2)});
    QString input;
    for (const auto& c : cases) input += c.Kind + "|" + PointsText(c.A) + "|" + PointsText(c.B) + "\n";
    // All 340 cases go through one Python run. Empty parts are kept in this split, because an
    // empty line is a case without crossings and dropping it would shift all later cases.
    const QStringList lines = PythonOutput(kPeerScript, input).split(QLatin1Char('\n'));
    // At least, not equal: the newline after the last case leaves one more empty entry. The check
    // is fatal because lines is indexed by case below.
    ASSERT_GE(lines.size(), int(cases.size()));
    int compared = 0, skipped = 0, withHits = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        // fontTools' crossings, repeated reports of one point merged.
        std::vector<TCoordinatePoint> peer;
        bool nearEnd = false;
        for (const QString& item : lines[int(k)].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList v = item.split(QLatin1Char(' '));
            const TCoordinatePoint p{v[0].toDouble(), v[1].toDouble()};
            const double t1 = v[2].toDouble(), t2 = v[3].toDouble();
            // True when either parameter is within 0.01 of 0 or 1. It is tested before merging, so
            // a repeated report of a known point counts too.
            if (std::min({t1, t2, 1 - t1, 1 - t2}) < 0.01) nearEnd = true;
            bool known = false;
            for (const auto& q : peer) known = known || TIntersecting::DistanceBetweenPoints(p, q) < 0.5;
            if (!known) peer.push_back(p);
        }
        // Points under 0.5 apart were merged above, so this finds distinct crossings between 0.5
        // and 2 apart.
        bool crowded = false;
        for (size_t i = 0; i < peer.size(); ++i)
            for (size_t j = i + 1; j < peer.size(); ++j)
                crowded = crowded || TIntersecting::DistanceBetweenPoints(peer[i], peer[j]) < 2;
        // Grazing hits at an end of a curve and crossings closer than our merge
        // distance are judged by the dedicated tests above.
        if (nearEnd || crowded) {
            ++skipped;
            continue;
        }
        ++compared;
        if (!peer.empty()) ++withHits;
        const auto ours = OurHits(cases[k]);
        // Both sets are checked against each other, the first loop for crossings missing from ours
        // and the second for extra ones. This is coverage, not pairing: two points of one set may
        // be covered by the same point of the other.
        auto covered = [](const TCoordinatePoint& p, const std::vector<TCoordinatePoint>& set) {
            for (const auto& q : set)
                if (TIntersecting::DistanceBetweenPoints(p, q) <= 0.5) return true;
            return false;
        };
        for (const auto& p : peer)
            EXPECT_TRUE(covered(p, ours)) << "case " << k << " (" << cases[k].Kind.toStdString() << "): fontTools "
                                          << p.X << "," << p.Y << " not found";
        for (const auto& p : ours)
            EXPECT_TRUE(covered(p, peer)) << "case " << k << " (" << cases[k].Kind.toStdString() << "): ours "
                                          << p.X << "," << p.Y << " not in fontTools' set";
    }
    // With 340 cases at least 306 must be compared, so no more than 34 may be skipped. The next
    // check asks for 100 cases with crossings, since two empty sets also agree and would otherwise
    // let the test pass without comparing a point.
    EXPECT_GE(compared, int(cases.size()) * 9 / 10);
    EXPECT_GE(withHits, 100);
    RecordProperty("compared", compared);
    RecordProperty("skipped", skipped);
}

} // namespace
} // namespace vellumite
