// The base glyph layer: boolean contour operations through the contour engine,
// overlap removal, edits that clear the selection, and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "glyph/layer_stack.h"
#include "layer_stack_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// One glyph "a" with a layer at the font's first master. The two pointers lead into this fixture's
// own font, so a copy of the fixture would still point at the original's.
struct TLayerFixture {
    TLayerFixture() {
        glyph = font.Add(QStringLiteral("a"));
        layer = glyph->Layers().AddMaster(font.Master(0));
    }
    TOutlineElements& E() { return layer->Outline()->Elements(); }
    TLayerTestFont font;
    TLayerTestGlyph* glyph;
    TGlyphLayerMaster* layer;
};

QList<int> Selected(const TElementSelection& aSelection) { return Indexes(aSelection); }

// Sums the areas of the path contours and skips other elements. Each contour counts as positive
// whatever its direction, so a hole would add to the sum and overlapping contours would count
// twice; the results measured here have neither.
double InkArea(TOutlineElements& aElements) {
    TOutlineContours c;
    for (int32_t i = 0; i < aElements.Count(); ++i)
        if (aElements.Items(i)->ElementType() == etPath)
            c.AddDuplicateFrom(static_cast<TOutlinePath*>(aElements.Items(i))->Contour());
    // Shoelace over the points: the contours here have straight edges only.
    double area = 0;
    for (int32_t i = 0; i < c.Count(); ++i) {
        TContour& k = *c.Items(i);
        double a = 0;
        for (int32_t j = 0; j < k.Count(); ++j) {
            const TTrueTypePoint p = k.Items(j);
            // The modulo pairs the last point with the first to close the contour. An empty
            // contour never gets here, so there is no division by zero.
            const TTrueTypePoint q = k.Items((j + 1) % k.Count());
            a += p.Coordinate.X * q.Coordinate.Y - q.Coordinate.X * p.Coordinate.Y;
        }
        // Clockwise contours sum to a negative value, hence the absolute value. A 100 x 100 square
        // gives 20000, halved to 10000.
        area += std::fabs(a) / 2;
    }
    return area;
}

} // namespace

TEST(GlyphLayer, ContoursOperationReplacesTheSelectedPathsByTheResult) {
    // The areas follow from two squares of 10000 sharing 2500: the union is 20000 - 2500 = 17500,
    // the exclusion 20000 - 2 * 2500 = 15000, left as two L shapes.
    struct TCase {
        TMSIOperation operation;
        int32_t contours;
        double area;
        TDoubleRect box;
    };
    // Two squares 0..100 and 50..150 overlapping in 50 x 50.
    const TCase cases[] = {
        {opUnion, 1, 17500, {0, 0, 150, 150}},
        {opIntersection, 1, 2500, {50, 50, 100, 100}},
        {opExclusion, 2, 15000, {0, 0, 150, 150}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.operation));
        TLayerFixture f;
        AddRectCW(f.E(), 300, 0, 310, 10);  // not selected: stays in front
        AddRectCW(f.E(), 0, 0, 100, 100);
        AddRectCW(f.E(), 50, 50, 150, 150);
        TElementSelection selection;
        // The selection holds element indexes; 0 is the far square and stays out.
        selection.AddSelection(1);
        selection.AddSelection(2);
        f.layer->ContoursOperation(selection, c.operation, 5000);
        // The unselected square plus one path for each contour of the result. Asserted, because
        // the lines below index these elements.
        ASSERT_EQ(f.E().Count(), 1 + c.contours);
        EXPECT_DOUBLE_EQ(f.E().Items(0)->VisualBoundingBox().Left, 300);
        QList<int> expected;
        for (int i = 1; i <= c.contours; ++i) expected << i;
        // The old indexes 1 and 2 must be replaced by those of the new paths: 1 alone for the
        // union and the intersection, 1 and 2 for the exclusion.
        EXPECT_EQ(Selected(selection), expected);
        TOutlineElements rest(nullptr);
        // Starts at 1 to leave out the far square, whose area of 100 and box would spoil the
        // comparison.
        for (int32_t i = 1; i < f.E().Count(); ++i) rest.AddElement(*f.E().Items(i));
        EXPECT_NEAR(InkArea(rest), c.area, 1e-6);
        TDoubleRect box = rest.Items(0)->VisualBoundingBox();
        for (int32_t i = 1; i < rest.Count(); ++i) {
            const TDoubleRect b = rest.Items(i)->VisualBoundingBox();
            // Top is the smaller y and Bottom the larger one here, so they are joined like Left
            // and Right.
            box = {std::min(box.Left, b.Left), std::min(box.Top, b.Top), std::max(box.Right, b.Right),
                   std::max(box.Bottom, b.Bottom)};
        }
        EXPECT_NEAR(box.Left, c.box.Left, 1e-9);
        EXPECT_NEAR(box.Top, c.box.Top, 1e-9);
        EXPECT_NEAR(box.Right, c.box.Right, 1e-9);
        EXPECT_NEAR(box.Bottom, c.box.Bottom, 1e-9);
    }
}

