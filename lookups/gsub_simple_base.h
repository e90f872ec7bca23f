#pragma once
// The common base of the simple GSUB subtables (single, multiple, alternate, ligature
// substitution and the subtable of unknown GSUB lookup types): an owned, ordered list of
// rules (layout/gsub_simple_items.h) and everything that does not depend on the binary
// format: records, copying, comparison, breaking multi-glyph classes into per-glyph
// rules, sorting with duplicate removal, the automatic-class pass and the split of a
// subtable that would pass the 16-bit offset range before a font is written.
//
// Also here: the flat glyph-pair list of single substitutions (TFlatItemList), the
// bounded reading of a subtable's bytes that every kind shares, and the queueing of the
// tables they reach by offsets.
//
// Project record of a simple subtable: the subtable record, then the rule list.
// Undo record: the rule list's glyph-deletion record only.

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/table_read_context.h"
#include "fontdata/work_budget.h"
#include "layout/gsub_simple_items.h"
#include "layout/lookup_base.h"
#include "lookups/coverage_table.h"
#include "lookups/table_optimizer.h"

namespace vellumite {

class TGlyphContainer;

// The GSUB lookups and subtables. Being a TAbstractGSUBLookup is what makes a lookup of
// any kind (the unknown one too) report itself as GSUB.
class TAbstractGSUBLookupSub : public TAbstractFeatureSetLookupSub {
public:
    using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;
};

class TAbstractGSUBLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
    bool IsGSUB() const override { return true; }
    bool IsGPOS() const override { return false; }
};

class TAbstractGSUBSimpleLookup : public TAbstractGSUBLookup {
public:
    using TAbstractGSUBLookup::TAbstractGSUBLookup;
};

class TAbstractGSUBSimpleLookupSub : public TAbstractGSUBLookupSub {
public:
    TAbstractGSUBSimpleLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);
    ~TAbstractGSUBSimpleLookupSub() override;

    TGSUBSimpleList& Items() const { return *fItems; }

    bool GetEmpty() const override { return fItems->IsEmpty(); }
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    // The glyph-deletion record of the rules; marks the rules it records.
    void SaveToUndoStream(TStream& aStream) const override;
    void Clear() override;
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromUndoStream(TStream& aStream) override;

    // Every rule that holds the class is broken (BreakItem) where it stands.
    void BreakClass(TGlyphClass* aClass) override;
    void RemoveClass(TGlyphClass* aClass) override;
    // The first rule's input length; "GetContextInputCount: No input items!" without one.
    int32_t GetContextInputCount() const override;
    int32_t GetItemCount() const override { return fItems->Count(); }
    int32_t GetFullItemCount() const override { return fItems->Count(); }
    int32_t GetMaxContext() const override { return 1; }
    // Another subtable under a lookup of the same kind with matching rules in order.
    bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
    void AutoClass() override;
    void DeleteMarkedGlyphs() override;
    bool GetInputClass(int32_t aIndex, TGlyphClass& aClass) override;
    void RemoveInvalidItems() override;
    void ReferenceClasses(bool aIncludeSingle) override;
    void RemoveMarkedItems() override { fItems->RemoveMarkedItems(); }
    // Cuts the rules from the first at which the estimated size passes 65000 bytes into a
    // new subtable right after this one.
    void SplitForSave() override;
    void PrepareForFontSave() override;
    // Numbers the rules and sorts them; duplicates are marked, not deleted.
    void SortItems() override;
    void BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass) override;

    // Replaces the rule at aIndex by per-glyph rules (in reverse order until the next
    // sort); kinds that cannot break a rule leave it.
    virtual void BreakItem(int32_t aIndex);
    // Folds runs of rules into class rules (single substitution).
    virtual void MergeRuns() {}

protected:
    // The rule list as the readers fill it.
    TGSUBSimpleList& Rules() const { return *fItems; }
    // A new rule of the feature set with the classes, appended.
    TGSUBSimpleItem* AddRule(std::initializer_list<TGlyphClass*> aInput, std::initializer_list<TGlyphClass*> aOutput);

private:
    std::unique_ptr<TGSUBSimpleList> fItems;
};

// One glyph-to-glyph pair of a single substitution.
struct TFlatListItem {
    TGlyphContainer* Left = nullptr;
    TGlyphContainer* Right = nullptr;
};

class TFlatItemList {
public:
    // Appends the pair unless a pair with the same Left is there (the first wins).
    void AddUnique(TGlyphContainer* aLeft, TGlyphContainer* aRight);
    // By the glyph index of Left, ascending.
    void SortByGlyphId();
    void Clear()
    {
        fItems.clear();
        fLefts.clear();
    }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    const TFlatListItem& Items(int32_t aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

private:
    std::vector<TFlatListItem> fItems;
    // The Left glyphs listed, so that a subtable of n glyphs is flattened in n steps.
    std::unordered_set<const TGlyphContainer*> fLefts;
};

// --- reading a subtable's bytes ---

// What a subtable reader has at hand: a raising cursor over the bytes from the subtable's
// start to the end of the table, and the work budget of the table's reading (every glyph
// id read spends one operation; a subtable that would make more than is left raises
// EOTLFTableReaderException "... holds too many glyphs").
class TGSUBSubTableBytes {
public:
    TGSUBSubTableBytes(TByteCursor& aCursor, TWorkBudget& aBudget, const char* aWhat);
    TByteCursor& Cursor() { return fCursor; }
    TWorkBudget& Budget() { return fBudget; }
    // The Coverage table at the offset from the subtable's start.
    void LoadCoverage(uint16_t aOffset, TOpenTypeCoverageTable& aCoverage);
    // The cursor over the bytes from the offset on.
    TByteCursor At(int64_t aOffset) const { return fCursor.From(aOffset); }
    // Spends aCount glyphs.
    void Spend(int64_t aCount);
    // Format 1 of the multiple, alternate and ligature subtables: the format word
    // (another raises aFormatError), the Coverage, and one offset per covered glyph (a
    // count that differs from the coverage raises aCountError).
    void ReadCoveredOffsets(const char* aFormatError, const char* aCountError, TOpenTypeCoverageTable& aCoverage,
                            std::vector<int64_t>& aOffsets);
    // The glyph array at the offset from the subtable's start: a 16-bit count, the ids.
    std::vector<uint16_t> ReadGlyphArray(int64_t aOffset);

private:
    TByteCursor& fCursor;
    TWorkBudget& fBudget;
    const char* fWhat;
};

// Runs aRead over the subtable at the stream's position (EReadError "<aWhat> ends before
// its %1 bytes" for missing bytes), in the read context the stream carries; the stream
// moves past what the reader took.
template <typename F>
void ReadGSUBSubTable(TOpenTypeFeatureFontStream& aStream, const TShortReadReport& aReport, const char* aWhat, F&& aRead)
{
    TPartReadContext context(aStream.ReadContext(), aStream);
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& aCursor) {
            TGSUBSubTableBytes bytes(aCursor, context->Budget(), aWhat);
            aRead(bytes);
        },
        aReport);
}

// --- writing ---

// Queues a table of 16-bit offsets to the finished tables (a LigatureSet and its Ligature
// tables) for the 16-bit offset field at aPosition; equal tables of offsets are shared.
// Answers the placeholder the field holds until the optimizer places the table.
uint32_t QueueTableOfOffsets(TStream& aStream, TTableOptimizer& aOptimizer, int64_t aPosition,
                             const std::vector<QByteArray>& aTables);

} // namespace vellumite
