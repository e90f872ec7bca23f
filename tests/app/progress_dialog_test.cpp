/*
 * Runs the progress dialog over workers that complete, fail or wait to be cancelled, and checks
 * its result, texts, bar, title and the begin and end calls its listeners get. Each test hands a
 * worker and the fixture's Progress to a dialog, then blocks in exec() or Run(). Whatever has to
 * be seen or pressed meanwhile is arranged beforehand through WhenReady(), whose timer fires
 * inside that blocking call. Workers are declared before their dialogs and so outlive them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>

#include "app/form_helpers.h"
#include "app/progress_dialog.h"
#include "app_test_support.h"
#include "fontdata/application_progress.h"
#include "foundation/progress_thread.h"

using namespace vellumite;

namespace {

// A worker that completes, fails, or works until it is cancelled.
class TTestWorker final : public TProgressThreadEx {
public:
    enum TMode { wmComplete, wmFail, wmUntilCancelled };
    explicit TTestWorker(TMode aMode) : TProgressThreadEx(QStringLiteral("TestWorker"), true, false), fMode(aMode) {}
    // Asks first and waits second: a wmUntilCancelled worker leaves its loop only when
    // Terminated() holds, so waiting alone could last forever. The wait belongs in this destructor
    // because DoExecute() uses fMode, which is gone once the destructor has finished.
    ~TTestWorker() override {
        Terminate();
        WaitFor();
    }
    // Only records the call. The loop in DoExecute() watches Terminated(), not this flag, so the
    // tests can check separately that the dialog called Abort().
    void Abort() override { Aborted = true; }
    std::atomic<bool> Aborted{false};

protected:
    void DoExecute() override {
        switch (fMode) {
        case wmComplete: return;
        case wmFail:
            UpdateProgress(QStringLiteral("Reading the pages"), 30, true);
            // The dialog is expected to show this message as its text, replacing the one reported
            // at 30 percent.
            throw Exception(QStringLiteral("The page image \"scan 3.png\" could not be read."));
        case wmUntilCancelled:
            // The tests wait for this text or for the value 25 to know that the worker has got as
            // far as its loop.
            UpdateProgress(QStringLiteral("Exporting the glyphs"), 25, true);
            while (!Terminated()) Sleep(2);
            // Ends the work as an abort instead of a normal return; the cancel test expects
            // tfAbortedByUser from it.
            RaiseAborted();
        }
    }

private:
    TMode fMode;
};

// Counts what the listeners of the application progress are told.
class TCounter : public IApplicationProcessListener {
public:
    void ProgressBegin(TApplicationProgress*) override { ++Begins; }
    void ProgressEnd(TApplicationProgress*) override { ++Ends; }
    void ProgressChanged(TApplicationProgress*, const QString&, int32_t) override { ++Changes; }
    void ProgressStateChanged(TApplicationProgress*, TApplicationProgressState aState) override { LastState = aState; }
    int Begins = 0, Ends = 0, Changes = 0;
    TApplicationProgressState LastState = apsNormal;
};

// Runs `aAct` once, on the dialog's own event loop, as soon as `aReady` holds.
void WhenReady(QDialog& aDialog, std::function<bool()> aReady, std::function<void()> aAct) {
    // The dialog owns the timer, so no tick can come after the dialog is gone.
    auto* timer = new QTimer(&aDialog);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // Captures by value, because the parameters no longer exist when the timer fires. What the
    // callers' own lambdas capture by reference must live until exec() or Run() returns.
    QObject::connect(timer, &QTimer::timeout, &aDialog, [=] {
        if (aReady()) {
            // Stopped before acting, since aAct may process events itself and another tick would
            // then run it a second time.
            timer->stop();
            aAct();
        } else if (started->elapsed() > 60000) {
            timer->stop();
            ADD_FAILURE() << "the dialog never reached the awaited state";
            // Acts even after the timeout, because aAct is what closes the dialog; without it the
            // test could hang in exec() instead of reporting the failure.
            aAct();
        }
    });
    timer->start(5);
}

// Counts the times a widget is shown.
class TShowCount : public QObject {
public:
    explicit TShowCount(QWidget& aWidget) { aWidget.installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* aEvent) override {
        if (aEvent->type() == QEvent::Show) ++Count;
        // Returning false passes the event on, so counting does not change how the widget behaves.
        return false;
    }
};

class ProgressDialogTest : public WidgetTest {
protected:
    TApplicationProgress Progress;
    TCounter Counter;
    // The counter is one listener, so a count of 1 means that no dialog is registered and 2 means
    // that one is.
    void SetUp() override { Progress.AddListener(&Counter); }
    // Counter is destroyed before Progress, so it is taken off the list while both still exist.
    void TearDown() override { Progress.RemoveListener(&Counter); }
};

} // namespace

TEST_F(ProgressDialogTest, AWorkerThatCompletesClosesTheDialogWithOK) {
    TTestWorker worker(TTestWorker::wmComplete);
    int result;
    {
        TProgressDialog dialog(nullptr, &Progress, &worker);
        dialog.setWindowTitle("Exporting Font");
        result = dialog.exec();
        EXPECT_EQ(Progress.ListenerCount(), 2);
    }
    EXPECT_EQ(result, mrOK);
    EXPECT_EQ(Counter.Begins, 1);
    EXPECT_EQ(Counter.Ends, 1);
    EXPECT_FALSE(Progress.InProgress());
    EXPECT_EQ(Progress.ListenerCount(), 1);  // the dialog left
    // The worker outlives the dialog, so both handlers must be empty again or a late call could
    // reach a destroyed dialog.
    EXPECT_FALSE(worker.OnFinished());
    EXPECT_FALSE(worker.OnProgress());
}

TEST_F(ProgressDialogTest, CancellingWaitsForTheWorkerAndClosesWithCancel) {
    TTestWorker worker(TTestWorker::wmUntilCancelled);
    TProgressDialog dialog(nullptr, &Progress, &worker);
    dialog.setWindowTitle("Exporting Font");
    QString cancelling;
    bool stillOpenAfterClose = false, secondPressPossible = true;
    WhenReady(
        dialog, [&] { return dialog.lblAction->text() == "Exporting the glyphs"; },
        [&] {
            EXPECT_EQ(dialog.ProgressBar1->value(), 25);
            SaveArtefact(dialog, "progress_dialog_running");
            // The system's close does nothing while the work runs.
            dialog.close();
            stillOpenAfterClose = dialog.isVisible();
            QTest::keyClick(&dialog, Qt::Key_Escape);  // presses Cancel
            // Copied at once, while the dialog is still waiting for the worker; after exec() the
            // label and the button may have changed.
            cancelling = dialog.lblAction->text();
            secondPressPossible = dialog.Button->isEnabled();
            SaveArtefact(dialog, "progress_dialog_cancelling");
        });
    EXPECT_EQ(dialog.exec(), mrCancel);
    EXPECT_TRUE(stillOpenAfterClose);
    EXPECT_EQ(cancelling, "Cancelling...");
    EXPECT_FALSE(secondPressPossible);
    EXPECT_TRUE(worker.Aborted);
    EXPECT_EQ(worker.FinishedState(), tfAbortedByUser);
    EXPECT_EQ(Counter.Begins, 1);
    EXPECT_EQ(Counter.Ends, 1);
}

TEST_F(ProgressDialogTest, AFailureStaysOnScreenUntilClosed) {
    TTestWorker worker(TTestWorker::wmFail);
    TProgressDialog dialog(nullptr, &Progress, &worker);
    dialog.setWindowTitle("Exporting Font");
    QString label, closing;
    int bar = -1;
    TApplicationProgressState state = apsNormal;
    WhenReady(
        dialog, [&] { return dialog.Button->text() == "&Close"; },
        [&] {
            label = dialog.lblAction->text();
            bar = dialog.ProgressBar1->value();
            state = dialog.BarState();
            EXPECT_TRUE(dialog.Button->isEnabled());
            SaveArtefact(dialog, "progress_dialog_failed");
            dialog.Button->click();
            closing = dialog.lblAction->text();
        });
    EXPECT_EQ(dialog.exec(), mrClose);
    EXPECT_EQ(label, "The page image \"scan 3.png\" could not be read.");
    // The worker reported only 30, so the full bar comes from the handling of the failure.
    EXPECT_EQ(bar, 100);
    EXPECT_EQ(state, apsError);
    EXPECT_EQ(Counter.LastState, apsError);  // the task bar turns red as well
    // Pressing Close sets the same text as cancelling does, yet the result is mrClose.
    EXPECT_EQ(closing, "Cancelling...");
    EXPECT_EQ(Counter.Begins, 1);
    EXPECT_EQ(Counter.Ends, 1);
}

TEST_F(ProgressDialogTest, TheTitleCanCarryThePercentage) {
    TTestWorker worker(TTestWorker::wmUntilCancelled);
    TProgressDialog dialog(nullptr, &Progress, &worker);
    dialog.setWindowTitle("Exporting Font");
    dialog.SetCaptionProgress(true);
    QString withPercentage, afterwards;
    WhenReady(
        dialog, [&] { return dialog.ProgressBar1->value() == 25; },
        [&] {
            withPercentage = dialog.windowTitle();
            dialog.SetCaptionProgress(false);
            // With the option off, going to 60 must leave the title alone. The percentage already
            // there is not removed either, so the title still ends in 25%.
            Progress.SetProgress("Exporting the glyphs", 60);
            afterwards = dialog.windowTitle();
            dialog.Button->click();
        });
    dialog.exec();
    EXPECT_EQ(withPercentage, "Exporting Font (25%)");
    EXPECT_EQ(afterwards, "Exporting Font (25%)");
}

TEST_F(ProgressDialogTest, ABracketTheCallerOpenedIsLeftToIt) {
    Progress.BeginProgress();
    TTestWorker worker(TTestWorker::wmComplete);
    {
        TProgressDialog dialog(nullptr, &Progress, &worker);
        // Set before exec(), so that the dialog sends neither a begin nor an end of its own. The
        // single begin counted below is the caller's.
        dialog.AlreadyInProgress = true;
        EXPECT_EQ(dialog.exec(), mrOK);
    }
    EXPECT_TRUE(Progress.InProgress());
    EXPECT_EQ(Counter.Begins, 1);
    EXPECT_EQ(Counter.Ends, 0);
    Progress.EndProgress();
}

// Run() with a wait: work that ends well within it shows no window at all; a failure is
// shown whenever it comes; work still going when the wait is over shows the window.
TEST_F(ProgressDialogTest, RunShowsTheWindowOnlyForLongWorkOrAFailure) {
    {
        TTestWorker worker(TTestWorker::wmComplete);
        TProgressDialog dialog(nullptr, &Progress, &worker);
        dialog.setWindowTitle("Exporting Font");
        // Far longer than this work takes, so the wait cannot run out and show the window.
        dialog.ShowAfterMs = 60000;
        const TShowCount shown(dialog);
        EXPECT_EQ(dialog.Run(), mrOK);
        EXPECT_EQ(shown.Count, 0);
        EXPECT_EQ(worker.FinishedState(), tfCompleted);
    }
    EXPECT_EQ(Counter.Begins, 1);
    EXPECT_EQ(Counter.Ends, 1);
    {
        TTestWorker worker(TTestWorker::wmFail);
        TProgressDialog dialog(nullptr, &Progress, &worker);
        dialog.setWindowTitle("Exporting Font");
        // The same long wait as above, so a window that appears early can only be due to the
        // failure.
        dialog.ShowAfterMs = 60000;
        const TShowCount shown(dialog);
        QString label;
        WhenReady(
            dialog, [&] { return dialog.isVisible() && dialog.Button->text() == "&Close"; },
            [&] {
                label = dialog.lblAction->text();
                dialog.Button->click();
            });
        EXPECT_EQ(dialog.Run(), mrClose);
        EXPECT_EQ(shown.Count, 1);
        EXPECT_EQ(label, "The page image \"scan 3.png\" could not be read.");
    }
    {
        TTestWorker worker(TTestWorker::wmUntilCancelled);
        TProgressDialog dialog(nullptr, &Progress, &worker);
        dialog.setWindowTitle("Exporting Font");
        // This worker never ends by itself, so the short wait is certain to run out.
        dialog.ShowAfterMs = 20;
        const TShowCount shown(dialog);
        WhenReady(
            dialog, [&] { return dialog.isVisible() && dialog.lblAction->text() == "Exporting the glyphs"; },
            [&] { dialog.Button->click(); });
        EXPECT_EQ(dialog.Run(), mrCancel);
        EXPECT_EQ(shown.Count, 1);
        EXPECT_TRUE(worker.Aborted);
    }
    // The counts add up over the three blocks: one begin and one end for each run, whether or not
    // its window was shown.
    EXPECT_EQ(Counter.Begins, 3);
    EXPECT_EQ(Counter.Ends, 3);
}
