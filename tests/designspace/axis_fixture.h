#pragma once
// Builds the axes the design-space tests stand on.

#include "designspace/variation_axes.h"

namespace vellumite::testaxes {

// Appends a used axis with the registered name of its tag and a user range.
inline TVariationAxis* AddAxis(TVariationAxes& aAxes, const char* aTag, double aMin, double aDef, double aMax)
{
    TVariationAxis* a = aAxes.AddVariationAxis(-1);
    a->InitByTag(QString::fromLatin1(aTag));
    a->minValue = aMin;
    a->defaultValue = aDef;
    a->maxValue = aMax;
    return a;
}

} // namespace vellumite::testaxes
