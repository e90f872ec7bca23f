/*
 * Checks the table of Unicode characters: parsing its semicolon-separated lines, finding entries
 * by code point or name, and composing, decomposing and reordering sequences. Most tests read one
 * shared table loaded from the installed UnicodeData.txt; short texts fed through a memory stream
 * cover malformed, repeated and cyclic entries. The expected values rest on several markers for
 * "nothing", namely null, -1, 0 and the empty string, which callers must keep apart.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <set>
#include <vector>

#include "fontdata/unicode_names.h"
#include "platform/streams.h"

using namespace vellumite;

namespace {

const char* const kNamesUnicodeData = "/usr/share/unicode/UnicodeData.txt";

// The character table of the real Debian file, loaded once for all tests.
const TUnicodeNames& RealNames() {
    // The table is never freed, so the references and entry pointers handed out stay valid until
    // the process ends.
    static TUnicodeNames* names = [] {
        auto* n = new TUnicodeNames;
        // If the file is missing this throws, the static stays uninitialised, and the next call
        // tries again.
        n->LoadFromFile(QString::fromLatin1(kNamesUnicodeData));
        return n;
    }();
    return *names;
}

// Builds a table from lines in the UnicodeData.txt format. The caller owns the result and must
// keep it alive while using entry pointers taken from it.
std::unique_ptr<TUnicodeNames> FromText(const char* text) {
    auto names = std::make_unique<TUnicodeNames>();
    TMemoryStream stream{QByteArray(text)};
    names->LoadFromStream(stream);
    return names;
}

} // namespace

TEST(UnicodeNames, LatinCapitalA) {
    const TUnicodeMapping* a = RealNames().GetUnicodeCodePointInfo(0x41);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->UnicodeName, "LATIN CAPITAL LETTER A");
    EXPECT_EQ(a->GeneralCategory, gcUppercaseLetter);
    EXPECT_EQ(a->CanonicalCombiningClass, 0);
    EXPECT_EQ(a->BidiClass, bcLeftToRight);
    EXPECT_EQ(a->DecompositionType, dtNone);
    EXPECT_EQ(a->DecompositionMapping1, 0);
    EXPECT_EQ(a->DecompositionMapping2, 0);
    // No case mapping is -1, whereas the decomposition fields above use 0 for none.
    EXPECT_EQ(a->UppercaseMapping, -1);
    EXPECT_EQ(a->LowercaseMapping, 0x61);
    EXPECT_TRUE(a->RequiresPositiveAW());
    EXPECT_FALSE(a->IsLowerCase());
}

TEST(UnicodeNames, ControlNamesCarryTheirOldName) {
    // The name field of a control is just <control>; the old name from a later field is added in
    // brackets to tell controls apart.
    EXPECT_EQ(RealNames().GetUnicode(0), "<control> [NULL]");
    EXPECT_TRUE(RealNames().GetUnicodeCodePointInfo(0)->IsControl());
    EXPECT_EQ(RealNames().GetUnicode(-1), "");
}

TEST(UnicodeNames, RangesAreNotExpanded) {
    const TUnicodeMapping* first = RealNames().GetUnicodeCodePointInfo(0x4E00);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->UnicodeName.contains(">"));
    EXPECT_EQ(first->UnicodeName, "<CJK Ideograph, First>");
    // Only the two ends of a range have entries. A null result inside one therefore does not mean
    // that the code point is unassigned.
    EXPECT_EQ(RealNames().GetUnicodeCodePointInfo(0x4E01), nullptr);
    EXPECT_EQ(RealNames().GetUnicodeCodePointInfo(0xAC01), nullptr);
    const TUnicodeMapping* last = RealNames().GetUnicodeCodePointInfo(0x9FFF);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->UnicodeName, "<CJK Ideograph, Last>");
}

TEST(UnicodeNames, SortedByCodePoint) {
    const TUnicodeNames& n = RealNames();
    ASSERT_GT(n.Count(), 30000);
    // Strictly ascending, so the real file holds no code point twice.
    for (int i = 1; i < n.Count(); ++i)
        ASSERT_LT(n.Items(i - 1)->UnicodeValue, n.Items(i)->UnicodeValue);
}

// Every code point finds the entry with its value (the first of equal ones), or none,
// also after the table is loaded anew.
TEST(UnicodeNames, EveryCodePointFindsItsEntry) {
    const TUnicodeNames& n = RealNames();
    std::vector<const TUnicodeMapping*> expected(0x110000, nullptr);
    // A repeated value would overwrite the earlier entry here, while the lookup returns the first.
    // The two agree because the real table has no repeats.
    for (int i = 0; i < n.Count(); ++i) expected[static_cast<size_t>(n.Items(i)->UnicodeValue)] = n.Items(i);
    for (int32_t cp = 0; cp < 0x110000; ++cp)
        ASSERT_EQ(n.GetUnicodeCodePointInfo(cp), expected[static_cast<size_t>(cp)]) << cp;
    EXPECT_EQ(n.GetUnicodeCodePointInfo(-5), nullptr);
    EXPECT_EQ(n.GetUnicodeCodePointInfo(0x110000), nullptr);

    TUnicodeNames table;
    TMemoryStream first{QByteArray("0042;SECOND B;Lu;0;L;;;;;N;;;;;\n"
                                   "0041;FIRST A;Lu;0;L;;;;;N;;;;;\n"
                                   "0041;SECOND A;Lu;0;L;;;;;N;;;;;\n")};
    // The lines arrive out of order and U+0041 comes twice. Sorting has to keep equal values in
    // file order, or SECOND A could be found instead.
    table.LoadFromStream(first);
    EXPECT_EQ(table.GetUnicodeCodePointInfo(0x41)->UnicodeName, "FIRST A");
    EXPECT_EQ(table.GetUnicodeCodePointInfo(0x42)->UnicodeName, "SECOND B");
    TMemoryStream second{QByteArray("0043;C;Lu;0;L;;;;;N;;;;;\n")};
    // Loading replaces the old content, so anything the lookup keeps for speed must be rebuilt
    // with it; otherwise U+0041 would still be found.
    table.LoadFromStream(second);
    EXPECT_EQ(table.GetUnicodeCodePointInfo(0x41), nullptr);
    EXPECT_EQ(table.GetUnicodeCodePointInfo(0x43)->UnicodeName, "C");
}

TEST(UnicodeNames, CanonicalDecompositions) {
    const TCanonical* aring = RealNames().Canonicals().ByCodePoint(0xC5);
    ASSERT_NE(aring, nullptr);
    EXPECT_EQ(aring->Mappings().ToArray(), (std::vector<int32_t>{0x41, 0x30A}));
    const TCanonical* angstrom = RealNames().Canonicals().ByCodePoint(0x212B);
    ASSERT_NE(angstrom, nullptr);
    // The mapping is followed to its end: U+212B leads to U+00C5, which leads to U+0041 and
    // U+030A. A -1 stays behind as a last element, so the count is 3 and not 2.
    EXPECT_EQ(angstrom->Mappings().ToArray(), (std::vector<int32_t>{0x41, 0x30A, -1}));
    // Longest first: the three-point decomposition of U+01FA wins over U+00C5.
    const TCanonical* found = RealNames().Canonicals().Find({0x41, 0x30A, 0x301});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->UnicodeValue(), 0x1FA);
    const TCanonicals& c = RealNames().Canonicals();
    // Neighbours may have equal counts, but a shorter mapping never comes before a longer one.
    for (int i = 1; i < c.Count(); ++i)
        ASSERT_GE(c.Items(i - 1)->Mappings().Count(), c.Items(i)->Mappings().Count());
}

// Canonical composition agrees with the Unicode normalization data: every two-character
// canonical decomposition composes back unless DerivedNormalizationProps.txt lists its
// character as a full composition exclusion (script-specific exclusions, singletons,
// decompositions that start with a combining mark).
TEST(UnicodeNames, CompositionFollowsTheFullCompositionExclusions) {
    QFile file(QStringLiteral("/usr/share/unicode/DerivedNormalizationProps.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "see scripts/test-tools.txt";
    std::set<int32_t> excluded;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.left(raw.indexOf('#')).trimmed();
        const QList<QByteArray> fields = line.split(';');
        if (fields.size() < 2 || fields[1].trimmed() != "Full_Composition_Exclusion") continue;
        // Splitting at the dots turns 0958..095F into three parts with an empty one in the middle,
        // so first and last are the two ends. A single code point gives one part that serves as
        // both.
        const QList<QByteArray> range = fields[0].trimmed().split('.');
        const int32_t first = range.first().toInt(nullptr, 16);
        const int32_t last = range.last().toInt(nullptr, 16);
        for (int32_t c = first; c <= last; ++c) excluded.insert(c);
    }
    // Guards against a file that parsed to almost nothing, which would make every pair below look
    // composable.
    ASSERT_GT(excluded.size(), 1000u);
    const TUnicodeNames& names = RealNames();
    int pairs = 0, composed = 0;
    for (int i = 0; i < names.Count(); ++i) {
        const int32_t c = names.Items(i)->UnicodeValue;
        int32_t first = 0, second = 0;
        // A second value of 0 marks a singleton, which maps to one character and has no pair to
        // put together.
        if (!names.CanonicalPair(c, first, second) || second == 0) continue;
        ++pairs;
        const bool composes = excluded.count(c) == 0;
        composed += composes;
        // An excluded character still decomposes, but composing its pair must give -1.
        EXPECT_EQ(names.Compose(first, second), composes ? c : -1) << std::hex << c;
    }
    // The lower bounds keep the loop from passing without having tested anything.
    EXPECT_GT(pairs, 900);
    EXPECT_GT(composed, 800);
    int32_t first = 0, second = 0;
    ASSERT_TRUE(names.CanonicalPair(0x212B, first, second));  // a singleton
    EXPECT_EQ(first, 0xC5);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(names.CanonicalPair(0x41, first, second));
    // Longer sequences compose step by step: A and ring give U+00C5, and that with the acute gives
    // U+01FA. The order of the arguments counts, so the ring before the A gives nothing.
    EXPECT_EQ(names.Compose(0x41, 0x30A), 0xC5);
    EXPECT_EQ(names.Compose(0xC5, 0x301), 0x1FA);
    EXPECT_EQ(names.Compose(0x30A, 0x41), -1);
}

TEST(UnicodeNames, LineFields) {
    const auto n = FromText(
        "# a comment line\n"
        "2067;RIGHT-TO-LEFT ISOLATE;Cf;0;RLI;;;;;N;;;;;\n"
        "00B2;SUPERSCRIPT TWO;No;0;EN;<super> 0032;;2;2;N;SUPERSCRIPT DIGIT TWO;;;;\n"
        "FB4F;HEBREW LIGATURE ALEF LAMED;Lo;0;R;<compat> 05D0 05DC;;;;N;;;;;\n"
        "0301;COMBINING ACUTE ACCENT;Mn;230;NSM;;;;;N;NON-SPACING ACUTE;;;;\n"
        "0041;A;Xx;abc;QQ;;;;;N;;;;0061;\n"
        "ZZZZ;BROKEN;Lu;0;L;;;;;N;;;;;\n"
        "0042;SELF;Lu;0;L;0042 0301;;;;N;;;;;\n");
    // Eight lines leave six entries: the comment and the line with the unreadable code point are
    // dropped, while lines with other bad fields are kept.
    ASSERT_EQ(n->Count(), 6);
    EXPECT_EQ(n->GetUnicodeCodePointInfo(0x2067)->BidiClass, bcRightToLeftIsolate);
    const TUnicodeMapping* sup = n->GetUnicodeCodePointInfo(0xB2);
    EXPECT_EQ(sup->DecompositionType, dtSuperscript);
    // The <super> tag sets the type, but its target 0032 is not stored. The <compat> entry below
    // does keep its two code points.
    EXPECT_EQ(sup->DecompositionMapping1, 0);
    const TUnicodeMapping* lig = n->GetUnicodeCodePointInfo(0xFB4F);
    EXPECT_EQ(lig->DecompositionType, dtCompatibility);
    EXPECT_EQ(lig->DecompositionMapping1, 0x5D0);
    EXPECT_EQ(lig->DecompositionMapping2, 0x5DC);
    // Unused places behind a stored decomposition hold -1, unlike the 0 of a character that has
    // none.
    EXPECT_EQ(lig->DecompositionMapping3, -1);
    EXPECT_EQ(lig->DecompositionMapping4, -1);
    EXPECT_TRUE(n->GetUnicodeCodePointInfo(0x301)->RequiresZeroAW());
    const TUnicodeMapping* odd = n->GetUnicodeCodePointInfo(0x41);
    // Each unreadable field falls back on its own: category Xx to unassigned, class abc to -1,
    // direction QQ to unknown. The lowercase mapping further along the same line is still read.
    EXPECT_EQ(odd->GeneralCategory, gcUnassigned);
    EXPECT_EQ(odd->BidiClass, bcUnknown);
    EXPECT_EQ(odd->CanonicalCombiningClass, -1);
    EXPECT_EQ(odd->LowercaseMapping, 0x61);
    // A decomposition that starts with the character itself stores nothing.
    EXPECT_EQ(n->GetUnicodeCodePointInfo(0x42)->DecompositionMapping1, 0);
}

TEST(UnicodeNames, CyclicDecompositionsEnd) {
    const auto n = FromText("0100;X;Lu;0;L;0101 0301;;;;N;;;;;\n"
                                     "0101;Y;Lu;0;L;0100 0301;;;;N;;;;;\n");
    ASSERT_EQ(n->Canonicals().Count(), 2);
    // Each character expands into the other plus an accent, so following the mappings would never
    // finish by itself. The expansion has to be cut off, and 40 is the most this test allows.
    EXPECT_LE(n->Canonicals().Items(0)->Mappings().Count(), 40);
}

TEST(UnicodeNames, CategoryTable) {
    EXPECT_EQ(GeneralCategoryFromAbbreviation("Lu"), gcUppercaseLetter);
    EXPECT_EQ(GeneralCategoryFromAbbreviation("Cn"), gcUnassigned);
    // Abbreviations are case-sensitive. An unknown one gives the same result as a real "Cn", so
    // callers cannot tell them apart.
    EXPECT_EQ(GeneralCategoryFromAbbreviation("lu"), gcUnassigned);
    EXPECT_EQ(GeneralCategoryFromAbbreviation("Zl"), gcLineSeparator);
    EXPECT_EQ(GeneralCategoryDescription(gcLineSeparator), "U+2028 LINE SEPARATOR only");
    // A value that is no category must give an empty text, not a read outside the descriptions.
    EXPECT_EQ(GeneralCategoryDescription(TGeneralCategory(30)), "");
    EXPECT_EQ(RealNames().GetCharacterGeneralCategory(0x41, false), "an uppercase letter");
    EXPECT_EQ(RealNames().GetCharacterGeneralCategory(0x41, true), "");
}

TEST(UnicodeNames, Descriptions) {
    EXPECT_EQ(RealNames().GetCharacterDescription(0x41, false), "Latin capital letter A");
    // With true as the second argument the character is taken from a symbol font and 0xF000 is
    // removed: 0xF041 becomes 0x41. For 0xF080 the answer is the Euro sign, which is 0x80 in
    // Windows-1252, and not the control U+0080.
    EXPECT_EQ(RealNames().GetCharacterDescription(0xF041, true), "Latin capital letter A");
    EXPECT_EQ(RealNames().GetCharacterDescription(0xF080, true), "Euro sign");
    EXPECT_EQ(RealNames().GetCharacterDescription(0x0378, false), "");
    EXPECT_EQ(RealNames().GetCharacterDescription(-5, false), "");
}

TEST(UnicodeNames, SearchPartOfName) {
    const TUnicodeNames& n = RealNames();
    // A start of -1 searches from the beginning. The three flags act, in order, as case-sensitive,
    // whole name and wrap around, as the next calls show by changing them.
    EXPECT_EQ(n.SearchPartOfName("latin capital letter a", -1, false, true, false), 0x41);
    EXPECT_EQ(n.SearchPartOfName("latin capital letter a", -1, true, true, false), -1);
    EXPECT_EQ(n.SearchPartOfName("CAPITAL LETTER B", 0x41, false, false, false), 0x42);
    // The search begins behind the start value, so U+0041 is reached from 0x42 only by wrapping.
    EXPECT_EQ(n.SearchPartOfName("LATIN CAPITAL LETTER A", 0x42, false, true, true), 0x41);
    // The start entry itself is not reported even after wrapping. Longer names that merely contain
    // the text do not count either, since the whole name must match.
    EXPECT_EQ(n.SearchPartOfName("LATIN CAPITAL LETTER A", 0x41, false, true, true), -1);
    TUnicodeNames empty;
    EXPECT_EQ(empty.SearchPartOfName("A", -1, false, false, false), -1);
}

TEST(UnicodeNames, CanonicalOrdering) {
    // acute (230) before cedilla (202) are swapped; a base never moves.
    TIntegerList list{0x41, 0x301, 0x327};
    SortByCombiningClass(list, &RealNames());
    EXPECT_EQ(list.ToArray(), (std::vector<int32_t>{0x41, 0x327, 0x301}));
    TIntegerList blocked{0x301, 0x41, 0x327};
    // U+0041 has class 0 and separates the two marks, so they are not compared although 230 stands
    // before 202.
    SortByCombiningClass(blocked, &RealNames());
    EXPECT_EQ(blocked.ToArray(), (std::vector<int32_t>{0x301, 0x41, 0x327}));
}

TEST(UnicodeNames, ArabicMarkReordering) {
    TIntegerList list{0x628, 0x64E, 0x651, 0x654};
    ReorderArabicMarks(list, &RealNames());
    // Behind the base comes first the modifier mark U+0654, then the shadda U+0651, then the vowel
    // U+064E.
    EXPECT_EQ(list.ToArray(), (std::vector<int32_t>{0x628, 0x654, 0x651, 0x64E}));
    TIntegerList shaddas{0x628, 0x64E, 0x651, 0x650, 0x651};
    MoveShaddaFirst(shaddas, &RealNames());
    // Both shaddas move to the very front, even past the base U+0628, and the rest keep their
    // order. A caller that wants the base to stay first must pass the marks without it.
    EXPECT_EQ(shaddas.ToArray(), (std::vector<int32_t>{0x651, 0x651, 0x628, 0x64E, 0x650}));
    TIntegerList empty;
    // An empty list is an error here and not a no-op, so callers have to check the length first.
    EXPECT_THROW(ReorderArabicMarks(empty, &RealNames()), EArgumentOutOfRangeException);
    EXPECT_TRUE(IsModifierCombiningMark(0x8F3));
    EXPECT_FALSE(IsModifierCombiningMark(0x651));
}

TEST(UnicodeNames, BlankCodepoints) {
    // Blank covers more than spaces: controls, the non-breaking hyphen, a variation selector, the
    // Hangul filler and the replacement character count as well.
    for (int32_t c : {0x20, 0x00, 0x7F, 0xA0, 0x2011, 0xFE0F, 0x200B, 0x3164, 0xFFFD, 0x2063})
        EXPECT_TRUE(IsBlankCodepoint(c)) << std::hex << c;
    // Near neighbours of blank ones: the ordinary hyphen U+2010 beside U+2011, and U+FE10 right
    // behind the variation selector U+FE0F.
    for (int32_t c : {0x41, 0x2010, 0x2064 + 1, 0xFE10})
        EXPECT_FALSE(IsBlankCodepoint(c)) << std::hex << c;
}

TEST(UnicodeNames, MissingFileRaises) {
    TUnicodeNames n;
    // The names are required data, so a missing file raises an error instead of leaving an empty
    // table.
    EXPECT_THROW(n.LoadFromFile("/nonexistent/UnicodeData.txt"), EFOpenError);
}
