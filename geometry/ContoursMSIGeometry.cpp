/*
 * Finds where lines and Bezier curves meet, and measures contours by turning angle, length,
 * direction and distance to a point. Curves are turned into cubics, and the pair is halved until
 * both pieces are flat enough to cross as chords. The hits are then filtered against the caller's
 * point lists and one is picked. Two straight lines take a separate, direct route that also
 * handles overlap. The contour functions walk the segments with callbacks, and the direction is
 * read from the summed angle. Nothing is kept between calls.
 */
#include "geometry/ContoursMSIGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellumite {

namespace {

// Used by the line-with-line test and relies on the list's own equality, while the curve code goes
// through NearListed, because its hits are computed points that rarely match a listed one exactly.
bool Excluded(const TCoordinateList& aList, const TCoordinatePoint& aPoint) { return aList.HasEqual(aPoint); }

bool NearListed(const TCoordinateList& aList, const TCoordinatePoint& aPoint) {
    for (const TCoordinatePoint& p : aList)
        if (TIntersecting::SamePointEx(p, aPoint)) return true;
    return false;
}

// The min and max calls allow the end points in either order. The tolerance keeps boxes that share
// just an edge, and the zero-height boxes of horizontal lines, from being rejected by rounding.
bool BoxesTouch(const TCoordinatePoint& a1, const TCoordinatePoint& a2, const TCoordinatePoint& b1,
                const TCoordinatePoint& b2) {
    const double tol = 1e-7;
    return !(std::max(a1.X, a2.X) < std::min(b1.X, b2.X) - tol || std::max(b1.X, b2.X) < std::min(a1.X, a2.X) - tol ||
             std::max(a1.Y, a2.Y) < std::min(b1.Y, b2.Y) - tol || std::max(b1.Y, b2.Y) < std::min(a1.Y, a2.Y) - tol);
}

// A curve of any kind as a cubic (lines and quadratics are raised exactly).
using TCubic = std::array<TCoordinatePoint, 4>;

// Inner points at the thirds make the parameter run evenly along the line: (0,0) to (9,0) gives X
// values 0, 3, 6, 9, and t = 0.5 lands on 4.5. A hit's parameter is therefore also the fraction of
// the line's length.
TCubic FromLine(const TLineDouble& l) {
    return {l.Point1, TIntersecting::PointBetweenEx(l.Point1, l.Point2, 1.0 / 3),
            TIntersecting::PointBetweenEx(l.Point1, l.Point2, 2.0 / 3), l.Point2};
}
// Each inner point lies two thirds of the way from its own end to PointB, so the second call
// starts at PointC. With A (0,0), B (3,6) and C (6,0) they are (2,4) and (4,4). Parameters stay
// the same as on the quadratic.
TCubic FromQuadratic(const TBezierQuadratic& q) {
    return {q.PointA, TIntersecting::PointBetweenEx(q.PointA, q.PointB, 2.0 / 3),
            TIntersecting::PointBetweenEx(q.PointC, q.PointB, 2.0 / 3), q.PointC};
}
TCubic FromCubic(const TBezierCubic& c) { return {c.PointA, c.PointB, c.PointC, c.PointD}; }

void SplitHalf(const TCubic& c, TCubic& l, TCubic& r) {
    const auto s = SplitCubic(c[0], c[1], c[2], c[3], 0.5);
    // Both halves hold s[3], so they meet in exactly the same point and leave no gap at the split.
    l = {s[0], s[1], s[2], s[3]};
    r = {s[3], s[4], s[5], s[6]};
}

// A piece counts as flat when both inner control points are within 1e-4 of its chord; Search then
// uses the chord in place of the curve.
bool CubicFlat(const TCubic& c) {
    return TIntersecting::DistancePointToLineEx(c[1], {c[0], c[3]}) < 1e-4 &&
           TIntersecting::DistancePointToLineEx(c[2], {c[0], c[3]}) < 1e-4;
}

// Boxes the control points, not the curve itself. A Bezier curve stays inside the hull of its
// control points, so the box may be too large but never too small, and a miss between two boxes
// rules out a crossing.
void CubicBox(const TCubic& c, double& l, double& b, double& r, double& t) {
    l = r = c[0].X;
    b = t = c[0].Y;
    for (const auto& p : c) {
        l = std::min(l, p.X);
        r = std::max(r, p.X);
        b = std::min(b, p.Y);
        t = std::max(t, p.Y);
    }
}

// T1 and T2 are parameters from 0 to 1 on the whole first and second curve, not on the pieces
// where the hit was found.
struct THit {
    TCoordinatePoint P;
    double T1, T2;
};

// Crossing of two chords with their parameters; parallel chords give nothing here (the
// shared ends of overlapping curves come from the end checks).
bool ChordCrossing(const TCoordinatePoint& a, const TCoordinatePoint& b, const TCoordinatePoint& c,
                   const TCoordinatePoint& d, double& u, double& v, TCoordinatePoint& x) {
    const double rx = b.X - a.X, ry = b.Y - a.Y, sx = d.X - c.X, sy = d.Y - c.Y;
    const double den = rx * sy - ry * sx;
    // Scaling by the longest extent makes the parallel test independent of drawing size: with an
    // extent of 100 the limit for den is 1e-8. Chords of zero length end here too, which avoids a
    // division by zero.
    const double scale = std::max({std::fabs(rx), std::fabs(ry), std::fabs(sx), std::fabs(sy), 1e-12});
    if (std::fabs(den) <= 1e-12 * scale * scale) return false;
    const double qx = c.X - a.X, qy = c.Y - a.Y;
    // Solves a + u * r = c + v * s with cross products. For (0,0)-(4,0) and (1,-1)-(1,1), den is
    // 8, u is 0.25 and v is 0.5, which gives the point (1,0).
    u = (qx * sy - qy * sx) / den;
    v = (qx * ry - qy * rx) / den;
    // The slack keeps a crossing right at a split point from being lost by both neighbouring
    // pieces through rounding. Both may then report it, which is fine because the callers pick a
    // single hit. Clamping afterwards keeps the parameters in 0 to 1.
    const double eps = 1e-9;
    if (u < -eps || u > 1 + eps || v < -eps || v > 1 + eps) return false;
    u = std::clamp(u, 0.0, 1.0);
    v = std::clamp(v, 0.0, 1.0);
    x = {a.X + u * rx, a.Y + u * ry};
    return true;
}

// Appends the crossings of two pieces to hits. s0..s1 and t0..t1 are the ranges the pieces cover
// on their whole curves, and they must be halved together with the pieces or the reported
// parameters go wrong.
void Search(const TCubic& c1, double s0, double s1, const TCubic& c2, double t0, double t1, int depth,
            std::vector<THit>& hits) {
    double l1, b1, r1, tp1, l2, b2, r2, tp2;
    CubicBox(c1, l1, b1, r1, tp1);
    CubicBox(c2, l2, b2, r2, tp2);
    const double m = 1e-7;
    if (r1 < l2 - m || r2 < l1 - m || tp1 < b2 - m || tp2 < b1 - m) return;
    // Overlapping curves could yield hits without useful end, so the search stops once more than
    // 64 are held. End hits added by the caller beforehand count as well.
    if (hits.size() > 64) return;
    // The depth limit treats a piece as flat even if it is not, so the recursion ends for curves
    // that never pass the flatness test.
    const bool f1 = CubicFlat(c1) || depth > 40;
    const bool f2 = CubicFlat(c2) || depth > 40;
    if (f1 && f2) {
        double u, v;
        TCoordinatePoint x;
        // Maps the chord parameters back to the whole curves: u = 0.5 on the range 0.25 to 0.5
        // becomes 0.375.
        if (ChordCrossing(c1[0], c1[3], c2[0], c2[3], u, v, x)) hits.push_back({x, s0 + u * (s1 - s0), t0 + v * (t1 - t0)});
        return;
    }
    TCubic l, r;
    // Only a piece that is not yet flat is split. If neither is flat, the one with the larger
    // width plus height goes first, so both shrink at a similar rate and the box test rejects
    // pairs early.
    if (!f1 && (f2 || (r1 - l1) + (tp1 - b1) >= (r2 - l2) + (tp2 - b2))) {
        SplitHalf(c1, l, r);
        const double sm = (s0 + s1) / 2;
        Search(l, s0, sm, c2, t0, t1, depth + 1, hits);
        Search(r, sm, s1, c2, t0, t1, depth + 1, hits);
    } else {
        SplitHalf(c2, l, r);
        const double tm = (t0 + t1) / 2;
        Search(c1, s0, s1, l, t0, tm, depth + 1, hits);
        Search(c1, s0, s1, r, tm, t1, depth + 1, hits);
    }
}

// Accepts the ends in either order, so the direction of drawing does not matter.
bool SameEnds(const TCubic& a, const TCubic& b) {
    return (a[0].IsEqual(b[0]) && a[3].IsEqual(b[3])) || (a[0].IsEqual(b[3]) && a[3].IsEqual(b[0]));
}

// Compares all control points, forwards and backwards. Curves that share just a stretch do not
// match and go through Search.
bool SameCurve(const TCubic& a, const TCubic& b) {
    bool same = true, reversed = true;
    for (int i = 0; i < 4; ++i) {
        same = same && TIntersecting::SamePointEx(a[i], b[i]);
        reversed = reversed && TIntersecting::SamePointEx(a[i], b[3 - i]);
    }
    return same || reversed;
}

// Hits of two curves, the shared ends included, minus the left-out points; the hit with
// the smallest parameter product first.
TMSICrossing FirstCrossing(const TCubic& c1, const TCubic& c2, const TCoordinateList& aExcludes,
                           const TCoordinateList& aFound) {
    TMSICrossing result;
    std::vector<THit> hits;
    if (SameCurve(c1, c2)) {
        // Coincident curves meet only at their ends.
        for (int i : {0, 3})
            for (int j : {0, 3})
                if (c1[i].IsEqual(c2[j])) hits.push_back({c1[i], i / 3.0, j / 3.0});
    } else {
        // Index 0 gives parameter 0 and index 3 gives 1. These exact ends go in before the search,
        // and as the comparison below is strict, a searched hit with an equal score does not
        // replace them.
        for (int i : {0, 3})
            for (int j : {0, 3})
                if (c1[i].IsEqual(c2[j])) hits.push_back({c1[i], i / 3.0, j / 3.0});
        Search(c1, 0, 1, c2, 0, 1, 0, hits);
    }
    double best = 2;
    for (const THit& h : hits) {
        // Points already in aFound are skipped like the excluded ones, so a caller can ask again
        // for the next crossing.
        if (NearListed(aExcludes, h.P) || NearListed(aFound, h.P)) continue;
        // A hit at the start of either curve scores 0 and wins. Otherwise 0.5 * 0.4 = 0.2 beats
        // 0.3 * 0.9 = 0.27.
        const double score = h.T1 * h.T2;
        if (!result.Found || score < best) {
            best = score;
            result.Found = true;
            result.CrossPoint = h.P;
            result.CrossT1 = h.T1;
            result.CrossT2 = h.T2;
            result.CrossT = h.T1;
        }
    }
    return result;
}

TMSICrossing CurveWithLine(const TCubic& curve, const TLineDouble& aLine, const TCoordinateList& aExcludes,
                           const TCoordinateList& aFound) {
    const TCubic line = FromLine(aLine);
    // A flat curve with the line's own ends lies on the line, so it gives an empty result and not
    // even the shared ends are reported.
    if (SameEnds(curve, line) && CubicFlat(curve)) return {};
    TMSICrossing result = FirstCrossing(curve, line, aExcludes, aFound);
    // The first crossing along the curve.
    if (result.Found) {
        // The hits are gathered again because the choice differs: only the position along the
        // curve counts here. Of hits at (0.2, 0.9) and (0.5, 0.1), the product prefers the second,
        // while this loop takes the first.
        std::vector<THit> hits;
        for (int i : {0, 3})
            for (int j : {0, 3})
                if (curve[i].IsEqual(line[j])) hits.push_back({curve[i], i / 3.0, j / 3.0});
        Search(curve, 0, 1, line, 0, 1, 0, hits);
        double best = 2;
        for (const THit& h : hits) {
            if (NearListed(aExcludes, h.P) || NearListed(aFound, h.P)) continue;
            if (h.T1 < best) {
                best = h.T1;
                result.CrossPoint = h.P;
                result.CrossT = h.T1;
            }
        }
    }
    return result;
}

// Distance from a point to a curve: the best of 64 samples, refined by golden-section
// search around it.
double CurveDistance(TSegmentType aType, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                     const TCoordinatePoint& p3, const TCoordinatePoint& p4, const TCoordinatePoint& aPoint) {
    auto at = [&](double t) {
        return aType == stQuadratic ? QuadraticPointAt(p1, p2, p3, t) : CubicPointAt(p1, p2, p3, p4, t);
    };
    auto dist = [&](double t) { return TIntersecting::DistanceBetweenPoints(at(t), aPoint); };
    const int n = 64;
    int best = 0;
    double bestD = dist(0);
    for (int i = 1; i <= n; ++i) {
        const double d = dist(double(i) / n);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    // The bracket reaches one sample to each side of the best one and is cut off at the curve's
    // ends: sample 10 gives 9/64 to 11/64, sample 0 gives 0 to 1/64.
    double a = std::max(0.0, double(best - 1) / n), b = std::min(1.0, double(best + 1) / n);
    const double g = (std::sqrt(5.0) - 1) / 2;
    // Each round keeps about 0.618 of the bracket, so 60 rounds shrink it to rounding level. This
    // relies on the distance having a single low point inside the bracket.
    for (int k = 0; k < 60; ++k) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (dist(c) < dist(d)) b = d;
        else a = c;
    }
    // Keeping the best sample means refinement can never give a worse answer, for example when the
    // nearest point is exactly an end.
    return std::min(bestD, dist((a + b) / 2));
}

} // namespace

