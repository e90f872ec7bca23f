/*
 * Holds the working parts of glyph outlines: editing, converting, measuring, cleaning and storing
 * rings of on- and off-curve points, and lists of such rings. Point-level code reaches neighbours
 * through RealPoint and RealIndex, which wrap round the ring, while measuring and conversion walk
 * IterateSegments and gather their result in a small state object. Redundant points are first
 * collected by a const scan and deleted afterwards. Saving and loading must agree byte for byte in
 * two layouts, a compact and a project one. A contour list either owns its contours or merely
 * refers to them, and its operations check which before they add or hand out a contour.
 */
#include "geometry/outline_contours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <QStringList>

#include "geometry/cubic_to_quadratic.h"
#include "geometry/poly_polygon.h"
#include "platform/format.h"
#include "platform/numeric.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_record.h"

namespace vellumite {

namespace {

inline TCoordinatePoint RoundedPoint(const TCoordinatePoint& p) {
    return {double(RoundValue(p.X)), double(RoundValue(p.Y))};
}

// The flags of a segment end that has no stored point behind it; SetEnds uses them for a null
// pointer.
const TTrueTypePointFlags kVirtualOnly{ttpfVirtual};

TBezierCurve CurveKindFromStream(uint16_t aValue) {
    // Only the low byte carries the kind.
    const uint8_t kind = static_cast<uint8_t>(aValue & 0xFF);
    // The range is checked before the cast, so a damaged record cannot bring in a kind that the
    // switches and comparisons do not know. The high byte is dropped first: 0x0101 reads as kind
    // 1.
    if (kind > uint8_t(bcCubicCFF)) throw EReadError(Format("Invalid contour curve kind %d", {int(kind)}));
    return static_cast<TBezierCurve>(kind);
}

// The point records: the compact one (x and y as doubles, then an on-curve byte) and
// the project one (an on-curve word, big-endian, then x and y). Doubles are stored in
// the machine's order, as the stream helper writes them.
constexpr int64_t kPointRecordSize = 17;
// The larger of the two record sizes, so a block buffer measured with it holds 256 records of
// either layout.
constexpr int64_t kProjectPointRecordSize = 18;

// Fills exactly 17 bytes: X in 0 to 7, Y in 8 to 15, the on-curve byte in 16. Flags are not
// stored, so marks on a point do not survive a save.
void EncodePoint(const TTrueTypePoint& aPoint, uint8_t* aBytes) {
    std::memcpy(aBytes, &aPoint.Coordinate.X, 8);
    std::memcpy(aBytes + 8, &aPoint.Coordinate.Y, 8);
    aBytes[16] = aPoint.OnCurve ? 1 : 0;
}

// Accepts any non-zero byte as on-curve and leaves Flags as they were. The offsets must stay in
// step with EncodePoint.
void DecodePoint(const uint8_t* aBytes, TTrueTypePoint& aPoint) {
    std::memcpy(&aPoint.Coordinate.X, aBytes, 8);
    std::memcpy(&aPoint.Coordinate.Y, aBytes + 8, 8);
    aPoint.OnCurve = aBytes[16] != 0;
}

// The word comes first here, so the coordinates start at byte 2. Byte 0 is the high half and stays
// 0.
void EncodeProjectPoint(const TTrueTypePoint& aPoint, uint8_t* aBytes) {
    aBytes[0] = 0;
    aBytes[1] = aPoint.OnCurve ? 1 : 0;
    std::memcpy(aBytes + 2, &aPoint.Coordinate.X, 8);
    std::memcpy(aBytes + 10, &aPoint.Coordinate.Y, 8);
}

// Stricter than DecodePoint: only the word value 1 means on-curve, so the bytes 1, 0 (256) give an
// off-curve point.
void DecodeProjectPoint(const uint8_t* aBytes, TTrueTypePoint& aPoint) {
    aPoint.OnCurve = ((aBytes[0] << 8) | aBytes[1]) == 1;
    std::memcpy(&aPoint.Coordinate.X, aBytes + 2, 8);
    std::memcpy(&aPoint.Coordinate.Y, aBytes + 10, 8);
}

// Points are written and read a block of records at a time rather than field by field.
constexpr int64_t kPointBlock = 256;

// Encodes up to 256 points into a stack buffer and writes them with one call: 600 points go out as
// 256, 256 and 88. aRecordSize must not exceed kProjectPointRecordSize, which sizes the buffer,
// and aEncode must fill the whole record, since the buffer starts out uninitialised.
template <typename Encode>
void WritePointRecords(TStream& aStream, const TSharedArray<TTrueTypePoint>& aPoints, int64_t aRecordSize,
                       Encode aEncode) {
    uint8_t block[kPointBlock * kProjectPointRecordSize];
    for (size_t first = 0; first < aPoints.size(); first += kPointBlock) {
        const size_t n = std::min<size_t>(kPointBlock, aPoints.size() - first);
        for (size_t i = 0; i < n; ++i) aEncode(aPoints[first + i], block + i * aRecordSize);
        aStream.WriteBuffer(block, static_cast<int64_t>(n) * aRecordSize);
    }
}

} // namespace

void RaiseWrongCurveType() { throw Exception("Wrong bezier curver type"); }

// --- the point ---

void TTrueTypePoint::Assign(const TTrueTypePoint& aPoint) {
    Coordinate = aPoint.Coordinate;
    OnCurve = aPoint.OnCurve;
    Flags = aPoint.Flags;
}

void TTrueTypePoint::Transform(double CompOffsetX, double CompOffsetY, double Compxscale, double Compyscale,
                               double Compscale01, double Compscale10, bool CompIs2By2) {
    // Both old coordinates are kept aside because Y also depends on the old X. With both scales 1,
    // Compscale01 0.5 and no other terms, (10, 20) becomes (10, 25).
    const double x = Coordinate.X, y = Coordinate.Y;
    Coordinate.X = Compxscale * x + Compscale10 * y + CompOffsetX;
    Coordinate.Y = Compyscale * y + Compscale01 * x + CompOffsetY;
}

void TTrueTypePoint::TransMatrix(const TCM& aTransformationMatrix) {
    Coordinate = TransformPoint(aTransformationMatrix, Coordinate);
}

void TTrueTypePoint::SaveToStream(TStream& StreamData) const {
    uint8_t bytes[kPointRecordSize];
    EncodePoint(*this, bytes);
    StreamData.WriteBuffer(bytes, kPointRecordSize);
}

void TTrueTypePoint::LoadFromStream(TStream& StreamData) {
    uint8_t bytes[kPointRecordSize];
    StreamData.ReadBuffer(bytes, kPointRecordSize);
    DecodePoint(bytes, *this);
}

void TTrueTypePoint::SaveToProjectStream(TStream& StreamData) const {
    uint8_t bytes[kProjectPointRecordSize];
    EncodeProjectPoint(*this, bytes);
    StreamData.WriteBuffer(bytes, kProjectPointRecordSize);
}

void TTrueTypePoint::LoadFromProjectStream(TStream& StreamData) {
    uint8_t bytes[kProjectPointRecordSize];
    StreamData.ReadBuffer(bytes, kProjectPointRecordSize);
    DecodeProjectPoint(bytes, *this);
}

// --- point-triple helpers ---

TCoordinatePoint ReflectPoint(const TCoordinatePoint& A, const TCoordinatePoint& B) {
    // Mirrors A through B, that is 2B - A: A (0, 0) and B (10, 5) give (20, 10).
    return {B.X - (A.X - B.X), B.Y - (A.Y - B.Y)};
}

// Finds where A would lie if A, B and C were on one line with B between them and A kept its
// distance from B. With A 10 units from B (0, 0) and C at (20, 0), f is 0.5 and the result is
// (-10, 0).
TCoordinatePoint CollinearCounterpart(const TCoordinatePoint& A, const TCoordinatePoint& B,
                                      const TCoordinatePoint& C) {
    const double ab = PointHypot(A, B), bc = PointHypot(B, C);
    // Arms of half a unit or less have no dependable direction, and a zero bc would divide by
    // zero. Returning A makes PointSmoothness compare A with itself.
    if (ab <= 0.5 || bc <= 0.5) return A;
    const double f = ab / bc;
    return {B.X - (C.X - B.X) * f, B.Y - (C.Y - B.Y) * f};
}

// Grades the joint at B: 2 when A and C mirror each other in direction and length, 1 when only the
// direction agrees, 0 for a corner. The margin is a fortieth of AB, so 1 unit for an arm of 40.
// With A (0, 0) and B (40, 0), C (60, 0) gives 1 and C (80, 0) gives 2.
int32_t PointSmoothness(const TCoordinatePoint& A, const TCoordinatePoint& B, const TCoordinatePoint& C) {
    const double margin = PointHypot(A, B) / 40;
    const bool g1 = TIntersecting::SamePoint(CollinearCounterpart(A, B, C), A, margin);
    const bool c1 = TIntersecting::SamePoint(ReflectPoint(C, B), A, margin);
    return c1 ? 2 : (g1 ? 1 : 0);
}

// --- the segment ---

bool TContourSegment::PointIsFirst(const TCoordinatePoint& aPoint) const {
    return TIntersecting::SamePoint(Point1(), aPoint, 0.001);
}

bool TContourSegment::PointIsLast(const TCoordinatePoint& aPoint) const {
    return TIntersecting::SamePoint(LastPoint(), aPoint, 0.001);
}

bool TContourSegment::PointIsFirstOrLast(const TCoordinatePoint& aPoint) const {
    return PointIsFirst(aPoint) || PointIsLast(aPoint);
}

// Both end angles run from a point inside the segment towards the end concerned. So this one
// points back against the direction of travel and AngleAtEnd points along it; code that compares
// the two has to allow for the half turn.
double TContourSegment::AngleAtStart() const {
    if (SegmentType == stUndefined) return 0;
    return PointAngleDegrees(PointCloseToStart(), Point1());
}

double TContourSegment::AngleAtEnd() const {
    if (SegmentType == stUndefined) return 0;
    return PointAngleDegrees(PointCloseToEnd(), LastPoint());
}

// Either pointer may be null, which marks that end as virtual.
void TContourSegment::SetEnds(const TTrueTypePoint* aFirst, const TTrueTypePoint* aLast) {
    FlagsFirst = aFirst ? aFirst->Flags : kVirtualOnly;
    FlagsLast = aLast ? aLast->Flags : kVirtualOnly;
}

// --- walk states ---

void TContourIterationCheckRedundantPointsCubic::SetSuspiciousPoint(int32_t aIndex) {
    // The count rises on every call, even without a selection to record the index in.
    ++SuspiciousPointCount;
    if (SuspiciousPoints) SuspiciousPoints->AddSelection(ContourIndex, aIndex);
}

// Resets the state of the walk only; the sum in ContourAngle is left as it is.
void TContourIterationContourDirection::Init() {
    Done = false;
    FirstAngle = true;
    LastAngle = false;
}

void TContourIterationContourDirection::AddAngle(double aAngle) {
    if (Done) return;
    if (FirstAngle) {
        FirstAngle = false;
    } else {
        double delta = aAngle - PreviousAngle;
        // Brings the turn into the range above -180 up to 180, so crossing the 0/360 seam counts
        // as the small turn it is: from 350 to 10 the difference is -340, which becomes 20.
        if (delta <= -180) delta += 360;
        else if (delta > 180) delta -= 360;
        // A turn of 179.95 degrees or more is a reversal with no clear side; adding it could swing
        // the sum by a full turn either way, so it is left out. PreviousAngle still moves on.
        if (std::fabs(delta) < 179.95) ContourAngle += delta;
    }
    PreviousAngle = aAngle;
    // LastAngle has to be set before the final call: that angle is still counted, and later calls
    // change nothing.
    if (LastAngle) Done = true;
}

void TContourIterationExtremes::AddToExtremeList(const TCoordinatePoint& aPoint) {
    // Counts every report, while the list takes the point through AddCoordinateUnique, so the
    // count can exceed the length of the list.
    ++ExtremesCount;
    if (ExtremePoints) ExtremePoints->AddCoordinateUnique(aPoint);
}

void TContourIterationExtremes::PerformAddToContour(const TCoordinatePoint& aPoint, bool OnCurve) {
    if (PerformMethod) Contour->AddNewCoordinatePoint(aPoint, OnCurve);
}

// --- the contour: creation and ownership ---

TTrueTypePoint& TContour::InsertPoint(int32_t Index, const TCoordinatePoint& aPoint, bool OnCurve) {
    // Index may equal Count, which appends the point.
    if (Index < 0 || Index > Count()) RangeError();
    return *fItems.insert(fItems.begin() + Index, TTrueTypePoint(aPoint, OnCurve));
}

TTrueTypePoint& TContour::AddCopy(const TTrueTypePoint& Value) { return fItems.emplace_back(Value); }

// Leaves out PointA: the contour must already end with the start of the curve, or the two controls
// attach to the wrong point.
void TContour::AddCubic(const TBezierCubic& aCubic) {
    AddNewCoordinatePoint(aCubic.PointB, false);
    AddNewCoordinatePoint(aCubic.PointC, false);
    AddNewCoordinatePoint(aCubic.PointD, true);
}

// The counterpart of AddCubic: it leaves out PointD, because the start of the following segment
// supplies it. SetBezierCurve relies on this to avoid doubled joints.
void TContour::AddCubicABC(const TBezierCubic& aCubic) {
    AddNewCoordinatePoint(aCubic.PointA, true);
    AddNewCoordinatePoint(aCubic.PointB, false);
    AddNewCoordinatePoint(aCubic.PointC, false);
}

void TContour::AddFromContour(TContour& aContour) {
    // Appending a contour to itself would double its points and the Clear below would then drop
    // them all. For any other source the points move over and the source ends up empty.
    if (&aContour == this) return;
    fItems.insert(fItems.end(), aContour.fItems.begin(), aContour.fItems.end());
    aContour.Clear();
}

TTrueTypePoint& TContour::AddNewCoordinatePoint(const TCoordinatePoint& aPoint, bool OnCurve,
                                                TTrueTypePointFlags aFlags) {
    return fItems.emplace_back(aPoint, OnCurve, aFlags);
}

TTrueTypePoint& TContour::AddNewPoint(int32_t X, int32_t Y, bool OnCurve) {
    return fItems.emplace_back(TCoordinatePoint{double(X), double(Y)}, OnCurve);
}

TTrueTypePoint& TContour::AddNewPointDouble(double X, double Y, bool OnCurve) {
    return fItems.emplace_back(TCoordinatePoint{X, Y}, OnCurve);
}

TTrueTypePoint& TContour::InsertNewCoordinatePoint(int32_t Index, const TCoordinatePoint& aPoint, bool OnCurve) {
    return InsertPoint(Index, aPoint, OnCurve);
}

TTrueTypePoint& TContour::InsertNewCoordinatePointAfter(int32_t aCurrentIndex, const TCoordinatePoint& aPoint,
                                                        bool OnCurve) {
    // After the last point this appends: with five points and index 4 the position is 5, which
    // InsertPoint accepts.
    return InsertPoint(Check(aCurrentIndex) + 1, aPoint, OnCurve);
}

TTrueTypePoint& TContour::InsertNewCoordinatePointBefore(int32_t aCurrentIndex, const TCoordinatePoint& aPoint,
                                                         bool OnCurve) {
    return InsertPoint(Check(aCurrentIndex), aPoint, OnCurve);
}

TTrueTypePoint& TContour::InsertNewOnCurveCoordinatePoint(int32_t Index, const TCoordinatePoint& aPoint) {
    return InsertPoint(Index, aPoint, true);
}

TTrueTypePoint& TContour::InsertNewPointDouble(int32_t Index, double X, double Y, bool OnCurve) {
    return InsertPoint(Index, {X, Y}, OnCurve);
}

// Copies curve kind, closed flag and points by way of ShareFrom, then calls Unshare so that the
// points are no longer held in common with the source.
void TContour::Assign(const TContour& Source) {
    ShareFrom(Source);
    fItems.Unshare();
}

void TContour::ShareFrom(const TContour& aSource) {
    // Without this test Clear would empty the source before its points are taken over.
    if (&aSource == this) return;
    Clear();
    fBezierCurve = aSource.fBezierCurve;
    fClosed = aSource.fClosed;
    fItems = aSource.fItems;
}

// Builds the converted outline in a separate contour and takes it over at the end, so the walk
// never reads points that are being replaced. A contour already of the asked kind returns at once
// and is not reversed either.
void TContour::SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance) {
    if (aBezierCurve == fBezierCurve) return;
    TContourIterationConvertBezier state(aBezierCurve);
    // Assign copies the closed flag back from the target, so the target has to carry it first.
    state.Contour->SetClosed(fClosed);
    state.Tolerance = aTolerance;
    TContour& target = *state.Contour;
    IterateSegments([&](const TContourSegment& s, bool&) {
        switch (s.SegmentType) {
        case stPoint:
        case stLine: target.AddNewCoordinatePoint(s.fPoint1, true); break;
        // Raising a quadratic to a cubic is exact; only the way back, in the next case,
        // approximates and needs the tolerance.
        case stQuadratic: target.AddCubicABC(QuadraticToCubic(s.fPoint1, s.fPoint2, s.fPoint3)); break;
        case stCubic: AppendCubicAsQuadratics(target, s.ToBezierRecCubic(), state.Tolerance); break;
        default: break;
        }
    });
    // Every segment appends its start and controls, never its end; an open contour has
    // no closing segment, so its last point is carried over here rather than lost.
    if (!fClosed && Count() > 0) target.AddCopy(Last()).Flags.Clear();
    Assign(target);
    // TrueType and CFF outlines run in opposite directions by convention, so a change of kind also
    // turns the contour round.
    Reverse();
}

