/*
 * Paints a panel from the outside in: outer bevel, plain border and inner bevel each shrink one
 * shared rectangle, and whatever is left holds the fill and the caption. Those last two are drawn
 * only while FPaintThePanel or DesignMode is set. UpdateErase uses the same condition to tell Qt
 * whether the widget counts as opaque.
 */
#include "app/panel.h"

#include <QFontMetrics>
#include <QPainter>

namespace vellumite {

namespace {

// A three-dimensional frame: `topLeft` on the top and left edges, `bottomRight` on
// the bottom and right; the rectangle shrinks by the width.
void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width) {
    // The size test ends the loop once the rectangle is used up, so a width too large for the
    // panel draws no reversed lines.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        // Drawn second, so the top right and bottom left corner pixels take this colour.
        p.setPen(bottomRight);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

void Bevel(QPainter& p, QRect& r, TBevelCut cut, int width, const QPalette& palette) {
    if (cut == bvNone) return;
    QColor highlight = palette.color(QPalette::Light);
    QColor shadow = palette.color(QPalette::Dark);
    if (cut == bvLowered) std::swap(highlight, shadow);
    Frame3D(p, r, highlight, shadow, width);
}

} // namespace

TQzkPanel::TQzkPanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    UpdateErase();
}

void TQzkPanel::SetPaintThePanel(bool Value) {
    FPaintThePanel = Value;
    UpdateErase();
    update();
}

void TQzkPanel::UpdateErase() {
    // Without painting the panel the background is left as it is: nothing erases it.
    setAttribute(Qt::WA_OpaquePaintEvent, !(FPaintThePanel || DesignMode));
}

void TQzkPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

void TQzkPanel::Paint(QPainter& painter) {
    QRect r = rect();
    Bevel(painter, r, BevelOuter, BevelWidth, palette());
    Frame3D(painter, r, Color, Color, BorderWidth);
    Bevel(painter, r, BevelInner, BevelWidth, palette());
    if (!(FPaintThePanel || DesignMode)) return;
    painter.fillRect(r, Color);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const int h = QFontMetrics(font()).height();
    QRect text = r;
    // setTop keeps the bottom edge and setHeight keeps the top, so the top has to be set first.
    // With r from 0 to 99 and h = 20, the text starts at (0 + 99 - 20) / 2 = 39.
    text.setTop((r.top() + r.bottom() - h) / 2);
    text.setHeight(h);
    int flags = Qt::AlignVCenter | Qt::TextExpandTabs;
    switch (Alignment) {
    case taLeftJustify: flags |= Qt::AlignLeft; break;
    case taRightJustify: flags |= Qt::AlignRight; break;
    case taCenter: flags |= Qt::AlignHCenter; break;
    }
    painter.setLayoutDirection(layoutDirection());
    painter.drawText(text, flags, Caption);
}

} // namespace vellumite
