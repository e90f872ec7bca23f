/*
 * Turns a glyph list into the bytes of a Coverage table and back. The stream loaders open a cursor
 * with a fresh budget and hand over to the cursor loaders, which check the byte range and charge
 * the budget before they add glyphs. Saving builds both formats in memory and lets their sizes
 * decide, while the Format1 calls skip that comparison.
 */
#include "lookups/coverage_table.h"

#include "fontdata/byte_writer.h"
#include "layout/glyph_range_lists.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kCoverageShortRead("Coverage table");

// Charged before the glyphs are added, so a range that exceeds the budget raises without first
// filling the list.
void Spend(TWorkBudget& aBudget, int64_t aGlyphs) {
    if (!aBudget.Spend(aGlyphs)) throw EOTLFTableReaderException(QStringLiteral("Coverage table holds too many glyphs"));
}

QByteArray Format1(const TGlyphIdList& aList) {
    QByteArray bytes;
    bytes.reserve(4 + 2 * aList.Count());
    TByteArrayWriter w(bytes);
    w.U16(uint16_t{1});
    w.U16(aList.Count(), "glyphCount");
    // The glyph ids, big-endian, written in place: a coverage of thousands of glyphs is
    // not appended two bytes at a time.
    const qsizetype at = bytes.size();
    bytes.resize(at + 2 * static_cast<qsizetype>(aList.Count()));
    // Taken only after the resize, which may move the buffer. Nothing may be appended through w
    // while p is in use.
    auto* p = reinterpret_cast<uint8_t*>(bytes.data()) + at;
    for (uint16_t id : aList) {
        *p++ = static_cast<uint8_t>(id >> 8);
        *p++ = static_cast<uint8_t>(id & 0xFF);
    }
    return bytes;
}

QByteArray Format2(const TGlyphIdList& aList) {
    TCoverageRangeList ranges;
    ranges.Assign(aList);
    QByteArray bytes;
    bytes.reserve(4 + 6 * ranges.Count());
    TByteArrayWriter w(bytes);
    w.U16(uint16_t{2});
    w.U16(ranges.Count(), "rangeCount");
    for (const TGlyphRangeEntry& range : ranges) {
        w.U16(range.StartGlyph, "startGlyphID");
        w.U16(range.EndGlyph, "endGlyphID");
        w.U16(range.Data, "startCoverageIndex");
    }
    return bytes;
}

void Write(TStream& aStream, const QByteArray& aBytes) { aStream.WriteBuffer(aBytes.constData(), aBytes.size()); }

} // namespace

void TOpenTypeCoverageTable::LoadFromCursor(TByteCursor& aCursor, TWorkBudget& aBudget) {
    // Clearing comes before the format is read, so an unsupported format leaves an empty list
    // rather than the old glyphs.
    Clear();
    const uint16_t format = aCursor.U16();
    if (format == 1) {
        LoadFromCursorFormat1(aCursor, aBudget, false);
    } else if (format == 2) {
        const uint16_t count = aCursor.U16();
        aCursor.CheckRange(count, 6);
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t first = aCursor.U16();
            const uint16_t last = aCursor.U16();
            aCursor.Skip(2);  // startCoverageIndex: the list position says it
            // A reversed range adds no glyphs and costs no budget; its six bytes are already
            // consumed, so the next range is read from the right place.
            if (last < first) continue;
            Spend(aBudget, int64_t(last) - first + 1);
            // The counter is wider than a glyph id: with last at 65535 a 16-bit counter would wrap
            // to 0 and the loop would not end.
            for (int32_t id = first; id <= last; ++id) Add(static_cast<uint16_t>(id));
        }
    } else {
        throw EOTLFTableReaderException(QStringLiteral("Unsupported Coverage table format"));
    }
}

void TOpenTypeCoverageTable::LoadFromCursorFormat1(TByteCursor& aCursor, TWorkBudget& aBudget,
                                                   bool aStartWithSecondGlyph) {
    uint16_t count = aCursor.U16();
    // A count of 0 stays 0 instead of wrapping to 65535; a count of 3 leaves two ids to read.
    if (aStartWithSecondGlyph && count > 0) --count;
    aCursor.CheckRange(count, 2);
    Spend(aBudget, count);
    for (int32_t i = 0; i < count; ++i) Add(aCursor.U16());
}

void TOpenTypeCoverageTable::LoadFromStream(TStream& aStream) {
    TWorkBudget budget(kMaxGlyphsRead);
    ReadThroughCursor(aStream, [&](TByteCursor& cursor) { LoadFromCursor(cursor, budget); }, kCoverageShortRead);
}

void TOpenTypeCoverageTable::LoadFromStreamFormat1(TStream& aStream, bool aStartWithSecondGlyph) {
    TWorkBudget budget(kMaxGlyphsRead);
    ReadThroughCursor(
        aStream, [&](TByteCursor& cursor) { LoadFromCursorFormat1(cursor, budget, aStartWithSecondGlyph); },
        kCoverageShortRead);
}

QByteArray TOpenTypeCoverageTable::SaveToBytes() const {
    QByteArray format1 = Format1(*this);
    QByteArray format2 = Format2(*this);
    // The comparison is strict, which settles ties: three glyphs forming one range take 4 + 3 * 2
    // = 10 bytes in format 1 and 4 + 6 = 10 in format 2, so format 2 is returned.
    return format1.size() < format2.size() ? format1 : format2;
}

void TOpenTypeCoverageTable::SaveToStream(TStream& aStream) const { Write(aStream, SaveToBytes()); }

QByteArray TOpenTypeCoverageTable::SaveToBytesFormat1() const { return Format1(*this); }

void TOpenTypeCoverageTable::SaveToStreamFormat1(TStream& aStream) const { Write(aStream, Format1(*this)); }

} // namespace vellumite
