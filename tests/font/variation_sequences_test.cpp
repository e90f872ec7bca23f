// Unicode variation sequences of the font document: the text file written and read
// back, the rules of its lines, the big-endian section, sorting, comparing and the
// glyphs that leave the font.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

#include "font/font_container.h"
#include "font_test_data.h"
#include "platform/exception.h"

using namespace vellumite;

namespace {

using TEntry = std::tuple<int32_t, int32_t, QString>;

// Names the glyph instead of keeping its pointer, so a list can be compared before and after
// reading. Glyph is dereferenced unchecked: every entry passed in needs one.
std::vector<TEntry> EntriesOf(const TUniVarSequences& aList)
{
    std::vector<TEntry> result;
    for (int32_t i = 0; i < aList.Count(); ++i)
        result.emplace_back(aList[i]->Base, aList[i]->Selector, aList[i]->Glyph->Name());
    return result;
}

// Copies the whole stream from its start, whatever the current position, and leaves that position
// where it was.
QByteArray Bytes(TMemoryStream& aStream)
{
    return QByteArray(reinterpret_cast<const char*>(aStream.Memory()), static_cast<qsizetype>(aStream.Size()));
}

// Opened without text translation, so line ends and a byte order mark are compared as they are on
// disk. A file that does not open gives an empty array, and the comparison in the test fails.
QByteArray FileBytes(const QString& aPath)
{
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// An open bracket around a font with the glyphs A, uni4E08.alt, "a b", "q\"x", "\"q",
// "α.alt" and one without a name.
class Sequences : public ::testing::Test {
protected:
    // The glyphs are added to a cleared font, so their indexes follow this list: 0 is A, 1
    // uni4E08.alt, 2 "a b", 3 and 4 the names with quotes, 5 α.alt and 6 the unnamed one. The
    // tests address them by these numbers, so new glyphs belong at the end.
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("uni4E08.alt"), QStringLiteral("a b"),
                                    QStringLiteral("q\"x"), QStringLiteral("\"q"), QStringLiteral("α.alt"),
                                    QString()})
            font.AddGlyph()->SetName(name);
        // A failure here skips the test body but still runs TearDown, so the bracket opened above
        // is closed in that case too.
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { font.EndUpdate(false); }

    TUniVarSequences& list() { return font.UniVarSequences(); }
    TGlyphContainer* glyph(int32_t aIndex) { return font.Items(aIndex); }
    // The files go into the temporary folder, which is removed together with the fixture.
    QString path(const char* aName) const { return dir.filePath(QString::fromLatin1(aName)); }

    TFontContainer font;
    QTemporaryDir dir;
};

TEST_F(Sequences, TextFileByteForByteAndBack)
{
    // The values cover the widths of the hex numbers: three digits are padded to four (0x100
    // becomes $0100), while two, four, five and six digits are written as they are.
    list().AddSequence(0x4E08, 0xE0100, glyph(1));
    list().AddSequence(0x41, 0xFE00, glyph(0));
    list().AddSequence(0x10FFFF, 0xFE0F, glyph(0));
    list().AddSequence(0x1F, 0x100, glyph(0));
    const QString file = path("uvs.txt");
    list().SaveToFile(file);
    EXPECT_EQ(FileBytes(file), QByteArray("# Unicode Variation Sequences\r\n"
                                          "# Base Selector GlyphName\r\n"
                                          "$4E08 $E0100 uni4E08.alt\r\n"
                                          "$41 $FE00 A\r\n"
                                          "$10FFFF $FE0F A\r\n"
                                          "$1F $0100 A\r\n"));
    const std::vector<TEntry> written = EntriesOf(list());
    // Added after the snapshot was taken, this entry must be gone after reading: LoadFromFile
    // replaces the list and does not append to it.
    list().AddSequence(1, 2, glyph(0));
    list().LoadFromFile(file);
    EXPECT_EQ(EntriesOf(list()), written);
}

TEST_F(Sequences, NamesWithBlanksAndQuotesReadBackWhole)
{
    // A name is quoted when it contains a blank, starts with a quote or is empty. A quote inside,
    // as in q"x, needs nothing; a name that starts with one gets outer quotes and its own quote
    // doubled, so "q becomes """q".
    list().AddSequence(0x61, 0xFE00, glyph(2));
    list().AddSequence(0x71, 0xFE01, glyph(3));
    list().AddSequence(0x72, 0xFE02, glyph(4));
    list().AddSequence(0x73, 0xFE03, glyph(6));
    const QString file = path("quoted.txt");
    list().SaveToFile(file);
    EXPECT_EQ(FileBytes(file), QByteArray("# Unicode Variation Sequences\r\n"
                                          "# Base Selector GlyphName\r\n"
                                          "$61 $FE00 \"a b\"\r\n"
                                          "$71 $FE01 q\"x\r\n"
                                          "$72 $FE02 \"\"\"q\"\r\n"
                                          "$73 $FE03 \"\"\r\n"));
    std::vector<TEntry> written = EntriesOf(list());
    list().LoadFromFile(file);
    // An empty name finds no glyph, so the sequence of the unnamed glyph is not read back.
    written.pop_back();
    EXPECT_EQ(EntriesOf(list()), written);
}

