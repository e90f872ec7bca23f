// Glyph names of code points and the glyph-name grammar.
#include <gtest/gtest.h>

#include "support/names_fixture.h"
#include "fontdata/complex_glyph_name.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/integer_list.h"

using namespace vellumite;
using vellumite::testing::GlyphListsFixture;

namespace {

std::vector<int32_t> Items(const TIntegerList& list)
{
    // Copying into a vector lets the test compare the whole list at once and print it on a
    // mismatch.
    std::vector<int32_t> r;
    for (int i = 0; i < list.Count(); ++i)
        r.push_back(list[i]);
    return r;
}

} // namespace

using CodepointNames = GlyphListsFixture;

TEST_F(CodepointNames, GlyphNameToCodepoints)
{
    // After "uni" come groups of four hex digits, after "u" one number of four to six digits.
    // Surrogates such as D800 are refused in both forms. Names with a suffix or an underscore are
    // not taken apart here, so "A.sc" and "f_f" fail.
    struct Case {
        const char* name;
        bool result;
        std::vector<int32_t> list;
    } cases[] = {
        {"uni00410042", true, {65, 66}},
        {"uni004", false, {}},
        {"u1F600", true, {0x1F600}},
        {"uD800", false, {}},
        {"uni0041D800", false, {65}},
        {"Omega", true, {0x2126}},       // the Adobe list
        {"a-cy", true, {0x430}},         // the production list
        {"  A  ", true, {0x41}},         // trimmed
        {"uni", false, {}},
        {"u12", false, {}},
        {"u10FFFFF", false, {}},
        {"u0041", true, {0x41}},          // "u" names of five, six and seven characters
        {"u1F600", true, {0x1F600}},
        {"u10FFFD", true, {0x10FFFD}},
        {"u110000", false, {}},           // seven characters, beyond the code space
        {"A.sc", false, {}},
        {"f_f", false, {}},
    };
    for (const Case& c : cases) {
        TIntegerList list;
        // The stale 999 proves that the list is emptied even when the name is refused. A refused
        // name can still leave something behind: "uni0041D800" returns false with 65 in the list,
        // so callers must go by the result.
        list.Add(999);
        EXPECT_EQ(GlyphNameToCodepoints(QString::fromLatin1(c.name), list), c.result) << c.name;
        EXPECT_EQ(Items(list), c.list) << c.name;
    }
    EXPECT_EQ(GlyphNameToCodepoint("uni0041"), 65);
    // A name for two code points has no single answer and gives -1, the same as an unknown name.
    EXPECT_EQ(GlyphNameToCodepoint("uni00410042"), -1);
    EXPECT_EQ(GlyphNameToCodepoint("nothing"), -1);
}

TEST_F(CodepointNames, DefaultAndFallbackNames)
{
    EXPECT_EQ(DefaultGlyphName(0), ".null");
    for (int cp : {9, 10, 13})
        EXPECT_EQ(DefaultGlyphName(cp), "nonmarkingreturn");
    EXPECT_EQ(DefaultGlyphName(0x41), "A");
    // U+E000 has no listed name, so the default is empty. GlyphNameForCodepoint then takes the
    // fallback, and only when that is empty too does it build "uE000". A listed name wins over any
    // fallback.
    EXPECT_EQ(DefaultGlyphName(0xE000), "");
    EXPECT_EQ(GlyphNameForCodepoint(0xE000, ""), "uE000");
    EXPECT_EQ(GlyphNameForCodepoint(0xE000, "fallback"), "fallback");
    EXPECT_EQ(GlyphNameForCodepoint(0x41, "fallback"), "A");
    EXPECT_EQ(GlyphNameForCodepoint(13, "x"), "nonmarkingreturn");
    EXPECT_EQ(AdobeGlyphListName(0x2126), "Omega");
    EXPECT_EQ(AdobeGlyphListCodepoint("Omega"), 0x2126);
    // The mapping runs one way: a name that is already the new one gives an empty result, not
    // itself.
    EXPECT_EQ(LegacyToNewGlyphName("Ohm"), "Omega");
    EXPECT_EQ(LegacyToNewGlyphName("Omega"), "");

    // This has to come last, as the checks above need both lists. Without them lookups answer with
    // an empty name or the fallback, and even code point 0 loses ".null".
    GlobalNewGlyphNames = nullptr;
    GlobalLegacyGlyphNames = nullptr;
    EXPECT_EQ(GlyphNameForCodepoint(0, "fb"), "fb");
    EXPECT_EQ(DefaultGlyphName(0x41), "");
    EXPECT_EQ(LegacyToNewGlyphName("Ohm"), "");
}

