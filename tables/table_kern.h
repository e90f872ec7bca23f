#pragma once
// The kerning table ('kern') in the form OpenType defines for Windows fonts: version 0
// with horizontal pairs in one format 0 subtable. Reading takes the pairs of the first
// format 0 subtable and of every class subtable (format 2), whose classes are spread
// into their glyph pairs; subtables it cannot use are skipped with a warning; reading
// never fails.
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TByteCursor;

// An owning list of kerning pairs.
using TKerningPairListNew = std::vector<std::unique_ptr<TKerningPairEx>>;

class TTableKern : public TFontTable {
public:
    static constexpr int kMaxPairs = 65535;

    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'kern'.
    explicit TTableKern(const TTag& aTableTag = TTag("kern"));

    // Sorts a copy of the pairs into key order and writes them; duplicate keys are
    // written as they stand.
    void SaveToStream(TStream& aStream) const override;
    bool IsEmpty() const override { return Count() == 0; }

    int Count() const { return static_cast<int>(fKerningPairListNew.size()); }
    // Does nothing when the table holds kMaxPairs pairs already.
    void AddKerningPairNew(uint16_t aGlyphLeft, uint16_t aGlyphRight, int16_t aKernValue);
    // Raises EListError for an index outside the list.
    TKerningPairEx& Get(int Index) const;
    void Clear();
    // Ascending by left, then right glyph.
    void SortPairs();
    // One pair per key is kept; each removal is reported.
    void RemoveDuplicates();
    // The index of the first pair of the two glyphs, -1 when there is none.
    int KerningPairIndex(uint16_t KerningLeft, uint16_t KerningRight) const;
    void Remove(const TKerningPairEx* TheKerningPair);

    // The pairs that touch a selected glyph: a uint16 count and (left, right, value)
    // records, big-endian, from the last pair to the first.
    void SaveKerningPairsToStream(TStream& StreamData, const std::vector<int32_t>& TheSelectedGlyphList) const;
    // Appends the pairs of such a record.
    void LoadKerningPairsFromStream(TStream& StreamData);

    uint16_t Version = 0;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    // At most this many class pairs of a class subtable are looked at.
    static constexpr int64_t kMaxClassCells = 1 << 20;
    void LoadClassSubtable(TByteCursor& aBytes, int64_t aStart, int64_t aLength);

private:
    TKerningPairListNew fKerningPairListNew;
    bool fPairsAreSorted = true;
};

} // namespace vellumite
