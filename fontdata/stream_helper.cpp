/*
 * Reads and writes the basic values of font data on one stream, moving its position with each
 * call. Font table values go out high byte first through WriteBE or the byte writer, while the
 * later group of numbers and strings is copied in memory order. Counts and lengths taken from the
 * stream are held against Remaining before memory is allocated for them. Some readers raise when
 * the data ends early, others give zeros or a shorter text, so the choice of reader decides how
 * damaged input shows.
 */
#include "fontdata/stream_helper.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_record.h"
#include "platform/codepages.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {
// Upper limit of the buffer in ReadBlockBE, so a large block is copied in pieces instead of being
// held twice in memory.
constexpr int64_t kCopyBufferSize = 0x100000;
} // namespace

// Computes the binary search fields of a table header from the largest power of two not above N.
// For N = 10 and ItemSize = 16 that power is 8, so searchRange is 128, entrySelector 3 and
// rangeShift 16 * (10 - 8) = 32.
SearchRangeHeader CalcSearchRange(uint32_t N, uint32_t ItemSize) {
    SearchRangeHeader h;
    if (N == 0) return h;
    uint32_t p = 1, log2 = 0;
    // Comparing with N / 2 instead of doubling p first keeps p from overflowing for a large N.
    while (p <= N / 2) {
        p <<= 1;
        ++log2;
    }
    h.searchRange = static_cast<uint16_t>(ItemSize * p);
    h.entrySelector = static_cast<uint16_t>(log2);
    h.rangeShift = static_cast<uint16_t>(ItemSize * (N - p));
    return h;
}

int64_t TStreamHelper::Remaining() {
    const int64_t r = fStream.Size() - fStream.Position();
    // A position beyond the end gives 0, so callers can compare sizes with the result without
    // meeting a negative number.
    return r > 0 ? r : 0;
}

// Reads an item count and refuses one the stream cannot hold: 1000 items of at least 8 bytes need
// 8000 bytes after the count. A negative count is taken as 0. The product is formed in 64 bits so
// that it cannot wrap for ordinary item sizes.
int32_t TStreamHelper::ReadCount(int64_t aMinItemSize) {
    const int32_t count = ReadInteger();
    if (count <= 0) return 0;
    if (static_cast<int64_t>(count) * aMinItemSize > Remaining())
        RaiseStreamReadError();
    return count;
}

bool TStreamHelper::ReadOrZero(void* buffer, int64_t count) {
    const int64_t got = fStream.Read(buffer, count);
    if (got == count) return true;
    // A partial read is wiped as well, so the caller gets either the full data or zeros, never a
    // mixture. The stream stays where the short read left it.
    std::memset(buffer, 0, static_cast<size_t>(count));
    return false;
}

