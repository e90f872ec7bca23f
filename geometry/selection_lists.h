#pragma once
// Index lists of selected or reported outline objects: element indexes, contour indexes,
// (element, point) pairs and anchor keys. They serve as the editing selection of a layer
// and as result lists of checks and visitors. They know nothing of outlines: no index
// is checked against one.

#include <functional>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/stream_helper.h"
#include "platform/streams.h"

namespace vellumite {

struct TElementSelectionItem {
    int32_t ElementIndex = 0;
    bool operator==(const TElementSelectionItem&) const = default;
};

struct TContourSelectionItem {
    int32_t ContourIndex = 0;
    bool operator==(const TContourSelectionItem&) const = default;
};

struct TPointSelectionItem {
    int32_t ElementIndex = 0;
    int32_t PointIndex = 0;
    bool operator==(const TPointSelectionItem&) const = default;
};

struct TAnchorSelectionItem {
    int32_t AnchorClassIndex = 0;
    bool Mark = false;
    int32_t ComponentIndex = 0;
    bool operator==(const TAnchorSelectionItem&) const = default;
};

enum class TSelectionNotification { snAdded, snRemoved };
using enum TSelectionNotification;

// The shared body of the four lists: an owning, ordered list of items keyed by all
// their fields, reporting every insertion and removal to one subscriber.
template <typename Item>
class TSelectionList {
public:
    using TItem = Item;
    // Called once per item inserted or removed (clearing n items calls it n times).
    std::function<void(const Item&, TSelectionNotification)> OnNotify;

    virtual ~TSelectionList() = default;

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raises the list's argument-out-of-range error for a bad position.
    Item& Items(int32_t aIndex);
    const Item& Items(int32_t aIndex) const;
    const Item& operator[](int32_t aIndex) const { return Items(aIndex); }

    // Position of the first item with the key, -1 when none.
    int32_t IndexOfSelection(const Item& aKey) const;
    // Appends the key unless it is present.
    void AddSelectionItem(const Item& aKey);
    // Deletes the first item with the key, if any.
    void RemoveSelectionItem(const Item& aKey);
    // Deletes the key when present, else appends it.
    void ToggleSelectionItem(const Item& aKey);
    // Position of the first own item whose key exists in the other list, -1 when none.
    int32_t FindFirst(const TSelectionList& aOther) const;
    void Delete(int32_t aIndex);
    void Clear();

protected:
    // Copies another list of the same class by writing it into a memory stream and
    // reading that back, so a list's mode comes along.
    template <typename List>
    static void AssignThroughStream(List& aTarget, const List& aSource) {
        if (&aTarget == &aSource) return;
        TMemoryStream stream;
        aSource.SaveToStream(stream);
        stream.SetPosition(0);
        aTarget.LoadFromStream(stream);
    }
    void InsertItem(int32_t aIndex, const Item& aItem);
    void Notify(const Item& aItem, TSelectionNotification aAction) {
        if (OnNotify) OnNotify(aItem, aAction);
    }
    std::vector<std::unique_ptr<Item>> fItems;
};

class TElementSelection;

class TPointSelection : public TSelectionList<TPointSelectionItem> {
public:
    TPointSelectionMode PointSelectionMode() const { return fPointSelectionMode; }
    void SetPointSelectionMode(TPointSelectionMode aValue) { fPointSelectionMode = aValue; }

    bool PointSelectionExists(int32_t aElementIndex, int32_t aPointIndex) const;
    void AddSelection(int32_t aElementIndex, int32_t aPointIndex);
    // Removes the key when present, then inserts it at the front.
    void AddFirstSelection(int32_t aElementIndex, int32_t aPointIndex);
    void RemoveSelection(int32_t aElementIndex, int32_t aPointIndex);
    void ToggleSelection(int32_t aElementIndex, int32_t aPointIndex);
    // By ElementIndex, then PointIndex.
    void SortByIndex();
    // A point was inserted at aPointIndex of the element: later items move up by one.
    void PointInserted(int32_t aElementIndex, int32_t aPointIndex);
    // Keeps the item with the lowest point index of each element.
    void RestrictOnePerElement();
    void Assign(const TPointSelection& aSource) { AssignThroughStream(*this, aSource); }
    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);

private:
    TPointSelectionMode fPointSelectionMode = psmMove;
};

class TElementSelection : public TSelectionList<TElementSelectionItem> {
public:
    bool SelectionExists(int32_t aElementIndex) const;
    void AddSelection(int32_t aElementIndex);
    // Removes the key when present, then inserts it at the front.
    void AddFirstSelection(int32_t aElementIndex);
    void RemoveSelection(int32_t aElementIndex);
    void ToggleSelection(int32_t aElementIndex);
    void SortByIndex();
    // Clears, then adds the element of every point item (each element once, first seen first).
    void FromPoints(const TPointSelection& aPoints);
    void Assign(const TElementSelection& aSource) { AssignThroughStream(*this, aSource); }
    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);
};

class TContourSelection : public TSelectionList<TContourSelectionItem> {
public:
    TContourSelectionMode ContourSelectionMode() const { return fContourSelectionMode; }
    void SetContourSelectionMode(TContourSelectionMode aValue) { fContourSelectionMode = aValue; }

    bool ContourSelectionExists(int32_t aContourIndex) const;
    void AddSelection(int32_t aContourIndex);
    // Inserts the key at the front only when it is absent; a present key keeps its place.
    void AddFirstSelection(int32_t aContourIndex);
    void RemoveSelection(int32_t aContourIndex);
    void ToggleSelection(int32_t aContourIndex);
    void SortByIndex();
    void Assign(const TContourSelection& aSource) { AssignThroughStream(*this, aSource); }
    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);

private:
    TContourSelectionMode fContourSelectionMode = csmResize;
};

class TAnchorSelection : public TSelectionList<TAnchorSelectionItem> {
public:
    bool AnchorSelectionExists(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex) const;
    void AddSelection(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex);
    void RemoveSelection(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex);
    void ToggleSelection(int32_t aAnchorClassIndex, bool aMark, int32_t aComponentIndex);
    // By AnchorClassIndex, then Mark (false first), then ComponentIndex.
    void SortByIndex();
    // Same count and, after sorting both lists, the same items.
    bool EqualAnchorSelection(TAnchorSelection& aOther);
    void Assign(const TAnchorSelection& aSource) { AssignThroughStream(*this, aSource); }
    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);
};

} // namespace vellumite
