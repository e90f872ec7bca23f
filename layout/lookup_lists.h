#pragma once
// The lists of lookups: the owning lookup list of a feature set (in LookupList order),
// most of whose feature-set-wide operations walk every lookup, and the reference list
// with which a feature names the lookups it uses.
//
// Records (little-endian):
// - lookup list: an int32 count, then per lookup its kind as int32 (the kind in the low
//   byte) and its record; a kind that cannot be made ends reading with the feature set's
//   "Unsupported Lookup type "%d"".
// - reference list: an int32 count and the lookups' ids (their indexes in the feature
//   set's lookup list); another id raises "Lookup index out of bounds (%d)" (the
//   references before it stay).

#include <QString>
#include <cstdint>

#include "layout/feature_set_lists.h"
#include "layout/lookup_base.h"

namespace vellumite {

// The table a lookup or a shaping pass belongs to.
enum TLookupType : uint8_t { ltGSUB, ltGPOS };

class TFeatureSetLookupList : public TFeatureSetObjectList<TAbstractFeatureSetLookup> {
public:
    using TFeatureSetObjectList<TAbstractFeatureSetLookup>::TFeatureSetObjectList;

    // The first lookup of the name (case-sensitive), or nullptr.
    TAbstractFeatureSetLookup* FindByName(const QString& aName) const;
    // False for a blank name; otherwise no other lookup has the trimmed name (ASCII case
    // ignored).
    bool HasUniqueName(const TAbstractFeatureSetLookup& aLookup) const;
    // Renames the lookup until its name is unique: the kind name and 1, 2, ... with
    // aUseTypeDescription, otherwise its name, "_" and 1, 2, ...
    void ForceUniqueName(TAbstractFeatureSetLookup& aLookup, bool aUseTypeDescription);
    // Every lookup with a blank name (every one with aForce) gets its kind name and its
    // running number among the lookups of its kind; then each names its subtables.
    void CreatePrettyNames(bool aForce);
    // Names reduced to PostScript characters, then CreatePrettyNames without force.
    void ForceValidNames();

    // New lookups of aOther's kinds copied from them (through the feature set, so this
    // is the feature set's own list), renumbered, nested references resolved.
    void Assign(const TFeatureSetLookupList& aOther);
    void NeedIds() { UpdateIds(); }

    // The bitwise OR of all flag words.
    TOTLFLookupFlags UsedLookupFlags() const;
    int32_t GetMaxContext() const;
    // The used GSUB lookups, then the used GPOS lookups, mark their glyphs; how many
    // glyphs changed.
    int32_t MarkGlyphFlags();

    // --- every lookup in order ---
    void AutoClass();
    void CalculateDeletionFlags();
    void ReferenceAnchors();
    void ReferenceClasses(bool aIncludeSingle);
    void ReferenceLookups(bool aIncludeRev);
    void RemoveInvalidItems();
    void SortItems();
    void SplitSubTables();
    void PrepareForFontSave();
    void Optimize();
    void BreakClass(TGlyphClass* aClass);
    void RemoveLookup(TAbstractFeatureSetLookup* aLookup);
    void RemoveClass(TGlyphClass* aClass);
    void RemoveAnchorClass(TAnchorClass* aAnchorClass);
    void ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew);
    void ResolveReferences(const TLookupList* aLookupList);
    void DeleteEmptySubTables();
    // --- every subtable of every lookup ---
    void ForceDefault(TFontMaster* aMaster);
    void ForceIntersections();
    void DeleteVarLayers();
    void DeleteMaster(TFontMaster* aMaster);
    // The feature set deletes every empty lookup, the last first.
    void DeleteEmptyLookups();

    void LoadFromProjectStream(TStream& aStream) override;
    void SaveToProjectStream(TStream& aStream) const override;
};

class TFeatureSetLookupReferenceList : public TFeatureSetReferenceList<TAbstractFeatureSetLookup> {
public:
    using TFeatureSetReferenceList<TAbstractFeatureSetLookup>::TFeatureSetReferenceList;

    // Refers to aOther's lookups too, in order (AssignByRef empties the list first).
    void AppendByRef(const TFeatureSetObjectList<TAbstractFeatureSetLookup>& aOther);
    // The lookups of this feature set's lookup list at aOther's lookups' ids.
    void Assign(const TFeatureSetLookupReferenceList& aOther);
    TAbstractFeatureSetLookup* FindByName(const QString& aName) const;
    bool ContainsLookupType(TLookupType aType) const;
    void ReferenceLookups(bool aIncludeRev);
    // By kind, then by id.
    void SortByType();
    // By each lookup's position in aLookups (a lookup missing from it first).
    void ForceFeatureLookupOrder(const TFeatureSetLookupList& aLookups);

    void LoadFromProjectStream(TStream& aStream) override;
};

} // namespace vellumite
