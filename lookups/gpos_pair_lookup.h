#pragma once
// Pair adjustment (GPOS LookupType 2, kerning). A subtable holds an ordered list of
// pairs; a pair relates a first (left) glyph class and a second (right) glyph class and
// carries, for each side, a value record per font master. A pair of two single classes
// is a glyph pair, any other a class pair. The classes belong to the feature set's class
// list; a pair never frees them.
//
// Before a font write the lookup chooses each subtable's format (ChooseSaveFormat): glyph
// pairs, or class pairs whose first classes and whose second classes do not overlap, the
// latter written as PairPos format 2; a subtable whose classes overlap is broken into
// glyph pairs and written as format 1. Then every subtable sorts its pairs by the primary
// glyphs of the two classes, keeping the earliest of equal pairs. A subtable whose bytes
// would pass 65,535 is split into sibling subtables named "AutoSplit_%d" (numbered from 0
// in every feature set that is written): glyph-pair subtables by quadrants of their
// first and second glyphs, class-pair subtables by halves of their first classes only, so
// that no two siblings of class pairs cover one first glyph and none hides a pair of a
// later one. A piece that cannot shrink (one first class whose coverage or row alone is
// too large) raises EOTLFTableWriterException instead of splitting forever.
//
// Reading: format 1 makes a glyph pair of every PairValue record (all-zero ones too);
// format 2 a class pair of every cell of the class matrix that is not all zero and whose
// classes hold glyphs (classes made here are named "KernClass..."). Reading raises
// (the layout reader drops the subtable) for bytes missing, a coverage that differs from
// the PairSet count ("Expecting coverage table to be the same size as number of kerning
// pairs") or a spent work budget; a format-2 subtable whose class definitions do not
// have exactly the stated class counts reads as empty; other formats read as empty.
//
// Records (little-endian):
// - pair: int32 first class id, int32 second class id (-1: the feature set's class 0),
//   then both value layer records.
// - subtable: the subtable record (internal flag 2: written as format 1), an int32 pair
//   count and the pair records.
// - undo (before glyphs go): int32 count, then per pair with a class marked for deletion
//   its int32 list position and pair record.
// - master undo (before masters go): int32 count, then per pair with a layer of a master
//   marked for deletion a byte (1: the pair goes with it), its int32 position and its
//   pair record.

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "layout/glyph_class_reference_list.h"
#include "layout/gpos_value_layers.h"
#include "lookups/coverage_table.h"
#include "layout/model_stamp.h"
#include "lookups/gpos_lookup_base.h"
#include "platform/genericlist.h"
#include "platform/pooled_object.h"

namespace vellumite {

class TByteCursor;
class TGlyphClass;
class TGlyphContainer;
class TGPOSSubtableBytes;
class TTableOptimizer;
class TWorkBudget;

// A font write that cannot be done as the model stands.
VELLUMITE_DECLARE_EXCEPTION(EOTLFTableWriterException, FontException);

enum TPairLookupSaveFormat : uint8_t { plsfUndefined, plsfSingle, plsfClasses };

struct TOverlappingClasses {
    bool IsOverlapping = false;
    QString Info;
};

// A font has thousands of pairs, made and freed together: they come from a pool of blocks.
//
// Each side's value layers (one per font master) are made only when they are asked for.
// Until then a pair holds what every pair of a static font holds: both sides without a
// layer, or one layer each of the same master, kept as that master and the two values.
// What a font's reading, copying, preparing and writing do with the pairs keeps that form;
// LayersFirst and LayersSecond make the layers (for good) from it.
class TGPOSPair : public TAbstractFeatureSetObject, public TPooledObject<TGPOSPair> {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSPair)

    // The classes belong to aFeatureSet (not owned); either may be nullptr until set.
    // Both value lists start empty: callers add a layer for the default master.
    TGPOSPair(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aLeft, TGlyphClass* aRight);
    ~TGPOSPair() override;

    TGlyphClass* ClassFirst() const { return fClassFirst; }
    void SetClassFirst(TGlyphClass* aClass)
    {
        TLayoutModelStamp::Changed();
        fClassFirst = aClass;
    }
    TGlyphClass* ClassSecond() const { return fClassSecond; }
    void SetClassSecond(TGlyphClass* aClass)
    {
        TLayoutModelStamp::Changed();
        fClassSecond = aClass;
    }
    // Sort scratch: the list position before a sort; -1 marks a duplicate.
    int32_t ItemIndex() const { return fItemIndex; }
    void SetItemIndex(int32_t aIndex) { fItemIndex = aIndex; }
    TGPOSValueLayers& LayersFirst() const { return Layers().First; }
    TGPOSValueLayers& LayersSecond() const { return Layers().Second; }

