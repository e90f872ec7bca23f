#pragma once
// The font document: the ordered, owning list of a font's glyphs (a glyph's index is
// its position) with everything else the font holds: the code point map, the
// font-wide values and names, palettes, gasp ranges, variation sequences, tables
// carried through, glyph tags, the layout model, the design space (axes, masters,
// named instances, STAT data, item variation store, variable fonts) and the event
// manager that tells the views what changed.
//
// Every change happens inside an update bracket (BeginUpdate ... EndUpdate). While it
// is open, glyphs and layers only note what happened to them and glyphs to delete
// stay in the list marked; the outermost EndUpdate removes them, renumbers, brings
// usage and automatic attachment up to date, tells the listeners and frees what was
// removed.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "designspace/font_masters.h"
#include "designspace/layer_instance.h"
#include "designspace/named_instances.h"
#include "designspace/style_attributes.h"
#include "designspace/variable_fonts.h"
#include "designspace/variation_axes.h"
#include "font/carried_tables.h"
#include "font/code_point_map.h"
#include "font/color_palettes.h"
#include "font/font_feature_set.h"
#include "font/font_updates.h"
#include "font/gasp_ranges.h"
#include "font/glyph_container.h"
#include "font/glyph_list.h"
#include "font/glyph_lists.h"
#include "font/variation_sequences.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/integer_list.h"
#include "fontdata/tag_settings.h"
#include "glyph/metrics_owners.h"
#include "variations/item_variation_store.h"

namespace vellumite {

class TFontGlyphNames;

// Progress of a long font operation: sender, activity text, percentage, forced.
using TOnExtendedProgress = std::function<void(TObjectEx* aSender, const QString& aActivity, int32_t aPercentage,
                                               bool aForced)>;

class TFontContainer : public TGlyphListEx, public TCustomMetricsFont {
public:
    // An empty font: no glyphs, no mappings, no masters.
    TFontContainer();
    // Every listener must have been removed and no bracket be open.
    ~TFontContainer() override;
    TFontContainer(const TFontContainer&) = delete;
    TFontContainer& operator=(const TFontContainer&) = delete;

    // --- whole document ---
    // A new font: ".notdef" and "space", the space mapped, the font-wide defaults.
    void Init(bool aIsSymbol, int32_t aFontEmbedding);
    // Empties everything; opens no bracket and reports nothing.
    void ClearAll();
    // Empties the layout model, the palettes, the code point map and the sequences.
    void Empty();
    // A glyph bound to this font but not in its list; the caller owns it.
    std::unique_ptr<TGlyphContainer> CreateTempGlyph();
    // Deep copy of a whole font.
    void AssignZX14(const TFontContainer& aSource);
    // The computed glyph class of the source glyph at each index of this font.
    void AssignOtherFields(const TFontContainer& aSource);
    // Every glyph of aSource, which has as many, copied into the glyph at its index.
    void AssignGlyphsZX14(const TFontContainer& aSource);
    // Switch the encoding, give every named instance the PANOSE and family class of it
    // and recompute the OS/2 Unicode and code-page ranges; need an open bracket.
    void ConvertToSymbolEx();
    void ConvertToUnicodeEx();
    void DoProgress(int32_t aPercentage);
    // How outlines exported with aOpenContours are filled when drawn: stroked open
    // contours stay open, otherwise a non-zero aGlyphOutlineFillMode asks even-odd.
    static TGlyphOutlineMode OutlineMode(TOpenContours aOpenContours, int32_t aGlyphOutlineFillMode);

    // --- every glyph ---
    void ClearAnchorSelections();
    void CalcCombinedStates();
    // A non-empty set leaves those flags; an empty one clears all flags.
    void ClearFlags(TGlyphContainerFlags aFlags);
    void ClearReferences();
    void ClearValidationIssues();
    void InvalidateValidationIssues();
    void InitOTTypeCalc(bool aRecalcOTType);
    // The layout model marks the glyphs it uses, then the component and colour flags.
    void UpdateUsageFlags(bool aRecalcOTType);
    // Gives the glyphs of components and colour layers their member flags.
    void UpdateGlyphMemberFlags();

