#include "generator/cell_cutting.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "generator/font_template.h"
#include "geometry/outline_contours.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

constexpr TColor32 kStrokeGreen = 0xFF007F00u;


// A bitmap's luminances with a white frame of kBorder pixels around them, so the
// filters read their neighbourhoods without bounds checks.
class TLuminancePlane {
public:
    static constexpr int32_t kBorder = 2;
    explicit TLuminancePlane(const TBitmap32& b)
        : fStride(b.Width() + 2 * kBorder), fValues(size_t(fStride) * size_t(b.Height() + 2 * kBorder), 255) {
        for (int32_t y = 0; y < b.Height(); ++y) {
            const TColor32* row = b.ScanLine(y);
            uint8_t* to = fValues.data() + size_t(y + kBorder) * fStride + kBorder;
            for (int32_t x = 0; x < b.Width(); ++x) to[x] = uint8_t(PixelLuminance(row[x]));
        }
    }
    // Row y (from -kBorder), column 0 at index 0.
    const uint8_t* Row(int32_t y) const { return fValues.data() + size_t(y + kBorder) * fStride + kBorder; }

private:
    int32_t fStride;
    std::vector<uint8_t> fValues;
};

double Distance(const TCornerPoint& a, const TCornerPoint& b) {
    return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y);
}

TPoint Rounded(const TCoordinatePoint& p) { return {int32_t(Round(p.X)), int32_t(Round(p.Y))}; }

// The page pixels a cell's cut covers: the rounded box around its outer quadrilateral.
struct TCellBox {
    int32_t Left, Top, Right, Bottom;
};
TCellBox CellBox(const TCellPoints& p) {
    const double xs[] = {p.A.X, p.B.X, p.C.X, p.D.X};
    const double ys[] = {p.A.Y, p.B.Y, p.C.Y, p.D.Y};
    return {int32_t(Round(*std::min_element(std::begin(xs), std::end(xs)))),
            int32_t(Round(*std::min_element(std::begin(ys), std::end(ys)))),
            int32_t(Round(*std::max_element(std::begin(xs), std::end(xs)))),
            int32_t(Round(*std::max_element(std::begin(ys), std::end(ys))))};
}

// The turn of the side from a to b, in radians, clockwise as seen: a top or bottom
// side against the level, a left or right side against the upright.
double SideTurn(const TCornerPoint& a, const TCornerPoint& b, bool aUpright) {
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    return aUpright ? std::atan2(-dx, dy) : std::atan2(dy, dx);
}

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
    g.Turn = (SideTurn(aCorners.TopLeft, aCorners.TopRight, false) +
              SideTurn(aCorners.BottomLeft, aCorners.BottomRight, false) +
              SideTurn(aCorners.TopLeft, aCorners.BottomLeft, true) +
              SideTurn(aCorners.TopRight, aCorners.BottomRight, true)) / 4 * 180 / M_PI;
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
    // Upright = S J^-1: J takes fractions to page pixels at the baseline point, S takes
    // fractions to the pixels of the square page, whose height is the left side's (the
    // one the page's scale is measured on) and whose width keeps the frame's mean
    // proportions. Where the derivative is flat the cell stays as cut.
    double J[2][2];
    const double det = TFrameProjection(aCorners).Derivative(f.Base.X, f.Base.Y, J)
                           ? J[0][0] * J[1][1] - J[0][1] * J[1][0]
                           : 0;
    const double across = Distance(aCorners.TopLeft, aCorners.TopRight) +
                          Distance(aCorners.BottomLeft, aCorners.BottomRight);
    const double down = Distance(aCorners.TopLeft, aCorners.BottomLeft) +
                        Distance(aCorners.TopRight, aCorners.BottomRight);
    const double sy = Distance(aCorners.TopLeft, aCorners.BottomLeft);
    const double sx = down > 0 ? sy * across / down : 0;
    if (det != 0 && sx > 0 && sy > 0) {
        out.Upright[0][0] = sx * J[1][1] / det;
        out.Upright[0][1] = -sx * J[0][1] / det;
        out.Upright[1][0] = -sy * J[1][0] / det;
        out.Upright[1][1] = sy * J[0][0] / det;
    }
    return true;
}

