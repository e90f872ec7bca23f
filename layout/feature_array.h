#pragma once
// A flat, filterable view of the lookups a layout model reaches through its scripts,
// language systems and features: one entry per (script, language system, feature,
// lookup) path. Filters remove entries until only the paths of interest remain (the
// importer asks whether the font kerns with pair lookups of 'kern'; the kerning
// converter collects those lookups). The view never changes the model; rebuild it
// (Update) after the model changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "layout/lookup_kinds.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureSet;

// One path; nothing is owned.
class TOpenTypeFeatureArrayEntry {
public:
    TOpenTypeFeatureScript* Script() const { return fScript; }
    TOpenTypeFeatureLanguage* Language() const { return fLanguage; }
    TOpenTypeFeature* Feature() const { return fFeature; }
    TAbstractFeatureSetLookup* Lookup() const { return fLookup; }

private:
    friend class TOpenTypeFeatureArray;
    TOpenTypeFeatureScript* fScript = nullptr;
    TOpenTypeFeatureLanguage* fLanguage = nullptr;
    TOpenTypeFeature* fFeature = nullptr;
    TAbstractFeatureSetLookup* fLookup = nullptr;
};

class TOpenTypeFeatureArray {
public:
    // aFeatureSet: the model (not owned); the entries are built at once.
    explicit TOpenTypeFeatureArray(TOpenTypeFeatureSet* aFeatureSet);

    const std::vector<TOpenTypeFeatureArrayEntry>& Entries() const { return fEntries; }
    // Rebuilds the entries: per script in order, its default language system first, then
    // its other ones; per language system each feature in order, per feature each lookup
    // in order. A lookup reached on several paths stands once per path.
    void Update();
    // Some entry holds this very lookup.
    bool LookupExists(const TAbstractFeatureSetLookup* aLookup) const;

    // The filters keep the order of the entries that stay.
    void RemoveGSUB();
    void RemoveGPOS();
    // The GSUB (GPOS) entries of that lookup kind; the other table's entries stay.
    void RemoveGSUBLookupType(TLookupKind aKind);
    void RemoveGPOSLookupType(TLookupKind aKind);
    // The GSUB (GPOS) entries of any other lookup kind; the other table's entries stay.
    void RemoveAllGSUBLookupsExcept(TLookupKind aKind);
    void RemoveAllGPOSLookupsExcept(TLookupKind aKind);
    // The entries of every other feature tag.
    void RemoveAllFeaturesExcept(const TTag& aTag);
    // Only the first entry of each lookup stays.
    void RemoveDuplicateLookups();

private:
    void RemoveIf(const std::function<bool(const TOpenTypeFeatureArrayEntry&)>& aCondition);

    TOpenTypeFeatureSet* fFeatureSet;
    std::vector<TOpenTypeFeatureArrayEntry> fEntries;
};

} // namespace vellumite
