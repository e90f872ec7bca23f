// The outline operations of the font document over every glyph: the users of a glyph
// decomposed, decomposition by component action, component references resolved after
// reading, the missing-glyph outline, and the conversions an export runs.
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <limits>

#include "font/font_container.h"
#include "font_test_data.h"
#include "glyph/layer_kinds.h"

using namespace vellumite;

namespace {

// The outline of a layer as text: per path its point count, extent, curve kind and
// whether it is open ("4q[0,0,100,100]", "3q[...]open"); per component the glyph name
// ("@A", with "*0.5" for a horizontal scale); "-" for no layer.
QString Describe(const TGlyphLayerMaster* aLayer)
{
    // No layer gives "-" and a layer with an empty outline gives "". The tests rely on the
    // difference to tell a missing layer from a cleared one.
    if (!aLayer) return QStringLiteral("-");
    QStringList parts;
    const TOutlineElements& elements = aLayer->Outline()->Elements();
    for (int32_t i = 0; i < elements.Count(); ++i) {
        if (const TOutlinePath* p = elements[i]->AsPath()) {
            const TContour& c = p->Contour();
            // The limits start inverted, so the first point sets all four. The extent covers the
            // stored points and not the curve between them.
            double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
            for (int32_t k = 0; k < c.Count(); ++k) {
                const TCoordinatePoint& pt = c.Items(k).Coordinate;
                x0 = std::min(x0, pt.X);
                y0 = std::min(y0, pt.Y);
                x1 = std::max(x1, pt.X);
                y1 = std::max(y1, pt.Y);
            }
            // Each arg call fills the lowest marker left, so the calls must stay in the order of
            // the markers. Whole coordinates print without a fraction, which keeps the expected
            // texts short.
            QString text = QStringLiteral("%1%2[%3,%4,%5,%6]")
                               .arg(c.Count())
                               .arg(c.BezierCurve() == bcCubicCFF ? QLatin1Char('c') : QLatin1Char('q'))
                               .arg(x0)
                               .arg(y0)
                               .arg(x1)
                               .arg(y1);
            if (!c.Closed()) text += QStringLiteral("open");
            parts << text;
        } else if (const TOutlineComponent* comp = elements[i]->AsComponent()) {
            // A component without a resolved glyph prints as "?" instead of being dereferenced.
            const TCompositeMember& m = comp->Component();
            QString text = QLatin1Char('@') + (m.fGlyph ? m.fGlyph->GetName() : QStringLiteral("?"));
            // Of the transformation just the horizontal scale is shown. Offsets and the vertical
            // scale do not appear, so a test about those has to read the component itself.
            if (m.xScale != 1) text += QLatin1Char('*') + QString::number(m.xScale);
            parts << text;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// A font with the masters "Regular" (default) and "Bold" on a weight axis, held open
// in an update bracket for the test.
class WholeFontOutlines : public ::testing::Test {
protected:
    // The order counts: the default master is fetched after ForceDefaultInstance, and the weight
    // axis is added before Bold, whose location {1} gives one value for that one axis.
    void SetUp() override
    {
        font.BeginUpdate();
        font.ClearAll();
        font.GlobalMetrics().SetUnitsPerEm(1000);
        font.ForceDefaultInstance();
        TVariationAxis* axis = font.VariationAxes().AddVariationAxis(-1);
        axis->InitByTag(QStringLiteral("wght"));
        axis->minValue = 400;
        axis->defaultValue = 400;
        axis->maxValue = 900;
        regular = font.FontMasters()->DefaultMaster();
        regular->SetName(QStringLiteral("Regular"));
        bold = font.FontMasters()->AddMaster(TVarTuple{1});
        bold->SetName(QStringLiteral("Bold"));
    }
    // Runs while the font member still exists, closing the bracket that SetUp opened.
    void TearDown() override { font.EndUpdate(false); }

    TGlyphContainer* Add(const char* aName)
    {
        TGlyphContainer* g = font.AddGlyph();
        g->SetName(QLatin1String(aName));
        return g;
    }
    // Repeated calls for the same glyph and master give the same layer, so the helpers can call
    // this once per element and still build one outline.
    TGlyphLayerMaster* Layer(TGlyphContainer* aGlyph, TFontMaster* aMaster)
    {
        return aGlyph->Layers().ForceMaster(aMaster, false);
    }
    // The points run clockwise from the lower left corner. The contour comes out closed; the
    // reference returned lets a caller open it with SetClosed(false).
    static TContour& AddRect(TGlyphLayerMaster* aLayer, double x0, double y0, double x1, double y1,
                             TBezierCurve aCurve = bcQuadraticTTF)
    {
        TContour& c = aLayer->Outline()->Elements().AddPath(aCurve)->Contour();
        c.AddNewPointDouble(x0, y0, true);
        c.AddNewPointDouble(x0, y1, true);
        c.AddNewPointDouble(x1, y1, true);
        c.AddNewPointDouble(x1, y0, true);
        return c;
    }
    // Returns the component inside the outline, so a caller can set more of it, for example
    // xScale, in the same statement.
    static TCompositeMember& AddComponent(TGlyphLayerMaster* aLayer, TGlyphContainer* aGlyph, double aOffsetX = 0)
    {
        TCompositeMember& m = aLayer->Outline()->Elements().AddComponent()->Component();
        m.SetGlyph(aGlyph);
        m.offsetX = aOffsetX;
        return m;
    }
    // A glyph with a rectangle on both masters, 20 units wider on Bold.
    TGlyphContainer* AddBox(const char* aName, double x0, double x1)
    {
        // Glyphs are appended, so their index is the order in which a test adds them. Some tests
        // pass these indexes on, so adding a glyph earlier shifts them.
        TGlyphContainer* g = Add(aName);
        AddRect(Layer(g, regular), x0, 0, x1, 100);
        // The wider box tells the masters apart in the results: AddBox("A", 0, 100) reads
        // "4q[0,0,100,100]" on Regular and "4q[0,0,120,100]" on Bold.
        AddRect(Layer(g, bold), x0, 0, x1 + 20, 100);
        return g;
    }
    // A glyph with the same components on both masters.
    TGlyphContainer* AddComposite(const char* aName, std::initializer_list<TGlyphContainer*> aMembers)
    {
        TGlyphContainer* g = Add(aName);
        for (TFontMaster* master : {regular, bold})
            for (TGlyphContainer* m : aMembers) AddComponent(Layer(g, master), m);
        return g;
    }
    // Looks the layer up without creating it, unlike Layer, so checking a result does not change
    // the font. The conversion to std::string lets a failed comparison print readable text.
    std::string Regular(TGlyphContainer* g) { return Describe(g->Layers().FindByMaster(regular)).toStdString(); }
    std::string Bold(TGlyphContainer* g) { return Describe(g->Layers().FindByMaster(bold)).toStdString(); }

    // Declared before the font, so it is built first and destroyed last. Keep this order.
    vellumite::testing::TFontTestDataScope data;
    TFontContainer font;
    TFontMaster* regular = nullptr;
    TFontMaster* bold = nullptr;
};

// --- the users of a glyph -----------------------------------------------------------

// C uses B and B uses A; D uses an unrelated glyph. Both glyph orders: the user of a
// user is found whether it comes before or after the glyph it goes through.
class DecomposeUsers : public WholeFontOutlines, public ::testing::WithParamInterface<bool> {};

TEST_P(DecomposeUsers, DecomposesTheDefaultMasterOfDirectAndNestedUsersOnly)
{
    // With true the indexes are A 0, E 1, C 2, B 3; with false B is 2 and C is 3.
    const bool nestedFirst = GetParam();
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* e = AddBox("E", 200, 300);
    // C is created early just to get the lower index. Its components follow further down, once B
    // exists.
    TGlyphContainer* c = nestedFirst ? Add("C") : nullptr;
    TGlyphContainer* b = AddComposite("B", {a});
    if (!c) c = Add("C");
    for (TFontMaster* master : {regular, bold}) AddComponent(Layer(c, master), b, 500);
    TGlyphContainer* d = AddComposite("D", {e});

    // B uses A directly. C reaches it through B at offset 500, so the box from 0 to 100 arrives at
    // 500 to 600. The Bold layers keep their components, and D, which uses E, is left alone.
    font.DecomposeCompositesThatUseGlyph(a->GlyphIndex());

    EXPECT_EQ(Regular(b), "4q[0,0,100,100]");
    EXPECT_EQ(Regular(c), "4q[500,0,600,100]");
    EXPECT_EQ(Bold(b), "@A");
    EXPECT_EQ(Bold(c), "@B");
    EXPECT_EQ(Regular(d), "@E");
    EXPECT_EQ(Regular(a), "4q[0,0,100,100]");
}

INSTANTIATE_TEST_SUITE_P(GlyphOrders, DecomposeUsers, ::testing::Bool());

TEST_F(WholeFontOutlines, DecomposingTheUsersOfAnUnusedGlyphChangesNothing)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    AddBox("Z", 0, 50);
    TGlyphContainer* b = AddComposite("B", {a});
    // Index 1 is Z, added after A at index 0; no glyph uses it.
    font.DecomposeCompositesThatUseGlyph(1);
    EXPECT_EQ(Regular(b), "@A");
    EXPECT_EQ(Bold(b), "@A");
}

// --- decomposition by component action -------------------------------------------------

struct TComponentActionCase {
    TComponentAction Action;
    const char* Decomposed;  // the glyphs whose every layer is decomposed
};

class ComponentAction : public WholeFontOutlines, public ::testing::WithParamInterface<TComponentActionCase> {};

TEST_P(ComponentAction, DecomposesTheGlyphsTheActionAsksFor)
{
    // The boxes have names of one letter on purpose: they hold no components, and the loop below
    // uses the length of the name to keep them out of the list of decomposed glyphs.
    TGlyphContainer* o = AddBox("o", 0, 100);
    TGlyphContainer* i = AddBox("i", 300, 350);
    AddComposite("plain", {o, i});
    TGlyphContainer* scaled = Add("scaled");
    AddComponent(Layer(scaled, regular), o);
    AddComponent(Layer(scaled, bold), o).xScale = 0.5;  // scaled on one master only
    TGlyphContainer* overlapping = Add("overlapping");
    for (TFontMaster* master : {regular, bold}) {
        // On Regular the copies of o cover 0 to 100 and 50 to 150 and so overlap. In "plain" the
        // boxes end at 100 and start at 300, which leaves a gap on both masters.
        AddComponent(Layer(overlapping, master), o);
        AddComponent(Layer(overlapping, master), o, 50);
    }

    font.ProcessComponentAction(GetParam().Action);

    QStringList decomposed;
    // Names are collected in glyph order, so the expected text must list them as they were added:
    // plain, scaled, overlapping.
    for (TGlyphContainer* g : font) {
        bool regularComponents = g->Layers().FindByMaster(regular)->Outline()->HasComposites();
        bool boldComponents = g->Layers().FindByMaster(bold)->Outline()->HasComposites();
        // "scaled" meets the condition on Bold alone, yet both layers must be decomposed, or the
        // masters would no longer have matching elements to interpolate.
        EXPECT_EQ(regularComponents, boldComponents) << g->Name().toStdString() << ": the whole stack or nothing";
        if (g->Name().size() > 1 && !regularComponents) decomposed << g->Name();
    }
    EXPECT_EQ(decomposed.join(QLatin1Char(',')).toStdString(), GetParam().Decomposed);
    if (decomposed.contains(QStringLiteral("scaled"))) {
        // Regular was not scaled and keeps its width. On Bold the box of 120 units is halved to
        // 60.
        EXPECT_EQ(Regular(scaled), "4q[0,0,100,100]");
        EXPECT_EQ(Bold(scaled), "4q[0,0,60,100]");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ComponentAction,
    ::testing::Values(TComponentActionCase{comNoChange, ""}, TComponentActionCase{comDecomposeOverlapping, "overlapping"},
                      TComponentActionCase{comDecomposeScaled, "scaled"},
                      TComponentActionCase{comDecomposeOverScal, "scaled,overlapping"},
                      TComponentActionCase{comDecomposeAll, "plain,scaled,overlapping"}));

// --- component references after reading ---------------------------------------------------

// A uses B and B uses A, as read: indexes only, every glyph loading. C uses A.
TEST_F(WholeFontOutlines, ResolvesEveryReferenceBeforeBreakingCycles)
{
    // The references below are plain numbers, so this order matters: A is 0, B is 1 and C is 2.
    TGlyphContainer* a = Add("A");
    TGlyphContainer* b = Add("B");
    TGlyphContainer* c = Add("C");
    // Sets just the index and leaves the glyph pointer unset, the state that
    // InitCompositeConnections has to resolve.
    const auto reference = [&](TGlyphContainer* g, uint16_t aIndex) {
        g->Layers().DefaultMaster()->Outline()->Elements().AddComponent()->Component().GlyphIndexOrg = aIndex;
    };
    reference(a, 1);
    reference(b, 0);
    reference(c, 0);
    AddRect(c->Layers().DefaultMaster(), 0, 0, 10, 10);
    for (TGlyphContainer* g : font) g->DoStateChange({gsLoading}, {});

    font.InitCompositeConnections();

    // Had A looked for its cycle before B's reference was resolved, A would have kept
    // its component and B lost its own.
    EXPECT_EQ(Regular(a), "");
    // A comes first, finds the cycle through B and loses its component. With that the cycle is
    // gone, so B and C keep theirs.
    EXPECT_EQ(Regular(b), "@A");
    EXPECT_EQ(Regular(c), "@A 4q[0,0,10,10]");
    for (TGlyphContainer* g : font) EXPECT_FALSE(g->States().Contains(gsLoading)) << g->Name().toStdString();
}

TEST_F(WholeFontOutlines, ResolvingDropsReferencesToGlyphsTheFontDoesNotHave)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* b = Add("B");
    // The reference is held while another component is added and the references are resolved, so
    // the component object has to stay where it is in memory.
    TCompositeMember& kept = b->Layers().DefaultMaster()->Outline()->Elements().AddComponent()->Component();
    kept.GlyphIndexOrg = 0;
    // The font has the glyphs 0 and 1, so index 7 resolves to nothing and the component is
    // dropped, while the one before it stays.
    b->Layers().DefaultMaster()->Outline()->Elements().AddComponent()->Component().GlyphIndexOrg = 7;
    font.InitCompositeConnections();
    EXPECT_EQ(Regular(b), "@A");
    EXPECT_EQ(kept.fGlyph, a);
}

// --- the missing-glyph outline --------------------------------------------------------------

struct TNotdefCase {
    int32_t UnitsPerEm;
    int32_t CapHeight;
    // The expected sizes follow from the first two fields. Height is the cap height, or 0.7 em if
    // that is below a quarter em (1000 gives 700). Width is three quarters of it, cut off: 1433 *
    // 0.75 = 1074.75 gives 1074. Thickness is Height / 80, rounded with halves to even, times 10:
    // 1000 / 80 = 12.5 gives 12, so 120.
    int32_t Width, Height, Thickness;
};

class NotdefOutline : public WholeFontOutlines, public ::testing::WithParamInterface<TNotdefCase> {};

// The outer box is Width x Height, the inner one inset by Thickness on every side, and
// both side bearings are Thickness (so the box starts at x = Thickness).
TEST_P(NotdefOutline, SizesTheBoxFromTheCapHeight)
{
    const TNotdefCase& t = GetParam();
    // Both metrics must be set before the call below, which derives the box from them.
    font.GlobalMetrics().SetUnitsPerEm(t.UnitsPerEm);
    regular->Metrics().SetCapHeight(t.CapHeight);
    bold->Metrics().SetCapHeight(t.CapHeight);
    TGlyphContainer* notdef = Add(".notdef");

    font.ForceNotdefOutline(*notdef);

    // Nothing was drawn on the glyph, yet it must end up with a layer for both masters. Stopping
    // here keeps later failures from hiding that.
    ASSERT_EQ(notdef->Layers().Count(), 2);
    for (TFontMaster* master : {regular, bold}) {
        TGlyphLayerMaster* layer = notdef->Layers().FindByMaster(master);
        ASSERT_NE(layer, nullptr);
        // The right edge of the inner box is Thickness + Width - Thickness, so plain Width is
        // passed. For 1000 and 200 the text is "4q[90,0,615,700] 4q[180,90,525,610]". The marker
        // %1 occurs twice and one arg call fills both.
        EXPECT_EQ(Describe(layer).toStdString(), QStringLiteral("4q[%1,0,%2,%3] 4q[%4,%1,%5,%6]")
                                                     .arg(t.Thickness)
                                                     .arg(t.Thickness + t.Width)
                                                     .arg(t.Height)
                                                     .arg(2 * t.Thickness)
                                                     .arg(t.Width)
                                                     .arg(t.Height - t.Thickness)
                                                     .toStdString());
        EXPECT_EQ(layer->Metrics().IntValueLSB(), t.Thickness);
        // The advance width is the box with a bearing on either side, for example 525 + 2 * 90 =
        // 705.
        EXPECT_EQ(layer->Metrics().IntValueAW(), t.Width + 2 * t.Thickness);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, NotdefOutline,
    ::testing::Values(TNotdefCase{2048, 1434, 1075, 1434, 180},  // 17.925 -> 18
                      TNotdefCase{1000, 200, 525, 700, 90},      // a quarter em above the cap height
                      TNotdefCase{1000, 250, 187, 250, 30},      // exactly a quarter em: the cap height stays
                      TNotdefCase{2048, 1000, 750, 1000, 120},   // 12.5 rounds to even
                      TNotdefCase{1000, 1160, 870, 1160, 140},   // 14.5 rounds to even
                      TNotdefCase{2047, 100, 1074, 1433, 180},   // 1432.9 rounds up
                      TNotdefCase{1000, -30, 525, 700, 90}));    // no cap height at all

TEST_F(WholeFontOutlines, NotdefGetsABoxOnEveryMasterFromItsOwnCapHeight)
{
    regular->Metrics().SetCapHeight(700);
    bold->Metrics().SetCapHeight(720);
    TGlyphContainer* notdef = Add(".notdef");
    AddRect(Layer(notdef, bold), 0, 0, 5, 5);  // a stray outline on a master layer goes too

    font.ForceNotdefOutline(*notdef);

    ASSERT_EQ(notdef->Layers().Count(), 2);
    // The layers must follow the order of the masters, the default one first, although the stray
    // outline was drawn on Bold.
    EXPECT_EQ(notdef->Layers()[0]->Master(), regular);
    EXPECT_EQ(notdef->Layers()[1]->Master(), bold);
    EXPECT_EQ(Regular(notdef), "4q[90,0,615,700] 4q[180,90,525,610]");
    // 720 / 80 = 9 gives a thickness of 90, and the width is 540. The outer box ends at 90 + 540 =
    // 630 and the inner one at 540.
    EXPECT_EQ(Bold(notdef), "4q[90,0,630,720] 4q[180,90,540,630]");
}

TEST_F(WholeFontOutlines, NotdefWithAnOutlineStaysAsItIs)
{
    regular->Metrics().SetCapHeight(700);
    TGlyphContainer* notdef = Add(".notdef");
    // An outline on the default master is what protects the glyph: no box is drawn and no Bold
    // layer is added. An outline on Bold alone, as in the test before, does not count.
    AddRect(notdef->Layers().DefaultMaster(), 10, 0, 400, 700);
    font.ForceNotdefOutline(*notdef);
    EXPECT_EQ(notdef->Layers().Count(), 1);
    EXPECT_EQ(Regular(notdef), "4q[10,0,400,700]");
    EXPECT_EQ(Bold(notdef), "-");
}

// --- conversions over every glyph --------------------------------------------------------

// A single stroke closes a closed contour of on-curve ends onto its first point again
// (4 points become 5); a double stroke runs an open contour back (4 become 6).
TEST_F(WholeFontOutlines, SingleStrokeChangesTheDefaultMasterOnlyAndDoubleStrokeEveryMaster)
{
    TGlyphContainer* single = AddBox("single", 0, 100);
    font.PerformSingleStroke();
    EXPECT_EQ(Regular(single), "5q[0,0,100,100]");
    EXPECT_EQ(Bold(single), "4q[0,0,120,100]");

    // Added after the single stroke ran, so this glyph goes through the double stroke alone.
    // "single" goes through both, which the last check uses.
    TGlyphContainer* twice = Add("double");
    for (TFontMaster* master : {regular, bold}) AddRect(Layer(twice, master), 100, 0, 200, 600).SetClosed(false);
    font.PerformDoubleStroke();
    // The way back adds two points to the open contour, 4 + 2 = 6, and it stays open. The closed
    // contour gets four more, 4 + 4 = 8.
    EXPECT_EQ(Regular(twice), "6q[100,0,200,600]open");
    EXPECT_EQ(Bold(twice), "6q[100,0,200,600]open");
    EXPECT_EQ(Bold(single), "8q[0,0,120,100]") << "a closed contour is traced back to its start";
}

TEST_F(WholeFontOutlines, DeletesOpenContoursOnEveryLayer)
{
    TGlyphContainer* g = AddBox("g", 0, 100);
    // The open rectangle stands beside the closed one from AddBox, so the test shows that contours
    // are removed one by one and not with their glyph.
    for (TFontMaster* master : {regular, bold}) AddRect(Layer(g, master), 300, 0, 400, 50).SetClosed(false);
    font.DeleteOpenContours();
    EXPECT_EQ(Regular(g), "4q[0,0,100,100]");
    EXPECT_EQ(Bold(g), "4q[0,0,120,100]");
}

TEST_F(WholeFontOutlines, RemovesEveryOutline)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* b = AddComposite("B", {a});
    font.RemoveAllGlyphOutlines();
    for (TGlyphContainer* g : {a, b}) {
        // The layers stay and just their outlines are emptied, hence "" and not "-" in the checks
        // below.
        EXPECT_EQ(g->Layers().Count(), 2);
        EXPECT_EQ(Regular(g), "");
        EXPECT_EQ(Bold(g), "");
    }
}

TEST_F(WholeFontOutlines, DecomposesHybridsOnly)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* composite = AddComposite("composite", {a});
    TGlyphContainer* hybrid = AddComposite("hybrid", {a});
    // A path beside a component makes the glyph a hybrid. The path was added last, and the
    // decomposed box takes the place of its component, so it comes first in the result.
    for (TFontMaster* master : {regular, bold}) AddRect(Layer(hybrid, master), 500, 0, 510, 10);
    font.DecomposeHybrids();
    EXPECT_EQ(Regular(composite), "@A");
    EXPECT_EQ(Regular(hybrid), "4q[0,0,100,100] 4q[500,0,510,10]");
    EXPECT_EQ(Bold(hybrid), "4q[0,0,120,100] 4q[500,0,510,10]");
}

TEST_F(WholeFontOutlines, FlattensNestedComponentsOnEveryLayer)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* b = AddComposite("B", {a});
    TGlyphContainer* c = AddComposite("C", {b});
    // C reaches A through B and afterwards refers to A directly. The result is still a component,
    // not a path, and B with its single level is unchanged.
    font.FlattenComponents();
    EXPECT_EQ(Regular(c), "@A");
    EXPECT_EQ(Bold(c), "@A");
    EXPECT_EQ(Regular(b), "@A");
}

TEST_F(WholeFontOutlines, ConvertsCurveKindsOfEveryGlyph)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* b = AddComposite("B", {a});
    // The boxes have straight sides, so point count and extent stay the same and the letter for
    // the curve kind is what changes.
    font.ForceCubicBezierCurves();
    EXPECT_EQ(Regular(a), "4c[0,0,100,100]");
    EXPECT_EQ(Bold(a), "4c[0,0,120,100]");
    EXPECT_EQ(Regular(b), "4c[0,0,100,100]") << "cubic outlines hold no components";
    font.ForceQuadraticBezierCurves();
    EXPECT_EQ(Regular(a), "4q[0,0,100,100]");
    // Going back to quadratic curves does not restore the component: B keeps the path it got from
    // the cubic conversion.
    EXPECT_EQ(Bold(b), "4q[0,0,120,100]");
}

