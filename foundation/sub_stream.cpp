/*
 * The window keeps its own position, from 0 to its size, and turns it into a parent position only
 * when a read happens. Seeks therefore cost nothing on the parent, and reads through another
 * window cannot disturb this one's place.
 */
#include "foundation/sub_stream.h"

#include <algorithm>
#include <limits>

namespace vellumite {

TSubStream::TSubStream(TStream& aParentStream, int32_t aOffset, int32_t aSize)
    : fParent(aParentStream), fOffset(aOffset), fSize(aSize) {
    const int64_t parentSize = aParentStream.Size();
    // The sum is taken in 64 bits, since two large 32-bit values would overflow before the
    // comparison.
    if (aOffset < 0 || aSize < 0 || aOffset > parentSize || int64_t(aOffset) + int64_t(aSize) > parentSize)
        throw Exception(QStringLiteral("Substream offset is out of range"));
}

int64_t TSubStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (count > int64_t(fSize) - fPosition) count = int64_t(fSize) - fPosition;
    fParent.SetPosition(int64_t(fOffset) + fPosition);
    if (count <= 0) return 0;
    const int64_t read = fParent.Read(buffer, count);
    if (read > 0) fPosition += static_cast<int32_t>(read);
    return std::max<int64_t>(read, 0);
}

int64_t TSubStream::Write(const void*, int64_t) {
    throw Exception(QStringLiteral("Substream writing is not supported"));
}

int64_t TSubStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Saturating arithmetic: huge offsets clamp instead of overflowing.
    constexpr int64_t kLimit = int64_t(1) << 40;
    const int64_t clampedOffset = std::clamp<int64_t>(offset, -kLimit, kLimit);
    int64_t position = fPosition;
    switch (origin) {
    case soBeginning: position = clampedOffset; break;
    case soCurrent: position = int64_t(fPosition) + clampedOffset; break;
    // The offset counts backwards here: with size 100, an offset of 10 from the end gives position
    // 90.
    case soEnd: position = int64_t(fSize) - clampedOffset; break;
    default: break;
    }
    fPosition = static_cast<int32_t>(std::clamp<int64_t>(position, 0, fSize));
    return fPosition;
}

} // namespace vellumite
