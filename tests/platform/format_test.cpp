/*
 * Checks the text that Format builds from a pattern and a list of typed arguments, and how doubles
 * become integers. Tables of cases run through Format, first integers and strings, then floats
 * under a decimal-comma locale. Patterns that do not fit their arguments must throw from Format,
 * while SafeFormat returns the error as text. Round and Trunc are checked on ties, signs and the
 * limits of int64_t.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <climits>
#include <clocale>
#include <cmath>

#include "platform/format.h"
#include "platform/numeric.h"

using namespace vellumite;

TEST(Format, Integers) {
    struct Case { const char* format; TVarRecs args; const char* expected; };
    // Precision on an integer is a minimum number of digits, sign not counted, so -7 with %.3d
    // gives -007. An index such as %1:s also moves the place from which later arguments are taken:
    // after %0:s a plain %s takes argument 1. A star takes the width or precision from the
    // arguments.
    const Case cases[] = {
        {"%d", {42}, "42"},
        {"%d", {-42}, "-42"},
        {"%.3d", {7}, "007"},
        {"%.3d", {-7}, "-007"},
        {"%d.%.3d", {1, 5}, "1.005"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%.4x", {0x41}, "0041"},
        {"%.8x", {-1}, "FFFFFFFF"},
        {"%.2x", {int64_t(0x1F600)}, "1F600"},
        {"%d", {int64_t(-9000000000)}, "-9000000000"},
        {"%s and %s", {"a", QString("b")}, "a and b"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d", {4, 7}, "   7"},
        {"%.*f MB", {1, 2.25}, "2.3 MB"},
        {"100%%", {}, "100%"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), QString(c.expected)) << c.format;
}

TEST(Format, FloatsUseAPointWhateverTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string that old points to.
    std::string saved = old ? old : "C";
    // The point must hold under a locale whose decimal separator is a comma; without
    // one installed (scripts/deps.sh generates de_DE.UTF-8) the test says so.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no decimal-comma locale: de_DE.UTF-8 is not installed (scripts/deps.sh generates it)";
    // Proves that the C library really writes a comma now; otherwise the cases below could pass
    // without testing anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale does not write a decimal comma";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    struct Case { const char* format; double value; const char* expected; };
    // 0.125 is exact in binary, so it is a true tie and goes up to 0.13. With %e the precision
    // counts all digits, not just those after the point: %.3e gives 1.23. With %g the exponent
    // form starts between 1e-5 and 1e-6.
    const Case cases[] = {
        {"%.2f", 1.5, "1.50"},
        {"%.2f", 0.125, "0.13"},   // half away from zero on the decimal digits
        {"%.2f", 2.675, "2.67"},   // 2.67499999...
        {"%.0f", 0.5, "1"},
        {"%.2f", -0.001, "0.00"},
        {"%f", 3.0, "3.00"},
        {"%.5f", 0.25, "0.25000"},
        {"%.0n", 1234567.4, "1,234,567"},
        {"%.2n", -1234.5, "-1,234.50"},
        {"%g", 0.5, "0.5"},
        {"%g", 1.0, "1"},
        {"%g", 100.0, "100"},
        {"%g", 1e-5, "0.00001"},
        {"%g", 1e-6, "1E-6"},
        {"%g", 1.5e20, "1.5E20"},
        {"%g", 0.1 + 0.2, "0.3"},
        {"%g", -2.25, "-2.25"},
        {"%e", 1234.5, "1.23450000000000E+003"},
        {"%.3e", -0.00012345, "-1.23E-004"},
        {"%.1f", 9.96, "10.0"},        // the carry runs through every digit
        {"%.3e", 9.9999, "1.00E+001"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.format, {c.value}), QString(c.expected)) << c.format << " " << c.value;
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Format, BadPatternsRaiseAndSafeFormatNeverDoes) {
    // Arguments are not converted to suit the pattern: an integer is refused by %s and by %f
    // alike.
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%s", {1}), EConvertError);
    EXPECT_THROW(Format("%f", {1}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
    EXPECT_THROW(Format("%", {}), EConvertError);
    EXPECT_THROW(Format("%k", {1}), EConvertError);
    EXPECT_EQ(SafeFormat("%d", {"x"}),
              QString("Format raised an EConvertError exception for %d Message: Format '%d' invalid or "
                      "incompatible with argument"));
    EXPECT_EQ(SafeFormat("%d %d", {1}),
              QString("Format raised an EConvertError exception for %d %d Message: No argument for format '%d %d'"));
}

TEST(Numeric, RoundHalvesToEven) {
    struct Case { double value; int64_t expected; };
    // At 1e15 a double still holds halves exactly, so the last case is a true tie and goes to the
    // even neighbour.
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                          {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {1e15 + 0.5, 1000000000000000}};
    for (const Case& c : cases) EXPECT_EQ(Round(c.value), c.expected) << c.value;
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_EQ(Trunc(2.7), 2);
    EXPECT_EQ(Round(-9223372036854775808.0), INT64_MIN);
    // 9223372036854775808.0 is 2^63, one more than INT64_MAX, while -2^63 above still fits. The
    // upper limit is therefore exclusive and the lower one inclusive.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 9223372036854775808.0, 1e300}) {
        EXPECT_THROW(Round(bad), EInvalidOp) << bad;
        EXPECT_THROW(Trunc(bad), EInvalidOp) << bad;
    }
}
