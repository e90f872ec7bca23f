#pragma once
// What a glyph asks of its font's anchor store: whether it has mark anchors, locking
// its anchors while components are placed, and its anchors at one location as part
// of a glyph copy record. The layout model's anchor store implements it; a font
// without one answers through the helpers below as a store that holds no anchors.

#include <cstdint>

#include "platform/streams.h"

namespace vellumite {

class TBaseLayer;
class TCustomGlyphContainer;

class TCustomGlyphAnchors {
public:
    virtual ~TCustomGlyphAnchors() = default;
    // Whether the glyph has at least one mark-side anchor set.
    virtual bool GlyphHasMarkAnchors(const TCustomGlyphContainer* aGlyph) const = 0;
    // Locks or unlocks the glyph's anchors for the time of automatic positioning.
    virtual void LockAnchors(TCustomGlyphContainer* aGlyph, bool aLock) = 0;
    // The glyph's anchors at aLayer as a copy record: an int32 set count (0 when the
    // glyph has none), then the sets.
    virtual void SaveToUniversalStreamInstance(TStream& aStream, TCustomGlyphContainer* aGlyph,
                                               TBaseLayer* aLayer) = 0;
    // Replaces the glyph's anchors at aLayer with those of such a record.
    virtual void LoadFromUniversalStreamInstance(TStream& aStream, TCustomGlyphContainer* aGlyph,
                                                 TBaseLayer* aLayer) = 0;
    // Places the components of a glyph flagged for automatic attachment by the font's
    // anchors and sets its advance widths; nothing by default.
    virtual void PositionGlyphMembers(TCustomGlyphContainer* aGlyph) { (void)aGlyph; }
};

// The same calls for a store that may be absent (nullptr): no anchors, nothing to
// lock, an empty record written and a record read past.
bool GlyphHasMarkAnchors(const TCustomGlyphAnchors* aStore, const TCustomGlyphContainer* aGlyph);
void LockAnchors(TCustomGlyphAnchors* aStore, TCustomGlyphContainer* aGlyph, bool aLock);
void PositionGlyphMembers(TCustomGlyphAnchors* aStore, TCustomGlyphContainer* aGlyph);
void SaveAnchorsToUniversalStreamInstance(TCustomGlyphAnchors* aStore, TStream& aStream,
                                          TCustomGlyphContainer* aGlyph, TBaseLayer* aLayer);
void LoadAnchorsFromUniversalStreamInstance(TCustomGlyphAnchors* aStore, TStream& aStream,
                                            TCustomGlyphContainer* aGlyph, TBaseLayer* aLayer);

} // namespace vellumite
