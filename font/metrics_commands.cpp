/*
 * Computes font-wide metrics from glyph ink and writes them to the masters, and passes metric
 * updates on to the glyphs. Ink boxes have y growing upwards, so Bottom holds the upper edge and
 * Top the lower one, which all the height calculations here depend on. Cap and x-height should be
 * set before the additional metrics, because the strikeout position is taken from the stored
 * x-height. Other methods report the slant of a layer and the reference heights for a suffixed
 * glyph, and the last one switches linked metrics on a font container.
 */
#include "font/metrics_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "font/font_container.h"
#include "font/font_figures.h"
#include "font/glyph_naming.h"
#include "fontdata/complex_glyph_name.h"
#include "foundation/update_scope.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// Rounded outward to a whole unit, saturated as every figure is.
int32_t CeilInt(double aValue) { return RoundedFigure(std::ceil(aValue)); }
// Rounds towards lower values below the baseline as well, so -212.3 gives -213 and the ink stays
// inside.
int32_t FloorInt(double aValue) { return RoundedFigure(std::floor(aValue)); }

// Digits with their superior and inferior forms, tried in this order.
constexpr int32_t kDigitTriples[][3] = {{0x0030, 0x2070, 0x2080}, {0x0031, 0x00B9, 0x2081}, {0x0032, 0x00B2, 0x2082}};

} // namespace

int32_t TFontMetricsCommands::InkTopOf(int32_t aCodepoint, TBaseLayer* aLayer, int32_t aDefault) const
{
    TGlyphContainer* glyph = nullptr;
    if (fFont.GlyphIndexByCodepoint(aCodepoint) < 0 || !fFont.GlyphByCodepoint(aCodepoint, glyph) || !glyph)
        return aDefault;
    const int32_t v = RoundedFigure(TGlyphLayerAt(*glyph, aLayer).BoundingBoxInk().Bottom);
    // A top of 0 means there is no usable ink above the baseline, so the default is used instead.
    return v != 0 ? v : aDefault;
}

int32_t TFontMetricsCommands::SuggestedAdditionalMetricsCapHeight(TBaseLayer* aLayer) const
{
    // Measures "H"; without it a font of 1000 units per em gets 700.
    return InkTopOf(0x48, aLayer, RoundedFigure(fFont.UnitsPerEm() * 0.7));
}

int32_t TFontMetricsCommands::SuggestedAdditionalMetricsxHeight(TBaseLayer* aLayer) const
{
    // Measures "x"; without it a font of 1000 units per em gets 500.
    return InkTopOf(0x78, aLayer, RoundedFigure(fFont.UnitsPerEm() * 0.5));
}

void TFontMetricsCommands::PerformMetricsCapx() const
{
    TFontMasters& masters = *fFont.FontMasters();
    for (int32_t i = 0; i < masters.Count(); ++i) {
        TFontMaster* master = masters.Items(i);
        // Only primary masters get stored values; the others are passed over.
        if (!master->IsPrimary()) continue;
        master->Metrics().f_cpht = SuggestedAdditionalMetricsCapHeight(master);
        master->Metrics().f_xhgt = SuggestedAdditionalMetricsxHeight(master);
    }
}

