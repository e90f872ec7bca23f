// The element list: decomposition, transformation and conversion, point editing with
// its undo records, segment split and drag, hit tests and selection.

#include "glyph/outline_elements.h"

#include "fontdata/stream_helper.h"

namespace vellumite {

namespace {

// The counterpart of ForEachComponent for paths: the step gets the element index, which is the
// position in the whole list and not a count of paths.
template <typename F>
void ForEachPath(const TOutlineElements& aElements, F&& aStep) {
    for (int32_t i = 0; i < aElements.Count(); ++i)
        if (TOutlinePath* p = aElements[i]->AsPath()) aStep(i, *p);
}

} // namespace

// --- decomposition ---------------------------------------------------------

void TOutlineElements::Decompose(TOutlineElements& aDest) const {
    // Each element writes its own decomposed form to aDest, so aDest must be a different list from
    // this one.
    for (int32_t i = 0; i < Count(); ++i) Items(i)->CopyDecomposed(aDest);
}

// Collects all contours, those from components included, in a temporary list, then transforms them
// and gives them to aOutlineContours. This list stays as it was, and contours already in the
// destination are kept.
void TOutlineElements::ConvertToSimple(TOutlineContours& aOutlineContours, const TCM& aMatrix,
                                       bool aOppositeDirection) const {
    TOutlineContours contours;
    for (int32_t i = 0; i < Count(); ++i) Items(i)->CopyDecomposed(contours);
    // Taken from the back, which costs nothing, and handed on in their own order.
    std::vector<std::unique_ptr<TContour>> taken;
    taken.reserve(static_cast<size_t>(contours.Count()));
    while (contours.Count() > 0) taken.push_back(contours.Extract(contours.Count() - 1));
    // Contours A, B, C were taken as C, B, A; walking backwards hands them on as A, B, C.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        if (aOppositeDirection) (*it)->ChangeDirection();
        (*it)->TransMatrixComplete(aMatrix);
        aOutlineContours.Add(std::move(*it));
    }
}

// The element is taken out before its parts are written back to the same list. The local pointer
// keeps it alive while it is being copied, and it is destroyed on return.
void TOutlineElements::DecomposeElement(int32_t aIndex) {
    std::unique_ptr<TOutlineElement> element = Extract(aIndex);
    element->CopyDecomposed(*this);
}

// Replaces each selected component with a transformed copy of the outline it refers to. Components
// are only marked during the loop and removed at the end, because removing them at once would
// shift the indexes still waiting in aSelection.
void TOutlineElements::DecomposeSelectedComponents(const TElementSelection& aSelection) {
    // Marks left from earlier would otherwise be carried out by DeleteMarkedElements below.
    ClearMarks();
    for (int32_t s = 0; s < aSelection.Count(); ++s) {
        TOutlineComponent* component = nullptr;
        if (!ElementAsComponent(aSelection[s].ElementIndex, component)) continue;
        // The mark is set before the checks that may skip the rest, so the component also goes
        // when there is no outline to put in its place.
        component->MarkForDeletion();
        const TCompositeMember& member = component->Component();
        TComponentExpansion expansion(member.fGlyph);
        if (!expansion.Allowed()) continue;
        std::unique_ptr<TCustomLayerInstance> instance = member.fGlyph->InstanceNeededEx(GetLayer());
        TOutlineElements* source = instance ? instance->Elements() : nullptr;
        if (!source) continue;
        // One level: components of the referenced glyph stay components.
        TOutlineElements copy(fParent);
        // The matrix and the direction change are applied to this copy, which leaves the
        // referenced glyph's outline unchanged.
        copy.Assign(*source);
        copy.TransMatrix(member.GetMatrix());
        if (member.OppositeDirection) copy.ChangeContourDirections();
        copy.MarkAllSelected();
        AddElements(copy);
    }
    DeleteMarkedElements();
}

// Passes the same matrix to each element, which adds its own flattened form to aDest.
void TOutlineElements::AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const {
    for (int32_t i = 0; i < Count(); ++i) Items(i)->AddFlattened(aDest, aMatrix);
}

