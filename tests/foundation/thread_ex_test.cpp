/*
 * Exercises the worker thread class through its life: created paused or running, started, paused,
 * terminated and destroyed, with the thread registry as a second witness of each state. The worker
 * used here runs a lambda as its work and counts whether that work ran or was skipped. Results
 * travel back through captured variables, which the tests read after the worker has ended or after
 * an atomic flag tells them to. Calls synchronized to the main thread are served while that thread
 * waits for the worker, which several tests depend on.
 */
#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <thread>

#include "foundation/foundation_test_util.h"
#include "foundation/thread_ex.h"
#include "foundation/thread_registry.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/mainthread.h"
#include "platform/threads.h"

using namespace vellumite;
using threading::TThreadList;
using threading::TThreadObject;

namespace {

// Runs `body` as its work.
class TLambdaWorker : public TThreadEx {
public:
    TLambdaWorker(std::function<void(TLambdaWorker&)> body, bool suspended = true)
        : TThreadEx(suspended), fBody(std::move(body)) {}
    // The thread has to end here, before the members go: the body and the counters belong to this
    // class and are destroyed before the base destructor runs, so a thread still inside Execute
    // would use dead objects.
    ~TLambdaWorker() override {
        Terminate();
        WaitFor();
    }
    using TThreadEx::Terminated;
    // Written on the worker's thread and read by the test, hence atomic.
    std::atomic<int> executed{0};
    std::atomic<int> endedWithoutRunning{0};

protected:
    void Execute() override {
        ++executed;
        fBody(*this);
    }
    void EndWithoutRunning() override { ++endedWithoutRunning; }

private:
    std::function<void(TLambdaWorker&)> fBody;
};

QString StateOf(uint32_t threadId) {
    TThreadObject entry;
    if (!TThreadList::GetThreadObject(threadId, entry)) return QStringLiteral("<none>");
    return ThreadExWaitStateName(entry.ThreadState) + QStringLiteral(" / ") + entry.ThreadStateInfo;
}

} // namespace

TEST(ThreadEx, APausedWorkerRunsOnlyAfterStart) {
    auto worker = TThreadEx::New<TLambdaWorker>([](TLambdaWorker&) {});
    EXPECT_TRUE(worker->Suspended());
    // A limit of 0 only asks whether the thread has ended, so this returns at once although the
    // worker is paused.
    EXPECT_FALSE(worker->WaitFor(0));
    EXPECT_EQ(worker->executed, 0);
    worker->Start();
    EXPECT_TRUE(worker->Running());
    EXPECT_TRUE(worker->WaitFor(test::kWorkerWaitBoundMs));
    EXPECT_EQ(worker->executed, 1);
    EXPECT_EQ(worker->endedWithoutRunning, 0);
    EXPECT_TRUE(worker->Finished());
    // The registry entry can still be read after the thread has ended.
    EXPECT_EQ(StateOf(worker->ThreadId()), "Finished / Finished");
    EXPECT_TRUE(worker->Name().startsWith("TLambdaWorker.@")) << qPrintable(worker->Name());
}

TEST(ThreadEx, TerminatingAPausedWorkerEndsItWithoutExecute) {
    auto worker = TThreadEx::New<TLambdaWorker>([](TLambdaWorker&) {});
    worker->Terminate();
    // Terminate also wakes the paused thread; otherwise this wait would run into its limit.
    EXPECT_TRUE(worker->WaitFor(test::kWorkerWaitBoundMs));
    EXPECT_EQ(worker->executed, 0);
    EXPECT_EQ(worker->endedWithoutRunning, 1) << "its end is still announced";
    EXPECT_FALSE(worker->Finished());
    EXPECT_NE(StateOf(worker->ThreadId()), "Finished / Finished");
}

TEST(ThreadEx, AWorkerCreatedRunningStartsByItself) {
    auto worker = TThreadEx::New<TLambdaWorker>([](TLambdaWorker&) {}, false);
    EXPECT_TRUE(worker->WaitFor(test::kWorkerWaitBoundMs));
    EXPECT_EQ(worker->executed, 1);
}

TEST(ThreadEx, SynchronizeWhileTheMainThreadWaitsDoesNotDeadlock) {
    std::atomic<bool> ranOnMain{false};
    // The main thread is inside WaitFor while these 20 calls arrive. It has to run them from
    // within that wait, or each thread would wait for the other.
    auto worker = TThreadEx::New<TLambdaWorker>([&](TLambdaWorker&) {
        for (int i = 0; i < 20; ++i)
            TThreadEx::Synchronize([&] { ranOnMain = TMainThreadQueue::IsMainThread(); }, QStringLiteral("Probe"));
    });
    worker->Start();
    EXPECT_TRUE(worker->WaitFor(test::kWorkerWaitBoundMs));
    // Holds the answer of the last of the 20 calls.
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(worker->Finished());
}

