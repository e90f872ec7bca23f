#include "font/character_rasters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

} // namespace

void TCharacterRaster::TProfilePoints::Add(const TPoint& aPoint)
{
    if (X.size() % kBlockSize == 0) {
        BlockMinX.push_back(aPoint.X);
        BlockMaxX.push_back(aPoint.X);
    }
    BlockMinX.back() = std::min(BlockMinX.back(), aPoint.X);
    BlockMaxX.back() = std::max(BlockMaxX.back(), aPoint.X);
    X.push_back(aPoint.X);
    Y.push_back(aPoint.Y);
    Hint.push_back(-1);
}

void TCharacterRaster::TProfilePoints::Complete()
{
    // The index of the first point at or below every row up to one past the last.
    const int32_t rows = Y.empty() ? 0 : Y.back() + 2;
    FirstAtRow.assign(static_cast<size_t>(rows), 0);
    for (int32_t row = 0, k = 0; row < rows; ++row) {
        while (k < static_cast<int32_t>(Y.size()) && Y[static_cast<size_t>(k)] < row) ++k;
        FirstAtRow[static_cast<size_t>(row)] = k;
    }
    const size_t blocks = BlockMinX.size();
    HeadMinX = BlockMinX;
    HeadMaxX = BlockMaxX;
    for (size_t b = 1; b < blocks; ++b) {
        HeadMinX[b] = std::min(HeadMinX[b], HeadMinX[b - 1]);
        HeadMaxX[b] = std::max(HeadMaxX[b], HeadMaxX[b - 1]);
    }
    TailMinX = BlockMinX;
    TailMaxX = BlockMaxX;
    for (size_t b = blocks; b-- > 1;) {
        TailMinX[b - 1] = std::min(TailMinX[b - 1], TailMinX[b]);
        TailMaxX[b - 1] = std::max(TailMaxX[b - 1], TailMaxX[b]);
    }
}

// For every point of aOwnPoints, the nearest point of aOtherPoints whose squared
// distance is below aLimit, into aNearest. The horizontal difference of a pair is
// (left X - right X + aWidth + aOffset); aOwnIsLeft says which side aOwnPoints is.
// Blocks of aOtherPoints are searched outwards from the point's own row; a block whose
// smallest possible distance (from its column range and its rows) is beyond the best
// one so far is passed over, and the search stops where the rows alone, or the rows
// and the columns of all farther blocks together, are beyond it. Squared distances
// are compared and the root taken of the smallest, which is the smallest root; of
// equal distances the earliest point is kept, as a comparison of every pair in list
// order keeps it. The search starts with the point found last time (from another
// offset, or another partner) and the one the point of the row before found now, the
// nearer of them as the best so far: any point will do, it only lets blocks be passed
// over sooner, and the result is the same.
void TCharacterRaster::MatchNearest(TProfilePoints& aOwnPoints, const TProfilePoints& aOtherPoints, bool aOwnIsLeft,
                                    double aWidth, double aOffset, double aLimit, std::vector<TNearest>& aNearest)
{
    if (aOwnIsLeft)
        MatchNearestOn<true>(aOwnPoints, aOtherPoints, aWidth, aOffset, aLimit, aNearest);
    else
        MatchNearestOn<false>(aOwnPoints, aOtherPoints, aWidth, aOffset, aLimit, aNearest);
}

