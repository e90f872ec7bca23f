/*
 * Builds, links, edits, copies and compares the layout objects of one font, and passes the set to
 * installed writers when its tables are saved. Lists own the items; features, scripts and lookups
 * point at each other by object, so references are dropped before the items they name are freed.
 * Edits that go through Changed move a global model stamp and rebuild the reference counts, unless
 * an update bracket is open, in which case closing the outermost one rebuilds them. Copying and
 * comparing go by ids instead of pointers, so both renumber the ids first.
 */
#include "layout/feature_set.h"


#include <mutex>

#include "font/font_container.h"
#include "fontdata/anchor_class_list.h"
#include "fontdata/opentype_language_tags.h"
#include "fontdata/opentype_script_tags.h"
#include "foundation/update_scope.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_class_reference_list.h"
#include "layout/lookup_lists.h"
#include "layout/model_stamp.h"
#include "layout/scripts.h"

namespace vellumite {

namespace {

// Every font document gets this model as its layout model.
const bool gModelInstalled = [] {
    // The initialiser runs for its side effect, when this unit's statics are set up; the constant
    // only gives the call a place to happen.
    TCustomFontFeatureSet::SetFeatureSetFactory(
        [](TFontContainer& aFont) { return std::make_unique<TOpenTypeFeatureSet>(&aFont); });
    return true;
}();

// Both writers are shared by every feature set in the process, so Lock must be held to read or
// replace either of them.
struct TTableWriters {
    std::mutex Lock;
    TOpenTypeFeatureSet::TTableWriter Layout;
    TOpenTypeFeatureSet::TTableWriter GDEF;
};

TTableWriters& Writers()
{
    // A function-local static is built on first use, so writers can be installed from another
    // unit's static initialiser, whatever order the units start in.
    static TTableWriters writers;
    return writers;
}

// Returns a copy, so the lock is released before the writer runs. A writer may then call
// SetTableWriters or save another set without a deadlock, and replacing it meanwhile does not
// destroy the function being run.
TOpenTypeFeatureSet::TTableWriter InstalledWriter(bool aGDEF)
{
    std::lock_guard<std::mutex> guard(Writers().Lock);
    return aGDEF ? Writers().GDEF : Writers().Layout;
}

// The lookup class of each kind, and the classes that read each LookupType.
const char* LookupClassNameOfKind(TLookupKind aKind)
{
    // These kinds are the model's own numbers, not LookupTypes: kind 3 is the MarkToXXX lookup,
    // while GPOS LookupType 3 is the cursive one. Numbers without a case, such as 8 or 16, give
    // nullptr, which GetLookupClass turns into an error.
    switch (aKind) {
    case 1: return "TGPOSSingleLookup";
    case 2: return "TGPOSPairLookup";
    case 3: return "TGPOSMarkToXXXLookup";
    case 4: return "TGPOSMarkToMarkLookup";
    case 5: return "TGPOSChainedContextLookup";
    case 6: return "TGPOSMarkToLigatureLookup";
    case 7: return "TGPOSCursiveLookup";
    case 11: return "TGSUBSingleLookup";
    case 12: return "TGSUBMultipleLookup";
    case 13: return "TGSUBAlternateLookup";
    case 14: return "TGSUBLigatureLookup";
    case 15: return "TGSUBChainedContextLookup";
    case 17: return "TGSUBRevChainingContextLookup";
    default: return nullptr;
    }
}

const char* GSUBLookupClassName(uint16_t aType)
{
    static const char* const kNames[] = {"TGSUBSingleLookup",         "TGSUBMultipleLookup",
                                         "TGSUBAlternateLookup",      "TGSUBLigatureLookup",
                                         "TGSUBContextLookup",        "TGSUBChainedContextLookup",
                                         "TGSUBExtensionLookup",      "TGSUBRevChainingContextLookup"};
    // LookupTypes count from 1 and the array from 0: type 4 reads kNames[3], the ligature lookup.
    // Type 0 and types above 8 get the unknown class, so the index stays inside the array.
    return aType >= 1 && aType <= 8 ? kNames[aType - 1] : "TGSUBUnknownLookup";
}

const char* GPOSLookupClassName(uint16_t aType)
{
    static const char* const kNames[] = {"TGPOSSingleLookup",          "TGPOSPairLookup",
                                         "TGPOSCursiveLookup",         "TGPOSMarkToXXXLookup",
                                         "TGPOSMarkToLigatureLookup",  "TGPOSMarkToMarkLookup",
                                         "TGPOSContextLookup",         "TGPOSChainedContextLookup",
                                         "TGPOSExtensionLookup"};
    // The order is that of the GPOS LookupTypes, so type 3 reads kNames[2], the cursive lookup. A
    // name added to the array needs the upper bound raised with it.
    return aType >= 1 && aType <= 9 ? kNames[aType - 1] : "TGPOSUnknownLookup";
}

} // namespace

// The anchor, anchor class, glyph class and GDEF lists are still null while the initialiser list
// runs, and the other lists already receive this. Their constructors may keep the pointer but must
// not reach for those parts through it.
TOpenTypeFeatureSet::TOpenTypeFeatureSet(TFontContainer* aFontContainer)
    : TCustomFontFeatureSet(aFontContainer),
      fScripts(std::make_unique<TOpenTypeFeatureScriptList>(this, true)),
      fFeatures(std::make_unique<TOpenTypeFeatureList>(this, true)),
      fLookups(std::make_unique<TFeatureSetLookupList>(this, true)),
      fVarFeatures(std::make_unique<TOpenTypeFeatureList>(this, true)),
      fVariations(std::make_unique<TOpenTypeFeatureVariationList>(this)),
      fTempRevLookups(std::make_unique<TFeatureSetLookupList>(this, true)),
      fFeatureParams(std::make_unique<TFeatureParams>())
{
    // The classes are made before the anchor store because the store's constructor takes a pointer
    // to them.
    fAnchorClasses = std::make_unique<TAnchorClassList>(true);
    fAnchors = std::make_unique<TGlyphAnchors>(this, fAnchorClasses.get());
    fGlyphClasses = std::make_unique<TGlyphClassList>(this, true);
    fAttachClasses = std::make_unique<TGlyphClassReferenceList>(this);
    fFilterClasses = std::make_unique<TGlyphClassReferenceList>(this);
}

// Precondition: the set has a font, since the pointer is dereferenced. Callers of this and the
// next few functions need only a forward declaration of the set, not its full header.
TFontContainer& GlyphSpaceOf(const TOpenTypeFeatureSet& aSet) { return *aSet.FontContainer(); }

TGlyphClassList& GlyphClassesOf(const TOpenTypeFeatureSet& aSet) { return aSet.GlyphClasses(); }

TOpenTypeFeatureList& FeaturesOf(const TOpenTypeFeatureSet& aSet) { return aSet.Features(); }

uint32_t SectionVersionOf(const TOpenTypeFeatureSet& aSet) { return aSet.Version(); }

void NoteUnheldIn(TOpenTypeFeatureSet& aSet) { aSet.NoteUnheld(); }

void RaiseFeatureSetError(const TOpenTypeFeatureSet& aSet, const QString& aFormat, std::initializer_list<TVarRec> aArgs)
{
    aSet.RaiseError(aFormat, aArgs);
}

// Left to itself, C++ would destroy the members in reverse order of declaration, freeing the
// lookups before the features and scripts that refer to them, and the anchor classes before the
// anchors. The explicit resets put users first, so a new member needs its place in this sequence.
TOpenTypeFeatureSet::~TOpenTypeFeatureSet()
{
    // Users of items go before the items they use.
    fFeatureParams.reset();
    fAttachClasses.reset();
    fFilterClasses.reset();
    fAnchors.reset();
    fScripts.reset();
    fVariations.reset();
    fFeatures.reset();
    fVarFeatures.reset();
    fLookups.reset();
    fTempRevLookups.reset();
    fGlyphClasses.reset();
    fAnchorClasses.reset();
}

void TOpenTypeFeatureSet::SetIsReadOnly(bool aValue)
{
    fIsReadOnly = aValue;
    fGlyphClasses->SetIsReadOnly(aValue);
}

void TOpenTypeFeatureSet::Clear(bool aFull)
{
    // Only the stamp is moved here; Clear does not go through Changed, so it does no recount,
    // inside or outside a bracket.
    TLayoutModelStamp::Changed();
    // Users go before what they use; the substitute features stay, without lookups.
    fScripts->Clear();
    fVariations->Clear();
    fFeatures->Clear();
    ClearLookups();
    fFeatureParams->Clear();
    fAttachClasses->Clear();
    fFilterClasses->Clear();
    fGlyphClasses->Clear();
    fKeepsAllGlyphClasses = false;
    if (aFull) {
        // Anchors refer to their classes by object, so they have to go first.
        fAnchors->Clear();
        fAnchorClasses->Clear();
    }
}

void TOpenTypeFeatureSet::ClearLookups()
{
    // The substitute features outlive the lookups, so their references must go before the lookups
    // are freed. Features in fFeatures are not handled here: callers empty that list first, as
    // Clear and AssignParts do.
    for (TOpenTypeFeature* feature : *fVarFeatures) feature->Lookups().Clear();
    fLookups->Clear();
}

bool TOpenTypeFeatureSet::IsEmpty() const
{
    return fScripts->IsEmpty() && fFeatures->IsEmpty() && fLookups->IsEmpty() && fGlyphClasses->IsEmpty() &&
           fAttachClasses->IsEmpty() && fFilterClasses->IsEmpty() && fAnchorClasses->IsEmpty();
}

void TOpenTypeFeatureSet::EndUpdate()
{
    // The count drops before Changed looks at it: closing an inner bracket (2 to 1) only moves the
    // stamp, closing the outermost (1 to 0) also recounts. Each EndUpdate needs its BeginUpdate,
    // because a count below zero would stop the recount as well.
    --fUpdateCount;
    Changed();
}

void TOpenTypeFeatureSet::Changed()
{
    // The stamp moves even inside a bracket; only the recount waits for the end.
    TLayoutModelStamp::Changed();
    if (fUpdateCount == 0) UpdateReferenceCounters();
}

void TOpenTypeFeatureSet::UpdateReferenceCounters()
{
    // Every count is cleared before any counting starts, so running this again on an unchanged
    // model gives the same numbers instead of doubled ones.
    fFeatures->ClearReferences();
    fLookups->ClearReferences();
    fGlyphClasses->ClearReferences();
    fAnchors->ClearReferences();
    fScripts->ReferenceFeatures();
    fScripts->ReferenceLookups();
    fVariations->ReferenceFeatures();
    fVariations->ReferenceLookups();
    fLookups->ReferenceAnchors();
}

// Unlike UpdateReferenceCounters, this leaves the anchors' counts alone and counts nothing
// afterwards.
void TOpenTypeFeatureSet::ClearReferences()
{
    fLookups->ClearReferences();
    fFeatures->ClearReferences();
    fGlyphClasses->ClearReferences();
}

// An id matches its item's position only until a list is next reordered or changed in length. Code
// that copies or writes references by id therefore calls this first, as AssignParts and
// EqualContent do.
void TOpenTypeFeatureSet::UpdateIds()
{
    fScripts->UpdateIds();
    fFeatures->UpdateIds();
    fLookups->UpdateIds();
    fGlyphClasses->UpdateIds();
    fAnchorClasses->RebuildIds();
    // A set may exist without a font; its axes are then skipped.
    if (TFontContainer* font = FontContainer()) font->VariationAxes().RebuildIds();
}

// --- scripts, language systems and features --------------------------------------------

TOpenTypeFeatureScript* TOpenTypeFeatureSet::AddScript(const TTag& aTag)
{
    auto script = std::make_unique<TOpenTypeFeatureScript>(this, aTag);
    // The plain pointer is taken before the move empties the unique_ptr. The list owns the script
    // from then on, and the caller only borrows it; the other Add methods work the same way.
    TOpenTypeFeatureScript* result = script.get();
    fScripts->Add(std::move(script));
    fScripts->SortByName();
    return result;
}

TOpenTypeFeatureLanguage* TOpenTypeFeatureSet::AddLanguage(TOpenTypeFeatureScript& aScript, const TTag& aTag)
{
    return aScript.AddLanguage(aTag);
}

// No check is made for an existing feature of the tag: two calls with one tag give two features.
// NewUniqueFeature is the variant that also gives the feature a distinct name.
TOpenTypeFeature* TOpenTypeFeatureSet::AddFeature(const TTag& aTag, bool aAtFront)
{
    auto feature = std::make_unique<TOpenTypeFeature>(this, aTag);
    TOpenTypeFeature* result = feature.get();
    if (aAtFront)
        fFeatures->Insert(0, std::move(feature));
    else
        fFeatures->Add(std::move(feature));
    return result;
}

TOpenTypeFeature* TOpenTypeFeatureSet::AddVarFeature(const TTag& aTag)
{
    auto feature = std::make_unique<TOpenTypeFeature>(this, aTag);
    TOpenTypeFeature* result = feature.get();
    fVarFeatures->Add(std::move(feature));
    return result;
}

TOpenTypeFeature* TOpenTypeFeatureSet::FindFeature(const TTag& aScript, const TTag& aLanguage, const TTag& aFeature)
{
    TOpenTypeFeatureScript* script = fScripts->FindByTag(aScript);
    if (!script) return nullptr;
    // Looking up a feature can change the model, because a language system the script lacks is
    // created on the way. The result is still nullptr when that system has no feature of the tag.
    return script->ForceLanguage(aLanguage)->Features().FindByTag(aFeature);
}

void TOpenTypeFeatureSet::AddFeatureToAll(TOpenTypeFeature* aFeature)
{
    for (TOpenTypeFeatureScript* script : *fScripts)
        script->ForEachLanguage([&](TOpenTypeFeatureLanguage& language) {
            // The test is by tag, not by object: a language system that has its own 'liga' keeps
            // it and does not receive aFeature.
            if (!language.Features().FindByTag(aFeature->Tag())) language.Features().AddReference(aFeature);
        });
}

void TOpenTypeFeatureSet::DeleteFeature(TOpenTypeFeature* aFeature)
{
    for (TOpenTypeFeatureScript* script : *fScripts)
        script->ForEachLanguage([&](TOpenTypeFeatureLanguage& language) {
            // The required feature is cleared separately from the list of references, and both
            // must let go before the feature is freed below.
            language.SetRequired(aFeature, false);
            language.Features().RemoveAll(aFeature);
        });
    fVariations->DeleteFeature(aFeature);
    // This frees the feature, so it comes after the scripts and variations have dropped it;
    // aFeature must not be used afterwards.
    fFeatures->Remove(aFeature);
    Changed();
}

void TOpenTypeFeatureSet::RemoveFeature(TOpenTypeFeature* aFeature)
{
    // Only the scripts are asked to drop the feature; variations that name it keep doing so, which
    // is possible because it is not freed.
    fScripts->RemoveFeature(aFeature);
    Changed();
}

void TOpenTypeFeatureSet::ReplaceFeature(TOpenTypeFeature* aOld, TOpenTypeFeature* aNew)
{
    for (TOpenTypeFeatureScript* script : *fScripts)
        script->ForEachLanguage([&](TOpenTypeFeatureLanguage& language) {
            TOpenTypeFeatureReferenceList& features = language.Features();
            const int32_t at = features.IndexOf(aOld);
            if (at < 0) return;
            // With the list A, B, C, replacing A by D gives D, B, C, while replacing A by C gives
            // B, C: the new feature takes the old position unless it is already listed, so no
            // duplicate arises.
            features.Delete(at);
            if (!features.Contains(aNew)) features.InsertReference(at, aNew);
        });
    fVariations->ReplaceFeature(aOld, aNew);
}

void TOpenTypeFeatureSet::DeleteLanguage(TOpenTypeFeatureLanguage* aLanguage)
{
    // The parent is fetched first because Remove may free aLanguage. A script holds its default
    // language system outside this list, so a negative result from Remove leads to the check
    // whether aLanguage is that default; the comparison is reached only while the object still
    // exists.
    TOpenTypeFeatureLanguageList* parent = aLanguage->Parent();
    if (parent->Remove(aLanguage) < 0 && parent->Parent() && parent->Parent()->DefaultLanguage() == aLanguage)
        parent->Parent()->SetDefaultLanguage(nullptr);
    Changed();
}

void TOpenTypeFeatureSet::DeleteScript(TOpenTypeFeatureScript* aScript)
{
    if (fScripts->Remove(aScript) >= 0) Changed();
}

void TOpenTypeFeatureSet::DeleteVariation(TOpenTypeFeatureVariation* aVariation)
{
    if (fVariations->Remove(aVariation) >= 0) Changed();
}

// --- lookups ---------------------------------------------------------------------------

TAbstractFeatureSetLookup* TOpenTypeFeatureSet::AddLookup(const TLookupClass& aLookupClass)
{
    // An empty class has nothing to create a lookup with, so it is refused before the list is
    // touched.
    if (!aLookupClass) RaiseError(QStringLiteral("The lookup class \"%s\" is not available"), {aLookupClass.Name});
    std::unique_ptr<TAbstractFeatureSetLookup> lookup = aLookupClass.Create(this);
    TAbstractFeatureSetLookup* result = lookup.get();
    fLookups->Add(std::move(lookup));
    return result;
}

TAbstractFeatureSetLookup* TOpenTypeFeatureSet::AddLookup(TLookupKind aKind) { return AddLookup(GetLookupClass(aKind)); }

TLookupClass TOpenTypeFeatureSet::GetLookupClass(TLookupKind aKind) const
{
    const char* name = LookupClassNameOfKind(aKind);
    // Two failures end in the same empty class and the same error: a kind without a name, and a
    // name whose class is not available.
    const TLookupClass found = name ? LookupClassByName(QString::fromLatin1(name)) : TLookupClass();
    if (!found) RaiseError(QStringLiteral("Unsupported Lookup type \"%d\""), {static_cast<int>(aKind)});
    return found;
}

TLookupClass TOpenTypeFeatureSet::GetGSUBLookupType(uint16_t aType)
{
    // The result may be empty, so a caller has to test it or hand it to AddLookup, which raises
    // for an empty class.
    return LookupClassByName(QString::fromLatin1(GSUBLookupClassName(aType)));
}

TLookupClass TOpenTypeFeatureSet::GetGPOSLookupType(uint16_t aType)
{
    return LookupClassByName(QString::fromLatin1(GPOSLookupClassName(aType)));
}

TAbstractFeatureSetLookup* TOpenTypeFeatureSet::CloneLookup(TAbstractFeatureSetLookup* aLookup)
{
    const int32_t at = fLookups->IndexOf(aLookup);
    std::unique_ptr<TAbstractFeatureSetLookup> copy = GetLookupClass(aLookup->GetLookupKind()).Create(this);
    TAbstractFeatureSetLookup* result = copy.get();
    // A lookup at position 2 gets its copy at 3, and those behind it move up by one. For a lookup
    // the list does not hold, IndexOf gives -1 and the copy lands at the front.
    fLookups->Insert(at + 1, std::move(copy));
    result->Clone(*aLookup);
    // The name is made unique last, once Clone has filled the copy and it stands in the list with
    // the others.
    fLookups->ForceUniqueName(*result, false);
    return result;
}

TAbstractFeatureSetLookup* TOpenTypeFeatureSet::AddTempRevLookup(const TLookupClass& aLookupClass)
{
    if (!aLookupClass) RaiseError(QStringLiteral("The lookup class \"%s\" is not available"), {aLookupClass.Name});
    std::unique_ptr<TAbstractFeatureSetLookup> lookup = aLookupClass.Create(this);
    TAbstractFeatureSetLookup* result = lookup.get();
    // Kept out of fLookups so that the positions there do not shift; MoveRevToActualLookups hands
    // these lookups over later.
    fTempRevLookups->Add(std::move(lookup));
    return result;
}

// Taking the first item each time keeps the order: x, y in the holding list end up as x, y behind
// the existing lookups, whose positions stay the same. Ownership passes with each item.
void TOpenTypeFeatureSet::MoveRevToActualLookups()
{
    while (!fTempRevLookups->IsEmpty()) fLookups->Add(fTempRevLookups->Extract(0));
}

void TOpenTypeFeatureSet::RemoveLookup(TAbstractFeatureSetLookup* aLookup)
{
    fFeatures->RemoveLookup(aLookup);
    fVarFeatures->RemoveLookup(aLookup);
    // Despite the similar names, this makes the other lookups drop their nested calls to aLookup;
    // fLookups->Remove is what takes it out of the list and frees it.
    fLookups->RemoveLookup(aLookup);
    Changed();
}

void TOpenTypeFeatureSet::DeleteLookup(TAbstractFeatureSetLookup* aLookup)
{
    // The references have to go before the next line frees the lookup, or features and nested
    // calls would point at freed memory.
    RemoveLookup(aLookup);
    fLookups->Remove(aLookup);
}

void TOpenTypeFeatureSet::DeleteLookup(const QString& aLookupName)
{
    if (TAbstractFeatureSetLookup* lookup = fLookups->FindByName(aLookupName)) DeleteLookup(lookup);
}

void TOpenTypeFeatureSet::ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew,
                                        bool aRecursive, bool aSwap)
{
    // Lookups are applied in LookupList order, so with aSwap the new lookup takes over the old
    // one's turn as well as its references. Nothing is exchanged unless the list holds both.
    if (aSwap) {
        const int32_t a = fLookups->IndexOf(aOld), b = fLookups->IndexOf(aNew);
        if (a >= 0 && b >= 0) fLookups->Exchange(a, b);
    }
    for (TOpenTypeFeature* feature : *fFeatures) {
        TFeatureSetLookupReferenceList& lookups = feature->Lookups();
        const int32_t at = lookups.IndexOf(aOld);
        if (at < 0) continue;
        lookups.Delete(at);
        // A feature that already lists aNew just loses aOld; otherwise aNew takes the same
        // position.
        if (!lookups.Contains(aNew)) lookups.InsertReference(at, aNew);
    }
    // Nested calls from contextual lookups are redirected only on request; without aRecursive they
    // go on calling aOld.
    if (aRecursive)
        for (TAbstractFeatureSetLookup* lookup : *fLookups) lookup->ReplaceLookup(aOld, aNew);
    FeatureSetDebugLog(QStringLiteral("ReplaceLookup"));
}

