#pragma once
// The item variation store: a list of regions and subtables of delta rows, each
// variable value addressed by an outer index (the subtable) and an inner index (the
// row). Filled row by row (MergeVariation) or by collecting every value first and
// packing them together (CollectVariation, ProcessCollectedEntries); read from and
// written to the OpenType form.
//
// Deltas that do not fit 16 bits are written in the store's 32-bit form (the
// LONG_WORDS flag), which the reader understands too.

#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "designspace/font_masters.h"
#include "designspace/variation_axes.h"
#include "designspace/variation_metrics.h"
#include "fontdata/integer_list.h"
#include "fontdata/opentype_tag.h"
#include "foundation/exceptions.h"
#include "platform/genericlist.h"
#include "platform/streams.h"
#include "variations/variation_regions.h"

namespace vellumite {

class TByteCursor;
class TVariationSourceMemo;

// A value record of an MVAR table: a metric tag and where its deltas are.
class TMVValueRecord : public TVarValueRecord {
public:
    TTag valueTag;
};

class TVariationRegionList : public TObjectList<TVariationRegion> {
public:
    // The first region equal (start, peak and end within 1e-4) to the given one, else -1.
    int32_t FindEqualRegion(const TVariationRegion& aVariationRegion) const;
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
    // Reads axisCount and the regions. When the axis count differs from aAxesCount
    // the list stays empty. EReadError when the regions run past the data.
    void LoadFromStream(TStream& aStream, int32_t aAxesCount);
    void Load(TByteCursor& aCursor, int32_t aAxesCount);
    // axisCount: the number of used axes (without axes: the first region's values).
    void SaveToStream(TStream& aStream, const TVariationAxes* aVariationAxes) const;
    int32_t AxisCount(const TVariationAxes* aVariationAxes) const;
};

// One row: a delta per column of its subtable.
class TDeltaSet : public TIntegerList {
public:
    // 1 + the last column whose value does not fit 8 bits; 0 when all fit.
    int32_t CalcShortDeltaCount() const;
};

class TDeltaSets : public TObjectList<TDeltaSet> {
public:
    void Assign(const TDeltaSets& aOther);
    bool Matches(const TDeltaSets& aOther) const;
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
    bool AllZero() const;
    // Every row's value in column aIndex fits 8 bits.
    bool IndexFitsInINT8(int32_t aIndex) const;
    // 1 + the last column in which some value does not fit 8 bits; 0 when all fit.
    int32_t CalcShortDeltaCount() const;
    // The number of columns in which some value does not fit 8 bits.
    int32_t CalcOptimizedShortDeltaCount() const;
    // No rows yet, or aDeltaSet fits 8 bits in exactly the columns the first row does.
    bool AddDeltaSetMaintainsOptimizedShortDeltaCount(const TDeltaSet& aDeltaSet) const;
    void InsertZero(int32_t aIndex);
    // Some value does not fit 16 bits: the subtable needs the 32-bit form.
    bool NeedsLongWords() const;
};

class TItemVariationDataSubtable : public TObjectEx {
public:
    TItemVariationDataSubtable() = default;
    ~TItemVariationDataSubtable() override = default;

    void Clear();
    void Assign(const TItemVariationDataSubtable& aSource);
    TDeltaSet* AddDeltaSet();
    int32_t FindEqualSet(const TIntegerList& aSet) const;
    bool Same(const TItemVariationDataSubtable& aOther) const;
    // Takes over aOther's rows when aOther's regions are a subsequence of its own in
    // the same order; otherwise nothing changes.
    bool Merge(const TItemVariationDataSubtable& aOther);
    // Columns that need the wider storage first, the others after them, each in order.
    void Optimize();
    int32_t OptimizedSubtableSize() const;

    // One ItemVariationData; EReadError when it runs past the data.
    void LoadFromStream(TStream& aStream);
    void Load(TByteCursor& aCursor);
    // Raises EWriteError when a count does not fit its 16-bit field.
    void SaveToStream(TStream& aStream) const;
    void Encode(std::vector<uint8_t>& aBytes) const;

    TIntegerList RegionIndexes;
    TDeltaSets DeltaSets;
};

class TItemVariationOptimizeEntry : public TObjectEx {
public:
    TItemVariationOptimizeEntry();
    ~TItemVariationOptimizeEntry() override;

    // Moves aRegion and its delta to the first position when it is elsewhere.
    void MoveRegionToFront(int32_t aRegion);
    // The entry has aRegion and its delta there does not fit 8 bits.
    bool NeedsWordDelta(int32_t aRegion) const;

