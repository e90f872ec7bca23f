#include "platform/canvas.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRawFont>

namespace vellumite {

struct TCanvas::TPainter {
    QImage image;
    QPainter painter;
    QFont font;
    QRawFont raw;
    bool rawReady = false;
};

TCanvas::TCanvas(TBitmap32& target) : fPainter(std::make_unique<TPainter>())
{
    fPainter->image = QImage(reinterpret_cast<uchar*>(target.Bits()), target.Width(), target.Height(),
                             qsizetype(target.Width()) * 4, QImage::Format_ARGB32);
    fPainter->painter.begin(&fPainter->image);
    fPainter->painter.setRenderHint(QPainter::Antialiasing, true);
    fPainter->painter.setRenderHint(QPainter::TextAntialiasing, true);
    fPainter->painter.setBackgroundMode(Qt::TransparentMode);
}

TCanvas::~TCanvas()
{
    fPainter->painter.end();
}

void TCanvas::SetScale(double pixelsPerUnit)
{
    fScale = pixelsPerUnit;
    fPainter->painter.setWorldTransform(QTransform::fromScale(pixelsPerUnit, pixelsPerUnit));
}

void TCanvas::SetAntialiasing(bool on)
{
    fPainter->painter.setRenderHint(QPainter::Antialiasing, on);
}

void TCanvas::SetPen(TColor32 color, double width)
{
    QPen pen(QColor::fromRgba(color));
    pen.setWidthF(width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    fPainter->painter.setPen(pen);
    fPainter->painter.setBrush(Qt::NoBrush);
}

void TCanvas::Line(double x1, double y1, double x2, double y2)
{
    fPainter->painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void TCanvas::Polyline(const double* coordinates, int count)
{
    QPolygonF polygon;
    for (int i = 0; i < count; ++i) polygon << QPointF(coordinates[2 * i], coordinates[2 * i + 1]);
    fPainter->painter.drawPolyline(polygon);
}

void TCanvas::FillRect(const TCanvasRect& rect, TColor32 color)
{
    fPainter->painter.fillRect(QRectF(QPointF(rect.Left, rect.Top), QPointF(rect.Right, rect.Bottom)),
                               QColor::fromRgba(color));
}

bool TCanvas::FontExists(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

void TCanvas::SetFont(const QString& family, double points, bool bold, double dotsPerInch)
{
    QFont font(family);
    // The painter's scale maps user units to pixels; a point is dotsPerInch / 72 pixels.
    font.setPixelSize(std::max(1, int(points * dotsPerInch / 72.0 + 0.5)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    fPainter->font = font;
    fPainter->rawReady = false;
    // Text is laid out in pixels: the font is used without the world scale.
}

double TCanvas::TextHeight(const QString& text) const
{
    const QFontMetricsF metrics(fPainter->font);
    return metrics.height() / fScale;
}

double TCanvas::TextWidth(const QString& text) const
{
    const QFontMetricsF metrics(fPainter->font);
    return metrics.horizontalAdvance(text) / fScale;
}

bool TCanvas::HasGlyph(const QString& text) const
{
    if (text.isEmpty()) return false;
    if (!fPainter->rawReady) {
        fPainter->raw = QRawFont::fromFont(fPainter->font);
        fPainter->rawReady = true;
    }
    const QRawFont& raw = fPainter->raw;
    const uint ucs = text.at(0).isHighSurrogate() && text.size() > 1 ? QChar::surrogateToUcs4(text[0], text[1])
                                                                     : text.at(0).unicode();
    return raw.isValid() && raw.supportsCharacter(ucs);
}

void TCanvas::DrawText(const TCanvasRect& rect, const QString& text, TTextAlign align, TColor32 color)
{
    QPainter& p = fPainter->painter;
    p.save();
    p.setWorldTransform(QTransform());
    p.setFont(fPainter->font);
    p.setPen(QColor::fromRgba(color));
    const QRectF r(QPointF(rect.Left * fScale, rect.Top * fScale), QPointF(rect.Right * fScale, rect.Bottom * fScale));
    int flags = Qt::TextSingleLine | Qt::TextDontClip;
    switch (align) {
    case TTextAlign::taLeft: flags |= Qt::AlignLeft | Qt::AlignTop; break;
    case TTextAlign::taRight: flags |= Qt::AlignRight | Qt::AlignTop; break;
    case TTextAlign::taCenter: flags |= Qt::AlignHCenter | Qt::AlignVCenter; break;
    }
    p.drawText(r, flags, text);
    p.restore();
}

} // namespace vellumite
