// ClassDef tables and glyph range lists: the formats chosen and their bytes, reading both
// formats, and fontTools reading every table we write (and we reading what it writes).

#include <gtest/gtest.h>

#include <QStringList>
#include <map>
#include <random>
#include <set>

#include "fontdata/byte_writer.h"
#include "fontdata/font_data_types.h"
#include "layout/class_definitions.h"
#include "layout/glyph_range_lists.h"
#include "layout_test_font.h"
#include "platform/exception.h"
#include "support/python_reference.h"

using namespace vellumite;

namespace {

using TClasses = std::vector<std::vector<uint16_t>>;  // class 1, class 2, ...

TOTClassDef Make(const TClasses& classes) {
    TOTClassDef def;
    for (size_t k = 0; k < classes.size(); ++k) {
        def.ForceClass(static_cast<int32_t>(k + 1));
        for (uint16_t id : classes[k]) def.AddSingle(static_cast<int32_t>(k + 1), id);
    }
    return def;
}

TOTClassDef Read(const QByteArray& hex) {
    TOTClassDef def;
    TMemoryStream stream;
    const QByteArray bytes = QByteArray::fromHex(hex);
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    def.LoadFromStream(stream);
    return def;
}

std::vector<uint16_t> Glyphs(const TOTClassDef& def, int32_t k) { return def.GetClass(k).ToArray(); }

// glyph -> class for every glyph of a class above 0 (each glyph in one class).
std::map<int, int> Mapping(const TOTClassDef& def) {
    std::map<int, int> m;
    for (int32_t k = 1; k < def.ClassCount(); ++k)
        for (uint16_t id : def.GetClass(k)) m.emplace(id, k);
    return m;
}

QString MappingText(const std::map<int, int>& m) {
    QStringList parts;
    for (const auto& [glyph, value] : m) parts << QStringLiteral("%1:%2").arg(glyph).arg(value);
    return parts.join(u',');
}

// fontTools' otTables.ClassDef: "R hex" decompiles our bytes into the mapping;
// "W mapping" compiles the mapping into bytes.
const char* kFontToolsClassDef =
    "import sys\n"
    "from fontTools.ttLib.tables import otTables\n"
    "from fontTools.ttLib.tables.otBase import OTTableReader, OTTableWriter\n"
    "class Font:\n"
    "    lazy = False\n"
    "    def getGlyphName(self, i): return 'g%d' % i\n"
    "    def getGlyphNameMany(self, l): return ['g%d' % i for i in l]\n"
    "    def getGlyphID(self, n): return int(n[1:])\n"
    "    def getGlyphIDMany(self, l): return [int(n[1:]) for n in l]\n"
    "font = Font()\n"
    "for line in sys.stdin.read().splitlines():\n"
    "    kind, _, data = line.partition(' ')\n"
    "    cd = otTables.ClassDef()\n"
    "    if kind == 'R':\n"
    "        cd.decompile(OTTableReader(bytes.fromhex(data)), font)\n"
    "        m = sorted((int(g[1:]), c) for g, c in cd.classDefs.items())\n"
    "        print('M ' + ','.join('%d:%d' % p for p in m))\n"
    "    else:\n"
    "        cd.classDefs = {'g' + p.split(':')[0]: int(p.split(':')[1]) for p in data.split(',') if p}\n"
    "        w = OTTableWriter()\n"
    "        cd.compile(w, font)\n"
    "        print('B ' + w.getAllData().hex())\n";

} // namespace

