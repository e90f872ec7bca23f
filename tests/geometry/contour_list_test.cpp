// The contour list: copies, boxes of every kind (judged by fontTools' bounds pens),
// redundant-point removal, distances between contours; and the contour pair list.

#include <gtest/gtest.h>

#include "contour_builders.h"
#include "geometry/contour_pairs.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// The corners run up, right and down from (x, y), all on-curve. Point 0 is the (x, y) corner,
// which the tests below read through Items(0).
std::unique_ptr<TContour> Square(double x, double y, double size) {
    return MakeContour(bcQuadraticTTF, {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}});
}

} // namespace

TEST(ContourList, EmptyList) {
    TOutlineContours list;
    ExpectBox(list.CalculateContourGlyfBoundings(), 0, 0, 0, 0);
    ExpectBox(list.CalculateContourOnBoundings(), 0, 0, 0, 0);
    ExpectBox(list.CalculateContourVisualBoundings(), 0, 0, 0, 0);
    ExpectBox(list.CalculateContourRevSlantedBoundings(0.2), 0, 0, 0, 0);
    const TBoundingRects rects = list.CalcBoundings(12);
    ExpectBox(rects.BoundingBoxRevSlanted, 0, 0, 0, 0);
    EXPECT_TRUE(list.AllBezierCurves(bcCubicCFF));
    // Filled with four different values so that any write by a call that returns false would show.
    TDoubleRect box{1, 2, 3, 4};
    EXPECT_FALSE(list.VisualBoundingBoxRange(box, 0, 0));
    ExpectBox(box, 1, 2, 3, 4);  // untouched
    // An index must name an existing contour, even though the boxes over the whole list accept an
    // empty list and give zeros.
    EXPECT_THROW(list.CalculateGlyfBoundingBox(0), EArgumentOutOfRangeException);
    EXPECT_THROW(list.CalculateMinDistanceBetweenContours(0), EArgumentOutOfRangeException);
}

TEST(ContourList, CopyAndAssign) {
    TOutlineContours a;
    a.Add(MakeContour(bcCubicCFF, {{0, 0}, {1, 1, false}, {2, 2, false}, {3, 3}}, false));
    a.Add(Square(0, 0, 10));
    a[1]->Items(0).Flags.Include(ttpfSelected);
    TOutlineContours b;
    // This square must be gone after Assign: the count checked below is 2, not 3.
    b.Add(Square(5, 5, 5));
    b.Assign(a);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b[0]->BezierCurve(), bcCubicCFF);
    EXPECT_FALSE(b[0]->Closed());
    EXPECT_TRUE(b[1]->Items(0).Flags.Contains(ttpfSelected));
    EXPECT_NE(&b[1]->Items(0), &a[1]->Items(0));  // copies, not shared points
    // Editing the copy must not reach the source. The 99 also tags this square, so that it can be
    // recognised after the deletions below.
    b[1]->Items(0).Coordinate.X = 99;
    EXPECT_EQ(a[1]->Items(0).Coordinate.X, 0);
    b.AddContours(b);  // appending a list to itself copies what it held
    EXPECT_EQ(b.Count(), 4);
    EXPECT_FALSE(b.AllBezierCurves(bcQuadraticTTF));
    // The list now holds cubic, square, cubic, square. The first deletion moves the second cubic
    // to index 1, so the next call removes that one and two squares remain.
    b.Delete(0);
    b.Delete(1);
    EXPECT_TRUE(b.AllBezierCurves(bcQuadraticTTF));
    std::unique_ptr<TContour> taken = b.Extract(0);
    // The 99 set above shows that the extracted contour is the edited square, not the copy of it
    // that AddContours appended at the end.
    EXPECT_EQ(taken->Items(0).Coordinate.X, 99);
    TCM shift = TCM::Identity();
    MatrixTranslate(shift, 10, 0);
    a.TransMatrix(shift);
    // 0 + 10. The starting 0 was untouched by the edit to b, and the shift applies to every point
    // of the contours in the list.
    EXPECT_EQ(a[1]->Items(0).Coordinate.X, 10);
}

