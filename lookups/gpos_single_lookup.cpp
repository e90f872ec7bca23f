/*
 * Holds the items of a single adjustment lookup, each pairing a glyph class with value layers per
 * master, and moves them between project streams, undo streams, font tables and other lookups.
 * Items live in one list per subtable, and code that edits this list while walking it mostly goes
 * from the end, so that positions still to be visited stay put. Before a font is written, classes
 * are broken up, items are stamped with their list position, sorted by glyph, and repeated ones
 * are dropped; only then do records and coverage run in the same order. The item index doubles as
 * that stamp and, when -1, as the mark for removal. Importing a master matches items by class
 * name, since the source has glyph and class objects of its own.
 */
#include "lookups/gpos_single_lookup.h"

#include <algorithm>
#include <map>
#include <vector>

#include "designspace/font_masters.h"
#include "font/font_container.h"
#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/work_budget.h"
#include "layout/feature_set.h"
#include "layout/feature_set_records.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "lookups/coverage_table.h"
#include "lookups/explorer_lookup_nodes.h"
#include "lookups/gpos_subtable_reading.h"
#include "lookups/subtable_heads.h"

namespace vellumite {

namespace {

// An item without a class counts as not marked, so such items survive DeleteMarkedGlyphs and are
// dropped by RemoveInvalidItems instead.
bool MarkedForDeletion(const TGlyphClass* aClass)
{
    return aClass && aClass->Flags().Contains(kgfMarkedForDeletion);
}

} // namespace

// --- TGPOSSingle --------------------------------------------------------------------

TGPOSSingle::TGPOSSingle(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aGlyphClass)
    : TAbstractFeatureSetObject(aFeatureSet), fGlyphClass(aGlyphClass),
      fLayers(std::make_unique<TGPOSValueLayers>(aFeatureSet))
{
}

TGPOSSingle::~TGPOSSingle() = default;

// Reads the first layer's value only; values at further masters have to be fetched through
// Layers(). With no layers the result is a default-constructed value.
TOTGPOSValue TGPOSSingle::Value() const
{
    return fLayers->IsEmpty() ? TOTGPOSValue() : fLayers->Items(0)->Value();
}

// Classes are compared by Matches, not by pointer, so items from different feature sets can be
// equal. When either class is null, both must be null, and the layers still have to match.
bool TGPOSSingle::Matches(const TGPOSSingle& aOther) const
{
    // The values at every master count: two lookups that differ only in their deltas are
    // not one.
    if (!fGlyphClass || !aOther.fGlyphClass) return fGlyphClass == aOther.fGlyphClass && fLayers->Matches(*aOther.fLayers);
    return fGlyphClass->Matches(*aOther.fGlyphClass) && fLayers->Matches(*aOther.fLayers);
}

void TGPOSSingle::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    // The class is stored as an id and looked up right here, so the feature set's glyph classes
    // must already be loaded when items are read.
    fGlyphClass = FeatureSet()->GlyphClasses().GetItem(helper.ReadInteger());
    // The feature set's version picks the layer format: 10 reads the ZX13 form into emptied
    // layers, 11 reads the ZX14 form. Saving writes the ZX14 form only.
    if (FeatureSet()->Version() >= 11)
        fLayers->LoadFromStreamZX14(aStream);
    else {
        fLayers->Clear();
        fLayers->LoadFromStreamZX13(aStream);
    }
}

void TGPOSSingle::SaveToProjectStream(TStream& aStream) const
{
    // An item without a class writes -1 in place of an id, which keeps the record layout the same
    // for both cases.
    TStreamHelper(aStream).WriteInteger(fGlyphClass ? fGlyphClass->Id234() : -1);
    fLayers->SaveToStreamZX14(aStream);
}

// --- TGPOSSingleList ----------------------------------------------------------------

TGPOSSingle* TGPOSSingleList::AddItem(TGlyphClass* aClass)
{
    return Items(Add(std::make_unique<TGPOSSingle>(fFeatureSet, aClass)));
}

// Compares by class content and returns the first match in list order, or null. The pointer stays
// owned by the list, so deleting the item invalidates it.
TGPOSSingle* TGPOSSingleList::FindSingle(const TGlyphClass& aClass) const
{
    for (const auto& item : *this)
        if (item->GlyphClass() && item->GlyphClass()->Matches(aClass)) return item.get();
    return nullptr;
}