bool MSIIntersectingLines(const TLineDouble& aLine1, const TLineDouble& aLine2, const TCoordinateList& aExcludes,
                          TCoordinatePoint& aCrossPoint) {
    const TCoordinatePoint& p1 = aLine1.Point1;
    const TCoordinatePoint& p2 = aLine1.Point2;
    const TCoordinatePoint& p3 = aLine2.Point1;
    const TCoordinatePoint& p4 = aLine2.Point2;
    // Shared ends come first, so they are returned as exact points and not as computed ones.
    // aCrossPoint is written only when the function returns true.
    for (const TCoordinatePoint* p : {&p1, &p2}) {
        if (Excluded(aExcludes, *p)) continue;
        for (const TCoordinatePoint* q : {&p3, &p4})
            if (!Excluded(aExcludes, *q) && p->IsEqual(*q)) {
                aCrossPoint = *p;
                return true;
            }
    }
    if (!BoxesTouch(p1, p2, p3, p4)) return false;
    bool sameLine = false;
    TCoordinatePoint x;
    // The crossing is that of the unbounded lines, so it must also lie within 1e-4 of both
    // segments' boxes. If it is outside or excluded, the answer is no, since lines that are not
    // parallel have no second crossing.
    if (TIntersecting::IntersectingFullLines(aLine1, aLine2, x, sameLine)) {
        const TDoubleRect b1 = TIntersecting::MakeBoundingBox(p1, p2);
        const TDoubleRect b2 = TIntersecting::MakeBoundingBox(p3, p4);
        if (TIntersecting::PointInRectMargin(b1, x, 1e-4) && TIntersecting::PointInRectMargin(b2, x, 1e-4) &&
            !Excluded(aExcludes, x)) {
            aCrossPoint = x;
            return true;
        }
        return false;
    }
    if (!sameLine) return false;
    // Orders points on a common line by X, or by Y when X hardly changes and could not tell them
    // apart.
    const bool vertical = std::fabs(p1.X - p2.X) < 0.001;
    auto key = [&](const TCoordinatePoint& p) { return vertical ? p.Y : p.X; };
    const TCoordinatePoint& lo1 = key(p1) <= key(p2) ? p1 : p2;
    const TCoordinatePoint& hi1 = key(p1) <= key(p2) ? p2 : p1;
    const TCoordinatePoint& lo2 = key(p3) <= key(p4) ? p3 : p4;
    const TCoordinatePoint& hi2 = key(p3) <= key(p4) ? p4 : p3;
    // The overlap runs from the later start to the earlier end: X ranges 0 to 10 and 4 to 15 give
    // 4 to 10. The start is returned, or the end if the start is excluded.
    const TCoordinatePoint start = key(lo1) >= key(lo2) ? lo1 : lo2;
    const TCoordinatePoint end = key(hi1) <= key(hi2) ? hi1 : hi2;
    if (!(key(end) > key(start))) return false;
    if (!Excluded(aExcludes, start)) {
        aCrossPoint = start;
        return true;
    }
    if (!Excluded(aExcludes, end)) {
        aCrossPoint = end;
        return true;
    }
    return false;
}

