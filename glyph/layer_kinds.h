#pragma once
// The concrete glyph layers. Every one carries a mask: a second outline with its own
// metrics, kept beside the layer's outline as a reference drawing. A master layer
// belongs to one font master and is the only kind a glyph's layer stack holds; an
// intermediate layer stands at any other location of the design space and owns that
// location; interpolated and temporary layers are intermediate layers made for one use.

#include <memory>

#include "designspace/base_layer.h"
#include "designspace/font_masters.h"
#include "glyph/glyph_layer.h"
#include "platform/pooled_object.h"

namespace vellumite {

class TGlyphLayerNew : public TBaseGlyphLayer {
public:
    explicit TGlyphLayerNew(TGlyphLayers* aOwner);
    ~TGlyphLayerNew() override;

    // The mask is made on first use: most layers never have one drawn.
    TOutlineData& Mask() const;
    TOutlineBase& MaskOutline() const { return *Mask().Outline(); }
    bool HasMask() const { return MaskIfMade() != nullptr; }
    bool Ignore() const { return fIgnore; }
    void SetIgnore(bool v) { fIgnore = v; }

    // Read through the owning stack's lazy recalculation of all layers at once.
    TInterpolationIssues CompatibilityIssues();
    TInterpolationIssuesExtended CompatibilityIssuesExtended();
    // No issue that makes interpolation impossible (a contour or component-glyph
    // mismatch alone does not).
    bool CompatibleOutlines();
    // Stores and answers the issues against aDefault (nullptr: no default layer).
    TInterpolationIssues CalcCompatibilityIssues(TGlyphLayerNew* aDefault);
    TInterpolationIssuesExtended CalcCompatibilityIssuesExtended(TGlyphLayerNew* aDefault);
    // Makes this outline's structure match aMain's (nullptr: the stack's default master).
    void MakeCompatible(TGlyphLayerNew* aMain);
    void DecomposeComponentsMarkedForDeletion();

    // --- the mask ---
    void ClearMask();
    // The selected elements (all elements when none is selected) copied into the mask,
    // after what it holds with aAdd, else in place of it.
    void CopyToMask(bool aAdd);
    // The outline and the mask outline change places; the selection is cleared.
    void SwapWithMask();
    // Draws the mask outline when the glyph shows in monochrome for the options' draw
    // mode; nothing in a colour mode.
    void DrawMaskOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                          const TOutlinePositionScaleTransformData& aPlacement) const;
    // Marks the layer lsHasMemberRemoveHinting when the layer of a component's glyph at
    // this location (visited first) is marked lsRemoveHinting or lsHasMemberRemoveHinting.
    // lsCustom marks a layer visited until the states are reset.
    void SetHasMemberRemoveHinting();

    // --- records ---
    // Tag, outline, mask outline and metrics records, one after the other.
    void SaveToStreamZX14(TStream& aStream) const;
    // The mask is read only for aVersion above 9.
    void LoadFromStreamZX14(TStream& aStream, int32_t aVersion);
    // What LoadFromStreamZX14 makes of aSource's SaveToStreamZX14 record.
    void CopyRecordFrom(const TGlyphLayerNew& aSource);
    void SaveMaskToStream(TStream& aStream) const;
    void LoadMaskFromStream(TStream& aStream);
    // Five offsets, then tag, outline, decomposed outline (only for an outline with
    // components), mask and metrics records.
    void SaveToUniversalStream(TStream& aStream) override;
    // Every offset is checked against the bytes there before it is followed.
    void LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale,
                                 TGlyphPropertyFlags aGlyphPropertyFlags,
                                 TMetricsPropertyFlags aMetricsPropertyFlags);

protected:
    TOutlineData* MaskIfMade() const { return fRare ? fRare->Mask.get() : nullptr; }

    // In the tail of the base, after its states.
    TInterpolationIssues fCompatibilityIssues;
    TInterpolationIssuesExtended fCompatibilityIssuesExtended;
    bool fIgnore = false;
};

class TGlyphLayerMaster : public TGlyphLayerNew, public TPooledObject<TGlyphLayerMaster> {
public:
    TGlyphLayerMaster(TGlyphLayers* aOwner, TFontMaster* aMaster);

    TFontMaster* Master() const { return fMaster; }

    TBaseLayer* GetBaseLayer() const override { return fMaster; }
    // A change of the main outline outside interpolation drops the glyph's
    // interpolator; every change marks the layer and the stack changed.
    void OutlineChanged(TObjectEx* aSender) override;
    void MetricsChanged(TObjectEx* aSender) override;
    void SelectionChanged(TObjectEx* aSender) override;
    // The default master layer's selection while the stack's layers are compatible.
    TCustomLayerSelection* GetSelection() override;
    TCustomLayerSelection* GetSelectionIfMade() override;

private:
    TFontMaster* fMaster;  // not owned
};

class TGlyphLayerIntermediate : public TGlyphLayerNew {
public:
    TGlyphLayerIntermediate(TGlyphLayers* aOwner, const TVarTuple& aTuple);
    ~TGlyphLayerIntermediate() override;

    TBaseLayer* GetBaseLayer() const override { return fLayer.get(); }
    void OutlineChanged(TObjectEx*) override {}
    void MetricsChanged(TObjectEx*) override {}
    void SelectionChanged(TObjectEx* aSender) override;
    // The default master layer's selection; nullptr when the stack has none.
    TCustomLayerSelection* GetSelection() override;
    TCustomLayerSelection* GetSelectionIfMade() override;

private:
    std::unique_ptr<TLayerInterpolated> fLayer;
};

class TGlyphLayerInterpolated : public TGlyphLayerIntermediate {
public:
    using TGlyphLayerIntermediate::TGlyphLayerIntermediate;
};

class TGlyphLayerTemp : public TGlyphLayerIntermediate {
public:
    using TGlyphLayerIntermediate::TGlyphLayerIntermediate;
};

} // namespace vellumite
