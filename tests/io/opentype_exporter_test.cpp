// The exporter: a small generated document written as TrueType and CFF fonts and
// judged by OTS, fontTools (checksums recomputed), FreeType (from a file and from
// memory), hb-shape and fc-scan; the file's structure (search fields, directory order,
// padding, checksum adjustment); the tables present for the options; style bits and
// name records; the glyph selection with its ".notdef"; file names, existing-file
// policies, hinting, progress and abort.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <map>
#include <tuple>
#include <vector>

#include "font/font_container.h"
#include "fontdata/table_name.h"
#include "fontdata/table_unknown.h"
#include "glyph/glyph_metrics.h"
#include "designspace/variable_fonts.h"
#include "glyph/outline_elements.h"
#include "io/export_sample_document.h"
#include "io/exported_font_peers.h"
#include "io/opentype_exporter.h"
#include "io/opentype_importer.h"
#include "layout/feature_set.h"
#include "fontdata/opentype_language_tags.h"
#include "layout/features.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"
#include "layoutio/layout_test_subtables.h"
#include "tables/sfnt_fixture.h"
#include "tables/table_head.h"
#include "tables/table_hmtx.h"
#include "tables/table_loca.h"
#include "tables/table_os2.h"
#include "tables/table_raw.h"
#include "support/quadratic_layer.h"

namespace vellumite {
namespace {

using sfnt::BE16;
using sfnt::BE32;

using exportpeers::PeersAccept;
using exportpeers::TPeerExpectation;
using exportpeers::WordSum;
using namespace exportsample;

// What the peers find in the sample document exported with the style aStyle.
TPeerExpectation SamplePeers(const QString& aStyle = QStringLiteral("Regular"))
{
    // The full name leaves out "Regular" and appends any other style, so "Bold" is expected as
    // "Quill Test Bold".
    const QString full = aStyle == QLatin1String("Regular") ? QStringLiteral("Quill Test") : "Quill Test " + aStyle;
    return exportpeers::Expect(QStringLiteral("Quill Test"), aStyle, full, QStringLiteral("AoH|"), QStringLiteral("[2|3|5|4]"));
}

class ExportedSample : public ::testing::TestWithParam<bool> {};

// Checks one font from the outside in: header, directory, alignment, checksum, table list, then
// the peers and the glyph names. Both outline kinds take the same path, and the parameter, true
// for CFF, picks the expected version tag and table list.
TEST_P(ExportedSample, PeersAcceptTheFont)
{
    const bool asCFF = GetParam();
    TSampleDocument doc;
    TCustomTTFExportOptions options;
    options.ExportAsCFF = asCFF;
    options.IncludeGlyphNames = gnsRelease;
    const TExport out = ExportToBytes(doc.Font, options);
    const QByteArray& font = out.Bytes;
    // Stops here when there is no more than the 12 bytes of the offset table, as the reads below
    // go to fixed positions in it.
    ASSERT_GT(font.size(), 12);

    // Offset table and directory.
    const int count = BE16(font, 4);
    // The first number is "OTTO" in ASCII, the version tag of a font with CFF outlines; 0x00010000
    // is the one for TrueType outlines.
    EXPECT_EQ(BE32(font, 0), asCFF ? 0x4F54544Fu : 0x00010000u);
    const SearchRangeHeader search = CalcSearchRange(count, 16);
    EXPECT_EQ(BE16(font, 6), search.searchRange);
    EXPECT_EQ(BE16(font, 8), search.entrySelector);
    EXPECT_EQ(BE16(font, 10), search.rangeShift);
    const QStringList tags = DirectoryTags(font);
    QStringList sorted = tags;
    // Compares the tags as bytes, since the directory has to be in byte order: "OS/2" comes before
    // "cmap" because capitals have lower codes.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toLatin1() < b.toLatin1(); });
    EXPECT_EQ(tags, sorted);
    // Finds where the table data begins. It must start right behind the directory, at 12 + 16 *
    // count, which is 188 for the eleven TrueType tables. The tables may lie in another order than
    // their directory entries, so the smallest offset is taken and not the first one.
    uint32_t lowest = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i) {
        const uint32_t offset = BE32(font, 12 + 16 * i + 8);
        EXPECT_EQ(offset % 4, 0u) << tags[i].toStdString();
        lowest = std::min(lowest, offset);
    }
    EXPECT_EQ(lowest, static_cast<uint32_t>(12 + 16 * count));
    EXPECT_EQ(font.size() % 4, 0);
    // The checksum adjustment in head is chosen so that the 32-bit words of the whole file add up
    // to this constant. A byte changed after the adjustment was written, or a wrong adjustment,
    // shows up here.
    EXPECT_EQ(WordSum(font), 0xB1B0AFBAu);

    // The tables of a generated document.
    const QStringList expected = asCFF ? QStringList{"CFF ", "OS/2", "cmap", "gasp", "head", "hhea", "hmtx", "maxp", "name", "post"}
                                       : QStringList{"OS/2", "cmap", "gasp", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"};
    EXPECT_EQ(tags.join(',').toStdString(), expected.join(',').toStdString());

    EXPECT_TRUE(PeersAccept(font, SamplePeers()));
    QString names;
    ASSERT_TRUE(sfnt::FontTools(font, "from fontTools.ttLib import TTFont\nprint(' '.join(TTFont(path).getGlyphOrder()))",
                                names))
        << names.toStdString();
    // Release names are made from the code points: "space" is written as uni0020 and "bar" as
    // uni007C. The tests that ask for production names see "space" and "bar" instead.
    EXPECT_EQ(names.toStdString(), ".notdef uni0020 uni0041 uni006F uni007C uni0048");
}

INSTANTIATE_TEST_SUITE_P(Outlines, ExportedSample, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "CFF" : "TrueType"; });

// ---- glyph records: padding and the loca format ----

struct TRecordCase {
    std::vector<int64_t> Lengths;
    int64_t GlyfSize;
    // One offset more than there are lengths: the last one marks the end of the last glyph.
    std::vector<uint32_t> Offsets;
    int16_t LocaFormat;
};

class GlyphRecords : public ::testing::TestWithParam<TRecordCase> {};

// Feeds the writer unpadded records joined in one stream, together with the position at which each
// ends. The writer decides whether to pad them, and the loca format is then worked out from the
// offsets it stored.
TEST_P(GlyphRecords, PadToEvenBelowTheShortOffsetLimit)
{
    const TRecordCase& c = GetParam();
    TMemoryStream records;
    std::vector<int64_t> ends;
    for (const int64_t length : c.Lengths) {
        const QByteArray bytes(static_cast<int>(length), '\x7');
        records.WriteBuffer(bytes);
        ends.push_back(records.Position());
    }
    TTableGlyf glyf;
    TTableLoca loca;
    loca.NumGlyphs = static_cast<uint16_t>(c.Lengths.size());
    WriteGlyphRecords(records, ends, glyf, loca);
    EXPECT_EQ(glyf.MemoryStream().Size(), c.GlyfSize);
    std::vector<uint32_t> offsets;
    for (int i = 0; i < loca.Count(); ++i) offsets.push_back(loca.Get(i)->Offset);
    EXPECT_EQ(offsets, c.Offsets);
    loca.UpdateIndexToLocFormat();
    EXPECT_EQ(loca.indexToLocFormat, c.LocaFormat);
}

// A short offset is 16 bits wide and holds half the real one, so it reaches 65535 * 2 = 131070 and
// cannot express an odd position. That is why padding pays off in the first case and is dropped in
// the second, where the padded total of 4 + 131068 would go past the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphRecords,
    ::testing::Values(
        // 3 + 131065 padded: 4 + 131066 = 131070, below 0x20000: even records, short offsets.
        TRecordCase{{3, 131065}, 131070, {0, 4, 131070}, 0},
        // 3 + 131067 padded would be 131072: no padding, odd offsets need the long format.
        TRecordCase{{3, 131067}, 131070, {0, 3, 131070}, 1},
        // Every glyph empty: one zero byte of glyf, every offset 0.
        TRecordCase{{0, 0, 0}, 1, {0, 0, 0, 0}, 0}));

