/*
 * Reads and writes plain text on the system clipboard. Without a GUI application object there is
 * no clipboard to reach, so reads give an empty string and writes are dropped.
 */
#include "platform/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vellumite {

namespace {
QClipboard* SystemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
} // namespace

bool ClipboardHasText()
{
    return !ClipboardText().isEmpty();
}

QString ClipboardText()
{
    const QClipboard* clipboard = SystemClipboard();
    return clipboard ? clipboard->text() : QString();
}

void SetClipboardText(const QString& aText)
{
    if (QClipboard* clipboard = SystemClipboard())
        clipboard->setText(aText);
}

} // namespace vellumite
