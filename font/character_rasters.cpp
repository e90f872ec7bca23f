#include "font/character_rasters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "font/font_container.h"
#include "font/font_figures.h"
#include "foundation/colors.h"
#include "glyph/outline_drawing.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// The closest distance before any pair is seen.
constexpr double kNoDistance = 1234567;
// The band of profile points the gap measure weighs, and the wider band it counts.
constexpr double kBandWidth = 15;
constexpr double kNearWidth = 18;

// A profile reduced to its columns and rows, rows ascending.
struct TProfilePoints {
    std::vector<int32_t> X;
    std::vector<int32_t> Y;
};

TProfilePoints PointsOf(const TSideCoordinateList& aList)
{
    TProfilePoints points;
    points.X.reserve(static_cast<size_t>(aList.Count()));
    points.Y.reserve(static_cast<size_t>(aList.Count()));
    for (int32_t i = 0; i < aList.Count(); ++i) {
        points.X.push_back(aList[i].Coordinate.X);
        points.Y.push_back(aList[i].Coordinate.Y);
    }
    return points;
}

// For every point of aOwn, the nearest point of aOther, given to ProcessMatch as if
// every pair had been compared in aOther's order. The horizontal difference of a
// pair is (left X - right X + aWidth + aOffset); aOwnIsLeft says which side aOwn is.
// Rows are searched outwards from the point's own row and the search stops where the
// row distance alone reaches the best distance: no farther row can come closer, and
// among equal distances the earliest point of aOther is kept, as a full comparison
// in list order keeps it.
void MatchNearest(TSideCoordinateList& aOwn, const TProfilePoints& aOwnPoints, const TSideCoordinateList& aOther,
                  const TProfilePoints& aOtherPoints, bool aOwnIsLeft, double aWidth, double aOffset)
{
    const int32_t n = static_cast<int32_t>(aOtherPoints.Y.size());
    if (n == 0) return;
    for (int32_t i = 0; i < aOwn.Count(); ++i) {
        const int32_t x = aOwnPoints.X[static_cast<size_t>(i)];
        const int32_t y = aOwnPoints.Y[static_cast<size_t>(i)];
        double best = std::numeric_limits<double>::infinity();
        int32_t bestIndex = -1;
        auto consider = [&](int32_t k) {
            const int32_t ox = aOtherPoints.X[static_cast<size_t>(k)];
            const int32_t oy = aOtherPoints.Y[static_cast<size_t>(k)];
            const int32_t lx = aOwnIsLeft ? x : ox;
            const int32_t rx = aOwnIsLeft ? ox : x;
            const double dx = static_cast<double>(lx - rx) + aWidth + aOffset;
            const double dy = static_cast<double>(oy - y);
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < best || (d == best && k < bestIndex)) {
                best = d;
                bestIndex = k;
            }
        };
        const auto start = std::lower_bound(aOtherPoints.Y.begin(), aOtherPoints.Y.end(), y) - aOtherPoints.Y.begin();
        bool up = true, down = true;
        for (int32_t step = 0; up || down; ++step) {
            if (down) {
                const int32_t k = static_cast<int32_t>(start) + step;
                if (k >= n || static_cast<double>(aOtherPoints.Y[static_cast<size_t>(k)] - y) > best)
                    down = false;
                else
                    consider(k);
            }
            if (up) {
                const int32_t k = static_cast<int32_t>(start) - 1 - step;
                if (k < 0 || static_cast<double>(y - aOtherPoints.Y[static_cast<size_t>(k)]) > best)
                    up = false;
                else
                    consider(k);
            }
        }
        if (bestIndex >= 0) aOwn[i].ProcessMatch(aOther[bestIndex], best);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Profile points

void TEdgeInfo::ProcessMatch(const TEdgeInfo& aOther, double aDistance)
{
    if (CloseBy.Found && !(aDistance < CloseBy.Distance)) return;
    CloseBy.Coordinate = aOther.Coordinate;
    CloseBy.Distance = aDistance;
    CloseBy.Found = true;
}

bool TEdgeInfo::FoundBetween(double aMinDist, double aMaxDist) const
{
    return CloseBy.Found && aMinDist <= CloseBy.Distance && CloseBy.Distance < aMaxDist;
}

void TSideCoordinateList::Reset()
{
    for (auto& item : fItems) item->Reset();
}

// ---------------------------------------------------------------------------
// The raster

TCharacterRaster::TCharacterRaster(int32_t aGlyphIndex, int32_t aUnitsPerEm)
    : fGlyphIndex(aGlyphIndex), fUnitsPerEm(aUnitsPerEm)
{
}

TCharacterRaster::~TCharacterRaster() = default;

int32_t TCharacterRaster::RasterWidth(double aOutlineWidth, double aScaleFactor)
{
    // A box too wide for any raster is cut at the widest one before it is rounded.
    const double scaled = std::clamp(aOutlineWidth * aScaleFactor, -1e9, 1e9);
    const int64_t w = std::min<int64_t>(std::max<int64_t>(Round(std::isnan(scaled) ? 0 : scaled) + 2, 3), 2000);
    return static_cast<int32_t>(w) + 1;
}

void TCharacterRaster::PrepareOutline(TFontContainer& aFontContainer, TBaseLayer* aLayer, TBitmap32& aBitmap,
                                      int32_t aHeight, double aScaleFactor)
{
    if (fGlyphIndex < 0 || fGlyphIndex >= aFontContainer.Count()) {
        fOutlineWidth = 0;
        fRasterWidth = kNoGlyphRasterWidth;
        aBitmap.SetSize(fRasterWidth, aHeight);
        aBitmap.Clear(clBlack32);
        Build(aBitmap);
        return;
    }
    TGlyphLayerAt at(*aFontContainer.Items(fGlyphIndex), aLayer);
    const TDoubleRect box = at.BoundingBoxInk();
    fOutlineWidth = box.Right - box.Left;
    fRasterWidth = RasterWidth(fOutlineWidth, aScaleFactor);
    aBitmap.SetSize(fRasterWidth, aHeight);
    aBitmap.Clear(clWhite32);
    if (TBaseGlyphLayer* layer = at.Layer()) {
        TOutlineDrawOptions options;
        TFontFigures(aFontContainer).InitOutlineDrawOptions(options, 96, gdmMonochrome, gomFMX_Winding, true, false);
        options.FillBackground = true;
        options.BackgroundColor = clWhite32;
        options.DrawLine = false;
        TOutlinePositionScaleTransformData placement;
        placement.Layer = aLayer;
        placement.Scale = aScaleFactor;
        placement.Origin.X = static_cast<float>(1 - Round(std::clamp(box.Left * aScaleFactor, -1e9, 1e9)));
        placement.Origin.Y = static_cast<float>(Round(0.75 * aHeight));
        DrawLayerOnBitmap(aBitmap, *layer, options, placement);
    }
    Build(aBitmap);
}

void TCharacterRaster::Build(const TBitmap32& aBitmap)
{
    fActualHeight = aBitmap.Height();
    fSideCoordinatesLeft.Clear();
    fSideCoordinatesRight.Clear();
    for (int32_t y = 0; y < aBitmap.Height(); ++y) {
        const TColor32* row = aBitmap.ScanLine(y);
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < aBitmap.Width(); ++x)
            if (AlphaColorLightness(row[x]) < kInkLightness) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        fSideCoordinatesLeft.Add({first, y});
        fSideCoordinatesRight.Add({last, y});
    }
    CalculateSymmetry();
}