TCellBaseline CellBaseline(const TCellPoints& p) {
    // The cut's bottom edge lies below the centre of its last row of pixels by half a
    // pixel, its left edge left of its first column's centres by half a pixel. On a
    // turned page the cut's bottom is the lowest corner of the cell, below the middle of
    // its bottom edge.
    const TCellBox box = CellBox(p);
    TCellBaseline b;
    b.Offset = box.Bottom + 0.5 - p.Base.Y;
    b.X = p.Base.X - (box.Left - 0.5);
    std::memcpy(b.Upright, p.Upright, sizeof b.Upright);
    return b;
}

TPolygonRegion::TPolygonRegion(std::initializer_list<TPoint> aPoints) : fPoints(aPoints) {}

namespace {

// How the edge a-b crosses the row of pixel centres at py: 1 upwards in y, -1
// downwards, 0 not at all.
int32_t CrossingSign(const TPoint& a, const TPoint& b, double py) {
    if (a.Y <= py) return b.Y > py ? 1 : 0;
    return b.Y <= py ? -1 : 0;
}

// Whether an edge crossing that row with that sign counts for the winding at (px, py):
// the point lies on the side of the edge its direction says.
bool EdgeCounts(const TPoint& a, const TPoint& b, int32_t sign, double px, double py) {
    const double cross = (b.X - a.X) * (py - a.Y) - (px - a.X) * (b.Y - a.Y);
    return sign > 0 ? cross > 0 : cross < 0;
}

} // namespace

void TPolygonRegion::RowMask(int32_t Y, int32_t Left, int32_t Right, uint8_t* aInside) const {
    if (Right < Left) return;
    // For the pixel centres of one row every edge the row crosses counts, by the same
    // test as Contains, for the pixels left of one column: find that column per edge
    // (the test is exact and monotone along the row, so a guess from the crossing point
    // is corrected to the test's own answer), then add the counts up.
    const double py = Y + 0.5;
    struct TEdgeLimit {
        int32_t Limit;  // the edge counts for X < Limit
        int32_t Sign;
    };
    TEdgeLimit limits[16];
    std::vector<TEdgeLimit> many;
    TEdgeLimit* edges = limits;
    if (fPoints.size() > std::size(limits)) {
        many.resize(fPoints.size());
        edges = many.data();
    }
    size_t count = 0;
    const size_t n = fPoints.size();
    for (size_t k = 0; k < n; ++k) {
        const TPoint& a = fPoints[k];
        const TPoint& b = fPoints[(k + 1) % n];
        const int32_t sign = CrossingSign(a, b, py);
        if (!sign) continue;
        auto counts = [&](int32_t X) { return EdgeCounts(a, b, sign, X + 0.5, py); };
        const double crossing = a.X + double(b.X - a.X) * (py - a.Y) / double(b.Y - a.Y) - 0.5;
        int32_t limit = crossing <= Left ? Left : crossing >= Right + 1.0 ? Right + 1 : int32_t(std::ceil(crossing));
        while (limit <= Right && counts(limit)) ++limit;
        while (limit > Left && !counts(limit - 1)) --limit;
        edges[count++] = {limit, sign};
    }
    // Left of every limit all counted edges add up; each limit passed takes its edge
    // away, so the winding is constant between neighbouring limits.
    std::sort(edges, edges + count, [](const TEdgeLimit& a, const TEdgeLimit& b) { return a.Limit < b.Limit; });
    int32_t winding = 0;
    for (size_t e = 0; e < count; ++e) winding += edges[e].Sign;
    int32_t X = Left;
    for (size_t e = 0; e <= count; ++e) {
        const int32_t until = e < count ? edges[e].Limit : Right + 1;
        if (until > X) {
            std::memset(aInside + (X - Left), winding != 0 ? 1 : 0, size_t(until - X));
            X = until;
        }
        if (e < count) winding -= edges[e].Sign;
    }
}

bool TPolygonRegion::Contains(int32_t X, int32_t Y) const {
    // Pixel centres against the polygon, non-zero winding.
    const double px = X + 0.5, py = Y + 0.5;
    int32_t winding = 0;
    const size_t n = fPoints.size();
    for (size_t k = 0; k < n; ++k) {
        const TPoint& a = fPoints[k];
        const TPoint& b = fPoints[(k + 1) % n];
        const int32_t sign = CrossingSign(a, b, py);
        if (sign && EdgeCounts(a, b, sign, px, py)) winding += sign;
    }
    return winding != 0;
}