TEST(GlyphRangeLists, Runs) {
    TGlyphIdList ids;
    for (uint16_t id : {1, 2, 3, 5, 5, 6}) ids.Add(id);
    TClassRangeList classRanges;
    classRanges.SetClassId(7);
    classRanges.Assign(ids);
    ASSERT_EQ(classRanges.Count(), 3);
    const int expected[3][3] = {{1, 3, 7}, {5, 5, 7}, {5, 6, 7}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(classRanges.Items(i).StartGlyph, expected[i][0]);
        EXPECT_EQ(classRanges.Items(i).EndGlyph, expected[i][1]);
        EXPECT_EQ(classRanges.Items(i).Data, expected[i][2]);
    }
    // Descending neighbours start a run too; an empty list appends nothing.
    TGlyphIdList down;
    for (uint16_t id : {9, 8}) down.Add(id);
    classRanges.Assign(down);
    classRanges.Assign(TGlyphIdList());
    EXPECT_EQ(classRanges.Count(), 5);

    // Coverage runs carry the coverage index of their first glyph, also after sorting.
    TGlyphIdList cov;
    for (uint16_t id : {10, 11, 1, 2, 3}) cov.Add(id);
    TCoverageRangeList coverage;
    coverage.Assign(cov);
    ASSERT_EQ(coverage.Count(), 2);
    EXPECT_EQ(coverage.Items(0).Data, 0);
    EXPECT_EQ(coverage.Items(1).Data, 2);
    coverage.SortByRange();
    EXPECT_EQ(coverage.Items(0).StartGlyph, 1);
    EXPECT_EQ(coverage.Items(0).Data, 0);
    EXPECT_EQ(coverage.Items(1).StartGlyph, 10);
    EXPECT_EQ(coverage.Items(1).Data, 3);
    EXPECT_THROW(coverage.Items(2), EArgumentOutOfRangeException);

    TGlyphClassEntryList pairs;
    TGlyphIdList a, b;
    for (uint16_t id : {4, 2}) a.Add(id);
    for (uint16_t id : {2, 3}) b.Add(id);
    pairs.AddGlyphList(a, 1);
    pairs.AddGlyphList(b, 2);
    EXPECT_EQ(pairs.GlyphClass(2), 1);
    EXPECT_EQ(pairs.GlyphClass(3), 2);
    EXPECT_EQ(pairs.GlyphClass(9), 0);
    pairs.SortByGlyphId();
    EXPECT_EQ(pairs.Items(0).GlyphId, 2);
    EXPECT_EQ(pairs.Items(3).GlyphId, 4);
}

TEST(ClassDef, WritesTheSmallerFormatFormat2OnTies) {
    const struct {
        TClasses classes;
        const char* hex;
    } cases[] = {
        // 22 bytes in format 1 against 16 in format 2.
        {{{3, 4, 5}, {10}}, "0002 0002 0003 0005 0001 000a 000a 0002"},
        // 8 against 10.
        {{{7}}, "0001 0007 0001 0001"},
        // 12 against 16.
        {{{1, 2}, {3}}, "0001 0001 0003 0001 0001 0002"},
        // 20 against 16.
        {{{1}, {2, 3, 4, 5, 6, 7}}, "0002 0002 0001 0001 0001 0002 0007 0002"},
        // 10 against 10: format 2.
        {{{1, 2}}, "0002 0001 0001 0002 0001"},
        // Gaps inside format 1 read as class 0; classes unsorted are written sorted.
        {{{9, 5}, {7}}, "0001 0005 0005 0001 0000 0002 0000 0001"},
        // Nothing above class 0.
        {{{}, {}}, "0002 0000"},
        {{}, "0002 0000"},
        // A glyph in classes 1 and 2: format 2 cannot say it, format 1 keeps class 1.
        {{{4}, {4, 5}}, "0001 0004 0002 0001 0002"},
        // A glyph twice in one class: two overlapping runs.
        {{{4, 5, 5, 6, 7, 8, 9, 10}}, "0001 0004 0007 0001 0001 0001 0001 0001 0001 0001"},
    };
    for (const auto& c : cases) {
        TOTClassDef def = Make(c.classes);
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(ToHex(def.SaveToBytes()), QString::fromLatin1(c.hex).remove(u' '));
    }
    // Class 0's own glyphs are not written.
    TOTClassDef zero;
    zero.AddSingle(0, 3);
    zero.AddSingle(1, 4);
    EXPECT_EQ(ToHex(zero.SaveToBytes()), "000100040001" "0001");
    // The classes stay sorted after a write.
    TOTClassDef sorted = Make({{9, 5, 7}});
    sorted.SaveToBytes();
    EXPECT_EQ(Glyphs(sorted, 1), (std::vector<uint16_t>{5, 7, 9}));
}