TEST(ContourList, ReferringListLeavesContoursAlone) {
    auto a = Square(0, 0, 10);
    auto b = Square(20, 0, 10);
    {
        TOutlineContours refs(false);
        EXPECT_FALSE(refs.OwnsObjects());
        refs.AddReference(a.get());
        refs.AddReference(b.get());
        // The squares span x 0 to 10 and 20 to 30, so the joint box reaches from 0 to 30 across
        // the gap.
        ExpectBox(refs.CalculateContourGlyfBoundings(), 0, 0, 30, 10);
        refs.Delete(0);
        EXPECT_EQ(refs.Count(), 1);
        // A list that does not own its contours refuses to take one over, and likewise refuses to
        // hand out ownership through Extract.
        EXPECT_THROW(refs.Add(Square(0, 0, 1)), EListError);
        EXPECT_THROW(refs.Extract(0), EListError);
    }  // freeing the list frees no contour (ASan would report it)
    EXPECT_EQ(a->Count(), 4);
    EXPECT_EQ(b->Count(), 4);
    TOutlineContours owner;
    // The opposite mix is refused too. An owning list would free this contour although the
    // unique_ptr above frees it as well.
    EXPECT_THROW(owner.AddReference(a.get()), EListError);
    owner.Insert(0, Square(5, 5, 1));
    // With one contour in the list, index 3 lies past the end. The failed insertion must leave the
    // count at 1.
    EXPECT_THROW(owner.Insert(3, Square(5, 5, 1)), EArgumentOutOfRangeException);
    EXPECT_EQ(owner.Count(), 1);
}

TEST(ContourList, BoxesOfEveryKind) {
    TOutlineContours list;
    list.Add(MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}}));
    list.Add(MakeContour(bcQuadraticTTF, {{200, -10}, {210, -20}}));  // two points: ink box only
    ExpectBox(list.CalculateGlyfBoundingBox(0), 0, 0, 100, 100);
    // The height along the curve is 200t(1 - t), which peaks at 50 for t = 0.5. The ink therefore
    // reaches half as high as the control point at 100.
    ExpectBox(list.CalculateVisualBoundingBox(0), 0, 0, 100, 50);
    // Top holds the smaller y and Bottom the larger: -20 comes from the two-point contour, 100
    // from the control point of the arch.
    ExpectBox(list.CalculateContourGlyfBoundings(), 0, -20, 210, 100);
    // Leaving out the control at (50, 100) drops Bottom to 0, the highest y among the on-curve
    // points.
    ExpectBox(list.CalculateContourOnBoundings(), 0, -20, 210, 0);
    ExpectBox(list.CalculateContourVisualBoundings(), 0, -20, 210, 50);
    TDoubleRect box;
    ASSERT_TRUE(list.VisualBoundingBoxRange(box, 0, 0));
    ExpectBox(box, 0, 0, 100, 50);  // the two-point contour does not count
    // The range holds just the two-point contour, which does not count, so there is no box to
    // return.
    EXPECT_FALSE(list.VisualBoundingBoxRange(box, 1, 1));
    EXPECT_FALSE(list.VisualBoundingBoxRange(box, 1, 2));
    // Contour 0 lies within this range and has a box, yet the answer is false: a start below zero
    // is refused, not clamped.
    EXPECT_FALSE(list.VisualBoundingBoxRange(box, -1, 1));
    // The reverse-slanted box skews about the origin.
    const double angle = std::atan(0.5);
    // x + y/2 = 200t - 100t^2 grows all the way to the end point.
    ExpectBox(list.CalculateContourRevSlantedBoundings(angle), 0, 0, 100, 50);
    // An angle this close to zero counts as no slant. The two-point contour is therefore included,
    // unlike in the slanted box above.
    const TBoundingRects tiny = list.CalcBoundings(0.00005);
    ExpectBox(tiny.BoundingBoxRevSlanted, 0, -20, 210, 50);  // copies the ink box
    // CalcBoundings takes degrees while CalculateContourRevSlantedBoundings takes radians, hence
    // the conversion.
    const TBoundingRects slanted = list.CalcBoundings(angle * 180 / M_PI);
    ExpectBox(slanted.BoundingBoxRevSlanted, list.CalculateContourRevSlantedBoundings(angle).Left, 0,
              list.CalculateContourRevSlantedBoundings(angle).Right, 50);
    // About the centre of the unskewed box.
    ASSERT_TRUE(list.VisualBoundingBoxRangeSkewed(box, 0, 1, angle));
    ExpectBox(box, -12.5, 0, 87.5, 50);  // x + (y - 25) / 2
    ASSERT_TRUE(list.VisualBoundingBoxRangeSkewed(box, 0, 1, 0));
    ExpectBox(box, 0, 0, 100, 50);
    // A default TSkewRecord skews nothing, so the plain ink box comes back.
    ExpectBox(list.VisualBoundingBoxSkewed(0, TSkewRecord{}), 0, 0, 100, 50);
}

