#pragma once
// Typed values written into a growing memory buffer and read back from a memory
// block. The plain writer and reader move the bare little-endian payloads; the
// serializer pair (binary_serialization.h) fills the per-value header and footer hooks
// so that every value carries a type token and can be converted on reading.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "foundation/exceptions.h"
#include "platform/exception.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(EWriteException, Exception);
VELLUMITE_DECLARE_EXCEPTION(EReadException, Exception);

// The one-letter type tokens of the token stream.
namespace ValueToken {
constexpr uint8_t Null = '0';
constexpr uint8_t AnsiChar = 'a';
constexpr uint8_t AnsiString = 'A';
constexpr uint8_t Boolean = 'b';
constexpr uint8_t Byte = 'B';
constexpr uint8_t Cardinal = 'c';
constexpr uint8_t Data = 'x';
constexpr uint8_t Extended = 'E';
constexpr uint8_t Integer = 'i';
constexpr uint8_t Int64 = 'I';
constexpr uint8_t RawByteString = 'r';
constexpr uint8_t ShortInt = 'S';
constexpr uint8_t Single = 'f';
constexpr uint8_t SmallInt = 's';
constexpr uint8_t WideChar = 'w';
constexpr uint8_t String = 'U';
constexpr uint8_t Word = 'm';
constexpr uint8_t UInt64 = 'C';
constexpr uint8_t WideString = 'W';
constexpr uint8_t Footer = '|';
// Tokens followed by a 32-bit byte length in the token stream.
constexpr bool HasLength(uint8_t token) {
    return token == AnsiString || token == String || token == WideString ||
           token == RawByteString || token == Data;
}
} // namespace ValueToken

class TCustomWriter : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(EWriteException)
    static constexpr int64_t kGrowStep = 65536;

    TCustomWriter();
    virtual ~TCustomWriter();
    TCustomWriter(const TCustomWriter&) = delete;
    TCustomWriter& operator=(const TCustomWriter&) = delete;

    // Appends raw bytes, growing the buffer in steps of at least 64 KiB.
    virtual void InternalWrite(const void* data, int64_t count);
    virtual void WriteValueHeader(uint8_t token, int64_t size) {}
    virtual void WriteValueFooter(uint8_t token) {}

    virtual void WriteNull() = 0;
    virtual void WriteAnsiChar(char value) = 0;
    virtual void WriteAnsiString(const QByteArray& value) = 0;
    virtual void WriteBoolean(bool value) = 0;
    virtual void WriteByte(uint8_t value) = 0;
    virtual void WriteCardinal(uint32_t value) = 0;
    virtual void WriteData(const void* aData, int64_t aSize) = 0;
    virtual void WriteExtended(double value) = 0;
    virtual void WriteInteger(int32_t value) = 0;
    virtual void WriteInt64(int64_t value) = 0;
    virtual void WriteRawByteString(const QByteArray& value) = 0;
    virtual void WriteShortInt(int8_t value) = 0;
    virtual void WriteSingle(float value) = 0;
    virtual void WriteSmallInt(int16_t value) = 0;
    virtual void WriteWideChar(char16_t value) = 0;
    virtual void WriteString(const QString& value) = 0;
    virtual void WriteWord(uint16_t value) = 0;
    virtual void WriteUInt64(uint64_t value) = 0;

    // Copies of the bytes written so far; writing may go on afterwards.
    QByteArray GetBytes() const;
    QByteArray AsRawByteString() const { return GetBytes(); }

    int64_t Size() const { return fSize; }
    int64_t MaxSize() const { return fMaxSize; }

protected:
    uint8_t* fDataOrg = nullptr;
    int64_t fSize = 0;
    int64_t fMaxSize = 0;
};

