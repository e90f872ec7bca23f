#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "fontdata/byte_writer.h"
#include "fontdata/stream_record.h"

using namespace vellumite;

namespace {

template <class F> QString MessageOf(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

// The 16-bit fields at their limits, written to a stream and read back as a record.
TEST(StreamRecord, SixteenBitFieldsAtTheirLimits)
{
    struct Case {
        int16_t fword;
        uint16_t ufword;
        double f2dot14;
        QByteArray bytes;
    };
    const Case cases[] = {
        {-32768, 0, -2.0, QByteArray::fromHex("8000" "0000" "8000")},
        {32767, 65535, 1.99993896484375, QByteArray::fromHex("7fff" "ffff" "7fff")},
        {-1, 1, -1.0 / 16384, QByteArray::fromHex("ffff" "0001" "ffff")},
        {0, 32768, 0.0, QByteArray::fromHex("0000" "8000" "0000")},
    };
    for (const Case& c : cases) {
        TMemoryStream s;
        TStreamByteWriter w(s);
        w.I16(c.fword);
        w.U16(c.ufword);
        w.F2Dot14(c.f2dot14);
        EXPECT_EQ(s.Bytes().toHex(), c.bytes.toHex()) << c.fword;
        s.SetPosition(0);
        TStreamRecord in(s, 6);
        EXPECT_EQ(in.Cursor().I16(), c.fword);
        EXPECT_EQ(in.Cursor().U16(), c.ufword);
        EXPECT_EQ(in.Cursor().F2Dot14(), c.f2dot14);
        EXPECT_EQ(s.Position(), 6);
    }
}

// A record moves the stream past its bytes, reads a memory stream in place and a file
// from its bytes, and raises the stream's read error for bytes the stream does not hold.
TEST(StreamRecord, MovesPastItsBytesAndRaisesWhenShort)
{
    const QByteArray bytes = QByteArray::fromHex("0102030405");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("record.bin"));
    {
        TFileStream file(path, fmCreate);
        file.WriteBuffer(bytes);
    }
    TMemoryStream memory(bytes);
    TFileStream file(path, fmOpenRead);
    for (TStream* s : {static_cast<TStream*>(&memory), static_cast<TStream*>(&file)}) {
        s->SetPosition(1);
        {
            TStreamRecord in(*s, 2);
            EXPECT_EQ(in.Cursor().U16(), 0x0203);
            EXPECT_EQ(s->Position(), 3);
            EXPECT_EQ(MessageOf([&] { in.Cursor().U8(); }), QStringLiteral("Stream read error"));
        }
        // Fewer bytes than asked: the stream moves to its end, a read past them raises.
        TStreamRecord tail(*s, 4);
        EXPECT_EQ(s->Position(), 5);
        EXPECT_EQ(tail.Cursor().U16(), 0x0405);
        EXPECT_THROW(tail.Cursor().U16(), EReadError);
        TStreamRecord none(*s, 4);
        EXPECT_THROW(none.Cursor().U32(), EReadError);
    }
}
