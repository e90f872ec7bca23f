#pragma once
// Small fonts written byte by byte for the importer's tests: the tables are laid out
// by hand from the OpenType layouts, and the table directory can point anywhere.
#include <QByteArray>
#include <cstdint>
#include <utility>
#include <vector>

namespace vellumite::fontbytes {

inline QByteArray U16(uint32_t v)
{
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(v >> 8);
    b[1] = static_cast<char>(v);
    return b;
}
inline QByteArray U32(uint32_t v) { return U16(v >> 16) + U16(v & 0xFFFF); }

// One directory entry. Offset and length default to where the data is placed.
struct TEntry {
    QByteArray Tag;
    QByteArray Data;
    int64_t Offset = -1;
    int64_t Length = -1;
};

// The offset table, the directory in the order given, then each entry's data
// (4-byte aligned) in the same order.
inline QByteArray BuildFont(const std::vector<TEntry>& aEntries, uint32_t aVersion = 0x00010000)
{
    const int count = static_cast<int>(aEntries.size());
    QByteArray directory = U32(aVersion) + U16(count) + U16(0) + U16(0) + U16(0);
    QByteArray data;
    const int dataStart = 12 + 16 * count;
    for (const TEntry& e : aEntries) {
        const int64_t placed = dataStart + data.size();
        directory += e.Tag + U32(0) + U32(static_cast<uint32_t>(e.Offset >= 0 ? e.Offset : placed)) +
                     U32(static_cast<uint32_t>(e.Length >= 0 ? e.Length : e.Data.size()));
        data += e.Data;
        while (data.size() % 4) data.append('\0');
    }
    return directory + data;
}

// head: 1000 units per em unless given, short loca offsets.
inline QByteArray Head(uint16_t aUnitsPerEm = 1000, uint16_t aFlags = 0x0003, int16_t aIndexToLocFormat = 0)
{
    return U32(0x00010000) + U32(0x00010000) + U32(0) + U32(0x5F0F3CF5) + U16(aFlags) + U16(aUnitsPerEm) +
           QByteArray(16, '\0') + U16(0) + U16(0) + U16(0) + U16(0) + U16(0) + U16(8) + U16(2) +
           U16(static_cast<uint16_t>(aIndexToLocFormat)) + U16(0);
}

inline QByteArray Maxp(uint16_t aNumGlyphs) { return U32(0x00005000) + U16(aNumGlyphs); }

inline QByteArray Hhea(int16_t aAscender, int16_t aDescender, int16_t aLineGap, uint16_t aNumberOfHMetrics)
{
    return U32(0x00010000) + U16(static_cast<uint16_t>(aAscender)) + U16(static_cast<uint16_t>(aDescender)) +
           U16(static_cast<uint16_t>(aLineGap)) + U16(0) + U16(0) + U16(0) + U16(0) + U16(1) + U16(0) + U16(0) +
           QByteArray(8, '\0') + U16(0) + U16(aNumberOfHMetrics);
}

// Long metrics only: (advance, left side bearing) per glyph.
inline QByteArray Hmtx(const std::vector<std::pair<int, int>>& aMetrics)
{
    QByteArray b;
    for (const auto& [aw, lsb] : aMetrics) b += U16(static_cast<uint16_t>(aw)) + U16(static_cast<uint16_t>(lsb));
    return b;
}

// A simple glyph of one closed contour through on-curve points.
inline QByteArray RectangleGlyph(int16_t aXMin, int16_t aYMin, int16_t aXMax, int16_t aYMax)
{
    QByteArray b = U16(1) + U16(static_cast<uint16_t>(aXMin)) + U16(static_cast<uint16_t>(aYMin)) +
                   U16(static_cast<uint16_t>(aXMax)) + U16(static_cast<uint16_t>(aYMax)) + U16(3) + U16(0);
    b += QByteArray(4, '\x01');  // on curve, coordinates as 16-bit deltas
    const int xs[4] = {aXMin, aXMin, aXMax, aXMax};
    const int ys[4] = {aYMin, aYMax, aYMax, aYMin};
    int last = 0;
    for (int x : xs) { b += U16(static_cast<uint16_t>(x - last)); last = x; }
    last = 0;
    for (int y : ys) { b += U16(static_cast<uint16_t>(y - last)); last = y; }
    return b;
}

// glyf and short loca of the records (an empty record is an empty glyph).
inline std::pair<QByteArray, QByteArray> GlyfLoca(const std::vector<QByteArray>& aRecords)
{
    QByteArray glyf;
    QByteArray loca;
    for (const QByteArray& r : aRecords) {
        loca += U16(static_cast<uint32_t>(glyf.size() / 2));
        glyf += r;
        while (glyf.size() % 2) glyf.append('\0');
    }
    loca += U16(static_cast<uint32_t>(glyf.size() / 2));
    return {glyf, loca};
}

// A cmap subtable of format 12 (or 13) of (first code, last code, first glyph) groups.
inline QByteArray CmapGroups(const std::vector<std::vector<uint32_t>>& aGroups, uint16_t aFormat = 12)
{
    QByteArray b = U16(aFormat) + U16(0) + U32(16 + 12 * static_cast<uint32_t>(aGroups.size())) + U32(0) +
                   U32(static_cast<uint32_t>(aGroups.size()));
    for (const auto& g : aGroups) b += U32(g[0]) + U32(g[1]) + U32(g[2]);
    return b;
}

// A cmap subtable of format 0: glyph ids of codes 0 to 255.
inline QByteArray CmapBytes(const std::vector<std::pair<int, int>>& aCodeGlyphs)
{
    QByteArray glyphs(256, '\0');
    for (const auto& [code, glyph] : aCodeGlyphs) glyphs[code] = static_cast<char>(glyph);
    return U16(0) + U16(262) + U16(0) + glyphs;
}

struct TCmapRecord {
    uint16_t Platform;
    uint16_t Encoding;
    QByteArray SubTable;
};

inline QByteArray Cmap(const std::vector<TCmapRecord>& aRecords)
{
    QByteArray header = U16(0) + U16(static_cast<uint32_t>(aRecords.size()));
    QByteArray subtables;
    const int start = 4 + 8 * static_cast<int>(aRecords.size());
    for (const TCmapRecord& r : aRecords) {
        header += U16(r.Platform) + U16(r.Encoding) + U32(static_cast<uint32_t>(start + subtables.size()));
        subtables += r.SubTable;
    }
    return header + subtables;
}

// post of format 3 (no glyph names).
inline QByteArray Post(int16_t aUnderlinePosition = -100, int16_t aUnderlineThickness = 50, int32_t aItalicAngle = 0)
{
    return U32(0x00030000) + U32(static_cast<uint32_t>(aItalicAngle)) + U16(static_cast<uint16_t>(aUnderlinePosition)) +
           U16(static_cast<uint16_t>(aUnderlineThickness)) + QByteArray(20, '\0');
}

// A whole small font. Glyphs: 0 .notdef, 1 "A", 2 "x", 3 space.
struct TTestFont {
    QByteArray Head = fontbytes::Head();
    QByteArray Maxp = fontbytes::Maxp(4);
    QByteArray Hhea = fontbytes::Hhea(800, -200, 90, 4);
    QByteArray Hmtx = fontbytes::Hmtx({{500, 50}, {520, 10}, {440, 20}, {250, 0}});
    std::vector<QByteArray> Glyphs = {RectangleGlyph(50, 0, 450, 700), RectangleGlyph(10, 0, 510, 700),
                                      RectangleGlyph(20, 0, 420, 480), QByteArray()};
    QByteArray Cmap = fontbytes::Cmap({{3, 1, CmapGroups({{0x20, 0x20, 3}, {0x41, 0x41, 1}, {0x42, 0x42, 0},
                                                          {0x78, 0x78, 2}})}});
    std::vector<TEntry> Extra;
    uint32_t Version = 0x00010000;

    std::vector<TEntry> Entries() const
    {
        const auto [glyf, loca] = GlyfLoca(Glyphs);
        std::vector<TEntry> entries = {{"cmap", Cmap}, {"glyf", glyf}, {"head", Head}, {"hhea", Hhea},
                                       {"hmtx", Hmtx}, {"loca", loca}, {"maxp", Maxp}};
        entries.insert(entries.end(), Extra.begin(), Extra.end());
        return entries;
    }
    QByteArray Bytes() const { return BuildFont(Entries(), Version); }
};

} // namespace vellumite::fontbytes
