#pragma once
// The outline-and-metrics pair of one glyph layer: it owns the layer's outline and
// routes its change event to the layer, and reads and writes the outline's exchange
// record. The layer's metrics object joins it here once the metrics exist.

#include <memory>

#include "glyph/layer_outline.h"
#include "glyph/layer_owner.h"

namespace vellumite {

class TOutlineData : public TObjectEx {
public:
    // The outline of aOwner, its change event wired to aOwner's OutlineChanged.
    explicit TOutlineData(TCustomGlyphLayer* aOwner);
    ~TOutlineData() override;
    TOutlineData(const TOutlineData&) = delete;
    TOutlineData& operator=(const TOutlineData&) = delete;

    TCustomGlyphLayer* Owner() const { return fOwner; }
    // nullptr only after FreeOutline.
    TOutlineBase* Outline() const { return fOutline.get(); }
    // Unhooks and frees the outline.
    void FreeOutline();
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
};

} // namespace vellumite
