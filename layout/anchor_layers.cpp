/*
 * Keeps one anchor set's variants for the masters of a font and moves them between sets, fonts and
 * the project stream. Copies pair masters by index, because two fonts hold different master
 * objects, while the component comparison pairs them by pointer. Both copy routines share one
 * lookup that turns a source layer into its counterpart here. Gathering single anchors into one
 * set relies on a call order: component 0 has to come first, since it empties the list.
 */
#include "layout/anchor_layers.h"

#include <algorithm>

#include "fontdata/stream_helper.h"
#include "font/font_container.h"

namespace vellumite {

namespace {

// The position of a layer's master in its own font's master list.
int32_t MasterPosition(const TVarAnchorLayerPrimary& aLayer, const TFontMasters& aMasters)
{
    return aMasters.IndexOf(aLayer.Master());
}

} // namespace

TVarAnchorLayers::TVarAnchorLayers(TCustomFontFeatureSet* aFeatureSet)
    : TVarAnchorLayersBase(aFeatureSet->Owner()->FontMasters()), fFeatureSet(aFeatureSet)
{
}

TVarAnchorLayers::~TVarAnchorLayers() = default;

std::unique_ptr<TVarAnchorLayerInstance> TVarAnchorLayers::EmptyInstance(const TBaseLayer& aLayer)
{
    return std::make_unique<TVarAnchorLayerInstance>(
        std::unique_ptr<TVarAnchorLayerMaster>(std::make_unique<TVarAnchorLayerInterpolated>(aLayer.Tuple())));
}

TVarAnchorLayerPrimary* TVarAnchorLayers::Reinterpolate(TFontMaster* aMaster)
{
    TVarAnchorLayerPrimary* layer = FindByLayer(aMaster);
    if (!layer)
        return TVarAnchorLayersBase::Reinterpolate(aMaster);
    // A stored layer answers for its own master, so the refill asks the interpolator
    // directly, with the layer left out of its masters.
    struct TIgnoreScope {
        // The destructor clears the flag even when the interpolation raises; a layer left ignored
        // would be missing from later interpolations.
        TVarAnchorLayerPrimary& fLayer;
        ~TIgnoreScope() { fLayer.SetIgnore(false); }
    } scope{*layer};
    layer->SetIgnore(true);
    TVarAnchorLayerInterpolated computed(aMaster->Tuple());
    // The result goes into a temporary layer, so an exception here leaves the stored anchors as
    // they were.
    PreparedInterpolator()->Generate(computed);
    layer->Anchors().Assign(computed.Anchors());
    return layer;
}

void TVarAnchorLayers::CollectMasters(TFontMasterReferenceList& aMasters) const
{
    for (const auto& layer : *this)
        aMasters.AddUnique(layer->Master());
}

TVarAnchorLayerPrimary* TVarAnchorLayers::LayerAtPositionOf(const TVarAnchorLayerPrimary& aSource)
{
    // A missing master, or one without an owning list, gives -1, which the lookup below rejects
    // like an index past the end. A source master at index 2 maps to index 2 here, even if the two
    // masters sit at different locations.
    const TFontMasters* sourceMasters = aSource.Master() ? aSource.Master()->Owner() : nullptr;
    const int32_t position = sourceMasters ? MasterPosition(aSource, *sourceMasters) : -1;
    return ForceMaster(fFontMasters->Items(position), false);  // raises beyond this font's masters
}

void TVarAnchorLayers::Assign(const TVarAnchorLayers& aSource)
{
    if (&aSource == this)
        return;
    // Clearing comes before the lookups that can raise. Copying layers for masters 0, 1 and 2, in
    // that order, into a font with two masters leaves the first two layers filled and then raises.
    Clear();
    for (const auto& source : aSource)
        LayerAtPositionOf(*source)->Anchors().Assign(source->Anchors());
}

void TVarAnchorLayers::AssignToComponent(const TVarAnchorLayers& aSource, int32_t aComponentIndex)
{
    if (&aSource == this)
        return;
    if (aComponentIndex == 0)
        Clear();
    // A source layer without anchors neither makes a layer here nor touches an existing one.
    for (const auto& source : aSource)
        if (!source->Anchors().IsEmpty())
            LayerAtPositionOf(*source)->Anchors().ForceAnchor(aComponentIndex)->Assign(*source->Anchors().Items(0));
}

void TVarAnchorLayers::LockAnchors(bool aLock)
{
    for (const auto& layer : *this)
        layer->Anchors().LockAnchors(aLock);
}

void TVarAnchorLayers::RemoveInheritedAnchors()
{
    for (const auto& layer : *this)
        layer->Anchors().RemoveInheritedAnchors();
}

void TVarAnchorLayers::ReferenceAnchor(int32_t aComponentIndex)
{
    for (const auto& layer : *this)
        layer->Anchors().ReferenceAnchor(aComponentIndex);
}

void TVarAnchorLayers::ClearReferences()
{
    for (const auto& layer : *this)
        layer->Anchors().ClearReferences();
}

void TVarAnchorLayers::ClearInternalFlags()
{
    for (const auto& layer : *this)
        layer->Anchors().ClearInternalFlags();
}

bool TVarAnchorLayers::SameEx(const TVarAnchorLayers& aOther) const
{
    if (Count() != aOther.Count())
        return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!Items(i)->Anchors().Matches(aOther.Items(i)->Anchors()))
            return false;
    return true;
}

