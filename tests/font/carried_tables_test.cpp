// The tables a font document carries through unchanged: the hinting tables and the
// tables without a model, their lookup by tag, their copies and their project section.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "font/carried_tables.h"
#include "fontdata/stream_helper.h"
#include "support/python_reference.h"

using namespace vellumite;

namespace {

// Text reads every table through this helper, so its expectations compare stored bytes and never
// table objects.
QByteArray Bytes(const TTableStream& aTable) { return aTable.SavedBytes(); }

// Needs nothing of the list but SaveToStream, so it serves both table lists. The stream starts
// empty, so the result is exactly one section, beginning with its version word.
template <typename L> QByteArray Saved(const L& aList)
{
    TMemoryStream s;
    aList.SaveToStream(s);
    return s.Bytes();
}

// The list is not emptied first, and loading appends, so a test that wants only the section's
// tables passes a fresh list. The stream is gone on return; a test that checks the read position
// opens its own.
template <typename L> void Load(L& aList, const QByteArray& aBytes)
{
    TMemoryStream s(aBytes);
    aList.LoadFromStream(s);
}

// "tag=hex" per table, the tag between quotes to show its blanks.
template <typename L> QString Text(const L& aList)
{
    QStringList parts;
    for (const auto& t : aList)
        parts << QLatin1Char('\'') + t->TableTag().ToQString() + QStringLiteral("'=") +
                     QString::fromLatin1(Bytes(*t).toHex());
    return parts.join(QLatin1Char(' '));
}

// The list takes ownership, and the unique_ptr is empty after the move, so the table is fetched
// back through the index Add returns. The returned pointer is borrowed and is good only while the
// list keeps that table.
template <typename T> T* AddTable(TCarriedTables<T>& aList, const TTag& aTag, const QByteArray& aBytes)
{
    auto table = std::make_unique<T>(aTag);
    table->LoadFromBytes(aBytes);
    return aList.Items(aList.Add(std::move(table)));
}

TEST(CarriedTables, SectionBytesPadShortTagsWithBlanks)
{
    THintingTables tables;
    AddTable(tables, TTag("cvt"), QByteArray::fromHex("0010fff0"));
    AddTable(tables, TTag("fpgm"), QByteArray());
    AddTable(tables, TTag("prep"), QByteArray::fromHex("b0"));
    // All numbers are little-endian 32-bit: version 2, count 3, then tag, byte count and bytes for
    // each table. "cvt" becomes 63 76 74 plus the blank 20, and its four bytes give the count
    // 04000000. The empty fpgm still takes its eight header bytes, with no data behind them.
    EXPECT_EQ(Saved(tables).toHex(), "02000000" "03000000"
                                     "63767420" "04000000" "0010fff0"
                                     "6670676d" "00000000"
                                     "70726570" "01000000" "b0");
}

TEST(CarriedTables, RoundTripKeepsTagsOrderAndBytes)
{
    TUnknownTables tables;
    AddTable(tables, TTag("cvt"), QByteArray::fromHex("0102"));
    AddTable(tables, TTag("zero"), QByteArray());
    AddTable(tables, TTag("Zapf"), QByteArray::fromHex("00ff00"));
    AddTable(tables, TTag("Zapf"), QByteArray::fromHex("07"));
    TUnknownTables read;
    Load(read, Saved(tables));
    // Order is that of adding, not of the tags. Both Zapf tables come back with their own bytes,
    // so a tag is not a unique key, and the empty table keeps its entry.
    EXPECT_EQ(Text(read), "'cvt '=0102 'zero'= 'Zapf'=00ff00 'Zapf'=07");
    EXPECT_EQ(read.TableByTag(TTag("cvt ")), read[0]) << "a short tag comes back padded";
    // Lookup does not pad its argument. The section stores four tag bytes, so after a load nothing
    // tells that the tag was once three letters long, and only the padded form matches.
    EXPECT_EQ(read.TableByTag(TTag("cvt")), nullptr);
    EXPECT_TRUE(read[1]->Stream().Size() == 0);
}

TEST(CarriedTables, ReadingAppendsToTheList)
{
    THintingTables tables;
    AddTable(tables, TTag("prep"), QByteArray::fromHex("aa"));
    THintingTables more;
    AddTable(more, TTag("fpgm"), QByteArray::fromHex("bb"));
    // Loading two sections into one list joins them, the tables already present first. A caller
    // that wants a replacement has to start from an empty list.
    Load(tables, Saved(more));
    EXPECT_EQ(Text(tables), "'prep'=aa 'fpgm'=bb");
}

TEST(CarriedTables, ASectionOfVersionOneHoldsNothing)
{
    THintingTables tables;
    AddTable(tables, TTag("prep"), QByteArray::fromHex("aa"));
    // Behind version 1 stands a well-formed body: one table, prep, holding the byte bb. Were it
    // read, a second prep would show up in the text below.
    const QByteArray bytes = QByteArray::fromHex("01000000" "01000000" "70726570" "01000000" "bb");
    TMemoryStream s(bytes);
    tables.LoadFromStream(s);
    EXPECT_EQ(Text(tables), "'prep'=aa");
    // Only the version word is consumed; the other 13 bytes of the section stay unread in the
    // stream.
    EXPECT_EQ(s.Position(), 4);
}

// A damaged section raises the read error; the tables read whole before the damage stay,
// the damaged one is not carried into a font file.
struct TDamagedCase {
    // Becomes part of the test's name, so it must be unique among the cases and made of letters
    // and digits.
    const char* Name;
    const char* Hex;
    // In the form Text produces; empty when no table survives.
    const char* Kept;
};

class DamagedCarriedSection : public ::testing::TestWithParam<TDamagedCase> {};

TEST_P(DamagedCarriedSection, RaisesAndKeepsTheWholeTablesBefore)
{
    TUnknownTables tables;
    TMemoryStream s(QByteArray::fromHex(GetParam().Hex));
    EXPECT_THROW(tables.LoadFromStream(s), EReadError);
    // The list is not rolled back after the exception. A table whose tag was read but whose bytes
    // failed must be absent here, such as 42424242 in the first case.
    EXPECT_EQ(Text(tables), QLatin1String(GetParam().Kept));
}

// The byte counts that fail are 9 with two bytes left, 2147483647 with four left, and -1.
// HeaderCutShort ends after three of the four tag bytes. In CountTheBytesCannotHold the eight
// bytes after the count would make one whole empty table, yet nothing is kept: an impossible count
// is refused before the first table is added. The last two cases end inside the count and inside
// the version.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCarriedSection,
    ::testing::Values(
        TDamagedCase{"BytesPastTheEnd", "02000000" "02000000" "41414141" "01000000" "aa" "42424242" "09000000" "0102", "'AAAA'=aa"},
        TDamagedCase{"HugeByteCount", "02000000" "02000000" "41414141" "01000000" "aa" "42424242" "ffffff7f" "00000000", "'AAAA'=aa"},
        TDamagedCase{"NegativeByteCount", "02000000" "02000000" "41414141" "01000000" "aa" "42424242" "ffffffff" "00000000", "'AAAA'=aa"},
        TDamagedCase{"HeaderCutShort", "02000000" "02000000" "41414141" "08000000" "0102030405060708" "424242", "'AAAA'=0102030405060708"},
        TDamagedCase{"CountTheBytesCannotHold", "02000000" "ffffff7f" "41414141" "00000000", ""},
        TDamagedCase{"NoCount", "02000000" "0100", ""},
        TDamagedCase{"NoVersion", "02", ""}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CarriedTables, ANegativeCountReadsAsNoTables)
{
    TUnknownTables tables;
    // f0ffffff is -16. Unlike a count that is too large, a negative one raises no error.
    Load(tables, QByteArray::fromHex("02000000" "f0ffffff"));
    EXPECT_EQ(tables.Count(), 0);
}

TEST(CarriedTables, TableByTagFindsTheFirstExactMatch)
{
    TUnknownTables tables;
    AddTable(tables, TTag("abcd"), QByteArray::fromHex("01"));
    // The table before it differs only in case and the one after it only in content, so this
    // pointer comes back only if case matters and the first match wins.
    TTableUnknown* first = AddTable(tables, TTag("ABCD"), QByteArray::fromHex("02"));
    AddTable(tables, TTag("ABCD"), QByteArray::fromHex("03"));
    EXPECT_EQ(tables.TableByTag(TTag("ABCD")), first);
    EXPECT_EQ(tables.TableByTag(TTag("ABC")), nullptr);
    EXPECT_EQ(tables.TableByTag(TTag("Abcd")), nullptr);
}

TEST(CarriedTables, RemoveTableRemovesEveryMatchAndNothingElse)
{
    TUnknownTables tables;
    AddTable(tables, TTag("ABCD"), QByteArray::fromHex("01"));
    AddTable(tables, TTag("abcd"), QByteArray::fromHex("02"));
    AddTable(tables, TTag("ABCD"), QByteArray::fromHex("03"));
    // Two matches stand side by side here. A forward loop that removed one and then stepped on
    // would jump over its neighbour and leave 04 behind.
    AddTable(tables, TTag("ABCD"), QByteArray::fromHex("04"));
    tables.RemoveTable(TTag("XXXX"));
    EXPECT_EQ(tables.Count(), 4);
    tables.RemoveTable(TTag("ABCD"));
    EXPECT_EQ(Text(tables), "'abcd'=02");
}

TEST(CarriedTables, CopiesOwnTheirBytes)
{
    THintingTables source;
    TTableHinting* prep = AddTable(source, TTag("prep"), QByteArray::fromHex("b001"));
    AddTable(source, TTag("cvt "), QByteArray());
    THintingTables copy;
    AddTable(copy, TTag("fpgm"), QByteArray::fromHex("ff"));
    // Assign replaces where loading appends: the fpgm table put into the copy beforehand is gone
    // afterwards.
    copy.Assign(source);
    // The source changes only after the copy was made, so a shared table or buffer would show 99
    // in the copy instead of b001.
    prep->LoadFromBytes(QByteArray::fromHex("99"));
    EXPECT_EQ(Text(copy), "'prep'=b001 'cvt '=");
    EXPECT_NE(copy[0], prep);
}

// The hinting tables and two unmodelled tables of real fonts, as fontTools reads them,
// in a section that Python writes from the format: we read it, hold the very bytes
// fontTools holds, and write the same section again.
TEST(CarriedTables, RealTablesRoundTripAgainstFontTools)
{
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"}) {
        // The skip returns from the whole test, so the paths after a missing font are not tried
        // either.
        if (!QFile::exists(QLatin1String(path))) GTEST_SKIP() << path << " is not installed";
        // f.reader gives the raw table bytes, not a recompiled table. A tag the font lacks is
        // still written, with length 0, so each section holds three entries.
        const QString program = QStringLiteral(
            "import struct, sys\n"
            "from fontTools.ttLib import TTFont\n"
            "f = TTFont(sys.argv[1])\n"
            "def section(tags):\n"
            "    out = struct.pack('<ii', 2, len(tags))\n"
            "    for t in tags:\n"
            "        data = f.reader[t] if t in f.reader else b''\n"
            "        out += t.encode('latin-1') + struct.pack('<i', len(data)) + data\n"
            "    return out.hex()\n"
            "print(section(['cvt ', 'fpgm', 'prep']))\n"
            "print(section(['gasp', 'zero', 'post']))\n");
        const TPythonRun run = RunPythonProgram(program, {QLatin1String(path)});
        ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
        // Trimming drops the final newline, which would otherwise give a third, empty line.
        const QList<QByteArray> lines = run.Output.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2);
        const QByteArray hintingSection = QByteArray::fromHex(lines[0]);
        const QByteArray unknownSection = QByteArray::fromHex(lines[1]);

        THintingTables hinting;
        Load(hinting, hintingSection);
        // Fatal on a mismatch, because the next check indexes the third table.
        ASSERT_EQ(hinting.Count(), 3) << path;
        EXPECT_GT(hinting[2]->Stream().Size(), 100) << "prep";
        EXPECT_EQ(Saved(hinting), hintingSection) << path;

        TUnknownTables unknown;
        Load(unknown, unknownSection);
        ASSERT_EQ(unknown.Count(), 3) << path;
        EXPECT_EQ(unknown[1]->Stream().Size(), 0);
        ASSERT_NE(unknown.TableByTag(TTag("post")), nullptr);
        // Equal bytes cover tags, order, lengths and contents at once.
        EXPECT_EQ(Saved(unknown), unknownSection) << path;
    }
}

} // namespace
