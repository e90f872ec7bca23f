#pragma once
// The factory in use for the layout model of new font documents, for code that installs
// a factory for a while and puts the earlier one back.

#include "font/font_feature_set.h"

namespace vellumite {

// Empty when new documents get the empty model.
TCustomFontFeatureSet::TFactory CurrentFeatureSetFactory();

} // namespace vellumite
