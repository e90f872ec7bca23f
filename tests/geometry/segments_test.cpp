// Cutting a contour into segments, walking them, and the segment record's methods.

#include <gtest/gtest.h>

#include "contour_builders.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Checks how a contour of on-curve and off-curve points is cut into segments and what the
// resulting records report. MakeContour builds the points; GetSegment reads one segment and moves
// the index it is given on to the next start, while the Segments helper and IterateSegments walk
// the whole ring. Where two off-curve points meet in a quadratic contour, the segments share a
// midpoint that is not stored, marked by ttpfVirtual. The tests then cover angles, neighbours and
// rounding on such records, and the last one drives the small state holders used in contour walks.
void ExpectPoint(const TCoordinatePoint& p, double x, double y) {
    EXPECT_DOUBLE_EQ(p.X, x);
    EXPECT_DOUBLE_EQ(p.Y, y);
}

} // namespace

TEST(Segments, CuttingRulesOfQuadraticContours) {
    // on, off, on, off, off, on(virtual-free): a real quadratic, then a run of two off-curve
    // points with an implied midpoint between them.
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 20, false}, {20, 0}, {30, 20, false}, {50, 20, false}, {60, 0}});
    // The index is both input and output: the following calls continue from where the previous one
    // left it, so these blocks cannot be reordered.
    int32_t index = 0;
    TContourSegment s = c->GetSegment(index);
    EXPECT_EQ(s.SegmentType, stQuadratic);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(s.FirstIndex, 0);
    EXPECT_EQ(s.LastIndex, 2);
    s = c->GetSegment(index);  // on, off, off: ends at the implied midpoint
    EXPECT_EQ(s.SegmentType, stQuadratic);
    ExpectPoint(s.fPoint3, 40, 20);
    EXPECT_TRUE(s.LastPointVirtual());
    EXPECT_FALSE(s.FirstPointVirtual());
    EXPECT_EQ(s.FlagsLast, TTrueTypePointFlags{ttpfVirtual});
    EXPECT_EQ(s.LastIndex, 3);  // the control before the implied end
    // The index stays on the first off-curve point instead of passing it, because the next segment
    // needs points 3 and 4 to compute its implied start.
    EXPECT_EQ(index, 3);
    s = c->GetSegment(index);  // off, off, on: starts at the implied midpoint
    EXPECT_EQ(s.SegmentType, stQuadratic);
    EXPECT_TRUE(s.FirstPointVirtual());
    EXPECT_EQ(s.FirstIndex, 3);  // the off-curve point before the implied start
    ExpectPoint(s.fPoint1, 40, 20);
    ExpectPoint(s.fPoint2, 50, 20);
    ExpectPoint(s.fPoint3, 60, 0);
    EXPECT_EQ(index, 5);
    s = c->GetSegment(index);  // closing line
    EXPECT_EQ(s.SegmentType, stLine);
    EXPECT_EQ(s.LastIndex, 0);
    // Starting at an off-curve point followed by an on-curve one is no segment.
    int32_t atControl = 1;
    EXPECT_EQ(c->GetSegment(atControl).SegmentType, stUndefined);
    // The index moves on even though nothing was read, so a loop over GetSegment makes progress
    // past such a start.
    EXPECT_EQ(atControl, 2);
}

TEST(Segments, TwoOffCurvePointsMakeTwoImpliedSegments) {
    // The midpoint from 0 to 1 and the one from 1 back to 0 are both (50, 0). Both segments start
    // and end there and differ in their control: point 1 for the first, point 0 for the second.
    auto c = MakeContour(bcQuadraticTTF, {{0, 0, false}, {100, 0, false}});
    const auto segs = Segments(*c);
    ASSERT_EQ(segs.size(), 2u);
    for (const auto& s : segs) {
        EXPECT_EQ(s.SegmentType, stQuadratic);
        EXPECT_TRUE(s.FirstPointVirtual());
        EXPECT_TRUE(s.LastPointVirtual());
    }
    ExpectPoint(segs[0].fPoint1, 50, 0);
    ExpectPoint(segs[0].fPoint2, 100, 0);
    ExpectPoint(segs[0].fPoint3, 50, 0);
    EXPECT_TRUE(segs[0].fIsFirst);
    EXPECT_TRUE(segs[1].fIsLast);
}

