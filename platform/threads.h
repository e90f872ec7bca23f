#pragma once
// Thread services of the operating system: thread ids, thread names for debuggers,
// the high-resolution counter and the "keep the system awake" request.

#include <QString>
#include <cstdint>

namespace vellumite {

// The calling thread's system id (never 0).
uint32_t GetCurrentThreadId();

// Names the calling thread for debuggers and system tools (cut to what the system
// keeps).
void SetCurrentThreadName(const QString& aName);

// How a thread shares the processors: tpNormal as the threads the process started
// with, tpLower below them, so that a busy worker leaves a processor to the main thread
// as soon as the main thread wants one. Threads a thread starts inherit its priority.
enum class TThreadPriority : uint8_t { tpLower, tpNormal };
// How many nice steps tpLower puts a thread below the main thread.
constexpr int kLowerPrioritySteps = 4;
// Sets the priority of the thread with system id aThreadId (GetCurrentThreadId of that
// thread); false when the system refused (going back up may need a privilege).
bool SetThreadPriority(uint32_t aThreadId, TThreadPriority aPriority);

// A monotonic high-resolution counter and its ticks per second.
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();

// The execution-state request of a thread: ES_SYSTEM_REQUIRED keeps the system from
// sleeping while work goes on; ES_CONTINUOUS alone clears the request. The calling
// thread's state is recorded; SystemRequiredCount tells how many threads hold it.
enum : uint32_t {
    ES_SYSTEM_REQUIRED = 0x00000001u,
    ES_CONTINUOUS = 0x80000000u,
};
uint32_t SetThreadExecutionState(uint32_t aFlags);
int SystemRequiredCount();

} // namespace vellumite
