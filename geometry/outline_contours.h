#pragma once
// The contour model of the outline engine: outline points with their working flags, the
// cyclic point list, the contour (`TContour`) with its segment view, stream forms and
// path text, the segment record and the walk-state objects (visitors) that segment-wise
// algorithms fill, and the contour list `TOutlineContours` of a whole outline.

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "fontdata/stream_helper.h"
#include "geometry/bezier_curves.h"
#include "platform/shared_array.h"
#include "geometry/contour_segment.h"
#include "geometry/coordinate_list.h"
#include "geometry/curve_intersections.h"
#include "geometry/selection_lists.h"
#include "platform/enumset.h"
#include "platform/exception.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

// Working marks of the contour algorithms; bit number = ordinal. Never stored in a stream.
enum class TTrueTypePointFlag : uint8_t {
    ttpfOriginal,         // present before an operation that inserts points
    ttpfPrevIsOff,        // on-curve point whose predecessor is off-curve
    ttpfNextIsOff,        // on-curve point whose successor is off-curve
    ttpfMarkForDeletion,  // to be removed by a later pass
    ttpfProcessed,        // handled by the current pass of a multi-pass edit
    ttpfVirtual,          // an implied point (midpoint of two off-curve points)
    ttpfExtendCorners,    // corner to be extended
    ttpIsSmooth,          // smooth on-curve point (selected-point transform)
    ttpfSelected,         // selected for editing
    ttpfG1,               // handle keeps the tangent direction
    ttpfC1,               // handle mirrors the opposite handle
    ttpfC1BS,             // both handles move and stay symmetric
    ttpfG1BS,             // both handles move and stay collinear
    ttpfAlign,            // realigned with its neighbours after a move
    ttpfCustom,           // bevel point of a thickness change
};
using enum TTrueTypePointFlag;
using TTrueTypePointFlags = TEnumSet<TTrueTypePointFlag, uint16_t>;

enum class TContourDirection : uint8_t { cdClockwise, cdCounterClockwise, cdUnknown, cdNotCalculated };
using enum TContourDirection;

enum class TContourDeletionState : uint8_t { cdsNone, cdsSome, cdsAll };
using enum TContourDeletionState;

enum class TVirtualPoint : uint8_t { vpFirst, vpLast };
using enum TVirtualPoint;
using TVirtualPoints = TEnumSet<TVirtualPoint, uint8_t>;

enum class TScanDirection : uint8_t { sdUndefined, sdHorizontal, sdUp, sdDown };
using enum TScanDirection;

struct TPointInfo {
    TCoordinatePoint Coordinate;
    bool OnCurve = false;
    bool IsSmooth = false;
};

// A point with a role: on the curve (segment end) or off it (control point). A plain
// value: contours keep their points by value in one contiguous array.
struct TAbstractPoint {
    TCoordinatePoint Coordinate;
    bool OnCurve = false;
};

// An outline point: position, role and working flags. A new point is at (0, 0),
// off-curve, without flags.
class TTrueTypePoint : public TAbstractPoint {
public:
    TTrueTypePoint() = default;
    TTrueTypePoint(const TCoordinatePoint& aCoordinate, bool aOnCurve, TTrueTypePointFlags aFlags = {})
        : TAbstractPoint{aCoordinate, aOnCurve}, Flags(aFlags) {}

    TTrueTypePointFlags Flags;

    void Assign(const TTrueTypePoint& aPoint);
    // Same role and both coordinates within 1e-7; flags are not compared.
    bool IsEqual(const TTrueTypePoint& aPoint) const {
        return OnCurve == aPoint.OnCurve && Coordinate.IsEqual(aPoint.Coordinate);
    }
    void MarkForDeletion() { Flags.Include(ttpfMarkForDeletion); }
    void MarkProcessed() { Flags.Include(ttpfProcessed); }
    void MarkVirtual() { Flags.Include(ttpfVirtual); }
    void MarkReal() { Flags.Exclude(ttpfVirtual); }
    bool IsVirtual() const { return Flags.Contains(ttpfVirtual); }
    // A TrueType component transformation; CompIs2By2 is accepted and ignored.
    void Transform(double CompOffsetX, double CompOffsetY, double Compxscale, double Compyscale,
                   double Compscale01, double Compscale10, bool CompIs2By2);
    void TransMatrix(const TCM& aTransformationMatrix);
    // Compact record, 17 bytes: X, Y as little-endian doubles, on-curve byte.
    void SaveToStream(TStream& StreamData) const;
    void LoadFromStream(TStream& StreamData);
    // Project record, 18 bytes: on-curve as big-endian uint16, X, Y as little-endian doubles.
    void SaveToProjectStream(TStream& StreamData) const;
    void LoadFromProjectStream(TStream& StreamData);
};

// The cyclic positions of a ring of points, for a ring class that has Count() and
// keeps its items in the vector fItems.
template <typename Ring>
class TRingPositions {
public:
    // Any integer mapped onto 0..Count-1 (-1 is the last point, Count the first);
    // -1 for an empty ring, whose points cannot be read.
    int32_t RealIndex(int32_t aIndex) const {
        const int32_t n = Self().Count();
        if (n <= 0) return -1;
        // Walks ask for a position at most one turn off; only the rest divides.
        if (aIndex >= 0) return aIndex < n ? aIndex : (aIndex - n < n ? aIndex - n : aIndex % n);
        return aIndex >= -n ? aIndex + n : static_cast<int32_t>((int64_t(n) + aIndex % n) % n);
    }
    int32_t PreviousIndex(int32_t aIndex) const { return RealIndex(aIndex - 1); }
    int32_t NextIndex(int32_t aIndex) const { return RealIndex(aIndex + 1); }
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Self().Count(); }
    // Makes the point at RealIndex(aIndex) the first, keeping the cyclic order; nothing
    // for aIndex <= 0 or an empty ring.
    void SetFirstPoint(int32_t aIndex) {
        auto& items = static_cast<Ring&>(*this).fItems;
        if (items.empty() || aIndex <= 0) return;
        std::rotate(items.begin(), items.begin() + aIndex % static_cast<int32_t>(items.size()), items.end());
    }

