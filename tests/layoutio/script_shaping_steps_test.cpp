// The script-level steps on segments of preview text: dotted circles before marks that
// cannot stand together, the Thai and Lao AM vowels, composition of clusters, mirroring,
// glyph-class warnings and the positional gate of 'init', 'medi', 'fina' and 'isol';
// each with the lines it leaves in the trace.
#include <gtest/gtest.h>

#include "layoutio/preview_run_fixture.h"
#include "layoutio/script_shaping_steps.h"

using namespace vellumite;
using vellumite::testing::PreviewGlyphsWithout;
using vellumite::testing::TPreviewRunFixture;
using vellumite::testing::TraceText;

namespace {

// The only segment of a text, after aStep.
template <typename F> QString After(TPreviewRunFixture& f, const QString& aText, F aStep, QString* aTrace = nullptr)
{
    // The fixture belongs to the caller, who can still look at the records and the run after the
    // step.
    f.Text().AddText(aText, nullptr, nullptr);
    // EXPECT and not ASSERT, because the ASSERT macros need a function that returns void.
    EXPECT_EQ(f.Run().Count(), 1) << aText.toStdString();
    TScriptSegment& segment = *f.Run().Items(0);
    aStep(segment);
    // Read after the step, so it holds the lines the step wrote; it replaces what the caller's
    // string held before.
    if (aTrace) *aTrace = TraceText(segment.DebugData());
    return TPreviewRunFixture::Names(segment);
}

} // namespace

TEST(ScriptShapingSteps, DottedCirclesBeforeInvalidMarks)
{
    struct Case {
        const char16_t* text;
        const char* names;
        // Indices in the text after insertion, so each counts the circles put in before it.
        std::vector<int32_t> circles;
    };
    // A mark gets a circle when it cannot share a base with the marks before it. In the third case
    // beh and fatha are 0 and 1, the first circle is 2, kasra 3, the second circle 4 and the last
    // kasra 5. Shadda with fatha is a valid pair, and a new base starts afresh, so the fourth case
    // stays as it is.
    const Case cases[] = {
        {u"\u0628\u064E\u0650", "beh fatha dottedcircle kasra", {2}},                       // fatha + kasra
        {u"\u0628\u0651\u0651", "beh shadda dottedcircle shadda", {2}},                    // two shaddas
        {u"\u0628\u064E\u0650\u0650", "beh fatha dottedcircle kasra dottedcircle kasra", {2, 4}},
        {u"\u0628\u0651\u064E\u0628\u0650", "beh shadda fatha beh kasra", {}},
        {u"\u05BC\u05D0\u05BC", "dottedcircle dagesh hebalef dagesh", {0}},              // a mark first
        {u" \u0E48", "space thmaiek", {}},                                                // the space is its base
        {u"\u0E01\u0E48\u0E48", "thkokai thmaiek dottedcircle thmaiek", {2}},
    };
    for (const Case& c : cases) {
        TPreviewRunFixture f;
        QString trace;
        const QString names =
            After(f, QString::fromUtf16(c.text), TScriptShapingSteps::CheckInvalidCombiningMarks, &trace);
        EXPECT_EQ(names, QString::fromLatin1(c.names));
        QString lines;
        for (int32_t i : c.circles)
            lines += QStringLiteral("\n    Inserted dotted circle at index %1 because of invalid combining marks").arg(i);
        // The lines are searched for as one block under their heading, which also checks their
        // order and that nothing stands between them. Where no circle is due, not even the heading
        // may appear.
        if (!lines.isEmpty()) {
            EXPECT_TRUE(trace.contains(QStringLiteral("\n  Invalid mark combinations") + lines)) << trace.toStdString();
        } else {
            EXPECT_FALSE(trace.contains(QStringLiteral("Invalid mark combinations"))) << trace.toStdString();
        }
        // The circle stands for U+25CC and takes part in substitution.
        const TScriptSegment& s = *f.Run().Items(0);
        for (int32_t i : c.circles) EXPECT_EQ(s.Items(i)->fOriginalCodepoint, 0x25CC);
    }
    // Without a dotted circle glyph the circle is glyph 0.
    TPreviewRunFixture f(PreviewGlyphsWithout({"dottedcircle"}));
    EXPECT_EQ(After(f, QStringLiteral(u"\u0628\u0651\u0651"), TScriptShapingSteps::CheckInvalidCombiningMarks),
              QStringLiteral("beh shadda .notdef shadda"));
}

