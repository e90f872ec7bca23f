#pragma once
// Creates the table object for a tag: the modelled class of the tag, a hinting table
// for 'cvt ', 'fpgm' and 'prep', and a raw table for every other tag.
#include <memory>

#include "fontdata/table_base.h"

namespace vellumite {

std::unique_ptr<TFontTable> CreateFontTable(const TTag& aTableTag);

} // namespace vellumite
