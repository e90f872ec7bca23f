// Glyphs from text: code points of glyph texts, the order in which a text is resolved,
// the width of glyphs built from definitions and the check of definition lines.
#include <gtest/gtest.h>

#include "font/font_container.h"
#include "font/glyph_definitions.h"
#include "font_test_data.h"
#include "fontdata/complex_glyph_name.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_outline.h"
#include "glyph_document_test_font.h"

using namespace vellumite;
using vellumite::testing::TGlyphTestDocument;

namespace {

// The Unicode character table, the Adobe list and the production names of the
// character data.
class GlyphTexts : public ::testing::Test {
    // As a member it is constructed before a test body starts and destroyed after it ends. gtest
    // creates a new fixture object for each test, so no test sees data left by another.
    vellumite::testing::TFontTestDataScope fData;
};

TGlyphContainer* Resolve(const TGlyphTestDocument& aFont, const QString& aText)
{
    // Starts from a real glyph instead of null, so a failed lookup that leaves its out parameter
    // untouched shows up as a mismatch between result and pointer. This reads glyph 0 unchecked,
    // so the font must hold at least one glyph.
    TGlyphContainer* g = aFont.Glyph(0);
    const bool found = GlyphFromDefinition(aFont, aText, g);
    EXPECT_EQ(found, g != nullptr) << aText.toStdString();
    return g;
}

} // namespace

TEST_F(GlyphTexts, CodepointOfATextInOrder)
{
    struct Case {
        const char* text;
        int32_t codepoint;
    };
    // Here -1 stands for no code point. The surrogates D800 and DFFF come back as read, so a
    // caller that needs a valid code point has to check for itself; resolving a glyph does refuse
    // them, as TextsThatNameNoGlyph shows.
    const Case cases[] = {
        {"A", 0x41},           // production list
        {"Aacute", 0xC1},      // Adobe glyph list (not in the production list here)
        {"uni0041", 0x41},     // grammar
        {"uni00410042", -1},   // two code points: no single one, and not four digits
        {"u1F600", 0x1F600},   // grammar, five digits
        {"u10FFFF", 0x10FFFF}, // six digits
        {"65", 65},            // decimal
        {" 65 ", 65},          // trimmed first
        {"$41", 0x41},         // hexadecimal after "$"
        {"-5", -1},            // a negative number is none
        {"uniD800", 0xD800},   // read, though no valid code point
        {"uDFFF", 0xDFFF},
        {"uniZZZZ", -1},
        {"u12", -1},           // fewer than four digits
        {"u1234567", -1},      // more than six
        {"uni004", -1},        // "ni004" is no hexadecimal number either
        {"", -1},
        {"notaglyphname", -1},
    };
    // The text goes into the failure message because the two numbers alone would not tell which
    // row failed.
    for (const Case& c : cases)
        EXPECT_EQ(GlyphTextCodepoint(QString::fromLatin1(c.text)), c.codepoint) << c.text;
}

TEST_F(GlyphTexts, ANameWinsOverACodepoint)
{
    // The font sets names against code points: one glyph is named uni0041 while another is mapped
    // to U+0041, and the glyph named 65 is mapped to U+0042, which is decimal 66.
    TGlyphTestDocument font;
    font.Add("notdef");
    TGlyphContainer* a = font.Add("A", {0x41});
    TGlyphContainer* named = font.Add("uni0041");
    TGlyphContainer* smiley = font.Add("smile", {0x1F600});
    TGlyphContainer* numbered = font.Add("65", {0x42});

    EXPECT_EQ(Resolve(font, " A "), a);
    EXPECT_EQ(Resolve(font, "uni0041"), named);
    // No glyph is named u0041, so the text is read as code point 0x41 and the map leads to the
    // glyph A. The text uni0041 above stops at the name and gets a different glyph.
    EXPECT_EQ(Resolve(font, "u0041"), a);
    EXPECT_EQ(Resolve(font, "$41"), a);
    EXPECT_EQ(Resolve(font, "u1F600"), smiley);
    // 128512 is 0x1F600 in decimal, so this reaches the same map entry as the line above.
    EXPECT_EQ(Resolve(font, "128512"), smiley);
    // A glyph named 65 wins over U+0041.
    EXPECT_EQ(Resolve(font, "65"), numbered);
    // No glyph is named 66, so the number is read as a code point: 66 is 0x42, the one mapped to
    // the glyph named 65.
    EXPECT_EQ(Resolve(font, "66"), numbered);
}

