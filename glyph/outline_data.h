#pragma once
// The outline-and-metrics pair of one glyph layer: it owns the layer's outline and
// metrics and routes their change events to the layer, and reads and writes the
// outline's exchange record (the layer writes the metrics after it).

#include <memory>
#include <optional>

#include "glyph/glyph_metrics.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_owner.h"

namespace vellumite {

class TOutlineData : public TObjectEx {
public:
    // The outline of aOwner, and the metrics of aMetricsOwner when given (the glyph layer
    // is both); their change events go to aOwner's OutlineChanged and MetricsChanged.
    explicit TOutlineData(TCustomGlyphLayer* aOwner, TCustomMetricsLayer* aMetricsOwner = nullptr);
    ~TOutlineData() override;
    TOutlineData(const TOutlineData&) = delete;
    TOutlineData& operator=(const TOutlineData&) = delete;

    TCustomGlyphLayer* Owner() const { return fOwner; }
    // nullptr only after FreeOutline.
    TOutlineBase* Outline() const { return fOutline.get(); }
    // nullptr when made without a metrics owner.
    TOutlineMetrics* Metrics() const { return fMetrics ? &*fMetrics : nullptr; }
    // Unhooks and frees the outline.
    void FreeOutline();
    // The two outline objects change places; each side keeps its metrics. Both sides
    // must report to the same layer.
    void SwapOutline(TOutlineData& aOther) { fOutline.swap(aOther.fOutline); }
    void CreateOutlineSimple() {}
    void CreateOutlineComposite() {}

    // The outline's exchange record.
    void SaveToUniversalStream(TStream& aStream) const;
    // Scaled by aScale; instructions do not travel between fonts, so they are dropped
    // when aSameFont is false.
    void LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale);

private:
    TCustomGlyphLayer* fOwner;  // not owned
    std::unique_ptr<TOutlineBase> fOutline;
    // Held in place: every glyph layer has them.
    mutable std::optional<TOutlineMetrics> fMetrics;
};

} // namespace vellumite
