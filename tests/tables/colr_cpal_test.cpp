// Layered colour glyphs and their palettes: the layout rules, and fontTools' colorLib
// judging both directions.
#include <gtest/gtest.h>

#include "foundation/foundation_test_util.h"
#include "platform/exception.h"
#include "tables/sfnt_fixture.h"
#include "tables/table_colr.h"
#include "tables/table_cpal.h"

namespace vellumite {
namespace {

using sfnt::BE16;
using sfnt::BE32;

using test::MessageOf;

// Flattens the table into one string, base glyphs first as B glyph,first layer,count and then
// layers as L glyph,palette index. Records appear in stored order, so one string comparison
// catches a wrong value, a lost record and a changed order alike.
QString Describe(const TTableCOLR& colr)
{
    QStringList out;
    for (const auto& b : colr.BaseGlyphs) out << QStringLiteral("B%1,%2,%3").arg(b->GlyphIndex).arg(b->FirstLayerIndex).arg(b->NumLayers);
    for (const auto& l : colr.GlyphLayers) out << QStringLiteral("L%1,%2").arg(l->GlyphIndex).arg(l->PaletteIndex);
    return out.join(' ');
}

// Same idea for palettes: N is the entry count, P the index of a palette's first colour, then the
// colours as alpha, red, green, blue. Padding to eight digits keeps 0x00FFFFFF readable as
// 00ffffff when alpha is zero.
QString Describe(const TTableCPAL& cpal)
{
    QStringList out{QStringLiteral("N%1").arg(cpal.NumPaletteEntries)};
    for (const auto& p : cpal.Palettes) out << QStringLiteral("P%1").arg(p->FirstColorIndex);
    for (const auto& c : cpal.Colors) out << QStringLiteral("%1").arg(c->Color, 8, 16, QChar('0'));
    return out.join(' ');
}

TEST(TableCOLR, TwoColourGlyphsOfTwoAndThreeLayers)
{
    TTableCOLR colr;
    EXPECT_TRUE(colr.IsEmpty());
    colr.AddBaseGlyph(3, 0, 2);
    // The second glyph starts at layer 2 because the first one took layers 0 and 1; the caller
    // supplies these indexes itself.
    colr.AddBaseGlyph(7, 2, 3);
    for (int i = 0; i < 5; ++i) colr.AddGlyphLayer(10 + i, i % 2);
    EXPECT_FALSE(colr.IsEmpty());
    const QByteArray b = colr.SavedBytes();
    // 14 bytes of header, two base glyph records of 6 bytes and five layer records of 4 give 46.
    // The layers therefore start at 14 + 12 = 26, which the offset at byte 8 has to say.
    ASSERT_EQ(b.size(), 14 + 12 + 20);
    EXPECT_EQ(BE16(b, 2), 2);
    EXPECT_EQ(BE32(b, 4), 14u);
    EXPECT_EQ(BE32(b, 8), 26u);
    EXPECT_EQ(BE16(b, 12), 5);
    EXPECT_EQ(b.mid(14, 12).toHex(), "000300000002000700020003");
    // Layers alternate between palette entries 0 and 1: glyph 10 with entry 0, then glyph 11 with
    // entry 1.
    EXPECT_EQ(b.mid(26, 8).toHex(), "000a0000000b0001");
    TTableCOLR back;
    back.LoadFromBytes(b);
    EXPECT_EQ(Describe(back), Describe(colr));
}

// A version decides how much is understood: 0 is parsed into records, 1 is carried as raw bytes, 2
// is refused. The last load declares 0xFFFF base glyphs in a table of 14 bytes, so the size has to
// be checked before records are read.
TEST(TableCOLR, VersionsAndDamage)
{
    TTableCOLR colr;
    // Version 1: no records read, the bytes written back as they came.
    const QByteArray paintGraphs =
        QByteArray::fromHex("0001" "0001" "0000000E" "00000014" "0001" "000300000001" "00050000");
    colr.LoadFromBytes(paintGraphs);
    EXPECT_FALSE(colr.IsEmpty());
    EXPECT_TRUE(colr.BaseGlyphs.empty());
    EXPECT_EQ(colr.Version(), 1);
    EXPECT_EQ(colr.SavedBytes(), paintGraphs);
    EXPECT_EQ(MessageOf([&] { colr.LoadFromBytes(QByteArray::fromHex("00020000")); }), "Unknown COLR table version (2)");
    // The object still held the version 1 bytes before the refused load, so being empty here shows
    // that a failed load also drops the earlier content.
    EXPECT_TRUE(colr.IsEmpty());
    // Records outside the table: a clear error, nothing read.
    EXPECT_TRUE(MessageOf([&] { colr.LoadFromBytes(QByteArray::fromHex("0000" "FFFF" "0000000E" "00000014" "0000")); })
                    .startsWith("The COLR table is too short"));
    // Tags are compared with case, so "colr" is not accepted for this class.
    EXPECT_EQ(MessageOf([] { TTableCOLR wrong(TTag("colr")); }), "Creating Fonttable TTableCOLR with tag colr");
}

TEST(TableCPAL, TwoPalettesOfThreeColours)
{
    TTableCPAL cpal;
    // Colours form one flat list and a palette is just an index into it. With 3 entries per
    // palette, the second palette begins at colour 3.
    cpal.NumPaletteEntries = 3;
    cpal.AddPalette(0);
    for (TAlphaColor c : {0xFF302010u, 0x80FF0000u, 0x00000000u}) cpal.AddColor(c);
    cpal.AddPalette(3);
    for (TAlphaColor c : {0xFF0000FFu, 0x01020304u, 0xFFFFFFFFu}) cpal.AddColor(c);
    const QByteArray b = cpal.SavedBytes();
    // 12 bytes of fixed header plus two 2-byte palette indexes make 16; six colours of 4 bytes
    // make 24.
    ASSERT_EQ(b.size(), 16 + 24);
    EXPECT_EQ(b.left(16).toHex(), "00000003000200060000001000000003");
    // Blue, green, red, alpha.
    EXPECT_EQ(b.mid(16, 4).toHex(), "102030ff");
    // Byte 32 is 16 + 4 * 4, the fifth colour: 0x01020304 is stored with its bytes reversed, blue
    // first and alpha last.
    EXPECT_EQ(b.mid(32, 4).toHex(), "04030201");
    TTableCPAL back;
    back.LoadFromBytes(b);
    EXPECT_EQ(Describe(back), Describe(cpal));
    EXPECT_EQ(back.Colors[0]->Color, 0xFF302010u);
}

// One object is loaded again and again, so these checks also cover that a new load replaces what
// the previous one left.
TEST(TableCPAL, VersionsAndEmptyCounts)
{
    TTableCPAL cpal;
    // Version 1: palettes and colours read, the version kept, nothing written.
    cpal.LoadFromBytes(QByteArray::fromHex("0001" "0001" "0001" "0001" "0000001A" "0000" "00000000" "00000000" "00000000"
                                           "102030FF"));
    EXPECT_EQ(cpal.Version(), 1);
    EXPECT_EQ(Describe(cpal), "N1 P0 ff302010");
    EXPECT_EQ(cpal.SavedBytes().size(), 0);
    cpal.LoadFromBytes(QByteArray::fromHex("0000" "0003" "0002" "0000" "00000010" "00000003"));
    // The header declares two palettes but no colours. The load succeeds, keeps the entry count
    // and holds no palettes.
    EXPECT_EQ(Describe(cpal), "N3");
    EXPECT_EQ(MessageOf([&] { cpal.LoadFromBytes(QByteArray::fromHex("0002" "0000")); }), "Unknown CPAL table version (2)");
    EXPECT_TRUE(MessageOf([&] { cpal.LoadFromBytes(QByteArray::fromHex("0000" "0001" "0001" "FFFF" "0000000E" "0000")); })
                    .startsWith("The CPAL table is too short"));
}

// fontTools builds the tables with colorLib; a font of seven glyphs names them.
const char* kBuild = R"(
from fontTools.ttLib import TTFont
from fontTools.colorLib.builder import buildCOLR, buildCPAL
f = TTFont(); f.setGlyphOrder(['.notdef', 'a', 'b', 'c', 'd', 'e', 'f'])
colr = buildCOLR({'a': [('b', 0), ('c', 1)], 'd': [('e', 2), ('f', 0), ('b', 1)]}, version=0)
cpal = buildCPAL([[(1, 0, 0, 1), (0, 0.2, 0, 1), (0, 0, 1, 0.6)], [(0.2, 0.4, 0.6, 1.0), (0, 0, 0, 1), (1, 1, 1, 0)]])
print(colr.compile(f).hex()); print(cpal.compile(f).hex())
)";

TEST(ColourTables, ReadWhatColorLibBuilds)
{
    // The script prints COLR and then CPAL, one hex line for each. Without trimming, the final
    // newline would add an empty third line.
    const QStringList lines = PythonOutput(kBuild, {}).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    TTableCOLR colr;
    colr.LoadFromBytes(QByteArray::fromHex(lines[0].toLatin1()));
    // Glyph numbers follow the glyph order in the script: a is 1 and d is 4. The layers of d come
    // after the two of a, hence first layer 2.
    EXPECT_EQ(Describe(colr), "B1,0,2 B4,2,3 L2,0 L3,1 L5,2 L6,0 L2,1");
    TTableCPAL cpal;
    cpal.LoadFromBytes(QByteArray::fromHex(lines[1].toLatin1()));
    // colorLib takes fractions: 0.2 * 255 is 51, or 33 in hex, and 0.6 * 255 is 153, or 99 in hex.
    EXPECT_EQ(Describe(cpal), "N3 P0 P3 ffff0000 ff003300 990000ff ff336699 ff000000 00ffffff");
}

// fontTools reads what we write: the layers by glyph name and the palettes as colours.
const char* kRead = R"(
import sys
from fontTools.ttLib import TTFont, newTable
f = TTFont(); f.setGlyphOrder(['.notdef', 'a', 'b', 'c', 'd', 'e', 'f'])
colr_hex, cpal_hex = sys.stdin.read().split()
colr = newTable('COLR'); colr.decompile(bytes.fromhex(colr_hex), f)
cpal = newTable('CPAL'); cpal.decompile(bytes.fromhex(cpal_hex), f)
for g in sorted(colr.ColorLayers):
    print(g, ' '.join('%s/%d' % (l.name, l.colorID) for l in colr.ColorLayers[g]))
for p in cpal.palettes:
    print(' '.join('%02x%02x%02x%02x' % (c.alpha, c.red, c.green, c.blue) for c in p))
)";

