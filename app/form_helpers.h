#pragma once
// What the program's windows share: the modal results of its dialogs, the system
// message font and scaling from design sizes, hiding a page control's tabs, centring
// a control, the icon sizes a form's controls take, and text drawn turned by a right
// angle.

#include <QString>
#include <cstdint>

class QFont;
class QPainter;
class QPoint;
class QTabWidget;
class QWidget;

namespace vellumite {

// The results a dialog closes with.
constexpr int mrNone = 0;
constexpr int mrOK = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;

// The icons of one size that controls show. A control "has an image list" when it
// shows an icon; giving it a list sets the size its icons are drawn at.
class TImageList {
public:
    explicit TImageList(int aSize) : fSize(aSize) {}
    int Size() const { return fSize; }

private:
    int fSize;
};

// The system's message font at the given pixels per inch.
void SetMessageFont(QFont& aFont, int aPPI);
// The message font at the form's own resolution (PPI 0) or the given one, and the
// button-face colour as the form's background. Every window calls it when made.
void ApplyFormFont(QWidget* aForm, int aPPI = 0);
// The resolution a widget is shown at (its screen's logical dots per inch).
int FormPPI(const QWidget* aWidget);
// The screen's pixels per inch.
int ScreenPPI();
// aValue × aPPI / the screen's PPI, and aValue × aPPI / 96, rounded to nearest.
int32_t ScaleFromScreenPPI(int32_t aValue, int32_t aPPI);
int32_t ScaleFrom96(int32_t aValue, int32_t aPPI);

// Shows or hides the tab of every page, from the last to the first; the bar goes
// with them. A control without pages is left alone.
void SetTabsVisible(QTabWidget* aPageControl, bool aVisible);
// Places the control in the middle of the width: left = width div 2 − its width div 2.
void CenterInWidth(QWidget* aControl, int aWidth);

// Every button of the form that shows an icon gets the list.
void AssignButtonImages(QWidget* aForm, const TImageList& aList);
// The icon sizes of a whole form: buttons with icons and tab bars with icons get the
// menu list; tool bars the menu list when their property "Tag" is 1, else the large
// list. Controls of other windows inside the form are left to those windows.
void AssignScaledImages(QWidget* aForm, const TImageList& aMenuList, const TImageList& aLargeList);

// Where text of width aWidth and height aHeight starts so that, turned by aAngle
// degrees counter-clockwise, it is centred on (x, y): (x − w/2, y − h/2) at 0,
// (x − h/2, y + w/2) at 90, (x + h/2, y − w/2) at 270 (halves toward zero).
QPoint RotatedTextOrigin(int32_t aAngle, int32_t x, int32_t y, int32_t aWidth, int32_t aHeight);
// Draws the text in the painter's font turned by aAngle degrees counter-clockwise,
// centred on (x, y): left to right at 0, bottom to top at 90, top to bottom at 270.
void DrawRotatedText(QPainter& aCanvas, int32_t aAngle, int32_t x, int32_t y, const QString& aText);

} // namespace vellumite
