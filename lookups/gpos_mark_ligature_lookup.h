#pragma once
// Mark-to-ligature (GPOS LookupType 5): marks attach to one component of a preceding
// ligature. Everything but the base side is mark attachment's (gpos_mark_lookups.h);
// the base side holds ligature glyphs, each with one base-side anchor per anchor class
// and component in the anchor store.
//
// Reading a LigatureAttach raises the ligature glyph's explicit component count to the
// ComponentCount read (a smaller count leaves it). Writing gives every ligature glyph
// as many component records as its component count in use, or as its anchors have
// components when that is more; a component without an anchor of a class gets a NULL
// offset. Classes made while reading are named "M2M_B_..."
// (ligatures) and "M2M_M_..." (marks).

#include "lookups/gpos_mark_lookups.h"

namespace vellumite {

class TGPOSMarkToLigatureLookupSub : public TGPOSMarkToXXXLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSMarkToLigatureLookupSub)
    using TGPOSMarkToXXXLookupSub::TGPOSMarkToXXXLookupSub;

    void ReferenceAnchors() override;

protected:
    void ReadBaseArray(TGPOSSubtableBytes& aBytes, int64_t aOffset, const TOpenTypeCoverageTable& aCoverage,
                       const std::vector<TAnchorClass*>& aAnchorClasses) override;
    void WriteBaseArray(TOpenTypeFeatureFontStream& aStream, TTableOptimizer& aOptimizer,
                        const std::vector<TGlyphContainer*>& aGlyphs,
                        const std::vector<TAnchorClass*>& aAnchorClasses) override;
};

class TGPOSMarkToLigatureLookup : public TGPOSMarkToXXXLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSMarkToLigatureLookup)
    explicit TGPOSMarkToLigatureLookup(TOpenTypeFeatureSet* aFeatureSet) : TGPOSMarkToXXXLookup(aFeatureSet) {
        SetMarkType(mtMarkToLigature);
    }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGPOSMarkToLigatureLookupSub>; }
};

} // namespace vellumite
