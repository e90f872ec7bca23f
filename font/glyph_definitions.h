#pragma once
// Glyphs named in text: by glyph name, by a name that encodes a code point, or by a
// code point number; and definition lines name=component+component that build
// composite glyphs.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace vellumite {

class TCustomFontContainer;
class TFontContainer;
class TGlyphContainer;
class TLigatureDefinition;

// The code point a glyph text stands for, read from the trimmed text by the first of:
// the glyph-name grammar, the Adobe glyph list, an integer (decimal, or hexadecimal
// after "$"), "uni" and exactly four hexadecimal digits, "u" and four to six. -1 when
// none of them gives 0 or more. The result may still be no valid code point
// (uniD800 gives 0xD800).
int32_t GlyphTextCodepoint(const QString& aText);

// The glyph of aFont a text names: a blank text names none; a glyph named like the
// trimmed text wins; otherwise the glyph mapped to the text's code point, when that is
// a valid code point. aGlyph is nullptr when the text names no glyph.
bool GlyphFromDefinition(const TCustomFontContainer& aFont, const QString& aText, TGlyphContainer*& aGlyph);

// The advance width a base or ligature glyph built from a definition gets: 0.8 em,
// rounded with halves to even.
int32_t DefinitionAdvanceWidth(int32_t aUnitsPerEm);

// Gives aGlyph the components of a definition: every component is removed from its
// default master's outline, then the glyphs the component texts name are added in
// order (texts that name nothing, and glyphs that would make the outline use itself,
// are left out), the glyph class follows from them and they are positioned. A glyph
// left without components gets its automatic class again and, when that makes it a
// base or ligature glyph, the advance width DefinitionAdvanceWidth(aUnitsPerEm).
void BuildGlyphFromDefinition(TGlyphContainer& aGlyph, const TLigatureDefinition& aDefinition, int32_t aUnitsPerEm);

// Builds a glyph from a definition line name=component+component. With aNew a glyph
// named by the definition is inserted at aIndex, attaches its components automatically
// exactly when there are any, and, when the glyph-name list gives its name a code point
// no glyph is mapped to yet, takes the list's name for that code point and is mapped to
// it. Otherwise the glyph at aIndex is rebuilt (EArgumentOutOfRangeException outside
// the glyph list). See BuildGlyphFromDefinition for the rest.
void DoAddGlyphByDefinition(TFontContainer& aFont, const QString& aDefinition, int32_t aIndex, bool aNew);

// CountFailingDefinitions with the glyph names of aFont.
int32_t CheckGlyphDefinitions(const TCustomFontContainer& aFont, QStringList& aStrings, bool aKeepMissing, bool aRanges);

// Whether some glyph of aFont uses the glyph at GlyphIndex as a component, directly or
// through nested components.
bool HasDependancy(const TCustomFontContainer& aFont, int32_t GlyphIndex);

// Checks definition lines against a font: expands them into single definitions
// (ranges such as uni0041-uni005A too when aRanges is set) and counts those without a
// glyph name, and those whose glyph name aNamesGlyph finds (aKeepMissing False) or does
// not find (aKeepMissing True). When a range cannot be expanded, aStrings is rewritten
// as the compact text of the definitions expanded before it.
int32_t CountFailingDefinitions(QStringList& aStrings, bool aKeepMissing, bool aRanges,
                                const std::function<bool(const QString&)>& aNamesGlyph);

} // namespace vellumite
