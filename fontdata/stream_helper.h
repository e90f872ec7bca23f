#pragma once
// The stream primitives of the program's own records (little-endian, EReadError when
// short) and of the texts, tags and byte blocks of font tables. Big-endian numbers are
// not read or written here: TByteCursor reads them with a policy stated per use, and
// TBasicByteWriter writes them, refusing a value that does not fit its field.
//
// Short streams: the 8-bit readers and the little-endian readers raise EReadError, as
// do ReadUTF16BEChars, ReadString and ReadBlockBE when the stream holds fewer bytes
// than their count announces; ReadTag and ReadPanose give 0 for missing bytes.
//
// Usage: TStreamHelper(stream).ReadInteger(), or keep one helper per stream.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "fontdata/font_data_types.h"
#include "platform/streams.h"

namespace vellumite {

// searchRange, entrySelector and rangeShift of a binary-searched array.
struct SearchRangeHeader {
    uint16_t searchRange = 0;
    uint16_t entrySelector = 0;
    uint16_t rangeShift = 0;
    bool operator==(const SearchRangeHeader&) const = default;
};

// The header for N items of ItemSize bytes.
SearchRangeHeader CalcSearchRange(uint32_t N, uint32_t ItemSize);

class TStreamHelper {
public:
    explicit TStreamHelper(TStream& aStream) : fStream(aStream) {}
    TStream& Stream() const { return fStream; }

    // Single bytes.
    uint8_t ReadUInt8();
    void WriteUInt8(uint32_t v);
    int8_t ReadInt8();
    void WriteInt8(int32_t v);
    void WriteByteArg(int32_t v);
    uint8_t ReadByte();
    void WriteByte(uint8_t v);
    bool ReadBoolean();
    void WriteBoolean(bool v);

    // Big-endian numbers are read through TByteCursor (a stream record:
    // TStreamRecord) and written through TStreamByteWriter, which state what a short
    // read means and refuse a value too wide for its field.

    // Always a tag of four bytes; bytes past the end of the stream are 0.
    TTag ReadTag();
    // A shorter tag is padded with spaces.
    void WriteTag(const TTag& tag);
    TPanose ReadPanose();
    void WritePanose(const TPanose& p);

    // Texts of font tables.
    QString ReadUTF16BEString();
    // Raises EWriteError for a text of more than 32767 code units, whose byte length
    // does not fit its 16-bit length field.
    void WriteUTF16BEString(const QString& s);
    QString ReadUTF16BEChars(uint32_t ByteLength);
    // Raises EWriteError for a text of more than 65535 code units.
    void WriteUTF16BEChars(const QString& s);
    // Bytes in the system ANSI code page.
    QString ReadAnsiChars(int32_t Length);
    void WriteAnsiChars(const QString& s);
    // A length byte and that many 8-bit characters; raises EWriteError for more
    // than 255 bytes.
    QByteArray ReadShortString();
    void WriteShortString(const QByteArray& s);
    // A uint32 byte count and the bytes.
    void ReadBlockBE(TMemoryStream& Target);
    void WriteBlockBE(TStream& Source);

    // WOFF2 variable-length integers; Write255UInt16 raises EFieldOverflow above 65535.
    void Write255UInt16(uint32_t v);
    void WriteUIntBase128(uint32_t v);

    // Little-endian values of the program's own records (EReadError when short).
    int16_t ReadSmallInt();
    void WriteSmallInt(int16_t v);
    uint16_t ReadWord();
    void WriteWord(uint16_t v);
    int32_t ReadInteger();
    void WriteInteger(int32_t v);
    uint32_t ReadCardinal();
    void WriteCardinal(uint32_t v);
    uint32_t ReadColor() { return ReadCardinal(); }
    void WriteColor(uint32_t v) { WriteCardinal(v); }
    int64_t ReadInt64();
    void WriteInt64(int64_t v);
    float ReadSingle();
    void WriteSingle(float v);
    double ReadDouble();
    void WriteDouble(double v);
    TCoordinatePoint ReadCoordinatePoint();
    void WriteCoordinatePoint(const TCoordinatePoint& p);
    TDoubleRect ReadDoubleRect();
    TCM ReadMatrix();
    void WriteMatrix(const TCM& m);
    // An int32 count of UTF-16 code units, then the units (little-endian).
    QString ReadString();
    void WriteString(const QString& s);

    // Zero bytes until the position is a multiple of Alignment (0 and 1: nothing).
    void PadToBoundary(uint8_t Alignment);
    // The sum of the big-endian words of Length bytes from Offset, modulo 2^32; a
    // length that is not a multiple of 4 ends in a word padded with zero bytes, and
    // bytes past the end of the stream count as 0.
    uint32_t TableChecksum(uint32_t Offset, uint32_t Length);
    // For two memory streams: equal sizes and equal bytes.
    bool SameMemoryContent(TStream& Other);

    // Bytes left from the position to the end.
    int64_t Remaining();
    // An int32 count of a project record, checked against the bytes that can still
    // follow (each item needs at least aMinItemSize bytes): EReadError when they
    // cannot hold it; a negative count reads as 0.
    int32_t ReadCount(int64_t aMinItemSize);

private:
    // Reads exactly `count` bytes or zero-fills the buffer and answers false.
    bool ReadOrZero(void* buffer, int64_t count);
    void WriteBE(uint64_t v, int count);

    TStream& fStream;
};

} // namespace vellumite
