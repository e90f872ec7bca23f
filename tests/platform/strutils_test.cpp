// The desktop's logical text order: numbers by value, letters without case.
#include <gtest/gtest.h>

#include "platform/strutils.h"

using namespace vellumite;

TEST(CompareTextLogical, NumbersByValueLettersWithoutCase)
{
    struct TCase {
        const char* a;
        const char* b;
        int sign;
    };
    // Leading zeros carry no weight, so x9y equals x09y. The twenty-digit pair lies above
    // INT64_MAX and differs only in its last digit, which a double could not tell apart.
    const TCase cases[] = {
        {"a2", "a10", -1},   {"a10", "a2", 1},     {"a10", "a10", 0}, {"Ab", "ab", 0},
        {"ab", "AC", -1},    {"a", "ab", -1},      {"", "", 0},       {"", "a", -1},
        {"x9y", "x09y", 0},  {"x9z", "x10a", -1},  {"2", "a", -1},    {"item99", "item100", -1},
        {"a1b2", "a1b10", -1}, {"12345678901234567890", "12345678901234567891", -1},
    };
    for (const TCase& c : cases) {
        const int32_t r = CompareTextLogical(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Only the sign of the result is checked; a result of 5 or 1 both become 1, and -3 becomes
        // -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " : " << c.b;
    }
}

TEST(SameText, OnlyAsciiLettersIgnoreCase)
{
    EXPECT_TRUE(SameText(QStringLiteral("Kern_A1"), QStringLiteral("kERN_a1")));
    EXPECT_FALSE(SameText(QStringLiteral("kern"), QStringLiteral("kern ")));
    EXPECT_FALSE(SameText(QString::fromUtf8("\u00C4"), QString::fromUtf8("\u00E4")));
    // The bracket follows Z directly in ASCII, so it catches a range that reaches one character
    // too far.
    EXPECT_EQ(LowerCaseAscii(QString::fromUtf8("AbZ\u00C4[")), QString::fromUtf8("abz\u00C4["));
}
