#pragma once
// The base of every GPOS lookup and every GPOS lookup subtable of the layout model.
// Being a TAbstractGPOSLookup is what makes a lookup report itself as GPOS, so the
// layout-table reader and writer route it to the GPOS table. The subtable base gives the
// positioning subtables the shared writers of OpenType value records (single and pair
// adjustment write every value record through them).

#include <cstdint>

#include "layout/lookup_base.h"
#include "layout/lookup_subtables.h"
#include "lookups/gpos_value_records.h"

namespace vellumite {

class TAbstractGPOSLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
    bool IsGPOS() const override { return true; }
    bool IsGSUB() const override { return false; }
};

class TAbstractGPOSLookupSub : public TAbstractFeatureSetLookupSub {
public:
    using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;

protected:
    // One value record of aLayers in aFormat at the stream's position (device offsets
    // queued in aOptimizer); see lookups/gpos_value_records.h.
    static void WriteValueRecord(TStream& aStream, uint16_t aFormat, TGPOSValueLayers& aLayers,
                                 TTableOptimizer& aOptimizer) {
        vellumite::WriteValueRecord(aStream, aFormat, aLayers, aOptimizer);
    }
    static void WriteValueFields(TStream& aStream, uint16_t aFormat, const TOTGPOSValue& aValue) {
        vellumite::WriteValueFields(aStream, aFormat, aValue);
    }
    // Zero words for every bit of aFormat (pair classes that carry no value).
    static void WriteEmptyValueRecord(TStream& aStream, uint16_t aFormat) {
        vellumite::WriteEmptyValueRecord(aStream, aFormat);
    }
};

} // namespace vellumite
