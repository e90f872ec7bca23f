// Range queries over the font document's code point map and the range words of its
// OS/2 table.
#include <gtest/gtest.h>

#include <QFile>
#include <set>

#include "font/character_ranges.h"
#include "font/font_container.h"
#include "font_test_data.h"
#include "support/python_reference.h"

using namespace vellumite;
using vellumite::testing::TFontTestDataScope;

namespace {

// A font in an open bracket with a default master and glyphs g0 .. g3; everything
// is mapped to g1 unless said otherwise.
class CharacterRanges : public ::testing::Test {
protected:
    // The update bracket opens before anything changes and stays open for the whole test body. The
    // glyphs exist before a test maps anything, since the mapping helpers refer to glyph index 1.
    void SetUp() override {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        for (int i = 0; i < 4; ++i) font.AddGlyph()->SetName(QStringLiteral("g%1").arg(i));
    }
    // Closes the bracket from SetUp. GoogleTest calls it after a failed ASSERT or a skip in the
    // test body too, so the two calls stay paired.
    void TearDown() override { font.EndUpdate(false); }

    // Adds to what is mapped already, so a test can grow the map step by step. The order of the
    // arguments does not matter to the range queries, as the font keeps its characters sorted by
    // code point.
    void Map(std::initializer_list<int32_t> aCodepoints) {
        for (int32_t cp : aCodepoints) font.AddCharacter(cp, 1);
    }
    // Both ends are mapped: 0x20 to 0x7E gives 95 characters.
    void MapRange(int32_t aFirst, int32_t aLast) {
        for (int32_t cp = aFirst; cp <= aLast; ++cp) font.AddCharacter(cp, 1);
    }
    // Works the ranges out from the current map on each call, not from the words stored in the
    // metrics. Bits run through the four 32-bit words in order, so bit 57 is bit 25 of the second
    // word.
    std::set<int32_t> Bits() const {
        const TUnicodeRanges r = ranges.CalculatedUnicodeRanges();
        std::set<int32_t> bits;
        for (int32_t bit = 0; bit < 128; ++bit)
            if (UnicodeRangeBit(r, bit)) bits.insert(bit);
        return bits;
    }

    // Declared first, so it is set up before the font and taken down after it.
    TFontTestDataScope data;
    TFontContainer font;
    // Built from the font, so it must be declared after it. It sees mappings added later without
    // being told.
    TFontCharacterRanges ranges{font};
};

} // namespace

TEST_F(CharacterRanges, IndexesOfPresentAndAbsentCodepoints) {
    // Sorted, the map is 05, 41, 42, 100 at indexes 0 to 3.
    Map({0x42, 0x41, 0x100, 0x05});
    EXPECT_EQ(ranges.CharacterRangeIndex(0x05, true), 0);
    EXPECT_EQ(ranges.CharacterRangeIndex(0x41, false), 1);
    EXPECT_EQ(ranges.CharacterRangeIndex(0x100, true), 3);
    // For an absent code point the flag picks the neighbour: true gives the next higher entry
    // (0x100 at 3), false the next lower (0x42 at 2).
    EXPECT_EQ(ranges.CharacterRangeIndex(0x43, true), 3);
    EXPECT_EQ(ranges.CharacterRangeIndex(0x43, false), 2);
    EXPECT_EQ(ranges.CharacterRangeIndex(0x04, true), 0);
    // Results can lie just outside the map: -1 below the first entry, and 4, the number of
    // entries, above the last. Callers must check before indexing.
    EXPECT_EQ(ranges.CharacterRangeIndex(0x04, false), -1);
    EXPECT_EQ(ranges.CharacterRangeIndex(0x101, true), 4);
    EXPECT_EQ(ranges.CharacterRangeIndex(0x101, false), 3);
    EXPECT_EQ(ranges.CharacterByCodepoint(0x42), font.Characters()[2]);
    EXPECT_EQ(ranges.CharacterByCodepoint(0x43), nullptr);
}

