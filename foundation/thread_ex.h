#pragma once
// TThreadEx: a named worker that owns one system thread. It can be created paused,
// paused and resumed, asked to terminate and waited for, and it runs calls on the
// main thread (Synchronize). Every worker keeps the thread registry informed.
//
// Construction and destruction in C++: the system thread starts in the constructor
// and waits until the worker is started, so Execute never runs on a half-built
// object. A worker asked to start running (aSuspended false) is let go by
// AfterConstruction(): create it with TThreadEx::New<T>(...), or, in a final class,
// call AfterConstruction() as the last step of the constructor. Before a worker's
// own members are destroyed its thread must have ended: owners call Terminate and
// WaitFor first, or a final class does so at the start of its destructor
// (~TThreadEx does it too, as the last resort, and warns).

#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/exceptions.h"
#include "platform/events.h"

namespace vellumite {

class TThreadEx;

// The system thread of a worker: runs the worker's Execute and reports to the
// registry.
class TSubThread {
public:
    TSubThread(TThreadEx* aThreadEx, bool aNeedsCom);
    ~TSubThread();
    TSubThread(const TSubThread&) = delete;
    TSubThread& operator=(const TSubThread&) = delete;

    bool NeedsCom() const { return fNeedsCom; }
    // Waits for the system thread to end.
    void Join();
    // The worker whose thread is the calling thread, or none.
    static TThreadEx* Current();

private:
    void Run();
    bool fNeedsCom;
    TThreadEx* fThreadEx;
    std::thread fThread;
};

class TThreadEx : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(EThreadExException)
    VELLUMITE_LOG_TAG("TThreadEx")

    static constexpr uint32_t INFINITE = 0xFFFFFFFFu;

    // The name gets ".@" and the object's address appended, so two workers of one
    // name have distinct thread names.
    TThreadEx(const QString& aName, bool aSuspended, bool aNeedsCom);
    // The name is the class name; no COM.
    explicit TThreadEx(bool aSuspended);
    // The name is the class name; created paused.
    TThreadEx();
    ~TThreadEx() override;
    TThreadEx(const TThreadEx&) = delete;
    TThreadEx& operator=(const TThreadEx&) = delete;

    // Makes a worker and, unless it was asked to start paused, lets it run.
    template <class T, class... A>
    static std::unique_ptr<T> New(A&&... aArgs) {
        auto worker = std::make_unique<T>(std::forward<A>(aArgs)...);
        worker->AfterConstruction();
        return worker;
    }
    // Lets a worker created running go (see the top of this file).
    void AfterConstruction();

    void Start();
    void Resume() { Start(); }
    // Takes effect at the worker's next Terminated check.
    void Pause();
    void Suspend() { Pause(); }
    bool Running() const { return fSleepEvent.IsSet(); }
    bool Suspended() const { return !Running(); }

    // Asks the worker to end; does not wait. Execute must return by itself.
    void Terminate();
    // Waits for the run to end; true when it ended. From the main thread the calls
    // queued for it keep running meanwhile, so a worker blocked in Synchronize can
    // finish.
    bool WaitFor(uint32_t uTimeOut);
    bool WaitFor() { return WaitFor(INFINITE); }

    // Sleeps the calling thread.
    static void Sleep(uint32_t aMilliseconds);

    // Runs `aMethod` on the main thread and returns when it has run. From a worker
    // an exception of the Exception family raised by the call comes back as
    // ESynchronizedException "Synchronize (%s) raised an exception: %s".
    static void Synchronize(const std::function<void()>& aMethod, const QString& aMethodName = QString());

    uint32_t ThreadId() const { return fThreadId.load(); }
    QString Name() const;
    void SetName(const QString& aName);
    const TSubThread* VCLThread() const { return fVCLThread.get(); }
    bool Finished() const { return fFinished.load(); }
    bool NeedsCom() const { return fVCLThread && fVCLThread->NeedsCom(); }
    // What ended the thread when an exception escaped Execute (none otherwise).
    std::exception_ptr FatalException() const;

protected:
    // On the worker's own thread it first waits while the worker is paused.
    bool Terminated();
    // Called by Terminate after the flag is set: wake whatever Execute waits on.
    virtual void SignalTerminate() {}
    // The worker's body, run on its own thread.
    virtual void Execute() = 0;
    // Run on the worker's own thread instead of Execute when the worker was
    // terminated before it began to run, so that a worker whose end others wait for
    // can report it. Nothing here.
    virtual void EndWithoutRunning() {}

private:
    friend class TSubThread;

    std::unique_ptr<TSubThread> fVCLThread;
    QString fName;
    mutable std::mutex fNameLock;
    std::atomic<uint32_t> fThreadId{0};
    std::atomic<bool> fTerminated{false};
    TEvent fSleepEvent{true, false};
    TEvent fTermEvent{true, false};
    bool fSuspended;
    std::atomic<bool> fFinished{false};
    mutable std::mutex fFatalLock;
    std::exception_ptr fFatalException;
    TEvent fIdKnown{true, false};
    // Set once the most derived object exists (the first of AfterConstruction,
    // Start, Terminate and destruction); the thread registers only then, so a name
    // taken from the class name is the real class's.
    void MarkConstructed();
    bool fNameIsClassName;
    std::once_flag fConstructedOnce;
    TEvent fConstructed{true, false};
};

// An auto-reset event, not signalled, named from the owner's class name, ".",
// `aName`, "@" and the owner's address in decimal.
std::unique_ptr<TEvent> CreateNamedEvent(const TObjectEx& aOwner, const QString& aName);

// Names the calling thread for debuggers and system tools.
void SetThreadName(const QString& aName);

} // namespace vellumite