TEST_F(Sequences, NamesOutsideTheCodePageAreWrittenInUtf8)
{
    // One name outside the code page switches the whole file to UTF-8 with a byte order mark. The
    // files of the tests above, whose names are plain ASCII, start directly with the # line.
    list().AddSequence(0x3B1, 0xFE00, glyph(5));
    list().AddSequence(0x41, 0xFE00, glyph(0));
    const QString file = path("utf8.txt");
    list().SaveToFile(file);
    const QByteArray bytes = FileBytes(file);
    // In the literal the escape \xBF ends because # is no hex digit. A letter from A to F or a
    // digit in that place would be taken into the escape.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF# Unicode Variation Sequences\r\n"));
    EXPECT_TRUE(bytes.contains("$03B1 $FE00 \xCE\xB1.alt\r\n"));
    list().LoadFromFile(file);
    EXPECT_EQ(EntriesOf(list()), (std::vector<TEntry>{{0x3B1, 0xFE00, QStringLiteral("α.alt")},
                                                      {0x41, 0xFE00, QStringLiteral("A")}}));
}

TEST_F(Sequences, LinesAreReadByTheirOwnRules)
{
    // The three tokens are separated by exactly one blank, so a second blank makes an empty token
    // and the line is dropped. Numbers may be decimal or hex with $ or 0x; 0 is accepted and
    // negative values are not. For a dropped line the fields after added are not looked at.
    struct Case {
        QString line;
        bool added;
        int32_t base, selector;
        QString name;
    } cases[] = {
        {QStringLiteral("$41 $FE00 A"), true, 0x41, 0xFE00, QStringLiteral("A")},
        {QStringLiteral("65 65024 A"), true, 65, 65024, QStringLiteral("A")},
        {QStringLiteral("0x41 0xFE00 A"), true, 0x41, 0xFE00, QStringLiteral("A")},
        {QStringLiteral("$41 $FE00 A more text"), true, 0x41, 0xFE00, QStringLiteral("A")},
        {QStringLiteral("$41\x01 $FE00\x1F A"), true, 0x41, 0xFE00, QStringLiteral("A")},  // trimmed
        {QStringLiteral("0 0 A"), true, 0, 0, QStringLiteral("A")},
        {QStringLiteral("$41 $FE00 \"a b\" more"), true, 0x41, 0xFE00, QStringLiteral("a b")},
        {QStringLiteral("$41 $FE00 \"a"), false, 0, 0, {}},        // no glyph named "a
        {QStringLiteral(" $41 $FE00 A"), false, 0, 0, {}},          // empty first token
        {QStringLiteral("$41  $FE00 A"), false, 0, 0, {}},          // two blanks before the selector
        {QStringLiteral("$41 $FE00  A"), false, 0, 0, {}},          // two blanks before the name
        {QStringLiteral("$41\t$FE00 A"), false, 0, 0, {}},          // tabs do not separate
        {QStringLiteral("# $41 $FE00 A"), false, 0, 0, {}},
        {QStringLiteral("#$41 $FE00 A"), false, 0, 0, {}},
        {QStringLiteral(""), false, 0, 0, {}},
        {QStringLiteral("-1 $FE00 A"), false, 0, 0, {}},
        {QStringLiteral("$41 -5 A"), false, 0, 0, {}},
        {QStringLiteral("$FFFFFFFF $FE00 A"), false, 0, 0, {}},     // reads as -1
        {QStringLiteral("41h $FE00 A"), false, 0, 0, {}},
        {QStringLiteral("$41 $FE00 a"), false, 0, 0, {}},           // names are case-sensitive
        {QStringLiteral("$41 $FE00"), false, 0, 0, {}},
        {QStringLiteral("$41"), false, 0, 0, {}},
    };
    for (const Case& test : cases) {
        // Loading replaces the list, so the entry of one case does not count in the next.
        list().LoadFromStrings({test.line});
        if (!test.added) {
            EXPECT_EQ(list().Count(), 0) << test.line.toStdString();
            continue;
        }
        // Has to stop the test on failure, since the next line takes element 0 of the result.
        ASSERT_EQ(list().Count(), 1) << test.line.toStdString();
        EXPECT_EQ(EntriesOf(list())[0], TEntry(test.base, test.selector, test.name)) << test.line.toStdString();
    }
}