    // --- update bracket (font_updates.cpp) ---
    void BeginUpdate();
    // Closes a bracket; the outermost one removes pending glyphs, renumbers, resets the
    // glyph states, frees what was removed, and with aDispatch tells the listeners.
    void EndUpdate(bool aDispatch);
    bool IsUpdating() const { return fIsUpdating; }
    uint32_t UpdateCount() const { return fUpdateCount; }
    void AddListener(IFontContainerEventListenerRef aListener) { fEvents->AddListener(std::move(aListener)); }
    void RemoveListener(const IFontContainerEventListener* aListener) { fEvents->RemoveListener(aListener); }
    TFontContainerEventManager& Events() const { return *fEvents; }
    void EncodingChanged() { fHaveEncodingChanged = true; }
    void FontOptionsChanged() { fHaveOptionsChanged = true; }
    void FontSettingsChanged() { fHaveSettingsChanged = true; }
    void AnchorsChanged() { fHaveOpenTypeFeaturesChanged = true; }
    void OpenTypeFeaturesChanged();
    void ForceSyncSelection() { fHaveGlyphSelectionChanged = true; }
    // Marks the indexes stale; outside a bracket renumbers and dispatches at once.
    void GlyphIndexesChanged();
    // Design-space notifications: the mark, then the interpolation caches go.
    void AxesChanged();
    void MastersChanged();
    void InvalidateVariations();

    // --- glyphs and the code point map ---
    TGlyphContainer* AddGlyph();
    TGlyphContainer* InsertGlyph(int32_t aGlyphIndex);
    // InsertGlyph, named "_<index>" and as wide as 0.6 em.
    TGlyphContainer* InsertGlyphEx(int32_t aGlyphIndex);
    // A new last glyph named and classified for the code point, and mapped to it.
    TGlyphContainer* AddCharacterEx(int32_t aCodepoint);
    void AddCharacter(int32_t aCodepoint, int32_t aGlyphIndex) override;
    void AddCharacters(const TIntegerList& aCodepoints, int32_t aGlyphIndex);
    void DeleteByGlyph(TCustomGlyphContainer* aGlyph) override;
    void DeleteCharactersByCodepoint(const TIntegerList& aCodepoints) override;
    // Takes the mapping out of the map into the bracket's deleted mappings (code point
    // -1). Needs an open bracket: EListError otherwise.
    void RemoveCharacter(TCharacterContainer* aCharacterContainer);
    // Removes the mappings, layout uses and variation sequences of the glyphs pending
    // deletion.
    void DeleteMarkedGlyphs();
    void MoveGlyph(int32_t CurIndex, int32_t NewIndex);
    // aCount new glyphs with their stored indexes (callers use it on an empty list).
    void SetGlyphCount(int32_t aCount);
    // Deletes every glyph without a layer at aLayer that no glyph with one uses.
    void RemoveGlyphsWithoutLayer(TBaseLayer* aLayer);
    bool GlyphByCodepoint(int32_t aCodePoint, TGlyphContainer*& aGlyph);
    bool GlyphByCodepoint(int32_t aCodePoint, TCustomGlyphContainer*& aGlyph) const override;
    int32_t GlyphIndexByCodepoint(int32_t aCodepoint);
    bool CharacterIsIncomplete(int32_t aCodepoint) const override;
    bool CharacterMissingOutlines(int32_t aCodepoint) const override;
    // Stores each glyph's list position as its index when they are stale.
    void UpdateIndexes();
    bool DirtyGlyphIndexes() const { return fDirtyGlyphIndexes; }

    // --- deletion and undo records (font_undo_records.cpp) ---
    void PrepareForGlyphDeletion();
    // Removed-mappings record of the glyphs still to store undo data for.
    void SaveCharactersMarkedForDeletion(TStream& aStream) const;
    void SaveUVSMarkedForDeletion(TStream& aStream) const;
    void SaveOTLFMarkedForDeletion(TStream& aStream) const;
    // Moves the pending glyphs last, forgets their undo duty, unmaps and renumbers.
    void DataForUndoStored();
    void MoveGlyphsMarkedForDeletion();
    void LoadChararactersUndo(TStream& aStream);
    void LoadUVSUndo(TStream& aStream);
    void LoadKerningPairsUndo(TStream& aStream);
    // Each glyph's stored index, little-endian, in list order; read back into the
    // glyphs' reorder indexes (a record shorter than the list raises, changing nothing).
    void SaveGlyphOrderToStream(TStream& aStream) const;
    void RestoreGlyphOrderFromStream(TStream& aStream);

