// The importer's colour and name steps: palettes and colour layers from CPAL and COLR
// (records that point outside the glyphs, the layers or the palette skipped), SVG
// documents with the root's own glyph id taken out, real fonts whose names and style
// bits survive an import and an export, and a variable font's named instances with their
// style names, as fontTools reads them.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include "designspace/named_instances.h"
#include "export_sample_document.h"
#include "font/color_glyphs.h"
#include "font/color_palettes.h"
#include "font/font_container.h"
#include "font_bytes.h"
#include "io/opentype_importer.h"
#include "support/python_reference.h"
#include "variable_font_peers.h"
#include "tables/table_os2.h"

using namespace vellumite;
using namespace vellumite::fontbytes;

namespace {

void Import(TFontContainer& aFont, const QByteArray& aBytes)
{
    TOpenTypeImporter importer(&aFont);
    TPointerStream stream(aBytes.constData(), aBytes.size());
    importer.ImportFromStream(stream, false);
}

// CPAL version 0: palettes of aEntries colours, each starting at the given record.
QByteArray Cpal(uint16_t aEntries, const std::vector<uint16_t>& aFirstIndexes, const std::vector<uint32_t>& aBgra)
{
    const uint32_t colorsOffset = 12 + 2 * static_cast<uint32_t>(aFirstIndexes.size());
    QByteArray b = U16(0) + U16(aEntries) + U16(static_cast<uint32_t>(aFirstIndexes.size())) +
                   U16(static_cast<uint32_t>(aBgra.size())) + U32(colorsOffset);
    for (uint16_t first : aFirstIndexes) b += U16(first);
    for (uint32_t color : aBgra) b += U32(color);
    return b;
}

// COLR version 0 of (glyph, first layer, layer count) and (glyph, palette index) records.
QByteArray Colr(const std::vector<std::vector<uint16_t>>& aBases, const std::vector<std::pair<uint16_t, uint16_t>>& aLayers)
{
    const uint32_t basesOffset = 14;
    const uint32_t layersOffset = basesOffset + 6 * static_cast<uint32_t>(aBases.size());
    QByteArray b = U16(0) + U16(static_cast<uint32_t>(aBases.size())) + U32(basesOffset) + U32(layersOffset) +
                   U16(static_cast<uint32_t>(aLayers.size()));
    for (const auto& base : aBases) b += U16(base[0]) + U16(base[1]) + U16(base[2]);
    for (const auto& [glyph, palette] : aLayers) b += U16(glyph) + U16(palette);
    return b;
}

struct TSvgDocument {
    uint16_t Start;
    uint16_t End;
    QByteArray Text;
};

QByteArray Svg(const std::vector<TSvgDocument>& aDocuments)
{
    QByteArray list = U16(static_cast<uint32_t>(aDocuments.size()));
    QByteArray texts;
    const uint32_t textsStart = 2 + 12 * static_cast<uint32_t>(aDocuments.size());
    for (const TSvgDocument& d : aDocuments) {
        list += U16(d.Start) + U16(d.End) + U32(textsStart + static_cast<uint32_t>(texts.size())) +
                U32(static_cast<uint32_t>(d.Text.size()));
        texts += d.Text;
    }
    return U16(0) + U32(10) + U32(0) + list + texts;
}

QString Layers(const TFontContainer& aFont, int32_t aGlyph)
{
    QStringList layers;
    TColorGlyphs& colors = aFont.Items(aGlyph)->ColorGlyphs();
    for (int32_t i = 0; i < colors.Count(); ++i)
        layers << QStringLiteral("%1:%2").arg(colors.Items(i)->Glyph()->GlyphIndex()).arg(colors.Items(i)->PaletteEntryIndex());
    return layers.join(' ');
}

QByteArray SvgOf(const TFontContainer& aFont, int32_t aGlyph) { return aFont.Items(aGlyph)->ColorSVGDocument(); }

} // namespace