void CompleteStrokes(TBitmap32& aCell, const TBitmap32& aPage, const TBlackAndWhiteGrid& aFrameGrid, int32_t aLeft,
                     int32_t aTop, const TPolygonRegion& aOuter, int32_t aThreshold) {
    const int32_t W = aCell.Width(), H = aCell.Height();
    if (W <= 0 || H <= 0) return;
    // Which pixels are taken does not depend on the order of the search: exactly those
    // reachable from the cell's own ink through pixels that may be taken. Each is marked
    // when first reached and searched from once.
    std::vector<uint8_t> visited(size_t(W) * size_t(H), 0);
    std::vector<uint8_t> outer(size_t(W) * size_t(H));
    for (int32_t y = 0; y < H; ++y) aOuter.RowMask(y + aTop, aLeft, aLeft + W - 1, outer.data() + size_t(y) * W);
    std::vector<uint32_t> stack;
    for (int32_t y = 0; y < H; ++y) {
        const TColor32* row = aCell.ScanLine(y);
        uint8_t* marks = visited.data() + size_t(y) * W;
        for (int32_t x = 0; x < W; ++x)
            if (PixelLuminance(row[x]) < aThreshold) {
                marks[x] = 1;
                stack.push_back(uint32_t(y) * uint32_t(W) + uint32_t(x));
            }
    }
    const int32_t pageW = aPage.Width(), pageH = aPage.Height();
    const bool outsideBlack = aFrameGrid.OuterColor() == clBlack32;
    // A pixel may be taken: inside the outer region (checked by the caller), dark on the
    // page and not part of the printed frame.
    auto mayTake = [&](int32_t px, int32_t py) {
        const bool onPage = px >= 0 && py >= 0 && px < pageW && py < pageH;
        if ((onPage ? PixelLuminance(aPage.Pixel(px, py)) : 255) >= aThreshold) return false;
        const bool onGrid = px >= 0 && py >= 0 && px < aFrameGrid.Width() && py < aFrameGrid.Height();
        return onGrid ? aFrameGrid.IsWhite(px, py) : !outsideBlack;
    };
    static const int32_t kOrder[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    while (!stack.empty()) {
        const uint32_t p = stack.back();
        stack.pop_back();
        const int32_t x = int32_t(p % uint32_t(W)), y = int32_t(p / uint32_t(W));
        for (const auto& d : kOrder) {
            const int32_t nx = x + d[0], ny = y + d[1];
            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
            const size_t index = size_t(ny) * W + nx;
            if (visited[index] || !outer[index]) continue;
            if (!mayTake(nx + aLeft, ny + aTop)) continue;
            visited[index] = 1;
            aCell.SetPixel(nx, ny, kStrokeGreen);
            stack.push_back(uint32_t(index));
        }
    }
}

void MorphologyStep(TMorphologyMode aMode, const TBitmap32& aFrom, TBitmap32& aTo, int32_t aThreshold,
                    int32_t aCount) {
    const TLuminancePlane lum(aFrom);
    for (int32_t y = 0; y < aFrom.Height(); ++y) {
        const uint8_t* above = lum.Row(y - 1);
        const uint8_t* here = lum.Row(y);
        const uint8_t* below = lum.Row(y + 1);
        TColor32* to = aTo.ScanLine(y);
        for (int32_t x = 0; x < aFrom.Width(); ++x) {
            auto d = [aThreshold](uint8_t v) { return v < aThreshold ? 1 : 0; };
            const int32_t dark = d(above[x - 1]) + d(above[x]) + d(above[x + 1]) + d(here[x - 1]) + d(here[x + 1]) +
                                 d(below[x - 1]) + d(below[x]) + d(below[x + 1]);
            const bool isDark = here[x] < aThreshold;
            bool black;
            if (aMode == TMorphologyMode::mmGrow)
                black = isDark || dark >= aCount;
            else
                black = isDark && 8 - dark < aCount;
            to[x] = black ? clBlack32 : clWhite32;
        }
    }
}

void FilterCell(TBitmap32& aSource, TBitmap32& aCell, int32_t t, TSmoothType aFilter) {
    const int32_t W = aSource.Width(), H = aSource.Height();
    switch (aFilter) {
    case stSmooth: {
        const TLuminancePlane lum(aSource);
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* rows[3] = {lum.Row(y - 1), lum.Row(y), lum.Row(y + 1)};
            TColor32* to = aCell.ScanLine(y);
            for (int32_t x = 0; x < W; ++x) {
                auto dark = [&](int32_t dx, int32_t dy) { return rows[dy + 1][x + dx] < t ? 1 : 0; };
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
                            if (dx || dy) sum += rows[dy + 1][x + dx];
                    black = sum / 8 > 200 ? false : rows[1][x] < t;
                }
                to[x] = black ? clBlack32 : clWhite32;
            }
        }
        break;
    }
    case stSuper: {
        static const int32_t kWeights[5][5] = {
            {1, 2, 4, 2, 1}, {2, 4, 6, 4, 2}, {4, 6, 8, 6, 4}, {2, 4, 6, 4, 2}, {1, 2, 4, 2, 1}};
        const TLuminancePlane lum(aSource);
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* rows[5] = {lum.Row(y - 2), lum.Row(y - 1), lum.Row(y), lum.Row(y + 1), lum.Row(y + 2)};
            TColor32* to = aCell.ScanLine(y);
            for (int32_t x = 0; x < W; ++x) {
                int32_t sum = 0;
                for (int32_t dy = 0; dy < 5; ++dy)
                    for (int32_t dx = -2; dx <= 2; ++dx) sum += rows[dy][x + dx] * kWeights[dy][dx + 2];
                to[x] = sum / 84 < t ? clBlack32 : clWhite32;
            }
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
        // Pixel by pixel, so aSource and aCell may be one bitmap.
        for (int32_t y = 0; y < H; ++y) {
            const TColor32* from = aSource.ScanLine(y);
            TColor32* to = aCell.ScanLine(y);
            for (int32_t x = 0; x < W; ++x) to[x] = PixelLuminance(from[x]) < t ? clBlack32 : clWhite32;
        }
        break;
    }
}

