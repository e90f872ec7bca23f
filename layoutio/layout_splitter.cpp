/*
 * Split walks the combined set three times: over its lookups, over the languages of its scripts,
 * and over its feature variations. Each walk records where it stands in fStack, and Route turns
 * that context into entries of one target set, so a field left over from an earlier step would be
 * routed as well. Copies of features, variation records and substitutions are remembered per
 * target set, which lets Route run many times for the same source object. Glyph classes are handed
 * out last, from the lookups each half ended up with.
 */
#include "layoutio/layout_splitter.h"

#include "fontdata/opentype_language_tags.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layout/scripts.h"

namespace vellumite {

// The pointer is kept and the halves refer to objects of the combined set, so that set must not be
// null and must outlive the splitter.
TOpenTypeFeatureSplitter::TOpenTypeFeatureSplitter(TOpenTypeFeatureSet* aFeatureSet)
    : fFeatureSet(aFeatureSet),
      fGPOSSet(std::make_unique<TVirtualOpenTypeFeatureSet>(aFeatureSet->FontContainer())),
      fGSUBSet(std::make_unique<TVirtualOpenTypeFeatureSet>(aFeatureSet->FontContainer()))
{
}

TOpenTypeFeatureSplitter::~TOpenTypeFeatureSplitter() = default;

TOpenTypeFeature* TOpenTypeFeatureSplitter::FeatureCopy(TVirtualOpenTypeFeatureSet& aSet, TOpenTypeFeature* aFeature,
                                                         bool aAlternate)
{
    // A missing key yields a null entry held by reference, so the copy made below is stored in the
    // map at once. The first call for a pair decides where the copy is made; on later calls
    // aAlternate has no effect.
    TOpenTypeFeature*& copy = fSplitHelper[{&aSet, aFeature}];
    if (!copy) {
        copy = aAlternate ? aSet.AddVarFeature(aFeature->Tag()) : aSet.AddFeature(aFeature->Tag());
        copy->SetName(aFeature->Name());
        TMemoryStream& params = aFeature->FeatureParams();
        if (params.Size() > 0) copy->FeatureParams().WriteBuffer(params.Memory(), params.Size());
    }
    return copy;
}

namespace {

// How often aLookup is among the first aLimit entries of aList.
int32_t CountOf(const TFeatureSetLookupReferenceList& aList, const TAbstractFeatureSetLookup* aLookup,
                int32_t aLimit = INT32_MAX)
{
    int32_t count = 0;
    // With the list A, B, A, a limit of 2 counts A once and a limit of 3 counts it twice.
    for (int32_t i = 0; i < aList.Count() && i < aLimit; ++i) count += aList[i] == aLookup ? 1 : 0;
    return count;
}

} // namespace

void TOpenTypeFeatureSplitter::Route(TVirtualOpenTypeFeatureSet& aSet)
{
    if (fStack.Lookup && !aSet.Lookups().Contains(fStack.Lookup)) aSet.Lookups().AddReference(fStack.Lookup);
    // Stays null while no script is in the context, as for bare lookups and variation records; the
    // feature copy is then listed under no language.
    TOpenTypeFeatureLanguage* language = nullptr;
    if (fStack.Script) {
        TOpenTypeFeatureScript* script = aSet.Scripts().FindByTag(fStack.Script->Tag());
        if (!script) script = aSet.AddScript(fStack.Script->Tag());
        if (fStack.DefLang) {
            language = script->DefaultLanguage() ? script->DefaultLanguage()
                                                 : aSet.AddLanguage(*script, DEFAULT_LANGUAGE_TAG);
        } else {
            language = script->Languages().ForceByEnum(fStack.Language->Tag());
        }
    }
    // The first loop of Split ends here: with just a lookup in the context, adding the reference
    // above is the whole job.
    if (!fStack.Feature) return;
    TOpenTypeFeature* copy = FeatureCopy(aSet, fStack.Feature, fStack.Variation && fStack.FeatureTo);
    // Route runs once per lookup of a feature, so without this test a feature with three lookups
    // would be listed three times. The required mark is read from the source language with the
    // source feature, then set on the copies.
    if (language && !language->Features().Contains(copy)) {
        language->Features().AddReference(copy);
        if (fStack.Language && fStack.Language->IsRequired(fStack.Feature)) language->SetRequired(copy, true);
    }
    // A feature may list one lookup more than once (each listing applies it again): the copy
    // holds it as often as the source feature does up to here, however many languages lead to it.
    if (fStack.Lookup && CountOf(copy->Lookups(), fStack.Lookup) < fStack.Occurrence)
        copy->Lookups().AddReference(fStack.Lookup);
    if (!fStack.Variation) return;
    // The record is copied into a set when something of it is first routed there; later routings
    // find it in the map and do not repeat its conditions.
    TOpenTypeFeatureVariation*& variation = fVariationCopies[{&aSet, fStack.Variation}];
    if (!variation) {
        variation = aSet.Variations().AddVariation();
        variation->Conditions().Assign(fStack.Variation->Conditions());
    }
    // The alternate is routed once per lookup, and insert succeeds just the first time, so the
    // substitution is added once per set. By then copy is the alternate's copy, while FeatureCopy
    // supplies the replaced feature's regular one.
    if (fStack.FeatureTo && fSubstitutionCopies.insert({&aSet, fStack.VarSub}).second)
        variation->Substitutions().AddSubstitution(FeatureCopy(aSet, fStack.VarSub->FeatureFrom(), false), copy);
}

void TOpenTypeFeatureSplitter::RouteLookup(TAbstractFeatureSetLookup* aLookup)
{
    fStack.Lookup = aLookup;
    if (aLookup->IsGPOS())
        Route(*fGPOSSet);
    else if (aLookup->IsGSUB())
        Route(*fGSUBSet);
}

void TOpenTypeFeatureSplitter::RouteFeature(TOpenTypeFeature* aFeature)
{
    fStack.Feature = aFeature;
    // Cleared so that the 'size' routing below does not attach the last lookup of the feature
    // handled before.
    fStack.Lookup = nullptr;
    if (aFeature->FeatureParams().Size() > 0 && aFeature->Tag() == TTag("size")) Route(*fGPOSSet);
    const TFeatureSetLookupReferenceList& lookups = aFeature->Lookups();
    for (int32_t i = 0; i < lookups.Count(); ++i) {
        // For the lookups A, B, A the passes give 1, 1 and 2, so Route adds A to the copy a second
        // time on the third pass. When another language leads to the same feature, the copy
        // already holds that many and nothing is added.
        fStack.Occurrence = CountOf(lookups, lookups[i], i + 1);
        RouteLookup(lookups[i]);
    }
    fStack.Occurrence = 1;
}

void TOpenTypeFeatureSplitter::RefreshClasses(TVirtualOpenTypeFeatureSet& aSet)
{
    TGlyphClassList& classes = fFeatureSet->GlyphClasses();
    // The reference counts live in the combined set's classes and serve both halves in turn. They
    // are cleared, raised again by this set's lookups alone, and read off below before the next
    // call clears them.
    classes.ClearReferences();
    for (TAbstractFeatureSetLookup* lookup : aSet.Lookups()) lookup->ReferenceClasses(true);
    aSet.GlyphClasses().Clear();
    for (TGlyphClass* glyphClass : classes)
        if (glyphClass->RefCount() > 0) aSet.GlyphClasses().AddReference(glyphClass);
}

void TOpenTypeFeatureSplitter::SplitSubstitution(TOpenTypeFeatureVariation* aVariation,
                                                 TVarFeatureSubstitution* aSubstitution)
{
    TOpenTypeFeature* from = aSubstitution->FeatureFrom();
    TOpenTypeFeature* to = aSubstitution->FeatureTo();
    if (!from || !to) return;
    // The replaced feature, as a regular feature under the languages that list it, in every
    // table where either feature has lookups (even when it has none there itself).
    const bool gsub = from->Lookups().ContainsLookupType(ltGSUB) || to->Lookups().ContainsLookupType(ltGSUB);
    const bool gpos = from->Lookups().ContainsLookupType(ltGPOS) || to->Lookups().ContainsLookupType(ltGPOS);
    // With no Variation in the context, Route makes a regular copy and lists it but touches no
    // variation record. Lookup is null too, so the copy can be listed in a table where it has no
    // lookups.
    fStack = TSplitterStack();
    fStack.Feature = from;
    for (TOpenTypeFeatureScript* script : fFeatureSet->Scripts()) {
        TOpenTypeFeatureLanguage* defaultLanguage = script->DefaultLanguage();
        if (!defaultLanguage) continue;
        fStack.Script = script;
        auto route = [&](TOpenTypeFeatureLanguage* aLanguage, bool aDefault) {
            if (!aLanguage->Features().Contains(from)) return;
            fStack.Language = aLanguage;
            fStack.DefLang = aDefault;
            if (gsub) Route(*fGSUBSet);
            if (gpos) Route(*fGPOSSet);
        };
        route(defaultLanguage, true);
        for (TOpenTypeFeatureLanguage* language : script->Languages()) route(language, false);
    }
    // Then the record: the replaced feature's lookups, and the alternate with its own.
    fStack = TSplitterStack();
    // Script is null from here on, so the record's features are not listed under any language by
    // this pass.
    fStack.Variation = aVariation;
    fStack.VarSub = aSubstitution;
    RouteFeature(from);
    // Set after the replaced feature is done: from here Route makes copies outside the FeatureList
    // and adds the substitution.
    fStack.FeatureTo = true;
    RouteFeature(to);
}

void TOpenTypeFeatureSplitter::KeepListedEmpty(const TOpenTypeFeatureScript& aScript, TLookupType aTable,
                                               TVirtualOpenTypeFeatureSet& aSet)
{
    // Its table listed the script with no feature, as it lists it again: with an empty default
    // language system, before any language the other scripts' routing might add to it.
    if (!aScript.ListedEmptyIn(aTable) || aSet.Scripts().FindByTag(aScript.Tag())) return;
    aSet.AddLanguage(*aSet.AddScript(aScript.Tag()), DEFAULT_LANGUAGE_TAG);
}

void TOpenTypeFeatureSplitter::Split()
{
    fStack = TSplitterStack();
    // Routing the lookups first, without script or feature, brings in those no feature uses and
    // keeps the combined set's order within each half.
    for (TAbstractFeatureSetLookup* lookup : fFeatureSet->Lookups()) RouteLookup(lookup);
    for (TOpenTypeFeatureScript* script : fFeatureSet->Scripts()) {
        fStack.Script = script;
        // Done before the script's own features are routed, so that Route then finds this script
        // and reuses its default language.
        KeepListedEmpty(*script, ltGSUB, *fGSUBSet);
        KeepListedEmpty(*script, ltGPOS, *fGPOSSet);
        if (TOpenTypeFeatureLanguage* language = script->DefaultLanguage()) {
            fStack.Language = language;
            fStack.DefLang = true;
            for (TOpenTypeFeature* feature : language->Features()) RouteFeature(feature);
        }
        fStack.DefLang = false;
        for (TOpenTypeFeatureLanguage* language : script->Languages()) {
            fStack.Language = language;
            for (TOpenTypeFeature* feature : language->Features()) RouteFeature(feature);
        }
    }
    fStack = TSplitterStack();
    // Comes after the scripts, so a feature listed by a language already has its regular copy, and
    // FeatureCopy returns that one here.
    for (TOpenTypeFeatureVariation* variation : fFeatureSet->Variations())
        for (TVarFeatureSubstitution* substitution : variation->Substitutions()) SplitSubstitution(variation, substitution);
    fStack = TSplitterStack();
    fGSUBSet->Variations().CleanUp();
    fGPOSSet->Variations().CleanUp();
    RefreshClasses(*fGSUBSet);
    RefreshClasses(*fGPOSSet);
    // RefreshClasses left the counts showing the GPOS lookups alone; this counts again for the
    // whole combined set.
    fFeatureSet->UpdateReferenceCounters();
}

} // namespace vellumite
