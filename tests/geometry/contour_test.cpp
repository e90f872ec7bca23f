// The contour: points held by value, editing, navigation, clean-ups, streams and boxes.

#include <gtest/gtest.h>

#include "contour_builders.h"
#include "fontdata/byte_writer.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Turns a contour into plain tuples so that a whole point list can be compared with one ==. The
// comparison is exact, without tolerance, and leaves the point flags out.
std::vector<std::tuple<double, double, bool>> ContourPoints(const TContour& c) {
    std::vector<std::tuple<double, double, bool>> out;
    for (int32_t i = 0; i < c.Count(); ++i) out.emplace_back(c[i].Coordinate.X, c[i].Coordinate.Y, c[i].OnCurve);
    return out;
}

using PointValues = std::vector<std::tuple<double, double, bool>>;

} // namespace

TEST(Contour, NewContourIsEmptyAndClosed) {
    TContour c(bcCubicCFF);
    EXPECT_EQ(c.Count(), 0);
    EXPECT_TRUE(c.Closed());
    EXPECT_EQ(c.BezierCurve(), bcCubicCFF);
    EXPECT_EQ(c.ContourDirectionTmp(), cdClockwise);
    c.ToggleOpenContour();
    EXPECT_FALSE(c.Closed());
    // On an empty contour this call only has to return without failing.
    c.TestJoinCubic();
    EXPECT_EQ(c.ContourDeletionState(), cdsAll);  // 0 marked of 0
}

