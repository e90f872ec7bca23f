/*
 * Keeps one positioning value per font master and moves these values between the model, binary
 * GPOS records and project streams. Methods that change values report it to TLayoutModelStamp
 * first, even when they then find nothing to do. Reading a binary record sets the default layer,
 * adds the masters its variation data names, levels all layers to the default and only then adds
 * the deltas. The format bits come from comparing each layer with the default one.
 */
#include "layout/gpos_value_layers.h"

#include <array>

#include "fontdata/byte_cursor.h"
#include "fontdata/stream_helper.h"
#include "fontdata/work_budget.h"
#include "font/font_container.h"
#include "layout/model_stamp.h"
#include "variations/item_variation_store.h"

namespace vellumite {

namespace {

constexpr std::array<otspec::TValueFormat, 4> kFields = {vfXPlacement, vfYPlacement, vfXAdvance, vfYAdvance};
constexpr uint16_t kVariationIndexFormat = 0x8000;

} // namespace

TGPOSValueLayers::TGPOSValueLayers(TCustomFontFeatureSet* aFeatureSet)
    : TGPOSValueLayersBase(aFeatureSet->Owner()->FontMasters()), fFeatureSet(aFeatureSet)
{
}

TGPOSValueLayers::~TGPOSValueLayers()
{
    // The layer in place goes while its storage is still a member.
    Clear();
}

std::unique_ptr<TGPOSValueLayerMasterPrimary> TGPOSValueLayers::NewLayer(TFontMaster* aMaster)
{
    // The storage inside the object holds one layer at a time; while it is taken, further layers
    // come from the heap.
    if (fInPlaceTaken)
        return std::make_unique<TGPOSValueLayerMasterPrimary>(aMaster);
    return std::unique_ptr<TGPOSValueLayerMasterPrimary>(
        TGPOSValueLayerMasterPrimary::MakeIn(fInPlace, fInPlaceTaken, aMaster));
}

TFontContainer& TGPOSValueLayers::FontContainer() const { return *fFeatureSet->Owner(); }

TFontMaster* TGPOSValueLayers::DefaultFontMaster()
{
    if (TFontMaster* master = fFontMasters->DefaultMaster())
        return master;
    return fFontMasters->AddDefault();
}

void TGPOSValueLayers::LayersToDefault()
{
    TLayoutModelStamp::Changed();
    const TGPOSValueLayerMasterPrimary* d = DefaultMaster();
    if (!d)
        return;
    // A copy, because the loop also assigns to the default layer itself.
    const TOTGPOSValue value = d->Value();
    for (const auto& layer : *this)
        layer->Value().Assign(value);
}

void TGPOSValueLayers::ClearValues()
{
    TLayoutModelStamp::Changed();
    for (const auto& layer : *this)
        layer->Value().Clear();
}

void TGPOSValueLayers::SetEmpty()
{
    TLayoutModelStamp::Changed();
    Clear();
    AddMaster(DefaultFontMaster());
}

bool TGPOSValueLayers::AllEmpty() const
{
    for (const auto& layer : *this)
        if (!layer->Value().Empty())
            return false;
    return true;
}

uint16_t TGPOSValueLayers::GetValueFormats() const
{
    const TGPOSValueLayerMasterPrimary* d = DefaultMaster();
    if (!d)
        return 0;
    const TOTGPOSValue& v = d->Value();
    // With a default XAdvance of -20 and another layer at -35, both the XAdvance bit and its
    // device bit are set; with 0 and 10 only the device bit is.
    uint16_t bits = v.ValueFormats();
    // A static font's item holds the default layer alone.
    for (const auto& layer : *this) {
        if (layer.get() == d)
            continue;
        const TOTGPOSValue& l = layer->Value();
        if (l.XPlacement() != v.XPlacement()) bits |= ValueFormatBit(vfXPlaDevice);
        if (l.YPlacement() != v.YPlacement()) bits |= ValueFormatBit(vfYPlaDevice);
        if (l.XAdvance() != v.XAdvance()) bits |= ValueFormatBit(vfXAdvDevice);
        if (l.YAdvance() != v.YAdvance()) bits |= ValueFormatBit(vfYAdvDevice);
    }
    return bits;
}

bool TGPOSValueLayers::AnyValueFormat() const
{
    const TGPOSValueLayerMasterPrimary* d = DefaultMaster();
    if (!d) return false;
    if (!d->Value().Empty()) return true;
    // All zero at the default: a field has a format where some layer is not zero.
    for (const auto& layer : *this)
        if (!layer->Value().Empty()) return true;
    return false;
}

bool TGPOSValueLayers::Matches(const TGPOSValueLayers& aOther) const
{
    if (Count() != aOther.Count())
        return false;
    // Layers are compared by position, so the same layers in another order do not match. Locations
    // are compared instead of masters, which lets items of two fonts match.
    for (int32_t i = 0; i < Count(); ++i) {
        const TGPOSValueLayerMasterPrimary& a = *Items(i);
        const TGPOSValueLayerMasterPrimary& b = *aOther.Items(i);
        if (!a.BaseLayer()->Tuple().Equals(b.BaseLayer()->Tuple()) || !a.Value().Matches(b.Value()))
            return false;
    }
    return true;
}

void TGPOSValueLayers::Assign(const TGPOSValueLayers& aOther)
{
    TLayoutModelStamp::Changed();
    // Clearing first would destroy the source when a list is assigned to itself.
    if (&aOther == this)
        return;
    Clear();
    TFontMaster* master = nullptr;
    if (aOther.fFeatureSet == fFeatureSet) {
        for (const auto& layer : aOther)
            if (fFontMasters->FindByLayer(layer->Master(), master))
                ForceMaster(master, false)->Value().Assign(layer->Value());
    } else if (fFontMasters->Count() == 1 && aOther.FontMasters()->Count() == 1 && aOther.Count() == 1) {
        // With one master on each side the names need not agree.
        ForceMaster(DefaultFontMaster(), false)->Value().Assign(aOther.Items(0)->Value());
    } else {
        for (const auto& layer : aOther)
            if (layer->Master() && fFontMasters->FindByName(layer->Master()->Name(), master))
                ForceMaster(master, false)->Value().Assign(layer->Value());
    }
}

TOTGPOSValue TGPOSValueLayers::ReadValueFields(TByteCursor& aCursor, uint16_t aFormat,
                                               std::array<uint16_t, 4>* aDeviceOffsets)
{
    TOTGPOSValue value;
    // The record holds all values first and then all device offsets, both in the order of kFields.
    // A format with the XAdvance and XAdvDevice bits takes 2 + 2 = 4 bytes.
    for (otspec::TValueFormat f : kFields)
        if (aFormat & ValueFormatBit(f))
            value.SetValueByFormat(f, aCursor.I16());
    for (size_t k = 0; k < kFields.size(); ++k)
        if (aFormat & ValueFormatBit(DeviceOf(kFields[k]))) {
            // Read even when the caller does not want it, so that the cursor ends behind the
            // record.
            const uint16_t offset = aCursor.U16();
            if (aDeviceOffsets) (*aDeviceOffsets)[k] = offset;
        }
    return value;
}

bool TGPOSValueLayers::PointsAtVariationIndex(TByteCursor aParent, const std::array<uint16_t, 4>& aDeviceOffsets)
{
    // The format is the third 16-bit field, 4 bytes in, in Device and VariationIndex tables alike,
    // so it can be tested before the kind of table is known.
    for (const uint16_t offset : aDeviceOffsets)
        if (offset != 0 && aParent.U16At(offset + 4) == kVariationIndexFormat)
            return true;
    return false;
}

void TGPOSValueLayers::ReadValueRecord(TByteCursor& aCursor, TByteCursor aParent, uint16_t aFormat,
                                       TWorkBudget* aBudget)
{
    TLayoutModelStamp::Changed();
    Clear();
    std::array<uint16_t, 4> deviceOffsets{};
    const TOTGPOSValue value = ReadValueFields(aCursor, aFormat, &deviceOffsets);
    AddMaster(DefaultFontMaster())->Value().Assign(value);

    TFontContainer& font = FontContainer();
    if (!font.IsVariable())
        return;
    const TItemVariationStore& store = font.ItemVariationStore();
    // Two passes: all masters are made first, because a layer added after some deltas would lack
    // them, and LayersToDefault would wipe deltas already added.
    TVarValValueRecordList records;
    for (size_t k = 0; k < kFields.size(); ++k) {
        const uint16_t offset = deviceOffsets[k];
        if (offset == 0)
            continue;
        const uint16_t outer = aParent.U16At(offset);
        const uint16_t inner = aParent.U16At(offset + 2);
        if (aParent.U16At(offset + 4) != kVariationIndexFormat)
            continue;
        auto record = std::make_unique<TVarValValueRecord>();
        record->deltaSetOuterIndex = outer;
        record->deltaSetInnerIndex = inner;
        record->ValueFormat = DeviceOf(kFields[k]);
        records.Add(std::move(record));
        TVarTupleRefs tuples;
        store.ApplicableTuples(outer, tuples);
        // The budget is charged before the master is made, for each tuple of each field, even if
        // an earlier field already made that master.
        for (const TVarTuple* tuple : tuples) {
            if (aBudget && !aBudget->Spend(1))
                throw EReadError(QStringLiteral("The variations of a GPOS value record need more masters than the data allows"));
            TVarTuple location(*tuple);
            ForceMaster(fFontMasters->ForceMaster(location, false), false);
        }
    }
    // Layers just made start from the default value, to which the deltas are relative.
    LayersToDefault();
    for (const auto& record : records)
        for (const auto& layer : *this) {
            const int32_t delta =
                store.GetDelta(layer->BaseLayer()->Tuple(), record->deltaSetOuterIndex, record->deltaSetInnerIndex);
            if (delta == 0)
                continue;
            const otspec::TValueFormat field = FieldOfDevice(record->ValueFormat);
            // A default XAdvance of 500 and a delta of -30 at a layer's location give 470 there.
            // The sum is formed in 64 bits so that it cannot overflow before it is clamped to the
            // field's range.
            layer->Value().SetValueByFormat(field, ClampToValueField(int64_t(layer->Value().ValueByFormat(field)) + delta));
        }
}

void TGPOSValueLayers::LoadFromStreamZX13(TStream& aStream)
{
    TLayoutModelStamp::Changed();
    TOTGPOSValue value;
    value.LoadFromStreamZX14(aStream);
    AddMaster(DefaultFontMaster())->Value().Assign(value);
}

void TGPOSValueLayers::LoadFromStreamZX14(TStream& aStream)
{
    TLayoutModelStamp::Changed();
    Clear();
    TStreamHelper h(aStream);
    // Each record takes at least 12 bytes: the position and four 16-bit values.
    const int32_t count = h.ReadCount(4 + 4 * 2);
    for (int32_t i = 0; i < count; ++i) {
        // The position counts in the master list, so the masters must be in place before the
        // layers are read.
        TFontMaster* master = fFontMasters->Items(h.ReadInteger());
        TOTGPOSValue value;
        value.LoadFromStreamZX14(aStream);
        ForceMaster(master, false)->Value().Assign(value);
    }
}

void TGPOSValueLayers::SaveToStreamZX14(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (const auto& layer : *this) {
        h.WriteInteger(layer->Master()->ItemIndex());
        layer->Value().SaveToStreamZX14(aStream);
    }
}

} // namespace vellumite
