#include <gtest/gtest.h>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/record_layout.h"
#include "fontdata/work_budget.h"

#include <functional>
#include <utility>
#include <vector>

using namespace vellumite;

namespace {

const uint8_t kBytes[] = {0x01, 0x02, 0x83, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

template <class F> QString MessageOf(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// A record as the file formats describe theirs: a count held wider than its field, a
// reserved word, a tag and a fixed value.
struct TSampleRecord {
    TTag tag;
    int32_t count = 0;
    int16_t delta = 0;
    TFixedRec version;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.tag);
        io(As<uint16_t>(t.count, "count"));
        io(Reserved<uint16_t>(0xABCD));
        io(t.delta);
        io(t.version);
    }
};

// A list record: a count and its (tag, offset) records, then a count and 16-bit indexes
// held wider than their field.
struct TSampleListRecord {
    struct TItem {
        TTag tag;
        int64_t offset = 0;
        template <class Self, class IO> static void Layout(Self& t, IO& io)
        {
            io(t.tag);
            io(As<uint16_t>(t.offset, "offset"));
        }
    };
    std::vector<TItem> items;
    std::vector<int64_t> indexes;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(Counted<uint16_t>(t.items, "itemCount"));
        io(Counted<uint8_t, uint16_t>(t.indexes, "indexCount", "index"));
    }
};

} // namespace

TEST(ByteCursor, ReadsBigEndianAndRaisesOnAShortRead)
{
    TByteCursor c(kBytes, kBytes + sizeof kBytes);
    EXPECT_EQ(c.U16(), 0x0102);
    EXPECT_EQ(c.I8(), int8_t(-125));
    EXPECT_EQ(c.U24(), 0x040506u);
    EXPECT_EQ(c.U16At(1), 0x0283);  // at an offset, without moving
    EXPECT_EQ(c.Position(), 6);
    EXPECT_EQ(c.U32At(5), 0x06070809u);
    EXPECT_EQ(MessageOf([&] { c.U32(); }), "Data ends before its 4 bytes");
    EXPECT_EQ(c.Position(), 6);  // a failed read moves nothing
    EXPECT_EQ(MessageOf([&] { c.U16At(8); }), "Data ends before its 2 bytes");
    EXPECT_EQ(MessageOf([&] { c.SeekTo(10); }), "Data offset 10 lies outside its 9 bytes");

    // A count that would need more bytes than exist raises before anything is allocated,
    // even when count times size overflows.
    TByteCursor d(kBytes, kBytes + sizeof kBytes);
    EXPECT_TRUE(d.CheckRange(4, 2));
    EXPECT_FALSE(MessageOf([&] { d.CheckRange(5, 2); }).isEmpty());
    EXPECT_FALSE(MessageOf([&] { d.CheckRange(INT64_MAX / 2, 4); }).isEmpty());
    EXPECT_FALSE(MessageOf([&] { d.CheckRange(-1); }).isEmpty());

    // A report of the reader's own names the data.
    const TNamedShortReadReport report("The glyph data");
    TByteCursor e(kBytes, kBytes + 2, report);
    EXPECT_EQ(MessageOf([&] { e.Sub(1, 2); }), "The glyph data ends before its 2 bytes");
    TByteCursor sub = TByteCursor(kBytes, kBytes + sizeof kBytes, report).Sub(2, 3);
    EXPECT_EQ(sub.U24(), 0x830405u);
    EXPECT_EQ(MessageOf([&] { sub.U8(); }), "The glyph data ends before its 1 bytes");  // the part's own end
}

TEST(ByteCursor, ZeroingReadsZeroAndMarksTheFirstOverrun)
{
    TByteCursor c = TByteCursor::Zeroing(kBytes, kBytes + 5);
    EXPECT_EQ(c.U32(), 0x01028304u);
    EXPECT_FALSE(c.Overran());
    EXPECT_EQ(c.U16(), 0);  // one byte left: 0, and the cursor stays
    EXPECT_TRUE(c.Overran());
    EXPECT_EQ(c.Needed(), 6);
    EXPECT_EQ(c.Take(3), nullptr);
    EXPECT_EQ(c.Needed(), 6);  // the first overrun's
    EXPECT_EQ(c.U8(), 0x05);   // what is there still reads
    EXPECT_FALSE(c.CheckRange(1));
    EXPECT_EQ(c.Fit(1, 2), 2);
    EXPECT_EQ(c.Fit(7, 1), 0);

    // A part that is not there is empty and marked; the parent is not.
    TByteCursor z = TByteCursor::Zeroing(kBytes, kBytes + 4);
    TByteCursor part = z.Sub(3, 4);
    EXPECT_EQ(part.Size(), 0);
    EXPECT_TRUE(part.Overran());
    EXPECT_EQ(part.U16(), 0);
    EXPECT_FALSE(z.Overran());
    TByteCursor head = z.Split(3);
    EXPECT_EQ(head.Size(), 3);
    EXPECT_EQ(z.Position(), 3);
    EXPECT_EQ(z.From(2).U16(), 0x8304);
}

