/*
 * Flattens the tree of scripts, language systems, features and lookups into a list of paths and
 * narrows that list by filters. Update fills the list; each filter passes a condition to RemoveIf,
 * so successive calls combine and a removed path comes back only with another Update. The entries
 * point into the model, and the filters read through those pointers, so the model's objects must
 * still exist when a filter runs.
 */
#include "layout/feature_array.h"

#include <algorithm>
#include <unordered_set>

#include "layout/feature_set.h"
#include "layout/features.h"
#include "layout/lookup_base.h"
#include "layout/scripts.h"

namespace vellumite {

TOpenTypeFeatureArray::TOpenTypeFeatureArray(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) { Update(); }

void TOpenTypeFeatureArray::Update() {
    fEntries.clear();
    auto addLanguage = [this](TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage) {
        for (TOpenTypeFeature* feature : aLanguage->Features())
            for (TAbstractFeatureSetLookup* lookup : feature->Lookups()) {
                TOpenTypeFeatureArrayEntry entry;
                entry.fScript = aScript;
                entry.fLanguage = aLanguage;
                entry.fFeature = feature;
                entry.fLookup = lookup;
                fEntries.push_back(entry);
            }
    };
    for (TOpenTypeFeatureScript* script : fFeatureSet->Scripts()) {
        // A script may have no default language system; its other ones are still listed.
        if (script->DefaultLanguage()) addLanguage(script, script->DefaultLanguage());
        for (TOpenTypeFeatureLanguage* language : script->Languages()) addLanguage(script, language);
    }
}

bool TOpenTypeFeatureArray::LookupExists(const TAbstractFeatureSetLookup* aLookup) const {
    return std::any_of(fEntries.begin(), fEntries.end(), [&](const auto& e) { return e.fLookup == aLookup; });
}

void TOpenTypeFeatureArray::RemoveIf(const std::function<bool(const TOpenTypeFeatureArrayEntry&)>& aCondition) {
    // remove_if moves the entries that stay to the front in their old order, and erase cuts off
    // the rest.
    fEntries.erase(std::remove_if(fEntries.begin(), fEntries.end(), aCondition), fEntries.end());
}

void TOpenTypeFeatureArray::RemoveGSUB() {
    RemoveIf([](const auto& e) { return e.fLookup->IsGSUB(); });
}

void TOpenTypeFeatureArray::RemoveGPOS() {
    RemoveIf([](const auto& e) { return e.fLookup->IsGPOS(); });
}

void TOpenTypeFeatureArray::RemoveGSUBLookupType(TLookupKind aKind) {
    RemoveIf([&](const auto& e) { return e.fLookup->IsGSUB() && e.fLookup->GetLookupKind() == aKind; });
}

void TOpenTypeFeatureArray::RemoveGPOSLookupType(TLookupKind aKind) {
    RemoveIf([&](const auto& e) { return e.fLookup->IsGPOS() && e.fLookup->GetLookupKind() == aKind; });
}

void TOpenTypeFeatureArray::RemoveAllGSUBLookupsExcept(TLookupKind aKind) {
    // The table test matters here: without it, the GPOS entries of other kinds would be removed
    // too.
    RemoveIf([&](const auto& e) { return e.fLookup->IsGSUB() && e.fLookup->GetLookupKind() != aKind; });
}

void TOpenTypeFeatureArray::RemoveAllGPOSLookupsExcept(TLookupKind aKind) {
    RemoveIf([&](const auto& e) { return e.fLookup->IsGPOS() && e.fLookup->GetLookupKind() != aKind; });
}

void TOpenTypeFeatureArray::RemoveAllFeaturesExcept(const TTag& aTag) {
    RemoveIf([&](const auto& e) { return !(e.fFeature->Tag() == aTag); });
}

void TOpenTypeFeatureArray::RemoveDuplicateLookups() {
    // Which path survives depends on the order, so filter by feature first. If a lookup is reached
    // through 'liga' and then 'kern', only its 'liga' entry stays, and
    // RemoveAllFeaturesExcept('kern') afterwards would drop the lookup altogether.
    std::unordered_set<const TAbstractFeatureSetLookup*> seen;
    std::vector<TOpenTypeFeatureArrayEntry> kept;
    for (const TOpenTypeFeatureArrayEntry& e : fEntries)
        if (seen.insert(e.fLookup).second) kept.push_back(e);
    fEntries = std::move(kept);
}

} // namespace vellumite
