#pragma once
// Kernel-style events for threads: a manual-reset event stays signalled until
// Reset; an auto-reset event lets one waiter through and resets itself.
// The name is kept for diagnostics only; events are not shared between processes.

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vellumite {

class TEvent {
public:
    static constexpr uint32_t INFINITE = 0xFFFFFFFFu;

    TEvent(bool aManualReset, bool aInitialState, QString aName = QString());
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void SetEvent();
    void ResetEvent();
    // Waits up to `aTimeoutMs` (INFINITE: no limit) for the event; true when it was
    // signalled. An auto-reset event is reset by the wait that sees it.
    bool WaitFor(uint32_t aTimeoutMs);
    // The state without waiting and without resetting.
    bool IsSet() const;
    const QString& Name() const { return fName; }

private:
    const bool fManualReset;
    bool fSignalled;
    QString fName;
    mutable std::mutex fLock;
    std::condition_variable fChanged;
};

} // namespace vellumite
