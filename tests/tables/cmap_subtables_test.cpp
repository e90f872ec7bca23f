// Writing and reading each cmap subtable format: the segments, groups and ranges the
// writers choose, and the bounds every reader keeps on damaged or hostile bytes.
#include <gtest/gtest.h>

#include <map>

#include "fontdata/font_data_types.h"
#include "platform/exception.h"
#include "tables/cmap_subtables.h"
#include "tables/sfnt_fixture.h"

namespace vellumite {
namespace {

using sfnt::BE16;
using sfnt::BE32;
using sfnt::Bytes16;
using sfnt::Bytes32;

// Builds subtables from code and glyph pairs, saves them and compares the bytes field by field
// with numbers worked out by hand. Make fills a subtable, SavedBytes writes it, and ReadBack sends
// it through a second object so that both sides can be compared as sorted maps. For the reader,
// Format4Bytes and Groups assemble raw bytes that the writers would not produce, and LoadFromBytes
// must then drop, cap or keep mappings as listed. Tests share no state, but within one test a
// subtable is often loaded repeatedly, so each load has to replace the previous contents.
TCmapEncodingSubTable Make(int aFormat, const std::vector<std::pair<int32_t, uint16_t>>& aMappings)
{
    TCmapEncodingSubTable t;
    t.SetSubTableFormat(static_cast<uint16_t>(aFormat));
    for (const auto& [code, glyph] : aMappings)
        t.AddCharacterToGlyphIndexMappings(glyph, code);
    return t;
}

// The map sorts by code, so two subtables compare equal whatever order their mappings were added
// in. emplace keeps the first glyph of a repeated code, so a duplicate shows only in Count().
std::map<int32_t, int> Mappings(const TCmapEncodingSubTable& t)
{
    std::map<int32_t, int> m;
    for (int i = 0; i < t.Count(); ++i)
        m.emplace(t.Get(i).Character, t.Get(i).GlyphIndex);
    return m;
}

// Assign has to go through the written bytes for this to test anything: the U+FFFF test expects a
// mapping to vanish on the way, and the format 0 test gets 256 entries from a source of four.
std::map<int32_t, int> ReadBack(const TCmapEncodingSubTable& t)
{
    TCmapEncodingSubTable back;
    back.Assign(t);
    return Mappings(back);
}

// Values are the raw unsigned 16-bit fields, so a negative delta has to be expected modulo 65536:
// glyph 3 at code 0x41 is 3 - 65 = -62, stored as 0xFFC2. The field order matters, because the
// tests fill this by position.
struct TSegment {
    int Start, End, Delta, RangeOffset;
    bool operator==(const TSegment&) const = default;
};

// gtest finds this operator through the argument type and prints segments with it when a
// comparison fails. All four numbers come out in hexadecimal, deltas and range offsets included.
std::ostream& operator<<(std::ostream& os, const TSegment& s)
{
    return os << "{" << std::hex << s.Start << "-" << s.End << " d" << s.Delta << " r" << s.RangeOffset << "}";
}

std::vector<TSegment> Segments(const QByteArray& b)
{
    // Offset 6 holds twice the segment count. Four parallel arrays follow, with two padding bytes
    // after the end codes. For two segments the ends start at 14, the starts at 20, the deltas at
    // 24, the range offsets at 28 and the glyph values at 32.
    const int n = BE16(b, 6) / 2;
    std::vector<TSegment> out;
    for (int i = 0; i < n; ++i)
        out.push_back({BE16(b, 16 + 2 * n + 2 * i), BE16(b, 14 + 2 * i), BE16(b, 16 + 4 * n + 2 * i),
                       BE16(b, 16 + 6 * n + 2 * i)});
    return out;
}

// ---- format 4

TEST(CmapFormat4, ConsecutiveGlyphsMakeOneDeltaSegment)
{
    const QByteArray b = Make(4, {{0x41, 3}, {0x42, 4}, {0x43, 5}, {0x44, 6}}).SavedBytes();
    EXPECT_EQ(Segments(b), (std::vector<TSegment>{{0x41, 0x44, (3 - 0x41) & 0xFFFF, 0}, {0xFFFF, 0xFFFF, 1, 0}}));
    EXPECT_EQ(BE16(b, 2), b.size());
    EXPECT_EQ(b.size(), 16 + 8 * 2);
    // The search fields follow from the two segments, the closing one included: the largest power
    // of two not above 2 is 2, so searchRange is 2 * 2 = 4, entrySelector is log2(2) = 1 and
    // rangeShift is 2 * 2 - 4 = 0.
    EXPECT_EQ(BE16(b, 8), 4);   // searchRange
    EXPECT_EQ(BE16(b, 10), 1);  // entrySelector
    EXPECT_EQ(BE16(b, 12), 0);  // rangeShift
}

TEST(CmapFormat4, RunsOfFourAndFiveInOneStretchMakeTwoDeltaSegments)
{
    // Nine consecutive codes: glyphs 10-13, then 20-24. Four in a run already make a
    // delta segment of their own.
    std::vector<std::pair<int32_t, uint16_t>> m;
    for (int i = 0; i < 4; ++i) m.push_back({0x41 + i, static_cast<uint16_t>(10 + i)});
    // The codes go on without a gap at 0x45, but the glyph jumps from 13 to 20. One idDelta cannot
    // serve both runs, so the stretch has to be cut or stored as an array.
    for (int i = 0; i < 5; ++i) m.push_back({0x45 + i, static_cast<uint16_t>(20 + i)});
    const QByteArray b = Make(4, m).SavedBytes();
    EXPECT_EQ(Segments(b), (std::vector<TSegment>{{0x41, 0x44, (10 - 0x41) & 0xFFFF, 0},
                                                  {0x45, 0x49, (20 - 0x45) & 0xFFFF, 0},
                                                  {0xFFFF, 0xFFFF, 1, 0}}));
    EXPECT_EQ(b.size(), 40);
    EXPECT_EQ(ReadBack(Make(4, m)), Mappings(Make(4, m)));
}

TEST(CmapFormat4, ShortIrregularRunMakesOneArraySegment)
{
    const QByteArray b = Make(4, {{0x41, 3}, {0x42, 9}, {0x43, 4}}).SavedBytes();
    // Glyphs 3, 9, 4 have no common delta. The range offset counts from its own field: segment 0
    // of 2 has two fields of two bytes before the glyph values, hence 4.
    EXPECT_EQ(Segments(b), (std::vector<TSegment>{{0x41, 0x43, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}));
    // The three glyph values follow the idRangeOffset array.
    EXPECT_EQ(b.mid(16 + 8 * 2).toHex(), QByteArray::fromHex("000300090004").toHex());
}

TEST(CmapFormat4, NineConsecutiveGlyphsSplitFromAnArray)
{
    // Code 0x100 holds glyph 7 and codes 0x101 to 0x109 hold 20 to 28. The nine leave the array
    // for a delta segment, which needs no glyph values, and the single code stays behind as an
    // array of one. With three segments its offset is 3 * 2 = 6.
    std::vector<std::pair<int32_t, uint16_t>> m{{0x100, 7}};
    for (int i = 1; i < 10; ++i) m.push_back({0x100 + i, static_cast<uint16_t>(19 + i)});
    const QByteArray b = Make(4, m).SavedBytes();
    EXPECT_EQ(Segments(b), (std::vector<TSegment>{{0x100, 0x100, 0, 6}, {0x101, 0x109, (20 - 0x101) & 0xFFFF, 0},
                                                  {0xFFFF, 0xFFFF, 1, 0}}));
    EXPECT_EQ(ReadBack(Make(4, m)), Mappings(Make(4, m)));
}

TEST(CmapFormat4, EightConsecutiveGlyphsStayInTheArray)
{
    // The counterpart of the nine-glyph test: 0x102 to 0x109 hold glyphs 20 to 27, a run of eight
    // after two irregular ones, and the writer must not cut it off. Together the two tests fix the
    // limit between eight and nine.
    std::vector<std::pair<int32_t, uint16_t>> m{{0x100, 7}, {0x101, 3}};
    for (int i = 2; i < 10; ++i) m.push_back({0x100 + i, static_cast<uint16_t>(18 + i)});
    const QByteArray b = Make(4, m).SavedBytes();
    EXPECT_EQ(Segments(b), (std::vector<TSegment>{{0x100, 0x109, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}));
    EXPECT_EQ(ReadBack(Make(4, m)), Mappings(Make(4, m)));
}

TEST(CmapFormat4, ArrayOffsetsCountEarlierArrays)
{
    // Two array segments around a delta segment: the second array's offset skips the
    // first array's three values.
    const std::vector<std::pair<int32_t, uint16_t>> m{{0x20, 5}, {0x21, 1}, {0x22, 9}, {0x30, 40}, {0x31, 41},
                                                      {0x32, 42}, {0x33, 43}, {0x40, 2}, {0x41, 8}};
    const QByteArray b = Make(4, m).SavedBytes();
    // The second array is segment 2 of 4. From its own field, two range offset fields take 4 bytes
    // and the first array's three glyphs another 6, which gives 10. The delta segment between them
    // adds no glyph values and so does not count.
    EXPECT_EQ(Segments(b), (std::vector<TSegment>{{0x20, 0x22, 0, 8}, {0x30, 0x33, (40 - 0x30) & 0xFFFF, 0},
                                                  {0x40, 0x41, 0, 2 * (4 - 2 + 3)}, {0xFFFF, 0xFFFF, 1, 0}}));
    EXPECT_EQ(ReadBack(Make(4, m)), Mappings(Make(4, m)));
}

TEST(CmapFormat4, UFFFFIsNeverWritten)
{
    // Glyph 9 would continue the run 7, 8 into U+FFFF, and glyph 7 would break it. Both cases are
    // tried because a writer could extend a run into the closing segment's code in one and start a
    // new segment there in the other.
    for (uint16_t glyph : {uint16_t(7), uint16_t(9)}) {
        const auto t = Make(4, {{0xFFFD, 7}, {0xFFFE, 8}, {0xFFFF, glyph}});
        const QByteArray b = t.SavedBytes();
        const auto segments = Segments(b);
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_EQ(segments[0].End, 0xFFFE);
        EXPECT_EQ(ReadBack(t), (std::map<int32_t, int>{{0xFFFD, 7}, {0xFFFE, 8}}));
    }
    // Codes beyond the BMP are no format 4 codes at all.
    EXPECT_EQ(ReadBack(Make(4, {{0x41, 3}, {0x1F600, 4}})), (std::map<int32_t, int>{{0x41, 3}}));
}

TEST(CmapFormat4, StaysWithin64KBAndKeepsAPrefix)
{
    std::vector<std::pair<int32_t, uint16_t>> m;
    // A fixed seed and wrapping unsigned arithmetic give the same glyphs on every run and
    // platform. They lie between 1 and 5000 and are scattered, so delta runs hardly help and the
    // 65535 codes need far more than 64 KB.
    uint32_t x = 12345;
    for (int c = 0; c < 0xFFFF; ++c) {
        x = x * 1103515245u + 12345u;
        m.push_back({c, static_cast<uint16_t>(1 + (x >> 16) % 5000)});
    }
    const auto t = Make(4, m);
    const QByteArray b = t.SavedBytes();
    ASSERT_LE(b.size(), 65535);
    // The lower bound keeps the writer from giving up early: at most 27 bytes may stay unused
    // below the 65535 that the 16-bit length field can express.
    EXPECT_GT(b.size(), 65535 - 8 - 2 * 10);
    EXPECT_EQ(BE16(b, 2), b.size());
    const auto back = ReadBack(t);
    ASSERT_GT(back.size(), 30000u);
    // Exactly the mappings of the lowest codes survive.
    int expected = 0;
    // The map is walked in ascending order, so comparing each code with a counter from 0 finds a
    // gap as well as a wrong glyph. A writer that skipped expensive codes and went on with later
    // ones would fail here.
    for (const auto& [code, glyph] : back) {
        ASSERT_EQ(code, expected);
        ASSERT_EQ(glyph, m[static_cast<size_t>(code)].second);
        ++expected;
    }
    EXPECT_EQ(Segments(b).back(), (TSegment{0xFFFF, 0xFFFF, 1, 0}));
}

// Writes the segments exactly as given: no sorting, no checks and no closing segment, and the
// three search fields stay 0. The length is patched in last because it depends on the number of
// segments and glyph bytes.
QByteArray Format4Bytes(const std::vector<TSegment>& aSegments, const QByteArray& aGlyphs = {})
{
    const int n = static_cast<int>(aSegments.size());
    QByteArray b = Bytes16(4) + Bytes16(0) + Bytes16(0) + Bytes16(2 * n) + Bytes16(0) + Bytes16(0) + Bytes16(0);
    for (const auto& s : aSegments) b += Bytes16(s.End);
    b += Bytes16(0);
    for (const auto& s : aSegments) b += Bytes16(s.Start);
    for (const auto& s : aSegments) b += Bytes16(s.Delta);
    for (const auto& s : aSegments) b += Bytes16(s.RangeOffset);
    b += aGlyphs;
    b.replace(2, 2, Bytes16(b.size()));
    return b;
}

TEST(CmapFormat4, ReadsTheLastSegmentUnlessItCloses)
{
    TCmapEncodingSubTable t;
    // No closing segment: the last segment still maps.
    t.LoadFromBytes(Format4Bytes({{0x41, 0x42, 1, 0}, {0x50, 0x51, 10, 0}}), 0, 0);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x41, 0x42}, {0x42, 0x43}, {0x50, 0x5A}, {0x51, 0x5B}}));
    // A closing segment is skipped, whatever its delta.
    t.LoadFromBytes(Format4Bytes({{0x41, 0x41, 1, 0}, {0xFFFF, 0xFFFF, 3, 0}}), 0, 0);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x41, 0x42}}));
    // A segment ending in U+FFFF that starts lower is read in full.
    t.LoadFromBytes(Format4Bytes({{0xFFFE, 0xFFFF, 2, 0}}), 0, 0);
    // Deltas are added modulo 65536: 0xFFFE + 2 wraps to glyph 0 and 0xFFFF + 2 to glyph 1. The
    // mapping to glyph 0 is kept, not dropped.
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0xFFFE, 0}, {0xFFFF, 1}}));
}

