// The glyf record of a layer outline, byte for byte: rounding, boxes, clamping, flag
// runs, delta forms, instructions, overlap bits, component arguments and scales, the
// WOFF2 composite stream, and the reader's handling of damaged records.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "glyph/glyf_records.h"
#include "layer_test_support.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

TContour& NewContour(TOutlineBase& aOutline) { return aOutline.Elements().AddPath(bcQuadraticTTF)->Contour(); }

// n on-curve points at the origin.
void AddPointsAtOrigin(TOutlineBase& aOutline, int32_t n) {
    // Each call opens a contour of its own, so two calls give two contours rather than one longer
    // one. As the points coincide, every delta is zero and takes no coordinate bytes; the records
    // built from this helper end with their flags.
    TContour& c = NewContour(aOutline);
    for (int32_t i = 0; i < n; ++i) c.AddNewPointDouble(0, 0, true);
}

// The order of the Add calls in the constructor fixes the glyph indices the expected records name:
// .notdef 0, A 1, B 2, C 3. The layer is given the font's address, and as the last member it is
// destroyed before the font.
struct TTestComposite {
    TTestFont font;
    TTestGlyph* a;
    TTestGlyph* b;
    TTestGlyph* composite;
    std::unique_ptr<TTestLayer> layer;
    TTestComposite() {
        font.Add(QStringLiteral(".notdef"));
        a = font.Add(QStringLiteral("A"));
        b = font.Add(QStringLiteral("B"));
        composite = font.Add(QStringLiteral("C"));
        AddRectCW(a->Elements(), 0, 0, 100, 100);
        AddRectCW(b->Elements(), 0, 0, 100, 100);
        layer = std::make_unique<TTestLayer>(composite, &font);
    }
    TOutlineBase& Outline() { return layer->fOutline; }
    // Returns the new component's data by reference, so a test can set scales and flags after
    // placing it and before the record is written.
    TCompositeMember& Add(TTestGlyph* aGlyph, double dx, double dy) {
        return AddComponentOf(Outline().Elements(), aGlyph, dx, dy)->Component();
    }
};

} // namespace

TEST(GlyfRecords, EmptyOutlineWritesNothingAndHybridRaisesWithoutWriting) {
    TTestLayer layer;
    EXPECT_EQ(GlyfHex(layer.fOutline), QString());

    TTestComposite t;
    AddRectCW(t.Outline().Elements(), 0, 0, 10, 10);
    t.Add(t.a, 0, 0);
    TMemoryStream s;
    // The check has to come before the first byte goes out: the size of zero tested below would
    // fail if the header were written ahead of the exception.
    try {
        t.Outline().SaveToStreamTTF(s, false, true, false);
        FAIL() << "a hybrid was written";
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Glyph with both contours and composite glyph members not supported"));
    }
    EXPECT_EQ(s.Size(), 0);
}

TEST(GlyfRecords, RoundsHalfToEvenAndBoxesThePointsAsWritten) {
    TTestLayer layer;
    TContour& c = NewContour(layer.fOutline);
    c.AddNewPointDouble(-0.2, 0, true);
    // The box comes from the rounded points, so 10.2 gives a right edge of 10 (000A) and not 11.
    // In flag 26 the bits 02 and 04 announce one-byte deltas; bit 20 makes the y delta positive,
    // and the missing bit 10 makes the 08 in x mean -8.
    c.AddNewPointDouble(10.2, 0, true);
    c.AddNewPointDouble(2.5, 3.5, false);
    // Points (0,0) (10,0) (2,4), so box 0 0 10 4 (what a reader measures, and what a
    // record read and written again keeps); flags 31 33 26; x 0A 08; y 04.
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0001 0000 0000 000A 0004 0002 0000 31 33 26 0A 08 04"));
}

TEST(GlyfRecords, ClampsCoordinatesToSixteenBits) {
    TTestLayer layer;
    TContour& c = NewContour(layer.fOutline);
    c.AddNewPointDouble(40000, -40000, true);
    c.AddNewPointDouble(100, -100, true);
    // The deltas are taken between the clamped values. In x, 100 - 32767 = -32667, stored as 8065;
    // in y, -100 + 32768 = 32668, stored as 7F9C. Both points need word deltas on both axes, so
    // they share flag 01, written once with the repeat bit as 09 01.
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0001 0064 8000 7FFF FF9C 0001 0000 09 01 7FFF 8065 8000 7F9C"));
}

