/*
 * Checks the text helpers that make glyph, PostScript and file names valid, split style words and
 * number suffixes off names, cut lines into fields and classify code points. Several helpers
 * return their results through reference parameters or shorten the text they are given. In those
 * tests each call works on what the previous one left behind, so the order of the lines matters.
 */
#include <gtest/gtest.h>

#include "fontdata/font_data_types.h"

using namespace vellumite;

TEST(FontDataText, MakeValidGlyphName) {
    struct Case { QString in, out; };
    // A leading digit or period gets an underscore, except in names such as .notdef and .null.
    // Spaces become underscores and hyphens go, so "a b-c" gives "a_bc". The limit of 63
    // characters includes the added underscore: "9" and 70 x end as "_9" and 61 x.
    const Case cases[] = {
        {"1abc", "_1abc"}, {".alt", "_.alt"}, {"a b-c", "a_bc"}, {QStringLiteral("\u00E9"), ""}, {"", ""},
        {".notdef", ".notdef"}, {".null", ".null"}, {"nonmarkingreturn", "nonmarkingreturn"},
        {"A.sc_1", "A.sc_1"}, {QString(63, 'a'), QString(63, 'a')}, {QString(64, 'a'), QString(63, 'a')},
        {QString(70, 'x'), QString(70, 'x').left(63)}, {"9" + QString(70, 'x'), ("_9" + QString(70, 'x')).left(63)},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeValidGlyphName(c.in), c.out) << c.in.toStdString();
}

