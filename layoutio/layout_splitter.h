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

#include <map>
#include <memory>

#include "foundation/exceptions.h"
#include "layout/feature_set.h"

namespace vellumite {

class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;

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
    };

    void Route(TVirtualOpenTypeFeatureSet& aSet);
    void RouteLookup(TAbstractFeatureSetLookup* aLookup);
    void RouteFeature(TOpenTypeFeature* aFeature);
    TOpenTypeFeature* FeatureCopy(TVirtualOpenTypeFeatureSet& aSet, TOpenTypeFeature* aFeature);
    void RefreshClasses(TVirtualOpenTypeFeatureSet& aSet);

    TOpenTypeFeatureSet* fFeatureSet;
    TSplitterStack fStack;
    std::unique_ptr<TVirtualOpenTypeFeatureSet> fGPOSSet;
    std::unique_ptr<TVirtualOpenTypeFeatureSet> fGSUBSet;
    // Per target set: the copy made of each source feature.
    std::map<std::pair<const TOpenTypeFeatureSet*, const TOpenTypeFeature*>, TOpenTypeFeature*> fSplitHelper;
};

} // namespace vellumite
