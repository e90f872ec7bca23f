#pragma once
// What a glyph derives from a code point alone: its OpenType glyph class and its
// production name. The glyph's own classification and names are members of
// TGlyphContainer (font/glyph_container.h), built on these.

#include <QString>
#include <cstdint>

#include "fontdata/font_data_types.h"

namespace vellumite {

// 0 .. U+10FFFF outside the surrogates.
bool IsValidCodePoint(int32_t aCodepoint);
// gotMark for a non-spacing mark, gotBase for a letter, else gotUnassigned (also for
// a code point without character data).
TGlyphOpenTypeType OTTypeOfCodePoint(int32_t aCodepoint);
// The production name of a code point: the glyph list's name, else "uni" and four
// hexadecimal digits, or "u" and five or six above U+FFFF; empty for private use,
// surrogates and values outside Unicode.
QString CodePointReleaseName(int32_t aCodepoint);

} // namespace vellumite
