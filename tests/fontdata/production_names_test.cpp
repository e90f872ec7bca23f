// Production glyph names made from the Unicode character table of Debian's
// unicode-data package, and the grammar operations that need that table.
#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <memory>
#include "fontdata/adobe_glyph_list.h"
#include "fontdata/complex_glyph_name.h"
#include "fontdata/production_glyph_names.h"
#include "fontdata/unicode_scripts.h"
#include "fontdata/unicode_names.h"
#include "support/character_data.h"

using namespace vellumite;

namespace {

// GoogleTest builds a new fixture for each test, so each one holds its own data scope while it
// runs, whereas the tables behind Data() are reached through one static accessor.
class ProductionNames : public ::testing::Test {
protected:
    static vellumite::testing::TCharacterData& Data() { return vellumite::testing::TCharacterData::Get(); }

    vellumite::testing::TCharacterDataScope data;

    // Returns a reference to the table's own entry. A code point without an entry throws, so the
    // lookup fails the running test instead of handing a null pointer to the name functions.
    static const TUnicodeMapping& Mapping(int32_t cp)
    {
        const TUnicodeMapping* m = Data().names.GetUnicodeCodePointInfo(cp);
        if (!m)
            throw std::runtime_error("no character data");
        return *m;
    }
};

} // namespace

