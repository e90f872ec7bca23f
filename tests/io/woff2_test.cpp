// The WOFF2 pieces: the known-tag list, the triplet form of a point's move, the
// variable-length numbers and the transformed glyf data built from glyf and loca
// bytes, its streams read back field by field.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "fontdata/stream_helper.h"
#include "io/woff2_glyf_transform.h"
#include "io/woff_exporter.h"
#include "support/brotli_decode.h"
#include "support/python_reference.h"
#include "tables/sfnt_fixture.h"
#include "io/font_bytes.h"

using namespace vellumite;
using namespace vellumite::fontbytes;

namespace {

// Adjacent literals such as "37" "35" "22" join into one string before decoding, so the tests can
// space bytes by field without changing the result.
QByteArray Hex(const char* aHex) { return QByteArray::fromHex(aHex); }

// ---- glyf bytes for the tests -------------------------------------------------

struct TGlyphPoint {
    // X and Y are absolute positions in font units; SimpleGlyph turns them into the differences
    // that glyf stores.
    int X;
    int Y;
    bool OnCurve = true;
};

// A simple glyph with every coordinate as a 16-bit delta (no short forms, no
// repeats). aBox overrides the box of the points when given.
QByteArray SimpleGlyph(const std::vector<std::vector<TGlyphPoint>>& aContours, const QByteArray& aInstructions = {},
                       uint8_t aFirstFlagExtra = 0, const std::vector<int>& aBox = {}) {
    // The limits start swapped, at the ends of the 16-bit range, so the first point replaces all
    // four. Without any point they would be written as they stand, unless aBox replaces them.
    int xMin = 0x7FFF, yMin = 0x7FFF, xMax = -0x8000, yMax = -0x8000;
    QByteArray endPts, flags, xs, ys;
    int count = 0, px = 0, py = 0;
    for (const auto& contour : aContours) {
        for (const TGlyphPoint& p : contour) {
            xMin = std::min(xMin, p.X);
            yMin = std::min(yMin, p.Y);
            xMax = std::max(xMax, p.X);
            yMax = std::max(yMax, p.Y);
            // Only the on-curve bit is set. With the short and same bits clear, each coordinate
            // takes a full 16-bit word, which keeps glyph sizes easy to work out: one point gives
            // 10 + 2 + 2 + 1 + 2 + 2 = 19 bytes.
            uint8_t flag = p.OnCurve ? 1 : 0;
            if (count == 0) flag |= aFirstFlagExtra;
            flags.append(static_cast<char>(flag));
            // The cast keeps the low 16 bits, so a move to the left such as -5 is stored as FFFB
            // in two's complement. px and py carry on across contours, because glyf deltas do not
            // restart at a new contour.
            xs += U16(static_cast<uint16_t>(p.X - px));
            ys += U16(static_cast<uint16_t>(p.Y - py));
            px = p.X;
            py = p.Y;
            ++count;
        }
        // count runs over the whole glyph, so this is the index of the contour's last point among
        // all points: contours of three points and one point give 2 and 3.
        endPts += U16(static_cast<uint16_t>(count - 1));
    }
    // A given box must hold four values in the order xMin, yMin, xMax, yMax. It changes only the
    // header, so the points and the stored box can be made to disagree on purpose.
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
    // The contour count FFFF is -1 as a signed number, which marks a composite glyph. aTail
    // follows the last record and is where the tests put the instruction length and the
    // instructions.
    QByteArray g = U16(0xFFFF);
    for (int v : aBox) g += U16(static_cast<uint16_t>(v));
    return g + aRecords + aTail;
}

// glyf and loca of the glyphs, each padded to an even length, loca short or long.
TWOFF2GlyfSource Source(const std::vector<QByteArray>& aGlyphs, int aIndexFormat = 0) {
    TWOFF2GlyfSource s;
    s.IndexFormat = aIndexFormat;
    s.NumGlyphs = static_cast<int32_t>(aGlyphs.size());
    // Short loca holds half of each offset, so glyphs have to start at even positions; the padding
    // below guarantees that for both formats. A glyph of 19 bytes is padded to 20, and the next
    // short offset is 10.
    auto entry = [&](uint32_t offset) { s.Loca += aIndexFormat ? U32(offset) : U16(offset / 2); };
    for (const QByteArray& g : aGlyphs) {
        entry(static_cast<uint32_t>(s.Glyf.size()));
        s.Glyf += g;
        if (s.Glyf.size() % 2) s.Glyf.append('\0');
    }
    // The closing offset gives the last glyph its end, so loca has one entry more than there are
    // glyphs. An empty glyph shows up as two equal neighbouring offsets.
    entry(static_cast<uint32_t>(s.Glyf.size()));
    return s;
}

// The transformed data cut into its header fields and streams.
struct TTransformed {
    // The first four header bytes read as one number; the tests expect 0, which also covers any
    // bits set in its lower half.
    uint32_t Version = 0;
    uint16_t NumGlyphs = 0, IndexFormat = 0;
    // BBoxes holds the bitmap and the explicit boxes together, as one stream. Rest takes whatever
    // follows the seven streams, so a test can show that nothing does.
    QByteArray NContour, NPoints, Flag, Glyph, Composite, BBoxes, Instruction, Rest;
    // Not part of the transformed data: Cut leaves it 0 and Transform fills it from the builder's
    // third argument.
    uint32_t RebuiltGlyfLength = 0;
};

// Big-endian, as sfnt and WOFF2 store numbers. The casts through uint8_t stop a byte of 80 or more
// from being sign-extended and spilling ones into the higher bytes. The caller must make sure that
// four bytes are there.
uint32_t ReadU32(const QByteArray& b, int at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint16_t ReadU16(const QByteArray& b, int at) { return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1])); }

TTransformed Cut(const QByteArray& aData) {
    TTransformed t;
    // The header is 4 + 2 + 2 bytes and then seven stream sizes of four bytes each, 36 in all.
    // EXPECT only records the failure, so the early return is still needed to keep the reads below
    // inside the data.
    EXPECT_GE(aData.size(), 36);
    if (aData.size() < 36) return t;
    t.Version = ReadU32(aData, 0);
    t.NumGlyphs = ReadU16(aData, 4);
    t.IndexFormat = ReadU16(aData, 6);
    int at = 36;
    QByteArray* parts[] = {&t.NContour, &t.NPoints, &t.Flag, &t.Glyph, &t.Composite, &t.BBoxes, &t.Instruction};
    for (int i = 0; i < 7; ++i) {
        // The sizes stand together from byte 8 on and the streams follow the header in the same
        // order, so each stream starts where the previous one ended. The order of parts is
        // therefore part of the format; swapping two entries would mislabel their bytes.
        const int size = static_cast<int>(ReadU32(aData, 8 + 4 * i));
        *parts[i] = aData.mid(at, size);
        at += size;
    }
    t.Rest = aData.mid(at);
    return t;
}

