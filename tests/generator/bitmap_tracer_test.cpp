#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/colors.h"
#include "generator/bitmap_tracer.h"
#include "generator/traced_curve_fitting.h"
#include "geometry/curve_intersections.h"
#include "geometry/outline_contours.h"
#include "platform/numeric.h"
#include "contour_records.h"

using namespace vellumite;

namespace {

// A white image with the listed pixels black.
QImage Cells(int W, int H, const std::vector<std::pair<int, int>>& aInk) {
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    for (const auto& [x, y] : aInk) image.setPixel(x, y, 0xFF000000u);
    return image;
}

using vellumite::testing::ContourRecords;
using vellumite::testing::TContourRecords;
using vellumite::testing::TPointRecord;
using vellumite::testing::ToPath;

struct TTraceResult {
    bool Fired = false;
    TContourRecords Contours;
    std::vector<std::pair<QString, int>> Progress;
};

TTraceResult Trace(TBitmapToContours& tracer, const QImage& image) {
    TTraceResult result;
    tracer.SetOnProgress([&](const QString& a, int32_t v) { result.Progress.emplace_back(a, v); });
    tracer.SetFinishedGeneratingContours([&](void*, TOutlineContours& list) {
        result.Fired = true;
        result.Contours = ContourRecords(list);
    });
    tracer.ExecuteWithoutMultiThreadingEx(image);
    return result;
}

// Pixel corners land at (x, H - y) with these settings.
void UnitPlacement(TBitmapToContours& tracer) {
    tracer.SetMultiplier(1);
    tracer.SetBitmapPositionType(bptImage);
    tracer.SetBitmapPositionOrigin(bpoLeftBottom);
}

double SignedArea(const std::vector<TPointRecord>& c) {
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const auto& p = c[i];
        const auto& q = c[(i + 1) % c.size()];
        a += p.X * q.Y - q.X * p.Y;
    }
    return a / 2;
}

// Rasterises glyph-space contours (y up, image height H) back into image space.
QImage Rasterise(const TContourRecords& contours, int W, int H) {
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setTransform(QTransform(1, 0, 0, -1, 0, H));
    painter.fillPath(ToPath(contours), Qt::black);
    return image;
}

bool IsInk(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

} // namespace

TEST(BitmapTracer, BlankCellFiresWithAnEmptyList) {
    TBitmapToContours tracer;
    UnitPlacement(tracer);
    const TTraceResult r = Trace(tracer, Cells(20, 20, {}));
    EXPECT_TRUE(r.Fired);
    EXPECT_TRUE(r.Contours.empty());
}

TEST(BitmapTracer, SinglePixelIsFourCornersThenDroppedByTheMinimum) {
    TBitmapToContours tracer;
    UnitPlacement(tracer);
    tracer.SetPixelTrace(true);
    TTraceResult r = Trace(tracer, Cells(10, 10, {{3, 4}}));
    ASSERT_EQ(r.Contours.size(), 1u);
    // (x, y), (x+1, y), (x+1, y+1), (x, y+1) in pixel corners, y flipped: H - y.
    const std::vector<std::pair<double, double>> expected = {{3, 6}, {4, 6}, {4, 5}, {3, 5}};
    ASSERT_EQ(r.Contours[0].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.Contours[0][i].X, expected[i].first) << i;
        EXPECT_EQ(r.Contours[0][i].Y, expected[i].second) << i;
    }
    tracer.SetPixelTrace(false);
    r = Trace(tracer, Cells(10, 10, {{3, 4}}));
    EXPECT_TRUE(r.Fired);
    EXPECT_TRUE(r.Contours.empty());
}

TEST(BitmapTracer, RegionsAndHoles) {
    TBitmapToContours tracer;
    UnitPlacement(tracer);
    tracer.SetPixelTrace(true);
    // Pixels touching only at a corner are separate regions.
    TTraceResult r = Trace(tracer, Cells(8, 8, {{2, 2}, {3, 3}}));
    EXPECT_EQ(r.Contours.size(), 2u);

    // A ring: the outer outline is clockwise with y up, the hole counter-clockwise.
    std::vector<std::pair<int, int>> ring;
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x)
            if (x == 2 || x == 6 || y == 2 || y == 6) ring.emplace_back(x, y);
    r = Trace(tracer, Cells(10, 10, ring));
    ASSERT_EQ(r.Contours.size(), 2u);
    EXPECT_LT(SignedArea(r.Contours[0]), 0);
    EXPECT_GT(SignedArea(r.Contours[1]), 0);
    EXPECT_DOUBLE_EQ(std::abs(SignedArea(r.Contours[0])), 25);
    EXPECT_DOUBLE_EQ(std::abs(SignedArea(r.Contours[1])), 9);

    // Ink on the border is closed along the border, in the last row and column too.
    r = Trace(tracer, Cells(6, 6, {{0, 0}, {1, 0}, {0, 1}}));
    ASSERT_EQ(r.Contours.size(), 1u);
    EXPECT_DOUBLE_EQ(std::abs(SignedArea(r.Contours[0])), 3);
    r = Trace(tracer, Cells(6, 6, {{5, 2}, {2, 5}, {3, 5}, {5, 5}}));
    ASSERT_EQ(r.Contours.size(), 3u);
    EXPECT_DOUBLE_EQ(std::abs(SignedArea(r.Contours[1])), 2);
}

// A white W×H image with whatever aDraw paints on it (no outline pen).
template <class TDraw>
QImage Painted(int W, int H, bool aAntialiased, TDraw aDraw) {
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, aAntialiased);
    painter.setPen(Qt::NoPen);
    aDraw(painter);
    painter.end();
    return image;
}

TEST(BitmapTracer, PixelTraceRasterisesBackPixelForPixel) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const int W = 40, H = 30;
        QImage image = Painted(W, H, false, [&](QPainter& painter) {
            painter.setBrush(Qt::black);
            for (int k = 0; k < 6; ++k) {
                std::uniform_int_distribution<int> px(0, W - 8), py(0, H - 8), size(1, 8);
                painter.drawEllipse(px(random), py(random), size(random), size(random));
            }
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPoint(W / 2, H / 2), 3, 2);
        });
        // Ink reaching the last row and column.
        for (int y = H / 2; y < H; ++y) image.setPixel(W - 1, y, 0xFF000000u);
        for (int x = 0; x < W / 3; ++x) image.setPixel(x, H - 1, 0xFF000000u);

        TBitmapToContours tracer;
        UnitPlacement(tracer);
        tracer.SetPixelTrace(true);
        const TTraceResult r = Trace(tracer, image);
        const QImage back = Rasterise(r.Contours, W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(IsInk(back, x, y), IsInk(image, x, y)) << "round " << round << " at " << x << "," << y;
    }
}

