/*
 * Keeps ordered lists of selection keys, reports changes to them and stores them in streams. The
 * named classes wrap their index arguments into an item and pass it to the shared template, where
 * InsertItem and Delete are the two places that change membership and notify. Sorting and
 * PointInserted change order or indexes silently. Saving and loading mirror each other field by
 * field, and Assign in the header copies through both, so a record layout must be changed on both
 * sides at once.
 */
#include "geometry/selection_lists.h"

#include <algorithm>
#include <tuple>

#include "platform/format.h"

namespace vellumite {

namespace {

// A stored count must fit the bytes that are left: each item takes itemSize bytes.
void CheckRecordCount(TStream& aStream, int32_t aCount, int64_t aItemSize) {
    // Refuses a bad count before the loader's loop starts, so a damaged record cannot half fill
    // the list first. With 8-byte items a count of 3 needs 24 bytes and fails if 20 are left; the
    // product is formed in 64 bits because a large count would overflow 32.
    const int64_t left = aStream.Size() - aStream.Position();
    if (aCount < 0 || int64_t(aCount) * aItemSize > left)
        throw EReadError(Format("Selection record holds %d items but only %d bytes follow",
                                {aCount, static_cast<long long>(left)}));
}

// aLast is the highest mode number accepted. The check takes the enum values to run from 0 without
// gaps, and a mode added behind the last one is refused until the caller's bound moves.
uint8_t ReadModeByte(TStream& aStream, uint8_t aLast) {
    TStreamHelper helper(aStream);
    const uint8_t mode = helper.ReadByte();
    if (mode > aLast) throw EReadError(Format("Invalid selection mode %d", {int(mode)}));
    return mode;
}

} // namespace

template <typename Item>
Item& TSelectionList<Item>::Items(int32_t aIndex) {
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException("Argument out of range");
    return *fItems[aIndex];
}

template <typename Item>
const Item& TSelectionList<Item>::Items(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException("Argument out of range");
    return *fItems[aIndex];
}

template <typename Item>
int32_t TSelectionList<Item>::IndexOfSelection(const Item& aKey) const {
    // A linear search, so filling a list with n different keys through AddSelectionItem costs in
    // the order of n squared comparisons.
    for (int32_t i = 0; i < Count(); ++i)
        if (*fItems[i] == aKey) return i;
    return -1;
}

template <typename Item>
void TSelectionList<Item>::InsertItem(int32_t aIndex, const Item& aItem) {
    // aIndex is not checked here and must lie in 0 to Count(). Nor are duplicates:
    // AddSelectionItem looks for the key first, while the loaders come straight here and keep a
    // repeated key.
    fItems.insert(fItems.begin() + aIndex, std::make_unique<Item>(aItem));
    // Sent after the insertion, so a subscriber already finds the item in the list.
    Notify(aItem, snAdded);
}

template <typename Item>
void TSelectionList<Item>::AddSelectionItem(const Item& aKey) {
    if (IndexOfSelection(aKey) < 0) InsertItem(Count(), aKey);
}

template <typename Item>
void TSelectionList<Item>::RemoveSelectionItem(const Item& aKey) {
    const int32_t i = IndexOfSelection(aKey);
    if (i >= 0) Delete(i);
}

template <typename Item>
void TSelectionList<Item>::ToggleSelectionItem(const Item& aKey) {
    const int32_t i = IndexOfSelection(aKey);
    if (i >= 0) Delete(i);
    else InsertItem(Count(), aKey);
}

template <typename Item>
int32_t TSelectionList<Item>::FindFirst(const TSelectionList& aOther) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (aOther.IndexOfSelection(*fItems[i]) >= 0) return i;
    return -1;
}

template <typename Item>
void TSelectionList<Item>::Delete(int32_t aIndex) {
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException("Argument out of range");
    // Held until the end of the method: the subscriber is told after the item has left the list,
    // and the reference it gets must still be alive then.
    std::unique_ptr<Item> item = std::move(fItems[aIndex]);
    fItems.erase(fItems.begin() + aIndex);
    Notify(*item, snRemoved);
}

// Goes through Delete item by item so that each removal is reported; starting at the end spares
// shifting the rest.
template <typename Item>
void TSelectionList<Item>::Clear() {
    while (!fItems.empty()) Delete(Count() - 1);
}

// The template bodies live in this .cpp, so other files can link only against the item types
// instantiated here; a new item type needs its own line.
template class TSelectionList<TElementSelectionItem>;
template class TSelectionList<TContourSelectionItem>;
template class TSelectionList<TPointSelectionItem>;
template class TSelectionList<TAnchorSelectionItem>;

// --- points ---