// For sources the builder has to accept. Tests of refused input call the builder directly, since a
// refusal here is recorded as a failure.
TTransformed Transform(const TWOFF2GlyfSource& aSource) {
    TMemoryStream target;
    uint32_t rebuilt = 0;
    EXPECT_TRUE(BuildWOFF2TransformedGlyf(aSource, target, rebuilt));
    TTransformed t = Cut(target.Bytes());
    t.RebuiltGlyfLength = rebuilt;
    return t;
}

// Taking the member function as an argument lets the 255UInt16 and the UIntBase128 tests share one
// path from value to bytes.
QByteArray Written(void (TStreamHelper::*aWrite)(uint32_t), uint32_t aValue) {
    TMemoryStream s;
    TStreamHelper h(s);
    (h.*aWrite)(aValue);
    return s.Bytes();
}

} // namespace

// ---- known tags -----------------------------------------------------------------

TEST(WOFF2KnownTags, IndexesOfTheDirectory) {
    // The index is what the WOFF2 directory keeps in the low six bits of a table's flags byte, so
    // a shifted row would make a decoder name the wrong table.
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
    // Splitting at the bar keeps the blanks that belong to tags such as "CFF ", which splitting at
    // white space would lose.
    const QStringList theirs = out.split(QLatin1Char('|'));
    ASSERT_EQ(theirs.size(), kWOFF2KnownTagCount);
    for (int i = 0; i < kWOFF2KnownTagCount; ++i) {
        // Both directions are checked: the row's text against fontTools, then the lookup of that
        // text back to the same row. A duplicate row would fail the second check, since one tag
        // cannot give two indexes.
        EXPECT_EQ(WOFF2KnownTags[i].ToQString(), theirs[i]) << i;
        EXPECT_EQ(WOFF2KnownTagIndex(TTag(theirs[i])), i);
    }
}

// ---- variable-length numbers ------------------------------------------------------

TEST(WOFF2Numbers, Forms255UInt16) {
    // Values to 252 are one byte. FF adds 253 to the next byte, FE adds 506, and FD is followed by
    // the plain 16-bit value. 506 to 508 fit both two-byte forms, and the FF form is expected: 508
    // is FF FF, while 509 becomes FE 03 because 509 - 506 = 3. From 762 on three bytes are needed.
    const struct {
        uint32_t Value;
        const char* Hex;
    } cases[] = {{0, "00"},       {252, "fc"},     {253, "ff00"},   {300, "ff2f"},   {506, "fffd"},
                 {507, "fffe"},   {508, "ffff"},   {509, "fe03"},   {600, "fe5e"},   {761, "feff"},
                 {762, "fd02fa"}, {1000, "fd03e8"}, {65535, "fdffff"}};
    for (const auto& c : cases)
        EXPECT_EQ(Written(&TStreamHelper::Write255UInt16, c.Value).toHex(), QByteArray(c.Hex)) << c.Value;
}

// Seven bits to a byte, highest group first, with the top bit set on each byte but the last. 1000
// is 7 * 128 + 104, so 87 68. The pairs 127 and 128, 16383 and 16384 sit on both sides of a length
// change, and the largest value needs five bytes whose first carries just four bits.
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
    // A row stands for the moves sign * (delta + part), where part is an unsigned number of the
    // given width. A width of 0 means that the move along that axis is zero and takes no bits.
    int XBits, YBits, DeltaX, DeltaY, XSign, YSign;
};

// A row's position is its flag value, so the order of the loops matters, with the x sign changing
// fastest. Rows 0 to 9 move along y, 10 to 19 along x, 20 to 83 use 4 bits for each axis, 84 to
// 119 use 8, 120 to 123 use 12 and 124 to 127 use 16.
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

// Solves the row for its part and tests whether that fits the width. With 8 bits, delta 256 and
// sign 1, a move of 300 gives part 44 and fits, while 512 gives 256 and does not. With no bits
// aPart is left as it was, so the caller must not use it then.
bool Holds(int aBits, int aDelta, int aSign, int aValue, int& aPart) {
    if (aBits == 0) return aValue == 0;
    aPart = aValue * aSign - aDelta;
    return aPart >= 0 && aPart < (1 << aBits);
}

} // namespace

TEST(WOFF2Triplets, TheLowestRowThatHoldsTheMove) {
    const std::vector<TTripletRow> rows = TripletTable();
    ASSERT_EQ(rows.size(), 128u);
    // The values lie around the limits of the rows: 4-bit parts reach 49 + 15 = 64, 8-bit pairs
    // 513 + 255 = 768, single-axis rows 1024 + 255 = 1279 and 12-bit parts 4095. 65535 is the
    // widest step between two 16-bit coordinates, from -32768 to 32767.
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
                // Rows overlap, so the search stops at the first match. For (0,1280) the
                // single-axis rows end at 1279 and the 4-bit and 8-bit pairs cannot hold a zero,
                // which leaves row 122, the first 12-bit row with a positive y sign.
                for (int f = 0; f < 128 && expected < 0; ++f) {
                    const TTripletRow& r = rows[f];
                    if (Holds(r.XBits, r.DeltaX, r.XSign, dx, xPart) && Holds(r.YBits, r.DeltaY, r.YSign, dy, yPart))
                        expected = f;
                }
                ASSERT_GE(expected, 0);
                const TTripletRow& r = rows[expected];
                // The x part goes above the y part, so it is shifted by the y width. An axis
                // without bits must count as 0 here, because xPart or yPart may still hold a
                // number from a row tried earlier. For (0,1280) in row 122 the value is 000500, in
                // three bytes.
                const uint32_t value = (uint32_t(r.XBits ? xPart : 0) << r.YBits) | uint32_t(r.YBits ? yPart : 0);
                const int bytes = (r.XBits + r.YBits) / 8;
                const TWOFF2Triplet t = EncodeWOFF2Triplet(dx, dy, on);
                // The low seven bits are the row and the top bit marks a point off the curve, the
                // opposite sense of the on-curve bit in glyf.
                ASSERT_EQ(t.Flag, expected + (on ? 0 : 128)) << dx << "," << dy;
                ASSERT_EQ(t.ByteCount, bytes) << dx << "," << dy;
                uint32_t got = 0;
                // The encoder's bytes are joined highest first, which fixes their order as well as
                // their values.
                for (int i = 0; i < bytes; ++i) got = (got << 8) | t.Bytes[i];
                ASSERT_EQ(got, value) << dx << "," << dy;
            }
}

// ---- transformed glyf ---------------------------------------------------------------

