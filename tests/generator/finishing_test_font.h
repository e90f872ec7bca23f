#pragma once
// Small generated font documents for the finishing tests: a new font (".notdef",
// "space") with a box glyph per code point, or glyphs of several boxes, at 2048 units
// per em, inside the update bracket the generation worker holds open.

#include <initializer_list>
#include <vector>

#include "font/font_container.h"
#include "glyph/glyph_layer.h"
#include "glyph/glyph_metrics.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_elements.h"

namespace vellumite::testing {

struct TBox {
    double Left, Bottom, Right, Top;
};

class TFinishingFont {
public:
    explicit TFinishingFont(bool aIsSymbol = false)
    {
        Font.Init(aIsSymbol, 0);
        Font.BeginUpdate();
    }
    ~TFinishingFont() { Font.EndUpdate(false); }
    TFinishingFont(const TFinishingFont&) = delete;
    TFinishingFont& operator=(const TFinishingFont&) = delete;

    // A glyph of clockwise boxes mapped to aCodepoint; its index.
    int32_t Add(int32_t aCodepoint, std::initializer_list<TBox> aBoxes)
    {
        TGlyphContainer* glyph = Font.AddGlyph();
        TGlyphLayerMaster* layer = glyph->Layers().ForceMaster(Font.FontMasters()->DefaultMaster(), false);
        double right = 0;
        for (const TBox& b : aBoxes) right = std::max(right, b.Right);
        layer->Metrics().InitMetrics(0, right + 50, false);
        TOutlineElements& elements = layer->Outline()->Elements();
        for (const TBox& b : aBoxes) {
            TContour& c = elements.AddPath(bcQuadraticTTF)->Contour();
            c.AddNewPointDouble(b.Left, b.Bottom, true);
            c.AddNewPointDouble(b.Left, b.Top, true);
            c.AddNewPointDouble(b.Right, b.Top, true);
            c.AddNewPointDouble(b.Right, b.Bottom, true);
        }
        layer->Outline()->Changed();
        Font.AddCharacter(aCodepoint, glyph->GlyphIndex());
        return glyph->GlyphIndex();
    }
    // A stroke-like box 120 wide from the baseline to aHeight.
    int32_t AddLetter(int32_t aCodepoint, double aHeight = 1000) { return Add(aCodepoint, {{100, 0, 220, aHeight}}); }

    TGlyphContainer* Glyph(int32_t aCodepoint)
    {
        TGlyphContainer* glyph = nullptr;
        return Font.GlyphByCodepoint(aCodepoint, glyph) ? glyph : nullptr;
    }
    TOutlineBase* Outline(int32_t aCodepoint)
    {
        TGlyphContainer* glyph = Glyph(aCodepoint);
        return glyph ? glyph->Layers().DefaultMaster()->Outline() : nullptr;
    }
    TOutlineMetrics* Metrics(int32_t aCodepoint)
    {
        TGlyphContainer* glyph = Glyph(aCodepoint);
        return glyph ? &glyph->Layers().DefaultMaster()->Metrics() : nullptr;
    }

    TFontContainer Font;
};

} // namespace vellumite::testing
