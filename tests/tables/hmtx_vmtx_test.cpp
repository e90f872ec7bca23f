/*
 * Checks the horizontal and vertical metrics tables and the vhea header against literal bytes. The
 * count of long metrics and the glyph count are not in the hmtx or vmtx bytes, so both must be set
 * before LoadFromBytes can split the data into long entries and bare bearings. Going the other
 * way, the tests add metrics first and let the table work out the count. Failures surface as
 * FontException, in several places with the exact message pinned.
 */
#include <gtest/gtest.h>

#include "tables/hex_bytes.h"
#include "tables/table_hmtx.h"

namespace vellumite {
namespace {

TEST(TableHmtx, LongMetricCount)
{
    struct Case { std::vector<int> advances; uint16_t count; };
    // A trailing run of equal advances needs one long metric, since later glyphs repeat the last
    // advance: 5, 7, 7, 7 gives 2. With two or more glyphs the expected count does not drop below
    // 2, so 7, 7, 7, 7 also gives 2 and not 1. In 7, 5, 7, 7 the leading 7 is not part of the run,
    // hence 3.
    for (const Case& c : {Case{{}, 0}, Case{{7}, 1}, Case{{7, 7}, 2}, Case{{5, 7, 7, 7}, 2}, Case{{5, 6, 7, 7}, 3},
                          Case{{5, 6, 7, 8}, 4}, Case{{7, 7, 7, 7}, 2}, Case{{7, 5, 7, 7}, 3}}) {
        TTableHmtx h;
        TTableVmtx v;
        for (int a : c.advances) {
            h.AddHorizontalMetrics(0, a);
            v.AddVerticalMetrics(0, a);
        }
        EXPECT_EQ(h.CalculatedNumberOfHMetrics(), c.count) << c.advances.size();
        EXPECT_EQ(v.CalculatedNumberOfVMetrics(), c.count);
        h.UpdateNumberOfHMetrics();
        EXPECT_EQ(h.numberOfHMetrics(), c.count);
    }
}

TEST(TableHmtx, SavedBytes)
{
    TTableHmtx h;
    h.AddHorizontalMetrics(10, 500);
    h.AddHorizontalMetrics(-20, 600);
    h.AddHorizontalMetrics(30, 600);
    // 01F4 is 500 and 0258 is 600; the third glyph shares the 600, so just its bearing 001E (30)
    // follows. UpdateNumberOfHMetrics was not called, so saving has to arrive at the count of 2
    // without it.
    EXPECT_EQ(h.SavedBytes().toHex(), Hex("01F4000A" "0258FFEC" "001E").toHex());
    TTableHmtx same;
    for (int i = 0; i < 3; ++i) same.AddHorizontalMetrics(i, 1000);
    EXPECT_EQ(same.SavedBytes().toHex(), Hex("03E80000" "03E80001" "0002").toHex());
    TTableHmtx empty;
    EXPECT_EQ(empty.SavedBytes().size(), 0);
}

TEST(TableHmtx, Loading)
{
    TTableHmtx h;
    h.InitializeNumGlyphs(3);
    h.SetnumberOfHMetrics(1);
    // One long metric and two bare bearings take 4 + 2 * 2 = 8 bytes. The single advance 03E8
    // (1000) must come back for all three glyphs.
    h.LoadFromBytes(Hex("03E8000A" "0014" "001E"));
    ASSERT_EQ(h.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h.GetHorizontalMetricsWidth(i), 1000);
        EXPECT_EQ(h.GetHorizontalMetricsLeftSide(i), 10 * (i + 1));
    }
    // More long metrics than glyphs: only numGlyphs are read.
    h.SetnumberOfHMetrics(9);
    h.InitializeNumGlyphs(2);
    h.LoadFromBytes(Hex("0001FFFF" "0002FFFE"));
    EXPECT_EQ(h.GetHorizontalMetricsWidth(1), 2);
    EXPECT_EQ(h.GetHorizontalMetricsLeftSide(1), -2);

    h.InitializeNumGlyphs(0);
    h.SetnumberOfHMetrics(0);
    h.LoadFromBytes(QByteArray());
    EXPECT_EQ(h.Count(), 0);
    // The count of long metrics is still 0 here, which leaves five glyphs with no advance to
    // repeat. The 20 bytes would suit five long metrics, so the error comes from the zero count
    // and not from the length.
    h.InitializeNumGlyphs(5);
    try {
        h.LoadFromBytes(QByteArray(20, '\0'));
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "hmtx numberOfHMetrics is zero while numGlyphs>0 !!");
    }
    EXPECT_EQ(h.Count(), 0);
    h.SetnumberOfHMetrics(2);
    try {
        h.LoadFromBytes(QByteArray(13, '\0'));  // 4 * 2 + 2 * 3 = 14 needed
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "The hmtx table is too short: 13 bytes, 14 needed");
    }

    TTableVmtx v;
    v.InitializeNumGlyphs(1);
    // The same four bytes fail while the count of long metrics has not been set and load once it
    // is 1.
    EXPECT_THROW(v.LoadFromBytes(Hex("00010002")), FontException);
    v.SetNumOfLongVerMetrics(1);
    v.LoadFromBytes(Hex("00010002"));
    EXPECT_EQ(v.GetVerticalMetricsHeight(0), 1);
    EXPECT_EQ(v.GetVerticalMetricsTopSide(0), 2);
}

