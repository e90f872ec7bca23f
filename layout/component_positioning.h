#pragma once
// Automatic attachment of a composite glyph's components: the components are placed
// from the font's own data, the way a text shaper would place the same glyphs in a
// run. Bases follow one another along the pen position, joined by their cursive exit
// and entry anchors or spaced by the pair kerning; marks attach to the base (or to a
// mark before them) by the anchors of their most important common class; the
// composite's advance becomes the width of the run, and the components' anchors are
// copied to the composite so that it can itself act as a base, ligature, mark or
// cursive glyph. One pass covers every master layer of the glyph's stack.
//
// The run's direction is that of the first strong character among the components'
// preferred code points (Unicode data); a right-to-left run places each base left of
// the one before and shifts the finished layer right by the accumulated width.

#include <cstdint>
#include <memory>
#include <vector>

#include "glyph/layer_kinds.h"
#include "glyph/layer_stack.h"
#include "layout/glyph_anchors.h"

namespace vellumite {

// The running placement of one master layer during one positioning run.
class TPositionItem : public TObjectEx {
public:
    explicit TPositionItem(TGlyphLayerMaster* aOutlineLayer) : OutlineLayer(aOutlineLayer) {}

    TGlyphLayerMaster* OutlineLayer;  // not owned
    int32_t BaseOffsetX = 0;          // offset of the current base component
    int32_t BaseOffsetY = 0;
    int32_t BaseWidth = 0;            // the pen position: the advance so far
    int32_t RTLCorrection = 0;        // how far the finished layer moves right
};

// One item per layer of the stack, in stack order; lives for one run.
using TPositionList = std::vector<std::unique_ptr<TPositionItem>>;

// Gives the stack of an automatically attached composite exactly the master layers it
// needs: the main outline's components are reset; every layer (but the main one)
// whose master neither a component glyph nor the glyph's own anchors vary over goes;
// each such master other than the default one gets a layer holding copies of the main
// outline's components. Nothing without a main outline.
void PrepareAutoAttach(TGlyphLayers& aLayers, const TGlyphAnchors& aAnchors);

// Positions every component of every master layer and sets each layer's advance
// width; nothing unless the stack belongs to a glyph of the font and its main outline
// is made of components only. aKerning (may be empty) spaces two bases that are not
// joined cursively.
void DoPositionGlyphMembers(TGlyphLayers& aLayers, TGlyphAnchors& aAnchors, const TPairKerning& aKerning = {});

} // namespace vellumite