void TCharacterRaster::CalculateSymmetry()
{
    fSymmetric = 0;
    const int32_t n = fSideCoordinatesLeft.Count();
    if (n == 0 || fUnitsPerEm <= 0) return;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += fSideCoordinatesLeft[i].Coordinate.X + fSideCoordinatesRight[i].Coordinate.X;
    const double mean = sum / n;
    double squares = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double c = fSideCoordinatesLeft[i].Coordinate.X + fSideCoordinatesRight[i].Coordinate.X;
        squares += (c - mean) * (c - mean);
    }
    const double sigma = std::sqrt(squares / n);
    const double score = 1 - 10 * sigma / fUnitsPerEm;
    fSymmetric = score < 0.99 ? 0 : score;
}

void TCharacterRaster::Clear()
{
    fExtremesLeft.clear();
    fExtremesRight.clear();
}

TOpticalGap TCharacterRaster::MeasureOpticalGap(TCharacterRaster& aChar, double aScaleFactor, double aOffset)
{
    // The profiles keep their nearest points from one measurement to the next: each
    // measurement resets them first.
    TSideCoordinateList& right = fSideCoordinatesRight;
    TSideCoordinateList& left = aChar.fSideCoordinatesLeft;
    const double width = fOutlineWidth * aScaleFactor;
    left.Reset();
    right.Reset();
    const TProfilePoints rightPoints = PointsOf(right);
    const TProfilePoints leftPoints = PointsOf(left);
    MatchNearest(left, leftPoints, right, rightPoints, true, width, aOffset);
    MatchNearest(right, rightPoints, left, leftPoints, false, width, aOffset);

    TOpticalGap gap;
    double dmin = kNoDistance;
    for (const TSideCoordinateList* list : {&left, &right})
        for (int32_t i = 0; i < list->Count(); ++i)
            if ((*list)[i].CloseBy.Found) dmin = std::min(dmin, (*list)[i].CloseBy.Distance);
    gap.MinDistance = dmin;

    int32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    double sum = 0;
    for (const TSideCoordinateList* list : {&left, &right})
        for (int32_t i = 0; i < list->Count(); ++i) {
            const TEdgeInfo& e = (*list)[i];
            if (e.FoundBetween(0, dmin + kNearWidth)) ++gap.NearCount;
            if (e.CloseBy.Found && e.CloseBy.Distance >= dmin && e.CloseBy.Distance <= dmin + kBandWidth) {
                const double d = e.CloseBy.Distance;
                sum += (0.7 + 0.4 * std::sin((d - dmin) * M_PI / kBandWidth)) * d;
                ++k1;
            }
            if (e.FoundBetween(dmin, dmin + 3)) ++k2;
            if (e.FoundBetween(dmin + 3, dmin + 6)) ++k3;
            if (e.FoundBetween(dmin + 6, dmin + 9)) ++k4;
        }
    gap.BandMean = k1 > 0 ? sum / k1 : 0;
    // A band thin near the closest pair is seen as narrower than its mean says.
    if (0.3 * k1 > k2 + k3) gap.BandMean *= 0.95;
    if (0.4 * k1 > k2 + k3 + k4) gap.BandMean *= 0.95;
    gap.Found = gap.NearCount > 0;
    return gap;
}

TPairMetrics TCharacterRaster::CalculateOpticalDistance(TCharacterRaster& aChar, double aScaleFactor,
                                                        double aDistance, double aMargin, double aFaultFactor1,
                                                        double aFaultFactor2)
{
    (void)aDistance;
    (void)aMargin;
    (void)aFaultFactor2;
    TPairMetrics result;
    if (!(aScaleFactor > 0) || !std::isfinite(aFaultFactor1)) return result;
    const double target = aFaultFactor1;
    const double height = fActualHeight;
    double b = 0;
    double step = target;
    bool found = false;
    do {
        const TOpticalGap gap = MeasureOpticalGap(aChar, aScaleFactor, b - 2);
        found = gap.Found;
        if (found && gap.BandMean / (gap.NearCount / height + 0.5) <= target)
            b += step;
        else
            b -= step;
        step /= 2;
    } while (step >= 0.01);
    if (!found) return result;
    result.Found = true;
    result.KernValue = static_cast<int32_t>(Round(std::clamp(b / aScaleFactor, -2e9, 2e9)));
    return result;
}

} // namespace vellumite