TEST(Segments, ThreeOffCurvePoints) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0, false}, {100, 0, false}, {100, 100, false}});
    const auto segs = Segments(*c);
    ASSERT_EQ(segs.size(), 3u);
    // The implied points are the midpoints of neighbouring pairs: (50, 0), (100, 50) and, across
    // the end of the list, (50, 50). The segment read at index i has point i + 1 as its control,
    // so the third one uses point 0.
    ExpectPoint(segs[0].fPoint1, 50, 0);
    ExpectPoint(segs[0].fPoint3, 100, 50);
    ExpectPoint(segs[1].fPoint1, 100, 50);
    ExpectPoint(segs[1].fPoint3, 50, 50);
    ExpectPoint(segs[2].fPoint1, 50, 50);
    ExpectPoint(segs[2].fPoint3, 50, 0);
    for (const auto& s : segs) {
        EXPECT_EQ(s.FlagsFirst, TTrueTypePointFlags{ttpfVirtual});
        EXPECT_EQ(s.FlagsLast, TTrueTypePointFlags{ttpfVirtual});
    }
}

TEST(Segments, CubicRulesAndUndefinedPatterns) {
    auto c = MakeContour(bcCubicCFF, {{0, 0}, {0, 50, false}, {50, 100, false}, {100, 100}, {150, 50, false}, {100, 0}});
    const auto segs = Segments(*c);
    // cubic, then on/off/on which a cubic contour cannot read (skipped), then the line back.
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].SegmentType, stCubic);
    // The two controls are covered by the one segment, whose last index is the on-curve point 3;
    // reading goes on from there.
    EXPECT_EQ(segs[0].LastIndex, 3);
    ExpectPoint(segs[0].fPoint4, 100, 100);
    EXPECT_EQ(segs[1].SegmentType, stLine);
    ExpectPoint(segs[1].fPoint1, 100, 0);
    EXPECT_TRUE(segs[1].fIsLast);
    int32_t at3 = 3;
    EXPECT_EQ(c->GetSegment(at3).SegmentType, stUndefined);
    // The undefined segment consumed no "first" mark and the path skips it.
    EXPECT_EQ(c->ToPath(false), "M0 0c0 50 50 100 100 100l-100 0 z");
}

TEST(Segments, OpenAndClosedIteration) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 0}, {0, 100}});
    EXPECT_EQ(Segments(*c).size(), 3u);
    c->SetClosed(false);
    const auto open = Segments(*c);
    ASSERT_EQ(open.size(), 2u);
    // The mark belongs to the segment that closes the ring. An open contour has none, so code that
    // waits for fIsLast to finish its work never gets it here.
    EXPECT_FALSE(open.back().fIsLast);
    // Abort stops after the current segment.
    c->SetClosed(true);
    int calls = 0;
    c->IterateSegments([&](const TContourSegment&, bool& abort) {
        ++calls;
        abort = true;
    });
    EXPECT_EQ(calls, 1);
    // The callback form hands the data pointer through.
    int data = 0;
    c->IterateSegments([](const TContourSegment&, void* d, bool&) { ++*static_cast<int*>(d); }, &data);
    EXPECT_EQ(data, 3);
    // Ranges: nothing for a start past the end or a reversed range.
    calls = 0;
    // The contour has points 0 to 2, so a start at 3 is outside it and is not wrapped round to 0.
    c->IterateSegmentsRange(3, 5, [&](const TContourSegment&, bool&) { ++calls; });
    c->IterateSegmentsRange(2, 1, [&](const TContourSegment&, bool&) { ++calls; });
    EXPECT_EQ(calls, 0);
    TContour empty;
    EXPECT_TRUE(Segments(empty).empty());
}

TEST(Segments, SinglePointContour) {
    auto c = MakeContour(bcQuadraticTTF, {{7, 8}});
    // A lone point has no neighbour to form a line with, yet a closed contour still reports it, so
    // it is not lost from the path. Once the contour is open, both the segment and the path are
    // empty.
    auto segs = Segments(*c);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].SegmentType, stPoint);
    EXPECT_TRUE(segs[0].fIsFirst);
    EXPECT_TRUE(segs[0].fIsLast);
    EXPECT_TRUE(segs[0].FlagsFirst.Empty());
    ExpectPoint(segs[0].LastPoint(), 7, 8);
    ExpectPoint(segs[0].Point2(), 0, 0);  // beyond its kind
    EXPECT_EQ(c->ToPath(false), "M7 8 z");
    c->SetClosed(false);
    EXPECT_TRUE(Segments(*c).empty());
    EXPECT_EQ(c->ToPath(true), "");
}

