#pragma once
// A glyph class: a named, ordered list of glyphs of one font, the layout model's form
// of every set of glyphs (rule positions, the sides of pair kerning, mark filtering
// sets, GDEF classes). A glyph that stands for itself is a class too, a single class
// (source gcsSingle), so items refer to glyphs only through classes.
//
// A class holds the font document's glyph objects, not glyph indexes, so it survives
// renumbering; indexes appear only in its records and the lists it builds. Classes
// belong to the glyph class list of their feature set; items hold them by reference.
//
// Duplicate, overlap and containment tests count through the glyphs' own reference
// counters, which they overwrite.
//
// Records (little-endian):
// - project: name and comment, the source byte, an int32 glyph count and each glyph's
//   int32 index; a stored index the font does not hold raises
//   EArgumentOutOfRangeException. The sub-classes are written by the class list.
// - undo: an int32 pair count, then (position in the class, glyph index) of every glyph
//   pending deletion, ascending; reading inserts them back and raises "Undo/Redo data
//   corrupted: Invalid glyphlist index" or "... Invalid glyph index" for a pair that
//   does not fit the class or the font (pairs before it stay inserted).

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "font/glyph_container.h"
#include "font/glyph_lists.h"
#include "layout/feature_set_objects.h"
#include "layout/glyph_id_list.h"
#include "layout/model_stamp.h"
#include "platform/enumset.h"

