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
#include "glyph/outline_drawing.h"
#include "glyph/outline_issue_cache.h"
#include "platform/enumset.h"
#include "platform/streams.h"

namespace vellumite {

class TGlyphLayers;
class TBaseGlyphLayer;
class TGlyphLayerSelection;
class TSelectionBoundingBoxes;

// The change marks of a layer and of a layer stack (bit n for the n-th value).
enum TLayerState : uint8_t {
    lsSelectionChanged, lsOutlineChanged, lsUndoRedo, lsCustom, lsRemoveHinting, lsHasMemberRemoveHinting,
    lsInterpolating
};
using TLayerStates = TEnumSet<TLayerState, uint8_t>;

// What a layer itself needs of its editing selection and of the cached boxes of that
// selection. Every layer gets the full editing selection (elements, contours, points,
// the glyph's anchors and colour layers, the modes) with its boxes, unless a factory
// installed through SetLayerSelectionFactory makes another.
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
    // The full editing selection and its boxes; nullptr when this object keeps none.
    virtual TGlyphLayerSelection* LayerSelection() { return nullptr; }
    virtual TSelectionBoundingBoxes* BoundingBoxes() { return nullptr; }

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }
};

using TLayerSelectionFactory = std::function<std::unique_ptr<TCustomLayerSelection>(TBaseGlyphLayer&)>;
// Installs the factory of every layer's selection made from now on; an empty factory
// restores the full editing selection.
void SetLayerSelectionFactory(TLayerSelectionFactory aFactory);

// How much is selected on a layer.
struct TOutlineSelectionInfo {
    int32_t NumberOfColorGlyphs = 0;
    int32_t NumberOfComponents = 0;
    int32_t NumberOfConctours = 0;
    int32_t NumberOfPoints = 0;
    void Init() { *this = TOutlineSelectionInfo(); }
};

// Draws aCount colour layers, bottom first: aLayerGlyph(i) is the glyph of layer i
// (nothing is drawn for nullptr) and aLayerColor(i) its fill colour when the options
// fill. Each is drawn at the placement's location; background and metric lines only
// under the first. Without layers only the background and metric lines are drawn.
void DrawColorLayers(TDrawingCanvas& aCanvas, int32_t aCount,
                     const std::function<TCustomGlyphContainer*(int32_t)>& aLayerGlyph,
                     const std::function<TAlphaColor(int32_t)>& aLayerColor, TOutlineDrawOptions aOptions,
                     TOutlinePositionScaleTransformData aPlacement);

// Draws aGlyph's colour layers, bottom first, each at the placement's location and
// filled (when the options fill) with its entry of palette aPaletteIndex of aFont;
// background and metric lines only under the first. A glyph without colour layers
// draws only its background and metric lines.
void DrawColorGlyphLayers(TDrawingCanvas& aCanvas, TCustomGlyphContainer& aGlyph, const TCustomFontContainer& aFont,
                          int32_t aPaletteIndex, TOutlineDrawOptions aOptions,
                          TOutlinePositionScaleTransformData aPlacement);

class TBaseGlyphLayer : public TCustomGlyphLayer, public TCustomMetricsLayer, public TDrawableLayer {
public:
    explicit TBaseGlyphLayer(TGlyphLayers* aOwner);
    ~TBaseGlyphLayer() override;
    TBaseGlyphLayer(const TBaseGlyphLayer&) = delete;
    TBaseGlyphLayer& operator=(const TBaseGlyphLayer&) = delete;

    // --- what the kinds close ---
    virtual TBaseLayer* GetBaseLayer() const = 0;
    TBaseGlyphLayer* AsGlyphLayer() final { return this; }
    void OutlineChanged(TObjectEx* aSender) override = 0;
    void MetricsChanged(TObjectEx* aSender) override = 0;
    virtual void SelectionChanged(TObjectEx* aSender) = 0;
    // The selection this layer edits; nullptr when it has none to answer.
    virtual TCustomLayerSelection* GetSelection() = 0;
    // What GetSelection answers when that selection has been made; nullptr otherwise:
    // a selection not made yet holds nothing.
    virtual TCustomLayerSelection* GetSelectionIfMade() { return GetSelection(); }
    virtual void SaveToUniversalStream(TStream& aStream);

