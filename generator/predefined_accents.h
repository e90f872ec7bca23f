#pragma once
// The spacing accents a generated font receives when the user asks for them: twelve
// ready-made glyphs copied from the accents font the program carries ("accents.ttf",
// drawn for this program; data/accent_outlines.h), scaled like the handwriting and
// lifted or lowered to the height between the font's capitals and lower case.

#include <QString>

#include <array>
#include <cstdint>

namespace vellumite {

class TFontContainer;
class TqzkResourceGroupInline;

// In the order they are handled: grave, acute, circumflex, tilde, dieresis, ring,
// ogonek, cedilla, breve, caron, double acute, dot above.
inline constexpr std::array<int32_t, 12> kPredefinedAccentCodepoints = {
    0x0060, 0x00B4, 0x02C6, 0x02DC, 0x00A8, 0x02DA, 0x02DB, 0x00B8, 0x02D8, 0x02C7, 0x02DD, 0x02D9};

// An accent whose ink centre lies more than this many font units from the target
// height is moved there.
inline constexpr int32_t kAccentMoveTolerance = 50;

// The program's resource group that carries "accents.ttf" (loaded once, on first use;
// empty when the program was built without it).
TqzkResourceGroupInline& AccentsResourceGroup();

// For each accent, in order, that aFont does not map and the accents font of aGroup
// does: a new glyph mapped to it gets a copy of the accent's default-master layer,
// scaled by aFontGenerationScale / 100 about the origin, then moved vertically by
// aMid - c when its ink centre c (rounded) is above 0 and more than
// kAccentMoveTolerance from aMid. Answers the number of glyphs added. Raises when the
// group lacks "accents.ttf" ("Resource accents.ttf not found.") or the font cannot be
// read. Needs an open update bracket of aFont.
int32_t AddPredefinedAccents(TFontContainer& aFont, int32_t aMid, double aFontGenerationScale,
                             TqzkResourceGroupInline& aGroup);
inline int32_t AddPredefinedAccents(TFontContainer& aFont, int32_t aMid, double aFontGenerationScale)
{
    return AddPredefinedAccents(aFont, aMid, aFontGenerationScale, AccentsResourceGroup());
}

} // namespace vellumite
