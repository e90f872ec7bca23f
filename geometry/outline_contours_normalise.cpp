// Bringing a contour's point list into the form later steps expect: implied points made
// explicit, cubic point patterns repaired, start point chosen, rounding, straight
// segments as curves, and corners extended past their point.

#include "geometry/outline_contours.h"
#include "platform/numeric.h"

namespace vellumite {

// Edits the point list in place, in passes that each establish one property of it. The passes that
// insert between neighbours run from the last point to the first, so an insertion does not shift
// the points still to be visited, and they reach neighbours through RealPoint because i - 1 and i
// + 1 can fall outside the list. Some passes apply to one curve kind only and return at once for
// the other. ExtendCorners is driven by a flag on the points and clears it as it goes.
void TContour::FixOffOff() {
    if (fBezierCurve != bcQuadraticTTF || Count() < 2) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TTrueTypePoint& p = fItems[i];
        const TTrueTypePoint& next = RealPoint(i + 1);
        if (p.OnCurve || next.OnCurve) continue;
        // Two controls (0,0) and (10,20) get the on-curve point (5,10) between them, which makes
        // the implied point explicit without changing the shape. Its flags distinguish it from
        // points that were already there. p and next refer into the list and are not used after
        // the insertion.
        InsertNewCoordinatePoint(i + 1, MidPoint(p.Coordinate, next.Coordinate), true)
            .Flags = TTrueTypePointFlags{ttpfMarkForDeletion, ttpfVirtual};
    }
}

// Leaves two controls between on-curve points where it finds one or too many: a lone control is
// doubled, and a control between two others gets an on-curve copy before it.
void TContour::ForceValidCurve() {
    if (fBezierCurve != bcCubicCFF) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TTrueTypePoint& a = RealPoint(i - 1);
        const TTrueTypePoint& b = fItems[i];
        const TTrueTypePoint& c = RealPoint(i + 1);
        // For on, c1, c2, c3, on the pass first puts an on-curve copy before c2. At c1 it then
        // finds a lone control and doubles it, giving on, c1, c1, on, c2, c3, on, which is two
        // complete cubics.
        if (a.OnCurve && !b.OnCurve && c.OnCurve) InsertNewCoordinatePoint(i, b.Coordinate, false);
        else if (!a.OnCurve && !b.OnCurve && !c.OnCurve) InsertNewCoordinatePoint(i, b.Coordinate, true);
    }
}

void TContour::AddOffCurvesBetweenOnCurves() {
    for (int32_t i = Count() - 1; i >= 0; --i) {
        // Both coordinates are copied out, since the second cubic insertion still needs them after
        // the first has changed the list.
        const TCoordinatePoint a = fItems[i].Coordinate;
        const TTrueTypePoint& next = RealPoint(i + 1);
        if (!fItems[i].OnCurve || !next.OnCurve) continue;
        const TCoordinatePoint b = next.Coordinate;
        if (fBezierCurve == bcQuadraticTTF) {
            InsertNewCoordinatePoint(i + 1, MidPoint(a, b), false);
        } else {
            // The controls lie on the straight line, so the shape does not change: from (0,0) to
            // (30,0) they are (10,0) and (20,0). A quadratic gets the single control (15,0).
            InsertNewCoordinatePoint(i + 1, TIntersecting::PointBetweenEx(a, b, 1.0 / 3), false).MarkVirtual();
            InsertNewCoordinatePoint(i + 2, TIntersecting::PointBetweenEx(a, b, 2.0 / 3), false).MarkVirtual();
        }
    }
}

// Looks no further than the third point, which is enough where at most two controls follow each
// other. If neither candidate is on the curve, the start stays where it is.
void TContour::StartWithON() {
    if (Count() < 2 || First().OnCurve) return;
    if (Items(1).OnCurve) SetFirstPoint(1);
    else if (Count() > 2 && Items(2).OnCurve) SetFirstPoint(2);
}

void TContour::StartWithOnAtBottomLeft() {
    if (Count() < 2) return;
    int32_t best = -1;
    int64_t bestX = 0, bestY = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TTrueTypePoint& p = fItems[i];
        if (!p.OnCurve) continue;
        const int64_t x = RoundValue(p.Coordinate.X), y = RoundValue(p.Coordinate.Y);
        // Takes the lowest on-curve point and, at equal rounded Y, the one with the larger X: of
        // (0,0), (10,0) and (5,8) it picks (10,0).
        if (best < 0 || y < bestY || (y == bestY && x > bestX)) {
            best = i;
            bestX = x;
            bestY = y;
        }
    }
    // Nothing to do for 0, already the start, or for -1, when no point is on the curve.
    if (best > 0) SetFirstPoint(best);
}

void TContour::RoundCoordinates() {
    for (TTrueTypePoint& p : fItems) p.Coordinate = p.Coordinate.Round();
}

