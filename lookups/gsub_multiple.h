#pragma once
// Multiple substitution (GSUB lookup type 2): one glyph becomes a sequence of glyphs, or
// none. A rule has one input class and an output sequence of classes. A class rule whose
// output holds exactly one multi-glyph class as long as the input class stands for one
// rule per input glyph (glyph k of the input takes glyph k of that class); writing breaks
// such rules first, in the model too. Any other class rule gives input glyph k the
// sequence in which each output class gives its glyph k, or its first glyph when it has
// no glyph k, when written and when applied alike.
//
// Reading: MultipleSubst format 1 only ("ReadSubTableMultiple: Only SubstFormat 1 is
// supported!"); a Sequence count that differs from the coverage raises "Expecting
// coverage table to be the same size as number of Sequences"; an empty Sequence is kept
// as a rule with an empty output. Missing bytes raise EReadError.

#include "lookups/gsub_simple_base.h"

namespace vellumite {

class TGSUBMultipleLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBMultipleLookupSub)
    using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;

    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    // Breaks every rule it can, then writes format 1.
    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override;
    // The glyphs of all input classes of all rules.
    int32_t GetFullItemCount() const override;
    // The rules from the last to the first; the first whose input class holds the glyph.
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
    int32_t MarkGlyphFlags() override;
    // Breaks only a rule of one multi-glyph input class whose output holds exactly one
    // multi-glyph class of as many glyphs; others stay.
    void BreakItem(int32_t aIndex) override;
};

class TGSUBMultipleLookup : public TAbstractGSUBSimpleLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBMultipleLookup)
    using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
    TLookupKind GetLookupKind() const override { return 12; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGSUBMultipleLookupSub>; }
};

} // namespace vellumite
