#include "geometry/contour_boolean.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>

#include "geometry/contour_boolean_geometry.h"
#include "platform/datetime.h"

namespace vellumite {

const char* const cMSIErrorTooComplex31 = "Operation failed: too many or too complex contours. [Error E8131]";
const char* const cMSIErrorTooComplex32 = "Operation failed: too many or too complex contours. [Error E8132]";
const char* const cMSIErrorJoinTooComplex = "Operation failed, contours too complex. [Error E8137]";
const char* const cMSIErrorCutOverlapping =
    "This operation is not allowed on intersecting contours. Please change the contours so they no longer "
    "overlap, and try again. [Error E8138]";
const char* const cMSIErrorTimeout = "Operation failed: too many or too complex contours. [Error E8140]";
const char* const cMSIErrorIllegalMidpoint = "Illegal midpoint call!";
const char* const cMSIErrorMixedCurves = "Cannot combine cubic with quadratic curves";

namespace {

[[noreturn]] void Raise(const char* aMessage) { throw Exception(QString::fromUtf8(aMessage)); }

TCoordinatePoint MidCurve(const TCoordinatePoint& A, const TCoordinatePoint& C, const TCoordinatePoint& B) {
    return QuadraticPointAt(A, C, B, 0.5);
}

} // namespace

// --- stopwatch and budget ---

TMSIStopwatch::TMSIStopwatch() : fStart(TickCount64()) {}

void TMSIStopwatch::Restart() { fStart = TickCount64(); }

int64_t TMSIStopwatch::ElapsedMilliseconds() const { return static_cast<int64_t>(TickCount64() - fStart); }

uint64_t ClampMSITimeout(uint64_t aTimeout) { return (aTimeout == 0 || aTimeout > 4999) ? 5000 : aTimeout; }

void CheckMSITimeout(const TMSIStopwatch& aStopwatch, uint64_t aTimeout) {
    const int64_t elapsed = aStopwatch.ElapsedMilliseconds();
    if (elapsed >= 0 && static_cast<uint64_t>(elapsed) > aTimeout) Raise(cMSIErrorTimeout);
}

// --- points and connections ---

void TTrueTypePointMSI::ConnectToOtherContour(TContourMSI* aContour, TTrueTypePointMSI* aPoint) {
    CrossContourPointList.Add(aContour, aPoint);
}

bool TTrueTypePointMSI::IsConnectedWithPoint(const TTrueTypePointMSI* aPoint) const {
    for (const TCrossContourPointItem& item : CrossContourPointList.TheList)
        if (item.Point == aPoint) return true;
    return false;
}

void TTrueTypePointMSI::Unconnect(const TTrueTypePointMSI* aPoint) {
    for (int32_t i = CrossContourPointList.Count() - 1; i >= 0; --i)
        if (CrossContourPointList.Get(i)->Point == aPoint) CrossContourPointList.Delete(i);
}

// --- segments ---

double TContourMSISegment::AngleAtStart() const {
    if (SegmentType == stUndefined) return 0;
    TCoordinatePoint p = Point2();
    if (p.IsEqual(Point1())) p = PointCloseToStart();
    return PointAngleDegrees(p, Point1());
}

double TContourMSISegment::AngleAtEnd() const {
    TCoordinatePoint p = PointBeforeLast();
    if (LastPoint().IsEqual(p)) p = PointCloseToEnd();
    return PointAngleDegrees(p, LastPoint());
}

void TContourMSISegment::SetEnds(TTrueTypePointMSI* aFirst, TTrueTypePointMSI* aLast) {
    PointMSIFirst = aFirst;
    PointMSILast = aLast;
    if (!aFirst) VirtualPoints.Include(vpFirst);
    if (!aLast) VirtualPoints.Include(vpLast);
}

// --- frozen points and what contours keep meanwhile ---

namespace {

// Per thread: how many frozen-point scopes are open, and the generation of the current
// outermost one (what a contour kept under another generation is stale).
thread_local int32_t gFrozenDepth = 0;
thread_local uint64_t gFrozenGeneration = 0;
std::atomic<uint64_t> gNextGeneration{1};
std::atomic<uint64_t> gNextContourId{1};

// One stretch of a contour as the crossing-number test flattens it.
enum class TStretchKind : uint8_t { skEdge, skQuadratic, skCubic };
struct TStretch {
    TStretchKind Kind;
    TCoordinatePoint P[4];
};

} // namespace

TMSIFrozenPoints::TMSIFrozenPoints() {
    if (gFrozenDepth++ == 0) gFrozenGeneration = gNextGeneration.fetch_add(1);
}

TMSIFrozenPoints::~TMSIFrozenPoints() {
    if (--gFrozenDepth == 0) gFrozenGeneration = 0;
}

namespace {

// Horizontal bands over a box, each listing (in rising order) the items whose heights,
// widened by cBandMargin, reach into it.
constexpr double cBandMargin = 1e-3;
struct TBands {
    double Bottom = 0, Step = 1;
    // The items of band k are Flat[Start[k]] .. Flat[Start[k + 1] - 1], in rising order.
    std::vector<int32_t> Start;
    std::vector<int32_t> Flat;
    template <class TRange>
    void Build(const TContourMSI::TBox& aBox, int32_t aCount, TRange&& range) {
        const int32_t bands = std::clamp(aCount / 4, 1, 512);
        Bottom = aBox.Bottom - cBandMargin;
        Step = std::max((aBox.Top - aBox.Bottom + 2 * cBandMargin) / bands, 1e-9);
        Start.assign(bands + 1, 0);
        thread_local std::vector<std::pair<int32_t, int32_t>> spans;
        spans.resize(aCount);
        for (int32_t i = 0; i < aCount; ++i) {
            double low, high;
            range(i, low, high);
            spans[i] = {Band(low - cBandMargin), Band(high + cBandMargin)};
            for (int32_t k = spans[i].first; k <= spans[i].second; ++k) ++Start[k + 1];
        }
        for (int32_t k = 0; k < bands; ++k) Start[k + 1] += Start[k];
        Flat.resize(Start[bands]);
        thread_local std::vector<int32_t> fill;
        fill.assign(Start.begin(), Start.end() - 1);
        for (int32_t i = 0; i < aCount; ++i)
            for (int32_t k = spans[i].first; k <= spans[i].second; ++k) Flat[fill[k]++] = i;
    }
    int32_t Band(double y) const {
        const double k = std::floor((y - Bottom) / Step);
        if (!(k >= 0)) return 0;
        const int32_t bands = int32_t(Start.size()) - 1;
        return k >= double(bands) ? bands - 1 : int32_t(k);
    }
    // The items of the band that holds height y.
    std::span<const int32_t> ItemsAt(double y) const {
        const int32_t k = Band(y);
        return {Flat.data() + Start[k], Flat.data() + Start[k + 1]};
    }
};

} // namespace

struct TContourMSI::TShape {
    uint64_t Generation = 0;
    uint64_t Revision = 0;
    TBox Box;
    std::vector<TStretch> Stretches;  // as PointInContour flattens them
    TBands StretchBands;
    bool HaveStretches = false;
    std::vector<TContourMSISegment> Segments;  // as PointOnOutline measures them
    TBands SegmentBands;
    bool HaveSegments = false;
    // The points by cell: a hash table of chains; each chain runs in rising index order.
    std::vector<int32_t> CellHeads;  // per bucket: the first point index, -1 for none
    std::vector<int32_t> CellNext;   // per point: the next point index of its bucket
    std::vector<uint64_t> CellKeys;  // per point: its cell
    bool HaveCells = false;
    // Answers of ClassifyAgainst: other contour's id -> (its revision, the answer).
    std::unordered_map<uint64_t, std::pair<uint64_t, TOverlapStatus>> Classified;
    // Answers of PointLocationHalfWayAfterPoint: (other contour's id, point index) ->
    // (its revision, the answer).
    struct TLocatedKey {
        uint64_t Other;
        int32_t Index;
        bool operator==(const TLocatedKey&) const = default;
    };
    struct TLocatedHash {
        size_t operator()(const TLocatedKey& k) const { return MSICellBucket(k.Other * 0x9E3779B97F4A7C15ULL ^ uint32_t(k.Index), ~size_t(0)); }
    };
    std::unordered_map<TLocatedKey, std::pair<uint64_t, TPointLocation>, TLocatedHash> Located;

