#pragma once
// Anchor tables of the attachment subtables (mark-to-base, mark-to-mark, mark-to-ligature,
// cursive). The coordinates live in the layout model's anchor store, per glyph, anchor
// class, side (base or mark; exit or entry for the cursive class), component and master.
//
// Reading takes formats 1, 2 (the contour point kept with the anchor) and 3; in a variable font
// the VariationIndex tables of format 3 give each master of their regions its own
// coordinates (the masters are made as needed). Other formats keep the coordinates.
//
// Writing queues an anchor in the table optimizer: format 1 (format 2 for an anchor with
// a contour point), or format 3 with a
// VariationIndex table per coordinate that moves in some region of a variable font
// (the deltas go into the font's item variation store, which GDEF writes). A glyph
// without a valid anchor there gets no table (a NULL offset). Equal anchors are shared.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/work_budget.h"
#include "lookups/table_optimizer.h"

namespace vellumite {

class TAnchorClass;
struct TAnchorSetDeltas;
class TOTGPOSAnchorList;
class TVarAnchorSet;
class TVarValueRecord;
class TFontMaster;
class TGlyphContainer;
class TItemVariationStore;
class TOpenTypeFeatureSet;

// Anchor format 3 with its two VariationIndex tables as children (none when that
// coordinate does not move).
class TTableOptimizerAnchorFmt3 : public TTableOptimizerRecursive {
public:
    TTableOptimizerAnchorFmt3() : TTableOptimizerRecursive(false) {}
    const char* ClassName() const override { return "TTableOptimizerAnchorFmt3"; }
    void WriteTable(TStream& aStream) override;
    // Equal coordinates, and each VariationIndex table absent on both or equal bytes.
    bool SameEx(const TTableOptimizerBase& aEntry) const override;
    bool HasSameKey() const override { return true; }
    uint64_t SameKey() const override;

    int16_t fXCoord = 0;
    int16_t fYCoord = 0;
    // The VariationIndex tables' bytes (empty: none) and, once queued, their nodes.
    QByteArray fBytesX;
    QByteArray fBytesY;
    TTableOptimizerBase* fVariationX = nullptr;
    TTableOptimizerBase* fVariationY = nullptr;
};

// The VariationIndex table (outer index, inner index, 0x8000) of the deltas of the
// anchors' x (or y) at aIndex over the regions of an anchor set's headers in which it
// moves, the row stored in aStore (equal rows shared); empty when it moves nowhere.
QByteArray StoreCoordinateVariation(const TAnchorSetDeltas& aDeltas, int32_t aIndex, bool aY,
                                    TItemVariationStore& aStore);

// Whether the model holds what the device table at aDevice says: no hinting deltas
// (DeltaFormat 1 to 3), and a VariationIndex table only in a font with axes (aVariable).
bool DeviceHeld(TByteCursor aDevice, bool aVariable);
// A device table's VariationIndex (outer, inner); false for another device format.
bool ReadVariationIndex(TByteCursor aDevice, TVarValueRecord& aIndex);
// For every tuple of the regions the VariationIndex tables use: its master, found or
// made (one operation of aBudget each), and each table's delta there, in order.
void ForEachVariationMaster(TOpenTypeFeatureSet& aSet, const std::vector<TVarValueRecord>& aIndexes,
                            TWorkBudget& aBudget,
                            const std::function<void(TFontMaster*, const std::vector<int32_t>&)>& aApply);
// The layer of aMaster in the set's layers; a new one starts as a copy of the default
// master's anchors.
TOTGPOSAnchorList& ForceMasterAnchors(TVarAnchorSet& aSet, TFontMaster* aMaster);

// Reads the anchor table at aAnchor's position into the store as the anchor of
// (aGlyph, aClass, side, aComponentIndex) of the default master, and of the masters of
// its regions in a variable font. Each master made spends an operation of aBudget.
void ReadAnchorTable(TByteCursor aAnchor, TOpenTypeFeatureSet& aSet, TGlyphContainer* aGlyph, TAnchorClass* aClass,
                     bool aMark, int32_t aComponentIndex, TWorkBudget& aBudget);

// Queues the anchor of (aGlyph, aClass, side, aIndex) for the offset field at aPosition
// and answers the placeholder to write there; 0 (queueing nothing) when the glyph has no
// valid anchor there.
uint32_t OptStoreAnchorEx(TTableOptimizer& aOptimizer, TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                          TOpenTypeFeatureSet& aSet, const TGlyphContainer* aGlyph, const TAnchorClass* aClass,
                          bool aMark, int32_t aIndex);
// The same as the child of a node that writes its offset field itself; nullptr for none.
TTableOptimizerBase* QueueAnchorChild(TTableOptimizer& aOptimizer, TOpenTypeFeatureSet& aSet,
                                      const TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark,
                                      int32_t aIndex);

} // namespace vellumite
