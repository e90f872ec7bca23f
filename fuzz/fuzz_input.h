#pragma once
// What every fuzz target shares: the input as a stream, and running a reader so that
// the clear errors it raises on damaged input end the run quietly while anything
// else (a crash, a sanitizer report, an unexpected exception type) stops the fuzzer.
#include <cstddef>
#include <cstdint>

#include "platform/exception.h"
#include "platform/streams.h"

namespace vellumite::fuzz {

// Runs aReader; the engine's own exceptions are the expected answer to bad input.
template <typename F> void Quietly(F&& aReader)
{
    try {
        aReader();
    } catch (const Exception&) {
    }
}

// The first byte picks one of aChoices readers; the rest is their input.
struct TSplitInput {
    TSplitInput(const uint8_t* aData, size_t aSize)
        : Choice(aSize > 0 ? aData[0] : 0), Data(aSize > 0 ? aData + 1 : aData), Size(aSize > 0 ? aSize - 1 : 0)
    {
    }
    uint8_t Choice;
    const uint8_t* Data;
    size_t Size;
};

} // namespace vellumite::fuzz