    // Forgets everything kept, holding on to the storage for the next state of the points.
    void Clear() {
        Stretches.clear();
        HaveStretches = false;
        Segments.clear();
        HaveSegments = false;
        HaveCells = false;
        Classified.clear();
        Located.clear();
    }
};

// --- working contour: model ---

// --- the arena ---

TMSIArena::~TMSIArena() = default;

TTrueTypePointMSI* TMSIArena::NewPoint(const TCoordinatePoint& aPoint, bool aOnCurve) {
    TTrueTypePointMSI& point = fPoints.emplace_back();
    point.Coordinate = aPoint;
    point.OnCurve = aOnCurve;
    return &point;
}

TContourMSI* TMSIArena::NewContour(TBezierCurve aBezierCurve) {
    fContours.push_back(std::make_unique<TContourMSI>(*this, aBezierCurve));
    return fContours.back().get();
}

TContourMSI::TContourMSI(TMSIArena& aArena, TBezierCurve aBezierCurve)
    : TPointObjectList<TTrueTypePointMSI>(aBezierCurve), fArena(aArena), fId(gNextContourId.fetch_add(1)) {}

namespace {

// Shapes of working contours that are gone, kept with their storage for the next
// contours of this thread: an operation makes and drops thousands of contours, and
// their segment tables, bands and point cells would otherwise be allocated anew each time.
thread_local bool gShapePoolGone = false;  // the pool of this thread has been destroyed
template <class TShape>
struct TShapePool {
    static constexpr size_t cKept = 64;
    std::vector<std::unique_ptr<TShape>> Free;
    ~TShapePool() { gShapePoolGone = true; }
};

} // namespace

struct TContourMSI::TShapeKeeper {
    static TShapePool<TShape>& Pool() {
        thread_local TShapePool<TShape> pool;
        return pool;
    }
};

std::unique_ptr<TContourMSI::TShape> TContourMSI::TakeShape() {
    if (gShapePoolGone || TShapeKeeper::Pool().Free.empty()) return std::make_unique<TShape>();
    auto& kept = TShapeKeeper::Pool().Free;
    std::unique_ptr<TShape> shape = std::move(kept.back());
    kept.pop_back();
    return shape;
}

void TContourMSI::KeepShape(std::unique_ptr<TShape> aShape) {
    if (gShapePoolGone) return;
    auto& kept = TShapeKeeper::Pool().Free;
    if (kept.size() < TShapePool<TShape>::cKept) kept.push_back(std::move(aShape));
}

TContourMSI::~TContourMSI() {
    if (fShape) KeepShape(std::move(fShape));
}

void TContourMSI::Notify(TTrueTypePointMSI* aItem, TCollectionNotification aAction) { ++fRevision; }

TTrueTypePointMSI* TContourMSI::AddNewPoint(const TCoordinatePoint& aPoint, bool OnCurve) {
    TTrueTypePointMSI* point = fArena.NewPoint(aPoint, OnCurve);
    Add(point);
    return point;
}

void TContourMSI::Assign(const TContour& Source) {
    Clear();
    fBezierCurve = Source.BezierCurve();
    fItems.reserve(fBezierCurve == bcQuadraticTTF ? 2 * Source.Count() : Source.Count());  // implied points too
    for (int32_t i = 0; i < Source.Count(); ++i) AddNewPoint(Source[i].Coordinate, Source[i].OnCurve);
    if (fBezierCurve == bcQuadraticTTF) {
        InsertImpliedPoints();
        RemoveAdjacentPoints();
    }
    StartWithOnCurve();
}

void TContourMSI::AssignTo(TContour& aContour) const {
    // An empty contour of this kind, assigned, sets the kind without converting.
    TContour empty(fBezierCurve);
    empty.SetClosed(aContour.Closed());
    aContour.Assign(empty);
    for (const TTrueTypePointMSI* point : fItems)
        if (!point->IsVirtual()) aContour.AddNewPointDouble(point->Coordinate.X, point->Coordinate.Y, point->OnCurve);
}

void TContourMSI::BasicCopy(const TContourMSI& Source) {
    if (&Source == this) return;
    const std::vector<TTrueTypePointMSI*> points = Source.fItems;
    Clear();
    for (TTrueTypePointMSI* p : points) Add(p);
}

void TContourMSI::ListCopy(const TContourMSI& Source) {
    fBezierCurve = Source.fBezierCurve;
    BasicCopy(Source);
}

namespace {
bool SameCycle(const std::vector<TTrueTypePointMSI*>& a, const std::vector<TTrueTypePointMSI*>& b,
               bool aBothDirections) {
    const size_t n = a.size();
    if (n == 0 || n != b.size()) return false;
    for (size_t r = 0; r < n; ++r) {
        bool forward = true;
        for (size_t i = 0; i < n && forward; ++i) forward = a[i]->IsEqual(*b[(r + i) % n]);
        if (forward) return true;
        if (!aBothDirections) continue;
        bool backward = true;
        for (size_t i = 0; i < n && backward; ++i) backward = a[i]->IsEqual(*b[(n + r - i) % n]);
        if (backward) return true;
    }
    return false;
}
} // namespace

namespace {
// Boxes of equal point rings differ by no more than the equality tolerance per side.
bool SameBox(const TContourMSI::TBox& a, const TContourMSI::TBox& b) {
    const double e = 2e-7;
    return std::fabs(a.Left - b.Left) <= e && std::fabs(a.Right - b.Right) <= e && std::fabs(a.Bottom - b.Bottom) <= e &&
           std::fabs(a.Top - b.Top) <= e;
}
} // namespace

bool TContourMSI::IsEqual(const TContourMSI& OtherContour) const {
    if (Count() != OtherContour.Count()) return false;
    if (Shape() && OtherContour.Shape() && !SameBox(Box(), OtherContour.Box())) return false;
    return SameCycle(fItems, OtherContour.fItems, true);
}

bool TContourMSI::IsEqualSameDirection(const TContourMSI& OtherContour) const {
    if (Count() != OtherContour.Count()) return false;
    if (Shape() && OtherContour.Shape() && !SameBox(Box(), OtherContour.Box())) return false;
    return SameCycle(fItems, OtherContour.fItems, false);
}

void TContourMSI::RemoveAdjacentPoints() {
    if (Count() < 2) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (Count() < 2) break;
        if (RealPoint(i)->IsEqual(*RealPoint(i + 1))) Delete(i);
    }
}

