#pragma once
// A reader of outside bytes: a big-endian cursor over a span of bytes that it
// never leaves. Each reader states what a read past the end means when it makes the
// cursor:
//
//     TByteCursor c(begin, end, report);         // raises through the report (EReadError
//                                                // "Data ends before its 4 bytes" by default)
//     TByteCursor z = TByteCursor::Zeroing(begin, end);
//                                                // reads 0, does not move, and marks the
//                                                // cursor: Overran(), Needed()
//
// Reads move the cursor (U16(), Tag(), Take(n)); reads at an offset from the cursor's
// first byte do not (U16At(o)), which suits tables that point at their parts by offsets.
// Before anything is allocated for a count read from the bytes, CheckRange(count,
// itemSize) proves the items are there (raising, or marking and answering false). Sub and
// From give the cursor over a part, with the same policy and report.
//
// ReadThroughCursor runs a reader over the bytes left in a stream; TByteWriter (below)
// appends big-endian values and narrows nothing silently.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/opentype_tag.h"
#include "platform/exception.h"
#include "platform/streams.h"

namespace vellumite {

// What a raising cursor raises when bytes are missing. One report serves every cursor
// of one reader (and the cursors Sub and From make of them); it must outlive them.
class TShortReadReport {
public:
    virtual ~TShortReadReport() = default;
    // aCount bytes were wanted at aPosition of the aSize bytes there are (a position
    // beyond aSize: an offset that points outside).
    [[noreturn]] virtual void Raise(int64_t aPosition, int64_t aCount, int64_t aSize) const = 0;
};

// EReadError "<what> ends before its %1 bytes" for a read inside the data, "<what> offset
// %1 lies outside its %2 bytes" for one that starts beyond it.
class TNamedShortReadReport final : public TShortReadReport {
public:
    explicit constexpr TNamedShortReadReport(const char* aWhat) : fWhat(aWhat) {}
    [[noreturn]] void Raise(int64_t aPosition, int64_t aCount, int64_t aSize) const override;

private:
    const char* fWhat;
};

// The report of cursors made without one: "Data ends before its %1 bytes".
extern const TNamedShortReadReport kDataShortRead;

class TByteCursor {
public:
    enum TPolicy : uint8_t { cpRaise, cpReadZero };

    // A raising cursor over [aBegin, aEnd).
    TByteCursor(const uint8_t* aBegin, const uint8_t* aEnd, const TShortReadReport& aReport = kDataShortRead)
        : fBegin(aBegin), fPos(aBegin), fEnd(aEnd), fReport(&aReport), fPolicy(cpRaise)
    {
    }
    explicit TByteCursor(const QByteArray& aBytes, const TShortReadReport& aReport = kDataShortRead)
        : TByteCursor(BytesOf(aBytes), BytesOf(aBytes) + aBytes.size(), aReport)
    {
    }
    explicit TByteCursor(QByteArray&&, const TShortReadReport& = kDataShortRead) = delete;
    // A cursor whose reads past the end give 0 and mark it.
    static TByteCursor Zeroing(const uint8_t* aBegin, const uint8_t* aEnd)
    {
        TByteCursor c(aBegin, aEnd);
        c.fPolicy = cpReadZero;
        return c;
    }
    static TByteCursor Zeroing(const QByteArray& aBytes)
    {
        return Zeroing(BytesOf(aBytes), BytesOf(aBytes) + aBytes.size());
    }

    TPolicy Policy() const { return fPolicy; }
    // Zeroing cursors: whether a read went past the end, and how far the first such
    // read wanted to go (from the cursor's first byte).
    bool Overran() const { return fOverran; }
    int64_t Needed() const { return fNeeded; }

    int64_t Size() const { return fEnd - fBegin; }
    int64_t Position() const { return fPos - fBegin; }
    int64_t Remaining() const { return fEnd - fPos; }
    // The byte at the position, and the cursor's first byte.
    const uint8_t* Data() const { return fPos; }
    const uint8_t* Begin() const { return fBegin; }
    bool Has(int64_t aCount) const { return aCount >= 0 && aCount <= fEnd - fPos; }

