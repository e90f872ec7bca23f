// The editing selection every glyph layer owns: wiring of the selection and its boxes
// to the layer and its stack, the selection modes, the selection info, and dropping
// selections that no longer fit the outline.
#include <gtest/gtest.h>

#include "glyph/layer_editing_selection.h"
#include "glyph/layer_stack.h"
#include "layer_stack_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// A glyph with a Regular layer of two squares (0..100 and 200..250), and optionally a
// compatible Bold layer of the same squares twice as large.
struct TSelectionFixture {
    // Both masters get two contours of four points in the same order, which keeps them compatible,
    // so an element or point index means the same square in either layer.
    explicit TSelectionFixture(bool aBold = false) {
        glyph = font.Add(QStringLiteral("a"));
        regular = glyph->Layers().AddMaster(font.Master(0));
        AddRectCW(regular->Outline()->Elements(), 0, 0, 100, 100);
        AddRectCW(regular->Outline()->Elements(), 200, 0, 250, 50);
        if (aBold) {
            bold = glyph->Layers().AddMaster(font.Master(1));
            AddRectCW(bold->Outline()->Elements(), 0, 0, 200, 200);
            AddRectCW(bold->Outline()->Elements(), 400, 0, 500, 100);
        }
        // Comes after the contours are added, so that the states a test reads later stem from its
        // own steps and not from building the glyph.
        glyph->Layers().ResetStates();
    }
    // Needs a layer whose selection is an editing selection. With another kind installed through
    // the factory, EditingSelection() is null and this must not be called.
    TGlyphLayerSelection& Selection() { return *regular->EditingSelection(); }
    TLayerTestFont font;
    TLayerTestGlyph* glyph;
    TGlyphLayerMaster* regular;
    // Stays null unless the fixture is built with true, so only those tests may use it.
    TGlyphLayerMaster* bold = nullptr;
};

// Takes left, top, right, bottom, while AddRectCW takes left, bottom, right, top. Top is the
// smaller y here: the square added as 400, 0, 500, 100 is expected as 400, 0, 500, 100, with Top 0
// and Bottom 100.
void ExpectSelectionRect(const TDoubleRect& aRect, double l, double t, double r, double b) {
    EXPECT_DOUBLE_EQ(aRect.Left, l);
    EXPECT_DOUBLE_EQ(aRect.Top, t);
    EXPECT_DOUBLE_EQ(aRect.Right, r);
    EXPECT_DOUBLE_EQ(aRect.Bottom, b);
}

} // namespace

TEST(LayerEditingSelection, EveryLayerOwnsTheEditingSelectionWithItsBoxes) {
    TSelectionFixture f;
    ASSERT_NE(f.regular->EditingSelection(), nullptr);
    ASSERT_NE(f.regular->SelectionBoundingBoxes(), nullptr);
    EXPECT_EQ(f.regular->EditingSelection(), f.regular->OwnSelection().LayerSelection());
    // Addresses are compared, so the two routes must lead to the same object; an equal copy would
    // fail.
    EXPECT_EQ(&f.Selection().ElementSelection(), &f.regular->OwnSelection().ElementSelection());
    // The glyph's own colour-layer and anchor selections are reached through the layer.
    EXPECT_EQ(f.Selection().ColorGlyphSelection(), &f.glyph->fColorSelection);
    EXPECT_EQ(f.Selection().AnchorSelection(), &f.glyph->fAnchorSelection);
}

