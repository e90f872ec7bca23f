// What a glyph derives from its code points, name and components: glyph class and
// ligature count, marks, script, production names (judged by fontTools' agl), the
// composite formula and the SVG document of its colour layers.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include "font/glyph_classification.h"
#include "fontdata/opentype_script_tags.h"
#include "fontdata/unicode_names.h"
#include "fontdata/unicode_scripts.h"
#include "glyph_document_test_font.h"
#include "support/character_data.h"
#include "support/python_reference.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Members are built in the order of declaration and destroyed in reverse, so the character data is
// set up before the font document and outlives it.
class Classification : public ::testing::Test {
protected:
    TCharacterDataScope data;
    TGlyphTestDocument font;
};

} // namespace

TEST_F(Classification, ClassOfACodePoint)
{
    // The class follows the general category. A nonspacing mark (Mn) is a mark and a letter is a
    // base, while digits, modifier symbols and spacing marks (Mc) stay unassigned. The value -1,
    // which stands for no code point, is accepted and gives unassigned too.
    EXPECT_EQ(OTTypeOfCodePoint(0x0301), gotMark);
    EXPECT_EQ(OTTypeOfCodePoint(0x0041), gotBase);
    EXPECT_EQ(OTTypeOfCodePoint(0x02B0), gotBase);  // Lm
    EXPECT_EQ(OTTypeOfCodePoint(0x05D0), gotBase);  // Lo
    EXPECT_EQ(OTTypeOfCodePoint(0x0030), gotUnassigned);
    EXPECT_EQ(OTTypeOfCodePoint(0x00B4), gotUnassigned);  // Sk
    EXPECT_EQ(OTTypeOfCodePoint(0x0903), gotUnassigned);  // Mc
    EXPECT_EQ(OTTypeOfCodePoint(-1), gotUnassigned);
}

TEST_F(Classification, ComputedClassFromCodePointsNamesAndAnchors)
{
    TGlyphContainer* acute = font.Add(QStringLiteral("acutecomb"), {0x0301});
    TGlyphContainer* a = font.Add(QStringLiteral("A"), {0x0041});
    TGlyphContainer* zero = font.Add(QStringLiteral("zero"), {0x0030});
    TGlyphContainer* asc = font.Add(QStringLiteral("A.sc"));
    TGlyphContainer* anchored = font.Add(QStringLiteral("xyz"));
    TGlyphContainer* plain = font.Add(QStringLiteral("qqq"));
    TRecordingAnchors anchors;
    // The name xyz says nothing and the glyph has no code point, so its mark anchors are the one
    // source left for its class.
    anchors.fMarkGlyphs[anchored] = true;
    font.fAnchorStore = &anchors;
    for (TGlyphContainer* g : {acute, a, zero, asc, anchored, plain}) {
        // A leftover count that InitOTTypeCalc must reset to 0 whatever class it finds.
        g->SetLigaCompCountCalc(5);
        g->InitOTTypeCalc(true);
        EXPECT_EQ(g->LigaCompCountCalc(), 0);
    }
    EXPECT_EQ(acute->OTTypeCalc(), gotMark);
    EXPECT_EQ(a->OTTypeCalc(), gotBase);
    EXPECT_EQ(zero->OTTypeCalc(), gotUnassigned);
    // A.sc has no code point of its own; its class comes from the name, where A stands before the
    // dot.
    EXPECT_EQ(asc->OTTypeCalc(), gotBase);
    EXPECT_EQ(anchored->OTTypeCalc(), gotMark);
    EXPECT_EQ(plain->OTTypeCalc(), gotUnassigned);
    // The set class is still gotAuto here, so the computed one is used. Once gotComponent is set
    // by hand it wins over the computed gotBase.
    EXPECT_EQ(a->OTTypeUsed(), gotBase);
    a->SetOTType(gotComponent);
    EXPECT_EQ(a->OTTypeUsed(), gotComponent);

    // Without recalculation only the computed count is reset.
    zero->SetOTTypeCalc(gotLigature);
    // A recalculation would turn the ligature class back to unassigned, since the glyph is a
    // digit. That the class stays shows that false skips this step.
    zero->SetLigaCompCountCalc(3);
    zero->InitOTTypeCalc(false);
    EXPECT_EQ(zero->OTTypeCalc(), gotLigature);
    EXPECT_EQ(zero->LigaCompCountCalc(), 0);
}