bool TPointSelection::PointSelectionExists(int32_t aElementIndex, int32_t aPointIndex) const {
    return IndexOfSelection({aElementIndex, aPointIndex}) >= 0;
}

void TPointSelection::AddSelection(int32_t aElementIndex, int32_t aPointIndex) {
    AddSelectionItem({aElementIndex, aPointIndex});
}

void TPointSelection::AddFirstSelection(int32_t aElementIndex, int32_t aPointIndex) {
    // For a key already in the list, subscribers see snRemoved and then snAdded, even if it was at
    // the front.
    RemoveSelectionItem({aElementIndex, aPointIndex});
    InsertItem(0, {aElementIndex, aPointIndex});
}

void TPointSelection::RemoveSelection(int32_t aElementIndex, int32_t aPointIndex) {
    RemoveSelectionItem({aElementIndex, aPointIndex});
}

void TPointSelection::ToggleSelection(int32_t aElementIndex, int32_t aPointIndex) {
    ToggleSelectionItem({aElementIndex, aPointIndex});
}

// Only the owning pointers are moved, so the items keep their addresses and no notification is
// sent.
void TPointSelection::SortByIndex() {
    std::sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
        return std::tie(a->ElementIndex, a->PointIndex) < std::tie(b->ElementIndex, b->PointIndex);
    });
}

void TPointSelection::PointInserted(int32_t aElementIndex, int32_t aPointIndex) {
    // The point formerly at aPointIndex moves up too, hence >=. After an insertion at 3, index 2
    // stays, 3 becomes 4 and 5 becomes 6.
    for (auto& item : fItems)
        if (item->ElementIndex == aElementIndex && item->PointIndex >= aPointIndex) ++item->PointIndex;
}

void TPointSelection::RestrictOnePerElement() {
    if (Count() < 2) return;
    SortByIndex();
    // After sorting, items of one element are neighbours with the lowest point first. Going
    // backwards, a deletion leaves the positions still to be visited unchanged: (1,2), (1,5),
    // (2,0) loses only (1,5).
    for (int32_t i = Count() - 1; i >= 1; --i)
        if (fItems[i]->ElementIndex == fItems[i - 1]->ElementIndex) Delete(i);
}

void TPointSelection::SaveToStream(TStream& aStream) const {
    TStreamHelper helper(aStream);
    helper.WriteByte(static_cast<uint8_t>(fPointSelectionMode));
    helper.WriteInteger(Count());
    for (const auto& item : fItems) {
        helper.WriteInteger(item->ElementIndex);
        helper.WriteInteger(item->PointIndex);
    }
}

void TPointSelection::LoadFromStream(TStream& aStream) {
    TStreamHelper helper(aStream);
    // The old items are gone before anything is read, so a refused mode or count leaves an empty
    // list. A refused mode byte also leaves the former mode in force.
    Clear();
    fPointSelectionMode = static_cast<TPointSelectionMode>(ReadModeByte(aStream, uint8_t(psmRotateAndSkew)));
    const int32_t count = helper.ReadInteger();
    // An item is stored as two 4-byte integers.
    CheckRecordCount(aStream, count, 8);
    for (int32_t i = 0; i < count; ++i) {
        TPointSelectionItem item;
        item.ElementIndex = helper.ReadInteger();
        item.PointIndex = helper.ReadInteger();
        InsertItem(Count(), item);
    }
}

// --- elements ---

bool TElementSelection::SelectionExists(int32_t aElementIndex) const {
    return IndexOfSelection({aElementIndex}) >= 0;
}

void TElementSelection::AddSelection(int32_t aElementIndex) { AddSelectionItem({aElementIndex}); }

void TElementSelection::AddFirstSelection(int32_t aElementIndex) {
    RemoveSelectionItem({aElementIndex});
    InsertItem(0, {aElementIndex});
}

void TElementSelection::RemoveSelection(int32_t aElementIndex) { RemoveSelectionItem({aElementIndex}); }

void TElementSelection::ToggleSelection(int32_t aElementIndex) { ToggleSelectionItem({aElementIndex}); }

void TElementSelection::SortByIndex() {
    std::sort(fItems.begin(), fItems.end(),
              [](const auto& a, const auto& b) { return a->ElementIndex < b->ElementIndex; });
}

void TElementSelection::FromPoints(const TPointSelection& aPoints) {
    Clear();
    for (int32_t i = 0; i < aPoints.Count(); ++i) AddSelection(aPoints[i].ElementIndex);
}

void TElementSelection::SaveToStream(TStream& aStream) const {
    TStreamHelper helper(aStream);
    helper.WriteInteger(Count());
    for (const auto& item : fItems) helper.WriteInteger(item->ElementIndex);
}