TEST(Contour, PointsMoveBetweenContours) {
    auto source = MakeContour(bcQuadraticTTF, {{1, 1}, {2, 2, false}, {3, 3}});
    source->Items(1).Flags.Include(ttpfSelected);
    TContour target;
    target.AddNewPoint(0, 0, true);
    target.AddFromContour(*source);
    EXPECT_EQ(source->Count(), 0);
    ASSERT_EQ(target.Count(), 4);
    EXPECT_EQ(ContourPoints(target), (PointValues{{0, 0, true}, {1, 1, true}, {2, 2, false}, {3, 3, true}}));
    EXPECT_TRUE(target.Items(2).Flags.Contains(ttpfSelected));  // flags come along
    // Freeing the source before the next read shows that the target holds the points themselves
    // and not references to them.
    source.reset();
    EXPECT_EQ(target.Items(2).Coordinate.X, 2);

    // MoveRangeTo takes the run out of this contour and appends it to the receiver.
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    TContour receiver;
    // The end index is exclusive. When it is lower than the start, the run continues past the last
    // point to point 0.
    c->MoveRangeTo(receiver, 1, 3);  // points 1 and 2
    EXPECT_EQ(ContourPoints(*c), (PointValues{{0, 0, true}, {3, 0, true}, {4, 0, true}}));
    EXPECT_EQ(ContourPoints(receiver), (PointValues{{1, 0, true}, {2, 0, true}}));
    c->MoveRangeTo(receiver, 2, 1);  // wraps: the last point, then point 0
    EXPECT_EQ(ContourPoints(*c), (PointValues{{3, 0, true}}));
    EXPECT_EQ(ContourPoints(receiver), (PointValues{{1, 0, true}, {2, 0, true}, {4, 0, true}, {0, 0, true}}));
    // One point is left by now, so the end index 9 is refused rather than wrapped.
    EXPECT_THROW(c->MoveRangeTo(receiver, 0, 9), EArgumentOutOfRangeException);
    // A wrapping run leaves no point of the run behind: 3, 4, 0 move in ring order.
    auto ring = MakeContour(bcQuadraticTTF, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    TContour run;
    ring->MoveRangeTo(run, 3, 1);
    EXPECT_EQ(ContourPoints(*ring), (PointValues{{1, 0, true}, {2, 0, true}}));
    EXPECT_EQ(ContourPoints(run), (PointValues{{3, 0, true}, {4, 0, true}, {0, 0, true}}));

    // Extracting hands the point to the caller.
    const TTrueTypePoint taken = receiver.ExtractAt(0);
    EXPECT_EQ(taken.Coordinate.X, 1);
    EXPECT_EQ(receiver.Count(), 3);
    EXPECT_THROW(receiver.ExtractAt(3), EArgumentOutOfRangeException);
}

TEST(Contour, AddingAndInserting) {
    TContour c;
    EXPECT_TRUE(c.AddNewCoordinatePoint({1, 2}, true, {ttpfSelected}).Flags.Contains(ttpfSelected));
    c.AddNewPoint(10, 20, false);
    c.AddNewPointDouble(0.5, 0.25, true);
    // The returned reference must be the stored point at its new index. It is compared at once,
    // before the next insertion shifts the points.
    const TTrueTypePoint* after = &c.InsertNewCoordinatePointAfter(0, {5, 5}, false);
    EXPECT_EQ(after, &c[1]);
    const TTrueTypePoint* before = &c.InsertNewCoordinatePointBefore(0, {6, 6}, true);
    EXPECT_EQ(before, &c[0]);
    // The point count itself is a valid position here and means append.
    c.InsertNewOnCurveCoordinatePoint(c.Count(), {7, 7});
    c.InsertNewPointDouble(0, -1, -1, false);
    EXPECT_EQ(ContourPoints(c), (PointValues{{-1, -1, false}, {6, 6, true}, {1, 2, true}, {5, 5, false}, {10, 20, false},
                             {0.5, 0.25, true}, {7, 7, true}}));
    EXPECT_THROW(c.InsertNewCoordinatePoint(c.Count() + 1, {0, 0}, true), EArgumentOutOfRangeException);
    // Before and After need an existing point to refer to, so the count is out of range for them,
    // although plain insertion accepts it.
    EXPECT_THROW(c.InsertNewCoordinatePointBefore(c.Count(), {0, 0}, true), EArgumentOutOfRangeException);
    EXPECT_THROW(c.InsertNewCoordinatePointAfter(-1, {0, 0}, true), EArgumentOutOfRangeException);
    TBezierCubic cubic{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    TContour k(bcCubicCFF);
    // AddCubicABC appends the start and both controls, AddCubic both controls and the end. Neither
    // writes all four points, so called in turn they give six.
    k.AddCubicABC(cubic);
    k.AddCubic(cubic);
    EXPECT_EQ(ContourPoints(k), (PointValues{{0, 0, true}, {1, 1, false}, {2, 2, false}, {1, 1, false}, {2, 2, false}, {3, 3, true}}));
}

TEST(Contour, AssignIsADeepCopy) {
    auto source = MakeContour(bcCubicCFF, {{0, 0}, {1, 1, false}, {2, 2, false}, {3, 3}}, false);
    source->Items(1).Flags.Include(ttpfSelected);
    TContour copy;
    // A point that the assignment has to replace; if it survived, the lists compared below would
    // differ.
    copy.AddNewPoint(9, 9, true);
    copy.Assign(*source);
    EXPECT_EQ(copy.BezierCurve(), bcCubicCFF);
    EXPECT_FALSE(copy.Closed());
    EXPECT_EQ(ContourPoints(copy), ContourPoints(*source));
    EXPECT_TRUE(copy.Items(1).Flags.Contains(ttpfSelected));
    copy.Items(0).Coordinate.X = 100;
    EXPECT_EQ(source->Items(0).Coordinate.X, 0);
    // Clearing the target before copying would lose everything here, as source and target are the
    // same contour.
    copy.Assign(copy);  // self-assignment keeps the points
    EXPECT_EQ(copy.Count(), 4);
}

TEST(Contour, ChangeDirectionKeepsTheFirstPoint) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    // Point 0 stays in place and the points after it are reversed. With two points there is just
    // one such point, so nothing changes.
    c->ChangeDirection();
    EXPECT_EQ(ContourPoints(*c), (PointValues{{0, 0, true}, {4, 0, true}, {3, 0, true}, {2, 0, true}, {1, 0, true}}));
    auto two = MakeContour(bcQuadraticTTF, {{0, 0}, {1, 0}});
    two->ChangeDirection();
    EXPECT_EQ(ContourPoints(*two), (PointValues{{0, 0, true}, {1, 0, true}}));
}

TEST(Contour, Navigation) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    EXPECT_EQ(&c->PointNear(0, -1), &c->Items(4));
    // Offsets may go round more than once: 3 + 7 = 10 is point 0 of 5, and -12 + 15 = 3 is point
    // 3.
    EXPECT_EQ(&c->PointNear(3, 7), &c->Items(0));
    EXPECT_EQ(&c->PointNear(0, -12), &c->Items(3));
    EXPECT_EQ(&c->PointAfter(4), &c->Items(0));
    EXPECT_EQ(&c->PointBefore(0), &c->Items(4));
    EXPECT_EQ(&c->PointAfter(1), &c->Items(2));
    EXPECT_EQ(&c->PointBefore(3), &c->Items(2));
    // Both ends count here, unlike in MoveRangeTo: 3, 4, 0 and 1 make four. The index -1 stands
    // for the last point, so -1 to 0 makes two.
    EXPECT_EQ(c->NumberOfPointsInRange(3, 1), 4);
    EXPECT_EQ(c->NumberOfPointsInRange(2, 2), 1);
    EXPECT_EQ(c->NumberOfPointsInRange(-1, 0), 2);
    auto four = MakeContour(bcQuadraticTTF, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    four->Items(2).MarkForDeletion();
    four->Items(3).MarkForDeletion();
    int32_t index = -1;
    EXPECT_TRUE(four->NextNotMarkedForDeletion(1, index));
    // Points 2 and 3 are marked, so the search from 1 stops at 4, which is point 0 of the next
    // round.
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(four->PreviousNotMarkedForDeletion(0, index));
    EXPECT_EQ(index, -3);  // -1 and -2 (points 3 and 2) are marked; the index itself is not wrapped
    four->Items(0).MarkForDeletion();
    // Only point 1 is still unmarked, and the search does not count the point it starts from.
    EXPECT_FALSE(four->NextNotMarkedForDeletion(1, index));
    EXPECT_EQ(four->ContourDeletionState(), cdsSome);
}

TEST(Contour, AsEllipseCoordinates) {
    TContour cubic(bcCubicCFF);
    cubic.AsEllipse(0, 0, 10, 20);
    // Four on-curve points with two controls between each pair make twelve.
    ASSERT_EQ(cubic.Count(), 12);
    // The expected order starts at the bottom, (0, -20), and goes left, up and right.
    const std::pair<double, double> on[] = {{0, -20}, {-10, 0}, {0, 20}, {10, 0}};
    int k = 0;
    for (int32_t i = 0; i < cubic.Count(); ++i) {
        if (!cubic[i].OnCurve) continue;
        EXPECT_NEAR(cubic[i].Coordinate.X, on[k].first, 1e-12);
        EXPECT_NEAR(cubic[i].Coordinate.Y, on[k].second, 1e-12);
        ++k;
    }
    EXPECT_EQ(k, 4);
    EXPECT_NEAR(cubic[1].Coordinate.X, -10 * 0.5522847498307933, 1e-9);  // the usual control distance
    TContour quad(bcQuadraticTTF);
    quad.AddNewPoint(1, 1, true);
    quad.AsEllipse(50, 50, 50, 50);  // the unit circle of radius 50 about (50, 50) itself
    // Eight curves of one control and one on-curve point each. The point added before is gone,
    // otherwise there would be 17.
    ASSERT_EQ(quad.Count(), 16);
    EXPECT_EQ(quad[0].Coordinate.X, 50);
    EXPECT_EQ(quad[0].Coordinate.Y, 0);
    // The first control sits on the bottom tangent at 50 - 50 * tan(22.5°), and the next on-curve
    // point at 50 - 50 * sin(45°).
    EXPECT_DOUBLE_EQ(quad[1].Coordinate.X, 29.28932188134525);
    EXPECT_DOUBLE_EQ(quad[2].Coordinate.X, 14.644660940672624);
    EXPECT_TRUE(quad[2].OnCurve);
    EXPECT_FALSE(quad[3].OnCurve);
    // Clockwise in the y-up plane: from the bottom it goes left first.
    EXPECT_LT(quad[2].Coordinate.X, quad[0].Coordinate.X);
}

TEST(Contour, StrokesAndFlags) {
    auto open = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0}, {20, 0}}, false);
    // The way back repeats only the inner points. Neither end is doubled, since the added (10, 0)
    // is already followed by point 0 round the ring.
    open->PerformDoubleStroke();
    EXPECT_EQ(ContourPoints(*open), (PointValues{{0, 0, true}, {10, 0, true}, {20, 0, true}, {10, 0, true}}));
    auto closed = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0, false}, {20, 0}});
    // A closed contour is first completed with a copy of its start and then retraced, which gives
    // 3 + 1 + 2 points.
    closed->PerformDoubleStroke();
    EXPECT_EQ(ContourPoints(*closed), (PointValues{{0, 0, true}, {10, 0, false}, {20, 0, true}, {0, 0, true}, {20, 0, true},
                                   {10, 0, false}}));
    auto cubicOpen = MakeContour(bcCubicCFF, {{0, 0, false}, {10, 0}, {20, 0}}, false);
    // An open cubic contour that begins with an off-curve point gains no points.
    cubicOpen->PerformDoubleStroke();
    EXPECT_EQ(cubicOpen->Count(), 3);
    auto single = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0}, {20, 5}});
    // A copy of the first point is appended at the end, and DeleteLastPointIfEqualToFirst takes it
    // off again.
    single->PerformSingleStroke();
    EXPECT_EQ(single->Count(), 4);
    EXPECT_EQ(single->Items(3).Coordinate.X, 0);
    single->DeleteLastPointIfEqualToFirst();
    EXPECT_EQ(single->Count(), 3);

    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 10, false}, {20, 0}, {30, 0}});
    c->Items(3).Flags.Include(ttpfSelected);
    // Old flags are cleared first, so the selection on point 3 is lost. Then on-curve points are
    // told which of their neighbours are off-curve; the off-curve point itself gets no flag.
    c->InitFlags();
    EXPECT_EQ(c->Items(0).Flags, TTrueTypePointFlags{ttpfNextIsOff});
    EXPECT_EQ(c->Items(2).Flags, TTrueTypePointFlags{ttpfPrevIsOff});
    EXPECT_TRUE(c->Items(1).Flags.Empty());
    EXPECT_TRUE(c->Items(3).Flags.Empty());
    c->MarkAllOrg();
    EXPECT_EQ(c->Items(1).Flags, TTrueTypePointFlags{ttpfOriginal});
    c->Items(1).MarkForDeletion();
    c->Items(3).MarkForDeletion();
    // Removes every point with the flag, here indexes 1 and 3. The second must go as well although
    // the first deletion shifts it.
    c->DeleteByFlag(ttpfMarkForDeletion);
    EXPECT_EQ(ContourPoints(*c), (PointValues{{0, 0, true}, {20, 0, true}}));
}

