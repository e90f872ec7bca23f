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
    const int32_t innerBits = std::max(BitCount(maxInner), 1);
    const int32_t entrySize = (outerBits + innerBits - 1) / 8 + 1;
    const bool wide = Count() > 65535;
    std::vector<uint8_t> bytes;
    bytes.push_back(wide ? 1 : 0);
    bytes.push_back(static_cast<uint8_t>(((entrySize - 1) << 4) + (innerBits - 1)));
    if (wide)
        AppendU32(bytes, static_cast<uint32_t>(Count()));
    else
        AppendU16(bytes, static_cast<uint32_t>(Count()));
    for (const TVarValueRecord* r : *this) {
        const uint32_t value = (uint32_t(r->deltaSetOuterIndex) << innerBits) + r->deltaSetInnerIndex;
        for (int32_t b = entrySize - 1; b >= 0; --b)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
    }
    WriteBytes(aStream, bytes);
}

void TMVValueRecords::SortByTag()
{
    std::vector<std::unique_ptr<TMVValueRecord>> records;
    while (Count() > 0)
        records.push_back(Extract(0));
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a->valueTag.Value() < b->valueTag.Value(); });
    for (auto& r : records)
        Add(std::move(r));
}

} // namespace vellumite
