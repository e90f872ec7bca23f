#pragma once
// The program's help: the user manual's HTML pages, opened in the desktop's browser.
// F1, Help > Contents and every dialog's Help button open the page that belongs to
// where the user is: the dialog in front, or else the main window's step.

#include <QString>

class QWidget;

namespace vellumite {

// The manual's page (a file name in the help folder) for a window: the first dialog
// of a kind the manual describes, from aWindow up through its parents, or else the
// page of the main window's step (0, 1 or 2; any other number: the contents).
QString HelpPageFor(const QWidget* aWindow, int aStep);

// Opens aPage of the manual with the desktop's handler of file addresses. When the
// manual is missing or cannot be opened, a message over aParent says which file and why;
// false then.
bool ShowHelpPage(QWidget* aParent, const QString& aPage);

} // namespace vellumite
