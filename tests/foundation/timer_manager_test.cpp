/*
 * Tests timers that a single manager thread checks and fires, and the locked list template. The
 * timer tests replace the tick counter with one they advance by hand, so an interval passes at a
 * chosen moment, while the manager's checks still run in real time. Handlers run on the manager
 * thread and report back through an event and atomic counters. The manager has to be started
 * before a timer can fire; without it a timer only remembers that it is enabled.
 */
#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <thread>

#include "foundation/foundation_test_util.h"
#include "foundation/locked_list.h"
#include "foundation/timer_manager.h"
#include "platform/datetime.h"
#include "platform/events.h"
#include "platform/threads.h"

using namespace vellumite;
using vellumite::test::MessageOf;

namespace {

// The manager for one test, with a tick counter the test moves on by hand.
class TTimerFixture : public testing::Test {
protected:
    // The tick source is put in place before the manager starts, so its thread never measures with
    // the real counter.
    void SetUp() override {
        fTicks.emplace([this] { return fNow.load(); });
        TTimerManager::StartManager();
    }
    // Reverse order of SetUp: the manager stops first, because the tick source reads a member of
    // this fixture.
    void TearDown() override {
        TTimerManager::StopManager();
        fTicks.reset();
    }
    void Advance(uint64_t ms) { fNow += ms; }
    // Moved on by the test while the manager thread reads it, hence atomic.
    std::atomic<uint64_t> fNow{100000};
    std::optional<TScopedTickSource> fTicks;
};

// Generous limit for something that happens within one 50 ms check.
constexpr uint32_t kPatience = 10000;

} // namespace

TEST_F(TTimerFixture, FiresOnTheManagerThreadAfterItsInterval) {
    TThreadedTimer timer;
    TEvent fired(false, false);
    std::atomic<int> count{0};
    std::atomic<uint32_t> thread{0};
    timer.SetOnTimer([&](TThreadedTimer* sender) {
        EXPECT_EQ(sender, &timer);
        thread = GetCurrentThreadId();
        ++count;
        fired.SetEvent();
    });
    timer.SetEnabled(true);
    EXPECT_EQ(TTimerManager::Manager()->TimerCount(), 1);
    Advance(1000);  // exactly the interval: not yet (strictly more is needed)
    // 200 ms of real time leaves room for several checks, so silence means that the timer was not
    // due and not that nobody looked.
    EXPECT_FALSE(fired.WaitFor(200));
    Advance(1);
    ASSERT_TRUE(fired.WaitFor(kPatience));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(thread.load(), TTimerManager::Manager()->ThreadId());
    // The count restarts after firing.
    EXPECT_FALSE(fired.WaitFor(200));
    // Counted from the last firing: 1001 is again one more than the interval of 1000.
    Advance(1001);
    ASSERT_TRUE(fired.WaitFor(kPatience));
    EXPECT_EQ(count, 2);
    timer.SetEnabled(false);
    EXPECT_EQ(TTimerManager::Manager()->TimerCount(), 0);
}

TEST_F(TTimerFixture, ChangingTheIntervalRestartsTheCount) {
    TThreadedTimer timer;
    TEvent fired(false, false);
    timer.SetOnTimer([&](TThreadedTimer*) { fired.SetEvent(); });
    timer.SetEnabled(true);
    Advance(900);
    // With the 101 ms that follow, 1001 ms have passed and the timer fires. Had this call
    // restarted the count, only 101 would have passed.
    timer.SetInterval(1000);  // the same value: nothing changes
    Advance(101);
    ASSERT_TRUE(fired.WaitFor(kPatience));
    Advance(900);
    // Without a restart the 900 ms would already exceed the new interval of 500 and the timer
    // would fire at once.
    timer.SetInterval(500);  // restarts: 900 ms already passed do not count
    EXPECT_FALSE(fired.WaitFor(200));
    Advance(501);
    EXPECT_TRUE(fired.WaitFor(kPatience));
}

TEST_F(TTimerFixture, AHandlerMayDisableItsOwnTimer) {
    TThreadedTimer timer;
    TEvent fired(false, false);
    std::atomic<int> count{0};
    timer.SetOnTimer([&](TThreadedTimer* t) {
        ++count;
        // Called on the manager thread from inside the firing, so the timer is taken off the
        // manager's list while the manager is handling it.
        t->SetEnabled(false);
        fired.SetEvent();
    });
    timer.SetEnabled(true);
    Advance(1001);
    ASSERT_TRUE(fired.WaitFor(kPatience));
    // Five intervals pass, yet a disabled timer stays silent.
    Advance(5000);
    EXPECT_FALSE(fired.WaitFor(200));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(TTimerManager::Manager()->TimerCount(), 0);
}

