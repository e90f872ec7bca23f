/*
 * Checks the script-specific rules that shaping relies on, mostly with tables of inputs and
 * expected answers. Combining marks are fed one by one to a checker for their script, which counts
 * them by class and then says whether the combination is valid. A sweep over whole Unicode blocks
 * compares the marks being counted with the character data. The remaining tests cover the joining
 * form of a letter between its neighbours and the word positions in which Latin positional
 * features apply.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fontdata/script_shaping_rules.h"
#include "fontdata/unicode_names.h"
#include "support/character_data.h"

using namespace vellumite;

namespace {
// Tells whether these marks may sit together on one base. The script must have a checker: for
// others, such as "latn", the lookup returns null and the call below would go through it.
bool ValidAfter(const char* aScript, const std::vector<int32_t>& aMarks)
{
    auto checker = InvalidCombiningMarksOfScript(TTag(aScript));
    checker->Reset();
    for (int32_t m : aMarks) checker->AddMark(m);
    return checker->IsValid();
}
} // namespace

TEST(ScriptShapingRules, MarkCombinations)
{
    struct Case {
        const char* script;
        std::vector<int32_t> marks;
        bool valid;
    };
    // Validity comes from counting per class, not from the number of marks: seven Arabic marks
    // pass because no two of them conflict, while a second shadda fails at once. Marks that belong
    // to no class may repeat freely.
    const Case cases[] = {
        {"arab", {0x064E}, true},
        {"arab", {0x064E, 0x0650}, false},         // fatha and kasra: DIAC1 with DIAC2
        {"arab", {0x0651, 0x0651}, false},         // two shaddas
        {"arab", {0x0651, 0x064E}, true},          // shadda and fatha
        {"arab", {0x064E, 0x0652}, false},         // two DIAC1 marks
        {"arab", {0x0610, 0x0610, 0x064E}, true},  // U+0610 is counted in no class
        {"arab", {0x0654, 0x0670, 0x0653, 0x06E3, 0x0659, 0x0651, 0x0650}, true},
        {"hebr", {0x05BC, 0x05B9}, true},
        {"hebr", {0x05BC, 0x05BC}, false},
        {"hebr", {0x05C1, 0x05C2}, false},
        {"hebr", {0x05B0, 0x05B0}, true},          // sheva is counted in no class
        {"thai", {0x0E48, 0x0E49}, false},         // two tone marks
        {"thai", {0x0E34, 0x0E48}, true},
        {"thai", {0x0E33, 0x0E33}, false},
        {"lao ", {0x0EB4, 0x0EC8}, true},
        {"lao ", {0x0EB8, 0x0EB9}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ValidAfter(c.script, c.marks), c.valid) << c.script << " " << std::hex << c.marks.front();
    EXPECT_EQ(InvalidCombiningMarksOfScript(TTag("latn")), nullptr);
    EXPECT_NE(InvalidCombiningMarksOfScript(TTag("lao")), nullptr) << "tags compare padded";

    // Uses the concrete type to read its counters. A new object already starts at zero, since one
    // mark of each kind gives exactly 1 without a Reset first.
    TInvalidCombiningMarksArabic arabic;
    arabic.AddMark(0x064E);
    arabic.AddMark(0x0650);
    EXPECT_EQ(arabic.CounterDIAC1, 1);
    EXPECT_EQ(arabic.CounterDIAC2, 1);
    arabic.Reset();
    EXPECT_TRUE(arabic.IsValid());
    EXPECT_EQ(arabic.CounterDIAC1 + arabic.CounterDIAC2, 0);
}

// Every code point of the class lists is a mark of its script (the Thai AM vowel is
// a letter), and is counted: twice on one base is invalid.
TEST(ScriptShapingRules, EveryListedMarkIsCounted)
{
    // The sweep looks up code points through GlobalUnicodeNames, so the data scope has to outlive
    // the loops.
    vellumite::testing::TCharacterDataScope scope;
    struct Script {
        const char* tag;
        int32_t first, last;
    };
    for (const Script& s : {Script{"arab", 0x0600, 0x06FF}, Script{"hebr", 0x0590, 0x05FF},
                            Script{"thai", 0x0E00, 0x0E7F}, Script{"lao ", 0x0E80, 0x0EFF}}) {
        int counted = 0;
        for (int32_t cp = s.first; cp <= s.last; ++cp) {
            // Doubling a code point shows whether it is counted: if two of them are still valid,
            // it belongs to no class and is skipped.
            if (ValidAfter(s.tag, {cp, cp})) continue;
            ++counted;
            const TUnicodeMapping* info = GlobalUnicodeNames->GetUnicodeCodePointInfo(cp);
            ASSERT_NE(info, nullptr) << std::hex << cp;
            if (cp != 0x0E33) {
                EXPECT_EQ(info->GeneralCategory, gcNonspacingMark) << std::hex << cp;
            }
        }
        // Keeps the sweep from passing when a checker counts nothing and each code point is
        // skipped.
        EXPECT_GT(counted, 3) << s.tag;
    }
}

TEST(ScriptShapingRules, JoiningForms)
{
    const auto U = OTJTUndefined, R = OTJTRightJoining, Lj = OTJTLeftJoining, D = OTJTDualJoining,
               C = OTJTJoinCausing, N = OTJTNonJoining, T = OTJTTransparent;
    struct Case {
        TOpenTypeJoiningTypes self, prev, next;
        TJoiningForm form;
    };
    // The columns are the letter itself, the one before and the one after. A letter connects
    // backwards only if the previous one joins forwards: right-joining after dual-joining is
    // final, but after another right-joining letter it is isolated. Non-joining letters are
    // isolated, whereas transparent and undefined ones have no form at all.
    const Case cases[] = {
        {R, D, D, jfFina}, {R, R, D, jfIsol}, {R, U, U, jfIsol},
        {Lj, U, D, jfInit}, {Lj, D, Lj, jfIsol},
        {D, D, D, jfMedi}, {D, Lj, R, jfMedi}, {D, C, C, jfMedi}, {D, D, N, jfFina},
        {D, N, D, jfInit}, {D, R, Lj, jfIsol}, {C, D, U, jfFina},
        {N, D, D, jfIsol}, {T, D, D, jfNone}, {U, D, D, jfNone},
    };
    for (const Case& c : cases) EXPECT_EQ(JoiningFormOf(c.self, c.prev, c.next), c.form) << int(c.self) << int(c.prev) << int(c.next);
    EXPECT_EQ(FormOfPositionalFeature(TTag("medi")), jfMedi);
    EXPECT_EQ(FormOfPositionalFeature(TTag("liga")), jfNone);
}

TEST(ScriptShapingRules, LatinWordForms)
{
    struct Case {
        const char* feature;
        TGeneralCategory category;
        bool starts, ends, allowed;
    };
    // Both flags matter: "init" needs a word start that isn't also the end, "fina" the reverse,
    // "medi" neither and "isol" both. The category has to be a letter as well, so a digit is
    // refused in a position that would otherwise suit "fina". A feature that isn't positional is
    // refused outright.
    const Case cases[] = {
        {"init", gcLowercaseLetter, true, false, true},  {"init", gcLowercaseLetter, true, true, false},
        {"medi", gcUppercaseLetter, false, false, true}, {"medi", gcOtherLetter, true, false, false},
        {"fina", gcLowercaseLetter, false, true, true},  {"fina", gcLowercaseLetter, true, true, false},
        {"isol", gcModifierLetter, true, true, true},    {"isol", gcTitlecaseLetter, false, true, false},
        {"fina", gcDecimalNumber, false, true, false},   {"isol", gcUnassigned, true, true, false},
        {"liga", gcLowercaseLetter, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LatinWordFormAllows(TTag(c.feature), c.category, c.starts, c.ends), c.allowed)
            << c.feature << " " << int(c.category) << c.starts << c.ends;
}
