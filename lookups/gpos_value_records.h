#pragma once
// Writing GPOS value records from a positioning item's value layers. Every GPOS
// subtable that carries value records (single and pair adjustment) writes them here.
//
// A record holds, in this order, XPlacement, YPlacement, XAdvance, YAdvance and the
// four device offsets XPlaDevice ... YAdvDevice, each 16 bits, each only when its
// ValueFormat bit is set. The plain fields come from the default master's layer (zero
// when the item has none). A device offset points at a VariationIndex table whose row
// in the font's item variation store holds the field's deltas over the regions in which
// it moves; a field that moves nowhere gets offset 0. Regions, rows and VariationIndex
// tables are shared: equal regions and rows in the store, equal tables through the
// table optimizer. The store is written with GDEF, after GSUB and GPOS.

#include <cstdint>

#include "fontdata/gpos_value_record.h"
#include "lookups/table_optimizer.h"
#include "platform/streams.h"

namespace vellumite {

class TGPOSValueHeaders;
class TGPOSValueLayers;
class TItemVariationStore;

// The ValueFormat bits of the four device offsets (XPlaDevice ... YAdvDevice).
constexpr uint16_t kValueFormatDeviceBits = 0x00F0;

// One value record of aLayers in aFormat at the stream's position; device offsets are
// queued in aOptimizer (placeholders until its ProcessAll). The layers' delta headers are
// asked for only when aFormat has a device bit, once for the whole record, from the memo
// a writer opened on the font's item variation store (else worked out here).
void WriteValueRecord(TStream& aStream, uint16_t aFormat, TGPOSValueLayers& aLayers, TTableOptimizer& aOptimizer);
// The plain fields of aFormat (bits 0x0001 ... 0x0008) of aValue.
void WriteValueFields(TStream& aStream, uint16_t aFormat, const TOTGPOSValue& aValue);
// A zero word for each of the eight low bits of aFormat that is set (device offsets
// included).
void WriteEmptyValueRecord(TStream& aStream, uint16_t aFormat);
// The offset to write for the device member aDevice (vfXPlaDevice ... vfYAdvDevice):
// the deltas of its field in every region of a prepared interpolator's headers that moves it
// go into one row of aStore, and a VariationIndex table naming that row is queued at the
// stream's position; 0 when the field moves in no region.
uint32_t StoreFieldVariation(TStream& aStream, otspec::TValueFormat aDevice, const TGPOSValueHeaders& aHeaders,
                             TItemVariationStore& aStore, TTableOptimizer& aOptimizer);

} // namespace vellumite
