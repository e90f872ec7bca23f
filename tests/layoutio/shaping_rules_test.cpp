// Rules of the OpenType layout model that HarfBuzz follows, each judged on a small font
// built for it with feaLib: shape_text's code path gives the glyphs, clusters and
// positions hb-shape gives for every text of the case.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <vector>

#include "support/box_font_python.h"
#include "support/character_data.h"
#include "support/python_reference.h"
#include "support/shape_text_run.h"

using namespace vellumite;
using namespace vellumite::shapetext;

namespace {

struct TRuleCase {
    const char* Name;
    // Python list of glyph names (after .notdef) and of the marks among them.
    const char* Glyphs;
    const char* Marks;
    // Python dict of code point to glyph name.
    const char* Cmap;
    const char* Fea;
    std::vector<const char*> Texts;
    // Python run on the font feaLib made (fb), for what feature code cannot say.
    const char* Patch = "";
    // Python run on the font before feaLib (axes), and the instances each text is shaped at
    // ("" for the default).
    const char* Before = "";
    std::vector<const char*> Variations = {""};
    // Python that makes fb itself, in place of box_font (for more glyphs than box
    // advances fit).
    const char* Font = "";
    // hb-shape's feature settings each text is shaped with ("" for the defaults).
    std::vector<const char*> Features = {""};
};

const TRuleCase kCases[] = {
    // After a context rule matched, the lookup goes on behind the input it matched: the
    // second "a" of a match does not start the rule again.
    {"context resumes behind its input", "['a', 'b', 'a.alt']", "[]", "{ord('a'): 'a', ord('b'): 'b'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "lookup ALT { sub a by a.alt; } ALT;\n"
     "feature calt { sub a' lookup ALT a'; sub b' lookup ALT b' a'; } calt;",
     {"aaa", "aaaa", "abab", "baaa"}},
    // A lookup whose flags pass over marks does not start at a mark either.
    {"flags hold for the first glyph", "['a', 'acute', 'a.alt', 'acute.alt']", "['acute', 'acute.alt']",
     "{ord('a'): 'a', 0x301: 'acute'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "table GDEF { GlyphClassDef [a a.alt], , [acute acute.alt], ; } GDEF;\n"
     "feature ccmp { lookup SKIP { lookupflag IgnoreMarks; sub [a acute] by [a.alt acute.alt]; } SKIP; } ccmp;\n"
     "feature kern { lookup KERN { lookupflag IgnoreMarks; pos [a acute a.alt acute.alt] 30; } KERN; } kern;",
     {"a\u0301", "\u0301a", "\u0301\u0301a"}},
    // A FeatureVariations record puts another feature's lookups in place of 'rvrn' at the
    // instances its conditions hold for.
    {"feature variations", "['a', 'b', 'a.heavy', 'b.heavy', 'b.light']", "[]", "{ord('a'): 'a', ord('b'): 'b'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "conditionset heavy { wght 600 900; } heavy;\n"
     "conditionset light { wght 100 300; } light;\n"
     "variation rvrn heavy { sub a by a.heavy; } rvrn;\n"
     "variation rvrn light { sub b by b.light; } rvrn;\n"
     "feature calt { sub b by b.heavy; } calt;",
     {"ab", "ba"}, "", "fb.setupFvar([('wght', 100, 400, 900, 'Weight')], [])",
     {"", "wght=700", "wght=900", "wght=200", "wght=500"}},
    // A single substitution's delta is added modulo 65,536 (fontTools writes both subtables
    // in format 1, all their glyphs having one delta; one of two glyphs and one of three,
    // which the reader takes apart).
    {"single substitution delta wraps", "['a', 'b'] + ['g%d' % i for i in range(3, 32801)]", "[]",
     "{ord('a'): 'a', ord('b'): 'b', ord('c'): 'g32800', ord('d'): 'g32790', ord('e'): 'g32799'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "feature ccmp { sub [a g32800] by [g32761 g24]; } ccmp;\n"
     "feature calt { sub [b g32790 g32799] by [g32762 g14 g23]; } calt;",
     {"abcde", "edcba"},
     "",
     "", {""},
     "fb = FontBuilder(1000, isTTF=True)\n"
     "fb.setupGlyphOrder(order)\n"
     "fb.setupCharacterMap(cmap)\n"
     "fb.setupGlyf({g: TTGlyphPen(None).glyph() for g in order})\n"
     "fb.setupHorizontalMetrics({g: (500 + (i % 7) * 10, 0) for i, g in enumerate(order)})\n"
     "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
     "fb.setupNameTable({'familyName': 'Wrap', 'styleName': 'Regular'})\n"
     "fb.setupOS2(); fb.setupPost()\n"},
    // Class 0 of a class definition is every glyph of no class of it: a rule with class 0
    // at a position does not match a glyph of a class that only other rules name there.
    // feaLib gives a's lookahead classes 1 to 3 (format 2); the patch moves class 1 to
    // class 0.
    {"class 0 of a class definition", "['a', 'b', 'c', 'd', 'e', 'f', 'g', 'x', 'y', 'z', 'a.one', 'a.two', 'a.three']",
     "[]", "{ord(c): c for c in 'abcdefgxyz'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "@A = [a b c]; @D = [d f]; @E = [e g]; @OTHER = [x y z];\n"
     "lookup ONE { sub [a b c] by a.one; } ONE;\n"
     "lookup TWO { sub [a b c] by a.two; } TWO;\n"
     "lookup THREE { sub [a b c] by a.three; } THREE;\n"
     "feature calt {\n"
     "  sub @A' lookup ONE @OTHER; sub @A' lookup TWO @D; sub @A' lookup THREE @E;\n"
     "  sub @A' lookup THREE @E @E; sub @A' lookup TWO @D @E; sub @A' lookup ONE @E @D;\n"
     "} calt;",
     {"ax", "ad", "ae", "aee", "ade", "aed", "bga", "cfx", "aaee", "ab", "aa", "a"},
     "st = fb.font['GSUB'].table.LookupList.Lookup[3].SubTable[0]\n"
     "assert st.Format == 2\n"
     "la = st.LookAheadClassDef.classDefs\n"
     "ones = [g for g in la if la[g] == 1]\n"
     "for g in ones: del la[g]\n"
     "for cs in st.ChainSubClassSet:\n"
     "    for r in (cs.ChainSubClassRule if cs else []): r.LookAhead = [0 if v == 1 else v for v in r.LookAhead]\n"},
    // A feature's value picks alternate value - 1, for each feature on its own and for
    // each range of the text (a value beyond the alternates substitutes nothing).
    {"alternates by feature value", "['a', 'b', 'a.1', 'a.2', 'a.3', 'b.1', 'b.2']", "[]",
     "{ord('a'): 'a', ord('b'): 'b'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "feature salt { sub a from [a.1 a.2 a.3]; sub b from [b.1 b.2]; } salt;\n"
     "feature ss01 { sub b from [b.1 b.2]; } ss01;",
     {"abab", "aabb"}, "", "", {""}, "",
     {"salt", "salt=2", "salt=3", "salt=4", "salt[1:3]=2", "salt=3,salt[2]=2", "salt=2,ss01", "ss01,salt[2:]=2",
      "salt[1]=3,ss01[0:2]=2", "salt=2,salt[2:]=0", "ss01=2,salt[3]"}},
    // Of a set's ligatures the first listed that matches forms (the patch lists the set
    // shortest first, so that "f f i" is never reached).
    {"first listed ligature", "['f', 'i', 'l', 'acute', 'f_f', 'f_i', 'f_l', 'f_f_i']", "['acute']",
     "{ord('f'): 'f', ord('i'): 'i', ord('l'): 'l', 0x301: 'acute'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "table GDEF { GlyphClassDef [f i l f_f f_i f_l f_f_i], , [acute], ; } GDEF;\n"
     "feature liga { lookupflag IgnoreMarks; sub f f i by f_f_i; sub f f by f_f; sub f i by f_i; sub f l by f_l; } liga;",
     {"ffi", "ffl", "fi", "fffi", "fil"},
     "fb.font['GSUB'].table.LookupList.Lookup[0].SubTable[0].ligatures['f'].sort(key=lambda l: len(l.Component))"},
    // Without positioning lookups a mark takes no room and is drawn back by its own
    // advance. (HarfBuzz also moves a mark of a nonzero combining class that follows a
    // base by the two glyphs' outlines; the texts keep clear of that.)
    {"marks without positioning", "['a', 'b', 'acute', 'spacingacute', 'b.alt']", "[]",
     "{ord('a'): 'a', ord('b'): 'b', 0x301: 'acute', 0xB4: 'spacingacute'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "table GDEF { GlyphClassDef [a b b.alt], , [acute spacingacute], ; } GDEF;\n"
     "feature calt { sub b by b.alt; } calt;",
     {"\u0301a", "a\u00B4b", "\u00B4\u00B4", "\u0301\u00B4a", "\u0302a"}},
    // Without glyph classes (no GDEF) a nonspacing mark's character makes its glyph a
    // mark, also glyph 0 of a mark the font lacks.
    {"marks without glyph classes", "['a', 'b', 'acute', 'b.alt']", "[]",
     "{ord('a'): 'a', ord('b'): 'b', 0x301: 'acute'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "feature calt { sub b by b.alt; } calt;",
     {"\u0301a", "\u0302a", "\u0302\u0301b", "ab"}},
    // Default-ignorable characters show the space glyph without advance, unless a
    // substitution replaced them; the zero width joiner continues the cluster before it.
    {"default ignorables hidden", "['a', 'b', 'space', 'zwsp', 'zwnj', 'zwnj.alt']", "[]",
     "{ord('a'): 'a', ord('b'): 'b', 0x20: 'space', 0x200B: 'zwsp', 0x200C: 'zwnj'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "feature calt { sub zwnj by zwnj.alt; } calt;",
     {"a\u200Bb", "a\u200Cb", "a\u200Db", "a\u00ADb", "a\u2060b", "a\u034Fb", "\u200Ba", "a\uFE0F b",
      "a\u200E\u200Fb"}},
    // A ligature merges the clusters of the glyphs it spans, the marks it passed over
    // among them, and the glyphs beside that share a cluster with its first or last
    // component (a mark that then attaches to the ligature).
    {"ligatures merge clusters", "['f', 'i', 'acute', 'spacingacute', 'f_i']", "['acute', 'spacingacute']",
     "{ord('f'): 'f', ord('i'): 'i', 0x301: 'acute', 0xB4: 'spacingacute'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "table GDEF { GlyphClassDef [f i], [f_i], [acute spacingacute], ; } GDEF;\n"
     "markClass [acute spacingacute] <anchor 0 700> @TOP;\n"
     "feature liga { lookupflag IgnoreMarks; sub f i by f_i; } liga;\n"
     "feature mark { pos ligature f_i <anchor 200 700> mark @TOP ligComponent <anchor 500 700> mark @TOP; } mark;",
     {"fi\u0301", "f\u00B4i", "f\u0301i", "f\u00B4i\u0301\u00B4", "ffi\u0301i", "\u00B4fi"}},
    // Without a space glyph they are left out.
    {"default ignorables left out", "['a', 'b']", "[]", "{ord('a'): 'a', ord('b'): 'b'}",
     "languagesystem DFLT dflt; languagesystem latn dflt;\n"
     "feature calt { sub b by a; } calt;",
     {"a\u200Bb", "a\u200Db\u200D", "\u00ADa"}},
};

} // namespace