TEST(ThreadEx, ARegistryEntryShowsAWorkerBlockedInSynchronize) {
    QStringList lines;
    uint32_t workerId = 0;
    auto worker = TThreadEx::New<TLambdaWorker>([&](TLambdaWorker&) {
        // The dump is made on the main thread while the worker is held in Synchronize, so it
        // catches the worker as running and blocked at the same time.
        TThreadEx::Synchronize([&] { TThreadList::Output(lines); });
    });
    worker->Start();
    ASSERT_TRUE(worker->WaitFor(test::kWorkerWaitBoundMs));
    workerId = worker->ThreadId();
    // A registry line begins with the thread id as 8 hexadecimal digits, followed by the thread's
    // name.
    const QString prefix = IntToHex(workerId, 8) + QStringLiteral(" : TLambdaWorker.@");
    bool found = false;
    for (const QString& line : lines) {
        if (!line.startsWith(prefix)) continue;
        found = true;
        EXPECT_TRUE(line.contains(" - Running (since ")) << qPrintable(line);
        EXPECT_TRUE(line.contains(" - Blocked (since ")) << qPrintable(line);
        EXPECT_TRUE(line.endsWith(") : Synchronizing...")) << qPrintable(line);
    }
    EXPECT_TRUE(found);
    // The main thread is the first entry.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(" : MainVCL - ")) << qPrintable(lines.first());
    // Afterwards the block is cleared.
    TThreadObject entry;
    ASSERT_TRUE(TThreadList::GetThreadObject(workerId, entry));
    EXPECT_FALSE(entry.ThreadBlocked);
    EXPECT_EQ(entry.ThreadBlockedInfo, "Synchronized");
}

TEST(ThreadEx, AnExceptionInASynchronizedCallComesBackWrapped) {
    QString message;
    QString className;
    auto worker = TThreadEx::New<TLambdaWorker>([&](TLambdaWorker&) {
        try {
            // The lambda throws on the main thread, but the exception is caught here on the
            // worker's thread, wrapped in another class whose message names the call and keeps the
            // original text.
            TThreadEx::Synchronize([] { throw EConvertError(QStringLiteral("bad value")); }, QStringLiteral("Apply"));
        } catch (const Exception& e) {
            message = e.Message();
            className = QString::fromUtf8(e.ClassName());
        }
    });
    worker->Start();
    ASSERT_TRUE(worker->WaitFor(test::kWorkerWaitBoundMs));
    EXPECT_EQ(className, "ESynchronizedException");
    EXPECT_EQ(message, "Synchronize (Apply) raised an exception: bad value");
}

TEST(ThreadEx, SynchronizeOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    // Already on the main thread, so the call is made directly; queueing it and waiting would
    // leave nobody to run it.
    TThreadEx::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ThreadEx, AnExceptionEscapingExecuteEndsTheThreadAndStoresContext) {
    test::TCrashReportRecorder recorder;
    auto worker = TThreadEx::New<TLambdaWorker>([](TLambdaWorker& self) { self.RaiseError(QStringLiteral("broken")); });
    worker->Start();
    EXPECT_TRUE(worker->WaitFor(test::kWorkerWaitBoundMs));
    EXPECT_FALSE(worker->Finished());
    // A worker ended by an exception does not count as finished. It keeps the exception, which is
    // rethrown below only to read its message.
    ASSERT_TRUE(worker->FatalException());
    EXPECT_EQ(test::MessageOf([&] { std::rethrow_exception(worker->FatalException()); }), "broken");
    const QStringList infos = recorder.InfosSeen();
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].startsWith("TSubThread.Execute Exception ")) << qPrintable(infos[0]);
    EXPECT_TRUE(infos[0].endsWith(" = EThreadExException: broken")) << qPrintable(infos[0]);
}

TEST(ThreadEx, DestroyingARunningWorkerTerminatesAndWaits) {
    std::atomic<bool> started{false};
    std::atomic<bool> left{false};
    // Copied out of the block, because the worker no longer exists when the registry is asked.
    uint32_t id = 0;
    {
        auto worker = TThreadEx::New<TLambdaWorker>([&](TLambdaWorker& self) {
            started = true;
            while (!self.Terminated()) TThreadEx::Sleep(1);
            left = true;
        });
        // The test waits for the body to begin before it leaves the block. If the worker were
        // terminated earlier, it could end without running and the flag checked below would stay
        // false.
        worker->Start();
        while (!started) std::this_thread::yield();
        id = worker->ThreadId();
    }
    EXPECT_TRUE(left);
    EXPECT_EQ(StateOf(id), "Terminated / Destroyed");
}

