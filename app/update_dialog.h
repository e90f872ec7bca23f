#pragma once
// The software-update dialog: the check (at start in the background, or when the
// user asks), the update notes or a message, and links to what the notes offer.
//
// The check runs on a worker thread; the dialog shows "Connecting to update server"
// and then "Checking for new versions" with a moving bar, and Cancel ends it. In the
// background the dialog stays hidden unless the server reports an update. An
// installer link of the notes opens the installer's download address in the browser:
// the program never downloads or starts anything itself.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "foundation/software_update.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace vellumite {

class THeaderImage;
class TRichView;

// What decides the dialog's face.
struct TUpdateFormState {
    bool InBackground = false;  // the check was started silently
    bool StatusShown = false;   // the notes or a message are on the page
    bool HasUpdates = false;    // the server reported an update
};
struct TUpdateFormView {
    int Page = 0;            // 0 the check, 1 the notes or a message
    QString CancelCaption;   // "&Cancel" while checking, then "&Close"
    bool Visible = true;     // a background check shows itself only for an update
};
TUpdateFormView UpdateFormView(const TUpdateFormState& aState);

// The message of a failed check in the bracket markup, with the error in it (its
// brackets made round, so the error cannot add markup).
QString UpdateCheckFailedText(const QString& aError);

class TUpdateForm : public QDialog {
    Q_OBJECT
public:
    // What the dialog ends with: Cancel or Close.
    static constexpr int mrAbort = 3;

    explicit TUpdateForm(QWidget* aOwner = nullptr);
    ~TUpdateForm() override;

    // Frees the dialog kept from an earlier call, makes a new one owned by aOwner and
    // keeps it. In the background it starts the silent check and returns, the dialog
    // hidden; otherwise it checks with the dialog shown modally, then frees it.
    static void CreateFormEx(QWidget* aOwner, bool aInBackground);
    // Frees the kept dialog.
    static void FreeFormEx();
    // The kept dialog (none when there is none).
    static TUpdateForm* Current();

    void StartBackgroundCheck();
    int CheckInteractive();

    // Shows a text of the bracket markup on the notes page.
    void ShowStatus(const QString& aText);
    // A followed link of the notes, by its number.
    void rvContentJump(int aJump);

    const TUpdateFormState& State() const { return fState; }
    const TUpdateInfo* UpdateInfo() const { return fUpdateInfo.get(); }
    const QStringList& URLs() const { return fURLs; }
    bool CheckRunning() const { return fThread != nullptr; }

    THeaderImage* Panel1 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QLabel* lblCheckStatus = nullptr;
    QProgressBar* pbCheckProgress = nullptr;
    TRichView* rvContent = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent* aEvent) override;
    void reject() override;

private:
    void StartCheck();
    void CheckFinished();
    void btnCancelClick();
    void StopCheck();
    void UpdateView();

    TUpdateFormState fState;
    std::unique_ptr<TUpdateInfo> fUpdateInfo;
    QStringList fURLs;
    TUpdateRegistry fRegSettings;
    QString fStatusText;
    std::unique_ptr<TUpdateCheckThread> fThread;
    bool fClosing = false;
};

// The product's own dialog: the same with the product's header picture.
class TUpdateFormVY : public TUpdateForm {
    Q_OBJECT
public:
    using TUpdateForm::TUpdateForm;
};

} // namespace vellumite