TEST(ColourTables, FontToolsReadsWhatWeWrite)
{
    TTableCOLR colr;
    colr.AddBaseGlyph(1, 0, 2);
    colr.AddBaseGlyph(4, 2, 3);
    // The same glyphs and colours as in the script above, now entered by hand, so both directions
    // are held to one example.
    for (auto [g, p] : std::vector<std::pair<int, int>>{{2, 0}, {3, 1}, {5, 2}, {6, 0}, {2, 1}}) colr.AddGlyphLayer(g, p);
    TTableCPAL cpal;
    cpal.NumPaletteEntries = 3;
    cpal.AddPalette(0);
    cpal.AddPalette(3);
    for (TAlphaColor c : {0xFFFF0000u, 0xFF003300u, 0x990000FFu, 0xFF336699u, 0xFF000000u, 0x00FFFFFFu}) cpal.AddColor(c);
    // The reading script splits its input at white space, so a blank between the two hex strings
    // is enough to separate them.
    const QString out = PythonOutput(kRead, QString::fromLatin1(colr.SavedBytes().toHex() + " " + cpal.SavedBytes().toHex()));
    EXPECT_EQ(out.trimmed().toStdString(), "a b/0 c/1\nd e/2 f/0 b/1\nffff0000 ff003300 990000ff\nff336699 ff000000 00ffffff");
}

} // namespace
} // namespace vellumite