TOpenTypeFeature* TOpenTypeFeatureSet::NewUniqueFeature(const TTag& aTag)
{
    TOpenTypeFeature* feature = AddFeature(aTag);
    // The name is settled after the feature has joined the list, where it can be compared with the
    // others. Features may share a tag but not a name.
    fFeatures->ForceUniqueName(*feature);
    return feature;
}

// Returns the default language system's feature, so that a caller can offer it to another script
// as aShared. That argument is used only when this script's default system has no feature of the
// tag yet.
TOpenTypeFeature* TOpenTypeFeatureSet::AddLookupToScriptFeature(TOpenTypeFeatureScript& aScript,
                                                                const TTag& aFeatureTag,
                                                                TAbstractFeatureSetLookup* aLookup,
                                                                TOpenTypeFeature* aShared)
{
    TOpenTypeFeatureLanguage* defaultLanguage = aScript.ForceLanguage(DEFAULT_LANGUAGE_TAG);
    TOpenTypeFeature* feature = defaultLanguage->Features().FindByTag(aFeatureTag);
    const bool found = feature != nullptr;
    if (!found) {
        feature = aShared ? aShared : NewUniqueFeature(aFeatureTag);
        feature->Lookups().AddUnique(aLookup);
        defaultLanguage->Features().AddReference(feature);
    } else {
        feature->Lookups().AddUnique(aLookup);
    }
    for (TOpenTypeFeatureLanguage* language : aScript.Languages()) {
        // Say L2 is added under 'liga'. If the default system had no 'liga', a language without
        // one refers to the default's feature. If the default already had 'liga' with L1, that
        // language gets a new feature holding only L2, because sharing the default's would switch
        // on L1 there too.
        if (TOpenTypeFeature* own = language->Features().FindByTag(aFeatureTag)) {
            own->Lookups().AddUnique(aLookup);
        } else if (found) {
            // Each language system gets a feature of its own.
            TOpenTypeFeature* added = NewUniqueFeature(aFeatureTag);
            language->Features().AddReference(added);
            added->Lookups().AddUnique(aLookup);
        } else {
            language->Features().AddReference(feature);
        }
    }
    return feature;
}

