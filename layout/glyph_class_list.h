#pragma once
// The glyph classes of a feature set: the one owner of every class of the layout model,
// named classes and single classes alike. Lookups, GDEF lists and kerning code ask it to
// find or create ("force") classes, so that one glyph or one glyph sequence is one
// shared class object. It names generated classes, removes classes nothing uses or whose
// glyphs go, and stores the class section of the project and undo records.
//
// The system class "class0" (source gcsSystem, id -1) belongs to the list but is no item
// of it: index -1 and the names "class0" / "@class0" reach it, the searches never do.
//
// The fast glyph-id bracket (BeginFastGlyphId ... EndFastGlyphId, which nest) gives
// ForceByGlyphId a table from glyph id to single class for bulk work. The table is a
// cache of the list: a single class that enters the list in the bracket, however it was
// made, is entered and so found again; a class that leaves the list (deleted, replaced,
// cleared, read again) makes the table be rebuilt before it is consulted again, so it
// never answers a class that is gone. It answers the first single class of a glyph, as
// the search outside the bracket does.
//
// Records (little-endian):
// - project: an int32 class count, each class's record, then each class's sub-class
//   list; sub-class ids may name classes stored later.
// - undo: an int32 entry count, then per class that loses glyphs, ascending: a kind byte
//   (1 the class goes, 2 some of its glyphs go), its int32 index and its project record
//   (kind 1) or undo record (kind 2). An index outside 0 .. count raises "Undo/Redo data
//   corrupted: Invalid class index %d", another kind EReadError.

#include <QString>
#include <vector>
#include <cstdint>
#include <memory>

#include "layout/feature_set_lists.h"
#include "layout/glyph_class.h"

namespace vellumite {

class TOTLFExplorerGroup;

enum TGlyphClassCleanFlag : uint8_t { gcfSingleOnly, gcfDeleteMarked, gcfEmpty };
using TGlyphClassCleanFlags = TEnumSet<TGlyphClassCleanFlag, uint8_t>;

class TGlyphClassList : public TFeatureSetObjectList<TGlyphClass> {
public:
    TGlyphClassList(TOpenTypeFeatureSet* aFeatureSet, bool aOwnsObjects);
    ~TGlyphClassList() override;

    TGlyphClass* Class0() const { return fClass0.get(); }
    bool IsReadOnly() const { return fIsReadOnly; }
    void SetIsReadOnly(bool aValue) { fIsReadOnly = aValue; }
    // The number of classes that are no single classes.
    int32_t NonAutoCount() const { return GetNonAutoCount(); }
    int32_t GetNonAutoCount() const;

    // The class at the index; -1 gives "class0".
    TGlyphClass* GetItem(int32_t aIndex) const;
    // The class of this list whose index is aClass's id ("class0" for -1): a reference of
    // another feature set mapped into this one after a copy.
    TGlyphClass* GetClass(const TGlyphClass& aClass) const;
    // The sum of the glyph counts of all classes (not the number of classes).
    int32_t GetCount() const;

    // --- finding; searches walk from index 0 and take the first hit ---
    // The single class of the glyph / glyph id / glyph name (case-sensitive).
    bool FindByGlyph(const TGlyphContainer* aGlyph, TGlyphClass*& aClass) const;
    bool FindByGlyphId(int32_t aGlyphId, TGlyphClass*& aClass) const;
    bool FindByGlyphName(const QString& aGlyphName, TGlyphClass*& aClass) const;
    // A class that is no single class with aClass's glyph sequence (source not compared).
    bool FindByClass(const TGlyphClass& aClass, TGlyphClass*& aFound) const;
    // The first class of any source that holds the glyph, or nullptr.
    TGlyphClass* FindClassByGlyph(const TGlyphContainer* aGlyph) const;
    // "class0" gives Class0; otherwise the first class that is no single class and has
    // the name (case-sensitive), or nullptr.
    TGlyphClass* GetClassByName(const QString& aName) const;
    // The same without regard to the case of ASCII letters; "class0" is not special.
    TGlyphClass* GetClassByNameCI(const QString& aName) const;
    // "@class0" gives Class0; otherwise the first class that is no single class whose
    // name behind "@" is aName.
    TGlyphClass* GetClassByFullName(const QString& aName) const;

    // --- finding or creating; new classes are appended ---
    // The single class of the glyph, made and named when there is none.
    TGlyphClass* ForceByGlyph(TGlyphContainer* aGlyph);
    // The same by glyph id; an id the font does not hold means glyph 0.
    TGlyphClass* ForceByGlyphId(int32_t aGlyphId);
    // The single class of the glyph of that name, made (named like the glyph) when the
    // font has such a glyph; false without one.
    bool ForceByGlyphName(const QString& aGlyphName, TGlyphClass*& aClass);
    // GetClassByFullName, else ForceByGlyphName with the same text.
    bool ForceFullByName(const QString& aName, TGlyphClass*& aClass);
    // GetClassByName, else a new empty gcsFont class of that name.
    TGlyphClass* ForceByName(const QString& aName);
    // A new gcsFont class of the ids' glyphs (invalid ids: glyph 0), passed to
    // ForceByClass.
    bool ForceByGlyphIds(const TGlyphIdList& aGlyphIds, TGlyphClass*& aClass);
    // When an equal class exists, aClass is freed, aResult is the existing class and the
    // answer false; otherwise aClass is appended, aResult is it and the answer true.
    bool ForceByClass(std::unique_ptr<TGlyphClass> aClass, TGlyphClass*& aResult);

