/*
 * Passes the clipboard's change signal on to a handler, provided the owner is a top-level window.
 * While fLoading is set, SetActive only records the wish; Loaded clears the flag and connects if
 * asked to, and later calls take effect at once.
 */
#include "app/clipboard_viewer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include "platform/exception.h"

namespace vellumite {

TqzkClipboardViewer::TqzkClipboardViewer(QObject* AOwner) : QObject(AOwner) {
    auto* widget = qobject_cast<QWidget*>(AOwner);
    if (widget && widget->isWindow()) {
        fForm = widget;
        FActive = true;
    }
}

TqzkClipboardViewer::~TqzkClipboardViewer() {
    Unhook();
}

void TqzkClipboardViewer::SetActive(bool Value) {
    FActive = Value;
    if (fLoading) return;
    if (Value) Attach();
    else Detach();
}

void TqzkClipboardViewer::Loaded() {
    fLoading = false;
    if (FActive) Attach();
}

void TqzkClipboardViewer::Attach() { Hook(); }

void TqzkClipboardViewer::Detach() { Unhook(); }

void TqzkClipboardViewer::Hook() {
    if (!fForm)
        throw Exception(QStringLiteral("Can't attach TqzkClipboardViewer component to something else than a TForm."));
    // A second connection would call the handler twice for each change.
    if (fConnection) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    fConnection = connect(clipboard, &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
}

void TqzkClipboardViewer::Unhook() {
    if (fConnection) {
        disconnect(fConnection);
        // Emptied so that a later Hook connects again.
        fConnection = {};
    }
}

void TqzkClipboardViewer::ClipboardChanged() {
    if (OnClipboardChanged) OnClipboardChanged(this);
}

} // namespace vellumite