TEST(ThreadEx, PauseTakesEffectAtTheNextCheck) {
    std::atomic<int> rounds{0};
    std::atomic<bool> pausedSelf{false};
    auto worker = TThreadEx::New<TLambdaWorker>([&](TLambdaWorker& self) {
        while (!self.Terminated()) {
            // Rounds 1 and 2 go straight on. In round 3 Pause only makes a request: the body still
            // sets the flag, and the thread stops inside the next Terminated() check. Terminate
            // releases it there, the check answers true and the loop ends, so a fourth round is
            // never counted.
            if (++rounds == 3) {
                self.Pause();
                pausedSelf = true;
            }
        }
    });
    worker->Start();
    while (!pausedSelf) std::this_thread::yield();
    // Paused at its next check: the count stays at 3 until it is resumed.
    EXPECT_FALSE(worker->WaitFor(0));
    EXPECT_EQ(rounds, 3);
    EXPECT_TRUE(worker->Suspended());
    worker->Terminate();
    EXPECT_TRUE(worker->WaitFor(test::kWorkerWaitBoundMs));
    EXPECT_EQ(rounds, 3);
}

TEST(ThreadEx, WorkersOfOneNameGetDistinctNames) {
    // Built without New, so AfterConstruction is called by hand before the names are compared.
    auto a = std::make_unique<TLambdaWorker>([](TLambdaWorker&) {});
    auto b = std::make_unique<TLambdaWorker>([](TLambdaWorker&) {});
    a->AfterConstruction();
    b->AfterConstruction();
    EXPECT_NE(a->Name(), b->Name());
    EXPECT_TRUE(a->Name().startsWith("TLambdaWorker.@"));
}

TEST(ThreadEx, WaitForWithZeroFromAnotherThreadOnlyTests) {
    auto worker = TThreadEx::New<TLambdaWorker>([](TLambdaWorker&) {});
    bool result = true;
    // The waiting thread is joined before the result is read, so the two threads do not touch it
    // at the same time.
    std::thread other([&] { result = worker->WaitFor(0); });
    other.join();
    EXPECT_FALSE(result);
}

TEST(ThreadEx, NamedEventsCarryOwnerClassFieldAndAddress) {
    TLambdaWorker worker([](TLambdaWorker&) {});
    auto event = CreateNamedEvent(worker, QStringLiteral("fEventObject"));
    // The number is the address of the TObjectEx part in decimal. The cast matters, since a base
    // part need not lie at the address of the whole object.
    EXPECT_EQ(event->Name(), QStringLiteral("TLambdaWorker.fEventObject@") +
                                 QString::number(reinterpret_cast<quintptr>(static_cast<TObjectEx*>(&worker))));
    EXPECT_FALSE(event->IsSet());
    event->SetEvent();
    // This wait consumes the signal, which is why the next test of the event finds it unset.
    EXPECT_TRUE(event->WaitFor(0));
    EXPECT_FALSE(event->IsSet());  // auto-reset
}

TEST(ThreadEx, RaiseErrorOnAWorkerClassRaisesItsExceptionClass) {
    EXPECT_EQ(TThreadEx::ClassErrorClass().Name(), "EThreadExException");
    EXPECT_THROW(TObjectEx::RaiseErrorOf<TThreadEx>(QStringLiteral("x")), EThreadExException);
}

TEST(ThreadRegistry, OutputLinesShowStateAndBlockWithTheirTimes) {
    // Held in an optional so that the fixed clock can be removed before the dump. The expected
    // times then prove that they were stored when the states were set.
    std::optional<TScopedClock> clock(std::in_place, [] { return EncodeDateTime(2026, 12, 14, 8, 5, 9, 42); });
    uint32_t id = 0;
    const int marker = 0;
    std::thread probe([&] {
        id = GetCurrentThreadId();
        // The address of the marker stands for the thread object; the second call passes the same
        // one and adds nothing.
        TThreadList::AddThread(&marker, id, QStringLiteral("Probe"));
        // The same thread object is not added twice while it is not terminated.
        TThreadList::AddThread(&marker, id, QStringLiteral("Probe again"));
        TThreadList::SetThreadState(id, wsSleeping, QStringLiteral("Napping"));
        // Takes no thread id: it acts on the calling thread, so it has to be called from the probe
        // itself.
        TThreadList::SetThreadWaitState(true, QStringLiteral("Waiting for Godot"));
    });
    probe.join();
    clock.reset();
    QStringList lines;
    TThreadList::Output(lines);
    const QString expected = IntToHex(id, 8) +
                             QStringLiteral(" : Probe - Sleeping (since 2026-12-14 08:05:09:042) : Napping"
                                            " - Blocked (since 2026-12-14 08:05:09:042) : Waiting for Godot");
    EXPECT_EQ(lines.count(expected), 1) << qPrintable(lines.join(u'\n'));
    int probes = 0;
    // The text searched for also matches "Probe again", so an entry added by the second call would
    // be counted here too.
    for (const QString& line : lines)
        if (line.contains(QStringLiteral(" : Probe"))) ++probes;
    EXPECT_EQ(probes, 1);
}
