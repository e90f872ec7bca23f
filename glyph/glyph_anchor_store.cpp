/*
 * Forwards the anchor calls of a glyph to the store of its font, and answers for a null store so
 * that callers need no check of their own.
 */
#include "glyph/glyph_anchor_store.h"

#include "fontdata/stream_helper.h"

namespace vellumite {

// A null store or a null glyph gives false, the same answer as a glyph without mark anchors.
bool GlyphHasMarkAnchors(const TCustomGlyphAnchors* aStore, const TCustomGlyphContainer* aGlyph)
{
    return aStore && aGlyph && aStore->GlyphHasMarkAnchors(aGlyph);
}

void LockAnchors(TCustomGlyphAnchors* aStore, TCustomGlyphContainer* aGlyph, bool aLock)
{
    if (aStore && aGlyph) aStore->LockAnchors(aGlyph, aLock);
}

void PositionGlyphMembers(TCustomGlyphAnchors* aStore, TCustomGlyphContainer* aGlyph)
{
    if (aStore && aGlyph) aStore->PositionGlyphMembers(aGlyph);
}

void SaveAnchorsToUniversalStreamInstance(TCustomGlyphAnchors* aStore, TStream& aStream,
                                          TCustomGlyphContainer* aGlyph, TBaseLayer* aLayer)
{
    // The zero stands for the set count that opens a record, so a copy made without a store still
    // has the field the loader reads first.
    if (aStore)
        aStore->SaveToUniversalStreamInstance(aStream, aGlyph, aLayer);
    else
        TStreamHelper(aStream).WriteInteger(0);
}

void LoadAnchorsFromUniversalStreamInstance(TCustomGlyphAnchors* aStore, TStream& aStream,
                                            TCustomGlyphContainer* aGlyph, TBaseLayer* aLayer)
{
    if (aStore)
        aStore->LoadFromUniversalStreamInstance(aStream, aGlyph, aLayer);
    else
        TStreamHelper(aStream).ReadInteger();  // the set count; a font without a store keeps no anchors
}

} // namespace vellumite