// Stamps every item with its present position. SortByGlyphIndex relies on these stamps to tell
// which of several items for one glyph came last, so this has to run before it, while the list is
// still in its original order.
void TGPOSSingleList::RebuildIds()
{
    for (int32_t i = 0; i < Count(); ++i) Items(i)->SetItemIndex(i);
}

// Orders the items by the primary glyph of their class and marks all but the last item of each
// glyph with index -1. Nothing is deleted here; RemoveMarkedItems does that. Items without a class
// sort as glyph -1, so they come first and form one run of their own.
void TGPOSSingleList::SortByGlyphIndex()
{
    std::vector<std::unique_ptr<TGPOSSingle>> items;
    items.reserve(static_cast<size_t>(Count()));
    while (Count() > 0) items.push_back(Extract(Count() - 1));
    // Taking items off the back avoids shifting the list but yields them backwards. The reversal
    // restores list order, which the stable sort then keeps for items equal in both glyph and
    // stamp.
    std::reverse(items.begin(), items.end());
    const auto glyphOf = [](const std::unique_ptr<TGPOSSingle>& aItem) {
        return aItem->GlyphClass() ? aItem->GlyphClass()->PrimaryGlyphIndex() : -1;
    };
    // Marked items first, then by stamp: the last unmarked item of a glyph ends last.
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
        const int32_t ga = glyphOf(a), gb = glyphOf(b);
        if (ga != gb) return ga < gb;
        return a->ItemIndex() < b->ItemIndex();
    });
    // Walks the runs of equal glyph from the back. With (glyph 5, stamp 0), (3, 1), (5, 2) the
    // sort gives (3, 1), (5, 0), (5, 2); the run of glyph 5 marks stamp 0 as -1 and keeps stamp 2,
    // so the later item wins. A run of one item marks nothing.
    for (size_t end = items.size(); end > 0;) {
        size_t begin = end - 1;
        while (begin > 0 && glyphOf(items[begin - 1]) == glyphOf(items[end - 1])) --begin;
        // items[end - 1] holds the largest stamp of the run; every other item is marked.
        for (size_t i = begin; i + 1 < end; ++i) items[i]->SetItemIndex(-1);
        end = begin;
    }
    for (auto& item : items) Add(std::move(item));
}

// Decides whether one value record can serve the whole subtable. An empty list answers false,
// which matters to SaveToFontStream: it reads item 0 as soon as this is true.
bool TGPOSSingleList::AllValuesEqual() const
{
    if (Count() == 1) return true;
    if (IsEmpty()) return false;
    // One record stands for all only when every item's record is the same, the values
    // at the other masters (the deltas of a variable font) included.
    const TGPOSValueLayers& first = Items(0)->Layers();
    for (const auto& item : *this)
        if (!item->Layers().Matches(first)) return false;
    return true;
}

// Glyphs are added in item order and, within a class, in class order. A class of several glyphs
// adds several entries for one item, so coverage and items correspond one to one only when each
// item holds a single glyph.
void TGPOSSingleList::BuildCoverage(TOpenTypeCoverageTable& aCoverage) const
{
    for (const auto& item : *this)
        if (item->GlyphClass())
            for (const TGlyphContainer* glyph : item->GlyphClass()->Glyphs()) aCoverage.Add(glyph->GlyphIndex());
}

void TGPOSSingleList::LoadFromProjectStream(TStream& aStream)
{
    Clear();
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(8);
    for (int32_t i = 0; i < count; ++i) AddItem(nullptr)->LoadFromProjectStream(aStream);
}

void TGPOSSingleList::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper(aStream).WriteInteger(Count());
    for (const auto& item : *this) item->SaveToProjectStream(aStream);
}

// --- TGPOSSingleLookupSub -----------------------------------------------------------

TGPOSSingleLookupSub::TGPOSSingleLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
    : TAbstractGPOSLookupSub(aFeatureSet, aParent), fItems(std::make_unique<TGPOSSingleList>(aFeatureSet))
{
}

TGPOSSingleLookupSub::~TGPOSSingleLookupSub() = default;

// The records of a subtable share one format, so the result is the union of what the items need.
// If one item needs 0x0001 (x placement) and another 0x0004 (x advance), the format is 0x0005 and
// both records carry both fields.
uint16_t TGPOSSingleLookupSub::GetValueFormats() const
{
    uint16_t format = 0;
    for (const auto& item : *fItems) format |= item->Layers().GetValueFormats();
    return format;
}

