#include <gtest/gtest.h>

#include "generator/cell_cutting.h"
#include "generator/font_template.h"
#include "generator/template_location.h"
#include "geometry/outline_contours.h"
#include "platform/numeric.h"

#include <algorithm>
#include <cmath>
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
}

TEST(CellCutting, TheTurnOfAPageIsTheMeanTurnOfItsFrameSides) {
    // The upright frame turned about its centre as a scanner would turn it (clockwise
    // as seen for a positive angle, in y-down pixels), corners rounded to pixels.
    TFontTemplate t;
    for (const double degrees : {0.0, 2.5, -1.5, 0.4}) {
        const TFrameCorners upright = UprightFrame();
        TFrameCorners turned = upright;
        const double a = degrees * M_PI / 180;
        for (TCornerPoint* c : {&turned.TopLeft, &turned.TopRight, &turned.BottomLeft, &turned.BottomRight}) {
            const double x = c->X - 600.0, y = c->Y - 650.0;
            c->X = int32_t(std::lround(600 + x * std::cos(a) - y * std::sin(a)));
            c->Y = int32_t(std::lround(650 + x * std::sin(a) + y * std::cos(a)));
        }
        EXPECT_NEAR(PageCellGeometry(t, turned, 100).Turn, degrees, 0.03) << degrees;
    }
    // A sheared frame turns its level sides one way and its upright sides not at all.
    TFrameCorners sheared = UprightFrame();
    sheared.TopRight.Y += 20;
    sheared.BottomRight.Y += 20;
    EXPECT_NEAR(PageCellGeometry(t, sheared, 100).Turn, std::atan(20 / 1000.0) * 180 / M_PI / 2, 1e-9);
}

TEST(CellCutting, UprightUndoesTheFramesTurnAndPerspectiveAtTheBaselinePoint) {
    // An upright frame leaves the cells as cut. A frame turned, or seen in perspective:
    // Upright takes the frame's own steps at a cell's baseline point (one fraction
    // across, one down, as the map's derivative there) to the steps of the frame seen
    // square, as wide as the mean of its top and bottom and as high as its left side.
    TFontTemplate t;
    TTemplateLocator locator;
    const TFrameCorners upright = UprightFrame();
    const TPageCellGeometry g = PageCellGeometry(t, upright, 100);
    TCellPoints p;
    ASSERT_TRUE(MapCellPoints(locator, upright, CellFractions(g, t, 3, 4, false), p));
    EXPECT_DOUBLE_EQ(p.Upright[0][0], 1);
    EXPECT_DOUBLE_EQ(p.Upright[0][1], 0);
    EXPECT_DOUBLE_EQ(p.Upright[1][0], 0);
    EXPECT_DOUBLE_EQ(p.Upright[1][1], 1);
    TFrameCorners seen = upright;
    seen.TopLeft = {true, 130, 95};
    seen.TopRight = {true, 1080, 140};
    seen.BottomLeft = {true, 80, 1210};
    seen.BottomRight = {true, 1150, 1190};
    const double width = (std::hypot(950, 45) + std::hypot(1070, -20)) / 2;
    const double height = std::hypot(-50, 1115);
    const TFrameProjection projection(seen);
    for (const auto& [j, i] : {std::pair{0, 0}, {9, 0}, {4, 5}, {0, 10}, {9, 10}}) {
        const TCellPoints f = CellFractions(g, t, j, i, false);
        ASSERT_TRUE(MapCellPoints(locator, seen, f, p));
        double J[2][2];
        ASSERT_TRUE(projection.Derivative(f.Base.X, f.Base.Y, J));
        const double sides[2] = {width * (height * 2 / (height + std::hypot(70, 1050))), height};
        for (int32_t c = 0; c < 2; ++c) {
            // Upright x (the step along fraction c) is that step of the square frame.
            const double x = p.Upright[0][0] * J[0][c] + p.Upright[0][1] * J[1][c];
            const double y = p.Upright[1][0] * J[0][c] + p.Upright[1][1] * J[1][c];
            EXPECT_NEAR(x, c == 0 ? sides[0] : 0, 1e-6) << j << "," << i;
            EXPECT_NEAR(y, c == 1 ? sides[1] : 0, 1e-6) << j << "," << i;
        }
    }
}

