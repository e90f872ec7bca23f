// Drawing into bitmaps through pooled canvas bitmaps: whole shaped runs and layers.
// Apart from outline_drawing.cpp and glyph_layer.cpp so that code that only draws onto a
// canvas it is given links without the graphics backend.
#include <algorithm>

#include "glyph/glyph_layer.h"
#include "glyph/outline_drawing.h"
#include "platform/datetime.h"

namespace vellumite {

int32_t DrawGlyphRun(TCanvasBitmap& aBitmap, const TDrawableGlyphRun& aRun,
                     const std::vector<const TDrawableGlyph*>* aSelected, double aScale, TOutlineDrawOptions aOptions,
                     const TDrawColors& aColors)
{
    if (aBitmap.Width() < 1 || aBitmap.Height() < 1) return 0;
    const uint64_t start = TickCount64();
    TDrawingCanvas& canvas = aBitmap.Canvas();
    if (!canvas.BeginScene()) return 0;
    DrawOutlineBackground(canvas, aOptions);
    aOptions.FillBackground = false;  // no glyph clears what the others drew
    TOutlinePositionScaleTransformData placement;
    placement.Scale = aScale;
    int32_t drawn = 0;
    bool stop = false;
    for (int32_t s = 0; s < aRun.SegmentCount() && !stop; ++s) {
        const TDrawableSegment& segment = aRun.Segment(s);
        if (aRun.Underline()) {
            aOptions.ShowUnderline = true;
            aOptions.UnderlineThickness = segment.UnderlineThickness();
            aOptions.UnderlinePosition = segment.UnderlinePosition();
        }
        if (aRun.Strikethrough()) {
            aOptions.ShowStrikethrough = true;
            aOptions.StrikethroughSize = segment.StrikethroughSize();
            aOptions.StrikethroughPosition = segment.StrikethroughPosition();
        }
        placement.Layer = segment.Layer();
        for (int32_t g = 0; g < segment.GlyphCount(); ++g) {
            const TDrawableGlyph& glyph = segment.Glyph(g);
            aOptions.AdvanceWidth = glyph.GetAdvanceWidth() + glyph.XAdvance();
            if (!aColors.KeepFillColor) {
                if (aSelected && std::find(aSelected->begin(), aSelected->end(), &glyph) != aSelected->end())
                    aOptions.FillColor = aColors.HighlightColor;
                else if (aColors.HighlightMarks)
                    aOptions.FillColor = glyph.ActsAsMark() ? aColors.MarkColor : aColors.BaseColor;
                else
                    aOptions.FillColor = aColors.TextColor;
            }
            placement.Origin = glyph.GetGlyphDrawPos();
            DrawPositionedGlyph(canvas, glyph, aOptions, placement);
            ++drawn;
            if (drawn > kGlyphRunGlyphLimit && TickCount64() - start > kGlyphRunTimeLimit) {
                stop = true;
                break;
            }
        }
    }
    canvas.EndScene();
    return drawn;
}

int32_t DrawGlyphRunOnBitmap(TBitmap32& aBitmap, const TDrawableGlyphRun& aRun,
                             const std::vector<const TDrawableGlyph*>* aSelected, double aScale,
                             const TOutlineDrawOptions& aOptions, const TDrawColors& aColors)
{
    if (aBitmap.Empty()) return 0;
    TPooledBitmap pooled(GlobalBitmapPool(), aBitmap.Width(), aBitmap.Height());
    if (!aOptions.FillBackground) CopyBitmapScanlines(aBitmap, *pooled, true);
    const int32_t drawn = DrawGlyphRun(*pooled, aRun, aSelected, aScale, aOptions, aColors);
    CopyBitmapScanlines(aBitmap, *pooled, false);
    return drawn;
}

void DrawLayerOnBitmap(TBitmap32& aBitmap, TDrawableLayer& aLayer, const TOutlineDrawOptions& aOptions,
                       const TOutlinePositionScaleTransformData& aPlacement)
{
    if (aBitmap.Empty()) return;
    TPooledBitmap pooled(GlobalBitmapPool(), aBitmap.Width(), aBitmap.Height());
    if (!aOptions.FillBackground) CopyBitmapScanlines(aBitmap, *pooled, true);
    aLayer.DrawOnBitmap(pooled->Canvas(), aOptions, aPlacement);
    CopyBitmapScanlines(aBitmap, *pooled, false);
}

void TBaseGlyphLayer::DrawAlpha(TBitmap32& aBitmap, const TOutlineDrawOptions& aOptions,
                                const TOutlinePositionScaleTransformData& aPlacement) {
    DrawLayerOnBitmap(aBitmap, *this, aOptions, aPlacement);
}

void TBaseGlyphLayer::DrawCanvas(TBitmap32& aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                                 const TOutlineDrawOptions& aOptions,
                                 const TOutlinePositionScaleTransformData& aPlacement) {
    const int32_t width = aRight - aLeft;
    const int32_t height = aBottom - aTop;
    if (width <= 0 || height <= 0) return;
    TBitmap32 bitmap(width, height);
    bitmap.Clear(0);
    TOutlinePositionScaleTransformData placement = aPlacement;
    placement.Origin.X -= static_cast<float>(aLeft);
    placement.Origin.Y -= static_cast<float>(aTop);
    if (!aOptions.FillBackground)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) bitmap.SetPixel(x, y, aCanvas.PixelS(aLeft + x, aTop + y));
    DrawAlpha(bitmap, aOptions, placement);
    StretchBitmapToCanvas(aCanvas, aLeft, aTop, aRight, aBottom, bitmap);
}

} // namespace vellumite