namespace {
// aMeasure applied to the contours, the components' decomposed among them.
template <class TMeasure> auto MeasuredDecomposed(TOutlineElements& aElements, TMeasure aMeasure) {
    // Without components the list's own contours are measured directly, which saves copying them.
    // A single component is enough to send all elements through the temporary list, so the measure
    // sees one set of contours.
    if (aElements.OutlineComponents().Count() == 0) return aMeasure(aElements.OutlineContours());
    TOutlineContours contours;
    for (int32_t i = 0; i < aElements.Count(); ++i) aElements.Items(i)->CopyDecomposed(contours);
    return aMeasure(contours);
}
} // namespace

TBoundingRects TOutlineElements::CalcBoundings(double aAngle) {
    return MeasuredDecomposed(*this, [&](const TOutlineContours& c) { return c.CalcBoundings(aAngle); });
}

TDoubleRect TOutlineElements::CalcPointBounding() {
    // With paths only, the contours can give the box themselves; the union below is for lists that
    // hold at least one component.
    if (OutlineComponents().Count() == 0) return OutlineContours().CalculateContourGlyfBoundings();
    // The components' points measured where they are placed, without copying contours.
    TPointBoxUnion boxes;
    // Paths add their box as they stand, while components add theirs through the member's matrix,
    // so the points count where the component puts them.
    for (int32_t i = 0; i < Count(); ++i) {
        const TOutlineElement& e = *Items(i);
        if (const TOutlinePath* path = e.AsPath())
            boxes.Add(path->Contour());
        else if (const TOutlineComponent* component = e.AsComponent())
            component->Component().MergePlacedPointBoxes(component->GetLayer(), component->Component().GetMatrix(),
                                                         boxes);
    }
    return boxes.Box;
}

TBoundingRects TOutlineElements::CalcShapeBoundings(double aAngle) {
    return MeasuredDecomposed(*this, [&](const TOutlineContours& c) { return c.CalcShapeBoundings(aAngle); });
}

// --- transformation and conversion -----------------------------------------

void TOutlineElements::TransMatrix(const TCM& aMatrix) {
    for (int32_t i = 0; i < Count(); ++i) Items(i)->TransMatrix(aMatrix);
}

void TOutlineElements::TransMatrixSolo(const TCM& aMatrix, TCornerKind aCornerKind) {
    // Each element about a reference point of its own box: moved there from the
    // origin after aMatrix, as the per-contour scaling of the layer outline expects.
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlineElement& e = *Items(i);
        // The box is read before the element changes, and anew for each element, so every element
        // gets a translation of its own.
        const TCoordinatePoint reference = RectOriginPoint(e.VisualBoundingBox(), aCornerKind);
        TCM m;
        SetTranslationMatrix(m, reference.X, reference.Y);
        e.TransMatrix(MatrixMultiply(m, aMatrix));
    }
}

// Moves every component that refers to aGlyph, so a glyph used twice in the list is moved in both
// places. Components nested inside other glyphs are not searched.
void TOutlineElements::MoveGlyph(const TCustomGlyphContainer* aGlyph, double aDiffX, double aDiffY) {
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlineComponent* c = Items(i)->AsComponent();
        if (!c || c->Component().fGlyph != aGlyph) continue;
        c->Component().Move(aDiffX, aDiffY);
        NotifyChange();
    }
}

void TOutlineElements::RoundCoordinates() {
    for (int32_t i = 0; i < Count(); ++i) Items(i)->RoundCoordinates();
}

void TOutlineElements::ChangeContourDirections() {
    for (int32_t i = 0; i < Count(); ++i) Items(i)->ChangeContourDirection();
}

void TOutlineElements::SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance) {
    for (int32_t i = 0; i < Count(); ++i) Items(i)->SetBezierCurve(aBezierCurve, aTolerance);
}

void TOutlineElements::OptimizeContours(double aTolerance) {
    for (int32_t i = 0; i < Count(); ++i) Items(i)->OptimizeContour(aTolerance);
}

// Works with a fixed tolerance of 2.0, unlike OptimizeContours. The selected indexes go straight
// to Items, so they must be valid for the current list.
void TOutlineElements::OptimizeSelectedContours(const TElementSelection& aSelection) {
    for (int32_t s = 0; s < aSelection.Count(); ++s) Items(aSelection[s].ElementIndex)->OptimizeContour(2.0);
}

// Changes paths only; components keep their shape because their outline belongs to another glyph.
void TOutlineElements::ChangeThickness(int32_t SizeX, int32_t SizeY) {
    ForEachPath(*this, [&](int32_t, TOutlinePath& p) { p.Contour().ChangeThickness(SizeX, SizeY); });
    NotifyChange();
}

