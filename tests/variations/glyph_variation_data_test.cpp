// Glyph variation data: inferred deltas, the writer's choice of point numbers and
// sharing, the header flags, reading damaged data, and Inter's gvar read, placed
// and written again.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "glyf_outlines.h"
#include "support/python_reference.h"
#include "variations/byte_cursor.h"
#include "variations/glyph_variation_data.h"

namespace vellumite {
namespace {

using Header = TTupleVariationHeader;

TVarGlyphOutline Contours(std::vector<std::vector<TCoordinatePoint>> aContours)
{
    TVarGlyphOutline o;
    o.GlyphType = gtSimple;
    for (const auto& c : aContours) {
        o.Points.insert(o.Points.end(), c.begin(), c.end());
        o.ContourEnds.push_back(static_cast<int32_t>(o.Points.size()) - 1);
    }
    o.AdvanceWidth = 500;
    return o;
}

TVarGlyphOutline Square() { return Contours({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}); }

std::unique_ptr<Header> MakeHeader(const TVarGlyphOutline& aOutline, std::vector<TCoordinatePoint> aDeltas,
                                   TVarTuple aStart = {0}, TVarTuple aPeak = {1}, TVarTuple aEnd = {1})
{
    auto h = std::make_unique<Header>(&aOutline, aStart, aPeak, aEnd, nullptr);
    h->Deltas().Init(0);
    for (const auto& d : aDeltas)
        h->Deltas().AddDelta(d.X, d.Y);
    while (h->Deltas().Count() < aOutline.DeltaCount())
        h->Deltas().AddDelta(0, 0);
    return h;
}

std::vector<int32_t> PointList(const TPackedPointNumbers& p) { return p.ToArray(); }

// The points a header of aDeltas on aOutline lists, leaving out those a reader infers.
std::vector<int32_t> ThinnedList(const TVarGlyphOutline& aOutline, const std::vector<TCoordinatePoint>& aDeltas)
{
    TPackedPointNumbers thinned;
    MakeHeader(aOutline, aDeltas)->BuildPointNumbers(thinned, true);
    return PointList(thinned);
}

// Writes the headers as one GlyphVariationData and reads it back.
std::unique_ptr<TTupleVariationHeaders> RoundTrip(TTupleVariationHeaders& aHeaders, std::vector<uint8_t>& aBytes,
                                                  TVarTuples& aShared)
{
    aHeaders.Save(aBytes, aShared);
    auto back = std::make_unique<TTupleVariationHeaders>(aHeaders.Outline());
    if (!aBytes.empty()) {
        TByteCursor c(aBytes.data(), aBytes.data() + aBytes.size());
        back->LoadFromStream(c, aShared.Count() ? aShared[0]->Count() : 1, aShared);
    }
    return back;
}

TEST(InferDelta, OneCoordinateAsOpenTypeInfersIt)
{
    EXPECT_DOUBLE_EQ(Header::InferDelta(0, 100, 50, 10, 20), 15);
    // Not rounded: 12.75 (FreeType and HarfBuzz keep the fraction).
    EXPECT_DOUBLE_EQ(Header::InferDelta(0, 100, 25, 10, 21), 12.75);
    EXPECT_DOUBLE_EQ(Header::InferDelta(0, 100, -5, 10, 20), 10);
    EXPECT_DOUBLE_EQ(Header::InferDelta(100, 0, 150, 10, 20), 10);
    EXPECT_DOUBLE_EQ(Header::InferDelta(100, 0, -1, 10, 20), 20);
    EXPECT_DOUBLE_EQ(Header::InferDelta(50, 50, 60, 4, 4), 4);
    EXPECT_DOUBLE_EQ(Header::InferDelta(50, 50, 60, 4, 5), 0);
    EXPECT_DOUBLE_EQ(Header::InferDelta(0, 100, 100, 10, 20), 20);  // on a reference
}

TVarGlyphOutline Octagon()
{
    return Contours({{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {40, 10}, {10, 10}}});
}

TEST(InferredDeltas, TwoTouchedPointsInferBothArcs)
{
    const TVarGlyphOutline o = Octagon();
    Header h(&o);
    h.Deltas().Init(o.DeltaCount());
    h.Deltas()[2].ProcessDelta(2, 4);
    h.Deltas()[5].ProcessDelta(8, 10);
    h.InferUntouchedDeltas();
    // Between 2 (x 20) and 5 (x 50) in x; in y both references lie at 0 with
    // different deltas, so y gets 0.
    const double expected[8][2] = {{2, 0}, {2, 0}, {2, 4}, {4, 0}, {6, 0}, {8, 10}, {6, 0}, {2, 0}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(h.Deltas()[i].available) << i;
        EXPECT_NEAR(h.Deltas()[i].delta.X, expected[i][0], 1e-12) << i;
        EXPECT_NEAR(h.Deltas()[i].delta.Y, expected[i][1], 1e-12) << i;
    }
    // The phantom points stay untouched.
    EXPECT_FALSE(h.Deltas()[8].available);
}

TEST(InferredDeltas, OneTouchedPointMovesTheContourAndAllTouchedChangeNothing)
{
    const TVarGlyphOutline o = Contours({{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {40, 10}, {10, 10}},
                                         {{0, 50}, {10, 50}, {5, 60}}});
    Header h(&o);
    h.Deltas().Init(o.DeltaCount());
    h.Deltas()[7].ProcessDelta(3, -3);
    h.InferUntouchedDeltas();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h.Deltas()[i].delta, (TCoordinatePoint{3, -3})) << i;
    // The second contour has no touched point: no movement.
    for (int i = 8; i < 11; ++i)
        EXPECT_FALSE(h.Deltas()[i].available);
    Header all(&o);
    all.Deltas().Init(o.DeltaCount());
    for (int i = 8; i < 11; ++i)
        all.Deltas()[i].ProcessDelta(i, 0);
    all.InferUntouchedDeltas();
    for (int i = 8; i < 11; ++i)
        EXPECT_EQ(all.Deltas()[i].delta.X, i);
}

TEST(PointChoice, TheSquareKeepsPointsZeroAndTwo)
{
    const TVarGlyphOutline o = Square();
    auto h = MakeHeader(o, {{0, 0}, {10, 0}, {10, 0}, {0, 0}});
    TPackedPointNumbers plain, thinned;
    h->BuildPointNumbers(plain, false);
    h->BuildPointNumbers(thinned, true);
    EXPECT_EQ(PointList(plain), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(PointList(thinned), (std::vector<int32_t>{0, 2}));
    // Read back from points 0 and 2 only, the other two are inferred. Private
    // points {0, 2}; x deltas 0, 10; y deltas 0, 0.
    const QByteArray bytes = QByteArray::fromHex("0001" "0008" "0008" "2000" "02010002" "80000a" "81");
    TVarTuples shared;
    shared.Add(std::make_unique<TVarTuple>(TVarTuple{1}));
    TTupleVariationHeaders back(&o);
    TByteCursor c(reinterpret_cast<const uint8_t*>(bytes.constData()),
                  reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
    back.LoadFromStream(c, 1, shared);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0]->Deltas()[1].delta, (TCoordinatePoint{10, 0}));
    EXPECT_EQ(back[0]->Deltas()[3].delta, (TCoordinatePoint{0, 0}));
    EXPECT_TRUE(back[0]->Deltas()[3].available);
    // Written, all points (7 bytes) beat the two points (8 bytes).
    TTupleVariationHeaders headers(&o);
    headers.Add(std::move(h));
    std::vector<uint8_t> written;
    TVarTuples tuples;
    headers.Save(written, tuples);
    EXPECT_TRUE(headers[0]->PrivatePointNumbers().UseAll());
    EXPECT_EQ(headers[0]->TotalSizeMin(), 7);
}

TEST(PointChoice, AContourMovedAsAWholeListsItsFirstPoint)
{
    std::vector<TCoordinatePoint> pts;
    for (int i = 0; i < 10; ++i)
        pts.push_back({double(i * 10), double(i % 3) * 7});
    const TVarGlyphOutline o = Contours({pts});
    auto h = MakeHeader(o, std::vector<TCoordinatePoint>(10, {5, 0}));
    TPackedPointNumbers plain, thinned;
    h->BuildPointNumbers(plain, false);
    h->BuildPointNumbers(thinned, true);
    EXPECT_EQ(PointList(plain), (std::vector<int32_t>{0}));
    EXPECT_EQ(PointList(thinned), (std::vector<int32_t>{0}));
    TTupleVariationHeaders headers(&o);
    headers.Add(std::move(h));
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    auto backList = RoundTrip(headers, bytes, shared);
    TTupleVariationHeaders& back = *backList;
    ASSERT_EQ(back.Count(), 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(back[0]->Deltas()[i].delta, (TCoordinatePoint{5, 0})) << i;
}

// Lists the points of aDeltas a reader needs (inference on), infers the others back as a
// reader does and expects every delta as written; the count of points listed.
int32_t ThinAndInferBack(const TVarGlyphOutline& aOutline, const std::vector<TCoordinatePoint>& aDeltas, int aRound)
{
    const std::vector<int32_t> listed = ThinnedList(aOutline, aDeltas);
    // Listed in ascending order, each point once, whichever point the walk round a
    // contour began at.
    EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end(), std::greater_equal<>()) == listed.end()) << aRound;
    Header back(&aOutline);
    back.Deltas().Init(aOutline.DeltaCount());
    for (int32_t i : listed)
        back.Deltas()[i].ProcessDelta(std::round(aDeltas[static_cast<size_t>(i)].X),
                                      std::round(aDeltas[static_cast<size_t>(i)].Y));
    back.InferUntouchedDeltas();
    for (size_t i = 0; i < aDeltas.size(); ++i) {
        EXPECT_NEAR(back.Deltas()[static_cast<int32_t>(i)].delta.X, std::round(aDeltas[i].X), 1e-7) << aRound << " " << i;
        EXPECT_NEAR(back.Deltas()[static_cast<int32_t>(i)].delta.Y, std::round(aDeltas[i].Y), 1e-7) << aRound << " " << i;
    }
    return static_cast<int32_t>(listed.size());
}

