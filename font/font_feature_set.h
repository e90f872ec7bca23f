#pragma once
// The OpenType layout model as the font document sees it. The model itself (lookups,
// features, scripts, glyph classes, anchors) lives above the font document; it plugs
// in through TCustomFontFeatureSet and SetFeatureSetFactory. Until a factory is
// installed every font gets TCustomFontFeatureSet itself: an empty layout model,
// which uses no glyph, keeps no per-master data and writes empty records.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/streams.h"

namespace vellumite {

class TBaseLayer;
class TCustomGlyphAnchors;
class TFontContainer;
class TFontMaster;
class TVarCoordinates;
class TVariationAxis;

// One condition of a feature variation: the user range of one axis it applies in.
struct TFeatureVariationCondition {
    const TVariationAxis* fAxis = nullptr;
    double fMin = 0;
    double fMax = 0;
};

class TCustomFontFeatureSet : public TObjectEx {
public:
    // aOwner: the font document the model belongs to (not owned).
    explicit TCustomFontFeatureSet(TFontContainer* aOwner) : fOwner(aOwner) {}
    ~TCustomFontFeatureSet() override = default;
    TCustomFontFeatureSet(const TCustomFontFeatureSet&) = delete;
    TCustomFontFeatureSet& operator=(const TCustomFontFeatureSet&) = delete;

    TFontContainer* Owner() const { return fOwner; }

    // Which model every new font document creates; an empty factory restores the
    // empty model. The factory gets the owning font.
    using TFactory = std::function<std::unique_ptr<TCustomFontFeatureSet>(TFontContainer&)>;
    static void SetFeatureSetFactory(TFactory aFactory);
    static std::unique_ptr<TCustomFontFeatureSet> Create(TFontContainer& aOwner);

    // Removes everything; with aFull also the glyph classes, anchors and their classes.
    virtual void Clear(bool aFull) { (void)aFull; }
    // Replaces the whole model by a copy of aSource's, glyphs matched by index.
    virtual void AssignZX14(const TCustomFontFeatureSet& aSource) { (void)aSource; }
    // Clears the layout usage flags of every glyph, recomputes every glyph's automatic
    // class with aRecalcOTType, then flags the glyphs the lookups use. The empty model
    // uses no glyph, so only the first two steps remain.
    virtual void MarkGlyphFlags(bool aRecalcOTType);
    // Computes what the glyphs marked for deletion take with them.
    virtual void PrepareForGlyphDeletion() {}
    // Removes the glyphs pending deletion from every lookup, class and anchor.
    virtual void DeleteMarkedGlyphs() {}
    // The model's anchor store; none in the empty model.
    virtual TCustomGlyphAnchors* GlyphAnchors() const { return nullptr; }
    // The anchor store forgets its working flags before automatic attachment.
    virtual void ClearAnchorInternalFlags() {}

    // The model's section of the project stream.
    virtual void SaveToProjectStreamEx(TStream& aStream) const { (void)aStream; }
    virtual void LoadFromProjectStreamEx(TStream& aStream) { (void)aStream; }
    // The undo record of the layout items removed with deleted glyphs.
    virtual void SaveToUndoStream(TStream& aStream) const { (void)aStream; }
    virtual void LoadFromUndoStream(TStream& aStream) { (void)aStream; }

    // Per-master data.
    virtual void DeleteMaster(const TFontMaster* aFontMaster) { (void)aFontMaster; }
    virtual void DeleteVarLayers() {}
    virtual void ForceDefault(TFontMaster* aMaster) { (void)aMaster; }
    virtual void ForceIntersections() {}
    virtual void SaveToUndoStreamMasters(TStream& aStream) const { (void)aStream; }
    virtual void LoadFromUndoStreamMasters(TStream& aStream) { (void)aStream; }
    // Takes over aSource's data of aSrcMaster as this model's data of aDstMaster.
    virtual void ImportMaster(TFontMaster* aDstMaster, const TCustomFontFeatureSet& aSource,
                              const TFontMaster* aSrcMaster) { (void)aDstMaster; (void)aSource; (void)aSrcMaster; }

    // Feature variations: the conditions of every feature variation, in order.
    virtual void CollectVariationConditions(std::vector<TFeatureVariationCondition>& aConditions) const {
        (void)aConditions;
    }
    // Drops the conditions on an axis that is about to go.
    virtual void DeleteVariationAxis(const TVariationAxis* aAxis) { (void)aAxis; }
    // Cuts the feature variations to the design-space box aMin .. aMax.
    virtual void SubSetFeatureVariations(const TVarCoordinates& aMin, const TVarCoordinates& aMax) {
        (void)aMin; (void)aMax;
    }
    // Maps the characters to the glyphs that the substitution variations choose at aLayer.
    virtual void ApplyVariations(const TBaseLayer& aLayer) { (void)aLayer; }
    virtual void SaveToUndoStreamAxis(TStream& aStream) const { (void)aStream; }
    virtual void LoadFromUndoStreamAxis(TStream& aStream) { (void)aStream; }

private:
    TFontContainer* fOwner;  // not owned
};

} // namespace vellumite