TEST(Segments, AnglesAtStartAndEnd) {
    auto line = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 10}});
    const TContourSegment s = line->GetSegmentAtIndex(0);
    // The two angles of a straight line differ by 180: looking along it, the start gives 180 and
    // the end 0. They cannot be compared directly to see whether a segment is straight.
    EXPECT_DOUBLE_EQ(s.AngleAtStart(), 180);
    EXPECT_DOUBLE_EQ(s.AngleAtEnd(), 0);
    // A curve leaving upwards and arriving downwards.
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    const TContourSegment q = arch->GetSegmentAtIndex(0);
    EXPECT_NEAR(q.AngleAtStart(), PointAngleDegrees({0.5, 1}, {0, 0}), 0.5);
    EXPECT_LT(std::fabs(std::fabs(q.AngleAtStart()) - 153.43), 0.5);
    // The final direction (50, -100) is atan(0.5), or 26.57 degrees, off the vertical, and 180 -
    // 26.57 = 153.43.
    EXPECT_NEAR(q.AngleAtEnd(), 153.43, 0.5);  // heading down and right at the end
    TContourSegment undefinedSegment;
    // Zero is also a valid angle, as the end of the line above shows, so SegmentType has to be
    // checked to tell the cases apart.
    EXPECT_EQ(undefinedSegment.AngleAtStart(), 0);
    EXPECT_EQ(undefinedSegment.AngleAtEnd(), 0);
}

TEST(Segments, WrongCurveTypeMessage) {
    auto line = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 10}});
    const TContourSegment s = line->GetSegmentAtIndex(0);
    try {
        s.ToBezierRecQuadratic();
        // Reached when no exception was thrown; without it a conversion that quietly succeeds
        // would pass.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Wrong bezier curver type");
    }
    EXPECT_THROW(s.ToBezierRecCubic(), Exception);
    const TLineDouble l = s.ToLine();
    ExpectPoint(l.Point2, 0, 10);
}

TEST(Segments, NeighboursWrapAroundTheRing) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}, {100, -50}});
    const TContourSegment first = c->GetSegmentAtIndex(0);
    const TContourSegment prev = first.GetPrevSegment();
    EXPECT_EQ(prev.SegmentType, stLine);
    ExpectPoint(prev.LastPoint(), 0, 0);
    ExpectPoint(prev.fPoint1, 100, -50);
    const TContourSegment next = first.GetNextSegment();  // skips the undefined start at the control
    EXPECT_EQ(next.SegmentType, stLine);
    ExpectPoint(next.fPoint1, 100, 0);
    // Index 5 in a ring of four points is point 1, which is one step after the first index 0.
    EXPECT_EQ(first.OffsetFromFirstIndex(5), 1);
    EXPECT_FALSE(first.IsLastIndex(0));
    EXPECT_TRUE(prev.IsLastIndex(0));
    ExpectPoint(first.PointBeforeLast(), 50, 100);
    // The tolerance of 0.001 is strict: 0.0009 away matches and exactly 0.001 does not.
    EXPECT_TRUE(first.PointIsFirst({0.0009, 0}));
    EXPECT_FALSE(first.PointIsFirst({0.001, 0}));
    EXPECT_TRUE(first.PointIsFirstOrLast({100, 0}));
    // Cubic neighbours step over the two controls.
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {0, 50, false}, {50, 100, false}, {100, 100}, {100, 0}});
    EXPECT_EQ(cubic->GetSegmentAtIndex(0).GetNextSegment().FirstIndex, 3);
    // -1 wraps to the last of the five points, where the closing line starts.
    EXPECT_EQ(cubic->GetSegmentAtIndex(-1).FirstIndex, 4);
}

