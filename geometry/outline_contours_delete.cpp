// Deleting marked points, optionally refitting the curves around each deleted point so
// that the outline keeps its shape, and the curve-join estimates behind the refit.

#include <cmath>
#include <limits>

#include "geometry/outline_contours.h"

namespace vellumite {

namespace {

// The callers here pass weights that add up to 1, so the result lies on the line through p and q,
// beyond p when b is negative.
inline TCoordinatePoint Lin(double a, const TCoordinatePoint& p, double b, const TCoordinatePoint& q) {
    return {a * p.X + b * q.X, a * p.Y + b * q.Y};
}

// The two controls that the first and the second curve imply for one quadratic split at
// P2; false when P2 coincides with a neighbour.
bool ImpliedControls(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                     const TCoordinatePoint& P3, const TCoordinatePoint& P4, TCoordinatePoint& X1,
                     TCoordinatePoint& X2) {
    const double d1 = PointDistance(P1, P2), d2 = PointDistance(P2, P3);
    // Written as a negated comparison so that a NaN distance is refused along with zero.
    if (!(d1 > 0) || !(d2 > 0)) return false;
    // Splitting a quadratic at t leaves the distances from P2 to its neighbours in the ratio t :
    // (1 - t), so k is (1 - t) / t and the shortened handles can be stretched back to full length.
    // With P0 (0,0), P1 (5,5) and k = 1, X1 becomes 2 * (5,5) - (0,0) = (10,10). If both curves
    // really came from one quadratic, X1 and X2 coincide.
    const double k = d2 / d1;
    X1 = Lin(k + 1, P1, -k, P0);
    X2 = Lin((k + 1) / k, P3, -1 / k, P4);
    return true;
}

// The smaller distance from M to the two old quadratics (nearest points within 3 units).
bool NearestToOldQuadratics(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                            const TCoordinatePoint& P3, const TCoordinatePoint& P4, const TCoordinatePoint& M,
                            double& aError) {
    const auto r1 = TIntersecting::FindNearestPointOnBezier({P0, P1, P2}, M, 0, 1, {});
    const auto r2 = TIntersecting::FindNearestPointOnBezier({P2, P3, P4}, M, 0, 1, {});
    if (!r1.Found && !r2.Found) return false;
    // A curve without a hit enters as the largest double, so the other curve's distance wins.
    aError = std::min(r1.Found ? r1.Distance : std::numeric_limits<double>::max(),
                      r2.Found ? r2.Distance : std::numeric_limits<double>::max());
    return true;
}

// A join control K must keep the new curve within the ends' box.
TJoinedQuadratic CheckJoinControl(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                                  const TCoordinatePoint& P3, const TCoordinatePoint& P4, const TCoordinatePoint& K) {
    TJoinedQuadratic result;
    if (!TIntersecting::PointInRectMargin(TIntersecting::MakeBoundingBox(P0, P4), K, 0.1)) return result;
    // This is the new quadratic's point at t = 0.5, the single place where its deviation is
    // measured.
    const TCoordinatePoint m = MidPoint(MidPoint(P0, P4), K);
    double error = 0;
    if (!NearestToOldQuadratics(P0, P1, P2, P3, P4, m, error)) return result;
    return {true, error, K};
}

// The smaller distance from p to the two old cubics, searched within aMargin.
bool NearestToOldCubics(const TBezierCubic& aFirst, const TBezierCubic& aSecond, const TCoordinatePoint& p,
                        double aMargin, double& aDistance) {
    const auto r1 = TIntersecting::FindNearestPointOnBezierCubicMargin(aFirst, p, 0, 1, aMargin, {});
    const auto r2 = TIntersecting::FindNearestPointOnBezierCubicMargin(aSecond, p, 0, 1, aMargin, {});
    if (!r1.Found && !r2.Found) return false;
    aDistance = std::min(r1.Found ? r1.Distance : std::numeric_limits<double>::max(),
                         r2.Found ? r2.Distance : std::numeric_limits<double>::max());
    return true;
}

// The join search ends after this many passes even if every pass improves a little.
constexpr int kMaxJoinPasses = 500;

} // namespace

// Averages the two implied controls without checking the fit. The error of 100 is a fixed figure
// and not a measured distance, so use Valid and Control from this result.
TJoinedQuadratic EstimateJoinedQuadratic(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                         const TCoordinatePoint& P2, const TCoordinatePoint& P3,
                                         const TCoordinatePoint& P4) {
    TCoordinatePoint x1, x2;
    if (!ImpliedControls(P0, P1, P2, P3, P4, x1, x2)) return {};
    return {true, 100, MidPoint(x1, x2)};
}

// The strict path accepts the implied controls when they lie less than 1 unit apart, takes their
// midpoint and lets CheckJoinControl measure it. Where either step fails, aFallback decides
// whether the tangent construction gets a try.
TJoinedQuadratic JoinQuadratics(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                                const TCoordinatePoint& P3, const TCoordinatePoint& P4, bool aFallback) {
    TJoinedQuadratic result;
    TCoordinatePoint x1, x2;
    if (ImpliedControls(P0, P1, P2, P3, P4, x1, x2) && PointDistance(x1, x2) < 1)
        result = CheckJoinControl(P0, P1, P2, P3, P4, MidPoint(x1, x2));
    if (!result.Valid && aFallback) result = JoinQuadraticsByTangents(P0, P1, P2, P3, P4);
    return result;
}

// Takes the crossing of the two outer handle lines as the control, which preserves the tangents at
// P0 and P4. The joint must be nearly smooth first: P2 has to lie less than 2 units from the line
// through P1 and P3. Lines that coincide have no single crossing and are refused.
TJoinedQuadratic JoinQuadraticsByTangents(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                          const TCoordinatePoint& P2, const TCoordinatePoint& P3,
                                          const TCoordinatePoint& P4) {
    if (std::fabs(AngleDeviation(PointAngleDegrees(P2, P1), PointAngleDegrees(P2, P3))) > 20) return {};
    if (TIntersecting::DistancePointToLine(P2, TLineDouble{P1, P3}) >= 2) return {};
    TCoordinatePoint k;
    bool sameLine = false;
    if (!TIntersecting::IntersectingFullLines(TLineDouble{P0, P1}, TLineDouble{P4, P3}, k, sameLine) || sameLine)
        return {};
    return CheckJoinControl(P0, P1, P2, P3, P4, k);
}

// Scores one pair of controls and hands back aBest untouched unless the pair is at least as good,
// so a caller can chain calls through one variable. The error is the largest of three distances:
// from the old joint P3 to the candidate, and from the candidate's points at 0.25 and 0.75 to the
// old curves. A distance not found within aMargin rejects the pair.
TJoinedCubic GetJoinBezierCubicErrorInfo(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                         const TCoordinatePoint& P2, const TCoordinatePoint& P3,
                                         const TCoordinatePoint& P4, const TCoordinatePoint& P5,
                                         const TCoordinatePoint& P6, const TCoordinatePoint& K1,
                                         const TCoordinatePoint& K2, bool aAllowExtremes, double aMargin,
                                         const TJoinedCubic& aBest) {
    const TBezierCubic candidate{P0, K1, K2, P6};
    if (!aAllowExtremes) {
        TExtremes extremes;
        TIntersecting::CalcExtremesCubic(extremes, P0, K1, K2, P6);
        if (!extremes.empty()) return aBest;
    }
    const auto nearest = TIntersecting::FindNearestPointOnBezierCubicMargin(candidate, P3, 0, 1, aMargin, {});
    if (!nearest.Found) return aBest;
    const double e1 = nearest.Distance;
    // The final error is never below e1, so a candidate already worse than the best can skip the
    // two remaining searches.
    if (aBest.Valid && e1 > aBest.Error) return aBest;
    const TBezierCubic first{P0, P1, P2, P3}, second{P3, P4, P5, P6};
    double e2 = 0, e3 = 0;
    if (!NearestToOldCubics(first, second, CubicPointAt(candidate, 0.25), aMargin, e2)) return aBest;
    if (!NearestToOldCubics(first, second, CubicPointAt(candidate, 0.75), aMargin, e3)) return aBest;
    const double error = std::max({e1, e2, e3});
    if (!aBest.Valid || error <= aBest.Error) return {true, error, K1, K2};
    return aBest;
}

// Starts from the controls that undoing a split at P3 would give, then improves them by a
// shrinking step search along the two end tangents. It fails when P3 coincides with a neighbouring
// handle, since the ratio k would then be zero or undefined.
TJoinedCubic JoinBezierCubics(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                              const TCoordinatePoint& P3, const TCoordinatePoint& P4, const TCoordinatePoint& P5,
                              const TCoordinatePoint& P6, bool aAllowExtremes, double aMargin) {
    const double d1 = PointDistance(P2, P3), d2 = PointDistance(P3, P4);
    if (!(d1 > 0) || !(d2 > 0)) return {};
    const double k = d2 / d1;
    TCoordinatePoint c1 = Lin(k + 1, P1, -k, P0);
    TCoordinatePoint c2 = Lin((k + 1) / k, P5, -1 / k, P6);
    // Controls move only along these directions, so the tangents at P0 and P6 survive the join.
    const TCoordinatePoint u1 = P1.Subtract(P0), u2 = P5.Subtract(P6);
    // The first four steps change one handle alone, the last four change both together.
    static constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    TJoinedCubic best;
    double step = 0.1;
    for (int pass = 0; pass < kMaxJoinPasses; ++pass) {
        // The first pass counts as improving.
        const double e0 = best.Valid ? best.Error : std::numeric_limits<double>::infinity();
        for (const auto& [a, b] : kSteps) {
            const TCoordinatePoint k1{c1.X + a * step * u1.X, c1.Y + a * step * u1.Y};
            const TCoordinatePoint k2{c2.X + b * step * u2.X, c2.Y + b * step * u2.Y};
            // Candidates are searched within twice the margin, so a poor early fit can still guide
            // the search; the limit itself is applied after the loop.
            best = GetJoinBezierCubicErrorInfo(P0, P1, P2, P3, P4, P5, P6, k1, k2, aAllowExtremes, 2 * aMargin, best);
        }
        // The centre moves after the whole pass, so the eight steps of a pass start from the same
        // controls.
        if (best.Valid) {
            c1 = best.Control1;
            c2 = best.Control2;
        }
        // The step halves while nothing valid has turned up, or when a pass gains no more than 1
        // percent. The first valid result has no earlier error to compare with and keeps the step.
        if (!best.Valid || (std::isfinite(e0) && !(best.Error < 0.99 * e0))) step /= 2;
        // Starting at 0.1, seven halvings give about 0.0008 and end the search, unless an error
        // below 0.1 ends it sooner.
        if (step < 0.001 || (best.Valid && best.Error < 0.1)) break;
    }
    best.Valid = best.Valid && aMargin > best.Error;
    return best;
}

// Marks the handles that lose their purpose when a marked point goes, so that the remaining cubic
// still has two. For on, off, off, marked, off, off, on, the two handles beside the marked point
// are marked too, leaving on, off, off, on. This is also the pattern the smart cubic join in
// DeleteSelectedPointsPerform looks for, so it should run before that method.
void TContour::DeleteSelectedPointsPrepare() {
    if (fBezierCurve != bcCubicCFF) return;
    auto marked = [&](int32_t i) { return RealPoint(i).Flags.Contains(ttpfMarkForDeletion); };
    int32_t i = 0;
    while (i < Count()) {
        int32_t a = 0, b = 0, c = 0, d = 0;
        // b and c are the nearest surviving neighbours of the marked point, a and d the next
        // survivors beyond them.
        if (marked(i) && PreviousNotMarkedForDeletion(i, b) && PreviousNotMarkedForDeletion(b, a) &&
            NextNotMarkedForDeletion(i, c) && NextNotMarkedForDeletion(c, d)) {
            TTrueTypePoint& pa = RealPoint(a);
            TTrueTypePoint& pb = RealPoint(b);
            TTrueTypePoint& pc = RealPoint(c);
            TTrueTypePoint& pd = RealPoint(d);
            bool changed = false;
            auto mark = [&](TTrueTypePoint& p) {
                if (p.Flags.Contains(ttpfMarkForDeletion)) return;
                p.MarkForDeletion();
                changed = true;
            };
            if (pb.OnCurve) {
                // The handle after the gap has no length, since it sits on the point that follows
                // it.
                if (!pc.OnCurve && pc.Coordinate.IsEqual(pd.Coordinate)) mark(pc);
            } else if (!pc.OnCurve) {
                if (!pa.OnCurve) mark(pb);
                if (!pd.OnCurve) mark(pc);
            } else if (pa.Coordinate.IsEqual(pb.Coordinate)) {
                mark(pb);
            }
            // The survivors have changed, so the same point is examined again. The loop still
            // ends, because each repeat marks at least one more point.
            if (changed) continue;
        }
        ++i;
    }
}

// Runs in three stages: optional refitting around marked points, removal of whatever is still
// marked, and repair of cubic handles left alone. A join that fails does not keep its point; the
// point is then deleted without a refit.
void TContour::DeleteSelectedPointsPerform(bool aSmart, double aMargin) {
    auto pt = [&](int32_t i) -> TTrueTypePoint& { return RealPoint(i); };
    auto marked = [&](int32_t i) { return pt(i).Flags.Contains(ttpfMarkForDeletion); };
    auto on = [&](int32_t i) { return pt(i).OnCurve; };
    // Returns a copy, so coordinates read here do not change when points are later moved or
    // removed.
    auto at = [&](int32_t i) { return pt(i).Coordinate; };
    if (aSmart && fBezierCurve == bcCubicCFF) {
        int32_t i = 0;
        while (i < Count() && Count() >= 5) {
            // Two cubics meeting at a marked point, with both handles beside it marked as well.
            if (on(i) && !on(i + 1) && !on(i + 2) && marked(i + 2) && on(i + 3) && marked(i + 3) && !on(i + 4) &&
                marked(i + 4) && !on(i + 5) && on(i + 6)) {
                const TJoinedCubic j =
                    JoinBezierCubics(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5), at(i + 6), true, aMargin);
                if (j.Valid) {
                    pt(i + 1).Coordinate = j.Control1;
                    pt(i + 5).Coordinate = j.Control2;
                    // The outer handles at i + 1 and i + 5 carry the new controls, and the three
                    // points between them go at once, so the indices close up before the next
                    // look.
                    for (int32_t k = 2; k <= 4; ++k) pt(i + k).MarkProcessed();
                    DeleteByFlag(ttpfProcessed);
                    // Staying at i lets the merged curve join with the next one, so a run of
                    // marked points collapses step by step.
                    continue;
                }
            } else if (on(i) && !marked(i) && on(i + 1) && marked(i + 1) && !on(i + 2) && !marked(i + 2) &&
                       !on(i + 3) && !marked(i + 3) && on(i + 4) && !marked(i + 4)) {
                // A line followed by a cubic, the joint deleted.
                const TCoordinatePoint m = MidPoint(at(i), at(i + 1));
                // The line enters as a cubic with both handles at its midpoint, which gives the
                // search a nonzero handle length and a tangent along the line.
                const TJoinedCubic j =
                    JoinBezierCubics(at(i), m, m, at(i + 1), at(i + 2), at(i + 3), at(i + 4), true, aMargin);
                if (j.Valid) {
                    pt(i + 2).Coordinate = j.Control1;
                    pt(i + 3).Coordinate = j.Control2;
                }
            } else if (on(i) && !marked(i) && !on(i + 1) && !marked(i + 1) && !on(i + 2) && !marked(i + 2) &&
                       on(i + 3) && marked(i + 3) && on(i + 4) && !marked(i + 4)) {
                // A cubic followed by a line, the joint deleted.
                const TCoordinatePoint m = MidPoint(at(i + 3), at(i + 4));
                const TJoinedCubic j =
                    JoinBezierCubics(at(i), at(i + 1), at(i + 2), at(i + 3), m, m, at(i + 4), true, aMargin);
                if (j.Valid) {
                    pt(i + 1).Coordinate = j.Control1;
                    pt(i + 2).Coordinate = j.Control2;
                }
            }
            ++i;
        }
    }
    if (aSmart && fBezierCurve == bcQuadraticTTF) {
        // Implied points become real (and go again below unless a join keeps one).
        FixOffOff();
        int32_t i = 0;
        while (i < Count() && Count() >= 3) {
            // Leaves out a virtual point between two unmarked controls, which is simply removed
            // again and needs no refit.
            if (!on(i + 1) && on(i + 2) && marked(i + 2) && !on(i + 3) &&
                !(!marked(i + 1) && pt(i + 2).IsVirtual() && !marked(i + 3))) {
                const TJoinedQuadratic j = EstimateJoinedQuadratic(at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4));
                if (j.Valid) {
                    // The joint becomes the control of the merged curve, and its two old
                    // neighbours go. Clearing its flags matters, because the final deletion would
                    // otherwise remove it by its mark.
                    TTrueTypePoint& joint = pt(i + 2);
                    for (int32_t k : {1, 3}) {
                        pt(i + k).MarkForDeletion();
                        pt(i + k).MarkProcessed();
                    }
                    joint.Coordinate = j.Control;
                    joint.OnCurve = false;
                    joint.Flags.Clear();
                    DeleteByFlag(ttpfProcessed);
                    continue;
                }
            } else if (on(i) && on(i + 1) && marked(i + 1) && !on(i + 2)) {
                // A line followed by a quadratic, the joint deleted.
                const TJoinedQuadratic j =
                    EstimateJoinedQuadratic(at(i), MidPoint(at(i), at(i + 1)), at(i + 1), at(i + 2), at(i + 3));
                // Only the surviving control is moved here; the joint keeps its mark and goes in
                // the final deletion.
                if (j.Valid) pt(i + 2).Coordinate = j.Control;
            } else if (!on(i + 1) && on(i + 2) && marked(i + 2) && on(i + 3)) {
                // A quadratic followed by a line, the joint deleted.
                const TJoinedQuadratic j =
                    EstimateJoinedQuadratic(at(i), at(i + 1), at(i + 2), MidPoint(at(i + 2), at(i + 3)), at(i + 3));
                if (j.Valid) pt(i + 1).Coordinate = j.Control;
            }
            ++i;
        }
    }
    DeleteByFlag(ttpfMarkForDeletion);
    if (fBezierCurve == bcCubicCFF && Count() >= 3) {
        // Walks backwards so that an insertion shifts only points that were already visited.
        for (int32_t i = Count() - 1; i >= 0; --i) {
            if (i >= Count()) continue;
            TTrueTypePoint& before = pt(i - 1);
            TTrueTypePoint& after = pt(i + 1);
            if (!before.OnCurve || fItems[i].OnCurve || !after.OnCurve) continue;
            // A lone handle: its partner comes back retracted onto the other end.
            if (before.Flags.Contains(ttpfNextIsOff)) InsertNewCoordinatePoint(i + 1, after.Coordinate, false);
            else if (after.Flags.Contains(ttpfPrevIsOff)) InsertNewCoordinatePoint(i, before.Coordinate, false);
        }
    }
}

} // namespace vellumite
