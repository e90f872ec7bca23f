// Coverage tables: the format chosen and its bytes, reading both formats, and fontTools
// reading what we write.

#include <gtest/gtest.h>

#include <QStringList>
#include <random>

#include "lookups/coverage_table.h"
#include "support/python_reference.h"

using namespace vellumite;

namespace {

// Builds coverage tables from glyph ids, compares their bytes with hex written by hand, and parses
// such hex back into ids. The helpers add ids in the order given and do not sort, which lets the
// tests show that list order survives both ways. The last test sends saved tables to a Python
// script and compares the ids it prints; its random tables are sorted first.
TOpenTypeCoverageTable Make(std::initializer_list<int> ids) {
    TOpenTypeCoverageTable c;
    for (int id : ids) c.Add(static_cast<uint16_t>(id));
    return c;
}

// Both ends are included. The counter is an int because a 16-bit one would wrap at a last id of
// 65535 and loop for ever.
TOpenTypeCoverageTable Range(int first, int last) {
    TOpenTypeCoverageTable c;
    for (int id = first; id <= last; ++id) c.Add(static_cast<uint16_t>(id));
    return c;
}

// Parses spaced hex, since fromHex skips the blanks. The stream reads from the local byte array,
// which has to live until the load is done. The position check catches a reader that leaves bytes
// behind; when the load throws, the exception passes straight to the caller.
TOpenTypeCoverageTable Read(const char* hex) {
    TOpenTypeCoverageTable c;
    const QByteArray bytes = QByteArray::fromHex(hex);
    TPointerStream stream(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    c.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), bytes.size());
    return c;
}

QString Hex(const char* spaced) { return QString::fromLatin1(spaced).remove(u' '); }

} // namespace

