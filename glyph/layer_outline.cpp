/*
 * Implements an outline that keeps a list of paths and components, the instruction bytes and
 * cached boxes in step with each other. Edits to the list come back through ElementsChanged to
 * Changed, which marks the boxes outdated and tells the listener; a box is measured again only
 * when asked for. Questions about components walk into the referenced glyphs, with a guard against
 * glyphs that refer to each other. Conversions gather decomposed copies first, then clear the list
 * and refill it. The loaders clear the outline, choose a record form by version or type, and check
 * counts against the remaining bytes before adding elements.
 */
#include "glyph/layer_outline.h"

#include <algorithm>

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_drawing.h"

namespace vellumite {

namespace {

// The element list a component's glyph is measured by: its default master outline.
TOutlineElements* MainElementsOf(const TCompositeMember* aMember) {
    // A component without a glyph gives nullptr, just as a glyph without a default outline does,
    // so callers need a single test to skip both.
    return aMember->fGlyph ? aMember->fGlyph->MainOutlineElements() : nullptr;
}

// The maxp counts of nested components, over the default outlines of the glyphs used.
// A damaged font whose components refer to each other ends the walk at the repeat.
using TCompositeCounts = TOutlineBase::TCompositeCounts;

// Counts the points of the list's own contours, not those of its components. The sum runs in 64
// bits and is capped at INT32_MAX, so a huge outline cannot wrap to a negative count.
int32_t PointsOf(TOutlineElements& aElements) {
    int64_t sum = 0;
    TOutlineContours& contours = aElements.OutlineContours();
    for (int32_t i = 0; i < contours.Count(); ++i) sum += contours[i]->Count();
    return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

// Adds up, for each component, the nested outline's own points and contours plus what its
// components yield in turn. Example: component A has 10 points in 1 contour; component B has 4
// points in 1 contour and itself uses A. Points are 10 + (4 + 10) = 24, contours 1 + (1 + 1) = 3,
// and depth is 2, because B's inner depth of 1 gains one level.
TCompositeCounts CompositeCountsOf(TOutlineElements& aElements) {
    TCompositeCounts result;
    TOutlineComponents& components = aElements.OutlineComponents();
    if (components.Count() == 0) return result;
    int64_t points = 0;
    int64_t contours = 0;
    int32_t depth = 0;
    for (int32_t i = 0; i < components.Count(); ++i) {
        const TCompositeMember* member = components[i];
        TOutlineElements* nested = MainElementsOf(member);
        if (!nested) continue;
        // The guard is a named local so that it lives until the end of this loop pass and covers
        // the recursive call below.
        TComponentExpansion expansion(member->fGlyph);
        if (!expansion.Allowed()) continue;
        const TCompositeCounts inner = CompositeCountsOf(*nested);
        points += int64_t(PointsOf(*nested)) + inner.Points;
        contours += int64_t(nested->OutlineContours().Count()) + inner.Contours;
        depth = std::max(depth, inner.Depth + 1);
    }
    // The sums stay in 64 bits until here; each level caps its own result, so the level above adds
    // values that fit.
    result.Points = static_cast<int32_t>(std::min<int64_t>(points, INT32_MAX));
    result.Contours = static_cast<int32_t>(std::min<int64_t>(contours, INT32_MAX));
    // A component whose glyph has no default outline still makes this a composite.
    result.Depth = std::max(depth, 1);
    return result;
}

// Whether a component's glyph is made of components itself: a nesting depth of two or
// more, told by the first such component, without counting points and contours.
bool HasNestedComponents(TOutlineElements& aElements) {
    // Looks one level down only, which is enough for a yes or no answer. An outline with
    // components made purely of paths gives false.
    TOutlineComponents& components = aElements.OutlineComponents();
    for (int32_t i = 0; i < components.Count(); ++i) {
        const TCompositeMember* member = components[i];
        TOutlineElements* nested = MainElementsOf(member);
        if (!nested) continue;
        TComponentExpansion expansion(member->fGlyph);
        if (expansion.Allowed() && nested->OutlineComponents().Count() > 0) return true;
    }
    return false;
}

// Stops at the first path found, at this level or deeper. Components are followed at the location
// of aLayer, and one that the guard refuses counts as having no outlines.
bool ElementsHaveOutlines(TOutlineElements& aElements, TBaseLayer* aLayer) {
    for (int32_t i = 0; i < aElements.Count(); ++i) {
        TOutlineElement* element = aElements[i];
        if (element->AsPath()) return true;
        const TCompositeMember& member = element->AsComponent()->Component();
        TComponentExpansion expansion(member.fGlyph);
        if (!expansion.Allowed()) continue;
        // The component glyph's own layer here, else its default outline, asked at its
        // own location; a glyph that shows no stack is asked for its layer here.
        if (TGlyphLayers* layers = member.fGlyph->GlyphLayers()) {
            // A layer found here decides alone: if its outline is missing or has nothing to show,
            // the default outline is not tried. The default is used only when there is no layer
            // for aLayer.
            TGlyphLayerMaster* layer = layers->FindByLayer(aLayer);
            const TOutlineBase* outline = layer ? layer->Outline() : layers->MainOutline();
            if (outline && outline->HasOutlines()) return true;
            continue;
        }
        std::unique_ptr<TCustomLayerInstance> instance = member.fGlyph->InstanceNeededEx(aLayer);
        TOutlineElements* nested = instance ? instance->Elements() : nullptr;
        // Unlike the branch above, this one falls back to the default outline whenever the
        // instance is missing or has no element list.
        if (!nested) nested = member.fGlyph->MainOutlineElements();
        if (nested && ElementsHaveOutlines(*nested, aLayer)) return true;
    }
    return false;
}

// The four reads are separate statements because their order is the stream's order: left, top,
// right, bottom.
TDoubleRect ReadBox(TStreamHelper& h) {
    TDoubleRect r;
    r.Left = h.ReadDouble();
    r.Top = h.ReadDouble();
    r.Right = h.ReadDouble();
    r.Bottom = h.ReadDouble();
    return r;
}

// An unsigned 16-bit count and that many bytes, as the older records hold instructions.
QByteArray ReadShortInstructionBlock(TStream& aStream) {
    TStreamHelper h(aStream);
    const uint16_t count = TStreamRecord(aStream, 2).Cursor().U16();
    // The size is checked before the buffer is allocated and left uninitialised, so the read that
    // follows has enough bytes to fill it completely.
    if (count > h.Remaining()) RaiseFontExceptionFmt("Invalid instruction size %d", {int32_t(count)});
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0) aStream.ReadBuffer(bytes.data(), count);
    return bytes;
}

// A big-endian int32 count and that many bytes.
QByteArray ReadInstructionBlock(TStream& aStream) {
    TStreamHelper h(aStream);
    const int32_t count = TStreamRecord(aStream, 4).Cursor().I32();
    // The count is signed here, so negative values need their own test; they would pass the
    // comparison with the remaining bytes and reach the allocation.
    if (count < 0 || count > h.Remaining()) RaiseFontExceptionFmt("Invalid instruction size %d", {count});
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0) aStream.ReadBuffer(bytes.data(), count);
    return bytes;
}

// A count of records of at least aMinSize bytes each that the stream must still hold.
void CheckRecordCount(TStreamHelper& h, int64_t aCount, int64_t aMinSize) {
    // The division rounds down, so a partial record does not count. With 100 bytes left and
    // records of at least 5 bytes, 20 are accepted and 21 raise; at 62 bytes each, only 1 is
    // accepted. Passing does not prove the data complete, since real records may be longer than
    // the minimum.
    if (aCount > h.Remaining() / aMinSize)
        RaiseFontExceptionFmt("Outline record of %d elements runs past the end of the data", {int32_t(aCount)});
}

// The smallest records: a compact contour, an oldest-form contour, an oldest-form member.
constexpr int64_t kCompactContourSize = 5;
constexpr int64_t kProjectContourSize = 6;
constexpr int64_t kOldMemberSize = 62;

} // namespace

