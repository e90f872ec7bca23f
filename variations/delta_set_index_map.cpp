/*
 * Writes an index map with the narrowest entries that hold its indexes, and sorts value records by
 * tag. SaveToStream trims the list itself before it measures the largest indexes, so the map it is
 * called on can come out shorter.
 */
#include "variations/delta_set_index_map.h"

#include <algorithm>
#include <vector>

#include "variations/byte_cursor.h"

namespace vellumite {

int32_t BitCount(uint32_t v)
{
    int32_t n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

void TDeltaSetIndexMap::TrimTrailingDuplicates()
{
    while (Count() > 1 && Items(Count() - 1)->EqualIndexes(*Items(Count() - 2)))
        Delete(Count() - 1);
}

void TDeltaSetIndexMap::SaveToStream(TStream& aStream)
{
    TrimTrailingDuplicates();
    uint32_t maxOuter = 0;
    uint32_t maxInner = 0;
    for (const TVarValueRecord* r : *this) {
        maxOuter = std::max<uint32_t>(maxOuter, r->deltaSetOuterIndex);
        maxInner = std::max<uint32_t>(maxInner, r->deltaSetInnerIndex);
    }
    const int32_t outerBits = BitCount(maxOuter);
    // The format byte stores innerBits - 1, so at least one bit is needed even when every inner
    // index is 0.
    const int32_t innerBits = std::max(BitCount(maxInner), 1);
    // Rounds the bits up to whole bytes. A largest outer index of 2 (2 bits) and inner index of
    // 300 (9 bits) take 11 bits, so 2 bytes, and the record (2, 300) is written as (2 << 9) + 300
    // = 1324.
    const int32_t entrySize = (outerBits + innerBits - 1) / 8 + 1;
    const bool wide = Count() > 65535;
    std::vector<uint8_t> bytes;
    TByteWriter w(bytes);
    w.U8(wide ? uint8_t{1} : uint8_t{0});
    w.U8(((entrySize - 1) << 4) + (innerBits - 1), "entryFormat");
    if (wide)
        w.U32(Count(), "mapCount");
    else
        w.U16(Count(), "mapCount");
    for (const TVarValueRecord* r : *this)
        w.UN((uint64_t(r->deltaSetOuterIndex) << innerBits) + r->deltaSetInnerIndex, entrySize, "map entry");
    AppendBytes(aStream, bytes.data(), bytes.size());
}

void TMVValueRecords::SortByTag()
{
    std::vector<std::unique_ptr<TMVValueRecord>> records;
    while (Count() > 0)
        records.push_back(Extract(0));
    // The sort is stable, so records with equal tags keep their order.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a->valueTag.Value() < b->valueTag.Value(); });
    for (auto& r : records)
        Add(std::move(r));
}

} // namespace vellumite