TEST(CmapFormat4, ArraySegmentsAndGlyphLimit)
{
    TCmapEncodingSubTable t;
    // idRangeOffset 4 from its own field (segment 0 of 2) lands on the glyph array.
    const QByteArray b = Format4Bytes({{0x61, 0x63, 2, 4}, {0xFFFF, 0xFFFF, 1, 0}}, Bytes16(5) + Bytes16(0) + Bytes16(700));
    t.LoadFromBytes(b, 0, 0);
    // The delta is added to a value from the glyph array unless that value is 0: 5 + 2 = 7 and 700
    // + 2 = 702, while 0 stays 0 and does not become glyph 2.
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x61, 7}, {0x62, 0}, {0x63, 702}}));
    // The third argument limits the glyphs, and 0 means no limit, as the load above shows. The
    // limit is applied after the delta: the stored 700 becomes 702 and is dropped.
    t.LoadFromBytes(b, 0, 700);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x61, 7}, {0x62, 0}}));
}

TEST(CmapFormat4, NoSegmentsRaises)
{
    TCmapEncodingSubTable t;
    try {
        t.LoadFromBytes(Format4Bytes({}), 0, 0);
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        // An exception of another type passes the handler and gtest reports it.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cmap Format 4 NumberOfSegments=0 !");
    }
}

