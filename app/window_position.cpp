/*
 * Turns a window's place into a text record and back, and chooses where the window goes on the
 * screens attached now. The parsing and placing functions work on plain values and take the work
 * areas as arguments; the last three functions connect them to a real widget, the screens and the
 * settings store. Saving goes from widget to placement to text, and restoring goes the other way
 * through PlaceWindow, which falls back to a default place.
 */
#include "app/window_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <limits>

#include "fontdata/font_data_types.h"
#include "platform/format.h"
#include "platform/settingsstore.h"

namespace vellumite {

namespace {

const QString kPositionValue = QStringLiteral("Position");

// Asked anew on each call, since screens can come and go while the program runs. The available
// geometry leaves out areas such as the taskbar.
QList<QRect> AttachedWorkAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    return areas;
}

int32_t RoundToInt(double aValue) { return static_cast<int32_t>(RoundValue(aValue)); }

} // namespace

QString FormatWindowPosition(const TWindowPlacement& aPlacement, bool aRecordMaximized) {
    // A visible, unmaximised 800 by 600 window at 100,50 gives "1,0,100,50,800,600".
    return Format(QStringLiteral("%s,%s,%d,%d,%d,%d"),
                  {QString(aPlacement.Visible ? "1" : "0"), QString(aRecordMaximized && aPlacement.Maximized ? "1" : "0"),
                   aPlacement.Normal.left(), aPlacement.Normal.top(), aPlacement.Normal.width(),
                   aPlacement.Normal.height()});
}

bool NextIntItem(QString& aText, int32_t& aValue) {
    QString item;
    const int comma = aText.indexOf(QLatin1Char(','));
    if (comma < 0) {
        item = aText;
    } else {
        item = aText.left(comma);
        aText = aText.mid(comma + 1);
    }
    if (item.isEmpty()) return false;
    bool ok = false;
    const int value = item.toInt(&ok);
    if (!ok) return false;
    // Set only on success. The text, however, has already moved past a bad item when a comma
    // followed it.
    aValue = value;
    return true;
}

bool ParseWindowPosition(const QString& aRecord, TWindowPlacement& aPlacement) {
    QString text = aRecord;
    int32_t visible, maximized, left, top, width, height;
    // The chain stops at the first bad item, so the uninitialised numbers are read only once all
    // six are set, and aPlacement stays untouched on failure.
    if (!NextIntItem(text, visible) || !NextIntItem(text, maximized) || !NextIntItem(text, left) ||
        !NextIntItem(text, top) || !NextIntItem(text, width) || !NextIntItem(text, height))
        return false;
    aPlacement.Visible = visible != 0;
    aPlacement.Maximized = maximized != 0;
    aPlacement.Normal = QRect(left, top, width, height);
    return true;
}

QRect DefaultWindowRect(const QRect& aWorkArea) {
    // A work area of 1920 by 1040 at 0,0 gives a window of 1728 by 936 at 96,52.
    const double w = aWorkArea.width(), h = aWorkArea.height();
    return QRect(aWorkArea.left() + RoundToInt(w * 0.05), aWorkArea.top() + RoundToInt(h * 0.05),
                 RoundToInt(w * 0.9), RoundToInt(h * 0.9));
}

QRect NearestWorkArea(const QList<QRect>& aWorkAreas, const QPoint& aPoint) {
    QRect best;
    double bestDistance = std::numeric_limits<double>::max();
    for (const QRect& area : aWorkAreas) {
        if (area.contains(aPoint)) return area;
        // Zero while the point lies between the left and right edges, else the distance to the
        // nearer one. For an area with x from 0 to 1919, a point at x = 2000 gives max(-2000, 0,
        // 81) = 81.
        const double dx = std::max({area.left() - aPoint.x(), 0, aPoint.x() - area.right()});
        const double dy = std::max({area.top() - aPoint.y(), 0, aPoint.y() - area.bottom()});
        const double distance = std::hypot(dx, dy);
        // The strict comparison lets the earlier area win a tie.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = area;
        }
    }
    return best;
}