    // --- the project stream (font_project_stream.cpp) ---
    // The version the header of a written project stream carries.
    static constexpr int32_t kProjectStreamVersion = 20;
    // Header and sections at the stream's position; the position ends at the stream's end.
    void SaveToProjectStreamEx(TStream& aStream);
    // Reads a project stream at the position into this new, empty document. An offset
    // that points outside the stream, or a count the bytes cannot hold, raises EReadError.
    void LoadFromProjectStreamEx(TStream& aStream);
    void SaveGlyphOutlinesToProjectStream(TStream& aStream);
    void LoadGlyphOutlinesFromStreamZX14(TStream& aStream);
    // Big-endian: a uint32 count, then per mapping the code point and the glyph index.
    void SaveCharactersToStream(TStream& aStream) const;
    // Clears the map first; a glyph index the font lacks raises the list's range error.
    void LoadChararactersFromStream(TStream& aStream);
    // Clears the sequences first; those naming a glyph the font lacks are dropped.
    void LoadUVSFromStream(TStream& aStream);
    // The older generation's glyph outline and property sections (the glyphs exist).
    void LoadGlyphOutlinesFromStreamZX13(TStream& aStream, bool aUpdate);
    void LoadGlyphPropsFromStreamZX13(TStream& aStream, int32_t aGlyphCount);

    // --- whole-font outline operations (whole_font_outlines.cpp) ---
    // Each hands every glyph, in glyph order, to the glyph's or its layer stack's
    // operation of the same name; errors pass through, earlier glyphs keep their changes.
    void DecomposeHybrids();
    void ForceSupportedComponents();
    void DeleteOpenContours();
    void FlattenComponents();
    void ForceCubicBezierCurves();
    void ForceQuadraticBezierCurves();
    void ProcessElementsOutOfBounds();
    void RemoveAllGlyphOutlines();
    void ConvertVariableComposites();
    void PerformSingleStroke();
    void PerformDoubleStroke();
    // Decomposes the default-master layer of every glyph that uses the glyph at
    // aGlyphIndex, directly or through nested components; other layers stay.
    void DecomposeCompositesThatUseGlyph(int32_t aGlyphIndex);
    // Decomposes the whole layer stack of every glyph the action asks for.
    void ProcessComponentAction(TComponentAction aComponentAction);
    // After reading: every glyph resolves its component references, then every glyph
    // breaks its component cycles, then every glyph leaves gsLoading.
    void InitCompositeConnections();
    // Gives a glyph without a main outline the missing-glyph box on a new layer for
    // every master, sized from the master's cap height.
    void ForceNotdefOutline(TGlyphContainer& aGlyph);
    // Kerning is kept by the layout model: nothing to do here.
    void AdjustKerningPairs(int32_t aGlyphIndex, int32_t aLeftAdjustment, int32_t aRightAdjustment);

    // --- glyph order (glyph_order.cpp) ---
    // Reorders the glyphs inside a bracket of its own and announces the new indexes.
    void SortGlyphs(TGlyphSortBy aSortBy);
    // Every glyph's reorder index becomes its index plus 1008197300, so glyphs then
    // given small reorder indexes lead and the rest keep their order.
    void InitGlyphReordering();

    // --- the outline model's and the metrics' view ---
    int32_t GlyphCount() const override { return Count(); }
    TCustomGlyphContainer* GetGlyph(int32_t aIndex) const override { return Items(aIndex); }
    TCustomMetricsGlyph* MetricsGlyphAt(int32_t aIndex) const override { return Items(aIndex); }
    // The first glyph with the trimmed name (through the name index while a fast
    // search is open); nullptr for none.
    TCustomGlyphContainer* GlyphByName(const QString& aName) const override;
    TFontMasters* FontMasters() const override { return fFontMasters.get(); }
    double ItalicAngle(const TBaseLayer* aLayer) const override;
    void MoveCompositeMembers(TCustomGlyphContainer* aMember, double aDiffX) override;
    TTagSettings* TagSettings() const override { return fTags.get(); }
    // The anchor store of the layout model.
    TCustomGlyphAnchors* GlyphAnchors() const override;
    int32_t UnitsPerEm() const override { return fGlobalMetrics->UnitsPerEm(); }
    bool ValidPaletteIndex(int32_t aPaletteIndex) const override;
    bool ValidPaletteId(int64_t aPaletteEntryIndex) const override;
    // Opaque black for a palette or entry the font does not have.
    TAlphaColor PaletteColor(int32_t aPaletteIndex, int32_t aEntry) const override;

