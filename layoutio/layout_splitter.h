#pragma once
// Splits the combined layout model of a font (one set whose features may list GSUB and
// GPOS lookups side by side) into a GSUB set and a GPOS set that the table writer saves
// one after the other. The two sets own the scripts, languages and features made in them
// but only refer to the combined set's lookups and glyph classes: every lookup ends up in
// exactly one of them, by its kind, whether a feature uses it or not.
//
// A feature is copied into each table where it has lookups (once per table, listed by
// every language system that lists it), each copy with only that table's lookups; a
// 'size' feature with parameters goes to GPOS even without lookups; a feature without
// lookups goes nowhere, and a script left without features is not written.
//
// Feature variations: each table where a substitution's replaced or alternate feature has
// lookups gets a copy of the record (its conditions) with the substitution between the
// copies there (the alternate outside the FeatureList); the replaced feature is listed
// there by the languages that list it, even without lookups of that table. A substitution
// whose two copies have no lookups is dropped; the record stays.

#include <map>
#include <set>
#include <memory>

#include "foundation/exceptions.h"
#include "layout/feature_set.h"
#include "layout/lookup_lists.h"

namespace vellumite {

class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureVariation;
class TVarFeatureSubstitution;

class TOpenTypeFeatureSplitter : public TObjectEx {
public:
    // aFeatureSet: the combined set (not owned); the halves are made on its font.
    explicit TOpenTypeFeatureSplitter(TOpenTypeFeatureSet* aFeatureSet);
    ~TOpenTypeFeatureSplitter() override;

    // Fills both sets; called once.
    void Split();
    TVirtualOpenTypeFeatureSet& GSUBSet() const { return *fGSUBSet; }
    TVirtualOpenTypeFeatureSet& GPOSSet() const { return *fGPOSSet; }

private:
    // The traversal context.
    struct TSplitterStack {
        TOpenTypeFeatureScript* Script = nullptr;
        TOpenTypeFeatureLanguage* Language = nullptr;
        bool DefLang = false;
        TOpenTypeFeature* Feature = nullptr;
        TAbstractFeatureSetLookup* Lookup = nullptr;
        int32_t Occurrence = 1; // which listing of Lookup in Feature is being routed
        TOpenTypeFeatureVariation* Variation = nullptr;
        TVarFeatureSubstitution* VarSub = nullptr;
        bool FeatureTo = false; // Feature is VarSub's alternate feature
    };

    void Route(TVirtualOpenTypeFeatureSet& aSet);
    void RouteLookup(TAbstractFeatureSetLookup* aLookup);
    void RouteFeature(TOpenTypeFeature* aFeature);
    // Adds the script to aSet when aTable listed it with no feature and nothing routed it there.
    void KeepListedEmpty(const TOpenTypeFeatureScript& aScript, TLookupType aTable, TVirtualOpenTypeFeatureSet& aSet);
    // The copy of aFeature made for aSet (made when missing; an alternate feature of a
    // feature variation is made outside the FeatureList).
    TOpenTypeFeature* FeatureCopy(TVirtualOpenTypeFeatureSet& aSet, TOpenTypeFeature* aFeature, bool aAlternate);
    void SplitSubstitution(TOpenTypeFeatureVariation* aVariation, TVarFeatureSubstitution* aSubstitution);
    void RefreshClasses(TVirtualOpenTypeFeatureSet& aSet);

    TOpenTypeFeatureSet* fFeatureSet;
    TSplitterStack fStack;
    std::unique_ptr<TVirtualOpenTypeFeatureSet> fGPOSSet;
    std::unique_ptr<TVirtualOpenTypeFeatureSet> fGSUBSet;
    // Per target set: the copy made of each source feature.
    std::map<std::pair<const TOpenTypeFeatureSet*, const TOpenTypeFeature*>, TOpenTypeFeature*> fSplitHelper;
    std::map<std::pair<const TOpenTypeFeatureSet*, const TOpenTypeFeatureVariation*>, TOpenTypeFeatureVariation*>
        fVariationCopies;
    std::set<std::pair<const TOpenTypeFeatureSet*, const TVarFeatureSubstitution*>> fSubstitutionCopies;
};

} // namespace vellumite
