// A small font made of our tables is read by fontTools to the values we meant, and
// OTS accepts it.
#include <gtest/gtest.h>

#include "fontdata/table_name.h"
#include "tables/hex_bytes.h"
#include "tables/table_gasp.h"
#include "tables/table_head.h"
#include "tables/table_hmtx.h"
#include "tables/table_loca.h"
#include "tables/table_os2.h"
#include "tables/table_post.h"
#include "tables/table_raw.h"
#include "tables/sfnt_fixture.h"

namespace vellumite {
namespace {

// A box glyph: one contour of four on-curve points.
QByteArray BoxGlyph()
{
    return Hex("0001" "0032" "0000" "01C2" "02BC" "0003" "0000" "01010101"
               "0032" "0190" "0000" "FE70" "0000" "02BC" "0000" "FD44");
}

// A format 4 cmap mapping U+0020 to glyph 1 and U+0041 to glyph 2.
QByteArray Cmap()
{
    // Deltas are added modulo 65536: 0x20 + 0xFFE1 gives 1 and 0x41 + 0xFFC1 gives 2. The closing
    // FFFF segment is required by the format, and its delta of 1 maps it to glyph 0.
    QByteArray sub = Hex("0004" "0020" "0000" "0006" "0004" "0001" "0002"
                         "0020" "0041" "FFFF" "0000" "0020" "0041" "FFFF" "FFE1" "FFC1" "0001" "0000" "0000" "0000");
    // The length field is filled from the real size, 40 bytes, so the literal above can change
    // without it being counted again.
    sub.replace(2, 2, sfnt::Bytes16(sub.size()));
    // One encoding record for platform 3, encoding 1; the subtable starts at byte 12, after the
    // 4-byte header and the 8-byte record.
    return Hex("0000" "0001" "0003" "0001" "0000000C") + sub;
}

// Several values live in more than one table, and the tables do not know each other, so the test
// carries them across by hand: the glyph count into loca and maxp, the loca format into head, and
// the metric count into hhea. A mismatch would make a reader split loca or hmtx wrongly.
TEST(MinimalFont, FontToolsReadsOurValuesAndOtsAcceptsIt)
{
    const QByteArray glyph = BoxGlyph();
    sfnt::TFontFile font;

    TTableLoca loca;
    // Glyph 1, the space, starts and ends at 34 and so has no outline. The offsets 0, 34, 34, 68
    // match the two glyph copies stored in glyf.
    loca.AddOffset(0);
    loca.AddOffset(static_cast<uint32_t>(glyph.size()));
    loca.AddOffset(static_cast<uint32_t>(glyph.size()));
    loca.AddOffset(static_cast<uint32_t>(2 * glyph.size()));
    loca.NumGlyphs = 3;
    loca.UpdateIndexToLocFormat();
    font.Tables["loca"] = loca.SavedBytes();
    font.Tables["glyf"] = glyph + glyph;

    TTableHead head;
    head.SetUnitsPerEm(1000);
    head.xMin = 50;
    head.yMin = 0;
    head.xMax = 450;
    head.yMax = 700;
    // Must follow UpdateIndexToLocFormat, or head could name a format other than the one the loca
    // bytes use.
    head.IndexToLocFormat = loca.indexToLocFormat;
    head.Created = head.Modified = 3786825600;  // 2024-01-01
    font.Tables["head"] = head.SavedBytes();

    TTableHmtx hmtx;
    hmtx.AddHorizontalMetrics(50, 500);
    hmtx.AddHorizontalMetrics(0, 250);
    hmtx.AddHorizontalMetrics(50, 500);
    // Must run before the count is copied into hhea. The last two advances, 250 and 500, differ,
    // so all three glyphs need long metrics.
    hmtx.UpdateNumberOfHMetrics();
    font.Tables["hmtx"] = hmtx.SavedBytes();

    TTableHhea hhea;
    hhea.Ascender = 800;
    hhea.Descender = -200;
    hhea.LineGap = 0;
    hhea.AdvanceWidthMax = 500;
    hhea.MinLeftSideBearing = 0;
    // The advance of 500 less the right edge at 450 leaves 50.
    hhea.MinRightSideBearing = 50;
    hhea.xMaxExtent = 450;
    hhea.NumberOfHMetrics = hmtx.numberOfHMetrics();
    font.Tables["hhea"] = hhea.SavedBytes();

    TTableMaxp maxp;
    TCalculatedProperties cp;
    cp.MaxPoints = 4;
    cp.MaxContours = 1;
    maxp.ExportData(TGlobalMetrics(), cp, 3, false, false);
    font.Tables["maxp"] = maxp.SavedBytes();

    TTableOS_2 os2;
    // The mean of all three advances, 1250 / 3, rounded to the nearest unit.
    os2.xAvgCharWidth = 417;
    os2.usFirstCharIndex = 0x20;
    os2.usLastCharIndex = 0x41;
    os2.sTypoAscender = 800;
    os2.sTypoDescender = -200;
    os2.sTypoLineGap = 0;
    os2.usWinAscent = 800;
    // The table object holds this descent negated; the file gets the positive 200, and that is
    // what fontTools prints.
    os2.usWinDescent = -200;
    os2.sxHeight = 500;
    os2.sCapHeight = 700;
    os2.achVendID = TTag("VLMT");
    os2.usWeightClass = 700;
    os2.fsSelection = 0x20;
    font.Tables["OS/2"] = os2.SavedBytes();

    TTablePost post;
    // Names are added in glyph order. The first two are standard Macintosh names, but "Alpha.alt"
    // is not, so the table has to store it as a string, which calls for format 2.
    for (const char* n : {".notdef", "space", "Alpha.alt"}) post.AddPostScriptName(QString::fromLatin1(n));
    post.SetUnderlinePosition(-100);
    post.SetUnderlineThickness(50);
    font.Tables["post"] = post.SavedBytes();

    TTableGasp gasp;
    // The final range must end at 0xFFFF to cover all larger sizes. It is added first here, and
    // the script sorts what it reads, so the order in the file is not compared.
    gasp.AddRange(0xFFFF, 15);
    gasp.AddRange(8, 2);
    font.Tables["gasp"] = gasp.SavedBytes();

    TTableMeta meta;
    meta.fDataDlng = QStringLiteral("Latn");
    meta.fDataSlng = QStringLiteral("Latn, Grek");
    font.Tables["meta"] = meta.SavedBytes();

    TTableName name;
    for (int id : {1, 2, 3, 4, 5, 6})
        name.SetNameString(3, 1, 0x409, static_cast<uint16_t>(id),
                           id == 2 ? QStringLiteral("Bold") : QStringLiteral("Vellum%1").arg(id));
    font.Tables["name"] = name.SavedBytes();
    font.Tables["cmap"] = Cmap();
    // A signature table with no signatures, read back as version 1 and count 0.
    font.Tables["DSIG"] = TTableDSIG().SavedBytes();

    const QByteArray bytes = sfnt::WriteFontFile(font);
    QString ots;
    // A rejection by OTS is recorded without stopping the test, so the fontTools result is still
    // seen. The script below must succeed, because its output is what gets compared.
    EXPECT_TRUE(sfnt::OtsAccepts(bytes, ots)) << ots.toStdString();

    QString out;
    ASSERT_TRUE(sfnt::FontTools(bytes, QStringLiteral(R"(
from fontTools.ttLib import TTFont
f = TTFont(path)
h, hh, m, o, p, g = f['head'], f['hhea'], f['maxp'], f['OS/2'], f['post'], f['gasp']
print(h.unitsPerEm, h.xMin, h.yMin, h.xMax, h.yMax, h.indexToLocFormat, h.magicNumber == 0x5F0F3CF5, h.macStyle,
      h.lowestRecPPEM, h.created)
print(hh.ascent, hh.descent, hh.lineGap, hh.advanceWidthMax, hh.minRightSideBearing, hh.numberOfHMetrics)
print(m.tableVersion == 0x10000, m.numGlyphs, m.maxPoints, m.maxContours, m.maxZones)
print(o.version, o.usWeightClass, o.fsSelection, o.usWinDescent, o.sxHeight, o.sCapHeight, o.achVendID,
      o.usFirstCharIndex, o.usLastCharIndex, o.ulCodePageRange1, o.usUpperOpticalPointSize if o.version >= 5 else '-')
print(p.formatType, p.underlinePosition, p.underlineThickness, f.getGlyphOrder())
print(g.version, sorted(g.gaspRange.items()))
print(f['meta'].data)
print(f['hmtx'].metrics['Alpha.alt'], f['hmtx'].metrics['space'])
print(f['DSIG'].ulVersion, f['DSIG'].usNumSigs)
)"),
                                out))
        << out.toStdString();
    // One string for each print in the script, in the same order. Some values were not set above
    // and show the defaults: the lowest size 7, OS/2 version 4 and code page bits 1. The dash
    // appears because the optical sizes exist from version 5 on.
    EXPECT_EQ(out.toStdString(),
              QStringList({"1000 50 0 450 700 0 True 0 7 3786825600",
                           "800 -200 0 500 50 3",
                           "True 3 4 1 1",
                           "4 700 32 200 500 700 VLMT 32 65 1 -",
                           "2.0 -100 50 ['.notdef', 'space', 'Alpha.alt']",
                           "1 [(8, 2), (65535, 15)]",
                           "{'dlng': 'Latn', 'slng': 'Latn, Grek'}",
                           "(500, 50) (250, 0)",
                           "1 0"})
                  .join('\n')
                  .toStdString());
}

} // namespace
} // namespace vellumite
