#pragma once
// The mapping from a glyph (or any item) to the outer and inner index of its deltas
// in an item variation store, as HVAR and VVAR carry it, and the value records of an
// MVAR table.

#include <cstdint>
#include <memory>

#include "designspace/variation_metrics.h"
#include "platform/genericlist.h"
#include "platform/streams.h"
#include "variations/item_variation_store.h"

namespace vellumite {

// Position = the map index; the records belong to their creator.
class TDeltaSetIndexMap : public TList<TVarValueRecord*> {
public:
    // Drops trailing entries equal to the one before them (a reader repeats the last
    // entry for every higher index); the first entry always stays.
    void TrimTrailingDuplicates();
    // Trims, then writes the smallest entry form. More than 65535 entries are
    // written in the form with a 32-bit count.
    void SaveToStream(TStream& aStream);
};

// The number of significant bits of v (0 for 0).
int32_t BitCount(uint32_t v);

class TMVValueRecords : public TObjectList<TMVValueRecord> {
public:
    // Ascending by the tag's big-endian value, the order MVAR requires.
    void SortByTag();
};

} // namespace vellumite
