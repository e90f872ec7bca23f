// Crossings of two contours, self-crossings, the even-odd inside test and contour
// equality.

#include <cmath>

#include "geometry/outline_contours.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// Decides where contours meet and whether a point lies inside one. Each segment of one contour is
// compared with the segments of the other, and the meeting points go through ProcessMatch, which
// separates touches from crossings and sets the flag that becomes the result. A contour is
// searched against itself along the same path, with itself as the other contour. The inside test
// instead works on a copy split at its extremes and counts crossings to the left of the point,
// looking ahead to the next vertical movement when the line meets a segment's end.
TScanDirection VerticalMovement(const TCoordinatePoint& a, const TCoordinatePoint& b) {
    if (a.Y > b.Y) return sdDown;
    if (a.Y < b.Y) return sdUp;
    return sdHorizontal;
}

// The vertical movement of the first segment after aSegment (from its end, wrapping
// to the contour's start) that moves up or down, its points rounded.
TScanDirection NextVerticalMovement(const TContour& aContour, const TContourSegment& aSegment) {
    TContourIterationNextVerticalMovement state;
    auto step = [&](const TContourSegment& segment, bool& abort) {
        TContourSegment s = segment;
        s.RoundAll();
        state.ScanDirection = VerticalMovement(s.Point1(), s.LastPoint());
        // A horizontal segment leaves abort unset, so the walk passes over flat runs until
        // something rises or falls.
        if (state.ScanDirection == sdUp || state.ScanDirection == sdDown) abort = true;
    };
    aContour.IterateSegmentsRange(aSegment.LastIndex, aContour.Count() - 1, step);
    // If the whole contour is flat, the result is neither sdUp nor sdDown, so it never equals the
    // direction of a moving segment in the caller.
    if (state.ScanDirection != sdUp && state.ScanDirection != sdDown)
        aContour.IterateSegmentsRange(0, aSegment.LastIndex, step);
    return state.ScanDirection;
}

} // namespace

// Only a crossing sets Intersecting. Contours that merely touch therefore count as not
// overlapping, although their touching points are listed. Either list may be null, in which case
// the point is classified but not stored.
void TContourIterationIntersecting::ProcessMatch(const TCoordinatePoint& aCrossPoint,
                                                 const TContourSegment& aSegment1,
                                                 const TContourSegment& aSegment2) {
    const bool touching = TIntersecting::SegmentsTouchAt(aCrossPoint, aSegment1, aSegment2);
    // One meeting point found from both sides comes out of the two searches a few ulps
    // apart: it is listed once (within 1e-7).
    auto addOnce = [&](TCoordinateList* aList) {
        if (aList && !aList->HasEqual(aCrossPoint)) aList->Add(aCrossPoint);
    };
    if (touching) {
        addOnce(TouchingPoints);
        return;
    }
    Intersecting = true;
    addOnce(TheIntersectingPoints);
}

bool TContour::OverlapsWithContourInternaly(const TContour& aContour, bool aFindAllIntersections,
                                            TCoordinateList* aIntersectingPoints,
                                            TCoordinateList* aTouchingPoints) const {
    // Contours whose boxes do not overlap are rejected before any segment is compared, and both
    // lists stay as the caller passed them.
    if (!TIntersecting::OverlappingBoundingBoxesReal(CalculateFullBoundingBox(), aContour.CalculateFullBoundingBox()))
        return false;
    TContourIterationIntersecting state;
    state.Init();
    state.Contour = &aContour;
    state.FindAllIntersections = aFindAllIntersections;
    state.TheIntersectingPoints = aIntersectingPoints;
    state.TouchingPoints = aTouchingPoints;
    TCoordinateList excludes;
    IterateSegments([&](const TContourSegment& a, bool& abortOuter) {
        state.Segment = a;
        aContour.IterateSegments([&](const TContourSegment& b, bool&) {
            if (a.SegmentType < stLine || b.SegmentType < stLine) return;
            excludes.Clear();
            if (a.Source == b.Source) {
                // The same source means a contour is being searched against itself. A segment is
                // not compared with itself, and the end it shares with a neighbour is excluded,
                // since otherwise every joint would be reported as a meeting point.
                if (a.FirstIndex == b.FirstIndex) return;
                if (b.LastIndex == a.FirstIndex) excludes.AddCoordinateUnique(a.Point1());
                if (a.LastIndex == b.FirstIndex) excludes.AddCoordinateUnique(a.LastPoint());
            }
            // Explicit start points are excluded for two different contours as well. Implied
            // starts are not, so a meeting there can still be reported.
            if (!a.FirstPointVirtual()) excludes.AddCoordinateUnique(a.Point1());
            if (!b.FirstPointVirtual()) excludes.AddCoordinateUnique(b.Point1());
            for (const TIntersectingMatchBeziers& m : TIntersecting::IntersectingSegments(a, b, &excludes))
                state.ProcessMatch(m.CrossPoint, a, b);
        });
        // The flag is looked at only after the inner walk, so the current segment is still
        // compared with the whole other contour. Without aFindAllIntersections the lists can
        // therefore hold several points and yet be incomplete.
        if (state.Intersecting && !aFindAllIntersections) abortOuter = true;
    });
    return state.Intersecting;
}

