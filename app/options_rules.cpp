/*
 * Turns stored settings into what the dialog's controls show, and choices back into stored values,
 * in functions that keep no state. Margins go from inches to the chosen unit and back, and update
 * intervals from days to an index into kUpdateIntervalDays and back. The colour functions first
 * resolve their input with ColorToRGBValue, then work on its red, green and blue channels.
 */
#include "app/options_rules.h"

#include <algorithm>

namespace vellumite {

TOptionsView OptionsViewOf(const TOptionsState& aState) {
    TOptionsView view;
    view.ColorButtonEnabled = aState.GuideLineIncluded;
    view.SamplesDeleteEnabled = aState.SampleCount > 1;
    view.SampleEditEnabled = aState.SampleSelected;
    return view;
}

TMeasurementUnit MeasurementUnitOf(int32_t aStored) {
    switch (aStored) {
    case 1: return muCentimeters;
    case 2: return muMillimeters;
    default: return muInches;
    }
}

TMarginShown MarginShown(double aInches, TMeasurementUnit aUnit) {
    TMarginShown shown;
    shown.Value = ConvertMeasurement(aInches, muInches, aUnit);
    shown.Decimals = MeasurementUnitDecimals(aUnit);
    shown.Step = MeasurementUnitIncrement(aUnit);
    shown.UnitName = MeasurementUnitName(aUnit);
    return shown;
}

double MarginToInches(double aValue, TMeasurementUnit aUnit) {
    return ConvertMeasurement(aValue, aUnit, muInches);
}

int UpdateIntervalIndex(int32_t aDays) {
    // Only an exact match counts: 7 gives index 1, while 14 is not found and takes the last index,
    // 5, whose entry has to stay 0.
    const auto it = std::find(kUpdateIntervalDays.begin(), kUpdateIntervalDays.end(), aDays);
    return it == kUpdateIntervalDays.end() ? int(kUpdateIntervalDays.size()) - 1
                                           : int(it - kUpdateIntervalDays.begin());
}

int32_t UpdateIntervalDays(int aIndex) {
    return aIndex >= 0 && aIndex < int(kUpdateIntervalDays.size()) ? kUpdateIntervalDays[size_t(aIndex)] : 0;
}

int32_t ColorBrightness(TColor aColor) {
    const TColor c = ColorToRGBValue(aColor);
    return (61 * ColorRed(c) + 174 * ColorGreen(c) + 21 * ColorBlue(c)) / 256;
}

TColor EnlightenColor(TColor aColor) {
    TColor c = ColorToRGBValue(aColor);
    // The loop ends for any colour, as the weights add up to 256 and white therefore reaches 255.
    while (ColorBrightness(c) < kLightEnough) {
        const auto up = [](uint8_t v) { return std::min(255, v + 2); };
        c = up(ColorRed(c)) | (up(ColorGreen(c)) << 8) | (up(ColorBlue(c)) << 16);
    }
    return c;
}

TColor DisabledColor(TColor aColor, TColor aFace) {
    const TColor c = ColorToRGBValue(aColor);
    const TColor f = ColorToRGBValue(aFace);
    // The weights add up to 256, so a result stays within 0 to 255 and the shifts below cannot
    // spill into the next channel.
    const auto mix = [](uint8_t a, uint8_t b) { return (96 * a + 160 * b) / 256; };
    return mix(ColorRed(c), ColorRed(f)) | (mix(ColorGreen(c), ColorGreen(f)) << 8) |
           (mix(ColorBlue(c), ColorBlue(f)) << 16);
}

} // namespace vellumite
