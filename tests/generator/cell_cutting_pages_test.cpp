// Cutting and tracing cells of generated pages whose written glyphs are known.

#include <gtest/gtest.h>

#include <cmath>

#include "generator/cell_cutting.h"
#include "generator/font_template.h"
#include "generator/template_location.h"
#include "geometry/outline_contours.h"
#include "page_generator.h"

namespace vellumite {
namespace {

TEST(CellCuttingPages, WrittenCellsBecomeGlyphsOnTheBaseline) {
    using namespace vellumite::testing;
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TFontTemplates list;
    list.AddBuiltInTemplates();
    const TFontTemplate& t = *list.GetItem(0);
    for (const double rotation : {0.0, 0.8}) {
        TPageSetup pageSetup;
        pageSetup.Dpi = 300;
        pageSetup.RotationDegrees = rotation;
        pageSetup.NoiseAmplitude = rotation == 0 ? 0 : 8;
        pageSetup.Cells = {{0, 0}, {1, 0}, {7, 2}, {3, 5}};
        TGeneratedPage generated = GeneratePage(t, pageSetup);

        TBlackAndWhiteGrid grid;
        TTemplateLocator locator;
        ASSERT_GT(locator.LocateFrame(generated.Image, grid).Count, 0);
        const TFrameCorners corners =
            locator.FindFrameCorners(generated.Image, grid, t.PageHeader(), locator.BlackThresholdCorners());
        ASSERT_TRUE(corners.Found);
        const TPageCellGeometry geometry = PageCellGeometry(t, corners, 100);

        int written = 0;
        for (const TCellTruth& truth : generated.Cells) {
            TCellPoints page;
            ASSERT_TRUE(MapCellPoints(locator, corners, CellFractions(geometry, t, truth.Column, truth.Row, false),
                                      page));
            // The cut lies inside the printed cell.
            EXPECT_GT(page.A.X, truth.Box[0].X - 3);
            EXPECT_LT(page.C.Y, truth.Box[2].Y + 3);
            TBitmap32 cell;
            int32_t left = 0, top = 0;
            CutCell(cell, generated.Image, grid, page, locator.Threshold, stNone, left, top);
            int dark = 0;
            for (int y = 0; y < cell.Height(); ++y)
                for (int x = 0; x < cell.Width(); ++x) dark += PixelLuminance(cell.Pixel(x, y)) < 128;
            const std::string what = "cell " + std::to_string(truth.Column) + "," + std::to_string(truth.Row) +
                                     " rotated " + std::to_string(rotation);
            if (!truth.Written) {
                EXPECT_EQ(dark, 0) << what;
                continue;
            }
            ++written;
            EXPECT_GT(dark, 50) << what;
            // Traced, the glyph's baseline lands on y = 0: the lowest point of a letter
            // whose outline stays on the baseline (the handwriting "A" dips below it)
            // sits within a few pixels of y = 0.
            TDoubleRect box{};
            int contours = 0;
            TraceCellContours(cell, geometry, CellBaselineOffset(page), [&](void*, TOutlineContours& c) {
                contours = c.Count();
                box = c.CalculateContourGlyfBoundings();
            });
            EXPECT_GT(contours, 0) << what;
            const QChar ch(truth.CodePoint);
            if (QStringLiteral("BCDEFHIKLMNORSTUVWXZabcdehikmnorstuvwxz").contains(ch)) {
                const double pixel = geometry.Scale * 1.5;
                EXPECT_NEAR(std::min(box.Top, box.Bottom), 0, 6 * pixel) << what << " " << QString(ch).toStdString();
            }
        }
        EXPECT_EQ(written, 4);
    }
}

} // namespace
} // namespace vellumite