TEST_F(WholeFontOutlines, ForcesComponentsAGlyfRecordCanHold)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* wide = AddComposite("wide", {a});
    // A glyf record stores component scales as 2.14 fixed-point numbers, from -2 to just under 2,
    // so 3 does not fit and the component must become a path. 100 * 3 gives 300 on Regular and 120
    // * 3 gives 360 on Bold.
    for (TFontMaster* master : {regular, bold})
        Layer(wide, master)->Outline()->Elements().OutlineComponents()[0]->xScale = 3;
    TGlyphContainer* plain = AddComposite("plain", {a});
    font.ForceSupportedComponents();
    EXPECT_EQ(Regular(wide), "4q[0,0,300,100]");
    EXPECT_EQ(Bold(wide), "4q[0,0,360,100]");
    EXPECT_EQ(Regular(plain), "@A");
}

TEST_F(WholeFontOutlines, DropsElementsOutOfBoundsOnEveryLayer)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* far = AddComposite("far", {a, a});
    // Just the second of two equal components is moved. 40000 is beyond the 32767 a signed 16-bit
    // coordinate can hold, so that one goes and the first stays.
    for (TFontMaster* master : {regular, bold})
        Layer(far, master)->Outline()->Elements().OutlineComponents()[1]->offsetX = 40000;
    font.ProcessElementsOutOfBounds();
    EXPECT_EQ(Regular(far), "@A");
    EXPECT_EQ(Bold(far), "@A");
}

