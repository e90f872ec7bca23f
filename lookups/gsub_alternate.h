#pragma once
// Alternate substitution (GSUB lookup type 3): a glyph becomes one of its alternates,
// chosen by the alternate index the lookup is applied with (-1, while 'rand' is applied:
// a random one). A rule has one input class and one output class per alternate; applied,
// alternate i is the first glyph of output class i; written, every glyph of every output
// class is an alternate, in order, of every glyph of the input class.
//
// Reading: AlternateSubst format 1 only ("ReadSubTableAlternate: Only SubstFormat 1 is
// supported!"); a set count that differs from the coverage raises "Expecting coverage
// table to be the same size as number of Alternate Sets"; an empty AlternateSet makes no
// rule. Missing bytes raise EReadError.

#include "lookups/gsub_simple_base.h"

namespace vellumite {

class TGSUBAlternateLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBAlternateLookupSub)
    using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;

    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override;
    // The glyphs of the first input classes.
    int32_t GetFullItemCount() const override;
    // The rules from the last to the first; an index past a rule's alternates does nothing.
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
    int32_t MarkGlyphFlags() override;
};

class TGSUBAlternateLookup : public TAbstractGSUBSimpleLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBAlternateLookup)
    using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
    TLookupKind GetLookupKind() const override { return 13; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGSUBAlternateLookupSub>; }
};

} // namespace vellumite
