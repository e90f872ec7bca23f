#include "generator/cell_cutting.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

#include "generator/font_template.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

constexpr TColor32 kStrokeGreen = 0xFF007F00u;

// Luminance with everything outside the bitmap white.
int32_t Lum(const TBitmap32& b, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return 255;
    return PixelLuminance(b.Pixel(x, y));
}

double Distance(const TCornerPoint& a, const TCornerPoint& b) {
    return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y);
}

TPoint Rounded(const TCoordinatePoint& p) { return {int32_t(Round(p.X)), int32_t(Round(p.Y))}; }

} // namespace

TPageCellGeometry PageCellGeometry(const TFontTemplate& aTemplate, const TFrameCorners& aCorners,
                                   double aFontGenerationScale) {
    TPageCellGeometry g;
    g.Cols = aTemplate.TableColumns;
    g.Rows = aTemplate.TableRows;
    g.Margin = aCorners.MaxDeviation > 0.5 ? 0.024 : aCorners.MaxDeviation > 0.25 ? 0.016 : 0.008;
    g.GridHeight = Distance(aCorners.TopLeft, aCorners.BottomLeft);
    g.Scale = g.GridHeight > 0 ? g.Rows * 2867.2 / g.GridHeight * 1.25 * aFontGenerationScale / 100.0 : 0;
    g.MinimumPoints = int32_t(Round(g.GridHeight / 150) / 2);
    const double c = aTemplate.CellRatioCaption / 100.0;
    switch (aTemplate.CellCaptionPosition) {
    case cpTop: g.InsetTop = c / g.Rows; break;
    case cpLeft: g.InsetLeft = c / g.Cols; break;
    case cpBottom: g.InsetBottom = c / g.Rows; break;
    case cpRight: g.InsetRight = c / g.Cols; break;
    default: break;
    }
    return g;
}

TCellPoints CellFractions(const TPageCellGeometry& g, const TFontTemplate& aTemplate, int32_t j, int32_t i,
                          bool aSignature) {
    const double cols = g.Cols, rows = g.Rows, m = g.Margin;
    const double L = g.InsetLeft, T = g.InsetTop, R = g.InsetRight, B = g.InsetBottom;
    const double left = j / cols + 0.001 + L;
    const double right = aSignature ? 0.999 - R : (j + 1) / cols - 0.001 - R;
    const double top = i / rows + 0.001 + T;
    const double bottom = (i + 1) / rows - 0.001 - B;
    TCellPoints p;
    p.A = {left, top};
    p.B = {right, top};
    p.C = {right, bottom};
    p.D = {left, bottom};
    p.E = {left + m, top + 0.005};
    p.F = {right - m, top + 0.005};
    p.G = {right - m, bottom - 0.005};
    p.H = {left + m, bottom - 0.005};
    const double hb = aTemplate.HeightBaseline();
    const double centre = aSignature ? j + aTemplate.SignatureColSpan() * 0.5 : j + 0.5;
    p.Base = {centre / cols, (i + hb) / rows};
    return p;
}

bool MapCellPoints(TTemplateLocator& aLocator, const TFrameCorners& aCorners, const TCellPoints& f,
                   TCellPoints& out) {
    TCoordinatePoint TCellPoints::*const members[] = {&TCellPoints::A, &TCellPoints::B, &TCellPoints::C,
                                                      &TCellPoints::D, &TCellPoints::E, &TCellPoints::F,
                                                      &TCellPoints::G, &TCellPoints::H, &TCellPoints::Base};
    for (auto member : members) {
        TCoordinatePoint mapped;
        if (!aLocator.MapTemplatePoint(aCorners, (f.*member).X, (f.*member).Y, mapped)) return false;
        out.*member = mapped;
    }
    return true;
}

int32_t CellBaselineOffset(const TCellPoints& p) { return int32_t(Round((p.C.Y + p.D.Y) / 2 - p.Base.Y)); }

TPolygonRegion::TPolygonRegion(std::initializer_list<TPoint> aPoints) : fPoints(aPoints) {}

