// The selection of a glyph layer and its bounding boxes: the mode and what changing
// it clears, one notification per item, all contours selected, selecting all and
// first items, and the lazy boxes with their control point.
#include <gtest/gtest.h>

#include "glyph/layer_selection.h"
#include "glyph/selection_bounds.h"

using namespace vellumite;

namespace vellumite {
// The comparison is exact, without a tolerance. That holds here because the expected box edges are
// whole numbers, which a double represents exactly. It sits in the namespace of the rectangle so
// that argument-dependent lookup finds it from inside EXPECT_EQ.
inline bool operator==(const TDoubleRect& a, const TDoubleRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
// GoogleTest finds this through the namespace of the argument and uses it in failure messages,
// which then show the four edges instead of raw bytes.
inline void PrintTo(const TDoubleRect& r, std::ostream* os)
{
    *os << '(' << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ')';
}
} // namespace vellumite

namespace {

// A layer of a glyph with two colour layers, as the selection sees it.
class TFakeOwner final : public TSelectionOwner {
public:
    // Members are built in declaration order, so the elements, colours and anchors exist before
    // fSelection receives this. fMode and the counters are set only after fBoxes, so they hold no
    // value yet while those two constructors run.
    TFakeOwner() : fElements(nullptr), fSelection(this), fBoxes(this)
    {
        fSelection.OnChange = [this](TObjectEx* aSender) {
            // Only the layer selection is hooked up, so fChanges leaves out notices of the colour
            // selection, the anchor selection and the boxes.
            EXPECT_EQ(aSender, &fSelection);
            ++fChanges;
        };
    }
    TOutlineElements* SelectionElements() const override { return fNoOutline ? nullptr : &fElements; }
    TGlyphLayerSelection* Selection() const override { return &fSelection; }
    TElementSelection* ColorGlyphSelection() const override { return &fColors; }
    TAnchorSelection* AnchorSelection() const override { return &fAnchors; }
    int32_t ColorGlyphCount() const override { return 2; }
    // An index other than 0 or 1 returns false and leaves aBox untouched. The union test selects
    // layer 5 to take this path.
    bool ColorLayerInkBox(int32_t aIndex, TDoubleRect& aBox) const override
    {
        if (aIndex == 0) aBox = {0, 0, 100, 50};
        else if (aIndex == 1) aBox = {-20, 10, 60, 80};
        else return false;
        return true;
    }
    // The requested mode is ignored; a test sets the drawing mode of the glyph through fMode
    // alone.
    TGlyphDrawMode ModeNormalized(TGlyphDrawMode) const override { return fMode; }
    // This closes the loop between the two tested classes: a contour selection change calls the
    // owner, and the owner tells the boxes to recalculate the control point. The counter shows how
    // often that happened.
    void ResetGlyphControlPoints() override
    {
        ++fResets;
        fBoxes.ResetControlPointContour();
    }

    // Element 0: a path of three points; element 1: a component; element 2: a path of two.
    void AddOutline()
    {
        TContour& a = fElements.AddPath(bcQuadraticTTF)->Contour();
        a.Add(TTrueTypePoint({10, 20}, true));
        // The off-curve point has the lowest y of the contour, so a box of selected points shows
        // whether it was taken in.
        a.Add(TTrueTypePoint({30, -5}, false));
        a.Add(TTrueTypePoint({50, 20}, true));
        // The component sits between the two paths, so element indices and path indices differ:
        // the second path is element 2, not 1.
        fElements.AddComponent();
        TContour& b = fElements.AddPath(bcQuadraticTTF)->Contour();
        b.Add(TTrueTypePoint({100, 100}, true));
        b.Add(TTrueTypePoint({200, 150}, true));
    }