void TOpenTypeFeatureSet::AddLookupToFeature(const TTag& aScriptTag, const TTag& aFeatureTag,
                                             TAbstractFeatureSetLookup* aLookup)
{
    TOpenTypeFeature* used = AddLookupToScriptFeature(*fScripts->ForceByEnum(aScriptTag), aFeatureTag, aLookup, nullptr);
    // Adding to 'latn' also serves 'DFLT', but only where that script exists; it is not created
    // for this. The feature just used is offered to it, so both scripts can share one feature
    // instead of two equal ones.
    if (!SameTag(aScriptTag, TTag("latn"))) return;
    if (TOpenTypeFeatureScript* fallback = fScripts->FindByTag(TTag("DFLT")))
        AddLookupToScriptFeature(*fallback, aFeatureTag, aLookup, used);
}

void TOpenTypeFeatureSet::AddLookupToFeature(const TTag& aFeatureTag, TAbstractFeatureSetLookup* aLookup,
                                             int32_t aDirection)
{
    TOpenTypeFeature* shared = nullptr;
    for (TOpenTypeFeatureScript* script : *fScripts) {
        if (!ScriptMatchesDirection(script->Tag(), aDirection)) continue;
        // Making the default language system first gives even a script without any language
        // systems a place for the feature.
        script->ForceLanguage(DEFAULT_LANGUAGE_TAG);
        script->ForEachLanguage([&](TOpenTypeFeatureLanguage& language) {
            TOpenTypeFeature* feature = language.Features().FindByTag(aFeatureTag);
            if (!feature) {
                // Created at the first language system that lacks the tag and then shared by all
                // later ones, across scripts. If every system already has such a feature, none is
                // made and no unused one is left behind.
                if (!shared) shared = NewUniqueFeature(aFeatureTag);
                feature = shared;
                language.Features().AddReference(feature);
            }
            feature->Lookups().AddUnique(aLookup);
        });
    }
}

