#pragma once
// The common base of every contextual subtable (context and chained context, GSUB and
// GPOS) and of the contextual lookups: the rules (lookups/context_rules.h), the exclusion
// classes of class-based subtables, matching at one position, the parts of font-table
// reading that all formats share, and the maintenance and records of rules.
//
// Exclusion classes are classes of a class-based subtable's class definitions that no
// rule names: their glyphs stay out of "class0" when rules are matched, and they are
// written back into the class definitions.
//
// Reading (LoadFromFontStream) starts at the stream's position, the subtable's start;
// every offset counts from there. See lookups/README.md for what raises.
//
// Records (little-endian), after the base subtable record: an int32 rule count and each
// rule, then the backtrack, input and lookahead exclusion lists (an int32 count and the
// class ids). Layout-model sections of version 7 and older hold exactly one rule (named
// "Rule 1") and no exclusion lists. The undo record is the project record.
// The lookup's undo record: the filter class part, an int32 entry count, then per
// subtable that loses rules or exclusion classes its int32 index, a byte (1: the whole
// subtable goes) and its undo record.

#include <QString>
#include <cstdint>
#include <memory>

#include "fontdata/byte_cursor.h"
#include "fontdata/work_budget.h"
#include "layout/lookup_base.h"
#include "layout/lookup_subtables.h"
#include "layout/shaping_memo.h"
#include "lookups/context_rules.h"

