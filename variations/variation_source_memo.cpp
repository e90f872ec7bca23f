/*
 * Remembers the results of costly interpolations and store merges under a key made of their
 * inputs. ValueHeaders, AnchorDeltas and MergeVariation work alike: fill fKey, look it up, and on
 * a miss do the work and store the result under a copy of the key. They share fKey as scratch
 * space, so nothing may refill it between the lookup and the emplace. TVariationSourceMemoScope
 * hangs a memo on the store, where OpenOr and MergeVariationOnce find it.
 */
#include "variations/variation_source_memo.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "variations/item_variation_store.h"

namespace vellumite {

namespace {

uint64_t Word(const void* aPointer) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(aPointer)); }

// What the interpolator reads of a layer besides its values: its master, and whether it
// takes part.
template <typename TLayer> void AppendLayer(std::vector<uint64_t>& aKey, const TLayer& aLayer)
{
    const TFontMaster* master = aLayer.Master();
    aKey.push_back(Word(master));
    // Two independent bits: 1 for an ignored layer, 2 for an enabled master. A layer without a
    // master never gets the second.
    aKey.push_back((aLayer.Ignore() ? 1u : 0u) | (master && master->Enabled() ? 2u : 0u));
}

// Empties the shared key, so it has to run before any AppendLayer.
template <typename TLayers> void StartKey(std::vector<uint64_t>& aKey, const TVariationAxes* aAxes, const TLayers& aLayers)
{
    aKey.clear();
    aKey.push_back(Word(aAxes));
    aKey.push_back(Word(aLayers.FontMasters()->DefaultMaster()));
    aKey.push_back(static_cast<uint64_t>(aLayers.Count()));
}

// The casts to uint16_t stop a negative value's sign bits from spilling into its neighbours: (-1,
// 2, 0, 0) gives 0x2FFFF. Exact only for values that fit 16 bits.
uint64_t Pack16(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return uint64_t(uint16_t(a)) | uint64_t(uint16_t(b)) << 16 | uint64_t(uint16_t(c)) << 32 | uint64_t(uint16_t(d)) << 48;
}

} // namespace

// The order of the words counts as well as their values. A collision costs time but no
// correctness, as the map still compares whole keys.
size_t TVariationSourceMemo::TKeyHash::operator()(const TKey& aKey) const
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ aKey.size();
    for (uint64_t w : aKey) {
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    return static_cast<size_t>(h ^ (h >> 31));
}

const TGPOSValueHeaders& TVariationSourceMemo::ValueHeaders(const TVariationAxes* aAxes, TGPOSValueLayersBase& aLayers)
{
    StartKey(fKey, aAxes, aLayers);
    for (const auto& layer : aLayers) {
        AppendLayer(fKey, *layer);
        const TOTGPOSValue& v = layer->Value();
        fKey.push_back(Pack16(v.XPlacement(), v.YPlacement(), v.XAdvance(), v.YAdvance()));
    }
    // The map holds its entries by pointer and none is removed, so a returned reference stays good
    // for the memo's life, even when later calls add more.
    if (const auto it = fValues.find(fKey); it != fValues.end())
        return *it->second;
    TGPOSValueInterpolator interpolator(aAxes, aLayers);
    interpolator.Prepare();
    auto headers = std::make_unique<TGPOSValueHeaders>(nullptr);
    TGPOSValueHeaders& prepared = interpolator.Headers();
    // Takes the headers over from the front, which keeps their order; the interpolator itself ends
    // with this call.
    while (prepared.Count() > 0)
        headers->Add(prepared.Extract(0));
    return *fValues.emplace(fKey, std::move(headers)).first->second;
}

const TAnchorSetDeltas& TVariationSourceMemo::AnchorDeltas(const TVariationAxes* aAxes, TVarAnchorLayersBase& aLayers)
{
    StartKey(fKey, aAxes, aLayers);
    for (const auto& layer : aLayers) {
        AppendLayer(fKey, *layer);
        const TOTGPOSAnchorList& anchors = layer->Anchors();
        // Layers may differ in their number of anchors, so the count marks where each list ends.
        // Below, the top bit sets a present anchor at (0, 0) apart from a missing one, whose word
        // is 0.
        fKey.push_back(static_cast<uint64_t>(anchors.Count()));
        // A missing entry and a NULL one both read as no anchor; locked anchors do not
        // move where the interpolator predicts.
        for (const auto& anchor : anchors)
            fKey.push_back(anchor ? Pack16(anchor->XCoord(), anchor->YCoord(), anchor->IsNULL() ? 1 : 0,
                                           anchor->Flags().Raw()) | uint64_t(1) << 63
                                  : 0);
    }
    if (const auto it = fAnchors.find(fKey); it != fAnchors.end())
        return *it->second;
    TAnchorLayerInterpolator interpolator(aAxes, aLayers);
    interpolator.Prepare();
    auto deltas = std::make_unique<TAnchorSetDeltas>();
    const TAnchorVariationHeadersEx& headers = interpolator.AnchorVariationHeaders();
    // The largest count has to be known before any delta is stored, as it is the stride Delta
    // uses: with 3 anchors, the y of anchor 1 in header 2 is at (2 * 3 + 1) * 2 + 1 = 15.
    for (const auto& header : headers)
        deltas->Anchors = std::max(deltas->Anchors, header->Deltas().Count());
    for (const auto& header : headers) {
        // Points to the memo's own copy, since the interpolator's headers do not outlast this
        // call.
        deltas->Regions.push_back(Region(*header));
        for (int32_t i = 0; i < deltas->Anchors; ++i) {
            const TCoordinatePoint d = header->GetSingleDelta(i);
            deltas->Deltas.push_back(static_cast<int32_t>(std::nearbyint(d.X)));
            deltas->Deltas.push_back(static_cast<int32_t>(std::nearbyint(d.Y)));
        }
    }
    return *fAnchors.emplace(fKey, std::move(deltas)).first->second;
}

