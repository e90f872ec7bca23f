#pragma once
// One segment of a ring of outline points, as both contour classes read it (the contour
// and the boolean engine's working contour): its kind, its two to four points, and the
// positions of its first and last points. `TRingSegment` holds what the two segment
// records share; `ReadRingSegment` is the one reader of a ring. Each record adds only how
// it refers to its end points (the contour's point flags, the working contour's point
// objects) and where the two differ on purpose (how exactly a point must lie on an end).
//
// A segment starts at an on-curve point (or at the implied midpoint of two controls of
// a quadratic ring), so the next one starts 1 point later (3 after a cubic) and the
// previous one 1 to 3 points earlier; a start that opens no segment is skipped once more.

#include <cstdint>

#include "fontdata/font_data_types.h"
#include "geometry/bezier_curves.h"
#include "geometry/curve_intersections.h"

namespace vellumite {

// Raises "Wrong bezier curver type".
[[noreturn]] void RaiseWrongCurveType();

// TSegment derives from TRingSegment<TSegment, TRing>; TRing has Count() and
// GetSegmentAtIndex(index) (a negative index counts from the end).
template <class TSegment, class TRing>
struct TRingSegment {
    TCoordinatePoint fPoint1;
    TCoordinatePoint fPoint2;
    TCoordinatePoint fPoint3;
    TCoordinatePoint fPoint4;
    TRing* Source = nullptr;  // not owned
    TSegmentType SegmentType = stUndefined;
    int32_t FirstIndex = 0;
    int32_t LastIndex = 0;  // for an implied last point: the control before it

    // The points the kind uses; (0, 0) beyond them.
    TCoordinatePoint Point1() const { return SegmentType >= stPoint ? fPoint1 : TCoordinatePoint{}; }
    TCoordinatePoint Point2() const { return SegmentType >= stLine ? fPoint2 : TCoordinatePoint{}; }
    TCoordinatePoint Point3() const { return SegmentType >= stQuadratic ? fPoint3 : TCoordinatePoint{}; }
    TCoordinatePoint Point4() const { return SegmentType == stCubic ? fPoint4 : TCoordinatePoint{}; }

    TCoordinatePoint LastPoint() const {
        switch (SegmentType) {
        case stPoint: return fPoint1;
        case stLine: return fPoint2;
        case stQuadratic: return fPoint3;
        case stCubic: return fPoint4;
        default: return {};
        }
    }
    TCoordinatePoint PointBeforeLast() const {
        switch (SegmentType) {
        case stPoint:
        case stLine: return fPoint1;
        case stQuadratic: return fPoint2;
        case stCubic: return fPoint3;
        default: return {};
        }
    }
    // A line's second point; a point of a curve near its start (or end).
    TCoordinatePoint PointCloseToStart() const {
        switch (SegmentType) {
        case stQuadratic: return PointNearQuadraticStart(ToBezierRecQuadratic());
        case stCubic: return PointNearCubicStart(ToBezierRecCubic());
        default: return Point2();
        }
    }
    TCoordinatePoint PointCloseToEnd() const {
        switch (SegmentType) {
        case stQuadratic: return PointNearQuadraticEnd(ToBezierRecQuadratic());
        case stCubic: return PointNearCubicEnd(ToBezierRecCubic());
        default: return Point1();
        }
    }

    TLineDouble ToLine() const { return TLineDouble{Point1(), Point2()}; }
    // Raise "Wrong bezier curver type" for a segment of another kind.
    TBezierQuadratic ToBezierRecQuadratic() const {
        if (SegmentType != stQuadratic) RaiseWrongCurveType();
        return {fPoint1, fPoint2, fPoint3};
    }
    TBezierCubic ToBezierRecCubic() const {
        if (SegmentType != stCubic) RaiseWrongCurveType();
        return {fPoint1, fPoint2, fPoint3, fPoint4};
    }

    // All used points equal pairwise (lines, quadratics and cubics only).
    bool SameLocation() const {
        const TCoordinatePoint p[4] = {fPoint1, fPoint2, fPoint3, fPoint4};
        const int used = SegmentType == stLine ? 2 : (SegmentType == stQuadratic ? 3 : (SegmentType == stCubic ? 4 : 0));
        if (used == 0) return false;
        for (int i = 0; i < used; ++i)
            for (int j = i + 1; j < used; ++j)
                if (!p[i].IsEqual(p[j])) return false;
        return true;
    }

    // True when the segment runs across the end of its ring; aIndex is not used.
    bool IsLastIndex(int32_t aIndex) const { return LastIndex <= FirstIndex; }
    int32_t OffsetFromFirstIndex(int32_t aOffset) const {
        const int32_t n = Source->Count();
        return n == 0 ? 0 : (FirstIndex + aOffset) % n;
    }

    TSegment GetNextSegment() const {
        const int32_t start = FirstIndex + (SegmentType == stCubic ? 3 : 1);
        TSegment next = Source->GetSegmentAtIndex(start);
        if (next.SegmentType == stUndefined) next = Source->GetSegmentAtIndex(start + 1);
        return next;
    }
    TSegment GetPrevSegment() const {
        TSegment prev = Source->GetSegmentAtIndex(FirstIndex - 1);
        if (prev.SegmentType == stUndefined) prev = Source->GetSegmentAtIndex(FirstIndex - 2);
        if (prev.SegmentType == stUndefined) prev = Source->GetSegmentAtIndex(FirstIndex - 3);
        return prev;
    }

