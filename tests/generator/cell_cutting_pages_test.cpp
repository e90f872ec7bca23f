// Cutting and tracing cells of generated pages whose written glyphs are known.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

#include "generator/cell_cutting.h"
#include "generator/font_template.h"
#include "generator/template_location.h"
#include "geometry/outline_contours.h"
#include "contour_records.h"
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
            TraceCellContours(cell, geometry, CellBaseline(page), [&](void*, TOutlineContours& c) {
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

// The glyph traced from one written cell, drawn in page pixels around its baseline
// point at kFine samples per pixel (y down, the baseline point in the middle).
struct TTracedCell {
    static constexpr int32_t kFine = 4;
    int32_t Size = 0;  // fine samples across and down
    std::vector<uint8_t> Ink;
    double CentreX = 0, CentreY = 0;  // page pixels from the baseline point, y down
    int64_t Count = 0;
};

TTracedCell DrawTraced(const TOutlineContours& aContours, double aMultiplier, const TCellBaseline& aBaseline,
                       int32_t aPixels) {
    TTracedCell r;
    r.Size = aPixels * TTracedCell::kFine;
    QImage image(r.Size, r.Size, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Font units to fine samples: the baseline point to the middle, y turned down.
        const double k = TTracedCell::kFine / aMultiplier;
        painter.setTransform(QTransform(k, 0, 0, -k, r.Size / 2.0 - aBaseline.X * TTracedCell::kFine, r.Size / 2.0));
        painter.fillPath(testing::ToPath(testing::ContourRecords(aContours)), Qt::black);
    }
    r.Ink.resize(size_t(r.Size) * size_t(r.Size));
    double sx = 0, sy = 0;
    for (int32_t y = 0; y < r.Size; ++y)
        for (int32_t x = 0; x < r.Size; ++x) {
            const bool ink = image.constScanLine(y)[x] < 128;
            r.Ink[size_t(y) * size_t(r.Size) + size_t(x)] = ink;
            if (ink) sx += x + 0.5, sy += y + 0.5, ++r.Count;
        }
    if (r.Count) {
        r.CentreX = (sx / double(r.Count) - r.Size / 2.0) / TTracedCell::kFine;
        r.CentreY = (sy / double(r.Count) - r.Size / 2.0) / TTracedCell::kFine;
    }
    return r;
}

double IoU(const TTracedCell& a, const TTracedCell& b) {
    int64_t both = 0, either = 0;
    for (size_t i = 0; i < a.Ink.size(); ++i) {
        both += a.Ink[i] & b.Ink[i];
        either += a.Ink[i] | b.Ink[i];
    }
    return either ? double(both) / double(either) : 0;
}

TEST(CellCuttingPages, GlyphsOfTurnedPagesMatchTheUprightPageOnItsBaseline) {
    // The same handwriting on a page scanned square and on pages turned 2.5 degrees
    // clockwise and 1.5 degrees anticlockwise, in cells from every corner of the grid
    // and its middle: each traced glyph, drawn around its cell's baseline point, must
    // cover what the square page's glyph covers (at least 0.84 of their union here,
    // thin small glyphs the least) and sit on the same baseline within half a pixel.
    // Left turned, a glyph of a turned page leans by the turn (0.09 to 0.82 of the
    // union); measured from the middle of the cell's bottom edge rather than from the
    // cut's own bottom, it sits higher by half the cell's width times the sine of the
    // turn (2 to 5.5 pixels here).
    using namespace vellumite::testing;
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TFontTemplates list;
    list.AddBuiltInTemplates();
    const TFontTemplate& t = *list.GetItem(0);
    const std::vector<std::pair<int32_t, int32_t>> cells = {{0, 0}, {9, 0}, {4, 5}, {0, 10}, {5, 10}, {9, 9}};
    std::map<std::pair<int32_t, int32_t>, TTracedCell> upright;
    double worstIoU = 1, worstShift = 0;
    int32_t frame = 0;  // page pixels across the drawing of a glyph: two rows of the square page
    for (const double degrees : {0.0, 2.5, -1.5}) {
        TPageSetup pageSetup;
        pageSetup.Dpi = 300;
        pageSetup.RotationDegrees = degrees;
        pageSetup.Cells = cells;
        const TGeneratedPage generated = GeneratePage(t, pageSetup);
        TBitmap32 image = generated.Image;
        TBlackAndWhiteGrid grid;
        TTemplateLocator locator;
        ASSERT_GT(locator.LocateFrame(image, grid).Count, 0) << degrees;
        const TFrameCorners corners =
            locator.FindFrameCorners(image, grid, t.PageHeader(), locator.BlackThresholdCorners());
        ASSERT_TRUE(corners.Found) << degrees;
        ASSERT_LT(corners.MaxDeviation, kMaxSideAngleDeviation) << degrees;
        const TPageCellGeometry geometry = PageCellGeometry(t, corners, 100);
        EXPECT_NEAR(geometry.Turn, degrees, 0.05);
        const double M = geometry.Scale * 1.5;
        if (degrees == 0) frame = int32_t(std::lround(2 * geometry.GridHeight / geometry.Rows));
        for (const auto& [column, row] : cells) {
            const std::string what = "cell " + std::to_string(column) + "," + std::to_string(row) + " turned " +
                                     std::to_string(degrees);
            TCellPoints points;
            ASSERT_TRUE(MapCellPoints(locator, corners, CellFractions(geometry, t, column, row, false), points));
            TBitmap32 cell;
            int32_t left = 0, top = 0;
            CutCell(cell, image, grid, points, locator.Threshold, stNone, left, top);
            const TCellBaseline baseline = CellBaseline(points);
            TTracedCell traced;
            TraceCellContours(cell, geometry, baseline, [&](void*, TOutlineContours& c) {
                traced = DrawTraced(c, M, baseline, frame);
            });
            ASSERT_GT(traced.Count, 0) << what;
            if (degrees == 0) {
                upright[{column, row}] = std::move(traced);
                continue;
            }
            const TTracedCell& square = upright.at({column, row});
            ASSERT_EQ(traced.Size, square.Size) << what;
            const double iou = IoU(traced, square), shift = traced.CentreY - square.CentreY;
            EXPECT_GE(iou, 0.8) << what;
            EXPECT_LE(std::abs(shift), 0.5) << what;
            EXPECT_LE(std::abs(traced.CentreX - square.CentreX), 1.0) << what;
            worstIoU = std::min(worstIoU, iou);
            worstShift = std::max(worstShift, std::abs(shift));
        }
    }
    std::cout << "[ turned pages ] worst IoU " << worstIoU << ", largest baseline shift " << worstShift << " px"
              << std::endl;
}

TEST(CellCuttingPages, NeighboursStrokesLeaveNoMarkWhileACellsOwnStayAsCut) {
    // Strokes run from written glyphs over their cells' lines into the writing areas of
    // the neighbours below, to the right, to the left and above, into written cells and
    // into a cell left empty. Cut as the worker cuts, each neighbour's glyph is the one
    // of the same page written without those strokes, and the empty cell stays empty;
    // the cells the strokes start from keep what lies inside them, as cut without the
    // neighbours' check. Cut without it, the neighbours show the strokes' ends.
    using namespace vellumite::testing;
    if (HandwritingFontPath().isEmpty()) GTEST_SKIP() << "no handwriting font installed";
    TFontTemplates list;
    list.AddBuiltInTemplates();
    const TFontTemplate& t = *list.GetItem(0);
    const std::vector<TCrossingStroke> crossings = {
        {2, 3, 0, 1, 0.15}, {5, 1, 1, 0, 0.15}, {7, 6, -1, 0, 0.2}, {4, 8, 0, -1, 0.15}};
    // Neighbours: (2,4) and (4,7) written, (6,1) and (6,6) left empty.
    const std::vector<std::pair<int32_t, int32_t>> written = {{2, 3}, {2, 4}, {5, 1}, {7, 6}, {4, 8}, {4, 7}};
    const std::vector<std::pair<int32_t, int32_t>> empty = {{6, 1}, {6, 6}};
    const std::vector<std::pair<int32_t, int32_t>> neighbours = {{2, 4}, {6, 1}, {6, 6}, {4, 7}};
    struct TCut {
        TTracedCell Traced;
        TBitmap32 Cell;
        bool Contours = false;
    };
    // Every cell of interest of a page, cut with or without the neighbours' check.
    auto cutPage = [&](bool aCrossing, bool aChecked) {
        TPageSetup setup;
        setup.Dpi = 300;
        setup.Cells = written;
        if (aCrossing) setup.Crossings = crossings;
        TGeneratedPage generated = GeneratePage(t, setup);
        TLocatedPage located;
        EXPECT_TRUE(LocatePage(generated.Image, t, located));
        TTemplateLocator& locator = located.Locator;
        const TBlackAndWhiteGrid& grid = located.Grid;
        const TFrameCorners& corners = located.Corners;
        const TPageCellGeometry geometry = PageCellGeometry(t, corners, 100);
        const int32_t frame = int32_t(std::lround(2 * geometry.GridHeight / geometry.Rows));
        std::map<std::pair<int32_t, int32_t>, TCut> cuts;
        std::vector<std::pair<int32_t, int32_t>> all = written;
        all.insert(all.end(), empty.begin(), empty.end());
        for (const auto& [column, row] : all) {
            TCellPoints points;
            EXPECT_TRUE(MapCellPoints(locator, corners, CellFractions(geometry, t, column, row, false), points));
            const TCellPlace place{&corners, &geometry, &t, column, row, false};
            TCut& cut = cuts[{column, row}];
            int32_t left = 0, top = 0;
            CutCell(cut.Cell, generated.Image, grid, points, locator.Threshold, stNone, left, top,
                    aChecked ? &place : nullptr);
            const TCellBaseline baseline = CellBaseline(points);
            TraceCellContours(cut.Cell, geometry, baseline, [&](void*, TOutlineContours& c) {
                cut.Contours = c.Count() > 0;
                cut.Traced = DrawTraced(c, geometry.Scale * 1.5, baseline, frame);
            });
        }
        return cuts;
    };
    const auto clean = cutPage(false, true);
    const auto crossed = cutPage(true, true);
    const auto unchecked = cutPage(true, false);
    for (const auto& key : neighbours) {
        const std::string what = "neighbour " + std::to_string(key.first) + "," + std::to_string(key.second);
        const TCut& c = clean.at(key);
        const TCut& x = crossed.at(key);
        const TCut& u = unchecked.at(key);
        if (std::find(empty.begin(), empty.end(), key) != empty.end()) {
            EXPECT_FALSE(c.Contours) << what;
            EXPECT_FALSE(x.Contours) << what;
            EXPECT_TRUE(u.Contours) << what << ": the stroke reaches the empty cell";
            continue;
        }
        ASSERT_TRUE(c.Contours && x.Contours && u.Contours) << what;
        EXPECT_GE(IoU(x.Traced, c.Traced), 0.99) << what;
        EXPECT_LT(IoU(u.Traced, c.Traced), 0.97) << what << ": the stroke reaches the neighbour";
    }
    for (const TCrossingStroke& s : crossings) {
        const std::pair key{s.Column, s.Row};
        const std::string what = "cell " + std::to_string(s.Column) + "," + std::to_string(s.Row);
        const TBitmap32& a = crossed.at(key).Cell;
        const TBitmap32& b = unchecked.at(key).Cell;
        ASSERT_EQ(a.Width(), b.Width()) << what;
        ASSERT_EQ(a.Height(), b.Height()) << what;
        int64_t differ = 0;
        for (int32_t y = 0; y < a.Height(); ++y)
            for (int32_t x = 0; x < a.Width(); ++x) differ += a.Pixel(x, y) != b.Pixel(x, y);
        EXPECT_EQ(differ, 0) << what;
        // And the stroke is there: more ink than the same glyph without it.
        EXPECT_GT(crossed.at(key).Traced.Count, clean.at(key).Traced.Count) << what;
    }
}

} // namespace
} // namespace vellumite
