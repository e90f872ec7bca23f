/*
 * Passes the progress of one long operation at a time to registered listeners, synchronously on
 * the main thread. BeginProgress opens the bracket, SetProgress and SetProgressState need it open,
 * and EndProgress closes it. The last action and percentage are kept to drop repeated reports and
 * to let a bare percentage reuse the action.
 */
#include "fontdata/application_progress.h"

#include <algorithm>

#include "platform/mainthread.h"

namespace vellumite {

TApplicationProgress::TApplicationProgress() = default;

TApplicationProgress::~TApplicationProgress() {
    CheckCondition(fListeners.empty(), QStringLiteral("Not all application progress listeners have unregistered themselves!"));
}

void TApplicationProgress::CheckMainThread() const {
    if (!TMainThreadQueue::IsMainThread())
        RaiseError(QStringLiteral("ApplicationProgress not updated from VCL context! Make sure you synchronize!!"));
}

void TApplicationProgress::CheckInProgress() const {
    if (!fInProgress) RaiseError(QStringLiteral("Not in Begin/EndProgress!"));
}

void TApplicationProgress::BeginProgress() {
    BeginProgress({tplTaskbar, tplStatusbar, tplProgressForm, tplCustom1, tplCustom2, tplCustom3});
}

void TApplicationProgress::BeginProgress(TApplicationProgresssLocations aLocations) {
    fLocations = aLocations;
    // After this reset, a first report of an empty action at 0 counts as a repeat and reaches no
    // listener.
    fProgress = 0;
    fLastAction.clear();
    LogMessage(QStringLiteral("BeginProgress"));
    CheckMainThread();
    if (fInProgress) RaiseError(QStringLiteral("Cannot nest Begin/EndProgress calls!"));
    // Set before the listeners are told, so one may already report progress from ProgressBegin.
    fInProgress = true;
    // The index and size are evaluated at each step, since a listener that registers or leaves
    // here would invalidate vector iterators.
    for (size_t i = 0; i < fListeners.size(); ++i) fListeners[i]->ProgressBegin(this);
}

void TApplicationProgress::EndProgress() {
    LogMessage(QStringLiteral("EndProgress"));
    CheckMainThread();
    CheckInProgress();
    for (size_t i = 0; i < fListeners.size(); ++i) fListeners[i]->ProgressEnd(this);
    // Cleared last, so listeners still see the bracket open during ProgressEnd.
    fInProgress = false;
}

void TApplicationProgress::SetProgress(const QString& aAction, int32_t aProgress) {
    if (aAction == fLastAction && aProgress == fProgress) return;
    LogMessage(QStringLiteral("SetProgress (A: %s, P: %d)"), {aAction, aProgress});
    CheckMainThread();
    CheckInProgress();
    // Stored before the listeners are told, so one that repeats the same report from its callback
    // returns at once instead of recursing.
    fLastAction = aAction;
    fProgress = aProgress;
    for (size_t i = 0; i < fListeners.size(); ++i) fListeners[i]->ProgressChanged(this, aAction, aProgress);
}

void TApplicationProgress::SetProgress(int32_t aProgress) { SetProgress(fLastAction, aProgress); }

void TApplicationProgress::SetProgressState(TApplicationProgressState aState) {
    LogMessage(QStringLiteral("SetProgressState (S: %d)"), {static_cast<int32_t>(aState)});
    CheckMainThread();
    CheckInProgress();
    // The state is not stored, so a listener added later does not learn it.
    for (size_t i = 0; i < fListeners.size(); ++i) fListeners[i]->ProgressStateChanged(this, aState);
}

void TApplicationProgress::AddListener(IApplicationProcessListener* aListener) {
    CheckMainThread();
    fListeners.push_back(aListener);
}

void TApplicationProgress::RemoveListener(IApplicationProcessListener* aListener) {
    CheckMainThread();
    const auto it = std::find(fListeners.begin(), fListeners.end(), aListener);
    if (it != fListeners.end()) fListeners.erase(it);
}

} // namespace vellumite