TEST(BitmapTracer, PixelTraceOfNoiseAtRowLengthsAroundWords) {
    // The grid steps handle rows sixteen cells at a time, then eight: every row length
    // around a multiple of eight and of sixteen, with noise (diagonal touches, one-pixel
    // holes, ink on every border), must still trace back to the very pixels. The pixels take two colours,
    // as a drawn cell has, or many, as a scanned one has: greys on both sides of the
    // threshold, translucent and coloured ink; a pixel is ink where its lightness is at
    // most the threshold (128).
    struct Palette {
        std::vector<QRgb> Inkish, Paperish;
    };
    const std::vector<Palette> palettes = {
        {{0xFF000000u}, {0xFFFFFFFFu}},
        {{0xFF000000u, 0xFF7F7F7Fu, 0xC0101010u, 0xFF203080u}, {0xFFFFFFFFu, 0xFF818181u, 0x40000000u, 0xFFF0E0A0u}},
    };
    std::mt19937 random(11);
    std::vector<int> widths;
    for (int W = 1; W <= 18; ++W) widths.push_back(W);
    for (int W : {23, 24, 25, 31, 32, 33, 63, 64, 65}) widths.push_back(W);
    for (size_t p = 0; p < palettes.size(); ++p) {
        const Palette& palette = palettes[p];
        for (const int W : widths) {
            for (const int H : {1, 2, 7, 9}) {
                for (const int density : {30, 55, 85}) {
                    QImage image(W, H, QImage::Format_ARGB32);
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x) {
                            const std::vector<QRgb>& colours =
                                int(random() % 100) < density ? palette.Inkish : palette.Paperish;
                            image.setPixel(x, y, colours[random() % colours.size()]);
                        }
                    TBitmapToContours tracer;
                    UnitPlacement(tracer);
                    tracer.SetPixelTrace(true);
                    const TTraceResult r = Trace(tracer, image);
                    ASSERT_TRUE(r.Fired);
                    const QImage back = Rasterise(r.Contours, W, H);
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x)
                            ASSERT_EQ(IsInk(back, x, y), AlphaColorLightness(image.pixel(x, y)) <= 128)
                                << "palette " << p << ", " << W << "x" << H << " density " << density << " at " << x
                                << "," << y;
                }
            }
        }
    }
}

TEST(BitmapTracer, SmoothingKernelsAndTheirCut) {
    // The centre pixel of a 5x5 ink block with some of its window turned to paper:
    // it stays ink while the paper weight w gives 255·w / (sum of weights) < 95.
    struct Case {
        int Filter;
        std::vector<std::pair<int, int>> Paper;  // offsets from the centre
        bool Ink;
    };
    const std::vector<Case> cases = {
        {1, {{-1, 0}, {1, 0}, {-1, -1}, {1, -1}}, true},            // w = 6 → 90
        {1, {{-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}}, false},  // w = 7 → 105
        {1, {{0, 0}}, true},                                        // w = 5 → 75: the centre itself
        // Radius 2: the two rows above weigh 10 + 18 = 28; two more cells reach 31 (→ 94,
        // ink) or 32 (→ 97, paper).
        {2, {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-2, 1},
             {-2, 2}},
         true},
        {2, {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-2, 1},
             {2, 1}},
         false},
    };
    for (const Case& c : cases) {
        QImage image(11, 11, QImage::Format_ARGB32);
        image.fill(0xFF000000u);
        for (const auto& [dx, dy] : c.Paper) image.setPixel(5 + dx, 5 + dy, 0xFFFFFFFFu);
        TBitmapToContours tracer;
        tracer.ConversionBitmapOrg() = image;
        tracer.SetResize(1);
        tracer.SetSmoothFilter(c.Filter);
        const QImage& preview = tracer.PreviewContours();
        ASSERT_EQ(preview.size(), image.size());
        EXPECT_EQ(IsInk(preview, 5, 5), c.Ink) << "filter " << c.Filter << ", " << c.Paper.size() << " paper cells";
    }
}

TEST(BitmapTracer, GrowingAndShrinking) {
    // A 7x7 block with a one-pixel hole in the middle.
    std::vector<std::pair<int, int>> block;
    for (int y = 2; y <= 8; ++y)
        for (int x = 2; x <= 8; ++x)
            if (!(x == 5 && y == 5)) block.emplace_back(x, y);
    TBitmapToContours tracer;
    tracer.ConversionBitmapOrg() = Cells(11, 11, block);
    tracer.SetResize(1);
    tracer.SetErode(-1);
    QImage preview = tracer.PreviewContours();
    EXPECT_TRUE(IsInk(preview, 5, 5));   // the hole is filled
    EXPECT_FALSE(IsInk(preview, 2, 5));  // the outer ring is gone
    EXPECT_TRUE(IsInk(preview, 3, 3));
    EXPECT_FALSE(IsInk(preview, 4, 4));  // next to the old hole, so it had a paper neighbour
    tracer.SetErode(1);
    preview = tracer.PreviewContours();
    EXPECT_TRUE(IsInk(preview, 1, 1));
    EXPECT_TRUE(IsInk(preview, 5, 5));
    EXPECT_FALSE(IsInk(preview, 0, 0));
}