TEST(GlyphLayer, ContoursOperationKeepsCubicContoursCubicAndMakesMixedOnesQuadratic) {
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed);
        TLayerFixture f;
        AddRectCW(f.E(), 0, 0, 100, 100, bcCubicCFF);
        // One quadratic operand is enough to turn the united contour quadratic; with two cubic
        // ones it must stay cubic.
        AddRectCW(f.E(), 50, 50, 150, 150, mixed ? bcQuadraticTTF : bcCubicCFF);
        TElementSelection selection;
        selection.AddSelection(0);
        selection.AddSelection(1);
        f.layer->ContoursOperation(selection, opUnion, 5000);
        ASSERT_EQ(f.E().Count(), 1);
        EXPECT_EQ(static_cast<TOutlinePath*>(f.E().Items(0))->Contour().BezierCurve(),
                  mixed ? bcQuadraticTTF : bcCubicCFF);
    }
}

TEST(GlyphLayer, ContoursOperationWithoutResultLeavesOutlineAndSelection) {
    TLayerFixture f;
    AddRectCW(f.E(), 0, 0, 100, 100);
    TElementSelection selection;  // nothing selected: the engine has nothing to work on
    f.layer->ContoursOperation(selection, opUnion, 5000);
    // The square is there but not selected, so the operation must neither consume it nor select
    // it.
    EXPECT_EQ(f.E().Count(), 1);
    EXPECT_EQ(selection.Count(), 0);
}

