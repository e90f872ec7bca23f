// The cmap table: its records as an export makes them, the sharing of identical
// subtables, the legacy encodings, and real fonts' maps judged by fontTools and OTS.
#include <gtest/gtest.h>

#include <map>

#include "fontdata/unicode_mirroring_joining.h"
#include "platform/exception.h"
#include "tables/table_cmap.h"
#include "tables/sfnt_fixture.h"

namespace vellumite {
namespace {

using sfnt::BE16;
using sfnt::BE32;
using sfnt::Bytes16;
using sfnt::Bytes32;

// Builds cmap tables through the calls an export makes, checks the record directory and the
// decoded mappings against worked numbers, and then puts the bytes into a whole font for outside
// programs to judge. Records reads the directory from the raw bytes, while Mappings looks at
// subtables in memory, so a test can tell what is held from what is written. Platform records have
// to be added before characters, because a character goes into the subtables already present. The
// parameterised test at the end takes the opposite direction: it loads existing fonts, compares
// them with fontTools, writes them back and compares again.
struct TRecord {
    int Platform, Encoding;
    uint32_t Offset;
    bool operator==(const TRecord&) const = default;
};

// Used by gtest when a comparison of records fails. A record prints as "(3,1)@28": platform,
// encoding and the offset from the start of the table.
std::ostream& operator<<(std::ostream& os, const TRecord& r)
{
    return os << "(" << r.Platform << "," << r.Encoding << ")@" << r.Offset;
}

// The header is four bytes with the record count at offset 2, and each record takes eight, so
// record 1 starts at 12. The records stay in file order, so comparing the result also checks how
// the writer sorted them.
std::vector<TRecord> Records(const QByteArray& b)
{
    std::vector<TRecord> out;
    for (int i = 0; i < BE16(b, 2); ++i)
        out.push_back({BE16(b, 4 + 8 * i), BE16(b, 6 + 8 * i), BE32(b, 8 + 8 * i)});
    return out;
}

// A missing subtable gives an empty map, so a test reports a mismatch where it would otherwise
// crash on the null pointer. For a repeated code the first mapping is kept.
std::map<int32_t, int> Mappings(const TCmapEncodingSubTable* t)
{
    std::map<int32_t, int> m;
    if (t != nullptr)
        for (int i = 0; i < t->Count(); ++i) m.emplace(t->Get(i).Character, t->Get(i).GlyphIndex);
    return m;
}

// The records an export makes for a Unicode font, and its characters.
void ExportUnicode(TTableCmap& cmap, bool aLegacy, const std::vector<std::pair<int32_t, uint16_t>>& aCharacters)
{
    cmap.Clear();
    int32_t highest = 0;
    // The highest code has to be known before any record is made, since it decides whether the two
    // records for codes beyond the BMP are added. One character above 0xFFFF is enough.
    for (const auto& c : aCharacters) highest = std::max(highest, c.first);
    if (aLegacy) cmap.AddNewPlatform(1, 0);
    cmap.AddNewPlatform(3, 1);
    cmap.AddNewPlatform(0, 3);
    if (highest > 0xFFFF) {
        cmap.AddNewPlatform(3, 10);
        cmap.AddNewPlatform(0, 4);
    }
    // This has to come last: each character is handed to the whole table once and distributed over
    // the records that exist by then.
    for (const auto& [code, glyph] : aCharacters) cmap.AddCharacterEx(glyph, code, true);
}

// Glyphs 1 to 26 follow the letters without a break, so format 4 needs one delta segment and the
// closing one. That makes 16 + 8 * 2 = 32 bytes, the size the offset checks rely on.
std::vector<std::pair<int32_t, uint16_t>> AToZ()
{
    std::vector<std::pair<int32_t, uint16_t>> m;
    for (int c = 'A'; c <= 'Z'; ++c) m.push_back({c, static_cast<uint16_t>(c - 'A' + 1)});
    return m;
}

// DejaVu Sans with its cmap replaced: a whole font for fontTools and OTS.
QByteArray FontWithCmap(const QByteArray& aCmap)
{
    sfnt::TFontFile font;
    // An unreadable font gives empty bytes. ASSERT macros are no option here, as they work only in
    // functions returning void.
    if (!sfnt::ReadFontFile(sfnt::DejaVuSans(), font)) return {};
    // The new cmap must use glyph numbers that exist in this font, because fontTools turns numbers
    // into the font's glyph names and the script turns them back.
    font.Tables["cmap"] = aCmap;
    return sfnt::WriteFontFile(font);
}

// Every subtable of the font as fontTools reads it: "platform encoding format" and
// the sorted "code:glyph" pairs, one line each.
const char* kSubtables = R"(
from fontTools.ttLib import TTFont
f = TTFont(path)
for t in f['cmap'].tables:
    m = sorted((c, f.getGlyphID(g)) for c, g in t.cmap.items())
    print(t.platformID, t.platEncID, t.format, ' '.join('%x:%d' % x for x in m))
)";

// Has to match the script's print statement to the character: codes in lower-case hexadecimal,
// glyphs in decimal, and pairs in code order, which the map provides. Example: "3 1 4 41:1 42:3".
QString Expected(int aPlatform, int aEncoding, int aFormat, const std::map<int32_t, int>& aMappings)
{
    QStringList pairs;
    for (const auto& [c, g] : aMappings) pairs << QStringLiteral("%1:%2").arg(c, 0, 16).arg(g);
    return QStringLiteral("%1 %2 %3 %4").arg(aPlatform).arg(aEncoding).arg(aFormat).arg(pairs.join(' '));
}

TEST(TableCmap, AToZWithLegacyDataSharesTheUnicodeSubtable)
{
    TTableCmap cmap;
    ExportUnicode(cmap, true, AToZ());
    const QByteArray b = cmap.SavedBytes();
    const auto records = Records(b);
    // Subtables start after the header and three records, 4 + 3 * 8 = 28. The shared format 4
    // takes 32 bytes, so format 0 starts at 60. The assertion stops the test before the indexing
    // below could run past a shorter list.
    ASSERT_EQ(records.size(), 3u);
    // (0, 3) and (3, 1) point at one format 4 subtable; (1, 0) has its format 0.
    EXPECT_EQ(records[0], (TRecord{0, 3, 28}));
    // The export added (1, 0), (3, 1) and (0, 3) in that order. In the file they are sorted by
    // platform and then encoding.
    EXPECT_EQ(records[1], (TRecord{1, 0, 28 + 32}));
    EXPECT_EQ(records[2], (TRecord{3, 1, 28}));
    EXPECT_EQ(BE16(b, 28), 4);
    EXPECT_EQ(BE16(b, 60), 0);
    EXPECT_EQ(b.size(), 28 + 32 + 262);

    std::map<int32_t, int> az;
    for (const auto& [c, g] : AToZ()) az[c] = g;
    QString out;
    ASSERT_TRUE(sfnt::FontTools(FontWithCmap(b), kSubtables, out)) << out.toStdString();
    // fontTools leaves out format 0's codes of glyph 0.
    const std::map<int32_t, int> mac = az;
    EXPECT_EQ(out.toStdString(),
              QStringList({Expected(0, 3, 4, az), Expected(1, 0, 0, mac), Expected(3, 1, 4, az)}).join('\n').toStdString());
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(FontWithCmap(b), ots)) << ots.toStdString();
}