class TCustomReader : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(EReadException)
    // A reader over `aSize` bytes at `aData`; it copies nothing. With `aOwns` the
    // block (allocated with malloc) is freed with the reader.
    TCustomReader(const void* aData, int64_t aSize, bool aOwns);
    virtual ~TCustomReader();
    TCustomReader(const TCustomReader&) = delete;
    TCustomReader& operator=(const TCustomReader&) = delete;

    virtual void ReadValueFooter(uint8_t token) {}
    virtual void ReadValueHeader(uint8_t& token, int64_t& size) {}

    virtual void ReadAnsiChar(char& value) = 0;
    // aSize is the most bytes taken; 0 takes them all.
    virtual void ReadAnsiString(QByteArray& value, uint32_t aSize) = 0;
    virtual void ReadBoolean(bool& value) = 0;
    virtual void ReadByte(uint8_t& value) = 0;
    virtual void ReadCardinal(uint32_t& value) = 0;
    virtual void ReadData(void* aData, int64_t aSize) = 0;
    virtual void ReadExtended(double& value) = 0;
    virtual void ReadInteger(int32_t& value) = 0;
    virtual void ReadInt64(int64_t& value) = 0;
    virtual void ReadRawByteString(QByteArray& value, uint32_t aSize) = 0;
    virtual void ReadShortInt(int8_t& value) = 0;
    virtual void ReadSingle(float& value) = 0;
    virtual void ReadSmallInt(int16_t& value) = 0;
    virtual void ReadWideChar(char16_t& value) = 0;
    virtual void ReadString(QString& value) = 0;
    virtual void ReadWord(uint16_t& value) = 0;
    virtual void ReadUInt64(uint64_t& value) = 0;
    virtual void ReadNull() = 0;

    // Conveniences that read into a local and return it.
    char ReadAnsiChar();
    QByteArray ReadAnsiString();
    bool ReadBoolean();
    uint8_t ReadByte();
    uint32_t ReadCardinal();
    double ReadExtended();
    int64_t ReadInt64();
    int32_t ReadInteger();
    QByteArray ReadRawByteString();
    int8_t ReadShortInt();
    float ReadSingle();
    int16_t ReadSmallInt();
    QString ReadString();
    uint64_t ReadUInt64();
    char16_t ReadWideChar();
    uint16_t ReadWord();
    QString ReadWideString() { return ReadString(); }

    // Raw copies from the cursor; both raise when fewer than `count` bytes are left.
    void InternalRead(void* dest, int64_t count);
    void InternalPeek(void* dest, int64_t count) const;

    int64_t Position() const { return fPos; }
    int64_t Size() const { return fSize; }
    int64_t Remaining() const { return fSize - fPos; }

protected:
    const uint8_t* fData = nullptr;
    const uint8_t* fCursor = nullptr;
    int64_t fSize = 0;
    int64_t fPos = 0;
    bool fOwns = false;
};

class TBinaryWriter : public TCustomWriter {
public:
    void WriteNull() override;
    void WriteAnsiChar(char value) override;
    void WriteAnsiString(const QByteArray& value) override;
    void WriteBoolean(bool value) override;
    void WriteByte(uint8_t value) override;
    void WriteCardinal(uint32_t value) override;
    void WriteData(const void* aData, int64_t aSize) override;
    void WriteExtended(double value) override;
    void WriteInteger(int32_t value) override;
    void WriteInt64(int64_t value) override;
    void WriteRawByteString(const QByteArray& value) override;
    void WriteShortInt(int8_t value) override;
    void WriteSingle(float value) override;
    void WriteSmallInt(int16_t value) override;
    void WriteWideChar(char16_t value) override;
    void WriteString(const QString& value) override;
    void WriteWord(uint16_t value) override;
    void WriteUInt64(uint64_t value) override;

private:
    void WriteValue(uint8_t token, const void* payload, int64_t size);
};

class TBinaryReader : public TCustomReader {
public:
    using TCustomReader::TCustomReader;
    using TCustomReader::ReadAnsiChar;
    using TCustomReader::ReadAnsiString;
    using TCustomReader::ReadBoolean;
    using TCustomReader::ReadByte;
    using TCustomReader::ReadCardinal;
    using TCustomReader::ReadExtended;
    using TCustomReader::ReadInt64;
    using TCustomReader::ReadInteger;
    using TCustomReader::ReadRawByteString;
    using TCustomReader::ReadShortInt;
    using TCustomReader::ReadSingle;
    using TCustomReader::ReadSmallInt;
    using TCustomReader::ReadString;
    using TCustomReader::ReadUInt64;
    using TCustomReader::ReadWideChar;
    using TCustomReader::ReadWord;

    void ReadAnsiChar(char& value) override;
    void ReadAnsiString(QByteArray& value, uint32_t aSize) override;
    void ReadBoolean(bool& value) override;
    void ReadByte(uint8_t& value) override;
    void ReadCardinal(uint32_t& value) override;
    void ReadData(void* aData, int64_t aSize) override;
    void ReadExtended(double& value) override;
    void ReadInteger(int32_t& value) override;
    void ReadInt64(int64_t& value) override;
    void ReadRawByteString(QByteArray& value, uint32_t aSize) override;
    void ReadShortInt(int8_t& value) override;
    void ReadSingle(float& value) override;
    void ReadSmallInt(int16_t& value) override;
    void ReadWideChar(char16_t& value) override;
    void ReadString(QString& value) override;
    void ReadWord(uint16_t& value) override;
    void ReadUInt64(uint64_t& value) override;
    void ReadNull() override;

private:
    // Reads the header for a value requested as `requested`; returns the stored token.
    uint8_t BeginValue(uint8_t requested, int64_t& size);
    [[noreturn]] void RaiseConvert(uint8_t stored, uint8_t requested);
    template <typename T> T ReadRaw();
    QByteArray ReadBytes(uint8_t token, int64_t size, uint32_t aSize);
};

} // namespace vellumite
