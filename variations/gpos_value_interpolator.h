#pragma once
// GPOS value records per master and their interpolator. Every positioning item that
// carries a value record holds one value layer per font master (a static font: one, for
// the default master); the layout model binds the list to its font (TGPOSValueLayers).
// The interpolator turns the layers into delta headers of four deltas each (XPlacement,
// YPlacement, XAdvance, YAdvance): what the GPOS writer puts into the item variation
// store, one variation index per varying field, and what places a value record at any
// location. Generated values are the default layer's plus the rounded (halves to even)
// sums of the scaled deltas, kept within the 16-bit fields.

#include <cstdint>
#include <memory>
#include <new>

#include "fontdata/gpos_value_record.h"
#include "variations/interpolator_framework.h"
#include "variations/master_layers.h"

namespace vellumite {

// One value record at one location.
class TGPOSValueLayerMaster : public TVarLayerMaster<TOTGPOSValue> {
public:
    TOTGPOSValue& Value() const { return fValue; }
};

// The stored value record of one font master. A layer list may make one in storage of
// its own (every item of a static font holds one layer): such a layer carries the flag
// that tells its list the storage is taken, and freeing it clears the flag instead of
// returning memory.
class TGPOSValueLayerMasterPrimary : public TVarLayerPrimary<TGPOSValueLayerMaster> {
public:
    using TVarLayerPrimary::TVarLayerPrimary;
    // Made in aStorage (room and alignment for this class), whose owner's aTaken is set.
    static TGPOSValueLayerMasterPrimary* MakeIn(void* aStorage, bool& aTaken, TFontMaster* aMaster)
    {
        auto* layer = new (aStorage) TGPOSValueLayerMasterPrimary(aMaster);
        layer->fTaken = &aTaken;
        aTaken = true;
        return layer;
    }
    // Destroys the layer and frees its memory, or gives its owner's storage back.
    static void Free(TGPOSValueLayerMasterPrimary* aLayer)
    {
        if (bool* taken = aLayer->fTaken) {
            aLayer->~TGPOSValueLayerMasterPrimary();
            *taken = false;
        } else {
            delete aLayer;
        }
    }
    // Copies master and value.
    void Assign(const TGPOSValueLayerMasterPrimary& aSource)
    {
        fMaster = aSource.fMaster;
        Value().Assign(aSource.Value());
    }

private:
    bool* fTaken = nullptr;
};

} // namespace vellumite

// Every owner of such a layer frees it through Free.
template <> struct std::default_delete<vellumite::TGPOSValueLayerMasterPrimary> {
    void operator()(vellumite::TGPOSValueLayerMasterPrimary* aLayer) const
    {
        vellumite::TGPOSValueLayerMasterPrimary::Free(aLayer);
    }
};

namespace vellumite {

class TGPOSValueLayerIntermediate : public TVarLayerIntermediate<TGPOSValueLayerMaster> {
public:
    using TVarLayerIntermediate::TVarLayerIntermediate;
};

// A computed value record (never stored in a list).
class TGPOSValueLayerInterpolated : public TGPOSValueLayerIntermediate {
public:
    using TGPOSValueLayerIntermediate::TGPOSValueLayerIntermediate;
};

class TGPOSLayerInstance : public TVarLayerInstance<TGPOSValueLayerMaster> {
public:
    using TVarLayerInstance::TVarLayerInstance;
};

class TGPOSValueInterpolator;

using TGPOSValueLayersBase =
    TVarLayers<TGPOSValueLayerMasterPrimary, TGPOSValueLayerInterpolated, TGPOSLayerInstance, TGPOSValueInterpolator>;

// One region with the deltas of the four value fields.
class TGPOSValueHeader : public TVarIntegerHeader {
public:
    using TVarIntegerHeader::TVarIntegerHeader;
    // aMasterPeak's values minus aMasterDefault's (the prediction), field by field.
    void BuildDeltas(const TGPOSValueLayerMaster& aMasterDefault, const TGPOSValueLayerMaster& aMasterPeak);
    // The delta of the field a device member varies (vfXPlaDevice: XPlacement ...); 0
    // for anything else, the value fields themselves included.
    int32_t GetSingleValue(otspec::TValueFormat aValueFormat) const;
    // Adds the header's share at aTuple to the four accumulators.
    void Apply(float* aAccumulators, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
};

class TGPOSValueHeaders : public TObjectVarIntegerHeaderList<TGPOSValueHeader> {
public:
    using THeader = TGPOSValueHeader;
    // aDefault: the default master's layer (none for an empty list).
    explicit TGPOSValueHeaders(TGPOSValueLayerMaster* aDefault) : TObjectVarIntegerHeaderList(aDefault) {}
    // aTarget's value becomes the default's moved by every header at aTarget's location.
    void InterpolateFromDeltas(TGPOSValueLayerMaster& aTarget, bool aAllowExtrapolation) const;
};

class TGPOSValueInterpolator
    : public TVarLayerInterpolator<TGPOSValueLayersBase, TGPOSValueHeaders, TGPOSValueLayerInterpolated> {
public:
    using TVarLayerInterpolator::TVarLayerInterpolator;
    TGPOSValueHeaders& GPOSValueHeaders() const { return Headers(); }
};

} // namespace vellumite