TEST(ContourList, BoxesAgreeWithFontToolsPens) {
    TOutlineContours list;
    list.Add(MakeContour(bcQuadraticTTF, {{10, 10}, {60, -40, false}, {120, 0, false}, {200, 30}, {180, 200}}));
    list.Add(MakeContour(bcCubicCFF, {{0, 0}, {0, 55, false}, {45, 130, false}, {100, 100}, {300, -20}}));
    // With no on-curve point, the outline passes through the midpoints between controls. Those
    // beside (0, -80) are (-25, -40) and (25, -40), so the ink reaches -10 - 40 - 10 = -60 while
    // the control box reaches -80.
    list.Add(MakeContour(bcQuadraticTTF, {{-50, 0, false}, {0, -80, false}, {50, 0, false}, {0, 80, false}}));
    auto ellipse = std::make_unique<TContour>(bcCubicCFF);
    ellipse->AsEllipse(400, 300, 60, 90);
    list.Add(std::move(ellipse));
    // fontTools draws the same outline from our points: quadratic runs as qCurveTo with
    // implied points, cubic segments as curveTo.
    QString input;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TContour& c = *list[i];
        // Each contour becomes one line: a letter for the curve kind, then an x,y,on triple for
        // each point. Seventeen significant digits carry a double through text without loss.
        input += c.BezierCurve() == bcCubicCFF ? "C" : "Q";
        for (int32_t k = 0; k < c.Count(); ++k)
            input += QString(" %1,%2,%3").arg(c[k].Coordinate.X, 0, 'g', 17).arg(c[k].Coordinate.Y, 0, 'g', 17).arg(int(c[k].OnCurve));
        input += "\n";
    }
    // The script prints two lines, the ink bounds first and the control bounds second, and the
    // parsing below relies on that order. Appending the start point to the walk makes it draw the
    // closing segment as well, with any controls that lead back to the start.
    const char* script = R"(
import sys
from fontTools.pens.boundsPen import BoundsPen, ControlBoundsPen
def draw(pen, lines):
    for line in lines:
        f = line.split()
        pts = [tuple(float(v) for v in p.split(',')) for p in f[1:]]
        cubic = f[0] == 'C'
        # Walk like a glyph's contour: start at an on-curve point if there is one.
        n = len(pts)
        start = next((i for i, p in enumerate(pts) if p[2]), None)
        if start is None:
            pen.qCurveTo(*[(p[0], p[1]) for p in pts], None)
            continue
        order = pts[start:] + pts[:start]
        pen.moveTo(order[0][:2])
        offs = []
        for p in order[1:] + [order[0]]:
            if not p[2]:
                offs.append(p[:2])
                continue
            if not offs:
                pen.lineTo(p[:2])
            elif cubic:
                pen.curveTo(*offs, p[:2])
            else:
                pen.qCurveTo(*offs, p[:2])
            offs = []
        pen.closePath()
lines = sys.stdin.read().splitlines()
for cls in (BoundsPen, ControlBoundsPen):
    pen = cls(None)
    draw(pen, lines)
    print(' '.join(repr(float(v)) for v in pen.bounds))
)";
    const QStringList out = PythonOutput(script, input).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 2);
    auto parse = [](const QString& line) {
        const QStringList f = line.split(' ');
        // The pens give xMin, yMin, xMax, yMax. This fits Left, Top, Right, Bottom because Top is
        // the smaller y here.
        return TDoubleRect{f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()};
    };
    const TDoubleRect ink = parse(out[0]);
    const TDoubleRect control = parse(out[1]);
    // Ink extremes are computed on each side by solving for the turning points of curves, so they
    // get a wider tolerance than the control box, which is a plain minimum and maximum of
    // coordinates.
    ExpectBox(list.CalculateContourVisualBoundings(), ink.Left, ink.Top, ink.Right, ink.Bottom, 1e-7);
    ExpectBox(list.CalculateContourGlyfBoundings(), control.Left, control.Top, control.Right, control.Bottom, 1e-9);
    EXPECT_NE(ink.Top, control.Top);  // the case tells the two kinds apart
}

