/*
 * Holds either a borrowed layer or an owned interpolated one, and stores named locations in a
 * stream. Both setters go through Release, so fLayer and fOwnsLayer change together and the
 * destructor can rely on the flag. Copying a holder shares a borrowed layer but builds a new
 * interpolated one, so two holders don't own the same object. The location list is independent of
 * the holder and writes and reads its fields in one fixed order.
 */
#include "designspace/layer_instance.h"

#include "fontdata/stream_helper.h"

namespace vellumite {

// ---- TBaseLayerInstance

TBaseLayerInstance::~TBaseLayerInstance() { Release(); }

// Resetting both fields leaves a second call, such as the one from the destructor, nothing to
// delete.
void TBaseLayerInstance::Release()
{
    if (fOwnsLayer)
        delete fLayer;
    fLayer = nullptr;
    fOwnsLayer = false;
}

void TBaseLayerInstance::SetLayer(TBaseLayer* aLayer)
{
    // This test comes before the same-pointer check, so passing the holder's own interpolated
    // layer still builds a fresh copy and deletes the old object.
    if (aLayer && aLayer->LayerType() == ltInterpolated) {
        SetInstance(aLayer->Tuple());
        return;
    }
    if (aLayer == fLayer)
        return;
    Release();
    fLayer = aLayer;
}

void TBaseLayerInstance::SetInstance(const TVarTuple& aTuple)
{
    // The tuple may belong to the layer being released.
    auto layer = std::make_unique<TLayerInterpolated>(aTuple);
    Release();
    fLayer = layer.release();
    fOwnsLayer = true;
}

void TBaseLayerInstance::Assign(const TBaseLayerInstance& aSource)
{
    if (&aSource == this)
        return;
    if (aSource.fOwnsLayer)
        SetInstance(aSource.fLayer->Tuple());
    else
        SetLayer(aSource.fLayer);
}

bool TBaseLayerInstance::Matches(const TBaseLayer* aLayer) const
{
    if (!aLayer || !fLayer)
        return aLayer == fLayer;
    if (aLayer->LayerType() != fLayer->LayerType())
        return false;
    if (fLayer->LayerType() == ltInterpolated)
        return fLayer->Tuple().Equals(aLayer->Tuple());
    return aLayer == fLayer;
}

void TBaseLayerInstance::AddVariationAxis(int32_t aIndex)
{
    if (fOwnsLayer)
        fLayer->AddVariationAxis(aIndex);
}

void TBaseLayerInstance::DeleteVariationAxis(int32_t aIndex)
{
    if (fOwnsLayer)
        fLayer->DeleteVariationAxis(aIndex);
}

void TBaseLayerInstance::MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo)
{
    if (fOwnsLayer)
        fLayer->MoveVariationAxis(aIndexFrom, aIndexTo);
}

// ---- TDSLocation

TAxisValue* TDSLocation::AddAxisValue(const TTag& aTag, double aValue)
{
    auto item = std::make_unique<TAxisValue>(aTag, aValue);
    TAxisValue* result = item.get();
    Add(std::move(item));
    return result;
}

TAxisValue* TDSLocation::FindAxis(const TTag& aTag) const
{
    for (const auto& v : *this)
        if (v->Tag == aTag)
            return v.get();
    return nullptr;
}

void TDSLocation::SaveToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteString(fName);
    h.WriteInteger(Count());
    for (const auto& v : *this) {
        h.WriteTag(v->Tag);
        h.WriteDouble(v->Value);
    }
}

void TDSLocation::LoadFromStream(TStream& aStream)
{
    TStreamHelper h(aStream);
    fName = h.ReadString();
    const int32_t count = h.ReadCount(12);
    for (int32_t i = 0; i < count; ++i) {
        // The tag needs its own statement because C++ doesn't fix the order in which call
        // arguments are evaluated, and the tag comes first in the stream.
        const TTag tag = h.ReadTag();
        AddAxisValue(tag, h.ReadDouble());
    }
}

} // namespace vellumite
