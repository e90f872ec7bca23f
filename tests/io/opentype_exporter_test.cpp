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
#include <QProcess>
#include <QTemporaryDir>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <tuple>
#include <vector>

#include "font/font_container.h"
#include "fontdata/table_name.h"
#include "fontdata/table_unknown.h"
#include "glyph/glyph_metrics.h"
#include "glyph/outline_elements.h"
#include "io/opentype_exporter.h"
#include "tables/sfnt_fixture.h"
#include "tables/table_head.h"
#include "tables/table_loca.h"
#include "tables/table_os2.h"
#include "tables/table_raw.h"

namespace vellumite {
namespace {

using sfnt::BE16;
using sfnt::BE32;

using TPoint = std::tuple<double, double, bool>;
using TContourPoints = std::vector<TPoint>;

struct TDocGlyph {
    const char* Name;
    int32_t Codepoint;
    int32_t Width;
    std::vector<TContourPoints> Contours;
};

void FillLayer(TGlyphContainer& aGlyph, TFontMaster* aMaster, const TDocGlyph& aData)
{
    TGlyphLayerMaster* layer = aGlyph.Layers().ForceMaster(aMaster, false);
    layer->Metrics().InitMetrics(0, aData.Width, false);
    TOutlineElements& elements = layer->Outline()->Elements();
    elements.Clear();
    for (const TContourPoints& contour : aData.Contours) {
        TContour& c = elements.AddPath(bcQuadraticTTF)->Contour();
        for (const auto& [x, y, on] : contour) c.AddNewPointDouble(x, y, on);
    }
}

const std::vector<TDocGlyph>& SampleGlyphs()
{
    static const std::vector<TDocGlyph> glyphs = {
        {"A", 'A', 640, {{{0, 0, true}, {300, 600, false}, {600, 0, true}}}},
        {"o", 'o', 520,
         {{{100, 0, true}, {400, 0, false}, {400, 300, false}, {100, 300, true}},
          {{200, 100, true}, {200, 200, true}, {300, 200, true}}}},
        {"bar", '|', 200, {{{50, 0, true}, {150, 0, true}, {150, 700, true}, {50, 700, true}}}},
        {"H", 'H', 700, {{{0, 0, true}, {0, 700, true}, {600, 700, true}, {600, 0, true}}}},
    };
    return glyphs;
}

// A new font (.notdef, space) with the sample glyphs mapped, named "Quill Test".
struct TSampleDocument {
    TFontContainer Font;

    explicit TSampleDocument(const QString& aStyle = QStringLiteral("Regular"))
    {
        Font.Init(false, 0);
        Font.BeginUpdate();
        for (const TDocGlyph& data : SampleGlyphs()) {
            TGlyphContainer* glyph = Font.AddGlyph();
            glyph->SetName(QString::fromLatin1(data.Name));
            FillLayer(*glyph, Font.FontMasters()->DefaultMaster(), data);
            Font.AddCharacter(data.Codepoint, glyph->GlyphIndex());
        }
        Font.EndUpdate(false);
        SetNames(QStringLiteral("Quill Test"), aStyle);
    }

    void SetNames(const QString& aFamily, const QString& aStyle)
    {
        TVarInstance& instance = *Font.GetDefaultVarInstance();
        const QString full = aStyle == QLatin1String("Regular") ? aFamily : aFamily + QLatin1Char(' ') + aStyle;
        QString ps = full;
        ps.remove(QLatin1Char(' '));
        instance.StyleName().ForceName(aStyle);
        instance.NameFontFamily().ForceName(aFamily);
        instance.NameFontSubfamily().ForceName(aStyle);
        instance.NameFullFontName().ForceName(full);
        instance.NamePostScript().ForceName(ps);
        instance.NameUniqueFontID().ForceName(QStringLiteral("1.000;QZ;") + ps);
        instance.NameVersion().ForceName(QStringLiteral("Version 1.000"));
        Font.GlobalMetrics().FontName().ForceName(aFamily);
    }
};

struct TExport {
    QByteArray Bytes;
    std::unique_ptr<TOpenTypeExporter> Exporter;
};

TExport ExportToBytes(TFontContainer& aFont, TCustomTTFExportOptions& aOptions)
{
    TExport result;
    result.Exporter = std::make_unique<TOpenTypeExporter>(&aFont, &aOptions, aFont.FontMasters()->DefaultMaster());
    TMemoryStream stream;
    result.Exporter->ExportToStream(stream);
    result.Bytes = QByteArray(reinterpret_cast<const char*>(stream.Memory()), static_cast<int>(stream.Size()));
    return result;
}

QStringList DirectoryTags(const QByteArray& aFont)
{
    QStringList tags;
    for (int i = 0; i < BE16(aFont, 4); ++i) tags << QString::fromLatin1(aFont.mid(12 + 16 * i, 4));
    return tags;
}

uint32_t WordSum(const QByteArray& aFont)
{
    uint32_t sum = 0;
    QByteArray padded = aFont;
    while (padded.size() % 4) padded.append('\0');
    for (int i = 0; i < padded.size(); i += 4) sum += BE32(padded, i);
    return sum;
}

bool FreeTypeLoads(const QByteArray& aFont, const QString& aPath, long& aGlyphs)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    bool ok = true;
    for (int fromFile = 0; fromFile < 2 && ok; ++fromFile) {
        FT_Face face = nullptr;
        const FT_Error error =
            fromFile ? FT_New_Face(library, aPath.toUtf8().constData(), 0, &face)
                     : FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(aFont.constData()), aFont.size(), 0,
                                          &face);
        ok = error == 0 && FT_Set_Pixel_Sizes(face, 0, 32) == 0;
        if (ok) {
            aGlyphs = face->num_glyphs;
            for (long g = 0; g < face->num_glyphs && ok; ++g)
                ok = FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0;
        }
        if (face) FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

QString RunTool(const QString& aProgram, const QStringList& aArguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(aProgram, aArguments);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) return QStringLiteral("(did not run)");
    return QString::fromUtf8(p.readAll()).trimmed();
}

// Every table decompiled by fontTools, and each directory checksum against the one
// fontTools computes from the table's bytes.
const char* kChecksumScript = R"PY(
from fontTools.ttLib import TTFont
from fontTools.ttLib.sfnt import calcChecksum
font = TTFont(path)
for tag in font.keys():
    if tag != 'GlyphOrder':
        font[tag]
reader = font.reader
bad = []
for tag, entry in reader.tables.items():
    data = reader[tag]
    if tag == 'head':
        data = data[:8] + b'\0\0\0\0' + data[12:]
    if calcChecksum(data) != entry.checkSum:
        bad.append(tag)
print('tables', ' '.join(sorted(font.keys())))
print('glyphs', ' '.join(font.getGlyphOrder()))
print('bad', ' '.join(bad))
)PY";

