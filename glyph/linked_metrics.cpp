// Linked metrics: evaluating the six expressions of a layer, resolving the names
// inside them, bringing a glyph's layers up to date once per update bracket, the
// font-wide passes in dependency order, and the use-my-metrics flag of components.

#include <QStringList>

#include <cmath>
#include <numbers>
#include <utility>

#include "designspace/font_masters.h"
#include "glyph/glyph_metrics.h"
#include "glyph/outline_elements.h"

namespace vellumite {

namespace {

// How many glyph updates may be nested on this thread: each expression may first
// bring the glyph it names up to date, and a long chain of such references in a
// damaged project must not run the stack out. A reference beyond it is invalid.
constexpr int32_t MaxLinkedMetricsNesting = 128;
thread_local int32_t gLinkedMetricsNesting = 0;

// The metric function a bare glyph name stands for, by destination.
const char16_t* MetricFunctionOf(TExpressionDestination aDestination)
{
    switch (aDestination) {
    case edLSB: return u"lsb";
    case edRSB: return u"rsb";
    case edAW: return u"aw";
    case edTSB: return u"tsb";
    case edBSB: return u"bsb";
    case edAH: return u"ah";
    }
    return u"";
}

// The metric that a metric function reads, or -1.
int32_t MetricOfFunction(const QString& aFunction)
{
    for (int32_t d = edLSB; d <= edAH; ++d)
        if (aFunction == MetricFunctionOf(static_cast<TExpressionDestination>(d))) return d;
    return -1;
}

double MetricValue(const TOutlineMetrics& aMetrics, int32_t aMetric)
{
    switch (aMetric) {
    case edLSB: return aMetrics.ValueLSBSlanted();
    case edRSB: return aMetrics.ValueRSBSlanted();
    case edAW: return aMetrics.ValueAW();
    case edTSB: return aMetrics.ValueTSB();
    case edBSB: return aMetrics.ValueBSB();
    default: return aMetrics.ValueAH();
    }
}

// The component position and member among a list's components: the first (or the
// last) that refers to aGlyph; -1 when none does.
int32_t FindComponentOf(TOutlineElements& aElements, const TCustomGlyphContainer* aGlyph, bool aLast)
{
    TOutlineComponents& components = aElements.OutlineComponents();
    int32_t found = -1;
    for (int32_t i = 0; i < components.Count(); ++i) {
        if (components.Items(i)->fGlyph != aGlyph) continue;
        found = i;
        if (!aLast) break;
    }
    return found;
}

TCustomMetricsGlyph* MetricsGlyphOf(TCustomGlyphContainer* aGlyph)
{
    return aGlyph ? aGlyph->AsMetricsGlyph() : nullptr;
}

} // namespace

// --- one layer ------------------------------------------------------------------------

void TOutlineMetrics::UpdateLinkedMetrics()
{
    fInvalidExpressions.Clear();
    std::array<bool, MetricCount> present{};
    std::array<int32_t, MetricCount> value{};

    const auto evaluate = [&](TExpressionDestination aMetric) {
        QString text = EffectiveExpression(aMetric);
        // Most metrics have no expression: the empty text is not trimmed.
        if (text.isEmpty()) return false;
        text = std::move(text).trimmed();
        if (text.isEmpty()) return false;
        present[aMetric] = true;
        TBasicExpression expression(
            [this](TBasicExpression& Sender, TExpressionDestination aDestination, const QString& aFunction,
                   const QStringList& aParams, bool& aValid, double& aValue) {
                ExpressionCallback(Sender, aDestination, aFunction, aParams, aValid, aValue);
            },
            aMetric);
        if (expression.Process(text)) {
            value[aMetric] = expression.Value();
            return true;
        }
        fInvalidExpressions.Include(aMetric);
        return false;
    };
    // Two linked side bearings fix the advance between them: a linked advance then
    // cannot hold and counts as invalid (when there is one).
    const auto overruled = [&](TExpressionDestination aMetric) {
        if (!EffectiveExpression(aMetric).trimmed().isEmpty()) fInvalidExpressions.Include(aMetric);
    };

    if (evaluate(edLSB)) SetLSBValueZX14(value[edLSB]);
    if (evaluate(edRSB)) SetRSBValueZX14(value[edRSB]);
    if (present[edLSB] && present[edRSB]) {
        overruled(edAW);
    } else if (evaluate(edAW)) {
        InitAW(value[edAW]);
        // A linked advance with a linked right side bearing: the outline moves so
        // that the right side bearing holds under the new width.
        if (present[edRSB] && !present[edLSB] && ExpressionValid(edRSB))
            ApplyHorizontalOffset(fAdvanceWidth - RevSlantedBox().Right - value[edRSB]);
    }

    if (evaluate(edTSB)) SetTSBValueZX14(value[edTSB]);
    if (evaluate(edBSB)) SetBSBValueZX14(value[edBSB]);
    if (present[edTSB] && present[edBSB]) {
        overruled(edAH);
    } else if (evaluate(edAH)) {
        InitAH(value[edAH]);
        if (present[edBSB] && !present[edTSB] && ExpressionValid(edBSB))
            SetVerticalOffset(fAdvanceHeight + RevSlantedBox().Top - value[edBSB]);
    }
}

void TOutlineMetrics::ExpressionCallback(TBasicExpression& Sender, TExpressionDestination aDestination,
                                         const QString& aFunction, const QStringList& aParams, bool& aValid,
                                         double& aValue)
{
    (void)Sender;
    aValid = false;
    aValue = 0;
    if (!fParent) return;
    TCustomMetricsGlyph* glyph = fParent->MetricsGlyph();
    TCustomMetricsFont* font = glyph ? glyph->MetricsFont() : nullptr;

    QString function = aFunction == u"umm" ? QStringLiteral("comp") : aFunction;

    // self(): the metric's own current value, once per automatic attachment.
    if (function == u"self") {
        if (!aParams.isEmpty() || !glyph || !glyph->GetStates().Contains(gsAutoAttachProcessed)) return;
        switch (aDestination) {
        case edLSB: aValue = IntValueLSBSlanted(); break;
        case edRSB: aValue = IntValueRSBSlanted(); break;
        case edAW: aValue = fAdvanceWidth; break;
        case edTSB: aValue = IntValueTSB(); break;
        case edBSB: aValue = IntValueBSB(); break;
        case edAH: aValue = IntValueAH(); break;
        }
        aValid = true;
        return;
    }

    // A bare or quoted glyph name reads the metric being computed.
    if (function.isEmpty()) function = QString::fromUtf16(MetricFunctionOf(aDestination));
    if (aParams.size() > 2) return;
    const QString first = aParams.value(0);

    // The location: a named master, or this layer's own.
    TBaseLayer* location = fParent->BaseLayer();
    if (aParams.size() == 2) {
        TFontMasters* masters = font ? font->FontMasters() : nullptr;
        TFontMaster* master = nullptr;
        if (!masters || !masters->FindByName(aParams[1], master)) return;
        location = master;
    }

    // snap(): a font-wide vertical metric as the top or bottom side bearing.
    if (function == u"snap") {
        if (aDestination != edTSB && aDestination != edBSB) return;
        TFontMasters* masters = font ? font->FontMasters() : nullptr;
        if (!masters || !location) return;
        const std::unique_ptr<TMetricsInstance> metrics = masters->MetricsNeeded(*location);
        double v = 0;
        if (first == u"typoascender")
            v = metrics->Metrics().TypoAscender();
        else if (first == u"typodescender")
            v = metrics->Metrics().TypoDescender();
        else if (first == u"xheight")
            v = metrics->Metrics().xHeight();
        else if (first == u"capheight")
            v = metrics->Metrics().CapHeight();
        else if (first != u"baseline" && first != u"origin")
            return;
        const TDoubleRect ink = InkBox();
        aValue = aDestination == edTSB ? v - ink.Bottom : ink.Top - v;
        aValid = true;
        return;
    }

    // The glyph referred to, and the scale of the base component.
    TCustomMetricsGlyph* reference = nullptr;
    double scale = 1;
    int32_t componentIndex = -1;
    TOutlineElements* elements = fParent->Elements();
    if (function == u"base") {
        TOutlineComponent* component = nullptr;
        if (!elements || !elements->ElementAsComponent(0, component)) return;
        reference = MetricsGlyphOf(component->Component().fGlyph);
        scale = component->Component().xScale;
        componentIndex = 0;  // the first element is the first component
    } else if (!first.isEmpty()) {
        reference = font ? MetricsGlyphOf(font->GlyphByName(first)) : nullptr;
    } else {
        reference = glyph;
    }
    if (!reference) return;

    // Bring the reference up to date first; a glyph already processed (also one on
    // the way here, in a cycle) answers with what it has.
    if (gLinkedMetricsNesting >= MaxLinkedMetricsNesting) return;
    ++gLinkedMetricsNesting;
    struct TNesting {
        ~TNesting() { --gLinkedMetricsNesting; }
    } nesting;
    reference->UpdateLinkedMetrics(false);
    const std::unique_ptr<TCustomMetricsLayerInstance> instance = reference->MetricsInstanceNeeded(location);
    TCustomMetricsLayer* referenceLayer = instance ? instance->Layer() : nullptr;
    if (!referenceLayer) return;
    const TOutlineMetrics& rm = referenceLayer->Metrics();

    const int32_t metric = MetricOfFunction(function);
    if (metric >= 0) {
        // A metric cannot be computed from itself.
        if (referenceLayer == fParent && metric == aDestination) return;
        aValue = MetricValue(rm, metric);
        aValid = true;
        return;
    }

    if (function.size() == 2 && function.startsWith(u'b')) {
        const TDoubleRect box = referenceLayer->BoundingBoxInk();
        switch (function.at(1).unicode()) {
        case u'l': aValue = box.Left; break;
        case u'r': aValue = box.Right; break;
        case u'w': aValue = box.Right - box.Left; break;
        case u't': aValue = box.Bottom; break;
        case u'b': aValue = box.Top; break;
        case u'h': aValue = box.Bottom - box.Top; break;
        default: return;
        }
        aValid = true;
        return;
    }

    if (function != u"base" && function != u"comp") return;
    if (function == u"comp") {
        if (!elements) return;
        componentIndex = FindComponentOf(*elements, reference, aDestination == edRSB || aDestination == edBSB);
        if (componentIndex < 0) return;
    }
    // The advances are the reference's own: no box is needed for them.
    if (aDestination == edAW || aDestination == edAH) {
        aValue = aDestination == edAW ? rm.ValueAW() : rm.ValueAH();
        aValid = true;
        return;
    }
    const double angle = (font ? font->ItalicAngle(fParent->BaseLayer()) : 0) * std::numbers::pi / 180;
    const TDoubleRect s = fParent->GetSkewedBoundingBox(componentIndex, angle);
    const TDoubleRect own = RevSlantedBox();
    const TDoubleRect ink = InkBox();
    switch (aDestination) {
    case edLSB:
        aValue = (scale >= 0 ? scale * rm.ValueLSBSlanted() : -scale * rm.ValueRSBSlanted()) + own.Left - s.Left;
        break;
    case edRSB:
        aValue = (scale >= 0 ? scale * rm.ValueRSBSlanted() : -scale * rm.ValueLSBSlanted()) - own.Right + s.Right;
        break;
    case edTSB: aValue = rm.ValueTSB() - ink.Bottom + s.Bottom; break;
    case edBSB: aValue = rm.ValueBSB() + ink.Top - s.Top; break;
    default: break;
    }
    aValid = true;
}

// --- one glyph ------------------------------------------------------------------------

void TCustomMetricsGlyph::UpdateLinkedMetrics(bool aInvalidateBoundingBoxes)
{
    if (GetStates().Contains(gsProcessedLinkedMetrics)) return;
    // Marked before the layers are evaluated: a glyph reached again through its own
    // expressions answers with its current metrics, which ends every cycle.
    DoStateChange({gsProcessedLinkedMetrics}, {gsChanging});
    for (int32_t i = 0; i < MetricsLayerCount(); ++i)
        if (TCustomMetricsLayer* layer = MetricsLayers(i); layer && aInvalidateBoundingBoxes) layer->MarkOutlineChanged();
    for (int32_t i = 0; i < MetricsLayerCount(); ++i)
        if (TCustomMetricsLayer* layer = MetricsLayers(i)) layer->Metrics().UpdateLinkedMetrics();
}

void TCustomMetricsGlyph::SetUseMetricsExpressions()
{
    TCustomMetricsLayer* main = DefaultMasterLayer();
    TOutlineElements* elements = main ? main->Elements() : nullptr;
    TOutlineComponent* component = nullptr;
    if (!elements || !elements->FindFirstComponent(component)) return;
    const TCompositeMember& member = component->Component();
    if (!member.UseMetrics || !member.IdentityMatrix()) return;
    TCustomMetricsGlyph* base = MetricsGlyphOf(member.fGlyph);
    TCustomMetricsLayer* baseMain = base ? base->DefaultMasterLayer() : nullptr;
    if (!baseMain || main->Metrics().IntValueAW() != baseMain->Metrics().IntValueAW()) return;
    SetGlyphExpression(edLSB, QStringLiteral("base()"));
    SetGlyphExpression(edAW, QStringLiteral("base()"));
    main->Metrics().SetTargetLSB(etGlyph);
    main->Metrics().SetTargetAW(etGlyph);
}

void TCustomMetricsGlyph::UpdateUseMyMetrics()
{
    TCustomMetricsLayer* main = DefaultMasterLayer();
    TOutlineElements* elements = main ? main->Elements() : nullptr;
    if (!elements) return;
    TOutlineComponents& components = elements->OutlineComponents();
    components.ResetUseMyMetrics();
    const int32_t advance = main->Metrics().IntValueAW();
    for (int32_t i = 0; i < components.Count(); ++i) {
        TCompositeMember& member = *components.Items(i);
        TCustomMetricsGlyph* g = MetricsGlyphOf(member.fGlyph);
        TCustomMetricsLayer* gMain = g ? g->DefaultMasterLayer() : nullptr;
        if (!gMain || !member.IdentityMatrix() || gMain->Metrics().IntValueAW() != advance) continue;
        member.UseMetrics = true;
        break;
    }
}

// --- the font -------------------------------------------------------------------------

TCustomMetricsGlyph* TCustomMetricsFont::MetricsGlyphAt(int32_t aIndex) const
{
    return MetricsGlyphOf(GetGlyph(aIndex));
}

int32_t TCustomMetricsFont::ProcessLinkedMetrics()
{
    int32_t passes = 0;
    for (;;) {
        ++passes;
        int32_t updated = 0;
        for (int32_t i = 0; i < GlyphCount(); ++i) {
            TCustomMetricsGlyph* glyph = MetricsGlyphAt(i);
            if (!glyph || !glyph->GetStates().Contains(gsChanging)) continue;
            // A glyph waits until every glyph it is built from is done.
            if (glyph->LayersUseChangingGlyph()) continue;
            glyph->UpdateLinkedMetrics(glyph->HasMemberChanges());
            glyph->DoStateChange({gsChanged}, {gsChanging});
            ++updated;
        }
        if (updated == 0) return passes;
    }
}

} // namespace vellumite