TEST_F(Classification, LigatureComponentCountUsed)
{
    TGlyphContainer* g = font.Add(QStringLiteral("g"));
    g->SetOTType(gotLigature);
    // A ligature with a count of 0 is still reported with one component, so users of the count
    // need not handle zero.
    g->SetLigaCompCount(0);
    EXPECT_EQ(g->LigaCompCountUsed(), 1);
    g->SetLigaCompCount(3);
    EXPECT_EQ(g->LigaCompCountUsed(), 3);
    // The stored count is still 3, but it applies to ligatures only; a base glyph answers 1.
    g->SetOTType(gotBase);
    EXPECT_EQ(g->LigaCompCountUsed(), 1);
    // With gotAuto both the class and the count come from the computed pair, so the answer is the
    // computed 4 and not the stored 3.
    g->SetOTType(gotAuto);
    g->SetOTTypeCalc(gotLigature);
    g->SetLigaCompCountCalc(4);
    EXPECT_EQ(g->LigaCompCountUsed(), 4);
    g->SetLigaCompCountCalc(0);
    EXPECT_EQ(g->LigaCompCountUsed(), 1);
}

TEST_F(Classification, ClassFromCompositeMembers)
{
    TGlyphContainer* f = font.Add(QStringLiteral("f"), {0x66});
    TGlyphContainer* i = font.Add(QStringLiteral("i"), {0x69});
    TGlyphContainer* l = font.Add(QStringLiteral("l"), {0x6C});
    TGlyphContainer* a = font.Add(QStringLiteral("A"), {0x41});
    TGlyphContainer* acute = font.Add(QStringLiteral("acute"), {0xB4});
    TGlyphContainer* grave = font.Add(QStringLiteral("gravecomb"), {0x300});
    TGlyphContainer* fi = font.AddComposite(QStringLiteral("f_i"), {f, i});
    TGlyphContainer* fil = font.AddComposite(QStringLiteral("f_i_l"), {f, i, l});
    TGlyphContainer* aacute = font.AddComposite(QStringLiteral("Aacute"), {a, acute});
    TGlyphContainer* markFirst = font.AddComposite(QStringLiteral("gravecomb_A"), {grave, a});
    TGlyphContainer* ffi = font.AddComposite(QStringLiteral("f_f_i"), {f, fi});
    // Each base member adds one component: f and i give 2, and f, i and l give 3. This call also
    // has to come before the one on f_f_i, which then meets f_i as a set ligature.
    fi->SetOTType2BasedOnCompositeMembers();
    EXPECT_EQ(fi->OTType(), gotLigature);
    EXPECT_EQ(fi->LigaCompCount(), 2);
    fil->SetOTType2BasedOnCompositeMembers();
    EXPECT_EQ(fil->OTType(), gotLigature);
    EXPECT_EQ(fil->LigaCompCount(), 3);
    // The spacing acute is no base glyph and adds no component. One base is left, so the composite
    // is a base and not a ligature.
    aacute->SetOTType2BasedOnCompositeMembers();
    EXPECT_EQ(aacute->OTType(), gotBase);
    // The first member decides whether a class is set at all: behind a leading mark the glyph
    // keeps gotAuto.
    markFirst->SetOTType2BasedOnCompositeMembers();
    EXPECT_EQ(markFirst->OTType(), gotAuto);
    // A later member that is a ligature in itself adds its own components.
    ffi->SetOTType2BasedOnCompositeMembers();
    EXPECT_EQ(ffi->OTType(), gotBase);  // f_i is a ligature, not a base glyph: skipped
    TGlyphContainer* fiLigature = font.Add(QStringLiteral("fi"), {0xFB01});
    // Unlike f_i above, this member has a code point and its ligature class is computed, not set
    // by hand. Its two components count in full: 1 for each f and 2 for fi give 4.
    fiLigature->SetOTTypeCalc(gotLigature);
    fiLigature->SetLigaCompCountCalc(2);
    TGlyphContainer* ffi2 = font.AddComposite(QStringLiteral("f_f_fi"), {f, f, fiLigature});
    ffi2->SetOTType2BasedOnCompositeMembers();
    EXPECT_EQ(ffi2->OTType(), gotLigature);
    EXPECT_EQ(ffi2->LigaCompCount(), 4);
}