TEST(ScriptShapingSteps, ThaiAndLaoAmVowels)
{
    struct Case {
        const char16_t* text;
        const char* names;
        const char* line;
    };
    // The vowel is split in two, and the first part moves before a tone mark: lakoo, lamaiek, laam
    // becomes lakoo, laniggahita, lamaiek, laaa. The index in the trace is the vowel's place
    // before the split, here 2. Thai splits without a tone mark too, while the Lao vowel directly
    // after its consonant stays whole. With two vowels only the line of the first is checked.
    const Case cases[] = {
        {u"\u0E01\u0E33", "thkokai thnikhahit thsaraaa",
         "Analyze characters; index 1 :saraam-thai -> nikhahitcomb-thai and saraaa-thai"},
        {u"\u0E01\u0E33\u0E01\u0E33", "thkokai thnikhahit thsaraaa thkokai thnikhahit thsaraaa",
         "Analyze characters; index 1 :saraam-thai -> nikhahitcomb-thai and saraaa-thai"},
        {u"\u0E81\u0EC8\u0EB3", "lakoo laniggahita lamaiek laaa",
         "Analyze characters; index 2 : vowelsignam-lao -> niggahitacomb-lao and vowelsignaa-lao"},
        {u"\u0E81\u0EB3", "lakoo laam", nullptr},
    };
    for (const Case& c : cases) {
        TPreviewRunFixture f;
        QString trace;
        EXPECT_EQ(After(f, QString::fromUtf16(c.text), TScriptShapingSteps::DecomposeSaraAm, &trace),
                  QString::fromLatin1(c.names));
        if (c.line) {
            EXPECT_TRUE(trace.contains(QString::fromLatin1(c.line))) << trace.toStdString();
            // In each case that splits, index 1 is the new nikhahit or niggahita, which stands for
            // no character of the text.
            EXPECT_EQ(f.Run().Items(0)->Items(1)->fOriginalCodepoint, -1);
        } else {
            EXPECT_FALSE(trace.contains(QStringLiteral("Analyze"))) << trace.toStdString();
        }
    }
    // Without a glyph for one of the parts the vowel stays whole; no .notdef is put in its place,
    // unlike the dotted circle.
    TPreviewRunFixture missing(PreviewGlyphsWithout({"thnikhahit"}));
    EXPECT_EQ(After(missing, QStringLiteral(u"\u0E01\u0E33"), TScriptShapingSteps::DecomposeSaraAm),
              QStringLiteral("thkokai thsaraam"));
}

TEST(ScriptShapingSteps, ClustersComposeIntoTheFontsPrecomposedGlyph)
{
    TPreviewRunFixture f;
    QString trace;
    // Only "e" and its acute form a cluster to compose; the letters on both sides must come
    // through unchanged.
    EXPECT_EQ(After(f, QStringLiteral(u"ae\u0301b"), TScriptShapingSteps::NormalizeClusters, &trace),
              QStringLiteral("a eacute b"));
    const TGlyphPositioning& composed = *f.Run().Items(0)->Items(1);
    // One glyph now stands for two characters, so the record holds neither a codepoint nor a
    // mapping.
    EXPECT_EQ(composed.fOriginalCodepoint, -1);
    EXPECT_EQ(composed.fUnicodeMapping, nullptr);
    EXPECT_TRUE(trace.contains(QStringLiteral("\n  Normalization\n    Index 1 :  e acutecomb ->  eacute")))
        << trace.toStdString();

    // When the font lacks the composite, the letter and its mark stay as two records and the trace
    // has no heading.
    TPreviewRunFixture without(PreviewGlyphsWithout({"eacute"}));
    EXPECT_EQ(After(without, QStringLiteral(u"e\u0301"), TScriptShapingSteps::NormalizeClusters, &trace),
              QStringLiteral("e acutecomb"));
    EXPECT_FALSE(trace.contains(QStringLiteral("Normalization")));

    // A Hebrew cluster is never composed, although the font has the composed glyph; in
    // a segment of another script the same records stay too, since U+FB31 is one of the
    // characters canonical composition never makes (a composition exclusion).
    TPreviewRunFixture hebrew;
    EXPECT_EQ(After(hebrew, QStringLiteral(u"\u05D1\u05BC"), TScriptShapingSteps::NormalizeClusters),
              QStringLiteral("hebbet dagesh"));
    TScriptSegment& s = *hebrew.Run().Items(0);
    // Changing the script on the same segment takes away the Hebrew rule, so the second call tests
    // the exclusion by itself.
    s.UpdateScriptAndDirection(TTag("latn"), bcLeftToRight);
    TScriptShapingSteps::NormalizeClusters(s);
    EXPECT_EQ(TPreviewRunFixture::Names(s), QStringLiteral("hebbet dagesh"));
}