namespace vellumite {

class TOTClassDef;
class TOpenTypeCoverageTable;
class TTableOptimizer;

// The class lists that carry class numbers between class definitions and rules while a
// class-based subtable is read or written: position k of a list is class k; position 0
// holds "class0".
class TChainedContextFormat2Helper {
public:
    TChainedContextFormat2Helper();
    TGlyphClassReferenceList& BackTrack() const { return *fBackTrack; }
    TGlyphClassReferenceList& Input() const { return *fInput; }
    TGlyphClassReferenceList& Lookahead() const { return *fLookahead; }

private:
    std::unique_ptr<TGlyphClassReferenceList> fBackTrack;
    std::unique_ptr<TGlyphClassReferenceList> fInput;
    std::unique_ptr<TGlyphClassReferenceList> fLookahead;
};

class TAbstractContextBaseLookupSub : public TAbstractFeatureSetLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TAbstractContextBaseLookupSub)
    TAbstractContextBaseLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);
    ~TAbstractContextBaseLookupSub() override;

    TGlyphClassReferenceList& BackTrackExcl() const { return *fBackTrackExcl; }
    TGlyphClassReferenceList& InputExcl() const { return *fInputExcl; }
    TGlyphClassReferenceList& LookAheadExcl() const { return *fLookAheadExcl; }
    TContextRuleList& Rules() const { return *fRules; }
    TContextFlags Flags() const { return fFlags; }
    // The flag word and filter class of the owning lookup, which govern glyph skipping.
    uint16_t LookupFlags() const;
    const TGlyphClass* LookupFilterClass() const;

    // Names rule n "Rule %d" when aForce is set or its name is blank.
    void CreatePrettyRuleNames(bool aForce);
    bool UsesClass0() const { return fRules->UsesClass0(); }

    // --- item operations ---
    // No rule has an input sequence.
    bool GetEmpty() const override { return fRules->GetEmpty(); }
    // Takes the source's rules over (the source keeps none) and appends its exclusion
    // classes.
    void DoAssign(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    void SaveToUndoStream(TStream& aStream) const override { SaveToProjectStreamZX14(aStream); }
    void LoadFromUndoStream(TStream& aStream) override { LoadFromProjectStreamZX13(aStream); }
    void Clear() override;
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;
    // Reads the format and dispatches; another format than 1, 2 or 3 raises "Unknown
    // (chaining) context format (%d): not supported".
    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    // Every contextual subtable is written in the chained form (GSUB 6, GPOS 8), in the
    // format OutputFormat picks, at the stream's position; offset-referenced tables go
    // through aOptimizer. The records must be resolved.
    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override;
    // The rules from SplitIndex on move to a new subtable of the lookup right after this
    // one.
    void SplitForSave() override { SplitRules(); }
    // Without a rule that uses "class0" the exclusion classes go.
    void PrepareForFontSave() override;

    // --- what a lookup asks of its subtables ---
    // Classes in contextual rules are never broken into their glyphs.
    void BreakClass(TGlyphClass*) override {}
    void RemoveClass(TGlyphClass* aClass) override;
    int32_t GetItemCount() const override { return fRules->GetItemCount(); }
    // The rules in order until one matches.
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
    int32_t GetMaxContext() const override { return fRules->GetMaxContext(); }
    // Only at the glyphs of its rules' first classes, unless a rule starts with "class0".
    bool GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const override;
    bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
    void CalculateDeletionFlags() override;
    void DeleteMarkedGlyphs() override;
    void RemoveInvalidItems() override;
    void BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass) override;
    void ReferenceClasses(bool aIncludeSingle) override;
    void ReferenceLookups(bool aIncludeRev) override { fRules->ReferenceLookups(aIncludeRev); }
    void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew) override {
        fRules->ReplaceLookup(aOld, aNew);
    }
    void ResolveReferences(const TLookupList* aLookupList) override { fRules->ResolveLookupReferences(aLookupList); }

    // The rules that use aGlyph (in a class other than "class0") and then those that use
    // aClass; a rule can be named twice.
    void RulesUsing(const TGlyphContainer* aGlyph, const TGlyphClass* aClass, TRuleList& aRules) const;

    // --- reading; the cursor is rooted at the subtable's start ---
    virtual void ReadContextFormat1(TByteCursor& aCursor);
    virtual void ReadContextFormat2(TByteCursor&) {}
    virtual void ReadContextFormat3(TByteCursor&) {}
    // One rule of a glyph-based rule set at the cursor; false discards it.
    virtual bool ReadContextRule(TByteCursor& aCursor, TContextRule& aRule, int32_t aFirstGlyph) = 0;
    // The rule set at the cursor: its rules whose reading succeeds are appended.
    void ReadContextRuleSet(TByteCursor& aCursor, int32_t aFirstGlyph);
    // The class set at the cursor: every rule is appended, then read.
    void ReadContextClassSet(TByteCursor& aCursor, const TChainedContextFormat2Helper& aClasses, int32_t aClassNumber);
    virtual void ReadContextClassRule(TByteCursor&, const TChainedContextFormat2Helper&, int32_t, TContextRule&) {}
    // "class0", then one class per class number 1 .. of the class definition, adopted by
    // the feature set by content (new ones named "CG_...").
    void ReadClassDefClasses(const TOTClassDef& aClassDef, TGlyphClassReferenceList& aList);
    // A uint16 record count and the records / aCount records.
    void ReadSubstTables(TByteCursor& aCursor, TContextRule& aRule);
    void ReadSubstRecords(TByteCursor& aCursor, TContextRule& aRule, int32_t aCount);
    // The ClassDef / Coverage at aOffset from the subtable's start.
    void ReadClassDefAt(const TByteCursor& aCursor, int64_t aOffset, TOTClassDef& aClassDef);
    void ReadCoverageAt(const TByteCursor& aCursor, int64_t aOffset, TOpenTypeCoverageTable& aCoverage);
    // The feature set's class of the coverage's glyphs: the single class of one glyph
    // (aSingleForOne) or a class adopted by content; nullptr for an empty coverage.
    TGlyphClass* ClassOfCoverage(const TOpenTypeCoverageTable& aCoverage, bool aSingleForOne);
    // Takes aCount operations of the reading budget; raises EOTLFTableReaderException
    // "Context subtable holds too many rules" when it is spent.
    void Spend(int64_t aCount);

    // --- writing (the chained form: GSUB 6, GPOS 8; lookups/context_writer.cpp) ---
    // The format the chained form is written in (see lookups/chained_context_lookups.h).
    int32_t OutputFormat() const;
    // Formats 1 and 2 begin alike: the rules sorted, the format, the input Coverage, and
    // the rules grouped by their first input class into aTree.
    void WriteRuleSetHead(TStream& aStream, TTableOptimizer& aOptimizer, uint16_t aFormat, TClassTree& aTree);
    void SaveFormat1(TStream& aStream, TTableOptimizer& aOptimizer);
    void SaveFormat2(TStream& aStream, TTableOptimizer& aOptimizer);
    void SaveFormat3(TStream& aStream, TTableOptimizer& aOptimizer);
    // Class numbers: "class0" first; first input classes get the lowest input numbers.
    void FillFormat2Classes(TChainedContextFormat2Helper& aClasses) const;
    // The first rule from which a new subtable must take the rules so that no two
    // classes of one sequence kind share a glyph (beyond the first rule's own); -1 when
    // none must.
    int32_t SplitIndex() const;
    // The first rule from which a new subtable must take the rules so that the table's
    // reader reads what is written: when its rule sets (equal ones stored once, each read
    // again for every first glyph or class that names it) would ask more work of the
    // reader than the subtable's own bytes pay for, the rules sorted by first input class
    // are cut after the whole sets that the bytes before the cut pay for; -1 when none
    // must be.
    int32_t ReadableSplitIndex() const;
    // Moves the rules from aFirst on to the end of aTarget's rules (not freed).
    void MoveRulesTo(TAbstractContextBaseLookupSub& aTarget, int32_t aFirst);
    void SplitRules();
    // The glyph indexes of every rule's first input class and of the first input
    // exclusion class, each once, ascending.
    void BuildInputCoverage(TOpenTypeCoverageTable& aCoverage) const;
    // Classes 1 .. of aList become classes 1 .. of aClassDef; "class0" above position 0
    // raises "What now?".
    void BuildClassDef(const TGlyphClassReferenceList& aList, TOTClassDef& aClassDef) const;
    // A uint16 record count, then each record's position and lookup id.
    static void WriteSubstTables(TStream& aStream, const TContextRule& aRule);