template <bool OwnIsLeft>
void TCharacterRaster::MatchNearestOn(TProfilePoints& aOwnPoints, const TProfilePoints& aOtherPoints, double aWidth,
                                      double aOffset, double aLimit, std::vector<TNearest>& aNearest)
{
    const int32_t count = static_cast<int32_t>(aOwnPoints.Y.size());
    const int32_t n = static_cast<int32_t>(aOtherPoints.Y.size());
    if (n == 0 || count == 0) {
        aNearest.assign(static_cast<size_t>(count), TNearest{});
        return;
    }
    // Every point's entry is written below, found or not.
    aNearest.resize(static_cast<size_t>(count));
    const int32_t* otherX = aOtherPoints.X.data();
    const int32_t* otherY = aOtherPoints.Y.data();
    const int32_t blocks = static_cast<int32_t>(aOtherPoints.BlockMinX.size());
    const int32_t* blockMinX = aOtherPoints.BlockMinX.data();
    const int32_t* blockMaxX = aOtherPoints.BlockMaxX.data();
    const int32_t* headMinX = aOtherPoints.HeadMinX.data();
    const int32_t* headMaxX = aOtherPoints.HeadMaxX.data();
    const int32_t* tailMinX = aOtherPoints.TailMinX.data();
    const int32_t* tailMaxX = aOtherPoints.TailMaxX.data();
    const int32_t minX = aOtherPoints.HeadMinX.back();
    const int32_t maxX = aOtherPoints.HeadMaxX.back();
    const int32_t* firstAtRow = aOtherPoints.FirstAtRow.data();
    const int32_t rows = static_cast<int32_t>(aOtherPoints.FirstAtRow.size());

    // The horizontal difference of every column difference k (own minus other for the
    // own left profile, other minus own for the right one) that two points can have,
    // and its square, worked out once, the same way for every pair.
    const int32_t ownMinX = aOwnPoints.HeadMinX.back();
    const int32_t ownMaxX = aOwnPoints.HeadMaxX.back();
    const int32_t kLow = OwnIsLeft ? ownMinX - maxX : minX - ownMaxX;
    const int32_t kHigh = OwnIsLeft ? ownMaxX - minX : maxX - ownMinX;
    thread_local std::vector<double> horizontals, squares;
    horizontals.resize(static_cast<size_t>(kHigh - kLow + 1));
    squares.resize(horizontals.size());
    for (int32_t k = kLow; k <= kHigh; ++k) {
        const double h = static_cast<double>(k) + aWidth + aOffset;
        horizontals[static_cast<size_t>(k - kLow)] = h;
        squares[static_cast<size_t>(k - kLow)] = h * h;
    }
    const double* hs = horizontals.data();
    const double* hh = squares.data();

    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = aOwnPoints.X[static_cast<size_t>(i)];
        const int32_t y = aOwnPoints.Y[static_cast<size_t>(i)];
        // Where column aColumn of aOther is in the tables for this point; the
        // horizontal difference grows with (x - aColumn) for the own left profile and
        // shrinks for the right one.
        auto at = [&](int32_t aColumn) { return (OwnIsLeft ? x - aColumn : aColumn - x) - kLow; };
        // The least horizontal distance to any column from aMin to aMax. The horizontal
        // difference is monotonic in the column, rounding included, so no point of
        // such a column comes nearer than this. The table never falls with its
        // index, which falls with the column for the own left profile and grows for
        // the right one, so the lower of the two ends is known.
        auto nearColumns = [&](int32_t aMin, int32_t aMax) {
            const double low = hs[at(OwnIsLeft ? aMax : aMin)], high = hs[at(OwnIsLeft ? aMin : aMax)];
            return low > 0 ? low : high < 0 ? -high : 0;
        };
        double best = aLimit;
        int32_t bestIndex = -1;
        auto consider = [&](int32_t k) __attribute__((always_inline)) {
            const int32_t dy = otherY[k] - y;
            const double d = hh[at(otherX[k])] + static_cast<double>(static_cast<int64_t>(dy) * dy);
            if (d < best || (d == best && bestIndex >= 0 && k < bestIndex)) {
                best = d;
                bestIndex = k;
            }
        };
        const int32_t hint = aOwnPoints.Hint[static_cast<size_t>(i)];
        if (hint >= 0 && hint < n) consider(hint);
        if (i > 0) {
            const int32_t before = aNearest[static_cast<size_t>(i) - 1].Index;
            if (before >= 0 && before != hint) consider(before);
        }
        // No column of aOther coming as close as the best so far, no point can.
        const double nearAll = nearColumns(minX, maxX);
        if (nearAll * nearAll > best) {
            aNearest[static_cast<size_t>(i)] = bestIndex >= 0 ? TNearest{bestIndex, std::sqrt(best)} : TNearest{};
            continue;
        }
        // Every point of block b, unless none can come as close as the best so far;
        // false once no point of this block or any farther one can: their rows alone,
        // or their rows and the columns of all of them together, are too far.
        auto searchBlock = [&](int32_t b, bool aDownwards) __attribute__((always_inline)) {
            const int32_t first = b * kBlockSize;
            const int32_t last = std::min(first + kBlockSize, n) - 1;
            const int32_t rowGap = aDownwards ? std::max(otherY[first] - y, 0) : std::max(y - otherY[last], 0);
            const double rowSquare = static_cast<double>(static_cast<int64_t>(rowGap) * rowGap);
            if (rowSquare > best) return false;
            const double farther = aDownwards ? nearColumns(tailMinX[b], tailMaxX[b])
                                              : nearColumns(headMinX[b], headMaxX[b]);
            if (farther * farther + rowSquare > best) return false;
            const double nearColumn = nearColumns(blockMinX[b], blockMaxX[b]);
            if (nearColumn * nearColumn + rowSquare > best) return true;
#if defined(__SSE2__)
            if (last - first + 1 == kBlockSize) {
                // A whole block: its eight squared distances two at a time, worked out
                // as the tables hold them (the column difference plus the width, plus
                // the offset, squared; the row difference squared is a whole number
                // and exact either way), and their least one compared with the best so
                // far, with no branch at every point.
                static_assert(kBlockSize == 8);
                const __m128i columns0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(otherX + first));
                const __m128i columns1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(otherX + first + 4));
                const __m128i rows0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(otherY + first));
                const __m128i rows1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(otherY + first + 4));
                const __m128i ownColumn = _mm_set1_epi32(x), ownRow = _mm_set1_epi32(y);
                const __m128i k0 = OwnIsLeft ? _mm_sub_epi32(ownColumn, columns0) : _mm_sub_epi32(columns0, ownColumn);
                const __m128i k1 = OwnIsLeft ? _mm_sub_epi32(ownColumn, columns1) : _mm_sub_epi32(columns1, ownColumn);
                const __m128i dy0 = _mm_sub_epi32(rows0, ownRow), dy1 = _mm_sub_epi32(rows1, ownRow);
                const __m128d width = _mm_set1_pd(aWidth), offset = _mm_set1_pd(aOffset);
                auto squares2 = [&](__m128i aK, __m128i aDy) __attribute__((always_inline)) {
                    const __m128d h = _mm_add_pd(_mm_add_pd(_mm_cvtepi32_pd(aK), width), offset);
                    const __m128d v = _mm_cvtepi32_pd(aDy);
                    return _mm_add_pd(_mm_mul_pd(h, h), _mm_mul_pd(v, v));
                };
                const __m128d d0 = squares2(k0, dy0);
                const __m128d d1 = squares2(_mm_unpackhi_epi64(k0, k0), _mm_unpackhi_epi64(dy0, dy0));
                const __m128d d2 = squares2(k1, dy1);
                const __m128d d3 = squares2(_mm_unpackhi_epi64(k1, k1), _mm_unpackhi_epi64(dy1, dy1));
                const __m128d least2 = _mm_min_pd(_mm_min_pd(d0, d1), _mm_min_pd(d2, d3));
                const double least = _mm_cvtsd_f64(_mm_min_sd(least2, _mm_unpackhi_pd(least2, least2)));
                if (least > best) return true;
                // The block's first point at the least distance, as the points one by
                // one would find it.
                const __m128d leastBoth = _mm_set1_pd(least);
                const int32_t atLeast = _mm_movemask_pd(_mm_cmpeq_pd(d0, leastBoth)) |
                                        (_mm_movemask_pd(_mm_cmpeq_pd(d1, leastBoth)) << 2) |
                                        (_mm_movemask_pd(_mm_cmpeq_pd(d2, leastBoth)) << 4) |
                                        (_mm_movemask_pd(_mm_cmpeq_pd(d3, leastBoth)) << 6);
                const int32_t k = first + __builtin_ctz(static_cast<uint32_t>(atLeast));
                if (least < best || (bestIndex >= 0 && k < bestIndex)) {
                    best = least;
                    bestIndex = k;
                }
                return true;
            }