TEST(Contour, VirtualPoints) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 10, false}, {20, 10, false}, {30, 0}});
    // The midpoint of (10, 10) and (20, 10) goes between them as point 2 and is flagged as
    // virtual.
    c->InsertVirtuals();
    ASSERT_EQ(c->Count(), 5);
    EXPECT_TRUE(c->Items(2).IsVirtual());
    EXPECT_TRUE(c->Items(2).OnCurve);
    EXPECT_EQ(c->Items(2).Coordinate.X, 15);
    // Deleting removes any exact midpoint, flagged or not.
    c->Items(2).MarkReal();
    c->DeleteVirtualsEx();
    EXPECT_EQ(c->Count(), 4);
    // (15, 10) is an exact midpoint here too, but a cubic contour has no implied points, so
    // neither call changes it.
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {10, 10, false}, {15, 10}, {20, 10, false}});
    cubic->DeleteVirtualsEx();
    cubic->InsertVirtuals();
    EXPECT_EQ(cubic->Count(), 4);
    // The wrap pair: last and first point both off-curve.
    auto ring = MakeContour(bcQuadraticTTF, {{0, 0, false}, {10, 0}, {20, 0, false}});
    // The midpoint of the last point (20, 0) and the first (0, 0) is appended at the end, which
    // keeps point 0 in its place.
    ring->InsertVirtuals();
    ASSERT_EQ(ring->Count(), 4);
    EXPECT_EQ(ring->Items(3).Coordinate.X, 10);
}

