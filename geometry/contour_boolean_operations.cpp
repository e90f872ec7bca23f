// The boolean-operation pipeline of the working contours: inserting and connecting the
// crossing points of two contours, splitting self-crossing contours, tracing the
// elementary pieces, their winding numbers, selecting and joining them, cutting along a
// line, and the manager's entry points.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "geometry/contour_boolean.h"
#include "geometry/contour_boolean_geometry.h"

namespace vellumite {

namespace {

[[noreturn]] void Raise(const char* aMessage) { throw Exception(QString::fromUtf8(aMessage)); }

constexpr int32_t cMaxQueuedPieces = 400;
constexpr int32_t cMaxTraceLength = 20500;
constexpr int32_t cMaxJoinSteps = 20500;

int32_t DirectionSign(TContourDirection aDirection) {
    if (aDirection == cdClockwise) return 1;
    if (aDirection == cdCounterClockwise) return -1;
    return 0;
}

double SquaredDistance(const TCoordinatePoint& a, const TCoordinatePoint& b) {
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

// How far contour B may grow while the crossings with A are inserted: every segment
// pair can cross several times and every crossing adds up to three points, so the
// limit is generous; it only stops a connection that does not converge.
int32_t GrowthLimit(int64_t aCountA, int64_t aCountB) {
    const int64_t limit = aCountA + aCountB + 12 * aCountA * aCountB;
    return static_cast<int32_t>(std::min<int64_t>(limit, 4000000));
}

// The box of all points of a working contour, widened a little.
TDoubleRect MSIPointBox(const TContourMSI& c) {
    if (c.Count() == 0) return {};
    TDoubleRect r = TIntersecting::MakeBoundingBoxFromSinglePoint(c[0]->Coordinate);
    for (int32_t i = 1; i < c.Count(); ++i) r = TIntersecting::MergeBoundingBoxAndPoint(r, c[i]->Coordinate);
    return TIntersecting::BoundingBoxAddMargin(r, 0.01);
}

// The parameter of the curve point nearest X, searched near t. The crossing finders give
// the parameter of the flat piece the crossing was found on, which can be off by the
// piece's length; splitting there would leave the control points of the two halves
// pointing past X (a tiny hook where a curve meets a line almost tangentially).
double ParameterOfPoint(const TContourMSISegment& s, const TCoordinatePoint& X, double t) {
    const double best = MSINearestCurveParameter(s.SegmentType, s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, X,
                                                 std::max(0.0, t - 1.0 / 32), std::min(1.0, t + 1.0 / 32));
    auto dist = [&](double u) {
        const TCoordinatePoint p = s.SegmentType == stQuadratic ? QuadraticPointAt(s.fPoint1, s.fPoint2, s.fPoint3, u)
                                                                : CubicPointAt(s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, u);
        return SquaredDistance(p, X);
    };
    return dist(best) < dist(t) ? best : t;
}

TCoordinatePoint SegmentPointAt(const TContourMSISegment& s, double u) {
    return s.SegmentType == stQuadratic ? QuadraticPointAt(s.fPoint1, s.fPoint2, s.fPoint3, u)
                                        : CubicPointAt(s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, u);
}

TCoordinatePoint SegmentTangentAt(const TContourMSISegment& s, double u) {
    const TCoordinatePoint &a = s.fPoint1, &b = s.fPoint2, &c = s.fPoint3, &d = s.fPoint4;
    if (s.SegmentType == stQuadratic)
        return {2 * ((1 - u) * (b.X - a.X) + u * (c.X - b.X)), 2 * ((1 - u) * (b.Y - a.Y) + u * (c.Y - b.Y))};
    const double w0 = 3 * (1 - u) * (1 - u), w1 = 6 * u * (1 - u), w2 = 3 * u * u;
    return {w0 * (b.X - a.X) + w1 * (c.X - b.X) + w2 * (d.X - c.X), w0 * (b.Y - a.Y) + w1 * (c.Y - b.Y) + w2 * (d.Y - c.Y)};
}

// The contour was traced against X already.
bool Processed(const TContourMSI& aContour, const TContourMSI* X) {
    const auto& done = aContour.TheProcessedContours;
    return std::find(done.begin(), done.end(), X) != done.end();
}

bool IsCurve(const TContourMSISegment& s) { return s.SegmentType == stQuadratic || s.SegmentType == stCubic; }

// The crossing finders work on flattened pieces, so their point lies off the curves by
// up to about 1e-3. Newton's method moves it onto the curves themselves (a crossing with a
// line onto the curve and the line; one of two curves onto both), so that the halves of
// a curve split there lie on the curve. A crossing where Newton's method does not settle
// close by (the curves touch rather than cross) stays as it was found. Each curve is
// then split at the parameter of its point nearest the crossing (PointAt).
void RefineCrossing(const TContourMSISegment& S1, const TContourMSISegment& S2, TCoordinatePoint& X, double t1,
                    double t2) {
    const bool c1 = IsCurve(S1), c2 = IsCurve(S2);
    if (!c1 && !c2) return;
    auto cross = [](const TCoordinatePoint& a, const TCoordinatePoint& b) { return a.X * b.Y - a.Y * b.X; };
    if (c1 != c2) {
        const TContourMSISegment& L = c1 ? S2 : S1;
        const TContourMSISegment& C = c1 ? S1 : S2;
        const double t = c1 ? t1 : t2;
        const TCoordinatePoint d{L.fPoint2.X - L.fPoint1.X, L.fPoint2.Y - L.fPoint1.Y};
        const double length = std::hypot(d.X, d.Y);
        if (length == 0) return;
        const TCoordinatePoint n{d.X / length, d.Y / length};
        const double u0 = ParameterOfPoint(C, X, t);
        double u = u0;
        for (int k = 0; k < 12; ++k) {
            const TCoordinatePoint p = SegmentPointAt(C, u);
            const double g = cross(n, {p.X - L.fPoint1.X, p.Y - L.fPoint1.Y});
            const double dg = cross(n, SegmentTangentAt(C, u));
            if (std::fabs(g) < 1e-11) break;
            if (dg == 0) return;
            u -= g / dg;
            if (!(u >= 0 && u <= 1) || std::fabs(u - u0) > 1.0 / 32) return;
        }
        const TCoordinatePoint p = SegmentPointAt(C, u);
        if (std::fabs(cross(n, {p.X - L.fPoint1.X, p.Y - L.fPoint1.Y})) > 1e-9 || SquaredDistance(p, X) > 1e-4) return;
        X = p;
        return;
    }
    const double u0 = ParameterOfPoint(S1, X, t1), v0 = ParameterOfPoint(S2, X, t2);
    double u = u0, v = v0;
    for (int k = 0; k < 12; ++k) {
        const TCoordinatePoint p = SegmentPointAt(S1, u), q = SegmentPointAt(S2, v);
        const TCoordinatePoint f{p.X - q.X, p.Y - q.Y};
        if (std::fabs(f.X) + std::fabs(f.Y) < 1e-11) break;
        const TCoordinatePoint a = SegmentTangentAt(S1, u), b = SegmentTangentAt(S2, v);
        // Solve a du - b dv = -f.
        const double det = cross(b, a);
        if (det == 0) return;
        const double du = cross(b, f) / det * -1, dv = cross(a, f) / det * -1;
        u += du;
        v += dv;
        if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1) || std::fabs(u - u0) > 1.0 / 32 || std::fabs(v - v0) > 1.0 / 32) return;
    }
    const TCoordinatePoint p = SegmentPointAt(S1, u), q = SegmentPointAt(S2, v);
    if (SquaredDistance(p, q) > 1e-18 || SquaredDistance(p, X) > 1e-4) return;
    X = p;
}

// The directions from P to the points of segment s other than P, as an arc of angles
// (start, width) that holds them all; false when the points span half a turn or more,
// or none lies away from P.
bool ArcFrom(const TCoordinatePoint& P, const TContourMSISegment& s, double& aStart, double& aWidth) {
    const TCoordinatePoint all[4] = {s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4};
    const int used = s.SegmentType == stLine ? 2 : (s.SegmentType == stQuadratic ? 3 : (s.SegmentType == stCubic ? 4 : 0));
    double angles[4];
    int n = 0;
    for (int i = 0; i < used; ++i)
        if (all[i].X != P.X || all[i].Y != P.Y) angles[n++] = std::atan2(all[i].Y - P.Y, all[i].X - P.X);
    if (n == 0) return false;
    for (int i = 1; i < n; ++i)
        for (int k = i; k > 0 && angles[k] < angles[k - 1]; --k) std::swap(angles[k], angles[k - 1]);
    // The arc is the circle less the widest gap between neighbouring directions.
    double gap = angles[0] + 2 * M_PI - angles[n - 1];
    aStart = angles[0];
    for (int i = 1; i < n; ++i)
        if (angles[i] - angles[i - 1] > gap) {
            gap = angles[i] - angles[i - 1];
            aStart = angles[i];
        }
    aWidth = 2 * M_PI - gap;
    return aWidth < M_PI - 1e-6;
}

// Two segments of one contour that follow each other meet only at their common point P
// when each lies in a wedge at P of less than half a turn and the two wedges are apart:
// a segment lies in the hull of its points. (Their crossing search could then find P
// alone, which is excluded.)
bool MeetOnlyAt(const TCoordinatePoint& P, const TContourMSISegment& a, const TContourMSISegment& b) {
    double startA, widthA, startB, widthB;
    if (!ArcFrom(P, a, startA, widthA) || !ArcFrom(P, b, startB, widthB)) return false;
    double d = std::fmod(startB - startA, 2 * M_PI);
    if (d < 0) d += 2 * M_PI;
    const double margin = 1e-6;
    return d > widthA + margin && d + widthB < 2 * M_PI - margin;
}

// The state of intersecting one segment of contour A with all segments of contour B.
class TContourMSIIterationIntersecting {
public:
    TCoordinateList TheIntersectingPoints;
    TCoordinateList TouchingPoints;
    TContourMSISegment Segment;
    bool Intersecting = false;
    bool SimilarCurve = false;
    // A point was inserted into the contour of Segment, so Segment no longer describes it.
    bool SegmentChanged = false;

