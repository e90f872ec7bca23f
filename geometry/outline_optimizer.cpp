// Point reduction by curve refitting: the contour is cut into runs between corners and
// extremes and each run is refitted with fewer curves within a tolerance.

#include <algorithm>
#include <cmath>

#include "geometry/outline_contours.h"
#include "geometry/poly_polygon.h"

namespace vellumite {

namespace {

// p lies beyond both neighbours in X or in Y.
bool LocalExtreme(const TCoordinatePoint& p, const TCoordinatePoint& a, const TCoordinatePoint& b) {
    // Comparisons are strict, so a point level with one neighbour is no extreme in that direction.
    // With Y values 0, 10 and 10 the middle point does not count.
    return (p.X > a.X && p.X > b.X) || (p.X < a.X && p.X < b.X) || (p.Y > a.Y && p.Y > b.Y) ||
           (p.Y < a.Y && p.Y < b.Y);
}

// Joins neighbouring quadratics of the run where one curve stays within the tolerance.
bool RefitQuadraticRun(TContour& run, double aTolerance) {
    bool changed = false;
    if (run.Count() < 5) return false;
    for (int32_t i = 0; i < run.Count(); ++i) {
        int32_t at[5];
        TTrueTypePoint p[5];
        // Points are copied along with their real indexes. In a run that starts and ends on-curve,
        // a window wrapping past the end has two on-curve points side by side and fails the
        // pattern test.
        for (int k = 0; k < 5; ++k) p[k] = run[at[k] = run.RealIndex(i + k)];
        if (!(p[0].OnCurve && !p[1].OnCurve && p[2].OnCurve && !p[3].OnCurve && p[4].OnCurve)) continue;
        const TCoordinatePoint &a = p[0].Coordinate, &b = p[1].Coordinate, &c = p[2].Coordinate,
                               &d = p[3].Coordinate, &e = p[4].Coordinate;
        // An extreme or an inflection at the shared point c must survive, since a single quadratic
        // cannot bend both ways.
        if (LocalExtreme(c, a, e) || TIntersecting::IsInflection(a, b, c, d, e)) continue;
        const TJoinedQuadratic j = JoinQuadratics(a, b, c, d, e, true);
        // Written this way, the test also rejects an error that is not a number.
        if (!j.Valid || !(aTolerance > j.Error)) continue;
        run[at[1]].Coordinate = j.Control;
        // The window a b c d e shrinks to a, the new control and e. The loop then moves on, so the
        // joined curve is not extended again from a in this pass.
        run.DeleteIndexes({at[3], at[2]});
        changed = true;
    }
    return changed;
}

bool RefitCubicRun(TContour& run, double aTolerance) {
    bool changed = false;
    int32_t i = 0;
    while (run.Count() >= 7 && i < run.Count()) {
        int32_t at[7];
        TTrueTypePoint p[7];
        for (int k = 0; k < 7; ++k) p[k] = run[at[k] = run.RealIndex(i + k)];
        const bool pattern = p[0].OnCurve && !p[1].OnCurve && !p[2].OnCurve && p[3].OnCurve && !p[4].OnCurve &&
                             !p[5].OnCurve && p[6].OnCurve;
        if (pattern && !LocalExtreme(p[3].Coordinate, p[0].Coordinate, p[6].Coordinate)) {
            const TJoinedCubic j =
                JoinBezierCubics(p[0].Coordinate, p[1].Coordinate, p[2].Coordinate, p[3].Coordinate,
                                 p[4].Coordinate, p[5].Coordinate, p[6].Coordinate, false, aTolerance);
            if (j.Valid && aTolerance >= j.Error) {
                run[at[1]].Coordinate = j.Control1;
                run[at[2]].Coordinate = j.Control2;
                run[at[1]].MarkReal();
                run[at[2]].MarkReal();
                run.DeleteIndexes({at[5], at[4], at[3]});
                changed = true;
                // The index stays put, so the joined curve is tried against the next one straight
                // away. Each join removes three points, which guarantees that the loop ends.
                continue;
            }
        }
        ++i;
    }
    return changed;
}

// Removes controls that sit on the middle of their chord and on-curve points redundant
// between two controls.
void CleanUpQuadraticRun(TContour& run) {
    // Going backwards keeps the lower indexes valid after a deletion, and the two end points are
    // never candidates. For a (0,0), b (5,0.5) and c (10,0) the control is 0.5 from the chord's
    // middle, so it goes and a line remains.
    for (int32_t n = run.Count() - 2; n >= 1; --n) {
        if (n + 1 >= run.Count()) continue;
        const TTrueTypePoint& a = run[n - 1];
        const TTrueTypePoint& b = run[n];
        const TTrueTypePoint& c = run[n + 1];
        if (a.OnCurve && !b.OnCurve && c.OnCurve &&
            TIntersecting::DistanceBetweenPoints(b.Coordinate, MidPoint(a.Coordinate, c.Coordinate)) < 0.75)
            run.Delete(n);
    }
    if (run.Count() < 3) return;
    for (int32_t n = run.Count() - 2; n >= 1; --n) {
        if (n >= run.Count()) continue;
        if (TIntersecting::IsRedundantOnBetweenOffs(run.RealPoint(n - 2), run.RealPoint(n - 1), run.RealPoint(n),
                                                    run.RealPoint(n + 1), run.RealPoint(n + 2)))
            run.Delete(n);
    }
}

} // namespace

// --- the run ---

TOutlineSegment::TOutlineSegment(TBezierCurve aBezierCurve)
    : fBezierCurve(aBezierCurve), Points(std::make_unique<TContour>(aBezierCurve)) {
    // The ends of a run are joined to neighbouring runs and not to each other.
    Points->SetClosed(false);
}

TOutlineSegment::~TOutlineSegment() = default;

void TOutlineSegment::AddFirst() {
    if (!Points->Count()) return;
    Points->AddCopy(Points->First());
}

void TOutlineSegment::AddPoint(const TTrueTypePoint& aPoint) { Points->AddCopy(aPoint); }

void TOutlineSegment::AddSegment(const TOutlineSegment& aSegment) {
    for (int32_t i = 0; i < aSegment.Points->Count(); ++i) Points->AddCopy(aSegment.Points->Items(i));
}

void TOutlineSegment::AddToContour(TContour& aContour) const {
    // The last point is left out below because the next run begins with the same point. An empty
    // run at the end of the list adds nothing.
    if (Points->Count() < 2) return;
    for (int32_t i = 0; i < Points->Count() - 1; ++i) aContour.AddCopy(Points->Items(i));
}

void TOutlineSegment::Assign(const TOutlineSegment& aOutlineSegment) {
    Points->Clear();
    AddSegment(aOutlineSegment);
}

bool TOutlineSegment::IsEmpty() const { return Points->Count() == 0; }

void TOutlineSegment::OptimizeSegment(double aTolerance) {
    if (Points->Count() < 5) return;
    // A tolerance of 0 or less becomes 0.25, so even then tiny deviations may be joined.
    const double tolerance = std::clamp(aTolerance, 0.25, 500.0);
    const bool quadratic = fBezierCurve == bcQuadraticTTF;
    auto refit = [&](TContour& run, double tol) {
        return quadratic ? RefitQuadraticRun(run, tol) : RefitCubicRun(run, tol);
    };
    TOutlineSegment copy(fBezierCurve);
    copy.Assign(*this);
    // Joining is greedy and depends on where it starts. The copy is refitted from its far end
    // first, then turned back and, if something was joined, refitted forwards at half the
    // tolerance.
    copy.Points->Reverse();
    const bool changed = refit(*copy.Points, tolerance);
    copy.Points->Reverse();
    if (changed) refit(*copy.Points, tolerance / 2);
    if (quadratic) {
        CleanUpQuadraticRun(*copy.Points);
        CleanUpQuadraticRun(*Points);
    }
    // On equal counts the run keeps its own points. Quadratic runs have had their own clean-up by
    // then, so they can change even without the copy being adopted.
    if (copy.Points->Count() < Points->Count()) Assign(copy);
}

// --- the optimizer ---

void TOutlineOptimizer::OptimizeOutline(TContour& aContour) {
    if (aContour.BezierCurve() == bcQuadraticTTF) OptimizeQuadratic(aContour);
    else if (aContour.BezierCurve() == bcCubicCFF) OptimizeCubic(aContour);
}

void TOutlineOptimizer::RefitRuns(TContour& aContour) {
    // A single run means that no cut was found, so its first point is repeated at the end to let
    // the last curve reach it.
    if (Segments.size() == 1) {
        Segments[0]->AddFirst();
    } else if (!Segments.back()->IsEmpty() && aContour.Closed()) {
        // A closed contour may start in the middle of a run. The unfinished tail is then joined to
        // the front run and moved to the start: R0, R1, R2 becomes R2 with R0, then R1.
        Segments.back()->AddSegment(*Segments.front());
        Segments.erase(Segments.begin());
        std::rotate(Segments.begin(), Segments.end() - 1, Segments.end());
    }
    for (auto& run : Segments) run->OptimizeSegment(Tolerance);
    // The runs hold their own copies of the points by now, so the contour can be emptied and
    // written anew.
    aContour.Clear();
    for (const auto& run : Segments) run->AddToContour(aContour);
}

void TOutlineOptimizer::OptimizeQuadratic(TContour& aContour) {
    if (aContour.Count() < 2) return;
    aContour.MarkAllOrg();
    for (int pass = 0; pass < 2; ++pass) {
        aContour.InsertOnCurveExtremePoints(true, nullptr, true, true, TDoubleRect{});
        aContour.AddOffCurvesBetweenOnCurves();
    }
    if (aContour.Count() >= 5) {
        const bool firstOn = aContour.First().OnCurve;
        const int32_t count = aContour.Count();
        Segments.push_back(std::make_unique<TOutlineSegment>(bcQuadraticTTF));
        // The walk takes p[0] and p[2] as on-curve and steps over one control at a time, so it
        // must begin on an on-curve point and the points must alternate, except at straight edges.
        for (int32_t i = firstOn ? 0 : 1; i < count;) {
            const TTrueTypePoint* p[5];
            for (int k = 0; k < 5; ++k) p[k] = &aContour.RealPoint(i + k);
            TOutlineSegment& run = *Segments.back();
            // A straight edge ends the current run, since there is no curve beyond it to join
            // with.
            if (p[1]->OnCurve) {
                run.AddPoint(*p[0]);
                run.AddPoint(*p[1]);
                Segments.push_back(std::make_unique<TOutlineSegment>(bcQuadraticTTF));
                i += 1;
                continue;
            }
            i += 2;
            run.AddPoint(*p[0]);
            run.AddPoint(*p[1]);
            // The cut point is added here and again as the first point of the next run.
            // AddToContour later drops one of the two.
            if (p[3]->OnCurve || LocalExtreme(p[2]->Coordinate, p[0]->Coordinate, p[4]->Coordinate)) {
                run.AddPoint(*p[2]);
                Segments.push_back(std::make_unique<TOutlineSegment>(bcQuadraticTTF));
            }
        }
        RefitRuns(aContour);
        if (aContour.Closed() && !firstOn) aContour.SetFirstPoint(aContour.Count() - 1);
    }
    aContour.DeleteRedundantPoints(0.25, 0.25);
    aContour.FixDuplicateKnots();
}

void TOutlineOptimizer::OptimizeCubic(TContour& aContour) {
    if (aContour.Count() < 2) return;
    if (ForceOnCurveExtremePoints) aContour.InsertOnCurveExtremePoints(true, nullptr, true, true, TDoubleRect{});
    aContour.AddOffCurvesBetweenOnCurves();
    if (aContour.Count() >= 7) {
        int32_t i = 0;
        // Depending on where the contour starts, one or two controls come before the first
        // on-curve point.
        if (!aContour.First().OnCurve) i = aContour.Items(1).OnCurve ? 1 : 2;
        const int32_t count = aContour.Count();
        Segments.push_back(std::make_unique<TOutlineSegment>(bcCubicCFF));
        while (i < count) {
            const TTrueTypePoint* p[7];
            for (int k = 0; k < 7; ++k) p[k] = &aContour.RealPoint(i + k);
            TOutlineSegment& run = *Segments.back();
            if (p[1]->OnCurve) {
                run.AddPoint(*p[0]);
                run.AddPoint(*p[1]);
                Segments.push_back(std::make_unique<TOutlineSegment>(bcCubicCFF));
                i += 1;
                continue;
            }
            const int32_t middle = i + 3;
            i += 3;
            const TCoordinatePoint &a = p[0]->Coordinate, &m = p[3]->Coordinate, &e = p[6]->Coordinate;
            // Besides lines and extremes, nearly coinciding end points and bends of more than 10
            // degrees cut the run. A joint of 172 degrees is 8 off and can be smoothed away, while
            // one of 165 degrees is kept as a corner.
            const bool cut = p[4]->OnCurve || LocalExtreme(m, a, e) || TIntersecting::SamePoint(m, a, 0.1) ||
                             TIntersecting::SamePoint(m, e, 0.1) ||
                             std::fabs(aContour.AngleAtIndex(aContour.RealIndex(middle)) - 180) > 10;
            run.AddPoint(*p[0]);
            run.AddPoint(*p[1]);
            run.AddPoint(*p[2]);
            if (cut) {
                run.AddPoint(*p[3]);
                Segments.push_back(std::make_unique<TOutlineSegment>(bcCubicCFF));
            }
        }
        RefitRuns(aContour);
    }
    aContour.DeleteRedundantPoints(0.25, 0.25);
}

void TContour::OptimizeContour(double aTolerance, bool aForceOnCurveExtremePoints) {
    if (Count() < 2) return;
    // Each call needs a new optimizer because the list of runs is filled but not emptied
    // afterwards.
    TOutlineOptimizer optimizer;
    optimizer.Tolerance = aTolerance;
    optimizer.ForceOnCurveExtremePoints = aForceOnCurveExtremePoints;
    optimizer.OptimizeOutline(*this);
}

} // namespace vellumite
