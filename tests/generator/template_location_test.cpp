#include <gtest/gtest.h>

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "generator/cell_cutting.h"
#include "generator/template_location.h"
#include "page_generator.h"

namespace vellumite {
namespace {

using testing::GeneratePage;
using testing::TPageSetup;
using testing::TCellTruth;
using testing::TGeneratedPage;

TBitmap32 Filled(int32_t w, int32_t h, TColor32 c)
{
    TBitmap32 b(w, h);
    b.Clear(c);
    return b;
}

TColor32 Grey(uint8_t v)
{
    return Color32(v, v, v);
}

TEST(BlackAndWhiteGrid, BitLayoutAndOuterColour)
{
    TBlackAndWhiteGrid grid;
    grid.SetWidth(33);
    grid.SetHeight(3);
    EXPECT_EQ(grid.WordsPerRow(), 2);
    EXPECT_EQ(grid.Words().size(), 6u);
    grid.Clear(clBlack32);
    for (uint32_t w : grid.Words()) EXPECT_EQ(w, 0u);
    grid.Clear(0xFF123456u);  // any other colour is white
    for (uint32_t w : grid.Words()) EXPECT_EQ(w, 0xFFFFFFFFu);
    grid.SetPixel(32, 1, clBlack32);
    EXPECT_EQ(grid.Words()[3], 0xFFFFFFFEu);  // bit 0 of word 1 of row 1
    grid.SetPixel(31, 2, clBlack32);
    EXPECT_EQ(grid.Words()[4], 0x7FFFFFFFu);
    EXPECT_EQ(grid.GetPixel(32, 1), clBlack32);
    EXPECT_EQ(grid.GetPixel(31, 1), clWhite32);
    grid.SetPixel(32, 1, 0x00000000u);  // anything but opaque black sets the bit
    EXPECT_EQ(grid.GetPixel(32, 1), clWhite32);
    grid.SetOuterColor(clBlack32);
    EXPECT_EQ(grid.GetPixelS(-1, 0), clBlack32);
    EXPECT_EQ(grid.GetPixelS(33, 0), clBlack32);
    EXPECT_EQ(grid.GetPixelS(0, 3), clBlack32);
    EXPECT_EQ(grid.GetPixelS(31, 2), clBlack32);
    EXPECT_EQ(grid.GetPixelS(30, 2), clWhite32);
    grid.SetPixelS(40, 1, clBlack32);  // outside: nothing
    grid.SetHeight(0);
    EXPECT_TRUE(grid.Words().empty());
}

// ---------------------------------------------------------------------------
// The automatic threshold

// A 40 x 40 page: every pixel `base`, every tenth replaced by `every10`, every 50th by
// `every50` (when given); the central region sees the same mixture.
TBitmap32 Mixture(TColor32 base, TColor32 every10, bool use10, TColor32 every50, bool use50)
{
    TBitmap32 b = Filled(40, 40, base);
    for (int32_t i = 0; i < 1600; ++i) {
        if (use50 && i % 50 == 7)
            b.Bits()[i] = every50;
        else if (use10 && i % 10 == 3)
            b.Bits()[i] = every10;
    }
    return b;
}

TEST(InkThreshold, Table)
{
    const TColor32 colouredLight = Color32(255, 200, 255);  // luminance 217, coloured
    const TColor32 colouredMid = Color32(200, 100, 100);    // luminance 123, coloured
    const TColor32 greyMid = Grey(130);                     // luminance 130, not coloured
    EXPECT_EQ(PixelLuminance(colouredLight), 217);
    EXPECT_EQ(PixelLuminance(colouredMid), 123);
    const struct {
        const char* what;
        TBitmap32 page;
        int expected;
    } cases[] = {
        {"dark photograph", Filled(40, 40, Grey(150)), 128},
        {"pure white", Filled(40, 40, clWhite32), 200},
        {"average 230, no colour", Filled(40, 40, Grey(230)), 170},
        {"average 220", Filled(40, 40, Grey(220)), 130},
        {"average 223", Filled(40, 40, Grey(223)), 130},
        {"average 224", Filled(40, 40, Grey(224)), 170},
        {"average 239", Filled(40, 40, Grey(239)), 170},
        {"average 240", Filled(40, 40, Grey(240)), 200},
        {"245, coloured, coloured mid-tones", Mixture(Grey(248), colouredLight, true, colouredMid, true), 170},
        {"245, coloured, grey mid-tones", Mixture(Grey(248), colouredLight, true, greyMid, true), 150},
        {"245, coloured, no mid-tones", Mixture(Grey(248), colouredLight, true, 0, false), 200},
        {"230, coloured, coloured mid-tones", Mixture(Grey(232), colouredLight, true, colouredMid, true), 150},
        {"230, coloured, grey mid-tones", Mixture(Grey(232), colouredLight, true, greyMid, true), 140},
        {"230, no colour, coloured mid-tones", Mixture(Grey(232), Grey(230), true, colouredMid, true), 170},
        // Dark pixels are not counted at all.
        {"white with black text", Mixture(clWhite32, clBlack32, true, 0, false), 200},
        // A difference of exactly 32 is not colour.
        {"difference 32", Mixture(Grey(248), Color32(255, 223, 255), true, colouredMid, true), 200},
        {"difference 33", Mixture(Grey(248), Color32(255, 222, 255), true, colouredMid, true), 170},
    };
    for (const auto& c : cases) EXPECT_EQ(TTemplateLocator::CalcInkThreshold(c.page), c.expected) << c.what;
}

TEST(InkThreshold, OnlyTheCentralRegionCounts)
{
    // A black border outside the central quarter changes nothing.
    TBitmap32 page = Filled(100, 100, clWhite32);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x)
            if (x < 24 || x > 76 || y < 24 || y > 76) page.SetPixel(x, y, Grey(200));
    EXPECT_EQ(TTemplateLocator::CalcInkThreshold(page), 200);
    // One grey row just inside the region changes the average.
    for (int32_t x = 0; x < 100; ++x) page.SetPixel(x, 25, Grey(100));
    for (int32_t y = 26; y <= 75; ++y)
        for (int32_t x = 25; x <= 75; ++x) page.SetPixel(x, y, Grey(230));
    EXPECT_EQ(TTemplateLocator::CalcInkThreshold(page), 170);
    // Tiny pages stay inside themselves.
    EXPECT_EQ(TTemplateLocator::CalcInkThreshold(Filled(1, 1, clWhite32)), 200);
    EXPECT_EQ(TTemplateLocator::CalcInkThreshold(Filled(2, 3, clWhite32)), 200);
}

TEST(InkThreshold, BlackThresholdCorners)
{
    TTemplateLocator l;
    const struct {
        int32_t threshold, expected;
    } cases[] = {{130, 165}, {170, 185}, {199, 199}, {200, 201}, {255, 256}, {131, 165}};
    for (const auto& c : cases) {
        l.Threshold = c.threshold;
        EXPECT_EQ(l.BlackThresholdCorners(), c.expected) << c.threshold;
    }
}

// ---------------------------------------------------------------------------
// Tracing

TEST(TraceComponent, GapsOfTwoPixelsAreBridgedThreeSplit)
{
    const struct {
        int32_t gap, dy;
        int32_t expected;
    } cases[] = {
        {0, 0, 100}, {1, 0, 99}, {2, 0, 98}, {3, 0, 50},  // along a line
        {2, 1, 98},                                       // offset (3, 1): distance^2 10
        {2, 2, 50},                                       // offset (3, 2): 13
        {1, 3, 50},                                       // offset (2, 3): 13
    };
    for (const auto& c : cases) {
        TBitmap32 page = Filled(120, 20, clWhite32);
        // Pixels 0..49 on row 5; the second half from 50 + gap on row 5 + dy.
        int32_t n = 0;
        for (int32_t x = 0; x < 50; ++x) page.SetPixel(x + 5, 5, clBlack32), ++n;
        for (int32_t x = 50 + c.gap; x < 100; ++x) page.SetPixel(x + 5, 5 + c.dy, clBlack32), ++n;
        TBlackAndWhiteGrid grid;
        grid.SetSize(120, 20);
        grid.Clear(clWhite32);
        TTemplateLocator l;
        const TInkComponent ink = l.TraceComponent(page, grid, 5, 5, 128);
        const int32_t d2 = (c.gap + 1) * (c.gap + 1) + c.dy * c.dy;
        EXPECT_EQ(ink.Count, d2 <= 10 ? n : 50) << c.gap << " " << c.dy;
        EXPECT_EQ(ink.MinX, 5);
        EXPECT_EQ(ink.MaxX, d2 <= 10 ? 104 : 54);
        // Every traced pixel is black in the grid, nothing else.
        int32_t black = 0;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 120; ++x)
                if (!grid.IsWhite(x, y)) ++black;
        EXPECT_EQ(black, ink.Count);
    }
}