TEST(ScriptShapingSteps, MirroringInRightToLeftSegments)
{
    TPreviewRunFixture f;
    QString trace;
    // The bracket belongs to the Arabic segment and so takes its direction.
    EXPECT_EQ(After(f, QStringLiteral(u"\u0628("), TScriptShapingSteps::MirrorCharacters, &trace),
              QStringLiteral("beh parenright"));
    // Only the glyph is swapped; the record still holds the character that was typed.
    EXPECT_EQ(f.Run().Items(0)->Items(1)->fOriginalCodepoint, '(');
    EXPECT_TRUE(trace.contains(QStringLiteral("\n  Character Level Mirroring\n    Index: 1 - parenleft -> parenright")))
        << trace.toStdString();
    // The same bracket in a left-to-right segment keeps its glyph.
    TPreviewRunFixture latin;
    EXPECT_EQ(After(latin, QStringLiteral("a("), TScriptShapingSteps::MirrorCharacters), QStringLiteral("a parenleft"));
}

TEST(ScriptShapingSteps, GlyphClassWarnings)
{
    TPreviewRunFixture f;
    // The font's own glyphs are changed before the text is added: one mark is declared a base, one
    // a ligature, and one gets an advance width of 100, so that each gives a different warning.
    f.Glyph("acutecomb")->SetOTType(gotBase);
    f.Glyph("shadda")->SetOTType(gotLigature);
    f.Glyph("fatha")->DefaultMetrics()->InitAW(100);
    QString trace;
    TScriptShapingSteps steps;
    After(f, QStringLiteral(u"\u0628\u064E\u0651\u0301\u0628\u064E"), [&](TScriptSegment& s) { steps.ValidateGlyphType(s); },
          &trace);
    // The text has four marks, as fatha comes twice, but each glyph is warned about once, which
    // makes three.
    EXPECT_EQ(trace.count(QStringLiteral("Warning: ")), 3) << trace.toStdString();
    EXPECT_TRUE(trace.contains(QStringLiteral("Warning: Character acutecomb is known as a nonspacing mark, but is defined as base.")));
    EXPECT_TRUE(trace.contains(QStringLiteral("Warning: Glyph fatha is marked as nonspacing mark, but has a non-zero advance width: 100.")));
    EXPECT_TRUE(trace.contains(QStringLiteral("Warning: Character shadda is known as a nonspacing mark, but is defined as ligature.")));
}

TEST(ScriptShapingSteps, PositionalFeaturesActOnlyOnTheirForm)
{
    struct Case {
        const char16_t* text;
        const char* feature;
        const char* allowed; // one character per record: x allowed, . not
    };
    // A word's first letter takes 'init', its last 'fina', those between 'medi' and a single one
    // 'isol': in "abc def" the finals are at 2 and 6. For Arabic the joining decides as well: alef
    // does not join to the letter after it, so in beh, alef, beh the alef is final and the last
    // beh isolated. The Cyrillic pair is not held back, and neither is a feature that is not
    // positional, such as 'liga'.
    const Case cases[] = {
        {u"abc def", "fina", "..x...x"},
        {u"abc def", "init", "x...x.."},
        {u"abc def", "medi", ".x...x."},
        {u"a bc", "isol", "x..."},
        {u"ae\u0301", "fina", ".x."},    // marks are passed over, and are no letters
        {u"\u0628\u0628\u0628", "init", "x.."},
        {u"\u0628\u0628\u0628", "medi", ".x."},
        {u"\u0628\u0628\u0628", "fina", "..x"},
        {u"\u0628\u064E\u0628", "init", "x.."},
        {u"\u0628\u064E\u0628", "fina", "..x"},
        {u"\u0628\u0627\u0628", "fina", ".x."},     // alef joins only to the right
        {u"\u0628\u0627\u0628", "isol", "..x"},
        {u"\u0434\u0434", "init", "xx"},
        {u"ab", "liga", "xx"},
    };
    for (const Case& c : cases) {
        TPreviewRunFixture f;
        TScriptShapingSteps steps;
        QString allowed;
        After(f, QString::fromUtf16(c.text), [&](TScriptSegment& s) {
            // The gate is asked about every record, spaces and marks included, so the string has
            // one sign per record. No glyph is replaced here, and the names that After returns are
            // not needed.
            for (int32_t i = 0; i < s.Count(); ++i) allowed += steps.DoProcess(s, TTag(c.feature), i) ? u'x' : u'.';
        });
        EXPECT_EQ(allowed, QString::fromLatin1(c.allowed)) << QString::fromUtf16(c.text).toStdString() << " " << c.feature;
    }
}
