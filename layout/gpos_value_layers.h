#pragma once
// The value layers of one positioning item (a single adjustment, either record of a
// pair adjustment), bound to the layout model of a font: one value record per font
// master, in the order they were added, at most one per master. The font document
// supplies the masters, the variation axes and the item variation store. Finding,
// forcing, interpolating and deleting layers come from the per-master layer list
// (variations/gpos_value_interpolator.h); this class adds what the layout model does
// with them: the ValueFormat the writer needs, comparison and copies between items and
// fonts, the project records and the reading of a binary value record.
//
// Project records (little-endian): the current record is an int32 count, then per
// layer the int32 position of its master in the font's master list and the four int16
// values (XPlacement, YPlacement, XAdvance, YAdvance); the older record is one value
// record alone, for the default master. Reading raises EReadError when the record ends
// early or its count cannot fit the bytes left, and the list's range error
// (EArgumentOutOfRangeException) for a master position the font does not have; what
// was read before stays read.
//
// Binary value records (GPOS subtables) are read through a raising byte cursor: a
// record or VariationIndex table that is not within the bytes raises EReadError.
// Device tables of other formats are skipped. The masters a variable font's value
// record needs (one per region tuple of its variation data) are created as needed,
// each costing one operation of the reader's work budget; when the budget is spent
// the reading raises EReadError rather than go on creating masters.

#include <array>
#include <cstdint>
#include <memory>

#include "designspace/variation_metrics.h"
#include "fontdata/gpos_value_record.h"
#include "font/font_feature_set.h"
#include "platform/genericlist.h"
#include "platform/streams.h"
#include "variations/gpos_value_interpolator.h"

namespace vellumite {

class TByteCursor;
class TFontContainer;
class TItemVariationStore;
class TWorkBudget;

// Where the deltas of one varying field of a value record are: a VariationIndex table's
// outer and inner index, and the device member that named it.
class TVarValValueRecord : public TVarValueRecord {
public:
    otspec::TValueFormat ValueFormat = vfXPlaDevice;
};

class TVarValValueRecordList : public TObjectList<TVarValValueRecord> {};

class TGPOSValueLayers : public TGPOSValueLayersBase {
public:
    // aFeatureSet: the layout model whose font the layers belong to (not owned).
    explicit TGPOSValueLayers(TCustomFontFeatureSet* aFeatureSet);
    ~TGPOSValueLayers() override;

    TCustomFontFeatureSet* FeatureSet() const { return fFeatureSet; }
    TFontContainer& FontContainer() const;

    // Every value := the default layer's value.
    void LayersToDefault();
    // Every value := 0.
    void ClearValues();
    // One zero layer for the font's default master, nothing else.
    void SetEmpty();
    // Every value is empty (so an empty list too).
    bool AllEmpty() const;
    // The ValueFormat bits of the default value's fields that are not 0, plus the
    // device bit of every field in which some layer differs from the default value.
    uint16_t GetValueFormats() const;
    // GetValueFormats() != 0, answered at the first field that has a format.
    bool AnyValueFormat() const;
    // Same count and, layer by layer, equal locations and matching values.
    bool Matches(const TGPOSValueLayers& aOther) const;
    // Copies aOther's layers: by master within one font, the single value between two
    // single-master fonts, otherwise by master name (layers of masters without a
    // namesake are dropped).
    void Assign(const TGPOSValueLayers& aOther);

    // A binary value record of aFormat at aCursor, which moves past it. Device offsets
    // count from aParent's first byte (the parent subtable). In a variable font the
    // VariationIndex tables add a layer per master of their regions; aBudget (if given)
    // bounds the masters and layers that may be made.
    void ReadValueRecord(TByteCursor& aCursor, TByteCursor aParent, uint16_t aFormat, TWorkBudget* aBudget = nullptr);
    // The value fields of a binary value record of aFormat at aCursor, which moves past the
    // whole record; its device offsets go to aDeviceOffsets (by field) when given. A
    // static font's record is these values alone.
    static TOTGPOSValue ReadValueFields(TByteCursor& aCursor, uint16_t aFormat,
                                        std::array<uint16_t, 4>* aDeviceOffsets = nullptr);
    // Whether a device offset of a record (0: none) points at a VariationIndex table of
    // aParent: the tables whose deltas ReadValueRecord adds in a variable font. Raises as
    // the cursor does where the table lies outside aParent.
    static bool PointsAtVariationIndex(TByteCursor aParent, const std::array<uint16_t, 4>& aDeviceOffsets);

    // The older record: one value appended for the default master (nothing cleared).
    void LoadFromStreamZX13(TStream& aStream);
    // The current record; the list is cleared first.
    void LoadFromStreamZX14(TStream& aStream);
    void SaveToStreamZX14(TStream& aStream) const;

protected:
    // The first layer made while the storage below is free goes there: a static font's
    // item needs no memory of its own for its one layer.
    std::unique_ptr<TGPOSValueLayerMasterPrimary> NewLayer(TFontMaster* aMaster) override;

private:
    // The font's default master, made when the font has none yet.
    TFontMaster* DefaultFontMaster();

    TCustomFontFeatureSet* fFeatureSet;
    bool fInPlaceTaken = false;
    alignas(TGPOSValueLayerMasterPrimary) unsigned char fInPlace[sizeof(TGPOSValueLayerMasterPrimary)];
};

} // namespace vellumite
