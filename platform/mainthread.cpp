/*
 * Passes calls from other threads to the main one through a single locked queue. Queue appends a
 * call and signals twice, once for a main thread asleep in WaitAndProcess and once for the Qt
 * event loop; either way ProcessPending takes the calls out in order. Synchronize builds on Queue
 * and blocks until its call has finished.
 */
#include "platform/mainthread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace vellumite {

namespace {

struct TQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::function<void()>> calls;
    // Changed under the lock; a waiter compares it with the value it saw on entry, so a Wake is
    // noticed although it adds no call.
    uint64_t wakes = 0;
};

TQueue& Q() {
    static TQueue* q = new TQueue;  // never destroyed: threads may still post at exit
    return *q;
}

std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};

void PostToEventLoop() {
    QCoreApplication* app = QCoreApplication::instance();
    // If the queue has been drained by then, the posted ProcessPending finds it empty and does
    // nothing.
    if (app) QMetaObject::invokeMethod(app, [] { TMainThreadQueue::ProcessPending(); }, Qt::QueuedConnection);
}

} // namespace

void TMainThreadQueue::SetMainThread() { gMainThread = std::this_thread::get_id(); }

bool TMainThreadQueue::IsMainThread() { return std::this_thread::get_id() == gMainThread.load(); }

void TMainThreadQueue::Synchronize(const std::function<void()>& call) {
    if (IsMainThread()) {
        call();
        return;
    }
    struct TState {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr error;
    };
    // Shared because the closure may still be inside notify_all when the waiting thread returns.
    // The call itself can be captured by reference, since this function does not leave before it
    // has run.
    auto state = std::make_shared<TState>();
    Queue([state, &call] {
        try {
            call();
        } catch (...) {
            state->error = std::current_exception();
        }
        std::lock_guard<std::mutex> guard(state->lock);
        state->finished = true;
        state->done.notify_all();
    });
    std::unique_lock<std::mutex> guard(state->lock);
    state->done.wait(guard, [&] { return state->finished; });
    // The error is taken out of the shared state so that this thread, which handles
    // it, is also the one that frees it.
    std::exception_ptr error = std::exchange(state->error, nullptr);
    guard.unlock();
    if (error) std::rethrow_exception(error);
}

void TMainThreadQueue::Queue(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> guard(Q().lock);
        Q().calls.push_back(std::move(call));
    }
    Q().arrived.notify_all();
    PostToEventLoop();
}

int TMainThreadQueue::ProcessPending() {
    int count = 0;
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> guard(Q().lock);
            if (Q().calls.empty()) break;
            call = std::move(Q().calls.front());
            Q().calls.pop_front();
        }
        // The lock is free here, so the call may itself use Queue; what it adds is run by this
        // same loop.
        call();
        ++count;
    }
    return count;
}

bool TMainThreadQueue::WaitAndProcess(int timeoutMs) { return WaitAndProcess(timeoutMs, nullptr); }

bool TMainThreadQueue::WaitAndProcess(int timeoutMs, const std::function<bool()>& done) {
    {
        std::unique_lock<std::mutex> guard(Q().lock);
        const uint64_t wakes = Q().wakes;
        // The condition runs with the queue's lock held, so done must not call Queue or Wake,
        // which take the same lock.
        Q().arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            return !Q().calls.empty() || Q().wakes != wakes || (done && done());
        });
    }
    return ProcessPending() > 0;
}

void TMainThreadQueue::Wake() {
    {
        std::lock_guard<std::mutex> guard(Q().lock);
        ++Q().wakes;
    }
    Q().arrived.notify_all();
}

} // namespace vellumite
