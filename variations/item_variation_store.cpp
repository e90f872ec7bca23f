/*
 * Holds deltas as integer rows over lists of region indexes, turns an outer and inner index pair
 * into an interpolated delta, and reads and writes the store's binary form. Rows arrive from a
 * stream, one at a time through MergeVariation, which gives out the index pair at once, or as
 * collected entries that ProcessCollectedEntries places and packs together. A column of a subtable
 * belongs to the region index at the same position, so code that moves or inserts one must do the
 * same to the other. Packing moves row objects between subtables without copying them, because
 * entries remember their row by address and get their index pair last.
 */
#include "variations/item_variation_store.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "fontdata/font_data_types.h"
#include "fontdata/warning_collector.h"
#include "platform/exception.h"
#include "fontdata/work_budget.h"
#include "variations/byte_cursor.h"

namespace vellumite {

namespace {
// Rows any store may read besides two per byte of the table.
constexpr int64_t kRowBudgetBase = 131072;
} // namespace

namespace {

// The top bit of the word count field. Set, the leading columns take 32 bits and the others 16;
// clear, they take 16 and 8. The low 15 bits hold the number of leading columns.
constexpr uint16_t kLongWords = 0x8000;

constexpr auto FitsInt8 = [](int64_t v) { return v >= -128 && v <= 127; };
constexpr auto FitsInt16 = [](int64_t v) { return v >= -32768 && v <= 32767; };

// 1 + the last column holding a value that fails aFits; 0 when none does.
template <typename Fits> int32_t LastWideColumn(const TDeltaSets& aRows, Fits aFits)
{
    // Each row is searched from its end and no further down than the result so far, since a wide
    // value in an earlier column cannot change the answer. Rows [1, 300, 2] and [400, 1, 1] with
    // FitsInt8 give 2.
    int32_t result = 0;
    for (const auto& row : aRows)
        for (int32_t c = row->Count() - 1; c >= result; --c)
            if (!aFits(row->Items(c))) {
                result = c + 1;
                break;
            }
    return result;
}

// True when no row holds a value in column aIndex that fails aFits. A row too short to have the
// column counts as fitting, and so does an empty list.
template <typename Fits> bool ColumnFits(const TDeltaSets& aRows, int32_t aIndex, Fits aFits)
{
    for (const auto& row : aRows)
        if (aIndex < row->Count() && !aFits(row->Items(aIndex)))
            return false;
    return true;
}

// The text goes both to the store's own list, which Load empties at its start, and to the shared
// collector.
void Warn(QStringList& aWarnings, const QString& aText)
{
    aWarnings << aText;
    TWarningCollector::Add(aText);
}

} // namespace

// --- regions ----------------------------------------------------------------------

int32_t TVariationRegionList::FindEqualRegion(const TVariationRegion& aVariationRegion) const
{
    // The first equal region wins. ForceRegion relies on this search to keep the list free of
    // duplicates.
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->EqualsEx(aVariationRegion))
            return i;
    return -1;
}

void TVariationRegionList::LoadFromStream(TStream& aStream, int32_t aAxesCount)
{
    ReadThroughCursor(aStream, [&](TByteCursor& c) { Load(c, aAxesCount); }, kVariationDataShortRead);
}

// Appends to the list without clearing it, so a caller that wants only the stream's regions clears
// first, as TItemVariationStore::Load does. When the axis count differs from aAxesCount nothing is
// added and nothing is thrown; the store issues the warning for that case itself.
void TVariationRegionList::Load(TByteCursor& c, int32_t aAxesCount)
{
    const int32_t axisCount = c.U16();
    const int32_t regionCount = c.U16();
    if (axisCount != aAxesCount)
        return;
    // The product is formed in 64 bits, since two 16-bit counts can multiply to more than 32 bits
    // hold. Six bytes are three 2-byte numbers: start, peak and end on one axis.
    c.CheckRange(int64_t(regionCount) * axisCount, 6);
    for (int32_t r = 0; r < regionCount; ++r) {
        auto region = std::make_unique<TVariationRegion>();
        for (int32_t a = 0; a < axisCount; ++a) {
            region->StartTuple().Add(F2Dot14ToDouble(c.U16()));
            region->PeakTuple().Add(F2Dot14ToDouble(c.U16()));
            region->EndTuple().Add(F2Dot14ToDouble(c.U16()));
        }
        Add(std::move(region));
    }
}

// Without axes the length of the first region's peak stands for the axis count, and an empty list
// gives 0. The store sizes the region list with this same method, so both must agree on the count.
int32_t TVariationRegionList::AxisCount(const TVariationAxes* aVariationAxes) const
{
    if (aVariationAxes)
        return aVariationAxes->Used();
    return Count() > 0 ? Items(0)->PeakTuple().Count() : 0;
}

void TVariationRegionList::SaveToStream(TStream& aStream, const TVariationAxes* aVariationAxes) const
{
    const int32_t axisCount = AxisCount(aVariationAxes);
    if (Count() > 65535 || axisCount > 65535)
        throw EWriteError(QStringLiteral("Too many variation regions (%1) for the store").arg(Count()));
    // The whole list is built in memory and appended at the end, so a region with the wrong number
    // of values throws before any byte of the list reaches the stream.
    std::vector<uint8_t> bytes;
    TByteWriter w(bytes);
    w.U16(axisCount, "axisCount");
    w.U16(Count(), "regionCount");
    for (const auto& region : *this) {
        if (region->StartTuple().Count() != axisCount || region->PeakTuple().Count() != axisCount ||
            region->EndTuple().Count() != axisCount)
            throw EWriteError(QStringLiteral("A variation region does not have one value per axis"));
        for (int32_t a = 0; a < axisCount; ++a) {
            w.F2Dot14(region->StartTuple()[a]);
            w.F2Dot14(region->PeakTuple()[a]);
            w.F2Dot14(region->EndTuple()[a]);
        }
    }
    AppendBytes(aStream, bytes.data(), bytes.size());
}

// --- rows -------------------------------------------------------------------------

int32_t TDeltaSet::CalcShortDeltaCount() const
{
    // One more than the index of the last value outside 8 bits, not the number of such values: [3,
    // 200, 5] gives 2, because the wide columns of a stored row must form a leading block.
    for (int32_t c = Count() - 1; c >= 0; --c)
        if (!FitsInt8(Items(c)))
            return c + 1;
    return 0;
}