bool TPolygonRegion::Contains(int32_t X, int32_t Y) const {
    // Pixel centres against the polygon, non-zero winding.
    const double px = X + 0.5, py = Y + 0.5;
    int32_t winding = 0;
    const size_t n = fPoints.size();
    for (size_t k = 0; k < n; ++k) {
        const TPoint& a = fPoints[k];
        const TPoint& b = fPoints[(k + 1) % n];
        if (a.Y <= py) {
            if (b.Y > py && (b.X - a.X) * (py - a.Y) - (px - a.X) * (b.Y - a.Y) > 0) ++winding;
        } else if (b.Y <= py && (b.X - a.X) * (py - a.Y) - (px - a.X) * (b.Y - a.Y) < 0) {
            --winding;
        }
    }
    return winding != 0;
}

void CompleteStrokes(TBitmap32& aCell, const TBitmap32& aPage, const TBlackAndWhiteGrid& aFrameGrid, int32_t aLeft,
                     int32_t aTop, const TPolygonRegion& aOuter, int32_t aThreshold) {
    const int32_t W = aCell.Width(), H = aCell.Height();
    std::vector<uint8_t> visited(size_t(W) * size_t(H), 0);
    std::vector<TPoint> stack;
    for (int32_t x = 0; x < W; ++x)
        for (int32_t y = 0; y < H; ++y)
            if (PixelLuminance(aCell.Pixel(x, y)) < aThreshold) {
                visited[size_t(y) * W + x] = 1;
                stack.push_back({x, y});
            }
    static const int32_t kOrder[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    while (!stack.empty()) {
        const TPoint p = stack.back();
        stack.pop_back();
        visited[size_t(p.Y) * W + p.X] = 1;
        for (const auto& d : kOrder) {
            const int32_t nx = p.X + d[0], ny = p.Y + d[1];
            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
            const int32_t px = nx + aLeft, py = ny + aTop;
            if (!aOuter.Contains(px, py)) continue;
            if (Lum(aPage, px, py) >= aThreshold) continue;
            if (aFrameGrid.GetPixelS(px, py) == clBlack32) continue;
            if (visited[size_t(ny) * W + nx]) continue;
            aCell.SetPixel(nx, ny, kStrokeGreen);
            stack.push_back({nx, ny});
        }
    }
}

void MorphologyStep(TMorphologyMode aMode, const TBitmap32& aFrom, TBitmap32& aTo, int32_t aThreshold,
                    int32_t aCount) {
    for (int32_t y = 0; y < aFrom.Height(); ++y)
        for (int32_t x = 0; x < aFrom.Width(); ++x) {
            int32_t dark = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && Lum(aFrom, x + dx, y + dy) < aThreshold) ++dark;
            const bool isDark = Lum(aFrom, x, y) < aThreshold;
            bool black;
            if (aMode == TMorphologyMode::mmGrow)
                black = isDark || dark >= aCount;
            else
                black = isDark && 8 - dark < aCount;
            aTo.SetPixel(x, y, black ? clBlack32 : clWhite32);
        }
}

void FilterCell(TBitmap32& aSource, TBitmap32& aCell, int32_t t, TSmoothType aFilter) {
    const int32_t W = aSource.Width(), H = aSource.Height();
    switch (aFilter) {
    case stSmooth:
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                auto dark = [&](int32_t dx, int32_t dy) { return Lum(aSource, x + dx, y + dy) < t ? 1 : 0; };
                const int32_t top = dark(-1, -1) + dark(0, -1) + dark(1, -1);
                const int32_t bottom = dark(-1, 1) + dark(0, 1) + dark(1, 1);
                const int32_t left = dark(-1, -1) + dark(-1, 0) + dark(-1, 1);
                const int32_t right = dark(1, -1) + dark(1, 0) + dark(1, 1);
                bool black;
                if (((top == 3 && bottom == 0) || (top == 0 && bottom == 3)) && left == 1 && right == 1) {
                    black = false;
                } else if (((left == 3 && right == 0) || (left == 0 && right == 3)) && top == 1 && bottom == 1) {
                    black = false;
                } else {
                    int32_t sum = 0;
                    for (int32_t dy = -1; dy <= 1; ++dy)
                        for (int32_t dx = -1; dx <= 1; ++dx)
                            if (dx || dy) sum += Lum(aSource, x + dx, y + dy);
                    black = sum / 8 > 200 ? false : Lum(aSource, x, y) < t;
                }
                aCell.SetPixel(x, y, black ? clBlack32 : clWhite32);
            }
        break;
    case stSuper: {
        static const int32_t kWeights[5][5] = {
            {1, 2, 4, 2, 1}, {2, 4, 6, 4, 2}, {4, 6, 8, 6, 4}, {2, 4, 6, 4, 2}, {1, 2, 4, 2, 1}};
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                int32_t sum = 0;
                for (int32_t dy = -2; dy <= 2; ++dy)
                    for (int32_t dx = -2; dx <= 2; ++dx) sum += Lum(aSource, x + dx, y + dy) * kWeights[dy + 2][dx + 2];
                aCell.SetPixel(x, y, sum / 84 < t ? clBlack32 : clWhite32);
            }
        break;
    }
    case stExtreme:
        MorphologyStep(TMorphologyMode::mmGrow, aSource, aCell, t, 1);
        MorphologyStep(TMorphologyMode::mmShrink, aCell, aSource, t, 3);
        MorphologyStep(TMorphologyMode::mmShrink, aSource, aCell, t, 1);
        MorphologyStep(TMorphologyMode::mmGrow, aCell, aSource, t, 3);
        MorphologyStep(TMorphologyMode::mmGrow, aSource, aCell, t, 4);
        break;
    default:
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) aCell.SetPixel(x, y, Lum(aSource, x, y) < t ? clBlack32 : clWhite32);
        break;
    }
}

