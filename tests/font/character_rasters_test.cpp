// Character rasters: the raster size, where the glyph lands, the profiles, the
// symmetry score, the gap measure and the distance search. Rectangles at 1000 units
// per em and 0.2 pixels per unit land on whole pixels, so every figure can be worked
// out by hand; the nearest-point search is checked against the plain comparison of
// every pair on real glyphs.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "figures_test_font.h"
#include "font/character_rasters.h"
#include "foundation/colors.h"
#include "support/outline_font_document.h"

namespace vellumite {
namespace {

using testing::TFiguresFont;

constexpr double kScale = 0.2;  // 200 pixels per em of 1000 units
constexpr int32_t kHeight = 400;

TColor32 Gray(uint8_t v) { return Color32(v, v, v); }

// A raster of glyph aGlyph drawn into aBitmap.
std::unique_ptr<TCharacterRaster> Rasterise(TFiguresFont& aFont, const TGlyphContainer* aGlyph, TBitmap32& aBitmap,
                                            double aScale = kScale)
{
    auto raster = std::make_unique<TCharacterRaster>(aGlyph->GlyphIndex(), aFont.Font.UnitsPerEm());
    raster->PrepareOutline(aFont.Font, aFont.Default(), aBitmap, kHeight, aScale);
    return raster;
}

TEST(CharacterRaster, WidthIsTheScaledInkBoxPlusThreeWithinFourAnd2001)
{
    struct TCase {
        double Width;
        double Scale;
        int32_t Expected;
    };
    const TCase cases[] = {
        {0, kScale, 4},         // at least 3 + 1
        {5, kScale, 4},         // round(1) + 2 = 3
        {10, kScale, 5},        // round(2) + 2 = 4
        {12.5, kScale, 5},      // 2.5 rounds to even 2
        {17.5, kScale, 7},      // 3.5 rounds to even 4
        {500, kScale, 103},     // 100 + 2 + 1
        {9985, kScale, 2000},   // 1997 + 2 + 1
        {9990, kScale, 2001},   // 1998 + 2, the widest
        {100000, kScale, 2001}, // cut
        {1000, 0.4, 403},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TCharacterRaster::RasterWidth(c.Width, c.Scale), c.Expected) << c.Width << " at " << c.Scale;
}

TEST(CharacterRaster, InkBoxStartsAtColumnOneAndBaselineIsRow300)
{
    TFiguresFont font;
    // 500 units wide and an em high, standing on the baseline.
    const TGlyphContainer* bar = font.AddBox("bar", 800, 250, 0, 750, 1000, {'I'});
    TBitmap32 bitmap;
    const auto raster = Rasterise(font, bar, bitmap);

    EXPECT_EQ(bitmap.Height(), 400);
    EXPECT_EQ(bitmap.Width(), 103);
    EXPECT_DOUBLE_EQ(raster->OutlineWidth(), 500);
    EXPECT_EQ(raster->ActualHeight(), 400);
    // Ink in columns 1..100 and rows 100..299: the baseline is the top of row 300.
    EXPECT_GE(AlphaColorLightness(bitmap.Pixel(0, 200)), 250);
    EXPECT_LT(AlphaColorLightness(bitmap.Pixel(1, 200)), 10);
    EXPECT_LT(AlphaColorLightness(bitmap.Pixel(100, 200)), 10);
    EXPECT_GE(AlphaColorLightness(bitmap.Pixel(101, 200)), 250);
    EXPECT_LT(AlphaColorLightness(bitmap.Pixel(50, 299)), 10);
    EXPECT_GE(AlphaColorLightness(bitmap.Pixel(50, 300)), 250);
    EXPECT_LT(AlphaColorLightness(bitmap.Pixel(50, 100)), 10);
    EXPECT_GE(AlphaColorLightness(bitmap.Pixel(50, 99)), 250);

    const TSideCoordinateList& left = raster->SideCoordinatesLeft();
    const TSideCoordinateList& right = raster->SideCoordinatesRight();
    ASSERT_EQ(left.Count(), 200);
    ASSERT_EQ(right.Count(), 200);
    for (int32_t i = 0; i < left.Count(); ++i) {
        EXPECT_EQ(left[i].Coordinate, (TPoint{1, 100 + i}));
        EXPECT_EQ(right[i].Coordinate, (TPoint{100, 100 + i}));
    }
    EXPECT_DOUBLE_EQ(raster->Symmetric(), 1);
}

TEST(CharacterRaster, DescendersGoBelowRow300AndAnOffGridLeftEdgeStillStartsInColumnOne)
{
    TFiguresFont font;
    // The left edge at 50.4 pixels: the origin is moved by round(50.4) = 50.
    const TGlyphContainer* tail = font.AddBox("tail", 600, 252, -250, 502, 0, {'j'});
    TBitmap32 bitmap;
    const auto raster = Rasterise(font, tail, bitmap);
    EXPECT_EQ(bitmap.Width(), 53);
    const TSideCoordinateList& left = raster->SideCoordinatesLeft();
    ASSERT_EQ(left.Count(), 50);
    EXPECT_EQ(left[0].Coordinate, (TPoint{1, 300}));
    EXPECT_EQ(left[49].Coordinate, (TPoint{1, 349}));
    // Ink from x = 1.4 to 51.4: column 51, 40 % covered (lightness about 153), is ink too.
    EXPECT_EQ(raster->SideCoordinatesRight()[0].Coordinate.X, 51);
    EXPECT_GE(AlphaColorLightness(bitmap.Pixel(0, 320)), 250);
}

TEST(CharacterRaster, AGlyphWiderThanTenEmIsCutAt2001Pixels)
{
    TFiguresFont font;
    const TGlyphContainer* wide = font.AddBox("wide", 20000, 0, 0, 20000, 500, {'W'});
    TBitmap32 bitmap;
    const auto raster = Rasterise(font, wide, bitmap);
    EXPECT_EQ(bitmap.Width(), 2001);
    ASSERT_EQ(raster->SideCoordinatesRight().Count(), 100);
    EXPECT_EQ(raster->SideCoordinatesRight()[0].Coordinate.X, 2000);
    EXPECT_EQ(raster->SideCoordinatesLeft()[0].Coordinate.X, 1);
}

TEST(CharacterRaster, ASpaceHasEmptyProfilesAndScoresZero)
{
    TFiguresFont font;
    const TGlyphContainer* space = font.Add("space", 250, {' '});
    const TGlyphContainer* bar = font.AddBox("bar", 300, 0, 0, 200, 700, {'l'});
    TBitmap32 bitmap;
    const auto blank = Rasterise(font, space, bitmap);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(blank->SideCoordinatesLeft().Count(), 0);
    EXPECT_EQ(blank->Symmetric(), 0);
    const auto ink = Rasterise(font, bar, bitmap);
    EXPECT_FALSE(blank->CalculateOpticalDistance(*ink, kScale, 0, 0, 25, 0).Found);
    EXPECT_FALSE(ink->CalculateOpticalDistance(*blank, kScale, 0, 0, 25, 0).Found);
    EXPECT_FALSE(ink->MeasureOpticalGap(*blank, kScale, 3).Found);
}

TEST(CharacterRaster, GlyphIndexBelowZeroGivesABlackRasterOfWidth100)
{
    TFiguresFont font;
    TBitmap32 bitmap;
    TCharacterRaster raster(-1, 1000);
    raster.PrepareOutline(font.Font, font.Default(), bitmap, kHeight, kScale);
    EXPECT_EQ(bitmap.Width(), 100);
    ASSERT_EQ(raster.SideCoordinatesLeft().Count(), 400);
    EXPECT_EQ(raster.SideCoordinatesLeft()[0].Coordinate.X, 0);
    EXPECT_EQ(raster.SideCoordinatesRight()[399].Coordinate.X, 99);
}

TEST(CharacterRaster, ProfilesTakeTheFirstAndLastPixelDarkerThan200)
{
    // Grey 198 has lightness 199 (ink), grey 199 lightness 200 (not ink); a transparent
    // black pixel is white on white.
    ASSERT_EQ(AlphaColorLightness(Gray(198)), 199);
    ASSERT_EQ(AlphaColorLightness(Gray(199)), 200);
    ASSERT_EQ(AlphaColorLightness(0x00000000u), 255);
    TBitmap32 bitmap(10, 5);
    bitmap.Clear(clWhite32);
    bitmap.SetPixel(1, 1, Gray(199));
    bitmap.SetPixel(3, 1, Gray(198));
    bitmap.SetPixel(7, 1, clBlack32);
    bitmap.SetPixel(8, 1, 0x00000000u);
    bitmap.SetPixel(5, 3, Gray(198));
    bitmap.SetPixel(0, 4, 0x80000000u);  // half-transparent black: lightness 128
    bitmap.SetPixel(9, 4, clBlack32);

    TCharacterRaster raster(0, 1000);
    raster.Build(bitmap);
    EXPECT_EQ(raster.ActualHeight(), 5);
    const TSideCoordinateList& left = raster.SideCoordinatesLeft();
    const TSideCoordinateList& right = raster.SideCoordinatesRight();
    ASSERT_EQ(left.Count(), 3);
    EXPECT_EQ(left[0].Coordinate, (TPoint{3, 1}));
    EXPECT_EQ(right[0].Coordinate, (TPoint{7, 1}));
    EXPECT_EQ(left[1].Coordinate, (TPoint{5, 3}));
    EXPECT_EQ(right[1].Coordinate, (TPoint{5, 3}));
    EXPECT_EQ(left[2].Coordinate, (TPoint{0, 4}));
    EXPECT_EQ(right[2].Coordinate, (TPoint{9, 4}));
}

// Two ink rows whose first and last columns add up to aSum1 and aSum2.
double SymmetryOf(int32_t aSum1, int32_t aSum2, int32_t aUnitsPerEm)
{
    TBitmap32 bitmap(40, 2);
    bitmap.Clear(clWhite32);
    bitmap.SetPixel(10, 0, clBlack32);
    bitmap.SetPixel(aSum1 - 10, 0, clBlack32);
    bitmap.SetPixel(10, 1, clBlack32);
    bitmap.SetPixel(aSum2 - 10, 1, clBlack32);
    TCharacterRaster raster(0, aUnitsPerEm);
    raster.Build(bitmap);
    return raster.Symmetric();
}

TEST(CharacterRaster, SymmetryScoresTheSpreadOfTheRowMidpointsPerEm)
{
    EXPECT_DOUBLE_EQ(SymmetryOf(30, 30, 1000), 1);
    // Sums 30 and 31: sigma 0.5, 1 - 5 / 1000.
    EXPECT_DOUBLE_EQ(SymmetryOf(30, 31, 1000), 1 - 10 * 0.5 / 1000);
    // Sums 30 and 33: sigma 1.5 exceeds an em of 1000 / 1000: the score is 0 ...
    EXPECT_EQ(SymmetryOf(30, 33, 1000), 0);
    // ... but not at 2000 units per em.
    EXPECT_DOUBLE_EQ(SymmetryOf(30, 33, 2000), 1 - 10 * 1.5 / 2000);
}

TEST(EdgeInfo, KeepsTheFirstOfEqualDistancesAndCountsHalfOpenRanges)
{
    TEdgeInfo e({5, 5});
    const TEdgeInfo a({1, 1}), b({2, 2}), c({3, 3});
    EXPECT_FALSE(e.FoundBetween(0, 100));
    e.ProcessMatch(a, 4);
    e.ProcessMatch(b, 4);
    EXPECT_EQ(e.CloseBy.Coordinate, a.Coordinate);
    e.ProcessMatch(c, 3.5);
    EXPECT_EQ(e.CloseBy.Coordinate, c.Coordinate);
    EXPECT_TRUE(e.FoundBetween(3.5, 4));
    EXPECT_FALSE(e.FoundBetween(0, 3.5));
    e.Reset();
    EXPECT_FALSE(e.FoundBetween(0, 100));
    e.ProcessMatch(a, 9);
    EXPECT_DOUBLE_EQ(e.CloseBy.Distance, 9);
}

// Two bars 100 units wide and 500 high: 20 by 100 pixels facing each other row by row.
struct TTwoBars {
    TFiguresFont Font;
    TBitmap32 Bitmap;
    std::unique_ptr<TCharacterRaster> Left, Right;