// Makes new row objects, so the addresses that entries hold in fConnectedDeltaSet never refer to
// the copy. aOther must be another list, since this one is emptied first.
void TDeltaSets::Assign(const TDeltaSets& aOther)
{
    Clear();
    for (const auto& row : aOther) {
        auto copy = std::make_unique<TDeltaSet>();
        copy->Assign(*row);
        Add(std::move(copy));
    }
}

// Rows are compared position by position, so the same rows in another order do not match.
bool TDeltaSets::Matches(const TDeltaSets& aOther) const
{
    if (Count() != aOther.Count())
        return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!Items(i)->Matches(*aOther.Items(i)))
            return false;
    return true;
}

bool TDeltaSets::AllZero() const
{
    for (const auto& row : *this)
        if (!row->AllZero())
            return false;
    return true;
}

bool TDeltaSets::IndexFitsInINT8(int32_t aIndex) const { return ColumnFits(*this, aIndex, FitsInt8); }

int32_t TDeltaSets::CalcShortDeltaCount() const { return LastWideColumn(*this, FitsInt8); }

// Counts the columns in which some row needs more than 8 bits, wherever they stand. This is the
// leading block that remains once Optimize has moved the narrow columns back: rows [1, 300, 2]
// give 1 here, but 2 from CalcShortDeltaCount. The first row sets the number of columns.
int32_t TDeltaSets::CalcOptimizedShortDeltaCount() const
{
    const int32_t columns = Count() > 0 ? Items(0)->Count() : 0;
    int32_t n = 0;
    for (int32_t c = 0; c < columns; ++c)
        if (!IndexFitsInINT8(c))
            ++n;
    return n;
}

// Compares, column by column, whether the new row and the first row fit 8 bits. With a first row
// [300, 4], the row [-200, 9] passes and [5, 900] does not, as it would widen the second column
// for all rows. A column the new row lacks counts as wide. An empty list accepts any row.
bool TDeltaSets::AddDeltaSetMaintainsOptimizedShortDeltaCount(const TDeltaSet& aDeltaSet) const
{
    if (Count() == 0)
        return true;
    const TDeltaSet& first = *Items(0);
    for (int32_t c = 0; c < first.Count(); ++c) {
        const bool other = c < aDeltaSet.Count() && FitsInt8(aDeltaSet[c]);
        if (FitsInt8(first[c]) != other)
            return false;
    }
    return true;
}

// Gives each row a 0 at aIndex and shifts the later values right. The caller must insert the
// matching region index at the same position, or the later columns would be read against the wrong
// regions.
void TDeltaSets::InsertZero(int32_t aIndex)
{
    for (const auto& row : *this)
        row->Insert(aIndex, 0);
}

// One value beyond 16 bits is enough to switch the whole subtable to the 32 and 16 bit widths, as
// the flag is stored once per subtable.
bool TDeltaSets::NeedsLongWords() const
{
    for (const auto& row : *this)
        for (int32_t v : *row)
            if (!FitsInt16(v))
                return true;
    return false;
}

// --- subtables ----------------------------------------------------------------------

void TItemVariationDataSubtable::Clear()
{
    RegionIndexes.Clear();
    DeltaSets.Clear();
}

void TItemVariationDataSubtable::Assign(const TItemVariationDataSubtable& aSource)
{
    Clear();
    RegionIndexes.Assign(aSource.RegionIndexes);
    DeltaSets.Assign(aSource.DeltaSets);
}

// The subtable keeps ownership; the returned row is empty and stays at its address when it later
// moves to another subtable.
TDeltaSet* TItemVariationDataSubtable::AddDeltaSet() { return DeltaSets.Items(DeltaSets.Add(std::make_unique<TDeltaSet>())); }

int32_t TItemVariationDataSubtable::FindEqualSet(const TIntegerList& aSet) const
{
    for (int32_t i = 0; i < DeltaSets.Count(); ++i)
        if (DeltaSets.Items(i)->Matches(aSet))
            return i;
    return -1;
}

bool TItemVariationDataSubtable::Same(const TItemVariationDataSubtable& aOther) const
{
    return RegionIndexes.Matches(aOther.RegionIndexes) && DeltaSets.Matches(aOther.DeltaSets);
}

// Takes over aOther's rows when its regions appear in the same order among this subtable's. The
// work is done on copies, so a false result leaves both subtables as they were. Own regions [0, 2,
// 5] and other regions [0, 5] with the row [7, -3]: region 2 is missing at position 1, so it is
// inserted there and the row becomes [7, 0, -3]. A zero delta adds nothing, whatever the region's
// scalar.
bool TItemVariationDataSubtable::Merge(const TItemVariationDataSubtable& aOther)
{
    TIntegerList regions;
    regions.Assign(aOther.RegionIndexes);
    TDeltaSets rows;
    rows.Assign(aOther.DeltaSets);
    for (int32_t k = 0; k < RegionIndexes.Count(); ++k) {
        if (k < regions.Count() && regions[k] == RegionIndexes[k])
            continue;
        if (k > regions.Count())
            return false;
        regions.Insert(k, RegionIndexes[k]);
        rows.InsertZero(k);
    }
    // Regions left over or in another order show up here: own [0, 5] and other [5, 0] end as [0,
    // 5, 0], which does not match.
    if (!regions.Matches(RegionIndexes))
        return false;
    while (rows.Count() > 0)
        DeltaSets.Add(rows.Extract(0));
    return true;
}

// Moves the columns that fit the narrower width behind the wide ones, so that the leading wide
// block is as short as it can be. The region index and the value in each row move together, which
// leaves the interpolated sums unchanged.
void TItemVariationDataSubtable::Optimize()
{
    const bool longWords = DeltaSets.NeedsLongWords();
    int32_t p = 0;
    // Each original column is looked at once. A narrow one goes to the end and the next slides
    // into position p, so p advances only past wide ones. Narrow, wide, narrow (a, B, c) becomes
    // (B, c, a), then p steps over B, then c moves and the result is (B, a, c); both kinds keep
    // their order.
    for (int32_t visited = 0; visited < RegionIndexes.Count(); ++visited) {
        const bool small = longWords ? ColumnFits(DeltaSets, p, FitsInt16) : DeltaSets.IndexFitsInINT8(p);
        if (!small) {
            ++p;
            continue;
        }
        const int32_t region = RegionIndexes[p];
        RegionIndexes.Delete(p);
        RegionIndexes.Add(region);
        for (const auto& row : DeltaSets) {
            if (p >= row->Count())
                continue;
            const int32_t v = row->Items(p);
            row->Delete(p);
            row->Add(v);
        }
    }
}