TEST_F(Sequences, ABadLineIsLeftOutAlone)
{
    list().AddSequence(9, 9, glyph(0));
    // Of seven lines three stay. The comment, the garbage, the unknown glyph name and the doubled
    // blank are dropped, as is the old entry 9, 9. The rest keeps the order of the lines: $4E08
    // stays ahead of the second $41.
    list().LoadFromStrings({QStringLiteral("# Unicode Variation Sequences"), QStringLiteral("$41 $FE00 A"),
                            QStringLiteral("garbage"), QStringLiteral("$42 $FE00 missing"),
                            QStringLiteral("$4E08 $E0100 uni4E08.alt"), QStringLiteral("$43  $FE00 A"),
                            QStringLiteral("$41 $FE01 A")});
    EXPECT_EQ(EntriesOf(list()), (std::vector<TEntry>{{0x41, 0xFE00, QStringLiteral("A")},
                                                      {0x4E08, 0xE0100, QStringLiteral("uni4E08.alt")},
                                                      {0x41, 0xFE01, QStringLiteral("A")}}));
}

TEST_F(Sequences, AFileThatCannotBeReadLeavesTheList)
{
    list().AddSequence(0x41, 0xFE00, glyph(0));
    // The file must be opened before the list is cleared, otherwise the entry counted below would
    // be lost.
    EXPECT_THROW(list().LoadFromFile(path("missing.txt")), EFOpenError);
    EXPECT_EQ(list().Count(), 1);
    // Saving does not create missing folders; it raises instead.
    EXPECT_THROW(list().SaveToFile(path("no/such/folder.txt")), EFCreateError);
}

TEST_F(Sequences, BigEndianSection)
{
    // The section is a 32-bit count followed by 12 bytes per entry: base, selector and glyph
    // index. Two entries take 4 + 2 * 12 = 28 bytes, written in list order without sorting.
    list().AddSequence(0x4E08, 0xE0100, glyph(1));
    list().AddSequence(0x41, 0xFE00, glyph(0));
    TMemoryStream out;
    list().SaveToStream(out);
    EXPECT_EQ(Bytes(out).toHex(), QByteArray("00000002"
                                             "00004e08" "000e0100" "00000001"
                                             "00000041" "0000fe00" "00000000"));
    // Writing left the position at the end, so without going back the reader would find no count.
    out.SetPosition(0);
    list().Clear();
    list().AddSequence(1, 1, glyph(2));
    list().LoadFromStream(out);
    EXPECT_EQ(EntriesOf(list()), (std::vector<TEntry>{{0x4E08, 0xE0100, QStringLiteral("uni4E08.alt")},
                                                      {0x41, 0xFE00, QStringLiteral("A")}}));
    EXPECT_EQ(out.Position(), out.Size());

    // Entries of glyphs the font does not have are dropped.
    TMemoryStream foreign(QByteArray::fromHex("00000003"
                                              "00000041" "0000fe00" "00000007"
                                              "00000042" "0000fe00" "00000006"
                                              "00000043" "0000fe00" "ffffffff"));
    // The font has the indexes 0 to 6. Index 7 is one too many and ffffffff is outside as well,
    // but 6 stays although its glyph has no name: the section refers to glyphs by index, unlike
    // the text file.
    list().LoadFromStream(foreign);
    EXPECT_EQ(EntriesOf(list()), (std::vector<TEntry>{{0x42, 0xFE00, QString()}}));
}

TEST_F(Sequences, DamagedSectionsLeaveTheList)
{
    // In order: no count, a count cut short, an entry one byte short, a count with all bits set,
    // and a count that overflows. 0x15555556 * 12 is 2^32 + 8, which in 32 bits becomes 8 and
    // would pass a check against the 12 bytes present, so the size has to be computed wider or by
    // division.
    const QByteArray damaged[] = {
        QByteArray::fromHex(""),
        QByteArray::fromHex("000000"),
        QByteArray::fromHex("00000001" "00000041" "0000fe00" "000000"),
        QByteArray::fromHex("ffffffff" "00000041" "0000fe00" "00000000"),
        QByteArray::fromHex("15555556" "00000041" "0000fe00" "00000000"),
    };
    for (const QByteArray& bytes : damaged) {
        list().Clear();
        list().AddSequence(0x41, 0xFE00, glyph(0));
        TMemoryStream in(bytes);
        EXPECT_THROW(list().LoadFromStream(in), EReadError) << bytes.toHex().constData();
        EXPECT_EQ(list().Count(), 1);
        // The failed read may have moved the first stream, so appending gets a fresh one over the
        // same bytes.
        TMemoryStream again(bytes);
        EXPECT_THROW(list().AppendFromStream(again), EReadError);
        EXPECT_EQ(list().Count(), 1);
    }
}

