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

void ParallelFor(int32_t aCount, int32_t aThreads, const std::function<void(int32_t)>& aWork)
{
    if (aCount <= 0) return;
    const int32_t threads = std::clamp(aThreads, 1, aCount);
    std::vector<std::exception_ptr> errors(static_cast<size_t>(aCount));
    std::atomic<int32_t> next{0};
    auto run = [&] {
        for (int32_t i = next++; i < aCount; i = next++) {
            try {
                aWork(i);
            } catch (...) {
                errors[static_cast<size_t>(i)] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    try {
        for (int32_t t = 1; t < threads; ++t) helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and this one do the work.
    }
    run();
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

TWorkAhead::TWorkAhead(int32_t aCount, int32_t aThreads, std::function<void(int32_t)> aWork)
    : fCount(std::max(aCount, 0)), fWork(std::move(aWork)),
      fDone(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(fCount))), fErrors(static_cast<size_t>(fCount))
{
    const int32_t helpers = std::min(aThreads - 1, fCount);
    try {
        for (int32_t t = 0; t < helpers; ++t)
            fHelpers.emplace_back([this] {
                while (!fStopped.load(std::memory_order_relaxed) && RunNext()) {
                }
            });
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and the caller do the work.
    }
}

TWorkAhead::~TWorkAhead()
{
    fStopped = true;
    for (std::thread& helper : fHelpers) helper.join();
}

bool TWorkAhead::RunNext()
{
    // Once every item is claimed the count stays where it is.
    if (fNext.load(std::memory_order_relaxed) >= fCount) return false;
    const int32_t i = fNext.fetch_add(1);
    if (i >= fCount) return false;
    try {
        fWork(i);
    } catch (...) {
        fErrors[static_cast<size_t>(i)] = std::current_exception();
    }
    Finished(i);
    return true;
}

void TWorkAhead::Finished(int32_t aIndex)
{
    fDone[static_cast<size_t>(aIndex)].store(true);
    // Either the caller sees the item done before it sleeps, or this sees it waiting:
    // both accesses are sequentially consistent.
    if (fWaitingFor.load() == aIndex) {
        const std::lock_guard<std::mutex> lock(fMutex);
        fWake.notify_all();
    }
}

void TWorkAhead::Wait(int32_t aIndex)
{
    std::atomic<bool>& done = fDone[static_cast<size_t>(aIndex)];
    while (!done.load()) {
        if (RunNext()) continue;
        // Every item is claimed: the one asked for is running on a helper.
        fWaitingFor.store(aIndex);
        std::unique_lock<std::mutex> lock(fMutex);
        fWake.wait(lock, [&] { return done.load(); });
        fWaitingFor.store(-1);
    }
    if (const std::exception_ptr& error = fErrors[static_cast<size_t>(aIndex)]) std::rethrow_exception(error);
}

} // namespace vellumite
