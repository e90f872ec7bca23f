#pragma once
// The two shapes of every collection of the layout model, both bound to one feature
// set: TFeatureSetObjectList, which owns its items or not (the feature set's own lists
// of classes, lookups, features and scripts own them), and TFeatureSetReferenceList,
// which never owns them and stores them in records by id (the classes of a rule, the
// lookups of a feature, the features of a language system).
//
// Ownership shows at the call site: an owning list takes items with Add/Insert of a
// std::unique_ptr, a list that does not own them refers to items with AddReference/
// InsertReference; the wrong call raises EListError. Removing an item from an owning
// list frees it (Extract hands it over instead). AssignByRef turns any list into a view
// of another one: afterwards it owns nothing.
//
// Every change of a list's items moves the layout models' change stamp
// (TLayoutModelStamp), which tables derived from the model for shaping are kept by; a
// working list (SetWorkingList), which holds no part of a model, leaves it.
//
// T derives from TAbstractFeatureSetObject.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "fontdata/stream_helper.h"
#include "layout/feature_set_objects.h"
#include "layout/feature_set_records.h"
#include "layout/model_stamp.h"
#include "platform/exception.h"
#include "platform/strutils.h"

namespace vellumite {

template <class T>
class TFeatureSetObjectList : public TObjectEx {
public:
    TFeatureSetObjectList(TOpenTypeFeatureSet* aFeatureSet, bool aOwnsObjects)
        : fFeatureSet(aFeatureSet), fOwnsObjects(aOwnsObjects) {}
    ~TFeatureSetObjectList() override { FreeItems(); }
    TFeatureSetObjectList(const TFeatureSetObjectList&) = delete;
    TFeatureSetObjectList& operator=(const TFeatureSetObjectList&) = delete;

    TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }
    bool OwnsObjects() const { return fOwnsObjects; }
    // Items already held stay where they are; an owning list frees them with itself.
    void SetOwnsObjects(bool aValue) { fOwnsObjects = aValue; }

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
    // Raises EArgumentOutOfRangeException outside 0 .. Count - 1.
    T* Items(int32_t aIndex) const {
        CheckIndex(aIndex);
        return fItems[static_cast<size_t>(aIndex)];
    }
    T* operator[](int32_t aIndex) const { return Items(aIndex); }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }
    int32_t IndexOf(const T* aItem) const {
        const auto it = std::find(fItems.begin(), fItems.end(), aItem);
        return it == fItems.end() ? -1 : static_cast<int32_t>(it - fItems.begin());
    }
    bool Contains(const T* aItem) const { return IndexOf(aItem) >= 0; }

    // Owning lists: the list takes the item over.
    int32_t Add(std::unique_ptr<T> aItem) {
        Insert(Count(), std::move(aItem));
        return Count() - 1;
    }
    void Insert(int32_t aIndex, std::unique_ptr<T> aItem) {
        CheckOwning(true);
        InsertRaw(aIndex, aItem.get());
        aItem.release();
    }
    // Replaces the item at aIndex, freeing the one it held.
    void SetItem(int32_t aIndex, std::unique_ptr<T> aItem) {
        CheckOwning(true);
        CheckIndex(aIndex);
        ItemsChanged();
        T* old = fItems[static_cast<size_t>(aIndex)];
        ItemRemoved(old);
        fItems[static_cast<size_t>(aIndex)] = aItem.release();
        ItemAdded(fItems[static_cast<size_t>(aIndex)]);
        delete old;
    }
    // Lists that do not own their items: the list refers to the item.
    int32_t AddReference(T* aItem) {
        InsertReference(Count(), aItem);
        return Count() - 1;
    }
    void InsertReference(int32_t aIndex, T* aItem) {
        CheckOwning(false);
        InsertRaw(aIndex, aItem);
    }
    void SetReference(int32_t aIndex, T* aItem) {
        CheckOwning(false);
        CheckIndex(aIndex);
        ItemsChanged();
        ItemRemoved(fItems[static_cast<size_t>(aIndex)]);
        fItems[static_cast<size_t>(aIndex)] = aItem;
        ItemAdded(aItem);
    }

    // Removes the item at aIndex; an owning list frees it.
    void Delete(int32_t aIndex) {
        CheckIndex(aIndex);
        ItemsChanged();
        T* item = fItems[static_cast<size_t>(aIndex)];
        ItemRemoved(item);
        fItems.erase(fItems.begin() + aIndex);
        if (fOwnsObjects) delete item;
    }
    // Removes the first occurrence of the item (freed by an owning list); its former
    // index, -1 when the list does not hold it.
    int32_t Remove(const T* aItem) {
        const int32_t i = IndexOf(aItem);
        if (i >= 0) Delete(i);
        return i;
    }
    // Removes the item at aIndex without freeing it: an owning list hands it over, a
    // list that does not own it answers an empty pointer.
    std::unique_ptr<T> Extract(int32_t aIndex) {
        CheckIndex(aIndex);
        ItemsChanged();
        T* item = fItems[static_cast<size_t>(aIndex)];
        ItemRemoved(item);
        fItems.erase(fItems.begin() + aIndex);
        return std::unique_ptr<T>(fOwnsObjects ? item : nullptr);
    }
    // Empties the list, freeing the items an owning list holds, the last first.
    void Clear() {
        ItemsChanged();
        for (T* item : fItems) ItemRemoved(item);
        FreeItems();
    }
    void Exchange(int32_t aIndex1, int32_t aIndex2) {
        CheckIndex(aIndex1);
        CheckIndex(aIndex2);
        ItemsChanged();
        std::swap(fItems[static_cast<size_t>(aIndex1)], fItems[static_cast<size_t>(aIndex2)]);
    }
    void Move(int32_t aCurIndex, int32_t aNewIndex) {
        CheckIndex(aCurIndex);
        CheckIndex(aNewIndex);
        ItemsChanged();
        T* item = fItems[static_cast<size_t>(aCurIndex)];
        fItems.erase(fItems.begin() + aCurIndex);
        fItems.insert(fItems.begin() + aNewIndex, item);
    }
    // Orders the items by a three-way comparison (negative, 0, positive); items that
    // compare equal keep their order.
    void Sort(const std::function<int(const T*, const T*)>& aCompare) {
        ItemsChanged();
        std::stable_sort(fItems.begin(), fItems.end(), [&](const T* a, const T* b) { return aCompare(a, b) < 0; });
    }

    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

    // --- the operations every list of the family has ---
    // Empties the list (freeing what it owned), stops owning, then refers to every
    // item of aOther in order.
    virtual void AssignByRef(const TFeatureSetObjectList& aOther) {
        if (&aOther == this) return;
        Clear();
        fOwnsObjects = false;
        for (T* item : aOther.fItems) AddReference(item);
    }
    // Every item's reference count becomes 0.
    virtual void ClearReferences() {
        for (T* item : fItems) item->ClearReferences();
    }
    // Every item's id becomes its position.
    virtual void UpdateIds() {
        for (int32_t i = 0; i < Count(); ++i) fItems[static_cast<size_t>(i)]->SetId234(i);
    }
    // Every item counts one reference.
    virtual void Reference() {
        for (T* item : fItems) item->Reference();
    }
    // Lists that are stored override the readers.
    virtual void LoadFromProjectStream(TStream&) {}
    virtual void LoadFromUndoStream(TStream&) {}
    // An int32 count, then each item's project record.
    virtual void SaveToProjectStream(TStream& aStream) const {
        TStreamHelper(aStream).WriteInteger(Count());
        for (const T* item : fItems) item->SaveToProjectStreamZX14(aStream);
    }
    virtual void SaveToUndoStream(TStream&) const {}