TEST_F(GlyphTexts, TextsThatNameNoGlyph)
{
    TGlyphTestDocument font;
    font.Add("A", {0x41});
    // Mapped on purpose: uniD800 and 55296, which is the same value in decimal, must fail although
    // the map has an entry for it.
    font.Add("surrogate", {0xD800});
    // A glyph with an empty name must not be found by an empty or blank text, so the text has to
    // be rejected before names are compared.
    font.Add("", {0x20});
    // B and u0042 both give U+0042, which is not mapped here. The lower case a shows that names
    // are compared with case, as A exists and U+0061 has no glyph.
    for (const char* text : {"", "   ", "uniD800", "55296", "B", "u0042", "notaglyphname", "-1", "a"})
        EXPECT_EQ(Resolve(font, QString::fromLatin1(text)), nullptr) << text;
}

TEST_F(GlyphTexts, WithoutANameTheMappedGlyph)
{
    TGlyphTestDocument font;
    // The name matches none of the texts below, so each of them has to arrive through U+0041.
    TGlyphContainer* a = font.Add("first", {0x41});
    EXPECT_EQ(Resolve(font, "uni0041"), a);
    EXPECT_EQ(Resolve(font, "A"), a);
    EXPECT_EQ(Resolve(font, "65"), a);
    EXPECT_EQ(Resolve(font, "u0041"), a);
    // The tab is trimmed like the space, before the text is read as a name or a code point.
    EXPECT_EQ(Resolve(font, " uni0041\t"), a);
}

TEST(DefinitionWidth, PointEightEmRoundedHalvesToEven)
{
    // Four fifths of a whole em ends in .0, .2, .4, .6 or .8, so the cases cover exact results,
    // rounding down (819.2) and rounding up (12.8).
    EXPECT_EQ(DefinitionAdvanceWidth(2048), 1638);  // 1638.4
    EXPECT_EQ(DefinitionAdvanceWidth(1000), 800);
    EXPECT_EQ(DefinitionAdvanceWidth(1024), 819);   // 819.2
    EXPECT_EQ(DefinitionAdvanceWidth(1027), 822);   // 821.6
    EXPECT_EQ(DefinitionAdvanceWidth(16), 13);      // 12.8
    EXPECT_EQ(DefinitionAdvanceWidth(0), 0);
}

namespace {

// Counts definitions against a throwaway font that has the given names and no mapped code points,
// so a match has to come from a name. The lines are passed by reference because the check may
// rewrite them. With aKeepMissing true the result counts definitions whose glyph is missing, with
// false those whose glyph is present.
int32_t Check(QStringList& aLines, bool aKeepMissing, bool aRanges, const QStringList& aFontNames)
{
    TGlyphTestDocument font;
    for (const QString& name : aFontNames)
        font.Add(name);
    return CheckGlyphDefinitions(font, aLines, aKeepMissing, aRanges);
}

} // namespace

TEST_F(GlyphTexts, CheckCountsNamelessAndPresentOrMissingDefinitions)
{
    // None of the lines holds a range, so both settings have to give the same counts.
    for (bool ranges : {false, true}) {
        QStringList lines{"A", "B", "=x"};
        EXPECT_EQ(Check(lines, true, ranges, {"A"}), 2) << ranges;   // B missing, =x nameless
        EXPECT_EQ(Check(lines, false, ranges, {"A"}), 2) << ranges;  // A present, =x nameless
        EXPECT_EQ(lines, (QStringList{"A", "B", "=x"}));
    }
    // Blank lines add nothing in either mode. With f_i alone in the font, one definition is
    // missing and one is present; with both glyphs there, two are present.
    QStringList lines{"f_i=f+i", "f_l=f+l", "", "  "};
    EXPECT_EQ(Check(lines, true, false, {"f_i"}), 1);
    EXPECT_EQ(Check(lines, false, false, {"f_i"}), 1);
    EXPECT_EQ(Check(lines, false, false, {"f_i", "f_l"}), 2);
}