namespace {

// The bytes of a subtable of aRegions columns and aRows rows of which aWide columns need
// the wider of the two widths (32 bits with long words, else 16).
int32_t SubtableSize(int32_t aRegions, int32_t aWide, int32_t aRows, bool aLongWords)
{
    // The 6 bytes are the three 16-bit counts at the front; rows over no regions take no room.
    // With 3 regions, 1 of them wide, and 10 rows the size is 6 + 6 + 20 + 20 = 52 bytes, or 6 + 6
    // + 40 + 40 = 92 with long words.
    if (aRegions == 0)
        return 6;
    const int32_t narrow = aRegions - aWide;
    return aLongWords ? 6 + 2 * aRegions + 4 * aWide * aRows + 2 * narrow * aRows
                      : 6 + 2 * aRegions + 2 * aWide * aRows + narrow * aRows;
}

} // namespace

// The size Encode would reach after Optimize, worked out without reordering anything. Before
// Optimize the encoded size can be larger, because narrow columns standing in front of a wide one
// are then stored wide.
int32_t TItemVariationDataSubtable::OptimizedSubtableSize() const
{
    const int32_t r = RegionIndexes.Count();
    if (r == 0)
        return 6;
    const int32_t i = DeltaSets.Count();
    if (DeltaSets.NeedsLongWords()) {
        int32_t w = 0;
        for (int32_t c = 0; c < r; ++c)
            if (!ColumnFits(DeltaSets, c, FitsInt16))
                ++w;
        return SubtableSize(r, w, i, true);
    }
    return SubtableSize(r, DeltaSets.CalcOptimizedShortDeltaCount(), i, false);
}

void TItemVariationDataSubtable::LoadFromStream(TStream& aStream)
{
    ReadThroughCursor(aStream, [&](TByteCursor& c) { Load(c); }, kVariationDataShortRead);
}

void TItemVariationDataSubtable::Load(TByteCursor& c)
{
    Clear();
    const int32_t itemCount = c.U16();
    const uint16_t wordField = c.U16();
    const int32_t regionCount = c.U16();
    const bool longWords = wordField & kLongWords;
    const int32_t wordCount = wordField & 0x7FFF;
    // The word columns are the first of the region columns, so there cannot be more of them;
    // otherwise the count of narrow columns below would be negative.
    if (wordCount > regionCount)
        throw EReadError(QStringLiteral("Item variation data has %1 word columns of %2").arg(wordCount).arg(regionCount));
    c.CheckRange(regionCount, 2);
    for (int32_t r = 0; r < regionCount; ++r)
        RegionIndexes.Add(c.U16());
    // With 3 regions and 1 word column a row takes 2 + 2 = 4 bytes, or 4 + 4 = 8 with long words.
    const int64_t rowSize = int64_t(wordCount) * (longWords ? 4 : 2) + int64_t(regionCount - wordCount) * (longWords ? 2 : 1);
    c.CheckRange(itemCount, rowSize);
    for (int32_t i = 0; i < itemCount; ++i) {
        auto row = std::make_unique<TDeltaSet>();
        std::vector<int32_t> values(static_cast<size_t>(regionCount));
        // The values of a row are stored wide columns first, in the order of RegionIndexes, so the
        // position alone decides the width to read.
        for (int32_t k = 0; k < regionCount; ++k) {
            if (k < wordCount)
                values[static_cast<size_t>(k)] = longWords ? c.I32() : c.I16();
            else
                values[static_cast<size_t>(k)] = longWords ? c.I16() : c.I8();
        }
        for (int32_t v : values)
            row->Add(v);
        DeltaSets.Add(std::move(row));
    }
}

void TItemVariationDataSubtable::Encode(std::vector<uint8_t>& aBytes) const
{
    const int32_t regionCount = RegionIndexes.Count();
    if (DeltaSets.Count() > 65535 || regionCount > 65535)
        throw EWriteError(QStringLiteral("Item variation data of %1 rows over %2 regions does not fit its counts")
                              .arg(DeltaSets.Count()).arg(regionCount));
    // The format stores no row length, so a row of another length would shift every row after it.
    for (const auto& row : DeltaSets)
        if (row->Count() != regionCount)
            throw EWriteError(QStringLiteral("A delta row has %1 values for %2 regions").arg(row->Count()).arg(regionCount));
    const bool longWords = DeltaSets.NeedsLongWords();
    // The leading block ends at the last column that needs the wider type, so narrow columns
    // before it are written wide as well. Running Optimize beforehand keeps these to none; the
    // output is correct either way.
    const int32_t wordCount = longWords ? LastWideColumn(DeltaSets, FitsInt16) : DeltaSets.CalcShortDeltaCount();
    TByteWriter w(aBytes);
    w.U16(DeltaSets.Count(), "itemCount");
    w.U16(wordCount | (longWords ? kLongWords : 0), "wordDeltaCount");
    w.U16(regionCount, "regionIndexCount");
    for (int32_t r : RegionIndexes) {
        if (r < 0 || r > 65535)
            throw EWriteError(QStringLiteral("Region index %1 does not fit 16 bits").arg(r));
        w.U16(r, "regionIndex");
    }
    for (const auto& row : DeltaSets)
        for (int32_t k = 0; k < regionCount; ++k) {
            const int32_t v = row->Items(k);
            if (longWords && k < wordCount)
                w.I32(v);
            else if (longWords || k < wordCount)
                w.I16(v, "delta");
            else
                w.I8(v, "delta");
        }
}

void TItemVariationDataSubtable::SaveToStream(TStream& aStream) const
{
    std::vector<uint8_t> bytes;
    Encode(bytes);
    AppendBytes(aStream, bytes.data(), bytes.size());
}

