/*
 * Reverses the byte order of 2-byte or 4-byte items by exchanging single bytes in place, so the
 * buffer needs no alignment. As one 4-byte item, 11 22 33 44 becomes 44 33 22 11.
 */
#include "foundation/byte_swapping.h"

#include <utility>

#include "platform/exception.h"

namespace vellumite {

void SwapUInt16Array(void* aBuffer, uint32_t aCount) {
    if (aCount % 2 != 0) throw Exception(QStringLiteral("Invalid swap count"));
    auto* p = static_cast<uint8_t*>(aBuffer);
    for (uint32_t i = 0; i < aCount; i += 2) std::swap(p[i], p[i + 1]);
}

void SwapUInt32Array(void* aBuffer, uint32_t aCount) {
    if (aCount % 4 != 0) throw Exception(QStringLiteral("Invalid swap count"));
    auto* p = static_cast<uint8_t*>(aBuffer);
    for (uint32_t i = 0; i < aCount; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
}

} // namespace vellumite