#endif
            for (int32_t k = first; k <= last; ++k) consider(k);
            return true;
        };
        const int32_t start = y < 0 ? 0 : y < rows ? firstAtRow[y] : n;
        const int32_t startBlock = std::min(start / kBlockSize, blocks - 1);
        for (int32_t b = startBlock; b < blocks; ++b)
            if (!searchBlock(b, true)) break;
        for (int32_t b = startBlock - 1; b >= 0; --b)
            if (!searchBlock(b, false)) break;
        if (bestIndex < 0) {
            aNearest[static_cast<size_t>(i)] = TNearest{};
            continue;
        }
        aOwnPoints.Hint[static_cast<size_t>(i)] = bestIndex;
        aNearest[static_cast<size_t>(i)] = {bestIndex, std::sqrt(best)};
    }
}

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
    : fGlyphIndex(aGlyphIndex), fUnitsPerEm(aUnitsPerEm), fPointsLeft(std::make_shared<TProfilePoints>()),
      fPointsRight(std::make_shared<TProfilePoints>())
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
    fPointsLeft = std::make_shared<TProfilePoints>();
    fPointsRight = std::make_shared<TProfilePoints>();
    fPendingLeft = {};
    fPendingRight = {};
    for (int32_t y = 0; y < aBitmap.Height(); ++y) {
        const TColor32* row = aBitmap.ScanLine(y);
        const int32_t width = aBitmap.Width();
        // Opaque white, the background, is never ink.
        auto ink = [](TColor32 aPixel) { return aPixel != clWhite32 && AlphaColorLightness(aPixel) < kInkLightness; };
        // The first ink pixel from the left and, when there is one, from the right.
        int32_t first = 0;
        while (first < width && !ink(row[first])) ++first;
        if (first == width) continue;
        int32_t last = width - 1;
        while (last > first && !ink(row[last])) --last;
        fSideCoordinatesLeft.Add({first, y});
        fSideCoordinatesRight.Add({last, y});
        fPointsLeft->Add({first, y});
        fPointsRight->Add({last, y});
    }
    fPointsLeft->Complete();
    fPointsRight->Complete();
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
    TClosestPair closest;
    return MeasureGap(aChar, aScaleFactor, aOffset, closest);
}