bool PlaceWindow(const QString& aRecord, const QList<QRect>& aWorkAreas, const QPoint& aCurrentTopLeft,
                 bool aAllowMaximized, TWindowPlacement& aPlacement) {
    TWindowPlacement saved;
    if (ParseWindowPosition(aRecord, saved) && saved.Normal.width() > 0 && saved.Normal.height() > 0) {
        // Only the centre counts: left 100 and width 800 give x = (100 + 100 + 800) / 2 = 500. A
        // window that hangs partly off a screen therefore keeps its saved place.
        const QRect& r = saved.Normal;
        // The centre as the whole-number halves of the edges' sums.
        const QPoint centre((r.left() + r.left() + r.width()) / 2, (r.top() + r.top() + r.height()) / 2);
        for (const QRect& area : aWorkAreas) {
            if (!area.contains(centre)) continue;
            aPlacement = saved;
            aPlacement.Maximized = saved.Maximized && aAllowMaximized;
            return true;
        }
    }
    // The fallback also drops the saved flags: the placement becomes visible and not maximised,
    // even when the record was readable.
    aPlacement = TWindowPlacement();
    const QRect area = NearestWorkArea(aWorkAreas, aCurrentTopLeft);
    aPlacement.Normal = area.isEmpty() ? QRect() : DefaultWindowRect(area);
    return false;
}

bool RegReadString(const QString& aKey, const QString& aName, QString& aValue) {
    const auto value = TSettingsStore::ReadValue(TRootKey::HKEY_CURRENT_USER, aKey, aName);
    // aValue keeps its content when there is no such value; RestoreWindowPosition relies on this
    // to get an empty record.
    if (!value) return false;
    aValue = value->toString();
    return true;
}

bool RegWriteString(const QString& aKey, const QString& aName, const QString& aValue) {
    return TSettingsStore::WriteValue(TRootKey::HKEY_CURRENT_USER, aKey, aName, aValue);
}

void SaveWindowPosition(QWidget* aForm, const QString& aKey, bool aRecordMaximized) {
    if (!aForm) return;
    TWindowPlacement placement;
    placement.Visible = aForm->isVisible();
    placement.Maximized = aForm->isMaximized();
    // For a maximised window this is the rectangle it returns to, not the one filling the screen.
    placement.Normal = aForm->normalGeometry().isValid() ? aForm->normalGeometry() : aForm->geometry();
    RegWriteString(aKey, kPositionValue, FormatWindowPosition(placement, aRecordMaximized));
}

bool RestoreWindowPosition(QWidget* aForm, const QString& aKey, bool aAllowMaximized, bool aApplyShowState) {
    if (!aForm) return false;
    QString record;
    // The result can be ignored: an empty record fails to parse, and PlaceWindow then gives the
    // default place.
    RegReadString(aKey, kPositionValue, record);
    TWindowPlacement placement;
    const bool restored = PlaceWindow(record, AttachedWorkAreas(), aForm->geometry().topLeft(), aAllowMaximized,
                                      placement);
    // Set before the maximised state, so that the window has this rectangle to return to. With no
    // screen the rectangle is empty and the form stays where it is.
    if (!placement.Normal.isEmpty()) aForm->setGeometry(placement.Normal);
    if (restored && aApplyShowState) {
        // Only the maximised bit changes; the other state bits of the window are kept.
        if (placement.Maximized) aForm->setWindowState(aForm->windowState() | Qt::WindowMaximized);
        else aForm->setWindowState(aForm->windowState() & ~Qt::WindowMaximized);
    }
    return restored;
}

void ResetWindowPosition(QWidget* aForm) {
    if (!aForm) return;
    // The stored record is neither read nor changed here.
    const QRect area = NearestWorkArea(AttachedWorkAreas(), aForm->geometry().topLeft());
    if (!area.isEmpty()) aForm->setGeometry(DefaultWindowRect(area));
}

} // namespace vellumite
