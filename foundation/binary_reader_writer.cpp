/*
 * Keeps a growing memory buffer for writing and a bounded cursor for reading, with typed values
 * layered on both. A typed write runs the header hook, the raw payload and the footer hook; a
 * typed read mirrors this by fetching the stored token through BeginValue, choosing a conversion
 * from it and ending with the footer hook. The base hooks do nothing, so the same code handles
 * bare or tagged payloads, depending on the subclass. Values must be read in the order they were
 * written, because the cursor only moves forward.
 */
#include "foundation/binary_reader_writer.h"

#include <cstdlib>
#include <cstring>

#include "platform/codepages.h"
#include "platform/format.h"

namespace vellumite {

// ---- writer ---------------------------------------------------------------

TCustomWriter::TCustomWriter() {
    fDataOrg = static_cast<uint8_t*>(std::calloc(kGrowStep, 1));
    if (!fDataOrg) throw EOutOfMemory("Out of memory");
    fMaxSize = kGrowStep;
}

TCustomWriter::~TCustomWriter() { std::free(fDataOrg); }

void TCustomWriter::InternalWrite(const void* data, int64_t count) {
    if (count <= 0) return;
    // fSize never exceeds fMaxSize, so adding the larger of count and kGrowStep is bound to make
    // room. With 65530 bytes used of 65536, writing 10 grows the buffer to 131072; writing 100000
    // instead grows it to 165536.
    if (fSize + count > fMaxSize) {
        int64_t newMax = fMaxSize + (count >= kGrowStep ? count : kGrowStep);
        // The result goes into a local first because a failed realloc leaves the old block valid,
        // and fDataOrg must still point at it for the destructor to free. Growth may move the
        // block, so data must not point into this buffer.
        auto* grown = static_cast<uint8_t*>(std::realloc(fDataOrg, static_cast<size_t>(newMax)));
        if (!grown) throw EOutOfMemory("Out of memory");
        fDataOrg = grown;
        fMaxSize = newMax;
    }
    std::memcpy(fDataOrg + fSize, data, static_cast<size_t>(count));
    fSize += count;
}

QByteArray TCustomWriter::GetBytes() const {
    return QByteArray(reinterpret_cast<const char*>(fDataOrg), static_cast<qsizetype>(fSize));
}

// The hooks are virtual, so a subclass frames the payload without touching the typed methods. With
// the hooks of TBinarySerializer, WriteWord(0x1234) gives 'm', 0x34, 0x12, '|' on a little-endian
// host; with the base hooks, just the two payload bytes.
void TBinaryWriter::WriteValue(uint8_t token, const void* payload, int64_t size) {
    WriteValueHeader(token, size);
    InternalWrite(payload, size);
    WriteValueFooter(token);
}

void TBinaryWriter::WriteNull() {
    WriteValueHeader(ValueToken::Null, 0);
    WriteValueFooter(ValueToken::Null);
}

void TBinaryWriter::WriteAnsiChar(char value) { WriteValue(ValueToken::AnsiChar, &value, 1); }
void TBinaryWriter::WriteAnsiString(const QByteArray& value) {
    WriteValue(ValueToken::AnsiString, value.constData(), value.size());
}
void TBinaryWriter::WriteBoolean(bool value) {
    uint8_t b = value ? 1 : 0;
    WriteValue(ValueToken::Boolean, &b, 1);
}
void TBinaryWriter::WriteByte(uint8_t value) { WriteValue(ValueToken::Byte, &value, 1); }
void TBinaryWriter::WriteCardinal(uint32_t value) { WriteValue(ValueToken::Cardinal, &value, 4); }
void TBinaryWriter::WriteData(const void* aData, int64_t aSize) {
    WriteValue(ValueToken::Data, aData, aSize);
}
void TBinaryWriter::WriteExtended(double value) { WriteValue(ValueToken::Extended, &value, 8); }
void TBinaryWriter::WriteInteger(int32_t value) { WriteValue(ValueToken::Integer, &value, 4); }
void TBinaryWriter::WriteInt64(int64_t value) { WriteValue(ValueToken::Int64, &value, 8); }
void TBinaryWriter::WriteRawByteString(const QByteArray& value) {
    WriteValue(ValueToken::RawByteString, value.constData(), value.size());
}
void TBinaryWriter::WriteShortInt(int8_t value) { WriteValue(ValueToken::ShortInt, &value, 1); }
void TBinaryWriter::WriteSingle(float value) { WriteValue(ValueToken::Single, &value, 4); }
void TBinaryWriter::WriteSmallInt(int16_t value) { WriteValue(ValueToken::SmallInt, &value, 2); }
void TBinaryWriter::WriteWideChar(char16_t value) { WriteValue(ValueToken::WideChar, &value, 2); }
void TBinaryWriter::WriteString(const QString& value) {
    WriteValue(ValueToken::String, value.utf16(), int64_t(value.size()) * 2);
}
void TBinaryWriter::WriteWord(uint16_t value) { WriteValue(ValueToken::Word, &value, 2); }
void TBinaryWriter::WriteUInt64(uint64_t value) { WriteValue(ValueToken::UInt64, &value, 8); }

// ---- reader ---------------------------------------------------------------

TCustomReader::TCustomReader(const void* aData, int64_t aSize, bool aOwns)
    : fData(static_cast<const uint8_t*>(aData)), fCursor(fData), fSize(aSize < 0 ? 0 : aSize),
      fOwns(aOwns) {}

// Without fOwns the block belongs to the caller and must outlive the reader, since fCursor points
// straight into it.
TCustomReader::~TCustomReader() {
    if (fOwns && fData) std::free(const_cast<uint8_t*>(fData));
}

void TCustomReader::InternalRead(void* dest, int64_t count) {
    // Comparing with the remainder, rather than adding count to fPos, keeps a huge count from
    // overflowing the sum. The test precedes any change, so a raise leaves dest and the cursor as
    // they were.
    if (count < 0 || count > fSize - fPos) RaiseError("InternalRead: Insufficient data available");
    if (count == 0) return;
    std::memcpy(dest, fCursor, static_cast<size_t>(count));
    fCursor += count;
    fPos += count;
}

void TCustomReader::InternalPeek(void* dest, int64_t count) const {
    if (count < 0 || count > fSize - fPos) RaiseError("InternalPeek: Insufficient data available");
    if (count > 0) std::memcpy(dest, fCursor, static_cast<size_t>(count));
}

// Each expansion defines a value-returning overload that calls the by-reference one of the same
// name. That one is virtual, so the subclass's conversions apply here too.
#define VELLUMITE_CONVENIENCE(Type, Name) \
    Type TCustomReader::Name() {          \
        Type v{};                         \
        Name(v);                          \
        return v;                         \
    }
VELLUMITE_CONVENIENCE(char, ReadAnsiChar)
VELLUMITE_CONVENIENCE(bool, ReadBoolean)
VELLUMITE_CONVENIENCE(uint8_t, ReadByte)
VELLUMITE_CONVENIENCE(uint32_t, ReadCardinal)
VELLUMITE_CONVENIENCE(double, ReadExtended)
VELLUMITE_CONVENIENCE(int64_t, ReadInt64)
VELLUMITE_CONVENIENCE(int32_t, ReadInteger)
VELLUMITE_CONVENIENCE(int8_t, ReadShortInt)
VELLUMITE_CONVENIENCE(float, ReadSingle)
VELLUMITE_CONVENIENCE(int16_t, ReadSmallInt)
VELLUMITE_CONVENIENCE(QString, ReadString)
VELLUMITE_CONVENIENCE(uint64_t, ReadUInt64)
VELLUMITE_CONVENIENCE(char16_t, ReadWideChar)
VELLUMITE_CONVENIENCE(uint16_t, ReadWord)
#undef VELLUMITE_CONVENIENCE

QByteArray TCustomReader::ReadAnsiString() {
    QByteArray v;
    ReadAnsiString(v, 0);
    return v;
}

QByteArray TCustomReader::ReadRawByteString() {
    QByteArray v;
    ReadRawByteString(v, 0);
    return v;
}

// ---- typed reads with conversion --------------------------------------------

uint8_t TBinaryReader::BeginValue(uint8_t requested, int64_t& size) {
    // Presets the token to the requested type: a header hook that does nothing leaves it so, and
    // the value is taken as what was asked for. A hook that reads a token replaces it with the
    // stored one, from which the callers choose their conversion.
    uint8_t token = requested;
    ReadValueHeader(token, size);
    return token;
}

// Tokens are ASCII characters and are shown as such: a stored 'A' read as Integer reports "A" and
// "i". The header is already consumed by then, so the value cannot simply be requested again as
// another type.
void TBinaryReader::RaiseConvert(uint8_t stored, uint8_t requested) {
    RaiseError("Unable to convert \"%s\" to \"%s\"",
               {QString(QChar(char16_t(stored))), QString(QChar(char16_t(requested)))});
}

// T sets both the width taken from the stream and the signedness used when the caller widens the
// result. Copying into a local puts no alignment demand on the cursor.
template <typename T> T TBinaryReader::ReadRaw() {
    T v{};
    InternalRead(&v, sizeof(T));
    return v;
}

// Takes a stored byte run of `size` bytes; with a non-zero aSize only the first aSize
// bytes are kept and the rest is skipped, so the footer test meets the footer.
QByteArray TBinaryReader::ReadBytes(uint8_t token, int64_t size, uint32_t aSize) {
    // Checked before the allocation, so a damaged length of billions of bytes raises instead of
    // reserving that memory.
    if (size < 0 || size > Remaining()) RaiseError("InternalRead: Insufficient data available");
    QByteArray all(static_cast<qsizetype>(size), Qt::Uninitialized);
    InternalRead(all.data(), size);
    // With 10 bytes stored and aSize 4, all 10 are consumed and the first 4 returned.
    if (aSize != 0 && all.size() > qsizetype(aSize)) all.truncate(aSize);
    return all;
}

void TBinaryReader::ReadAnsiChar(char& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::AnsiChar, size);
    if (token != ValueToken::AnsiChar) RaiseConvert(token, ValueToken::AnsiChar);
    value = ReadRaw<char>();
    ReadValueFooter(token);
}

