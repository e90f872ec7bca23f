/*
 * Checks which code-page bits are calculated for a font, using fake fonts whose mapped code points
 * are chosen to fall just under or over a limit. The calculation reads its tables through the
 * global pointer GlobalCodePagesResource, which the fixture, or a test without it, must set before
 * calculating and clear before the group it points to is destroyed. Tests also read the same
 * tables directly to decide what a fake font maps. The last tests build a group by hand and parse
 * table text without any group.
 */
#include <gtest/gtest.h>

#include <set>

#include "fontdata/carried_data.h"
#include "fontdata/code_page_ranges.h"
#include "fontdata/resource_group_inline.h"

using namespace vellumite;

namespace {

// A font that maps a set of code points (glyph 0 for none of them).
class TFakeFont : public TCodePageFont {
public:
    std::set<int32_t> mapped;
    bool symbol = false;
    bool everything = false;
    uint32_t range1 = 0;

    bool IsSymbol() const override { return symbol; }
    // Glyph numbers are positions in the sorted set, counted from 1: with 0x41 and 0x43 mapped,
    // 0x43 gives 2. Inserting a lower code point therefore shifts the numbers above it; a code
    // point not mapped gives -1.
    int32_t GlyphIndexByCodepoint(int32_t cp) const override {
        if (everything) return 1;
        auto it = mapped.find(cp);
        return it == mapped.end() ? -1 : 1 + static_cast<int32_t>(std::distance(mapped.begin(), it));
    }
    // One per cent of the range is enough, both ends included: 256 code points need 2.56, so three
    // mapped ones.
    bool SupportsCharacterRange(int32_t first, int32_t last) const override {
        int n = 0;
        for (int32_t c = first; c <= last; ++c) n += GlyphIndexByCodepoint(c) >= 0;
        return n >= (last - first + 1) * 0.01;
    }
    uint32_t CodePageRange1() const override { return range1; }
    void MapRange(int32_t first, int32_t last) {
        for (int32_t c = first; c <= last; ++c) mapped.insert(c);
    }
};

// The carried code-page group installed as the calculation's source.
class CodePages : public ::testing::Test {
protected:
    TqzkResourceGroupInline group;
    void SetUp() override {
        group.LoadData(CarriedValue("qzkrgiCodepages"));
        GlobalCodePagesResource = &group;
    }
    void TearDown() override { GlobalCodePagesResource = nullptr; }

    // The list keeps its default of ignoring Latin 1, so what comes back lacks the characters of
    // Windows-1252.
    TCodePageList Table(const char* key) {
        TMemoryStream s;
        group.SaveResourceToStream(QString::fromLatin1(key) + ".dat", s);
        TCodePageList list;
        list.LoadFromStream(s);
        return list;
    }
};

} // namespace

TEST_F(CodePages, LatinCapitalsOnly) {
    TFakeFont font;
    font.MapRange('A', 'Z');
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0), 0x00000001u);
    // The second argument lets further bits through: with all of them set, bits 17 and 21 join bit
    // 0.
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0xFFFFFFFF), 0x00220001u);
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange2(font), 0u);
    font.range1 = 1u << 21;
    // Here the font's own first word plays that part. It holds only bit 21, so bit 17 stays out.
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRanges(font), 0x00200001u);
}

TEST_F(CodePages, SymbolFont) {
    TFakeFont font;
    font.symbol = true;
    font.everything = true;
    // Bit 31 stands alone although the font maps everything: being a symbol font outweighs the
    // tables.
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0xFFFFFFFF), 0x80000000u);
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange2(font), 0u);
}

TEST_F(CodePages, EveryTableIsThere) {
    // A font that maps everything supports every table the group carries.
    TFakeFont font;
    font.everything = true;
    // Passing 0 gives bits 0 to 8, 16, 17, 29 and 30. Passing bits 18 to 20 brings in those three
    // and drops bit 17.
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0), 0x600301FFu);
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0x001C0000), 0x601D01FFu);
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange2(font), 0xFFFF0000u);
}

