#pragma once
// TProgressThreadEx: the worker behind long operations shown in a progress dialog.
// It reports a title and a percentage to the main thread (throttled: jumps of more
// than 4 points, more than 100 ms since the last report, or forced), runs its work
// in a guarded region that always ends with exactly one end state and text, and
// delivers both on the main thread.

#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/thread_ex.h"

namespace vellumite {

enum class TProgressThreadState { tfCompleted = 0, tfAbortedByUser = 1, tfError = 2 };
using enum TProgressThreadState;

class TProgressThreadEx;

using TNotifyProgressEvent =
    std::function<void(TProgressThreadEx* aSender, const QString& aProgressTitle, int32_t aProgressPercentage)>;
using TNotifyFinishedEvent =
    std::function<void(TProgressThreadEx* aSender, TProgressThreadState aFinishedState, const QString& aFinishedText)>;

class TProgressThreadEx : public TThreadEx {
public:
    using TThreadEx::TThreadEx;
    // Terminates, waits, and clears the keep-awake request of the destroying thread.
    ~TProgressThreadEx() override;

    // The inherited check, public: on the worker's own thread it also blocks while
    // the worker is paused.
    bool Terminated() { return TThreadEx::Terminated(); }
    // Ends the work as aborted by the user.
    [[noreturn]] void RaiseAborted();
    // Reports progress, throttled; the worker waits until the main thread has run
    // the report.
    void UpdateProgress(const QString& aTitle, int32_t aPercentage, bool aForce = false);
    // Subclasses set their own abort flag; the owner calls it together with
    // Terminate.
    virtual void Abort() {}

    const TNotifyFinishedEvent& OnFinished() const { return fOnFinished; }
    void SetOnFinished(TNotifyFinishedEvent aEvent) { fOnFinished = std::move(aEvent); }
    const TNotifyProgressEvent& OnProgress() const { return fOnProgress; }
    void SetOnProgress(TNotifyProgressEvent aEvent) { fOnProgress = std::move(aEvent); }

    TProgressThreadState FinishedState() const { return fFinishedState; }
    const QString& FinishedText() const { return fFinishedText; }

protected:
    // The guarded run.
    void Execute() final;
    // Terminated before it began to run: the end is reported as aborted by the user,
    // so whoever waits for the report is not left waiting.
    void EndWithoutRunning() final;
    // The subclass's work.
    virtual void DoExecute() = 0;

private:
    void Finish(TProgressThreadState aState, const QString& aText);
    void DoFinished();
    void DoProgress();

    TNotifyFinishedEvent fOnFinished;
    TNotifyProgressEvent fOnProgress;
    uint32_t fUpdateTime = 0;
    QString fProgressTitle;
    int32_t fProgressPercentage = 0;
    TProgressThreadState fFinishedState = tfCompleted;
    QString fFinishedText;
};

} // namespace vellumite
