#pragma once
// Drawing of glyph outlines and of runs of shaped glyphs onto the off-screen canvas:
// background and tag colours, metric lines, the filled and stroked outline,
// underline and strikethrough bars and the outline's points. The generator rasterises
// traced glyphs through it, and previews draw whole runs. Options and placements are
// taken by value: each call works on its own copy.

#include <vector>

#include "glyph/composite_member.h"
#include "glyph/outline_elements.h"
#include "platform/bitmap_pool.h"
#include "platform/path_canvas.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(EOutlineDrawing, Exception);

// A glyph layer as drawing sees it: something that draws itself onto a canvas.
class TDrawableLayer {
public:
    virtual ~TDrawableLayer() = default;
    virtual void DrawOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                              const TOutlinePositionScaleTransformData& aPlacement) = 0;
};

// One positioned glyph of a shaped run.
class TDrawableGlyph {
public:
    virtual ~TDrawableGlyph() = default;
    virtual bool IsNewLine() const = 0;
    virtual int32_t GetAdvanceWidth() const = 0;
    // The extra horizontal advance the shaping gave the glyph.
    virtual int32_t XAdvance() const = 0;
    virtual bool ActsAsMark() const = 0;
    // Where the glyph origin lands on the canvas.
    virtual TPointF GetGlyphDrawPos() const = 0;
    // nullptr when the glyph has nothing to draw.
    virtual TDrawableLayer* GetLayer() const = 0;
};

// The glyphs of one script segment with the font figures its bars need.
class TDrawableSegment {
public:
    virtual ~TDrawableSegment() = default;
    virtual TBaseLayer* Layer() const = 0;
    virtual int32_t UnderlineThickness() const = 0;
    virtual int32_t UnderlinePosition() const = 0;
    virtual int32_t StrikethroughSize() const = 0;
    virtual int32_t StrikethroughPosition() const = 0;
    virtual int32_t GlyphCount() const = 0;
    virtual const TDrawableGlyph& Glyph(int32_t aIndex) const = 0;
};

class TDrawableGlyphRun {
public:
    virtual ~TDrawableGlyphRun() = default;
    virtual bool Underline() const = 0;
    virtual bool Strikethrough() const = 0;
    virtual int32_t SegmentCount() const = 0;
    virtual const TDrawableSegment& Segment(int32_t aIndex) const = 0;
};

// A run stops drawing once more than this many glyphs are drawn and more than
// kGlyphRunTimeLimit milliseconds have passed.
constexpr int32_t kGlyphRunGlyphLimit = 200;
constexpr uint64_t kGlyphRunTimeLimit = 1000;

// The whole drawing of an element list: a path is built from the elements through
// the placement and drawn with DrawOutlinePath.
void DrawOutlineElements(TDrawingCanvas& aCanvas, const TOutlineElements& aElements, TOutlineDrawOptions aOptions,
                         TOutlinePositionScaleTransformData aPlacement);
// Raises EOutlineDrawing "Invalid GlyphOutlineMode" for a mode other than the three
// drawing modes, before anything else (even on an empty canvas).
void DrawOutlinePath(TDrawingCanvas& aCanvas, const TOutlineElements& aElements, const TCanvasPath& aPath,
                     TOutlineDrawOptions aOptions, TOutlinePositionScaleTransformData aPlacement);
void DrawOutlineBackground(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions);
void DrawOutlineMetrics(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions, const TCM& aMatrix);
void FillAndStrokeOutlinePath(TDrawingCanvas& aCanvas, const TCanvasPath& aPath, const TOutlineDrawOptions& aOptions,
                              const TOutlinePositionScaleTransformData& aPlacement);
void DrawUnderlineAndStrikethrough(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions, const TCM& aMatrix);
void DrawOutlineNodes(TDrawingCanvas& aCanvas, const TOutlineElements& aElements, const TOutlineDrawOptions& aOptions,
                      const TCM& aMatrix);
// A pen width in pixels: below a scale of 0.25 the width is taken four times the
// scale; never thinner than 1.
float ScaledPenWidth(float aWidth, const TOutlinePositionScaleTransformData& aPlacement);
// Background and metrics only, for drawings that paint their own layers over them.
void DrawGlyphBackground(TDrawingCanvas& aCanvas, TOutlineDrawOptions aOptions,
                         TOutlinePositionScaleTransformData aPlacement);
// Background, metrics and an SVG document in font units at the placement; false when
// the document cannot be rendered.
bool DrawSVGDocument(TDrawingCanvas& aCanvas, const QByteArray& aDocument, TOutlineDrawOptions aOptions,
                     TOutlinePositionScaleTransformData aPlacement);
void DrawPositionedGlyph(TDrawingCanvas& aCanvas, const TDrawableGlyph& aGlyph, const TOutlineDrawOptions& aOptions,
                         const TOutlinePositionScaleTransformData& aPlacement);
// Draws a shaped run at aScale; answers the number of glyphs drawn. aSelected (may
// be nullptr) lists the glyphs drawn in the selection colour.
int32_t DrawGlyphRun(TCanvasBitmap& aBitmap, const TDrawableGlyphRun& aRun,
                     const std::vector<const TDrawableGlyph*>* aSelected, double aScale, TOutlineDrawOptions aOptions,
                     const TDrawColors& aColors);
// The same into a 32-bit bitmap through a pooled canvas bitmap; the run is drawn over
// the bitmap's pixels unless the options fill the background.
int32_t DrawGlyphRunOnBitmap(TBitmap32& aBitmap, const TDrawableGlyphRun& aRun,
                             const std::vector<const TDrawableGlyph*>* aSelected, double aScale,
                             const TOutlineDrawOptions& aOptions, const TDrawColors& aColors);
// Draws a layer into a 32-bit bitmap through a pooled canvas bitmap.
void DrawLayerOnBitmap(TBitmap32& aBitmap, TDrawableLayer& aLayer, const TOutlineDrawOptions& aOptions,
                       const TOutlinePositionScaleTransformData& aPlacement);

} // namespace vellumite