    void Init() {
        TheIntersectingPoints.Clear();
        TouchingPoints.Clear();
        Intersecting = false;
        SimilarCurve = false;
        SegmentChanged = false;
    }

    bool EqualUnconnected(const TContourMSISegment& aSegment) {
        TTrueTypePointMSI* mine[2] = {Segment.PointMSIFirst, Segment.PointMSILast};
        TTrueTypePointMSI* theirs[2] = {aSegment.PointMSIFirst, aSegment.PointMSILast};
        for (TTrueTypePointMSI* a : mine)
            for (TTrueTypePointMSI* b : theirs) {
                if (!a || !b || a == b) continue;
                if (a->IsEqual(*b) && !a->IsConnectedWithPoint(b)) {
                    a->ConnectToOtherContour(aSegment.Source, b);
                    b->ConnectToOtherContour(Segment.Source, a);
                }
            }
        return true;
    }

    void ProcessMatch(const TCoordinatePoint& aCrossPoint, const TContourMSISegment& aSegment1,
                      const TContourMSISegment& aSegment2) {
        if (TIntersecting::SegmentsTouchAt(aCrossPoint, aSegment1, aSegment2)) {
            if (!TouchingPoints.HasEqual(aCrossPoint)) TouchingPoints.Add(aCrossPoint);
        } else {
            Intersecting = true;
            if (!TheIntersectingPoints.HasEqual(aCrossPoint)) TheIntersectingPoints.Add(aCrossPoint);
        }
    }

    // The point of segment s at X: its last point when it lies there, else a new point
    // inserted after its first point (a curve is split at parameter t).
    TTrueTypePointMSI* PointAt(const TContourMSISegment& s, TTrueTypePointMSI* const* aControls,
                               const TCoordinatePoint& X, double t, bool aExactEnd) {
        if (s.PointMSILast) {
            const bool atEnd = aExactEnd ? s.PointMSILast->Coordinate.IsEqual(X)
                                         : TIntersecting::SamePointEx(s.PointMSILast->Coordinate, X);
            if (atEnd) {
                s.PointMSILast->MarkReal();
                return s.PointMSILast;
            }
        }
        TContourMSI* contour = s.Source;
        int32_t first = s.PointMSIFirst ? contour->IndexOf(s.PointMSIFirst) : contour->RealIndex(s.FirstIndex);
        if (first < 0) first = contour->RealIndex(s.FirstIndex);
        TMSIArena& arena = contour->Arena();
        auto offPoint = [&arena](const TCoordinatePoint& c) { return arena.NewPoint(c, false); };
        if (s.PointMSIFirst) s.PointMSIFirst->MarkReal();
        if (s.PointMSILast) s.PointMSILast->MarkReal();
        if (s.SegmentType != stLine && s.SegmentType != stQuadratic && s.SegmentType != stCubic) return nullptr;
        TTrueTypePointMSI* point = arena.NewPoint(X, true);
        switch (s.SegmentType) {
        case stLine: contour->Insert(first + 1, point); break;
        case stQuadratic: {
            const auto parts = SplitQuadratic(s.fPoint1, s.fPoint2, s.fPoint3, ParameterOfPoint(s, X, t));
            aControls[0]->Coordinate = parts[3];
            contour->Insert(first + 1, offPoint(parts[1]));
            contour->Insert(first + 2, point);
            break;
        }
        case stCubic: {
            const auto parts = SplitCubic(s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, ParameterOfPoint(s, X, t));
            aControls[0]->Coordinate = parts[4];
            aControls[1]->Coordinate = parts[5];
            contour->Insert(first + 1, offPoint(parts[1]));
            contour->Insert(first + 2, offPoint(parts[2]));
            contour->Insert(first + 3, point);
            break;
        }
        default: break;
        }
        if (contour == Segment.Source) SegmentChanged = true;
        return point;
    }

    static void Controls(const TContourMSISegment& s, TTrueTypePointMSI** aControls) {
        aControls[0] = aControls[1] = nullptr;
        if (s.SegmentType == stQuadratic) aControls[0] = s.Source->RealPoint(s.FirstIndex + 1);
        if (s.SegmentType == stCubic) {
            aControls[0] = s.Source->RealPoint(s.FirstIndex + 1);
            aControls[1] = s.Source->RealPoint(s.FirstIndex + 2);
        }
    }

    // Inserts the crossing X into both segments and connects the two points.
    void Connect(const TContourMSISegment& S1, const TContourMSISegment& S2, TCoordinatePoint X, double t1,
                 double t2, bool aExactEnd2) {
        RefineCrossing(S1, S2, X, t1, t2);
        TTrueTypePointMSI* c1[2];
        TTrueTypePointMSI* c2[2];
        Controls(S1, c1);
        Controls(S2, c2);
        TTrueTypePointMSI* p1 = PointAt(S1, c1, X, t1, false);
        if (!p1) return;
        // Connected points coincide exactly (tracing finds one from the other by its
        // coordinates): where the crossing fell on S1's end point, S2 takes that point, and
        // a new point of S1 takes the end point of S2 that the crossing fell on.
        TTrueTypePointMSI* p2 = PointAt(S2, c2, p1->Coordinate, t2, aExactEnd2);
        if (!p2 || p1 == p2 || p1->IsConnectedWithPoint(p2)) return;
        if (p1 != S1.PointMSILast) p1->Coordinate = p2->Coordinate;
        p1->ConnectToOtherContour(S2.Source, p2);
        p2->ConnectToOtherContour(S1.Source, p1);
        ProcessMatch(X, S1, S2);
    }

    // One segment SB of contour B against the current segment of A.
    // The box of the segment's points (the curve lies inside it).
    static TDoubleRect Box(const TContourMSISegment& s) {
        TDoubleRect r = TIntersecting::MakeBoundingBoxFromSinglePoint(s.fPoint1);
        if (s.SegmentType >= stLine) r = TIntersecting::MergeBoundingBoxAndPoint(r, s.fPoint2);
        if (s.SegmentType >= stQuadratic) r = TIntersecting::MergeBoundingBoxAndPoint(r, s.fPoint3);
        if (s.SegmentType == stCubic) r = TIntersecting::MergeBoundingBoxAndPoint(r, s.fPoint4);
        return TIntersecting::BoundingBoxAddMargin(r, 0.01);
    }

    TDoubleRect SegmentBox{};

private:
    TCoordinateList fExcludes;  // the points a crossing search leaves out (kept for its storage)

public:

    // aBoxB: the box of SB's points, widened as Box does.
    void ConnectSegmentPair(const TContourMSISegment& SB, const TDoubleRect& aBoxB, bool& Abort) {
        const TContourMSISegment& SA = Segment;
        // Segments whose boxes are apart can neither cross nor share a point.
        if (!TIntersecting::OverlappingBoundingBoxesReal(SegmentBox, aBoxB)) return;
        TCoordinateList& excludes = fExcludes;
        excludes.Clear();
        bool apart = false;  // neighbours that meet only at their common point
        if (SA.Source == SB.Source) {
            if (SA.FirstIndex == SB.FirstIndex) return;
            const bool before = SA.FirstIndex == SB.LastIndex, after = SA.LastIndex == SB.FirstIndex;
            if (before) excludes.AddCoordinateUnique(SA.Point1());
            if (after) excludes.AddCoordinateUnique(SA.LastPoint());
            if (before != after) apart = MeetOnlyAt(before ? SA.Point1() : SA.LastPoint(), SA, SB);
        }
        EqualUnconnected(SB);
        if (apart) {
            Abort = Intersecting || SegmentChanged;
            return;
        }
        if (SA.PointMSIFirst) excludes.AddCoordinateUnique(SA.Point1());
        if (SB.PointMSIFirst) excludes.AddCoordinateUnique(SB.Point1());
        const TSegmentType a = SA.SegmentType, b = SB.SegmentType;
        if ((a == stQuadratic && b == stCubic) || (a == stCubic && b == stQuadratic)) Raise(cMSIErrorMixedCurves);
        const std::vector<TIntersectingMatchBeziers> hits = TIntersecting::IntersectingSegments(SA, SB, &excludes);
        if (!hits.empty()) {
            // The first crossing joins the two: a line goes first, else the segment of B.
            const TIntersectingMatchBeziers& c = hits.front();
            if (a == stLine && b == stLine) {
                if (!TheIntersectingPoints.HasEqual(c.CrossPoint)) Connect(SA, SB, c.CrossPoint, 0, 0, false);
            } else if (a == stLine) {
                Connect(SA, SB, c.CrossPoint, 0, c.CrossT2, b == stQuadratic);
            } else {
                Connect(SB, SA, c.CrossPoint, c.CrossT2, c.CrossT1, b == stLine && a == stQuadratic);
            }
        }
        Abort = Intersecting || SegmentChanged;
    }
};

} // namespace

