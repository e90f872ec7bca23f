#pragma once
// Quadratic contours written point by point into a glyph's layer at a master, with an
// advance width: the small documents that table and export tests build by hand.

#include <cstdint>
#include <tuple>
#include <vector>

#include "font/glyph_container.h"
#include "glyph/outline_elements.h"

namespace vellumite::testing {

using TContourPoints = std::vector<std::tuple<double, double, bool>>; // x, y, on curve

inline void FillQuadraticLayer(TGlyphContainer& aGlyph, TFontMaster* aMaster, int32_t aWidth,
                               const std::vector<TContourPoints>& aContours)
{
    TGlyphLayerMaster* layer = aGlyph.Layers().ForceMaster(aMaster, false);
    layer->Metrics().InitMetrics(0, aWidth, false);
    TOutlineElements& elements = layer->Outline()->Elements();
    elements.Clear();
    for (const TContourPoints& contour : aContours) {
        TContour& c = elements.AddPath(bcQuadraticTTF)->Contour();
        for (const auto& [x, y, on] : contour) c.AddNewPointDouble(x, y, on);
    }
}

} // namespace vellumite::testing