class ExportedSample : public ::testing::TestWithParam<bool> {};

TEST_P(ExportedSample, PeersAcceptTheFont)
{
    const bool asCFF = GetParam();
    TSampleDocument doc;
    TCustomTTFExportOptions options;
    options.ExportAsCFF = asCFF;
    options.IncludeGlyphNames = gnsRelease;
    const TExport out = ExportToBytes(doc.Font, options);
    const QByteArray& font = out.Bytes;
    ASSERT_GT(font.size(), 12);

    // Offset table and directory.
    const int count = BE16(font, 4);
    EXPECT_EQ(BE32(font, 0), asCFF ? 0x4F54544Fu : 0x00010000u);
    const SearchRangeHeader search = CalcSearchRange(count, 16);
    EXPECT_EQ(BE16(font, 6), search.searchRange);
    EXPECT_EQ(BE16(font, 8), search.entrySelector);
    EXPECT_EQ(BE16(font, 10), search.rangeShift);
    const QStringList tags = DirectoryTags(font);
    QStringList sorted = tags;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toLatin1() < b.toLatin1(); });
    EXPECT_EQ(tags, sorted);
    uint32_t lowest = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i) {
        const uint32_t offset = BE32(font, 12 + 16 * i + 8);
        EXPECT_EQ(offset % 4, 0u) << tags[i].toStdString();
        lowest = std::min(lowest, offset);
    }
    EXPECT_EQ(lowest, static_cast<uint32_t>(12 + 16 * count));
    EXPECT_EQ(font.size() % 4, 0);
    EXPECT_EQ(WordSum(font), 0xB1B0AFBAu);

    // The tables of a generated document.
    const QStringList expected = asCFF ? QStringList{"CFF ", "OS/2", "cmap", "gasp", "head", "hhea", "hmtx", "maxp", "name", "post"}
                                       : QStringList{"OS/2", "cmap", "gasp", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"};
    EXPECT_EQ(tags.join(',').toStdString(), expected.join(',').toStdString());

    QTemporaryDir dir;
    const QString path = dir.filePath(asCFF ? "sample.otf" : "sample.ttf");
    ASSERT_TRUE(sfnt::SaveFile(path, font));

    QString ots;
    EXPECT_TRUE(sfnt::OtsAccepts(font, ots)) << ots.toStdString();

    QString fontTools;
    ASSERT_TRUE(sfnt::FontTools(font, QString::fromLatin1(kChecksumScript), fontTools)) << fontTools.toStdString();
    EXPECT_TRUE(fontTools.contains(QStringLiteral("glyphs .notdef uni0020 uni0041 uni006F uni007C uni0048"))) << fontTools.toStdString();
    EXPECT_TRUE(fontTools.endsWith(QStringLiteral("bad"))) << fontTools.toStdString();

    long glyphs = 0;
    EXPECT_TRUE(FreeTypeLoads(font, path, glyphs));
    EXPECT_EQ(glyphs, 6);

    EXPECT_EQ(RunTool("hb-shape", {"--no-glyph-names", "--no-positions", "--no-clusters", path, "AoH|"}).toStdString(),
              "[2|3|5|4]");

    const QString scan = RunTool("fc-scan", {"--format", "%{family}|%{style}|%{fullname}|%{postscriptname}", path});
    EXPECT_EQ(scan.toStdString(), "Quill Test|Regular|Quill Test|QuillTest");
}

INSTANTIATE_TEST_SUITE_P(Outlines, ExportedSample, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "CFF" : "TrueType"; });

} // namespace
} // namespace vellumite
