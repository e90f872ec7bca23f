#pragma once
// Writes the GDEF table of a font from its combined layout model (not from the split GSUB
// and GPOS models), after GSUB and GPOS: their writers add every lookup's mark filtering
// set to the model's filter classes, and the GPOS value records put their deltas into the
// font's item variation store, both of which GDEF carries.
//
// - Version 1.3 (18-byte header) when the item variation store holds anything, else 1.2
//   (14 bytes) when there are mark filtering sets, else 1.0 (12 bytes).
// - GlyphClassDef: every glyph's class (1 to 4) when the model keeps the font's glyph
//   class definition (TOpenTypeFeatureSet::KeepsAllGlyphClasses); otherwise
//   only the classes the flags of the model's lookups need: bases (class 1) when some
//   lookup ignores base glyphs, ligatures (2) when some ignores ligatures, marks (3)
//   when some ignores marks, by each glyph's own OpenType type or, when that is
//   automatic, the one computed from the lookups; components never. Offset 0 when no
//   glyph is classed.
// - No AttachList. MarkAttachClassDef when the model has attachment classes (read from a
//   font): class k holds the glyphs of the attachment class at position k (a glyph in
//   several, the first); more than 255 classes raise EFieldOverflow.
// - The ligature caret list from the anchors of the class "caret" (lookups/gdef_ligature_carets.h),
//   offset 0 without carets.
// - MarkGlyphSetsDef (1.2 and up, with a count of 0 in 1.3 without sets): one Coverage
//   table per filter class, its glyphs ascending and each once; equal sets are written
//   again.
// - The item variation store (1.3).
// A part that lies beyond the reach of its 16-bit header offset raises EFieldOverflow.

#include <cstdint>

#include "foundation/exceptions.h"
#include "platform/streams.h"

namespace vellumite {

class TOpenTypeFeatureSet;

class TGDEFOpenTypeFeatureSetWriter : public TObjectEx {
public:
    // aFeatureSet: the combined layout model (not owned); its font is the document.
    explicit TGDEFOpenTypeFeatureSetWriter(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

    // The table at the stream's position; the stream is left after its last byte.
    void SaveToStream(TStream& aStream);

private:
    // False when no glyph needs a class (nothing written).
    bool WriteGlyphClassDef(TStream& aStream);
    void WriteMarkAttachClassDef(TStream& aStream);
    void WriteMarkGlyphSets(TStream& aStream);

    TOpenTypeFeatureSet* fFeatureSet;
    int64_t fStartPos = 0;
};

} // namespace vellumite
