#pragma once
// A checked reading position inside the bytes of one variation table: every read
// tests the bytes left first and raises EReadError when they are too few, so no
// reader of the folder can go past the data it was given.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/exception.h"
#include "platform/streams.h"

namespace vellumite {

class TByteCursor {
public:
    TByteCursor(const uint8_t* aBegin, const uint8_t* aEnd) : fBegin(aBegin), fPos(aBegin), fEnd(aEnd) {}

    int64_t Remaining() const { return fEnd - fPos; }
    int64_t Position() const { return fPos - fBegin; }
    int64_t Size() const { return fEnd - fBegin; }
    const uint8_t* Data() const { return fPos; }
    void Need(int64_t aCount) const
    {
        if (aCount < 0 || aCount > Remaining())
            throw EReadError(QStringLiteral("Variation data ends before its %1 bytes").arg(aCount));
    }
    void Skip(int64_t aCount)
    {
        Need(aCount);
        fPos += aCount;
    }
    // Moves to aOffset from the start; an offset beyond the end raises.
    void SeekTo(int64_t aOffset)
    {
        if (aOffset < 0 || aOffset > Size())
            throw EReadError(QStringLiteral("Variation data offset %1 lies outside its %2 bytes").arg(aOffset).arg(Size()));
        fPos = fBegin + aOffset;
    }
    // The cursor over aLength bytes at aOffset from the start, checked.
    TByteCursor Sub(int64_t aOffset, int64_t aLength) const
    {
        if (aOffset < 0 || aLength < 0 || aOffset > Size() || aLength > Size() - aOffset)
            throw EReadError(QStringLiteral("Variation data block %1+%2 lies outside its %3 bytes")
                                 .arg(aOffset).arg(aLength).arg(Size()));
        return TByteCursor(fBegin + aOffset, fBegin + aOffset + aLength);
    }
    uint8_t U8()
    {
        Need(1);
        return *fPos++;
    }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16()
    {
        Need(2);
        const uint16_t v = static_cast<uint16_t>((fPos[0] << 8) | fPos[1]);
        fPos += 2;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32()
    {
        Need(4);
        const uint32_t v = (uint32_t(fPos[0]) << 24) | (uint32_t(fPos[1]) << 16) | (uint32_t(fPos[2]) << 8) | fPos[3];
        fPos += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }

private:
    const uint8_t* fBegin;
    const uint8_t* fPos;
    const uint8_t* fEnd;
};

// Reads through a cursor over the bytes from the stream's position to its end and
// moves the stream past what the cursor consumed. A memory stream is read in place.
template <typename F> void ReadThroughCursor(TStream& aStream, F&& aRead)
{
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&aStream)) {
        const int64_t pos = memory->Position();
        const int64_t size = memory->Size();
        const uint8_t* begin = memory->Memory() + std::min(pos, size);
        TByteCursor cursor(begin, memory->Memory() + size);
        aRead(cursor);
        memory->Seek(pos + cursor.Position(), soBeginning);
        return;
    }
    const int64_t pos = aStream.Position();
    const int64_t left = std::max<int64_t>(aStream.Size() - pos, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(left));
    const int64_t got = left > 0 ? aStream.Read(bytes.data(), left) : 0;
    TByteCursor cursor(bytes.data(), bytes.data() + got);
    aRead(cursor);
    aStream.Seek(pos + cursor.Position(), soBeginning);
}

inline void AppendU16(std::vector<uint8_t>& aBytes, uint32_t v)
{
    aBytes.push_back(static_cast<uint8_t>(v >> 8));
    aBytes.push_back(static_cast<uint8_t>(v));
}

inline void AppendU32(std::vector<uint8_t>& aBytes, uint32_t v)
{
    AppendU16(aBytes, v >> 16);
    AppendU16(aBytes, v & 0xFFFF);
}

inline void WriteBytes(TStream& aStream, const std::vector<uint8_t>& aBytes)
{
    if (!aBytes.empty())
        aStream.WriteBuffer(aBytes.data(), static_cast<int64_t>(aBytes.size()));
}

} // namespace vellumite
