// The boolean-operation engine: working model, crossings, tracing, the three operations,
// their errors, and cutting along a line.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <set>

#include "contour_builders.h"
#include "geometry/contour_boolean.h"
#include "platform/datetime.h"

namespace vellumite {
namespace {

using testing::MakeContour;
using testing::P;

// Clockwise (Y up) square from (x0, y0) to (x1, y1), starting at the lower left corner.
std::unique_ptr<TContour> Square(double x0, double y0, double x1, double y1, bool clockwise = true) {
    // Up the left side first, which is clockwise with Y up. For (0, 0, 10, 10) this gives (0, 0),
    // (0, 10), (10, 10), (10, 0), while the other branch gives (0, 0), (10, 0), (10, 10), (0, 10).
    // Both start at the same corner, so they differ in direction alone.
    if (clockwise) return MakeContour(bcQuadraticTTF, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
    return MakeContour(bcQuadraticTTF, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}


// Coordinates only: the on-curve flags are dropped, so two contours that differ just in a flag
// compare equal here. Tests that care about the flags read OnCurve themselves.
std::vector<std::pair<double, double>> Points(const TContour& c) {
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; i < c.Count(); ++i) out.push_back({c[i].Coordinate.X, c[i].Coordinate.Y});
    return out;
}

// The cyclic point sequence starting at its smallest point, in the contour's own order.
std::vector<std::pair<double, double>> Canonical(const TContour& c) {
    // Pairs compare by X first and then by Y, so the start is the lowest of the leftmost points.
    // The direction is kept, which lets a comparison tell an outline from a hole of the same
    // shape. If the smallest point occurs twice, the first occurrence is taken, and the result
    // then depends on where the contour started.
    auto pts = Points(c);
    std::rotate(pts.begin(), std::min_element(pts.begin(), pts.end()), pts.end());
    return pts;
}

// Outcome of one operation, with the contours taken out of the manager, so they can be examined
// after the manager is gone. ok and an empty list are separate answers: disjoint squares intersect
// with ok true and no contours.
struct TOperationResult {
    bool ok = false;
    std::vector<std::unique_ptr<TContour>> contours;
};

// Takes the inputs over, runs one operation on them and hands back the result. A budget of 0
// stands for the full 5000, as the clamping test shows. Exceptions from the operation pass through
// to the caller.
TOperationResult RunOperation(std::vector<std::unique_ptr<TContour>> inputs, TMSIOperation op, uint64_t budget = 0) {
    TOutlineContours source;
    for (auto& c : inputs) source.Add(std::move(c));
    TContourMSIManager manager(bcQuadraticTTF, budget);
    TOperationResult r;
    // The result has to be read from the same manager that ran the operation. Extracting index 0
    // until the count is 0 empties it from the front, so the pieces keep their order and their
    // ownership moves to r before manager is destroyed.
    r.ok = manager.OverlapAdd(source, op);
    while (manager.OutlineContours().Count() > 0) r.contours.push_back(manager.OutlineContours().Extract(0));
    return r;
}

// A braced list would have to copy its elements, which unique_ptr does not allow, so the two
// contours are moved in one by one.
std::vector<std::unique_ptr<TContour>> Two(std::unique_ptr<TContour> a, std::unique_ptr<TContour> b) {
    std::vector<std::unique_ptr<TContour>> v;
    v.push_back(std::move(a));
    v.push_back(std::move(b));
    return v;
}

// Zero and everything above 5000 become 5000, and values from 1 to 5000 stay as they are. The free
// function, the list and the manager are asked in turn, so the three cannot drift apart.
TEST(ContoursMSIBudget, ClampsZeroAndLargeValuesTo5000) {
    TMSIArena arena;
    struct Case {
        uint64_t in, out;
    };
    for (const Case c : {Case{0, 5000}, Case{7000, 5000}, Case{5000, 5000}, Case{4999, 4999}, Case{1, 1}}) {
        EXPECT_EQ(ClampMSITimeout(c.in), c.out) << c.in;
        EXPECT_EQ(TContourMSIList(arena, c.in).Timeout(), c.out) << c.in;
        EXPECT_EQ(TContourMSIManager(bcQuadraticTTF, c.in).Timeout(), c.out) << c.in;
    }
}

// A tick source that the test drives.
class ScopedTicks {
public:
    // The source is called for each reading of the clock. fetch_add returns the value before the
    // addition, so a step of 5 gives 1000, 1005, 1010 and so on, and a step of 0 gives 1000 for
    // ever.
    explicit ScopedTicks(uint64_t aStep) : fStep(aStep), fSource([this] { return fNow.fetch_add(fStep); }) {}

private:
    uint64_t fStep;
    // Has to be declared before fSource: members are built in the order of declaration, so the
    // counter already holds 1000 when the source that reads it is installed.
    std::atomic<uint64_t> fNow{1000};
    TScopedTickSource fSource;  // last: restored first, before the counter goes
};

// With a budget of 1 and a clock that moves 5 at each reading, the second reading is already past
// the limit. The outcome thus depends on the clock being read at all, not on how fast the machine
// is.
TEST(ContoursMSIBudget, TimeoutRaisesE8140AndLeavesNoResult) {
    ScopedTicks ticks(5);  // every reading of the clock is 5 ms later
    TOutlineContours source;
    source.Add(Square(0, 0, 10, 10));
    source.Add(Square(5, 5, 15, 15));
    TContourMSIManager manager(bcQuadraticTTF, 1);
    try {
        manager.OverlapAdd(source, opUnion);
        // FAIL records the failure and leaves the test by a return, so it does not end up in the
        // catch block below.
        FAIL() << "no timeout";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Operation failed: too many or too complex contours. [Error E8140]");
    }
    // The results are looked at after the exception, on the same manager: an operation that was
    // broken off must not leave a partial outline for a caller to pick up.
    EXPECT_EQ(manager.OutlineContours().Count(), 0);
}

// With a step of 0 the elapsed time stays 0, so even the smallest budget of 1 is not used up and
// the union runs to its end. Other tests use the same step to keep the time limit out of the way
// of the error they want to see.
TEST(ContoursMSIBudget, AFrozenClockNeverEndsAnOperation) {
    ScopedTicks ticks(0);
    auto r = RunOperation(Two(Square(0, 0, 10, 10), Square(5, 5, 15, 15)), opUnion, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.contours.size(), 1u);
}

// Contours hold pointers to points and lists hold pointers to contours, while the arena owns both.
// Removing something from a contour or a list therefore drops a reference and frees nothing. The
// counts of the arena show when a new object was really made.
TEST(ContoursMSIModel, PointsAndContoursBelongToTheArenaAndAreShared) {
    TMSIArena arena;
    TContourMSI* a = arena.NewContour(bcQuadraticTTF);
    TTrueTypePointMSI* p = a->AddNewPoint({1, 2}, true);
    a->AddNewPoint({3, 4}, true);
    a->AddNewPoint({5, 0}, true);
    EXPECT_EQ(arena.PointCount(), 3);
    EXPECT_EQ(arena.ContourCount(), 1);
    EXPECT_EQ(&a->Arena(), &arena);
    TContourMSI* b = arena.NewContour(bcQuadraticTTF);
    {
        // The inner block makes the lists end before the arena, so the checks after it can show
        // that contours and points outlive the lists that held them.
        TContourMSIList list1(arena, 0);
        TContourMSIList list2(arena, 0);
        list1.Add(a);
        list2.Add(a);
        b->ListCopy(*a);
        list2.Add(b);
        EXPECT_EQ(arena.PointCount(), 3);  // b shares a's points
        EXPECT_EQ((*b)[0], p);
        // Coordinates written through one contour are seen by the other.
        (*b)[0]->Coordinate.X = 7;
        EXPECT_EQ((*a)[0]->Coordinate.X, 7);
        // list1 held only a and is now empty. list2 still holds b, and because b shares the points
        // of a, list2.Contains(p) stays true below although a itself is no longer in that list.
        list1.Delete(0);
        list2.Delete(0);  // no list holds a any more; it stays in the arena
        EXPECT_EQ(a->Count(), 3);
        EXPECT_EQ(b->Count(), 3);
        EXPECT_TRUE(list2.Contains(p));
        b->Delete(0);  // the point leaves b, not the arena
        EXPECT_EQ((*a)[0], p);
        // A list's new working copy is made in the same arena.
        TContourMSI* copy = list1.Add(*Square(0, 0, 10, 10));
        // Adding a TContour makes a working contour of its own: the contour count goes from 2 to 3
        // and the four corners of the square join the three shared points.
        EXPECT_EQ(&copy->Arena(), &arena);
        EXPECT_EQ(arena.ContourCount(), 3);
        EXPECT_EQ(arena.PointCount(), 3 + 4);
    }  // the lists go; a, b and the copy live on until the arena goes
    EXPECT_EQ(a->Count(), 3);
    EXPECT_EQ(p->Coordinate.X, 7);
}

// Two neighbouring off-curve points of a quadratic contour imply an on-curve point halfway. For
// (10, 10) and (20, 10) that is (15, 10), stored at index 2 and marked virtual, so four points
// become five. On the way back the mark tells AssignTo which points to leave out.
TEST(ContoursMSIModel, AssignInsertsImpliedPointsAndAssignToDropsThem) {
    TMSIArena arena;
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 10, false}, {20, 10, false}, {30, 0}});
    TContourMSI w(arena, bcQuadraticTTF);
    w.Assign(*c);
    ASSERT_EQ(w.Count(), 5);
    EXPECT_TRUE(w[2]->OnCurve);
    EXPECT_TRUE(w[2]->IsVirtual());
    EXPECT_EQ(w[2]->Coordinate.X, 15);
    // Created as cubic on purpose: AssignTo has to set the curve kind of the target from the
    // working contour, as the check on BezierCurve shows.
    TContour back(bcCubicCFF);
    w.AssignTo(back);
    EXPECT_EQ(back.BezierCurve(), bcQuadraticTTF);
    EXPECT_EQ(Points(back), Points(*c));

