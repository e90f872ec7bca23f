// Shaping a segment with the layout model's features: the choice of script and language
// system, the stages of layout mode, lookup-list order, the script-level steps' switch
// and the Arabic script mismatch; the pair kerning automatic attachment takes from it.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "designspace/font_masters.h"
#include "glyph/layer_kinds.h"
#include "glyph/layer_outline.h"
#include "glyph/outline_elements.h"
#include "layout/glyph_anchors.h"
#include "layout/scripts.h"
#include "layoutio/glyph_run.h"
#include "layoutio/shaping_driver.h"
#include "lookups/gsub_test_font.h"
#include "support/character_data.h"
#include "support/shape_text_run.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Counts the script-level preparations; every position takes every lookup.
class TCountingSteps : public TScriptLevelSteps {
public:
    int Prepared = 0;
    int Validated = 0;
    void ScriptShapeOpenType(TScriptSegment&) override { ++Prepared; }
    void ValidateGlyphType(TScriptSegment&) override { ++Validated; }
    bool DoProcess(TScriptSegment&, const TTag&, int32_t) override { return true; }
};

class TDriverFont : public TGSUBTestFont {
public:
    // A single substitution lookup from one glyph to another, named.
    TAbstractFeatureSetLookup* Single(const char* aFrom, const char* aTo, const char* aName)
    {
        TAbstractGSUBSimpleLookupSub* sub = NewSub(11);
        Rule(*sub, {C({aFrom})}, {C({aTo})});
        sub->Parent()->SetName(QString::fromLatin1(aName));
        return sub->Parent();
    }
    TScriptSegment* Segment(TGlyphRun& aRun, const char* aScript, std::initializer_list<const char*> aNames,
                            uint8_t aBidi = bcLeftToRight)
    {
        aRun.SetTraced(true);  // the tests here read the trace
        TScriptSegment* s = aRun.AddSegment(TTag(aScript), aBidi, nullptr);
        for (const char* n : aNames) s->AddGlyph(Glyph(n), -1);
        return s;
    }
};

QString Names(const TScriptSegment& aSegment)
{
    QStringList names;
    for (int32_t i = 0; i < aSegment.Count(); ++i) names << aSegment.Items(i)->GetGlyphName();
    return names.join(QLatin1Char(' '));
}

// The names of the lookups the trace shows as applied, in order.
QStringList AppliedLookups(const TOTLFDebugBase& aNode)
{
    QStringList names;
    if (const auto* lookup = dynamic_cast<const TOTLFDebugLookup*>(&aNode)) names << lookup->Lookup()->Name();
    if (const auto* actions = dynamic_cast<const TOTLFDebugActions*>(&aNode))
        for (int32_t i = 0; i < actions->Count(); ++i) names << AppliedLookups(*actions->Items(i));
    return names;
}

QStringList Lines(const TOTLFDebugActions& aNode)
{
    QStringList lines;
    for (int32_t i = 0; i < aNode.Count(); ++i)
        if (dynamic_cast<const TOTLFDebugInfo*>(aNode.Items(i))) lines << aNode.Items(i)->DisplayName();
    return lines;
}

std::vector<TTag> Tags(std::initializer_list<const char*> aTags)
{
    std::vector<TTag> tags;
    for (const char* t : aTags) tags.push_back(TTag(t));
    return tags;
}

} // namespace

TEST(ShapingDriver, ScriptChoice)
{
    TDriverFont font;
    font.Set().AddLookupToFeature(TTag("latn"), TTag("liga"), font.Single("a", "b", "AtoB"));
    TFeatureSetShaper shaper(font.Set());

    // A Cyrillic segment in a font with only 'latn' and no 'DFLT': nothing applies, the
    // trace shows input and output.
    TGlyphRun run(&font.Font());
    TScriptSegment* cyrillic = font.Segment(run, "cyrl", {"a"});
    std::vector<TTag> tags = Tags({"liga"});
    shaper.ApplyToRun(*cyrillic, tags, 0, true);
    EXPECT_EQ(Names(*cyrillic), "a");
    EXPECT_EQ(Lines(cyrillic->DebugData()), QStringList({"Input: /a", "Output: /a"}));
    EXPECT_TRUE(cyrillic->DebugData().DisplayName().endsWith("no OpenType layout features available."));

    // 'grek' without a default language system is passed over for 'DFLT'.
    TOpenTypeFeatureScript* greek = font.Set().AddScript(TTag("grek"));
    font.Set().AddLanguage(*greek, TTag("ELL "));
    font.Set().AddLookupToFeature(TTag("DFLT"), TTag("liga"), font.Single("c", "d", "CtoD"));
    const TOpenTypeFeatureScript* script = nullptr;
    const TOpenTypeFeatureLanguage* language = nullptr;
    shaper.ChooseScript(TTag("grek"), script, language);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Tag(), TTag("DFLT"));
    EXPECT_EQ(language, script->DefaultLanguage());
    shaper.ChooseScript(TTag("latn"), script, language);
    EXPECT_EQ(script->Tag(), TTag("latn"));
}

