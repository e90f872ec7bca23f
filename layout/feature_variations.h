#pragma once
// Feature variations of a layout model: records that swap features where a variable
// font's location meets their conditions. Each record is a condition set and the
// feature substitutions it brings; the feature set owns the records in its variation
// list and keeps them consistent with its features.
//
// First form: a record holds no conditions or substitutions yet, so the list's
// operations have nothing to change; its project record is the list's count and per
// record two empty counts (conditions, substitutions).

#include <cstdint>

#include "layout/feature_set_lists.h"
#include "layout/feature_set_objects.h"

namespace vellumite {

class TOpenTypeFeature;

class TOpenTypeFeatureVariation : public TAbstractFeatureSetObject {
public:
    using TAbstractFeatureSetObject::TAbstractFeatureSetObject;

    // The condition set, then the substitutions: each an int32 count and its entries.
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
};

class TOpenTypeFeatureVariationList : public TFeatureSetObjectList<TOpenTypeFeatureVariation> {
public:
    // Owns its records.
    explicit TOpenTypeFeatureVariationList(TOpenTypeFeatureSet* aFeatureSet)
        : TFeatureSetObjectList<TOpenTypeFeatureVariation>(aFeatureSet, true) {}

    // A new, empty record, appended.
    TOpenTypeFeatureVariation* AddVariation();
    // Records of this feature set copied from aSource's (axes by index, features by
    // position; the features must have been copied first).
    void Assign(const TOpenTypeFeatureVariationList& aSource);
    // The substitutions naming the feature on either side go.
    void DeleteFeature(TOpenTypeFeature* aFeature);
    void ReplaceFeature(TOpenTypeFeature* aOld, TOpenTypeFeature* aNew);
    bool CanReplaceFeature(const TOpenTypeFeature* aOld, const TOpenTypeFeature* aNew) const;
    bool FeatureInUse(const TOpenTypeFeature* aFeature) const;
    bool FeatureInUseAsFrom(const TOpenTypeFeature* aFeature) const;
    // The alternate features count a reference, and let their lookups count theirs.
    void ReferenceFeatures();
    void ReferenceLookups();
    // Substitutions between two features without lookups go; the records stay.
    void CleanUp();
    // One substitution per source feature.
    void PrepareForFontSave();
    // Conditions on the axis at aIndex go.
    void DeleteVariationAxis(int32_t aIndex);

    // An int32 count, then the records; reading empties the list first.
    void LoadFromProjectStream(TStream& aStream) override;
    // Per record the conditions on axes marked for deletion.
    void SaveToUndoStreamAxis(TStream& aStream) const;
    void LoadFromUndoStreamAxis(TStream& aStream);
};

} // namespace vellumite