TEST_F(Classification, OTTypeComplexFollowsTheFirstLigaturePart)
{
    TGlyphContainer* f = font.Add(QStringLiteral("f"), {0x66});
    TGlyphContainer* fi = font.Add(QStringLiteral("f_i"));
    TGlyphContainer* digits = font.Add(QStringLiteral("one_two"));
    // The part is added after the glyph that names it, which works because the parts are looked up
    // when OTTypeComplex is called. The digit one has no class, so one_two has none either, and
    // two need not exist.
    font.Add(QStringLiteral("one"), {0x31});
    EXPECT_EQ(fi->OTTypeComplex(), gotBase);
    EXPECT_EQ(digits->OTTypeComplex(), gotUnassigned);
    // The answer for f_i is not kept from the first call: it follows a class set later on its
    // first part.
    f->SetOTType(gotMark);
    EXPECT_EQ(fi->OTTypeComplex(), gotMark);
}

TEST_F(Classification, Marks)
{
    TGlyphContainer* acute = font.Add(QStringLiteral("acutecomb"), {0x0301});
    TGlyphContainer* spacing = font.Add(QStringLiteral("acute"), {0x00B4});
    TGlyphContainer* a = font.Add(QStringLiteral("A"), {0x0041});
    // Three tests of growing width. IsMark looks at the character and accepts U+0301,
    // IsMarkOrModifer also accepts the modifier symbol U+00B4, and IsMarkEx also accepts a class
    // set by hand, which leaves IsMark unmoved.
    EXPECT_TRUE(acute->IsMark());
    EXPECT_FALSE(spacing->IsMark());
    EXPECT_TRUE(spacing->IsMarkOrModifer());
    EXPECT_FALSE(a->IsMarkEx());
    a->SetOTType(gotMark);
    EXPECT_TRUE(a->IsMarkEx());
    EXPECT_FALSE(a->IsMark());
}

// A glyph is a mark by its class in use, by mark anchors or by its character; each
// test looks at the glyph asked about.
TEST_F(Classification, GlyphIsMark)
{
    TRecordingAnchors anchors;
    font.fAnchorStore = &anchors;
    TGlyphContainer* comb = font.Add(QStringLiteral("acutecomb"), {0x0301});  // Mn
    TGlyphContainer* modifier = font.Add(QStringLiteral("acute"), {0x00B4});  // Sk
    TGlyphContainer* letter = font.Add(QStringLiteral("hmod"), {0x02B0});     // Lm
    TGlyphContainer* spacing = font.Add(QStringLiteral("Acomb"), {0x0903});   // Mc
    TGlyphContainer* a = font.Add(QStringLiteral("A"), {0x41});
    TGlyphContainer* classed = font.Add(QStringLiteral("A.alt"));
    classed->SetOTType(gotMark);
    TGlyphContainer* anchored = font.Add(QStringLiteral("B"), {0x42});
    anchors.fMarkGlyphs[anchored] = true;
    TGlyphContainer* base = font.Add(QStringLiteral("grave.base"), {0x0300});
    base->SetOTType(gotBase);
    EXPECT_TRUE(TGlyphContainer::GlyphIsMark(*comb));
    EXPECT_TRUE(TGlyphContainer::GlyphIsMark(*modifier));
    // A modifier letter (Lm) and a spacing mark (Mc) do not count, even though the second one is
    // named Acomb: the name plays no part.
    EXPECT_FALSE(TGlyphContainer::GlyphIsMark(*letter));
    EXPECT_FALSE(TGlyphContainer::GlyphIsMark(*spacing));
    EXPECT_FALSE(TGlyphContainer::GlyphIsMark(*a));
    EXPECT_TRUE(TGlyphContainer::GlyphIsMark(*classed));
    EXPECT_TRUE(TGlyphContainer::GlyphIsMark(*anchored));
    // Mark anchors count for GlyphIsMark alone; the tests on the character do not see them.
    EXPECT_FALSE(anchored->IsMarkOrModifer());
    // A class set by hand does not hide a combining character.
    EXPECT_TRUE(TGlyphContainer::GlyphIsMark(*base));
    // A font may have no anchor store. The anchors then say nothing, and B is judged by its class
    // and its letter.
    font.fAnchorStore = nullptr;
    EXPECT_FALSE(TGlyphContainer::GlyphIsMark(*anchored));
}

