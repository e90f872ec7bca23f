#pragma once
// Production glyph names made from the Unicode character table: a fixed table, the
// Adobe glyph list for Latin-1 and general punctuation, or a name derived from the
// character's Unicode name (LATIN CAPITAL LETTER A WITH ACUTE -> Aacute, GREEK
// CAPITAL LETTER ALPHA -> Alpha-grek, ARABIC LETTER BEH INITIAL FORM -> beh-arab.init).
#include <QString>
#include <cstdint>

namespace vellumite {

class TGlyphNames;
class TUnicodeMapping;
class TUnicodeNames;

// An empty result means no name.
QString ProductionGlyphName(const TUnicodeMapping& mapping);
QString GlyphNameFromUnicodeName(const TUnicodeMapping& mapping);
QString SpecialProductionGlyphName(int32_t codePoint);
QString FixStrokeGlyphName(const QString& name, const TUnicodeMapping& mapping);
QString CapitalizeFirstLetter(const QString& text);

// Adds the production name of every character of aNames to aList, in the order of
// aNames. A name that an earlier character already has is not given again: the later
// character gets no production name (it is named by its code point), so every name
// stands for one character.
void AddProductionGlyphNames(const TUnicodeNames& aNames, TGlyphNames& aList);

} // namespace vellumite
