#pragma once
// A font document for per-master tests: a weight axis (100..400..900) and masters at
// the given normalized weights, the first the default one; without the axis (a static
// font) only the default master is made.
#include <initializer_list>

#include "designspace/axis_fixture.h"
#include "font/font_container.h"

namespace vellumite::testmasters {

inline void AddWeightMasters(TFontContainer& aFont, std::initializer_list<double> aWeights, bool aVariable = true)
{
    if (aVariable)
        testaxes::AddAxis(aFont.VariationAxes(), "wght", 100, 400, 900);
    TFontMasters& masters = *aFont.FontMasters();
    for (double w : aWeights) {
        if (masters.Count() == 0) {
            masters.AddDefault();
            continue;
        }
        TVarTuple t{w};
        masters.ForceMaster(t, false);
    }
}

} // namespace vellumite::testmasters