// --- crossings ---

namespace {

// The segments of a contour by the point they start at, with their boxes, read once for
// as long as the contour's points stay as they are.
class TSegmentsByStart {
public:
    struct TEntry {
        TContourMSISegment Segment;
        TDoubleRect Box;
        int32_t Next = -1;  // the index after the segment; -1 while not read
    };
    // aStorage: the entries' storage, kept by the caller from one contour to the next.
    TSegmentsByStart(TContourMSI& aContour, std::vector<TEntry>& aStorage) : fContour(aContour), fEntries(aStorage) {
        fEntries.clear();
    }
    // The segment that starts at aIndex (0 <= aIndex < count).
    const TEntry& At(int32_t aIndex) {
        if (fRevision != fContour.Revision() || int32_t(fEntries.size()) != fContour.Count()) {
            fRevision = fContour.Revision();
            fEntries.assign(fContour.Count(), TEntry{});
        }
        TEntry& e = fEntries[aIndex];
        if (e.Next < 0) {
            int32_t next = aIndex;
            e.Segment = fContour.NextSegment(next);
            e.Next = next;
            if (e.Segment.SegmentType != stUndefined) e.Box = TContourMSIIterationIntersecting::Box(e.Segment);
        }
        return e;
    }

private:
    TContourMSI& fContour;
    uint64_t fRevision = 0;
    std::vector<TEntry>& fEntries;
};

} // namespace

bool TContourMSIList::PrepairConnectionsBetweenTwoContours(TContourMSI* aContourA, TContourMSI* aContourB,
                                                           int32_t aMaxCount, bool aOpen) {
    TContourMSIIterationIntersecting state;
    thread_local std::vector<TSegmentsByStart::TEntry> storage;  // no allocation per pair of contours
    TSegmentsByStart segmentsB(*aContourB, storage);
    int32_t index = 0;
    while (index < aContourA->Count()) {
        CheckTimeout();
        const int32_t start = index;
        const TContourMSISegment segment = aContourA->NextSegment(index);
        if (aOpen && index >= aContourA->Count()) break;
        if (segment.SegmentType == stLine || segment.SegmentType == stQuadratic || segment.SegmentType == stCubic) {
            state.Init();
            state.Segment = segment;
            state.SegmentBox = TContourMSIIterationIntersecting::Box(segment);
            // Every segment of B in turn, as IterateSegments walks them; a crossing
            // inserted into B changes the segments from there on.
            bool abort = false;
            const int32_t last = aContourB->Count() - 1;
            for (int32_t k = 0; k <= last && !abort;) {
                const TSegmentsByStart::TEntry& e = segmentsB.At(k);
                k = e.Next;
                if (e.Segment.SegmentType == stUndefined) continue;
                // Segments whose boxes are apart can neither cross nor share a point:
                // asked before the segment is copied.
                if (!TIntersecting::OverlappingBoundingBoxesReal(state.SegmentBox, e.Box)) continue;
                const TContourMSISegment sb = e.Segment;
                const TDoubleRect box = e.Box;
                state.ConnectSegmentPair(sb, box, abort);
            }
            // The segment changed: intersect its first part again with fresh segments.
            if (state.Intersecting || state.SegmentChanged) index = start;
        }
        // A contour that keeps growing does not converge.
        if (aContourB->Count() > aMaxCount || aContourA->Count() > 2 * aMaxCount + 4) return false;
    }
    return true;
}

bool TContourMSIList::SplitSelfIntersectingContours() {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (i < Count() && !SplitSelfIntersectingContour(i)) return false;
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Get(i)->Count() < 3) Delete(i);
    for (TContourMSI* c : ContourList) c->ClearConnections();
    return true;
}

bool TContourMSIList::SplitSelfIntersectingContour(int32_t Index) {
    // Work list of contour indexes instead of recursion: each split appends two loops,
    // which are examined in turn (the later loop first).
    std::vector<int32_t> pending{Index};
    bool first = true;
    while (!pending.empty()) {
        const int32_t idx = pending.back();
        pending.pop_back();
        if (idx < 0 || idx >= Count()) continue;
        TContourMSI* A = Get(idx);
        if (!PrepairConnectionsBetweenTwoContours(A, A, GrowthLimit(A->Count(), A->Count()), false)) {
            if (first) return false;
            continue;
        }
        first = false;
        const int32_t n = A->Count();
        int32_t i = 0, j = -1;
        {
            // The points stand still while the repeated one is looked for.
            TMSIFrozenPoints frozen;
            for (; i < n; ++i) {
                j = A->GetIndexOfEqualPoint(*A, i, true);
                if (j >= 0) break;
            }
        }
        if (j < 0) continue;
        TContourMSI* loop1 = Arena().NewContour(A->BezierCurve());
        TContourMSI* loop2 = Arena().NewContour(A->BezierCurve());
        for (int32_t k = i; k != j; k = A->NextIndex(k)) loop1->Add((*A)[k]);
        for (int32_t k = j; k != i; k = A->NextIndex(k)) loop2->Add((*A)[k]);
        loop1->InsertImpliedPoints();
        loop2->InsertImpliedPoints();
        Add(loop1);
        Add(loop2);
        Delete(idx);
        const int32_t last = Count() - 1;
        pending.push_back(last - 1);
        pending.push_back(last);
    }
    return true;
}

// --- tracing ---

void TContourMSIManager::WalkContours(TContourMSIList& W, TContourMSIList& R) {
    for (int32_t c = 0; c < W.Count(); ++c) {
        TContourMSI* C = W[c];
        bool keep = true;
        TContourMSIList Q(W.Arena(), fTimeout);
        for (int32_t p = 0; p < C->Count(); ++p) {
            TTrueTypePointMSI* point = (*C)[p];
            for (int32_t k = 0; k < point->CrossContourPointList.Count(); ++k) {
                TContourMSI* X = point->CrossContourPointList.Get(k)->Contour;
                if (X == C || Processed(*C, X)) continue;
                if (TraceContour(C, X, W.Arena().NewContour(fBezierCurve), p, Q)) keep = false;
            }
        }
        while (Q.Count() > 0) {
            if (Q.Count() > cMaxQueuedPieces) Raise(cMSIErrorTooComplex31);
            TContourMSI* D = Q[0];
            bool found = false;
            for (int32_t p = 0; p < D->Count(); ++p) {
                CheckTimeout();
                TTrueTypePointMSI* point = (*D)[p];
                if (point->CrossContourPointList.Count() == 0) continue;
                TContourMSI* X = point->CrossContourPointList.Get(0)->Contour;
                if (X == D || Processed(*D, X)) continue;
                if (TraceContour(D, X, W.Arena().NewContour(fBezierCurve), p, Q)) found = true;
            }
            if (!found) R.Add(D);
            Q.Delete(0);
            Q.RemoveEqualContours();
        }
        if (keep) {
            TContourMSI* copy = W.Arena().NewContour(C->BezierCurve());
            copy->ListCopy(*C);
            R.Add(copy);
        }
    }
}

