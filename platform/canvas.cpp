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
    // The canvas's own painter over the bitmap, unused over an outside painter.
    QPainter own;
    QPainter* painter = &own;
    bool outside = false;
    // The painter's transformation when the canvas began: user unit 0 lies there.
    QTransform origin;
    QFont font;
    QRawFont raw;
    bool rawReady = false;

    // The current font as one face, made when first asked for.
    const QRawFont& Raw()
    {
        if (!rawReady) {
            raw = QRawFont::fromFont(font);
            rawReady = true;
        }
        return raw;
    }
};

namespace {

// A font size in points as whole pixels, where a point is dotsPerInch / 72 pixels.
int PixelSize(double points, double dotsPerInch) { return std::max(1, int(points * dotsPerInch / 72.0 + 0.5)); }

void PrepareFor(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setBackgroundMode(Qt::TransparentMode);
}

// True when text drawn in r with the painter's current transformation surely lands
// outside its clip, so leaving it out changes no pixel (a paint event redraws only its
// region; a page on the screen is mostly outside it). The glyphs may reach past the
// rectangle (text is not clipped to it), by at most the line of text itself wherever it
// is aligned in the rectangle, so the test allows far more room around it than the line
// can take: two ems for each character and four more, across and up and down. Only text
// of the alphabets before Hebrew is bounded so: further on a single character can be far
// wider (the Arabic ligature of U+FDFD is over seven ems), and such text is always drawn.
bool OutsideClip(const QPainter& p, const QRectF& r, const QFont& font, const QString& text)
{
    if (!p.hasClipping() || font.pixelSize() <= 0) return false;
    const QRectF clip = p.clipBoundingRect();
    if (clip.isEmpty()) return false;
    for (const QChar c : text)
        if (c.unicode() >= 0x0590) return false;
    const qreal reach = 2.0 * font.pixelSize() * qreal(text.size() + 2);
    return !clip.intersects(r.adjusted(-reach, -reach, reach, reach));
}

} // namespace

TCanvas::TCanvas(TBitmap32& target) : fPainter(std::make_unique<TPainter>())
{
    fPainter->image = QImage(reinterpret_cast<uchar*>(target.Bits()), target.Width(), target.Height(),
                             qsizetype(target.Width()) * 4, QImage::Format_ARGB32);
    fPainter->own.begin(&fPainter->image);
    PrepareFor(fPainter->own);
}

TCanvas::TCanvas(QPainter& painter) : fPainter(std::make_unique<TPainter>())
{
    fPainter->painter = &painter;
    fPainter->outside = true;
    painter.save();
    fPainter->origin = painter.worldTransform();
    PrepareFor(painter);
}

TCanvas::~TCanvas()
{
    if (fPainter->outside)
        fPainter->painter->restore();
    else
        fPainter->own.end();
}

void TCanvas::SetScale(double pixelsPerUnit)
{
    fScale = pixelsPerUnit;
    fPainter->painter->setWorldTransform(QTransform::fromScale(pixelsPerUnit, pixelsPerUnit) * fPainter->origin);
}

void TCanvas::SetAntialiasing(bool on)
{
    fPainter->painter->setRenderHint(QPainter::Antialiasing, on);
}

void TCanvas::SetPen(TColor32 color, double width)
{
    QPen pen(QColor::fromRgba(color));
    pen.setWidthF(width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    fPainter->painter->setPen(pen);
    fPainter->painter->setBrush(Qt::NoBrush);
}

void TCanvas::Line(double x1, double y1, double x2, double y2)
{
    fPainter->painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void TCanvas::Polyline(const double* coordinates, int count)
{
    QPolygonF polygon;
    for (int i = 0; i < count; ++i) polygon << QPointF(coordinates[2 * i], coordinates[2 * i + 1]);
    fPainter->painter->drawPolyline(polygon);
}

void TCanvas::FillRect(const TCanvasRect& rect, TColor32 color)
{
    fPainter->painter->fillRect(QRectF(QPointF(rect.Left, rect.Top), QPointF(rect.Right, rect.Bottom)),
                                QColor::fromRgba(color));
}

void TCanvas::DrawBitmap(const TCanvasRect& rect, const TBitmap32& bitmap)
{
    if (bitmap.Empty()) return;
    const QImage image(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                       qsizetype(bitmap.Width()) * 4, QImage::Format_ARGB32);
    fPainter->painter->drawImage(QRectF(QPointF(rect.Left, rect.Top), QPointF(rect.Right, rect.Bottom)), image);
}

bool TCanvas::FontExists(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

void TCanvas::SetFont(const QString& family, double points, bool bold, double dotsPerInch)
{
    QFont font(family);
    // The painter's scale maps user units to pixels.
    font.setPixelSize(PixelSize(points, dotsPerInch));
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

double TCanvas::LineHeightAtSize(double points, double dotsPerInch) const
{
    QRawFont raw = fPainter->Raw();
    raw.setPixelSize(PixelSize(points, dotsPerInch));
    return (raw.ascent() + raw.descent()) / fScale;
}

double TCanvas::TextWidth(const QString& text) const
{
    const QFontMetricsF metrics(fPainter->font);
    return metrics.horizontalAdvance(text) / fScale;
}

bool TCanvas::HasGlyph(const QString& text) const
{
    if (text.isEmpty()) return false;
    const QRawFont& raw = fPainter->Raw();
    const uint ucs = text.at(0).isHighSurrogate() && text.size() > 1 ? QChar::surrogateToUcs4(text[0], text[1])
                                                                     : text.at(0).unicode();
    return raw.isValid() && raw.supportsCharacter(ucs);
}

void TCanvas::DrawText(const TCanvasRect& rect, const QString& text, TTextAlign align, TColor32 color)
{
    QPainter& p = *fPainter->painter;
    p.save();
    p.setWorldTransform(fPainter->origin);
    const QRectF r(QPointF(rect.Left * fScale, rect.Top * fScale), QPointF(rect.Right * fScale, rect.Bottom * fScale));
    if (OutsideClip(p, r, fPainter->font, text)) {
        p.restore();
        return;
    }
    p.setFont(fPainter->font);
    p.setPen(QColor::fromRgba(color));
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

namespace vellumite {

double TCanvas::DrawTextWrapped(const TCanvasRect& rect, const QString& text, TColor32 color)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QRectF r(QPointF(rect.Left * fScale, rect.Top * fScale), QPointF(rect.Right * fScale, rect.Bottom * fScale));
    const int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
    const QFontMetricsF metrics(fPainter->font);
    // A closing line break counts as a line of its own, as it does on paper.
    int closing = 0;
    while (lines.endsWith(QLatin1Char('\n'))) {
        lines.chop(1);
        ++closing;
    }
    double height = lines.isEmpty() ? 0.0 : metrics.boundingRect(r, flags, lines).height();
    if (closing > 0) height += (closing - (lines.isEmpty() ? 0 : 1)) * metrics.lineSpacing();
    if (!lines.isEmpty()) {
        QPainter& p = *fPainter->painter;
        p.save();
        p.setWorldTransform(fPainter->origin);
        p.setFont(fPainter->font);
        p.setPen(QColor::fromRgba(color));
        p.drawText(r, flags, lines);
        p.restore();
    }
    return height / fScale;
}

} // namespace vellumite
