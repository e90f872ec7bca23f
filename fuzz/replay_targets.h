#pragma once
// The fuzz targets linked into the test build's replay program (fuzz/replay_main.cpp).
// The build generates FuzzTargets() from the files fuzz/<name>_fuzzer.cpp, each of
// which it compiles with its LLVMFuzzerTestOneInput renamed to FuzzTarget_<name>.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vellumite::fuzz {

struct TReplayTarget {
    const char* Name;
    int (*Run)(const uint8_t* aData, size_t aSize);
};

std::span<const TReplayTarget> FuzzTargets();

} // namespace vellumite::fuzz