void TContour::ExtendCorners() {
    // The flagged points, last first. Insertions never reorder the points already there,
    // so the last point still flagged is always the next one.
    auto at = [&](int32_t aIndex) -> TTrueTypePoint& { return fItems[aIndex]; };
    for (;;) {
        int32_t self = Count() - 1;
        while (self >= 0 && !fItems[self].Flags.Contains(ttpfExtendCorners)) --self;
        if (self < 0) break;
        // The flag goes before any early continue, since otherwise the search would find the same
        // point again and never end.
        fItems[self].Flags.Exclude(ttpfExtendCorners);
        if (!fItems[self].OnCurve || Count() < 3) continue;
        // The corner becomes two coincident on-curve points: the copy ends the incoming
        // segment, the point itself starts the outgoing one.
        int32_t copy = self;
        InsertPoint(copy, fItems[self].Coordinate, true);
        ++self;
        // Inserts the on-curve middle of the points at aFrom and aTo before aTo and returns
        // its position; the positions held in copy, self and aFrom follow the points.
        auto insertMiddle = [&](int32_t& aFrom, int32_t aTo) {
            InsertPoint(aTo, MidPoint(at(aFrom).Coordinate, at(aTo).Coordinate), true);
            // With controls at 2 and 3, copy at 4 and self at 5, the middle is inserted at 3, so
            // copy becomes 5 and self 6 while aFrom stays 2. The control that was at 3 is now at
            // 4, which is why the caller works out its index again.
            for (int32_t* index : {&copy, &self, &aFrom})
                if (*index >= aTo) ++*index;
            return aTo;
        };
        if (fBezierCurve == bcQuadraticTTF) {
            int32_t b = RealIndex(copy - 1);
            if (at(b).OnCurve) {
                // A straight side is lengthened along its own line, away from the neighbouring
                // point. The two copies are moved separately, each along its own side.
                at(copy).Coordinate = PointBeyond(at(b).Coordinate, at(copy).Coordinate, 40);
            } else {
                int32_t a = RealIndex(copy - 2);
                // The trim needs a complete curve with an on-curve far end. Between two controls
                // that end is only implied, so it is inserted first.
                if (!at(a).OnCurve) a = insertMiddle(a, b), b = RealIndex(copy - 1);
                const TBezierQuadratic trimmed =
                    TrimQuadraticAtCircle(at(a).Coordinate, at(b).Coordinate, at(copy).Coordinate);
                // Only the control and the corner copy are written back. The far end keeps its
                // place, so the neighbouring segment is not affected.
                at(b).Coordinate = trimmed.PointB;
                at(copy).Coordinate = trimmed.PointC;
            }
            int32_t e = RealIndex(self + 1);
            if (at(e).OnCurve) {
                at(self).Coordinate = PointBeyond(at(e).Coordinate, at(self).Coordinate, 40);
            } else {
                int32_t f = RealIndex(self + 2);
                if (!at(f).OnCurve) f = insertMiddle(e, f);
                // The outgoing curve is passed backwards, from its far end to the corner, so the
                // same helper works on the corner's end here too.
                const TBezierQuadratic trimmed =
                    TrimQuadraticAtCircle(at(f).Coordinate, at(e).Coordinate, at(self).Coordinate);
                at(e).Coordinate = trimmed.PointB;
                at(self).Coordinate = trimmed.PointC;
            }
        } else {
            const int32_t c = RealIndex(copy - 1);
            if (at(c).OnCurve) {
                at(copy).Coordinate = PointBeyond(at(c).Coordinate, at(copy).Coordinate, 40);
            } else {
                // Relies on two controls before the corner and an on-curve point before those, the
                // pattern ForceValidCurve establishes.
                const int32_t b = RealIndex(copy - 2);
                const TBezierCubic trimmed = TrimCubicAtCircle(at(RealIndex(copy - 3)).Coordinate, at(b).Coordinate,
                                                               at(c).Coordinate, at(copy).Coordinate);
                at(b).Coordinate = trimmed.PointB;
                at(c).Coordinate = trimmed.PointC;
                at(copy).Coordinate = trimmed.PointD;
            }
            const int32_t f = RealIndex(self + 1);
            if (at(f).OnCurve) {
                at(self).Coordinate = PointBeyond(at(f).Coordinate, at(self).Coordinate, 40);
            } else {
                const int32_t g = RealIndex(self + 2);
                // Reversed like the outgoing quadratic, so PointB belongs to the control further
                // from the corner and PointC to the nearer one.
                const TBezierCubic trimmed = TrimCubicAtCircle(at(RealIndex(self + 3)).Coordinate, at(g).Coordinate,
                                                               at(f).Coordinate, at(self).Coordinate);
                at(g).Coordinate = trimmed.PointB;
                at(f).Coordinate = trimmed.PointC;
                at(self).Coordinate = trimmed.PointD;
            }
        }
    }
}

} // namespace vellumite