TEST(TableCmap, AToZWithoutLegacyData)
{
    TTableCmap cmap;
    ExportUnicode(cmap, false, AToZ());
    const QByteArray b = cmap.SavedBytes();
    // Without the Macintosh record the subtable moves up to 4 + 2 * 8 = 20, and both records point
    // at it. The file ends after its 32 bytes, so no second copy was written.
    EXPECT_EQ(Records(b), (std::vector<TRecord>{{0, 3, 20}, {3, 1, 20}}));
    EXPECT_EQ(b.size(), 20 + 32);
}

TEST(TableCmap, SupplementaryCharacterAddsFormat12Records)
{
    TTableCmap cmap;
    // The supplementary character stands between two BMP characters, so the subtables must filter
    // by code and not stop at the first one they cannot hold.
    ExportUnicode(cmap, true, {{0x41, 1}, {0x1F600, 2}, {0x42, 3}});
    EXPECT_EQ(cmap.GetCmapEncodingSubTable(0, 4)->SubTableFormat(), 12);
    EXPECT_EQ(cmap.GetCmapEncodingSubTable(3, 10)->SubTableFormat(), 12);
    const std::map<int32_t, int> all{{0x41, 1}, {0x42, 3}, {0x1F600, 2}}, bmp{{0x41, 1}, {0x42, 3}};
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(0, 4)), all);
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(3, 10)), all);
    // The BMP subtables lack 0x1F600 already in memory, before anything is saved: characters are
    // filtered when they are added.
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(0, 3)), bmp);
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(3, 1)), bmp);
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(1, 0)), (std::map<int32_t, int>{{0x41, 1}, {0x42, 3}}));
    EXPECT_EQ(cmap.GetGlyphIndexFromUnicodeCharMapping(0x1F600), 2);
    EXPECT_EQ(cmap.GetGlyphIndexFromUnicodeCharMapping(0x42), 3);

    const QByteArray b = cmap.SavedBytes();
    const auto r = Records(b);
    ASSERT_EQ(r.size(), 5u);
    // Platform and encoding are folded into one number for a compact check: (3, 10) becomes 3 *
    // 100 + 10 = 310. The five values rise, which is the sorted order of the file.
    EXPECT_EQ(r[0].Platform * 100 + r[0].Encoding, 3);
    EXPECT_EQ(r[1].Platform * 100 + r[1].Encoding, 4);
    EXPECT_EQ(r[2].Platform * 100 + r[2].Encoding, 100);
    EXPECT_EQ(r[3].Platform * 100 + r[3].Encoding, 301);
    EXPECT_EQ(r[4].Platform * 100 + r[4].Encoding, 310);
    // The two format 4 records share one subtable and the two format 12 records another, so five
    // records need only three subtables.
    EXPECT_EQ(r[0].Offset, r[3].Offset);
    EXPECT_EQ(r[1].Offset, r[4].Offset);
    QString out;
    ASSERT_TRUE(sfnt::FontTools(FontWithCmap(b), kSubtables, out)) << out.toStdString();
    const std::map<int32_t, int> mac = bmp;
    EXPECT_EQ(out.toStdString(), QStringList({Expected(0, 3, 4, bmp), Expected(0, 4, 12, all), Expected(1, 0, 0, mac),
                                              Expected(3, 1, 4, bmp), Expected(3, 10, 12, all)})
                                     .join('\n')
                                     .toStdString());
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(FontWithCmap(b), ots)) << ots.toStdString();
}