// --- packing entries ----------------------------------------------------------------

TItemVariationOptimizeEntry::TItemVariationOptimizeEntry() : fValueRecord(std::make_unique<TVarValueRecord>()) {}

TItemVariationOptimizeEntry::~TItemVariationOptimizeEntry() = default;

// The region and its delta move together, so the entry's meaning stays the same. A region that the
// entry lacks, or that is already first, changes nothing. PrepareEntries calls this repeatedly to
// sort: the region moved last ends up first.
void TItemVariationOptimizeEntry::MoveRegionToFront(int32_t aRegion)
{
    const int32_t i = fRegionIndexes.IndexOf(aRegion);
    if (i <= 0)
        return;
    fRegionIndexes.Delete(i);
    fRegionIndexes.Insert(0, aRegion);
    if (i < fDeltaSet.Count()) {
        const int32_t d = fDeltaSet[i];
        fDeltaSet.Delete(i);
        fDeltaSet.Insert(0, d);
    }
}

// Looks the region up by its index value, not by column, so the answer does not depend on the
// order the entry's regions are in at the time. An absent region gives false.
bool TItemVariationOptimizeEntry::NeedsWordDelta(int32_t aRegion) const
{
    const int32_t i = fRegionIndexes.IndexOf(aRegion);
    return i >= 0 && i < fDeltaSet.Count() && !FitsInt8(fDeltaSet[i]);
}

// --- subtable list ------------------------------------------------------------------

int32_t TItemVariationDataSubtables::FindEqualRegion(const TIntegerList& aRegionIndexes) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->RegionIndexes.Matches(aRegionIndexes))
            return i;
    return -1;
}

// Both ends of the range are included. A negative start is raised to 0 and an end past the list
// stops at its last subtable.
int32_t TItemVariationDataSubtables::FindEqualSubtable(const TItemVariationDataSubtable& aOther, int32_t aIndexStart,
                                                        int32_t aIndexEnd) const
{
    if (aIndexEnd < aIndexStart)
        return -1;
    for (int32_t i = std::max(aIndexStart, 0); i <= aIndexEnd && i < Count(); ++i)
        if (Items(i)->Same(aOther))
            return i;
    return -1;
}

// Wants the same regions in the same order and a similar leading wide block: the counts are halved
// before comparison, so 2 and 3 go together while 1 and 2 do not. Only aOther's first row is
// measured, which is the one row MergeVariation places.
int32_t TItemVariationDataSubtables::FindOptimalOuterIndex(const TItemVariationDataSubtable& aOther) const
{
    const int32_t own = aOther.DeltaSets.Count() > 0 ? aOther.DeltaSets.Items(0)->CalcShortDeltaCount() : 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TItemVariationDataSubtable& s = *Items(i);
        if (s.RegionIndexes.Matches(aOther.RegionIndexes) && s.DeltaSets.CalcShortDeltaCount() / 2 == own / 2)
            return i;
    }
    return -1;
}

// Stricter than FindOptimalOuterIndex: the entry must need the wider type in exactly the columns
// where the subtable's first row does. Adding rows this way keeps each new subtable uniform in its
// widths until MergeSubtables weighs what joining different ones saves.
int32_t TItemVariationDataSubtables::FindByOuterIndexAndShortDeltaCount(const TItemVariationOptimizeEntry& aEntry) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        const TItemVariationDataSubtable& s = *Items(i);
        if (s.RegionIndexes.Matches(aEntry.fRegionIndexes) &&
            s.DeltaSets.AddDeltaSetMaintainsOptimizedShortDeltaCount(aEntry.fDeltaSet))
            return i;
    }
    return -1;
}

namespace {

// What the size of a merge of two subtables depends on, taken once per subtable: which
// columns fit 8 and 16 bits over all rows. Valid only for a subtable whose rows each
// hold one value per region (Uniform); others are merged on a copy to be measured.
struct TSubtableColumns {
    // When a row of another length is met the scan stops and the flags below are incomplete, so
    // MergedSize must test Uniform before it uses them.
    bool Uniform = true;
    bool LongWords = false;
    int32_t Rows = 0;
    int32_t Size = 0;
    // One flag per region column, 1 while every row's value fits that width.
    std::vector<uint8_t> Fits8, Fits16;

    explicit TSubtableColumns(const TItemVariationDataSubtable& aSubtable)
        : Rows(aSubtable.DeltaSets.Count()), Size(aSubtable.OptimizedSubtableSize())
    {
        const int32_t regions = aSubtable.RegionIndexes.Count();
        Fits8.assign(static_cast<size_t>(regions), 1);
        Fits16.assign(static_cast<size_t>(regions), 1);
        for (const auto& row : aSubtable.DeltaSets) {
            if (row->Count() != regions) {
                Uniform = false;
                return;
            }
            for (int32_t c = 0; c < regions; ++c) {
                const int32_t v = row->Items(c);
                if (!FitsInt8(v)) Fits8[static_cast<size_t>(c)] = 0;
                if (!FitsInt16(v)) {
                    Fits16[static_cast<size_t>(c)] = 0;
                    LongWords = true;
                }
            }
        }
    }
};

// The optimised size of aA after taking over aB's rows (TItemVariationDataSubtable::Merge),
// or -1 when aB's regions are not a subsequence of aA's, without merging: aB's rows
// gain zeros in the columns of the regions they lack, which fit any width.
int32_t MergedSize(const TItemVariationDataSubtable& aA, const TSubtableColumns& aColumnsA,
                   const TItemVariationDataSubtable& aB, const TSubtableColumns& aColumnsB)
{
    if (!aColumnsA.Uniform || !aColumnsB.Uniform) {
        TItemVariationDataSubtable merged;
        merged.Assign(aA);
        return merged.Merge(aB) ? merged.OptimizedSubtableSize() : -1;
    }
    // Walks aA's regions once and steps through aB's on each match. Regions [0, 1, 3] take in [0,
    // 3], while for [3, 0] the walk ends with 0 still unmatched and gives -1. A column is narrow
    // in the merged subtable only if it is narrow in both, and the width in question is 16 bits as
    // soon as either side has long words.
    const int32_t r = aA.RegionIndexes.Count();
    const int32_t rb = aB.RegionIndexes.Count();
    const bool longWords = aColumnsA.LongWords || aColumnsB.LongWords;
    const std::vector<uint8_t>& fitsA = longWords ? aColumnsA.Fits16 : aColumnsA.Fits8;
    const std::vector<uint8_t>& fitsB = longWords ? aColumnsB.Fits16 : aColumnsB.Fits8;
    int32_t next = 0;
    int32_t w = 0;
    for (int32_t k = 0; k < r; ++k) {
        bool fits = fitsA[static_cast<size_t>(k)] != 0;
        if (next < rb && aB.RegionIndexes[next] == aA.RegionIndexes[k]) {
            fits = fits && fitsB[static_cast<size_t>(next)] != 0;
            ++next;
        }
        if (!fits) ++w;
    }
    if (next != rb) return -1;
    return SubtableSize(r, w, aColumnsA.Rows + aColumnsB.Rows, longWords);
}

} // namespace

