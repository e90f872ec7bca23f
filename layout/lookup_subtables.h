#pragma once
// The subtables of a lookup: the base of every subtable class of the lookup types, with
// a neutral default for each operation a lookup can ask of its subtables, the uniform
// project record of a subtable, and the subtable list of one lookup, which passes each
// operation on to its subtables and combines their answers.
//
// Project record of a subtable (little-endian): name and comment; from layout-model
// section version 10 on, 16 bits of internal flags; when flag bit 1 is set, an int32
// byte count and that many bytes of extra data, which this base skips (the subtable
// classes read their items after the record).

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "layout/feature_set_objects.h"
#include "layout/model_stamp.h"
#include "layout/shaping_memo.h"

namespace vellumite {

class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TAnchorClass;
class TContextRule;
class TBaseLayer;
class TCustomScriptSegment;
class TFontMaster;
class TGlyphClass;
class TGlyphContainer;
class TGlyphKeys;
class TGlyphNameData;
class TLookupList;
class TOTLFExplorerGroup;

// Bits of the internal flags: 1 extra data follows in the record; 2 the pair subtable
// uses pair format 1.
using TInternalLookupSubFlags = uint16_t;
constexpr TInternalLookupSubFlags kSubFlagExtraData = 1;
constexpr TInternalLookupSubFlags kSubFlagPairFormat1 = 2;

// Where a subtable can act when shaping: only at first glyphs in Glyphs (a glyph may
// appear more than once), or, when Keys is given, at the glyphs of Keys (a table the
// subtable keeps, which Keep holds while the reach is used); at any other glyph
// applying it changes nothing and traces only RulesTried (its rules, in order, each tried
// and failing at once).
struct TShapingReach {
    std::vector<const TGlyphContainer*> Glyphs;
    const TGlyphKeys* Keys = nullptr;
    std::shared_ptr<const void> Keep;
    std::vector<TContextRule*> RulesTried;
};

// A subtable class: its virtual constructor (feature set, owning lookup).
using TLookupSubClass = std::unique_ptr<TAbstractFeatureSetLookupSub> (*)(TOpenTypeFeatureSet* aFeatureSet,
                                                                         TAbstractFeatureSetLookup* aParent);
// The constructor of subtable class T, for GetSubTableClass.
template <class T>
std::unique_ptr<TAbstractFeatureSetLookupSub> MakeLookupSub(TOpenTypeFeatureSet* aFeatureSet,
                                                            TAbstractFeatureSetLookup* aParent)
{
    return std::make_unique<T>(aFeatureSet, aParent);
}

class TAbstractFeatureSetLookupSub : public TAbstractFeatureSetObject {
public:
    TAbstractFeatureSetLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);

    TAbstractFeatureSetLookup* Parent() const { return fParent; }
    // Only for the lookup that takes the subtable over.
    void SetParent(TAbstractFeatureSetLookup* aParent) { fParent = aParent; }
    TInternalLookupSubFlags InternalFlags() const { return fInternalFlags; }
    void SetInternalFlags(TInternalLookupSubFlags aFlags) { fInternalFlags = aFlags; }
    int32_t ItemCount() const { return GetItemCount(); }
    int32_t FullItemCount() const { return GetFullItemCount(); }
    // The answers of the parent lookup.
    bool IsGPOS() const;
    bool IsGSUB() const;
    // Breaks every multi-glyph class this subtable uses into its glyphs (counting only
    // this subtable's references), then sorts the items.
    void BreakReferencedClasses();

    // "name (n)" with the item count, "name (n/f)" with the expanded count too, the bare
    // name when the class reports no count.
    QString GetDisplayName() const override;
    bool GetEmpty() const override { return true; }
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;

