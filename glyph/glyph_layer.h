#pragma once
// One layer of a glyph: its outline and metrics at one design-space location, with
// its editing selection, the cached validation issues, its colour tag and its change
// states. The concrete kinds (master, intermediate, interpolated, temporary) say
// where the layer stands and how it reacts to changes; the glyph's layer stack owns
// the master layers. The base layer forwards editing operations to its outline and
// adjusts the selection afterwards, runs boolean contour operations through the
// contour engine and writes its outline as a glyf record.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "fontdata/font_data_types.h"
#include "fontdata/tag_settings.h"
#include "geometry/selection_lists.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_outline.h"
#include "glyph/metrics_owners.h"
#include "glyph/outline_data.h"
#include "glyph/outline_issue_cache.h"
#include "platform/enumset.h"
#include "platform/streams.h"

namespace vellumite {

class TGlyphLayers;
class TBaseGlyphLayer;

// The change marks of a layer and of a layer stack (bit n for the n-th value).
enum TLayerState : uint8_t {
    lsSelectionChanged, lsOutlineChanged, lsUndoRedo, lsCustom, lsRemoveHinting, lsHasMemberRemoveHinting,
    lsInterpolating
};
using TLayerStates = TEnumSet<TLayerState, uint8_t>;

// What a layer itself needs of its editing selection and of the cached boxes of that
// selection. The full editing selection (points, contours, anchors, colour glyphs,
// modes) implements it and is installed through SetLayerSelectionFactory; until one is
// installed a layer keeps a plain element selection without boxes.
class TCustomLayerSelection : public TObjectEx {
public:
    // Fired when the selection or its boxes change; the layer listens.
    std::function<void(TObjectEx*)> OnChange;

    virtual TElementSelection& ElementSelection() = 0;
    // Empties every selection the object holds.
    virtual void Clear() = 0;
    // Drops what is selected beyond the outline's elements and points.
    virtual void PreventOutOfBounds(const TOutlineElements& aElements) = 0;
    // The cached selection boxes.
    virtual void InvalidateBoxes() {}
    virtual void ResetControlPointContour() {}

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }
};

using TLayerSelectionFactory = std::function<std::unique_ptr<TCustomLayerSelection>(TBaseGlyphLayer&)>;
// Installs the factory of every layer's selection made from now on; an empty factory
// restores the plain element selection.
void SetLayerSelectionFactory(TLayerSelectionFactory aFactory);

class TBaseGlyphLayer : public TCustomGlyphLayer, public TCustomMetricsLayer {
public:
    explicit TBaseGlyphLayer(TGlyphLayers* aOwner);
    ~TBaseGlyphLayer() override;
    TBaseGlyphLayer(const TBaseGlyphLayer&) = delete;
    TBaseGlyphLayer& operator=(const TBaseGlyphLayer&) = delete;

    // --- what the kinds close ---
    virtual TBaseLayer* GetBaseLayer() const = 0;
    void OutlineChanged(TObjectEx* aSender) override = 0;
    void MetricsChanged(TObjectEx* aSender) override = 0;
    virtual void SelectionChanged(TObjectEx* aSender) = 0;
    // The selection this layer edits; nullptr when it has none to answer.
    virtual TCustomLayerSelection* GetSelection() = 0;
    virtual void SaveToUniversalStream(TStream& aStream);

    // --- identity ---
    TGlyphLayers* Owner() const { return fOwner; }
    TTagObject& TagObject() const { return *fTagObject; }
    TOutlineData& MainData() const { return *fMain; }
    TOutlineIssues& Issues() const { return *fIssues; }
    TCustomLayerSelection* Selection() { return GetSelection(); }
    // The layer's own selection object, whatever GetSelection answers.
    TCustomLayerSelection& OwnSelection() const { return *fSelection; }
    TLayerStates States() const { return fStates; }
    QString DisplayName() const;
    int32_t GlyphIndex() const;
    bool IsMaster() const;
    void DoStateChange(TLayerStates aEnter, TLayerStates aLeave);
    void MarkForUndoRedo() { fStates.Include(lsUndoRedo); }
    // "Empty", "Simple", "Composite" or "Hybrid".
    QString OutlineTypeString() const;

    // --- the outline model's view ---
    TBaseLayer* BaseLayer() const override { return GetBaseLayer(); }
    TCustomGlyphContainer* OwningGlyph() const override;
    TCustomFontContainer* OwningFont() const override;
    TOutlineBase* Outline() const override { return fMain->Outline(); }
    double ItalicAngle() const override;

    // --- the metrics' view ---
    TOutlineMetrics& Metrics() override { return *fMain->Metrics(); }
    TDoubleRect BoundingBox() override { return Outline()->BoundingBox(); }
    TDoubleRect BoundingBoxInk() override { return Outline()->BoundingBoxInk(); }
    TDoubleRect BoundingBoxRevSlanted() override { return Outline()->BoundingBoxRevSlanted(); }
    void MoveOutline(double aDiffX, double aDiffY) override { Outline()->MoveOutline(aDiffX, aDiffY); }
    void OutlineChanged() override { Outline()->Changed(); }
    TOutlineElements* Elements() override { return Outline() ? &Outline()->Elements() : nullptr; }
    TDoubleRect GetSkewedBoundingBox(int32_t aComponentIndex, double aAngle) override {
        return Outline()->GetSkewedBoundingBox(aComponentIndex, aAngle);
    }
    TCustomMetricsGlyph* MetricsGlyph() const override;

