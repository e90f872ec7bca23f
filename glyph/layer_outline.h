#pragma once
// The outline of one glyph layer: its element list of paths and components, the
// TrueType instruction bytes of the glyph and four cached boxes. It classifies itself,
// counts what the maxp table needs, answers geometric queries, converts components into
// paths, forwards the checks and repairs of its element list, and reads and writes
// itself in the project, exchange and glyf records.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "fontdata/font_data_types.h"
#include "geometry/coordinate_list.h"
#include "geometry/outline_contours.h"
#include "geometry/selection_lists.h"
#include "glyph/layer_owner.h"
#include "glyph/outline_elements.h"
#include "platform/pooled_object.h"
#include "platform/streams.h"

namespace vellumite {

class TDrawingCanvas;
class TFontMasterReferenceList;

class TOutlineBase : public TCustomOutline, public TPooledObject<TOutlineBase> {
public:
    // A free-standing outline when aParent is nullptr.
    explicit TOutlineBase(TCustomGlyphLayer* aParent);
    ~TOutlineBase() override;
    TOutlineBase(const TOutlineBase&) = delete;
    TOutlineBase& operator=(const TOutlineBase&) = delete;

    // The layer told of every change (its OutlineChanged, with the outline as sender);
    // nullptr: none is.
    TCustomGlyphLayer* Listener() const { return fListener; }
    void SetListener(TCustomGlyphLayer* aListener) { fListener = aListener; }

    // --- the objects around it ---
    TCustomGlyphLayer* Parent() const { return fParent; }
    TBaseLayer* BaseLayer() const override;
    TCustomGlyphContainer* OwningGlyph() const override;
    TCustomFontContainer* OwningFont() const override;

    // --- content ---
    TOutlineElements& Elements() const { return fElements; }
    // The glyph's TrueType instruction bytes; empty when it has none.
    const QByteArray& InstructionStream() const { return fInstructionStream; }
    void SetInstructionStream(const QByteArray& aBytes) { fInstructionStream = aBytes; }
    THasOverlap HasOverlap2() const { return fHasOverlap2; }

    // Marks the boxes outdated, then tells the listener.
    virtual void Changed();
    // Empties the instruction bytes and the element list.
    void Clear();
    // Elements through AssignUniversal (element by element between fonts) and the
    // instruction bytes.
    void Assign(const TOutlineBase& aSource);
    // Elements copied within one font, and the instruction bytes.
    void CopyFromEx(const TOutlineBase& aSource);
    void AssignWithConnections(const TOutlineBase& aSource) { CopyFromEx(aSource); }
    virtual TGlyphType GlyphType() const;
    bool IsEmpty() const { return GlyphType() == gtEmpty; }
    bool HasContours() const;
    bool HasComposites() const;
    void InitCompositeConnections() { fElements.InitCompositeConnections(); }

    // --- the maxp counts ---
    virtual int32_t NumberOfPoints() const;
    virtual int32_t NumberOfContours() const;
    virtual int32_t NumberOfComponentsElements() const;
    // Summed over the components' glyphs' default outlines, nested ones included.
    virtual int32_t NumberOfCompositePoints() const;
    virtual int32_t NumberOfCompositeContours() const;
    // 0 without components, else 1 + the deepest default outline of a component's glyph.
    virtual int32_t NumberOfComponentDepth() const;
    // The three above from one walk over the components.
    struct TCompositeCounts {
        int32_t Points = 0;
        int32_t Contours = 0;
        int32_t Depth = 0;
    };
    TCompositeCounts CompositeCounts() const;
    virtual int32_t SizeOfInstructions() const { return static_cast<int32_t>(fInstructionStream.size()); }

    // --- boxes ---
    // The cached boxes, recomputed first when outdated, unless the glyph is loading.
    // The point box is measured apart from the other three, which follow the curves and
    // are asked for far less often: each is measured when first asked for.
    TDoubleRect BoundingBox();
    TDoubleRect BoundingBoxInk();
    TDoubleRect BoundingBoxOn();
    TDoubleRect BoundingBoxRevSlanted();
    // The point box is outdated.
    bool BoundingBoxesOutdated() const { return fBoundingBoxesOutdated; }
    // Some path, or some component whose glyph has outlines at this location.
    virtual bool HasOutlines() const;
    virtual TDoubleRect VisualBoundingBoxSkewed(double aAngleX) const;
    bool VisualBoundingBoxRangeSkewed(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount,
                                      double aAngleX) const;
    // The placed contours of the component at aIndex (of the components), skewed by aAngle.
    TDoubleRect GetSkewedBoundingBox(int32_t aIndex, double aAngle) const;
    TDoubleRect VisualBoundingBoxSkewedMember(int32_t aIndex, double aAngle) const {
        return GetSkewedBoundingBox(aIndex, aAngle);
    }
    TDoubleRect GlyphVisualBoundingBox(int32_t aIndex) const;
    TDoubleRect ElementVisualBoundingBox(int32_t aIndex) const;