int32_t TContourMSI::GetIndexOfEqualPointByPoint(const TTrueTypePointMSI* aPoint) const {
    thread_local std::vector<int32_t> at;
    EqualPointIndexes(*aPoint, at);
    return at.empty() ? -1 : at.front();
}

int32_t TContourMSI::GetIndexOfEqualPoint(const TContourMSI& aContour, int32_t aIndex, bool aOnlyOncurve) const {
    if (!aContour.ValidIndex(aIndex)) return -1;
    const TTrueTypePointMSI* point = aContour.fItems[aIndex];
    if (aOnlyOncurve && !point->OnCurve) return -1;
    const bool self = &aContour == this;
    thread_local std::vector<int32_t> at;
    EqualPointIndexes(*point, at);
    for (const int32_t i : at)
        if (!(self && i == aIndex)) return i;
    return -1;
}

int32_t TContourMSI::NumberOfConnectionsWithContour(const TContourMSI* aContour) const {
    int32_t result = 0;
    for (const TTrueTypePointMSI* point : fItems)
        for (const TCrossContourPointItem& item : point->CrossContourPointList.TheList)
            if (item.Contour == aContour) ++result;
    return result;
}

TContourDirection TContourMSI::GetContourDirection() {
    if (FContourDirection != cdNotCalculated) return FContourDirection;
    // While the points stand still, a contour that plainly encloses an area (its box's
    // half perimeter more than 64 units, and the area at least a fiftieth of that squared
    // or, for long thin shapes, a strip 16 units wide along its outline) runs the way the
    // sign of that area says (Y up: negative for clockwise); the turning sum of a copy
    // decides the rest (small pieces, slivers, and rings that cancel out).
    if (const TShape* shape = ShapeWithStretches()) {
        double area = 0, length = 0;
        TCoordinatePoint previous = shape->Stretches.empty() ? TCoordinatePoint{} : shape->Stretches.front().P[0];
        auto to = [&](const TCoordinatePoint& p) {
            area += previous.X * p.Y - p.X * previous.Y;
            length += std::hypot(p.X - previous.X, p.Y - previous.Y);
            previous = p;
        };
        for (const TStretch& s : shape->Stretches) {
            switch (s.Kind) {
            case TStretchKind::skEdge: to(s.P[1]); break;
            case TStretchKind::skQuadratic:
                for (int k = 1; k <= 8; ++k) to(QuadraticPointAt(s.P[0], s.P[1], s.P[2], k / 8.0));
                break;
            case TStretchKind::skCubic:
                for (int k = 1; k <= 8; ++k) to(CubicPointAt(s.P[0], s.P[1], s.P[2], s.P[3], k / 8.0));
                break;
            }
        }
        area /= 2;
        const double size = (shape->Box.Right - shape->Box.Left) + (shape->Box.Top - shape->Box.Bottom);
        if (size > 64 && (std::fabs(area) > 0.02 * size * size || std::fabs(area) > 8 * length)) {
            FContourDirection = area < 0 ? cdClockwise : cdCounterClockwise;
            return FContourDirection;
        }
    }
    TContour temp(fBezierCurve);
    AssignTo(temp);
    FContourDirection = temp.ContourDirection();
    return FContourDirection;
}

void TContourMSI::ChangeDirection() {
    Reverse();
    ++fRevision;
    if (FContourDirection == cdClockwise) FContourDirection = cdCounterClockwise;
    else if (FContourDirection == cdCounterClockwise) FContourDirection = cdClockwise;
}

double TContourMSI::CalcContourAngle() const {
    TContour temp(fBezierCurve);
    AssignTo(temp);
    return temp.CalcContourAngleInternal();
}

double TContourMSI::CalcContourLength() const {
    TContour temp(fBezierCurve);
    AssignTo(temp);
    return temp.CalcContourLength();
}

