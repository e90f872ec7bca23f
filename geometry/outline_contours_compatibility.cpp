// Compatibility of two contours for interpolation: point structure, edge angles, and the
// start point and direction of the second contour that fit the first best.

#include <cmath>
#include <optional>

#include "geometry/outline_contours.h"

namespace vellumite {

namespace {

// The position of p inside the box, each axis 0 .. 1 (y from the bottom); 0 on an axis
// of zero extent.
TCoordinatePoint Normalised(const TDoubleRect& b, const TCoordinatePoint& p) {
    const double w = b.Right - b.Left, h = b.Bottom - b.Top;
    return {w == 0 ? 0 : (p.X - b.Left) / w, h == 0 ? 0 : (b.Bottom - p.Y) / h};
}

} // namespace

// Compares the edge arriving at point i in one contour with the edge arriving at point i in the
// other, so the two must already agree in start and direction. An edge of zero length has no
// angle, and its pair is skipped. Two empty contours give false, because 0 > 0 fails at the end.
bool TContour::CompatibleAngles(const TContour& aContour) const {
    const int32_t n = Count();
    if (n != aContour.Count()) return false;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TCoordinatePoint& p = RealPoint(i - 1).Coordinate;
        const TCoordinatePoint& q = aContour.RealPoint(i - 1).Coordinate;
        const TCoordinatePoint& a = fItems[i].Coordinate;
        const TCoordinatePoint& b = aContour[i].Coordinate;
        if (p.IsEqual(a) || q.IsEqual(b)) continue;
        double e = std::fabs(PointAngleDegrees(p, a) - PointAngleDegrees(q, b));
        // Folds the difference to the short way round: 340 degrees becomes 20.
        if (e > 180) e = 360 - e;
        if (std::fabs(e - 90) < 15) ++count;
    }
    // Roughly perpendicular pairs must stay below a sixth of the points: 12 points tolerate one, 6
    // points tolerate none.
    return n / 6.0 > count;
}

// Adds up how far the mapped pairs differ once each point is measured from its reference, so
// moving a contour together with its reference leaves the sum unchanged. StartIndex and
// SameDirection supply the mapping. Empty or unequal contours give -1, which a sum of distances
// cannot reach.
double TComparedContours::DistanceSum(const TContour& aContour1, const TContour& aContour2,
                                      const TCoordinatePoint& aReference1, const TCoordinatePoint& aReference2) const {
    const int32_t n = aContour1.Count();
    if (n == 0 || n != aContour2.Count()) return -1;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TCoordinatePoint& a = aContour1[i].Coordinate;
        const TCoordinatePoint& b = aContour2.RealPoint(SameDirection ? StartIndex + i : StartIndex - i).Coordinate;
        sum += std::hypot((aReference1.X - a.X) - (aReference2.X - b.X), (aReference1.Y - a.Y) - (aReference2.Y - b.Y));
    }
    return sum;
}

TComparedContours TContour::CompareEx(const TContour& aContour) const {
    TComparedContours result;
    result.Valid = false;
    const int32_t n = Count();
    if (n == 0 || n != aContour.Count()) return result;
    const TCoordinatePoint c1 = CalcCenter(), c2 = aContour.CalcCenter();
    const TDoubleRect b1 = CalculateVisualBoundingBox(), b2 = aContour.CalculateVisualBoundingBox();
    // Besides rejecting flat contours, this keeps the extents that Normalised divides by away from
    // zero.
    if (b1.Right - b1.Left < 1.5 || b1.Bottom - b1.Top < 1.5 || b2.Right - b2.Left < 1.5 || b2.Bottom - b2.Top < 1.5)
        return result;
    // Distance of two points, each taken relative to its contour's centre.
    auto relative = [&](const TCoordinatePoint& p, const TCoordinatePoint& q) {
        return std::hypot((c1.X - p.X) - (c2.X - q.X), (c1.Y - p.Y) - (c2.Y - q.Y));
    };
    auto trial = [&](int32_t s, bool forward) {
        TComparedContours r;
        r.Init();
        r.SameDirection = forward;
        r.StartIndex = s;
        auto mapped = [&](int32_t i) -> const TTrueTypePoint& { return aContour.RealPoint(forward ? s + i : s - i); };
        // Index -1 is the predecessor in walking order, so in reverse mapped(-1) is point s + 1 of
        // the second contour.
        const TTrueTypePoint* previousA = &RealPoint(-1);
        const TTrueTypePoint* previousB = &mapped(-1);
        for (int32_t i = 0; i < n; ++i) {
            const TTrueTypePoint& a = fItems[i];
            const TTrueTypePoint& b = mapped(i);
            if (a.OnCurve != b.OnCurve) {
                r.Valid = false;
                return r;
            }
            // A pair's distance weighs more the further its places in the two boxes differ: the
            // same place weighs 1, opposite corners about 2.41.
            const double m = PointDistance(Normalised(b1, a.Coordinate), Normalised(b2, b.Coordinate));
            r.Score += relative(TIntersecting::PointBetween(previousA->Coordinate, a.Coordinate),
                                TIntersecting::PointBetween(previousB->Coordinate, b.Coordinate)) +
                       (m + 1) * relative(a.Coordinate, b.Coordinate);
            previousA = &a;
            previousB = &b;
        }
        return r;
    };
    // With fewer than three diverse points the forward match from start 0 is taken without a
    // search, provided the on-curve flags agree.
    if (DiverseCount() < 3 || aContour.DiverseCount() < 3) {
        const TComparedContours r = trial(0, true);
        if (r.Valid) return r;
    }
    std::optional<TComparedContours> forward, reverse;
    for (int32_t s = 0; s < n; ++s) {
        for (const bool direction : {true, false}) {
            const TComparedContours r = trial(s, direction);
            if (!r.Valid) continue;
            std::optional<TComparedContours>& best = direction ? forward : reverse;
            // A later start must win by more than 1e-7, so among equal scores the lowest start
            // index stays.
            if (!best || best->Score - r.Score > 1e-7) best = r;
        }
    }
    if (forward && !reverse) return *forward;
    if (reverse && !forward) return *reverse;
    if (!forward) return result;
    if (forward->Score <= reverse->Score + 1e-7 || IsTiny() || aContour.IsTiny()) return *forward;
    const TContourDirection d1 = ContourDirectionSure(), d2 = aContour.ContourDirectionSure();
    // Reverse scored better here, yet two contours that surely turn the same way keep the forward
    // match. An undetermined direction on both sides does not count as agreement.
    if (d1 == d2 && (d1 == cdClockwise || d1 == cdCounterClockwise)) return *forward;
    return *reverse;
}

} // namespace vellumite