bool TContour::SelfIntersecting(TCoordinateList* aIntersectingPoints) const {
    // The null list drops touches, so the caller receives crossings only.
    return OverlapsWithContourInternaly(*this, true, aIntersectingPoints, nullptr);
}

// An odd number of crossings at or left of the point means inside. For a square from (0,0) to
// (10,10) and the point (5,5), only the side at X 0 is counted, giving 1 and true.
bool TContour::PointInContourInternally(const TCoordinatePoint& aPoint, double) const {
    if (Count() <= 2) return false;
    if (!TIntersecting::PointInRect(CalculateFullBoundingBox(), aPoint)) return false;
    // Every curve of the copy moves in one vertical direction.
    TContour copy(fBezierCurve);
    copy.Assign(*this);
    copy.InsertOnCurveExtremePoints(true, nullptr, true, false, TDoubleRect{});
    TContourIterationPointInContour state;
    state.Point = aPoint;
    // A horizontal line through the point. Its length limits the test to contours with X between
    // -5000000 and 5000000.
    state.VertLineDouble = {{-5000000, aPoint.Y}, {5000000, aPoint.Y}};
    TCoordinateList excludes;
    copy.IterateSegments([&](const TContourSegment& s, bool&) {
        if (s.SegmentType < stLine || s.SameLocation()) return;
        const TCoordinatePoint p1 = s.Point1();
        const TCoordinatePoint pl = s.LastPoint();
        const TScanDirection dir = VerticalMovement(p1, pl);
        const bool moves = dir == sdUp || dir == sdDown;
        excludes.Clear();
        // A vertex belongs to two segments. Excluding each segment's start leaves it to the
        // segment that ends there, so it is not counted twice.
        excludes.Add(p1);
        auto count = [&](const TCoordinatePoint& c) {
            // Equality counts as left. On the square with sides at X 0 and 10, a point on the left
            // side gets 1 and is inside, while one on the right side gets 2 and is not.
            if (c.X <= aPoint.X) ++state.LeftCount;
            else ++state.RightCount;
        };
        auto countSingle = [&](const TCoordinatePoint& c) {
            // A hit at the segment's end counts only if the outline goes on in the same vertical
            // direction, which means it passes through the line. At a peak, up followed by down,
            // it only touches the line and adds nothing.
            const bool atEnd = std::fabs(c.X - pl.X) < 1e-8 && std::fabs(c.Y - pl.Y) < 1e-8;
            if (!atEnd) {
                if (moves) count(c);
            } else if (moves && dir == NextVerticalMovement(copy, s)) {
                count(c);
            }
        };
        if (s.SegmentType == stLine) {
            TCoordinatePoint cross;
            if (TIntersecting::IntersectingLines(s.ToLine(), state.VertLineDouble, &excludes, cross))
                countSingle(cross);
            return;
        }
        TIntersectingLineBezier hits;
        if (s.SegmentType == stQuadratic)
            TIntersecting::IntersectingBezierWithDoubleLine(s.ToBezierRecQuadratic(), state.VertLineDouble, &excludes,
                                                            nullptr, hits);
        else
            TIntersecting::IntersectingBezierCubicWithDoubleLine(s.ToBezierRecCubic(), state.VertLineDouble,
                                                                 &excludes, nullptr, hits);
        if (hits.Match.size() >= 2) {
            for (const auto& m : hits.Match) count(m.CrossPoint);
        } else if (hits.Match.size() == 1) {
            countSingle(hits.Match[0].CrossPoint);
        }
    });
    return state.LeftCount % 2 != 0;
}

bool TContour::PointInContour(const TCoordinatePoint& aPoint, double aMargin) const {
    // A point the parity count rejects, such as one on a right-hand side, is still accepted if
    // PointOnOutline reports it.
    return PointInContourInternally(aPoint, aMargin) || PointOnOutline(aPoint, aMargin);
}

// True when some choice of start point, in either direction, makes all points match after
// rounding. Two empty contours are not equal.
bool TContour::Equals(const TContour& OtherContour) const {
    const int32_t n = Count();
    if (fBezierCurve != OtherContour.BezierCurve() || n == 0 || n != OtherContour.Count()) return false;
    auto same = [](const TTrueTypePoint& a, const TTrueTypePoint& b) {
        return a.OnCurve == b.OnCurve && RoundValue(a.Coordinate.X) == RoundValue(b.Coordinate.X) &&
               RoundValue(a.Coordinate.Y) == RoundValue(b.Coordinate.Y);
    };
    for (int direction = 0; direction < 2; ++direction) {
        for (int32_t s = 0; s < n; ++s) {
            bool all = true;
            for (int32_t k = 0; k < n && all; ++k) {
                // With n 4 and s 1 the forward order is 1, 2, 3, 0 and the backward order is 1, 0,
                // 3, 2. Adding n keeps the backward index from going negative.
                const int32_t mine = direction == 0 ? (s + k) % n : (n + s - k) % n;
                all = same(fItems[mine], OtherContour[k]);
            }
            if (all) return true;
        }
    }
    return false;
}

// Points are paired by index from each contour's own start, so the same shape with a shifted start
// can fail here while Equals accepts it.
bool TContour::CompatibleNodes(const TContour& aContour) const {
    if (Count() != aContour.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (fItems[i].OnCurve != aContour[i].OnCurve) return false;
    return true;
}

} // namespace vellumite