    // True when aCount items of aItemSize bytes follow the position; otherwise raises,
    // or marks the cursor and answers false. Call it before allocating for a count.
    bool CheckRange(int64_t aCount, int64_t aItemSize = 1) { return CheckRangeAt(Position(), aCount, aItemSize); }
    bool CheckRangeAt(int64_t aOffset, int64_t aCount, int64_t aItemSize = 1)
    {
        if (aOffset >= 0 && aCount >= 0 && aItemSize >= 0 && aOffset <= Size() &&
            (aItemSize == 0 || aCount <= (Size() - aOffset) / aItemSize))
            return true;
        const int64_t wanted = aItemSize > 0 && aCount > INT64_MAX / aItemSize ? INT64_MAX : aCount * aItemSize;
        Short(aOffset, wanted);
        return false;
    }
    // The old name of CheckRange(aCount).
    void Need(int64_t aCount) { CheckRange(aCount); }
    // How many items of aItemSize bytes fit from aOffset to the end (never negative).
    int64_t Fit(int64_t aOffset, int64_t aItemSize) const
    {
        return aOffset < 0 || aOffset >= Size() || aItemSize <= 0 ? 0 : (Size() - aOffset) / aItemSize;
    }

    void Skip(int64_t aCount)
    {
        if (Has(aCount))
            fPos += aCount;
        else
            Short(Position(), aCount);
    }
    // Moves to aOffset from the first byte (the end included).
    void SeekTo(int64_t aOffset)
    {
        if (aOffset >= 0 && aOffset <= Size())
            fPos = fBegin + aOffset;
        else
            Short(aOffset, 0);
    }
    // The cursor over aLength bytes at aOffset, with this cursor's policy and report.
    // A zeroing cursor answers a part that is not there with an empty, marked cursor.
    TByteCursor Sub(int64_t aOffset, int64_t aLength) const
    {
        TByteCursor c = *this;
        c.fOverran = false;
        c.fNeeded = 0;
        if (aOffset < 0 || aLength < 0 || aOffset > Size() || aLength > Size() - aOffset) {
            c.Short(aOffset, aLength);
            c.fBegin = c.fPos = c.fEnd = fEnd;
            return c;
        }
        c.fBegin = c.fPos = fBegin + aOffset;
        c.fEnd = c.fBegin + aLength;
        return c;
    }
    // The cursor over the bytes from aOffset to the end.
    TByteCursor From(int64_t aOffset) const { return Sub(aOffset, aOffset >= 0 && aOffset <= Size() ? Size() - aOffset : 0); }
    // The cursor over the next aLength bytes, which it moves past; when they are not
    // there, a short read of this cursor (and an empty part).
    TByteCursor Split(int64_t aLength)
    {
        if (!Has(aLength)) {
            Short(Position(), aLength);
            return Sub(Size() + 1, 0);
        }
        TByteCursor c = Sub(Position(), aLength);
        fPos += aLength;
        return c;
    }

    // aCount bytes, moving past them; nullptr when they are not there (zeroing).
    const uint8_t* Take(int64_t aCount)
    {
        if (!Has(aCount)) {
            Short(Position(), aCount);
            return nullptr;
        }
        const uint8_t* p = fPos;
        fPos += aCount;
        return p;
    }
    QByteArray Bytes(int64_t aCount)
    {
        const uint8_t* p = Take(aCount);
        return p ? QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(aCount)) : QByteArray();
    }

