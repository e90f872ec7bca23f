/*
 * Checks how an axis reads and writes its avar segment map, the list of normalized input and
 * output pairs that bends the axis scale. Loading turns 2.14 pairs into user-scale points in
 * AxisValueMaps, dropping bad pairs or the whole map; saving normalizes the points again and
 * writes a count with its pairs. The tests build the bytes by hand, compare points or bytes, and
 * finally let fontTools read the result as an independent check.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "designspace/variation_axes.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "support/python_reference.h"
#include "record_bytes.h"

namespace vellumite {
namespace {

using namespace testbytes;

// Builds one axis's map as stored: a 16-bit pair count, then four bytes a pair, input before
// output. Three pairs therefore take 2 + 3 * 4 = 14 bytes.
QByteArray SegmentMap(std::initializer_list<std::pair<double, double>> pairs)
{
    QByteArray b = BE16(static_cast<int32_t>(pairs.size()));
    for (const auto& p : pairs)
        b += F2(p.first) + F2(p.second);
    return b;
}

// The two sides of the default differ in length, 300 below and 500 above, so -0.5 stands for 250
// and 0.5 for 650. The expected values below rest on these numbers.
std::unique_ptr<TVariationAxis> WeightAxis()
{
    auto a = std::make_unique<TVariationAxis>();
    a->minValue = 100;
    a->defaultValue = 400;
    a->maxValue = 900;
    return a;
}

TEST(AvarSegmentMap, TheThreeFixedPairsAloneAreTheIdentity)
{
    auto owned = WeightAxis();
    TVariationAxis& a = *owned;
    // The trailing text shows that loading stops right after the last pair, at 14, where the next
    // axis's map would begin in a whole table.
    TMemoryStream s(SegmentMap({{-1, -1}, {0, 0}, {1, 1}}) + "tail");
    a.LoadValueMapsFromStream(s);
    EXPECT_EQ(a.AxisValueMaps.Count(), 0);
    EXPECT_EQ(s.Position(), 14);
}

TEST(AvarSegmentMap, PairsThatDoNotIncreaseAreSkipped)
{
    auto owned = WeightAxis();
    TVariationAxis& a = *owned;
    // The second pair at input -0.5 is dropped and the first one wins. Its bytes are still
    // consumed, so the stream ends up at its end.
    TMemoryStream s(SegmentMap({{-1, -1}, {-0.5, -0.5}, {-0.5, -0.4}, {0, 0}, {1, 1}}));
    a.LoadValueMapsFromStream(s);
    EXPECT_EQ(a.MappingsString(), "100 100, 250 250, 400 400, 900 900");
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(AvarSegmentMap, ADecreasingOutputIsSkipped)
{
    auto owned = WeightAxis();
    TVariationAxis& a = *owned;
    // The pair at -0.25 goes back from output -0.25 to -0.5 and is dropped. The others are scaled
    // by side: -0.25 becomes 400 - 75 = 325, and 0.75 becomes 400 + 375 = 775.
    TMemoryStream s(SegmentMap({{-1, -1}, {-0.5, -0.25}, {-0.25, -0.5}, {0, 0}, {0.5, 0.75}, {1, 1}}));
    a.LoadValueMapsFromStream(s);
    EXPECT_EQ(a.MappingsString(), "100 100, 250 325, 400 400, 650 775, 900 900");
}

TEST(AvarSegmentMap, AnEqualOutputStaysRaisedByTwoTenThousandths)
{
    auto owned = WeightAxis();
    TVariationAxis& a = *owned;
    TMemoryStream s(SegmentMap({{-1, -1}, {-0.5, -0.5}, {-0.25, -0.5}, {0, 0}, {1, 1}}));
    a.LoadValueMapsFromStream(s);
    ASSERT_EQ(a.AxisValueMaps.Count(), 5);
    EXPECT_DOUBLE_EQ(a.AxisValueMaps[1].toCoordinate, 250);
    EXPECT_DOUBLE_EQ(a.AxisValueMaps[2].fromCoordinate, 325);
    // Both outputs are -0.5, that is 250; the later one is kept but lifted by 0.0002, so the
    // outputs still increase strictly.
    EXPECT_DOUBLE_EQ(a.AxisValueMaps[2].toCoordinate, 250.0002);
}

TEST(AvarSegmentMap, AMapWithoutItsFixedPairsIsDropped)
{
    // Each map breaks one requirement: the first input is not -1, the default's input is not 0,
    // the last input is not 1, the end pair is absent, or there are no pairs at all.
    const QByteArray maps[] = {
        SegmentMap({{-0.9, -1}, {-0.5, -0.2}, {0, 0}, {1, 1}}),
        SegmentMap({{-1, -1}, {-0.5, -0.2}, {0.1, 0}, {1, 1}}),
        SegmentMap({{-1, -1}, {-0.5, -0.2}, {0, 0}, {0.9, 1}}),
        SegmentMap({{-1, -1}, {-0.5, -0.2}, {0, 0}}),
        SegmentMap({}),
    };
    for (const QByteArray& m : maps) {
        auto owned = WeightAxis();
    TVariationAxis& a = *owned;
        // A point set beforehand proves that loading a rejected map also clears what the axis
        // held.
        a.AddMap(1, 2);
        TMemoryStream s(m);
        a.LoadValueMapsFromStream(s);
        EXPECT_EQ(a.AxisValueMaps.Count(), 0) << m.toHex().constData();
        EXPECT_EQ(s.Position(), s.Size());
    }
}

TEST(AvarSegmentMap, ACountBeyondTheDataReadsNothingAndNeverRaises)
{
    auto owned = WeightAxis();
    TVariationAxis& a = *owned;
    QByteArray b = SegmentMap({{-1, -1}, {-0.5, -0.2}, {0, 0}, {1, 1}});
    // Changes the low byte of the big-endian count from 4 to 9, which asks for 36 bytes of pairs
    // where 16 follow.
    b[1] = 9;
    TMemoryStream s(b);
    EXPECT_NO_THROW(a.LoadValueMapsFromStream(s));
    EXPECT_EQ(a.AxisValueMaps.Count(), 0);
    EXPECT_EQ(s.Position(), s.Size());
    // One byte is too short even for the count.
    TMemoryStream empty(QByteArray(1, '\0'));
    EXPECT_NO_THROW(a.LoadValueMapsFromStream(empty));
}

TEST(AvarSegmentMap, WritesZeroForAxesWithoutUsableMaps)
{
    auto twoOwned = WeightAxis();
    TVariationAxis& twoPoints = *twoOwned;
    // Neither axis has a point at its default of 400: the first has only the ends, the second has
    // three points but passes over it. Both are written as a bare zero count, which means no
    // mapping.
    twoPoints.AddMap(100, 120);
    twoPoints.AddMap(900, 900);
    auto noOwned = WeightAxis();
    TVariationAxis& noDefault = *noOwned;
    noDefault.AddMap(100, 100);
    noDefault.AddMap(300, 250);
    noDefault.AddMap(900, 900);
    for (const TVariationAxis* a : {&twoPoints, &noDefault}) {
        TMemoryStream s;
        a->SaveValueMapsToStream(s);
        EXPECT_EQ(s.Bytes(), BE16(0));
    }
}

TEST(AvarSegmentMap, WritesNormalizedPairsBetweenTheFixedEnds)
{
    auto owned = WeightAxis();
    TVariationAxis& a = *owned;
    a.AddMap(100, 100);
    a.AddMap(250, 200);
    a.AddMap(400, 380);
    a.AddMap(650, 700);
    a.AddMap(900, 900);
    TMemoryStream s;
    // Four bytes ahead of the map show that saving appends at the current position and leaves
    // earlier data alone.
    TStreamByteWriter(s).U32(0xAABBCCDD, "value");
    a.SaveValueMapsToStream(s);
    // Outputs are normalized against the design range 100 .. 380 .. 900.
    QByteArray rounded = QByteArray::fromHex("AABBCCDD") + BE16(5) + F2(-1) + F2(-1) + F2(-0.5) +
                         BE16(static_cast<int16_t>(DoubleToF2Dot14(-180.0 / 280))) + F2(0) + F2(0) + F2(0.5) +
                         BE16(static_cast<int16_t>(DoubleToF2Dot14(320.0 / 520))) + F2(1) + F2(1);
    // Inputs use the axis range and outputs the design range: 250 gives -0.5, while its output 200
    // gives (200 - 380) / (380 - 100) = -180 / 280.
    EXPECT_EQ(s.Bytes(), rounded);
    // Read back, the map speaks of the same normalized locations (its outputs are
    // now on the user scale), within the 2.14 precision.
    auto backOwned = WeightAxis();
    TVariationAxis& back = *backOwned;
    // Skips the four leading bytes, so that reading starts at the pair count.
    s.SetPosition(4);
    back.LoadValueMapsFromStream(s);
    ASSERT_EQ(back.AxisValueMaps.Count(), 5);
    // The tolerance is two steps of 2.14, one step being 1/16384.
    for (double u = 100; u <= 900; u += 25)
        EXPECT_NEAR(back.UserToNormalized(u), a.UserToNormalized(u), 1.0 / 8192) << u;
}

TEST(AvarSegmentMap, PointsOutsideTheAxisRangeAreNotWritten)
{
    // The map reaches beyond the axis: each point is normalized against the axis's
    // own range, and the ends stay the fixed -1 and +1 pairs.
    auto owned = WeightAxis();
    TVariationAxis& a = *owned;
    // Raising the minimum to 200 leaves the point at 100 outside the axis, and 300 now normalizes
    // to (300 - 400) / (400 - 200) = -0.5.
    a.minValue = 200;
    a.AddMap(100, 100);
    a.AddMap(300, 250);
    a.AddMap(400, 380);
    a.AddMap(900, 900);
    TMemoryStream s;
    a.SaveValueMapsToStream(s);
    TStreamHelper h(s);
    s.SetPosition(0);
    // Each two-byte record moves the stream on, so these reads must stay in file order: the count,
    // both halves of the -1 pair, then the pair for 300.
    ASSERT_EQ(TStreamRecord(h.Stream(), 2).Cursor().U16(), 4);
    EXPECT_EQ(TStreamRecord(h.Stream(), 2).Cursor().F2Dot14(), -1);
    EXPECT_EQ(TStreamRecord(h.Stream(), 2).Cursor().F2Dot14(), -1);
    EXPECT_DOUBLE_EQ(TStreamRecord(h.Stream(), 2).Cursor().F2Dot14(), -0.5);
    // design 250 on the design range FromTo(200) = 175 .. 380
    EXPECT_NEAR(TStreamRecord(h.Stream(), 2).Cursor().F2Dot14(), -(380.0 - 250) / (380 - 175), 1.0 / 16384);
}

// fontTools reads the avar table we write for a one-axis font to the same segments,
// and its normalization (normalizeValue, then the avar map) agrees with ours.
TEST(AvarSegmentMap, FontToolsReadsOurMapAndNormalizesAlike)
{
    auto owned = WeightAxis();
    TVariationAxis& a = *owned;
    a.AddMap(100, 100);
    a.AddMap(250, 200);
    a.AddMap(400, 380);
    a.AddMap(650, 700);
    a.AddMap(900, 900);
    TMemoryStream s;
    TStreamHelper h(s);
    // The avar header for a single axis: version 1.0, a reserved word and the axis count. The map
    // must follow it directly.
    TStreamByteWriter(h.Stream()).U16(1, "value");
    TStreamByteWriter(h.Stream()).U16(0, "value");
    TStreamByteWriter(h.Stream()).U16(0, "value");
    TStreamByteWriter(h.Stream()).U16(1, "value");
    a.SaveValueMapsToStream(s);
    QStringList users;
    // Seventeen digits carry a double through text unchanged, so Python and the loop below work on
    // the same locations.
    for (double u = 100; u <= 900; u += 12.5)
        users << QString::number(u, 'g', 17);
    // Only %1 and %2 are filled in by arg; Python's own %r passes through untouched. The program
    // prints the segments on one line, sorted by input, then one normalized value a line for each
    // location.
    const QString program = QStringLiteral(
                                "from fontTools.ttLib import TTFont, newTable\n"
                                "from fontTools.ttLib.tables._f_v_a_r import Axis\n"
                                "from fontTools.varLib.models import normalizeValue, piecewiseLinearMap\n"
                                "f = TTFont()\n"
                                "fvar = newTable('fvar'); ax = Axis(); ax.axisTag = 'wght'\n"
                                "ax.minValue, ax.defaultValue, ax.maxValue = 100, 400, 900\n"
                                "fvar.axes = [ax]; f['fvar'] = fvar\n"
                                "avar = newTable('avar'); avar.decompile(bytes.fromhex('%1'), f)\n"
                                "seg = avar.segments['wght']\n"
                                "print(' '.join('%r:%r' % (k, seg[k]) for k in sorted(seg)))\n"
                                "for u in [%2]:\n"
                                "    print(repr(piecewiseLinearMap(normalizeValue(u, (100, 400, 900)), seg)))\n")
                                .arg(QString::fromLatin1(s.Bytes().toHex()), users.join(QLatin1Char(',')));
    QString output;
    if (!RunPython(program, output))
        GTEST_SKIP() << "fontTools not available: " << output.toStdString();
    const QStringList lines = output.split(QLatin1Char('\n'));
    // One line of segments plus one for each location; a trailing newline in the output would add
    // an empty entry and fail here.
    ASSERT_EQ(lines.size(), users.size() + 1);
    // The segments fontTools read, against the pairs we meant.
    QStringList expected;
    const double pairs[][2] = {{-1, -1}, {-0.5, -180.0 / 280}, {0, 0}, {0.5, 320.0 / 520}, {1, 1}};
    // The meant values go through 2.14 and back, because -180 / 280 has no exact 2.14 form and
    // fontTools sees only the stored value.
    for (const auto& p : pairs)
        expected << QStringLiteral("%1:%2").arg(F2Dot14ToDouble(DoubleToF2Dot14(p[0])), 0, 'g', 17)
                        .arg(F2Dot14ToDouble(DoubleToF2Dot14(p[1])), 0, 'g', 17);
    const QStringList got = lines[0].split(QLatin1Char(' '));
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        const QStringList g = got[i].split(QLatin1Char(':')), e = expected[i].split(QLatin1Char(':'));
        // Compared as numbers, since Python prints -1.0 where Qt prints -1.
        EXPECT_DOUBLE_EQ(g[0].toDouble(), e[0].toDouble()) << i;
        EXPECT_DOUBLE_EQ(g[1].toDouble(), e[1].toDouble()) << i;
    }
    for (int i = 0; i < users.size(); ++i) {
        const double u = users[i].toDouble();
        // 2.14 storage of the map limits the agreement.
        EXPECT_NEAR(a.UserToNormalized(u), lines[i + 1].toDouble(), 1.0 / 8192) << u;
    }
}

} // namespace
} // namespace vellumite
