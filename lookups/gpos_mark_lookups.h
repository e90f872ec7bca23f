#pragma once
// Mark attachment (GPOS LookupTypes 4 mark-to-base and 6 mark-to-mark) and the
// anchor-based subtable base that mark-to-ligature and cursive attachment share.
//
// A subtable holds glyph classes only: base-side classes (bases, preceding marks,
// ligatures, glyphs with an exit anchor) and mark-side classes (attaching marks, glyphs
// with an entry anchor). Each mark class attaches through an anchor class (a pair); the
// coordinates live in the layout model's anchor store, so several subtables share one
// set of anchors, and the anchors follow the font masters themselves.
//
// Reading a subtable makes one new anchor class per mark class number; a mark class
// number with one glyph gives that glyph's single class, one with several glyphs a class
// named "M2B_M_..." (mark-to-base) or "M2M_M_..." (mark-to-mark) unless an equal class
// exists; base coverages of several glyphs give one class ("M2B_B_..." / "M2M_B_...").
// Counts that disagree with their coverage and mark class numbers out of range stop the
// reading with an exception (the layout reader drops the subtable).
//
// Writing: both coverages sorted by glyph index, the distinct anchor classes of the pairs
// (in pair order) numbered as mark classes, the MarkArray (a mark in two classes takes
// the first pair's anchor class), and the BaseArray in line after the header with a
// NULL offset for every base glyph that lacks an anchor of a class.
//
// Records (little-endian):
// - pair: int32 mark class index (-1: class 0), int32 anchor class index (-1: the
//   cursive class); up to layout-model version 10 the anchor index is stored one
//   higher, in version 2 an int32 stands before the pair.
// - subtable: the subtable record, the base and the mark class lists, then (mark
//   attachment) the pair list (int32 count and pairs); up to version 5 an int32 count
//   of int32 values stands between the mark classes and the pairs.
// - undo: the undo records of the base and the mark class lists, then int32 count and,
//   per pair whose mark class is marked for deletion, its int32 position and record.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "layout/glyph_class_reference_list.h"
#include "layout/model_stamp.h"
#include "lookups/gpos_lookup_base.h"
#include "platform/genericlist.h"

namespace vellumite {

class TAnchorClass;
class TGlyphContainer;
class TGPOSSubtableBytes;
class TOpenTypeCoverageTable;

enum TMarkType : uint8_t { mtMarkToBase, mtMarkToMark, mtMarkToLigature };

// The shared base: base-side and mark-side classes, the anchor readers.
class TGPOSXXXLookupSub : public TAbstractGPOSLookupSub {
public:
    TGPOSXXXLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);
    ~TGPOSXXXLookupSub() override;

    TGlyphClassReferenceList& Bases() const { return *fBases; }
    TGlyphClassReferenceList& Marks() const { return *fMarks; }

    // Empty unless both lists hold a class.
    bool GetEmpty() const override { return fBases->IsEmpty() || fMarks->IsEmpty(); }
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    void Clear() override;
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;
    // Glyphs of the base classes times glyphs of the mark classes.
    int32_t GetItemCount() const override;
    int32_t GetMaxContext() const override { return 1; }
    void ReferenceClasses(bool aIncludeSingle) override;
    // A node per base class that holds aGlyph and per base class that is aGlyphClass (the
    // first side), then the same for the mark classes (the second side).
    void BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass) override;

protected:
    // The font's glyph of the id; glyph 0 for an id the font does not hold.
    TGlyphContainer* GlyphOfId(int32_t aGlyphId) const;
    // The anchor table at aOffset of aBytes' subtable start as the glyph's anchor.
    void ReadAnchor(TGPOSSubtableBytes& aBytes, int64_t aOffset, TGlyphContainer* aGlyph, TAnchorClass* aClass,
                    bool aMark, int32_t aComponentIndex = 0);
    // A class of the glyphs: added to the feature set's classes, or an equal class there
    // (a new one named by the lookup kind and side).
    TGlyphClass* SharedClass(std::unique_ptr<TGlyphClass> aClass, bool aBase);
    // Every occurrence of aClass in aList replaced, at its place, by the single classes of
    // its glyphs in class order; answers the positions replaced (last first).
    static void BreakClassIn(TGlyphClassReferenceList& aList, TGlyphClass* aClass);
    // Names of classes made while reading: the mark-to-base prefix for kind 3 only.
    bool MarkToBaseNames() const;

private:
    std::unique_ptr<TGlyphClassReferenceList> fBases;
    std::unique_ptr<TGlyphClassReferenceList> fMarks;
};

// Marks of one class attach through one anchor class.
class TMarkBaseSetAnchorPair : public TAbstractFeatureSetObject {
public:
    VELLUMITE_FEATURE_SET_CLASS(TMarkBaseSetAnchorPair)
    TMarkBaseSetAnchorPair(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass)
        : TAbstractFeatureSetObject(aFeatureSet), fMarkClass(aMarkClass), fAnchorClass(aAnchorClass)
    {
    }
    TGlyphClass* MarkClass() const { return fMarkClass; }
    void SetMarkClass(TGlyphClass* aClass)
    {
        TLayoutModelStamp::Changed();
        fMarkClass = aClass;
    }
    TAnchorClass* AnchorClass() const { return fAnchorClass; }
    void SetAnchorClass(TAnchorClass* aClass) { fAnchorClass = aClass; }
    bool Matches(const TMarkBaseSetAnchorPair& aOther) const {
        return fMarkClass == aOther.fMarkClass && fAnchorClass == aOther.fAnchorClass;
    }

private:
    TGlyphClass* fMarkClass;    // not owned
    TAnchorClass* fAnchorClass;  // not owned
};