TEST(WOFF2GlyfTransform, SimpleGlyphStreams) {
    const TTransformed t = Transform(Source({SimpleGlyph({{{0, 0}, {100, 0}, {100, 100, false}}})}));
    EXPECT_EQ(t.Version, 0u);
    EXPECT_EQ(t.NumGlyphs, 1);
    EXPECT_EQ(t.IndexFormat, 0);
    EXPECT_EQ(t.NContour.toHex(), "0001");
    EXPECT_EQ(t.NPoints.toHex(), "03");
    // The moves are (0,0), (100,0) and (0,100). They take row 0, row 11 for a positive x alone,
    // and row 1 for a positive y alone; the last gets 128 added for being off the curve, 81 in
    // hex.
    EXPECT_EQ(t.Flag.toHex(), "000b81");
    // One byte for each of the three moves, 00, 64 and 64, then the instruction length 00. A
    // simple glyph writes that length even when it has no instructions.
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
    // x takes 10, nothing, 15 with the sign held in flag 22, nothing twice for the repeated flag,
    // and then the word 300 - (-5) = 305. y likewise ends with the word -200 - 40 = -240.
    g += Hex("0a" "0f") + U16(305);       // x
    g += Hex("14" "14") + U16(uint16_t(-240));  // y
    const TTransformed t = Transform(Source({g}, 1));
    EXPECT_EQ(t.IndexFormat, 1);
    EXPECT_EQ(t.NContour.toHex(), "0003");
    EXPECT_EQ(t.NPoints.toHex(), "030201");
    // Moves (10,20) (0,20) (-15,0) (0,0) (0,0) (305,-240): rows 27, 1, 10+128, 0,
    // 0 and 97+128.
    EXPECT_EQ(t.Flag.toHex(), "1b018a0000e1");
    // Row 27 packs x 10 - 1 = 9 and y 20 - 17 = 3 into 93. Then come 14, 0F, 00 and 00 for the
    // next four moves, and 30 EF for 305 - 257 = 48 and 240 - 1 = 239. The final 03 is the
    // instruction length, whose bytes go to their own stream.
    EXPECT_EQ(t.Glyph.toHex(), "93140f000030ef03");
    EXPECT_EQ(t.Instruction.toHex(), "b00102");
    EXPECT_EQ(t.BBoxes.toHex(), "00000000");
}

TEST(WOFF2GlyfTransform, BoundingBoxBitmapMarksCompositeGlyphs) {
    const QByteArray simple = SimpleGlyph({{{0, 0}, {10, 0}, {10, 10}}});
    // One component: words, offsets, no scale.
    const QByteArray composite = CompositeGlyph(U16(0x0003) + U16(0) + U16(5) + U16(6));
    // Nine glyphs make the bitmap reach its second byte. Glyph 0 is the top bit of the first byte,
    // so glyph 1 sets 40 there and glyph 8 sets 80 in the next.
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
    // Six entries for nine glyphs: the two composites and the empty glyph add no point count, and
    // a decoder would lose its place in the stream if they did.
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
    // The record stream stops before the instruction length. The decoder finds the end of a
    // composite from the record flags alone: 0020 in the first says that another follows, and its
    // absence in the second ends the list.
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
    // Without flag 0100 in a record, a decoder does not look for an instruction length. Even a
    // single 00 here would be taken as the first data of the next glyph.
    EXPECT_EQ(t.Glyph.toHex(), "");
    EXPECT_EQ(t.Instruction.toHex(), "");
    EXPECT_EQ(t.Composite.toHex(), "000200010000");
}

TEST(WOFF2GlyfTransform, SimpleGlyphWithAStoredBoxOtherThanItsPointsCarriesIt) {
    const QByteArray exact = SimpleGlyph({{{0, 0}, {10, 20}}});
    const QByteArray wider = SimpleGlyph({{{0, 0}, {10, 20}}}, {}, 0, {-1, 0, 10, 20});
    const TTransformed t = Transform(Source({exact, wider}));
    // The first glyph's box equals the limits of its points, so a decoder can compute it and it is
    // left out. The second says xMin -1 where the points give 0, so its bit is set and the box is
    // written in full.
    EXPECT_EQ(t.BBoxes.toHex(), "40000000" "ffff0000000a0014");
}

TEST(WOFF2GlyfTransform, RebuiltGlyfLengthFollowsTheDecodersPacking) {
    // (0,0) on: flag 31; (100,0) on: x short, flag 33; (100,100) off: y short, flag
    // 34: 10 + 2 + 2 + 3 flags + 1 + 1 = 19, padded to 20.
    EXPECT_EQ(Transform(Source({SimpleGlyph({{{0, 0}, {100, 0}, {100, 100, false}}})})).RebuiltGlyfLength, 20u);
    // Words: (300,-300) then (0,-600): flags 01 and 11, x 2 bytes, y 2 + 2: 10 + 2 + 2
    // + 2 + 6 = 22, padded to 24; an empty glyph adds nothing.
    EXPECT_EQ(Transform(Source({SimpleGlyph({{{300, -300}, {300, -900}}}), QByteArray()})).RebuiltGlyfLength, 24u);
    // Runs of equal flags: at most 256 points to a flag byte and its count byte.
    for (const auto& [points, flagBytes] : std::vector<std::pair<int, int>>{{2, 2}, {256, 2}, {257, 3}, {300, 4},
                                                                           {512, 4}, {513, 5}}) {
        std::vector<TGlyphPoint> contour;
        // Each point is one unit right and up from the previous, starting from the origin, so all
        // flags are equal and each coordinate takes one short byte.
        for (int i = 1; i <= points; ++i) contour.push_back({i, i});
        // Header, one contour end, the instruction length, flags and coordinates. For 257 points
        // that is 10 + 2 + 2 + 3 + 514 = 531; the two instruction bytes make 533, rounded up to
        // 536.
        const uint64_t size = 10 + 2 + 2 + flagBytes + 2 * points;
        EXPECT_EQ(Transform(Source({SimpleGlyph({contour}, Hex("0102"))})).RebuiltGlyfLength,
                  (size + 2 + 3) / 4 * 4)
            << points;
    }
    // 300 points in one contour: the count as 255UInt16, FF 2F.
    {
        std::vector<TGlyphPoint> contour;
        for (int i = 1; i <= 300; ++i) contour.push_back({i, i});
        EXPECT_EQ(Transform(Source({SimpleGlyph({contour})})).NPoints.toHex(), "ff2f");
    }
    // A composite: header, records, instruction length and bytes.
    const QByteArray records = U16(0x0102) + U16(1) + Hex("0a0b");
    EXPECT_EQ(Transform(Source({CompositeGlyph(records, U16(3) + Hex("010203"))})).RebuiltGlyfLength,
              (10u + 6 + 2 + 3 + 3) / 4 * 4);
}

