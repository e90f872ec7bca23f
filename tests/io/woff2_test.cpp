// The WOFF2 pieces: the known-tag list, the triplet form of a point's move, the
// variable-length numbers and the transformed glyf data built from glyf and loca
// bytes, its streams read back field by field.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <vector>

#include "fontdata/stream_helper.h"
#include "io/woff2_glyf_transform.h"
#include "support/python_reference.h"
#include "tests/io/font_bytes.h"

using namespace vellumite;
using namespace vellumite::fontbytes;

namespace {

QByteArray Hex(const char* aHex) { return QByteArray::fromHex(aHex); }

// ---- glyf bytes for the tests -------------------------------------------------

struct TGlyphPoint {
    int X;
    int Y;
    bool OnCurve = true;
};

// A simple glyph with every coordinate as a 16-bit delta (no short forms, no
// repeats). aBox overrides the box of the points when given.
QByteArray SimpleGlyph(const std::vector<std::vector<TGlyphPoint>>& aContours, const QByteArray& aInstructions = {},
                       uint8_t aFirstFlagExtra = 0, const std::vector<int>& aBox = {}) {
    int xMin = 0x7FFF, yMin = 0x7FFF, xMax = -0x8000, yMax = -0x8000;
    QByteArray endPts, flags, xs, ys;
    int count = 0, px = 0, py = 0;
    for (const auto& contour : aContours) {
        for (const TGlyphPoint& p : contour) {
            xMin = std::min(xMin, p.X);
            yMin = std::min(yMin, p.Y);
            xMax = std::max(xMax, p.X);
            yMax = std::max(yMax, p.Y);
            uint8_t flag = p.OnCurve ? 1 : 0;
            if (count == 0) flag |= aFirstFlagExtra;
            flags.append(static_cast<char>(flag));
            xs += U16(static_cast<uint16_t>(p.X - px));
            ys += U16(static_cast<uint16_t>(p.Y - py));
            px = p.X;
            py = p.Y;
            ++count;
        }
        endPts += U16(static_cast<uint16_t>(count - 1));
    }
    if (!aBox.empty()) {
        xMin = aBox[0];
        yMin = aBox[1];
        xMax = aBox[2];
        yMax = aBox[3];
    }
    return U16(static_cast<uint16_t>(aContours.size())) + U16(static_cast<uint16_t>(xMin)) +
           U16(static_cast<uint16_t>(yMin)) + U16(static_cast<uint16_t>(xMax)) + U16(static_cast<uint16_t>(yMax)) +
           endPts + U16(static_cast<uint16_t>(aInstructions.size())) + aInstructions + flags + xs + ys;
}

// A composite glyph of the given component records (each starting with its flags).
QByteArray CompositeGlyph(const QByteArray& aRecords, const QByteArray& aTail = {},
                          const std::vector<int>& aBox = {-10, -20, 300, 400}) {
    QByteArray g = U16(0xFFFF);
    for (int v : aBox) g += U16(static_cast<uint16_t>(v));
    return g + aRecords + aTail;
}

// glyf and loca of the glyphs, each padded to an even length, loca short or long.
TWOFF2GlyfSource Source(const std::vector<QByteArray>& aGlyphs, int aIndexFormat = 0) {
    TWOFF2GlyfSource s;
    s.IndexFormat = aIndexFormat;
    s.NumGlyphs = static_cast<int32_t>(aGlyphs.size());
    auto entry = [&](uint32_t offset) { s.Loca += aIndexFormat ? U32(offset) : U16(offset / 2); };
    for (const QByteArray& g : aGlyphs) {
        entry(static_cast<uint32_t>(s.Glyf.size()));
        s.Glyf += g;
        if (s.Glyf.size() % 2) s.Glyf.append('\0');
    }
    entry(static_cast<uint32_t>(s.Glyf.size()));
    return s;
}

// The transformed data cut into its header fields and streams.
struct TTransformed {
    uint16_t Version = 0, OptionFlags = 0, NumGlyphs = 0, IndexFormat = 0;
    QByteArray NContour, NPoints, Flag, Glyph, Composite, BBoxes, Instruction, Rest;
};

uint32_t ReadU32(const QByteArray& b, int at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint16_t ReadU16(const QByteArray& b, int at) { return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1])); }