TEST(CmapFormat4, OverlappingSegmentsStayBounded)
{
    // 8000 segments each claiming the whole BMP: each code is mapped once, by the
    // first segment, and reading ends quickly.
    std::vector<TSegment> s(8000, TSegment{0, 0xFFFE, 0, 0});
    // A different delta in each segment shows which one answered. Only segment 0 has delta 0, so
    // code 0x41 gives glyph 0x41 only if the first segment wins. Expanding all of them would mean
    // 8000 * 65535, over 500 million mappings.
    for (size_t i = 0; i < s.size(); ++i) s[i].Delta = static_cast<int>(i);
    TCmapEncodingSubTable t;
    t.LoadFromBytes(Format4Bytes(s), 0, 0);
    EXPECT_EQ(t.Count(), 0xFFFF);
    EXPECT_EQ(t.GetGlyphIndex(0x41), 0x41);
}

// ---- formats 0 and 6

TEST(CmapFormat0, OneByteGlyphsOfByteCodes)
{
    // Each pair meets a limit: 300 does not fit into a byte and must become 0, not its low byte
    // 44; 0x100 is no byte code; 255 is the largest glyph that fits. The size is fixed at 6 + 256
    // = 262.
    const auto t = Make(0, {{0x41, 3}, {0x42, 300}, {0x100, 4}, {0xFF, 255}});
    const QByteArray b = t.SavedBytes();
    ASSERT_EQ(b.size(), 262);
    EXPECT_EQ(BE16(b, 2), 262);
    EXPECT_EQ(static_cast<uint8_t>(b[6 + 0x41]), 3);
    EXPECT_EQ(static_cast<uint8_t>(b[6 + 0x42]), 0);
    EXPECT_EQ(static_cast<uint8_t>(b[6 + 0xFF]), 255);
    TCmapEncodingSubTable back;
    back.Assign(t);
    EXPECT_EQ(back.Count(), 256);  // every byte code, glyph 0 included
    EXPECT_EQ(back.GetGlyphIndex(0x41), 3);
    EXPECT_EQ(back.GetGlyphIndex(0x42), 0);
}

