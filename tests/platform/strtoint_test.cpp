// Text to integer with the runtime's rules, and the reader with a default built on it.
#include <gtest/gtest.h>

#include "platform/strtoint.h"
#include "platform/strutils.h"

using namespace vellumite;

// Decimal and hexadecimal text have different ranges: 2147483648 is refused as one past the signed
// maximum, while $FFFFFFFF is taken as a pattern of 32 set bits and so gives -1. In a row with ok
// false the 0 is only filler.
TEST(StrToInt, RuntimeRules)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"42", true, 42},
        {"  42", true, 42},              // leading blanks
        {"42 ", false, 0},               // the whole text must be consumed
        {"+7", true, 7},
        {"-5", true, -5},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},        // decimal values must fit a signed 32-bit integer
        {"$41", true, 65},
        {"0x41", true, 65},
        {"0X41", true, 65},
        {"x41", true, 65},
        {"X41", true, 65},
        {"$ff", true, 255},
        {"$FFFFFFFF", true, -1},         // hexadecimal uses all 32 bits
        {"$000000041", true, 65},        // leading zeros do not count against the width
        {"$100000000", false, 0},
        {"-$10", true, -16},
        {"$-10", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {"4 2", false, 0},
        {"1e3", false, 0},
        {"41h", false, 0},
        {"$G1", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects 12345, so a reader that reports success without storing a number fails
        // the value check below.
        int32_t value = 12345;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        // No row has -7 as its value, so getting it shows that the default was taken: "$41" must
        // give 65, "41h" must give -7.
        EXPECT_EQ(StrToIntDef(QString::fromLatin1(c.text), -7), c.ok ? c.value : -7) << c.text;
    }
}

// The wider reader is checked for values a 32-bit step would spoil: 4294967303 is 2^32 + 7 and
// would shrink to 7, and $80000007 must stay the positive 2147483655, since bit 31 is no sign
// here.
TEST(StrToInt, SixtyFourBits)
{
    struct Case64 {
        const char* text;
        bool ok;
        int64_t value;
    };
    const Case64 cases[] = {
        {"4294967303", true, 4294967303LL},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0},
        {"-9223372036854775808", true, INT64_MIN},
        {"-9223372036854775809", false, 0},
        {"$FFFFFFFFFFFFFFFF", true, -1},
        {"$10000000000000000", false, 0},
        {"$80000007", true, 0x80000007LL},
        {" -$10", true, -16},
        {"", false, 0},
        {"12 ", false, 0},
    };
    for (const Case64& c : cases) {
        int64_t value = 12345;
        EXPECT_EQ(TryStrToInt64(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