TEST_F(CharacterRanges, QueriesCountAndListTheMappings) {
    Map({0x05, 0x1F, 0x41, 0x42, 0x100});
    // Starts with 0x100, which lies outside the range asked for next, so it can still be there
    // only if the query leaves existing entries alone.
    TCharacterRange list{font.Characters()[4]};
    // Four mappings lie in the range, but 0x05 and 0x1F are control characters, which leaves 2.
    EXPECT_EQ(ranges.GetCharacterRangeEx(0x00, 0x7F, &list), (TCharRangeInfo{2, 0}));
    ASSERT_EQ(list.size(), 3u);  // appended, not cleared
    EXPECT_EQ(list[1]->Codepoint(), 0x41);
    EXPECT_EQ(list[2]->Codepoint(), 0x42);
    // Control characters never count.
    EXPECT_EQ(ranges.GetCharacterRangeEx(0x00, 0x1F), (TCharRangeInfo{0, 0}));
    // A gap, a range above the last mapping, a range below the first, an inverted one.
    EXPECT_EQ(ranges.GetCharacterRangeEx(0x43, 0xFF), (TCharRangeInfo{0, 0}));
    EXPECT_EQ(ranges.GetCharacterRangeEx(0x101, 0x10FFFF), (TCharRangeInfo{0, 0}));
    EXPECT_EQ(ranges.GetCharacterRangeEx(0x20, 0x40), (TCharRangeInfo{0, 0}));
    // An inverted range gives zero, not a negative count.
    EXPECT_EQ(ranges.GetCharacterRangeEx(0x42, 0x41), (TCharRangeInfo{0, 0}));
    // Both ends count.
    EXPECT_EQ(ranges.GetCharacterRangeEx(0x41, 0x100), (TCharRangeInfo{3, 0}));
    EXPECT_EQ(ranges.GetCharacterRange(0x42, 0x42), 1);
    EXPECT_EQ(ranges.CharacterRangeCount(0x00, 0x10FFFF), 3);
}

TEST_F(CharacterRanges, UndefinedCharactersAreCountedApart) {
    Map({0x0378, 0x0379});  // unassigned in the Greek block
    // The second figure counts mapped code points that Unicode leaves unassigned; they do not
    // enter the first.
    EXPECT_EQ(ranges.GetCharacterRangeEx(0x0370, 0x03FF), (TCharRangeInfo{0, 2}));
    EXPECT_FALSE(ranges.SupportsCharacterRange(0x0370, 0x03FF));
    Map({0x0391});
    // One percent of 144 is 1.44, so one assigned letter falls short and two are enough. The two
    // unassigned mappings do not help.
    EXPECT_FALSE(ranges.SupportsCharacterRange(0x0370, 0x03FF));  // 144 code points need 2
    Map({0x0392});
    EXPECT_TRUE(ranges.SupportsCharacterRange(0x0370, 0x03FF));
    EXPECT_EQ(Bits(), std::set<int32_t>{7});
}

TEST_F(CharacterRanges, RangeBitsOfTheFont) {
    Map({0x41});
    EXPECT_EQ(ranges.CalculatedUnicodeRanges(), (TUnicodeRanges{1, 0, 0, 0}));
    // Bit 57 marks characters beyond U+FFFF, so a single one of them sets it.
    Map({0x1F600});
    EXPECT_EQ(Bits(), (std::set<int32_t>{0, 57}));
    // One private-use character sets bit 60, although it is far below one percent of that area's
    // 6400 code points.
    Map({0xE000});
    EXPECT_EQ(Bits(), (std::set<int32_t>{0, 57, 60}));
    // All 256 code points of this block change nothing by themselves. Bit 38 appears only once the
    // Greek letters are mapped as well, so a bit can depend on more than one range.
    MapRange(0x2200, 0x22FF);
    EXPECT_EQ(Bits(), (std::set<int32_t>{0, 57, 60}));
    MapRange(0x0391, 0x03A9);
    EXPECT_EQ(Bits(), (std::set<int32_t>{0, 7, 38, 57, 60}));
}