// Format 1 takes 4 + 2 bytes per glyph and format 2 takes 4 + 6 bytes per range, so they tie at
// three glyphs per range. For {5, 6, 7, 10} that is 4 + 8 = 12 against 4 + 12 = 16.
TEST(CoverageTable, WritesTheSmallerFormatFormat2OnTies) {
    const struct {
        TOpenTypeCoverageTable coverage;
        const char* hex;
    } cases[] = {
        // Both 4 bytes: format 2 with no range.
        {Make({}), "0002 0000"},
        // One glyph: 6 against 10; two in a row: 8 against 10; three in a row: 10 and 10.
        {Make({9}), "0001 0001 0009"},
        {Make({9, 10}), "0001 0002 0009 000a"},
        {Make({9, 10, 11}), "0002 0001 0009 000b 0000"},
        // 12 bytes against 16.
        {Make({5, 6, 7, 10}), "0001 0004 0005 0006 0007 000a"},
        // One range: 10 bytes against 36.
        {Range(5, 20), "0002 0001 0005 0014 0000"},
        // The list order stands in both formats: runs restart where an id is not the next.
        {Make({7, 8, 9, 3, 4, 5}), "0002 0002 0007 0009 0000 0003 0005 0003"},
        {Make({7, 3}), "0001 0002 0007 0003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(ToHex(c.coverage.SaveToBytes()), Hex(c.hex));
        TMemoryStream stream;
        c.coverage.SaveToStream(stream);
        EXPECT_EQ(stream.Size(), c.coverage.SaveToBytes().size());
    }
    // Format 1 can be asked for even where it is larger: 16 ids make 4 + 32 = 36 bytes, at two hex
    // digits each.
    EXPECT_EQ(ToHex(Range(5, 20).SaveToBytesFormat1()).size(), 2 * 36);
    EXPECT_EQ(ToHex(Make({}).SaveToBytesFormat1()), "00010000");
}

TEST(CoverageTable, ReadsBothFormats) {
    // The ids come back as stored, not sorted.
    EXPECT_EQ(Read("0001 0003 0009 0002 0005").ToArray(), (std::vector<uint16_t>{9, 2, 5}));
    // A range whose end lies before its start adds nothing; the following ranges count.
    EXPECT_EQ(Read("0002 0003 0005 0007 0000 0009 0008 0003 000c 000c 0003").ToArray(),
              (std::vector<uint16_t>{5, 6, 7, 12}));
    EXPECT_TRUE(Read("0002 0000").ToArray().empty());
    // Reading replaces what was there.
    TOpenTypeCoverageTable c = Make({1, 2});
    const QByteArray bytes = QByteArray::fromHex("000100010004");
    TPointerStream stream(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    c.LoadFromStream(stream);
    EXPECT_EQ(c.ToArray(), (std::vector<uint16_t>{4}));
    try {
        // The load throws inside Read, so FAIL is reached only if the unknown format is accepted.
        Read("0003 0000");
        FAIL() << "no exception";
    } catch (const EOTLFTableReaderException& e) {
        EXPECT_EQ(e.Message(), "Unsupported Coverage table format");
    }
    // Data that ends early: three glyphs announced and two given, two ranges announced and one
    // given, and no format word at all.
    EXPECT_THROW(Read("0001 0003 0009 0002"), EReadError);
    EXPECT_THROW(Read("0002 0002 0001 0002 0000"), EReadError);
    EXPECT_THROW(Read(""), EReadError);
    // Overlapping ranges that would list millions of glyphs stop at the budget.
    QByteArray many = "0002 0040";
    // Each of the 64 (0x40) ranges spans all 65536 ids, so 388 bytes of input ask for 4,194,304
    // entries. The data is complete, hence a different exception from the one for short input.
    for (int i = 0; i < 64; ++i) many += " 0000 ffff 0000";
    EXPECT_THROW(Read(many.constData()), EOTLFTableReaderException);
}

TEST(CoverageTable, BareGlyphArrays) {
    const QByteArray bytes = QByteArray::fromHex("0003 000a 000b 0004 0005 0006");
    TOpenTypeCoverageTable c = Make({1});
    TPointerStream whole(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    // Reads a count and ids with no format word before them, and appends to what the table holds,
    // so the 1 stays in front.
    c.LoadFromStreamFormat1(whole, false);
    EXPECT_EQ(c.ToArray(), (std::vector<uint16_t>{1, 10, 11, 4}));
    // The count includes a first glyph stored elsewhere.
    TOpenTypeCoverageTable second;
    TPointerStream rest(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    // The count of 3 now stands for two stored ids, so reading stops at byte 2 + 2 × 2 = 6 and
    // leaves the 4 unread.
    second.LoadFromStreamFormat1(rest, true);
    EXPECT_EQ(second.ToArray(), (std::vector<uint16_t>{10, 11}));
    EXPECT_EQ(rest.Position(), 6);
    const QByteArray none = QByteArray::fromHex("0000");
    TPointerStream empty(reinterpret_cast<const uint8_t*>(none.constData()), none.size());
    // A count of zero has no first glyph to subtract; it must read nothing rather than wrap to a
    // huge count.
    second.LoadFromStreamFormat1(empty, true);
    EXPECT_EQ(second.Count(), 2);
}

TEST(CoverageTable, AddUniqueAndSort) {
    TOpenTypeCoverageTable c;
    EXPECT_TRUE(c.AddUnique(300));
    EXPECT_TRUE(c.AddUnique(2));
    // A repeated id is refused and the list stays as it was.
    EXPECT_FALSE(c.AddUnique(300));
    c.Add(65535);
    c.SortByGlyphIndex();
    EXPECT_EQ(c.ToArray(), (std::vector<uint16_t>{2, 300, 65535}));
}

TEST(CoverageTable, FontToolsReadsEveryTableWeWrite) {
    std::vector<TOpenTypeCoverageTable> tables;
    tables.push_back(Make({}));
    tables.push_back(Make({5, 6, 7, 10}));
    tables.push_back(Range(5, 20));
    tables.push_back(Make({0, 65535}));
    // A fixed seed, and remainders instead of library distributions, give the same tables on each
    // platform.
    std::mt19937 random(7);
    for (int n = 0; n < 40; ++n) {
        TOpenTypeCoverageTable c;
        int id = static_cast<int>(random() % 3000);
        const int size = static_cast<int>(random() % 400);
        for (int i = 0; i < size && id < 65536; ++i) {
            c.AddUnique(static_cast<uint16_t>(id));
            // Odd rounds step by 1 to 3 and make short runs; even rounds mostly step by 1 and make
            // long ones, so both formats get exercised. A step is at least 1, so no id repeats.
            id += n % 2 ? 1 + static_cast<int>(random() % 3) : (random() % 6 == 0 ? 2 : 1);
        }
        c.SortByGlyphIndex();
        tables.push_back(std::move(c));
    }
    QStringList input;
    for (const TOpenTypeCoverageTable& c : tables) input << ToHex(c.SaveToBytes());
    // The script starts each line with "G", so an empty table still prints a line that
    // SkipEmptyParts keeps, and the lines stay in step with the tables.
    const QStringList out = PythonOutput(QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib.tables import otTables\n"
        "from fontTools.ttLib.tables.otBase import OTTableReader\n"
        "class Font:\n"
    "    lazy = False\n"
        "    def getGlyphName(self, i): return 'g%d' % i\n"
        "    def getGlyphNameMany(self, l): return ['g%d' % i for i in l]\n"
        "    def getGlyphID(self, n): return int(n[1:])\n"
        "    def getGlyphIDMany(self, l): return [int(n[1:]) for n in l]\n"
        "for line in sys.stdin.read().split():\n"
        "    c = otTables.Coverage()\n"
        "    c.decompile(OTTableReader(bytes.fromhex(line)), Font())\n"
        "    print('G ' + ' '.join(g[1:] for g in c.glyphs))\n"), input.join(u'\n'))
        .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), static_cast<qsizetype>(tables.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
        QStringList ids;
        for (uint16_t id : tables[i]) ids << QString::number(id);
        EXPECT_EQ(out[static_cast<qsizetype>(i)].trimmed(), ("G " + ids.join(u' ')).trimmed()) << i;
    }
}
