/*
 * Tests a list of code points that is read from text, printed back, sorted and freed of
 * duplicates. How numbers are read and printed depends on a value format shared by the whole
 * program, so tests that rely on it set it through ValueFormatScope. ParseCharacters returns an
 * error text, TryAssignCharactersEx a bool, and AssignCharactersEx raises; the table test runs the
 * same input through all three and expects them to agree. ToLogString shows the entries in decimal
 * and in list order, whatever the format.
 */
#include <gtest/gtest.h>

#include "fontdata/character_selection.h"
#include "foundation/value_format.h"

using namespace vellumite;

namespace {
// Sets a value format for one test and restores the starting one.
class ValueFormatScope {
public:
    // The old format is fetched in the initializer, before the body replaces it.
    explicit ValueFormatScope(TValueFormat f) : fOld(GetValueFormat()) { SetValueFormat(f); }
    ~ValueFormatScope() { SetValueFormat(fOld); }

private:
    TValueFormat fOld;
};
} // namespace

TEST(CharacterSelection, ParseAndPrintTable) {
    struct Case { TValueFormat format; QString text; QString items; QString error; };
    // Entries read before an error stay in the list: "65,;" fails at the semicolon but keeps 65. A
    // blank after a single number already ends the item, so a comma behind it is unexpected, while
    // after a range such as "65-66 , 70" it is accepted.
    const Case cases[] = {
        {vfDecimal, "65-67, 70", "65 | 66 | 67 | 70 | ", ""},
        {vfHexDollar, "$41-$43,$45", "65 | 66 | 67 | 69 | ", ""},
        {vfHexDollar, "0x41", "65 | ", ""},
        {vfDecimal, "A", "", "Unexpected content [A]."},
        {vfHexPlain, "A", "10 | ", ""},
        {vfDecimal, "65,", "65 | ", "Unexpected end of content [65,]."},
        {vfDecimal, "70-65", "", "Invalid end of range [70-65]."},
        {vfHexDollar, "$D800", "", "Invalid code-point [$D800]."},
        {vfDecimal, "65;66", "", "Unexpected character [;] near [65;66]."},
        {vfDecimal, "65 66  67", "65 | 66 | 67 | ", ""},
        {vfDecimal, "  65 , 66  ", "65 | ", "Unexpected character [,] near [, 66]."},
        {vfDecimal, "65-66 , 70", "65 | 66 | 70 | ", ""},
        {vfDecimal, "65-66,", "65 | 66 | ", "Unexpected end of content [65-66,]."},
        {vfDecimal, "65-x", "", "Unexpected character [x] near [65-x]."},
        {vfDecimal, "65-", "", "Unexpected content [65-]."},
        {vfDecimal, "1114112", "", "Invalid code-point [1114112]."},
        {vfDecimal, "65,;", "65 | ", "Unexpected character [;] near [;]."},
        {vfDecimal, "1,2,3,4,5,6,7,8,9x", "1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | ", "Unexpected character [x] near [9x]."},
        {vfDecimal, "12345678901234567890;", "", "Unexpected character [;] near [1234567890123456]."},
        {vfDecimal, "", "", ""},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so no format carries over to the next.
        ValueFormatScope scope(c.format);
        TCharacterSelection s;
        EXPECT_EQ(s.ParseCharacters(c.text), c.error) << c.text.toStdString();
        EXPECT_EQ(s.ToLogString(), c.items) << c.text.toStdString();
        EXPECT_EQ(s.TryAssignCharactersEx(c.text), c.error.isEmpty());
        if (c.error.isEmpty()) {
            EXPECT_NO_THROW(s.AssignCharactersEx(c.text));
        } else {
            try {
                s.AssignCharactersEx(c.text);
                ADD_FAILURE() << c.text.toStdString();
            } catch (const ECharacterSelectionException& e) {
                EXPECT_EQ(e.Message(), c.error);
            }
        }
    }
}

TEST(CharacterSelection, ContextIsAtMostSixteenCharacters) {
    ValueFormatScope scope(vfDecimal);
    TCharacterSelection s;
    // The text is cut to 16 characters: "65;" and thirteen of the sixes.
    EXPECT_EQ(s.ParseCharacters("65;6666666666666666666"), "Unexpected character [;] near [65;6666666666666].");
}