TEST_F(Sequences, EqualsBinary)
{
    // This second font is outside the fixture, so its update bracket is opened and closed by hand
    // in the test.
    TFontContainer other;
    other.BeginUpdate();
    other.ForceDefaultInstance();
    // The third glyph serves the check further down that gives an entry another glyph index.
    for (int i = 0; i < 3; ++i) other.AddGlyph();
    TUniVarSequences& theirs = other.UniVarSequences();
    list().AddSequence(0x41, 0xFE00, glyph(0));
    list().AddSequence(0x42, 0xFE01, glyph(1));
    theirs.AddSequence(0x41, 0xFE00, other.Items(0));
    theirs.AddSequence(0x42, 0xFE01, other.Items(1));
    EXPECT_TRUE(list().EqualsBinary(theirs));  // the glyph indexes count, not the glyphs
    EXPECT_TRUE(theirs.EqualsBinary(list()));
    theirs.Clear();
    theirs.AddSequence(0x42, 0xFE01, other.Items(1));
    theirs.AddSequence(0x41, 0xFE00, other.Items(0));
    EXPECT_FALSE(list().EqualsBinary(theirs));  // the same entries in another order
    theirs.SortByBase();
    EXPECT_TRUE(list().EqualsBinary(theirs));
    // After sorting, item 1 is the entry of 0x42. Its glyph is changed and then put back, so that
    // the next inequality comes from the third entry alone.
    theirs.Items(1)->Glyph = other.Items(2);
    EXPECT_FALSE(list().EqualsBinary(theirs));
    theirs.Items(1)->Glyph = other.Items(1);
    theirs.AddSequence(0x41, 0xFE00, other.Items(0));
    EXPECT_FALSE(list().EqualsBinary(theirs));
    other.EndUpdate(false);
}

TEST_F(Sequences, SortedByBaseThenSelectorKeepingTwins)
{
    // Two entries share 0x41 and 0xFE02 but have the glyphs 1 and 3. Sorting must keep both, in
    // the order they were added, so the sort has to be stable.
    list().AddSequence(0x42, 0xFE01, glyph(0));
    list().AddSequence(0x41, 0xFE02, glyph(1));
    list().AddSequence(0x42, 0xFE00, glyph(2));
    list().AddSequence(0x41, 0xFE02, glyph(3));
    list().AddSequence(0x40, 0xFE0F, glyph(4));
    EXPECT_TRUE(list().Exists(0x41, 0xFE02));
    // Base and selector must match in the same entry: 0x41 and 0xFE01 both occur in the list, but
    // not together.
    EXPECT_FALSE(list().Exists(0x41, 0xFE01));
    list().SortByBase();
    EXPECT_EQ(EntriesOf(list()), (std::vector<TEntry>{{0x40, 0xFE0F, QStringLiteral("\"q")},
                                                      {0x41, 0xFE02, QStringLiteral("uni4E08.alt")},
                                                      {0x41, 0xFE02, QStringLiteral("q\"x")},
                                                      {0x42, 0xFE00, QStringLiteral("a b")},
                                                      {0x42, 0xFE01, QStringLiteral("A")}}));
}

TEST_F(Sequences, EntriesOfGlyphsBeingDeletedGo)
{
    // The entries of glyph 1 are the first, the middle and the last, so removal is tested at both
    // ends and in between.
    list().AddSequence(0x41, 0xFE00, glyph(1));
    list().AddSequence(0x42, 0xFE00, glyph(0));
    list().AddSequence(0x43, 0xFE00, glyph(1));
    list().AddSequence(0x44, 0xFE00, glyph(2));
    list().AddSequence(0x45, 0xFE00, glyph(1));
    // The mark has to be set first, since DeleteMarkedGlyphs selects the entries by the state of
    // their glyphs. The remaining ones keep their order.
    glyph(1)->MarkForDeletion();
    list().DeleteMarkedGlyphs();
    EXPECT_EQ(EntriesOf(list()), (std::vector<TEntry>{{0x42, 0xFE00, QStringLiteral("A")},
                                                      {0x44, 0xFE00, QStringLiteral("a b")}}));
}

} // namespace