    // The contour starts off the curve, but the working contour must start on it, so its first
    // point becomes (10, 0). Using w again also shows that Assign replaces the earlier points,
    // since its first X was 0 before.
    auto offFirst = MakeContour(bcQuadraticTTF, {{5, 10, false}, {10, 0}, {0, 0}});
    w.Assign(*offFirst);
    EXPECT_TRUE(w[0]->OnCurve);
    EXPECT_EQ(w[0]->Coordinate.X, 10);
}

// IsEqual ignores both the starting point and the direction, while IsEqualSameDirection ignores
// only the start. b is the same square begun at its third corner and r is the square run
// backwards, so r is what separates the two comparisons.
TEST(ContoursMSIModel, EqualityAcrossRotationAndDirection) {
    TMSIArena arena;
    TContourMSI a(arena, bcQuadraticTTF), b(arena, bcQuadraticTTF), r(arena, bcQuadraticTTF);
    a.Assign(*Square(0, 0, 10, 10));
    b.Assign(*Square(0, 0, 10, 10));
    b.SetFirstPoint(2);
    r.Assign(*Square(0, 0, 10, 10));
    r.ChangeDirection();
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_TRUE(a.IsEqualSameDirection(b));
    EXPECT_TRUE(a.IsEqual(r));
    EXPECT_FALSE(a.IsEqualSameDirection(r));
}

TEST(ContoursMSISegments, TableOfSegmentKinds) {
    TMSIArena arena;
    TContourMSI one(arena, bcQuadraticTTF);
    one.AddNewPoint({1, 1}, true);
    int32_t i = 0;
    // NextSegment takes the index by reference and moves it on, so it needs a variable and cannot
    // be given a literal.
    EXPECT_EQ(one.NextSegment(i).SegmentType, stPoint);
    TContourMSI two(arena, bcQuadraticTTF);
    two.AddNewPoint({0, 0}, true);
    two.AddNewPoint({10, 0}, true);
    int n = 0;
    two.IterateSegments([&](const TContourMSISegment& s, void*, bool&) { n += s.SegmentType == stLine; }, nullptr);
    // Two points give two lines, one out and one back, because a contour is closed and the way
    // from the last point to the first is a segment too.
    EXPECT_EQ(n, 2);
    n = 0;
    // The range lies wholly past the two points, so the callback must not be called at all;
    // indexes in a range are not wrapped round.
    two.IterateSegmentRange(2, 5, [&](const TContourMSISegment&, void*, bool&) { ++n; }, nullptr);
    EXPECT_EQ(n, 0);
    // The segment from point 1 back to point 0. It counts as reaching the last index even for 123,
    // a number far beyond the contour, and as a line it has no curve form to convert to, so the
    // conversion throws.
    TContourMSISegment closing = two.SegmentAt(1);
    EXPECT_TRUE(closing.IsLastIndex(123));
    EXPECT_THROW(closing.ToBezierRecQuadratic(), Exception);
    try {
        closing.ToBezierRecCubic();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Wrong bezier curver type");
    }
}

// The right edge of a (x = 10) meets the lower edge of b (y = 5) at (10, 5), and the top of a (y =
// 10) meets the left edge of b (x = 5) at (5, 10). Each contour gets both crossings as new points,
// so 4 becomes 6.
TEST(ContoursMSIConnections, OverlappingSquaresGetConnectedCrossings) {
    TMSIArena arena;
    TContourMSIList W(arena, 0);
    TContourMSI* a = W.Add(*Square(0, 0, 10, 10));
    TContourMSI* b = W.Add(*Square(5, 5, 15, 15));
    ASSERT_TRUE(W.PrepairConnectionsBetweenTwoContours(a, b, 8, false));
    EXPECT_EQ(a->Count(), 6);
    EXPECT_EQ(b->Count(), 6);
    for (const TCoordinatePoint x : {TCoordinatePoint{10, 5}, TCoordinatePoint{5, 10}}) {
        bool found = false;
        for (int32_t i = 0; i < a->Count(); ++i) {
            TTrueTypePointMSI* p = (*a)[i];
            if (!p->Coordinate.IsEqual(x)) continue;
            found = true;
            // The link names the other contour and the point there. Each contour has its own point
            // at the crossing, and tracing uses these links to change from one contour to the
            // other.
            ASSERT_EQ(p->CrossContourPointList.Count(), 1);
            EXPECT_EQ(p->CrossContourPointList.Get(0)->Contour, b);
            EXPECT_TRUE(p->CrossContourPointList.Get(0)->Point->Coordinate.IsEqual(x));
        }
        EXPECT_TRUE(found);
    }
}

// Both squares already have a point at (10, 10), so nothing is inserted and the existing points
// are linked, which leaves one connection and four points on each side.
TEST(ContoursMSIConnections, SharedCornerIsConnectedWithoutNewPoints) {
    TMSIArena arena;
    TContourMSIList W(arena, 0);
    TContourMSI* a = W.Add(*Square(0, 0, 10, 10));
    TContourMSI* b = W.Add(*Square(10, 10, 20, 20));
    ASSERT_TRUE(W.PrepairConnectionsBetweenTwoContours(a, b, 8, false));
    EXPECT_EQ(a->Count(), 4);
    EXPECT_EQ(b->Count(), 4);
    EXPECT_EQ(a->NumberOfConnectionsWithContour(b), 1);
}