TEST(CharacterSelection, CompactTextForm) {
    ValueFormatScope scope(vfDecimal);
    TCharacterSelection s{65, 66, 67, 70};
    EXPECT_EQ(s.ToStringEx(), "65-67, 70");
    // Two neighbours are enough for a range.
    EXPECT_EQ(TCharacterSelection({65, 66}).ToStringEx(), "65-66");
    // Ranges are formed from entries that follow each other in the list, so 70 stays in front.
    EXPECT_EQ(TCharacterSelection({70, 65, 66}).ToStringEx(), "70, 65-66");  // not sorted first
    EXPECT_EQ(TCharacterSelection().ToStringEx(), "");
    // The scope above still restores the format from before the test, not vfDecimal.
    SetValueFormat(vfHexDollar);
    EXPECT_EQ(TCharacterSelection({65, 66, 0x1F600}).ToStringEx(), "$41-$42, $1F600");
    // What is printed parses back to the same list.
    TCharacterSelection back;
    back.AssignCharactersEx("$41-$42, $1F600");
    EXPECT_EQ(back.ToLogString(), "65 | 66 | 128512 | ");
}

TEST(CharacterSelection, FromPlainText) {
    TCharacterSelection s;
    s.AssignStringEx("A B");
    EXPECT_EQ(s.ToLogString(), "65 | 66 | ");
    s.AssignStringEx(QStringLiteral("\U0001F600\tA\nA"));
    // The new text replaces the old entries. The surrogate pair becomes one entry, 0x1F600 or
    // 128512; tab and line break are skipped, and the repeated A is kept.
    EXPECT_EQ(s.ToLogString(), "128512 | 65 | 65 | ");
}

TEST(CharacterSelection, SortingAndDuplicates) {
    TCharacterSelection s{5, 3, 5, 3};
    // The result is the number of entries removed, not of those left; both happen to be 2 here,
    // but the single entry below gives 0.
    EXPECT_EQ(s.SortAndRemoveDuplicates(), 2);
    EXPECT_EQ(s.ToLogString(), "3 | 5 | ");
    TCharacterSelection r{5, 3, 5, 3};
    // Without sorting, the first occurrence of a value keeps its place.
    EXPECT_EQ(r.RemoveDuplicates(), 2);
    EXPECT_EQ(r.ToLogString(), "5 | 3 | ");
    TCharacterSelection one{1};
    EXPECT_EQ(one.RemoveDuplicates(), 0);
    EXPECT_EQ(one.SortAndRemoveDuplicates(), 0);

    TCharacterSelection a{3, 1, 2}, b{2, 3, 1};
    // The comparison ignores order by sorting both lists in place, so the original order of a and
    // b is lost afterwards.
    EXPECT_TRUE(a.MatchesEx(b));
    EXPECT_EQ(a.ToLogString(), "1 | 2 | 3 | ");
    EXPECT_EQ(b.ToLogString(), "1 | 2 | 3 | ");
}

TEST(CharacterSelection, DisplayText) {
    // With the flag set, 0xF041 is shown as the character 0x41, while 0x41 itself gives no text.
    EXPECT_EQ(CodepointToDisplayText(0xF041, true), "A");
    EXPECT_EQ(CodepointToDisplayText(0x41, true), "");
    EXPECT_EQ(CodepointToDisplayText(-1, false), " ");
    EXPECT_EQ(CodepointToDisplayText(0x41, false), "A");
    const QString emoji = CodepointToDisplayText(0x1F600, false);
    // QString counts UTF-16 units, and a code point above 0xFFFF takes two.
    EXPECT_EQ(emoji.size(), 2);
    EXPECT_EQ(emoji, QStringLiteral("\U0001F600"));
}

// A range repeated over and over would expand to hundreds of millions of entries:
// the parse stops at one entry per code point with an error.
TEST(CharacterSelection, ExpansionIsCapped) {
    ValueFormatScope scope(vfDecimal);
    TCharacterSelection all;
    // The dollar sign marks hex even under vfDecimal. The full range fills the list exactly to the
    // cap, which is still allowed.
    EXPECT_EQ(all.ParseCharacters("$0-$10FFFF"), "");
    EXPECT_EQ(all.Count(), TCharacterSelection::kMaxSelectionCount);

    QString text;
    for (int i = 0; i < 400; ++i) text += QStringLiteral("$0-$10FFFF,");
    TCharacterSelection s;
    // The first copy of the range uses up the cap, so the second is refused. The context is the
    // first 16 characters of the text: 11 for one copy with its comma and 5 of the next.
    EXPECT_EQ(s.ParseCharacters(text), "Too many characters [$0-$10FFFF,$0-$1].");
    EXPECT_EQ(s.Count(), TCharacterSelection::kMaxSelectionCount);
    EXPECT_FALSE(s.TryAssignCharactersEx(text));
    EXPECT_LE(s.Count(), TCharacterSelection::kMaxSelectionCount);

    // A single value past the cap is refused as well.
    TCharacterSelection t;
    EXPECT_EQ(t.ParseCharacters("$0-$10FFFF, 65"), "Too many characters [65].");
}
