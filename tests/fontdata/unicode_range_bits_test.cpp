// The OS/2 Unicode range words computed from a set of mapped code points.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "fontdata/unicode_range_bits.h"
#include "support/python_reference.h"

using namespace vellumite;

namespace {

// A font reduced to its sorted code points, some of them marked undefined; control
// characters never count, as in the font document.
class TCodepointSet : public TCharacterRangeCounter {
public:
    TCodepointSet() = default;
    TCodepointSet(std::initializer_list<int32_t> aCodepoints) {
        for (int32_t cp : aCodepoints) Add(cp);
    }
    void Add(int32_t aCodepoint, bool aUndefined = false) { fCodepoints[aCodepoint] = aUndefined; }
    void AddRange(int32_t aFirst, int32_t aLast) {
        for (int32_t cp = aFirst; cp <= aLast; ++cp) Add(cp);
    }
    int32_t CharacterRangeCount(int32_t aStart, int32_t aEnd) const override {
        int32_t count = 0;
        for (auto it = fCodepoints.lower_bound(std::max(aStart, 0x20)); it != fCodepoints.end() && it->first <= aEnd;
             ++it)
            if (!it->second) ++count;
        return count;
    }
    const std::map<int32_t, bool>& Codepoints() const { return fCodepoints; }

private:
    std::map<int32_t, bool> fCodepoints;
};

std::set<int32_t> SetBits(const TUnicodeRanges& aRanges) {
    std::set<int32_t> bits;
    for (int32_t bit = 0; bit < 128; ++bit)
        if (UnicodeRangeBit(aRanges, bit)) bits.insert(bit);
    return bits;
}

std::set<int32_t> Bits(const TCodepointSet& aFont) { return SetBits(CalculatedUnicodeRanges(aFont, 4)); }

QString BitList(const std::set<int32_t>& aBits) {
    QStringList parts;
    for (int32_t bit : aBits) parts << QString::number(bit);
    return parts.join(u' ');
}

} // namespace

TEST(UnicodeRangeBits, OneLatinCapitalSetsOnlyBasicLatin) {
    const TUnicodeRanges ranges = CalculatedUnicodeRanges(TCodepointSet{0x41}, 4);
    EXPECT_EQ(ranges.Range1, 1u);
    EXPECT_EQ(ranges.Range2, 0u);
    EXPECT_EQ(ranges.Range3, 0u);
    EXPECT_EQ(ranges.Range4, 0u);
}

TEST(UnicodeRangeBits, BasicLatinAndLatin1CountPrintableCharactersOnly) {
    // DEL and the C1 controls lie outside the tested blocks; controls never count.
    EXPECT_EQ(Bits(TCodepointSet{0x7F}), std::set<int32_t>{});
    EXPECT_EQ(Bits(TCodepointSet{0x00, 0x09, 0x0D, 0x1F}), std::set<int32_t>{});
    EXPECT_EQ(Bits(TCodepointSet{0x80, 0x9F}), std::set<int32_t>{});
    EXPECT_EQ(Bits(TCodepointSet{0xA0}), std::set<int32_t>{1});
    EXPECT_EQ(Bits(TCodepointSet{0x20}), std::set<int32_t>{0});
    EXPECT_EQ(Bits(TCodepointSet{0x7E}), std::set<int32_t>{0});
}

TEST(UnicodeRangeBits, OnePercentOfTheIdeographsDecidesBit59) {
    TCodepointSet font;
    font.AddRange(0x4E00, 0x4E00 + 208);
    EXPECT_EQ(font.CharacterRangeCount(0x4E00, 0x9FFF), 209);
    EXPECT_FALSE(UnicodeRangeBit(CalculatedUnicodeRanges(font, 4), 59));
    font.Add(0x9FFF);
    EXPECT_TRUE(UnicodeRangeBit(CalculatedUnicodeRanges(font, 4), 59));
    EXPECT_EQ(Bits(font), std::set<int32_t>{59});
}

TEST(UnicodeRangeBits, BlocksOfOneBitAreNotAdded) {
    // 200 ideographs and one tenth of Extension A: neither block reaches one per cent
    // (210 and 66), though together they would.
    TCodepointSet font;
    font.AddRange(0x4E00, 0x4E00 + 199);
    font.AddRange(0x3400, 0x3400 + 64);
    EXPECT_FALSE(UnicodeRangeBit(CalculatedUnicodeRanges(font, 4), 59));
    // One Kangxi radical is a whole per cent of its 224 code points.
    font.Add(0x2F00);
    font.Add(0x2F01);
    EXPECT_FALSE(UnicodeRangeBit(CalculatedUnicodeRanges(font, 4), 59));
    font.Add(0x2F02);
    EXPECT_TRUE(UnicodeRangeBit(CalculatedUnicodeRanges(font, 4), 59));
}