    // --- colour layers and palettes (font_colors.cpp) ---
    // The palette and the entry the user works with; an index the palettes no longer
    // have reads as 0 (and is kept so).
    int32_t ColorPaletteIndex() const;
    // Tells the listeners (a bracket of its own) when the index changes.
    void SetColorPaletteIndex(int32_t aValue);
    int32_t ColorPaletteEntryIndex() const;
    void SetColorPaletteEntryIndex(int32_t aValue);
    // The colours of palette 0; 0 without palettes.
    int32_t PaletteColorsCount() const;
    // Appends the 19-colour default palette.
    void AddDefaultPalette();
    // The default palette when the font has none, then ResetColorSelection.
    void InitPalette();
    // Palette 0 and its entry nearest to opaque blue (entry 0 without palettes).
    void ResetColorSelection();
    // A new palette without colours at aIndex.
    TFontPalette* InsertPalette(int32_t aIndex);
    // Nothing without palettes.
    void DeletePalette(int32_t aIndex);
    // aColor at aIndex in every palette; layers on entries from aIndex on move up one.
    // Every palette is checked before anything changes; nothing without palettes.
    void InsertPaletteColor(int32_t aIndex, TAlphaColor aColor);
    // Removes entry aIndex from every palette; layers on it take the foreground colour,
    // layers above it move down one. Checked first; nothing without palettes.
    void DeletePaletteColor(int32_t aIndex);
    void AddColorLayer(int32_t aBaseGlyphIndex, int32_t aGlyphIndex, int32_t aPaletteIndex);
    // Appends to aGlyphList every glyph with a layer on aColorIndex; whether any.
    bool ColorInUse(int32_t aColorIndex, TGlyphListEx& aGlyphList) const;
    // The entry of the first layer that uses the glyph at aGlyphIndex, else the entry
    // of palette 0 nearest to opaque blue (the foreground entry without palettes).
    int32_t GetBestColorIndex(int32_t aGlyphIndex) const;
    void ClearColorGlyphs();
    void RemoveDeletedGlyphsFromColor();
    // Every glyph without an SVG document gets one made of its colour layers.
    void ConvertCOLRtoSVG(bool aIncludeCPAL, bool aSingleLine);
    void SavePalettesToStream(TStream& aStream) const;
    // The current layout for aVersion above 1, the older one otherwise.
    void LoadPalettesFromStream(TStream& aStream, int32_t aVersion);
    void SaveGlyphColorToStream(TStream& aStream) const;
    void LoadGlyphColorFromStream(TStream& aStream, int32_t aGlyphCount);
    void SaveGlyphColorSVGToStream(TStream& aStream) const;
    void LoadGlyphColorSVGFromStream(TStream& aStream, int32_t aGlyphCount);

    // --- design space ---
    // A new default master and an instance at its location, selected; the layer in use
    // is the default master.
    void ForceDefaultInstance();
    // The instance at the default master's location, else the spare one.
    TVarInstance* GetDefaultVarInstance() const;
    bool IsVariable() const { return fVariationAxes->Used() > 0; }
    // The automatic attachment pass of a closing bracket, with linked metrics.
    void ProcessAutoAttach();

    // --- design-space editing (font_design_space.cpp) ---
    // Masters, instances and an owned layer in use keep one coordinate per used axis.
    TVariationAxis* AddVariationAxis(int32_t aIndex, bool aIsGlobal);
    void DeleteVariationAxis(int32_t aIndex);
    void MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo);
    TVarInstance* AddVarInstance();
    void DeleteInstance(int32_t aIndex);
    // The master's glyph layers and layout data go with it.
    void DeleteMaster(int32_t aIndex);
    void ForceDefault(TFontMaster* aMaster);
    void ForceGlobalAxes();
    void ForceSingleInstance();
    void ApplyVariations(TBaseLayer* aLayer);
    void MastersLocationChanged();
    // Every used axis's user range and default from its value map, the masters and the
    // feature-variation conditions.
    void UpdateAxesValues();
    // Weight class, width class and PANOSE weight from the instance's coordinates.
    void UpdateAxisValues(TVarInstance& aVarInstance);
    void TruncateVariableFont();
    // A static font at the default master.
    void RemoveVar();
    void ImportMaster(const TFontContainer& aSource, const TVarCoordinates& aCoordinates);
    void ImportMasterData(TFontMaster* aDstMaster, const TFontContainer& aSrcContainer,
                          const TFontMaster* aSrcMaster);
    void SaveToUndoStreamAxis(TStream& aStream) const;
    void LoadFromUndoStreamAxis(TStream& aStream);
    // Valid only for the same glyph list.
    void SaveToUndoStreamMasters(TStream& aStream) const;
    void LoadFromUndoStreamMasters(TStream& aStream);