bool TFontMetricsCommands::PerformMetricsHorizontal() const
{
    const TFontFigures figures(fFont);
    TFontMasters& masters = *fFont.FontMasters();
    TDoubleRect all{};
    TDoubleRect chars{};
    bool allStarted = false;
    bool charsStarted = false;
    for (int32_t i = 0; i < masters.Count(); ++i) {
        TFontMaster* master = masters.Items(i);
        // The boxes are united over every master, not just the primary ones, so all primary
        // masters get the same vertical metrics and none has ink outside them.
        UniteBox(all, allStarted, figures.CalculateMetricsBoundingBoxAll(master));
        UniteBox(chars, charsStarted, figures.CalculateMetricsBoundingBox(master));
    }
    const int32_t upm = fFont.UnitsPerEm();
    // All ink, rounded outward.
    const int32_t a = CeilInt(all.Bottom);
    const int32_t b = FloorInt(all.Top);
    int32_t f = a;
    int32_t e = b;
    // The narrower character box is used only when it spans at least a tenth of the em; otherwise
    // the box of all ink stands in for it.
    if (chars.Bottom - chars.Top >= upm * 0.1) {
        f = CeilInt(chars.Bottom);
        e = FloorInt(chars.Top);
    }
    // No ink at all (or only ink without height): there is no span to scale.
    if (int64_t(f) - e <= 0) return false;
    const double g = static_cast<double>(upm) / (int64_t(f) - e);
    // A span smaller than the em is stretched to exactly one em with its proportions kept. With
    // 1000 units, 700 and -100 give a factor of 1.25, so the ascender becomes 875 and the
    // descender -125. A larger span is left alone.
    if (g > 1) {
        f = CeilInt(f * g);
        e = SaturatedFigure(int64_t(f) - upm);
    }
    // The line gap makes up for what the full ink needs beyond the chosen span. With all ink from
    // -350 to 1000 and a span from -300 to 900 it is 1350 - 1200 = 150; it is kept between 0 and a
    // fifth of the em. The 64-bit sums avoid overflow with saturated figures.
    int64_t h = (int64_t(a) - b) - (int64_t(f) - e);
    h = std::clamp<int64_t>(h, 0, upm / 5);

    for (int32_t i = 0; i < masters.Count(); ++i) {
        TFontMaster* master = masters.Items(i);
        if (!master->IsPrimary()) continue;
        TVariationMetrics& m = master->Metrics();
        m.f_hasc = f;
        m.f_hdsc = e;
        m.f_hlgp = static_cast<int32_t>(h);
        m.f_hcla = a;
        m.f_hcld = b;
        TMetricsExtended& ex = master->MetricsEx();
        ex.fAscender = a;
        ex.fDescender = b;
        // The ascender and descender above already cover all ink, so no gap is added here.
        ex.fLineGap = 0;
    }
    return true;
}

bool TFontMetricsCommands::AverageInkTop(const char* aLetters, TBaseLayer* aLayer, int32_t& aAverage) const
{
    int64_t sum = 0;
    int64_t count = 0;
    for (const char* c = aLetters; *c; ++c) {
        TGlyphContainer* glyph = nullptr;
        if (!fFont.GlyphByCodepoint(static_cast<unsigned char>(*c), glyph) || !glyph) continue;
        TGlyphLayerAt at(*glyph, aLayer);
        // Glyphs without outlines are not counted, as their zero height would pull the average
        // down.
        if (!at.HasOutlines()) continue;
        sum += RoundedFigure(at.BoundingBoxInk().Bottom);
        ++count;
    }
    // Returning false leaves the caller's value as it was and sends it to its share of the em.
    if (count == 0) return false;
    aAverage = RoundedFigure(static_cast<double>(sum) / static_cast<double>(count));
    return true;
}

int32_t TFontMetricsCommands::CalcCapHeightAverage(TBaseLayer* aLayer) const
{
    int32_t average = 0;
    if (AverageInkTop("ABCDEFGHIJKLMNOPQRSTUVWXYZ", aLayer, average)) return average;
    return RoundedFigure(fFont.UnitsPerEm() * 0.7);
}

int32_t TFontMetricsCommands::CalcxHeightAverage(TBaseLayer* aLayer) const
{
    int32_t average = 0;
    // Letters with ascenders or dots, such as b, d, i and t, are left out because they rise above
    // the x-height.
    if (AverageInkTop("acegmnopqrsuvwxyz", aLayer, average)) return average;
    // The same share of the em as the cap-height average, not the suggestion's half em.
    return RoundedFigure(fFont.UnitsPerEm() * 0.7);
}

