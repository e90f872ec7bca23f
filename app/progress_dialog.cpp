/*
 * Ties a suspended worker to a modal dialog by two callbacks and a progress object. StartWork,
 * reached from Run or from showEvent, opens the progress bracket, sets the callbacks and resumes
 * the worker. Its reports go to the progress object, and the listener methods then write them to
 * the label and the bar. ThreadFinished turns the end state into a result or a failure display;
 * done() closes the dialog if CanClose agrees, and ends the bracket first.
 */
#include "app/progress_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/form_helpers.h"
#include "foundation/progress_thread.h"
#include "platform/format.h"
#include "platform/threads.h"

namespace vellumite {

namespace {

QFrame* Bevel(QWidget* aParent) {
    auto* frame = new QFrame(aParent);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

} // namespace

TProgressDialog::TProgressDialog(QWidget* AOwner, TApplicationProgress* aApplicationProgress,
                                 TProgressThreadEx* aProgressThread)
    : QDialog(AOwner), fApplicationProgress(aApplicationProgress), fThread(aProgressThread) {
    ApplyFormFont(this);
    setWindowTitle(QStringLiteral("Progress"));
    // A title bar without buttons: only the button below ends the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    Bevel2 = Bevel(this);
    Bevel1 = Bevel(this);
    lblAction = new QLabel(QStringLiteral("Message"), Bevel2);
    // Action text containing markup characters is shown literally.
    lblAction->setTextFormat(Qt::PlainText);
    lblAction->setWordWrap(true);
    lblAction->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Room for three lines of action text, about sixty characters wide.
    lblAction->setMinimumSize(fontMetrics().averageCharWidth() * 60, fontMetrics().lineSpacing() * 3);
    ProgressBar1 = new QProgressBar(Bevel1);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Button = new QPushButton(QStringLiteral("&Cancel"), this);
    // Otherwise Enter would press Cancel.
    Button->setAutoDefault(false);
    connect(Button, &QPushButton::clicked, this, [this] { ButtonClick(); });

    auto* top = new QVBoxLayout(Bevel2);
    top->addWidget(lblAction);
    auto* bar = new QVBoxLayout(Bevel1);
    bar->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Bevel2, 1);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);

    // Comes last because the listener methods write to the label and bar created above.
    if (fApplicationProgress) fApplicationProgress->AddListener(this);
}

// The worker's callbacks capture this dialog, so they are cleared here; the worker must still
// exist at this point.
TProgressDialog::~TProgressDialog() {
    if (fApplicationProgress) fApplicationProgress->RemoveListener(this);
    if (fThread) {
        fThread->SetOnFinished(nullptr);
        fThread->SetOnProgress(nullptr);
    }
}

// The title is captured when the option is switched on and each report rebuilds the caption from
// it: "Progress" at 40 becomes "Progress (40%)".
void TProgressDialog::SetCaptionProgress(bool aValue) {
    if (aValue == fCaptionProgress) return;
    fCaptionProgress = aValue;
    if (aValue) fOrgCaption = windowTitle();
}

void TProgressDialog::showEvent(QShowEvent* aEvent) {
    QDialog::showEvent(aEvent);
    StartWork();
}

// With ShowAfterMs at 300, work that completes after 120 ms returns its result without a window;
// work still running at 300 ms goes on to exec(), where showEvent finds it already started.
int TProgressDialog::Run() {
    if (ShowAfterMs > 0 && !fStarted) {
        StartWork();
        if (!fFinished) {
            QEventLoop wait;
            fWaitLoop = &wait;
            // The loop is the timer's context object, so a timeout still pending when the work
            // ends early dies with the loop.
            QTimer::singleShot(ShowAfterMs, &wait, &QEventLoop::quit);
            QApplication::setOverrideCursor(Qt::BusyCursor);
            wait.exec(QEventLoop::ExcludeUserInputEvents);
            QApplication::restoreOverrideCursor();
            fWaitLoop = nullptr;
        }
        // Ended well or cancelled: done() has set the result, and nothing was shown.
        if (fFinished && fFinishedState != tfError) return result();
    }
    return exec();
}

void TProgressDialog::StartWork() {
    if (fStarted) return;
    fStarted = true;
    // The bracket opens before the worker resumes, since ThreadProgress drops reports outside one.
    // fInProgress marks it as the dialog's own, for done() to end.
    if (!AlreadyInProgress && fApplicationProgress) {
        fApplicationProgress->BeginProgress();
        fInProgress = true;
    }
    if (!fThread) return;
    // Both callbacks are in place before Resume, so that even a very short run reports its end.
    fThread->SetOnFinished([this](TProgressThreadEx*, TProgressThreadState aState, const QString& aText) {
        ThreadFinished(aState, aText);
    });
    fThread->SetOnProgress([this](TProgressThreadEx*, const QString& aTitle, int32_t aPercentage) {
        ThreadProgress(aTitle, aPercentage);
    });
    // The work (and the helper threads it spreads over the processors) runs below this
    // thread, so the dialog and its Cancel answer at once on a busy machine.
    SetThreadPriority(fThread->ThreadId(), TThreadPriority::tpLower);
    fThread->Resume();
}

