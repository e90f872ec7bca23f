#pragma once
// The main-thread queue: calls handed over by other threads run on the main thread,
// either when the Qt event loop drains the queue or when the main thread pumps it
// itself (a thread's WaitFor, tests).

#include <functional>

namespace vellumite {

class TMainThreadQueue {
public:
    // The thread that runs static initialisation is the main thread; a program may
    // name another one before it starts threads.
    static void SetMainThread();
    static bool IsMainThread();

    // Runs `call` on the main thread and returns when it has run. From the main
    // thread it runs at once. An exception the call raises is raised again here.
    static void Synchronize(const std::function<void()>& call);

    // Hands `call` to the main thread without waiting.
    static void Queue(std::function<void()> call);

    // Runs every call that is waiting; main thread only. Returns the number run.
    static int ProcessPending();

    // Waits up to `timeoutMs` for a call to arrive, then runs what is waiting.
    // Returns true when something ran. Main thread only.
    static bool WaitAndProcess(int timeoutMs);
    // The same, but the wait also ends as soon as `done` answers true. It is asked
    // under the queue's lock before every sleep, so a condition a thread makes true
    // before it calls Wake is never missed, however the two threads interleave.
    static bool WaitAndProcess(int timeoutMs, const std::function<bool()>& done);

    // Wakes a main thread that waits in WaitAndProcess (for example because a
    // thread it waits for has ended).
    static void Wake();
};

} // namespace vellumite