void TContour::MovePoints(double DiffX, double DiffY) {
    for (TTrueTypePoint& point : fItems) {
        point.Coordinate.X += DiffX;
        point.Coordinate.Y += DiffY;
    }
}

// Moves the points from aStart up to but not including aEnd to the end of aContour, in ring order.
// aStart above aEnd means a run across the seam: of six points, 4 to 2 moves 4, 5, 0 and 1.
void TContour::MoveRangeTo(TContour& aContour, int32_t aStart, int32_t aEnd) {
    if (&aContour == this) return;
    auto moveRun = [&](int32_t start, int32_t end) {
        if (start >= end) return;
        aContour.fItems.insert(aContour.fItems.end(), fItems.begin() + start, fItems.begin() + end);
        fItems.erase(fItems.begin() + start, fItems.begin() + end);
    };
    if (aStart <= aEnd) {
        // An empty range returns without a bounds check, as nothing is touched.
        if (aStart < aEnd && (aStart < 0 || aEnd > Count())) RangeError();
        moveRun(aStart, aEnd);
    } else {
        if (aStart >= Count() || aEnd < 0) RangeError();
        // The run wraps: the tail from aStart to the last point, then the head before
        // aEnd, so the moved points stay one contiguous run of the ring.
        moveRun(aStart, Count());
        // The head goes second so that the moved points keep their ring order. Erasing the tail
        // first does not shift the positions 0 to aEnd - 1.
        moveRun(0, aEnd);
    }
}

void TContour::TransMatrix(const TCM& aTransformationMatrix) {
    for (TTrueTypePoint& point : fItems) point.TransMatrix(aTransformationMatrix);
}

void TContour::AsEllipse(double aCX, double aCY, double aRX, double aRY) {
    Clear();
    if (fBezierCurve == bcQuadraticTTF) {
        // Eight quadratic arcs in a 100 x 100 square: on- and off-curve points alternate, and the
        // last control leads back to the first point.
        static const TPointInfo kCircle[16] = {
            {{50, 0}, true},
            {{29.28932188134525, 0}, false},
            {{14.644660940672624, 14.644660940672624}, true},
            {{0, 29.28932188134525}, false},
            {{0, 50}, true},
            {{0, 70.71067811865476}, false},
            {{14.644660940672624, 85.35533905932738}, true},
            {{29.28932188134525, 100}, false},
            {{50, 100}, true},
            {{70.71067811865476, 100}, false},
            {{85.35533905932738, 85.35533905932738}, true},
            {{100, 70.71067811865476}, false},
            {{100, 50}, true},
            {{100, 29.28932188134525}, false},
            {{85.35533905932738, 14.644660940672624}, true},
            {{70.71067811865476, 0}, false},
        };
        for (const TPointInfo& p : kCircle) AddNewCoordinatePoint(p.Coordinate, p.OnCurve);
    } else {
        // Four cubic arcs, each an on-curve point followed by two controls; the last two controls
        // lead back to the first point.
        static const TPointInfo kCircle[12] = {
            {{50, 0}, true},
            {{22.38576250846033, 0}, false},
            {{0, 22.38576250846033}, false},
            {{0, 50}, true},
            {{0, 77.61423749153967}, false},
            {{22.38576250846033, 100}, false},
            {{50, 100}, true},
            {{77.61423749153967, 100}, false},
            {{100, 77.61423749153967}, false},
            {{100, 50}, true},
            {{100, 22.38576250846033}, false},
            {{77.61423749153967, 0}, false},
        };
        for (const TPointInfo& p : kCircle) AddNewCoordinatePoint(p.Coordinate, p.OnCurve);
    }
    // Map the 100 x 100 square onto the box of the ellipse.
    const double sx = 2 * aRX / 100, sy = 2 * aRY / 100;
    // Centre (100, 100) with radii 50 and 25 gives scales 1 and 0.5 and offsets 50 and 75, so the
    // template point (50, 0) lands on (100, 75).
    const double dx = aCX - aRX, dy = aCY - aRY;
    for (TTrueTypePoint& point : fItems) {
        point.Coordinate.X = sx * point.Coordinate.X + dx;
        point.Coordinate.Y = sy * point.Coordinate.Y + dy;
    }
}

