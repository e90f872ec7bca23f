/*
 * Tests the head and hhea tables against bytes written out in hex and against the metrics they
 * exchange with a font. Loading keeps the values as read, while saving head puts fixed values into
 * certain fields. MetricsExport moves font metrics and calculated bounds into a table, limiting
 * them to the width of the field, and the import functions carry values back. The small structs
 * supply just the fields these templates use, and a guard holds the clock still so that dates can
 * be compared.
 */
#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "tables/hex_bytes.h"
#include "tables/table_head.h"

namespace vellumite {
namespace {

// The least of a master's metrics that hhea reads and writes.
struct THeadHheaMetricsStub {
    int32_t f_hcrs = 0, f_hcrn = 0, f_hcof = 0;
};
struct THeadHheaExtendedStub {
    int32_t fAscender = 0, fDescender = 0, fLineGap = 0;
};
// The selection flags are what head turns into its MacStyle.
struct THeadHheaInstanceStub {
    int32_t fSelection = 0;
};

// Sets a fixed time for one scope. The destructor clears it with an empty function, so it does not
// leak into later tests even when an ASSERT leaves the test early.
class ClockGuard {
public:
    explicit ClockGuard(TDateTime t) { SetClock([t] { return t; }); }
    ~ClockGuard() { SetClock({}); }
};

TEST(TableHead, NewTableWritesTheDefaults)
{
    // Has to come before the table is made and saved, since both dates are taken from the clock.
    const ClockGuard clock(EncodeDateTime(2020, 1, 2, 3, 4, 5, 0));
    TTableHead head;
    const QByteArray b = head.SavedBytes();
    ASSERT_EQ(b.size(), 54);
    // Version and revision 1.0, a zero checksum adjustment, the magic number, flags 3 and 0x0800 =
    // 2048 units per em.
    EXPECT_EQ(b.left(20), Hex("0001000000010000000000005F0F3CF500030800"));
    const int64_t created = DateTimeToLongDateTime(LocalTimeToUTC(EncodeDateTime(2020, 1, 2, 3, 4, 5, 0)));
    EXPECT_EQ(head.Created, created);
    EXPECT_EQ(head.Modified, created);
    QByteArray dates;
    // Writes the 64-bit date with its highest byte first, as the table stores it.
    for (int i = 7; i >= 0; --i) dates.append(static_cast<char>(created >> (8 * i)));
    EXPECT_EQ(b.mid(20, 16), dates + dates);
    // After the dates at 20 and 28 come an empty box, MacStyle 0, a smallest size of 7 and
    // direction hint 2, then two zero formats.
    EXPECT_EQ(b.mid(36), Hex("0000000000000000" "0000" "0007" "0002" "0000" "0000"));
}

// The values read stay visible in memory, version 2.0 and direction -1 among them. Saving replaces
// the version, the magic number, the direction hint and the last field; the rest, checksum
// adjustment included, passes through.
TEST(TableHead, FixedValuesAreRewrittenOthersKept)
{
    TTableHead head;
    QByteArray in = Hex("00020000" "00018000" "12345678" "00000000" "000B" "03E8"
                        "0000000011111111" "0000000022222222" "FFF6FFEC03E80320" "0005" "0009" "FFFF" "0001" "0003");
    head.LoadFromBytes(in);
    EXPECT_EQ(head.Version().Raw(), 0x00020000u);
    EXPECT_EQ(head.FontDirectionHint(), -1);
    const QByteArray out = head.SavedBytes();
    // Starts from the input and patches four places, so a change anywhere else in the 54 bytes
    // fails the comparison.
    QByteArray expected = in;
    expected.replace(0, 4, Hex("00010000"));
    expected.replace(12, 4, Hex("5F0F3CF5"));
    expected.replace(48, 2, Hex("0002"));
    expected.replace(52, 2, Hex("0000"));
    EXPECT_EQ(out.toHex(), expected.toHex());
    EXPECT_EQ(head.xMin, -10);
    EXPECT_EQ(head.yMax, 800);
    EXPECT_EQ(head.IndexToLocFormat, 1);
    EXPECT_EQ(head.CheckSumAdjustment(), 0x12345678u);
}

TEST(TableHead, ShortTableIsAnErrorNamingIt)
{
    TTableHead head;
    try {
        head.LoadFromBytes(QByteArray(53, '\0'));
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "The head table is too short: 53 bytes, 54 needed");
    }
}

TEST(TableHead, MetricsExport)
{
    TTableHead head;
    TGlobalMetrics gm;
    gm.fFontRevision = 0x00028000;
    gm.fUnitsPerEm = 1000;
    gm.fCreated = 111;
    gm.fModified = 222;
    gm.fFlags = 0x1000B;  // only the low 16 bits are kept
    TCalculatedProperties cp;
    // Two sides exceed 16 bits and two end in a half, to show the limiting and the rounding
    // separately.
    cp.BoundingBoxInfo.BoundingBox = {-40000.0, -12.5, 70000.0, 13.5};
    struct Case { int32_t ppem; int32_t selection; uint16_t lowest; uint16_t macStyle; };
    // Sizes below 7 are raised to 7. The style bits change places: selection 0x21 is bold (0x20)
    // and italic (1), giving 1 + 2 = 3, while 0x0A is outlined (8) and underscored (2), giving 8 +
    // 4 = 12. Regular, 0x40, sets nothing.
    for (const Case& c : {Case{3, 0x21, 7, 3}, Case{9, 0x40, 9, 0}, Case{7, 0x0A, 7, 12}, Case{7, 0x02, 7, 4}}) {
        gm.fLowestRecPPEM = c.ppem;
        head.MetricsExport(gm, THeadHheaInstanceStub{c.selection}, cp);
        EXPECT_EQ(head.LowestRecPPEM, c.lowest);
        EXPECT_EQ(head.MacStyle, c.macStyle) << c.selection;
    }
    EXPECT_EQ(head.FontRevision().Raw(), 0x00028000u);
    EXPECT_EQ(head.UnitsPerEm(), 1000);
    EXPECT_EQ(head.Flags(), 0x000B);
    EXPECT_EQ(head.Created, 111);
    EXPECT_EQ(head.Modified, 222);
    EXPECT_EQ(head.xMin, -32768);
    EXPECT_EQ(head.yMin, -12);  // halves to even
    EXPECT_EQ(head.xMax, 32767);
    EXPECT_EQ(head.yMax, 14);

    TGlobalMetrics back;
    head.GlobalMetricsImport(back);
    EXPECT_EQ(back.fFontRevision, 0x00028000);
    EXPECT_EQ(back.fUnitsPerEm, 1000);
    // The bit above 16 was lost in the export, so it does not come back.
    EXPECT_EQ(back.fFlags, 0x000B);
    // Left by the last of the cases above.
    EXPECT_EQ(back.fLowestRecPPEM, 7);
    EXPECT_EQ(back.fCreated, 111);
}

TEST(TableHhea, NewTableWritesTheDefaults)
{
    TTableHhea hhea;
    // 0x073E is 1854 and 0xFE4E is -434. A caret slope of 1 over 0 stands for an upright caret.
    EXPECT_EQ(hhea.SavedBytes().toHex(),
              Hex("00010000" "073E" "FE4E" "0043" "0000" "0000" "0000" "0000" "0001" "0000" "0000"
                  "0000000000000000" "0000" "0000").toHex());
}

TEST(TableHhea, RoundTripAndExport)
{
    // The reserved words and the format are non-zero here, because hhea writes them back as read,
    // where head would put fixed values.
    const QByteArray in = Hex("00010000" "0700" "FE00" "0010" "1000" "FFF0" "FFE0" "0FF0" "0005" "0002" "0001"
                              "0001000200030004" "0005" "0123");
    TTableHhea hhea;
    hhea.LoadFromBytes(in);
    EXPECT_EQ(hhea.SavedBytes().toHex(), in.toHex());
    EXPECT_EQ(hhea.NumberOfHMetrics, 0x123);
    EXPECT_EQ(hhea.FReserved3, 3);
    EXPECT_EQ(hhea.MinRightSideBearing, -32);

    THeadHheaMetricsStub vm{7, 2, -1};
    THeadHheaExtendedStub ext{900, -200, 50};
    TCalculatedProperties cp;
    cp.AdvanceWidthMax = 70000;
    cp.MinLeftSideBearing = -40000;
    cp.MinRightSideBearing = 5;
    cp.MaxXExtent = 40000;
    hhea.MetricsExport(TGlobalMetrics(), vm, ext, cp, 0);
    // The width is unsigned and stops at 65535; the signed bearings and the extent stop at -32768
    // and 32767.
    EXPECT_EQ(hhea.AdvanceWidthMax, 65535);
    EXPECT_EQ(hhea.MinLeftSideBearing, -32768);
    EXPECT_EQ(hhea.xMaxExtent, 32767);
    // Combined with OR, the five fields give 0 just when none has a bit set. The load had left 1,
    // 2, 3, 4 and 5 in them.
    EXPECT_EQ(hhea.FReserved1 | hhea.FReserved2 | hhea.FReserved3 | hhea.FReserved4 | hhea.FMetricDataFormat, 0);
    EXPECT_EQ(hhea.NumberOfHMetrics, 0);
    EXPECT_EQ(hhea.Ascender, 900);
    EXPECT_EQ(hhea.Descender, -200);
    EXPECT_EQ(hhea.LineGap, 50);
    EXPECT_EQ(hhea.CaretSlopeRise, 7);
    EXPECT_EQ(hhea.CaretSlopeRun, 2);
    EXPECT_EQ(hhea.CaretOffset, -1);
    cp.AdvanceWidthMax = -5;
    hhea.MetricsExport(TGlobalMetrics(), vm, ext, cp, 0);
    // A negative width is raised to 0 and does not wrap round to a large unsigned number.
    EXPECT_EQ(hhea.AdvanceWidthMax, 0);

    THeadHheaMetricsStub vm2;
    THeadHheaExtendedStub ext2;
    // The reverse direction, into fresh structs, so the values can have come from the table alone.
    hhea.VariationMetricsImport(vm2, ext2);
    EXPECT_EQ(ext2.fDescender, -200);
    EXPECT_EQ(vm2.f_hcof, -1);
}

TEST(TableHeadHhea, ForeignTagsAreRefused)
{
    EXPECT_THROW(TTableHead(TTag("hhea")), FontException);
    EXPECT_THROW(TTableHhea(TTag("head")), FontException);
    EXPECT_THROW(TTableHhea(TTag("HHEA")), FontException);
}

} // namespace
} // namespace vellumite
