/*
 * Builds a waitable flag from a mutex and a condition variable, with fSignalled read and changed
 * only under the lock once constructed.
 */
#include "platform/events.h"

#include <chrono>

namespace vellumite {

TEvent::TEvent(bool aManualReset, bool aInitialState, QString aName)
    : fManualReset(aManualReset), fSignalled(aInitialState), fName(std::move(aName)) {}

// The flag stays set when nobody is waiting, so a later WaitFor returns at once.
void TEvent::SetEvent() {
    std::lock_guard<std::mutex> guard(fLock);
    fSignalled = true;
    if (fManualReset) fChanged.notify_all();
    else fChanged.notify_one();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> guard(fLock);
    fSignalled = false;
}

bool TEvent::WaitFor(uint32_t aTimeoutMs) {
    std::unique_lock<std::mutex> guard(fLock);
    const auto signalled = [this] { return fSignalled; };
    if (aTimeoutMs == INFINITE) fChanged.wait(guard, signalled);
    else if (!fChanged.wait_for(guard, std::chrono::milliseconds(aTimeoutMs), signalled)) return false;
    // Clearing it under the lock that saw it set keeps a second waiter from passing on the same
    // signal.
    if (!fManualReset) fSignalled = false;
    return true;
}

bool TEvent::IsSet() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fSignalled;
}

} // namespace vellumite