    // --- what a lookup asks of its subtables; the defaults do nothing or answer neutrally ---
    virtual void ForceDefault(TFontMaster* aMaster) {}
    virtual void ForceIntersections() {}
    virtual void DeleteVarLayers() {}
    virtual void DeleteMaster(TFontMaster* aMaster) {}
    virtual void Reinterpolate(TFontMaster* aMaster) {}
    // Replace the class by its single glyphs / drop it; every subtable class has them.
    virtual void BreakClass(TGlyphClass* aClass) = 0;
    virtual void RemoveClass(TGlyphClass* aClass) = 0;
    virtual int32_t GetContextInputCount() const { return 1; }
    virtual int32_t GetItemCount() const { return 0; }
    // -1: the class has no expanded count.
    virtual int32_t GetFullItemCount() const { return -1; }
    virtual bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) {
        return false;
    }
    virtual int32_t GetMaxContext() const { return 0; }
    virtual bool GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData) { return false; }
    virtual bool Matches(const TAbstractFeatureSetLookupSub& aOther) const { return false; }
    virtual void AutoClass() {}
    virtual void CalculateDeletionFlags() {}
    virtual void ClearValues() {}
    virtual void DeleteMarkedGlyphs() {}
    // Adds the glyphs possible at input position aIndex to aClass; false when it cannot.
    virtual bool GetInputClass(int32_t aIndex, TGlyphClass& aClass) { return true; }
    virtual void RemoveInvalidItems() {}
    virtual void ReferenceAnchors() {}
    virtual void ReferenceClasses(bool aIncludeSingle) {}
    virtual void ReferenceLookups(bool aIncludeRev) {}
    virtual void RemoveMarkedItems() {}
    virtual void RemoveAnchorClass(TAnchorClass* aAnchorClass) {}
    virtual void ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew) {}
    virtual void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew) {}
    // aLookupList: the lookups nested references resolve against; nullptr for the
    // feature set's own.
    virtual void ResolveReferences(const TLookupList* aLookupList) {}
    // How many glyphs got a usage flag.
    virtual int32_t MarkGlyphFlags() { return 0; }
    virtual void SplitForSave() {}
    virtual void PrepareForFontSave() {}
    // Writes extra data for the project record into aStream and sets the internal flags
    // that go with it; the base sets no flag and writes nothing.
    virtual void SaveExtraData(TMemoryStream& aStream) const;
    virtual void MoveCodepoints() {}
    virtual void LoadFromUndoStreamMasters(TStream& aStream) {}
    virtual void SaveToUndoStreamMasters(TStream& aStream) const {}
    virtual void SortItems() {}
    // Appends to aGroup a layout-explorer node for every item that uses aGlyph, and one
    // for every item that uses aGlyphClass (either may be nullptr); the base adds none.
    virtual void BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass) {}
    // Fills aReach and answers true when the subtable can act only at some first glyphs;
    // false (the base) when it may act at any glyph. Asked once per application of the
    // lookup to aScriptSegment.
    virtual bool GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const { return false; }
    // Where the subtable keeps the table shaping derives from its items (an index by
    // glyph) from one shaping to the next, while the layout model is not edited.
    TShapingMemo& ShapingMemo() const { return fShapingMemo; }

protected:
    // Matches for subtable classes that keep their items in one list: aOther is another
    // subtable of class T, under a lookup of the same kind, whose list (aItems) matches
    // this one's item by item.
    template <class T, class TList>
    bool ItemsMatch(const TAbstractFeatureSetLookupSub& aOther, TList& (T::*aItems)() const) const {
        const auto* self = static_cast<const T*>(this);
        const auto* other = dynamic_cast<const T*>(&aOther);
        if (&aOther == this || !other || !Parent() || !other->Parent()) return false;
        if (!SameLookupKind(*other)) return false;
        const TList& mine = (self->*aItems)();
        const TList& theirs = (other->*aItems)();
        if (mine.Count() != theirs.Count()) return false;
        for (int32_t i = 0; i < mine.Count(); ++i)
            if (!mine.Items(i)->Matches(*theirs.Items(i))) return false;
        return true;
    }
    bool SameLookupKind(const TAbstractFeatureSetLookupSub& aOther) const;

    // Written by SaveExtraData while the record is written.
    mutable TInternalLookupSubFlags fInternalFlags = 0;

private:
    TAbstractFeatureSetLookup* fParent;  // not owned
    mutable TShapingMemo fShapingMemo;
};