    uint16_t GetValueFormatsFirst() const;
    uint16_t GetValueFormatsSecond() const;
    // LayersSecond().AnyValueFormat().
    bool AnyValueFormatSecond() const;
    // The same glyphs in both classes (in order) and equal value layers on both sides.
    bool Matches(const TGPOSPair& aPair) const;
    // Equal value layers on both sides (TGPOSValueLayers::Matches).
    bool ValuesMatch(const TGPOSPair& aPair) const;
    bool AllEmpty() const;
    bool IsInvalid() const { return !fClassFirst || !fClassSecond; }
    bool IsGlyphPair() const;
    // A plain kerning value: nothing on the second side, and on the first only XAdvance
    // (right to left: XPlacement equal to XAdvance).
    bool IsBasic(bool aRTL) const;
    // 0: no master of either side is marked for deletion; 2: the pair goes with them;
    // 1: some values go.
    int32_t ContainsMasterMarkedForDeletion() const;

    // The two binary value records of a PairValueRecord (or a class matrix cell), as each
    // side's TGPOSValueLayers::ReadValueRecord reads them.
    void ReadValueRecords(TByteCursor& aCursor, TByteCursor aParent, uint16_t aFormat1, uint16_t aFormat2,
                          TWorkBudget* aBudget);
    // The two value records, as WriteValueRecord writes each side's.
    void WriteValueRecords(TStream& aStream, uint16_t aFormat1, uint16_t aFormat2, TTableOptimizer& aOptimizer) const;
    // Each side takes a copy of aFirst's and aSecond's layers (TGPOSValueLayers::Assign).
    void AssignValues(const TGPOSValueLayers& aFirst, const TGPOSValueLayers& aSecond);
    // Each side takes a copy of aSource's side (TGPOSValueLayers::Assign); aSource may be
    // a pair of another feature set.
    void AssignValues(const TGPOSPair& aSource);
    // Each side one layer of the font's default master (made when the font has none),
    // the first holding aXAdvance alone, the second nothing: a plain kerning value.
    void SetKerning(int16_t aXAdvance);
    // Both sides' layer records, as TGPOSValueLayers::SaveToStreamZX14 writes each.
    void SaveValuesToStream(TStream& aStream) const;
    // What TGPOSValueLayers' operations of these names do to each side.
    void ForceDefault(TFontMaster* aMaster);
    void DeleteVarLayers();
    // The values of both sides where no layer is given (shaping without a design
    // location): each side's default layer, zero without one.
    void DefaultValues(TOTGPOSValue& aFirst, TOTGPOSValue& aSecond) const;

    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    void SaveToStreamZX14(TStream& aStream) const { SaveToProjectStreamZX14(aStream); }

private:
    struct TLayerPair {
        explicit TLayerPair(TCustomFontFeatureSet* aFeatureSet) : First(aFeatureSet), Second(aFeatureSet) {}
        TGPOSValueLayers First;
        TGPOSValueLayers Second;
    };
    // One value record's four fields.
    struct TPlainValue {
        int16_t XPlacement = 0, YPlacement = 0, XAdvance = 0, YAdvance = 0;
        TOTGPOSValue Value() const { return TOTGPOSValue(XPlacement, YPlacement, XAdvance, YAdvance); }
        static TPlainValue Of(const TOTGPOSValue& aValue)
        {
            return {aValue.XPlacement(), aValue.YPlacement(), aValue.XAdvance(), aValue.YAdvance()};
        }
    };
    // Both sides' layers, made from the values held until then.
    TLayerPair& Layers() const;
    // The layers when made, else nullptr.
    TLayerPair* MadeLayers() const { return fLayers.load(std::memory_order_acquire); }
    // The master whose layers both sides of a copy of aSource (values held, not layers)
    // would hold; false when the copy needs layers (the sides could differ).
    bool CopiedMaster(const TGPOSPair& aSource, TFontMaster*& aMaster);
    // The font's default master, made when the font has none (as the layers make it).
    TFontMaster* DefaultFontMaster() const;

    TGlyphClass* fClassFirst;   // not owned
    TGlyphClass* fClassSecond;  // not owned
    int32_t fItemIndex = 0;
    // While fLayers is not made: the master of each side's one layer (nullptr: neither
    // side has a layer) and the two values.
    TPlainValue fValueFirst;
    TPlainValue fValueSecond;
    TFontMaster* fValueMaster = nullptr;  // not owned
    // Owned; made once, and possibly while other threads read the pair.
    mutable std::atomic<TLayerPair*> fLayers{nullptr};
};