// --- life cycle -------------------------------------------------------------

TOutlineBase::TOutlineBase(TCustomGlyphLayer* aParent)
    : fParent(aParent), fElements(this) {
    // Connects the list to ElementsChanged; without this, edits made directly through Elements()
    // would leave the cached boxes stale and the listener uninformed.
    fElements.SetListener(this);
}

// Both links are cut before the members are destroyed, so emptying the list during teardown
// reaches neither this half-destroyed object nor the layer.
TOutlineBase::~TOutlineBase() {
    fListener = nullptr;
    fElements.SetListener(nullptr);
}

void TOutlineBase::ElementsChanged(TOutlineElements*) { Changed(); }

TBaseLayer* TOutlineBase::BaseLayer() const { return fParent ? fParent->BaseLayer() : nullptr; }
TCustomGlyphContainer* TOutlineBase::OwningGlyph() const { return fParent ? fParent->OwningGlyph() : nullptr; }
TCustomFontContainer* TOutlineBase::OwningFont() const { return fParent ? fParent->OwningFont() : nullptr; }

// The flags are set before the listener is called, so a listener that asks for a box in its
// handler has it measured from the new outline, unless the glyph is loading.
void TOutlineBase::Changed() {
    fBoundingBoxesOutdated = true;
    fShapeBoxesOutdated = true;
    if (fListener) fListener->OutlineChanged(this);
}

// Makes no call to Changed of its own; callers that must report the change, such as
// AddMissingGlyphOutlines and CopyRecordFrom, do so once the new content is in place. The held
// boxes and the overlap state are not reset here.
void TOutlineBase::Clear() {
    fInstructionStream.clear();
    fElements.Clear();
}

// Assigning an outline to itself returns at once, so the list is never asked to replace its
// elements from itself.
void TOutlineBase::Assign(const TOutlineBase& aSource) {
    if (&aSource == this) return;
    fElements.AssignUniversal(aSource.fElements);
    fInstructionStream = aSource.fInstructionStream;
}

void TOutlineBase::CopyFromEx(const TOutlineBase& aSource) {
    if (&aSource == this) return;
    fElements.Assign(aSource.fElements);
    fInstructionStream = aSource.fInstructionStream;
}

TGlyphType TOutlineBase::GlyphType() const { return fElements.GlyphType(); }

// A hybrid holds both kinds of element, so this and HasComposites can both be true for one
// outline; for an empty one both are false.
bool TOutlineBase::HasContours() const {
    const TGlyphType t = GlyphType();
    return t == gtSimple || t == gtHybrid;
}

