// Contour measurement beyond the boxes: on-curve points at the curve extremes.

#include "geometry/outline_contours.h"
#include "platform/numeric.h"

namespace vellumite {

// Rebuilds the contour in a separate point list, cutting curves where they turn horizontally or
// vertically so that an on-curve point sits at each accepted extreme. Each segment writes its
// start and controls and leaves its end to the next segment, which is why an open contour needs
// its tail copied afterwards. Implied quadratic points need extra care, since one can be an
// extreme itself or can be written by two neighbouring curves. The finished list replaces the
// contour's points only at the very end, so the walk always reads the original.
bool TContour::InsertOnCurveExtremePoints(bool PerformMethod, TCoordinateList* TheIntersectingPoints, bool Local,
                                          bool aRound, const TDoubleRect& TheVisualGlyphBoundingBox) {
    TContourIterationExtremes state(fBezierCurve);
    state.Contour->SetClosed(fClosed);
    state.PerformMethod = PerformMethod;
    state.ExtremePoints = TheIntersectingPoints;
    state.Local = Local;
    state.Round = aRound;
    state.BoundingBox = TheVisualGlyphBoundingBox;
    // The box is consulted only when Local is false, so a caller that sets Local can pass an empty
    // one.
    auto outside = [&](const TCoordinatePoint& p) { return !TIntersecting::PointInRect(state.BoundingBox, p); };
    // The last point appended to the built list, to keep an implied point made explicit
    // at the end of one curve from being appended again as the start of the next.
    auto lastAppendedIs = [&](const TCoordinatePoint& p) {
        const TContour& built = *state.Contour;
        return built.Count() > 0 && built.Last().OnCurve && built.Last().Coordinate.IsEqual(p);
    };
    // Stays -1 if no segment is visited, and the open tail below then starts at point 0.
    int32_t lastIndex = -1;
    bool lastVirtual = false;
    IterateSegments([&](const TContourSegment& segment, bool&) {
        TContourSegment s = segment;
        if (state.Round) s.RoundAll();
        lastIndex = s.LastIndex;
        lastVirtual = s.LastPointVirtual();
        switch (s.SegmentType) {
        case stPoint:
        case stLine: state.PerformAddToContour(s.fPoint1, true); break;
        case stCubic: {
            const TBezierCubic curve = s.ToBezierRecCubic();
            TExtremes extremes;
            TIntersecting::CalcExtremesCubic(extremes, s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4);
            if (extremes.empty()) {
                state.PerformAddToContour(s.fPoint1, true);
                state.PerformAddToContour(s.fPoint2, false);
                state.PerformAddToContour(s.fPoint3, false);
                break;
            }
            const size_t n = extremes.size();
            double from = 0;
            for (size_t i = 0; i <= n; ++i) {
                const double t = i < n ? extremes[i] : 1.0;
                // A rejected extreme leaves from where it was, so the next piece covers both
                // stretches. With extremes 0.3 and 0.7 and the first one inside the box, the
                // pieces are 0 to 0.7 and 0.7 to 1. The round with i equal to n always runs, since
                // it writes the rest of the curve.
                if (!(i == n || state.Local || outside(CubicPointAt(curve, t)))) continue;
                const TBezierCubic piece = CubicSubCurve(curve, from, t);
                from = t;
                const auto& [a, b, c, d] = piece;
                // Tells whether the controls have collapsed onto an end of the piece. If neither
                // end has both controls on it, the piece is a real curve. If one has, the piece is
                // straight and only its start is written. If all four points coincide it has no
                // length and adds nothing.
                const bool offA = !b.IsEqual(a) || !c.IsEqual(a);
                const bool offD = !b.IsEqual(d) || !c.IsEqual(d);
                if (offA && offD) {
                    state.PerformAddToContour(a, true);
                    state.PerformAddToContour(b, false);
                    state.PerformAddToContour(c, false);
                    // Ends that belong to the original segment are not new points, so only cuts
                    // inside the curve are handed to the extreme list.
                    if (!a.IsEqual(s.fPoint1)) state.AddToExtremeList(a);
                    if (!d.IsEqual(s.fPoint4)) state.AddToExtremeList(d);
                } else if (offA) {
                    state.PerformAddToContour(a, true);
                } else if (!d.IsEqual(b) || !d.IsEqual(c)) {
                    state.PerformAddToContour(a, true);
                }
            }
            break;
        }
        case stQuadratic: {
            bool marked = false;
            if ((state.Local || outside(s.fPoint1)) && s.FirstPointVirtual()) {
                // The implied start may itself be an extreme: both neighbouring controls
                // share its coordinate and both neighbouring on-curve points lie on one side.
                TContourSegment q = segment.GetPrevSegment();
                if (state.Round) q.RoundAllIncludingVirtual();
                const TCoordinatePoint &p1 = s.fPoint1, &p2 = s.fPoint2, &p3 = s.fPoint3;
                // With controls (10,40) and (10,60) the implied start is (10,50). If the
                // neighbouring on-curve points have X 4 and 6, the product is (-6) * (-4) or its
                // mirror, which is positive, so both lie to the left and the start is the
                // rightmost point. The test on Y below works the same way.
                if (RoundValue(p1.X) == RoundValue(p2.X) && RoundValue(p2.X) == RoundValue(q.fPoint2.X) &&
                    (p3.X - p1.X) * (q.fPoint1.X - p1.X) > 0) {
                    state.AddToExtremeList(p1);
                    marked = true;
                }
                if (RoundValue(p1.Y) == RoundValue(p2.Y) && RoundValue(p2.Y) == RoundValue(q.fPoint2.Y) &&
                    (p3.Y - p1.Y) * (q.fPoint1.Y - p1.Y) > 0) {
                    state.AddToExtremeList(p1);
                    marked = true;
                }
            }
            const TBezierQuadratic curve = s.ToBezierRecQuadratic();
            TExtremes extremes;
            TIntersecting::CalcExtremesQuadratic(extremes, curve);
            if (extremes.empty()) {
                // An implied start that is no extreme is left out, because the two controls around
                // it still imply it. A marked one is written unless the previous curve has already
                // done so.
                if ((!s.FirstPointVirtual() || marked) && !(s.FirstPointVirtual() && lastAppendedIs(s.fPoint1)))
                    state.PerformAddToContour(s.fPoint1, true);
                state.PerformAddToContour(s.fPoint2, false);
                break;
            }
            const size_t n = extremes.size();
            double from = 0;
            for (size_t i = 0; i <= n; ++i) {
                const double t = i < n ? extremes[i] : 1.0;
                // Cuts are accepted and pieces chained as for cubics, but the start of a piece may
                // already have been written as the implied end of the previous curve.
                if (!(i == n || state.Local || outside(QuadraticPointAt(curve, t)))) continue;
                const TBezierQuadratic piece = QuadraticSubCurve(curve, from, t);
                from = t;
                const auto& [a, b, c] = piece;
                const bool offA = !b.IsEqual(a), offC = !b.IsEqual(c);
                const bool duplicate = s.FirstPointVirtual() && a.IsEqual(s.fPoint1) && lastAppendedIs(a);
                if (offA && offC) {
                    if (!duplicate) state.PerformAddToContour(a, true);
                    state.PerformAddToContour(b, false);
                    if (!a.IsEqual(s.fPoint1)) state.AddToExtremeList(a);
                    if (!c.IsEqual(s.fPoint3)) state.AddToExtremeList(c);
                    // Cutting moves the last control, so the joint would no longer be implied in
                    // the same place. The curve (10,0), (0,10), (10,15) followed by control
                    // (20,20) is cut at t 0.5, which leaves (5,12.5) as its last control. The
                    // implied middle would become (12.5,16.25) instead of (10,15), so the joint is
                    // written out.
                    if (i == n && s.LastPointVirtual()) state.PerformAddToContour(c, true);
                } else if (offA != offC) {
                    if (!duplicate) state.PerformAddToContour(a, true);
                }
            }
            break;
        }
        default: break;
        }
    });
    // On a closed ring the last curve may end at the implied point the first curve started
    // with and already appended: it is not appended a second time.
    if (fClosed && lastVirtual && state.Contour->Count() >= 2) {
        TContour& built = *state.Contour;
        if (built.Last().OnCurve && built.First().OnCurve &&
            built.Last().Coordinate.IsEqual(built.First().Coordinate))
            built.Delete(built.Count() - 1);
    }
    // An open contour has no closing segment: its points after the last segment's
    // start and controls follow as they are.
    if (!fClosed && Count() > 0 && PerformMethod) {
        // The last segment's end was not written by any segment, so copying starts there. An
        // implied end has no entry of its own, and copying starts one index later.
        int32_t from = lastIndex < 0 ? 0 : lastIndex + (lastVirtual ? 1 : 0);
        for (int32_t i = from; i < Count(); ++i) {
            TCoordinatePoint p = fItems[i].Coordinate;
            // These points bypass the rounding done per segment, so it is repeated here.
            if (aRound) p = {double(RoundValue(p.X)), double(RoundValue(p.Y))};
            state.Contour->AddNewCoordinatePoint(p, fItems[i].OnCurve);
        }
    }
    // Without an extreme the built list is discarded, including any rounding, and the contour
    // stays as it was. With PerformMethod false, the result and the extreme list still tell what
    // was found.
    if (state.ExtremesCount <= 0) return false;
    if (PerformMethod) Assign(*state.Contour);
    return true;
}

} // namespace vellumite
