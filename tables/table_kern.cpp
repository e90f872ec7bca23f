/*
 * Keeps a font's kerning as one flat list of glyph pairs, each with a value. Loading turns format
 * 0 and format 2 subtables into such pairs and then drops repeated keys; saving writes a single
 * format 0 subtable. Pairs enter through AddKerningPairNew, which marks the list unsorted, and
 * SortPairs restores the order when it is needed. A second, simpler stream form, a count followed
 * by pairs, carries the kerning of selected glyphs.
 */
#include "tables/table_kern.h"

#include <algorithm>
#include <map>
#include <set>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/warning_collector.h"
#include "platform/format.h"
#include "tables/table_records.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kKerningPairsShortRead("The kerning pair list");

// Orders by left glyph, then right: (5, 9), (5, 12), (6, 1). The value plays no part, so pairs
// with the same glyphs compare equal and end up side by side, which RemoveDuplicates relies on.
bool KeyLess(const std::unique_ptr<TKerningPairEx>& a, const std::unique_ptr<TKerningPairEx>& b)
{
    return a->Left != b->Left ? a->Left < b->Left : a->Right < b->Right;
}

// A mismatch only warns. The search fields follow from the pair count and loading does not use
// them to find pairs, so the pairs are read all the same.
void CheckField(const char* aName, uint16_t aRead, uint16_t aExpected)
{
    if (aRead != aExpected)
        TWarningCollector::AddFmt(QStringLiteral("Integrity: Kern SubtableFormat0 %1 not correct (%d should be %d).")
                                      .arg(QString::fromLatin1(aName)),
                                  {static_cast<int>(aRead), static_cast<int>(aExpected)});
}

} // namespace

TTableKern::TTableKern(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("kern"), "TTableKern");
}

void TTableKern::AddKerningPairNew(uint16_t aGlyphLeft, uint16_t aGlyphRight, int16_t aKernValue)
{
    // A full list drops the pair without an error or a warning.
    if (Count() >= kMaxPairs)
        return;
    auto pair = std::make_unique<TKerningPairEx>();
    pair->Left = aGlyphLeft;
    pair->Right = aGlyphRight;
    pair->Value = aKernValue;
    fKerningPairListNew.push_back(std::move(pair));
    // Cleared even if the pair happens to fall in order; the cost is one more sort later.
    fPairsAreSorted = false;
}

// The list holds pointers, so the reference stays valid while other pairs are added or the list is
// sorted, until this pair is removed.
TKerningPairEx& TTableKern::Get(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {Index}));
    return *fKerningPairListNew[static_cast<size_t>(Index)];
}

void TTableKern::Clear()
{
    fKerningPairListNew.clear();
    // An empty list counts as sorted.
    fPairsAreSorted = true;
}

void TTableKern::SortPairs()
{
    if (fPairsAreSorted)
        return;
    std::sort(fKerningPairListNew.begin(), fKerningPairListNew.end(), KeyLess);
    fPairsAreSorted = true;
}

// Compacts the sorted list in place. For keys (1,2), (1,2), (3,4) the second pair is skipped, the
// third moves to slot 1, and the list is cut to kept = 2.
void TTableKern::RemoveDuplicates()
{
    if (Count() < 2)
        return;
    SortPairs();
    // The first pair of each key stays; one pass, however many repeat.
    size_t kept = 1;
    for (size_t i = 1; i < fKerningPairListNew.size(); ++i) {
        const TKerningPairEx& pair = *fKerningPairListNew[i];
        // Compares with the last pair kept, not with slot i - 1, whose pointer may have been moved
        // away.
        const TKerningPairEx& before = *fKerningPairListNew[kept - 1];
        if (pair.Left == before.Left && pair.Right == before.Right) {
            TWarningCollector::AddFmt(QStringLiteral("kern table has same kerning pair twice (%d, %d) (or more)."),
                                      {static_cast<int>(pair.Left), static_cast<int>(pair.Right)});
            continue;
        }
        // Until a duplicate turns up kept equals i and the pointer is moved onto itself, which
        // unique_ptr leaves intact.
        fKerningPairListNew[kept++] = std::move(fKerningPairListNew[i]);
    }
    fKerningPairListNew.resize(kept);
}

// Searches from the front without relying on the order, so it works on an unsorted list; -1 means
// no such pair.
int TTableKern::KerningPairIndex(uint16_t KerningLeft, uint16_t KerningRight) const
{
    for (int i = 0; i < Count(); ++i) {
        const TKerningPairEx& pair = *fKerningPairListNew[static_cast<size_t>(i)];
        if (pair.Left == KerningLeft && pair.Right == KerningRight)
            return i;
    }
    return -1;
}

