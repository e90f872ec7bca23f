// Glyph-name lists: parsing, overrides, lookups, saving, the legacy list and the
// Adobe Glyph List For New Fonts the program carries.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "fontdata/adobe_glyph_list.h"
#include "fontdata/carried_data.h"
#include "platform/streams.h"
#include "support/python_reference.h"

using namespace vellumite;

namespace {

// EXPECT is used because ASSERT returns without a value and would not compile in a function with a
// result. If the file cannot be opened, the failure is recorded and an empty array comes back.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A failed ASSERT leaves this helper but not the test that called it. The file is flushed and
// closed when f goes out of scope, so it can be read right after the call.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The file bytes behind a stored component value (length byte and banner).
QByteArray FileOfStoredValue(const QByteArray& value)
{
    // The cast keeps a length of 128 or more from turning negative where char is signed. With a
    // length of 63 the file starts at offset 64.
    const int n = static_cast<uint8_t>(value.at(0));
    return value.mid(1 + n);
}

} // namespace

TEST(GlyphNames, LineParsingTable)
{
    // A line needs a hexadecimal code point before the first semicolon; fields after the second
    // are ignored, and an empty name is accepted. FFFFFFFF is refused, being -1 as a signed 32-bit
    // value.
    struct Case {
        const char* line;
        bool added;
        int32_t cp;
        const char* name;
    } cases[] = {
        {"0041;A;LATIN CAPITAL LETTER A", true, 0x41, "A"},
        {"00e9;eacute", true, 0xE9, "eacute"},
        {"1F600;grinning", true, 0x1F600, "grinning"},
        {"0042;", true, 0x42, ""},
        {"#0041;A", false, 0, ""},
        {";A", false, 0, ""},
        {"zz;A", false, 0, ""},
        {"FFFFFFFF;minusone", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        // A new list for each line lets the count tell whether that line alone was taken.
        TGlyphNames list;
        list.LoadFromStrings({QString::fromLatin1(c.line)}, false);
        ASSERT_EQ(list.Count(), c.added ? 1 : 0) << c.line;
        if (c.added) {
            EXPECT_EQ(list.Items(0)->Codepoint, c.cp) << c.line;
            EXPECT_EQ(list.Items(0)->GlyphName, QString::fromLatin1(c.name)) << c.line;
        }
    }
}

TEST(GlyphNames, OverrideReplacesInsteadOfAdding)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("base.dat");
    const QString over = dir.filePath("over.dat");
    // The two kinds of line end are mixed on purpose; a carriage return left in place would become
    // part of the name "A".
    WriteAll(base, "# comment\r\n0041;A\r\n0042;B\n");
    // The literal is split because a hexadecimal escape runs on over following digits and would
    // swallow 0041. The byte-order mark has to be dropped on reading, or the first line would not
    // parse and 0x41 would keep its old name.
    WriteAll(over, "\xEF\xBB\xBF" "0041;Aalt\n0043;C\n");
    TGlyphNames list;
    list.LoadFromFile(base);
    ASSERT_EQ(list.Count(), 2);
    list.OverrideFromFile(over);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetGlyphName(0x41), "Aalt");
    EXPECT_EQ(list.GetGlyphName(0x43), "C");
    // A missing file means no overrides and leaves the list alone, whereas loading from a missing
    // file, as below, empties it.
    list.OverrideFromFile(dir.filePath("missing.dat"));
    EXPECT_EQ(list.Count(), 3);
    list.LoadFromFile(dir.filePath("missing.dat"));
    EXPECT_EQ(list.Count(), 0);
}

