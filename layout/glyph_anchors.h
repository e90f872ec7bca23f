#pragma once
// The anchor store of a layout model: every anchor of a font, found by five keys held
// at four levels, from the outside in:
//   glyph                  -> TAnchorContainer (one per glyph with anchors, store order)
//   anchor class and side  -> TVarAnchorSet (first match in the glyph's set list)
//   font master            -> the set's primary layer (TVarAnchorLayers)
//   component index        -> the entry of that layer's anchor list
// The mark side is the anchor by which a glyph attaches to another, the base side the
// one others attach to; for the cursive class they are the entry and the exit.
// Glyphs, classes and masters are referred to, never owned. Searches are linear and
// answer none; operations that take a class id or glyph index from elsewhere raise the
// list's range error (EArgumentOutOfRangeException) for one that does not exist.
// Emptiness alone removes nothing: CompactAll (and the editing operations that say so)
// drop trailing NULL entries, empty layers, sets without layers and empty containers.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "designspace/font_masters.h"
#include "fontdata/anchor_class_list.h"
#include "fontdata/font_data_types.h"
#include "font/font_feature_set.h"
#include "glyph/glyph_anchor_store.h"
#include "layout/anchor_layers.h"
#include "layout/glyph_table.h"
#include "platform/genericlist.h"
#include "platform/pooled_object.h"

namespace vellumite {

class TAnchorContainer;
class TAnchorSelection;
class TGlyphLayerMaster;
class TGlyphAnchors;
class TGlyphContainer;
class TVarAnchorSetList;

enum TAnchorType : uint8_t { atEntry, atExit, atBase, atMark };

// Sets and containers come from a pool per class (platform/pooled_object.h), as the
// anchors do: one or more per glyph with anchors.
class TVarAnchorSet : public TObjectEx, public TPooledObject<TVarAnchorSet> {
public:
    TVarAnchorSet(TVarAnchorSetList* aParent, TAnchorClass* aAnchorClass, bool aMark);
    ~TVarAnchorSet() override;

    TVarAnchorSetList* Parent() const { return fParent; }
    bool Mark() const { return fMark; }
    TVarAnchorLayers& AnchorsLayers() const { return fAnchorsLayers; }
    TAnchorClass* AnchorClass() const { return fAnchorClass; }
    void SetAnchorClass(TAnchorClass* aClass) { fAnchorClass = aClass; }

    // Cursive class: atEntry (mark side) or atExit; any other: atMark or atBase.
    TAnchorType AnchorType() const;
    // "Entry", "Exit", "Base" or "Mark".
    QString AnchorClassTypeName() const;
    // The entry at aIndex in the layer of aLayer's master (none without such a layer);
    // an index beyond the layer's entries raises EArgumentOutOfRangeException.
    TOTGPOSAnchor* FindAnchor(int32_t aIndex, const TBaseLayer* aLayer) const;
    // A base-side set of a glyph used as a ligature: its component count; else 1.
    int32_t UsedAnchorCount() const;

private:
    TVarAnchorSetList* fParent;
    bool fMark;
    mutable TVarAnchorLayers fAnchorsLayers;
    TAnchorClass* fAnchorClass;
};

class TVarAnchorSetList : public TObjectList<TVarAnchorSet> {
public:
    explicit TVarAnchorSetList(TAnchorContainer* aParent) : fParent(aParent) {}
    TAnchorContainer* Parent() const { return fParent; }

