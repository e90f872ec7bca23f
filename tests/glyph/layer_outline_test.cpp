// The layer outline: its type, the maxp counts, the cached boxes, the .notdef box,
// conversions of components into paths, transformations that take the anchors along,
// the hinting block and the project and exchange records of every version it reads.
#include <gtest/gtest.h>

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "layer_test_support.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Writes one "x,y" per point with an "o" after off-curve ones, so an off-curve (0,10) reads
// "0,10o". Comparing strings checks the order, the coordinates and the curve flags at once.
QString PointsOf(const TContour& aContour) {
    QStringList out;
    for (const TTrueTypePoint& p : aContour.Points())
        out << QStringLiteral("%1,%2%3").arg(p.Coordinate.X).arg(p.Coordinate.Y).arg(p.OnCurve ? "" : "o");
    return out.join(QLatin1Char(' '));
}

// The order is left, top, right, bottom, where top is the smaller y: a rectangle from (0,0) to
// (100,50) reads "0 0 100 50". Default number formatting keeps six significant digits.
QString BoxOf(const TDoubleRect& r) { return QStringLiteral("%1 %2 %3 %4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom); }

// A: a simple square; B: a composite of A moved by (10, 0); E: empty; the layer under
// test belongs to glyph L.
struct TFixture {
    TTestFont font;
    TTestGlyph* a;
    TTestGlyph* b;
    TTestGlyph* e;
    TTestGlyph* l;
    // Declared after the font, so it is destroyed first, while the font and the glyph it was given
    // still exist.
    std::unique_ptr<TTestLayer> layer;
    TFixture() {
        a = font.Add(QStringLiteral("A"));
        b = font.Add(QStringLiteral("B"));
        e = font.Add(QStringLiteral("E"));
        l = font.Add(QStringLiteral("L"));
        AddRectCW(a->Elements(), 0, 0, 100, 200);
        // A spans 0 to 100 in x, so B shows it from 10 to 110. Later expectations add this 10 to
        // the offset of the component that uses B.
        AddComponentOf(b->Elements(), a, 10, 0);
        layer = std::make_unique<TTestLayer>(l, &font);
    }
    // This is the layer's outline and not the one glyph L holds itself, so elements added here do
    // not appear in l->Elements().
    TOutlineBase& Outline() { return layer->fOutline; }
};

} // namespace

// With no elements the counts, the depth and the box are zero, and asking for them needs no
// special case.
TEST(LayerOutline, EmptyOutline) {
    TFixture f;
    EXPECT_EQ(f.Outline().GlyphType(), gtEmpty);
    EXPECT_TRUE(f.Outline().IsEmpty());
    EXPECT_FALSE(f.Outline().HasOutlines());
    EXPECT_EQ(f.Outline().NumberOfPoints(), 0);
    EXPECT_EQ(f.Outline().NumberOfContours(), 0);
    EXPECT_EQ(f.Outline().NumberOfComponentsElements(), 0);
    EXPECT_EQ(f.Outline().NumberOfCompositePoints(), 0);
    EXPECT_EQ(f.Outline().NumberOfCompositeContours(), 0);
    EXPECT_EQ(f.Outline().NumberOfComponentDepth(), 0);
    EXPECT_EQ(BoxOf(f.Outline().BoundingBox()), QStringLiteral("0 0 0 0"));
}

TEST(LayerOutline, TypesByElementKinds) {
    TFixture f;
    f.Outline().Elements().AddPath(bcQuadraticTTF);  // a path of no points
    // The type follows the kinds of elements and not their points, so even a path without points
    // makes the outline simple.
    EXPECT_EQ(f.Outline().GlyphType(), gtSimple);
    EXPECT_TRUE(f.Outline().HasOutlines());
    EXPECT_TRUE(f.Outline().HasContours());
    EXPECT_FALSE(f.Outline().HasComposites());
    AddComponentOf(f.Outline().Elements(), f.a);
    EXPECT_EQ(f.Outline().GlyphType(), gtHybrid);
    EXPECT_TRUE(f.Outline().HasContours());
    EXPECT_TRUE(f.Outline().HasComposites());
    // Element 0 is the path, so the component is what remains.
    f.Outline().Elements().Delete(0);
    EXPECT_EQ(f.Outline().GlyphType(), gtComposite);
    EXPECT_FALSE(f.Outline().HasContours());
}

// A component alone is not enough: the question is passed on to the glyph it uses, through as many
// levels as it takes to reach a contour.
TEST(LayerOutline, CompositeOfEmptyGlyphsHasNoOutlines) {
    TFixture f;
    AddComponentOf(f.Outline().Elements(), f.e);
    EXPECT_FALSE(f.Outline().HasOutlines());
    AddComponentOf(f.Outline().Elements(), f.b);  // B has outlines through A
    EXPECT_TRUE(f.Outline().HasOutlines());
}

TEST(LayerOutline, MaxpCountsAndDepth) {
    TFixture f;
    AddRectCW(f.Outline().Elements(), 0, 0, 5, 5);
    AddPolygon(f.Outline().Elements(), {0, 0, 1, 1, 2, 0});
    // Four points of the rectangle and three of the triangle.
    EXPECT_EQ(f.Outline().NumberOfPoints(), 7);
    EXPECT_EQ(f.Outline().NumberOfContours(), 2);
    f.Outline().Elements().Clear();

    AddComponentOf(f.Outline().Elements(), f.a);
    EXPECT_EQ(f.Outline().NumberOfComponentDepth(), 1);
    EXPECT_EQ(f.Outline().NumberOfCompositePoints(), 4);
    EXPECT_EQ(f.Outline().NumberOfCompositeContours(), 1);
    AddComponentOf(f.Outline().Elements(), f.b, 5, 0);
    EXPECT_EQ(f.Outline().NumberOfComponentsElements(), 2);
    // The deepest chain counts, here from the outline to B and on to A.
    EXPECT_EQ(f.Outline().NumberOfComponentDepth(), 2);
    // Each use of A counts again: 4 points directly and 4 through B, and likewise 1 + 1 contours.
    EXPECT_EQ(f.Outline().NumberOfCompositePoints(), 8);
    EXPECT_EQ(f.Outline().NumberOfCompositeContours(), 2);
    // The outline's own counts leave out what its components bring in.
    EXPECT_EQ(f.Outline().NumberOfPoints(), 0);
}

// X uses Y and Y uses X, so a walk that follows components without a limit would never return. The
// depth is only required to be at least 1, since the exact level at which the walk stops is not
// part of the test. No glyph in the cycle has a contour, hence no outlines.
TEST(LayerOutline, CountsEndAtAComponentCycleOfADamagedFont) {
    TFixture f;
    TTestGlyph* x = f.font.Add(QStringLiteral("X"));
    TTestGlyph* y = f.font.Add(QStringLiteral("Y"));
    AddComponentOf(x->Elements(), y);
    AddComponentOf(y->Elements(), x);
    AddComponentOf(f.Outline().Elements(), x);
    EXPECT_GE(f.Outline().NumberOfComponentDepth(), 1);
    EXPECT_FALSE(f.Outline().HasOutlines());
}

TEST(LayerOutline, FlattenComponentsLeavesDepthOneAndReportsTheChange) {
    TFixture f;
    AddComponentOf(f.Outline().Elements(), f.b, 5, 0);
    EXPECT_EQ(f.Outline().NumberOfComponentDepth(), 2);
    // The counter is noted first because building the outline may already have raised it; only the
    // difference matters.
    const int32_t before = f.layer->fOutlineChanges;
    f.Outline().FlattenComponents();
    EXPECT_GT(f.layer->fOutlineChanges, before);
    EXPECT_EQ(f.Outline().NumberOfComponentDepth(), 1);
    ASSERT_EQ(f.Outline().NumberOfComponentsElements(), 1);
    const TCompositeMember& m = *f.Outline().Elements().OutlineComponents()[0];
    EXPECT_EQ(m.fGlyph, f.a);
    // The offsets along the chain add up: 5 for B in this outline plus 10 for A in B. The new
    // component leads straight to A.
    EXPECT_EQ(m.offsetX, 15);
    // The new list reports its changes too.
    const int32_t after = f.layer->fOutlineChanges;
    f.Outline().Elements().AddPath(bcQuadraticTTF);
    EXPECT_GT(f.layer->fOutlineChanges, after);
    // Depth 1 is left alone.
    const int32_t flat = f.layer->fOutlineChanges;
    // Nothing is nested any more, so no change may be reported either.
    f.Outline().FlattenComponents();
    EXPECT_EQ(f.layer->fOutlineChanges, flat);
}

TEST(LayerOutline, BoxesAfterAChangeButNotWhileLoading) {
    TFixture f;
    TContour& c = AddRectCW(f.Outline().Elements(), 0, 0, 100, 50)->Contour();
    // Index 2 puts it between (0,50) and (100,50). The curve peaks halfway, at 0.25 * 50 + 0.5 *
    // 80 + 0.25 * 50 = 65, so the full box ends at 80, the on-curve box at 50 and the ink box at
    // 65.
    c.InsertNewPointDouble(2, 50, 80, false);  // an off-curve point above the top edge
    EXPECT_EQ(BoxOf(f.Outline().BoundingBox()), QStringLiteral("0 0 100 80"));
    EXPECT_EQ(BoxOf(f.Outline().BoundingBoxOn()), QStringLiteral("0 0 100 50"));
    EXPECT_EQ(BoxOf(f.Outline().BoundingBoxInk()), QStringLiteral("0 0 100 65"));
    // Equal to the ink box as long as the layer has no italic angle.
    EXPECT_EQ(BoxOf(f.Outline().BoundingBoxRevSlanted()), QStringLiteral("0 0 100 65"));

    // While the glyph is loading, a change only marks the boxes as outdated, and reading one gives
    // the old values. The first read after loading measures again: 0 to 100 becomes 10 to 110.
    f.l->fStates.Include(gsLoading);
    f.Outline().MoveOutline(10, 0);
    EXPECT_TRUE(f.Outline().BoundingBoxesOutdated());
    EXPECT_EQ(BoxOf(f.Outline().BoundingBox()), QStringLiteral("0 0 100 80"));
    f.l->fStates.Exclude(gsLoading);
    EXPECT_EQ(BoxOf(f.Outline().BoundingBox()), QStringLiteral("10 0 110 80"));
    EXPECT_FALSE(f.Outline().BoundingBoxesOutdated());
    // The curve boxes are measured apart, when first asked for after the change.
    EXPECT_EQ(BoxOf(f.Outline().BoundingBoxInk()), QStringLiteral("10 0 110 65"));
    EXPECT_EQ(BoxOf(f.Outline().BoundingBoxOn()), QStringLiteral("10 0 110 50"));

    // A slanted font measures the reverse-slanted box with the angle of the layer.
    f.layer->fItalicAngle = 10;
    // Setting the field tells the outline nothing, so the change has to be announced before the
    // box is measured with the new angle.
    f.Outline().Changed();
    EXPECT_NE(BoxOf(f.Outline().BoundingBoxRevSlanted()), BoxOf(f.Outline().BoundingBoxInk()));
}

TEST(LayerOutline, NotdefBox) {
    TFixture f;
    // The component and the instruction byte are there to be replaced: afterwards just the two
    // contours of the box may be left.
    AddComponentOf(f.Outline().Elements(), f.a);
    f.Outline().SetInstructionStream(QByteArray("\x01", 1));
    f.Outline().AddMissingGlyphOutlines(500, 700, 50);
    ASSERT_EQ(f.Outline().NumberOfContours(), 2);
    EXPECT_EQ(f.Outline().NumberOfComponentsElements(), 0);
    EXPECT_FALSE(f.Outline().HasHintingData());
    TOutlineContours& cs = f.Outline().Elements().OutlineContours();
    // The outer contour is 500 wide and 700 high and starts at x = 256. The inner one lies 50
    // further in on each side: 256 + 50 = 306 and 756 - 50 = 706.
    EXPECT_EQ(PointsOf(*cs[0]), QStringLiteral("256,0 256,700 756,700 756,0"));
    EXPECT_EQ(PointsOf(*cs[1]), QStringLiteral("306,50 706,50 706,650 306,650"));
    TElementSelection wrong;
    // The outer contour runs clockwise and the inner one counterclockwise, as a hole must, so no
    // wrong direction is found.
    EXPECT_FALSE(f.Outline().CheckContourDirection(wrong, nullptr));
    EXPECT_EQ(BoxOf(f.Outline().BoundingBox()), QStringLiteral("256 0 756 700"));
}

TEST(LayerOutline, ConvertToSimpleAndDecompose) {
    TFixture f;
    AddRectCW(f.Outline().Elements(), 0, 0, 1, 1);
    AddComponentOf(f.Outline().Elements(), f.b, 0, 5);
    f.Outline().SetInstructionStream(QByteArray("\x01\x02", 2));

    TOutlineContours contours;
    // Fills a separate list and leaves the outline as it is; the component is still there to be
    // decomposed below.
    f.Outline().ConvertToSimple(contours);
    ASSERT_EQ(contours.Count(), 2);
    // A is moved by (10,0) inside B and by (0,5) here, so its corner (100,200) ends up at
    // (110,205).
    EXPECT_EQ(PointsOf(*contours[1]), QStringLiteral("10,5 10,205 110,205 110,5"));

    TOutlineContours moved;
    TCM m;
    SetTranslationMatrix(m, 1, 0);
    f.Outline().ConvertToSimple(moved, m, true);
    // Moved by one unit and reversed.
    EXPECT_EQ(BoxOf(moved[1]->CalculateFullBoundingBox()), QStringLiteral("11 5 111 205"));
    // Builds the expected contour by hand with the same move and reversal. Turning it round once
    // more must then make the two differ, which shows that the direction was really compared.
    contours[1]->MovePoints(1, 0);
    contours[1]->ChangeDirection();
    EXPECT_EQ(PointsOf(*moved[1]), PointsOf(*contours[1]));
    contours[1]->ChangeDirection();
    EXPECT_NE(PointsOf(*moved[1]), PointsOf(*contours[1]));

    // Only the selected component is replaced; its contours are reported.
    TElementSelection in;
    // Element 1 is the component, after the rectangle at 0. Its contour takes over the same place,
    // so out reports index 1 as well.
    in.AddSelection(1);
    TElementSelection out;
    f.Outline().Decompose(in, out);
    EXPECT_EQ(f.Outline().GlyphType(), gtSimple);
    EXPECT_EQ(f.Outline().NumberOfContours(), 2);
    ASSERT_EQ(out.Count(), 1);
    EXPECT_EQ(out[0].ElementIndex, 1);
    // Instructions refer to the old points and are dropped once the outline is decomposed.
    EXPECT_FALSE(f.Outline().HasHintingData());

    // The whole outline.
    TFixture g;
    AddComponentOf(g.Outline().Elements(), g.b, 1, 1);
    g.Outline().Decompose();
    EXPECT_EQ(g.Outline().GlyphType(), gtSimple);
    // The offsets 1 and 10 add up to 11 in x, and in y only the 1 applies.
    EXPECT_EQ(PointsOf(*g.Outline().Elements().OutlineContours()[0]), QStringLiteral("11,1 11,201 111,201 111,1"));
}

// There is no component to replace here, but the call still has effects: the contours stay point
// for point while the instructions and the selection marks go.
TEST(LayerOutline, DecomposingPathsAloneKeepsThemAndDropsInstructionsAndMarks) {
    TFixture f;
    TOutlineElements& elements = f.Outline().Elements();
    AddRectCW(elements, 0, 0, 10, 20);
    AddRectCW(elements, 30, 0, 40, 20);
    elements[1]->MarkSelected();
    f.Outline().SetInstructionStream(QByteArray("\x01", 1));
    const QString before = PointsOf(*elements.OutlineContours()[0]) + " | " + PointsOf(*elements.OutlineContours()[1]);
    f.Outline().Decompose();
    ASSERT_EQ(elements.Count(), 2);
    EXPECT_EQ(PointsOf(*elements.OutlineContours()[0]) + " | " + PointsOf(*elements.OutlineContours()[1]), before);
    EXPECT_FALSE(elements[1]->Selected());
    EXPECT_FALSE(f.Outline().HasHintingData());
    EXPECT_EQ(f.Outline().GlyphType(), gtSimple);
}

// A pure composite is left as it is. Once a contour stands beside the component the outline is a
// hybrid, and A's contour joins the new one, which makes two.
TEST(LayerOutline, DecomposeHybridsOnlyTouchesHybrids) {
    TFixture f;
    AddComponentOf(f.Outline().Elements(), f.a);
    f.Outline().DecomposeHybrids();
    EXPECT_EQ(f.Outline().GlyphType(), gtComposite);
    AddRectCW(f.Outline().Elements(), 0, 0, 1, 1);
    f.Outline().DecomposeHybrids();
    EXPECT_EQ(f.Outline().GlyphType(), gtSimple);
    EXPECT_EQ(f.Outline().NumberOfContours(), 2);
}

TEST(LayerOutline, DecomposeComponentsMarkedForDeletion) {
    TFixture f;
    AddComponentOf(f.Outline().Elements(), f.a);
    AddComponentOf(f.Outline().Elements(), f.b);
    EXPECT_FALSE(f.Outline().HasComponentsMarkedForDeletion());
    // Only A is marked. The component that uses A directly becomes a contour, while the one that
    // uses B stays although B itself is built from A. One contour and one component make a hybrid.
    f.a->fStates.Include(gsDeletePending);
    EXPECT_TRUE(f.Outline().HasComponentsMarkedForDeletion());
    f.Outline().DecomposeComponentsMarkedForDeletion();
    EXPECT_EQ(f.Outline().GlyphType(), gtHybrid);
    EXPECT_EQ(f.Outline().NumberOfComponentsElements(), 1);
    EXPECT_EQ(f.Outline().Elements().OutlineComponents()[0]->fGlyph, f.b);
}

TEST(LayerOutline, TransformationsMoveTheAnchors) {
    TFixture f;
    AddRectCW(f.Outline().Elements(), 0, 0, 10, 10);
    f.Outline().MoveOutline(3, -4);
    ASSERT_EQ(f.layer->fAnchorMatrices.size(), 1u);
    // Column 2 holds the shift: row 0 for x, row 1 for y.
    EXPECT_EQ(f.layer->fAnchorMatrices[0](0, 2), 3);
    EXPECT_EQ(f.layer->fAnchorMatrices[0](1, 2), -4);
    f.Outline().ScaleOutline(2);
    ASSERT_EQ(f.layer->fAnchorMatrices.size(), 2u);
    EXPECT_EQ(f.layer->fAnchorMatrices[1](0, 0), 2);
    // Moved first, then doubled: (0 + 3) * 2 = 6, (0 - 4) * 2 = -8, (10 + 3) * 2 = 26 and (10 - 4)
    // * 2 = 12.
    EXPECT_EQ(PointsOf(*f.Outline().Elements().OutlineContours()[0]), QStringLiteral("6,-8 6,12 26,12 26,-8"));
    // Scaling about a point is no move of the glyph: the anchors stay.
    f.Outline().DoTransformScale(0.5, 0.5, {6, -8});
    EXPECT_EQ(f.layer->fAnchorMatrices.size(), 2u);
    // The point (6,-8) stays fixed and distances from it are halved: 6 + 20 / 2 = 16 and -8 + 20 /
    // 2 = 2.
    EXPECT_EQ(BoxOf(f.Outline().BoundingBox()), QStringLiteral("6 -8 16 2"));
}

// One call removes duplicates of one kind. While duplicate contours are found the components are
// left alone, so a caller that wants both gone has to repeat the call until it returns false.
TEST(LayerOutline, RemoveDuplicateElementsTakesContoursFirst) {
    TFixture f;
    AddRectCW(f.Outline().Elements(), 0, 0, 10, 10);
    AddRectCW(f.Outline().Elements(), 0, 0, 10, 10);
    AddComponentOf(f.Outline().Elements(), f.a);
    AddComponentOf(f.Outline().Elements(), f.a);
    EXPECT_TRUE(f.Outline().RemoveDuplicateElements());
    EXPECT_EQ(f.Outline().NumberOfContours(), 1);
    EXPECT_EQ(f.Outline().NumberOfComponentsElements(), 2);
    EXPECT_TRUE(f.Outline().RemoveDuplicateElements());
    EXPECT_EQ(f.Outline().NumberOfComponentsElements(), 1);
    EXPECT_FALSE(f.Outline().RemoveDuplicateElements());
}

// A component that leads back to the layer's own glyph would close a cycle. L is refused directly
// and U because it uses L; a refusal adds no element. B does not reach L and is accepted.
TEST(LayerOutline, AddGlyphMemberRefusesItselfAndItsUsers) {
    TFixture f;
    EXPECT_FALSE(f.Outline().AddGlyphMember(f.l));
    TTestGlyph* user = f.font.Add(QStringLiteral("U"));
    AddComponentOf(user->Elements(), f.l);
    EXPECT_FALSE(f.Outline().AddGlyphMember(user));
    EXPECT_EQ(f.Outline().NumberOfComponentsElements(), 0);
    const int32_t changes = f.layer->fOutlineChanges;
    EXPECT_TRUE(f.Outline().AddGlyphMember(f.b));
    EXPECT_GT(f.layer->fOutlineChanges, changes);
    EXPECT_EQ(f.Outline().Elements().OutlineComponents()[0]->fGlyph, f.b);
}

TEST(LayerOutline, ProbesAlongLines) {
    TFixture f;
    AddRectCW(f.Outline().Elements(), 0, 0, 100, 200);
    AddRectCW(f.Outline().Elements(), 300, 0, 400, 200);
    TCoordinatePoint p;
    // The line y = 50 meets the sides at 0, 100, 300 and 400, so the outermost hits are 0 and 400.
    // The left stem lies between the first two, with its centre at 50.
    ASSERT_TRUE(f.Outline().HasPointOnOutlineMostLeft(50, p));
    EXPECT_EQ(p.X, 0);
    ASSERT_TRUE(f.Outline().HasPointOnOutlineMostRight(50, p));
    EXPECT_EQ(p.X, 400);
    ASSERT_TRUE(f.Outline().HasPointOnCenterLeftStem(50, p));
    EXPECT_EQ(p.X, 50);
    // From here to the vertical probe below, 50 is an x: that line crosses the first rectangle at
    // y = 0 and y = 200.
    ASSERT_TRUE(f.Outline().HasPointOnOutlineMostTop(50, p));
    EXPECT_EQ(p.Y, 200);
    ASSERT_TRUE(f.Outline().HasPointOnOutlineVertTopBot(50, p));
    EXPECT_EQ(p.Y, 200);  // the second of (50, 0) and (50, 200)
    // Both rectangles end at y = 200, so a line at 500 hits nothing. The point may be read only
    // after a true result.
    EXPECT_FALSE(f.Outline().HasPointOnOutlineMostLeft(500, p));
}

TEST(LayerOutline, HintingBlock) {
    TFixture f;
    f.Outline().SetInstructionStream(QByteArray::fromHex("B00140"));
    TMemoryStream s;
    f.Outline().SaveHintingDataToStream(s);
    // A length of four bytes, high byte first, and then the instructions: 00000003 for three
    // bytes. Without instructions the length 00000000 is still written.
    EXPECT_EQ(Bytes(s).toHex(), QByteArray("00000003b00140"));
    TFixture g;
    // Bytes() has read the stream to its end, so it must be rewound before loading.
    s.SetPosition(0);
    g.Outline().LoadHintingDataFromStream(s);
    EXPECT_EQ(g.Outline().InstructionStream(), QByteArray::fromHex("B00140"));
    EXPECT_EQ(g.Outline().SizeOfInstructions(), 3);
    g.Outline().RemoveHintingData();
    EXPECT_FALSE(g.Outline().HasHintingData());
    TMemoryStream empty;
    g.Outline().SaveHintingDataToStream(empty);
    EXPECT_EQ(Bytes(empty).toHex(), QByteArray("00000000"));

    TMemoryStream source(QByteArray::fromHex("0102030405"));
    EXPECT_EQ(g.Outline().HintingDataCopyFrom(source, 0), 0);
    // Copies from the stream's current position and adds to what is there: the first call takes 01
    // 02, the second 03 04, and 05 is left unread. The result is the number of bytes taken.
    EXPECT_EQ(g.Outline().HintingDataCopyFrom(source, 2), 2);
    EXPECT_EQ(g.Outline().HintingDataCopyFrom(source, 2), 2);
    EXPECT_EQ(g.Outline().InstructionStream(), QByteArray::fromHex("01020304"));

    // The length announces 2147483647 bytes and one follows, which must raise an error.
    TMemoryStream bad(QByteArray::fromHex("7FFFFFFF01"));
    EXPECT_THROW(g.Outline().LoadHintingDataFromStream(bad), FontException);
}

// --- records ---

TEST(LayerOutline, CurrentProjectRecordRoundTrip) {
    TFixture f;
    AddRectCW(f.Outline().Elements(), 0, 0, 10.25, 10);
    AddComponentOf(f.Outline().Elements(), f.a, 3, 4);
    f.Outline().SetInstructionStream(QByteArray::fromHex("0102"));
    TMemoryStream s;
    f.Outline().PreciseSaveToStreamEx(s);
    TFixture g;
    s.SetPosition(0);
    g.Outline().PreciseLoadFromStreamEx(s, 9);
    // The reader must use up exactly what the writer wrote, or a record that follows in the same
    // stream would be read from the wrong place.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(PointsOf(*g.Outline().Elements().OutlineContours()[0]), QStringLiteral("0,0 0,10 10.25,10 10.25,0"));
    // The component comes back as the glyph of the loading font, g.a, and not as a pointer to the
    // one that was saved.
    EXPECT_EQ(g.Outline().Elements().OutlineComponents()[0]->fGlyph, g.a);
    EXPECT_EQ(g.Outline().InstructionStream(), QByteArray::fromHex("0102"));
}

namespace {

// Four doubles, 32 bytes, in the order left, top, right, bottom.
void WriteBox(TStreamHelper& h, double l, double t, double r, double b) {
    for (double v : {l, t, r, b}) h.WriteDouble(v);
}

// Makes three points, the middle one off-curve, so a record read back as "0,0 0,10o 10,10" shows
// that the curve flags survived as well.
std::unique_ptr<TContour> Square() {
    auto c = std::make_unique<TContour>();
    c->AddNewPointDouble(0, 0, true);
    c->AddNewPointDouble(0, 10, false);
    c->AddNewPointDouble(10, 10, true);
    return c;
}

} // namespace

TEST(LayerOutline, TypedSimpleRecordsOfVersionsSixAndBelow) {
    TMemoryStream s;
    TStreamHelper h(s);
    // Layout of this record: the type byte 1, a two-byte contour count, one box, the contours, a
    // two-byte instruction count and the instructions.
    h.WriteByte(1);
    TStreamByteWriter(h.Stream()).I16(2, "value");
    WriteBox(h, 1, 2, 3, 4);
    const auto c = Square();
    c->SaveToStream(s);
    c->SaveToStream(s);
    TStreamByteWriter(h.Stream()).U16(2, "value");
    h.WriteByte(0xAA);
    h.WriteByte(0xBB);
    s.SetPosition(0);
    TFixture f;
    f.Outline().PreciseLoadFromStreamEx(s, 6);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(f.Outline().NumberOfContours(), 2);
    EXPECT_EQ(PointsOf(*f.Outline().Elements().OutlineContours()[1]), QStringLiteral("0,0 0,10o 10,10"));
    EXPECT_EQ(f.Outline().InstructionStream(), QByteArray::fromHex("AABB"));
}

// These records put four boxes, the overlap value and the outdated flag ahead of the contour
// count, and their instruction count takes four bytes instead of two.
TEST(LayerOutline, TypedSimpleRecordsOfVersionsSevenAndEight) {
    for (int32_t version : {7, 8}) {
        TMemoryStream s;
        TStreamHelper h(s);
        h.WriteByte(1);
        WriteBox(h, 1, 2, 3, 4);
        // The second box is read as the ink box, the third as the on-curve box and the fourth as
        // the reverse-slanted box. The numbers do not fit the contour, so a box that was measured
        // instead of read would show.
        WriteBox(h, 5, 6, 7, 8);
        WriteBox(h, 9, 10, 11, 12);
        WriteBox(h, 13, 14, 15, 16);
        h.WriteByte(hoYes);
        h.WriteByte(0);  // boxes current
        TStreamByteWriter(h.Stream()).I16(2, "value");
        Square()->SaveToStream(s);
        // It is included in the count of 2 and its bytes have to be read, but only the contour
        // with points is kept.
        TContour invalid;  // no points: dropped
        invalid.SaveToStream(s);
        TStreamByteWriter(h.Stream()).I32(1, "value");
        h.WriteByte(0x7E);
        s.SetPosition(0);
        TFixture f;
        f.l->fStates.Include(gsLoading);
        f.Outline().PreciseLoadFromStreamEx(s, version);
        EXPECT_EQ(s.Position(), s.Size());
        EXPECT_EQ(f.Outline().NumberOfContours(), 1) << version;
        EXPECT_EQ(f.Outline().HasOverlap2(), hoYes);
        EXPECT_EQ(f.Outline().InstructionStream(), QByteArray::fromHex("7E"));
        EXPECT_EQ(BoxOf(f.Outline().BoundingBoxInk()), QStringLiteral("5 6 7 8"));
        EXPECT_EQ(BoxOf(f.Outline().BoundingBoxRevSlanted()), QStringLiteral("13 14 15 16"));
        f.l->fStates.Exclude(gsLoading);
        // Loading is over and the stored box still stands, because the flag byte 0 said that the
        // boxes were current.
        EXPECT_EQ(BoxOf(f.Outline().BoundingBoxOn()), QStringLiteral("9 10 11 12"));
    }
}

TEST(LayerOutline, TypedCompositeRecord) {
    TMemoryStream s;
    TStreamHelper h(s);
    h.WriteByte(2);
    // A composite record carries -1 where a simple one has its contour count; the error cases
    // below show that 1 is refused here.
    TStreamByteWriter(h.Stream()).I16(-1, "value");
    WriteBox(h, 0, 0, 0, 0);
    TStreamByteWriter(h.Stream()).U16(1, "value");
    // The oldest member record: index, flags, four scales, offsets, matches, options.
    TStreamByteWriter(h.Stream()).U16(1, "value");
    // The index 1 written before these flags means glyph B, since the font numbers its glyphs in
    // the order they were added: A is 0 and B is 1.
    for (int i = 0; i < 5; ++i) h.WriteByte(i == 0 ? 1 : 0);
    for (double v : {1.0, 1.0, 0.0, 0.0, 7.0, 8.0}) h.WriteDouble(v);
    TStreamByteWriter(h.Stream()).U16(0, "value");
    TStreamByteWriter(h.Stream()).U16(0, "value");
    for (int i = 0; i < 3; ++i) h.WriteByte(0);
    TStreamByteWriter(h.Stream()).U16(0, "value");
    s.SetPosition(0);
    TFixture f;
    f.Outline().PreciseLoadFromStreamEx(s, 5);
    // Checks that the whole member record was used up, including the fields that have no
    // expectation of their own below.
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(f.Outline().NumberOfComponentsElements(), 1);
    const TCompositeMember& m = *f.Outline().Elements().OutlineComponents()[0];
    EXPECT_EQ(m.fGlyph, f.b);
    EXPECT_EQ(m.offsetX, 7);
    EXPECT_EQ(m.offsetY, 8);
}

TEST(LayerOutline, TypedRecordErrors) {
    // The hex text is written with spaces to set the fields apart; they are removed before it is
    // decoded.
    struct TCase {
        const char* hex;
        int32_t version;
        const char* message;
    };
    const TCase cases[] = {
        {"01 0000", 6, "Simple Glyph with 0 number of contours"},
        {"01 FFFF", 6, "Simple Glyph with -1 number of contours"},
        {"02 0001", 6, "Composite Glyph with 1 number of contours"},
        {"0001 0000000000000000000000000000000000000000000000000000000000000000 00000000", 3,
         "Simple Glyph with 0 number of contours"},
    };
    for (const TCase& k : cases) {
        TMemoryStream s(QByteArray::fromHex(QByteArray(k.hex).replace(' ', "")));
        TFixture f;
        try {
            // The oldest record starts with a two-byte value, so its text begins "0001" and has
            // zeros at positions 1 and 2. The typed records begin "01" or "02" and go to the other
            // reader.
            if (k.hex[1] == '0' && k.hex[2] == '0')
                f.Outline().LoadFromProjectStream(s, k.version);
            else
                f.Outline().PreciseLoadFromStreamEx(s, k.version);
            // Reached only when the load did not throw. The failure does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << k.hex;
        } catch (const FontException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(k.message));
        }
    }
    // Other type bytes read nothing further.
    TMemoryStream other(QByteArray::fromHex("03FFFF"));
    TFixture f;
    f.Outline().PreciseLoadFromStreamEx(other, 8);
    // Just the type byte is used up, and the two bytes after it are left for the caller.
    EXPECT_EQ(other.Position(), 1);
    // A count the bytes cannot hold is refused before anything is made.
    TMemoryStream huge(QByteArray::fromHex("01 7FFF") + QByteArray(32, '\0'));
    EXPECT_THROW(f.Outline().PreciseLoadFromStreamEx(huge, 6), FontException);
}