TEST(TableHmtx, AccessorsAndAverages)
{
    TTableHmtx h;
    for (int a : {0, 500, 700}) h.AddHorizontalMetrics(0, a);
    // Version 3 averages the non-zero advances, (500 + 700) / 2 = 600; the older rule divides by
    // all three glyphs, 1200 / 3 = 400.
    EXPECT_EQ(h.CalculatedAvgCharWidthVersion3(), 600);
    EXPECT_EQ(h.CalculatedAvgCharWidthVersion012(), 400);
    // Widths and bearings treat out-of-range input differently: a negative width becomes 0, while
    // a bearing keeps its low 16 bits, so 0x18000 turns into 0x8000, which is -32768.
    h.SetHorizontalMetricsWidth(0, -3);
    EXPECT_EQ(h.GetHorizontalMetricsWidth(0), 0);
    h.SetHorizontalMetricsLeftSide(0, 0x18000);
    EXPECT_EQ(h.GetHorizontalMetricsLeftSide(0), -32768);
    try {
        h.GetHorizontalMetricsWidth(3);
        ADD_FAILURE();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "GetHorizontalMetricsWidth");
    }
    EXPECT_THROW(h.GetHorizontalMetricsLeftSide(-1), FontException);
    // Insert and Delete adjust the glyph count along with the entries, so it is first brought in
    // line with the three metrics added. Inserting at 1 moves 500 to index 2 and 700 to index 3,
    // and the swap then brings 700 to the front.
    h.InitializeNumGlyphs(3);
    h.Insert(1);
    EXPECT_EQ(h.NumGlyphs(), 4);
    EXPECT_EQ(h.GetHorizontalMetricsWidth(2), 500);
    h.Swap(0, 3);
    EXPECT_EQ(h.GetHorizontalMetricsWidth(0), 700);
    h.Delete(0);
    EXPECT_EQ(h.NumGlyphs(), 3);
    EXPECT_EQ(h.Count(), 3);

    // With no non-zero advance, or no entries at all, the divisor would be 0; the average is
    // expected to be 0 instead.
    TTableHmtx zeros;
    zeros.AddHorizontalMetrics(0, 0);
    zeros.AddHorizontalMetrics(0, 0);
    EXPECT_EQ(zeros.CalculatedAvgCharWidthVersion3(), 0);
    EXPECT_EQ(zeros.CalculatedAvgCharWidthVersion012(), 0);
    EXPECT_EQ(TTableHmtx().CalculatedAvgCharWidthVersion012(), 0);
}

// Carries the six vertical values by the member names that MetricsExport and
// VariationMetricsImport use, so renaming a member here breaks the build.
struct TVerticalStub {
    int32_t f_vasc = 0, f_vdsc = 0, f_vlgp = 0, f_vcrs = 0, f_vcrn = 0, f_vcof = 0;
};

TEST(TableVhea, DefaultsRoundTripAndExport)
{
    TTableVhea vhea;
    EXPECT_EQ(vhea.SavedBytes().toHex(),
              Hex("00011000" "073E" "FE4E" "0043" "0000" "0000" "0000" "0000" "0001" "0000" "0000"
                  "0000000000000000" "0000" "0000").toHex());
    const QByteArray in = Hex("00010000" "0400" "FC00" "0000" "0800" "FFFB" "0006" "0700" "0000" "0001" "0002"
                              "0009000800070006" "0001" "0042");
    vhea.LoadFromBytes(in);
    EXPECT_EQ(vhea.SavedBytes().toHex(), in.toHex());
    EXPECT_EQ(vhea.NumOfLongVerMetrics, 0x42);
    EXPECT_EQ(vhea.Reserved1(), 9);
    EXPECT_EQ(vhea.MetricDataFormat(), 1);

    TCalculatedProperties cp;
    // Both values lie outside their 16-bit fields and must be clamped to the nearest limit. Plain
    // truncation would turn 99999 into 34463.
    cp.AdvanceHeightMax = 99999;
    cp.MinTopSideBearing = -99999;
    cp.MinBottomSideBearing = 3;
    cp.MaxYExtent = 4;
    vhea.MetricsExport(TVerticalStub{500, -500, 10, 0, 1, 2}, cp);
    EXPECT_EQ(vhea.advanceHeightMax, 65535);
    EXPECT_EQ(vhea.minTopSideBearing, -32768);
    EXPECT_EQ(vhea.VertTypoDescender, -500);
    EXPECT_EQ(vhea.CaretSlopeRun, 1);
    EXPECT_EQ(vhea.NumOfLongVerMetrics, 0x42);  // left for the exporter
    EXPECT_EQ(vhea.Reserved1(), 9);
    TVerticalStub back;
    vhea.VariationMetricsImport(back);
    EXPECT_EQ(back.f_vasc, 500);
    EXPECT_EQ(back.f_vcof, 2);
    EXPECT_THROW(TTableVhea(TTag("vmtx")), FontException);
    EXPECT_THROW(TTableVmtx(TTag("hmtx")), FontException);
    EXPECT_THROW(TTableHmtx(TTag("vmtx")), FontException);
}

} // namespace
} // namespace vellumite