TEST(ShapingDriver, LayoutModeStagesAndLookupOrder)
{
    TDriverFont font;
    TOpenTypeFeatureSet& set = font.Set();
    TAbstractFeatureSetLookup* liga = font.Single("a", "b", "liga1");
    TAbstractFeatureSetLookup* smcp = font.Single("c", "c.sc", "smcp1");
    TAbstractFeatureSetLookup* second = font.Single("b", "e", "liga2");
    set.AddLookupToFeature(TTag("latn"), TTag("liga"), second);
    set.AddLookupToFeature(TTag("latn"), TTag("liga"), liga);
    set.AddLookupToFeature(TTag("latn"), TTag("smcp"), smcp);
    TFeatureSetShaper shaper(set);

    // Layout mode: 'liga' applies although not selected, 'smcp' only when selected; the
    // two 'liga' lookups in lookup-list order (a > b, then b > e).
    for (const bool selectSmcp : {false, true}) {
        TGlyphRun run(&font.Font());
        TScriptSegment* s = font.Segment(run, "latn", {"a", "c"});
        std::vector<TTag> tags = selectSmcp ? Tags({"smcp"}) : std::vector<TTag>();
        shaper.ApplyToRun(*s, tags, 0, true);
        EXPECT_EQ(Names(*s), selectSmcp ? "e c.sc" : "e c");
        EXPECT_EQ(AppliedLookups(run.DebugRoot()),
                  selectSmcp ? QStringList({"liga1", "liga2", "smcp1"}) : QStringList({"liga1", "liga2"}));
    }

    // Lookup-list order without layout mode: only the selected features.
    {
        TGlyphRun run(&font.Font());
        TScriptSegment* s = font.Segment(run, "latn", {"a", "c"});
        std::vector<TTag> tags = Tags({"smcp"});
        shaper.ApplyToRun(*s, tags, 0, false);
        EXPECT_EQ(Names(*s), "a c.sc");
    }

    // The segment's own settings change the selected tags.
    {
        TGlyphRun run(&font.Font());
        TScriptSegment* s = font.Segment(run, "latn", {"a", "c"});
        s->fClearCurrentFeatureTags = true;
        s->fFeatureTagsInclude = Tags({"liga"});
        std::vector<TTag> tags = Tags({"smcp"});
        shaper.ApplyToRun(*s, tags, 0, false);
        EXPECT_EQ(Names(*s), "e c");
        EXPECT_EQ(tags, Tags({"liga"}));
    }
}

TEST(ShapingDriver, ALookupOfTwoStagesAppliesOnceInTheFirst)
{
    TDriverFont font;
    TOpenTypeFeatureSet& set = font.Set();
    // b > e first in the list, a > b second: within the 'ccmp' stage the lookup-list order
    // leaves "b" (a > b comes after b > e); had the shared lookup run again in the 'liga'
    // stage the b would become e.
    TAbstractFeatureSetLookup* bToE = font.Single("b", "e", "BtoE");
    TAbstractFeatureSetLookup* aToB = font.Single("a", "b", "AtoB");
    set.AddLookupToFeature(TTag("cyrl"), TTag("ccmp"), bToE);
    set.AddLookupToFeature(TTag("cyrl"), TTag("ccmp"), aToB);
    set.AddLookupToFeature(TTag("cyrl"), TTag("liga"), bToE);
    TGlyphRun run(&font.Font());
    TScriptSegment* s = font.Segment(run, "cyrl", {"a"});
    std::vector<TTag> tags;
    TFeatureSetShaper(set).ApplyToRun(*s, tags, 0, true);
    EXPECT_EQ(Names(*s), "b");
    EXPECT_EQ(AppliedLookups(run.DebugRoot()), QStringList({"BtoE", "AtoB"}));
}

