#pragma once
// Ligature substitution (GSUB lookup type 4): a sequence of component glyphs becomes one
// ligature glyph. A rule has one input class per component and one output class. A class
// rule stands for every combination of its component glyphs, numbered in mixed radix
// with the first component most significant; when the output class holds exactly one
// glyph per combination, combination x gives output glyph x, otherwise every combination
// gives the output's first glyph (shaping then notes "Ligature number of input and
// output items mismatch; using first output glyph" in the trace).
//
// Before a font write every rule is broken into its combinations and the rules are
// sorted, so each LigatureSet lists longer component sequences first.
//
// Reading: LigatureSubst format 1 only ("ReadSubTableLigature: Only SubstFormat 1 is
// supported!"); a set count that differs from the coverage raises "Expecting coverage
// table to be the same size as number of Ligature Sets"; glyph ids the font does not
// have become glyph 0; a Ligature of no components makes no rule, nor one that an earlier
// Ligature of its set always shadows (its components begin with all of the earlier one's:
// longest first, it would be chosen instead). The rules are sorted after reading.
// Missing bytes raise EReadError.

#include "layout/shaping_memo.h"
#include "lookups/gsub_simple_base.h"

namespace vellumite {

class TGSUBLigatureLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBLigatureLookupSub)
    using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;

    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override;
    // The combinations of all rules.
    int32_t GetFullItemCount() const override;
    // The rules from the first to the last, components matched under the lookup's flags
    // and filter class and the ligature-component rules.
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
    // Only at the glyphs of its items' first input classes.
    bool GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const override;
    // The most components of a rule.
    int32_t GetMaxContext() const override;
    bool GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData) override;
    int32_t MarkGlyphFlags() override;
    // Breaks every rule, sorts and removes duplicates.
    void PrepareForFontSave() override;
    // One rule per combination (in reverse order until the next sort).
    void BreakItem(int32_t aIndex) override;

private:
    // The rules each glyph can start, kept while the rules' first glyphs stay the same.
    TShapingMemo fRulesByFirstGlyph;
};

class TGSUBLigatureLookup : public TAbstractGSUBSimpleLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBLigatureLookup)
    using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
    TLookupKind GetLookupKind() const override { return 14; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGSUBLigatureLookupSub>; }
};

} // namespace vellumite