TEST(GlyphLayer, RemoveOverlapUnitesOnlyWhenOverlapsAreListedAndAlwaysDropsHintingThen) {
    struct TCase {
        const char* name;
        // At 50 the squares share 50..100 on both axes. At 200 they still share a range in y but
        // none in x, so there is no overlap.
        double secondLeft;  // the second square starts here
        int32_t elements;
        bool hinting;
    };
    const TCase cases[] = {
        {"overlapping", 50, 1, false},
        {"apart", 200, 2, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLayerFixture f;
        AddRectCW(f.E(), 0, 0, 100, 100);
        AddRectCW(f.E(), c.secondLeft, 50, c.secondLeft + 100, 150);
        // The length is given because the second byte is zero; without it the array would end
        // after the first byte.
        f.layer->Outline()->SetInstructionStream(QByteArray("\xB0\x00", 2));
        f.layer->RemoveOverlap();
        EXPECT_EQ(f.E().Count(), c.elements);
        // Instructions refer to the points of the outline, so they go when the paths are united
        // and stay when nothing was changed.
        EXPECT_EQ(f.layer->Outline()->HasHintingData(), c.hinting);
    }
}

TEST(GlyphLayer, TheStackRemovesOverlapsOnEveryLayer) {
    TLayerFixture f;
    AddRectCW(f.E(), 0, 0, 100, 100);
    AddRectCW(f.E(), 50, 50, 150, 150);
    // A second master with an overlap of its own: the call goes to the stack, and both layers have
    // to come down to one path.
    TGlyphLayerMaster* bold = f.glyph->Layers().AddMaster(f.font.Master(1));
    AddRectCW(bold->Outline()->Elements(), 0, 0, 100, 100);
    AddRectCW(bold->Outline()->Elements(), 60, 60, 160, 160);
    f.glyph->Layers().RemoveOverlap();
    EXPECT_EQ(f.E().Count(), 1);
    EXPECT_EQ(bold->Outline()->Elements().Count(), 1);
}

TEST(GlyphLayer, DecomposeClearsTheElementSelection) {
    TLayerFixture f;
    TLayerTestGlyph* base = f.font.Add(QStringLiteral("b"));
    AddRectCW(base->Layers().AddMaster(f.font.Master(0))->Outline()->Elements(), 0, 0, 10, 10);
    // Asserted, since without the component there would be no element 0 to select and decompose.
    ASSERT_TRUE(f.layer->Outline()->AddGlyphMember(base));
    f.layer->OwnSelection().ElementSelection().AddSelection(0);
    f.layer->Decompose();
    EXPECT_EQ(f.E().Items(0)->ElementType(), etPath);
    // Index 0 now stands for a path taken from "b" and no longer for the selected component, so
    // the selection must not survive.
    EXPECT_EQ(f.layer->OwnSelection().ElementSelection().Count(), 0);
    EXPECT_EQ(f.layer->OutlineTypeString(), QStringLiteral("Simple"));
}

TEST(GlyphLayer, CopyFromDropsTheInterpolatorAndCopiesMetrics) {
    TInterpolatorScope scope;
    TLayerFixture f;
    AddRectCW(f.E(), 0, 0, 100, 100);
    f.layer->Metrics().InitAW(321);
    TGlyphLayerMaster* bold = f.glyph->Layers().AddMaster(f.font.Master(1));
    // The interpolator is requested before the copy, or finding none afterwards would say nothing
    // about CopyFrom.
    f.glyph->Layers().InterpolatorNeeded();
    // Clears what the setup left behind, so that lsOutlineChanged at the end has to come from the
    // copy.
    f.glyph->Layers().ResetStates();
    bold->CopyFrom(*f.layer);
    EXPECT_EQ(bold->Outline()->Elements().Count(), 1);
    EXPECT_DOUBLE_EQ(bold->Metrics().AdvanceWidth(), 321);
    EXPECT_EQ(f.glyph->Layers().Interpolator(), nullptr);
    EXPECT_TRUE(bold->States().Contains(lsOutlineChanged));
}

TEST(GlyphLayer, IdentityAndStates) {
    TLayerFixture f;
    EXPECT_EQ(f.layer->DisplayName(), QStringLiteral("Regular"));
    EXPECT_TRUE(f.layer->IsMaster());
    EXPECT_EQ(f.layer->GlyphIndex(), 0);
    EXPECT_EQ(f.layer->OutlineTypeString(), QStringLiteral("Empty"));
    f.layer->DoStateChange({lsCustom, lsUndoRedo}, {});
    // The first set is added and the second removed: lsCustom goes, lsUndoRedo stays from the call
    // before and lsRemoveHinting joins it.
    f.layer->DoStateChange({lsRemoveHinting}, {lsCustom});
    EXPECT_EQ(f.layer->States(), (TLayerStates{lsUndoRedo, lsRemoveHinting}));
    // Built directly on the stack at 0.5 instead of through AddMaster, so it is no master.
    TGlyphLayerInterpolated between(&f.glyph->Layers(), TVarTuple{0.5});
    EXPECT_FALSE(between.IsMaster());
}