// Matches by address, not by glyphs. The pair is destroyed, so the caller's pointer is dead
// afterwards; a pointer not in the list changes nothing. Erasing keeps the order of the rest, so
// fPairsAreSorted stays true to the list.
void TTableKern::Remove(const TKerningPairEx* TheKerningPair)
{
    auto at = std::find_if(fKerningPairListNew.begin(), fKerningPairListNew.end(),
                           [&](const auto& p) { return p.get() == TheKerningPair; });
    if (at != fKerningPairListNew.end())
        fKerningPairListNew.erase(at);
}

void TTableKern::LoadFromWindow(TTableWindow& aTable)
{
    Clear();
    // Values beyond the table's end read as 0: a cut table keeps the pairs it holds.
    TByteCursor bytes = TByteCursor::Zeroing(aTable.Bytes());
    Version = bytes.U16At(0);
    const uint16_t nTables = bytes.U16At(2);
    // Subtables begin after the two 16-bit header fields.
    int64_t start = 4;
    bool read = false;
    // Ends at the declared count or the end of the bytes, whichever comes first, so a length of 0,
    // which leaves start in place, cannot loop forever.
    for (int t = 0; t < nTables && start < bytes.Size(); ++t) {
        const uint16_t version = bytes.U16At(start);
        const uint16_t length = bytes.U16At(start + 2);
        const uint16_t coverage = bytes.U16At(start + 4);
        // The format sits in the high byte: a coverage of 0x0201 gives format 2. The low byte is
        // not consulted.
        const int format = coverage >> 8;
        if (format == 2 && version == 0) {
            LoadClassSubtable(bytes, start, length);
        } else if (format == 0 && version == 0) {
            // Only the first format 0 subtable of version 0 supplies pairs; later ones are passed
            // over without a warning.
            if (!read) {
                read = true;
                const uint16_t nPairs = bytes.U16At(start + 6);
                // By the format's rule 10 pairs of 6 bytes give a search range of 8 * 6 = 48, a
                // selector of 3 and a shift of 60 - 48 = 12.
                const SearchRangeHeader expected = CalcSearchRange(nPairs, 6);
                CheckField("SearchRange", bytes.U16At(start + 8), expected.searchRange);
                CheckField("EntrySelector", bytes.U16At(start + 10), expected.entrySelector);
                CheckField("RangeShift", bytes.U16At(start + 12), expected.rangeShift);
                fKerningPairListNew.reserve(nPairs);
                for (int i = 0; i < nPairs; ++i) {
                    // The pairs follow 6 bytes of subtable header and 8 bytes of count and search
                    // fields, so pair 2 stands at start + 26.
                    const int64_t at = start + 14 + 6 * static_cast<int64_t>(i);
                    AddKerningPairNew(bytes.U16At(at), bytes.U16At(at + 2), bytes.I16At(at + 4));
                }
            }
        } else if (format == 0) {
            TWarningCollector::AddFmt(QStringLiteral("Unsupported Kern SubtableVersion: FormatType %d SubtableVersion %d."),
                                      {format, static_cast<int>(version)});
        } else if (format == 2) {
            TWarningCollector::AddFmt(QStringLiteral("Unsupported Kern FormatType %d Version %d."),
                                      {format, static_cast<int>(version)});
        } else {
            TWarningCollector::AddFmt(QStringLiteral("Unknown Kern FormatType %d Version %d."),
                                      {format, static_cast<int>(version)});
        }
        start += length;
    }
    // Runs after all subtables, since the same key can come from more than one of them.
    RemoveDuplicates();
}

// A class kerning subtable (format 2) at aStart, aLength bytes long: the value of a left
// and a right glyph stands at the subtable's start plus the left glyph's class value (a
// row's offset from the subtable's start) plus the right glyph's (a column's offset);
// glyphs outside a class table, and places outside the subtable's array, kern nothing.
// Every pair of a value other than 0 is added. The class pairs looked at are bounded,
// so a small table cannot ask for much work.
void TTableKern::LoadClassSubtable(TByteCursor& aBytes, int64_t aStart, int64_t aLength)
{
    // Neither the declared length nor the real size of the table may be passed, so the smaller one
    // sets the limit.
    const int64_t end = std::min<int64_t>(aStart + aLength, aBytes.Size());
    const int64_t array = aStart + aBytes.U16At(aStart + 12);
    // The glyphs of each class value of a class table, in glyph order.
    auto classesAt = [&](int64_t aOffset) {
        std::map<uint16_t, std::vector<uint16_t>> classes;
        const int64_t at = aStart + aOffset;
        const int32_t first = aBytes.U16At(at);
        const int32_t count = aBytes.U16At(at + 2);
        // Stops at the last possible glyph index, or where the 2-byte value of glyph k would reach
        // past end.
        for (int32_t k = 0; k < count && first + k <= 0xFFFF && at + 6 + 2 * int64_t(k) <= end; ++k)
            classes[aBytes.U16At(at + 4 + 2 * int64_t(k))].push_back(static_cast<uint16_t>(first + k));
        return classes;
    };
    const auto left = classesAt(aBytes.U16At(aStart + 8));
    const auto right = classesAt(aBytes.U16At(aStart + 10));
    // Work is counted in class pairs, not glyph pairs: 3 left and 4 right classes make 12 cells,
    // however many glyphs they hold.
    int64_t cells = 0;
    for (const auto& [row, leftGlyphs] : left)
        for (const auto& [column, rightGlyphs] : right) {
            if (++cells > kMaxClassCells) {
                TWarningCollector::Add(QStringLiteral("Kern SubtableFormat2 has too many classes; the rest is skipped."));
                return;
            }
            // The row value already includes the array's offset. With the array at 20, row 20 and
            // column 2 lead to aStart + 22.
            const int64_t cell = aStart + row + column;
            if (cell < array || cell + 2 > end) continue;
            const int16_t value = aBytes.I16At(cell);
            if (value == 0) continue;
            for (uint16_t l : leftGlyphs)
                for (uint16_t r : rightGlyphs) {
                    // Leaves all the loops at once, as further pairs would only be dropped one by
                    // one.
                    if (Count() >= kMaxPairs) return;
                    AddKerningPairNew(l, r, value);
                }
        }
}