void TFontMetricsCommands::AutoCalcAdditionalMetrics() const
{
    TFontMasters& masters = *fFont.FontMasters();
    const double upm = fFont.UnitsPerEm();
    for (int32_t i = 0; i < masters.Count(); ++i) {
        TFontMaster* master = masters.Items(i);
        if (!master->IsPrimary()) break;
        // Degrees to radians; the angle itself stands for its tangent.
        const double theta = master->MetricsEx().fItalicAngle * 0.017453292519943295;
        // These shares of the em are the starting values; measured digits below may replace each
        // of them separately.
        double sx = 0.7;
        double sy = 0.65;
        // Both offsets are positive away from the baseline: below it for the subscript.
        int32_t oSub = RoundedFigure(upm * 0.15);
        int32_t oSup = RoundedFigure(upm * 0.45);
        if (fFont.IsSymbol()) {
            // Symbol fonts use fixed shares and are not measured: 1000 units give a size of 601
            // and an offset of 386 in both directions.
            sx = sy = 0.6006;
            oSub = oSup = RoundedFigure(upm * 0.3857);
        } else {
            for (const auto& triple : kDigitTriples) {
                // The test against 0 rejects missing code points as well as those mapped to glyph
                // 0. All three forms must exist, so the lookups below have glyphs to measure.
                if (fFont.GlyphIndexByCodepoint(triple[0]) <= 0 || fFont.GlyphIndexByCodepoint(triple[1]) <= 0 ||
                    fFont.GlyphIndexByCodepoint(triple[2]) <= 0)
                    continue;
                TGlyphContainer* digit = nullptr;
                TGlyphContainer* superior = nullptr;
                TGlyphContainer* inferior = nullptr;
                fFont.GlyphByCodepoint(triple[0], digit);
                fFont.GlyphByCodepoint(triple[1], superior);
                fFont.GlyphByCodepoint(triple[2], inferior);
                const TDoubleRect d = TGlyphLayerAt(*digit, master).BoundingBoxInk();
                const TDoubleRect p = TGlyphLayerAt(*superior, master).BoundingBoxInk();
                const TDoubleRect bx = TGlyphLayerAt(*inferior, master).BoundingBoxInk();
                const double down = bx.Top - d.Top;
                // The lower edges are compared, and a shift counts only when it is clear. With
                // 1000 units, an inferior 150 below its digit gives 150, while one only 40 below
                // keeps the default.
                if (down < -0.05 * upm) oSub = RoundedFigure(-down);
                const double up = p.Top - d.Top;
                // The superior must sit more than 0.15 em above the digit's lower edge to replace
                // the default.
                if (up > 0.15 * upm) oSup = RoundedFigure(up);
                // Both widths must exceed a tenth of the em, which avoids dividing by zero or
                // scaling from an almost empty glyph. A superior 300 wide over a digit 500 wide
                // gives 0.6.
                if (d.Width() > 0.1 * upm && p.Width() > 0.1 * upm) sx = p.Width() / d.Width();
                if (d.Height() > 0.1 * upm && p.Height() > 0.1 * upm) sy = p.Height() / d.Height();
                // Only the first complete set of digits is measured, even if none of its values
                // passed the limits.
                break;
            }
        }

        TVariationMetrics& m = master->Metrics();
        m.f_sbxs = RoundedFigure(upm * sx);
        m.f_sbys = RoundedFigure(upm * sy);
        // A right-leaning italic (negative angle) moves the lowered subscript left.
        m.f_sbxo = RoundedFigure(oSub * theta * sx);
        m.f_sbyo = oSub;
        m.f_spxs = RoundedFigure(upm * sx);
        m.f_spys = RoundedFigure(upm * sy);
        // The sign is opposite to the subscript's, because the raised text must follow the slant
        // to the right. At -12 degrees, with 1000 units and default values, this gives 66, against
        // -22 for the subscript.
        m.f_spxo = -RoundedFigure(oSup * theta * sx);
        m.f_spyo = oSup;
        m.f_strs = RoundedFigure(upm * 0.05);
        // Half of the x-height already stored in the master, so a later change of f_xhgt does not
        // reach this value by itself.
        m.f_stro = RoundedFigure(m.f_xhgt / 2.0);
        m.f_unds = RoundedFigure(upm * 0.025);
        m.f_undo = -RoundedFigure(upm * 0.05);

        TGlyphContainer* glyph = nullptr;
        if (fFont.GlyphByCodepoint(0x5F, glyph) && glyph) {
            const TDoubleRect u = TGlyphLayerAt(*glyph, master).BoundingBoxInk();
            // The underscore is used only when its upper edge lies below the baseline; otherwise
            // the default underline stays.
            if (u.Bottom < 0) {
                m.f_unds = RoundedFigure(u.Height());
                m.f_undo = RoundedFigure(u.Bottom);
            }
        }
        // A mapped em dash replaces the default strikeout, its height giving the thickness and its
        // upper edge the position.
        if (fFont.GlyphByCodepoint(0x2014, glyph) && glyph) {
            const TDoubleRect s = TGlyphLayerAt(*glyph, master).BoundingBoxInk();
            m.f_strs = RoundedFigure(s.Height());
            m.f_stro = RoundedFigure(s.Bottom);
        }
    }
}