// The flood fill as first written down: a list of positions and 36 offset tests each.
TInkComponent ReferenceTrace(const TBitmap32& page, std::vector<uint8_t>& taken, int32_t sx, int32_t sy, int32_t limit)
{
    const int32_t w = page.Width(), h = page.Height();
    TInkComponent r{sx, sy, 1, sx, sx, sy, sy, false};
    std::vector<std::pair<int32_t, int32_t>> stack{{sx, sy}};
    taken[size_t(sy) * w + sx] = 1;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        for (int32_t dy = -3; dy <= 3; ++dy)
            for (int32_t dx = -3; dx <= 3; ++dx) {
                const int32_t d = dx * dx + dy * dy;
                const int32_t nx = x + dx, ny = y + dy;
                if (d == 0 || d > 10 || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                if (PixelLuminance(page.Pixel(nx, ny)) >= limit || taken[size_t(ny) * w + nx]) continue;
                taken[size_t(ny) * w + nx] = 1;
                stack.push_back({nx, ny});
                ++r.Count;
                r.MinX = std::min(r.MinX, nx), r.MaxX = std::max(r.MaxX, nx);
                r.MinY = std::min(r.MinY, ny), r.MaxY = std::max(r.MaxY, ny);
                if (nx >= 0.25 * w && nx <= 0.75 * w && ny >= 0.25 * h && ny <= 0.75 * h) r.TouchesCentre = true;
            }
    }
    return r;
}