bool TContourMSIManager::TraceContour(TContourMSI* aHome, TContourMSI* aOther, TContourMSI* aPiece, int32_t aStart,
                                      TContourMSIList& aQueue) {
    TContourMSI* H = aHome;
    TContourMSI* O = aOther;
    TContourMSI* P = aPiece;
    // A piece the queue does not take stays unused in the arena.
    P->TheProcessedContours = H->TheProcessedContours;
    P->TheProcessedContours.push_back(O);
    P->ReservePoints(H->Count() + O->Count());  // a piece mostly runs along the two
    bool traced = false;
    int32_t idx = aStart;
    bool skip = true;

    // False when the trace turned back on itself.
    auto append = [&](TTrueTypePointMSI* X) {
        if (P->Count() == 0) {
            P->Add(X);
            return true;
        }
        if (P->Count() > 1 && X->OnCurve && (*P)[P->Count() - 2]->IsEqual(*X)) return false;
        if (!P->Last()->IsEqual(*X)) P->Add(X);
        return true;
    };
    auto drop = [] { return false; };

    while (true) {
        TTrueTypePointMSI* X = (*H)[idx];
        if (!append(X)) return drop();
        bool found = false;
        int32_t sidx = 0;
        bool backward = false;
        if (!skip && X->CrossContourPointList.Count() > 0) {
            for (int32_t k = 0; k < X->CrossContourPointList.Count(); ++k) {
                const TCrossContourPointItem* item = X->CrossContourPointList.Get(k);
                if (item->Contour != O) continue;
                const int32_t j = O->IndexOf(item->Point);
                if (j < 0) continue;
                const TPointLocation lin = H->PointLocationHalfWayAfterPoint(*O, O->PreviousIndex(j));
                const TPointLocation lout = H->PointLocationHalfWayAfterPoint(*O, j);
                if (lin == plInside && lout == plInside) {
                    if (found) Raise(cMSIErrorTooComplex32);
                    found = true;
                    sidx = j;
                    const TCoordinatePoint before = P->Count() >= 2 ? (*P)[P->Count() - 2]->Coordinate : P->Last()->Coordinate;
                    backward = SquaredDistance(before, O->RealPoint(j + 1)->Coordinate) >
                               SquaredDistance(before, O->RealPoint(j - 1)->Coordinate);
                } else if (lin == plInside && !found) {
                    found = true;
                    sidx = j;
                    backward = true;
                } else if (lout == plInside && !found) {
                    found = true;
                    sidx = j;
                    backward = false;
                }
            }
        }
        if (!found) {
            idx = H->NextIndex(idx);
            skip = false;
        } else {
            traced = true;
            skip = true;
            TContourMSI* S = O;
            while (true) {
                TTrueTypePointMSI* SX = (*S)[sidx];
                bool back = false;
                if (!skip && SX->CrossContourPointList.Count() > 0 && H->GetIndexOfEqualPoint(*S, sidx, true) >= 0) {
                    for (int32_t k = 0; k < SX->CrossContourPointList.Count(); ++k) {
                        const TCrossContourPointItem* item = SX->CrossContourPointList.Get(k);
                        const TContourMSI* C = item->Contour;
                        const TPointLocation lb = C->PointLocationHalfWayAfterPoint(*S, S->PreviousIndex(sidx));
                        const TPointLocation la = C->PointLocationHalfWayAfterPoint(*S, sidx);
                        if ((lb == plInside) != (la == plInside)) {
                            const int32_t h = H->GetIndexOfEqualPointByPoint(item->Point);
                            if (h < 0) Raise(cMSIErrorIllegalMidpoint);
                            idx = h;
                            back = true;
                        }
                    }
                }
                if (SX->IsEqual(*P->First())) {
                    aQueue.Add(P);
                    return true;
                }
                if (back) {
                    skip = true;
                    backward = false;
                } else {
                    sidx = backward ? S->PreviousIndex(sidx) : S->NextIndex(sidx);
                    skip = false;
                }
                if (P->Count() > H->Count() + O->Count()) return drop();
                if (!append(SX)) return drop();
                if (back) break;
            }
        }
        X = (*H)[idx];
        if (P->Count() > cMaxTraceLength) return drop();
        if (X->IsEqual(*P->First())) {
            if (traced) {
                aQueue.Add(P);
                return true;
            }
            return drop();
        }
    }
}

void TContourMSIList::RemoveEqualContours() {
    int32_t i = Count() - 1;
    while (i >= 1) {
        for (int32_t k = i - 1; k >= 0; --k) {
            if (Get(i)->IsEqual(*Get(k))) {
                Delete(k);
                --i;
            }
        }
        --i;
    }
}

void TContourMSIList::CalculateUnitedDirections(const TContourMSIList& T) {
    TContourMSIList S(Arena(), fTimeout);
    S.ListCopy(*this);
    for (TContourMSI* c : S.ContourList) c->IsValidElementaryContour = false;
    int32_t a = 1;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t e = S.Count() - 1; e >= 0; --e) {
            TContourMSI* E = S[e];
            if (E->IsValidElementaryContour) continue;
            int32_t n = 0, equalIndex = -1;
            bool apart = true, enclosed = false;
            for (int32_t k = 0; k < T.Count(); ++k) {
                CheckTimeout();
                const TOverlapStatus s = E->EnclosureStatus(*T[k]);
                if (s == osEqual) {
                    enclosed = true;
                    equalIndex = k;
                    n += DirectionSign(T[k]->GetContourDirection());
                } else if (s == osInside) {
                    enclosed = true;
                    n += DirectionSign(T[k]->GetContourDirection());
                }
            }
            // Whether the piece is apart from every source contour matters only when none
            // encloses it.
            if (enclosed) apart = false;
            for (int32_t k = 0; k < T.Count() && apart; ++k) apart = E->OverlapStatus(*T[k]) == osNotOverlapping;
            if (apart || enclosed) {
                if (equalIndex >= 0) {
                    T[equalIndex]->IsValidElementaryContour = true;
                    T[equalIndex]->ElementDepth = a;
                }
                E->UnitedDirection = n;
                E->ElementDepth = a;
                changed = true;
            }
            E->IsValidElementaryContour = apart || enclosed;
        }
        ++a;
    }
    for (int32_t i = S.Count() - 1; i >= 0; --i)
        if (!S[i]->IsValidElementaryContour) S.Delete(i);
    ListCopy(S);
}

void TContourMSIList::CalculateElementDepth2() {
    for (TContourMSI* c : ContourList) {
        int32_t depth = 0;
        for (TContourMSI* other : ContourList) {
            if (other == c) continue;
            if (c->EnclosureStatus(*other) != osNone) ++depth;
        }
        c->ElementDepth2 = depth;
    }
}

TContourMSI* TContourMSIList::GetParentContour(const TContourMSI* TheContour) const {
    TContourMSI* candidate = nullptr;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TContourMSI* Q = Get(i);
        if (Q == TheContour) continue;
        if (TheContour->EnclosureStatus(*Q) == osInside && (!candidate || Q->EnclosureStatus(*candidate) == osInside))
            candidate = Q;
    }
    return candidate;
}

namespace {

void DeleteMarked(TContourMSIList& aList) {
    for (int32_t i = aList.Count() - 1; i >= 0; --i)
        if (aList[i]->ElementDepth2 == -1) aList.Delete(i);
}

int32_t MaxDepth2(const TContourMSIList& aList) {
    int32_t m = 0;
    for (const TContourMSI* c : aList.ContourList) m = std::max(m, c->ElementDepth2);
    return m;
}

// An outer piece: no winding means no area; otherwise the piece runs clockwise for a
// positive winding and counter-clockwise for a negative one.
void OrientOuter(TContourMSI* E) {
    if (E->UnitedDirection == 0) {
        E->ElementDepth2 = -1;
    } else if (E->UnitedDirection > 0 && E->GetContourDirection() == cdCounterClockwise) {
        E->ChangeDirection();
    } else if (E->UnitedDirection < 0 && E->GetContourDirection() == cdClockwise) {
        E->ChangeDirection();
    }
}

} // namespace

void TContourMSIList::ApplyOperation(TMSIOperation TheOperation) {
    TContourMSIList S(Arena(), fTimeout);
    S.ListCopy(*this);
    for (int32_t i = S.Count() - 1; i >= 0; --i) {
        const int32_t u = S[i]->UnitedDirection;
        if (TheOperation == opIntersection && u >= -1 && u <= 1) S.Delete(i);
        // Exclusion keeps what an odd number of contours cover: a piece covered twice is
        // no area, and where it lies inside a piece covered once it becomes a hole. An odd
        // winding keeps its sign, so counter-clockwise outlines stay counter-clockwise.
        else if (TheOperation == opExclusion) S[i]->UnitedDirection = u % 2 == 0 ? 0 : (u > 0 ? 1 : -1);
    }
    S.CalculateElementDepth2();
    for (TContourMSI* c : S.ContourList)
        if (c->GetContourDirection() == cdCounterClockwise) c->ChangeDirection();
    const int32_t m = MaxDepth2(S);
    for (int32_t d = m; d >= 0; --d) {
        for (int round = 0; round < 3; ++round) {
            TContourMSIList temp(Arena(), fTimeout);
            for (int32_t i = S.Count() - 1; i >= 0; --i) {
                const TContourMSI* c = S[i];
                const int32_t u = c->UnitedDirection;
                const bool match = round == 0 ? u < 0 : (round == 1 ? u == 0 : u > 0);
                if (c->ElementDepth2 == d && match) S.MoveTo(i, temp);
            }
            temp.JoinContours();
            S.Append(temp);
        }
    }
    for (int32_t i = 0; i < S.Count(); ++i)
        for (int32_t j = i + 1; j < S.Count(); ++j) {
            TContourMSI* a = S[i];
            TContourMSI* b = S[j];
            if (a->ElementDepth2 >= 0 && b->ElementDepth2 >= 0 && a->IsEqual(*b)) {
                if (a->ElementDepth2 > b->ElementDepth2) b->ElementDepth2 = -1;
                else a->ElementDepth2 = -1;
            }
        }
    DeleteMarked(S);
    S.CalculateElementDepth2();
    const int32_t m2 = MaxDepth2(S);
    for (int32_t i = S.Count() - 1; i >= 0; --i)
        if (S[i]->ElementDepth2 == 0) OrientOuter(S[i]);
    DeleteMarked(S);
    for (int32_t v = 1; v <= m2; ++v) {
        for (int32_t i = S.Count() - 1; i >= 0; --i) {
            TContourMSI* E = S[i];
            if (E->ElementDepth2 != v) continue;
            TContourMSI* parent = S.GetParentContour(E);
            if (!parent || parent->UnitedDirection == 0) {
                OrientOuter(E);
            } else if (parent->UnitedDirection > 0) {
                if (E->UnitedDirection == 0) {
                    if (E->GetContourDirection() == cdClockwise) E->ChangeDirection();
                } else {
                    E->ElementDepth2 = -1;
                }
            } else {
                if (E->UnitedDirection == 0) {
                    if (E->GetContourDirection() == cdCounterClockwise) E->ChangeDirection();
                } else {
                    E->ElementDepth2 = -1;
                }
            }
        }
        DeleteMarked(S);
    }
    ListCopy(S);
}