void TBinaryReader::ReadAnsiString(QByteArray& value, uint32_t aSize) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::AnsiString, size);
    // A stored single character is accepted as a one-byte string; it carries no length, so size is
    // not used for it.
    if (token == ValueToken::AnsiString)
        value = ReadBytes(token, size, aSize);
    else if (token == ValueToken::AnsiChar)
        value = QByteArray(1, ReadRaw<char>());
    else
        RaiseConvert(token, ValueToken::AnsiString);
    ReadValueFooter(token);
}

void TBinaryReader::ReadBoolean(bool& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::Boolean, size);
    if (token != ValueToken::Boolean) RaiseConvert(token, ValueToken::Boolean);
    // Read as a byte because any non-zero value counts as true, and a bool object holding
    // something other than 0 or 1 would be undefined.
    value = ReadRaw<uint8_t>() != 0;
    ReadValueFooter(token);
}

void TBinaryReader::ReadByte(uint8_t& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::Byte, size);
    // Both tokens are one byte wide, so the bits are reinterpreted without a range test: a stored
    // ShortInt -1 comes back as 255.
    if (token != ValueToken::Byte && token != ValueToken::ShortInt) RaiseConvert(token, ValueToken::Byte);
    value = ReadRaw<uint8_t>();
    ReadValueFooter(token);
}

