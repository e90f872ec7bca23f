#pragma once
// The anchors of one anchor set per master and their interpolator. An anchor set holds
// one anchor list per font master (the anchor store binds the list to its font); the
// interpolator turns the lists into delta headers of one point per anchor: what the
// writers put into the item variation store (x and y of each anchor apart) and what
// places the anchors at any location.
//
// A master's delta for an anchor is its anchor minus the prediction where both are
// valid, and (0, 0) otherwise, so a master that lacks an anchor follows the others
// there. A generated layer is a copy of the default layer's anchors, flags included,
// each moved by its summed delta through the anchor's own move: rounded halves to even,
// and not at all for a locked anchor. Without a default layer nothing is generated.

#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "fontdata/gpos_anchors.h"
#include "variations/interpolator_framework.h"
#include "variations/master_layers.h"

namespace vellumite {

// Anchor lists take part in interpolation only with a valid anchor.
inline bool LayerHoldsValues(const TOTGPOSAnchorList& aAnchors) { return aAnchors.ContainsExistingAnchors(); }

// One anchor list at one location.
class TVarAnchorLayerMaster : public TVarLayerMaster<TOTGPOSAnchorList> {
public:
    TOTGPOSAnchorList& Anchors() const { return fValue; }
};

class TVarAnchorLayerPrimary : public TVarLayerPrimary<TVarAnchorLayerMaster> {
public:
    using TVarLayerPrimary::TVarLayerPrimary;
};

class TVarAnchorLayerIntermediate : public TVarLayerIntermediate<TVarAnchorLayerMaster> {
public:
    using TVarLayerIntermediate::TVarLayerIntermediate;
};

// Computed anchors (never stored in a list).
class TVarAnchorLayerInterpolated : public TVarAnchorLayerIntermediate {
public:
    using TVarAnchorLayerIntermediate::TVarAnchorLayerIntermediate;
};

class TVarAnchorLayerInstance : public TVarLayerInstance<TVarAnchorLayerMaster> {
public:
    using TVarLayerInstance::TVarLayerInstance;
};

class TAnchorLayerInterpolator;

using TVarAnchorLayersBase =
    TVarLayers<TVarAnchorLayerPrimary, TVarAnchorLayerInterpolated, TVarAnchorLayerInstance, TAnchorLayerInterpolator>;

// One region with a delta point per anchor of the set, in anchor-list order.
class TAnchorVariationHeaderEx : public TVarBaseHeader {
public:
    using TVarBaseHeader::TVarBaseHeader;
    // Every delta is below 0.5 in both directions.
    bool Useless() const override;
    // Per anchor of aMasterDefault (the prediction): aMasterPeak's anchor minus the
    // predicted one where both are valid, else (0, 0).
    void BuildDeltas(const TVarAnchorLayerMaster& aMasterDefault, const TVarAnchorLayerMaster& aMasterPeak);
    // The delta of anchor aComponentIndex; (0, 0) beyond the deltas.
    TCoordinatePoint GetSingleDelta(int32_t aComponentIndex) const;
    // Adds the header's share at aTuple to one accumulator point per anchor (aCount).
    void Apply(TCoordinatePoint* aAccumulators, int32_t aCount, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
    const TCoordinatePointList& Deltas() const { return fDeltas; }
    TCoordinatePointList& Deltas() { return fDeltas; }

private:
    TCoordinatePointList fDeltas;
};

class TAnchorVariationHeadersEx : public TObjectVarHeaderList<TAnchorVariationHeaderEx> {
public:
    using THeader = TAnchorVariationHeaderEx;
    // aDefault: the default master's layer (none for an empty list).
    explicit TAnchorVariationHeadersEx(TVarAnchorLayerMaster* aDefault) : TObjectVarHeaderList(aDefault) {}
    // The largest difference, over the anchors of header aIndex1, between its x or y
    // delta and aScalar times header aIndex2's.
    double MaxDeviation(int32_t aIndex1, int32_t aIndex2, double aScalar) const override;
    // aTarget's anchors become the default's moved by every header at aTarget's
    // location; without a default aTarget stays as it is.
    void InterpolateFromDeltas(TVarAnchorLayerMaster& aTarget, bool aAllowExtrapolation) const;
};

class TAnchorLayerInterpolator
    : public TVarLayerInterpolator<TVarAnchorLayersBase, TAnchorVariationHeadersEx, TVarAnchorLayerInterpolated> {
public:
    using TVarLayerInterpolator::TVarLayerInterpolator;
    TAnchorVariationHeadersEx& AnchorVariationHeaders() const { return Headers(); }
};

} // namespace vellumite