void TraceCellContours(const TBitmap32& aCell, const TPageCellGeometry& aGeometry, const TCellBaseline& aBaseline,
                       const TFinishedGeneratingContours& aFinished) {
    TBitmapToContours tracer;
    tracer.SetMinimumPointsInCountour(aGeometry.MinimumPoints);
    tracer.SetErode(0);
    tracer.SetThreshold(159);
    tracer.SetSmoothFilter(0);
    tracer.SetPixelTrace(false);
    tracer.SetInvertBitmap(false);
    tracer.SetMultiplier(aGeometry.Scale * 1.5);
    const double M = tracer.Multiplier();
    const int32_t down = int32_t(Round(aBaseline.Offset * M));
    tracer.SetGlyphPosition({0, -down});
    tracer.SetBitmapPositionOrigin(bpoLeftBottom);
    tracer.SetBitmapPositionType(bptImage);
    // A page that lies square to a ten-thousandth moves no point of a cell by a
    // twentieth of a pixel: its outline stays as traced.
    const double(&U)[2][2] = aBaseline.Upright;
    const bool square = std::fabs(U[0][0] - 1) < 1e-4 && std::fabs(U[0][1]) < 1e-4 && std::fabs(U[1][0]) < 1e-4 &&
                        std::fabs(U[1][1] - 1) < 1e-4;
    if (square || !aFinished) {
        tracer.SetFinishedGeneratingContours(aFinished);
    } else {
        // Through Upright about the baseline point, in the glyph's upward y. Turning
        // moves the curves' extremes off their on-curve points: on-curve points are put
        // there again, so that the points' box is the ink's box, as the font's metrics
        // take it.
        const double cx = aBaseline.X * M, cy = aBaseline.Offset * M - down;
        TCM upright{};
        upright.M[0][0] = U[0][0];
        upright.M[0][1] = -U[0][1];
        upright.M[1][0] = -U[1][0];
        upright.M[1][1] = U[1][1];
        upright.M[0][2] = cx - upright.M[0][0] * cx - upright.M[0][1] * cy;
        upright.M[1][2] = cy - upright.M[1][0] * cx - upright.M[1][1] * cy;
        upright.M[2][2] = 1;
        tracer.SetFinishedGeneratingContours([&aFinished, upright](void* aSender, TOutlineContours& aContours) {
            aContours.TransMatrix(upright);
            for (int32_t i = 0; i < aContours.Count(); ++i)
                aContours.Items(i)->InsertOnCurveExtremePoints(true, nullptr, true, false, TDoubleRect{});
            aFinished(aSender, aContours);
        });
    }
    // The tracer only reads the picture: it sees the cell's own pixels, not a copy.
    const QImage image(reinterpret_cast<const uchar*>(aCell.Bits()), aCell.Width(), aCell.Height(),
                       qsizetype(aCell.Width()) * 4, QImage::Format_ARGB32);
    tracer.ExecuteWithoutMultiThreadingEx(image);
}

