#pragma once
// An ordered list of glyph classes that it does not own: the layout model's sequence
// or set of classes (sub-classes of a class, the GDEF mark attachment classes and mark
// filtering sets, the sequences of rules, the class lists of subtables). A position may
// hold the system class "class0", which stands for every glyph that the other classes
// of the sequence do not name.
//
// Records (little-endian):
// - project: an int32 count and each class's id (-1 for "class0"); an id the class
//   list does not hold raises EArgumentOutOfRangeException.
// - undo: an int32 pair count, then (position, class id) of every position whose class
//   is marked for deletion, ascending; reading inserts them back and raises
//   "Undo/Redo stream error: Group index out of bounds (%d)" or "... GroupId out of
//   bounds (%d)" for a pair that does not fit (pairs before it stay inserted).

#include <QString>
#include <cstdint>

#include "layout/feature_set_lists.h"
#include "layout/glyph_class.h"

namespace vellumite {

class TGlyphClassReferenceList : public TFeatureSetReferenceList<TGlyphClass> {
public:
    using TFeatureSetReferenceList<TGlyphClass>::TFeatureSetReferenceList;

    // The union of the referenced classes' flags, plus kgfMarkedForDeletionFull when
    // every referenced class is marked for deletion (an empty list counts as such).
    TGlyphClassFlags Flags() const { return GetDeletionFlags(); }
    TGlyphClassFlags GetDeletionFlags() const;

    // The index of the first class with the same glyph sequence; when there is none the
    // class is appended and its new index answered.
    int32_t AddUnique(TGlyphClass* aClass);
    // The classes of this feature set with the ids of aOther's classes (aOther may
    // belong to another feature set).
    void AssignZX14(const TGlyphClassReferenceList& aOther);

    // Same length, and the same glyph sequence at every position.
    bool Matches(const TGlyphClassReferenceList& aOther) const;
    // The first position whose class has aClass's glyph sequence, -1 for none.
    int32_t FindEqualClass(const TGlyphClass& aClass) const;
    // The first referenced class that holds the glyph, or nullptr.
    TGlyphClass* FindClassByGlyph(const TGlyphContainer* aGlyph) const;
    // A referenced class other than "class0" holds the glyph.
    bool ContainsGlyph(const TGlyphContainer* aGlyph) const;
    // For an ordinary class at aIndex: it holds the glyph. For "class0": no class of this
    // list nor of aExclusion holds it.
    bool ClassContainsGlyph(int32_t aIndex, const TGlyphClassReferenceList* aExclusion,
                            const TGlyphContainer* aGlyph) const;
    // The primary glyph of the first class and its glyph index (the list must not be
    // empty).
    TGlyphContainer* FirstGlyph() const;
    int32_t FirstGlyphIndex() const;
    int32_t GetTotalGlyphCount() const;
    // Appends every glyph of every class, in order, to aTarget; with aUniqueOnly only
    // glyphs aTarget does not hold yet.
    void GetFlatClass(TGlyphClass& aTarget, bool aUniqueOnly) const;

    // The classes' display names separated by blanks, in list order and reversed.
    QString Description() const;
    QString DescriptionRev() const;

    // Every referenced class counts one reference.
    void ReferenceClasses();
    // Some referenced class has a glyph pending deletion.
    bool Deleting() const;
    // Removes, from the last position to the first, every reference to a class marked
    // for deletion (the classes stay).
    void DeleteMarkedGlyphs();

    // By the primary glyph index of each class (empty classes compare equal), then the
    // class with the most glyphs (the first of them) moves to position 0.
    void Sort4PairAdjustmentFormat2();
    // By the name of each class's primary glyph (ordinal), then by its glyph index;
    // every class must hold a glyph.
    void SortByGlyphName();

    void LoadFromProjectStream(TStream& aStream) override;
    void SaveToUndoStream(TStream& aStream) const override;
    void LoadFromUndoStream(TStream& aStream) override;
};

} // namespace vellumite
