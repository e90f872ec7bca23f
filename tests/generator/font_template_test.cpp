/*
 * Pins the arithmetic of a font template: how many pages its characters fill, which cell holds
 * which code point, where the signature cells lie and at what heights the guide lines run. The
 * tests set the grid, the character list and the signature on a local template, then compare the
 * computed results with worked numbers. Page count, signature position and cell lookup depend on
 * the same state, so a change to how the signature takes up cells shows in several tests. The last
 * test covers the list that owns templates.
 */
#include <gtest/gtest.h>

#include "generator/font_template.h"

namespace vellumite {
namespace {

// Replaces the list with count consecutive code points. Both starts in use, 0x100 and 0x4E00, keep
// 94 out of the list, so a signature of 94 stays in force.
void SetCharacters(TFontTemplate& t, int32_t count, int32_t first = 0x100)
{
    t.Characters->Clear();
    for (int32_t i = 0; i < count; ++i) t.Characters->Add(first + i);
}

TEST(FontTemplate, FreshTemplate)
{
    TFontTemplate t;
    EXPECT_EQ(t.TableColumns, 10);
    EXPECT_EQ(t.TableRows, 11);
    EXPECT_EQ(t.Characters->Count(), 0);
    EXPECT_EQ(t.NumPages(), 1);
    // The name is still empty, so the title starts with the blank that separates name and grid.
    EXPECT_EQ(t.Title(), QStringLiteral(" (10x11) 1 page"));
    EXPECT_EQ(t.Version, 1);
    EXPECT_EQ(t.ulCodePageRange1, 1u);
    EXPECT_TRUE(t.AutoCalcUnicodeRanges);
    EXPECT_FALSE(t.Signature());
}

TEST(FontTemplate, ClearKeepsNameGridAndOldCaption)
{
    TFontTemplate t;
    t.SetName(QStringLiteral("Mine"));
    t.TableColumns = 5;
    t.TableRows = 7;
    // The values set here differ from the ones expected after Clear, except for the name, the grid
    // and this old ratio, which must survive it.
    t.CellRatioTopHeader_Old = 33;
    t.ReadOnly = true;
    t.CellRatioCaption = 3;
    t.SignatureCodepoint = 5;
    SetCharacters(t, 3);
    t.Clear();
    EXPECT_EQ(t.Name(), QStringLiteral("Mine"));
    EXPECT_EQ(t.TableColumns, 5);
    EXPECT_EQ(t.TableRows, 7);
    EXPECT_EQ(t.CellRatioTopHeader_Old, 33);
    EXPECT_FALSE(t.ReadOnly);
    EXPECT_EQ(t.CellRatioCaption, 20.0);
    EXPECT_EQ(t.SignatureCodepoint, 0);
    EXPECT_EQ(t.Characters->Count(), 0);
}

// One grid with its expected page count; a signature of 0 means none, and span is then not
// counted.
struct PagesCase {
    int32_t cols, rows, characters;
    int64_t signature;
    int32_t span;
    int32_t pages;
};

// Pages are characters plus signature span, divided by the cells of a page and rounded up, but at
// least 1. For 8x7 that is 56 cells: 221 + 3 = 224 fills 4 pages, 222 + 3 = 225 needs a fifth. An
// empty or negative grid also gives 1.
TEST(FontTemplate, NumPages)
{
    const PagesCase cases[] = {
        {10, 11, 106, 94, 4, 1},    // 106 + 4 = 110 cells exactly
        {10, 11, 107, 94, 4, 2},    // one more spills over
        {10, 11, 216, 94, 4, 2},    // 220 cells exactly
        {10, 11, 217, 94, 4, 3},
        {8, 7, 221, 0xF05E, 3, 4},  // 224 cells exactly
        {8, 7, 222, 0xF05E, 3, 5},
        {10, 11, 110, 0, 4, 1},     // no signature
        {10, 11, 111, 0, 4, 2},
        {10, 11, 0, 0, 4, 1},
        {0, 11, 500, 0, 4, 1},      // empty grid
        {10, -1, 500, 0, 4, 1},
    };
    for (const auto& c : cases) {
        TFontTemplate t;
        t.TableColumns = c.cols;
        t.TableRows = c.rows;
        SetCharacters(t, c.characters, 0x4E00);
        t.SignatureCodepoint = c.signature;
        t.FSignatureColSpan = c.span;
        EXPECT_EQ(t.NumPages(), c.pages) << c.cols << "x" << c.rows << " n=" << c.characters;
    }
}

TEST(FontTemplate, SignatureAmongCharactersIsNoSignature)
{
    TFontTemplate t;
    SetCharacters(t, 107, 0x4E00);
    t.SignatureCodepoint = 94;
    EXPECT_TRUE(t.Signature());
    EXPECT_EQ(t.NumPages(), 2);
    EXPECT_EQ(t.PartOfSignature(1, 9, 10), 3);
    // Once 94 is an ordinary character the signature takes no cells: 107 + 4 = 111 cells needed
    // two pages, the 108 characters now fit into 110.
    t.Characters->Add(94);
    EXPECT_FALSE(t.Signature());
    EXPECT_EQ(t.NumPages(), 1);
    // Page 2 no longer exists at this point; asking for it must still give -1.
    for (int32_t p = 1; p <= 2; ++p)
        for (int32_t x = 0; x < 10; ++x)
            for (int32_t y = 0; y < 11; ++y) EXPECT_EQ(t.PartOfSignature(p, x, y), -1);
}

// The setter stores the span as given and the getter limits it to 1 up to the column count, so a
// stored 4 reads as 2 in a two-column grid while the field keeps 4.
TEST(FontTemplate, SignatureColSpanClamp)
{
    const struct {
        int32_t cols, stored, expected;
    } cases[] = {{2, 4, 2}, {2, 2, 2}, {2, 1, 1}, {10, 0, 1}, {10, -3, 1}, {10, 9, 9}, {10, 10, 10}, {10, 11, 10}};
    for (const auto& c : cases) {
        TFontTemplate t;
        t.TableColumns = c.cols;
        t.SetSignatureColSpan(c.stored);
        EXPECT_EQ(t.FSignatureColSpan, c.stored);
        EXPECT_EQ(t.SignatureColSpan(), c.expected) << c.cols << " " << c.stored;
    }
}

TEST(FontTemplate, PartOfSignature)
{
    TFontTemplate t;  // 10 x 11
    // 150 + 4 = 154 cells make two pages, so the first and the last page differ and the signature
    // can be seen to move.
    SetCharacters(t, 150, 0x4E00);
    t.SignatureCodepoint = 94;
    t.FSignatureColSpan = 4;
    // On page 1: the last four cells of row 10.
    EXPECT_EQ(t.PartOfSignature(1, 5, 10), -1);
    // The result is the offset within the signature, counted from its left cell: a span of 4 in 10
    // columns starts at column 10 - 4 = 6.
    EXPECT_EQ(t.PartOfSignature(1, 6, 10), 0);
    EXPECT_EQ(t.PartOfSignature(1, 9, 10), 3);
    EXPECT_EQ(t.PartOfSignature(1, 6, 9), -1);
    EXPECT_EQ(t.PartOfSignature(2, 6, 10), -1);
    // On the last page.
    t.SignatureOnFirstPage = false;
    EXPECT_EQ(t.NumPages(), 2);
    EXPECT_EQ(t.PartOfSignature(1, 6, 10), -1);
    EXPECT_EQ(t.PartOfSignature(2, 6, 10), 0);
    EXPECT_EQ(t.PartOfSignature(2, 7, 10), 1);
}

// The index into the list is (page - 1) * 12 + y * 4 + x, less the span of 3 on pages after a
// signature on page 1. Since the list starts at 1000, the expected value is 1000 plus that index.
TEST(FontTemplate, CellCodePoint)
{
    TFontTemplate t;
    t.TableColumns = 4;
    t.TableRows = 3;  // 12 cells a page
    SetCharacters(t, 30, 1000);
    t.SignatureCodepoint = 94;
    t.FSignatureColSpan = 3;
    EXPECT_EQ(t.CellCodePoint(1, 0, 0), 1000);
    EXPECT_EQ(t.CellCodePoint(1, 3, 0), 1003);
    EXPECT_EQ(t.CellCodePoint(1, 0, 1), 1004);
    EXPECT_EQ(t.CellCodePoint(1, 0, 2), 1008);
    // Page 2 continues after the 12 - 3 characters of page 1.
    EXPECT_EQ(t.CellCodePoint(2, 0, 0), 1000 + 12 - 3);
    EXPECT_EQ(t.CellCodePoint(3, 0, 0), 1000 + 24 - 3);
    EXPECT_EQ(t.CellCodePoint(3, 1, 1), 1026);                    // index 29 - 3
    EXPECT_EQ(t.CellCodePoint(3, 1, 2), -1);                      // index 30: past the end
    EXPECT_EQ(t.CellCodePoint(0, 0, 0), -1);                      // before the start
    // Signature on the last page: no gap.
    t.SignatureOnFirstPage = false;
    EXPECT_EQ(t.CellCodePoint(2, 0, 0), 1012);
    // No signature: no gap either.
    t.SignatureOnFirstPage = true;
    // 1005 is one of the listed characters (1000 to 1029), so it does not count as a signature.
    t.SignatureCodepoint = 1005;
    EXPECT_EQ(t.CellCodePoint(2, 0, 0), 1012);
}

// The caption takes 20 percent of the cell height and the other ratios share the rest. Without a
// caption the capital line is at 0.3; with one on top (position 0) it is 0.2 + 0.8 * 0.3 = 0.44,
// and with position 2 it is 0.8 * 0.3 = 0.24, as nothing is added above. Positions 1, 3 and 4
// leave the full height to the ratios.
TEST(FontTemplate, GuideLines)
{
    TFontTemplate t;
    const struct {
        int32_t position;
        double cap, x, base, descent;
    } cases[] = {
        {0, 0.44, 0.56, 0.76, 0.9},
        {2, 0.24, 0.36, 0.56, 0.7},
        {1, 0.3, 0.45, 0.7, 0.875},
        {3, 0.3, 0.45, 0.7, 0.875},
        {4, 0.3, 0.45, 0.7, 0.875},
    };
    for (const auto& c : cases) {
        t.CellCaptionPosition = c.position;
        EXPECT_NEAR(t.HeightCap(), c.cap, 1e-12) << c.position;
        EXPECT_NEAR(t.Heightx(), c.x, 1e-12) << c.position;
        EXPECT_NEAR(t.HeightBaseline(), c.base, 1e-12) << c.position;
        EXPECT_NEAR(t.HeightDescent(), c.descent, 1e-12) << c.position;
    }
    t.CellCaptionPosition = 0;
    EXPECT_EQ(t.CellRatioCaptionTop(), 20.0);
    t.CellCaptionPosition = 2;
    EXPECT_EQ(t.CellRatioCaptionTop(), 0.0);
    t.CellCaptionPosition = 0;
    // With all ratios zero the total is held at 1, which keeps the division defined; the lines
    // then collapse onto the lower edge of the top caption, at 0.2.
    t.CellRatioHeaderAscender = t.CellRatioAscenderxHeight = t.CellRatioxHeightBaseline = 0;
    t.CellRatioBaselineDescender = t.CellRatioDescenderBottom = 0;
    EXPECT_EQ(t.CellRatioTotal(), 1);
    EXPECT_DOUBLE_EQ(t.HeightCap(), 0.2);
    EXPECT_DOUBLE_EQ(t.HeightDescent(), 0.2);
}

TEST(FontTemplate, PageHeader)
{
    TFontTemplate t;
    EXPECT_EQ(t.PageRatioTotal(), 16);
    EXPECT_DOUBLE_EQ(t.PageHeader(), 0.0625);
    t.PageRatioTopHeader = 0;
    t.PageRatioHeaderBottom = 0;
    EXPECT_EQ(t.PageRatioTotal(), 1);
    EXPECT_DOUBLE_EQ(t.PageHeader(), 0.0);
    t.PageRatioTopHeader = 3;
    // A negative sum, 3 - 10 = -7, is raised to 1 just like a sum of zero.
    t.PageRatioHeaderBottom = -10;
    EXPECT_EQ(t.PageRatioTotal(), 1);
}

TEST(FontTemplate, NameAndTitle)
{
    TFontTemplate t;
    // 31 letters, a blank, then more: the first 32 end in the blank, which goes.
    t.SetName(QStringLiteral("  abcdefghijklmnopqrstuvwxyzABC DEFGHIJ"));
    // The cut to 32 comes before the trimming, so the two leading blanks count: 2 + 29 letters + 1
    // blank. Trimming first would let "DE" into the name.
    EXPECT_EQ(t.Name(), QStringLiteral("abcdefghijklmnopqrstuvwxyzABC"));
    t.SetName(QString(40, QLatin1Char('n')));
    EXPECT_EQ(t.Name().size(), 32);
    t.SetName(QStringLiteral("Mine"));
    SetCharacters(t, 107);
    t.SignatureCodepoint = 94;
    EXPECT_EQ(t.Title(), QStringLiteral("Mine (10x11) 2 pages"));
}

TEST(FontTemplates, OwnershipAndIndexErrors)
{
    TFontTemplates list;
    auto a = std::make_unique<TFontTemplate>();
    // Kept to identify the item after the list has taken ownership; it must not be dereferenced
    // once the item is removed.
    TFontTemplate* raw = a.get();
    list.Add(std::move(a));
    list.Add(std::make_unique<TFontTemplate>());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0), raw);
    // The index equal to the count is the first invalid one.
    EXPECT_THROW(list.GetItem(2), EArgumentOutOfRangeException);
    EXPECT_THROW(list.GetItem(-1), EArgumentOutOfRangeException);
    list.Remove(raw);
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace vellumite