TEST_F(CharacterRanges, IdeographsNeedOnePercent) {
    // The block has 20992 code points, and one percent of that is 209.92. These 209 just miss it;
    // U+9FA5 is the 210th and sets bit 59.
    MapRange(0x4E00, 0x4E00 + 208);
    EXPECT_EQ(ranges.CharacterRangeCount(0x4E00, 0x9FFF), 209);
    EXPECT_EQ(Bits(), std::set<int32_t>{});
    Map({0x9FA5});
    EXPECT_EQ(Bits(), std::set<int32_t>{59});
}

TEST_F(CharacterRanges, SymbolFontsCountNothing) {
    font.SetIsSymbol(true);
    Map({0xF041, 0xF042, 0x41});
    // The symbol flag alone decides: neither the 0xF0xx codes nor the plain letter 0x41 is
    // counted, and the stored words come out as zero.
    EXPECT_EQ(ranges.GetCharacterRangeEx(0x00, 0x10FFFF), (TCharRangeInfo{0, 0}));
    EXPECT_EQ(ranges.CharacterRangeCount(0xF000, 0xF0FF), 0);
    EXPECT_EQ(ranges.CalculatedUnicodeRanges(), TUnicodeRanges{});
    ranges.AutoCalcCharRanges();
    EXPECT_EQ(font.GlobalMetrics().UnicodeRange1(), 0u);
    EXPECT_EQ(font.GlobalMetrics().UnicodeRange2(), 0u);
}

TEST_F(CharacterRanges, AutoCalcStoresTheWords) {
    MapRange(0x20, 0x7E);
    MapRange(0x0400, 0x04FF);
    MapRange(0x05D0, 0x05EA);
    // Filled with ones so that the zero expected below proves the word is overwritten, not merged
    // with the old value.
    font.GlobalMetrics().SetUnicodeRange4(0xFFFFFFFFu);
    ranges.AutoCalcCharRanges();
    const TGlobalMetrics& gm = font.GlobalMetrics();
    // Basic Latin is bit 0, Cyrillic bit 9 and Hebrew bit 11.
    EXPECT_EQ(gm.UnicodeRange1(), (1u << 0) | (1u << 9) | (1u << 11));
    EXPECT_EQ(gm.UnicodeRange2(), 0u);
    EXPECT_EQ(gm.UnicodeRange3(), 0u);
    EXPECT_EQ(gm.UnicodeRange4(), 0u);
    // Hebrew is supported as a block even without the code-page tables.
    EXPECT_TRUE(IsBitSet(gm.CodePageRange1(), 5));
    // The expected value comes from the same calculation, so this checks that the result is
    // stored, whatever the code-page tables hold.
    EXPECT_EQ(gm.CodePageRange2(), GlobalCodePages->CalculatedCodePageRange2(ranges));
}

// A font document mapping every character of DejaVu Sans, its blocks completed (by
// fontTools' own table), has the Unicode range bits fontTools computes.
TEST_F(CharacterRanges, CompleteBlocksOfARealFontMatchFontTools) {
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(path)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // fontTools sets a bit for a single character in a block, while the ranges here can ask for a
    // share of it. Filling each touched block makes both rules give the same answer. Bit 57 is
    // passed over because it marks characters beyond U+FFFF, not a block to fill.
    const TPythonRun run = RunPythonProgram(QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.ttLib.tables import O_S_2f_2 as o\n"
        "cps = set(TTFont(sys.argv[1]).getBestCmap())\n"
        "full = set(cps)\n"
        "for bit, blocks in enumerate(o.OS2_UNICODE_RANGES):\n"
        "    if bit == 57: continue\n"
        "    for name, (a, b) in blocks:\n"
        "        if any(a <= c <= b for c in cps): full.update(range(a, b + 1))\n"
        "print(' '.join('%X' % c for c in sorted(full)))\n"
        "print(' '.join(str(b) for b in sorted(o.intersectUnicodeRanges(full))))\n"),
        {path});
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    const QStringList lines = QString::fromUtf8(run.Output).split(u'\n');
    // The output is not trimmed, so its last newline adds an empty third line; hence at least two,
    // not exactly two.
    ASSERT_GE(lines.size(), 2);
    for (const QString& s : lines[0].split(u' ', Qt::SkipEmptyParts)) font.AddCharacter(s.toInt(nullptr, 16), 1);
    std::set<int32_t> theirs;
    for (const QString& s : lines[1].split(u' ', Qt::SkipEmptyParts)) theirs.insert(s.toInt());
    EXPECT_EQ(Bits(), theirs);
}