void TContourMSI::StartWithOnCurve() {
    if (Count() >= 2 && !fItems[0]->OnCurve && fItems[1]->OnCurve) {
        SetFirstPoint(1);
        ++fRevision;
    }
}

void TContourMSI::InsertImpliedPoints() {
    if (fBezierCurve != bcQuadraticTTF || Count() < 2) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const int32_t n = Count();
        TTrueTypePointMSI* a = fItems[i];
        TTrueTypePointMSI* b = fItems[(i + 1) % n];
        if (a->OnCurve || b->OnCurve) continue;
        TTrueTypePointMSI* mid = fArena.NewPoint(TIntersecting::PointBetween(a->Coordinate, b->Coordinate), true);
        mid->MarkVirtual();
        Insert(i + 1, mid);
    }
}

void TContourMSI::ClearConnections() {
    for (TTrueTypePointMSI* point : fItems) point->CrossContourPointList.Clear();
}

// --- working contour: segments ---

TContourMSISegment TContourMSI::NextSegment(int32_t& aIndex) {
    TContourMSISegment s;
    s.Source = this;
    if (fItems.empty()) {
        ++aIndex;
        return s;
    }
    ReadRingSegment(s, aIndex, Count(), fBezierCurve, [this](int32_t i) { return fItems[i]; });
    return s;
}

TContourMSISegment TContourMSI::SegmentAt(int32_t aIndex) {
    int32_t index = aIndex < 0 ? aIndex + Count() : aIndex;
    return NextSegment(index);
}

void TContourMSI::IterateSegments(const TContourMSIGetSegmentProc& aCallback, void* Data) {
    IterateSegmentRange(0, Count() - 1, aCallback, Data);
}

void TContourMSI::IterateSegmentRange(int32_t aFrom, int32_t aTo, const TContourMSIGetSegmentProc& aCallback,
                                      void* Data) {
    if (aFrom >= Count() || aTo < aFrom) return;
    int32_t index = aFrom;
    bool abort = false;
    while (index <= aTo && !abort) {
        const TContourMSISegment segment = NextSegment(index);
        if (segment.SegmentType != stUndefined) aCallback(segment, Data, abort);
    }
}

// --- working contour: point location and overlap ---

namespace {

bool LessOrEqual(double a, double b) { return a < b || std::fabs(a - b) <= 1e-7; }
bool StrictlyLess(double a, double b) { return a < b && std::fabs(a - b) > 1e-7; }

// The polygon of a contour flattened for a crossing test of the ray from (X, Y) to the
// right, its edges counted as its points come.
class TFlatPolygon {
public:
    TFlatPolygon(double aX, double aY) : fX(aX), fY(aY) {}

    void AddPoint(const TCoordinatePoint& p) {
        if (fStarted) {
            if (std::fabs(p.X - fLast.X) <= 1e-4 && std::fabs(p.Y - fLast.Y) <= 1e-4) return;
            if (std::fabs(p.X - fFirst.X) <= 1e-4 && std::fabs(p.Y - fFirst.Y) <= 1e-4) return;
            Cross(fLast, p);
        } else {
            fFirst = p;
            fStarted = true;
        }
        fLast = p;
    }
    // Whether the closed polygon holds the point: an odd number of its edges cross the ray.
    bool Inside() {
        if (fStarted) Cross(fLast, fFirst);
        fStarted = false;
        return fInside;
    }
    void AddEdge(const TCoordinatePoint& a, const TCoordinatePoint& b) {
        AddPoint(a);
        AddPoint(b);
    }
    void AddCurve(const TBezierQuadratic& q, double a, double b) {
        // Every point lies below (above) the height when the highest (lowest) does.
        const bool allBelow = LessThanValue(std::max({q.PointA.Y, q.PointB.Y, q.PointC.Y}), fY);
        const bool allAbove = !allBelow && GreaterThanValue(std::min({q.PointA.Y, q.PointB.Y, q.PointC.Y}), fY);
        if (allBelow || allAbove || TIntersecting::Flat(q, b - a)) {
            AddEdge(q.PointA, q.PointC);
            return;
        }
        AddPoint(q.PointA);
        TBezierQuadratic left, right;
        TIntersecting::SubDivideBezier(q, left, right);
        const double m = (a + b) / 2;
        AddCurve(left, a, m);
        AddCurve(right, m, b);
    }

    void AddCubic(const TBezierCubic& c, double a, double b) {
        const bool allBelow = LessThanValue(std::max({c.PointA.Y, c.PointB.Y, c.PointC.Y, c.PointD.Y}), fY);
        const bool allAbove =
            !allBelow && GreaterThanValue(std::min({c.PointA.Y, c.PointB.Y, c.PointC.Y, c.PointD.Y}), fY);
        if (allBelow || allAbove || TIntersecting::FlatCubic(c, b - a) || b - a < 1.0 / 4096) {
            AddEdge(c.PointA, c.PointD);
            return;
        }
        AddPoint(c.PointA);
        TBezierCubic left, right;
        TIntersecting::SubDivideBezierCubic(c, left, right);
        const double m = (a + b) / 2;
        AddCubic(left, a, m);
        AddCubic(right, m, b);
    }

private:
    void Cross(const TCoordinatePoint& p, const TCoordinatePoint& q) {
        const bool counts = (LessOrEqual(p.Y, fY) && StrictlyLess(fY, q.Y)) || (LessOrEqual(q.Y, fY) && StrictlyLess(fY, p.Y));
        if (counts && StrictlyLess(fX - p.X, (q.X - p.X) * (fY - p.Y) / (q.Y - p.Y))) fInside = !fInside;
    }

