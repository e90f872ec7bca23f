/*
 * Checks how the table classes take their bytes from a font and give them back. A test builds a
 * small font in a memory stream and loads a table by offset and length, or from the whole stream;
 * the load hands the reader a window holding the table's own bytes. A probe class records what it
 * can read there, while raw tables are compared through their memory streams. The last test sends
 * a name table through the same window, so that its strings cannot come from a neighbour.
 */
#include <gtest/gtest.h>

#include "fontdata/table_base.h"
#include "fontdata/table_hinting.h"
#include "fontdata/table_name.h"
#include "fontdata/table_stream.h"
#include "fontdata/table_unknown.h"

namespace vellumite {
namespace {

// A reader that records what it was given, to show what a table can see.
class TWindowProbe : public TFontTable {
public:
    explicit TWindowProbe(const TTag& aTag) : TFontTable(aTag) {}
    void SaveToStream(TStream& aStream) const override { aStream.WriteBuffer(fSeen); }
    QByteArray fSeen;
    // Starts at a value that no position can have, so the later comparison with 0 also proves that
    // the window was handed over.
    int64_t fPositionOnEntry = -1;

protected:
    void LoadFromWindow(TTableWindow& aTable) override
    {
        fPositionOnEntry = aTable.Position();
        // Try to read far beyond the table: the window ends at the table's last byte.
        char buffer[64] = {};
        // The 64 bytes asked for exceed the largest window used here, 20 bytes, so the count
        // returned is the window's length and not the buffer's.
        const int64_t got = aTable.Read(buffer, sizeof buffer);
        fSeen = QByteArray(buffer, static_cast<qsizetype>(got));
        aTable.SetPosition(1000);
        EXPECT_EQ(aTable.Read(buffer, 1), 0);
        EXPECT_TRUE(aTable.ReadBytes(4).isEmpty());
    }
};

class TCheckedTable : public TStreamTable {
public:
    explicit TCheckedTable(const TTag& aTag) : TStreamTable(aTag) { CheckTableTag(TTag("post"), "TCheckedTable"); }
};

TEST(TableBase, AReaderSeesExactlyItsTable)
{
    TMemoryStream font(QByteArray("HEAD....body####tail"));
    TWindowProbe t(TTag("body"));
    t.LoadFromStream(font, 8, 4);
    EXPECT_EQ(t.fSeen, "body");
    EXPECT_EQ(t.fPositionOnEntry, 0);

    // The whole stream is the table, whatever its position.
    font.SetPosition(13);
    t.LoadFromStream(font);
    EXPECT_EQ(t.fSeen, "HEAD....body####tail");
}

TEST(TableBase, AWindowOutsideItsFontIsRefused)
{
    TMemoryStream font(QByteArray("0123456789"));
    TWindowProbe t(TTag("abcd"));
    struct Case { int64_t offset, length; bool ok; };
    // A window may end exactly at the stream's end: 6 + 4 = 10 fits, 6 + 5 = 11 does not. An empty
    // window may start at 10 but not at 11. For INT64_MAX the sum of offset and length would
    // overflow, so the bounds check must not depend on it.
    for (const Case& c : {Case{0, 10, true}, Case{10, 0, true}, Case{6, 4, true}, Case{6, 5, false},
                          Case{11, 0, false}, Case{-1, 2, false}, Case{2, -1, false},
                          Case{4, INT64_MAX, false}}) {
        SCOPED_TRACE(c.offset);
        if (c.ok) {
            EXPECT_NO_THROW(t.LoadFromStream(font, c.offset, c.length));
        } else {
            try {
                t.LoadFromStream(font, c.offset, c.length);
                ADD_FAILURE() << "accepted";
            } catch (const FontException& e) {
                EXPECT_TRUE(e.Message().startsWith("Table abcd lies outside its font")) << e.Message().toStdString();
            }
        }
    }
}

TEST(TableBase, AWindowCannotBeWritten)
{
    TTableWindow w(QByteArray("ab"));
    EXPECT_THROW(w.Write("x", 1), EWriteError);
    EXPECT_EQ(w.Bytes(), "ab");
}

TEST(TableBase, TagCheckOfOwnClasses)
{
    // A tag keeps four characters, so "postscript" counts as "post". Case matters, and the shorter
    // "pos" does not match either.
    EXPECT_NO_THROW(TCheckedTable(TTag("postscript")));
    EXPECT_EQ(TCheckedTable(TTag("postscript")).TableTag(), TTag("post"));
    try {
        TCheckedTable t(TTag("Post"));
        ADD_FAILURE() << "accepted";
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Creating Fonttable TCheckedTable with tag Post");
    }
    EXPECT_THROW(TCheckedTable(TTag("pos")), FontException);
    EXPECT_NO_THROW(TStreamTable(TTag("")));
    EXPECT_NO_THROW(TTableUnknown(TTag("Post")));
}

TEST(TableBase, RawTablesAssignAndCompareThroughBytes)
{
    TTableUnknown a(TTag("zzzz"));
    TMemoryStream source(QByteArray("\x01\x02\x03\x04\x05", 5));
    source.SetPosition(3);
    a.LoadFromStream(source);
    EXPECT_EQ(a.MemoryStream().Bytes(), QByteArray("\x01\x02\x03\x04\x05", 5));

    TTableHinting b(TTag("fpgm"));  // another class and tag
    b.Assign(a);
    EXPECT_EQ(b.MemoryStream().Bytes(), a.MemoryStream().Bytes());
    EXPECT_TRUE(b.Equals(a));
    EXPECT_TRUE(a.Equals(a));
    // Flips one bit in b alone; the inequality that follows shows that Assign copied the bytes
    // instead of sharing them.
    b.MemoryStream().Memory()[2] ^= 1;
    EXPECT_FALSE(b.Equals(a));

    // An empty raw table is not empty and writes nothing, at the position given.
    TStreamTable empty(TTag("cvt "));
    EXPECT_FALSE(empty.IsEmpty());
    TMemoryStream out(QByteArray("xy"));
    out.SetPosition(1);
    empty.SaveToStream(out);
    EXPECT_EQ(out.Position(), 1);
    EXPECT_EQ(out.Bytes(), "xy");
    // Writing starts at position 1, replaces the "y" and extends the stream: 1 + 5 = 6.
    a.SaveToStream(out);
    EXPECT_EQ(out.Position(), 6);
    EXPECT_EQ(out.Bytes(), QByteArray("x\x01\x02\x03\x04\x05", 6));
}

TEST(TableBase, CopyFromTakesCountOrWholeSource)
{
    QByteArray bytes;
    for (int i = 0; i < 200; ++i) bytes.append(static_cast<char>(i));
    TMemoryStream source(bytes);
    TStreamTable t(TTag("glyf"));
    source.SetPosition(100);
    t.CopyFrom(source, 20);
    EXPECT_EQ(t.MemoryStream().Bytes(), bytes.mid(100, 20));
    source.SetPosition(150);
    // A count of 0 takes the whole source from its first byte, so the position of 150 has no
    // effect.
    t.CopyFrom(source, 0);
    EXPECT_EQ(t.MemoryStream().Bytes(), bytes);
    source.SetPosition(190);
    // Ten bytes follow position 190. The copy raises, but by then the table has given up its old
    // contents and holds those ten.
    EXPECT_THROW(t.CopyFrom(source, 20), EReadError);
    EXPECT_EQ(t.MemoryStream().Bytes(), bytes.mid(190));
}

} // namespace
} // namespace vellumite