TTransformed Cut(const QByteArray& aData) {
    TTransformed t;
    EXPECT_GE(aData.size(), 36);
    if (aData.size() < 36) return t;
    t.Version = ReadU16(aData, 0);
    t.OptionFlags = ReadU16(aData, 2);
    t.NumGlyphs = ReadU16(aData, 4);
    t.IndexFormat = ReadU16(aData, 6);
    int at = 36;
    QByteArray* parts[] = {&t.NContour, &t.NPoints, &t.Flag, &t.Glyph, &t.Composite, &t.BBoxes, &t.Instruction};
    for (int i = 0; i < 7; ++i) {
        const int size = static_cast<int>(ReadU32(aData, 8 + 4 * i));
        *parts[i] = aData.mid(at, size);
        at += size;
    }
    t.Rest = aData.mid(at);
    return t;
}

TTransformed Transform(const TWOFF2GlyfSource& aSource) {
    TMemoryStream target;
    EXPECT_TRUE(BuildWOFF2TransformedGlyf(aSource, target));
    return Cut(target.Bytes());
}

QByteArray Written(void (TStreamHelper::*aWrite)(uint32_t), uint32_t aValue) {
    TMemoryStream s;
    TStreamHelper h(s);
    (h.*aWrite)(aValue);
    return s.Bytes();
}

} // namespace

// ---- known tags -----------------------------------------------------------------

TEST(WOFF2KnownTags, IndexesOfTheDirectory) {
    EXPECT_EQ(WOFF2KnownTagIndex("cmap"), 0);
    EXPECT_EQ(WOFF2KnownTagIndex("head"), 1);
    EXPECT_EQ(WOFF2KnownTagIndex("hmtx"), 3);
    EXPECT_EQ(WOFF2KnownTagIndex("OS/2"), 6);
    EXPECT_EQ(WOFF2KnownTagIndex("glyf"), 10);
    EXPECT_EQ(WOFF2KnownTagIndex("loca"), 11);
    EXPECT_EQ(WOFF2KnownTagIndex("CFF "), 13);
    EXPECT_EQ(WOFF2KnownTagIndex("Sill"), 62);
    // Case and the blank count; a tag that is not in the list gets 63.
    EXPECT_EQ(WOFF2KnownTagIndex("CFF2"), 63);
    EXPECT_EQ(WOFF2KnownTagIndex("os/2"), 63);
    EXPECT_EQ(WOFF2KnownTagIndex("STAT"), 63);
    EXPECT_EQ(WOFF2KnownTagIndex(TTag::FromValue(0x53564720)), 36);  // 'SVG '
}

TEST(WOFF2KnownTags, EveryRowAgreesWithFontTools) {
    QString out;
    ASSERT_TRUE(RunPython(QStringLiteral("from fontTools.ttLib.woff2 import woff2KnownTags as k\n"
                                         "print('|'.join(k))"),
                          out))
        << out.toStdString();
    const QStringList theirs = out.split(QLatin1Char('|'));
    ASSERT_EQ(theirs.size(), kWOFF2KnownTagCount);
    for (int i = 0; i < kWOFF2KnownTagCount; ++i) {
        EXPECT_EQ(WOFF2KnownTags[i].ToQString(), theirs[i]) << i;
        EXPECT_EQ(WOFF2KnownTagIndex(TTag(theirs[i])), i);
    }
}

// ---- variable-length numbers ------------------------------------------------------

TEST(WOFF2Numbers, Forms255UInt16) {
    const struct {
        uint32_t Value;
        const char* Hex;
    } cases[] = {{0, "00"},       {252, "fc"},     {253, "ff00"},   {300, "ff2f"},   {506, "fffd"},
                 {507, "fffe"},   {508, "ffff"},   {509, "fe03"},   {600, "fe5e"},   {761, "feff"},
                 {762, "fd02fa"}, {1000, "fd03e8"}, {65535, "fdffff"}};
    for (const auto& c : cases)
        EXPECT_EQ(Written(&TStreamHelper::Write255UInt16, c.Value).toHex(), QByteArray(c.Hex)) << c.Value;
}

TEST(WOFF2Numbers, FormsUIntBase128) {
    const struct {
        uint32_t Value;
        const char* Hex;
    } cases[] = {{0, "00"},         {1, "01"},           {127, "7f"},           {128, "8100"},
                 {16383, "ff7f"},   {16384, "818000"},   {63, "3f"},           {1000, "8768"},
                 {0x0FFFFFFF, "ffffff7f"}, {0xFFFFFFFF, "8fffffff7f"}};
    for (const auto& c : cases)
        EXPECT_EQ(Written(&TStreamHelper::WriteUIntBase128, c.Value).toHex(), QByteArray(c.Hex)) << c.Value;
}

// ---- triplets -----------------------------------------------------------------------