bool TOutlineBase::HasComposites() const {
    const TGlyphType t = GlyphType();
    return t == gtComposite || t == gtHybrid;
}

// --- counts -------------------------------------------------------------------

int32_t TOutlineBase::NumberOfPoints() const { return PointsOf(fElements); }
int32_t TOutlineBase::NumberOfContours() const { return fElements.OutlineContours().Count(); }
int32_t TOutlineBase::NumberOfComponentsElements() const { return fElements.OutlineComponents().Count(); }
// This and the next two getters each walk the whole component tree. A caller that needs more than
// one of the values should take them from a single CompositeCounts call.
int32_t TOutlineBase::NumberOfCompositePoints() const { return CompositeCounts().Points; }
int32_t TOutlineBase::NumberOfCompositeContours() const { return CompositeCounts().Contours; }
int32_t TOutlineBase::NumberOfComponentDepth() const { return CompositeCounts().Depth; }
TOutlineBase::TCompositeCounts TOutlineBase::CompositeCounts() const { return CompositeCountsOf(fElements); }

// --- boxes --------------------------------------------------------------------

bool TOutlineBase::BoundingBoxesRefreshDue(bool aOutdated) const {
    if (!aOutdated) return false;
    const TCustomGlyphContainer* glyph = OwningGlyph();
    // While the owning glyph loads, the answer is no and the outdated flag stays set, so the
    // getters return the box held so far and measure once loading has ended. An outline without a
    // glyph is never held back.
    return !glyph || !glyph->GetStates().Contains(gsLoading);
}

void TOutlineBase::RefreshBoundingBox() {
    if (!BoundingBoxesRefreshDue(fBoundingBoxesOutdated)) return;
    fBoundingBoxPoint = fElements.CalcPointBounding();
    // Cleared only after the measuring has succeeded; if it throws, the box stays outdated and the
    // next request tries again.
    fBoundingBoxesOutdated = false;
}

void TOutlineBase::RefreshShapeBoxes() {
    if (!BoundingBoxesRefreshDue(fShapeBoxesOutdated)) return;
    // The italic angle comes from the parent layer; a free-standing outline is measured as
    // upright, with angle 0.
    const TBoundingRects rects = fElements.CalcShapeBoundings(fParent ? fParent->ItalicAngle() : 0);
    fShapeBoxes = std::make_unique<TShapeBoxes>(
        TShapeBoxes{rects.BoundingBoxInk, rects.BoundingBoxOn, rects.BoundingBoxRevSlanted});
    fShapeBoxesOutdated = false;
}

TDoubleRect TOutlineBase::BoundingBox() {
    RefreshBoundingBox();
    return fBoundingBoxPoint;
}

// One body serves the three getters, which name the wanted box by a member pointer. If nothing has
// been measured or read yet, for example because the glyph is still loading, the result is an
// empty rectangle.
TDoubleRect TOutlineBase::ShapeBox(TDoubleRect TShapeBoxes::*aBox) {
    RefreshShapeBoxes();
    return fShapeBoxes ? (*fShapeBoxes).*aBox : TDoubleRect{};
}

TDoubleRect TOutlineBase::BoundingBoxInk() { return ShapeBox(&TShapeBoxes::Ink); }
TDoubleRect TOutlineBase::BoundingBoxOn() { return ShapeBox(&TShapeBoxes::On); }
TDoubleRect TOutlineBase::BoundingBoxRevSlanted() { return ShapeBox(&TShapeBoxes::RevSlanted); }

// Top takes the smaller y value, as elsewhere in this class, where Top is merged with min and
// Bottom with max. The imposed point box holds until the next Changed, after which it is measured
// from the elements again.
void TOutlineBase::WOFF2ForceBoundingBox(int32_t axMin, int32_t ayMin, int32_t axMax, int32_t ayMax) {
    fBoundingBoxPoint.Left = axMin;
    fBoundingBoxPoint.Top = ayMin;
    fBoundingBoxPoint.Right = axMax;
    fBoundingBoxPoint.Bottom = ayMax;
    fBoundingBoxesOutdated = false;
    fShapeBoxesOutdated = false;
}

bool TOutlineBase::HasOutlines() const { return ElementsHaveOutlines(fElements, BaseLayer()); }

// Measures temporary decomposed contours, so components count as well.
// VisualBoundingBoxRangeSkewed below looks at the outline's own contours only.
TDoubleRect TOutlineBase::VisualBoundingBoxSkewed(double aAngleX) const {
    TOutlineContours contours;
    ConvertToSimple(contours);
    TDoubleRect box{};
    contours.VisualBoundingBoxRangeSkewed(box, 0, 0, aAngleX);
    return box;
}

bool TOutlineBase::VisualBoundingBoxRangeSkewed(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount,
                                                double aAngleX) const {
    // The range counts contours, not elements, so components standing between paths do not shift
    // it.
    return fElements.OutlineContours().VisualBoundingBoxRangeSkewed(aBoundingBox, aIndex, aCount, aAngleX);
}

// The index counts components only, whereas ElementVisualBoundingBox counts all elements. In a
// list of path, component, path, component, the last component has index 1 here and index 3 there.
void TOutlineBase::ComponentContours(int32_t aIndex, TOutlineContours& aContours) const {
    const TCompositeMember* member = fElements.OutlineComponents().Items(aIndex);
    member->ConvertCompositeIndexToSimpleEx(aContours, BaseLayer());
}