private:
    const Ring& Self() const { return static_cast<const Ring&>(*this); }
};

// A ring of point references of one curve kind, for point objects that several rings
// share (the working contours of the boolean operations). Plain item access is checked
// but not cyclic; RealIndex and the helpers built on it wrap in both directions. The
// list does not free its points; a subclass that owns them frees them in Notify.
template <typename T>
class TPointObjectList : public TRingPositions<TPointObjectList<T>> {
    friend class TRingPositions<TPointObjectList<T>>;

public:
    using TRingPositions<TPointObjectList<T>>::RealIndex;
    explicit TPointObjectList(TBezierCurve aBezierCurve = bcQuadraticTTF) : fBezierCurve(aBezierCurve) {}
    TPointObjectList(const TPointObjectList&) = delete;
    TPointObjectList& operator=(const TPointObjectList&) = delete;
    virtual ~TPointObjectList() = default;

    TBezierCurve BezierCurve() const { return fBezierCurve; }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raises EArgumentOutOfRangeException outside 0..Count-1.
    T* Items(int32_t aIndex) const {
        if (aIndex < 0 || aIndex >= Count()) RangeError();
        return fItems[aIndex];
    }
    T* operator[](int32_t aIndex) const { return Items(aIndex); }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }
    int32_t IndexOf(const T* aItem) const {
        for (int32_t i = 0; i < Count(); ++i)
            if (fItems[i] == aItem) return i;
        return -1;
    }
    int32_t Add(T* aItem) {
        fItems.push_back(aItem);
        Notify(aItem, TCollectionNotification::cnAdded);
        return Count() - 1;
    }
    void Insert(int32_t aIndex, T* aItem) {
        if (aIndex < 0 || aIndex > Count()) RangeError();
        fItems.insert(fItems.begin() + aIndex, aItem);
        Notify(aItem, TCollectionNotification::cnAdded);
    }
    // Removes the item at aIndex; an owning subclass frees it.
    void Delete(int32_t aIndex) {
        T* item = Items(aIndex);
        fItems.erase(fItems.begin() + aIndex);
        Notify(item, TCollectionNotification::cnRemoved);
    }
    // Takes the item out without freeing it; nullptr when it is not listed.
    T* Extract(T* aItem) {
        const int32_t i = IndexOf(aItem);
        return i < 0 ? nullptr : ExtractAt(i);
    }
    T* ExtractAt(int32_t aIndex) {
        T* item = Items(aIndex);
        fItems.erase(fItems.begin() + aIndex);
        Notify(item, TCollectionNotification::cnExtracted);
        return item;
    }
    void Clear() {
        while (!fItems.empty()) Delete(Count() - 1);
    }
    void Reverse() { std::reverse(fItems.begin(), fItems.end()); }
    void Move(int32_t aCurIndex, int32_t aNewIndex) {
        T* item = Items(aCurIndex);
        Items(aNewIndex);
        fItems.erase(fItems.begin() + aCurIndex);
        fItems.insert(fItems.begin() + aNewIndex, item);
    }
    void Exchange(int32_t aIndex1, int32_t aIndex2) { std::swap(fItems.at(Check(aIndex1)), fItems.at(Check(aIndex2))); }

    T* RealPoint(int32_t aIndex) const { return Items(this->RealIndex(aIndex)); }

protected:
    virtual void Notify(T* aItem, TCollectionNotification aAction) {}
    [[noreturn]] static void RangeError() { throw EArgumentOutOfRangeException("Argument out of range"); }
    int32_t Check(int32_t aIndex) const {
        if (aIndex < 0 || aIndex >= Count()) RangeError();
        return aIndex;
    }

    TBezierCurve fBezierCurve;
    std::vector<T*> fItems;
};

class TContour;

// A found inflection: the cubic segment starting at Index and the curve parameter T.
struct TInflectionItem {
    bool Found = false;
    int32_t Index = 0;
    double T = 0;
    void Init() { Found = false; }
};

// One segment of a contour, as a segment-wise walk hands it to its step (the shared
// segment record, with the flags of its end points). Points beyond the segment's kind
// read as (0, 0). An implied end carries exactly [ttpfVirtual].
struct TContourSegment : TRingSegment<TContourSegment, const TContour> {
    bool fIsFirst = false;  // the first segment delivered by the walk
    bool fIsLast = false;   // the segment ends at or past the end of the ring
    TTrueTypePointFlags FlagsFirst;
    TTrueTypePointFlags FlagsLast;

    bool FirstPointVirtual() const { return FlagsFirst.Contains(ttpfVirtual); }
    bool LastPointVirtual() const { return FlagsLast.Contains(ttpfVirtual); }
    // Within 0.001 of the first / last point.
    bool PointIsFirst(const TCoordinatePoint& aPoint) const;
    bool PointIsLast(const TCoordinatePoint& aPoint) const;
    bool PointIsFirstOrLast(const TCoordinatePoint& aPoint) const;
    // Direction (degrees) from the point close to the start back to the start; 0 when
    // undefined.
    double AngleAtStart() const;
    // Direction arriving at the end.
    double AngleAtEnd() const;
    // How the reader hands over the end points (nullptr for an implied end).
    void SetEnds(const TTrueTypePoint* aFirst, const TTrueTypePoint* aLast);
};

// A step of a segment walk: the segment, the walk state, and a flag that stops the walk.
using TContourGetSegmentProc = std::function<void(const TContourSegment& aSegment, void* aData, bool& Abort)>;

class TOutlineContours;
class TContourPairs;
class TIntegerList;