TEST(TraceComponent, SameSetsAsTheReferenceOnRandomPages)
{
    uint32_t state = 12345;
    for (int round = 0; round < 6; ++round) {
        const int32_t w = 61 + 17 * round, h = 43 + 11 * round;
        TBitmap32 page = Filled(w, h, clWhite32);
        const uint32_t density = 3 + round * 2;  // out of 64
        for (int32_t i = 0; i < w * h; ++i) {
            state = state * 1664525u + 1013904223u;
            if ((state >> 20) % 64 < density) page.Bits()[i] = Grey(uint8_t((state >> 8) % 120));
        }
        std::vector<uint8_t> taken(size_t(w) * h, 0);
        TBlackAndWhiteGrid grid;
        grid.SetSize(w, h);
        grid.Clear(clWhite32);
        TTemplateLocator l;
        int sets = 0;
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y) {
                if (PixelLuminance(page.Pixel(x, y)) >= 100 || taken[size_t(y) * w + x]) continue;
                const TInkComponent expected = ReferenceTrace(page, taken, x, y, 100);
                ASSERT_TRUE(grid.IsWhite(x, y));
                const TInkComponent got = l.TraceComponent(page, grid, x, y, 100);
                ASSERT_EQ(got.Count, expected.Count) << round << " " << x << "," << y;
                EXPECT_EQ(got.MinX, expected.MinX);
                EXPECT_EQ(got.MaxX, expected.MaxX);
                EXPECT_EQ(got.MinY, expected.MinY);
                EXPECT_EQ(got.MaxY, expected.MaxY);
                EXPECT_EQ(got.TouchesCentre, expected.TouchesCentre);
                ++sets;
            }
        // The grid ends up black exactly where the page is dark.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(grid.IsWhite(x, y), PixelLuminance(page.Pixel(x, y)) >= 100) << x << "," << y;
        EXPECT_GT(sets, 3);
    }
}

TEST(LocateFrame, LargestQualifyingSetWins)
{
    TBitmap32 page = Filled(200, 200, clWhite32);
    auto rect = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t x = x0; x <= x1; ++x) page.SetPixel(x, y0, clBlack32), page.SetPixel(x, y1, clBlack32);
        for (int32_t y = y0; y <= y1; ++y) page.SetPixel(x0, y, clBlack32), page.SetPixel(x1, y, clBlack32);
    };
    rect(20, 20, 180, 180);    // the frame: 640 pixels
    rect(2, 2, 12, 190);       // tall but narrow: does not span half the width
    for (int32_t y = 60; y < 140; ++y)
        for (int32_t x = 60; x < 140; ++x) page.SetPixel(x, y, clBlack32);  // big blob, spans less than half
    TBlackAndWhiteGrid grid;
    TTemplateLocator l;
    l.Threshold = 130;
    // The frame alone stays outside the central quarter, the blob spans too little and
    // the narrow set too little of the width: nothing qualifies.
    TInkComponent frame = l.LocateFrame(page, grid);
    EXPECT_EQ(frame.Count, 0);
    // A line across joins frame and blob into one set reaching the centre.
    for (int32_t x = 20; x <= 180; ++x) page.SetPixel(x, 100, clBlack32);
    frame = l.LocateFrame(page, grid);
    EXPECT_EQ(frame.Count, 640 + 80 * 80 + 79);
    EXPECT_EQ(frame.SeedX, 20);
    EXPECT_EQ(frame.SeedY, 20);
    EXPECT_TRUE(frame.TouchesCentre);
    // The grid holds exactly the frame.
    int32_t black = 0;
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 200; ++x) black += grid.IsWhite(x, y) ? 0 : 1;
    EXPECT_EQ(black, frame.Count);
    EXPECT_TRUE(grid.IsWhite(2, 100));
}

TEST(LocateFrame, OfTwoEqualSetsTheEarlierWins)
{
    // Two sets of 311 pixels, both spanning more than half the page and reaching the
    // centre: a T hanging from the top and an inverted T standing on the bottom, nine
    // pixels apart. Column by column from the left, the T's top-left pixel comes first.
    TBitmap32 page = Filled(200, 200, clWhite32);
    for (int32_t x = 20; x <= 180; ++x) page.SetPixel(x, 20, clBlack32), page.SetPixel(x, 180, clBlack32);
    for (int32_t y = 21; y <= 170; ++y) page.SetPixel(90, y, clBlack32);
    for (int32_t y = 30; y <= 179; ++y) page.SetPixel(110, y, clBlack32);
    TBlackAndWhiteGrid grid;
    TTemplateLocator l;
    l.Threshold = 130;
    const TInkComponent frame = l.LocateFrame(page, grid);
    EXPECT_EQ(frame.Count, 311);
    EXPECT_EQ(frame.SeedX, 20);
    EXPECT_EQ(frame.SeedY, 20);
    EXPECT_TRUE(grid.IsWhite(110, 100));
    EXPECT_FALSE(grid.IsWhite(90, 100));
}