// Measures each placed contour by itself and merges the results. The rectangle stays all zero if
// no contour qualifies.
TDoubleRect TOutlineBase::GetSkewedBoundingBox(int32_t aIndex, double aAngle) const {
    TSkewRecord skew{};
    skew.AngleX = aAngle;
    TDoubleRect box{};
    bool found = false;
    const auto add = [&](const TContour& aContour) {
        // Contours of one or two points are left out, so that stray points do not stretch the box.
        if (aContour.Count() <= 2) return;
        const TDoubleRect b = aContour.VisualBoundingBoxSkewed(skew);
        // The first contour replaces the zero rectangle instead of being merged with it. Otherwise
        // the origin would always be included, and a contour from x = 100 to x = 200 would be
        // reported as 0 to 200.
        if (!found) box = b;
        else {
            box.Left = std::min(box.Left, b.Left);
            box.Top = std::min(box.Top, b.Top);
            box.Right = std::max(box.Right, b.Right);
            box.Bottom = std::max(box.Bottom, b.Bottom);
        }
        found = true;
    };
    const TCompositeMember& member = *fElements.OutlineComponents().Items(aIndex);
    UseReferencedElements(member, BaseLayer(), [&](TOutlineElements& aElements) {
        // The shortcut needs an exact identity placement, no reversal and no nested components.
        // Anything else goes through ConvertToSimple below, which applies the matrix and resolves
        // the nested level.
        if (member.xScale == 1 && member.yScale == 1 && member.scale01 == 0 && member.scale10 == 0 &&
            member.offsetX == 0 && member.offsetY == 0 && !member.OppositeDirection &&
            aElements.OutlineComponents().Count() == 0) {
            // Placed as it is, a glyph of paths only is measured where its contours lie,
            // without copying them.
            const TOutlineContours& contours = aElements.OutlineContours();
            for (int32_t i = 0; i < contours.Count(); ++i) add(*contours[i]);
            return;
        }
        TOutlineContours contours;
        // The matrix and direction go into the conversion, so the skew is applied to contours
        // already in their final place.
        aElements.ConvertToSimple(contours, member.GetMatrix(), member.OppositeDirection);
        for (int32_t i = 0; i < contours.Count(); ++i) add(*contours[i]);
    });
    return box;
}

TDoubleRect TOutlineBase::GlyphVisualBoundingBox(int32_t aIndex) const {
    TOutlineContours contours;
    ComponentContours(aIndex, contours);
    return contours.CalculateContourVisualBoundings();
}

TDoubleRect TOutlineBase::ElementVisualBoundingBox(int32_t aIndex) const {
    return fElements.Items(aIndex)->VisualBoundingBox();
}

// --- probes -------------------------------------------------------------------

bool TOutlineBase::ProbeLine(bool aHorizontal, double aPos, TCoordinatePoint& aPoint,
                             const std::function<TCoordinatePoint(TCoordinateList&)>& aPick) {
    // A huge rectangle with one edge on the probe line.
    constexpr double big = 50000;
    // For a horizontal probe at 300 the corners are (-50000, 300), (50000, 300), (50000, 50000)
    // and (-50000, 50000). The other three edges lie so far out that an outline of ordinary size
    // meets only the edge on the probe line.
    TContour probe(bcQuadraticTTF);
    if (aHorizontal) {
        for (const TCoordinatePoint& p : {TCoordinatePoint{-big, aPos}, {big, aPos}, {big, big}, {-big, big}})
            probe.AddNewCoordinatePoint(p, true);
    } else {
        for (const TCoordinatePoint& p : {TCoordinatePoint{aPos, -big}, {aPos, big}, {big, big}, {big, -big}})
            probe.AddNewCoordinatePoint(p, true);
    }
    TCoordinateList points;
    // Both tests must pass before aPick runs, so the pickers can rely on at least one point. On
    // false, aPoint keeps the caller's value.
    if (!IntersectsWithContour(probe, &points) || points.Count() == 0) return false;
    aPoint = aPick(points);
    return true;
}

bool TOutlineBase::HasPointOnCenterLeftStem(double aYPos, TCoordinatePoint& aPoint) {
    return ProbeLine(true, aYPos, aPoint, [](TCoordinateList& l) { return l.PointCenterLeft(); });
}

bool TOutlineBase::HasPointOnOutlineMostLeft(double aYPos, TCoordinatePoint& aPoint) {
    return ProbeLine(true, aYPos, aPoint, [](TCoordinateList& l) { return l.PointMostLeft(); });
}

bool TOutlineBase::HasPointOnOutlineMostRight(double aYPos, TCoordinatePoint& aPoint) {
    return ProbeLine(true, aYPos, aPoint, [](TCoordinateList& l) { return l.PointMostRight(); });
}

bool TOutlineBase::HasPointOnOutlineMostTop(double aXPos, TCoordinatePoint& aPoint) {
    return ProbeLine(false, aXPos, aPoint, [](TCoordinateList& l) { return l.PointMostTop(); });
}