// Gives the number of records of this format that one subtable may hold. For a record of 8 bytes
// that is 65515 / 8 = 8189, for 4 bytes 16378. An empty record has size 0 and takes the fixed
// limit, which also avoids dividing by zero.
int32_t TGPOSSingleLookupSub::Capacity(uint16_t aValueFormat)
{
    const int32_t size = ValueRecordSize(aValueFormat);
    return size > 0 ? 65515 / size : 65535;
}

template <class TPredicate> void TGPOSSingleLookupSub::DeleteItems(TPredicate aDrop)
{
    // Runs from the end because a deletion shifts the items after it; going upwards would skip the
    // neighbour of each deleted item.
    for (int32_t i = fItems->Count() - 1; i >= 0; --i)
        if (aDrop(*fItems->Items(i))) fItems->Delete(i);
}

void TGPOSSingleLookupSub::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetLookupSub::LoadFromProjectStreamZX13(aStream);
    fItems->LoadFromProjectStream(aStream);
}

void TGPOSSingleLookupSub::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetLookupSub::SaveToProjectStreamZX14(aStream);
    fItems->SaveToProjectStream(aStream);
}

// Writes the items whose class is marked for deletion, each with its list position. It must run
// before DeleteMarkedGlyphs, which applies the same test and removes them. The count is known only
// after the scan, so the callback returns it.
void TGPOSSingleLookupSub::SaveToUndoStream(TStream& aStream) const
{
    WriteCountedRecords(aStream, [&](TStreamHelper& aHelper) {
        int32_t count = 0;
        for (int32_t i = 0; i < fItems->Count(); ++i) {
            const TGPOSSingle* item = fItems->Items(i);
            if (!MarkedForDeletion(item->GlyphClass())) continue;
            aHelper.WriteInteger(i);
            item->SaveToProjectStream(aStream);
            ++count;
        }
        return count;
    });
}

void TGPOSSingleLookupSub::LoadFromUndoStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(8);
    // Positions were written in ascending order and refer to the full list, so inserting in the
    // same order makes each one right when its turn comes. If items 1 and 3 of five were removed,
    // inserting at 1 and then at 3 restores the old order.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = helper.ReadInteger();
        // A position equal to the count is valid and appends the item at the end.
        if (position < 0 || position > fItems->Count())
            RaiseError(QStringLiteral("Undo/Redo stream error: Single index out of bounds (%d)"), {position});
        auto item = std::make_unique<TGPOSSingle>(FeatureSet(), nullptr);
        item->LoadFromProjectStream(aStream);
        fItems->Insert(position, std::move(item));
    }
}

// Records the items that have a master marked for deletion. The leading byte is 1 when all their
// masters are marked, in which case DeleteMaster ends up removing the item, and 0 when the item
// stays in the list with fewer layers.
void TGPOSSingleLookupSub::SaveToUndoStreamMasters(TStream& aStream) const
{
    WriteCountedRecords(aStream, [&](TStreamHelper& aHelper) {
        int32_t count = 0;
        for (int32_t i = 0; i < fItems->Count(); ++i) {
            const TGPOSSingle* item = fItems->Items(i);
            const TDeleteRange range = item->Layers().ContainsMasterMarkedForDeletion();
            if (range == drNone) continue;
            aHelper.WriteByte(range == drAll ? 1 : 0);
            aHelper.WriteInteger(i);
            item->SaveToProjectStream(aStream);
            ++count;
        }
        return count;
    });
}

void TGPOSSingleLookupSub::LoadFromUndoStreamMasters(TStream& aStream)
{
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(9);
    for (int32_t i = 0; i < count; ++i) {
        const bool whole = helper.ReadByte() == 1;
        const int32_t position = helper.ReadInteger();
        // An item to be reinserted may go one past the last position, whereas one that is to be
        // overwritten must exist. With three items, position 3 is accepted for the first kind and
        // rejected for the second.
        if (position < 0 || position > fItems->Count() - (whole ? 0 : 1))
            RaiseError(QStringLiteral("Undo/Redo stream error: Single index out of bounds (%d)"), {position});
        TGPOSSingle* item = nullptr;
        if (whole) {
            fItems->Insert(position, std::make_unique<TGPOSSingle>(FeatureSet(), nullptr));
        }
        // Both cases load into the item now at this position: either the empty one just inserted
        // or the surviving one, whose class and layers are replaced by the saved ones.
        item = fItems->Items(position);
        item->LoadFromProjectStream(aStream);
    }
}