    TTwoBars()
    {
        const TGlyphContainer* l = Font.AddBox("l", 300, 0, 0, 100, 500, {'l'});
        const TGlyphContainer* i = Font.AddBox("i", 300, 40, 0, 140, 500, {'i'});
        Left = Rasterise(Font, l, Bitmap);
        Right = Rasterise(Font, i, Bitmap);
    }
};

TEST(CharacterRaster, GapOfTwoBarsIsSevenTenthsOfTheirDistance)
{
    TTwoBars bars;
    // Placed o pixels apart, facing points are o + 1 pixel centres apart.
    for (const double o : {9.0, 0.0, 24.5}) {
        const TOpticalGap gap = bars.Left->MeasureOpticalGap(*bars.Right, kScale, o);
        EXPECT_TRUE(gap.Found);
        EXPECT_DOUBLE_EQ(gap.MinDistance, o + 1);
        EXPECT_EQ(gap.NearCount, 200);
        EXPECT_NEAR(gap.BandMean, 0.7 * (o + 1), 1e-9);
    }
    // Every point found its partner on its own row.
    const TSideCoordinateList& facing = bars.Right->SideCoordinatesLeft();
    for (int32_t i = 0; i < facing.Count(); ++i)
        EXPECT_EQ(facing[i].CloseBy.Coordinate, (TPoint{20, facing[i].Coordinate.Y}));
}

TEST(CharacterRaster, AThinBandNearTheClosestPairShrinksTheMeasure)
{
    TFiguresFont font;
    // A bar with a one-pixel row sticking out 10 pixels towards its partner: few points
    // lie near the closest distance, most of them 10 pixels farther.
    TGlyphContainer* l = font.AddBox("l", 300, 0, 0, 100, 500, {'l'});
    TFiguresFont::AddRect(*l, 0, 0, 150, 5);
    const TGlyphContainer* i = font.AddBox("i", 300, 0, 0, 100, 500, {'i'});
    TBitmap32 bitmap;
    const auto left = Rasterise(font, l, bitmap);
    const auto right = Rasterise(font, i, bitmap);
    const TOpticalGap gap = left->MeasureOpticalGap(*right, kScale, 9);
    // W = 30 pixels; the spur's last column is 30, the bar's 20; the partner's first is 1:
    // the spur is 1 - 30 + 30 + 9 = 10 pixels from its partner, the bar 20.
    EXPECT_DOUBLE_EQ(gap.MinDistance, 10);
    // Reference figures from the profile points' own nearest distances.
    int32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0, near = 0;
    double sum = 0;
    for (const TSideCoordinateList* list : {&right->SideCoordinatesLeft(), &left->SideCoordinatesRight()})
        for (int32_t n = 0; n < list->Count(); ++n) {
            const double d = (*list)[n].CloseBy.Distance;
            ASSERT_TRUE((*list)[n].CloseBy.Found);
            if (d < 10 + 18) ++near;
            if (d >= 10 && d <= 25) {
                ++k1;
                sum += (0.7 + 0.4 * std::sin((d - 10) * M_PI / 15)) * d;
            }
            k2 += d < 13;
            k3 += d >= 13 && d < 16;
            k4 += d >= 16 && d < 19;
        }
    ASSERT_EQ(k1, 200);
    ASSERT_GT(0.3 * k1, k2 + k3);  // both reductions apply
    ASSERT_GT(0.4 * k1, k2 + k3 + k4);
    EXPECT_EQ(gap.NearCount, near);
    EXPECT_DOUBLE_EQ(gap.BandMean, sum / k1 * 0.95 * 0.95);
}

// The search on the two bars worked out from their closed form: at placement b the
// measure is 0.7 |b - 1| (the facing points are |b - 2 + 1| apart) over (200/400 + 0.5).
double BarsBisection(double aTarget)
{
    double b = 0, step = aTarget;
    do {
        b += 0.7 * std::fabs(b - 1) > aTarget ? -step : step;
        step /= 2;
    } while (step >= 0.01);
    return b;
}

TEST(CharacterRaster, BisectionFindsTheDistanceAtWhichTheMeasureMeetsTheTarget)
{
    TTwoBars bars;
    // 25 pixels: b = 36.7065..., 183.53 units, 184 after rounding.
    ASSERT_NEAR(BarsBisection(25), 36.7065, 1e-4);
    const TPairMetrics pair = bars.Left->CalculateOpticalDistance(*bars.Right, kScale, 0, 0, 25, 0);
    EXPECT_TRUE(pair.Found);
    EXPECT_EQ(pair.KernValue, 184);
    // Other targets.
    for (const double target : {10.0, 20.0, 30.0})
        EXPECT_EQ(bars.Left->CalculateOpticalDistance(*bars.Right, kScale, 0, 0, target, 0).KernValue,
                  std::lround(BarsBisection(target) / kScale))
            << target;
}

TEST(CharacterRaster, DistanceMarginAndSecondFactorTakeNoPart)
{
    TTwoBars bars;
    const TPairMetrics a = bars.Left->CalculateOpticalDistance(*bars.Right, kScale, 0, 0, 25, 0);
    const TPairMetrics b = bars.Left->CalculateOpticalDistance(*bars.Right, kScale, 0.4, 0.3, 25, 7);
    EXPECT_EQ(a.Found, b.Found);
    EXPECT_EQ(a.KernValue, b.KernValue);
}

// The nearest points as the comparison of every pair finds them.
struct TReferenceMatch {
    std::vector<TCloseByInfo> Left;   // of the right raster's left profile
    std::vector<TCloseByInfo> Right;  // of the left raster's right profile
};

TReferenceMatch ReferenceNearest(const TCharacterRaster& aLeft, const TCharacterRaster& aRight, double aScale,
                                 double aOffset)
{
    const TSideCoordinateList& rs = aLeft.SideCoordinatesRight();
    const TSideCoordinateList& ls = aRight.SideCoordinatesLeft();
    TReferenceMatch m;
    m.Left.resize(static_cast<size_t>(ls.Count()));
    m.Right.resize(static_cast<size_t>(rs.Count()));
    const double w = aLeft.OutlineWidth() * aScale;
    auto match = [](TCloseByInfo& c, const TPoint& p, double d) {
        if (c.Found && !(d < c.Distance)) return;
        c.Found = true;
        c.Coordinate = p;
        c.Distance = d;
    };
    for (int32_t i = 0; i < rs.Count(); ++i)
        for (int32_t j = 0; j < ls.Count(); ++j) {
            const TPoint r = rs[i].Coordinate, l = ls[j].Coordinate;
            const double dx = static_cast<double>(l.X - r.X) + w + aOffset;
            const double dy = static_cast<double>(r.Y - l.Y);
            const double d = std::sqrt(dx * dx + dy * dy);
            match(m.Left[static_cast<size_t>(j)], r, d);
            match(m.Right[static_cast<size_t>(i)], l, d);
        }
    return m;
}

TEST(CharacterRaster, NearestPointsEqualTheComparisonOfEveryPairOnRealGlyphs)
{
    TFiguresFont font;
    QString error;
    ASSERT_TRUE(testing::LoadOutlineFontDocument("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font.Font, error))
        << error.toStdString();
    const double scale = 200.0 / font.Font.UnitsPerEm();
    // Among them pairs whose rows do not overlap at all.
    const int32_t pairs[][2] = {{'A', 'V'}, {'T', 'o'}, {'r', 'y'},  {'o', 'o'},  {'L', 'T'},
                                {'f', 'j'}, {'.', 'A'}, {'\'', '.'}, {'_', '\''}, {'.', '\''}};
    for (const auto& p : pairs) {
        TBitmap32 bitmap;
        TCharacterRaster left(font.Font.GlyphIndexByCodepoint(p[0]), font.Font.UnitsPerEm());
        left.PrepareOutline(font.Font, font.Default(), bitmap, kHeight, scale);
        TCharacterRaster right(font.Font.GlyphIndexByCodepoint(p[1]), font.Font.UnitsPerEm());
        right.PrepareOutline(font.Font, font.Default(), bitmap, kHeight, scale);
        for (const double o : {-30.0, -2.0, 0.5, 17.25, 60.0}) {
            left.MeasureOpticalGap(right, scale, o);
            const TReferenceMatch m = ReferenceNearest(left, right, scale, o);
            for (int32_t j = 0; j < right.SideCoordinatesLeft().Count(); ++j) {
                const TCloseByInfo& got = right.SideCoordinatesLeft()[j].CloseBy;
                const TCloseByInfo& want = m.Left[static_cast<size_t>(j)];
                ASSERT_EQ(got.Found, want.Found);
                ASSERT_EQ(got.Distance, want.Distance) << char(p[0]) << char(p[1]) << " at " << o;
                ASSERT_EQ(got.Coordinate, want.Coordinate) << char(p[0]) << char(p[1]) << " at " << o;
            }
            for (int32_t i = 0; i < left.SideCoordinatesRight().Count(); ++i) {
                const TCloseByInfo& got = left.SideCoordinatesRight()[i].CloseBy;
                const TCloseByInfo& want = m.Right[static_cast<size_t>(i)];
                ASSERT_EQ(got.Found, want.Found);
                ASSERT_EQ(got.Distance, want.Distance) << char(p[0]) << char(p[1]) << " at " << o;
                ASSERT_EQ(got.Coordinate, want.Coordinate) << char(p[0]) << char(p[1]) << " at " << o;
            }
        }
    }
}

// Twin rasters of two DejaVu Sans glyphs, drawn at 200 pixels per em.
struct TDejaVuPair {
    TFiguresFont Font;
    double Scale = 0;
    TBitmap32 Bitmap;

    bool Load()
    {
        QString error;
        if (!testing::LoadOutlineFontDocument("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", Font.Font, error))
            return false;
        Scale = 200.0 / Font.Font.UnitsPerEm();
        return true;
    }
    std::unique_ptr<TCharacterRaster> Raster(int32_t aCodePoint)
    {
        auto raster = std::make_unique<TCharacterRaster>(Font.Font.GlyphIndexByCodepoint(aCodePoint),
                                                         Font.Font.UnitsPerEm());
        raster->PrepareOutline(Font.Font, Font.Default(), Bitmap, kHeight, Scale);
        return raster;
    }
};

// The offset of the last measurement of the bisection, replayed with single measurements.
double LastBisectionOffset(TCharacterRaster& aLeft, TCharacterRaster& aRight, double aScale, double aTarget)
{
    double b = 0, step = aTarget, offset = 0;
    do {
        offset = b - 2;
        const TOpticalGap gap = aLeft.MeasureOpticalGap(aRight, aScale, offset);
        if (gap.Found && gap.BandMean / (gap.NearCount / static_cast<double>(kHeight) + 0.5) <= aTarget)
            b += step;
        else
            b -= step;
        step /= 2;
    } while (step >= 0.01);
    return offset;
}

void ExpectNearest(const TSideCoordinateList& aList, const std::vector<TCloseByInfo>& aWant, const char* aWhat)
{
    ASSERT_EQ(static_cast<size_t>(aList.Count()), aWant.size()) << aWhat;
    for (int32_t i = 0; i < aList.Count(); ++i) {
        const TCloseByInfo& got = aList[i].CloseBy;
        const TCloseByInfo& want = aWant[static_cast<size_t>(i)];
        ASSERT_EQ(got.Found, want.Found) << aWhat << " point " << i;
        if (!want.Found) continue;
        ASSERT_EQ(got.Distance, want.Distance) << aWhat << " point " << i;
        ASSERT_EQ(got.Coordinate, want.Coordinate) << aWhat << " point " << i;
    }
}

// One ink pixel in most of 64 rows, at one of four columns from a fixed sequence,
// starting at column aFirstColumn.
std::unique_ptr<TCharacterRaster> ScatteredRaster(uint32_t& aState, int32_t aFirstColumn)
{
    auto next = [&aState] {
        aState = aState * 1103515245u + 12345u;
        return (aState >> 16) & 0x7fffu;
    };
    TBitmap32 bitmap(8, 64);
    bitmap.Clear(clWhite32);
    for (int32_t row = 0; row < 64; ++row) {
        if (next() % 5 == 0) continue;
        bitmap.SetPixel(aFirstColumn + static_cast<int32_t>(next() % 4), row, clBlack32);
    }
    auto raster = std::make_unique<TCharacterRaster>(0, 1000);
    raster->Build(bitmap);
    return raster;
}

TEST(CharacterRaster, OfFacingPointsAtEqualDistancesTheFirstIsTheNearest)
{
    // On whole pixels at whole offsets many facing points lie at equal distances from
    // a point, often within one block of eight; the comparison of every pair keeps
    // the first of them in the facing profile.
    uint32_t state = 7;
    for (int32_t round = 0; round < 20; ++round) {
        const auto left = ScatteredRaster(state, 4);
        const auto right = ScatteredRaster(state, 0);
        for (const double o : {-6.0, -1.0, 0.0, 2.0, 9.0}) {
            left->MeasureOpticalGap(*right, 1, o);
            const TReferenceMatch m = ReferenceNearest(*left, *right, 1, o);
            const std::string at = "round " + std::to_string(round) + " at " + std::to_string(o);
            ExpectNearest(right->SideCoordinatesLeft(), m.Left, at.c_str());
            ExpectNearest(left->SideCoordinatesRight(), m.Right, at.c_str());
        }
    }
}

TEST(CharacterRaster, AfterADistanceSearchEveryPointKeepsItsNearestPointOfTheLastMeasurement)
{
    TDejaVuPair dv;
    ASSERT_TRUE(dv.Load());
    for (const auto& p : std::vector<std::pair<char, char>>{{'T', 'o'}, {'r', 'y'}, {'n', 'o'}, {'A', 'V'}}) {
        SCOPED_TRACE(std::string(1, p.first) + p.second);
        // The offset of the last step, from twins measured one step at a time.
        const auto twinLeft = dv.Raster(p.first), twinRight = dv.Raster(p.second);
        const double offset = LastBisectionOffset(*twinLeft, *twinRight, dv.Scale, 25);
        const TReferenceMatch want = ReferenceNearest(*twinLeft, *twinRight, dv.Scale, offset);

        const auto left = dv.Raster(p.first), right = dv.Raster(p.second);
        ASSERT_TRUE(left->CalculateOpticalDistance(*right, dv.Scale, 0, 0, 25, 0).Found);
        ExpectNearest(left->SideCoordinatesRight(), want.Right, "right profile of the left glyph");
        ExpectNearest(right->SideCoordinatesLeft(), want.Left, "left profile of the right glyph");
        // Looking again changes nothing.
        ExpectNearest(right->SideCoordinatesLeft(), want.Left, "left profile, looked at again");
    }
}

TEST(CharacterRaster, EachProfileKeepsItsOwnLastMeasurementEvenWhenThePartnerIsGone)
{
    TDejaVuPair dv;
    ASSERT_TRUE(dv.Load());
    const auto twinH = dv.Raster('H'), twinO = dv.Raster('o'), twinV = dv.Raster('v');
    const TReferenceMatch first = ReferenceNearest(*twinH, *twinO, dv.Scale, 12.5);
    const TReferenceMatch second = ReferenceNearest(*twinH, *twinV, dv.Scale, -3.75);

    auto h = dv.Raster('H');
    const auto o = dv.Raster('o'), v = dv.Raster('v');
    // H against o, then H against v: H's right profile shows v, o's left profile still H.
    h->MeasureOpticalGap(*o, dv.Scale, 12.5);
    h->MeasureOpticalGap(*v, dv.Scale, -3.75);
    ExpectNearest(h->SideCoordinatesRight(), second.Right, "H after v");
    ExpectNearest(v->SideCoordinatesLeft(), second.Left, "v after H");
    // The left raster is gone before anyone looks at o.
    h.reset();
    ExpectNearest(o->SideCoordinatesLeft(), first.Left, "o after H");

    // A profile drawn again forgets what it was measured with.
    const auto e = dv.Raster('e');
    e->MeasureOpticalGap(*o, dv.Scale, 0);
    TBitmap32 blank;
    blank.SetSize(10, kHeight);
    blank.Clear(clWhite32);
    o->Build(blank);
    EXPECT_EQ(o->SideCoordinatesLeft().Count(), 0);
    for (int32_t i = 0; i < e->SideCoordinatesRight().Count(); ++i)
        EXPECT_TRUE(e->SideCoordinatesRight()[i].CloseBy.Found) << i;
}

// The gap measure worked out from the nearest points of the comparison of every pair.
TOpticalGap ReferenceGap(const TReferenceMatch& aMatch)
{
    TOpticalGap gap;
    double dmin = 1234567;
    for (const auto* list : {&aMatch.Left, &aMatch.Right})
        for (const TCloseByInfo& c : *list)
            if (c.Found && c.Distance < dmin) dmin = c.Distance;
    gap.MinDistance = dmin;
    int32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    double sum = 0;
    for (const auto* list : {&aMatch.Left, &aMatch.Right})
        for (const TCloseByInfo& c : *list) {
            if (!c.Found) continue;
            const double d = c.Distance;
            if (0 <= d && d < dmin + 18) ++gap.NearCount;
            if (d >= dmin && d <= dmin + 15) {
                sum += (0.7 + 0.4 * std::sin((d - dmin) * M_PI / 15)) * d;
                ++k1;
            }
            if (dmin <= d && d < dmin + 3) ++k2;
            if (dmin + 3 <= d && d < dmin + 6) ++k3;
            if (dmin + 6 <= d && d < dmin + 9) ++k4;
        }
    gap.BandMean = k1 > 0 ? sum / k1 : 0;
    if (0.3 * k1 > k2 + k3) gap.BandMean *= 0.95;
    if (0.4 * k1 > k2 + k3 + k4) gap.BandMean *= 0.95;
    gap.Found = gap.NearCount > 0;
    return gap;
}

TEST(CharacterRaster, BoundedSearchesGiveTheMeasureAndDistanceOfTheComparisonOfEveryPair)
{
    TDejaVuPair dv;
    ASSERT_TRUE(dv.Load());
    // Rasters shared between pairs as the side-bearing programme shares them, so that
    // every search starts from points other partners left.
    std::map<char, std::unique_ptr<TCharacterRaster>> rasters;
    for (const char c : std::string("noHVTAyr.e")) rasters[c] = dv.Raster(c);
    const std::string pairs[] = {"no", "on", "HV", "VH", "To", "AV", "ry", "y.", ".T", "ee", "nH", "eT"};
    for (const std::string& p : pairs) {
        SCOPED_TRACE(p);
        TCharacterRaster& left = *rasters[p[0]];
        TCharacterRaster& right = *rasters[p[1]];
        for (const double o : {-2.0, 23.0, -14.5, 4.25, 61.0}) {
            const TOpticalGap want = ReferenceGap(ReferenceNearest(left, right, dv.Scale, o));
            const TOpticalGap got = left.MeasureOpticalGap(right, dv.Scale, o);
            EXPECT_EQ(got.Found, want.Found) << o;
            EXPECT_EQ(got.NearCount, want.NearCount) << o;
            EXPECT_EQ(got.MinDistance, want.MinDistance) << o;
            EXPECT_EQ(got.BandMean, want.BandMean) << o;
        }
        // The bisection over reference measures.
        double b = 0, step = 25;
        bool found = false;
        do {
            const TOpticalGap gap = ReferenceGap(ReferenceNearest(left, right, dv.Scale, b - 2));
            found = gap.Found;
            if (found && gap.BandMean / (gap.NearCount / static_cast<double>(kHeight) + 0.5) <= 25)
                b += step;
            else
                b -= step;
            step /= 2;
        } while (step >= 0.01);
        const TPairMetrics got = left.CalculateOpticalDistance(right, dv.Scale, 0, 0, 25, 0);
        EXPECT_EQ(got.Found, found);
        EXPECT_EQ(got.KernValue, std::lround(b / dv.Scale));
    }
}

} // namespace
} // namespace vellumite
