#pragma once
// Scripts and language systems: a script holds its default language system apart from
// its list of other language systems; a language system names the features it uses.
// The feature set keeps its scripts sorted by tag.
//
// Records (little-endian):
// - script: the four tag characters; int32 flags (bit 0: a default language system
//   follows); the default language system's record when bit 0 is set; the language list
//   (an int32 count and each language system's record). Name and comment are not part
//   of it.
// - language system: name and comment; the four tag characters (zero bytes for the
//   default one); the feature reference list.
// - script list: an int32 count and each script's record.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "layout/features.h"

namespace vellumite {

class TOpenTypeFeatureLanguageList;
enum TLookupType : uint8_t;
class TOpenTypeFeatureScript;

class TOpenTypeFeatureLanguage : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TOpenTypeFeatureLanguage)

    TOpenTypeFeatureLanguage(TOpenTypeFeatureSet* aFeatureSet, TOpenTypeFeatureLanguageList* aParent,
                             const TTag& aTag);
    ~TOpenTypeFeatureLanguage() override;

    TOpenTypeFeatureReferenceList& Features() const { return *fFeatures; }
    const TTag& Tag() const { return fTag; }
    void SetTag(const TTag& aTag);
    // The language list of the script it belongs to (also for the default one).
    TOpenTypeFeatureLanguageList* Parent() const { return fParent; }
    // The default language system (tag 0).
    bool IsDefault() const;

    // Every referenced feature counts one reference.
    void ReferenceFeatures() { fFeatures->Reference(); }
    // Every referenced feature counts its lookups.
    void ReferenceLookups(bool aIncludeRev) { fFeatures->ReferenceLookups(aIncludeRev); }
    // Drops the first reference to the feature.
    void RemoveFeature(const TOpenTypeFeature* aFeature);

    // The features the language system requires (a LangSys table's required feature, one
    // per table): each is also one of Features(), where it keeps its place.
    bool IsRequired(const TOpenTypeFeature* aFeature) const;
    void SetRequired(TOpenTypeFeature* aFeature, bool aRequired);
    // The first of Features() that is required, or none.
    TOpenTypeFeature* FirstRequiredFeature() const;
    // Every referenced feature drops the lookup.
    void RemoveLookup(TAbstractFeatureSetLookup* aLookup) { fFeatures->RemoveLookup(aLookup); }

    // "Default" for the default language system, else its description and " (tag)".
    QString GetDisplayName() const override;
    bool GetEmpty() const override { return fFeatures->IsEmpty(); }
    // Name, comment, tag, and the features of this feature set with the source's ids.
    void DoAssign(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;

private:
    std::unique_ptr<TOpenTypeFeatureReferenceList> fFeatures;
    std::vector<TOpenTypeFeature*> fRequired;  // not owned; each one of fFeatures
    TTag fTag;
    TOpenTypeFeatureLanguageList* fParent;  // not owned
};

class TOpenTypeFeatureLanguageList : public TFeatureSetObjectList<TOpenTypeFeatureLanguage> {
public:
    TOpenTypeFeatureLanguageList(TOpenTypeFeatureSet* aFeatureSet, TOpenTypeFeatureScript* aParent, bool aOwnsObjects)
        : TFeatureSetObjectList<TOpenTypeFeatureLanguage>(aFeatureSet, aOwnsObjects), fParent(aParent) {}

    TOpenTypeFeatureScript* Parent() const { return fParent; }
    TOpenTypeFeatureLanguage* FindByTag(const TTag& aTag) const;
    TOpenTypeFeatureLanguage* FindByEnum(const TTag& aTag) const { return FindByTag(aTag); }
    // FindByEnum, else a new language system with the tag appended.
    TOpenTypeFeatureLanguage* ForceByEnum(const TTag& aTag);
    TOpenTypeFeatureLanguage* FindByDisplayName(const QString& aName) const;
    // New language systems of aOther's tags copied from them.
    void Assign(const TOpenTypeFeatureLanguageList& aOther);
    // Deletes the empty language systems, the last first.
    void DeleteEmptyLanguages();
    void ReferenceFeatures();
    void ReferenceLookups(bool aIncludeRev);
    void RemoveFeature(const TOpenTypeFeature* aFeature);
    // By tag (despite the name).
    void SortByName();

    void LoadFromProjectStream(TStream& aStream) override;

private:
    TOpenTypeFeatureScript* fParent;  // not owned
};

