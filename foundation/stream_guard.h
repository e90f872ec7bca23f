#pragma once
// TStreamGuard passes reads, writes and seeks on to another stream but raises
// EStreamGuardException instead of reading, writing or seeking beyond its end. The
// guard never lets a stream grow. Every refusal happens before anything is read,
// written or moved.

#include <cstdint>

#include "platform/exception.h"
#include "platform/streams.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(EStreamGuardException, Exception);

class TStreamGuard : public TStream {
public:
    explicit TStreamGuard(TStream& aStream) : fStream(aStream) {}

    // "Stream index out of bounds" when position + count exceeds the size (or the
    // count is negative). Reading or writing exactly up to the end is allowed.
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // From the beginning or the end: an offset beyond the size raises "Stream index
    // out of bounds"; from the current position: a non-zero offset that leads beyond
    // the size raises "Stream index out of bounds "%u"" with the offset. A zero
    // offset (a position query) is never refused.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return fStream.Size(); }

    TStream& Stream() const { return fStream; }

private:
    void CheckRange(int64_t count);
    TStream& fStream;
};

} // namespace vellumite
