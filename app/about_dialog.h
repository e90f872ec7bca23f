#pragma once
// The about dialog: the program's name, version, copyright and the maker's web
// address, an acknowledgement text given by the caller, the operating system and the
// physical memory.

#include <QDialog>
#include <QString>

#include "foundation/file_version.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace vellumite {

class THeaderImage;

// "Version %d.%d.%d.%d (%s)" of a file version, for this 64-bit program.
QString AboutVersionText(const TFixedFileVersion& aVersion);
// The operating system as the about dialog names it.
QString OperatingSystemText();

class TAbstractAboutDialog : public QDialog {
    Q_OBJECT
public:
    // What the Close button ends the dialog with.
    static constexpr int CloseResult = 11;

    explicit TAbstractAboutDialog(const QString& aCredits, QWidget* aParent = nullptr);

    // Shows a dialog of class T with the credits modally, then frees it.
    template <class T>
    static int ShowModalEx(const QString& aCredits, QWidget* aParent = nullptr) {
        T dialog(aCredits, aParent);
        return dialog.exec();
    }

    QWidget* pnlBackground = nullptr;
    THeaderImage* imgHeader = nullptr;
    QLabel* lblAppName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* llblDomainName = nullptr;
    QScrollArea* pnlCredits = nullptr;
    QLabel* imgCredits = nullptr;
    QLabel* lblWinVersion = nullptr;
    QLabel* lblMemAvailable = nullptr;
    QLabel* lblMemory = nullptr;
    QPushButton* btnClose = nullptr;

    const QString& Credits() const { return fCredits; }

protected:
    // Esc ends the dialog as Close does.
    void reject() override { done(CloseResult); }

private:
    void llblDomainNameClick();

    QString fCredits;
};

class TAboutDialog : public TAbstractAboutDialog {
    Q_OBJECT
public:
    using TAbstractAboutDialog::TAbstractAboutDialog;
    // The about dialog with the acknowledgement the Help menu gives.
    static int ShowModalEx(const QString& aCredits, QWidget* aParent = nullptr) {
        return TAbstractAboutDialog::ShowModalEx<TAboutDialog>(aCredits, aParent);
    }
};

} // namespace vellumite
