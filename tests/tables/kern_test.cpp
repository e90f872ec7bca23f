// The kern table: format 0 written byte for byte, the subtables a reader skips, and
// DejaVu Sans' pairs against fontTools.
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "tables/sfnt_fixture.h"
#include "tables/table_kern.h"

namespace vellumite {
namespace {

using sfnt::Bytes16;

QString Pairs(const TTableKern& kern)
{
    QStringList out;
    for (int i = 0; i < kern.Count(); ++i)
        out << QStringLiteral("%1 %2 %3").arg(kern.Get(i).Left).arg(kern.Get(i).Right).arg(kern.Get(i).Value);
    return out.join('\n');
}

QByteArray Format0(const std::vector<std::array<int, 3>>& aPairs, int aVersion = 0, int aSearchRange = -1)
{
    const int n = static_cast<int>(aPairs.size());
    int power = 1, log2 = 0;
    while (power * 2 <= n) { power *= 2; ++log2; }
    QByteArray b = Bytes16(aVersion) + Bytes16(14 + 6 * n) + Bytes16(0x0001) + Bytes16(n) +
                   Bytes16(aSearchRange >= 0 ? aSearchRange : 6 * power) + Bytes16(log2) + Bytes16(6 * n - 6 * power);
    for (const auto& p : aPairs) b += Bytes16(p[0]) + Bytes16(p[1]) + Bytes16(static_cast<uint16_t>(p[2]));
    return b;
}

TEST(TableKern, EmptyAndOnePair)
{
    TTableKern kern;
    EXPECT_TRUE(kern.IsEmpty());
    EXPECT_EQ(kern.SavedBytes().toHex(), "00000000");
    kern.AddKerningPairNew(36, 89, -50);
    EXPECT_EQ(kern.SavedBytes().toHex(),
              QByteArray::fromHex("00 00 00 01 00 00 00 14 00 01 00 01 00 06 00 00 00 00 00 24 00 59 FF CE").toHex());
}

TEST(TableKern, SearchFieldsAndKeyOrder)
{
    TTableKern kern;
    for (auto [l, r] : std::vector<std::pair<int, int>>{{5, 1}, {3, 9}, {5, 0}, {1, 1}, {2, 2}})
        kern.AddKerningPairNew(static_cast<uint16_t>(l), static_cast<uint16_t>(r), 10);
    const QByteArray b = kern.SavedBytes();
    EXPECT_EQ(b.mid(10, 8).toHex(), "0005001800020006");
    EXPECT_EQ(b.mid(18 + 6 * 2, 18).toHex(), "00030009000a00050000000a00050001000a");
}

TEST(TableKern, ReadingKeepsOnePairPerKey)
{
    QByteArray b = Bytes16(0) + Bytes16(1) + Format0({{3, 9, -5}, {1, 2, 7}, {3, 9, -8}});
    TTableKern kern;
    kern.LoadFromBytes(b);
    ASSERT_EQ(kern.Count(), 2);
    EXPECT_EQ(kern.Get(0).Left, 1);
    EXPECT_EQ(kern.Get(1).Left, 3);
    EXPECT_EQ(kern.KerningPairIndex(3, 9), 1);
    EXPECT_EQ(kern.KerningPairIndex(9, 3), -1);
    // Sixty thousand copies of one key leave one pair, in one pass.
    std::vector<std::array<int, 3>> same(60000, std::array<int, 3>{7, 7, -1});
    kern.LoadFromBytes(Bytes16(0) + Bytes16(1) + Format0(same));
    EXPECT_EQ(Pairs(kern), "7 7 -1");
}

TEST(TableKern, SubtablesThatAreSkipped)
{
    // A format 2 subtable, then format 0: the pairs of the second.
    const QByteArray format2 = Bytes16(0) + Bytes16(10) + Bytes16(0x0201) + Bytes16(0) + Bytes16(0);
    TTableKern kern;
    kern.LoadFromBytes(Bytes16(0) + Bytes16(2) + format2 + Format0({{4, 5, 6}}));
    EXPECT_EQ(Pairs(kern), "4 5 6");
    // Format 0 of version 1: nothing.
    kern.LoadFromBytes(Bytes16(0) + Bytes16(1) + Format0({{4, 5, 6}}, 1));
    EXPECT_EQ(kern.Count(), 0);
    // A second format 0 subtable is skipped.
    kern.LoadFromBytes(Bytes16(0) + Bytes16(2) + Format0({{4, 5, 6}}) + Format0({{7, 8, 9}}));
    EXPECT_EQ(Pairs(kern), "4 5 6");
    // A wrong searchRange is reported, and every pair still read.
    kern.LoadFromBytes(Bytes16(0) + Bytes16(1) + Format0({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 0, 999));
    EXPECT_EQ(kern.Count(), 3);
    // A truncated table reads zeros for what is missing, and fails nothing.
    QByteArray cut = Bytes16(0) + Bytes16(1) + Format0({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    cut.chop(9);
    kern.LoadFromBytes(cut);
    EXPECT_EQ(Pairs(kern), "0 0 0\n1 1 1\n2 0 0");
}

// A class subtable (format 2): left class values are row offsets from the subtable's
// start (the array's offset included), right ones column offsets; every glyph pair of a
// non-zero cell becomes a pair. A left glyph whose row lies before the array, or a cell
// past the subtable's end, kerns nothing.
QByteArray Format2()
{
    QByteArray b = Bytes16(4) + Bytes16(14) + Bytes16(26) + Bytes16(34);  // rowWidth, left, right, array
    b += Bytes16(10) + Bytes16(4) + Bytes16(34) + Bytes16(38) + Bytes16(0) + Bytes16(200);  // glyphs 10..13
    b += Bytes16(20) + Bytes16(2) + Bytes16(0) + Bytes16(2);                                // glyphs 20, 21
    b += Bytes16(static_cast<uint16_t>(-50)) + Bytes16(0) + Bytes16(30) + Bytes16(static_cast<uint16_t>(-20));
    return Bytes16(0) + Bytes16(6 + b.size()) + Bytes16(0x0201) + b;
}

TEST(TableKern, ClassSubtablesSpreadIntoPairs)
{
    TTableKern kern;
    kern.LoadFromBytes(Bytes16(0) + Bytes16(1) + Format2());
    EXPECT_EQ(Pairs(kern), "10 20 -50\n11 20 30\n11 21 -20");
    // With a format 0 subtable before it, both give their pairs.
    kern.LoadFromBytes(Bytes16(0) + Bytes16(2) + Format0({{4, 5, 6}}) + Format2());
    EXPECT_EQ(Pairs(kern), "4 5 6\n10 20 -50\n11 20 30\n11 21 -20");
    // Cut inside its array: the cells still there are read.
    QByteArray cut = Bytes16(0) + Bytes16(1) + Format2();
    cut.chop(4);
    kern.LoadFromBytes(cut);
    EXPECT_EQ(Pairs(kern), "10 20 -50");
    // Written back as format 0, the pairs read the same.
    kern.LoadFromBytes(Bytes16(0) + Bytes16(1) + Format2());
    TTableKern back;
    back.LoadFromBytes(kern.SavedBytes());
    EXPECT_EQ(Pairs(back), Pairs(kern));
    // A class table of 65,535 glyphs on each side, every cell the same: the pairs stop at
    // the table's bound.
    QByteArray wide = Bytes16(2) + Bytes16(14) + Bytes16(14) + Bytes16(14);
    wide += Bytes16(0) + Bytes16(0xFFFF);
    for (int g = 0; g < 0xFFFF; ++g) wide += Bytes16(g % 2 ? 14 : 0);
    TTableKern big;
    big.LoadFromBytes(Bytes16(0) + Bytes16(1) + Bytes16(0) + Bytes16(0xFFFF) + Bytes16(0x0201) + wide);
    EXPECT_EQ(big.Count(), TTableKern::kMaxPairs);
}

TEST(TableKern, AtMost65535Pairs)
{
    TTableKern kern;
    for (int i = 0; i < 65536; ++i) kern.AddKerningPairNew(static_cast<uint16_t>(i >> 8), static_cast<uint16_t>(i), 1);
    EXPECT_EQ(kern.Count(), 65535);
    EXPECT_EQ(kern.KerningPairIndex(255, 255), -1);
    try {
        kern.Get(65535);
        FAIL() << "no exception";
    } catch (const EListError&) {
    }
    const QByteArray b = kern.SavedBytes();
    EXPECT_EQ(b.size(), 18 + 6 * 65535);
    TTableKern back;
    back.LoadFromBytes(b);
    EXPECT_EQ(back.Count(), 65535);
}

TEST(TableKern, PairExchange)
{
    TTableKern kern;
    kern.AddKerningPairNew(1, 2, -3);
    kern.AddKerningPairNew(4, 5, 6);
    kern.AddKerningPairNew(2, 7, 8);
    TMemoryStream s;
    kern.SaveKerningPairsToStream(s, {2});
    EXPECT_EQ(s.Bytes().toHex(), "0002" "000200070008" "00010002fffd");
    TTableKern other;
    s.SetPosition(0);
    other.LoadKerningPairsFromStream(s);
    EXPECT_EQ(Pairs(other), "2 7 8\n1 2 -3");
    TMemoryStream none;
    kern.SaveKerningPairsToStream(none, {});
    EXPECT_EQ(none.Bytes().toHex(), "0000");
    // A count the bytes cannot hold raises rather than adding pairs of zeros.
    TMemoryStream cut(QByteArray::fromHex("0002" "000200070008"));
    EXPECT_THROW(other.LoadKerningPairsFromStream(cut), EReadError);
}

// DejaVu Sans' pairs as fontTools reads them, by glyph index.
const char* kPairs = R"(
from fontTools.ttLib import TTFont
f = TTFont(path)
t = f['kern'].kernTables[0]
print('\n'.join('%d %d %d' % (f.getGlyphID(l), f.getGlyphID(r), v) for (l, r), v in sorted(t.kernTable.items(), key=lambda x: (f.getGlyphID(x[0][0]), f.getGlyphID(x[0][1])))))
)";

TEST(TableKern, DejaVuSansPairsAsFontToolsReadsThem)
{
    sfnt::TFontFile font;
    ASSERT_TRUE(sfnt::ReadFontFile(sfnt::DejaVuSans(), font));
    ASSERT_TRUE(font.Tables.contains("kern"));
    TTableKern kern;
    kern.LoadFromBytes(font.Tables["kern"]);
    EXPECT_GT(kern.Count(), 1000);
    QString theirs;
    ASSERT_TRUE(sfnt::FontTools(sfnt::WriteFontFile(font), kPairs, theirs)) << theirs.toStdString();
    EXPECT_EQ(Pairs(kern).toStdString(), theirs.toStdString());
    // Written back: the same bytes.
    EXPECT_EQ(kern.SavedBytes().toHex(), font.Tables["kern"].toHex());
}

} // namespace
} // namespace vellumite
