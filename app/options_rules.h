#pragma once
// The rules behind the options dialog and the naming-field editor, apart from their
// widgets: what is enabled, how margins are shown in the chosen unit, the update
// interval's choices, the guide-line colours and the check for colours too dark to
// tell from handwriting (the naming-field text rules are in platform/naming_field_text.h).

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

#include "foundation/colors.h"
#include "foundation/measurement_units.h"
#include "platform/naming_field_text.h"

namespace vellumite {

// The four guide lines of a template page, in the order the dialog shows them.
enum class TGuideLine { glAscender = 0, glxHeight = 1, glBaseline = 2, glDescender = 3 };
inline constexpr int kGuideLineCount = 4;

// What the options dialog's enabled controls depend on.
struct TOptionsState {
    std::array<bool, kGuideLineCount> GuideLineIncluded{};
    int32_t SampleCount = 0;
    bool SampleSelected = false;
};

// What is enabled: each colour button while its line is included; "Delete" while more
// than one sample is left; the title and text of a sample while one is selected.
struct TOptionsView {
    std::array<bool, kGuideLineCount> ColorButtonEnabled{};
    bool SamplesDeleteEnabled = false;
    bool SampleEditEnabled = false;
    bool operator==(const TOptionsView&) const = default;
};
TOptionsView OptionsViewOf(const TOptionsState& aState);

// A margin kept in inches as a spin edit shows it in a unit.
struct TMarginShown {
    double Value = 0;
    int Decimals = 2;
    double Step = 0.1;
    QString UnitName;
};
TMarginShown MarginShown(double aInches, TMeasurementUnit aUnit);
// The value of a spin edit in the unit, back in inches.
double MarginToInches(double aValue, TMeasurementUnit aUnit);
// The stored unit as one of the three; any other value reads as inches.
TMeasurementUnit MeasurementUnitOf(int32_t aStored);

// "Every day" … "Never": the days between update checks of each choice.
inline constexpr std::array<int32_t, 6> kUpdateIntervalDays{1, 7, 30, 182, 365, 0};
// The choice that shows a stored interval: any value but the five periods is "Never".
int UpdateIntervalIndex(int32_t aDays);
// The days of a choice; "Never" (and any unknown choice) is 0.
int32_t UpdateIntervalDays(int aIndex);

// The colour choices of a guide line's menu (0x00BBGGRR), after "Default".
struct TGuideLineColorItem {
    const char* Caption;
    TColor Color;
};
inline constexpr TColor kDefaultGuideLineColor = 0x0000FFFF;
inline constexpr std::array<TGuideLineColorItem, 7> kGuideLineColorItems{{
    {"Yellow", 0x0000FFFF},
    {"Light Yellow", 0x0099FFFF},
    {"Light Green", 0x00CCFFCC},
    {"Light Turquoise", 0x00FFFFCC},
    {"Sky Blue", 0x00F0CAA6},
    {"Light Red", 0x00AEAEFF},
    {"Light Gray", 0x00E0E0E0},
}};

// (61 red + 174 green + 21 blue) div 256 of the resolved colour.
int32_t ColorBrightness(TColor aColor);
// A guide line this bright or brighter is light enough.
inline constexpr int32_t kLightEnough = 192;
// The colour with 2 added to red, green and blue (each at most 255) until it is light
// enough; a light enough colour unchanged.
TColor EnlightenColor(TColor aColor);
// How a disabled button shows the colour: each channel (96 colour + 160 face) div 256.
TColor DisabledColor(TColor aColor, TColor aFace);

} // namespace vellumite