    // The overrides above are const but hand out non-const pointers, hence the mutable members.
    mutable TOutlineElements fElements;
    mutable TElementSelection fColors;
    mutable TAnchorSelection fAnchors;
    mutable TGlyphLayerSelection fSelection;
    TSelectionBoundingBoxes fBoxes;
    TGlyphDrawMode fMode = gdmMonochrome;
    bool fNoOutline = false;
    int fChanges = 0;
    int fResets = 0;
};

} // namespace

TEST(LayerSelection, AnUnknownModeIsResolvedFromTheGlyphsDrawingMode)
{
    const struct {
        TGlyphDrawMode glyph;
        TElementSelectionMode expected;
    } cases[] = {{gdmMonochrome, smElement},
                 {gdmColorCOLR, smColorCOLR},
                 {gdmColorSVG, smColorSVG},
                 {gdmColorSBIX, smUnknown},
                 {gdmColorIfAvailable, smUnknown}};
    for (const auto& c : cases) {
        // A new owner for each case, since a mode resolved in one case would be stored and answer
        // for the next.
        TFakeOwner owner;
        owner.fMode = c.glyph;
        EXPECT_EQ(owner.fSelection.SelectionModeForw(), c.expected) << int(c.glyph);
        // The glyph now draws in another mode, so a selection that asked it again would give
        // smColorSVG for the monochrome and COLR cases. The unresolved cases are left out, as they
        // have no stored mode to hold on to.
        owner.fMode = gdmColorSVG;  // once resolved the mode is stored
        if (c.expected != smUnknown) {
            EXPECT_EQ(owner.fSelection.SelectionModeForw(), c.expected);
        }
        // Resolving happens inside a getter and must stay silent; a notice here would tell
        // listeners of a change nobody made.
        EXPECT_EQ(owner.fChanges, 0);
    }
}

TEST(LayerSelection, ChangingTheModeClearsWhatTheTableSays)
{
    // Which of point, contour, colour-layer selection remain after switching to the mode.
    const struct {
        TElementSelectionMode mode;
        // True means the selection survives the switch to that mode.
        bool points, contours, colors;
    } cases[] = {{smUnknown, true, true, true},
                 {smElement, false, true, false},
                 {smPoint, true, false, false},
                 {smColorCOLR, false, false, true},
                 {smColorSVG, false, false, false}};
    for (const auto& c : cases) {
        TFakeOwner owner;
        owner.AddOutline();
        TGlyphLayerSelection& s = owner.fSelection;
        // Start from a mode that differs from every case.
        s.SetSelectionModeForw(c.mode == smElement ? smPoint : smElement);
        // The items are added after the starting mode is set, because that switch would itself
        // clear some of them.
        s.AddElementSelection(0);
        s.AddPointSelection(0, 1);
        s.AddContourSelection(0);
        s.AddColorGlyphSelection(1);
        // Adding the items has already raised the count, so only the difference matters. With one
        // point and one contour, smUnknown gives 1 notice, smElement 1 + 0 + 1 = 2, and
        // smColorCOLR 1 + 1 + 1 = 3.
        const int before = owner.fChanges;
        s.SetSelectionModeForw(c.mode);
        SCOPED_TRACE(int(c.mode));
        EXPECT_TRUE(s.ElementSelectionExists(0));  // never cleared by a mode change
        EXPECT_EQ(s.PointSelectionExists(0, 1), c.points);
        EXPECT_EQ(s.ContourSelectionExists(0), c.contours);
        EXPECT_EQ(s.ColorGlyphSelectionExists(1), c.colors);
        // One notification per removed point or contour (colour layers notify through
        // the glyph), then one for the mode.
        EXPECT_EQ(owner.fChanges - before, (c.points ? 0 : 1) + (c.contours ? 0 : 1) + 1);
        const int after = owner.fChanges;
        s.SetSelectionModeForw(c.mode);  // the same mode again: nothing
        EXPECT_EQ(owner.fChanges, after);
    }
}

// fChanges is never set back in this test, so each expected value is the running total of the
// steps before it.
TEST(LayerSelection, OneNotificationPerItem)
{
    TFakeOwner owner;
    owner.AddOutline();
    TGlyphLayerSelection& s = owner.fSelection;
    s.AddElementSelection(0);
    s.AddElementSelection(0);  // already there
    EXPECT_EQ(owner.fChanges, 1);
    s.SelectAllPoints();  // 3 + 2 points, the component adds nothing
    EXPECT_EQ(owner.fChanges, 6);
    EXPECT_EQ(s.PointSelection().Count(), 5);
    EXPECT_TRUE(s.PointSelectionExists(0, 2));
    EXPECT_TRUE(s.PointSelectionExists(2, 1));
    // Element 1 is the component, which has no points of its own to select.
    EXPECT_FALSE(s.PointSelectionExists(1, 0));
    s.ClearPointSelection();
    // Clearing reports each of the five points separately: 6 + 5 = 11.
    EXPECT_EQ(owner.fChanges, 11);
    // The outline has elements 0 to 2 only; the selection stores an index without checking it
    // against the outline.
    s.AddContourSelection(3);
    EXPECT_EQ(owner.fChanges, 12);
    EXPECT_EQ(owner.fResets, 1);  // the contour list lets the control points follow again
    s.SetPointSelectionMode(psmResize);
    s.SetPointSelectionMode(psmResize);
    s.SetContourSelectionModeForw(csmRotateAndSkew);
    s.SetContourSelectionModeForw(csmRotateAndSkew);
    // Each mode counts once, 12 + 1 + 1 = 14, as setting the value it already has is silent.
    EXPECT_EQ(owner.fChanges, 14);
    // Clear: one per item cleared, the modes go back without notice.
    s.Clear();
    // Element 0 and contour 3 are still selected at this point, so 14 + 2 = 16. Two more notices
    // would appear if the two modes reported their return to the default.
    EXPECT_EQ(owner.fChanges, 16);
    EXPECT_EQ(s.PointSelectionMode(), psmMove);
    EXPECT_EQ(s.ContourSelectionModeForw(), csmResize);
}

// The colour and anchor selections belong to the owner, so ClearSelections has to reach them
// through it.
TEST(LayerSelection, ClearSelectionsClearsTheGlyphsSelectionsToo)
{
    TFakeOwner owner;
    owner.AddOutline();
    TGlyphLayerSelection& s = owner.fSelection;
    s.AddColorGlyphSelection(0);
    owner.fAnchors.AddSelection(1, true, -1);
    s.AddElementSelection(2);
    s.ClearSelections();
    EXPECT_EQ(owner.fColors.Count(), 0);
    EXPECT_EQ(owner.fAnchors.Count(), 0);
    EXPECT_EQ(s.ElementSelection().Count(), 0);
}

TEST(LayerSelection, AllContoursSelected)
{
    TFakeOwner owner;
    // The items go straight into the element selection here, past the Add methods of the layer
    // selection.
    TElementSelection& e = owner.fSelection.ElementSelection();
    // Only components, nothing selected: true; a component selected: false.
    owner.fElements.AddComponent();
    owner.fElements.AddComponent();
    EXPECT_TRUE(owner.fSelection.AllContoursSelected());
    e.AddSelection(1);
    EXPECT_FALSE(owner.fSelection.AllContoursSelected());
    // The query has a side effect: it copies the selection into the Selected marks of the elements
    // and does not take them back.
    EXPECT_TRUE(owner.fElements.Items(1)->Selected());  // the marks stay

    TFakeOwner mixed;
    mixed.AddOutline();
    TGlyphLayerSelection& s = mixed.fSelection;
    s.AddElementSelection(0);
    // Elements 0 and 2 are the paths and only the first is selected.
    EXPECT_FALSE(s.AllContoursSelected());
    s.AddElementSelection(2);
    EXPECT_TRUE(s.AllContoursSelected());
    // The marks follow the selection, so the unselected component between the paths stays
    // unmarked.
    EXPECT_FALSE(mixed.fElements.Items(1)->Selected());
    s.AddElementSelection(1);
    // Both paths are still selected, yet one selected component is enough to make the answer
    // false.
    EXPECT_FALSE(s.AllContoursSelected());
    s.AddElementSelection(7);
    // An index beyond the three elements raises an exception here, whereas the bounding boxes skip
    // such an item.
    EXPECT_THROW(s.AllContoursSelected(), Exception);
}

TEST(LayerSelection, SelectAllAndFirst)
{
    TFakeOwner owner;
    owner.AddOutline();
    TGlyphLayerSelection& s = owner.fSelection;
    // Despite the name, this fills the element selection with the indices of the paths, 0 and 2,
    // and passes over the component.
    s.SelectAllContours();
    EXPECT_EQ(s.ElementSelection().Count(), 2);
    EXPECT_TRUE(s.ElementSelectionExists(0));
    EXPECT_TRUE(s.ElementSelectionExists(2));
    s.SelectAllElements();
    EXPECT_EQ(s.ElementSelection().Count(), 3);
    s.RemoveElementSelection(1);
    // Elements 0 and 2 are selected before the inversion, which leaves just element 1.
    s.InvertAllElements();
    EXPECT_EQ(s.ElementSelection().Count(), 1);
    EXPECT_TRUE(s.ElementSelectionExists(1));
    s.SelectFirstComponent();
    EXPECT_EQ(s.ElementSelection().Count(), 1);
    EXPECT_TRUE(s.ElementSelectionExists(1));
    s.SelectFirstElement();
    EXPECT_TRUE(s.ElementSelectionExists(0));
    s.AddPointSelection(2, 0);
    // One of the five points is selected, so the inversion selects the other four.
    s.InvertAllPoints();
    EXPECT_EQ(s.PointSelection().Count(), 4);
    EXPECT_FALSE(s.PointSelectionExists(2, 0));
    // The first-item methods replace the selection: four points become one.
    s.SelectFirstPoint();
    EXPECT_EQ(s.PointSelection().Count(), 1);
    EXPECT_TRUE(s.PointSelectionExists(0, 0));
    s.SelectAllColorGlyphs();
    EXPECT_EQ(owner.fColors.Count(), 2);
    s.RemoveColorGlyphSelection(0);
    // Only layer 1 is left selected after the removal, so the inversion among the two layers swaps
    // it for layer 0.
    s.InvertAllColorGlyphs();
    EXPECT_TRUE(s.ColorGlyphSelectionExists(0));
    EXPECT_FALSE(s.ColorGlyphSelectionExists(1));

    // With no elements there is no first item; the calls must leave the selections empty and not
    // throw.
    TFakeOwner empty;
    empty.fSelection.SelectFirstElement();
    empty.fSelection.SelectFirstPoint();
    empty.fSelection.SelectFirstComponent();
    EXPECT_EQ(empty.fSelection.ElementSelection().Count(), 0);
    EXPECT_EQ(empty.fSelection.PointSelection().Count(), 0);
}

TEST(LayerSelection, AssignLeavesTheContourSelection)
{
    TFakeOwner a, b;
    a.AddOutline();
    b.AddOutline();
    a.fSelection.SetSelectionModeForw(smPoint);
    a.fSelection.AddElementSelection(2);
    a.fSelection.AddPointSelection(0, 1);
    a.fSelection.SetPointSelectionMode(psmRotateAndSkew);
    a.fSelection.AddContourSelection(5);
    a.fSelection.AddColorGlyphSelection(1);
    // The contours differ, 9 here and 5 in the source, so the checks can tell a kept selection
    // from a copied or a merged one.
    b.fSelection.AddContourSelection(9);
    // Element 0 is selected in the target only and must be gone afterwards: elements are replaced,
    // not merged.
    b.fSelection.AddElementSelection(0);
    b.fSelection.Assign(a.fSelection);
    EXPECT_EQ(b.fSelection.SelectionModeForw(), smPoint);
    EXPECT_TRUE(b.fSelection.ElementSelectionExists(2));
    EXPECT_FALSE(b.fSelection.ElementSelectionExists(0));
    EXPECT_TRUE(b.fSelection.PointSelectionExists(0, 1));
    EXPECT_EQ(b.fSelection.PointSelectionMode(), psmRotateAndSkew);
    EXPECT_TRUE(b.fSelection.ContourSelectionExists(9));
    EXPECT_FALSE(b.fSelection.ContourSelectionExists(5));
    // The colour selection is reached through the owner, so assigning also writes into the glyph
    // that holds the target.
    EXPECT_TRUE(b.fSelection.ColorGlyphSelectionExists(1));
}

TEST(LayerSelection, UserSelectorFollowsTheModes)
{
    TFakeOwner owner;
    TGlyphLayerSelection& s = owner.fSelection;
    EXPECT_EQ(s.UserSelector(), usResize);  // unknown resolves to element first
    s.SetContourSelectionModeForw(csmRotateAndSkew);
    // In element mode the selector follows the contour mode, which starts as csmResize.
    EXPECT_EQ(s.UserSelector(), usRotateAndSkew);
    s.SetSelectionModeForw(smPoint);
    // The contour mode is still csmRotateAndSkew, but in point mode only the point mode counts,
    // and that starts as psmMove.
    EXPECT_EQ(s.UserSelector(), usMove);
    s.SetPointSelectionMode(psmResize);
    EXPECT_EQ(s.UserSelector(), usResize);
    s.SetPointSelectionMode(psmRotateAndSkew);
    EXPECT_EQ(s.UserSelector(), usRotateAndSkew);
    s.SetSelectionModeForw(smColorCOLR);
    // A colour mode yields usNone even though both other modes still say rotate and skew.
    EXPECT_EQ(s.UserSelector(), usNone);
}

// ---------------------------------------------------------------------------

TEST(SelectionBoundingBoxes, NothingSelectedGivesEmptyBoxes)
{
    TFakeOwner owner;
    owner.AddOutline();
    TSelectionBoundingBoxes& b = owner.fBoxes;
    const TDoubleRect zero{};
    EXPECT_EQ(b.ColorGlyph(), zero);
    EXPECT_EQ(b.Elements(), zero);
    EXPECT_EQ(b.Point(), zero);
    // The corner is derived from the box, so the middle of an empty box is the origin.
    EXPECT_EQ(b.ElementCorner(ckMiddle), (TCoordinatePoint{0, 0}));
}

TEST(SelectionBoundingBoxes, PointBoxesSkipInvalidItems)
{
    TFakeOwner owner;
    owner.AddOutline();
    TGlyphLayerSelection& s = owner.fSelection;
    TSelectionBoundingBoxes& b = owner.fBoxes;
    // The selection accepts both invalid items, so it is the box calculation that has to check
    // element kind and point index.
    s.AddPointSelection(1, 0);  // a component
    s.AddPointSelection(0, 3);  // beyond the contour
    s.AddPointSelection(0, 0);  // (10, 20)
    EXPECT_EQ(b.Point(), (TDoubleRect{10, 20, 10, 20}));
    s.AddPointSelection(0, 1);  // (30, -5)
    EXPECT_EQ(b.Point(), (TDoubleRect{10, 20, 10, 20}));  // still the cached box
    b.Invalidate();
    // Invalidate makes the next read take in both points: x runs from 10 to 30 and y from -5 to
    // 20.
    EXPECT_EQ(b.Point(), (TDoubleRect{10, -5, 30, 20}));
    // The y axis points up: a top corner takes the larger y, which the rectangle holds in Bottom,
    // and a bottom corner takes the smaller one, held in Top.
    EXPECT_EQ(b.PointCorner(ckLeftTop), (TCoordinatePoint{10, 20}));
    EXPECT_EQ(b.PointCorner(ckRightBottom), (TCoordinatePoint{30, -5}));
    EXPECT_EQ(b.PointCorner(ckBottom), (TCoordinatePoint{20, -5}));
    // The side handles lie halfway along their edge: (-5 + 20) / 2 = 7.5.
    EXPECT_EQ(b.PointCorner(ckLeft), (TCoordinatePoint{10, 7.5}));
}

TEST(SelectionBoundingBoxes, ElementAndColourBoxesAreUnions)
{
    TFakeOwner owner;
    owner.AddOutline();
    TGlyphLayerSelection& s = owner.fSelection;
    s.AddElementSelection(9);  // not an element: skipped
    s.AddElementSelection(2);
    s.AddColorGlyphSelection(5);
    s.AddColorGlyphSelection(1);
    s.AddColorGlyphSelection(0);
    TSelectionBoundingBoxes& b = owner.fBoxes;
    // The invalid index comes first on purpose. If it added an empty box to the union, the result
    // would start at (0, 0) instead of (100, 100).
    EXPECT_EQ(b.Elements(), (TDoubleRect{100, 100, 200, 150}));
    // Layer 5 has no ink box and is skipped. Layers 1 and 0 give min(-20, 0) = -20, min(10, 0) =
    // 0, max(60, 100) = 100 and max(80, 50) = 80.
    EXPECT_EQ(b.ColorGlyph(), (TDoubleRect{-20, 0, 100, 80}));
    EXPECT_EQ(b.ElementCorner(ckRightTop), (TCoordinatePoint{200, 150}));
}

TEST(SelectionBoundingBoxes, TheControlPointFollowsOnlyAfterAReset)
{
    TFakeOwner owner;
    owner.AddOutline();
    TSelectionBoundingBoxes& b = owner.fBoxes;
    int changes = 0;
    b.OnChange = [&](TObjectEx* aSender) {
        EXPECT_EQ(aSender, &b);
        ++changes;
    };
    owner.fSelection.AddElementSelection(2);  // box (100, 100, 200, 150)
    EXPECT_EQ(b.ControlPoint(), (TCoordinatePoint{0, 0}));  // no reset asked for yet
    b.ResetControlPointContour();
    // The centre of the element box: (100 + 200) / 2 = 150 and (100 + 150) / 2 = 125.
    EXPECT_EQ(b.ControlPoint(), (TCoordinatePoint{150, 125}));
    EXPECT_EQ(changes, 1);
    // The first read used up the reset, so the second neither recalculates nor notifies.
    EXPECT_EQ(b.ControlPoint(), (TCoordinatePoint{150, 125}));
    EXPECT_EQ(changes, 1);

    b.SetControlPoint({1, 2});
    b.SetControlPoint({1, 2});
    // Only the first call moves the point; setting the position it already has is silent.
    EXPECT_EQ(changes, 2);
    b.Invalidate();  // does not move the control point
    EXPECT_EQ(b.ControlPoint(), (TCoordinatePoint{1, 2}));

    // A change of the contour selection resets the control point through the glyph.
    owner.fSelection.AddContourSelection(0);
    // The reset came through ResetGlyphControlPoints of the owner. The centre is again that of
    // element 2, because the contour reset works from the element box and not from the contour
    // selection.
    b.Invalidate();
    EXPECT_EQ(b.ControlPoint(), (TCoordinatePoint{150, 125}));
    EXPECT_EQ(changes, 3);

    owner.fSelection.AddPointSelection(0, 0);
    owner.fSelection.AddPointSelection(0, 2);
    // Drops boxes that may predate the two new points; adding points does not refresh a cached
    // box.
    b.Invalidate();
    b.ResetControlPointPoint();
    // The points are (10, 20) and (50, 20), so the centre is (30, 20), although element 2 is still
    // selected.
    EXPECT_EQ(b.ControlPoint(), (TCoordinatePoint{30, 20}));
    EXPECT_EQ(changes, 4);
    // A reset to the same centre fires nothing.
    b.ResetControlPointPoint();
    EXPECT_EQ(b.ControlPoint(), (TCoordinatePoint{30, 20}));
    EXPECT_EQ(changes, 4);
}