TEST_F(Classification, ScriptOfAGlyph)
{
    TGlyphContainer* a = font.Add(QStringLiteral("A"), {0x41});
    TGlyphContainer* alpha = font.Add(QStringLiteral("alpha"), {0x3B1});
    font.Add(QStringLiteral("f"), {0x66});
    font.Add(QStringLiteral("i"), {0x69});
    TGlyphContainer* fi = font.Add(QStringLiteral("f_i"));
    TGlyphContainer* mixed = font.Add(QStringLiteral("A_alpha"));
    TGlyphContainer* unknown = font.Add(QStringLiteral("foo_bar"));
    TGlyphContainer* digit = font.Add(QStringLiteral("zero"), {0x30});
    EXPECT_EQ(a->GetScriptEnum(), TTag("latn"));
    EXPECT_EQ(alpha->GetScriptEnum(), TTag("grek"));
    // An unmapped glyph takes its script from the parts of its name: f and i are both Latin. In
    // A_alpha the parts disagree and give SCRIPT_MIXED, while foo_bar has no part to go by and
    // gives SCRIPT_UNTAGGED.
    EXPECT_EQ(fi->GetScriptEnum(), TTag("latn"));
    EXPECT_EQ(mixed->GetScriptEnum(), SCRIPT_MIXED);
    EXPECT_EQ(unknown->GetScriptEnum(), SCRIPT_UNTAGGED);
    EXPECT_EQ(digit->GetScriptEnum(), SCRIPT_COMMON);
    // The cache follows the code points.
    font.DeleteByGlyph(a);
    font.AddCharacter(0x3B2, a->GlyphIndex());
    EXPECT_EQ(a->GetScriptEnum(), TTag("grek"));
}

TEST_F(Classification, CombineScripts)
{
    // SCRIPT_NONE, SCRIPT_INHERITED and SCRIPT_COMMON give way to a real script, on the left or on
    // the right. Between the last two, common wins.
    EXPECT_EQ(CombineScripts(SCRIPT_NONE, TTag("latn")), TTag("latn"));
    EXPECT_EQ(CombineScripts(SCRIPT_INHERITED, TTag("grek")), TTag("grek"));
    EXPECT_EQ(CombineScripts(TTag("grek"), SCRIPT_COMMON), TTag("grek"));
    EXPECT_EQ(CombineScripts(SCRIPT_COMMON, SCRIPT_INHERITED), SCRIPT_COMMON);
    EXPECT_EQ(CombineScripts(TTag("latn"), TTag("latn")), TTag("latn"));
    // An untagged part is not neutral: next to a real script it makes the result mixed.
    EXPECT_EQ(CombineScripts(TTag("latn"), SCRIPT_UNTAGGED), SCRIPT_MIXED);
}

TEST_F(Classification, UsedWithScript)
{
    TGlyphContainer* comb = font.Add(QStringLiteral("acutecomb"), {0x0301});
    TGlyphContainer* a = font.Add(QStringLiteral("A"), {0x41});
    TGlyphContainer* tatweel = font.Add(QStringLiteral("tatweel"), {0x0640});
    TGlyphContainer* nko = font.Add(QStringLiteral("nko"), {0x07C0});
    TGlyphContainer* none = font.Add(QStringLiteral("none"));
    // An inherited mark does not fit every script: U+0301 goes with Cyrillic and Latin but not
    // with Arabic.
    EXPECT_TRUE(comb->UsedWithScript(TTag("cyrl")));
    EXPECT_TRUE(comb->UsedWithScript(TTag("latn")));
    EXPECT_FALSE(comb->UsedWithScript(TTag("arab")));
    EXPECT_TRUE(a->UsedWithScript(TTag("latn")));
    EXPECT_FALSE(a->UsedWithScript(TTag("cyrl")));
    EXPECT_TRUE(tatweel->UsedWithScript(TTag("arab")));  // a common character in the Arabic block
    // OpenType script tags have four characters, so the short one is padded with a space.
    EXPECT_TRUE(nko->UsedWithScript(TTag("nko ")));
    // Without a code point there is nothing to compare, and the answer is false.
    EXPECT_FALSE(none->UsedWithScript(TTag("latn")));
}