TEST(PointChoice, PointsLeftOutAreInferredAsWrittenOnRandomContours)
{
    // Contours of 3 to 90 points on a coarse grid (shared coordinates are common) whose
    // whole-number deltas come from a few values (so that many runs can be inferred),
    // in stretches that move alike and with zeros. The points a reader is not given
    // infer exactly the written deltas, and thinning leaves some out. Every eighth
    // contour's deltas go beyond 16 bits, where the search takes its other road.
    std::mt19937 random(11);
    int32_t leftOut = 0;
    for (int round = 0; round < 300; ++round) {
        const int n = 3 + static_cast<int>(random() % 88);
        const double scale = round % 8 == 7 ? 20000 : 1;
        std::vector<TCoordinatePoint> pts, deltas;
        TCoordinatePoint d{0, 0};
        for (int i = 0; i < n; ++i) {
            pts.push_back({double(random() % 8 * 25), double(random() % 8 * 25)});
            if (random() % 4 == 0)
                d = {double(static_cast<int>(random() % 5) - 2) * scale,
                     double(static_cast<int>(random() % 3) - 1) * scale};
            deltas.push_back(random() % 16 == 0 ? TCoordinatePoint{d.X + 0.4, d.Y} : d);
        }
        const TVarGlyphOutline o = Contours({pts});
        leftOut += n - ThinAndInferBack(o, deltas, round);
    }
    EXPECT_GT(leftOut, 1000);
}