// The coverage of a format-1 write: the distinct first glyphs with, parallel to them,
// the pair at which each glyph's run starts, the glyph's place in that pair's first
// class, and the number of pairs of the glyph.
class TGPOSPairCoverage : public TOpenTypeCoverageTable {
public:
    using TOpenTypeCoverageTable::TOpenTypeCoverageTable;
    std::vector<int32_t> IIndex;
    std::vector<int32_t> JIndex;
    std::vector<int32_t> Counts;
};

class TGPOSPairList : public TStampedObjectList<TGPOSPair> {
public:
    explicit TGPOSPairList(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

    TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }
    // A new pair of the two classes, appended, each side without layers.
    TGPOSPair* AddPair(TGlyphClass* aFirst, TGlyphClass* aSecond);
    // The first pair whose classes hold the glyphs of aFirst and aSecond (in order).
    TGPOSPair* FindPair(const TGlyphClass& aFirst, const TGlyphClass& aSecond) const;
    uint16_t GetValueFormatsLeft() const;
    uint16_t GetValueFormatsRight() const;
    // GetValueFormatsRight() != 0, answered at the first pair whose second value has a format.
    bool AnyValueFormatRight() const;
    // Class0 at index 0 of both lists, then every pair's first (second) class once (a class
    // with the glyphs of one already there is not added). aFirstAt and aSecondAt, when
    // given, receive each pair's positions in the two lists.
    void CollectClasses(TGlyphClassReferenceList& aFirst, TGlyphClassReferenceList& aSecond,
                        std::vector<int32_t>* aFirstAt = nullptr, std::vector<int32_t>* aSecondAt = nullptr) const;
    // For glyph pairs sorted by glyph: the distinct first glyphs ascending, with Counts.
    void BuildCoverageTable(TGPOSPairCoverage& aCoverage) const;
    // Stamps every pair with its list position.
    void RebuildIds();
    // By the primary glyph index of the first classes, then of the second classes; of
    // pairs equal so, all but the earliest stamp are marked -1 (call RebuildIds first).
    void SortByGlyphIndex();
    // Deletes the pairs marked -1.
    void RemoveDuplicates();
    void RemoveInvalidItems();
    void DeleteMarkedGlyphs();
    void ReferenceClasses(bool aIncludeSingle) const;
    // Copies of aOther's pairs, their classes mapped into this feature set by id.
    void AssignZX14(const TGPOSPairList& aOther);

    virtual void LoadFromProjectStream(TStream& aStream);
    virtual void SaveToProjectStream(TStream& aStream) const;
    void SaveToUndoStream(TStream& aStream) const;
    void LoadFromUndoStream(TStream& aStream);

protected:
    TOpenTypeFeatureSet* fFeatureSet;  // not owned
};

// Pairs that belong to other lists: the record holds pair ids.
class TGPOSPairReferenceList {
public:
    explicit TGPOSPairReferenceList(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TGPOSPair* Items(int32_t aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
    // Appends unless the same object is in the list already.
    void AddUnique(TGPOSPair* aPair);
    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream&) {}

private:
    TOpenTypeFeatureSet* fFeatureSet;  // not owned
    std::vector<TGPOSPair*> fItems;
};

class TGPOSPairLookupSub : public TAbstractGPOSLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSPairLookupSub)

    TGPOSPairLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);
    ~TGPOSPairLookupSub() override;

    TGPOSPairList& Items() const { return *fItems; }
    bool PairPosFormat1() const { return fPairPosFormat1; }
    void SetPairPosFormat1(bool aValue) { fPairPosFormat1 = aValue; }
    TPairLookupSaveFormat SaveFormat() const { return fSaveFormat; }
    void SetSaveFormat(TPairLookupSaveFormat aFormat) { fSaveFormat = aFormat; }

    // ValueFormat1: the pairs' first-side bits; 4 instead of 0 when no pair needs a bit
    // on either side and this is not the last of several subtables of its lookup.
    uint16_t GetValueFormatsLeft() const;
    // ValueFormat2.
    uint16_t GetValueFormatsRight() const { return fItems->GetValueFormatsRight(); }
    bool PairExists(const TGlyphClass& aLeft, const TGlyphClass& aRight) const {
        return fItems->FindPair(aLeft, aRight) != nullptr;
    }
    // Replaces the class pair at aIndex by its glyph pairs, there, the first class's
    // glyphs outermost; glyph pairs stay.
    void BreakItem(TGPOSPair* aPair, int32_t aIndex);
    void BreakAllItems();
    // plsfSingle when forced to format 1 or every class is single, else plsfClasses.
    TPairLookupSaveFormat DetermineFormat() const;
    // Sets SaveFormat for the next write; overlapping classes are broken into glyph pairs.
    void ChooseSaveFormat();
    // The first overlap of two first classes, else of two second classes.
    TOverlappingClasses OverlappingClasses() const;
    void RemoveDuplicatePairs();
    // The first pair whose class names are these (exact).
    TGPOSPair* FindPairByClassNames(const QString& aFirst, const QString& aSecond) const;
    // The bytes this subtable takes in a font with its coverage and class tables.
    int64_t MeasureFontSize();
    // The most bytes one subtable may take.
    static bool FitsOneSubtable(int64_t aSize) { return aSize <= 0xFFFF; }

    bool GetEmpty() const override { return fItems->IsEmpty(); }
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    void SaveToUndoStream(TStream& aStream) const override;
    void Clear() override;
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromUndoStream(TStream& aStream) override;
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
    int32_t GetContextInputCount() const override { return 2; }
    int32_t GetItemCount() const override { return fItems->Count(); }
    int32_t GetFullItemCount() const override;
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
    // The first glyphs of the pairs.
    bool GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const override;
    int32_t GetMaxContext() const override { return 2; }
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
    void SaveExtraData(TMemoryStream& aStream) const override;
    void LoadFromUndoStreamMasters(TStream& aStream) override;
    void SaveToUndoStreamMasters(TStream& aStream) const override;
    void SortItems() override;
    void BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass) override;

