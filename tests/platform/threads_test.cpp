#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <thread>

#include "platform/threads.h"

using namespace vellumite;

namespace {

int NiceOf(uint32_t aThreadId) {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(aThreadId));
}

} // namespace

// The main thread lowers a worker; the worker, and a helper it starts afterwards, run
// below the main thread, which keeps its own priority.
TEST(ThreadPriority, ALoweredWorkerAndTheThreadsItStartsRunBelowTheMainThread) {
    const int normal = NiceOf(static_cast<uint32_t>(::getpid()));
    std::promise<uint32_t> started;
    std::promise<void> lowered;
    int worker = 0, helper = 0;
    std::thread thread([&] {
        started.set_value(GetCurrentThreadId());
        lowered.get_future().wait();
        worker = NiceOf(GetCurrentThreadId());
        std::thread([&] { helper = NiceOf(GetCurrentThreadId()); }).join();
    });
    const uint32_t id = started.get_future().get();
    EXPECT_TRUE(SetThreadPriority(id, TThreadPriority::tpLower));
    lowered.set_value();
    thread.join();
    EXPECT_EQ(worker, std::min(normal + kLowerPrioritySteps, 19));
    EXPECT_EQ(helper, worker);
    EXPECT_EQ(NiceOf(static_cast<uint32_t>(::getpid())), normal);
    EXPECT_EQ(NiceOf(GetCurrentThreadId()), normal);
}