// A glyph lists the map's own entries of its code points, control characters too.
TEST_F(CharacterRanges, AGlyphAddsItsMappingsToARange) {
    Map({0x100, 0x41, 0x05});
    font.AddCharacter(0x42, 2);
    // Begins with a character of glyph 2, so the entry that was there can be told from those glyph
    // 1 appends.
    TCharacterRange list{ranges.CharacterByCodepoint(0x42)};
    font.Items(1)->AddCharactersToRange(list);
    ASSERT_EQ(list.size(), 4u);  // appended, not cleared
    EXPECT_EQ(list[0], ranges.CharacterByCodepoint(0x42));
    // The entries follow the order in which they were mapped, not code point order.
    EXPECT_EQ(list[1], ranges.CharacterByCodepoint(0x100));
    EXPECT_EQ(list[2], ranges.CharacterByCodepoint(0x41));
    EXPECT_EQ(list[3], ranges.CharacterByCodepoint(0x05));
    for (size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i]->Glyph(), font.Items(1));
    // Glyph 3 has no mapping and adds nothing.
    font.Items(3)->AddCharactersToRange(list);
    EXPECT_EQ(list.size(), 4u);
}

// Both encoding conversions leave the range words of the new encoding behind.
TEST_F(CharacterRanges, TheEncodingConversionsRecomputeTheRangeWords) {
    Map({0x20, 0x41, 0xE9, 0x4E00});
    // Taken once and read after both conversions, so it relies on them changing this metrics
    // object in place.
    TGlobalMetrics& gm = font.GlobalMetrics();
    // Leftover values that match neither encoding; any that survived a conversion would show
    // below.
    gm.SetUnicodeRange1(1u << 9);
    gm.SetUnicodeRange3(0x12345678u);
    gm.SetCodePageRange1(1u << 2);
    gm.SetCodePageRange2(0xFFFF0000u);
    font.ConvertToSymbolEx();
    EXPECT_EQ(gm.UnicodeRange1(), 0u);
    EXPECT_EQ(gm.UnicodeRange3(), 0u);
    // Bit 31 alone, the symbol character set.
    EXPECT_EQ(gm.CodePageRange1(), 0x80000000u);
    EXPECT_EQ(gm.CodePageRange2(), 0u);
    font.ConvertToUnicodeEx();
    // U+0020, U+0041 and U+00E9 came back; U+4E00 was dropped on the way.
    EXPECT_EQ(gm.UnicodeRange1(), (1u << 0) | (1u << 1));
    // An ideograph would belong to bit 59, in this word, but a single one stays under the one
    // percent in any case.
    EXPECT_EQ(gm.UnicodeRange2(), 0u);
    EXPECT_EQ(gm.UnicodeRange3(), 0u);
    EXPECT_EQ(gm.UnicodeRange4(), 0u);
    EXPECT_FALSE(IsBitSet(gm.CodePageRange1(), 31));
    EXPECT_TRUE(IsBitSet(gm.CodePageRange1(), 0));
    EXPECT_EQ(gm.CodePageRange2(), GlobalCodePages->CalculatedCodePageRange2(ranges));
}