TEST(WOFF2GlyfTransform, RebuiltGlyfBeyondShortLocaIsRefused) {
    // 18 bytes as stored (one point, three instruction bytes), 20 as rebuilt.
    const QByteArray glyph = U16(1) + QByteArray(8, '\0') + U16(0) + U16(3) + Hex("010203") + Hex("31");
    // An even size matters, as Source would otherwise pad the glyph. At 18 bytes, 6554 glyphs take
    // 117972 bytes, within the reach of the source's own short offsets, so the refusal below can
    // only come from the rebuilt size.
    ASSERT_EQ(glyph.size(), 18);
    // 6553 glyphs rebuild to 131060 bytes, which short offsets reach; 6554 to 131080.
    TMemoryStream target;
    uint32_t rebuilt = 0;
    EXPECT_TRUE(BuildWOFF2TransformedGlyf(Source(std::vector<QByteArray>(6553, glyph)), target, rebuilt));
    EXPECT_EQ(rebuilt, 131060u);
    // The largest short offset is 65535 * 2 = 131070, and 6554 * 20 goes past it. A decoder could
    // not write the loca that the index format announces.
    EXPECT_FALSE(BuildWOFF2TransformedGlyf(Source(std::vector<QByteArray>(6554, glyph)), target, rebuilt));
    // Long offsets reach it.
    EXPECT_TRUE(BuildWOFF2TransformedGlyf(Source(std::vector<QByteArray>(6554, glyph), 1), target, rebuilt));
    EXPECT_EQ(rebuilt, 131080u);
}

TEST(WOFF2GlyfTransform, NoGlyphs) {
    // loca still holds its closing offset, 0, and with no glyphs even the bitmap is empty.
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
    // Each source starts out valid and is changed in one respect, or is built around one bad
    // glyph, so the name printed on failure points to the rule that was not enforced.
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
        // The glyph has 29 bytes, padded to 30, so the last valid short offset is 15. Here it is
        // 16, which means byte 32.
        s.Loca = U16(0) + U16(s.Glyf.size() / 2 + 1);  // past the end of glyf
        add("offset past glyf", s);
    }
    {
        TWOFF2GlyfSource s = Source({simple});
        s.IndexFormat = 2;
        add("index format 2", s);
    }
    add("glyph of 8 bytes", Source({simple.left(8)}));
    // An empty glyph is written as contour count 0 and nothing else. A glyph with a header and the
    // same count would come back as an empty one, so its bytes could not be restored.
    add("no contours but a header", Source({U16(0) + QByteArray(8, '\0')}));
    add("contour count -2", Source({U16(0xFFFE) + QByteArray(8, '\0')}));
    // Two bytes less leave 27, which Source pads to 28, still one short of the 29 that the flags
    // call for.
    add("coordinates cut short", Source({simple.left(simple.size() - 2)}));
    add("flags cut short", Source({simple.left(10 + 2 + 2 + 1)}));
    // The contour end 1 means two points, but flag 09 with a repeat count of 5 describes six.
    add("repeat past the points", Source({U16(1) + QByteArray(8, '\0') + U16(1) + U16(0) + Hex("0905")}));
    add("contour ends going back",
        Source({U16(2) + QByteArray(8, '\0') + U16(3) + U16(1) + U16(0) + Hex("01010101") + QByteArray(16, '\0')}));
    // The overlap bit on the first point, and on a later one.
    add("overlap bit", Source({simple, SimpleGlyph({{{0, 0}, {10, 20}}}, {}, 0x40)}));
    // The flag bytes of the transformed form are fully used by the row and the curve bit, so bit
    // 40 has no place there. Flags 01 and 41 put it on the second point, which shows that not just
    // the first flag is looked at.
    add("overlap bit on the second point", Source({U16(1) + QByteArray(8, '\0') + U16(1) + U16(0) + Hex("0141") +
                                                   QByteArray(8, '\0')}));
    add("instructions past the glyph", Source({U16(1) + QByteArray(8, '\0') + U16(0) + U16(50) + Hex("0100")}));
    // Flag 0001 asks for two offset words, and the record ends after one.
    add("composite record cut short", Source({CompositeGlyph(U16(0x0001) + U16(1) + U16(0))}));
    add("composite instructions cut short",
        Source({CompositeGlyph(U16(0x0100) + U16(1) + Hex("0000"), U16(9) + Hex("00"))}));
    for (const TCase& c : cases) {
        TMemoryStream target;
        // The byte in the target and the 7 in rebuilt are there to be wiped: a refusal has to
        // leave an empty stream and a length of 0, whatever they held before.
        target.WriteBuffer("x", 1);
        uint32_t rebuilt = 7;
        EXPECT_FALSE(BuildWOFF2TransformedGlyf(c.Source, target, rebuilt)) << c.Name;
        EXPECT_EQ(rebuilt, 0u) << c.Name;
        EXPECT_EQ(target.Size(), 0) << c.Name;
    }
}

TEST(WOFF2GlyfTransform, GlyphCountFromLocaWithoutMaxp) {
    TWOFF2GlyfSource s = Source({SimpleGlyph({{{0, 0}}}), QByteArray(), SimpleGlyph({{{1, 1}}})});
    // With -1 the count is taken from loca instead: four short offsets in eight bytes mean three
    // glyphs, the empty one included.
    s.NumGlyphs = -1;
    EXPECT_EQ(Transform(s).NumGlyphs, 3);
}

// ---- the WOFF2 file ---------------------------------------------------------------------