TEST(LayerEditingSelection, ASelectionChangeMarksTheLayerAndRecomputesItsBoxes) {
    TSelectionFixture f;
    TSelectionBoundingBoxes& boxes = *f.regular->SelectionBoundingBoxes();
    f.Selection().AddElementSelection(0);
    EXPECT_TRUE(f.regular->States().Contains(lsSelectionChanged));
    ExpectSelectionRect(boxes.Elements(), 0, 0, 100, 100);
    // The boxes were read: without the layer invalidating them they would stay.
    f.Selection().AddElementSelection(1);
    // The union of both squares: the right edge 250 comes from the second, the height 100 from the
    // first.
    ExpectSelectionRect(boxes.Elements(), 0, 0, 250, 100);
    f.Selection().AddPointSelection(1, 2);
    // Point 2 of the second square is its top right corner, after (200,0) and (200,50). A single
    // point gives a box without width or height.
    ExpectSelectionRect(boxes.Point(), 250, 50, 250, 50);
}

TEST(LayerEditingSelection, CompatibleMastersShareTheSelectionAndMeasureTheirOwnOutline) {
    TSelectionFixture f(true);
    // Sharing the selection depends on this, so the test stops here if the two masters do not
    // match.
    ASSERT_TRUE(f.glyph->Layers().CompatibleLayers());
    EXPECT_EQ(f.bold->EditingSelection(), f.regular->EditingSelection());
    TSelectionBoundingBoxes& boldBoxes = *f.bold->SelectionBoundingBoxes();
    // Nothing selected measures as zeros. Reading the box now also means that the next read has an
    // earlier result to replace.
    ExpectSelectionRect(boldBoxes.Elements(), 0, 0, 0, 0);
    f.Selection().AddElementSelection(1);
    // A change of the shared selection invalidates the boxes of every layer.
    ExpectSelectionRect(boldBoxes.Elements(), 400, 0, 500, 100);
    // One selected index, two results: element 1 spans 200 to 250 in this outline and 400 to 500
    // in the bold one.
    ExpectSelectionRect(f.regular->SelectionBoundingBoxes()->Elements(), 200, 0, 250, 50);
}

TEST(LayerEditingSelection, AContourSelectionLetsEveryLayersControlPointFollow) {
    TSelectionFixture f(true);
    f.Selection().AddElementSelection(0);
    TSelectionBoundingBoxes& boldBoxes = *f.bold->SelectionBoundingBoxes();
    // Placed by hand, the point keeps (7,7) until the contour selection below makes it follow the
    // outline again.
    boldBoxes.SetControlPoint({7, 7});
    EXPECT_DOUBLE_EQ(boldBoxes.ControlPoint().X, 7);
    f.Selection().AddContourSelection(0);
    const TCoordinatePoint p = boldBoxes.ControlPoint();
    // Each layer uses the centre of its own contour 0: the bold square 0 to 200 gives 100, the
    // regular square 0 to 100 gives 50.
    EXPECT_DOUBLE_EQ(p.X, 100);
    EXPECT_DOUBLE_EQ(p.Y, 100);
    const TCoordinatePoint q = f.regular->SelectionBoundingBoxes()->ControlPoint();
    EXPECT_DOUBLE_EQ(q.X, 50);
    EXPECT_DOUBLE_EQ(q.Y, 50);
}

TEST(LayerEditingSelection, AMovedControlPointReportsASelectionChange) {
    TSelectionFixture f;
    // The second argument names the states to take away, so the next check sees just what
    // SetControlPoint reports.
    f.regular->DoStateChange({}, TLayerStates{lsSelectionChanged});
    f.regular->SelectionBoundingBoxes()->SetControlPoint({3, 4});
    EXPECT_TRUE(f.regular->States().Contains(lsSelectionChanged));
    f.regular->DoStateChange({}, TLayerStates{lsSelectionChanged});
    // Setting the point where it already lies is no change, so the cleared state stays clear.
    f.regular->SelectionBoundingBoxes()->SetControlPoint({3, 4});
    EXPECT_FALSE(f.regular->States().Contains(lsSelectionChanged));
}