TEST(LayerOutline, OldestProjectRecord) {
    TMemoryStream s;
    TStreamHelper h(s);
    // Here a two-byte 1 opens the record and the contour count follows the box as four bytes. The
    // contours have their own older form, written by SaveToProjectStream.
    TStreamByteWriter(h.Stream()).U16(1, "value");
    WriteBox(h, 0, 0, 0, 0);
    TStreamByteWriter(h.Stream()).I32(1, "value");
    Square()->SaveToProjectStream(s);
    TStreamByteWriter(h.Stream()).I32(0, "value");
    h.WriteByte(0);
    s.SetPosition(0);
    TFixture f;
    f.Outline().LoadFromProjectStream(s, 4);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(PointsOf(*f.Outline().Elements().OutlineContours()[0]), QStringLiteral("0,0 0,10o 10,10"));
    // The same layout with a contour count of 2147483647 and nothing after it.
    TMemoryStream huge(QByteArray::fromHex("0001") + QByteArray(32, '\0') + QByteArray::fromHex("7FFFFFFF"));
    EXPECT_THROW(f.Outline().LoadFromProjectStream(huge, 4), FontException);
}

TEST(LayerOutline, UniversalRecordScalesOnlyBeyondTheTolerance) {
    TFixture f;
    AddRectCW(f.Outline().Elements(), 0, 0, 1000, 1000);
    f.Outline().SetInstructionStream(QByteArray::fromHex("01"));
    TMemoryStream s;
    f.Outline().SaveToUniversalStream(s);
    // With 1.00005 the edge would move to 1000.05 but stays at 1000, as the scale is taken for 1.
    // With 1.001 it becomes 1001. The instructions are kept in both cases.
    for (const auto& [scale, right] : {std::pair{1.00005, 1000.0}, std::pair{1.001, 1001.0}}) {
        TFixture g;
        // The same stream is read once for each scale, so it is rewound each time.
        s.SetPosition(0);
        g.Outline().LoadFromUniversalStream(s, scale);
        EXPECT_EQ(s.Position(), s.Size());
        EXPECT_DOUBLE_EQ(g.Outline().BoundingBox().Right, right) << scale;
        EXPECT_EQ(g.Outline().InstructionStream(), QByteArray::fromHex("01"));
    }
}

TEST(LayerOutline, AssignCopiesElementsAndInstructions) {
    TFixture f;
    AddRectCW(f.Outline().Elements(), 0, 0, 10, 10);
    AddComponentOf(f.Outline().Elements(), f.a);
    f.Outline().SetInstructionStream(QByteArray::fromHex("0102"));
    TFixture g;
    g.Outline().Assign(f.Outline());
    EXPECT_EQ(g.Outline().GlyphType(), gtHybrid);
    EXPECT_EQ(g.Outline().Elements().OutlineComponents()[0]->fGlyph, g.a);  // found by name in its own font
    EXPECT_EQ(g.Outline().InstructionStream(), QByteArray::fromHex("0102"));
    // An outline made without a layer has no font to look names up in. CopyFromEx keeps the
    // pointer to the source's glyph, so the source font must outlive the copy.
    TOutlineBase h(nullptr);
    h.CopyFromEx(f.Outline());
    EXPECT_EQ(h.Elements().OutlineComponents()[0]->fGlyph, f.a);
}
