// The element list: checks that fill selections and repairs of what the font formats
// cannot express.

#include "glyph/outline_elements.h"

namespace vellumite {


// --- direction -------------------------------------------------------------

void TOutlineElements::BuildContourPairs(TContourPairs& aPairs, TElementSelection* aOverlapping) {
    TCoordinateList touching;
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlinePath* pi = Items(i)->AsPath();
        if (!pi) continue;
        TContour& ci = pi->Contour();
        for (int32_t j = i + 1; j < Count(); ++j) {
            TOutlinePath* pj = Items(j)->AsPath();
            if (!pj) continue;
            TContour& cj = pj->Contour();
            // The list is reused for every pair. Points left from an earlier pair would wrongly
            // rule out probe points for this one.
            touching.Clear();
            if (ci.OverlapsWithContourInternaly(cj, false, nullptr, &touching)) {
                if (aOverlapping) {
                    aOverlapping->AddSelection(i);
                    aOverlapping->AddSelection(j);
                }
                // Overlapping contours have no clear inner and outer, so the relation is entered
                // in both orders as a maybe, and the inside test below is skipped.
                aPairs.AddPair(&cj, &ci, cmThroughMaybe);
                aPairs.AddPair(&ci, &cj, cmThroughMaybe);
                continue;
            }
            // A point where the contours touch cannot tell inside from outside, so the probe must
            // be a point missing from the touching list. The second test runs only if the first
            // fails, so a pair gets at most one cmInside entry. Contours lying side by side get
            // none.
            TCoordinatePoint probe;
            if (cj.GetPointNotInList(touching, probe) && ci.PointInContourInternally(probe, 0))
                aPairs.AddPair(&cj, &ci, cmInside);
            else if (ci.GetPointNotInList(touching, probe) && cj.PointInContourInternally(probe, 0))
                aPairs.AddPair(&ci, &cj, cmInside);
        }
    }
    // Runs once after the loops, when the pairs of all contours are present.
    aPairs.FixCertains();
}

// Selects closed contours whose direction does not fit their nesting depth. Neither selection is
// cleared here, and the result is taken from the count, so entries the caller left in
// aContoursWrongDirection also make it true.
bool TOutlineElements::CheckContourDirection(TElementSelection& aContoursWrongDirection,
                                             TElementSelection* aContoursOverlapping) {
    // Directions are brought up to date for all paths first, because ContourDirectionTmp is read
    // further down without any recalculation here.
    for (int32_t i = 0; i < Count(); ++i)
        if (TOutlinePath* p = Items(i)->AsPath()) p->Contour().UpdateDirection();
    TContourPairs pairs;
    BuildContourPairs(pairs, aContoursOverlapping);
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlinePath* p = Items(i)->AsPath();
        if (!p) continue;
        const TContour& c = p->Contour();
        if (!c.Closed() || c.Count() <= 2) continue;
        const TContourPairCount counts = pairs.CountAsContour1(&c);
        // With sure and maybe relations mixed the depth is uncertain, so the contour is not
        // judged. A contour with only maybe relations is still judged, at a sure count of 0.
        if (counts.CountSure != 0 && counts.CountMaybe != 0) continue;
        // Cubic CFF outlines run the opposite way to TrueType ones, so one is added to flip the
        // parity. A quadratic outer contour has depth 0 and is wrong when counterclockwise, while
        // its hole has depth 1 and is wrong when clockwise. A CFF outer contour has depth 1 and is
        // wrong when clockwise.
        const int32_t depth = counts.CountSure + (c.BezierCurve() == bcCubicCFF ? 1 : 0);
        const TContourDirection direction = c.ContourDirectionTmp();
        const bool wrong = (direction == cdClockwise && depth % 2 == 1) ||
                           (direction == cdCounterClockwise && depth % 2 == 0);
        if (wrong) aContoursWrongDirection.AddSelection(i);
    }
    return aContoursWrongDirection.Count() > 0;
}