class TMarkBaseSetAnchorPairList : public TStampedObjectList<TMarkBaseSetAnchorPair> {
public:
    explicit TMarkBaseSetAnchorPairList(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

    // The anchor class of the first pair whose mark class holds the glyph; none.
    TAnchorClass* AnchorClassByGlyph(const TGlyphContainer* aGlyph) const;
    // The anchor class of the first pair of that class object; none.
    TAnchorClass* FindAnchor(const TGlyphClass* aMarkClass) const;
    // A new pair, appended.
    TMarkBaseSetAnchorPair* ForceAnchor(TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass);
    // Deletes the first pair of the class; its anchor class in aAnchorClass.
    bool RemoveByMark(const TGlyphClass* aMarkClass, TAnchorClass*& aAnchorClass);
    bool UpdateAnchor(const TGlyphClass* aMarkClass, TAnchorClass* aAnchorClass);
    // Copies of aSource's pairs: classes by id, anchor classes by name, in this model.
    void AssignZX14(const TMarkBaseSetAnchorPairList& aSource);

    void WritePair(TStream& aStream, const TMarkBaseSetAnchorPair& aPair) const;
    std::unique_ptr<TMarkBaseSetAnchorPair> ReadPair(TStream& aStream) const;
    virtual void LoadFromProjectStream(TStream& aStream);
    virtual void SaveToProjectStream(TStream& aStream) const;

private:
    TOpenTypeFeatureSet* fFeatureSet;  // not owned
};

// Mark-to-base and mark-to-mark subtable (format 1); the base of mark-to-ligature.
class TGPOSMarkToXXXLookupSub : public TGPOSXXXLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSMarkToXXXLookupSub)
    TGPOSMarkToXXXLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);
    ~TGPOSMarkToXXXLookupSub() override;

    TMarkBaseSetAnchorPairList& Pairs() const { return *fPairs; }

    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    void SaveToUndoStream(TStream& aStream) const override;
    void Clear() override;
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromUndoStream(TStream& aStream) override;
    // The stream stands at the subtable's format word.
    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override;
    void BreakClass(TGlyphClass* aClass) override;
    void RemoveClass(TGlyphClass* aClass) override;
    bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
    void AutoClass() override;
    void DeleteMarkedGlyphs() override;
    bool GetInputClass(int32_t aIndex, TGlyphClass& aClass) override;
    void RemoveInvalidItems() override;
    void ReferenceAnchors() override;
    void RemoveAnchorClass(TAnchorClass* aAnchorClass) override;
    void ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew) override;
    int32_t MarkGlyphFlags() override;
    // Attaches the mark at aIndex to the glyph before it the lookup kind accepts (mark to
    // base, mark to mark, mark to ligature: the component the run gave the mark).
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
    // Only at the glyphs of its mark classes.
    bool GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const override;

protected:
    // The base side's array at aOffset of the subtable (a BaseArray here), its glyphs
    // those of aCoverage; aAnchorClasses by mark class number.
    virtual void ReadBaseArray(TGPOSSubtableBytes& aBytes, int64_t aOffset, const TOpenTypeCoverageTable& aCoverage,
                               const std::vector<TAnchorClass*>& aAnchorClasses);
    // The base side's array at the stream's position (aGlyphs sorted by index).
    virtual void WriteBaseArray(TOpenTypeFeatureFontStream& aStream, TTableOptimizer& aOptimizer,
                                const std::vector<TGlyphContainer*>& aGlyphs,
                                const std::vector<TAnchorClass*>& aAnchorClasses);
    // The glyphs of aList's classes, each once, sorted by glyph index.
    static std::vector<TGlyphContainer*> SortedGlyphs(const TGlyphClassReferenceList& aList);
    // The base coverage read as fBases entries: single classes for fewer than two glyphs,
    // else one shared class; aRow(i, glyph) reads the i-th glyph's row.
    void AddBases(const TOpenTypeCoverageTable& aCoverage, const std::function<void(int32_t, TGlyphContainer*)>& aRow);

private:
    std::unique_ptr<TMarkBaseSetAnchorPairList> fPairs;
};

class TGPOSMarkToXXXLookup : public TAbstractGPOSLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSMarkToXXXLookup)
    using TAbstractGPOSLookup::TAbstractGPOSLookup;

    TMarkType MarkType() const { return fMarkType; }
    void SetMarkType(TMarkType aType) { fMarkType = aType; }
    // 3, 4 or 6 by the mark type.
    TLookupKind GetLookupKind() const override;
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGPOSMarkToXXXLookupSub>; }

private:
    TMarkType fMarkType = mtMarkToBase;
};

class TGPOSMarkToMarkLookup : public TGPOSMarkToXXXLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSMarkToMarkLookup)
    explicit TGPOSMarkToMarkLookup(TOpenTypeFeatureSet* aFeatureSet) : TGPOSMarkToXXXLookup(aFeatureSet) {
        SetMarkType(mtMarkToMark);
    }
};

} // namespace vellumite