bool TOutlineBase::HasPointOnOutlineVertTopBot(double aXPos, TCoordinatePoint& aPoint) {
    return ProbeLine(false, aXPos, aPoint, [](TCoordinateList& l) {
        // The list must be sorted before it is indexed. A single crossing is returned as it is;
        // with two or more, the second in sorted order is taken.
        l.SortVertical();
        return l.Count() == 1 ? l[0] : l[1];
    });
}

// --- conversions ----------------------------------------------------------------

void TOutlineBase::ConvertToSimple(TOutlineContours& aOutlineContours) const {
    // Contours are added to what aOutlineContours already holds, so a caller that wants this
    // outline alone passes an empty list.
    for (int32_t i = 0; i < fElements.Count(); ++i) fElements.Items(i)->CopyDecomposed(aOutlineContours);
}

void TOutlineBase::ConvertToSimple(TOutlineContours& aOutlineContours, const TCM& aMatrix,
                                   bool aOppositeDirection) const {
    fElements.ConvertToSimple(aOutlineContours, aMatrix, aOppositeDirection);
}

// Builds the new sequence without changing this outline's elements. Example: of path P, component
// C and path Q, only C (index 1) is selected and yields two contours. The result is P, c1, c2, Q,
// and aSelectionOut receives 1 and 2.
void TOutlineBase::ConvertToSimple(TOutlineElements& aElements, const TElementSelection& aSelectionIn,
                                   TElementSelection& aSelectionOut) {
    aSelectionOut.Clear();
    // The selection is matched by ElementIndex, so the indexes have to be valid before the loop
    // reads them.
    fElements.ForceValidIndexes();
    for (int32_t i = 0; i < fElements.Count(); ++i) {
        const TOutlineElement* element = fElements.Items(i);
        if (!aSelectionIn.SelectionExists(element->ElementIndex())) {
            aElements.AddElement(*element);
            continue;
        }
        // The count before and after the decomposition bounds the new elements; a component that
        // yields nothing adds nothing to the selection.
        const int32_t first = aElements.Count();
        element->CopyDecomposed(aElements);
        for (int32_t k = first; k < aElements.Count(); ++k) aSelectionOut.AddSelection(k);
    }
}

// With nothing selected, the outline, its instructions and aSelectionOut stay as they are.
// Otherwise the new sequence is built in a temporary list, because Clear empties the source, and
// the instruction bytes are lost with it.
void TOutlineBase::Decompose(const TElementSelection& aSelectionIn, TElementSelection& aSelectionOut) {
    if (aSelectionIn.Count() == 0) return;
    TOutlineElements temporary(this);
    ConvertToSimple(temporary, aSelectionIn, aSelectionOut);
    Clear();
    fElements.Assign(temporary);
}

void TOutlineBase::Decompose() {
    if (fElements.OutlineComponents().Count() == 0) {
        // Only paths: a rebuild would copy them as they are. What it would leave
        // behind is cleared in place: the instructions and the element marks.
        fInstructionStream.clear();
        fElements.ClearMarks();
        fElements.NotifyChange();
        Changed();
        return;
    }
    // The contours must be collected before Clear, which would leave nothing to decompose.
    TOutlineContours contours;
    ConvertToSimple(contours);
    Clear();
    fElements.AddContours(contours);
    Changed();
}

// Selects by list position the components whose glyph is pending deletion and hands them to
// Decompose, so they live on as paths. If there are none, the empty selection makes this a no-op
// and the instructions survive.
void TOutlineBase::DecomposeComponentsMarkedForDeletion() {
    TElementSelection selection;
    for (int32_t i = 0; i < fElements.Count(); ++i) {
        const TOutlineComponent* component = fElements.Items(i)->AsComponent();
        if (!component) continue;
        const TCustomGlyphContainer* glyph = component->Component().fGlyph;
        if (glyph && glyph->GetStates().Contains(gsDeletePending)) selection.AddSelection(i);
    }
    TElementSelection replaced;
    Decompose(selection, replaced);
}

bool TOutlineBase::HasComponentsMarkedForDeletion() const {
    TOutlineComponents& components = fElements.OutlineComponents();
    for (int32_t i = 0; i < components.Count(); ++i) {
        const TCustomGlyphContainer* glyph = components[i]->fGlyph;
        if (glyph && glyph->GetStates().Contains(gsDeletePending)) return true;
    }
    return false;
}

bool TOutlineBase::NeedsSimplification(TFontMasterReferenceList& aMasters, bool aAllMembers) const {
    bool result = false;
    TOutlineComponents& components = fElements.OutlineComponents();
    for (int32_t i = 0; i < components.Count(); ++i) {
        const TCustomGlyphContainer* glyph = components[i]->fGlyph;
        // A component without a glyph never qualifies, not even with aAllMembers, since there is
        // nothing to collect masters from.
        if (!glyph || !(aAllMembers || glyph->GetStates().Contains(gsDeletePending))) continue;
        glyph->CollectMasters(aMasters);
        result = true;
    }
    return result;
}

void TOutlineBase::CollectMasters(TFontMasterReferenceList& aFontMasters) const {
    TOutlineComponents& components = fElements.OutlineComponents();
    for (int32_t i = 0; i < components.Count(); ++i)
        if (const TCustomGlyphContainer* glyph = components[i]->fGlyph) glyph->CollectMasters(aFontMasters);
}