TEST(TableCmap, VariationSequencesInFormat14)
{
    TTableCmap cmap;
    ExportUnicode(cmap, false, {{0x4E00, 5}, {0x2229, 6}});
    TCmapEncodingSubTable* uvs = cmap.AddNewPlatform(0, 5);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->SubTableFormat(), 14);
    // The negated base code marks the default glyph, which fontTools reports as None and the
    // script prints as "default". A positive number names the glyph for that sequence.
    uvs->UnicodeVariationSequences().AddSequence(0x4E00, 0xE0100, -0x4E00);
    uvs->UnicodeVariationSequences().AddSequence(0x4E00, 0xE0101, 7);
    uvs->UnicodeVariationSequences().AddSequence(0x2229, 0xFE00, 8);
    const QByteArray font = FontWithCmap(cmap.SavedBytes());
    QString out;
    ASSERT_TRUE(sfnt::FontTools(font, QStringLiteral(R"(
from fontTools.ttLib import TTFont
f = TTFont(path)
t = f['cmap'].getcmap(0, 5)
for sel in sorted(t.uvsDict):
    print('%x' % sel, ' '.join('%x:%s' % (b, 'default' if g is None else f.getGlyphID(g)) for b, g in sorted(t.uvsDict[sel])))
)"),
                                out))
        << out.toStdString();
    // Lines come in order of the selector, not in the order of adding: FE00 was added last and is
    // printed first.
    EXPECT_EQ(out.toStdString(), "fe00 2229:8\ne0100 4e00:default\ne0101 4e00:7");
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(font, ots)) << ots.toStdString();
}