protected:
    // Told of every item that enters or leaves the list, before an owning list frees it.
    virtual void ItemAdded(T*) {}
    virtual void ItemRemoved(T*) {}
    // For subclasses that change the items in place.
    std::vector<T*>& RawItems() {
        ItemsChanged();
        return fItems;
    }
    // A list that shaping or another reader makes for its own work holds no part of the
    // model: its changes leave the change stamp where it is.
    void SetWorkingList() { fWorkingList = true; }
    void CheckIndex(int32_t aIndex) const {
        if (!ValidIndex(aIndex)) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }

private:
    void ItemsChanged() {
        if (!fWorkingList) TLayoutModelStamp::Changed();
    }
    void CheckOwning(bool aOwning) const {
        if (fOwnsObjects != aOwning)
            throw EListError(aOwning ? QStringLiteral("The list does not own its items")
                                     : QStringLiteral("The list owns its items"));
    }
    void InsertRaw(int32_t aIndex, T* aItem) {
        if (aIndex < 0 || aIndex > Count()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
        ItemsChanged();
        fItems.insert(fItems.begin() + aIndex, aItem);
        ItemAdded(aItem);
    }
    void FreeItems() {
        std::vector<T*> items;
        items.swap(fItems);
        if (!fOwnsObjects) return;
        for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
    }

    TOpenTypeFeatureSet* fFeatureSet;  // not owned
    bool fOwnsObjects;
    bool fWorkingList = false;
    std::vector<T*> fItems;
};

template <class T>
class TFeatureSetReferenceList : public TFeatureSetObjectList<T> {
public:
    explicit TFeatureSetReferenceList(TOpenTypeFeatureSet* aFeatureSet) : TFeatureSetObjectList<T>(aFeatureSet, false) {}

    // Appends the item unless the list holds that object; whether it was appended.
    bool AddUnique(T* aValue) {
        if (this->Contains(aValue)) return false;
        this->AddReference(aValue);
        return true;
    }
    // Removes every occurrence of the item; whether there was one.
    bool RemoveAll(const T* aValue) {
        bool removed = false;
        for (int32_t i = this->Count() - 1; i >= 0; --i) {
            if (this->Items(i) != aValue) continue;
            this->Delete(i);
            removed = true;
        }
        return removed;
    }

    // The ids belong to the owning list: nothing to renumber here.
    void UpdateIds() override {}
    // An int32 count, then each item's id.
    void SaveToProjectStream(TStream& aStream) const override {
        TStreamHelper helper(aStream);
        helper.WriteInteger(this->Count());
        for (const T* item : *this) helper.WriteInteger(item->Id234());
    }
};

// Searches shared by the lists of named and tagged items.
// The first item of the name (case-sensitive), or nullptr.
template <class T> T* FindItemByName(const TFeatureSetObjectList<T>& aList, const QString& aName)
{
    for (T* item : aList)
        if (item->Name() == aName) return item;
    return nullptr;
}

// The first item whose display name is aName (case-sensitive), or nullptr.
template <class T> T* FindItemByDisplayName(const TFeatureSetObjectList<T>& aList, const QString& aName)
{
    for (T* item : aList)
        if (item->GetDisplayName() == aName) return item;
    return nullptr;
}

// The first item of the tag (padded forms compared), or nullptr.
template <class T> T* FindItemByTag(const TFeatureSetObjectList<T>& aList, const TTag& aTag)
{
    for (T* item : aList)
        if (SameTag(item->Tag(), aTag)) return item;
    return nullptr;
}

// False for a name that is blank after trimming; otherwise no other item of the list has
// the same trimmed name, ASCII letters compared without case.
template <class T> bool HasUniqueItemName(const TFeatureSetObjectList<T>& aList, const T& aItem)
{
    const QString name = Trim(aItem.Name());
    if (name.isEmpty()) return false;
    for (const T* other : aList)
        if (other != &aItem && SameText(Trim(other->Name()), name)) return false;
    return true;
}

} // namespace vellumite