TEST(GlyphNames, LookupByCodepointSortedAndUnsorted)
{
    TGlyphNames list;
    list.AddName(0x43, "C");
    list.AddName(0x41, "A2");
    list.AddName(0x41, "A1");
    list.AddName(0x42, "B");
    EXPECT_EQ(list.GetGlyphName(0x41), "A2");  // linear: first in list order
    // The sort keeps entries with equal code points in their former order, so A2 stays ahead of A1
    // and the lookup gives the same answer before and after.
    list.SortByCodepoint();
    EXPECT_TRUE(list.SortedByCodepoint());
    EXPECT_EQ(list.GetGlyphName(0x41), "A2");  // bisection finds the first equal entry
    EXPECT_EQ(list.GetGlyphName(0x43), "C");
    EXPECT_EQ(list.GetGlyphName(0x44), "");
    // Sorting by name clears the sorted mark. Bisection over the new order would miss entries, so
    // lookups by code point have to go back to the linear search.
    list.SortByGlyphName();
    EXPECT_FALSE(list.SortedByCodepoint());
    EXPECT_EQ(list.GetGlyphName(0x42), "B");
    EXPECT_EQ(list.GetItemByCodepoint(0x43)->GlyphName, "C");
    // With the last argument true, the first entry for 0x41 is changed instead of a new one being
    // added. The count stays at four, which makes 4 the first index out of range.
    list.AddName(0x41, "Anew", true);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_THROW(list.GetItem(4), EArgumentException);
    EXPECT_THROW(list.GetItem(-1), EArgumentException);
}

TEST(GlyphNames, GlyphNameEx)
{
    TGlyphNames list;
    list.AddName(0x41, "A");
    EXPECT_EQ(list.GetGlyphNameEx(0x41), "A");
    // A code point without a list entry gets "u" and at least four upper-case hexadecimal digits.
    // Surrogates, negative values and values above 0x10FFFF have no such name and give an empty
    // string.
    EXPECT_EQ(list.GetGlyphNameEx(0xE000), "uE000");
    EXPECT_EQ(list.GetGlyphNameEx(0xE9), "u00E9");
    EXPECT_EQ(list.GetGlyphNameEx(0x1F600), "u1F600");
    EXPECT_EQ(list.GetGlyphNameEx(0xD800), "");
    EXPECT_EQ(list.GetGlyphNameEx(0x110000), "");
    EXPECT_EQ(list.GetGlyphNameEx(-1), "");
}