void TGPOSSingleLookupSub::Clear()
{
    TAbstractFeatureSetLookupSub::Clear();
    fItems->Clear();
}

// The source must be a single adjustment subtable, as the cast is unchecked. Its classes are not
// shared: each is looked up through this feature set's own class list, and a null class stays
// null.
void TGPOSSingleLookupSub::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetLookupSub::AssignZX14(aSource);
    fItems->Clear();
    const auto& source = static_cast<const TGPOSSingleLookupSub&>(aSource);
    for (const auto& item : *source.fItems) {
        TGlyphClass* c = item->GlyphClass() ? FeatureSet()->GlyphClasses().GetClass(*item->GlyphClass()) : nullptr;
        fItems->AddItem(c)->Layers().Assign(item->Layers());
    }
}

// Format 1 holds one value record for all covered glyphs, format 2 one record per glyph in
// coverage order. Both become one item per glyph, appended to the items already present. An
// unknown format adds nothing.
void TGPOSSingleLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    TGPOSSubtableBytes bytes(aStream, aStream.Position());
    TByteCursor& table = bytes.Table();
    TWorkBudget& budget = bytes.Budget();
    TSinglePosHead head;
    ReadRecord(head, table);
    if (!head.Known()) return;
    const uint16_t coverageOffset = static_cast<uint16_t>(head.coverageOffset);
    const uint16_t valueFormat = head.valueFormat;
    TOpenTypeCoverageTable coverage(FeatureSet());
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    TFastGlyphIdScope fast(classes);
    if (head.format == 1) {
        TGPOSValueLayers scratch(FeatureSet());
        scratch.Clear();
        // A copy of the cursor goes to NoteUnheldDevices, so that table still stands at the start
        // of the record when ReadValueRecord reads it.
        TByteCursor record = table;
        NoteUnheldDevices(*FeatureSet(), record, bytes.Whole(), valueFormat);
        scratch.ReadValueRecord(table, bytes.Whole(), valueFormat, &budget);
        bytes.LoadCoverage(coverageOffset, coverage);
        for (int32_t i = 0; i < coverage.Count(); ++i) {
            // A single short record can fan out to as many items as the coverage lists, so each
            // copy is charged to the budget as well as the reading itself.
            if (!budget.Spend()) bytes.RaiseBudget();
            fItems->AddItem(classes.ForceByGlyphId(coverage[i]))->Layers().Assign(scratch);
        }
        return;
    }
    bytes.LoadCoverage(coverageOffset, coverage);
    // A damaged count: only the records both the coverage and the count name are read.
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(head.valueCount), coverage.Count());
    for (int32_t i = 0; i < count; ++i) {
        TGPOSSingle* item = fItems->AddItem(classes.ForceByGlyphId(coverage[i]));
        item->Layers().Clear();
        TByteCursor record = table;
        NoteUnheldDevices(*FeatureSet(), record, bytes.Whole(), valueFormat);
        item->Layers().ReadValueRecord(table, bytes.Whole(), valueFormat, &budget);
    }
}

// Writes format 1 when all items have equal layers, otherwise format 2. In format 2 the nth record
// belongs to the nth covered glyph, so PrepareForFontSave must have run first. An empty list goes
// out as format 2 with a count of 0. The optimizer is dereferenced and must not be null.
void TGPOSSingleLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    const int64_t start = aStream.Position();
    const uint16_t valueFormat = GetValueFormats();
    const bool single = fItems->AllValuesEqual();
    TOpenTypeCoverageTable coverage(FeatureSet());
    fItems->BuildCoverage(coverage);
    TSinglePosHead head;
    head.format = single ? 1 : 2;
    head.valueFormat = valueFormat;
    if (!single) head.valueCount = fItems->Count();
    // The coverage is stored before the head is written, so the position of its offset field is
    // computed from the subtable start. This is why start has to be taken before anything is
    // written to the stream.
    head.coverageOffset =
        aOptimizer->OptStoreCoverage(aStream, start + FieldPosition(head, head.coverageOffset), ofuint16, coverage);
    TStreamByteWriter w(aStream);
    WriteRecord(head, w);
    if (single) {
        WriteValueRecord(aStream, valueFormat, fItems->Items(0)->Layers(), *aOptimizer);
        return;
    }
    for (const auto& item : *fItems) WriteValueRecord(aStream, valueFormat, item->Layers(), *aOptimizer);
}

