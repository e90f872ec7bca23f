/*
 * Makes two pages of the first built-in template at 100 dpi, puts them through the TIFF, PNG and
 * JSON writers and compares what is read back with what is still in memory. The JSON truth of page
 * 2 is checked cell by cell against the template. Page 1 is then checked the other way round: the
 * cell boxes in its truth tell where blue ink must show up in its picture.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "generator/template_location.h"
#include "page_generator.h"
#include "platform/images.h"

namespace vellumite {
namespace {

using testing::GeneratePage;
using testing::TPageSetup;

TEST(PageGenerator, WritesPagesAndTheirTruth)
{
    if (testing::HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TFontTemplates list;
    list.AddBuiltInTemplates();
    const TFontTemplate& t = *list.GetItem(0);  // two pages, signature on page 1
    QTemporaryDir dir;
    std::vector<testing::TGeneratedPage> pages;
    for (int32_t p = 1; p <= 2; ++p) {
        TPageSetup setup;
        setup.Dpi = 100;
        setup.Page = p;
        setup.GuideLines = true;
        setup.Cells = {{0, 0}, {3, 2}, {9, 10}, {6, 10}};
        pages.push_back(GeneratePage(t, setup));
    }
    const QString tif = dir.filePath(QStringLiteral("pages.tif"));
    // The pointers are taken only now that both pages are in the vector: a push_back after this
    // could move the pages and leave them dangling.
    testing::WriteMultiPageTiff({&pages[0].Image, &pages[1].Image}, tif, 100);
    testing::WritePng(pages[0].Image, dir.filePath(QStringLiteral("page1.png")));
    testing::WriteTruthJson(pages[1], dir.filePath(QStringLiteral("page2.json")));

    TWICImageEx reader;
    reader.LoadFromFile(tif);
    EXPECT_EQ(reader.FrameCount(), 2u);
    TBitmap32 back;
    reader.GetFrame(back, 1);
    ASSERT_EQ(back.Width(), pages[1].Image.Width());
    // The TIFF is uncompressed, so the pixels must match exactly. With rows of 850 pixels a step
    // of 997 lands 147 columns further on each time, which spreads the samples over the width.
    for (int32_t i = 0; i < back.Width() * back.Height(); i += 997) ASSERT_EQ(back.Bits()[i], pages[1].Image.Bits()[i]);
    LoadBitmapFromFile(dir.filePath(QStringLiteral("page1.png")), back);
    EXPECT_EQ(back.Height(), pages[0].Image.Height());

    QFile f(dir.filePath(QStringLiteral("page2.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject truth = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(truth[QStringLiteral("width")].toInt(), 850);    // 8.5 in at 100 dpi
    EXPECT_EQ(truth[QStringLiteral("height")].toInt(), 1100);
    EXPECT_EQ(truth[QStringLiteral("frame_corners_tl_bl_tr_br")].toArray().size(), 4);
    const QJsonArray cells = truth[QStringLiteral("cells")].toArray();
    // Page 2 has no signature: all 110 cells.
    ASSERT_EQ(cells.size(), 110);
    int written = 0;
    for (const auto& v : cells) {
        const QJsonObject c = v.toObject();
        const int32_t col = c[QStringLiteral("column")].toInt(), row = c[QStringLiteral("row")].toInt();
        EXPECT_EQ(c[QStringLiteral("codepoint")].toInt(), t.CellCodePoint(2, col, row));
        if (c[QStringLiteral("written")].toBool()) {
            ++written;
            EXPECT_GT(c[QStringLiteral("glyph_width")].toInt(), 0);
            EXPECT_FALSE(c[QStringLiteral("glyph_coverage_base64")].toString().isEmpty());
        }
    }
    // (9, 10) and (6, 10) hold characters on page 2; all four cells are written.
    EXPECT_EQ(written, 4);
    // Page 1 leaves its signature cells alone.
    EXPECT_EQ(pages[0].Cells.size(), 110u - 4u);

    // Ink lies inside the written cells, between the cap line and the descender.
    for (const auto& cell : pages[0].Cells) {
        if (!cell.Written) continue;
        int dark = 0;
        const int32_t x0 = int32_t(cell.Box[0].X), x1 = int32_t(cell.Box[1].X);
        const int32_t y0 = int32_t(cell.Box[0].Y), y1 = int32_t(cell.Box[3].Y);
        // The page is neither rotated nor sheared, so the box is upright and two corners give its
        // range. The inset of a few pixels keeps the cell's own lines out of the count.
        for (int32_t y = y0 + 3; y < y1 - 2; ++y)
            for (int32_t x = x0 + 3; x < x1 - 2; ++x) {
                const TColor32 c = pages[0].Image.Pixel(x, y);
                // Paper and grey lines have equal channels, while the default ink (25, 30, 110)
                // has 85 more blue than red; 40 also lets in partly covered edge pixels.
                if (BlueComponent(c) > RedComponent(c) + 40) ++dark;
            }
        EXPECT_GT(dark, 10) << cell.Column << "," << cell.Row;
    }
}

} // namespace
} // namespace vellumite
