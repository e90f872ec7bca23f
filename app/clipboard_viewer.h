#pragma once
// Announces every change of the system clipboard to its owner form, so that the
// form can enable pasting. The component follows the clipboard's change signal
// while it is active.

#include <QMetaObject>
#include <QObject>
#include <functional>

class QWidget;

namespace vellumite {

class TqzkClipboardViewer : public QObject {
    Q_OBJECT
public:
    // Only a form (a top-level widget) as owner initialises the component, active.
    // With another owner it stays inactive, and activating it raises an error.
    explicit TqzkClipboardViewer(QObject* AOwner);
    ~TqzkClipboardViewer() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // Called once the owner has loaded its stored properties: joins when active.
    void Loaded();
    void SetLoading(bool loading) { fLoading = loading; }

    std::function<void(QObject* Sender)> OnClipboardChanged;

private:
    void Attach();
    void Detach();
    void Hook();
    void Unhook();
    void ClipboardChanged();

    QWidget* fForm = nullptr;
    bool FActive = false;
    bool fLoading = false;
    QMetaObject::Connection fConnection;
};

} // namespace vellumite