    // Moves the controls halfway towards the middle of the chord (the record changes, not
    // the ring).
    void Pull() {
        if (SegmentType == stQuadratic) {
            fPoint2 = Mid(fPoint2, Mid(fPoint1, fPoint3));
        } else if (SegmentType == stCubic) {
            const TCoordinatePoint m = Mid(fPoint1, fPoint4);
            fPoint2 = Mid(fPoint2, m);
            fPoint3 = Mid(fPoint3, m);
        }
    }
    // Rounds the used points to whole units, except an implied end of a quadratic, which
    // keeps its exact midpoint.
    void RoundAll() {
        const TSegment& self = static_cast<const TSegment&>(*this);
        const bool quadratic = SegmentType == stQuadratic;
        if (SegmentType >= stPoint && !(quadratic && self.FirstPointVirtual())) fPoint1 = fPoint1.Round();
        if (SegmentType >= stLine) fPoint2 = fPoint2.Round();
        if (SegmentType == stQuadratic && !self.LastPointVirtual()) fPoint3 = fPoint3.Round();
        if (SegmentType == stCubic) {
            fPoint3 = fPoint3.Round();
            fPoint4 = fPoint4.Round();
        }
    }
    void RoundAllIncludingVirtual() {
        if (SegmentType >= stPoint) fPoint1 = fPoint1.Round();
        if (SegmentType >= stLine) fPoint2 = fPoint2.Round();
        if (SegmentType >= stQuadratic) fPoint3 = fPoint3.Round();
        if (SegmentType == stCubic) fPoint4 = fPoint4.Round();
    }

private:
    static TCoordinatePoint Mid(const TCoordinatePoint& a, const TCoordinatePoint& b) {
        return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
    }
};

// Reads the segment that starts at point aIndex (any integer, taken cyclically) of a ring
// of aCount >= 1 points of the curve kind aCurve into s, and advances aIndex past it: by 1
// for a line, a point or a quadratic that ends at an implied point, by 2 for a quadratic
// that ends at its on-curve point, by 3 for a cubic, and by 1 past a start that opens no
// segment (stUndefined). at(i) gives the point at position i (0 <= i < aCount); the record
// learns its real end points through s.SetEnds(first, last), nullptr for an implied end.
// The positions are stepped, not reduced by division, so a walk costs no modulo a step.
template <class TSegment, class TAt>
void ReadRingSegment(TSegment& s, int32_t& aIndex, int32_t aCount, TBezierCurve aCurve, TAt&& at) {
    if (aCount == 1) {
        auto* p = at(0);
        s.SegmentType = stPoint;
        s.fPoint1 = p->Coordinate;
        s.FirstIndex = s.LastIndex = 0;
        s.SetEnds(p, p);
        ++aIndex;
        return;
    }
    int32_t i0 = aIndex;
    if (i0 < 0 || i0 >= aCount) {
        i0 %= aCount;
        if (i0 < 0) i0 += aCount;
    }
    const auto step = [aCount](int32_t i) { return i + 1 == aCount ? 0 : i + 1; };
    const int32_t i1 = step(i0), i2 = step(i1), i3 = step(i2);
    auto* p0 = at(i0);
    auto* p1 = at(i1);
    auto* p2 = at(i2);
    const bool quadratic = aCurve == bcQuadraticTTF;
    const auto mid = [](const TCoordinatePoint& a, const TCoordinatePoint& b) {
        return TCoordinatePoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
    };
    s.FirstIndex = i0;
    if (p0->OnCurve && p1->OnCurve) {
        s.SegmentType = stLine;
        s.fPoint1 = p0->Coordinate;
        s.fPoint2 = p1->Coordinate;
        s.LastIndex = i1;
        s.SetEnds(p0, p1);
        aIndex += 1;
    } else if (quadratic && !p1->OnCurve) {
        // A control with its two ends; an off-curve neighbour implies the midpoint.
        s.SegmentType = stQuadratic;
        s.fPoint1 = p0->OnCurve ? p0->Coordinate : mid(p0->Coordinate, p1->Coordinate);
        s.fPoint2 = p1->Coordinate;
        s.fPoint3 = p2->OnCurve ? p2->Coordinate : mid(p1->Coordinate, p2->Coordinate);
        s.LastIndex = p2->OnCurve ? i2 : i1;
        s.SetEnds(p0->OnCurve ? p0 : nullptr, p2->OnCurve ? p2 : nullptr);
        aIndex += p2->OnCurve ? 2 : 1;
    } else if (!quadratic && p0->OnCurve && !p2->OnCurve && at(i3)->OnCurve) {
        auto* p3 = at(i3);
        s.SegmentType = stCubic;
        s.fPoint1 = p0->Coordinate;
        s.fPoint2 = p1->Coordinate;
        s.fPoint3 = p2->Coordinate;
        s.fPoint4 = p3->Coordinate;
        s.LastIndex = i3;
        s.SetEnds(p0, p3);
        aIndex += 3;
    } else {
        s.SegmentType = stUndefined;
        aIndex += 1;
    }
}

} // namespace vellumite