TEST(CmapFormat0, ShortLengthsReadFewerEntries)
{
    // 256 glyph bytes follow the header, but the length field of 10 admits only 10 - 6 = 4 of
    // them. The length of 6 set further down leaves none, so the declared length counts and not
    // the bytes present.
    QByteArray b = Bytes16(0) + Bytes16(10) + Bytes16(0) + QByteArray::fromHex("05060708") + QByteArray(252, '\x09');
    TCmapEncodingSubTable t;
    t.LoadFromBytes(b, 0, 0);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0, 5}, {1, 6}, {2, 7}, {3, 8}}));
    b.replace(2, 2, Bytes16(6));
    t.LoadFromBytes(b, 0, 0);
    EXPECT_EQ(t.Count(), 0);
}

TEST(CmapFormat6, OnlyByteCodesFromTheFirstToTheLast)
{
    QByteArray b = Make(6, {{0xFF, 9}, {0x300, 4}}).SavedBytes();
    EXPECT_EQ(b.toHex(), (Bytes16(6) + Bytes16(12) + Bytes16(0) + Bytes16(0xFF) + Bytes16(1) + Bytes16(9)).toHex());
    // Given out of order, the codes still yield first code 0x20 and count 3, with 0 filled in for
    // the unmapped 0x21. The length is 10 + 2 * 3 = 16.
    b = Make(6, {{0x22, 9}, {0x20, 4}}).SavedBytes();
    EXPECT_EQ(b.toHex(), (Bytes16(6) + Bytes16(16) + Bytes16(0) + Bytes16(0x20) + Bytes16(3) + Bytes16(4) +
                          Bytes16(0) + Bytes16(9))
                             .toHex());
    // With no byte code at all the writer still makes one entry, code 0 with glyph 0, and not an
    // empty array.
    b = Make(6, {{0x300, 4}}).SavedBytes();
    EXPECT_EQ(b.toHex(), (Bytes16(6) + Bytes16(12) + Bytes16(0) + Bytes16(0) + Bytes16(1) + Bytes16(0)).toHex());
}