    // --- operations forwarded to the outline ---
    bool CorrectContourDirections() { return Outline()->CorrectContourDirections(); }
    bool AddOnCurveExtremes(bool aLocal) { return Outline()->AddOnCurveExtremes(aLocal); }
    bool FixDuplicateKnots() { return Outline()->FixDuplicateKnots(); }
    bool RemoveRedundantPoints(bool aAllowOnCurveDiagonals, bool aAllowOffCurveDiagonals,
                               double aMaximumRedundantOnCurvePointDistance,
                               double aMaximumRedundantOffCurvePointDistance) {
        return Outline()->RemoveRedundantPoints(aAllowOnCurveDiagonals, aAllowOffCurveDiagonals,
                                                aMaximumRedundantOnCurvePointDistance,
                                                aMaximumRedundantOffCurvePointDistance);
    }
    bool RemoveDuplicateContours() { return Outline()->RemoveDuplicateContours(); }
    bool RemoveDuplicateComponents() { return Outline()->RemoveDuplicateComponents(); }
    bool RemoveDuplicateElements() { return Outline()->RemoveDuplicateElements(); }
    bool RemoveEmptyComponents() { return Outline()->RemoveEmptyComponents(); }
    bool RemoveContoursWithOneAndTwoPoints() { return Outline()->RemoveContoursWithOneAndTwoPoints(); }
    void ForceSupportedComponents() { Outline()->ForceSupportedComponents(); }
    void FlattenComponents() { Outline()->FlattenComponents(); }
    void InitCompositeConnections() { Outline()->InitCompositeConnections(); }
    bool GlyphInContour(const TContour& aContour) { return Outline()->GlyphInContour(aContour); }
    void ResetComposites() { Outline()->Elements().ResetComposites(); }
    bool DeleteOpenContours() { return Outline()->Elements().DeleteOpenContours(); }
    bool DeleteSinglePointContours() { return Outline()->Elements().DeleteSinglePointContours(); }

    // --- operations that change the outline, then clear the element selection ---
    void Decompose(const TElementSelection& aSelectionIn, TElementSelection& aSelectionOut);
    void Decompose();
    void DecomposeHybrids();
    void ProcessElementsOutOfBounds();

    // --- copies ---
    // Outline and metrics of aSource; the stack's interpolator and compatibility go.
    void CopyFrom(const TBaseGlyphLayer& aSource);
    // Nothing when aSource is this layer; the outline of aSource (optionally decomposed,
    // optionally with its metrics), or an empty outline without a source.
    void Duplicate_C222(const TBaseGlyphLayer* aSource, bool aDecomposeComposite, bool aIncludeMetrics);
    // The default master's outline and metrics.
    void DuplicateDefaultOutline_C111();
    // Clears the outline when it uses its own glyph.
    void FixCompositeRecursion();
    // The .notdef box and both side bearings.
    void AddMissingGlyphOutlines(int32_t aWidth, int32_t aHeight, int32_t aThickness, int32_t aBearings);
    // Moves the outline by the metrics' pending horizontal difference, then shifts the
    // component offsets by their members' differences.
    void ProcessHorDiff();
    // Drops selection entries that no longer name an element or point of the outline.
    void PreventSelectionOutOfBounds();
    // Whether an element of the outline lies at aPos.
    bool OutlineAtPos(const TCoordinatePoint& aPos);

    // --- boolean operations ---
    // Unites, intersects or excludes the contours of the selected paths. On success the
    // selected elements are replaced by the result, whose new indexes go to aSelection;
    // when the engine finds no result the outline and the selection stay as they were.
    // The engine's errors pass on with the outline unchanged.
    void ContoursOperation(TElementSelection& aSelection, TMSIOperation aOperation, int32_t aTimeout);
    // Unites every element when the issue cache lists overlapping contours; the hinting
    // data goes then, also when the operation failed.
    void RemoveOverlap();

    // --- records ---
    void LoadOutlineFromStream(TStream& aStream, int32_t aVersion);
    void SaveOutlineToStream(TStream& aStream) const { Outline()->PreciseSaveToStreamEx(aStream); }
    // The glyf record, carrying the overlap bits when the outline has crossing elements.
    void SaveToStreamTTF(TStream& aStreamData, bool aIncludeHinting);

protected:
    void InvalidateOwnSelectionBoxes() { fSelection->InvalidateBoxes(); }

    TGlyphLayers* fOwner;  // not owned
    std::unique_ptr<TOutlineData> fMain;
    std::unique_ptr<TCustomLayerSelection> fSelection;
    std::unique_ptr<TOutlineIssues> fIssues;
    TLayerStates fStates;
    std::unique_ptr<TTagObject> fTagObject;
};

} // namespace vellumite
