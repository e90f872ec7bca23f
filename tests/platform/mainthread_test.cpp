#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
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

TEST(MainThreadQueue, TheQtEventLoopRunsSynchronizedCalls) {
    // Nobody pumps the queue here: the event loop alone must run the call, or the
    // worker stays blocked and the safety timer ends the loop.
    int argc = 1;
    char name[] = "test_platform";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        TMainThreadQueue::Synchronize([&] { ranOnMain = TMainThreadQueue::IsMainThread(); });
        returned = true;
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    app.exec();
    const bool ranInLoop = returned.load();
    // Whatever happened, let the worker finish before the application is gone.
    while (!returned) TMainThreadQueue::WaitAndProcess(50);
    worker.join();
    EXPECT_TRUE(ranInLoop);
    EXPECT_TRUE(ranOnMain);
}

TEST(MainThreadQueue, AConditionMadeTrueBeforeTheWaitEndsItAtOnce) {
    // The other thread is done (condition set, Wake called) before the main thread
    // begins to wait: a wait that only watched for new wake-ups would sleep its whole
    // time; the condition ends it at once.
    std::atomic<bool> ended{false};
    std::thread other([&] {
        ended = true;
        TMainThreadQueue::Wake();
    });
    other.join();
    const auto started = std::chrono::steady_clock::now();
    TMainThreadQueue::WaitAndProcess(20000, [&] { return ended.load(); });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}