// ---- style bits ----

struct TStyleCase {
    const char* Style;
    const char* TypographicFamily;
    const char* WWSFamily;
    uint16_t Bits;  // of 0 italic, 5 bold, 6 regular, 8 WWS
};

class StyleBits : public ::testing::TestWithParam<TStyleCase> {};

// The style bits are derived from the names during the export and combined with those the document
// already holds. "Bold Italic" gives 0x121, and with the preset 0x1E the font must have 0x13F.
TEST_P(StyleBits, ComeFromTheStyleName)
{
    const TStyleCase& c = GetParam();
    TSampleDocument doc(QString::fromLatin1(c.Style));
    TVarInstance& instance = *doc.Font.GetDefaultVarInstance();
    instance.NameTypographicFamily().ForceName(QString::fromLatin1(c.TypographicFamily));
    instance.NameWWSFamily().ForceName(QString::fromLatin1(c.WWSFamily));
    instance.SetSelection(0x1E);  // bits 1..4 stay as they are
    TCustomTTFExportOptions options;
    const TExport out = ExportToBytes(doc.Font, options);
    // The mask 0x17F covers bits 0 to 6 and bit 8, so bit 7 is left out of the comparison.
    EXPECT_EQ(out.Exporter->FontTableOS_2()->fsSelection & 0x17F, c.Bits | 0x1E) << c.Style;
    // Bits 0 and 1 of the head flags are expected for every style, whatever the selection bits
    // say.
    EXPECT_EQ(out.Exporter->FontTableHead()->Flags() & 3, 3);
    // The source document keeps its bits.
    EXPECT_EQ(doc.Font.GetDefaultVarInstance()->Selection(), 0x1E);
    EXPECT_TRUE(PeersAccept(out.Bytes, SamplePeers(QString::fromLatin1(c.Style))));
}

// The style words are matched with their case: "bold" sets no bold bit, and neither does
// "SemiBold". "Oblique" counts as italic. The regular bit goes away when the typographic family
// differs from the family, as "Quill" does from "Quill Test", and stays when the two are equal. A
// WWS family name clears bit 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleBits,
    ::testing::Values(TStyleCase{"Bold Italic", "", "", 0x021 | 0x100}, TStyleCase{"Bold", "", "", 0x020 | 0x100},
                      TStyleCase{"Italic", "", "", 0x001 | 0x100}, TStyleCase{"SemiBold", "", "", 0x100},
                      TStyleCase{"Regular", "", "", 0x040 | 0x100}, TStyleCase{"Regular", "Quill Test", "", 0x140},
                      TStyleCase{"Regular", "Quill", "", 0x100}, TStyleCase{"Regular", "", "Quill WWS", 0x040},
                      TStyleCase{"bold", "", "", 0x100}, TStyleCase{"Bold Oblique", "", "", 0x021 | 0x100},
                      TStyleCase{"Oblique", "", "", 0x001 | 0x100}));

// ---- name records ----

const char* kNameIdsScript = R"PY(
from fontTools.ttLib import TTFont
font = TTFont(path)
print(' '.join('%d/%d:%s' % (n.platformID, n.nameID, n.toUnicode()) for n in sorted(font['name'].names, key=lambda n: (n.platformID, n.nameID))))
)PY";

// Covers the optional records: the trademark of two spaces must leave no record 7, the designer
// must arrive as record 9, and the typographic subfamily, equal to the plain one, must leave no
// record 17.
TEST(ExportNames, RequiredIdsAlwaysOthersWhenNotBlank)
{
    TSampleDocument doc;
    TVarInstance& instance = *doc.Font.GetDefaultVarInstance();
    TGlobalMetrics& g = doc.Font.GlobalMetrics();
    g.NameTrademark().ForceName(QStringLiteral("  "));
    g.NameDesigner().ForceName(QStringLiteral("Ann Hand"));
    instance.NameTypographicFamily().ForceName(QStringLiteral("Quill"));
    instance.NameTypographicSubfamily().ForceName(QStringLiteral("Regular"));
    TCustomTTFExportOptions options;
    // Keeping the legacy data is what brings in the Macintosh records. The script sorts by
    // platform first, so these open the list and the Windows ones close it, which is what the
    // startsWith and endsWith checks rely on.
    options.ExcludeLegacyFontData = false;
    const TExport out = ExportToBytes(doc.Font, options);
    QString names;
    ASSERT_TRUE(sfnt::FontTools(out.Bytes, QString::fromLatin1(kNameIdsScript), names)) << names.toStdString();
    const QString windows = QStringLiteral(
        "3/1:Quill Test 3/2:Regular 3/3:1.000;QZ;QuillTest 3/4:Quill Test 3/5:Version 1.000 3/6:QuillTest "
        "3/9:Ann Hand 3/16:Quill");
    EXPECT_TRUE(names.endsWith(windows)) << names.toStdString();
    EXPECT_TRUE(names.startsWith(QStringLiteral("1/1:Quill Test"))) << names.toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("/7:"))) << names.toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("/17:"))) << names.toStdString();
    EXPECT_TRUE(PeersAccept(out.Bytes, SamplePeers()));
}

// ---- layout model ----