TEST(BitmapTracer, NineOriginsTwoPositionTypes) {
    // W 10, H 8, M 2, one ink pixel at (3, 2): scaled corners x 6..8, y 4..6 (y down),
    // which flip to 10..12. The table gives the origin for each case.
    struct Case {
        TBitmapPositionType Type;
        TBitmapPositionOrigin Origin;
        double OriginX, OriginY;
    };
    const std::vector<Case> cases = {
        {bptImage, bpoLeftTop, 0, 14},      {bptImage, bpoMidTop, 9, 14},      {bptImage, bpoRightTop, 18, 14},
        {bptImage, bpoLeftMid, 0, 7},       {bptImage, bpoMidMid, 9, 7},       {bptImage, bpoRightMid, 18, 7},
        {bptImage, bpoLeftBottom, 0, 0},    {bptImage, bpoMidBottom, 9, 0},    {bptImage, bpoRightBottom, 18, 0},
        {bptContours, bpoLeftTop, 6, 12},   {bptContours, bpoMidTop, 7, 12},   {bptContours, bpoRightTop, 8, 12},
        {bptContours, bpoLeftMid, 6, 11},   {bptContours, bpoMidMid, 7, 11},   {bptContours, bpoRightMid, 8, 11},
        {bptContours, bpoLeftBottom, 6, 10}, {bptContours, bpoMidBottom, 7, 10}, {bptContours, bpoRightBottom, 8, 10},
    };
    for (const Case& c : cases) {
        TBitmapToContours tracer;
        tracer.SetPixelTrace(true);
        tracer.SetMultiplier(2);
        tracer.SetGlyphPosition({100, -50});
        tracer.SetBitmapPositionType(c.Type);
        tracer.SetBitmapPositionOrigin(c.Origin);
        const TTraceResult r = Trace(tracer, Cells(10, 8, {{3, 2}}));
        ASSERT_EQ(r.Contours.size(), 1u);
        // The first point is the pixel's top-left corner (6, 4) → y' = 16 - 4 = 12.
        EXPECT_DOUBLE_EQ(r.Contours[0][0].X, 100 + 6 - c.OriginX) << int(c.Type) << "/" << int(c.Origin);
        EXPECT_DOUBLE_EQ(r.Contours[0][0].Y, -50 + 12 - c.OriginY) << int(c.Type) << "/" << int(c.Origin);
        EXPECT_DOUBLE_EQ(tracer.CountoursBoundingRectangle().Left, 6);
        EXPECT_DOUBLE_EQ(tracer.CountoursBoundingRectangle().Top, 4);
        EXPECT_DOUBLE_EQ(tracer.CountoursBoundingRectangle().Right, 8);
        EXPECT_DOUBLE_EQ(tracer.CountoursBoundingRectangle().Bottom, 6);
    }
}

TEST(BitmapTracer, MultiplierZeroCollapsesOntoTheGlyphPosition) {
    TBitmapToContours tracer;
    tracer.SetPixelTrace(true);
    tracer.SetGlyphPosition({7, 9});
    const TTraceResult r = Trace(tracer, Cells(10, 10, {{3, 3}, {4, 3}, {3, 4}}));
    ASSERT_TRUE(r.Fired);
    for (const auto& c : r.Contours)
        for (const auto& p : c) {
            EXPECT_EQ(p.X, 7);
            EXPECT_EQ(p.Y, 9);
        }
}

TEST(BitmapTracer, ProgressAndStopping) {
    std::vector<std::pair<int, int>> square;
    for (int y = 2; y < 12; ++y)
        for (int x = 2; x < 12; ++x) square.emplace_back(x, y);
    TBitmapToContours tracer;
    UnitPlacement(tracer);
    TTraceResult r = Trace(tracer, Cells(16, 16, square));
    ASSERT_GE(r.Progress.size(), 8u);
    EXPECT_EQ(r.Progress.front(), std::make_pair(QStringLiteral("Analyze Image"), 1));
    EXPECT_EQ(r.Progress[1], std::make_pair(QStringLiteral("Smooth Image"), 3));
    EXPECT_EQ(r.Progress[2], std::make_pair(QStringLiteral("Erode or Dilate"), 5));
    EXPECT_EQ(r.Progress[3], std::make_pair(QStringLiteral("Retrieving Contours"), 7));
    EXPECT_EQ(r.Progress.back(), std::make_pair(QStringLiteral("Calculate Glyph Coordinates"), 100));
    for (size_t i = 1; i < r.Progress.size(); ++i) EXPECT_NE(r.Progress[i], r.Progress[i - 1]);

    tracer.Terminate();
    r = Trace(tracer, Cells(16, 16, square));
    EXPECT_FALSE(r.Fired);
}

TEST(TracedCurveFitting, AxisParallelSquareKeepsItsCorners) {
    std::vector<std::pair<int, int>> square;
    for (int y = 3; y < 23; ++y)
        for (int x = 4; x < 24; ++x) square.emplace_back(x, y);
    TBitmapToContours tracer;
    UnitPlacement(tracer);
    const TTraceResult r = Trace(tracer, Cells(30, 30, square));
    ASSERT_EQ(r.Contours.size(), 1u);
    ASSERT_EQ(r.Contours[0].size(), 4u);
    for (const auto& p : r.Contours[0]) {
        EXPECT_TRUE(p.OnCurve);
        EXPECT_TRUE(p.X == 4 || p.X == 24);
        EXPECT_TRUE(p.Y == 30 - 3 || p.Y == 30 - 23);
    }
}

TEST(TracedCurveFitting, DiscsBecomeFewCurvesCloseToTheInk) {
    for (int radius : {6, 15, 40}) {
        const int W = 2 * radius + 12, H = W;
        QImage image(W, H, QImage::Format_ARGB32);
        image.fill(0xFFFFFFFFu);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(W / 2.0, H / 2.0), radius, radius);
        painter.end();
        TBitmapToContours tracer;
        UnitPlacement(tracer);
        tracer.SetPixelTrace(true);
        const size_t staircase = Trace(tracer, image).Contours.at(0).size();
        tracer.SetPixelTrace(false);
        const TTraceResult r = Trace(tracer, image);
        ASSERT_EQ(r.Contours.size(), 1u) << radius;
        const auto& c = r.Contours[0];
        int offCurve = 0;
        for (const auto& p : c) offCurve += p.OnCurve ? 0 : 1;
        EXPECT_GT(offCurve, 0) << radius;
        // fewer points than the staircase's corners
        EXPECT_LT(c.size() * 2, staircase) << radius;
        // The outline stays within about one pixel of the ink: pixels whose whole
        // 3x3 neighbourhood agrees in the image must agree in the rasterised result.
        const QImage back = Rasterise(r.Contours, W, H);
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x) {
                bool uniform = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) uniform &= IsInk(image, x + dx, y + dy) == IsInk(image, x, y);
                if (uniform) {
                    ASSERT_EQ(IsInk(back, x, y), IsInk(image, x, y)) << radius << " at " << x << "," << y;
                }
            }
    }
}