// --- navigation ---

int32_t TContour::NumberOfPointsInRange(int32_t aIndex1, int32_t aIndex2) const {
    // Both ends count, and a range may cross the seam: in a ring of six, 4 to 1 is 6 - 4 + 1 + 1 =
    // 4 points.
    const int32_t a = RealIndex(aIndex1), b = RealIndex(aIndex2);
    if (b >= a) return b - a + 1;
    return Count() - a + b + 1;
}

void TContour::DeleteIndexes(std::vector<int32_t> aIndexes) {
    // All indexes are checked before the first deletion, so a bad one is found while the contour
    // is still whole.
    for (int32_t index : aIndexes) Check(index);
    // Deleting from the highest index down keeps the remaining ones valid, and dropping duplicates
    // stops a repeated index from removing the neighbour that slid into its place.
    std::sort(aIndexes.begin(), aIndexes.end(), std::greater<int32_t>());
    aIndexes.erase(std::unique(aIndexes.begin(), aIndexes.end()), aIndexes.end());
    for (int32_t index : aIndexes) fItems.erase(fItems.begin() + index);
}

int32_t TContour::PointNearIndex(int32_t aIndex, int32_t aOffset) const {
    const int32_t n = Count();
    if (n == 0) RangeError();
    // The sum is formed in 64 bits so that it cannot overflow. The remainder takes the sign of the
    // sum, hence the correction below: with n 5, index 1 and offset -3 give -2, which becomes 3.
    int64_t r = (int64_t(aIndex) + aOffset) % n;
    if (r < 0) r += n;
    return static_cast<int32_t>(r);
}

// Steps away from aIndexCur until it meets an unmarked point, or returns false once it is back at
// the start; the mark of the starting point itself is not consulted. aIndex is not folded into the
// ring: from point 3 of four, the next one comes back as 4, so callers need RealIndex or
// RealPoint.
bool TContour::WalkNotMarkedForDeletion(int32_t aIndexCur, int32_t aStep, int32_t& aIndex) const {
    if (Count() == 0) return false;
    const int32_t current = RealIndex(aIndexCur);
    for (aIndex = aIndexCur + aStep;; aIndex += aStep) {
        if (RealIndex(aIndex) == current) return false;
        if (!RealPoint(aIndex).Flags.Contains(ttpfMarkForDeletion)) return true;
    }
}

bool TContour::NextNotMarkedForDeletion(int32_t aIndexCur, int32_t& aIndex) const {
    return WalkNotMarkedForDeletion(aIndexCur, 1, aIndex);
}

bool TContour::PreviousNotMarkedForDeletion(int32_t aIndexCur, int32_t& aIndex) const {
    return WalkNotMarkedForDeletion(aIndexCur, -1, aIndex);
}

// --- point-level edits ---

void TContour::ChangeDirection() {
    // Reversing puts the old first point last, and the move brings it back to the front, so the
    // start point stays: 0 1 2 3 becomes 0 3 2 1.
    if (Count() <= 2) return;
    Reverse();
    Move(Count() - 1, 0);
}

void TContour::PerformSingleStroke() {
    if (!fClosed || Count() <= 2) return;
    // Repeats the start at the end so that the stroke visibly returns to it. If either end is
    // off-curve the points stay as they are.
    if (First().OnCurve && Last().OnCurve) AddCopy(First());
}

void TContour::PerformDoubleStroke() {
    const int32_t n = Count();
    if (n <= 2) return;
    if (!fClosed) {
        if (fBezierCurve == bcCubicCFF && (!First().OnCurve || !Last().OnCurve)) return;
        // Appends the inner points backwards, so the closed ring runs there and back: 0 1 2 3
        // becomes 0 1 2 3 2 1. Neither end is doubled.
        for (int32_t i = n - 2; i >= 1; --i) AddCopy(Items(i));
    } else if (fBezierCurve == bcQuadraticTTF || First().OnCurve) {
        // A closed ring is run once forwards to its start and once backwards: 0 1 2 becomes 0 1 2
        // 0 2 1.
        AddCopy(Items(0));
        for (int32_t i = n - 1; i >= 1; --i) AddCopy(Items(i));
    }
}

void TContour::InitFlags() {
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        TTrueTypePoint& point = fItems[i];
        // Drops every other mark as well, deletion marks included. Off-curve points end with no
        // flags; on-curve ones record whether each ring neighbour is a control.
        point.Flags.Clear();
        if (!point.OnCurve) continue;
        if (!RealPoint(i - 1).OnCurve) point.Flags.Include(ttpfPrevIsOff);
        if (!RealPoint(i + 1).OnCurve) point.Flags.Include(ttpfNextIsOff);
    }
}

void TContour::MarkAllOrg() {
    // Replaces the whole flag set rather than adding to it.
    for (TTrueTypePoint& point : fItems) point.Flags = TTrueTypePointFlags{ttpfOriginal};
}

void TContour::DeleteByFlag(TTrueTypePointFlag aFlag) {
    if (static_cast<unsigned>(aFlag) > 15) return;
    // Running backwards means a deletion shifts only points that have already been looked at.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (fItems[i].Flags.Contains(aFlag)) Delete(i);
}

void TContour::DeleteLastPointIfEqualToFirst() {
    // A lone point is both first and last and would otherwise delete itself.
    if (Count() < 2) return;
    const TTrueTypePoint& first = First();
    const TTrueTypePoint& last = Last();
    if (first.OnCurve && last.OnCurve && first.Coordinate.IsEqual(last.Coordinate)) Delete(Count() - 1);
}

// Removes on-curve points that a quadratic ring implies anyway, namely those exactly in the middle
// of two controls. The test is geometric and does not look at the virtual flag: an on-curve (5, 0)
// between controls (0, 0) and (10, 0) goes.
void TContour::DeleteVirtualsEx() {
    if (fBezierCurve != bcQuadraticTTF) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TTrueTypePoint& point = fItems[i];
        const TTrueTypePoint& prev = RealPoint(i - 1);
        const TTrueTypePoint& next = RealPoint(i + 1);
        if (point.OnCurve && !prev.OnCurve && !next.OnCurve &&
            point.Coordinate.IsEqual(MidPoint(prev.Coordinate, next.Coordinate)))
            Delete(i);
    }
}

// Makes the implied on-curve points explicit and marks them virtual. Going backwards leaves the
// indexes still to be visited unchanged; a pair across the seam puts its middle at the end of the
// array.
void TContour::InsertVirtuals() {
    if (fBezierCurve != bcQuadraticTTF) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TTrueTypePoint& point = fItems[i];
        const TTrueTypePoint& next = RealPoint(i + 1);
        if (!point.OnCurve && !next.OnCurve) {
            InsertPoint(i + 1, MidPoint(point.Coordinate, next.Coordinate), true).MarkVirtual();
        }
    }
}

void TContour::DeleteRedundantOnBetweenOffs() {
    if (Count() < 3) return;
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (i >= Count()) continue;
        // The test sees two neighbours on either side, taken round the ring, so in a contour of
        // fewer than five points some of the five are the same point.
        if (TIntersecting::IsRedundantOnBetweenOffs(RealPoint(i - 2), RealPoint(i - 1), RealPoint(i),
                                                    RealPoint(i + 1), RealPoint(i + 2)))
            Delete(i);
    }
}

void TContour::RemoveCloseOnOffOn() {
    if (Count() < 3) return;
    int32_t i = 0;
    // A merge needs three distinct points; fewer than three end the walk.
    while (i < Count() && Count() >= 3) {
        TTrueTypePoint& p = fItems[i];
        const TTrueTypePoint& r = RealPoint(i + 1);
        const TTrueTypePoint& s = RealPoint(i + 2);
        // A bump is an on-off-on triple whose two arms are both shorter than 6 and whose control
        // lies less than 1 from the line through its ends.
        const bool bump = p.OnCurve && !r.OnCurve && s.OnCurve && PointHypot(p.Coordinate, r.Coordinate) < 6 &&
                          PointHypot(r.Coordinate, s.Coordinate) < 6 &&
                          TIntersecting::DistancePointToLine(r.Coordinate, TLineDouble{p.Coordinate, s.Coordinate}) < 1;
        if (!bump) {
            ++i;
            continue;
        }
        const TTrueTypePoint& o1 = RealPoint(i - 1);
        const TTrueTypePoint& o2 = RealPoint(i + 3);
        auto near1 = [](double a, double b) { return std::fabs(a - b) <= 1; };
        // Keeps a bump when the on-curve neighbour outside it lies level with or straight above
        // its end, within 1 unit: merging would move that end and tilt a horizontal or vertical
        // line.
        const bool keep = (o1.OnCurve && (near1(o1.Coordinate.X, p.Coordinate.X) ||
                                           near1(o1.Coordinate.Y, p.Coordinate.Y))) ||
                          (o2.OnCurve && (near1(o2.Coordinate.X, s.Coordinate.X) ||
                                           near1(o2.Coordinate.Y, s.Coordinate.Y)));
        if (keep) {
            ++i;
            continue;
        }
        // The first point takes the middle of the two ends, and the control and the far end go:
        // (0, 0), (2, 0.5), (4, 0) leaves (2, 0). This must come before the deletions, while s
        // still refers to the far end. The index does not advance, so the merged point is tested
        // again with its new followers.
        p.Coordinate = MidPoint(p.Coordinate, s.Coordinate);
        const int32_t ri = RealIndex(i + 1), si = RealIndex(i + 2);
        // The higher index goes first so that the lower one stays valid; across the seam the
        // control can have the higher index.
        Delete(std::max(ri, si));
        Delete(std::min(ri, si));
    }
}

