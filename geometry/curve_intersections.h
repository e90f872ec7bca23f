#pragma once
// TIntersecting: the stateless toolbox of curve mathematics under the contour code:
// tolerance tests, distances, boxes, flatness, subdivision, curve extremes, nearest
// points, the cubic solver, the crossing of two infinite lines, curve/circle meetings
// and the small predicates of outline clean-up. Every operation is static.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "geometry/bezier_curves.h"

namespace vellumite {

class TTrueTypePoint;
class TCoordinateList;

enum class TSegmentType : uint8_t { stUndefined, stPoint, stLine, stQuadratic, stCubic };
using enum TSegmentType;

// dx^2 + dy^2 of two integer points, exact for any 32-bit coordinates.
inline unsigned __int128 SquaredDistance(const TPoint& a, const TPoint& b) {
    const uint64_t dx = static_cast<uint64_t>(a.X > b.X ? int64_t(a.X) - b.X : int64_t(b.X) - a.X);
    const uint64_t dy = static_cast<uint64_t>(a.Y > b.Y ? int64_t(a.Y) - b.Y : int64_t(b.Y) - a.Y);
    return static_cast<unsigned __int128>(dx) * dx + static_cast<unsigned __int128>(dy) * dy;
}

struct TNearestPointOnLineResult {
    bool Found = false;
    TCoordinatePoint PointOnCurve;
    double Distance = 0;
};

struct TNearestPointOnBezierQuadraticResult {
    bool Found = false;
    TCoordinatePoint PointOnCurve;
    double TPossible = 0;  // curve parameter
    double Distance = 0;
};

struct TNearestPointOnBezierCubicResult {
    bool Found = false;
    TCoordinatePoint PointOnCurve;
    double T = 0;  // curve parameter
    double Distance = 0;
};

// Result of a curve/circle search: up to four meetings, the first NumberOfMatches valid.
struct TIntersectingData {
    struct TMatch {
        double T = 0;          // curve parameter
        double Deviation = 0;  // | distance to the centre - radius |
        TCoordinatePoint Point;
    };
    int32_t NumberOfMatches = 0;
    std::array<TMatch, 4> Match{};
};

// One hit of a line with a curve; CrossT is the curve parameter.
struct TIntersectingMatchLineBezier {
    TCoordinatePoint CrossPoint;
    double CrossT = 0;
    // Parameters within 0.01 and points within 0.01 per axis.
    bool IsEqual(const TIntersectingMatchLineBezier& aOther) const;
};

// One hit of two curves; Score = CrossT1 x CrossT2.
struct TIntersectingMatchBeziers {
    TCoordinatePoint CrossPoint;
    double CrossT1 = 0;
    double CrossT2 = 0;
    double Score = 0;
    bool IsEqual(const TIntersectingMatchBeziers& aOther) const;
};

// Collector of a line/curve search: at most three matches, kept sorted by CrossT.
class TIntersectingLineBezier {
public:
    std::vector<TIntersectingMatchLineBezier> Match;

    void AddMatch(double aCrossT, const TCoordinatePoint& aCrossPoint);
    bool Exists(double aCrossT, const TCoordinatePoint& aCrossPoint) const;
    // Deletes every match at a listed point (SamePointEx); a null list excludes nothing.
    void Exclude(const TCoordinateList* aExcludes);
    // With aOnlyHeadOrTail only hits at the curve's ends stay; hits closer than 0.5
    // to each other are merged.
    void Consolidate(bool aOnlyHeadOrTail);
    bool FoundIt() const { return !Match.empty(); }
};

// Collector of a curve/curve search.
class TIntersectingBeziers {
public:
    std::vector<TIntersectingMatchBeziers> Match;