TEST(PointChoice, SpansWalkedInPairsOrOneByOneLeaveOutTheSamePoints)
{
    // Where the processor has AVX2 the span search walks the spans from two neighbouring
    // points at once, each walk going on beside the other after its own stops; contours
    // of odd and even counts, longer than a walk and not, and several a glyph leave out
    // the same points either way, and some are left out.
    std::mt19937 random(41);
    int32_t leftOut = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::vector<TCoordinatePoint>> contours;
        std::vector<TCoordinatePoint> deltas;
        int32_t points = 0;
        for (int k = 0, count = 1 + static_cast<int>(random() % 3); k < count; ++k) {
            const int n = 3 + static_cast<int>(random() % (round % 5 == 4 ? 120 : 30));
            std::vector<TCoordinatePoint> pts;
            TCoordinatePoint d{0, 0};
            for (int i = 0; i < n; ++i) {
                pts.push_back({double(random() % 6 * 20), double(random() % 6 * 20)});
                if (random() % 3 == 0)
                    d = {double(static_cast<int>(random() % 5) - 2), double(static_cast<int>(random() % 3) - 1)};
                deltas.push_back(round % 2 ? TCoordinatePoint{pts.back().X / 20, d.Y} : d);
            }
            contours.push_back(pts);
            points += n;
        }
        const TVarGlyphOutline o = Contours(contours);
        SetPairedSpanWalks(false);
        const std::vector<int32_t> single = ThinnedList(o, deltas);
        SetPairedSpanWalks(true);
        EXPECT_EQ(ThinnedList(o, deltas), single) << round;
        leftOut += points - static_cast<int32_t>(single.size());
    }
    EXPECT_GT(leftOut, 1000);
}

TEST(PointChoice, DeltasWithin16BitsAndBeyondLeaveOutTheSamePoints)
{
    // The search of the spans a reader infers tests deltas and rounded coordinates within
    // 16 bits on packed lanes and wider ones one by one. Inference is linear in the
    // deltas and follows only the coordinates' differences, so the same contour with its
    // deltas times 40000, or moved 40000 units right and up (both beyond 16 bits), leaves
    // out the same points: a lane test that turned down a span the reader infers, or let
    // through one it does not, would list other points on one of the roads. Contours of 3
    // to 90 points on a coarse grid, many points sharing a coordinate with a span's ends,
    // some points not moving among points that do, spans that run past the last point.
    std::mt19937 random(23);
    int32_t leftOut = 0;
    for (int round = 0; round < 400; ++round) {
        const int n = 3 + static_cast<int>(random() % 88);
        std::vector<TCoordinatePoint> pts, far, deltas, wide;
        TCoordinatePoint d{0, 0};
        for (int i = 0; i < n; ++i) {
            pts.push_back({double(random() % 4 * 40), double(random() % 4 * 40)});
            far.push_back({pts.back().X + 40000, pts.back().Y + 40000});
            if (random() % 3 == 0)
                d = {double(static_cast<int>(random() % 5) - 2), double(static_cast<int>(random() % 3) - 1)};
            // Points left where they are among points that move.
            const TCoordinatePoint own = random() % 4 == 0 ? TCoordinatePoint{0, 0} : d;
            deltas.push_back(own);
            wide.push_back({own.X * 40000, own.Y * 40000});
        }
        const TVarGlyphOutline o = Contours({pts});
        const TVarGlyphOutline moved = Contours({far});
        const std::vector<int32_t> narrow = ThinnedList(o, deltas);
        ASSERT_EQ(narrow, ThinnedList(o, wide)) << round;
        ASSERT_EQ(narrow, ThinnedList(moved, deltas)) << round;
        leftOut += n - static_cast<int32_t>(narrow.size());
    }
    EXPECT_GT(leftOut, 1000);
}

TEST(PointChoice, DeltasAndCoordinatesAtThe16BitBoundsLeaveOutWhatIsInferred)
{
    // The lanes hold values from -32768 to 32767: deltas of -32768 and 32767, and a
    // contour whose corner lies at -32768 or 32767, are taken there; 32768 and -32769
    // are not. The same contours with their deltas doubled (-32768 in the lanes, 32768
    // not), or moved a unit further out, leave out the same points, and what deltas at
    // the bounds leave out is inferred as written.
    std::mt19937 random(31);
    const double values[] = {-16384, -1, 0, 1, 16384};
    int32_t leftOut = 0;
    for (int round = 0; round < 200; ++round) {
        const int n = 3 + static_cast<int>(random() % 40);
        const bool low = round % 2 == 0;
        // Corner at -32768 (or 32767 for odd rounds) on both axes, and one unit beyond.
        const double corner = low ? -32768 : 32767, beyond = low ? -1 : 1;
        std::vector<TCoordinatePoint> pts, out, deltas, doubled, edge;
        TCoordinatePoint d{0, 0};
        for (int i = 0; i < n; ++i) {
            const double x = low ? corner + random() % 3 * 50 : corner - random() % 3 * 50;
            const double y = low ? corner + random() % 3 * 50 : corner - random() % 3 * 50;
            pts.push_back({x, y});
            out.push_back({x + beyond, y + beyond});
            if (random() % 3 == 0)
                d = {values[random() % 5], values[random() % 5]};
            const TCoordinatePoint own = random() % 4 == 0 ? TCoordinatePoint{0, 0} : d;
            deltas.push_back(own);
            // -32768 and 32768, the one taken and the other not.
            doubled.push_back({own.X * 2, own.Y * 2});
            // 32767 and -32768 fit as they are.
            edge.push_back({own.X * 2 - (own.X > 0 ? 1 : 0), own.Y * 2 - (own.Y > 0 ? 1 : 0)});
        }
        const TVarGlyphOutline o = Contours({pts});
        const TVarGlyphOutline moved = Contours({out});
        const std::vector<int32_t> base = ThinnedList(o, deltas);
        ASSERT_EQ(base, ThinnedList(o, doubled)) << round;
        ASSERT_EQ(base, ThinnedList(moved, deltas)) << round;
        // Those at the bounds themselves: what is left out is inferred as written.
        leftOut += n - ThinAndInferBack(o, edge, round) + n - ThinAndInferBack(o, doubled, round);
    }
    EXPECT_GT(leftOut, 200);
}