TSlantData TFontMetricsCommands::SlantData(const TBaseLayer* aLayer) const
{
    TSlantData result;
    TFontMasters& masters = *fFont.FontMasters();
    // Without a layer the default master is used, and if there is none the result keeps its
    // initial values.
    const TBaseLayer* layer = aLayer ? aLayer : masters.DefaultMaster();
    if (!layer) return result;
    double angle = 0;
    {
        std::unique_ptr<TMetricsInstance> metrics = masters.MetricsNeeded(*layer);
        result.SlantOffset = metrics->Metrics().f_hcof;
        angle = metrics->MetricsEx().fItalicAngle;
    }
    TVariationAxis* axis = nullptr;
    if (fFont.VariationAxes().FindUsedByTag(TTag("slnt"), axis) && axis) {
        const TVarTuple& tuple = layer->GetTuple();
        const int32_t at = axis->LocationIndex();
        // A "slnt" axis takes precedence over the italic angle. If the layer has no coordinate for
        // that axis, the italic angle stays.
        if (at >= 0 && at < tuple.Count()) angle = axis->NormalizedToUser(tuple.Items(at));
    }
    // The limit keeps the tangent of the angle finite and moderate, at most about 1.73 either way.
    result.SlantAngle = std::clamp(angle, -60.0, 60.0);
    return result;
}

void TFontMetricsCommands::ItalicAngleChanged() const
{
    for (TGlyphContainer* g : fFont) {
        TGlyphLayers& layers = g->Layers();
        // A layer may have no outline, so the pointer is tested before the outline is told of the
        // change.
        for (int32_t i = 0; i < layers.Count(); ++i)
            if (TOutlineBase* outline = layers.Items(i)->Outline()) outline->Changed();
    }
}

void TFontMetricsCommands::FixLSB() const
{
    for (TGlyphContainer* g : fFont)
        if (TOutlineMetrics* metrics = g->DefaultMetrics()) metrics->FixLSB();
}

void TFontMetricsCommands::SetUseMetricsExpressions() const
{
    for (TGlyphContainer* g : fFont) g->SetUseMetricsExpressions();
}

void TFontMetricsCommands::UpdateUseMyMetrics() const
{
    for (TGlyphContainer* g : fFont) g->UpdateUseMyMetrics();
}

