#pragma once
// Timers that do not depend on the main thread's message loop: one background
// thread, the timer manager, checks every enabled TThreadedTimer about every 50 ms
// and fires those whose interval has passed. Handlers run on the manager thread
// while it holds the timer list's lock: a handler may enable, disable or re-time
// timers (the lock is re-entrant), but must not wait for a thread that may be
// changing a timer, or both stop.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/locked_list.h"
#include "foundation/thread_ex.h"

namespace vellumite {

class TThreadedTimer;
using TTimerNotifyEvent = std::function<void(TThreadedTimer* aSender)>;

class TThreadedTimer : public TObjectEx {
public:
    TThreadedTimer() { Reset(); }
    // Disables and unregisters the timer.
    ~TThreadedTimer() override;
    TThreadedTimer(const TThreadedTimer&) = delete;
    TThreadedTimer& operator=(const TThreadedTimer&) = delete;

    uint32_t Interval() const { return fInterval.load(); }
    // A different value is stored and restarts the count while enabled.
    void SetInterval(uint32_t aValue);
    TTimerNotifyEvent OnTimer() const;
    // Always stored; restarts the count while enabled.
    void SetOnTimer(TTimerNotifyEvent aValue);
    bool Enabled() const { return fEnabled.load(); }
    void SetEnabled(bool aValue);

    // Restarts the stopwatch from zero.
    void Reset();
    // Called by the manager thread: fires when more than Interval milliseconds have
    // passed since the stopwatch started, and restarts it.
    void CheckTimer();

private:
    void UpdateRegistration();
    void DoTimer();
    uint64_t Elapsed() const;

    std::atomic<uint32_t> fInterval{1000};
    mutable std::mutex fOnTimerLock;
    TTimerNotifyEvent fOnTimer;
    std::atomic<bool> fEnabled{false};
    std::atomic<uint64_t> fStopwatchStart{0};
};

class TTimerList : public TThreadList<TThreadedTimer*> {};

class TTimerManagerInstance final : public TThreadEx {
public:
    TTimerManagerInstance();
    ~TTimerManagerInstance() override;

    // Restarts the timer's count, then adds it unless it is listed.
    void StartTimer(TThreadedTimer* aTimer);
    void StopTimer(TThreadedTimer* aTimer);
    int TimerCount();

protected:
    void Execute() override;

private:
    std::unique_ptr<TEvent> fWaitSignal;
    TTimerList fTimers;
};

// The one manager, created by the timer unit's initialiser and freed at
// finalisation. Without it, adding and removing timers does nothing.
class TTimerManager {
public:
    static void AddTimer(TThreadedTimer* aTimer);
    static void RemoveTimer(TThreadedTimer* aTimer);

    // Create and free the manager (the unit's initialiser calls them).
    static void StartManager();
    static void StopManager();
    static TTimerManagerInstance* Manager();
};

} // namespace vellumite