TEST(PointChoice, PhantomPointsUpToTheLastActiveOne)
{
    const TVarGlyphOutline o = Square();
    auto h = MakeHeader(o, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 0}, {20, 0}, {0, 0}, {0, 0}});
    TPackedPointNumbers plain;
    h->BuildPointNumbers(plain, false);
    EXPECT_EQ(PointList(plain), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    auto zeros = MakeHeader(o, {});
    zeros->BuildPointNumbers(plain, true);
    EXPECT_TRUE(zeros->Empty());
}

TEST(GlyphVariationData, AllZeroDeltasWriteNothing)
{
    const TVarGlyphOutline o = Square();
    TTupleVariationHeaders headers(&o);
    headers.Add(MakeHeader(o, {}));
    headers.Add(MakeHeader(o, {{0.2, 0}}, {0}, {0.5}, {1}));
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    headers.Save(bytes, shared);
    // The second header is Useless but not empty: it is written (its delta rounds to 0).
    EXPECT_EQ(headers.Count(), 1);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(headers[0]->Useless());
    TTupleVariationHeaders none(&o);
    none.Add(MakeHeader(o, {}));
    std::vector<uint8_t> nothing;
    none.Save(nothing, shared);
    EXPECT_TRUE(nothing.empty());
    EXPECT_EQ(none.Count(), 0);
}

TEST(GlyphVariationData, OneHeaderWritesPrivatePoints)
{
    const TVarGlyphOutline o = Square();
    TTupleVariationHeaders headers(&o);
    headers.Add(MakeHeader(o, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    headers.Save(bytes, shared);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);  // one header, no shared points
    const uint16_t tupleIndex = uint16_t((bytes[6] << 8) | bytes[7]);
    EXPECT_EQ(tupleIndex, 0x2000);  // private points, shared tuple 0, no intermediate
    EXPECT_EQ((bytes[2] << 8) | bytes[3], 8);
    // All points, the single byte 0, then x and y of 8 deltas.
    EXPECT_EQ(bytes[8], 0);
    ASSERT_EQ(shared.Count(), 1);
}

// A header copied after its points were chosen writes the copy's own choice, which
// outlives the header it was copied from.
TEST(GlyphVariationData, ACopiedHeaderKeepsItsOwnChoiceOfPoints)
{
    std::vector<TCoordinatePoint> pts;
    for (int i = 0; i < 10; ++i)
        pts.push_back({double((i * 37) % 101), double((i * 53) % 97)});
    const TVarGlyphOutline o = Contours({pts});
    for (const bool moved : {false, true}) {
        // Two points moved, or every point.
        std::vector<TCoordinatePoint> d(10, TCoordinatePoint{0, 0});
        for (int i = 0; i < 10; ++i)
            if (moved || i == 3 || i == 7)
                d[size_t(i)] = {double(i + 1), double(2 * i + 1)};
        auto header = MakeHeader(o, d);
        header->PrepareForSave();
        const Header copy = *header;
        const TPackedPointNumbers chosen = header->PrivatePointNumbers();
        header.reset();
        bool own = false;
        for (int32_t k = 0; k < 3; ++k)
            own = own || &copy.PrivatePointNumbers() == &copy.Candidate(k);
        EXPECT_TRUE(own) << moved;
        EXPECT_TRUE(copy.PrivatePointNumbers().MatchesEx(chosen)) << moved;
    }
}

TEST(GlyphVariationData, SharedPointsWhenTheySaveBytes)
{
    std::vector<TCoordinatePoint> pts;
    for (int i = 0; i < 40; ++i)
        pts.push_back({double((i * 37) % 101), double((i * 53) % 97)});
    const TVarGlyphOutline o = Contours({pts});
    // Two headers moving the same 20 points (every other one), other points at 0.
    std::vector<TCoordinatePoint> d1(40, {0, 0}), d2(40, {0, 0});
    for (int i = 0; i < 40; i += 2) {
        d1[i] = {double(i % 7 + 1), 3};
        d2[i] = {-double(i % 5 + 1), 9};
    }
    TTupleVariationHeaders headers(&o);
    headers.Add(MakeHeader(o, d1));
    headers.Add(MakeHeader(o, d2, {-1}, {-1}, {0}));
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    auto backList = RoundTrip(headers, bytes, shared);
    TTupleVariationHeaders& back = *backList;
    EXPECT_EQ((bytes[0] << 8) | bytes[1], 0x8002);
    EXPECT_EQ(((bytes[6] << 8) | bytes[7]) & 0x2000, 0);
    EXPECT_EQ(((bytes[10] << 8) | bytes[11]) & 0x2000, 0);
    EXPECT_EQ(((bytes[10] << 8) | bytes[11]) & 0x0FFF, 1);
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(back[0]->Deltas()[i].delta, d1[i]) << i;
        EXPECT_EQ(back[1]->Deltas()[i].delta, d2[i]) << i;
    }
    EXPECT_DOUBLE_EQ(back[1]->StartTuple()[0], -1);
    EXPECT_DOUBLE_EQ(back[1]->EndTuple()[0], 0);
}