TEST(UnicodeRangeBits, OneCharacterIsEnoughForSupplementaryAndPrivateUse) {
    EXPECT_EQ(Bits(TCodepointSet{0x1F600}), std::set<int32_t>{57});
    EXPECT_EQ(Bits(TCodepointSet{0xE000}), std::set<int32_t>{60});
    EXPECT_EQ(Bits(TCodepointSet{0xF8FF}), std::set<int32_t>{60});
    EXPECT_EQ(Bits(TCodepointSet{0xF0000}), (std::set<int32_t>{57, 90}));
    EXPECT_EQ(Bits(TCodepointSet{0x10FFFD}), (std::set<int32_t>{57, 90}));
    // A block of 2,048 code points in the BMP needs 21.
    TCodepointSet cuneiform;
    cuneiform.AddRange(0x12000, 0x12009);
    EXPECT_EQ(Bits(cuneiform), std::set<int32_t>{57});
    cuneiform.AddRange(0x1200A, 0x1200A);
    EXPECT_EQ(Bits(cuneiform), (std::set<int32_t>{57, 110}));
}

TEST(UnicodeRangeBits, MathematicalOperatorsNeedGreek) {
    TCodepointSet font;
    font.AddRange(0x2200, 0x22FF);
    EXPECT_EQ(Bits(font), std::set<int32_t>{});
    font.AddRange(0x0391, 0x03A9);
    EXPECT_EQ(Bits(font), (std::set<int32_t>{7, 38}));
}

TEST(UnicodeRangeBits, UndefinedCharactersNeverMakeABlockSupported) {
    TCodepointSet font;
    font.Add(0x0531, true);
    font.Add(0x0532, true);
    EXPECT_EQ(Bits(font), std::set<int32_t>{});
    font.Add(0x0533);
    EXPECT_EQ(Bits(font), std::set<int32_t>{10});
}

TEST(UnicodeRangeBits, AnEmptyFontSetsNothing) {
    EXPECT_EQ(CalculatedUnicodeRanges(TCodepointSet{}, 4), TUnicodeRanges{});
    EXPECT_EQ(CalculatedUnicodeRanges(TCodepointSet{}, 1), TUnicodeRanges{});
}

TEST(UnicodeRangeBits, OlderVersionsKeepTheirOwnAssignments) {
    // Coptic needs two characters, Tibetan three.
    TCodepointSet font{0x41, 0x2C80, 0x2C81, 0x0F40, 0x0F41, 0x0F42, 0x10330, 0x2C00};
    EXPECT_EQ(Bits(font), (std::set<int32_t>{0, 8, 57, 70, 86, 97}));
    EXPECT_EQ(SetBits(CalculatedUnicodeRanges(font, 3)), (std::set<int32_t>{0, 57, 70, 86}));
    EXPECT_EQ(SetBits(CalculatedUnicodeRanges(font, 2)), (std::set<int32_t>{0, 57, 70}));
    EXPECT_EQ(SetBits(CalculatedUnicodeRanges(font, 1)), (std::set<int32_t>{0, 57}));
    EXPECT_EQ(CalculatedUnicodeRange(font, 0, 4), 0u);
    EXPECT_EQ(CalculatedUnicodeRange(font, 5, 4), 0u);
}

TEST(UnicodeRangeBits, SupportThresholdIsOnePercentInDoubles) {
    EXPECT_TRUE(SupportsCharacterCount(1, 0x20, 0x7E));
    EXPECT_FALSE(SupportsCharacterCount(0, 0x20, 0x7E));
    EXPECT_TRUE(SupportsCharacterCount(1, 0, 99));     // exactly 100 code points
    EXPECT_FALSE(SupportsCharacterCount(1, 0, 100));   // 101 need 1.01
    EXPECT_TRUE(SupportsCharacterCount(2, 0, 100));
    EXPECT_FALSE(SupportsCharacterCount(209, 0x4E00, 0x9FFF));
    EXPECT_TRUE(SupportsCharacterCount(210, 0x4E00, 0x9FFF));
    EXPECT_FALSE(SupportsCharacterCount(0x10FFFF / 100, 0, 0x10FFFF));  // no overflow
}