TEST(LocateFrame, AutomaticThresholdIsStored)
{
    TBitmap32 page = Filled(50, 50, clWhite32);
    TBlackAndWhiteGrid grid;
    TTemplateLocator l;
    EXPECT_EQ(l.LocateFrame(page, grid).Count, 0);
    EXPECT_EQ(l.Threshold, 200);
}

TEST(LocateFrame, StopEndsTheScan)
{
    TBitmap32 page = Filled(50, 50, clBlack32);
    TBlackAndWhiteGrid grid;
    TTemplateLocator l;
    l.Stopped = [] { return true; };
    EXPECT_EQ(l.LocateFrame(page, grid).Count, 0);
}

TEST(LocateFrame, AllBlackPageIsOneSet)
{
    // Every pixel of a large dark page enters the work stack once, as one word.
    TBitmap32 page = Filled(800, 1200, Grey(10));
    TBlackAndWhiteGrid grid;
    TTemplateLocator l;
    const TInkComponent frame = l.LocateFrame(page, grid);
    EXPECT_EQ(l.Threshold, 128);
    EXPECT_EQ(frame.Count, 800 * 1200);
    EXPECT_EQ(frame.SeedX, 0);
    EXPECT_EQ(frame.SeedY, 0);
}

// ---------------------------------------------------------------------------
// Corners

TEST(FindCorner, PixelInTheVeryCorner)
{
    TBlackAndWhiteGrid grid;
    grid.SetSize(30, 20);
    grid.Clear(clWhite32);
    grid.SetPixel(0, 0, clBlack32);
    grid.SetPixel(29, 19, clBlack32);
    grid.SetPixel(3, 17, clBlack32);  // bottom-left on diagonal 3+2 = 5
    grid.SetPixel(5, 15, clBlack32);  // on diagonal 5+4 = 9
    grid.SetPixel(25, 1, clBlack32);  // top-right on diagonal 4 + 1 = 5
    grid.SetPixel(26, 2, clBlack32);  // same diagonal (3 + 2): nearer the top wins
    const TCornerPoint tl = TTemplateLocator::FindCorner(TFrameCornerKind::fcTopLeft, grid, 0, 21, 128);
    EXPECT_TRUE(tl.Found);
    EXPECT_EQ(tl.X, 0);
    EXPECT_EQ(tl.Y, 0);
    const TCornerPoint br = TTemplateLocator::FindCorner(TFrameCornerKind::fcBottomRight, grid, 0, 21, 128);
    EXPECT_EQ(br.X, 29);
    EXPECT_EQ(br.Y, 19);
    const TCornerPoint bl = TTemplateLocator::FindCorner(TFrameCornerKind::fcBottomLeft, grid, 0, 21, 128);
    EXPECT_EQ(bl.X, 3);
    EXPECT_EQ(bl.Y, 17);
    const TCornerPoint tr = TTemplateLocator::FindCorner(TFrameCornerKind::fcTopRight, grid, 0, 21, 128);
    EXPECT_TRUE(tr.Found);
    EXPECT_EQ(tr.X, 25);
    EXPECT_EQ(tr.Y, 1);
    // Beyond the depth nothing is found.
    const TCornerPoint none = TTemplateLocator::FindCorner(TFrameCornerKind::fcBottomLeft, grid, 0, 4, 128);
    EXPECT_FALSE(none.Found);
}

TFrameCorners Corners(double tlx, double tly, double blx, double bly, double trx, double try_, double brx, double bry)
{
    TFrameCorners c;
    c.Found = true;
    c.TopLeft = {true, tlx, tly};
    c.BottomLeft = {true, blx, bly};
    c.TopRight = {true, trx, try_};
    c.BottomRight = {true, brx, bry};
    return c;
}