// Reverses the contours that CheckContourDirection selects. The check looks at the whole list,
// since nesting depends on every path, and aStartIndex only limits which elements are changed.
bool TOutlineElements::CorrectContourDirections(int32_t aStartIndex) {
    TElementSelection wrong;
    TElementSelection overlapping;
    CheckContourDirection(wrong, &overlapping);
    bool changed = false;
    for (int32_t s = 0; s < wrong.Count(); ++s) {
        const int32_t i = wrong[s].ElementIndex;
        if (i < aStartIndex) continue;
        // Reversing a contour leaves the element order alone, so the indices still waiting in the
        // selection stay valid.
        Items(i)->ChangeContourDirection();
        NotifyChange();
        changed = true;
    }
    return changed;
}

// --- duplicates, knots, empty and scaled components ------------------------

bool TOutlineElements::CheckDuplicateElements(TElementSelection& aSelection, TElementTypes aElementTypes) const {
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlineElement& a = *Items(i);
        if (!aElementTypes.Contains(a.GetElementType())) continue;
        // Only the later element of an equal pair is selected, so deleting the selection keeps the
        // first copy. With equal elements at 0, 1 and 2 the selected indices are 1 and 2, and
        // index 2 is added twice, once from 0 and once from 1.
        for (int32_t j = i + 1; j < Count(); ++j) {
            const TOutlineElement& b = *Items(j);
            if (!aElementTypes.Contains(b.GetElementType()) || !a.IsEqual(b)) continue;
            aSelection.AddSelection(j);
            any = true;
        }
    }
    return any;
}

bool TOutlineElements::CheckDuplicateContours(TElementSelection& aSelection) const {
    return CheckDuplicateElements(aSelection, {etPath});
}

bool TOutlineElements::CheckDuplicateComponents(TElementSelection& aSelection) const {
    return CheckDuplicateElements(aSelection, {etComponent});
}

// Looks at quadratic contours only. The element index i is handed down so that the contour can
// record which element its points belong to.
bool TOutlineElements::CheckDuplicateKnots(TPointSelection& aDuplicateKnots) const {
    aDuplicateKnots.Clear();
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlinePath* p = Items(i)->AsPath();
        if (p && p->Contour().BezierCurve() == bcQuadraticTTF) p->Contour().CheckDuplicateKnots(i, aDuplicateKnots);
    }
    return aDuplicateKnots.Count() > 0;
}

bool TOutlineElements::CheckEmptyComposites(TElementSelection& aSelection) const {
    aSelection.Clear();
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->AsComponent() && Items(i)->IsEmpty()) aSelection.AddSelection(i);
    return aSelection.Count() > 0;
}

// A null selection turns this into a plain yes or no question, and the loop then ends at the first
// scaled component.
bool TOutlineElements::CheckScaledComponents(TElementSelection* aSelection) const {
    if (aSelection) aSelection->Clear();
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlineComponent* c = Items(i)->AsComponent();
        if (!c || !c->Component().IsScaled()) continue;
        any = true;
        if (!aSelection) break;
        aSelection->AddSelection(i);
    }
    return any;
}