void TOutlineBase::DrawOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                                const TOutlinePositionScaleTransformData& aPlacement) const {
    DrawOutlineElements(aCanvas, fElements, aOptions, aPlacement);
}

// Only a mixture of paths and components is converted; a pure composite keeps its components.
void TOutlineBase::DecomposeHybrids() {
    if (GlyphType() == gtHybrid) Decompose();
}

void TOutlineBase::ForceSupportedComponents() {
    // TrueType instructions address points by number, so bytes written for the old components no
    // longer fit once the list reports a change.
    if (fElements.ForceSupportedComponents()) RemoveHintingData();
}

void TOutlineBase::FlattenComponents() {
    // Without nesting the outline is left untouched and no change is reported. When flattening
    // does happen, the instruction bytes are not cleared here.
    if (!HasNestedComponents(fElements)) return;
    // The nested elements move to a list of their own, which adds its flattened
    // elements back to the emptied list.
    TOutlineElements nested(this);
    nested.TakeItemsFrom(fElements);
    nested.AddFlattened(fElements, TCM::Identity());
    // An outline whose nested components were all empty still changed its structure.
    Changed();
}

QString TOutlineBase::ToPath(bool aSingleLine, const QString& aFill) const {
    TOutlineContours contours;
    ConvertToSimple(contours);
    // The curve conversion and the reordering work on the collected copies, so the outline keeps
    // its own curve type and contour order.
    contours.SetAllBezierCurves(bcCubicCFF, 0);
    contours.OrderBySVG();
    return contours.ToPath(aSingleLine, aFill);
}

// Goes through TransMatrix, as ScaleOutline does, so the layer's anchors move along with the
// elements.
void TOutlineBase::MoveOutline(double aDiffX, double aDiffY) {
    TCM m;
    SetTranslationMatrix(m, aDiffX, aDiffY);
    TransMatrix(m);
}

void TOutlineBase::ScaleOutline(double aScale) {
    TCM m = TCM::Identity();
    MatrixScaleUniform(m, aScale);
    TransMatrix(m);
}

// The one transformation here that takes the parent's anchors along. DoTransformScale,
// DoTransformScalePerContour and ChangeThickness change the elements only.
void TOutlineBase::TransMatrix(const TCM& aMatrix) {
    fElements.TransMatrix(aMatrix);
    if (fParent) fParent->TransformAnchors(aMatrix);
    Changed();
}

void TOutlineBase::DoTransformScale(double aScaleX, double aScaleY, const TCoordinatePoint& aPoint) {
    fElements.TransMatrix(ScaleAtMatrix(aScaleX, aScaleY, aPoint));
    Changed();
}

void TOutlineBase::DoTransformScalePerContour(double aScaleX, double aScaleY, TCornerKind aCornerKind) {
    // Each element is scaled about its own reference corner.
    TCM m = TCM::Identity();
    MatrixScale(m, aScaleX, aScaleY);
    fElements.TransMatrixSolo(m, aCornerKind);
    Changed();
}

void TOutlineBase::ChangeThickness(int32_t SizeX, int32_t SizeY) {
    fElements.ChangeThickness(SizeX, SizeY);
    Changed();
}

// Refuses a component that would make the glyph contain itself. If glyph B already uses A, adding
// B to A's outline returns false and changes nothing.
bool TOutlineBase::AddGlyphMember(TCustomGlyphContainer* aGlyph) {
    if (!aGlyph) return false;
    TCustomGlyphContainer* own = OwningGlyph();
    if (aGlyph == own) return false;
    // A free-standing outline has no glyph that could be reached again, so the search for a cycle
    // is skipped.
    if (own) {
        // The first search follows the layer of this outline's location, because a glyph may use
        // different components there than in its default outline.
        std::unique_ptr<TCustomLayerInstance> instance = aGlyph->InstanceNeededEx(BaseLayer());
        TOutlineElements* elements = instance ? instance->Elements() : nullptr;
        if (elements && elements->UsesGlyph(own->GetGlyphIndex())) return false;
        // Deeper uses through glyphs without a layer here are caught at the default outline.
        if (GlyphUsesGlyph(aGlyph, own->GetGlyphIndex())) return false;
    }
    fElements.AddComponent()->Component().SetGlyph(aGlyph);
    Changed();
    return true;
}

// The box starts at x = 256. With width 512, height 1024 and thickness 64, the outer rectangle
// spans x 256 to 768 and y 0 to 1024, the inner one x 320 to 704 and y 64 to 960. The two run in
// opposite directions, so the inner one is cut out as a hole.
void TOutlineBase::AddMissingGlyphOutlines(int32_t TheWidth, int32_t TheHeight, int32_t Thickness) {
    Clear();
    const double l = 256;
    const double r = 256.0 + TheWidth;
    TContour& outer = fElements.AddPath(bcQuadraticTTF)->Contour();
    outer.AddNewPointDouble(l, 0, true);
    outer.AddNewPointDouble(l, TheHeight, true);
    outer.AddNewPointDouble(r, TheHeight, true);
    outer.AddNewPointDouble(r, 0, true);
    TContour& inner = fElements.AddPath(bcQuadraticTTF)->Contour();
    inner.AddNewPointDouble(l + Thickness, Thickness, true);
    inner.AddNewPointDouble(r - Thickness, Thickness, true);
    inner.AddNewPointDouble(r - Thickness, double(TheHeight) - Thickness, true);
    inner.AddNewPointDouble(l + Thickness, double(TheHeight) - Thickness, true);
    Changed();
}

