/*
 * Runs a worker's DoExecute and reports its progress and its end to handlers through Synchronize.
 * Execute turns the way the work ended into a state and a text, which Finish stores for
 * DoFinished. Progress reports are thinned out so that frequent calls do not flood the handler.
 */
#include "foundation/progress_thread.h"

#include <cstdlib>

#include "platform/datetime.h"
#include "platform/threads.h"

namespace vellumite {

// Waits for the worker before the members it uses are destroyed.
TProgressThreadEx::~TProgressThreadEx() {
    Terminate();
    WaitFor();
    SetThreadExecutionState(ES_CONTINUOUS);
}

void TProgressThreadEx::RaiseAborted() { throw EProgressThreadAborted(QString()); }

void TProgressThreadEx::Execute() {
    try {
        DoExecute();
        Finish(tfCompleted, QString());
    } catch (const EProgressThreadAborted&) {
        // Caught separately, so that a cancellation is not sent to the crash report hook.
        Finish(tfAbortedByUser, QString());
    } catch (const Exception& e) {
        TCrashReportHooks::HandleContinuable(std::current_exception());
        Finish(tfError, e.Message());
    }
}

void TProgressThreadEx::EndWithoutRunning() { Finish(tfAbortedByUser, QString()); }

void TProgressThreadEx::Finish(TProgressThreadState aState, const QString& aText) {
    fFinishedState = aState;
    fFinishedText = aText;
    Synchronize([this] { DoFinished(); }, QStringLiteral("DoFinished"));
}

void TProgressThreadEx::DoFinished() {
    if (fOnFinished) fOnFinished(this, fFinishedState, fFinishedText);
}

void TProgressThreadEx::UpdateProgress(const QString& aTitle, int32_t aPercentage, bool aForce) {
    bool report = aForce;
    // After a report at 40, a call with 45 reports at once, while 44 must wait until over 100 ms
    // have passed.
    if (!report && std::abs(static_cast<int64_t>(fProgressPercentage) - aPercentage) > 4) report = true;
    if (!report) {
        const uint32_t now = GetTickCount();
        // Unsigned difference: the counter's wrap does no harm.
        if (static_cast<uint32_t>(now - fUpdateTime) > 100) {
            fUpdateTime = now;
            // The system must not sleep while the work goes on.
            SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
            report = true;
        }
    }
    if (!report) return;
    fProgressTitle = aTitle;
    fProgressPercentage = aPercentage;
    Synchronize([this] { DoProgress(); }, QStringLiteral("DoProgress"));
    // Taken again after the handler, so its own running time does not count towards the pause.
    fUpdateTime = GetTickCount();
}

void TProgressThreadEx::DoProgress() {
    // A cancelled worker's late reports do not reach the dialog.
    if (fOnProgress && !Terminated()) fOnProgress(this, fProgressTitle, fProgressPercentage);
}

} // namespace vellumite