void TGPOSSingleLookupSub::ForceDefault(TFontMaster* aMaster)
{
    for (const auto& item : *fItems) item->Layers().ForceDefault(aMaster);
}

void TGPOSSingleLookupSub::ForceIntersections()
{
    for (const auto& item : *fItems) item->Layers().ForceIntersections();
}

void TGPOSSingleLookupSub::DeleteVarLayers()
{
    for (const auto& item : *fItems) item->Layers().DeleteVarLayers();
}

void TGPOSSingleLookupSub::DeleteMaster(TFontMaster* aMaster)
{
    for (int32_t i = fItems->Count() - 1; i >= 0; --i) {
        TGPOSSingle* item = fItems->Items(i);
        item->Layers().DeleteMaster(aMaster);
        // An item whose last layer went with the master has no value left to apply, so it is
        // removed with it.
        if (item->Layers().IsEmpty()) fItems->Delete(i);
    }
}

void TGPOSSingleLookupSub::Reinterpolate(TFontMaster* aMaster)
{
    for (const auto& item : *fItems) item->Layers().Reinterpolate(aMaster);
}

// Replaces each item of the class by one item per glyph, all with the old layers. The glyphs are
// inserted backwards at the same position: for A, B, C at position 2, C, B and A go in at 2 and
// end up as A, B, C at 2 to 4. The outer loop runs downwards and so does not meet the new items.
// An empty class leaves no item behind.
void TGPOSSingleLookupSub::BreakClass(TGlyphClass* aClass)
{
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    for (int32_t i = fItems->Count() - 1; i >= 0; --i) {
        if (fItems->Items(i)->GlyphClass() != aClass) continue;
        std::unique_ptr<TGPOSSingle> old = fItems->Extract(i);
        for (int32_t g = aClass->Count() - 1; g >= 0; --g) {
            auto single = std::make_unique<TGPOSSingle>(FeatureSet(), classes.ForceByGlyph(aClass->Glyphs().Items(g)));
            single->Layers().Assign(old->Layers());
            fItems->Insert(i, std::move(single));
        }
    }
}

void TGPOSSingleLookupSub::RemoveClass(TGlyphClass* aClass)
{
    DeleteItems([aClass](const TGPOSSingle& aItem) { return aItem.GlyphClass() == aClass; });
}

// Counts glyphs rather than items: a class of three glyphs counts as 3 and an item without a class
// as 0.
int32_t TGPOSSingleLookupSub::GetFullItemCount() const
{
    int32_t total = 0;
    for (const auto& item : *fItems)
        if (item->GlyphClass()) total += item->GlyphClass()->Count();
    return total;
}

bool TGPOSSingleLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const
{
    return ItemsMatch<TGPOSSingleLookupSub>(aOther, &TGPOSSingleLookupSub::Items);
}

// The order of the steps matters. Breaking the classes can create several items for one glyph, the
// stamps must be taken before the sort changes the order, and the removal needs the marks that the
// sort sets.
void TGPOSSingleLookupSub::SortAndDropRepeated()
{
    BreakReferencedClasses();
    fItems->RebuildIds();
    fItems->SortByGlyphIndex();
    RemoveMarkedItems();
}