TEST(ContourList, RemoveRedundantPoints) {
    TOutlineContours list;
    list.Add(MakeContour(bcQuadraticTTF, {{0, 0}, {0, 50}, {0, 100}, {100, 100}, {100, 0}}));
    list.Add(Square(200, 0, 10));
    // The result tells whether any contour changed. Only (0, 50), in the middle of a straight
    // side, goes; the second call finds nothing left and returns false.
    EXPECT_TRUE(list.RemoveRedundantPoints(false, false, 0, 0));
    EXPECT_EQ(list[0]->Count(), 4);
    EXPECT_EQ(list[1]->Count(), 4);
    EXPECT_FALSE(list.RemoveRedundantPoints(false, false, 0, 0));
}

TEST(ContourList, RedundantPointChecks) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 50}, {0, 100}, {100, 100}, {100, 0}});
    TPointSelection found;
    // The first argument is not looked up anywhere: it comes back as ElementIndex in each entry,
    // so that a caller can tell the contours apart.
    EXPECT_TRUE(c->CheckRedundantPoints(7, &found, nullptr, false, false, 0, 0));
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0].ElementIndex, 7);
    EXPECT_EQ(found[0].PointIndex, 1);
    // Off the line by 3: only with on-curve diagonals allowed up to at least 3.
    auto bent = MakeContour(bcQuadraticTTF, {{0, 0}, {3, 50}, {0, 100}, {100, 100}, {100, 0}});
    EXPECT_FALSE(bent->CheckRedundantPoints(0, nullptr, nullptr, false, false, 0, 0));
    // The limit is inclusive: an offset of 3 fails against 2.9 and passes against 3.
    EXPECT_FALSE(bent->CheckRedundantPoints(0, nullptr, nullptr, true, false, 2.9, 0));
    EXPECT_TRUE(bent->CheckRedundantPoints(0, nullptr, nullptr, true, false, 3, 0));
    // A straight quadratic: its control is redundant, also when it rounds onto the line.
    for (double x : {0.0, 0.4}) {
        auto q = MakeContour(bcQuadraticTTF, {{0, 0}, {x, 50, false}, {0, 100}, {100, 100}});
        TPointSelection s;
        EXPECT_TRUE(q->CheckRedundantPoints(0, &s, nullptr, false, false, 0, 0)) << x;
        ASSERT_EQ(s.Count(), 1);
        EXPECT_EQ(s[0].PointIndex, 1);
    }
    // 0.6 rounds to 1 and so leaves the line x = 0. The control then counts as redundant only when
    // off-curve diagonals are allowed up to 0.6.
    auto q6 = MakeContour(bcQuadraticTTF, {{0, 0}, {0.6, 50, false}, {0, 100}, {100, 100}});
    EXPECT_FALSE(q6->CheckRedundantPoints(0, nullptr, nullptr, false, false, 0, 0));
    EXPECT_TRUE(q6->CheckRedundantPoints(0, nullptr, nullptr, false, true, 0, 0.6));
    auto two = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 50}});
    // Two points never count as redundant, even with both diagonal switches on and wide limits.
    EXPECT_FALSE(two->CheckRedundantPoints(0, nullptr, nullptr, true, true, 10, 10));
    // Deleting never removes the last point: three points at one place are all reported
    // (a run that closes on itself), one stays.
    auto stack = MakeContour(bcQuadraticTTF, {{7, 7}, {7, 7}, {7, 7}});
    TPointSelection all;
    EXPECT_TRUE(stack->CheckRedundantPoints(0, &all, nullptr, true, true, 0, 0));
    EXPECT_EQ(all.Count(), 3);
    // The check reported all three points, so deleting exactly what it reports would have emptied
    // the contour.
    EXPECT_TRUE(stack->DeleteRedundantPoints(0, 0));
    EXPECT_EQ(stack->Count(), 1);
    // A control doubling back beyond the curve's end is suspicious, not redundant.
    auto back = MakeContour(bcQuadraticTTF, {{0, 0}, {150, 0.2, false}, {100, 0}, {100, 100}});
    TPointSelection suspicious;
    // Either output list may be null. The control at x = 150 overshoots the curve's end at x =
    // 100, and it must be the first entry whatever else is reported.
    back->CheckRedundantPoints(3, nullptr, &suspicious, false, false, 0, 0);
    ASSERT_GE(suspicious.Count(), 1);
    EXPECT_EQ(suspicious[0].ElementIndex, 3);
    EXPECT_EQ(suspicious[0].PointIndex, 1);
}

