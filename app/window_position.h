#pragma once
// The main window's place between runs: the record "Position" under a key of the
// settings store, "%s,%s,%d,%d,%d,%d" over visible ("1"/"0"), maximised ("1"/"0"), and
// the left, top, width and height of the window's normal (restored) rectangle.
// Restoring puts the window back where it was when the centre of that rectangle lies
// in the work area of a screen that is still there; otherwise it goes to the default
// place on the screen nearest to it: 5 % in from the work area's corner, 90 % of its
// width and height.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

namespace vellumite {

// The main window's key.
inline const QString kMainWindowPositionKey = QStringLiteral("Software\\Ostrel-Hub\\Vellumite\\8.0\\Position\\Main Window");

struct TWindowPlacement {
    bool Visible = true;
    bool Maximized = false;
    QRect Normal;
};

// The record's text; maximised is written only with aRecordMaximized.
QString FormatWindowPosition(const TWindowPlacement& aPlacement, bool aRecordMaximized);
// Takes the next item of a comma-separated text: the text before the first ","
// (the text is then what follows it), or the whole text when it has none (the text
// stays). True when the item is a whole number.
bool NextIntItem(QString& aText, int32_t& aValue);
// The six items of a record; false when one is missing or no number.
bool ParseWindowPosition(const QString& aRecord, TWindowPlacement& aPlacement);

// The default place in a work area.
QRect DefaultWindowRect(const QRect& aWorkArea);
// The work area nearest to a point (the one holding it, else the closest); an empty
// rectangle when there is none.
QRect NearestWorkArea(const QList<QRect>& aWorkAreas, const QPoint& aPoint);
// Where a window with this record goes among these work areas: true with the saved
// placement (maximised only when aAllowMaximized) when the record is whole and its
// centre lies in a work area; else false with the default place on the work area
// nearest to aCurrentTopLeft.
bool PlaceWindow(const QString& aRecord, const QList<QRect>& aWorkAreas, const QPoint& aCurrentTopLeft,
                 bool aAllowMaximized, TWindowPlacement& aPlacement);

// The settings store's text values of the user (HKEY_CURRENT_USER).
bool RegReadString(const QString& aKey, const QString& aName, QString& aValue);
bool RegWriteString(const QString& aKey, const QString& aName, const QString& aValue);

// The window's own commands over the screens that are attached now.
void SaveWindowPosition(QWidget* aForm, const QString& aKey, bool aRecordMaximized);
bool RestoreWindowPosition(QWidget* aForm, const QString& aKey, bool aAllowMaximized, bool aApplyShowState);
void ResetWindowPosition(QWidget* aForm);

} // namespace vellumite
