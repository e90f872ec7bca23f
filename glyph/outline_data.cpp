/*
 * Ties an outline and optional metrics to a layer that listens to both, detaching it before either
 * is destroyed.
 */
#include "glyph/outline_data.h"

namespace vellumite {

TOutlineData::TOutlineData(TCustomGlyphLayer* aOwner, TCustomMetricsLayer* aMetricsOwner)
    : fOwner(aOwner), fOutline(std::make_unique<TOutlineBase>(aOwner)) {
    if (aMetricsOwner) fMetrics.emplace(aMetricsOwner);
    if (!fOwner) return;
    fOutline->SetListener(fOwner);
    if (fMetrics) fMetrics->SetListener(fOwner);
}

TOutlineData::~TOutlineData() {
    if (fOutline) fOutline->SetListener(nullptr);
    if (fMetrics) fMetrics->SetListener(nullptr);
}

void TOutlineData::FreeOutline() {
    if (!fOutline) return;
    fOutline->SetListener(nullptr);
    fOutline.reset();
}

void TOutlineData::SaveToUniversalStream(TStream& aStream) const {
    // A freed outline writes no bytes and loading without one reads none, so both sides must agree
    // on its presence.
    if (fOutline) fOutline->SaveToUniversalStream(aStream);
}

void TOutlineData::LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale) {
    if (!fOutline) return;
    fOutline->LoadFromUniversalStream(aStream, aScale);
    // Follows the load so that hinting data read from another font's record goes too.
    if (!aSameFont) fOutline->RemoveHintingData();
}

} // namespace vellumite
