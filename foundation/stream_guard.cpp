/*
 * Each call is checked against the wrapped stream's current position and size and then handed
 * over, so the guard keeps no position of its own and moves made directly on the wrapped stream
 * count too.
 */
#include "foundation/stream_guard.h"

#include "platform/format.h"

namespace vellumite {

namespace {
[[noreturn]] void OutOfBounds() { throw EStreamGuardException(QStringLiteral("Stream index out of bounds")); }
} // namespace

// With size 100 and position 90, a count of 10 passes and 11 raises. A position already past the
// end refuses even a count of 0.
void TStreamGuard::CheckRange(int64_t count) {
    if (count < 0) OutOfBounds();
    const int64_t position = fStream.Position();
    const int64_t size = fStream.Size();
    // count > size - position, written so that it cannot overflow.
    if (position > size || count > size - position) OutOfBounds();
}

int64_t TStreamGuard::Read(void* buffer, int64_t count) {
    CheckRange(count);
    return fStream.Read(buffer, count);
}

int64_t TStreamGuard::Write(const void* buffer, int64_t count) {
    CheckRange(count);
    return fStream.Write(buffer, count);
}

int64_t TStreamGuard::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case soBeginning:
    case soEnd:
        if (offset > fStream.Size()) OutOfBounds();
        break;
    case soCurrent:
        // The message is built only for a positive offset, so the cast to unsigned keeps its
        // value.
        if (offset != 0) {
            const int64_t position = fStream.Position();
            const int64_t size = fStream.Size();
            if (offset > 0 && offset > size - position)
                throw EStreamGuardException(
                    Format(QStringLiteral("Stream index out of bounds \"%u\""), {static_cast<uint64_t>(offset)}));
        }
        break;
    default:
        break;
    }
    return fStream.Seek(offset, origin);
}

} // namespace vellumite