bool TVarAnchorLayers::MatchesComponent(const TVarAnchorLayers& aOther, int32_t aComponentIndex) const
{
    // An empty list has a maximum of 0, so it does not match even another empty list.
    if (MaxComponents() != 1 || !aOther.ContainsAnchor(aComponentIndex))
        return false;
    TFontMasterReferenceList masters;
    CollectMasters(masters);
    aOther.CollectMasters(masters);
    for (TFontMaster* master : masters) {
        const TVarAnchorLayerPrimary* mine = FindByLayer(master);
        const TVarAnchorLayerPrimary* theirs = aOther.FindByLayer(master);
        const TOTGPOSAnchor* a = mine ? mine->Anchors().FindAnchor(0) : nullptr;
        const TOTGPOSAnchor* b = theirs ? theirs->Anchors().FindAnchor(aComponentIndex) : nullptr;
        // The first test is true when just one side has the anchor; two missing anchors count as
        // equal and the loop goes on.
        if (!a != !b || (a && !a->Matches(*b)))
            return false;
    }
    return true;
}

bool TVarAnchorLayers::ContainsAnchor(int32_t aComponentIndex) const
{
    return std::any_of(begin(), end(), [&](const auto& layer) { return layer->Anchors().ValidAnchor(aComponentIndex); });
}

int32_t TVarAnchorLayers::MaxComponents() const
{
    int32_t most = 0;
    for (const auto& layer : *this)
        most = std::max(most, layer->Anchors().Count());
    return most;
}

void TVarAnchorLayers::Compact()
{
    // Runs backwards because a deletion shifts the later layers down: going forwards, deleting
    // layer 1 would move layer 2 into its place and skip it.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        Items(i)->Anchors().Compact();
        if (Items(i)->Anchors().IsEmpty())
            Delete(i);
    }
}

void TVarAnchorLayers::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (const auto& layer : *this) {
        h.WriteInteger(MasterPosition(*layer, *fFontMasters));
        layer->Anchors().SaveToStreamZX14(aStream);
    }
}

void TVarAnchorLayers::LoadFromStreamZX14(TStream& aStream)
{
    Clear();
    TStreamHelper h(aStream);
    // A layer takes at least 8 bytes, 4 for the master position and 4 for its anchor list. With 20
    // bytes left, a count of 3 needs 24 and is refused before any layer is made.
    const int32_t count = h.ReadCount(4 + 4);
    for (int32_t i = 0; i < count; ++i) {
        TFontMaster* master = fFontMasters->Items(h.ReadInteger());
        ForceMaster(master, false)->Anchors().LoadFromStreamZX14(aStream);
    }
}

} // namespace vellumite