TEST(FontDataText, PostScriptAndFileNames) {
    // Hyphens inside the family go, so the one hyphen left separates family and style.
    EXPECT_EQ(MakePostScriptName("My-Font", "Bold Italic"), "MyFont-BoldItalic");
    EXPECT_EQ(MakePostScriptName("My Font", ""), "MyFont");
    EXPECT_EQ(FilterPostScriptName(QStringLiteral("a%(b)/<c>[d]{e}\u00E9 f~")), "abcdef~");
    EXPECT_EQ(FilterPostScriptName(QStringLiteral("uni00C1.sc")), "uni00C1.sc");
    EXPECT_EQ(FilterPostScriptName(QStringLiteral("ab c")), "abc");
    EXPECT_EQ(FilterPostScriptName(QString()), "");
    EXPECT_EQ(RemoveHyphens("a-b--c"), "abc");
    EXPECT_EQ(MakeValidFileName("a:b?.txt"), "ab.txt");
    // A name with nothing usable left falls back to "file", so the result is not empty.
    EXPECT_EQ(MakeValidFileName("  "), "file");
    EXPECT_EQ(MakeValidFileName(" \"x|y\" "), "xy");
    EXPECT_EQ(NormalizeNameSpaces("  a \t b  "), "a b");
    EXPECT_EQ(NormalizeNameSpaces(QStringLiteral("Caf\u00E9  Sans\n")), "Caf Sans");
    // The ampersands of the new entities are not escaped again: "<" gives "&lt;", not "&amp;lt;".
    EXPECT_EQ(XMLEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;");
}

TEST(FontDataText, StylesAndSuffixes) {
    struct Case { QString full; bool allowBold; QString family, style; };
    // The family keeps the space before the removed style words. Without allowBold, Bold stays in
    // the family, so "Sans Bold Italic" splits into "Sans Bold " and "Italic".
    const Case cases[] = {
        {"Sans Bold Italic", true, "Sans ", "Bold Italic"},
        {"Sans Bold Italic", false, "Sans Bold ", "Italic"},
        {"Sans Bold", true, "Sans ", "Bold"},
        {"Sans Bold", false, "Sans Bold", "Regular"},
        {"Sans", true, "Sans", "Regular"},
        {"Sans Regular", true, "Sans ", "Regular"},
        {"Sans italic", true, "Sans italic", "Regular"},  // case-sensitive
    };
    for (const Case& c : cases) {
        QString family, style;
        SplitStyleFromName(c.full, c.allowBold, family, style);
        EXPECT_EQ(family, c.family) << c.full.toStdString();
        EXPECT_EQ(style, c.style) << c.full.toStdString();
    }
    EXPECT_EQ(AddSubfamilyStyle("F", fsfsBoldItalic), "F Bold Italic");
    EXPECT_EQ(AddSubfamilyStyle("F", fsfsVariable), "F");
    EXPECT_EQ(WeightClassToName(950), "ExtraBlack");
    EXPECT_EQ(WeightClassToName(400), "Regular");
    EXPECT_EQ(WeightClassToName(450), "Regular");

    QString s = "name.sc";
    EXPECT_TRUE(RemoveTrailingText(s, ".sc"));
    EXPECT_EQ(s, "name");
    // This match is case-sensitive, while RemoveLeadingText below takes "UNI" for "uni". An empty
    // text counts as found.
    EXPECT_FALSE(RemoveTrailingText(s, "NAME"));
    EXPECT_TRUE(RemoveTrailingText(s, ""));
    EXPECT_EQ(RemoveLeadingText("uniABCD", "UNI"), "ABCD");
    EXPECT_EQ(RemoveLeadingText("abc", ""), "abc");
    EXPECT_EQ(RemoveLeadingText("ab", "abc"), "ab");

    QString base;
    int32_t number = 0;
    EXPECT_TRUE(SplitNumberSuffix("a.001", base, number));
    EXPECT_EQ(base, "a");
    EXPECT_EQ(number, 1);
    // The suffix is parsed to 0, but the result is true only for a positive number. A suffix that
    // is not a number sets -1, and a period must separate the base, which may itself be empty.
    EXPECT_FALSE(SplitNumberSuffix("a.000", base, number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(SplitNumberSuffix(".001", base, number));
    EXPECT_EQ(base, "");
    EXPECT_FALSE(SplitNumberSuffix("001", base, number));
    EXPECT_FALSE(SplitNumberSuffix("a.abc", base, number));
    EXPECT_EQ(number, -1);
    EXPECT_FALSE(SplitNumberSuffix("a_001", base, number));
}

TEST(FontDataText, Tokens) {
    QString line = "0041;A;;x";
    EXPECT_EQ(ExtractToken(line, ";"), "0041");
    // The call removes both the field and its separator from the line, so the two semicolons after
    // "A" yield an empty field next.
    EXPECT_EQ(line, "A;;x");
    EXPECT_EQ(ExtractField(line, ";"), "A");
    EXPECT_EQ(ExtractField(line, ";"), "");
    EXPECT_EQ(ExtractField(line, ";"), "x");
    EXPECT_EQ(line, "");
    // A used-up line gives the same empty text as an empty field, so the result alone cannot tell
    // a loop to stop.
    EXPECT_EQ(ExtractField(line, ";"), "");
    QString multi = "a -> b -> c";
    EXPECT_EQ(ExtractToken(multi, " -> "), "a");
    EXPECT_EQ(multi, "b -> c");

    // The starting texts show that a failed split clears both sides instead of leaving old values.
    // A successful one cuts at the first separator.
    QString left = "x", right = "y";
    EXPECT_TRUE(SplitAtText("key=value=more", "=", left, right));
    EXPECT_EQ(left, "key");
    EXPECT_EQ(right, "value=more");
    EXPECT_FALSE(SplitAtText("novalue", "=", left, right));
    EXPECT_TRUE(left.isEmpty() && right.isEmpty());
}

TEST(FontDataText, CodePoints) {
    EXPECT_TRUE(IsValidCodepoint(0));
    // IsValidCodepoint accepts the noncharacter U+FFFF but not surrogates. IsInvalidCodepoint also
    // rejects noncharacters such as U+1FFFE and U+FDD0, so the two are not exact opposites.
    EXPECT_TRUE(IsValidCodepoint(0xFFFF));
    EXPECT_FALSE(IsValidCodepoint(0xD800));
    EXPECT_FALSE(IsValidCodepoint(0x110000));
    EXPECT_FALSE(IsValidCodepoint(-1));
    EXPECT_TRUE(IsInvalidCodepoint(0x1FFFE));
    EXPECT_TRUE(IsInvalidCodepoint(0x10FFFF));
    EXPECT_TRUE(IsInvalidCodepoint(0xFDD0));
    EXPECT_TRUE(IsInvalidCodepoint(0xDFFF));
    EXPECT_TRUE(IsInvalidCodepoint(-5));
    EXPECT_FALSE(IsInvalidCodepoint(0xFFFD));
    // The noncharacter block ends at U+FDEF, so U+FDF0 is the first one past it.
    EXPECT_FALSE(IsInvalidCodepoint(0xFDF0));
    EXPECT_FALSE(IsExcludedCodepoint(0x41));
}
