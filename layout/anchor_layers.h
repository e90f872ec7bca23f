#pragma once
// The anchor layers of one anchor set, bound to the layout model of a font: one anchor
// list per font master, in the order they were added, at most one per master. Finding,
// forcing, interpolating and deleting layers come from the per-master layer list
// (variations/anchor_layer_interpolator.h); this class adds what the anchor store does
// with them: copies between sets and fonts (masters paired by their position in the
// font's master list), gathering single anchors into one set by component, the
// operations on every layer's anchors, comparisons and the project record.
//
// Project record (little-endian): an int32 count, then per layer the int32 position of
// its master in the font's master list and the layer's anchor list in its current form.
// Reading clears the list first; a master stored twice collects both anchor lists. It
// raises EReadError when the record ends early or a count announces more than the
// bytes left can hold, and the list's range error (EArgumentOutOfRangeException) for a
// master position the font does not have; what was read before stays read.

#include <cstdint>
#include <memory>

#include "designspace/font_masters.h"
#include "font/font_feature_set.h"
#include "platform/streams.h"
#include "variations/anchor_layer_interpolator.h"

namespace vellumite {

class TFontContainer;

class TVarAnchorLayers : public TVarAnchorLayersBase {
public:
    // aFeatureSet: the layout model whose font the layers belong to (not owned).
    explicit TVarAnchorLayers(TCustomFontFeatureSet* aFeatureSet);
    ~TVarAnchorLayers() override;

    TCustomFontFeatureSet* FeatureSet() const { return fFeatureSet; }

    // What a glyph without such an anchor set answers: an instance owning an empty
    // computed layer at aLayer's location.
    static std::unique_ptr<TVarAnchorLayerInstance> EmptyInstance(const TBaseLayer& aLayer);

    // The master's layer refilled with the interpolation of the other layers at its
    // location (the layer is ignored meanwhile; the default master's layer, the
    // reference of every interpolation, stays as it is); a master without a layer gets
    // a new one filled the same way.
    TVarAnchorLayerPrimary* Reinterpolate(TFontMaster* aMaster);
    // Adds every layer's master that aMasters lacks.
    void CollectMasters(TFontMasterReferenceList& aMasters) const;

    // Clears the list; then each layer of aSource gives its anchors to the layer of this
    // font's master at the same position in the master list (made when missing).
    void Assign(const TVarAnchorLayers& aSource);
    // Puts the first entry of each of aSource's layers (that has one) at component
    // aComponentIndex of the layer of the master at the same position; component 0
    // clears the list first.
    void AssignToComponent(const TVarAnchorLayers& aSource, int32_t aComponentIndex);

    // The anchor-list operation of the same name on every layer.
    void LockAnchors(bool aLock);
    void RemoveInheritedAnchors();
    void ReferenceAnchor(int32_t aComponentIndex);
    void ClearReferences();
    void ClearInternalFlags();

    // Same number of layers and matching anchor lists, position by position (the
    // masters are not compared).
    bool SameEx(const TVarAnchorLayers& aOther) const;
    // This list holds single anchors, aOther has a valid anchor at aComponentIndex on
    // some layer, and on every master either list has a layer for, this list's entry 0
    // and aOther's entry at aComponentIndex are both missing or both there and matching.
    bool MatchesComponent(const TVarAnchorLayers& aOther, int32_t aComponentIndex) const;
    // Some layer has a valid anchor at aComponentIndex.
    bool ContainsAnchor(int32_t aComponentIndex) const;
    // The longest anchor list (NULL entries count).
    int32_t MaxComponents() const;
    bool IsNull() const { return this->IsEmpty(); }
    void SetEmpty() { this->Clear(); }
    // Compacts every layer's anchors and removes the layers left empty.
    void Compact();

    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromStreamZX14(TStream& aStream);

private:
    // The layer of this font's master at aSource's master's position.
    TVarAnchorLayerPrimary* LayerAtPositionOf(const TVarAnchorLayerPrimary& aSource);

    TCustomFontFeatureSet* fFeatureSet;
};

} // namespace vellumite
