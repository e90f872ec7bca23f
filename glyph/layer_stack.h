#pragma once
// The layer stack of one glyph: the owning list of its master layers, one per font
// master the glyph has an outline for. It answers which layer is the default one,
// finds, creates, regenerates and deletes master layers, keeps the lazily computed
// compatibility of the master outlines with the default master, owns the glyph's
// outline interpolator, applies whole-glyph operations to every layer and reads and
// writes the layer records. Layers at other locations never live in the stack.
//
// The outline interpolator belongs to the variation data above this folder: it plugs
// in through TGlyphLayerInterpolatorBase and SetInterpolatorFactory. Until a factory
// is installed there is no interpolator and a generated layer stays empty.

#include <functional>
#include <memory>
#include <vector>

#include "designspace/font_masters.h"
#include "designspace/variation_axes.h"
#include "glyph/glyph_layer_instance.h"
#include "glyph/layer_kinds.h"
#include "platform/small_owner_list.h"

namespace vellumite {

class TGlyphLayers;

// Derives per-location outlines and metrics from a glyph's master layers.
class TGlyphLayerInterpolatorBase : public TObjectEx {
public:
    // Builds the deltas of the stack's master layers against the default master,
    // skipping ignored layers.
    virtual void Prepare() = 0;
    // Fills aLayer's outline and metrics at aLayer's location.
    virtual void Generate(TGlyphLayerNew& aLayer) = 0;
};
using TGlyphLayerInterpolatorFactory =
    std::function<std::unique_ptr<TGlyphLayerInterpolatorBase>(TVariationAxes&, TGlyphLayers&)>;

class TGlyphLayers : public TCustomGlyphLayers {
public:
    // aGlyph: the owning glyph (not owned; nullptr for a stack outside any font);
    // aTags: the font's tag settings the layers' tags are bound to.
    explicit TGlyphLayers(TCustomMetricsGlyph* aGlyph, TTagSettings* aTags = nullptr);
    ~TGlyphLayers() override;
    TGlyphLayers(const TGlyphLayers&) = delete;
    TGlyphLayers& operator=(const TGlyphLayers&) = delete;

    // The interpolator every stack creates from now on (installed by the variation
    // data code); an empty factory leaves stacks without one.
    static void SetInterpolatorFactory(TGlyphLayerInterpolatorFactory aFactory);

    // --- the objects around it ---
    TCustomMetricsGlyph* GlyphObject() const { return fGlyph; }
    TCustomMetricsFont* Font() const;
    // The font's masters; nullptr outside a font with masters.
    TFontMasters* FontMasters() const;
    TTagSettings* TagSettings() const { return fTags; }

    // --- the list ---
    int32_t Count() const override { return static_cast<int32_t>(fItems.size()); }
    // Raises EArgumentOutOfRangeException for a bad position.
    TGlyphLayerMaster* Items(int32_t aIndex) const;
    TGlyphLayerMaster* operator[](int32_t aIndex) const { return Items(aIndex); }
    // Frees the layer at aIndex.
    void Delete(int32_t aIndex);
    // Frees every layer.
    void Clear();
    // Takes the layer into the list at aIndex (0 .. Count).
    void Insert(int32_t aIndex, std::unique_ptr<TGlyphLayerMaster> aLayer);

    // --- finding and creating layers ---
    // The first layer not ignored whose master is the default master, else the first
    // layer not ignored; nullptr when none.
    TGlyphLayerMaster* DefaultMaster() const;
    TOutlineBase* MainOutline() const;
    TGlyphLayerMaster* FindByMaster(const TFontMaster* aMaster) const;
    // A master: its layer; any other location: the first layer at the same tuple (1e-4).
    TGlyphLayerMaster* FindByLayer(TBaseLayer* aLayer) override;
    // The first layer whose base layer is that very object; -1 when none.
    int32_t IndexByLayer(const TBaseLayer* aLayer) const;
    // Appends a new layer for the master without looking for one first.
    TGlyphLayerMaster* AddMaster(TFontMaster* aMaster);
    // The master's layer; else a new one, interpolated with aInterpolate when the stack
    // has layers, then appended.
    TGlyphLayerMaster* ForceMaster(TFontMaster* aMaster, bool aInterpolate);
    // A layer for every font master that has none.
    void ForceIntersections();
    // Rebuilds the master's layer from the other masters (a new one when it has none).
    TGlyphLayerMaster* Reinterpolate(TFontMaster* aMaster);
    // Frees every layer of the master.
    void DeleteMaster(const TFontMaster* aMaster);
    // Frees every layer whose master is not the default master.
    void DeleteVarLayers();
    // The glyph's layer at aLayer, held for the caller: its own layer when the location
    // is enabled and has one, else an owned interpolated layer.
    std::unique_ptr<TLayerInstance> InstanceNeededEx(TBaseLayer* aLayer);
    // The same holder as the metrics see it.
    std::unique_ptr<TCustomMetricsLayerInstance> MetricsInstanceNeeded(TBaseLayer* aLayer);

