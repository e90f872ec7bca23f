#pragma once
// The curve questions the boolean-operation engine asks of segments beyond the crossing
// search: the parameter of a point on a curve, and whether a point lies on a segment.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/coordinate_list.h"
#include "geometry/outline_contours.h"

namespace vellumite {

// Point-lookup cells of 1e-6 units: two points equal within 1e-7 lie in the same cell or
// in neighbouring ones. aOffset shifts the grid by a part of a cell: with 0.5 the cells
// are centred on whole units and their simple fractions, where font points mostly lie.
constexpr double cMSICell = 1e-6;
inline int64_t MSICellOf(double v, double aOffset = 0) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::floor(std::clamp(v / cMSICell + aOffset, -4e18, 4e18)));
}
inline uint64_t MSICellKey(int64_t x, int64_t y) {
    return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ (static_cast<uint64_t>(y) + 0x632BE59BD9B4E019ULL);
}
// The bucket of a cell key: mixed so that the low bits vary too (whole-unit coordinates
// give keys whose low bits are all alike).
inline size_t MSICellBucket(uint64_t aKey, size_t aMask) {
    aKey ^= aKey >> 33;
    aKey *= 0xFF51AFD7ED558CCDULL;
    aKey ^= aKey >> 33;
    return static_cast<size_t>(aKey) & aMask;
}
// Calls aProbe(x, y) for every cell within 1e-7 of aPoint (usually one); true when there
// was more than one.
template <class F>
bool MSIProbeCells(const TCoordinatePoint& aPoint, F&& aProbe, double aOffset = 0) {
    // Well inside a cell (the usual case) a point equal to this one lies in the same cell.
    const double fx = aPoint.X / cMSICell + aOffset, fy = aPoint.Y / cMSICell + aOffset;
    if (std::fabs(fx) < 1e15 && std::fabs(fy) < 1e15) {
        const double cx = std::floor(fx), cy = std::floor(fy);
        if (fx - cx > 0.25 && cx + 1 - fx > 0.25 && fy - cy > 0.25 && cy + 1 - fy > 0.25) {
            aProbe(static_cast<int64_t>(cx), static_cast<int64_t>(cy));
            return false;
        }
    }
    const int64_t x0 = MSICellOf(aPoint.X - 1e-7, aOffset), x1 = MSICellOf(aPoint.X + 1e-7, aOffset);
    const int64_t y0 = MSICellOf(aPoint.Y - 1e-7, aOffset), y1 = MSICellOf(aPoint.Y + 1e-7, aOffset);
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y) aProbe(x, y);
    return x0 != x1 || y0 != y1;
}

// The parameter in [aFrom, aTo] of the point of a quadratic or cubic segment nearest
// aPoint (golden-section search; the distance must have one minimum in the range).
double MSINearestCurveParameter(TSegmentType aType, const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4,
                                const TCoordinatePoint& aPoint, double aFrom, double aTo);

// The distance under which a point counts as on an outline when no margin is given.
constexpr double cMSIOnOutlineTolerance = 1e-6;
// True when the point lies on the segment (of the given kind and points) within aMargin.
bool MSIPointOnSegment(TSegmentType aType, const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                       const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4, const TCoordinatePoint& aPoint,
                       double aMargin);

} // namespace vellumite