const TSideCoordinateList& TCharacterRaster::SideCoordinatesLeft() const
{
    KeepNearest(fSideCoordinatesLeft, *fPointsLeft, true, fPendingLeft);
    return fSideCoordinatesLeft;
}

const TSideCoordinateList& TCharacterRaster::SideCoordinatesRight() const
{
    KeepNearest(fSideCoordinatesRight, *fPointsRight, false, fPendingRight);
    return fSideCoordinatesRight;
}

void TCharacterRaster::KeepNearest(TSideCoordinateList& aList, TProfilePoints& aOwnPoints, bool aOwnIsLeft,
                                   TPendingNearest& aPending)
{
    if (!aPending.Facing) return;
    const TPendingNearest pending = std::move(aPending);
    aPending = {};
    const TProfilePoints& facing = *pending.Facing;
    std::vector<TNearest> nearest;
    MatchNearest(aOwnPoints, facing, aOwnIsLeft, pending.Width, pending.Offset,
                 std::numeric_limits<double>::infinity(), nearest);
    aList.Reset();
    for (int32_t i = 0; i < aList.Count(); ++i)
        if (const TNearest& m = nearest[static_cast<size_t>(i)]; m.Index >= 0)
            aList[i].ProcessMatch(
                TEdgeInfo({facing.X[static_cast<size_t>(m.Index)], facing.Y[static_cast<size_t>(m.Index)]}),
                m.Distance);
}