TContourDeletionState TContour::ContourDeletionState() const {
    int32_t marked = 0;
    for (const TTrueTypePoint& point : fItems)
        if (point.Flags.Contains(ttpfMarkForDeletion)) ++marked;
    // An empty contour has zero marked of zero points and so counts as cdsAll.
    if (marked == Count()) return cdsAll;
    return marked > 0 ? cdsSome : cdsNone;
}

TPointInfo TContour::GetPointInfo(int32_t aIndex) const {
    const TTrueTypePoint& point = RealPoint(aIndex);
    TPointInfo info{point.Coordinate, point.OnCurve, false};
    // Only an on-curve point with two distinct neighbours can be smooth; both the tangent grade 1
    // and the mirrored grade 2 count as smooth.
    if (Count() > 2 && point.OnCurve)
        info.IsSmooth = PointSmoothness(RealPoint(aIndex - 1).Coordinate, point.Coordinate,
                                        RealPoint(aIndex + 1).Coordinate) != 0;
    return info;
}

bool TContour::GetPointNotInList(const TCoordinateList& aPoints, TCoordinatePoint& aPoint) const {
    const int32_t n = Count();
    // Stored on-curve points are tried first, and only when all are listed does the search turn to
    // middles.
    for (const TTrueTypePoint& point : fItems) {
        if (point.OnCurve && !aPoints.HasEqual(point.Coordinate)) {
            aPoint = point.Coordinate;
            return true;
        }
    }
    // The first pass takes middles of two on-curve neighbours, the second those of two controls,
    // which in a quadratic ring are implied on-curve points. Mixed pairs are skipped, since their
    // middle need not lie on the outline.
    for (int pass = 0; pass < 2; ++pass) {
        const bool onCurve = pass == 0;
        for (int32_t i = 0; i < n; ++i) {
            const TTrueTypePoint& a = fItems[i];
            const TTrueTypePoint& b = RealPoint(i + 1);
            if (a.OnCurve != onCurve || b.OnCurve != onCurve) continue;
            const TCoordinatePoint mid = MidPoint(a.Coordinate, b.Coordinate);
            if (!aPoints.HasEqual(mid)) {
                aPoint = mid;
                return true;
            }
        }
    }
    // aPoint keeps the value the caller gave it.
    return false;
}

bool TContour::CoordinateExists(const TCoordinatePoint& TheCoordinate, bool OnCurveOnly) const {
    // Compares whole units, so 10.4 and 9.6 match.
    const int64_t x = RoundValue(TheCoordinate.X), y = RoundValue(TheCoordinate.Y);
    return std::any_of(fItems.begin(), fItems.end(), [&](const TTrueTypePoint& p) {
        return (!OnCurveOnly || p.OnCurve) && RoundValue(p.Coordinate.X) == x && RoundValue(p.Coordinate.Y) == y;
    });
}

// --- segments ---

TContourSegment TContour::GetSegment(int32_t& aIndex) const {
    if (fItems.empty()) RangeError();
    TContourSegment s;
    s.Source = this;
    ReadRingSegment(s, aIndex, Count(), fBezierCurve, [this](int32_t i) { return &fItems[i]; });
    return s;
}

TContourSegment TContour::GetSegmentAtIndex(int32_t aIndex) const {
    // A negative index counts from the end: -1 is the last point. GetSegment receives a local
    // copy, so nothing flows back to the caller.
    int32_t index = aIndex < 0 ? Count() + aIndex : aIndex;
    return GetSegment(index);
}

void TContour::IterateSegmentsRange(int32_t aFirstIndex, int32_t aLastIndex, const TContourGetSegmentProc& aCallback,
                                    void* Data) const {
    // Adapts the callback with a data pointer to the walk that takes a callable; Data is passed
    // through untouched.
    IterateSegmentsRange(aFirstIndex, aLastIndex,
                         [&](const TContourSegment& segment, bool& abort) { aCallback(segment, Data, abort); });
}

// --- measurement ---

TDoubleRect TContour::CalculateFullBoundingBox() const {
    // Controls count here like any other point, so the box can be larger than the drawn curve.
    if (fItems.empty()) return {};
    TDoubleRect box = TIntersecting::MakeBoundingBoxFromSinglePoint(fItems[0].Coordinate);
    for (const TTrueTypePoint& point : fItems) box = TIntersecting::MergeBoundingBoxAndPoint(box, point.Coordinate);
    return box;
}

TDoubleRect TContour::CalculateBoundingBoxOn() const {
    TDoubleRect box{};
    bool any = false;
    auto include = [&](const TCoordinatePoint& p) {
        // The first point replaces the zero box instead of merging with it; otherwise the origin
        // would always be included.
        box = any ? TIntersecting::MergeBoundingBoxAndPoint(box, p) : TIntersecting::MakeBoundingBoxFromSinglePoint(p);
        any = true;
    };
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        const TTrueTypePoint& point = fItems[i];
        if (point.OnCurve) {
            include(point.Coordinate);
        } else if (fBezierCurve == bcQuadraticTTF && n >= 2) {
            // The implied on-curve point between two consecutive off-curve points.
            const TTrueTypePoint& next = RealPoint(i + 1);
            // Controls at (0, 0) and (10, 20) contribute (5, 10), not their own positions. The n
            // >= 2 condition above keeps a lone control from being paired with itself.
            if (!next.OnCurve) include(MidPoint(point.Coordinate, next.Coordinate));
        }
    }
    return box;
}

namespace {

// Measures by segment type and reads only the points that type uses; an undefined segment gives
// the zero box.
TDoubleRect SegmentInkBox(const TContourSegment& s) {
    switch (s.SegmentType) {
    case stPoint: return TIntersecting::MakeBoundingBoxFromSinglePoint(s.fPoint1);
    case stLine: return TIntersecting::MakeBoundingBox(s.fPoint1, s.fPoint2);
    case stQuadratic: return TIntersecting::MakeBoundingBoxFromQuadratic(s.ToBezierRecQuadratic());
    case stCubic: return TIntersecting::MakeBoundingBoxFromCubic(s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4);
    default: return {};
    }
}

} // namespace

TDoubleRect TContour::CalculateVisualBoundingBox() const {
    TContourIterationBounding state;
    IterateSegments([&](const TContourSegment& segment, bool&) {
        const TDoubleRect box = SegmentInkBox(segment);
        // The count tells the first segment apart, so the starting box does not pull the origin
        // into the result.
        state.BoundingBox = state.SegmentCount == 0 ? box : TIntersecting::MergeBoundingBoxes(state.BoundingBox, box);
        ++state.SegmentCount;
    });
    return state.BoundingBox;
}

TDoubleRect TContour::VisualBoundingBoxSkewed(const TSkewRecord& aSkewRecord) const {
    TContourIterationBoundingSkewed state(aSkewRecord);
    IterateSegments([&](const TContourSegment& segment, bool&) {
        TContourSegment skewed = segment;
        // Transforming the points of a Bezier curve transforms the curve itself, so measuring
        // afterwards gives the true box of the slanted shape. Slanting the finished box instead
        // would give one that is too wide.
        skewed.fPoint1 = TransformPoint(state.fMatrix, segment.fPoint1);
        skewed.fPoint2 = TransformPoint(state.fMatrix, segment.fPoint2);
        skewed.fPoint3 = TransformPoint(state.fMatrix, segment.fPoint3);
        skewed.fPoint4 = TransformPoint(state.fMatrix, segment.fPoint4);
        const TDoubleRect box = SegmentInkBox(skewed);
        state.BoundingBox = state.SegmentCount == 0 ? box : TIntersecting::MergeBoundingBoxes(state.BoundingBox, box);
        ++state.SegmentCount;
    });
    return state.BoundingBox;
}

// Averages all stored points, controls included, so this is not the centre of the area: a square
// (0, 0), (10, 0), (10, 10), (0, 10) with an extra point at (5, 0) gives (5, 4).
TCoordinatePoint TContour::CalcCenter() const {
    if (fItems.empty()) return {};
    double x = 0, y = 0;
    for (const TTrueTypePoint& point : fItems) {
        x += point.Coordinate.X;
        y += point.Coordinate.Y;
    }
    return {x / Count(), y / Count()};
}

double TContour::CalcContourLength() const {
    TContourIterationContourLength state;
    IterateSegments([&](const TContourSegment& s, bool&) {
        // Single points and undefined segments add no length.
        switch (s.SegmentType) {
        case stLine: state.ContourLength += PointHypot(s.fPoint1, s.fPoint2); break;
        case stQuadratic: state.ContourLength += QuadraticArcLength(s.ToBezierRecQuadratic()); break;
        case stCubic: state.ContourLength += CubicArcLength(s.ToBezierRecCubic()); break;
        default: break;
        }
    });
    return state.ContourLength;
}

// Sums the turns along the outline. It edits the contour on the way, so callers must expect fewer
// points afterwards.
double TContour::CalcContourAngleInternal() {
    // With both limits 0, only points within 0.01 of a straight run, or those closing a run that
    // rounds to one point, are removed. Repeated points would have no heading of their own.
    DeleteRedundantPoints(0, 0);
    if (Count() < 3) return 0;
    TContourIterationContourDirection state;
    state.Init();
    IterateSegments([&](const TContourSegment& s, bool&) {
        const TContourSegment next = s.GetNextSegment();
        // An undefined successor has no starting angle, so no joint is added there.
        if (next.SegmentType == stUndefined) return;
        // The turn inside a curve is added before the one at its joint with the next segment,
        // which keeps the angles in the order of travel.
        if (s.SegmentType == stQuadratic || s.SegmentType == stCubic)
            state.AddAngleComplete(AngleDeviation(s.AngleAtStart(), s.AngleAtEnd()));
        state.AddAngleComplete(AngleDeviation(s.AngleAtEnd(), next.AngleAtStart()));
    });
    return state.ContourAngle;
}

namespace {

// Out: the heading from the next point of the segment at the index back to that point;
// In: the heading arriving there. False when no segment starts at the index.
bool HeadingsAtIndex(const TContour& c, int32_t aIndex, double& Out, double& In) {
    const TContourSegment s = c.GetSegmentAtIndex(aIndex);
    if (s.SegmentType == stUndefined || s.SegmentType == stPoint) return false;
    const TContourSegment q = s.GetPrevSegment();
    Out = PointAngleDegrees(s.fPoint2, s.fPoint1);
    In = PointAngleDegrees(q.PointBeforeLast(), q.LastPoint());
    return true;
}

} // namespace