    TVarAnchorSet* FindAnchorSet(const TAnchorClass* aClass, bool aMark) const;
    // The set, appended with no layers when missing.
    TVarAnchorSet* ForceAnchorSet(TAnchorClass* aClass, bool aMark);
    // Some set is of type atMark (cursive sets do not count).
    bool HasMarkAnchors() const;
    // Compacts every set's layers and removes the sets left without layers.
    void Compact();
    void DeleteClassReferences(const TAnchorClass* aClass);
    // Removes that master's layer from every set, then compacts.
    void DeleteLayer(const TBaseLayer* aLayer);
    void DeleteMaster(const TFontMaster* aMaster) { DeleteLayer(aMaster); }
    void DeleteVarLayers();
    void ForceDefault(TFontMaster* aMaster);
    void ForceIntersections();
    void Reinterpolate(TFontMaster* aMaster);
    void ClearReferences();
    void ClearInternalFlags();
    // By ascending class id.
    void SortByAnchorClass();
    // Clears the list, then a set per source set: the class of this model with the
    // source class's name (the cursive class for the cursive class) on the same side,
    // its layers copied with masters paired by position.
    void Assign(const TVarAnchorSetList& aSource);
    // The same without clearing first; a set there already has its layers replaced.
    void Merge(const TVarAnchorSetList& aSource);

private:
    TVarAnchorSet* CopySet(const TVarAnchorSet& aSource);

    TAnchorContainer* fParent;
};

class TAnchorContainer : public TObjectEx, public TPooledObject<TAnchorContainer> {
public:
    TAnchorContainer(TGlyphAnchors* aStore, TGlyphContainer* aGlyph);
    ~TAnchorContainer() override;

    TGlyphAnchors* Store() const { return fStore; }
    TCustomFontFeatureSet* FeatureSet() const;
    TGlyphContainer* Glyph() const { return fGlyph; }
    TVarAnchorSetList& VarAnchorSetList() const { return fVarAnchorSetList; }

private:
    TGlyphAnchors* fStore;
    TGlyphContainer* fGlyph;
    // Held in place: a container is made for every glyph with anchors.
    mutable TVarAnchorSetList fVarAnchorSetList;
};

// Sets gathered for comparison (not owned; items may be none).
class TVarAnchorSetRefList : public TList<TVarAnchorSet*> {
public:
    // Same length and, position by position, both none or both sets whose layers are SameEx.
    bool SameEx(const TVarAnchorSetRefList& aOther) const;
};

// The pair kerning of two base glyphs at a master, as automatic attachment spaces
// them: the first glyph's advance and placement adjustment; false when the pair has
// none. An exception it raises counts as no kerning.
using TPairKerning = std::function<bool(TGlyphContainer& aFirst, TGlyphContainer& aSecond, TFontMaster& aMaster,
                                        int16_t& aXAdvance, int16_t& aXPlacement)>;

class TGlyphAnchors : public TObjectList<TAnchorContainer>, public TCustomGlyphAnchors {
public:
    // aFeatureSet: the layout model (its font gives glyphs and masters); aClasses: the
    // model's anchor classes. Neither is owned.
    TGlyphAnchors(TCustomFontFeatureSet* aFeatureSet, TAnchorClassList* aClasses);
    ~TGlyphAnchors() override;

    TCustomFontFeatureSet* FeatureSet() const { return fFeatureSet; }
    TAnchorClassList& AnchorClasses() const { return *fClasses; }
    TFontMasters& FontMasters() const;
    TAnchorClass* CursiveClass() const { return fClasses->EntryExitClass(); }
    // This model's class for another model's: the cursive class for the cursive class,
    // else the class of that name (made when missing).
    TAnchorClass* ClassLike(const TAnchorClass* aClass);
    // -1 the cursive class, else the class at that position (raises beyond the list).
    TAnchorClass* ClassById(int32_t aClassId) const;

    // The list's operations (they keep the glyph index in step).
    int32_t Add(std::unique_ptr<TAnchorContainer> aContainer);
    void Insert(int32_t aIndex, std::unique_ptr<TAnchorContainer> aContainer);
    void Delete(int32_t aIndex);
    std::unique_ptr<TAnchorContainer> Extract(int32_t aIndex);
    void Clear();

