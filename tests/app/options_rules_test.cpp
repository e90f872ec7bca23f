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
        EXPECT_DOUBLE_EQ(MarginToInches(c.value, c.unit), 0.5);
    }
    EXPECT_EQ(MeasurementUnitOf(2), muMillimeters);
    EXPECT_EQ(MeasurementUnitOf(3), muInches);
    EXPECT_EQ(MeasurementUnitOf(-1), muInches);
}

TEST(OptionsRules, UpdateIntervalChoices) {
    const int32_t days[] = {1, 7, 30, 182, 365, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(UpdateIntervalIndex(days[i]), i);
        EXPECT_EQ(UpdateIntervalDays(i), days[i]);
    }
    // Any other stored value shows "Never", which stores 0.
    for (int32_t other : {14, 2, -7, 366, 183})
        EXPECT_EQ(UpdateIntervalIndex(other), 5) << other;
    EXPECT_EQ(UpdateIntervalDays(6), 0);
    EXPECT_EQ(UpdateIntervalDays(-1), 0);
}

TEST(OptionsRules, ColourBrightnessAndLightening) {
    // Sky Blue: (61 x 166 + 174 x 202 + 21 x 240) div 256 = 196.
    EXPECT_EQ(ColorBrightness(0x00F0CAA6), 196);
    EXPECT_EQ(ColorBrightness(0x00FFFFFF), 255);
    EXPECT_EQ(ColorBrightness(0x00000000), 0);
    // Red weighs 61, green 174, blue 21 (a swap of red and blue tells).
    EXPECT_EQ(ColorBrightness(0x000000FF), 60);
    EXPECT_EQ(ColorBrightness(0x00FF0000), 20);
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

TEST(OptionsRules, LineBreaksMadeCrLf) {
    struct TCase {
        const char* text;
        const char* fixed;
    } cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"end\n", "end\r\n"},
        {"\r", "\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FixLineBreaks(c.text), c.fixed);
        EXPECT_EQ(FixLineBreaksEnabled(c.text), QString(c.text) != c.fixed);
    }
}

TEST(OptionsRules, NamingFieldFileBytes) {
    struct TCase {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF\xC2\xA9 2026\n\xE2\x82\xAC"), QString::fromUtf8("\u00A9 2026\n\u20AC")},
        {"UTF-16 LE mark", QByteArray("\xFF\xFE\xA9\x00 \x00\xAC\x20", 8), QString::fromUtf8("\u00A9 \u20AC")},
        {"UTF-16 BE mark", QByteArray("\xFE\xFF\x00\xA9\x20\xAC", 6), QString::fromUtf8("\u00A9\u20AC")},
        // No mark: the system code page, Windows-1252, in which every byte has a
        // character (0x81 the C1 control of the same value).
        {"no mark", QByteArray("\xA9 \x80\x81\xE9"), QString::fromUtf8("\u00A9 \u20AC\u0081\u00E9")},
        {"UTF-8 without a mark", QByteArray("\xC3\xA9"), QString::fromUtf8("\u00C3\u00A9")},
        {"UTF-16 LE, odd byte", QByteArray("\xFF\xFE\x41\x00\x42", 5), QStringLiteral("A")},
        {"empty", QByteArray(), QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NamingFieldTextOfBytes(c.bytes), c.text);
    }
    EXPECT_EQ(NamingFieldBytesOfText(QStringLiteral("a\nb\rc\r\nd")), QByteArray("\xEF\xBB\xBF" "a\r\nb\r\nc\r\nd\r\n"));
    EXPECT_EQ(NamingFieldBytesOfText(QString::fromUtf8("\u00A9")), QByteArray("\xEF\xBB\xBF\xC2\xA9\r\n"));
    EXPECT_EQ(NamingFieldBytesOfText(QString()), QByteArray("\xEF\xBB\xBF"));
    // What is saved reads back as the lines saved.
    const QString text = QString::fromUtf8("\u00A9 2026 Someone\r\nAll rights reserved.\r\n");
    EXPECT_EQ(NamingFieldTextOfBytes(NamingFieldBytesOfText(text)), text);
}
