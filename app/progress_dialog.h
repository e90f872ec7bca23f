#pragma once
// The modal dialog under which the program runs a long piece of work: it starts the
// worker when shown, shows its action text and percentage, lets the user cancel, and
// closes with mrOK when the work is done. Progress goes through the application
// progress object, which the dialog itself listens to, so the task bar shows the
// same. A failure stays on screen with its text and the button "&Close".
//
// The caller: create the worker suspended, then the dialog with the application
// progress object and the worker, set the title, exec() (or Run(), which may wait
// before showing the window); only mrOK means the work is done. Free the dialog, then
// the worker.

#include <QDialog>
#include <QString>

#include "fontdata/application_progress.h"

class QEventLoop;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vellumite {

class TProgressThreadEx;
enum class TProgressThreadState;

// Colours the bar for the state of the work (normal, paused, failed).
void SetProgressBarState(QProgressBar* aBar, TApplicationProgressState aState);

class TProgressDialog : public QDialog, public IApplicationProcessListener {
    Q_OBJECT
public:
    TProgressDialog(QWidget* AOwner, TApplicationProgress* aApplicationProgress, TProgressThreadEx* aProgressThread);
    ~TProgressDialog() override;

    TProgressThreadEx* Thread() const { return fThread; }
    bool CaptionProgress() const { return fCaptionProgress; }
    // With the percentage in the title: "%s (%d%%)" over the title as it is now.
    void SetCaptionProgress(bool aValue);
    // The caller opened the progress bracket itself: the dialog neither opens nor
    // closes it.
    bool AlreadyInProgress = false;

    // How the bar shows the state of the work.
    TApplicationProgressState BarState() const { return fBarState; }

    // Run() shows the window only when the work takes longer than this (milliseconds;
    // 0: at once), so that short work does not flash an empty window. A failure is
    // always shown.
    int ShowAfterMs = 0;
    // Starts the work, waits up to ShowAfterMs for it to end (the person's input waits
    // too, as under the modal window), then exec() unless it ended well or was
    // cancelled; the result as exec() gives it.
    int Run();

    QFrame* Bevel2;
    QFrame* Bevel1;
    QPushButton* Button;
    QLabel* lblAction;
    QProgressBar* ProgressBar1;

    // The listener's side.
    void ProgressBegin(TApplicationProgress* Sender) override;
    void ProgressEnd(TApplicationProgress* Sender) override;
    void ProgressChanged(TApplicationProgress* Sender, const QString& aAction, int32_t aProgress) override;
    void ProgressStateChanged(TApplicationProgress* Sender, TApplicationProgressState aState) override;

public Q_SLOTS:
    // Esc presses the button while it can be pressed; nothing else closes the dialog.
    void reject() override;
    void done(int aResult) override;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    // Begins the progress bracket and starts the worker, once.
    void StartWork();
    void ButtonClick();
    void ThreadProgress(const QString& aTitle, int32_t aPercentage);
    void ThreadFinished(TProgressThreadState aState, const QString& aText);
    void SetBarState(TApplicationProgressState aState);
    bool CanClose(int aResult) const;

    bool fButtonClicked = false;
    bool fCaptionProgress = false;
    QString fOrgCaption;
    TApplicationProgress* fApplicationProgress;
    TProgressThreadEx* fThread;
    bool fInProgress = false;
    bool fStarted = false;
    // The worker's end has been reported.
    bool fFinished = false;
    TProgressThreadState fFinishedState{};
    // The loop Run() waits in before the window shows.
    QEventLoop* fWaitLoop = nullptr;
    // The result the button closes with (none until the work fails).
    int fButtonResult = 0;
    TApplicationProgressState fBarState = apsNormal;
};

} // namespace vellumite
