#pragma once
// The layout model of one font: everything its GSUB, GPOS and GDEF tables express, held
// as objects (scripts, language systems, features, lookups, glyph classes, GDEF class
// lists and feature parameters), and the one place through which items are created,
// deleted and replaced so that the references between them stay consistent. Every font
// document owns one (this unit installs the model as the font document's layout model).
//
// Reference counts are rebuilt when the outermost update bracket closes and after each
// deletion or replacement made outside a bracket; additions leave them alone.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "font/font_feature_set.h"
#include "fontdata/opentype_tag.h"
#include "layout/feature_params.h"
#include "layout/feature_set_objects.h"
#include "layout/lookup_base.h"

namespace vellumite {

class TAnchorClassList;
class TFeatureSetLookupList;
class TGlyphAnchors;
class TGlyphClassList;
class TGlyphClassReferenceList;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureList;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureScriptList;
class TOpenTypeFeatureVariation;
class TOpenTypeFeatureVariationList;

class TOpenTypeFeatureSet : public TCustomFontFeatureSet {
public:
    VELLUMITE_ERROR_CLASS(EFeatureSetException)

    // The version of the layout-model section this model writes.
    static constexpr uint32_t kCurrentVersion = 11;

    // aFontContainer: the font that owns the model (not owned).
    explicit TOpenTypeFeatureSet(TFontContainer* aFontContainer);
    ~TOpenTypeFeatureSet() override;

    TFontContainer* FontContainer() const { return Owner(); }
    // The anchor store and its classes.
    TGlyphAnchors& Anchors() const { return *fAnchors; }
    TAnchorClassList& AnchorClasses() const { return *fAnchorClasses; }
    TGlyphClassList& GlyphClasses() const { return *fGlyphClasses; }
    // Kept sorted by tag.
    TOpenTypeFeatureScriptList& Scripts() const { return *fScripts; }
    TOpenTypeFeatureList& Features() const { return *fFeatures; }
    // In LookupList order.
    TFeatureSetLookupList& Lookups() const { return *fLookups; }
    // The features that exist only as substitutes of feature variations.
    TOpenTypeFeatureList& VarFeatures() const { return *fVarFeatures; }
    // The FeatureVariations records.
    TOpenTypeFeatureVariationList& Variations() const { return *fVariations; }
    // The lookups reverse chaining subtables make while a GSUB table is read.
    TFeatureSetLookupList& TempRevLookups() const { return *fTempRevLookups; }
    TFeatureParams& FeatureParams() const { return *fFeatureParams; }
    // The GDEF mark attachment classes and mark filtering sets (references into the
    // glyph classes; a class's position is its number in GDEF).
    TGlyphClassReferenceList& AttachClasses() const { return *fAttachClasses; }
    TGlyphClassReferenceList& FilterClasses() const { return *fFilterClasses; }
    // The version of the layout-model section being read; kCurrentVersion otherwise.
    uint32_t Version() const { return fVersion; }
    void SetVersion(uint32_t aVersion) { fVersion = aVersion; }
    bool IsReadOnly() const { return fIsReadOnly; }
    // Also the glyph class list's flag: a read-only model names every generated class "RO".
    void SetIsReadOnly(bool aValue);

    // Empties lookups, feature parameters, features, scripts, variations, glyph classes
    // and the GDEF class lists; with aFull also the anchor store and the anchor classes.
    void Clear(bool aFull) override;
    // No scripts, features, lookups, glyph classes, GDEF class lists or anchor classes
    // (anchors, variations and feature parameters are not looked at).
    bool IsEmpty() const;

    // --- the update bracket and reference counts ---
    void BeginUpdate() { ++fUpdateCount; }
    void EndUpdate();
    // Outside a bracket: UpdateReferenceCounters.
    void Changed();
    // Clears the counts of features, lookups, glyph classes and anchors, then counts the
    // features and lookups the scripts and the variations use, and the anchors the
    // lookups use (glyph classes count themselves where needed).
    void UpdateReferenceCounters();
    void ClearReferences();
    // Every owning list renumbers its items' ids to their positions, then the anchor
    // classes and the font's axes.
    void UpdateIds();

    // --- scripts, language systems and features ---
    // Appends a script and sorts the scripts by tag.
    TOpenTypeFeatureScript* AddScript(const TTag& aTag);
    // The default tag makes the script's default language system.
    TOpenTypeFeatureLanguage* AddLanguage(TOpenTypeFeatureScript& aScript, const TTag& aTag);
    // A new, unnamed feature at the end (or the front) of the feature list.
    TOpenTypeFeature* AddFeature(const TTag& aTag, bool aAtFront = false);
    TOpenTypeFeature* AddVarFeature(const TTag& aTag);
    // The first feature of the tag in the script's language system (made when missing);
    // nullptr without such a script.
    TOpenTypeFeature* FindFeature(const TTag& aScript, const TTag& aLanguage, const TTag& aFeature);
    // Every language system without a feature of aFeature's tag gets aFeature.
    void AddFeatureToAll(TOpenTypeFeature* aFeature);
    // Dropped by every language system (every reference) and freed.
    void DeleteFeature(TOpenTypeFeature* aFeature);
    // Every language system drops its first reference; the feature stays.
    void RemoveFeature(TOpenTypeFeature* aFeature);
    // In every language system the first reference to aOld becomes aNew (or goes when
    // it has aNew already); aOld stays.
    void ReplaceFeature(TOpenTypeFeature* aOld, TOpenTypeFeature* aNew);
    void DeleteLanguage(TOpenTypeFeatureLanguage* aLanguage);
    void DeleteScript(TOpenTypeFeatureScript* aScript);
    // Removed and freed; nothing when the list does not hold it.
    void DeleteVariation(TOpenTypeFeatureVariation* aVariation);