// No mode is set in these blocks: the layer works it out from the glyph's content. Each block
// builds a new fixture and adds the content before it first asks for the mode, so that no earlier
// answer can play a part.
TEST(LayerEditingSelection, TheSelectionModeResolvesFromWhatTheGlyphShows) {
    {
        TSelectionFixture f;
        EXPECT_EQ(f.regular->SelectionMode(), smElement);
    }
    {
        TSelectionFixture f;
        TLayerTestGlyph* layer = f.font.Add(QStringLiteral("layer"));
        f.glyph->AddColorLayer(layer, 0);
        EXPECT_EQ(f.regular->SelectionMode(), smColorCOLR);
    }
    {
        TSelectionFixture f;
        f.glyph->fSVG = "<svg/>";
        EXPECT_EQ(f.regular->SelectionMode(), smColorSVG);
    }
}

TEST(LayerEditingSelection, ANewSelectionModePutsTheTransformModeBack) {
    TSelectionFixture f;
    f.regular->SetSelectionMode(smPoint);
    f.regular->SetPointSelectionMode(psmResize);
    f.regular->SetSelectionMode(smElement);
    f.regular->SetContourSelectionMode(csmRotateAndSkew);
    // Entering element mode leaves the point transform mode alone. It is put back to psmMove on
    // the next entry into point mode, just as csmRotateAndSkew lasts until element mode is entered
    // again.
    EXPECT_EQ(f.regular->PointSelectionMode(), psmResize);
    f.regular->SetSelectionMode(smPoint);
    EXPECT_EQ(f.regular->PointSelectionMode(), psmMove);
    EXPECT_EQ(f.regular->ContourSelectionMode(), csmRotateAndSkew);
    f.regular->SetSelectionMode(smElement);
    EXPECT_EQ(f.regular->ContourSelectionMode(), csmResize);

    // The same mode again changes nothing, and notifies nobody.
    f.regular->SetContourSelectionMode(csmRotateAndSkew);
    // Clears what the earlier mode changes reported, so that the final check covers just the two
    // repeated settings.
    f.glyph->Layers().ResetStates();
    f.regular->SetSelectionMode(smElement);
    EXPECT_EQ(f.regular->ContourSelectionMode(), csmRotateAndSkew);
    f.regular->SetContourSelectionMode(csmRotateAndSkew);
    EXPECT_FALSE(f.regular->States().Contains(lsSelectionChanged));
}

TEST(LayerEditingSelection, RotatingContoursLetsTheControlPointFollowTheContoursAgain) {
    TSelectionFixture f(true);
    f.Selection().AddElementSelection(1);
    TSelectionBoundingBoxes& boldBoxes = *f.bold->SelectionBoundingBoxes();
    boldBoxes.SetControlPoint({7, 7});
    f.regular->SetContourSelectionMode(csmRotateAndSkew);
    // The mode is set on the regular layer, yet the bold layer's point follows too: its contour 1
    // spans 400 to 500 and 0 to 100, so the centre is (450,50).
    EXPECT_DOUBLE_EQ(boldBoxes.ControlPoint().X, 450);
    EXPECT_DOUBLE_EQ(boldBoxes.ControlPoint().Y, 50);
    // Back to resizing leaves the point where it is.
    boldBoxes.SetControlPoint({7, 7});
    f.regular->SetContourSelectionMode(csmResize);
    EXPECT_DOUBLE_EQ(boldBoxes.ControlPoint().X, 7);
}

