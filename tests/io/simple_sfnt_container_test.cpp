// The raw sfnt container: the offset table and directory read as they stand, each
// table's bytes exactly as in the file, the three orders of the table list, and the
// file written back with the search fields computed and every table 4-byte aligned.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "foundation/stream_guard.h"
#include "io/simple_sfnt_container.h"
#include "io/font_bytes.h"

using namespace vellumite;
using namespace vellumite::fontbytes;

namespace {

// The offset table and directory in the order given, each entry pointing where asked.
struct TRawEntry {
    // Has to be exactly four bytes: Directory appends it without padding, so a shorter tag would
    // shift the fields behind it.
    QByteArray Tag;
    uint32_t CheckSum;
    // Counted from the start of the file, so it must allow for the header and directory: with n
    // entries, data can begin at 12 + 16 × n.
    uint32_t Offset;
    uint32_t Length;
};

// Builds a 12-byte header and 16 bytes per entry, without table data. One, two and three entries
// therefore end at 28, 44 and 60, the offsets the tests below count on.
QByteArray Directory(const std::vector<TRawEntry>& aEntries, uint32_t aVersion = 0x00010000)
{
    // The three search fields get recognisable filler that does not fit the table count, so a
    // value copied from the file can be told from a computed one.
    QByteArray b = U32(aVersion) + U16(static_cast<uint32_t>(aEntries.size())) + U16(0x1111) + U16(0x2222) +
                   U16(0x3333);
    for (const TRawEntry& e : aEntries) b += e.Tag + U32(e.CheckSum) + U32(e.Offset) + U32(e.Length);
    return b;
}

// Directory order cmap, glyf, head; data order head (at 60), cmap (at 64), glyf (at 72).
QByteArray ThreeTablesOutOfOrder()
{
    QByteArray font = Directory({{"cmap", 0xC0C0C0C0, 64, 6}, {"glyf", 0x61616161, 72, 3}, {"head", 7, 60, 4}});
    // The data follow by offset, not by entry. Two zeros carry the 6 bytes of cmap from 70 to 72,
    // and one more carries glyf from 75 to 76, the size of the file.
    font += QByteArray("HEAD") + QByteArray("cmap!!") + QByteArray(2, '\0') + QByteArray("gly") + QByteArray(1, '\0');
    return font;
}

// Reads the tags in the list's current order, so the same call shows the directory order after a
// load and the new order after a sort.
QStringList Tags(const TTrueTypeTableInfoList& aTables)
{
    QStringList tags;
    for (const auto& t : aTables) tags << t->GetTag().ToQString();
    return tags;
}

// Turns the outcome of an action into text: the message of a caught E, or "no error". An exception
// of another type is not caught here and fails the running test, so E also checks the type.
template <typename E> QString ErrorOf(const std::function<void()>& aAction)
{
    try {
        aAction();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

// Catches the base Exception, so the message alone decides. The font comes by reference and stays
// with the caller, whatever the load left in it.
QString LoadError(const QByteArray& aBytes, TSimpleTrueTypeFont& aFont)
{
    TBytesStream stream(aBytes);
    return ErrorOf<Exception>([&] { aFont.LoadFromStream(stream); });
}

} // namespace

TEST(SimpleSfntContainer, ReadsHeaderDirectoryAndTableBytes)
{
    TSimpleTrueTypeFont font;
    TBytesStream stream(ThreeTablesOutOfOrder());
    ASSERT_TRUE(font.LoadFromStream(stream));
    EXPECT_EQ(font.Size(), 76);
    EXPECT_EQ(font.Header().SFNTVersion.Raw(), 0x00010000u);
    EXPECT_EQ(font.Header().numTables, 3);
    // The search fields are kept as read, not checked.
    EXPECT_EQ(font.Header().searchRange, 0x1111);
    EXPECT_EQ(font.Header().entrySelector, 0x2222);
    EXPECT_EQ(font.Header().rangeShift, 0x3333);

    const TTrueTypeTableInfoList& tables = font.Tables();
    ASSERT_EQ(tables.Count(), 3);
    EXPECT_EQ(Tags(tables), QStringList({"cmap", "glyf", "head"}));
    EXPECT_EQ(tables.LastId(), 3);
    // Ids are numbered from 1 in directory order, so they can restore that order after a sort.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tables[i]->Id(), i + 1);
    // The tag as a big-endian number: 0x63, 0x6D, 0x61, 0x70 are the ASCII codes of c, m, a, p.
    EXPECT_EQ(tables[0]->Entry.Tag.Value(), 0x636D6170u);
    EXPECT_EQ(tables[0]->Entry.CheckSum, 0xC0C0C0C0u);
    EXPECT_EQ(tables[0]->Entry.Offset, 64u);
    EXPECT_EQ(tables[0]->Entry.Length, 6u);
    EXPECT_EQ(tables[0]->Stream().Bytes(), QByteArray("cmap!!"));
    EXPECT_EQ(tables[1]->Stream().Bytes(), QByteArray("gly"));  // unpadded
    EXPECT_EQ(tables[2]->Stream().Bytes(), QByteArray("HEAD"));
    EXPECT_EQ(tables[2]->Entry.CheckSum, 7u);  // not recomputed
    EXPECT_EQ(tables[2]->TransformLength, 0);
}

TEST(SimpleSfntContainer, ThreeOrdersOfTheTableList)
{
    TSimpleTrueTypeFont font;
    TBytesStream stream(ThreeTablesOutOfOrder());
    font.LoadFromStream(stream);
    TTrueTypeTableInfoList& tables = font.Tables();
    // Offsets 60, 64 and 72 belong to head, cmap and glyf.
    tables.SortByOffset();
    EXPECT_EQ(Tags(tables), QStringList({"head", "cmap", "glyf"}));
    tables.SortByWOFF2Order();
    EXPECT_EQ(Tags(tables), QStringList({"cmap", "glyf", "head"}));
    // Sorting by offset first moves head to the front, so the index sort that follows has an order
    // to restore: Ids 1, 2, 3.
    tables.SortByOffset();
    tables.SortByIndex();
    EXPECT_EQ(Tags(tables), QStringList({"cmap", "glyf", "head"}));
}

TEST(SimpleSfntContainer, TagOrderIsByUnsignedBytes)
{
    // Upper case before lower case, a space before letters, a byte above 0x7F last.
    QByteArray font = Directory({{"zzzz", 0, 0, 0}, {QByteArray("\xE0xyz"), 0, 0, 0}, {"cvt ", 0, 0, 0},
                                 {"OS/2", 0, 0, 0}, {"cvtx", 0, 0, 0}, {"CFF ", 0, 0, 0}});
    TSimpleTrueTypeFont light;
    TBytesStream stream(font);
    light.LoadFromStream(stream);
    light.Tables().SortByWOFF2Order();
    // The first bytes rise from 0x43 and 0x4F over 0x63 and 0x7A to 0xE0; compared as signed
    // bytes, 0xE0 would be negative and come first. "cvt " precedes "cvtx" because 0x20 is below
    // 0x78. Latin-1 keeps each byte as one character, which lets 0xE0 survive the comparison.
    EXPECT_EQ(Tags(light.Tables()), QStringList({"CFF ", "OS/2", "cvt ", "cvtx", "zzzz", QString::fromLatin1("\xE0xyz")}));
}

TEST(SimpleSfntContainer, FindsTablesByExactTag)
{
    // Both tables have length 0, so the directory, which ends at 44, is the whole file.
    QByteArray bytes = Directory({{"cmap", 0, 28, 0}, {"OS/2", 0, 44, 0}});
    TSimpleTrueTypeFont font;
    TBytesStream stream(bytes);
    font.LoadFromStream(stream);
    ASSERT_NE(font.Tables().GetTableByTag("OS/2"), nullptr);
    EXPECT_EQ(font.Tables().GetTableByTag("OS/2")->Id(), 2);
    // The lookup is case sensitive and reports a missing tag with a null pointer instead of an
    // exception.
    EXPECT_EQ(font.Tables().GetTableByTag("os/2"), nullptr);
    EXPECT_EQ(font.Tables().GetTableByTag("cmap")->Id(), 1);
    // Three letters of an existing tag are no match: prefixes do not count.
    EXPECT_EQ(font.Tables().GetTableByTag("cma"), nullptr);
    EXPECT_EQ(font.Tables().GetTableByTag("glyf"), nullptr);
}

TEST(SimpleSfntContainer, EmptyFontAndZeroLengthTables)
{
    TSimpleTrueTypeFont empty;
    TBytesStream twelve(U32(0x00010000) + U16(0) + U16(0) + U16(0) + U16(0));
    ASSERT_TRUE(empty.LoadFromStream(twelve));
    EXPECT_EQ(empty.Size(), 12);
    EXPECT_EQ(empty.Tables().Count(), 0);

    // A table of length 0 is not looked for, even at an offset past the end.
    TSimpleTrueTypeFont font;
    TBytesStream stream(Directory({{"DSIG", 0, 0xFFFFFFF0, 0}}));
    ASSERT_TRUE(font.LoadFromStream(stream));
    ASSERT_EQ(font.Tables().Count(), 1);
    // The table still gets a stream, an empty one, and its entry keeps the offset as read.
    EXPECT_EQ(font.Tables()[0]->Stream().Size(), 0);
    EXPECT_EQ(font.Tables()[0]->Entry.Offset, 0xFFFFFFF0u);
}

TEST(SimpleSfntContainer, GuardErrors)
{
    // Fewer than 12 bytes.
    for (int size : {0, 1, 11}) {
        TSimpleTrueTypeFont font;
        TBytesStream stream(QByteArray(size, '\0'));
        // Asking for the specific exception type separates this check of the minimum size from the
        // bounds error that the cases below expect.
        EXPECT_EQ(ErrorOf<ESimpleTrueTypeFontException>([&] { font.LoadFromStream(stream); }),
                  "Not a valid TrueTypeFont")
            << size;
    }
    // Twelve bytes are enough for a font of no tables, not for one that announces a table.
    {
        TSimpleTrueTypeFont font;
        // The header is complete and passes the size check; the failure comes on reading the
        // directory entry it announces.
        QByteArray bytes = U32(0x00010000) + U16(1) + U16(0) + U16(0) + U16(0);
        EXPECT_EQ(LoadError(bytes, font), "Stream index out of bounds");
        // A directory cut one byte short.
        bytes += QByteArray("cmap") + U32(0) + U32(0) + QByteArray(3, '\0');
        // The entry now has 4 + 4 + 4 + 3 = 15 of its 16 bytes. A new font keeps the first failed
        // load out of this one.
        TSimpleTrueTypeFont cut;
        EXPECT_EQ(LoadError(bytes, cut), "Stream index out of bounds");
    }
    // Tables that end one byte past the end, or start past it; the tables read before stay.
    const QByteArray data("0123456789ab");  // 12 bytes at offset 44
    struct TCase {
        // The file is 44 + 12 = 56 bytes long, so a table may end at 56 but not at 57. The last
        // two cases would slip through a 32-bit sum: 0xFFFFFFFF + 2 wraps to 1, and 44 +
        // 0xFFFFFFFF wraps to 43.
        uint32_t Offset, Length;
        QString Error;
    } cases[] = {
        {44, 12, "no error"},
        {44, 13, "Stream index out of bounds"},
        {55, 1, "no error"},
        {56, 1, "Stream index out of bounds"},
        {57, 1, "Stream index out of bounds"},
        {0xFFFFFFFF, 2, "Stream index out of bounds"},
        {44, 0xFFFFFFFF, "Stream index out of bounds"},
    };
    for (const TCase& c : cases) {
        TSimpleTrueTypeFont font;
        const QByteArray bytes = Directory({{"head", 0, 44, 4}, {"glyf", 0, c.Offset, c.Length}}) + data;
        try {
            TBytesStream stream(bytes);
            font.LoadFromStream(stream);
            // Reached only when the load did not throw, so a case that expects an error fails
            // here.
            EXPECT_EQ(QStringLiteral("no error"), c.Error) << c.Offset << " " << c.Length;
        } catch (const EStreamGuardException& e) {
            EXPECT_EQ(e.Message(), c.Error) << c.Offset << " " << c.Length;
            // The entry whose data could not be read is in the list as well, next to the head
            // table loaded before it.
            ASSERT_EQ(font.Tables().Count(), 2);
            EXPECT_EQ(font.Tables()[0]->Stream().Bytes(), QByteArray("0123"));
        }
    }
}

TEST(SimpleSfntContainer, SaveLaysOutTablesAtAlignedOffsets)
{
    // Three tables of 5, 8 and 0 bytes: offsets 60, 68 and 76.
    TSimpleTrueTypeFont font;
    // The directory ends at 60, while the data are placed far behind it at 100 and 200; the save
    // has to close these gaps.
    const QByteArray source = Directory({{"aaaa", 0xA1A2A3A4, 100, 5}, {"bbbb", 2, 200, 8}, {"cccc", 3, 0, 0}});
    QByteArray padded = source;
    // Fills up to 200 + 8 = 208, the end of the last table, so that both tables consist of x.
    padded.resize(208, 'x');
    TBytesStream in(padded);
    font.LoadFromStream(in);
    // Replaces the version read from the file by the four letters OTTO, which shows that the save
    // takes it from the header fields.
    font.SetHeaderFields(TFixedRec::FromRaw(0x4F54544F), 3);

    TMemoryStream out;
    out.WriteBuffer(QByteArray(300, '\x55'));  // the save starts at 0 whatever was there
    font.SaveToStream(out);
    // The stream held 300 bytes before, so just the 76 that the font needs are compared.
    const QByteArray written = out.Bytes().left(76);
    // For 3 tables the largest power of two is 2: search range 2 × 16 = 32, selector 1, shift 48 -
    // 32 = 16. Five bytes at 60 end at 65 and are padded to 68. The checksums are written as
    // loaded.
    const QByteArray expected = U32(0x4F54544F) + U16(3) + U16(32) + U16(1) + U16(16) +
                                QByteArray("aaaa") + U32(0xA1A2A3A4) + U32(60) + U32(5) +
                                QByteArray("bbbb") + U32(2) + U32(68) + U32(8) +
                                QByteArray("cccc") + U32(3) + U32(76) + U32(0) +
                                QByteArray("xxxxx") + QByteArray(3, '\0') + QByteArray("xxxxxxxx");
    EXPECT_EQ(written.toHex(), expected.toHex());
    EXPECT_EQ(out.Position(), 76);
    // Saving also updates the font's own entries: bbbb was loaded from 200 and now says 68.
    // Offsets needed from the source must be read before the save.
    EXPECT_EQ(font.Tables()[1]->Entry.Offset, 68u);
}

TEST(SimpleSfntContainer, SearchFieldsFollowTheTableCount)
{
    struct TCase {
        int Count;
        // With p the largest power of two not above the count, the fields are 16p, log2 p and 16 ×
        // (count - p). For 15 tables p is 8, which gives 128, 3 and 112; a count of 0 gives zeros.
        uint16_t SearchRange, EntrySelector, RangeShift;
    } cases[] = {{0, 0, 0, 0}, {1, 16, 0, 0}, {2, 32, 1, 0}, {3, 32, 1, 16}, {4, 64, 2, 0},
                 {15, 128, 3, 112}, {16, 256, 4, 0}, {17, 256, 4, 16}};
    for (const TCase& c : cases) {
        std::vector<TRawEntry> entries;
        // Starting at 100 keeps the number at three digits, so each tag has its four bytes.
        for (int i = 0; i < c.Count; ++i) entries.push_back({QByteArray("t") + QByteArray::number(100 + i), 0, 0, 0});
        TSimpleTrueTypeFont font;
        TBytesStream in(Directory(entries));
        font.LoadFromStream(in);
        TMemoryStream out;
        font.SaveToStream(out);
        TStreamHelper read(out);
        // Skips the version. The four reads below each take two bytes and move the stream on, so
        // their order is the order of the header fields.
        out.SetPosition(4);
        EXPECT_EQ(TStreamRecord(read.Stream(), 2).Cursor().U16(), c.Count);
        EXPECT_EQ(TStreamRecord(read.Stream(), 2).Cursor().U16(), c.SearchRange) << c.Count;
        EXPECT_EQ(TStreamRecord(read.Stream(), 2).Cursor().U16(), c.EntrySelector) << c.Count;
        EXPECT_EQ(TStreamRecord(read.Stream(), 2).Cursor().U16(), c.RangeShift) << c.Count;
        EXPECT_EQ(out.Size(), 12 + 16 * c.Count);
    }
}

TEST(SimpleSfntContainer, ASecondLoadAppends)
{
    TSimpleTrueTypeFont font;
    TBytesStream first(ThreeTablesOutOfOrder());
    font.LoadFromStream(first);
    TBytesStream second(Directory({{"maxp", 0, 28, 0}}));
    font.LoadFromStream(second);
    EXPECT_EQ(Tags(font.Tables()), QStringList({"cmap", "glyf", "head", "maxp"}));
    // Ids go on from the tables already in the list, whereas size and header describe the latest
    // load alone: 12 + 16 = 28 bytes and one table.
    EXPECT_EQ(font.Tables()[3]->Id(), 4);
    EXPECT_EQ(font.Size(), 28);
    EXPECT_EQ(font.Header().numTables, 1);
}

TEST(SimpleSfntContainer, RealFontWrittenInTagOrderReadsBackTableForTable)
{
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The font must be installed at this path; without it the test fails instead of being skipped.
    ASSERT_TRUE(QFile::exists(path));
    TSimpleTrueTypeFont source;
    source.LoadFromFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(source.Size(), file.size());
    ASSERT_GT(source.Tables().Count(), 10);

    source.Tables().SortByWOFF2Order();
    TMemoryStream out;
    source.SaveToStream(out);
    TSimpleTrueTypeFont back;
    // The save leaves the position at the end, so the stream must be rewound before it is read.
    out.SetPosition(0);
    back.LoadFromStream(out);
    ASSERT_EQ(back.Tables().Count(), source.Tables().Count());
    // Comparing by index works because the save writes the directory in the current order of the
    // list and the load keeps it.
    for (int i = 0; i < back.Tables().Count(); ++i) {
        const TTrueTypeTableInfo* a = source.Tables()[i];
        const TTrueTypeTableInfo* b = back.Tables()[i];
        EXPECT_EQ(a->GetTag(), b->GetTag());
        EXPECT_EQ(a->Entry.CheckSum, b->Entry.CheckSum);
        EXPECT_EQ(b->Entry.Offset % 4, 0u);
        // Compared inside EXPECT_TRUE so that a failure prints the tag and not the bytes of a
        // whole table.
        EXPECT_TRUE(a->Stream().Bytes() == b->Stream().Bytes()) << a->GetTag().ToString().toStdString();
    }
}

TEST(SimpleSfntContainer, FileSaveAndLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tables.ttf");
    TSimpleTrueTypeFont font;
    TBytesStream in(ThreeTablesOutOfOrder());
    font.LoadFromStream(in);
    font.SaveToFile(path);
    TSimpleTrueTypeFont back;
    back.LoadFromFile(path);
    // Header, three entries, then cmap padded from 6 to 8, glyf from 3 to 4, and head with 4: 76
    // bytes.
    EXPECT_EQ(back.Size(), 12 + 3 * 16 + 8 + 4 + 4);
    EXPECT_EQ(Tags(back.Tables()), QStringList({"cmap", "glyf", "head"}));
    EXPECT_EQ(back.Tables()[0]->Stream().Bytes(), QByteArray("cmap!!"));
    // The data now follow the list and no longer the source's offsets: cmap moves from 64 to 60,
    // and head from 60 to 72, behind the others.
    EXPECT_EQ(back.Tables()[0]->Entry.Offset, 60u);
    EXPECT_EQ(back.Tables()[2]->Entry.Offset, 72u);
    EXPECT_THROW(back.LoadFromFile(dir.filePath("missing.ttf")), EFOpenError);
}