// The subtables of one lookup, owned, in order.
class TFeatureSetLookupSubList {
public:
    TFeatureSetLookupSubList(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
        : fFeatureSet(aFeatureSet), fParent(aParent) {}
    ~TFeatureSetLookupSubList();
    TFeatureSetLookupSubList(const TFeatureSetLookupSubList&) = delete;
    TFeatureSetLookupSubList& operator=(const TFeatureSetLookupSubList&) = delete;

    TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }
    TAbstractFeatureSetLookup* Parent() const { return fParent; }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }
    // Raises EArgumentOutOfRangeException outside 0 .. Count - 1.
    TAbstractFeatureSetLookupSub* Items(int32_t aIndex) const;
    TAbstractFeatureSetLookupSub* operator[](int32_t aIndex) const { return Items(aIndex); }
    int32_t IndexOf(const TAbstractFeatureSetLookupSub* aSubTable) const;
    int32_t Add(std::unique_ptr<TAbstractFeatureSetLookupSub> aSubTable);
    void Insert(int32_t aIndex, std::unique_ptr<TAbstractFeatureSetLookupSub> aSubTable);
    // Frees the subtable at aIndex.
    void Delete(int32_t aIndex);
    std::unique_ptr<TAbstractFeatureSetLookupSub> Extract(int32_t aIndex);
    void Clear();
    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

    // --- combined answers ---
    int32_t GetItemCount() const;
    // The sum of the expanded counts up to the first subtable that has none; -1 when the
    // first has none (or there is none).
    int32_t GetFullItemCount() const;
    int32_t GetMaxContext() const;
    bool GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData);
    bool GetInputClass(int32_t aIndex, TGlyphClass& aClass);
    int32_t MarkGlyphFlags();
    // The same number of subtables, matching pairwise.
    bool Matches(const TFeatureSetLookupSubList& aOther) const;

    // --- shaping ---
    // At one position: the subtables in order until one applies (the feature 'rand'
    // passes -1 as alternate index, a random choice); whether one applied.
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex);
    // Over the segment in the parent lookup's direction, where the segment admits it.
    void ApplyToRunFull(TCustomScriptSegment& aScriptSegment, int32_t aAlternateIndex);

    // --- copying: new subtables of the parent's class, copied from aOther's ---
    void Assign(const TFeatureSetLookupSubList& aOther);

    // --- passed on to every subtable in order ---
    void AutoClass();
    void BreakReferencedClasses();
    void CalculateDeletionFlags();
    void ClearValues();
    void DeleteMarkedGlyphs();
    void MoveCodepoints();
    void ReferenceAnchors();
    void SortItems();
    void ReferenceClasses(bool aIncludeSingle);
    void ReferenceLookups(bool aIncludeRev);
    void BreakClass(TGlyphClass* aClass);
    void RemoveClass(TGlyphClass* aClass);
    void RemoveAnchorClass(TAnchorClass* aAnchorClass);
    void ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew);
    void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew);
    void ResolveReferences(const TLookupList* aLookupList);
    void ForceDefault(TFontMaster* aMaster);
    void ForceIntersections();
    void DeleteVarLayers();
    void DeleteMaster(TFontMaster* aMaster);
    void Reinterpolate(TFontMaster* aMaster);
    void LoadFromUndoStreamMasters(TStream& aStream);
    void SaveToUndoStreamMasters(TStream& aStream) const;
    void RemoveInvalidItems();
    // Frees, from the last to the first, every subtable that is empty.
    void RemoveEmptySubTables();
    // Front to back, also over subtables a split inserts; the final count.
    int32_t SplitForSave();
    // From the last subtable to the first.
    void PrepareForFontSave();

    // --- records: an int32 count and each subtable's record ---
    void LoadFromProjectStream(TStream& aStream);
    void SaveToProjectStream(TStream& aStream) const;
    // Undo: the count and each subtable's undo record; reading lets the first n
    // subtables read theirs (EReadError when there are fewer) and resolves references.
    void LoadFromUndoStream(TStream& aStream);
    void SaveToUndoStream(TStream& aStream) const;

private:
    // A call that may change the subtables moves the change stamp.
    template <typename F> void ForEach(F aCall) const {
        if constexpr (!std::is_invocable_v<F, const TAbstractFeatureSetLookupSub&>) TLayoutModelStamp::Changed();
        for (const auto& sub : fItems) aCall(*sub);
    }

    TOpenTypeFeatureSet* fFeatureSet;  // not owned
    TAbstractFeatureSetLookup* fParent;  // not owned
    std::vector<std::unique_ptr<TAbstractFeatureSetLookupSub>> fItems;
    // What shaping last made of the subtables' reach (which of them can act at a glyph),
    // and the change stamp it was made at: made again only when the stamp moved and
    // some subtable then reaches other glyphs.
    mutable std::shared_ptr<const void> fShapingReach;
    mutable uint64_t fShapingReachStamp = 0;
    mutable std::mutex fShapingReachLock;
};

} // namespace vellumite