TEST(Contour, RedundantOnBetweenOffsAndCloseBumps) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {40, 40, false}, {60, 50}, {80, 60, false}, {120, 40}});
    // (60, 50) is exactly halfway between (40, 40) and (80, 60), so the curve stays the same
    // without it.
    c->DeleteRedundantOnBetweenOffs();
    EXPECT_EQ(c->Count(), 4);
    // A tiny on-off-on bump collapses into one on-curve point at its middle.
    auto bump = MakeContour(bcQuadraticTTF, {{0, 0}, {100, 50}, {200, 0}, {202, 0.5, false}, {204, 0}, {300, 100}});
    // (200, 0) and (204, 0) merge into (202, 0), the middle of the two on-curve ends. The
    // control's height of 0.5 has no effect on it.
    bump->RemoveCloseOnOffOn();
    EXPECT_EQ(ContourPoints(*bump), (PointValues{{0, 0, true}, {100, 50, true}, {202, 0, true}, {300, 100, true}}));
    // P last, R and S the first two points: those two go, the point after S stays.
    auto wrap = MakeContour(bcQuadraticTTF, {{2, 0.5, false}, {4, 0}, {100, 50}, {50, 100}, {0, 0}});
    // The merged point takes the place of the last point, so (2, 0) ends the list, and the contour
    // now starts at (100, 50).
    wrap->RemoveCloseOnOffOn();
    EXPECT_EQ(ContourPoints(*wrap), (PointValues{{100, 50, true}, {50, 100, true}, {2, 0, true}}));
    // A bump beside an on-curve neighbour on P's horizontal stays.
    auto kept = MakeContour(bcQuadraticTTF, {{0, 0}, {200, 0.5}, {202, 0.5, false}, {204, 0}, {300, 100}});
    kept->RemoveCloseOnOffOn();
    EXPECT_EQ(kept->Count(), 5);
}

