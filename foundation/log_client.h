#pragma once
// The client side of the debug log. Logging is inert: every entry point accepts its
// call and records nothing, and nothing reaches the log pipe. What the client keeps
// is the log tag registry behind TObjectEx::LogTag, its thread with a queue, and
// the routing of fatal log texts into error reports.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/log_pipe_client.h"
#include "foundation/log_pipe_records.h"
#include "foundation/singleton.h"
#include "platform/events.h"

namespace vellumite {

// The log client: a thread that would send queued records to the log pipe.
class TLogClient {
public:
    TLogClient();
    virtual ~TLogClient();
    TLogClient(const TLogClient&) = delete;
    TLogClient& operator=(const TLogClient&) = delete;

    // Returns 1000 plus the position of `aName` (case-insensitive) in the tag list,
    // appending it when new. Safe from any thread.
    uint32_t LogRegTag(const QString& aName);

    // Record nothing.
    void LogString(const QString&, uint32_t) {}
    void LogAlert(const QString&, uint32_t) {}
    void LogCommand(const QString&, uint32_t) {}
    void WatchValue(const QString&, const QString&) {}
    void TouchCounter(const QString&) {}
    void ReleaseCounter(const QString&) {}

    bool Active() const { return fActive.load(); }
    void SetActive(bool aValue);
    bool Instant() const { return fInstant.load(); }
    void SetInstant(bool aValue) { fInstant = aValue; }

    // Records waiting to be sent (none: nothing in the program enqueues any).
    int QueuedCount();
    bool IsHighResolution() const { return fIsHighResolution; }
    const TPipeClient& PipeClient() const { return *fPipeClient; }

private:
    void Execute();
    void Flush();
    void Send(TNamedPipeObject& aRecord);

    std::unique_ptr<TPipeClient> fPipeClient;
    std::mutex fCriticalSection;
    std::unique_ptr<TEvent> fEventObject;
    TNamedPipeObjectList fLogMessages;
    int64_t fStart = 0;
    int64_t fFrequency = 1000;
    bool fIsHighResolution = false;
    uint32_t fLogSignature = 0;
    std::atomic<bool> fActive{false};
    std::atomic<bool> fInstant{false};
    std::mutex fTagLock;
    QStringList fRegLogTags;
    std::atomic<bool> fTerminated{false};
    std::thread fThread;
};

// The facade of the log client.
class TLogCollector : public TSingleton<TLogClient> {
public:
    static uint32_t RegLogTag(const QString& aName) { return Instance().LogRegTag(aName); }
    static void LogCommand(const QString&, uint32_t) {}
    static void LogString(const QString&, uint32_t) {}
    static void LogString(const QString&, std::initializer_list<TVarRec>, uint32_t) {}
    static void LogAlert(const QString&, uint32_t) {}
    static void LogAlert(const QString&, std::initializer_list<TVarRec>, uint32_t) {}
    static void LogError(const QString& aString) { LogString(aString, 9999); }
    static void LogError(const QString& aFormat, std::initializer_list<TVarRec> aArgs) {
        LogString(aFormat, aArgs, 9999);
    }
    static void LogWarning(const QString&) {}
    static void LogWarning(const QString& aFormat, std::initializer_list<TVarRec> aArgs) {
        LogString(aFormat, aArgs, 6666);
    }
    // Writes an error report carrying the text.
    static void LogFatal(const QString& aString);
    static void LogFatal(const QString& aFormat, std::initializer_list<TVarRec> aArgs) {
        LogFatal(SafeFormat(aFormat, aArgs));
    }
    static void WatchValue(const QString&, const QString&) {}
    static void WatchValue(const QString&, int64_t) {}
    static void WatchValue(const QString&, std::initializer_list<TVarRec>, const QString&) {}
    static void TouchCounter(const QString&) {}
    static void TouchCounter(const QString&, std::initializer_list<TVarRec>) {}
    static void ReleaseCounter(const QString&) {}
    static void ReleaseCounter(const QString&, std::initializer_list<TVarRec>) {}
    static void CleanUp() { LogCommand(QStringLiteral("CleanUp"), 0); }
};

} // namespace vellumite