TEST(TableCmap, SymbolFont)
{
    TTableCmap cmap;
    cmap.AddNewPlatform(1, 0);
    cmap.AddNewPlatform(3, 0);
    cmap.AddCharacterEx(5, 0xF041, false);
    cmap.AddCharacterEx(6, 0xF0F0, false);
    cmap.AddCharacterEx(7, 0x263A, false);
    // Code 0xF041 reaches the Macintosh subtable under its low byte 0x41. 0xF0F0 is expected at
    // 240 with glyph 0, not 6, and 0x263A gets no entry there.
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(1, 0)), (std::map<int32_t, int>{{0x41, 5}, {240, 0}}));
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(3, 0)),
              (std::map<int32_t, int>{{0xF041, 5}, {0xF0F0, 6}, {0x263A, 7}}));
    // The symbol lookups work with plain byte codes: 0x41 finds the mapping stored at 0xF041, and
    // the reverse lookup gives 0xF0 for the one stored at 0xF0F0.
    EXPECT_EQ(cmap.GetGlyphIndexFromSymbolCharMapping(0x41), 5);
    EXPECT_EQ(cmap.GetFirstSymbolCharMappingFromGlyphIndex(6), 0xF0);
    EXPECT_EQ(cmap.GetGlyphIndexFromMacCharMapping(0x41), 5);
}

TEST(TableCmap, MacintoshCodesAndLargeGlyphs)
{
    TTableCmap cmap;
    ExportUnicode(cmap, true, {{0xE9, 300}, {0x2022, 4}, {0x09, 5}, {0x3042, 6}});
    // é is Mac 0x8E, • is 0xA5; a tab keeps its code; あ has no Mac code.
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(1, 0)), (std::map<int32_t, int>{{0x8E, 300}, {0xA5, 4}, {0x09, 5}}));
    TTableCmap back;
    // The subtable in memory still holds glyph 300, so only a trip through the saved bytes shows
    // the narrowing to one byte. The format 4 subtables keep 300, as the last check confirms.
    back.LoadFromBytes(cmap.SavedBytes());
    // Format 0 holds one byte per glyph: glyph 300 is written as 0.
    EXPECT_EQ(back.GetGlyphIndexFromMacCharMapping(0x8E), 0);
    // Glyph 4 fits into a byte and survives. For 0x8E above, the answer is 0 and not -1, because
    // the entry exists and holds glyph 0.
    EXPECT_EQ(back.GetGlyphIndexFromMacCharMapping(0xA5), 4);
    EXPECT_EQ(back.GetGlyphIndexFromUnicodeCharMapping(0xE9), 300);
}

TEST(TableCmap, Big5RoundTrip)
{
    // 一 乙 丁 and a character Big5 lacks.
    TTableCmap cmap;
    cmap.AddNewPlatform(3, 4);
    for (auto [code, glyph] : std::vector<std::pair<int32_t, uint16_t>>{{0x4E00, 10}, {0x4E59, 11}, {0x4E01, 12}, {0x0E01, 13}})
        cmap.AddCharacterEx(glyph, code, true);
    const QByteArray b = cmap.SavedBytes();
    // In the file the codes are Big5, as Python's cp950 codec has them.
    TCmapEncodingSubTable raw;
    // With a single record, offset 8 holds the position of its subtable. Loading that subtable on
    // its own leaves the codes as they are in the file; the conversion to Unicode belongs to the
    // load of the whole table.
    raw.LoadFromBytes(b, BE32(b, 8), 0);
    QStringList codes;
    for (int i = 0; i < raw.Count(); ++i) codes << QStringLiteral("%1:%2").arg(raw.Get(i).Character, 0, 16).arg(raw.Get(i).GlyphIndex);
    QString out;
    // Python's codec is an independent source for the byte codes. The script sorts by encoded
    // bytes, since the subtable's codes are listed in file order and the strings must match as a
    // whole. U+0E01 is left out because it must not reach the file.
    ASSERT_TRUE(RunPython(QStringLiteral("print(' '.join('%x:%d' % (int.from_bytes(c.encode('cp950'), 'big'), g) for c, g in "
                                         "sorted([('\\u4e00', 10), ('\\u4e59', 11), ('\\u4e01', 12)], key=lambda x: x[0].encode('cp950'))))"),
                          out))
        << out.toStdString();
    EXPECT_EQ(codes.join(' ').toStdString(), out.toStdString());
    // Read back, the codes are Unicode again.
    TTableCmap back;
    back.LoadFromBytes(b);
    EXPECT_EQ(Mappings(back.GetCmapEncodingSubTable(3, 4)),
              (std::map<int32_t, int>{{0x4E00, 10}, {0x4E01, 12}, {0x4E59, 11}}));
}