TEST(Contour, PointSmoothnessAndInfo) {
    // 2 means a straight line with equal arms, 1 a straight line with unequal arms and 0 a corner.
    EXPECT_EQ(PointSmoothness({0, 0}, {10, 0}, {20, 0}), 2);
    EXPECT_EQ(PointSmoothness({0, 0}, {10, 0}, {30, 0}), 1);
    EXPECT_EQ(PointSmoothness({0, 0}, {10, 0}, {10, 10}), 0);
    // The first point is mirrored through the second: 2 * 10 - 0 = 20 and 2 * 5 - 0 = 10.
    const TCoordinatePoint r = ReflectPoint({0, 0}, {10, 5});
    EXPECT_EQ(r.X, 20);
    EXPECT_EQ(r.Y, 10);
    const TCoordinatePoint same = CollinearCounterpart({0, 0}, {0.3, 0}, {10, 0});
    EXPECT_EQ(same.X, 0);  // |AB| <= 0.5: A itself
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0}, {20, 0}, {10, 10}});
    EXPECT_TRUE(c->GetPointInfo(1).IsSmooth);
    EXPECT_FALSE(c->GetPointInfo(3).IsSmooth);
    // The neighbours of point 0 are the last point (10, 10) and point 1 (10, 0), which form a
    // corner at (0, 0).
    EXPECT_FALSE(c->GetPointInfo(0).IsSmooth);
    EXPECT_EQ(c->GetPointInfo(-1).Coordinate.Y, 10);
}