// Repeatedly joins the pair of subtables that saves the most bytes until no join saves any. Each
// round removes one subtable, so the loop ends. The columns vector runs parallel to the list and
// must be changed along with it. Subtables shift position here, so index pairs may be taken only
// afterwards.
void TItemVariationDataSubtables::MergeSubtables()
{
    std::vector<TSubtableColumns> columns;
    columns.reserve(static_cast<size_t>(Count()));
    for (const auto& subtable : *this) columns.emplace_back(*subtable);
    for (;;) {
        int32_t bestGain = 0;
        int32_t bestI = -1;
        int32_t bestJ = -1;
        for (int32_t i = 0; i < Count(); ++i)
            for (int32_t j = 0; j < Count(); ++j) {
                if (i == j)
                    continue;
                const TSubtableColumns& ci = columns[static_cast<size_t>(i)];
                const TSubtableColumns& cj = columns[static_cast<size_t>(j)];
                const int32_t merged = MergedSize(*Items(i), ci, *Items(j), cj);
                if (merged < 0)
                    continue;
                // The 4 is the subtable's offset in the store header, which a join saves once.
                // Regions [0, 1] with 10 small rows take 30 bytes and [0] with 5 small rows 13;
                // joined they take 6 + 4 + 30 = 40, so the gain is 34 + 17 - 44 = 7. Of equal
                // gains the first pair found stays.
                const int32_t gain = (ci.Size + 4) + (cj.Size + 4) - (merged + 4);
                if (gain > bestGain) {
                    bestGain = gain;
                    bestI = i;
                    bestJ = j;
                }
            }
        if (bestI < 0)
            return;
        TItemVariationDataSubtable& a = *Items(bestI);
        TItemVariationDataSubtable& b = *Items(bestJ);
        // MergedSize has shown that b's regions are a subsequence of a's, so inserting the missing
        // ones makes both lists equal. It is b that survives, with its own rows first.
        for (int32_t k = 0; k < a.RegionIndexes.Count(); ++k) {
            if (k < b.RegionIndexes.Count() && b.RegionIndexes[k] == a.RegionIndexes[k])
                continue;
            b.RegionIndexes.Insert(k, a.RegionIndexes[k]);
            b.DeltaSets.InsertZero(k);
        }
        // Rows are handed over as objects, not copied, since entries point at them. Equal rows are
        // not folded here, for each may have entries of its own.
        while (a.DeltaSets.Count() > 0)
            b.DeltaSets.Add(a.DeltaSets.Extract(0));
        columns[static_cast<size_t>(bestJ)] = TSubtableColumns(b);
        columns.erase(columns.begin() + bestI);
        Delete(bestI);
    }
}

// Merging has to come first: it needs the regions of two subtables in a common order, and Optimize
// reorders the regions of each subtable by its own values.
void TItemVariationDataSubtables::MergeAndOptimize()
{
    MergeSubtables();
    for (const auto& subtable : *this)
        subtable->Optimize();
}

// Compares the tuples by value but keeps only the pointer, so the tuple must outlive the list.
void TVarTupleRefs::AddUnique(const TVarTuple* aTuple)
{
    for (const TVarTuple* t : *this)
        if (t->Equals(*aTuple))
            return;
    Add(aTuple);
}

// --- the store ----------------------------------------------------------------------

TItemVariationStore::TItemVariationStore()
    : fVariationRegionList(std::make_unique<TVariationRegionList>()),
      fItemVariationDataSubtables(std::make_unique<TItemVariationDataSubtables>()),
      fItemVariationOptimizeEntries(std::make_unique<TItemVariationOptimizeEntries>())
{
}

TItemVariationStore::~TItemVariationStore() = default;

// Returns the index of an equal region or appends a copy. Appending leaves the indexes given out
// earlier valid.
int32_t TItemVariationStore::ForceRegion(const TVariationRegion& aVariationRegion)
{
    const int32_t i = fVariationRegionList->FindEqualRegion(aVariationRegion);
    if (i >= 0)
        return i;
    auto region = std::make_unique<TVariationRegion>();
    region->Assign(aVariationRegion);
    return fVariationRegionList->Add(std::move(region));
}

// Adds up, over the row's columns, the region's scalar at aTuple times the delta: scalars 0.5 and
// 1 with deltas 40 and -6 give 14. The pair 0xFFFF, 0xFFFF means no variation and gives 0. Indexes
// that point at no subtable, row or region contribute 0 instead of failing, which also covers
// subtables emptied by Load.
double TItemVariationStore::GetDeltaValue(const TVarTuple& aTuple, int32_t aDeltaOuter, int32_t aDeltaInner) const
{
    if (aDeltaOuter == 0xFFFF && aDeltaInner == 0xFFFF)
        return 0;
    if (!fItemVariationDataSubtables->ValidIndex(aDeltaOuter))
        return 0;
    const TItemVariationDataSubtable& subtable = *fItemVariationDataSubtables->Items(aDeltaOuter);
    if (!subtable.DeltaSets.ValidIndex(aDeltaInner))
        return 0;
    const TDeltaSet& row = *subtable.DeltaSets.Items(aDeltaInner);
    double sum = 0;
    for (int32_t c = 0; c < subtable.RegionIndexes.Count() && c < row.Count(); ++c) {
        const int32_t r = subtable.RegionIndexes[c];
        if (!fVariationRegionList->ValidIndex(r))
            continue;
        sum += fVariationRegionList->Items(r)->CalcAxisScalar(aTuple, false) * row[c];
    }
    return sum;
}