// At t = 0.5 the curve is at (50, 50), where the line x = 50 meets it. Splitting replaces one
// control by two controls and the crossing, which makes 5 points out of 3, and the crossing on the
// closing edge makes 6.
TEST(ContoursMSIConnections, LineThroughQuadraticSplitsItAtTheCrossing) {
    TMSIArena arena;
    TContourMSIList W(arena, 0);
    TContourMSI* curve = W.Add(*MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}}));
    TContourMSI* line = W.Add(*MakeContour(bcQuadraticTTF, {{50, -10}, {50, 200}, {300, 200}, {300, -10}}));
    ASSERT_TRUE(W.PrepairConnectionsBetweenTwoContours(line, curve, 20, false));
    // The line also crosses the closing edge at (50, 0), which comes last.
    ASSERT_EQ(curve->Count(), 6);
    // On, off, on, off, on: the two halves of the curve share the crossing at index 2. The sixth
    // point belongs to the closing edge and is left out of the pattern.
    const bool pattern[5] = {true, false, true, false, true};
    for (int i = 0; i < 5; ++i) EXPECT_EQ((*curve)[i]->OnCurve, pattern[i]) << i;
    EXPECT_NEAR((*curve)[2]->Coordinate.X, 50, 1e-3);
    EXPECT_NEAR((*curve)[2]->Coordinate.Y, 50, 1e-3);
    // The halves' controls lie on the legs of the old control, split at the crossing.
    const TCoordinatePoint L = (*curve)[1]->Coordinate, R = (*curve)[3]->Coordinate;
    EXPECT_NEAR(L.X, 25, 1e-6);
    EXPECT_NEAR(L.Y, 50, 1e-6);
    EXPECT_NEAR(R.X, 75, 1e-6);
    EXPECT_NEAR(R.Y, 50, 1e-6);
}

// A line that crosses a curve a fraction of a unit after its start: the curve is split
// at the crossing point itself, so its first part ends where its control says it does
// (splitting at the parameter of the flat piece the crossing was found on left a hook
// that the crossing was found on again, and the traced pieces went wrong).
TEST(ContoursMSIConnections, CrossingJustAfterACurveStartSplitsTheCurveThere) {
    TMSIArena arena;
    const TCoordinatePoint P0{0, 0}, C{28, 40}, P2{94, 35};
    TContourMSIList W(arena, 0);
    TContourMSI* curve = W.Add(*MakeContour(bcQuadraticTTF, {{P0.X, P0.Y}, {C.X, C.Y, false}, {P2.X, P2.Y}}));
    // The curve leaves its start with direction (56, 80), so near it x = 56t and y = 80t. Meeting
    // y = 0.4228x + 0.05 gives t of about 0.0009 and x of about 0.05, well below the limit of 0.2.
    // At x = 94 the line is at about 39.8, above the curve's end at 35, so the curve must cross it
    // a second time.
    const double slope = 0.4228, lift = 0.05;  // passes 0.05 above the curve's start
    TContourMSI* line = W.Add(
        *MakeContour(bcQuadraticTTF, {{-300, -300 * slope + lift}, {300, 300 * slope + lift}, {300, -300}}));
    ASSERT_TRUE(W.PrepairConnectionsBetweenTwoContours(line, curve, 40, false));
    // The line crosses the curve twice: once near its start, once before its end.
    int32_t crossings = 0;
    // Off-curve controls are skipped, so the count is of places where the outline itself is linked
    // to the line.
    for (int32_t i = 0; i < curve->Count(); ++i)
        if ((*curve)[i]->OnCurve && (*curve)[i]->CrossContourPointList.Count() > 0) ++crossings;
    EXPECT_EQ(crossings, 2);
    ASSERT_FALSE((*curve)[1]->OnCurve);
    ASSERT_TRUE((*curve)[2]->OnCurve);
    const TCoordinatePoint c1 = (*curve)[1]->Coordinate, X = (*curve)[2]->Coordinate;
    EXPECT_LT(X.X, 0.2);
    // The first part's control is the old control's leg shortened to the parameter of X
    // (X itself is found on a flattened piece, so it is off the curve by a few 1e-4).
    const double t = TIntersecting::DistanceBetweenPoints(P0, c1) / TIntersecting::DistanceBetweenPoints(P0, C);
    EXPECT_LT(TIntersecting::DistanceBetweenPoints(QuadraticPointAt(P0, C, P2, t), X), 0.005);
}

