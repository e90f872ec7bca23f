#pragma once
// The delta headers of value records and anchor sets, worked out once per distinct source
// while a layout table is written. The GPOS writer asks for the variations of every value
// record and anchor in its sizing pass and again when it writes (a third time for a lookup
// whose offsets outgrow one shared area), and many kerning pairs hold the same values at
// every master. The memo keys a source by everything its interpolator reads (the axes, the
// font's default master, and per layer its master, its ignore flag and its values) and
// prepares one interpolator per distinct key; the headers it keeps are the ones that
// interpolator would hold, in the same order. The rows those headers give are merged into
// the store once each as well.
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

class TItemVariationDataSubtable;
class TItemVariationStore;
class TVarValueRecord;

// What the writers take of an anchor set's delta headers: per header its region and the
// whole-number delta of each anchor (x and y), header by header as the interpolator holds
// them. The regions belong to the memo that made the deltas.
struct TAnchorSetDeltas {
    std::vector<const TVariationRegion*> Regions;
    std::vector<int32_t> Deltas;  // per header, per anchor: x then y
    int32_t Anchors = 0;
    // The delta of anchor aAnchor's x (or y) in header aHeader; 0 beyond the anchors.
    int32_t Delta(size_t aHeader, int32_t aAnchor, bool aY) const
    {
        return aAnchor >= 0 && aAnchor < Anchors
                   ? Deltas[(aHeader * static_cast<size_t>(Anchors) + static_cast<size_t>(aAnchor)) * 2 + (aY ? 1 : 0)]
                   : 0;
    }
};

class TVariationSourceMemo {
public:
    // The memo a writer opened on aStore, else aOwn (a memo for one record).
    static TVariationSourceMemo& OpenOr(const TItemVariationStore& aStore, TVariationSourceMemo& aOwn);

    // The headers of an interpolator over aLayers prepared with aAxes. They know no default
    // layer: for their regions and deltas, not for placing values.
    const TGPOSValueHeaders& ValueHeaders(const TVariationAxes* aAxes, TGPOSValueLayersBase& aLayers);
    // The same for an anchor set, in the compact form the writers take (a font holds an
    // anchor set per glyph and anchor class, each asked for once in the sizing pass and
    // once when written).
    const TAnchorSetDeltas& AnchorDeltas(const TVariationAxes* aAxes, TVarAnchorLayersBase& aLayers);

    // aStore.MergeVariation(aRow, aRecord), the record remembered for a row merged before.
    // A row merged once is merged the same way again while merges are all that change the
    // store: a subtable takes only rows whose 16-bit columns end where its own do (within
    // one pair of columns), so no merge changes which subtable is the first to fit a row,
    // and rows are only appended.
    void MergeVariation(TItemVariationStore& aStore, const TItemVariationDataSubtable& aRow, TVarValueRecord& aRecord);

private:
    using TKey = std::vector<uint64_t>;
    struct TKeyHash {
        size_t operator()(const TKey& aKey) const;
    };
    template <typename TEntry> using TMap = std::unordered_map<TKey, std::unique_ptr<TEntry>, TKeyHash>;

    // The memo's copy of a region equal to aRegion in every value and its axes.
    const TVariationRegion* Region(const TVariationRegion& aRegion);

    TKey fKey;  // the key being looked up, kept for its room
    TMap<TGPOSValueHeaders> fValues;
    TMap<TAnchorSetDeltas> fAnchors;
    std::vector<std::unique_ptr<TVariationRegion>> fRegions;
    std::unordered_map<TKey, std::pair<uint16_t, uint16_t>, TKeyHash> fMerged;
};

// aStore.MergeVariation, through the memo a writer opened on the store when there is one.
void MergeVariationOnce(TItemVariationStore& aStore, const TItemVariationDataSubtable& aRow, TVarValueRecord& aRecord);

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