    // Finding.
    TAnchorContainer* ByGlyph(const TGlyphContainer* aGlyph) const;
    bool FindByGlyph(const TGlyphContainer* aGlyph, TVarAnchorSetList*& aSetList) const;
    TVarAnchorSetList& ForceByGlyph(TGlyphContainer* aGlyph);
    TVarAnchorSet* FindAnchorSet(const TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark) const;
    TVarAnchorSet* FindAnchorSet(const TGlyphContainer* aGlyph, int32_t aClassId, bool aMark) const;
    // The same for the glyph the layer belongs to (none for a layer outside a glyph).
    TVarAnchorSet* FindAnchorSet(const TGlyphLayerMaster& aLayer, int32_t aClassId, bool aMark) const;
    TVarAnchorSet* FindAnchorSetBase(const TGlyphContainer* aGlyph, const TAnchorClass* aClass) const;
    TVarAnchorSet* FindAnchorSetMark(const TGlyphContainer* aGlyph, const TAnchorClass* aClass) const;
    TVarAnchorSet* FindAnchorSetEntry(const TGlyphContainer* aGlyph) const;
    TVarAnchorSet* FindAnchorSetExit(const TGlyphContainer* aGlyph) const;
    TVarAnchorSet* ForceAnchorSet(TGlyphContainer* aGlyph, TAnchorClass* aClass, bool aMark);
    TVarAnchorSet* ForceAnchorSetEntry(TGlyphContainer* aGlyph);
    TVarAnchorSet* ForceAnchorSetExit(TGlyphContainer* aGlyph);
    // The entry (also a NULL one) on aLayer's master (the default master when none);
    // none when container, set, layer or index is missing.
    TOTGPOSAnchor* FindAnchor(const TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark,
                              int32_t aComponentIndex, const TBaseLayer* aLayer = nullptr) const;
    TOTGPOSAnchor* FindAnchor(const TGlyphContainer* aGlyph, int32_t aClassId, bool aMark, int32_t aComponentIndex,
                              const TBaseLayer* aLayer = nullptr) const;
    TOTGPOSAnchor* FindEntry(const TGlyphContainer* aGlyph, const TBaseLayer* aLayer = nullptr) const;
    TOTGPOSAnchor* FindExit(const TGlyphContainer* aGlyph, const TBaseLayer* aLayer = nullptr) const;
    // The base-side set's whole list on aLayer (default master when none), or none.
    TOTGPOSAnchorList* FindBaseAnchors(const TGlyphContainer* aGlyph, const TAnchorClass* aClass,
                                       const TBaseLayer* aLayer = nullptr) const;
    // The anchor, making container, set, the master's layer (default master when none)
    // and the entry as needed (a NULL entry is revived).
    TOTGPOSAnchor* ForceAnchor(TGlyphContainer* aGlyph, TAnchorClass* aClass, bool aMark, int32_t aComponentIndex,
                               TFontMaster* aMaster = nullptr);
    // The same for the layer's glyph and master; raises EArgumentException for a layer
    // outside a glyph of this font.
    TOTGPOSAnchor* ForceAnchor(const TGlyphLayerMaster& aLayer, TAnchorClass* aClass, bool aMark,
                               int32_t aComponentIndex);
    TOTGPOSAnchorList& ForceAnchors(TGlyphContainer* aGlyph, TAnchorClass* aClass, bool aMark,
                                    TFontMaster* aMaster = nullptr);
    TOTGPOSAnchor* ForceEntry(TGlyphContainer* aGlyph, TFontMaster* aMaster = nullptr);
    TOTGPOSAnchor* ForceExit(TGlyphContainer* aGlyph, TFontMaster* aMaster = nullptr);
    // The set's anchors at aLayer's location; a glyph without the set answers an
    // instance owning an empty layer there.
    std::unique_ptr<TVarAnchorLayerInstance> InstanceNeededEx(const TGlyphContainer* aGlyph, const TAnchorClass* aClass,
                                                              bool aMark, const TBaseLayer& aLayer) const;
    std::unique_ptr<TVarAnchorLayerInstance> InstanceNeededEntry(const TGlyphContainer* aGlyph,
                                                                 const TBaseLayer& aLayer) const;
    std::unique_ptr<TVarAnchorLayerInstance> InstanceNeededExit(const TGlyphContainer* aGlyph,
                                                                const TBaseLayer& aLayer) const;
    bool GlyphHasMarkAnchors(const TGlyphContainer* aGlyph) const;

