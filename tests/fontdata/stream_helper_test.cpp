/*
 * Checks the reading and writing of binary font data and of the program's own records through a
 * helper wrapped around a memory stream. Most tests write values, compare the raw bytes, then move
 * the position back to 0 and read the values in the same order. Where a published format is
 * involved, a Python program using fontTools computes or decodes the same data as an independent
 * check. Short streams, oversized lengths and values too large for their field are covered too,
 * since some calls raise there and others return less.
 */
#include <gtest/gtest.h>

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "support/python_reference.h"

using namespace vellumite;

namespace {
// Returns the bytes that one callback writes to a new, empty stream. An exception from the
// callback passes through, which the overflow check on Write255UInt16 relies on.
QByteArray Written(const std::function<void(TStreamHelper&)>& write) {
    TMemoryStream s;
    TStreamHelper h(s);
    write(h);
    return s.Bytes();
}
} // namespace

TEST(StreamHelper, CalcSearchRange) {
    struct Case { uint32_t n, size; SearchRangeHeader expected; };
    // The fields follow from the largest power of two not above n. For n = 5 and size 16 that is
    // 4: the range is 4 * 16 = 64, the selector 2, and the shift 5 * 16 - 64 = 16. Zero entries
    // give all zeros, and 4096 * 16 = 65536 wraps to 0 in the 16-bit field.
    const Case cases[] = {
        {0, 16, {0, 0, 0}}, {1, 16, {16, 0, 0}}, {3, 16, {32, 1, 16}}, {4, 16, {64, 2, 0}},
        {5, 16, {64, 2, 16}}, {39, 2, {64, 5, 14}}, {4096, 16, {65536 & 0xFFFF, 12, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(CalcSearchRange(c.n, c.size), c.expected) << c.n << "," << c.size;

    // fontTools computes the same header for the table directory and cmap format 4.
    QString py = QStringLiteral(
        "from fontTools.ttLib.ttFont import getSearchRange\n"
        "print(' '.join('%d,%d,%d' % getSearchRange(n, s) for n, s in [(1,16),(3,16),(7,16),(20,16),(39,2),(100,6)]))");
    QString out;
    ASSERT_TRUE(RunPython(py, out)) << out.toStdString();
    QStringList ours;
    // These pairs must stay the same, and in the same order, as those in the Python text above,
    // because the two outputs are compared as whole lines.
    for (auto [n, sz] : {std::pair{1u, 16u}, {3u, 16u}, {7u, 16u}, {20u, 16u}, {39u, 2u}, {100u, 6u}}) {
        const SearchRangeHeader h = CalcSearchRange(n, sz);
        ours << QStringLiteral("%1,%2,%3").arg(h.searchRange).arg(h.entrySelector).arg(h.rangeShift);
    }
    EXPECT_EQ(out, ours.join(' '));
}

TEST(StreamHelper, Write255UInt16Forms) {
    struct Case { uint32_t v; QByteArray bytes; };
    // Up to 252 the value is its own byte. From 253 to 508 the byte ff is followed by v - 253,
    // from 509 to 761 fe is followed by v - 506 (509 gives 03), and from 762 on fd is followed by
    // the full 16 bits, high byte first.
    const Case cases[] = {
        {0, QByteArray::fromHex("00")},       {252, QByteArray::fromHex("fc")},
        {253, QByteArray::fromHex("ff00")},   {506, QByteArray::fromHex("fffd")},
        {508, QByteArray::fromHex("ffff")},   {509, QByteArray::fromHex("fe03")},
        {761, QByteArray::fromHex("feff")},   {762, QByteArray::fromHex("fd02fa")},
        {65535, QByteArray::fromHex("fdffff")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written([&](TStreamHelper& h) { h.Write255UInt16(c.v); }).toHex(), c.bytes.toHex()) << c.v;
    // A value beyond 16 bits is refused, not cut to its low bits.
    EXPECT_THROW(Written([&](TStreamHelper& h) { h.Write255UInt16(65536); }), EFieldOverflow);
}

TEST(StreamHelper, WriteUIntBase128Forms) {
    struct Case { uint32_t v; QByteArray bytes; };
    // Seven bits go into each byte, highest group first, and each byte but the last has its top
    // bit set. So 128 becomes 81 00, and 0xFFFFFFFF needs five bytes, the first carrying only four
    // bits.
    const Case cases[] = {
        {0, QByteArray::fromHex("00")},           {127, QByteArray::fromHex("7f")},
        {128, QByteArray::fromHex("8100")},       {16383, QByteArray::fromHex("ff7f")},
        {16384, QByteArray::fromHex("818000")},   {0xFFFFFFFF, QByteArray::fromHex("8fffffff7f")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written([&](TStreamHelper& h) { h.WriteUIntBase128(c.v); }).toHex(), c.bytes.toHex()) << c.v;
}

TEST(StreamHelper, WOFF2FormsDecodeWithFontTools) {
    // The values lie on both sides of each change of form, such as 252 and 253 or 761 and 762. In
    // the next list 2097151 and 2097152 mark the step from three bytes to four.
    const uint32_t v255[] = {0, 1, 252, 253, 300, 505, 506, 507, 508, 509, 510, 700, 761, 762, 763, 1000, 65535};
    const uint32_t v128[] = {0, 1, 127, 128, 300, 16383, 16384, 2097151, 2097152, 0x0FFFFFFF, 0x10000000, 0xFFFFFFFF};
    TMemoryStream a, b;
    TStreamHelper ha(a), hb(b);
    QStringList e255, e128;
    // The values are written back to back with no separators, so one wrong length would shift all
    // that follow and show up in the decoded list.
    for (uint32_t v : v255) { ha.Write255UInt16(v); e255 << QString::number(v); }
    for (uint32_t v : v128) { hb.WriteUIntBase128(v); e128 << QString::number(v); }
    QString py = QStringLiteral(
        "from fontTools.ttLib.woff2 import unpack255UShort, unpackBase128\n"
        "d=bytes.fromhex('%1'); out=[]\n"
        "while d:\n  v,d=unpack255UShort(d); out.append(str(v))\n"
        "print(' '.join(out))\n"
        "d=bytes.fromhex('%2'); out=[]\n"
        "while d:\n  v,d=unpackBase128(d); out.append(str(v))\n"
        "print(' '.join(out))").arg(ToHex(a.Bytes()), ToHex(b.Bytes()));
    QString out;
    ASSERT_TRUE(RunPython(py, out)) << out.toStdString();
    const QStringList lines = out.split('\n');
    // Both lines must exist before they are indexed below.
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    EXPECT_EQ(lines[0], e255.join(' '));
    EXPECT_EQ(lines[1], e128.join(' '));
}

TEST(StreamHelper, TagsAndBytes) {
    // Tags shorter than four characters are padded with a space, and WriteUInt8 keeps only the low
    // byte of 0x1FF. That byte and the one for -1 are both ff; only the reader chosen below tells
    // 255 from -1.
    const QByteArray bytes = Written([](TStreamHelper& h) {
        h.WriteTag("OS/2");
        h.WriteTag("cvt");
        h.WriteUInt8(0x1FF);
        h.WriteByteArg(-1);
        h.WriteBoolean(true);
    });
    EXPECT_EQ(bytes.toHex(), QByteArray("4f532f32") + "63767420" + "ff" + "ff" + "01");
    TMemoryStream s(bytes);
    TStreamHelper h(s);
    EXPECT_EQ(TagToString(h.ReadTag()), "OS/2");
    EXPECT_EQ(h.ReadTag(), TTag("cvt "));
    EXPECT_EQ(h.ReadUInt8(), 0xFF);
    EXPECT_EQ(h.ReadInt8(), -1);
    EXPECT_TRUE(h.ReadBoolean());
}

TEST(StreamHelper, ExhaustedStreams) {
    TMemoryStream s(QByteArray::fromHex("ab"));
    TStreamHelper h(s);
    s.SetPosition(1);
    // Reading a tag at the end doesn't raise but gives four zero bytes, unlike the readers checked
    // next.
    EXPECT_EQ(h.ReadTag().ToBytes(), QByteArray(4, '\0'));
    // The 8-bit and little-endian readers of the program's records raise, and so do
    // the texts whose length the stream cannot hold.
    s.SetPosition(1);
    EXPECT_THROW(h.ReadUInt8(), EReadError);
    s.SetPosition(0);
    EXPECT_THROW(h.ReadInteger(), EReadError);
    s.SetPosition(0);
    EXPECT_THROW(h.ReadDouble(), EReadError);
    s.SetPosition(0);
    EXPECT_THROW(h.ReadUTF16BEString(), EReadError);
    s.SetPosition(0);
    EXPECT_THROW(h.ReadUTF16BEChars(2), EReadError);
    // Three bytes are too few even for the four-byte count that precedes a block.
    TMemoryStream block(QByteArray::fromHex("000000"));
    TMemoryStream target;
    EXPECT_THROW(TStreamHelper(block).ReadBlockBE(target), EReadError);
}

TEST(StreamHelper, ProjectStringsAndTheirCounts) {
    const QString text = QStringLiteral("Ab\u00E9\U0001F600");
    TMemoryStream s;
    TStreamHelper h(s);
    h.WriteString(text);
    h.WriteString(QString());
    // The count is in UTF-16 code units, not characters: the last character takes a surrogate
    // pair, so four characters count as 5. It is stored low byte first.
    EXPECT_EQ(s.Bytes().left(4).toHex(), "05000000");
    EXPECT_EQ(s.Bytes().mid(4, 4).toHex(), "41006200");  // UTF-16LE
    s.SetPosition(0);
    EXPECT_EQ(h.ReadString(), text);
    EXPECT_EQ(h.ReadString(), QString());

    // A count larger than the rest raises before anything is allocated.
    for (int32_t count : {3, 0x7FFFFFFF}) {
        // Three units need six bytes and only two follow. The larger count would no longer fit a
        // signed 32-bit number once doubled to bytes, so it also tests the length check itself.
        TMemoryStream t;
        TStreamHelper th(t);
        th.WriteInteger(count);
        th.WriteWord(0x41);
        t.SetPosition(0);
        EXPECT_THROW(th.ReadString(), EReadError) << count;
    }
    // A negative count gives an empty string and reads nothing more.
    TMemoryStream n;
    TStreamHelper nh(n);
    nh.WriteInteger(-4);
    nh.WriteWord(7);
    n.SetPosition(0);
    EXPECT_EQ(nh.ReadString(), QString());
    // Only the four-byte count was consumed; the word after it is still unread.
    EXPECT_EQ(n.Position(), 4);
}

TEST(StreamHelper, NativeValuesRoundTrip) {
    TMemoryStream s;
    TStreamHelper h(s);
    TCM m = MakeMatrix(1, 2, 3, 4, 5, 6);
    h.WriteSmallInt(-3);
    h.WriteWord(0xBEEF);
    h.WriteInteger(-123456);
    h.WriteCardinal(0xFFFF6666u);
    h.WriteInt64(-1234567890123LL);
    h.WriteSingle(1.25f);
    h.WriteDouble(-2.5);
    h.WriteCoordinatePoint({7, 8});
    h.WriteMatrix(m);
    // The sizes are listed in writing order. The point takes two doubles and the matrix nine,
    // which makes the last two terms 16 and 72.
    EXPECT_EQ(s.Size(), 2 + 2 + 4 + 4 + 8 + 4 + 8 + 16 + 72);
    EXPECT_EQ(s.Bytes().left(4).toHex(), "fdffefbe");
    s.SetPosition(0);
    EXPECT_EQ(h.ReadSmallInt(), -3);
    EXPECT_EQ(h.ReadWord(), 0xBEEF);
    EXPECT_EQ(h.ReadInteger(), -123456);
    EXPECT_EQ(h.ReadColor(), 0xFFFF6666u);
    EXPECT_EQ(h.ReadInt64(), -1234567890123LL);
    EXPECT_EQ(h.ReadSingle(), 1.25f);
    EXPECT_EQ(h.ReadDouble(), -2.5);
    TCoordinatePoint p = h.ReadCoordinatePoint();
    EXPECT_EQ(p.X, 7);
    EXPECT_EQ(p.Y, 8);
    EXPECT_TRUE(MatrixEquals(h.ReadMatrix(), m));
    // The matrix occupies the last 72 bytes, so this goes back to its start and reads its first
    // doubles again as a rectangle.
    s.SetPosition(s.Size() - 72);
    TDoubleRect r = h.ReadDoubleRect();
    EXPECT_EQ(r.Left, 3);  // M11, M12, M13, M21
    EXPECT_EQ(r.Bottom, 5);
}

TEST(StreamHelper, TableTextsAndBlocks) {
    TMemoryStream s;
    TStreamHelper h(s);
    h.WriteUTF16BEString(QStringLiteral("Ab"));
    h.WriteShortString("xyz");
    h.WriteAnsiChars(QStringLiteral("\u20ACe"));
    // The three texts differ in their length field: two bytes holding the byte length (4 for
    // "Ab"), one byte, and none at all. The last kind can be read back only by a caller who knows
    // the length.
    EXPECT_EQ(s.Bytes().toHex(), "000400410062" "0378797a" "8065");
    s.SetPosition(0);
    EXPECT_EQ(h.ReadUTF16BEString(), "Ab");
    EXPECT_EQ(h.ReadShortString(), "xyz");
    EXPECT_EQ(h.ReadAnsiChars(2), QStringLiteral("\u20ACe"));
    EXPECT_EQ(h.ReadAnsiChars(100), QString());  // only what is there

    // The code page's text both ways: Latin-1 but for 0x80..0x9F.
    const struct {
        QString Text;
        const char* Hex;
    } ansi[] = {{QStringLiteral("Aring.sc"), "4172696e672e7363"},
                {QStringLiteral("\u00E9\u00A0\u00FF"), "e9a0ff"},
                {QStringLiteral("a\u0178\u2030"), "619f89"}};
    // Each text goes through a stream of its own, whose size then serves as the length to read.
    for (const auto& c : ansi) {
        TMemoryStream a;
        TStreamHelper ah(a);
        ah.WriteAnsiChars(c.Text);
        EXPECT_EQ(a.Bytes().toHex(), c.Hex) << c.Text.toStdString();
        a.SetPosition(0);
        EXPECT_EQ(ah.ReadAnsiChars(static_cast<int32_t>(a.Size())), c.Text);
    }

    // Odd byte lengths read whole code units only; units the stream does not hold raise.
    TMemoryStream u(QByteArray::fromHex("004100"));
    // The argument counts bytes: three of them hold one whole unit, and the odd byte stays unread,
    // as the position of 2 shows.
    EXPECT_EQ(TStreamHelper(u).ReadUTF16BEChars(3), QStringLiteral("A"));
    EXPECT_EQ(u.Position(), 2);
    u.SetPosition(0);
    EXPECT_THROW(TStreamHelper(u).ReadUTF16BEChars(5), EReadError);

    // Writers refuse lengths their length field cannot hold.
    TMemoryStream w;
    TStreamHelper wh(w);
    // 300 bytes exceed a one-byte length. Next, 32768 characters make 65536 bytes, one more than a
    // two-byte length can hold.
    EXPECT_THROW(wh.WriteShortString(QByteArray(300, 'a')), EWriteError);
    EXPECT_THROW(wh.WriteUTF16BEString(QString(32768, 'a')), EWriteError);
    EXPECT_THROW(wh.WriteUTF16BEChars(QString(65536, 'a')), EWriteError);  // counted in 16 bits it would write nothing
    // The refusals come before the first byte is written, so no stray length field is left behind.
    EXPECT_EQ(w.Size(), 0);
    wh.WriteUTF16BEChars(QString(65535, 'a'));
    EXPECT_EQ(w.Size(), 2 * 65535);
    w.Clear();
    wh.WriteShortString(QByteArray(255, 'a'));
    EXPECT_EQ(w.Size(), 256);

    TMemoryStream block(QByteArray("hello"));
    TMemoryStream out;
    TStreamHelper oh(out);
    // The block's position is moved off the start on purpose: writing it must not depend on where
    // it stands.
    block.SetPosition(3);
    oh.WriteBlockBE(block);  // the whole block, from its beginning
    EXPECT_EQ(out.Bytes(), QByteArray::fromHex("00000005") + "hello");
    out.SetPosition(0);
    // Starts with content of its own to show that reading a block replaces it instead of
    // appending.
    TMemoryStream target(QByteArray("old"));
    oh.ReadBlockBE(target);
    EXPECT_EQ(target.Bytes(), "hello");
    // A count beyond the stream raises and allocates nothing.
    TMemoryStream bad(QByteArray::fromHex("7fffffff00"));
    EXPECT_THROW(TStreamHelper(bad).ReadBlockBE(target), EReadError);
}

TEST(StreamHelper, PaddingAndChecksum) {
    TMemoryStream s;
    TStreamHelper h(s);
    h.WriteUInt8(1);
    h.PadToBoundary(4);
    EXPECT_EQ(s.Size(), 4);
    // Already on a boundary, so no further padding is added. Boundaries of 0 and 1 below change
    // nothing either.
    h.PadToBoundary(4);
    EXPECT_EQ(s.Size(), 4);
    h.PadToBoundary(0);
    h.PadToBoundary(1);
    EXPECT_EQ(s.Size(), 4);

    // The bytes are summed as big-endian 32-bit words: 1 + 2 + 0xFF000000 gives the full result.
    // The arguments below are offset and length, so (4, 4) covers the second word alone.
    TMemoryStream c(QByteArray::fromHex("00000001" "00000002" "ff"));
    TStreamHelper ch(c);
    EXPECT_EQ(ch.TableChecksum(0, 5), 1u);  // the fifth byte is 0
    EXPECT_EQ(ch.TableChecksum(0, 9), 0xFF000003u);  // a partial word is padded with zeros
    EXPECT_EQ(ch.TableChecksum(8, 1), 0xFF000000u);
    EXPECT_EQ(ch.TableChecksum(0, 0), 0u);
    EXPECT_EQ(ch.TableChecksum(4, 4), 2u);
    EXPECT_EQ(ch.TableChecksum(0, 0xFFFFFFFC), 0xFF000003u);  // bytes past the end count as 0

    // Wrap-around agrees with fontTools, over some thousands of words.
    QByteArray data;
    // Each pass appends two bytes, the first of them at least 0xF0. The top byte of each whole
    // word is therefore large and the 32-bit sum wraps again and again. With the extra byte the
    // length is 10007, which leaves three bytes over after the last whole word.
    for (int i = 0; i < 5003; ++i) data.append(static_cast<char>(0xF0 + i % 16)).append(static_cast<char>(i * 37));
    data.append(static_cast<char>(0x7F));  // a partial last word
    TMemoryStream d(data);
    const uint32_t ours = TStreamHelper(d).TableChecksum(0, static_cast<uint32_t>(data.size()));
    QString out;
    ASSERT_TRUE(RunPython(QStringLiteral("from fontTools.ttLib.sfnt import calcChecksum\n"
                                                 "print(calcChecksum(bytes.fromhex('%1')))")
                                      .arg(ToHex(data)),
                                  out)) << out.toStdString();
    EXPECT_EQ(out, QString::number(ours));

    TMemoryStream a(QByteArray("abc")), b(QByteArray("abc")), e(QByteArray("abd"));
    // Equal content in separate streams counts as the same; a difference in the last byte doesn't.
    EXPECT_TRUE(TStreamHelper(a).SameMemoryContent(b));
    EXPECT_FALSE(TStreamHelper(a).SameMemoryContent(e));
}

TEST(StreamHelper, PanoseOrder) {
    // The second to fifth values differ from their neighbours, so swapping two of those fields in
    // the writer would change the bytes. Each field takes one byte, with 11 stored as 0b.
    TPanose p{2, 11, 6, 4, 2, 2, 2, 2, 2, 4};
    TMemoryStream s;
    TStreamHelper(s).WritePanose(p);
    EXPECT_EQ(s.Bytes().toHex(), "020b0604020202020204");
    s.SetPosition(0);
    EXPECT_EQ(TStreamHelper(s).ReadPanose(), p);
}