namespace {

// The on-curve points of the pieces being joined, merged where they are equal (within
// 1e-7): each becomes a node, found through cells of 1e-6 units.
class TJoinNodes {
public:
    explicit TJoinNodes(size_t aPoints) {
        size_t buckets = 16;
        while (buckets < 2 * aPoints) buckets *= 2;
        fHeads.assign(buckets, -1);
    }
    int32_t NodeOf(const TTrueTypePointMSI* aPoint) {
        int32_t found = -1;
        MSIProbeCells(aPoint->Coordinate, [&](int64_t x, int64_t y) {
            const uint64_t key = MSICellKey(x, y);
            for (int32_t n = fHeads[MSICellBucket(key, fHeads.size() - 1)]; n >= 0 && found < 0; n = fNext[n])
                if (fKeys[n] == key && fPoints[n]->Coordinate.IsEqual(aPoint->Coordinate)) found = n;
        });
        if (found >= 0) return found;
        const uint64_t key = MSICellKey(MSICellOf(aPoint->Coordinate.X), MSICellOf(aPoint->Coordinate.Y));
        int32_t& head = fHeads[MSICellBucket(key, fHeads.size() - 1)];
        fPoints.push_back(aPoint);
        fKeys.push_back(key);
        fNext.push_back(head);
        head = Count() - 1;
        return head;
    }
    int32_t Count() const { return static_cast<int32_t>(fPoints.size()); }

private:
    std::vector<int32_t> fHeads;
    std::vector<int32_t> fNext;
    std::vector<uint64_t> fKeys;
    std::vector<const TTrueTypePointMSI*> fPoints;
};

// One run of a piece from an on-curve point over its off-curve points to the next
// on-curve point.
struct TJoinRun {
    int32_t Piece = 0;
    int32_t First = 0;   // the index of its first point in the piece
    int32_t Length = 0;  // its points after the first, the last included
    int32_t From = 0, To = 0;  // the nodes of its ends
    int32_t NextSameEnds = -1;  // the next run with the same ends
    bool Shared = false;  // runs along another run in the opposite direction
    bool Used = false;
};

// Run b runs along run a backwards, point for point.
bool RunsBackwards(const TContourMSI& A, const TJoinRun& a, const TContourMSI& B, const TJoinRun& b) {
    if (a.Length != b.Length) return false;
    for (int32_t k = 1; k < a.Length; ++k)
        if (!A.RealPoint(a.First + k)->IsEqual(*B.RealPoint(b.First + a.Length - k))) return false;
    return true;
}

uint64_t EndsKey(int32_t aFrom, int32_t aTo) { return (uint64_t(uint32_t(aFrom)) << 32) | uint32_t(aTo); }

} // namespace

void TContourMSIList::JoinContours() {
    if (Count() == 0) return;
    // Of two equal contours that run in opposite directions the later one goes.
    {
        std::unordered_map<int32_t, std::vector<int32_t>> byCount;
        for (int32_t i = 0; i < Count(); ++i) byCount[Get(i)->Count()].push_back(i);
        std::vector<bool> gone(Count(), false);
        for (auto& [count, indexes] : byCount)
            for (size_t a = indexes.size(); a-- > 1;)
                for (size_t b = 0; b < a; ++b) {
                    TContourMSI* later = Get(indexes[a]);
                    TContourMSI* earlier = Get(indexes[b]);
                    if (gone[indexes[b]] || !later->IsEqual(*earlier)) continue;
                    if (later->GetContourDirection() == earlier->GetContourDirection()) continue;
                    gone[indexes[a]] = true;
                    break;
                }
        for (int32_t i = Count() - 1; i >= 0; --i)
            if (gone[i]) Delete(i);
    }
    // All pieces at once: the runs that two pieces (or one piece twice) share in opposite
    // directions cancel out; the remaining runs of the pieces that shared any are followed
    // from node to node into closed outlines, cut wherever an outline comes back to a node
    // it has passed, so every outline passes a node once.
    std::vector<TJoinRun> runs;
    std::vector<int32_t> firstRun(Count() + 1, 0);
    size_t points = 0;
    for (const TContourMSI* c : ContourList) points += c->Count();
    TJoinNodes nodes(points);
    for (int32_t p = 0; p < Count(); ++p) {
        firstRun[p] = static_cast<int32_t>(runs.size());
        const TContourMSI& c = *Get(p);
        const int32_t n = c.Count();
        int32_t start = -1;
        for (int32_t i = 0; i < n && start < 0; ++i)
            if (c[i]->OnCurve) start = i;
        if (n < 2 || start < 0) continue;
        int32_t i = start;
        int32_t from = nodes.NodeOf(c[i]);
        do {
            int32_t j = c.NextIndex(i);
            while (!c[j]->OnCurve) j = c.NextIndex(j);
            TJoinRun run;
            run.Piece = p;
            run.First = i;
            run.Length = j > i ? j - i : j + n - i;
            run.From = from;
            run.To = j == start ? nodes.NodeOf(c[start]) : nodes.NodeOf(c[j]);
            from = run.To;
            runs.push_back(run);
            i = j;
        } while (i != start);
    }
    firstRun[Count()] = static_cast<int32_t>(runs.size());
    const int32_t nRuns = static_cast<int32_t>(runs.size());
    std::unordered_map<uint64_t, int32_t> byEnds;
    byEnds.reserve(runs.size());
    for (int32_t r = nRuns - 1; r >= 0; --r) {
        int32_t& head = byEnds[EndsKey(runs[r].From, runs[r].To)];
        runs[r].NextSameEnds = head == 0 ? -1 : head - 1;
        head = r + 1;
    }
    std::vector<bool> joined(Count(), false);
    bool anyShared = false;
    for (int32_t r = 0; r < nRuns; ++r) {
        TJoinRun& a = runs[r];
        if (a.Shared) continue;
        const auto it = byEnds.find(EndsKey(a.To, a.From));
        if (it == byEnds.end()) continue;
        for (int32_t t = it->second - 1; t >= 0; t = runs[t].NextSameEnds) {
            TJoinRun& b = runs[t];
            if (t == r || b.Shared || !RunsBackwards(*Get(a.Piece), a, *Get(b.Piece), b)) continue;
            a.Shared = b.Shared = true;
            joined[a.Piece] = joined[b.Piece] = true;
            anyShared = true;
            break;
        }
    }
    if (!anyShared) return;
    // The remaining runs of the joined pieces by the node they leave.
    std::vector<int32_t> leaving(nodes.Count() + 1, 0), cursor;
    std::vector<int32_t> leavingRuns;
    for (const TJoinRun& run : runs)
        if (joined[run.Piece] && !run.Shared) ++leaving[run.From + 1];
    for (int32_t k = 0; k < nodes.Count(); ++k) leaving[k + 1] += leaving[k];
    cursor.assign(leaving.begin(), leaving.end() - 1);
    leavingRuns.resize(leaving.back());
    for (int32_t r = 0; r < nRuns; ++r)
        if (joined[runs[r].Piece] && !runs[r].Shared) leavingRuns[cursor[runs[r].From]++] = r;
    cursor.assign(leaving.begin(), leaving.end() - 1);
    auto nextLeaving = [&](int32_t aNode) {
        while (cursor[aNode] < leaving[aNode + 1]) {
            const int32_t r = leavingRuns[cursor[aNode]++];
            if (!runs[r].Used) return r;
        }
        return -1;
    };

    TContourMSIList made(Arena(), fTimeout);
    auto emit = [&](const int32_t* aPath, size_t aCount) {
        TContourMSI* A = Get(runs[aPath[0]].Piece);
        TContourMSI* N = Arena().NewContour(A->BezierCurve());
        N->UnitedDirection = A->UnitedDirection > 0 ? 1 : (A->UnitedDirection < 0 ? -1 : 0);
        N->ElementDepth = A->ElementDepth;
        N->ElementDepth2 = A->ElementDepth2;
        for (size_t k = 0; k < aCount; ++k) {
            const TJoinRun& run = runs[aPath[k]];
            const TContourMSI& piece = *Get(run.Piece);
            for (int32_t m = 0; m < run.Length; ++m) N->Add(piece.RealPoint(run.First + m));
        }
        made.Add(N);
        // An outline that runs the other way round than the piece it started from
        // surrounds a hole of that piece's kind.
        const TContourDirection a = A->GetContourDirection();
        const TContourDirection d = N->GetContourDirection();
        if (a != cdUnknown && d != cdUnknown && a != d) N->UnitedDirection = A->UnitedDirection == 0 ? 1 : 0;
    };
    std::vector<int32_t> path;  // the runs followed so far
    std::vector<int32_t> pathPoints;  // the points of the path up to each run
    std::vector<int32_t> onPath(nodes.Count(), -1);  // where the path leaves each node
    for (int32_t r0 = 0; r0 < nRuns; ++r0) {
        if (!joined[runs[r0].Piece] || runs[r0].Shared || runs[r0].Used) continue;
        CheckTimeout();
        int32_t r = r0;
        path.clear();
        pathPoints.clear();
        while (r >= 0) {
            runs[r].Used = true;
            onPath[runs[r].From] = static_cast<int32_t>(path.size());
            pathPoints.push_back((pathPoints.empty() ? 0 : pathPoints.back()) + runs[r].Length);
            if (pathPoints.back() > cMaxJoinSteps) Raise(cMSIErrorJoinTooComplex);
            path.push_back(r);
            const int32_t at = runs[r].To;
            if (onPath[at] >= 0) {
                // Back at a node of the path: what lies between is one closed outline.
                const size_t from = static_cast<size_t>(onPath[at]);
                emit(path.data() + from, path.size() - from);
                for (size_t k = from; k < path.size(); ++k) onPath[runs[path[k]].From] = -1;
                path.resize(from);
                pathPoints.resize(from);
            }
            r = nextLeaving(at);
        }
        // Every node is left as often as it is reached, so a path ends where it started;
        // equal points that are not all equal to one another could leave a path open.
        if (!path.empty()) {
            emit(path.data(), path.size());
            for (const int32_t k : path) onPath[runs[k].From] = -1;
        }
    }
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (joined[i]) Delete(i);
    Append(made);
}

