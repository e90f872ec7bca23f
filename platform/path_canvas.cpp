#include "platform/path_canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSvgRenderer>
#include <QTransform>
#include <algorithm>
#include <cstring>

namespace vellumite {

TCanvasMatrix TCanvasMatrix::Then(const TCanvasMatrix& aNext) const
{
    TCanvasMatrix r;
    r.M11 = M11 * aNext.M11 + M12 * aNext.M21;
    r.M12 = M11 * aNext.M12 + M12 * aNext.M22;
    r.M21 = M21 * aNext.M11 + M22 * aNext.M21;
    r.M22 = M21 * aNext.M12 + M22 * aNext.M22;
    r.Dx = Dx * aNext.M11 + Dy * aNext.M21 + aNext.Dx;
    r.Dy = Dx * aNext.M12 + Dy * aNext.M22 + aNext.Dy;
    return r;
}

TCanvasPoint TCanvasMatrix::Map(const TCanvasPoint& aPoint) const
{
    return {aPoint.X * M11 + aPoint.Y * M21 + Dx, aPoint.X * M12 + aPoint.Y * M22 + Dy};
}

// ---------------------------------------------------------------------------

struct TCanvasPath::TData {
    QPainterPath path;
};

namespace {
QPointF Q(const TCanvasPoint& p) { return {p.X, p.Y}; }
QTransform Q(const TCanvasMatrix& m) { return QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy); }
QRectF Q(const TCanvasRectF& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized(); }
} // namespace

TCanvasPath::TCanvasPath() : fData(std::make_unique<TData>()) {}
TCanvasPath::~TCanvasPath() = default;
TCanvasPath::TCanvasPath(const TCanvasPath& aOther)
    : fData(std::make_unique<TData>(*aOther.fData)), fFillRule(aOther.fFillRule) {}
TCanvasPath& TCanvasPath::operator=(const TCanvasPath& aOther)
{
    *fData = *aOther.fData;
    fFillRule = aOther.fFillRule;
    return *this;
}

void TCanvasPath::MoveTo(const TCanvasPoint& aPoint) { fData->path.moveTo(Q(aPoint)); }
void TCanvasPath::LineTo(const TCanvasPoint& aPoint) { fData->path.lineTo(Q(aPoint)); }
void TCanvasPath::QuadCurveTo(const TCanvasPoint& aControl, const TCanvasPoint& aEnd)
{
    fData->path.quadTo(Q(aControl), Q(aEnd));
}
void TCanvasPath::CurveTo(const TCanvasPoint& aControl1, const TCanvasPoint& aControl2, const TCanvasPoint& aEnd)
{
    fData->path.cubicTo(Q(aControl1), Q(aControl2), Q(aEnd));
}
void TCanvasPath::ClosePath() { fData->path.closeSubpath(); }
void TCanvasPath::ApplyMatrix(const TCanvasMatrix& aMatrix) { fData->path = Q(aMatrix).map(fData->path); }
bool TCanvasPath::IsEmpty() const { return fData->path.elementCount() == 0; }

// ---------------------------------------------------------------------------

namespace {

class TQtCanvas final : public TDrawingCanvas {
public:
    explicit TQtCanvas(QImage& aImage) : fImage(aImage) {}
    ~TQtCanvas() override
    {
        if (fPainter.isActive()) fPainter.end();
    }

    int32_t Width() const override { return fImage.width(); }
    int32_t Height() const override { return fImage.height(); }

    bool BeginScene() override
    {
        if (fDepth == 0) {
            if (fImage.isNull() || !fPainter.begin(&fImage)) return false;
            fPainter.setRenderHint(QPainter::Antialiasing, true);
            fPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            ApplyPen();
        }
        ++fDepth;
        return true;
    }
    void EndScene() override
    {
        if (fDepth == 0) return;
        if (--fDepth == 0) fPainter.end();
    }
    bool Active() const { return fDepth > 0; }

