/*
 * Checks the conversions between values and text (code points, decimals, byte counts, units,
 * dates) along with colour arithmetic, random values and two Qt wrappers. The value format and the
 * default locale are global settings, so the tests change them through scope objects that put the
 * old setting back. The random test swaps the clock, the tick count and the generator for
 * constants, which lets the expected number be worked out by hand.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QDomDocument>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include "foundation/measurement_units.h"
#include "foundation/value_format.h"
#include "foundation/unix_time.h"
#include "foundation/byte_counts.h"
#include "foundation/colors.h"
#include "foundation/platform_wrappers.h"
#include "foundation/random_utils.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/random.h"

using namespace vellumite;

namespace {

// Switches the user's locale for one scope.
class TLocaleScope {
public:
    // The old default must be read before setDefault replaces it; the initializer list runs ahead
    // of the body, which gives that order.
    explicit TLocaleScope(const QLocale& locale) : fPrevious(QLocale()) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(fPrevious); }

private:
    QLocale fPrevious;
};

// The same save and restore for the value format. Each scope puts back what it found, so scopes
// must end in the reverse order of their start, as block scoping ensures.
class TValueFormatScope {
public:
    explicit TValueFormatScope(TValueFormat format) : fPrevious(GetValueFormat()) { SetValueFormat(format); }
    ~TValueFormatScope() { SetValueFormat(fPrevious); }

private:
    TValueFormat fPrevious;
};

} // namespace

TEST(ValueFormat, CodePointTexts) {
    // The expected texts below are spelled with "$", so a format left behind by another test stops
    // this one here.
    ASSERT_EQ(GetValueFormat(), vfHexDollar);  // the starting state
    EXPECT_TRUE(IsHexValueFormat());
    EXPECT_EQ(GetValueFormatPrefix(), "$");
    struct TCase {
        int32_t cp;
        const char* text;
    };
    // Hex is padded to two digits up to 255 and to four at 256 ($0100), but 128512 keeps its five
    // digits: the width is a minimum and is not rounded up to an even count.
    for (const TCase& c : {TCase{65, "$41"}, {256, "$0100"}, {128512, "$1F600"}, {0, "$00"}, {255, "$FF"},
                           {0x10FFFF, "$10FFFF"}})
        EXPECT_EQ(CodePointToText(c.cp), c.text) << c.cp;
    EXPECT_EQ(CodePointRangeToText(5, 5), "$05");
    // An end below the start is dropped, not swapped: 66 to 65 gives the text of 66 alone.
    EXPECT_EQ(CodePointRangeToText(66, 65), "$42");
    EXPECT_EQ(CodePointRangeToText(65, 66), "$41-$42");
    {
        TValueFormatScope scope(vfDecimal);
        EXPECT_FALSE(IsHexValueFormat());
        EXPECT_EQ(GetValueFormatPrefix(), "");
        EXPECT_EQ(CodePointToText(128512), "128512");
    }
    {
        TValueFormatScope scope(vfHex0x);
        EXPECT_EQ(CodePointToText(65), "0x41");
    }
    {
        TValueFormatScope scope(vfHexPlain);
        EXPECT_EQ(CodePointToText(256), "0100");
    }
}

TEST(ValueFormat, TextToCodePoint) {
    struct TCase {
        const char* text;
        int32_t value;
    };
    // Without a prefix "41" is decimal here, although code points are written in hex; "$" or "0x"
    // makes it hex. Outer blanks are ignored, and -1 stands for a text that is not wholly a
    // number, a bare prefix or a value too large.
    for (const TCase& c : {TCase{" $41 ", 65}, {"0x41", 65}, {"41", 41}, {"abc", -1}, {"", -1}, {"   ", -1},
                           {"$", -1}, {"0x", -1}, {"$1F600", 128512}, {"12x", -1}, {"99999999999", -1}})
        EXPECT_EQ(TextToCodePoint(c.text), c.value) << c.text;
    TValueFormatScope scope(vfHexPlain);
    // Under plain hex the same "41" means 4 × 16 + 1 = 65, and both prefixes are still accepted.
    EXPECT_EQ(TextToCodePoint("41"), 65);
    EXPECT_EQ(TextToCodePoint("$41"), 65);
    EXPECT_EQ(TextToCodePoint("0x41"), 65);
    EXPECT_EQ(TextToCodePoint("zz"), -1);
}

TEST(ValueFormat, NumbersUseAPointWhateverTheLocale) {
    EXPECT_EQ(NonNegativeIntToStr(12), "12");
    EXPECT_EQ(NonNegativeIntToStr(-1), "");
    TLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // Confirms the premise: unless the locale really has a decimal comma, the points expected
    // below would prove nothing.
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    EXPECT_EQ(FloatToValueText(1.23456789, true), "1.23457");
    EXPECT_EQ(FloatToValueText(2.0, false), "2");
    EXPECT_EQ(FloatToValueText(2.5, false), "2.5");
    // A value that rounds to zero must lose its sign as well, or the text would be "-0".
    EXPECT_EQ(FloatToValueText(-0.001, false), "0");
    // With false, two decimals remain at most, and the exact half 0.125 goes up to 0.13.
    EXPECT_EQ(FloatToValueText(0.125, false), "0.13");
    EXPECT_EQ(FloatToLocalValueText(1.23456789, true), "1,23457");
    EXPECT_EQ(FloatToLocalValueText(2.0, false), "2");
}

TEST(Bytes, BytesToText) {
    struct TCase {
        uint64_t count;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 is still below one megabyte, so it is shown in
    // KB and rounds to 1024 KB. GB is the last unit, hence 5 × 1024 = 5120 GB for the largest
    // case.
    for (const TCase& c : {TCase{0, "0 bytes"}, {1, "1 byte"}, {2, "2 bytes"}, {1023, "1023 bytes"},
                           {1024, "1 KB"}, {1638, "2 KB"}, {1048575, "1024 KB"}, {1048576, "1 MB"},
                           {1073741824, "1 GB"}, {1288490189, "1 GB"}, {1610612736, "2 GB"},
                           // Halves are formatted away from zero, not to even.
                           {2560, "3 KB"}, {5ull << 19, "3 MB"}, {1536, "2 KB"},
                           {5ull << 40, "5120 GB"}})
        EXPECT_EQ(BytesToText(c.count), c.text) << c.count;
}

TEST(Bytes, FormatSizePrefixed) {
    TLocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    // The second argument selects the prefix style and the third the number of decimals. A count
    // too small for a prefix gets no decimals but keeps the space, so a unit can follow directly.
    EXPECT_EQ(FormatSizePrefixed(1023, 1, 2), "1023 ");
    EXPECT_EQ(FormatSizePrefixed(1536, 1, 2), "1.50 Ki");
    EXPECT_EQ(FormatSizePrefixed(1536, 2, 1), "1.5 K");
    EXPECT_EQ(FormatSizePrefixed(999, 0, 2), "999 ");
    // Style 0 divides by powers of 1000: 1500000 / 1000000 = 1.50, where 1024 × 1024 would give
    // 1.43.
    EXPECT_EQ(FormatSizePrefixed(1500000, 0, 2), "1.50 M");
    // The largest 64-bit count is just under 16 × 2^60 and rounds up to 16.00.
    EXPECT_EQ(FormatSizePrefixed(UINT64_MAX, 1, 2), "16.00 Ei");
    EXPECT_EQ(FormatSizePrefixed(3000000000000000000ull, 0, 0), "3 E");
    // Opened while the English scope is alive; the scopes end in reverse order, so English comes
    // back first and then the original locale.
    TLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatSizePrefixed(1536, 1, 2), "1,50 Ki");
}

TEST(SafeFormatFallbacks, NameTheFormatAndTheError) {
    // The first 51 characters end inside the word "Message", which keeps the wording of the error
    // itself out of the comparison.
    EXPECT_EQ(SafeFormat("%d", {"x"}).left(51), "Format raised an EConvertError exception for %d Mes");
    // Too few arguments take the same path as one of the wrong type.
    EXPECT_TRUE(SafeFormat("%d %d", {1}).startsWith("Format raised an EConvertError exception for %d %d Message: "));
    EXPECT_EQ(SafeFormat("%s=%d", {"a", 1}), "a=1");
}

TEST(Measurement, UnitsAndConversions) {
    EXPECT_DOUBLE_EQ(ConvertMeasurement(1, muInches, muMillimeters), 25.4);
    EXPECT_DOUBLE_EQ(ConvertMeasurement(25.4, muMillimeters, muInches), 1);
    EXPECT_DOUBLE_EQ(ConvertMeasurement(2.54, muCentimeters, muInches), 1);
    EXPECT_DOUBLE_EQ(ConvertMeasurement(3, muCentimeters, muMillimeters), 30);
    EXPECT_DOUBLE_EQ(ConvertMeasurement(30, muMillimeters, muCentimeters), 3);
    EXPECT_DOUBLE_EQ(ConvertMeasurement(2, muInches, muCentimeters), 5.08);
    // An unknown unit converts nothing, so the 7 comes back as it went in.
    EXPECT_DOUBLE_EQ(ConvertMeasurement(7, static_cast<TMeasurementUnit>(5), muInches), 7);
    EXPECT_EQ(MeasurementUnitName(muMillimeters), "mm");
    EXPECT_EQ(MeasurementUnitName(static_cast<TMeasurementUnit>(3)), "?");
    EXPECT_DOUBLE_EQ(MeasurementUnitIncrement(muMillimeters), 1);
    EXPECT_DOUBLE_EQ(MeasurementUnitIncrement(muInches), 0.1);
    EXPECT_EQ(MeasurementUnitDecimals(muCentimeters), 2);
    EXPECT_EQ(MeasurementUnitDecimals(muMillimeters), 1);
}

TEST(Measurement, WebLinksFallBackToTheHomePage) {
    const QString home = WebLinkAddress(0);
    // Index 8 falls back although 6 and 12 have addresses of their own, so lying between valid
    // indexes is not enough.
    EXPECT_EQ(WebLinkAddress(8), home);
    EXPECT_EQ(WebLinkAddress(13), home);
    EXPECT_EQ(WebLinkAddress(-1), home);
    EXPECT_TRUE(WebLinkAddress(6).startsWith("http://"));
    EXPECT_TRUE(WebLinkAddress(12).startsWith("mailto:"));
    EXPECT_TRUE(home.startsWith("https://"));
}

TEST(UnixTime, Conversions) {
    // A TDateTime counts days, with the time as the fraction; 25569 is 1 January 1970, and 1 /
    // 86400 is one second.
    EXPECT_EQ(DateTimeToUnixTime(25569.0), 0);
    EXPECT_EQ(DateTimeToUnixTime(EncodeDateTime(2020, 1, 2, 3, 4, 5, 0)), 1577934245);
    EXPECT_EQ(DateTimeToUnixTime(25569.0 + 1.4 / 86400.0), 1);
    // Cutting toward zero would give -1 here; before 1970 the result must still go to -2.
    EXPECT_EQ(DateTimeToUnixTime(25569.0 - 1.6 / 86400.0), -2);
    // This direction yields local time, while the calls above take their argument as UTC, so a
    // round trip is shifted by the zone's offset.
    const TDateTime local = UnixTimeToDateTime(1577934245);
    const QDateTime expected = QDateTime::fromSecsSinceEpoch(1577934245).toLocalTime();
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", local),
              expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

TEST(Colors, Arithmetic) {
    // TColor keeps red in the lowest byte, whereas an alpha colour keeps blue there, so converting
    // between them swaps the two.
    const TColor c = 0x00332211;  // red 11, green 22, blue 33
    EXPECT_EQ(ColorRed(c), 0x11);
    EXPECT_EQ(ColorGreen(c), 0x22);
    EXPECT_EQ(ColorBlue(c), 0x33);
    EXPECT_EQ(ColorToAlphaColor(c), 0xFF112233u);
    EXPECT_EQ(ColorToAlphaColorWithAlpha(c, 0x80), 0x80112233u);
    EXPECT_EQ(SwapRedBlue(0xAA112233u), 0x00332211u);  // alpha lost
    uint8_t r, g, b, a;
    AlphaColorToRGBA(0x80112233u, r, g, b, a);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({0x11, 0x22, 0x33, 0x80}));
    // Fully transparent black counts as light as white, while opaque black gives 1 and not 0.
    EXPECT_EQ(AlphaColorLightness(0x00000000u), 255);
    EXPECT_EQ(AlphaColorLightness(0xFFFFFFFFu), 255);
    EXPECT_EQ(AlphaColorLightness(0xFF000000u), 1);
    // The channels differ by 0, 3 and 4, so the distance is the square root of 9 + 16, which is 5.
    EXPECT_DOUBLE_EQ(ColorDistance(0x000000, 0x040300), 5.0);
    // A system colour (window background, index 5) resolves to a plain colour.
    const TColor window = static_cast<TColor>(0xFF000005u);
    // The actual colour depends on the desktop, so the test asks just for a result that is not
    // negative.
    EXPECT_GE(ColorToRGBValue(window), 0);
    EXPECT_EQ(ColorToRGBValue(c), c);
}

TEST(RandomValues, MixTheClockTicksAndGenerator) {
    // Held in optionals so that the fixed clock and ticks can be removed before the end of the
    // test.
    std::optional<TScopedClock> clock(std::in_place, [] { return EncodeDateTime(2026, 1, 1, 12, 0, 0, 0); });
    std::optional<TScopedTickSource> ticks(std::in_place, [] { return uint64_t(4000); });
    SetRandomSource([] { return 3u; });
    // d = 46024 (46023.5 rounded half to even), f = 5000, v = d × f × 32;
    // v ^= v << 26; v × 3; xor 1000.
    uint32_t v = 46024u * (5000u * 32u);
    v ^= v << 26;
    v *= 3u;
    EXPECT_EQ(RandomValue32(), v ^ 1000u);
    TGUID guid;
    CreateRandomGUID(guid);
    EXPECT_EQ(guid.Word(3), v ^ 1000u);
    EXPECT_EQ(guid.Word(2), 4000u * (v ^ 1000u));
    // 32 hex digits, four hyphens and two braces.
    EXPECT_EQ(guid.ToString().size(), 38);
    // With the constants in place words 2 and 3 would repeat, so all three replacements go before
    // two GUIDs are compared.
    SetRandomSource(nullptr);
    ticks.reset();
    clock.reset();
    TGUID a, b;
    CreateRandomGUID(a);
    CreateRandomGUID(b);
    EXPECT_NE(a.ToString(), b.ToString());
}

TEST(PlatformWrappers, XmlDocumentAndCanvasFont) {
    auto doc = CreateXMLDocument();
    doc->appendChild(doc->createElement(QStringLiteral("root")));
    // QDomDocument writes no XML declaration by itself, so the wrapper must have added it ahead of
    // the root.
    EXPECT_TRUE(doc->toString().startsWith("<?xml version=\"1.0\"?>")) << qPrintable(doc->toString());
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    SetCanvasFontQuality(painter);
    EXPECT_EQ(painter.font().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}
