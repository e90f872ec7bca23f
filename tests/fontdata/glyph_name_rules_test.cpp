// Unique and valid glyph names over plain name lists.
#include <gtest/gtest.h>

#include <QStringList>

#include "fontdata/glyph_name_rules.h"
#include "support/qstring_printer.h"

using namespace vellumite;

namespace {

// The names of a font's glyphs; the glyph being named is at aSelf.
TGlyphNameTaken TakenIn(const QStringList& aNames, int aSelf) {
    // The lambda holds its own copy of the names, because callers pass temporary lists that may be
    // gone when it is called.
    return [aNames, aSelf](const QString& aName, bool aOthersOnly) {
        // With aOthersOnly set, the glyph's own entry is passed over, so a glyph may keep a name
        // that nobody else has. Without it, its own name counts as taken too. The comparison
        // respects case.
        for (int i = 0; i < aNames.size(); ++i)
            if (aNames[i] == aName && !(aOthersOnly && i == aSelf)) return true;
        return false;
    };
}

} // namespace

TEST(GlyphNameRules, UniqueGlyphNameNumbersTakenNames) {
    // A taken name that ends in a dot and three digits counts on from that number: a.005 becomes
    // a.006, or a.007 if that is taken. Endings such as .1, .10 and .000 do not count as numbers
    // and get .001 added. An empty name becomes Glyph with the glyph's index in at least three
    // digits.
    struct Case {
        QStringList names;
        int self;
        QString name;
        QString expected;
    } cases[] = {
        {{"a", "a"}, 1, "a", "a.001"},
        {{"a", "a", "a.001"}, 1, "a", "a.002"},
        {{"a.005", "a.005"}, 0, "a.005", "a.006"},
        {{"a.005", "a.005", "a.006"}, 0, "a.005", "a.007"},
        {{"x.1", "x.1"}, 1, "x.1", "x.1.001"},
        {{"x.10", "b"}, 1, "x.10", "x.10.001"},
        {{"a.000", "b"}, 1, "a.000", "a.000.001"},
        {{"b", "a"}, 1, "a", "a"},              // only the glyph itself has it
        {{"b", "c"}, 1, "a", "a"},              // nobody has it
        {{"A", "b"}, 1, "a", "a"},              // case-sensitive
        {{"a", "b", "c", "d", "e", "f", "g", "h"}, 7, "", "Glyph.007"},
        {{"Glyph.007", "b", "c", "d", "e", "f", "g", "h"}, 7, "", "Glyph.008"},
        {{"Glyph.1234"}, 0, "", "Glyph.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UniqueGlyphName(c.name, c.self, TakenIn(c.names, c.self)), c.expected)
            << c.names.join(u',').toStdString() << " " << c.name.toStdString();
    // An index of four digits is written in full; three is the minimum width, not a limit.
    EXPECT_EQ(UniqueGlyphName("", 1234, TakenIn({}, 0)), "Glyph.1234");
}

TEST(GlyphNameRules, UniqueGlyphNameSkipsTheGlyphsOwnNumberedName) {
    // Glyph 1 is named a.001 and asks for a, which glyph 0 has: a.001 is its own name
    // but counts as taken, so the answer moves on.
    const QStringList names = {"a", "a.001"};
    EXPECT_EQ(UniqueGlyphName("a", 1, TakenIn(names, 1)), "a.002");
}

TEST(GlyphNameRules, ValidNamesKeepPostScriptCharactersOnly) {
    // Characters that are not allowed are removed, not replaced. If nothing is left, as with the
    // two brackets or the accented letter, the glyph gets a numbered Glyph name.
    const QStringList names =
        ValidGlyphNames({{"a b(c)", false}, {"((", false}, {QString::fromUtf8("é"), true}, {"x{y}%z/", true}});
    EXPECT_EQ(names, (QStringList{"abc", "Glyph.001", "Glyph.002", "xyz"}));
}

TEST(GlyphNameRules, MappedGlyphsKeepTheirNamesFirst) {
    // The flag says whether the glyph is mapped. Mapped glyphs are named first, so the second one
    // keeps "a" although it comes later, and the first has to take a number. The result stays in
    // the order of the input.
    EXPECT_EQ(ValidGlyphNames({{"a", false}, {"a", true}}), (QStringList{"a.1", "a"}));
    // The mapped glyphs take "a", "a.1" and "a.1.1" in turn, the last because its own name a.1 is
    // gone by then. The unmapped one comes at the end and finds a.2 free.
    EXPECT_EQ(ValidGlyphNames({{"a", true}, {"a", true}, {"a", false}, {"a.1", true}}),
              (QStringList{"a", "a.1", "a.2", "a.1.1"}));
    EXPECT_EQ(ValidGlyphNames({{"B", false}, {"b", false}}), (QStringList{"B", "b"}));
    // Names are cleaned before they are compared, so two different inputs can collide and the
    // later one is numbered.
    EXPECT_EQ(ValidGlyphNames({{"a b", true}, {"ab", true}}), (QStringList{"ab", "ab.1"}));
    EXPECT_EQ(ValidGlyphNames({}), QStringList{});
}

TEST(GlyphNameRules, ValidPostScriptNames) {
    const QStringList names = {".notdef", "space", ".notdef", "x", "y", "z"};
    // The two lists run in parallel by index. An empty production name gets an underscore and a
    // number, and a repeated one gets a number after a dot.
    const QStringList production = {"_notdef", "space", "_notdef", "", "A", "A"};
    EXPECT_EQ(ValidPostScriptNames(names, production, false, false),
              (QStringList{".notdef", "space", "_notdef", "_1", "A", "A.1"}));
    // Without a first .notdef nothing keeps that name.
    EXPECT_EQ(ValidPostScriptNames({"a", ".notdef"}, {"uni0061", "_notdef"}, false, false),
              (QStringList{"uni0061", ".notdef"}));
    // Symbol fonts keep their own names, made valid.
    EXPECT_EQ(ValidPostScriptNames({".notdef", "my glyph", "1st", ""}, {"x", "x", "x", "x"}, true, false),
              (QStringList{".notdef", "my_glyph", "_1st", "_1"}));
    // CFF names keep PostScript characters only.
    EXPECT_EQ(ValidPostScriptNames({"a", "b"}, {"a(1)", "[]"}, false, true), (QStringList{"a1", "_1"}));
    // The empty names take _1 and _2 as they come, so the third glyph loses the name it asked for
    // and becomes _1.1.
    EXPECT_EQ(ValidPostScriptNames({"a", "b", "c"}, {"", "", "_1"}, false, false),
              (QStringList{"_1", "_2", "_1.1"}));
}

TEST(GlyphNameRules, CodepointNamePairLines) {
    // Left out are the control character, the private-use code points, the empty name and names
    // that merely spell out their own code point, such as uni0041. With a suffix, as in
    // uni0042.alt, the name says more than the number and stays.
    const QStringList lines = CodepointGlyphNamePairLines({{0x0009, "tab"},
                                                           {0x0020, "space"},
                                                           {0x0041, "uni0041"},
                                                           {0x0042, "uni0042.alt"},
                                                           {0x00E9, "eacute"},
                                                           {0xE000, "private"},
                                                           {0xF8FF, "apple"},
                                                           {0xF900, "uniF900"},
                                                           {0xFB01, "fi"},
                                                           {0x1F600, "uni1F600"},
                                                           {0x1F601, "grin"},
                                                           {0x0043, ""}});
    EXPECT_EQ(lines, (QStringList{"0020;space", "0042;uni0042.alt", "00E9;eacute", "FB01;fi", "1F601;grin"}));
}

TEST(GlyphNameRules, UniqueNameListCountsOn) {
    TUniqueNameList u;
    EXPECT_EQ(u.ForceUniqueName("a"), "a");
    u.Add("a.1");
    // Both "a" and "a.1" are taken, so the count goes on to 2. The name handed out is stored at
    // once, which is why the same request gives a.3 next.
    EXPECT_EQ(u.ForceUniqueName("a"), "a.2");
    EXPECT_EQ(u.ForceUniqueName("a"), "a.3");
    EXPECT_TRUE(u.Contains("a.3"));
    // One name was added directly and three were handed out, and they all count.
    EXPECT_EQ(u.Count(), 4);
}