// What the editor's selected-point transform does and repairs; bit number = ordinal.
enum class TPointAction : uint8_t {
    paKeepG1,             // keep tangent continuity at smooth points next to a moved handle
    paKeepC1,             // keep symmetric handles symmetric
    paKeepOnInLine,       // keep on-curve points and handles on their tangent lines (cubic)
    paMoveForceG1,        // force collinear handles at the moved points
    paMoveForceC1,        // force symmetric handles at the moved points
    paSetForceG1,         // force tangent continuity at nearly straight points
    paForceAlign,         // align nearly horizontal or vertical points exactly
    paSetForceHarmonize,  // accepted; no effect here
    paSetForceRound,      // round the moved points to whole units
    paSet,                // the handles of a selected on-curve point get no repair flags
    paSetPosX,            // set X of the selected points
    paSetPosY,            // set Y of the selected points
    paSetOnCurve,         // make selected off-curve points on-curve
    paSetOffCurve,        // make selected on-curve points off-curve
};
using enum TPointAction;
using TPointActions = TEnumSet<TPointAction, uint16_t>;

// Result of comparing two contours: point i of the first matches point StartIndex + i
// (SameDirection) or StartIndex - i of the second; a lower Score is a better match.
struct TComparedContours {
    bool Valid = true;
    bool SameDirection = true;
    int32_t StartIndex = 0;
    double Score = 0;
    void Init() { *this = TComparedContours{}; }
    // Sum of the distances of matched points, each relative to its contour's reference
    // point; -1 when the first contour is empty or the counts differ.
    double DistanceSum(const TContour& aContour1, const TContour& aContour2, const TCoordinatePoint& aReference1,
                       const TCoordinatePoint& aReference2) const;
};

// One contour: a ring of outline points, held by value in one array, read as quadratic
// (TrueType) or cubic (CFF) curves, open or closed. A new contour is empty and closed.
// Plain item access is checked but not cyclic; RealIndex and the helpers built on it wrap
// in both directions. A reference to a point holds until the next insertion or deletion.
class TContour : public TRingPositions<TContour> {
    friend class TRingPositions<TContour>;

public:
    explicit TContour(TBezierCurve aBezierCurve = bcQuadraticTTF) : fBezierCurve(aBezierCurve) {}
    TContour(const TContour&) = delete;
    TContour& operator=(const TContour&) = delete;
    virtual ~TContour() = default;

    // Advice of the extended compatibility check of the contour list.
    int32_t RecommendedStartPoint = 0;
    bool RecommendedChangeDirection = false;
    bool RecommendedSwap = false;

    // --- the points ---
    TBezierCurve BezierCurve() const { return fBezierCurve; }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raise EArgumentOutOfRangeException outside 0..Count-1.
    TTrueTypePoint& Items(int32_t aIndex) { return fItems[Check(aIndex)]; }
    const TTrueTypePoint& Items(int32_t aIndex) const { return fItems[Check(aIndex)]; }
    TTrueTypePoint& operator[](int32_t aIndex) { return Items(aIndex); }
    const TTrueTypePoint& operator[](int32_t aIndex) const { return Items(aIndex); }
    TTrueTypePoint& First() { return Items(0); }
    const TTrueTypePoint& First() const { return Items(0); }
    TTrueTypePoint& Last() { return Items(Count() - 1); }
    const TTrueTypePoint& Last() const { return Items(Count() - 1); }
    const TSharedArray<TTrueTypePoint>& Points() const { return fItems; }
    TTrueTypePoint* begin() { return fItems.begin(); }
    TTrueTypePoint* end() { return fItems.end(); }
    const TTrueTypePoint* begin() const { return fItems.begin(); }
    const TTrueTypePoint* end() const { return fItems.end(); }
    void Reserve(int32_t aCount) { fItems.reserve(aCount > 0 ? size_t(aCount) : 0); }
    // Appends a copy; returns its position.
    int32_t Add(const TTrueTypePoint& aPoint) {
        fItems.push_back(aPoint);
        return Count() - 1;
    }
    void Insert(int32_t aIndex, const TTrueTypePoint& aPoint) {
        if (aIndex < 0 || aIndex > Count()) RangeError();
        fItems.insert(fItems.begin() + aIndex, aPoint);
    }
    void Delete(int32_t aIndex) { fItems.erase(fItems.begin() + Check(aIndex)); }
    // Deletes the points at the positions (each once), all counted before the first
    // deletion.
    void DeleteIndexes(std::vector<int32_t> aIndexes);
    // Takes the point at aIndex out of the ring.
    TTrueTypePoint ExtractAt(int32_t aIndex) {
        const TTrueTypePoint point = Items(aIndex);
        fItems.erase(fItems.begin() + aIndex);
        return point;
    }
    void Clear() { fItems.clear(); }
    void Reverse() { std::reverse(fItems.begin(), fItems.end()); }
    void Move(int32_t aCurIndex, int32_t aNewIndex) {
        const TTrueTypePoint point = Items(aCurIndex);
        Check(aNewIndex);
        fItems.erase(fItems.begin() + aCurIndex);
        fItems.insert(fItems.begin() + aNewIndex, point);
    }
    void Exchange(int32_t aIndex1, int32_t aIndex2) { std::swap(fItems[Check(aIndex1)], fItems[Check(aIndex2)]); }
    TTrueTypePoint& RealPoint(int32_t aIndex) { return Items(RealIndex(aIndex)); }
    const TTrueTypePoint& RealPoint(int32_t aIndex) const { return Items(RealIndex(aIndex)); }

