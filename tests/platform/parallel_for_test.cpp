#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/parallel_for.h"

using namespace vellumite;

namespace {

// Every item's result and how often it ran.
struct TItems {
    explicit TItems(int32_t aCount) : Results(size_t(aCount), -1), Runs(new std::atomic<int32_t>[size_t(aCount)]())
    {
    }
    std::vector<int64_t> Results;
    std::unique_ptr<std::atomic<int32_t>[]> Runs;
    std::function<void(int32_t)> Work()
    {
        return [this](int32_t i) {
            ++Runs[size_t(i)];
            Results[size_t(i)] = int64_t(i) * i + 7;
        };
    }
};

} // namespace

// Whatever the threads and the order the caller asks in, every item runs exactly once
// and its result is there when Wait returns.
TEST(WorkAhead, EveryItemRunsOnceAndIsDoneWhenWaitedFor)
{
    struct TCase {
        int32_t Count, Threads;
        bool Reversed;
    };
    for (const TCase c : {TCase{1, 1, false}, TCase{1, 8, false}, TCase{6, 1, true}, TCase{7, 2, false},
                          TCase{100, 3, true}, TCase{1000, 8, false}, TCase{1000, 8, true}, TCase{5, 64, false}}) {
        TItems items(c.Count);
        {
            TWorkAhead work(c.Count, c.Threads, items.Work());
            EXPECT_EQ(work.Count(), c.Count);
            for (int32_t k = 0; k < c.Count; ++k) {
                const int32_t i = c.Reversed ? c.Count - 1 - k : k;
                work.Wait(i);
                EXPECT_EQ(items.Results[size_t(i)], int64_t(i) * i + 7) << c.Count << " " << c.Threads << " " << i;
                // A second wait returns at once.
                work.Wait(i);
            }
        }
        for (int32_t i = 0; i < c.Count; ++i) EXPECT_EQ(items.Runs[size_t(i)].load(), 1) << c.Count << " " << i;
    }
}

// On one thread the caller runs the items itself, in order, and only as far as it asks.
TEST(WorkAhead, OneThreadRunsItemsOnTheCallerUpToTheOneAskedFor)
{
    std::vector<int32_t> ran;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    TWorkAhead work(10, 1, [&](int32_t i) {
        ran.push_back(i);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    work.Wait(3);
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 1, 2, 3}));
    work.Wait(1);
    work.Wait(5);
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(elsewhere);
}

// Helpers run later items while the caller waits for an earlier one: item 0 finishes
// only once item 1 has run, which takes another thread.
TEST(WorkAhead, HelpersRunLaterItemsWhileAnEarlierOneRuns)
{
    std::atomic<bool> secondRan{false};
    bool sawSecond = false;
    TWorkAhead work(2, 2, [&](int32_t i) {
        if (i == 1) {
            secondRan = true;
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!secondRan && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        sawSecond = secondRan;
    });
    work.Wait(0);
    EXPECT_TRUE(sawSecond);
    work.Wait(1);
}

// What an item raises is raised again when it is waited for, on the caller's thread;
// the other items are not touched by it.
TEST(WorkAhead, AnItemsExceptionIsRaisedWhenItIsWaitedFor)
{
    for (const int32_t threads : {1, 4}) {
        TItems items(50);
        const auto inner = items.Work();
        TWorkAhead work(50, threads, [&](int32_t i) {
            inner(i);
            if (i % 7 == 3) throw std::runtime_error("item " + std::to_string(i));
        });
        for (int32_t i = 0; i < 50; ++i) {
            if (i % 7 == 3) {
                try {
                    work.Wait(i);
                    ADD_FAILURE() << "no exception for " << i;
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(std::string(e.what()), "item " + std::to_string(i));
                }
            } else {
                EXPECT_NO_THROW(work.Wait(i)) << i;
            }
            EXPECT_EQ(items.Results[size_t(i)], int64_t(i) * i + 7);
        }
    }
}

// Destroyed before its items are asked for, it stops: nothing runs twice, nothing runs
// after it is gone.
TEST(WorkAhead, DestroyedEarlyItStopsItsHelpers)
{
    TItems items(2000);
    std::atomic<int32_t> running{0};
    {
        TWorkAhead work(2000, 8, [&](int32_t i) {
            ++running;
            items.Work()(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --running;
        });
        work.Wait(10);
    }
    EXPECT_EQ(running.load(), 0);
    int32_t ran = 0;
    for (int32_t i = 0; i < 2000; ++i) {
        EXPECT_LE(items.Runs[size_t(i)].load(), 1);
        ran += items.Runs[size_t(i)].load();
    }
    EXPECT_GE(ran, 11);
    EXPECT_LT(ran, 2000);
    const int32_t after = ran;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ran = 0;
    for (int32_t i = 0; i < 2000; ++i) ran += items.Runs[size_t(i)].load();
    EXPECT_EQ(ran, after);
}

// With a limit, no helper claims an item more than that many past the last one waited
// for, and every item still runs once.
TEST(WorkAhead, HelpersStayWithinTheLimitPastTheLastItemWaitedFor)
{
    for (const int32_t ahead : {1, 3, 16}) {
        TItems items(300);
        std::atomic<int32_t> waited{-1};
        std::atomic<int32_t> beyond{0};
        {
            TWorkAhead work(
                300, 6,
                [&](int32_t i) {
                    if (i > waited.load() + ahead) ++beyond;
                    items.Work()(i);
                },
                ahead);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (int32_t i = 0; i < 300; ++i) {
                waited = i;
                work.Wait(i);
            }
        }
        EXPECT_EQ(beyond.load(), 0) << ahead;
        for (int32_t i = 0; i < 300; ++i) EXPECT_EQ(items.Runs[size_t(i)].load(), 1) << ahead << " " << i;
    }
}