TEST_F(CodePages, HebrewAndArabicRanges) {
    TFakeFont font;
    // One Hebrew letter is too few and two are enough; Arabic needs three. The fake font's one per
    // cent rule gives the same limits for Unicode blocks of 112 and 256 code points: 1.12 and
    // 2.56.
    font.mapped = {0x5D0};
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0) & (1u << 5), 0u);
    font.mapped = {0x5D0, 0x5D1};
    EXPECT_NE(GlobalCodePages->CalculatedCodePageRange1(font, 0) & (1u << 5), 0u);
    font.mapped = {0x627, 0x628};
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0) & (1u << 6), 0u);
    font.mapped.insert(0x62A);
    EXPECT_NE(GlobalCodePages->CalculatedCodePageRange1(font, 0) & (1u << 6), 0u);
}

TEST_F(CodePages, FullCodePageTables) {
    // The characters of Windows-1251 (what 1252 lacks) give bit 2 and no other.
    TFakeFont font;
    const TCodePageList cyrillic = Table("MSWC1251");
    ASSERT_GT(cyrillic.Count(), 60);
    for (uint32_t v : cyrillic) font.mapped.insert(static_cast<int32_t>(v));
    const uint32_t r1 = GlobalCodePages->CalculatedCodePageRange1(font, 0);
    EXPECT_NE(r1 & (1u << 2), 0u);
    EXPECT_EQ(r1 & (1u << 1), 0u);
}

// A font with exactly the characters of one Windows code page gets exactly that
// code page's bit among the Windows code pages of the first word (a swap of two
// bits, Greek for Turkish, gives another answer for both).
TEST_F(CodePages, EachWindowsCodePageGivesItsOwnBit) {
    const struct {
        const char* key;
        int bit;
    } cases[] = {
        {"MSWC1250", 1}, {"MSWC1251", 2}, {"MSWC1253", 3}, {"MSWC1254", 4}, {"MSWC1255", 5},
        {"MSWC1256", 6}, {"MSWC1257", 7}, {"MSWC1258", 8}, {"MSWC874", 16},
    };
    uint32_t windowsBits = 0;
    // The mask must be complete before the first comparison, so that a stray bit of any listed
    // page shows up. Bits outside it, such as bit 0, are not judged here.
    for (const auto& c : cases) windowsBits |= 1u << c.bit;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TFakeFont font;
        const TCodePageList table = Table(c.key);
        ASSERT_GE(table.Count(), 6);  // Turkish adds six letters to Windows-1252
        for (uint32_t v : table) font.mapped.insert(static_cast<int32_t>(v));
        EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0) & windowsBits, 1u << c.bit);
    }
}

TEST_F(CodePages, LargeTablesNeedFourteenPercent) {
    const TCodePageList gbk = Table("MSWC936");
    ASSERT_GT(gbk.Count(), 1000);
    // Rounds 14 per cent up in whole numbers: 1001 values would need 140.14, and (14014 + 99) /
    // 100 gives 141.
    const int32_t needed = static_cast<int32_t>((gbk.Count() * 14 + 99) / 100);
    TFakeFont font;
    for (int32_t i = 0; i < needed - 1; ++i) font.mapped.insert(static_cast<int32_t>(gbk[i]));
    EXPECT_FALSE(GlobalCodePages->SupportsCodePage("MSWC936", font));
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 1u << 18) & (1u << 18), 0u);
    // Runs until the set has grown to the needed size instead of adding one value, because a value
    // already mapped would leave the size as it was.
    for (int32_t i = 0; font.mapped.size() < static_cast<size_t>(needed); ++i)
        font.mapped.insert(static_cast<int32_t>(gbk[needed - 1 + i]));
    EXPECT_TRUE(GlobalCodePages->SupportsCodePage("MSWC936", font));
    EXPECT_NE(GlobalCodePages->CalculatedCodePageRange1(font, 1u << 18) & (1u << 18), 0u);
    // Enough characters alone do not give bit 18; it must also be passed in.
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0) & (1u << 18), 0u);
}

