// The write-only brotli stream: what it writes decodes, with the brotli decoder, to
// what was written to it; it appends at the destination's position; it refuses
// reading and seeking; it counts bytes in and out and reports progress.
#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>
#include <random>

#include "platform/brotli_stream.h"
#include "support/brotli_decode.h"

using namespace vellumite;

namespace {

// Text-like bytes that compress, with a stretch of noise that does not.
QByteArray Sample(int aSize) {
    // Each round adds 30 bytes of tags and 16 of noise, so about a third of the sample cannot
    // shrink. The last round is cut: for 5000 bytes, 109 rounds make 5014 and 14 are dropped. The
    // fixed seed gives the same bytes on every run.
    QByteArray b;
    std::mt19937 random(7);
    while (b.size() < aSize) {
        b += "glyf loca head hhea hmtx maxp ";
        for (int i = 0; i < 16; ++i) b.append(static_cast<char>(random() & 0xFF));
    }
    return b.left(aSize);
}

} // namespace

TEST(BrotliCompressionStream, EveryLevelAndContentDecodesToTheInput) {
    const QByteArray input = Sample(300000);
    for (TBrotliContent content : {bkGeneric, bkFont})
        for (TBrotliCompressionLevel level : {bcMin, bcGood, bcBetter, bcMax}) {
            TMemoryStream dest;
            {
                // The inner scope matters: Finish is not called here, so the destructor has to end
                // the stream before dest is decoded.
                TBrotliCompressionStream brotli(dest, level, 30, content);
                brotli.WriteBuffer(input.constData(), input.size());
            }
            bool ok = false;
            EXPECT_EQ(BrotliDecode(dest.Memory(), static_cast<size_t>(dest.Size()), ok), input);
            EXPECT_TRUE(ok);
            EXPECT_LT(dest.Size(), input.size());
        }
}

TEST(BrotliCompressionStream, AppendsAtTheDestinationsPosition) {
    TMemoryStream dest;
    dest.WriteBuffer("HEADER", 6);
    const QByteArray input = Sample(5000);
    {
        TBrotliCompressionStream brotli(dest);
        // Written in pieces; a move of the destination in between does not matter.
        brotli.WriteBuffer(input.constData(), 1000);
        // Were the stream to write at the destination's current position, its next output would
        // land on HEADER; the check of the first six bytes would catch that.
        dest.SetPosition(0);
        brotli.WriteBuffer(input.constData() + 1000, input.size() - 1000);
        // Position counts the uncompressed bytes given to this stream, so neither the 6 header
        // bytes nor the compressed size enters into it.
        EXPECT_EQ(brotli.Position(), 5000);
    }
    EXPECT_EQ(dest.Bytes().left(6), QByteArray("HEADER"));
    bool ok = false;
    EXPECT_EQ(BrotliDecode(dest.Memory() + 6, static_cast<size_t>(dest.Size() - 6), ok), input);
    EXPECT_TRUE(ok);
}

TEST(BrotliCompressionStream, NothingWrittenIsStillAValidStream) {
    TMemoryStream dest;
    {
        TBrotliCompressionStream brotli(dest, bcMax, 24);
        // With no input the rate has nothing to divide by, and must come out as 0.
        EXPECT_EQ(brotli.CompressionRate(), 0);
    }
    EXPECT_GT(dest.Size(), 0);
    bool ok = false;
    // An empty result alone could also mean a failed decoding, so ok is checked as well.
    EXPECT_EQ(BrotliDecode(dest.Memory(), static_cast<size_t>(dest.Size()), ok), QByteArray());
    EXPECT_TRUE(ok);
}

TEST(BrotliCompressionStream, CountsRateAndProgress) {
    TMemoryStream dest;
    const QByteArray input = Sample(4 << 20);
    // Declared after dest, so it is destroyed first, while its destination still exists.
    TBrotliCompressionStream brotli(dest, bcMin, 22);
    int calls = 0;
    brotli.SetOnProgress([&](TCustomBrotliStream* sender) {
        EXPECT_EQ(sender, &brotli);
        ++calls;
    });
    brotli.WriteBuffer(input.constData(), input.size());
    brotli.Finish();
    // The totals are compared after Finish, since an encoder may hold back output until the stream
    // ends.
    EXPECT_EQ(brotli.TotalIn(), uint64_t(input.size()));
    EXPECT_EQ(brotli.TotalOut(), uint64_t(dest.Size()));
    EXPECT_GT(calls, 0);
    // The rate is the percentage saved: 100 bytes in and 40 out would give 60.
    EXPECT_NEAR(brotli.CompressionRate(), (1.0 - double(dest.Size()) / input.size()) * 100, 1e-9);
    EXPECT_GT(brotli.CompressionRate(), 10);
    // Finished: a second Finish does nothing, a write is refused.
    const int64_t size = dest.Size();
    brotli.Finish();
    EXPECT_EQ(dest.Size(), size);
    EXPECT_THROW(brotli.WriteBuffer("a", 1), EBrotliCompressionError);
}

TEST(BrotliCompressionStream, RefusesReadingAndSeeking) {
    TMemoryStream dest;
    TBrotliCompressionStream brotli(dest);
    char c;
    try {
        brotli.Read(&c, 1);
        // Reached only if Read returns without throwing. A plain EXPECT_THROW would not let the
        // message be checked.
        FAIL();
    } catch (const EBrotliCompressionError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Brotli stream operation"));
    }
    EXPECT_THROW(brotli.Seek(1, soCurrent), EBrotliCompressionError);
    EXPECT_THROW(brotli.Seek(0, soBeginning), EBrotliCompressionError);
    EXPECT_THROW(brotli.Seek(0, soEnd), EBrotliCompressionError);
    // A move of 0 from the current position only asks where the stream stands, so it is answered
    // while the three seeks above are refused.
    EXPECT_EQ(brotli.Seek(0, soCurrent), 0);
}

TEST(BrotliCompressionStream, RefusesANegativeWindow) {
    TMemoryStream dest;
    try {
        // The window is checked during construction, so no stream object comes into being.
        TBrotliCompressionStream brotli(dest, bcMax, -1);
        FAIL();
    } catch (const EBrotliCompressionError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Brotli compression error"));
    }
}