TEST(Contour, PointsNotInListAndCoordinates) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0}, {10, 10, false}, {0, 10, false}});
    TCoordinateList list;
    TCoordinatePoint p;
    ASSERT_TRUE(c->GetPointNotInList(list, p));
    EXPECT_EQ(p.X, 0);
    list.Add({0, 0});
    // With both on-curve points listed, the search has to move on to points that lie between
    // stored ones.
    list.Add({10, 0});
    ASSERT_TRUE(c->GetPointNotInList(list, p));  // the midpoint of the two on-curve points
    EXPECT_EQ(p.X, 5);
    EXPECT_EQ(p.Y, 0);
    list.Add({5, 0});
    ASSERT_TRUE(c->GetPointNotInList(list, p));  // then of two off-curve points
    EXPECT_EQ(p.X, 5);
    EXPECT_EQ(p.Y, 10);
    list.Add({5, 10});
    // The off-curve points (10, 10) and (0, 10) are not in the list either, yet they are not
    // offered.
    EXPECT_FALSE(c->GetPointNotInList(list, p));
    EXPECT_TRUE(c->CoordinateExists({9.5, 10.4}, false));  // 9.5 rounds to 10
    EXPECT_FALSE(c->CoordinateExists({9.5, 10.4}, true));
    EXPECT_FALSE(TContour().CoordinateExists({0, 0}, false));
}

TEST(Contour, MovingAndTransforming) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0}});
    c->MovePoints(1, -1);
    // The steps build on one another: (10, 0) moves to (11, -1), scaling by 2 and 3 gives (22,
    // -3), and the second scaling takes y to -9.
    EXPECT_EQ(c->Items(1).Coordinate.X, 11);
    TCM m = TCM::Identity();
    MatrixScale(m, 2, 3);
    c->TransMatrix(m);
    EXPECT_EQ(c->Items(1).Coordinate.X, 22);
    EXPECT_EQ(c->Items(1).Coordinate.Y, -3);
    c->TransMatrixComplete(m);
    EXPECT_EQ(c->Items(1).Coordinate.Y, -9);
}

TEST(Contour, ProjectAndCompactStreams) {
    auto c = MakeContour(bcCubicCFF, {{1, 2}, {3, 4, false}}, false);
    TMemoryStream project;
    c->SaveToProjectStream(project);
    // Two bytes for the curve kind, one for the closed flag and four for the count, high byte
    // first. Each point then takes 18 bytes.
    EXPECT_EQ(project.Bytes().left(7).toHex(), QByteArray("00010000000002"));
    EXPECT_EQ(project.Size(), 7 + 2 * 18);
    // Writing leaves the position at the end, so the stream has to be rewound before it is read.
    project.SetPosition(0);
    TContour back;
    back.LoadFromProjectStream(project, 3);
    EXPECT_EQ(back.BezierCurve(), bcCubicCFF);
    EXPECT_FALSE(back.Closed());
    EXPECT_EQ(ContourPoints(back), ContourPoints(*c));
    // Version 2 has no closed byte: the flag stays as it was.
    TMemoryStream old;
    TStreamHelper h(old);
    TStreamByteWriter(h.Stream()).U16(0x0100, "value");  // only the low byte counts: quadratic
    TStreamByteWriter(h.Stream()).I32(1, "value");
    c->Items(0).SaveToProjectStream(old);
    old.SetPosition(0);
    // Created as cubic so that the quadratic kind read from the stream shows as a change.
    TContour fresh(bcCubicCFF);
    fresh.LoadFromProjectStream(old, 2);
    EXPECT_EQ(fresh.BezierCurve(), bcQuadraticTTF);
    EXPECT_TRUE(fresh.Closed());
    EXPECT_EQ(fresh.Count(), 1);

    TMemoryStream compact;
    c->SaveToStream(compact);
    // The compact header differs only in its two-byte count, which makes it 5 bytes long. Each
    // point takes 17 bytes.
    EXPECT_EQ(compact.Bytes().left(5).toHex(), QByteArray("0001000002"));
    EXPECT_EQ(compact.Size(), 5 + 2 * 17);
    compact.SetPosition(0);
    TContour back2;
    back2.LoadFromStream(compact);
    EXPECT_EQ(ContourPoints(back2), ContourPoints(*c));
    EXPECT_FALSE(back2.Closed());
}

