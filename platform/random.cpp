/*
 * Hands out values from one process-wide Mersenne Twister or a replacement source, both guarded by
 * one mutex. Until Randomize is called, the fixed seed gives the same sequence in every run.
 */
#include "platform/random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace vellumite {

namespace {
std::mutex gLock;
std::mt19937 gGenerator{12345u};
TRandomSourceFunc gSource;
} // namespace

void Randomize() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::lock_guard<std::mutex> guard(gLock);
    gGenerator.seed(static_cast<uint32_t>(now) ^ static_cast<uint32_t>(now >> 32));
}

uint32_t Random32() {
    std::lock_guard<std::mutex> guard(gLock);
    // The source runs with the lock held, so it must not call back into these functions:
    // std::mutex is not recursive.
    if (gSource) return gSource();
    return static_cast<uint32_t>(gGenerator());
}

void SetRandomSource(TRandomSourceFunc aSource) {
    std::lock_guard<std::mutex> guard(gLock);
    gSource = std::move(aSource);
}

} // namespace vellumite