    bool Closed() const { return fClosed; }
    void SetClosed(bool Value) { fClosed = Value; }
    // Converts the contour to the other curve kind when it has another (cubic from
    // quadratic exactly, quadratic from cubic within aTolerance); the point order is
    // reversed, so the direction flips with the kind.
    void SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance);
    void ToggleOpenContour() { fClosed = !fClosed; }
    TContourDirection ContourDirectionTmp() const { return fContourDirectionTmp; }

    // --- creating and moving points ---
    TTrueTypePoint& AddCopy(const TTrueTypePoint& Value);
    // PointB, PointC off-curve and PointD on-curve (the start is already in the contour).
    void AddCubic(const TBezierCubic& aCubic);
    // PointA on-curve, PointB and PointC off-curve (the end comes with the next curve).
    void AddCubicABC(const TBezierCubic& aCubic);
    // Moves every point of aContour to the end of this one; aContour is left empty.
    void AddFromContour(TContour& aContour);
    // The adding and inserting calls return the new point, valid until the next change.
    TTrueTypePoint& AddNewCoordinatePoint(const TCoordinatePoint& aPoint, bool OnCurve,
                                          TTrueTypePointFlags aFlags = {});
    TTrueTypePoint& AddNewPoint(int32_t X, int32_t Y, bool OnCurve);
    TTrueTypePoint& AddNewPointDouble(double X, double Y, bool OnCurve);
    TTrueTypePoint& InsertNewCoordinatePoint(int32_t Index, const TCoordinatePoint& aPoint, bool OnCurve);
    // Insert next to the point at aCurrentIndex (0..Count-1).
    TTrueTypePoint& InsertNewCoordinatePointAfter(int32_t aCurrentIndex, const TCoordinatePoint& aPoint,
                                                  bool OnCurve);
    TTrueTypePoint& InsertNewCoordinatePointBefore(int32_t aCurrentIndex, const TCoordinatePoint& aPoint,
                                                   bool OnCurve);
    TTrueTypePoint& InsertNewOnCurveCoordinatePoint(int32_t Index, const TCoordinatePoint& aPoint);
    TTrueTypePoint& InsertNewPointDouble(int32_t Index, double X, double Y, bool OnCurve);
    // Deep copy: curve kind, closed flag and copies of all points.
    void Assign(const TContour& Source);
    // The same, the points shared with aSource until either contour changes them (the
    // first non-const access to the points copies them). A reference to a point of
    // aSource taken before must not be written through afterwards.
    void ShareFrom(const TContour& aSource);
    bool SharesPointsWith(const TContour& aOther) const { return fItems.SharesWith(aOther.fItems); }
    void MovePoints(double DiffX, double DiffY);
    // Moves the points aStart .. aEnd - 1 (wrapping when aEnd < aStart) to aContour.
    void MoveRangeTo(TContour& aContour, int32_t aStart, int32_t aEnd);
    void TransMatrix(const TCM& aTransformationMatrix);
    void TransMatrixComplete(const TCM& aTransformationMatrix) { TransMatrix(aTransformationMatrix); }
    // Replaces the points by a circle or ellipse about (aCX, aCY) with radii aRX, aRY.
    void AsEllipse(double aCX, double aCY, double aRX, double aRY);
    void TestJoinCubic() {}

    // --- navigation ---
    int32_t NumberOfPointsInRange(int32_t aIndex1, int32_t aIndex2) const;
    TTrueTypePoint& PointAfter(int32_t aIndex) { return Items(PointAfterIndex(aIndex)); }
    const TTrueTypePoint& PointAfter(int32_t aIndex) const { return Items(PointAfterIndex(aIndex)); }
    TTrueTypePoint& PointBefore(int32_t aIndex) { return Items(PointBeforeIndex(aIndex)); }
    const TTrueTypePoint& PointBefore(int32_t aIndex) const { return Items(PointBeforeIndex(aIndex)); }
    TTrueTypePoint& PointNear(int32_t aIndex, int32_t aOffset) { return Items(PointNearIndex(aIndex, aOffset)); }
    const TTrueTypePoint& PointNear(int32_t aIndex, int32_t aOffset) const {
        return Items(PointNearIndex(aIndex, aOffset));
    }
    bool NextNotMarkedForDeletion(int32_t aIndexCur, int32_t& aIndex) const;
    bool PreviousNotMarkedForDeletion(int32_t aIndexCur, int32_t& aIndex) const;

    // --- point-level edits and clean-ups ---
    void ChangeDirection();
    void PerformSingleStroke();
    void PerformDoubleStroke();
    void InitFlags();
    void MarkAllOrg();
    void DeleteByFlag(TTrueTypePointFlag aFlag);
    void DeleteLastPointIfEqualToFirst();
    void DeleteVirtualsEx();
    void InsertVirtuals();
    void DeleteRedundantOnBetweenOffs();
    void RemoveCloseOnOffOn();
    TContourDeletionState ContourDeletionState() const;
    TPointInfo GetPointInfo(int32_t aIndex) const;
    bool GetPointNotInList(const TCoordinateList& aPoints, TCoordinatePoint& aPoint) const;
    bool CoordinateExists(const TCoordinatePoint& TheCoordinate, bool OnCurveOnly) const;

    // --- redundant points ---
    bool CheckRedundantPoints(int32_t TheContourIndex, TPointSelection* aRedundantPoints,
                              TPointSelection* aSuspiciousPoints, bool AllowOnCurveDiagonals,
                              bool AllowOffCurveDiagonals, double TheMaximumRedundantOnCurvePointDistance,
                              double TheMaximumRedundantOffCurvePointDistance) const;
    bool DeleteRedundantPoints(double aMaximumRedundantOnCurvePointDistance,
                               double aMaximumRedundantOffCurvePointDistance);
    bool RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                               double TheMaximumRedundantOnCurvePointDistance,
                               double TheMaximumRedundantOffCurvePointDistance);
    // Off-curve points of a quadratic contour stacked on a neighbour (same rounded place)
    // next to another off-curve point, reported as (aElementIndex, point index).
    void CheckDuplicateKnots(int32_t aElementIndex, TPointSelection& aDuplicateKnots) const;
    // Makes the implied points of such stacks explicit; true when anything changed.
    bool FixDuplicateKnots();
    // Two on-curve points that are not neighbours at one rounded place: the contour
    // touches itself there. The places go to TheIntersectingPoints when given.
    bool EqualCoordinates(TCoordinateList* TheIntersectingPoints) const;

    // --- segments ---
    // The segment that starts at point aIndex (cyclic); aIndex advances past it. The
    // contour must not be empty.
    TContourSegment GetSegment(int32_t& aIndex) const;
    // A negative aIndex counts from the end.
    TContourSegment GetSegmentAtIndex(int32_t aIndex) const;
    // Walks the segments starting at aFirstIndex .. aLastIndex, skipping undefined ones;
    // an open contour never reports its closing segment.
    template <typename Step>
    void IterateSegmentsRange(int32_t aFirstIndex, int32_t aLastIndex, Step&& aStep) const;
    template <typename Step>
    void IterateSegments(Step&& aStep) const {
        IterateSegmentsRange(0, Count() - 1, std::forward<Step>(aStep));
    }
    void IterateSegmentsRange(int32_t aFirstIndex, int32_t aLastIndex, const TContourGetSegmentProc& aCallback,
                              void* Data) const;
    void IterateSegments(const TContourGetSegmentProc& aCallback, void* Data) const {
        IterateSegmentsRange(0, Count() - 1, aCallback, Data);
    }

    // --- measurement ---
    TDoubleRect CalculateFullBoundingBox() const;
    TDoubleRect CalculateBoundingBoxOn() const;
    TDoubleRect CalculateVisualBoundingBox() const;
    TDoubleRect VisualBoundingBoxSkewed(const TSkewRecord& aSkewRecord) const;
    TCoordinatePoint CalcCenter() const;
    // Sum of the segment lengths (curves by their measured arc length).
    double CalcContourLength() const;
    // The total turning angle in degrees (about +360 clockwise). Deletes redundant points
    // first, so it is run on copies.
    double CalcContourAngleInternal();
    // The angle of the outline at an on-curve point: 180 where it runs straight through.
    double AngleAtIndex(int32_t aIndex) const;
    bool AlmostHorizontalOrVerticalAtIndex(int32_t aIndex) const;
    TInflectionItem FindFirstInflection() const;
    // Splits the cubic segment at the item's parameter, inserting the on-curve point there.
    void SplitCubicCurve(const TInflectionItem& aInflectionItem);
    // Points that differ from their predecessor (at least 1 for a non-empty contour).
    int32_t DiverseCount() const;
    // Some rounded coordinate lies outside -32768..32767.
    bool OutOfBounds() const;
    // Smallest distance between the two outlines flattened into polygons; -1 unless
    // each flattens into exactly one polygon.
    double DistanceBetweenContours(const TContour& TheContour) const;
    // Finds the interior extremes of the curve segments (all with Local, else those
    // outside TheVisualGlyphBoundingBox) that have no on-curve point; with PerformMethod
    // inserts on-curve points there. The found points go to TheIntersectingPoints.
    bool InsertOnCurveExtremePoints(bool PerformMethod, TCoordinateList* TheIntersectingPoints, bool Local,
                                    bool aRound, const TDoubleRect& TheVisualGlyphBoundingBox);

    // --- crossings, inside tests, equality ---
    // True when the outlines cross; crossings and touching points are collected in the
    // lists that are given. Stops at the first crossing unless aFindAllIntersections.
    bool OverlapsWithContourInternaly(const TContour& aContour, bool aFindAllIntersections,
                                      TCoordinateList* aIntersectingPoints, TCoordinateList* aTouchingPoints) const;
    bool SelfIntersecting(TCoordinateList* aIntersectingPoints) const;
    // Even-odd inside test with a horizontal ray; the outline itself does not count.
    bool PointInContourInternally(const TCoordinatePoint& aPoint, double aMargin) const;
    // Inside, or on the outline within aMargin.
    bool PointInContour(const TCoordinatePoint& aPoint, double aMargin) const;
    // Same kind and the same rounded points from some start point, in either direction.
    bool Equals(const TContour& OtherContour) const;
    // Same point count and the same on-curve role at every index.
    bool CompatibleNodes(const TContour& aContour) const;
    // Same curve kind.
    bool CompatibleFlavour(const TContour& aContour) const { return fBezierCurve == aContour.BezierCurve(); }
    // Fewer than one edge in six turned by about a right angle against aContour's edge.
    bool CompatibleAngles(const TContour& aContour) const;
    // The start point and direction of aContour that fit this contour best.
    TComparedContours CompareEx(const TContour& aContour) const;

    // --- normalisation ---
    // Quadratic: every implied on-curve point inserted, flagged for deletion and virtual.
    void FixOffOff();
    // Cubic: a lone control is doubled, three off-curve points in a row get an on-curve one.
    void ForceValidCurve();
    // Every straight segment gets controls on its line (cubic ones flagged virtual).
    void AddOffCurvesBetweenOnCurves();
    // An off-curve first point gives way to point 1 or 2 when that is on-curve.
    void StartWithON();
    // The on-curve point with the lowest rounded Y (then the largest rounded X) first.
    void StartWithOnAtBottomLeft();
    void RoundCoordinates();
    // Extends the corners of the points flagged ttpfExtendCorners past the corner point.
    void ExtendCorners();

    // Reduces the points by curve refitting within aTolerance (2 or more points).
    void OptimizeContour(double aTolerance, bool aForceOnCurveExtremePoints);

    // --- deleting marked points ---
    // Cubic: also marks the handles left without purpose by the points to delete.
    void DeleteSelectedPointsPrepare();
    // Deletes the points marked for deletion; with aSmart the curves around them are
    // first refitted within aMargin. Lone cubic handles get a retracted partner.
    void DeleteSelectedPointsPerform(bool aSmart, double aMargin);

    // --- transformation and conversion ---
    // Marks the repair flags around the selection (nothing below 3 points).
    void TransformSelectedPointsPrepare(TPointActions aActions);
    // Moves (or sets) the selected points and repairs their neighbours per the flags.
    void TransformSelectedPointsPerform(double aOffsetX, double aOffsetY, TPointActions aActions);
    // Records per segment the quadratic pieces needed, as the maximum over all calls
    // (one shared list for the corresponding contour of every master).
    void CompatConvertToQuadraticInit(TIntegerList& aMaxSegments, double aTolerance);
    // Converts to quadratic with exactly the recorded pieces per segment.
    void CompatConvertToQuadraticApply(TIntegerList& aMaxSegments, double aTolerance);
    // Offsets the outline by SizeX horizontally and SizeY vertically along the edge
    // normals, repairing the corners (bevel or cut).
    void ChangeThickness(int32_t SizeX, int32_t SizeY);

    // --- direction and nesting ---
    // By the turning sum of a copy with its extremes inserted: cdClockwise at +180 and
    // more, cdCounterClockwise at -180 and less, else cdUnknown.
    TContourDirection ContourDirection() const;
    // The direction of the contour untangled into simple loops: cdNotCalculated unless it
    // is one loop that turns by more than 30 degrees.
    TContourDirection ContourDirectionSure() const;
    // Runs the way outer contours of its curve kind run: clockwise in quadratic outlines,
    // counter-clockwise in cubic ones.
    bool CommonDirection() const;
    // Stores ContourDirection in ContourDirectionTmp.
    void UpdateDirection();
    // Lies inside aContour without crossing it.
    bool InContour(const TContour& aContour) const;
    // Full bounding box narrower and lower than 0.1.
    bool IsTiny() const;
    // Clockwise for a non-negative turning sum of a copy with its extremes, else
    // counter-clockwise.
    TContourDirection TryGetContourDirection() const;

    // --- point on outline, segment split and drag ---
    bool PointOnOutline(const TCoordinatePoint& aPoint, double aMargin) const;
    // Inserts an on-curve point where the outline passes within aMargin of aPos.
    bool SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin, int32_t& aPointIndex);
    // Reshapes the segment hit at aPosStart so that it passes through aPosEnd.
    bool PerformSegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd, double aMargin);
    // Splits the quadratic of points 0..2 (on, off, on) at TheT, 0.001 <= TheT <= 0.999.
    void AddPoint(double TheT);

    // --- streams and text ---
    void SaveToProjectStream(TStream& StreamData) const;
    void LoadFromProjectStream(TStream& StreamData, int32_t aVersion);
    // Raises EWriteError for more than 65535 points, which the count field cannot hold.
    void SaveToStream(TStream& StreamData) const;
    void LoadFromStream(TStream& StreamData);
    // SVG path data: "M" to the start, then relative "l", "q", "c" with whole numbers.
    QString ToPath(bool aSingleLine) const;