TEST_F(TTimerFixture, AFailingHandlerIsReportedAndTheTimerKeepsRunning) {
    test::TCrashReportRecorder recorder;
    TThreadedTimer timer;
    TEvent fired(false, false);
    std::atomic<int> count{0};
    timer.SetOnTimer([&](TThreadedTimer*) {
        const int n = ++count;
        // Signalled before the throw, or the test would never learn of the first call.
        fired.SetEvent();
        if (n == 1) throw Exception(QStringLiteral("handler failed"));
    });
    timer.SetEnabled(true);
    Advance(1001);
    ASSERT_TRUE(fired.WaitFor(kPatience));
    Advance(1001);
    ASSERT_TRUE(fired.WaitFor(kPatience));
    EXPECT_EQ(count, 2);
    timer.SetEnabled(false);
    // The failure is recorded twice, once as a continuable report and once as an info text; the
    // second call, which did not throw, adds nothing.
    EXPECT_EQ(recorder.ContinuablesSeen(), QStringList{"Exception: handler failed"});
    ASSERT_EQ(recorder.InfosSeen().size(), 1);
    EXPECT_TRUE(recorder.InfosSeen()[0].endsWith(" = Exception: handler failed"));
}

TEST_F(TTimerFixture, DestroyingAnEnabledTimerUnregistersIt) {
    {
        TThreadedTimer timer;
        timer.SetEnabled(true);
        EXPECT_EQ(TTimerManager::Manager()->TimerCount(), 1);
    }
    EXPECT_EQ(TTimerManager::Manager()->TimerCount(), 0);
}

TEST(TimerManager, WithoutAManagerTimersAreInert) {
    // The test needs a process without a manager, which is how the fixture's TearDown leaves it.
    ASSERT_EQ(TTimerManager::Manager(), nullptr);
    TThreadedTimer timer;
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    timer.SetEnabled(false);
}

TEST(GenericThreadList, ListOperationsAndRangeErrors) {
    // Counts the notifications by kind, so the totals at the end show which operations announce
    // their changes.
    struct TCounting : TThreadList<int> {
        int added = 0, removed = 0, extracted = 0;
        void Notify(TThreadList<int>&, const int&, TCollectionNotification action) override {
            if (action == cnAdded) ++added;
            if (action == cnRemoved) ++removed;
            if (action == cnExtracted) ++extracted;
        }
    } list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(7), 1);
    // The value is already there, so its index comes back and nothing is added.
    EXPECT_EQ(list.AddUnique(5), 0);
    EXPECT_EQ(list.AddUnique(9), 2);
    // The list is now 1, 5, 7, 9, which puts 7 at index 2 for the removal below.
    list.Insert(0, 1);
    EXPECT_EQ(list.Remove(7), 2);
    EXPECT_EQ(list.Remove(42), -1);
    EXPECT_EQ(list.Extract(0), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.First(), 5);
    // A positive result puts the first argument behind the second, so b - a sorts downwards: 5, 9
    // becomes 9, 5.
    list.Sort([](const int& a, const int& b) { return b - a; });
    EXPECT_EQ(list.GetItem(0), 9);
    EXPECT_EQ(MessageOf([&] { list.GetItem(2); }), "Argument out of range");
    EXPECT_EQ(MessageOf([&] { list.Delete(-1); }), "Argument out of range");
    EXPECT_EQ(MessageOf([&] { list.Insert(3, 0); }), "Argument out of range");
    list.SetItem(1, 6);  // 9, 6: 5 removed, 6 added
    EXPECT_EQ(list.GetItem(1), 6);
    list.SetCount(4);  // 9, 6, 0, 0
    EXPECT_EQ(list.GetItem(3), 0);
    list.SetCount(1);  // 0, 0 and 6 removed
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(MessageOf([&] { list.SetCount(-1); }), "Argument out of range");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Added are 5, 7, 9, 1 and 6; the two zeros that SetCount filled in are not announced. Removed
    // are 7, 5, 0, 0, 6 and finally 9. The extracted 1 is counted apart and not as removed.
    EXPECT_EQ(list.added, 5);
    EXPECT_EQ(list.removed, 6);
    EXPECT_EQ(list.extracted, 1);
    EXPECT_TRUE(list.TryAcquire());
    // The lock is already held through TryAcquire, so two releases are needed to free it.
    list.Acquire();  // re-entrant
    list.Release();
    list.Release();
}