    // Editing.
    // Marks the entry on aLayer's master NULL, compacts the glyph's sets (dropping the
    // container when none is left) and tells the glyph; nothing without such a layer.
    void DeleteAnchor(TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark, int32_t aComponentIndex,
                      const TBaseLayer* aLayer);
    void ReferenceAnchor(const TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark, int32_t aComponentIndex);
    void LockAnchors(const TGlyphContainer* aGlyph, bool aLock);
    void RemoveInheritedAnchors(TGlyphContainer* aGlyph);
    // Transforms the glyph's anchors on aLayer's master in every set (locked ones stay).
    void TransMatrix(const TGlyphContainer* aGlyph, const TBaseLayer* aLayer, const TCM& aMatrix);
    void ClearReferences();
    void ClearInternalFlags();
    void DeleteByGlyph(const TGlyphContainer* aGlyph);
    // Removes the containers of the glyphs pending deletion.
    void DeleteMarkedGlyphs();
    // Removes every set of aClass, then CompactAll.
    void DeleteClassReferences(const TAnchorClass* aClass);
    // Re-points the sets of aFrom to aTo; of the sets of aTo the last one on each side
    // stays, the others go (reference counts are not changed).
    void ReplaceAnchorClass(const TAnchorClass* aFrom, TAnchorClass* aTo);
    void CompactAll();
    // Containers by glyph index, each one's sets by class id.
    void SortEx();

    // Selection. Whether a valid anchor of the glyph at aLayer's location lies in aRect
    // (normalised first, edges included); with aSelection (cleared first) every such
    // anchor is added to it as (class id, side, component index).
    bool AnchorsInRectangle(const TGlyphContainer* aGlyph, const TBaseLayer& aLayer, TDoubleRect aRect,
                            TAnchorSelection* aSelection = nullptr) const;
    // Removes from the glyph's anchor selection every item whose anchor on aLayer's
    // master is not a valid anchor (an unknown class id included).
    void ValidateSelection(const TGlyphContainer* aGlyph, const TBaseLayer* aLayer) const;

    // Automatic attachment.
    // The class by which aMark attaches to aBase: of the classes in which aMark has a
    // mark-side set and aBase a base-side set (mark sets in list order, then base sets
    // in list order), the most important (TAnchorClassRefs::SortByImportance; equal
    // ones keep that order); none when there is none or a glyph has no anchors. The
    // set lists of both glyphs are compacted first. aCodePoint takes no part.
    TAnchorClass* GetBestMarkAnchorClass(int32_t aCodePoint, const TGlyphContainer* aBase, const TGlyphContainer* aMark);
    // From one glyph alone: the first class with both a base-side and a mark-side set
    // (both members), else the class of the last base-side set and no mark class.
    TMarkAnchorClasses GetMarkAnchorClassesFallback(const TGlyphContainer* aGlyph) const;
    // Each copy forces the composite's anchor (on aMaster's layer), unlocks it, gives
    // it the source anchor's coordinates moved by the offset (rounded, halves to even)
    // and marks it inherited; the source anchor is marked used. Nothing happens for a
    // source glyph without anchors. aMaster none: the default master.
    // Every valid entry i of each base-side set of aSource at aMaster goes to component
    // aComponentIndex + i of the composite's base-side set of that class.
    void AssignKnownBaseMarks(const TGlyphContainer* aSource, TGlyphContainer* aComposite, int32_t aComponentIndex,
                              int32_t aOffsetX, int32_t aOffsetY, TFontMaster* aMaster);
    // On every master layer of the composite's stack, in stack order: where aMark's
    // mark anchor of aClass (entry 0) and the composite's base anchor of aClass at
    // aComponentIndex are valid, entry 0 of each of aMark's base-side sets goes to the
    // composite's base anchor of that set's class at aComponentIndex, moved by
    // (base anchor - mark anchor): the mark's own anchors where the mark sits.
    void AssignKnownMarkMarksCool(const TGlyphContainer* aMark, TGlyphContainer* aComposite, TAnchorClass* aClass,
                                  int32_t aComponentIndex);
    // aSource's cursive exit (entry) anchor at aMaster becomes the composite's.
    void AssignKnownCursiveExit(const TGlyphContainer* aSource, TGlyphContainer* aComposite, int32_t aOffsetX,
                                int32_t aOffsetY, TFontMaster* aMaster);
    void AssignKnownCursiveEntry(const TGlyphContainer* aSource, TGlyphContainer* aComposite, int32_t aOffsetX,
                                 int32_t aOffsetY, TFontMaster* aMaster);