// Turns each path into a band by adding a copy, then thickening the copy by half the size and
// thinning the original by the same half. Components are left alone.
void TOutlineElements::MakeHollow(int32_t SizeX, int32_t SizeY) {
    // Runs from the back because each insertion moves the elements from i onwards. With paths at 0
    // and 1, the copy for 1 goes in first and leaves 0 in place; a forward walk would meet the
    // shifted original again.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TOutlinePath* path = Items(i)->AsPath();
        if (!path) continue;
        TContour& s = path->Contour();
        // Both outlines start from the common direction, so the sign of the thickness change means
        // the same for every path.
        if (!s.CommonDirection()) s.ChangeDirection();
        TContour& c = InsertPath(i, s.BezierCurve())->Contour();
        c.Assign(s);
        // Integer division rounds towards zero for both signs: a size of 5 gives 2 here and -2 for
        // the original, so the band stays even but is 4 in total.
        c.ChangeThickness(SizeX / 2, SizeY / 2);
        s.ChangeThickness(-SizeX / 2, -SizeY / 2);
        // The two outlines run opposite ways: the band between them is filled.
        if (c.CommonDirection())
            s.ChangeDirection();
        else
            c.ChangeDirection();
    }
    NotifyChange();
}

// Actions 0, 1 and 2 extend corners, make a single stroke and make a double stroke; any other
// number resets the contour flags. A list without paths sends no change notice.
void TOutlineElements::PerformContourAction(int32_t aAction) {
    bool any = false;
    ForEachPath(*this, [&](int32_t, TOutlinePath& p) {
        any = true;
        switch (aAction) {
        case 0: p.Contour().ExtendCorners(); break;
        case 1: p.Contour().PerformSingleStroke(); break;
        case 2: p.Contour().PerformDoubleStroke(); break;
        default: p.Contour().InitFlags(); break;
        }
    });
    if (any) NotifyChange();
}

// --- point editing ---------------------------------------------------------

namespace {

// Decides which points go into the undo record of a move. One of the six flags is enough, so a
// point can be recorded without being selected itself.
bool HasMoveFlags(const TTrueTypePointFlags& aFlags) {
    return aFlags.Contains(ttpfSelected) || aFlags.Contains(ttpfG1) || aFlags.Contains(ttpfC1) ||
           aFlags.Contains(ttpfC1BS) || aFlags.Contains(ttpfG1BS) || aFlags.Contains(ttpfAlign);
}

} // namespace

// Writes a count followed by one record per flagged point: element index, point index, then the
// point. It relies on the flags being set already and on the coordinates still being the old ones.
void TOutlineElements::SaveMovedPointsUndo(TStream& aStream) const {
    TStreamHelper h(aStream);
    const int64_t countPosition = aStream.Position();
    // Holds the place of the count, which is known only after the walk.
    h.WriteInteger(0);
    int32_t count = 0;
    ForEachPath(*this, [&](int32_t i, TOutlinePath& p) {
        const TContour& c = p.Contour();
        for (int32_t k = 0; k < c.Count(); ++k) {
            const TTrueTypePoint& point = c.Items(k);
            if (!HasMoveFlags(point.Flags)) continue;
            h.WriteInteger(i);
            h.WriteInteger(k);
            point.SaveToStream(aStream);
            ++count;
        }
    });
    // Puts the real count in the reserved place, 4 bytes for the int32_t; the seek that follows
    // lets later writes continue after the records.
    aStream.WriteAt(&count, 4, countPosition);
    aStream.Seek(0, TSeekOrigin::soEnd);
}

// The order of steps matters: clear old flags, mark the selected points, let the contours prepare,
// save the undo data, then move. The undo record needs the flags from the first steps and the
// coordinates from before the last one.
void TOutlineElements::DoMovePoints(const TPointSelection& aPointSelection, double aOffsetX, double aOffsetY,
                                    TPointActions aActions, TStream* aUndoStream) {
    InitContourFlags();
    for (int32_t s = 0; s < aPointSelection.Count(); ++s) {
        TTrueTypePoint* node = nullptr;
        // A selection entry that GetNode cannot resolve is passed over, so it does not stop the
        // move.
        if (GetNode(aPointSelection[s], node)) node->Flags.Include(ttpfSelected);
    }
    ForEachPath(*this, [&](int32_t, TOutlinePath& p) { p.Contour().TransformSelectedPointsPrepare(aActions); });
    if (aUndoStream) SaveMovedPointsUndo(*aUndoStream);
    ForEachPath(*this, [&](int32_t, TOutlinePath& p) {
        p.Contour().TransformSelectedPointsPerform(aOffsetX, aOffsetY, aActions);
    });
    NotifyChange();
}

