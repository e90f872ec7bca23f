#pragma once
// TSubStream: a read-only window of given offset and size onto another stream, so
// that a table's own offsets start at 0 and reads cannot run into the next table.
// Each read positions the parent at the window's absolute place (the parent's
// position is not restored), so two windows on one parent must not be read from
// two threads at once.

#include <cstdint>

#include "platform/streams.h"

namespace vellumite {

class TSubStream : public TStream {
public:
    // Raises Exception "Substream offset is out of range" when the window does not
    // lie inside the parent: a negative offset or size, an offset beyond the
    // parent's end, or offset + size beyond it. A window may end exactly at the end.
    TSubStream(TStream& aParentStream, int32_t aOffset, int32_t aSize);

    // Reads at most up to the window's end; 0 at the end.
    int64_t Read(void* buffer, int64_t count) override;
    // Always raises Exception "Substream writing is not supported".
    int64_t Write(const void* buffer, int64_t count) override;
    // From the beginning, from the current position, or from the end as the window
    // size minus the offset; the result is clamped to 0 … size. The parent is not
    // touched.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return fSize; }

    TStream& Parent() const { return fParent; }
    int32_t Offset() const { return fOffset; }

private:
    TStream& fParent;
    int32_t fOffset;
    int32_t fSize;
    int32_t fPosition = 0;
};

} // namespace vellumite