// The distance from a point to a curve: the nearest of 2000 samples, refined.
double DistanceToCurve(const std::function<TCoordinatePoint(double)>& curve, const TCoordinatePoint& p) {
    // Coarse pass first: a curve can have several places of locally smallest distance, and
    // narrowing down from the whole range could end in the wrong one.
    int best = 0;
    double bestD = 1e300;
    for (int i = 0; i <= 2000; ++i) {
        const double d = TIntersecting::DistanceBetweenPoints(curve(i / 2000.0), p);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    // The true nearest place is looked for between the neighbours of the best sample. The limits
    // keep the parameter within 0 to 1 when the best sample is an end of the curve.
    double a = std::max(0.0, (best - 1) / 2000.0), b = std::min(1.0, (best + 1) / 2000.0);
    // Each round keeps two thirds of the bracket. Starting from at most 0.001 wide, 80 rounds
    // shrink it to about 1e-17, finer than a double can resolve for most parameters, so the error
    // left is that of the arithmetic.
    for (int k = 0; k < 80; ++k) {
        const double c = a + (b - a) / 3, d = b - (b - a) / 3;
        if (TIntersecting::DistanceBetweenPoints(curve(c), p) < TIntersecting::DistanceBetweenPoints(curve(d), p)) b = d;
        else a = c;
    }
    // Taking the smaller of the two keeps the coarse answer as an upper bound, in case the
    // distance has more than one dip inside the bracket and the narrowing followed the other one.
    return std::min(bestD, TIntersecting::DistanceBetweenPoints(curve((a + b) / 2), p));
}

// The largest distance of the curve pieces of a working contour from the one curve they
// were split from, each piece sampled 50 times.
double PiecesOffTheCurve(TContourMSI& c, const std::function<TCoordinatePoint(double)>& original) {
    // A contour without curve segments returns 0, the same as a perfect fit, so a caller has to
    // check separately that the curve was split. The measure also runs one way only: it shows that
    // the pieces lie on the original, not that they cover all of it.
    double worst = 0;
    int32_t index = 0;
    while (index < c.Count()) {
        // Moves index on to the next segment, so the loop still advances when a straight segment
        // is skipped by the continue below.
        const TContourMSISegment s = c.NextSegment(index);
        if (s.SegmentType != stQuadratic && s.SegmentType != stCubic) continue;
        for (int i = 0; i <= 50; ++i) {
            const TCoordinatePoint p = s.SegmentType == stQuadratic
                                           ? QuadraticPointAt(s.fPoint1, s.fPoint2, s.fPoint3, i / 50.0)
                                           : CubicPointAt(s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, i / 50.0);
            worst = std::max(worst, DistanceToCurve(original, p));
        }
    }
    return worst;
}

// A curve split where a line or another curve crosses it is split at the parameter of
// the crossing point itself: both halves lie on the old curve, and the point they share
// is the point the other contour got. (Split at the parameter of the flat piece the
// crossing was found on, the halves meet off the curve and bend away from it.)
TEST(ContoursMSIConnections, CurvesSplitAtCrossingsKeepTheirShape) {
    TMSIArena arena;
    struct TCase {
        const char* name;
        TBezierCurve kind;
        std::vector<P> curve;  // on, off(, off), on: one curve closed by a line
        std::vector<P> other;
    };
    // Lines and curves are paired in both curve kinds, because the crossing is found and the
    // parameter worked out for a line against a curve and for a curve against a curve.
    const std::vector<TCase> cases = {
        {"line through a cubic", bcCubicCFF, {{0, 0}, {130, 410, false}, {520, 380, false}, {700, 30}},
         {{-50, 150}, {800, 260}, {800, 600}, {-50, 600}}},
        {"lines through a cubic at a slant", bcCubicCFF, {{0, 0}, {100, 600, false}, {600, -200, false}, {700, 300}},
         {{-50, 40}, {750, 170}, {380, -300}}},
        {"line through a quadratic", bcQuadraticTTF, {{0, 0}, {333, 517, false}, {700, 30}},
         {{-50, 150}, {800, 191}, {800, 600}, {-50, 600}}},
        {"two cubics", bcCubicCFF, {{0, 0}, {130, 410, false}, {520, 380, false}, {700, 30}},
         {{-20, 330}, {200, -100, false}, {530, -60, false}, {720, 270}}},
        {"two quadratics", bcQuadraticTTF, {{0, 0}, {333, 517, false}, {700, 30}},
         {{-20, 330}, {350, -190, false}, {720, 270}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TContourMSIList W(arena, 0);
        // The TContour lives only for this call. What is returned is the working contour made by
        // W.Add, which belongs to the arena and stays valid for the rest of the case.
        auto build = [&](const std::vector<P>& pts) {
            auto contour = std::make_unique<TContour>(c.kind);
            for (const P& p : pts) contour->AddNewPointDouble(p.x, p.y, p.on);
            return W.Add(*contour);
        };
        TContourMSI* curve = build(c.curve);
        TContourMSI* other = build(c.other);
        // The reference curve is built from the coordinates in the table and not from the working
        // contour, whose controls are replaced when it is split. Three points mean a quadratic and
        // four a cubic.
        std::vector<TCoordinatePoint> k;
        for (const P& p : c.curve) k.push_back({p.x, p.y});
        const auto original = [&](double t) {
            return k.size() == 3 ? QuadraticPointAt(k[0], k[1], k[2], t) : CubicPointAt(k[0], k[1], k[2], k[3], t);
        };
        const int32_t before = curve->Count();
        ASSERT_TRUE(W.PrepairConnectionsBetweenTwoContours(other, curve, 200, false));
        // Without this check a missed crossing would go unnoticed, since an unsplit curve lies
        // exactly on the original and would pass the distance check below.
        ASSERT_GT(curve->Count(), before) << "the curve was not split";
        EXPECT_LE(PiecesOffTheCurve(*curve, original), 1e-6);
        // Each crossing is one point on both contours.
        for (int32_t i = 0; i < curve->Count(); ++i) {
            const TTrueTypePointMSI* p = (*curve)[i];
            // Compared with ==, not with the tolerant IsEqual: the two points must hold the same
            // numbers, or the contours would part by a tiny gap where tracing changes over. Points
            // that are no crossing have no links and are passed by.
            for (int32_t j = 0; j < p->CrossContourPointList.Count(); ++j)
                EXPECT_EQ(p->CrossContourPointList.Get(j)->Point->Coordinate, p->Coordinate);
        }
    }
}

// The curves really do cross, so the request cannot be answered by finding nothing: the quadratic
// rises to y = 50 in the middle, where the cubic dips to -25. Curve kinds cannot be mixed in one
// contour, so an exception is raised.
TEST(ContoursMSIConnections, MixedCurveKindsAreRefused) {
    TMSIArena arena;
    TContourMSIList W(arena, 0);
    TContourMSI* q = W.Add(*MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}}));
    TContourMSI* c = W.Add(*MakeContour(bcCubicCFF, {{0, 50}, {30, -50, false}, {70, -50, false}, {100, 50}}));
    try {
        W.PrepairConnectionsBetweenTwoContours(q, c, 100, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot combine cubic with quadratic curves");
    }
}

// The first edge, y = x, and the third, y = 10 - x, cross at (5, 5). Cutting there leaves two
// triangles, each made of two old corners and the crossing.
TEST(ContoursMSIConnections, FigureEightSplitsIntoTwoLoops) {
    TMSIArena arena;
    TContourMSIList W(arena, 0);
    W.Add(*MakeContour(bcQuadraticTTF, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}));
    ASSERT_TRUE(W.SplitSelfIntersectingContours());
    ASSERT_EQ(W.Count(), 2);
    std::vector<TTrueTypePointMSI*> crossings;
    for (int32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(W[c]->Count(), 3);
        for (int32_t i = 0; i < W[c]->Count(); ++i) {
            TTrueTypePointMSI* p = (*W[c])[i];
            // The links served only to find the cut. Once the loops are apart they must be gone,
            // or a later search for connections would start from links to places that no longer
            // apply.
            EXPECT_EQ(p->CrossContourPointList.Count(), 0);
            if (p->Coordinate.IsEqual({5, 5})) crossings.push_back(p);
        }
    }
    ASSERT_EQ(crossings.size(), 2u);
    // Each loop has a point object of its own at (5, 5). Points are shared by pointer, so with a
    // common one a change made to one loop would move the other as well.
    EXPECT_NE(crossings[0], crossings[1]);
    // One loop turns +360 degrees and the other -360, so the sum is 0. The next check rules out
    // that both are 0.
    EXPECT_NEAR(W[0]->CalcTurningAngle() + W[1]->CalcTurningAngle(), 0, 1e-6);
    EXPECT_NEAR(std::fabs(W[0]->CalcTurningAngle()), 360, 1e-6);
}