    // --- design-space subsetting (design_space_subsetting.cpp) ---
    void SubSet(const TVFVariableFont& aVariableFont);
    // User-space locations, one value per used axis.
    void SubSetRange(const TVarCoordinates& aMinimum, const TVarCoordinates& aDefault,
                     const TVarCoordinates& aMaximum);

    // --- STAT axis values and master names (axis_values.cpp) ---
    // Each returns nullptr and adds nothing when the value lies outside the axis's range.
    TStatAxisValue* AddAxisValue(TVariationAxis* aVariationAxis, double aValue, const QString& aName,
                                 bool aElided);
    TStatAxisValue* AddAxisValueLinked(TVariationAxis* aVariationAxis, double aValue, double aLinkedValue,
                                       const QString& aName, bool aElided);
    TStatAxisValue* AddAxisValueRange(TVariationAxis* aVariationAxis, const TFixedRec& aMin, double aValue,
                                      const TFixedRec& aMax, const QString& aName, bool aElided);
    TStatAxisValue* AddAxisValueCombi(TVariationAxis* aVariationAxis1, double aValue1,
                                      TVariationAxis* aVariationAxis2, double aValue2, const QString& aName,
                                      bool aElided);
    void GenerateAxisValuesFromInstances();
    void GenerateDefaultAxisValues();
    void ProcessFontMasters();
    void ForceMasterNames();

    // --- properties ---
    TGlobalMetrics& GlobalMetrics() const { return *fGlobalMetrics; }
    TCharacterList& Characters() const { return *fCharacters; }
    TPalettesList& Palettes() const { return *fPalettes; }
    TBaseLayerInstance& LayerInstance() const { return *fLayerInstance; }
    TTagSettings& Tags() const { return *fTags; }
    TVariationAxes& VariationAxes() const { return *fVariationAxes; }
    TVarInstances& VarInstances() const { return *fVarInstances; }
    TStyleAttributes& StyleAttributes() const { return *fStyleAttributes; }
    TItemVariationStore& ItemVariationStore() const { return *fItemVariationStore; }
    TVFVariableFonts& VariableFonts() const { return *fVariableFonts; }
    TUniVarSequences& UniVarSequences() const { return *fUniVarSequences; }
    TGaspRanges& GaspRanges() const { return *fGaspRanges; }
    THintingTables& HintingTables() const { return *fHintingTables; }
    TUnknownTables& UnknownTables() const { return *fUnknownTables; }
    // The layout model.
    TCustomFontFeatureSet& GetFeatureSet() const { return *fFeatureSet; }
    // The glyph names: lookups, the fast name index, automatic, unique and valid names.
    TFontGlyphNames& GlyphNames() const { return *fGlyphNames; }
    // A window in which name lookups use a sorted index of the names at its opening
    // (for passes that rename nothing); windows nest.
    void BeginFastGlyphNameSearch();
    void EndFastGlyphNameSearch();
    const TOnExtendedProgress& OnProgress() const { return fOnProgress; }
    void SetOnProgress(TOnExtendedProgress aValue) { fOnProgress = std::move(aValue); }
    uint32_t FontId() const { return fFontId; }
    bool IncludesVertical() const { return fIncludesVertical; }
    void SetIncludesVertical(bool aValue) { fIncludesVertical = aValue; }
    bool IsSymbol() const { return fIsSymbol; }
    // Re-encodes every mapping for the new encoding; needs an open bracket.
    void SetIsSymbol(bool aValue);
    bool SyncCoordinates() const { return fSyncCoordinates; }
    void SetSyncCoordinates(bool aValue) { fSyncCoordinates = aValue; }
    bool AutoUpdateLinkedMetrics() const { return fAutoUpdateLinkedMetrics; }
    // Turning it on re-evaluates the linked metrics of every glyph in a bracket that
    // tells the listeners (metrics_commands.cpp).
    void SetAutoUpdateLinkedMetrics(bool aValue);
    // The glyphs and mappings removed in the open bracket; nullptr outside one.
    TGlyphListEx* DeletedGlyphList() const { return fDeletedGlyphList.get(); }
    TCharacterList* DeletedCharacters() const { return fDeletedCharacters.get(); }

