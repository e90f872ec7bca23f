#pragma once
// Production glyph names made from the Unicode character table: a fixed table, the
// Adobe glyph list for Latin-1 and general punctuation, or a name derived from the
// character's Unicode name (LATIN CAPITAL LETTER A WITH ACUTE -> Aacute, GREEK
// CAPITAL LETTER ALPHA -> Alpha-grek, ARABIC LETTER BEH INITIAL FORM -> beh-arab.init).
#include <QString>
#include <cstdint>

namespace vellumite {

class TUnicodeMapping;

// An empty result means no name.
QString ProductionGlyphName(const TUnicodeMapping& mapping);
QString GlyphNameFromUnicodeName(const TUnicodeMapping& mapping);
QString SpecialProductionGlyphName(int32_t codePoint);
QString FixStrokeGlyphName(const QString& name, const TUnicodeMapping& mapping);
QString CapitalizeFirstLetter(const QString& text);

} // namespace vellumite
