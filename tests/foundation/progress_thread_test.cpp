/*
 * Checks which progress reports of a worker thread reach its owner and how the end of the work is
 * announced. A test hands TWork a body, Run starts it and waits, and the handlers fill vectors
 * that the test reads afterwards. TFakeTicks replaces the clock, so the tests that use it decide
 * exactly which reports pass the 100 ms limit. Other tests stop the work early, or let the finish
 * handler throw.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/foundation_test_util.h"
#include "foundation/progress_thread.h"
#include "platform/datetime.h"
#include "platform/threads.h"

using namespace vellumite;

namespace {

// A fixed tick counter that the work moves on by hand.
class TFakeTicks {
public:
    // The tick source reads fNow, so fNow is declared first: it is built before fGuard and
    // destroyed after it. It is atomic because bodies advance it on the worker thread while the
    // owner's thread may use it too.
    explicit TFakeTicks(uint64_t start) : fNow(start), fGuard([this] { return fNow.load(); }) {}
    void Advance(uint64_t ms) { fNow += ms; }

private:
    std::atomic<uint64_t> fNow;
    TScopedTickSource fGuard;
};

class TWork : public TProgressThreadEx {
public:
    explicit TWork(std::function<void(TWork&)> body) : TProgressThreadEx(true), fBody(std::move(body)) {}
    // The body and the vectors belong to this class and are gone before the base destructor runs.
    // Stopping and waiting here keeps the thread from using them too late.
    ~TWork() override {
        Terminate();
        WaitFor();
    }
    // Everything the main thread was told, in order.
    std::vector<int> progress;
    std::vector<QString> titles;
    std::vector<std::pair<TProgressThreadState, QString>> finishes;

    void Run() {
        SetOnProgress([this](TProgressThreadEx* sender, const QString& title, int32_t percentage) {
            EXPECT_EQ(sender, this);
            titles.push_back(title);
            progress.push_back(percentage);
        });
        // A handler set by the test beforehand is kept; the default one only records.
        if (!OnFinished())
            SetOnFinished([this](TProgressThreadEx*, TProgressThreadState state, const QString& text) {
                finishes.emplace_back(state, text);
            });
        Start();
        // The vectors are read as soon as Run returns, so the finish must have been delivered
        // within this wait.
        EXPECT_TRUE(WaitFor(test::kWorkerWaitBoundMs));
    }

protected:
    void DoExecute() override { fBody(*this); }

private:
    std::function<void(TWork&)> fBody;
};

} // namespace

TEST(ProgressThread, SmallStepsWithinTheIntervalAreDropped) {
    // The clock stands still, so after the first report only the size of the jump counts: 1 to 4
    // lie within 4 points of 0, and 5 does not.
    TFakeTicks ticks(5000);
    TWork work([](TWork& w) {
        for (int p = 0; p <= 5; ++p) w.UpdateProgress(QStringLiteral("Step"), p);
    });
    work.Run();
    // 0 passes the time test (the time base starts at 0); 5 is the first jump of
    // more than 4 points from the last value delivered.
    EXPECT_EQ(work.progress, (std::vector<int>{0, 5}));
    ASSERT_EQ(work.finishes.size(), 1u);
    EXPECT_EQ(work.finishes[0].first, tfCompleted);
    EXPECT_EQ(work.finishes[0].second, "");
}

TEST(ProgressThread, TheSameValueAfterTheIntervalAndForcedReportsArrive) {
    TFakeTicks ticks(5000);
    std::vector<int> systemRequired;
    TWork work([&](TWork& w) {
        w.UpdateProgress(QStringLiteral("A"), 10);  // jump: delivered
        w.UpdateProgress(QStringLiteral("A"), 10);  // nothing changed: dropped
        ticks.Advance(100);
        w.UpdateProgress(QStringLiteral("A"), 10);  // exactly 100 ms: dropped
        // Dropped reports do not restart the interval: it runs from the last delivered one, so 100
        // + 50 gives 150 ms here.
        ticks.Advance(50);
        w.UpdateProgress(QStringLiteral("B"), 10);  // 150 ms: delivered, keeps the system awake
        // Counted inside the body, because the request ends with the worker thread and would be
        // gone after Run.
        systemRequired.push_back(SystemRequiredCount());
        w.UpdateProgress(QStringLiteral("C"), 10, true);  // forced
    });
    work.Run();
    EXPECT_EQ(work.progress, (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(work.titles, (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(systemRequired, (std::vector<int>{1}));
}

TEST(ProgressThread, TheTickCounterWrapDoesNoHarm) {
    // 0xFFFFFFF0 + 0x30 is 0x20 in 32 bits, and the unsigned difference is still 0x30. With 0x60
    // more it is 0x90, or 144 ms. The values rise by only 1 or 2 points, so the time alone
    // decides.
    TFakeTicks ticks(0xFFFFFFF0ull);
    TWork work([&](TWork& w) {
        w.UpdateProgress(QStringLiteral("A"), 1);  // time test passes
        ticks.Advance(0x30);                       // wraps the 32-bit count: 48 ms
        w.UpdateProgress(QStringLiteral("A"), 2);  // dropped
        ticks.Advance(0x60);
        w.UpdateProgress(QStringLiteral("A"), 3);  // 144 ms: delivered
    });
    work.Run();
    EXPECT_EQ(work.progress, (std::vector<int>{1, 3}));
}

TEST(ProgressThread, EndStates) {
    struct TCase {
        const char* name;
        std::function<void(TWork&)> body;
        TProgressThreadState state;
        QString text;
        int continuables;
    };
    const std::vector<TCase> cases = {
        {"completed", [](TWork&) {}, tfCompleted, "", 0},
        {"aborted", [](TWork& w) { w.RaiseAborted(); }, tfAbortedByUser, "", 0},
        {"error", [](TWork&) { throw EConvertError(QStringLiteral("no such glyph")); }, tfError, "no such glyph", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case keeps the counts apart. Only the thrown EConvertError is
        // expected to leave a report; RaiseAborted ends the work without one.
        test::TCrashReportRecorder recorder;
        TWork work(c.body);
        work.Run();
        ASSERT_EQ(work.finishes.size(), 1u);
        EXPECT_EQ(work.finishes[0].first, c.state);
        EXPECT_EQ(work.finishes[0].second, c.text);
        EXPECT_EQ(work.FinishedState(), c.state);
        EXPECT_EQ(recorder.ContinuablesSeen().size(), c.continuables);
        EXPECT_TRUE(work.Finished());
    }
}

TEST(ProgressThread, NothingIsReportedAfterTerminateButTheFinishArrives) {
    TWork work([](TWork& w) {
        w.UpdateProgress(QStringLiteral("before"), 1, true);
        w.Terminate();
        w.UpdateProgress(QStringLiteral("after"), 50, true);
        // Terminate does not interrupt the body, which asks for the state itself and leaves
        // through RaiseAborted.
        if (w.Terminated()) w.RaiseAborted();
    });
    work.Run();
    EXPECT_EQ(work.titles, (std::vector<QString>{"before"}));
    ASSERT_EQ(work.finishes.size(), 1u);
    EXPECT_EQ(work.finishes[0].first, tfAbortedByUser);
}

TEST(ProgressThread, AFailingFinishHandlerFinishesASecondTimeWithTheWrappedText) {
    TWork work([](TWork&) {});
    std::vector<std::pair<TProgressThreadState, QString>> seen;
    work.SetOnFinished([&](TProgressThreadEx*, TProgressThreadState state, const QString& text) {
        seen.emplace_back(state, text);
        // Throws for the first call only. The second call brings tfError and must return normally,
        // so that the test sees exactly two.
        if (state == tfCompleted) throw Exception(QStringLiteral("dialog gone"));
    });
    work.Run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, tfCompleted);
    EXPECT_EQ(seen[1].first, tfError);
    EXPECT_EQ(seen[1].second, "Synchronize (DoFinished) raised an exception: dialog gone");
}

TEST(ProgressThread, DestroyingClearsTheKeepAwakeRequest) {
    TFakeTicks ticks(5000);
    {
        TWork work([](TWork& w) { w.UpdateProgress(QStringLiteral("A"), 0); });
        work.Run();
    }
    // The worker thread's request ended with the thread.
    EXPECT_EQ(SystemRequiredCount(), 0);

    // Progress reported by the owner's own thread keeps that thread's request until
    // the worker object is destroyed: only the destructor clears it.
    {
        TWork work([](TWork&) {});
        work.Run();
        ticks.Advance(1000);
        // Called on the test's own thread after the worker has ended, so the thread's end cannot
        // clear this request.
        work.UpdateProgress(QStringLiteral("B"), 0);
        ASSERT_EQ(SystemRequiredCount(), 1);
    }
    EXPECT_EQ(SystemRequiredCount(), 0);
}

namespace {

// Work that stops when its owner aborts it, as the export worker does.
class TAbortableWork : public TProgressThreadEx {
public:
    TAbortableWork() : TProgressThreadEx(true) {}
    ~TAbortableWork() override {
        Terminate();
        WaitFor();
    }
    void Abort() override { fAborted = true; }
    std::atomic<bool> started{false};

protected:
    // Sets started so the owner can tell that the work is running, then yields until Abort is
    // called. Two threads share both flags, hence the atomics.
    void DoExecute() override {
        started = true;
        while (!fAborted) std::this_thread::yield();
        RaiseAborted();
    }

private:
    std::atomic<bool> fAborted{false};
};

} // namespace

TEST(ProgressThread, AbortByTheOwnerEndsAsAbortedByUser) {
    TAbortableWork work;
    std::vector<std::pair<TProgressThreadState, QString>> finishes;
    work.SetOnFinished([&](TProgressThreadEx*, TProgressThreadState state, const QString& text) {
        finishes.emplace_back(state, text);
    });
    work.Start();
    while (!work.started) std::this_thread::yield();
    // The body is running by now. A Terminate that came before it would give the same end state
    // without testing Abort at all.
    work.Abort();
    work.Terminate();
    EXPECT_TRUE(work.WaitFor(test::kWorkerWaitBoundMs));
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].first, tfAbortedByUser);
    EXPECT_EQ(finishes[0].second, "");
}

TEST(ProgressThread, AWorkerStoppedBeforeItRunsStillReportsItsEndAsAborted) {
    // Terminated before Start, and destroyed without ever being started: either way
    // the work does not run and exactly one end, aborted, reaches the main thread.
    for (const bool destroyUnstarted : {false, true}) {
        SCOPED_TRACE(destroyUnstarted ? "destroyed" : "terminated");
        std::atomic<bool> ran{false};
        std::vector<std::pair<TProgressThreadState, QString>> finishes;
        {
            TWork work([&](TWork&) { ran = true; });
            work.SetOnFinished([&](TProgressThreadEx*, TProgressThreadState state, const QString& text) {
                finishes.emplace_back(state, text);
            });
            if (!destroyUnstarted) {
                work.Terminate();
                EXPECT_TRUE(work.WaitFor(test::kWorkerWaitBoundMs));
                // The wait succeeds although the thread was never started, yet Finished stays
                // false, unlike after a normal run.
                EXPECT_FALSE(work.Finished());
            }
        }
        EXPECT_FALSE(ran);
        ASSERT_EQ(finishes.size(), 1u);
        EXPECT_EQ(finishes[0].first, tfAbortedByUser);
        EXPECT_EQ(finishes[0].second, "");
    }
}
