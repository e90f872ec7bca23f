#pragma once
// Independent pieces of work spread over several threads: the calling thread and up to
// aThreads - 1 helpers take the next index until every index has run once.

#include <cstdint>
#include <functional>

namespace vellumite {

// The threads this process can run at once: the processors its affinity allows (at least 1).
int32_t MachineThreadCount();

// Runs aWork(i) for every i from 0 to aCount - 1, each exactly once, on at most
// aThreads threads (the calling one included; 1 or less: all on the calling thread, in
// order). Returns when all have run. When some raise, the others still run and the
// exception of the lowest index is raised again here.
void ParallelFor(int32_t aCount, int32_t aThreads, const std::function<void(int32_t)>& aWork);

} // namespace vellumite
