/*
 * Checks how paths and components in an outline list draw, change, compare, answer hit tests and
 * export as glif lines. The drawing tests send a list through a path sink that writes each command
 * as text, so start point, direction and closing can be compared as one string. The tests of
 * operations call an element directly, then read back its coordinates or count the notices its
 * list sends. The export tests compare the written lines, and the last one passes them to
 * fontTools in Python and compares what comes back with the original points.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "glyph_test_font.h"
#include "support/python_reference.h"
#include "platform/numeric.h"

namespace vellumite {
namespace {

using testing::AddComponentOf;
using testing::AddPolygon;
using testing::AddRectCW;
using testing::TTestFont;

// Records the commands drawn into it as text, points rounded to whole units.
class TRecordingPath : public TPathData {
public:
    QStringList Commands;
    void MoveTo(const TPointF& p) override { Commands << Cmd("M", {p}); }
    void LineTo(const TPointF& p) override { Commands << Cmd("L", {p}); }
    void QuadCurveTo(const TPointF& c, const TPointF& p) override { Commands << Cmd("Q", {c, p}); }
    void CurveTo(const TPointF& c1, const TPointF& c2, const TPointF& p) override {
        Commands << Cmd("C", {c1, c2, p});
    }
    void ClosePath() override { Commands << QStringLiteral("Z"); }

private:
    // Builds one command from its letter and any number of points, control points first and the
    // end point last. Whole values print without a decimal point, which keeps the expected strings
    // short.
    static QString Cmd(const char* aName, std::initializer_list<TPointF> aPoints) {
        QString s = QString::fromLatin1(aName);
        for (const TPointF& p : aPoints) s += QStringLiteral(" %1,%2").arg(p.X).arg(p.Y);
        return s;
    }
};

// The identity matrix keeps the commands in font units with y going up. The mode matters only to
// contours marked as open; closed ones end in Z whichever mode is given.
QString Draw(const TOutlineElements& aElements, TGlyphOutlineMode aMode = gomFMX_Winding) {
    TRecordingPath path;
    TOutlineDrawOptions options;
    options.GlyphOutlineMode = aMode;
    aElements.AddToPath(path, options, TCM::Identity());
    return path.Commands.join(QStringLiteral("|"));
}

// Builds a contour from (x, y, on-curve) triples in the stated order, which decides where drawing
// starts. The returned path belongs to the list.
TOutlinePath* AddPoints(TOutlineElements& aElements, TBezierCurve aKind,
                        std::initializer_list<std::tuple<double, double, bool>> aPoints) {
    TOutlinePath* p = aElements.AddPath(aKind);
    for (const auto& [x, y, on] : aPoints) p->Contour().AddNewPointDouble(x, y, on);
    return p;
}

TEST(OutlineElementDrawTest, QuadraticOnCurvePointsRunBackwards) {
    TOutlineElements list(nullptr);
    AddPolygon(list, {0, 0, 10, 0, 10, 10, 0, 10});
    // Drawing starts at the last point and the index counts down to 0. Z supplies the remaining
    // edge, from (0, 0) back to (0, 10), so no line is written for it.
    EXPECT_EQ(Draw(list), QStringLiteral("M 0,10|L 10,10|L 10,0|L 0,0|Z"));
}

TEST(OutlineElementDrawTest, QuadraticWithCurves) {
    TOutlineElements list(nullptr);
    // on, off, on, off(last): the last is off-curve, p0 on-curve starts.
    AddPoints(list, bcQuadraticTTF, {{0, 0, true}, {5, 10, false}, {10, 0, true}, {5, -10, false}});
    // Going down from the start at p0, the off-curve p3 bends the way to p2, and p1 bends the way
    // back to p0. The last curve already ends at the start, so Z adds no visible edge.
    EXPECT_EQ(Draw(list), QStringLiteral("M 0,0|Q 5,-10 10,0|Q 5,10 0,0|Z"));
    // The last point on-curve starts; an off-curve p0 curves back to it.
    TOutlineElements list2(nullptr);
    AddPoints(list2, bcQuadraticTTF, {{5, 10, false}, {10, 0, true}, {0, 0, true}});
    // Here p1 follows the start as a line, and p0 serves as the control point of the curve that
    // returns to (0, 0).
    EXPECT_EQ(Draw(list2), QStringLiteral("M 0,0|L 10,0|Q 5,10 0,0|Z"));
}

TEST(OutlineElementDrawTest, QuadraticAllOffCurveStartsAtMidpointOfFirstAndLast) {
    TOutlineElements list(nullptr);
    AddPoints(list, bcQuadraticTTF, {{0, 0, false}, {10, 0, false}, {10, 10, false}, {0, 10, false}});
    // With no on-curve point to start from, the midpoint of p0 and p3, (0, 5), is used. Between
    // two off-curve neighbours the curve ends at their midpoint: p3 bends the way to (5, 10),
    // halfway between p3 and p2.
    EXPECT_EQ(Draw(list), QStringLiteral("M 0,5|Q 0,10 5,10|Q 10,10 10,5|Q 10,0 5,0|Q 0,0 0,5|Z"));
}

TEST(OutlineElementDrawTest, SinglePointDrawsZeroLengthLine) {
    TOutlineElements list(nullptr);
    AddPoints(list, bcQuadraticTTF, {{3, 4, true}});
    AddPoints(list, bcCubicCFF, {{5, 6, false}});
    // The line back to the same point gives a lone point a segment of its own. The rule is the
    // same for both curve kinds, and an off-curve point is treated like an on-curve one.
    EXPECT_EQ(Draw(list), QStringLiteral("M 3,4|L 3,4|Z|M 5,6|L 5,6|Z"));
}

TEST(OutlineElementDrawTest, CubicWalksForward) {
    TOutlineElements list(nullptr);
    AddPoints(list, bcCubicCFF,
              {{0, 0, true}, {0, 5, false}, {5, 10, false}, {10, 10, true}, {10, 0, true}});
    // Unlike quadratic contours, cubic ones are drawn in stored order from p0. Two off-curve
    // points and the on-curve point after them make one C command.
    EXPECT_EQ(Draw(list), QStringLiteral("M 0,0|C 0,5 5,10 10,10|L 10,0|Z"));
    // p0 off-curve, p1 on-curve: start at p1; the last curve wraps to p1.
    TOutlineElements list2(nullptr);
    AddPoints(list2, bcCubicCFF, {{1, 0, false}, {0, 0, true}, {0, 5, true}, {2, 5, false}});
    // The walk from p1 wraps past the end: p3 and p0, the last and first stored points, are the
    // two controls of the closing curve back to p1.
    EXPECT_EQ(Draw(list2), QStringLiteral("M 0,0|L 0,5|C 2,5 1,0 0,0|Z"));
    // No on-curve start among the first two: start at the last point, walk from 0.
    TOutlineElements list3(nullptr);
    AddPoints(list3, bcCubicCFF, {{1, 0, false}, {2, 0, false}, {3, 0, true}, {4, 4, true}});
    // The walk covers every stored point, the start included, so it ends with a line of zero
    // length onto (4, 4).
    EXPECT_EQ(Draw(list3), QStringLiteral("M 4,4|C 1,0 2,0 3,0|L 4,4|Z"));
}

TEST(OutlineElementDrawTest, OpenContoursStayOpenOnlyInTheirMode) {
    TOutlineElements list(nullptr);
    // The contour carries the open mark and the drawing mode decides whether it counts; both are
    // needed to leave out the Z.
    AddPolygon(list, {0, 0, 10, 0, 10, 10})->ToggleOpenContour();
    EXPECT_EQ(Draw(list, gomFMX_OpenContours), QStringLiteral("M 10,10|L 10,0|L 0,0"));
    EXPECT_EQ(Draw(list, gomFMX_Winding), QStringLiteral("M 10,10|L 10,0|L 0,0|Z"));
    // A closed contour closes in every mode.
    TOutlineElements closed(nullptr);
    AddPolygon(closed, {0, 0, 10, 0, 10, 10});
    EXPECT_EQ(Draw(closed, gomFMX_OpenContours), QStringLiteral("M 10,10|L 10,0|L 0,0|Z"));
}

TEST(OutlineElementDrawTest, DeviceMatrixMapsEveryPoint) {
    TOutlineElements list(nullptr);
    AddPolygon(list, {0, 0, 10, 0, 10, 10});
    TOutlinePositionScaleTransformData d;
    d.Origin = {100, 100};
    d.Scale = 2;
    TRecordingPath path;
    list.AddToPath(path, TOutlineDrawOptions{}, d.Matrix());
    // Point (10, 10) goes to (100 + 2 * 10, 100 - 2 * 10) = (120, 80). The y axis turns over, but
    // the order of the points stays the same.
    EXPECT_EQ(path.Commands.join("|"), QStringLiteral("M 120,80|L 120,100|L 100,100|Z"));
}

TEST(OutlineElementDrawTest, ComponentDrawsPlacedAndReversedContours) {
    TTestFont font;
    auto* a = font.Add("A");
    AddPolygon(a->Elements(), {0, 0, 10, 0, 10, 10});
    auto* c = font.Add("C");
    TOutlineComponent* comp = AddComponentOf(c->Elements(), a, 100, 0);
    EXPECT_EQ(Draw(c->Elements()), QStringLiteral("M 110,10|L 110,0|L 100,0|Z"));
    comp->ChangeContourDirection();
    // Reversed: first point kept, the rest in reverse order, then drawn backwards.
    EXPECT_EQ(Draw(c->Elements()), QStringLiteral("M 110,0|L 110,10|L 100,0|Z"));
    // A second call undoes the first, since the direction is a switch on the component.
    comp->ChangeContourDirection();
    EXPECT_FALSE(comp->Component().OppositeDirection);
    // The referenced glyph still has (10, 0) as its second point: reversing a component affects
    // what it draws, not the glyph it refers to.
    EXPECT_EQ(a->Elements()[0]->AsPath()->Contour().Items(1).Coordinate.X, 10);
}

// --- virtual operations -----------------------------------------------------

TEST(OutlineElementTest, KindsAndCasts) {
    TOutlineElements list(nullptr);
    TOutlinePath* p = list.AddPath(bcCubicCFF);
    TOutlineComponent* c = list.AddComponent();
    EXPECT_EQ(p->ElementType(), etPath);
    EXPECT_EQ(c->ElementType(), etComponent);
    EXPECT_EQ(p->AsComponent(), nullptr);
    EXPECT_EQ(c->AsPath(), nullptr);
    EXPECT_EQ(p->Contour().BezierCurve(), bcCubicCFF);
    EXPECT_TRUE(p->Contour().Closed());
    // A path without points counts as both empty and invalid. A component that refers to no glyph
    // is invalid as well, but it is not reported as empty.
    EXPECT_TRUE(p->IsEmpty());
    EXPECT_TRUE(p->IsInvalid());
    EXPECT_TRUE(c->IsInvalid());
    EXPECT_FALSE(c->IsEmpty());
    // The two kinds never match, whichever side asks, so neither comparison may assume the other
    // element is of its own kind.
    EXPECT_FALSE(p->CompatibleBasic(*c));
    EXPECT_FALSE(c->CompatibleBasic(*p));
    EXPECT_FALSE(p->IsEqual(*c));
    EXPECT_FALSE(c->IsEqual(*p));
    p->MarkSelected();
    EXPECT_TRUE(p->Selected());
    c->MarkForDeletion();
    EXPECT_TRUE(c->Flags.Contains(efMarkedForDeletion));
}

TEST(OutlineElementTest, ComponentIsEmptyFollowsTheReferencedMainOutline) {
    TTestFont font;
    auto* space = font.Add("space");
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 10, 10);
    auto* c = font.Add("C");
    TOutlineComponent* toSpace = AddComponentOf(c->Elements(), space);
    TOutlineComponent* toA = AddComponentOf(c->Elements(), a);
    // The component holds no points itself, so the answer comes from the glyph it refers to, and
    // it would change once that glyph got an outline.
    EXPECT_TRUE(toSpace->IsEmpty());
    EXPECT_FALSE(toA->IsEmpty());
    space->fOutline.reset();  // no main outline at all
    // A glyph with no outline at all differs from one whose outline is empty: the component is
    // then reported as neither empty nor invalid.
    EXPECT_FALSE(toSpace->IsEmpty());
    EXPECT_FALSE(toSpace->IsInvalid());
}

TEST(OutlineElementTest, PathOperationsNotifyTheList) {
    TOutlineElements list(nullptr);
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    list.SetListener(&listHeard);
    TOutlinePath* p = AddPolygon(list, {0.4, 0.6, 10, 0, 10, 10});
    // Reset after the polygon is added, so that notices sent while building the list do not count.
    changes = 0;
    p->MoveElement(5, 0);
    p->RoundCoordinates();
    p->ChangeContourDirection();
    // One notice for each of the three operations, even though a single move shifts three points.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(p->Contour().Items(0).Coordinate.X, 5);  // 5.4 rounds to 5
    // The move leaves y at 0.6, which rounds up to 1, while x is 0.4 + 5 = 5.4 and rounds down.
    EXPECT_EQ(p->Contour().Items(0).Coordinate.Y, 1);
    p->ToggleOpenContour();
    // Opening or closing a contour sends no notice, so a listener does not learn of it from the
    // list.
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(p->Contour().Closed());
}

TEST(OutlineElementTest, ComponentTransformsItsMember) {
    TOutlineElements list(nullptr);
    TOutlineComponent* c = list.AddComponent();
    c->MoveElement(10.5, -3.5);
    EXPECT_EQ(c->Component().offsetX, 10.5);
    c->RoundCoordinates();
    // Halves round to the even neighbour: 10.5 becomes 10 here, and -3.5 becomes -4 below.
    EXPECT_EQ(c->Component().offsetX, 10);
    EXPECT_EQ(c->Component().offsetY, -4);
    // Converting curves and optimising concern points, which a component does not have. Both calls
    // are accepted and leave its placement alone.
    c->SetBezierCurve(bcCubicCFF, 1);
    c->OptimizeContour(1);
    EXPECT_EQ(c->Component().offsetX, 10);
}

TEST(OutlineElementTest, PathConversionsAndFlattening) {
    TTestFont font;
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 10, 10);
    TOutlineElements list(nullptr);
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    list.SetListener(&listHeard);
    // Point (0, 50) lies on the straight edge between its neighbours, which gives the optimising
    // step below something it may remove.
    TOutlinePath* p = AddPolygon(list, {0, 0, 0, 50, 0, 100, 100, 100, 100, 0});
    TOutlineComponent* c = AddComponentOf(list, a, 5, 0);
    changes = 0;
    p->SetBezierCurve(bcCubicCFF, 1);
    EXPECT_EQ(p->Contour().BezierCurve(), bcCubicCFF);
    // The conversion is reported as one change, however many points it touches.
    EXPECT_EQ(changes, 1);
    p->OptimizeContour(1);
    EXPECT_EQ(changes, 2);
    TCM m;
    SetTranslationMatrix(m, 0, 1000);
    TOutlineElements flat(nullptr);
    // Flattening copies the elements into the other list and applies the matrix to the copies.
    list.AddFlattened(flat, m);
    ASSERT_EQ(flat.Count(), 2);
    EXPECT_EQ(flat[0]->AsPath()->Contour().BezierCurve(), bcCubicCFF);
    // Top is the smaller y of the box, so the contour that began at 0 now begins at 1000.
    EXPECT_EQ(flat[0]->AsPath()->Contour().CalculateFullBoundingBox().Top, 1000);
    // The source path still begins at 0, which shows that the matrix did not reach the original.
    EXPECT_EQ(p->Contour().CalculateFullBoundingBox().Top, 0);
    // A component of a glyph without components stays a component, its matrix composed.
    const TCompositeMember& fm = flat[1]->AsComponent()->Component();
    EXPECT_EQ(fm.fGlyph, a);
    EXPECT_EQ(fm.offsetX, 5);
    // The matrix is combined with the component's own placement: x keeps its 5 and y gains 1000.
    EXPECT_EQ(fm.offsetY, 1000);
    EXPECT_EQ(c->Component().offsetY, 0);
}

TEST(OutlineElementTest, CompatibleBasicAndIsEqual) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    TOutlineElements list(nullptr);
    TOutlinePath* p1 = AddPolygon(list, {0, 0, 10, 0, 10, 10});
    TOutlinePath* p2 = AddPolygon(list, {10, 0, 10, 10, 0, 0});  // same ring, other start
    TOutlinePath* p3 = AddPolygon(list, {0, 0, 10, 0, 10, 10, 0, 10});
    EXPECT_TRUE(p1->CompatibleBasic(*p2));
    EXPECT_FALSE(p1->CompatibleBasic(*p3));
    // Equality looks at the closed ring, not at the index a contour starts from: the second
    // polygon is the first one rotated by one point.
    EXPECT_TRUE(p1->IsEqual(*p2));
    TOutlineComponent* c1 = AddComponentOf(list, a);
    TOutlineComponent* c2 = AddComponentOf(list, a, 50);
    TOutlineComponent* c3 = AddComponentOf(list, b);
    // Two components are compatible when they refer to the same glyph, wherever each one is
    // placed. Equality also compares the placement, so c2 matches only once its offset of 50 is
    // gone.
    EXPECT_TRUE(c1->CompatibleBasic(*c2));
    EXPECT_FALSE(c1->CompatibleBasic(*c3));
    EXPECT_FALSE(c1->IsEqual(*c2));
    c2->Component().offsetX = 0;
    EXPECT_TRUE(c1->IsEqual(*c2));
}

TEST(OutlineElementTest, BoxesAndBoundsOfBothKinds) {
    TTestFont font;
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 100, 50);
    auto* c = font.Add("C");
    TOutlineComponent* comp = AddComponentOf(c->Elements(), a, 10, 20);
    // Scaling comes before the offset: the right edge is 100 * 0.5 + 10 = 60, not (100 + 10) * 0.5
    // = 55. Height is not scaled and gives 50 + 20 = 70.
    comp->Component().xScale = 0.5;
    const TDoubleRect box = comp->VisualBoundingBox();
    EXPECT_DOUBLE_EQ(box.Left, 10);
    EXPECT_DOUBLE_EQ(box.Top, 20);
    EXPECT_DOUBLE_EQ(box.Right, 60);
    EXPECT_DOUBLE_EQ(box.Bottom, 70);
    EXPECT_FALSE(comp->OutOfBounds());
    comp->Component().offsetX = 40000;
    EXPECT_TRUE(comp->OutOfBounds());
    // The x value rounds to 32768, one past the largest signed 16-bit number, so a fraction too
    // much already counts as out of bounds.
    TOutlinePath* far = AddPolygon(c->Elements(), {0, 0, 32767.6, 0, 0, 10});
    EXPECT_TRUE(far->OutOfBounds());
}

TEST(OutlineElementTest, CopyDecomposedOfBothKinds) {
    TTestFont font;
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 10, 10, bcCubicCFF);
    auto* c = font.Add("C");
    AddComponentOf(c->Elements(), a, 100, 0);
    AddRectCW(c->Elements(), 0, 0, 1, 1);
    TOutlineElements dest(nullptr);
    c->Elements().Decompose(dest);
    ASSERT_EQ(dest.Count(), 2);
    // The copied contour keeps the curve kind of the glyph it came from, and the check below shows
    // that it has been moved by the component's 100.
    EXPECT_EQ(dest[0]->AsPath()->Contour().BezierCurve(), bcCubicCFF);
    EXPECT_EQ(dest[0]->AsPath()->Contour().Items(2).Coordinate.X, 110);
    EXPECT_EQ(dest[1]->AsPath()->Contour().Items(2).Coordinate.X, 1);
    TOutlineContours contours;
    // The same decomposition, element by element into a plain contour list: the component gives
    // the one contour of its glyph, and the path gives itself.
    for (int i = 0; i < c->Elements().Count(); ++i) c->Elements()[i]->CopyDecomposed(contours);
    EXPECT_EQ(contours.Count(), 2);
    EXPECT_EQ(a->fLastLayer, nullptr);
    EXPECT_GT(a->fInstanceCalls, 0);
}

TEST(OutlineElementTest, HitAndCrossingTestsOfAComponentUseItsCache) {
    TTestFont font;
    auto* a = font.Add("A");
    AddRectCW(a->Elements(), 0, 0, 100, 100);
    auto* c = font.Add("C");
    TOutlineComponent* comp = AddComponentOf(c->Elements(), a, 200, 0);
    // Without a cache a component hits nothing.
    EXPECT_EQ(comp->PointInElement({250, 50}, 1), nullptr);
    // Builds the placed contours that the tests below work on. Queries belong between this call
    // and FreeDecomposed; outside that span the component answers as if it had no shape.
    comp->CreateDecomposed();
    TContour* hit = comp->PointInElement({250, 50}, 1);
    ASSERT_NE(hit, nullptr);
    // The contour found is the placed copy, whose first point is at 0 + 200, and not the contour
    // stored in the glyph.
    EXPECT_EQ(hit->Items(0).Coordinate.X, 200);
    // The position where the glyph itself lies, without the offset of 200, must not count as a
    // hit.
    EXPECT_EQ(comp->PointInElement({50, 50}, 1), nullptr);
    TContour probe(bcQuadraticTTF);
    // A flat rectangle from x 150 to 250 whose sides cross the component's left edge at x 200, so
    // there are real crossings to collect.
    for (auto [x, y] : {std::pair{150, 50}, {250, 50}, {250, 60}, {150, 60}}) probe.AddNewPoint(x, y, true);
    TCoordinateList crossings;
    EXPECT_TRUE(comp->IntersectsWithContour(probe, &crossings));
    EXPECT_GT(crossings.Count(), 0);
    TContour big(bcQuadraticTTF);
    for (auto [x, y] : {std::pair{-1000, -1000}, {-1000, 1000}, {1000, 1000}, {1000, -1000}})
        big.AddNewPoint(x, y, true);
    EXPECT_TRUE(comp->ElementInContour(big));
    comp->FreeDecomposed();
    // The same question that was true two lines earlier is false once the cache is gone.
    EXPECT_FALSE(comp->ElementInContour(big));
}

// --- glif ---------------------------------------------------------------------

TEST(OutlineElementGlifTest, PathLines) {
    TOutlineElements list(nullptr);
    // The first point holds two halves that round to the even neighbour: 0.5 is written as 0 and
    // 1.5 as 2.
    AddPoints(list, bcQuadraticTTF, {{0.5, 1.5, true}, {10, 0, true}, {12.4, 8.6, false}, {3, 9, true}});
    QStringList out;
    list[0]->ExportToUFO(out);
    // An off-curve point has no type. An on-curve point is typed by what comes before it: "line"
    // after an on-curve point, "qcurve" after an off-curve one. The first point looks back to the
    // last, which is on-curve here, and so becomes a "line".
    EXPECT_EQ(out, (QStringList{"    <contour>", "      <point x=\"0\" y=\"2\" type=\"line\"/>",
                                "      <point x=\"10\" y=\"0\" type=\"line\"/>",
                                "      <point x=\"12\" y=\"9\"/>",
                                "      <point x=\"3\" y=\"9\" type=\"qcurve\"/>", "    </contour>"}));
    TOutlineElements cubic(nullptr);
    AddPoints(cubic, bcCubicCFF, {{0, 0, true}, {0, 5, false}, {5, 10, false}, {10, 10, true}});
    out.clear();
    cubic[0]->ExportToUFO(out);
    EXPECT_EQ(out[1], QStringLiteral("      <point x=\"0\" y=\"0\" type=\"line\"/>"));
    // Entry 0 is the opening tag, so point i is at i + 1. In a cubic contour the point after two
    // off-curve ones is typed "curve".
    EXPECT_EQ(out[4], QStringLiteral("      <point x=\"10\" y=\"10\" type=\"curve\"/>"));
}

TEST(OutlineElementGlifTest, OpenContourStartsWithAMove) {
    TOutlineElements list(nullptr);
    AddPolygon(list, {0, 0, 10, 0, 10, 10})->ToggleOpenContour();
    QStringList out;
    list[0]->ExportToUFO(out);
    // In glif a "move" as the first point marks the contour as open. A closed contour would have a
    // "line" here, as in the tests above.
    EXPECT_EQ(out[1], QStringLiteral("      <point x=\"0\" y=\"0\" type=\"move\"/>"));
    EXPECT_EQ(out[2], QStringLiteral("      <point x=\"10\" y=\"0\" type=\"line\"/>"));
}

TEST(OutlineElementGlifTest, ComponentLines) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* amp = font.Add("a&b<'\">");
    TOutlineElements list(nullptr);
    TOutlineComponent* c1 = AddComponentOf(list, a, 0.4, -0.3);
    TOutlineComponent* c2 = AddComponentOf(list, a, 100, 0);
    c2->Component().xScale = 0.5;
    TOutlineComponent* c3 = AddComponentOf(list, amp, 2.5, 3.5);
    c3->Component().scale01 = 0.1;
    c3->Component().scale10 = -1.0 / 3;
    c3->Component().yScale = 1.00000005;  // within 1e-7 of 1: not written
    QStringList out;
    c1->ExportToUFO(out);
    c2->ExportToUFO(out);
    c3->ExportToUFO(out);
    // The offsets 0.4 and -0.3 both round to 0, and attributes that equal their default are left
    // out, so the base name alone remains.
    EXPECT_EQ(out[0], QStringLiteral("  <component base=\"A\"/>"));
    EXPECT_EQ(out[1], QStringLiteral("  <component base=\"A\" xScale=\"0.5\" xOffset=\"100\"/>"));
    // The glyph name has its five special XML characters escaped. The third of -1 is written with
    // 15 digits, and the offsets 2.5 and 3.5 round to the even 2 and 4.
    EXPECT_EQ(out[2], QStringLiteral("  <component base=\"a&amp;b&lt;&apos;&quot;&gt;\" xyScale=\"0.1\" "
                                     "yxScale=\"-0.333333333333333\" xOffset=\"2\" yOffset=\"4\"/>"));
}

// fontTools' glif reader reads our lines back to the same points and transformation.
TEST(OutlineElementGlifTest, FontToolsReadsTheLinesBack) {
    TTestFont font;
    auto* base = font.Add("base");
    auto* g = font.Add("g");
    TOutlineElements& list = g->Elements();
    AddPoints(list, bcQuadraticTTF, {{0, 0, true}, {100, 0, true}, {150, 80, false}, {60, 120, false}, {0, 90, true}});
    AddPoints(list, bcCubicCFF,
              {{200, 0, true}, {200, 50, false}, {250, 100, false}, {300, 100, true}, {300, 0, true}});
    AddPoints(list, bcQuadraticTTF, {{10, 10, false}, {20, 10, false}, {20, 20, false}});
    // The fourth contour is open, and a check below looks for its "move" after the round trip.
    AddPolygon(list, {400, 0, 450, 50, 500, 0})->ToggleOpenContour();
    TOutlineComponent* comp = AddComponentOf(list, base, -12.5, 7.5);
    comp->Component().xScale = 0.75;
    comp->Component().scale01 = 0.2;
    comp->Component().scale10 = -0.3;
    comp->Component().yScale = 1.25;
    // The export writes element lines only, so the surrounding document and outline tags are added
    // here to give the reader a complete glif.
    QStringList lines;
    lines << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << "<glyph name=\"g\" format=\"2\">" << "  <outline>";
    for (int i = 0; i < list.Count(); ++i) list[i]->ExportToUFO(lines);
    lines << "  </outline>" << "</glyph>";
    // The pen in the script turns each contour into a list that begins with a tag and goes on with
    // [x, y, type], and a component into tag, base name and six numbers. An off-curve point has
    // the type None, which arrives here as a JSON null.
    const QString script = QStringLiteral(R"PY(
import sys, json
from fontTools.ufoLib.glifLib import readGlyphFromString
from fontTools.pens.pointPen import AbstractPointPen
class P(AbstractPointPen):
    def __init__(self): self.out = []
    def beginPath(self, identifier=None, **kw): self.out.append(['contour'])
    def endPath(self): pass
    def addPoint(self, pt, segmentType=None, smooth=False, name=None, identifier=None, **kw):
        self.out[-1].append([pt[0], pt[1], segmentType])
    def addComponent(self, base, transformation, identifier=None, **kw):
        self.out.append(['component', base, list(transformation)])
class G: pass
pen = P()
readGlyphFromString(sys.stdin.read(), G(), pen)
print(json.dumps(pen.out))
)PY");
    const QString output = PythonOutput(script, lines.join("\n"));
    const QJsonArray items = QJsonDocument::fromJson(output.toUtf8()).array();
    // Stops at a wrong count and shows the raw output, since the loops below index the items by
    // position: four contours, then the component.
    ASSERT_EQ(items.size(), 5) << output.toStdString();
    for (int e = 0; e < 4; ++e) {
        SCOPED_TRACE(e);
        const TContour& c = list[e]->AsPath()->Contour();
        const QJsonArray contour = items[e].toArray();
        // One less, because the first entry of each contour is its tag; for the same reason point
        // i is read from i + 1.
        ASSERT_EQ(contour.size() - 1, c.Count());
        for (int i = 0; i < c.Count(); ++i) {
            const QJsonArray p = contour[i + 1].toArray();
            // The export writes whole units, so the original is rounded before it is compared.
            EXPECT_EQ(p[0].toDouble(), Round(c.Items(i).Coordinate.X));
            EXPECT_EQ(p[1].toDouble(), Round(c.Items(i).Coordinate.Y));
            EXPECT_EQ(!p[2].isNull(), c.Items(i).OnCurve);
        }
    }
    EXPECT_EQ(items[3].toArray()[1].toArray()[2].toString(), QStringLiteral("move"));
    const QJsonArray component = items[4].toArray();
    EXPECT_EQ(component[1].toString(), QStringLiteral("base"));
    const QJsonArray t = component[2].toArray();
    ASSERT_EQ(t.size(), 6);
    EXPECT_DOUBLE_EQ(t[0].toDouble(), 0.75);   // xx
    EXPECT_DOUBLE_EQ(t[1].toDouble(), 0.2);    // xy: the contribution of x to y
    EXPECT_DOUBLE_EQ(t[2].toDouble(), -0.3);   // yx
    EXPECT_DOUBLE_EQ(t[3].toDouble(), 1.25);   // yy
    EXPECT_DOUBLE_EQ(t[4].toDouble(), -12);    // -12.5 rounds to even
    EXPECT_DOUBLE_EQ(t[5].toDouble(), 8);      // 7.5 rounds to even
}

} // namespace
} // namespace vellumite