protected:
    std::unique_ptr<TGlyphClassReferenceList> fBackTrackExcl;
    std::unique_ptr<TGlyphClassReferenceList> fInputExcl;
    std::unique_ptr<TGlyphClassReferenceList> fLookAheadExcl;
    std::unique_ptr<TContextRuleList> fRules;
    TContextFlags fFlags;

private:
    // The work the reading of this subtable may still do (only while it reads).
    TWorkBudget* fBudget = nullptr;
    // The rules each glyph can start, kept while the rules' first glyphs stay the same.
    TShapingMemo fRulesByFirstGlyph;
};

// The base of the contextual lookups.
class TAbstractContextBaseLookup : public TAbstractFeatureSetLookup {
public:
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;

    // Some rule of some subtable has records.
    bool IsReferencingTables() const;
    // The subtables at aIndex, typed.
    TAbstractContextBaseLookupSub* ContextSubTable(int32_t aIndex) const;

    void SaveToUndoStream(TStream& aStream) const override;
    // An index above the subtable count raises "Undo/Redo stream error: Chain index out
    // of bounds (%d)".
    void LoadFromUndoStream(TStream& aStream) override;
    int32_t GetItemCount() const override { return -1; }
    // Every subtable's, then the subtables that lose every rule go.
    void DeleteMarkedGlyphs() override;
    // Rules that call aLookup go; so do subtables left without rules.
    void RemoveLookup(TAbstractFeatureSetLookup* aLookup) override;
    // Records calling an empty lookup go from rules that have only that record.
    void Optimize() override;
    void CreatePrettySubTableNames(bool aForce) override;
    // The nested lookups, depth first, each moved to the front of aLookups.
    void GetUsedLookups(TLookupList& aLookups, int32_t aDepth) override;
};

} // namespace vellumite