int32_t TItemVariationStore::GetDelta(const TVarTuple& aTuple, int32_t aDeltaOuter, int32_t aDeltaInner) const
{
    // Clamped, never wrapped, for sums beyond 32 bits.
    return RoundVariationValue(GetDeltaValue(aTuple, aDeltaOuter, aDeltaInner));
}

void TItemVariationStore::Apply(TFontMaster& aFontMaster, const TMVValueRecord& aValueRecord) const
{
    const int32_t d = GetDelta(aFontMaster.Tuple(), aValueRecord.deltaSetOuterIndex, aValueRecord.deltaSetInnerIndex);
    if (d == 0)
        return;
    // The metric stops at the ends of its range rather than wrapping around.
    TVariationMetrics& metrics = aFontMaster.Metrics();
    // Added in 64 bits, so the sum cannot overflow before it is clamped. With a value of INT32_MAX
    // - 5 and a delta of 20, the metric moves by 5.
    const int64_t value = metrics.Value(aValueRecord.valueTag);
    const int64_t target = std::clamp<int64_t>(value + d, INT32_MIN, INT32_MAX);
    if (target != value)
        metrics.ProcessDelta(aValueRecord.valueTag, static_cast<int32_t>(target - value));
}

// Adds the start, peak and end tuples of the subtable's regions, each distinct location once. The
// pointers lead into the store's own regions and are valid only as long as those exist.
void TItemVariationStore::ApplicableTuples(int32_t aDeltaOuter, TVarTupleRefs& aVarTupleList) const
{
    if (!fItemVariationDataSubtables->ValidIndex(aDeltaOuter))
        return;
    for (int32_t r : fItemVariationDataSubtables->Items(aDeltaOuter)->RegionIndexes) {
        if (!fVariationRegionList->ValidIndex(r))
            continue;
        const TVariationRegion& region = *fVariationRegionList->Items(r);
        aVarTupleList.AddUnique(&region.StartTuple());
        aVarTupleList.AddUnique(&region.PeakTuple());
        aVarTupleList.AddUnique(&region.EndTuple());
    }
}

// Places the first row of S at once and writes its index pair into aValueRecord; further rows of S
// are not looked at. The pair is a position, so it holds only while subtables are not merged
// afterwards, as ProcessCollectedEntries does.
void TItemVariationStore::MergeVariation(const TItemVariationDataSubtable& S, TVarValueRecord& aValueRecord)
{
    // Nothing to vary is stored as the pair 0xFFFF, 0xFFFF, which GetDeltaValue answers with 0,
    // and takes no room in the store.
    if (S.RegionIndexes.Count() == 0 || S.DeltaSets.Count() == 0 || S.DeltaSets.Items(0)->AllZero()) {
        aValueRecord.deltaSetOuterIndex = 0xFFFF;
        aValueRecord.deltaSetInnerIndex = 0xFFFF;
        return;
    }
    int32_t outer = fItemVariationDataSubtables->FindOptimalOuterIndex(S);
    if (outer < 0) {
        auto subtable = std::make_unique<TItemVariationDataSubtable>();
        subtable->RegionIndexes.Assign(S.RegionIndexes);
        outer = fItemVariationDataSubtables->Add(std::move(subtable));
    }
    TItemVariationDataSubtable& target = *fItemVariationDataSubtables->Items(outer);
    const TDeltaSet& row = *S.DeltaSets.Items(0);
    int32_t inner = target.FindEqualSet(row);
    if (inner < 0) {
        target.AddDeltaSet()->Assign(row);
        inner = target.DeltaSets.Count() - 1;
    }
    // Outer index 0xFFFF stays unused because it belongs to the pair that means no variation.
    if (outer > 0xFFFE || inner > 0xFFFF)
        throw EWriteError(QStringLiteral("The item variation store is full"));
    aValueRecord.deltaSetOuterIndex = static_cast<uint16_t>(outer);
    aValueRecord.deltaSetInnerIndex = static_cast<uint16_t>(inner);
}

// Takes ownership of the entry. Its value record gets its indexes only when
// ProcessCollectedEntries runs.
void TItemVariationStore::CollectVariation(std::unique_ptr<TItemVariationOptimizeEntry> aEntry)
{
    fItemVariationOptimizeEntries->Add(std::move(aEntry));
}

void TItemVariationStore::PrepareEntries()
{
    TItemVariationOptimizeEntries& entries = *fItemVariationOptimizeEntries;
    // Moving the regions to the front from the highest index down leaves each entry's regions in
    // ascending order: [5, 2, 9] becomes [2, 5, 9]. Entries over the same set of regions then
    // match in the grouping below, however they were built.
    for (int32_t r = fVariationRegionList->Count() - 1; r >= 0; --r)
        for (const auto& entry : entries)
            entry->MoveRegionToFront(r);

    // Groups of entries over equal regions, in entry order.
    std::vector<std::vector<TItemVariationOptimizeEntry*>> groups;
    for (const auto& entry : entries) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
            return g.front()->fRegionIndexes.Matches(entry->fRegionIndexes);
        });
        if (group == groups.end())
            groups.push_back({entry.get()});
        else
            group->push_back(entry.get());
    }
    struct TFitRecord {
        int32_t RegionIndex;
        int32_t RegionCounter;
    };
    for (const auto& group : groups) {
        std::vector<TFitRecord> records;
        // Counts, for each region, the entries of the group whose delta needs more than 8 bits.
        // Entries with fewer than two regions have no order to choose and are not counted.
        for (int32_t i = 0; i < fVariationRegionList->Count(); ++i) {
            int32_t n = 0;
            for (const TItemVariationOptimizeEntry* entry : group)
                if (entry->fRegionIndexes.Count() >= 2 && entry->NeedsWordDelta(i))
                    ++n;
            records.push_back({i, n});
        }
        // Sorted by rising count, because the last region moved to the front ends up first. Counts
        // 0, 3, 0 for regions 0, 1, 2 give the order 0, 2, 1 and thus entries over [1, 2, 0], with
        // the region most often wide in the leading column. The whole group gets the same order,
        // so its entries still match.
        std::stable_sort(records.begin(), records.end(), [](const TFitRecord& a, const TFitRecord& b) {
            return a.RegionCounter != b.RegionCounter ? a.RegionCounter < b.RegionCounter : a.RegionIndex < b.RegionIndex;
        });
        for (const TFitRecord& record : records)
            for (TItemVariationOptimizeEntry* entry : group)
                entry->MoveRegionToFront(record.RegionIndex);
    }
}