TEST(TableCmap, RecordsOnLoading)
{
    // Two (3, 1) records (the first counts), two (1, 0) records (both kept, the later
    // answers), a Windows subtable with a language: warnings, no failure.
    TTableCmap source;
    // The subtables get no format where format 4 is wanted, as that is what a new one has. Each
    // maps 0x41 to a different glyph, 1 to 4, so the answer to a lookup shows which subtable gave
    // it.
    const QByteArray f4a = [] {
        TCmapEncodingSubTable t;
        t.AddCharacterToGlyphIndexMappings(1, 0x41);
        t.SetSubTableLanguage(3);
        return t.SavedBytes();
    }();
    const QByteArray f4b = [] {
        TCmapEncodingSubTable t;
        t.AddCharacterToGlyphIndexMappings(2, 0x41);
        return t.SavedBytes();
    }();
    const QByteArray f0a = [] {
        TCmapEncodingSubTable t;
        t.SetSubTableFormat(0);
        t.AddCharacterToGlyphIndexMappings(3, 0x41);
        return t.SavedBytes();
    }();
    const QByteArray f0b = [] {
        TCmapEncodingSubTable t;
        t.SetSubTableFormat(0);
        t.AddCharacterToGlyphIndexMappings(4, 0x41);
        t.SetSubTableLanguage(7);
        return t.SavedBytes();
    }();
    // Five records put the first subtable at 4 + 8 * 5 = 44. The offsets below add up the sizes in
    // the order in which the four subtables are appended, so the two orders must be changed
    // together.
    const uint32_t base = 4 + 8 * 5;
    QByteArray b = Bytes16(0) + Bytes16(5);
    b += Bytes16(1) + Bytes16(0) + Bytes32(base + f4a.size() + f4b.size());
    b += Bytes16(1) + Bytes16(0) + Bytes32(base + f4a.size() + f4b.size() + f0a.size());
    b += Bytes16(3) + Bytes16(1) + Bytes32(base);
    b += Bytes16(3) + Bytes16(1) + Bytes32(base + f4a.size());
    b += Bytes16(3) + Bytes16(10) + Bytes32(0xFFFFFF);  // outside the table: skipped
    b += f4a + f4b + f0a + f0b;
    TTableCmap cmap;
    ASSERT_NO_THROW(cmap.LoadFromBytes(b));
    // Of five records three remain: both (1, 0) records and the first (3, 1). The second (3, 1)
    // and the one pointing outside are gone.
    ASSERT_EQ(cmap.NumberOfEncodingTables(), 3);
    EXPECT_EQ(cmap.GetGlyphIndexFromUnicodeCharMapping(0x41), 1);
    EXPECT_EQ(cmap.GetCmapEncodingSubTable(3, 1)->SubTableLanguage(), 0u);
    EXPECT_EQ(cmap.GetGlyphIndexFromMacCharMapping(0x41), 4);
    EXPECT_EQ(cmap.GetCmapEncodingSubTable(1, 0)->SubTableLanguage(), 0u);
    // An encoding entry carries the platform in its low 16 bits and the encoding in the high ones.
    // Index 2 is (3, 1), after the two Macintosh records.
    EXPECT_EQ(cmap.GetEncodingEntry(2), 3u | (1u << 16));
}