TOpticalGap TCharacterRaster::MeasureGap(TCharacterRaster& aChar, double aScaleFactor, double aOffset,
                                         TClosestPair& aClosest)
{
    TProfilePoints& own = *aChar.fPointsLeft;
    TProfilePoints& facing = *fPointsRight;
    const double width = fOutlineWidth * aScaleFactor;
    // Only a point nearer than the closest distance plus kNearWidth counts in the
    // measure. The closest pair of the last offset, measured at this one, is no nearer
    // than the closest pair now: a point beyond that distance plus kNearWidth (and a
    // millionth of a pixel to spare, far more than the rounding of distances below
    // some thousand pixels) cannot count, and its search may stop there.
    // Before the first offset of a pair, any pair of facing points bounds it as well:
    // the nearest ones that earlier searches left as hints.
    double limit = std::numeric_limits<double>::infinity();
    {
        const int32_t facingCount = static_cast<int32_t>(facing.X.size());
        auto squared = [&](int32_t aLeft, int32_t aRight) {
            const double dx = static_cast<double>(own.X[static_cast<size_t>(aLeft)] -
                                                  facing.X[static_cast<size_t>(aRight)]) +
                              width + aOffset;
            const double dy = static_cast<double>(own.Y[static_cast<size_t>(aLeft)] -
                                                  facing.Y[static_cast<size_t>(aRight)]);
            return dx * dx + dy * dy;
        };
        double bound = std::numeric_limits<double>::infinity();
        if (aClosest.Left >= 0 && aClosest.Right >= 0)
            bound = squared(aClosest.Left, aClosest.Right);
        else
            for (size_t i = 0; i < own.Hint.size(); ++i)
                if (own.Hint[i] >= 0 && own.Hint[i] < facingCount)
                    bound = std::min(bound, squared(static_cast<int32_t>(i), own.Hint[i]));
        if (std::isfinite(bound)) {
            const double reach = std::sqrt(bound) + kNearWidth + 1e-6;
            limit = reach * reach;
        }
    }
    MatchNearest(own, facing, true, width, aOffset, limit, fNearestLeft);
    MatchNearest(facing, own, false, width, aOffset, limit, fNearestRight);
    // The profiles keep every point's nearest point of this measurement. They are
    // searched in full only when someone looks at them.
    aChar.fPendingLeft = {fPointsRight, width, aOffset};
    fPendingRight = {aChar.fPointsLeft, width, aOffset};

    TOpticalGap gap;
    double dmin = kNoDistance;
    aClosest = {};
    for (const std::vector<TNearest>* list : {&fNearestLeft, &fNearestRight})
        for (size_t i = 0; i < list->size(); ++i) {
            const TNearest& m = (*list)[i];
            if (m.Index < 0 || !(m.Distance < dmin)) continue;
            dmin = m.Distance;
            aClosest = list == &fNearestLeft ? TClosestPair{static_cast<int32_t>(i), m.Index}
                                             : TClosestPair{m.Index, static_cast<int32_t>(i)};
        }
    gap.MinDistance = dmin;

    int32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    double sum = 0;
    const double nearEnd = dmin + kNearWidth, bandEnd = dmin + kBandWidth;
    const double end2 = dmin + 3, end3 = dmin + 6, end4 = dmin + 9;
    // The weighted distance of the last band point: neighbouring rows often lie at
    // the same distance.
    double lastDistance = -1, lastWeighted = 0;
    for (const std::vector<TNearest>* list : {&fNearestLeft, &fNearestRight})
        for (const TNearest& m : *list) {
            if (m.Index < 0) continue;
            const double d = m.Distance;
            if (0 <= d && d < nearEnd) ++gap.NearCount;
            if (!(d >= dmin)) continue;
            if (d <= bandEnd) {
                if (d != lastDistance) {
                    lastDistance = d;
                    lastWeighted = (0.7 + 0.4 * std::sin((d - dmin) * M_PI / kBandWidth)) * d;
                }
                sum += lastWeighted;
                ++k1;
            }
            if (d < end2)
                ++k2;
            else if (d < end3)
                ++k3;
            else if (d < end4)
                ++k4;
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
    TClosestPair closest;
    do {
        const TOpticalGap gap = MeasureGap(aChar, aScaleFactor, b - 2, closest);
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

TPairMetrics TCharacterRaster::CalculateOpticalDistanceApart(const TCharacterRaster& aChar, double aScaleFactor,
                                                             double aFaultFactor1) const
{
    // The measurement reads the left raster's right profile, width and height and the
    // right raster's left profile; it writes the hints of both and the left raster's
    // nearest points.
    TCharacterRaster left(fGlyphIndex, fUnitsPerEm);
    left.fActualHeight = fActualHeight;
    left.fOutlineWidth = fOutlineWidth;
    left.fPointsRight = std::make_shared<TProfilePoints>(*fPointsRight);
    TCharacterRaster right(aChar.fGlyphIndex, aChar.fUnitsPerEm);
    right.fActualHeight = aChar.fActualHeight;
    right.fOutlineWidth = aChar.fOutlineWidth;
    right.fPointsLeft = std::make_shared<TProfilePoints>(*aChar.fPointsLeft);
    // The copies' hints point into the profiles of other partners or nowhere: every
    // point without one starts from the facing point of its own row, if any.
    auto hintSameRows = [](TProfilePoints& aOwn, const TProfilePoints& aFacing) {
        const int32_t n = static_cast<int32_t>(aFacing.Y.size());
        const int32_t rows = static_cast<int32_t>(aFacing.FirstAtRow.size());
        for (size_t i = 0; i < aOwn.Y.size(); ++i) {
            const int32_t y = aOwn.Y[i];
            if (aOwn.Hint[i] >= 0 || y < 0 || y >= rows) continue;
            const int32_t k = aFacing.FirstAtRow[static_cast<size_t>(y)];
            if (k < n && aFacing.Y[static_cast<size_t>(k)] == y) aOwn.Hint[i] = k;
        }
    };
    hintSameRows(*right.fPointsLeft, *left.fPointsRight);
    hintSameRows(*left.fPointsRight, *right.fPointsLeft);
    return left.CalculateOpticalDistance(right, aScaleFactor, 0, 0, aFaultFactor1, 0);
}

} // namespace vellumite
