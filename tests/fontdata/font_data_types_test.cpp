/*
 * Pins the numeric base of the font code with worked values: rounding, 16.16 and 2.14 numbers,
 * timestamps, tags, matrices, angles and rectangles, together with stored enumeration ordinals and
 * the resets of small records. Fixed-point numbers and timestamps are also compared with
 * fontTools, by building a Python script from the same inputs and matching its printed text. The
 * tests share no objects, but the time zone test changes the environment of the process and has to
 * put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <numbers>
#include <vector>

#include "fontdata/font_data_types.h"
#include "platform/numeric.h"
#include "support/python_reference.h"

using namespace vellumite;

// RoundValue must agree with Round, ties to even included. Adding 0.5 and cutting off the fraction
// would fail here: for 0.49999999999999994 the sum is already 1.0 in double arithmetic.
TEST(FontDataTypes, RoundValueRoundsAsRoundDoes) {
    // Halves, their neighbours one step away, values where doubles have no fraction
    // left, and the ends of the 64-bit range.
    std::vector<double> values{0.0, -0.0, 0.49999999999999994, -0.49999999999999994, 4503599627370495.5,
                               -4503599627370495.5, 4503599627370497.0, 9007199254740993.0,
                               -9223372036854775808.0, 9223372036854774784.0, 1e-300, -1e-300};
    for (int i = -2000; i <= 2000; ++i) {
        const double half = i + 0.5;
        // The two neighbours lie one representable step below and above the half, so they must
        // round apart while the half itself goes to the even side: 2.5 to 2, 3.5 to 4.
        values.insert(values.end(), {half, std::nextafter(half, -INFINITY), std::nextafter(half, INFINITY),
                                     static_cast<double>(i), i + 0.25, i + 0.75, i * 1.0001});
    }
    for (const double v : values) EXPECT_EQ(RoundValue(v), Round(v)) << v;
    EXPECT_THROW(RoundValue(NAN), EInvalidOp);
    // This is 2 to the power 63, one more than the largest 64-bit integer. Its negative still fits
    // and is among the values above.
    EXPECT_THROW(RoundValue(9223372036854775808.0), EInvalidOp);
    EXPECT_THROW(RoundValue(-INFINITY), EInvalidOp);
}

TEST(FontDataTypes, EnumerationsKeepTheirStoredOrdinals) {
    // These ordinals are written into project files.
    EXPECT_EQ(bcQuadraticTTF, 0);
    // A member inserted before one of these shifts the ordinals after it and changes the meaning
    // of stored data.
    EXPECT_EQ(bcCubicCFF, 1);
    EXPECT_EQ(gtHybrid, 3);
    EXPECT_EQ(opExclusion, 2);
    EXPECT_EQ(gotAuto, 5);
    EXPECT_EQ(ltInterpolated, 3);
    EXPECT_EQ(gsbGlyphReorderIndex, 5);
    EXPECT_EQ(etReset, 3);
    EXPECT_EQ(gsTagChanged, 7);
    EXPECT_EQ(gsGeneric, 16);
    EXPECT_EQ(ttIndex, 2);
    EXPECT_EQ(lciOutlineGlyphMismatch, 5);
    EXPECT_EQ(lciAnchors, 5);
    EXPECT_EQ(afWasInherited, 3);
    EXPECT_EQ(hoNo, 2);
    EXPECT_EQ(moSuffixBase, 4);
    EXPECT_EQ(gdmColorSBIX, 5);
    EXPECT_EQ(gomFMX_OpenContours, 3);
    EXPECT_EQ(OTJTTransparent, 6);
    EXPECT_EQ(ofuint32, 1);
    EXPECT_EQ(fdtError, 11);
    EXPECT_EQ(fdtPostScriptMM, 12);
    EXPECT_EQ(fsfsBoldItalic, 4);
    EXPECT_EQ(gpOutlineColor, 11);
    EXPECT_EQ(gpReservedLast, 12);
    EXPECT_EQ(mpORG, 6);
    EXPECT_EQ(cpfAdd, 3);
    EXPECT_EQ(bpoRightBottom, 8);
    EXPECT_EQ(ckRightBottom, 8);
    EXPECT_EQ(usRotateAndSkew, 3);
    EXPECT_EQ(psmRotateAndSkew, 2);
    EXPECT_EQ(csmRotateAndSkew, 1);
    EXPECT_EQ(smColorSVG, 4);
    EXPECT_EQ(osRecursiveCheck, 0);
    // Sets: bit n for ordinal n, in the stored width.
    TGlyphPropertyFlags flags{gpfName, gpReservedLast};
    // gpfName is bit 2 and gpReservedLast bit 12, which gives 0x1004 and still fits the two bytes.
    // gsGeneric at bit 16 below needs a wider set.
    EXPECT_EQ(flags.Raw(), uint16_t((1u << 2) | (1u << 12)));
    static_assert(sizeof(TGlyphPropertyFlags) == 2);
    static_assert(sizeof(TInterpolationIssues) == 1);
    TGlyphContainerStates st{gsGeneric};
    EXPECT_EQ(st.Raw(), 1u << 16);
}

TEST(FontDataTypes, FixedRecValuesAndTexts) {
    TFixedRec f = TFixedRec::FromRaw(0x00018000);
    // The high word is the whole part and the low word counts 1/65536 steps, so 0x8000 is one
    // half.
    EXPECT_EQ(f.Major, 1);
    EXPECT_EQ(f.Minor, 0x8000);
    EXPECT_DOUBLE_EQ(f.AsDouble(), 1.5);
    EXPECT_EQ(f.ToFontVersionString(), "1.500");
    f.Minor = 0xFFFF;
    // 65535/65536 is 999.98 thousandths. Rounded to 1000 it would turn the version text into
    // "1.1000".
    EXPECT_EQ(f.MinorThousandths(), 999);  // not 1000
    EXPECT_EQ(f.ToFontVersionString(), "1.999");

    TFixedRec m;
    m.SetIsMin();
    // The two extreme bit patterns stand for open limits and print as -INF and INF, not as
    // numbers.
    EXPECT_TRUE(m.IsMin());
    EXPECT_EQ(m.Raw(), 0x80000000u);
    EXPECT_EQ(m.ToStringDec(), "-INF");
    m.SetIsMax();
    EXPECT_TRUE(m.IsMax());
    EXPECT_EQ(m.Raw(), 0x7FFFFFFFu);
    EXPECT_EQ(m.ToStringDec(), "INF");
    // Values next to the extremes are formatted.
    EXPECT_EQ(TFixedRec::FromRaw(0x7FFFFFFE).ToStringDec(), "32767.99997");
    // One step above the minimum is -32768 + 1/65536 = -32767.999985, printed with five decimals.
    EXPECT_EQ(TFixedRec::FromRaw(0x80000001).ToStringDec(), "-32767.99998");
    EXPECT_EQ(TFixedRec::FromDouble(-1.5).ToStringDec(), "-1.5");
    EXPECT_EQ(TFixedRec::FromDouble(0.25).ToStringDec(), "0.25");

    TFixedRec a = TFixedRec::FromDouble(2.0), b = TFixedRec::FromRaw(0x00020000);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(SameFixedValue(a, b));
}

TEST(FontDataTypes, FixedAndF2Dot14Conversions) {
    EXPECT_EQ(DoubleToFixed(1.5), 0x00018000u);
    // Negative values are two's complement: -1.5 * 65536 = -98304, which is 0xFFFE8000. The high
    // word is then -2 and the fraction +0.5.
    EXPECT_EQ(DoubleToFixed(-1.5), 0xFFFE8000u);
    EXPECT_EQ(DoubleToFixed(0.999995), 0x00010000u);  // the fraction rounds up, the integer follows
    EXPECT_DOUBLE_EQ(FixedToDouble(0xFFFE8000u), -1.5);
    EXPECT_DOUBLE_EQ(FixedToDouble(0x7FFFFFFFu), 32767 + 65535 / 65536.0);

    // The largest 2.14 value is 32767/16384. Unclamped, 2.0 would become 0x8000, which reads back
    // as -2.
    EXPECT_EQ(DoubleToF2Dot14(2.0), 0x7FFF);  // clamped
    EXPECT_EQ(DoubleToF2Dot14(-2.0), 0x8000);
    EXPECT_EQ(DoubleToF2Dot14(-3.0), 0x8000);
    EXPECT_EQ(DoubleToF2Dot14(-0.5), 0xE000);
    EXPECT_EQ(DoubleToF2Dot14(1.0), 0x4000);
    EXPECT_DOUBLE_EQ(F2Dot14ToDouble(0x7FFF), 1.99993896484375);
    EXPECT_DOUBLE_EQ(F2Dot14ToDouble(0xC000), -1.0);
    EXPECT_DOUBLE_EQ(F2Dot14ToDouble(0x8000), -2.0);
    // 2.14 values round to 1/16384 with halves to even.
    EXPECT_EQ(DoubleToF2Dot14(0.5 / 16384), 0);
    EXPECT_EQ(DoubleToF2Dot14(1.5 / 16384), 2);
    EXPECT_EQ(DoubleToF2Dot14(2.5 / 16384), 2);
    EXPECT_EQ(DoubleToF2Dot14(-2.5 / 16384), 0xFFFE);
    // Both sides are rounded to 2.14 before comparing: 0.5 is 8192 steps, 8192.4 rounds to the
    // same step and 8192.6 to 8193.
    EXPECT_EQ(CompareF2Dot14(0.5, 0.5 + 0.4 / 16384), 0);
    EXPECT_EQ(CompareF2Dot14(0.5, 0.5 + 0.6 / 16384), -1);
    EXPECT_TRUE(IsF2Dot14Value(1.99993896484375));
    EXPECT_FALSE(IsF2Dot14Value(2.0));
    EXPECT_TRUE(IsF2Dot14Value(-2.0));
}

TEST(FontDataTypes, FixedAgreesWithFontTools) {
    // Away from ties both sides agree; fontTools rounds ties up, we to even, so ties
    // are pinned above and left out here.
    const double values[] = {0, 1, -1, 0.3, -0.3, 1.2345, -7.77, 32767.5, -32768, 100.00001, 0.999995};
    // The script prints two lines, the 16.16 values and then the 2.14 ones. The masks turn
    // Python's negative integers into the same unsigned hex digits as ours.
    QString py = QStringLiteral("from fontTools.misc.fixedTools import floatToFixed, floatToFixedToFloat\n"
                                "vals=[%1]\n"
                                "print(' '.join('%08x' % (floatToFixed(v,16) & 0xffffffff) for v in vals))\n"
                                "print(' '.join('%04x' % (floatToFixed(v,14) & 0xffff) for v in vals if -2<=v<2))");
    QStringList list, ours, ours14;
    for (double v : values) {
        // Seventeen significant digits restore a double exactly, so Python works on the same
        // numbers.
        list << QString::number(v, 'g', 17);
        ours << QStringLiteral("%1").arg(DoubleToFixed(v), 8, 16, QLatin1Char('0'));
        // This range must match the filter in the script, or the second lines would hold different
        // values.
        if (v >= -2 && v < 2) ours14 << QStringLiteral("%1").arg(DoubleToF2Dot14(v), 4, 16, QLatin1Char('0'));
    }
    QString out;
    ASSERT_TRUE(RunPython(py.arg(list.join(',')), out)) << out.toStdString();
    const QStringList lines = out.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], ours.join(' '));
    EXPECT_EQ(lines[1], ours14.join(' '));
}

TEST(FontDataTypes, LongDateTimeLimits) {
    // Day 1462 is 1904-01-01, counted from 1899-12-30. Zero, negative seconds and the first second
    // after the year 9999 all give this date.
    EXPECT_DOUBLE_EQ(LongDateTimeToDateTime(0), 1462);
    EXPECT_DOUBLE_EQ(LongDateTimeToDateTime(-5), 1462);
    EXPECT_DOUBLE_EQ(LongDateTimeToDateTime(255485145600LL), 1462);
    EXPECT_DOUBLE_EQ(LongDateTimeToDateTime(86400), 1463);
    const TDateTime last = LongDateTimeToDateTime(255485145599LL);
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), last), "9999-12-31 23:59:59");
    EXPECT_EQ(DateTimeToLongDateTime(EncodeDate(1904, 1, 2)), 86400);
    EXPECT_EQ(DateTimeToLongDateTime(last), 255485145599LL);
    // A quarter of a day is 21600 seconds.
    EXPECT_EQ(DateTimeToLongDateTime(1462.25), 21600);
    // Local time and UTC convert back and forth.
    const TDateTime d = EncodeDateTime(2024, 6, 1, 12, 0, 0, 0);
    // This runs in whatever zone the machine has. The tolerance of 1e-9 days is under a tenth of a
    // millisecond.
    EXPECT_NEAR(UTCToLocalTime(LocalTimeToUTC(d)), d, 1e-9);
}

TEST(FontDataTypes, LongDateTimeAgreesWithFontTools) {
    // fontTools' head-table timestamps count the same seconds from 1904-01-01.
    struct Case { int y, mo, d, h, mi, s; };
    // The cases include the first second after the epoch, a leap day, the first second beyond
    // signed 32-bit Unix time and the last second of 9999.
    const Case cases[] = {{1904, 1, 1, 0, 0, 1}, {1970, 1, 1, 0, 0, 0}, {2024, 2, 29, 13, 45, 7},
                          {2038, 1, 19, 3, 14, 8}, {9999, 12, 31, 23, 59, 59}};
    QStringList dates, ours, back;
    for (const Case& c : cases) {
        const TDateTime t = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, 0);
        dates << QStringLiteral("'%1'").arg(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), t));
        ours << QString::number(DateTimeToLongDateTime(t));
        back << FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), LongDateTimeToDateTime(DateTimeToLongDateTime(t)));
    }
    QString out;
    // timestampFromString reads the asctime form, so the script converts each date to it first.
    ASSERT_TRUE(RunPython(QStringLiteral("import time\n"
                                                 "from fontTools.misc.timeTools import timestampFromString\n"
                                                 "for d in [%1]:\n"
                                                 "  print(timestampFromString(time.asctime(time.strptime(d, '%Y-%m-%d %H:%M:%S'))))")
                                      .arg(dates.join(',')),
                                  out)) << out.toStdString();
    EXPECT_EQ(out.split('\n'), ours);
    for (int i = 0; i < dates.size(); ++i) EXPECT_EQ("'" + back[i] + "'", dates[i]);
}

TEST(FontDataTypes, LocalTimeAndUTCInAZoneAheadOfUTC) {
    // In a zone east of Greenwich, UTC is earlier than the wall clock, by the offset
    // that holds on that day (summer time included).
    const QByteArray oldTz = qgetenv("TZ");
    // qgetenv gives an empty value both for an unset and for an empty variable. This flag lets the
    // end of the test restore an unset TZ as unset.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library may keep the old zone until tzset reads TZ again.
    tzset();
    const auto text = [](TDateTime t) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), t); };
    // Berlin is two hours ahead in June and one in January. The next case crosses midnight and the
    // year: 00:30 becomes 23:30 of the day before.
    EXPECT_EQ(text(LocalTimeToUTC(EncodeDateTime(2024, 6, 1, 12, 0, 0, 0))), "2024-06-01 10:00:00");
    EXPECT_EQ(text(LocalTimeToUTC(EncodeDateTime(2024, 1, 1, 0, 30, 0, 0))), "2023-12-31 23:30:00");
    EXPECT_EQ(text(UTCToLocalTime(EncodeDateTime(2024, 6, 1, 12, 0, 0, 0))), "2024-06-01 14:00:00");
    EXPECT_EQ(text(UTCToLocalTime(EncodeDateTime(2024, 1, 1, 12, 0, 0, 0))), "2024-01-01 13:00:00");
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    // Later tests in this process need the old zone back, so the library must read it again.
    tzset();
}

TEST(FontDataTypes, ByteSwapsAndTags) {
    EXPECT_EQ(ByteSwapUInt16(0x1234), 0x3412);
    EXPECT_EQ(ByteSwapInt16(int16_t(0x80FF)), int16_t(0xFF80));
    EXPECT_EQ(ByteSwapUInt32(0x11223344u), 0x44332211u);
    EXPECT_EQ(ByteSwapInt64(0x0102030405060708LL), 0x0807060504030201LL);

    EXPECT_EQ(TagToCardinal("cmap"), 0x636D6170u);
    EXPECT_EQ(TagToCardinal("OS/2"), 0x4F532F32u);
    // CardinalToTag takes the first character from the low byte, while TagToCardinal puts it in
    // the high byte. The two are therefore not inverses unless the number is byte-swapped in
    // between.
    EXPECT_EQ(TagToString(CardinalToTag(0x70616D63u)), "cmap");
    EXPECT_EQ(TagToString("cvt "), "cvt");
    EXPECT_EQ(TagToString("    "), "");
    // SameTag ignores the padding space, but the operator sees three characters against four. Tags
    // from different sources should be compared with SameTag or normalized first.
    EXPECT_TRUE(SameTag("cvt", "cvt "));
    EXPECT_FALSE(TTag("cvt") == TTag("cvt "));
    EXPECT_EQ(NormalizeTag("a").ToQString(), "a   ");
    EXPECT_EQ(TTag("toolong").Length, 4);
}

TEST(FontDataTypes, PointsRectsAndRecords) {
    // Halves go to the even integer, so 0.5 becomes 0 and 1.5 becomes 2.
    EXPECT_EQ(TCoordinatePoint({0.5, 1.5}).AsPoint(), (TPoint{0, 2}));
    TCoordinatePointList points;
    points.Add({1, 2});
    points.Add({3, 4});
    EXPECT_EQ(points.IndexOf({3, 4}), 1);
    EXPECT_THROW(points.Items(2), EArgumentOutOfRangeException);
    // The tolerance is 1e-7 on each coordinate, with the limit itself still equal.
    EXPECT_TRUE(TCoordinatePoint({0, 0}).IsEqual({1e-7, -1e-7}));
    EXPECT_FALSE(TCoordinatePoint({0, 0}).IsEqual({2e-7, 0}));

    // With true the corners are sorted, so Left is at most Right and Top at most Bottom. With
    // false they stay as given, and the reversed rectangle below contains nothing, not even its
    // own corner.
    TDoubleRect r = TDoubleRect::Create({10, 10}, {0, 0}, true);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Bottom, 10);
    EXPECT_TRUE(r.Contains(TCoordinatePoint{10, 0}));  // edges included
    EXPECT_TRUE(r.Contains(TDoubleRect{0, 0, 10, 10}));
    TDoubleRect raw = TDoubleRect::Create({10, 10}, {0, 0}, false);
    EXPECT_EQ(raw.Left, 10);
    EXPECT_FALSE(raw.Contains(TCoordinatePoint{5, 5}));
    EXPECT_FALSE(raw.Contains(TCoordinatePoint{10, 10}));

    TGlyphMetrics gm;
    gm.SetX(5);
    gm.SetCap(7);
    EXPECT_EQ(gm.Base(), 0);
    gm.SetBase(-3);
    EXPECT_EQ(gm.Base(), -3);
    gm.Suffix = "sc";
    // Init clears the numbers but leaves the suffix alone, so a reused record keeps it.
    gm.Init();
    EXPECT_EQ(gm.Base(), 0);
    EXPECT_EQ(gm.Suffix, "sc");

    TOutlineDrawOptions o;
    o.SlantOffset = 12;
    o.InitEx(96);
    EXPECT_EQ(o.PenWidth, 1.0f);
    EXPECT_EQ(o.SlantOffset, 12);
    o.InitEx(192);
    // The width is 192 * 0.7 / 96 = 1.4, cast to float so that the comparison is exact. The same
    // formula gives 0.7 at 96, yet the width there is 1.0. SlantOffset survives InitEx.
    EXPECT_EQ(o.PenWidth, static_cast<float>(192 * 0.7 / 96));

    TCalculatedProperties cp;
    cp.FirstCharacter = 32;
    cp.MaxPoints = 9;
    // Init resets the maxima to 0 and their indexes to -1, which cannot be mistaken for a real
    // index, but keeps FirstCharacter.
    cp.Init();
    EXPECT_EQ(cp.FirstCharacter, 32);
    EXPECT_EQ(cp.MaxPoints, 0);
    EXPECT_EQ(cp.MaxPointsIndex, -1);
    EXPECT_EQ(cp.BoundingBoxInfo.yMaxIndex, -1);

    EXPECT_EQ(GlyphTypeToString(gtHybrid), "Hybrid");
    EXPECT_EQ(GlyphTypeToString(static_cast<TGlyphType>(9)), "Unknown");
}

TEST(FontDataTypes, Matrices) {
    TCM m;
    SetTranslationMatrix(m, 10, 0);
    MatrixScale(m, 2, 2);  // added last, applied first
    // Scaling first takes (1, 0) to (2, 0), and the move makes it 12. The other order would give
    // (1 + 10) * 2 = 22.
    TCoordinatePoint p = TransformPoint(m, {1, 0});
    EXPECT_DOUBLE_EQ(p.X, 12);
    EXPECT_DOUBLE_EQ(p.Y, 0);

    TCM s = ScaleAtMatrix(2, 2, {100, 100});
    // The centre stays in place, and a point one unit to its right ends two units away.
    EXPECT_TRUE(TransformPoint(s, {100, 100}).IsEqual({100, 100}));
    EXPECT_TRUE(TransformPoint(s, {101, 100}).IsEqual({102, 100}));

    TCM r = TCM::Identity();
    MatrixRotate(r, std::numbers::pi / 2);
    EXPECT_TRUE(TransformPoint(r, {1, 0}).IsEqual({0, 1}));
    EXPECT_TRUE(TransformPoint(RotateAtMatrix(1, 1, std::numbers::pi), {2, 1}).IsEqual({0, 1}));

    // A scaled standard CFF FontMatrix rounds to the identity.
    for (double upm : {1000.0, 2048.0}) {
        TCM fm;
        fm.M[0][0] = 1 / upm;
        fm.M[1][1] = 1 / upm;
        fm.M[2][2] = 1;
        MatrixScaleUniform(fm, upm);
        MatrixRound(fm);
        EXPECT_TRUE(IsIdentityMatrix(fm)) << upm;
    }
    TCM small = TCM::Identity();
    // MatrixRound drops even a skew of 0.212, so a matrix whose small entries matter would lose
    // them.
    small.M[0][1] = 0.212;
    small.M[1][1] = 0.9999999;
    MatrixRound(small);
    EXPECT_EQ(small.M[0][1], 0);
    EXPECT_EQ(small.M[1][1], 1);

    TCM std;
    std.M[0][0] = 0.001;
    std.M[1][1] = 0.001;
    std.M[2][2] = 1;
    EXPECT_TRUE(IsStandardFontMatrix(std));
    EXPECT_FALSE(IsStandardFontMatrix(TCM::Identity()));

    // The arguments are the move (5, 6), the scales (2, 3), then the share of X added to Y and of
    // Y added to X. For (1, 1) that gives X = 2 + 0.25 + 5 and Y = 0.5 + 3 + 6.
    TCM c = MakeMatrix(5, 6, 2, 3, 0.5, 0.25);
    TCoordinatePoint q = TransformPoint(c, {1, 1});
    EXPECT_DOUBLE_EQ(q.X, 2 + 0.25 + 5);
    EXPECT_DOUBLE_EQ(q.Y, 0.5 + 3 + 6);
    EXPECT_EQ(TransformIntPoint(ScaleAtMatrix(0.5, 0.5, {0, 0}), TPoint{5, 3}), (TPoint{2, 2}));

    TCM a = TCM::Identity(), b = TCM::Identity();
    b.M[0][2] = 1e-7;
    EXPECT_TRUE(MatrixEquals(a, b));
    b.M[0][2] = 2e-7;
    EXPECT_FALSE(MatrixEquals(a, b));

    // A skew of 45 degrees around (10, 0) shifts X by the height above that point, so (10, 5)
    // moves to (15, 5) and the origin stays.
    TSkewRecord sk{{10, 0}, std::atan(1.0), 0};
    EXPECT_TRUE(TransformPoint(sk.Matrix(), {10, 0}).IsEqual({10, 0}));
    EXPECT_TRUE(TransformPoint(sk.Matrix(), {10, 5}).IsEqual({15, 5}));
    sk.AngleX = 0.3;  // 17.19 degrees
    sk.RoundToDegrees();
    EXPECT_DOUBLE_EQ(sk.AngleX, 17 * 0.017453292519943295);
}

TEST(FontDataTypes, AnglesAndRounding) {
    // Angles start at the upward Y axis and grow clockwise: right-up is a quarter of pi, down is
    // pi, left is three halves of pi. Two equal points give 0.
    EXPECT_DOUBLE_EQ(PointAngle({0, 0}, {1, 1}), std::numbers::pi / 4);
    EXPECT_DOUBLE_EQ(PointAngle({0, 0}, {0, -1}), std::numbers::pi);
    EXPECT_DOUBLE_EQ(PointAngle({0, 0}, {-1, 0}), 3 * std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(PointAngle({0, 0}, {0, 0}), 0);
    // The version in degrees is signed, so left is -90, not 270, while straight down stays +180.
    EXPECT_DOUBLE_EQ(PointAngleDegrees({0, 0}, {-1, 0}), -90);
    EXPECT_DOUBLE_EQ(PointAngleDegrees({0, 0}, {0, -1}), 180);
    EXPECT_DOUBLE_EQ(TurnAngleDegrees({0, 0}, {0, 1}, {1, 2}), 45);
    EXPECT_DOUBLE_EQ(TurnAngleDegrees({0, 0}, {0, 1}, {0, 0}), 180);
    // A caret leaning right has a negative italic angle: -atan(200/1000) is about -11.31 degrees.
    // With no rise the result is fixed at 90, or 0 if there is no run either.
    EXPECT_NEAR(CaretSlopeToItalicAngle(1000, 200), -11.3099, 1e-4);
    EXPECT_EQ(CaretSlopeToItalicAngle(0, 5), 90);
    EXPECT_EQ(CaretSlopeToItalicAngle(0, 0), 0);
    double slope = 7, icpt = 8;
    bool vertical = false;
    LineSlopeIntercept({{1, 1}, {3, 5}}, slope, icpt, vertical);
    EXPECT_FALSE(vertical);
    EXPECT_DOUBLE_EQ(slope, 2);
    EXPECT_DOUBLE_EQ(icpt, -1);
    // For a vertical line only the flag is meaningful, so callers must test it before they use the
    // slope.
    LineSlopeIntercept({{1, 1}, {1, 5}}, slope, icpt, vertical);
    EXPECT_TRUE(vertical);
    EXPECT_DOUBLE_EQ(slope, 2);  // left unchanged

    EXPECT_EQ(MulDivRound(3, 5, 2), 8);
    EXPECT_EQ(MulDivRound(-3, 5, 2), -8);
    // A zero divisor gives -1, which can also be a genuine result, so callers who need to tell
    // them apart must check the divisor.
    EXPECT_EQ(MulDivRound(1, 1, 0), -1);
    EXPECT_EQ(RoundValue(2.5), 2);
    EXPECT_EQ(RoundValue(-2.5), -2);
    EXPECT_EQ(RoundValue(3.5), 4);
    EXPECT_EQ(CompareDouble(1, 2), -1);
    // NaN compares as neither less nor greater and so counts as equal to any number, which breaks
    // the order a sort relies on.
    EXPECT_EQ(CompareDouble(NAN, 1), 0);
    EXPECT_EQ(CompareBoolean(false, true), -1);
    EXPECT_TRUE(LessOrSameValue(1 + 0.5e-7, 1));
    // A difference of about 1e-7 still counts as equal, so strict comparisons need a larger gap,
    // like the 2e-7 in the next line.
    EXPECT_FALSE(LessThanValue(1 - 1e-7, 1));
    EXPECT_TRUE(GreaterThanValue(1 + 2e-7, 1));

    EXPECT_EQ(ClampUInt16(-5), 0);
    EXPECT_EQ(ClampUInt16(70000), 65535);
    EXPECT_EQ(ClampInt16(-40000), -32768);
    EXPECT_TRUE(IsUInt32Value(4294967295LL));
    EXPECT_FALSE(IsUInt32Value(4294967296LL));
    EXPECT_TRUE(IsBitSet(IncludeBit(0, 33), 1));  // modulo 32
    EXPECT_EQ(ExcludeBit(0xFF, 0), 0xFEu);
    EXPECT_EQ(ChangeBit(0, 31, true), 0x80000000u);

    // 56.25 lies halfway between 50 and 62.5 percent, and the limit itself belongs to the narrower
    // class.
    EXPECT_EQ(WidthPercentToWidthClass(56.25f), 1);
    EXPECT_EQ(WidthPercentToWidthClass(56.26f), 2);
    EXPECT_EQ(WidthPercentToWidthClass(200), 9);
    EXPECT_EQ(WidthClassToPercent(5), 100);
    // A class of 0 falls back to the normal width of 100 percent.
    EXPECT_EQ(WidthClassToPercent(0), 100);
    EXPECT_EQ(WidthClassToPercent(2), 62.5);
    EXPECT_EQ(WeightClassToPanoseWeight(400), 5);
    EXPECT_EQ(WeightClassToPanoseWeight(700), 8);
    EXPECT_EQ(WeightClassToPanoseWeight(950), 11);
}

TEST(FontDataTypes, Rectangles) {
    EXPECT_TRUE(DoubleRectsIntersect({0, 0, 1, 1}, {1, 0, 2, 1}));
    // Touching edges count as an intersection, and so does a gap of 1e-8, which is within the
    // tolerance. A gap of 0.001 is not.
    EXPECT_TRUE(DoubleRectsIntersect({0, 0, 1, 1}, {1 + 1e-8, 0, 2, 1}));
    EXPECT_FALSE(DoubleRectsIntersect({0, 0, 1, 1}, {1.001, 0, 2, 1}));
    TDoubleRect u = UnionDoubleRect({0, 0, 1, 1}, {-1, 0.5, 0.5, 3});
    EXPECT_EQ(u.Left, -1);
    EXPECT_EQ(u.Bottom, 3);
    TDoubleRect b = BoundsOfFourPoints({0, 0}, {5, -1}, {2, 7}, {-3, 1});
    EXPECT_EQ(b.Left, -3);
    EXPECT_EQ(b.Top, -1);
    EXPECT_EQ(b.Right, 5);
    EXPECT_EQ(b.Bottom, 7);
    // Each side is rounded by itself, halves to even, so the result can cut off part of the area.
    // The outer version rounds left and top down and right and bottom up, so it covers the whole
    // rectangle.
    EXPECT_EQ(DoubleRectToRect({0.5, 1.5, 2.5, 3.4}), (TRect{0, 2, 2, 3}));
    EXPECT_EQ(DoubleRectToOuterRect({0.5, -1.5, 2.1, 3}), (TRect{0, -2, 3, 3}));
    const TDoubleRect r{0, 0, 10, 20};
    // Origins follow font coordinates with Y pointing up: the top origin uses the larger Y, which
    // the record holds in Bottom. An ordinal outside the enumeration gives (0, 0).
    EXPECT_TRUE(RectOriginPoint(r, bpoLeftTop).IsEqual({0, 20}));
    EXPECT_TRUE(RectOriginPoint(r, bpoMidBottom).IsEqual({5, 0}));
    EXPECT_TRUE(RectOriginPoint(r, ckRight).IsEqual({10, 10}));
    EXPECT_TRUE(RectOriginPoint(r, static_cast<TBitmapPositionOrigin>(20)).IsEqual({0, 0}));
    EXPECT_TRUE(ClampPoint({-20000, 20000}).IsEqual({-16384, 16383}));
}

TEST(FontDataTypes, FontExceptionCarriesFormattedText) {
    try {
        // The placeholders take the listed arguments in order, the text for %s and the number for
        // %d.
        RaiseFontExceptionFmt(QStringLiteral("Bad table '%s' at %d"), {QStringLiteral("cmap"), 12});
        FAIL();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), "Bad table 'cmap' at 12");
    }
    // FontException can be caught as the general Exception, so handlers for the base type see it
    // too.
    EXPECT_THROW(RaiseFontException(QStringLiteral("x")), Exception);
}