TEST(ShapingDriver, PreparationAndArabicMismatch)
{
    TDriverFont font;
    font.Set().AddLookupToFeature(TTag("latn"), TTag("liga"), font.Single("a", "b", "AtoB"));
    TFeatureSetShaper shaper(font.Set());
    TCountingSteps steps;

    struct TCase {
        bool LayoutMode;
        std::vector<TTag> Tags;
        int Prepared;
        const char* Result;
    } cases[] = {
        {false, {}, 0, "a"},
        {false, {FEATURE_NORMALIZE}, 1, "a"},
        {true, {}, 1, "b"},
    };
    for (TCase& c : cases) {
        TGlyphRun run(&font.Font());
        run.SetScriptSteps(&steps);
        steps.Prepared = 0;
        TScriptSegment* s = font.Segment(run, "latn", {"a"});
        shaper.ApplyToRun(*s, c.Tags, 0, c.LayoutMode);
        EXPECT_EQ(steps.Prepared, c.Prepared);
        EXPECT_EQ(Names(*s), c.Result);
    }

    // An Arabic segment shaped with another script in layout mode stays unshaped.
    TGlyphRun run(&font.Font());
    run.SetScriptSteps(&steps);
    steps.Prepared = 0;
    TScriptSegment* arabic = font.Segment(run, "arab", {"a"}, bcArabicLetter);
    const TOpenTypeFeatureScript* latin = font.Set().Scripts().FindByTag(TTag("latn"));
    std::vector<TTag> tags;
    shaper.ApplyToRunSL(latin, latin->DefaultLanguage(), *arabic, tags, 0, true);
    EXPECT_EQ(Names(*arabic), "a");
    EXPECT_EQ(steps.Prepared, 0);
    EXPECT_EQ(Lines(arabic->DebugData()),
              QStringList({"Error: Script mismatch; ensure the OpenType features are within the correct script"}));
}

// Automatic attachment spaces two bases of a composite by the font's own 'kern' feature
// without being given any kerning: in DejaVu Sans the second base of "A" + "V" (and of
// "T" + "o") sits where hb-shape puts it, at the first glyph's kerned advance, and the
// composite is as wide as the pair. A pair that kerns nothing keeps the plain advance.
TEST(ShapingDriver, AutomaticAttachmentSpacesBasesByTheFontsKerning)
{
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(QFile::exists(path)) << "see scripts/test-tools.txt";
    vellumite::testing::TCharacterDataScope characters;
    shapetext::TShapeTextFont font(path);
    TFontContainer& f = font.Font();
    TFontMaster* master = f.FontMasters()->DefaultMaster();
    int kerned = 0;
    for (const char* pair : {"AV", "To", "oo"}) {
        const QString text = QString::fromLatin1(pair);
        TGlyphContainer* first = nullptr;
        TGlyphContainer* second = nullptr;
        ASSERT_TRUE(f.GlyphByCodepoint(text.at(0).unicode(), first) && first);
        ASSERT_TRUE(f.GlyphByCodepoint(text.at(1).unicode(), second) && second);
        TGlyphContainer* composite = f.AddGlyph();
        composite->SetName(QStringLiteral("pair_") + text);
        TGlyphLayerMaster* layer = composite->Layers().ForceMaster(master, false);
        for (TGlyphContainer* member : {first, second})
            layer->Outline()->Elements().AddComponent()->Component().SetGlyph(member);
        FeatureSetOf(f).Anchors().PositionGlyphMembers(composite);

        QProcess hb;
        hb.start(QStringLiteral("hb-shape"), {QStringLiteral("--output-format=json"), QStringLiteral("--no-glyph-names"),
                                             path, text});
        ASSERT_TRUE(hb.waitForFinished(60000));
        const QJsonArray glyphs = QJsonDocument::fromJson(hb.readAllStandardOutput()).array();
        ASSERT_EQ(glyphs.size(), 2) << pair;
        const int firstAdvance = glyphs.at(0).toObject()["ax"].toInt();
        const int secondAdvance = glyphs.at(1).toObject()["ax"].toInt();
        const TCompositeMember& placed = *layer->Outline()->Elements().OutlineComponents()[1];
        EXPECT_EQ(int(placed.offsetX), firstAdvance) << pair;
        EXPECT_EQ(int(placed.offsetY), 0) << pair;
        EXPECT_EQ(layer->Metrics().IntValueAW(), firstAdvance + secondAdvance) << pair;
        int16_t advance = 1, placement = 1;
        ASSERT_TRUE(ShapePairKerning(*first, *second, *master, advance, placement)) << pair;
        EXPECT_EQ(advance, firstAdvance - first->Layers().FindByMaster(master)->Metrics().IntValueAW()) << pair;
        EXPECT_EQ(placement, 0) << pair;
        kerned += advance != 0;
    }
    EXPECT_EQ(kerned, 2) << "AV and To kern in DejaVu Sans, oo does not";
}