// Merges single-glyph items that share a value into items with a generated class. Groups form over
// the four numbers of the default master's value, and the new items carry just that value.
void TGPOSSingleLookupSub::AutoClass()
{
    SortAndDropRepeated();
    // Items of equal default value, in list order (they ascend by glyph).
    std::map<std::array<int16_t, 4>, std::vector<int32_t>> groups;
    for (int32_t i = 0; i < fItems->Count(); ++i) {
        const TGPOSValueLayerMasterPrimary* layer = fItems->Items(i)->Layers().DefaultMaster();
        const TOTGPOSValue v = layer ? layer->Value() : TOTGPOSValue();
        groups[{v.XPlacement(), v.YPlacement(), v.XAdvance(), v.YAdvance()}].push_back(i);
    }
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    std::vector<bool> drop(static_cast<size_t>(fItems->Count()), false);
    std::vector<std::pair<int32_t, std::unique_ptr<TGPOSSingle>>> grouped;
    for (const auto& [value, members] : groups) {
        // A group of three or fewer items stays as it is; from four on, its members are replaced
        // by one class item.
        if (members.size() < 4) continue;
        auto c = std::make_unique<TGlyphClass>(FeatureSet(), gcsAuto);
        for (int32_t i : members) {
            c->AddByClass(*fItems->Items(i)->GlyphClass());
            drop[static_cast<size_t>(i)] = true;
        }
        TGlyphClass* target = nullptr;
        // The raw pointer is taken before c is moved away, since naming the class needs it
        // afterwards. It is used only when ForceByClass returns true; target is the class the item
        // refers to in either case.
        TGlyphClass* fresh = c.get();
        if (classes.ForceByClass(std::move(c), target)) classes.CreateUniqueAutoClassName(*fresh, QStringLiteral("SingleClass"));
        auto item = std::make_unique<TGPOSSingle>(FeatureSet(), target);
        item->Layers().Clear();
        item->Layers().ForceMaster(item->Layers().FontMasters()->DefaultMaster(), false)->Value().Assign(
            TOTGPOSValue(value[0], value[1], value[2], value[3]));
        item->SetItemIndex(fItems->Items(members.front())->ItemIndex());
        grouped.emplace_back(members.front(), std::move(item));
    }
    if (grouped.empty()) return;
    // Each insertion shifts what lies behind it, so the drop flags and the remaining positions
    // move along. With groups starting at 0 and 1, inserting at 0 turns the second position into
    // 2, which is where the old item 1 now stands.
    for (auto& [position, item] : grouped) {
        fItems->Insert(position, std::move(item));
        drop.insert(drop.begin() + position, false);
        for (auto& [later, unused] : grouped)
            if (later > position) ++later;
    }
    for (int32_t i = fItems->Count() - 1; i >= 0; --i)
        if (drop[static_cast<size_t>(i)]) fItems->Delete(i);
    fItems->SortByGlyphIndex();
}

void TGPOSSingleLookupSub::ClearValues()
{
    for (const auto& item : *fItems) item->Layers().ClearValues();
}

void TGPOSSingleLookupSub::DeleteMarkedGlyphs()
{
    TAbstractFeatureSetLookupSub::DeleteMarkedGlyphs();
    DeleteItems([](const TGPOSSingle& aItem) { return MarkedForDeletion(aItem.GlyphClass()); });
}

bool TGPOSSingleLookupSub::GetInputClass(int32_t, TGlyphClass& aClass)
{
    for (const auto& item : *fItems)
        if (item->GlyphClass()) aClass.AddByClass(*item->GlyphClass());
    return true;
}

void TGPOSSingleLookupSub::RemoveInvalidItems()
{
    TAbstractFeatureSetLookupSub::RemoveInvalidItems();
    DeleteItems([](const TGPOSSingle& aItem) { return aItem.GlyphClass() == nullptr; });
}

// Single-glyph classes are referenced only on request. Items sharing a class reference it once
// each.
void TGPOSSingleLookupSub::ReferenceClasses(bool aIncludeSingle)
{
    for (const auto& item : *fItems)
        if (item->GlyphClass() && (aIncludeSingle || !item->GlyphClass()->IsSingleClass()))
            item->GlyphClass()->Reference();
}

void TGPOSSingleLookupSub::RemoveMarkedItems()
{
    DeleteItems([](const TGPOSSingle& aItem) { return aItem.ItemIndex() == -1; });
}

void TGPOSSingleLookupSub::SortItems()
{
    fItems->RebuildIds();
    fItems->SortByGlyphIndex();
}

void TGPOSSingleLookupSub::PrepareForFontSave()
{
    BreakReferencedClasses();
    SortItems();
    RemoveMarkedItems();
}

// Moves the items beyond the capacity into a new subtable placed right after this one. Equal
// values need no split, since they are written as a single record. Of 20000 items at a capacity of
// 8189, this subtable keeps the first 8189 and the new one receives 11811.
void TGPOSSingleLookupSub::SplitForSave()
{
    if (fItems->AllValuesEqual() || !Parent()) return;
    const int32_t capacity = Capacity(GetValueFormats());
    if (fItems->Count() <= capacity) return;
    TFeatureSetLookupSubList& list = Parent()->SubTables();
    auto next = std::make_unique<TGPOSSingleLookupSub>(FeatureSet(), Parent());
    while (fItems->Count() > capacity) next->fItems->Add(fItems->Extract(capacity));
    // The pointer is kept because next is empty once the list has taken ownership.
    TGPOSSingleLookupSub* added = next.get();
    list.Insert(list.IndexOf(this) + 1, std::move(next));
    added->PrepareForFontSave();
}

