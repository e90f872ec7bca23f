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

class TAnchorClass;
class TAnchorClassList;
class TGlyphClass;
class TGlyphNameData;
class TFeatureSetLookupList;
class TGlyphAnchors;
class TGlyphClassList;
class TGlyphClassReferenceList;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureList;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureScriptList;
class TOpenTypeFeatureSetOptimizer;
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
    // The glyph layers place the components of automatically attached composites through it.
    TCustomGlyphAnchors* GlyphAnchors() const override;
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
    // A font's own glyph class definition was read into the glyph types: shapers take it
    // as the class of every glyph, so GDEF is written with every glyph's class, not only
    // the classes the lookup flags need.
    bool KeepsAllGlyphClasses() const { return fKeepsAllGlyphClasses; }
    void SetKeepsAllGlyphClasses(bool aValue) { fKeepsAllGlyphClasses = aValue; }
    // What reading a font's layout tables met that the model cannot hold: a glyph id the
    // font does not have (a class or rule would name glyph 0 instead), a device table of
    // hinting deltas, a VariationIndex table in a font without axes. The layout readers
    // count a table that met any as not read whole, and an import then keeps the font's
    // own tables.
    int64_t UnheldCount() const { return fUnheldCount; }
    void NoteUnheld(int64_t aCount = 1) { fUnheldCount += aCount; }
    // The version of the layout-model section being read; kCurrentVersion otherwise.
    uint32_t Version() const { return fVersion; }
    void SetVersion(uint32_t aVersion) { fVersion = aVersion; }
    bool IsReadOnly() const { return fIsReadOnly; }
    // Also the glyph class list's flag: a read-only model names every generated class "RO".
    void SetIsReadOnly(bool aValue);

    // Empties lookups, feature parameters, features, scripts, variations, glyph classes
    // and the GDEF class lists, and forgets a glyph class definition read; with aFull also
    // the anchor store and the anchor classes.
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
    // Anchor classes, glyph classes, the GDEF mark attachment classes, lookups, features,
    // scripts, feature parameters, variations and the anchor store become copies of
    // aSource's (references resolved in this set).
    void AssignZX14(const TCustomFontFeatureSet& aSource) override;
    // The same, but the anchor classes and the anchors merge into this set's.
    void Merge(const TOpenTypeFeatureSet& aSource);
    // Part by part, the project records of both sets are the same bytes.
    bool EqualContent(const TOpenTypeFeatureSet& aSource);

    // --- keeping the model in step with the font ---
    // Masters of a variable font: the lookups and the anchor store in a fixed order.
    void ForceDefault(TFontMaster* aMaster) override;
    void ForceIntersections() override;
    void DeleteMaster(const TFontMaster* aFontMaster) override;
    // Also frees every feature variation: the layout becomes static.
    void DeleteVarLayers() override;
    void Reinterpolate(TFontMaster* aFontMaster);
    // Anchors of aSrcMaster become this model's anchors of aDstMaster; each lookup of
    // the source takes its values to the first lookup of the same name and kind here.
    void ImportMaster(TFontMaster* aDstMaster, const TCustomFontFeatureSet& aSource,
                      const TFontMaster* aSrcMaster) override;
    // Drops the conditions on the axis (by its position among the font's axes).
    void DeleteVariationAxis(const TVariationAxis* aAxis) override;
    void SaveToUndoStreamAxis(TStream& aStream) const override;
    void LoadFromUndoStreamAxis(TStream& aStream) override;

    // Glyph deletion: ids renumbered, then the classes and the lookups compute what the
    // glyphs marked for deletion take with them.
    void PrepareForGlyphDeletion() override;
    // The lookups, the glyph classes and the anchor store drop the marked glyphs.
    void DeleteMarkedGlyphs() override;
    // Usage flags and automatic classes recomputed, then the lookups the scripts and
    // variations use mark their glyphs, repeated until no glyph changes.
    void MarkGlyphFlags(bool aRecalcOTType) override;
    void ClearAnchorInternalFlags() override;

    // Glyph classes. A single class is left alone by the first two.
    void BreakClass(TGlyphClass* aClass);
    // Every class, the last first.
    void BreakReferencedClasses();
    // The lookups drop the class, which is then freed.
    void RemoveClass(TGlyphClass* aClass);
    // Every class without glyphs (single ones too), the last first.
    void DeleteEmptyGlyphClasses();

    // Anchor classes.
    void RemoveAnchorClass(TAnchorClass* aClass);
    // RemoveAnchorClass, the anchors of the class go, the class is freed.
    void DeleteAnchorClass(TAnchorClass* aClass);
    // In the lookups only.
    void ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew);
    void UpdateReferenceAnchorCounters();

    // Lookups.
    void RemoveEmptyLookups();
    void Optimize();
    void SortLookupItems();
    // Every feature lists its lookups in lookup-list order.
    void ForceFeatureLookupOrder();
    void ResolveReferences(const TLookupList* aLookupList);
    void AutoClass();

    // Names: features, lookups, anchor classes and glyph classes, in this order.
    void ForceValidNames();
    // With aSort scripts, their languages and the features are sorted first; then the
    // features and the lookups get generated names (every one with aForce).
    void CreatePrettyNamesEx(bool aForce, bool aSort);
    // Whether some lookup produces the glyph the data describes; the data gets the
    // suffix of the features using those lookups (see PreferredFeatureSuffix).
    bool GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData);
    // Of two feature tags (trimmed texts), the one that makes the better glyph-name
    // suffix; aFirst when neither is a preferred one.
    static QString PreferredFeatureSuffix(const QString& aFirst, const QString& aSecond);

    // The fixed moments: each runs one pass of the optimizer in an update bracket.
    void PrepareAfterLoad();
    void PrepareAfterCompile();
    void PrepareBeforeSplit();
    // Sorted by tag, optimized, variations, classes and lookups made ready, subtables
    // split where they must be, ids renumbered.
    void PrepareForSave();
    // The optimizer's general pass, without a bracket.
    void CleanUp();
    void FromGlyphToGlobal() {}
    void FromGlobalToGlyph() {}

    // --- the project section and undo records ---
    // The version word, then the section.
    void SaveToProjectStreamEx(TStream& aStream) const override;
    // Ids renumbered, then anchor classes, anchors, glyph classes, lookups, features,
    // scripts, feature parameters and variations.
    void SaveToProjectStream(TStream& aStream) const;
    // Reads a section of version 2 to 11; raises "Unsupported OpenType feature format
    // %.8x" for another version (Version() then holds it).
    void LoadFromProjectStreamEx(TStream& aStream) override;
    // Sections 2 to 10 (glyph classes, lookups, features, scripts and, from 9 on, the
    // older feature parameters), read into a new model.
    void LoadFromProjectStreamZX13(TStream& aStream);
    // Clears everything, anchors too, then reads the section's parts.
    void LoadFromProjectStreamZX14(TStream& aStream);
    // What glyph deletion takes: the classes' record, each lookup's, the anchor store's.
    // Read back only into the same model with the same lookups.
    void SaveToUndoStream(TStream& aStream) const override;
    void LoadFromUndoStream(TStream& aStream) override;
    void SaveToUndoStreamMasters(TStream& aStream) const override;
    void LoadFromUndoStreamMasters(TStream& aStream) override;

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
    // The lookups and the GDEF class lists drop the class, which is then freed.
    void DropClass(TGlyphClass* aClass);
    // One pass of a new optimizer inside an update bracket.
    void RunOptimizer(void (TOpenTypeFeatureSetOptimizer::*aPass)());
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
    bool fKeepsAllGlyphClasses = false;
    int64_t fUnheldCount = 0;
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
