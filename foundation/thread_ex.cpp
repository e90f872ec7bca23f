/*
 * Runs a worker's Execute on its own system thread and steers it through four events. fIdKnown
 * lets the constructor return once the thread id is set, fConstructed holds the thread until the
 * most derived object exists, fSleepEvent is the gate that pausing closes, and fTermEvent marks
 * the end of the run. Start opens the gate; Terminate sets a flag and opens it too. A worker
 * notices a pause or the flag only where it calls Terminated. Owners call Terminate, then WaitFor,
 * and only then destroy the worker.
 */
#include "foundation/thread_ex.h"

#include <chrono>
#include <thread>

#include "foundation/thread_registry.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/mainthread.h"
#include "platform/threads.h"

namespace vellumite {

using threading::TThreadList;

namespace {
// Set by Run, one per system thread, and null on threads that are not workers. Terminated and
// Synchronize use it to tell who is calling.
thread_local TThreadEx* tCurrentWorker = nullptr;

QString AddressText(const void* p) { return QString::number(reinterpret_cast<quintptr>(p)); }
} // namespace

// ---------------------------------------------------------------- TSubThread

TSubThread::TSubThread(TThreadEx* aThreadEx, bool aNeedsCom) : fNeedsCom(aNeedsCom), fThreadEx(aThreadEx) {
    // Started in the body, when the other members are set, because Run reads fThreadEx at once.
    fThread = std::thread([this] { Run(); });
}

TSubThread::~TSubThread() { Join(); }

void TSubThread::Join() {
    // A thread cannot join itself, and a second Join finds nothing left to join: ~TThreadEx joins
    // first and ~TSubThread then calls this again.
    if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id()) fThread.join();
}

TThreadEx* TSubThread::Current() { return tCurrentWorker; }

void TSubThread::Run() {
    TThreadEx* worker = fThreadEx;
    tCurrentWorker = worker;
    const uint32_t id = GetCurrentThreadId();
    worker->fThreadId = id;
    worker->fIdKnown.SetEvent();
    // Wait until the most derived object exists, then register.
    worker->fConstructed.WaitFor(TEvent::INFINITE);
    // Read only after the wait, since MarkConstructed may have just replaced the name with one
    // built from the class name.
    const QString name = worker->Name();
    SetThreadName(name);
    TThreadList::AddThread(this, id, name);

    bool failed = false;
    bool executed = false;
    try {
        // Blocks until the worker is started or terminated.
        worker->Terminated();
        TThreadList::SetThreadState(id, wsInitializing, QStringLiteral("Runnable"));
        // Reports the end on each way out of the block, also when Execute throws. Once the worker
        // is terminated it stays silent, so as not to overwrite the state set by Terminate.
        struct TFinish {
            TThreadEx* worker;
            uint32_t id;
            ~TFinish() {
                if (!worker->fTerminated.load()) TThreadList::SetThreadState(id, wsFinished, QStringLiteral("Finished"));
            }
        };
        {
            TFinish finish{worker, id};
            // The wait above also ends for a worker terminated before it was started, because
            // Terminate opens the gate; the flag tells the two cases apart.
            if (!worker->Terminated()) {
                TThreadList::SetThreadState(id, wsRunning, QStringLiteral("Running"));
                // COM does not exist here; fNeedsCom only records the request.
                worker->Execute();
                executed = true;
            } else {
                // Stopped before it began: it still ends, and says so.
                worker->EndWithoutRunning();
            }
        }
    } catch (const Exception& e) {
        failed = true;
        TCrashReportHooks::StoreInfo(
            Format(QStringLiteral("TSubThread.Execute Exception %d"), {static_cast<int64_t>(TickCount64())}),
            Format(QStringLiteral("%s: %s"), {QString::fromUtf8(e.ClassName()), e.Message()}));
        std::lock_guard<std::mutex> guard(worker->fFatalLock);
        worker->fFatalException = std::current_exception();
    } catch (...) {
        // No exception may leave a thread: it is kept as the thread's fatal one.
        failed = true;
        std::lock_guard<std::mutex> guard(worker->fFatalLock);
        worker->fFatalException = std::current_exception();
    }
    // Finished means Execute ran and returned normally.
    if (!failed && executed) worker->fFinished = true;
    // Signalled after fFinished and fFatalException are stored, so a caller whose WaitFor returned
    // true reads their final values. The system thread is still on its way out of Run at this
    // point, which is why the destructor joins as well.
    worker->fTermEvent.SetEvent();
    // A main thread waiting in WaitFor wakes at once.
    TMainThreadQueue::Wake();
}

