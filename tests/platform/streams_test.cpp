#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "platform/datetime.h"
#include "platform/streams.h"

using namespace vellumite;

TEST(MemoryStream, ReadWriteSeekAndGaps) {
    TMemoryStream s;
    s.WriteBuffer("abc", 3);
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.Position(), 3);
    s.SetPosition(6);  // past the end: allowed, the gap is zero-filled on write
    s.WriteBuffer("z", 1);
    ASSERT_EQ(s.Size(), 7);
    EXPECT_EQ(s.Bytes(), QByteArray("abc\0\0\0z", 7));
    s.SetPosition(1);
    char buf[10];
    EXPECT_EQ(s.Read(buf, 10), 6);
    EXPECT_EQ(s.Read(buf, 10), 0);
    s.SetPosition(5);
    EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
    s.SetSize(2);
    EXPECT_EQ(s.Position(), 2);
    EXPECT_EQ(s.Bytes(), QByteArray("ab"));
    EXPECT_EQ(s.Seek(-1, soEnd), 1);
}

TEST(MemoryStream, GrowthKeepsEveryByteWrittenFromSmallToLargeBuffers) {
    // Small writes grow the buffer from its first bytes to several megabytes (past the
    // size where the allocator maps large blocks of their own); every growth keeps what
    // was written, and a shrink followed by growth zero-fills what comes back.
    TMemoryStream s;
    QByteArray expected;
    uint32_t value = 12345;
    for (int i = 0; i < 600000; ++i) {
        value = value * 1103515245u + 12345u;
        const char bytes[7] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24), 'a', 'b', 'c'};
        const int n = 1 + int(value % 7);
        s.WriteBuffer(bytes, n);
        expected.append(bytes, n);
    }
    ASSERT_EQ(s.Size(), expected.size());
    EXPECT_EQ(s.Bytes(), expected);
    s.SetSize(10);
    s.SetSize(20);
    EXPECT_EQ(s.Bytes(), expected.left(10) + QByteArray(10, '\0'));
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    s.WriteBuffer("x", 1);
    EXPECT_EQ(s.Bytes(), QByteArray("x"));
}

TEST(MemoryStream, CopyFromZeroCopiesTheWholeSource) {
    TMemoryStream src(QByteArray("hello world"));
    src.SetPosition(6);
    TMemoryStream dst;
    EXPECT_EQ(dst.CopyFrom(src, 0), 11);
    EXPECT_EQ(dst.Bytes(), QByteArray("hello world"));
    src.SetPosition(6);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(src, 5), 5);
    EXPECT_EQ(part.Bytes(), QByteArray("world"));
    src.SetPosition(8);
    EXPECT_THROW(part.CopyFrom(src, 5), EReadError);
}

TEST(FileStream, CreateWriteReopenAndErrors) {
    QTemporaryDir dir;
    const QString name = dir.filePath("f.bin");
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("0123456789", 10);
        f.SetSize(4);
        EXPECT_EQ(f.Size(), 4);
    }
    TMemoryStream m;
    m.LoadFromFile(name);
    EXPECT_EQ(m.Bytes(), QByteArray("0123"));
    EXPECT_THROW(TFileStream(dir.filePath("missing"), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.filePath("no/such/dir/x"), fmCreate), EFCreateError);
}

// A save onto a full device fails with the system's reason, whether the bytes failed
// while written (a large save) or only when the buffer was handed on (a small one).
TEST(MemoryStream, SavingOntoAFullDiskRaises) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    for (const qsizetype size : {qsizetype(10), qsizetype(1) << 20}) {
        TMemoryStream m(QByteArray(size, 'x'));
        try {
            m.SaveToFile(QStringLiteral("/dev/full"));
            ADD_FAILURE() << size << " bytes: no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot write file \"/dev/full\". ") +
                                       QString::fromLocal8Bit(std::strerror(ENOSPC)))
                << size;
        }
    }
}

TEST(DateTime, EncodeDecodeAndFormat) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    const TDateTime t = EncodeDateTime(2026, 12, 14, 8, 5, 9, 42);
    int y, mo, d, h, mi, s, ms;
    DecodeDate(t, y, mo, d);
    DecodeTime(t, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}), (std::vector<int>{2026, 12, 14, 8, 5, 9, 42}));
    EXPECT_EQ(FormatDateTime("yyyymmdd hhnnss zzz", t), QString("20261214 080509 042"));
    {
        TScopedClock fixed([t] { return t; });
        EXPECT_EQ(Now(), t);
    }
    EXPECT_GT(Now(), t - 365);
}