TEST(LayerEditingSelection, SelectionInfoCountsWhatTheModeSelects) {
    TSelectionFixture f;
    TLayerTestGlyph* member = f.font.Add(QStringLiteral("member"));
    // The component comes after the two squares and so has element index 2, which is selected
    // below.
    AddComponentOf(f.regular->Outline()->Elements(), member);
    f.Selection().AddElementSelection(0);
    f.Selection().AddElementSelection(2);
    f.Selection().AddElementSelection(9);  // no such element: not counted
    f.Selection().AddPointSelection(0, 0);
    f.Selection().AddPointSelection(0, 1);
    f.Selection().AddPointSelection(1, 3);
    f.glyph->fColorSelection.AddSelection(0);
    f.glyph->fColorSelection.AddSelection(1);
    TOutlineSelectionInfo info = f.regular->GetSelectionInfo();
    // The mode was never set and the glyph shows no colour layers, so elements and points are
    // counted. The two selected colour layers are left out.
    EXPECT_EQ(info.NumberOfColorGlyphs, 0);
    EXPECT_EQ(info.NumberOfComponents, 1);
    EXPECT_EQ(info.NumberOfConctours, 1);
    EXPECT_EQ(info.NumberOfPoints, 3);
    f.regular->SetSelectionMode(smColorCOLR);
    info = f.regular->GetSelectionInfo();
    EXPECT_EQ(info.NumberOfColorGlyphs, 2);
    // The elements and points are still selected, but colour-layer mode counts none of them.
    EXPECT_EQ(info.NumberOfComponents, 0);
    EXPECT_EQ(info.NumberOfConctours, 0);
    EXPECT_EQ(info.NumberOfPoints, 0);
}

TEST(LayerEditingSelection, SelectionsBeyondTheOutlineAreDroppedWhole) {
    // Each case adds one point beside (0,0) and one element beside 0. The last two numbers are the
    // counts expected after the check.
    struct TCase {
        int32_t pointElement, pointIndex, element;
        int32_t pointsLeft, elementsLeft;
    };
    const TCase cases[] = {
        {1, 3, 1, 2, 2},   // everything fits
        {1, 4, 1, 0, 2},   // a point beyond its contour
        {2, 0, 1, 0, 2},   // a point of an element the outline lacks
        {1, 3, 2, 2, 0},   // an element the outline lacks
        {1, 4, -1, 0, 0},  // both
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pointElement << "," << c.pointIndex << " / " << c.element);
        TSelectionFixture f;
        f.Selection().AddPointSelection(0, 0);
        f.Selection().AddPointSelection(c.pointElement, c.pointIndex);
        f.Selection().AddElementSelection(0);
        f.Selection().AddElementSelection(c.element);
        // Points and elements are judged apart. In the second case index 4 lies beyond the points
        // 0 to 3, so the valid (0,0) goes with it and 0 points are left, while both elements stay.
        f.regular->PreventSelectionOutOfBounds();
        EXPECT_EQ(f.Selection().PointSelection().Count(), c.pointsLeft);
        EXPECT_EQ(f.Selection().ElementSelection().Count(), c.elementsLeft);
    }
}

TEST(LayerEditingSelection, ClearingEmptiesEverySelectionAndResetsTheModes) {
    TSelectionFixture f;
    f.Selection().AddElementSelection(0);
    f.Selection().AddContourSelection(0);
    f.Selection().AddPointSelection(0, 1);
    f.glyph->fColorSelection.AddSelection(0);
    f.regular->SetContourSelectionMode(csmRotateAndSkew);
    TMemoryStream stream;
    f.regular->SaveOutlineToStream(stream);
    stream.SetPosition(0);
    // Reading an outline is what clears here. The same two squares come back, so the old indexes
    // would still fit: the selections go because of the load, not because they are out of bounds.
    f.regular->LoadOutlineFromStream(stream, 9);
    EXPECT_EQ(f.regular->Outline()->Elements().Count(), 2);
    EXPECT_EQ(f.Selection().ElementSelection().Count(), 0);
    EXPECT_EQ(f.Selection().ContourSelection().Count(), 0);
    EXPECT_EQ(f.Selection().PointSelection().Count(), 0);
    EXPECT_EQ(f.glyph->fColorSelection.Count(), 0);
    EXPECT_EQ(f.regular->ContourSelectionMode(), csmResize);
}