private:
    template <class TPredicate> void DeleteItems(TPredicate aDrop);
    // Glyph pairs of the two classes, the first class's glyphs outermost, with copies of
    // aPair's values, in aPair's place.
    std::vector<std::unique_ptr<TGPOSPair>> GlyphPairsOf(const TGPOSPair& aPair) const;
    void ReadFormat1(TGPOSSubtableBytes& aBytes, const struct TPairPosHead& aHead);
    void ReadFormat2(TGPOSSubtableBytes& aBytes, const struct TPairPosHead& aHead);
    void WriteFormat1(TOpenTypeFeatureFontStream& aStream, TTableOptimizer& aOptimizer);
    void WriteFormat2(TOpenTypeFeatureFontStream& aStream, TTableOptimizer& aOptimizer);
    // One split step; false when no pair could be moved.
    bool SplitOnce();
    // A new sibling at aPosition of the parent's subtables, named "AutoSplit_%d" with the
    // feature set's next number.
    TGPOSPairLookupSub* InsertSibling(int32_t aPosition);

    // The pairs by first glyph, for shaping; kept while the layout models' change stamp
    // stays, else checked against the pairs and made again when they changed.
    // aAnyValueFormatRight: whether some pair's second value has a format.
    struct TPairIndex;
    std::shared_ptr<const TPairIndex> CurrentPairIndex(bool& aAnyValueFormatRight);
    // The index and what else holds while the lookup is applied to aScriptSegment,
    // made at the first question of the application.
    struct TApplication;
    const TApplication& ApplicationTo(TCustomScriptSegment& aScriptSegment) const;

    std::unique_ptr<TGPOSPairList> fItems;
    std::mutex fPairIndexLock;
    std::shared_ptr<const TPairIndex> fPairIndex;
    // The change stamp fPairIndex and fPairIndexSecondFormat were last found right at.
    uint64_t fPairIndexStamp = 0;
    bool fPairIndexSecondFormat = false;
    bool fPairPosFormat1 = false;
    TPairLookupSaveFormat fSaveFormat = plsfUndefined;
    // While MeasureFontSize writes: offsets beyond 16 bits are not an error then.
    bool fMeasuring = false;
};

class TGPOSPairLookup : public TAbstractGPOSLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSPairLookup)
    using TAbstractGPOSLookup::TAbstractGPOSLookup;

    // The first pair, over the subtables in order, whose class names are these.
    TGPOSPair* FindPairByClassNames(const QString& aFirst, const QString& aSecond) const;
    void ChooseSaveFormats();

    // aMaster of this font takes the values of aSource (a pair lookup of another feature
    // set) at aLayer, pair by pair matched by class names; pairs missing here are made in
    // the subtable of the same position (the last one beyond). Pairs whose glyphs this
    // font lacks are skipped.
    void ImportMaster(TFontMaster* aMaster, const TAbstractFeatureSetLookup& aSource, TBaseLayer* aLayer) override;
    TLookupKind GetLookupKind() const override { return 2; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGPOSPairLookupSub>; }
    // Chooses the subtables' formats, then sorts each and drops duplicates.
    void PrepareForFontSave() override;
};

} // namespace vellumite
