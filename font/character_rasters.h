#pragma once
// Glyph rasters for optical spacing. A glyph is drawn, filled and anti-aliased on
// white, into a bitmap of a fixed height with the left edge of its ink box at pixel
// column 1 and its baseline at three quarters of the height from the top. Every pixel
// row keeps its leftmost and rightmost ink pixel (lightness below 200): the glyph's
// left and right profiles. Two rasters side by side are judged by how these profiles
// face each other: a gap measure weighs the distances from each profile point to the
// nearest point of the facing profile, and a bisection finds the distance between the
// two ink boxes at which that measure meets a target.

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "platform/bitmap32.h"

namespace vellumite {

class TBaseLayer;
class TFontContainer;

// The nearest point of the facing profile found for one profile point.
struct TCloseByInfo {
    bool Found = false;
    TPoint Coordinate{};
    double Distance = 0;  // pixels
    double Angle = 0;     // never set
};

// One profile point: the pixel column X and row Y of a row's first or last ink pixel.
class TEdgeInfo {
public:
    TEdgeInfo() = default;
    explicit TEdgeInfo(const TPoint& aCoordinate) : Coordinate(aCoordinate) {}
    virtual ~TEdgeInfo() = default;

    TPoint Coordinate{};
    TCloseByInfo CloseBy;

    // Forgets the nearest point.
    void Reset() { CloseBy.Found = false; }
    // Keeps aOther as the nearest point when none is kept yet or aDistance is strictly
    // smaller than the kept distance.
    void ProcessMatch(const TEdgeInfo& aOther, double aDistance);
    // A nearest point is kept and aMinDist <= its distance < aMaxDist.
    bool FoundBetween(double aMinDist, double aMaxDist) const;
};

// A profile: one point per row with ink, rows from the top; owns its points.
class TSideCoordinateList {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TEdgeInfo& Items(int32_t aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
    TEdgeInfo& operator[](int32_t aIndex) const { return Items(aIndex); }
    void Add(const TPoint& aCoordinate) { fItems.push_back(std::make_unique<TEdgeInfo>(aCoordinate)); }
    void Clear() { fItems.clear(); }
    // Resets every point.
    void Reset();

private:
    std::vector<std::unique_ptr<TEdgeInfo>> fItems;
};

// The result of a distance search. Counter and IterationCount are not filled.
struct TPairMetrics {
    bool Found = false;
    int32_t KernValue = 0;  // font units
    int32_t Counter = 0;
    int32_t IterationCount = 0;
};

// One gap measurement of a left and a right raster at a placement offset.
struct TOpticalGap {
    bool Found = false;      // some profile point lies near the closest pair
    double BandMean = 0;     // the weighted mean distance of the band near the closest pair
    int32_t NearCount = 0;   // profile points within 18 pixels of the closest distance
    double MinDistance = 0;  // the closest distance of any two facing points (1234567 when none)
};

class TCharacterRaster : public TObjectEx {
public:
    // Lightness below which a pixel is ink.
    static constexpr int32_t kInkLightness = 200;
    // The widest raster drawn, in pixels, and the width of the raster of glyph index -1.
    static constexpr int32_t kMaxRasterWidth = 2001;
    static constexpr int32_t kNoGlyphRasterWidth = 100;

    TCharacterRaster(int32_t aGlyphIndex, int32_t aUnitsPerEm);
    ~TCharacterRaster() override;
    TCharacterRaster(const TCharacterRaster&) = delete;
    TCharacterRaster& operator=(const TCharacterRaster&) = delete;

    int32_t GlyphIndex() const { return fGlyphIndex; }
    int32_t UnitsPerEm() const { return fUnitsPerEm; }
    int32_t ActualHeight() const { return fActualHeight; }
    // The width of the glyph's ink box in font units.
    double OutlineWidth() const { return fOutlineWidth; }
    // 0, or a value from 0.99 to 1: how closely every row's ink midpoint lies on one column.
    double Symmetric() const { return fSymmetric; }
    // The profiles; each point keeps its nearest point of the facing profile at the
    // last measurement of this raster on that side.
    const TSideCoordinateList& SideCoordinatesLeft() const;
    const TSideCoordinateList& SideCoordinatesRight() const;

    // The raster width in pixels for an ink box aOutlineWidth font units wide at
    // aScaleFactor pixels per font unit: min(max(round(w s) + 2, 3), 2000) + 1.
    static int32_t RasterWidth(double aOutlineWidth, double aScaleFactor);

    // Draws the glyph at aLayer (an interpolated instance where the glyph has no layer
    // of its own) into aBitmap, aHeight pixels high, at aScaleFactor pixels per font
    // unit, then builds the profiles from it. The bitmap keeps the drawing.
    void PrepareOutline(TFontContainer& aFontContainer, TBaseLayer* aLayer, TBitmap32& aBitmap, int32_t aHeight,
                        double aScaleFactor);
    // Takes the bitmap's height, extracts both profiles and scores the symmetry.
    void Build(const TBitmap32& aBitmap);
    // Empties the lists of extremes.
    void Clear();

