/*
 * Shows one sheet of paper in a scrolling view and paints on it either a kept picture or, without
 * one, the template page drawn live. The setters store what to show and schedule a repaint;
 * nothing is drawn until paintEvent. Zoom changes pass through ApplyZoom, which limits the
 * percent, resizes the scroll ranges and emits ZoomChanged. In the two fit states the percent is
 * worked out again whenever the view or the paper changes size. PageRect ties zoom and scrolling
 * to the place where painting happens.
 */
#include "app/template_preview.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/preview_frame.h"
#include "generator/page_images.h"

namespace vellumite {

namespace {

// The grey around the paper, in pixels.
constexpr int kMargin = 12;
// Smaller than kMargin, so the shadow stays within the grey border even when the page fills the
// view.
constexpr int kShadow = 4;

} // namespace

// Blanks are trimmed before and after the percent sign is cut, so " 150 % " gives 150. "12.5" or
// an empty text gives the current zoom. The range is not checked here; SetZoom limits it.
int32_t ZoomFromText(const QString& text, int32_t current) {
    QString number = text.trimmed();
    if (number.endsWith(QLatin1Char('%'))) number.chop(1);
    bool ok = false;
    const int32_t value = number.trimmed().toInt(&ok);
    return ok ? value : current;
}

TTemplatePreview::TTemplatePreview(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Dark);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

// A picture set by SetPageImage still covers this page until a null picture is set.
void TTemplatePreview::SetPage(const TTemplatePageSource& source, int32_t p, int32_t n) {
    fSource = source;
    fPage = p;
    fPageCount = n;
    viewport()->update();
}

void TTemplatePreview::SetPageImage(const QImage& image) {
    const QSize largest = LargestPageImage();
    fPageImage = image.width() > largest.width() || image.height() > largest.height()
                     ? image.scaled(largest, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     : image;
    // paintEvent compares only the size of this reduced copy, so a new picture drawn at the same
    // size would otherwise show the old pixels.
    fShownImage = QImage();
    viewport()->update();
}

void TTemplatePreview::SetPageImage(const TBitmap32& page) {
    if (page.Empty()) {
        SetPageImage(QImage());
        return;
    }
    // The page's pixels seen as an image in place; SetPageImage keeps a copy (reduced
    // when large), never this view.
    const QImage view(reinterpret_cast<const uchar*>(page.Bits()), page.Width(), page.Height(),
                      qsizetype(page.Width()) * 4, QImage::Format_ARGB32);
    SetPageImage(view);
    // A picture that needed no reduction still shares the caller's pixels, which equal addresses
    // reveal. The deep copy lets it outlive the page.
    if (fPageImage.constBits() == view.constBits()) fPageImage = view.copy();
}

void TTemplatePreview::SetPageImage(const TPackedPage& page) {
    QImage image = PageImageOf(page);
    // Opaque pixels read the same premultiplied: said so, the smooth reduction of a large
    // page works on these pixels instead of a converted copy of them.
    if (page.Opaque()) image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    SetPageImage(image);
}

QSize TTemplatePreview::LargestPageImage() const {
    const double ratio = std::max(1.0, devicePixelRatioF());
    const QSize page = PageSizeAt(MaxZoom);
    return QSize(int(std::ceil(page.width() * ratio)), int(std::ceil(page.height() * ratio)));
}

void TTemplatePreview::SetPaperSize(int32_t width, int32_t height) {
    // The paper's width and height serve as divisors when drawing, so sizes of zero or less are
    // ignored.
    if (width <= 0 || height <= 0 || (width == fPaperWidth && height == fPaperHeight)) return;
    fPaperWidth = width;
    fPaperHeight = height;
    FitZoom();
    // Needed even after FitZoom: when the percent stays the same, the new paper still has another
    // size in pixels.
    UpdateScrollBars();
    viewport()->update();
}

void TTemplatePreview::SetZoom(int32_t percent) {
    // Set before the zoom is applied, so that receivers of ZoomChanged already read the new state.
    fZoomState = zsZoomOther;
    // Told also when the zoom stays: the state may have left a fit.
    if (!ApplyZoom(percent)) Q_EMIT ZoomChanged();
}

void TTemplatePreview::SetZoomState(TZoomState state) {
    fZoomState = state;
    if (!FitZoom()) Q_EMIT ZoomChanged();
}

double TTemplatePreview::ScreenDpi() const {
    const int dpi = logicalDpiX();
    return dpi > 0 ? dpi : 96;
}

QSize TTemplatePreview::PageSizeAt(int32_t percent) const {
    // There are 2540 hundredths of a millimetre in an inch: paper 2540 wide at 96 dpi and 50
    // percent becomes 48 pixels.
    const double inchToPixels = ScreenDpi() * percent / 100.0 / 2540.0;
    return QSize(std::max(1, int(std::lround(fPaperWidth * inchToPixels))),
                 std::max(1, int(std::lround(fPaperHeight * inchToPixels))));
}

QRect TTemplatePreview::PageRect() const {
    const QSize size = PageSizeAt(fZoom);
    const QSize view = viewport()->size();
    // Centred while it is smaller than the view, else scrolled.
    const int x = size.width() + 2 * kMargin <= view.width() ? (view.width() - size.width()) / 2
                                                              : kMargin - horizontalScrollBar()->value();
    // With a view 1000 high, a page of 600 starts at 200. A page of 1200 starts at 12 and scrolls
    // by up to 224, which leaves 12 pixels of grey below its end.
    const int y = size.height() + 2 * kMargin <= view.height() ? (view.height() - size.height()) / 2
                                                                : kMargin - verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

bool TTemplatePreview::ApplyZoom(int32_t percent) {
    const int32_t zoom = std::clamp(percent, MinZoom, MaxZoom);
    if (zoom == fZoom) return false;
    // Keep the point in the middle of the view where it is.
    const QSize oldSize = PageSizeAt(fZoom);
    // Taken before the zoom changes. With a page 1000 wide, a view of 400 and a scroll value of
    // 300, the middle lies at 0.5; at twice the zoom the value becomes 0.5 * 2000 - 200 = 800.
    const double fx = (horizontalScrollBar()->value() + viewport()->width() / 2.0) / std::max(1, oldSize.width());
    const double fy = (verticalScrollBar()->value() + viewport()->height() / 2.0) / std::max(1, oldSize.height());
    fZoom = zoom;
    // Must come before the values are set, because a scroll bar cuts a value down to its current
    // range.
    UpdateScrollBars();
    const QSize size = PageSizeAt(fZoom);
    horizontalScrollBar()->setValue(int(fx * size.width() - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(int(fy * size.height() - viewport()->height() / 2.0));
    viewport()->update();
    Q_EMIT ZoomChanged();
    return true;
}

bool TTemplatePreview::FitZoom() {
    if (fZoomState == zsZoomOther) return false;
    const QSize full = PageSizeAt(100);
    const double byWidth = (viewport()->width() - 2.0 * kMargin) * 100.0 / full.width();
    const double byHeight = (viewport()->height() - 2.0 * kMargin) * 100.0 / full.height();
    const double fit = fZoomState == zsZoomToWidth ? byWidth : std::min(byWidth, byHeight);
    // Rounded down so that the page does not outgrow the view: 800 free pixels for a page 1500
    // wide at 100 percent give 53, not 53.3.
    return ApplyZoom(int32_t(std::floor(fit)));
}

void TTemplatePreview::UpdateScrollBars() {
    const QSize size = PageSizeAt(fZoom);
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, size.width() + 2 * kMargin - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() + 2 * kMargin - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void TTemplatePreview::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    const QRect page = PageRect();
    painter.fillRect(page.translated(kShadow, kShadow), palette().color(QPalette::Shadow));
    painter.fillRect(page, Qt::white);
    if (!fPageImage.isNull()) {
        const QSize fitted = fPageImage.size().scaled(page.size(), Qt::KeepAspectRatio);
        const QRect target(page.x() + (page.width() - fitted.width()) / 2,
                           page.y() + (page.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        const QSize device = (QSizeF(fitted) * devicePixelRatioF()).toSize();
        // Compared in device pixels, so a high-density screen gets its full detail. Only a real
        // reduction uses the averaged copy, which is rebuilt when the target size changes and
        // reused while scrolling.
        if (device.width() < fPageImage.width() && device.height() < fPageImage.height()) {
            if (fShownImage.size() != device)
                fShownImage = fPageImage.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(target, fShownImage);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, fPageImage);
        }
        return;
    }
    if (!fSource.Template) return;
    // Intersecting keeps the region of the paint event in force. It comes before the translation
    // because the page rectangle is in viewport coordinates.
    painter.setClipRect(page, Qt::IntersectClip);
    painter.translate(page.topLeft());
    TTemplatePageDevice device;
    device.PaperWidth = fPaperWidth;
    device.PaperHeight = fPaperHeight;
    device.DotsPerInch = ScreenDpi() * fZoom / 100.0;
    TCanvas canvas(painter);
    // Pixels per hundredth of a millimetre, taken from the rounded page width so that the drawing
    // matches the white paper just painted.
    canvas.SetScale(double(page.width()) / fPaperWidth);
    DrawTemplatePage(canvas, device, fSource, fPage, fPageCount, pkTemplatePage);
}

void TTemplatePreview::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    FitZoom();
    // FitZoom leaves the bars alone when the percent stays, yet their ranges depend on the new
    // view size.
    UpdateScrollBars();
}

void TTemplatePreview::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_0:
            SetZoom(100);
            return;
        case Qt::Key_Plus:
        // On many keyboards plus shares its key with the equals sign, so Ctrl zooms in without
        // Shift.
        case Qt::Key_Equal:
            SetZoom(fZoom + ZoomStep);
            return;
        case Qt::Key_Minus:
            SetZoom(fZoom - ZoomStep);
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// The offsets are not needed: PageRect reads the scroll bars afresh at the next paint.
void TTemplatePreview::scrollContentsBy(int, int) { viewport()->update(); }

} // namespace vellumite