TEST(GlyphNames, GetUnicodeValue)
{
    TGlyphNames list;
    list.AddName(0x1F600, "grinning");
    list.AddName(0x30, "65");  // a list name wins over the number reading
    // The list is asked first, then the text is tried as a number, then as a uni or u name. The
    // uni form takes exactly four digits, the u form four to six. Since "-5" is read as the number
    // -5, a negative result other than -1 is possible.
    struct Case {
        const char* name;
        int32_t value;
    } cases[] = {
        {"grinning", 0x1F600}, {"65", 0x30},        {"66", 66},         {"$41", 65},          {"0x41", 65},
        {"0X41", 65},          {"x41", 65},         {" 42", 42},        {"-5", -5},           {"0xZZ", -1},
        {"U+0041", -1},        {"uniD800", -1},     {"uni00E9", 0xE9},  {"UNI00e9", 0xE9},    {"u1F600", 0x1F600},
        {"uni00410042", -1},   {"uni0000", -1},     {"u0041", 0x41},    {"u110000", -1},      {"uni00G9", -1},
        {"u041", -1},          {"a", -1},           {"", -1},           {"u10FFFD", 0x10FFFD}, {"U10FFFD", 0x10FFFD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.GetUnicodeValue(QString::fromLatin1(c.name)), c.value) << c.name;
    // The basic lookup stays within the list and respects case, so the capital G finds nothing.
    EXPECT_EQ(list.GetUnicodeValueBasic("Grinning"), -1);
}

TEST(GlyphNames, SearchPartOfName)
{
    TGlyphNames list;
    list.AddName(0x41, "A");
    list.AddName(0xC1, "Aacute");
    list.AddName(0xE1, "aacute");
    list.AddName(0x61, "a");
    // The arguments after the text are the code point to start from, then case, whole name and
    // backwards. The start itself is left out: from 0xC1 the next match is 0xE1. With -1 the
    // search begins at the front.
    EXPECT_EQ(list.SearchPartOfName("acute", -1, false, false, false), 0xC1);
    EXPECT_EQ(list.SearchPartOfName("acute", 0xC1, false, false, false), 0xE1);
    EXPECT_EQ(list.SearchPartOfName("AACUTE", -1, true, false, false), -1);
    EXPECT_EQ(list.SearchPartOfName("a", -1, true, true, false), 0x61);
    // With case ignored, both "A" and "a" match as whole names; going backwards from a value
    // beyond them meets 0x61 first.
    EXPECT_EQ(list.SearchPartOfName("a", 0x1000, false, true, true), 0x61);
    EXPECT_EQ(list.SearchPartOfName("acute", 0xE1, false, false, true), 0xC1);
    TGlyphNames empty;
    EXPECT_EQ(empty.SearchPartOfName("a", -1, false, false, false), -1);
}

TEST(GlyphNames, SaveToFileWritesUpperCaseSortedLines)
{
    QTemporaryDir dir;
    TGlyphNames list;
    // The entries are added in falling order so that the sorted output differs from the list
    // order.
    list.AddName(0x1F600, "grinning");
    list.AddName(0xE9, "eacute");
    list.AddName(0x41, "A");
    const QString path = dir.filePath("out.dat");
    list.SaveToFile(path);
    const QByteArray bytes = ReadAll(path);
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting at the line feed leaves the carriage return on each line, which is why the
    // expected texts end in one. Three heading lines and three entries make the six.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "# Unicode - Postscript Name mapping\r");
    EXPECT_EQ(lines[1], "# Based on Adobe Glyph List For New Fonts v1.1 located at\r");
    EXPECT_TRUE(lines[2].startsWith("# "));
    EXPECT_EQ(lines[3], "0041;A\r");
    EXPECT_EQ(lines[4], "00E9;eacute\r");
    EXPECT_EQ(lines[5], "1F600;grinning\r");
    // What was saved reads back the same.
    TGlyphNames back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.GetGlyphName(0xE9), "eacute");
    // A folder that does not exist: the failure is ignored.
    list.SaveToFile(dir.filePath("no/such/folder/out.dat"));
}

TEST(GlyphNames, SaveDupesToFile)
{
    QTemporaryDir dir;
    TGlyphNames one;
    one.AddName(0x41, "A");
    // A list of one entry cannot hold a duplicate, and no file is created at all; from two entries
    // on there is a file, with a message if nothing repeats.
    one.SaveDupesToFile(dir.filePath("one.txt"));
    EXPECT_FALSE(QFile::exists(dir.filePath("one.txt")));

    TGlyphNames none;
    none.AddName(0x41, "A");
    none.AddName(0x42, "B");
    none.SaveDupesToFile(dir.filePath("none.txt"));
    EXPECT_EQ(ReadAll(dir.filePath("none.txt")), "No dupes!\r\n");

    TGlyphNames dupes;
    dupes.AddName(0x2126, "Omega");
    dupes.AddName(0x41, "A");
    dupes.AddName(0x3A9, "Omega");
    dupes.SaveDupesToFile(dir.filePath("dupes.txt"));
    // Duplicates are entries that share a name, and each of them is written. They keep their list
    // order, so 2126 stands before the smaller 03A9.
    EXPECT_EQ(ReadAll(dir.filePath("dupes.txt")), "2126;Omega\r\n03A9;Omega\r\n");

    // Unlike SaveToFile, this one reports a folder that does not exist.
    EXPECT_THROW(dupes.SaveDupesToFile(dir.filePath("no/such/folder/x.txt")), EStreamError);
}