TEST(TracedCurveFitting, AnchorMarkingAndSingleAnchors) {
    // A 2x8 staircase-free bar: long straight runs keep both ends.
    TTracedContours contours(1);
    const std::vector<std::pair<int, int>> bar = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0},
                                                  {6, 1}, {5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 1}};
    for (const auto& [x, y] : bar) contours[0].push_back({{double(x), double(y)}});
    MarkTracedAnchors(contours);
    std::vector<int> marked;
    for (size_t i = 0; i < contours[0].size(); ++i)
        if (contours[0][i].IsOncurve) marked.push_back(int(i));
    // x: the short vertical ends are extremes (both points); y: the long top and
    // bottom edges are extremes between long neighbours, one point placed in the middle.
    EXPECT_EQ(marked, (std::vector<int>{0, 3, 6, 7, 10, 13}));

    // No anchor at all: the contour is anchored at two opposite points rather than
    // shrinking to a single point, and keeps its extent.
    TTracedContours plain(1);
    for (const auto& [x, y] : bar) plain[0].push_back({{double(x), double(y)}});
    TOutlineContours out;
    FitTracedContours(plain, 0, out, nullptr, nullptr);
    ASSERT_EQ(out.Count(), 1);
    EXPECT_GE(out.Items(0)->Count(), 2);
    const TDoubleRect box = out.CalculateContourGlyfBoundings();
    EXPECT_DOUBLE_EQ(std::abs(box.Right - box.Left), 6);

    // Neighbouring anchors give a straight line; a fit from a point to the next is
    // never acceptable.
    EXPECT_FALSE(FitTracedSegment(contours[0], 0, 1, 0).Acceptable);
    const TTracedSegmentFit straight = FitTracedSegment(contours[0], 0, 6, 0);
    EXPECT_TRUE(straight.Acceptable);
    EXPECT_TRUE(straight.Straight);
}

// The indexes of the points MarkTracedAnchors marks in a contour of unit steps.
static std::vector<int> AnchorsOf(const std::vector<std::pair<int, int>>& aPoints) {
    TTracedContours contours(1);
    for (const auto& [x, y] : aPoints) contours[0].push_back({{double(x), double(y)}});
    MarkTracedAnchors(contours);
    std::vector<int> marked;
    for (size_t i = 0; i < contours[0].size(); ++i)
        if (contours[0][i].IsOncurve) marked.push_back(int(i));
    return marked;
}

TEST(TracedCurveFitting, AnchorsOfAStaircase) {
    // A right triangle traced in unit steps: 6 along the bottom, a staircase of six
    // steps up and to the left, 6 down the left side. Marked: the origin, both ends of
    // the step onto the staircase (5,0 and 6,0) and of the step off it (0,6 and 0,5);
    // nothing on the staircase, whose runs are single steps.
    std::vector<std::pair<int, int>> points;
    for (int x = 0; x < 6; ++x) points.push_back({x, 0});
    for (int k = 0; k < 6; ++k) points.push_back({6 - k, k}), points.push_back({6 - k, k + 1});
    for (int y = 6; y > 0; --y) points.push_back({0, y});
    EXPECT_EQ(AnchorsOf(points), (std::vector<int>{0, 5, 6, 18, 19}));

    // A shallow staircase, five across for each step up. Marked: the origin, a point
    // along the long bottom, both ends of the step up at the right (10,0 and 10,1) and
    // of the left side (0,2 and 0,1); nothing on the staircase's runs of five.
    points.clear();
    for (int x = 0; x < 10; ++x) points.push_back({x, 0});
    for (int k = 0; k < 2; ++k) {
        points.push_back({10 - 5 * k, k});
        for (int x = 10 - 5 * k; x > 5 - 5 * k; --x) points.push_back({x, k + 1});
    }
    points.push_back({0, 2});
    points.push_back({0, 1});
    EXPECT_EQ(AnchorsOf(points), (std::vector<int>{0, 3, 10, 11, 22, 23}));
}

namespace {

// Fonts need a GUI application; the program's tests share one.
void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "test_generator";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a GUI application torn down by the exit handlers crashes Qt.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// A glyph of DejaVu Sans drawn black on white at aPixels pixels per em.
QImage RenderGlyph(QChar aChar, int aPixels) {
    EnsureGuiApplication();
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    QRawFont font(path, aPixels);
    if (!font.isValid()) return {};
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(aChar));
    QPainterPath outline = font.pathForGlyph(glyphs.value(0));
    const QRectF box = outline.boundingRect();
    const int W = int(box.width()) + 16, H = int(box.height()) + 16;
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(8 - box.left(), 8 - box.top());
    painter.fillPath(outline, Qt::black);
    return image;
}

} // namespace

TEST(TracedCurveFitting, RenderedGlyphsAreFollowedClosely) {
    for (const QChar ch : QStringLiteral("ag&Q")) {
        for (int pixels : {200, 300}) {
            const QImage image = RenderGlyph(ch, pixels);
            if (image.isNull()) GTEST_SKIP() << "DejaVu Sans is not installed";
            const int W = image.width(), H = image.height();
            TBitmapToContours tracer;
            UnitPlacement(tracer);
            tracer.SetThreshold(127);
            tracer.SetPixelTrace(true);
            size_t staircase = 0;
            for (const auto& c : Trace(tracer, image).Contours) staircase += c.size();
            tracer.SetPixelTrace(false);
            const TTraceResult r = Trace(tracer, image);
            size_t points = 0;
            for (const auto& c : r.Contours) points += c.size();
            const QImage back = Rasterise(r.Contours, W, H);
            int64_t both = 0, either = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const bool a = qGray(image.pixel(x, y)) <= 127, b = IsInk(back, x, y);
                    both += a && b;
                    either += a || b;
                }
            const double iou = double(both) / double(either);
            EXPECT_GE(iou, 0.97) << QString(ch).toStdString() << " at " << pixels;
            // The staircase here counts its corners only (straight runs already merged).
            EXPECT_LE(points * 5, staircase) << QString(ch).toStdString() << " at " << pixels;
        }
    }
}

