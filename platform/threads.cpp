#include "platform/threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

namespace vellumite {

uint32_t GetCurrentThreadId() {
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

void SetCurrentThreadName(const QString& aName) {
    // The system keeps 15 bytes.
    QByteArray name = aName.toUtf8().left(15);
    pthread_setname_np(pthread_self(), name.constData());
}

bool SetThreadPriority(uint32_t aThreadId, TThreadPriority aPriority) {
    // The nice value of the main thread (whose id is the process's) is the normal one.
    // Four steps above it a busy thread has about 40 % of a normal one's share: the
    // main thread wins a processor as soon as it wakes, while the work still gets
    // most of what it would have on a machine busy with other programs.
    errno = 0;
    const int normal = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (normal == -1 && errno != 0) return false;
    const int nice = aPriority == TThreadPriority::tpLower ? std::min(normal + kLowerPrioritySteps, 19) : normal;
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(aThreadId), nice) == 0;
}

int64_t QueryPerformanceCounter() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t QueryPerformanceFrequency() { return 1000000000; }

namespace {
std::atomic<int> gSystemRequired{0};
// A thread's request ends with the thread.
struct TExecutionState {
    uint32_t flags = ES_CONTINUOUS;
    ~TExecutionState() {
        if (flags & ES_SYSTEM_REQUIRED) --gSystemRequired;
    }
};
thread_local TExecutionState tExecutionState;
} // namespace

uint32_t SetThreadExecutionState(uint32_t aFlags) {
    const uint32_t previous = tExecutionState.flags;
    if (aFlags & ES_CONTINUOUS) {
        const bool was = previous & ES_SYSTEM_REQUIRED;
        const bool now = aFlags & ES_SYSTEM_REQUIRED;
        if (now && !was) ++gSystemRequired;
        if (!now && was) --gSystemRequired;
        tExecutionState.flags = aFlags;
    }
    return previous;
}

int SystemRequiredCount() { return gSystemRequired.load(); }

} // namespace vellumite