TMSICrossing MSIIntersectingQuadraticLine(const TBezierQuadratic& aBezier, const TLineDouble& aLine,
                                          const TCoordinateList& aExcludes, const TCoordinateList& aFound) {
    return CurveWithLine(FromQuadratic(aBezier), aLine, aExcludes, aFound);
}

TMSICrossing MSIIntersectingCubicLine(const TBezierCubic& aBezier, const TLineDouble& aLine,
                                      const TCoordinateList& aExcludes, const TCoordinateList& aFound) {
    return CurveWithLine(FromCubic(aBezier), aLine, aExcludes, aFound);
}

// Raising to cubics leaves the parameters unchanged, so the returned values apply directly to the
// quadratics passed in. CrossT belongs to aBezier1, so the argument order matters.
TMSICrossing MSIIntersectingQuadratics(const TBezierQuadratic& aBezier1, const TBezierQuadratic& aBezier2,
                                       const TCoordinateList& aExcludes, const TCoordinateList& aFound) {
    return FirstCrossing(FromQuadratic(aBezier1), FromQuadratic(aBezier2), aExcludes, aFound);
}

TMSICrossing MSIIntersectingCubics(const TBezierCubic& aBezier1, const TBezierCubic& aBezier2,
                                   const TCoordinateList& aExcludes, const TCoordinateList& aFound) {
    return FirstCrossing(FromCubic(aBezier1), FromCubic(aBezier2), aExcludes, aFound);
}