namespace {

// The segment fit computed the plain way: every candidate evaluated in full with the
// curve point formula, no measured candidate skipped, no evaluation cut short. The
// tracer's own fit must give exactly the same answer, bit for bit.
TTracedSegmentFit PlainEvaluate(const std::vector<TCoordinatePoint>& Q, const TCoordinatePoint& S,
                                const TCoordinatePoint& E, TCoordinatePoint C, int32_t aSmoothFilter) {
    TTracedSegmentFit fit;
    C.X = std::clamp(C.X, double(Round(std::min(S.X, E.X))), double(Round(std::max(S.X, E.X))));
    C.Y = std::clamp(C.Y, double(Round(std::min(S.Y, E.Y))), double(Round(std::max(S.Y, E.Y))));
    fit.Control = C;
    auto at = [&](double t) {
        const double u = 1 - t;
        return TCoordinatePoint{u * u * S.X + 2 * t * u * C.X + t * t * E.X, u * u * S.Y + 2 * t * u * C.Y + t * t * E.Y};
    };
    auto dist2 = [](const TCoordinatePoint& a, const TCoordinatePoint& b) {
        const double dx = a.X - b.X, dy = a.Y - b.Y;
        return dx * dx + dy * dy;
    };
    const double length = std::sqrt(dist2(S, C)) + std::sqrt(dist2(C, E));
    const int64_t N = std::min<int64_t>(5 * (Round(length) + 20) + 1, 1000);
    const int k = int(Q.size());
    // Nearest sampled curve point of each interior point, marching forward only.
    std::vector<double> nearest;
    for (int64_t step = 0; const TCoordinatePoint& q : Q) {
        for (; step < N && dist2(q, at(double(step + 1) / N)) < dist2(q, at(double(step) / N)); ++step) {
        }
        nearest.push_back(dist2(q, at(double(step) / N)));
    }
    double weighted = 0, run = 0;
    for (int j = 1; j <= k; ++j) {
        const double d = nearest[j - 1];
        fit.MaxDeviation = std::max(fit.MaxDeviation, d);
        run = d < 0.1 ? 0 : run + d;
        fit.MaxRunDeviation = std::max(fit.MaxRunDeviation, run);
        const double factor = (j == 1 || j == k ? 3.0 : 1.0) * (j == 2 || j == k - 1 ? 2.0 : 1.0);
        weighted += factor * d;
    }
    fit.MeanError = weighted / (double(k + 1) * double(k + 1));
    fit.Straight = (S.X == C.X && C.X == E.X) || (S.Y == C.Y && C.Y == E.Y);
    fit.Acceptable = fit.MeanError <= 0.45 && fit.MaxDeviation <= aSmoothFilter / 4.0 + 1.45 && fit.MaxRunDeviation <= 500;
    return fit;
}

TTracedSegmentFit PlainFit(const TTracedContour& P, int32_t aStart, int32_t aEnd, int32_t aSmoothFilter) {
    const int n = int(P.size());
    const int span = ((aEnd - aStart) % n + n) % n;
    const TCoordinatePoint S = P[aStart].Coordinate, E = P[aEnd].Coordinate;
    std::vector<TCoordinatePoint> Q;
    for (int j = 1; j < span; ++j) Q.push_back(P[(aStart + j) % n].Coordinate);
    double farthest = 0;
    int farthestIndex = -1;
    for (int j = 0; j < int(Q.size()); ++j) {
        const double d = (S.X == E.X && S.Y == E.Y) ? std::sqrt((Q[j].X - S.X) * (Q[j].X - S.X) + (Q[j].Y - S.Y) * (Q[j].Y - S.Y))
                                                    : TIntersecting::DistancePointToLine(Q[j], S, E);
        if (d > farthest) {
            farthest = d;
            farthestIndex = j;
        }
    }
    TTracedSegmentFit best;
    if (farthestIndex < 0) {
        best.Straight = true;
        best.Control = {double(Round(S.X)), double(Round(S.Y))};
        best.Acceptable = span != 1;
        return best;
    }
    TCoordinatePoint centre{double(Round(Q[farthestIndex].X)), double(Round(Q[farthestIndex].Y))};
    best = PlainEvaluate(Q, S, E, centre, aSmoothFilter);
    const int directions[8][2] = {{1, 1}, {0, 1}, {1, 0}, {-1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-1, -1}};
    for (double h = (span + 1) / 2.0; h >= 0.2; h /= 2) {
        const TCoordinatePoint c = centre;
        for (const auto& d : directions) {
            const TCoordinatePoint probe{c.X + h * d[0], c.Y + h * d[1]};
            const TTracedSegmentFit fit = PlainEvaluate(Q, S, E, probe, aSmoothFilter);
            if (fit.MeanError < best.MeanError) {
                best = fit;
                centre = probe;
            }
        }
    }
    if (span == 1) best.Acceptable = false;
    return best;
}

// The staircase of a pixel trace again with one point per unit step.
TTracedContour UnitSteps(const std::vector<TPointRecord>& aCorners) {
    TTracedContour out;
    for (size_t i = 0; i < aCorners.size(); ++i) {
        const TPointRecord& a = aCorners[i];
        const TPointRecord& b = aCorners[(i + 1) % aCorners.size()];
        const int steps = int(std::abs(b.X - a.X) + std::abs(b.Y - a.Y));
        for (int s = 0; s < steps; ++s) {
            const double f = double(s) / steps;
            out.push_back({{a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f}});
        }
    }
    return out;
}

} // namespace

// Compares FitTracedSegment with the plain search on the outlines of aImage: from
// every anchor to the next anchor, half way there, and far beyond (long spans sample
// the curve 1000 times), with SmoothFilter 0 and 2. Counts the fits compared and
// the acceptable ones, and the unacceptable ones whose search stopped early when asked
// only for an acceptable fit.
struct TFitCounts {
    int Compared = 0, Acceptable = 0, StoppedEarly = 0;
};

