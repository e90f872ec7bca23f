/*
 * Checks how a set of interpolated font metrics is filled, read back and stored. Values enter by
 * four-letter tag, by setter or from a project stream, and the tests compare them through getters,
 * tag lookups and public fields, so all these routes must agree on one table of 38 entries. Stream
 * tests build the bytes by hand and therefore fix the file layout. The rest covers a smaller
 * fixed-size record, the design-space position that a set carries through axis edits, and the
 * comparison of outer and inner delta-set indexes.
 */
#include <gtest/gtest.h>

#include "designspace/variation_metrics.h"
#include "fontdata/stream_helper.h"
#include "record_bytes.h"

namespace vellumite {
namespace {

using namespace testbytes;

TEST(VariationMetrics, ANewSetHasAnUprightCaretAndClearZeroesIt)
{
    TVariationMetricsInterpolated m(TVarTuple{});
    EXPECT_EQ(m.CaretSlopeRise(), 1);
    EXPECT_EQ(m.VertCaretSlopeRise(), 1);
    EXPECT_EQ(m.CaretSlopeRun(), 0);
    m.Clear();
    EXPECT_EQ(m.CaretSlopeRise(), 0);
    EXPECT_EQ(m.VertCaretSlopeRise(), 0);
}

TEST(VariationMetrics, EveryTagReachesItsOwnField)
{
    // Each field gets a distinct value through its tag; a swapped table entry would
    // show up as a wrong property.
    TVariationMetricsInterpolated m(TVarTuple{});
    // Brings the two caret rises from 1 to 0, so that a starting value cannot shift the expected
    // 1008 and 1011.
    m.Clear();
    for (int i = 0; i < TVariationMetrics::kValueCount; ++i)
        m.ProcessDelta(TVariationMetrics::TagOf(i), 1000 + i);
    // The getters stand in tag table order: entry i must be the property behind TagOf(i), so a new
    // tag needs its getter at the same place.
    const int32_t properties[] = {
        m.TypoAscender(),       m.TypoDescender(),     m.TypoLineGap(),        m.WinAscent(),
        m.WinDescent(),         m.VertTypoAscender(),  m.VertTypoDescender(),  m.VertTypoLineGap(),
        m.CaretSlopeRise(),     m.CaretSlopeRun(),     m.CaretOffset(),        m.VertCaretSlopeRise(),
        m.VertCaretSlopeRun(),  m.VertCaretOffset(),   m.xHeight(),            m.CapHeight(),
        m.SubscriptXSize(),     m.SubscriptYSize(),    m.SubscriptXOffset(),   m.SubscriptYOffset(),
        m.SuperscriptXSize(),   m.SuperscriptYSize(),  m.SuperscriptXOffset(), m.SuperscriptYOffset(),
        m.StrikeoutSize(),      m.StrikeoutPosition(), m.UnderlineThickness(), m.UnderlinePosition()};
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(properties[i], 1000 + i) << i;
    // The gasp slots take the last ten indexes, 28 to 37, so slot 9 holds 1037.
    for (int g = 0; g < 10; ++g)
        EXPECT_EQ(m.GetGasp(g), 1028 + g);
    EXPECT_EQ(m.Value(TTag("xhgt")), 1014);
    EXPECT_EQ(m.f_hcla, 1003);
    EXPECT_EQ(m.f_gsp9, 1037);
    EXPECT_EQ(TVariationMetrics::TagOf(0), TTag("hasc"));
    EXPECT_EQ(TVariationMetrics::TagOf(37), TTag("gsp9"));
}

TEST(VariationMetrics, UnknownTagsAndGaspIndexesAreIgnored)
{
    TVariationMetricsInterpolated m(TVarTuple{});
    // An untouched set is the reference because a new set is not all zero: its two rises are 1.
    TVariationMetricsInterpolated before(TVarTuple{});
    EXPECT_EQ(m.Value(TTag("wght")), 0);
    // A tag cut to three letters must not match the entry it begins, "hcrs".
    EXPECT_EQ(m.Value(TTag("hcr")), 0);
    m.ProcessDelta(TTag("hasx"), 5);
    m.SetGasp(10, 7);
    m.SetGasp(-1, 7);
    EXPECT_EQ(m.GetGasp(10), 0);
    EXPECT_EQ(m.GetGasp(-1), 0);
    for (int i = 0; i < TVariationMetrics::kValueCount; ++i)
        EXPECT_EQ(m.Value(TVariationMetrics::TagOf(i)), before.Value(TVariationMetrics::TagOf(i)));
    // The value must come back whole; kept as a signed 16-bit number it would read -1.
    m.SetGasp(9, 65535);
    EXPECT_EQ(m.f_gsp9, 65535);
}

TEST(VariationMetrics, RecordHoldsThirtyEightTaggedEntries)
{
    TVariationMetricsInterpolated m(TVarTuple{});
    m.SetTypoAscender(800);
    m.SetTypoDescender(-200);
    m.SetGasp(0, 8);
    TMemoryStream s;
    m.SaveToProjectStream(s);
    const QByteArray b = s.Bytes();
    ASSERT_EQ(b.size(), 4 + 38 * 8);
    EXPECT_EQ(b.left(4), LE32(38));
    EXPECT_EQ(b.mid(4, 8), QByteArray("hasc") + LE32(800));
    EXPECT_EQ(b.mid(12, 8), QByteArray("hdsc") + LE32(-200));
    // Entry 8 was not set by this test, so the 1 shows that constructor defaults are written too.
    EXPECT_EQ(b.mid(4 + 8 * 8, 8), QByteArray("hcrs") + LE32(1));
    EXPECT_EQ(b.mid(4 + 28 * 8, 8), QByteArray("gsp0") + LE32(8));
    TVariationMetricsInterpolated back(TVarTuple{});
    // Saving leaves the position behind the record, so it must go back to the start before
    // reading.
    s.SetPosition(0);
    back.LoadFromProjectStream(s);
    for (int i = 0; i < TVariationMetrics::kValueCount; ++i)
        EXPECT_EQ(back.Value(TVariationMetrics::TagOf(i)), m.Value(TVariationMetrics::TagOf(i)));
}

TEST(VariationMetrics, ReadingSumsRepeatedTagsAndLeavesMissingOnesZero)
{
    // The unknown "zzzz" entry must be read past in full, or the second "hasc" would be
    // misaligned; 700 + 50 gives 750.
    TMemoryStream s(LE32(3) + QByteArray("hasc") + LE32(700) + QByteArray("zzzz") + LE32(9) + QByteArray("hasc") +
                    LE32(50));
    TVariationMetricsInterpolated m(TVarTuple{});
    m.LoadFromProjectStream(s);
    EXPECT_EQ(m.TypoAscender(), 750);
    // Loading starts from zero, not from the constructor's 1.
    EXPECT_EQ(m.CaretSlopeRise(), 0);
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(VariationMetrics, ACountBeyondTheDataIsRefused)
{
    TMemoryStream s(LE32(1000) + QByteArray("hasc") + LE32(700));
    TVariationMetricsInterpolated m(TVarTuple{});
    EXPECT_THROW(m.LoadFromProjectStream(s), EReadError);
}

TEST(MetricsExtended, RecordIsTwentyBytes)
{
    TVariationMetricsExInterpolated e(TVarTuple{});
    e.SetAscender(900);
    e.SetDescender(-250);
    e.SetLineGap(30);
    e.SetItalicAngle(-11.5);
    TMemoryStream s;
    e.SaveToProjectStream(s);
    // Three 4-byte integers and an 8-byte double make 20 bytes, with neither count nor tags in
    // front.
    EXPECT_EQ(s.Bytes(), LE32(900) + LE32(-250) + LE32(30) + LEDouble(-11.5));
    s.SetPosition(0);
    TVariationMetricsExInterpolated back(TVarTuple{});
    back.LoadFromProjectStream(s);
    EXPECT_EQ(back.Descender(), -250);
    EXPECT_EQ(back.ItalicAngle(), -11.5);
    TVariationMetricsExInterpolated copy(TVarTuple{});
    copy.Assign(back);
    EXPECT_EQ(copy.LineGap(), 30);
}

TEST(VariationMetrics, AnInterpolatedSetKeepsItsOwnTuple)
{
    TVarTuple t{0.25, -0.5};
    TVariationMetricsInterpolated m(t);
    TVariationMetricsExInterpolated e(t);
    t.SetItem(0, 1);
    EXPECT_EQ(m.Tuple()[0], 0.25);
    EXPECT_EQ(e.Tuple()[0], 0.25);
    EXPECT_EQ(m.LayerType(), ltInterpolated);
    EXPECT_FALSE(m.IsMaster());
    // A set that is no master follows axis edits itself.
    m.AddVariationAxis(0);
    // The new axis enters at 0 and pushes the others back: (0, 0.25, -0.5). The move then gives
    // (0.25, -0.5, 0), and the deletion removes that last 0.
    EXPECT_EQ(m.Tuple().Count(), 3);
    EXPECT_EQ(m.Tuple()[0], 0);
    m.MoveVariationAxis(0, 2);
    EXPECT_EQ(m.Tuple()[2], 0);
    EXPECT_EQ(m.Tuple()[0], 0.25);
    m.DeleteVariationAxis(2);
    EXPECT_EQ(m.Tuple().Count(), 2);
}

TEST(VarValueRecord, AssignAndEqualIndexes)
{
    TVarValueRecord a, b;
    a.deltaSetOuterIndex = 2;
    a.deltaSetInnerIndex = 7;
    EXPECT_FALSE(a.EqualIndexes(b));
    b.Assign(a);
    EXPECT_TRUE(a.EqualIndexes(b));
    // The outer index still matches at 2, so a difference in the inner one alone must break
    // equality.
    b.deltaSetInnerIndex = 8;
    EXPECT_FALSE(a.EqualIndexes(b));
}

} // namespace
} // namespace vellumite
