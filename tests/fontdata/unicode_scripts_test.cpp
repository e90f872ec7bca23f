/*
 * Looks up scripts by code point in the machine's real Unicode Scripts.txt, and checks the parsing
 * rules on short lists held in memory. The table for the real data is loaded once and shared
 * read-only, while the line rules use a table of their own because they load it several times. A
 * lookup goes from code point to range to script tag, and the tag comes from the script name in
 * the data line. The last test checks that name-to-tag step directly, without a table.
 */
#include <gtest/gtest.h>

#include "fontdata/unicode_scripts.h"
#include "fontdata/opentype_script_tags.h"

using namespace vellumite;

namespace {
const TUnicodeScripts& RealScripts() {
    // The lambda runs at the first call, so the large file is parsed once for the tests that share
    // it. The object is never deleted and the returned reference stays valid until the process
    // ends.
    static TUnicodeScripts* scripts = [] {
        auto* s = new TUnicodeScripts;
        s->LoadFromFile("/usr/share/unicode/Scripts.txt");
        return s;
    }();
    return *scripts;
}
} // namespace

TEST(UnicodeScripts, ScriptOfACharacter) {
    struct Case { int32_t cp; const char* tag; const char* name; };
    // Hiragana and Katakana share the tag kana but keep their own names, so a name can't be worked
    // back from the tag. Tags shorter than four characters are filled with blanks, as in "yi  ".
    const Case cases[] = {
        {0x41, "latn", "Latin"},      {0x3B1, "grek", "Greek"},  {0x430, "cyrl", "Cyrillic"},
        {0x628, "arab", "Arabic"},    {0x915, "dev2", "Devanagari"}, {0x995, "bng2", "Bengali"},
        {0xB15, "orya", "Oriya"},     {0x4E00, "hani", "Han"},   {0x3042, "kana", "Hiragana"},
        {0x30A2, "kana", "Katakana"}, {0xA840, "phag", "Phags-Pa"}, {0x10300, "ital", "Old Italic"},
        {0x7C0, "nko ", "Nko"},       {0xA000, "yi  ", "Yi"},
    };
    for (const Case& c : cases) {
        const TUnicodeScript* r = RealScripts().GetScriptBlock(c.cp);
        // An assertion, not an expectation: the next lines read through r, and a null must end the
        // test first.
        ASSERT_NE(r, nullptr) << std::hex << c.cp;
        EXPECT_EQ(r->Script, TTag::Padded(c.tag)) << std::hex << c.cp;
        EXPECT_EQ(r->Name, c.name) << std::hex << c.cp;
    }
    EXPECT_EQ(RealScripts().GetScript(0x20), SCRIPT_COMMON);
    EXPECT_EQ(RealScripts().GetScript(0x301), SCRIPT_INHERITED);
    // SCRIPT_UNTAGGED means the range is known but its script has no tag here; SCRIPT_NONE means
    // no range holds the code point. 0x110000 lies one past the last Unicode code point, 0x10FFFF.
    EXPECT_EQ(RealScripts().GetScript(0x1400), SCRIPT_UNTAGGED);  // Canadian Aboriginal
    EXPECT_EQ(RealScripts().GetScript(0x0378), SCRIPT_NONE);                // unassigned
    EXPECT_EQ(RealScripts().GetScript(0x110000), SCRIPT_NONE);
    EXPECT_EQ(RealScripts().GetScript(-1), SCRIPT_NONE);
}

TEST(UnicodeScripts, SortedAndTagsCollected) {
    const TUnicodeScripts& s = RealScripts();
    ASSERT_GT(s.Count(), 1000);
    for (int i = 1; i < s.Count(); ++i) {
        ASSERT_LE(s.Items(i - 1)->StartCode, s.Items(i)->StartCode);
        ASSERT_LE(s.Items(i)->StartCode, s.Items(i)->EndCode);
    }
    // The tag list holds each value once, in the order first met: Common comes first.
    ASSERT_GT(s.Scripts().Count(), 100);
    EXPECT_EQ(s.Scripts().Items(0)->Script, SCRIPT_COMMON);
    for (int i = 0; i < s.Scripts().Count(); ++i)
        for (int j = i + 1; j < s.Scripts().Count(); ++j)
            ASSERT_NE(s.Scripts().Items(i)->Script, s.Scripts().Items(j)->Script);
}

TEST(UnicodeScripts, LineRules) {
    TUnicodeScripts s;
    // Of six lines three survive. The first is wholly a comment despite its semicolon, 0030..0020
    // runs backwards, and XYZ is not hexadecimal. A single code point becomes a range of one, so
    // 00AA gives 0xAA to 0xAA.
    s.LoadFromStrings({"# 0000..0010; Latin # a comment with ;",
                       "0041..005A    ; Latin # L&  [26] LATIN CAPITAL LETTER A..Z",
                       "00AA          ; Latin # Lo       FEMININE ORDINAL INDICATOR",
                       "0030..0020 ; Common",
                       "XYZ ; Common",
                       "0600 ; Old_Italic"});
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.Items(0)->StartCode, 0x41);
    EXPECT_EQ(s.Items(0)->EndCode, 0x5A);
    EXPECT_EQ(s.Items(0)->Name, "Latin");
    EXPECT_EQ(s.Items(1)->StartCode, 0xAA);
    EXPECT_EQ(s.Items(1)->EndCode, 0xAA);
    EXPECT_EQ(s.Items(2)->Name, "Old Italic");
    EXPECT_EQ(s.Items(2)->Script, TTag("ital"));
    // 0x60 falls in the gap between 0x5A and 0xAA. 0x10 would be found if the commented range
    // 0000..0010 had been taken.
    EXPECT_EQ(s.GetScript(0x60), SCRIPT_NONE);
    EXPECT_EQ(s.GetScript(0x10), SCRIPT_NONE);
    // A second load replaces the ranges; the tag list keeps both loads' tags once.
    s.LoadFromStrings({"0370..03FF; Greek", "0041..005A; Latin"});
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Items(0)->StartCode, 0x41);
    // Latin and Old Italic come from the first load and Greek from the second. The rejected Common
    // lines added no tag.
    EXPECT_EQ(s.Scripts().Count(), 3);
    s.LoadFromFile("/nonexistent/Scripts.txt");
    // A file that can't be opened raises nothing here but still empties the table, so the earlier
    // ranges are gone.
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.GetScript(0x41), SCRIPT_NONE);
}

TEST(ScriptTags, FromUnicodeScriptNames) {
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Old_Italic"), TTag("ital"));
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Bengali"), TTag("bng2"));
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Oriya"), TTag("orya"));
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Phags_Pa"), TTag("phag"));
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Nushu"), TTag("nshu"));
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Mandaic"), TTag("mand"));
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Common"), SCRIPT_COMMON);
    // A listed script without a tag and a name that is not listed give different results, and
    // callers can tell them apart.
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Cuneiform"), SCRIPT_UNTAGGED);
    EXPECT_EQ(ScriptTagFromUnicodeScriptName("Klingon"), SCRIPT_NONE);
    EXPECT_EQ(ScriptTagToDescription(TTag("kana")), "Hiragana");
    EXPECT_EQ(ScriptTagToDescription(TTag("zzzz")), "Unknown");
    EXPECT_EQ(ScriptTagToTrimmedString(TTag::Padded("yi")), "yi");
    EXPECT_TRUE(IsKnownScriptTag(TTag("DFLT")));
}