namespace {

// The rows of a store's subtables by their values, so that an entry finds a row equal to
// its own without comparing it with every row. Rows are taken in as they are met: the
// first of equal rows is the one found, as a search from the front would find it.
class TRowsByValue {
public:
    explicit TRowsByValue(const TItemVariationDataSubtables& aSubtables) : fSubtables(aSubtables) {}

    // The first row of subtable aOuter equal to aRow, or -1.
    int32_t Find(int32_t aOuter, const TIntegerList& aRow)
    {
        // Takes in the rows added to the subtable since the last call, then searches. Rows must be
        // filled before the next call and not changed after, as their hash is not worked out
        // again. A row equal to an earlier one is not stored, which keeps the first the one found.
        if (static_cast<size_t>(aOuter) >= fTaken.size())
            fTaken.resize(static_cast<size_t>(aOuter) + 1, 0);
        const TDeltaSets& rows = fSubtables.Items(aOuter)->DeltaSets;
        for (int32_t& taken = fTaken[static_cast<size_t>(aOuter)]; taken < rows.Count(); ++taken)
            if (Lookup(aOuter, *rows.Items(taken)) < 0)
                fRows.emplace(Hash(aOuter, *rows.Items(taken)), std::make_pair(aOuter, taken));
        return Lookup(aOuter, aRow);
    }

private:
    static uint64_t Hash(int32_t aOuter, const TIntegerList& aRow)
    {
        uint64_t h = 0xcbf29ce484222325ULL ^ static_cast<uint32_t>(aOuter);
        for (int32_t v : aRow)
            h = (h ^ static_cast<uint32_t>(v)) * 0x100000001b3ULL;
        return h ^ (static_cast<uint64_t>(aRow.Count()) << 32);
    }

    int32_t Lookup(int32_t aOuter, const TIntegerList& aRow) const
    {
        // Equal hashes do not prove equal rows, so the subtable and the values are compared as
        // well.
        const auto [first, last] = fRows.equal_range(Hash(aOuter, aRow));
        for (auto it = first; it != last; ++it)
            if (it->second.first == aOuter && fSubtables.Items(aOuter)->DeltaSets.Items(it->second.second)->Matches(aRow))
                return it->second.second;
        return -1;
    }

    const TItemVariationDataSubtables& fSubtables;
    std::unordered_multimap<uint64_t, std::pair<int32_t, int32_t>> fRows;
    // How many rows of each subtable, by outer index, have been taken in so far.
    std::vector<int32_t> fTaken;
};

// Connects the entry to a row equal to its own, or adds one. Entries with equal rows thus share
// one row and later receive the same index pair. A new row is filled at once, before the next Find
// takes it in.
void PlaceEntry(TItemVariationDataSubtables& aSubtables, TRowsByValue& aRows, TItemVariationOptimizeEntry& aEntry)
{
    int32_t outer = aSubtables.FindByOuterIndexAndShortDeltaCount(aEntry);
    if (outer < 0) {
        auto subtable = std::make_unique<TItemVariationDataSubtable>();
        subtable->RegionIndexes.Assign(aEntry.fRegionIndexes);
        outer = aSubtables.Add(std::move(subtable));
    }
    TItemVariationDataSubtable& subtable = *aSubtables.Items(outer);
    const int32_t inner = aRows.Find(outer, aEntry.fDeltaSet);
    if (inner >= 0) {
        aEntry.fConnectedDeltaSet = subtable.DeltaSets.Items(inner);
    } else {
        aEntry.fConnectedDeltaSet = subtable.AddDeltaSet();
        aEntry.fConnectedDeltaSet->Assign(aEntry.fDeltaSet);
    }
}

} // namespace

// The steps depend on their order: entries get a common region order, rows are placed, subtables
// are merged and their columns reordered, and only then are the index pairs read, since merging
// changes both outer and inner indexes.
void TItemVariationStore::ProcessCollectedEntries()
{
    PrepareEntries();
    {
        // Lives only in this block, because the row positions it remembers no longer hold once the
        // subtables are merged.
        TRowsByValue rows(*fItemVariationDataSubtables);
        for (const auto& entry : *fItemVariationOptimizeEntries)
            PlaceEntry(*fItemVariationDataSubtables, rows, *entry);
    }
    fItemVariationDataSubtables->MergeAndOptimize();
    // Rows keep their objects through merging; each entry's row is found by its address.
    std::unordered_map<const TDeltaSet*, std::pair<int32_t, int32_t>> positions;
    for (int32_t o = 0; o < fItemVariationDataSubtables->Count(); ++o) {
        const TDeltaSets& rows = fItemVariationDataSubtables->Items(o)->DeltaSets;
        for (int32_t i = 0; i < rows.Count(); ++i)
            positions.emplace(rows.Items(i), std::make_pair(o, i));
    }
    for (const auto& entry : *fItemVariationOptimizeEntries) {
        const auto found = positions.find(entry->fConnectedDeltaSet);
        if (found == positions.end())
            throw FontException(QStringLiteral("Could not find variation value record info!"));
        const auto [o, i] = found->second;
        if (o > 0xFFFE || i > 0xFFFF)
            throw EWriteError(QStringLiteral("The item variation store is full"));
        entry->fValueRecord->deltaSetOuterIndex = static_cast<uint16_t>(o);
        entry->fValueRecord->deltaSetInnerIndex = static_cast<uint16_t>(i);
    }
}

void TItemVariationStore::LoadFromStream(TStream& aStream, int32_t aAxesCount)
{
    ReadThroughCursor(aStream, [&](TByteCursor& c) { Load(c, aAxesCount); }, kVariationDataShortRead);
}