namespace vellumite {
namespace {

// The name table reads its strings from its own bytes only: a record whose string
// lies in the next table's bytes is skipped.
TEST(TableBase, NameTableStringsComeFromItsOwnBytes)
{
    // The strings start at 6 + 2 x 12 = 30 (001E) and the table ends at 34. Record 1 points at 30
    // + 4 = 34, the first byte outside; record 2 points at 30, where "AB" lies.
    const QByteArray name = QByteArray::fromHex("0000" "0002" "001E"
                                                "0003000104090001" "0004" "0004"  // past the table's end
                                                "0003000104090002" "0004" "0000") +
                            QByteArray::fromHex("00410042");
    const QByteArray font = QByteArray("HEAD") + name + QByteArray::fromHex("0058005900");
    TMemoryStream file(font);
    TTableName t;
    t.LoadFromStream(file, 4, name.size());
    QString text;
    ASSERT_EQ(t.GetPlatformCount(), 1);
    const TNameLanguageList* language = t.Platforms(0)->Get(0);
    EXPECT_TRUE(language->GetNameString(2, text));
    EXPECT_EQ(text, "AB");
    EXPECT_FALSE(language->GetNameString(1, text));
    // Read from the whole file the same record finds the neighbour's "XY".
    TTableName whole;
    TMemoryStream shifted(name + QByteArray::fromHex("00580059"));
    whole.LoadFromStream(shifted);
    EXPECT_TRUE(whole.Platforms(0)->Get(0)->GetNameString(1, text));
    EXPECT_EQ(text, "XY");
}

} // namespace
} // namespace vellumite