TEST(ExportLayout, AnEmptyModelWritesNoLayoutTablesAndFeatureNamesReachTheNameTable)
{
    TSampleDocument doc;
    TOpenTypeFeatureSet& model = FeatureSetOf(doc.Font);
    TCustomTTFExportOptions options;
    // With legacy data kept, a DSIG may be written beside a layout table, so the empty list below
    // also shows that none appears without one.
    options.ExcludeLegacyFontData = false;
    auto layoutTags = [](const QByteArray& aFont) {
        QStringList tags;
        for (const QString& tag : DirectoryTags(aFont))
            if (tag == "GSUB" || tag == "GPOS" || tag == "GDEF" || tag == "DSIG") tags << tag;
        return tags.join(',');
    };
    EXPECT_EQ(layoutTags(ExportToBytes(doc.Font, options).Bytes), "");

    // A stylistic set's name travels into the name table under a fresh name ID.
    model.AddFeature(TTag("ss01"));
    model.FeatureParams().OTLFFeatureParamStylisticSets().AddNaming(0x409, 1, QStringLiteral("Round dots"));
    const TExport named = ExportToBytes(doc.Font, options);
    EXPECT_EQ(layoutTags(named.Bytes), "");
    QString names;
    ASSERT_TRUE(sfnt::FontTools(named.Bytes, QString::fromLatin1(kNameIdsScript), names)) << names.toStdString();
    // Name IDs up to 255 are reserved, so 256 is the first one free for a feature's name. Being
    // the highest Windows ID it comes last in the sorted list.
    EXPECT_TRUE(names.endsWith(QStringLiteral("3/256:Round dots"))) << names.toStdString();
    EXPECT_TRUE(PeersAccept(named.Bytes, SamplePeers()));

    // The importer empties the model and gives it its read-only setting.
    TFontContainer back;
    // Gives the target a feature beforehand, so that finding it empty after the import shows the
    // importer cleared the model and did not merely leave it alone.
    FeatureSetOf(back).AddFeature(TTag("liga"));
    TOpenTypeImporter importer(&back);
    importer.SetIsReadOnly(true);
    TMemoryStream stream(named.Bytes);
    importer.ImportFromStream(stream, false);
    EXPECT_TRUE(FeatureSetOf(back).IsEmpty());
    EXPECT_TRUE(FeatureSetOf(back).IsReadOnly());

    // A script whose features have no lookups writes no layout table.
    TOpenTypeFeatureScript* latn = model.AddScript(TTag("latn"));
    TOpenTypeFeatureLanguage* dflt = latn->ForceLanguage(DEFAULT_LANGUAGE_TAG);
    // The first feature is "ss01", which has a name but no lookup yet. Reaching it from a script
    // is still not enough for a GSUB.
    dflt->Features().AddReference(model.Features()[0]);
    EXPECT_EQ(layoutTags(ExportToBytes(doc.Font, options).Bytes), "");

    // With a lookup each, a static export (what a font without axes gets) still drops the
    // features that only select variation substitutions, and the feature no script
    // reaches goes before the model is split; the document itself keeps them all.
    testing::TBytesLookupClasses classes;
    model.Features()[0]->Lookups().AddReference(testing::AddBytesLookup(model, 11, {1}));
    // Adds two "rvrn" features that the default language refers to and one "salt" that nothing
    // refers to. They are left out of the static export for different reasons: the first two by
    // their kind, the last because no script reaches it.
    for (const char* tag : {"rvrn", "rvrn", "salt"}) {
        TOpenTypeFeature* feature = model.AddFeature(TTag(tag));
        feature->Lookups().AddReference(testing::AddBytesLookup(model, 11, {2}));
        if (QLatin1String(tag) == QLatin1String("rvrn")) dflt->Features().AddReference(feature);
    }
    // Returns two lists parted by a slash: the features left in the exporter's own copy of the
    // model, and the tags it reports. The options are copied for each call, as an export can
    // change the ones it is given.
    auto exportedFeatures = [&](TExportVar aExportVar) {
        TCustomTTFExportOptions chosen = options;
        chosen.ExportVar = aExportVar;
        const TExport out = ExportToBytes(doc.Font, chosen);
        QStringList tags;
        for (const TOpenTypeFeature* f : FeatureSetOf(out.Exporter->FontContainer()).Features())
            tags << f->Tag().ToString();
        return tags.join(' ') + QLatin1Char('/') + out.Exporter->FeatureTags().join(' ');
    };
    // Of the four features "ss01" remains in both lists. The counts after it show that the
    // document's model still has its four features and four lookups, so the removal works on the
    // exporter's copy.
    EXPECT_EQ(exportedFeatures(evSingleInstance), "ss01/ss01");
    EXPECT_EQ(model.Features().Count(), 4);
    EXPECT_EQ(model.Lookups().Count(), 4);
    // Only the lookup that is reached is written.
    QString lookups;
    ASSERT_TRUE(sfnt::FontTools(ExportToBytes(doc.Font, options).Bytes,
                                QStringLiteral("from fontTools.ttLib import TTFont\n"
                                               "print(len(TTFont(path)['GSUB'].table.LookupList.Lookup))"),
                                lookups))
        << lookups.toStdString();
    EXPECT_EQ(lookups.trimmed(), "1");
}