    // --- hit tests ---
    bool PointOnOutline(const TCoordinatePoint& aPos, double aMargin) const {
        return fElements.PointOnOutline(aPos, aMargin);
    }
    bool PointsInRectangle(const TDoubleRect& aRect, TPointSelection& aSelection) {
        return fElements.PointsInRectangle(aRect, aSelection);
    }
    bool PointsInContour(const TContour& aContour, TPointSelection& aSelection) {
        return fElements.PointsInContour(aContour, aSelection);
    }
    bool ElementsInContour(const TContour& aContour, TElementSelection* aSelection) {
        return fElements.ElementsInContour(aContour, aSelection, false);
    }
    bool GlyphInContour(const TContour& aContour) { return fElements.ElementsInContour(aContour, nullptr, true); }
    virtual bool IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) {
        return fElements.IntersectsWithContour(aContour, aIntersectingPoints);
    }
    // Probes along the horizontal line y = aYPos.
    bool HasPointOnCenterLeftStem(double aYPos, TCoordinatePoint& aPoint);
    bool HasPointOnOutlineMostLeft(double aYPos, TCoordinatePoint& aPoint);
    bool HasPointOnOutlineMostRight(double aYPos, TCoordinatePoint& aPoint);
    // Probes along the vertical line x = aXPos.
    bool HasPointOnOutlineMostTop(double aXPos, TCoordinatePoint& aPoint);
    bool HasPointOnOutlineVertTopBot(double aXPos, TCoordinatePoint& aPoint);

    // --- conversions and transformations ---
    // Appends copies of the contours of the decomposed outline.
    void ConvertToSimple(TOutlineContours& aOutlineContours) const;
    void ConvertToSimple(TOutlineContours& aOutlineContours, const TCM& aMatrix, bool aOppositeDirection) const;
    // A new element sequence in aElements: each selected element replaced by its
    // decomposition, whose indexes go to aSelectionOut.
    void ConvertToSimple(TOutlineElements& aElements, const TElementSelection& aSelectionIn,
                         TElementSelection& aSelectionOut);
    void Decompose(const TElementSelection& aSelectionIn, TElementSelection& aSelectionOut);
    // The whole outline becomes paths; the instruction bytes go.
    void Decompose();
    void DecomposeComponentsMarkedForDeletion();
    void DecomposeHybrids();
    void ForceSupportedComponents();
    void FixAllNotAreXYValues() { fElements.FixAllNotAreXYValues(); }
    // Nested components become components of this level.
    void FlattenComponents();
    QString ToPath(bool aSingleLine, const QString& aFill) const;
    void MoveOutline(double aDiffX, double aDiffY);
    void MoveGlyph(const TCustomGlyphContainer* aGlyph, double aDiffX, double aDiffY) {
        fElements.MoveGlyph(aGlyph, aDiffX, aDiffY);
    }
    void ScaleOutline(double aScale);
    // Elements and the glyph's anchors at this layer's location.
    void TransMatrix(const TCM& aMatrix);
    void DoTransformScale(double aScaleX, double aScaleY, const TCoordinatePoint& aPoint);
    void DoTransformScalePerContour(double aScaleX, double aScaleY, TCornerKind aCornerKind);
    void ChangeThickness(int32_t SizeX, int32_t SizeY);
    // Appends a component of aGlyph; false (nothing added) for this outline's own glyph
    // or a glyph that uses it.
    bool AddGlyphMember(TCustomGlyphContainer* aGlyph);
    // The .notdef box: an outer clockwise and an inner counter-clockwise rectangle.
    void AddMissingGlyphOutlines(int32_t TheWidth, int32_t TheHeight, int32_t Thickness);