int32_t TOpenTypeFeatureSet::GetMaxContext() const { return fLookups->GetMaxContext(); }

// --- copying and comparing -------------------------------------------------------------

void TOpenTypeFeatureSet::AssignParts(const TOpenTypeFeatureSet& aSource, bool aMerge)
{
    // Assigning a set to itself would clear the lists before they could be read.
    if (&aSource == this) return;
    // The bracket holds back recounts while the model is half rebuilt; one recount follows when
    // the scope ends.
    const TUpdateScope update(*this);
    // The source is renumbered although it is passed as const, so it must not be in use on another
    // thread during the copy.
    const_cast<TOpenTypeFeatureSet&>(aSource).UpdateIds();
    // Users go before what they use, then everything is rebuilt by id. Anchor sets and
    // lookups refer to anchor classes by object: while the classes are replaced, the
    // anchors go first (they come back from the source's), and the lookups follow.
    fScripts->Clear();
    fVariations->Clear();
    fFeatures->Clear();
    // Clear keeps these features, but here the source's substitute features replace them.
    fVarFeatures->Clear();
    ClearLookups();
    if (aMerge) {
        fAnchorClasses->Merge(*aSource.fAnchorClasses);
    } else {
        fAnchors->Clear();
        fAnchorClasses->Assign(*aSource.fAnchorClasses);
    }
    // The attachment classes point into the class list about to be replaced; they come
    // back by id, so a lookup's filter class that came as a mark attachment type is
    // written as that type again, not as a mark filtering set.
    fAttachClasses->Clear();
    fGlyphClasses->Assign(*aSource.fGlyphClasses);
    fAttachClasses->AssignZX14(*aSource.fAttachClasses);
    // From here on, what is used is copied before its users: lookups, then features and substitute
    // features, then scripts and variations. A reference by id can only be resolved once the item
    // it names is in this set.
    fLookups->Assign(*aSource.fLookups);
    fFeatures->Assign(*aSource.fFeatures);
    fVarFeatures->Assign(*aSource.fVarFeatures);
    fScripts->Assign(*aSource.fScripts);
    fFeatureParams->Assign(*aSource.fFeatureParams);
    fVariations->Assign(*aSource.fVariations);
    // A merge keeps the flag if either set had it, since the merged classes may then include a
    // complete definition read from a font; a plain copy takes the source's flag.
    fKeepsAllGlyphClasses = aMerge ? fKeepsAllGlyphClasses || aSource.fKeepsAllGlyphClasses : aSource.fKeepsAllGlyphClasses;
    if (aMerge)
        fAnchors->Merge(*aSource.fAnchors);
    else
        fAnchors->Assign(*aSource.fAnchors);
}

