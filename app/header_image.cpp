/*
 * Paints a banner of gradient, ruled line, icon, program name and subject, and builds the dialog
 * page that carries it at the top. The measures in the painting are derived from the widget's
 * current size, so a new height rescales the picture without further changes. The painting fetches
 * the icon through ProgramIcon(), which registers the carried resources before it first looks
 * there.
 */
#include "app/header_image.h"

#include <QDialog>
#include <QIcon>
#include <QVBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include "app/desktop_identity.h"
#include "foundation/system_utils.h"

// The carried icon lives in the application library, whose resources are
// registered by hand.
static void InitDesktopResources() { Q_INIT_RESOURCE(desktop); }

namespace vellumite {

namespace {

// The height designed for 96 dots per inch; Qt scales logical pixels with the screen.
constexpr int kHeaderHeight = 120;

} // namespace

QIcon ProgramIcon() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence the helper outside it. The static's
    // initialiser runs it once, ahead of the icon below that may need the resource.
    static const bool registered = (InitDesktopResources(), true);
    (void)registered;
    static const QIcon icon = QIcon::fromTheme(kDesktopId, QIcon(QStringLiteral(":/vellumite/icon.svg")));
    return icon;
}

THeaderImage::THeaderImage(const QString& aSubject, QWidget* aParent) : QWidget(aParent), fSubject(aSubject) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(TSystemUtils::AppName());
}

QSize THeaderImage::sizeHint() const { return {4 * kHeaderHeight, kHeaderHeight}; }

QSize THeaderImage::minimumSizeHint() const { return {2 * kHeaderHeight, kHeaderHeight}; }

void THeaderImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QLinearGradient background(area.topLeft(), area.bottomRight());
    background.setColorAt(0.0, QColor(0x1F, 0x2A, 0x44));
    background.setColorAt(1.0, QColor(0x3B, 0x2F, 0x5E));
    painter.fillRect(area, background);
    // A faint ruled line, as on a writing sheet.
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    const qreal baseline = area.height() * 0.72;
    painter.drawLine(QPointF(0, baseline), QPointF(area.width(), baseline));

    // At a height of 120 the icon is 80 pixels square and starts at 20, 20.
    const int iconSize = height() * 2 / 3;
    const QRect iconRect(height() / 6, height() / 6, iconSize, iconSize);
    ProgramIcon().paint(&painter, iconRect);

    QFont name = font();
    name.setPixelSize(height() * 30 / 100);
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(Qt::white);
    // QRect::right() is left + width - 1, so at height 120 the text starts at 99 + 20 = 119.
    const int textLeft = iconRect.right() + height() / 6;
    const QRect nameRect(textLeft, height() / 6, width() - textLeft - 8, height() * 38 / 100);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignBottom, TSystemUtils::AppName());
    QFont subject = font();
    subject.setPixelSize(height() * 14 / 100);
    painter.setFont(subject);
    painter.setPen(QColor(0xE8, 0xDF, 0xC8));
    painter.drawText(QRect(textLeft, nameRect.bottom() + height() / 20, nameRect.width(), height() / 4),
                     Qt::AlignLeft | Qt::AlignTop, fSubject);
}

// The dialog must not have a layout yet, since Qt does not replace an existing one. The dialog
// owns what is made here; the returned pointers are for use, not for deleting.
TInformationPage AddInformationPage(QDialog& aDialog, const QString& aSubject) {
    aDialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* outer = new QVBoxLayout(&aDialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    TInformationPage page;
    page.Panel = new QWidget(&aDialog);
    page.Panel->setObjectName(QStringLiteral("pnlBackground"));
    page.Panel->setAutoFillBackground(true);
    page.Panel->setBackgroundRole(QPalette::Base);
    page.Layout = new QVBoxLayout(page.Panel);
    page.Layout->setContentsMargins(0, 0, 0, 0);
    page.Layout->setSpacing(0);
    page.Header = new THeaderImage(aSubject, page.Panel);
    page.Layout->addWidget(page.Header);
    // The stretch gives spare height to the panel, so buttons added below keep their own.
    outer->addWidget(page.Panel, 1);
    return page;
}

} // namespace vellumite