// Writes the low `count` bytes of v, highest first; count may be at most 8. The loop fills the
// buffer from its end: 0x1234 with count 2 gives 0x12, 0x34.
void TStreamHelper::WriteBE(uint64_t v, int count) {
    uint8_t b[8];
    for (int i = count - 1; i >= 0; --i) {
        b[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
    fStream.WriteBuffer(b, count);
}

// --- single bytes ----------------------------------------------------------

uint8_t TStreamHelper::ReadUInt8() {
    uint8_t b;
    fStream.ReadBuffer(&b, 1);
    return b;
}
void TStreamHelper::WriteUInt8(uint32_t v) { WriteBE(v & 0xFF, 1); }
int8_t TStreamHelper::ReadInt8() { return static_cast<int8_t>(ReadUInt8()); }
void TStreamHelper::WriteInt8(int32_t v) { WriteBE(static_cast<uint32_t>(v) & 0xFF, 1); }
void TStreamHelper::WriteByteArg(int32_t v) { WriteBE(static_cast<uint32_t>(v) & 0xFF, 1); }
uint8_t TStreamHelper::ReadByte() { return ReadUInt8(); }
void TStreamHelper::WriteByte(uint8_t v) { WriteBE(v, 1); }
// Any nonzero byte reads as true, although WriteBoolean stores just 0 or 1.
bool TStreamHelper::ReadBoolean() { return ReadUInt8() != 0; }
void TStreamHelper::WriteBoolean(bool v) { WriteBE(v ? 1 : 0, 1); }

TTag TStreamHelper::ReadTag() {
    uint8_t b[4] = {0, 0, 0, 0};
    // A short read does not raise: the bytes that arrived are kept and the others stay 0.
    fStream.Read(b, 4);
    return TTag::FromBytes(b);
}

void TStreamHelper::WriteTag(const TTag& tag) {
    uint8_t b[4];
    tag.WriteBytes(b);
    fStream.WriteBuffer(b, 4);
}

TPanose TStreamHelper::ReadPanose() {
    uint8_t b[10];
    // Unlike ReadTag, a short read here gives ten zeros, not the part that arrived.
    ReadOrZero(b, 10);
    return TByteCursor(b, b + 10).Panose();
}

void TStreamHelper::WritePanose(const TPanose& p) {
    TStreamByteWriter(fStream).Panose(p);
}

// --- texts of font tables --------------------------------------------------

QString TStreamHelper::ReadUTF16BEString() { return ReadUTF16BEChars(TStreamRecord(fStream, 2).Cursor().U16()); }

void TStreamHelper::WriteUTF16BEString(const QString& s) {
    // The prefix counts bytes: 32767 characters make 65534, which fits 16 bits, while 32768 would
    // make 65536. Testing first means nothing is written for a text that is refused.
    if (s.size() > 32767)
        throw EWriteError(Format(QStringLiteral("Text of %d characters is too long for a 16-bit byte length"),
                                 {static_cast<int64_t>(s.size())}));
    TStreamByteWriter(fStream).U16(s.size() * 2, "text byte length");
    WriteUTF16BEChars(s);
}

QString TStreamHelper::ReadUTF16BEChars(uint32_t ByteLength) {
    // The low 16 bits of the length count, and an odd last byte is not part of the text: a length
    // of 7 gives 3 units, so 6 bytes are requested.
    const uint32_t units = (ByteLength & 0xFFFF) / 2;
    TStreamRecord in(fStream, int64_t{units} * 2);
    in.Cursor().CheckRange(units, 2);
    QString s(static_cast<qsizetype>(units), Qt::Uninitialized);
    for (uint32_t i = 0; i < units; ++i) s[static_cast<qsizetype>(i)] = QChar(char16_t(in.Cursor().U16()));
    return s;
}

void TStreamHelper::WriteUTF16BEChars(const QString& s) {
    // The units are counted in 16 bits: a longer text would lose its tail unnoticed.
    if (s.size() > 65535)
        throw EWriteError(Format(QStringLiteral("Text of %d characters is too long for a 16-bit character count"),
                                 {static_cast<int64_t>(s.size())}));
    const qsizetype n = s.size();
    QByteArray b(n * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s.at(i).unicode();
        // The two bytes are placed by hand, so the order is high byte first on any host.
        b[2 * i] = static_cast<char>(u >> 8);
        b[2 * i + 1] = static_cast<char>(u & 0xFF);
    }
    fStream.WriteBuffer(b);
}

QString TStreamHelper::ReadAnsiChars(int32_t Length) {
    if (Length <= 0) return QString();
    // Never allocate more than the stream can deliver.
    const int64_t n = std::min<int64_t>(Length, Remaining());
    QByteArray b(static_cast<qsizetype>(n), Qt::Uninitialized);
    const int64_t got = fStream.Read(b.data(), n);
    // Cuts off what the stream did not deliver, since that part of the buffer is uninitialized.
    b.truncate(static_cast<qsizetype>(std::max<int64_t>(got, 0)));
    return AnsiToUnicode(b);
}

void TStreamHelper::WriteAnsiChars(const QString& s) {
    fStream.WriteBuffer(UnicodeToAnsi(s));
}

// Lenient about a stream that ends early: without a length byte the result is empty, and a length
// of 10 with 4 bytes left gives those 4.
QByteArray TStreamHelper::ReadShortString() {
    uint8_t len = 0;
    if (fStream.Read(&len, 1) != 1) return QByteArray();
    QByteArray b(len, Qt::Uninitialized);
    const int64_t got = fStream.Read(b.data(), len);
    b.truncate(static_cast<qsizetype>(std::max<int64_t>(got, 0)));
    return b;
}

void TStreamHelper::WriteShortString(const QByteArray& s) {
    // The length is stored in a single byte, so a longer text would get a prefix that disagrees
    // with its bytes.
    if (s.size() > 255)
        throw EWriteError(Format(QStringLiteral("Short string of %d bytes is longer than 255 bytes"),
                                 {static_cast<int64_t>(s.size())}));
    WriteUInt8(static_cast<uint32_t>(s.size()));
    fStream.WriteBuffer(s);
}

// Replaces the content of Target with a block stored behind a 32-bit size. Target is cleared
// before the size is read, so it is empty when the size is 0 or too large for the stream.
void TStreamHelper::ReadBlockBE(TMemoryStream& Target) {
    Target.Clear();
    const uint32_t count = TStreamRecord(fStream, 4).Cursor().U32();
    if (count == 0) return;
    if (static_cast<int64_t>(count) > Remaining()) RaiseStreamReadError();
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, kCopyBufferSize)));
    int64_t left = count;
    // A block of 2.5 MiB is copied as 1, 1 and 0.5 MiB. Target is left positioned at its end.
    while (left > 0) {
        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
        fStream.ReadBuffer(buffer.data(), n);
        Target.WriteBuffer(buffer.data(), n);
        left -= n;
    }
}