TEST(TableCmap, GlyphLimitAppliesToOneLoad)
{
    TTableCmap source;
    ExportUnicode(source, false, {{0x41, 1}, {0x42, 9}});
    TTableCmap cmap;
    // The limit must be set before the load it is meant for. With 5 glyphs, glyph 9 is dropped;
    // the load then sets the limit back to 0, so loading the same bytes again keeps it.
    cmap.InitializeNumGlyphs(5);
    cmap.LoadFromBytes(source.SavedBytes());
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(3, 1)), (std::map<int32_t, int>{{0x41, 1}}));
    EXPECT_EQ(cmap.InitialNumGlyphs(), 0);
    cmap.LoadFromBytes(source.SavedBytes());
    EXPECT_EQ(cmap.GetGlyphIndexFromUnicodeCharMapping(0x42), 9);
}

TEST(TableCmap, EmptinessAndTags)
{
    TTableCmap cmap;
    EXPECT_TRUE(cmap.IsEmpty());
    // An empty table still saves its header: version 0 and record count 0, two bytes each.
    EXPECT_EQ(cmap.SavedBytes().toHex(), "00000000");
    cmap.AddNewPlatform(3, 1);
    // Emptiness is about mappings, not records: a record without characters leaves the table empty
    // until RemoveEmptyEncodingTables takes it away.
    EXPECT_TRUE(cmap.IsEmpty());
    cmap.RemoveEmptyEncodingTables();
    EXPECT_EQ(cmap.NumberOfEncodingTables(), 0);
    cmap.AddForLastResort();
    EXPECT_EQ(cmap.GetCmapEncodingSubTable(3, 10)->SubTableFormat(), 13);
    cmap.AddCharacterEx(1, 0x41, true);
    EXPECT_FALSE(cmap.IsEmpty());
    try {
        // Tags are case-sensitive, so "Cmap" is not the tag of this table and the constructor has
        // to refuse it.
        TTableCmap wrong(TTag("Cmap"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Creating Fonttable TTableCmap with tag Cmap");
    }
}

TEST(TableCmap, ChangePlatformFillsFromMacRoman)
{
    TTableCmap cmap;
    cmap.AddNewPlatform(1, 0);
    cmap.AddNewPlatform(3, 1);
    cmap.Add(1, 0, 5, 0x41);
    cmap.Add(1, 0, 6, 0x8E);
    cmap.Add(1, 0, 0, 0x42);
    // The subtable (3, 1) has no mappings of its own, so the new (3, 0) is filled from the
    // Macintosh one. Codes move up by 0xF000, 0x8E becoming 0xF08E, and 0x42 is left out because
    // its glyph is 0.
    cmap.ChangePlatform(3, 1, 0);
    EXPECT_EQ(cmap.GetCmapEncodingSubTable(3, 1), nullptr);
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(3, 0)), (std::map<int32_t, int>{{0xF041, 5}, {0xF08E, 6}}));
    // In the other direction the codes become Unicode: Macintosh 0x8E is U+00E9, while 0x41 is the
    // same in both.
    cmap.ChangePlatform(3, 0, 1);
    EXPECT_EQ(Mappings(cmap.GetCmapEncodingSubTable(3, 1)), (std::map<int32_t, int>{{0x41, 5}, {0xE9, 6}}));
}

TEST(TableCmap, GlyphMappingsThroughAStream)
{
    TTableCmap cmap;
    ExportUnicode(cmap, true, {{0x41, 1}, {0x42, 2}, {0xC5, 2}});
    TMemoryStream s;
    cmap.SaveGlyphMappingsToStream(s, 2);
    // Deleting after saving makes the later checks meaningful: the lookup must first answer -1, so
    // a mapping found afterwards can only come from the stream.
    cmap.DeleteGlyphMappings(2);
    EXPECT_EQ(cmap.GetGlyphIndexFromUnicodeCharMapping(0x42), -1);
    // Writing left the position at the end, so without going back to the start the load would find
    // nothing to read.
    s.SetPosition(0);
    cmap.LoadGlyphMappingsFromStream(s, 2);
    EXPECT_EQ(cmap.GetGlyphIndexFromUnicodeCharMapping(0xC5), 2);
    EXPECT_EQ(cmap.GetGlyphIndexFromMacCharMapping(0x81), 2);  // Å in Mac OS Roman
    TMemoryStream other;
    cmap.SaveToOtherFontGlyphMappingsToStream(other, 2);
    // Glyph 2 has two characters in each of three subtables, which makes six mappings. The stream
    // holds 2 + 8 * 6 = 50 bytes.
    EXPECT_EQ(other.Size(), 2 + 8 * 6);
}