void TBinaryReader::ReadShortInt(int8_t& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::ShortInt, size);
    if (token != ValueToken::Byte && token != ValueToken::ShortInt) RaiseConvert(token, ValueToken::ShortInt);
    value = ReadRaw<int8_t>();
    ReadValueFooter(token);
}

void TBinaryReader::ReadCardinal(uint32_t& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::Cardinal, size);
    // Signed tokens are read through the unsigned type of their width, so they are zero-extended:
    // ShortInt -1 gives 255, SmallInt -1 gives 65535. The 64-bit tokens are refused even when the
    // value would fit.
    switch (token) {
    case ValueToken::Byte:
    case ValueToken::ShortInt: value = ReadRaw<uint8_t>(); break;
    case ValueToken::Word:
    case ValueToken::SmallInt: value = ReadRaw<uint16_t>(); break;
    case ValueToken::Cardinal:
    case ValueToken::Integer: value = ReadRaw<uint32_t>(); break;
    default: RaiseConvert(token, ValueToken::Cardinal);
    }
    ReadValueFooter(token);
}

void TBinaryReader::ReadInteger(int32_t& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::Integer, size);
    // Narrower tokens keep their own signedness, so their values survive unchanged, unlike in
    // ReadCardinal. Cardinal shares Integer's 32 bits, so 4294967295 becomes -1.
    switch (token) {
    case ValueToken::Byte: value = ReadRaw<uint8_t>(); break;
    case ValueToken::Word: value = ReadRaw<uint16_t>(); break;
    case ValueToken::ShortInt: value = ReadRaw<int8_t>(); break;
    case ValueToken::SmallInt: value = ReadRaw<int16_t>(); break;
    case ValueToken::Cardinal:
    case ValueToken::Integer: value = ReadRaw<int32_t>(); break;
    default: RaiseConvert(token, ValueToken::Integer);
    }
    ReadValueFooter(token);
}