namespace {

// One row of the triplet table, built here from the format's description.
struct TTripletRow {
    int XBits, YBits, DeltaX, DeltaY, XSign, YSign;
};

std::vector<TTripletRow> TripletTable() {
    std::vector<TTripletRow> rows;
    for (int d : {0, 256, 512, 768, 1024})
        for (int s : {-1, 1}) rows.push_back({0, 8, 0, d, 0, s});
    for (int d : {0, 256, 512, 768, 1024})
        for (int s : {-1, 1}) rows.push_back({8, 0, d, 0, s, 0});
    for (int dx : {1, 17, 33, 49})
        for (int dy : {1, 17, 33, 49})
            for (int ys : {-1, 1})
                for (int xs : {-1, 1}) rows.push_back({4, 4, dx, dy, xs, ys});
    for (int dx : {1, 257, 513})
        for (int dy : {1, 257, 513})
            for (int ys : {-1, 1})
                for (int xs : {-1, 1}) rows.push_back({8, 8, dx, dy, xs, ys});
    for (int bits : {12, 16})
        for (int ys : {-1, 1})
            for (int xs : {-1, 1}) rows.push_back({bits, bits, 0, 0, xs, ys});
    return rows;
}

bool Holds(int aBits, int aDelta, int aSign, int aValue, int& aPart) {
    if (aBits == 0) return aValue == 0;
    aPart = aValue * aSign - aDelta;
    return aPart >= 0 && aPart < (1 << aBits);
}

} // namespace

TEST(WOFF2Triplets, TheLowestRowThatHoldsTheMove) {
    const std::vector<TTripletRow> rows = TripletTable();
    ASSERT_EQ(rows.size(), 128u);
    const int edges[] = {0,   1,   2,   15,  16,   17,   48,   49,   63,   64,   65,   100,   255,  256,
                         257, 511, 512, 513, 767,  768,  769,  1023, 1024, 1279, 1280, 1281, 4095, 4096,
                         4097, 32767, 65535};
    std::vector<int> values;
    for (int e : edges) {
        values.push_back(e);
        if (e) values.push_back(-e);
    }
    for (int dx : values)
        for (int dy : values)
            for (bool on : {true, false}) {
                int expected = -1, xPart = 0, yPart = 0;
                for (int f = 0; f < 128 && expected < 0; ++f) {
                    const TTripletRow& r = rows[f];
                    if (Holds(r.XBits, r.DeltaX, r.XSign, dx, xPart) && Holds(r.YBits, r.DeltaY, r.YSign, dy, yPart))
                        expected = f;
                }
                ASSERT_GE(expected, 0);
                const TTripletRow& r = rows[expected];
                const uint32_t value = (uint32_t(r.XBits ? xPart : 0) << r.YBits) | uint32_t(r.YBits ? yPart : 0);
                const int bytes = (r.XBits + r.YBits) / 8;
                const TWOFF2Triplet t = EncodeWOFF2Triplet(dx, dy, on);
                ASSERT_EQ(t.Flag, expected + (on ? 0 : 128)) << dx << "," << dy;
                ASSERT_EQ(t.ByteCount, bytes) << dx << "," << dy;
                uint32_t got = 0;
                for (int i = 0; i < bytes; ++i) got = (got << 8) | t.Bytes[i];
                ASSERT_EQ(got, value) << dx << "," << dy;
            }
}

// ---- transformed glyf ---------------------------------------------------------------

TEST(WOFF2GlyfTransform, SimpleGlyphStreams) {
    const TTransformed t = Transform(Source({SimpleGlyph({{{0, 0}, {100, 0}, {100, 100, false}}})}));
    EXPECT_EQ(t.Version, 0);
    EXPECT_EQ(t.OptionFlags, 0);
    EXPECT_EQ(t.NumGlyphs, 1);
    EXPECT_EQ(t.IndexFormat, 0);
    EXPECT_EQ(t.NContour.toHex(), "0001");
    EXPECT_EQ(t.NPoints.toHex(), "03");
    EXPECT_EQ(t.Flag.toHex(), "000b81");
    EXPECT_EQ(t.Glyph.toHex(), "00646400");
    EXPECT_EQ(t.Composite.toHex(), "");
    // A one-glyph bitmap of four zero bytes, no explicit box.
    EXPECT_EQ(t.BBoxes.toHex(), "00000000");
    EXPECT_EQ(t.Instruction.toHex(), "");
    EXPECT_EQ(t.Rest.toHex(), "");
}