// A model with a GPOS pair lookup under 'kern' writes GPOS and GDEF (and no GSUB), which
// the peers accept and fontTools reads as the model says.
TEST(ExportLayout, TheModelIsWrittenAsGPOSAndGDEF)
{
    testing::TBytesLookupClasses classes;
    TSampleDocument doc;
    TOpenTypeFeatureSet& model = FeatureSetOf(doc.Font);
    // Builds the shortest chain that gets a rule written: a lookup in a feature, and the feature
    // in the default language of a script. Without the script reference the feature would be
    // dropped before the tables are made.
    TOpenTypeFeature* kern = model.AddFeature(TTag("kern"));
    kern->Lookups().AddReference(testing::AddBytesLookup(model, 2, {1}, -120));
    model.AddScript(TTag("latn"))->ForceLanguage(DEFAULT_LANGUAGE_TAG)->Features().AddReference(kern);
    TCustomTTFExportOptions options;
    const TExport out = ExportToBytes(doc.Font, options);
    QStringList tags;
    for (const QString& tag : DirectoryTags(out.Bytes))
        if (tag == "GSUB" || tag == "GPOS" || tag == "GDEF") tags << tag;
    EXPECT_EQ(tags.join(','), "GDEF,GPOS");
    EXPECT_EQ(out.Exporter->FeatureTags(), QStringList({"kern"}));
    EXPECT_TRUE(PeersAccept(out.Bytes, SamplePeers()));
    QString dump;
    ASSERT_TRUE(sfnt::FontTools(out.Bytes, QStringLiteral(R"(
from fontTools.ttLib import TTFont
f = TTFont(path)
g = f['GPOS'].table
st = g.LookupList.Lookup[0].SubTable[0]
print(g.ScriptList.ScriptRecord[0].ScriptTag, g.FeatureList.FeatureRecord[0].FeatureTag,
      f.getGlyphID(st.Coverage.glyphs[0]), f.getGlyphID(st.PairSet[0].PairValueRecord[0].SecondGlyph),
      st.PairSet[0].PairValueRecord[0].Value1.XAdvance)
)"), dump)) << dump.toStdString();
    // Script and feature tag, then the pair by glyph index and its advance change: glyph 1
    // followed by glyph 2 is drawn together by 120 units.
    EXPECT_EQ(dump.trimmed(), QStringLiteral("latn kern 1 2 -120"));
}

// ---- colour ----

struct TColorCase {
    TColorFormat Format;
    const char* Tables;
};

class ColorRule : public ::testing::TestWithParam<TColorCase> {};

// Every case gets the same palette and colour layers, so the format option alone decides which of
// the three tables are written. The tag "SVG " is trimmed, which is why the expected lists show it
// without its space.
TEST_P(ColorRule, KeepsTheTablesOfTheFormat)
{
    TSampleDocument doc;
    doc.Font.BeginUpdate();
    doc.Font.AddDefaultPalette();
    doc.Font.AddColorLayer(2, 3, 1);
    doc.Font.AddColorLayer(2, 4, 2);
    doc.Font.EndUpdate(false);
    TCustomTTFExportOptions options;
    options.ColorFormat = GetParam().Format;
    const TExport out = ExportToBytes(doc.Font, options);
    QStringList colour;
    for (const QString& tag : DirectoryTags(out.Bytes))
        if (tag == "COLR" || tag == "CPAL" || tag == "SVG ") colour << tag.trimmed();
    EXPECT_EQ(colour.join(',').toStdString(), GetParam().Tables);
    EXPECT_TRUE(PeersAccept(out.Bytes, SamplePeers()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ColorRule,
                         ::testing::Values(TColorCase{cfNone, ""}, TColorCase{cfBoth, "COLR,CPAL,SVG"},
                                           TColorCase{cfCOLR, "COLR,CPAL"}, TColorCase{cfSVGCPAL, "CPAL,SVG"},
                                           TColorCase{cfSVG, "SVG"}));

// ---- glyph selection ----

TEST(ExportGlyphs, WebExportOfDesktopGlyphsKeepsANewNotdef)
{
    TSampleDocument doc;
    doc.Font.BeginUpdate();
    // Marks every glyph for desktop use, the sample's own ".notdef" included, so the web export is
    // left with nothing but the glyph it has to add itself.
    for (TGlyphContainer* g : doc.Font) g->SetExportOptions(TGlyphExportOptions{eoDesktop});
    doc.Font.EndUpdate(false);
    TCustomTTFExportOptions options;
    options.ExportOption = eoWeb;
    const TExport out = ExportToBytes(doc.Font, options);
    ASSERT_EQ(out.Exporter->FontContainer().Count(), 1);
    EXPECT_EQ(out.Exporter->FontContainer()[0]->Name(), QStringLiteral(".notdef"));
    // A glyph header takes ten bytes, so more than that means the new ".notdef" has an outline.
    EXPECT_GT(out.Exporter->FontTableGlyf()->MemoryStream().Size(), 10);
    EXPECT_EQ(doc.Font.Count(), 6);
    // Without mappings the cmap holds one empty Unicode subtable (format 4 with only its
    // closing segment): a cmap without subtables is refused by OTS.
    QString cmap;
    ASSERT_TRUE(sfnt::FontTools(out.Bytes,
                                "from fontTools.ttLib import TTFont\n"
                                "print(' '.join('%d,%d,%d,%d' % (t.platformID, t.platEncID, t.format, len(t.cmap))"
                                " for t in TTFont(path)['cmap'].tables))",
                                cmap));
    EXPECT_EQ(cmap, QStringLiteral("3,1,4,0"));
    TPeerExpectation peers = SamplePeers();
    // With no character mapped there is no text to shape, so the shaping sample is emptied before
    // the peers are asked.
    peers.Text.clear();
    EXPECT_TRUE(PeersAccept(out.Bytes, peers));
}

TEST(ExportGlyphs, NotdefMovesFirstAndUnusedGlyphsGo)
{
    TSampleDocument doc;
    doc.Font.BeginUpdate();
    // Puts ".notdef" at index 3, from where the export must bring it back to the front. The added
    // "orphan" has no mapping, component or layout rule leading to it and must go, while the
    // document keeps its seven glyphs.
    doc.Font.MoveGlyph(0, 3);
    doc.Font.AddGlyph()->SetName(QStringLiteral("orphan"));
    doc.Font.EndUpdate(false);
    TCustomTTFExportOptions options;
    options.IncludeGlyphNames = gnsProduction;
    const TExport out = ExportToBytes(doc.Font, options);
    QStringList names;
    for (const TGlyphContainer* g : out.Exporter->FontContainer()) names << g->Name();
    EXPECT_EQ(names.join(' ').toStdString(), ".notdef space A o bar H");
    EXPECT_EQ(doc.Font.Count(), 7);
    EXPECT_TRUE(PeersAccept(out.Bytes, SamplePeers()));
}

// ---- layout tables carried raw, DSIG ----

struct TDsigCase {
    bool ExcludeLegacy;
    bool ExcludeDSIG;
    bool GlyphMoved;
    const char* Tables;
};

class RawLayout : public ::testing::TestWithParam<TDsigCase> {};

// A raw GSUB refers to glyphs by index, so it can travel as long as the glyph order stays. Moving
// a glyph makes it stale, and it must then be left out instead of pointing at other glyphs.
TEST_P(RawLayout, TravelsRawWithDSIGWhenAsked)
{
    const TDsigCase& c = GetParam();
    TSampleDocument doc;
    // An empty GSUB: version 1.0, script, feature and lookup lists without entries.
    TTableUnknown gsub(TTag("GSUB"));
    gsub.LoadFromBytes(QByteArray::fromHex("00010000000a000c000e000000000000"));
    doc.Font.UnknownTables().AddTableCopy(gsub);
    if (c.GlyphMoved) {
        doc.Font.BeginUpdate();
        doc.Font.MoveGlyph(0, 3);
        doc.Font.EndUpdate(false);
    }
    TCustomTTFExportOptions options;
    options.ExcludeLegacyFontData = c.ExcludeLegacy;
    options.ExcludeDSIG = c.ExcludeDSIG;
    const TExport out = ExportToBytes(doc.Font, options);
    QStringList tags;
    for (const QString& tag : DirectoryTags(out.Bytes))
        if (tag == "DSIG" || tag == "GSUB") tags << tag;
    EXPECT_EQ(tags.join(',').toStdString(), c.Tables);
    EXPECT_EQ(out.Exporter->FontTableOS_2()->usMaxContext, 0);
    EXPECT_TRUE(PeersAccept(out.Bytes, SamplePeers()));
}

// DSIG appears when neither option excludes it and the GSUB is written. In the last case both
// exclusions are off, yet the moved glyph takes the GSUB away and DSIG goes with it.
INSTANTIATE_TEST_SUITE_P(Cases, RawLayout,
                         ::testing::Values(TDsigCase{false, false, false, "DSIG,GSUB"},
                                           TDsigCase{false, true, false, "GSUB"}, TDsigCase{true, false, false, "GSUB"},
                                           TDsigCase{false, false, true, ""}));

TEST(ExportRawTables, MovedGlyphsLeaveOutOnlyTablesThatCountGlyphs)
{
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        TSampleDocument doc;
        TTableUnknown gsub(TTag("GSUB"));
        gsub.LoadFromBytes(QByteArray::fromHex("00010000000a000c000e000000000000"));
        doc.Font.UnknownTables().AddTableCopy(gsub);
        // An empty language-tag table and a private one: neither names a glyph.
        TTableUnknown ltag(TTag("ltag"));
        ltag.LoadFromBytes(QByteArray::fromHex("000000010000000000000000"));
        doc.Font.UnknownTables().AddTableCopy(ltag);
        TTableUnknown own(TTag("Qzq1"));
        own.LoadFromBytes(QByteArray("quill notes"));
        doc.Font.UnknownTables().AddTableCopy(own);
        if (moved) {
            doc.Font.BeginUpdate();
            doc.Font.MoveGlyph(0, 3);
            doc.Font.EndUpdate(false);
        }
        TCustomTTFExportOptions options;
        // Leaves the signature table out, as the lists compared here are about the raw tables.
        options.ExcludeDSIG = true;
        const TExport out = ExportToBytes(doc.Font, options);
        QStringList tags;
        for (const QString& tag : DirectoryTags(out.Bytes))
            if (tag == "GSUB" || tag == "ltag" || tag == "Qzq1") tags << tag;
        // The order is by byte value, so the private "Qzq1" stands before "ltag". With the glyph
        // moved, these two still travel, and the exporter names GSUB as the one table it dropped.
        EXPECT_EQ(tags.join(',').toStdString(), moved ? "Qzq1,ltag" : "GSUB,Qzq1,ltag");
        EXPECT_EQ(out.Exporter->DroppedTables().join(',').toStdString(), moved ? "GSUB" : "");
        EXPECT_TRUE(PeersAccept(out.Bytes, SamplePeers()));
    }
}

// ---- files ----


TEST(ExportFiles, FolderExportNamesTheFileAfterFamilyAndStyle)
{
    TSampleDocument doc(QStringLiteral("Bold Italic"));
    QTemporaryDir dir;
    // The sample has a single master, so exporting all masters must give the same file name as a
    // single instance. Both rounds write into one folder, and overwriting keeps the second from
    // making a numbered copy; the check after the loop then finds one file.
    for (const TExportVar var : {evSingleInstance, evAllMasters}) {
        TCustomTTFExportOptions options;
        options.ExportVar = var;
        options.ExistingFiles = efaOverwrite;
        TOpenTypeExporter exporter(&doc.Font, &options, doc.Font.FontMasters()->DefaultMaster());
        exporter.ExportToFolder(dir.path());
        EXPECT_EQ(exporter.WrittenFiles().join(',').toStdString(),
                  dir.filePath("QuillTest-BoldItalic.ttf").toStdString());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(',').toStdString(), "QuillTest-BoldItalic.ttf");
}

// What should be in the folder after exporting over an existing "Quill.ttf". Written and OldKept
// are file names within it, and an empty string means no such file.
struct TPolicyCase {
    TExistingFileAction Action;
    bool Installed;
    const char* Files;     // the folder afterwards
    const char* Written;   // the file with the new font, empty for none
    const char* OldKept;   // where the old bytes are, empty when gone
};

class ExistingFiles : public ::testing::TestWithParam<TPolicyCase> {};

// The target is filled with text that is no font, so the first four bytes tell a new font from the
// old file wherever either ends up.
TEST_P(ExistingFiles, FollowThePolicy)
{
    const TPolicyCase& c = GetParam();
    TSampleDocument doc;
    QTemporaryDir dir;
    const QString target = dir.filePath("Quill.ttf");
    ASSERT_TRUE(sfnt::SaveFile(target, "old bytes"));
    TCustomTTFExportOptions options;
    options.ExistingFiles = c.Action;
    TOpenTypeExporter exporter(&doc.Font, &options, nullptr);
    QStringList asked, refused;
    // Answers for the system's list of installed fonts, which lets a case claim that the target is
    // installed without installing anything.
    exporter.SetIsFontFileInstalled([&](const QString& f) {
        asked << f;
        return c.Installed;
    });
    // Stores file and message one after the other, so a single refusal makes two entries.
    exporter.SetOnInstalledFileRefused([&](const QString& f, const QString& m) { refused << f << m; });
    exporter.ExportToFile(target);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(',').toStdString(), c.Files);
    // An empty name must stay empty: joined with the folder it would give the folder's own path
    // and not the empty list expected from WrittenFiles.
    const QString written = *c.Written ? dir.filePath(c.Written) : QString();
    EXPECT_EQ(exporter.WrittenFiles().join(',').toStdString(), written.toStdString());
    if (!written.isEmpty()) { EXPECT_EQ(BE32(ReadAll(written), 0), 0x00010000u); }
    if (*c.OldKept) { EXPECT_EQ(ReadAll(dir.filePath(c.OldKept)), QByteArray("old bytes")); }
    // An installed file blocks renaming and nothing else: the overwrite case with an installed
    // file goes through without a refusal. When refused, the export leaves the old file in place
    // and writes no new one.
    if (c.Installed && c.Action == efaRenameExisting) {
        ASSERT_EQ(refused.size(), 2);
        EXPECT_EQ(refused[0], target);
        EXPECT_EQ(refused[1].toStdString(),
                  ("You can't rename a font file that is currently installed. Uninstall the currently installed "
                   "file\n\n\"" + target + "\"\n\nor try to save the font file under a different name.").toStdString());
    } else {
        EXPECT_TRUE(refused.isEmpty());
    }
}

// Renaming moves the old file to "Quill(1).ttf" and gives the new font the wanted name; forcing a
// unique name does the reverse. The two cases leave the same folder listing, so only Written and
// OldKept tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExistingFiles,
    ::testing::Values(TPolicyCase{efaRenameExisting, false, "Quill(1).ttf,Quill.ttf", "Quill.ttf", "Quill(1).ttf"},
                      TPolicyCase{efaRenameExisting, true, "Quill.ttf", "", "Quill.ttf"},
                      TPolicyCase{efaOverwrite, false, "Quill.ttf", "Quill.ttf", ""},
                      TPolicyCase{efaOverwrite, true, "Quill.ttf", "Quill.ttf", ""},
                      TPolicyCase{efaSkip, false, "Quill.ttf", "", "Quill.ttf"},
                      TPolicyCase{efaForceUnique, false, "Quill(1).ttf,Quill.ttf", "Quill(1).ttf", "Quill.ttf"}));

class WebExport : public ::testing::TestWithParam<int32_t> {};

// The target name ends in ".ttf", but the folder must hold nothing except the web fonts with the
// same base name, so the listing also shows that no plain font is left behind.
TEST_P(WebExport, WritesTheWebFontsBesideTheName)
{
    const int32_t versions = GetParam();
    TSampleDocument doc;
    QTemporaryDir dir;
    TCustomTTFExportOptions options;
    options.FontDestination = fdWeb;
    options.WOFFVersions = versions;
    TOpenTypeExporter exporter(&doc.Font, &options, nullptr);
    exporter.ExportToFile(dir.filePath("Quill.ttf"));
    QStringList expected;
    // Version 1 asks for WOFF, 2 for WOFF2 and 0 for both: with 0 neither condition holds anything
    // back.
    if (versions != 2) expected << "Quill.woff";
    if (versions != 1) expected << "Quill.woff2";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(',').toStdString(), expected.join(',').toStdString());
    for (const QString& file : expected) {
        QString flavor;
        ASSERT_TRUE(RunPython("from fontTools.ttLib import TTFont\nf = TTFont('" + dir.filePath(file) +
                                  "')\nprint(f.flavor, ' '.join(f.getGlyphOrder()))",
                              flavor))
            << flavor.toStdString();
        // The flavor fontTools reports has the same spelling as the file suffix, so "Quill.woff2"
        // must read back as woff2, with the glyph order unchanged.
        EXPECT_EQ(flavor.toStdString(), QFileInfo(file).suffix().toStdString() + " .notdef space A o bar H");
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, WebExport, ::testing::Values(0, 1, 2));

// ---- hinting ----

TEST(ExportHinting, AFailedHinterKeepsTheUnhintedFile)
{
    TSampleDocument doc;
    QTemporaryDir dir;
    TCustomTTFExportOptions options;
    options.IncludeHinting = tsvAlways;
    TOpenTypeExporter exporter(&doc.Font, &options, nullptr);
    exporter.ExportToFile(dir.filePath("a.ttf"));
    EXPECT_TRUE(exporter.DidHintingFail());
    EXPECT_EQ(exporter.HintExitCode(), 0xFFFFFFFFu);
    EXPECT_EQ(BE32(ReadAll(dir.filePath("a.ttf")), 0), 0x00010000u);

    TAutoHintRequest seen;
    exporter.SetAutoHintStep([&](const TAutoHintRequest& r) {
        seen = r;
        r.OnProgress(50);
        QFile::remove(r.OutputFileName);
        QFile::copy(r.InputFileName, r.OutputFileName);
        // The appended word marks the step's output. Finding it at the end of "b.ttf" proves that
        // the exporter took the output file and not the unhinted input.
        sfnt::SaveFile(r.OutputFileName, ReadAll(r.InputFileName) + "hinted");
        return TAutoHintResult{0, QString()};
    });
    exporter.ExportToFile(dir.filePath("b.ttf"));
    EXPECT_FALSE(exporter.DidHintingFail());
    EXPECT_TRUE(ReadAll(dir.filePath("b.ttf")).endsWith("hinted"));
    // The sample's "o" is 300 units high in a 2048 em: symbol mode.
    EXPECT_TRUE(seen.SymbolMode);
    // Both files of the request are temporary: once the export has returned, neither may be left
    // on the disk.
    EXPECT_FALSE(QFileInfo::exists(seen.InputFileName));
    EXPECT_FALSE(QFileInfo::exists(seen.OutputFileName));
}

// ---- progress and abort ----

TEST(ExportProgress, RunsUpToFinalizing)
{
    TSampleDocument doc;
    QTemporaryDir dir;
    TCustomTTFExportOptions options;
    TOpenTypeExporter exporter(&doc.Font, &options, nullptr);
    std::vector<std::pair<QString, int32_t>> reports;
    // Collects each report and checks that it names this exporter as sender and is marked as
    // forced.
    exporter.SetOnProgress([&](TObjectEx* aSender, const QString& aActivity, int32_t aPercentage, bool aForced) {
        EXPECT_EQ(aSender, &exporter);
        EXPECT_TRUE(aForced);
        reports.emplace_back(aActivity, aPercentage);
    });
    exporter.ExportToFile(dir.filePath("a.ttf"));
    ASSERT_GT(reports.size(), 20u);
    EXPECT_EQ(reports.front(), std::make_pair(QStringLiteral("Preparing font for export..."), 1));
    EXPECT_EQ(reports.back(), std::make_pair(QStringLiteral("Finalizing..."), 100));
    // The percentage may stand still between two activities but must not fall.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].second, reports[i - 1].second);
    // Pins the step at 71 percent, which the abort test below uses as its trigger.
    EXPECT_NE(std::find(reports.begin(), reports.end(), std::make_pair(QStringLiteral("Export font data"), 71)),
              reports.end());
}

// Aborts from inside the progress callback, the one place where the caller gets control during an
// export. The request lasts: the second call throws as well, so an exporter that was aborted
// cannot be used again.
TEST(ExportProgress, AbortStopsThisAndEveryLaterExport)
{
    TSampleDocument doc;
    TCustomTTFExportOptions options;
    TOpenTypeExporter exporter(&doc.Font, &options, nullptr);
    exporter.SetOnProgress([&](TObjectEx*, const QString&, int32_t aPercentage, bool) {
        if (aPercentage == 71) exporter.Abort();
    });
    TMemoryStream stream;
    EXPECT_THROW(exporter.ExportToStream(stream), ETTFExportAborted);
    // At 71 percent the stream has received the 12 bytes of the offset table and no table data
    // yet.
    EXPECT_EQ(stream.Size(), 12);
    EXPECT_THROW(exporter.ExportToStream(stream), ETTFExportAborted);
    EXPECT_TRUE(exporter.Aborted());
}


TEST(ExportOperations, VariableDocumentWritesTheMasterAsked)
{
    TVariableSample doc;
    ASSERT_TRUE(doc.Font.IsVariable());
    TCustomTTFExportOptions options;
    options.ExportVar = evSingleInstance;
    // Passes the Bold master, so the single instance must carry that master's advances: 900 for H
    // at index 5 and 640 for A at index 2. The source document must still be variable afterwards.
    TOpenTypeExporter exporter(&doc.Font, &options, doc.Bold);
    TMemoryStream stream;
    exporter.ExportToStream(stream);
    const TFontContainer& written = exporter.FontContainer();
    EXPECT_FALSE(written.IsVariable());
    TTableHmtx* hmtx = exporter.FontTableHmtx();
    ASSERT_NE(hmtx, nullptr);
    EXPECT_EQ(hmtx->GetHorizontalMetricsWidth(5), 900);
    EXPECT_EQ(hmtx->GetHorizontalMetricsWidth(2), 640);
    EXPECT_TRUE(doc.Font.IsVariable());
    EXPECT_TRUE(PeersAccept(stream.Bytes(), SamplePeers()));

    // A stream takes one font, and a variable document would give several for these two settings,
    // so the export throws. A document without axes falls back to one font instead, as a test
    // further down shows.
    for (const TExportVar var : {evAllInstances, evAllMasters}) {
        options.ExportVar = var;
        try {
            exporter.ExportToStream(stream);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toStdString(), "This ExportVar is not supported!");
        }
    }
}