TEST(ClassDef, NeitherFormatRaises) {
    // Ids 0 and 65535 need 65,536 format-1 values; glyph 1 in two classes forbids format 2.
    TOTClassDef def = Make({{0, 1}, {1, 65535}});
    TMemoryStream stream;
    try {
        def.SaveToStream(stream);
        FAIL() << "no exception";
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "TOTClassDef.SaveToStream failed.");
    }
    EXPECT_EQ(stream.Size(), 0);
    // Each of the two alone can be written.
    EXPECT_EQ(Make({{0, 1}, {65535}}).SaveToBytes().size(), 16);
    EXPECT_EQ(Make({{0, 1}, {1, 2}}).SaveToBytes().size(), 12);
    // A class value past 65535 names its field.
    TOTClassDef big;
    big.AddSingle(70000, 5);
    EXPECT_THROW(big.SaveToBytes(), EFieldOverflow);
}

TEST(ClassDef, ReadsBothFormats) {
    TOTClassDef f1 = Read("0001 0005 0003 0000 0002 0000");
    ASSERT_EQ(f1.ClassCount(), 3);
    EXPECT_EQ(Glyphs(f1, 0), (std::vector<uint16_t>{5, 7}));
    EXPECT_TRUE(Glyphs(f1, 1).empty());
    EXPECT_EQ(Glyphs(f1, 2), (std::vector<uint16_t>{6}));
    EXPECT_EQ(f1.ClassOf(6), 2);
    EXPECT_EQ(f1.ClassOf(5), 0);
    EXPECT_EQ(f1.ClassOf(9), -1);

    // A range whose end lies before its start makes its class but adds no glyph.
    TOTClassDef f2 = Read("0002 0003 0010 0012 0001 0030 0020 0004 0040 0040 0002");
    ASSERT_EQ(f2.ClassCount(), 5);
    EXPECT_EQ(Glyphs(f2, 1), (std::vector<uint16_t>{0x10, 0x11, 0x12}));
    EXPECT_EQ(Glyphs(f2, 2), (std::vector<uint16_t>{0x40}));
    EXPECT_TRUE(Glyphs(f2, 4).empty());

    // Another format, or none at all, gives one empty class 0.
    for (const char* hex : {"0003 0001 0002", "", "00"}) {
        TOTClassDef other = Read(hex);
        EXPECT_EQ(other.ClassCount(), 1);
        EXPECT_TRUE(Glyphs(other, 0).empty());
    }
}

TEST(ClassDef, DamagedTablesRaise) {
    // Fewer values or ranges than counted.
    EXPECT_THROW(Read("0001 0005 0003 0000 0002"), EReadError);
    EXPECT_THROW(Read("0002 0002 0001 0002 0001"), EReadError);
    // Overlapping ranges that would class millions of glyphs stop at the budget.
    QByteArray hex = "0002 0040";
    for (int i = 0; i < 64; ++i) hex += " 0000 ffff 0001";
    try {
        Read(hex);
        FAIL() << "no exception";
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "ClassDef table holds too many glyphs");
    }
    // A caller's budget is shared by the tables it reads.
    TWorkBudget budget(10);
    const QByteArray bytes = QByteArray::fromHex("0002 0001 0000 0005 0001");
    TOTClassDef def;
    TByteCursor first(bytes);
    def.LoadFromCursor(first, budget);
    EXPECT_EQ(budget.Left(), 10 - 6 - 1);
    TByteCursor second(bytes);
    EXPECT_THROW(def.LoadFromCursor(second, budget), FontException);
}

TEST(ClassDef, EditingOperations) {
    TOTClassDef def;
    EXPECT_EQ(def.ClassCount(), 1);
    def.AddRange(2, 10, 12);
    def.AddRange(3, 5, 4);
    EXPECT_EQ(def.ClassCount(), 4);
    EXPECT_EQ(Glyphs(def, 2), (std::vector<uint16_t>{10, 11, 12}));
    EXPECT_TRUE(Glyphs(def, 3).empty());
    def.ForceValue(1, 11);
    EXPECT_EQ(def.ClassOf(11), 1);
    def.MoveToClass(11, 1, 5);
    EXPECT_EQ(def.ClassOf(11), 2);
    EXPECT_EQ(Glyphs(def, 5), (std::vector<uint16_t>{11}));
    EXPECT_THROW(def.MoveToClass(99, 1, 2), EArgumentOutOfRangeException);
    EXPECT_THROW(def.MoveToClass(10, 9, 2), EArgumentOutOfRangeException);
    EXPECT_THROW(def.GetClass(6), EArgumentOutOfRangeException);
    def.MoveToClass(99, 4, 4);  // the same class: nothing

    TOTClassDef copy;
    copy.Assign(def);
    EXPECT_EQ(Mapping(copy), Mapping(def));
    EXPECT_EQ(copy.ClassCount(), 6);
    def.ClearFull();
    EXPECT_EQ(def.ClassCount(), 0);
    EXPECT_EQ(copy.ClassCount(), 6);
    def.Clear();
    EXPECT_EQ(def.ClassCount(), 1);
}