    // --- compatibility and interpolation ---
    bool CompatibleLayers();
    TInterpolationIssues InterpolationIssues();
    TInterpolationIssuesExtended InterpolationIssuesExtended();
    bool AllowMakeCompatible();
    void InvalidateCompatibility();
    void InvalidateInstance();
    void InterpolatorNeeded();
    TGlyphLayerInterpolatorBase* Interpolator() const { return fInterpolator.get(); }
    // Fills aLayer by interpolating the stack; nothing without an interpolator.
    void GenerateLayer(TGlyphLayerNew& aLayer);
    void GenerateLayer(TCustomGlyphLayer& aLayer) override;
    std::unique_ptr<TCustomGlyphLayer> CreateInterpolatedLayer(const TVarTuple& aTuple) override;
    // Every layer's contours to one curve kind: compatible layers jointly, so that their
    // point structures stay identical; the others one by one.
    void ForceCompatibleCurves(TBezierCurve aBezierCurve, double aTolerance);
    // The selected path elements on all layers at once, with tolerance 0.5.
    void KeepCompatibleCurves(const TElementSelection& aElementSelection, TBezierCurve aBezierCurve);
    // Each listed master's layer, interpolated when missing, then every layer decomposed.
    void ForceDecomposedInstances(const TFontMasterReferenceList& aMasters);
    // Decomposes, on every layer and its mask, the components whose glyph is pending
    // deletion, after making the layers of every master those glyphs have, so that the
    // decomposed outline stays variable.
    void DecomposedComponentsMarkedForDeletion();
    // Clears aMasters, then asks the layers in order until one has components to
    // decompose (every component with aAllMembers); their glyphs' masters go to aMasters.
    bool NeedsSimplification(TFontMasterReferenceList& aMasters, bool aAllMembers) const;

    // --- every layer ---
    void Decompose();
    void DecomposeHybrids();
    void FlattenComponents();
    void ForceSupportedComponents();
    void RemoveOverlap();
    void ProcessElementsOutOfBounds();
    void DeleteSinglePointContours();
    void DeleteOpenContours();
    void ResetComposites();
    void PreventSelectionOutOfBounds();
    void ClearInvalidExpressions();
    void ClearTags();
    void InvalidateValidationIssues();
    void InvalidateSelectionBoxes();
    void ResetControlPointContour();

    // --- queries over every layer ---
    // A layer with components whose elements cross: two components, or a component
    // and a path, or a self-intersecting path beside components.
    bool ContainsOverlappingComponents();
    bool ContainsScaledComponent() const;
    bool HasChangedDependancy() const;
    TGlyphContainerStates HasChangingDependancy() const;
    bool UsesChangingGlyph() const;
    bool HasComponentsMarkedForDeletion() const;
    bool HasMemberChanges();
    bool HasTags() const;
    bool UsesGlyph(int32_t aGlyphIndex);
    // Whether every layer is tagged with one colour; aColor gets the first layer's.
    bool SameTagColor(TAlphaColor& aColor) const;

    // --- states ---
    TLayerStates States() const { return fStates; }
    // Adds lsOutlineChanged, then InvalidateCompatibility.
    void Changed();
    TLayerStates CalcCombinedStates();
    void ResetStates();

    // --- records ---
    // int32 count, then per layer the master's position and the layer record.
    void SaveToStreamZX14(TStream& aStream) const;
    void LoadGlyphFromStreamZX14(TStream& aStream, int32_t aVersion);
    // What LoadGlyphFromStreamZX14 makes of aSource's SaveToStreamZX14 record (masters
    // found by position in this stack's font), without writing the outlines out.
    void CopyRecordsFrom(const TGlyphLayers& aSource);
    // The layers whose master is marked for deletion, with their positions.
    void SaveToUndoStreamMasters(TStream& aStream) const;
    void LoadFromUndoStreamMasters(TStream& aStream);
    // An offset table, then per layer its location and its universal record.
    void SaveToUniversalStream(TStream& aStream) const;
    void LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale,
                                 TGlyphPropertyFlags aGlyphPropertyFlags,
                                 TMetricsPropertyFlags aMetricsPropertyFlags);
    // One outline record per layer, no count; reading fills the layers there are.
    void OutlinesSaveToStream(TStream& aStream) const;
    void OutlinesLoadFromStream(TStream& aStream);

private:
    void CalcCompatibleLayers();
    void CalcInterpolationIssues();
    void CalcInterpolationIssuesExtended();
    // Whether an element was converted.
    bool ConvertElementCompatible(const std::vector<TGlyphLayerMaster*>& aLayers, int32_t aIndex,
                                  TBezierCurve aBezierCurve, double aTolerance);
    // The font master at aIndex of the font's list; the list's range error otherwise.
    TFontMaster* MasterAt(int32_t aIndex) const;
    template <typename F> void ForEach(F aCall) const {
        for (const auto& l : fItems) aCall(*l);
    }
    template <typename F> bool Any(F aCall) const {
        for (const auto& l : fItems)
            if (aCall(*l)) return true;
        return false;
    }

    TSmallOwnerList<TGlyphLayerMaster> fItems;
    TLayerStates fStates;
    bool fCalcCompatibleLayers = false;
    bool fCalcInterpolationIssues = false;
    bool fCalcInterpolationIssuesExtended = false;
    bool fCompatibleLayers = false;
    TInterpolationIssues fInterpolationIssues;
    TInterpolationIssuesExtended fInterpolationIssuesExtended;
    TCustomMetricsGlyph* fGlyph;  // not owned
    TTagSettings* fTags;          // not owned
    std::unique_ptr<TGlyphLayerInterpolatorBase> fInterpolator;
};

} // namespace vellumite