TEST(ExportOperations, VariableExportWritesTheVariationTables)
{
    TVariableSample doc;
    TCustomTTFExportOptions options;
    options.ExportVar = evVariable;
    // Asks for CFF on purpose. The variable export writes glyf and gvar, so it switches the option
    // off in the caller's own object, which the check after the export reads.
    options.ExportAsCFF = true;
    const TExport out = ExportToBytes(doc.Font, options);
    EXPECT_FALSE(options.ExportAsCFF);
    QStringList variation;
    for (const QString& tag : DirectoryTags(out.Bytes))
        if (tag == "STAT" || tag == "fvar" || tag == "gvar" || tag == "HVAR" || tag == "avar" || tag == "MVAR")
            variation << tag;
    // The plain variable sample has no maps on its axis and no differing metrics, so avar and MVAR
    // are missing here.
    EXPECT_EQ(variation.join(',').toStdString(), "HVAR,STAT,fvar,gvar");
    QString axes;
    // Prints the axis range and then makes an instance at 700 to read the advance of glyph 5. The
    // result of 900 is the Bold master's own width, which shows that the stored deltas lead
    // exactly to that master.
    ASSERT_TRUE(sfnt::FontTools(out.Bytes,
                                "from fontTools.ttLib import TTFont\nfrom fontTools.varLib.instancer import instantiateVariableFont\n"
                                "f = TTFont(path)\naxes = ' '.join('%s %g %g %g' % (a.axisTag, a.minValue, a.defaultValue, "
                                "a.maxValue) for a in f['fvar'].axes)\n"
                                "bold = instantiateVariableFont(f, {'wght': 700})\n"
                                "print(axes, bold['hmtx'][bold.getGlyphOrder()[5]][0])",
                                axes))
        << axes.toStdString();
    EXPECT_EQ(axes.toStdString(), "wght 400 400 700 900");
    EXPECT_TRUE(PeersAccept(out.Bytes, SamplePeers()));
}