TEST(GlyphVariationData, ASetWhoseSavingsComeOutNegativeIsNotShared)
{
    // Three headers over one contour of ten points, every point moved differently, so
    // that no span can be inferred: the plain and the thinned list are both the ten
    // points. Each header alone is cheapest with all points (one byte); sharing the
    // ten-point list would save less than its own bytes cost.
    std::vector<TCoordinatePoint> pts;
    for (int i = 0; i < 10; ++i)
        pts.push_back({double((i * 37) % 101), double((i * 53) % 97)});
    const TVarGlyphOutline o = Contours({pts});
    TTupleVariationHeaders headers(&o);
    for (int h = 0; h < 3; ++h) {
        std::vector<TCoordinatePoint> d;
        for (int i = 0; i < 10; ++i)
            d.push_back({double((i * 3 + h) % 10 + 1), double((i * 7 + h) % 10 + 11)});
        headers.Add(MakeHeader(o, d, {0}, {1.0 - 0.25 * h}, {1}));
    }
    TPackedOptimizer optimizer;
    for (const auto& h : headers) {
        h->PrepareForSave();
        ASSERT_TRUE(h->Candidate(1).MatchesEx(h->Candidate(2)));
        ASSERT_EQ(h->Candidate(1).Count(), 10);
        ASSERT_EQ(h->TotalSizeMin(), h->CandidateDeltaSize(0) + 1);  // all points is its best
        optimizer.AddItem(*h);
    }
    const TPackedSet* list = optimizer.FindSet(headers[0]->Candidate(1));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Matches().size(), 3u);
    EXPECT_LT(list->CalcSavings(), 0);
    // The all-points set saves two bytes (three times one, minus its own byte): it wins.
    const TPackedSet* chosen = optimizer.CalcCandidate();
    ASSERT_NE(chosen, nullptr);
    EXPECT_NE(chosen, list);
    EXPECT_TRUE(chosen->Points().UseAll());
    EXPECT_EQ(chosen->CalcSavings(), 2);

    std::vector<uint8_t> bytes;
    TVarTuples shared;
    auto back = RoundTrip(headers, bytes, shared);
    EXPECT_EQ((bytes[0] << 8) | bytes[1], 0x8003);
    ASSERT_EQ(back->Count(), 3);
    for (int h = 0; h < 3; ++h)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ((*back)[h]->Deltas()[i].delta, headers[h]->Deltas()[i].delta) << h << " " << i;
}

TEST(GlyphVariationData, AnOptimizerClearedForTheNextGlyphKeepsNoSetOfTheLast)
{
    // Three headers over ten points that share the all-points list, then one header of
    // another glyph: after Clear the optimizer answers for the second glyph alone, as a
    // new one would (no set of two matches, so no shared list).
    std::vector<TCoordinatePoint> pts;
    for (int i = 0; i < 10; ++i)
        pts.push_back({double((i * 37) % 101), double((i * 53) % 97)});
    const TVarGlyphOutline o = Contours({pts});
    TTupleVariationHeaders first(&o), second(&o);
    for (int h = 0; h < 4; ++h) {
        std::vector<TCoordinatePoint> d;
        for (int i = 0; i < 10; ++i)
            d.push_back({double((i * 3 + h) % 10 + 1), double((i * 7 + h) % 10 + 11)});
        (h < 3 ? first : second).Add(MakeHeader(o, d, {0}, {1.0 - 0.25 * h}, {1}));
    }
    TPackedOptimizer optimizer;
    for (const auto& h : first) {
        h->PrepareForSave();
        optimizer.AddItem(*h);
    }
    const TPackedSet* chosen = optimizer.CalcCandidate();
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->Matches().size(), 3u);

    optimizer.Clear();
    EXPECT_EQ(optimizer.FindSet(first[0]->Candidate(0)), nullptr);
    second[0]->PrepareForSave();
    optimizer.AddItem(*second[0]);
    EXPECT_EQ(optimizer.CalcCandidate(), nullptr);
    const TPackedSet* all = optimizer.FindSet(second[0]->Candidate(0));
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->Matches().size(), 1u);
    EXPECT_EQ(all->Matches()[0].TupleVariationHeader, second[0]);
}

TEST(GlyphVariationData, AListTooLongToCountIsNoSharedCandidate)
{
    // 11,000 triangles: 33,000 points, more than a point count can hold. Two headers
    // with the same uneven deltas list every point, equally: that list is no set to
    // share; the glyph is written with all points.
    std::vector<std::vector<TCoordinatePoint>> contours;
    for (int c = 0; c < 11000; ++c) {
        const double x = (c % 100) * 20, y = (c / 100) * 20;
        contours.push_back({{x, y}, {x + 10, y}, {x, y + 10}});
    }
    const TVarGlyphOutline o = Contours(contours);
    std::vector<TCoordinatePoint> d;
    for (int i = 0; i < 33000; ++i)
        d.push_back({double(i % 3 + 1), 0});
    TTupleVariationHeaders headers(&o);
    headers.Add(MakeHeader(o, d));
    headers.Add(MakeHeader(o, d, {-1}, {-1}, {0}));
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    std::unique_ptr<TTupleVariationHeaders> back;
    ASSERT_NO_THROW(back = RoundTrip(headers, bytes, shared));
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ((bytes[0] << 8) | bytes[1], 0x8002);  // all points, shared
    for (int i = 0; i < 33000; i += 997)
        EXPECT_EQ((*back)[1]->Deltas()[i].delta, d[static_cast<size_t>(i)]) << i;
}

