#pragma once
// Cursive attachment (GPOS LookupType 3): the exit anchor of one glyph meets the entry
// anchor of the next. A subtable holds the classes of the glyphs with an exit anchor
// (the base side) and of those with an entry anchor (the mark side); the anchors are the
// anchor store's, of the cursive anchor class (exit on the base side, entry on the mark
// side, component 0). A glyph with both anchors stands in both lists; a subtable with
// only one side counts as empty.
//
// Writing covers every glyph of either side, sorted by glyph index; a glyph without an
// entry (or exit) anchor gets a NULL offset there. Reading: a record's non-NULL entry
// puts the glyph's single class on the mark side, its exit on the base side.
//
// Records: the anchor-based subtable's (the subtable record and both class lists);
// undo: the undo records of both class lists.

#include "lookups/gpos_mark_lookups.h"

namespace vellumite {

class TGPOSCursiveLookupSub : public TGPOSXXXLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSCursiveLookupSub)
    using TGPOSXXXLookupSub::TGPOSXXXLookupSub;

    void SaveToUndoStream(TStream& aStream) const override;
    void LoadFromUndoStream(TStream& aStream) override;
    // The stream stands at the subtable's format word; a format other than 1 reads nothing.
    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    void SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer) override;
    void BreakClass(TGlyphClass* aClass) override;
    void RemoveClass(TGlyphClass* aClass) override;
    bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
    void DeleteMarkedGlyphs() override;
    void ReferenceAnchors() override;
    // Connects the preceding glyph's exit anchor to the entry anchor of the glyph at aIndex.
    bool ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t aAlternateIndex) override;
};

class TGPOSCursiveLookup : public TAbstractGPOSLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSCursiveLookup)
    using TAbstractGPOSLookup::TAbstractGPOSLookup;
    TLookupKind GetLookupKind() const override { return 7; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGPOSCursiveLookupSub>; }
};

} // namespace vellumite
