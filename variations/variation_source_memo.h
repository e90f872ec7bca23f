#pragma once
// The delta headers of value records and anchor sets, worked out once per distinct source
// while a layout table is written. The GPOS writer asks for the variations of every value
// record and anchor in its sizing pass and again when it writes (a third time for a lookup
// whose offsets outgrow one shared area), and many kerning pairs hold the same values at
// every master. The memo keys a source by everything its interpolator reads (the axes, the
// font's default master, and per layer its master, its ignore flag and its values) and
// prepares one interpolator per distinct key; the headers it keeps are the ones that
// interpolator would hold, in the same order.
//
// Masters are told apart by identity, so a memo holds only while the font's masters, their
// locations and enabled states stay as they are: a writer opens one on the font's item
// variation store for one table and closes it after (TVariationSourceMemoScope).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "variations/anchor_layer_interpolator.h"
#include "variations/gpos_value_interpolator.h"

namespace vellumite {

class TItemVariationStore;

class TVariationSourceMemo {
public:
    // The headers of an interpolator over aLayers prepared with aAxes. They know no default
    // layer: for their regions and deltas, not for placing values.
    const TGPOSValueHeaders& ValueHeaders(const TVariationAxes* aAxes, TGPOSValueLayersBase& aLayers);
    const TAnchorVariationHeadersEx& AnchorHeaders(const TVariationAxes* aAxes, TVarAnchorLayersBase& aLayers);

private:
    using TKey = std::vector<uint64_t>;
    struct TKeyHash {
        size_t operator()(const TKey& aKey) const;
    };
    template <typename THeaders> using TMap = std::unordered_map<TKey, std::unique_ptr<THeaders>, TKeyHash>;

    // The headers of fKey's entry in aMap, prepared by a TInterpolator over aLayers when new.
    template <typename TInterpolator, typename THeaders, typename TLayers>
    const THeaders& Find(TMap<THeaders>& aMap, const TVariationAxes* aAxes, TLayers& aLayers);

    TKey fKey;  // the key being looked up, kept for its room
    TMap<TGPOSValueHeaders> fValues;
    TMap<TAnchorVariationHeadersEx> fAnchors;
};

// Opens a memo on aStore for the scope's life (the one open before comes back after).
class TVariationSourceMemoScope {
public:
    explicit TVariationSourceMemoScope(TItemVariationStore& aStore);
    ~TVariationSourceMemoScope();
    TVariationSourceMemoScope(const TVariationSourceMemoScope&) = delete;
    TVariationSourceMemoScope& operator=(const TVariationSourceMemoScope&) = delete;

private:
    TItemVariationStore& fStore;
    TVariationSourceMemo* fOuter;
    TVariationSourceMemo fMemo;
};

} // namespace vellumite