TEST(GlyphVariationData, IntermediateRegionsAndRounding)
{
    const TVarGlyphOutline o = Square();
    TTupleVariationHeaders headers(&o);
    headers.Add(MakeHeader(o, {{0.5, -0.5}, {1.5, 2.5}, {-1.5, 0}, {3, 0}}, {0}, {0.5}, {1}));
    headers.Add(MakeHeader(o, {{1, 1}}, {0}, {1}, {1}));
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    auto backList = RoundTrip(headers, bytes, shared);
    TTupleVariationHeaders& back = *backList;
    const uint16_t first = uint16_t((bytes[6] << 8) | bytes[7]);
    EXPECT_EQ(first & 0x4000, 0x4000);
    // Start 0 and end 1 follow the first header.
    EXPECT_EQ((bytes[8] << 8) | bytes[9], 0x0000);
    EXPECT_EQ((bytes[10] << 8) | bytes[11], 0x4000);
    const uint16_t second = uint16_t((bytes[14] << 8) | bytes[15]);
    EXPECT_EQ(second & 0x4000, 0);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[0]->Deltas()[0].delta, (TCoordinatePoint{0, 0}));   // halves to even
    EXPECT_EQ(back[0]->Deltas()[1].delta, (TCoordinatePoint{2, 2}));
    EXPECT_EQ(back[0]->Deltas()[2].delta, (TCoordinatePoint{-2, 0}));
    EXPECT_DOUBLE_EQ(back[0]->EndTuple()[0], 1);
}

TEST(GlyphVariationData, ReadsEmbeddedPeaksAndImpliedRegions)
{
    const TVarGlyphOutline o = Square();
    // Two headers, no shared points, data at 4 + 6 + 4. Header 1: embedded peak
    // -0.5 (0xE000), private points. Header 2: shared tuple 0 (peak 0.25).
    const QByteArray bytes = QByteArray::fromHex(
        "0002" "000e"
        "0003" "a000" "e000"
        "0003" "2000"
        "008787"
        "008787");
    TVarTuples shared;
    shared.Add(std::make_unique<TVarTuple>(TVarTuple{0.25}));
    TTupleVariationHeaders h(&o);
    TByteCursor c(reinterpret_cast<const uint8_t*>(bytes.constData()),
                  reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
    h.LoadFromStream(c, 1, shared);
    ASSERT_EQ(h.Count(), 2);
    EXPECT_DOUBLE_EQ(h[0]->PeakTuple()[0], -0.5);
    EXPECT_DOUBLE_EQ(h[0]->StartTuple()[0], -0.5);
    EXPECT_DOUBLE_EQ(h[0]->EndTuple()[0], 0);
    EXPECT_DOUBLE_EQ(h[1]->StartTuple()[0], 0);
    EXPECT_DOUBLE_EQ(h[1]->EndTuple()[0], 0.25);
}

TEST(GlyphVariationData, CompositesCarryComponentOffsetsAndPhantomDeltas)
{
    TVarGlyphOutline o;
    o.GlyphType = gtComposite;
    o.ComponentOffsets = {{0, 0}, {100, 0}, {200, 50}};
    o.AdvanceWidth = 600;
    EXPECT_EQ(o.DeltaCount(), 7);
    auto h = MakeHeader(o, {{10, 0}, {0, 0}, {0, 4}, {0, 0}, {30, 0}, {0, 0}, {0, 0}});
    TPackedPointNumbers list;
    h->BuildPointNumbers(list, true);
    EXPECT_EQ(PointList(list), (std::vector<int32_t>{0, 2, 4}));
    TTupleVariationHeaders headers(&o);
    headers.Add(std::move(h));
    TVarGlyphInstance at;
    EXPECT_TRUE(headers.InterpolateFromDeltas(at, TVarTuple{0.5}, false));
    EXPECT_EQ(at.ComponentOffsets[0], (TCoordinatePoint{5, 0}));
    EXPECT_EQ(at.ComponentOffsets[2], (TCoordinatePoint{200, 52}));
    EXPECT_DOUBLE_EQ(at.AdvanceWidth, 615);
}

TEST(GlyphVariationData, ApplyOutsideTheRegionAndIncompatibleHeaders)
{
    const TVarGlyphOutline o = Square();
    TTupleVariationHeaders headers(&o);
    headers.Add(MakeHeader(o, {{10, 0}}, {0}, {1}, {1}));
    headers[0]->SetIncompatible(true);
    TVarGlyphInstance at;
    EXPECT_TRUE(headers.InterpolateFromDeltas(at, TVarTuple{-0.5}, false));
    EXPECT_EQ(at.Points.size(), 4u);
    EXPECT_FALSE(headers.InterpolateFromDeltas(at, TVarTuple{0.5}, false));
    EXPECT_TRUE(at.Points.empty());
    EXPECT_DOUBLE_EQ(at.AdvanceWidth, 500);
    // An incompatible glyph is not written.
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    headers.Save(bytes, shared);
    EXPECT_TRUE(bytes.empty());
}

TEST(GlyphVariationData, LimitsAreRefusedNotWrapped)
{
    const TVarGlyphOutline o = Square();
    TTupleVariationHeaders many(&o);
    for (int i = 0; i < 4096; ++i)
        many.Add(MakeHeader(o, {{1, 0}}));
    std::vector<uint8_t> bytes;
    TVarTuples shared;
    try {
        many.Save(bytes, shared, 7);
        ADD_FAILURE() << "no error";
    } catch (const FontException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Too many tuple variation headers (4096) for glyph 7"));
    }
    // Headers whose intermediate regions take more than 65535 bytes: refused.
    TTupleVariationHeaders wide(&o);
    for (int i = 0; i < 3300; ++i)
        wide.Add(MakeHeader(o, {{1, 0}}, {0, 0, 0, 0.1}, {0.5, 0.5, 0.5, 0.5}, {1, 1, 1, 1}));
    try {
        wide.Save(bytes, shared, 1);
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The tuple variation headers of glyph 1 do not fit 16-bit offsets"));
    }
    EXPECT_TRUE(bytes.empty());
    // 32,768 listed points cannot be counted.
    std::vector<TCoordinatePoint> pts;
    for (int i = 0; i < 40000; ++i)
        pts.push_back({double(i), 0});
    const TVarGlyphOutline big = Contours({pts});
    std::vector<TCoordinatePoint> deltas(40000, {0, 0});
    // No span is inferable: references two apart always differ in y.
    for (int i = 0; i < 40000; ++i)
        deltas[i] = {double(i % 5 + 1), double(1 + i % 2 + 3 * (i % 4 >= 2))};
    TTupleVariationHeaders huge(&big);
    huge.Add(MakeHeader(big, deltas));
    std::vector<uint8_t> out;
    TVarTuples s2;
    // The point lists cannot be counted, so all points are chosen; their data then
    // exceed the 16-bit size field and the glyph is refused.
    try {
        huge.Save(out, s2);
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("does not fit 16 bits")));
    }
    TPackedPointNumbers list;
    huge[0]->BuildPointNumbers(list, false);
    EXPECT_EQ(list.Count(), 40000);
    EXPECT_THROW(list.CalcDataSize(), EWriteError);
    // Deltas beyond 16 bits are refused.
    TTupleVariationHeaders far(&o);
    far.Add(MakeHeader(o, {{40000, 0}}));
    std::vector<uint8_t> b3;
    EXPECT_THROW(far.Save(b3, s2), EWriteError);
}

