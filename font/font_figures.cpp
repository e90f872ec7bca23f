/*
 * Measures a font's glyphs at one design-space location and condenses them into font-wide figures:
 * extremes with the glyph that sets each, boxes, the average width and the character range. Every
 * glyph is seen through a TGlyphLayerAt, which holds the layer while its outline and metrics are
 * read. The full pass and the separate average share ForEachLayerAt and AverageWidth, and the full
 * pass and the separate font box share TakeFontBox, so both routes follow the same rules.
 * UpdateGasp and CalcCaretOffsets write their results into the font instead of returning them.
 */
#include "font/font_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "font/font_container.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// Stores aValue and aIndex when aValue is above the maximum.
void TakeMax(int32_t aValue, int32_t aIndex, int32_t& aMax, int32_t& aMaxIndex)
{
    // Strictly above, so among equal glyphs the first one keeps the index.
    if (aValue > aMax) {
        aMax = aValue;
        aMaxIndex = aIndex;
    }
}

// The same for a minimum or maximum that has no start value: the first glyph sets it.
void TakeFirstMin(int32_t aValue, int32_t aIndex, int32_t& aMin, int32_t& aMinIndex)
{
    // A negative index marks that nothing is stored yet, so it has to be reset before each pass.
    // The value alone could not tell, since bearings may be zero or negative.
    if (aMinIndex < 0 || aValue < aMin) {
        aMin = aValue;
        aMinIndex = aIndex;
    }
}

void TakeFirstMax(int32_t aValue, int32_t aIndex, int32_t& aMax, int32_t& aMaxIndex)
{
    if (aMaxIndex < 0 || aValue > aMax) {
        aMax = aValue;
        aMaxIndex = aIndex;
    }
}

// aValue brought within aLow..aHigh before it is rounded, so that a double far beyond
// the integers saturates instead of failing; NaN counts as 0.
double Bounded(double aValue, double aLow, double aHigh)
{
    // Tested first because clamp would hand NaN through, and it cannot be rounded to an integer.
    if (std::isnan(aValue)) return 0;
    return std::clamp(aValue, aLow, aHigh);
}

// A span added to a 32-bit figure: beyond 2^33 either way the sum saturates all the same.
int64_t RoundedSpan(double aValue) { return Round(Bounded(aValue, -0x1p33, 0x1p33)); }

// Unites aBox, glyph aIndex's point box, into the font's, keeping the glyph that sets
// each side: the first glyph sets all four, a later one a side it lies strictly beyond
// (ties keep the earlier glyph).
void TakeFontBox(TBoundingBoxInfo& aInfo, bool& aStarted, int32_t aIndex, const TDoubleRect& aBox)
{
    TDoubleRect& r = aInfo.BoundingBox;
    if (!aStarted) {
        aStarted = true;
        r = aBox;
        aInfo.xMinIndex = aInfo.xMaxIndex = aInfo.yMinIndex = aInfo.yMaxIndex = aIndex;
        return;
    }
    auto take = [aIndex](double aValue, double& aSide, int32_t& aSideIndex, bool aBeyond) {
        if (!aBeyond) return;
        aSide = aValue;
        aSideIndex = aIndex;
    };
    // Each side is judged on its own, so the four indexes may name four different glyphs. Top
    // holds the smaller y and Bottom the larger, which is why Top feeds yMinIndex.
    take(aBox.Left, r.Left, aInfo.xMinIndex, aBox.Left < r.Left);
    take(aBox.Right, r.Right, aInfo.xMaxIndex, aBox.Right > r.Right);
    take(aBox.Top, r.Top, aInfo.yMinIndex, aBox.Top < r.Top);
    take(aBox.Bottom, r.Bottom, aInfo.yMaxIndex, aBox.Bottom > r.Bottom);
}

} // namespace

// ---------------------------------------------------------------------------
// A glyph's layer at one location

TGlyphLayerAt::TGlyphLayerAt(TGlyphContainer& aGlyph, TBaseLayer* aLayer)
    : fInstance(aGlyph.Layers(), aLayer), fLayer(fInstance.Layer() ? fInstance.Layer()->AsGlyphLayer() : nullptr)
{
}