TEST(GlyphNames, LegacyList)
{
    TLegacyGlyphNameList list;
    // A line gives the new name first and the old one second. Comment lines and lines with an
    // empty side are dropped and a third field is ignored, so three of the seven lines remain.
    list.LoadFromStrings({"# new;old", "Omega;Ohm", "Omega2;Ohm", "lira;afii08941;extra", "x;", ";y", "#a;b"});
    ASSERT_EQ(list.Count(), 3);
    // Two lines have Ohm as the old name; the earlier one decides.
    EXPECT_EQ(list.GetNewGlyphName("Ohm"), "Omega");
    EXPECT_EQ(list.GetNewGlyphName("afii08941"), "lira");
    EXPECT_EQ(list.GetNewGlyphName("ohm"), "");
    EXPECT_EQ(list.GetNewGlyphName("y"), "");
}

TEST(GlyphNames, CarriedAdobeGlyphListMatchesFontTools)
{
    const QByteArray value = CarriedValue("qzkRIAGLFN");
    // The length byte and the 63 bytes it announces make 64, so a larger size means there is file
    // content behind them.
    ASSERT_GT(value.size(), 64);
    EXPECT_EQ(static_cast<uint8_t>(value.at(0)), 63);
    EXPECT_TRUE(value.mid(1, 63).contains("Ostrel-Hub"));
    const QByteArray file = FileOfStoredValue(value);
    EXPECT_EQ(file, ReadAll(QStringLiteral(VELLUMITE_GLYPHLIST_DAT)));

    TMemoryStream ms(file);
    TGlyphNames list;
    list.LoadFromStream(ms);
    ASSERT_EQ(list.Count(), 586);
    EXPECT_EQ(list.GetGlyphName(0x41), "A");
    EXPECT_EQ(list.GetUnicodeValueBasic("Omega"), 0x2126);

    // fontTools judges every entry: its table of code points to names comes from the
    // same published list.
    QTemporaryDir dir;
    QByteArray dump;
    // One line per entry, with the code point in decimal and the name after a space, because the
    // script splits at white space and reads the number with int.
    for (int i = 0; i < list.Count(); ++i)
        dump += QByteArray::number(list.Items(i)->Codepoint) + ' ' + list.Items(i)->GlyphName.toLatin1() + '\n';
    const QString dumpPath = dir.filePath("dump.txt");
    WriteAll(dumpPath, dump);
    const TPythonRun py = RunPythonProgram(
        "import sys\nfrom fontTools.agl import UV2AGL, AGL2UV\nbad=0\nrows=[l.split() for l in open(sys.argv[1])]\n"
        "for cp,name in rows:\n  if AGL2UV.get(name)!=int(cp): bad+=1; print('mismatch',cp,name)\n"
        "print(len(rows), bad)\n",
        {dumpPath});
    ASSERT_TRUE(py.Ok) << py.Errors.toStdString();
    // The script prints the number of rows and of mismatches. A mismatch also prints its own line
    // first, so the failure message names the entries concerned.
    EXPECT_EQ(py.Output.trimmed(), "586 0");
}

TEST(GlyphNames, CarriedLegacyList)
{
    const QByteArray value = CarriedValue("riLegacyGlyphNames");
    ASSERT_GT(value.size(), 64);
    TMemoryStream ms(FileOfStoredValue(value));
    TLegacyGlyphNameList list;
    list.LoadFromStream(ms);
    EXPECT_GT(list.Count(), 50);
    EXPECT_EQ(list.GetNewGlyphName("Ohm"), "Omega");
    EXPECT_EQ(list.GetNewGlyphName("Cdot"), "Cdotaccent");
    // An unknown name gives an empty array, not an error, so callers have to check before they
    // read the length byte.
    EXPECT_EQ(CarriedValue("unknown"), QByteArray());
}