TEST(ByteWriter, WritesExactTypesAndNarrowsOnlyWithAName)
{
    std::vector<uint8_t> bytes;
    TByteWriter w(bytes);
    w.U16(uint16_t{0x1234});
    w.I16(int16_t{-2});
    w.U24(0x0A0B0C, "offset");
    w.UN(0x0102, 3, "offSize 3 offset");
    w.Tag(TTag("OS/2"));
    w.Zeros(2);
    w.Put16(6, uint16_t{0xBEEF});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x12, 0x34, 0xFF, 0xFE, 0x0A, 0x0B, 0xBE, 0xEF, 0x01, 0x02, 'O', 'S', '/', '2', 0, 0}));

    struct Case {
        std::function<void()> Write;
        QString Message;
    };
    const Case cases[] = {
        {[&] { w.U16(65536, "numGlyphs"); }, "The value 65536 of numGlyphs does not fit its field (0 to 65535)"},
        {[&] { w.I16(-32769, "xMin"); }, "The value -32769 of xMin does not fit its field (-32768 to 32767)"},
        {[&] { w.I8(128, "delta"); }, "The value 128 of delta does not fit its field (-128 to 127)"},
        {[&] { w.I8(-129, "delta"); }, "The value -129 of delta does not fit its field (-128 to 127)"},
        {[&] { w.U8(-1, "count"); }, "The value -1 of count does not fit its field (0 to 255)"},
        {[&] { w.U24(0x1000000, "offset"); }, "The value 16777216 of offset does not fit its field (0 to 16777215)"},
        {[&] { w.UN(256, 1, "offSize 1 offset"); }, "The value 256 of offSize 1 offset does not fit its field (0 to 255)"},
        {[&] { w.U32(uint64_t(1) << 32, "length"); }, "The value 4294967296 of length does not fit its field (0 to 4294967295)"},
    };
    const size_t before = bytes.size();
    for (const Case& c : cases) {
        try {
            c.Write();
            ADD_FAILURE() << c.Message.toStdString();
        } catch (const EFieldOverflow& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    EXPECT_EQ(bytes.size(), before);
    // The edges fit.
    w.I8(-128, "delta");
    w.I8(127, "delta");
    w.U16(65535, "numGlyphs");
    EXPECT_EQ(bytes.size(), before + 4);

    // A stream writer counts from where it began.
    TMemoryStream s;
    s.WriteBuffer("xy", 2);
    TStreamByteWriter sw(s);
    sw.U32(uint32_t{0});
    sw.Put16(2, uint16_t{0x0102});
    EXPECT_EQ(sw.Size(), 4);
    EXPECT_EQ(s.Bytes(), QByteArray("xy\0\0\x01\x02", 6));
}

TEST(RecordLayout, ReadWriteSizeAndCheckComeFromOneDescription)
{
    TSampleRecord r;
    r.tag = TTag("wght");
    r.count = 513;
    r.delta = -3;
    r.version = TFixedRec::FromRaw(0x00010000);
    EXPECT_EQ(RecordSize<TSampleRecord>(), 14);

    QByteArray bytes;
    TByteArrayWriter w(bytes);
    WriteRecord(r, w);
    EXPECT_EQ(bytes, QByteArray("wght\x02\x01\xAB\xCD\xFF\xFD\x00\x01\x00\x00", 14));

    TSampleRecord back;
    TByteCursor c(bytes);
    ReadRecord(back, c);
    EXPECT_EQ(back.tag.Value(), r.tag.Value());
    EXPECT_EQ(back.count, 513);
    EXPECT_EQ(back.delta, -3);
    EXPECT_EQ(back.version, r.version);
    EXPECT_EQ(c.Remaining(), 0);

    // A value that does not fit: nothing is written, the field is named.
    r.count = 70000;
    bytes.clear();
    try {
        WriteRecord(r, w);
        ADD_FAILURE();
    } catch (const EFieldOverflow& e) {
        EXPECT_EQ(e.Message(), "The value 70000 of count does not fit its field (0 to 65535)");
    }
    EXPECT_TRUE(bytes.isEmpty());

    // Read through a zeroing cursor, a cut record reads what is there and zeros.
    const QByteArray cut("wght\x00\x07", 6);
    TByteCursor z = TByteCursor::Zeroing(cut);
    ReadRecord(back, z);
    EXPECT_EQ(back.count, 7);
    EXPECT_EQ(back.delta, 0);
    EXPECT_TRUE(z.Overran());
}

TEST(RecordLayout, CountedItemsRecordsInRecordsAndFieldPositions)
{
    TSampleListRecord r;
    r.items = {{TTag("latn"), 10}, {TTag("grek"), 300}};
    r.indexes = {1, 65535};
    EXPECT_EQ(RecordSize(r), 2 + 2 * 6 + 1 + 2 * 2);
    // Where a field lies, for a writer that queues what an offset points at.
    EXPECT_EQ(FieldPosition(r, r.items[1].offset), 2 + 6 + 4);
    EXPECT_EQ(FieldPosition(r, r.indexes[1]), 2 + 2 * 6 + 1 + 2);
    const int64_t elsewhere = 0;
    EXPECT_EQ(FieldPosition(r, elsewhere), -1);

    QByteArray bytes;
    TByteArrayWriter w(bytes);
    WriteRecord(r, w);
    EXPECT_EQ(bytes, QByteArray("\x00\x02latn\x00\x0Agrek\x01\x2C\x02\x00\x01\xFF\xFF", 19));

    TSampleListRecord back;
    TByteCursor c(bytes);
    ReadRecord(back, c);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[1].tag.Value(), TTag("grek").Value());
    EXPECT_EQ(back.items[1].offset, 300);
    EXPECT_EQ(back.indexes, r.indexes);
    EXPECT_EQ(c.Remaining(), 0);

    // An item or a count that does not fit is named, and nothing is written.
    for (const auto& [change, message] : std::vector<std::pair<std::function<void(TSampleListRecord&)>, QString>>{
             {[](TSampleListRecord& t) { t.items[0].offset = 65536; },
              "The value 65536 of offset does not fit its field (0 to 65535)"},
             {[](TSampleListRecord& t) { t.indexes.assign(256, 0); },
              "The value 256 of indexCount does not fit its field (0 to 255)"},
             {[](TSampleListRecord& t) { t.indexes[0] = -1; }, "The value -1 of index does not fit its field (0 to 65535)"}}) {
        TSampleListRecord bad = r;
        change(bad);
        bytes.clear();
        try {
            WriteRecord(bad, w);
            ADD_FAILURE() << message.toStdString();
        } catch (const EFieldOverflow& e) {
            EXPECT_EQ(e.Message(), message);
        }
        EXPECT_TRUE(bytes.isEmpty());
    }

    // A count larger than the bytes left raises before anything is made for it; through a
    // zeroing cursor the items are left empty and the cursor marked.
    const QByteArray cut("\xFF\xFFlatn\x00\x01", 8);
    TByteCursor raising(cut);
    EXPECT_THROW(ReadRecord(back, raising), EReadError);
    TByteCursor z = TByteCursor::Zeroing(cut);
    ReadRecord(back, z);
    EXPECT_TRUE(back.items.empty());
    EXPECT_TRUE(z.Overran());
}

