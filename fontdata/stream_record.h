#pragma once
// Fixed records of the program's own streams read through the byte cursor: the next
// bytes of a stream and a cursor over them, whose short reads raise EReadError
// "Stream read error" as TStream::ReadBuffer and the little-endian readers of the
// same records do.
//
//     TStreamRecord in(aStream, 8);             // the stream moves past the 8 bytes
//     const int32_t lsb = in.Cursor().I32();    // raises when the stream held fewer

#include <QByteArray>
#include <algorithm>
#include <cstdint>

#include "fontdata/byte_cursor.h"
#include "platform/read_error.h"
#include "platform/streams.h"

namespace vellumite {

// EReadError "Stream read error" for any short read.
class TStreamShortReadReport final : public TShortReadReport {
public:
    constexpr TStreamShortReadReport() = default;
    [[noreturn]] void Raise(int64_t, int64_t, int64_t) const override { RaiseStreamReadError(); }
};
inline const TStreamShortReadReport kStreamShortRead;

// The next aCount bytes of a stream (fewer where it ends), which the stream moves past,
// and a raising cursor over them. A memory stream is read in place: it must not change
// while the record is read.
class TStreamRecord {
public:
    TStreamRecord(TStream& aStream, int64_t aCount, const TShortReadReport& aReport = kStreamShortRead)
        : fCursor(nullptr, nullptr)
    {
        const int64_t pos = aStream.Position();
        const int64_t count = std::clamp<int64_t>(aStream.Size() - pos, 0, std::max<int64_t>(aCount, 0));
        if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&aStream)) {
            const uint8_t* begin = memory->Memory() + std::min(pos, aStream.Size());
            fCursor = TByteCursor(begin, begin + count, aReport);
            aStream.Seek(pos + count, soBeginning);
        } else {
            fBytes = aStream.ReadBytes(count);
            fCursor = TByteCursor(fBytes, aReport);
        }
    }
    TStreamRecord(const TStreamRecord&) = delete;
    TStreamRecord& operator=(const TStreamRecord&) = delete;

    TByteCursor& Cursor() { return fCursor; }

private:
    QByteArray fBytes;
    TByteCursor fCursor;
};

} // namespace vellumite