// --- TGPOSSingleLookup --------------------------------------------------------------

void TGPOSSingleLookup::ImportMaster(TFontMaster* aMaster, const TAbstractFeatureSetLookup& aSource,
                                     TBaseLayer* aLayer)
{
    if (SubTables().IsEmpty()) return;
    if (!dynamic_cast<const TGPOSSingleLookup*>(&aSource))
        RaiseError(QStringLiteral("Invalid class type: \"%s\" is not a single adjustment lookup"), {aSource.Name()});
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    TFontMasters* masters = FeatureSet()->FontContainer()->FontMasters();
    TGPOSSingleLookupSub* target = nullptr;
    for (int32_t s = 0; s < aSource.SubTables().Count(); ++s) {
        // Source subtables are paired with own ones by position. When the source has more, target
        // stays at the last own subtable, which then takes the additional items. The early return
        // on an empty list guarantees that target is set in the first pass.
        if (s < SubTables().Count()) target = static_cast<TGPOSSingleLookupSub*>(SubTables().Items(s));
        const auto& source = static_cast<const TGPOSSingleLookupSub&>(*aSource.SubTables().Items(s));
        for (const auto& sourceItem : source.Items()) {
            const TGlyphClass* sourceClass = sourceItem->GlyphClass();
            if (!sourceClass) continue;
            TGPOSSingle* item = nullptr;
            // The search covers all own subtables, not just target, because an item may sit in a
            // different subtable than it does in the source. Names are compared because the class
            // objects belong to different feature sets.
            for (const auto& sub : SubTables()) {
                for (const auto& candidate : static_cast<TGPOSSingleLookupSub*>(sub.get())->Items())
                    if (candidate->GlyphClass() && candidate->GlyphClass()->Name() == sourceClass->Name()) {
                        item = candidate.get();
                        break;
                    }
                if (item) break;
            }
            if (!item) {
                TGlyphClass* c = nullptr;
                bool found = true;
                if (sourceClass->IsSingleClass()) {
                    // A single-glyph class is found through the name of its glyph. If that fails,
                    // the source item is skipped and the next one is tried.
                    found = sourceClass->Count() > 0 &&
                            classes.ForceByGlyphName(sourceClass->PrimaryGlyph()->Name(), c);
                } else {
                    c = classes.GetClassByName(sourceClass->Name());
                    if (!c) {
                        c = classes.ForceByName(sourceClass->Name());
                        for (const TGlyphContainer* g : sourceClass->Glyphs()) {
                            auto* own = static_cast<TGlyphContainer*>(
                                FeatureSet()->FontContainer()->GlyphByName(g->Name()));
                            if (own)
                                c->Glyphs().Add(own);
                            else
                                found = false;
                        }
                    }
                }
                if (!found) continue;
                c->SetName(sourceClass->Name());
                item = target->Items().AddItem(c);
                item->Layers().Clear();
                // A new item gets a layer for every master of this font first, so that it is
                // complete before the imported value is set for aMaster alone.
                for (const auto& master : *masters) item->Layers().ForceMaster(master.get(), false);
            }
            // The source's value is taken at the location of aLayer, so a variable source
            // contributes the value it has there. Existing items have only the layer of aMaster
            // overwritten.
            const auto instance = sourceItem->Layers().InstanceNeededEx(aLayer);
            item->Layers().ForceMaster(aMaster, false)->Value().Assign(instance->Layer()->Value());
        }
    }
}


// A glyph is matched by membership in the item's class, a class by identity. The two searches are
// independent, so an item that satisfies both gets two nodes.
void TGPOSSingleLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass)
{
    if (aGlyph)
        for (const auto& item : *fItems)
            if (item->GlyphClass() && item->GlyphClass()->Glyphs().IndexOf(aGlyph) >= 0)
                aGroup.AddNode<TOTLFExplorerGPOSSingle>()->fGPOSSingle = item.get();
    if (aGlyphClass)
        for (const auto& item : *fItems)
            if (item->GlyphClass() == aGlyphClass) aGroup.AddNode<TOTLFExplorerGPOSSingle>()->fGPOSSingle = item.get();
}

} // namespace vellumite