    // --- lookups ---
    // A new lookup of the class, appended.
    TAbstractFeatureSetLookup* AddLookup(const TLookupClass& aLookupClass);
    TAbstractFeatureSetLookup* AddLookup(TLookupKind aKind);
    // The class of a lookup kind; raises "Unsupported Lookup type "%d"" for a kind that
    // has none (or whose class is not available).
    TLookupClass GetLookupClass(TLookupKind aKind) const;
    // The class that reads a GSUB / GPOS lookup of the LookupType; never raises (the
    // unknown-type class for other types; an empty class when it is not available).
    static TLookupClass GetGSUBLookupType(uint16_t aType);
    static TLookupClass GetGPOSLookupType(uint16_t aType);
    // A copy of the lookup behind it, named uniquely.
    TAbstractFeatureSetLookup* CloneLookup(TAbstractFeatureSetLookup* aLookup);
    TAbstractFeatureSetLookup* AddTempRevLookup(const TLookupClass& aLookupClass);
    // The holding list's lookups go to the end of the lookup list.
    void MoveRevToActualLookups();
    // Every reference to the lookup goes (features, substitute features, nested calls);
    // the lookup stays in the list.
    void RemoveLookup(TAbstractFeatureSetLookup* aLookup);
    // RemoveLookup, then the lookup is freed.
    void DeleteLookup(TAbstractFeatureSetLookup* aLookup);
    void DeleteLookup(const QString& aLookupName);
    void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew, bool aRecursive, bool aSwap);
    // Adds the lookup to the feature of the tag in every language system of the script,
    // made where needed; 'latn' also reaches an existing 'DFLT'.
    void AddLookupToFeature(const TTag& aScriptTag, const TTag& aFeatureTag, TAbstractFeatureSetLookup* aLookup);
    // The same in every script written in aDirection (0 left to right, 1 right to left,
    // other values every script).
    void AddLookupToFeature(const TTag& aFeatureTag, TAbstractFeatureSetLookup* aLookup, int32_t aDirection);
    int32_t GetMaxContext() const;

    // --- copying and comparing ---
    // Anchor classes, glyph classes, lookups, features, scripts, feature parameters,
    // variations and the anchor store become copies of aSource's (references resolved in
    // this set).
    void AssignZX14(const TCustomFontFeatureSet& aSource) override;
    // The same, but the anchor classes and the anchors merge into this set's.
    void Merge(const TOpenTypeFeatureSet& aSource);
    // Part by part, the project records of both sets are the same bytes.
    bool EqualContent(const TOpenTypeFeatureSet& aSource);

    // --- font tables ---
    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) { DoLoadFromFontStream(aStream); }
    // Writes the set as a GSUB or GPOS table, or its GDEF table, through the writers the
    // layout-table layer installs; raises when none is installed.
    void SaveToFontStream(TStream& aStream);
    void SaveToFontGDEFStream(TStream& aStream);
    using TTableWriter = std::function<void(TOpenTypeFeatureSet& aFeatureSet, TStream& aStream)>;
    static void SetTableWriters(TTableWriter aLayoutWriter, TTableWriter aGDEFWriter);

protected:
    // Raises "DoLoadFromFontStream not implemented in "%s"".
    virtual void DoLoadFromFontStream(TOpenTypeFeatureFontStream& aStream);
    // What every copy of a set copies, in order.
    void AssignParts(const TOpenTypeFeatureSet& aSource, bool aMerge);

private:
    TOpenTypeFeature* AddLookupToScriptFeature(TOpenTypeFeatureScript& aScript, const TTag& aFeatureTag,
                                               TAbstractFeatureSetLookup* aLookup, TOpenTypeFeature* aShared);
    TOpenTypeFeature* NewUniqueFeature(const TTag& aTag);
    // Frees the lookups; the substitute features lose their references to them.
    void ClearLookups();

    std::unique_ptr<TGlyphAnchors> fAnchors;
    std::unique_ptr<TAnchorClassList> fAnchorClasses;
    std::unique_ptr<TGlyphClassList> fGlyphClasses;
    std::unique_ptr<TOpenTypeFeatureScriptList> fScripts;
    std::unique_ptr<TOpenTypeFeatureList> fFeatures;
    std::unique_ptr<TFeatureSetLookupList> fLookups;
    std::unique_ptr<TOpenTypeFeatureList> fVarFeatures;
    std::unique_ptr<TOpenTypeFeatureVariationList> fVariations;
    std::unique_ptr<TFeatureSetLookupList> fTempRevLookups;
    std::unique_ptr<TFeatureParams> fFeatureParams;
    std::unique_ptr<TGlyphClassReferenceList> fAttachClasses;
    std::unique_ptr<TGlyphClassReferenceList> fFilterClasses;
    uint32_t fVersion = kCurrentVersion;
    int32_t fUpdateCount = 0;
    bool fIsReadOnly = false;
};

// The layout model of a font document; raises EFeatureSetException when the document
// holds a model of another kind.
TOpenTypeFeatureSet& FeatureSetOf(TFontContainer& aFont);

// A feature set whose lookup and glyph-class lists refer to another set's lookups and
// classes without owning them (the GSUB and GPOS halves the splitter makes). It cannot
// be assigned to.
class TVirtualOpenTypeFeatureSet : public TOpenTypeFeatureSet {
public:
    explicit TVirtualOpenTypeFeatureSet(TFontContainer* aFontContainer);
    // Raises "Assign not supported for virtualsets!".
    void AssignZX14(const TCustomFontFeatureSet& aSource) override;
};

} // namespace vellumite