    double fX, fY;
    bool fStarted = false;
    bool fInside = false;
    TCoordinatePoint fFirst{0, 0}, fLast{0, 0};
};

// The cubic segment that starts at index i of a cubic contour (on, off, off, on).
bool CubicAt(const TContourMSI& c, int32_t i) {
    return c.BezierCurve() == bcCubicCFF && c.RealPoint(i)->OnCurve && !c.RealPoint(i + 1)->OnCurve &&
           !c.RealPoint(i + 2)->OnCurve && c.RealPoint(i + 3)->OnCurve;
}

TBezierCubic CubicOf(const TContourMSI& c, int32_t i) {
    return {c.RealPoint(i)->Coordinate, c.RealPoint(i + 1)->Coordinate, c.RealPoint(i + 2)->Coordinate,
            c.RealPoint(i + 3)->Coordinate};
}

// The stretches of a contour as the crossing-number test flattens them.
void CollectStretches(const TContourMSI& c, std::vector<TStretch>& aStretches) {
    const int32_t n = c.Count();
    int32_t i = 0;
    while (i < n) {
        const TTrueTypePointMSI* P = c.RealPoint(i);
        const TTrueTypePointMSI* Q = c.RealPoint(i + 1);
        // Cubic segments are flattened as the cubics they are.
        if (CubicAt(c, i)) {
            const TBezierCubic k = CubicOf(c, i);
            aStretches.push_back({TStretchKind::skCubic, {k.PointA, k.PointB, k.PointC, k.PointD}});
            i += 3;
        } else if (Q->OnCurve) {
            aStretches.push_back({TStretchKind::skEdge, {P->Coordinate, Q->Coordinate, {}, {}}});
            i += 1;
        } else {
            aStretches.push_back({TStretchKind::skQuadratic, {P->Coordinate, Q->Coordinate, c.RealPoint(i + 2)->Coordinate, {}}});
            i += 2;
        }
    }
}

} // namespace

TContourMSI::TBox TContourMSI::Box() const {
    if (const TShape* shape = Shape()) return shape->Box;
    return PointBox(*this);
}

TContourMSI::TBox TContourMSI::PointBox(const TContourMSI& c) {
    const auto& fItems = c.fItems;
    TBox box;
    if (fItems.empty()) return box;
    box = {fItems[0]->Coordinate.X, fItems[0]->Coordinate.X, fItems[0]->Coordinate.Y, fItems[0]->Coordinate.Y};
    for (const TTrueTypePointMSI* p : fItems) {
        box.Left = std::min(box.Left, p->Coordinate.X);
        box.Right = std::max(box.Right, p->Coordinate.X);
        box.Bottom = std::min(box.Bottom, p->Coordinate.Y);
        box.Top = std::max(box.Top, p->Coordinate.Y);
    }
    return box;
}

const TContourMSI::TShape* TContourMSI::Shape() const {
    if (gFrozenDepth == 0) return nullptr;
    if (fShape && fShape->Generation == gFrozenGeneration && fShape->Revision == fRevision) return fShape.get();
    return RebuildShape();
}

const TContourMSI::TShape* TContourMSI::RebuildShape() const {
    // The storage of the shape outlives a change of the points and the contour itself:
    // only what it holds goes.
    if (!fShape) fShape = TakeShape();
    fShape->Clear();
    fShape->Box = PointBox(*this);
    fShape->Generation = gFrozenGeneration;
    fShape->Revision = fRevision;
    return fShape.get();
}

const TContourMSI::TShape* TContourMSI::ShapeWithStretches() const {
    const TShape* shape = Shape();
    if (!shape || shape->HaveStretches) return shape;
    auto& stretches = fShape->Stretches;
    stretches.reserve(fItems.size());
    CollectStretches(*this, stretches);
    fShape->StretchBands.Build(shape->Box, int32_t(stretches.size()), [&](int32_t i, double& low, double& high) {
        const TStretch& s = stretches[i];
        const int used = s.Kind == TStretchKind::skEdge ? 2 : (s.Kind == TStretchKind::skQuadratic ? 3 : 4);
        low = high = s.P[0].Y;
        for (int k = 1; k < used; ++k) {
            low = std::min(low, s.P[k].Y);
            high = std::max(high, s.P[k].Y);
        }
    });
    fShape->HaveStretches = true;
    return shape;
}

// The point cells of a contour are centred on whole units, so that a point at whole or
// simply fractional coordinates is looked up in its own cell alone (on the edges of the
// plain grid it would take four). Which points are found does not depend on the grid.
constexpr double cCentredCells = 0.5;

void TContourMSI::EqualPointIndexes(const TTrueTypePointMSI& aPoint, std::vector<int32_t>& aIndexes) const {
    aIndexes.clear();
    const TShape* shape = Shape();
    if (!shape) {
        for (int32_t i = 0; i < Count(); ++i)
            if (fItems[i]->IsEqual(aPoint)) aIndexes.push_back(i);
        return;
    }
    if (!shape->HaveCells) {
        const int32_t n = Count();
        size_t buckets = 16;
        while (buckets < size_t(2 * n)) buckets *= 2;
        fShape->CellHeads.assign(buckets, -1);
        fShape->CellNext.assign(n, -1);
        fShape->CellKeys.resize(n);
        for (int32_t i = n - 1; i >= 0; --i) {
            const uint64_t key = MSICellKey(MSICellOf(fItems[i]->Coordinate.X, cCentredCells),
                                            MSICellOf(fItems[i]->Coordinate.Y, cCentredCells));
            int32_t& head = fShape->CellHeads[MSICellBucket(key, buckets - 1)];
            fShape->CellKeys[i] = key;
            fShape->CellNext[i] = head;
            head = i;
        }
        fShape->HaveCells = true;
    }
    const size_t mask = shape->CellHeads.size() - 1;
    auto probe = [&](int64_t x, int64_t y) {
        const uint64_t key = MSICellKey(x, y);
        for (int32_t i = shape->CellHeads[MSICellBucket(key, mask)]; i >= 0; i = shape->CellNext[i])
            if (shape->CellKeys[i] == key && fItems[i]->IsEqual(aPoint)) aIndexes.push_back(i);
    };
    // One cell, the usual case, gives the indexes already in rising order.
    if (!MSIProbeCells(aPoint.Coordinate, probe, cCentredCells)) return;
    std::sort(aIndexes.begin(), aIndexes.end());
    aIndexes.erase(std::unique(aIndexes.begin(), aIndexes.end()), aIndexes.end());
}

// This contour has the edge P0, P1 (in either order) somewhere.
bool TContourMSI::HasEdge(const TTrueTypePointMSI* P0, const TTrueTypePointMSI* P1) const {
    thread_local std::vector<int32_t> at;
    EqualPointIndexes(*P0, at);
    for (const int32_t j : at)
        if (P1->IsEqual(*RealPoint(j + 1)) || P1->IsEqual(*RealPoint(j - 1))) return true;
    return false;
}