TEST_F(Classification, CodePointReleaseNames)
{
    // A known character gets its name, others get uni and four hex digits, and values above FFFF
    // get u and the digits they need.
    EXPECT_EQ(CodePointReleaseName(0x41), QStringLiteral("A"));
    EXPECT_EQ(CodePointReleaseName(0xE9), QStringLiteral("eacute"));
    EXPECT_EQ(CodePointReleaseName(0x1E00), QStringLiteral("uni1E00"));
    EXPECT_EQ(CodePointReleaseName(0x1F600), QStringLiteral("u1F600"));
    // Private use, a surrogate, a value past 10FFFF and a negative one all give an empty name,
    // which tells the caller to find the name in another way.
    EXPECT_EQ(CodePointReleaseName(0xF001), QString());
    EXPECT_EQ(CodePointReleaseName(0xD800), QString());
    EXPECT_EQ(CodePointReleaseName(0x110000), QString());
    EXPECT_EQ(CodePointReleaseName(-1), QString());
}

TEST_F(Classification, ReleaseNames)
{
    TGlyphContainer* a = font.Add(QStringLiteral("Aglyph"), {0x41});
    TGlyphContainer* acute = font.Add(QStringLiteral("acute"), {0xB4});
    font.Add(QStringLiteral("f"), {0x66});
    font.Add(QStringLiteral("i"), {0x69});
    TGlyphContainer* fi = font.Add(QStringLiteral("f_i"));
    TGlyphContainer* ab = font.Add(QStringLiteral("uni0041_uni0042"));
    TGlyphContainer* asc = font.Add(QStringLiteral("a.sc"));
    TGlyphContainer* run = font.Add(QStringLiteral("uni1E00_uni1E01_f.ss01"));
    TGlyphContainer* pua = font.Add(QStringLiteral("my glyph"), {0xF001});
    TGlyphContainer* puaComposite = font.AddComposite(QString(), {a, acute});
    font.AddCharacter(0xF002, puaComposite->GlyphIndex());
    TGlyphContainer* single = font.AddComposite(QString(), {a});
    TGlyphContainer* unknownPart = font.Add(QStringLiteral("f_nothing"));
    // The code point decides, not the name in the document: Aglyph is released as A.
    EXPECT_EQ(a->ReleaseName(), QStringLiteral("A"));
    EXPECT_EQ(fi->ReleaseName(), QStringLiteral("f_i"));
    // Each part is turned into its release name by itself, so uni0041 becomes A and uni0042
    // becomes B.
    EXPECT_EQ(ab->ReleaseName(), QStringLiteral("A_B"));
    EXPECT_EQ(asc->ReleaseName(), QStringLiteral("a.sc"));
    // Neighbouring uni parts are joined under one prefix: 1E00 and 1E01 become uni1E001E01. The
    // part f follows after an underscore, and the suffix stays at the end.
    EXPECT_EQ(run->ReleaseName(), QStringLiteral("uni1E001E01_f.ss01"));
    // U+F001 has no release name, so the glyph's own name is used, made valid because it contains
    // a space.
    EXPECT_EQ(pua->ReleaseName(), MakeValidGlyphName(QStringLiteral("my glyph")));
    // Neither the private code point nor the missing name helps here, so the name is built from
    // the members U+0041 and U+00B4.
    EXPECT_EQ(puaComposite->ReleaseName(), QStringLiteral("uni004100B4"));
    // A single member needs the suffix, as the plain name would stand for the member itself.
    EXPECT_EQ(single->ReleaseName(), QStringLiteral("u0041.alt"));
    EXPECT_EQ(unknownPart->ReleaseName(), QStringLiteral("f_nothing"));

    // A named composite keeps its name unless the composite name is shorter.
    TGlyphContainer* longName = font.AddComposite(QStringLiteral("A_with_acute_above"), {a, acute});
    // The given name has 18 characters and uni004100B4 has 11, so the composite name is taken. Aac
    // below has 3 and stays.
    EXPECT_EQ(longName->ReleaseName(), QStringLiteral("uni004100B4"));
    TGlyphContainer* shortName = font.AddComposite(QStringLiteral("Aac"), {a, acute});
    EXPECT_EQ(shortName->ReleaseName(), QStringLiteral("Aac"));
}

