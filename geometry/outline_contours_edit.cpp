// Editing by position on the outline: hit test, split of the segment at the hit, drag
// of the segment through a new point, and the split of a single quadratic.

#include <algorithm>
#include <cmath>

#include "geometry/outline_contours.h"

namespace vellumite {

namespace {

enum class THitMode { hmFind, hmSplit, hmMove };

// The first segment that passes within the margin of the point; N is the nearest
// curve point and T its parameter.
struct TOutlineHit {
    bool Found = false;
    TContourSegment Segment;
    TCoordinatePoint N;
    double T = 0;
};

// Returns the first segment in contour order that lies within the margin, even if a later one is
// closer. Segments without length are skipped, as no position along them could be given.
TOutlineHit FindOutlineHit(const TContour& aContour, const TContourIterationPointOnOutline& aState) {
    TOutlineHit hit;
    aContour.IterateSegments([&](const TContourSegment& s, bool& abort) {
        if (s.SegmentType == stPoint || s.SameLocation()) return;
        switch (s.SegmentType) {
        case stLine: {
            const auto r = TIntersecting::FindNearestPointOnLine(s.ToLine(), aState.Point, aState.Margin, {});
            if (r.Found) {
                hit.Found = true;
                hit.N = r.PointOnCurve;
                const double length = TIntersecting::DistanceBetweenPoints(s.fPoint1, s.fPoint2);
                // The share of the line's length up to the hit: 3 units along a line of 12 give
                // 0.25.
                hit.T = length > 0 ? TIntersecting::DistanceBetweenPoints(s.fPoint1, r.PointOnCurve) / length : 0;
            }
            break;
        }
        case stQuadratic: {
            const auto r = TIntersecting::FindNearestPointOnBezierMargin(s.ToBezierRecQuadratic(), aState.Point, 0,
                                                                         1, aState.Margin, {});
            if (r.Found) {
                hit.Found = true;
                hit.N = r.PointOnCurve;
                hit.T = r.TPossible;
            }
            break;
        }
        case stCubic: {
            const auto r = TIntersecting::FindNearestPointOnBezierCubicMargin(s.ToBezierRecCubic(), aState.Point, 0, 1,
                                                                              aState.Margin, {});
            if (r.Found) {
                hit.Found = true;
                hit.N = r.PointOnCurve;
                hit.T = r.T;
            }
            break;
        }
        default: break;
        }
        if (hit.Found) {
            // Kept as a copy, because the callback's reference is not held after the iteration.
            hit.Segment = s;
            abort = true;
        }
    });
    return hit;
}

bool NearPoint(const TCoordinatePoint& a, const TCoordinatePoint& b) { return TIntersecting::SamePointEx(a, b); }

TCoordinatePoint Offset(const TCoordinatePoint& p, const TCoordinatePoint& d, double k) {
    return {p.X + k * d.X, p.Y + k * d.Y};
}

// The control of the quadratic from P1 to PL that passes through aThrough at t.
bool QuadraticControlThrough(const TCoordinatePoint& P1, const TCoordinatePoint& PL, const TCoordinatePoint& aThrough,
                             double t, TCoordinatePoint& aControl) {
    // A quadratic's point at t is w * c + (1 - w) * control, where c lies on the chord from P1 to
    // PL. Solving this for the control pushes aThrough away from c by 1 / r. With ends (0,0) and
    // (10,0), t = 0.5 and aThrough (5,4), w is 0.5, r is 1, c is (5,0) and the control is (5,8).
    const double w = t * t + (1 - t) * (1 - t);
    const double u = (1 - t) * (1 - t) / w;
    const double r = std::fabs((w - 1) / w);
    // At t = 0 or 1 the control has no influence on the point, r is 0 and no solution exists.
    if (!(r > 1e-9)) return false;
    const TCoordinatePoint c{u * P1.X + (1 - u) * PL.X, u * P1.Y + (1 - u) * PL.Y};
    aControl = {aThrough.X - (c.X - aThrough.X) / r, aThrough.Y - (c.Y - aThrough.Y) / r};
    return std::isfinite(aControl.X) && std::isfinite(aControl.Y);
}

// A drag needs a hit strictly inside the segment: at its ends the new controls would
// be unbounded.
constexpr double kMinDragT = 0.001;

// Shared body of the hit test, the split and the drag, chosen by Process and ProcessMove in the
// state. The result says whether the segment was hit and, for an edit, also carried out.
// PointIndex is set by the split alone.
bool RunOutlineEdit(TContour& aContour, TContourIterationPointOnOutline& aState) {
    if (aContour.Count() < 2) return false;
    const bool editing = aState.Process || aState.ProcessMove;
    // A cheap test against the bounding box before the segments are searched. An edit with a
    // negative margin bypasses it.
    if ((!editing || aState.Margin >= 0) &&
        !TIntersecting::PointInRectMargin(aContour.CalculateFullBoundingBox(), aState.Point, aState.Margin))
        return false;
    const TOutlineHit hit = FindOutlineHit(aContour, aState);
    aState.Found = hit.Found;
    // A plain hit test leaves here, before anything can change the contour.
    if (!hit.Found || !editing) return hit.Found;
    const TContourSegment& s = hit.Segment;
    const bool quadraticContour = aContour.BezierCurve() == bcQuadraticTTF;
    const int32_t startIndex = aContour.RealIndex(s.FirstIndex);
    const int32_t secondIndex = aContour.RealIndex(s.FirstIndex + 1);
    const int32_t insertAt = startIndex + 1;
    if (aState.Process) {
        if (s.SegmentType == stLine) {
            aContour.InsertNewCoordinatePoint(insertAt, hit.N, true);
            aState.PointIndex = insertAt;
            return true;
        }
        // The positions of the segment's points as they stand; the insertion moves those
        // behind it.
        std::vector<int32_t> old;
        // A virtual first point is not stored in the contour, so the item at startIndex belongs to
        // the previous segment and must stay.
        if (!s.FirstPointVirtual()) old.push_back(startIndex);
        const int32_t controls = s.SegmentType == stCubic ? 2 : 1;
        for (int32_t k = 1; k <= controls; ++k) old.push_back(aContour.RealIndex(s.FirstIndex + k));
        if (!s.LastPointVirtual()) old.push_back(aContour.RealIndex(s.LastIndex));
        std::vector<std::pair<TCoordinatePoint, bool>> seq;
        size_t middleAt = 0;  // position of the split point in seq
        TCoordinatePoint m;
        if (s.SegmentType == stQuadratic) {
            // Yields start, control, split point, control and end; the cubic split below gives
            // seven points in the same manner.
            const auto p = SplitQuadratic(s.ToBezierRecQuadratic(), hit.T);
            m = p[2];
            seq.push_back({ClampPoint(p[0]), true});
            // A control that falls on an end of its half adds no bend, so that half becomes a
            // line.
            if (!NearPoint(p[1], p[0]) && !NearPoint(p[1], p[2])) seq.push_back({ClampPoint(p[1]), false});
            middleAt = seq.size();
            seq.push_back({m, true});
            if (!NearPoint(p[3], p[2]) && !NearPoint(p[3], p[4])) seq.push_back({ClampPoint(p[3]), false});
            seq.push_back({ClampPoint(p[4]), true});
        } else {
            const auto p = SplitCubic(s.ToBezierRecCubic(), hit.T);
            m = p[3];
            seq.push_back({ClampPoint(p[0]), true});
            // Handles are dropped as a pair, so each half keeps two or none.
            const bool dropLeft = (NearPoint(p[1], p[0]) || NearPoint(p[1], p[3])) &&
                                  (NearPoint(p[2], p[0]) || NearPoint(p[2], p[3]));
            if (!dropLeft) {
                seq.push_back({ClampPoint(p[1]), false});
                seq.push_back({ClampPoint(p[2]), false});
            }
            middleAt = seq.size();
            seq.push_back({m, true});
            const bool dropRight = (NearPoint(p[4], p[3]) || NearPoint(p[4], p[6])) &&
                                   (NearPoint(p[5], p[3]) || NearPoint(p[5], p[6]));
            if (!dropRight) {
                seq.push_back({ClampPoint(p[4]), false});
                seq.push_back({ClampPoint(p[5]), false});
            }
            seq.push_back({ClampPoint(p[6]), true});
        }
        const int32_t inserted = static_cast<int32_t>(seq.size());
        // The whole new run goes in first and the old points are removed afterwards, which is why
        // the recorded indices need correcting.
        for (int32_t k = 0; k < inserted; ++k)
            aContour.InsertNewCoordinatePoint(insertAt + k, seq[k].first, seq[k].second);
        int32_t middle = insertAt + static_cast<int32_t>(middleAt);
        // With old points 2, 3 and 4 and five points inserted at 3, the old ones move to 2, 8 and
        // 9. The split point at 5 has one of them below it, so its final index is 4.
        for (int32_t& index : old)
            if (index >= insertAt) index += inserted;
        // The count below needs sorted indices: a segment that closes the contour can end at a
        // lower index than it starts. Duplicates arise when both ends are the same point.
        std::sort(old.begin(), old.end());
        old.erase(std::unique(old.begin(), old.end()), old.end());
        aState.PointIndex = middle - static_cast<int32_t>(std::lower_bound(old.begin(), old.end(), middle) - old.begin());
        aContour.DeleteIndexes(std::move(old));
        return true;
    }
    // Drag.
    const TCoordinatePoint d{aState.PointEnd.X - aState.Point.X, aState.PointEnd.Y - aState.Point.Y};
    const double t = hit.T;
    // A hit this close to an end cannot be dragged, and Found is withdrawn so that the state
    // agrees with the result.
    if (!(t >= kMinDragT && t <= 1 - kMinDragT)) {
        aState.Found = false;
        return false;
    }
    // Taken before any insertion, as the ends are needed afterwards at their old positions.
    const TCoordinatePoint p1 = s.Point1(), pl = s.LastPoint();
    switch (s.SegmentType) {
    case stLine:
        if (quadraticContour) {
            TCoordinatePoint control;
            if (!QuadraticControlThrough(p1, pl, aState.PointEnd, t, control)) break;
            aContour.InsertNewCoordinatePoint(insertAt, ClampPoint(control), false);
        } else {
            // The controls start halfway between the hit and each end and follow the drag, more
            // strongly on the side nearer to the hit. At t = 0.5 each moves by 1.2 times the drag,
            // which carries the curve's middle along by 0.9 of it.
            const TCoordinatePoint c1 = Offset(TIntersecting::PointBetween(p1, hit.N), d, 0.6 / t);
            const TCoordinatePoint c2 = Offset(TIntersecting::PointBetween(hit.N, pl), d, 0.6 / (1 - t));
            aContour.InsertNewCoordinatePoint(insertAt, ClampPoint(c1), false);
            aContour.InsertNewCoordinatePoint(insertAt + 1, ClampPoint(c2), false);
        }
        return true;
    case stQuadratic: {
        TCoordinatePoint control;
        if (!QuadraticControlThrough(p1, pl, aState.PointEnd, t, control)) break;
        int32_t controlIndex = secondIndex;
        aContour[controlIndex].Coordinate = ClampPoint(control);
        // A virtual end lies midway between two controls and would shift with the moved one,
        // bending the neighbouring segment. Making it real at its old place prevents that. The
        // insertion in front pushes the control up by one, hence the increment.
        if (s.FirstPointVirtual()) aContour.InsertNewCoordinatePoint(controlIndex++, p1, true);
        if (s.LastPointVirtual()) aContour.InsertNewCoordinatePoint(controlIndex + 1, pl, true);
        return true;
    }
    case stCubic: {
        TTrueTypePoint& c1 = aContour[secondIndex];
        TTrueTypePoint& c2 = aContour.RealPoint(s.FirstIndex + 2);
        // Nothing is inserted in this case, so both references stay valid while the handles move.
        c1.Coordinate = ClampPoint(Offset(c1.Coordinate, d, 0.6 / t));
        c2.Coordinate = ClampPoint(Offset(c2.Coordinate, d, 0.6 / (1 - t)));
        return true;
    }
    default: break;
    }
    // Reached when no control could be computed, so the segment is reported as not found.
    aState.Found = false;
    return false;
}

} // namespace

bool TContour::PointOnOutline(const TCoordinatePoint& aPoint, double aMargin) const {
    TContourIterationPointOnOutline state;
    state.Point = aPoint;
    state.Margin = aMargin;
    // A plain hit test changes nothing.
    return RunOutlineEdit(const_cast<TContour&>(*this), state);
}

// aPointIndex receives the index of the new point on success and is left as it was on failure.
bool TContour::SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin, int32_t& aPointIndex) {
    TContourIterationPointOnOutline state;
    state.Point = aPos;
    state.Margin = aMargin;
    state.Process = true;
    const bool found = RunOutlineEdit(*this, state);
    if (found) aPointIndex = state.PointIndex;
    return found;
}