namespace {

// A short write counts as a failure too. The file is closed when f goes out of scope, so its
// content is on disk before the caller uses the path.
bool WriteFileBytes(const QString& aPath, const QByteArray& aBytes) {
    QFile f(aPath);
    return f.open(QIODevice::WriteOnly) && f.write(aBytes) == aBytes.size();
}

// A file that cannot be opened gives the same empty result as an empty file. ParseWoff2 and
// JudgeByPeers both report that as a failure.
QByteArray ReadFileBytes(const QString& aPath) {
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The WOFF2 of a font file, through the file interface of the exporter.
QByteArray Woff2OfFile(const QString& aPath) {
    // The directory is deleted with this object, so the bytes are read back before the function
    // returns and nothing may keep the path.
    QTemporaryDir dir;
    const QString out = dir.filePath("font.woff2");
    TWOFFExporter exporter;
    exporter.LoadTTFFromFile(aPath);
    exporter.SaveWOFFToFileWoff2(out);
    return ReadFileBytes(out);
}

QByteArray Woff2Of(const QByteArray& aFont) {
    QTemporaryDir dir;
    const QString in = dir.filePath("font.ttf");
    if (!WriteFileBytes(in, aFont)) return {};
    return Woff2OfFile(in);
}

struct TWoff2Entry {
    // Low six bits: index of the known tag, or 63 when the tag is written out. Top two bits:
    // version of the transform.
    uint8_t Flags = 0;
    QByteArray Tag;
    uint32_t OrigLength = 0;
    // Kept apart from 0, because a transformed loca really does write a length of 0.
    int64_t TransformLength = -1;  // -1: none written
};

struct TWoff2File {
    uint32_t Flavor = 0, Length = 0, TotalSfntSize = 0, TotalCompressedSize = 0;
    uint16_t NumTables = 0, Major = 0, Minor = 0;
    std::vector<TWoff2Entry> Entries;
    int DirectoryEnd = 0;
    QByteArray Data;  // the decompressed table data
    bool DataOk = false;
};

// Moves at past the number it reads. 87 68 gives 7, then 7 * 128 + 104 = 1000. The loop ends after
// five bytes or at the end of the data, so a missing last byte cannot make it run on.
uint32_t ReadBase128(const QByteArray& b, int& at) {
    uint32_t v = 0;
    for (int i = 0; i < 5 && at < b.size(); ++i) {
        const uint8_t byte = static_cast<uint8_t>(b[at++]);
        v = (v << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) break;
    }
    return v;
}

TWoff2File ParseWoff2(const QByteArray& aWoff) {
    TWoff2File f;
    EXPECT_GE(aWoff.size(), 48);
    if (aWoff.size() < 48) return f;
    EXPECT_EQ(aWoff.left(4), QByteArray("wOF2"));
    f.Flavor = ReadU32(aWoff, 4);
    f.Length = ReadU32(aWoff, 8);
    f.NumTables = ReadU16(aWoff, 12);
    EXPECT_EQ(ReadU16(aWoff, 14), 0);
    f.TotalSfntSize = ReadU32(aWoff, 16);
    f.TotalCompressedSize = ReadU32(aWoff, 20);
    f.Major = ReadU16(aWoff, 24);
    f.Minor = ReadU16(aWoff, 26);
    // Five 4-byte fields, the offsets and lengths of the metadata and private blocks, are all 0
    // because neither block is written.
    EXPECT_EQ(aWoff.mid(28, 20), QByteArray(20, '\0'));
    // Directory entries have no fixed size, so each one starts where the last ended. One field
    // read wrongly would shift every entry after it, and DirectoryEnd as well.
    int at = 48;
    for (int i = 0; i < f.NumTables; ++i) {
        TWoff2Entry e;
        e.Flags = static_cast<uint8_t>(aWoff[at++]);
        const int index = e.Flags & 63;
        if (index == 63) {
            e.Tag = aWoff.mid(at, 4);
            at += 4;
        } else {
            e.Tag = WOFF2KnownTags[index].ToBytes();
        }
        e.OrigLength = ReadBase128(aWoff, at);
        // Version 0 has two meanings: for glyf and loca it says that the transform was applied,
        // for the other tables that nothing was done. So a second length follows just for those
        // two, and reading one elsewhere would swallow the next entry's flags.
        if ((index == 10 || index == 11) && (e.Flags >> 6) == 0) e.TransformLength = ReadBase128(aWoff, at);
        f.Entries.push_back(e);
    }
    f.DirectoryEnd = at;
    // All tables are compressed as one brotli stream, so there are no offsets per table; a table's
    // place follows from the lengths of those before it.
    const QByteArray compressed = aWoff.mid(at, static_cast<int>(f.TotalCompressedSize));
    f.Data = BrotliDecode(reinterpret_cast<const uint8_t*>(compressed.constData()), static_cast<size_t>(compressed.size()),
                          f.DataOk);
    return f;
}

// A small TrueType font: seven glyphs (two simple, one empty, one composite of the
// first two, three more simple), plus the extra tables given.
QByteArray SmallFont(const std::vector<TEntry>& aExtra = {}, const std::vector<QByteArray>& aGlyphs = {}) {
    std::vector<QByteArray> glyphs = aGlyphs;
    // Only a list without entries selects the default glyphs. A list holding one empty QByteArray
    // is a font with one empty glyph, which one of the tests below relies on.
    if (glyphs.empty())
        glyphs = {RectangleGlyph(50, 0, 450, 700), RectangleGlyph(10, 0, 510, 700), QByteArray(),
                  CompositeGlyph(U16(0x0022) + U16(0) + Hex("0000") + U16(0x0002) + U16(1) + Hex("6400"),
                                 QByteArray(), {10, 0, 610, 700}),
                  RectangleGlyph(1, 2, 3, 4), RectangleGlyph(5, 6, 7, 8), RectangleGlyph(9, 10, 11, 12)};
    const uint16_t count = static_cast<uint16_t>(glyphs.size());
    // One advance of 500 for each glyph, and hhea is given the same count, so hmtx has a full
    // entry for every glyph at any size of the list.
    std::vector<std::pair<int, int>> metrics(count, {500, 0});
    const auto [glyf, loca] = GlyfLoca(glyphs);
    // maxp 1.0, which FreeType asks of TrueType outlines.
    const QByteArray maxp = U32(0x00010000) + U16(count) + U16(100) + U16(10) + U16(100) + U16(10) + U16(2) +
                            U16(0) + U16(0) + U16(0) + U16(0) + U16(64) + U16(100) + U16(4) + U16(2);
    std::vector<TEntry> entries = {{"cmap", Cmap({{3, 1, CmapGroups({{0x41, 0x41, 1}})}})},
                                   {"glyf", glyf},
                                   {"head", Head()},
                                   {"hhea", Hhea(800, -200, 0, count)},
                                   {"hmtx", Hmtx(metrics)},
                                   {"loca", loca},
                                   {"maxp", maxp}};
    entries.insert(entries.end(), aExtra.begin(), aExtra.end());
    return BuildFont(entries);
}

QStringList TagsOf(const TWoff2File& aFile) {
    QStringList tags;
    for (const TWoff2Entry& e : aFile.Entries) tags << QString::fromLatin1(e.Tag);
    return tags;
}

} // namespace

TEST(WOFF2Writer, DirectoryInTagOrderWithGlyfAndLocaTransformed) {
    // The directory order of the source does not matter: "ZZZZ" and OS/2 come last
    // in the source, OS/2 first in the WOFF2.
    const QByteArray source = SmallFont({{"ZZZZ", Hex("01020304050607")}, {"OS/2", QByteArray(96, '\0')}});
    const QByteArray woff2 = Woff2Of(source);
    const TWoff2File f = ParseWoff2(woff2);
    ASSERT_EQ(f.NumTables, 9);
    EXPECT_EQ(TagsOf(f), QStringList({"OS/2", "ZZZZ", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"}));
    // The values are the known-tag indexes, with 63 for ZZZZ. The top two bits are 0 throughout,
    // which for 10 and 11 means that glyf and loca are transformed.
    const std::vector<int> flags = {6, 63, 0, 10, 1, 2, 3, 11, 4};
    for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(f.Entries[i].Flags, flags[i]) << i;
    // hmtx keeps the null transform (version 0, no transformLength); loca's
    // transformLength is 0 and glyf's the transformed data's size.
    EXPECT_EQ(f.Entries[6].TransformLength, -1);
    // loca has no data of its own, since a decoder writes it anew while rebuilding glyf.
    EXPECT_EQ(f.Entries[7].TransformLength, 0);
    ASSERT_TRUE(f.DataOk);
    const int64_t transformed = f.Entries[3].TransformLength;
    // 36 bytes would be a header with no streams after it.
    ASSERT_GT(transformed, 36);
    // The unknown tag follows its flags byte; origLength is the source's length.
    EXPECT_EQ(woff2.mid(48 + 2, 6).toHex(), "3f5a5a5a5a07");
    EXPECT_EQ(f.Entries[0].OrigLength, 96u);

    // The data: each table's bytes in directory order, glyf replaced by its
    // transformed form, nothing for loca.
    sfnt::TFontFile font;
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.filePath("s.ttf"), source));
    ASSERT_TRUE(sfnt::ReadFontFile(dir.filePath("s.ttf"), font));
    QByteArray expected;
    TMemoryStream glyfData;
    for (const TWoff2Entry& e : f.Entries) {
        if (e.Tag != "glyf") {
            EXPECT_EQ(e.OrigLength, static_cast<uint32_t>(font.Tables[e.Tag].size())) << e.Tag.constData();
        }
        if (e.Tag == "glyf") {
            TWOFF2GlyfSource s;
            s.Glyf = font.Tables["glyf"];
            s.Loca = font.Tables["loca"];
            s.NumGlyphs = 7;
            uint32_t rebuilt = 0;
            ASSERT_TRUE(BuildWOFF2TransformedGlyf(s, glyfData, rebuilt));
            // origLength of glyf is the length after decoding, not the source's. A decoder packs
            // the glyphs in its own way, so the two may differ.
            EXPECT_EQ(e.OrigLength, rebuilt);
            EXPECT_EQ(glyfData.Size(), transformed);
            expected += glyfData.Bytes();
        } else if (e.Tag != "loca") {
            expected += font.Tables[e.Tag];
        }
    }
    EXPECT_EQ(f.Data, expected);
    // The composite glyph's records and box made it in.
    const TTransformed t = Cut(glyfData.Bytes());
    EXPECT_EQ(t.NContour.toHex(), "000100010000ffff000100010001");
    // Glyph 3 is the fourth bit of the bitmap, 10 in hex, followed by its box 10, 0, 610, 700.
    EXPECT_EQ(t.BBoxes.toHex(), "10000000" "000a0000026202bc");
}

TEST(WOFF2Writer, HeaderFields) {
    QByteArray head = Head();
    // fontRevision stands at byte 4 of head as a 16.16 number. Its two halves, 2 and 8000, become
    // the major and minor version of the WOFF2 header.
    head.replace(4, 4, U32(0x00028000));  // fontRevision 2.5
    std::vector<TEntry> entries = {{"head", head}, {"maxp", Maxp(1)}};
    const QByteArray source = BuildFont(entries);
    const QByteArray woff2 = Woff2Of(source);
    const TWoff2File f = ParseWoff2(woff2);
    EXPECT_EQ(f.Flavor, 0x00010000u);
    EXPECT_EQ(f.Length, static_cast<uint32_t>(woff2.size()));
    EXPECT_EQ(woff2.size() % 4, 0);
    // The font a decoder rebuilds: here the source, whose tables are padded.
    EXPECT_EQ(f.TotalSfntSize, static_cast<uint32_t>(source.size()));
    EXPECT_EQ(f.Major, 2);
    EXPECT_EQ(f.Minor, 0x8000);
    // The brotli data runs from the directory's end for totalCompressedSize bytes,
    // then at most 3 zero bytes of padding.
    ASSERT_TRUE(f.DataOk);
    // What is left behind the compressed data. The file is rounded up to a multiple of four, so
    // more than three bytes here would mean that totalCompressedSize is wrong.
    const int padding = woff2.size() - f.DirectoryEnd - static_cast<int>(f.TotalCompressedSize);
    EXPECT_GE(padding, 0);
    EXPECT_LT(padding, 4);
    EXPECT_EQ(woff2.right(padding), QByteArray(padding, '\0'));
    // The tables follow each other without padding in the compressed stream, unlike in the source
    // font.
    EXPECT_EQ(f.Data, head + Maxp(1));
}

TEST(WOFF2Writer, GlyfAndLocaStoredAsTheyAreWhenTheTransformIsLarger) {
    // One empty glyph: 4 bytes of loca against 42 of transformed data.
    const QByteArray source = SmallFont({}, {QByteArray()});
    const TWoff2File f = ParseWoff2(Woff2Of(source));
    ASSERT_EQ(TagsOf(f), QStringList({"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"}));
    // 192 is version 3 in the top two bits, which for glyf and loca means stored without a
    // transform. The 42 bytes are the 36 of the header, 2 for the contour count and 4 for the
    // bitmap.
    EXPECT_EQ(f.Entries[1].Flags, 10 + 192);
    EXPECT_EQ(f.Entries[5].Flags, 11 + 192);
    EXPECT_EQ(f.Entries[1].TransformLength, -1);
    EXPECT_EQ(f.Entries[5].TransformLength, -1);
    EXPECT_EQ(f.Entries[5].OrigLength, 4u);
}

TEST(WOFF2Writer, GlyfWithoutAnExactTransformedFormIsStoredAsItIs) {
    // A glyph whose header announces no contours but carries bytes.
    const QByteArray source = SmallFont({}, {RectangleGlyph(0, 0, 10, 10), U16(0) + QByteArray(8, '\x01')});
    const TWoff2File f = ParseWoff2(Woff2Of(source));
    // One glyph that the builder refuses is enough to keep the whole table untransformed, and loca
    // must follow glyf, since it can no longer be derived while decoding.
    EXPECT_EQ(f.Entries[1].Flags, 10 + 192);
    EXPECT_EQ(f.Entries[5].Flags, 11 + 192);
}

TEST(WOFF2Writer, HeadMissingIsReportedAndNoFileIsWritten) {
    QTemporaryDir dir;
    const QString out = dir.filePath("font.woff2");
    // Nothing loaded: no head table.
    TWOFFExporter exporter;
    try {
        exporter.SaveWOFFToFileWoff2(out);
        // Reached when no exception comes. Without it a save that wrongly succeeds would pass over
        // the message check.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Input font does not contain a (valid) HEAD table"));
    }
    EXPECT_FALSE(QFile::exists(out));
}

TEST(WOFF2Writer, AbortStopsTheSaveWithoutAFile) {
    QTemporaryDir dir;
    const QString in = dir.filePath("font.ttf"), out = dir.filePath("font.woff2");
    ASSERT_TRUE(WriteFileBytes(in, SmallFont()));
    TWOFFExporter exporter;
    exporter.LoadTTFFromFile(in);
    // Abort comes before the save, so the request has to last until the save looks at it; a save
    // that cleared it on entry would write the file and fail both checks.
    exporter.Abort();
    EXPECT_THROW(exporter.SaveWOFFToFileWoff2(out), EWOFFExportAborted);
    EXPECT_FALSE(QFile::exists(out));
}

TEST(WOFF2Writer, CffFontHasNoTransform) {
    const QString path = sfnt::NimbusSans();
    if (path.isEmpty()) GTEST_SKIP() << "no CFF font installed";
    const TWoff2File f = ParseWoff2(Woff2OfFile(path));
    EXPECT_EQ(f.Flavor, 0x4F54544Fu);  // 'OTTO'
    bool sawCff = false;
    for (const TWoff2Entry& e : f.Entries) {
        // A CFF font has no glyf or loca, so version 0 means plain data in each entry and no
        // second length may appear.
        EXPECT_EQ(e.TransformLength, -1) << e.Tag.constData();
        EXPECT_EQ(e.Flags >> 6, 0) << e.Tag.constData();
        if (e.Tag == "CFF ") {
            sawCff = true;
            EXPECT_EQ(e.Flags, 13);
        }
    }
    EXPECT_TRUE(sawCff);
    EXPECT_TRUE(f.DataOk);
}


// ---- peers on real fonts --------------------------------------------------------------

namespace {

// Every glyph as FreeType loads it unscaled and unhinted: advance, contour ends,
// points and their tags, one line per glyph.
QStringList FreeTypeGlyphs(const QByteArray& aFont, QString& aError) {
    QStringList lines;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) {
        aError = "FT_Init_FreeType";
        return lines;
    }
    FT_Face face = nullptr;
    // FreeType reads from the caller's memory and does not copy it, so aFont has to stay alive
    // until FT_Done_Face; the reference parameter sees to that.
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(aFont.constData()),
                           static_cast<FT_Long>(aFont.size()), 0, &face) != 0) {
        aError = "FreeType cannot open the font";
    } else {
        for (FT_Long g = 0; g < face->num_glyphs; ++g) {
            // Without scaling, coordinates and advances stay in font units, so two fonts compare
            // exactly and no rounding or hinting can hide a difference.
            if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
                // A glyph that fails becomes a line of text instead of ending the loop. Line
                // numbers keep matching glyph numbers, and a glyph that fails in both fonts
                // compares as equal.
                lines << QStringLiteral("glyph %1 does not load").arg(g);
                continue;
            }
            const FT_GlyphSlot slot = face->glyph;
            const FT_Outline& o = slot->outline;
            QString line = QStringLiteral("%1 %2 |").arg(g).arg(slot->advance.x);
            for (int c = 0; c < o.n_contours; ++c) line += QStringLiteral(" %1").arg(o.contours[c]);
            line += QStringLiteral(" |");
            for (int p = 0; p < o.n_points; ++p)
                line += QStringLiteral(" %1,%2,%3").arg(o.points[p].x).arg(o.points[p].y).arg(int(o.tags[p]));
            lines << line;
        }
        // The face belongs to the library, so it is released first.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return lines;
}