TEST_F(Classification, ReleaseNamesOfAComponentCycleEnd)
{
    TGlyphContainer* x = font.Add(QString());
    TGlyphContainer* y = font.AddComposite(QString(), {x});
    // Closes the loop: y contains x and now x contains y. Both are unnamed and unmapped, so the
    // release name has to be sought in the components, and the search must end by itself.
    x->MainOutline()->Elements().AddComponent()->Component().SetGlyph(y);
    (void)x->ReleaseName();  // ends; the text does not matter
}

TEST_F(Classification, ReleaseNamesGiveTheGlyphsCodePointsToFontTools)
{
    TGlyphContainer* a = font.Add(QStringLiteral("A"), {0x41});
    TGlyphContainer* acute = font.Add(QStringLiteral("acute"), {0xB4});
    font.Add(QStringLiteral("f"), {0x66});
    font.Add(QStringLiteral("i"), {0x69});
    font.Add(QStringLiteral("eacute"), {0xE9});
    font.Add(QStringLiteral("cyr"), {0x0430});
    font.Add(QStringLiteral("smile"), {0x1F600});
    font.Add(QStringLiteral("Aringbelow"), {0x1E00});
    font.Add(QStringLiteral("f_i"));
    font.Add(QStringLiteral("uni0041_uni0042"));
    font.Add(QStringLiteral("a.sc"));
    font.Add(QStringLiteral("uni1E00_uni1E01_f.ss01"));
    font.Add(QStringLiteral("u1F600_A"));
    font.AddComposite(QString(), {a, acute});
    font.AddComposite(QString(), {a});

    // What each glyph stands for: its preferred code point, else its parts' or members'.
    QStringList names;
    QStringList expected;
    // Names and expected texts are filled in step, one entry per glyph, so that index i means the
    // same glyph in both lists and in the program's output.
    for (const auto& g : font.fGlyphs) {
        names << g->ReleaseName();
        QString text;
        // The order of the cases matters: a mapped glyph is judged by its code point even when its
        // name has parts.
        if (g->IsMapped()) {
            const char32_t cp = static_cast<char32_t>(g->CodePointList().Items(0));
            text = QString::fromUcs4(&cp, 1);
        } else if (g->MainOutline()->Elements().Count() > 0) {
            TOutlineComponents& c = g->MainOutline()->Elements().OutlineComponents();
            for (int32_t i = 0; i < c.Count(); ++i) {
                // A composite stands for its members in order: A and acute give U+0041 U+00B4,
                // which is what uni004100B4 has to decode to.
                const char32_t cp = static_cast<char32_t>(c[i]->fGlyph->GetPreferredCodePoint());
                text += QString::fromUcs4(&cp, 1);
            }
        } else {
            const QString n = g->Name();
            const QHash<QString, QString> parts{{QStringLiteral("f_i"), QStringLiteral("fi")},
                                                {QStringLiteral("uni0041_uni0042"), QStringLiteral("AB")},
                                                {QStringLiteral("a.sc"), QStringLiteral("a")},
                                                {QStringLiteral("uni1E00_uni1E01_f.ss01"),
                                                 QString::fromUtf8("\u1E00\u1E01f")},
                                                {QStringLiteral("u1F600_A"), QString::fromUtf8("\U0001F600A")}};
            // A name not in the table gives an empty text, so a glyph added above without an entry
            // here is expected to decode to nothing. For a.sc only the a counts, since the suffix
            // after the dot carries no character.
            text = parts.value(n);
        }
        expected << text;
    }
    // Prints one line per name in the order of the arguments, with at least four hex digits per
    // code point and spaces between them. The comparison below builds its text in the same form.
    const QString program = QStringLiteral(
        "import sys\n"
        "from fontTools import agl\n"
        "for n in sys.argv[1:]:\n"
        "    print(' '.join('%04X' % ord(c) for c in agl.toUnicode(n)))\n");
    const TPythonRun run = RunPythonProgram(program, names);
    // An assertion and not an expectation: without a successful run there are no lines to compare.
    ASSERT_TRUE(run.Ok) << run.Errors.constData();
    const QStringList lines = QString::fromUtf8(run.Output).split(QLatin1Char('\n'));
    // The output ends with a line feed, so splitting leaves an extra empty entry. The check also
    // keeps lines[i] in range.
    ASSERT_GE(lines.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QStringList hex;
        for (char32_t c : expected[i].toUcs4()) hex << QString::asprintf("%04X", static_cast<unsigned>(c));
        // For f_i both sides read 0066 0069.
        EXPECT_EQ(lines[i], hex.join(QLatin1Char(' '))) << names[i].toStdString();
    }
}