void DropNeighbourStrokes(TBitmap32& aCell, int32_t aLeft, int32_t aTop, const TBitmap32& aPage,
                          const TCellPlace& aPlace, int32_t aThreshold) {
    if (!aPlace.Corners || !aPlace.Geometry || !aPlace.Template) return;
    const TFrameProjection projection(*aPlace.Corners);
    const TPageCellGeometry& g = *aPlace.Geometry;
    const int32_t W = aCell.Width(), H = aCell.Height();
    if (!projection.Valid() || g.Cols <= 0 || g.Rows <= 0 || W <= 0 || H <= 0) return;
    const double cols = g.Cols, rows = g.Rows;
    // The writing area of a cell in fractions: its inner quadrilateral. The cell's own
    // reaches over the signature's columns.
    struct TArea {
        double Left, Top, Right, Bottom;
        bool Contains(double u, double v) const { return u >= Left && u <= Right && v >= Top && v <= Bottom; }
    };
    auto area = [&](int32_t j, int32_t i, bool signature) {
        const TCellPoints f = CellFractions(g, *aPlace.Template, j, i, signature);
        return TArea{f.E.X, f.E.Y, f.G.X, f.G.Y};
    };
    const TArea own = area(aPlace.Column, aPlace.Row, aPlace.Signature);
    const int32_t lastColumn = aPlace.Signature ? g.Cols - 1 : aPlace.Column;
    // The cells around: where a piece is followed.
    const TArea window{std::max(0.0, (aPlace.Column - 1) / cols), std::max(0.0, (aPlace.Row - 1) / rows),
                       std::min(1.0, (lastColumn + 2) / cols), std::min(1.0, (aPlace.Row + 2) / rows)};
    // The printed lines, as bands of fractions: the grid's lines and the caption lines,
    // each as wide as the gap between the outer quadrilaterals of the cells on its two
    // sides, and two pixels more on each side for a blurred line's edges.
    const double across = std::max(1.0, Distance(aPlace.Corners->TopLeft, aPlace.Corners->TopRight));
    const double down = std::max(1.0, Distance(aPlace.Corners->TopLeft, aPlace.Corners->BottomLeft));
    const double bandU = 0.001 + 2 / across, bandV = 0.001 + 2 / down;
    // The printed line nearest t across one direction: the grid's lines k / count and,
    // where the captions have their own lines, those k / count + before and
    // (k + 1) / count - after.
    auto nearestLine = [](double t, double count, double before, double after) {
        auto nearest = [&](double offset) { return std::round((t - offset) * count) / count + offset; };
        double l = nearest(0);
        for (const double offset : {before, -after}) {
            if (offset == 0) continue;
            const double c = nearest(offset);
            if (std::fabs(c - t) < std::fabs(l - t)) l = c;
        }
        return l;
    };
    auto lineU = [&](double u) { return nearestLine(u, cols, g.InsetLeft, g.InsetRight); };
    auto lineV = [&](double v) { return nearestLine(v, rows, g.InsetTop, g.InsetBottom); };
    auto onLine = [&](double u, double v) {
        return std::fabs(lineU(u) - u) < bandU || std::fabs(lineV(v) - v) < bandV;
    };
    // Whose writing area a point lies in: 0 the cell's own, 1 + j + i cols another's
    // (column j, row i), -1 none.
    auto owner = [&](double u, double v) -> int32_t {
        if (own.Contains(u, v)) return 0;
        const int32_t j = int32_t(std::floor(u * cols)), i = int32_t(std::floor(v * rows));
        if (j < 0 || i < 0 || j >= g.Cols || i >= g.Rows) return -1;
        if (i == aPlace.Row && j >= aPlace.Column && j <= lastColumn) return -1;
        return area(j, i, false).Contains(u, v) ? 1 + j + i * g.Cols : -1;
    };

    // The page pixels a piece may be followed through: the box around the window.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& [u, v] : {std::pair{window.Left, window.Top}, {window.Right, window.Top},
                               {window.Right, window.Bottom}, {window.Left, window.Bottom}}) {
        TCoordinatePoint p;
        if (!projection.Map(u, v, p)) return;
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
    }
    const int32_t boxLeft = std::max(0, int32_t(std::floor(x0)) - 1);
    const int32_t boxTop = std::max(0, int32_t(std::floor(y0)) - 1);
    const int32_t boxRight = std::min(aPage.Width() - 1, int32_t(std::ceil(x1)) + 1);
    const int32_t boxBottom = std::min(aPage.Height() - 1, int32_t(std::ceil(y1)) + 1);
    if (boxRight < boxLeft || boxBottom < boxTop) return;
    const int32_t boxW = boxRight - boxLeft + 1, boxH = boxBottom - boxTop + 1;
    auto dark = [&](int32_t x, int32_t y) { return PixelLuminance(aPage.Pixel(x, y)) < aThreshold; };

    // The cut's pieces: 8-connected dark pixels. The buffers stay with the thread from
    // cell to cell; every mark made in `reached` is taken back before the next piece.
    thread_local std::vector<uint8_t> ink;  // 1 a dark pixel of the cut not yet in a piece
    thread_local std::vector<uint8_t> reached;
    thread_local std::vector<uint32_t> pixels, stack, touched;
    ink.resize(size_t(W) * size_t(H));
    for (int32_t y = 0; y < H; ++y) {
        const TColor32* row = aCell.ScanLine(y);
        uint8_t* marks = ink.data() + size_t(y) * size_t(W);
        for (int32_t x = 0; x < W; ++x) marks[x] = PixelLuminance(row[x]) < aThreshold;
    }
    if (reached.size() < size_t(boxW) * size_t(boxH)) reached.assign(size_t(boxW) * size_t(boxH), 0);
    auto darkOnPage = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < aPage.Width() && y < aPage.Height() && dark(x, y);
    };
    for (int32_t sy = 0; sy < H; ++sy)
        for (int32_t sx = 0; sx < W; ++sx) {
            if (ink[size_t(sy) * W + sx] != 1) continue;
            pixels.clear();
            ink[size_t(sy) * W + sx] = 2;
            pixels.push_back(uint32_t(sy) * uint32_t(W) + uint32_t(sx));
            // Whether the piece's ink runs on beyond the cut: only then can it lead
            // anywhere else.
            bool leaks = false;
            for (size_t k = 0; k < pixels.size(); ++k) {
                const int32_t x = int32_t(pixels[k] % uint32_t(W)), y = int32_t(pixels[k] / uint32_t(W));
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= W || ny >= H) {
                            leaks = leaks || darkOnPage(nx + aLeft, ny + aTop);
                            continue;
                        }
                        uint8_t& mark = ink[size_t(ny) * W + nx];
                        if (mark == 0) leaks = leaks || darkOnPage(nx + aLeft, ny + aTop);
                        if (mark != 1) continue;
                        mark = 2;
                        pixels.push_back(uint32_t(ny) * uint32_t(W) + uint32_t(nx));
                    }
            }
            if (!leaks) continue;
            // The piece followed on the page, counting the ink it reaches in writing areas:
            // the cell's own and, while it is one cell's, the others'.
            int64_t inOwn = 0, inOthers = 0;
            int32_t other = 0;  // the one other cell reached, -1 for several
            stack.clear();
            touched.clear();
            auto reach = [&](int32_t x, int32_t y, double u, double v) {
                if (x < boxLeft || y < boxTop || x > boxRight || y > boxBottom) return;
                const uint32_t index = uint32_t(y - boxTop) * uint32_t(boxW) + uint32_t(x - boxLeft);
                if (reached[index]) return;
                reached[index] = 1;
                touched.push_back(index);
                stack.push_back(index);
                const int32_t who = owner(u, v);
                if (who == 0) {
                    ++inOwn;
                } else if (who > 0) {
                    ++inOthers;
                    other = other == 0 || other == who ? who : -1;
                }
            };
            for (const uint32_t p : pixels) {
                const int32_t x = int32_t(p % uint32_t(W)) + aLeft, y = int32_t(p / uint32_t(W)) + aTop;
                double u, v;
                if (projection.Unmap(x, y, u, v)) reach(x, y, u, v);
            }
            while (!stack.empty()) {
                const uint32_t index = stack.back();
                stack.pop_back();
                const int32_t x = int32_t(index % uint32_t(boxW)) + boxLeft, y = int32_t(index / uint32_t(boxW)) + boxTop;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t nx = x + dx, ny = y + dy;
                        if ((!dx && !dy) || nx < boxLeft || ny < boxTop || nx > boxRight || ny > boxBottom) continue;
                        if (reached[uint32_t(ny - boxTop) * uint32_t(boxW) + uint32_t(nx - boxLeft)] || !dark(nx, ny))
                            continue;
                        double u, v;
                        if (!projection.Unmap(nx, ny, u, v) || !window.Contains(u, v) || onLine(u, v)) continue;
                        reach(nx, ny, u, v);
                    }
                // Across a line next to this pixel, to the mirrored point on its other side.
                double u, v;
                if (!projection.Unmap(x, y, u, v)) continue;
                const double lu = lineU(u), lv = lineV(v);
                const double mirrors[2][2] = {{2 * lu - u, v}, {u, 2 * lv - v}};
                const bool near[2] = {std::fabs(lu - u) < bandU + 2 / across, std::fabs(lv - v) < bandV + 2 / down};
                for (int32_t k = 0; k < 2; ++k) {
                    if (!near[k]) continue;
                    const double mu = mirrors[k][0], mv = mirrors[k][1];
                    TCoordinatePoint q;
                    if (!window.Contains(mu, mv) || onLine(mu, mv) || !projection.Map(mu, mv, q)) continue;
                    const int32_t qx = int32_t(Round(q.X)), qy = int32_t(Round(q.Y));
                    if (qx < boxLeft || qy < boxTop || qx > boxRight || qy > boxBottom || !dark(qx, qy)) continue;
                    reach(qx, qy, mu, mv);
                }
            }
            for (const uint32_t index : touched) reached[index] = 0;
            // The end of one neighbour's stroke: far more of it there than here. A stroke
            // that runs on through the cell into cells on both sides stays.
            if (other > 0 && inOthers > 2 * inOwn)
                for (const uint32_t p : pixels) aCell.SetPixel(int32_t(p % uint32_t(W)), int32_t(p / uint32_t(W)), clWhite32);
        }
}