    // The collected font-wide change marks.
    bool HaveOptionsChanged() const { return fHaveOptionsChanged; }
    bool HaveSettingsChanged() const { return fHaveSettingsChanged; }
    bool HaveGlyphIndexesChanged() const { return fHaveGlyphIndexesChanged; }
    bool HaveEncodingChanged() const { return fHaveEncodingChanged; }
    bool HaveOpenTypeFeaturesChanged() const { return fHaveOpenTypeFeaturesChanged; }
    bool HaveMastersChanged() const { return fHaveMastersChanged; }
    bool HaveAxesChanged() const { return fHaveAxesChanged; }
    bool HaveGlyphSelectionChanged() const { return fHaveGlyphSelectionChanged; }
    bool HaveValidationChanged() const { return fHaveValidationChanged; }

    // The PANOSE a new symbol font and a new Unicode font get.
    static TPanose SymbolPanose();
    static TPanose UnicodePanose();

private:
    // Moves the glyphs pending deletion into the bracket's deleted-glyph list.
    void ProcessDeletePending();
    // The change dispatch of a closing bracket, with the glyphs and mappings it
    // removed (lent back to the document while automatic attachment runs).
    void ProcessChanges(std::unique_ptr<TGlyphListEx>& aDeletedGlyphs,
                        std::unique_ptr<TCharacterList>& aDeletedCharacters);
    void ResetStates();
    void ClearChangeMarks();
    template <typename F> void ForEachGlyph(F aCall) const {
        for (TGlyphContainer* g : *this) aCall(*g);
    }

    bool fIsUpdating = false;
    uint32_t fFontId = 0;
    bool fDirtyGlyphIndexes = false;
    bool fHaveOptionsChanged = false;
    bool fHaveSettingsChanged = false;
    bool fHaveGlyphIndexesChanged = false;
    bool fHaveEncodingChanged = false;
    bool fHaveOpenTypeFeaturesChanged = false;
    bool fHaveMastersChanged = false;
    bool fHaveAxesChanged = false;
    bool fHaveGlyphSelectionChanged = false;
    bool fHaveValidationChanged = false;
    uint32_t fUpdateCount = 0;
    std::unique_ptr<TGlyphListEx> fDeletedGlyphList;
    std::unique_ptr<TPalettesList> fPalettes;
    mutable int32_t fColorPaletteIndex = 0;  // repaired when read
    mutable int32_t fColorPaletteEntryIndex = 0;
    std::unique_ptr<TCharacterList> fDeletedCharacters;
    std::unique_ptr<TCharacterList> fCharacters;
    std::unique_ptr<TGlobalMetrics> fGlobalMetrics;
    std::unique_ptr<TUniVarSequences> fUniVarSequences;
    std::unique_ptr<TGaspRanges> fGaspRanges;
    std::unique_ptr<TUnknownTables> fUnknownTables;
    std::unique_ptr<THintingTables> fHintingTables;
    std::unique_ptr<TTagSettings> fTags;
    std::unique_ptr<TBaseLayerInstance> fLayerInstance;
    std::unique_ptr<TFontMasters> fFontMasters;
    std::unique_ptr<TVariationAxes> fVariationAxes;
    std::unique_ptr<TVarInstances> fVarInstances;
    std::unique_ptr<TStyleAttributes> fStyleAttributes;
    std::unique_ptr<TItemVariationStore> fItemVariationStore;
    std::unique_ptr<TFontContainerEventManager> fEvents;
    bool fIsSymbol = false;
    TOnExtendedProgress fOnProgress;
    std::unique_ptr<TFontGlyphNames> fGlyphNames;
    bool fSyncCoordinates = false;
    bool fIncludesVertical = false;
    std::unique_ptr<TVFVariableFonts> fVariableFonts;
    bool fAutoUpdateLinkedMetrics = true;
    std::unique_ptr<TCustomFontFeatureSet> fFeatureSet;
};

// The font document of a glyph; nullptr for a glyph outside one.
TFontContainer* FontContainerOf(const TGlyphContainer& aGlyph);

} // namespace vellumite