// A point on the left edge counts as inside and one on the right edge as outside. With squares
// side by side, a point on the common edge is therefore in the right one and not in both.
TEST(ContoursMSILocation, PointInContourFollowsTheHalfOpenRule) {
    TMSIArena arena;
    TContourMSI s(arena, bcQuadraticTTF);
    s.Assign(*MakeContour(bcQuadraticTTF, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_TRUE(s.PointInContour(5, 5));
    EXPECT_FALSE(s.PointInContour(15, 5));
    EXPECT_TRUE(s.PointInContour(0, 5));
    EXPECT_FALSE(s.PointInContour(10, 5));
    TContourMSI bulge(arena, bcQuadraticTTF);
    // The curve peaks at y = 0.25 * 10 + 0.5 * 100 + 0.25 * 10 = 55. The test points at 40 and 60
    // lie on either side of that, so an answer taken from the chord at y = 10 or from the control
    // at y = 100 would be wrong for one of them.
    bulge.Assign(*MakeContour(bcQuadraticTTF, {{0, 0}, {0, 10}, {50, 100, false}, {100, 10}, {100, 0}}));
    EXPECT_TRUE(bulge.PointInContour(50, 40));  // above the chord y = 10, under the curve
    EXPECT_FALSE(bulge.PointInContour(50, 60));
}

TEST(ContoursMSILocation, OverlapStatusTable) {
    TMSIArena arena;
    // Asks the question both ways round, because the answer is given from the view of the first
    // contour: the small square is inside the big one, and the big one is outside the small one.
    auto status = [&arena](std::unique_ptr<TContour> a, std::unique_ptr<TContour> b) {
        TContourMSI x(arena, bcQuadraticTTF), y(arena, bcQuadraticTTF);
        x.Assign(*a);
        y.Assign(*b);
        return std::pair{x.OverlapStatus(y), y.OverlapStatus(x)};
    };
    EXPECT_EQ(status(Square(0, 0, 10, 10), Square(0, 0, 10, 10)).first, osEqual);
    EXPECT_EQ(status(Square(2, 2, 4, 4), Square(0, 0, 10, 10)), std::pair(osInside, osOutside));
    EXPECT_EQ(status(Square(0, 0, 10, 10), Square(3, 3, 13, 13)), std::pair(osOverlapping, osOverlapping));
    EXPECT_EQ(status(Square(0, 0, 10, 10), Square(20, 0, 30, 10)), std::pair(osNotOverlapping, osNotOverlapping));
    // The squares share the edge x = 10 but no area, and touching does not count as overlapping.
    EXPECT_EQ(status(Square(0, 0, 10, 10), Square(10, 0, 20, 10)), std::pair(osNotOverlapping, osNotOverlapping));
}

TEST(ContoursMSILocation, EnclosureStatusAgreesWithOverlapStatus) {
    // Both ways round, with the points standing still and without: osEqual and osInside
    // as OverlapStatus says them, osNone for every other answer.
    std::vector<std::pair<std::function<std::unique_ptr<TContour>()>, std::function<std::unique_ptr<TContour>()>>> pairs = {
        {[] { return Square(0, 0, 10, 10); }, [] { return Square(0, 0, 10, 10); }},
        {[] { return Square(2, 2, 4, 4); }, [] { return Square(0, 0, 10, 10); }},
        {[] { return Square(0, 0, 10, 10); }, [] { return Square(3, 3, 13, 13); }},
        {[] { return Square(0, 0, 10, 10); }, [] { return Square(20, 0, 30, 10); }},
        {[] { return Square(0, 0, 10, 10); }, [] { return Square(10, 0, 20, 10); }},
        {[] { return Square(0, 0, 10, 10); }, [] { return Square(0, 0, 10, 10, false); }},
        {[] { return Square(0, 0, 10, 5); }, [] { return Square(0, 0, 10, 10); }},  // sharing three sides
    };
    // Asked first, the shorter question leaves no half answer behind for OverlapStatus.
    for (const bool frozen : {false, true})
        for (size_t k = 0; k < pairs.size(); ++k)
            for (const bool swapped : {false, true}) {
                // Worked out on contours and an arena of its own, so that the pair examined below
                // is fresh when EnclosureStatus is asked first.
                TOverlapStatus full;
                {
                    TMSIArena arena;
                    TContourMSI x(arena, bcQuadraticTTF), y(arena, bcQuadraticTTF);
                    x.Assign(*pairs[k].first());
                    y.Assign(*pairs[k].second());
                    full = swapped ? y.OverlapStatus(x) : x.OverlapStatus(y);
                }
                TMSIArena arena;
                TContourMSI x(arena, bcQuadraticTTF), y(arena, bcQuadraticTTF);
                x.Assign(*pairs[k].first());
                y.Assign(*pairs[k].second());
                std::unique_ptr<TMSIFrozenPoints> still;
                // Made only after both contours have their points, as these must not change while
                // it exists. It is declared last and so is destroyed first, before the contours
                // and the arena.
                if (frozen) still = std::make_unique<TMSIFrozenPoints>();
                TContourMSI* a = swapped ? &y : &x;
                TContourMSI* b = swapped ? &x : &y;
                // For the small square in the big one the answer is osInside, and with the pair
                // swapped OverlapStatus says osOutside, which becomes osNone here. Overlapping and
                // separate pairs become osNone as well.
                const TOverlapStatus expected = full == osEqual || full == osInside ? full : osNone;
                SCOPED_TRACE(::testing::Message() << "pair " << k << (swapped ? ", swapped" : "") << (frozen ? ", frozen" : ""));
                EXPECT_EQ(a->EnclosureStatus(*b), expected);
                EXPECT_EQ(a->OverlapStatus(*b), full);
            }
}

// The square turns by 90 degrees at each of four corners, 360 in all, positive when clockwise. Run
// backwards it gives -360, and in a figure eight the turns of the two loops cancel to 0.
TEST(ContoursMSILocation, TurningAngles) {
    TMSIArena arena;
    TContourMSI s(arena, bcQuadraticTTF);
    s.Assign(*Square(0, 0, 10, 10));
    EXPECT_NEAR(s.CalcTurningAngle(), 360, 1e-9);
    s.ChangeDirection();
    EXPECT_NEAR(s.CalcTurningAngle(), -360, 1e-9);
    TContourMSI eight(arena, bcQuadraticTTF);
    eight.Assign(*MakeContour(bcQuadraticTTF, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}));
    EXPECT_NEAR(eight.CalcTurningAngle(), 0, 1e-9);
    TContourMSI circle(arena, bcQuadraticTTF);
    auto c = std::make_unique<TContour>(bcQuadraticTTF);
    c->AsEllipse(0, 0, 50, 50);
    circle.Assign(*c);
    // Only the size is checked, because the direction that AsEllipse draws in does not matter to
    // this test. The turn is spread over the curves here and not gathered in corners.
    EXPECT_NEAR(std::fabs(circle.CalcTurningAngle()), 360, 1e-6);
}

// No input gives false, while a single plain contour succeeds and comes back with its shape and
// direction unchanged.
TEST(ContoursMSIOperations, EmptyAndSingleSources) {
    TOutlineContours empty;
    TContourMSIManager manager(bcQuadraticTTF, 0);
    EXPECT_FALSE(manager.OverlapAdd(empty, opUnion));
    std::vector<std::unique_ptr<TContour>> one;
    one.push_back(Square(0, 0, 10, 10));
    auto r = RunOperation(std::move(one), opUnion);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.contours.size(), 1u);
    EXPECT_EQ(Canonical(*r.contours[0]), Canonical(*Square(0, 0, 10, 10)));
}

// The squares overlap from (5, 5) to (10, 10). The union walks round the outside and changes over
// at (5, 10) and (10, 5), the intersection is the overlap itself, and the exclusion is the two
// L-shaped rests.
TEST(ContoursMSIOperations, TwoOverlappingSquares) {
    auto u = RunOperation(Two(Square(0, 0, 10, 10), Square(5, 5, 15, 15)), opUnion);
    ASSERT_TRUE(u.ok);
    ASSERT_EQ(u.contours.size(), 1u);
    // Clockwise (Y up) from the lower left corner.
    const std::vector<std::pair<double, double>> unionCorners = {{0, 0}, {0, 10}, {5, 10}, {5, 15},
                                                                 {15, 15}, {15, 5}, {10, 5}, {10, 0}};
    EXPECT_EQ(Canonical(*u.contours[0]), unionCorners);

    auto i = RunOperation(Two(Square(0, 0, 10, 10), Square(5, 5, 15, 15)), opIntersection);
    ASSERT_TRUE(i.ok);
    ASSERT_EQ(i.contours.size(), 1u);
    EXPECT_EQ(Canonical(*i.contours[0]), Canonical(*Square(5, 5, 10, 10)));

    auto x = RunOperation(Two(Square(0, 0, 10, 10), Square(5, 5, 15, 15)), opExclusion);
    ASSERT_TRUE(x.ok);
    ASSERT_EQ(x.contours.size(), 2u);
    std::set<std::vector<std::pair<double, double>>> pieces;
    for (auto& c : x.contours) pieces.insert(Canonical(*c));
    // The two rests touch at (5, 10) and (10, 5) and share no edge there, so they must come out as
    // two contours rather than as one that passes through those points twice.
    const std::vector<std::pair<double, double>> aMinusB = {{0, 0}, {0, 10}, {5, 10}, {5, 5}, {10, 5}, {10, 0}};
    const std::vector<std::pair<double, double>> bMinusA = {{5, 10}, {5, 15}, {15, 15}, {15, 5}, {10, 5}, {10, 10}};
    // A set makes the check independent of the order in which the pieces come out. The brackets
    // round std::set are needed because the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(pieces, (std::set{aMinusB, bMinusA}));
}

TEST(ContoursMSIOperations, CubicOutlinesKeepTheirCounterClockwiseOuters) {
    // CFF outlines run counter-clockwise; the union of two such circles is one contour
    // running the same way, with cubic curves.
    TOutlineContours source;
    for (double cx : {0.0, 150.0}) {
        auto c = std::make_unique<TContour>(bcCubicCFF);
        c->AsEllipse(cx, 0, 100, 100);
        // Turns the circle only if it is clockwise, so that the input is counter-clockwise
        // whichever way AsEllipse draws it.
        if (c->ContourDirection() == cdClockwise) c->ChangeDirection();
        source.Add(std::move(c));
    }
    TContourMSIManager manager(bcCubicCFF, 0);
    ASSERT_TRUE(manager.OverlapAdd(source, opUnion));
    ASSERT_EQ(manager.OutlineContours().Count(), 1);
    const TContour& u = *manager.OutlineContours()[0];
    EXPECT_EQ(u.BezierCurve(), bcCubicCFF);
    EXPECT_EQ(u.ContourDirection(), cdCounterClockwise);
    const TDoubleRect box = u.CalculateVisualBoundingBox();
    // The circles have radius 100 and centres at 0 and 150, so the united outline reaches from 0 -
    // 100 to 150 + 100. The visual box follows the curves, not their control points.
    EXPECT_NEAR(box.Left, -100, 1e-6);
    EXPECT_NEAR(box.Right, 250, 1e-6);
}