// Tells whether two corners meet without crossing. Only directions from each Point2 are compared,
// not positions, so the caller must pass corners that share that point.
bool MSITouchingCrossAreas(const TCrossArea& aArea1, const TCrossArea& aArea2) {
    const double a1 = PointAngleDegrees(aArea1.Point2, aArea1.Point1);
    const double a2 = PointAngleDegrees(aArea1.Point2, aArea1.Point3);
    const double b1 = PointAngleDegrees(aArea2.Point2, aArea2.Point1);
    const double b2 = PointAngleDegrees(aArea2.Point2, aArea2.Point3);
    for (double a : {a1, a2})
        for (double b : {b1, b2})
            if (TIntersecting::SameAngle(a, b)) return false;
    // With rays at 10 and 100, a second corner at 40 and 80 has both rays inside and touches; one
    // at 40 and 200 has one inside and crosses. Both or none inside means the same side, so it
    // does not matter which of the two sectors lo to hi covers.
    const double lo = std::min(a1, a2), hi = std::max(a1, a2);
    int inside = 0;
    for (double b : {b1, b2})
        if (b >= lo && b <= hi) ++inside;
    return inside == 0 || inside == 2;
}

double MSIContourAngle(const TContour& aContour) {
    // Works on a copy because removing redundant points changes the contour, and the argument must
    // stay as it is.
    TContour copy(aContour.BezierCurve());
    copy.Assign(aContour);
    copy.DeleteRedundantPoints(0, 0);
    if (copy.Count() < 3) return 0;
    double sum = 0;
    copy.IterateSegments([&](const TContourSegment& s, bool&) {
        const TContourSegment next = s.GetNextSegment();
        if (next.SegmentType == stUndefined) return;
        // A curve adds its own bend from start to end direction, and every joint adds the turn
        // into the next segment. Four right-angle turns the same way sum to 360 or -360, while
        // opposite turns cancel.
        if (s.SegmentType == stQuadratic || s.SegmentType == stCubic) sum += AngleDeviation(s.AngleAtStart(), s.AngleAtEnd());
        sum += AngleDeviation(s.AngleAtEnd(), next.AngleAtStart());
    });
    return sum;
}

