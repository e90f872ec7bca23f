/*
 * Times named stretches of work and keeps count, total, shortest and longest run for each name and
 * thread. StartTimer finds or creates the calling thread's object and starts its stopwatch;
 * PauseTimer stops it and adds the run. The object list and the lock statistics are shared and are
 * touched only under the one mutex.
 */
#include "foundation/performance_manager.h"

#include "foundation/unit_initializer.h"
#include "platform/threads.h"

namespace vellumite {

void TPerformanceObject::StartObject() {
    if (TimerStatus != tsIdle) {
        TimerStatus = tsInvalid;
        LogError(SafeFormat(QStringLiteral("Failed to start the timer as performance object %s (thread %d) is not idle"),
                            {Name, ThreadID}));
    }
    fStopwatch.start();
    TimerStatus = tsRunning;
    ++Counter;
}

// Runs of 30 and then 50 ms leave a total of 80, a minimum of 30 and a maximum of 50 with IndexMax
// 2. An equal later run does not replace the maximum.
void TPerformanceObject::StopObject(int64_t aElapsedMs) {
    if (TimerStatus != tsRunning) {
        TimerStatus = tsInvalid;
        LogError(SafeFormat(
            QStringLiteral("Failed to stop the timer as performance object %s (thread %d) is not running"),
            {Name, ThreadID}));
    }
    const int64_t elapsed = aElapsedMs >= 0 ? aElapsedMs : (fStopwatch.isValid() ? fStopwatch.elapsed() : 0);
    fStopwatch.invalidate();
    TimerTotal += elapsed;
    // The first run sets both extremes; otherwise TimerMin would stay at its initial 0.
    const bool first = Counter <= 1;
    if (elapsed > TimerMax || first) {
        TimerMax = elapsed;
        InfoMax = LastInfo;
        IndexMax = Counter;
    }
    if (elapsed < TimerMin || first) TimerMin = elapsed;
    TimerStatus = tsIdle;
}

// The wait statistics are updated after the mutex is taken, so it guards them too. The mutex is
// not recursive: a method holding the guard must call FindObject, not Find.
std::unique_lock<std::mutex> TPerformanceManagerInstance::Lock() {
    QElapsedTimer wait;
    wait.start();
    std::unique_lock<std::mutex> guard(fLock);
    const int64_t waited = wait.elapsed();
    if (waited > fMaxWait) fMaxWait = waited;
    fTotalWait += waited;
    ++fLockCount;
    return guard;
}

// The caller must hold the lock. Matching the thread as well lets two threads run the same timer
// name at once.
TPerformanceObject* TPerformanceManagerInstance::FindObject(const QString& aTimerName, uint32_t aThreadId) {
    for (const auto& object : fPerformanceObjects)
        if (object->ThreadID == aThreadId && object->Name == aTimerName) return object.get();
    return nullptr;
}

void TPerformanceManagerInstance::StartTimer(const QString& aTimerName, const QString& aInfo) {
    auto guard = Lock();
    const uint32_t thread = GetCurrentThreadId();
    TPerformanceObject* object = FindObject(aTimerName, thread);
    if (!object) {
        fPerformanceObjects.push_back(std::make_unique<TPerformanceObject>());
        object = fPerformanceObjects.back().get();
        object->Name = aTimerName;
        object->ThreadID = thread;
    }
    object->LastInfo = aInfo;
    object->StartObject();
}

void TPerformanceManagerInstance::StartTimer(const QString& aFormat, std::initializer_list<TVarRec> aArgs,
                                             const QString& aInfo) {
    StartTimer(SafeFormat(aFormat, aArgs), aInfo);
}

int64_t TPerformanceManagerInstance::PauseTimer(const QString& aTimerName) {
    auto guard = Lock();
    const uint32_t thread = GetCurrentThreadId();
    TPerformanceObject* object = FindObject(aTimerName, thread);
    if (!object) {
        LogError(SafeFormat(
            QStringLiteral("Failed to pause timer as the performance object %s (thread %d) does not exist"),
            {aTimerName, thread}));
        return 0;
    }
    object->StopObject();
    // The total of all runs so far, not the length of this one.
    return object->TimerTotal;
}

int64_t TPerformanceManagerInstance::PauseTimer(const QString& aFormat, std::initializer_list<TVarRec> aArgs) {
    return PauseTimer(SafeFormat(aFormat, aArgs));
}

// The lock ends on return, but the pointer stays valid when the list grows, because the list holds
// pointers to the objects.
const TPerformanceObject* TPerformanceManagerInstance::Find(const QString& aTimerName) {
    auto guard = Lock();
    return FindObject(aTimerName, GetCurrentThreadId());
}

namespace {
// Priority 2.
const bool gRegistered = TUnitInitializer::RegisterService<2, nullptr, &TPerformanceManager::FreeInstance>();
} // namespace

} // namespace vellumite