TEST_F(WholeFontOutlines, DecomposesCompositesWhoseTransformationVariesBetweenMasters)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* same = AddComposite("same", {a});
    TGlyphContainer* varying = AddComposite("varying", {a});
    // The scale is now 1 on Regular and 0.5 on Bold. Variation data can move a component between
    // masters but not rescale it, so both layers must become paths; "same" has equal
    // transformations and keeps its component.
    Layer(varying, bold)->Outline()->Elements().OutlineComponents()[0]->xScale = 0.5;
    font.ConvertVariableComposites();
    EXPECT_EQ(Regular(same), "@A");
    EXPECT_EQ(Regular(varying), "4q[0,0,100,100]");
    EXPECT_EQ(Bold(varying), "4q[0,0,60,100]");
}

TEST_F(WholeFontOutlines, AdjustingKerningPairsChangesNothing)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    font.AdjustKerningPairs(0, 50, -50);
    // An index of -1 must be accepted as well, without an exception and without touching an
    // outline.
    font.AdjustKerningPairs(-1, 0, 0);
    EXPECT_EQ(Regular(a), "4q[0,0,100,100]");
    EXPECT_EQ(Bold(a), "4q[0,0,120,100]");
}

} // namespace

namespace {

TEST_F(WholeFontOutlines, MovingAMemberMovesItsComponentsOnTheDefaultMasterOnly)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* e = AddBox("E", 0, 100);
    // E has the same box and the same offset of 0 as A, so its unchanged component proves that the
    // move selects by glyph.
    TGlyphContainer* b = AddComposite("B", {a, e});
    font.MoveCompositeMembers(a, 30);
    // The offsets are read from the components directly, because Describe does not show them.
    const TOutlineComponents& regularMembers = b->Layers().FindByMaster(regular)->Outline()->Elements().OutlineComponents();
    const TOutlineComponents& boldMembers = b->Layers().FindByMaster(bold)->Outline()->Elements().OutlineComponents();
    EXPECT_EQ(regularMembers[0]->offsetX, 30);
    EXPECT_EQ(regularMembers[0]->offsetY, 0);
    EXPECT_EQ(regularMembers[1]->offsetX, 0);
    EXPECT_EQ(boldMembers[0]->offsetX, 0);
}

