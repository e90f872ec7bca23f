// The tables of an export for the document and the options: which tables a font gets
// (vertical metrics, meta, hinting tables by setting and outline kind, the variation
// tables, never kern) with the search fields of 13 and 16 tables; the name records
// (required IDs when blank, the typographic pair, the fallbacks); the ".notdef" at
// index 0; and the palettes and colour layers written into CPAL and COLR. Every font
// written is judged by all the peers.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "designspace/variation_axes.h"
#include "fontdata/stream_helper.h"
#include "fontdata/table_hinting.h"
#include "io/export_sample_document.h"
#include "io/exported_font_peers.h"
#include "io/opentype_exporter.h"
#include "tables/sfnt_fixture.h"

namespace vellumite {
namespace {

using exportpeers::PeersAccept;
using exportpeers::TPeerExpectation;
using namespace exportsample;

TPeerExpectation ExportTablesPeers()
{
    return exportpeers::Expect(QStringLiteral("Quill Test"), QStringLiteral("Regular"), QStringLiteral("Quill Test"),
                               QStringLiteral("AoH|"), QStringLiteral("[2|3|5|4]"));
}

// A small program for the hinting tables: a cvt of two values, a font program that
// defines function 0 and a control value program that pushes and pops.
const QByteArray kCvt = QByteArray::fromHex("006400c8");
const QByteArray kFpgm = QByteArray::fromHex("b0002c2d");
const QByteArray kPrep = QByteArray::fromHex("b00121");

// Each program table is built in a local and handed over as a copy. The limits are set along with
// them because maxp has to allow what the programs do, such as one definition for function 0. The
// presence test reads three of them back as "maxp 2 1 16", so that text must follow a change here.
void AddHintingTables(TFontContainer& aFont)
{
    for (const auto& [tag, bytes] : {std::pair{"cvt ", kCvt}, std::pair{"fpgm", kFpgm}, std::pair{"prep", kPrep}}) {
        TTableHinting table{TTag(tag)};
        table.LoadFromBytes(bytes);
        aFont.HintingTables().AddTableCopy(table);
    }
    TGlobalMetrics& g = aFont.GlobalMetrics();
    g.fMaxZones = 2;
    g.fMaxFunctionDefs = 1;
    g.fMaxStackElements = 16;
    g.fMaxStorage = 0;
}

// ---- which tables ----

struct TPresenceCase {
    const char* Name;
    bool AsCFF;
    TTTFEIncludeHinting Hinting;
    bool Vertical;
    // Text for the 'dlng' record of meta, with Slng below for 'slng'. An empty string means no
    // such record, and two empty strings mean no meta table. Neither may be null, as the test
    // reads the first character to see whether a text is set.
    const char* Dlng;
    const char* Slng;
    bool HintingTables;
    const char* Tables;
    // The offset table's search fields.
    uint16_t SearchRange;
    // The exponent of the largest power of two that is not above the table count; RangeShift is
    // what the count leaves over, times 16. With 14 tables that power is 8, so the fields are 8 *
    // 16 = 128, 3 and 224 - 128 = 96.
    uint16_t EntrySelector;
    uint16_t RangeShift;
};

class TablePresence : public ::testing::TestWithParam<TPresenceCase> {};

// One export is checked three ways: by its directory bytes, by the peers, and by a script that
// prints an item for each optional table it finds. The expected text is put together from the same
// case fields, so another optional table needs a change both in the script and in the code after
// it.
TEST_P(TablePresence, FollowsTheDocumentAndTheOptions)
{
    const TPresenceCase& c = GetParam();
    TSampleDocument doc;
    doc.Font.SetIncludesVertical(c.Vertical);
    doc.Font.GlobalMetrics().SetDataDlng(QString::fromLatin1(c.Dlng));
    doc.Font.GlobalMetrics().SetDataSlng(QString::fromLatin1(c.Slng));
    if (c.HintingTables) AddHintingTables(doc.Font);
    TCustomTTFExportOptions options;
    options.ExportAsCFF = c.AsCFF;
    options.IncludeHinting = c.Hinting;
    const TExport out = ExportToBytes(doc.Font, options);

    const QStringList tags = DirectoryTags(out.Bytes);
    EXPECT_EQ(tags.join(',').toStdString(), c.Tables);
    EXPECT_FALSE(tags.contains(QStringLiteral("kern")));
    // Asks the exporter's own table object as well as the directory, so a kern table that was
    // built but not written would also fail.
    EXPECT_EQ(out.Exporter->FontTableKern(), nullptr);
    EXPECT_EQ(sfnt::BE16(out.Bytes, 6), c.SearchRange);
    EXPECT_EQ(sfnt::BE16(out.Bytes, 8), c.EntrySelector);
    EXPECT_EQ(sfnt::BE16(out.Bytes, 10), c.RangeShift);
    EXPECT_TRUE(PeersAccept(out.Bytes, ExportTablesPeers()));

    // What fontTools reads back of the tables that depend on the case.
    QString read;
    ASSERT_TRUE(sfnt::FontTools(out.Bytes, R"PY(
from fontTools.ttLib import TTFont
f = TTFont(path)
out = []
if 'fpgm' in f:
    out.append('fpgm %s prep %s cvt %s' % (f['fpgm'].program.getBytecode().hex(), f['prep'].program.getBytecode().hex(),
                                          list(f['cvt '].values)))
    out.append('maxp %d %d %d' % (f['maxp'].maxZones, f['maxp'].maxFunctionDefs, f['maxp'].maxStackElements))
if 'meta' in f:
    out.append('meta %s' % sorted(f['meta'].data.items()))
if 'vhea' in f:
    # The long metrics end where the advances start to repeat.
    advances = [f['vmtx'][g][0] for g in f.getGlyphOrder()]
    n = len(advances)
    while n > 1 and advances[n - 1] == advances[n - 2]:
        n -= 1
    n = max(n, min(2, len(advances)))  # two at least, as hmtx keeps them
    out.append('vmtx %d' % (f['vhea'].numberOfVMetrics - n))
print('; '.join(out))
)PY", read)) << read.toStdString();
    QStringList expected;
    // The copied programs need three things at once: tables in the document, the default hinting
    // setting and TrueType outlines. The items are added in the order in which the script appends
    // them, hinting first, then meta, then vertical metrics, since the joined texts are compared
    // as a whole.
    if (c.HintingTables && c.Hinting == tsvDefault && !c.AsCFF)
        expected << QStringLiteral("fpgm b0002c2d prep b00121 cvt [100, 200]") << QStringLiteral("maxp 2 1 16");
    if (*c.Dlng || *c.Slng) {
        // Imitates how Python prints a sorted list of tuples: "Latn" as Dlng gives meta [('dlng',
        // 'Latn')]. The 'dlng' item goes first because the script sorts by tag.
        QStringList items;
        if (*c.Dlng) items << QStringLiteral("('dlng', '%1')").arg(QString::fromLatin1(c.Dlng));
        if (*c.Slng) items << QStringLiteral("('slng', '%1')").arg(QString::fromLatin1(c.Slng));
        expected << QStringLiteral("meta [%1]").arg(items.join(QStringLiteral(", ")));
    }
    // Zero is the distance between numberOfVMetrics and the shortest count the script works out.
    // Were one advance shared by six glyphs, the count would fall to 1 and be raised to 2, so a
    // writer storing six long metrics would print 4.
    if (c.Vertical) expected << QStringLiteral("vmtx 0");
    EXPECT_EQ(read.toStdString(), expected.join(QStringLiteral("; ")).toStdString());
}

// Eleven tables, hence 11 * 16 - 128 = 48 as range shift. The CFF list has "CFF " in place of glyf
// and loca, ten tables, which gives 160 - 128 = 32. Tags are in byte order, capitals before small
// letters, and keep their trailing space.
constexpr const char* kTrueType = "OS/2,cmap,gasp,glyf,head,hhea,hmtx,loca,maxp,name,post";
constexpr const char* kCFF = "CFF ,OS/2,cmap,gasp,head,hhea,hmtx,maxp,name,post";

// A case that gains or loses a table needs its three numbers worked out again. Copied hinting with
// vertical metrics makes 16 tables, a power of two itself, so the fields jump to 256 and 4 and
// nothing is left over for the shift.
INSTANTIATE_TEST_SUITE_P(
    Cases, TablePresence,
    ::testing::Values(
        TPresenceCase{"Plain", false, tsvDefault, false, "", "", false, kTrueType, 128, 3, 48},
        TPresenceCase{"Vertical", false, tsvDefault, true, "", "", false,
                      "OS/2,cmap,gasp,glyf,head,hhea,hmtx,loca,maxp,name,post,vhea,vmtx", 128, 3, 80},
        TPresenceCase{"MetaDlng", false, tsvDefault, false, "Latn", "", false,
                      "OS/2,cmap,gasp,glyf,head,hhea,hmtx,loca,maxp,meta,name,post", 128, 3, 64},
        TPresenceCase{"MetaSlng", true, tsvDefault, false, "", "Latn,Cyrl", false,
                      "CFF ,OS/2,cmap,gasp,head,hhea,hmtx,maxp,meta,name,post", 128, 3, 48},
        TPresenceCase{"HintingCopied", false, tsvDefault, false, "", "", true,
                      "OS/2,cmap,cvt ,fpgm,gasp,glyf,head,hhea,hmtx,loca,maxp,name,post,prep", 128, 3, 96},
        TPresenceCase{"HintingCopiedVertical", false, tsvDefault, true, "", "", true,
                      "OS/2,cmap,cvt ,fpgm,gasp,glyf,head,hhea,hmtx,loca,maxp,name,post,prep,vhea,vmtx", 256, 4, 0},
        TPresenceCase{"HintingNever", false, tsvNever, false, "", "", true, kTrueType, 128, 3, 48},
        // The stream export runs no hinter and copies no hinting table for it.
        TPresenceCase{"HintingAlways", false, tsvAlways, false, "", "", true, kTrueType, 128, 3, 48},
        TPresenceCase{"HintingCFF", true, tsvDefault, false, "", "", true, kCFF, 128, 3, 32}),
    [](const ::testing::TestParamInfo<TPresenceCase>& i) { return std::string(i.param.Name); });

TEST(SearchFields, OneTableAndNone)
{
    // The writer's search fields come from this helper (13 and 16 tables are shown by
    // the exported fonts above).
    const SearchRangeHeader one = CalcSearchRange(1, 16);
    EXPECT_EQ(one.searchRange, 16);
    EXPECT_EQ(one.entrySelector, 0);
    EXPECT_EQ(one.rangeShift, 0);
    // Eight is the largest power of two in 13, so the fields are 8 * 16 = 128, the exponent 3 and
    // 13 * 16 - 128 = 80, the same numbers the vertical case expects in its file.
    const SearchRangeHeader thirteen = CalcSearchRange(13, 16);
    EXPECT_EQ(thirteen.searchRange, 128);
    EXPECT_EQ(thirteen.entrySelector, 3);
    EXPECT_EQ(thirteen.rangeShift, 80);
}

// The variable sample with value maps on its axis and an x-height that grows at Bold.
struct TVariationCase {
    TExportVar ExportVar;
    const char* Tables;
};

class VariationTables : public ::testing::TestWithParam<TVariationCase> {};

TEST_P(VariationTables, AvarAndMVARWhenTheDesignSpaceAsks)
{
    TVariableSample doc;
    TVariationAxis* axis = doc.Font.VariationAxes()[0];
    axis->AddMap(400, 400);
    // The middle pair is what bends the axis: 400 and 700 map to themselves, and halfway between
    // them 550 is paired with 600. With the two outer pairs alone the mapping would be a straight
    // line.
    axis->AddMap(550, 600);
    axis->AddMap(700, 700);
    // The x-height differs by 40 units between the two masters, which gives MVAR something to
    // vary. Both values are written straight into the metrics, so the instance is invalidated
    // afterwards, before the export reads the document.
    doc.Font.FontMasters()->DefaultMaster()->Metrics().f_xhgt = 500;
    doc.Bold->Metrics().f_xhgt = 540;
    doc.Font.FontMasters()->InvalidateInstance();
    TCustomTTFExportOptions options;
    options.ExportVar = GetParam().ExportVar;
    const TExport out = ExportToBytes(doc.Font, options);
    QStringList variation;
    for (const QString& tag : DirectoryTags(out.Bytes))
        if (tag == "STAT" || tag == "fvar" || tag == "gvar" || tag == "HVAR" || tag == "avar" || tag == "MVAR")
            variation << tag;
    EXPECT_EQ(variation.join(',').toStdString(), GetParam().Tables);
    EXPECT_TRUE(PeersAccept(out.Bytes, ExportTablesPeers()));
}

// The same document keeps STAT when it is exported as a single instance, but loses the tables that
// describe variation.
INSTANTIATE_TEST_SUITE_P(Cases, VariationTables,
                         ::testing::Values(TVariationCase{evVariable, "HVAR,MVAR,STAT,avar,fvar,gvar"},
                                           TVariationCase{evSingleInstance, "STAT"}));

// ---- name records ----

struct TNameCase {
    const char* Name;
    const char* Family;
    const char* Subfamily;
    const char* TypographicFamily;
    const char* TypographicSubfamily;
    const char* Version;
    // The Windows records "ID:text", joined by "|".
    const char* Records;
    // What fc-scan reports.
    const char* ScanFamily;
    const char* ScanStyle;
};

class NameRecords : public ::testing::TestWithParam<TNameCase> {};

// Sets five names on the default instance and leaves the others as the sample has them. That is
// why full name and PostScript name stay "Quill Test" and "QuillTest" in every case, even where
// the family comes out as "Quill".
TEST_P(NameRecords, RequiredIdsTheTypographicPairAndTheFallbacks)
{
    const TNameCase& c = GetParam();
    TSampleDocument doc;
    TVarInstance& instance = *doc.Font.GetDefaultVarInstance();
    instance.NameFontFamily().ForceName(QString::fromLatin1(c.Family));
    instance.NameFontSubfamily().ForceName(QString::fromLatin1(c.Subfamily));
    instance.NameTypographicFamily().ForceName(QString::fromLatin1(c.TypographicFamily));
    instance.NameTypographicSubfamily().ForceName(QString::fromLatin1(c.TypographicSubfamily));
    instance.NameVersion().ForceName(QString::fromLatin1(c.Version));
    TCustomTTFExportOptions options;
    const TExport out = ExportToBytes(doc.Font, options);
    QString records;
    ASSERT_TRUE(sfnt::FontTools(out.Bytes, R"PY(
from fontTools.ttLib import TTFont
names = TTFont(path)['name'].names
print('|'.join('%d:%s' % (n.nameID, n.toUnicode()) for n in sorted(names, key=lambda n: n.nameID) if n.platformID == 3))
)PY", records)) << records.toStdString();
    EXPECT_EQ(records.toStdString(), c.Records);
    // Family and style are replaced by what fc-scan should report, which can differ from records 1
    // and 2: with "Book" as typographic subfamily, record 2 still says Regular while the style
    // found is Book.
    TPeerExpectation peers = ExportTablesPeers();
    peers.Family = QString::fromLatin1(c.ScanFamily);
    peers.Style = QString::fromLatin1(c.ScanStyle);
    EXPECT_TRUE(PeersAccept(out.Bytes, peers));
}

// A typographic name is written as record 16 or 17 when it differs from the plain one. Where the
// plain name is blank, the typographic text fills record 1 or 2 instead; the two are then equal,
// so no 16 or 17 follows. A version of three spaces is still written, as record 5 is required.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameRecords,
    ::testing::Values(
        TNameCase{"BlankVersionStillWritten", "Quill Test", "Regular", "", "", "   ",
                  "1:Quill Test|2:Regular|3:1.000;QZ;QuillTest|4:Quill Test|5:   |6:QuillTest", "Quill Test", "Regular"},
        TNameCase{"TypographicSubfamilyDiffers", "Quill Test", "Regular", "", "Book", "Version 1.000",
                  "1:Quill Test|2:Regular|3:1.000;QZ;QuillTest|4:Quill Test|5:Version 1.000|6:QuillTest|17:Book",
                  "Quill Test", "Book"},
        TNameCase{"TypographicPairSameAsFamily", "Quill Test", "Regular", "Quill Test", "Regular", "Version 1.000",
                  "1:Quill Test|2:Regular|3:1.000;QZ;QuillTest|4:Quill Test|5:Version 1.000|6:QuillTest", "Quill Test",
                  "Regular"},
        TNameCase{"FamilyFromTheTypographicFamily", "", "Regular", "Quill", "", "Version 1.000",
                  "1:Quill|2:Regular|3:1.000;QZ;QuillTest|4:Quill Test|5:Version 1.000|6:QuillTest", "Quill",
                  "Regular"},
        TNameCase{"SubfamilyFromTheTypographicSubfamily", "Quill Test", "", "", "Italic", "Version 1.000",
                  "1:Quill Test|2:Italic|3:1.000;QZ;QuillTest|4:Quill Test|5:Version 1.000|6:QuillTest", "Quill Test",
                  "Italic"}),
    [](const ::testing::TestParamInfo<TNameCase>& i) { return std::string(i.param.Name); });

// ---- ".notdef" at index 0 ----

struct TNotdefCase {
    const char* Name;
    // How the sample's first glyph is changed: renamed, and mapped to a code point (0: none).
    const char* FirstName;
    int32_t FirstCodepoint;
    bool NotdefExcluded;
    const char* Glyphs;
    // fontTools' contour count and box of glyph 0.
    const char* Glyph0;
    // hb-shape's glyphs for "AoH|".
    const char* Shaped;
};

class NotdefGlyph : public ::testing::TestWithParam<TNotdefCase> {};

// Changes glyph 0 of the sample, exports for the web and compares the exported order and first
// outline with the case. The count is taken after the changes, so the later checks show that
// moving or inserting ".notdef" happens in the export and leaves the document's glyphs and names
// as they were.
TEST_P(NotdefGlyph, IsTakenMovedOrInserted)
{
    const TNotdefCase& c = GetParam();
    TSampleDocument doc;
    doc.Font.BeginUpdate();
    TGlyphContainer* first = doc.Font[0];
    // A shape of its own, so that a kept outline can be told from a new box.
    FillLayer(*first, doc.Font.FontMasters()->DefaultMaster(),
              {"first", 0, 300, {{{10, 20, true}, {10, 120, true}, {110, 120, true}, {110, 20, true}}}});
    first->SetName(QString::fromLatin1(c.FirstName));
    if (c.FirstCodepoint) doc.Font.AddCharacter(c.FirstCodepoint, 0);
    // With desktop as its one export option the glyph is left out of the web export chosen below,
    // although its name is already ".notdef".
    if (c.NotdefExcluded) first->SetExportOptions(TGlyphExportOptions{eoDesktop});
    doc.Font.EndUpdate(false);
    const int32_t count = doc.Font.Count();
    TCustomTTFExportOptions options;
    options.IncludeGlyphNames = gnsProduction;
    options.ExportOption = eoWeb;
    const TExport out = ExportToBytes(doc.Font, options);
    QString read;
    ASSERT_TRUE(sfnt::FontTools(out.Bytes, R"PY(
from fontTools.ttLib import TTFont
f = TTFont(path)
g = f['glyf'][f.getGlyphOrder()[0]]
print(' '.join(f.getGlyphOrder()))
print(g.numberOfContours, g.xMin, g.yMin, g.xMax, g.yMax)
)PY", read)) << read.toStdString();
    EXPECT_EQ(read.section('\n', 0, 0).toStdString(), c.Glyphs);
    EXPECT_EQ(read.section('\n', 1, 1).toStdString(), c.Glyph0);
    EXPECT_EQ(doc.Font.Count(), count);
    EXPECT_EQ(doc.Font[0]->Name().toStdString(), c.FirstName);
    TPeerExpectation peers = ExportTablesPeers();
    peers.Glyphs = QString::fromLatin1(c.Shaped);
    EXPECT_TRUE(PeersAccept(out.Bytes, peers));
}

// The box a new ".notdef" gets in the sample's em.
constexpr const char* kNotdefBox = "2 180 0 1255 1434";

// The shaped indexes tell whether a glyph was inserted. Where "box" keeps its place behind a new
// ".notdef", each later glyph moves up by one and "AoH|" turns from [2|3|5|4] into [3|4|6|5].
INSTANTIATE_TEST_SUITE_P(
    Cases, NotdefGlyph,
    ::testing::Values(
        // An unmapped, included glyph 0 becomes ".notdef" with its own outline: nothing is inserted.
        TNotdefCase{"UnmappedFirstGlyphTaken", "box", 0, false, ".notdef space A o bar H", "1 10 20 110 120", "[2|3|5|4]"},
        // A mapped glyph 0 stays what it is; a new ".notdef" with a box comes first.
        TNotdefCase{"MappedFirstGlyphKept", "box", 'x', false, ".notdef box space A o bar H", kNotdefBox, "[3|4|6|5]"},
        // An excluded ".notdef" is replaced by a new one.
        TNotdefCase{"ExcludedNotdefReplaced", ".notdef", 0, true, ".notdef space A o bar H", kNotdefBox, "[2|3|5|4]"}),
    [](const ::testing::TestParamInfo<TNotdefCase>& i) { return std::string(i.param.Name); });

// ---- palettes and colour layers ----

TEST(ColorTables, PalettesAndBaseGlyphsKeepTheirFirstIndexes)
{
    TSampleDocument doc;
    doc.Font.BeginUpdate();
    // Colours are given with alpha first: 0x80445566 is read back as '80445566', alpha 80 and red
    // 44. The second palette's colours follow the first's two in the record array, so the palettes
    // start at records 0 and 2.
    TFontPalette* light = doc.Font.Palettes().AddPalette();
    light->AddColor(0xFF112233);
    light->AddColor(0x80445566);
    TFontPalette* dark = doc.Font.Palettes().AddPalette();
    dark->AddColor(0xFFAABBCC);
    dark->AddColor(0xFFDDEEFF);
    // "A" (2) drawn by "o" and "bar", "H" (5) by "bar" alone.
    doc.Font.AddColorLayer(2, 3, 1);
    doc.Font.AddColorLayer(2, 4, 0);
    doc.Font.AddColorLayer(5, 4, 1);
    doc.Font.EndUpdate(false);
    TCustomTTFExportOptions options;
    options.ColorFormat = cfCOLR;
    const TExport out = ExportToBytes(doc.Font, options);
    QString read;
    // The headers and records are unpacked from the raw tables, because the start indexes of
    // palettes and layers are the point of the test. The decoded CPAL is used just for the colour
    // values.
    ASSERT_TRUE(sfnt::FontTools(out.Bytes, R"PY(
import struct
from fontTools.ttLib import TTFont
f = TTFont(path)
cpal = f.reader['CPAL']
version, entries, palettes, records, first = struct.unpack('>HHHHI', cpal[:12])
indexes = struct.unpack('>%dH' % palettes, cpal[12:12 + 2 * palettes])
colours = [['%02x%02x%02x%02x' % (c.alpha, c.red, c.green, c.blue) for c in p] for p in f['CPAL'].palettes]
print('CPAL', entries, palettes, records, list(indexes), colours)
colr = f.reader['COLR']
version, bases, baseOffset, layerOffset, layers = struct.unpack('>HHIIH', colr[:14])
print('COLR', [struct.unpack('>HHH', colr[baseOffset + 6 * i:baseOffset + 6 * i + 6]) for i in range(bases)],
      [struct.unpack('>HH', colr[layerOffset + 4 * i:layerOffset + 4 * i + 4]) for i in range(layers)])
)PY", read)) << read.toStdString();
    // A base record is glyph, first layer, layer count. Glyph 2 takes layers 0 and 1, so glyph 5
    // starts at layer 2 with one. The layers keep the order in which they were added, each as
    // glyph and palette entry.
    EXPECT_EQ(read.toStdString(),
              "CPAL 2 2 4 [0, 2] [['ff112233', '80445566'], ['ffaabbcc', 'ffddeeff']]\n"
              "COLR [(2, 0, 2), (5, 2, 1)] [(3, 1), (4, 0), (4, 1)]");
    EXPECT_TRUE(PeersAccept(out.Bytes, ExportTablesPeers()));
}

} // namespace
} // namespace vellumite
