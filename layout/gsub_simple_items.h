#pragma once
// The rules of the simple GSUB lookups (single, multiple, alternate and ligature
// substitution): a rule maps a sequence of input glyph classes to a sequence of output
// glyph classes, and every simple subtable owns an ordered list of them. The list does
// what the four kinds do alike: copying, records, numbering and sorting with duplicate
// marking, removal of broken rules, the glyph-deletion pass with its undo record, the
// classification of the rules, and the most frequent script of the input glyphs.
//
// Rule order (SortByGlyphIndex): by the glyph index of the first input class's primary
// glyph; rules with one input class and the same first glyph are duplicates; otherwise
// longer inputs first, then the primary glyphs position by position; of duplicates the
// one numbered first keeps its number and every later one gets ItemIndex -1. A rule
// without input classes cannot be ordered: sorting raises EArgumentOutOfRangeException.
//
// Records (little-endian):
// - rule: name and comment, the input class list, the output class list (each an int32
//   count and the class ids). ItemIndex and the flags are not stored.
// - list: an int32 rule count, then each rule's record.
// - undo of a glyph deletion: an int32 record count, then per rule the deletion replaces
//   or removes (in list order): its int32 position, the int32 number of rules that take
//   its place, and its rule record. Undoing removes that many rules at the position and
//   puts the rule back there; a position past the list's end raises "Undo/Redo stream
//   error: Pair index out of bounds (%d)" (records before it stay applied).
//
// Glyph deletion puts the rules that replace a rule at the rule's own position, so the
// undo record finds them there.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "layout/feature_set_lists.h"
#include "layout/glyph_class_reference_list.h"
#include "platform/enumset.h"

namespace vellumite {

enum TGSUBSimpleItemFlag : uint8_t { sifMarkedForDeletion, sifMarkedAsAlternate };
using TGSUBSimpleItemFlags = TEnumSet<TGSUBSimpleItemFlag, uint8_t>;

enum TGSUBSimpleItemType : uint8_t { sitInvalid, sitSingle, sitMultiple, sitAlternate, sitLigature };

class TGSUBSimpleItem : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBSimpleItem)

    // aFeatureSet may be nullptr for a scratch rule that lives outside every model.
    explicit TGSUBSimpleItem(TOpenTypeFeatureSet* aFeatureSet);
    ~TGSUBSimpleItem() override;

    TGlyphClassReferenceList& Input() const { return *fInput; }
    TGlyphClassReferenceList& Output() const { return *fOutput; }
    int32_t ItemIndex() const { return fItemIndex; }
    void SetItemIndex(int32_t aValue) { fItemIndex = aValue; }
    TGSUBSimpleItemFlags Flags() const { return fFlags; }
    void SetFlags(TGSUBSimpleItemFlags aFlags) { fFlags = aFlags; }
    TGSUBSimpleItemType ItemType() const;

    // Equal input and equal output sequences (the classes' glyphs compared).
    bool Matches(const TGSUBSimpleItem& aSingle) const;
    bool MatchesInput(const TGSUBSimpleItem& aSingle) const;
    // A class of the input or output has a glyph pending deletion.
    bool Deleting() const;
    // The input or output holds an empty (nil) reference.
    bool HasMissingClass() const;
    // Every class of input and output counts one reference; single classes only with
    // aIncludeSingle.
    void ReferenceClasses(bool aIncludeSingle) const;

    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;

private:
    std::unique_ptr<TGlyphClassReferenceList> fInput;
    std::unique_ptr<TGlyphClassReferenceList> fOutput;
    int32_t fItemIndex = 0;
    TGSUBSimpleItemFlags fFlags;
};

class TGSUBSimpleList : public TFeatureSetObjectList<TGSUBSimpleItem> {
public:
    TGSUBSimpleList(TOpenTypeFeatureSet* aFeatureSet, bool aOwnsObjects)
        : TFeatureSetObjectList<TGSUBSimpleItem>(aFeatureSet, aOwnsObjects) {}

    // sitInvalid for an empty list; otherwise the types of the rules folded together
    // (a single rule fits a multiple and a ligature list; alternates mix with nothing).
    TGSUBSimpleItemType ItemType() const;

    // New rules of this list's feature set whose sequences are the source's, mapped by
    // class id (names and comments are not copied).
    void Assign(const TGSUBSimpleList& aOther);
    // Moves every rule of aItems to the end of this list; aItems is left empty.
    void AssignMove(TGSUBSimpleList& aItems);
    bool InputExists(const TGSUBSimpleItem& aItem) const;
    // ItemIndex := position.
    void NumberItems();
    void ReferenceClasses(bool aIncludeSingle) const;
    // From the last rule to the first: frees rules numbered -1 / with a missing class.
    void RemoveMarkedItems();
    void RemoveInvalidItems();
    // See the header's rule order; numbers are the callers' business.
    void SortByGlyphIndex();
    // SortByGlyphIndex, then RemoveMarkedItems.
    void PrepareForFontSave();
    // The number of rules with a class that has a glyph pending deletion.
    int32_t Deleting() const;
    // Frees every rule whose input or output has kgfHasGlyphsDeleting.
    void RemoveDeletingItems();

    // Empties the list, then fills it with the single-glyph rules aItem stands for
    // (nothing when it cannot be broken into them; see the source).
    void BuildFlattened(const TGSUBSimpleItem& aItem);
    // Replaces every rule that uses a glyph pending deletion by its single-glyph rules
    // without the deleted glyphs, at its own position (the class deletion flags must be
    // computed first).
    void DeleteMarkedGlyphs();

    void LoadFromProjectStream(TStream& aStream) override;
    void SaveToProjectStream(TStream& aStream) const override;
    // Marks the rules it records with sifMarkedForDeletion.
    void SaveToUndoStreamGlyphsDel(TStream& aStream);
    void LoadFromUndoStreamGlyphsDel(TStream& aStream);

    // The script most input glyphs belong to; SCRIPT_UNTAGGED for none.
    TTag GetBestInputScript() const;

private:
    // The single-glyph rules of aItem and how many of them use a glyph being deleted;
    // whether the deletion touches the rule at all.
    bool DeletionTouches(const TGSUBSimpleItem& aItem, TGSUBSimpleList& aScratch, int32_t& aDeleted);
};

// A list of rules it does not own (a ligature set handed to the table optimizer).
class TGSUBSimpleReferenceList : public TGSUBSimpleList {
public:
    explicit TGSUBSimpleReferenceList(TOpenTypeFeatureSet* aFeatureSet) : TGSUBSimpleList(aFeatureSet, false) {}
};

// A tally of scripts.
struct TScriptCount {
    TTag Script;
    int32_t Count = 0;
};

class TScriptCountList {
public:
    // Counts one for the script.
    void AddScript(const TTag& aScript);
    TScriptCount* FindScript(const TTag& aScript);
    // The first script with the highest count; SCRIPT_UNTAGGED for an empty tally.
    TTag MostPopularScript() const;
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }

private:
    std::vector<TScriptCount> fItems;
};

} // namespace vellumite