// Besides writing the undo data, this removes the paths whose contour is to be deleted entirely.
// The contours must have been prepared for deletion but still hold all their points.
void TOutlineElements::SaveDeletedPointsUndo(TStream& aStream) {
    TStreamHelper h(aStream);
    ClearMarks();
    // The count and the order of the records describe the list before removal, since the marked
    // elements go only after the loop.
    h.WriteInteger(Count());
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlinePath* p = Items(i)->AsPath();
        if (!p) {
            // An element that is not a path still takes one byte, which keeps the records in step
            // with the element indexes.
            h.WriteByte(0);
            continue;
        }
        const TContourDeletionState state = p->Contour().ContourDeletionState();
        h.WriteByte(static_cast<uint8_t>(state));
        // An untouched contour is stored as its state byte alone; for the others the whole contour
        // follows, not just the lost points.
        if (state == cdsNone) continue;
        p->Contour().SaveToStream(aStream);
        if (state == cdsAll) p->MarkForDeletion();
    }
    DeleteMarkedElements();
}

// Follows the same pattern as DoMovePoints, with undo data saved between preparing and performing.
// Paths removed while saving are no longer there for the last walk.
void TOutlineElements::DoDeletePoints(const TPointSelection& aPointSelection, bool aSmart, double aMargin,
                                      TStream* aUndoStream) {
    InitContourFlags();
    for (int32_t s = 0; s < aPointSelection.Count(); ++s) {
        TTrueTypePoint* node = nullptr;
        if (GetNode(aPointSelection[s], node)) node->MarkForDeletion();
    }
    ForEachPath(*this, [&](int32_t, TOutlinePath& p) { p.Contour().DeleteSelectedPointsPrepare(); });
    if (aUndoStream) SaveDeletedPointsUndo(*aUndoStream);
    ForEachPath(*this, [&](int32_t, TOutlinePath& p) { p.Contour().DeleteSelectedPointsPerform(aSmart, aMargin); });
    NotifyChange();
}

// Splits at most one segment: the first path in list order that accepts the position. On return
// the selection holds just the new point, or is empty if nothing was near enough.
void TOutlineElements::SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin,
                                                TPointSelection& aPointSelection) {
    aPointSelection.Clear();
    ForceValidIndexes();
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlinePath* p = Items(i)->AsPath();
        int32_t pointIndex = -1;
        if (!p || !p->Contour().SplitContourSegmentAtPos(aPos, aMargin, pointIndex)) continue;
        aPointSelection.AddSelection(i, pointIndex);
        NotifyChange();
        return;
    }
}

// Only the first path that takes the drag is changed, even if several have a segment near the
// start position.
void TOutlineElements::PerformSegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd,
                                          double aMargin) {
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlinePath* p = Items(i)->AsPath();
        if (p && p->Contour().PerformSegmentMove(aPosStart, aPosEnd, aMargin)) {
            NotifyChange();
            return;
        }
    }
}

// --- hit tests and selection -----------------------------------------------

bool TOutlineElements::ElementsAtPos(const TCoordinatePoint& aPos, double aMargin, TElementSelection& aSelection,
                                     TElementTypes aElementTypes) {
    aSelection.Clear();
    TDecomposedCaches caches(*this);
    const TContour* best = nullptr;
    TCoordinateList touching;
    for (int32_t i = 0; i < Count(); ++i) {
        TOutlineElement& e = *Items(i);
        if (!aElementTypes.Contains(e.GetElementType())) continue;
        const TContour* hit = e.PointInElement(aPos, aMargin);
        if (!hit) continue;
        // The first hit has nothing to compete with and becomes the best one.
        bool inner = best == nullptr;
        if (!inner) {
            touching.Clear();
            if (best->OverlapsWithContourInternaly(*hit, false, nullptr, &touching)) {
                // Where the two contours overlap, neither is inside the other, so the shorter one
                // wins: a length of 400 beats 900.
                inner = hit->CalcContourLength() < best->CalcContourLength();
            } else {
                TCoordinatePoint probe;
                // Without an overlap, one point of the new hit tells whether it lies inside the
                // best one. Points where the two touch are excluded, as they lie on both outlines
                // and would settle nothing.
                inner = hit->GetPointNotInList(touching, probe) && best->PointInContourInternally(probe, aMargin);
            }
        }
        if (inner) {
            best = hit;
            aSelection.AddFirstSelection(i);
        } else {
            aSelection.AddSelection(i);
        }
    }
    return aSelection.Count() > 0;
}