private:
    [[noreturn]] static void RangeError() { throw EArgumentOutOfRangeException("Argument out of range"); }
    int32_t Check(int32_t aIndex) const {
        if (aIndex < 0 || aIndex >= Count()) RangeError();
        return aIndex;
    }
    TTrueTypePoint& InsertPoint(int32_t Index, const TCoordinatePoint& aPoint, bool OnCurve);
    int32_t PointAfterIndex(int32_t aIndex) const { return aIndex + 1 >= Count() ? 0 : aIndex + 1; }
    int32_t PointBeforeIndex(int32_t aIndex) const { return aIndex - 1 < 0 ? Count() - 1 : aIndex - 1; }
    // Raises EArgumentOutOfRangeException for an empty contour.
    int32_t PointNearIndex(int32_t aIndex, int32_t aOffset) const;
    // Steps from aIndexCur by aStep past points marked for deletion; false when the walk
    // comes back to aIndexCur.
    bool WalkNotMarkedForDeletion(int32_t aIndexCur, int32_t aStep, int32_t& aIndex) const;
    void ReadPoints(TStream& StreamData, int64_t aCount, int64_t aRecordSize, bool aProject);

    TBezierCurve fBezierCurve;
    TSharedArray<TTrueTypePoint> fItems;
    bool fClosed = true;
    TContourDirection fContourDirectionTmp = cdClockwise;
};