    void AddMatch(double aCrossT1, double aCrossT2, const TCoordinatePoint& aCrossPoint);
    bool Exists(double aCrossT1, double aCrossT2, const TCoordinatePoint& aCrossPoint) const;
    void Exclude(const TCoordinateList* aExcludes);
    void Consolidate(bool aOnlyHeadOrTail);
    bool FoundIt() const { return !Match.empty(); }
};

// The distance of points to the infinite line through two points, measured as
// TIntersecting::DistancePointToLine measures it, with what depends on the line alone
// worked out once, for the many points of one line.
class TLineDistance {
public:
    explicit TLineDistance(const TLineDouble& aLine)
        : fX(aLine.Point1.X), fUpright(std::fabs(aLine.Point1.X - aLine.Point2.X) <= 1e-8) {
        if (fUpright) return;  // within 1e-8 of upright: the horizontal distance
        fSlope = (aLine.Point2.Y - aLine.Point1.Y) / (aLine.Point2.X - aLine.Point1.X);
        fIntercept = aLine.Point1.Y - fSlope * aLine.Point1.X;
        fRoot = std::sqrt(fSlope * fSlope + 1);
    }
    double operator()(const TCoordinatePoint& aPoint) const {
        return fUpright ? std::fabs(aPoint.X - fX) : std::fabs(fSlope * aPoint.X - aPoint.Y + fIntercept) / fRoot;
    }

private:
    double fX;
    bool fUpright;
    double fSlope = 0, fIntercept = 0, fRoot = 1;
};

class TIntersecting {
public:
    TIntersecting() = delete;

