#include <gtest/gtest.h>

#include "generator/cell_cutting.h"
#include "generator/font_template.h"
#include "geometry/outline_contours.h"
#include "platform/numeric.h"

#include <cstring>
#include <string>
#include <vector>

using namespace vellumite;

namespace {

// An upright frame: template fraction (X, Y) lands on page pixel (100 + 1000·X, 100 + 1100·Y).
TFrameCorners UprightFrame(double aDeviation = 0) {
    TFrameCorners corners;
    corners.Found = true;
    corners.MaxDeviation = aDeviation;
    corners.TopLeft = {true, 100, 100};
    corners.TopRight = {true, 1100, 100};
    corners.BottomLeft = {true, 100, 1200};
    corners.BottomRight = {true, 1100, 1200};
    return corners;
}

int CountDark(const TBitmap32& b) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += PixelLuminance(b.Pixel(x, y)) < 128;
    return n;
}

TBitmap32 FromRows(const std::vector<const char*>& rows) {
    TBitmap32 b(int(strlen(rows[0])), int(rows.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, rows[y][x] == '#' ? clBlack32 : clWhite32);
    return b;
}

std::vector<std::string> ToRows(const TBitmap32& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) row += PixelLuminance(b.Pixel(x, y)) < 128 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(CellCutting, PageGeometry) {
    TFontTemplate t;
    t.TableColumns = 10;
    t.TableRows = 11;
    struct Case {
        double Deviation, Margin;
    };
    for (const Case& c : {Case{0.2, 0.008}, Case{0.25, 0.008}, Case{0.3, 0.016}, Case{0.5, 0.016}, Case{0.6, 0.024}})
        EXPECT_DOUBLE_EQ(PageCellGeometry(t, UprightFrame(c.Deviation), 100).Margin, c.Margin) << c.Deviation;

    const TPageCellGeometry full = PageCellGeometry(t, UprightFrame(), 100);
    const TPageCellGeometry half = PageCellGeometry(t, UprightFrame(), 50);
    EXPECT_DOUBLE_EQ(full.GridHeight, 1100);
    EXPECT_DOUBLE_EQ(full.Scale, 11 * 2867.2 / 1100 * 1.25);
    EXPECT_DOUBLE_EQ(half.Scale * 2, full.Scale);
    // The setting is a real percentage: 87.5 is not taken as 88.
    EXPECT_DOUBLE_EQ(PageCellGeometry(t, UprightFrame(), 87.5).Scale, full.Scale * 0.875);
    EXPECT_EQ(full.MinimumPoints, 3);  // Round(1100 / 150) = 7, div 2

    // A caption at the top, 15 % of the cell, moves the top edges down by 0.15 / rows.
    t.CellCaptionPosition = cpTop;
    t.CellRatioCaption = 15;
    const TPageCellGeometry captioned = PageCellGeometry(t, UprightFrame(), 100);
    const TCellPoints p = CellFractions(captioned, t, 2, 3, false);
    EXPECT_DOUBLE_EQ(p.A.Y, 3 / 11.0 + 0.001 + 0.15 / 11);
    EXPECT_DOUBLE_EQ(p.E.Y, 3 / 11.0 + 0.001 + 0.005 + 0.15 / 11);
    EXPECT_DOUBLE_EQ(p.B.X, 3 / 10.0 - 0.001);
    EXPECT_DOUBLE_EQ(p.F.X, 3 / 10.0 - 0.001 - 0.008);
    EXPECT_DOUBLE_EQ(p.C.Y, 4 / 11.0 - 0.001);
    EXPECT_DOUBLE_EQ(p.Base.X, 2.5 / 10);
    EXPECT_DOUBLE_EQ(p.Base.Y, (3 + t.HeightBaseline()) / 11);
    for (int position : {cpLeft, cpBottom, cpRight, cpNoCaption}) {
        t.CellCaptionPosition = position;
        const TPageCellGeometry g = PageCellGeometry(t, UprightFrame(), 100);
        EXPECT_DOUBLE_EQ(g.InsetLeft + g.InsetTop + g.InsetRight + g.InsetBottom,
                         position == cpNoCaption ? 0 : position == cpBottom ? 0.15 / 11 : 0.15 / 10)
            << position;
    }

    // The signature reaches the right edge of the grid; its baseline point sits in
    // the middle of its span.
    t.SetSignatureColSpan(3);
    const TCellPoints s = CellFractions(captioned, t, 4, 10, true);
    EXPECT_DOUBLE_EQ(s.B.X, 0.999);
    EXPECT_DOUBLE_EQ(s.G.X, 0.999 - 0.008);
    EXPECT_DOUBLE_EQ(s.A.X, 0.4 + 0.001);
    EXPECT_DOUBLE_EQ(s.Base.X, (4 + 1.5) / 10);
}

TEST(CellCutting, StrokesIntoTheBandButNotIntoPrintedLines) {
    TFontTemplate t;
    t.CellCaptionPosition = cpNoCaption;
    const TFrameCorners frame = UprightFrame();
    TTemplateLocator locator;
    const TPageCellGeometry g = PageCellGeometry(t, frame, 100);
    TCellPoints page;
    ASSERT_TRUE(MapCellPoints(locator, frame, CellFractions(g, t, 2, 3, false), page));
    // Cell (2, 3) spans x 300..400 and y 400..500 on the page.
    TBitmap32 sheet(1200, 1300);
    sheet.Clear(clWhite32);
    TBlackAndWhiteGrid grid;
    grid.SetSize(1200, 1300);
    grid.Clear(clWhite32);
    // The printed bottom line of the cell: on the page and in the frame set.
    for (int x = 300; x <= 400; ++x) {
        sheet.SetPixel(x, 500, clBlack32);
        grid.SetPixel(x, 500, clBlack32);
    }
    // A stroke from the middle down across the inner line to the printed line.
    for (int y = 440; y <= 500; ++y)
        for (int x = 348; x <= 352; ++x) sheet.SetPixel(x, y, clBlack32);

    TBitmap32 cell;
    int32_t left = 0, top = 0;
    CutCell(cell, sheet, grid, page, 128, stNone, left, top);
    EXPECT_EQ(left, int(Round(page.A.X)));
    EXPECT_EQ(top, int(Round(page.A.Y)));
    // The stroke continues below the inner bottom edge (y ≈ 494) down to the outer one,
    // but the printed line at y = 500 lies outside the outer quadrilateral and the
    // frame set: it is never taken.
    const int innerBottom = int(Round(page.H.Y)) - top;
    EXPECT_LT(PixelLuminance(cell.Pixel(350 - left, innerBottom + 2)), 128);
    if (500 - top < cell.Height()) {
        for (int x = 0; x < cell.Width(); ++x) EXPECT_GT(PixelLuminance(cell.Pixel(x, 500 - top)), 128) << x;
    }
    // Rows 440 up to the last pixel row whose centre lies inside the outer edge.
    EXPECT_EQ(CountDark(cell), 5 * (int(Round(page.C.Y)) - 440));

    // A blank cell stays blank.
    ASSERT_TRUE(MapCellPoints(locator, frame, CellFractions(g, t, 5, 5, false), page));
    CutCell(cell, sheet, grid, page, 128, stSmooth, left, top);
    EXPECT_EQ(CountDark(cell), 0);
    EXPECT_EQ(CellBaselineOffset(page), int(Round(page.C.Y - page.Base.Y)));
}

TEST(CellCutting, Filters) {
    const std::vector<const char*> source = {
        "............",
        "..######....",
        "..######.#..",
        "..###.##....",
        "..######....",
        "..#######...",
        "..######....",
        "............",
    };
    struct Case {
        TSmoothType Filter;
        std::vector<std::string> Expected;
    };
    const std::vector<Case> cases = {
        {stNone, {"............", "..######....", "..######.#..", "..###.##....", "..######....", "..#######...",
                  "..######....", "............"}},
        // The isolated pixel goes (its neighbours average above 200) and so does the
        // one-pixel bump on the right edge.
        {stSmooth, {"............", "..######....", "..######....", "..###.##....", "..######....", "..######....",
                    "..######....", "............"}},
    };
    for (const Case& c : cases) {
        TBitmap32 from = FromRows(source), cell(from.Width(), from.Height());
        FilterCell(from, cell, 128, c.Filter);
        EXPECT_EQ(ToRows(cell), c.Expected) << int(c.Filter);
    }

    // Super: the weighted 5x5 mean decides; a lone dark pixel disappears, a solid
    // block keeps its core.
    TBitmap32 from = FromRows(source), cell(from.Width(), from.Height());
    FilterCell(from, cell, 128, stSuper);
    EXPECT_EQ(ToRows(cell)[2][9], '.');
    EXPECT_EQ(ToRows(cell)[3][4], '#');
    EXPECT_EQ(ToRows(cell)[0][0], '.');

    // Extreme: closes the one-pixel hole and drops the lone pixel.
    from = FromRows(source);
    FilterCell(from, cell, 128, stExtreme);
    EXPECT_EQ(ToRows(cell)[3][5], '#');
    EXPECT_EQ(ToRows(cell)[2][9], '.');

    // Morphology counts: grow turns a light pixel with at least n dark neighbours
    // black; shrink turns a dark pixel with at least n light neighbours white.
    const TBitmap32 corner = FromRows({"##.", "#..", "..."});
    TBitmap32 out(3, 3);
    MorphologyStep(TMorphologyMode::mmGrow, corner, out, 128, 3);
    EXPECT_EQ(ToRows(out), (std::vector<std::string>{"##.", "##.", "..."}));
    // Each dark pixel of the corner has 6 light neighbours, outside counted as light.
    MorphologyStep(TMorphologyMode::mmShrink, corner, out, 128, 7);
    EXPECT_EQ(ToRows(out), (std::vector<std::string>{"##.", "#..", "..."}));
    MorphologyStep(TMorphologyMode::mmShrink, corner, out, 128, 6);
    EXPECT_EQ(ToRows(out), (std::vector<std::string>{"...", "...", "..."}));
}

TEST(CellCutting, TracedCellSitsOnTheBaselineAtTheChosenScale) {
    // A 60 x 80 cell whose ink block ends 20 pixels above the cell's bottom edge: with
    // a baseline offset of 20 the block's bottom lands on y = 0.
    TBitmap32 cell(60, 80);
    cell.Clear(clWhite32);
    for (int y = 20; y < 60; ++y)
        for (int x = 10; x < 40; ++x) cell.SetPixel(x, y, clBlack32);
    TFontTemplate t;
    const TPageCellGeometry full = PageCellGeometry(t, UprightFrame(), 100);
    const TPageCellGeometry half = PageCellGeometry(t, UprightFrame(), 50);
    auto box = [&](const TPageCellGeometry& g) {
        TDoubleRect result{};
        int contours = 0;
        TraceCellContours(cell, g, 20, [&](void*, TOutlineContours& list) {
            contours = list.Count();
            result = list.CalculateContourGlyfBoundings();
        });
        EXPECT_EQ(contours, 1);
        return result;
    };
    const TDoubleRect a = box(full), b = box(half);
    const double m = full.Scale * 1.5;
    EXPECT_NEAR(std::min(a.Top, a.Bottom), 0, 0.5);
    EXPECT_NEAR(std::max(a.Top, a.Bottom), 40 * m, 0.5);
    EXPECT_NEAR(a.Left, 10 * m, 1e-9);
    EXPECT_NEAR(std::min(b.Top, b.Bottom), 0, 0.5);
    EXPECT_NEAR((b.Right - b.Left) * 2, a.Right - a.Left, 1e-9);
}