TEST(Contour, StreamsRefuseBadRecords) {
    // A count that the bytes cannot hold is refused before anything is allocated.
    TMemoryStream s;
    TStreamHelper h(s);
    TStreamByteWriter(h.Stream()).U16(0, "value");
    h.WriteByte(1);
    // The largest 32-bit count, with no point bytes behind it.
    TStreamByteWriter(h.Stream()).I32(0x7FFFFFFF, "value");
    s.SetPosition(0);
    TContour c;
    EXPECT_THROW(c.LoadFromProjectStream(s, 3), EReadError);
    TMemoryStream kind;
    TStreamHelper k(kind);
    // 7 is not a known curve kind, and the load must refuse it instead of storing it.
    TStreamByteWriter(k.Stream()).U16(7, "value");
    k.WriteByte(1);
    TStreamByteWriter(k.Stream()).U16(0, "value");
    kind.SetPosition(0);
    EXPECT_THROW(c.LoadFromStream(kind), EReadError);
    // A negative count means no points.
    TMemoryStream negative;
    TStreamHelper n(negative);
    TStreamByteWriter(n.Stream()).U16(0, "value");
    n.WriteByte(0);
    TStreamByteWriter(n.Stream()).I32(-5, "value");
    negative.SetPosition(0);
    // Put in first, so that the zero count below proves that loading replaces the old points.
    c.AddNewPoint(1, 1, true);
    c.LoadFromProjectStream(negative, 3);
    EXPECT_EQ(c.Count(), 0);
    EXPECT_FALSE(c.Closed());
}

TEST(Contour, CompactFormRefusesMoreThan65535Points) {
    TContour big;
    // 65535 is the largest value that the 16-bit count of the compact form can hold; the point
    // added further down goes one beyond it.
    for (int i = 0; i < 65535; ++i) big.AddNewPoint(i, 0, true);
    TMemoryStream ok;
    big.SaveToStream(ok);
    EXPECT_EQ(ok.Size(), 5 + 65535 * 17);
    big.AddNewPoint(0, 1, true);
    TMemoryStream s;
    // Written as try and catch because the message is checked as well. FAIL is reached only if the
    // save does not throw.
    try {
        big.SaveToStream(s);
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "A contour of 65536 points cannot be stored in the compact form (at most 65535)");
    }
    EXPECT_EQ(s.Size(), 0);  // refused before a byte of the record is written
    TMemoryStream project;  // the project form counts in 32 bits
    big.SaveToProjectStream(project);
    project.SetPosition(0);
    TContour back;
    back.LoadFromProjectStream(project, 3);
    EXPECT_EQ(back.Count(), 65536);
}

