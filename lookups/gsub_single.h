#pragma once
// Single substitution (GSUB lookup type 1): one glyph becomes one glyph. A rule has one
// input class and one output class; read as one rule per glyph pair, or, from a format 1
// subtable of three or more glyphs, as one class rule (classes named "SubstClass..."
// when new). Written as format 1 when every glyph pair has the same delta (modulo
// 65536), else format 2; the pairs come from the flat form, where the first rule that
// covers a glyph decides its replacement, while shaping tries the rules from the last.
//
// Which output glyph belongs to input glyph i of a class rule: in the flat form O[i]
// when both classes are equally long and hold more than one glyph, else O[0]; when
// applied, O[i] whenever O holds more than one glyph and i is inside both classes.
//
// Reading raises EReadError for missing bytes and FontException "Unknown Single
// Substitution Table format" for another format; the layout reader drops the subtable.
// Pairs with a glyph id the font does not have are skipped (class rules take glyph 0).

#include "lookups/gsub_simple_base.h"

namespace vellumite {

class TGSUBSingleLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBSingleLookupSub)
    using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;

    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override;
    // The glyphs of the first input classes.
    int32_t GetFullItemCount() const override;
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
    // Only at the glyphs of its items' first input classes.
    bool GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const override;
    bool GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData) override;
    int32_t MarkGlyphFlags() override;
    // Replaced glyphs hand their code points to their replacements.
    void MoveCodepoints() override;
    // Runs of three or more rules with consecutive input and output glyph indexes become
    // one class rule (classes named "SingleClass..." when new).
    void MergeRuns() override;

    // The glyph pairs of all rules, the first rule for a glyph winning, by input glyph.
    void GetFlatList(TFlatItemList& aList) const;
    // The first input class of some rule holds the glyph.
    bool IncludesGlyph(const TGlyphContainer* aGlyph) const;

private:
    void MergeRun(int32_t aStart, int32_t aEnd);
};

class TGSUBSingleLookup : public TAbstractGSUBSimpleLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBSingleLookup)
    using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
    TLookupKind GetLookupKind() const override { return 11; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGSUBSingleLookupSub>; }
};

} // namespace vellumite
