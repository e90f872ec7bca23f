#pragma once
// An off-screen 2-D canvas for glyph drawing: paths (each with its own fill rule),
// rectangles, lines and ellipses filled or stroked with an opacity, and SVG documents.
// The Qt backend (canvas_bitmap.cpp) paints with QPainter into a 32-bit ARGB image and
// may be used on any thread; every canvas belongs to one thread at a time. Paths and
// matrices need no graphics library: code that only builds paths links without one.

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap32.h"

namespace vellumite {

struct TCanvasPoint {
    double X = 0;
    double Y = 0;
};

struct TCanvasRectF {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Rows (M11 M12 0), (M21 M22 0), (Dx Dy 1): a point (x, y) maps to
// (x M11 + y M21 + Dx, x M12 + y M22 + Dy).
struct TCanvasMatrix {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    static TCanvasMatrix Translation(double aX, double aY) { return {1, 0, 0, 1, aX, aY}; }
    // This matrix applied first, then aNext.
    TCanvasMatrix Then(const TCanvasMatrix& aNext) const;
    TCanvasPoint Map(const TCanvasPoint& aPoint) const;
};

enum class TFillRule { frNonZero, frEvenOdd };
enum class TStrokeCap { scFlat, scRound };
enum class TStrokeJoin { sjMiter, sjRound };

class TCanvasPath {
public:
    TCanvasPath();
    ~TCanvasPath();
    TCanvasPath(const TCanvasPath& aOther);
    TCanvasPath& operator=(const TCanvasPath& aOther);

    void MoveTo(const TCanvasPoint& aPoint);
    void LineTo(const TCanvasPoint& aPoint);
    void QuadCurveTo(const TCanvasPoint& aControl, const TCanvasPoint& aEnd);
    void CurveTo(const TCanvasPoint& aControl1, const TCanvasPoint& aControl2, const TCanvasPoint& aEnd);
    void ClosePath();
    void ApplyMatrix(const TCanvasMatrix& aMatrix);
    bool IsEmpty() const;

    // How a fill of this path decides what is inside (non-zero by default).
    TFillRule FillRule() const { return fFillRule; }
    void SetFillRule(TFillRule aRule) { fFillRule = aRule; }

    // What was recorded, in order: the canvas replays it onto its own path type. A
    // matrix applies to everything recorded before it.
    enum class TStep : uint8_t { psMoveTo, psLineTo, psQuadCurveTo, psCurveTo, psClosePath, psMatrix };
    struct TData {
        std::vector<TStep> Steps;
        // Each step's points in order: 1 for a move or line, 2 for a quadratic curve, 3 for
        // a cubic curve, none for a close.
        std::vector<TCanvasPoint> Points;
        // One for each psMatrix step, in order.
        std::vector<TCanvasMatrix> Matrices;
    };
    const TData& Data() const { return *fData; }

private:
    std::unique_ptr<TData> fData;
    TFillRule fFillRule = TFillRule::frNonZero;
};

class TDrawingCanvas {
public:
    virtual ~TDrawingCanvas() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;

    // Scenes nest; drawing is allowed only between a BeginScene that answered true
    // and its EndScene.
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;

    virtual void Clear(TColor32 aColor) = 0;
    virtual void SetFillColor(TColor32 aColor) = 0;
    virtual void SetStrokeColor(TColor32 aColor) = 0;
    virtual void SetStrokeThickness(double aThickness) = 0;
    virtual void SetStrokeCap(TStrokeCap aCap) = 0;
    virtual void SetStrokeJoin(TStrokeJoin aJoin) = 0;

    virtual void FillRect(const TCanvasRectF& aRect, double aOpacity) = 0;
    virtual void FillPath(const TCanvasPath& aPath, double aOpacity) = 0;
    virtual void DrawPath(const TCanvasPath& aPath, double aOpacity) = 0;
    virtual void DrawLine(const TCanvasPoint& aFrom, const TCanvasPoint& aTo, double aOpacity) = 0;
    virtual void FillEllipse(const TCanvasRectF& aRect, double aOpacity) = 0;

    // Renders an SVG document whose user units are font units (y down, the glyph
    // origin at 0, 0): scaled by aScale and moved to aOrigin. False when the
    // document cannot be read or the canvas cannot render SVG.
    virtual bool DrawSvgDocument(const QByteArray& aDocument, double aScale, const TCanvasPoint& aOrigin) = 0;
};

// A canvas bitmap: 32-bit ARGB pixels (0xAARRGGBB) with a canvas that paints into them.
class TCanvasBitmap {
public:
    TCanvasBitmap(int32_t aWidth, int32_t aHeight);
    ~TCanvasBitmap();
    TCanvasBitmap(const TCanvasBitmap&) = delete;
    TCanvasBitmap& operator=(const TCanvasBitmap&) = delete;

    int32_t Width() const;
    int32_t Height() const;
    // Contents are undefined after a change of size. Raises EInvalidGraphic for a size
    // TBitmap32 refuses.
    void SetSize(int32_t aWidth, int32_t aHeight);
    // Row y (no bounds check), Width() pixels. Not while a scene is open.
    TColor32* ScanLine(int32_t aY);
    const TColor32* ScanLine(int32_t aY) const;
    TColor32 Pixel(int32_t aX, int32_t aY) const { return ScanLine(aY)[aX]; }

    TDrawingCanvas& Canvas();

private:
    struct TImpl;
    std::unique_ptr<TImpl> fImpl;
};

// Copies whole rows without conversion between a 32-bit bitmap and a canvas bitmap;
// the target takes the source's size. False when the source is empty.
bool CopyBitmapScanlines(TBitmap32& aBitmap, TCanvasBitmap& aCanvasBitmap, bool aToCanvas);

// Stretches the whole of aSource into aRect of aTarget (nearest pixel, clipped to the
// target). The colours land as red, green and blue with an alpha byte of 0, as on a
// window-system device, so that ink can be counted by comparing 32-bit values.
// Nothing when the rectangle (pixels, right and bottom exclusive) has no area.
void StretchBitmapToCanvas(TBitmap32& aTarget, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                           const TBitmap32& aSource);

} // namespace vellumite