TEST(ExportOperations, StreamExportOfAllInstancesNeedsOneFont)
{
    TSampleDocument doc;
    TCustomTTFExportOptions options;
    options.ExportVar = evAllInstances;
    const TExport out = ExportToBytes(doc.Font, options);
    // The exporter changes the options it was given: with one font to write, all instances becomes
    // a single instance.
    EXPECT_EQ(options.ExportVar, evSingleInstance);
    EXPECT_EQ(WordSum(out.Bytes), 0xB1B0AFBAu);
}

TEST(ExportOperations, TheFontsWordsSumToTheMagicWhereverItStartsInTheStream)
{
    // On a whole word of the stream the font's sum is added up from its tables' own sums;
    // elsewhere it is read again from the stream.
    TSampleDocument doc;
    // The starts 0, 4 and 8 lie on whole words and 1, 2 and 3 do not, so both ways of summing are
    // run. The bytes in front are cut off before the check, as they are no part of the font.
    for (const int before : {0, 1, 2, 3, 4, 8}) {
        TCustomTTFExportOptions options;
        TOpenTypeExporter exporter(&doc.Font, &options, doc.Font.FontMasters()->DefaultMaster());
        TMemoryStream stream;
        stream.WriteBuffer("abcdefgh", before);
        exporter.ExportToStream(stream);
        const QByteArray font(reinterpret_cast<const char*>(stream.Memory()) + before,
                              static_cast<int>(stream.Size() - before));
        EXPECT_EQ(WordSum(font), 0xB1B0AFBAu) << before;
    }
}