// ---------------------------------------------------------------- TThreadEx

TThreadEx::TThreadEx(const QString& aName, bool aSuspended, bool aNeedsCom)
    : fName(aName + QStringLiteral(".@") + AddressText(this)), fSuspended(aSuspended), fNameIsClassName(false) {
    LogMessageFmt(QStringLiteral("TThreadEx.Create with name"), {aName});
    fVCLThread = std::make_unique<TSubThread>(this, aNeedsCom);
    // This cannot deadlock: Run sets fIdKnown before it waits for fConstructed, which is set only
    // later.
    fIdKnown.WaitFor(TEvent::INFINITE);
}

TThreadEx::TThreadEx(bool aSuspended) : TThreadEx(QString(), aSuspended, false) { fNameIsClassName = true; }

TThreadEx::TThreadEx() : TThreadEx(true) {}

// Start, Terminate, AfterConstruction and the destructor all come here, and the first one wins.
// The name is set before the event, so the waiting thread picks up the final one. For a worker
// named after its class, this replaces a name given earlier through SetName.
void TThreadEx::MarkConstructed() {
    std::call_once(fConstructedOnce, [this] {
        if (fNameIsClassName) SetName(ClassName() + QStringLiteral(".@") + AddressText(this));
        fConstructed.SetEvent();
    });
}

void TThreadEx::AfterConstruction() {
    MarkConstructed();
    if (!fSuspended) fSleepEvent.SetEvent();
}

// The derived part is already gone here, so Terminate reaches only the empty SignalTerminate of
// this class. The test looks at the flag, not at Finished: a worker whose Execute returned by
// itself still needs a Terminate from its owner, or the warning is logged.
TThreadEx::~TThreadEx() {
    MarkConstructed();
    TThreadList::SetThreadState(fThreadId, wsRunning, QStringLiteral("Destroying..."));
    LogMessageFmt(QStringLiteral("TThreadEx.Destroy (%s) - Terminating"), {Name()});
    if (!fTerminated.load()) {
        LogFatal(ClassName() + QStringLiteral(" is not yet terminated! Terminate and wait for it before freeing it."));
        Terminate();
        WaitFor();
    }
    LogMessageFmt(QStringLiteral("TThreadEx.Destroy (%s) - Terminated"), {Name()});
    // Unlike WaitFor, Join does not run the calls queued for the main thread, so an owner there
    // should have waited with WaitFor before.
    fVCLThread->Join();
    fVCLThread.reset();
    TThreadList::SetThreadState(fThreadId, wsTerminated, QStringLiteral("Destroyed"));
}

QString TThreadEx::Name() const {
    std::lock_guard<std::mutex> guard(fNameLock);
    return fName;
}

void TThreadEx::SetName(const QString& aName) {
    std::lock_guard<std::mutex> guard(fNameLock);
    fName = aName;
}

std::exception_ptr TThreadEx::FatalException() const {
    std::lock_guard<std::mutex> guard(fFatalLock);
    return fFatalException;
}

void TThreadEx::Start() {
    MarkConstructed();
    LogMessageFmt(QStringLiteral("TThreadEx.Start (%s) - Starting"), {Name()});
    fSleepEvent.SetEvent();
}

void TThreadEx::Pause() {
    LogMessageFmt(QStringLiteral("TThreadEx.Pause (%s) - Pausing"), {Name()});
    fSleepEvent.ResetEvent();
}

bool TThreadEx::Terminated() {
    // The event stays set once the worker is started, so each check passes at once until Pause
    // resets it. Other threads skip the wait and just read the flag.
    if (tCurrentWorker == this) fSleepEvent.WaitFor(TEvent::INFINITE);
    return fTerminated.load();
}