void TOpenTypeFeatureSet::AssignZX14(const TCustomFontFeatureSet& aSource)
{
    // A source of another model type is ignored without an error, and this set stays as it was.
    if (const auto* source = dynamic_cast<const TOpenTypeFeatureSet*>(&aSource)) AssignParts(*source, false);
}

void TOpenTypeFeatureSet::Merge(const TOpenTypeFeatureSet& aSource) { AssignParts(aSource, true); }

bool TOpenTypeFeatureSet::EqualContent(const TOpenTypeFeatureSet& aSource)
{
    // Both sets are renumbered so that the ids in the records stand for positions; otherwise equal
    // sets with different editing histories could give different bytes.
    UpdateIds();
    const_cast<TOpenTypeFeatureSet&>(aSource).UpdateIds();
    auto same = [](auto aWrite) {
        TMemoryStream mine;
        TMemoryStream theirs;
        aWrite(mine, theirs);
        return mine.Bytes() == theirs.Bytes();
    };
    // The parts are joined by &&, so comparison stops at the first difference and the lookups are
    // written out only when everything before them matched.
    return same([&](TStream& a, TStream& b) {
               fAnchorClasses->SaveToStreamZX14(a);
               aSource.fAnchorClasses->SaveToStreamZX14(b);
           }) &&
           same([&](TStream& a, TStream& b) {
               fAnchors->SaveToProjectStream(a);
               aSource.fAnchors->SaveToProjectStream(b);
           }) &&
           same([&](TStream& a, TStream& b) {
               fGlyphClasses->SaveToProjectStream(a);
               aSource.fGlyphClasses->SaveToProjectStream(b);
           }) &&
           same([&](TStream& a, TStream& b) {
               fFeatures->SaveToProjectStream(a);
               aSource.fFeatures->SaveToProjectStream(b);
           }) &&
           same([&](TStream& a, TStream& b) {
               fScripts->SaveToProjectStream(a);
               aSource.fScripts->SaveToProjectStream(b);
           }) &&
           same([&](TStream& a, TStream& b) {
               fFeatureParams->SaveToStream(a);
               aSource.fFeatureParams->SaveToStream(b);
           }) &&
           same([&](TStream& a, TStream& b) {
               fVariations->SaveToProjectStream(a);
               aSource.fVariations->SaveToProjectStream(b);
           }) &&
           same([&](TStream& a, TStream& b) {
               fLookups->SaveToProjectStream(a);
               aSource.fLookups->SaveToProjectStream(b);
           });
}

