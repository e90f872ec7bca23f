#pragma once
// Features: one OpenType feature (its tag, the raw bytes of its FeatureParams table and
// the lookups it uses), the owning feature list of a feature set, and the reference
// list with which a language system names the features it uses.
//
// Records (little-endian unless said):
// - feature: name and comment; the four tag characters; the lookup reference list; from
//   section version 9 on an int32 parameter size, big-endian, and the parameter bytes.
// - feature list: an int32 count and each feature's record.
// - feature reference list: an int32 count and the features' ids (their indexes in the
//   feature set's feature list); another id raises "Kerning feature index out of bounds
//   (%d)" (the references before it stay).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "fontdata/opentype_tag.h"
#include "layout/feature_set_lists.h"
#include "layout/lookup_lists.h"

namespace vellumite {

class TOpenTypeFeature : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TOpenTypeFeature)

    TOpenTypeFeature(TOpenTypeFeatureSet* aFeatureSet, const TTag& aTag);
    ~TOpenTypeFeature() override;

    const TTag& Tag() const { return fTag; }
    // Tags are kept padded to four characters.
    void SetTag(const TTag& aTag) { fTag = TTag::Padded(aTag); }
    // The FeatureParams table's bytes, empty when the feature has none.
    TMemoryStream& FeatureParams() const { return *fFeatureParams; }
    TFeatureSetLookupReferenceList& Lookups() const { return *fLookups; }

    // Same tag and as many lookup references, and every lookup of this feature is one
    // of aFeature's (order not compared).
    bool Matches(const TOpenTypeFeature& aFeature) const;
    // Each referenced lookup counts one reference and counts the lookups it calls.
    void ReferenceLookups(bool aIncludeRev);
    // Drops every reference to the lookup.
    void RemoveLookup(TAbstractFeatureSetLookup* aLookup) { fLookups->RemoveAll(aLookup); }

    // The name, or the tag's description when it has none, then " (tag)".
    QString GetDisplayName() const override;
    // The name and " (tag)"; " <- not used!" when no reference was counted.
    QString GetDisplayNameEx() const override;
    bool GetEmpty() const override { return fLookups->IsEmpty(); }
    // Name, comment, tag, parameter bytes, and the lookups of this feature set with the
    // source's lookups' ids.
    void DoAssign(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;

private:
    TTag fTag;
    std::unique_ptr<TMemoryStream> fFeatureParams;
    std::unique_ptr<TFeatureSetLookupReferenceList> fLookups;
};

// A name not among aUsed (ASCII case ignored): aName itself when it is not empty, not
// used and aForceNumber is clear; otherwise aBase ("_" appended when it ends in a digit)
// followed by the first number from aStartNumber that gives an unused name.
QString CreateUniqueName(const QStringList& aUsed, const QString& aName, const QString& aBase, int32_t aStartNumber,
                         bool aForceNumber);

class TOpenTypeFeatureList : public TFeatureSetObjectList<TOpenTypeFeature> {
public:
    using TFeatureSetObjectList<TOpenTypeFeature>::TFeatureSetObjectList;

    TOpenTypeFeature* FindByTag(const TTag& aTag) const;
    // Case-sensitive.
    TOpenTypeFeature* FindByName(const QString& aName) const;
    // False for a blank name; otherwise no other feature has the trimmed name (ASCII case
    // ignored).
    bool HasUniqueName(const TOpenTypeFeature& aFeature) const;
    bool IncludesLookup(const TAbstractFeatureSetLookup* aLookup) const;
    // Every feature drops its references to the lookup.
    void RemoveLookup(TAbstractFeatureSetLookup* aLookup);
    // A name no other feature has, from its own name and its tag's short name.
    void ForceUniqueName(TOpenTypeFeature& aFeature);
    // Blank names (all names with aForce) from the tags' short names, numbered where a
    // tag has several features; later duplicates of a name renamed the same way.
    void CreatePrettyNames(bool aForce);
    // Names reduced to PostScript characters, then CreatePrettyNames without force.
    void ForceValidNames();
    // Owns new features of this feature set copied from aOther's; renumbered.
    void Assign(const TOpenTypeFeatureList& aOther);
    void SortByTag();
    void SortByNaturalName();

    void LoadFromProjectStream(TStream& aStream) override;
};

class TOpenTypeFeatureReferenceList : public TFeatureSetReferenceList<TOpenTypeFeature> {
public:
    using TFeatureSetReferenceList<TOpenTypeFeature>::TFeatureSetReferenceList;

    TOpenTypeFeature* FindByTag(const TTag& aTag) const;
    TOpenTypeFeature* FindByEnum(const TTag& aTag) const { return FindByTag(aTag); }
    TOpenTypeFeature* FindByName(const QString& aName) const;
    // Refers to every feature of aOther that has the tag, in its order.
    void AddFeaturesByTagByRef(const TFeatureSetObjectList<TOpenTypeFeature>& aOther, const TTag& aTag);
    // The features of this feature set's feature list at aOther's features' ids.
    void Assign(const TOpenTypeFeatureReferenceList& aOther);
    void ReferenceLookups(bool aIncludeRev);
    void RemoveLookup(TAbstractFeatureSetLookup* aLookup);

    void LoadFromProjectStream(TStream& aStream) override;
};

} // namespace vellumite