TEST(Segments, PullRoundAndSameLocation) {
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    TContourSegment q = arch->GetSegmentAtIndex(0);
    q.Pull();
    ExpectPoint(q.fPoint2, 50, 50);
    auto c = MakeContour(bcQuadraticTTF, {{0.4, 0}, {10.6, 0.5, false}, {11.5, 3.5, false}});
    TContourSegment s = c->GetSegmentAtIndex(0);  // ends at the implied (11.05, 2)
    ASSERT_TRUE(s.LastPointVirtual());
    TContourSegment r = s;
    // RoundAll leaves the implied end at 11.05, since that point follows from its neighbours;
    // RoundAllIncludingVirtual below moves it to 11. The copy is taken anew from s in between, so
    // the second call starts from unrounded values.
    r.RoundAll();
    ExpectPoint(r.fPoint1, 0, 0);
    ExpectPoint(r.fPoint2, 11, 0);  // 0.5 rounds to even
    ExpectPoint(r.fPoint3, 11.05, 2);
    r = s;
    r.RoundAllIncludingVirtual();
    ExpectPoint(r.fPoint3, 11, 2);
    auto dot = MakeContour(bcCubicCFF, {{0, 0}, {1e-8, 0, false}, {0, 1e-8, false}, {1e-8, 1e-8}});
    EXPECT_TRUE(dot->GetSegmentAtIndex(0).SameLocation());
    EXPECT_FALSE(arch->GetSegmentAtIndex(0).SameLocation());
    TContourSegment point;
    point.SegmentType = stPoint;
    // A point segment gives false although its coordinates are untouched and equal, so degenerate
    // curves and lone points need separate tests.
    EXPECT_FALSE(point.SameLocation());
}

TEST(Visitors, TurningAngleAndSmallOperations) {
    TContourIterationContourDirection d;
    d.Init();
    // The steps are 90, 90 and, from 180 to -90, 90 again once -270 is brought into range: 270 in
    // total. The closing 0 adds the last 90.
    for (double a : {0.0, 90.0, 180.0, -90.0}) d.AddAngle(a);
    // Must be set before the closing angle is added, because that call then marks the sum as done.
    d.LastAngle = true;
    d.AddAngle(0);
    EXPECT_DOUBLE_EQ(d.ContourAngle, 360);
    EXPECT_TRUE(d.Done);
    d.AddAngle(90);  // ignored once done
    EXPECT_DOUBLE_EQ(d.ContourAngle, 360);
    TContourIterationContourDirection reversal;
    reversal.Init();
    reversal.AddAngle(0);
    reversal.AddAngle(179.96);  // a reversal of about 180 degrees adds nothing
    EXPECT_DOUBLE_EQ(reversal.ContourAngle, 0);
    reversal.AddAngleComplete(12.5);
    EXPECT_DOUBLE_EQ(reversal.ContourAngle, 12.5);

    TContourIterationCheckRedundantPointsCubic check;
    EXPECT_FALSE(check.ValidCheckLine);
    check.ContourIndex = 3;
    // The count rises with or without a list, so it reaches 2 while the list attached later holds
    // just the second point.
    check.SetSuspiciousPoint(7);  // no list: only counted
    TPointSelection list;
    check.SuspiciousPoints = &list;
    check.SetSuspiciousPoint(8);
    EXPECT_EQ(check.SuspiciousPointCount, 2);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].ElementIndex, 3);
    EXPECT_EQ(list[0].PointIndex, 8);

    TContourIterationExtremes extremes(bcCubicCFF);
    EXPECT_EQ(extremes.Contour->BezierCurve(), bcCubicCFF);
    extremes.PerformAddToContour({1, 1}, true);  // PerformMethod off: nothing
    EXPECT_EQ(extremes.Contour->Count(), 0);
    extremes.PerformMethod = true;
    extremes.PerformAddToContour({1, 1}, false);
    ASSERT_EQ(extremes.Contour->Count(), 1);
    EXPECT_FALSE(extremes.Contour->Items(0).OnCurve);
    TCoordinateList points;
    // Three additions are counted, but the list keeps one entry: the first came before it was
    // attached and the third repeats the second. ExtremesCount is therefore not the length of the
    // list.
    extremes.AddToExtremeList({2, 2});
    extremes.ExtremePoints = &points;
    extremes.AddToExtremeList({2, 2});
    extremes.AddToExtremeList({2, 2});
    EXPECT_EQ(extremes.ExtremesCount, 3);
    EXPECT_EQ(points.Count(), 1);
    TInflectionItem item;
    item.Found = true;
    item.Init();
    EXPECT_FALSE(item.Found);
    TComparedContours compared;
    compared.Valid = false;
    compared.Score = 3;
    compared.Init();
    EXPECT_TRUE(compared.Valid);
    EXPECT_EQ(compared.Score, 0);
    TSkewRecord skew;
    skew.AngleX = std::atan(0.5);
    TContourIterationBoundingSkewed skewed(skew);
    // The matrix shifts x by the tangent of the angle times y: 0.5 * 10 = 5.
    EXPECT_NEAR(TransformPoint(skewed.fMatrix, {0, 10}).X, 5, 1e-12);
}
