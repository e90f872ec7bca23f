#pragma once
// Byte-order reversal for the table readers and writers.

#include <cstdint>

namespace vellumite {

// Reverse every 2-byte (4-byte) item of `aBuffer` in place. `aCount` is the length
// in bytes; one that is not a multiple of the item size raises Exception
// "Invalid swap count" before any byte is changed. A count of 0 does nothing.
void SwapUInt16Array(void* aBuffer, uint32_t aCount);
void SwapUInt32Array(void* aBuffer, uint32_t aCount);

inline void SwapUInt16InPlace(uint16_t& aValue) { SwapUInt16Array(&aValue, 2); }
inline void SwapUInt32InPlace(uint32_t& aValue) { SwapUInt32Array(&aValue, 4); }

constexpr uint16_t SwapUInt16(uint16_t aValue) { return static_cast<uint16_t>((aValue >> 8) | (aValue << 8)); }
constexpr uint32_t SwapUInt32(uint32_t aValue) {
    return (aValue >> 24) | ((aValue >> 8) & 0x0000FF00u) | ((aValue << 8) & 0x00FF0000u) | (aValue << 24);
}

} // namespace vellumite