    uint8_t U8() { return static_cast<uint8_t>(Read(1)); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16() { return static_cast<uint16_t>(Read(2)); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U24() { return static_cast<uint32_t>(Read(3)); }
    uint32_t U32() { return static_cast<uint32_t>(Read(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() { return static_cast<int64_t>(Read(8)); }
    // An unsigned value of aSize bytes (1 to 4), as CFF offsets are stored.
    uint32_t UN(int aSize) { return static_cast<uint32_t>(Read(aSize)); }
    TFixedRec Fixed() { return TFixedRec::FromRaw(U32()); }
    double F2Dot14() { return F2Dot14ToDouble(U16()); }
    TTag Tag()
    {
        const uint8_t* p = Take(4);
        static constexpr uint8_t kZero[4] = {0, 0, 0, 0};
        return TTag::FromBytes(p ? p : kZero);
    }
    TPanose Panose();

    // Reads at aOffset from the first byte, without moving.
    uint8_t U8At(int64_t aOffset) { return static_cast<uint8_t>(ReadAt(aOffset, 1)); }
    uint16_t U16At(int64_t aOffset) { return static_cast<uint16_t>(ReadAt(aOffset, 2)); }
    int16_t I16At(int64_t aOffset) { return static_cast<int16_t>(U16At(aOffset)); }
    uint32_t U24At(int64_t aOffset) { return static_cast<uint32_t>(ReadAt(aOffset, 3)); }
    uint32_t U32At(int64_t aOffset) { return static_cast<uint32_t>(ReadAt(aOffset, 4)); }

    // aCount bytes from aData as one big-endian value (aCount 1 to 8), unchecked.
    static uint64_t BigEndian(const uint8_t* aData, int aCount)
    {
        uint64_t v = 0;
        for (int i = 0; i < aCount; ++i) v = (v << 8) | aData[i];
        return v;
    }
    static const uint8_t* BytesOf(const QByteArray& aBytes)
    {
        return reinterpret_cast<const uint8_t*>(aBytes.constData());
    }

private:
    uint64_t Read(int aCount)
    {
        if (fEnd - fPos >= aCount) [[likely]] {
            const uint64_t v = BigEndian(fPos, aCount);
            fPos += aCount;
            return v;
        }
        Short(Position(), aCount);
        return 0;
    }
    uint64_t ReadAt(int64_t aOffset, int aCount)
    {
        if (aOffset >= 0 && aOffset <= Size() - aCount) [[likely]]
            return BigEndian(fBegin + aOffset, aCount);
        Short(aOffset, aCount);
        return 0;
    }
    // A read of aCount bytes at aPosition that is not there.
    void Short(int64_t aPosition, int64_t aCount)
    {
        if (fPolicy == cpRaise) fReport->Raise(aPosition, aCount, Size());
        if (!fOverran) fNeeded = aPosition > INT64_MAX - aCount ? INT64_MAX : aPosition + aCount;
        fOverran = true;
    }

    const uint8_t* fBegin;
    const uint8_t* fPos;
    const uint8_t* fEnd;
    const TShortReadReport* fReport;
    TPolicy fPolicy;
    bool fOverran = false;
    int64_t fNeeded = 0;
};

// Runs aRead over a cursor on the bytes from the stream's position to its end and moves
// the stream past what the cursor consumed. A memory stream is read in place.
template <typename F> void ReadThroughCursor(TStream& aStream, F&& aRead, const TShortReadReport& aReport = kDataShortRead)
{
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&aStream)) {
        const int64_t pos = memory->Position();
        const int64_t size = memory->Size();
        const uint8_t* begin = memory->Memory() + std::min(pos, size);
        TByteCursor cursor(begin, memory->Memory() + size, aReport);
        aRead(cursor);
        memory->Seek(pos + cursor.Position(), soBeginning);
        return;
    }
    const int64_t pos = aStream.Position();
    const int64_t left = std::max<int64_t>(aStream.Size() - pos, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(left));
    const int64_t got = left > 0 ? aStream.Read(bytes.data(), left) : 0;
    TByteCursor cursor(bytes.data(), bytes.data() + got, aReport);
    aRead(cursor);
    aStream.Seek(pos + cursor.Position(), soBeginning);
}

} // namespace vellumite