void TThreadEx::Terminate() {
    MarkConstructed();
    if (fTerminated.load()) {
        LogMessageFmt(QStringLiteral("TThreadEx.Terminate (%s) - Already terminated!"), {Name()});
        return;
    }
    LogMessageFmt(QStringLiteral("TThreadEx.Terminate (%s) - Terminating"), {Name()});
    TThreadList::SetThreadState(fThreadId, wsTerminating,
                                QStringLiteral("Terminating by ") + IntToHex(GetCurrentThreadId(), 8));
    // The flag must be set before the gate opens and before SignalTerminate; a worker woken
    // earlier would find it false and carry on as if resumed.
    fTerminated = true;
    // A paused worker wakes and sees the flag.
    fSleepEvent.SetEvent();
    SignalTerminate();
    // Records the request, not the end: Execute may go on running until WaitFor returns true.
    TThreadList::SetThreadState(fThreadId, wsTerminated, QStringLiteral("You have been Terminated"));
}

bool TThreadEx::WaitFor(uint32_t uTimeOut) {
    if (!TMainThreadQueue::IsMainThread()) return fTermEvent.WaitFor(uTimeOut);
    // The main thread keeps running the calls queued for it while it waits.
    using Clock = std::chrono::steady_clock;
    int64_t remaining = uTimeOut;
    // The end is part of the wait's condition: a worker that ends between a look at
    // the event and the start of the wait wakes it at once instead of a slice later.
    const auto ended = [this] { return fTermEvent.IsSet(); };
    for (;;) {
        const auto started = Clock::now();
        if (ended()) return true;
        TMainThreadQueue::WaitAndProcess(100, ended);
        if (ended()) return true;
        TMainThreadQueue::ProcessPending();
        if (uTimeOut == INFINITE) continue;
        // The time spent in queued calls counts too, and the limit is checked only after each
        // turn. With a timeout of 250 and full turns of 100 ms, the rest goes 150, 50, -50, so the
        // wait gives up after about 300 ms.
        remaining -= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        if (remaining < 0) return false;
    }
}

void TThreadEx::Sleep(uint32_t aMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(aMilliseconds));
}

void TThreadEx::Synchronize(const std::function<void()>& aMethod, const QString& aMethodName) {
    QString name = aMethodName;
    if (name.isEmpty()) name = Format(QStringLiteral("0x%.8x"), {reinterpret_cast<quintptr>(&aMethod)});
    if (tCurrentWorker) {
        TThreadList::SetThreadWaitState(true, QStringLiteral("Synchronizing..."));
        try {
            TMainThreadQueue::Synchronize(aMethod);
        } catch (const Exception& e) {
            // The wait state is cleared on each way out, or the registry would go on showing the
            // worker as waiting.
            TThreadList::SetThreadWaitState(false, QStringLiteral("Synchronized"));
            throw ESynchronizedException(
                SafeFormat(QStringLiteral("Synchronize (%s) raised an exception: %s"), {name, e.Message()}));
        } catch (...) {
            TThreadList::SetThreadWaitState(false, QStringLiteral("Synchronized"));
            throw;
        }
        TThreadList::SetThreadWaitState(false, QStringLiteral("Synchronized"));
        return;
    }
    // The main thread calls directly, since queueing the call and waiting for it would mean
    // waiting for itself.
    if (TMainThreadQueue::IsMainThread()) {
        LogError(QStringLiteral("TThreadEx.Synchronize within VCL thread context!!!"));
        aMethod();
        return;
    }
    // A thread that is neither a worker nor the main one gets no wait state and no
    // ESynchronizedException translation.
    TMainThreadQueue::Synchronize(aMethod);
}

// ---------------------------------------------------------------- helpers

std::unique_ptr<TEvent> CreateNamedEvent(const TObjectEx& aOwner, const QString& aName) {
    return std::make_unique<TEvent>(false, false,
                                    aOwner.ClassName() + u'.' + aName + u'@' + AddressText(&aOwner));
}

void SetThreadName(const QString& aName) { SetCurrentThreadName(aName); }

} // namespace vellumite
