// Glyph-name ranges: parsing a definition text into entries and joining entries
// back into compact text.
#include <gtest/gtest.h>

#include "support/names_fixture.h"
#include "fontdata/glyph_name_ranges.h"

using namespace vellumite;

TEST(GlyphNameRanges, ParseTable)
{
    // Both ends of a range need the same suffix and the same form, and the first must not lie
    // above the last. Decimal ends need equal length, so 08-11 works and 1-10 fails. Quoted text
    // is not read as a range, and a vertical bar stands for a hyphen inside a name. A tab does not
    // separate entries, though a line break does.
    struct Case {
        const char* text;
        bool result;
        QStringList entries;
    } cases[] = {
        {"uni0041-uni0043", true, {"uni0041", "uni0042", "uni0043"}},
        {"uni0041.sc-uni0043.sc", true, {"uni0041.sc", "uni0042.sc", "uni0043.sc"}},
        {"uni0041.sc-uni0043", false, {}},
        {"a-e", true, {"a", "b", "c", "d", "e"}},
        {"zero-three", true, {"zero", "one", "two", "three"}},
        {"08-11", true, {"08", "09", "10", "11"}},
        {"1-10", false, {}},
        {"uniD7FF-uniE000", false, {}},
        {"u10000-u10002", true, {"u10000", "u10001", "u10002"}},
        {"u0FFFE-u10001", true, {"u0FFFE", "u0FFFF", "u10000", "u10001"}},
        {"$0041-$0043", true, {"$0041", "$0042", "$0043"}},
        {"0x41-0x43", true, {"0x0041", "0x0042", "0x0043"}},
        {"x a-c y", true, {"x", "a", "b", "c", "y"}},
        {"a.sc-c.sc", true, {"a.sc", "b.sc", "c.sc"}},
        {"e-a", false, {}},
        {"a,b , c", true, {"a", "b", "c"}},
        {"\"a-cy\" \"b c\"", true, {"a-cy", "b c"}},
        {"a|cy", true, {"a-cy"}},
        {"a -", false, {}},
        {"\"open", true, {"open"}},
        {"a\bb\nc\rd", true, {"a", "b", "c", "d"}},
        {"a\tb", true, {"a\tb"}},
        {"f_i=f+i g", true, {"f_i=f+i", "g"}},
    };
    for (const Case& c : cases) {
        // The old entry has to disappear, since the parser clears the list before it fills it.
        QStringList list{"stale"};
        EXPECT_EQ(ParseGlyphNameRanges({QString::fromLatin1(c.text)}, list, true), c.result) << c.text;
        // After a failure the list is not compared, because it may hold entries read before the
        // bad range.
        if (c.result) {
            EXPECT_EQ(list, c.entries) << c.text;
        }
    }
}

TEST(GlyphNameRanges, FailedRangeKeepsEarlierEntries)
{
    QStringList list;
    // The second line fails because just one end has the suffix. A caller that gets false must not
    // take the list for empty.
    EXPECT_FALSE(ParseGlyphNameRanges({"x y", "a.sc-c"}, list, true));
    EXPECT_EQ(list, QStringList({"x", "y"}));
}

TEST(GlyphNameRanges, WithoutRangesEveryLineIsAnEntry)
{
    QStringList list;
    // With ranges switched off a hyphen is ordinary text. Lines are trimmed and blank ones
    // dropped, and the part before an equals sign is the key for finding repeats.
    EXPECT_TRUE(ParseGlyphNameRanges({" a-c ", "b", "", "a-c=x"}, list, false));
    EXPECT_EQ(list, QStringList({"a-c", "b"}));  // a-c=x repeats the key a-c
}

TEST(GlyphNameRanges, EntryLimit)
{
    QStringList list;
    EXPECT_TRUE(ParseGlyphNameRanges({"u10000-u1FFFF"}, list, true));
    // The range names 65,536 glyphs, but the list stops at 10,000 and the result is still true.
    // The last name is 0x10000 plus 9,999, which is 0x1270F.
    EXPECT_EQ(list.size(), kMaxGlyphNameRangeEntries);
    EXPECT_EQ(list.last(), "u1270F");
}

using GlyphNameRangesNormalized = vellumite::testing::GlyphListsFixture;

TEST_F(GlyphNameRangesNormalized, DuplicateGlyphsAreDropped)
{
    QStringList list;
    // Names count as equal when they mean the same glyph, and the first spelling stays. uni0041,
    // 65 and 0x41 all repeat A, uni0042.sc repeats B.sc, and of the final range only the last two
    // names are new.
    EXPECT_TRUE(ParseGlyphNameRanges({"A uni0041 65 0x41 B.sc uni0042.sc uni0041-uni0043"}, list, true));
    EXPECT_EQ(list, QStringList({"A", "B.sc", "uni0042", "uni0043"}));
    EXPECT_TRUE(ParseGlyphNameRanges({"uniE000 uE000"}, list, true));
    EXPECT_EQ(list, QStringList({"uniE000"}));
}

