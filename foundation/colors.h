#pragma once
// Colour arithmetic on the program's two colour layouts: a window-system colour
// (red in bits 0–7, green 8–15, blue 16–23; a negative value names a system colour)
// and an alpha colour (ARGB: alpha 24–31, red 16–23, green 8–15, blue 0–7).

#include <cstdint>

namespace vellumite {

using TColor = int32_t;
using TAlphaColor = uint32_t;

uint8_t ColorRed(TColor aColor);
uint8_t ColorGreen(TColor aColor);
uint8_t ColorBlue(TColor aColor);
// A system colour resolved to its current value; other colours unchanged.
TColor ColorToRGBValue(TColor aColor);
// Alpha in bits 24–31, then the resolved colour with red and blue exchanged.
TAlphaColor ColorToAlphaColorWithAlpha(TColor aColor, uint8_t aAlpha);
inline TAlphaColor ColorToAlphaColor(TColor aColor) { return ColorToAlphaColorWithAlpha(aColor, 255); }
// Bits 0–7 and 16–23 exchanged, 8–15 kept, 24–31 cleared.
uint32_t SwapRedBlue(uint32_t aValue);
void AlphaColorToRGB(TAlphaColor aColor, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue);
void AlphaColorToRGBA(TAlphaColor aColor, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue, uint8_t& aAlpha);
// 0–255: the brightness of the colour drawn over white.
uint8_t AlphaColorLightness(TAlphaColor aColor);
// The Euclidean distance of the red, green and blue bytes.
double ColorDistance(TColor a, TColor b);

} // namespace vellumite