namespace {

// Two contours join only along an edge they share, and an edge has two points: contours
// whose boxes are apart, or of which fewer than two points of the smaller have an equal
// point in the larger, cannot join. (A contour may join with itself.)
bool MayShareAnEdge(const TContourMSI& A, const TContourMSI& B) {
    if (A.Count() < 2 || B.Count() < 2) return false;
    if (&A == &B) return true;
    if (A.Box().Apart(B.Box(), 1e-3)) return false;
    const TContourMSI& small = A.Count() <= B.Count() ? A : B;
    const TContourMSI& large = &small == &A ? B : A;
    int32_t shared = 0;
    for (int32_t i = 0; i < small.Count() && shared < 2; ++i)
        if (large.GetIndexOfEqualPointByPoint(small[i]) >= 0) ++shared;
    return shared >= 2;
}

} // namespace

bool TContourMSIList::JoinTwoContours(TContourMSI* A, TContourMSI* B) {
    // The walk marks are read only by the joins of this call.
    if (!MayShareAnEdge(*A, *B)) return false;
    for (int32_t i = 0; i < A->Count(); ++i) (*A)[i]->AlreadyWalked = 0;
    for (int32_t i = 0; i < B->Count(); ++i) (*B)[i]->AlreadyWalked = 0;
    const bool r1 = JoinAlongSharedEdges(A, B);
    const bool r2 = JoinAlongSharedEdges(B, A);
    return r1 || r2;
}

bool TContourMSIList::JoinAlongSharedEdges(TContourMSI* A, TContourMSI* B) {
    bool result = false;
    const int32_t nA = A->Count(), nB = B->Count();
    // Where each point of A lies on B (-1: nowhere); the walks below change neither.
    std::vector<int32_t> at(nA);
    for (int32_t i = 0; i < nA; ++i) at[i] = B->GetIndexOfEqualPoint(*A, i, false);
    for (int32_t i = 0; i < nA; ++i) {
        const int32_t k = (*A)[i]->OnCurve ? at[i] : -1;
        const int32_t kNext = at[i + 1 == nA ? 0 : i + 1];
        const int32_t kPrev = at[i == 0 ? nA - 1 : i - 1];
        if (k < 0 || kNext < 0 || (nB + k - kNext) % nB != 1 || (*B)[k]->AlreadyWalked != 0) continue;
        if (kPrev >= 0 && (nB + kPrev - k) % nB == 1) continue;
        TContourMSI* N = Arena().NewContour(A->BezierCurve());
        N->UnitedDirection = A->UnitedDirection > 0 ? 1 : (A->UnitedDirection < 0 ? -1 : 0);
        N->ElementDepth = A->ElementDepth;
        N->ElementDepth2 = A->ElementDepth2;
        int32_t counter = 0;
        if (WalkJoin(k, B, A, N, counter, true)) {
            SplitAtRepeatedPoints(N, A);
            result = true;
        }
    }
    return result;
}

bool TContourMSIList::WalkJoin(int32_t x, TContourMSI* X, TContourMSI* Y, TContourMSI* N, int32_t& counter,
                               bool switched) {
    // A loop rather than recursion: a walk can take tens of thousands of steps.
    bool crossedOver = false;
    // Where the point at x lies on Y, when the step before has found it (-2: not yet).
    int32_t known = -2;
    while (true) {
        ++counter;
        if (counter > N->Count() + 100) return false;  // the join is dropped
        if (counter > cMaxJoinSteps) Raise(cMSIErrorJoinTooComplex);
        TTrueTypePointMSI* point = (*X)[x];
        if (N->Count() < 2) {
            N->Add(point);
        } else {
            if (N->First()->IsEqual(*point)) return crossedOver;
            if (!N->Last()->IsEqual(*point)) N->Add(point);
        }
        point->AlreadyWalked = 1;
        const int32_t y = !point->OnCurve ? -1 : (known != -2 ? known : Y->GetIndexOfEqualPoint(*X, x, false));
        const int32_t xNext = X->NextIndex(x);
        const int32_t yNext = Y->GetIndexOfEqualPoint(*X, xNext, false);
        if (y >= 0 && yNext >= 0 && !switched && yNext == Y->PreviousIndex(y)) {
            crossedOver = true;
            std::swap(X, Y);
            x = y;
            switched = true;
            known = -2;
        } else {
            x = xNext;
            switched = false;
            known = yNext;
        }
    }
}

void TContourMSIList::SplitAtRepeatedPoints(TContourMSI* N, TContourMSI* A) {
    auto withValues = [this](const TContourMSI* from) {
        TContourMSI* c = Arena().NewContour(from->BezierCurve());
        c->UnitedDirection = from->UnitedDirection;
        c->ElementDepth = from->ElementDepth;
        c->ElementDepth2 = from->ElementDepth2;
        return c;
    };
    int32_t i = 0;
    while (i != N->Count()) {
        const int32_t j = N->GetIndexOfEqualPoint(*N, i, true);
        if (j < 0) {
            ++i;
            continue;
        }
        TContourMSI* N1 = withValues(N);
        TContourMSI* N2 = withValues(N);
        for (int32_t k = i; k != j; k = N->NextIndex(k)) N1->Add((*N)[k]);
        for (int32_t k = j; k != i; k = N->NextIndex(k)) N2->Add((*N)[k]);
        N->BasicCopy(*N1);
        i = 0;
        TContourMSI* N3 = withValues(N);
        N3->BasicCopy(*N2);
        if (A->GetContourDirection() != N3->GetContourDirection()) N3->UnitedDirection = A->UnitedDirection == 0 ? 1 : 0;
        SplitAtRepeatedPoints(N3, A);
    }
    Add(N);
    const TContourDirection a = A->GetContourDirection();
    const TContourDirection n = N->GetContourDirection();
    if (a != cdUnknown && n != cdUnknown && a != n) N->UnitedDirection = A->UnitedDirection == 0 ? 1 : 0;
}

// --- cutting along a line ---

bool TContourMSIList::PerformCutThroughContours(const TLineDouble& TheCutLine, TContourMSIList& TheNewContourMSIList) {
    TContourMSI* K = Arena().NewContour(bcQuadraticTTF);
    K->AddNewPoint(TheCutLine.Point1, true);
    K->AddNewPoint(TheCutLine.Point2, true);
    for (int32_t c = Count() - 1; c >= 0; --c)
        if (!PrepairConnectionsBetweenTwoContours(K, Get(c), GrowthLimit(2, Get(c)->Count()), true)) return false;
    for (int32_t i = 0; i < Count(); ++i) {
        if (Get(i)->NumberOfConnectionsWithContour(K) == 0) continue;
        for (int32_t j = i + 1; j < Count(); ++j) {
            if (Get(j)->NumberOfConnectionsWithContour(K) == 0) continue;
            if (Get(i)->OverlapStatus(*Get(j)) == osOverlapping) Raise(cMSIErrorCutOverlapping);
        }
    }
    TMSIFrozenPoints frozen;
    if (K->Count() > 1) {
        if (K->Last()->CrossContourPointList.Count() == 0) K->Delete(K->Count() - 1);
        if (K->Count() > 0 && K->First()->CrossContourPointList.Count() == 0) K->Delete(0);
    }
    bool result = false;
    for (int32_t index = Count() - 1; index >= 0; --index)
        if (CutThroughContour(index, K, TheNewContourMSIList)) result = true;
    // The pieces keep the points of the cut line they hold; drop the connections that
    // lead to it before it goes.
    for (TContourMSI* c : ContourList)
        for (int32_t i = 0; i < c->Count(); ++i) {
            TTrueTypePointMSI* p = (*c)[i];
            for (int32_t k = p->CrossContourPointList.Count() - 1; k >= 0; --k)
                if (p->CrossContourPointList.Get(k)->Contour == K) p->CrossContourPointList.Delete(k);
        }
    K->ClearConnections();
    return result;
}

