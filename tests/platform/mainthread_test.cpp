#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/exception.h"
#include "platform/mainthread.h"

using namespace vellumite;

TEST(MainThreadQueue, SynchronizeRunsOnTheMainThreadWhileItPumps) {
    ASSERT_TRUE(TMainThreadQueue::IsMainThread());
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        EXPECT_FALSE(TMainThreadQueue::IsMainThread());
        TMainThreadQueue::Synchronize([&] { ranOnMain = TMainThreadQueue::IsMainThread(); });
        done = true;
        TMainThreadQueue::Wake();
    });
    while (!done) TMainThreadQueue::WaitAndProcess(50);
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(MainThreadQueue, ExceptionsReachTheCaller) {
    std::atomic<bool> caught{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            TMainThreadQueue::Synchronize([] { throw Exception("boom"); });
        } catch (const Exception& e) {
            caught = e.Message() == "boom";
        }
        done = true;
        TMainThreadQueue::Wake();
    });
    while (!done) TMainThreadQueue::WaitAndProcess(50);
    worker.join();
    EXPECT_TRUE(caught);
}