// ---- format 2

TEST(CmapFormat2, AGroupSharesTheBlockOfAnEarlierOne)
{
    // 0x82 40..41 hold 21, 22: the glyphs of 0x81 40..41 (10, 11) plus 11.
    const auto t = Make(2, {{0x41, 5}, {0x8140, 10}, {0x8141, 11}, {0x8142, 12}, {0x8240, 21}, {0x8241, 22},
                            {0x8350, 30}});
    const QByteArray b = t.SavedBytes();
    // Four subheaders; blocks of 1 (0x00) and 3 (0x81) values: 0x83's one entry fits
    // into 0x00's block (delta 25) and 0x82's two into 0x81's.
    EXPECT_EQ(b.size(), 6 + 512 + 4 * 8 + 2 * 4);
    EXPECT_EQ(BE16(b, 2), b.size());
    // The key array holds eight times the subheader index for each high byte, 8 being the size of
    // a subheader. Subheader 0 serves the single-byte codes, here 0x41.
    EXPECT_EQ(BE16(b, 6 + 2 * 0x00), 0);
    EXPECT_EQ(BE16(b, 6 + 2 * 0x81), 8);
    EXPECT_EQ(BE16(b, 6 + 2 * 0x82), 16);
    EXPECT_EQ(BE16(b, 6 + 2 * 0x83), 24);
    const int headers = 6 + 512;
    // 0x82: firstCode 0x40, two entries, idDelta 11, pointing at 0x81's block (offset 2).
    EXPECT_EQ(BE16(b, headers + 16), 0x40);
    EXPECT_EQ(BE16(b, headers + 18), 2);
    EXPECT_EQ(BE16(b, headers + 20), 11);
    EXPECT_EQ(BE16(b, headers + 22), 2 + 8 * 4 - 8 * 2 - 6);
    EXPECT_EQ(BE16(b, headers + 28), 25);
    // A range offset counts from its own field, the last two bytes of its subheader. For subheader
    // 3 that is 32 - 24 - 6 = 2 bytes to the first block, where the stored 5 plus delta 25 gives
    // glyph 30.
    EXPECT_EQ(BE16(b, headers + 30), 0 + 8 * 4 - 8 * 3 - 6);
    EXPECT_EQ(BE16(b, headers + 12), 0);  // 0x81 keeps delta 0
    EXPECT_EQ(ReadBack(t), Mappings(t));
}

