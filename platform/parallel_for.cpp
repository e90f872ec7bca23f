#include "platform/parallel_for.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace vellumite {

int32_t MachineThreadCount()
{
    // The processors this process may run on (a process held to some of them by its
    // affinity mask sees only those), else the machine's.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int32_t>(std::min(n, 1024u));
}

namespace {

// How often a caller whose item is running gives way before it sleeps.
constexpr int32_t kYields = 64;

} // namespace

TWorkAhead::TWorkAhead(int32_t aCount, int32_t aThreads, std::function<void(int32_t)> aWork, int32_t aAhead)
    : fCount(std::max(aCount, 0)), fAhead(std::max(aAhead, 1)), fWork(std::move(aWork)),
      fDone(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(fCount))), fErrors(static_cast<size_t>(fCount)),
      fLimit(std::min(fCount, fAhead))
{
    const int32_t helpers = std::max(std::min(aThreads - 1, fCount), 0);
    // Room for every helper before any starts: a started thread is never left unjoined
    // by a vector that fails to grow.
    fHelpers.reserve(static_cast<size_t>(helpers));
    try {
        for (int32_t t = 0; t < helpers; ++t) fHelpers.emplace_back([this] { Help(); });
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and the caller do the work.
    }
}

TWorkAhead::~TWorkAhead()
{
    fStopped = true;
    {
        const std::lock_guard<std::mutex> lock(fMutex);
    }
    fHelperWake.notify_all();
    for (std::thread& helper : fHelpers) helper.join();
}

int32_t TWorkAhead::Claim()
{
    int32_t next = fNext.load();
    while (next < std::min(fLimit.load(), fCount))
        if (fNext.compare_exchange_weak(next, next + 1)) return next;
    return -1;
}

void TWorkAhead::Run(int32_t aIndex)
{
    try {
        fWork(aIndex);
    } catch (...) {
        fErrors[static_cast<size_t>(aIndex)] = std::current_exception();
    }
    fDone[static_cast<size_t>(aIndex)].store(true);
    // Either the caller sees the item done before it sleeps, or this sees it waiting:
    // both accesses are sequentially consistent.
    if (fWaitingFor.load() == aIndex) {
        const std::lock_guard<std::mutex> lock(fMutex);
        fWake.notify_all();
    }
}

void TWorkAhead::Help()
{
    while (!fStopped.load() && fNext.load() < fCount) {
        if (const int32_t i = Claim(); i >= 0) {
            Run(i);
            continue;
        }
        // Held back by the limit until the caller moves on.
        std::unique_lock<std::mutex> lock(fMutex);
        fHelperWake.wait(lock, [&] {
            const int32_t next = fNext.load();
            return fStopped.load() || next >= fCount || next < fLimit.load();
        });
    }
}

void TWorkAhead::Wait(int32_t aIndex)
{
    // The limit moves on by half the distance at a time, so that held helpers are woken
    // once for several items.
    const int32_t limit = static_cast<int32_t>(std::min<int64_t>(int64_t(aIndex) + 1 + fAhead, fCount));
    const int32_t current = fLimit.load();
    if (limit > current && (limit - current >= std::max(fAhead / 2, 1) || limit == fCount)) {
        fLimit.store(limit);
        {
            const std::lock_guard<std::mutex> lock(fMutex);
        }
        fHelperWake.notify_all();
    }
    std::atomic<bool>& done = fDone[static_cast<size_t>(aIndex)];
    while (!done.load()) {
        if (const int32_t i = Claim(); i >= 0) {
            Run(i);
            continue;
        }
        // Every item that may be claimed is: the one asked for is running on a helper.
        // A short while of giving way first, which mostly sees it done without sleeping.
        for (int32_t spin = 0; spin < kYields && !done.load(); ++spin) std::this_thread::yield();
        if (done.load()) break;
        fWaitingFor.store(aIndex);
        std::unique_lock<std::mutex> lock(fMutex);
        fWake.wait(lock, [&] { return done.load(); });
        fWaitingFor.store(-1);
    }
    if (const std::exception_ptr& error = fErrors[static_cast<size_t>(aIndex)]) std::rethrow_exception(error);
}

} // namespace vellumite