    // --- repairs and checks of the element list ---
    bool AddOnCurveExtremes(bool Local);
    bool FixDuplicateKnots() { return fElements.FixDuplicateKnots(); }
    bool RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                               double TheMaximumRedundantOnCurvePointDistance,
                               double TheMaximumRedundantOffCurvePointDistance) {
        return fElements.RemoveRedundantPoints(AllowOnCurveDiagonals, AllowOffCurveDiagonals,
                                                TheMaximumRedundantOnCurvePointDistance,
                                                TheMaximumRedundantOffCurvePointDistance);
    }
    bool RemoveDuplicateContours() { return fElements.RemoveDuplicateContours(); }
    bool RemoveDuplicateComponents() { return fElements.RemoveDuplicateComponents(); }
    // Duplicate contours, and only when none went, duplicate components.
    bool RemoveDuplicateElements();
    bool RemoveEmptyComponents() { return fElements.RemoveEmptyComponents(); }
    bool CorrectContourDirections() { return fElements.CorrectContourDirections(0); }
    bool RemoveContoursWithOneAndTwoPoints() { return fElements.RemoveContoursWithOneAndTwoPoints(); }
    void ProcessElementsOutOfBounds() { fElements.ProcessElementsOutOfBounds(); }
    void OptimizeContours(double aTolerance) { fElements.OptimizeContours(aTolerance); }
    bool CheckContourDirection(TElementSelection& aContoursWrongDirection, TElementSelection* aContoursOverlapping) {
        return fElements.CheckContourDirection(aContoursWrongDirection, aContoursOverlapping);
    }
    bool CheckDuplicateKnots(TPointSelection& aSelection) const { return fElements.CheckDuplicateKnots(aSelection); }
    bool CheckIntersectingElements(TElementSelection& aIntersectingElements, TElementSelection& aIntersectingComponents,
                                   TCoordinateList* aContoursPoints, TCoordinateList* aComponentsPoints) {
        return fElements.CheckIntersectingElements(aIntersectingElements, aIntersectingComponents, aContoursPoints,
                                                    aComponentsPoints);
    }
    bool CheckRedundantPoints(TPointSelection& aRedundantPoints, TPointSelection& aSuspiciousPoints,
                              bool aAllowOnCurveDiagonals, bool aAllowOffCurveDiagonals,
                              double aMaximumRedundantOnCurvePointDistance,
                              double aMaximumRedundantOffCurvePointDistance) const {
        return fElements.CheckRedundantPoints(aRedundantPoints, aSuspiciousPoints, aAllowOnCurveDiagonals,
                                               aAllowOffCurveDiagonals, aMaximumRedundantOnCurvePointDistance,
                                               aMaximumRedundantOffCurvePointDistance);
    }
    bool CheckDuplicateContours(TElementSelection& aSelection) const {
        return fElements.CheckDuplicateContours(aSelection);
    }
    bool CheckDuplicateCompositeGlyphs(TElementSelection& aSelection) const {
        return fElements.CheckDuplicateComponents(aSelection);
    }
    bool CheckEmptyComposites(TElementSelection& aSelection) const { return fElements.CheckEmptyComposites(aSelection); }
    bool CheckScaledComponents(TElementSelection& aSelection) const {
        return fElements.CheckScaledComponents(&aSelection);
    }
    bool NeedsRemoveContoursWithOneAndTwoPoints(TElementSelection& aOneAndTwoPointsContours) const {
        return fElements.NeedsRemoveContoursWithOneAndTwoPoints(aOneAndTwoPointsContours);
    }
    // Curve extremes that lack an on-curve point (a dry run of the insertion).
    bool NeedsAddOnCurveExtremes(TCoordinateList& aOffCurveExtremePoints, bool aLocal);
    TInterpolationIssues Compatible(TOutlineBase& aOutline) { return fElements.Compatible(aOutline.fElements); }
    TInterpolationIssuesExtended CompatibleEx(TOutlineBase& aOutline) {
        return fElements.CompatibleEx(aOutline.fElements);
    }
    bool ContainsScaledComponent() const { return fElements.ContainsScaledComponent(); }
    TGlyphContainerStates HasChangingDependancy() const { return fElements.HasChangingDependancy(); }
    bool UsesChangingGlyph() const { return fElements.UsesChangingGlyph(); }
    bool HasChangedDependancy() const { return fElements.HasChangedDependancy(); }
    // Asks the element list; a reported change is passed on through Changed.
    bool HasMemberChanges();

    // --- component dependencies ---
    // Whether a component refers to the glyph, directly or through nested components;
    // true when the question comes back to this outline.
    bool UsesGlyph(int32_t aGlyphIndex);
    bool HasComponentsMarkedForDeletion() const;
    // For every component whose glyph is pending deletion (every component with
    // aAllMembers), the masters of that glyph's layers go to aMasters, each once;
    // whether any component qualified. aMasters is not cleared first.
    bool NeedsSimplification(TFontMasterReferenceList& aMasters, bool aAllMembers) const;
    // The masters of the layers of every component's glyph, each once.
    void CollectMasters(TFontMasterReferenceList& aFontMasters) const;

    // --- drawing ---
    // The element list drawn with copies of the options and the placement.
    void DrawOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                      const TOutlinePositionScaleTransformData& aPlacement) const;

    // --- hinting data ---
    bool HasHintingData() const { return !fInstructionStream.isEmpty(); }
    void RemoveHintingData();
    // Appends aCount bytes of Source; the number copied (0 for aCount <= 0).
    int32_t HintingDataCopyFrom(TStream& Source, int32_t aCount);
    // A big-endian int32 count and the bytes.
    void SaveHintingDataToStream(TStream& StreamData) const;
    void LoadHintingDataFromStream(TStream& StreamData);

    // --- project and exchange records ---
    void PreciseSaveToStreamEx(TStream& aStream) const;
    // The current form for aVersion above 8, the older typed forms otherwise.
    void PreciseLoadFromStreamEx(TStream& aStream, int32_t aVersion);
    // What PreciseLoadFromStreamEx makes of aSource's PreciseSaveToStreamEx record,
    // without the bytes; nullptr stands for an empty outline's record.
    void CopyRecordFrom(const TOutlineBase* aSource);
    // The oldest form.
    void LoadFromProjectStream(TStream& aStream, int32_t aVersion);
    void SaveToUniversalStream(TStream& aStream) const;
    void LoadFromUniversalStream(TStream& aStream, double aScale);

    // --- glyf and WOFF2 records ---
    // Appends the glyf record (nothing for an empty outline). Raises FontException for a
    // hybrid or for an outline the record's fields cannot hold; nothing is written then.
    virtual void SaveToStreamTTF(TStream& StreamData, bool aHasOverlap, bool aIncludeHinting, bool aInternal);
    // Replaces the outline by the record at StartPos; reads nothing at or past EndPos.
    void LoadFromGlyfStream(TStream& StreamData, int32_t aGlyphId, int64_t StartPos, int64_t EndPos);
    // The component records of a composite as the WOFF2 composite stream holds them.
    void SaveToStreamWoffComposite(TStream& StreamData);
    // Imposes a point box read by a decoder and marks the boxes current.
    void WOFF2ForceBoundingBox(int32_t axMin, int32_t ayMin, int32_t axMax, int32_t ayMax);