// --- font tables -----------------------------------------------------------------------

void TOpenTypeFeatureSet::DoLoadFromFontStream(TOpenTypeFeatureFontStream&)
{
    RaiseError(QStringLiteral("DoLoadFromFontStream not implemented in \"%s\""), {ClassName()});
}

void TOpenTypeFeatureSet::SetTableWriters(TTableWriter aLayoutWriter, TTableWriter aGDEFWriter)
{
    // Passing an empty function uninstalls that writer, after which the matching save method
    // raises.
    std::lock_guard<std::mutex> guard(Writers().Lock);
    Writers().Layout = std::move(aLayoutWriter);
    Writers().GDEF = std::move(aGDEFWriter);
}

void TOpenTypeFeatureSet::SaveToFontStream(TStream& aStream)
{
    const TTableWriter writer = InstalledWriter(false);
    // Checked before anything is written, so the stream is untouched when no writer is installed.
    if (!writer) RaiseError(QStringLiteral("No writer for the GSUB and GPOS tables is installed"));
    writer(*this, aStream);
}

void TOpenTypeFeatureSet::SaveToFontGDEFStream(TStream& aStream)
{
    const TTableWriter writer = InstalledWriter(true);
    if (!writer) RaiseError(QStringLiteral("No writer for the GDEF table is installed"));
    writer(*this, aStream);
}