TEST(CellCutting, TracedCellSitsOnItsBaselineToAFractionOfAPixel) {
    // An upright cell whose baseline point and bottom edge fall between pixel centres:
    // an ink block ending at page row 480 (its last row is 479) sits with its bottom
    // edge (Base.Y + 0.5 - 480) pixels below the baseline, whatever the fractions.
    // Rounding the offset to whole pixels, or measuring it from the cell's corners
    // rather than from the cut's own bottom edge, puts it up to a pixel off.
    TFontTemplate t;
    const TPageCellGeometry g = PageCellGeometry(t, UprightFrame(), 100);
    const double M = g.Scale * 1.5;
    TBitmap32 sheet(700, 700);
    sheet.Clear(clWhite32);
    for (int y = 420; y < 480; ++y)
        for (int x = 330; x < 370; ++x) sheet.SetPixel(x, y, clBlack32);
    TBlackAndWhiteGrid grid;
    grid.SetSize(700, 700);
    grid.Clear(clWhite32);
    struct Case {
        double BaseY, Bottom;
    };
    for (const Case& c : {Case{470.0, 498.0}, Case{470.3, 498.2}, Case{470.5, 498.5}, Case{470.7, 498.8},
                          Case{469.6, 497.4}, Case{470.5, 497.5}, Case{471.2, 499.6}}) {
        TCellPoints p;
        p.A = {300.2, 400.3};
        p.B = {400.4, 400.3};
        p.C = {400.4, c.Bottom};
        p.D = {300.2, c.Bottom};
        p.E = {310.2, 406.0};
        p.F = {390.4, 406.0};
        p.G = {390.4, c.Bottom - 6};
        p.H = {310.2, c.Bottom - 6};
        p.Base = {350.0, c.BaseY};
        TBitmap32 cell;
        int32_t left = 0, top = 0;
        CutCell(cell, sheet, grid, p, 128, stNone, left, top);
        const TCellBaseline baseline = CellBaseline(p);
        EXPECT_DOUBLE_EQ(baseline.X, 350.0 + 0.5 - left) << c.BaseY << " " << c.Bottom;
        TDoubleRect box{};
        TraceCellContours(cell, g, baseline, [&](void*, TOutlineContours& list) {
            box = list.CalculateContourGlyfBoundings();
        });
        EXPECT_NEAR(std::min(box.Top, box.Bottom), (c.BaseY + 0.5 - 480) * M, 0.5) << c.BaseY << " " << c.Bottom;
        EXPECT_NEAR(std::max(box.Top, box.Bottom), (c.BaseY + 0.5 - 420) * M, 0.5) << c.BaseY << " " << c.Bottom;
        EXPECT_NEAR(box.Left, (330 - left) * M, 1e-6) << c.BaseY << " " << c.Bottom;
    }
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
        TraceCellContours(cell, g, {20, 0}, [&](void*, TOutlineContours& list) {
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

namespace {

// The cut as its rules state it, one pixel and one test at a time: the judge of the
// row-wise cut.
int32_t RefLum(const TBitmap32& b, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return 255;
    return PixelLuminance(b.Pixel(x, y));
}

void RefMorphology(bool grow, const TBitmap32& from, TBitmap32& to, int32_t t, int32_t n) {
    for (int32_t y = 0; y < from.Height(); ++y)
        for (int32_t x = 0; x < from.Width(); ++x) {
            int32_t d = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) d += (dx || dy) && RefLum(from, x + dx, y + dy) < t;
            const bool dark = RefLum(from, x, y) < t;
            to.SetPixel(x, y, (grow ? dark || d >= n : dark && 8 - d < n) ? clBlack32 : clWhite32);
        }
}

void RefFilter(TBitmap32& s, TBitmap32& c, int32_t t, TSmoothType f) {
    static const int32_t w5[5][5] = {{1, 2, 4, 2, 1}, {2, 4, 6, 4, 2}, {4, 6, 8, 6, 4}, {2, 4, 6, 4, 2}, {1, 2, 4, 2, 1}};
    if (f == stExtreme) {
        RefMorphology(true, s, c, t, 1);
        RefMorphology(false, c, s, t, 3);
        RefMorphology(false, s, c, t, 1);
        RefMorphology(true, c, s, t, 3);
        RefMorphology(true, s, c, t, 4);
        return;
    }
    for (int32_t y = 0; y < s.Height(); ++y)
        for (int32_t x = 0; x < s.Width(); ++x) {
            auto k = [&](int32_t dx, int32_t dy) { return RefLum(s, x + dx, y + dy) < t ? 1 : 0; };
            bool black = RefLum(s, x, y) < t;
            if (f == stSmooth) {
                const int32_t top = k(-1, -1) + k(0, -1) + k(1, -1), bottom = k(-1, 1) + k(0, 1) + k(1, 1);
                const int32_t left = k(-1, -1) + k(-1, 0) + k(-1, 1), right = k(1, -1) + k(1, 0) + k(1, 1);
                int32_t sum = 0;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        if (dx || dy) sum += RefLum(s, x + dx, y + dy);
                if ((((top == 3 && bottom == 0) || (top == 0 && bottom == 3)) && left == 1 && right == 1) ||
                    (((left == 3 && right == 0) || (left == 0 && right == 3)) && top == 1 && bottom == 1) ||
                    sum / 8 > 200)
                    black = false;
            } else if (f == stSuper) {
                int32_t sum = 0;
                for (int32_t dy = -2; dy <= 2; ++dy)
                    for (int32_t dx = -2; dx <= 2; ++dx) sum += RefLum(s, x + dx, y + dy) * w5[dy + 2][dx + 2];
                black = sum / 84 < t;
            }
            c.SetPixel(x, y, black ? clBlack32 : clWhite32);
        }
}

int64_t gRefTaken = 0;

TPoint RefRounded(const TCoordinatePoint& p) { return {int32_t(Round(p.X)), int32_t(Round(p.Y))}; }

void RefCut(TBitmap32& cell, const TBitmap32& page, const TBlackAndWhiteGrid& grid, const TCellPoints& p, int32_t t,
            TSmoothType f) {
    const int32_t left = int32_t(Round(std::min({p.A.X, p.B.X, p.C.X, p.D.X})));
    const int32_t right = int32_t(Round(std::max({p.A.X, p.B.X, p.C.X, p.D.X})));
    const int32_t top = int32_t(Round(std::min({p.A.Y, p.B.Y, p.C.Y, p.D.Y})));
    const int32_t bottom = int32_t(Round(std::max({p.A.Y, p.B.Y, p.C.Y, p.D.Y})));
    cell.SetSize(right - left + 1, bottom - top + 1);
    cell.Clear(clWhite32);
    const TPolygonRegion outer{RefRounded(p.D), RefRounded(p.C), RefRounded(p.B), RefRounded(p.A)};
    const TPolygonRegion inner{RefRounded(p.H), RefRounded(p.G), RefRounded(p.F), RefRounded(p.E)};
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
            if (inner.Contains(x, y))
                cell.SetPixel(x - left, y - top,
                              x >= 0 && y >= 0 && x < page.Width() && y < page.Height() ? page.Pixel(x, y) : clWhite32);
    // Marked when popped; a position may be pushed more than once.
    const int32_t W = cell.Width(), H = cell.Height();
    std::vector<uint8_t> seen(size_t(W) * H, 0);
    std::vector<TPoint> stack;
    for (int32_t x = 0; x < W; ++x)
        for (int32_t y = 0; y < H; ++y)
            if (PixelLuminance(cell.Pixel(x, y)) < t) {
                seen[size_t(y) * W + x] = 1;
                stack.push_back({x, y});
            }
    while (!stack.empty()) {
        const TPoint q = stack.back();
        stack.pop_back();
        seen[size_t(q.Y) * W + q.X] = 1;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = q.X + dx, ny = q.Y + dy;
                if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                if (!outer.Contains(nx + left, ny + top) || RefLum(page, nx + left, ny + top) >= t) continue;
                if (grid.GetPixelS(nx + left, ny + top) == clBlack32 || seen[size_t(ny) * W + nx]) continue;
                cell.SetPixel(nx, ny, 0xFF007F00u);
                ++gRefTaken;
                stack.push_back({nx, ny});
            }
    }
    TBitmap32 copy = cell;
    RefFilter(copy, cell, t, f);
}

} // namespace

TEST(CellCutting, RowMasksAgreeWithThePointTest) {
    uint32_t seed = 12345;
    auto next = [&](int32_t lo, int32_t hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + int32_t((seed >> 8) % uint32_t(hi - lo + 1));
    };
    // Quadrilaterals of every shape (convex, concave, crossed, flat), then longer
    // polygons, with rows and columns reaching past them on every side.
    for (int round = 0; round < 400; ++round) {
        const int corners = round < 300 ? 4 : round < 350 ? 7 : 23;
        std::vector<TPoint> points;
        for (int k = 0; k < corners; ++k) points.push_back({next(-10, 40), next(-10, 40)});
        if (round % 50 == 7) points[1].Y = points[0].Y;  // a level edge
        TPolygonRegion region{TPoint{0, 0}};
        if (corners == 4) {
            region = TPolygonRegion{points[0], points[1], points[2], points[3]};
        } else if (corners == 7) {
            region = TPolygonRegion{points[0], points[1], points[2], points[3], points[4], points[5], points[6]};
        } else {
            region = TPolygonRegion{points[0],  points[1],  points[2],  points[3],  points[4],  points[5],
                                    points[6],  points[7],  points[8],  points[9],  points[10], points[11],
                                    points[12], points[13], points[14], points[15], points[16], points[17],
                                    points[18], points[19], points[20], points[21], points[22]};
        }
        const int32_t left = next(-15, 10), right = left + next(0, 50);
        std::vector<uint8_t> row(size_t(right - left + 1));
        for (int32_t y = -15; y <= 45; ++y) {
            region.RowMask(y, left, right, row.data());
            for (int32_t x = left; x <= right; ++x)
                ASSERT_EQ(row[size_t(x - left)] != 0, region.Contains(x, y))
                    << "round " << round << " at " << x << "," << y;
        }
    }
}

TEST(CellCutting, CutAgreesWithThePixelByPixelRules) {
    // A page of scattered strokes and blobs with a printed grid, cut at a slant through
    // cells inside it, across its edges and partly off it, at two thresholds, with every
    // filter and both outer colours of the frame grid.
    TBitmap32 page(260, 220);
    uint32_t seed = 99;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int32_t y = 0; y < page.Height(); ++y)
        for (int32_t x = 0; x < page.Width(); ++x) {
            const uint8_t v = uint8_t(200 + next(56));
            page.SetPixel(x, y, Color32(v, uint8_t(v - next(20)), v));
        }
    for (int stroke = 0; stroke < 90; ++stroke) {
        int32_t x = int32_t(next(260)), y = int32_t(next(220));
        const uint8_t ink = uint8_t(next(150));
        for (int step = 0; step < 40; ++step) {
            page.SetPixelS(x, y, Color32(ink, ink, uint8_t(ink + 60)));
            page.SetPixelS(x + 1, y, Color32(ink, ink, ink));
            x += int32_t(next(3)) - 1;
            y += int32_t(next(3)) - 1;
        }
    }
    TBlackAndWhiteGrid grid;
    grid.SetSize(page.Width(), page.Height());
    grid.Clear(clWhite32);
    for (int32_t k = 0; k < 260; k += 37)
        for (int32_t y = 0; y < 220; ++y) {
            page.SetPixel(k, y, clBlack32);
            grid.SetPixel(k, y, clBlack32);
        }
    for (int32_t k = 5; k < 220; k += 41)
        for (int32_t x = 0; x < 260; ++x) {
            page.SetPixel(x, k, clBlack32);
            grid.SetPixel(x, k, clBlack32);
        }
    struct Where {
        double X, Y, Angle;
    };
    const Where places[] = {{40, 30, 0.0}, {120, 90, 0.03}, {200, 150, -0.05}, {-12, 60, 0.02}, {230, 190, 0.04}};
    int checked = 0;
    for (const Where& w : places)
        for (TSmoothType filter : {stNone, stSmooth, stSuper, stExtreme})
            for (int32_t threshold : {128, 200})
                for (TColor32 outside : {clWhite32, clBlack32}) {
                    grid.SetOuterColor(outside);
                    // A cell of 46 x 52 pixels turned by Angle radians about its top-left corner.
                    auto at = [&](double u, double v) {
                        const double c = std::cos(w.Angle), s = std::sin(w.Angle);
                        return TCoordinatePoint{w.X + u * c - v * s, w.Y + u * s + v * c};
                    };
                    TCellPoints p;
                    p.A = at(0, 0), p.B = at(46, 0), p.C = at(46, 52), p.D = at(0, 52);
                    p.E = at(5.3, 4.6), p.F = at(40.7, 4.6), p.G = at(40.7, 47.4), p.H = at(5.3, 47.4);
                    p.Base = at(23, 40);
                    TBitmap32 ours, theirs;
                    int32_t left = 0, top = 0;
                    CutCell(ours, page, grid, p, threshold, filter, left, top);
                    RefCut(theirs, page, grid, p, threshold, filter);
                    ASSERT_EQ(ours.Width(), theirs.Width());
                    ASSERT_EQ(ours.Height(), theirs.Height());
                    ASSERT_EQ(0, std::memcmp(ours.Bits(), theirs.Bits(), size_t(ours.Width()) * ours.Height() * 4))
                        << w.X << "," << w.Y << " filter " << int(filter) << " threshold " << threshold;
                    ++checked;
                }
    EXPECT_EQ(checked, 5 * 4 * 2 * 2);
    // The strokes did run on into the bands.
    EXPECT_GT(gRefTaken, 100);
}