TEST(LayerEditingSelection, AnInstalledFactoryMakesTheSelectionUntilItIsRemoved) {
    // Derives from the base selection and not from the editing selection, which is why
    // EditingSelection() is null and the mode is smUnknown below.
    class TOtherSelection : public TCustomLayerSelection {
    public:
        TElementSelection& ElementSelection() override { return fElements; }
        void Clear() override { fElements.Clear(); }
        void PreventOutOfBounds(const TOutlineElements&) override {}
        TElementSelection fElements;
    };
    // The factory is not tied to a font or layer, so it must be removed again or layers made by
    // later tests would get this selection too.
    SetLayerSelectionFactory([](TBaseGlyphLayer&) { return std::make_unique<TOtherSelection>(); });
    TSelectionFixture other;
    SetLayerSelectionFactory(nullptr);
    // The fixture was built while the factory was installed, and it keeps its kind of selection
    // after the removal.
    EXPECT_NE(dynamic_cast<TOtherSelection*>(&other.regular->OwnSelection()), nullptr);
    EXPECT_EQ(other.regular->EditingSelection(), nullptr);
    EXPECT_EQ(other.regular->SelectionMode(), smUnknown);
    other.regular->SetSelectionMode(smPoint);  // nothing to set, nothing fails
    EXPECT_EQ(other.regular->GetSelectionInfo().NumberOfPoints, 0);
    TSelectionFixture editing;
    EXPECT_NE(dynamic_cast<TLayerEditingSelection*>(&editing.regular->OwnSelection()), nullptr);
}

// A layer's selection is made when something asks for it: reading an outline into a
// layer whose selection was never made still empties the glyph's colour-layer and
// anchor selections, as clearing a new selection would, and passes over the outline
// that select nothing (decomposing, out-of-bounds fixes) make none.
TEST(LayerEditingSelection, ASelectionNeverAskedForIsNotMadeAndClearingItReachesTheGlyph) {
    TLayerTestFont font;
    TLayerTestGlyph* glyph = font.Add(QStringLiteral("a"));
    TGlyphLayerMaster* regular = glyph->Layers().AddMaster(font.Master(0));
    AddRectCW(regular->Outline()->Elements(), 0, 0, 100, 100);
    regular->DecomposeHybrids();
    regular->ProcessElementsOutOfBounds();
    glyph->Layers().InvalidateSelectionBoxes();
    // OwnSelectionIfMade looks without making a selection. These checks must stay ahead of the
    // EditingSelection() call below, which makes one.
    EXPECT_EQ(regular->OwnSelectionIfMade(), nullptr);

    glyph->fColorSelection.AddSelection(0);
    glyph->fAnchorSelection.AddSelection(1, true, 0);
    // Takes away each state the layer has now, so that lsSelectionChanged could only come from the
    // load that follows.
    regular->DoStateChange({}, regular->States());
    TMemoryStream stream;
    regular->SaveOutlineToStream(stream);
    stream.SetPosition(0);
    regular->LoadOutlineFromStream(stream, 9);
    EXPECT_EQ(regular->OwnSelectionIfMade(), nullptr);
    EXPECT_EQ(glyph->fColorSelection.Count(), 0);
    EXPECT_EQ(glyph->fAnchorSelection.Count(), 0);
    EXPECT_FALSE(regular->States().Contains(lsSelectionChanged));  // as with a new selection

    // Asked for, it is the same new selection it would have been.
    ASSERT_NE(regular->EditingSelection(), nullptr);
    EXPECT_NE(regular->OwnSelectionIfMade(), nullptr);
    EXPECT_EQ(regular->EditingSelection()->ElementSelection().Count(), 0);
    EXPECT_EQ(regular->ContourSelectionMode(), csmResize);
    // A selection made this late is wired like an early one: the change reaches the layer's states
    // and its boxes.
    regular->EditingSelection()->AddElementSelection(0);
    EXPECT_TRUE(regular->States().Contains(lsSelectionChanged));
    ExpectSelectionRect(regular->SelectionBoundingBoxes()->Elements(), 0, 0, 100, 100);
}