bool TContourMSIList::CutThroughContour(int32_t Index, TContourMSI* K, TContourMSIList& TheNewContourMSIList) {
    TContourMSI* C = Get(Index);
    if (C->Count() == 0) return false;
    bool cut = false;
    auto findStart = [&](int32_t from) {
        for (int32_t p = from; p < C->Count(); ++p) {
            const TTrueTypePointMSI* point = (*C)[p];
            const int32_t connections = point->CrossContourPointList.Count();
            if (connections == 0) continue;
            cut = true;
            if (point->AlreadyWalked < 2 * connections) return p;
        }
        return -1;
    };
    int32_t s = findStart(0);
    while (s >= 0) {
        TContourMSI* N = Arena().NewContour(C->BezierCurve());
        TheNewContourMSIList.Add(N);
        TContourMSI* cur = C;
        int32_t idx = s;
        bool forward = true;
        int32_t outCount = 0, crossings = 0, lastK = -1;
        bool closed = false;
        while (true) {
            TTrueTypePointMSI* X = (*cur)[idx];
            N->Add(X);
            ++X->AlreadyWalked;
            if (N->Count() > 1 && X->CrossContourPointList.Count() > 0) {
                const TCrossContourPointItem* item = nullptr;
                for (int32_t k = 0; k < X->CrossContourPointList.Count(); ++k) {
                    item = X->CrossContourPointList.Get(k);
                    if (item->Contour == C) break;
                }
                TContourMSI* D = item->Contour;
                const int32_t k = D->IndexOf(item->Point);
                ++crossings;
                if (k >= 0 && D == K) {
                    const int32_t lastIndex = K->Count() - 1;
                    const bool atEnd = k == 0 || k == lastIndex;
                    const bool passOver = atEnd && lastK >= 0 && std::abs(k - lastK) == 1 && crossings % 2 == 1;
                    if (!passOver) {
                        int32_t u1 = 0, u2 = 0;
                        TCoordinatePoint h1, h2;
                        if (k > 0) {
                            h1 = K->HalfWayAfterPoint(k - 1);
                            u1 = GetLocationUnitedDirection(h1);
                        }
                        if (k < lastIndex) {
                            h2 = K->HalfWayAfterPoint(k);
                            u2 = GetLocationUnitedDirection(h2);
                        }
                        bool turn = true;
                        bool dirForward = true;
                        if (u1 != 0 && u2 != 0) {
                            if (C->PointInContour(h1.X, h1.Y)) dirForward = false;
                            if (C->PointInContour(h2.X, h2.Y)) dirForward = true;
                        } else if (u1 != 0) {
                            dirForward = false;
                        } else if (u2 != 0) {
                            dirForward = true;
                        } else {
                            turn = false;
                        }
                        if (turn) {
                            if (k == 0) dirForward = true;
                            else if (k == lastIndex) dirForward = false;
                            if (X->IsEqual(*N->First())) closed = true;
                            cur = K;
                            idx = k;
                            forward = dirForward;
                            lastK = k;
                            ++(*cur)[idx]->AlreadyWalked;
                        }
                    }
                } else if (k >= 0) {
                    if (D != C && !closed && C->PointInContour(X->Coordinate.X, X->Coordinate.Y) &&
                        !X->Coordinate.IsEqual(K->First()->Coordinate) && !X->Coordinate.IsEqual(K->Last()->Coordinate)) {
                        ++outCount;
                    } else {
                        cur = D;
                        idx = k;
                        forward = true;
                        ++(*cur)[idx]->AlreadyWalked;
                    }
                }
            }
            idx = forward ? cur->NextIndex(idx) : cur->PreviousIndex(idx);
            if (N->Count() > cMaxTraceLength) outCount = 2;
            if (outCount > 1) break;
            if (N->Count() >= 2 && cur == C && X->IsEqual(*N->First())) break;
        }
        // A piece that closes on an equal point of the cut line does not repeat it.
        if (N->Count() >= 2 && N->Last()->Coordinate.IsEqual(N->First()->Coordinate)) N->Delete(N->Count() - 1);
        if (outCount > 1) TheNewContourMSIList.Delete(TheNewContourMSIList.IndexOf(N));
        s = findStart(s + 1);
    }
    if (!cut) {
        TContourMSI* copy = Arena().NewContour(C->BezierCurve());
        copy->ListCopy(*C);
        TheNewContourMSIList.Add(copy);
    }
    return cut;
}

int32_t TContourMSIList::GetLocationUnitedDirection(const TCoordinatePoint& TheLocation) {
    int32_t result = 0;
    for (TContourMSI* c : ContourList)
        if (c->PointInContour(TheLocation.X, TheLocation.Y)) result += DirectionSign(c->GetContourDirection());
    return result;
}

// --- further selection routines ---

void TContourMSIList::PerformOperation(const TContourMSIList& TheInitialContourMSIList, TMSIOperation TheOperation) {
    // Iterative over the deferred pieces: each round handles one nesting level.
    TContourMSIList result(Arena(), fTimeout);
    TContourMSIList S(Arena(), fTimeout);
    S.ListCopy(*this);
    Clear();
    auto isCw = [](double A) { return A >= 180 && A <= 540; };
    auto isCcw = [](double A) { return A >= -540 && A <= -180; };
    int32_t guard = 0;
    while (S.Count() > 0 && guard++ < 10000) {
        TContourMSIList K2(Arena(), fTimeout), D(Arena(), fTimeout);
        for (int32_t i = S.Count() - 1; i >= 0; --i) {
            TContourMSI* p = S[i];
            bool insideOther = false;
            for (int32_t j = 0; j < S.Count() && !insideOther; ++j)
                if (j != i && p->LiesInside(*S[j])) insideOther = true;
            if (!(isCw(p->CalcTurningAngle()) && !insideOther)) S.MoveTo(i, D);
        }
        K2.Append(S);
        S.Clear();
        S.Append(D);
        D.Clear();
        for (int32_t i = S.Count() - 1; i >= 0; --i) {
            const double A = S[i]->CalcTurningAngle();
            if (!isCw(A) && !isCcw(A)) S.Delete(i);
        }
        for (int32_t i = S.Count() - 1; i >= 0; --i) {
            if (!isCw(S[i]->CalcTurningAngle())) continue;
            bool insideCcw = false;
            for (int32_t j = 0; j < S.Count() && !insideCcw; ++j)
                if (j != i && isCcw(S[j]->CalcTurningAngle()) && S[i]->LiesInside(*S[j])) insideCcw = true;
            if (!insideCcw) S.Delete(i);
        }
        for (int32_t i = S.Count() - 1; i >= 0; --i) {
            if (!isCcw(S[i]->CalcTurningAngle())) continue;
            bool insideCw = false;
            for (int32_t j = 0; j < S.Count() && !insideCw; ++j)
                if (j != i && isCw(S[j]->CalcTurningAngle()) && S[i]->LiesInside(*S[j])) insideCw = true;
            if (insideCw) S.MoveTo(i, D);
        }
        for (int32_t i = S.Count() - 1; i >= 0; --i)
            if (isCw(S[i]->CalcTurningAngle())) S.MoveTo(i, D);
        result.Append(K2);
        result.Append(S);
        S.ListCopy(D);
    }
    ListCopy(result);
}

void TContourMSIList::PerformActualOperation(const TContourMSIList& T, TMSIOperation TheOperation) {
    TContourMSIList S(Arena(), fTimeout);
    S.ListCopy(*this);
    for (TContourMSI* c : S.ContourList) c->IsValidElementaryContour = false;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t e = S.Count() - 1; e >= 0; --e) {
            TContourMSI* E = S[e];
            if (E->IsValidElementaryContour) continue;
            int32_t n = 0;
            bool valid = E->GetContourDirection() != cdUnknown;
            for (int32_t k = 0; k < T.Count() && valid; ++k) {
                const TOverlapStatus s = E->OverlapStatus(*T[k]);
                if (s == osOverlapping) valid = false;
                else if (s == osOutside) valid = T[k]->IsValidElementaryContour;
                else if (s == osEqual || s == osInside) n += DirectionSign(T[k]->GetContourDirection());
            }
            if (valid) {
                E->UnitedDirection = n;
                changed = true;
            }
            E->IsValidElementaryContour = valid;
        }
    }
    for (int32_t i = S.Count() - 1; i >= 0; --i)
        if (!S[i]->IsValidElementaryContour) S.Delete(i);
    ListCopy(S);
}

void TContourMSIList::RemoveDuplicates() {
    int32_t i = Count() - 1;
    while (i >= 1) {
        for (int32_t k = i - 1; k >= 0; --k)
            if (Get(i)->IsEqualSameDirection(*Get(k))) {
                Delete(k);
                --i;
            }
        --i;
    }
}

void TContourMSIList::RemoveOverlappingContours() {
    if (Count() <= 1) return;
    for (int32_t i = 0; i < Count(); ++i)
        for (int32_t j = i + 1; j < Count(); ++j) {
            TContourMSI* a = Get(i);
            TContourMSI* b = Get(j);
            const TContourDirection da = a->GetContourDirection(), db = b->GetContourDirection();
            const bool opposite = (da == cdClockwise && db == cdCounterClockwise) ||
                                  (da == cdCounterClockwise && db == cdClockwise);
            if (opposite && a->OverlapStatus(*b) == osOverlapping) a->IsWanted = b->IsWanted = false;
        }
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (!Get(i)->IsWanted) Delete(i);
}