TEST(CmapFormat2, LowByte0xFFIsACode)
{
    // The range 0xFE to 0xFF ends on the last possible low byte, where a loop bound one too small
    // would lose a code. The single-byte code 0xFF is a separate mapping in subheader 0.
    const auto t = Make(2, {{0x81FE, 10}, {0x81FF, 11}, {0xFF, 3}});
    const QByteArray b = t.SavedBytes();
    EXPECT_EQ(BE16(b, 6 + 512 + 8), 0xFE);  // 0x81: firstCode 0xFE, two entries
    EXPECT_EQ(BE16(b, 6 + 512 + 10), 2);
    EXPECT_EQ(ReadBack(t), (std::map<int32_t, int>{{0xFF, 3}, {0x81FE, 10}, {0x81FF, 11}}));
}

TEST(CmapFormat2, GroupsThatDoNotFitKeepTheirOwnBlock)
{
    // 0x82's second glyph is not its first plus one as in 0x81.
    const auto t = Make(2, {{0x8140, 10}, {0x8141, 11}, {0x8142, 12}, {0x8240, 21}, {0x8241, 30}});
    const QByteArray b = t.SavedBytes();
    // Subheader 0 is written even though no single-byte code exists, hence three subheaders. The
    // blocks of three and two glyphs stay apart and make up the 2 * 5 bytes.
    EXPECT_EQ(b.size(), 6 + 512 + 3 * 8 + 2 * 5);
    EXPECT_EQ(BE16(b, 6 + 2 * 0x82), 16);
    EXPECT_EQ(BE16(b, 6 + 512 + 16 + 4), 0);
    EXPECT_EQ(ReadBack(t), Mappings(t));
}

TEST(CmapFormat2, MoreThan64KBRaisesBeforeWriting)
{
    // 200 high bytes of 200 scattered glyphs each: no group fits another, 80 KB of blocks.
    std::vector<std::pair<int32_t, uint16_t>> m;
    for (int h = 0x20; h < 0x20 + 200; ++h)
        for (int low = 0x20; low < 0x20 + 200; ++low) m.push_back({h * 256 + low, static_cast<uint16_t>(((h * 131u + low * 31u) * 2654435761u >> 16) % 3000 + 1)});
    TCmapEncodingSubTable t = Make(2, m);
    // Format 4 keeps a prefix when space runs out, but this format must refuse: 200 * 200 glyphs
    // of two bytes are 80000 bytes, more than the 16-bit length can express.
    try {
        (void)t.SavedBytes();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("A cmap format 2 subtable cannot hold")) << e.Message().toStdString();
    }
}

// ---- formats 12, 13, 14

TEST(CmapFormat12, GroupsGrowWhileCodeAndGlyphBothStep)
{
    // Code 0x41 comes last in the input and must come first in the file. 0x1F602 follows on in
    // code, but its glyph is 8 where the group would need 7, so it opens a third group.
    const auto t = Make(12, {{0x1F600, 5}, {0x1F601, 6}, {0x1F602, 8}, {0x41, 1}});
    const QByteArray b = t.SavedBytes();
    EXPECT_EQ(b.toHex(), (Bytes16(12) + Bytes16(0) + Bytes32(16 + 36) + Bytes32(0) + Bytes32(3) + Bytes32(0x41) +
                          Bytes32(0x41) + Bytes32(1) + Bytes32(0x1F600) + Bytes32(0x1F601) + Bytes32(5) +
                          Bytes32(0x1F602) + Bytes32(0x1F602) + Bytes32(8))
                             .toHex());
    EXPECT_EQ(ReadBack(t), Mappings(t));
}

