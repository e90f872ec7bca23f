// The off-screen canvas: whole-row copies both ways, the stretch onto a device that
// leaves the alpha byte 0, a fill rule carried by each path, opacity, caps, SVG, and
// drawing from a thread that is not the main one.
#include <gtest/gtest.h>

#include <thread>

#include "platform/bitmap_pool.h"
#include "platform/path_canvas.h"

using namespace vellumite;

namespace {

// A square from (l, t) to (r, b), clockwise on the screen.
void Square(TCanvasPath& aPath, double l, double t, double r, double b)
{
    // With y growing downwards this order turns clockwise, so two squares from this helper wind
    // the same way and their counts add up under the non-zero rule.
    aPath.MoveTo({l, t});
    aPath.LineTo({r, t});
    aPath.LineTo({r, b});
    aPath.LineTo({l, b});
    aPath.ClosePath();
}

// Black gives 0 and white 255, so one component is enough to tell painted from unpainted in the
// black-on-white tests.
uint8_t Red(const TCanvasBitmap& aBitmap, int x, int y) { return RedComponent(aBitmap.Pixel(x, y)); }

} // namespace

TEST(CopyBitmapScanlines, CopiesEveryByteBothWaysAndTakesTheSourceSize)
{
    TBitmap32 source(5, 3);
    // The factor 1 + x + 7 * y differs for each of the 15 pixels and reaches 19 at most, so a
    // swapped row or column shows up. The xor varies the alpha byte as well.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) source.SetPixel(x, y, 0x01020304u * uint32_t(1 + x + 7 * y) ^ (uint32_t(x) << 24));
    // Starts at the wrong size, so the size checks below prove that the copy resizes its
    // destination.
    TCanvasBitmap canvas(1, 1);
    ASSERT_TRUE(CopyBitmapScanlines(source, canvas, true));
    ASSERT_EQ(canvas.Width(), 5);
    ASSERT_EQ(canvas.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(canvas.Pixel(x, y), source.Pixel(x, y)) << x << "," << y;

    canvas.ScanLine(2)[4] = 0x00ABCDEFu;  // alpha 0 survives: no conversion on the way
    // Larger than the canvas this time: the copy must shrink it to 5 x 3.
    TBitmap32 back(9, 9);
    ASSERT_TRUE(CopyBitmapScanlines(back, canvas, false));
    ASSERT_EQ(back.Width(), 5);
    ASSERT_EQ(back.Height(), 3);
    EXPECT_EQ(back.Pixel(4, 2), 0x00ABCDEFu);
    EXPECT_EQ(back.Pixel(0, 0), source.Pixel(0, 0));
    EXPECT_EQ(back.Pixel(3, 1), source.Pixel(3, 1));
}

TEST(CopyBitmapScanlines, AnEmptySourceCopiesNothing)
{
    TBitmap32 empty;
    TCanvasBitmap canvas(4, 4);
    // The flag gives the direction, true for bitmap to canvas and false for canvas to bitmap. With
    // nothing to copy the result is false and the destination keeps its size.
    EXPECT_FALSE(CopyBitmapScanlines(empty, canvas, true));
    EXPECT_EQ(canvas.Width(), 4);
    TCanvasBitmap none(0, 0);
    TBitmap32 target(2, 2);
    EXPECT_FALSE(CopyBitmapScanlines(target, none, false));
    EXPECT_EQ(target.Width(), 2);
}

TEST(StretchBitmapToCanvas, NearestPixelsWithTheAlphaByteZero)
{
    TBitmap32 source(2, 2);
    source.SetPixel(0, 0, 0xFF112233u);
    source.SetPixel(1, 0, 0x80445566u);
    source.SetPixel(0, 1, 0xFF778899u);
    source.SetPixel(1, 1, 0x00AABBCCu);
    TBitmap32 target(6, 6);
    target.Clear(0xFFFFFFFFu);
    // Right and bottom are exclusive, so 2 x 2 pixels spread over 4 x 4 and each fills a 2 x 2
    // block. Target (3, 2) takes source x (3 - 1) * 2 / 4 = 1 and y (2 - 1) * 2 / 4 = 0, which is
    // 0x80445566 with its alpha dropped.
    StretchBitmapToCanvas(target, 1, 1, 5, 5, source);
    EXPECT_EQ(target.Pixel(0, 0), 0xFFFFFFFFu);  // outside the rectangle: untouched
    EXPECT_EQ(target.Pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(target.Pixel(1, 1), 0x00112233u);
    EXPECT_EQ(target.Pixel(2, 2), 0x00112233u);
    EXPECT_EQ(target.Pixel(3, 2), 0x00445566u);
    EXPECT_EQ(target.Pixel(4, 1), 0x00445566u);
    EXPECT_EQ(target.Pixel(1, 3), 0x00778899u);
    // The source alpha is 0 here, yet the colour replaces the white: the stretch copies and does
    // not blend.
    EXPECT_EQ(target.Pixel(4, 4), 0x00AABBCCu);
    // Ink counting compares whole values: white drawn through a device is 0x00FFFFFF.
    TBitmap32 white(1, 1);
    white.Clear(clWhite32);
    StretchBitmapToCanvas(target, 0, 0, 1, 1, white);
    EXPECT_EQ(target.Pixel(0, 0), 0x00FFFFFFu);
    // A rectangle without area and one past the edge do nothing, or only what fits.
    StretchBitmapToCanvas(target, 3, 3, 3, 9, white);
    EXPECT_EQ(target.Pixel(3, 3), 0x00AABBCCu);
    // Only pixel (5, 5) of this rectangle lies inside the 6 x 6 target.
    StretchBitmapToCanvas(target, 5, 5, 9, 9, white);
    EXPECT_EQ(target.Pixel(5, 5), 0x00FFFFFFu);
}

TEST(DrawingCanvas, EachPathCarriesItsOwnFillRule)
{
    TCanvasBitmap bitmap(60, 30);
    TDrawingCanvas& canvas = bitmap.Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(clWhite32);
    canvas.SetFillColor(clBlack32);
    TCanvasPath winding;
    Square(winding, 0, 0, 30, 30);
    Square(winding, 10, 10, 20, 20);  // same direction: inside under non-zero
    TCanvasPath evenOdd;
    Square(evenOdd, 30, 0, 60, 30);
    Square(evenOdd, 40, 10, 50, 20);
    // Set after both squares were added: the rule belongs to the whole path, not to the steps that
    // follow it.
    evenOdd.SetFillRule(TFillRule::frEvenOdd);
    // The even-odd path goes first, so a rule that stayed behind on the canvas would open the hole
    // of the winding path filled next.
    canvas.FillPath(evenOdd, 1);
    canvas.FillPath(winding, 1);
    canvas.EndScene();
    EXPECT_EQ(Red(bitmap, 15, 15), 0);    // winding hole filled
    EXPECT_EQ(Red(bitmap, 45, 15), 255);  // even-odd hole left open
    EXPECT_EQ(Red(bitmap, 35, 15), 0);
    EXPECT_EQ(Red(bitmap, 5, 5), 0);
}

TEST(DrawingCanvas, OpacityBlendsOverWhatIsThere)
{
    TCanvasBitmap bitmap(10, 10);
    TDrawingCanvas& canvas = bitmap.Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(clWhite32);
    canvas.SetFillColor(clBlack32);
    canvas.FillRect({0, 0, 5, 10}, 0.5);
    canvas.FillRect({5, 0, 10, 10}, 0.04);
    canvas.EndScene();
    // Black at 0.5 over white leaves 255 * 0.5 = 127.5, and at 0.04 it leaves 255 * 0.96 = 244.8.
    // The tolerance of 1 allows for rounding.
    EXPECT_NEAR(Red(bitmap, 2, 2), 128, 1);
    EXPECT_NEAR(Red(bitmap, 7, 2), 245, 1);
    // Blending onto an opaque background must keep it opaque.
    EXPECT_EQ(bitmap.Pixel(2, 2) >> 24, 0xFFu);
}

TEST(DrawingCanvas, DrawingOutsideAScenePaintsNothing)
{
    TCanvasBitmap bitmap(4, 4);
    TDrawingCanvas& canvas = bitmap.Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(clWhite32);
    ASSERT_TRUE(canvas.BeginScene());  // scenes nest
    // Ends the inner scene only. The outer one must stay open for the next fill to paint.
    canvas.EndScene();
    canvas.SetFillColor(clBlack32);
    canvas.FillRect({0, 0, 2, 4}, 1);  // still inside the outer scene
    canvas.EndScene();
    canvas.FillRect({2, 0, 4, 4}, 1);
    EXPECT_EQ(Red(bitmap, 0, 0), 0);
    EXPECT_EQ(Red(bitmap, 3, 0), 255);
}

TEST(DrawingCanvas, FlatCapsStopAtTheEndRoundCapsGoBeyond)
{
    TCanvasBitmap bitmap(40, 20);
    TDrawingCanvas& canvas = bitmap.Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(clWhite32);
    canvas.SetStrokeColor(clBlack32);
    // Half the thickness is 4, so a round cap reaches x = 19 while a flat one stops at 15. Column
    // 17 lies between the two and tells them apart.
    canvas.SetStrokeThickness(8);
    canvas.SetStrokeCap(TStrokeCap::scFlat);
    canvas.DrawLine({5, 5}, {15, 5}, 1);
    canvas.SetStrokeCap(TStrokeCap::scRound);
    canvas.DrawLine({5, 15}, {15, 15}, 1);
    canvas.EndScene();
    EXPECT_EQ(Red(bitmap, 17, 5), 255);
    EXPECT_EQ(Red(bitmap, 17, 15), 0);
    EXPECT_EQ(Red(bitmap, 10, 5), 0);
}

TEST(DrawingCanvas, EllipsesFillTheirBoxRound)
{
    TCanvasBitmap bitmap(20, 20);
    TDrawingCanvas& canvas = bitmap.Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(clWhite32);
    canvas.SetFillColor(0xFF0000FFu);
    canvas.FillEllipse({0, 0, 20, 20}, 1);
    canvas.EndScene();
    EXPECT_EQ(bitmap.Pixel(10, 10), 0xFF0000FFu);
    // The centre of this pixel is about 12 from the middle of the box, beyond the radius of 10, so
    // not even a softened edge touches it.
    EXPECT_EQ(bitmap.Pixel(1, 1), clWhite32);
}

TEST(DrawingCanvas, SvgDocumentsAreDrawnInFontUnitsAtTheOrigin)
{
    TCanvasBitmap bitmap(40, 40);
    TDrawingCanvas& canvas = bitmap.Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(clWhite32);
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -100 100 100">
        <rect x="0" y="-100" width="50" height="100" fill="#ff0000"/></svg>)";
    // Document coordinates are scaled by 0.2 and then moved by (10, 30). The rectangle's y range
    // of -100 to 0 becomes 10 to 30, so it stands above the given origin.
    EXPECT_TRUE(canvas.DrawSvgDocument(svg, 0.2, {10, 30}));
    // A refused document returns false and must leave the picture drawn before it intact.
    EXPECT_FALSE(canvas.DrawSvgDocument("not svg", 1, {0, 0}));
    canvas.EndScene();
    EXPECT_EQ(bitmap.Pixel(12, 20), 0xFFFF0000u);   // x 10..20, y 10..30
    EXPECT_EQ(bitmap.Pixel(22, 20), clWhite32);
    EXPECT_EQ(bitmap.Pixel(12, 32), clWhite32);
    EXPECT_EQ(bitmap.Pixel(12, 8), clWhite32);
}

TEST(DrawingCanvas, DrawsOnAWorkerThread)
{
    TCanvasBitmap bitmap(16, 16);
    std::thread worker([&] {
        TDrawingCanvas& canvas = bitmap.Canvas();
        // The worker only returns on failure; the pixel checks after the join then fail in its
        // place.
        if (!canvas.BeginScene()) return;
        canvas.Clear(clWhite32);
        canvas.SetFillColor(clBlack32);
        TCanvasPath path;
        Square(path, 4, 4, 12, 12);
        canvas.FillPath(path, 1);
        canvas.EndScene();
    });
    // The join must come before the pixels are read, or both threads would use the bitmap at once.
    worker.join();
    EXPECT_EQ(bitmap.Pixel(8, 8), clBlack32);
    EXPECT_EQ(bitmap.Pixel(1, 1), clWhite32);
}

TEST(CanvasMatrix, ThenAppliesTheFirstMatrixFirst)
{
    TCanvasMatrix skew;
    skew.M21 = 0.5;  // x' = x + 0.5 y
    // (1, 0) moves to (1, 10) and the skew then gives x = 1 + 0.5 * 10 = 6. In the reverse order
    // further down, the skew sees y = 0 and changes nothing, so x stays 1.
    const TCanvasMatrix m = TCanvasMatrix::Translation(0, 10).Then(skew);
    const TCanvasPoint p = m.Map({1, 0});
    EXPECT_DOUBLE_EQ(p.X, 6);
    EXPECT_DOUBLE_EQ(p.Y, 10);
    const TCanvasPoint q = skew.Then(TCanvasMatrix::Translation(0, 10)).Map({1, 0});
    EXPECT_DOUBLE_EQ(q.X, 1);
    EXPECT_DOUBLE_EQ(q.Y, 10);
}

TEST(CanvasPath, OnlyDrawingStepsMakeAPathNonEmpty)
{
    TCanvasPath path;
    path.ClosePath();
    path.ApplyMatrix(TCanvasMatrix::Translation(3, 4));
    EXPECT_TRUE(path.IsEmpty());
    // A lone MoveTo already counts as a drawing step, although it encloses no area.
    path.MoveTo({1, 1});
    EXPECT_FALSE(path.IsEmpty());
    TCanvasPath copy;
    copy = path;
    EXPECT_FALSE(copy.IsEmpty());
}

TEST(CanvasPath, AMatrixMovesWhatWasDrawnBeforeItOnly)
{
    // A 2 x 2 square moved by (4, 0), then one drawn where it stands: both are filled.
    TCanvasBitmap bitmap(12, 4);
    TCanvasPath path;
    Square(path, 0, 1, 2, 3);
    path.ApplyMatrix(TCanvasMatrix::Translation(4, 0));
    // Were the matrix kept for later steps, this square would land at x 12 to 14, outside the
    // 12-pixel bitmap, and column 9 would stay white.
    Square(path, 8, 1, 10, 3);
    TDrawingCanvas& canvas = bitmap.Canvas();
    ASSERT_TRUE(canvas.BeginScene());
    canvas.Clear(clWhite32);
    canvas.SetFillColor(clBlack32);
    canvas.FillPath(path, 1);
    canvas.EndScene();
    EXPECT_EQ(Red(bitmap, 1, 2), 255);
    EXPECT_EQ(Red(bitmap, 5, 2), 0);
    EXPECT_EQ(Red(bitmap, 9, 2), 0);
}