    // --- identity ---
    TGlyphLayers* Owner() const { return fOwner; }
    // Made when first asked for; Tag() reads without making it.
    TTagObject& TagObject() const;
    const TTagObject& Tag() const { return TagIfMade() ? *TagIfMade() : TTagObject::Untagged(); }
    TOutlineData& MainData() const { return fMain; }
    // Made on first use: most layers are never checked.
    TOutlineIssues& Issues() const;
    // Stale issues, without making them.
    void InvalidateIssues() {
        if (fRare && fRare->Issues) fRare->Issues->Invalidate();
    }
    TCustomLayerSelection* Selection() { return GetSelection(); }
    // The layer's own selection object, whatever GetSelection answers. Made on first
    // use unless a selection factory was installed when the layer was made.
    TCustomLayerSelection& OwnSelection() const;
    TCustomLayerSelection* OwnSelectionIfMade() const { return fSelection.get(); }
    // A selection not made yet has no boxes to invalidate.
    void InvalidateOwnSelectionBoxes() {
        if (fSelection) fSelection->InvalidateBoxes();
    }
    TLayerStates States() const { return fStates; }
    QString DisplayName() const;
    int32_t GlyphIndex() const;
    bool IsMaster() const;
    void DoStateChange(TLayerStates aEnter, TLayerStates aLeave);
    void MarkForUndoRedo() { fStates.Include(lsUndoRedo); }
    // "Empty", "Simple", "Composite" or "Hybrid".
    QString OutlineTypeString() const;

    // --- selection ---
    // The editing selection as GetSelection answers it, and this layer's own boxes;
    // nullptr when there is none.
    TGlyphLayerSelection* EditingSelection();
    TSelectionBoundingBoxes* SelectionBoundingBoxes() const { return OwnSelection().BoundingBoxes(); }
    // The modes of the editing selection. A new selection mode puts the contour mode
    // (elements) or the point mode (points) back to its default; switching the contour
    // mode to rotating lets every layer's control point follow the contours again.
    TElementSelectionMode SelectionMode();
    void SetSelectionMode(TElementSelectionMode aValue);
    TContourSelectionMode ContourSelectionMode();
    void SetContourSelectionMode(TContourSelectionMode aValue);
    TPointSelectionMode PointSelectionMode();
    void SetPointSelectionMode(TPointSelectionMode aValue);
    // In a colour mode only the number of selected colour layers; otherwise the
    // selected components, contours and points.
    TOutlineSelectionInfo GetSelectionInfo();

    // --- the outline model's view ---
    TBaseLayer* BaseLayer() const override { return GetBaseLayer(); }
    TCustomGlyphContainer* OwningGlyph() const override;
    TCustomFontContainer* OwningFont() const override;
    TOutlineBase* Outline() const override { return fMain.Outline(); }
    double ItalicAngle() const override;

    // --- the metrics' view ---
    TOutlineMetrics& Metrics() override { return *fMain.Metrics(); }
    TDoubleRect BoundingBox() override { return Outline()->BoundingBox(); }
    TDoubleRect BoundingBoxInk() override { return Outline()->BoundingBoxInk(); }
    TDoubleRect BoundingBoxRevSlanted() override { return Outline()->BoundingBoxRevSlanted(); }
    void MoveOutline(double aDiffX, double aDiffY) override { Outline()->MoveOutline(aDiffX, aDiffY); }
    void MarkOutlineChanged() override { Outline()->Changed(); }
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