    // What a glyph asks of its font's store (the glyph is one of this font's).
    bool GlyphHasMarkAnchors(const TCustomGlyphContainer* aGlyph) const override;
    void LockAnchors(TCustomGlyphContainer* aGlyph, bool aLock) override;
    void SaveToUniversalStreamInstance(TStream& aStream, TCustomGlyphContainer* aGlyph, TBaseLayer* aLayer) override;
    // A layer that is no master reads into the default master.
    void LoadFromUniversalStreamInstance(TStream& aStream, TCustomGlyphContainer* aGlyph, TBaseLayer* aLayer) override;
    // The glyph's layer stack positioned by its components (DoPositionGlyphMembers of
    // layout/component_positioning.h), bases spaced by PairKerning.
    void PositionGlyphMembers(TCustomGlyphContainer* aGlyph) override;
    // The store's own kerning when SetPairKerning gave it one, else the kerning the
    // shaping layer installs for every store (layoutio/shaping_driver.h); empty when
    // neither is there.
    TPairKerning PairKerning() const;
    void SetPairKerning(TPairKerning aKerning) { fPairKerning = std::move(aKerning); }
    static void SetDefaultPairKerning(TPairKerning aKerning);

    // Masters.
    void CollectMasters(const TGlyphContainer* aGlyph, TFontMasterReferenceList& aMasters) const;
    void ForceDefault(TFontMaster* aMaster);
    void ForceIntersections();
    void DeleteVarLayers();
    void Reinterpolate(TFontMaster* aMaster);
    // Removes the master's layers everywhere, then CompactAll.
    void DeleteMaster(const TFontMaster* aMaster);
    // Every set gets a layer for aDestination; then each glyph of aSource whose name
    // this font has gives its sets' anchors at aSourceMaster (stored or interpolated)
    // to aDestination, making classes and sets (with an empty layer per master) as needed.
    void ImportMaster(TFontMaster* aDestination, const TGlyphAnchors& aSource, const TBaseLayer& aSourceMaster);

    // Copying, glyphs paired by index.
    void Assign(const TGlyphAnchors& aSource);
    void Merge(const TGlyphAnchors& aSource);

