#pragma once
// Python that builds small TrueType fonts of box glyphs for the tests whose fixtures
// fontTools makes.

namespace vellumite::testing {

// box_font(glyph order, cmap, family
// name, zero-width glyphs) answers fontTools' FontBuilder with every table but the layout
// ones set up (glyph i is 400 + 40 i units wide); the caller adds features and saves.
inline const char* kBoxFontPython = R"(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
def box(w):
    p = TTGlyphPen(None); p.moveTo((50, 0)); p.lineTo((50, 700)); p.lineTo((w, 700)); p.lineTo((w, 0)); p.closePath(); return p.glyph()
def box_font(order, cmap, family, marks=()):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({g: box(300 + 40 * i) for i, g in enumerate(order)})
    fb.setupHorizontalMetrics({g: (0 if g in marks else 400 + 40 * i, 50) for i, g in enumerate(order)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': family, 'styleName': 'Regular'})
    fb.setupOS2()
    fb.setupPost()
    return fb
)";

} // namespace vellumite::testing