// ---- real fonts: import, export, import ----

// fontTools' view of a font: the code point map (less glyph 0 and the control codes the
// importer adds), advances, the points of every 7th glyph with components resolved
// (glyf) or its control box (CFF), and the line metrics. Glyph 0 is left out: an empty
// ".notdef" gets a box. Glyphs go by index, or by name (key) when the export left some
// out; then the glyphs described are those whose name's CRC is a multiple of 7.
const char* kDescribeScript = R"PY(
import zlib
from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import ControlBoundsPen
font = TTFont(path)
order = font.getGlyphOrder()
key = (lambda n: n) if by_name else (lambda n: str(font.getGlyphID(n)))
out = ['M %d %s' % (cp, key(n)) for cp, n in sorted(font.getBestCmap().items())
       if font.getGlyphID(n) and cp not in (0, 8, 9, 13, 29)]
out += ['A %s %d' % (key(n), font['hmtx'][n][0]) for i, n in enumerate(order) if i]
os2, hhea = font['OS/2'], font['hhea']
out.append('O %d %d %d %d %d %d %d %d' % (font['head'].unitsPerEm, os2.usWeightClass, os2.sTypoAscender,
    os2.sTypoDescender, os2.usWinAscent, os2.usWinDescent, hhea.ascent, hhea.descent))
gs = font.getGlyphSet()
for i, n in enumerate(order):
    if not i or (zlib.crc32(n.encode()) if by_name else i) % 7:
        continue
    if 'glyf' in font:
        coords, ends, flags = font['glyf'][n].getCoordinates(font['glyf'])
        out.append('S %s %s %s' % (key(n), list(ends), [(x, y, f & 1) for (x, y), f in zip(coords, flags)]))
    else:
        pen = ControlBoundsPen(gs)
        gs[n].draw(pen)
        out.append('B %s %s' % (key(n), pen.bounds))
print('\n'.join(out))
)PY";

// Two outline lines whose numbers differ by at most one unit: flattening nested scaled
// components rounds the combined offsets to whole units.
bool SameWithinAUnit(const QString& a, const QString& b)
{
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    if (!a.startsWith(QLatin1String("S ")) || !b.startsWith(QLatin1String("S "))) return false;
    QString shapeA = a, shapeB = b;
    // With each number replaced by "#", equal texts mean equal structure: "S 7 [3] [(10, 20, 1)]"
    // turns into "S # [#] [(#, #, #)]". Both lines then hold the same count of numbers, so the two
    // iterators below can be walked side by side.
    if (shapeA.replace(number, QStringLiteral("#")) != shapeB.replace(number, QStringLiteral("#"))) return false;
    auto ia = number.globalMatch(a), ib = number.globalMatch(b);
    while (ia.hasNext() && ib.hasNext())
        if (std::abs(ia.next().captured().toDouble() - ib.next().captured().toDouble()) > 1.0) return false;
    return true;
}

// The lines of a description by their first two words ("A name", "M 65", "O").
QMap<QString, QString> ByKey(const QString& aDescription)
{
    QMap<QString, QString> lines;
    // An "O" line is keyed by its first word because a font has one and the second word is already
    // a value. As part of the key, a changed value would look like a lost line and a new one.
    for (const QString& line : aDescription.split('\n', Qt::SkipEmptyParts))
        lines.insert(line.section(QLatin1Char(' '), 0, line.startsWith(QLatin1String("O")) ? 0 : 1), line);
    return lines;
}

struct TRoundTripCase {
    const char* Path;
    const char* Family;
    const char* Style;
    const char* FullName;
};

class RoundTrip : public ::testing::TestWithParam<TRoundTripCase> {};