void TProgressDialog::ThreadProgress(const QString& aTitle, int32_t aPercentage) {
    if (fApplicationProgress && fApplicationProgress->InProgress()) fApplicationProgress->SetProgress(aTitle, aPercentage);
}

void TProgressDialog::ThreadFinished(TProgressThreadState aState, const QString& aText) {
    fFinished = true;
    fFinishedState = aState;
    // Run()'s wait only returns after this handler has finished, so the result set by done() below
    // is there for it to read.
    if (fWaitLoop) fWaitLoop->quit();
    switch (aState) {
    case tfCompleted: done(mrOK); break;
    case tfAbortedByUser:
        // CanClose refuses mrCancel without this flag, also when the abort did not come from the
        // button.
        fButtonClicked = true;
        done(mrCancel);
        break;
    case tfError:
        if (fApplicationProgress && fApplicationProgress->InProgress()) {
            fApplicationProgress->SetProgress(aText, 100);
            fApplicationProgress->SetProgressState(apsError);
        } else {
            // Nobody else shows it: the dialog does.
            ProgressChanged(fApplicationProgress, aText, 100);
            ProgressStateChanged(fApplicationProgress, apsError);
        }
        Button->setText(QStringLiteral("&Close"));
        // From now on the button closes the dialog instead of cancelling the work.
        fButtonResult = mrClose;
        Button->setEnabled(true);
        Button->setVisible(true);
        Button->setFocus();
        break;
    }
}

// While the work runs, a press only asks the worker to stop and the dialog stays open until the
// end report; after a failure it closes at once with mrClose.
void TProgressDialog::ButtonClick() {
    fButtonClicked = true;
    Button->setEnabled(false);
    if (fThread) {
        fThread->Abort();
        // Its end report (aborted, also when it had not begun to run) closes the dialog.
        fThread->Terminate();
    }
    lblAction->setText(QStringLiteral("Cancelling..."));
    if (fButtonResult == mrClose) done(mrClose);
}

// The base class is not called: Esc takes the button's path, and does nothing once a press has
// disabled it.
void TProgressDialog::reject() {
    if (Button->isEnabled() && Button->isVisible()) Button->click();
}

bool TProgressDialog::CanClose(int aResult) const { return aResult == mrOK || fButtonClicked; }

void TProgressDialog::closeEvent(QCloseEvent* aEvent) {
    // The system's close (Alt+F4) is refused while the work runs.
    if (!CanClose(result())) aEvent->ignore();
    else QDialog::closeEvent(aEvent);
}

// A refused result changes nothing. The flag is cleared before EndProgress, so a repeated call
// cannot end the bracket twice.
void TProgressDialog::done(int aResult) {
    if (!CanClose(aResult)) return;
    if (!AlreadyInProgress && fInProgress && fApplicationProgress) {
        fInProgress = false;
        fApplicationProgress->EndProgress();
    }
    QDialog::done(aResult);
}

void SetProgressBarState(QProgressBar* aBar, TApplicationProgressState aState) {
    // Starting from the application's palette lets the normal state remove an earlier colour.
    QPalette palette = QApplication::palette(aBar);
    switch (aState) {
    case apsNormal: break;
    case apsPause: palette.setColor(QPalette::Highlight, QColor(0xDA, 0xA5, 0x20)); break;
    case apsError: palette.setColor(QPalette::Highlight, QColor(0xC8, 0x28, 0x28)); break;
    }
    aBar->setPalette(palette);
}

void TProgressDialog::SetBarState(TApplicationProgressState aState) {
    fBarState = aState;
    SetProgressBarState(ProgressBar1, aState);
}

void TProgressDialog::ProgressBegin(TApplicationProgress*) {
    SetBarState(apsNormal);
    ProgressBar1->setValue(0);
    lblAction->clear();
    setCursor(Qt::BusyCursor);
}

void TProgressDialog::ProgressEnd(TApplicationProgress*) {}

void TProgressDialog::ProgressChanged(TApplicationProgress*, const QString& aAction, int32_t aProgress) {
    lblAction->setText(aAction);
    // QProgressBar ignores values outside its range, so 130 is drawn as 100.
    ProgressBar1->setValue(qBound(0, aProgress, 100));
    if (fCaptionProgress) setWindowTitle(Format(QStringLiteral("%s (%d%%)"), {fOrgCaption, aProgress}));
}

void TProgressDialog::ProgressStateChanged(TApplicationProgress*, TApplicationProgressState aState) {
    switch (aState) {
    case apsNormal:
        SetBarState(aState);
        setCursor(Qt::BusyCursor);
        break;
    case apsPause:
    case apsError:
        SetBarState(aState);
        // Paused or failed work no longer counts as busy.
        unsetCursor();
        break;
    }
}

} // namespace vellumite