// Point-triple helpers of the contour operations.
// A mirrored through B.
TCoordinatePoint ReflectPoint(const TCoordinatePoint& A, const TCoordinatePoint& B);
// The point beyond B on the line from C through B at distance |AB| from B; A itself
// when |AB| or |BC| is at most 0.5.
TCoordinatePoint CollinearCounterpart(const TCoordinatePoint& A, const TCoordinatePoint& B,
                                      const TCoordinatePoint& C);
// 0 corner, 1 collinear handles, 2 symmetric handles.
int32_t PointSmoothness(const TCoordinatePoint& A, const TCoordinatePoint& B, const TCoordinatePoint& C);

// --- records of the unit ---

// A single quadratic (control Control) that replaces the two quadratics P0, P1, P2 and
// P2, P3, P4; Error is its distance from them.
struct TJoinedQuadratic {
    bool Valid = false;
    double Error = 0;
    TCoordinatePoint Control;
};

// A single cubic (controls Control1, Control2) that replaces P0..P3 and P3..P6.
struct TJoinedCubic {
    bool Valid = false;
    double Error = 0;
    TCoordinatePoint Control1;
    TCoordinatePoint Control2;
};

// The control implied by both curves for one quadratic split at P2, without error check.
TJoinedQuadratic EstimateJoinedQuadratic(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                         const TCoordinatePoint& P2, const TCoordinatePoint& P3,
                                         const TCoordinatePoint& P4);
// The same with a shape check and an error measure; with aFallback the tangent
// construction is tried when it fails.
TJoinedQuadratic JoinQuadratics(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                                const TCoordinatePoint& P3, const TCoordinatePoint& P4, bool aFallback);
// The control at the crossing of the outer tangents.
TJoinedQuadratic JoinQuadraticsByTangents(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                          const TCoordinatePoint& P2, const TCoordinatePoint& P3,
                                          const TCoordinatePoint& P4);
