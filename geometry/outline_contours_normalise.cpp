// Bringing a contour's point list into the form later steps expect: implied points made
// explicit, cubic point patterns repaired, start point chosen, rounding, straight
// segments as curves, and corners extended past their point.

#include "geometry/outline_contours.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

inline TCoordinatePoint Mid(const TCoordinatePoint& a, const TCoordinatePoint& b) {
    return TIntersecting::PointBetween(a, b);
}

} // namespace

void TContour::FixOffOff() {
    if (fBezierCurve != bcQuadraticTTF || Count() < 2) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TTrueTypePoint* p = fItems[i];
        const TTrueTypePoint* next = RealPoint(i + 1);
        if (p->OnCurve || next->OnCurve) continue;
        InsertNewCoordinatePoint(i + 1, Mid(p->Coordinate, next->Coordinate), true)
            ->Flags = TTrueTypePointFlags{ttpfMarkForDeletion, ttpfVirtual};
    }
}

void TContour::ForceValidCurve() {
    if (fBezierCurve != bcCubicCFF) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TTrueTypePoint* a = RealPoint(i - 1);
        const TTrueTypePoint* b = fItems[i];
        const TTrueTypePoint* c = RealPoint(i + 1);
        if (a->OnCurve && !b->OnCurve && c->OnCurve) InsertNewCoordinatePoint(i, b->Coordinate, false);
        else if (!a->OnCurve && !b->OnCurve && !c->OnCurve) InsertNewCoordinatePoint(i, b->Coordinate, true);
    }
}

void TContour::AddOffCurvesBetweenOnCurves() {
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TCoordinatePoint a = fItems[i]->Coordinate;
        const TTrueTypePoint* next = RealPoint(i + 1);
        if (!fItems[i]->OnCurve || !next->OnCurve) continue;
        const TCoordinatePoint b = next->Coordinate;
        if (fBezierCurve == bcQuadraticTTF) {
            InsertNewCoordinatePoint(i + 1, Mid(a, b), false);
        } else {
            InsertNewCoordinatePoint(i + 1, TIntersecting::PointBetweenEx(a, b, 1.0 / 3), false)->MarkVirtual();
            InsertNewCoordinatePoint(i + 2, TIntersecting::PointBetweenEx(a, b, 2.0 / 3), false)->MarkVirtual();
        }
    }
}

void TContour::StartWithON() {
    if (Count() < 2 || First()->OnCurve) return;
    if (Items(1)->OnCurve) SetFirstPoint(1);
    else if (Count() > 2 && Items(2)->OnCurve) SetFirstPoint(2);
}

void TContour::StartWithOnAtBottomLeft() {
    if (Count() < 2) return;
    int32_t best = -1;
    int64_t bestX = 0, bestY = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TTrueTypePoint* p = fItems[i];
        if (!p->OnCurve) continue;
        const int64_t x = RoundValue(p->Coordinate.X), y = RoundValue(p->Coordinate.Y);
        if (best < 0 || y < bestY || (y == bestY && x > bestX)) {
            best = i;
            bestX = x;
            bestY = y;
        }
    }
    if (best > 0) SetFirstPoint(best);
}

void TContour::RoundCoordinates() {
    for (TTrueTypePoint* p : fItems) p->Coordinate = p->Coordinate.Round();
}

void TContour::ExtendCorners() {
    // The flagged points, last first; insertions move indexes, so they are held by object.
    std::vector<TTrueTypePoint*> flagged;
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (fItems[i]->Flags.Contains(ttpfExtendCorners)) flagged.push_back(fItems[i]);
    for (TTrueTypePoint* self : flagged) {
        self->Flags.Exclude(ttpfExtendCorners);
        const int32_t i = IndexOf(self);
        if (!self->OnCurve || Count() < 3) continue;
        // The corner becomes two coincident on-curve points: the copy ends the incoming
        // segment, the point itself starts the outgoing one.
        TTrueTypePoint* copy = InsertNewCoordinatePoint(i, self->Coordinate, true);
        auto at = [&](const TTrueTypePoint* p, int32_t offset) { return RealPoint(IndexOf(p) + offset); };
        if (fBezierCurve == bcQuadraticTTF) {
            TTrueTypePoint* b = at(copy, -1);
            if (b->OnCurve) {
                copy->Coordinate = PointBeyond(b->Coordinate, copy->Coordinate, 40);
            } else {
                TTrueTypePoint* a = at(copy, -2);
                if (!a->OnCurve)
                    a = InsertNewCoordinatePoint(IndexOf(b), Mid(a->Coordinate, b->Coordinate), true);
                const TBezierQuadratic trimmed = TrimQuadraticAtCircle(a->Coordinate, b->Coordinate, copy->Coordinate);
                b->Coordinate = trimmed.PointB;
                copy->Coordinate = trimmed.PointC;
            }
            TTrueTypePoint* e = at(self, 1);
            if (e->OnCurve) {
                self->Coordinate = PointBeyond(e->Coordinate, self->Coordinate, 40);
            } else {
                TTrueTypePoint* f = at(self, 2);
                if (!f->OnCurve)
                    f = InsertNewCoordinatePoint(IndexOf(f), Mid(e->Coordinate, f->Coordinate), true);
                const TBezierQuadratic trimmed = TrimQuadraticAtCircle(f->Coordinate, e->Coordinate, self->Coordinate);
                e->Coordinate = trimmed.PointB;
                self->Coordinate = trimmed.PointC;
            }
        } else {
            TTrueTypePoint* c = at(copy, -1);
            if (c->OnCurve) {
                copy->Coordinate = PointBeyond(c->Coordinate, copy->Coordinate, 40);
            } else {
                TTrueTypePoint* b = at(copy, -2);
                const TBezierCubic trimmed =
                    TrimCubicAtCircle(at(copy, -3)->Coordinate, b->Coordinate, c->Coordinate, copy->Coordinate);
                b->Coordinate = trimmed.PointB;
                c->Coordinate = trimmed.PointC;
                copy->Coordinate = trimmed.PointD;
            }
            TTrueTypePoint* f = at(self, 1);
            if (f->OnCurve) {
                self->Coordinate = PointBeyond(f->Coordinate, self->Coordinate, 40);
            } else {
                TTrueTypePoint* g = at(self, 2);
                const TBezierCubic trimmed =
                    TrimCubicAtCircle(at(self, 3)->Coordinate, g->Coordinate, f->Coordinate, self->Coordinate);
                g->Coordinate = trimmed.PointB;
                f->Coordinate = trimmed.PointC;
                self->Coordinate = trimmed.PointD;
            }
        }
    }
}

} // namespace vellumite