bool TGlyphLayerAt::HasOutlines() const
{
    // False both for a glyph without an outline object and for one whose outline is empty.
    const TOutlineBase* outline = Outline();
    return outline && outline->HasOutlines();
}

TDoubleRect TGlyphLayerAt::BoundingBox() const
{
    TOutlineBase* outline = Outline();
    return outline ? outline->BoundingBox() : TDoubleRect{};
}

TDoubleRect TGlyphLayerAt::BoundingBoxInk() const
{
    TOutlineBase* outline = Outline();
    return outline ? outline->BoundingBoxInk() : TDoubleRect{};
}

int32_t SaturatedFigure(int64_t aValue)
{
    // Values outside 32 bits stop at the limit instead of wrapping: 3000000000 becomes 2147483647.
    return static_cast<int32_t>(
        std::clamp<int64_t>(aValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t RoundedFigure(double aValue)
{
    // Both limits are whole numbers that a double holds exactly, so rounding after the clamp
    // cannot leave the 32-bit range.
    return static_cast<int32_t>(
        Round(Bounded(aValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

void UniteBox(TDoubleRect& aBox, bool& aStarted, const TDoubleRect& aOther)
{
    // The first box is copied, not united with the start value; otherwise a box from 100 to 500
    // would be stretched to 0.
    if (!aStarted) {
        aBox = aOther;
        aStarted = true;
        return;
    }
    aBox.Left = std::min(aBox.Left, aOther.Left);
    aBox.Top = std::min(aBox.Top, aOther.Top);
    aBox.Right = std::max(aBox.Right, aOther.Right);
    aBox.Bottom = std::max(aBox.Bottom, aOther.Bottom);
}

// ---------------------------------------------------------------------------
// Figures

bool TFontFigures::IsMetricsCharacter(int64_t aCodepoint)
{
    // The range skips 0x80 to 0x9F, the control characters between ASCII and the upper half of
    // Latin-1.
    return (aCodepoint >= 0x14 && aCodepoint <= 0x7F) || (aCodepoint >= 0xA0 && aCodepoint <= 0xFF);
}

void TFontFigures::TWidthSum::Add(int32_t aWidth)
{
    // Glyphs of zero width, such as many combining marks, would pull the average down, so they
    // count neither in the sum nor in the divisor.
    if (aWidth <= 0) return;
    Sum += aWidth;
    ++Count;
}

template <typename F> void TFontFigures::ForEachLayerAt(TBaseLayer* aLayer, F&& aTake) const
{
    // Brings the glyph indexes up to date before the walk that reports them.
    fFont.UpdateIndexes();
    for (int32_t i = 0; i < fFont.Count(); ++i) {
        // The layer belongs to this object and is valid only during the aTake call, so aTake must
        // not keep the pointer. Glyphs without a layer at this location are skipped.
        TGlyphLayerAt at(*fFont.Items(i), aLayer);
        if (TBaseGlyphLayer* layer = at.Layer()) aTake(i, at, layer);
    }
}

TCalculatedProperties TFontFigures::CalcCalculatedProperties(TBaseLayer* aLayer) const
{
    // Computes all the figures in one walk over the glyphs, then adds those that come from the
    // character map.
    TCalculatedProperties p;
    p.Init();
    // Sums over every glyph are formed in 64 bits and saturate when stored.
    int64_t totalPoints = 0;
    TWidthSum widths;
    // The font's box from the same boxes, in the same glyph order.
    p.BoundingBoxInfo.Init();
    bool boxStarted = false;

    ForEachLayerAt(aLayer, [&](int32_t i, TGlyphLayerAt& at, TBaseGlyphLayer* layer) {
        TOutlineBase* outline = layer->Outline();
        TOutlineMetrics& metrics = layer->Metrics();

        // A layer may lack an outline; it then adds nothing to the counts but still contributes
        // its width.
        if (outline) {
            const int32_t points = outline->NumberOfPoints();
            totalPoints += points;
            TakeMax(points, i, p.MaxPoints, p.MaxPointsIndex);
            TakeMax(outline->NumberOfContours(), i, p.MaxContours, p.MaxContoursIndex);
            const TOutlineBase::TCompositeCounts composite = outline->CompositeCounts();
            TakeMax(composite.Points, i, p.MaxCompositePoints, p.MaxCompositePointsIndex);
            TakeMax(composite.Contours, i, p.MaxCompositeContours, p.MaxCompositeContoursIndex);
            TakeMax(outline->NumberOfComponentsElements(), i, p.MaxComponentElements, p.MaxComponentElementsIndex);
            TakeMax(composite.Depth, i, p.MaxComponentDepth, p.MaxComponentDepthIndex);
            TakeMax(outline->SizeOfInstructions(), i, p.MaxSizeOfInstructions, p.MaxSizeOfInstructionsIndex);
        }

        const int32_t width = metrics.IntValueAW();
        widths.Add(width);
        TakeMax(width, i, p.AdvanceWidthMax, p.AdvanceWidthMaxIndex);

        const TDoubleRect box = at.BoundingBox();
        // Blank glyphs such as the space are kept out of the bearings, the extent and the font
        // box, where they would pass for an extreme without any ink.
        if (outline && outline->HasOutlines()) {
            const int32_t lsb = metrics.IntValueHmxtLSB();
            TakeFirstMin(lsb, i, p.MinLeftSideBearing, p.MinLeftSideBearingIndex);
            TakeFirstMin(metrics.IntValueHmxtRSB(), i, p.MinRightSideBearing, p.MinRightSideBearingIndex);
            // The extent is the left bearing plus the box width: with a bearing of 50 and a box
            // from 40 to 540 it is 550. The sum is formed in 64 bits, since either part may be
            // near the 32-bit limit.
            TakeFirstMax(SaturatedFigure(int64_t(lsb) + RoundedSpan(box.Right - box.Left)), i, p.MaxXExtent, p.MaxXExtentIndex);
            TakeFontBox(p.BoundingBoxInfo, boxStarted, i, box);
        }

        TakeMax(metrics.IntValueAH(), i, p.AdvanceHeightMax, p.AdvanceHeightMaxIndex);
        const int32_t tsb = metrics.IntValueHmxtTSB();
        TakeFirstMin(tsb, i, p.MinTopSideBearing, p.MinTopSideBearingIndex);
        TakeFirstMin(metrics.IntValueHmxtBSB(), i, p.MinBottomSideBearing, p.MinBottomSideBearingIndex);
        TakeFirstMax(SaturatedFigure(int64_t(tsb) + RoundedSpan(box.Bottom - box.Top)), i, p.MaxYExtent, p.MaxYExtentIndex);
    });
    p.TotalPoints = SaturatedFigure(totalPoints);

    GetMinMaxIndexValues(p.FirstCharacter, p.LastCharacter, p.FirstCharacterIndex, p.LastCharacterIndex);

    p.BreakChar = fFont.IsSymbol() ? 0xF020 : 0x0020;
    // A font without a glyph for its space character reports 0.
    if (fFont.GlyphIndexByCodepoint(p.BreakChar) < 0) p.BreakChar = 0;

    p.AvgCharWidth = AverageWidth(widths);
    return p;
}

TBoundingBoxInfo TFontFigures::CalculateFontBoundingBox(TBaseLayer* aLayer) const
{
    // Gives the font box on its own, for callers that do not need the other figures.
    TBoundingBoxInfo info;
    info.Init();
    bool started = false;
    for (int32_t i = 0; i < fFont.Count(); ++i) {
        TGlyphLayerAt at(*fFont.Items(i), aLayer);
        if (at.HasOutlines()) TakeFontBox(info, started, i, at.BoundingBox());
    }
    return info;
}

TDoubleRect TFontFigures::CalculateMetricsBoundingBox(TBaseLayer* aLayer) const
{
    // Symbol fonts keep their characters outside the Latin range tested below, so all glyphs are
    // used instead.
    if (fFont.IsSymbol()) return CalculateMetricsBoundingBoxAll(aLayer);
    TCharacterList& characters = fFont.Characters();
    TDoubleRect box{};
    bool started = false;
    int32_t index = 0;
    // Find puts the map in code point order and leaves index where 0x14 is or would be. The break
    // past 0xFF relies on that order.
    characters.Find(0x14, index);
    for (; index < characters.Count(); ++index) {
        TCharacterContainer* c = characters.Items(index);
        if (c->Codepoint() > 0xFF) break;
        if (!IsMetricsCharacter(c->Codepoint()) || !c->Glyph()) continue;
        TGlyphLayerAt at(*c->Glyph(), aLayer);
        if (at.HasOutlines()) UniteBox(box, started, at.BoundingBoxInk());
    }
    return box;
}

TDoubleRect TFontFigures::CalculateMetricsBoundingBoxAll(TBaseLayer* aLayer) const
{
    TDoubleRect box{};
    bool started = false;
    for (TGlyphContainer* g : fFont) {
        // The placeholder for missing characters is not text and would distort the box.
        if (g->Name() == QLatin1String(".notdef")) continue;
        TGlyphLayerAt at(*g, aLayer);
        if (at.HasOutlines()) UniteBox(box, started, at.BoundingBoxInk());
    }
    return box;
}

int32_t TFontFigures::AverageWidth(const TWidthSum& aWidths) const
{
    // The division drops the fraction, and a font without any positive width gets 0.
    int32_t average = aWidths.Count > 0 ? SaturatedFigure(aWidths.Sum / aWidths.Count) : 0;
    // A monospaced font takes the width of its "a" when the average is far wider.
    const TVarInstance* instance = fFont.GetDefaultVarInstance();
    TGlyphContainer* a = nullptr;
    // Proportion 9 is PANOSE's mark for monospaced in Latin text.
    if (instance && instance->Panose().Proportion == 9 && fFont.GlyphByCodepoint(0x61, a) && a) {
        if (TGlyphLayerMaster* master = a->Layers().DefaultMaster()) {
            const int32_t width = master->Metrics().IntValueAW();
            // An average of 1000 with an "a" of 600 gives 700 > 600, so 600 is taken; with an "a"
            // of 800 the average stays. The "a" is measured at the default master, whichever layer
            // was summed.
            if (average * 0.7 > width) average = width;
        }
    }
    return average;
}

int32_t TFontFigures::CalculateAvgCharWidth() const
{
    return CalculateAvgCharWidth(fFont.FontMasters()->DefaultMaster());
}

int32_t TFontFigures::CalculateAvgCharWidth(TBaseLayer* aLayer) const
{
    TWidthSum widths;
    ForEachLayerAt(aLayer,
                   [&](int32_t, TGlyphLayerAt&, TBaseGlyphLayer* layer) { widths.Add(layer->Metrics().IntValueAW()); });
    return AverageWidth(widths);
}

void TFontFigures::GetMinMaxIndexValues(int32_t& aFirstIndex, int32_t& aLastIndex, int32_t& aFirstCharIndexIndex,
                                        int32_t& aLastCharIndexIndex) const
{
    // These values remain if no character is usable: code points 0 and glyph indexes -1.
    aFirstIndex = 0;
    aLastIndex = 0;
    aFirstCharIndexIndex = -1;
    aLastCharIndexIndex = -1;
    fFont.UpdateIndexes();
    TCharacterList& characters = fFont.Characters();
    int32_t index = 0;
    characters.Find(0, index);  // puts the map in code point order
    // Usable characters have a code point that fits 32 bits and a glyph other than glyph 0, so one
    // mapped to the missing-glyph shape does not widen the range.
    auto usable = [](const TCharacterContainer* c) {
        return c->Codepoint() >= 0 && c->Codepoint() <= std::numeric_limits<int32_t>::max() && c->Glyph() &&
               c->Glyph()->GlyphIndex() > 0;
    };
    for (int32_t i = 0; i < characters.Count(); ++i) {
        const TCharacterContainer* c = characters.Items(i);
        if (!usable(c)) continue;
        aFirstIndex = static_cast<int32_t>(c->Codepoint());
        aFirstCharIndexIndex = c->Glyph()->GlyphIndex();
        break;
    }
    // A second scan from the end finds the last character without visiting those in between.
    for (int32_t i = characters.Count() - 1; i >= 0; --i) {
        const TCharacterContainer* c = characters.Items(i);
        if (!usable(c)) continue;
        aLastIndex = static_cast<int32_t>(c->Codepoint());
        aLastCharIndexIndex = c->Glyph()->GlyphIndex();
        break;
    }
}

int32_t TFontFigures::GetSafeLineHeight(const TVariationMetrics& aActiveMetrics) const
{
    const int64_t h = int64_t(aActiveMetrics.f_hcla) - aActiveMetrics.f_hcld;
    const int32_t upm = fFont.UnitsPerEm();
    // A height below a tenth of the em, negative included, would make lines overlap, so the em is
    // used: with an em of 1000, a height of 90 gives 1000 while 1200 is kept.
    if (upm * 0.1 > static_cast<double>(h)) return upm;
    return SaturatedFigure(h);
}

void TFontFigures::UpdateGasp() const
{
    TGaspRanges& ranges = fFont.GaspRanges();
    // Ranges that already exist are never regenerated.
    if (ranges.Count() > 0) return;
    ranges.Generate(400);
    TFontMasters& masters = *fFont.FontMasters();
    for (int32_t i = 0; i < masters.Count(); ++i)
        if (TFontMaster* master = masters.Items(i); master->IsPrimary()) ranges.UpdateMetrics(master->Metrics());
}

void TFontFigures::CalcCaretOffsets() const
{
    TFontMasters& masters = *fFont.FontMasters();
    const TFontMaster* defaultMaster = masters.DefaultMaster();
    TGlyphContainer* glyph = nullptr;
    // The offset is measured on the capital I, so without that glyph nothing is changed.
    if (!defaultMaster || !fFont.GlyphByCodepoint(0x49, glyph) || !glyph) return;
    // An offset already set at the default master is kept, and the other masters are then left
    // alone too.
    if (defaultMaster->Metrics().f_hcof != 0) return;
    for (int32_t i = 0; i < masters.Count(); ++i) CalcCaretOffset(*masters.Items(i), *glyph);
}

void TFontFigures::CalcCaretOffset(TFontMaster& aMaster, TGlyphContainer& aGlyph) const
{
    // Upright masters need no offset; the small tolerance treats rounding noise in the angle as
    // upright.
    if (!aMaster.IsPrimary() || std::fabs(aMaster.MetricsEx().fItalicAngle) <= 1e-4) return;
    TGlyphLayerAt at(aGlyph, &aMaster);
    if (!at.HasOutlines()) return;
    const TOutlineMetrics& metrics = at.Layer()->Metrics();
    // Half the difference of the slanted bearings centres the caret on the stem: 80 on the left
    // and 20 on the right give 30.
    aMaster.Metrics().f_hcof = RoundedFigure((metrics.ValueLSBSlanted() - metrics.ValueRSBSlanted()) / 2);
}

void TFontFigures::InitOutlineDrawOptions(TOutlineDrawOptions& aOutlineDrawOptions, int32_t aCurrentPPI,
                                          TGlyphDrawMode aGlyphDrawMode, TGlyphOutlineMode aGlyphOutlineMode,
                                          bool aFilledOutline, bool aInEditor) const
{
    // InitEx comes first, since the assignments below replace some of the values it sets.
    aOutlineDrawOptions.InitEx(aCurrentPPI);
    aOutlineDrawOptions.GlyphDrawMode = aGlyphDrawMode;
    aOutlineDrawOptions.GlyphOutlineMode = aGlyphOutlineMode;
    aOutlineDrawOptions.FillOutline = aFilledOutline;
    aOutlineDrawOptions.PaletteIndex = fFont.ColorPaletteIndex();
    // Only this mode gets its own stroke width; the others keep the one from InitEx.
    if (aGlyphOutlineMode != gomFMX_OpenContours) return;
    // The stroke scales with the em and the resolution, twice as wide in the editor. The division
    // is whole: an em of 1000 gives 7 in the editor and 3 elsewhere, and 3 at 144 PPI is 4.5,
    // rounded to 5.
    const int32_t s = fFont.UnitsPerEm() / (aInEditor ? 128 : 256);
    // Halves away from zero.
    const double width = std::round(static_cast<double>(s) * aCurrentPPI / 96.0);
    // A small em can divide down to 0, as 100 / 256 does, and the stroke must still be one unit
    // wide to show.
    aOutlineDrawOptions.StrokeWidth = static_cast<float>(std::max(width, 1.0));
}

} // namespace vellumite