TGlyphMetrics TFontMetricsCommands::GetMetricsByGlyphName(TBaseGlyphLayer& aLayer) const
{
    TGlyphMetrics result;
    result.Init();
    const TCustomGlyphContainer* owner = aLayer.OwningGlyph();
    if (!owner) return result;
    const TComplexGlyphName name(owner->GetName());
    // A name without a suffix has no matching reference glyphs, so the freshly initialised result
    // is returned.
    if (name.SuffixList().isEmpty()) return result;
    const QString suffix = name.GetSuffixes();
    result.Suffix = suffix;
    const bool capital = name.HasCapSuffix();
    TBaseLayer* base = aLayer.BaseLayer();

    auto reference = [&](const char* aBase) {
        // The reference carries the same suffixes, so "a.smcp" is measured against "H.smcp" and
        // "x.smcp". The cast gives null for a missing glyph, which callers must test.
        return dynamic_cast<TGlyphContainer*>(fFont.GlyphByName(QLatin1String(aBase) + QLatin1Char('.') + suffix));
    };
    TGlyphContainer* cap = reference("H");
    // For a capital suffix the lowercase "h" may stand in for a missing "H"; other suffixes accept
    // no replacement.
    if (!cap && capital) cap = reference("h");
    if (cap) {
        const TDoubleRect box = TGlyphLayerAt(*cap, base).BoundingBoxInk();
        result.SetCap(RoundedFigure(box.Bottom));
        result.SetBase(RoundedFigure(box.Top));
    }
    // Capital suffixes have no x-height of their own, so the search for "x" is left out.
    if (capital) return result;
    if (TGlyphContainer* x = reference("x")) {
        const TDoubleRect box = TGlyphLayerAt(*x, base).BoundingBoxInk();
        result.SetX(RoundedFigure(box.Bottom));
        // When both references exist, the base is set from "x" after the one from "H".
        result.SetBase(RoundedFigure(box.Top));
    }
    return result;
}

TGlyphMetrics TFontMetricsCommands::GetMetricsByGlyphNameEx(TBaseGlyphLayer& aLayer) const
{
    TGlyphMetrics result = GetMetricsByGlyphName(aLayer);
    // The master's heights are filled in only when no reference glyph gave a cap or x-height, so
    // measured and default values are not mixed.
    if (result.fMetricsOrigin.Contains(moSuffixCap) || result.fMetricsOrigin.Contains(moSuffixX)) return result;
    const TBaseLayer* base = aLayer.BaseLayer();
    // A layer without a base layer takes its defaults from the default master; with none at all,
    // the result goes back without defaults.
    if (!base) base = fFont.FontMasters()->DefaultMaster();
    if (!base) return result;
    std::unique_ptr<TMetricsInstance> metrics = fFont.FontMasters()->MetricsNeeded(*base);
    result.SetDefaultX(metrics->Metrics().f_xhgt);
    result.SetDefaultCap(metrics->Metrics().f_cpht);
    return result;
}

// ---------------------------------------------------------------------------
// The font document's switch of the linked metrics

void TFontContainer::SetAutoUpdateLinkedMetrics(bool aValue)
{
    if (aValue == fAutoUpdateLinkedMetrics) return;
    // The flag is stored before the glyphs are visited, so code reached from there already sees
    // the new setting. Switching off ends here and leaves the present metrics alone.
    fAutoUpdateLinkedMetrics = aValue;
    if (!aValue) return;
    const TUpdateScope update(*this, true);
    // The state of each glyph is changed before ProcessLinkedMetrics, so that work marked as done
    // under the old setting does not decide what is processed now.
    ForEachGlyph([](TGlyphContainer& g) {
        g.DoStateChange({gsChanging}, {gsAutoAttachProcessed, gsProcessedLinkedMetrics});
    });
    // Both this scope and the update scope last until the function returns, so they cover the
    // whole of ProcessLinkedMetrics; the name search scope ends first.
    const TFastGlyphNameSearchScope window(GlyphNames());
    ProcessLinkedMetrics();
}

} // namespace vellumite