TEST(MapTemplatePoint, ProjectiveFramesAndFlatOnes)
{
    TTemplateLocator l;
    int32_t error = 0;
    l.OnError = [&](int32_t code) { error = code; };
    TCoordinatePoint p;
    const TFrameCorners square = Corners(100, 200, 100, 1200, 900, 200, 900, 1200);
    ASSERT_TRUE(l.MapTemplatePoint(square, 0.25, 0.5, p));
    EXPECT_NEAR(p.X, 300, 1e-9);
    EXPECT_NEAR(p.Y, 700, 1e-9);
    // Frames seen in perspective, turned, or only turned and stretched: every point lands
    // where Qt's own projective map of the unit square onto the corners puts it. On the
    // trapezoid the left side's middle lies nearer its short (far) end, not halfway.
    const TFrameCorners frames[] = {
        Corners(0, 0, 100, 1000, 1000, 0, 900, 1000),
        Corners(130, 95, 80, 1710, 1320, 140, 1395, 1690),
        Corners(200, 100, 140, 1300, 1100, 145, 1040, 1345),
    };
    for (const TFrameCorners& f : frames) {
        QTransform reference;
        ASSERT_TRUE(QTransform::quadToQuad(QPolygonF({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                                           QPolygonF({{f.TopLeft.X, f.TopLeft.Y}, {f.TopRight.X, f.TopRight.Y},
                                                      {f.BottomRight.X, f.BottomRight.Y},
                                                      {f.BottomLeft.X, f.BottomLeft.Y}}),
                                           reference));
        const TFrameProjection projection(f);
        for (const auto& [x, y] : {std::pair{0.0, 0.5}, {0.25, 0.5}, {0.999, 0.0625}, {0.5, 0.93}, {1.0, 1.0}}) {
            ASSERT_TRUE(l.MapTemplatePoint(f, x, y, p));
            const QPointF expected = reference.map(QPointF(x, y));
            EXPECT_NEAR(p.X, expected.x(), 1e-6) << x << "," << y;
            EXPECT_NEAR(p.Y, expected.y(), 1e-6) << x << "," << y;
            // Back to the fractions, and the derivative as the map's own differences.
            double u = -1, v = -1;
            ASSERT_TRUE(projection.Unmap(p.X, p.Y, u, v));
            EXPECT_NEAR(u, x, 1e-9);
            EXPECT_NEAR(v, y, 1e-9);
            double J[2][2];
            ASSERT_TRUE(projection.Derivative(x, y, J));
            constexpr double d = 1e-6;
            const QPointF ahead = reference.map(QPointF(x + d, y)), below = reference.map(QPointF(x, y + d));
            const QPointF behind = reference.map(QPointF(x - d, y)), above = reference.map(QPointF(x, y - d));
            EXPECT_NEAR(J[0][0], (ahead.x() - behind.x()) / (2 * d), 1e-3);
            EXPECT_NEAR(J[1][0], (ahead.y() - behind.y()) / (2 * d), 1e-3);
            EXPECT_NEAR(J[0][1], (below.x() - above.x()) / (2 * d), 1e-3);
            EXPECT_NEAR(J[1][1], (below.y() - above.y()) / (2 * d), 1e-3);
        }
    }
    ASSERT_TRUE(l.MapTemplatePoint(frames[0], 0.0, 0.5, p));
    EXPECT_GT(p.Y, 520);
    EXPECT_EQ(error, 0);
    // All four corners on one line, three of them on one line, or two crossed: no map.
    const TFrameCorners flat[] = {
        Corners(0, 0, 0, 0, 100, 0, 100, 0),
        Corners(0, 0, 0, 1000, 500, 500, 1000, 1000),
        Corners(0, 0, 0, 1000, 1000, 1000, 1000, 0),
    };
    for (const TFrameCorners& f : flat) {
        error = 0;
        EXPECT_FALSE(l.MapTemplatePoint(f, 0.5, 0.5, p));
        EXPECT_EQ(error, kErrorNoIntersection);
    }
}

// A rectangle outline of pixels between four given corners (lines two pixels wide).
void DrawQuad(TBitmap32& page, const TCoordinatePoint (&c)[4])
{
    auto line = [&](const TCoordinatePoint& a, const TCoordinatePoint& b) {
        const int32_t steps = int32_t(std::ceil(std::max(std::fabs(b.X - a.X), std::fabs(b.Y - a.Y)))) * 2;
        for (int32_t i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            const int32_t x = int32_t(std::lround(a.X + (b.X - a.X) * t)), y = int32_t(std::lround(a.Y + (b.Y - a.Y) * t));
            for (int32_t d = 0; d < 2; ++d) page.SetPixelS(x + d, y, clBlack32), page.SetPixelS(x, y + d, clBlack32);
        }
    };
    line(c[0], c[2]);  // top
    line(c[1], c[3]);  // bottom
    line(c[0], c[1]);  // left
    line(c[2], c[3]);  // right
    // A cross through the middle reaches the central quarter.
    line({(c[0].X + c[1].X) / 2, (c[0].Y + c[1].Y) / 2}, {(c[2].X + c[3].X) / 2, (c[2].Y + c[3].Y) / 2});
}

TEST(FindFrameCorners, SkewTest)
{
    const double k = M_PI / 180;
    // Left and right sides leaning 1 degree in opposite directions.
    const TCoordinatePoint leaning[4] = {{100, 100}, {100 - 800 * std::tan(k), 900}, {700, 100}, {700 + 800 * std::tan(k), 900}};
    // A frame turned by 5 degrees about its centre.
    TCoordinatePoint turned[4];
    const TCoordinatePoint plain[4] = {{150, 150}, {150, 850}, {650, 150}, {650, 850}};
    for (int i = 0; i < 4; ++i) {
        const double dx = plain[i].X - 400, dy = plain[i].Y - 500;
        turned[i] = {400 + dx * std::cos(5 * k) - dy * std::sin(5 * k), 500 + dx * std::sin(5 * k) + dy * std::cos(5 * k)};
    }
    // Seen through a camera: the right side 3 % shorter than the left and the whole
    // turned by 4 degrees, its sides leaning a degree against each other. Out of shape:
    // the left and right sides leaning 2 degrees the same way (a parallelogram), and one corner
    // 30 pixels out of place.
    TCoordinatePoint photographed[4];
    const TCoordinatePoint keystoned[4] = {{150, 150}, {150, 850}, {650, 150 + 10.5}, {650, 850 - 10.5}};
    const TCoordinatePoint sheared[4] = {{100, 100}, {100 - 800 * std::tan(2 * k), 900}, {700, 100}, {700 - 800 * std::tan(2 * k), 900}};
    const TCoordinatePoint bent[4] = {{150, 150}, {150, 850}, {650, 150}, {680, 850}};
    for (int i = 0; i < 4; ++i) {
        const double dx = keystoned[i].X - 400, dy = keystoned[i].Y - 500;
        photographed[i] = {400 + dx * std::cos(4 * k) - dy * std::sin(4 * k), 500 + dx * std::sin(4 * k) + dy * std::cos(4 * k)};
    }
    const struct {
        const TCoordinatePoint* corners;
        bool accepted;
    } cases[] = {{leaning, false}, {turned, true}, {plain, true}, {photographed, true}, {sheared, false}, {bent, false}};
    for (const auto& c : cases) {
        TBitmap32 page = Filled(800, 1000, clWhite32);
        TCoordinatePoint q[4] = {c.corners[0], c.corners[1], c.corners[2], c.corners[3]};
        DrawQuad(page, q);
        TBlackAndWhiteGrid grid;
        TTemplateLocator l;
        ASSERT_GT(l.LocateFrame(page, grid).Count, 0);
        const TFrameCorners corners = l.FindFrameCorners(page, grid, 0.0625, l.BlackThresholdCorners());
        ASSERT_TRUE(corners.Found);
        EXPECT_EQ(FrameIsRectangular(corners), c.accepted)
            << corners.MaxDeviation << " shear " << corners.Shear << " keystone " << corners.Keystone;
    }
}

// ---------------------------------------------------------------------------
// Generated pages

struct ScanCase {
    int32_t dpi;
    bool a4;
    double rotation;
    int32_t blur, noise, jpeg;
    uint8_t paper;
};

void ExpectLocated(const TFontTemplate& t, const ScanCase& c, int32_t page = 1)
{
    TPageSetup setup;
    setup.Dpi = c.dpi;
    setup.A4 = c.a4;
    setup.Page = page;
    setup.RotationDegrees = c.rotation;
    setup.BlurPasses = c.blur;
    setup.NoiseAmplitude = c.noise;
    setup.JpegQuality = c.jpeg;
    setup.Paper = c.paper;
    setup.WriteAll = true;
    setup.Seed = uint32_t(c.dpi + c.rotation * 100);
    auto generated = GeneratePage(t, setup);
    const std::string what = std::to_string(c.dpi) + (c.a4 ? " A4 " : " Letter ") + std::to_string(c.rotation) +
                             " blur " + std::to_string(c.blur) + " noise " + std::to_string(c.noise) + " jpeg " +
                             std::to_string(c.jpeg);
    TBlackAndWhiteGrid grid;
    TTemplateLocator l;
    const TInkComponent frame = l.LocateFrame(generated.Image, grid);
    ASSERT_GT(frame.Count, 0) << what;
    const int32_t limit = l.BlackThresholdCorners();
    const int32_t depth = int32_t(std::lround(0.7 * std::max(grid.Width(), grid.Height())));
    const TFrameCornerKind kinds[4] = {TFrameCornerKind::fcTopLeft, TFrameCornerKind::fcBottomLeft,
                                       TFrameCornerKind::fcTopRight, TFrameCornerKind::fcBottomRight};
    for (int i = 0; i < 4; ++i) {
        const TCornerPoint found = TTemplateLocator::FindCorner(kinds[i], grid, 0, depth, limit);
        ASSERT_TRUE(found.Found) << what;
        // The pixel's centre against the stroke's outer corner.
        EXPECT_NEAR(found.X + 0.5, generated.FrameCorners[i].X, 2.0) << what << " corner " << i;
        EXPECT_NEAR(found.Y + 0.5, generated.FrameCorners[i].Y, 2.0) << what << " corner " << i;
    }
    const TFrameCorners corners = l.FindFrameCorners(generated.Image, grid, t.PageHeader(), limit);
    ASSERT_TRUE(corners.Found) << what;
    EXPECT_LT(corners.MaxDeviation, kMaxSideAngleDeviation) << what;
    // The refined corners against the same mapping of the true outer corners.
    TFrameCorners truth;
    auto at = [](const TCoordinatePoint& p) { return TCornerPoint{true, p.X, p.Y}; };
    truth.TopLeft = at(generated.FrameCorners[0]);
    truth.BottomLeft = at(generated.FrameCorners[1]);
    truth.TopRight = at(generated.FrameCorners[2]);
    truth.BottomRight = at(generated.FrameCorners[3]);
    TCoordinatePoint expected;
    ASSERT_TRUE(l.MapTemplatePoint(truth, 0.001, t.PageHeader(), expected));
    EXPECT_NEAR(corners.TopLeft.X, expected.X, 1.0) << what;
    EXPECT_NEAR(corners.TopLeft.Y, expected.Y, 1.0) << what;
    ASSERT_TRUE(l.MapTemplatePoint(truth, 0.999, 1.0, expected));
    EXPECT_NEAR(corners.BottomRight.X, expected.X, 1.0) << what;
    EXPECT_NEAR(corners.BottomRight.Y, expected.Y, 1.0) << what;
}

TFontTemplate& BasicTemplate()
{
    static TFontTemplates list;
    if (list.Count() == 0) list.AddBuiltInTemplates();
    return *list.GetItem(0);
}

TEST(GeneratedPages, CornersAt300Dpi)
{
    const ScanCase cases[] = {
        {300, false, 0.0, 0, 0, -1, 255},
        {300, false, 3.0, 1, 12, 70, 235},
        {300, true, -3.0, 1, 12, 70, 235},
    };
    for (const auto& c : cases) ExpectLocated(BasicTemplate(), c);
}

TEST(GeneratedPages, CornersAt600Dpi)
{
    const ScanCase cases[] = {
        {600, false, -2.5, 1, 10, 70, 240},
        {600, true, 3.0, 0, 10, 70, 240},
    };
    for (const auto& c : cases) ExpectLocated(BasicTemplate(), c);
}

TEST(GeneratedPages, OtherBuiltInTemplates)
{
    TFontTemplates list;
    list.AddBuiltInTemplates();
    ExpectLocated(*list.GetItem(3), {300, false, -1.0, 1, 10, 70, 240}, 4);
}

TEST(GeneratedPages, RowsDoNotDriftWithHowThePageLies)
{
    // One page scanned lying a little differently each time: where each cell's baseline
    // point lands against the printed baseline must not depend on how the frame's corners
    // fall between pixels. Whole-pixel corners move the rows' baselines by up to half a
    // pixel between such scans at 300 dpi, and by most of a pixel at 200 dpi through JPEG.
    const TFontTemplate& t = BasicTemplate();
    struct Scan {
        int32_t Dpi, Jpeg;
        double Allowed;
    };
    for (const Scan& scan : {Scan{300, -1, 0.2}, Scan{200, 60, 0.35}}) {
        std::vector<std::vector<double>> errors;  // per cell, per scan
        for (const double rotation : {0.0, 0.35, 1.3, -2.2, 3.05}) {
            TPageSetup setup;
            setup.Dpi = scan.Dpi;
            setup.JpegQuality = scan.Jpeg;
            setup.RotationDegrees = rotation;
            TGeneratedPage generated = GeneratePage(t, setup);
            testing::TLocatedPage located;
            ASSERT_TRUE(testing::LocatePage(generated.Image, t, located));
            TTemplateLocator& l = located.Locator;
            const TFrameCorners& corners = located.Corners;
            const TPageCellGeometry geometry = PageCellGeometry(t, corners, 100);
            errors.resize(generated.Cells.size());
            for (size_t k = 0; k < generated.Cells.size(); ++k) {
                const TCellTruth& cell = generated.Cells[k];
                const TCoordinatePoint base = CellFractions(geometry, t, cell.Column, cell.Row, false).Base;
                TCoordinatePoint p;
                ASSERT_TRUE(l.MapTemplatePoint(corners, base.X, base.Y, p));
                // Below the printed baseline (the truth puts a pixel's centre at +0.5).
                const TCoordinatePoint a = cell.Baseline[0], b = cell.Baseline[1];
                const double length = std::hypot(b.X - a.X, b.Y - a.Y);
                errors[k].push_back(((b.X - a.X) * (p.Y + 0.5 - a.Y) - (b.Y - a.Y) * (p.X + 0.5 - a.X)) / length);
            }
        }
        double worst = 0;
        for (const std::vector<double>& e : errors)
            worst = std::max(worst, *std::max_element(e.begin(), e.end()) - *std::min_element(e.begin(), e.end()));
        EXPECT_LE(worst, scan.Allowed) << scan.Dpi << " dpi";
        std::cout << "[ drift ] " << scan.Dpi << " dpi, JPEG " << scan.Jpeg << ": baselines move by up to " << worst
                  << " px between scans" << std::endl;
    }
}

TEST(GeneratedPages, PhotographedPagesAreTakenAsRectangles)
{
    // Photographed with the phone tilted down or sideways (keystones of 3 %, the most
    // pages come with) and turned 4 degrees: the sides lean by up to a degree against
    // each other, more than a scan's frame may, yet the frame is a rectangle seen in
    // perspective and the page is taken.
    struct Case {
        double Keystone, SideKeystone, Rotation;
    };
    for (const Case& c : {Case{3, 0, 4}, Case{0, 3, -4}, Case{-3, 3, 4}, Case{3, -3, -4}}) {
        TPageSetup setup;
        setup.Dpi = 150;
        setup.KeystonePercent = c.Keystone;
        setup.SideKeystonePercent = c.SideKeystone;
        setup.RotationDegrees = c.Rotation;
        setup.WriteAll = true;
        TGeneratedPage generated = GeneratePage(BasicTemplate(), setup);
        testing::TLocatedPage located;
        const std::string what = std::to_string(c.Keystone) + " " + std::to_string(c.SideKeystone) + " " +
                                 std::to_string(c.Rotation);
        ASSERT_TRUE(testing::LocatePage(generated.Image, BasicTemplate(), located)) << what;
        const TFrameCorners& corners = located.Corners;
        EXPECT_TRUE(FrameIsRectangular(corners)) << what;
        EXPECT_LT(corners.Shear, kMaxSideAngleDeviation / 10) << what;
        EXPECT_LT(corners.Keystone, kMaxKeystone * 0.75) << what;
    }
}

TEST(GeneratedPages, APageUpsideDownIsToldFromAnUprightOne)
{
    // Scanned the right way up, turned a little, the header band lies at the frame's top;
    // turned half-way round (and a little more or less), at its bottom.
    struct Case {
        double Rotation;
        bool UpsideDown;
    };
    for (const Case& c : {Case{0, false}, Case{2.5, false}, Case{-3, false}, Case{180, true}, Case{178.2, true},
                          Case{182.5, true}}) {
        TPageSetup setup;
        setup.Dpi = 150;
        setup.RotationDegrees = c.Rotation;
        setup.WriteAll = true;
        TGeneratedPage generated = GeneratePage(BasicTemplate(), setup);
        testing::TLocatedPage located;
        ASSERT_TRUE(testing::LocatePage(generated.Image, BasicTemplate(), located)) << c.Rotation;
        EXPECT_EQ(located.Corners.UpsideDown, c.UpsideDown) << c.Rotation;
    }
}

TEST(TraceComponent, LongLinesAndRingsAcrossWordsAsTheReference)
{
    // Lines one to three pixels thick that run across many 32-pixel words, broken by
    // gaps of two (bridged) and three (not) pixels, rings, and diagonal strokes, on a
    // page whose width is no multiple of 32; the central quarter reached by some sets
    // only.
    const int32_t w = 333, h = 157;
    TBitmap32 page = Filled(w, h, clWhite32);
    auto dark = [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < w && y < h) page.SetPixel(x, y, Grey(40));
    };
    for (int32_t x = 0; x < w; ++x) {
        if (x % 97 == 50 || x % 97 == 51) continue;  // a gap of two
        dark(x, 3);
        dark(x, 4);
    }
    for (int32_t x = 5; x < w - 5; ++x)
        if (x < 150 || x > 152) dark(x, 120);  // a gap of three
    // Down the sides, four rows clear of the top line.
    for (int32_t y = 9; y < h; ++y)
        for (int32_t t = 0; t < 3; ++t) dark(31 + t, y), dark(w - 1 - t, y);
    for (int32_t k = 0; k < 90; ++k) dark(60 + k, 20 + k), dark(61 + k, 20 + k), dark(300 - k, 30 + k);
    for (int32_t a = 0; a < 360; ++a) {
        const double r = 25, c = a * 3.14159265358979 / 180;
        dark(int32_t(200 + r * std::cos(c)), int32_t(70 + r * std::sin(c)));
    }
    std::vector<uint8_t> taken(size_t(w) * h, 0);
    TBlackAndWhiteGrid grid;
    grid.SetSize(w, h);
    grid.Clear(clWhite32);
    TTemplateLocator l;
    int sets = 0, central = 0;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            if (PixelLuminance(page.Pixel(x, y)) >= 100 || taken[size_t(y) * w + x]) continue;
            const TInkComponent expected = ReferenceTrace(page, taken, x, y, 100);
            const TInkComponent got = l.TraceComponent(page, grid, x, y, 100);
            ASSERT_EQ(got.Count, expected.Count) << x << "," << y;
            EXPECT_EQ(got.MinX, expected.MinX);
            EXPECT_EQ(got.MaxX, expected.MaxX);
            EXPECT_EQ(got.MinY, expected.MinY);
            EXPECT_EQ(got.MaxY, expected.MaxY);
            EXPECT_EQ(got.TouchesCentre, expected.TouchesCentre) << x << "," << y;
            ++sets;
            central += expected.TouchesCentre;
        }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(grid.IsWhite(x, y), PixelLuminance(page.Pixel(x, y)) >= 100) << x << "," << y;
    EXPECT_GE(sets, 3);
    EXPECT_GT(central, 0);
    EXPECT_LT(central, sets);
}

} // namespace
} // namespace vellumite