TEST(CmapFormat13, GroupsGrowWhileTheGlyphStays)
{
    // 0x23 and 0x25 share glyph 8, but 0x24 is unmapped, so they need separate groups. Merging by
    // glyph alone would map 0x24 as well.
    const auto t = Make(13, {{0x20, 7}, {0x21, 7}, {0x22, 7}, {0x23, 8}, {0x25, 8}});
    const QByteArray b = t.SavedBytes();
    EXPECT_EQ(BE32(b, 12), 3u);
    EXPECT_EQ(b.mid(16).toHex(), (Bytes32(0x20) + Bytes32(0x22) + Bytes32(7) + Bytes32(0x23) + Bytes32(0x23) +
                                  Bytes32(8) + Bytes32(0x25) + Bytes32(0x25) + Bytes32(8))
                                     .toHex());
    EXPECT_EQ(ReadBack(t), Mappings(t));
}

// Packs groups of first code, last code and glyph behind a 16-byte header without checking them,
// so reversed, overlapping and out-of-range groups reach the reader as given. The group count sits
// at offset 12.
QByteArray Groups(int aFormat, const std::vector<std::array<uint32_t, 3>>& aGroups)
{
    QByteArray b = Bytes16(aFormat) + Bytes16(0) + Bytes32(16 + 12 * aGroups.size()) + Bytes32(0) + Bytes32(aGroups.size());
    for (const auto& g : aGroups) b += Bytes32(g[0]) + Bytes32(g[1]) + Bytes32(g[2]);
    return b;
}

TEST(CmapFormat12, BadAndOverlappingGroups)
{
    TCmapEncodingSubTable t;
    // The second group would give 0x42 and 0x43 glyphs 10 and 11, but the first group has them
    // already, so only 0x44 gets 12. A reversed group, and one ending past 0x10FFFF, are dropped
    // whole: even the valid code 0x10FFFF stays unmapped.
    t.LoadFromBytes(Groups(12, {{0x41, 0x43, 1}, {0x42, 0x44, 10}, {0x50, 0x4F, 3}, {0x10FFFF, 0x110000, 3}}), 0, 0);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x41, 1}, {0x42, 2}, {0x43, 3}, {0x44, 12}}));
    // Glyphs that run past 65535 are dropped.
    t.LoadFromBytes(Groups(12, {{0x100, 0x102, 0xFFFE}}), 0, 0);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x100, 0xFFFE}, {0x101, 0xFFFF}}));
}

TEST(CmapFormat13, AFewBytesNeverExpandBeyondTheCodeSpace)
{
    // 2000 groups of 12 bytes, each claiming every code point.
    std::vector<std::array<uint32_t, 3>> g(2000, std::array<uint32_t, 3>{0, 0x10FFFF, 1});
    TCmapEncodingSubTable t;
    t.LoadFromBytes(Groups(13, g), 0, 0);
    EXPECT_EQ(t.Count(), kUnicodeCodeSpace);
    // A count that the bytes cannot hold is held to the bytes.
    QByteArray b = Groups(13, {{0x41, 0x41, 2}});
    b.replace(12, 4, Bytes32(0xFFFFFFFFu));
    t.LoadFromBytes(b, 0, 0);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x41, 2}}));
}

