/*
 * Takes colours apart and rebuilds them by shifting and masking bytes. Conversion to an alpha
 * colour first resolves a system colour through ColorToRGBValue and then exchanges red and blue.
 */
#include "foundation/colors.h"

#include <cmath>

#include "platform/syscolors.h"

namespace vellumite {

uint8_t ColorRed(TColor aColor) { return static_cast<uint8_t>(static_cast<uint32_t>(aColor) & 0xFF); }
uint8_t ColorGreen(TColor aColor) { return static_cast<uint8_t>((static_cast<uint32_t>(aColor) >> 8) & 0xFF); }
uint8_t ColorBlue(TColor aColor) { return static_cast<uint8_t>((static_cast<uint32_t>(aColor) >> 16) & 0xFF); }

TColor ColorToRGBValue(TColor aColor) {
    if (aColor < 0) return static_cast<TColor>(GetSysColor(static_cast<uint32_t>(aColor) & 0xFF));
    return aColor;
}

uint32_t SwapRedBlue(uint32_t aValue) {
    return ((aValue & 0xFF) << 16) | (aValue & 0xFF00) | ((aValue >> 16) & 0xFF);
}

// Pure red, 0x000000FF, with alpha 0x80 gives 0x80FF0000.
TAlphaColor ColorToAlphaColorWithAlpha(TColor aColor, uint8_t aAlpha) {
    return (uint32_t(aAlpha) << 24) | SwapRedBlue(static_cast<uint32_t>(ColorToRGBValue(aColor)));
}

void AlphaColorToRGB(TAlphaColor aColor, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue) {
    aRed = static_cast<uint8_t>(aColor >> 16);
    aGreen = static_cast<uint8_t>(aColor >> 8);
    aBlue = static_cast<uint8_t>(aColor);
}

void AlphaColorToRGBA(TAlphaColor aColor, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue, uint8_t& aAlpha) {
    AlphaColorToRGB(aColor, aRed, aGreen, aBlue);
    aAlpha = static_cast<uint8_t>(aColor >> 24);
}

uint8_t AlphaColorLightness(TAlphaColor aColor) {
    uint8_t r, g, b, a;
    AlphaColorToRGBA(aColor, r, g, b, a);
    // The weights 174, 61 and 21 add up to 256, so the shift by 8 keeps y within 0–255. Opaque red
    // gives y = 60 and a result of 61.
    const uint32_t y = (174u * g + 61u * r + 21u * b) >> 8;
    return static_cast<uint8_t>(255u - ((uint32_t(a) * (255u - y)) >> 8));
}

// System colours are not resolved here, so the caller converts them first. The largest distance,
// black to white, is about 441.7.
double ColorDistance(TColor a, TColor b) {
    const double dr = double(ColorRed(a)) - ColorRed(b);
    const double dg = double(ColorGreen(a)) - ColorGreen(b);
    const double db = double(ColorBlue(a)) - ColorBlue(b);
    return std::sqrt(dr * dr + dg * dg + db * db);
}

} // namespace vellumite