TEST(ShapingRules, SmallFontsShapeAsInHarfBuzz)
{
    vellumite::testing::TCharacterDataScope characters;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int fontNumber = 0;
    for (const TRuleCase& c : kCases) {
        const QString path = dir.filePath(QStringLiteral("rule%1.ttf").arg(fontNumber++));
        // The case's Python, joined in order (none of it is read as a format).
        const QStringList build = {
            QStringLiteral("order = ['.notdef'] + ") + QString::fromLatin1(c.Glyphs),
            QStringLiteral("cmap = ") + QString::fromLatin1(c.Cmap),
            *c.Font ? QString::fromLatin1(c.Font)
                    : QStringLiteral("fb = box_font(order, cmap, 'Rule Fixture', ") + QString::fromLatin1(c.Marks) +
                          QLatin1Char(')'),
            QString::fromLatin1(c.Before),
            QStringLiteral("addOpenTypeFeaturesFromString(fb.font, sys.argv[2])"),
            QString::fromLatin1(c.Patch),
            QStringLiteral("fb.save(sys.argv[1])"),
        };
        const TPythonRun built = RunPythonProgram(QString::fromLatin1(vellumite::testing::kBoxFontPython) + QLatin1Char('\n') +
                                                      build.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                                                  {path, QString::fromUtf8(c.Fea)});
        ASSERT_TRUE(built.Ok) << c.Name << ": " << built.Errors.toStdString();
        TShapeTextFont font(path);
        for (const char* variations : c.Variations)
            for (const char* features : c.Features)
                for (const char* text : c.Texts) {
                    std::vector<uint32_t> codepoints;
                    for (char32_t ch : QString::fromUtf8(text).toUcs4()) codepoints.push_back(static_cast<uint32_t>(ch));
                    TShapeOptions options;
                    QString error;
                    ASSERT_TRUE(ParseVariations(QString::fromLatin1(variations), options.Variations, error)) << variations;
                    ASSERT_TRUE(ParseFeatures(QString::fromLatin1(features), options.Features, error)) << features;
                    const QByteArray ours = ToJson(ShapeLine(font.Font(), codepoints, options));
                    // A traced run matches through the same rules as one nobody watches.
                    const QByteArray traced =
                        ToJson(ShapeLine(font.Font(), codepoints, options, [](vellumite::TGlyphRun& aRun, bool aShaped) {
                            if (!aShaped) aRun.SetTraced(true);
                        }));
                    EXPECT_EQ(ours.toStdString(), traced.toStdString()) << c.Name << ": " << text << " traced";
                    QStringList args = {QStringLiteral("--output-format=json"), QStringLiteral("--no-glyph-names"),
                                        path, QString::fromUtf8(text)};
                    if (*variations) args << QStringLiteral("--variations=") + QString::fromLatin1(variations);
                    if (*features) args << QStringLiteral("--features=") + QString::fromLatin1(features);
                    QProcess hb;
                    hb.start(QStringLiteral("hb-shape"), args);
                    ASSERT_TRUE(hb.waitForFinished(60000));
                    EXPECT_EQ(ours.toStdString(), hb.readAllStandardOutput().trimmed().toStdString())
                        << c.Name << ": " << text << " " << variations << " " << features;
                }
    }
}