    // --- the glyph's colour layers, each taken at this layer's location ---
    // The glyph's drawing mode for aMode, resolved to what the glyph can show; a layer
    // outside any glyph draws in monochrome.
    TGlyphDrawMode ModeNormalized(TGlyphDrawMode aMode) const;
    // The layer of colour layer aIndex's glyph at this layer's location, held for the
    // caller; nullptr when the glyph's colour layers do not accept the index.
    std::unique_ptr<TCustomLayerInstance> ColorLayerInstance(int32_t aIndex) const;
    // The ink box of colour layer aIndex; false for an index the colour layers do not accept.
    bool ColorLayerInkBox(int32_t aIndex, TDoubleRect& aBox) const;
    // Every colour layer with an element at aPos goes to aGlyphs (when given), the top
    // one first.
    bool ColorGlyphAtPos(const TCoordinatePoint& aPos, TElementSelection* aGlyphs);
    // Every colour layer inside aContour goes to aGlyphs, bottom first.
    bool ColorGlyphInContour(const TContour& aContour, TElementSelection* aGlyphs);
    // Every colour layer whose ink box lies within aRect (edges included) goes to aGlyphs.
    bool ColorGlyphInRectangle(const TDoubleRect& aRect, TElementSelection* aGlyphs);
    // What the glyph shows in aMode: the colour layers' box, the outline's ink box, or
    // else the advance width between the font's clipping descent and ascent.
    TDoubleRect BoundingBoxByMode(TGlyphDrawMode aMode);
    // Outline beyond the 16-bit range or far beyond the font's clipping box, bearings
    // far negative, an advance far beyond the outline, or an advance width that the
    // glyph's characters forbid (zero for a spacing character, non-zero for a
    // nonspacing mark).
    bool HasOutlineMetricsIssues();
    // A colour layer whose horizontal offset or advance width differs from this layer's.
    bool HasColorMetricsIssues();

    // --- drawing ---
    // Draws the layer as the options' draw mode asks: the outline, the colour layers in
    // the options' palette (nothing for a palette the font lacks), or the SVG document.
    void DrawOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                      const TOutlinePositionScaleTransformData& aPlacement) override;
    // Into a 32-bit bitmap through a pooled canvas bitmap.
    void DrawAlpha(TBitmap32& aBitmap, const TOutlineDrawOptions& aOptions,
                   const TOutlinePositionScaleTransformData& aPlacement);
    // Into the rectangle (aLeft, aTop) .. (aRight, aBottom) of aCanvas, over what is
    // there unless the options fill the background; the placement's origin is relative
    // to aCanvas.
    void DrawCanvas(TBitmap32& aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                    const TOutlineDrawOptions& aOptions, const TOutlinePositionScaleTransformData& aPlacement);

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
    // Clear of the own selection; without one, what a new one's Clear would reach
    // beyond itself: the glyph's colour-layer and anchor selections.
    void ClearOwnSelection();

    // What few layers have, held apart in one block made when the first of it is made:
    // the issues found by a check, the tag, and the mask of the concrete kinds
    // (glyph/layer_kinds.h), which only TGlyphLayerNew reads and writes.
    struct TRare {
        std::unique_ptr<TOutlineIssues> Issues;
        std::unique_ptr<TTagObject> TagObject;
        std::unique_ptr<TOutlineData> Mask;
    };
    TRare& Rare() const;
    TTagObject* TagIfMade() const { return fRare ? fRare->TagObject.get() : nullptr; }

    TGlyphLayers* fOwner;  // not owned
    mutable TOutlineData fMain;
    mutable std::unique_ptr<TCustomLayerSelection> fSelection;
    mutable std::unique_ptr<TRare> fRare;
    // Last: the kinds' own flags follow it in this class's tail, which leaves a master
    // layer no padding (there is one a glyph in every document and in its copies).
    TLayerStates fStates;
    // Reads the tag record, making the tag object only for a tag.
    void LoadTagFromStream(TStream& aStream);
    // Takes aSource's tag as LoadTagFromStream takes its record.
    void CopyTagFrom(const TBaseGlyphLayer& aSource);
};

} // namespace vellumite