void TTableKern::SaveToStream(TStream& aStream) const
{
    // The method is const, so it sorts a list of pointers and leaves the table's own order alone.
    // Readers need the pairs in key order for a binary search.
    std::vector<const TKerningPairEx*> pairs;
    pairs.reserve(fKerningPairListNew.size());
    for (const auto& pair : fKerningPairListNew)
        pairs.push_back(pair.get());
    std::stable_sort(pairs.begin(), pairs.end(), [](const TKerningPairEx* a, const TKerningPairEx* b) {
        return a->Left != b->Left ? a->Left < b->Left : a->Right < b->Right;
    });
    TTableWriter writer(aStream);
    writer(Version);
    const uint32_t nPairs = static_cast<uint32_t>(pairs.size());
    // Without pairs the table is just its 4-byte header, announcing no subtables.
    writer(static_cast<uint16_t>(nPairs == 0 ? 0 : 1));
    if (nPairs == 0)
        return;
    const SearchRangeHeader header = CalcSearchRange(nPairs, 6);
    writer(static_cast<uint16_t>(0));
    // The subtable's length counts modulo 65536: beyond 10920 pairs it wraps, as readers
    // of large kern tables expect (they find the end from the pair count).
    writer(static_cast<uint16_t>((14 + 6 * nPairs) & 0xFFFF));
    // The coverage: a high byte of 0 for format 0, and the bit for horizontal kerning.
    writer(static_cast<uint16_t>(1));
    writer(static_cast<uint16_t>(nPairs));
    writer(header.searchRange);
    writer(header.entrySelector);
    writer(header.rangeShift);
    for (const TKerningPairEx* pair : pairs) {
        writer(pair->Left);
        writer(pair->Right);
        writer(pair->Value);
    }
}

void TTableKern::SaveKerningPairsToStream(TStream& StreamData, const std::vector<int32_t>& TheSelectedGlyphList) const
{
    TStreamByteWriter w(StreamData);
    // Holds the place of the count, which is known only after the walk. An empty selection leaves
    // this 0 as the whole output.
    w.U16(uint16_t{0});
    if (TheSelectedGlyphList.empty())
        return;
    const std::set<int32_t> selected(TheSelectedGlyphList.begin(), TheSelectedGlyphList.end());
    int64_t count = 0;
    // Walks from the last pair to the first, so the stream holds the pairs in reverse list order.
    for (int i = Count() - 1; i >= 0; --i) {
        const TKerningPairEx& pair = *fKerningPairListNew[static_cast<size_t>(i)];
        // One selected glyph is enough: with only glyph 7 selected, both (7, 9) and (3, 7) are
        // written.
        if (selected.count(pair.Left) == 0 && selected.count(pair.Right) == 0)
            continue;
        w.U16(pair.Left);
        w.U16(pair.Right);
        w.I16(pair.Value);
        ++count;
    }
    w.Put16(0, count, "count of kerning pairs");
}

// Adds to the pairs already listed instead of replacing them, so a key may repeat until
// RemoveDuplicates runs.
void TTableKern::LoadKerningPairsFromStream(TStream& StreamData)
{
    ReadThroughCursor(
        StreamData,
        [&](TByteCursor& c) {
            const uint16_t count = c.U16();
            // Checks the count against 6 bytes a pair before the first pair is added.
            c.CheckRange(count, 6);
            for (int i = 0; i < count; ++i) {
                // Left and right are read into locals because C++ does not fix the order in which
                // call arguments are evaluated; several reads inside one call could swap the
                // fields.
                const uint16_t left = c.U16();
                const uint16_t right = c.U16();
                AddKerningPairNew(left, right, c.I16());
            }
        },
        kKerningPairsShortRead);
}

} // namespace vellumite