void TElementSelection::LoadFromStream(TStream& aStream) {
    TStreamHelper helper(aStream);
    Clear();
    const int32_t count = helper.ReadInteger();
    CheckRecordCount(aStream, count, 4);
    for (int32_t i = 0; i < count; ++i) InsertItem(Count(), {helper.ReadInteger()});
}

// --- contours ---

bool TContourSelection::ContourSelectionExists(int32_t aContourIndex) const {
    return IndexOfSelection({aContourIndex}) >= 0;
}

void TContourSelection::AddSelection(int32_t aContourIndex) { AddSelectionItem({aContourIndex}); }

void TContourSelection::AddFirstSelection(int32_t aContourIndex) {
    // An index already present causes no change and no notification, unlike in the point and
    // element lists.
    if (!ContourSelectionExists(aContourIndex)) InsertItem(0, {aContourIndex});
}

void TContourSelection::RemoveSelection(int32_t aContourIndex) { RemoveSelectionItem({aContourIndex}); }

void TContourSelection::ToggleSelection(int32_t aContourIndex) { ToggleSelectionItem({aContourIndex}); }

void TContourSelection::SortByIndex() {
    std::sort(fItems.begin(), fItems.end(),
              [](const auto& a, const auto& b) { return a->ContourIndex < b->ContourIndex; });
}

void TContourSelection::SaveToStream(TStream& aStream) const {
    TStreamHelper helper(aStream);
    helper.WriteByte(static_cast<uint8_t>(fContourSelectionMode));
    helper.WriteInteger(Count());
    for (const auto& item : fItems) helper.WriteInteger(item->ContourIndex);
}

void TContourSelection::LoadFromStream(TStream& aStream) {
    TStreamHelper helper(aStream);
    Clear();
    fContourSelectionMode =
        static_cast<TContourSelectionMode>(ReadModeByte(aStream, uint8_t(csmRotateAndSkew)));
    const int32_t count = helper.ReadInteger();
    CheckRecordCount(aStream, count, 4);
    for (int32_t i = 0; i < count; ++i) InsertItem(Count(), {helper.ReadInteger()});
}

// --- anchors ---

bool TAnchorSelection::AnchorSelectionExists(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex) const {
    return IndexOfSelection({aAnchorClassIndex, aMark, aComponentIndex}) >= 0;
}

void TAnchorSelection::AddSelection(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex) {
    AddSelectionItem({aAnchorClassIndex, aMark, aComponentIndex});
}

void TAnchorSelection::RemoveSelection(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex) {
    RemoveSelectionItem({aAnchorClassIndex, aMark, aComponentIndex});
}

void TAnchorSelection::ToggleSelection(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex) {
    ToggleSelectionItem({aAnchorClassIndex, aMark, aComponentIndex});
}

void TAnchorSelection::SortByIndex() {
    std::sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
        return std::tie(a->AnchorClassIndex, a->Mark, a->ComponentIndex) <
               std::tie(b->AnchorClassIndex, b->Mark, b->ComponentIndex);
    });
}

// Sorting lets the comparison go position by position, but it leaves both lists reordered, which
// is why aOther is not const. Differing counts return before that and leave the order alone.
bool TAnchorSelection::EqualAnchorSelection(TAnchorSelection& aOther) {
    if (Count() != aOther.Count()) return false;
    SortByIndex();
    aOther.SortByIndex();
    for (int32_t i = 0; i < Count(); ++i)
        if (!(*fItems[i] == *aOther.fItems[i])) return false;
    return true;
}

void TAnchorSelection::SaveToStream(TStream& aStream) const {
    TStreamHelper helper(aStream);
    helper.WriteInteger(Count());
    for (const auto& item : fItems) {
        helper.WriteInteger(item->AnchorClassIndex);
        helper.WriteByte(item->Mark ? 1 : 0);
        helper.WriteInteger(item->ComponentIndex);
    }
}

void TAnchorSelection::LoadFromStream(TStream& aStream) {
    TStreamHelper helper(aStream);
    Clear();
    const int32_t count = helper.ReadInteger();
    // 9 bytes: class index 4, mark 1, component index 4.
    CheckRecordCount(aStream, count, 9);
    for (int32_t i = 0; i < count; ++i) {
        TAnchorSelectionItem item;
        item.AnchorClassIndex = helper.ReadInteger();
        // Any nonzero byte reads as a mark, though saving writes 1.
        item.Mark = helper.ReadByte() != 0;
        item.ComponentIndex = helper.ReadInteger();
        InsertItem(Count(), item);
    }
}

} // namespace vellumite
