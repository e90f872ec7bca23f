/*
 * Frees handed-over objects on a worker thread. Collect and CollectList append to fGarbage under
 * the lock and signal the event; Execute wakes, swaps the whole queue out and frees it with the
 * lock released. fWorkLoad holds the size of that batch, so IsBusy also covers objects that have
 * left the queue. Once the collector is inactive or terminated, callers free their objects
 * themselves.
 */
#include "foundation/garbage_collector.h"

#include "foundation/unit_initializer.h"
#include "foundation/performance_manager.h"

namespace vellumite {

TGarbageCollectorInstance::TGarbageCollectorInstance() : TThreadEx(false) {
    fEventObject = CreateNamedEvent(*this, QStringLiteral("fEventObject"));
    AfterConstruction();
}

TGarbageCollectorInstance::~TGarbageCollectorInstance() {
    // Queued objects are freed here and now; a running batch is waited for.
    SetActive(false);
    // Terminate comes before the signal: a worker woken earlier would find Terminated() false and
    // go back to its endless wait, and WaitFor would never return.
    Terminate();
    fEventObject->SetEvent();
    WaitFor();
    LogResults();
}

TGarbageObject& TGarbageObject::operator=(TGarbageObject&& aOther) noexcept {
    // Without this test a self-move would free the object it is meant to keep.
    if (this == &aOther) return *this;
    FreeReporting();
    fObject = std::exchange(aOther.fObject, nullptr);
    fDelete = aOther.fDelete;
    return *this;
}

TGarbageObject::~TGarbageObject() { FreeReporting(); }

void TGarbageObject::FreeReporting() noexcept {
    try {
        Free();
    } catch (const Exception&) {
        TCrashReportHooks::HandleContinuable(std::current_exception());
    }
}

void TGarbageCollectorInstance::Collect(TGarbageObject&& aObject) {
    // fTotal counts calls, not objects: a list of 50 given to CollectList also adds 1.
    ++fTotal;
    if (Terminated() || !fActive.load()) {
        aObject.FreeReporting();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(fCriticalSection);
        fGarbage.push_back(std::move(aObject));
    }
    fEventObject->SetEvent();
}

void TGarbageCollectorInstance::CollectList(std::vector<TGarbageObject> aList) {
    ++fTotal;
    if (Terminated() || !fActive.load()) {
        TPerformanceManager::StartTimer(QStringLiteral("TGarbageCollector.Collect-Instant"));
        for (TGarbageObject& object : aList) object.FreeReporting();
        TPerformanceManager::PauseTimer(QStringLiteral("TGarbageCollector.Collect-Instant"));
        return;
    }
    TPerformanceManager::StartTimer(QStringLiteral("TGarbageCollector.CollectList"));
    {
        // One lock and one signal serve the whole list, so the worker cannot take only part of it.
        std::lock_guard<std::mutex> guard(fCriticalSection);
        fGarbage.reserve(fGarbage.size() + aList.size());
        fGarbage.insert(fGarbage.end(), std::make_move_iterator(aList.begin()),
                        std::make_move_iterator(aList.end()));
    }
    fEventObject->SetEvent();
    TPerformanceManager::PauseTimer(QStringLiteral("TGarbageCollector.CollectList"));
}

void TGarbageCollectorInstance::LogResults() {
    size_t queued = 0;
    {
        std::lock_guard<std::mutex> guard(fCriticalSection);
        queued = fGarbage.size();
    }
    LogMessageFmt(QStringLiteral("TGarbageCollector fMax: %d | fTotal: %d | fTotal in list: %d"),
                  {fMax.load(), fTotal.load(), static_cast<int64_t>(queued)});
}

void TGarbageCollectorInstance::FreeAll() {
    TPerformanceManager::StartTimer(QStringLiteral("TGarbageCollector.FreeAll"));
    // The queue is taken under the lock and freed outside it, so a destructor that
    // hands further objects to the collector neither deadlocks nor changes the list
    // being walked; what it adds is freed in the next round.
    for (;;) {
        std::vector<TGarbageObject> queued;
        {
            std::lock_guard<std::mutex> guard(fCriticalSection);
            queued.swap(fGarbage);
        }
        if (queued.empty()) break;
        for (TGarbageObject& object : queued) object.FreeReporting();
    }
    TPerformanceManager::PauseTimer(QStringLiteral("TGarbageCollector.FreeAll"));
}

void TGarbageCollectorInstance::SetActive(bool aValue) {
    // The flag is cleared before the flush, so what destructors hand over from now on is freed
    // directly instead of refilling the queue.
    fActive = aValue;
    if (aValue) return;
    // FreeAll does not reach a batch the worker already holds, hence the polling after it. Calling
    // this with false from a destructor inside such a batch would never return, because fWorkLoad
    // drops to 0 only after the batch.
    FreeAll();
    while (IsBusy()) Sleep(10);
}

bool TGarbageCollectorInstance::IsBusy() {
    std::lock_guard<std::mutex> guard(fCriticalSection);
    return static_cast<int64_t>(fGarbage.size()) + fWorkLoad > 0;
}

void TGarbageCollectorInstance::Execute() {
    std::vector<TGarbageObject> spare;
    for (;;) {
        fEventObject->WaitFor(TEvent::INFINITE);
        if (Terminated()) break;
        std::vector<TGarbageObject> batch;
        {
            std::lock_guard<std::mutex> guard(fCriticalSection);
            batch.swap(fGarbage);
            // Set in the same locked section as the swap, so IsBusy has no gap to see: five queued
            // objects count as 5 + 0 before and 0 + 5 after.
            fWorkLoad = static_cast<int32_t>(batch.size());
            // The queue gets the emptied buffer of an earlier batch, which saves allocating it
            // anew each round.
            fGarbage.swap(spare);
        }
        // Only this thread writes fMax, so the separate test and store cannot lose a larger value.
        if (static_cast<int64_t>(batch.size()) > fMax.load()) fMax = static_cast<int64_t>(batch.size());
        for (TGarbageObject& object : batch) object.FreeReporting();
        batch.clear();
        {
            std::lock_guard<std::mutex> guard(fCriticalSection);
            fWorkLoad = 0;
        }
        spare.swap(batch);
        if (Terminated()) break;
    }
}

namespace {
// Priority 6: the collector stops after the timers and the uploader.
const bool gRegistered = TUnitInitializer::RegisterService<6, nullptr, &TGarbageCollector::FreeInstance>();
} // namespace

} // namespace vellumite