// --- repairs and checks ------------------------------------------------------------

bool TOutlineBase::AddOnCurveExtremes(bool Local) {
    bool added = false;
    TOutlineContours& contours = fElements.OutlineContours();
    for (int32_t i = 0; i < contours.Count(); ++i) {
        // With Local false the on-curve box is requested anew for each contour, so it is measured
        // again if an earlier insertion has marked it outdated. With Local true an empty box is
        // passed.
        const TDoubleRect box = Local ? TDoubleRect{} : BoundingBoxOn();
        if (fElements.OutlineContours()[i]->InsertOnCurveExtremePoints(true, nullptr, Local, true, box)) added = true;
    }
    if (added) Changed();
    return added;
}

bool TOutlineBase::NeedsAddOnCurveExtremes(TCoordinateList& aOffCurveExtremePoints, bool aLocal) {
    return fElements.InsertOnCurveExtremePoints(false, &aOffCurveExtremePoints, aLocal, true, BoundingBoxOn());
}

bool TOutlineBase::RemoveDuplicateElements() {
    // A call that removes contours returns before looking at components, so a caller that wants
    // both cleaned repeats the call until it returns false.
    if (fElements.RemoveDuplicateContours()) return true;
    return fElements.RemoveDuplicateComponents();
}

bool TOutlineBase::HasMemberChanges() {
    if (!fElements.HasMemberChanges()) return false;
    Changed();
    return true;
}

// The bit in fState marks a running query. If glyphs refer to each other and the search returns
// here, it answers true, which ends the recursion and counts the cycle as a use.
bool TOutlineBase::UsesGlyph(int32_t aGlyphIndex) {
    if (fState & 1) return true;
    fState |= 1;
    bool result = false;
    try {
        result = fElements.UsesGlyph(aGlyphIndex);
    } catch (...) {
        // The bit must also be cleared when the search throws; left set, it would make every later
        // query on this outline answer true.
        fState &= ~1;
        throw;
    }
    fState &= ~1;
    return result;
}

// --- hinting data -------------------------------------------------------------------

void TOutlineBase::RemoveHintingData() {
    fInstructionStream.clear();
    Changed();
}

// The request is cut to what the source still holds: asking for 100 bytes with 40 left appends at
// most 40. The buffer grows first and is then trimmed to the number actually read, so no unfilled
// bytes remain. Changed is not called.
int32_t TOutlineBase::HintingDataCopyFrom(TStream& Source, int32_t aCount) {
    if (aCount <= 0) return 0;
    const int64_t available = std::max<int64_t>(0, Source.Size() - Source.Position());
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(aCount, available));
    const qsizetype old = fInstructionStream.size();
    fInstructionStream.resize(old + count);
    const int64_t read = Source.Read(fInstructionStream.data() + old, count);
    fInstructionStream.resize(old + static_cast<qsizetype>(read));
    return static_cast<int32_t>(read);
}

void TOutlineBase::SaveHintingDataToStream(TStream& StreamData) const {
    // The count is written even when it is zero, because ReadInstructionBlock expects those four
    // bytes in every record.
    TStreamByteWriter(StreamData).I32(fInstructionStream.size(), "instruction count");
    if (!fInstructionStream.isEmpty()) StreamData.WriteBuffer(fInstructionStream.constData(), fInstructionStream.size());
}

void TOutlineBase::LoadHintingDataFromStream(TStream& StreamData) {
    // Emptied before reading, so that a record with an invalid size, which raises, leaves no
    // instructions instead of the old ones.
    fInstructionStream.clear();
    fInstructionStream = ReadInstructionBlock(StreamData);
    Changed();
}

// --- project and exchange records -------------------------------------------------------

void TOutlineBase::PreciseSaveToStreamEx(TStream& aStream) const {
    // Elements first, then instructions, in the order the loader reads them. No version or type is
    // stored, so the reader must be told a version above 8.
    fElements.SaveToStreamEx(aStream);
    SaveHintingDataToStream(aStream);
}

void TOutlineBase::PreciseLoadFromStreamEx(TStream& aStream, int32_t aVersion) {
    Clear();
    if (aVersion > 8) {
        fElements.LoadFromStreamEx(aStream);
        LoadHintingDataFromStream(aStream);
        return;
    }
    // Type 1 is a simple outline and type 2 a composite. Any other value leaves the outline empty,
    // with only this byte consumed.
    const uint8_t type = TStreamHelper(aStream).ReadByte();
    if (type == 1)
        LoadTypedSimple(aStream, aVersion);
    else if (type == 2)
        LoadTypedComposite(aStream);
}

void TOutlineBase::CopyRecordFrom(const TOutlineBase* aSource) {
    if (aSource == this) return;
    Clear();
    if (aSource) fElements.CopyRecordsFrom(aSource->fElements);
    fInstructionStream = aSource ? aSource->fInstructionStream : QByteArray();
    Changed();
}

