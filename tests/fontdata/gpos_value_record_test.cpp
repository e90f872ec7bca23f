// GPOS value records: the ValueFormat helpers, the info text, the field access by
// format member and the little-endian record of the project stream.
#include <gtest/gtest.h>

#include "fontdata/gpos_value_record.h"
#include "platform/exception.h"
#include "platform/streams.h"

namespace vellumite {
namespace {

TEST(ValueFormatHelpers, NamesTheSetBitsInOrder)
{
    // Every set bit among the low eight takes two bytes: 0x0005 has two such bits and gives 4. In
    // 0x0140 only 0x0040 counts, hence 2.
    struct TCase {
        uint16_t format;
        const char* text;
        int32_t size;
    } cases[] = {
        {0x0000, "[]", 0},
        {0x0005, "[XPlacement,XAdvance]", 4},
        {0x0008, "[YAdvance]", 2},
        {0x00FF, "[XPlacement,YPlacement,XAdvance,YAdvance,XPlaDevice,YPlaDevice,XAdvDevice,YAdvDevice]", 16},
        {0x0140, "[XAdvDevice]", 2},  // bits above the eighth count for nothing
        {0x0100, "[]", 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ValueFormatToString(c.format), QString::fromLatin1(c.text)) << c.format;
        EXPECT_EQ(ValueRecordSize(c.format), c.size) << c.format;
    }
}

TEST(ValueFormatHelpers, MembersAreTheFormatBits)
{
    EXPECT_EQ(ValueFormatBit(vfXPlacement), 0x0001);
    EXPECT_EQ(ValueFormatBit(vfYAdvance), 0x0008);
    EXPECT_EQ(ValueFormatBit(vfYPlaDevice), 0x0020);
    EXPECT_EQ(ValueFormatBit(vfYAdvDevice), 0x0080);
    // A field and its device lie four bits apart, for example vfYPlacement at 0x0002 and
    // vfYPlaDevice at 0x0020. Asking either function for a member of the wrong half gives
    // vfReserved.
    EXPECT_EQ(DeviceOf(vfXAdvance), vfXAdvDevice);
    EXPECT_EQ(DeviceOf(vfYPlacement), vfYPlaDevice);
    EXPECT_EQ(DeviceOf(vfXPlaDevice), vfReserved);
    EXPECT_EQ(FieldOfDevice(vfYAdvDevice), vfYAdvance);
    EXPECT_EQ(FieldOfDevice(vfXAdvance), vfReserved);
}

TEST(GPOSValue, InfoTextNamesThePartsThatMove)
{
    // A part is shown as soon as one of its two numbers is non-zero, and then both are printed, so
    // {0, 3, 0, 0} reads "xy (0, 3)".
    struct TCase {
        TOTGPOSValue value;
        const char* text;
    } cases[] = {
        {{0, 0, 0, 0}, "no change"},
        {{10, 0, 5, 0}, "xy (10, 0) wh (5, 0)"},
        {{0, 0, 0, -20}, "wh (0, -20)"},
        {{0, 3, 0, 0}, "xy (0, 3)"},
        {{-7, 8, 9, -10}, "xy (-7, 8) wh (9, -10)"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.value.ToInfoString(), QString::fromLatin1(c.text));
}

TEST(GPOSValue, FieldsByFormatMember)
{
    TOTGPOSValue v(1, 2, 3, 4);
    EXPECT_EQ(v.ValueByFormat(vfXPlacement), 1);
    EXPECT_EQ(v.ValueByFormat(vfYPlacement), 2);
    EXPECT_EQ(v.ValueByFormat(vfXAdvance), 3);
    EXPECT_EQ(v.ValueByFormat(vfYAdvance), 4);
    // The record has no device fields: reading one gives 0 and writing one, as with 99 here,
    // changes nothing.
    EXPECT_EQ(v.ValueByFormat(vfXAdvDevice), 0);
    v.SetValueByFormat(vfYAdvDevice, 99);
    v.SetValueByFormat(vfYPlacement, -5);
    EXPECT_TRUE(v.Matches(TOTGPOSValue(1, -5, 3, 4)));

    EXPECT_EQ(TOTGPOSValue(0, 0, 0, 0).ValueFormats(), 0);
    // Only non-zero fields set their bit: 7 in YPlacement gives 0x0002 and -1 in YAdvance gives
    // 0x0008, together 0x000A.
    EXPECT_EQ(TOTGPOSValue(0, 7, 0, -1).ValueFormats(), 0x000A);
    EXPECT_EQ(TOTGPOSValue(1, 0, 3, 0).ValueFormats(), 0x0005);
}

TEST(GPOSValue, ComparisonsAndClearing)
{
    const TOTGPOSValue a(10, 20, 30, 40);
    EXPECT_FALSE(a.Matches(nullptr));
    EXPECT_FALSE(a.Matches(TOTGPOSValue(10, 20, 30, 41)));
    // The tolerance holds for each field separately and includes its limit: differences of 2 and 2
    // pass, while 30 against 27 is 3 and fails.
    EXPECT_TRUE(a.HasEqualValues(TOTGPOSValue(12, 18, 30, 40), 2));
    EXPECT_FALSE(a.HasEqualValues(TOTGPOSValue(10, 20, 27, 40), 2));
    TOTGPOSValue b;
    EXPECT_TRUE(b.Empty());
    b.Assign(a);
    EXPECT_TRUE(b.Matches(a));
    EXPECT_FALSE(b.Empty());
    b.Clear();
    EXPECT_TRUE(b.Empty());
}

TEST(GPOSValue, ProjectRecordIsFourLittleEndianWords)
{
    TMemoryStream s;
    // In the stream -2 is feff, 300 is 2c01 and -32768 is 0080, low byte first.
    TOTGPOSValue(1, -2, 300, -32768).SaveToStreamZX14(s);
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("0100feff2c010080"));
    s.Seek(0, soBeginning);
    TOTGPOSValue read;
    read.LoadFromStreamZX14(s);
    EXPECT_TRUE(read.Matches(TOTGPOSValue(1, -2, 300, -32768)));

    // Four of the eight bytes are there, so two complete fields do not make a record.
    TMemoryStream shortRecord(QByteArray::fromHex("01000200"));
    EXPECT_THROW(read.LoadFromStreamZX14(shortRecord), EReadError);
}

TEST(GPOSValue, FieldClampKeepsTheNearestEnd)
{
    // A plain cast to 16 bits would turn 40000 into -25536 and reverse the direction of the
    // adjustment.
    EXPECT_EQ(ClampToValueField(40000), 32767);
    EXPECT_EQ(ClampToValueField(-40000), -32768);
    EXPECT_EQ(ClampToValueField(-123), -123);
}

} // namespace
} // namespace vellumite