class TOpenTypeFeatureScript : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TOpenTypeFeatureScript)

    TOpenTypeFeatureScript(TOpenTypeFeatureSet* aFeatureSet, const TTag& aTag);
    ~TOpenTypeFeatureScript() override;

    // The language systems other than the default one.
    TOpenTypeFeatureLanguageList& Languages() const { return *fLanguages; }
    TOpenTypeFeatureLanguage* DefaultLanguage() const { return fDefaultLanguage.get(); }
    void SetDefaultLanguage(std::unique_ptr<TOpenTypeFeatureLanguage> aLanguage) {
        fDefaultLanguage = std::move(aLanguage);
    }
    const TTag& Tag() const { return fTag; }
    void SetTag(const TTag& aTag) { fTag = TTag::Padded(aTag); }

    // A new language system: the default one for the default tag (only while there is
    // none), otherwise appended to the language list.
    TOpenTypeFeatureLanguage* AddLanguage(const TTag& aTag);
    // The default language system for the default tag (made when missing), otherwise the
    // language list's ForceByEnum.
    TOpenTypeFeatureLanguage* ForceLanguage(const TTag& aTag);
    // The tag, the language systems and the default one copied from aSource (name and
    // comment stay).
    void Assign(const TOpenTypeFeatureScript& aSource);
    // Frees the default language system when it uses no feature, then deletes the empty
    // language systems of the list.
    void DeleteEmptyLanguages();
    // The default language system first, then the others.
    void ReferenceFeatures();
    void ReferenceLookups(bool aIncludeRev);
    void RemoveFeature(const TOpenTypeFeature* aFeature);
    // The default language system (when there is one), then the others.
    template <typename F> void ForEachLanguage(F aCall) const {
        if (fDefaultLanguage) aCall(*fDefaultLanguage);
        for (TOpenTypeFeatureLanguage* language : *fLanguages) aCall(*language);
    }

    // Whether a GSUB or GPOS table the script was read from listed it without any feature.
    // Such a script still matters to a shaper: finding it, the shaper applies nothing
    // instead of falling back to another script's features, so the table keeps it (and a
    // table holding only such scripts is still written).
    bool ListedEmptyIn(TLookupType aTable) const { return (fListedEmpty & (1u << aTable)) != 0; }
    void SetListedEmptyIn(TLookupType aTable) { fListedEmpty = static_cast<uint8_t>(fListedEmpty | (1u << aTable)); }

    // The script's description and " (tag)".
    QString GetDisplayName() const override;
    bool GetEmpty() const override { return fLanguages->IsEmpty() && !fDefaultLanguage && fListedEmpty == 0; }
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    // Empties the language list and frees the default language system.
    void Clear() override;

private:
    std::unique_ptr<TOpenTypeFeatureLanguageList> fLanguages;
    std::unique_ptr<TOpenTypeFeatureLanguage> fDefaultLanguage;
    TTag fTag;
    uint8_t fListedEmpty = 0;  // one bit per TLookupType
};

class TOpenTypeFeatureScriptList : public TFeatureSetObjectList<TOpenTypeFeatureScript> {
public:
    using TFeatureSetObjectList<TOpenTypeFeatureScript>::TFeatureSetObjectList;

    TOpenTypeFeatureScript* FindByTag(const TTag& aTag) const;
    TOpenTypeFeatureScript* FindByEnum(const TTag& aTag) const { return FindByTag(aTag); }
    // FindByEnum, else a new script appended (the list is not sorted here).
    TOpenTypeFeatureScript* ForceByEnum(const TTag& aTag);
    TOpenTypeFeatureScript* FindByDisplayName(const QString& aName) const;
    // New scripts of aOther's tags copied from them; renumbered.
    void Assign(const TOpenTypeFeatureScriptList& aOther);
    // Both order the scripts by tag bytes, the first most significant ('DFLT' before
    // 'arab').
    void SortByName();
    void SortByTag();
    // Every script's language systems by tag; the tag order leaves them as they are.
    void SortScriptLanguagesByName();
    void SortScriptLanguagesByTag() {}
    void ReferenceFeatures();
    // With the reverse lookups included.
    void ReferenceLookups();
    void RemoveFeature(const TOpenTypeFeature* aFeature);
    void DeleteEmptyScripts();
    void DeleteEmptyLanguages();

    void LoadFromProjectStream(TStream& aStream) override;
};

} // namespace vellumite