    // --- generated names ---
    // "FIGS" in place of aPrefix for the ten glyphs of the digits 0 to 9 in order.
    void CreateUniqueAutoClassName(TGlyphClass& aClass, const QString& aPrefix);
    void CreateUniqueContextClassName(TGlyphClass& aClass);
    // Prefix and running number by the two flags (mark-to-base or mark-to-mark, base or
    // mark class).
    void CreateUniqueM2XClassName(TGlyphClass& aClass, bool aMarkToBase, bool aBase);
    // Every class's name reduced to the characters of PostScript names.
    void ForceValidNames();
    // Later classes whose names equal an earlier one's without regard to ASCII case get
    // "_1", "_2", ... (single classes keep their names).
    void ForceUniqueCI();

    // --- the fast glyph-id bracket ---
    void BeginFastGlyphId();
    void EndFastGlyphId();
    bool IsInFastGlyphId() const { return fSinglesInSync > 0; }
    void RebuildSingles();

    // --- references and cleaning ---
    // Every class counts one reference.
    void ReferenceClasses() { Reference(); }
    // Deletes the class when its reference count is 0.
    void RemoveUnreferenced(TGlyphClass* aClass);
    void CalculateClassDeletionFlags();
    // Appends to aGroup a layout-explorer node for every class that is not a single
    // class and holds aGlyph, in list order.
    void BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph) const;
    // With gcfDeleteMarked: deletes the classes marked for deletion and takes the glyphs
    // pending deletion out of the others. Otherwise deletes the classes nothing uses
    // (single classes only with gcfSingleOnly); a class counts as used when a lookup, a
    // GDEF class list or another class's sub-classes refer to it.
    void CleanClasses(TGlyphClassCleanFlags aFlags);

    // --- copying ---
    // New classes of the same sources, names and glyphs (by glyph index, in this font).
    void Assign(const TGlyphClassList& aOther);
    // Classes of aOther's names take its source, name and glyphs; others are added.
    void Merge(const TGlyphClassList& aOther);
    // Refers to every class of aOther whose reference count is above 0.
    void AssignReferenced(const TGlyphClassList& aOther);

    // --- records ---
    void LoadFromProjectStream(TStream& aStream) override;
    void SaveToProjectStream(TStream& aStream) const override;
    void LoadFromUndoStream(TStream& aStream) override;
    void SaveToUndoStream(TStream& aStream) const override;
    // After reading a project older than version 5: every one-glyph class that is
    // neither gcsFont nor gcsUser becomes a single class.
    void ConvertLegacySingles();

protected:
    void ItemAdded(TGlyphClass* aClass) override;
    void ItemRemoved(TGlyphClass* aClass) override;

private:
    // Names the class from the prefix, a suffix from its glyphs and a number (see the
    // layout model's naming rules); "RO" in a read-only list.
    void CreateUniqueClassName(TGlyphClass& aClass, const QString& aPrefix, int32_t* aCounter);
    // Enters a single class in the table when its glyph has no entry yet.
    void EnterSingle(TGlyphClass* aClass);
    TGlyphClass* NewSingle(TGlyphContainer* aGlyph);

    std::unique_ptr<TGlyphClass> fClass0;
    int32_t fM2BBCounter = 0;
    int32_t fM2BMCounter = 0;
    int32_t fM2MBCounter = 0;
    int32_t fM2MMCounter = 0;
    int32_t fSinglesInSync = 0;
    // The table of the bracket, one entry per glyph id of the font (as many as the font had
    // glyphs when it was last rebuilt), and whether it must be rebuilt.
    std::vector<TGlyphClass*> fSingles;
    bool fSinglesStale = true;
    // The classes that are not single ones, in no particular order, as of the sources'
    // generation fNamedGeneration; rebuilt when stale. Generated names are checked
    // against them only.
    const std::vector<TGlyphClass*>& NamedClasses();
    std::vector<TGlyphClass*> fNamed;
    uint32_t fNamedGeneration = 0;
    bool fNamedStale = true;
    bool fIsReadOnly = false;
};

// Holds the fast glyph-id bracket of a class list open for a scope, also when the work
// inside raises.
class TFastGlyphIdScope {
public:
    explicit TFastGlyphIdScope(TGlyphClassList& aList) : fList(aList) { fList.BeginFastGlyphId(); }
    ~TFastGlyphIdScope() { fList.EndFastGlyphId(); }
    TFastGlyphIdScope(const TFastGlyphIdScope&) = delete;
    TFastGlyphIdScope& operator=(const TFastGlyphIdScope&) = delete;

private:
    TGlyphClassList& fList;
};

} // namespace vellumite