TEST_F(Classification, Formula)
{
    TGlyphContainer* a = font.Add(QStringLiteral("A"), {0x41});
    TGlyphContainer* acute = font.Add(QStringLiteral("acute"), {0xB4});
    TGlyphContainer* comp = font.AddComposite(QStringLiteral("Aacute"), {a, acute});
    EXPECT_EQ(comp->ToFormula(), QStringLiteral("A+acute"));
    EXPECT_EQ(a->ToFormula(), QString());
    // This glyph was not added to the document and has no components; the formula is empty rather
    // than an error.
    TGlyphContainer bare(&font, true);
    EXPECT_EQ(bare.ToFormula(), QString());
}

TEST_F(Classification, ColourLayersToSVG)
{
    // One palette with two ARGB colours: entry 0 is opaque red and entry 1 is green with alpha
    // 0x80. The alpha is written as 128 / 255 = 0.50196078, and the opaque red gets no
    // fill-opacity.
    font.fPalettes = {{0xFFFF0000, 0x8000FF00}};
    TGlyphContainer* base = font.Add(QStringLiteral("base"));
    TGlyphContainer* square = font.Add(QStringLiteral("square"));
    AddRectCW(square->MainOutline()->Elements(), 0, 0, 10, 10);
    // The index 0xFFFF is no palette entry but stands for the text colour, written as
    // currentColor.
    base->ColorGlyphs().Add(square, 0xFFFF);
    base->ColorGlyphs().Add(square, 0);
    base->ColorGlyphs().Add(square, 1);
    base->ResetStates();
    base->ConvertCOLRtoSVG(false, false, 0, 0);
    EXPECT_TRUE(base->States().Contains(gsPropertyChanged));
    // The stream holds plain bytes with no terminating NUL promised, so the size is passed along.
    const QString doc = QString::fromUtf8(reinterpret_cast<const char*>(base->ColorSVGDocumentStream().Memory()), base->ColorSVGDocumentStream().Size());
    const QStringList lines = doc.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);  // svg, three paths, the end, and the empty rest after the last CR LF
    // Glyph outlines have y running upwards and SVG has it running downwards, hence the flip
    // around all paths.
    EXPECT_EQ(lines[0], QStringLiteral("<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">"
                                       "<g transform=\"scale(1,-1)\">"));
    const QString path = square->MainOutline()->ToPath(false, QStringLiteral("fill=\"currentColor\""));
    EXPECT_EQ(lines[1], path);
    EXPECT_TRUE(lines[2].contains(QStringLiteral("fill=\"#FF0000\"/>")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("fill=\"#00FF00\" fill-opacity=\"0.50196078\"/>")));
    EXPECT_EQ(lines[4], QStringLiteral("</g></svg>"));
    EXPECT_EQ(lines[5], QString());

    // The second conversion replaces the first. With both flags set and a width of 12, the layers
    // are stroked instead of filled, and the colour becomes a CSS variable with the palette colour
    // as its fallback.
    base->ConvertCOLRtoSVG(true, true, 12, 0);
    const QString single = QString::fromUtf8(reinterpret_cast<const char*>(base->ColorSVGDocumentStream().Memory()), base->ColorSVGDocumentStream().Size());
    EXPECT_TRUE(single.contains(QStringLiteral(
        "fill=\"none\" stroke=\"var(--color0, #FF0000)\" stroke-width=\"12\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\"")));

    // The last argument picks the palette. The font has just palette 0, so 1 is out of range.
    EXPECT_THROW(base->ConvertCOLRtoSVG(false, false, 0, 1), EArgumentOutOfRangeException);

    TGlyphContainer* plain = font.Add(QStringLiteral("plain"));
    // An old document on a glyph without colour layers: the conversion empties the stream instead
    // of leaving stale content, and it still reports a change.
    plain->ColorSVGDocumentStream().WriteBuffer("old", 3);
    plain->ResetStates();
    plain->ConvertCOLRtoSVG(false, false, 0, 0);
    EXPECT_EQ(plain->ColorSVGDocumentStream().Size(), 0);
    EXPECT_TRUE(plain->States().Contains(gsPropertyChanged));
}