// Searches the handle lengths of one cubic replacing the two; valid when its error is
// below aMargin.
TJoinedCubic JoinBezierCubics(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                              const TCoordinatePoint& P3, const TCoordinatePoint& P4, const TCoordinatePoint& P5,
                              const TCoordinatePoint& P6, bool aAllowExtremes, double aMargin);
// Evaluates the candidate (P0, K1, K2, P6) and returns the better of it and aBest.
TJoinedCubic GetJoinBezierCubicErrorInfo(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                         const TCoordinatePoint& P2, const TCoordinatePoint& P3,
                                         const TCoordinatePoint& P4, const TCoordinatePoint& P5,
                                         const TCoordinatePoint& P6, const TCoordinatePoint& K1,
                                         const TCoordinatePoint& K2, bool aAllowExtremes, double aMargin,
                                         const TJoinedCubic& aBest);


// --- walk state objects of the segment-wise algorithms ---

class TContourIterationPath {
public:
    QString Path;
    bool RoundFloats = false;
    bool Closed = false;
    TSegmentType PreviousSegmentType = stUndefined;
};

class TContourIterationBounding {
public:
    TDoubleRect BoundingBox{};
    int32_t SegmentCount = 0;
};

class TContourIterationBoundingSkewed {
public:
    explicit TContourIterationBoundingSkewed(const TSkewRecord& aSkewRecord) : fMatrix(aSkewRecord.Matrix()) {}
    TCM fMatrix;
    TDoubleRect BoundingBox{};
    int32_t SegmentCount = 0;
};

class TContourFixCorners {
public:
    TContour* Contour = nullptr;
    int32_t SkipCount = 0;
};

class TContourIterationCheckRedundantPointsCubic {
public:
    int32_t ContourIndex = 0;
    bool ValidCheckLine = false;
    TLineDouble CheckLine{};
    TCoordinatePoint CheckPoint;
    TPointSelection* SuspiciousPoints = nullptr;  // not owned, may be absent
    bool PointsRounded = false;
    bool AllowOnCurveDiagonals = false;
    bool AllowOffCurveDiagonals = false;
    double TheMaximumRedundantOnCurvePointDistance = 0;
    double TheMaximumRedundantOffCurvePointDistance = 0;
    int32_t SuspiciousPointCount = 0;

    void SetSuspiciousPoint(int32_t aIndex);
};

class TContourIterationPointInContour {
public:
    TCoordinatePoint Point;
    TLineDouble VertLineDouble{};
    int32_t LeftCount = 0;
    int32_t RightCount = 0;
    TCoordinateList* TheIntersectingPoints = nullptr;
    bool Local = false;
    TDoubleRect TheVisualGlyphBoundingBox{};
    bool aPointsRounded = false;
    int32_t ExtremesCount = 0;
};

// Walk state of the crossing test of two contours.
class TContourIterationIntersecting {
public:
    TCoordinateList* TheIntersectingPoints = nullptr;  // not owned, may be absent
    TCoordinateList* TouchingPoints = nullptr;         // not owned, may be absent
    bool FindAllIntersections = false;
    TContourSegment Segment;
    const TContour* Contour = nullptr;
    bool Intersecting = false;
    bool SimilarCurve = false;

    void Init() {
        Intersecting = false;
        SimilarCurve = false;
    }
    // Decides whether the two segments cross or only touch at aCrossPoint.
    void ProcessMatch(const TCoordinatePoint& aCrossPoint, const TContourSegment& aSegment1,
                      const TContourSegment& aSegment2);
};

class TContourIterationPointOnOutline {
public:
    TCoordinatePoint Point;
    TCoordinatePoint PointEnd;
    double Margin = 0;
    bool OnlyHorizontalOrVertical = false;
    bool Found = false;
    bool Process = false;
    bool ProcessMove = false;
    int32_t PointIndex = 0;
};

class TContourIterationContourDirection {
public:
    double ContourAngle = 0;
    double PreviousAngle = 0;
    TContourDirection ContourDirection = cdNotCalculated;
    bool FirstAngle = true;
    bool LastAngle = false;
    bool Done = false;

    void Init();
    // Adds the turn from the previous direction; reversals of about 180 degrees are ignored.
    void AddAngle(double aAngle);
    void AddAngleComplete(double aAngle) { ContourAngle += aAngle; }
};

class TContourIterationContourLength {
public:
    double ContourLength = 0;
};

class TContourIterationNextVerticalMovement {
public:
    TScanDirection ScanDirection = sdUndefined;
};

// Base of the walk states that build a new contour, which they own.
class TContourIterationContourBase {
public:
    explicit TContourIterationContourBase(TBezierCurve aBezierCurve)
        : Contour(std::make_unique<TContour>(aBezierCurve)) {}
    virtual ~TContourIterationContourBase() = default;
    std::unique_ptr<TContour> Contour;
};

class TContourIterationExtremes : public TContourIterationContourBase {
public:
    using TContourIterationContourBase::TContourIterationContourBase;
    bool PerformMethod = false;
    TCoordinateList* ExtremePoints = nullptr;  // not owned, may be absent
    bool Local = false;
    bool Round = false;
    TDoubleRect BoundingBox{};
    int32_t ExtremesCount = 0;

    void AddToExtremeList(const TCoordinatePoint& aPoint);
    void PerformAddToContour(const TCoordinatePoint& aPoint, bool OnCurve);
};

class TContourIterationFirstInflection {
public:
    TInflectionItem Inflection;
};

class TContourIterationConvertBezier : public TContourIterationContourBase {
public:
    using TContourIterationContourBase::TContourIterationContourBase;
    double Tolerance = 0;
};