TEST(ImportColor, PalettesAndLayersSkipWhatPointsOutside)
{
    TTestFont source;
    // Two palettes of two entries; the second starts at record 2 (half-opaque blue, then half-opaque red).
    const QByteArray cpal = Cpal(2, {0, 2}, {0x000000FF, 0x00FF00FF, 0xFF000080, 0x0000FF80});
    // Glyph 1: layers 0..3 of which layer 1 names palette entry 5 and layer 3 glyph 9;
    // glyph 7 does not exist; glyph 2's layers run past the layer list.
    const QByteArray colr = Colr({{1, 0, 4}, {7, 0, 1}, {2, 3, 3}},
                                 {{2, 0}, {3, 5}, {2, 0xFFFF}, {9, 1}, {3, 1}});
    source.Extra = {{"COLR", colr}, {"CPAL", cpal}};
    TFontContainer font;
    Import(font, source.Bytes());
    ASSERT_EQ(font.Palettes().Count(), 2);
    EXPECT_EQ(font.Palettes()[0]->Count(), 2);
    EXPECT_EQ((*font.Palettes()[1])[0]->Color(), 0x800000FFu);
    EXPECT_EQ((*font.Palettes()[1])[1]->Color(), 0x80FF0000u);
    EXPECT_EQ(Layers(font, 1).toStdString(), "2:0 2:65535");
    EXPECT_EQ(Layers(font, 2).toStdString(), "3:1");
    EXPECT_EQ(Layers(font, 3).toStdString(), "");

    // Without CPAL the document has its default palette and no layer names an entry of it.
    source.Extra = {{"COLR", colr}};
    TFontContainer plain;
    Import(plain, source.Bytes());
    EXPECT_EQ(plain.Palettes().Count(), 1);
}

TEST(ImportColor, SvgDocumentsLoseTheirOwnGlyphIdOnly)
{
    TTestFont source;
    const QByteArray ranged = "<?xml version=\"1.0\"?>\n<!-- ranged -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                              "id=\"glyph1\" width='10'><g id=\"glyph2\"/></svg>";
    const QByteArray other = "<svg xmlns=\"http://www.w3.org/2000/svg\" id='glyph9'/>";
    const QByteArray broken = "<svg id=\"glyph0\"><g></svg>";
    source.Extra = {{"SVG ", Svg({{1, 3, ranged}, {0, 0, broken}, {9, 12, other}})}};
    TFontContainer font;
    Import(font, source.Bytes());
    const QByteArray stripped = "<?xml version=\"1.0\"?>\n<!-- ranged -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "width='10'><g id=\"glyph2\"/></svg>";
    EXPECT_EQ(SvgOf(font, 1), stripped);
    // The document stays stripped for the rest of its range; an inner element's id stays.
    EXPECT_EQ(SvgOf(font, 2), stripped);
    EXPECT_EQ(SvgOf(font, 3), stripped);
    // Not well-formed: kept byte for byte.
    EXPECT_EQ(SvgOf(font, 0), broken);
}

TEST(ImportColor, RootIdOfAnotherGlyphStays)
{
    TTestFont source;
    const QByteArray other = "<svg xmlns=\"http://www.w3.org/2000/svg\" id='glyph9'/>";
    source.Extra = {{"SVG ", Svg({{1, 3, other}})}};
    TFontContainer font;
    Import(font, source.Bytes());
    for (int32_t g = 1; g <= 3; ++g) EXPECT_EQ(SvgOf(font, g), other) << g;
}

namespace {

// Every Windows name record but the ones the importer leaves (ID 15), the Macintosh
// records that say what the English Windows record says (a document holds one text per
// name and language), and the style bits.
const char* kRecordsScript = R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
names = font['name'].names
english = {n.nameID: n.toUnicode() for n in names if n.platformID == 3 and n.langID == 0x409}
for n in sorted(names, key=lambda n: (n.platformID, n.platEncID, n.langID, n.nameID)):
    if n.nameID != 15 and (n.platformID == 3 or english.get(n.nameID) == n.toUnicode()):
        print('%d %d %d %d %s' % (n.platformID, n.platEncID, n.langID, n.nameID, n.toUnicode()))
print('fsSelection %d macStyle %d' % (font['OS/2'].fsSelection & 0x21, font['head'].macStyle & 3))
)PY";