// The automatic attachment pass positions the glyphs that attach automatically (which
// evaluates their linked metrics); it leaves the others changing when linked metrics do
// not follow, changed when they do, and a glyph caught in a component cycle waiting
// (the walk over the cycle ends).
TEST_F(WholeFontOutlines, AutoAttachLeavesGlyphsChangedOrWaiting)
{
    TGlyphContainer* a = AddBox("A", 0, 100);
    TGlyphContainer* b = AddComposite("B", {a});
    b->SetAutoAttach(true);
    // The first pass runs without linked metrics: A, which does not attach automatically, is left
    // in gsChanging, while B is marked as processed.
    font.SetAutoUpdateLinkedMetrics(false);
    font.ProcessAutoAttach();
    EXPECT_TRUE(a->States().Contains(gsChanging));
    EXPECT_FALSE(a->States().Contains(gsChanged));
    EXPECT_FALSE(a->States().Contains(gsAutoAttachProcessed));
    EXPECT_TRUE(b->States().Contains(gsAutoAttachProcessed));

    TGlyphContainer* x = Add("X");
    TGlyphContainer* y = Add("Y");
    // The cycle is built after the first pass, so the second one is the first to meet it. A walk
    // that did not remember where it had been would not return.
    AddComponent(x->Layers().DefaultMaster(), y);
    AddComponent(y->Layers().DefaultMaster(), x);
    font.SetAutoUpdateLinkedMetrics(true);
    // Runs on the states the first pass left behind, so A has to move on from gsChanging to
    // gsChanged.
    font.ProcessAutoAttach();
    EXPECT_TRUE(a->States().Contains(gsChanged));
    EXPECT_FALSE(a->States().Contains(gsChanging));
    // B evaluated its linked metrics while it was positioned.
    EXPECT_TRUE(b->States().Contains(gsProcessedLinkedMetrics));
    EXPECT_FALSE(b->States().Contains(gsChanging));
    // Each of the two waits for the other, so neither reaches gsChanged even though linked metrics
    // now follow.
    for (TGlyphContainer* g : {x, y}) {
        EXPECT_TRUE(g->States().Contains(gsChanging)) << g->Name().toStdString();
        EXPECT_FALSE(g->States().Contains(gsChanged)) << g->Name().toStdString();
    }
}

} // namespace
