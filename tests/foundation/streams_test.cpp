/*
 * Exercises the stream helpers on small in-memory streams: a read-only window onto part of a
 * parent, a guard that refuses to pass the end, in-place compression with a stored size, and
 * writing at an offset. The window and guard tests fill the underlying stream so that a byte's
 * value is its offset, and a wrong position shows in the data read. MessageOf turns a raised
 * exception into its text, or "<nothing raised>", so refusals are compared by wording. The
 * compression tests work on the stored bytes directly: a four-byte size, then a zlib stream.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <climits>
#include <numeric>
#include <vector>

#include "foundation/compression.h"
#include "foundation/foundation_test_util.h"
#include "foundation/stream_guard.h"
#include "foundation/sub_stream.h"

using namespace vellumite;
using vellumite::test::MessageOf;

namespace {

// Each byte holds its own index, so a value read back tells where it came from; indexes from 256
// on would wrap. The bytes go in at the current position, so the stream should be empty, and it is
// rewound afterwards because writing leaves it at the end.
TMemoryStream& Filled(TMemoryStream& s, int count) {
    for (int i = 0; i < count; ++i) {
        const uint8_t b = static_cast<uint8_t>(i);
        s.WriteBuffer(&b, 1);
    }
    s.SetPosition(0);
    return s;
}

} // namespace

TEST(SubStream, WindowsMustLieInsideTheParent) {
    TMemoryStream parent;
    Filled(parent, 30);
    struct TCase {
        int32_t offset, size;
        bool accepted;
    };
    // A window is accepted when offset and size are not negative and their sum is at most 30: 10 +
    // 20 just fits, 10 + 21 does not, and an empty window at 30 is still valid. The INT_MAX rows
    // have sums that overflow 32 bits, so the check must not wrap to a negative number and accept
    // them.
    const TCase cases[] = {
        {10, 20, true},  {10, 21, false}, {0, 30, true},       {30, 0, true},        {31, 0, false},
        {-1, 5, false},  {5, -1, false},  {INT_MAX, 1, false}, {1, INT_MAX, false},  {INT_MAX, INT_MAX, false},
        {INT_MIN, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "," << c.size);
        const QString message = MessageOf([&] { TSubStream window(parent, c.offset, c.size); });
        EXPECT_EQ(message, c.accepted ? "<nothing raised>" : "Substream offset is out of range");
    }
}

TEST(SubStream, ReadsStopAtTheWindowsEnd) {
    TMemoryStream parent;
    Filled(parent, 40);
    TSubStream window(parent, 10, 20);
    EXPECT_EQ(window.Size(), 20);
    uint8_t buffer[64] = {};
    EXPECT_EQ(window.Read(buffer, 3), 3);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[2], 12);
    EXPECT_EQ(window.Seek(15, soBeginning), 15);
    // Window position 15 is parent offset 25. Only 5 of the window's 20 bytes remain, so the read
    // stops after value 29 although the parent holds ten more.
    EXPECT_EQ(window.Read(buffer, 50), 5);
    EXPECT_EQ(buffer[0], 25);
    EXPECT_EQ(buffer[4], 29);
    EXPECT_EQ(window.Read(buffer, 50), 0);
    EXPECT_EQ(window.Read(buffer, -5), 0);
    // A short read raises the platform's read error.
    window.SetPosition(18);
    // Position 18 leaves two bytes and three are asked for. Read would return the smaller count,
    // whereas ReadBuffer must deliver the full count or raise.
    EXPECT_EQ(MessageOf([&] { window.ReadBuffer(buffer, 3); }), "Stream read error");
}

TEST(SubStream, SeeksClampToTheWindow) {
    TMemoryStream parent;
    Filled(parent, 30);
    TSubStream window(parent, 5, 20);
    struct TCase {
        int64_t offset;
        TSeekOrigin origin;
        int64_t expected;
    };
    // Offsets from soEnd count backwards: 5 gives 20 - 5 = 15, while -5 would give 25 and is
    // clamped to 20. The soCurrent rows start from 15, so 4 gives 19. The INT64 extremes demand
    // clamping without overflow, since 20 - INT64_MIN does not fit in 64 bits.
    const TCase cases[] = {
        {5, soEnd, 15},  {-5, soEnd, 20},  {-3, soBeginning, 0},         {30, soBeginning, 20},
        {4, soCurrent, 19}, {INT64_MAX, soBeginning, 20}, {INT64_MIN, soCurrent, 0}, {INT64_MIN, soEnd, 20},
    };
    window.Seek(15, soBeginning);
    for (const TCase& c : cases) {
        // Every case leaves the window somewhere else, and the soCurrent rows are only right when
        // they start from 15.
        window.Seek(15, soBeginning);
        EXPECT_EQ(window.Seek(c.offset, c.origin), c.expected) << c.offset << " " << int(c.origin);
    }
    // Seeking never touches the parent.
    parent.SetPosition(3);
    window.Seek(7, soBeginning);
    EXPECT_EQ(parent.Position(), 3);
}

TEST(SubStream, WritingIsRefused) {
    TMemoryStream parent;
    Filled(parent, 10);
    TSubStream window(parent, 0, 10);
    const uint8_t b = 1;
    EXPECT_EQ(MessageOf([&] { window.Write(&b, 1); }), "Substream writing is not supported");
}

TEST(StreamGuard, RefusesEverythingBeyondTheEnd) {
    TMemoryStream inner;
    Filled(inner, 100);
    TStreamGuard guard(inner);
    uint8_t buffer[16] = {};
    // Ten of the 100 bytes remain at 90, so a count of 10 is the largest allowed. The guard works
    // on the inner stream's own position, which each successful call moves, hence the reset before
    // the next one.
    const auto at90 = [&] { inner.SetPosition(90); };
    const QString outOfBounds = "Stream index out of bounds";

    at90();
    EXPECT_EQ(guard.Read(buffer, 10), 10);
    at90();
    EXPECT_EQ(MessageOf([&] { guard.Read(buffer, 11); }), outOfBounds);
    EXPECT_EQ(inner.Position(), 90);  // nothing moved
    at90();
    EXPECT_EQ(guard.Write(buffer, 10), 10);
    at90();
    EXPECT_EQ(MessageOf([&] { guard.Write(buffer, 11); }), outOfBounds);
    EXPECT_EQ(inner.Size(), 100);  // the guard never lets a stream grow
    at90();
    EXPECT_EQ(MessageOf([&] { guard.Read(buffer, -1); }), outOfBounds);
    // 90 + INT64_MAX overflows, so the bound has to be tested without a sum that could wrap and
    // let the count through.
    EXPECT_EQ(MessageOf([&] { guard.Read(buffer, INT64_MAX); }), outOfBounds);

    at90();
    // The end itself is a valid position; only going beyond it is refused.
    EXPECT_EQ(guard.Seek(10, soCurrent), 100);
    at90();
    // A refused soCurrent seek quotes the offset in its message, unlike the soBeginning and soEnd
    // refusals below.
    EXPECT_EQ(MessageOf([&] { guard.Seek(11, soCurrent); }), "Stream index out of bounds \"11\"");
    EXPECT_EQ(inner.Position(), 90);
    EXPECT_EQ(MessageOf([&] { guard.Seek(INT64_MAX, soCurrent); }),
              "Stream index out of bounds \"9223372036854775807\"");
    EXPECT_EQ(guard.Seek(0, soCurrent), 90);
    EXPECT_EQ(guard.Seek(100, soBeginning), 100);
    EXPECT_EQ(MessageOf([&] { guard.Seek(101, soBeginning); }), outOfBounds);
    EXPECT_EQ(MessageOf([&] { guard.Seek(101, soEnd); }), outOfBounds);

    // At or past the end, a position query still passes.
    inner.SetPosition(150);
    EXPECT_EQ(guard.Seek(0, soCurrent), 150);
    // Past the end even a read of zero bytes is refused, so the position is checked as well as the
    // count.
    EXPECT_EQ(MessageOf([&] { guard.Read(buffer, 0); }), outOfBounds);
}

TEST(StreamGuard, RefusalsAreStreamGuardExceptions) {
    TMemoryStream inner;
    TStreamGuard guard(inner);
    uint8_t b = 0;
    // The inner stream is empty, so a single byte already lies beyond its end. The other guard
    // test compares texts; this one fixes the type that callers can catch.
    EXPECT_THROW(guard.Read(&b, 1), EStreamGuardException);
}

TEST(CompressedMemoryStream, RoundTripsAndUsesTheStoredLayout) {
    for (int count : {0, 1, 1000, 3 * (1 << 20) + 17}) {
        SCOPED_TRACE(count);
        TMemoryStream s;
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        // The first term repeats every 256 bytes; the second changes every 512, so neighbouring
        // blocks differ and a repeated or misplaced one would show.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
        if (count) s.WriteBuffer(bytes.data(), count);
        s.SetPosition(count / 2);  // compression starts at 0 whatever the position
        CompressMemoryStream(s);
        EXPECT_EQ(s.Position(), s.Size());
        // Four size bytes and two zlib header bytes are the least there can be, and the lines
        // below index all six.
        ASSERT_GE(s.Size(), 6);
        const uint8_t* m = s.Memory();
        // The size is stored with the low byte first: 1000 is E8 03 00 00.
        EXPECT_EQ(m[0] | (m[1] << 8) | (m[2] << 16) | (m[3] << 24), count);
        EXPECT_EQ(m[4], 0x78);  // a zlib header
        EXPECT_EQ(m[5], 0x01);  // fastest level
        // zlib itself reads it back.
        std::vector<uint8_t> check(static_cast<size_t>(count) + 1);
        // uncompress takes the capacity here and returns the size produced. The spare byte keeps
        // the buffer non-empty for a count of 0 and lets an overlong result show as count + 1.
        uLongf checkSize = static_cast<uLongf>(check.size());
        ASSERT_EQ(uncompress(check.data(), &checkSize, m + 4, static_cast<uLong>(s.Size() - 4)), Z_OK);
        EXPECT_EQ(checkSize, static_cast<uLongf>(count));

        DecompressMemoryStream(s);
        EXPECT_EQ(s.Position(), 0);
        ASSERT_EQ(s.Size(), count);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), s.Memory()));
    }
}

TEST(CompressedMemoryStream, DamagedDataLeavesTheStreamEmpty) {
    // Each case gets a freshly compressed stream of its own to damage.
    const auto compressed = [](int count) {
        auto s = std::make_unique<TMemoryStream>();
        std::vector<uint8_t> bytes(static_cast<size_t>(count), 0x41);
        s->WriteBuffer(bytes.data(), count);
        CompressMemoryStream(*s);
        return s;
    };
    {
        auto s = compressed(100);
        // Offsets 0 to 3 hold the size and 4 to 5 the zlib header, so 6 is the first deflate byte
        // and the header stays valid.
        s->Memory()[6] ^= 0xFF;  // damage the deflate data
        s->Memory()[7] ^= 0xFF;
        EXPECT_THROW(DecompressMemoryStream(*s), EZDecompressionError);
        EXPECT_EQ(s->Size(), 0);
    }
    {
        auto s = compressed(100);
        // Only the low size byte changes, so 200 is claimed while the data still yields 100.
        s->Memory()[0] = 200;  // a stored size larger than the data
        EXPECT_EQ(MessageOf([&] { DecompressMemoryStream(*s); }), "Stream read error");
        EXPECT_EQ(s->Size(), 0);
    }
    {
        auto s = compressed(100);
        // The top byte carries the sign: 100 turns into -2147483548.
        s->Memory()[3] = 0x80;  // negative
        EXPECT_EQ(MessageOf([&] { DecompressMemoryStream(*s); }), "Stream read error");
    }
    {
        auto s = compressed(100);
        EXPECT_EQ(MessageOf([&] { DecompressMemoryStream(*s, 99); }), "Stream read error");
    }
    {
        auto s = compressed(100);
        s->SetSize(s->Size() - 6);  // cut short: the checksum and the end are gone
        EXPECT_EQ(MessageOf([&] { DecompressMemoryStream(*s); }), "Stream read error");
        EXPECT_EQ(s->Size(), 0);
    }
    {
        TMemoryStream s;
        // Two bytes cannot even hold the four-byte size.
        s.WriteBuffer("\x01\x00", 2);
        EXPECT_EQ(MessageOf([&] { DecompressMemoryStream(s); }), "Stream read error");
    }
}

// The limit is the largest size accepted: a payload of exactly the limit reads back.
TEST(CompressedMemoryStream, PayloadOfExactlyTheLimitIsAccepted) {
    for (const int count : {1, 100, 65536}) {
        SCOPED_TRACE(count);
        TMemoryStream s;
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
        s.WriteBuffer(bytes.data(), count);
        CompressMemoryStream(s);
        // Decompression replaces the stream's content, so the refused call needs its own copy.
        // With a count of 1 the limit passed is 0, which must refuse the byte and not mean "no
        // limit".
        TMemoryStream copy;
        copy.WriteBuffer(s.Memory(), s.Size());
        DecompressMemoryStream(s, count);
        ASSERT_EQ(s.Size(), count);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), s.Memory()));
        EXPECT_EQ(MessageOf([&] { DecompressMemoryStream(copy, count - 1); }), "Stream read error");
    }
}

// A stored size that deflate could never reach from the bytes there is refused before
// anything is allocated for it; the most compressible content still reads back.
TEST(CompressedMemoryStream, StoredSizeBeyondWhatTheDataCanHoldIsRefused) {
    TMemoryStream zeros;
    const std::vector<uint8_t> bytes(size_t(8) << 20, 0);
    zeros.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    CompressMemoryStream(zeros);
    const int64_t packed = zeros.Size() - 4;
    // Packed size must stay below 83,887 bytes for these 8 MiB. Deflate reaches roughly 1000 to 1
    // at best, so the plausibility check must not refuse ratios this high.
    EXPECT_LT(packed * 100, int64_t(bytes.size()));  // a ratio far beyond the usual
    DecompressMemoryStream(zeros);
    EXPECT_EQ(zeros.Size(), int64_t(bytes.size()));

    TMemoryStream s;
    const uint8_t claim[4] = {0x00, 0x00, 0x00, 0x40};  // 1 GiB
    s.WriteBuffer(claim, 4);
    // Eight bytes can expand to about 8 KiB at most, far from the 1 GiB claimed in front of them.
    const uint8_t tiny[] = {0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};  // an empty zlib stream
    s.WriteBuffer(tiny, sizeof tiny);
    EXPECT_EQ(MessageOf([&] { DecompressMemoryStream(s); }), "Stream read error");
    EXPECT_EQ(s.Size(), 0);
}

TEST(StreamWriteAt, WritesAtAPlaceAndReturns) {
    TMemoryStream s;
    Filled(s, 10);
    s.SetPosition(7);
    const uint8_t bytes[2] = {0xAA, 0xBB};
    s.WriteAt(bytes, 2, 2);
    // The bytes land at offsets 2 and 3, but the position stays 7 and does not follow the write to
    // 4.
    EXPECT_EQ(s.Position(), 7);
    EXPECT_EQ(s.Memory()[2], 0xAA);
    EXPECT_EQ(s.Memory()[3], 0xBB);
    // Through a window that refuses writing, the position is restored too.
    TSubStream window(s, 0, 10);
    window.SetPosition(4);
    EXPECT_EQ(MessageOf([&] { window.WriteAt(bytes, 2, 1); }), "Substream writing is not supported");
    EXPECT_EQ(window.Position(), 4);
}