// The export leaves out the glyphs that nothing reaches (no mapping, component or layout
// rule): every mapping, advance and outline of the others stays.
TEST_P(RoundTrip, KeepsGlyphsMappingOutlinesAndAdvances)
{
    const TRoundTripCase& c = GetParam();
    const QString path = QString::fromLatin1(c.Path);
    // The fonts come from the system, so a case is skipped where its file is not installed.
    if (!QFileInfo::exists(path)) GTEST_SKIP() << c.Path;
    TFontContainer first;
    TOpenTypeImporter importer(&first);
    // Keeps the glyph names as the file has them, since the descriptions before and after may be
    // matched by name.
    importer.SetFixGlyphNames(fgnNever);
    importer.ImportFromFile(path);

    // The names as a user sets them (the importer leaves the name table to a later step).
    const QString family = QString::fromLatin1(c.Family), style = QString::fromLatin1(c.Style);
    exportsample::SetDocumentNames(first, family, style);
    TCustomTTFExportOptions options;
    options.ExportAsCFF = importer.FontWasCFF();
    options.IncludeGlyphNames = gnsProduction;
    const TExport out = ExportToBytes(first, options);

    EXPECT_TRUE(PeersAccept(out.Bytes, exportpeers::Expect(family, style, QString::fromLatin1(c.FullName),
                                                                QStringLiteral("Hamburgefonstiv"))));
    QString before, after;
    // Glyphs left out by the export shift the indexes of those behind them, so a differing count
    // switches the descriptions from index to name. Both fonts are described with the same
    // setting, otherwise their keys would not meet.
    const QString describe = QStringLiteral("by_name = %1\n").arg(out.Exporter->FontContainer().Count() != first.Count()
                                                                      ? QStringLiteral("True")
                                                                      : QStringLiteral("False")) +
                             QString::fromLatin1(kDescribeScript);
    ASSERT_TRUE(sfnt::FontTools(ReadAll(path), describe, before)) << before.toStdString();
    ASSERT_TRUE(sfnt::FontTools(out.Bytes, describe, after)) << after.toStdString();
    const QMap<QString, QString> a = ByKey(before), b = ByKey(after);
    // Stops after five differences, so that a font with thousands of glyphs does not flood the
    // output.
    int differences = 0;
    for (auto it = a.begin(); it != a.end() && differences < 5; ++it) {
        const auto other = b.find(it.key());
        if (other == b.end()) {
            // Only a glyph left out may be missing.
            if (!it.key().startsWith(QLatin1String("A ")) && !it.key().startsWith(QLatin1String("S ")) &&
                !it.key().startsWith(QLatin1String("B "))) {
                ADD_FAILURE() << "lost: " << it.value().left(200).toStdString();
                ++differences;
            }
        } else if (it.value() != other.value() && !SameWithinAUnit(it.value(), other.value())) {
            ADD_FAILURE() << it.value().left(200).toStdString() << "\n" << other.value().left(200).toStdString();
            ++differences;
        }
    }
    // The other direction: a mapping, advance or outline in the export that the original does not
    // have is a failure too.
    for (auto it = b.begin(); it != b.end(); ++it) EXPECT_TRUE(a.contains(it.key())) << "new: " << it.value().toStdString();

    TFontContainer second;
    TOpenTypeImporter again(&second);
    again.SetFixGlyphNames(fgnNever);
    TMemoryStream stream;
    stream.WriteBuffer(out.Bytes);
    // Writing leaves the position at the end of the stream, so it is set back before the import
    // reads.
    stream.SetPosition(0);
    again.ImportFromStream(stream, false);
    ASSERT_EQ(second.Count(), out.Exporter->FontContainer().Count());
    // Every character but the control codes the importer adds keeps its advance.
    std::map<int32_t, int32_t> advances;
    for (int32_t i = 0; i < second.Characters().Count(); ++i)
        advances[second.Characters()[i]->Codepoint()] =
            second.Characters()[i]->Glyph()->Layers().DefaultMaster()->Metrics().IntValueAW();
    for (int32_t i = 0; i < first.Characters().Count(); ++i) {
        const int32_t cp = first.Characters()[i]->Codepoint();
        // These code points are the ones the description script leaves out as well, because the
        // importer can add them by itself.
        if (cp == 0 || cp == 8 || cp == 9 || cp == 13 || cp == 29) continue;
        const auto found = advances.find(cp);
        ASSERT_NE(found, advances.end()) << cp;
        EXPECT_EQ(found->second, first.Characters()[i]->Glyph()->Layers().DefaultMaster()->Metrics().IntValueAW()) << cp;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, RoundTrip,
                         ::testing::Values(TRoundTripCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans",
                                                          "Book", "DejaVu Sans Book"},
                                           TRoundTripCase{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                                          "Liberation Sans", "Regular", "Liberation Sans"},
                                           TRoundTripCase{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                                          "Noto Sans", "Regular", "Noto Sans"},
                                           TRoundTripCase{"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                                          "Nimbus Sans", "Regular", "Nimbus Sans"}));


// The definition's file name tries to climb out of the target folder. The export drops the slash
// and writes "..escape.ttf" inside it.
TEST(ExportFiles, ADefinitionsFileNameStaysInTheFolder)
{
    TVariableSample doc;
    TVFVariableFont* definition = doc.Font.VariableFonts().AddVariableFont();
    definition->SetName(QStringLiteral("Escape"));
    definition->SetFileName(QStringLiteral("../escape.ttf"));
    QTemporaryDir root;
    // Exports into a subfolder, so a file that did land one level up would appear in the temporary
    // root, where the first listing looks for it.
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("out")));
    TCustomTTFExportOptions options;
    options.ExportVar = evVariable;
    TOpenTypeExporter exporter(&doc.Font, &options, doc.Font.FontMasters()->DefaultMaster());
    exporter.ExportToFolder(root.filePath(QStringLiteral("out")));
    // Hidden files are listed because a name that starts with a dot counts as hidden on Unix and
    // would be missing otherwise.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).join(',').toStdString(), "");
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).join(',').toStdString(), "..escape.ttf");
}

TEST(ExportFiles, AWrittenFontIsReadableLikeAnyNewFile)
{
    TSampleDocument doc;
    QTemporaryDir dir;
    // Fixes the mask so that the result does not depend on the environment: a new file with mode
    // 0666 then becomes 0644. The mask belongs to the whole process, so the former one is put back
    // right after the export.
    const mode_t previous = umask(022);
    TCustomTTFExportOptions options;
    TOpenTypeExporter exporter(&doc.Font, &options, doc.Font.FontMasters()->DefaultMaster());
    const QString path = dir.filePath(QStringLiteral("f.ttf"));
    exporter.ExportToFile(path);
    umask(previous);
    // The font must get the rights of an ordinary new file, readable for group and others. A
    // temporary file that is made for its owner alone and then renamed would fail here.
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    EXPECT_TRUE(permissions.testFlag(QFileDevice::ReadGroup));
    EXPECT_TRUE(permissions.testFlag(QFileDevice::ReadOther));
    EXPECT_FALSE(permissions.testFlag(QFileDevice::WriteOther));
}

} // namespace
} // namespace vellumite
