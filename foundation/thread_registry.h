#pragma once
// The process-wide thread registry: one entry for every thread ever started, with
// its current state; error reports print it. (Not the generic lock-carrying list of
// locked_list.h, which shares the name: this one lives in namespace threading.)

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/datetime.h"

namespace vellumite {

enum class TThreadExWaitState : uint8_t {
    wsInitializing = 0,
    wsTerminating = 1,
    wsTerminated = 2,
    wsBlocked = 3,
    wsRunning = 4,
    wsSleeping = 5,
    wsFinished = 6,
};
using enum TThreadExWaitState;

// The printed name of a state ("Running").
QString ThreadExWaitStateName(TThreadExWaitState aState);

namespace threading {

// One registry entry. `Thread` identifies the thread object (none for the main
// thread); it is never dereferenced.
class TThreadObject {
public:
    virtual ~TThreadObject() = default;
    const void* Thread = nullptr;
    uint32_t ThreadId = 0;
    QString ThreadName;
    TDateTime LastStateChange = 0;
    TDateTime LastBlockedChange = 0;
    TThreadExWaitState ThreadState = wsInitializing;
    QString ThreadStateInfo;
    bool ThreadBlocked = false;
    QString ThreadBlockedInfo;
};
using TThreadObjectList = std::vector<std::unique_ptr<TThreadObject>>;

// All members are static and act on the one registry; they do nothing when it does
// not exist (before program start-up or after shutdown).
class TThreadList {
public:
    static void AddThread(const void* aThread, uint32_t aThreadId, const QString& aThreadName);
    static void SetThreadState(uint32_t aThreadId, TThreadExWaitState aThreadState, const QString& aInfo);
    static void SetThreadWaitState(bool aBlocked, const QString& aInfo);
    // A copy of the calling thread's newest entry; false when it has none.
    static bool GetCurrentThreadObject(TThreadObject& aObject);
    // A copy of the newest entry with `aThreadId`; false when there is none.
    static bool GetThreadObject(uint32_t aThreadId, TThreadObject& aObject);
    // Appends one line per entry in registration order.
    static void Output(QStringList& aStringList);
    static int Count();

    TThreadList();
    ~TThreadList();

private:
    TThreadObject* FindLast(uint32_t aThreadId);
    std::mutex fSection;
    TThreadObjectList fThreads;
};

} // namespace threading
} // namespace vellumite