    // Equality and rounding.
    static bool SameValueEx(double aValue1, double aValue2);                                   // within 0.001
    static bool SamePoint(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2, double aMargin);  // strict
    static bool SamePointEx(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);  // margin 0.001
    static bool SamePointIntersecting(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);  // 1e-7
    static bool SameRoundedValue(double aValue1, double aValue2);
    static bool SameRoundedPoint(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
    static bool SameAngle(double aDeg1, double aDeg2);
    static bool ValueBetween(double aValue, double aMin, double aMax, bool aIncludeMinAndMax);
    static TCoordinatePoint RoundPoint(const TCoordinatePoint& aPoint);

    // Points and distances.
    static double DistanceBetweenPoints(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
    // Integer points; the differences and their squares are formed in 64 bits and more,
    // so no coordinate pair overflows.
    static double DistanceBetweenPoints(const TPoint& aPoint1, const TPoint& aPoint2);
    static double MaxHorVerDistanceBetweenPoints(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
    static TCoordinatePoint PointBetween(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
    static TCoordinatePoint PointBetweenEx(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                           double aT);
    static TCoordinatePoint PointExtended(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
    static double LineLength(const TLineDouble& TheLine);
    // Distance to the infinite line through the two points.
    static double DistancePointToLine(const TCoordinatePoint& ThePoint, const TLineDouble& TheLine);
    static double DistancePointToLine(const TCoordinatePoint& ThePoint, const TCoordinatePoint& aLinePoint1,
                                      const TCoordinatePoint& aLinePoint2);
    static double DistancePointToLine(const TCoordinatePoint& aLinePoint, double aLineAngle,
                                      const TCoordinatePoint& aPoint);
    // Distance to the segment.
    static double DistancePointToLineEx(const TCoordinatePoint& aPoint, const TLineDouble& aLine);
    static TCoordinatePoint ClosestPointOnLine(const TCoordinatePoint& aLinePoint, double aLineAngle,
                                               const TCoordinatePoint& aPoint);
    static TCoordinatePoint ClosestPointOnLine(const TLineDouble& aLine, const TCoordinatePoint& aPoint);

    // Boxes.
    static TDoubleRect MakeBoundingBox(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
    static TDoubleRect MakeBoundingBoxFromSinglePoint(const TCoordinatePoint& aPoint);
    static TDoubleRect MergeBoundingBoxes(const TDoubleRect& aBB1, const TDoubleRect& aBB2);
    static TDoubleRect MergeBoundingBoxAndPoint(const TDoubleRect& aBB, const TCoordinatePoint& aPoint);
    static TDoubleRect BoundingBoxAddMargin(const TDoubleRect& aRect, double aMargin);
    static TCoordinatePoint ForcePointInBoundingBox(const TDoubleRect& aBB, const TCoordinatePoint& aPoint);
    static TDoubleRect BezierGlyfBoundingBox(const TBezierQuadratic& TheBezier);
    static TDoubleRect BezierCubicGlyfBoundingBox(const TBezierCubic& TheBezier);
    static TDoubleRect MakeBoundingBoxFromQuadratic(const TBezierQuadratic& aBezier);
    static TDoubleRect MakeBoundingBoxFromCubic(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                                const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4);
    static bool PointInRect(const TDoubleRect& TheRect, const TCoordinatePoint& ThePoint);
    static bool PointInRectMargin(const TDoubleRect& TheRect, const TCoordinatePoint& ThePoint, double Margin);
    static bool PointOnBoundingRect(const TDoubleRect& aRect, const TCoordinatePoint& aPoint, double aMargin);
    static bool SegmentInRect(const TLineDouble& aLine, const TDoubleRect& aRect, TLineDouble& aSegment);
    static TLineDouble GetDiagonalGuidelineSegment(const TDoubleRect& vRect, const TLineDouble& TheLineD);
    // False only when one box lies entirely beside, above or below the other.
    static bool OverlappingBoundingBoxesReal(const TDoubleRect& aBB1, const TDoubleRect& aBB2);

    // Curves.
    static void SubDivideBezier(const TBezierQuadratic& TheBezier, TBezierQuadratic& TheBezierLeft,
                                TBezierQuadratic& TheBezierRight);
    static void SubDivideBezierCubic(const TBezierCubic& TheBezier, TBezierCubic& TheBezierLeft,
                                     TBezierCubic& TheBezierRight);
    static bool Flat(const TBezierQuadratic& TheBezier, double aTDiff);
    static bool FlatCubic(const TBezierCubic& TheBezierCubic, double aTDiff);
    static void CalcExtremesQuadratic(TExtremes& vExtremes, const TBezierQuadratic& aBezier);
    static void CalcExtremesCubic(TExtremes& vExtremes, const TCoordinatePoint& aPoint1,
                                  const TCoordinatePoint& aPoint2, const TCoordinatePoint& aPoint3,
                                  const TCoordinatePoint& aPoint4);
    static bool IsInflection(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                             const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4,
                             const TCoordinatePoint& aPoint5);
    static bool IsLocalTopOrBottomLL(const TLineDouble& line1, const TLineDouble& line2,
                                     const TCoordinatePoint& TheCrossPoint);
    static bool IsRedundantOnBetweenOffs(const TTrueTypePoint& aPoint1, const TTrueTypePoint& aPoint2,
                                         const TTrueTypePoint& aPoint3, const TTrueTypePoint& aPoint4,
                                         const TTrueTypePoint& aPoint5);
    // Real roots of a t^3 + b t^2 + c t + d = 0 into aSolutions (cleared first).
    static bool SolveCubic(double a, double b, double c, double d, TSolutions& aSolutions);

    // Nearest points. Each search starts from the given record and returns it or a
    // better hit.
    static TNearestPointOnLineResult FindNearestPointOnLine(const TLineDouble& TheLineDouble,
                                                            const TCoordinatePoint& aPoint, double aMargin,
                                                            const TNearestPointOnLineResult& aStart);
    static TNearestPointOnBezierQuadraticResult FindNearestPointOnBezierMargin(
        const TBezierQuadratic& TheBezier, const TCoordinatePoint& aPoint, double TStart, double TEnd,
        double aMargin, const TNearestPointOnBezierQuadraticResult& aStart);
    static TNearestPointOnBezierQuadraticResult FindNearestPointOnBezier(
        const TBezierQuadratic& TheBezier, const TCoordinatePoint& aPoint, double TStart, double TEnd,
        const TNearestPointOnBezierQuadraticResult& aStart);
    static TNearestPointOnBezierCubicResult FindNearestPointOnBezierCubicMargin(
        const TBezierCubic& TheBezier, const TCoordinatePoint& aPoint, double TStart, double TEnd, double aMargin,
        const TNearestPointOnBezierCubicResult& aStart);
    static TNearestPointOnBezierCubicResult FindNearestPointOnBezierCubic(
        const TBezierCubic& TheBezier, const TCoordinatePoint& aPoint, double TStart, double TEnd,
        const TNearestPointOnBezierCubicResult& aStart);

    // The crossing of two infinite lines; false for parallel lines (then the result
    // is SameLine, with the cross point at line2's first point).
    static bool IntersectingFullLines(const TLineDouble& line1, const TLineDouble& line2,
                                      TCoordinatePoint& TheCrossPoint);
    static bool IntersectingFullLines(const TLineDouble& line1, const TLineDouble& line2,
                                      TCoordinatePoint& TheCrossPoint, bool& SameLine);

    // The crossing of two segments, honouring the exclusion list (points equal within
    // 1e-7 are excluded); collinear overlapping segments give an end of their common part.
    static bool IntersectingLines(const TLineDouble& aLine1, const TLineDouble& aLine2,
                                  const TCoordinateList* aExcludes, TCoordinatePoint& aCrossPoint);

    // Curve searches: the hits go to the collector, leaving out excluded points.
    // aIntersectingPoints is accepted and not used. Non-finite coordinates give no hit;
    // the subdivision is bounded in depth and in the number of pieces it visits.
    static void IntersectingBezierWithDoubleLine(const TBezierQuadratic& aBezier, const TLineDouble& aLine,
                                                 const TCoordinateList* aExcludes,
                                                 TCoordinateList* aIntersectingPoints,
                                                 TIntersectingLineBezier& aIntersectingLineBezier);
    static void IntersectingBezierCubicWithDoubleLine(const TBezierCubic& aBezier, const TLineDouble& aLine,
                                                      const TCoordinateList* aExcludes,
                                                      TCoordinateList* aIntersectingPoints,
                                                      TIntersectingLineBezier& aIntersectingLineBezier);
    static void IntersectingBeziers(const TBezierQuadratic& aBezier1, const TBezierQuadratic& aBezier2,
                                    const TCoordinateList* aExcludes, TCoordinateList* aIntersectingPoints,
                                    TIntersectingBeziers& aIntersectingBeziers);
    static void IntersectingBeziersCubic(const TBezierCubic& aBezier1, const TBezierCubic& aBezier2,
                                         const TCoordinateList* aExcludes, TCoordinateList* aIntersectingPoints,
                                         TIntersectingBeziers& aIntersectingBeziers);
    static void IntersectingBezierQuadraticCubic(const TBezierQuadratic& aBezier1, const TBezierCubic& aBezier2,
                                                 const TCoordinateList* aExcludes,
                                                 TCoordinateList* aIntersectingPoints,
                                                 TIntersectingBeziers& aIntersectingBeziers);

    // The crossings of two outline segments of any kinds (lines, quadratics, cubics),
    // leaving out excluded points: CrossT1 on aSegment1, CrossT2 on aSegment2, 0 on a
    // line; a line/curve pair keeps the curve's order of hits. Two curves are searched
    // from the second segment's side, a quadratic always before a cubic. Segments that
    // are not at least lines give nothing. A Segment has SegmentType, ToLine,
    // ToBezierRecQuadratic and ToBezierRecCubic.
    template <typename Segment>
    static std::vector<TIntersectingMatchBeziers> IntersectingSegments(const Segment& aSegment1,
                                                                       const Segment& aSegment2,
                                                                       const TCoordinateList* aExcludes);
    // The two paths through the common point aHit of two segments only touch there (see
    // TouchingCrossAreas); never where aHit lies inside a curve. A Segment has the
    // segment walk of the contour classes (PointIsFirst, GetPrevSegment, ...).
    template <typename Segment>
    static bool SegmentsTouchAt(const TCoordinatePoint& aHit, const Segment& aSegment1, const Segment& aSegment2);
    // The points just before and after aHit on the outline of the segment; false when
    // aHit lies inside a curve.
    template <typename Segment>
    static bool CrossAreaAt(const TCoordinatePoint& aHit, const Segment& s, TCrossArea& aArea);

    // Box pre-tests of the curve searches (control-point boxes grown by a small margin).
    static bool OverlappingBoundingBoxes(const TBezierQuadratic& TheBezier1, const TBezierQuadratic& TheBezier2);
    static bool OverlappingBoundingBoxesCubic(const TBezierCubic& TheBezier1, const TBezierCubic& TheBezier2);
    static bool OverlappingBoundingBoxesQuadraticCubic(const TBezierQuadratic& TheBezier1,
                                                       const TBezierCubic& TheBezier2);
    static bool OverlappingBoundingBoxAndLine(const TBezierQuadratic& TheBezier, const TLineDouble& TheLineDouble);
    static bool OverlappingBoundingBoxBezierCubicAndLine(const TBezierCubic& TheBezier,
                                                         const TLineDouble& TheLineDouble);
    // True when the second area's two directions lie both inside or both outside the
    // angle of the first area's directions: the outlines touch without crossing.
    static bool TouchingCrossAreas(const TCrossArea& aArea1, const TCrossArea& aArea2);

    // Curve points near the circle (deviation below 3), up to four, ordered by the
    // first two parameters.
    static TIntersectingData IntersectingBezierWithCircle(const TBezierQuadratic& TheBezier,
                                                          const TCoordinatePoint& aCircleMid, double aCircleRadius);
    static TIntersectingData IntersectingBezierCubicWithCircle(const TBezierCubic& TheBezier,
                                                               const TCoordinatePoint& aCircleMid,
                                                               double aCircleRadius);
};

// --- the small helpers of the innermost loops, inline ---

inline TDoubleRect TIntersecting::MakeBoundingBoxFromSinglePoint(const TCoordinatePoint& aPoint) {
    return {aPoint.X, aPoint.Y, aPoint.X, aPoint.Y};
}

inline TDoubleRect TIntersecting::MergeBoundingBoxAndPoint(const TDoubleRect& aBB, const TCoordinatePoint& aPoint) {
    return {std::min(aBB.Left, aPoint.X), std::min(aBB.Top, aPoint.Y), std::max(aBB.Right, aPoint.X),
            std::max(aBB.Bottom, aPoint.Y)};
}

inline TDoubleRect TIntersecting::MakeBoundingBox(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2) {
    return MergeBoundingBoxAndPoint(MakeBoundingBoxFromSinglePoint(aPoint1), aPoint2);
}

inline TDoubleRect TIntersecting::BezierGlyfBoundingBox(const TBezierQuadratic& TheBezier) {
    return MergeBoundingBoxAndPoint(MakeBoundingBox(TheBezier.PointA, TheBezier.PointB), TheBezier.PointC);
}

inline TDoubleRect TIntersecting::BezierCubicGlyfBoundingBox(const TBezierCubic& TheBezier) {
    return MergeBoundingBoxAndPoint(
        MergeBoundingBoxAndPoint(MakeBoundingBox(TheBezier.PointA, TheBezier.PointB), TheBezier.PointC),
        TheBezier.PointD);
}

inline TDoubleRect TIntersecting::BoundingBoxAddMargin(const TDoubleRect& aRect, double aMargin) {
    return {aRect.Left - aMargin, aRect.Top - aMargin, aRect.Right + aMargin, aRect.Bottom + aMargin};
}

inline bool TIntersecting::OverlappingBoundingBoxesReal(const TDoubleRect& aBB1, const TDoubleRect& aBB2) {
    return !(aBB2.Left > aBB1.Right || aBB2.Right < aBB1.Left || aBB2.Top > aBB1.Bottom || aBB2.Bottom < aBB1.Top);
}

inline bool TIntersecting::PointInRect(const TDoubleRect& TheRect, const TCoordinatePoint& ThePoint) {
    return TheRect.Left <= ThePoint.X && ThePoint.X <= TheRect.Right && TheRect.Top <= ThePoint.Y &&
           ThePoint.Y <= TheRect.Bottom;
}

inline bool TIntersecting::PointInRectMargin(const TDoubleRect& TheRect, const TCoordinatePoint& ThePoint,
                                             double Margin) {
    const TDoubleRect r{std::min(TheRect.Left, TheRect.Right) - Margin, std::min(TheRect.Top, TheRect.Bottom) - Margin,
                        std::max(TheRect.Left, TheRect.Right) + Margin,
                        std::max(TheRect.Top, TheRect.Bottom) + Margin};
    return PointInRect(r, ThePoint);
}

inline double TIntersecting::DistancePointToLineEx(const TCoordinatePoint& aPoint, const TLineDouble& aLine) {
    const TCoordinatePoint& a = aLine.Point1;
    const TCoordinatePoint& b = aLine.Point2;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    if (SameValueE7(dx, 0) && SameValueE7(dy, 0)) return PointDistance(aPoint, a);
    const double g = ((aPoint.X - a.X) * dx + (aPoint.Y - a.Y) * dy) / (dx * dx + dy * dy);
    if (g <= 0) return PointDistance(aPoint, a);
    if (g >= 1) return PointDistance(aPoint, b);
    return PointDistance(aPoint, {a.X + g * dx, a.Y + g * dy});
}

inline void TIntersecting::SubDivideBezier(const TBezierQuadratic& TheBezier, TBezierQuadratic& TheBezierLeft,
                                           TBezierQuadratic& TheBezierRight) {
    const auto p = SplitQuadratic(TheBezier, 0.5);
    TheBezierLeft = {p[0], p[1], p[2]};
    TheBezierRight = {p[2], p[3], p[4]};
}

inline void TIntersecting::SubDivideBezierCubic(const TBezierCubic& TheBezier, TBezierCubic& TheBezierLeft,
                                                TBezierCubic& TheBezierRight) {
    const auto p = SplitCubic(TheBezier, 0.5);
    TheBezierLeft = {p[0], p[1], p[2], p[3]};
    TheBezierRight = {p[3], p[4], p[5], p[6]};
}

inline bool TIntersecting::Flat(const TBezierQuadratic& TheBezier, double aTDiff) {
    if (aTDiff > 0.01) return false;
    return DistancePointToLineEx(TheBezier.PointB, {TheBezier.PointA, TheBezier.PointC}) < 0.01;
}

inline bool TIntersecting::FlatCubic(const TBezierCubic& c, double aTDiff) {
    if (aTDiff > 0.01) return false;
    if (PointDistance(c.PointA, c.PointB) + PointDistance(c.PointB, c.PointC) + PointDistance(c.PointC, c.PointD) <
        0.01)
        return true;
    if (aTDiff > 0.0001) return false;
    const double s = std::fabs(c.PointA.X + c.PointC.X - 2 * c.PointB.X) +
                     std::fabs(c.PointB.X + c.PointD.X - 2 * c.PointC.X) +
                     std::fabs(c.PointA.Y + c.PointC.Y - 2 * c.PointB.Y) +
                     std::fabs(c.PointB.Y + c.PointD.Y - 2 * c.PointC.Y);
    return s < 0.05;
}

// --- template definitions ---

template <typename Segment>
std::vector<TIntersectingMatchBeziers> TIntersecting::IntersectingSegments(const Segment& aSegment1,
                                                                          const Segment& aSegment2,
                                                                          const TCoordinateList* aExcludes) {
    std::vector<TIntersectingMatchBeziers> result;
    const TSegmentType k1 = aSegment1.SegmentType, k2 = aSegment2.SegmentType;
    if (k1 < stLine || k1 > stCubic || k2 < stLine || k2 > stCubic) return result;
    if (k1 == stLine && k2 == stLine) {
        TCoordinatePoint cross;
        if (IntersectingLines(aSegment1.ToLine(), aSegment2.ToLine(), aExcludes, cross))
            result.push_back({cross, 0, 0, 0});
        return result;
    }
    if (k1 == stLine || k2 == stLine) {
        const Segment& curve = k1 == stLine ? aSegment2 : aSegment1;
        const TLineDouble line = (k1 == stLine ? aSegment1 : aSegment2).ToLine();
        TIntersectingLineBezier hits;
        if (curve.SegmentType == stQuadratic)
            IntersectingBezierWithDoubleLine(curve.ToBezierRecQuadratic(), line, aExcludes, nullptr, hits);
        else
            IntersectingBezierCubicWithDoubleLine(curve.ToBezierRecCubic(), line, aExcludes, nullptr, hits);
        for (const TIntersectingMatchLineBezier& m : hits.Match)
            result.push_back({m.CrossPoint, k1 == stLine ? 0 : m.CrossT, k1 == stLine ? m.CrossT : 0, 0});
        return result;
    }
    TIntersectingBeziers hits;
    bool secondFirst = true;  // the hits' first parameter is on aSegment2
    if (k1 == stQuadratic && k2 == stQuadratic) {
        IntersectingBeziers(aSegment2.ToBezierRecQuadratic(), aSegment1.ToBezierRecQuadratic(), aExcludes, nullptr,
                            hits);
    } else if (k1 == stCubic && k2 == stCubic) {
        IntersectingBeziersCubic(aSegment2.ToBezierRecCubic(), aSegment1.ToBezierRecCubic(), aExcludes, nullptr,
                                 hits);
    } else if (k1 == stQuadratic) {
        IntersectingBezierQuadraticCubic(aSegment1.ToBezierRecQuadratic(), aSegment2.ToBezierRecCubic(), aExcludes,
                                         nullptr, hits);
        secondFirst = false;
    } else {
        IntersectingBezierQuadraticCubic(aSegment2.ToBezierRecQuadratic(), aSegment1.ToBezierRecCubic(), aExcludes,
                                         nullptr, hits);
    }
    for (const TIntersectingMatchBeziers& m : hits.Match)
        result.push_back({m.CrossPoint, secondFirst ? m.CrossT2 : m.CrossT1, secondFirst ? m.CrossT1 : m.CrossT2,
                          m.Score});
    return result;
}

template <typename Segment>
bool TIntersecting::CrossAreaAt(const TCoordinatePoint& aHit, const Segment& s, TCrossArea& aArea) {
    aArea.Point2 = aHit;
    switch (s.SegmentType) {
    case stLine:
        if (s.PointIsFirst(aHit)) {
            aArea.Point1 = s.GetPrevSegment().PointCloseToEnd();
            aArea.Point3 = s.Point2();
        } else if (s.PointIsLast(aHit)) {
            aArea.Point1 = s.PointCloseToEnd();
            aArea.Point3 = s.GetNextSegment().PointCloseToStart();
        } else {
            aArea.Point1 = s.Point1();
            aArea.Point3 = s.Point2();
        }
        return true;
    case stQuadratic:
    case stCubic:
        if (s.PointIsFirst(aHit)) {
            aArea.Point1 = s.GetPrevSegment().PointCloseToEnd();
            aArea.Point3 = s.PointCloseToStart();
            return true;
        }
        if (s.PointIsLast(aHit)) {
            aArea.Point1 = s.PointCloseToEnd();
            aArea.Point3 = s.GetNextSegment().PointCloseToStart();
            return true;
        }
        return false;
    default: return false;
    }
}

template <typename Segment>
bool TIntersecting::SegmentsTouchAt(const TCoordinatePoint& aHit, const Segment& aSegment1, const Segment& aSegment2) {
    TCrossArea area1, area2;
    return CrossAreaAt(aHit, aSegment1, area1) && CrossAreaAt(aHit, aSegment2, area2) &&
           TouchingCrossAreas(area1, area2);
}

} // namespace vellumite