TEST_F(ProductionNames, DerivedFromUnicodeNames)
{
    // Stops here if the table is missing or nearly empty; otherwise each row below would fail for
    // the same reason.
    ASSERT_GT(Data().names.Count(), 30000);
    // Case is carried by the letters themselves: U+01C4 gives "DZcaron" and its titlecase partner
    // U+01C5 "Dzcaron". Scripts other than Latin add their tag without padding, as in "yix-yi",
    // and a positional form becomes a suffix, as in "beh-arab.init". Where no name can be made the
    // result is empty.
    struct Case {
        int32_t cp;
        const char* name;
    } cases[] = {
        {0x00E1, "aacute"},       {0x00C1, "Aacute"},     {0x01C4, "DZcaron"},       {0x01C5, "Dzcaron"},
        {0x0391, "Alpha-grek"},   {0x0430, "a-cyrl"},     {0x0301, "acutecomb"},     {0xFE91, "beh-arab.init"},
        {0x0141, "Lslash"},       {0x0126, "Hbar"},       {0x023D, "Lbar"},          {0x2460, "onecircled"},
        {0x1F30D, "globeeuropeafrica"}, {0x0110, "Dcroat"}, {0x00D8, "Oslash"},       {0x1E0A, "Ddotaccent"},
        {0x0001, ""},             {0xA473, ""},           {0xA472, "yix-yi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphNameFromUnicodeName(Mapping(c.cp)), QString::fromLatin1(c.name)) << std::hex << c.cp;
}

TEST_F(ProductionNames, FixedNamesAndAdobeList)
{
    EXPECT_EQ(ProductionGlyphName(Mapping(0x00E1)), "aacute");
    EXPECT_EQ(ProductionGlyphName(Mapping(0x002D)), "hyphenminus");
    EXPECT_EQ(ProductionGlyphName(Mapping(0x00A0)), "nbspace");
    EXPECT_EQ(ProductionGlyphName(Mapping(0x00AB)), "guillemetleft");
    EXPECT_EQ(ProductionGlyphName(Mapping(0x2122)), "trademark");
    EXPECT_EQ(ProductionGlyphName(Mapping(0x2014)), "emdash");
    EXPECT_EQ(ProductionGlyphName(Mapping(0x0001)), "");
    EXPECT_EQ(ProductionGlyphName(Mapping(0x0041)), "A");
    EXPECT_EQ(ProductionGlyphName(Mapping(0x0410)), "A-cyrl");
    EXPECT_EQ(SpecialProductionGlyphName(0x1E9E), "Germandbls");
    // Empty means only that this function has no fixed name for the character: ProductionGlyphName
    // still answers "A" for the same code point.
    EXPECT_EQ(SpecialProductionGlyphName(0x41), "");
    EXPECT_EQ(CapitalizeFirstLetter("alpha"), "Alpha");
    // Only the first character is looked at, so the "a" after the digit stays small.
    EXPECT_EQ(CapitalizeFirstLetter("1a"), "1a");
}

TEST_F(ProductionNames, EveryNameIsOneWordWithScriptAndSuffix)
{
    // One word, at most one script part after "-", and at most one lowercase suffix after ".":
    // "beh-arab.init" uses all three. A second hyphen or an underscore would fail.
    const QRegularExpression form("^[A-Za-z0-9]+(-[A-Za-z0-9]+)?(\\.[a-z]+)?$");
    int named = 0;
    for (int i = 0; i < Data().production.Count(); ++i) {
        const TGlyphName* e = Data().production.Items(i);
        EXPECT_TRUE(form.match(e->GlyphName).hasMatch()) << std::hex << e->Codepoint << " " << e->GlyphName.toStdString();
        ++named;
    }
    // Without this count an empty list would pass, since the loop would check nothing.
    EXPECT_GT(named, 30000);
    EXPECT_EQ(Data().production.GetGlyphName(0x0430), "a-cyrl");
    EXPECT_EQ(Data().production.GetUnicodeValueBasic("Alpha-grek"), 0x0391);
}

// A name stands for one character: no two characters share a production name (the
// subscript digits named like the plain or superscript ones would).
TEST_F(ProductionNames, NoTwoCharactersShareAName)
{
    // Maps each name to the code point it was seen with, so that a clash can report both
    // characters.
    QHash<QString, int32_t> seen;
    for (int i = 0; i < Data().production.Count(); ++i) {
        const TGlyphName* e = Data().production.Items(i);
        const auto it = seen.constFind(e->GlyphName);
        // The message is evaluated only when the check fails. The iterator then points at an
        // entry, so reading *it is valid.
        EXPECT_TRUE(it == seen.constEnd()) << e->GlyphName.toStdString() << " for both " << std::hex << *it << " and "
                                            << e->Codepoint;
        seen.insert(e->GlyphName, e->Codepoint);
    }
    EXPECT_GT(seen.size(), 30000);
    EXPECT_EQ(Data().production.GetGlyphName(0x2080), "zeroinferior");
    EXPECT_EQ(Data().production.GetGlyphName(0x2070), "zerosuperior");
    EXPECT_EQ(Data().production.GetGlyphName(0x0030), "zero");
    // Of two characters whose names come out the same, the first keeps it and the
    // other is named by its code point.
    EXPECT_EQ(ProductionGlyphName(Mapping(0x210A)), "gscript");
    // U+0261 comes first and keeps "gscript". For U+210A the list's plain lookup is therefore
    // empty and the extended one falls back to "u210A", while ProductionGlyphName, which sees one
    // character at a time, still gives the clashing name.
    EXPECT_EQ(Data().production.GetGlyphName(0x0261), "gscript");
    EXPECT_EQ(Data().production.GetGlyphName(0x210A), "");
    EXPECT_EQ(Data().production.GetGlyphNameEx(0x210A), "u210A");
}

TEST_F(ProductionNames, ToUpperCase)
{
    // This suffix is part of the letter: the capital of i with ".dotaccent" is a single character
    // with its own name, so the suffix merges into the base. Suffixes such as ".sc" and ".alt" are
    // kept as they are.
    TComplexGlyphName i("i.dotaccent");
    EXPECT_TRUE(i.ToUpperCase());
    EXPECT_EQ(i.GlyphName(), "Idotaccent");

    TComplexGlyphName a("a.sc");
    EXPECT_TRUE(a.ToUpperCase());
    EXPECT_EQ(a.GlyphName(), "A.sc");

    // False means that nothing was changed, and the name must be left intact.
    TComplexGlyphName upper("A");
    EXPECT_FALSE(upper.ToUpperCase());
    EXPECT_EQ(upper.GlyphName(), "A");

    TComplexGlyphName cyr("a-cyrl.alt");
    EXPECT_TRUE(cyr.ToUpperCase());
    EXPECT_EQ(cyr.GlyphName(), "A-cyrl.alt");

    // With nothing before the underscore there is no base letter to raise.
    TComplexGlyphName none("_part");
    EXPECT_FALSE(none.ToUpperCase());
}

TEST_F(ProductionNames, ExpandLigaturesWithProductionNames)
{
    // Eight hex digits after "uni" are two code points, 0066 and 0069, whose names are joined with
    // an underscore. The single code point FB01 below gets its own name, "fi", and isn't split.
    TComplexGlyphName n("uni00660069");
    ASSERT_TRUE(n.ExpandLigatures());
    EXPECT_EQ(n.GlyphName(), "f_i");
    TComplexGlyphName fi("uniFB01");
    ASSERT_TRUE(fi.ExpandLigatures());
    EXPECT_EQ(fi.GlyphName(), "fi");
    // The production name brings its own suffix, ".init", which goes after the ".alt" already
    // present.
    TComplexGlyphName arabic("uniFE91.alt");
    ASSERT_TRUE(arabic.ExpandLigatures());
    EXPECT_EQ(arabic.GlyphName(), "beh-arab.alt.init");
}
