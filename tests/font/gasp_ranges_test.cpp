// The gasp ranges of a font document: the defaults by weight, the link to the gasp
// slots of a master, the order by limit and the project section.
#include <gtest/gtest.h>

#include <QStringList>

#include <array>

#include "font/font_container.h"
#include "font/font_figures.h"
#include "font/gasp_ranges.h"
#include "fontdata/stream_helper.h"

using namespace vellumite;

namespace {

// "limit:behaviour" per range.
QString Text(const TGaspRanges& aRanges)
{
    // Joined with single spaces, so an empty list gives an empty string and the order of the text
    // is the order of the list.
    QStringList parts;
    for (const auto& r : aRanges) parts << QStringLiteral("%1:%2").arg(r->RangeMaxPPEM).arg(r->RangeGaspBehavior);
    return parts.join(QLatin1Char(' '));
}

// A fresh stream per call, so the result holds one section and nothing else.
QByteArray Saved(const TGaspRanges& aRanges)
{
    TMemoryStream s;
    aRanges.SaveToStream(s);
    return s.Bytes();
}

// The ten gasp slots of a master's values, in order.
std::array<int32_t*, 10> Slots(TVariationMetrics& m)
{
    // The pointers lead into m itself: writing through them changes the master's values, and they
    // hold only while m lives. Entry i is the slot that range i is linked to.
    return {&m.f_gsp0, &m.f_gsp1, &m.f_gsp2, &m.f_gsp3, &m.f_gsp4, &m.f_gsp5, &m.f_gsp6, &m.f_gsp7, &m.f_gsp8, &m.f_gsp9};
}

struct TGenerateCase {
    int32_t Weight;
    const char* Ranges;
};

class GaspGenerate : public ::testing::TestWithParam<TGenerateCase> {};

TEST_P(GaspGenerate, GivesTheThreeDefaultsForTheWeight)
{
    TGaspRanges ranges;
    // This range must be gone afterwards. None of the expected texts contains 30:1, so a Generate
    // that appended to the list would fail.
    ranges.AddGaspRange(30, 1);
    ranges.Generate(GetParam().Weight);
    EXPECT_EQ(Text(ranges), QLatin1String(GetParam().Ranges));
}

// The weights sit on both sides of each step: the first limit falls from 9 to 8 between 399 and
// 400 and from 8 to 7 between 699 and 700. The other two ranges are the same for each weight.
INSTANTIATE_TEST_SUITE_P(Weights, GaspGenerate,
                         ::testing::Values(TGenerateCase{100, "9:10 17:5 65535:15"},
                                           TGenerateCase{399, "9:10 17:5 65535:15"},
                                           TGenerateCase{400, "8:10 17:5 65535:15"},
                                           TGenerateCase{699, "8:10 17:5 65535:15"},
                                           TGenerateCase{700, "7:10 17:5 65535:15"},
                                           TGenerateCase{1000, "7:10 17:5 65535:15"}));

TEST(GaspRanges, SortsByLimitKeepingTheOrderOfEqualLimits)
{
    TGaspRanges ranges;
    ranges.AddGaspRange(17, 1);
    ranges.AddGaspRange(9, 2);
    ranges.AddGaspRange(17, 3);
    ranges.AddGaspRange(65535, 4);
    ranges.AddGaspRange(9, 5);
    ranges.SortRangesByLimit();
    EXPECT_EQ(Text(ranges), "9:2 9:5 17:1 17:3 65535:4");
    // Each range keeps the number of its position before the sort.
    const int32_t before[] = {1, 4, 0, 2, 3};
    // Index is thus not the new position: 9:5 was added as number 4, now stands second and still
    // says 4. RebuildIds is what renumbers a list.
    for (int32_t i = 0; i < ranges.Count(); ++i) EXPECT_EQ(ranges[i]->Index, before[i]) << i;
}

TEST(GaspRanges, SortingANumberedListOrdersByPositionNotByOldNumbers)
{
    TGaspRanges ranges;
    // The stale numbers run against the list order. If they broke the tie between the two equal
    // limits, 17:2 would come first.
    ranges.AddGaspRange(17, 1)->Index = 5;
    ranges.AddGaspRange(17, 2)->Index = 0;
    ranges.SortRangesByLimit();
    EXPECT_EQ(Text(ranges), "17:1 17:2");
}

TEST(GaspRanges, RebuildIdsAndClearSelection)
{
    TGaspRanges ranges;
    for (int i = 0; i < 3; ++i) {
        TGaspRange* r = ranges.AddGaspRange(i, 0);
        // A wrong number and a set selection in each range, so that both resets below have
        // something to undo.
        r->Index = 9;
        r->Selected = true;
    }
    ranges.RebuildIds();
    ranges.ClearSelection();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ranges[i]->Index, i);
        EXPECT_FALSE(ranges[i]->Selected);
    }
}