// An intersection without a common area is a success with no contours. That differs from an empty
// source, where OverlapAdd returns false.
TEST(ContoursMSIOperations, DisjointSquares) {
    auto u = RunOperation(Two(Square(0, 0, 10, 10), Square(20, 0, 30, 10)), opUnion);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(u.contours.size(), 2u);
    auto i = RunOperation(Two(Square(0, 0, 10, 10), Square(20, 0, 30, 10)), opIntersection);
    EXPECT_TRUE(i.ok);
    EXPECT_TRUE(i.contours.empty());
}

// The inner square runs the other way, which makes it a hole. The ring is covered once and the
// hole not at all, so the union keeps both contours with their directions. Nothing is covered
// twice, so the intersection is empty.
TEST(ContoursMSIOperations, SquareWithHoleKeepsItsHole) {
    auto u = RunOperation(Two(Square(0, 0, 100, 100), Square(25, 25, 75, 75, false)), opUnion);
    ASSERT_TRUE(u.ok);
    ASSERT_EQ(u.contours.size(), 2u);
    std::set<std::vector<std::pair<double, double>>> got;
    for (auto& c : u.contours) got.insert(Canonical(*c));
    EXPECT_EQ(got, (std::set{Canonical(*Square(0, 0, 100, 100)), Canonical(*Square(25, 25, 75, 75, false))}));
    auto i = RunOperation(Two(Square(0, 0, 100, 100), Square(25, 25, 75, 75, false)), opIntersection);
    EXPECT_TRUE(i.ok);
    EXPECT_TRUE(i.contours.empty());
}

// Both squares run clockwise here, so the inner one is covered twice and drops out of the
// exclusion. Its contour must come back reversed to be a hole in the outer one.
TEST(ContoursMSIOperations, ExclusionOfNestedSquaresLeavesARing) {
    auto x = RunOperation(Two(Square(0, 0, 100, 100), Square(25, 25, 75, 75)), opExclusion);
    ASSERT_TRUE(x.ok);
    ASSERT_EQ(x.contours.size(), 2u);
    std::set<std::vector<std::pair<double, double>>> got;
    for (auto& c : x.contours) got.insert(Canonical(*c));
    EXPECT_EQ(got, (std::set{Canonical(*Square(0, 0, 100, 100)), Canonical(*Square(25, 25, 75, 75, false))}));
}

// All edges coincide, so there are no crossings to trace from. One copy must be kept for the union
// and for the intersection, and none for the exclusion.
TEST(ContoursMSIOperations, EqualSquares) {
    auto u = RunOperation(Two(Square(0, 0, 10, 10), Square(0, 0, 10, 10)), opUnion);
    ASSERT_EQ(u.contours.size(), 1u);
    EXPECT_EQ(Canonical(*u.contours[0]), Canonical(*Square(0, 0, 10, 10)));
    auto i = RunOperation(Two(Square(0, 0, 10, 10), Square(0, 0, 10, 10)), opIntersection);
    ASSERT_EQ(i.contours.size(), 1u);
    auto x = RunOperation(Two(Square(0, 0, 10, 10), Square(0, 0, 10, 10)), opExclusion);
    EXPECT_TRUE(x.contours.empty());
}

TEST(ContoursMSIOperations, NestedParentsAndDepths) {
    TMSIArena arena;
    TContourMSIList L(arena, 0);
    TContourMSI* outer = L.Add(*Square(0, 0, 100, 100));
    TContourMSI* middle = L.Add(*Square(10, 10, 90, 90));
    TContourMSI* inner = L.Add(*Square(20, 20, 80, 80));
    // Has to run before ElementDepth2 is read. The depth is the number of contours round an
    // element, so the outermost has 0 and the one within two others has 2.
    L.CalculateElementDepth2();
    EXPECT_EQ(outer->ElementDepth2, 0);
    EXPECT_EQ(middle->ElementDepth2, 1);
    EXPECT_EQ(inner->ElementDepth2, 2);
    // The parent is the nearest enclosing contour: outer lies round inner as well, but middle is
    // closer. A contour with nothing round it has a null parent.
    EXPECT_EQ(L.GetParentContour(inner), middle);
    EXPECT_EQ(L.GetParentContour(middle), outer);
    EXPECT_EQ(L.GetParentContour(outer), nullptr);
}

// The edge from (0, 10) to (10, 0) and the closing edge cross at (5, 5). This leaves a clockwise
// triangle on the left and a counter-clockwise one on the right, and the union keeps both.
TEST(ContoursMSIOperations, SelfCrossingContourIsUntangled) {
    std::vector<std::unique_ptr<TContour>> v;
    v.push_back(MakeContour(bcQuadraticTTF, {{0, 0}, {0, 10}, {10, 0}, {10, 10}}));
    auto u = RunOperation(std::move(v), opUnion);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(u.contours.size(), 2u);
}

// O passes (50, 0) twice, and from there it leads into H both times, to (20, 50) and to (80, 50).
// With both passes linked to the same point of H there is no single way on, and tracing stops with
// an error instead of choosing one.
TEST(ContoursMSIErrors, E8132TwoInsideSwitchesAtOnePoint) {
    TMSIArena arena;
    TContourMSIManager manager(bcQuadraticTTF, 0);
    TContourMSIList keep(arena, 0);
    TContourMSI* H = keep.Add(*MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {50, 0}}));
    TContourMSI* O = keep.Add(*MakeContour(bcQuadraticTTF, {{50, 0}, {20, 50}, {50, 0}, {80, 50}}));
    // The repeated point (50, 0) must survive the copying, since the links below are made by hand
    // to its two places, index 0 and index 2.
    ASSERT_EQ(O->Count(), 4);
    (*H)[4]->ConnectToOtherContour(O, (*O)[0]);
    (*H)[4]->ConnectToOtherContour(O, (*O)[2]);
    TContourMSIList Q(arena, 0);
    try {
        manager.TraceContour(H, O, arena.NewContour(bcQuadraticTTF), 3, Q);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Operation failed: too many or too complex contours. [Error E8132]");
    }
}

TEST(ContoursMSIErrors, IllegalMidpointWhenTheWayBackIsMissing) {
    TMSIArena arena;
    TContourMSIManager manager(bcQuadraticTTF, 0);
    TContourMSIList keep(arena, 0);
    TContourMSI* H = keep.Add(*MakeContour(bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {50, 0}}));
    TContourMSI* O = keep.Add(*MakeContour(bcQuadraticTTF, {{50, 0}, {20, 50}, {50, 0}, {50, -50}}));
    // Supplies a point that is not part of H. The link from O names H as the contour but this
    // point as the place, so when tracing wants to return to H it cannot find where to go on.
    TContourMSI* Z = keep.Add(*MakeContour(bcQuadraticTTF, {{999, 999}, {999, 0}, {0, 999}}));
    (*H)[4]->ConnectToOtherContour(O, (*O)[0]);
    (*O)[2]->ConnectToOtherContour(H, (*Z)[0]);
    TContourMSIList Q(arena, 0);
    try {
        manager.TraceContour(H, O, arena.NewContour(bcQuadraticTTF), 3, Q);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Illegal midpoint call!");
    }
}

