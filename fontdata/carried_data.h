#pragma once
// The data files the program carries inside itself, as the stored values of their
// carrying components (a length byte, a banner, then the file byte for byte, or a
// compressed group). The build generates them (data/*.cmake):
// - character data (data/chardata_gen.py): "riUnicode", "riBlocks", "riScripts",
//   "riArabicShaping", "riOmpl", "riVendors" and the code-page group "qzkrgiCodepages";
// - glyph-name lists (data/glyphnames_gen.py): "qzkRIAGLFN" carries "glyphlist.dat"
//   (the Adobe Glyph List For New Fonts), "riLegacyGlyphNames" "glyphnameslegacy.dat";
// - the accents font (data/accents_font_builder.cpp): "qzkResourceGroupInline1"
//   carries "accents.ttf".

#include <QByteArray>
#include <cstdint>

namespace vellumite {

// One entry of a generated table; a table ends with an entry without a name.
struct TCarriedValue {
    const char* Name;
    const char* Data;
    qsizetype Size;
    uint32_t Crc;  // CRC-32 (zlib's) of the Size bytes, written by the generator
};

// The stored value of a component (shares the program's bytes), empty when unknown.
QByteArray CarriedValue(const char* component);
// The CRC-32 the build recorded for that value (0 when unknown), without reading it.
uint32_t CarriedValueCrc(const char* component);
// The CRC-32 of any bytes, as the generators record it.
uint32_t CarriedCrc(const QByteArray& aBytes);

// Data built by the program's own build tools (the accents font, data/accents.cmake)
// lives outside the engine, which those tools link: its table is registered from a
// static constructor of the generated unit. The table must outlive the program.
class TCarriedValuesRegistration {
public:
    explicit TCarriedValuesRegistration(const TCarriedValue* aTable);
};

} // namespace vellumite