private:
    void ElementsChanged(TOutlineElements* aSender) override;
    // aOutdated and the boxes may be measured now (the glyph is not loading).
    bool BoundingBoxesRefreshDue(bool aOutdated) const;
    // The point box; the ink, on-curve and reverse-slanted boxes.
    void RefreshBoundingBox();
    void RefreshShapeBoxes();
    // Crosses the outline with a line (y = aPos when aHorizontal, else x = aPos) and
    // picks one of the crossings; false when there is none.
    bool ProbeLine(bool aHorizontal, double aPos, TCoordinatePoint& aPoint,
                   const std::function<TCoordinatePoint(TCoordinateList&)>& aPick);
    // The placed contours of the component at aIndex.
    void ComponentContours(int32_t aIndex, TOutlineContours& aContours) const;
    void LoadTypedSimple(TStream& aStream, int32_t aVersion);
    void LoadTypedComposite(TStream& aStream);

    TCustomGlyphLayer* fParent;
    TCustomGlyphLayer* fListener = nullptr;  // not owned
    QByteArray fInstructionStream;
    // Held in place: every outline has its list.
    mutable TOutlineElements fElements;
    TDoubleRect fBoundingBoxPoint{};
    // The ink, on-curve and reverse-slanted boxes, held once first measured or read:
    // most outlines are never asked for them. Empty boxes while not held.
    struct TShapeBoxes {
        TDoubleRect Ink;
        TDoubleRect On;
        TDoubleRect RevSlanted;
    };
    std::unique_ptr<TShapeBoxes> fShapeBoxes;
    TDoubleRect ShapeBox(TDoubleRect TShapeBoxes::*aBox);
    THasOverlap fHasOverlap2 = hoUnknown;
    bool fBoundingBoxesOutdated = false;  // the point box
    bool fShapeBoxesOutdated = false;      // the other three
    uint8_t fState = 0;  // bit 0: a UsesGlyph query is running
};

} // namespace vellumite
