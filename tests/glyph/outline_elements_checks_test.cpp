/*
 * Builds small outlines by hand, runs the list-wide checks and repairs on them, and compares the
 * element indexes found with those worked out from the order of adding. A check fills a selection
 * and leaves the elements as they are, while a repair changes the list itself. The steps of a test
 * mostly work on one list in turn, so a repair that deletes elements shifts the indexes and counts
 * that later lines expect, and steps can't be reordered freely. Where a listener is set, the tests
 * also pin how often a change is announced. The last test takes real glyphs from an installed font
 * and judges the directions against fontTools, run through Python.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/python_reference.h"
#include "glyph_test_font.h"

namespace vellumite {
namespace {

using testing::AddComponentOf;
using testing::AddPolygon;
using testing::AddRectCCW;
using testing::AddRectCW;
using testing::Indexes;
using testing::TTestFont;

// Starts from a new selection on each call, so a test can ask again after every change without
// finds from the last call mixing in. Overlapping contours are reported only when the caller
// passes aOverlapping.
QList<int> Wrong(TOutlineElements& aList, TElementSelection* aOverlapping = nullptr) {
    TElementSelection wrong;
    aList.CheckContourDirection(wrong, aOverlapping);
    return Indexes(wrong);
}

// The right direction depends on nesting depth: in a quadratic outline the contour at depth 0 runs
// clockwise and the one inside it, at depth 1, counter-clockwise. Each contour is judged by its
// own depth, not against its neighbour, so turning both gives two wrong ones and not a consistent
// pair.
TEST(OutlineElementsChecksTest, QuadraticLetterO) {
    TOutlineElements o(nullptr);
    AddRectCW(o, 0, 0, 100, 100);
    AddRectCCW(o, 20, 20, 80, 80);
    EXPECT_EQ(Wrong(o), QList<int>{});
    o[1]->ChangeContourDirection();  // the hole clockwise: depth 1 and clockwise
    EXPECT_EQ(Wrong(o), QList<int>{1});
    o[0]->ChangeContourDirection();  // the outer one turned as well: both wrong
    EXPECT_EQ(Wrong(o), (QList<int>{0, 1}));
}

// Cubic outlines use the opposite rule, outer counter-clockwise and hole clockwise. The list q has
// the very directions that pass as quadratic above, and both its contours are wrong here, so the
// curve type has to reach the check.
TEST(OutlineElementsChecksTest, CubicLetterOIsTheOtherWayRound) {
    TOutlineElements o(nullptr);
    AddRectCCW(o, 0, 0, 100, 100, bcCubicCFF);
    AddRectCW(o, 20, 20, 80, 80, bcCubicCFF);
    EXPECT_EQ(Wrong(o), QList<int>{});
    TOutlineElements q(nullptr);
    AddRectCW(q, 0, 0, 100, 100, bcCubicCFF);
    AddRectCCW(q, 20, 20, 80, 80, bcCubicCFF);
    EXPECT_EQ(Wrong(q), (QList<int>{0, 1}));
    // Order in the list plays no part: the hole first.
    TOutlineElements r(nullptr);
    // These two use the default curve type, so the quadratic rule applies again. The hole at index
    // 0 lies inside the contour at index 1, and depth must come from that geometry.
    AddRectCCW(r, 20, 20, 80, 80);
    AddRectCW(r, 0, 0, 100, 100);
    EXPECT_EQ(Wrong(r), QList<int>{});
}

// Contours that have no clear direction to judge must stay out of the wrong list. Indexes 0 and 1
// overlap without one holding the other, 2 is open and 3 has two points.
TEST(OutlineElementsChecksTest, OverlappingOpenAndTwoPointContours) {
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 100, 100);
    AddRectCW(list, 50, 50, 150, 150);
    TOutlinePath* open = AddRectCCW(list, 300, 0, 400, 100);
    open->ToggleOpenContour();
    AddPolygon(list, {500, 0, 600, 100});
    TElementSelection overlapping;
    // The squares share the area from 50 to 100 on both axes, so neither is nested in the other.
    // They go to the overlapping selection instead of the wrong one.
    EXPECT_EQ(Wrong(list, &overlapping), QList<int>{});
    EXPECT_EQ(Indexes(overlapping), (QList<int>{0, 1}));
    open->ToggleOpenContour();
    EXPECT_EQ(Wrong(list), QList<int>{2});  // closed again, it runs the wrong way
}

// The start index limits which contours are corrected. Contour 0 is counter-clockwise and so wrong
// for a quadratic outer contour; starting at 1 must leave it alone, return false and send no
// notification, while starting at 0 turns it.
TEST(OutlineElementsChecksTest, CorrectContourDirectionsFromAStartIndex) {
    TOutlineElements list(nullptr);
    AddRectCCW(list, 0, 0, 100, 100);
    AddRectCW(list, 200, 0, 300, 100);
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    list.SetListener(&listHeard);
    EXPECT_FALSE(list.CorrectContourDirections(1));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Wrong(list), QList<int>{0});
    EXPECT_TRUE(list.CorrectContourDirections(0));
    EXPECT_EQ(changes, 2);  // the path's own notification and the list's
    EXPECT_EQ(Wrong(list), QList<int>{});
}

// The list holds a square at 0, the same ring at 1, A at 2, the square again at 3, A again at 4
// and A shifted by 1 at 5. Contours are compared with contours and components with components, and
// the lowest index of a matching group is never reported.
TEST(OutlineElementsChecksTest, DuplicatesKeepTheFirst) {
    TTestFont font;
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 10, 10);
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 10, 10);
    AddPolygon(list, {10, 10, 10, 0, 0, 0, 0, 10});  // the same ring from another point
    AddComponentOf(list, a);                          // draws the same: not a duplicate
    AddRectCW(list, 0, 0, 10, 10);
    AddComponentOf(list, a);
    AddComponentOf(list, a, 1);
    TElementSelection sel;
    // Rings match whatever point they start from: 1 begins at (10, 10) but visits the same corners
    // in the same order as 0. The offset does count for components, so 5 is no duplicate of 2.
    EXPECT_TRUE(list.CheckDuplicateContours(sel));
    EXPECT_EQ(Indexes(sel), (QList<int>{1, 3}));
    TElementSelection comps;
    EXPECT_TRUE(list.CheckDuplicateComponents(comps));
    EXPECT_EQ(Indexes(comps), QList<int>{4});
    // Removing 1 and 3 takes the list from six elements to four, then the second A goes and three
    // remain: the first square, A and the shifted A. The last call finds nothing more to remove
    // and returns false.
    EXPECT_TRUE(list.RemoveDuplicateContours());
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.RemoveDuplicateComponents());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list[0]->AsPath());
    EXPECT_FALSE(list.RemoveDuplicateContours());
}

// Two identical contours touch along their whole length, yet must not count as intersecting, since
// the duplicate check deals with them. Paths and components have separate selections and separate
// lists of crossing points.
TEST(OutlineElementsChecksTest, IntersectingElementsSkipDuplicates) {
    TTestFont font;
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 100, 100);
    TOutlineElements same(nullptr);
    AddRectCW(same, 0, 0, 100, 100);
    AddRectCW(same, 0, 0, 100, 100);
    TElementSelection elements, components;
    TCoordinateList points, componentPoints;
    EXPECT_FALSE(same.CheckIntersectingElements(elements, components, &points, &componentPoints));

    TOutlineElements crossing(nullptr);
    AddRectCW(crossing, 0, 0, 100, 100);
    AddRectCW(crossing, 50, 50, 150, 150);
    AddComponentOf(crossing, a, 300, 0);
    AddComponentOf(crossing, a, 350, 50);
    AddPolygon(crossing, {500, 0, 600, 100, 600, 0, 500, 100});  // a bow tie crosses itself
    // The squares cross at (50, 100) and (100, 50), and the bow tie crosses itself at (550, 50),
    // which makes at least three points. The components, placed at x 300 and 350, cross at (350,
    // 100) and (400, 50). The counts are lower bounds, so a crossing found twice does not fail the
    // test.
    EXPECT_TRUE(crossing.CheckIntersectingElements(elements, components, &points, &componentPoints));
    EXPECT_EQ(Indexes(elements), (QList<int>{0, 1, 4}));
    EXPECT_EQ(Indexes(components), (QList<int>{2, 3}));
    EXPECT_GE(points.Count(), 3);
    EXPECT_GE(componentPoints.Count(), 2);
}

// The paths at 0 to 3 have zero, one, two and three points. The repairs run from the narrowest to
// the widest, because each needs something left that the one before must spare.
TEST(OutlineElementsChecksTest, SmallPathsAndOpenContours) {
    TOutlineElements list(nullptr);
    list.AddPath(bcQuadraticTTF);
    AddPolygon(list, {0, 0});
    AddPolygon(list, {0, 0, 1, 1});
    AddPolygon(list, {0, 0, 1, 1, 2, 0});
    TElementSelection sel;
    EXPECT_TRUE(list.NeedsRemoveContoursWithOneAndTwoPoints(sel));
    EXPECT_EQ(Indexes(sel), (QList<int>{0, 1, 2}));
    // Two elements go here, as the path with no points is deleted along with the one that has a
    // single point. The two-point path stays until the next repair.
    EXPECT_TRUE(list.DeleteSinglePointContours());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.DeleteSinglePointContours());
    EXPECT_TRUE(list.RemoveContoursWithOneAndTwoPoints());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.DeleteOpenContours());
    list[0]->ToggleOpenContour();
    EXPECT_TRUE(list.DeleteOpenContours());
    EXPECT_EQ(list.Count(), 0);
}

// The elements are A, an empty glyph, A at half width, A moved far right and a triangle, at 0 to
// 4. Only a component can be an empty composite or scaled, so the triangle must never be reported.
TEST(OutlineElementsChecksTest, EmptyScaledAndOutOfBoundsComponents) {
    TTestFont font;
    auto* space = font.Add("space");
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 10, 10);
    TOutlineElements list(nullptr);
    AddComponentOf(list, a);
    AddComponentOf(list, space);
    AddComponentOf(list, a)->Component().xScale = 0.5;
    AddComponentOf(list, a, 40000);
    AddPolygon(list, {0, 0, 1, 1, 2, 0});
    TElementSelection sel;
    EXPECT_TRUE(list.CheckEmptyComposites(sel));
    EXPECT_EQ(Indexes(sel), QList<int>{1});
    // The selection still holds index 1 from the check before. Expecting just 2 shows that the old
    // content is dropped and not added to.
    EXPECT_TRUE(list.CheckScaledComponents(&sel));
    EXPECT_EQ(Indexes(sel), QList<int>{2});
    EXPECT_TRUE(list.ContainsScaledComponent());
    // An x offset of 40000 is beyond 32767, the largest signed 16-bit value a TrueType coordinate
    // can have. One of the five elements goes, and the empty component then leaves as the fourth.
    list.ProcessElementsOutOfBounds();
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.RemoveEmptyComponents());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.CheckEmptyComposites(sel));
}

// Covers one point too many and one too few: a corner point on a straight edge that can go, and a
// curve whose top has no on-curve point.
TEST(OutlineElementsChecksTest, RedundantPointsAndExtremes) {
    TOutlineElements list(nullptr);
    AddPolygon(list, {0, 0, 0, 50, 0, 100, 100, 100, 100, 0});  // (0, 50) lies on a straight edge
    TOutlinePath* arch = list.AddPath(bcQuadraticTTF);
    arch->Contour().AddNewPointDouble(200, 0, true);
    arch->Contour().AddNewPointDouble(250, 100, false);
    arch->Contour().AddNewPointDouble(300, 0, true);
    TPointSelection redundant, suspicious;
    EXPECT_TRUE(list.CheckRedundantPoints(redundant, suspicious, false, false, 1, 1));
    ASSERT_GE(redundant.Count(), 1);
    EXPECT_EQ(redundant[0].ElementIndex, 0);
    EXPECT_EQ(redundant[0].PointIndex, 1);
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    list.SetListener(&listHeard);
    // Only (0, 50) leaves the first contour, taking it from five points to four. The listener
    // hears one change for the whole call.
    EXPECT_TRUE(list.RemoveRedundantPoints(false, false, 1, 1));
    EXPECT_EQ(list[0]->AsPath()->Contour().Count(), 4);
    EXPECT_EQ(changes, 1);

    changes = 0;
    TCoordinateList extremes;
    const TDoubleRect box{0, 0, 300, 100};
    // With false as first argument the call only reports: it returns true because an extreme is
    // missing, but adds no point and sends no notification.
    EXPECT_TRUE(list.InsertOnCurveExtremePoints(false, &extremes, true, true, box));
    EXPECT_EQ(arch->Contour().Count(), 3);
    EXPECT_EQ(changes, 0);
    // The arch peaks at (250, 50), halfway along the curve. Splitting it there replaces one
    // control point by two and adds the on-curve top, so on, off, on becomes on, off, on, off, on:
    // five points.
    EXPECT_TRUE(list.InsertOnCurveExtremePoints(true, nullptr, true, true, box));
    EXPECT_EQ(arch->Contour().Count(), 5);
    EXPECT_EQ(changes, 1);
}

// Components that can't stay as references become contours of their own. The reversed one and the
// one with yScale 2.0 are decomposed (the F2Dot14 format of a component scale ends just below 2),
// the empty one vanishes, and the plain path and the plain component remain.
TEST(OutlineElementsChecksTest, ForceSupportedComponentsDecomposesReversedAndOversized) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* space = font.Add("space");
    AddRectCW(a->Elements(), 0, 0, 10, 10);
    auto* g = font.Add("g");
    TOutlineElements& list = g->Elements();
    AddComponentOf(list, a, 100)->Component().OppositeDirection = true;
    AddRectCW(list, 500, 0, 510, 10);
    AddComponentOf(list, space);
    AddComponentOf(list, a)->Component().yScale = 2.0;
    AddComponentOf(list, a, 7);
    EXPECT_TRUE(list.ForceSupportedComponents());
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0]->AsPath()->Contour().Items(0).Coordinate.X, 500);  // P first
    EXPECT_EQ(list[1]->AsComponent()->Component().offsetX, 7);
    // Decompositions at the end, last component first; the reversed one reversed.
    EXPECT_EQ(list[2]->AsPath()->Contour().Items(1).Coordinate.Y, 20);
    const TContour& reversed = list[3]->AsPath()->Contour();
    // The reversed contour keeps its first point: (100, 0), (100, 10), (110, 10), (110, 0) becomes
    // (100, 0), (110, 0), (110, 10), (100, 10). That is why point 0 still has x 100 and point 1
    // has 110.
    EXPECT_EQ(reversed.Items(0).Coordinate.X, 100);
    EXPECT_EQ(reversed.Items(1).Coordinate.X, 110);  // CW (l,b)(l,t)(r,t)(r,b) turned
    EXPECT_FALSE(list.ForceSupportedComponents());
}

// A component can be placed by laying one of its points on a point of the elements before it. The
// repair turns that into a plain offset, parent point minus own point, and sets AreXYValues so
// that the offset counts from then on.
TEST(OutlineElementsChecksTest, FixAllNotAreXYValuesPlacesByMatchedPoints) {
    TTestFont font;
    auto* a = font.Add("A");
    AddPolygon(a->Elements(), {0, 0, 0, 50, 50, 50, 100, 50});  // point 3 is (100, 50)
    auto* b = font.Add("B");
    AddPolygon(b->Elements(), {10, 0, 20, 0, 20, 10});  // point 0 is (10, 0)
    auto* g = font.Add("g");
    AddComponentOf(g->Elements(), a);
    TCompositeMember& m = AddComponentOf(g->Elements(), b)->Component();
    m.AreXYValues = false;
    m.Match1 = 3;
    m.Match2 = 0;
    // Parent point 3 is (100, 50) and B's point 0 is (10, 0), so the offset becomes (90, 50).
    g->Elements().FixAllNotAreXYValues();
    EXPECT_TRUE(m.AreXYValues);
    EXPECT_EQ(m.offsetX, 90);
    EXPECT_EQ(m.offsetY, 50);

    m.AreXYValues = false;
    m.offsetX = 1;
    m.offsetY = 2;
    m.Match1 = 7;  // A and B have seven points between them: no point 7
    // A point number out of range can't be resolved. The component still changes to offset
    // placement, but keeps the offsets it already had.
    g->Elements().FixAllNotAreXYValues();
    EXPECT_TRUE(m.AreXYValues);
    EXPECT_EQ(m.offsetX, 1);
    EXPECT_EQ(m.offsetY, 2);

    // A parent point beyond 127 (a signed byte would wrap) is found.
    auto* big = font.Add("big");
    TOutlinePath* p = big->Elements().AddPath(bcQuadraticTTF);
    for (int i = 0; i < 200; ++i) p->Contour().AddNewPoint(i, i % 2, true);
    auto* h = font.Add("h");
    AddComponentOf(h->Elements(), big);
    TCompositeMember& n = AddComponentOf(h->Elements(), b)->Component();
    n.AreXYValues = false;
    n.Match1 = 150;
    n.Match2 = 0;
    // Point 150 of the big glyph is (150, 0), as even points have y 0. Less B's (10, 0) this gives
    // (140, 0).
    h->Elements().FixAllNotAreXYValues();
    EXPECT_EQ(n.offsetX, 140);
    EXPECT_EQ(n.offsetY, 0);
}

// The directions we find on real glyphs agree with the sign of fontTools' AreaPen
// (positive for counter-clockwise contours), and no outline of a well-made TrueType
// font has a contour running the wrong way.
TEST(OutlineElementsChecksTest, DirectionAgreesWithAreaPenOnDejaVu) {
    if (!QFile::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) GTEST_SKIP();
    // The script sends, for each glyph, the raw points with their on-curve bit and one signed area
    // per contour. A new AreaPen at every moveTo keeps the areas apart; a single pen would add
    // them up, and holes would cancel against outer contours. It reads endPtsOfContours, so the
    // names must be those of simple glyphs.
    const char* script = R"PY(
import json
from fontTools.ttLib import TTFont
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.recordingPen import RecordingPen
font = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
glyf = font['glyf']
gs = font.getGlyphSet()
out = {}
for name in ['O', 'o', 'B', 'a', 'e', 'eight', 'A', 'R', 'g', 'percent', 'Q', 'at', 'zero', 'D']:
    g = glyf[name]
    contours, areas = [], []
    start = 0
    for end in g.endPtsOfContours:
        contours.append([[g.coordinates[i][0], g.coordinates[i][1], bool(g.flags[i] & 1)] for i in range(start, end + 1)])
        start = end + 1
    rec = RecordingPen()
    gs[name].draw(rec)
    pen = None
    for op, args in rec.value:
        if op == 'moveTo':
            pen = AreaPen()
        getattr(pen, op)(*args)
        if op in ('closePath', 'endPath'):
            areas.append(pen.value)
    out[name] = {'contours': contours, 'areas': areas}
print(json.dumps(out))
)PY";
    const QString output = PythonOutput(QString::fromUtf8(script), QString());
    const QJsonObject glyphs = QJsonDocument::fromJson(output.toUtf8()).object();
    // Output that is not valid JSON parses to an empty object, so the test stops here and shows
    // the raw text.
    ASSERT_EQ(glyphs.size(), 14) << output.toStdString();
    int judged = 0;
    for (const QString& name : glyphs.keys()) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject g = glyphs[name].toObject();
        TOutlineElements list(nullptr);
        for (const QJsonValue& c : g["contours"].toArray()) {
            TOutlinePath* path = list.AddPath(bcQuadraticTTF);
            for (const QJsonValue& p : c.toArray())
                path->Contour().AddNewPointDouble(p[0].toDouble(), p[1].toDouble(), p[2].toBool());
        }
        const QJsonArray areas = g["areas"].toArray();
        // Areas and contours are paired by index below, so the counts must agree before the loop
        // runs.
        ASSERT_EQ(areas.size(), list.Count());
        EXPECT_EQ(Wrong(list), QList<int>{});
        for (int i = 0; i < list.Count(); ++i) {
            // A contour may get neither direction; it is then not compared and not counted in
            // judged.
            const TContourDirection d = list[i]->AsPath()->Contour().ContourDirectionTmp();
            const double area = areas[i].toDouble();
            if (d == cdClockwise) {
                EXPECT_LT(area, 0) << i;
                ++judged;
            } else if (d == cdCounterClockwise) {
                EXPECT_GT(area, 0) << i;
                ++judged;
            }
        }
        // Reversing every contour makes every closed contour wrong.
        list.ChangeContourDirections();
        EXPECT_EQ(Wrong(list).size(), list.Count());
    }
    // Without this lower bound the test would pass even if no contour had been given a direction.
    EXPECT_GT(judged, 20);
}

} // namespace
} // namespace vellumite