// This contour has the curve P0, P1, P2 (in either direction) somewhere.
bool TContourMSI::HasCurve(const TTrueTypePointMSI* P0, const TTrueTypePointMSI* P1,
                           const TTrueTypePointMSI* P2) const {
    thread_local std::vector<int32_t> at;
    EqualPointIndexes(*P1, at);
    for (const int32_t k : at) {
        const TTrueTypePointMSI* B0 = RealPoint(k - 1);
        const TTrueTypePointMSI* B2 = RealPoint(k + 1);
        if ((P0->IsEqual(*B0) && P2->IsEqual(*B2)) || (P2->IsEqual(*B0) && P0->IsEqual(*B2))) return true;
    }
    return false;
}

// This contour has the cubic P0..P3 (in either direction) somewhere.
bool TContourMSI::HasCubic(const TTrueTypePointMSI* P0, const TTrueTypePointMSI* P1, const TTrueTypePointMSI* P2,
                           const TTrueTypePointMSI* P3) const {
    thread_local std::vector<int32_t> at;
    EqualPointIndexes(*P0, at);
    for (const int32_t j : at)
        if (P1->IsEqual(*RealPoint(j + 1)) && P2->IsEqual(*RealPoint(j + 2)) && P3->IsEqual(*RealPoint(j + 3)))
            return true;
    EqualPointIndexes(*P3, at);
    for (const int32_t j : at)
        if (P2->IsEqual(*RealPoint(j + 1)) && P1->IsEqual(*RealPoint(j + 2)) && P0->IsEqual(*RealPoint(j + 3)))
            return true;
    return false;
}

bool TContourMSI::PointInContour(double X, double Y) const {
    const int32_t n = Count();
    if (n == 0) return false;
    const TShape* shape = Shape();
    // Beyond the box of the points no edge, or every edge, crosses the ray to the right
    // of the point: an even count either way.
    if (shape && shape->Box.Outside({X, Y}, 1e-3)) return false;
    if (shape) shape = ShapeWithStretches();
    thread_local std::vector<TStretch> local;
    if (!shape) {
        local.clear();
        CollectStretches(*this, local);
    }
    TFlatPolygon polygon(X, Y);
    auto add = [&](const TStretch& s) {
        switch (s.Kind) {
        case TStretchKind::skCubic: polygon.AddCubic({s.P[0], s.P[1], s.P[2], s.P[3]}, 0, 1); break;
        case TStretchKind::skEdge: polygon.AddEdge(s.P[0], s.P[1]); break;
        case TStretchKind::skQuadratic: polygon.AddCurve({s.P[0], s.P[1], s.P[2]}, 0, 1); break;
        }
    };
    if (shape) {
        // Only the stretches that reach the height of the point: a run of stretches left
        // out lies wholly above or wholly below it (its neighbours share its ends), so the
        // edge that stands in for it does not cross the ray.
        for (const int32_t i : shape->StretchBands.ItemsAt(Y)) add(shape->Stretches[i]);
    } else {
        for (const TStretch& s : local) add(s);
    }
    return polygon.Inside();
}

bool TContourMSI::PointOnOutline(const TCoordinatePoint& aPoint, double aMargin) const {
    // Measured on the working contour's own segments: the same curves as on a plain copy
    // (an implied point lies on its curve), without copying the contour for every query.
    if (Count() < 2) return false;
    const double margin = std::max(aMargin, cMSIOnOutlineTolerance);
    auto* self = const_cast<TContourMSI*>(this);
    const TShape* shape = Shape();
    if (shape) {
        // Every segment lies in the box of the points.
        if (shape->Box.Outside(aPoint, margin)) return false;
        if (!shape->HaveSegments) {
            int32_t index = 0;
            auto& segments = fShape->Segments;
            segments.reserve(Count());
            while (index < Count()) segments.push_back(self->NextSegment(index));
            fShape->SegmentBands.Build(shape->Box, int32_t(segments.size()), [&](int32_t i, double& low, double& high) {
                const TContourMSISegment& s = segments[i];
                low = high = s.fPoint1.Y;
                const TCoordinatePoint* more[3] = {&s.fPoint2, &s.fPoint3, &s.fPoint4};
                const int used = s.SegmentType == stLine ? 1 : (s.SegmentType == stQuadratic ? 2 : (s.SegmentType == stCubic ? 3 : 0));
                for (int k = 0; k < used; ++k) {
                    low = std::min(low, more[k]->Y);
                    high = std::max(high, more[k]->Y);
                }
            });
            fShape->HaveSegments = true;
        }
        auto on = [&](const TContourMSISegment& s) {
            return MSIPointOnSegment(s.SegmentType, s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, aPoint, margin);
        };
        // A segment lies within the heights of its points.
        if (margin < cBandMargin) {
            for (const int32_t i : shape->SegmentBands.ItemsAt(aPoint.Y))
                if (on(shape->Segments[i])) return true;
            return false;
        }
        for (const TContourMSISegment& s : shape->Segments)
            if (on(s)) return true;
        return false;
    }
    int32_t index = 0;
    while (index < Count()) {
        const TContourMSISegment s = self->NextSegment(index);
        if (MSIPointOnSegment(s.SegmentType, s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4, aPoint, margin)) return true;
    }
    return false;
}