void TBinaryReader::ReadInt64(int64_t& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::Int64, size);
    // Every integer token is accepted. Those of up to four bytes keep their exact value; a UInt64
    // of 2^63 or more turns negative.
    switch (token) {
    case ValueToken::Byte: value = ReadRaw<uint8_t>(); break;
    case ValueToken::Word: value = ReadRaw<uint16_t>(); break;
    case ValueToken::Cardinal: value = ReadRaw<uint32_t>(); break;
    case ValueToken::ShortInt: value = ReadRaw<int8_t>(); break;
    case ValueToken::SmallInt: value = ReadRaw<int16_t>(); break;
    case ValueToken::Integer: value = ReadRaw<int32_t>(); break;
    case ValueToken::UInt64:
    case ValueToken::Int64: value = ReadRaw<int64_t>(); break;
    default: RaiseConvert(token, ValueToken::Int64);
    }
    ReadValueFooter(token);
}

void TBinaryReader::ReadUInt64(uint64_t& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::UInt64, size);
    // Zero-extends as ReadCardinal does, so a stored Integer -1 gives 4294967295, while a stored
    // Int64 -1 gives 2^64 - 1.
    switch (token) {
    case ValueToken::Byte:
    case ValueToken::ShortInt: value = ReadRaw<uint8_t>(); break;
    case ValueToken::Word:
    case ValueToken::SmallInt: value = ReadRaw<uint16_t>(); break;
    case ValueToken::Cardinal:
    case ValueToken::Integer: value = ReadRaw<uint32_t>(); break;
    case ValueToken::UInt64:
    case ValueToken::Int64: value = ReadRaw<uint64_t>(); break;
    default: RaiseConvert(token, ValueToken::UInt64);
    }
    ReadValueFooter(token);
}

void TBinaryReader::ReadSmallInt(int16_t& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::SmallInt, size);
    // Byte and ShortInt fit as they are; Word shares the 16 bits, so 65535 becomes -1. Wider
    // tokens raise.
    switch (token) {
    case ValueToken::Byte: value = ReadRaw<uint8_t>(); break;
    case ValueToken::ShortInt: value = ReadRaw<int8_t>(); break;
    case ValueToken::Word:
    case ValueToken::SmallInt: value = ReadRaw<int16_t>(); break;
    default: RaiseConvert(token, ValueToken::SmallInt);
    }
    ReadValueFooter(token);
}

void TBinaryReader::ReadWord(uint16_t& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::Word, size);
    switch (token) {
    case ValueToken::Byte:
    case ValueToken::ShortInt: value = ReadRaw<uint8_t>(); break;
    case ValueToken::Word:
    case ValueToken::SmallInt: value = ReadRaw<uint16_t>(); break;
    default: RaiseConvert(token, ValueToken::Word);
    }
    ReadValueFooter(token);
}

namespace {
// The numeric tokens every floating-point read accepts, as a double.
template <typename Reader> bool ReadNumberAsDouble(uint8_t token, Reader&& raw, double& out) {
    // A false return has consumed no payload, leaving the caller to raise with its own target
    // type. 64-bit values beyond 2^53 may round, as a double has 53 significant bits.
    switch (token) {
    case ValueToken::Byte: out = raw.template operator()<uint8_t>(); return true;
    case ValueToken::Word: out = raw.template operator()<uint16_t>(); return true;
    case ValueToken::Cardinal: out = raw.template operator()<uint32_t>(); return true;
    case ValueToken::ShortInt: out = raw.template operator()<int8_t>(); return true;
    case ValueToken::SmallInt: out = raw.template operator()<int16_t>(); return true;
    case ValueToken::Integer: out = raw.template operator()<int32_t>(); return true;
    case ValueToken::Int64: out = double(raw.template operator()<int64_t>()); return true;
    case ValueToken::UInt64: out = double(raw.template operator()<uint64_t>()); return true;
    default: return false;
    }
}
} // namespace