TEST(ContourList, DuplicateKnots) {
    auto c = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 10, false}, {10.2, 9.8, false}, {20, 0}});
    TPointSelection knots;
    // (10, 10) and (10.2, 9.8) round to the same place. The entry names the first point of the
    // pair.
    c->CheckDuplicateKnots(4, knots);
    ASSERT_EQ(knots.Count(), 1);
    EXPECT_EQ(knots[0].ElementIndex, 4);
    EXPECT_EQ(knots[0].PointIndex, 1);
    // In a cubic contour two neighbouring off-curve points are the ordinary controls of one
    // segment, so the same coordinates are neither reported nor changed.
    auto cubic = MakeContour(bcCubicCFF, {{0, 0}, {10, 10, false}, {10.2, 9.8, false}, {20, 0}});
    TPointSelection none;
    cubic->CheckDuplicateKnots(0, none);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(cubic->FixDuplicateKnots());
    // The fix turns the second point of the pair into an on-curve point where it stands. The count
    // stays 4 and 10.2 is not rounded.
    EXPECT_TRUE(c->FixDuplicateKnots());
    ASSERT_EQ(c->Count(), 4);
    EXPECT_FALSE(c->Items(1).OnCurve);
    EXPECT_TRUE(c->Items(2).OnCurve);
    EXPECT_EQ(c->Items(2).Coordinate.X, 10.2);
    // Three off-curve points with the middle one stacked on its successor: the implied
    // points become explicit and the drawn shape stays within half a unit.
    auto run = MakeContour(bcQuadraticTTF, {{0, 0}, {10, 20, false}, {30, 20, false}, {30.3, 20.2, false}, {40, 0}});
    EXPECT_TRUE(run->FixDuplicateKnots());
    int on = 0;
    for (int32_t i = 0; i < run->Count(); ++i) on += run->Items(i).OnCurve;
    // The run starts with two on-curve points, so a third proves that at least one was made
    // explicit.
    EXPECT_GE(on, 3);
    TPointSelection after;
    run->CheckDuplicateKnots(0, after);
    EXPECT_EQ(after.Count(), 0);
}

TEST(ContourList, EqualCoordinatesFindsSelfTouch) {
    // A figure eight through (50, 50) twice, at indexes 1 and 5 of 8.
    auto eight = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 50}, {100, 100}, {100, 50}, {75, 40}, {50.2, 49.9}, {0, 100}, {-10, 40}});
    // (50, 50) and (50.2, 49.9) meet after rounding. The shared place is listed once, not once for
    // each point.
    TCoordinateList places;
    EXPECT_TRUE(eight->EqualCoordinates(&places));
    ASSERT_EQ(places.Count(), 1);
    EXPECT_EQ(places[0].X, 50);
    // In a ring of three, each point is a neighbour of both others, so no pair is left to compare.
    auto three = MakeContour(bcQuadraticTTF, {{0, 0}, {0, 0}, {0, 0}});
    EXPECT_FALSE(three->EqualCoordinates(nullptr));
    // Neighbours (also across the seam) do not count.
    auto seam = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 0}, {50, 50}, {0.2, 0.1}});
    EXPECT_FALSE(seam->EqualCoordinates(nullptr));
}