double TContour::AngleAtIndex(int32_t aIndex) const {
    double out = 0, in = 0;
    if (!HeadingsAtIndex(*this, aIndex, out, in)) return 0;
    // Out points back along the outline, so a straight passage gives 180: In 0 and Out 180 make
    // -180, which becomes 180. The result 0 also stands for an index where no segment starts.
    double angle = in - out;
    if (angle > 360) angle -= 360;
    if (angle < 0) angle += 360;
    return angle;
}

bool TContour::AlmostHorizontalOrVerticalAtIndex(int32_t aIndex) const {
    double out = 0, in = 0;
    if (!HeadingsAtIndex(*this, aIndex, out, in)) return false;
    // Moves the seam from 0/360 to -45/315, away from all four targets, so a heading of 355
    // becomes -5 and is near 0.
    auto wrap = [](double a) {
        if (a < -45) a += 360;
        if (a > 315) a -= 360;
        return a;
    };
    auto near = [](double a, double target) { return std::fabs(a - target) < 10; };
    out = wrap(out);
    in = wrap(in);
    // Both headings must belong to the same axis. A corner from one axis to the other, such as Out
    // 90 and In 0, gives false.
    const bool horizontal = (near(out, 90) || near(out, 270)) && (near(in, 90) || near(in, 270));
    const bool vertical = (near(out, 0) || near(out, 180)) && (near(in, 0) || near(in, 180));
    return horizontal || vertical;
}

TInflectionItem TContour::FindFirstInflection() const {
    TContourIterationFirstInflection state;
    state.Inflection.Init();
    IterateSegments([&](const TContourSegment& s, bool& abort) {
        if (s.SegmentType != stCubic) return;
        TExtremes found;
        // A curve without an inflection lets the walk go on; the first one that has one ends it.
        // Index and T together are what SplitCubicCurve needs to cut there.
        if (!CalcInflectionsCubic(s.ToBezierRecCubic(), found)) return;
        state.Inflection.Found = true;
        state.Inflection.Index = s.FirstIndex;
        state.Inflection.T = found[0];
        abort = true;
    });
    return state.Inflection;
}

// Replaces one cubic by the two halves cut at T, which adds three points to the ring. Index must
// be the on-curve start of a cubic segment.
void TContour::SplitCubicCurve(const TInflectionItem& aInflectionItem) {
    if (Count() < 3) return;
    int32_t originals[4];
    TCoordinatePoint p[4];
    for (int k = 0; k < 4; ++k) {
        // Indexes and coordinates are taken before anything is inserted, because the segment may
        // cross the seam and the insertion shifts what lies behind it.
        originals[k] = RealIndex(aInflectionItem.Index + k);
        p[k] = fItems[originals[k]].Coordinate;
    }
    const auto parts = SplitCubic(p[0], p[1], p[2], p[3], aInflectionItem.T);
    // The seven new points go in right after the old start, with on-curve points at 0, 3 and 6. In
    // a ring of 12 with Index 9 the originals are 9, 10, 11 and 0; after the insertion they are 9,
    // 17, 18 and 0.
    const int32_t at = originals[0] + 1;
    for (int k = 0; k < 7; ++k) InsertPoint(at + k, ClampPoint(parts[k]), k == 0 || k == 3 || k == 6);
    // The originals behind the insertion moved up by seven. In a three-point ring the
    // segment ends where it starts: that point goes once.
    for (int32_t& index : originals)
        if (index >= at) index += 7;
    DeleteIndexes({std::begin(originals), std::end(originals)});
}

int32_t TContour::DiverseCount() const {
    const int32_t n = Count();
    if (n == 0) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i)
        if (!fItems[i].Coordinate.IsEqual(RealPoint(i - 1).Coordinate)) ++count;
    // When all points coincide none differs from its predecessor, yet there is still one position.
    // Otherwise each change along the ring counts: A A B B gives 2, and A B A C gives 4 although A
    // repeats.
    return count == 0 ? 1 : count;
}

bool TContour::OutOfBounds() const {
    // A coordinate within the 16-bit range rounds into it; only the others are rounded.
    auto outside = [](double v) {
        // The limit applies to the rounded value, so 32767.4 is still inside.
        if (v >= -32768 && v <= 32767) return false;
        const int64_t rounded = RoundValue(v);
        return rounded < -32768 || rounded > 32767;
    };
    return std::any_of(fItems.begin(), fItems.end(),
                       [&](const TTrueTypePoint& p) {
                           const bool x = outside(p.Coordinate.X), y = outside(p.Coordinate.Y);
                           return x || y;
                       });
}

// Flattens both contours to integer polygons and returns the smallest distance between their
// vertices. Edges are not measured, so the result is never below the true gap but can exceed it.
// The work grows with the product of the two vertex counts.
double TContour::DistanceBetweenContours(const TContour& TheContour) const {
    auto flatten = [](TPolyPolyGon& poly, const TContour& contour) {
        poly.Origin = TPoint{0, 0};
        poly.Scale = 1;
        poly.OffsetX = 0;
        poly.OffsetY = 0;
        poly.xscale = 1;
        poly.yscale = 1;
        poly.scale01 = 0;
        poly.scale10 = 0;
        poly.MinScale = 0.1;
        poly.AddOutlines(contour, 0.1);
    };
    TPolyPolyGon first, second;
    flatten(first, *this);
    flatten(second, TheContour);
    // -1 means that no distance could be taken, as a contour did not give exactly one polygon;
    // CalculateMinDistanceBetweenContours skips such values.
    if (first.NumberOfPolygons() != 1 || second.NumberOfPolygons() != 1) return -1;
    // Starts at the largest 128-bit value so that any pair replaces it. Comparing exact integer
    // squares leaves a single root for the end.
    unsigned __int128 best = ~static_cast<unsigned __int128>(0);
    for (int32_t i = 0; i < first.NumberOfPoints; ++i) {
        const TPoint a = first.PolysArray[i];
        for (int32_t j = 0; j < second.NumberOfPoints; ++j) {
            const TPoint b = second.PolysArray[j];
            best = std::min(best, SquaredDistance(a, b));
        }
    }
    return static_cast<double>(std::sqrt(static_cast<long double>(best)));
}

// --- redundant points ---

namespace {

// A run of points between two on-curve points S and E that lie on one straight line.
struct TStraightRun {
    bool Valid = false;
    // Set when the run reaches the stop point or when the contour has no on-curve point; the
    // caller's walk ends there.
    bool Done = false;
    // S and E round to the same point, so S itself is redundant too.
    bool SameRounded = false;
    int32_t StartIndex = -1;
    int32_t EndIndex = -1;
};

// Finds straight runs in one contour under one set of limits. It keeps a reference, so the contour
// has to outlive the scan and must not change while indexes from it are in use.
class TRedundantScan {
public:
    TRedundantScan(const TContour& aContour, bool aAllowOn, bool aAllowOff, double aMaxOn, double aMaxOff)
        : c(aContour), allowOn(aAllowOn), allowOff(aAllowOff), maxOn(aMaxOn), maxOff(aMaxOff) {}

    // The first on-curve index at or after aIndex (cyclic), -1 when there is none.
    int32_t NextOnCurve(int32_t aIndex) const {
        const int32_t n = c.Count();
        for (int32_t k = 0; k < n; ++k) {
            const int32_t i = c.RealIndex(aIndex + k);
            if (c[i].OnCurve) return i;
        }
        return -1;
    }

    // Every point strictly between S and E passes against the line S-E (both rounded).
    bool Passes(int32_t aS, const TCoordinatePoint& aEnd, int32_t aE) const {
        const TLineDouble line{RoundedPoint(c[aS].Coordinate), RoundedPoint(aEnd)};
        for (int32_t i = c.RealIndex(aS + 1); i != aE; i = c.RealIndex(i + 1)) {
            const TTrueTypePoint& p = c[i];
            // The smaller of the stored and the rounded distance counts, so a point is not kept
            // merely because rounding moved it off the line or onto it.
            const double d = std::min(TIntersecting::DistancePointToLine(p.Coordinate, line),
                                      TIntersecting::DistancePointToLine(RoundedPoint(p.Coordinate), line));
            // A point this close to the line passes even when diagonals are not allowed.
            if (d < 0.01) continue;
            // On- and off-curve points have separate switches and limits; a single point over its
            // limit fails the whole run.
            if (p.OnCurve ? (allowOn && d <= maxOn) : (allowOff && d <= maxOff)) continue;
            return false;
        }
        return true;
    }