TEST(GlyphNameGrammar, ParseTable)
{
    // Suffixes are split off at the dots before the script is looked for, so the hyphen in
    // "a.ss01-alt" stays in the suffix. An empty suffix at the end is dropped, one in the middle
    // is kept, and so is an empty component as in "f__i".
    struct Case {
        const char* name;
        QStringList ligatures;
        const char* script;
        QStringList suffixes;
        const char* composed;
    } cases[] = {
        {"a-cy.sc.alt", {"a"}, "cy", {"sc", "alt"}, "a-cy.sc.alt"},
        {"a.ss01-alt", {"a"}, "", {"ss01-alt"}, "a.ss01-alt"},
        {"f_f_i.liga", {"f", "f", "i"}, "", {"liga"}, "f_f_i.liga"},
        {"a.", {"a"}, "", {}, "a"},
        {"a..b", {"a"}, "", {"", "b"}, "a..b"},
        {"_part", {}, "", {}, ""},
        {" one.tnum.sups ", {"one"}, "", {"tnum", "sups"}, "one.tnum.sups"},
        {".notdef", {}, "", {"notdef"}, ".notdef"},
        {"f__i", {"f", "", "i"}, "", {}, "f__i"},
    };
    for (const Case& c : cases) {
        TComplexGlyphName n(QString::fromLatin1(c.name));
        EXPECT_EQ(n.Ligatures(), c.ligatures) << c.name;
        EXPECT_EQ(n.Script(), QString::fromLatin1(c.script)) << c.name;
        EXPECT_EQ(n.SuffixList(), c.suffixes) << c.name;
        EXPECT_EQ(n.GlyphName(), QString::fromLatin1(c.composed)) << c.name;
    }
    // Name still returns the original text although the parse found no parts and GlyphName is
    // empty.
    TComplexGlyphName part("_part");
    EXPECT_EQ(part.Name(), "_part");
}

TEST(GlyphNameGrammar, SuffixedBaseAnswersAsTheParse)
{
    // The short way to a suffixed name's base answers as the whole parse, also where
    // the parse trims, drops an empty script or finds no suffix after all.
    const char* names[] = {"a.sc",     "a-cy.sc.alt", "f_f_i.liga", "f__i.liga", "a.",    "a..b",  ".notdef",
                           "_part.sc", " one.tnum ",  "\tb.alt\n", "a-.sc",     "-cy.sc", "-.sc",  "a-b-.sc",
                           "a-b.c-d",  "a_-b.sc",     "..",         ".",         "",      "plain", "a-cy"};
    for (const char* text : names) {
        const QString name = QString::fromLatin1(text);
        const TComplexGlyphName parse(name);
        // The marker value would show up in the comparison if the function reported a suffix
        // without setting the base.
        QString base = QStringLiteral("unset");
        const bool suffixed = SuffixedGlyphNameBase(name, base);
        EXPECT_EQ(suffixed, !parse.SuffixList().isEmpty()) << text;
        if (suffixed) {
            EXPECT_EQ(base, parse.GlyphNameWithoutSuffix()) << text;
        }
    }
}

TEST(GlyphNameGrammar, SuffixOperations)
{
    TComplexGlyphName n("a-cy.sc.alt");
    EXPECT_EQ(n.GlyphNameWithoutLastSuffix(), "a-cy.sc");
    EXPECT_EQ(n.GlyphNameWithoutSuffix(), "a-cy");
    EXPECT_TRUE(n.LastSuffixEquals("alt"));
    EXPECT_FALSE(n.LastSuffixEquals("sc"));
    // The "sc" suffix counts wherever it stands; here it is followed by "alt".
    EXPECT_TRUE(n.HasCapSuffix());
    EXPECT_TRUE(n.ContainsSuffix("sc"));
    EXPECT_FALSE(n.ContainsSuffix("SC"));
    EXPECT_FALSE(n.GlyphIsBasicScript());
    EXPECT_EQ(n.LastSuffix(), "alt");

    // A suffix that occurs twice does not count as the last one, even though "alt" does end the
    // name.
    TComplexGlyphName twice("a.alt.alt");
    EXPECT_FALSE(twice.LastSuffixEquals("alt"));
    TComplexGlyphName one("a.sc");
    EXPECT_EQ(one.GlyphNameWithoutLastSuffix(), "a");

    // TrimSuffixes cuts from the named suffix to the end, so "ss01" takes "alt" with it.
    // RemoveSuffix takes out just the one named. Both return whether they found it.
    TComplexGlyphName t("a.sc.ss01.alt");
    EXPECT_TRUE(t.TrimSuffixes("ss01"));
    EXPECT_EQ(t.GlyphName(), "a.sc");
    EXPECT_FALSE(t.TrimSuffixes("zz"));
    EXPECT_TRUE(t.RemoveSuffix("sc"));
    EXPECT_FALSE(t.RemoveSuffix("sc"));
    EXPECT_EQ(t.GlyphName(), "a");
    // With no suffix left this does nothing and raises nothing.
    t.RemoveLastSuffix();
    EXPECT_EQ(t.GlyphName(), "a");
}