// With 2 of 3 elements inside, the answer is false if aAll is set and true if not. An empty list
// gives true for aAll, since 0 equals 0. Hits are added to aSelection without clearing it.
bool TOutlineElements::ElementsInContour(const TContour& aContour, TElementSelection* aSelection, bool aAll) {
    TDecomposedCaches caches(*this);
    int32_t count = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        if (!Items(i)->ElementInContour(aContour)) continue;
        ++count;
        if (aSelection) aSelection->AddSelection(i);
    }
    return aAll ? count == Count() : count > 0;
}

bool TOutlineElements::PointsInRectangle(const TDoubleRect& aRect, TPointSelection& aSelection) {
    ForceValidIndexes();
    TDoubleRect r = aRect;
    // Puts the corners in order, so a rectangle dragged up or to the left finds the same points.
    r.NormalizeRect();
    bool any = false;
    ForEachPath(*this, [&](int32_t i, TOutlinePath& p) {
        const TContour& c = p.Contour();
        for (int32_t k = 0; k < c.Count(); ++k)
            if (r.Contains(c.Items(k).Coordinate)) {
                // Adds to what the caller has selected already; the selection is not cleared here.
                aSelection.AddSelection(i, k);
                any = true;
            }
    });
    return any;
}

// Like PointsInRectangle, but tests against a contour, with no margin. Again the selection is
// extended, not replaced.
bool TOutlineElements::PointsInContour(const TContour& aContour, TPointSelection& aSelection) {
    ForceValidIndexes();
    bool any = false;
    ForEachPath(*this, [&](int32_t i, TOutlinePath& p) {
        const TContour& c = p.Contour();
        for (int32_t k = 0; k < c.Count(); ++k)
            if (aContour.PointInContour(c.Items(k).Coordinate, 0)) {
                aSelection.AddSelection(i, k);
                any = true;
            }
    });
    return any;
}

// Looks at paths only, so a position on a component's outline gives false.
bool TOutlineElements::PointOnOutline(const TCoordinatePoint& aPos, double aMargin) const {
    bool found = false;
    ForEachPath(*this, [&](int32_t, TOutlinePath& p) {
        if (p.Contour().PointOnOutline(aPos, aMargin)) found = true;
    });
    return found;
}

// Goes on after the first intersection, because aPoints is to receive the points of every element.
bool TOutlineElements::IntersectsWithContour(const TContour& aContour, TCoordinateList* aPoints) {
    TDecomposedCaches caches(*this);
    bool result = false;
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->IntersectsWithContour(aContour, aPoints)) result = true;
    return result;
}

// As with IntersectsWithContour, all elements are tested so that the point list is complete.
bool TOutlineElements::IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) {
    TDecomposedCaches caches(*this);
    bool result = false;
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->IntersectsWithElement(aElement, aPoints)) result = true;
    return result;
}

TElementSelectionInfo TOutlineElements::SelectionInfo(const TElementSelection& aSelection) const {
    TElementSelectionInfo info;
    for (int32_t s = 0; s < aSelection.Count(); ++s) {
        const int32_t i = aSelection[s].ElementIndex;
        // An index that no longer fits the list is left out of both counts.
        if (!ValidIndex(i)) continue;
        if (Items(i)->GetElementType() == etPath)
            ++info.SelectedContours;
        else
            ++info.SelectedComponents;
    }
    return info;
}

// Rebuilds the selection from the elements' own selected state, so entries that rested only on the
// old aSelection are lost.
void TOutlineElements::UpdateSelection(TElementSelection& aSelection) {
    aSelection.Clear();
    ForceValidIndexes();
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->Selected()) aSelection.AddSelection(i);
}

void TOutlineElements::AddToPath(TPathData& aPathData, const TOutlineDrawOptions& aOutlineDrawOptions,
                                 const TCM& aMatrix) const {
    for (int32_t i = 0; i < Count(); ++i) Items(i)->AddToPath(aPathData, aOutlineDrawOptions, aMatrix);
}

} // namespace vellumite