// The source, the font woff2_decompress made and the WOFF2 as fontTools' WOFF2
// reader opens it: glyf and loca dumped as ttx dumps them must be equal, and every
// other table must have the source's bytes (head but for checkSumAdjustment).
const char* kCompareDecoded = R"PY(
import io, sys
from fontTools.ttLib import TTFont
def ttx(font):
    out = io.StringIO()
    font.saveXML(out, tables=['glyf', 'loca'])
    return [l for l in out.getvalue().splitlines() if not l.startswith('<ttFont')]
def tables(font):
    result = {}
    for tag in font.reader.keys():
        if tag in ('glyf', 'loca'):
            continue
        data = font.reader[tag]
        result[tag] = data[:8] + data[12:] if tag == 'head' else data
    return result
source = TTFont(source_path)
problems = []
for name, path in (('woff2_decompress', decoded_path), ('fontTools', woff2_path)):
    other = TTFont(path)
    if name == 'fontTools' and other.flavor != 'woff2':
        problems.append('fontTools does not read it as WOFF2')
    if ttx(other) != ttx(source):
        problems.append(name + ': glyf/loca differ from the source')
    a, b = tables(source), tables(other)
    if sorted(a) != sorted(b):
        problems.append(name + ': tables ' + ' '.join(sorted(a)) + ' against ' + ' '.join(sorted(b)))
    problems += [name + ': ' + tag + ' differs' for tag in a if tag in b and a[tag] != b[tag]]