TEST(GlyphNames, NameLookupFindsTheFirstEntryThroughEveryChange)
{
    TGlyphNames list;
    list.AddName(0x2126, "Omega");
    list.AddName(0x3A9, "Omega");
    EXPECT_EQ(list.GetUnicodeValueBasic("Omega"), 0x2126);
    // Sorting puts 0x3A9 ahead of 0x2126, so a name index built before the sort would give the
    // wrong entry now.
    list.SortByCodepoint();
    EXPECT_EQ(list.GetUnicodeValueBasic("Omega"), 0x3A9);  // first in list order now
    list.SortByGlyphName();
    EXPECT_EQ(list.GetUnicodeValueBasic("Omega"), 0x3A9);
    // This renames the 0x3A9 entry. The old name must then lead to the remaining entry 0x2126, and
    // the new name must be found as well.
    list.AddName(0x3A9, "Omegagreek", true);
    EXPECT_EQ(list.GetUnicodeValueBasic("Omega"), 0x2126);
    EXPECT_EQ(list.GetUnicodeValueBasic("Omegagreek"), 0x3A9);
    // Loading with true replaces the name for 03A9 again, so the previous name has to vanish from
    // lookups.
    list.LoadFromStrings({"03A9;OmegaAgain"}, true);
    EXPECT_EQ(list.GetUnicodeValueBasic("OmegaAgain"), 0x3A9);
    EXPECT_EQ(list.GetUnicodeValueBasic("Omegagreek"), -1);
    list.Clear();
    EXPECT_EQ(list.GetUnicodeValueBasic("Omega"), -1);
    // Adding after Clear shows that the lookup works again and keeps nothing of the old entries.
    list.AddName(1, "x");
    EXPECT_EQ(list.GetUnicodeValueBasic("x"), 1);
}

// A slot of the name index keeps an entry's index and the top of its name's hash in four
// bytes: the index comes back whole up to the last a list can have, and only a hash whose top bits are the
// same passes the slot's tag, whatever its low bits (which choose the slot).
TEST(GlyphNames, NameSlotKeepsTheIndexAndTheTopOfTheHash)
{
    using TSlot = TGlyphNames::TNameSlot;
    static_assert(sizeof(TSlot) == 4);
    EXPECT_TRUE(TSlot{}.Empty());
    // The tag is the top 12 bits of the hash: 0x12345678 and 0x123ABCDE share 0x123 and pass,
    // 0x12245678 has 0x122 and does not. Hash 0 with index 0 must still differ from an empty slot.
    // The indexes 65535 and 65536 lie on both sides of the 16-bit limit.
    const struct {
        uint32_t Hash;
        size_t Index;
        uint32_t Other;  // another hash
        bool Tags;       // whether the slot passes it
    } cases[] = {
        {0x00000000u, 0, 0x000FFFFFu, true},
        {0xFFFFFFFFu, TSlot::kMaxEntries - 1, 0xFFF00000u, true},
        {0xFFF00000u, TSlot::kMaxEntries - 1, 0xFFEFFFFFu, false},
        {0x12345678u, 1, 0x123ABCDEu, true},
        {0x12345678u, 34727, 0x12245678u, false},
        {0x80000000u, 65535, 0x00000000u, false},
        {0x00100000u, 65536, 0x00000000u, false},
    };
    for (const auto& c : cases) {
        const TSlot slot = TSlot::Of(c.Hash, c.Index);
        EXPECT_FALSE(slot.Empty()) << c.Index;
        EXPECT_EQ(slot.Index(), c.Index) << c.Index;
        EXPECT_TRUE(slot.Tags(c.Hash)) << c.Index;
        EXPECT_EQ(slot.Tags(c.Other), c.Tags) << c.Index;
    }
}

TEST(GlyphNames, CarriedListSavesBackToTheSameFile)
{
    const QByteArray file = FileOfStoredValue(CarriedValue("qzkRIAGLFN"));
    TMemoryStream ms(file);
    TGlyphNames list;
    list.LoadFromStream(ms);
    QTemporaryDir dir;
    // For the bytes to match, the writer has to reproduce the heading, the order of entries, the
    // digits and the line ends of the carried file.
    list.SaveToFile(dir.filePath("glyphlist.dat"));
    EXPECT_EQ(ReadAll(dir.filePath("glyphlist.dat")), file);
}