TEST(WOFF2GlyfTransform, ShortCoordinatesSameBitsRepeatsAndInstructions) {
    // Three contours packed the way real fonts pack them: (10,20) on, (10,40) on,
    // (-5,40) off | (-5,40) on, (-5,40) on | (300,-200) off.
    QByteArray g = U16(3) + U16(uint16_t(-5)) + U16(uint16_t(-200)) + U16(300) + U16(40) + U16(2) + U16(4) +
                   U16(5) + U16(3) + Hex("b00102");
    // Flags: short positive x and y; same x, short y; short negative x, same y; a
    // flag of same x and y repeated once; words for both.
    g += Hex("37" "35" "22" "3901" "00");
    g += Hex("0a" "0f") + U16(305);       // x
    g += Hex("14" "14") + U16(uint16_t(-240));  // y
    const TTransformed t = Transform(Source({g}, 1));
    EXPECT_EQ(t.IndexFormat, 1);
    EXPECT_EQ(t.NContour.toHex(), "0003");
    EXPECT_EQ(t.NPoints.toHex(), "030201");
    // Moves (10,20) (0,20) (-15,0) (0,0) (0,0) (305,-240): rows 27, 1, 10+128, 0,
    // 0 and 97+128.
    EXPECT_EQ(t.Flag.toHex(), "1b018a0000e1");
    EXPECT_EQ(t.Glyph.toHex(), "93140f000030ef03");
    EXPECT_EQ(t.Instruction.toHex(), "b00102");
    EXPECT_EQ(t.BBoxes.toHex(), "00000000");
}

TEST(WOFF2GlyfTransform, BoundingBoxBitmapMarksCompositeGlyphs) {
    const QByteArray simple = SimpleGlyph({{{0, 0}, {10, 0}, {10, 10}}});
    // One component: words, offsets, no scale.
    const QByteArray composite = CompositeGlyph(U16(0x0003) + U16(0) + U16(5) + U16(6));
    std::vector<QByteArray> glyphs(9, simple);
    glyphs[1] = composite;
    glyphs[8] = composite;
    glyphs[4] = QByteArray();
    const TTransformed t = Transform(Source(glyphs));
    EXPECT_EQ(t.NumGlyphs, 9);
    EXPECT_EQ(t.NContour.toHex(), "0001" "ffff" "0001" "0001" "0000" "0001" "0001" "0001" "ffff");
    // Bitmap 40 80 00 00, then each composite's stored box.
    EXPECT_EQ(t.BBoxes.toHex(), "40800000" "fff6ffec012c0190" "fff6ffec012c0190");
    EXPECT_EQ(t.Composite.toHex(), "0003000000050006" "0003000000050006");
    EXPECT_EQ(t.NPoints.toHex(), "030303030303");
}

TEST(WOFF2GlyfTransform, CompositeRecordsAsTheyAreWithTheirInstructions) {
    // Two components: byte offsets with a scale and more to come; words with a
    // 2x2 matrix and instructions.
    const QByteArray records = U16(0x0028) + U16(7) + Hex("0304") + U16(0x2000) +
                               U16(0x0181) + U16(300) + U16(1) + U16(2) + Hex("4000000000004000");
    const QByteArray glyph = CompositeGlyph(records, U16(4) + Hex("01020304"), {1, 2, 3, 4});
    const TTransformed t = Transform(Source({SimpleGlyph({{{0, 0}}}), glyph}));
    EXPECT_EQ(t.NContour.toHex(), "0001ffff");
    EXPECT_EQ(t.Composite.toHex(), records.toHex());
    // The simple glyph's one-point move and instruction length, then the composite's
    // instruction length.
    EXPECT_EQ(t.Glyph.toHex(), "00" "00" "04");
    EXPECT_EQ(t.Instruction.toHex(), "01020304");
    EXPECT_EQ(t.BBoxes.toHex(), "40000000" "0001000200030004");
}

TEST(WOFF2GlyfTransform, CompositeWithoutInstructionsWritesNoLength) {
    const QByteArray glyph = CompositeGlyph(U16(0x0002) + U16(1) + Hex("0000"));
    const TTransformed t = Transform(Source({glyph}));
    EXPECT_EQ(t.Glyph.toHex(), "");
    EXPECT_EQ(t.Instruction.toHex(), "");
    EXPECT_EQ(t.Composite.toHex(), "000200010000");
}

TEST(WOFF2GlyfTransform, SimpleGlyphWithAStoredBoxOtherThanItsPointsCarriesIt) {
    const QByteArray exact = SimpleGlyph({{{0, 0}, {10, 20}}});
    const QByteArray wider = SimpleGlyph({{{0, 0}, {10, 20}}}, {}, 0, {-1, 0, 10, 20});
    const TTransformed t = Transform(Source({exact, wider}));
    EXPECT_EQ(t.BBoxes.toHex(), "40000000" "ffff0000000a0014");
}