print('\n'.join(problems) if problems else 'same', len(source.getGlyphOrder()))
)PY";

struct TProgramRun {
    bool Ok = false;
    QString Output;
};

TProgramRun RunProgram(const QString& aProgram, const QStringList& aArguments) {
    TProgramRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(aProgram, aArguments);
    // Ten seconds to start and two minutes to finish, so a missing or hanging program fails the
    // test instead of blocking the run.
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        run.Output = aProgram + QStringLiteral(" did not run (Debian package woff2)");
        return run;
    }
    run.Output = QString::fromUtf8(process.readAll());
    // The exit code means nothing after a crash, so the way the process ended is checked along
    // with it.
    run.Ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// Peers judge the WOFF2 of the font at aPath: woff2_info accepts it, OTS accepts it
// (for a font short of the tables OTS requires, OTS says of it what it says of the
// source), woff2_decompress and fontTools decode it to the source's glyphs and
// tables, and FreeType reads every glyph as it reads them from the source.
void JudgeByPeers(const QString& aPath, bool aExpectTransform, bool aCompleteFont = true) {
    QTemporaryDir dir;
    const QString woff2Path = dir.filePath("font.woff2");
    {
        // The block ends the exporter's life before the file is read back, so nothing it might
        // still hold can affect the bytes.
        TWOFFExporter exporter;
        exporter.LoadTTFFromFile(aPath);
        exporter.SaveWOFFToFileWoff2(woff2Path);
    }
    const QByteArray woff2 = ReadFileBytes(woff2Path);
    const QByteArray source = ReadFileBytes(aPath);
    ASSERT_FALSE(woff2.isEmpty());
    const TWoff2File f = ParseWoff2(woff2);
    EXPECT_EQ(f.Length, static_cast<uint32_t>(woff2.size()));
    // The flavor repeats the first four bytes of the source font, its sfnt version.
    EXPECT_EQ(f.Flavor, ReadU32(source, 0));
    for (const TWoff2Entry& e : f.Entries)
        if (e.Tag == "glyf" || e.Tag == "loca") {
            // For these two tables 0 is the transformed form and 3 the plain one. aExpectTransform
            // therefore tells a font that fell back to plain storage from one that was
            // transformed.
            EXPECT_EQ(e.Flags >> 6, aExpectTransform ? 0 : 3) << e.Tag.constData();
        }

    const TProgramRun info = RunProgram(QStringLiteral("woff2_info"), {woff2Path});
    EXPECT_TRUE(info.Ok) << info.Output.toStdString();
    EXPECT_TRUE(info.Output.contains(QStringLiteral("glyf"))) << info.Output.toStdString();

    QString ots, otsSource;
    const bool otsAccepts = sfnt::OtsAccepts(woff2, ots);
    if (aCompleteFont) {
        EXPECT_TRUE(otsAccepts) << ots.toStdString();
    } else {
        // For an incomplete font the verdict on the source is the measure: a rejection is fine as
        // long as the source is rejected too.
        EXPECT_EQ(otsAccepts, sfnt::OtsAccepts(source, otsSource)) << ots.toStdString();
    }

    const TProgramRun decompress = RunProgram(QStringLiteral("woff2_decompress"), {woff2Path});
    ASSERT_TRUE(decompress.Ok) << decompress.Output.toStdString();
    // The test does not choose this name: woff2_decompress puts its result beside the input, with
    // the extension ttf.
    const QString decodedPath = dir.filePath("font.ttf");
    ASSERT_TRUE(QFile::exists(decodedPath));
    // The rebuilt font is as long as totalSfntSize says, and its glyf as long as the
    // directory's origLength.
    const QByteArray decoded = ReadFileBytes(decodedPath);
    EXPECT_EQ(static_cast<uint32_t>(decoded.size()), f.TotalSfntSize);
    // The decoded font's table directory starts after 12 bytes, with 16 bytes to a record: the tag
    // first and the length at byte 12. Records are matched by tag, so the order of the two
    // directories does not matter.
    for (int i = 0; i < ReadU16(decoded, 4); ++i)
        for (const TWoff2Entry& e : f.Entries)
            if (decoded.mid(12 + 16 * i, 4) == e.Tag) {
                EXPECT_EQ(ReadU32(decoded, 12 + 16 * i + 12), e.OrigLength) << e.Tag.constData();
            }

    QString output;
    // The three assignments define the names that the script uses. Giving arg all paths in one
    // call fills the places in one pass, so a percent sign in a path is not taken for another
    // place.
    const QString program = QStringLiteral("source_path = '%1'\ndecoded_path = '%2'\nwoff2_path = '%3'\n")
                                .arg(aPath, decodedPath, woff2Path) +
                            QString::fromLatin1(kCompareDecoded);
    ASSERT_TRUE(RunPython(program, output)) << output.toStdString();
    EXPECT_TRUE(output.startsWith(QStringLiteral("same "))) << output.toStdString();

    QString error, sourceError;
    const QStringList fromWoff2 = FreeTypeGlyphs(woff2, error);
    const QStringList fromSource = FreeTypeGlyphs(source, sourceError);
    // Two fonts that both failed to open would give equal empty lists, so the source must have
    // loaded before the lists are compared.
    ASSERT_TRUE(sourceError.isEmpty()) << sourceError.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(fromWoff2.size(), fromSource.size());
    // The script prints "same" and the glyph count, and this takes the second word. FreeType has
    // to have seen as many glyphs as fontTools did, which rules out a match between two lists cut
    // short.
    ASSERT_EQ(QString::number(fromSource.size()), output.section(QLatin1Char(' '), 1, 1).trimmed());
    for (int i = 0; i < fromSource.size(); ++i) ASSERT_EQ(fromWoff2[i], fromSource[i]);
}