void CutCell(TBitmap32& aCell, const TBitmap32& aPage, const TBlackAndWhiteGrid& aFrameGrid, const TCellPoints& p,
             int32_t aThreshold, TSmoothType aFilter, int32_t& aLeft, int32_t& aTop, const TCellPlace* aPlace) {
    const TCellBox box = CellBox(p);
    const int32_t left = box.Left, right = box.Right, top = box.Top, bottom = box.Bottom;
    // The box is never empty (right >= left, bottom >= top): every pixel of the cell is
    // written once, white or the page's.
    aCell.SetSizeForOverwrite(right - left + 1, bottom - top + 1);
    aLeft = left;
    aTop = top;
    const TPolygonRegion outer{Rounded(p.D), Rounded(p.C), Rounded(p.B), Rounded(p.A)};
    const TPolygonRegion inner{Rounded(p.H), Rounded(p.G), Rounded(p.F), Rounded(p.E)};
    std::vector<uint8_t> inside(size_t(right - left + 1));
    for (int32_t y = top; y <= bottom; ++y) {
        inner.RowMask(y, left, right, inside.data());
        TColor32* row = aCell.ScanLine(y - top);
        const bool rowOnPage = y >= 0 && y < aPage.Height();
        const TColor32* pageRow = rowOnPage ? aPage.ScanLine(y) : nullptr;
        for (int32_t x = left; x <= right; ++x)
            row[x - left] = inside[size_t(x - left)] && rowOnPage && x >= 0 && x < aPage.Width() ? pageRow[x]
                                                                                                 : clWhite32;
    }
    CompleteStrokes(aCell, aPage, aFrameGrid, left, top, outer, aThreshold);
    if (aPlace) DropNeighbourStrokes(aCell, left, top, aPage, *aPlace, aThreshold);
    if (aFilter != stExtreme) {
        // These filters read their source before writing: no copy needed.
        FilterCell(aCell, aCell, aThreshold, aFilter);
        return;
    }
    TBitmap32 copy = aCell;
    FilterCell(copy, aCell, aThreshold, aFilter);
}

} // namespace vellumite