TEST(CmapFormat14, DefaultRangesHoldAtMost256CodePoints)
{
    TCmapEncodingSubTable t;
    t.SetSubTableFormat(14);
    // The negated base code as glyph marks a default sequence, one that uses the character's
    // ordinary glyph. The 300 codes from 0x4E00 split into 256 and 44, because a range stores its
    // number of additional codes in one byte: 0xFF and 0x2B.
    for (int i = 0; i < 300; ++i) t.UnicodeVariationSequences().AddSequence(0x4E00 + i, 0xFE00, -(0x4E00 + i));
    t.UnicodeVariationSequences().AddSequence(0x41, 0xFE01, 77);
    t.UnicodeVariationSequences().AddSequence(0x42, 0xFE00, 78);
    const QByteArray b = t.SavedBytes();
    EXPECT_EQ(BE32(b, 2), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(BE32(b, 6), 2u);
    // Record 0: FE00, default table right after both records, then its non-default table.
    EXPECT_EQ(b.mid(10, 3).toHex(), "00fe00");
    // Offsets follow from the sizes: the header of 10 and two records of 11 end at 32, the default
    // table of 4 + 2 * 4 bytes ends at 44, and the non-default table of 4 + 5 bytes ends at 53,
    // where record 1's table starts.
    EXPECT_EQ(BE32(b, 13), 32u);
    EXPECT_EQ(BE32(b, 32), 2u);
    EXPECT_EQ(b.mid(36, 8).toHex(), (QByteArray::fromHex("004E00FF") + QByteArray::fromHex("004F002B")).toHex());
    EXPECT_EQ(BE32(b, 17), 44u);
    EXPECT_EQ(BE32(b, 44), 1u);
    EXPECT_EQ(b.mid(48, 5).toHex(), "000042004e");
    // Record 1: FE01, no default table.
    EXPECT_EQ(b.mid(21, 3).toHex(), "00fe01");
    EXPECT_EQ(BE32(b, 24), 0u);
    EXPECT_EQ(BE32(b, 28), 53u);

    TCmapEncodingSubTable back;
    back.Assign(t);
    TUnicodeVariationSequences expected = t.UnicodeVariationSequences();
    // Both lists are sorted before comparison because the order of adding, default sequences first
    // here, need not be the order in which the file is read.
    expected.SortForExport();
    TUnicodeVariationSequences got = back.UnicodeVariationSequences();
    got.SortForExport();
    EXPECT_EQ(got.Items, expected.Items);
}

TEST(CmapFormat14, RepeatedRecordsAddEachSequenceOnce)
{
    // 500 records of one selector all point at one default table of 200 full ranges.
    QByteArray b = Bytes16(14) + Bytes32(0) + Bytes32(500);
    const uint32_t table = 10 + 11 * 500;
    for (int i = 0; i < 500; ++i) b += QByteArray::fromHex("0E0100") + Bytes32(table) + Bytes32(0);
    b += Bytes32(200);
    // Each range packs a 24-bit start code and the additional count 0xFF into four bytes. Read
    // once, 200 ranges give 51200 sequences; read for every record, they would give 25.6 million.
    for (int i = 0; i < 200; ++i) b += Bytes32((static_cast<uint32_t>(0x20000 + 256 * i) << 8) | 0xFF);
    TCmapEncodingSubTable t;
    t.LoadFromBytes(b, 0, 0);
    EXPECT_EQ(t.UnicodeVariationSequences().Count(), 200 * 256);
}

TEST(CmapSubtable, UnsupportedFormatReadsAsEmptyFormat4)
{
    TCmapEncodingSubTable t;
    t.LoadFromBytes(Bytes16(8) + QByteArray(100, '\x01'), 0, 0);
    EXPECT_EQ(t.SubTableFormat(), 4);
    EXPECT_TRUE(t.IsEmpty());
    // Setting an unsupported format is accepted, and the exception comes only on saving. Reading
    // differs: an unsupported format there falls back to an empty format 4.
    TCmapEncodingSubTable w = Make(10, {{0x41, 1}});
    try {
        (void)w.SavedBytes();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unsupported cmap encoding format: Format 10 Version 0");
    }
}

TEST(CmapSubtable, GlyphRenumbering)
{
    auto t = Make(4, {{0x41, 3}, {0x42, 5}, {0x43, 4}, {0x44, 3}});
    // Deleting glyph 4 drops 0x43 and moves higher glyphs down, so 0x42 goes from 5 to 4.
    // Inserting at 4 moves it up to 5 again, but the dropped mapping does not return.
    t.DeleteGlyphMappings(4);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x41, 3}, {0x42, 4}, {0x44, 3}}));
    t.InsertGlyphMappings(4);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x41, 3}, {0x42, 5}, {0x44, 3}}));
    t.Swap(3, 5);
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x41, 5}, {0x42, 3}, {0x44, 5}}));
    EXPECT_EQ(t.GlyphsFirstMapping(5), 0x41);
    EXPECT_TRUE(t.RemoveInvalidMappings(4));
    EXPECT_EQ(Mappings(t), (std::map<int32_t, int>{{0x42, 3}}));
    EXPECT_FALSE(t.RemoveInvalidMappings(4));
    int32_t first = 0, last = 0, firstGlyph = -1, lastGlyph = -1;
    // Code 0x30 maps to glyph 0 and is passed over, so the range starts at 0x41. The two glyph
    // results belong to the first and last code found.
    Make(4, {{0x30, 0}, {0x41, 3}, {0x7A, 9}}).GetMinMaxIndexValues(first, last, firstGlyph, lastGlyph);
    EXPECT_EQ(first, 0x41);
    EXPECT_EQ(last, 0x7A);
    EXPECT_EQ(firstGlyph, 3);
    EXPECT_EQ(lastGlyph, 9);
}

} // namespace
} // namespace vellumite