TEST_F(GlyphTexts, CheckExpandsRanges)
{
    QStringList lines{"uni0041-uni0044", "c"};
    // Without ranges the first line is one definition of a name no glyph has.
    EXPECT_EQ(Check(lines, true, false, {"A", "B", "C", "D", "c"}), 1);
    // With ranges it is A to D, normalised to the production names only as keys.
    EXPECT_EQ(Check(lines, true, true, {"uni0041", "uni0042", "uni0043", "uni0044", "c"}), 0);
    // The range gives four definitions and c a fifth. uni0042 and uni0044 are missing, which makes
    // 2, and the remaining three are present, which makes the 3 below.
    EXPECT_EQ(Check(lines, true, true, {"uni0041", "uni0043", "c"}), 2);
    EXPECT_EQ(Check(lines, false, true, {"uni0041", "uni0043", "c"}), 3);
    // A range that expands is used for counting alone: the caller's lines stay as they were typed.
    EXPECT_EQ(lines, (QStringList{"uni0041-uni0044", "c"}));
}

TEST_F(GlyphTexts, CheckRewritesTheLinesWhenARangeCannotBeExpanded)
{
    // The third line is the range that fails. What was read before it is kept and y after it is
    // dropped, so y is not in the count. The kept names are written back as a single line, with a,
    // b, c and d folded into a-d.
    QStringList lines{"a b c d", "x", "1-10", "y"};
    EXPECT_EQ(Check(lines, true, true, {}), 5);  // a, b, c, d and x are missing
    EXPECT_EQ(lines, (QStringList{"a-d x"}));

    // With nothing read before the failing range there is nothing to write back, so the list ends
    // up empty and the count is 0.
    QStringList none{"1-10"};
    EXPECT_EQ(Check(none, true, true, {}), 0);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(GlyphTexts, CheckDropsSecondDefinitionsOfOneGlyph)
{
    // A and uni0041 come down to the same key, so three lines leave two definitions, A and B, and
    // both are missing from the empty font.
    QStringList lines{"A", "uni0041", "B"};
    EXPECT_EQ(Check(lines, true, false, {}), 2);
}

namespace {

// Collects the glyphs of the components in outline order and skips other elements. A component
// whose glyph is null or of another type adds a null entry, so it still shows in a comparison. The
// glyph must have a default-master layer, because MainOutline is used without a check.
std::vector<TGlyphContainer*> Members(TGlyphContainer* aGlyph)
{
    std::vector<TGlyphContainer*> result;
    TOutlineElements& elements = aGlyph->MainOutline()->Elements();
    for (int32_t i = 0; i < elements.Count(); ++i)
        if (auto* c = dynamic_cast<TOutlineComponent*>(elements.Items(i)))
            result.push_back(dynamic_cast<TGlyphContainer*>(c->Component().fGlyph));
    return result;
}

// Applies a line to the glyph passed in. The name before the equals sign does not choose the
// target, which is why tests can use x= for glyphs with other names.
void Build(TGlyphContainer* aGlyph, const char* aLine, int32_t aUnitsPerEm = 1000)
{
    BuildGlyphFromDefinition(*aGlyph, TLigatureDefinition(QString::fromLatin1(aLine)), aUnitsPerEm);
}

} // namespace

TEST_F(GlyphTexts, DefinitionComponentsInOrderReplacingTheOldOnes)
{
    TGlyphTestDocument font;
    TGlyphContainer* f = font.Add("f", {0x66});
    TGlyphContainer* i = font.Add("i", {0x69});
    TGlyphContainer* l = font.Add("l", {0x6C});
    // Starts with three members that are not in the new line, so any component left over from
    // before would show in the comparison.
    TGlyphContainer* fi = font.AddComposite("f_i", {l, l, l});
    fi->DefaultMetrics()->InitAW(321);

    // uni0069 finds i through its code point. The unknown name, the surrogate and the empty piece
    // after the last plus are skipped without stopping the rest.
    Build(fi, "f_i = f + uni0069 + nothing + uniD800 +");
    EXPECT_EQ(Members(fi), (std::vector<TGlyphContainer*>{f, i}));
    // Composite: the class follows from the members and the width stays.
    EXPECT_EQ(fi->OTType(), gotLigature);
    EXPECT_EQ(fi->DefaultMetrics()->IntValueAW(), 321);

    Build(fi, "f_i=i+f");
    EXPECT_EQ(Members(fi), (std::vector<TGlyphContainer*>{i, f}));
}

TEST_F(GlyphTexts, DefinitionRefusesComponentsThatWouldUseTheGlyphItself)
{
    TGlyphTestDocument font;
    TGlyphContainer* a = font.Add("a", {0x61});
    TGlyphContainer* outer = font.Add("outer");
    TGlyphContainer* inner = font.AddComposite("inner", {outer});
    // outer would contain itself directly, and inner already uses outer, so either one would close
    // a loop. Both are left out while a is taken twice: repeats are allowed, cycles are not.
    Build(outer, "outer=a+outer+inner+a");
    EXPECT_EQ(Members(outer), (std::vector<TGlyphContainer*>{a, a}));
    EXPECT_EQ(Members(inner), (std::vector<TGlyphContainer*>{outer}));
}

TEST_F(GlyphTexts, AGlyphLeftWithoutComponentsIsPointEightEmWideWhenBaseOrLigature)
{
    struct Case {
        const char* name;
        int32_t codepoint;
        int32_t unitsPerEm;
        int32_t width;
    };
    // The expected width is either four fifths of the em or the 77 set before the build. Which one
    // applies follows from the code point, since the definition yields no components in any row.
    const Case cases[] = {
        {"x", 0x78, 1000, 800},        // a letter: base
        {"x", 0x78, 2048, 1638},       // 1638.4
        {"x", 0x78, 1027, 822},        // 821.6
        {"acutecomb", 0x301, 1000, 77}, // a mark keeps its width
        {"unmapped", -1, 1000, 77},    // no class keeps its width
    };
    for (const Case& c : cases) {
        TGlyphTestDocument font;
        // A code point of -1 adds the glyph unmapped.
        TGlyphContainer* g = c.codepoint >= 0 ? font.Add(c.name, {c.codepoint}) : font.Add(c.name);
        g->DefaultMetrics()->InitAW(77);
        Build(g, "x=nothing+uniD800+", c.unitsPerEm);
        EXPECT_TRUE(Members(g).empty()) << c.name;
        EXPECT_EQ(g->DefaultMetrics()->IntValueAW(), c.width) << c.name << " " << c.unitsPerEm;
    }
}

TEST_F(GlyphTexts, AGlyphWithoutADefaultMasterLayerIsLeftAlone)
{
    TGlyphTestDocument font;
    // Built directly instead of through Add, which would have given it a default-master layer. The
    // build must return without creating one, so the outline is still null afterwards.
    TGlyphContainer f(&font, false);
    f.SetName("f");
    Build(&f, "f=A");
    EXPECT_EQ(f.MainOutline(), nullptr);
}

TEST_F(GlyphTexts, DependancyDirectAndNested)
{
    TGlyphTestDocument font;
    TGlyphContainer* base = font.Add("base", {0x61});
    TGlyphContainer* unused = font.Add("unused", {0x62});
    TGlyphContainer* middle = font.AddComposite("middle", {base});
    font.AddComposite("top", {middle});
    TGlyphContainer* deep = font.Add("deep");
    font.AddComposite("middle2", {deep});
    // Indexes follow the order of adding: base 0, unused 1, middle 2, top 3, deep 4, middle2 5,
    // top2 6. Glyph 5 is therefore middle2, fetched by index because its pointer was not kept.
    font.AddComposite("top2", {font.Glyph(5)});

    EXPECT_TRUE(HasDependancy(font, base->GlyphIndex()));
    EXPECT_TRUE(HasDependancy(font, middle->GlyphIndex()));
    EXPECT_TRUE(HasDependancy(font, deep->GlyphIndex()));
    EXPECT_FALSE(HasDependancy(font, unused->GlyphIndex()));
    EXPECT_FALSE(HasDependancy(font, font.GlyphCount() - 1));  // top2 is used by none
    // Indexes outside the font are answered with false, not with an exception.
    EXPECT_FALSE(HasDependancy(font, -1));
    EXPECT_FALSE(HasDependancy(font, font.GlyphCount()));
}

TEST_F(GlyphTexts, DependancyOnlyThroughANestedComponent)
{
    TGlyphTestDocument font;
    TGlyphContainer* base = font.Add("base", {0x61});
    // The glyph between is no glyph of the font, so only the nested use can tell.
    TGlyphContainer between(&font, false);
    // The index lies far beyond the two glyphs of the font, so it cannot be confused with one of
    // theirs.
    between.SetGlyphIndex(100);
    between.Layers().AddMaster(font.fMasters.DefaultMaster());
    between.MainOutline()->Elements().AddComponent()->Component().SetGlyph(base);
    font.AddComposite("top", {&between});
    EXPECT_TRUE(HasDependancy(font, base->GlyphIndex()));
    // Index 100 is no glyph of the font, yet top uses a component with that index, so the answer
    // comes from the components found and not from a range check.
    EXPECT_TRUE(HasDependancy(font, 100));
    // Glyph 1 is top. Emptying it cuts the one path from the font to base, although the glyph
    // between still refers to base.
    font.Glyph(1)->MainOutline()->Elements().ClearComponents();
    EXPECT_FALSE(HasDependancy(font, base->GlyphIndex()));
}

// --- the font document ---

namespace {

struct DefinitionFont {
    // Declared before the font so that it is constructed first and destroyed last.
    vellumite::testing::TFontTestDataScope data;
    TFontContainer font;

    DefinitionFont()
    {
        font.Init(false, 0);  // .notdef 0, space 1
        font.BeginUpdate();
        font.AddCharacterEx(0x66);  // f 2
        font.AddCharacterEx(0x69);  // i 3
        font.EndUpdate(false);
    }
    // Runs before either member is destroyed, so the font is emptied while the test data still
    // exists.
    ~DefinitionFont() { font.ClearAll(); }

    TGlyphContainer* Named(const char* aName) const
    {
        return dynamic_cast<TGlyphContainer*>(font.GlyphByName(QString::fromLatin1(aName)));
    }
};

} // namespace

TEST(GlyphDefinitions, NewLigatureFromALine)
{
    DefinitionFont d;
    TGlyphContainer* f = d.Named("f");
    TGlyphContainer* i = d.Named("i");
    ASSERT_TRUE(f && i);
    d.font.BeginUpdate();
    // Index 4 equals the glyph count, which is allowed when inserting and appends the glyph.
    DoAddGlyphByDefinition(d.font, "f_i=f+i", 4, true);
    d.font.EndUpdate(false);

    ASSERT_EQ(d.font.Count(), 5);
    TGlyphContainer* fi = d.font.Items(4);
    EXPECT_EQ(fi->Name(), "f_i");
    EXPECT_EQ(Members(fi), (std::vector<TGlyphContainer*>{f, i}));
    EXPECT_TRUE(fi->AutoAttach());
    EXPECT_EQ(fi->OTType(), gotLigature);
    EXPECT_EQ(fi->LigaCompCount(), 2);
    // The production list gives f_i no code point: the glyph stays unmapped.
    EXPECT_FALSE(fi->IsMapped());
}

TEST(GlyphDefinitions, NewGlyphTakesTheListNameAndAFreeCodepoint)
{
    DefinitionFont d;
    d.font.BeginUpdate();
    // Inserted at 2, in front of f and i, which move to 3 and 4. The production name A replaces
    // the uni0041 of the line.
    DoAddGlyphByDefinition(d.font, "uni0041", 2, true);
    d.font.EndUpdate(false);
    TGlyphContainer* a = d.font.Items(2);
    EXPECT_EQ(a->Name(), "A");
    EXPECT_FALSE(a->AutoAttach());
    EXPECT_EQ(d.font.GlyphIndexByCodepoint(0x41), 2);
    EXPECT_EQ(d.font.GlyphIndexByCodepoint(0x66), 3);  // f moved up
    // No components: a base glyph 0.8 em wide.
    EXPECT_EQ(a->DefaultMetrics()->IntValueAW(), 1638);

    // U+0041 is taken now: the second glyph keeps its own name and stays unmapped.
    d.font.BeginUpdate();
    DoAddGlyphByDefinition(d.font, "uni0041=A", 5, true);
    d.font.EndUpdate(false);
    TGlyphContainer* second = d.font.Items(5);
    EXPECT_EQ(second->Name(), "uni0041");
    EXPECT_FALSE(second->IsMapped());
    EXPECT_EQ(Members(second), (std::vector<TGlyphContainer*>{a}));
    EXPECT_TRUE(second->AutoAttach());
}

TEST(GlyphDefinitions, RebuildingAGlyphAndIndexesOutside)
{
    DefinitionFont d;
    TGlyphContainer* f = d.Named("f");
    TGlyphContainer* i = d.Named("i");
    d.font.BeginUpdate();
    // With false the glyph already at index 1 is rebuilt: space gets the components but keeps its
    // name, and the count stays 4.
    DoAddGlyphByDefinition(d.font, "ignored=i+f", 1, false);
    d.font.EndUpdate(false);
    TGlyphContainer* space = d.font.Items(1);
    EXPECT_EQ(space->Name(), "space");
    EXPECT_EQ(Members(space), (std::vector<TGlyphContainer*>{i, f}));
    EXPECT_EQ(d.font.Count(), 4);

    // Index 4 is one past the last glyph. Inserting accepts it, but a rebuild needs an existing
    // glyph.
    EXPECT_THROW(DoAddGlyphByDefinition(d.font, "x=f", 4, false), EArgumentOutOfRangeException);
    EXPECT_THROW(DoAddGlyphByDefinition(d.font, "x=f", -1, false), EArgumentOutOfRangeException);
    EXPECT_EQ(d.font.Count(), 4);
}

TEST(GlyphDefinitions, ResolvingInTheFontDocument)
{
    DefinitionFont d;
    TGlyphContainer* g = nullptr;
    EXPECT_TRUE(GlyphFromDefinition(d.font, "uni0066", g));
    EXPECT_EQ(g, d.Named("f"));
    EXPECT_TRUE(GlyphFromDefinition(d.font, " space ", g));
    EXPECT_EQ(g, d.font.Items(1));
    EXPECT_TRUE(GlyphFromDefinition(d.font, "160", g));  // U+00A0 is mapped to space too
    EXPECT_EQ(g, d.font.Items(1));
    // g still points to space from the lookup before, so this also checks that a failed lookup
    // resets it to null.
    EXPECT_FALSE(GlyphFromDefinition(d.font, "uniD800", g));
    EXPECT_EQ(g, nullptr);

    QStringList lines{"f", "g", "=x", "f_i=f+i"};
    // Missing are g and f_i, and the nameless =x is counted as well, which makes 3. In the other
    // mode f is present and =x is counted again, which makes 2.
    EXPECT_EQ(CheckGlyphDefinitions(d.font, lines, true, false), 3);
    EXPECT_EQ(CheckGlyphDefinitions(d.font, lines, false, false), 2);
}