    TStraightRun FindRun(int32_t a, int32_t aStop) const {
        TStraightRun run;
        const int32_t s = NextOnCurve(a);
        if (s < 0) {
            run.Done = true;
            return run;
        }
        // Expects a to be on-curve. If it is not, s and e can be the same point, and the run then
        // comes back not valid but with a usable EndIndex, which is enough to start the walk.
        int32_t e = NextOnCurve(a + 1);
        run.StartIndex = s;
        run.EndIndex = e;
        if (e == aStop) run.Done = true;
        if (s != e && Passes(s, c[e].Coordinate, e)) {
            run.Valid = true;
            while (!run.Done) {
                const int32_t next = NextOnCurve(e + 1);
                // Each extension tests all points again against the line to the new end, so small
                // deviations cannot add up along a gentle bend. Reaching s again stops the run
                // from swallowing the whole ring.
                if (next == s || !Passes(s, c[next].Coordinate, next)) break;
                e = next;
                if (e == aStop) run.Done = true;
            }
            run.EndIndex = e;
        }
        run.SameRounded = TIntersecting::SameRoundedPoint(c[s].Coordinate, c[run.EndIndex].Coordinate);
        return run;
    }

private:
    const TContour& c;
    bool allowOn, allowOff;
    double maxOn, maxOff;
};

// The suspicious-point tests of one segment: controls that double back, and lines
// running back along a curve's tangent at either end.
void CheckSuspiciousSegment(const TContourSegment& aSegment, TContourIterationCheckRedundantPointsCubic& state) {
    if (aSegment.SegmentType != stQuadratic && aSegment.SegmentType != stCubic) return;
    TContourSegment s = aSegment;
    // Only the copy is rounded; neighbours are fetched from aSegment and keep their stored
    // coordinates.
    if (state.PointsRounded) s.RoundAll();
    const bool cubic = s.SegmentType == stCubic;
    const TCoordinatePoint p1 = s.fPoint1;
    const TCoordinatePoint pEnd = s.LastPoint();
    const TCoordinatePoint lastControl = cubic ? s.fPoint3 : s.fPoint2;
    bool marked = false;
    // Doubling back.
    const int controls = cubic ? 2 : 1;
    for (int k = 0; k < controls; ++k) {
        const TCoordinatePoint control = k == 0 ? s.fPoint2 : s.fPoint3;
        // The control lies on the line through the ends but farther from one of them than they are
        // from each other. With ends (0, 0) and (10, 0) and control (15, 0), 10.5 is less than 15,
        // so the curve overshoots and returns.
        if (TIntersecting::DistancePointToLine(control, TLineDouble{p1, pEnd}) < 0.5 &&
            PointHypot(p1, pEnd) + 0.5 < std::max(PointHypot(p1, control), PointHypot(control, pEnd))) {
            state.SetSuspiciousPoint(s.OffsetFromFirstIndex(k + 1));
            marked = true;
        }
    }
    // Gives the curve point nearest to f, and true only when it is closer than 2 units.
    auto nearestOnCurve = [&](const TCoordinatePoint& f, TCoordinatePoint& x) {
        if (cubic) {
            const auto r = TIntersecting::FindNearestPointOnBezierCubic(s.ToBezierRecCubic(), f, 0, 1, {});
            x = r.PointOnCurve;
            return r.Found && r.Distance < 2;
        }
        const auto r = TIntersecting::FindNearestPointOnBezier(s.ToBezierRecQuadratic(), f, 0, 1, {});
        x = r.PointOnCurve;
        return r.Found && r.Distance < 2;
    };
    // A line before the curve running back along its starting tangent.
    if (!marked) {
        const TContourSegment prev = aSegment.GetPrevSegment();
        if (prev.SegmentType == stLine && !TIntersecting::SamePointEx(prev.fPoint1, prev.fPoint2)) {
            const TCoordinatePoint f = prev.fPoint1;
            TCoordinatePoint x;
            // The far end of the line must lie on the tangent, between the joint and the first
            // control, and near the curve. The last two conditions rule out a curve that is itself
            // straight there and a nearest point that is just the joint.
            if (TIntersecting::DistancePointToLine(f, TLineDouble{p1, s.fPoint2}) < 0.2 &&
                TIntersecting::PointInRectMargin(TIntersecting::MakeBoundingBox(p1, s.fPoint2), f, 0.5) &&
                nearestOnCurve(f, x) && TIntersecting::DistancePointToLine(x, TLineDouble{p1, s.fPoint2}) > 0.001 &&
                PointHypot(x, p1) > 0.001) {
                state.SetSuspiciousPoint(s.FirstIndex);
                // For a quadratic one report is enough; a cubic has a separate control at its
                // other end, so that end is still examined.
                if (!cubic) marked = true;
            }
        }
    }
    // A line after the curve running back along its ending tangent.
    if (!marked) {
        const TContourSegment next = aSegment.GetNextSegment();
        if (next.SegmentType == stLine && !TIntersecting::SamePointEx(next.fPoint1, next.fPoint2)) {
            const TCoordinatePoint f = next.fPoint2;
            TCoordinatePoint x;
            // The same test mirrored: the last control and the end point form the tangent, and the
            // line is followed to its far end.
            if (TIntersecting::DistancePointToLine(f, TLineDouble{lastControl, pEnd}) < 0.2 &&
                TIntersecting::PointInRectMargin(TIntersecting::MakeBoundingBox(lastControl, pEnd), f, 0.5) &&
                nearestOnCurve(f, x) &&
                TIntersecting::DistancePointToLine(x, TLineDouble{lastControl, pEnd}) > 0.001 &&
                PointHypot(x, pEnd) > 0.001) {
                // Reports the end point of the curve, which is the third point after the start in
                // a cubic and the second in a quadratic.
                state.SetSuspiciousPoint(s.OffsetFromFirstIndex(cubic ? 3 : 2));
            }
        }
    }
}

} // namespace

// Reports redundant points without changing the contour. The runs between on-curve points are
// walked once round the ring, and everything strictly inside a valid run is reported; the return
// value speaks of these alone, not of suspicious points.
bool TContour::CheckRedundantPoints(int32_t TheContourIndex, TPointSelection* aRedundantPoints,
                                    TPointSelection* aSuspiciousPoints, bool AllowOnCurveDiagonals,
                                    bool AllowOffCurveDiagonals, double TheMaximumRedundantOnCurvePointDistance,
                                    double TheMaximumRedundantOffCurvePointDistance) const {
    if (Count() <= 2) return false;
    bool result = false;
    const TRedundantScan scan(*this, AllowOnCurveDiagonals, AllowOffCurveDiagonals,
                              TheMaximumRedundantOnCurvePointDistance, TheMaximumRedundantOffCurvePointDistance);
    // Start the walk at the end of a maximal run.
    const TStraightRun firstRun = scan.FindRun(0, -1);
    if (firstRun.StartIndex >= 0) {
        // Starting in the middle of a straight side would keep the starting point as an end of two
        // runs. For (0, 0), (5, 0), (10, 0), (10, 10), (0, 10) the first run ends at index 2, the
        // walk starts there, and index 1 is found redundant when the last run, from 0 to 2, is
        // reached.
        const int32_t stop = firstRun.EndIndex;
        int32_t begin = stop;
        // Each run ends at a later on-curve point, so the walk reaches the stop within
        // one round; the bound guards against a malformed ring all the same.
        for (int32_t guard = 0; guard <= Count() + 1; ++guard) {
            const TStraightRun run = scan.FindRun(begin, stop);
            if (run.StartIndex < 0) break;
            if (run.Valid) {
                auto report = [&](int32_t index) {
                    result = true;
                    if (aRedundantPoints) aRedundantPoints->AddSelection(TheContourIndex, index);
                };
                // The ends stay: they are corners, or the start of the next run. Neighbouring
                // on-curve points form a valid run with nothing between them.
                for (int32_t i = RealIndex(run.StartIndex + 1); i != run.EndIndex; i = RealIndex(i + 1)) report(i);
                // Start and end fall on the same rounded position, so one of them suffices, and
                // the end is kept for the next run.
                if (run.SameRounded) report(run.StartIndex);
            }
            if (run.Done) break;
            begin = run.EndIndex;
        }
    }
    // The walk over the segments below only looks for suspicious points: without a
    // selection to report them to, it would change nothing.
    if (!aSuspiciousPoints) return result;
    TContourIterationCheckRedundantPointsCubic state;
    state.ContourIndex = TheContourIndex;
    state.SuspiciousPoints = aSuspiciousPoints;
    state.PointsRounded = true;
    state.AllowOnCurveDiagonals = AllowOnCurveDiagonals;
    state.AllowOffCurveDiagonals = AllowOffCurveDiagonals;
    state.TheMaximumRedundantOnCurvePointDistance = TheMaximumRedundantOnCurvePointDistance;
    state.TheMaximumRedundantOffCurvePointDistance = TheMaximumRedundantOffCurvePointDistance;
    IterateSegments([&](const TContourSegment& segment, bool&) { CheckSuspiciousSegment(segment, state); });
    return result;
}

namespace {

bool DeleteReported(TContour& aContour, TPointSelection& aPoints) {
    // Sorted and then deleted from the highest index down, so that each remaining index still
    // names the point that was reported.
    aPoints.SortByIndex();
    for (int32_t i = aPoints.Count() - 1; i >= 0; --i) {
        // The last remaining point is never deleted.
        if (aContour.Count() <= 1) break;
        const int32_t index = aPoints[i].PointIndex;
        if (aContour.ValidIndex(index)) aContour.Delete(index);
    }
    return aPoints.Count() > 0;
}

} // namespace

bool TContour::DeleteRedundantPoints(double aMaximumRedundantOnCurvePointDistance,
                                     double aMaximumRedundantOffCurvePointDistance) {
    TPointSelection points;
    // Diagonals are always allowed here, unlike in RemoveRedundantPoints. The contour index is
    // only a label in the selection, since DeleteReported reads nothing but the point index.
    CheckRedundantPoints(-1, &points, nullptr, true, true, aMaximumRedundantOnCurvePointDistance,
                         aMaximumRedundantOffCurvePointDistance);
    return DeleteReported(*this, points);
}

bool TContour::RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                                     double TheMaximumRedundantOnCurvePointDistance,
                                     double TheMaximumRedundantOffCurvePointDistance) {
    TPointSelection points;
    CheckRedundantPoints(0, &points, nullptr, AllowOnCurveDiagonals, AllowOffCurveDiagonals,
                         TheMaximumRedundantOnCurvePointDistance, TheMaximumRedundantOffCurvePointDistance);
    return DeleteReported(*this, points);
}

void TContour::CheckDuplicateKnots(int32_t aElementIndex, TPointSelection& aDuplicateKnots) const {
    if (fBezierCurve != bcQuadraticTTF || Count() <= 2) return;
    // Starts with the last point as the neighbour before index 0.
    const TTrueTypePoint* a = &Last();
    for (int32_t i = 0; i < Count(); ++i) {
        const TTrueTypePoint& b = fItems[i];
        const TTrueTypePoint& c = RealPoint(i + 1);
        const bool reported =
            !b.OnCurve && (!a->OnCurve || !c.OnCurve) &&
            (TIntersecting::SameRoundedPoint(b.Coordinate, a->Coordinate) ||
             TIntersecting::SameRoundedPoint(b.Coordinate, c.Coordinate));
        // After a report a stays where it was, so the next point is compared with the last one not
        // reported. In on P, off Q, off Q, on R the first Q is reported; the second then has
        // on-curve neighbours on both sides and is not, so a pair is reported once.
        if (reported) aDuplicateKnots.AddSelection(aElementIndex, i);
        else a = &b;
    }
}