class ImportedNames : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(ImportedNames, SurviveAnExportWithTheirStyleBits)
{
    const QString path = QString::fromLatin1(GetParam());
    ASSERT_TRUE(QFileInfo::exists(path)) << GetParam();
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    importer.ImportFromFile(path);
    TCustomTTFExportOptions options;
    options.ExportAsCFF = importer.FontWasCFF();
    options.ExcludeLegacyFontData = false;
    const exportsample::TExport out = exportsample::ExportToBytes(font, options);
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("exported.font"));
    ASSERT_TRUE(sfnt::SaveFile(exported, out.Bytes));
    const TPythonRun before = RunPythonProgram(QString::fromLatin1(kRecordsScript), {path});
    const TPythonRun after = RunPythonProgram(QString::fromLatin1(kRecordsScript), {exported});
    ASSERT_TRUE(before.Ok && after.Ok) << before.Errors.toStdString() << after.Errors.toStdString();
    const QStringList a = QString::fromUtf8(before.Output).split('\n', Qt::SkipEmptyParts);
    const QStringList b = QString::fromUtf8(after.Output).split('\n', Qt::SkipEmptyParts);
    // A typographic family or subfamily (16, 17) that repeats the family or subfamily
    // (1, 2) is written once, as 1 or 2.
    static const QRegularExpression typographic(QStringLiteral("^(\\d+ \\d+ \\d+) 1([67]) (.*)$"));
    for (const QString& record : a) {
        const QRegularExpressionMatch m = typographic.match(record);
        const QString same = m.hasMatch() ? QStringLiteral("%1 %2 %3")
                                                .arg(m.captured(1), m.captured(2) == QLatin1String("6") ? "1" : "2",
                                                     m.captured(3))
                                          : QString();
        EXPECT_TRUE(b.contains(record) || (!same.isEmpty() && b.contains(same))) << record.toStdString();
    }
    EXPECT_EQ(a.last().toStdString(), b.last().toStdString());
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, ImportedNames,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
                                           "/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf",
                                           "/usr/share/fonts/opentype/urw-base35/NimbusRoman-BoldItalic.otf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"));

namespace {

// Each named instance's style name in every language of the Windows Unicode records, as
// fontTools reads them: a line per instance, "language=name" joined by "|".
const char* kInstanceNamesScript = R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
for i in font['fvar'].instances:
    names = sorted((n.langID, n.toUnicode()) for n in font['name'].names
                   if n.nameID == i.subfamilyNameID and n.platformID == 3 and n.platEncID in (1, 10))
    print('|'.join('%d=%s' % n for n in names))
)PY";

} // namespace

// A variable font's named instances take their style names from the name table's
// Windows records (Thin ... Black Italic for Inter).
TEST(ImportNames, NamedInstancesTakeTheirStyleNames)
{
    const QString path = QString::fromLatin1(testpeers::kInter);
    ASSERT_TRUE(QFileInfo::exists(path)) << testpeers::kInter;
    const TPythonRun run = RunPythonProgram(QString::fromLatin1(kInstanceNamesScript), {path});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QStringList expected = QString::fromUtf8(run.Output).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), 18);
    EXPECT_EQ(expected.first(), QStringLiteral("1033=Thin"));
    EXPECT_EQ(expected.last(), QStringLiteral("1033=Black Italic"));
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    importer.ImportFromFile(path);
    QStringList imported;
    for (int32_t i = 0; i < font.VarInstances().Count(); ++i) {
        TSingleNameList& names = font.VarInstances().Items(i)->StyleName();
        names.SortByLanguage();
        QStringList entries;
        for (const auto& name : names) entries << QStringLiteral("%1=%2").arg(name->Language).arg(name->Value);
        imported << entries.join('|');
    }
    EXPECT_EQ(imported, expected);
}

// A font whose style is Regular, with no typographic family or one that repeats the
// family, is the regular of its family after an export too (the importer holds the
// family name as the typographic one): fsSelection's REGULAR bit stays, ITALIC and BOLD
// stay clear.
TEST(ImportedStyleBits, RegularStaysRegular)
{
    for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
                             "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(path)));
        TFontContainer font;
        TOpenTypeImporter importer(&font);
        importer.ImportFromFile(QString::fromLatin1(path));
        TCustomTTFExportOptions options;
        options.ExportAsCFF = importer.FontWasCFF();
        const exportsample::TExport out = exportsample::ExportToBytes(font, options);
        EXPECT_EQ(out.Exporter->FontTableOS_2()->fsSelection & 0x61, 0x40);
    }
}