TEST(GlyfRecords, FlagRunsHoldAtMost256Points) {
    struct TCase {
        int32_t points;
        const char* flags;
    };
    // The repeat count is one byte and counts the points after the first, so a run covers 1 + 255
    // = 256 points. With 300 points, 39 FF takes 256 and 39 2B the other 44 (2B is 43 repeats).
    // The 257th point stands alone and gets plain 31 without a count.
    for (const TCase& k : {TCase{300, "39FF392B"}, TCase{256, "39FF"}, TCase{257, "39FF31"}, TCase{2, "3901"},
                           TCase{1, "31"}}) {
        TTestLayer layer;
        AddPointsAtOrigin(layer.fOutline, k.points);
        // The record stores the index of the contour's last point, not the number of points: 300
        // points give 012B, which is 299.
        const QString end = QStringLiteral("%1").arg(k.points - 1, 4, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0001 0000 0000 0000 0000") + end + Hex("0000") + Hex(k.flags))
            << k.points;
    }
}

TEST(GlyfRecords, ShortAndWordDeltasAndTheSameBit) {
    TTestLayer layer;
    TContour& c = NewContour(layer.fOutline);
    // These steps lie on both sides of the one-byte limit. In a short delta bit 10 is the sign,
    // set in 33 for +255 and clear in 23 for -255; without the short bit it means "same as
    // before", which is why the word delta has flag 21.
    for (double x : {0.0, 255.0, 511.0, 256.0, 256.0}) c.AddNewPointDouble(x, 0, true);
    // dx 0 same; 255 short positive; 256 word; -255 short without the same bit; 0 same.
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0001 0000 0000 01FF 0000 0004 0000 31 33 21 23 31 FF 0100 FF"));
}

TEST(GlyfRecords, NegativeAndPositiveYDeltas) {
    TTestLayer layer;
    TContour& c = NewContour(layer.fOutline);
    // Flags 14, 11 and 15 share bit 10, as x stays at 0 and takes no bytes. Bit 04 marks the two
    // short y deltas; bit 20 is missing from both because they are negative. The word delta of the
    // second point is 300 - (-3) = 303, or 012F.
    c.AddNewPointDouble(0, -3, false);
    c.AddNewPointDouble(0, 300, true);
    c.AddNewPointDouble(0, 45, true);
    // y: -3 short (04), 303 word (00), -255 short (04).
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0001 0000 FFFD 0000 012C 0002 0000 14 11 15 03 012F FF"));
}

TEST(GlyfRecords, InstructionsOnlyWithHintingAndBytes) {
    TTestLayer layer;
    AddPointsAtOrigin(layer.fOutline, 1);
    layer.fOutline.SetInstructionStream(QByteArray::fromHex("B001"));
    // The last argument switches hinting. The length field stays in the record either way: 0002
    // followed by the two bytes with hinting, 0000 and nothing else without it, so the flags can
    // still be found.
    EXPECT_EQ(GlyfHex(layer.fOutline, false, true), Hex("0001 0000 0000 0000 0000 0000 0002 B001 31"));
    EXPECT_EQ(GlyfHex(layer.fOutline, false, false), Hex("0001 0000 0000 0000 0000 0000 0000 31"));
}

TEST(GlyfRecords, OverlapBitOnlyOnTheFirstPoint) {
    TTestLayer layer;
    AddPointsAtOrigin(layer.fOutline, 3);
    // Bit 40 turns the first flag from 31 into 71. It then differs from the flags after it and
    // cannot join their run, so the run 39 01 starts at the second point and covers points two and
    // three.
    EXPECT_EQ(GlyfHex(layer.fOutline, true), Hex("0001 0000 0000 0000 0000 0002 0000 71 39 01"));
}

TEST(GlyfRecords, EndPointsOfSeveralContours) {
    TTestLayer layer;
    AddPointsAtOrigin(layer.fOutline, 2);
    AddPointsAtOrigin(layer.fOutline, 3);
    // End points count through the whole glyph: the second contour, with three points, ends at
    // index 4. The flag run ignores the contour boundary, so 39 04 covers all five points.
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0002 0000 0000 0000 0000 0001 0004 0000 39 04"));
}

TEST(GlyfRecords, ComponentArgumentsAsBytesOrWords) {
    TTestComposite t;
    // 127 and -128 are the outermost values a signed byte holds, so this component keeps byte
    // arguments. In the next one 128 alone forces words for both arguments (bit 0001), although
    // its y offset rounds from 0.5 to 0.
    t.Add(t.a, 127, -128);
    t.Add(t.b, 128, 0.5);
    // Box: A at (127..227, -128..-28), B at (128..228, 0..100): at the offset written.
    EXPECT_EQ(GlyfHex(t.Outline()), Hex("FFFF 007F FF80 00E4 0064 0022 0001 7F 80 0003 0002 0080 0000"));
}

TEST(GlyfRecords, ACompositesBoxIsWhereItsComponentsAreWritten) {
    TTestComposite t;
    t.Add(t.a, 10, 20);
    // Due to be measured, at whole offsets: the box written is the one the outline keeps.
    EXPECT_EQ(GlyfHex(t.Outline()), Hex("FFFF 000A 0014 006E 0078 0002 0001 0A 14"));
    const TDoubleRect kept = t.Outline().BoundingBox();
    EXPECT_EQ(std::vector<double>({kept.Left, kept.Top, kept.Right, kept.Bottom}),
              std::vector<double>({10, 20, 110, 120}));
    // The component's glyph grows while the composite keeps its box: the record measures
    // the component where it lies now.
    AddRectCW(t.a->Elements(), 0, 0, 300, 50);
    EXPECT_EQ(t.Outline().BoundingBox().Right, 110);
    EXPECT_EQ(GlyfHex(t.Outline()), Hex("FFFF 000A 0014 0136 0078 0002 0001 0A 14"));
    // Moved to a fraction, where the record's rounded offset places it (10.5 to 10).
    t.Outline().MoveOutline(0.5, 0);
    // Half goes to even here as well, so 10.5 is written as 0A and the record equals the one
    // before the move. A box taken from the unrounded offset would not match the place a reader
    // gives the component.
    EXPECT_EQ(GlyfHex(t.Outline()), Hex("FFFF 000A 0014 0136 0078 0002 0001 0A 14"));
}

TEST(GlyfRecords, TheThreeScaleFormsInTheirValueOrder) {
    TTestComposite t;
    // All three components use glyph A at offset zero, so their records differ only in the scale
    // form. The values are 2.14 fixed point: 4000 is 1, 2000 is 0.5, 1000 is 0.25 and E000 is
    // -0.5.
    TCompositeMember& uniform = t.Add(t.a, 0, 0);
    uniform.xScale = uniform.yScale = 0.5;
    TCompositeMember& xy = t.Add(t.a, 0, 0);
    xy.yScale = 0.5;
    TCompositeMember& matrix = t.Add(t.a, 0, 0);
    matrix.scale01 = 0.25;
    matrix.scale10 = -0.5;
    const QString hex = GlyfHex(t.Outline());
    // Twenty hex digits are the ten bytes of contour count and box, skipped here. Bit 0008
    // announces one scale, 0040 two and 0080 four, written as xScale, scale01, scale10, yScale.
    // The smallest form that holds the values is chosen; bit 0020 is missing from the last
    // component because none follows.
    EXPECT_EQ(hex.mid(20), Hex("002A 0001 0000 2000  0062 0001 0000 4000 2000  0082 0001 0000 4000 1000 E000 4000"));
}

TEST(GlyfRecords, ComponentOptionFlags) {
    TTestComposite t;
    TCompositeMember& m = t.Add(t.a, 0, 0);
    m.UseRound = true;
    m.UseMetrics = true;
    m.ScaledComponentOffset = true;
    m.OverlapCompound = true;  // not consulted
    TCompositeMember& n = t.Add(t.b, 0, 0);
    n.UnscaledComponentOffset = true;
    // 0A26 is made up of 0800 scaled offset, 0200 metrics, 0020 more components, 0004 rounding and
    // 0002 offsets. Bit 0400 stays clear although OverlapCompound is set; it comes from the second
    // argument of GlyfHex, as the next check shows.
    EXPECT_EQ(GlyfHex(t.Outline()).mid(20), Hex("0A26 0001 0000 1002 0002 0000"));
    // With the overlap decision only the first component carries 0x0400.
    EXPECT_EQ(GlyfHex(t.Outline(), true).mid(20), Hex("0E26 0001 0000 1002 0002 0000"));
}

TEST(GlyfRecords, InstructionsFollowTheLastComponentOnly) {
    TTestComposite t;
    t.Add(t.a, 1, 2);
    t.Add(t.b, 3, 4);
    t.Outline().SetInstructionStream(QByteArray::fromHex("010203"));
    // The last component's flags gain 0100, and the length 0003 and the bytes come after its
    // arguments. The first component has only 0020 and 0002, as instructions belong to the whole
    // glyph.
    EXPECT_EQ(GlyfHex(t.Outline()).mid(20), Hex("0022 0001 0102 0102 0002 0304 0003 010203"));
    // Without hinting bit 0100 has to go together with the bytes. If it stayed, a reader would
    // look for a length after the last component.
    EXPECT_EQ(GlyfHex(t.Outline(), false, false).mid(20), Hex("0022 0001 0102 0002 0002 0304"));
    TMemoryStream woff;
    t.Outline().SaveToStreamWoffComposite(woff);
    // The WOFF2 composite stream starts at the first component, without count or box, so nothing
    // is skipped here. It keeps bit 0100 but neither length nor bytes, because WOFF2 carries
    // instructions in a stream of their own.
    EXPECT_EQ(QString::fromLatin1(Bytes(woff).toHex()).toUpper(), Hex("0022 0001 0102 0102 0002 0304"));
}

TEST(GlyfRecords, ComponentIndexIsTheGlyphsCurrentIndexOrTheRecordedOne) {
    TTestComposite t;
    t.Add(t.a, 0, 0);
    // The index changes after the component was added, so the 0007 expected below can only be
    // looked up while writing. The second component has no glyph to ask and falls back on its
    // recorded 300, or 012C.
    t.a->fIndex = 7;
    TCompositeMember& unresolved = t.Outline().Elements().AddComponent()->Component();
    unresolved.GlyphIndexOrg = 300;
    EXPECT_EQ(GlyfHex(t.Outline()).mid(20), Hex("0022 0007 0000 0002 012C 0000"));
}

// --- what the record's fields cannot hold ---

TEST(GlyfRecords, RefusesOutlinesTheFieldsCannotHold) {
    {
        TTestLayer layer;
        // The last index would be 65535, or FFFF, the value the reader takes for a glyph with no
        // points (see ZeroPointsRaises). One point fewer ends at FFFE and is accepted.
        AddPointsAtOrigin(layer.fOutline, 65536);
        TMemoryStream s;
        EXPECT_THROW(layer.fOutline.SaveToStreamTTF(s, false, true, false), FontException);
        EXPECT_EQ(s.Size(), 0);
        layer.fOutline.Elements().OutlineContours()[0]->Delete(0);
        EXPECT_NO_THROW(layer.fOutline.SaveToStreamTTF(s, false, true, false));
    }
    {
        TTestLayer layer;
        // The contour count is a signed 16-bit field in which negative values do not mean
        // contours. 32767 is the largest count; 32768 would be stored as 8000 and read back as
        // negative.
        for (int i = 0; i < 32768; ++i) AddPointsAtOrigin(layer.fOutline, 1);
        TMemoryStream s;
        EXPECT_THROW(layer.fOutline.SaveToStreamTTF(s, false, true, false), FontException);
        EXPECT_EQ(s.Size(), 0);
    }
    {
        TTestLayer layer;
        TContour& c = NewContour(layer.fOutline);
        // Each coordinate fits 16 bits by itself, so clamping does not help; the limit met here is
        // that of the delta. A signed word runs from -32768 to 32767, which is why the same
        // distance is accepted backwards and refused forwards.
        c.AddNewPointDouble(-20000, 0, true);
        c.AddNewPointDouble(12767, 0, true);  // 32767 apart: fits
        c.AddNewPointDouble(-20001, 0, true);  // 32768 back: fits
        c.AddNewPointDouble(12767, 0, true);   // 32768 on: does not
        TMemoryStream s;
        try {
            layer.fOutline.SaveToStreamTTF(s, false, true, false);
            FAIL();
        } catch (const FontException& e) {
            // The message counts points from 0, so it names the third and fourth points added
            // above.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Points 2 and 3"))) << e.Message().toStdString();
        }
        EXPECT_EQ(s.Size(), 0);
        c.Delete(3);
        EXPECT_NO_THROW(layer.fOutline.SaveToStreamTTF(s, false, true, false));
    }
    {
        TTestLayer layer;
        AddPointsAtOrigin(layer.fOutline, 1);
        // The instruction length is an unsigned 16-bit field, so 65535 bytes is the most it can
        // give. With hinting off the stream is not written at all, and its size no longer matters.
        layer.fOutline.SetInstructionStream(QByteArray(65536, '\x01'));
        TMemoryStream s;
        EXPECT_THROW(layer.fOutline.SaveToStreamTTF(s, false, true, false), FontException);
        EXPECT_NO_THROW(layer.fOutline.SaveToStreamTTF(s, false, false, false));
    }
    {
        TTestComposite t;
        // Unlike a point's coordinate, a component offset beyond 16 bits is not clamped: the
        // record is refused.
        t.Add(t.a, 40000, 0);
        TMemoryStream s;
        EXPECT_THROW(t.Outline().SaveToStreamTTF(s, false, true, false), FontException);
        EXPECT_EQ(s.Size(), 0);
    }
}

// --- reading ---

namespace {

// Gives the outline as one line of text so that a test can compare it whole. A contour is a
// bracketed list of points with "o" after an off-curve one; a component shows index, offset, then
// xScale, scale01, scale10 and yScale. The index is the recorded one, since a component just read
// has no glyph attached.
QString DescribeOutline(TOutlineBase& aOutline) {
    QStringList parts;
    TOutlineElements& e = aOutline.Elements();
    for (int32_t i = 0; i < e.Count(); ++i) {
        if (const TOutlinePath* p = e[i]->AsPath()) {
            QStringList pts;
            const TContour& c = p->Contour();
            for (int32_t k = 0; k < c.Count(); ++k) {
                const TTrueTypePoint& pt = c.Points()[static_cast<size_t>(k)];
                pts << QStringLiteral("%1,%2%3").arg(pt.Coordinate.X).arg(pt.Coordinate.Y).arg(pt.OnCurve ? "" : "o");
            }
            parts << QLatin1Char('[') + pts.join(QLatin1Char(' ')) + QLatin1Char(']');
        } else {
            const TCompositeMember& m = e[i]->AsComponent()->Component();
            parts << QStringLiteral("<%1 %2,%3 %4 %5 %6 %7>")
                         .arg(m.GlyphIndexOrg)
                         .arg(m.offsetX)
                         .arg(m.offsetY)
                         .arg(m.xScale)
                         .arg(m.scale01)
                         .arg(m.scale10)
                         .arg(m.yScale);
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(GlyfRecords, ReadsSimpleRecords) {
    TTestLayer layer;
    // After the box come end points 1 and 4, two instruction bytes, the flags 14 11 15 39 01 and
    // the y deltas 03, 012F, FF. Deltas run on across contours: the second contour starts at 300 -
    // 255 = 45.
    LoadGlyfHex(layer.fOutline, "0002 0000 FFFD 0000 012C 0001 0004 0002 B001 14 11 15 39 01 03 012F FF");
    // Contour 1: (0,-3) off, (0,300) on; contour 2: (0,45) on, then two at the same place.
    EXPECT_EQ(DescribeOutline(layer.fOutline), QStringLiteral("[0,-3o 0,300] [0,45 0,45 0,45]"));
    EXPECT_EQ(layer.fOutline.InstructionStream(), QByteArray::fromHex("B001"));
}

TEST(GlyfRecords, ReadsCompositeRecords) {
    TTestLayer layer;
    // The first component has signed byte arguments, so FF is -1. The second has words (bit 0001)
    // and two scales, the third a matrix. Its bit 0100 announces the instruction length 0002 that
    // follows the matrix.
    LoadGlyfHex(layer.fOutline,
                "FFFF 0000 0000 0000 0000  002A 0001 FF 02 2000  0063 0005 0100 FF00 4000 2000  "
                "0182 0001 00 00 4000 1000 E000 4000  0002 0A0B");
    EXPECT_EQ(DescribeOutline(layer.fOutline),
              QStringLiteral("<1 -1,2 0.5 0 0 0.5> <5 256,-256 1 0 0 0.5> <1 0,0 1 0.25 -0.5 1>"));
    EXPECT_EQ(layer.fOutline.InstructionStream(), QByteArray::fromHex("0A0B"));
    const TCompositeMember& m = *layer.fOutline.Elements().OutlineComponents()[0];
    EXPECT_TRUE(m.AreXYValues);
    // Reading only records the index. The glyph itself is not looked up, so the component has no
    // outline to measure yet.
    EXPECT_EQ(m.fGlyph, nullptr);
}

TEST(GlyfRecords, ReadsPointMatchedComponentsAndOptionFlags) {
    TTestLayer layer;
    // Bit 0002 is clear, so the two arguments are point numbers and not offsets. They are
    // unsigned: 81 is 129 and FE is 254, where an offset byte of 81 would mean -127. The offsets
    // keep zero.
    LoadGlyfHex(layer.fOutline, "FFFF 0000 0000 0000 0000  0E04 0003 81 FE");
    const TCompositeMember& m = *layer.fOutline.Elements().OutlineComponents()[0];
    EXPECT_FALSE(m.AreXYValues);
    EXPECT_EQ(m.Match1, 0x81);
    EXPECT_EQ(m.Match2, 0xFE);
    EXPECT_EQ(m.offsetX, 0);
    EXPECT_TRUE(m.UseRound);
    EXPECT_TRUE(m.UseMetrics);
    EXPECT_TRUE(m.OverlapCompound);
    EXPECT_TRUE(m.ScaledComponentOffset);
    EXPECT_FALSE(m.UnscaledComponentOffset);
}

TEST(GlyfRecords, CompositeEndsWithTheComponentWithoutMoreFlag) {
    TTestLayer layer;
    // The first component's flags lack 0020, so reading stops there, and the well-formed component
    // behind it is ignored.
    LoadGlyfHex(layer.fOutline, "FFFF 0000 0000 0000 0000  0002 0001 01 02  0002 0002 03 04");
    EXPECT_EQ(DescribeOutline(layer.fOutline), QStringLiteral("<1 1,2 1 0 0 1>"));
}

TEST(GlyfRecords, DamagedRecordsGiveAnEmptyOutline) {
    const char* damaged[] = {
        "00",                                          // half a contour count
        "0001 0000 0000 0000",                         // header cut short
        "0002 0000 0000 0000 0000 0001",               // end points cut short
        "0001 0000 0000 0000 0000 0002 0000 31 33",    // flags cut short
        "0001 0000 0000 0000 0000 0001 0000 33 33 05", // x data cut short
        "0001 0000 0000 0000 0000 0000 0005 0102",     // instructions beyond the record
        "0002 0000 0000 0000 0000 0003 0001 0000 39 03", // end points that shrink
        "FFFF 0000 0000 0000 0000 0022 0001 01 02",    // more components announced, none there
        "FFFF 0000 0000 0000 0000 0003 0001 01",       // word arguments cut short
        "FFFF 0000 0000 0000 0000 0082 0001 01 02 4000", // matrix cut short
        "FFFF 0000 0000 0000 0000 0102 0001 01 02 0004 01", // instructions cut short
        "0000 0000 0000 0000 0000",                    // no contours
        "FFFE 0000 0000 0000 0000 0002 0001 01 02",    // another negative count
    };
    // Damage of these kinds does not raise; the outline ends up empty. What was there before is
    // replaced too, so a failed load cannot leave an earlier glyph's contour in place.
    for (const char* hex : damaged) {
        TTestLayer layer;
        AddPointsAtOrigin(layer.fOutline, 2);  // something to be replaced
        LoadGlyfHex(layer.fOutline, QString::fromLatin1(hex));
        EXPECT_EQ(layer.fOutline.Elements().Count(), 0) << hex;
        EXPECT_EQ(layer.fOutline.GlyphType(), gtEmpty) << hex;
    }
}

TEST(GlyfRecords, ARecordNeverReadsPastItsEnd) {
    // The record is followed by the next glyph's bytes; a read that would use them is
    // refused, whatever those bytes say.
    const QByteArray bytes = QByteArray::fromHex("0001 0000 0000 0000 0000 0001 0000 33 33 05 07");
    TPointerStream s(bytes.constData(), bytes.size());
    TTestLayer layer;
    // The last argument is an absolute end position in the stream, not a length. Here it lies just
    // before the two x bytes: the flags can be read, but the deltas they ask for are beyond the
    // record.
    layer.fOutline.LoadFromGlyfStream(s, 3, 0, bytes.size() - 2);
    EXPECT_EQ(layer.fOutline.Elements().Count(), 0);
    // The same call with the full end works without a rewind, so loading moves to the start
    // position itself. The deltas 5 and 7 give x = 5 and 12.
    layer.fOutline.LoadFromGlyfStream(s, 3, 0, bytes.size());
    EXPECT_EQ(DescribeOutline(layer.fOutline), QStringLiteral("[5,0 12,0]"));
    EXPECT_EQ(s.Position(), bytes.size());
}

TEST(GlyfRecords, RepeatBeyondThePointsIsCut) {
    TTestLayer layer;
    // Two points, but the flag repeats five times: the points keep their count.
    LoadGlyfHex(layer.fOutline, "0001 0000 0000 0000 0000 0001 0000 39 04");
    // 39 04 describes five points, but the end point says two. The extra repeats are dropped
    // instead of adding points or failing the record.
    EXPECT_EQ(DescribeOutline(layer.fOutline), QStringLiteral("[0,0 0,0]"));
}

TEST(GlyfRecords, ZeroPointsRaises) {
    TTestLayer layer;
    try {
        // The number of points is the last end point plus one, and FFFF makes that 0. Unlike the
        // damaged records above, this case raises, so a caller has to expect the exception.
        LoadGlyfHex(layer.fOutline, "0001 0000 0000 0000 0000 FFFF 0000");
        FAIL();
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Simple Glyph with 0 number of points"));
    }
}

TEST(GlyfRecords, ContoursWithoutPointsAreReadButNotWritten) {
    TTestLayer layer;
    // The end points 0, 0, 1 make the second contour empty, as it ends where the first one does.
    // The reader keeps it, which leaves three contours holding two points.
    LoadGlyfHex(layer.fOutline, "0003 0000 0000 0000 0000 0000 0000 0001 0000 31 31");
    ASSERT_EQ(layer.fOutline.NumberOfContours(), 3);
    EXPECT_EQ(layer.fOutline.Elements().OutlineContours()[1]->Count(), 0);
    // The writer leaves the empty contour out of both the count and the end points, so writing a
    // record just read need not give the same bytes.
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0002 0000 0000 0000 0000 0000 0001 0000 39 01"));

    // At the start such a contour would need the end point index -1.
    TTestLayer leading;
    leading.fOutline.Elements().AddPath(bcQuadraticTTF);
    // With no point in any contour there is nothing to write, and the result is the same as for an
    // outline without elements.
    EXPECT_EQ(GlyfHex(leading.fOutline), QString());
    AddPointsAtOrigin(leading.fOutline, 2);
    EXPECT_EQ(GlyfHex(leading.fOutline), Hex("0001 0000 0000 0000 0000 0001 0000 39 01"));
}

TEST(GlyfRecords, WriteReadWriteIsStable) {
    TTestComposite t;
    // The offset is written as 0,-301. Since -301 does not fit a signed byte, both arguments
    // become words.
    TCompositeMember& m = t.Add(t.a, 0.5, -300.7);
    m.xScale = 0.3;
    m.yScale = 0.70001;
    m.UseMetrics = true;
    t.Add(t.b, 12, 13).scale10 = 0.1;
    const QString first = GlyfHex(t.Outline());
    TTestLayer back;
    LoadGlyfHex(back.fOutline, first);
    EXPECT_EQ(DescribeOutline(back.fOutline),
              QStringLiteral("<1 0,-301 %1 0 0 %2> <2 12,13 1 0 %3 1>")
                  .arg(F2Dot14ToDouble(DoubleToF2Dot14(0.3)))
                  .arg(F2Dot14ToDouble(DoubleToF2Dot14(0.70001)))
                  .arg(F2Dot14ToDouble(DoubleToF2Dot14(0.1))));
    EXPECT_TRUE(back.fOutline.Elements().OutlineComponents()[0]->UseMetrics);
    back.fOutline.WOFF2ForceBoundingBox(-1, -2, 3, 4);  // the components are unresolved here
    // Only the part after the header can be compared, because the box was forced to other values
    // above. The components must match byte for byte: values already rounded do not round again.
    EXPECT_EQ(GlyfHex(back.fOutline).mid(20), first.mid(20));

    TTestLayer simple;
    TContour& c = NewContour(simple.fOutline);
    c.AddNewPointDouble(10.4, -20.6, true);
    c.AddNewPointDouble(300, 20, false);
    c.AddNewPointDouble(-5000, 7, true);
    const QString once = GlyfHex(simple.fOutline);
    TTestLayer again;
    LoadGlyfHex(again.fOutline, once);
    EXPECT_EQ(DescribeOutline(again.fOutline), QStringLiteral("[10,-21 300,20o -5000,7]"));
    EXPECT_EQ(GlyfHex(again.fOutline), once);
}

TEST(GlyfRecords, TheReadBoxHoldsWhileTheGlyphLoads) {
    TTestFont font;
    TTestGlyph* g = font.Add(QStringLiteral("g"));
    TTestLayer layer(g, &font);
    g->fStates.Include(gsLoading);
    // The header gives the box -10, -20, 100, 200, while the only point lies at the origin. The
    // two differ on purpose, so the results below show whether the stored or the measured box is
    // in use. Bottom is the larger y here.
    LoadGlyfHex(layer.fOutline, "0001 FFF6 FFEC 0064 00C8 0000 0000 31");
    EXPECT_EQ(layer.fOutline.BoundingBox().Left, -10);
    EXPECT_EQ(layer.fOutline.BoundingBox().Bottom, 200);
    // From here on the stored box no longer counts and the outline is measured: one point at the
    // origin, hence zeros.
    g->fStates.Exclude(gsLoading);
    EXPECT_EQ(layer.fOutline.BoundingBox().Left, 0);
    EXPECT_EQ(layer.fOutline.BoundingBox().Bottom, 0);
}

TEST(GlyfRecords, ReadsFromAFileStreamAtAnOffset) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("glyf.bin"));
    const QByteArray record = QByteArray::fromHex("0001 0000 0000 0000 0000 0001 0000 33 33 05 07");
    {
        // The inner block closes the file and so flushes it before TFileStream opens the same
        // path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("junk") + record + QByteArray("tail"));
    }
    TFileStream s(path, fmOpenRead | fmShareDenyNone);
    TTestLayer layer;
    layer.fOutline.LoadFromGlyfStream(s, 1, 4, 4 + record.size());
    EXPECT_EQ(DescribeOutline(layer.fOutline), QStringLiteral("[5,0 12,0]"));
    EXPECT_EQ(s.Position(), 4 + record.size());
    // One byte less cuts off the second x delta. The file still has that byte, so only the end
    // position can make the load fail.
    layer.fOutline.LoadFromGlyfStream(s, 1, 4, 4 + record.size() - 1);
    EXPECT_EQ(layer.fOutline.Elements().Count(), 0);
}

TEST(GlyfRecords, TheWrittenBoxIsTheStoredOneWhileItHolds) {
    TTestFont font;
    TTestGlyph* g = font.Add(QStringLiteral("g"));
    TTestLayer layer(g, &font);
    g->fStates.Include(gsLoading);
    LoadGlyfHex(layer.fOutline, "0001 FFF6 FFEC 0064 00C8 0000 0000 31");
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0001 FFF6 FFEC 0064 00C8 0000 0000 31"));
    g->fStates.Exclude(gsLoading);
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0001 0000 0000 0000 0000 0000 0000 31"));
    // A forced box is written even though the glyph is not loading and the point lies outside the
    // middle of it; the record takes it without measuring.
    layer.fOutline.WOFF2ForceBoundingBox(-1, -2, 3, 4);
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0001 FFFF FFFE 0003 0004 0000 0000 31"));
    // Moved by fractions: the box is the one of the point as written, (8, 0).
    layer.fOutline.MoveOutline(7.5, -0.5);
    EXPECT_EQ(GlyfHex(layer.fOutline), Hex("0001 0008 0000 0008 0000 0000 0000 33 08"));
}
