#pragma once
// Reverse chaining contextual single substitution (GSUB lookup type 8). In the layout
// model the substitutions are not kept in the subtable: its one context rule has a
// backtrack (closest glyph first) and a lookahead, and its records name single
// substitution lookups that do the substituting. Reading a font turns the subtable's
// Coverage and substitute array into such a single substitution lookup, made among the
// feature set's temporary reverse lookups (the reader moves them into the lookup list
// when the table is read). Before a font write the lookup gathers the substitutions of
// the named lookups into a flat list (SaveToInternalStream; the first lookup and
// subtable that substitute a glyph win) and drops the records; the subtable then writes
// that list. Shaping runs the lookup from the last glyph to the first.
//
// Reading raises "Unsupported ReverseChainSingleSubstFormat" for another format (the
// reader drops the subtable). Coverage and substitutes of different lengths are paired
// as far as both go, as shapers pair them: a covered glyph without a substitute stays.
//
// Project record: the subtable record, an int32 1, the rule's record (the undo record
// is the same). The lookup's undo record: the filter class part, an int32 entry count,
// then per subtable that goes with a glyph deletion its int32 index, a byte 1 and its
// undo record; reading raises "Undo/Redo stream error: Chain index out of bounds (%d)".

#include <memory>

#include "lookups/context_rules.h"
#include "lookups/gsub_simple_base.h"

namespace vellumite {

class TGSUBRevChainingContextLookupSub : public TAbstractGSUBLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBRevChainingContextLookupSub)
    TGSUBRevChainingContextLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);
    ~TGSUBRevChainingContextLookupSub() override;

    TContextRule& Rule() const { return *fRule; }
    bool PreparedForExport() const { return fPreparedForExport; }
    // The substitutions gathered for writing, by input glyph.
    const TFlatItemList& List() const { return fList; }
    TContextFlags Flags() const { return fFlags; }
    // Gathers the substitutions of the rule's single substitution lookups and drops the
    // records.
    void PrepareForExport();

    // Before the preparation: no record; after it: neither backtrack nor lookahead.
    bool GetEmpty() const override;
    void LoadFromProjectStreamZX13(TStream& aStream) override;
    void SaveToProjectStreamZX14(TStream& aStream) const override;
    void SaveToUndoStream(TStream& aStream) const override { SaveToProjectStreamZX14(aStream); }
    void LoadFromUndoStream(TStream& aStream) override { LoadFromProjectStreamZX13(aStream); }
    void Clear() override;
    void AssignZX14(const TAbstractFeatureSetObject& aSource) override;
    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override;

    void BreakClass(TGlyphClass*) override {}
    // The rule is emptied when the class stands in its backtrack or lookahead.
    void RemoveClass(TGlyphClass* aClass) override;
    int32_t GetItemCount() const override { return fRule->GetItemCount(); }
    // Tries the rule at one position (the segment walks backward).
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
    void CalculateDeletionFlags() override;
    void DeleteMarkedGlyphs() override;
    void ReferenceClasses(bool aIncludeSingle) override;
    // One node when the glyph stands in the backtrack or the lookahead or a single
    // substitution named by the rule substitutes it; with a class, when the class stands
    // in the backtrack or the lookahead instead.
    void BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph, TGlyphClass* aGlyphClass) override;
    // The named lookups count only when aIncludeRev asks for them.
    void ReferenceLookups(bool aIncludeRev) override;
    void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew) override;
    void ResolveReferences(const TLookupList* aLookupList) override;

private:
    bool Match(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex);

    std::unique_ptr<TContextRule> fRule;
    bool fPreparedForExport = false;
    TFlatItemList fList;
    TContextFlags fFlags;
};

class TGSUBRevChainingContextLookup : public TAbstractGSUBLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBRevChainingContextLookup)
    using TAbstractGSUBLookup::TAbstractGSUBLookup;

    void SaveToUndoStream(TStream& aStream) const override;
    void LoadFromUndoStream(TStream& aStream) override;
    int32_t GetItemCount() const override { return -1; }
    bool GetRunMode() const override { return true; }
    TLookupKind GetLookupKind() const override { return 17; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGSUBRevChainingContextLookupSub>; }
    // The subtables' deletion, then the subtables whose rule goes are deleted.
    void DeleteMarkedGlyphs() override;
    // Subtables whose rule calls aLookup are deleted.
    void RemoveLookup(TAbstractFeatureSetLookup* aLookup) override;
    // Every subtable gathers its substitutions for writing.
    void SaveToInternalStream() override;

private:
    TGSUBRevChainingContextLookupSub& RevSubTable(int32_t aIndex) const;
};

} // namespace vellumite
