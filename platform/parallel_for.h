#pragma once
// Independent pieces of work spread over several threads: the calling thread and up to
// aThreads - 1 helpers take the next index until every index has run once, the caller
// taking the results in order.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vellumite {

// The threads this process can run at once: the processors its affinity allows (at least 1).
int32_t MachineThreadCount();

// Work done ahead of a caller that takes its results in order: aWork(i) for every i
// from 0 to aCount - 1, claimed in index order by up to aThreads - 1 helper threads that
// live as long as this object, while the caller waits for the item it needs with Wait.
// A caller that waits for an item nobody has taken yet runs items itself meanwhile, so
// aThreads threads work in all. The helpers claim no item more than aAhead past the
// last one waited for (the first aAhead before any wait), so that no more than that
// many items' results wait for the caller. Destroying it stops the helpers after the
// items they are running; items never claimed never run. One thread waits.
class TWorkAhead {
public:
    TWorkAhead(int32_t aCount, int32_t aThreads, std::function<void(int32_t)> aWork,
               int32_t aAhead = std::numeric_limits<int32_t>::max());
    ~TWorkAhead();
    TWorkAhead(const TWorkAhead&) = delete;
    TWorkAhead& operator=(const TWorkAhead&) = delete;

    int32_t Count() const { return fCount; }
    // Returns once aWork(aIndex) has run (at once when it has), raising again what it
    // raised. 0 <= aIndex < Count().
    void Wait(int32_t aIndex);

private:
    // Claims the next item below the limit; -1 when there is none.
    int32_t Claim();
    void Run(int32_t aIndex);
    void Help();

    const int32_t fCount;
    const int32_t fAhead;
    const std::function<void(int32_t)> fWork;
    std::unique_ptr<std::atomic<bool>[]> fDone;
    std::vector<std::exception_ptr> fErrors;
    std::atomic<int32_t> fNext{0};
    // Items from here on are not claimed yet; the caller raises it as it waits.
    std::atomic<int32_t> fLimit;
    std::atomic<bool> fStopped{false};
    // The item the caller sleeps on (-1: none); the helper that finishes it wakes it.
    std::atomic<int32_t> fWaitingFor{-1};
    std::mutex fMutex;
    std::condition_variable fWake;
    // Helpers sleep on it while the limit holds them back.
    std::condition_variable fHelperWake;
    std::vector<std::thread> fHelpers;
};

} // namespace vellumite
