#pragma once
// The figures a font document computes over all of its glyphs at one location of the
// design space: the counts and extremes of the maxp, hhea, vhea and OS/2 tables, the
// bounding box of the whole font with the glyphs that set each side, the ink box of
// the characters that decide the vertical line metrics, the first and last mapped
// characters, the average advance width, a safe line height, the caret offset of
// italic masters, the default gasp slots of the masters and the drawing options of a
// glyph drawing.
//
// Nothing is kept between calls: every figure is measured again from the glyphs, each
// at its layer for the location (its own master layer, or a temporary interpolated one
// released right after). Only the caret offsets and the gasp slots change the font.
// Of several glyphs with the same extreme the first in glyph order keeps it.

#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "glyph/glyph_layer.h"
#include "glyph/glyph_layer_instance.h"

namespace vellumite {

class TBaseLayer;
class TFontContainer;
class TFontMaster;
class TGlyphContainer;
class TVariationMetrics;

// A glyph's layer at one location, held while this object lives.
class TGlyphLayerAt {
public:
    TGlyphLayerAt(TGlyphContainer& aGlyph, TBaseLayer* aLayer);
    TGlyphLayerAt(const TGlyphLayerAt&) = delete;
    TGlyphLayerAt& operator=(const TGlyphLayerAt&) = delete;

    // nullptr when the glyph gives no layer there.
    TBaseGlyphLayer* Layer() const { return fLayer; }
    // Whether the layer is made for this holder alone (interpolated), not the glyph's own.
    bool OwnsLayer() const { return fInstance.OwnsLayer(); }
    TOutlineBase* Outline() const { return fLayer ? fLayer->Outline() : nullptr; }
    bool HasOutlines() const;
    // The outline's boxes; (0, 0, 0, 0) without a layer.
    TDoubleRect BoundingBox() const;
    TDoubleRect BoundingBoxInk() const;

private:
    // Held in place: a figure asks for one glyph layer after another.
    TLayerInstance fInstance;
    TBaseGlyphLayer* fLayer = nullptr;
};

// A figure kept as a 32-bit integer: a 64-bit sum or difference saturated, a double
// rounded half to even and saturated (an infinity too; NaN gives 0).
int32_t SaturatedFigure(int64_t aValue);
int32_t RoundedFigure(double aValue);

// Widens aBox to hold aOther; aStarted says whether aBox holds a box yet.
void UniteBox(TDoubleRect& aBox, bool& aStarted, const TDoubleRect& aOther);

class TFontFigures {
public:
    explicit TFontFigures(TFontContainer& aFont) : fFont(aFont) {}

    // The code points whose ink decides the vertical line metrics: U+0014..U+007F and
    // U+00A0..U+00FF.
    static bool IsMetricsCharacter(int64_t aCodepoint);

    // Every figure of the glyphs at aLayer; changes nothing.
    TCalculatedProperties CalcCalculatedProperties(TBaseLayer* aLayer) const;
    // The point boxes of the glyphs with outlines united, with the glyphs that set
    // each side; (0, 0, 0, 0) with every index -1 when no glyph has outlines.
    TBoundingBoxInfo CalculateFontBoundingBox(TBaseLayer* aLayer) const;
    // The ink box of the glyphs the metrics characters map (of all glyphs in a symbol
    // font); (0, 0, 0, 0) when none has outlines.
    TDoubleRect CalculateMetricsBoundingBox(TBaseLayer* aLayer) const;
    // The ink box of every glyph but ".notdef".
    TDoubleRect CalculateMetricsBoundingBoxAll(TBaseLayer* aLayer) const;
    // The average advance width at the default master.
    int32_t CalculateAvgCharWidth() const;
    // The average advance width at aLayer, as CalcCalculatedProperties gives it, without
    // the other figures.
    int32_t CalculateAvgCharWidth(TBaseLayer* aLayer) const;
    // The lowest and highest mapped code point whose glyph index is above 0, with those
    // glyph indexes; 0, 0, -1, -1 when there is none.
    void GetMinMaxIndexValues(int32_t& aFirstIndex, int32_t& aLastIndex, int32_t& aFirstCharIndexIndex,
                              int32_t& aLastCharIndexIndex) const;
    // The clipping height of the metrics, or the units per em when that is under a
    // tenth of an em.
    int32_t GetSafeLineHeight(const TVariationMetrics& aActiveMetrics) const;
    // When U+0049 is mapped and the default master has no caret offset yet: the caret
    // offset of every italic primary master, measured on the glyph of U+0049.
    void CalcCaretOffsets() const;
    // The caret offset of an italic primary master from the slanted side bearings of
    // aGlyph there; any other master, or a glyph without outlines there, changes nothing.
    void CalcCaretOffset(TFontMaster& aMaster, TGlyphContainer& aGlyph) const;
    // A font without gasp ranges gets the defaults for weight 400, and every primary
    // master their limits in its gasp slots; a font with ranges is left as it is.
    void UpdateGasp() const;
    // The options of one glyph drawing at aCurrentPPI pixels per inch.
    void InitOutlineDrawOptions(TOutlineDrawOptions& aOutlineDrawOptions, int32_t aCurrentPPI,
                                TGlyphDrawMode aGlyphDrawMode, TGlyphOutlineMode aGlyphOutlineMode,
                                bool aFilledOutline, bool aInEditor) const;

private:
    // The positive advance widths of glyphs, summed in 64 bits for their average.
    struct TWidthSum {
        int64_t Sum = 0;
        int64_t Count = 0;
        void Add(int32_t aWidth);
    };
    // Calls aTake(index, at, layer) for every glyph that has a layer at aLayer, in order,
    // with the glyph indexes made first.
    template <typename F> void ForEachLayerAt(TBaseLayer* aLayer, F&& aTake) const;
    // The average of aWidths (0 for none), or a monospaced font's "a" when the average is
    // far wider.
    int32_t AverageWidth(const TWidthSum& aWidths) const;

    TFontContainer& fFont;
};

} // namespace vellumite