// Every block of the table against fontTools' table of the same OS/2 version. The
// only differences are ours on purpose: bits 0 and 1 test printable characters only,
// bit 57 tests the code points above the BMP (the table names the surrogates) and
// bit 90 takes the private use planes to their last code point.
TEST(UnicodeRangeBits, BlocksMatchFontTools) {
    QString out;
    ASSERT_TRUE(RunPython(QStringLiteral("from fontTools.ttLib.tables import O_S_2f_2 as o\n"
                                         "for bit, blocks in enumerate(o.OS2_UNICODE_RANGES):\n"
                                         "    for name, (a, b) in blocks:\n"
                                         "        print('%d %X %X' % (bit, a, b))\n"),
                          out))
        << out.toStdString();
    std::set<std::tuple<int32_t, int32_t, int32_t>> theirs;
    for (const QString& line : out.split(u'\n')) {
        const QStringList f = line.split(u' ');
        ASSERT_EQ(f.size(), 3);
        theirs.insert({f[0].toInt(), f[1].toInt(nullptr, 16), f[2].toInt(nullptr, 16)});
    }
    std::set<std::tuple<int32_t, int32_t, int32_t>> ours;
    for (const TUnicodeRangeBlock& b : UnicodeRangeBlocks()) ours.insert({b.Bit, b.First, b.Last});
    const std::set<std::tuple<int32_t, int32_t, int32_t>> onlyOurs = {
        {0, 0x20, 0x7E}, {1, 0xA0, 0xFF}, {57, 0x10000, 0x10FFFF}, {90, 0xF0000, 0xFFFFF}, {90, 0x100000, 0x10FFFF}};
    const std::set<std::tuple<int32_t, int32_t, int32_t>> onlyTheirs = {
        {0, 0x0, 0x7F}, {1, 0x80, 0xFF}, {57, 0xD800, 0xDFFF}, {90, 0xF0000, 0xFFFFD}, {90, 0x100000, 0x10FFFD}};
    std::set<std::tuple<int32_t, int32_t, int32_t>> a, b;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::inserter(a, a.end()));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::inserter(b, b.end()));
    EXPECT_EQ(a, onlyOurs);
    EXPECT_EQ(b, onlyTheirs);
    EXPECT_EQ(ours.size(), theirs.size());
}

// Real fonts against fontTools' recalcUnicodeRanges, which sets a bit for a single
// character of any of its blocks. On a font whose blocks are complete (every block
// fontTools finds a character of is filled, by fontTools' own table) the two agree
// on every bit. On the font as it is, they differ only on bits whose every block the
// font covers below one per cent.
TEST(UnicodeRangeBits, CompleteBlocksMatchFontToolsOnRealFonts) {
    const QStringList fonts = {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                               QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"),
                               QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf")};
    int checked = 0;
    for (const QString& path : fonts) {
        if (!QFile::exists(path)) continue;
        ++checked;
        const QString program = QStringLiteral(
            "import sys\n"
            "from fontTools.ttLib import TTFont\n"
            "from fontTools.ttLib.tables import O_S_2f_2 as o\n"
            "f = TTFont(sys.argv[1])\n"
            "cps = set()\n"
            "for t in f['cmap'].tables:\n"
            "    if t.isUnicode(): cps.update(t.cmap.keys())\n"
            "full = set(cps)\n"
            "for bit, blocks in enumerate(o.OS2_UNICODE_RANGES):\n"
            "    if bit == 57: continue\n"
            "    for name, (a, b) in blocks:\n"
            "        if any(a <= c <= b for c in cps): full.update(range(a, b + 1))\n"
            "print(' '.join('%X' % c for c in sorted(cps)))\n"
            "print(' '.join(str(b) for b in sorted(o.intersectUnicodeRanges(cps))))\n"
            "print(' '.join('%X' % c for c in sorted(full)))\n"
            "print(' '.join(str(b) for b in sorted(o.intersectUnicodeRanges(full))))\n");
        const TPythonRun run = RunPythonProgram(program, {path});
        ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
        const QStringList lines = QString::fromUtf8(run.Output).split(u'\n');
        ASSERT_GE(lines.size(), 4);
        auto codepoints = [](const QString& line) {
            TCodepointSet set;
            for (const QString& s : line.split(u' ', Qt::SkipEmptyParts)) set.Add(s.toInt(nullptr, 16));
            return set;
        };
        auto bits = [](const QString& line) {
            std::set<int32_t> set;
            for (const QString& s : line.split(u' ', Qt::SkipEmptyParts)) set.insert(s.toInt());
            return set;
        };
        const TCodepointSet asIs = codepoints(lines[0]);
        const TCodepointSet complete = codepoints(lines[2]);
        ASSERT_GT(asIs.Codepoints().size(), 200u) << path.toStdString();

        EXPECT_EQ(BitList(Bits(complete)), BitList(bits(lines[3]))) << path.toStdString();

        const std::set<int32_t> ours = Bits(asIs);
        const std::set<int32_t> theirs = bits(lines[1]);
        for (int32_t bit : ours) EXPECT_TRUE(theirs.count(bit)) << path.toStdString() << " bit " << bit;
        for (int32_t bit : theirs) {
            if (ours.count(bit)) continue;
            // Every block of the bit is covered, but below one per cent.
            for (const TUnicodeRangeBlock& block : UnicodeRangeBlocks()) {
                if (block.Bit != bit) continue;
                const int32_t count = asIs.CharacterRangeCount(block.First, block.Last);
                EXPECT_LT(count * 100, block.Last - block.First + 1)
                    << path.toStdString() << " bit " << bit << " block " << std::hex << block.First;
            }
        }
    }
    if (checked == 0) GTEST_SKIP() << "no Debian fonts installed";
}
