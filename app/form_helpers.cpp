/*
 * Scales the fonts, sizes and icons of a window to a screen's resolution and works out where
 * turned text starts. ScreenPPI is the base of the scaling: FormPPI and ApplyFormFont fall back on
 * it, and SetMessageFont and ScaleFromScreenPPI divide by it, while ScaleFrom96 divides by the
 * fixed design resolution. The functions keep no state between calls, so a form that gains icons
 * later has to go through the icon functions again.
 */
#include "app/form_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>
#include <cmath>

#include "fontdata/font_data_types.h"

namespace vellumite {

namespace {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) { return static_cast<int32_t>(MulDivRound(a, b, c)); }

bool ShowsIcon(const QAbstractButton* aButton) { return !aButton->icon().isNull(); }

bool TabsShowIcons(const QTabBar* aBar) {
    for (int i = 0; i < aBar->count(); ++i)
        if (!aBar->tabIcon(i).isNull()) return true;
    return false;
}

QSize Square(const TImageList& aList) { return QSize(aList.Size(), aList.Size()); }

} // namespace

// The fallback of 96 gives the scaling functions a usable divisor when there is no primary screen.
int ScreenPPI() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

int FormPPI(const QWidget* aWidget) {
    const QScreen* screen = aWidget ? aWidget->screen() : nullptr;
    return screen ? qRound(screen->logicalDotsPerInch()) : ScreenPPI();
}

void SetMessageFont(QFont& aFont, int aPPI) {
    // The system's general font is the message font; its size is in points, which
    // Qt draws at each screen's resolution. At another resolution than the screen's
    // it is scaled.
    QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const int screen = ScreenPPI();
    // A font set in pixels reports a point size of -1 and is taken as it is. A 10-point font asked
    // for at 144 on a 96 PPI screen becomes 10 × 144 / 96 = 15 points.
    if (aPPI > 0 && aPPI != screen && system.pointSizeF() > 0)
        system.setPointSizeF(system.pointSizeF() * aPPI / screen);
    aFont = system;
}

void ApplyFormFont(QWidget* aForm, int aPPI) {
    if (!aForm) return;
    QFont font;
    // A PPI of 0 becomes the primary screen's, which SetMessageFont leaves unscaled.
    SetMessageFont(font, aPPI == 0 ? ScreenPPI() : aPPI);
    aForm->setFont(font);
    // Starting from the form's own palette changes the window colour and keeps the other roles.
    QPalette palette = aForm->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    aForm->setPalette(palette);
}

int32_t ScaleFromScreenPPI(int32_t aValue, int32_t aPPI) { return MulDiv(aValue, aPPI, ScreenPPI()); }

int32_t ScaleFrom96(int32_t aValue, int32_t aPPI) { return MulDiv(aValue, aPPI, 96); }

void SetTabsVisible(QTabWidget* aPageControl, bool aVisible) {
    if (!aPageControl || aPageControl->count() == 0) return;
    for (int i = aPageControl->count() - 1; i >= 0; --i) aPageControl->setTabVisible(i, aVisible);
    aPageControl->tabBar()->setVisible(aVisible);
}

void CenterInWidth(QWidget* aControl, int aWidth) {
    if (!aControl) return;
    // Each width is halved on its own: a width of 100 and a control of 51 give 50 − 25 = 25, where
    // halving the difference would give 24.
    aControl->move(aWidth / 2 - aControl->width() / 2, aControl->y());
}

void AssignButtonImages(QWidget* aForm, const TImageList& aList) {
    if (!aForm) return;
    for (QAbstractButton* button : aForm->findChildren<QAbstractButton*>())
        if (ShowsIcon(button)) button->setIconSize(Square(aList));
}

void AssignScaledImages(QWidget* aForm, const TImageList& aMenuList, const TImageList& aLargeList) {
    if (!aForm) return;
    const QWidget* root = aForm->window();
    for (QWidget* control : aForm->findChildren<QWidget*>()) {
        // The search also finds widgets inside dialogs that are children of the form; their
        // window() is the dialog.
        if (control->window() != root) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            if (ShowsIcon(button)) button->setIconSize(Square(aMenuList));
        } else if (auto* bar = qobject_cast<QTabBar*>(control)) {
            if (TabsShowIcons(bar)) bar->setIconSize(Square(aMenuList));
        } else if (auto* toolbar = qobject_cast<QToolBar*>(control)) {
            // A tool bar without the property reads as 0 and takes the large list.
            toolbar->setIconSize(Square(toolbar->property("Tag").toInt() == 1 ? aMenuList : aLargeList));
        }
    }
}

QPoint RotatedTextOrigin(int32_t aAngle, int32_t x, int32_t y, int32_t aWidth, int32_t aHeight) {
    // The remainder keeps the sign of the angle, so 360 is added before the second one: −90
    // becomes 270. An angle of 180 has no case of its own and takes the general formula.
    switch (((aAngle % 360) + 360) % 360) {
    case 0: return QPoint(x - aWidth / 2, y - aHeight / 2);
    case 90: return QPoint(x - aHeight / 2, y + aWidth / 2);
    case 270: return QPoint(x + aHeight / 2, y - aWidth / 2);
    default: {
        // The corner of the turned text cell whose centre is (x, y).
        const double a = aAngle * M_PI / 180.0;
        const double dx = -aWidth / 2.0, dy = -aHeight / 2.0;
        // At 180 degrees a text of 40 × 10 centred on (100, 50) has dx = −20 and dy = −5, so it
        // starts at (120, 55).
        return QPoint(static_cast<int>(std::lround(x + dx * std::cos(a) + dy * std::sin(a))),
                      static_cast<int>(std::lround(y - dx * std::sin(a) + dy * std::cos(a))));
    }
    }
}

void DrawRotatedText(QPainter& aCanvas, int32_t aAngle, int32_t x, int32_t y, const QString& aText) {
    const QFontMetrics metrics(aCanvas.font());
    const QPoint origin = RotatedTextOrigin(aAngle, x, y, metrics.horizontalAdvance(aText), metrics.height());
    aCanvas.save();
    aCanvas.translate(origin);
    // Counter-clockwise on a screen whose y axis points down.
    aCanvas.rotate(-aAngle);
    // drawText places the baseline, while the origin is the top-left corner of the text cell; the
    // ascent makes up the difference.
    aCanvas.drawText(QPoint(0, metrics.ascent()), aText);
    aCanvas.restore();
}

} // namespace vellumite
