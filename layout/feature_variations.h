#pragma once
// Feature variations of a layout model: records that swap features where a variable
// font's location meets their conditions. Each record is a condition set (a user-space
// range on some of the font's axes) and the feature substitutions it brings (a feature
// of a language system replaced by an alternate feature); the first record, in list
// order, whose conditions hold at a location is the one that applies there. The
// feature set owns the records in its variation list and keeps them consistent with
// its features.
//
// Records (little-endian int32 counts and ids, doubles as 8 bytes):
//   condition set  count; per condition the axis's position among the font's axes,
//                  minimum and maximum in user units
//   substitutions  count; per substitution the ids of the source and the alternate
//                  feature (their positions in the feature list, renumbered before writing)
//   record         its condition set, then its substitutions; the list: count, records
// Readers raise the list's range error (EArgumentOutOfRangeException) for an axis or a
// feature the font does not have and EReadError for a record that ends early or
// announces more entries than the bytes left can hold; what was read before stays.

#include <cstdint>

#include "layout/feature_set_lists.h"
#include "layout/feature_set_objects.h"
#include "layout/lookup_lists.h"

namespace vellumite {

class TBaseLayer;
class TOpenTypeFeature;
class TVarCoordinates;
class TVariationAxis;

// One condition: a range of one axis, in user units.
class TVarCondition : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TVarCondition)
    using TAbstractFeatureSetObject::TAbstractFeatureSetObject;

    TVariationAxis* Axis() const { return fAxis; }
    void SetAxis(TVariationAxis* aAxis) { fAxis = aAxis; }
    double MinValue() const { return fMin; }
    void SetMinValue(double aValue) { fMin = aValue; }
    double MaxValue() const { return fMax; }
    void SetMaxValue(double aValue) { fMax = aValue; }
    // The ends in the axis's normalized space (what FeatureVariations stores as 2.14).
    double NormalizedMinValue() const;
    double NormalizedMaxValue() const;

    // The same axis object and both ends within 1e-7.
    bool Matches(const TVarCondition& aCondition) const;
    // aValue (normalized) lies within the normalized ends, all three rounded to 2.14.
    bool MatchesT(double aValue) const;
    // The ranges share more than a bound (ends equal within 1e-7 do not overlap);
    // the axes are not compared.
    bool Overlaps(const TVarCondition& aCondition) const;

private:
    TVariationAxis* fAxis = nullptr;  // not owned
    double fMin = 0;
    double fMax = 0;
};

// One condition set.
class TVarConditions : public TFeatureSetObjectList<TVarCondition> {
public:
    explicit TVarConditions(TOpenTypeFeatureSet* aFeatureSet) : TFeatureSetObjectList<TVarCondition>(aFeatureSet, true) {}

    TVarCondition* AddConditionUser(TVariationAxis* aAxis, double aMin, double aMax);
    // Copies of aSource's conditions (same axis objects).
    void Assign(const TVarConditions& aSource);
    // The conditions on the axis at that position among the font's axes go.
    void DeleteVariationAxis(int32_t aIndex);
    TVarCondition* FindByAxis(const TVariationAxis* aAxis) const;
    // " (tag: min to max)" per condition, precise numbers, concatenated and trimmed.
    QString GetDisplayName() const;
    bool Matches(const TVarConditions& aConditions) const;
    // Cuts the ranges to the box aCoordinatesMin .. aCoordinatesMax (design-space values
    // at each axis's location index); false, leaving earlier conditions cut, at the
    // first condition whose range lies wholly outside.
    bool SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax);

    void LoadFromProjectStream(TStream& aStream) override;
    void SaveToProjectStream(TStream& aStream) const override;
    // The conditions on axes marked for deletion, with their positions; reading
    // inserts them back at those positions.
    void SaveToUndoStreamAxis(TStream& aStream) const;
    void LoadFromUndoStreamAxis(TStream& aStream);
};

// A feature of a language system replaced by an alternate feature (neither owned).
class TVarFeatureSubstitution : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TVarFeatureSubstitution)
    using TAbstractFeatureSetObject::TAbstractFeatureSetObject;

    TOpenTypeFeature* FeatureFrom() const { return fFeatureFrom; }
    void SetFeatureFrom(TOpenTypeFeature* aFeature) { fFeatureFrom = aFeature; }
    TOpenTypeFeature* FeatureTo() const { return fFeatureTo; }
    void SetFeatureTo(TOpenTypeFeature* aFeature) { fFeatureTo = aFeature; }
    // Both features match the other's (TOpenTypeFeature::Matches).
    bool Matches(const TVarFeatureSubstitution& aOther) const;

private:
    TOpenTypeFeature* fFeatureFrom = nullptr;
    TOpenTypeFeature* fFeatureTo = nullptr;
};

class TVarFeatureSubstitutions : public TFeatureSetObjectList<TVarFeatureSubstitution> {
public:
    explicit TVarFeatureSubstitutions(TOpenTypeFeatureSet* aFeatureSet)
        : TFeatureSetObjectList<TVarFeatureSubstitution>(aFeatureSet, true) {}

