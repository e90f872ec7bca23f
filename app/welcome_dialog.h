#pragma once
// The welcome page shown at start (while the settings ask for it): links to the help,
// the manual and the maker's support pages, and the box that decides whether it is
// shown next time.

#include <QString>
#include <functional>

#include "app/rich_view_dialog.h"

class QCheckBox;
class QPushButton;

namespace vellumite {

class TAbstractWelcomeDialog : public TRichViewDialog {
    Q_OBJECT
public:
    explicit TAbstractWelcomeDialog(QWidget* aParent = nullptr);
    virtual void Initialize() {}

    QCheckBox* cbShowStartup = nullptr;
    QPushButton* btnClose = nullptr;
};

class TWelcomeForm : public TAbstractWelcomeDialog {
    Q_OBJECT
public:
    // The box shows the setting "show at start"; the dialog frees itself when closed
    // and writes the box back into the setting then.
    explicit TWelcomeForm(QWidget* aOwner = nullptr);
    ~TWelcomeForm() override;

    // What the "help" command opens: the program's help contents (the main window
    // sets it; none does nothing).
    static std::function<void()> OnShowHelp;
    // The page's markup.
    static QString WelcomeText();

    void ExecuteCommand(const QString& aCommand) override;
    void GetContent(QString& aText) override;
};

// Creates the welcome dialog owned by aOwner and shows it without blocking.
TWelcomeForm* ShowWelcome(QWidget* aOwner);

} // namespace vellumite
