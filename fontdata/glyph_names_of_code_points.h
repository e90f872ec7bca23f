#pragma once
// Mapping between code points and glyph names through the global glyph-name lists.
// They only read the lists, which are filled once at start-up.
#include <QString>
#include <cstdint>

namespace vellumite {

class TIntegerList;

// The Adobe Glyph List For New Fonts name of a code point, or empty.
QString AdobeGlyphListName(int32_t cp);
// The code point the Adobe list gives exactly this name, or -1.
int32_t AdobeGlyphListCodepoint(const QString& Name);
// The new name of a glyph name of the older naming generation, or empty.
QString LegacyToNewGlyphName(const QString& Name);
// ".null" for 0, "nonmarkingreturn" for 9, 10 and 13, else the production name.
QString DefaultGlyphName(int32_t cp);
// The production name; Fallback when the code point has none, or "u" and the
// hexadecimal code point when Fallback is empty.
QString GlyphNameForCodepoint(int32_t cp, const QString& Fallback);
// Fills List with the code points a glyph name stands for; True when it stands for any.
bool GlyphNameToCodepoints(const QString& Name, TIntegerList& List);
// The single code point of a glyph name, or -1.
int32_t GlyphNameToCodepoint(const QString& Name);

} // namespace vellumite
