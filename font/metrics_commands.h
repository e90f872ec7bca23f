#pragma once
// Whole-font commands that set the font-wide metrics of the masters from the glyphs:
// cap height and x-height, the typographic, clipping and horizontal-header lines, the
// averaged cap height and x-height that place accents, the subscript, superscript,
// strikeout and underline values, the slant at a location, and small switches over
// every glyph's metrics. Only primary masters carry their own font-wide metrics, so
// only they are written.
//
// The subscript offsets follow the OS/2 convention throughout: the y offset is
// positive below the baseline, and for a right-leaning italic (a negative italic
// angle) the x offset moves the subscript left and the superscript right.

#include <cstdint>

#include "fontdata/font_data_types.h"

namespace vellumite {

class TBaseGlyphLayer;
class TBaseLayer;
class TFontContainer;

class TFontMetricsCommands {
public:
    explicit TFontMetricsCommands(TFontContainer& aFont) : fFont(aFont) {}

    // The ink top of the glyph of U+0048 at aLayer; 0.7 em when it is unmapped or empty.
    int32_t SuggestedAdditionalMetricsCapHeight(TBaseLayer* aLayer) const;
    // The ink top of the glyph of U+0078 at aLayer; half an em when unmapped or empty.
    int32_t SuggestedAdditionalMetricsxHeight(TBaseLayer* aLayer) const;
    // The cap height and x-height of every primary master from those two.
    void PerformMetricsCapx() const;
    // The typographic lines around the ink of the metrics characters (all ink when that
    // is too flat), spread to at least one em, a typographic line gap up to a fifth of
    // an em, and the clipping and horizontal-header lines around all ink of every
    // master, written into every primary master. When no glyph has ink there is
    // nothing to measure: the masters stay as they are and the answer is false.
    bool PerformMetricsHorizontal() const;
    // The average ink top of the capitals A..Z that have outlines; 0.7 em without any.
    int32_t CalcCapHeightAverage(TBaseLayer* aLayer) const;
    // The average ink top of the lower-case letters without ascenders (a c e g m n o p
    // q r s u v w x y z); without any, the x-height measured on U+0078, or half an em.
    int32_t CalcxHeightAverage(TBaseLayer* aLayer) const;
    // The subscript, superscript, strikeout and underline values of the primary
    // masters, up to the first master that is not primary.
    void AutoCalcAdditionalMetrics() const;
    // The caret offset and the slant at aLayer: the font-wide metrics there, the value
    // of a used "slnt" axis overriding the italic angle, clamped to -60..60 degrees.
    TSlantData SlantData(const TBaseLayer* aLayer) const;
    double ItalicAngle(const TBaseLayer* aLayer) const { return SlantData(aLayer).SlantAngle; }
    // Marks every master layer's outline changed, so that slanted boxes are measured anew.
    void ItalicAngleChanged() const;
    // The left side bearing of the oldest project format, on every default master layer.
    void FixLSB() const;
    void SetUseMetricsExpressions() const;
    void UpdateUseMyMetrics() const;
    // The cap height, x-height and base line of the reference glyphs that share the
    // suffixes of aLayer's glyph name: H.<suffixes> (h.<suffixes> for a capital suffix
    // when that is missing) and, without a capital suffix, x.<suffixes>.
    TGlyphMetrics GetMetricsByGlyphName(TBaseGlyphLayer& aLayer) const;
    // The same, completed from the master's cap height and x-height when no reference
    // glyph gave either.
    TGlyphMetrics GetMetricsByGlyphNameEx(TBaseGlyphLayer& aLayer) const;

private:
    // The ink top of the glyph of aCodepoint at aLayer; aDefault when unmapped or 0.
    int32_t InkTopOf(int32_t aCodepoint, TBaseLayer* aLayer, int32_t aDefault) const;
    // The average ink top of the mapped glyphs with outlines; false without any.
    bool AverageInkTop(const char* aLetters, TBaseLayer* aLayer, int32_t& aAverage) const;

    TFontContainer& fFont;
};

} // namespace vellumite
