// The Qt backend of the off-screen canvas: a QPainter over a 32-bit ARGB QImage.
#include "platform/path_canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSvgRenderer>
#include <QTransform>
#include <cstring>

namespace vellumite {

namespace {

QPointF Q(const TCanvasPoint& p) { return {p.X, p.Y}; }
QTransform Q(const TCanvasMatrix& m) { return QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy); }
// Normalizing swaps reversed edges, so Left 10 and Right 4 give a rectangle from 4 to 10 instead
// of one with negative width.
QRectF Q(const TCanvasRectF& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized(); }

// The recorded steps replayed onto a painter path.
QPainterPath PainterPath(const TCanvasPath& aPath)
{
    const TCanvasPath::TData& data = aPath.Data();
    QPainterPath path;
    const TCanvasPoint* p = data.Points.data();
    const TCanvasMatrix* m = data.Matrices.data();
    // Steps carry no data of their own: each takes its points from the shared list in recording
    // order (one for a move or line, two for a quadratic curve, three for a cubic), and matrices
    // come from a separate list. Every case must advance its cursor by exactly what it used, or
    // all later steps read the wrong points.
    for (const TCanvasPath::TStep step : data.Steps) {
        switch (step) {
        case TCanvasPath::TStep::psMoveTo:
            path.moveTo(Q(p[0]));
            p += 1;
            break;
        case TCanvasPath::TStep::psLineTo:
            path.lineTo(Q(p[0]));
            p += 1;
            break;
        case TCanvasPath::TStep::psQuadCurveTo:
            path.quadTo(Q(p[0]), Q(p[1]));
            p += 2;
            break;
        case TCanvasPath::TStep::psCurveTo:
            path.cubicTo(Q(p[0]), Q(p[1]), Q(p[2]));
            p += 3;
            break;
        case TCanvasPath::TStep::psClosePath:
            path.closeSubpath();
            break;
        case TCanvasPath::TStep::psMatrix:
            // The matrix transforms what has been built so far and leaves later steps alone. Move
            // to (1,0), a matrix scaling by 2, then a line to (5,0) gives a line from (2,0) to
            // (5,0).
            path = Q(*m++).map(path);
            break;
        }
    }
    return path;
}


// Draws only between BeginScene and EndScene, while the painter is open on the image; outside a
// scene the drawing calls do nothing. Colours and pen settings live in the fields, so they can be
// set at any time and carry over from one scene to the next.
class TQtCanvas final : public TDrawingCanvas {
public:
    explicit TQtCanvas(QImage& aImage) : fImage(aImage) {}
    ~TQtCanvas() override
    {
        // Covers a scene left open: the painter has to end while the image it paints on still
        // exists.
        if (fPainter.isActive()) fPainter.end();
    }

    int32_t Width() const override { return fImage.width(); }
    int32_t Height() const override { return fImage.height(); }

    bool BeginScene() override
    {
        if (fDepth == 0) {
            // A failed begin leaves the depth at 0, so the drawing calls stay inert and a stray
            // EndScene does nothing.
            if (fImage.isNull() || !fPainter.begin(&fImage)) return false;
            fPainter.setRenderHint(QPainter::Antialiasing, true);
            fPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // A painter starts with Qt's default pen, so the settings stored before the scene have
            // to be applied here.
            ApplyPen();
        }
        ++fDepth;
        return true;
    }
    void EndScene() override
    {
        if (fDepth == 0) return;
        // Scenes nest: after two BeginScene calls the first EndScene only lowers the depth from 2
        // to 1, and the second closes the painter.
        if (--fDepth == 0) fPainter.end();
    }
    bool Active() const { return fDepth > 0; }