TCoordinatePoint TContourMSI::HalfWayAfterPoint(int32_t Index) const {
    // The middle of the stretch from point Index to the next one, on the outline itself:
    // a stretch that ends or starts at a control is half of its curve, whose middle is the
    // curve point at t = 1/4 or 3/4. (The middle of the chord would stray from the curve
    // by its sagitta, enough to misplace a stretch of two contours that run close.)
    const TTrueTypePointMSI* P = RealPoint(Index);
    const TTrueTypePointMSI* N = RealPoint(Index + 1);
    if (fBezierCurve == bcCubicCFF && (!P->OnCurve || !N->OnCurve)) {
        // A third of a cubic segment: its middle is the curve point at 1/6, 1/2 or 5/6.
        int32_t start = Index;
        while (!RealPoint(start)->OnCurve && start > Index - 3) --start;
        const TTrueTypePointMSI* p0 = RealPoint(start);
        const TTrueTypePointMSI* p1 = RealPoint(start + 1);
        const TTrueTypePointMSI* p2 = RealPoint(start + 2);
        const TTrueTypePointMSI* p3 = RealPoint(start + 3);
        if (p0->OnCurve && !p1->OnCurve && !p2->OnCurve && p3->OnCurve) {
            const double t = (2 * (Index - start) + 1) / 6.0;
            return CubicPointAt(p0->Coordinate, p1->Coordinate, p2->Coordinate, p3->Coordinate, t);
        }
    }
    if (P->OnCurve && !N->OnCurve) {
        const TTrueTypePointMSI* NN = RealPoint(Index + 2);
        const TCoordinatePoint end = NN->OnCurve ? NN->Coordinate : TIntersecting::PointBetween(N->Coordinate, NN->Coordinate);
        return QuadraticPointAt(P->Coordinate, N->Coordinate, end, 0.25);
    }
    if (!P->OnCurve && N->OnCurve) {
        const TTrueTypePointMSI* B = RealPoint(Index - 1);
        const TCoordinatePoint start = B->OnCurve ? B->Coordinate : TIntersecting::PointBetween(B->Coordinate, P->Coordinate);
        return QuadraticPointAt(start, P->Coordinate, N->Coordinate, 0.75);
    }
    return TIntersecting::PointBetween(P->Coordinate, N->Coordinate);
}

TPointLocation TContourMSI::PointLocationHalfWayAfterPoint(const TContourMSI& aOtherContour,
                                                           int32_t aPointIndex) const {
    auto locate = [&] {
        const TCoordinatePoint h = aOtherContour.HalfWayAfterPoint(aPointIndex);
        if (PointOnOutline(h, 0)) return plOnContour;
        return PointInContour(h.X, h.Y) ? plInside : plOutside;
    };
    // Tracing asks about the same stretches from every piece that passes them.
    if (!Shape()) return locate();
    const TShape::TLocatedKey key{aOtherContour.fId, aPointIndex};
    const auto known = fShape->Located.find(key);
    if (known != fShape->Located.end() && known->second.first == aOtherContour.fRevision) return known->second.second;
    const TPointLocation result = locate();
    fShape->Located[key] = {aOtherContour.fRevision, result};
    return result;
}

TOverlapStatus TContourMSI::ClassifyAgainst(const TContourMSI& B) const {
    // The same pairs are asked about again and again while the pieces are classified.
    if (!Shape()) return ClassifyAgainstUncached(B);
    if (const TOverlapStatus* known = KnownClassification(B)) return *known;
    const TOverlapStatus result = ClassifyAgainstUncached(B);
    fShape->Classified[B.fId] = {B.fRevision, result};
    return result;
}

const TOverlapStatus* TContourMSI::KnownClassification(const TContourMSI& B) const {
    const auto known = fShape->Classified.find(B.fId);
    return known != fShape->Classified.end() && known->second.first == B.fRevision ? &known->second.second : nullptr;
}

TOverlapStatus TContourMSI::ClassifyAgainstUncached(const TContourMSI& B, bool* aUntilOutside) const {
    // Apart from B's box every stretch of this contour lies outside B.
    if (Shape() && B.Shape() && Box().Apart(B.Box(), 1e-3)) return Count() > 0 ? osOutside : osNone;
    TOverlapStatus result = osNone;
    bool stop = false;
    auto Locate = [&](const TCoordinatePoint& M) {
        if (B.PointOnOutline(M, 0)) return;
        if (B.PointInContour(M.X, M.Y)) {
            if (result == osNone) result = osInside;
            else if (result == osOutside) result = osOverlapping;
        } else {
            if (result == osNone) result = osOutside;
            else if (result == osInside) result = osOverlapping;
            stop = aUntilOutside != nullptr;
        }
    };
    const int32_t n = Count();
    int32_t i = 0;
    // Once overlapping, always overlapping: the rest of the stretches cannot change it.
    while (i < n && result != osOverlapping && !stop) {
        const TTrueTypePointMSI* P0 = RealPoint(i);
        const TTrueTypePointMSI* P1 = RealPoint(i + 1);
        const TTrueTypePointMSI* P2 = RealPoint(i + 2);
        if (CubicAt(*this, i)) {
            // A cubic segment is one stretch, shared when B has the same four points.
            if (!B.HasCubic(P0, P1, P2, RealPoint(i + 3))) {
                const TBezierCubic c = CubicOf(*this, i);
                Locate(CubicPointAt(c, 0.5));
            }
            i += 3;
            continue;
        }
        const bool shared = P1->OnCurve ? B.HasEdge(P0, P1) : B.HasCurve(P0, P1, P2);
        if (shared) {
            ++i;
            continue;
        }
        TCoordinatePoint M;
        if (P1->OnCurve) {
            M = TIntersecting::PointBetween(P0->Coordinate, P1->Coordinate);
            i += 1;
        } else {
            M = MidCurve(P0->Coordinate, P1->Coordinate, P2->Coordinate);
            i += 2;
        }
        Locate(M);
    }
    if (aUntilOutside) *aUntilOutside = stop;
    return result;
}

TOverlapStatus TContourMSI::OverlapStatus(const TContourMSI& B) const {
    if (Count() == 0 || B.Count() == 0) return osNotOverlapping;
    // Contours whose boxes are apart share no point and neither holds the other.
    if (Shape() && B.Shape() && Box().Apart(B.Box(), 1e-3)) return osNotOverlapping;
    if (IsEqual(B)) return osEqual;
    const TOverlapStatus a = ClassifyAgainst(B);
    if (a == osOverlapping || a == osInside) return a;
    const TOverlapStatus b = B.ClassifyAgainst(*this);
    if (b == osInside) return osOutside;
    if (b == osOutside) return osNotOverlapping;
    return a == osNone ? osNotOverlapping : a;
}