TEST(ContoursMSIErrors, E8137JoinWalkTooLong) {
    TMSIArena arena;
    // A contour of 21000 points and a triangle sharing one of its edges backwards.
    auto big = std::make_unique<TContour>(bcQuadraticTTF);
    const int n = 21000;
    for (int i = 0; i < n; ++i) {
        // The minus sign makes the points run clockwise, so point 1 lies just below point 0 at
        // (10000, 0).
        const double a = -2 * M_PI * i / n;
        big->AddNewPointDouble(10000 * std::cos(a), 10000 * std::sin(a), true);
    }
    TContourMSIList L(arena, 0);
    TContourMSI* A = L.Add(*big);
    TContourMSI* B = arena.NewContour(bcQuadraticTTF);
    L.Add(B);
    // Adds the very points of A, not copies, in the order 1 and then 0. The common edge is thus
    // run in opposite directions by the two contours, which is what makes them candidates for
    // joining.
    B->Add((*A)[1]);
    B->Add((*A)[0]);
    B->AddNewPoint({0, 0}, true);
    TContourMSIList T(arena, 0);
    try {
        // Joining has to walk round the 21000 points of A, which is more than the walk allows, so
        // it ends in an error.
        T.JoinTwoContours(A, B);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Operation failed, contours too complex. [Error E8137]");
    }
}

TEST(ContoursMSIErrors, E8131TooManyQueuedPieces) {
    // A bar crossed by 105 separate posts: the bar is traced from each of its 420 crossings,
    // and all those pieces queue up at once.
    ScopedTicks frozen(0);
    const int posts = 105;
    TOutlineContours source;
    // The bar is 10 high and 1060 wide. The posts are 4 wide with gaps of 6, the last one from
    // 1042 to 1046, and they reach from -5 to 15. Each therefore crosses the top and the bottom of
    // the bar twice, which gives 4 * 105 = 420 crossings.
    source.Add(Square(0, 0, 10 * posts + 10, 10));
    for (int i = 0; i < posts; ++i) source.Add(Square(i * 10 + 2, -5, i * 10 + 6, 15));
    TContourMSIManager manager(bcQuadraticTTF, 0);
    try {
        manager.OverlapAdd(source, opUnion);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Operation failed: too many or too complex contours. [Error E8131]");
    }
}

TEST(ContoursMSICut, LineThroughSquareGivesTwoPiecesThatMakeTheSquare) {
    auto square = Square(0, 0, 100, 100);
    TContourMSIManager manager(bcQuadraticTTF, 0);
    // The line starts and ends outside the square and crosses its left side at (0, 40) and its
    // right side at (100, 40). Both crossings become corners of both pieces.
    ASSERT_TRUE(manager.CutThroughContour(*square, {{-50, 40}, {150, 40}}));
    ASSERT_EQ(manager.OutlineContours().Count(), 2);
    std::set<std::vector<std::pair<double, double>>> pieces;
    for (int32_t i = 0; i < 2; ++i) pieces.insert(Canonical(*manager.OutlineContours()[i]));
    // Both pieces stay clockwise like the square. The cut edge therefore runs from left to right
    // in the lower piece and from right to left in the upper one.
    const std::vector<std::pair<double, double>> lower = {{0, 0}, {0, 40}, {100, 40}, {100, 0}};
    const std::vector<std::pair<double, double>> upper = {{0, 40}, {0, 100}, {100, 100}, {100, 40}};
    EXPECT_EQ(pieces, (std::set{lower, upper}));
    // Their union is the square again.
    TOutlineContours both;
    both.AddDuplicateFrom(*manager.OutlineContours()[0]);
    both.AddDuplicateFrom(*manager.OutlineContours()[1]);
    TContourMSIManager unite(bcQuadraticTTF, 0);
    ASSERT_TRUE(unite.OverlapAdd(both, opUnion));
    ASSERT_EQ(unite.OutlineContours().Count(), 1);
    // Four corners are expected, so the union has to remove the points (0, 40) and (100, 40) as
    // well as the cut edge, since they now lie in the middle of straight sides.
    EXPECT_EQ(Canonical(*unite.OutlineContours()[0]), Canonical(*Square(0, 0, 100, 100)));
}

// False means that nothing was cut, yet the result is still filled with a copy, so a caller can
// use OutlineContours in either case.
TEST(ContoursMSICut, LineMissingEveryContourCopiesThem) {
    TOutlineContours source;
    source.Add(Square(0, 0, 10, 10));
    TContourMSIManager manager(bcQuadraticTTF, 0);
    EXPECT_FALSE(manager.CutThroughContours(source, {{-10, 50}, {50, 50}}));
    ASSERT_EQ(manager.OutlineContours().Count(), 1);
    EXPECT_EQ(Canonical(*manager.OutlineContours()[0]), Canonical(*Square(0, 0, 10, 10)));
}

// The line at y = 7 runs through both squares, which themselves cross each other. Cutting needs
// contours that do not overlap, so the operation refuses with a message meant for the user.
TEST(ContoursMSICut, LineThroughOverlappingSquaresRaisesE8138) {
    TOutlineContours source;
    source.Add(Square(0, 0, 10, 10));
    source.Add(Square(5, 5, 15, 15));
    TContourMSIManager manager(bcQuadraticTTF, 0);
    try {
        manager.CutThroughContours(source, {{-5, 7}, {20, 7}});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "This operation is not allowed on intersecting contours. Please change the contours so they no "
                  "longer overlap, and try again. [Error E8138]");
    }
}

// A contour and its reverse cover the same area, and only the earlier survives. Comparing pointers
// shows that it is the first contour itself that stays, not a new one.
TEST(ContoursMSISelection, JoinContoursDropsTheLaterOfTwoOppositeEquals) {
    TMSIArena arena;
    TContourMSIList J(arena, 0);
    TContourMSI* first = J.Add(*Square(0, 0, 10, 10));
    J.Add(*Square(0, 0, 10, 10, false));
    J.JoinContours();
    ASSERT_EQ(J.Count(), 1);
    EXPECT_EQ(J[0], first);
}

// The first square runs down the edge x = 10 and the second runs up it, so the edge cancels and
// the rests form one contour.
TEST(ContoursMSISelection, JoinContoursMergesPiecesAlongASharedEdge) {
    TMSIArena arena;
    TContourMSIList J(arena, 0);
    J.Add(*Square(0, 0, 10, 10));
    J.Add(*Square(10, 0, 20, 10));
    J.JoinContours();
    ASSERT_EQ(J.Count(), 1);
    TContour joined;
    J[0]->AssignTo(joined);
    // The joined contour still has (10, 10) and (10, 0) in the middle of its straight sides. They
    // are taken out here, in the test, to compare it with a plain square.
    joined.RemoveRedundantPoints(false, false, 0, 0);
    EXPECT_EQ(Canonical(joined), Canonical(*Square(0, 0, 20, 10)));
}

// Every on-curve point of the contour occurs once.
bool PassesEachPointOnce(const TContourMSI& c) {
    std::set<std::pair<double, double>> seen;
    for (int32_t i = 0; i < c.Count(); ++i)
        if (c[i]->OnCurve && !seen.insert({c[i]->Coordinate.X, c[i]->Coordinate.Y}).second) return false;
    return true;
}

// The shoelace formula, negative for clockwise with Y up: Square(0, 0, 10, 10) sums to -200 and
// gives -100. Controls are treated as corners, so the value is exact only for straight outlines.
// The last step asks for index Count, which has to lead back to the first point.
double SignedArea(const TContourMSI& c) {
    double a = 0;
    for (int32_t i = 0; i < c.Count(); ++i) {
        const TCoordinatePoint& p = (*c.RealPoint(i)).Coordinate;
        const TCoordinatePoint& q = (*c.RealPoint(i + 1)).Coordinate;
        a += p.X * q.Y - q.X * p.Y;
    }
    return a / 2;
}