    void Clear(TColor32 aColor) override
    {
        if (!Active()) return;
        fPainter.save();
        // Source mode replaces the pixels, alpha included. With normal blending, clearing to a
        // fully transparent colour would leave the old picture in place.
        fPainter.setCompositionMode(QPainter::CompositionMode_Source);
        fPainter.setOpacity(1);
        fPainter.fillRect(fImage.rect(), QColor::fromRgba(aColor));
        fPainter.restore();
    }
    // Fills pass this colour with each call, so unlike the stroke setters this one has no painter
    // state to update.
    void SetFillColor(TColor32 aColor) override { fFill = aColor; }
    void SetStrokeColor(TColor32 aColor) override
    {
        fStroke = aColor;
        ApplyPen();
    }
    void SetStrokeThickness(double aThickness) override
    {
        fThickness = aThickness;
        ApplyPen();
    }
    void SetStrokeCap(TStrokeCap aCap) override
    {
        fCap = aCap;
        ApplyPen();
    }
    void SetStrokeJoin(TStrokeJoin aJoin) override
    {
        fJoin = aJoin;
        ApplyPen();
    }

    void FillRect(const TCanvasRectF& aRect, double aOpacity) override
    {
        if (!Active()) return;
        // Opacity stays set on the painter, so each drawing method sets its own before it draws.
        fPainter.setOpacity(aOpacity);
        fPainter.fillRect(Q(aRect), QColor::fromRgba(fFill));
    }
    void FillPath(const TCanvasPath& aPath, double aOpacity) override
    {
        if (!Active()) return;
        QPainterPath path = PainterPath(aPath);
        // The fill rule matters only when filling, so it is set here and not in PainterPath, which
        // DrawPath shares.
        path.setFillRule(aPath.FillRule() == TFillRule::frEvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        fPainter.setOpacity(aOpacity);
        fPainter.fillPath(path, QColor::fromRgba(fFill));
    }
    void DrawPath(const TCanvasPath& aPath, double aOpacity) override
    {
        if (!Active()) return;
        fPainter.setOpacity(aOpacity);
        fPainter.strokePath(PainterPath(aPath), fPainter.pen());
    }
    void DrawLine(const TCanvasPoint& aFrom, const TCanvasPoint& aTo, double aOpacity) override
    {
        if (!Active()) return;
        fPainter.setOpacity(aOpacity);
        fPainter.drawLine(Q(aFrom), Q(aTo));
    }
    void FillEllipse(const TCanvasRectF& aRect, double aOpacity) override
    {
        if (!Active()) return;
        // Filled as a path because drawEllipse would also outline the shape with the current pen.
        QPainterPath path;
        path.addEllipse(Q(aRect));
        fPainter.setOpacity(aOpacity);
        fPainter.fillPath(path, QColor::fromRgba(fFill));
    }
    bool DrawSvgDocument(const QByteArray& aDocument, double aScale, const TCanvasPoint& aOrigin) override
    {
        if (!Active()) return false;
        QSvgRenderer renderer(aDocument);
        // Checked before the painter is touched, so a document that cannot be parsed returns false
        // and draws nothing.
        if (!renderer.isValid()) return false;
        fPainter.save();
        fPainter.setOpacity(1);
        // Translating before scaling keeps the origin in canvas units: with origin (10,20) and
        // scale 0.5, document point (100,40) lands at (60,40).
        fPainter.translate(aOrigin.X, aOrigin.Y);
        fPainter.scale(aScale, aScale);
        // The view box drawn onto itself: document units stay font units.
        renderer.render(&fPainter, renderer.viewBoxF());
        fPainter.restore();
        return true;
    }

private:
    void ApplyPen()
    {
        // Outside a scene the values just stay in the fields; BeginScene applies them later.
        if (!fPainter.isActive()) return;
        QPen pen(QColor::fromRgba(fStroke));
        // Qt treats width 0 as a cosmetic pen one pixel wide, so a thickness of 0 still draws a
        // line.
        pen.setWidthF(fThickness);
        pen.setStyle(Qt::SolidLine);
        pen.setCapStyle(fCap == TStrokeCap::scRound ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(fJoin == TStrokeJoin::sjRound ? Qt::RoundJoin : Qt::MiterJoin);
        fPainter.setPen(pen);
        fPainter.setBrush(Qt::NoBrush);
    }

    QImage& fImage;
    QPainter fPainter;
    int fDepth = 0;
    TColor32 fFill = clBlack32;
    TColor32 fStroke = clBlack32;
    double fThickness = 1;
    TStrokeCap fCap = TStrokeCap::scFlat;
    TStrokeJoin fJoin = TStrokeJoin::sjMiter;
};

} // namespace

// The canvas holds a reference to the image, so it is declared after it and destroyed first.
struct TCanvasBitmap::TImpl {
    QImage image;
    std::unique_ptr<TQtCanvas> canvas;
};

TCanvasBitmap::TCanvasBitmap(int32_t aWidth, int32_t aHeight) : fImpl(std::make_unique<TImpl>())
{
    SetSize(aWidth, aHeight);
}

TCanvasBitmap::~TCanvasBitmap() = default;

int32_t TCanvasBitmap::Width() const { return fImpl->image.width(); }
int32_t TCanvasBitmap::Height() const { return fImpl->image.height(); }

void TCanvasBitmap::SetSize(int32_t aWidth, int32_t aHeight)
{
    TBitmap32::CheckSize(aWidth, aHeight);
    // An unchanged size keeps both the pixels and the canvas, including any open scene.
    if (!fImpl->image.isNull() && aWidth == Width() && aHeight == Height()) return;
    // The canvas may have a painter open on the old image, so it goes before the image is
    // replaced. References obtained from Canvas() are invalid after a change of size.
    fImpl->canvas.reset();
    // One zero dimension empties both: after SetSize(5, 0) the width is 0 too.
    if (aWidth == 0 || aHeight == 0)
        fImpl->image = QImage();
    else {
        // QImage does not initialise the new pixels, so they must be cleared or overwritten before
        // they are read.
        fImpl->image = QImage(aWidth, aHeight, QImage::Format_ARGB32);
        if (fImpl->image.isNull()) throw EInvalidGraphic(QStringLiteral("Out of memory for a bitmap"));
    }
}

TColor32* TCanvasBitmap::ScanLine(int32_t aY) { return reinterpret_cast<TColor32*>(fImpl->image.scanLine(aY)); }
const TColor32* TCanvasBitmap::ScanLine(int32_t aY) const
{
    return reinterpret_cast<const TColor32*>(fImpl->image.constScanLine(aY));
}

TDrawingCanvas& TCanvasBitmap::Canvas()
{
    // Made on first use and kept until SetSize changes the size, so repeated calls share one scene
    // depth and one set of colours.
    if (!fImpl->canvas) fImpl->canvas = std::make_unique<TQtCanvas>(fImpl->image);
    return *fImpl->canvas;
}

bool CopyBitmapScanlines(TBitmap32& aBitmap, TCanvasBitmap& aCanvasBitmap, bool aToCanvas)
{
    // The target takes the source's size; an empty source returns false and leaves the target as
    // it was.
    if (aToCanvas) {
        if (aBitmap.Empty()) return false;
        aCanvasBitmap.SetSize(aBitmap.Width(), aBitmap.Height());
    } else {
        if (aCanvasBitmap.Width() <= 0 || aCanvasBitmap.Height() <= 0) return false;
        aBitmap.SetSize(aCanvasBitmap.Width(), aCanvasBitmap.Height());
    }
    // Four bytes per pixel, so a width of 100 copies 400 bytes a row. Going row by row avoids
    // relying on how either bitmap places its rows in memory.
    const size_t rowBytes = size_t(aBitmap.Width()) * 4;
    for (int32_t y = 0; y < aBitmap.Height(); ++y) {
        if (aToCanvas)
            std::memcpy(aCanvasBitmap.ScanLine(y), aBitmap.ScanLine(y), rowBytes);
        else
            std::memcpy(aBitmap.ScanLine(y), aCanvasBitmap.ScanLine(y), rowBytes);
    }
    return true;
}

} // namespace vellumite