void TStreamHelper::WriteBlockBE(TStream& Source) {
    const int64_t size = Source.Size();
    TStreamByteWriter(fStream).U32(size, "block size");
    // The count 0 asks CopyFrom for the whole source, so an empty source needs no call.
    if (size > 0) fStream.CopyFrom(Source, 0);
}

// --- WOFF2 -----------------------------------------------------------------

void TStreamHelper::Write255UInt16(uint32_t v) {
    v = Narrow<uint16_t>(v, "255UInt16");
    // First bytes 253 to 255 are markers, so just the values below 253 stand for themselves. 255
    // adds 253 to the next byte and covers 253 to 508; 254 adds 506 and covers 509 to 761; 253
    // announces a full 16-bit value. For example, 600 is written as 254, 94.
    if (v < 253) {
        WriteUInt8(v);
    } else if (v < 509) {
        WriteUInt8(255);
        WriteUInt8(v - 253);
    } else if (v < 762) {
        WriteUInt8(254);
        WriteUInt8(v - 506);
    } else {
        WriteUInt8(253);
        TStreamByteWriter(fStream).U16(static_cast<uint16_t>(v));
    }
}

// Splits v into groups of 7 bits, lowest first, then writes them in reverse. 300 is 2 * 128 + 44
// and becomes 0x82, 0x2C. Five groups hold any 32-bit value, and the loop runs at least once so
// that 0 still gives one byte. No leading zero group is produced, as WOFF2 requires.
void TStreamHelper::WriteUIntBase128(uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    uint8_t out[5];
    for (int i = 0; i < n; ++i) {
        out[i] = groups[n - 1 - i];
        // The high bit says that another byte follows, so the last byte goes without it.
        if (i < n - 1) out[i] |= 0x80;
    }
    fStream.WriteBuffer(out, n);
}

// --- little-endian ---------------------------------------------------------

namespace {
// Copies the bytes straight into the value, so the stored order is that of the host: little-endian
// on a little-endian machine. ReadBuffer is used so that a short read does not pass as a value.
template <typename T> T ReadNative(TStream& s) {
    T v;
    s.ReadBuffer(&v, sizeof(T));
    return v;
}
template <typename T> void WriteNative(TStream& s, T v) { s.WriteBuffer(&v, sizeof(T)); }
} // namespace

int16_t TStreamHelper::ReadSmallInt() { return ReadNative<int16_t>(fStream); }
void TStreamHelper::WriteSmallInt(int16_t v) { WriteNative(fStream, v); }
uint16_t TStreamHelper::ReadWord() { return ReadNative<uint16_t>(fStream); }
void TStreamHelper::WriteWord(uint16_t v) { WriteNative(fStream, v); }
int32_t TStreamHelper::ReadInteger() { return ReadNative<int32_t>(fStream); }
void TStreamHelper::WriteInteger(int32_t v) { WriteNative(fStream, v); }
uint32_t TStreamHelper::ReadCardinal() { return ReadNative<uint32_t>(fStream); }
void TStreamHelper::WriteCardinal(uint32_t v) { WriteNative(fStream, v); }
int64_t TStreamHelper::ReadInt64() { return ReadNative<int64_t>(fStream); }
void TStreamHelper::WriteInt64(int64_t v) { WriteNative(fStream, v); }
float TStreamHelper::ReadSingle() { return ReadNative<float>(fStream); }
void TStreamHelper::WriteSingle(float v) { WriteNative(fStream, v); }
double TStreamHelper::ReadDouble() { return ReadNative<double>(fStream); }
void TStreamHelper::WriteDouble(double v) { WriteNative(fStream, v); }

TCoordinatePoint TStreamHelper::ReadCoordinatePoint() {
    TCoordinatePoint p;
    p.X = ReadDouble();
    p.Y = ReadDouble();
    return p;
}

void TStreamHelper::WriteCoordinatePoint(const TCoordinatePoint& p) {
    WriteDouble(p.X);
    WriteDouble(p.Y);
}

TDoubleRect TStreamHelper::ReadDoubleRect() {
    TDoubleRect r;
    r.Left = ReadDouble();
    r.Top = ReadDouble();
    r.Right = ReadDouble();
    r.Bottom = ReadDouble();
    return r;
}