// A pair-kerning side: emptied to no class at all, the model's classes become class
// values 0, 1, ... in turn, each keeping its glyphs' order; only class 1 up is written.
TEST(ClassDef, GlyphClassesBecomeClassesInTheirOrder) {
    vellumite::testing::TLayoutTestFont font;
    auto first = font.NewClass({"c", "a", "b"});
    auto second = font.NewClass({"e", "A"});
    auto empty = font.NewClass({});
    TOTClassDef def;
    def.ClearFull();
    def.AddFromGlyphClass(*first);
    def.AddFromGlyphClass(*second);
    def.AddFromGlyphClass(*empty);
    ASSERT_EQ(def.ClassCount(), 3);
    EXPECT_EQ(Glyphs(def, 0), (std::vector<uint16_t>{3, 1, 2}));
    EXPECT_EQ(Glyphs(def, 1), (std::vector<uint16_t>{5, 6}));
    EXPECT_TRUE(Glyphs(def, 2).empty());
    EXPECT_EQ(def.SaveToBytes().toHex(' ').toStdString(), "00 02 00 01 00 05 00 06 00 01");  // one range: a tie
}

TEST(ClassDef, FontToolsReadsEveryTableWeWriteAndWeReadItsTables) {
    // The cases above and random class sets: dense runs (format 2) and scattered glyphs
    // (format 1), up to 40 classes of up to 300 glyphs.
    std::vector<TClasses> sets = {{{3, 4, 5}, {10}}, {{7}}, {{1, 2}, {3}}, {{1}, {2, 3, 4, 5, 6, 7}}, {{1, 2}},
                                  {{0}, {65535}}, {{65535}}, {{0, 1, 2}}, {}};
    std::mt19937 random(20240611);
    for (int n = 0; n < 60; ++n) {
        const int classCount = 1 + static_cast<int>(random() % 40);
        const bool dense = n % 2 == 0;
        std::set<uint16_t> used;
        TClasses classes(static_cast<size_t>(classCount));
        for (auto& glyphs : classes) {
            const int size = static_cast<int>(random() % 300);
            uint16_t id = static_cast<uint16_t>(random() % (dense ? 65000 : 2000));
            for (int i = 0; i < size; ++i) {
                if (!dense || random() % 8 == 0) id = static_cast<uint16_t>(random() % (dense ? 65000 : 2000));
                if (used.insert(id).second) glyphs.push_back(id);
                ++id;
            }
        }
        sets.push_back(classes);
    }
    QStringList lines;
    std::vector<std::map<int, int>> expected;
    int format1 = 0, format2 = 0;
    for (const TClasses& classes : sets) {
        TOTClassDef def = Make(classes);
        const QByteArray bytes = def.SaveToBytes();
        (bytes.at(1) == 1 ? format1 : format2)++;
        expected.push_back(Mapping(def));
        lines << "R " + ToHex(bytes);
        lines << "W " + MappingText(expected.back());
    }
    EXPECT_GT(format1, 10);
    EXPECT_GT(format2, 10);
    const QStringList out = PythonOutput(QString::fromLatin1(kFontToolsClassDef), lines.join(u'\n') + u'\n')
                                .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[int(2 * i)], "M " + MappingText(expected[i]));
        TOTClassDef theirs = Read(out[int(2 * i + 1)].mid(2).toLatin1());
        EXPECT_EQ(Mapping(theirs), expected[i]);
    }
}
