/*
 * Shapes one text segment: picks a script and language system, turns the chosen features into an
 * ordered set of lookups, runs GSUB and then GPOS over the segment, and finally settles marks and
 * invisible characters. Control runs from ApplyToRun through ApplyToRunSL to ApplyLanguage, which
 * takes one of three paths: plans kept per thread, plans built for the segment's variation
 * location, or staged passes that use up a list of pending lookups. fPending and fRequired hold
 * state during a call, so a shaper object serves one segment at a time. ShapePairKerning sends a
 * two-glyph run through the same path.
 */
#include "layoutio/shaping_driver.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <unordered_map>

#include "designspace/font_masters.h"
#include "font/font_container.h"
#include "font/glyph_container.h"
#include "layout/feature_set.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_anchors.h"
#include "layout/lookup_base.h"
#include "layout/lookup_kinds.h"
#include "layout/lookup_lists.h"
#include "layout/model_stamp.h"
#include "layout/scripts.h"
#include "layoutio/glyph_run.h"
#include "layoutio/preview_text.h"

namespace vellumite {

namespace {

using TStage = std::vector<TTag>;

TStage Tags(std::initializer_list<const char*> aTags)
{
    TStage stage;
    for (const char* tag : aTags) stage.push_back(TTag(tag));
    return stage;
}

const std::vector<TStage>& LatinStages()
{
    // Being one stage, these tags do not order one another: the lookups run in lookup-list order
    // whichever tag names them. GSUB and GPOS tags can share the stage because BelongsTo filters
    // the lookups by table in each pass.
    static const std::vector<TStage> stages = {Tags({"locl", "ccmp", "calt", "clig", "liga", "rclt", "rlig", "rand",
                                                     "abvm", "blwm", "mark", "mkmk", "curs", "dist", "kern"})};
    return stages;
}

const std::vector<TStage>& OtherStages()
{
    // Here the order of the stages matters. A lookup listed by both 'isol' and 'fina' runs in the
    // 'isol' stage and is then gone from fPending, so moving a tag to another stage can change
    // both when a lookup runs and which feature it is reported under.
    static const std::vector<TStage> stages = {
        Tags({"locl", "ccmp", "nukt", "akhn"}),
        Tags({"rphf"}),
        Tags({"pref"}),
        Tags({"rkrf", "abvf", "blwf", "half", "pstf", "vatu", "cjct"}),
        Tags({"isol"}),
        Tags({"fina"}),
        Tags({"fin2"}),
        Tags({"fin3"}),
        Tags({"medi"}),
        Tags({"med2"}),
        Tags({"init"}),
        Tags({"abvs", "blws", "calt", "clig", "haln", "liga", "pres", "psts", "rclt", "rlig"}),
        Tags({"rand", "abvm", "blwm", "mark", "mkmk", "curs", "dist", "kern"}),
    };
    return stages;
}

// Characters that stand for nothing visible of their own (format controls, joiners,
// variation selectors, invisible operators): shapers show them as nothing, whatever
// glyph the font maps them to. The set is Unicode's Default_Ignorable_Code_Point
// without the Hangul fillers, which fonts draw as spaces of their own.
bool IsDefaultIgnorable(int32_t aCodepoint)
{
    // Both ends of a range belong to it.
    const auto in = [aCodepoint](int32_t aFirst, int32_t aLast) { return aCodepoint >= aFirst && aCodepoint <= aLast; };
    // Settles the bulk of Latin text with one comparison, and zero or negative values with it.
    if (aCodepoint < 0xAD) return false;
    return aCodepoint == 0xAD || aCodepoint == 0x34F || aCodepoint == 0x61C || in(0x17B4, 0x17B5) ||
           in(0x180B, 0x180F) || in(0x200B, 0x200F) || in(0x202A, 0x202E) || in(0x2060, 0x206F) ||
           in(0xFE00, 0xFE0F) || aCodepoint == 0xFEFF || in(0xFFF0, 0xFFF8) || in(0x1BCA0, 0x1BCA3) ||
           in(0x1D173, 0x1D17A) || in(0xE0000, 0xE0FFF);
}

// Without glyph classes from the font (no GDEF), a record stands as a mark when its
// character is a nonspacing mark, whatever glyph shows it: a mark the font lacks shows
// glyph 0 and still takes no room. Default-ignorable marks (variation selectors, the
// grapheme joiner) stay as they are.
void ClassifyMarksByCharacter(TScriptSegment& aSegment)
{
    for (int32_t i = 0; i < aSegment.Count(); ++i) {
        TGlyphPositioning& r = *aSegment.Items(i);
        // The category comes from the character and not from the glyph, so a mark shown by glyph 0
        // passes this test too. Records that already count as marks are left alone.
        if (r.fOriginalGeneralCategory == gcNonspacingMark && r.fOrgOTTypeUsed != gotMark &&
            !IsDefaultIgnorable(r.fOriginalCodepoint))
            r.fOrgOTTypeUsed = gotMark;
    }
}

bool HasPositioning(const TOpenTypeFeatureSet& aFeatureSet)
{
    // Looks at the whole model, not at the features selected for this text: a single GPOS lookup
    // anywhere, even plain kerning, is enough to return true.
    const TFeatureSetLookupList& lookups = aFeatureSet.Lookups();
    for (int32_t i = 0; i < lookups.Count(); ++i)
        if (lookups.Items(i) && IsGPOSLookupKind(lookups.Items(i)->GetLookupKind())) return true;
    return false;
}

// A mark takes no room (TGlyphPositioning::GetAdvanceWidth). Without positioning lookups
// nothing places it on its base, so it is drawn back by the advance its glyph has: over
// the glyph before it, where a font without positioning means its marks to stand.
void PlaceZeroedMarks(const TOpenTypeFeatureSet& aFeatureSet, TScriptSegment& aSegment)
{
    // The lookup list is searched at the first mark that has an advance, and at most once. Text
    // without such marks does not pay for the search, and when positioning exists the function
    // returns before it has changed a record.
    bool checked = false;
    for (int32_t i = 0; i < aSegment.Count(); ++i) {
        TGlyphPositioning& r = *aSegment.Items(i);
        if (r.fOrgOTTypeUsed != gotMark || r.fAdvanceWidth == 0 || r.IsNewLine()) continue;
        if (!checked && HasPositioning(aFeatureSet)) return;
        checked = true;
        // A mark with advance 300 and placement 0 gets placement -300. The subtraction is done in
        // int and limited before the cast, so -32700 less 600 stops at -32768 instead of wrapping
        // round to a positive offset.
        r.fXPlacementVal = static_cast<int16_t>(std::clamp(r.fXPlacementVal - r.fAdvanceWidth, -32768, 32767));
    }
}

// A record left out: its cluster goes to the glyphs beside it, unless the next glyph
// keeps it (backward to the glyphs before when its cluster is the lesser, else forward to
// the next glyph when it was the first).
void DeleteKeepingCluster(TScriptSegment& aSegment, int32_t aIndex)
{
    const int32_t cluster = aSegment.Items(aIndex)->fCluster;
    const bool next = aIndex + 1 < aSegment.Count();
    // A negative cluster has nothing to hand on. When the next record has the same cluster, that
    // value survives the deletion by itself.
    if (cluster >= 0 && !(next && aSegment.Items(aIndex + 1)->fCluster == cluster)) {
        if (aIndex > 0) {
            const int32_t before = aSegment.Items(aIndex - 1)->fCluster;
            // With clusters 5 5 3, deleting the 3 turns both 5s into 3, so the lesser value is not
            // lost. With 3 4 5, deleting the 4 changes nothing, since 4 is not below 3 and the
            // glyph before simply covers that character as well. The loop stops at the first
            // record with another cluster value.
            if (cluster < before)
                for (int32_t k = aIndex; k > 0 && aSegment.Items(k - 1)->fCluster == before; --k)
                    aSegment.Items(k - 1)->fCluster = cluster;
        } else if (next) {
            // Reached with aIndex 0 only, so the merge concerns the deleted record and the one
            // after it.
            aSegment.MergeClusters(aIndex, aIndex + 2);
        }
    }
    // Its character is shown by the glyph before it, else by the one after it.
    TGlyphPositioning* heir = aIndex > 0 ? aSegment.Items(aIndex - 1) : next ? aSegment.Items(aIndex + 1) : nullptr;
    // Has to happen before the deletion, while the record still exists. The heir is null when the
    // record is the only one in the segment.
    aSegment.Items(aIndex)->TransferSmartChar(heir);
    aSegment.Delete(aIndex);
}

// Default-ignorable characters that no substitution replaced are shown by the font's
// space glyph with no advance and no offset, or left out when the font has no space
// glyph.
void HideDefaultIgnorables(TScriptSegment& aSegment)
{
    TFontContainer& font = *aSegment.Root()->Font();
    TGlyphContainer* space = nullptr;
    bool spaceAsked = false;
    for (int32_t i = 0; i < aSegment.Count(); ++i) {
        TGlyphPositioning& r = *aSegment.Items(i);
        if (!IsDefaultIgnorable(r.fOriginalCodepoint)) continue;
        TGlyphContainer* mapped = nullptr;
        // Works out the glyph the character has without any substitution: the mapped one, else
        // glyph 0, else null in a font with no glyphs. A record showing something else was
        // substituted on purpose by a feature and stays visible.
        if (!font.GlyphByCodepoint(r.fOriginalCodepoint, mapped) || !mapped)
            mapped = font.GlyphCount() > 0 ? font.Items(0) : nullptr;
        if (r.fGlyph != mapped) continue;
        // The space glyph is looked up once per call, at the first record that needs it. A failed
        // lookup is remembered as null, and the remaining ignorables are then deleted too.
        if (!spaceAsked && (!font.GlyphByCodepoint(0x20, space) || !space)) space = nullptr;
        spaceAsked = true;
        if (!space) {
            // The deletion moves the next record into this index, so the step back lets the loop
            // visit it: at i = 2 the call deletes record 2, i becomes 1 and the loop's increment
            // returns it to 2. Nothing may use r after this call, hence the continue.
            DeleteKeepingCluster(aSegment, i--);
            continue;
        }
        // The replacement comes first and the metrics are cleared after it, so that no advance
        // brought by the space glyph remains.
        aSegment.ReplaceGlyph(i, space);
        r.fAdvanceWidth = 0;
        r.fXAdvance = r.fYAdvance = 0;
        r.fXPlacementVal = r.fXPlacementMrk = r.fYPlacement = 0;
        // Dropping the mark and cursive links keeps the hidden glyph from being placed relative to
        // another record.
        r.fPlacementGlyphMarkPos = r.fConnectGlyphCursPrev = nullptr;
    }
}

bool HasTag(const std::vector<TTag>& aTags, const TTag& aTag)
{
    return std::find(aTags.begin(), aTags.end(), aTag) != aTags.end();
}

bool BelongsTo(const TAbstractFeatureSetLookup& aLookup, TLookupType aTable)
{
    // A table value other than ltGSUB is treated as GPOS.
    return aTable == ltGSUB ? IsGSUBLookupKind(aLookup.GetLookupKind()) : IsGPOSLookupKind(aLookup.GetLookupKind());
}

// The lookups of one table a language system applies to a selection of features, in
// lookup-list order, each with the first record (in record order) of a selected or
// required feature that lists it.
struct TLookupStep {
    // The three pointers are borrowed from the layout model. Source is the feature the language
    // system lists, Target the one whose lookups are used; they differ where a feature variation
    // put another feature in its place.
    TAbstractFeatureSetLookup* Lookup;
    const TOpenTypeFeature* Source;
    const TOpenTypeFeature* Target;
};
using TLookupPlan = std::vector<TLookupStep>;

TLookupPlan PlanOf(const TFeatureSetLookupList& aLookups, const TOpenTypeFeatureExList& aRecords, TLookupType aTable,
                   const std::vector<TTag>& aFeatureTags, const TOpenTypeFeature* aRequired)
{
    // First maps each lookup to its record, then walks the lookup list. If 'liga' lists L2 and L0,
    // and a later record 'clig' lists L0 and L1, the plan is L0 under 'liga', L1 under 'clig', L2
    // under 'liga'.
    std::unordered_map<const TAbstractFeatureSetLookup*, const TOpenTypeFeatureEx*> firstRecord;
    for (int32_t r = 0; r < aRecords.Count(); ++r) {
        const TOpenTypeFeatureEx& record = *aRecords.Items(r);
        if (!record.SourceFeature || !record.TargetLookups) continue;
        const bool required = aRequired && record.SourceFeature == aRequired;
        if (!required && !HasTag(aFeatureTags, record.SourceFeature->Tag())) continue;
        // emplace leaves an existing entry as it is, which makes the earliest record win and keeps
        // a lookup shared by several features down to one step.
        for (const TAbstractFeatureSetLookup* lookup : *record.TargetLookups) firstRecord.emplace(lookup, &record);
    }
    TLookupPlan plan;
    for (int32_t i = 0; i < aLookups.Count(); ++i) {
        TAbstractFeatureSetLookup* lookup = aLookups.Items(i);
        if (!lookup || !BelongsTo(*lookup, aTable)) continue;
        const auto found = firstRecord.find(lookup);
        // The feature pointers are copied out of the record, so the plan stays usable after the
        // record list is destroyed.
        if (found != firstRecord.end()) plan.push_back({lookup, found->second->SourceFeature, found->second->TargetFeature});
    }
    return plan;
}

void ApplyPlan(const TLookupPlan& aPlan, TScriptSegment& aSegment, int32_t aAlternateIndex)
{
    // A lookup goes over the whole segment before the next one starts, so later lookups see the
    // glyphs earlier ones produced. The trace calls bracket the lookup and must stay around it for
    // its changes to be reported under the right feature.
    for (const TLookupStep& step : aPlan) {
        aSegment.StoreFeature(step.Source, step.Target);
        aSegment.StoreLookup(*step.Lookup, -1);
        step.Lookup->ApplyToRunFull(aSegment, aAlternateIndex);
        aSegment.StoreLookupDone();
    }
}

// The plans of the last model, language system and selection shaped on this thread, kept
// while the layout model is not edited: a text shaped word by word asks the same.
struct TKeptPlans {
    // Together with Stamp, Language, Required and Tags this is the key of the kept plans; null
    // means that no plans are valid. The plans hold raw pointers into the model, so they may be
    // used only while the stamp is unchanged.
    const TOpenTypeFeatureSet* FeatureSet = nullptr;
    uint64_t Stamp = 0;
    const TOpenTypeFeatureLanguage* Language = nullptr;
    const TOpenTypeFeature* Required = nullptr;
    std::vector<TTag> Tags;
    // GSUB's and GPOS's.
    std::shared_ptr<const std::array<TLookupPlan, 2>> Plans;
};
// One entry per thread, so no locking is needed, and shaping with another selection replaces it.
thread_local TKeptPlans gKeptPlans;

// Automatic attachment spaces bases by the shaper's pair kerning in every font.
const bool gPairKerningInstalled = [] {
    // Runs during static initialisation; the bool exists just to give the initialiser something to
    // set.
    TGlyphAnchors::SetDefaultPairKerning(ShapePairKerning);
    return true;
}();

} // namespace

bool ShapePairKerning(TGlyphContainer& aFirst, TGlyphContainer& aSecond, TFontMaster& aMaster, int16_t& aXAdvance,
                      int16_t& aXPlacement)
{
    // Every return of false leaves both output values untouched, so the caller must not read them
    // then.
    auto* font = dynamic_cast<TFontContainer*>(aFirst.FontContainer());
    if (!font) return false;
    TGlyphRun run(font);
    TPreviewText text(run);
    text.AddGlyph(&aFirst, &aMaster);
    text.AddGlyph(&aSecond, &aMaster);
    // Glyphs of different scripts fall into separate segments, and a pair split that way cannot be
    // kerned.
    if (run.Count() != 1) return false;
    run.Prepare();
    TScriptSegment& segment = *run.Items(0);
    // A named vector is needed because ApplyToRun takes the tags by non-const reference and may
    // change them.
    std::vector<TTag> tags = {TTag("kern")};
    // Layout mode is off and FEATURE_NORMALIZE is not selected, so the script-level reshaping of
    // characters is skipped.
    TFeatureSetShaper(FeatureSetOf(*font)).ApplyToRun(segment, tags, 0, false);
    // The count can change although just 'kern' is selected, because a required feature of the
    // language system applies as well and may substitute glyphs.
    if (segment.Count() != 2) return false;
    // The result is read from the first record alone; an adjustment made to the second glyph is
    // not returned.
    aXAdvance = segment.Items(0)->fXAdvance;
    aXPlacement = segment.Items(0)->fXPlacementVal;
    return true;
}

void TFeatureSetShaper::ChooseScript(const TTag& aSegmentScript, const TOpenTypeFeatureScript*& aScript,
                                     const TOpenTypeFeatureLanguage*& aLanguage) const
{
    aScript = nullptr;
    aLanguage = nullptr;
    const TOpenTypeFeatureScriptList& scripts = fFeatureSet.Scripts();
    for (int32_t i = 0; i < scripts.Count(); ++i) {
        const TOpenTypeFeatureScript* script = scripts.Items(i);
        // A script with the right tag but no default language system is passed over, and the
        // search goes on to a later one with the same tag before it falls back to 'DFLT'.
        if (script->Tag() == aSegmentScript && script->DefaultLanguage()) {
            aScript = script;
            aLanguage = script->DefaultLanguage();
            return;
        }
    }
    if (const TOpenTypeFeatureScript* fallback = scripts.FindByTag(TTag("DFLT"))) {
        aScript = fallback;
        // The language can be null here while the script is set, which is why ApplyToRunSL tests
        // both before it applies features.
        aLanguage = fallback->DefaultLanguage();
    }
}

void TFeatureSetShaper::ApplyToRun(TScriptSegment& aSegment, std::vector<TTag>& aFeatureTags,
                                   int32_t aAlternateIndex, bool aLayoutMode)
{
    const TOpenTypeFeatureScript* script = nullptr;
    const TOpenTypeFeatureLanguage* language = nullptr;
    ChooseScript(aSegment.Script(), script, language);
    ApplyToRunSL(script, language, aSegment, aFeatureTags, aAlternateIndex, aLayoutMode);
}

void TFeatureSetShaper::ApplyToRunSL(const TOpenTypeFeatureScript* aScript, const TOpenTypeFeatureLanguage* aLanguage,
                                     TScriptSegment& aSegment, std::vector<TTag>& aFeatureTags,
                                     int32_t aAlternateIndex, bool aLayoutMode)
{
    aSegment.Start();
    if (TOTLFDebugData* trace = aSegment.Trace()) trace->StoreScriptLanguage(aScript, aLanguage, aSegment.Script());
    // An Arabic segment that fell back to 'DFLT' stops here in layout mode, before any change to
    // its glyphs. With no script at all the test fails and the segment goes on through the steps
    // that need no features.
    if (aScript && aLayoutMode && aSegment.Script() != aScript->Tag() && aSegment.Script() == TTag("arab")) {
        aSegment.StoreError(QStringLiteral("Script mismatch; ensure the OpenType features are within the correct script"));
        return;
    }
    TFontContainer* font = fFeatureSet.FontContainer();
    if (font && font->IsVariable()) aSegment.StoreInstance();
    // Recorded ahead of the script-level steps, so the trace shows the glyphs as they were before
    // mirroring and normalisation.
    aSegment.StoreGlyphNames(QStringLiteral("Input"), true);
    TScriptLevelSteps* steps = aSegment.Root()->ScriptSteps();
    if (steps && (aLayoutMode || HasTag(aFeatureTags, FEATURE_NORMALIZE))) steps->ScriptShapeOpenType(aSegment);
    if (steps) steps->ValidateGlyphType(aSegment);
    // Follows the script-level steps, which can insert records, and comes before PlaceZeroedMarks,
    // which relies on the mark class set here.
    if (!fFeatureSet.KeepsAllGlyphClasses()) ClassifyMarksByCharacter(aSegment);
    if (aScript && aLanguage) ApplyLanguage(*aLanguage, aSegment, aFeatureTags, aAlternateIndex, aLayoutMode);
    // Drawing marks back comes before hiding, since HideDefaultIgnorables sets the placement of
    // the records it hides to zero; in the reverse order a hidden mark could be given an offset
    // again.
    PlaceZeroedMarks(fFeatureSet, aSegment);
    // Waits until the lookups are done, so that joiners and selectors are still present for
    // substitutions to match.
    HideDefaultIgnorables(aSegment);
    aSegment.StoreGlyphNames(QStringLiteral("Output"), false);
}

void TFeatureSetShaper::ApplyLanguage(const TOpenTypeFeatureLanguage& aLanguage, TScriptSegment& aSegment,
                                      std::vector<TTag>& aFeatureTags, int32_t aAlternateIndex, bool aLayoutMode)
{
    // Must precede the comparison with the kept tags: the segment's own settings may change the
    // selection, and the plans have to match the changed one.
    aSegment.OverrideFeatureSettings(aFeatureTags);
    fRequired = aLanguage.FirstRequiredFeature();
    // Without feature variations the lookups applied depend on the model, the language
    // system and the selection alone.
    if (!aLayoutMode && fFeatureSet.Variations().Count() == 0) {
        TKeptPlans& kept = gKeptPlans;
        const uint64_t stamp = TLayoutModelStamp::Current();
        if (kept.FeatureSet != &fFeatureSet || kept.Stamp != stamp || kept.Language != &aLanguage ||
            kept.Required != fRequired || kept.Tags != aFeatureTags) {
            // Invalidates the entry while it is rebuilt. If building throws, the old key cannot
            // match a later call, because the address of a feature set is not null.
            kept.FeatureSet = nullptr;
            TOpenTypeFeatureExList records(&fFeatureSet);
            records.Build(aLanguage.Features());
            kept.Plans = std::make_shared<const std::array<TLookupPlan, 2>>(
                std::array<TLookupPlan, 2>{PlanOf(fFeatureSet.Lookups(), records, ltGSUB, aFeatureTags, fRequired),
                                           PlanOf(fFeatureSet.Lookups(), records, ltGPOS, aFeatureTags, fRequired)});
            // The key is filled in after the plans are complete; a new input to PlanOf would have
            // to be added both here and to the comparison above.
            kept.FeatureSet = &fFeatureSet;
            kept.Stamp = stamp;
            kept.Language = &aLanguage;
            kept.Required = fRequired;
            kept.Tags = aFeatureTags;
        }
        // Held here: shaping may shape another text on this thread (pair kerning of
        // automatic attachment) and replace the kept plans meanwhile.
        const std::shared_ptr<const std::array<TLookupPlan, 2>> plans = kept.Plans;
        ApplyPlan((*plans)[0], aSegment, aAlternateIndex);
        // Sits between the tables on every path: substitution has finished changing the glyph
        // sequence, and positioning has not yet begun.
        aSegment.CalcComponentIndex();
        ApplyPlan((*plans)[1], aSegment, aAlternateIndex);
        fRequired = nullptr;
        return;
    }
    TOpenTypeFeatureExList records(&fFeatureSet);
    records.Build(aLanguage.Features());
    if (aLayoutMode) ApplyStagedPasses(records, aSegment, aFeatureTags, aAlternateIndex);
    else ApplyInLookupOrder(records, aSegment, aFeatureTags, aAlternateIndex);
    fRequired = nullptr;
}

void TFeatureSetShaper::ApplyStagedPasses(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment,
                                          const std::vector<TTag>& aFeatureTags, int32_t aAlternateIndex)
{
    const TFeatureSetLookupList& lookups = fFeatureSet.Lookups();
    for (TLookupType table : {ltGSUB, ltGPOS}) {
        fPending.clear();
        // The list is refilled for each table with every lookup of the model, null entries
        // included; ApplyRemainingFeatures does the filtering.
        for (int32_t i = 0; i < lookups.Count(); ++i) fPending.push_back(lookups.Items(i));
        // Must run before the stages, because they choose lookups through the TargetLookups set
        // here.
        ApplyFeatureVariations(aRecords, aSegment, table);
        ApplyFeatureStages(aRecords, aSegment, table, aAlternateIndex);
        // Passes true for aSelection, so this last step also takes the required feature's lookups
        // that no stage has used.
        ApplyRemainingFeatures(aRecords, aSegment, table, aFeatureTags, aAlternateIndex, true);
        if (table == ltGSUB) aSegment.CalcComponentIndex();
    }
    fPending.clear();
}

void TFeatureSetShaper::ApplyFeatureVariations(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment,
                                               TLookupType aTable)
{
    // Without the reset, replacements made for GSUB would still be in force during the GPOS pass.
    // It comes before the early returns, so a pass with no matching variation uses the features'
    // own lookups.
    aRecords.ResetTargetLookups();
    const TOpenTypeFeatureVariationList& variations = fFeatureSet.Variations();
    if (variations.Count() == 0) return;
    const TBaseLayer* layer = aSegment.Layer();
    TFontContainer* font = fFeatureSet.FontContainer();
    if (!layer && font && font->FontMasters()) layer = font->FontMasters()->DefaultMaster();
    if (!layer) return;
    const TOpenTypeFeatureVariation* variation = variations.FindReplacement(*layer, aTable);
    if (!variation) return;
    aSegment.StoreVariation(variation);
    const TVarFeatureSubstitutions& substitutions = variation->Substitutions();
    for (int32_t i = 0; i < substitutions.Count(); ++i) {
        const TVarFeatureSubstitution& s = *substitutions.Items(i);
        // Negative when the language system does not list the feature; the substitution then has
        // no effect on this segment.
        const int32_t at = aRecords.FindByFeature(s.FeatureFrom());
        if (at < 0 || !s.FeatureTo()) continue;
        TOpenTypeFeatureEx& record = *aRecords.Items(at);
        // SourceFeature stays as it was, so selection still goes by the original tag. If 'rvrn'
        // lists no lookups and its replacement lists L4, then L4 runs in the 'rvrn' stage.
        record.TargetFeature = s.FeatureTo();
        record.TargetLookups = &s.FeatureTo()->Lookups();
        if (TOTLFDebugData* trace = aSegment.Trace()) trace->StoreVariationSubstitution(s.FeatureFrom(), s.FeatureTo());
    }
}

void TFeatureSetShaper::ApplyFeatureStages(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment,
                                           TLookupType aTable, int32_t aAlternateIndex)
{
    if (aTable == ltGSUB) {
        static const TStage rvrn = Tags({"rvrn"});
        static const TStage ltrm = Tags({"ltrm"}), ltra = Tags({"ltra"});
        static const TStage rtlm = Tags({"rtlm"}), rtla = Tags({"rtla"});
        // 'rvrn' goes first, so the direction features and the later stages work on the glyphs of
        // the segment's variation location.
        ApplyRemainingFeatures(aRecords, aSegment, aTable, rvrn, aAlternateIndex);
        const bool ltr = aSegment.GetLTR();
        ApplyRemainingFeatures(aRecords, aSegment, aTable, ltr ? ltrm : rtlm, aAlternateIndex);
        ApplyRemainingFeatures(aRecords, aSegment, aTable, ltr ? ltra : rtla, aAlternateIndex);
    }
    const std::vector<TStage>& stages = aSegment.Script() == TTag("latn") ? LatinStages() : OtherStages();
    for (const TStage& stage : stages) ApplyRemainingFeatures(aRecords, aSegment, aTable, stage, aAlternateIndex);
}

bool TFeatureSetShaper::ApplyByFirstRecord(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment,
                                           TAbstractFeatureSetLookup* aLookup, const std::vector<TTag>& aTags,
                                           int32_t aAlternateIndex, bool aSelection)
{
    for (int32_t r = 0; r < aRecords.Count(); ++r) {
        const TOpenTypeFeatureEx& record = *aRecords.Items(r);
        if (!record.SourceFeature) continue;
        // In a stage aSelection is false, and a required feature applies there only if its tag is
        // one of the stage's; otherwise its lookups wait for the last step.
        const bool required = aSelection && fRequired && record.SourceFeature == fRequired;
        if (!required && !HasTag(aTags, record.SourceFeature->Tag())) continue;
        if (!record.TargetLookups || !record.TargetLookups->Contains(aLookup)) continue;
        aSegment.StoreFeature(record.SourceFeature, record.TargetFeature);
        aSegment.StoreLookup(*aLookup, -1);
        aLookup->ApplyToRunFull(aSegment, aAlternateIndex);
        aSegment.StoreLookupDone();
        // Means that the lookup was run, not that it changed a glyph. The caller drops it from the
        // pending list either way, and later records listing it are not consulted.
        return true;
    }
    return false;
}

void TFeatureSetShaper::ApplyRemainingFeatures(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment,
                                               TLookupType aTable, const std::vector<TTag>& aTags,
                                               int32_t aAlternateIndex, bool aSelection)
{
    // Applied lookups are gathered and removed after the loop, as erasing from fPending while
    // iterating over it would invalidate the iterator.
    std::vector<TAbstractFeatureSetLookup*> applied;
    for (TAbstractFeatureSetLookup* lookup : fPending) {
        if (!lookup || !BelongsTo(*lookup, aTable)) continue;
        if (ApplyByFirstRecord(aRecords, aSegment, lookup, aTags, aAlternateIndex, aSelection))
            applied.push_back(lookup);
    }
    if (applied.empty()) return;
    // The remaining lookups keep their relative order, which later stages depend on: from L0 L1 L2
    // L3, a stage that takes L1 and L3 leaves L0 L2.
    fPending.erase(std::remove_if(fPending.begin(), fPending.end(),
                                  [&](TAbstractFeatureSetLookup* l) {
                                      return std::find(applied.begin(), applied.end(), l) != applied.end();
                                  }),
                   fPending.end());
}

void TFeatureSetShaper::ApplyInLookupOrder(TOpenTypeFeatureExList& aRecords, TScriptSegment& aSegment,
                                           const std::vector<TTag>& aFeatureTags, int32_t aAlternateIndex)
{
    // Each lookup applies under the first record (in record order) of a selected or
    // required feature that lists it. Feature variations give a feature other lookups at
    // the segment's location, per table.
    const bool varied = fFeatureSet.Variations().Count() > 0;
    for (TLookupType table : {ltGSUB, ltGPOS}) {
        if (varied) ApplyFeatureVariations(aRecords, aSegment, table);
        // Built anew for each table, after the variations have set that table's lookups. Such a
        // plan depends on the segment's location, which is not part of the kept key, so it is not
        // stored.
        ApplyPlan(PlanOf(fFeatureSet.Lookups(), aRecords, table, aFeatureTags, fRequired), aSegment, aAlternateIndex);
        if (table == ltGSUB) aSegment.CalcComponentIndex();
    }
}

} // namespace vellumite