TOpenTypeFeatureSet& FeatureSetOf(TFontContainer& aFont)
{
    // Casting the pointer gives nullptr for another kind of model, which lets this raise the
    // layout model's own exception instead of std::bad_cast.
    auto* model = dynamic_cast<TOpenTypeFeatureSet*>(&aFont.GetFeatureSet());
    if (!model) throw EFeatureSetException(QStringLiteral("The font has no OpenType layout model."));
    return *model;
}

// --- TVirtualOpenTypeFeatureSet --------------------------------------------------------

TVirtualOpenTypeFeatureSet::TVirtualOpenTypeFeatureSet(TFontContainer* aFontContainer)
    : TOpenTypeFeatureSet(aFontContainer)
{
    // The base constructor has just made these lists, still empty. Ownership must be switched off
    // before anything is added, or destroying this set would free lookups and classes that belong
    // to the other one. That other set has to outlive this one.
    Lookups().SetOwnsObjects(false);
    GlyphClasses().SetOwnsObjects(false);
}

void TVirtualOpenTypeFeatureSet::AssignZX14(const TCustomFontFeatureSet&)
{
    // A copy would create new lookups and glyph classes in lists that do not own them, so nothing
    // would free them.
    RaiseError(QStringLiteral("Assign not supported for virtualsets!"));
}

// Defined here because turning the pointer into its base type needs the full definition of
// TGlyphAnchors, which the header only declares.
TCustomGlyphAnchors* TOpenTypeFeatureSet::GlyphAnchors() const { return fAnchors.get(); }

} // namespace vellumite

