#pragma once
// A list of 16-bit glyph ids, as Coverage and ClassDef tables hold them.

#include <cstdint>

#include "platform/genericlist.h"

namespace vellumite {

class TGlyphIdList : public TList<uint16_t> {};

} // namespace vellumite