    // Records (little-endian). A set is its class id (-1 the cursive class; the ids of
    // the class list written just before), a side byte (1 mark, 0 base) and its layer
    // record; a glyph's sets are a count and the sets.
    // Project record: a count of glyphs, then per glyph its index in the font and its
    // sets. Reading clears the store; a glyph or set listed twice is the same one (a
    // set keeps the layers read last).
    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromStreamZX14(TStream& aStream);
    // The glyphs pending deletion: a count, then per glyph its index and its sets.
    // Reading adds to the store (a listed set's layers are replaced).
    void SaveToUndoStream(TStream& aStream) const;
    void LoadFromUndoStream(TStream& aStream);
    // The sets with a layer of a master marked for deletion (or no layer at all): a
    // count, then per set the glyph index and the set. Reading replaces their layers.
    void SaveToUndoStreamMasters(TStream& aStream) const;
    void LoadFromUndoStreamMasters(TStream& aStream);
    // Glyph exchange records of one glyph, which name classes and masters instead of
    // numbering them, so that anchors travel between fonts. A set is a cursive byte,
    // the class name (WriteString; not for the cursive class) and a side byte; an
    // entry list is a count, then per entry a present byte and, when present, x and y
    // as int32. All masters: per set a layer count and per layer the master's
    // design-space location and its entries; reading replaces the glyph's anchors and
    // finds or makes classes by name and masters by location. One master: per set its
    // entries at aLayer's location (stored or interpolated); reading replaces the
    // glyph's anchors of aMaster only. Coordinates that do not fit 16 bits raise
    // EReadError.
    void SaveToUniversalStream(TStream& aStream, const TGlyphContainer* aGlyph) const;
    void LoadFromUniversalStream(TStream& aStream, TGlyphContainer* aGlyph);
    void SaveToUniversalStreamInstance(TStream& aStream, const TGlyphContainer* aGlyph, const TBaseLayer& aLayer) const;
    void LoadFromUniversalStreamInstance(TStream& aStream, TGlyphContainer* aGlyph, TFontMaster* aMaster);
    // Readers raise EReadError when the record ends early or a count announces more
    // than the bytes left can hold, and EArgumentOutOfRangeException for a glyph index,
    // class id or master position this font or class list does not have; what was
    // read before stays read.

private:
    TFontMaster* MasterOrDefault(TFontMaster* aMaster);
    const TBaseLayer* LayerOrDefault(const TBaseLayer* aLayer) const;
    // The glyph of this font at aSource's glyph index (raises beyond the font's glyphs).
    TGlyphContainer* SameIndexGlyph(const TAnchorContainer& aSource) const;
    void WriteSet(TStream& aStream, const TVarAnchorSet& aSet) const;
    void WriteSets(TStream& aStream, const TAnchorContainer& aContainer) const;
    TVarAnchorSet* ReadSet(TStream& aStream, TGlyphContainer* aGlyph);
    TGlyphContainer* ReadGlyph(TStream& aStream) const;
    void WriteSetHead(TStream& aStream, const TVarAnchorSet& aSet) const;
    TVarAnchorSet* ReadSetHead(TStream& aStream, TGlyphContainer* aGlyph);
    static void WriteEntries(TStream& aStream, const TOTGPOSAnchorList& aAnchors);
    static void ReadEntries(TStream& aStream, TOTGPOSAnchorList& aAnchors);
    // A count of glyphs, each an index and its sets, added to the store.
    void ReadGlyphs(TStream& aStream);
    // A count written at its place after the items (aCountAt), the stream left after them.
    static void PatchCount(TStream& aStream, int64_t aCountAt, int32_t aCount);
    // Entry 0 of aSource's set of that class and side at aMaster copied into the
    // composite's cursive anchor of the same side.
    void AssignKnownCursive(const TGlyphContainer* aSource, TGlyphContainer* aComposite, bool aMark, int32_t aOffsetX,
                            int32_t aOffsetY, TFontMaster* aMaster);
    // Compacts one container, removing it when no set is left.
    void CompactContainer(TAnchorContainer* aContainer);

    TCustomFontFeatureSet* fFeatureSet;
    TAnchorClassList* fClasses;
    TPairKerning fPairKerning;
    // Each glyph's container by its place in the list (the first one for the glyph),
    // made again when a container was inserted or removed elsewhere than at the end;
    // looked up for every anchor read or written.
    mutable TGlyphTable<int32_t> fPlaces;
    mutable bool fPlacesValid = true;
};

} // namespace vellumite