    void Clear(TColor32 aColor) override
    {
        if (!Active()) return;
        fPainter.save();
        fPainter.setCompositionMode(QPainter::CompositionMode_Source);
        fPainter.setOpacity(1);
        fPainter.fillRect(fImage.rect(), QColor::fromRgba(aColor));
        fPainter.restore();
    }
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
        fPainter.setOpacity(aOpacity);
        fPainter.fillRect(Q(aRect), QColor::fromRgba(fFill));
    }
    void FillPath(const TCanvasPath& aPath, double aOpacity) override
    {
        if (!Active()) return;
        QPainterPath path = aPath.Data().path;
        path.setFillRule(aPath.FillRule() == TFillRule::frEvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        fPainter.setOpacity(aOpacity);
        fPainter.fillPath(path, QColor::fromRgba(fFill));
    }
    void DrawPath(const TCanvasPath& aPath, double aOpacity) override
    {
        if (!Active()) return;
        fPainter.setOpacity(aOpacity);
        fPainter.strokePath(aPath.Data().path, fPainter.pen());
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
        QPainterPath path;
        path.addEllipse(Q(aRect));
        fPainter.setOpacity(aOpacity);
        fPainter.fillPath(path, QColor::fromRgba(fFill));
    }
    bool DrawSvgDocument(const QByteArray& aDocument, double aScale, const TCanvasPoint& aOrigin) override
    {
        if (!Active()) return false;
        QSvgRenderer renderer(aDocument);
        if (!renderer.isValid()) return false;
        fPainter.save();
        fPainter.setOpacity(1);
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
        if (!fPainter.isActive()) return;
        QPen pen(QColor::fromRgba(fStroke));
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
    if (!fImpl->image.isNull() && aWidth == Width() && aHeight == Height()) return;
    fImpl->canvas.reset();
    if (aWidth == 0 || aHeight == 0)
        fImpl->image = QImage();
    else {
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
    if (!fImpl->canvas) fImpl->canvas = std::make_unique<TQtCanvas>(fImpl->image);
    return *fImpl->canvas;
}

bool CopyBitmapScanlines(TBitmap32& aBitmap, TCanvasBitmap& aCanvasBitmap, bool aToCanvas)
{
    if (aToCanvas) {
        if (aBitmap.Empty()) return false;
        aCanvasBitmap.SetSize(aBitmap.Width(), aBitmap.Height());
    } else {
        if (aCanvasBitmap.Width() <= 0 || aCanvasBitmap.Height() <= 0) return false;
        aBitmap.SetSize(aCanvasBitmap.Width(), aCanvasBitmap.Height());
    }
    const size_t rowBytes = size_t(aBitmap.Width()) * 4;
    for (int32_t y = 0; y < aBitmap.Height(); ++y) {
        if (aToCanvas)
            std::memcpy(aCanvasBitmap.ScanLine(y), aBitmap.ScanLine(y), rowBytes);
        else
            std::memcpy(aBitmap.ScanLine(y), aCanvasBitmap.ScanLine(y), rowBytes);
    }
    return true;
}

void StretchBitmapToCanvas(TBitmap32& aTarget, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                           const TBitmap32& aSource)
{
    const int64_t w = int64_t(aRight) - aLeft;
    const int64_t h = int64_t(aBottom) - aTop;
    if (w == 0 || h == 0 || aSource.Empty() || aTarget.Empty()) return;
    const int64_t x0 = std::max<int64_t>(std::min<int64_t>(aLeft, aRight), 0);
    const int64_t x1 = std::min<int64_t>(std::max<int64_t>(aLeft, aRight), aTarget.Width());
    const int64_t y0 = std::max<int64_t>(std::min<int64_t>(aTop, aBottom), 0);
    const int64_t y1 = std::min<int64_t>(std::max<int64_t>(aTop, aBottom), aTarget.Height());
    for (int64_t y = y0; y < y1; ++y) {
        // The source pixel whose area holds this pixel's centre (a negative extent mirrors).
        const int64_t sy = ((2 * (y - aTop) + 1) * aSource.Height()) / (2 * h);
        if (sy < 0 || sy >= aSource.Height()) continue;
        const TColor32* src = aSource.ScanLine(int32_t(sy));
        TColor32* dst = aTarget.ScanLine(int32_t(y));
        for (int64_t x = x0; x < x1; ++x) {
            const int64_t sx = ((2 * (x - aLeft) + 1) * aSource.Width()) / (2 * w);
            if (sx < 0 || sx >= aSource.Width()) continue;
            dst[x] = src[sx] & 0x00FFFFFFu;
        }
    }
}

} // namespace vellumite