TOverlapStatus TContourMSI::EnclosureStatus(const TContourMSI& B) const {
    // OverlapStatus answers osEqual or osInside from the first two questions alone; the
    // question the other way round only tells the remaining answers apart.
    if (Count() == 0 || B.Count() == 0) return osNone;
    if (Shape() && B.Shape() && Box().Apart(B.Box(), 1e-3)) return osNone;
    if (IsEqual(B)) return osEqual;
    // Only whether every stretch lies inside B or on it matters: the first stretch found
    // outside settles it. A classification that did not stop early is the whole answer.
    if (!Shape()) return ClassifyAgainstUncached(B) == osInside ? osInside : osNone;
    if (const TOverlapStatus* known = KnownClassification(B)) return *known == osInside ? osInside : osNone;
    bool stopped = false;
    const TOverlapStatus result = ClassifyAgainstUncached(B, &stopped);
    if (!stopped) fShape->Classified[B.fId] = {B.fRevision, result};
    return result == osInside ? osInside : osNone;
}

bool TContourMSI::LiesInside(const TContourMSI& B) const {
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        const TTrueTypePointMSI* P0 = RealPoint(i);
        const TTrueTypePointMSI* P1 = RealPoint(i + 1);
        if (CubicAt(*this, i)) {
            if (B.HasCubic(P0, P1, RealPoint(i + 2), RealPoint(i + 3))) continue;
            const TCoordinatePoint M = CubicPointAt(CubicOf(*this, i), 0.5);
            if (!B.PointInContour(M.X, M.Y)) return false;
            continue;
        }
        if (fBezierCurve == bcCubicCFF && !P0->OnCurve) continue;  // inside a cubic, judged at its start
        if (B.HasEdge(P0, P1)) continue;
        const TCoordinatePoint M = P1->OnCurve ? TIntersecting::PointBetween(P0->Coordinate, P1->Coordinate)
                                               : MidCurve(P0->Coordinate, P1->Coordinate, RealPoint(i + 2)->Coordinate);
        if (!B.PointInContour(M.X, M.Y)) return false;
    }
    return true;
}

double TContourMSI::TurnAngle(const TCoordinatePoint& A, const TCoordinatePoint& B, const TCoordinatePoint& C) {
    return TurnAngleDegrees(A, B, C);
}

double TContourMSI::CalcTurningAngle() const {
    struct TPt {
        TCoordinatePoint C;
        bool On;
    };
    std::vector<TPt> T;
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        const TTrueTypePointMSI* p = fItems[i];
        const TTrueTypePointMSI* prev = RealPoint(i - 1);
        if (!p->OnCurve && !prev->OnCurve)
            T.push_back({TIntersecting::PointBetween(prev->Coordinate, p->Coordinate), true});
        T.push_back({p->Coordinate, p->OnCurve});
    }
    for (int32_t k = static_cast<int32_t>(T.size()) - 1; k >= 0; --k) {
        if (T[k].On) continue;
        const int32_t m = static_cast<int32_t>(T.size());
        const TCoordinatePoint A = T[(k - 1 + m) % m].C;
        const TCoordinatePoint B = T[(k + 1) % m].C;
        const TCoordinatePoint control = T[k].C;
        T[k] = {QuadraticPointAt(A, control, B, 0.5), true};
        std::vector<TPt> after, before;
        for (int32_t s = 21; s <= 39; ++s) after.push_back({QuadraticPointAt(A, control, B, s * 0.025), true});
        for (int32_t s = 1; s <= 19; ++s) before.push_back({QuadraticPointAt(A, control, B, s * 0.025), true});
        T.insert(T.begin() + k + 1, after.begin(), after.end());
        T.insert(T.begin() + k, before.begin(), before.end());
    }
    const size_t m = T.size();
    if (m <= 2) return 0;
    TCoordinatePoint a = T[0].C, b = T[1].C;
    double sum = 0;
    for (size_t s = 2; s < m + 2; ++s) {
        const TCoordinatePoint& c = T[s % m].C;
        if (c.IsEqual(b)) continue;
        sum += TurnAngle(a, b, c);
        a = b;
        b = c;
    }
    return sum;
}

// --- working lists ---

TContourMSIList::TContourMSIList(TMSIArena& aArena, uint64_t aTimeout)
    : fArena(aArena), fTimeout(ClampMSITimeout(aTimeout)) {}

TContourMSIList::~TContourMSIList() = default;

void TContourMSIList::Add(TContourMSI* Value) { ContourList.push_back(Value); }

TContourMSI* TContourMSIList::Add(const TContour& aContour) {
    TContourMSI* contour = fArena.NewContour(aContour.BezierCurve());
    contour->Assign(aContour);
    Add(contour);
    return contour;
}

void TContourMSIList::Append(const TContourMSIList& Source) {
    if (&Source == this) {
        const std::vector<TContourMSI*> items = Source.ContourList;
        ContourList.insert(ContourList.end(), items.begin(), items.end());
        return;
    }
    ContourList.insert(ContourList.end(), Source.ContourList.begin(), Source.ContourList.end());
}

void TContourMSIList::Delete(int32_t Index) {
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRangeException("Argument out of range");
    ContourList.erase(ContourList.begin() + Index);
}

void TContourMSIList::Clear() { ContourList.clear(); }

int32_t TContourMSIList::IndexOf(const TContourMSI* aContour) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (ContourList[i] == aContour) return i;
    return -1;
}

void TContourMSIList::ListCopy(const TContourMSIList& Source) {
    if (&Source == this) return;
    ContourList = Source.ContourList;
}

void TContourMSIList::MoveTo(int32_t Index, TContourMSIList& aTarget) {
    TContourMSI* contour = ContourList.at(Index);
    aTarget.Add(contour);
    Delete(Index);
}

bool TContourMSIList::Contains(const TTrueTypePointMSI* Value) const {
    for (const TContourMSI* c : ContourList)
        if (c->IndexOf(Value) >= 0) return true;
    return false;
}

void TContourMSIList::AddToContours(TOutlineContours& TheOutlineContours) const {
    for (const TContourMSI* c : ContourList) {
        auto contour = std::make_unique<TContour>(c->BezierCurve());
        for (int32_t i = 0; i < c->Count(); ++i) {
            const TTrueTypePointMSI* p = (*c)[i];
            if (!p->IsVirtual()) contour->AddNewPointDouble(p->Coordinate.X, p->Coordinate.Y, p->OnCurve);
        }
        TheOutlineContours.Add(std::move(contour));
    }
}

void TContourMSIList::CheckTimeout() const { CheckMSITimeout(fStopwatch, fTimeout); }

} // namespace vellumite