const TVariationRegion* TVariationSourceMemo::Region(const TVariationRegion& aRegion)
{
    // Equal bit for bit: the store is handed the very values the interpolator made.
    const auto same = [](const TVarTuple& a, const TVarTuple& b) {
        // Comparing bits keeps 0.0 and -0.0 apart and lets a NaN match itself. Tuples of different
        // length are unequal.
        return std::ranges::equal(a, b, [](double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); });
    };
    for (const auto& region : fRegions)
        if (region->VariationAxes() == aRegion.VariationAxes() && same(region->StartTuple(), aRegion.StartTuple()) &&
            same(region->PeakTuple(), aRegion.PeakTuple()) && same(region->EndTuple(), aRegion.EndTuple()))
            return region.get();
    // Each region is allocated on its own, so pointers handed out earlier survive the growth of
    // the vector.
    fRegions.push_back(std::make_unique<TVariationRegion>());
    fRegions.back()->Assign(aRegion);
    return fRegions.back().get();
}

void TVariationSourceMemo::MergeVariation(TItemVariationStore& aStore, const TItemVariationDataSubtable& aRow,
                                          TVarValueRecord& aRecord)
{
    fKey.clear();
    // The store's address is part of the key because the indexes mean something only within that
    // store.
    fKey.push_back(Word(&aStore));
    fKey.push_back(static_cast<uint64_t>(aRow.RegionIndexes.Count()));
    for (int32_t r : aRow.RegionIndexes)
        fKey.push_back(static_cast<uint32_t>(r));
    for (const auto& row : aRow.DeltaSets) {
        // Bit 32 marks the head of a row: a row of 3 deltas starts with 0x100000003. The deltas
        // are cast to 32 bits, so even a negative one cannot be taken for a head.
        fKey.push_back(static_cast<uint64_t>(row->Count()) | uint64_t(1) << 32);
        for (int32_t d : *row)
            fKey.push_back(static_cast<uint32_t>(d));
    }
    if (const auto it = fMerged.find(fKey); it != fMerged.end()) {
        aRecord.deltaSetOuterIndex = it->second.first;
        aRecord.deltaSetInnerIndex = it->second.second;
        return;
    }
    // Has to come before the emplace, as it fills in the two indexes that are remembered.
    aStore.MergeVariation(aRow, aRecord);
    fMerged.emplace(fKey, std::make_pair(aRecord.deltaSetOuterIndex, aRecord.deltaSetInnerIndex));
}

void MergeVariationOnce(TItemVariationStore& aStore, const TItemVariationDataSubtable& aRow, TVarValueRecord& aRecord)
{
    if (TVariationSourceMemo* memo = aStore.SourceMemo())
        memo->MergeVariation(aStore, aRow, aRecord);
    else
        aStore.MergeVariation(aRow, aRecord);
}

TVariationSourceMemo& TVariationSourceMemo::OpenOr(const TItemVariationStore& aStore, TVariationSourceMemo& aOwn)
{
    // The result may be aOwn itself, so aOwn has to live as long as anything obtained through it
    // is in use.
    return aStore.SourceMemo() ? *aStore.SourceMemo() : aOwn;
}

// The memo open so far is read before the body replaces it. Nested scopes on one store have to
// close in reverse order, or the wrong memo comes back.
TVariationSourceMemoScope::TVariationSourceMemoScope(TItemVariationStore& aStore)
    : fStore(aStore), fOuter(aStore.SourceMemo())
{
    fStore.SetSourceMemo(&fMemo);
}

// Runs before fMemo is destroyed, so the store is not left pointing at a dead memo. References and
// regions obtained from fMemo end here.
TVariationSourceMemoScope::~TVariationSourceMemoScope() { fStore.SetSourceMemo(fOuter); }

} // namespace vellumite