// Looks for paths that cross themselves and for pairs of elements that cross each other. Two
// components go to the component selection, while two paths, or a path and a component, go to the
// element selection. The selections are not cleared, and the result covers only what this call
// finds.
bool TOutlineElements::CheckIntersectingElements(TElementSelection& aIntersectingElements,
                                                 TElementSelection& aIntersectingComponents,
                                                 TCoordinateList* aContoursPoints,
                                                 TCoordinateList* aComponentsPoints) {
    TDecomposedCaches caches(*this);
    // Later copies of equal elements are left out of all tests, because a copy coincides with its
    // original along the whole outline. The first copy is still tested.
    TElementSelection duplicates;
    CheckDuplicateElements(duplicates, {etPath, etComponent});
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        if (duplicates.SelectionExists(i)) continue;
        const TOutlineElement& a = *Items(i);
        const TOutlinePath* path = a.AsPath();
        if (path && path->Contour().SelfIntersecting(aContoursPoints)) {
            aIntersectingElements.AddSelection(i);
            any = true;
        }
        for (int32_t j = i + 1; j < Count(); ++j) {
            if (duplicates.SelectionExists(j)) continue;
            const TOutlineElement& b = *Items(j);
            if (a.AsComponent() && b.AsComponent()) {
                if (a.IntersectsWithElement(b, aComponentsPoints)) {
                    aIntersectingComponents.AddSelection(i);
                    aIntersectingComponents.AddSelection(j);
                    any = true;
                }
            } else if (a.IntersectsWithElement(b, aContoursPoints)) {
                aIntersectingElements.AddSelection(i);
                aIntersectingElements.AddSelection(j);
                any = true;
            }
        }
    }
    return any;
}

bool TOutlineElements::CheckRedundantPoints(TPointSelection& aRedundantPoints, TPointSelection& aSuspiciousPoints,
                                            bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                                            double TheMaximumRedundantOnCurvePointDistance,
                                            double TheMaximumRedundantOffCurvePointDistance) const {
    aRedundantPoints.Clear();
    aSuspiciousPoints.Clear();
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlinePath* p = Items(i)->AsPath();
        if (p && p->Contour().CheckRedundantPoints(i, &aRedundantPoints, &aSuspiciousPoints, AllowOnCurveDiagonals,
                                                    AllowOffCurveDiagonals, TheMaximumRedundantOnCurvePointDistance,
                                                    TheMaximumRedundantOffCurvePointDistance))
            any = true;
    }
    return any;
}

// The limit itself is not included: a limit of 3 selects paths with 0, 1 or 2 points. Open and
// closed paths are treated alike.
bool TOutlineElements::SelectSmallPaths(TElementSelection& aSelection, int32_t aLimit) const {
    aSelection.Clear();
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlinePath* p = Items(i)->AsPath();
        if (p && p->Contour().Count() < aLimit) aSelection.AddSelection(i);
    }
    return aSelection.Count() > 0;
}

bool TOutlineElements::NeedsRemoveContoursWithOneAndTwoPoints(TElementSelection& aSelection) const {
    return SelectSmallPaths(aSelection, 3);
}

bool TOutlineElements::DeleteSmallPaths(int32_t aLimit) {
    TElementSelection selection;
    if (!SelectSmallPaths(selection, aLimit)) return false;
    DeleteElements(selection);
    return true;
}

namespace {

// Shared tail of the Remove methods. The selection comes in by reference, so it is already filled
// when this body runs, whichever order the caller's arguments are evaluated in.
bool DeleteSelected(TOutlineElements& aElements, const TElementSelection& aSelection, bool aFound) {
    if (!aFound) return false;
    aElements.DeleteElements(aSelection);
    return true;
}

} // namespace

// Keeps the first of each group of equal paths, as CheckDuplicateElements selects only the later
// ones.
bool TOutlineElements::RemoveDuplicateContours() {
    TElementSelection selection;
    return DeleteSelected(*this, selection, CheckDuplicateContours(selection));
}

bool TOutlineElements::RemoveDuplicateComponents() {
    TElementSelection selection;
    return DeleteSelected(*this, selection, CheckDuplicateComponents(selection));
}

bool TOutlineElements::RemoveEmptyComponents() {
    TElementSelection selection;
    return DeleteSelected(*this, selection, CheckEmptyComposites(selection));
}

bool TOutlineElements::FixDuplicateKnots() {
    bool changed = false;
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlinePath* p = Items(i)->AsPath();
        if (p && p->Contour().FixDuplicateKnots()) {
            NotifyChange();
            changed = true;
        }
    }
    return changed;
}

