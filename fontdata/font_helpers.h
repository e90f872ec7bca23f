#pragma once
// Facts about installed fonts and two small drawing and logging helpers.

#include <QString>
#include <cstdint>

#include "fontdata/font_data_types.h"

class QPainter;

namespace vellumite {

class TFontHelper {
public:
    // True when an installed face of the family has a weight of 700 or more exactly
    // when IsBold, and slants exactly when IsItalic. The name is cut to 31
    // characters first, as the system's face-name field holds no more.
    static bool FontExists(const QString& TheFontName, bool IsBold, bool IsItalic);
};

// Draws Text into Rect with the given alignment and wrapping flags (Qt::AlignmentFlag
// and Qt::TextFlag values).
void DrawUnicodeText(QPainter& DC, const QString& Text, const TRect& Rect, int32_t Format);

// Accepts a message and does nothing.
inline void TempLog(const QString&) {}

} // namespace vellumite