TEST(WOFF2GlyfTransform, OverlapFlagTravelsInItsBitmap) {
    const QByteArray plain = SimpleGlyph({{{0, 0}, {10, 20}}});
    const QByteArray overlapping = SimpleGlyph({{{0, 0}, {10, 20}}}, {}, 0x40);
    std::vector<QByteArray> glyphs(10, plain);
    glyphs[0] = overlapping;
    glyphs[9] = overlapping;
    const TTransformed t = Transform(Source(glyphs));
    EXPECT_EQ(t.OptionFlags, 1);
    EXPECT_EQ(t.Rest.toHex(), "8040");
    // Without such a glyph there is no bitmap and no option flag.
    const TTransformed none = Transform(Source(std::vector<QByteArray>(10, plain)));
    EXPECT_EQ(none.OptionFlags, 0);
    EXPECT_EQ(none.Rest.toHex(), "");
}

TEST(WOFF2GlyfTransform, NoGlyphs) {
    const TTransformed t = Transform(Source({}));
    EXPECT_EQ(t.NumGlyphs, 0);
    EXPECT_EQ(t.BBoxes.toHex(), "");
    EXPECT_EQ(t.NContour.toHex(), "");
}

TEST(WOFF2GlyfTransform, BytesWithoutAnExactTransformedFormAreRefused) {
    const QByteArray simple = SimpleGlyph({{{0, 0}, {100, 0}, {100, 100, false}}});
    struct TCase {
        const char* Name;
        TWOFF2GlyfSource Source;
    };
    std::vector<TCase> cases;
    auto add = [&](const char* name, TWOFF2GlyfSource s) { cases.push_back({name, std::move(s)}); };
    {
        TWOFF2GlyfSource s = Source({simple});
        s.NumGlyphs = 2;  // loca holds offsets for one glyph only
        add("loca too short for maxp", s);
    }
    {
        TWOFF2GlyfSource s = Source({simple});
        s.Loca += U16(0);  // one offset more than maxp announces
        add("loca too long", s);
    }
    {
        TWOFF2GlyfSource s = Source({simple, simple});
        s.Loca = U16(0) + U16(s.Glyf.size() / 2) + U16(1);  // offsets go backwards
        add("offsets out of order", s);
    }
    {
        TWOFF2GlyfSource s = Source({simple});
        s.Loca = U16(0) + U16(s.Glyf.size() / 2 + 1);  // past the end of glyf
        add("offset past glyf", s);
    }
    {
        TWOFF2GlyfSource s = Source({simple});
        s.IndexFormat = 2;
        add("index format 2", s);
    }
    add("glyph of 8 bytes", Source({simple.left(8)}));
    add("no contours but a header", Source({U16(0) + QByteArray(8, '\0')}));
    add("contour count -2", Source({U16(0xFFFE) + QByteArray(8, '\0')}));
    add("coordinates cut short", Source({simple.left(simple.size() - 2)}));
    add("flags cut short", Source({simple.left(10 + 2 + 2 + 1)}));
    add("repeat past the points", Source({U16(1) + QByteArray(8, '\0') + U16(1) + U16(0) + Hex("0905")}));
    add("contour ends going back",
        Source({U16(2) + QByteArray(8, '\0') + U16(3) + U16(1) + U16(0) + Hex("01010101") + QByteArray(16, '\0')}));
    add("instructions past the glyph", Source({U16(1) + QByteArray(8, '\0') + U16(0) + U16(50) + Hex("0100")}));
    add("composite record cut short", Source({CompositeGlyph(U16(0x0001) + U16(1) + U16(0))}));
    add("composite instructions cut short",
        Source({CompositeGlyph(U16(0x0100) + U16(1) + Hex("0000"), U16(9) + Hex("00"))}));
    for (const TCase& c : cases) {
        TMemoryStream target;
        target.WriteBuffer("x", 1);
        EXPECT_FALSE(BuildWOFF2TransformedGlyf(c.Source, target)) << c.Name;
        EXPECT_EQ(target.Size(), 0) << c.Name;
    }
}

TEST(WOFF2GlyfTransform, GlyphCountFromLocaWithoutMaxp) {
    TWOFF2GlyfSource s = Source({SimpleGlyph({{{0, 0}}}), QByteArray(), SimpleGlyph({{{1, 1}}})});
    s.NumGlyphs = -1;
    EXPECT_EQ(Transform(s).NumGlyphs, 3);
}