TEST(GlyphVariationData, DamagedDataRaisesAndLeavesNothing)
{
    const TVarGlyphOutline o = Square();
    TVarTuples shared;
    shared.Add(std::make_unique<TVarTuple>(TVarTuple{1}));
    const char* cases[] = {
        "0001" "0008" "0005" "0001",                  // shared tuple 1 does not exist
        "0001" "0008" "0005" "0000" "00",             // data shorter than its size
        "0001" "0020" "0001" "2000" "00",             // data offset beyond the glyph
        "0001" "0008" "0003" "0000" "830000",         // no point numbers anywhere
        "0001" "0008" "0004" "2000" "010009" "81",    // point 9 beyond the 8 deltas
        "0003" "0004",                                // headers missing
    };
    for (const char* hex : cases) {
        const QByteArray b = QByteArray::fromHex(hex);
        TByteCursor c(reinterpret_cast<const uint8_t*>(b.constData()), reinterpret_cast<const uint8_t*>(b.constData()) + b.size());
        TTupleVariationHeaders h(&o);
        EXPECT_THROW(h.LoadFromStream(c, 1, shared), EReadError) << hex;
        EXPECT_EQ(h.Count(), 0) << hex;
    }
}

TEST(GlyphVariationData, SparseHeadersCannotMakeAGlyphHoldGigabytes)
{
    // One glyph, 4,095 tuple variations that each name one point in 7 bytes. Every
    // variation holds a delta per point of its glyph: over 60,000 points that would be
    // 245 million deltas from 53 KB, so the glyph's variations are refused; over a
    // square they read.
    QByteArray glyph;
    auto u16 = [](QByteArray& b, int v) { b.append(char(v >> 8)).append(char(v & 0xFF)); };
    const int count = 4095;
    u16(glyph, count);
    u16(glyph, 4 + count * 6);
    for (int i = 0; i < count; ++i) {
        u16(glyph, 7);       // data size
        u16(glyph, 0xA000);  // embedded peak, private points
        u16(glyph, 0x4000);  // peak 1.0
    }
    for (int i = 0; i < count; ++i)
        glyph.append(QByteArray::fromHex("01" "0000" "0005" "0005"));  // point 0 moves by (5, 5)
    if (glyph.size() % 2) glyph.append(char(0));
    QByteArray table;
    u16(table, 1); u16(table, 0); u16(table, 1); u16(table, 0);
    u16(table, 0); u16(table, 24);              // shared tuples at 24 (none)
    u16(table, 1); u16(table, 0);               // one glyph, short offsets
    u16(table, 0); u16(table, 24);              // glyph data at 24
    u16(table, 0); u16(table, int(glyph.size() / 2));
    table.append(glyph);

    std::vector<TCoordinatePoint> many;
    for (int i = 0; i < 60000; ++i) many.push_back({double(i % 1000), double(i / 1000)});
    const TVarGlyphOutline large = Contours({many});
    const TVarGlyphOutline square = Square();
    for (const auto& [outline, loads] : {std::pair{&large, false}, std::pair{&square, true}}) {
        TGlyphVariations variations;
        variations.LoadFromTable(reinterpret_cast<const uint8_t*>(table.constData()), table.size(), {outline}, 1);
        ASSERT_EQ(variations.Count(), 1);
        EXPECT_EQ(variations[0]->Count(), loads ? count : 0);
        EXPECT_EQ(variations.Warnings().isEmpty(), loads) << variations.Warnings().join('\n').toStdString();
    }
}

// --- Inter ------------------------------------------------------------------------

class InterGvar : public ::testing::Test {
protected:
    void SetUp() override
    {
        fOutlines = testfonts::ReadOutlines(QString::fromLatin1(testfonts::kInterRoman));
        fGvar = testfonts::FontTable(QString::fromLatin1(testfonts::kInterRoman), "gvar");
        if (fOutlines.Glyphs.empty() || fGvar.isEmpty())
            GTEST_SKIP() << "Inter is not installed (Debian fonts-inter-variable)";
        fVariations.LoadFromTable(reinterpret_cast<const uint8_t*>(fGvar.constData()), fGvar.size(),
                                  fOutlines.Pointers(), 1);
    }
    testfonts::TFontOutlines fOutlines;
    QByteArray fGvar;
    TGlyphVariations fVariations;
};

TEST_F(InterGvar, ReadsEveryGlyph)
{
    EXPECT_TRUE(fVariations.Warnings().isEmpty()) << fVariations.Warnings().join('\n').toStdString();
    EXPECT_EQ(fVariations.Count(), static_cast<int32_t>(fOutlines.Glyphs.size()));
    int varied = 0;
    for (const auto& g : fVariations)
        varied += g->Count() > 0;
    EXPECT_GT(varied, 2000);
}