// Reads the cells row by row, the order in which WriteMatrix stores them.
TCM TStreamHelper::ReadMatrix() {
    TCM m;
    for (auto& row : m.M)
        for (double& v : row) v = ReadDouble();
    return m;
}

void TStreamHelper::WriteMatrix(const TCM& m) {
    for (const auto& row : m.M)
        for (double v : row) WriteDouble(v);
}

QString TStreamHelper::ReadString() {
    const int32_t count = ReadInteger();
    if (count <= 0) return QString();
    // The count comes from the stream: check it against the bytes that are there.
    if (static_cast<int64_t>(count) * 2 > Remaining()) RaiseStreamReadError();
    QString s(count, Qt::Uninitialized);
    fStream.ReadBuffer(s.data(), static_cast<int64_t>(count) * 2);
    return s;
}

void TStreamHelper::WriteString(const QString& s) {
    // Written for an empty text too, because ReadString expects a count. A null and an empty
    // string are stored alike.
    WriteInteger(static_cast<int32_t>(s.size()));
    if (!s.isEmpty()) fStream.WriteBuffer(s.constData(), static_cast<int64_t>(s.size()) * 2);
}

// --- further operations ----------------------------------------------------

void TStreamHelper::PadToBoundary(uint8_t Alignment) {
    if (Alignment <= 1) return;
    static const uint8_t zeros[255] = {};
    // Alignment is measured from the start of the stream: at position 10 with Alignment 4 the rest
    // is 2 and two zeros follow. At most 254 zeros are needed, so the array suffices.
    const int64_t rest = fStream.Position() % Alignment;
    if (rest != 0) fStream.WriteBuffer(zeros, Alignment - rest);
}

// Adds the big-endian 32-bit words of a table, wrapping modulo 2^32 as OpenType checksums do. The
// stream is left after the bytes read, so a caller that needs its old position must save it.
uint32_t TStreamHelper::TableChecksum(uint32_t Offset, uint32_t Length) {
    fStream.SetPosition(Offset);
    // Bytes past the end of the stream count as 0: never loop over a length the
    // stream does not hold. A last partial word is padded with zero bytes.
    const int64_t bytes = std::min<int64_t>(Length, std::max<int64_t>(Remaining(), 0));
    uint32_t sum = 0;
    // The whole words, read a block at a time; a word the stream does not deliver in
    // full counts as 0, as a short read of one word does.
    uint8_t block[4096];
    for (int64_t left = bytes - bytes % 4; left > 0;) {
        const int64_t want = std::min<int64_t>(left, sizeof(block));
        const int64_t got = std::max<int64_t>(fStream.Read(block, want), 0);
        // Clears from the start of the first incomplete word: with 10 bytes delivered out of 16,
        // bytes 8 to 15 become 0 and two words count.
        if (got < want) std::memset(block + got / 4 * 4, 0, static_cast<size_t>(want - got / 4 * 4));
        for (int64_t i = 0; i < want; i += 4)
            sum += (static_cast<uint32_t>(block[i]) << 24) | (static_cast<uint32_t>(block[i + 1]) << 16) |
                   (static_cast<uint32_t>(block[i + 2]) << 8) | block[i + 3];
        // Reduced by the amount wanted, not delivered, so the loop ends even when the stream
        // yields nothing.
        left -= want;
    }
    const int rest = static_cast<int>(bytes % 4);
    if (rest > 0) {
        // The last one to three bytes take the high places: 01 02 03 counts as 0x01020300.
        uint8_t tail[4] = {0, 0, 0, 0};
        fStream.ReadBuffer(tail, rest);
        sum += (static_cast<uint32_t>(tail[0]) << 24) | (static_cast<uint32_t>(tail[1]) << 16) |
               (static_cast<uint32_t>(tail[2]) << 8) | tail[3];
    }
    return sum;
}

// Compares just two streams that both lie in memory. A false result can therefore mean "not
// comparable" and does not prove that the contents differ. Neither position is used or moved.
bool TStreamHelper::SameMemoryContent(TStream& Other) {
    auto* a = dynamic_cast<TCustomMemoryStream*>(&fStream);
    auto* b = dynamic_cast<TCustomMemoryStream*>(&Other);
    if (!a || !b) return false;
    if (a->Size() != b->Size()) return false;
    // Two empty streams are equal without calling memcmp, whose pointers must be valid even for a
    // length of 0.
    return a->Size() == 0 || std::memcmp(a->Memory(), b->Memory(), static_cast<size_t>(a->Size())) == 0;
}

} // namespace vellumite
