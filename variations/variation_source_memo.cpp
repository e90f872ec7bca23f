#include "variations/variation_source_memo.h"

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
    aKey.push_back((aLayer.Ignore() ? 1u : 0u) | (master && master->Enabled() ? 2u : 0u));
}

template <typename TLayers> void StartKey(std::vector<uint64_t>& aKey, const TVariationAxes* aAxes, const TLayers& aLayers)
{
    aKey.clear();
    aKey.push_back(Word(aAxes));
    aKey.push_back(Word(aLayers.FontMasters()->DefaultMaster()));
    aKey.push_back(static_cast<uint64_t>(aLayers.Count()));
}

uint64_t Pack16(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return uint64_t(uint16_t(a)) | uint64_t(uint16_t(b)) << 16 | uint64_t(uint16_t(c)) << 32 | uint64_t(uint16_t(d)) << 48;
}

} // namespace

size_t TVariationSourceMemo::TKeyHash::operator()(const TKey& aKey) const
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ aKey.size();
    for (uint64_t w : aKey) {
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    return static_cast<size_t>(h ^ (h >> 31));
}

template <typename TInterpolator, typename THeaders, typename TLayers>
const THeaders& TVariationSourceMemo::Find(TMap<THeaders>& aMap, const TVariationAxes* aAxes, TLayers& aLayers)
{
    if (const auto it = aMap.find(fKey); it != aMap.end())
        return *it->second;
    TInterpolator interpolator(aAxes, aLayers);
    interpolator.Prepare();
    auto headers = std::make_unique<THeaders>(nullptr);
    THeaders& prepared = interpolator.Headers();
    while (prepared.Count() > 0)
        headers->Add(prepared.Extract(0));
    return *aMap.emplace(fKey, std::move(headers)).first->second;
}

const TGPOSValueHeaders& TVariationSourceMemo::ValueHeaders(const TVariationAxes* aAxes, TGPOSValueLayersBase& aLayers)
{
    StartKey(fKey, aAxes, aLayers);
    for (const auto& layer : aLayers) {
        AppendLayer(fKey, *layer);
        const TOTGPOSValue& v = layer->Value();
        fKey.push_back(Pack16(v.XPlacement(), v.YPlacement(), v.XAdvance(), v.YAdvance()));
    }
    return Find<TGPOSValueInterpolator>(fValues, aAxes, aLayers);
}

const TAnchorVariationHeadersEx& TVariationSourceMemo::AnchorHeaders(const TVariationAxes* aAxes,
                                                                     TVarAnchorLayersBase& aLayers)
{
    StartKey(fKey, aAxes, aLayers);
    for (const auto& layer : aLayers) {
        AppendLayer(fKey, *layer);
        const TOTGPOSAnchorList& anchors = layer->Anchors();
        fKey.push_back(static_cast<uint64_t>(anchors.Count()));
        // A missing entry and a NULL one both read as no anchor; locked anchors do not
        // move where the interpolator predicts.
        for (const auto& anchor : anchors)
            fKey.push_back(anchor ? Pack16(anchor->XCoord(), anchor->YCoord(), anchor->IsNULL() ? 1 : 0,
                                           anchor->Flags().Raw()) | uint64_t(1) << 63
                                  : 0);
    }
    return Find<TAnchorLayerInterpolator>(fAnchors, aAxes, aLayers);
}

TVariationSourceMemoScope::TVariationSourceMemoScope(TItemVariationStore& aStore)
    : fStore(aStore), fOuter(aStore.SourceMemo())
{
    fStore.SetSourceMemo(&fMemo);
}

TVariationSourceMemoScope::~TVariationSourceMemoScope() { fStore.SetSourceMemo(fOuter); }

} // namespace vellumite
