#pragma once
// The glyph-name list files the program carries inside itself, for when the data
// folder lacks them, as the stored values of their carrying components: a length
// byte, a banner, then the file byte for byte. "qzkRIAGLFN" carries
// "glyphlist.dat" (the Adobe Glyph List For New Fonts), "riLegacyGlyphNames"
// carries "glyphnameslegacy.dat".
#include <QByteArray>

namespace vellumite {

// The stored value of a component (shares the program's bytes), empty when unknown.
QByteArray GlyphNamesCarriedValue(const char* component);

} // namespace vellumite
