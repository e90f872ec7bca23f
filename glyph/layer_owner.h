#pragma once
// What the outline of a glyph layer, its metrics and its issue cache ask of the layer
// that owns them: where the layer stands in the design space, which glyph and font it
// belongs to, the italic angle there, the glyph's anchors at that location, and the
// change handlers the layer listens with. The glyph layer implements it; the outline
// model only calls it.

#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "glyph/outline_owners.h"

namespace vellumite {

class TOutlineBase;
class TBaseGlyphLayer;

class TCustomGlyphLayer : public TObjectEx {
public:
    // The design-space location of the layer; nullptr when it has none.
    virtual TBaseLayer* BaseLayer() const = 0;
    // The glyph the layer belongs to; nullptr for a layer outside any glyph.
    virtual TCustomGlyphContainer* OwningGlyph() const = 0;
    // The font of that glyph; nullptr outside any font.
    virtual TCustomFontContainer* OwningFont() const = 0;
    // The layer's own outline; nullptr while it has none.
    virtual TOutlineBase* Outline() const = 0;
    // The layer as a glyph layer of the document; nullptr for any other kind. Asked for
    // each layer a figure or an expression reads, where a cast would cost more than
    // the reading.
    virtual TBaseGlyphLayer* AsGlyphLayer() { return nullptr; }
    // The italic angle of the font at the layer's location, in degrees.
    virtual double ItalicAngle() const { return 0; }
    // Transforms the glyph's anchors at the layer's location by aMatrix.
    virtual void TransformAnchors(const TCM& aMatrix) { (void)aMatrix; }
    // What the layer hears of its outline's and its metrics' changes: the outline data
    // makes the layer their listener.
    virtual void OutlineChanged(TObjectEx* aSender) { (void)aSender; }
    virtual void MetricsChanged(TObjectEx* aSender) { (void)aSender; }
};

} // namespace vellumite