TEST(GlyphNameRanges, JoinTable)
{
    // A run needs three names to become a range, so "a b" stays as it is. Names with a space, a
    // quote or a hyphen are put in quotes, with inner quotes doubled; without them the parser
    // would split the name or read a range.
    struct Case {
        QStringList entries;
        const char* text;
    } cases[] = {
        {{"a", "b", "c", "x"}, "a-c x"},
        {{"a", "b"}, "a b"},
        {{"uni0041", "uni0042", "uni0043", "uni0045"}, "uni0041-uni0043 uni0045"},
        {{"zero", "one", "two"}, "zero-two"},
        {{"08", "09", "10"}, "08-10"},
        {{"a b", "c"}, "\"a b\" c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a-cy", "f_i=f+i"}, "\"a-cy\" f_i=f+i"},
        {{"a", "c", "d"}, "a c d"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinGlyphNameRanges(c.entries), QString::fromLatin1(c.text)) << c.text;
}

TEST(GlyphNameRanges, JoinedTextParsesBack)
{
    // The name a-cy follows a real run on purpose: unquoted, it would come back as a range instead
    // of one entry.
    const QStringList entries{"a", "b", "c", "a-cy", "u10000", "u10001", "u10002", "x.sc", "y.sc", "z.sc"};
    const QString text = JoinGlyphNameRanges(entries);
    EXPECT_EQ(text, "a-c \"a-cy\" u10000-u10002 x.sc-z.sc");
    QStringList back;
    EXPECT_TRUE(ParseGlyphNameRanges({text}, back, true));
    EXPECT_EQ(back, entries);
}

TEST(GlyphNameRanges, Helpers)
{
    EXPECT_EQ(DigitName('0'), "zero");
    EXPECT_EQ(DigitName('9'), "nine");
    EXPECT_EQ(DigitName('a'), "");
    // The result is the character '7', not the number 7; a word that does not match exactly gives
    // -1.
    EXPECT_EQ(DigitFromName("seven"), '7');
    EXPECT_EQ(DigitFromName("Seven"), -1);
    QString before, after, suffix;
    // The text is cut after three characters, and the suffix begins at the first dot, so a second
    // dot stays inside it.
    SplitGlyphNameAt("uni0041.sc.alt", 3, before, after, suffix);
    EXPECT_EQ(before, "uni");
    EXPECT_EQ(after, "0041");
    EXPECT_EQ(suffix, ".sc.alt");
    EXPECT_TRUE(IsValidCodeRange(0, 0xD7FF, false));
    // Both ends are valid by themselves, but the surrogates lie between them, so the range is
    // refused.
    EXPECT_FALSE(IsValidCodeRange(0xD7FF, 0xE000, true));
    EXPECT_FALSE(IsValidCodeRange(0x41, 0x10000, false));
    EXPECT_TRUE(IsValidCodeRange(0xE000, 0x10000, true));
    EXPECT_FALSE(IsValidCodeRange(0x41, 0x10000, true));
    EXPECT_FALSE(IsValidCodeRange(5, 4, true));
    EXPECT_FALSE(IsValidCodeRange(-1, 4, true));
    TLoopInfo info;
    ParseGlyphNameRange(info, "u10000", "u10002");
    EXPECT_EQ(info.vLoopType, ltHex);
    EXPECT_EQ(info.vLength, 5);
    EXPECT_EQ(info.vBefore, "u");
}

// Joining reads each name of a run once: 10,000 names of one run, and runs whose
// hexadecimal digits grow from four to five mid-way, give their ranges.
TEST(GlyphNameRanges, JoinLongRuns)
{
    QStringList names;
    // Upper-casing the whole text also changes the prefix, which is then put back in lower case.
    // The last name is 0x4E00 plus 9,999, or 0x750F.
    for (int i = 0; i < kMaxGlyphNameRangeEntries; ++i)
        names << QStringLiteral("uni%1").arg(0x4E00 + i, 4, 16, QLatin1Char('0')).toUpper().replace("UNI", "uni");
    EXPECT_EQ(JoinGlyphNameRanges(names), "uni4E00-uni750F");

    QStringList grows;
    // Three values have four digits and three have five, so either side is just long enough for a
    // range of its own.
    for (int v = 0xFFFD; v <= 0x10002; ++v)
        grows << QStringLiteral("u%1").arg(v, 4, 16, QLatin1Char('0')).toUpper().replace("U", "u");
    // u0FFFD-u10002 would print u0FFFD with five digits: the run ends before the digits grow.
    EXPECT_EQ(JoinGlyphNameRanges(grows), "uFFFD-uFFFF u10000-u10002");

    QStringList back;
    EXPECT_TRUE(ParseGlyphNameRanges({JoinGlyphNameRanges(names)}, back, true));
    EXPECT_EQ(back, names);
}