TEST(GaspRanges, AssignCopiesLimitsAndBehavioursOnly)
{
    TGaspRanges source;
    TGaspRange* r = source.AddGaspRange(12, 3);
    r->Selected = true;
    r->Index = 7;
    TGaspRanges copy;
    // Assign has to replace this range, not add to it. The selection and the number 7 of the
    // source must stay behind.
    copy.AddGaspRange(1, 1);
    copy.Assign(source);
    EXPECT_EQ(Text(copy), "12:3");
    EXPECT_FALSE(copy[0]->Selected);
    EXPECT_EQ(copy[0]->Index, 0);
}

TEST(GaspRanges, ThreeRangesTakeTheFirstThreeSlots)
{
    TVariationMetricsInterpolated metrics{TVarTuple{}};
    const auto slots = Slots(metrics);
    // Ten different values, so that a range linked to the wrong slot shows up in the text.
    for (int i = 0; i < 10; ++i) *slots[i] = 100 + i;
    TGaspRanges ranges;
    ranges.Generate(400);
    // ProcessMetrics carries limits from the slots to the ranges, and UpdateMetrics below carries
    // them back. The behaviours 10, 5 and 15 have no slot and keep what Generate gave them.
    ranges.ProcessMetrics(metrics);
    EXPECT_EQ(Text(ranges), "100:10 101:5 102:15");

    ranges[0]->RangeMaxPPEM = 6;
    ranges[2]->RangeMaxPPEM = 65535;
    ranges.UpdateMetrics(metrics);
    EXPECT_EQ(metrics.f_gsp0, 6);
    EXPECT_EQ(metrics.f_gsp1, 101);
    EXPECT_EQ(metrics.f_gsp2, 65535);
    EXPECT_EQ(metrics.f_gsp3, 103) << "slots after the last range stay";
}

TEST(GaspRanges, TwelveRangesLinkOnlyTheFirstTen)
{
    TVariationMetricsInterpolated metrics{TVarTuple{}};
    const auto slots = Slots(metrics);
    for (int i = 0; i < 10; ++i) *slots[i] = 200 + i;
    TGaspRanges ranges;
    for (int i = 0; i < 12; ++i) ranges.AddGaspRange(i, 0);
    ranges.ProcessMetrics(metrics);
    // Ranges 10 and 11 have no slot to read from and keep their own limits, 10 and 11.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ranges[i]->RangeMaxPPEM, i < 10 ? 200 + i : i) << i;

    for (int i = 0; i < 12; ++i) ranges[i]->RangeMaxPPEM = 300 + i;
    ranges.UpdateMetrics(metrics);
    // Limits 310 and 311 have no slot to go to, and the update has to stop at the tenth.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(*slots[i], 300 + i) << i;
}

TEST(GaspRanges, SectionBytes)
{
    TGaspRanges ranges;
    ranges.AddGaspRange(8, 10);
    ranges.AddGaspRange(65535, 0x010F);
    // Two byte orders meet here. The version 1 and the count 2 are 32-bit little-endian, the limit
    // and behaviour of each range 16-bit big-endian: 8 is 0008, 10 is 000a. The value 0x010F shows
    // that a behaviour keeps its upper byte.
    EXPECT_EQ(Saved(ranges).toHex(), "01000000" "02000000" "0008" "000a" "ffff" "010f");
}

TEST(GaspRanges, SectionRoundTripsAndReplacesTheList)
{
    TGaspRanges ranges;
    ranges.Generate(700);
    // A low limit after 65535 shows that neither saving nor loading sorts the list.
    ranges.AddGaspRange(4, 1);
    const QByteArray bytes = Saved(ranges);
    TGaspRanges read;
    read.AddGaspRange(99, 99);
    TMemoryStream s(bytes);
    read.LoadFromStream(s);
    EXPECT_EQ(Text(read), "7:10 17:5 65535:15 4:1");
    // The reader must stop exactly at the end of the section: 8 bytes of header and 4 ranges of 4
    // bytes, 24 in all.
    EXPECT_EQ(s.Position(), bytes.size());
}

TEST(GaspRanges, AnEmptySectionGivesAnEmptyList)
{
    TGaspRanges ranges;
    const QByteArray bytes = Saved(ranges);
    EXPECT_EQ(bytes.toHex(), "0100000000000000");
    ranges.AddGaspRange(1, 1);
    TMemoryStream s(bytes);
    ranges.LoadFromStream(s);
    EXPECT_EQ(ranges.Count(), 0);
}