TEST(WorkBudget, OperationsCountsAndNesting)
{
    TWorkBudget b = TWorkBudget::ForBytes(10, 2, 5);
    EXPECT_EQ(b.Left(), 20);
    EXPECT_TRUE(b.Spend(19));
    EXPECT_TRUE(b.Spend());
    EXPECT_FALSE(b.Exhausted());
    EXPECT_FALSE(b.Spend());
    EXPECT_TRUE(b.Exhausted());
    EXPECT_TRUE(b.Spend(0));
    EXPECT_FALSE(TWorkBudget(5).Spend(-1));
    EXPECT_EQ(TWorkBudget::ForBytes(1, INT64_MAX / 2, 100).Left(), TWorkBudget::kUnlimited);

    TWorkBudget counts(100, 64, 10);
    EXPECT_TRUE(counts.FitsCount(10));
    EXPECT_FALSE(counts.FitsCount(11));

    TWorkBudget depth(100, 2);
    {
        TWorkBudget::TLevel one(depth);
        TWorkBudget::TLevel two(depth);
        TWorkBudget::TLevel three(depth);
        EXPECT_TRUE(one);
        EXPECT_TRUE(two);
        EXPECT_FALSE(three);
        EXPECT_EQ(depth.Depth(), 2);
    }
    EXPECT_EQ(depth.Depth(), 0);
}