void TraceCellContours(const TBitmap32& aCell, const TPageCellGeometry& aGeometry, int32_t aBaselineOffset,
                       const TFinishedGeneratingContours& aFinished) {
    TBitmapToContours tracer;
    tracer.SetMinimumPointsInCountour(aGeometry.MinimumPoints);
    tracer.SetErode(0);
    tracer.SetThreshold(159);
    tracer.SetSmoothFilter(0);
    tracer.SetPixelTrace(false);
    tracer.SetInvertBitmap(false);
    tracer.SetMultiplier(aGeometry.Scale * 1.5);
    tracer.SetGlyphPosition({0, -int32_t(Round(aBaselineOffset * tracer.Multiplier()))});
    tracer.SetBitmapPositionOrigin(bpoLeftBottom);
    tracer.SetBitmapPositionType(bptImage);
    tracer.SetFinishedGeneratingContours(aFinished);
    QImage image(aCell.Width(), aCell.Height(), QImage::Format_ARGB32);
    for (int32_t y = 0; y < aCell.Height(); ++y)
        std::copy(aCell.ScanLine(y), aCell.ScanLine(y) + aCell.Width(), reinterpret_cast<QRgb*>(image.scanLine(y)));
    tracer.ExecuteWithoutMultiThreadingEx(image);
}

void CutCell(TBitmap32& aCell, const TBitmap32& aPage, const TBlackAndWhiteGrid& aFrameGrid, const TCellPoints& p,
             int32_t aThreshold, TSmoothType aFilter, int32_t& aLeft, int32_t& aTop) {
    const double xs[] = {p.A.X, p.B.X, p.C.X, p.D.X};
    const double ys[] = {p.A.Y, p.B.Y, p.C.Y, p.D.Y};
    const int32_t left = int32_t(Round(*std::min_element(std::begin(xs), std::end(xs))));
    const int32_t right = int32_t(Round(*std::max_element(std::begin(xs), std::end(xs))));
    const int32_t top = int32_t(Round(*std::min_element(std::begin(ys), std::end(ys))));
    const int32_t bottom = int32_t(Round(*std::max_element(std::begin(ys), std::end(ys))));
    aCell.SetSize(std::max(right - left + 1, 1), std::max(bottom - top + 1, 1));
    aCell.Clear(clWhite32);
    aLeft = left;
    aTop = top;
    const TPolygonRegion outer{Rounded(p.D), Rounded(p.C), Rounded(p.B), Rounded(p.A)};
    const TPolygonRegion inner{Rounded(p.H), Rounded(p.G), Rounded(p.F), Rounded(p.E)};
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            if (!inner.Contains(x, y)) continue;
            const bool onPage = x >= 0 && y >= 0 && x < aPage.Width() && y < aPage.Height();
            aCell.SetPixel(x - left, y - top, onPage ? aPage.Pixel(x, y) : clWhite32);
        }
    CompleteStrokes(aCell, aPage, aFrameGrid, left, top, outer, aThreshold);
    TBitmap32 copy = aCell;
    FilterCell(copy, aCell, aThreshold, aFilter);
}

} // namespace vellumite
