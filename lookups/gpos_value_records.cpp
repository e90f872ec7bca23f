/*
 * Writes a value record front to back in one pass: the plain fields, then an offset for each
 * device bit. For such an offset the field's nonzero deltas are gathered into a row for the font's
 * variation store, and the table optimizer is told the stream position at which the offset stands.
 * Formats without device bits touch neither the store nor the optimizer.
 */
#include "lookups/gpos_value_records.h"

#include <algorithm>

#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "layout/gpos_value_layers.h"
#include "variations/gpos_value_interpolator.h"
#include "variations/item_variation_store.h"
#include "variations/variation_source_memo.h"

namespace vellumite {

namespace {

// Both arrays follow the field order of the record and the writers loop over them, so reordering
// one would move fields in the written data.
constexpr otspec::TValueFormat kValueFields[] = {vfXPlacement, vfYPlacement, vfXAdvance, vfYAdvance};
constexpr otspec::TValueFormat kDeviceFields[] = {vfXPlaDevice, vfYPlaDevice, vfXAdvDevice, vfYAdvDevice};

} // namespace

void WriteValueFields(TStream& aStream, uint16_t aFormat, const TOTGPOSValue& aValue) {
    TStreamByteWriter w(aStream);
    // Fields that are not in the format leave no gap: 0x0005 writes XPlacement and XAdvance next
    // to each other, four bytes in all.
    for (otspec::TValueFormat field : kValueFields)
        if (aFormat & ValueFormatBit(field)) w.I16(aValue.ValueByFormat(field));
}

void WriteEmptyValueRecord(TStream& aStream, uint16_t aFormat) {
    TStreamByteWriter w(aStream);
    w.Zeros(ValueRecordSize(aFormat));
}

uint32_t StoreFieldVariation(TStream& aStream, otspec::TValueFormat aDevice, const TGPOSValueHeaders& aHeaders,
                             TItemVariationStore& aStore, TTableOptimizer& aOptimizer) {
    // Most fields of a font's value records do not vary: they are answered before the
    // scratch row is made.
    if (std::none_of(aHeaders.begin(), aHeaders.end(),
                     [&](const auto& aHeader) { return aHeader->GetSingleValue(aDevice) != 0; }))
        return 0;
    TItemVariationDataSubtable scratch;
    TDeltaSet* deltas = scratch.AddDeltaSet();
    for (const auto& header : aHeaders) {
        const int32_t delta = header->GetSingleValue(aDevice);
        // Skipped before either list grows, which keeps RegionIndexes and deltas parallel: deltas
        // of 0, 12 and -5 in three headers give two region indexes and the row 12, -5.
        if (delta == 0) continue;
        scratch.RegionIndexes.Add(aStore.ForceRegion(*header));
        deltas->Add(delta);
    }
    if (scratch.RegionIndexes.Count() == 0) return 0;
    TVarValueRecord record;
    MergeVariationOnce(aStore, scratch, record);
    // The position passed is that of the offset field itself, so the caller must call this before
    // it writes the field.
    return aOptimizer.OptStoreVariationIndex(aStream, aStream.Position(), ofuint16, record);
}

void WriteValueRecord(TStream& aStream, uint16_t aFormat, TGPOSValueLayers& aLayers, TTableOptimizer& aOptimizer) {
    const TGPOSValueLayerMasterPrimary* defaultLayer = aLayers.DefaultMaster();
    WriteValueFields(aStream, aFormat, defaultLayer ? defaultLayer->Value() : TOTGPOSValue());
    if ((aFormat & kValueFormatDeviceBits) == 0) return;
    TFontContainer& font = aLayers.FontContainer();
    TItemVariationStore& store = font.ItemVariationStore();
    // Has to outlive headers, which may refer into it when no memo is open on the store.
    TVariationSourceMemo own;
    const TGPOSValueHeaders& headers = TVariationSourceMemo::OpenOr(store, own).ValueHeaders(&font.VariationAxes(), aLayers);
    TStreamByteWriter w(aStream);
    for (otspec::TValueFormat device : kDeviceFields)
        if (aFormat & ValueFormatBit(device))
            w.U16(StoreFieldVariation(aStream, device, headers, store, aOptimizer), "deviceOffset");
}

} // namespace vellumite