    TVarFeatureSubstitution* AddSubstitution(TOpenTypeFeature* aFeatureFrom, TOpenTypeFeature* aFeatureTo);
    // Substitutions between two features without lookups go.
    void CleanUp();
    // A source or alternate feature holds a lookup of that table.
    bool ContainsLookupType(TLookupType aLookupType) const;
    bool Matches(const TVarFeatureSubstitutions& aOther) const;
    // Renumbers the feature list, sorts by source feature id and keeps one
    // substitution per source feature.
    void SortAndRemoveDupes();
    // No source or alternate feature has a lookup (true for an empty list).
    bool Useless() const;

    void LoadFromProjectStream(TStream& aStream) override;
    void SaveToProjectStream(TStream& aStream) const override;
};

class TOpenTypeFeatureVariation : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TOpenTypeFeatureVariation)
    explicit TOpenTypeFeatureVariation(TOpenTypeFeatureSet* aFeatureSet);
    ~TOpenTypeFeatureVariation() override;

    TVarConditions& Conditions() const { return *fConditions; }
    TVarFeatureSubstitutions& Substitutions() const { return *fSubstitutions; }

    // The ends given normalized (as the layout reader has them), kept in user units.
    TVarCondition* AddCondition(TVariationAxis* aAxis, double aMin, double aMax);
    // Every condition holds at aLayer's location and a substitution concerns the table.
    bool Matches(const TBaseLayer& aLayer, TLookupType aLookupType) const;
    // No substitution from aOld and one from aNew lead to alternates that differ.
    bool CanReplaceFeature(const TOpenTypeFeature* aOld, const TOpenTypeFeature* aNew) const;
    void DeleteFeature(const TOpenTypeFeature* aFeature);
    bool FeatureInUse(const TOpenTypeFeature* aFeature) const;
    bool FeatureInUseAsFrom(const TOpenTypeFeature* aFeature) const;
    void ReplaceFeature(const TOpenTypeFeature* aOld, TOpenTypeFeature* aNew);
    void ReferenceFeatures();
    void ReferenceLookups();
    // Appends the lookups of aOther's first alternate feature to this record's first
    // alternate feature, when both records have a substitution.
    void MergeSubstituteLookups(const TOpenTypeFeatureVariation& aOther);

    // "Variation" and the condition set's display name.
    QString GetDisplayNameEx() const override;
    // The conditions; then, of the source's first substitution, a new feature of this
    // set with the alternate's tag (uniquely named) and its lookups, substituted for
    // the source feature. A source without substitutions raises the list's range error.
    void DoAssign(const TAbstractFeatureSetObject& aSource) override;
    // The condition set, then the substitutions.
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;

private:
    std::unique_ptr<TVarConditions> fConditions;
    std::unique_ptr<TVarFeatureSubstitutions> fSubstitutions;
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
    // The first record whose condition set matches, or none.
    TOpenTypeFeatureVariation* FindByConditions(const TVarConditions& aConditions) const;
    // The first record, in list order, that matches at aLayer for the table, or none.
    TOpenTypeFeatureVariation* FindReplacement(const TBaseLayer& aLayer, TLookupType aLookupType) const;
    // Records whose conditions lie wholly outside the box go; the others are cut to it.
    void SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax);

    // An int32 count, then the records; reading empties the list first.
    void LoadFromProjectStream(TStream& aStream) override;
    // Per record the conditions on axes marked for deletion.
    void SaveToUndoStreamAxis(TStream& aStream) const;
    void LoadFromUndoStreamAxis(TStream& aStream);
};

// One feature of a shaping run: the language system's feature, the alternate that a
// feature variation put in its place (none) and the lookups to apply. None owned.
class TOpenTypeFeatureEx : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TOpenTypeFeatureEx)
    using TAbstractFeatureSetObject::TAbstractFeatureSetObject;

    TOpenTypeFeature* SourceFeature = nullptr;
    TOpenTypeFeature* TargetFeature = nullptr;
    TFeatureSetLookupReferenceList* TargetLookups = nullptr;
};

class TOpenTypeFeatureExList : public TFeatureSetObjectList<TOpenTypeFeatureEx> {
public:
    // A working list of the shaper's: no part of the model.
    explicit TOpenTypeFeatureExList(TOpenTypeFeatureSet* aFeatureSet)
        : TFeatureSetObjectList<TOpenTypeFeatureEx>(aFeatureSet, true)
    {
        SetWorkingList();
    }

    // One record per feature, in order, applying the feature's own lookups.
    void Build(const TFeatureSetObjectList<TOpenTypeFeature>& aFeatures);
    // The position of the first record of the feature, -1 when none.
    int32_t FindByFeature(const TOpenTypeFeature* aFeature) const;
    void ResetTargetLookups();
};

} // namespace vellumite