// ---- real fonts

class CmapOfRealFonts : public ::testing::TestWithParam<const char*> {};

// A name without a branch of its own ends at Noto Sans, so a font added to the list of test values
// needs a branch here, or Noto Sans would be tested again under the new name.
QString FontPathOf(const char* aName)
{
    const QString n = QString::fromLatin1(aName);
    if (n == "DejaVuSans") return sfnt::DejaVuSans();
    if (n == "LiberationSans") return sfnt::LiberationSans();
    if (n == "NimbusSans") return sfnt::NimbusSans();
    if (n == "NotoMusic")
        return sfnt::FontPath({"/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf"});
    return sfnt::NotoSans();
}

// fontTools' best map, glyph 0 left out, as sorted "code:glyph" pairs.
const char* kBest = R"(
from fontTools.ttLib import TTFont
f = TTFont(path)
m = sorted((c, f.getGlyphID(g)) for c, g in f.getBestCmap().items())
print(' '.join('%x:%d' % x for x in m if x[1] != 0))
)";

QString BestOf(const TTableCmap& cmap)
{
    // fontTools' order of preference.
    for (auto [p, e] : std::vector<std::pair<int, int>>{{3, 10}, {0, 6}, {0, 4}, {3, 1}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}) {
        // The first subtable present decides, even if it has no mappings; the rest are not
        // consulted or merged. Glyph 0 is left out below because the script leaves it out too.
        if (const TCmapEncodingSubTable* t = cmap.GetCmapEncodingSubTable(static_cast<uint16_t>(p), static_cast<uint16_t>(e))) {
            QStringList pairs;
            for (const auto& [c, g] : Mappings(t))
                if (g != 0) pairs << QStringLiteral("%1:%2").arg(c, 0, 16).arg(g);
            return pairs.join(' ');
        }
    }
    return QString();
}

TEST_P(CmapOfRealFonts, ReadsAsFontToolsAndWritesWhatOTSAccepts)
{
    const QString path = FontPathOf(GetParam());
    // A missing font fails the test and does not skip it, so an incomplete installation cannot
    // pass unnoticed.
    ASSERT_FALSE(path.isEmpty()) << GetParam() << " missing (scripts/deps-extra.txt installs it)";
    sfnt::TFontFile font;
    ASSERT_TRUE(sfnt::ReadFontFile(path, font));
    TTableCmap cmap;
    // Offset 4 of maxp holds the font's number of glyphs. It must be set before loading, so that
    // mappings to glyphs the font does not have are dropped.
    cmap.InitializeNumGlyphs(BE16(font.Tables["maxp"], 4));
    cmap.LoadFromBytes(font.Tables["cmap"]);
    const QString ours = BestOf(cmap);
    QString theirs;
    ASSERT_TRUE(sfnt::FontTools(sfnt::WriteFontFile(font), kBest, theirs)) << theirs.toStdString();
    // Spaces separate the pairs, so this asks for at least 202 mappings. Without it, two empty
    // strings would also compare as equal.
    EXPECT_GT(ours.count(' '), 200);
    EXPECT_EQ(ours.toStdString(), theirs.toStdString());

    // Written back, the font's map is the same for fontTools, and OTS accepts it.
    font.Tables["cmap"] = cmap.SavedBytes();
    const QByteArray rebuilt = sfnt::WriteFontFile(font);
    QString again;
    ASSERT_TRUE(sfnt::FontTools(rebuilt, kBest, again)) << again.toStdString();
    // The comparison is with what fontTools read from the font before its cmap was replaced, so an
    // error that loading and saving share would still show.
    EXPECT_EQ(again.toStdString(), theirs.toStdString());
    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(rebuilt, ots)) << ots.toStdString();
}

// Each name becomes one run of the test, numbered 0 to 4 in this order, and reaches FontPathOf as
// the parameter.
INSTANTIATE_TEST_SUITE_P(Fonts, CmapOfRealFonts,
                         ::testing::Values("DejaVuSans", "LiberationSans", "NimbusSans", "NotoSans", "NotoMusic"));

} // namespace
} // namespace vellumite