double MSIContourLength(const TContour& aContour) {
    double length = 0;
    aContour.IterateSegments([&](const TContourSegment& s, bool&) {
        if (s.SegmentType == stLine) {
            length += TIntersecting::DistanceBetweenPoints(s.fPoint1, s.fPoint2);
        } else if (s.SegmentType == stQuadratic || s.SegmentType == stCubic) {
            TCoordinatePoint prev = s.fPoint1;
            // Curves are measured as 1000 chords, so the result is never above the true length
            // apart from rounding. The last t is exactly 1, which closes the sum at the end point.
            for (int i = 1; i <= 1000; ++i) {
                const double t = i / 1000.0;
                const TCoordinatePoint p = s.SegmentType == stQuadratic
                                               ? QuadraticPointAt(s.fPoint1, s.fPoint2, s.fPoint3, t)
                                               : CubicPointAt(s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, t);
                length += TIntersecting::DistanceBetweenPoints(prev, p);
                prev = p;
            }
        }
    });
    return length;
}

bool MSIPointOnSegment(TSegmentType aType, const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                       const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4, const TCoordinatePoint& aPoint,
                       double aMargin) {
    double l = aPoint1.X, r = aPoint1.X, b = aPoint1.Y, t = aPoint1.Y;
    // Number of points the segment type uses; the remaining arguments are ignored. Other types
    // give 0, skip the loop and end in false.
    const int used = aType == stLine ? 2 : (aType == stQuadratic ? 3 : (aType == stCubic ? 4 : 0));
    const TCoordinatePoint* pts[4] = {&aPoint1, &aPoint2, &aPoint3, &aPoint4};
    for (int i = 1; i < used; ++i) {
        l = std::min(l, pts[i]->X);
        r = std::max(r, pts[i]->X);
        b = std::min(b, pts[i]->Y);
        t = std::max(t, pts[i]->Y);
    }
    // Cheap rejection before the costly curve sampling. The box covers the control points, so it
    // also covers the curve and drops no point within the margin.
    if (aPoint.X < l - aMargin || aPoint.X > r + aMargin || aPoint.Y < b - aMargin || aPoint.Y > t + aMargin)
        return false;
    if (aType == stLine) return TIntersecting::DistancePointToLineEx(aPoint, {aPoint1, aPoint2}) <= aMargin;
    if (aType == stQuadratic || aType == stCubic)
        return CurveDistance(aType, aPoint1, aPoint2, aPoint3, aPoint4, aPoint) <= aMargin;
    return false;
}

bool MSIPointOnOutline(const TContour& aContour, const TCoordinatePoint& aPoint, double aMargin) {
    if (aContour.Count() < 2) return false;
    // A smaller margin from the caller is raised to the fixed tolerance.
    const double margin = std::max(aMargin, cMSIOnOutlineTolerance);
    bool found = false;
    aContour.IterateSegments([&](const TContourSegment& s, bool& abort) {
        found = MSIPointOnSegment(s.SegmentType, s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, aPoint, margin);
        // Stopping at the first match is required, since found is overwritten for each segment and
        // a later miss would reset it.
        abort = found;
    });
    return found;
}

TContourDirection MSIContourDirection(const TContour& aContour) {
    const double angle = MSIContourAngle(aContour);
    // A simple closed loop sums to about 360 either way, so 180 leaves ample room for error. A
    // figure eight, whose turns cancel, and a contour with fewer than three points, which gives 0,
    // are both unknown.
    if (angle >= 180) return cdClockwise;
    if (angle <= -180) return cdCounterClockwise;
    return cdUnknown;
}

} // namespace vellumite