// Resolves controls that coincide with a neighbour by turning the middle point B of three into an
// on-curve point, in some cases with an on-curve copy of B inserted beside it. It changes points
// the way CheckDuplicateKnots only reports them, and works on quadratic contours of at least three
// points.
bool TContour::FixDuplicateKnots() {
    if (fBezierCurve != bcQuadraticTTF || Count() < 3) return false;
    bool changed = false;
    auto same = [](const TTrueTypePoint& p, const TTrueTypePoint& q) {
        return TIntersecting::SameRoundedPoint(p.Coordinate, q.Coordinate);
    };
    for (int32_t i = Count() - 1; i >= 0; --i) {
        // Copies, not references: the insertion below moves the stored points.
        const TTrueTypePoint a = RealPoint(i - 2);
        const TTrueTypePoint b = RealPoint(i - 1);
        const TTrueTypePoint c = RealPoint(i);
        int32_t bIndex = RealIndex(i - 1);
        // An on-curve copy of B goes before the point at `at` (cyclic), between two of the
        // three; the copy keeps B's place.
        auto insertCopyOfB = [&](int32_t at) {
            const int32_t position = RealIndex(at);
            InsertPoint(position, b.Coordinate, true);
            // An insertion at or before B pushes B up by one, and B is still to be written.
            if (position <= bIndex) ++bIndex;
        };
        const TCoordinatePoint middle = MidPoint(a.Coordinate, c.Coordinate);
        TCoordinatePoint newB = b.Coordinate;
        if (!b.OnCurve && !c.OnCurve && same(b, c)) {
            if (!a.OnCurve) {
                // With off-curve A (0, 0), B (10, 0) and C (10, 0) the copy lands between B and C
                // and B moves to the middle: off (0, 0), on (5, 0), on (10, 0), off (10, 0). If A
                // is on-curve, B stays in place and just becomes on-curve.
                insertCopyOfB(i);
                newB = middle;
            }
        } else if (!a.OnCurve && !b.OnCurve && same(a, b)) {
            if (!c.OnCurve) {
                // The mirrored case: the copy goes between A and B, so the ring keeps the doubled
                // position as an on-curve point.
                insertCopyOfB(i - 1);
                newB = middle;
            }
        } else if (!b.OnCurve && !c.OnCurve && same(a, b)) {
            if (!a.OnCurve) insertCopyOfB(i - 1);
            // With on-curve A (0, 0), control B (0, 0) and control C (10, 0), B becomes on-curve
            // at (5, 0).
            newB = middle;
        } else if (!a.OnCurve && !b.OnCurve && same(b, c)) {
            if (!c.OnCurve) insertCopyOfB(i);
            newB = middle;
        } else {
            continue;
        }
        // bIndex already allows for an insertion, so this writes B itself and not its copy.
        fItems[bIndex].Coordinate = newB;
        fItems[bIndex].OnCurve = true;
        changed = true;
    }
    return changed;
}

bool TContour::EqualCoordinates(TCoordinateList* TheIntersectingPoints) const {
    const int32_t n = Count();
    if (n <= 3) return false;
    bool found = false;
    for (int32_t a = 0; a < n; ++a) {
        // Starts two further on, because neighbours that coincide are a doubled point and not a
        // place where the outline meets itself.
        for (int32_t b = a + 2; b < n; ++b) {
            if (a == 0 && b == n - 1) continue;  // neighbours across the ring's seam
            const TTrueTypePoint& p = fItems[a];
            const TTrueTypePoint& q = fItems[b];
            if (p.OnCurve && q.OnCurve && TIntersecting::SameRoundedPoint(p.Coordinate, q.Coordinate)) {
                found = true;
                if (TheIntersectingPoints) TheIntersectingPoints->AddCoordinateUnique(p.Coordinate);
            }
        }
    }
    return found;
}

// --- streams ---

void TContour::ReadPoints(TStream& StreamData, int64_t aCount, int64_t aRecordSize, bool aProject) {
    const int64_t left = StreamData.Size() - StreamData.Position();
    // Tested before any memory is reserved, so a damaged count cannot ask for space far beyond
    // what the stream holds. The product of a 32-bit count and 18 fits easily into 64 bits.
    if (aCount * aRecordSize > left)
        throw EReadError(Format("Contour record holds %d points but only %d bytes follow",
                                {static_cast<long long>(aCount), static_cast<long long>(left)}));
    fItems.reserve(fItems.size() + static_cast<size_t>(aCount));
    uint8_t block[kPointBlock * kProjectPointRecordSize];
    // Reads blocks of up to 256 records, mirroring WritePointRecords. aRecordSize and aProject
    // must name the same layout.
    for (int64_t first = 0; first < aCount; first += kPointBlock) {
        const int64_t n = std::min(kPointBlock, aCount - first);
        StreamData.ReadBuffer(block, n * aRecordSize);
        for (int64_t i = 0; i < n; ++i) {
            TTrueTypePoint& point = fItems.emplace_back(TCoordinatePoint{}, false);
            if (aProject)
                DecodeProjectPoint(block + i * aRecordSize, point);
            else
                DecodePoint(block + i * aRecordSize, point);
        }
    }
}

// Writes a header of kind (2 bytes), closed flag (1) and count (4), then 18 bytes per point.
// LoadFromProjectStream depends on this order and these widths.
void TContour::SaveToProjectStream(TStream& StreamData) const {
    TStreamByteWriter w(StreamData);
    w.U16(static_cast<uint16_t>(fBezierCurve));
    w.U8(fClosed ? uint8_t{1} : uint8_t{0});
    w.I32(Count());
    WritePointRecords(StreamData, fItems, kProjectPointRecordSize, EncodeProjectPoint);
}

void TContour::LoadFromProjectStream(TStream& StreamData, int32_t aVersion) {
    Clear();
    // Records up to version 2 have no closed byte, so their header is 2 + 4 = 6 bytes instead of
    // 7. Reading the wrong size would shift every point after it.
    TStreamRecord head(StreamData, aVersion > 2 ? 7 : 6);
    fBezierCurve = CurveKindFromStream(head.Cursor().U16());
    if (aVersion > 2) fClosed = head.Cursor().U8() != 0;
    const int32_t count = head.Cursor().I32();
    // A zero or negative count leaves the contour empty without an error.
    if (count > 0) ReadPoints(StreamData, count, kProjectPointRecordSize, true);
}

void TContour::SaveToStream(TStream& StreamData) const {
    // Checked before the first byte goes out, so a contour that is too long leaves no half-written
    // record in the stream. The count field has only 16 bits.
    if (Count() > 0xFFFF)
        throw EWriteError(Format("A contour of %d points cannot be stored in the compact form (at most 65535)",
                                 {Count()}));
    TStreamByteWriter w(StreamData);
    w.U16(static_cast<uint16_t>(fBezierCurve));
    w.U8(fClosed ? uint8_t{1} : uint8_t{0});
    w.U16(Count(), "point count");
    WritePointRecords(StreamData, fItems, kPointRecordSize, EncodePoint);
}

void TContour::LoadFromStream(TStream& StreamData) {
    Clear();
    // Kind (2), closed flag (1) and count (2), matching SaveToStream.
    TStreamRecord head(StreamData, 5);
    fBezierCurve = CurveKindFromStream(head.Cursor().U16());
    fClosed = head.Cursor().U8() != 0;
    const uint16_t count = head.Cursor().U16();
    ReadPoints(StreamData, count, kPointRecordSize, false);
}

// --- path text ---

QString TContour::ToPath(bool aSingleLine) const {
    TContourIterationPath state;
    state.RoundFloats = true;
    state.Closed = !aSingleLine || fClosed;
    auto number = [&](double value) {
        return state.RoundFloats ? QString::number(RoundValue(value)) : FloatToStrFixed(value, 2);
    };
    auto delta = [&](double to, double from) {
        // Rounds both positions and then subtracts, so the relative steps add up to the rounded
        // absolute positions and no error builds up along the path. From 0.4 to 1.6 the step is 2
        // - 0 = 2, where rounding the difference would give 1.
        return state.RoundFloats ? QString::number(RoundValue(to) - RoundValue(from)) : FloatToStrFixed(to - from, 2);
    };
    auto append = [&](const QString& text) {
        // A minus sign already separates two numbers in SVG path data, so the space is left out:
        // 10 and -5 become 10-5.
        if (!text.startsWith(QLatin1Char('-'))) state.Path += QLatin1Char(' ');
        state.Path += text;
    };
    IterateSegments([&](const TContourSegment& s, bool&) {
        if (s.fIsFirst) {
            state.Path = QStringLiteral("M") + number(s.fPoint1.X);
            append(number(s.fPoint1.Y));
        }
        TCoordinatePoint points[3];
        int count = 0;
        QChar letter;
        switch (s.SegmentType) {
        case stLine:
            points[count++] = s.fPoint2;
            letter = QLatin1Char('l');
            break;
        case stQuadratic:
            points[count++] = s.fPoint2;
            points[count++] = s.fPoint3;
            letter = QLatin1Char('q');
            break;
        case stCubic:
            points[count++] = s.fPoint2;
            points[count++] = s.fPoint3;
            points[count++] = s.fPoint4;
            letter = QLatin1Char('c');
            break;
        default: break;
        }
        for (int k = 0; k < count; ++k) {
            // Every point of a segment is given relative to the start of that segment, as the
            // lowercase SVG commands require, not relative to the point before it.
            const QString dx = delta(points[k].X, s.fPoint1.X);
            // The letter is written only when the kind changes, since SVG repeats the last command
            // for further numbers. Lines from (0, 0) to (10, 0) to (10, -5) give M0 0l10 0 0-5.
            if (k == 0 && s.SegmentType != state.PreviousSegmentType) state.Path += letter + dx;
            else append(dx);
            append(delta(points[k].Y, s.fPoint1.Y));
        }
        if (s.fIsLast && fClosed) state.Path += QStringLiteral(" z");
        state.PreviousSegmentType = s.SegmentType;
    });
    return state.Path;
}

// --- the contour list ---

TContour* TOutlineContours::Items(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException("Argument out of range");
    return fItems[aIndex];
}

void TOutlineContours::CheckOwning(bool aOwning) const {
    // A list holds either owned or borrowed contours, never both: Delete would otherwise free a
    // contour that belongs to someone else or leak one of its own.
    if (fOwnsObjects != aOwning)
        throw EListError(aOwning ? QStringLiteral("The contour list does not own its contours")
                                 : QStringLiteral("The contour list owns its contours"));
}

TContour* TOutlineContours::Add(std::unique_ptr<TContour> aContour) {
    CheckOwning(true);
    // Room is made while aContour still owns the object. If reserving throws, the contour is freed
    // by its pointer; after release nobody would free it.
    fItems.reserve(fItems.size() + 1);
    fItems.push_back(aContour.release());
    return fItems.back();
}

void TOutlineContours::Insert(int32_t aIndex, std::unique_ptr<TContour> aContour) {
    CheckOwning(true);
    // aIndex may equal Count, which appends.
    if (aIndex < 0 || aIndex > Count()) throw EArgumentOutOfRangeException("Argument out of range");
    fItems.reserve(fItems.size() + 1);
    fItems.insert(fItems.begin() + aIndex, aContour.release());
}