    TIntegerList fRegionIndexes;
    TDeltaSet fDeltaSet;
    std::unique_ptr<TVarValueRecord> fValueRecord;
    TDeltaSet* fConnectedDeltaSet = nullptr;
};

class TItemVariationOptimizeEntries : public TObjectList<TItemVariationOptimizeEntry> {};

class TItemVariationDataSubtables : public TObjectList<TItemVariationDataSubtable> {
public:
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
    int32_t FindEqualRegion(const TIntegerList& aRegionIndexes) const;
    int32_t FindEqualSubtable(const TItemVariationDataSubtable& aOther, int32_t aIndexStart, int32_t aIndexEnd) const;
    // The first subtable over the same regions whose 16-bit column count, halved,
    // equals that of aOther's first row halved; -1 when none.
    int32_t FindOptimalOuterIndex(const TItemVariationDataSubtable& aOther) const;
    int32_t FindByOuterIndexAndShortDeltaCount(const TItemVariationOptimizeEntry& aEntry) const;
    void MergeSubtables();
    void MergeAndOptimize();
};

// A list of tuples without repetition; it does not own them.
class TVarTupleRefs : public TList<const TVarTuple*> {
public:
    void AddUnique(const TVarTuple* aTuple);
};

class TItemVariationStore : public TObjectEx {
public:
    TItemVariationStore();
    ~TItemVariationStore() override;

    bool IsEmpty() const { return fItemVariationDataSubtables->Count() == 0; }
    // The index of an equal region, or of a copy appended.
    int32_t ForceRegion(const TVariationRegion& aVariationRegion);
    // The delta of (outer, inner) at aTuple, rounded half to even; 0 for indexes
    // that do not address a row.
    int32_t GetDelta(const TVarTuple& aTuple, int32_t aDeltaOuter, int32_t aDeltaInner) const;
    // The unrounded sum.
    double GetDeltaValue(const TVarTuple& aTuple, int32_t aDeltaOuter, int32_t aDeltaInner) const;
    void Apply(TFontMaster& aFontMaster, const TMVValueRecord& aValueRecord) const;
    void ApplicableTuples(int32_t aDeltaOuter, TVarTupleRefs& aVarTupleList) const;
    // Stores the first row of a one-row subtable whose regions are store region
    // indexes, sharing equal rows; all zeros give (0xFFFF, 0xFFFF).
    void MergeVariation(const TItemVariationDataSubtable& aItemVariationDataSubtable, TVarValueRecord& aValueRecord);
    void CollectVariation(std::unique_ptr<TItemVariationOptimizeEntry> aEntry);
    // Packs every collected entry; each entry's value record receives its indexes.
    void ProcessCollectedEntries();

    // Reads a store at the stream's position; the stream's end bounds the store.
    // A format other than 1 reads as empty; a subtable that cannot be read stays
    // empty (its outer index is kept) and a warning is recorded.
    void LoadFromStream(TStream& aStream, int32_t aAxesCount);
    void Load(TByteCursor& aCursor, int32_t aAxesCount);
    void SaveToStream(TStream& aStream, const TVariationAxes* aVariationAxes) const;

    TVariationRegionList& VariationRegionList() const { return *fVariationRegionList; }
    TItemVariationDataSubtables& ItemVariationDataSubtables() const { return *fItemVariationDataSubtables; }
    TItemVariationOptimizeEntries& ItemVariationOptimizeEntries() const { return *fItemVariationOptimizeEntries; }
    // What the last read found damaged and left out.
    const QStringList& Warnings() const { return fWarnings; }

    // The memo of delta headers a writer opened on the store for one table, or none
    // (variations/variation_source_memo.h). Not owned.
    TVariationSourceMemo* SourceMemo() const { return fSourceMemo; }
    void SetSourceMemo(TVariationSourceMemo* aMemo) { fSourceMemo = aMemo; }

private:
    void PrepareEntries();

    std::unique_ptr<TVariationRegionList> fVariationRegionList;
    std::unique_ptr<TItemVariationDataSubtables> fItemVariationDataSubtables;
    std::unique_ptr<TItemVariationOptimizeEntries> fItemVariationOptimizeEntries;
    QStringList fWarnings;
    TVariationSourceMemo* fSourceMemo = nullptr;
};

// Distinct serialized subtables, each written once.
class TVarDataOptimizerEntry {
public:
    int64_t fOffset = 0;
    std::vector<uint8_t> fBytes;
};

class TVarDataOptimizer {
public:
    explicit TVarDataOptimizer(uint32_t aOffset) : fOffset(aOffset) {}
    // The offset of the subtable's bytes; identical bytes share one copy.
    uint32_t GetOffset(const TItemVariationDataSubtable& aSubtable);
    const std::vector<uint8_t>& Bytes() const { return fBytes; }

private:
    uint32_t fOffset;
    std::vector<std::unique_ptr<TVarDataOptimizerEntry>> fEntries;
    std::vector<uint8_t> fBytes;
};

} // namespace vellumite
