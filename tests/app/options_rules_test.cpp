/*
 * Checks the options rules as plain function calls, without opening a window: what is enabled for
 * a state, margins in three units, update intervals and colour arithmetic. The first two tests run
 * a table of rows, and the interval test walks a list of day counts. Where a rule has an inverse,
 * both directions are tested against the same values, so the pair must stay in step.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "app/options_rules.h"

using namespace vellumite;

TEST(OptionsRules, WhatIsEnabledFollowsTheState) {
    struct TCase {
        const char* name;
        TOptionsState state;
        TOptionsView view;
    } cases[] = {
        {"nothing", {{false, false, false, false}, 0, false}, {{false, false, false, false}, false, false}},
        {"lines apart", {{true, false, true, false}, 1, true}, {{true, false, true, false}, false, true}},
        {"two samples, none selected", {{false, true, false, true}, 2, false}, {{false, true, false, true}, true, false}},
        {"four samples", {{true, true, true, true}, 4, true}, {{true, true, true, true}, true, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OptionsViewOf(c.state), c.view);
    }
}

TEST(OptionsRules, HalfAnInchInEachUnit) {
    struct TCase {
        TMeasurementUnit unit;
        double value;
        int decimals;
        double step;
        const char* name;
    } cases[] = {
        {muInches, 0.5, 2, 0.1, "in"},
        {muCentimeters, 1.27, 2, 0.1, "cm"},
        {muMillimeters, 12.7, 1, 1.0, "mm"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TMarginShown shown = MarginShown(0.5, c.unit);
        EXPECT_DOUBLE_EQ(shown.Value, c.value);
        EXPECT_EQ(shown.Decimals, c.decimals);
        EXPECT_DOUBLE_EQ(shown.Step, c.step);
        EXPECT_EQ(shown.UnitName, c.name);
        // The way back must return the stored inches: 12.7 mm / 25.4 = 0.5.
        EXPECT_DOUBLE_EQ(MarginToInches(c.value, c.unit), 0.5);
    }
    EXPECT_EQ(MeasurementUnitOf(2), muMillimeters);
    // Numbers outside the known units, above or below, fall back to inches.
    EXPECT_EQ(MeasurementUnitOf(3), muInches);
    EXPECT_EQ(MeasurementUnitOf(-1), muInches);
}

TEST(OptionsRules, UpdateIntervalChoices) {
    // The position in this array is the index of the choice, so reordering the choices breaks both
    // directions.
    const int32_t days[] = {1, 7, 30, 182, 365, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(UpdateIntervalIndex(days[i]), i);
        EXPECT_EQ(UpdateIntervalDays(i), days[i]);
    }
    // Any other stored value shows "Never", which stores 0.
    for (int32_t other : {14, 2, -7, 366, 183})
        EXPECT_EQ(UpdateIntervalIndex(other), 5) << other;
    // An index just past either end counts as "Never" and gives 0 days.
    EXPECT_EQ(UpdateIntervalDays(6), 0);
    EXPECT_EQ(UpdateIntervalDays(-1), 0);
}

TEST(OptionsRules, ColourBrightnessAndLightening) {
    // Sky Blue: (61 x 166 + 174 x 202 + 21 x 240) div 256 = 196.
    EXPECT_EQ(ColorBrightness(0x00F0CAA6), 196);
    // The weights add up to 256, so white keeps the full 255.
    EXPECT_EQ(ColorBrightness(0x00FFFFFF), 255);
    EXPECT_EQ(ColorBrightness(0x00000000), 0);
    // Red weighs 61, green 174, blue 21 (a swap of red and blue tells).
    EXPECT_EQ(ColorBrightness(0x000000FF), 60);
    EXPECT_EQ(ColorBrightness(0x00FF0000), 20);
    // At 196 Sky Blue is already bright enough and comes back unchanged.
    EXPECT_EQ(EnlightenColor(0x00F0CAA6), 0x00F0CAA6);
    // Dark blue (0, 0, 128): 93 steps of 2 give 191, the 94th (188, 188, 255 with blue
    // held at 255) gives 193.
    EXPECT_EQ(EnlightenColor(0x00800000), 0x00FFBCBC);
    EXPECT_EQ(ColorBrightness(0x00FFBABA), 191);
    // A disabled button: each channel (96 x colour + 160 x face) div 256.
    EXPECT_EQ(DisabledColor(0x000000FF, 0x00F0F0F0), 0x009696F5);
    // Colour items are $00BBGGRR.
    EXPECT_EQ(kGuideLineColorItems[4].Color, 0x00F0CAA6);
    EXPECT_STREQ(kGuideLineColorItems[4].Caption, "Sky Blue");
}