bool TOutlineElements::RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                                             double TheMaximumRedundantOnCurvePointDistance,
                                             double TheMaximumRedundantOffCurvePointDistance) {
    bool changed = false;
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlinePath* p = Items(i)->AsPath();
        if (p && p->Contour().RemoveRedundantPoints(AllowOnCurveDiagonals, AllowOffCurveDiagonals,
                                                    TheMaximumRedundantOnCurvePointDistance,
                                                    TheMaximumRedundantOffCurvePointDistance)) {
            NotifyChange();
            changed = true;
        }
    }
    return changed;
}

// Marks first and deletes afterwards, so indices do not shift during the loop. Old marks must be
// cleared before that, or elements marked for another purpose would be deleted too.
bool TOutlineElements::DeleteOpenContours() {
    ClearMarks();
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlinePath* p = Items(i)->AsPath();
        if (p && !p->Contour().Closed()) {
            p->MarkForDeletion();
            any = true;
        }
    }
    DeleteMarkedElements();
    return any;
}

// Applies to paths and components alike, with the same clear, mark and delete order as
// DeleteOpenContours.
void TOutlineElements::ProcessElementsOutOfBounds() {
    ClearMarks();
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->OutOfBounds()) Items(i)->MarkForDeletion();
    DeleteMarkedElements();
}

// With aPerform false this serves as a query: the result tells whether any contour reported
// extreme points, and no change is notified.
bool TOutlineElements::InsertOnCurveExtremePoints(bool aPerform, TCoordinateList* aIntersectingPoints, bool aLocal,
                                                  bool aRound, const TDoubleRect& aBoundingBox) {
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlinePath* p = Items(i)->AsPath();
        if (p && p->Contour().InsertOnCurveExtremePoints(aPerform, aIntersectingPoints, aLocal, aRound, aBoundingBox))
            any = true;
    }
    // One notification covers all contours, unlike FixDuplicateKnots, which sends one for each
    // changed contour.
    if (aPerform && any) NotifyChange();
    return any;
}

// Removes empty components, then decomposes those whose scale is out of bounds or whose
// OppositeDirection is set. The result is true if either step did something.
bool TOutlineElements::ForceSupportedComponents() {
    bool changed = RemoveEmptyComponents();
    // Runs backwards because decomposing can replace one element by several, which moves the
    // elements behind i but not those still to be visited.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TOutlineComponent* c = Items(i)->AsComponent();
        if (!c || !(c->Component().ScaleOutOfBounds() || c->Component().OppositeDirection)) continue;
        DecomposeElement(i);
        changed = true;
    }
    return changed;
}

// Turns components placed by matching two points into components placed by an offset. The first
// loop only looks for such a component, which spares lists without one the cost of decomposing.
void TOutlineElements::FixAllNotAreXYValues() {
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlineComponent* c = Items(i)->AsComponent();
        if (c && !c->Component().AreXYValues) any = true;
    }
    if (!any) return;
    // The parent points are all taken from one decomposition made before any change.
    TOutlineElements decomposed(fParent);
    Decompose(decomposed);
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlineComponent* c = Items(i)->AsComponent();
        if (!c || c->Component().AreXYValues) continue;
        TCompositeMember& m = c->Component();
        // Set before the points are looked up, so a component whose point number is not found also
        // ends up placed by offset, with the offset values it already had.
        m.AreXYValues = true;
        TTrueTypePoint* parent = nullptr;
        if (!decomposed.GetNode(m.Match1, parent)) continue;
        TOutlineElements child(fParent);
        c->CopyDecomposed(child);
        TTrueTypePoint* childPoint = nullptr;
        if (!child.GetNode(m.Match2, childPoint)) continue;
        // The offset is the way from the child's point to the parent's point. A parent point at
        // (300, 200) and a child point at (120, 50) give an offset of (180, 150).
        m.offsetX = parent->Coordinate.X - childPoint->Coordinate.X;
        m.offsetY = parent->Coordinate.Y - childPoint->Coordinate.Y;
    }
}

} // namespace vellumite