// Two layouts share this loader. Up to version 6 the contour count precedes a single box and the
// instruction count has 16 bits. Later versions store four boxes, an overlap byte and an outdated
// flag before the contour count, and use a 32-bit instruction count.
void TOutlineBase::LoadTypedSimple(TStream& aStream, int32_t aVersion) {
    TStreamHelper h(aStream);
    int32_t count = 0;
    if (aVersion <= 6) {
        count = TStreamRecord(aStream, 2).Cursor().I16();
        if (count <= 0) RaiseFontExceptionFmt("Simple Glyph with %d number of contours", {count});
        fBoundingBoxPoint = ReadBox(h);
    } else {
        fBoundingBoxPoint = ReadBox(h);
        TShapeBoxes shape;
        shape.Ink = ReadBox(h);
        shape.On = ReadBox(h);
        shape.RevSlanted = ReadBox(h);
        fShapeBoxes = std::make_unique<TShapeBoxes>(shape);
        const uint8_t overlap = h.ReadByte();
        // Bytes above hoNo match no state used here and become hoUnknown, so no value out of range
        // is cast to the enum.
        fHasOverlap2 = overlap <= hoNo ? static_cast<THasOverlap>(overlap) : hoUnknown;
        const bool outdated = h.ReadByte() != 0;
        count = TStreamRecord(aStream, 2).Cursor().I16();
        if (count <= 0) RaiseFontExceptionFmt("Simple Glyph with %d number of contours", {count});
        CheckRecordCount(h, count, kCompactContourSize);
        for (int32_t i = 0; i < count; ++i) fElements.AddPath(bcQuadraticTTF)->Contour().LoadFromStream(aStream);
        // Invalid elements go before the box flags are restored below. Any change the list reports
        // sets both flags, which would discard the stored state if it came later.
        fElements.DeleteInvalidElements();
        fInstructionStream = ReadInstructionBlock(aStream);
        // The stored boxes stand for what they were saved with.
        fBoundingBoxesOutdated = outdated;
        fShapeBoxesOutdated = outdated;
        return;
    }
    CheckRecordCount(h, count, kCompactContourSize);
    for (int32_t i = 0; i < count; ++i) fElements.AddPath(bcQuadraticTTF)->Contour().LoadFromStream(aStream);
    fInstructionStream = ReadShortInstructionBlock(aStream);
}

// A composite is marked by a contour count of -1, as in the glyf table; any other value raises
// before components are read. The connections are initialised last, when all components are in the
// list.
void TOutlineBase::LoadTypedComposite(TStream& aStream) {
    TStreamHelper h(aStream);
    const int32_t count = TStreamRecord(aStream, 2).Cursor().I16();
    if (count != -1) RaiseFontExceptionFmt("Composite Glyph with %d number of contours", {count});
    fBoundingBoxPoint = ReadBox(h);
    const uint16_t components = TStreamRecord(aStream, 2).Cursor().U16();
    CheckRecordCount(h, components, kOldMemberSize);
    for (int32_t i = 0; i < components; ++i) fElements.AddComponent()->Component().LoadFromStream(aStream);
    fInstructionStream = ReadShortInstructionBlock(aStream);
    InitCompositeConnections();
}

// Here the type takes two bytes and the counts are 32 bits wide, unlike in the typed records
// above. An unknown type leaves the outline empty.
void TOutlineBase::LoadFromProjectStream(TStream& aStream, int32_t aVersion) {
    Clear();
    TStreamHelper h(aStream);
    const uint16_t type = TStreamRecord(aStream, 2).Cursor().U16();
    if (type == 1) {
        fBoundingBoxPoint = ReadBox(h);
        const int32_t count = TStreamRecord(aStream, 4).Cursor().I32();
        if (count <= 0) RaiseFontExceptionFmt("Simple Glyph with %d number of contours", {count});
        CheckRecordCount(h, count, kProjectContourSize);
        for (int32_t i = 0; i < count; ++i)
            fElements.AddPath(bcQuadraticTTF)->Contour().LoadFromProjectStream(aStream, aVersion);
        fInstructionStream = ReadInstructionBlock(aStream);
        // Versions above 3 end with one more byte; it is read and dropped so that the stream
        // stands at the end of the record.
        if (aVersion > 3) h.ReadByte();
    } else if (type == 2) {
        fBoundingBoxPoint = ReadBox(h);
        const int32_t count = TStreamRecord(aStream, 4).Cursor().I32();
        CheckRecordCount(h, count, kOldMemberSize);
        for (int32_t i = 0; i < count; ++i) fElements.AddComponent()->Component().LoadFromStream(aStream);
        fInstructionStream = ReadInstructionBlock(aStream);
    }
}

void TOutlineBase::SaveToUniversalStream(TStream& aStream) const {
    fElements.SaveToStreamUniversal(aStream);
    SaveHintingDataToStream(aStream);
}

void TOutlineBase::LoadFromUniversalStream(TStream& aStream, double aScale) {
    Clear();
    fElements.LoadFromStreamUniversal(aStream);
    // A scale that SameValueE4 takes as equal to 1 is skipped, which keeps the coordinates exactly
    // as read. Otherwise ScaleOutline also scales the parent's anchors: at 2.048, x = 500 becomes
    // 1024. The instruction bytes follow in the stream and are taken over unscaled.
    if (!SameValueE4(aScale, 1)) ScaleOutline(aScale);
    fInstructionStream = ReadInstructionBlock(aStream);
}

} // namespace vellumite