// Compares FitTracedSegment with the plain search on one segment, in both modes.
void ExpectFitEqualsThePlainSearch(const TTracedContour& P, int start, int end, int smooth, const std::string& where,
                                   TFitCounts& aCounts) {
    const TTracedSegmentFit want = PlainFit(P, start, end, smooth);
    const TTracedSegmentFit got = FitTracedSegment(P, start, end, smooth);
    ASSERT_EQ(got.Straight, want.Straight) << where;
    ASSERT_EQ(got.Acceptable, want.Acceptable) << where;
    ASSERT_EQ(got.Control.X, want.Control.X) << where;
    ASSERT_EQ(got.Control.Y, want.Control.Y) << where;
    ASSERT_EQ(got.MeanError, want.MeanError) << where;
    ASSERT_EQ(got.MaxDeviation, want.MaxDeviation) << where;
    ASSERT_EQ(got.MaxRunDeviation, want.MaxRunDeviation) << where;
    // Asked only for an acceptable fit, the search may stop early on an
    // unacceptable one, but never changes an acceptable one.
    const TTracedSegmentFit decided = FitTracedSegment(P, start, end, smooth, true);
    ASSERT_EQ(decided.Acceptable, want.Acceptable) << where;
    if (decided.Acceptable) {
        ASSERT_EQ(decided.Straight, want.Straight) << where;
        ASSERT_EQ(decided.Control.X, want.Control.X) << where;
        ASSERT_EQ(decided.Control.Y, want.Control.Y) << where;
        ASSERT_EQ(decided.MeanError, want.MeanError) << where;
    }
    // A search that ran to its end answers the plain search's error.
    if (!decided.Acceptable && decided.MeanError != want.MeanError) ++aCounts.StoppedEarly;
    ++aCounts.Compared;
    aCounts.Acceptable += got.Acceptable ? 1 : 0;
}