TEST(GaspRanges, TheVersionIsNotJudged)
{
    // Version 7 with one range: 0x0011 is the limit 17 and 0x0005 the behaviour 5.
    const QByteArray bytes = QByteArray::fromHex("07000000" "01000000" "0011" "0005");
    TGaspRanges ranges;
    TMemoryStream s(bytes);
    ranges.LoadFromStream(s);
    EXPECT_EQ(Text(ranges), "17:5");
}

// A count the bytes cannot hold is refused before anything is read or allocated.
TEST(GaspRanges, ACountPastTheEndRaisesAndLeavesTheListEmpty)
{
    for (const char* hex : {"01000000" "03000000" "0011000500080002",  // two of three ranges
                            "01000000" "ffffff7f",                      // 2^31 - 1 ranges
                            "01000000" "01000000" "001100",             // half a range
                            "010000"}) {                                // no count at all
        TGaspRanges ranges;
        ranges.AddGaspRange(1, 1);
        const QByteArray bytes = QByteArray::fromHex(hex);
        TMemoryStream s(bytes);
        EXPECT_THROW(ranges.LoadFromStream(s), EReadError) << hex;
        // The old range 1:1 does not survive the failure, so a caller that catches the error holds
        // an empty list and not a stale or half-read one.
        EXPECT_EQ(ranges.Count(), 0) << hex;
    }
}

TEST(GaspRanges, ANegativeCountReadsAsNoRanges)
{
    // The count feffffff is little-endian for -2. It raises nothing, unlike a count that is too
    // large.
    const QByteArray bytes = QByteArray::fromHex("01000000" "feffffff");
    TGaspRanges ranges;
    TMemoryStream s(bytes);
    ranges.LoadFromStream(s);
    EXPECT_EQ(ranges.Count(), 0);
}

// A font with a default and a bold primary master and an intermediate one between.
class FontGasp : public ::testing::Test {
protected:
    void SetUp() override
    {
        font.BeginUpdate();
        font.ClearAll();
        font.ForceDefaultInstance();
        TVariationAxis* axis = font.VariationAxes().AddVariationAxis(-1);
        axis->InitByTag(QStringLiteral("wght"));
        // The default lies at the lower end of the axis, so the default master stands at 400, the
        // tuple 1 at 900 and 0.5 halfway between them.
        axis->minValue = 400;
        axis->defaultValue = 400;
        axis->maxValue = 900;
        masters[0] = font.FontMasters()->DefaultMaster();
        masters[1] = font.FontMasters()->AddMaster(TVarTuple{1});
        masters[2] = font.FontMasters()->AddMaster(TVarTuple{0.5});
        masters[2]->SetLayerType(ltIntermediateMaster);
        // The 3 is a marker: a slot that still reads 3 after UpdateGasp was not written.
        for (TFontMaster* m : masters)
            for (int32_t* slot : Slots(m->Metrics())) *slot = 3;
    }
    void TearDown() override { font.EndUpdate(false); }
    QString SlotText(TFontMaster* aMaster)
    {
        QStringList parts;
        for (int32_t* slot : Slots(aMaster->Metrics())) parts << QString::number(*slot);
        return parts.join(QLatin1Char(' '));
    }

    TFontContainer font;
    TFontMaster* masters[3] = {};
};

TEST_F(FontGasp, AFontWithoutRangesGetsTheDefaultsAndItsPrimaryMastersTheirLimits)
{
    font.GaspRanges().Clear();
    TFontFigures(font).UpdateGasp();
    // The first limit 8 is the one Generate gives for weights from 400 to 699. The intermediate
    // master below keeps its markers.
    EXPECT_EQ(Text(font.GaspRanges()), "8:10 17:5 65535:15");
    EXPECT_EQ(SlotText(masters[0]), "8 17 65535 3 3 3 3 3 3 3");
    EXPECT_EQ(SlotText(masters[1]), "8 17 65535 3 3 3 3 3 3 3");
    EXPECT_EQ(SlotText(masters[2]), "3 3 3 3 3 3 3 3 3 3");
}

TEST_F(FontGasp, AFontWithRangesKeepsThemAndItsMastersSlots)
{
    font.GaspRanges().Clear();
    font.GaspRanges().AddGaspRange(12, 2);
    TFontFigures(font).UpdateGasp();
    EXPECT_EQ(Text(font.GaspRanges()), "12:2");
    // The limit 12 is not written to the first slot either: with ranges present, UpdateGasp
    // changes neither side.
    EXPECT_EQ(SlotText(masters[0]), "3 3 3 3 3 3 3 3 3 3");
}

} // namespace
