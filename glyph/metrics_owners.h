#pragma once
// What the metrics of a glyph layer ask of the objects around them: the layer and
// its outline (boxes, moving the outline, components, location), the glyph (its own
// expressions, its states, its layers) and the font (masters, italic angle, the
// composites that use a glyph). The layer, the glyph and the font document implement
// these; the metrics only call them.

#include <QString>

#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "foundation/metric_expressions.h"
#include "glyph/outline_owners.h"

namespace vellumite {

class TBaseLayer;
class TFontMasters;
class TOutlineElements;
class TOutlineMetrics;
class TCustomMetricsGlyph;
class TCustomMetricsFont;

// One layer of a glyph as its metrics see it.
class TCustomMetricsLayer {
public:
    virtual ~TCustomMetricsLayer() = default;

    virtual TOutlineMetrics& Metrics() = 0;

    // The boxes of the layer's outline, measured again after a change: all points
    // (the glyf box), the drawn curves, and the drawn curves with the slant of the
    // italic angle at the layer's location taken out.
    virtual TDoubleRect BoundingBox() = 0;
    virtual TDoubleRect BoundingBoxInk() = 0;
    virtual TDoubleRect BoundingBoxRevSlanted() = 0;
    // Moves the whole outline (and what moves with it); reports the change.
    virtual void MoveOutline(double aDiffX, double aDiffY) = 0;
    // Marks the outline changed, so that its boxes are measured again.
    virtual void MarkOutlineChanged() = 0;

    // The design-space location of the layer.
    virtual TBaseLayer* BaseLayer() const = 0;
    // The element list of the outline; nullptr when there is none.
    virtual TOutlineElements* Elements() = 0;
    // The visual box of the component at aComponentIndex among the outline's
    // components, at this layer's location, skewed horizontally by aAngle (radians)
    // about the origin.
    virtual TDoubleRect GetSkewedBoundingBox(int32_t aComponentIndex, double aAngle) = 0;

    // The glyph of the layer; nullptr for a layer outside any glyph.
    virtual TCustomMetricsGlyph* MetricsGlyph() const = 0;
};

// A glyph's layer at one location, held for one evaluation: its own layer, or an
// interpolated one that the holder owns and frees.
class TCustomMetricsLayerInstance {
public:
    virtual ~TCustomMetricsLayerInstance() = default;
    virtual TCustomMetricsLayer* Layer() = 0;
};

// A glyph as linked metrics see it.
class TCustomMetricsGlyph : public TCustomGlyphContainer {
public:
    TCustomMetricsGlyph* AsMetricsGlyph() final { return this; }
    // The expression the glyph holds for all its layers.
    virtual QString GlyphExpression(TExpressionDestination aDestination) const = 0;
    // Stores the expression as it is, without any state change.
    virtual void SetGlyphExpression(TExpressionDestination aDestination, const QString& aExpression) = 0;
    // Enters aEnter and leaves aLeave.
    virtual void DoStateChange(TGlyphContainerStates aEnter, TGlyphContainerStates aLeave) = 0;
    // The glyph's layers, in list order.
    virtual int32_t MetricsLayerCount() const = 0;
    virtual TCustomMetricsLayer* MetricsLayers(int32_t aIndex) const = 0;
    // The default master's layer; nullptr when the glyph has none.
    virtual TCustomMetricsLayer* DefaultMasterLayer() const = 0;
    // The glyph's layer at aLayer: its own layer there when that master is enabled,
    // otherwise one interpolated at the location; nullptr when there is none.
    virtual std::unique_ptr<TCustomMetricsLayerInstance> MetricsInstanceNeeded(TBaseLayer* aLayer) = 0;
    // The font of the glyph; nullptr outside any font.
    virtual TCustomMetricsFont* MetricsFont() const = 0;

    // Evaluates the linked metrics of every layer once until the glyph's states
    // are reset; with aInvalidateBoundingBoxes every outline is measured again first.
    void UpdateLinkedMetrics(bool aInvalidateBoundingBoxes);
    // After import: a first component that carries the use-my-metrics flag, sits
    // unscaled and unmoved and has the same advance turns into base() expressions.
    void SetUseMetricsExpressions();
    // Before export: the flag goes to the first unscaled, unmoved component whose
    // glyph has the same rounded advance, and to no other.
    void UpdateUseMyMetrics();
};

// A font as linked metrics see it.
class TCustomMetricsFont : public TCustomFontContainer {
public:
    // The font's masters; nullptr when it has none.
    virtual TFontMasters* FontMasters() const = 0;
    // The italic angle at a location, in degrees.
    virtual double ItalicAngle(const TBaseLayer* aLayer) const = 0;
    // Moves, in the default-master layer of every glyph, each component that
    // refers to aMember by aDiffX.
    virtual void MoveCompositeMembers(TCustomGlyphContainer* aMember, double aDiffX) = 0;
    // The glyph at aIndex as its metrics see it; nullptr when it has no metrics. A font
    // whose glyphs all have them answers without a type check per glyph.
    virtual TCustomMetricsGlyph* MetricsGlyphAt(int32_t aIndex) const;

    // Evaluates the linked metrics of every glyph that still carries gsChanging,
    // glyphs after the glyphs they are built from, in passes over the glyph list
    // until a pass updates none. Answers the number of passes.
    int32_t ProcessLinkedMetrics();
};

} // namespace vellumite
