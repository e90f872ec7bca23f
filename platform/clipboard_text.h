#pragma once
// The system clipboard's text, for engine code that copies and pastes text. The
// clipboard exists only while the process runs a Qt GUI application: without one
// nothing is on it and setting it does nothing.

#include <QString>

namespace vellumite {

// The clipboard holds text (empty text counts as none).
bool ClipboardHasText();
QString ClipboardText();
void SetClipboardText(const QString& aText);

} // namespace vellumite