void ExpectFitsEqualThePlainSearch(const QImage& aImage, const std::string& aName, TFitCounts& aCounts) {
    TBitmapToContours tracer;
    UnitPlacement(tracer);
    tracer.SetThreshold(127);
    tracer.SetPixelTrace(true);
    TTracedContours contours;
    for (const auto& c : Trace(tracer, aImage).Contours) contours.push_back(UnitSteps(c));
    MarkTracedAnchors(contours);
    for (const TTracedContour& P : contours) {
        const int n = int(P.size());
        std::vector<int> anchors;
        for (int i = 0; i < n; ++i)
            if (P[i].IsOncurve) anchors.push_back(i);
        std::vector<std::pair<int, int>> segments;
        for (size_t a = 0; a < anchors.size(); ++a) {
            const int start = anchors[a], next = anchors[(a + 1) % anchors.size()];
            const int span = ((next - start) % n + n) % n;
            segments.emplace_back(start, next);
            if (span > 2) segments.emplace_back(start, (start + span / 2) % n);
            if (a % 3 == 0) segments.emplace_back(start, (start + n / 2) % n);
        }
        for (const auto& [start, end] : segments) {
            for (int smooth : {0, 2}) {
                if (start == end) continue;
                ExpectFitEqualsThePlainSearch(P, start, end, smooth,
                                              aName + " " + std::to_string(start) + ".." + std::to_string(end), aCounts);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// The encodings of the candidate search this processor runs: the baseline code, and
// the AVX and AVX-512 code where the processor has them. Each must give the same bits.
std::vector<TTracedSearchCode> SearchCodes() { return TracedSearchCodes(); }

const char* CodeName(TTracedSearchCode aCode) {
    switch (aCode) {
    case TTracedSearchCode::Baseline: return "baseline code";
    case TTracedSearchCode::Avx: return "AVX code";
    case TTracedSearchCode::Avx512: return "AVX-512 code";
    }
    return "";
}

// Selects one encoding for a test's lifetime, then restores the default (the widest).
class TSearchCode {
public:
    explicit TSearchCode(TTracedSearchCode aCode) { SetTracedSearchCode(aCode); }
    ~TSearchCode() { SetTracedSearchCode(TracedSearchCodes().back()); }
    TSearchCode(const TSearchCode&) = delete;
    TSearchCode& operator=(const TSearchCode&) = delete;
};

TEST(TracedCurveFitting, FitsEqualThePlainSearchBitForBit) {
    for (const TTracedSearchCode searchCode : SearchCodes()) {
        const TSearchCode code(searchCode);
        SCOPED_TRACE(CodeName(searchCode));
        TFitCounts counts;
        for (const QChar ch : QStringLiteral("aS&8")) {
            for (int pixels : {60, 150, 320}) {
                const QImage image = RenderGlyph(ch, pixels);
                if (image.isNull()) GTEST_SKIP() << "DejaVu Sans is not installed";
                ExpectFitsEqualThePlainSearch(image, QString(ch).toStdString() + " " + std::to_string(pixels), counts);
                if (HasFatalFailure()) return;
            }
        }
        // Enough of both kinds to mean something, and of early stops.
        EXPECT_GT(counts.Compared, 300);
        EXPECT_GT(counts.Acceptable, 50);
        EXPECT_GT(counts.Compared - counts.Acceptable, 50);
        EXPECT_GT(counts.StoppedEarly, 150);
    }
}

// The whole tracer's outline of aImage, fitting included.
TContourRecords TracedOutline(const QImage& aImage, int aSmoothFilter, int aErode = 0) {
    TBitmapToContours tracer;
    UnitPlacement(tracer);
    tracer.SetThreshold(127);
    tracer.SetSmoothFilter(aSmoothFilter);
    tracer.SetErode(aErode);
    return Trace(tracer, aImage).Contours;
}

void ExpectSameOutlineBits(const TContourRecords& a, const TContourRecords& b, const std::string& aWhere) {
    ASSERT_EQ(a.size(), b.size()) << aWhere;
    for (size_t c = 0; c < a.size(); ++c) {
        ASSERT_EQ(a[c].size(), b[c].size()) << aWhere << " contour " << c;
        for (size_t i = 0; i < a[c].size(); ++i) {
            ASSERT_EQ(std::bit_cast<uint64_t>(a[c][i].X), std::bit_cast<uint64_t>(b[c][i].X)) << aWhere;
            ASSERT_EQ(std::bit_cast<uint64_t>(a[c][i].Y), std::bit_cast<uint64_t>(b[c][i].Y)) << aWhere;
            ASSERT_EQ(a[c][i].OnCurve, b[c][i].OnCurve) << aWhere;
        }
    }
}

// The whole tracer, fitting included, draws the same outline bits with every encoding
// of the search (and the default is the widest the processor has).
TEST(TracedCurveFitting, EveryEncodingTracesTheSameOutlines) {
    if (SearchCodes().size() < 2) GTEST_SKIP() << "this processor runs the baseline code only";
    for (const QChar ch : QStringLiteral("g&")) {
        for (int pixels : {45, 230}) {
            const QImage image = RenderGlyph(ch, pixels);
            if (image.isNull()) GTEST_SKIP() << "DejaVu Sans is not installed";
            for (int smooth : {0, 2}) {
                std::vector<TContourRecords> outlines;
                for (const TTracedSearchCode searchCode : SearchCodes()) {
                    const TSearchCode code(searchCode);
                    outlines.push_back(TracedOutline(image, smooth));
                }
                outlines.push_back(TracedOutline(image, smooth));  // the default
                ASSERT_FALSE(outlines[0].empty());
                for (size_t i = 1; i < outlines.size(); ++i) {
                    ExpectSameOutlineBits(outlines[0], outlines[i], QString(ch).toStdString() + " " + std::to_string(pixels));
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// aCount anti-aliased ellipses with half-axes from aSmallest to aLargest, every third
// one white, so they overlap, cut holes and come back on themselves.
QImage Ellipses(int W, int H, int aCount, double aSmallest, double aLargest, std::mt19937& aRandom) {
    return Painted(W, H, true, [&](QPainter& painter) {
        for (int k = 0; k < aCount; ++k) {
            std::uniform_real_distribution<double> x(0, W), y(0, H), size(aSmallest, aLargest);
            painter.setBrush(k % 3 == 2 ? Qt::white : Qt::black);
            painter.drawEllipse(QPointF(x(aRandom), y(aRandom)), size(aRandom), size(aRandom));
        }
    });
}

// Asks every fit of the tracer for the whole search for a test's lifetime.
class TFullSearch {
public:
    TFullSearch() { SetTracedFittingFullSearch(true); }
    ~TFullSearch() { SetTracedFittingFullSearch(false); }
    TFullSearch(const TFullSearch&) = delete;
    TFullSearch& operator=(const TFullSearch&) = delete;
};

// The tracer stops a fit as soon as no control point its search can still reach
// gives an acceptable curve. That changes no outline: the tracer draws the same bits
// as with every fit searched in full. Large smoothed glyphs and blotches give many
// long segments whose search passes through unacceptable curves before it finds an
// acceptable one, where a stop that fired too eagerly would lose a curve.
TEST(TracedCurveFitting, EarlyStopsTraceTheSameOutlines) {
    std::vector<std::pair<std::string, QImage>> images;
    for (const QChar ch : QStringLiteral("B8&gSQ"))
        for (int pixels : {90, 330}) {
            images.emplace_back(QString(ch).toStdString() + " " + std::to_string(pixels), RenderGlyph(ch, pixels));
            if (images.back().second.isNull()) GTEST_SKIP() << "DejaVu Sans is not installed";
        }
    std::mt19937 random(281);
    for (int round = 0; round < 4; ++round) {
        const int W = 160, H = 120;
        QImage image = Ellipses(W, H, 6, 3, 45, random);
        for (int i = 0; i < 30 * round; ++i) image.setPixel(int(random() % W), int(random() % H), 0xFF000000u);
        images.emplace_back("blotches " + std::to_string(round), image);
    }
    for (int round = 0; round < 8; ++round) {
        const int W = 12 + int(random() % 86), H = 12 + int(random() % 86), density = 20 + int(random() % 60);
        QImage image(W, H, QImage::Format_ARGB32);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                image.setPixel(x, y, int(random() % 100) < density ? 0xFF000000u : 0xFFFFFFFFu);
        images.emplace_back("noise " + std::to_string(round), image);
    }
    for (const TTracedSearchCode searchCode : SearchCodes()) {
        const TSearchCode code(searchCode);
        SCOPED_TRACE(CodeName(searchCode));
        size_t contours = 0;
        for (const auto& [name, image] : images)
            for (int smooth : {0, 1, 2})
                for (int erode : {-1, 1}) {
                    const TContourRecords stopped = TracedOutline(image, smooth, erode);
                    TContourRecords full;
                    {
                        const TFullSearch search;
                        full = TracedOutline(image, smooth, erode);
                    }
                    ExpectSameOutlineBits(stopped, full,
                                          name + " smooth " + std::to_string(smooth) + " erode " + std::to_string(erode));
                    if (HasFatalFailure()) return;
                    contours += stopped.size();
                }
        EXPECT_GT(contours, 500u);
    }
}

// Irregular outlines: overlapping anti-aliased ellipses of every aspect, and noise,
// whose segments turn sharply, run nearly straight or come back on themselves.
TEST(TracedCurveFitting, FitsOfIrregularOutlinesEqualThePlainSearch) {
    for (const TTracedSearchCode searchCode : SearchCodes()) {
        const TSearchCode code(searchCode);
        SCOPED_TRACE(CodeName(searchCode));
        std::mt19937 random(29);
        TFitCounts counts;
        for (int round = 0; round < 6; ++round) {
            const int W = 90, H = 70;
            QImage image = Ellipses(W, H, 7, 2, 30, random);
            if (round % 2 == 1) {
                for (int i = 0; i < 40; ++i) image.setPixel(int(random() % W), int(random() % H), 0xFF000000u);
            }
            ExpectFitsEqualThePlainSearch(image, "shapes " + std::to_string(round), counts);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(counts.Compared, 200);
        EXPECT_GT(counts.Acceptable, 30);
        EXPECT_GT(counts.Compared - counts.Acceptable, 30);
        EXPECT_GT(counts.StoppedEarly, 60);
    }
}

// Probes of one round that end with the same mean error: the search measures a
// round's probes from the least sum of distance bounds up, not in the round's order,
// yet the first of equals in the round's order wins, as in the plain search. On each
// of these staircases, which come back along themselves, two probes of a round of the
// segment end equal, the later one in the round's order measured first.
TEST(TracedCurveFitting, EqualErrorsInARoundGoToTheFirstProbe) {
    struct TCase {
        int Start, End;
        std::vector<std::pair<int, int>> Points;
    };
    const TCase cases[] = {
        {8, 4, {{0, 0}, {1, 0}, {1, -1}, {2, -1}, {2, 0}, {3, 0}, {3, -1}, {4, -1}, {4, -2}, {5, -2}, {6, -2}, {6, -1},
                {5, -1}, {4, -1}, {3, -1}, {2, -1}, {1, -1}, {0, -1}}},
        {7, 3, {{0, 0}, {1, 0}, {2, 0}, {2, -1}, {3, -1}, {3, -2}, {4, -2}, {4, -3}, {5, -3}, {6, -3}, {6, -2}, {5, -2},
                {4, -2}, {3, -2}, {2, -2}, {1, -2}, {0, -2}, {0, -1}}},
        {7, 3, {{0, 0}, {1, 0}, {1, -1}, {2, -1}, {2, -2}, {3, -2}, {4, -2}, {4, -3}, {5, -3}, {6, -3}, {6, -4}, {6, -3},
                {6, -2}, {5, -2}, {4, -2}, {3, -2}, {2, -2}, {1, -2}, {0, -2}, {0, -1}}},
    };
    for (const TTracedSearchCode searchCode : SearchCodes()) {
        const TSearchCode code(searchCode);
        for (size_t i = 0; i < std::size(cases); ++i) {
            TTracedContour P;
            for (const auto& [x, y] : cases[i].Points) P.push_back({{double(x), double(y)}});
            TFitCounts counts;
            ExpectFitEqualsThePlainSearch(P, cases[i].Start, cases[i].End, 0,
                                          "case " + std::to_string(i) + " " + CodeName(searchCode), counts);
            if (HasFatalFailure()) return;
        }
    }
}

// Segments whose ends share a row, a column or a corner: every control of such a
// segment lies on one line (or is one point), and the search measures only the
// probes of a round that move along it, each end of the line once, yet fits as the
// plain search does. The outlines are arches of unit steps from (0, 0) up, along and
// down to (width, 0), closed along the row below; for ends at one corner, the arch
// and its mirror image to the left, both from (0, 0).
TEST(TracedCurveFitting, SegmentsWithEndsInARowColumnOrCornerEqualThePlainSearch) {
    // The arch's corners, aRise rows a column up and down, then the row back.
    auto arch = [](int aWidth, int aHeight, int aRise) {
        std::vector<std::pair<int, int>> points{{0, 0}};
        int x = 0, y = 0;
        auto step = [&](int dx, int dy) {
            x += dx;
            y += dy;
            points.emplace_back(x, y);
        };
        const int columns = (aHeight + aRise - 1) / aRise;
        for (int c = 0; c < columns; ++c) {
            for (int r = 0; r < aRise && -y < aHeight; ++r) step(0, -1);
            step(1, 0);
        }
        while (x < aWidth - columns) step(1, 0);
        for (int c = 0; c < columns; ++c) {
            step(1, 0);
            for (int r = 0; r < aRise && y < 0; ++r) step(0, 1);
        }
        for (step(0, 1); x > 0;) step(-1, 0);
        return points;
    };
    struct TCase {
        int Width, Height, Rise;
    };
    for (const TTracedSearchCode searchCode : SearchCodes()) {
        const TSearchCode code(searchCode);
        TFitCounts counts;
        for (const TCase& c : {TCase{12, 4, 1}, TCase{30, 9, 2}, TCase{9, 7, 3}}) {
            const std::vector<std::pair<int, int>> single = arch(c.Width, c.Height, c.Rise);
            std::vector<std::pair<int, int>> twice = single;
            for (const auto& [x, y] : single) twice.emplace_back(-x, y);
            // The far end of the arch, in its row; the second visit of (0, 0).
            const int farEnd = int(std::find(single.begin(), single.end(), std::pair{c.Width, 0}) - single.begin());
            const int sameCorner = int(single.size());
            for (const bool upright : {false, true}) {
                using TSegment = std::pair<const std::vector<std::pair<int, int>>*, int>;
                for (const auto& [outline, end] : {TSegment{&single, farEnd}, TSegment{&twice, sameCorner}}) {
                    TTracedContour P;
                    for (const auto& [x, y] : *outline) P.push_back({{double(upright ? y : x), double(upright ? x : y)}});
                    for (const int smooth : {0, 2}) {
                        ExpectFitEqualsThePlainSearch(P, 0, end, smooth,
                                                      std::to_string(c.Width) + "x" + std::to_string(c.Height) + " " +
                                                          CodeName(searchCode),
                                                      counts);
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
        EXPECT_EQ(counts.Compared, 24);
    }
}

// Ends that nearly coincide, off the pixel grid: the line through them is taken as
// upright when it is less than 1e-8 off upright, so the farthest point is the one
// farthest sideways, not the one farthest across the slightly tilted line. A point
// 5 pixels off must not be missed (the fit would come out straight and acceptable).
TEST(TracedCurveFitting, NearlyCoincidentEndsFindTheSameFarthestPoint) {
    struct TCase {
        double EndX, EndY;
    };
    const TCase cases[] = {
        {0.5 + 1e-9, 0.5 + 1e-13},  // within 1e-8 of upright: measured sideways
        {0.5 - 1e-9, 0.5 - 1e-13},
        {0.5 + 1e-9, 0.5},          // exactly level, a hair apart
        {0.5, 0.5 + 1e-13},         // exactly upright, a hair apart
        {0.5, 0.5},                 // the same point
        {0.5 + 2e-8, 0.5 + 1e-13},  // beyond 1e-8: measured across the line
    };
    for (const TTracedSearchCode searchCode : SearchCodes()) {
        const TSearchCode code(searchCode);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const TCase& c = cases[i];
            TTracedContour P;
            for (const auto& [x, y] : std::vector<std::pair<double, double>>{
                     {0.5, 0.5}, {5.5, 0.5005}, {0.5, 10.5}, {2.5, 3.5}, {c.EndX, c.EndY}, {-3, 5}})
                P.push_back({{x, y}});
            const std::string where = "case " + std::to_string(i) + " " + CodeName(searchCode);
            TFitCounts counts;
            ExpectFitEqualsThePlainSearch(P, 0, 4, 0, where, counts);
        }
    }
}