void TBinaryReader::ReadExtended(double& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::Extended, size);
    auto raw = [this]<typename T>() { return ReadRaw<T>(); };
    if (token == ValueToken::Extended)
        value = ReadRaw<double>();
    else if (token == ValueToken::Single)
        value = ReadRaw<float>();
    else if (!ReadNumberAsDouble(token, raw, value))
        RaiseConvert(token, ValueToken::Extended);
    ReadValueFooter(token);
}

void TBinaryReader::ReadSingle(float& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::Single, size);
    auto raw = [this]<typename T>() { return ReadRaw<T>(); };
    // A stored Extended is not accepted here; it ends in RaiseConvert rather than being narrowed.
    if (token == ValueToken::Single) {
        value = ReadRaw<float>();
    } else if (token == ValueToken::Int64 || token == ValueToken::UInt64) {
        // Rounded straight to single precision, not through a double.
        if (token == ValueToken::Int64)
            value = static_cast<float>(ReadRaw<int64_t>());
        else
            value = static_cast<float>(ReadRaw<uint64_t>());
    } else {
        // Only integers of up to 32 bits succeed here. A double holds them exactly, so the one
        // rounding is the final cast: 16777217 becomes 16777216.
        double d = 0;
        if (!ReadNumberAsDouble(token, raw, d)) RaiseConvert(token, ValueToken::Single);
        value = static_cast<float>(d);
    }
    ReadValueFooter(token);
}

void TBinaryReader::ReadWideChar(char16_t& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::WideChar, size);
    // An AnsiChar is zero-extended with no code page lookup: byte 0xE9 becomes code unit 0x00E9.
    if (token == ValueToken::WideChar)
        value = ReadRaw<char16_t>();
    else if (token == ValueToken::AnsiChar)
        value = ReadRaw<uint8_t>();
    else
        RaiseConvert(token, ValueToken::WideChar);
    ReadValueFooter(token);
}

void TBinaryReader::ReadString(QString& value) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::String, size);
    switch (token) {
    case ValueToken::String:
    case ValueToken::WideString: {
        // An odd byte count keeps its whole code units; the odd byte is consumed.
        QByteArray bytes = ReadBytes(token, size, 0);
        qsizetype units = bytes.size() / 2;
        QString s(units, Qt::Uninitialized);
        if (units > 0) std::memcpy(s.data(), bytes.constData(), size_t(units) * 2);
        value = s;
        break;
    }
    // The 8-bit forms go through the code page helpers, while the 16-bit ones are taken as code
    // units unchanged.
    case ValueToken::AnsiString: value = AnsiToUnicode(ReadBytes(token, size, 0)); break;
    case ValueToken::AnsiChar: value = QString(QChar(AnsiByteToUnicode(ReadRaw<uint8_t>()))); break;
    case ValueToken::WideChar: value = QString(QChar(ReadRaw<char16_t>())); break;
    default: RaiseConvert(token, ValueToken::String);
    }
    ReadValueFooter(token);
}

void TBinaryReader::ReadRawByteString(QByteArray& value, uint32_t aSize) {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::RawByteString, size);
    if (token != ValueToken::RawByteString) RaiseConvert(token, ValueToken::RawByteString);
    value = ReadBytes(token, size, aSize);
    ReadValueFooter(token);
}

void TBinaryReader::ReadData(void* aData, int64_t aSize) {
    // Starts at the buffer size, so a header hook that supplies no length makes the read fill the
    // whole buffer; a stored length replaces it.
    int64_t size = aSize;
    uint8_t token = BeginValue(ValueToken::Data, size);
    if (token != ValueToken::Data) RaiseConvert(token, ValueToken::Data);
    // A stored block never runs past the caller's buffer.
    if (size > aSize)
        RaiseError("ReadData: Stored block of %d bytes does not fit into %d bytes", {qint64(size), qint64(aSize)});
    // A shorter block fills only the start of the buffer: 3 stored bytes read into 8 leave the
    // last 5 untouched.
    InternalRead(aData, size);
    ReadValueFooter(token);
}

void TBinaryReader::ReadNull() {
    int64_t size = 0;
    uint8_t token = BeginValue(ValueToken::Null, size);
    if (token != ValueToken::Null) RaiseConvert(token, ValueToken::Null);
    ReadValueFooter(token);
}

} // namespace vellumite
