// Delta-set index maps written in their smallest form, and MVAR records by tag.
#include <gtest/gtest.h>

#include "support/python_reference.h"
#include "variations/delta_set_index_map.h"

namespace vellumite {
namespace {

// Keeps the records behind unique_ptr because the map is handed raw pointers: growing the vector
// moves the owners, not the records. As the map is declared last, it is destroyed before the
// records it was given.
struct TMapFixture {
    std::vector<std::unique_ptr<TVarValueRecord>> records;
    TDeltaSetIndexMap map;
    // Both indexes are cut to 16 bits, so tests must stay within 0..65535.
    void Add(int outer, int inner)
    {
        records.push_back(std::make_unique<TVarValueRecord>());
        records.back()->deltaSetOuterIndex = static_cast<uint16_t>(outer);
        records.back()->deltaSetInnerIndex = static_cast<uint16_t>(inner);
        map.Add(records.back().get());
    }
    QString Bytes()
    {
        TMemoryStream out;
        map.SaveToStream(out);
        return ToHex(out.Bytes());
    }
};

TEST(DeltaSetIndexMap, TrailingDuplicatesCollapse)
{
    TMapFixture f;
    f.Add(0, 0);
    f.Add(0, 1);
    f.Add(0, 1);
    f.Add(0, 1);
    // Format 0, entryFormat 0x00 (1 byte, 1 inner bit), two entries.
    EXPECT_EQ(f.Bytes(), QStringLiteral("0000" "0002" "00" "01"));
    EXPECT_EQ(f.map.Count(), 2);
}

TEST(DeltaSetIndexMap, AllZeroKeepsOneEntryWithOneInnerBit)
{
    TMapFixture f;
    for (int i = 0; i < 5; ++i)
        f.Add(0, 0);
    // Five equal entries shrink to one, never to an empty map. The low four bits of entryFormat
    // hold the inner bit count less one, so 0 already means one bit.
    EXPECT_EQ(f.Bytes(), QStringLiteral("0000" "0001" "00"));
}

TEST(DeltaSetIndexMap, EntrySizeFollowsTheLargestIndexes)
{
    TMapFixture f;
    f.Add(3, 300);
    // The smaller pair shares the 2-byte layout: 1 * 512 + 2 = 0x0202.
    f.Add(1, 2);
    // outerBits 2, innerBits 9: 2 bytes, entryFormat 0x18; (3, 300) = 3 * 512 + 300.
    EXPECT_EQ(f.Bytes(), QStringLiteral("0018" "0002" "072c" "0202"));
    TMapFixture g;
    g.Add(65535, 65535);
    g.Add(0, 1);
    // entryFormat 0x3f is 4 bytes (3 + 1) with 16 inner bits (15 + 1), so even (0, 1) takes four
    // bytes.
    EXPECT_EQ(g.Bytes(), QStringLiteral("003f" "0002" "ffffffff" "00000001"));
}

TEST(DeltaSetIndexMap, SingleEntryUnchangedAndFontToolsReadsOurMaps)
{
    TMapFixture one;
    one.Add(2, 5);
    // Inner 5 needs 3 bits and outer 2 needs 2, which fit one byte: 2 * 8 + 5 = 0x15.
    EXPECT_EQ(one.Bytes(), QStringLiteral("0002" "0001" "15"));
    TMapFixture f;
    for (int i = 0; i < 40; ++i)
        f.Add(i % 3, (i * 37) % 301);
    // The loop ends on (0, 239), so only this last pair repeats and fontTools must see 41 entries.
    f.Add(2, 7);
    f.Add(2, 7);
    const QString script = QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib.tables import otTables as ot\n"
        "from fontTools.ttLib.tables.otBase import OTTableReader\n"
        "m = ot.DeltaSetIndexMap()\n"
        "m.decompile(OTTableReader(bytes.fromhex(sys.stdin.read().strip())), None)\n"
        "print(' '.join('%d/%d' % (v >> 16, v & 0xFFFF) for v in m.mapping))\n");
    const QString theirs = PythonOutput(script, f.Bytes()).trimmed();
    QStringList expected;
    for (int i = 0; i < 40; ++i)
        expected << QStringLiteral("%1/%2").arg(i % 3).arg((i * 37) % 301);
    expected << QStringLiteral("2/7");
    EXPECT_EQ(theirs, expected.join(' '));
}

TEST(DeltaSetIndexMap, LongMapsUseTheWideCount)
{
    TMapFixture f;
    for (int i = 0; i < 70000; ++i)
        f.Add(0, i % 2);
    // 70000 is 0x11170, too large for a 16-bit count, hence format 1 with 32 bits. Neighbours
    // alternate, so no tail collapses.
    const QString bytes = f.Bytes();
    EXPECT_EQ(bytes.left(12), QStringLiteral("0100" "00011170"));
}

TEST(MVValueRecords, SortedByTheTagsBigEndianValue)
{
    TMVValueRecords records;
    for (const char* tag : {"xhgt", "hasc", "cpht", "hcla", "undo", "hdsc"}) {
        auto r = std::make_unique<TMVValueRecord>();
        r->valueTag = TTag(tag);
        records.Add(std::move(r));
    }
    // The first letter weighs most. Comparing from the last letter would put hcla first.
    records.SortByTag();
    QStringList order;
    for (const auto& r : records)
        order << r->valueTag.ToString();
    EXPECT_EQ(order.join(' '), QStringLiteral("cpht hasc hcla hdsc undo xhgt"));
}

TEST(DeltaSetIndexMap, BitCount)
{
    // Zero needs no bits here, so the one-bit minimum of a map has to come from its writer.
    EXPECT_EQ(BitCount(0), 0);
    EXPECT_EQ(BitCount(1), 1);
    EXPECT_EQ(BitCount(300), 9);
    EXPECT_EQ(BitCount(65535), 16);
}

} // namespace
} // namespace vellumite