class WOFF2RealFonts : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(WOFF2RealFonts, PeersDecodeTheSourceFont) {
    const QString path = QString::fromLatin1(GetParam());
    // These fonts belong to the system, so a missing one is skipped and not counted as a failure.
    if (!QFile::exists(path)) GTEST_SKIP() << "missing " << GetParam();
    JudgeByPeers(path, true);
}

INSTANTIATE_TEST_SUITE_P(Fonts, WOFF2RealFonts,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                         "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                         "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));

TEST(WOFF2Writer, PeersDecodeASmallFontWithCompositeAndInstructions) {
    // A composite with instructions, a glyph whose stored box is wider than its
    // points, a contour of one point and short loca offsets.
    const QByteArray instructed =
        CompositeGlyph(U16(0x0022) + U16(1) + Hex("0a0b") + U16(0x0102) + U16(2) + Hex("f6f6"), U16(3) + Hex("b00101"),
                       {0, 0, 520, 710});
    // The points span 0 to 100 along x, but the stored xMin is -5, so the box has to travel in the
    // transformed data to survive. The second contour is the single point (50,50).
    const QByteArray wide = SimpleGlyph({{{0, 0}, {100, 0}, {100, 100, false}}, {{50, 50}}}, Hex("4b"), 0,
                                        {-5, 0, 100, 100});
    QTemporaryDir dir;
    const QString path = dir.filePath("small.ttf");
    ASSERT_TRUE(WriteFileBytes(
        path, SmallFont({}, {RectangleGlyph(0, 0, 500, 700), RectangleGlyph(10, 10, 510, 710), instructed, wide,
                             RectangleGlyph(-100, -200, 300, 400), QByteArray(), RectangleGlyph(1, 1, 2, 2)})));
    // SmallFont builds seven tables, fewer than OTS requires, so its verdict is compared with the
    // one on the source.
    JudgeByPeers(path, true, false);
}

TEST(WOFF2Writer, OverlapBitsKeepGlyfAsItIsAndPeersReadIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("overlap.ttf");
    const QByteArray overlapping = SimpleGlyph({{{0, 0}, {100, 0}, {100, 100}}, {{50, 50}, {150, 50}, {150, 150}}},
                                               {}, 0x40);
    std::vector<QByteArray> glyphs(8, RectangleGlyph(0, 0, 500, 700));
    // One glyph with bit 40 on its first point is enough. The other seven could be transformed,
    // yet glyf and loca of the whole font are expected as version 3, and the peers must still find
    // each glyph unchanged.
    glyphs[3] = overlapping;
    ASSERT_TRUE(WriteFileBytes(path, SmallFont({}, glyphs)));
    JudgeByPeers(path, false, false);
}