TEST(CodePageThreshold, EightyTwoPercent) {
    // A table of 100 values (after leaving out controls and the 1252 repertoire).
    QByteArray table = "# test table\n0001;0001\n0041;0041\nE000;E000\n";
    // Together with the three rows above, which are left out of the count, this leaves the values
    // 0x400 to 0x463, so one value is one per cent.
    for (int i = 0; i < 100; ++i) table += QByteArray::number(i, 16) + ";" + QByteArray::number(0x400 + i, 16) + "\n";
    QByteArray group;
    auto u16 = [&group](int v) { group.append(char(v & 0xFF)); group.append(char(v >> 8)); };
    auto i32 = [&group](int v) { for (int k = 0; k < 4; ++k) group.append(char((v >> (8 * k)) & 0xFF)); };
    // Numbers are written low byte first. The table's offset is the length of everything before
    // it, 2 + 2 + 12 + 2 + 8 = 26, where 12 is the length of the name; a longer name must change
    // both places.
    u16(1);
    u16(12);
    group += "MSWC1250.dat";
    u16(0);
    i32(2 + 2 + 12 + 2 + 8);
    i32(table.size());
    group += table;
    TqzkResourceGroupInline g;
    g.Resource().MemoryStream.WriteBuffer(group);
    GlobalCodePagesResource = &g;

    TFakeFont font;
    // MapRange includes its last value, so this maps 0x400 to 0x450, one short of the limit.
    font.MapRange(0x400, 0x400 + 80);  // 81 values
    EXPECT_FALSE(GlobalCodePages->SupportsCodePage("MSWC1250", font));
    font.mapped.insert(0x400 + 81);      // 82 values
    EXPECT_TRUE(GlobalCodePages->SupportsCodePage("MSWC1250", font));
    EXPECT_EQ(GlobalCodePages->CalculatedCodePageRange1(font, 0), 0x00000003u);
    // A table the group lacks supports nothing.
    font.everything = true;
    EXPECT_FALSE(GlobalCodePages->SupportsCodePage("MSWC1251", font));
    // Has to happen before g goes out of scope, as no fixture clears the pointer here. Without a
    // group, a page that was supported a moment ago is not.
    GlobalCodePagesResource = nullptr;
    EXPECT_FALSE(GlobalCodePages->SupportsCodePage("MSWC1250", font));
}

TEST(CodePageList, Parsing) {
    TCodePageList list;
    EXPECT_TRUE(list.IgnoreLatin1());
    // Only four rows survive, in order and with the repeated 0401 kept. Dropped are the comment,
    // the control, the two Windows-1252 characters, the rows lacking a first or second field, the
    // surrogate D800, the private-use E123 and the unreadable XYZ.
    list.LoadFromStrings({"# comment;0400", "0001;0001", "0041;0041", "0080;20AC", "00A0;0401",
                          ";0402", "0010", "0011;D800", "0012;E123", "0013;F900", "0014;10FFFF",
                          "0015;XYZ", "0016;0401"});
    EXPECT_EQ(list.ToArray(), (std::vector<uint32_t>{0x401, 0xF900, 0x10FFFF, 0x401}));
    EXPECT_TRUE(list.HasUnicodeValue(0xF900));
    EXPECT_EQ(list.GetUnicodeValue(0), 0x401u);
    list.SetIgnoreLatin1(false);
    // With Latin 1 no longer ignored, 0041 and 20AC stay, but the control 0001 is still dropped.
    // Loading replaces the earlier values.
    list.LoadFromStrings({"0041;0041", "0080;20AC", "0001;0001"});
    EXPECT_EQ(list.ToArray(), (std::vector<uint32_t>{0x41, 0x20AC}));
    // A file that cannot be opened empties the list; the two values loaded before do not linger.
    list.LoadFromFile("/nonexistent/table.dat");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(IsWindows1252Char(0x2122));
    EXPECT_FALSE(IsWindows1252Char(0x2123));
}