TEST(GlyphNameGrammar, LigaturesAndParts)
{
    TComplexGlyphName n("f_f_i.liga");
    // The index picks one component, and the suffix of the whole name is attached to it.
    EXPECT_EQ(n.LigatureWithSuffix(2), "i.liga");
    EXPECT_EQ(n.LigatureWithoutSuffix(0), "f");
    EXPECT_THROW(n.LigatureWithoutSuffix(3), EListError);
    n.ReverseLigatures();
    EXPECT_EQ(n.GlyphName(), "i_f_f.liga");
    // SetBase splits the new text at the underscore into components and leaves the suffixes alone.
    n.SetBase("x_y");
    EXPECT_EQ(n.GlyphName(), "x_y.liga");

    TComplexGlyphName tail("acutecomb");
    EXPECT_TRUE(tail.BaseRemoveTail("comb"));
    EXPECT_EQ(tail.GlyphName(), "acute");
    EXPECT_FALSE(tail.BaseRemoveTail("acute"));  // not shorter than the component
    TComplexGlyphName lig("f_i");
    EXPECT_FALSE(lig.BaseRemoveTail("i"));

    // Two different scripts cannot share one name, so the call is refused and the name stays
    // unchanged.
    TComplexGlyphName grek("alpha-grek");
    EXPECT_FALSE(grek.AddGlyph("a-cy"));
    EXPECT_EQ(grek.GlyphName(), "alpha-grek");
    // A name without a script takes over that of the added glyph. Suffixes are merged without
    // repeats: "sc" is already there, so only "alt" is added.
    TComplexGlyphName plain("a.sc");
    EXPECT_TRUE(plain.AddGlyph("b-cy.sc.alt"));
    EXPECT_EQ(plain.GlyphName(), "a_b-cy.sc.alt");
}

TEST(GlyphNameGrammar, Records)
{
    // This record keeps all suffixes in one string without the leading dot. Extending the base
    // puts the text in front of the script: "a2-cy", not "a-cy2".
    TGlyphNameBaseSuffix r;
    r.FromGlyphName("a-cy.sc.alt");
    EXPECT_EQ(r.Base, "a");
    EXPECT_EQ(r.Script, "cy");
    EXPECT_EQ(r.Suffix, "sc.alt");
    EXPECT_EQ(r.GlyphNameWithoutSuffix(), "a-cy");
    EXPECT_EQ(r.GlyphNameWithAdditionalSuffix("x"), "a-cy.sc.alt.x");
    EXPECT_EQ(r.ExtendBase("2"), "a2-cy.sc.alt");
    TGlyphNameBaseSuffix sc;
    sc.FromGlyphName("a.sc");
    // HasSuffix ignores case here, whereas ContainsSuffix of TComplexGlyphName, two lines down,
    // does not.
    EXPECT_TRUE(sc.HasSuffix("SC"));
    EXPECT_TRUE(sc.HasCapSuffix());
    EXPECT_FALSE(TComplexGlyphName("a.sc").ContainsSuffix("SC"));
    TGlyphNameBaseSuffix comb;
    comb.FromGlyphName("gravecomb");
    EXPECT_TRUE(comb.BaseEndsWithComb());
    // Something must stand before "comb": the bare word is a base in itself and not one with an
    // ending.
    comb.FromGlyphName("comb");
    EXPECT_FALSE(comb.BaseEndsWithComb());

    // Here the suffix does keep its leading dot, so Name and Suffix joined directly give the glyph
    // name again.
    TGlyphNameAndSuffix ns;
    ns.FromGlyphName("a.sc.alt");
    EXPECT_EQ(ns.Name, "a");
    EXPECT_EQ(ns.Suffix, ".sc.alt");
    ns.FromGlyphName("abc");
    EXPECT_EQ(ns.Name, "abc");
    EXPECT_EQ(ns.Suffix, "");

    TLigatureDefinition d(" f_i = f + i ");
    EXPECT_EQ(d.GlyphName(), "f_i");
    EXPECT_EQ(d.Components(), QStringList({"f", "i"}));
    // Without an equals sign the text is only a name. The components are not guessed from its
    // underscores.
    TLigatureDefinition bare("f_i");
    EXPECT_EQ(bare.GlyphName(), "f_i");
    EXPECT_TRUE(bare.Components().isEmpty());
}

using GlyphNameExpansion = GlyphListsFixture;

TEST_F(GlyphNameExpansion, ExpandLigatures)
{
    // U+FB01 is the fi ligature. It is replaced by its two letters and the suffix of the name is
    // carried over.
    TComplexGlyphName n("uniFB01.liga");
    ASSERT_TRUE(n.ExpandLigatures());
    EXPECT_EQ(n.GlyphName(), "f_i.liga");

    TComplexGlyphName u("uni00410042");
    ASSERT_TRUE(u.ExpandLigatures());
    EXPECT_EQ(u.GlyphName(), "A_B");

    // U+FE91 is the initial form of the Arabic letter beh, so the expansion brings in a script and
    // a suffix that the name did not show.
    TComplexGlyphName script("uniFE91");
    ASSERT_TRUE(script.ExpandLigatures());
    EXPECT_EQ(script.GlyphName(), "beh-ar.init");

    // Expansion is all or nothing: one unknown component leaves the whole name as it was.
    TComplexGlyphName bad("A_nothing.sc");
    EXPECT_FALSE(bad.ExpandLigatures());
    EXPECT_EQ(bad.GlyphName(), "A_nothing.sc");
    // The code point itself can be read, but U+E000 has no listed name to expand to, so this fails
    // as well.
    TComplexGlyphName unnamed("uE000");
    EXPECT_FALSE(unnamed.ExpandLigatures());
}
