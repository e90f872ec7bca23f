/*
 * Checks the editing and picking operations of an outline's element list: decomposing, moving,
 * hollowing, splitting and dragging segments, deleting and moving points with undo records, hit
 * testing, selections and transformations. Each test fills a list with simple rectangles, polygons
 * or components whose coordinates make the expected numbers easy to work out. Where notifications
 * matter, a listener counts them, so that an operation without effect can be told from one that
 * changed something. The undo streams are either compared byte by byte or read back and checked
 * against a snapshot taken before the edit.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fontdata/stream_helper.h"
#include "glyph_test_font.h"

namespace vellumite {
namespace {

using testing::AddComponentOf;
using testing::AddPolygon;
using testing::AddRectCCW;
using testing::AddRectCW;
using testing::Indexes;
using testing::Bytes;
using testing::TTestFont;

TEST(OutlineElementsEditTest, DecomposeElementAppendsThePaths) {
    TTestFont font;
    auto* k = font.Add("K");
    AddRectCW(k->Elements(), 0, 0, 10, 10);
    AddRectCW(k->Elements(), 20, 0, 30, 10);
    auto* g = font.Add("g");
    AddComponentOf(g->Elements(), k, 100);
    AddRectCW(g->Elements(), 500, 0, 510, 10);
    g->Elements().DecomposeElement(0);
    ASSERT_EQ(g->Elements().Count(), 3);
    // The component leaves index 0, so the rectangle that stood behind it moves to the front and
    // the new paths follow it.
    EXPECT_EQ(g->Elements()[0]->AsPath()->Contour().Items(0).Coordinate.X, 500);
    EXPECT_EQ(g->Elements()[1]->AsPath()->Contour().Items(0).Coordinate.X, 100);
    // The component's offset of 100 is added to the second rectangle's left edge, 20 + 100 = 120,
    // and the two paths keep their order.
    EXPECT_EQ(g->Elements()[2]->AsPath()->Contour().Items(0).Coordinate.X, 120);
}

TEST(OutlineElementsEditTest, DecomposeSelectedComponentsPlacesReversesAndSelects) {
    TTestFont font;
    auto* k = font.Add("K");
    AddRectCW(k->Elements(), 0, 0, 10, 10);
    auto* g = font.Add("g");
    AddComponentOf(g->Elements(), k, 100)->Component().OppositeDirection = true;
    AddRectCW(g->Elements(), 500, 0, 510, 10);
    AddComponentOf(g->Elements(), k, 300);
    TElementSelection sel;
    sel.AddSelection(0);
    sel.AddSelection(1);  // a path: not decomposed
    g->Elements().DecomposeSelectedComponents(sel);
    // The list goes from component, rectangle, component to rectangle, component, path. The
    // component that was not selected stays a component, and the new path goes to the end.
    ASSERT_EQ(g->Elements().Count(), 3);
    EXPECT_EQ(g->Elements()[0]->AsPath()->Contour().Items(0).Coordinate.X, 500);
    EXPECT_TRUE(g->Elements()[1]->AsComponent());
    const TOutlinePath* placed = g->Elements()[2]->AsPath();
    ASSERT_NE(placed, nullptr);
    // The new path arrives selected while the selected rectangle's own mark is not set, so an
    // editor can go on with just the decomposed parts.
    EXPECT_TRUE(placed->Selected());
    EXPECT_FALSE(g->Elements()[0]->Selected());
    EXPECT_EQ(placed->Contour().Items(0).Coordinate.X, 100);
    EXPECT_EQ(placed->Contour().Items(1).Coordinate.X, 110);  // reversed: (100,0) (110,0) ...
    // The source rectangle runs in the common direction. Placing it through a component with
    // OppositeDirection turns it, and the path has to carry that in its point order because the
    // component's flag is gone.
    EXPECT_FALSE(placed->Contour().CommonDirection());
}

TEST(OutlineElementsEditTest, MoveGlyphMovesEveryComponentOfIt) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    TOutlineElements list(nullptr);
    AddComponentOf(list, a, 1);
    AddComponentOf(list, b, 2);
    AddComponentOf(list, a, 3);
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    list.SetListener(&listHeard);
    list.MoveGlyph(a, 10, -5);
    // Each component that moves notifies on its own, so two components of A give two
    // notifications.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list[0]->AsComponent()->Component().offsetX, 11);
    EXPECT_EQ(list[0]->AsComponent()->Component().offsetY, -5);
    // The component of B stays where it was, although it stands between the two that move.
    EXPECT_EQ(list[1]->AsComponent()->Component().offsetX, 2);
    EXPECT_EQ(list[2]->AsComponent()->Component().offsetX, 13);
}

TEST(OutlineElementsEditTest, MakeHollowBuildsABand) {
    // Each edge is moved by half the size in whole numbers, rounded down: 10 gives 5 and 5 gives
    // 2, not 2.5.
    for (const auto& [size, grow] : {std::pair{10, 5}, {5, 2}}) {
        SCOPED_TRACE(size);
        TOutlineElements list(nullptr);
        AddRectCW(list, 0, 0, 100, 100);
        list.MakeHollow(size, size);
        ASSERT_EQ(list.Count(), 2);
        // The widened contour comes first in the list and the narrowed one follows it.
        const TContour& outer = list[0]->AsPath()->Contour();
        const TContour& inner = list[1]->AsPath()->Contour();
        const TDoubleRect o = outer.CalculateFullBoundingBox();
        const TDoubleRect i = inner.CalculateFullBoundingBox();
        EXPECT_NEAR(o.Left, -grow, 1e-6);
        EXPECT_NEAR(o.Right, 100 + grow, 1e-6);
        EXPECT_NEAR(i.Left, grow, 1e-6);
        // Top is the smaller y value in these boxes, so the narrowed contour has its Top at the
        // grow distance and its Bottom at 100 minus that.
        EXPECT_NEAR(i.Top, grow, 1e-6);
        EXPECT_NEAR(i.Bottom, 100 - grow, 1e-6);
        EXPECT_TRUE(outer.CommonDirection());
        // The inner contour has to run against the outer one to cut a hole; with equal directions
        // the band would be filled under the nonzero rule.
        EXPECT_FALSE(inner.CommonDirection());
        TElementSelection wrong;
        EXPECT_FALSE(list.CheckContourDirection(wrong, nullptr));
    }
    // A source running against the common direction is turned first.
    TOutlineElements list(nullptr);
    AddRectCCW(list, 0, 0, 100, 100);
    list.MakeHollow(10, 10);
    // The source ran the other way, yet the outer contour ends up in the common direction and
    // still grows outwards, from 0 to -5. Without the turn, growing and shrinking would trade
    // places.
    EXPECT_TRUE(list[0]->AsPath()->Contour().CommonDirection());
    EXPECT_NEAR(list[0]->AsPath()->Contour().CalculateFullBoundingBox().Left, -5, 1e-6);
}

TEST(OutlineElementsEditTest, OptimizeSelectedContoursChecksIndexes) {
    TTestFont font;
    auto* a = font.Add("A");
    TOutlineElements list(nullptr);
    AddPolygon(list, {0, 0, 0, 50, 0, 100, 100, 100, 100, 0});
    AddComponentOf(list, a);
    TElementSelection sel;
    sel.AddSelection(1);
    list.OptimizeSelectedContours(sel);  // a component ignores it
    // The list has two elements, so index 2 is one past the end. Here a bad index throws, unlike
    // in DoDeletePoints, which skips it.
    sel.AddSelection(2);
    EXPECT_THROW(list.OptimizeSelectedContours(sel), EArgumentOutOfRangeException);
}

TEST(OutlineElementsEditTest, SplitOnlyTheFirstPathUnderThePosition) {
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 100, 100);
    AddRectCW(list, 100, 0, 200, 100);
    TPointSelection sel;
    // An entry left from an earlier selection, which the call has to drop before it adds its own.
    sel.AddSelection(7, 7);
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    list.SetListener(&listHeard);
    // The position lies on the edge x = 100 that both rectangles share, so either could be split.
    // The first in list order is taken and the walk ends there.
    list.SplitContourSegmentAtPos({100, 50}, 1, sel);
    ASSERT_EQ(sel.Count(), 1);
    EXPECT_EQ(sel[0].ElementIndex, 0);
    const TContour& first = list[0]->AsPath()->Contour();
    ASSERT_EQ(first.Count(), 5);
    // The selection names the inserted point by its index in the contour after the split, so it
    // can be used directly to look the point up.
    EXPECT_EQ(first.Items(sel[0].PointIndex).Coordinate.X, 100);
    EXPECT_NEAR(first.Items(sel[0].PointIndex).Coordinate.Y, 50, 1e-6);
    EXPECT_EQ(list[1]->AsPath()->Contour().Count(), 4);
    EXPECT_EQ(changes, 1);
    // Nowhere near a segment: nothing selected, nothing changed.
    list.SplitContourSegmentAtPos({50, 50}, 1, sel);
    EXPECT_EQ(sel.Count(), 0);
    EXPECT_EQ(changes, 1);
}

TEST(OutlineElementsEditTest, SegmentDragChangesTheFirstPathOnly) {
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 100, 100);
    TOutlinePath* p = list.AddPath(bcQuadraticTTF);
    p->Contour().AddNewPointDouble(200, 0, true);
    // With this control point the curve passes through (250, 25) at its middle: y = 0.25 * 0 + 0.5
    // * 50 + 0.25 * 0 = 25. That is where the drag below takes hold.
    p->Contour().AddNewPointDouble(250, 50, false);
    p->Contour().AddNewPointDouble(300, 0, true);
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    list.SetListener(&listHeard);
    list.PerformSegmentMove({250, 25}, {250, 60}, 2);
    EXPECT_EQ(changes, 1);
    // Dragging the segment is done by moving its control point, as the curve itself has no point
    // at the place that was grabbed.
    EXPECT_NE(p->Contour().Items(1).Coordinate.Y, 50);
    // No segment lies within reach of this position, so the contours stay as they are and the
    // listener is not called.
    list.PerformSegmentMove({1000, 1000}, {0, 0}, 2);
    EXPECT_EQ(changes, 1);
}

TEST(OutlineElementsEditTest, DeletedPointsRecord) {
    TTestFont font;
    auto* a = font.Add("A");
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 100, 100);
    AddComponentOf(list, a);
    AddRectCW(list, 200, 0, 300, 100);
    AddPolygon(list, {400, 0, 400, 100, 500, 100, 500, 0, 450, -10});
    // The contours are saved before the deletion, because the record must hold them with all their
    // points.
    TMemoryStream before;
    list[0]->AsPath()->Contour().SaveToStream(before);
    TMemoryStream beforeSome;
    list[3]->AsPath()->Contour().SaveToStream(beforeSome);
    TPointSelection sel;
    // All four points of the first path are selected, but just one of the five in the last path,
    // so the two cases get different entries in the record.
    for (int k = 0; k < 4; ++k) sel.AddSelection(0, k);
    sel.AddSelection(3, 4);
    sel.AddSelection(9, 0);  // no such element: skipped
    TMemoryStream undo;
    list.DoDeletePoints(sel, false, 1, &undo);
    QByteArray expected;
    // The count covers the elements as they were before the deletion, including the path that is
    // about to disappear.
    const int32_t count = 4;
    expected.append(reinterpret_cast<const char*>(&count), 4);
    // Each element has a tag byte: 2 for a path that was removed, 1 for a path that lost some
    // points, both followed by the old contour, and 0 for an element that was not touched, with
    // nothing after it.
    expected.append('\x02').append(Bytes(before));
    // The two zero bytes stand for the component and for the rectangle without selected points.
    // Passing a char matters here, since a string literal of this content would append nothing.
    expected.append('\x00');
    expected.append('\x00');
    expected.append('\x01').append(Bytes(beforeSome));
    EXPECT_EQ(Bytes(undo), expected);
    // The emptied path is removed from the list, so the component moves up to index 0 and the
    // polygon, now with 5 - 1 = 4 points, to index 2.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list[0]->AsComponent());
    EXPECT_EQ(list[2]->AsPath()->Contour().Count(), 4);

    // Without an undo record a path losing all its points stays, empty.
    TOutlineElements plain(nullptr);
    AddRectCW(plain, 0, 0, 100, 100);
    TPointSelection all;
    for (int k = 0; k < 4; ++k) all.AddSelection(0, k);
    plain.DoDeletePoints(all, false, 1, nullptr);
    ASSERT_EQ(plain.Count(), 1);
    EXPECT_EQ(plain[0]->AsPath()->Contour().Count(), 0);
    // Removing the empty path is a separate step here, so its index stays valid until this call.
    plain.DeleteInvalidElements();
    EXPECT_EQ(plain.Count(), 0);
}

TEST(OutlineElementsEditTest, MovedPointsRecordListsEveryMovedPointBeforeTheMove) {
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 100, 100);
    // A smooth cubic point between two handles.
    TOutlinePath* p = list.AddPath(bcCubicCFF);
    TContour& c = p->Contour();
    c.AddNewPointDouble(200, 0, true);
    c.AddNewPointDouble(200, 50, false);
    c.AddNewPointDouble(230, 100, false);
    // The handles at (230, 100) and (290, 100) lie on one line with this point and 30 units to
    // either side, so the joint is smooth in both direction and speed.
    c.AddNewPointDouble(260, 100, true);
    c.AddNewPointDouble(290, 100, false);
    c.AddNewPointDouble(320, 50, false);
    c.AddNewPointDouble(320, 0, true);
    // The snapshot is keyed by element and point index, the same pair the undo record stores for
    // each point.
    std::map<std::pair<int, int>, TCoordinatePoint> before;
    for (int e = 0; e < list.Count(); ++e)
        for (int k = 0; k < list[e]->AsPath()->Contour().Count(); ++k)
            before[{e, k}] = list[e]->AsPath()->Contour().Items(k).Coordinate;
    TPointSelection sel;
    sel.AddSelection(1, 3);
    TMemoryStream undo;
    // One point is selected, but keeping the joint smooth may move its neighbours as well. The
    // record has to list those too, or undoing would leave them displaced.
    list.DoMovePoints(sel, 0, 20, {paKeepG1, paKeepC1}, &undo);
    // Writing leaves the stream at its end, so a reader has to go back to the start first.
    EXPECT_EQ(undo.Position(), undo.Size());
    undo.SetPosition(0);
    TStreamHelper h(undo);
    // The record starts with the number of entries. Each entry holds the element index, the point
    // index and the whole point as it was before the move.
    const int32_t n = h.ReadInteger();
    EXPECT_GE(n, 1);
    std::set<std::pair<int, int>> listed;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t e = h.ReadInteger();
        const int32_t k = h.ReadInteger();
        TTrueTypePoint point;
        point.LoadFromStream(undo);
        listed.insert({e, k});
        const TCoordinatePoint old = before[std::make_pair(e, k)];
        EXPECT_EQ(point.Coordinate.X, old.X);
        EXPECT_EQ(point.Coordinate.Y, old.Y);
    }
    // Reading ends exactly at the end of the stream, so the count and the entries agree and
    // nothing is left over.
    EXPECT_EQ(undo.Position(), undo.Size());
    EXPECT_TRUE(listed.count({1, 3}));
    int moved = 0;
    for (const auto& [key, point] : before) {
        const TCoordinatePoint now = list[key.first]->AsPath()->Contour().Items(key.second).Coordinate;
        if (now.IsEqual(point)) continue;
        ++moved;
        // This checks the other direction: every point that differs from the snapshot must be in
        // the record. The record may also name points that ended up unmoved.
        EXPECT_TRUE(listed.count(key)) << key.first << "," << key.second;
    }
    EXPECT_GE(moved, 1);
    EXPECT_EQ(list[1]->AsPath()->Contour().Items(3).Coordinate.Y, 120);
}

TEST(OutlineElementsEditTest, ElementsAtPosInnermostFirst) {
    // Both list orders are tried to show that the result follows the nesting of the shapes and not
    // their position in the list.
    for (bool bigFirst : {true, false}) {
        TOutlineElements list(nullptr);
        if (bigFirst) AddRectCW(list, 0, 0, 100, 100);
        AddRectCCW(list, 40, 40, 60, 60);
        if (!bigFirst) AddRectCW(list, 0, 0, 100, 100);
        TElementSelection sel;
        EXPECT_TRUE(list.ElementsAtPos({50, 50}, 1, sel, {etPath, etComponent}));
        EXPECT_EQ(Indexes(sel), bigFirst ? (QList<int>{1, 0}) : (QList<int>{0, 1}));
        EXPECT_TRUE(list.ElementsAtPos({10, 10}, 1, sel, {etPath}));
        // Only the large rectangle contains (10, 10). The previous hits are gone, so the call
        // replaces the selection instead of adding to it.
        EXPECT_EQ(Indexes(sel), QList<int>{bigFirst ? 0 : 1});
        EXPECT_FALSE(list.ElementsAtPos({50, 50}, 1, sel, {etComponent}));
    }
    // Two crossing paths: the shorter outline first.
    TOutlineElements crossing(nullptr);
    AddRectCW(crossing, 50, 40, 300, 60);
    AddRectCW(crossing, 0, 0, 100, 100);
    TElementSelection sel;
    // Neither rectangle contains the other, so length decides: 2 * (250 + 20) = 540 for the first
    // and 4 * 100 = 400 for the second, which therefore comes first.
    EXPECT_TRUE(crossing.ElementsAtPos({75, 50}, 1, sel, {etPath}));
    EXPECT_EQ(Indexes(sel), (QList<int>{1, 0}));
}

TEST(OutlineElementsEditTest, ElementsAtPosHitsComponentsThroughTheirOutline) {
    TTestFont font;
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 100, 100);
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 1000, 1000);
    // The offset places the glyph's rectangle at 200 to 300 in both directions. A hit at (250,
    // 250) therefore has to take the placement into account, as the glyph's own outline ends at
    // 100.
    AddComponentOf(list, a, 200, 200);
    TElementSelection sel;
    EXPECT_TRUE(list.ElementsAtPos({250, 250}, 1, sel, {etPath, etComponent}));
    EXPECT_EQ(Indexes(sel), (QList<int>{1, 0}));
    EXPECT_TRUE(list.ElementsAtPos({150, 150}, 1, sel, {etPath, etComponent}));
    EXPECT_EQ(Indexes(sel), QList<int>{0});
}

TEST(OutlineElementsEditTest, PointsInRectangleAndContour) {
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 100, 100);
    AddRectCW(list, 200, 0, 300, 100);
    TPointSelection a, b;
    EXPECT_TRUE(list.PointsInRectangle({0, 0, 200, 50}, a));
    // The corners are given in the opposite order, as when a selection frame is dragged backwards,
    // and must select the same points in the same order.
    EXPECT_TRUE(list.PointsInRectangle({200, 50, 0, 0}, b));  // right to left
    ASSERT_EQ(a.Count(), 3);                                   // (0,0), (100,0) and (200,0) on the edges
    ASSERT_EQ(b.Count(), a.Count());
    for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(a[i], b[i]);
    TContour probe(bcQuadraticTTF);
    // The probe spans 150 to 350 in x and -10 to 110 in y, so it encloses all four points of the
    // second rectangle and none of the first.
    for (auto [x, y] : {std::pair{150, -10}, {150, 110}, {350, 110}, {350, -10}}) probe.AddNewPoint(x, y, true);
    TPointSelection c;
    EXPECT_TRUE(list.PointsInContour(probe, c));
    EXPECT_EQ(c.Count(), 4);
    EXPECT_EQ(c[0].ElementIndex, 1);
    EXPECT_TRUE(list.PointOnOutline({100, 50}, 0.5));
    // This position lies halfway between the rectangles, 50 units from the nearest edge and so far
    // outside the tolerance of 0.5.
    EXPECT_FALSE(list.PointOnOutline({150, 50}, 0.5));
}

TEST(OutlineElementsEditTest, ElementsInContourAndSelections) {
    TOutlineElements empty(nullptr);
    TContour probe(bcQuadraticTTF);
    for (auto [x, y] : {std::pair{-10, -10}, {-10, 150}, {150, 150}, {150, -10}}) probe.AddNewPoint(x, y, true);
    // The last argument asks whether all elements lie inside, which holds for an empty list; with
    // false the question is whether at least one does, which cannot hold. The selection may be
    // null when just the answer is wanted.
    EXPECT_TRUE(empty.ElementsInContour(probe, nullptr, true));
    EXPECT_FALSE(empty.ElementsInContour(probe, nullptr, false));
    TTestFont font;
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 10, 10);
    TOutlineElements list(nullptr);
    AddRectCW(list, 0, 0, 100, 100);
    AddComponentOf(list, a, 20, 20);
    AddRectCW(list, 200, 0, 300, 100);
    TElementSelection inside;
    EXPECT_TRUE(list.ElementsInContour(probe, &inside, false));
    EXPECT_FALSE(list.ElementsInContour(probe, nullptr, true));
    // The component's glyph is placed at 20 to 30 and so lies inside the probe, which ends at 150.
    // The rectangle starting at 200 does not.
    EXPECT_EQ(Indexes(inside), (QList<int>{0, 1}));
    list[0]->MarkSelected();
    list[1]->MarkSelected();
    TElementSelection sel;
    sel.AddSelection(7);
    // The selection is rebuilt from the marks on the elements, so the stale index 7 disappears and
    // the two marked elements take its place.
    list.UpdateSelection(sel);
    EXPECT_EQ(Indexes(sel), (QList<int>{0, 1}));
    sel.AddSelection(2);
    sel.AddSelection(9);
    const TElementSelectionInfo info = list.SelectionInfo(sel);
    // The selection now names 0, 1, 2 and 9. Elements 0 and 2 are paths, 1 is a component, and 9
    // does not exist and is not counted.
    EXPECT_EQ(info.SelectedContours, 2);
    EXPECT_EQ(info.SelectedComponents, 1);
}

TEST(OutlineElementsEditTest, TransformationsForwardToEveryElement) {
    TTestFont font;
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 10, 10);
    TOutlineElements list(nullptr);
    AddRectCW(list, 10, 10, 20, 20);
    AddComponentOf(list, a, 5, 0);
    TCM scale;
    SetIdentityMatrix(scale);
    MatrixScale(scale, 2, 2);
    list.TransMatrix(scale);
    EXPECT_EQ(list[0]->AsPath()->Contour().Items(0).Coordinate.X, 20);
    // A component takes the transformation into its own matrix, with the offset going from 5 to 10
    // and the scale from 1 to 2. The glyph it refers to is shared and must stay as it is.
    EXPECT_EQ(list[1]->AsComponent()->Component().offsetX, 10);
    EXPECT_EQ(list[1]->AsComponent()->Component().xScale, 2);
    const TBoundingRects boxes = list.CalcBoundings(0);
    EXPECT_EQ(boxes.BoundingBoxPoint.Left, 10);
    // The path now spans 20 to 40. The component's 10 units are doubled and moved by 10, giving 10
    // to 30, so the joint box runs from 10 to 40 in x and starts at y = 0.
    EXPECT_EQ(boxes.BoundingBoxPoint.Right, 40);
    EXPECT_EQ(boxes.BoundingBoxPoint.Top, 0);
    list.ChangeContourDirections();
    // A component has no points of its own to reverse, so changing its direction is recorded in
    // this flag.
    EXPECT_TRUE(list[1]->AsComponent()->Component().OppositeDirection);
    // Each element about the left-bottom corner of its own box.
    TOutlineElements solo(nullptr);
    AddRectCW(solo, 10, 10, 20, 20);
    AddRectCW(solo, 100, 0, 110, 10);
    TCM half;
    SetIdentityMatrix(half);
    MatrixScale(half, 0.5, 0.5);
    solo.TransMatrixSolo(half, ckLeftBottom);
    const TDoubleRect b0 = solo[0]->AsPath()->Contour().CalculateFullBoundingBox();
    const TDoubleRect b1 = solo[1]->AsPath()->Contour().CalculateFullBoundingBox();
    EXPECT_DOUBLE_EQ(b0.Left, 15);
    EXPECT_DOUBLE_EQ(b0.Right, 20);
    EXPECT_DOUBLE_EQ(b1.Left, 150);
    EXPECT_DOUBLE_EQ(b1.Top, 0);
}

} // namespace
} // namespace vellumite