TEST(ContoursMSISelection, JoinContoursMergesARingOfPiecesIntoAnOutlineAndItsHole) {
    // The eight border cells of a 3 x 3 grid: one outline round the grid and one hole
    // round the middle cell, whatever order the cells come in.
    for (const bool reversed : {false, true}) {
        TMSIArena arena;
        TContourMSIList J(arena, 0);
        std::vector<std::pair<int, int>> cells;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                if (x != 1 || y != 1) cells.push_back({x, y});
        if (reversed) std::reverse(cells.begin(), cells.end());
        // The value 2 is put on the cells so that the 1 and 0 expected later can only have been
        // set by the joining.
        for (const auto& [x, y] : cells) J.Add(*Square(x * 10, y * 10, x * 10 + 10, y * 10 + 10))->UnitedDirection = 2;
        J.JoinContours();
        ASSERT_EQ(J.Count(), 2) << (reversed ? "reversed" : "in order");
        std::vector<TContourMSI*> found(J.ContourList);
        // Sorted by size without sign, so the outline of 900 comes before the hole of 100 whatever
        // order the list has them in.
        std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return std::fabs(SignedArea(*a)) > std::fabs(SignedArea(*b)); });
        EXPECT_DOUBLE_EQ(SignedArea(*found[0]), -900);  // clockwise, Y up
        EXPECT_EQ(found[0]->UnitedDirection, 1);
        EXPECT_DOUBLE_EQ(SignedArea(*found[1]), 100);  // the hole runs the other way
        EXPECT_EQ(found[1]->UnitedDirection, 0);
        for (TContourMSI* c : found) EXPECT_TRUE(PassesEachPointOnce(*c));
    }
}

TEST(ContoursMSISelection, JoinContoursCutsAnOutlineWhereItTouchesItself) {
    // Seven cells of a 3 x 3 grid, without the middle and one corner: the two cells
    // beside that corner touch at a point, where the outline round the cells meets the
    // hole round the middle. Each comes out separately, whichever corner is left out and
    // whatever order the cells come in.
    for (int corner = 0; corner < 4; ++corner)
        for (const bool reversed : {false, true}) {
            // Corner 0 is cell (0, 0), 1 is (2, 0), 2 is (0, 2) and 3 is (2, 2). Leaving out cell
            // (0, 0) makes the outline and the hole meet at (10, 10).
            const int cx = corner % 2 == 0 ? 0 : 2, cy = corner < 2 ? 0 : 2;
            std::vector<std::pair<int, int>> cells;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    if ((x != 1 || y != 1) && (x != cx || y != cy)) cells.push_back({x, y});
            if (reversed) std::reverse(cells.begin(), cells.end());
            TMSIArena arena;
            TContourMSIList J(arena, 0);
            for (const auto& [x, y] : cells) J.Add(*Square(x * 10, y * 10, x * 10 + 10, y * 10 + 10))->UnitedDirection = 1;
            J.JoinContours();
            SCOPED_TRACE(::testing::Message() << "corner " << corner << (reversed ? ", reversed" : ""));
            ASSERT_EQ(J.Count(), 2);
            std::vector<double> areas;
            for (TContourMSI* c : J.ContourList) {
                // The touching point may occur once in the outline and once in the hole, but not
                // twice within one contour.
                EXPECT_TRUE(PassesEachPointOnce(*c));
                areas.push_back(SignedArea(*c));
                EXPECT_EQ(c->UnitedDirection, areas.back() < 0 ? 1 : 0);
            }
            std::sort(areas.begin(), areas.end());
            // The outline encloses nine cells less the corner, 800, and the hole one cell, 100. A
            // single contour through the touching point would have given -700 instead. The
            // coordinates are whole numbers, so the areas can be compared exactly.
            EXPECT_EQ(areas, (std::vector<double>{-800, 100}));
        }
}

TEST(ContoursMSISelection, JoinContoursDropsASlitThatRunsOutAndBack) {
    TMSIArena arena;
    TContourMSIList J(arena, 0);
    // From (10, 5) the contour runs in to (5, 5) and straight back, enclosing nothing. Those two
    // steps cancel each other, and the (10, 5) that remains on the right side goes with the
    // redundant points.
    J.Add(*MakeContour(bcQuadraticTTF, {{0, 0}, {0, 10}, {10, 10}, {10, 5}, {5, 5}, {10, 5}, {10, 0}}));
    J.JoinContours();
    ASSERT_EQ(J.Count(), 1);
    TContour joined;
    J[0]->AssignTo(joined);
    joined.RemoveRedundantPoints(false, false, 0, 0);
    EXPECT_EQ(Canonical(joined), Canonical(*Square(0, 0, 10, 10)));
}

TEST(ContoursMSISelection, JoinContoursCancelsOnlyCurvesSharedPointForPoint) {
    // A half disc below a curve and a rectangle's rest above it: sharing the curve
    // backwards they become the rectangle; with another control point they share only
    // the curve's ends and stay apart.
    for (const double control : {10.0, 12.0}) {
        TMSIArena arena;
        TContourMSIList J(arena, 0);
        J.Add(*MakeContour(bcQuadraticTTF, {{0, 0}, {5, 10, false}, {10, 0}}));
        // Runs along the curve from (10, 0) back to (0, 0), opposite to the half disc. With a
        // control of 10 the curve cancels and the straight base of the half disc closes the
        // rectangle. With 12 the curves differ, and cancelling them would change the area.
        J.Add(*MakeContour(bcQuadraticTTF, {{10, 0}, {5, control, false}, {0, 0}, {0, 20}, {10, 20}}));
        J.JoinContours();
        if (control != 10.0) {
            EXPECT_EQ(J.Count(), 2);
            continue;
        }
        ASSERT_EQ(J.Count(), 1);
        TContour joined;
        J[0]->AssignTo(joined);
        EXPECT_EQ(Canonical(joined), Canonical(*Square(0, 0, 10, 20)));
    }
}

TEST(ContoursMSISelection, RemovalHelpers) {
    TMSIArena arena;
    TContourMSIList L(arena, 0);
    L.Add(*Square(0, 0, 10, 10));
    L.Add(*Square(0, 0, 10, 10, false));
    L.Add(*Square(0, 0, 10, 10));
    L.RemoveDuplicates();  // same direction only
    EXPECT_EQ(L.Count(), 2);
    TContourMSIList O(arena, 0);
    O.Add(*Square(0, 0, 10, 10));
    O.Add(*Square(3, 3, 13, 13, false));
    O.Add(*Square(50, 50, 60, 60));
    // The third square crosses nothing and stays. It is recognised by a point that lies inside it
    // and far from the two that were removed.
    O.RemoveOverlappingContours();  // the crossing pair of opposite directions goes
    ASSERT_EQ(O.Count(), 1);
    EXPECT_TRUE(O[0]->PointInContour(55, 55));
}

TEST(ContoursMSISelection, SplitAndLocationWinding) {
    TMSIArena arena;
    TContourMSIList L(arena, 0);
    L.Add(*Square(0, 0, 10, 10));
    // The first part keeps points 1 to 3 in their old order, both ends included, and the rest goes
    // into a second contour.
    L.Split(0, 1, 3);
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(Points(*[&] {
                  auto c = std::make_unique<TContour>();
                  L[0]->AssignTo(*c);
                  return c;
              }()),
              (std::vector<std::pair<double, double>>{{0, 10}, {10, 10}, {10, 0}}));
    TContourMSIList H(arena, 0);
    H.Add(*Square(0, 0, 100, 100));
    H.Add(*Square(25, 25, 75, 75, false));
    // The clockwise outer square counts one and the counter-clockwise inner one takes it away
    // again, so the hole has 0 and the ring round it 1.
    EXPECT_EQ(H.GetLocationUnitedDirection({50, 50}), 0);
    EXPECT_EQ(H.GetLocationUnitedDirection({10, 50}), 1);
}

} // namespace
} // namespace vellumite