void TItemVariationStore::Load(TByteCursor& c, int32_t aAxesCount)
{
    fVariationRegionList->Clear();
    fItemVariationDataSubtables->Clear();
    fWarnings.clear();
    const uint16_t format = c.U16();
    if (format != 1) {
        Warn(fWarnings, QStringLiteral("Item variation store format %1 is not read").arg(format));
        return;
    }
    const uint32_t regionListOffset = c.U32();
    const int32_t count = c.U16();
    c.CheckRange(count, 4);
    // One offset per subtable follows the 8 bytes of format, region list offset and count; each is
    // measured from the start of the store.
    std::vector<uint32_t> offsets(static_cast<size_t>(count));
    for (auto& offset : offsets)
        offset = c.U32();
    try {
        // The length is whatever lies past the offset. Limiting the offset to the size makes it 0
        // rather than negative when the offset points beyond the table: size 100 and offset 140
        // give 0.
        TByteCursor regions = c.Sub(regionListOffset, c.Size() - std::min<int64_t>(regionListOffset, c.Size()));
        // A copy of the cursor, so that reading the axis count here leaves regions at its start
        // for Load, which reads the count again.
        TByteCursor probe = regions;
        if (probe.U16() != aAxesCount)
            Warn(fWarnings, QStringLiteral("The variation regions are for another number of axes"));
        fVariationRegionList->Load(regions, aAxesCount);
    } catch (const EReadError& e) {
        // Regions read before the failure are removed too. Loading goes on, and without regions
        // the rows simply evaluate to 0.
        fVariationRegionList->Clear();
        Warn(fWarnings, QStringLiteral("Variation region list dropped: %1").arg(e.Message()));
    }
    // Subtables may share their bytes and rows over no regions take none, so a small
    // store could describe billions of rows. Rows read in all stay within what the
    // table's bytes can plausibly hold; subtables beyond are dropped.
    TWorkBudget rows = TWorkBudget::ForBytes(kRowBudgetBase, 2, c.Size());
    for (int32_t i = 0; i < count; ++i) {
        auto subtable = std::make_unique<TItemVariationDataSubtable>();
        const uint32_t offset = offsets[static_cast<size_t>(i)];
        // Offset 0 means no data; the subtable stays in the list, empty.
        if (offset != 0) {
            try {
                TByteCursor data = c.Sub(offset, c.Size() - std::min<int64_t>(offset, c.Size()));
                TByteCursor probe = data;
                // The row count is read ahead from a copy, so that a subtable over the budget is
                // refused before any of its rows are built.
                const int64_t itemCount = probe.U16();
                if (!rows.Allows(itemCount))
                    throw EReadError(QStringLiteral("the store holds more rows than its %1 bytes can describe").arg(c.Size()));
                subtable->Load(data);
                rows.Spend(subtable->DeltaSets.Count());
            } catch (const EReadError& e) {
                // Throws away the rows read before the failure but keeps the subtable's place,
                // because outer indexes are positions and later subtables would otherwise answer
                // to the wrong one.
                subtable->Clear();
                Warn(fWarnings, QStringLiteral("Item variation data %1 dropped: %2").arg(i).arg(e.Message()));
            }
        }
        fItemVariationDataSubtables->Add(std::move(subtable));
    }
}

void TItemVariationStore::SaveToStream(TStream& aStream, const TVariationAxes* aVariationAxes) const
{
    const int32_t count = fItemVariationDataSubtables->Count();
    if (count > 65535)
        throw EWriteError(QStringLiteral("Too many item variation subtables (%1)").arg(count));
    const int32_t axisCount = fVariationRegionList->AxisCount(aVariationAxes);
    // The layout is header, region list, subtables, and the offsets are worked out before any of
    // it is written. With 2 subtables, 3 regions and 2 axes the header takes 16 bytes and the
    // region list 4 + 36 = 40, so the first subtable starts at 56. The region list's size must
    // equal what its SaveToStream writes.
    const int64_t headerSize = 8 + 4 * int64_t(count);
    const int64_t regionListSize = 4 + int64_t(fVariationRegionList->Count()) * axisCount * 6;
    TVarDataOptimizer optimizer(static_cast<uint32_t>(headerSize + regionListSize));
    std::vector<uint32_t> offsets;
    for (const auto& subtable : *fItemVariationDataSubtables)
        offsets.push_back(optimizer.GetOffset(*subtable));
    // Offsets are 32 bits wide, so the total is checked in 64 bits before the header goes to the
    // stream.
    if (headerSize + regionListSize + int64_t(optimizer.Bytes().size()) > 0xFFFFFFFFLL)
        throw EWriteError(QStringLiteral("The item variation store exceeds 4 GB"));
    std::vector<uint8_t> header;
    TByteWriter w(header);
    w.U16(uint16_t{1});
    w.U32(headerSize, "variationRegionListOffset");
    w.U16(count, "itemVariationDataCount");
    for (uint32_t offset : offsets)
        w.U32(offset);
    AppendBytes(aStream, header.data(), header.size());
    fVariationRegionList->SaveToStream(aStream, aVariationAxes);
    AppendBytes(aStream, optimizer.Bytes().data(), optimizer.Bytes().size());
}

// Encodes the subtable and returns where its bytes start in the store; equal bytes are kept once
// and share an offset. Starting from 56, a first block of 20 bytes gets 56, a different one 76,
// and a repeat of the first 56 again. Entries keep offsets relative to fBytes, to which fOffset,
// the size of all that precedes, is added.
uint32_t TVarDataOptimizer::GetOffset(const TItemVariationDataSubtable& aSubtable)
{
    auto entry = std::make_unique<TVarDataOptimizerEntry>();
    aSubtable.Encode(entry->fBytes);
    for (const auto& existing : fEntries)
        if (existing->fBytes == entry->fBytes)
            return fOffset + static_cast<uint32_t>(existing->fOffset);
    entry->fOffset = static_cast<int64_t>(fBytes.size());
    fBytes.insert(fBytes.end(), entry->fBytes.begin(), entry->fBytes.end());
    const uint32_t result = fOffset + static_cast<uint32_t>(entry->fOffset);
    fEntries.push_back(std::move(entry));
    return result;
}

} // namespace vellumite