    // The gap measure of this raster on the left and aChar on the right, aChar's ink
    // box moved aOffset pixels right of where it would touch this one's.
    TOpticalGap MeasureOpticalGap(TCharacterRaster& aChar, double aScaleFactor, double aOffset);
    // The distance between the two ink boxes, in font units, at which the gap measure
    // of this raster and aChar on its right meets aFaultFactor1 (pixels). aDistance,
    // aMargin and aFaultFactor2 take no part.
    TPairMetrics CalculateOpticalDistance(TCharacterRaster& aChar, double aScaleFactor, double aDistance,
                                          double aMargin, double aFaultFactor1, double aFaultFactor2);
    // The same measurement on copies of the two facing profiles: neither raster
    // changes, so several threads may measure pairs of the same rasters at once. The
    // result equals CalculateOpticalDistance's: the searches' starting points speed
    // them up but never change what they find.
    TPairMetrics CalculateOpticalDistanceApart(const TCharacterRaster& aChar, double aScaleFactor,
                                               double aFaultFactor1) const;

private:
    // A profile's columns and rows in arrays, rows ascending, for the measurements,
    // with the column range of every block of kBlockSize points and of all blocks up
    // to (head) and from (tail) each one, so that the nearest-point search can pass
    // over blocks that cannot hold a nearer point and stop where no farther block can
    // hold one. Hint keeps, for every point, the index of the facing profile's point
    // last found nearest: the next search starts from it.
    static constexpr int32_t kBlockSize = 8;
    struct TProfilePoints {
        std::vector<int32_t> X;
        std::vector<int32_t> Y;
        std::vector<int32_t> BlockMinX;
        std::vector<int32_t> BlockMaxX;
        std::vector<int32_t> HeadMinX;
        std::vector<int32_t> HeadMaxX;
        std::vector<int32_t> TailMinX;
        std::vector<int32_t> TailMaxX;
        std::vector<int32_t> Hint;
        // For every row from 0 to one past the last point's, the first point at or
        // below it.
        std::vector<int32_t> FirstAtRow;
        void Add(const TPoint& aPoint);
        // Fills the head and tail ranges and the row index once every point is added.
        void Complete();
    };
    // The nearest facing point found for one profile point: its index (-1: none
    // nearer than the search's limit) and its distance in pixels.
    struct TNearest {
        int32_t Index = -1;
        double Distance = 0;
    };
    // The pair of facing points closest to each other at the last measurement: the
    // left profile's point (of the raster on the right) and the right profile's one.
    struct TClosestPair {
        int32_t Left = -1;
        int32_t Right = -1;
    };
    // The last measurement of a profile, kept until someone looks at the profile's
    // nearest points: the facing profile's points, the left raster's scaled width and
    // the offset. No facing points: nothing is pending.
    struct TPendingNearest {
        std::shared_ptr<TProfilePoints> Facing;
        double Width = 0;
        double Offset = 0;
    };
    static void MatchNearest(TProfilePoints& aOwnPoints, const TProfilePoints& aOtherPoints, bool aOwnIsLeft,
                             double aWidth, double aOffset, double aLimit, std::vector<TNearest>& aNearest);
    template <bool OwnIsLeft>
    static void MatchNearestOn(TProfilePoints& aOwnPoints, const TProfilePoints& aOtherPoints, double aWidth,
                               double aOffset, double aLimit, std::vector<TNearest>& aNearest);
    // Gives every point of aList its nearest point of a pending measurement.
    static void KeepNearest(TSideCoordinateList& aList, TProfilePoints& aOwnPoints, bool aOwnIsLeft,
                            TPendingNearest& aPending);
    // One gap measurement. Only the points that can lie in the measured band are
    // searched: with a closest pair from an earlier offset (aClosest), or else the
    // pairs left as hints, the search is bounded. aClosest is the closest pair
    // afterwards.
    TOpticalGap MeasureGap(TCharacterRaster& aChar, double aScaleFactor, double aOffset, TClosestPair& aClosest);
    void CalculateSymmetry();

    int32_t fGlyphIndex;
    int32_t fUnitsPerEm;
    int32_t fRasterWidth = 0;
    int32_t fActualHeight = 0;
    double fOutlineWidth = 0;
    double fSymmetric = 0;
    // Filled with their nearest points when looked at.
    mutable TSideCoordinateList fSideCoordinatesLeft;
    mutable TSideCoordinateList fSideCoordinatesRight;
    // Shared with the pending measurements of the rasters they were measured with.
    std::shared_ptr<TProfilePoints> fPointsLeft;
    std::shared_ptr<TProfilePoints> fPointsRight;
    mutable TPendingNearest fPendingLeft;
    mutable TPendingNearest fPendingRight;
    // The nearest points of the last measurement with this raster on the left.
    std::vector<TNearest> fNearestLeft;
    std::vector<TNearest> fNearestRight;
    // Declared for extremes that nothing fills; Clear empties them.
    std::vector<TPoint> fExtremesLeft;
    std::vector<TPoint> fExtremesRight;
};

} // namespace vellumite
