#pragma once
// The anchor classes of one layout model: the named classes ("top", "bottom", ...) in
// the order that gives their ids, and apart from them the one cursive entry/exit class
// (id -1). Anchor sets and lookups refer to classes by object; the project and undo
// records by id, a class's position in the list (RebuildIds restores that after
// deletions or moves). Names compare exactly (case and all).
//
// An owning list frees its classes; a reference list (TAnchorClassReferenceList) holds
// classes of another list, and frees only those it made itself (CreateClass). Both
// make and free a cursive class of their own.
//
// Records (the head of the layout model's project section):
// - current: LE int32 count, then per class its name as a BE uint16 byte length and
//   UTF-16BE; the cursive class is not stored. Reading makes the classes in stored
//   order, so the order gives the ids.
// - older (reading only): LE int32 count; entry 0 is the cursive class, whose name
//   (LE uint32 length in UTF-16 units, then UTF-16LE) is skipped; entries 1 .. count-1
//   are classes with ids 0 .. count-2, each an LE uint32 length and UTF-16LE (length 0
//   keeps the class's generated name).
// Both readers clear the list first and raise EReadError when a count or a length
// announces more than the bytes left hold; a name too long for the current record
// raises EFieldOverflow on writing.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/gpos_anchors.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TUnicodeNames;
extern TUnicodeNames* GlobalUnicodeNames;

class TAnchorClassList {
public:
    // aOwnsObjects: the list frees its classes.
    explicit TAnchorClassList(bool aOwnsObjects = true);
    virtual ~TAnchorClassList();
    TAnchorClassList(const TAnchorClassList&) = delete;
    TAnchorClassList& operator=(const TAnchorClassList&) = delete;

    bool OwnsObjects() const { return fOwnsObjects; }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }
    // Raises EArgumentOutOfRangeException out of range.
    TAnchorClass* Items(int32_t aIndex) const;
    TAnchorClass* operator[](int32_t aIndex) const { return Items(aIndex); }
    int32_t IndexOf(const TAnchorClass* aClass) const;
    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

    // The cursive entry/exit class (no item of the list).
    TAnchorClassCursive* EntryExitClass() const { return fEntryExitClass.get(); }
    // The last number CreateUniqueClass used.
    int32_t AnchorCounter() const { return fAnchorCounter; }

    // A new class named aName with the id Count - 1, appended (a name already used is
    // accepted again).
    TAnchorClass* CreateClass(const QString& aName);
    // The first class named aName; none otherwise.
    TAnchorClass* FindClass(const QString& aName) const;
    TAnchorClass* ForceClass(const QString& aName);
    // A new class "Anchor_" + the next counter value that no class of the list has.
    TAnchorClass* CreateUniqueClass();
    // The class at aIndex, the cursive class for -1, none otherwise.
    TAnchorClass* FindClassByIndex(int32_t aIndex) const;
    // Every class's id := its position.
    void RebuildIds();

    // Appends another list's class without taking it over.
    void AddReference(TAnchorClass* aClass);
    // Removes the class at aIndex (freeing it when the list owns it).
    void Delete(int32_t aIndex);
    void Clear();

    // Clears the list, then per class of aSource: an owning list a new class with its
    // name and id, a reference list that class itself. The cursive class and the
    // counter stay.
    void Assign(const TAnchorClassList& aSource);
    // ForceClass of every name of aSource, in order; ids are not renumbered.
    void Merge(const TAnchorClassList& aSource);
    // The same class objects in the same order.
    bool Matches(const TAnchorClassList& aOther) const;
    void ClearReferences();
    void ForceValidNames();

    // The classes a combining mark attaches with, by its general category (only
    // nonspacing marks) and canonical combining class in aNames: 1 marks "center";
    // 202 marks "bottom" (U+0327: "cedilla" on both sides, U+0328: mark "ogonek");
    // 216 marks "horn"; 220 "bottom" on both sides; 230 "top" on both sides; 232 marks
    // "topright". A class the list lacks, or a code point that fits no row, gives none.
    TMarkAnchorClasses GetMarkAnchorClasses(int32_t aCodePoint, const TUnicodeNames* aNames = GlobalUnicodeNames) const;

    void LoadFromStreamZX14(TStream& aStream);
    void SaveToStreamZX14(TStream& aStream) const;
    void LoadFromStreamZX13(TStream& aStream);

private:
    TAnchorClass* Append(std::unique_ptr<TAnchorClass> aClass);

    bool fOwnsObjects;
    int32_t fAnchorCounter = 0;
    std::unique_ptr<TAnchorClassCursive> fEntryExitClass;
    std::vector<TAnchorClass*> fItems;
    // The classes this list frees: every class of an owning list, and the ones a
    // reference list made itself.
    std::vector<std::unique_ptr<TAnchorClass>> fOwned;
};

// Holds classes of a layout model's list without owning them.
class TAnchorClassReferenceList : public TAnchorClassList {
public:
    TAnchorClassReferenceList() : TAnchorClassList(false) {}
};

// How much a class matters when several could place a mark: the sum of 2^bit of each
// word its name contains ("stacked" 20, "top" 15, "bottom" 14, "left" 13, "right" 12,
// "cedilla" 11, "ogonek" 10, "horn" 9, "hook" 8, "ring" 7, "caron" 6, "overlay" 5).
int32_t AnchorClassImportance(const QString& aName);

// A scratch list of class references.
class TAnchorClassRefs : public TList<TAnchorClass*> {
public:
    // Most important first; classes of equal importance keep their order.
    void SortByImportance();
};

} // namespace vellumite