void TContourMSIList::MarkUnwantedContours() {
    for (int32_t i = 0; i < Count(); ++i)
        for (int32_t j = i + 1; j < Count() && Get(i)->IsWanted; ++j)
            if (Get(i)->NumberOfConnectionsWithContour(Get(j)) > 1) Get(i)->IsWanted = Get(j)->IsWanted = false;
}

void TContourMSIList::RemoveUnwantedOriginals(const TContourMSIList& TheInitialContourMSIList) {
    if (Count() == 0) return;
    for (const TContourMSI* original : TheInitialContourMSIList.ContourList) {
        if (original->IsWanted) continue;
        for (int32_t i = Count() - 1; i >= 0; --i)
            if (Get(i)->IsEqual(*original)) Delete(i);
    }
}

void TContourMSIList::RemoveUnwantedContours(TContourMSI* A, TContourMSI* B, TMSIOperation TheOperation) {
    const double angleA = A->CalcTurningAngle(), angleB = B->CalcTurningAngle();
    const bool same = (angleA >= 180 && angleB >= 180) || (angleA <= -180 && angleB <= -180);
    TContourMSIList P(Arena(), fTimeout), Q(Arena(), fTimeout);
    for (TContourMSI* c : ContourList) {
        if (A->LiesInside(*c) && B->LiesInside(*c)) P.Add(c);
        else Q.Add(c);
    }
    for (int32_t pi = P.Count() - 1; pi >= 0; --pi) {
        TContourMSI* p = P[pi];
        for (int32_t qi = Q.Count() - 1; qi >= 0; --qi) {
            TContourMSI* q = Q[qi];
            if (!q->LiesInside(*p)) continue;
            const bool a = A->LiesInside(*q), b = B->LiesInside(*q);
            bool keep = true;
            if (a && b) {
                keep = false;
            } else if (a != b) {
                keep = q->LiesInside(*A) && q->LiesInside(*B) && !same;
            } else {
                const bool c = q->LiesInside(*A), e = q->LiesInside(*B);
                if (c && e) {
                    keep = !same;
                    if (keep) {
                        const double pa = p->CalcTurningAngle(), qa = q->CalcTurningAngle();
                        if ((pa >= 180 && qa >= 180) || (pa <= -180 && qa <= -180)) q->ChangeDirection();
                    }
                } else if (c != e) {
                    keep = false;
                }
            }
            if (!keep) Q.Delete(qi);
        }
    }
    Clear();
    Append(P);
    Append(Q);
}

void TContourMSIList::Split(int32_t aContourIndex, int32_t aPointIndex1, int32_t aPointIndex2) {
    TContourMSI* C = Get(aContourIndex);
    TContourMSI* first = Arena().NewContour(C->BezierCurve());
    TContourMSI* second = Arena().NewContour(C->BezierCurve());
    const int32_t i1 = C->RealIndex(aPointIndex1), i2 = C->RealIndex(aPointIndex2);
    for (int32_t k = i1;; k = C->NextIndex(k)) {
        first->Add((*C)[k]);
        if (k == i2) break;
    }
    for (int32_t k = i2;; k = C->NextIndex(k)) {
        second->Add((*C)[k]);
        if (k == i1) break;
    }
    Add(first);
    Add(second);
    // The two take the place of the contour.
    ContourList.pop_back();
    ContourList.pop_back();
    ContourList.insert(ContourList.begin() + aContourIndex + 1, {first, second});
    Delete(aContourIndex);
}

// --- the manager ---

TContourMSIManager::TContourMSIManager(TBezierCurve aBezierCurve, uint64_t aTimeout)
    : fTimeout(ClampMSITimeout(aTimeout)), fBezierCurve(aBezierCurve),
      fOutlineContours(std::make_unique<TOutlineContours>()) {}

TContourMSIManager::~TContourMSIManager() = default;

void TContourMSIManager::CheckTimeout() const { CheckMSITimeout(fStopwatch, fTimeout); }

void TContourMSIManager::CleanResult() {
    fOutlineContours->RemoveRedundantPoints(false, false, 0, 0);
    for (int32_t i = fOutlineContours->Count() - 1; i >= 0; --i)
        if (fOutlineContours->Items(i)->Count() < 3) fOutlineContours->Delete(i);
}

bool TContourMSIManager::OverlapAdd(TOutlineContours& aSource, TMSIOperation aOperation) {
    return OverlapAddOnce(aSource, aOperation, false);
}

bool TContourMSIManager::OverlapAddOnce(TOutlineContours& aSource, TMSIOperation aOperation, bool aRepeated) {
    if (aSource.Count() == 0) return false;
    aSource.RemoveRedundantPoints(false, false, 0, 0);
    TMSIArena arena;
    TContourMSIList W(arena, fTimeout);
    for (int32_t i = 0; i < aSource.Count(); ++i) {
        const TContour& source = *aSource[i];
        if (source.Count() == 0) continue;
        TContourMSI* working = W.Add(source);
        working->InsertImpliedPoints();
    }
    if (!W.SplitSelfIntersectingContours()) return false;
    // Contours whose boxes are apart have nothing to connect. Inserting crossings never
    // widens a box (the halves of a split curve lie in the hull of its points), so the
    // boxes are taken once and the pairs found by a sweep along x; they are connected in
    // the order of their indexes, as pair by pair.
    std::vector<TDoubleRect> boxes;
    std::vector<int32_t> order;
    for (int32_t i = 0; i < W.Count(); ++i) {
        boxes.push_back(MSIPointBox(*W[i]));
        order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return boxes[a].Left < boxes[b].Left; });
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (size_t a = 0; a < order.size(); ++a)
        for (size_t b = a + 1; b < order.size() && boxes[order[b]].Left <= boxes[order[a]].Right; ++b) {
            const int32_t i = std::min(order[a], order[b]), j = std::max(order[a], order[b]);
            if (TIntersecting::OverlappingBoundingBoxesReal(boxes[i], boxes[j])) pairs.push_back({i, j});
        }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [i, j] : pairs) {
        if (!TIntersecting::OverlappingBoundingBoxesReal(MSIPointBox(*W[i]), MSIPointBox(*W[j]))) continue;
        if (!W.PrepairConnectionsBetweenTwoContours(W[i], W[j], GrowthLimit(W[i]->Count(), W[j]->Count()), false))
            return false;
    }
    // From here on no point moves: contours keep their boxes, stretches and answers.
    TMSIFrozenPoints frozen;
    TContourMSIList R(arena, fTimeout);
    WalkContours(W, R);
    R.RemoveEqualContours();
    R.CalculateUnitedDirections(W);
    R.ApplyOperation(aOperation);
    R.AddToContours(*fOutlineContours);
    CleanResult();
    // Where contours share stretches of their outlines (a stem edge that runs along
    // another contour's edge), a traced piece can span areas of different winding, and a
    // union then leaves a contour that still overlaps another. Their union, once more,
    // removes that overlap: the first result covers the same area under the non-zero
    // rule, and its contours share far fewer stretches.
    if (aOperation == opUnion && !aRepeated && ResultOverlaps()) {
        TOutlineContours again;
        again.Assign(*fOutlineContours);
        fOutlineContours->Clear();
        return OverlapAddOnce(again, aOperation, true);
    }
    return true;
}

bool TContourMSIManager::ResultOverlaps() const {
    TMSIArena arena;
    TContourMSIList L(arena, fTimeout);
    for (int32_t i = 0; i < fOutlineContours->Count(); ++i) L.Add(*fOutlineContours->Items(i))->InsertImpliedPoints();
    TMSIFrozenPoints frozen;
    for (int32_t i = 0; i < L.Count(); ++i)
        for (int32_t j = i + 1; j < L.Count(); ++j)
            if (L[i]->OverlapStatus(*L[j]) == osOverlapping) return true;
    return false;
}

bool TContourMSIManager::CutThroughContour(TContour& aSource, const TLineDouble& aCutLine) {
    if (aSource.Count() <= 1) return false;
    aSource.RemoveRedundantPoints(false, false, 0, 0);
    if (aSource.Count() <= 1) return false;
    TMSIArena arena;
    TContourMSIList W(arena, fTimeout);
    W.Add(aSource);
    TContourMSIList pieces(arena, fTimeout);
    W.PerformCutThroughContours(aCutLine, pieces);
    pieces.AddToContours(*fOutlineContours);
    CleanResult();
    return true;
}

bool TContourMSIManager::CutThroughContours(TOutlineContours& aSource, const TLineDouble& aCutLine) {
    if (aSource.Count() == 0) return false;
    aSource.RemoveRedundantPoints(false, false, 0, 0);
    TMSIArena arena;
    TContourMSIList W(arena, fTimeout);
    for (int32_t i = 0; i < aSource.Count(); ++i)
        if (aSource[i]->Count() > 0) W.Add(*aSource[i]);
    TContourMSIList pieces(arena, fTimeout);
    const bool result = W.PerformCutThroughContours(aCutLine, pieces);
    pieces.AddToContours(*fOutlineContours);
    CleanResult();
    return result;
}

} // namespace vellumite