TEST_F(InterGvar, DamagedGlyphLosesItsVariationsAndTheRestLoads)
{
    QByteArray damaged = fGvar;
    // Glyph 10's data: a tuple count far beyond its bytes.
    const uint32_t dataArray = testfonts::BE32(damaged, 16);
    const bool longOffsets = testfonts::BE16(damaged, 14) & 1;
    const uint32_t at = dataArray + (longOffsets ? testfonts::BE32(damaged, 20 + 40) : 2u * testfonts::BE16(damaged, 20 + 20));
    damaged[at] = char(0x0f);
    damaged[at + 1] = char(0xff);
    TGlyphVariations v;
    v.LoadFromTable(reinterpret_cast<const uint8_t*>(damaged.constData()), damaged.size(), fOutlines.Pointers(), 1);
    ASSERT_EQ(v.Warnings().size(), 1);
    EXPECT_TRUE(v.Warnings()[0].contains(QStringLiteral("glyph 10")));
    EXPECT_EQ(v[10]->Count(), 0);
    EXPECT_EQ(v[11]->Count(), fVariations[11]->Count());
    // A gvar for another number of axes, or cut short in its offsets, is refused.
    EXPECT_THROW(v.LoadFromTable(reinterpret_cast<const uint8_t*>(fGvar.constData()), fGvar.size(), fOutlines.Pointers(), 2),
                 EReadError);
    EXPECT_THROW(v.LoadFromTable(reinterpret_cast<const uint8_t*>(fGvar.constData()), 100, fOutlines.Pointers(), 1),
                 EReadError);
}

TEST_F(InterGvar, WrittenAgainFontToolsInstancesTheSameOutlines)
{
    const QByteArray ours = fVariations.SaveToTable(1);
    ASSERT_FALSE(ours.isEmpty());
    // Our table reads back with the same deltas (within the rounding of inferred ones).
    TGlyphVariations back;
    back.LoadFromTable(reinterpret_cast<const uint8_t*>(ours.constData()), ours.size(), fOutlines.Pointers(), 1);
    EXPECT_TRUE(back.Warnings().isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gvar.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ours);
    f.close();
    const QString script = QStringLiteral(
        "import sys\n"
        "from fontTools.ttLib import TTFont, newTable\n"
        "from fontTools.varLib.instancer import instantiateVariableFont\n"
        "def outlines(font, loc):\n"
        "    inst = instantiateVariableFont(font, loc)\n"
        "    glyf = inst['glyf']\n"
        "    return {g: glyf[g].getCoordinates(glyf)[0] for g in inst.getGlyphOrder()}, inst['hmtx'].metrics\n"
        "orig = TTFont(sys.argv[1])\n"
        "mine = TTFont(sys.argv[1])\n"
        "table = newTable('gvar')\n"
        "table.decompile(open(sys.argv[2], 'rb').read(), mine)\n"
        "mine['gvar'] = table\n"
        "worst = 0\n"
        "for w in (150, 700):\n"
        "    a, ma = outlines(orig, {'wght': w})\n"
        "    b, mb = outlines(mine, {'wght': w})\n"
        "    for g in a:\n"
        "        assert len(a[g]) == len(b[g]), g\n"
        "        for p, q in zip(a[g], b[g]):\n"
        "            worst = max(worst, abs(p[0] - q[0]), abs(p[1] - q[1]))\n"
        "        worst = max(worst, abs(ma[g][0] - mb[g][0]))\n"
        "print(worst)\n");
    const TPythonRun run = RunPythonProgram(script, {QString::fromLatin1(testfonts::kInterRoman), path}, {}, 600000);
    QFile::remove(path);
    ASSERT_TRUE(run.Ok) << run.Errors.toStdString();
    EXPECT_LE(QString::fromUtf8(run.Output).trimmed().toDouble(), 1.0);
    // Ours is no bigger than a few percent over the original.
    EXPECT_LT(ours.size(), fGvar.size() * 105 / 100);
}

} // namespace
} // namespace vellumite

namespace vellumite {
namespace {

TEST(GlyphVariationData, HeadersThatContinueEachOtherFold)
{
    const TVarGlyphOutline o = Square();
    for (double middle : {50.0, 51.0}) {
        TTupleVariationHeaders headers(&o);
        headers.Add(MakeHeader(o, {{middle, 0}, {0, middle}}, {0}, {0.5}, {1}));
        headers.Add(MakeHeader(o, {{100, 0}, {0, 100}}, {0.5}, {1}, {1}));
        headers.DoCombineEx();
        if (middle == 50.0) {
            ASSERT_EQ(headers.Count(), 1);
            EXPECT_DOUBLE_EQ(headers[0]->StartTuple()[0], 0);
            EXPECT_DOUBLE_EQ(headers[0]->PeakTuple()[0], 1);
            EXPECT_DOUBLE_EQ(headers[0]->Deltas()[0].delta.X, 100);
        } else {
            EXPECT_EQ(headers.Count(), 2);
        }
    }
}

} // namespace
} // namespace vellumite

namespace vellumite {
namespace {

TEST(GlyphVariationData, TheSharedTupleListStopsAt4095)
{
    const TVarGlyphOutline o = Square();
    TVarTuples shared;
    for (int i = 0; i < 4095; ++i)
        shared.Force(TVarTuple{i * 0.0002});
    TTupleVariationHeaders known(&o);
    known.Add(MakeHeader(o, {{1, 0}}, {0}, {0.0002 * 7}, {1}));
    std::vector<uint8_t> bytes;
    EXPECT_NO_THROW(known.Save(bytes, shared));
    EXPECT_EQ(shared.Count(), 4095);
    TTupleVariationHeaders fresh(&o);
    fresh.Add(MakeHeader(o, {{1, 0}}, {0}, {0.9}, {1}));
    try {
        fresh.Save(bytes, shared);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Too many shared tuples."));
    }
}

} // namespace
} // namespace vellumite
