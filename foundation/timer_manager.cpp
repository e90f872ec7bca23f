/*
 * Runs timer handlers on a background thread. A change to a timer's enabled flag, interval or
 * handler goes through UpdateRegistration and the TTimerManager facade to the manager's list,
 * where the timer is added with a fresh count or removed. The manager's Execute loop walks that
 * list and calls CheckTimer, which calls DoTimer when the timer is due. The list lock is held for
 * the whole pass, so changes to the list from other threads wait until the pass ends.
 */
#include "foundation/timer_manager.h"

#include "foundation/unit_initializer.h"
#include "platform/datetime.h"

namespace vellumite {

// ---------------------------------------------------------------- TThreadedTimer

TThreadedTimer::~TThreadedTimer() { SetEnabled(false); }

void TThreadedTimer::SetInterval(uint32_t aValue) {
    // The exchange stores the value and returns the old one in a single step. Setting the same
    // interval again leaves the running count alone.
    if (fInterval.exchange(aValue) == aValue) return;
    UpdateRegistration();
}

TTimerNotifyEvent TThreadedTimer::OnTimer() const {
    // Returns a copy made under the lock, so DoTimer can call the handler without holding
    // fOnTimerLock, and the handler may itself call SetOnTimer.
    std::lock_guard<std::mutex> guard(fOnTimerLock);
    return fOnTimer;
}

void TThreadedTimer::SetOnTimer(TTimerNotifyEvent aValue) {
    {
        // This lock must be released before UpdateRegistration takes the list lock. The manager
        // thread takes them the other way round, holding the list lock when DoTimer reads the
        // handler, so nesting them here could deadlock.
        std::lock_guard<std::mutex> guard(fOnTimerLock);
        fOnTimer = std::move(aValue);
    }
    UpdateRegistration();
}

void TThreadedTimer::SetEnabled(bool aValue) {
    if (fEnabled.exchange(aValue) == aValue) return;
    UpdateRegistration();
}

void TThreadedTimer::UpdateRegistration() {
    if (fEnabled.load()) TTimerManager::AddTimer(this);
    else TTimerManager::RemoveTimer(this);
}

void TThreadedTimer::Reset() { fStopwatchStart = TickCount64(); }

uint64_t TThreadedTimer::Elapsed() const { return TickCount64() - fStopwatchStart.load(); }

void TThreadedTimer::CheckTimer() {
    // The comparison is strict: with an interval of 1000, an elapsed time of 1000 does not fire
    // and 1001 does.
    if (Elapsed() > fInterval.load()) {
        // Restarting before the handler runs makes the handler's own time count towards the next
        // interval. Missed intervals are not made up: a late check fires once.
        Reset();
        DoTimer();
    }
}

void TThreadedTimer::DoTimer() {
    const TTimerNotifyEvent handler = OnTimer();
    if (!handler) return;
    try {
        handler(this);
    } catch (const Exception& e) {
        // The timer keeps running.
        TCrashReportHooks::StoreInfo(
            Format(QStringLiteral("TSubThread.Execute Exception %d"), {static_cast<int64_t>(TickCount64())}),
            Format(QStringLiteral("%s: %s"), {QString::fromUtf8(e.ClassName()), e.Message()}));
        TCrashReportHooks::HandleContinuable(std::current_exception());
    }
}

// ---------------------------------------------------------------- manager

TTimerManagerInstance::TTimerManagerInstance() : TThreadEx(false) {
    // The event must exist before the thread runs, since Execute waits on it in its first pass.
    fWaitSignal = CreateNamedEvent(*this, QStringLiteral("fWaitSignal"));
    AfterConstruction();
}

TTimerManagerInstance::~TTimerManagerInstance() {
    // The flag is set before the event, so the woken loop sees it and leaves. WaitFor then keeps
    // the event and the list alive until Execute has returned.
    Terminate();
    fWaitSignal->SetEvent();
    WaitFor();
}

void TTimerManagerInstance::StartTimer(TThreadedTimer* aTimer) {
    // The reset comes before listing; otherwise a timer that was disabled for a long time could
    // fire in the next pass on its old count.
    aTimer->Reset();
    std::lock_guard<TTimerList> guard(fTimers);
    if (fTimers.IndexOf(aTimer) < 0) fTimers.Add(aTimer);
}

void TTimerManagerInstance::StopTimer(TThreadedTimer* aTimer) {
    std::lock_guard<TTimerList> guard(fTimers);
    // Called from another thread, this waits for a running pass to end, so the manager thread no
    // longer uses the timer on return. The timer's destructor depends on that.
    fTimers.Remove(aTimer);
}

int TTimerManagerInstance::TimerCount() {
    std::lock_guard<TTimerList> guard(fTimers);
    return fTimers.Count();
}

void TTimerManagerInstance::Execute() {
    while (!Terminated()) {
        fWaitSignal->WaitFor(50);
        if (Terminated()) break;
        std::lock_guard<TTimerList> guard(fTimers);
        // Going backwards, removing the current timer does not shift those still to be checked. If
        // the handler at index 1 removes the timer at index 0, its own timer moves to 0 and is
        // checked again, but its count has just been restarted.
        for (int i = fTimers.Count() - 1; i >= 0; --i) {
            // A handler may have removed timers.
            if (i >= fTimers.Count()) continue;
            try {
                fTimers.GetItem(i)->CheckTimer();
            } catch (const Exception& e) {
                fTimers.Delete(i);
                LogException(QStringLiteral("TTimerManagerInstance.fTimers[vI].CheckTimer raised exception: ") +
                             e.Message());
                TCrashReportHooks::StoreException(
                    QStringLiteral("TTimerManagerInstance.fTimers[vI].CheckTimer raised exception."));
            }
        }
    }
}

// ---------------------------------------------------------------- facade

namespace {
std::mutex gManagerLock;
std::unique_ptr<TTimerManagerInstance> gManager;
} // namespace

void TTimerManager::AddTimer(TThreadedTimer* aTimer) {
    // Without a manager the timer is not remembered for later: it keeps its enabled flag but is
    // listed only when a later change calls AddTimer again.
    if (TTimerManagerInstance* manager = Manager()) manager->StartTimer(aTimer);
}

void TTimerManager::RemoveTimer(TThreadedTimer* aTimer) {
    if (TTimerManagerInstance* manager = Manager()) manager->StopTimer(aTimer);
}

void TTimerManager::StartManager() {
    std::lock_guard<std::mutex> guard(gManagerLock);
    if (!gManager) gManager = std::make_unique<TTimerManagerInstance>();
}

void TTimerManager::StopManager() {
    std::unique_ptr<TTimerManagerInstance> manager;
    {
        std::lock_guard<std::mutex> guard(gManagerLock);
        // The manager is taken out under the lock but destroyed after its release. Its destructor
        // waits for the timer thread, and a handler there that changes a timer needs gManagerLock
        // through Manager(), so holding the lock would block both.
        manager.swap(gManager);
    }
    manager.reset();
}

TTimerManagerInstance* TTimerManager::Manager() {
    std::lock_guard<std::mutex> guard(gManagerLock);
    return gManager.get();
}

namespace {
// Priority 7: the timer thread starts with the program and stops before the
// collector.
const bool gRegistered = TUnitInitializer::RegisterService<7, &TTimerManager::StartManager, &TTimerManager::StopManager>();
} // namespace

} // namespace vellumite