// The caller keeps ownership and has to keep the contour alive as long as the list refers to it.
TContour* TOutlineContours::AddReference(TContour* aContour) {
    CheckOwning(false);
    fItems.push_back(aContour);
    return aContour;
}

void TOutlineContours::Delete(int32_t aIndex) {
    TContour* contour = Items(aIndex);
    // The entry leaves the list before the object is freed, so the list never holds a dangling
    // pointer.
    fItems.erase(fItems.begin() + aIndex);
    if (fOwnsObjects) delete contour;
}

std::unique_ptr<TContour> TOutlineContours::Extract(int32_t aIndex) {
    CheckOwning(true);
    // Ownership passes to the returned pointer; the entry is then erased without a delete.
    std::unique_ptr<TContour> contour(Items(aIndex));
    fItems.erase(fItems.begin() + aIndex);
    return contour;
}

// Goes through Delete so that borrowed contours survive, and from the end so that no entries have
// to move.
void TOutlineContours::Clear() {
    while (!fItems.empty()) Delete(Count() - 1);
}

TContour* TOutlineContours::AddDuplicateFrom(const TContour& aSource) {
    // Adds an independent copy, so the list must own its contours; Add raises an error if it does
    // not.
    auto contour = std::make_unique<TContour>(aSource.BezierCurve());
    contour->Assign(aSource);
    return Add(std::move(contour));
}

void TOutlineContours::AddContours(const TOutlineContours& aOutlineContours) {
    // Count first: the source may be this list.
    const int32_t n = aOutlineContours.Count();
    // The source entry is looked up anew on every turn, so growth of the array does no harm when
    // the list is added to itself.
    for (int32_t i = 0; i < n; ++i) AddDuplicateFrom(*aOutlineContours.Items(i));
}

void TOutlineContours::Assign(const TOutlineContours& Source) {
    // Clear would otherwise delete the very contours that are to be copied.
    if (&Source == this) return;
    Clear();
    AddContours(Source);
}

void TOutlineContours::TransMatrix(const TCM& aTransformationMatrix) {
    for (auto& contour : fItems) contour->TransMatrix(aTransformationMatrix);
}

bool TOutlineContours::AllBezierCurves(TBezierCurve aValue) const {
    // True for an empty list as well.
    return std::all_of(fItems.begin(), fItems.end(), [&](const TContour* c) { return c->BezierCurve() == aValue; });
}

void TOutlineContours::SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance) {
    for (auto& contour : fItems) contour->SetBezierCurve(aBezierCurve, aTolerance);
}

bool TOutlineContours::RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                                             double TheMaximumRedundantOnCurvePointDistance,
                                             double TheMaximumRedundantOffCurvePointDistance) {
    bool changed = false;
    for (auto& contour : fItems)
        changed |= contour->RemoveRedundantPoints(AllowOnCurveDiagonals, AllowOffCurveDiagonals,
                                                  TheMaximumRedundantOnCurvePointDistance,
                                                  TheMaximumRedundantOffCurvePointDistance);
    return changed;
}

TDoubleRect TOutlineContours::CalculateGlyfBoundingBox(int32_t ContourIndex) const {
    return Items(ContourIndex)->CalculateFullBoundingBox();
}

TDoubleRect TOutlineContours::CalculateVisualBoundingBox(int32_t ContourIndex) const {
    return Items(ContourIndex)->CalculateVisualBoundingBox();
}

TDoubleRect TOutlineContours::VisualBoundingBoxSkewed(int32_t aIndex, const TSkewRecord& aSkewRecord) const {
    return Items(aIndex)->VisualBoundingBoxSkewed(aSkewRecord);
}

namespace {

// The union of the boxes of the chosen contours; (0, 0, 0, 0) when none is chosen.
template <typename Choose, typename Box>
TDoubleRect UnionOfBoxes(const TOutlineContours& list, int32_t first, int32_t count, Choose choose, Box box,
                         bool* any = nullptr) {
    TDoubleRect result{};
    bool found = false;
    for (int32_t i = first; i < first + count; ++i) {
        const TContour& contour = *list.Items(i);
        if (!choose(contour)) continue;
        const TDoubleRect b = box(contour);
        // The first chosen box is taken whole, so the zero start value does not widen the union.
        // The any flag lets a caller tell "none chosen" from a real box at the origin.
        result = found ? TIntersecting::MergeBoundingBoxes(result, b) : b;
        found = true;
    }
    if (any) *any = found;
    return result;
}

// Slants in X only, about the given centre. The angle is in radians: CalcShapeBoundings converts
// its degrees before they get here.
TSkewRecord SkewAbout(const TCoordinatePoint& aCentre, double aAngleX) {
    TSkewRecord skew{};
    skew.PerformPoint = aCentre;
    skew.AngleX = aAngleX;
    skew.AngleY = 0;
    return skew;
}

} // namespace

TDoubleRect TOutlineContours::CalculateContourGlyfBoundings() const {
    return UnionOfBoxes(
        *this, 0, Count(), [](const TContour&) { return true; },
        [](const TContour& c) { return c.CalculateFullBoundingBox(); });
}

TDoubleRect TOutlineContours::CalculateContourOnBoundings() const {
    return UnionOfBoxes(
        *this, 0, Count(), [](const TContour&) { return true; },
        [](const TContour& c) { return c.CalculateBoundingBoxOn(); });
}

TDoubleRect TOutlineContours::CalculateContourVisualBoundings() const {
    // Contours of a single point draw nothing and are left out.
    return UnionOfBoxes(
        *this, 0, Count(), [](const TContour& c) { return c.Count() > 1; },
        [](const TContour& c) { return c.CalculateVisualBoundingBox(); });
}

TDoubleRect TOutlineContours::CalculateContourRevSlantedBoundings(double aAngle) const {
    const TSkewRecord skew = SkewAbout({0, 0}, aAngle);
    return UnionOfBoxes(
        *this, 0, Count(), [](const TContour& c) { return c.Count() > 2; },
        [&](const TContour& c) { return c.VisualBoundingBoxSkewed(skew); });
}

TBoundingRects TOutlineContours::CalcBoundings(double aAngle) const {
    // The point box is added on top of the three shape boxes, so callers that do not need it can
    // use CalcShapeBoundings and save that pass.
    TBoundingRects rects = CalcShapeBoundings(aAngle);
    rects.BoundingBoxPoint = CalculateContourGlyfBoundings();
    return rects;
}

TBoundingRects TOutlineContours::CalcShapeBoundings(double aAngle) const {
    TBoundingRects rects;
    rects.BoundingBoxInk = CalculateContourVisualBoundings();
    rects.BoundingBoxOn = CalculateContourOnBoundings();
    // An angle of practically zero reuses the ink box. The two follow different rules: a contour
    // of two points counts for the ink box but not for the slanted one, which needs more than two.
    rects.BoundingBoxRevSlanted = SameValueE4(aAngle, 0) ? rects.BoundingBoxInk
                                                         : CalculateContourRevSlantedBoundings(aAngle * M_PI / 180);
    return rects;
}

bool TOutlineContours::VisualBoundingBoxRange(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount) const {
    // Index 0 with count 0 stands for the whole list. On an empty list the count stays 0 and the
    // next test returns false.
    if (aIndex == 0 && aCount == 0) aCount = Count();
    // The sum is formed in 64 bits, so a huge count cannot wrap round and pass.
    if (aIndex < 0 || aCount <= 0 || int64_t(aIndex) + aCount > Count()) return false;
    bool any = false;
    const TDoubleRect box = UnionOfBoxes(
        *this, aIndex, aCount, [](const TContour& c) { return c.Count() > 2; },
        [](const TContour& c) { return c.CalculateVisualBoundingBox(); }, &any);
    // aBoundingBox is written only on success; a range of contours with two points or fewer leaves
    // it alone.
    if (!any) return false;
    aBoundingBox = box;
    return true;
}

bool TOutlineContours::VisualBoundingBoxRangeSkewed(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount,
                                                    double aAngleX) const {
    TDoubleRect plain;
    // Checks the range as well as measuring it, so the code below can rely on valid bounds.
    if (!VisualBoundingBoxRange(plain, aIndex, aCount)) return false;
    if (aAngleX == 0) {
        aBoundingBox = plain;
        return true;
    }
    // Repeated because VisualBoundingBoxRange changes only its own copy of the count.
    if (aIndex == 0 && aCount == 0) aCount = Count();
    // Slanting about the middle of the upright box keeps the range in place.
    // CalculateContourRevSlantedBoundings slants about the origin instead, so the two boxes differ
    // in position.
    const TSkewRecord skew = SkewAbout({(plain.Left + plain.Right) / 2, (plain.Top + plain.Bottom) / 2}, aAngleX);
    aBoundingBox = UnionOfBoxes(
        *this, aIndex, aCount, [](const TContour& c) { return c.Count() > 2; },
        [&](const TContour& c) { return c.VisualBoundingBoxSkewed(skew); });
    return true;
}

QString TOutlineContours::ToPath(bool aSingleLine, const QString& aFill) const {
    QStringList parts;
    for (const auto& contour : fItems) {
        const QString path = contour->ToPath(aSingleLine);
        // A contour without segments yields no text and would otherwise leave a stray space
        // between its neighbours.
        if (!path.isEmpty()) parts << path;
    }
    // aFill is inserted as it stands, as complete attribute text such as fill="red"; nothing is
    // escaped here.
    QString element = QStringLiteral("<path d=\"") + parts.join(QLatin1Char(' ')) + QLatin1Char('"');
    if (aFill.isEmpty()) element += QStringLiteral(" />");
    else element += QLatin1Char(' ') + aFill + QStringLiteral("/>");
    return element;
}

double TOutlineContours::CalculateMinDistanceBetweenContours(int32_t aIndex) const {
    const TContour* contour = Items(aIndex);
    // -1 stays as the answer when there is no other contour or none that gives a distance.
    double best = -1;
    for (int32_t j = 0; j < Count(); ++j) {
        if (j == aIndex) continue;
        const double d = contour->DistanceBetweenContours(*Items(j));
        // A negative value means the pair could not be measured; as a plain number it would
        // wrongly win the minimum.
        if (d < 0) continue;
        if (best < 0 || d < best) best = d;
    }
    return best;
}

} // namespace vellumite