namespace vellumite {

class TFontContainer;
class TGlyphClassReferenceList;

// Where a class comes from; the ordinal is what the project record stores.
enum TGlyphClassSource : uint8_t { gcsUndefined, gcsAuto, gcsFont, gcsUser, gcsSingle, gcsGDEF, gcsSystem };

// Deletion flags: every glyph is pending deletion (the class goes), at least one is,
// and (reference lists) every referenced class is marked.
enum TGlyphClassFlag : uint8_t { kgfMarkedForDeletion, kgfHasGlyphsDeleting, kgfMarkedForDeletionFull };
using TGlyphClassFlags = TEnumSet<TGlyphClassFlag, uint8_t>;

// The cached answer of the duplicate-glyph test.
enum TClassUniqueState : uint8_t { cusUnknown, cusYes, cusNo };

class TGlyphClass : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGlyphClass)

    TGlyphClass(TOpenTypeFeatureSet* aFeatureSet, TGlyphClassSource aSource);
    ~TGlyphClass() override;

    TGlyphClassFlags Flags() const { return fFlags; }
    // Further classes that belong to this class (the class list stores them).
    TGlyphClassReferenceList& SubClasses() const { return *fSubClasses; }
    TGlyphClassSource Source() const { return fSource; }
    void SetSource(TGlyphClassSource aSource) { ChangeSource(aSource); }
    // Counts the changes of any class's source, so that a list can tell whether what it
    // knows of its single classes still holds.
    static uint32_t SourceGeneration() { return sSourceGeneration.load(std::memory_order_relaxed); }
    const TGlyphContainerList& Glyphs() const { return fGlyphs; }
    // For callers that change the list itself; the duplicate test is then recomputed, and
    // the change stamp moves (read through a const class).
    TGlyphContainerList& Glyphs() {
        TLayoutModelStamp::Changed();
        fUniqueState = cusUnknown;
        return fGlyphs;
    }
    int32_t Count() const { return fGlyphs.Count(); }
    // The first glyph; an empty class raises "Internal error: Glyph class "<name>" is
    // empty?".
    TGlyphContainer* PrimaryGlyph() const;
    // Its glyph index; -1 for an empty class.
    int32_t PrimaryGlyphIndex() const;

    // Name, source and glyphs (the glyphs of aSource's font, kept as they are): a glyph
    // class of another font needs AssignByValue.
    void DoAssign(const TAbstractFeatureSetObject& aSource) override;
    void DoAssignByRef(const TAbstractFeatureSetObject& aSource) override;
    // The name, and the glyphs of this class's font at the glyph indexes of aSource's
    // glyphs (comment and source stay).
    void AssignByValue(const TGlyphClass& aSource);

    // --- membership ---
    // Appends the font's glyph at the index; an index the font does not hold appends
    // glyph 0.
    void AddGlyphByID(int32_t aGlyphId);
    void AddGlyphByIDs(const TGlyphIdList& aGlyphIds);
    // Appends all glyphs of aClass (duplicates allowed).
    void AddByClass(const TGlyphClass& aClass);
    // Append unless the class holds the glyph already (the duplicate state is kept).
    void AddUniqueByGlyph(TGlyphContainer* aGlyph);
    void AddUniqueByClass(const TGlyphClass& aClass);
    void AddUniqueGlyphByID(int32_t aGlyphId);
    // Keeps the first occurrence of every glyph, in order.
    void RemoveDupes();
    // Removes every glyph pending deletion; the class may become empty.
    void DeleteMarkedGlyphs();
    void SortByGlyphId() {
        TLayoutModelStamp::Changed();
        fGlyphs.SortByGlyphId();
    }
    void SortByCodePoint() {
        TLayoutModelStamp::Changed();
        fGlyphs.SortByCodePoint();
    }

    // --- queries ---
    bool IsSingleClass() const { return fSource == gcsSingle; }
    // A single class whose glyph is aGlyph.
    bool Matches(const TGlyphContainer* aGlyph) const;
    // The same glyph objects in the same order.
    bool Matches(const TGlyphClass& aClass) const;
    // At least one glyph in both classes.
    bool OverlapsWith(const TGlyphClass& aClass) const;
    // Every glyph of aClass is in this class (an empty aClass is contained).
    bool Contains(const TGlyphClass& aClass) const;
    // At least one glyph is pending deletion.
    bool Deleting() const;
    // No glyph occurs twice. When that is not known yet it is computed, and aInfo gets
    // the name of the first glyph found twice (empty when none); a known answer leaves
    // aInfo as it was.
    bool GetIsUnique(QString& aInfo);
    // Appends the glyph index of every glyph, in class order.
    void GetGlyphIdList(TGlyphIdList& aList) const;
    // The class's glyphs in order (sub-classes are not visited).
    void GetRecursiveGlyphsList(TGlyphContainerList& aList) const;

    // --- glyph flags ---
    // Sets aFlag on each of the first aCount glyphs that lacks it; how many changed.
    int32_t MarkGlyphFlags(TGlyphContainerFlag aFlag, int32_t aCount);
    int32_t MarkGlyphFlagsAll(TGlyphContainerFlag aFlag);
    // Sets aFlag on the glyph at aIndex when it lacks it; 1 when it changed, else 0.
    int32_t MarkGlyphFlagAt(TGlyphContainerFlag aFlag, int32_t aIndex);
    // Some glyph of the class is in use (IsUsed), or reached by shaping (IsAccessible).
    bool AnyGlyphUsed() const;
    bool AnyGlyphAccessible() const;
    // Every glyph's computed glyph type; the computed component count rises to aCount.
    void SetOTTypeCalc(TGlyphOpenTypeType aType, int32_t aCount);
    // Adds kgfHasGlyphsDeleting when a glyph is pending deletion, and
    // kgfMarkedForDeletion when every glyph of a non-empty class is; never removes.
    void CalculateClassDeletionFlags();

    // --- item operations ---
    // The glyph's name for a single class, otherwise "@" and the class name.
    QString GetDisplayName() const override;
    bool GetEmpty() const override { return fGlyphs.Count() == 0; }
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    void SaveToUndoStream(TStream& aStream) const override;
    void LoadFromUndoStream(TStream& aStream) override;

private:
    void ChangeSource(TGlyphClassSource aSource) {
        if (aSource == fSource) return;
        TLayoutModelStamp::Changed();
        fSource = aSource;
        sSourceGeneration.fetch_add(1, std::memory_order_relaxed);
    }
    TFontContainer& Font() const;
    // The font's glyph at the index, glyph 0 for an index the font does not hold.
    TGlyphContainer* GlyphOrNotdef(int32_t aGlyphId) const;
    void CalculateUniqueState(QString& aInfo);

    TGlyphClassFlags fFlags;
    std::unique_ptr<TGlyphClassReferenceList> fSubClasses;
    TGlyphClassSource fSource;
    static inline std::atomic<uint32_t> sSourceGeneration{0};
    TClassUniqueState fUniqueState = cusUnknown;
    TGlyphContainerList fGlyphs;
};

} // namespace vellumite
