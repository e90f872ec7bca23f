#pragma once
// Named timing points. The facade is inert: its calls return at once, measure
// nothing and never create the instance. The instance (reached only through
// Instance()) keeps per-name, per-thread stopwatches.

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/singleton.h"

namespace vellumite {

enum class TTimerStatus : uint8_t { tsIdle = 0, tsRunning = 1, tsInvalid = 2 };
using enum TTimerStatus;

class TPerformanceObject : public TObjectEx {
public:
    QElapsedTimer fStopwatch;
    QString Name;
    uint32_t ThreadID = 0;
    int64_t Counter = 0;
    int64_t TimerTotal = 0;
    int64_t TimerMin = 0;
    int64_t TimerMax = 0;
    QString InfoMax;
    int64_t IndexMax = 0;
    TTimerStatus TimerStatus = tsIdle;
    QString LastInfo;

    void StartObject();
    // Adds the run's milliseconds (`aElapsedMs`, or the stopwatch's when negative).
    void StopObject(int64_t aElapsedMs = -1);
};
using TPerformanceObjectList = std::vector<std::unique_ptr<TPerformanceObject>>;

class TPerformanceManagerInstance : public TObjectEx {
public:
    void StartTimer(const QString& aTimerName, const QString& aInfo);
    void StartTimer(const QString& aFormat, std::initializer_list<TVarRec> aArgs, const QString& aInfo);
    int64_t PauseTimer(const QString& aTimerName);
    int64_t PauseTimer(const QString& aFormat, std::initializer_list<TVarRec> aArgs);

    // The object of that name for the calling thread, or none (under the lock).
    const TPerformanceObject* Find(const QString& aTimerName);
    int64_t LockCount() const { return fLockCount; }

private:
    std::unique_lock<std::mutex> Lock();
    TPerformanceObject* FindObject(const QString& aTimerName, uint32_t aThreadId);

    std::mutex fLock;
    TPerformanceObjectList fPerformanceObjects;
    int64_t fMaxWait = 0;
    int64_t fTotalWait = 0;
    int64_t fLockCount = 0;
};

class TPerformanceManager : public TSingleton<TPerformanceManagerInstance> {
public:
    static void StartTimer(const QString&, const QString& = QString()) {}
    static void StartTimer(const QString&, std::initializer_list<TVarRec>, const QString& = QString()) {}
    static int64_t PauseTimer(const QString&) { return 0; }
    static int64_t PauseTimer(const QString&, std::initializer_list<TVarRec>) { return 0; }
};

} // namespace vellumite