// First pass of the compatible cubic-to-quadratic conversion: pieces needed per segment.
class TContourIterationCompatConvertInit {
public:
    double Tolerance = 0;
    TIntegerList* MaxSegments = nullptr;  // not owned
    int32_t Index = 0;
};

// Second pass: converts with the recorded piece counts.
class TContourIterationCompatConvertApply : public TContourIterationConvertBezier {
public:
    using TContourIterationConvertBezier::TContourIterationConvertBezier;
    TIntegerList* MaxSegments = nullptr;  // not owned
    int32_t Index = 0;
};

// --- the contour list ---

// The four boxes of an outline.
struct TBoundingRects {
    TDoubleRect BoundingBoxPoint{};       // all points (the glyf box)
    TDoubleRect BoundingBoxInk{};         // the drawn curves
    TDoubleRect BoundingBoxOn{};          // on-curve points only
    TDoubleRect BoundingBoxRevSlanted{};  // ink box skewed back by the italic angle
    void Init() { *this = TBoundingRects{}; }
};

// The list of the contours of one outline. A list made with the default constructor owns
// its contours and frees them when they are deleted or the list is freed; a list made with
// aOwnsObjects false only refers to contours that live elsewhere.
class TOutlineContours {
public:
    explicit TOutlineContours(bool aOwnsObjects = true) : fOwnsObjects(aOwnsObjects) {}
    TOutlineContours(const TOutlineContours&) = delete;
    TOutlineContours& operator=(const TOutlineContours&) = delete;
    virtual ~TOutlineContours() { Clear(); }

    bool OwnsObjects() const { return fOwnsObjects; }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raise EArgumentOutOfRangeException for a bad position.
    TContour* Items(int32_t aIndex) const;
    TContour* operator[](int32_t aIndex) const { return Items(aIndex); }
    // An owning list takes the contour over; a referring list raises EListError.
    TContour* Add(std::unique_ptr<TContour> aContour);
    void Insert(int32_t aIndex, std::unique_ptr<TContour> aContour);
    // A referring list refers to the contour; an owning list raises EListError.
    TContour* AddReference(TContour* aContour);
    // Room for aCount contours in all, made at once.
    void Reserve(int32_t aCount) { fItems.reserve(static_cast<size_t>(aCount)); }
    // Removes the contour at aIndex, freeing it when the list owns it.
    void Delete(int32_t aIndex);
    // Hands the contour at aIndex to the caller; a referring list raises EListError.
    std::unique_ptr<TContour> Extract(int32_t aIndex);
    void Clear();

    TContour* AddDuplicateFrom(const TContour& aSource);
    void AddContours(const TOutlineContours& aOutlineContours);
    void Assign(const TOutlineContours& Source);
    void TransMatrix(const TCM& aTransformationMatrix);
    bool AllBezierCurves(TBezierCurve aValue) const;
    // Converts every contour of another curve kind.
    void SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance);
    bool RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                               double TheMaximumRedundantOnCurvePointDistance,
                               double TheMaximumRedundantOffCurvePointDistance);

    TDoubleRect CalculateGlyfBoundingBox(int32_t ContourIndex) const;
    TDoubleRect CalculateVisualBoundingBox(int32_t ContourIndex) const;
    TDoubleRect VisualBoundingBoxSkewed(int32_t aIndex, const TSkewRecord& aSkewRecord) const;
    TDoubleRect CalculateContourGlyfBoundings() const;
    TDoubleRect CalculateContourOnBoundings() const;
    TDoubleRect CalculateContourVisualBoundings() const;
    TDoubleRect CalculateContourRevSlantedBoundings(double aAngle) const;  // radians
    TBoundingRects CalcBoundings(double aAngle) const;                     // degrees
    // The ink, on-curve and reverse-slanted boxes of CalcBoundings; the point box left empty.
    TBoundingRects CalcShapeBoundings(double aAngle) const;                // degrees
    bool VisualBoundingBoxRange(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount) const;
    bool VisualBoundingBoxRangeSkewed(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount,
                                      double aAngleX) const;

    // The same glyph in another master: the empty set means compatible.
    TInterpolationIssues Compatible(const TOutlineContours& aOutlineContours) const;
    // The same glyph in another master (at least as many contours): leaves start-point,
    // direction and swap advice in this list's contours and reports the weightiest kind.
    TInterpolationIssuesExtended CompatibleExtended(const TOutlineContours& aOutlineContours);
    // The containment and crossing relation of the contours; the positions of every two
    // crossing contours go to aSelection when given.
    void FindContourPairs(TContourPairs& aPairs, TContourSelection* aSelection) const;
    // Reorders the contours for SVG output: containing contours and holes before the
    // contours they contain or cross.
    void OrderBySVG();
    // One SVG path element for all contours.
    QString ToPath(bool aSingleLine, const QString& aFill) const;
    double CalculateMinDistanceBetweenContours(int32_t aIndex) const;

private:
    void CheckOwning(bool aOwning) const;

    std::vector<TContour*> fItems;  // owned exactly when fOwnsObjects
    // Last: an owner may keep a flag of its own in the tail after it.
    bool fOwnsObjects;
};

// --- template definitions ---

template <typename Step>
void TContour::IterateSegmentsRange(int32_t aFirstIndex, int32_t aLastIndex, Step&& aStep) const {
    const int32_t count = Count();
    if (aFirstIndex >= count || aLastIndex < aFirstIndex) return;
    bool abort = false;
    int32_t index = aFirstIndex;
    bool first = aFirstIndex == 0;
    while (index <= aLastIndex && !abort) {
        TContourSegment segment = GetSegment(index);
        if (segment.SegmentType == stUndefined) continue;
        segment.fIsFirst = first;
        segment.fIsLast = index >= count;
        if (index < count || fClosed) aStep(static_cast<const TContourSegment&>(segment), abort);
        first = false;
    }
}

} // namespace vellumite
