// A font that maps every code point, U+0000 to U+10FFFF, to one glyph through a single
// format-13 group: read, saved and read again whole, with the character map emptied,
// copied and freed along the way as every import and export does.
#include <gtest/gtest.h>

#include "export_sample_document.h"
#include "exported_font_peers.h"
#include "font/font_container.h"
#include "font_bytes.h"
#include "io/opentype_importer.h"

using namespace vellumite;
using namespace vellumite::fontbytes;

namespace {

constexpr int32_t kAllCodepoints = 0x110000;

int32_t ImportedMappings(const QByteArray& aBytes, int32_t& aGlyphOfLast)
{
    TFontContainer font;
    TOpenTypeImporter importer(&font);
    TPointerStream stream(aBytes.constData(), aBytes.size());
    importer.ImportFromStream(stream, false);
    aGlyphOfLast = font.GlyphIndexByCodepoint(0x10FFFF);
    return font.Characters().Count();
}

} // namespace

TEST(WholeRepertoire, EveryCodepointOnOneGlyphIsReadSavedAndReadAgain)
{
    TTestFont source;
    source.Cmap = Cmap({{3, 10, CmapGroups({{0, 0x10FFFF, 1}}, 13)}});
    source.Extra = {{"post", Post()}};
    const QByteArray bytes = source.Bytes();
    int32_t glyph = -1;
    ASSERT_EQ(ImportedMappings(bytes, glyph), kAllCodepoints);
    EXPECT_EQ(glyph, 1);

    TFontContainer font;
    TOpenTypeImporter importer(&font);
    importer.SetFixGlyphNames(fgnNever);
    TPointerStream stream(bytes.constData(), bytes.size());
    importer.ImportFromStream(stream, false);
    ASSERT_EQ(font.Items(1)->CodePointList().Count(), kAllCodepoints);

    TCustomTTFExportOptions options;
    const exportsample::TExport out = exportsample::ExportToBytes(font, options);
    // The exporter's copy was filled and freed; the document keeps its map.
    EXPECT_EQ(font.Characters().Count(), kAllCodepoints);
    EXPECT_EQ(font.Items(1)->CodePointList().Count(), kAllCodepoints);
    glyph = -1;
    EXPECT_EQ(ImportedMappings(out.Bytes, glyph), kAllCodepoints);
    EXPECT_EQ(glyph, out.Exporter->FontContainer().GlyphIndexByCodepoint(0x10FFFF));
    EXPECT_GT(glyph, 0);
    // Still one group: the file stays small.
    EXPECT_LT(out.Bytes.size(), 4096);
    int exitCode = 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all.ttf"));
    ASSERT_TRUE(sfnt::SaveFile(path, out.Bytes));
    const QString ots =
        testpeers::RunTool(QStringLiteral("ots-sanitize"), {path, dir.filePath(QStringLiteral("ots.ttf"))}, exitCode);
    EXPECT_EQ(exitCode, 0) << ots.toStdString();

    // Emptying the document frees the million mappings and leaves the glyph's list empty.
    font.BeginUpdate();
    font.Characters().Clear();
    font.EndUpdate(false);
    EXPECT_EQ(font.Items(1)->CodePointList().Count(), 0);
}