TEST(Contour, Boxes) {
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    auto box = arch->CalculateFullBoundingBox();
    // Bottom is the larger y. It is 100 with the control point, 50 for the drawn curve and 0 for
    // the on-curve points alone.
    EXPECT_EQ(box.Bottom, 100);
    box = arch->CalculateVisualBoundingBox();
    EXPECT_EQ(box.Bottom, 50);
    EXPECT_EQ(box.Right, 100);
    box = arch->CalculateBoundingBoxOn();
    EXPECT_EQ(box.Bottom, 0);
    EXPECT_EQ(box.Right, 100);
    auto offs = MakeContour(bcQuadraticTTF, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
    // The midpoints are (50, 0), (100, 50), (50, 100) and (0, 50), so the box spans 0 to 100 both
    // ways without any stored on-curve point.
    box = offs->CalculateBoundingBoxOn();  // the implied midpoints
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Bottom, 100);
    auto cubicOffs = MakeContour(bcCubicCFF, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
    // Cubic contours have no implied points, so nothing is left to measure and the box is all
    // zeros.
    box = cubicOffs->CalculateBoundingBoxOn();
    EXPECT_EQ(box.Right, 0);
    EXPECT_EQ(box.Bottom, 0);
    TContour empty;
    box = empty.CalculateVisualBoundingBox();
    EXPECT_EQ(box.Right, 0);
    EXPECT_EQ(empty.CalcCenter().X, 0);
    // The mean of all three points, the control included: x is 150 / 3 and y is 100 / 3.
    const TCoordinatePoint centre = arch->CalcCenter();
    EXPECT_DOUBLE_EQ(centre.X, 50);
    EXPECT_DOUBLE_EQ(centre.Y, 100.0 / 3);
    TSkewRecord skew;
    skew.AngleX = std::atan(1.0);  // x' = x + y
    box = arch->VisualBoundingBoxSkewed(skew);
    // At t = 0.75 the sum is 225 - 112.5 = 112.5, further right than the end point at 100. An
    // end-point check alone would miss it.
    EXPECT_NEAR(box.Right, 112.5, 1e-9);  // x + y = 300t - 200t^2 peaks at t = 0.75
    EXPECT_NEAR(box.Bottom, 50, 1e-9);
    EXPECT_NEAR(box.Left, 0, 1e-9);
}

TEST(Contour, DamagedStreamsNeverCrash) {
    // Random bytes, and cut-off copies of good records: a load either works or raises a
    // stream error; nothing is read past the bytes (ASan watches).
    uint32_t seed = 7;
    // The seed is fixed, so each run tests the same bytes. The unsigned arithmetic wraps at 32
    // bits by definition, and the top eight bits are returned.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    auto good = MakeContour(bcCubicCFF, {{1, 2}, {3, 4, false}, {5, 6, false}, {7, 8}});
    TMemoryStream project, compact;
    good->SaveToProjectStream(project);
    good->SaveToStream(compact);
    std::vector<QByteArray> inputs;
    for (int n = 0; n < 200; ++n) {
        QByteArray bytes;
        const int size = int(next() % 64);
        for (int k = 0; k < size; ++k) bytes.append(char(next()));
        inputs.push_back(bytes);
    }
    // The cuts run from an empty stream to one that is a single byte short, so they fall inside
    // the header and inside point records.
    for (int cut = 0; cut < project.Size(); ++cut) inputs.push_back(project.Bytes().left(cut));
    for (int cut = 0; cut < compact.Size(); ++cut) inputs.push_back(compact.Bytes().left(cut));
    int loaded = 0;
    for (const QByteArray& bytes : inputs) {
        // Each input is read in both forms, whichever form it was cut from. Any exception other
        // than a stream error escapes the catch below and fails the test.
        for (int form = 0; form < 2; ++form) {
            TMemoryStream in(bytes);
            TContour c;
            try {
                if (form == 0) c.LoadFromProjectStream(in, 3);
                else c.LoadFromStream(in);
                ++loaded;
                // 17 is the smaller of the two record sizes, so one limit serves both forms: no
                // load may yield more points than its bytes could hold.
                EXPECT_LE(int64_t(c.Count()) * 17, bytes.size());
            } catch (const EStreamError&) {
            }
        }
    }
    // If every load were refused, the size check above would never run and the test would prove
    // little.
    EXPECT_GT(loaded, 0);
}