TEST(ContourList, MinDistanceBetweenContours) {
    TOutlineContours list;
    list.Add(Square(0, 0, 100));
    // -1 stands for no distance at all: there is no second contour yet.
    EXPECT_EQ(list.CalculateMinDistanceBetweenContours(0), -1);
    list.Add(Square(110, 0, 100));
    list.Add(std::make_unique<TContour>());  // cannot be measured: skipped
    list.Add(Square(0, 130, 50));
    // Contour 0 ends at x = 100 and the next begins at x = 110, which gives 10. From contour 3 the
    // nearest corner is (0, 100) below (0, 130), which gives 30.
    EXPECT_DOUBLE_EQ(list.CalculateMinDistanceBetweenContours(0), 10);
    EXPECT_DOUBLE_EQ(list.CalculateMinDistanceBetweenContours(3), 30);
    EXPECT_EQ(list[0]->DistanceBetweenContours(*list[2]), -1);
    // Curves are flattened first and whole-number vertices measured: a vertex near the
    // top of the arch (50, 50) against the nearest corner of the lid.
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    auto lid = MakeContour(bcQuadraticTTF, {{45, 60}, {55, 60}, {55, 70}, {45, 70}});
    const double d = arch->DistanceBetweenContours(*lid);
    // The arch rises no higher than 50 and the lid starts at 60, so 10 is the least possible. The
    // upper limit is the way from (50, 50) to (45, 60), the root of 25 + 100.
    EXPECT_GE(d, 10);
    EXPECT_LE(d, std::sqrt(125.0));
    // Between whole-number vertices the squared distance is a whole number, which would not hold
    // if the true curve were measured.
    EXPECT_DOUBLE_EQ(d * d, std::round(d * d));
}

TEST(ContourPairs, CountsMarksAndRemoval) {
    TContour dot, ring, frame, other;
    TContourPairs pairs;
    pairs.AddPair(&dot, &ring, cmInside);
    pairs.AddPair(&dot, &frame, cmInside);
    pairs.AddPair(&ring, &frame, cmInside);
    pairs.AddPair(&dot, &other, cmThroughMaybe);
    // Only pairs with dot in first place count: the two cmInside pairs as sure, the cmThroughMaybe
    // pair as maybe.
    const TContourPairCount count = pairs.CountAsContour1(&dot);
    EXPECT_EQ(count.CountSure, 2);
    EXPECT_EQ(count.CountMaybe, 1);
    EXPECT_TRUE(pairs.SecondContains(&frame));
    // dot appears only as a first contour, and this lookup reads only the second.
    EXPECT_FALSE(pairs.SecondContains(&dot));
    pairs.MarkForRemovalFirstContains(&frame);  // nobody's Contour1
    pairs.RemoveMarked();
    EXPECT_EQ(pairs.Count(), 4);
    // Marking removes nothing by itself; RemoveMarked does. The three pairs that start with dot go
    // and ring with frame stays.
    pairs.MarkForRemovalFirstContains(&dot);
    pairs.RemoveMarked();
    ASSERT_EQ(pairs.Count(), 1);
    EXPECT_EQ(pairs[0]->Contour1(), &ring);
}

TEST(ContourPairs, FixCertains) {
    TContour a, b, c, d;
    {
        // No cmInside pair backs up either crossing, so both are expected to drop from
        // cmThroughDir to cmThroughMaybe.
        TContourPairs pairs;
        pairs.AddPair(&a, &b, cmThroughDir);
        pairs.AddPair(&c, &d, cmThroughDir);
        pairs.FixCertains();
        EXPECT_EQ(pairs[0]->ContourMatch(), cmThroughMaybe);
        EXPECT_EQ(pairs[1]->ContourMatch(), cmThroughMaybe);
    }
    {
        TContourPairs pairs;
        pairs.AddPair(&a, &b, cmThroughDir);  // b is a hole crossing a
        pairs.AddPair(&b, &c, cmInside);      // the hole lies inside c
        pairs.AddPair(&a, &c, cmThroughMaybe);
        pairs.AddPair(&d, &c, cmThroughMaybe);
        // The cmInside pair of b and c supports the crossing of a and b, which keeps its value. It
        // also settles a against c as cmThroughFine. d has no crossing pair of its own, so its
        // pair with c stays undecided.
        pairs.FixCertains();
        EXPECT_EQ(pairs[0]->ContourMatch(), cmThroughDir);
        EXPECT_EQ(pairs[2]->ContourMatch(), cmThroughFine);
        EXPECT_EQ(pairs[3]->ContourMatch(), cmThroughMaybe);
    }
    {
        // With no cmThroughDir pair in the list there is nothing to settle, and both values stay.
        TContourPairs pairs;
        pairs.AddPair(&a, &b, cmInside);
        pairs.AddPair(&c, &d, cmThroughMaybe);
        pairs.FixCertains();
        EXPECT_EQ(pairs[0]->ContourMatch(), cmInside);
        EXPECT_EQ(pairs[1]->ContourMatch(), cmThroughMaybe);
    }
    EXPECT_EQ(a.Count(), 0);  // freeing the pair lists left the contours alone
}