bool TContour::PerformSegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd,
                                  double aMargin) {
    TContourIterationPointOnOutline state;
    state.Point = aPosStart;
    state.PointEnd = aPosEnd;
    state.Margin = aMargin;
    state.ProcessMove = true;
    return RunOutlineEdit(*this, state);
}

void TContour::AddPoint(double TheT) {
    if (Count() < 3) RangeError();
    if (!fItems[0].OnCurve || fItems[1].OnCurve || !fItems[2].OnCurve) return;
    if (!(TheT >= 0.001 && TheT <= 0.999)) return;
    // Copies are needed, since the insertions below shift the items and the old control is
    // overwritten.
    const TCoordinatePoint p = fItems[0].Coordinate, oldQ = fItems[1].Coordinate, r = fItems[2].Coordinate;
    const TCoordinatePoint s = QuadraticPointAt(p, oldQ, r, TheT);
    const TCoordinatePoint before = QuadraticPointAt(p, oldQ, r, TheT - 0.001);
    const TCoordinatePoint after = QuadraticPointAt(p, oldQ, r, TheT + 0.001);
    // For a quadratic, the chord between two parameters equally far from TheT is parallel to the
    // tangent there. The limits on TheT keep both parameters within 0 to 1.
    const TLineDouble tangent{before, after};
    int32_t q = 1;
    TCoordinatePoint cross;
    // The new controls are where the tangent crosses the old handles. With (0,0), (10,10), (20,0)
    // and TheT 0.5, the split point is (10,5) and the controls come out at about (5,5) and (15,5).
    // After the first insertion the old control sits at index 2, which q follows.
    if (TIntersecting::IntersectingFullLines(TLineDouble{p, oldQ}, tangent, cross))
        InsertNewCoordinatePoint(q++, cross, false);
    fItems[q].Coordinate = s;
    fItems[q].OnCurve = true;
    if (TIntersecting::IntersectingFullLines(tangent, TLineDouble{oldQ, r}, cross))
        InsertNewCoordinatePoint(3, cross, false);
}

} // namespace vellumite
