#pragma once
// Single adjustment (GPOS LookupType 1): glyphs moved or widened by a fixed value record.
// A subtable holds an ordered list of items, one per glyph or glyph class, each with a
// value record per font master.
//
// Before a font write (PrepareForFontSave) every class is broken into single glyphs,
// the items are sorted by glyph index and, where several items position one glyph, only
// the one that stood last in the list is kept. A subtable whose items all carry the value
// of the first is written as format 1 (one record), any other as format 2 (a record per
// glyph); a format-2 subtable whose records would not fit 16-bit offsets is split
// (SplitForSave) into subtables of at most 65515 / record size items.
//
// Records (little-endian):
// - item: int32 class index (-1: the feature set's class 0), then the value layers.
// - list / subtable: the subtable record, an int32 item count and the item records.
// - undo (before glyphs go): int32 count, then per item whose class is marked for
//   deletion its int32 list position and item record.
// - master undo (before masters go): int32 count, then per item with a layer of a master
//   marked for deletion a byte (1: every layer goes, so does the item), its int32
//   position and its item record.

#include <cstdint>
#include <memory>

#include "layout/gpos_value_layers.h"
#include "layout/model_stamp.h"
#include "lookups/gpos_lookup_base.h"
#include "platform/genericlist.h"

namespace vellumite {

class TGlyphClass;
class TOpenTypeCoverageTable;

class TGPOSSingle : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSSingle)

    // aGlyphClass: a class of aFeatureSet (not owned); nullptr allowed.
    TGPOSSingle(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aGlyphClass);
    ~TGPOSSingle() override;

    TGlyphClass* GlyphClass() const { return fGlyphClass; }
    void SetGlyphClass(TGlyphClass* aClass)
    {
        TLayoutModelStamp::Changed();
        fGlyphClass = aClass;
    }
    TGPOSValueLayers& Layers() const { return *fLayers; }
    int32_t ItemIndex() const { return fItemIndex; }
    void SetItemIndex(int32_t aIndex) { fItemIndex = aIndex; }
    // The value of the first layer (zero without one): what equality and format 1 use.
    TOTGPOSValue Value() const;
    // Classes with the same glyphs in the same order and equal values.
    bool Matches(const TGPOSSingle& aOther) const;

    void LoadFromProjectStream(TStream& aStream);
    void SaveToProjectStream(TStream& aStream) const;

private:
    TGlyphClass* fGlyphClass;  // not owned
    int32_t fItemIndex = 0;
    std::unique_ptr<TGPOSValueLayers> fLayers;
};

class TGPOSSingleList : public TStampedObjectList<TGPOSSingle> {
public:
    explicit TGPOSSingleList(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

    TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }
    // A new item on aClass, appended.
    TGPOSSingle* AddItem(TGlyphClass* aClass);
    // The first item whose class has aClass's glyphs in the same order; nullptr.
    TGPOSSingle* FindSingle(const TGlyphClass& aClass) const;
    // Stamps every item with its list position.
    void RebuildIds();
    // By the primary glyph index of the items' classes. Of the unmarked items on one
    // glyph all but the one with the largest stamp are marked (stamp -1); marked items
    // stand first among those of their glyph.
    void SortByGlyphIndex();
    // One item, or every item's value equal to the first's.
    bool AllValuesEqual() const;
    // Every glyph of every item's class, in item and class order.
    void BuildCoverage(TOpenTypeCoverageTable& aCoverage) const;

    virtual void LoadFromProjectStream(TStream& aStream);
    virtual void SaveToProjectStream(TStream& aStream) const;

private:
    TOpenTypeFeatureSet* fFeatureSet;  // not owned
};

class TGPOSSingleLookupSub : public TAbstractGPOSLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSSingleLookupSub)

    TGPOSSingleLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);
    ~TGPOSSingleLookupSub() override;

    TGPOSSingleList& Items() const { return *fItems; }
    // The OR of every item's value format.
    uint16_t GetValueFormats() const;
    // An item whose class has aClass's glyphs in the same order exists.
    bool ItemExists(const TGlyphClass& aClass) const { return fItems->FindSingle(aClass) != nullptr; }

    bool GetEmpty() const override { return fItems->IsEmpty(); }
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    void SaveToUndoStream(TStream& aStream) const override;
    void LoadFromUndoStream(TStream& aStream) override;
    void Clear() override;
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;
    // The stream stands at the subtable's format word.
    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override;
    void ForceDefault(TFontMaster* aMaster) override;
    void ForceIntersections() override;
    void DeleteVarLayers() override;
    void DeleteMaster(TFontMaster* aMaster) override;
    void Reinterpolate(TFontMaster* aMaster) override;
    void BreakClass(TGlyphClass* aClass) override;
    void RemoveClass(TGlyphClass* aClass) override;
    int32_t GetItemCount() const override { return fItems->Count(); }
    int32_t GetFullItemCount() const override;
    int32_t GetMaxContext() const override { return 1; }
    // The value of the first item holding the glyph at aIndex, at the segment's location.
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
    // Only at the glyphs of its items' classes.
    bool GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const override;
    bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
    void AutoClass() override;
    void ClearValues() override;
    void DeleteMarkedGlyphs() override;
    bool GetInputClass(int32_t aIndex, TGlyphClass& aClass) override;
    void RemoveInvalidItems() override;
    void ReferenceClasses(bool aIncludeSingle) override;
    void RemoveMarkedItems() override;
    void SplitForSave() override;
    void PrepareForFontSave() override;
    void LoadFromUndoStreamMasters(TStream& aStream) override;
    void SaveToUndoStreamMasters(TStream& aStream) const override;
    void SortItems() override;
    void BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass) override;

    // The most items one format-2 subtable of this ValueFormat holds.
    static int32_t Capacity(uint16_t aValueFormat);

private:
    // Deletes every item aDrop answers true for.
    template <class TPredicate> void DeleteItems(TPredicate aDrop);
    // Breaks referenced classes, stamps, sorts and drops the items of repeated glyphs.
    void SortAndDropRepeated();

    std::unique_ptr<TGPOSSingleList> fItems;
};

class TGPOSSingleLookup : public TAbstractGPOSLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSSingleLookup)
    using TAbstractGPOSLookup::TAbstractGPOSLookup;

    // aMaster of this font takes aLayer's values of aSource (a single adjustment lookup
    // of another feature set), item by item matched by class name; items missing here
    // are made. Raises for a source of another lookup class.
    void ImportMaster(TFontMaster* aMaster, const TAbstractFeatureSetLookup& aSource, TBaseLayer* aLayer) override;
    TLookupKind GetLookupKind() const override { return 1; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGPOSSingleLookupSub>; }
};

} // namespace vellumite
