#pragma once
// The boolean-operation engine of the outline code: union, intersection and exclusion of
// the closed contours of one outline, overlap removal, and cutting contours along a
// line. The engine works on its own working copies: points that know their coincident
// points on other contours (connections), contours that share point objects, and lists
// that share contour objects. An arena per operation (TMSIArena) owns every working point
// and every working contour it makes; contours and lists only refer to them, and all of
// them go together when the operation ends.
//
// Every operation runs on the calling thread under a time budget in milliseconds (0 and
// anything above 4999 mean 5000). The budget is read from the injectable tick counter of
// the platform (SetTickSource), so tests can drive it.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "geometry/outline_contours.h"

namespace vellumite {

class TContourMSI;
class TContourMSIList;
class TMSIArena;
class TTrueTypePointMSI;

// Messages of the engine; each ends in its error code.
extern const char* const cMSIErrorTooComplex31;  // E8131
extern const char* const cMSIErrorTooComplex32;  // E8132
extern const char* const cMSIErrorJoinTooComplex;  // E8137
extern const char* const cMSIErrorCutOverlapping;  // E8138
extern const char* const cMSIErrorTimeout;  // E8140
extern const char* const cMSIErrorIllegalMidpoint;
extern const char* const cMSIErrorMixedCurves;

// Elapsed whole milliseconds since creation, on the platform's tick counter.
class TMSIStopwatch {
public:
    TMSIStopwatch();
    void Restart();
    int64_t ElapsedMilliseconds() const;

private:
    uint64_t fStart = 0;
};

// 0 and anything above 4999 give 5000.
uint64_t ClampMSITimeout(uint64_t aTimeout);
// Raises the E8140 error when the stopwatch has run beyond the budget.
void CheckMSITimeout(const TMSIStopwatch& aStopwatch, uint64_t aTimeout);

// One connection: a coincident point on a contour. Refers to both without owning them.
class TCrossContourPointItem {
public:
    TContourMSI* Contour = nullptr;
    TTrueTypePointMSI* Point = nullptr;
};

class TCrossPointList {
public:
    void Add(TContourMSI* aContour, TTrueTypePointMSI* aPoint) { TheList.push_back({aContour, aPoint}); }
    const TCrossContourPointItem* Get(int32_t Index) const { return &TheList.at(Index); }
    int32_t Count() const { return static_cast<int32_t>(TheList.size()); }
    void Delete(int32_t Index) { TheList.erase(TheList.begin() + Index); }
    void Clear() { TheList.clear(); }

    std::vector<TCrossContourPointItem> TheList;
};

// A working point: an outline point with its connections and a walk mark. Its arena owns
// it; any number of working contours hold it.
class TTrueTypePointMSI : public TTrueTypePoint {
public:
    TCrossPointList CrossContourPointList;
    int32_t AlreadyWalked = 0;

    void ConnectToOtherContour(TContourMSI* aContour, TTrueTypePointMSI* aPoint);
    bool IsConnectedWithPoint(const TTrueTypePointMSI* aPoint) const;
    void Unconnect(const TTrueTypePointMSI* aPoint);
};

// One segment of a working contour, built on demand (the shared segment record, with
// the working contour's point objects at its ends).
struct TContourMSISegment : TRingSegment<TContourMSISegment, TContourMSI> {
    TVirtualPoints VirtualPoints;  // vpFirst, vpLast: the end is an implied midpoint
    TTrueTypePointMSI* PointMSIFirst = nullptr;  // none when the start is implied
    TTrueTypePointMSI* PointMSILast = nullptr;   // none when the end is implied

    bool FirstPointVirtual() const { return VirtualPoints.Contains(vpFirst); }
    bool LastPointVirtual() const { return VirtualPoints.Contains(vpLast); }
    // Equal (within 1e-7) to the first / last point.
    bool PointIsFirst(const TCoordinatePoint& aPoint) const { return Point1().IsEqual(aPoint); }
    bool PointIsLast(const TCoordinatePoint& aPoint) const { return LastPoint().IsEqual(aPoint); }
    bool PointIsFirstOrLast(const TCoordinatePoint& aPoint) const { return PointIsFirst(aPoint) || PointIsLast(aPoint); }
    // The direction (degrees) from the second point back to the first (from the point
    // close to the start where the two coincide); 0 when undefined.
    double AngleAtStart() const;
    // The direction from the point before the last to the last (from the point close to
    // the end where the two coincide).
    double AngleAtEnd() const;
    // How the reader hands over the end points (nullptr for an implied end).
    void SetEnds(TTrueTypePointMSI* aFirst, TTrueTypePointMSI* aLast);
};

// The per-segment callback of a segment walk; setting Abort stops the walk.
using TContourMSIGetSegmentProc = std::function<void(const TContourMSISegment& aSegment, void* aData, bool& Abort)>;

enum class TPointLocation : uint8_t { plInside, plOutside, plOnContour };
using enum TPointLocation;

// `osNone` is the "nothing tested" answer of ClassifyAgainst.
enum class TOverlapStatus : uint8_t { osNotOverlapping, osOverlapping, osEqual, osInside, osOutside, osNone };
using enum TOverlapStatus;

// While one of these lives on a thread, the coordinates of the working points on that
// thread stand still (the crossings are all in place), so every working contour keeps
// what it has worked out about itself: its box, its stretches, its points by location
// and its answers about other contours. A contour that gains, loses or reorders points
// drops what it kept; outside such a scope nothing is kept.
class TMSIFrozenPoints {
public:
    TMSIFrozenPoints();
    ~TMSIFrozenPoints();
    TMSIFrozenPoints(const TMSIFrozenPoints&) = delete;
    TMSIFrozenPoints& operator=(const TMSIFrozenPoints&) = delete;
};

// Owns the working points and working contours of one operation; what it makes lives as
// long as the arena. Points and contours keep their addresses.
class TMSIArena {
public:
    TMSIArena() = default;
    TMSIArena(const TMSIArena&) = delete;
    TMSIArena& operator=(const TMSIArena&) = delete;
    ~TMSIArena();

    // A new point (coordinate and role only).
    TTrueTypePointMSI* NewPoint(const TCoordinatePoint& aPoint, bool aOnCurve);
    // A new empty working contour of this arena.
    TContourMSI* NewContour(TBezierCurve aBezierCurve);
    int64_t PointCount() const { return static_cast<int64_t>(fPoints.size()); }
    int64_t ContourCount() const { return static_cast<int64_t>(fContours.size()); }

private:
    std::deque<TTrueTypePointMSI> fPoints;
    std::vector<std::unique_ptr<TContourMSI>> fContours;
};

// A working contour: always closed; shares its point objects with other working contours.
// It refers to its points without owning them; the points it makes come from its arena.
class TContourMSI : public TPointObjectList<TTrueTypePointMSI> {
public:
    TContourMSI(TMSIArena& aArena, TBezierCurve aBezierCurve);
    ~TContourMSI() override;
    // Room for aCount points before the list grows.
    void ReservePoints(int32_t aCount) { fItems.reserve(std::max(aCount, 0)); }

    TMSIArena& Arena() const { return fArena; }
    // Grows with every change of the point list.
    uint64_t Revision() const { return fRevision; }
    TContourDirection FContourDirection = cdNotCalculated;
    // The contours this one has been traced against (references).
    std::vector<const TContourMSI*> TheProcessedContours;
    bool IsWanted = true;
    bool IsValidElementaryContour = false;
    int32_t ElementDepth = 0;
    int32_t ElementDepth2 = 0;
    int32_t UnitedDirection = 0;

    void SetBezierCurveKind(TBezierCurve aBezierCurve) { fBezierCurve = aBezierCurve; }

    // --- model ---
    void Assign(const TContour& Source);
    void AssignTo(TContour& aContour) const;
    void BasicCopy(const TContourMSI& Source);
    void ListCopy(const TContourMSI& Source);
    bool IsEqual(const TContourMSI& OtherContour) const;
    bool IsEqualSameDirection(const TContourMSI& OtherContour) const;
    void RemoveAdjacentPoints();
    int32_t GetIndexOfEqualPointByPoint(const TTrueTypePointMSI* aPoint) const;
    int32_t GetIndexOfEqualPoint(const TContourMSI& aContour, int32_t aIndex, bool aOnlyOncurve) const;
    int32_t NumberOfConnectionsWithContour(const TContourMSI* aContour) const;
    TContourDirection GetContourDirection();
    void ChangeDirection();
    double CalcContourAngle() const;
    double CalcContourLength() const;
    void StartWithOnCurve();
    void InsertImpliedPoints();
    void ClearConnections();
    // Appends a new point of the arena (coordinate and role only).
    TTrueTypePointMSI* AddNewPoint(const TCoordinatePoint& aPoint, bool OnCurve);

    // --- segments ---
    TContourMSISegment NextSegment(int32_t& aIndex);
    TContourMSISegment SegmentAt(int32_t aIndex);
    // SegmentAt under the contour's name for it (the segment record's neighbours).
    TContourMSISegment GetSegmentAtIndex(int32_t aIndex) { return SegmentAt(aIndex); }
    void IterateSegments(const TContourMSIGetSegmentProc& aCallback, void* Data);
    void IterateSegmentRange(int32_t aFrom, int32_t aTo, const TContourMSIGetSegmentProc& aCallback, void* Data);

    // --- point location and overlap ---
    bool PointInContour(double X, double Y) const;
    bool PointOnOutline(const TCoordinatePoint& aPoint, double aMargin) const;
    TCoordinatePoint HalfWayAfterPoint(int32_t Index) const;
    TPointLocation PointLocationHalfWayAfterPoint(const TContourMSI& aOtherContour, int32_t aPointIndex) const;
    TOverlapStatus ClassifyAgainst(const TContourMSI& Other) const;
    TOverlapStatus OverlapStatus(const TContourMSI& TheOtherContour) const;
    // OverlapStatus when that is osEqual or osInside, else osNone (without working out
    // which of the other answers it is).
    TOverlapStatus EnclosureStatus(const TContourMSI& TheOtherContour) const;
    bool LiesInside(const TContourMSI& Other) const;
    double CalcTurningAngle() const;
    static double TurnAngle(const TCoordinatePoint& A, const TCoordinatePoint& B, const TCoordinatePoint& C);

    // The box of all points (a curve lies inside the box of its points).
    struct TBox {
        double Left = 0, Right = 0, Bottom = 0, Top = 0;
        bool Apart(const TBox& aOther, double aMargin) const {
            return aOther.Left > Right + aMargin || aOther.Right < Left - aMargin || aOther.Bottom > Top + aMargin ||
                   aOther.Top < Bottom - aMargin;
        }
        bool Outside(const TCoordinatePoint& aPoint, double aMargin) const {
            return aPoint.X < Left - aMargin || aPoint.X > Right + aMargin || aPoint.Y < Bottom - aMargin ||
                   aPoint.Y > Top + aMargin;
        }
    };
    TBox Box() const;
    static TBox PointBox(const TContourMSI& aContour);

protected:
    void Notify(TTrueTypePointMSI* aItem, TCollectionNotification aAction) override;

private:
    struct TShape;
    struct TShapeKeeper;
    // A shape with storage kept from contours that are gone, or a new one; and back.
    static std::unique_ptr<TShape> TakeShape();
    static void KeepShape(std::unique_ptr<TShape> aShape);
    // What this contour keeps while the points stand still; nullptr outside such a scope.
    const TShape* Shape() const;
    const TShape* RebuildShape() const;  // Shape's work when the points have changed
    // The same, with the stretches as point location flattens them.
    const TShape* ShapeWithStretches() const;
    // The indexes of the points equal (IsEqual) to aPoint, in rising order.
    void EqualPointIndexes(const TTrueTypePointMSI& aPoint, std::vector<int32_t>& aIndexes) const;
    bool HasEdge(const TTrueTypePointMSI* P0, const TTrueTypePointMSI* P1) const;
    bool HasCurve(const TTrueTypePointMSI* P0, const TTrueTypePointMSI* P1, const TTrueTypePointMSI* P2) const;
    bool HasCubic(const TTrueTypePointMSI* P0, const TTrueTypePointMSI* P1, const TTrueTypePointMSI* P2,
                  const TTrueTypePointMSI* P3) const;
    // With aUntilOutside, stops at the first stretch found outside Other and says so there
    // (the answer then only tells that the contour does not lie inside Other).
    TOverlapStatus ClassifyAgainstUncached(const TContourMSI& Other, bool* aUntilOutside = nullptr) const;
    // The answer of ClassifyAgainst kept for Other's present points, if any.
    const TOverlapStatus* KnownClassification(const TContourMSI& Other) const;

    TMSIArena& fArena;
    const uint64_t fId;
    uint64_t fRevision = 0;  // grows with every change of the point list
    mutable std::unique_ptr<TShape> fShape;
};

// An ordered list of working contours holding references, not copies; the contours it
// makes come from its arena.
class TContourMSIList {
public:
    TContourMSIList(TMSIArena& aArena, uint64_t aTimeout);
    TContourMSIList(const TContourMSIList&) = delete;
    TContourMSIList& operator=(const TContourMSIList&) = delete;
    ~TContourMSIList();

    TMSIArena& Arena() const { return fArena; }
    uint64_t Timeout() const { return fTimeout; }
    void Add(TContourMSI* Value);
    // A new working copy of aContour, made in the arena.
    TContourMSI* Add(const TContour& aContour);
    void Append(const TContourMSIList& Source);
    void Delete(int32_t Index);
    void Clear();
    TContourMSI* Get(int32_t Index) const { return ContourList.at(Index); }
    TContourMSI* operator[](int32_t Index) const { return Get(Index); }
    int32_t Count() const { return static_cast<int32_t>(ContourList.size()); }
    int32_t IndexOf(const TContourMSI* aContour) const;
    bool ContainsContour(const TContourMSI* aContour) const { return IndexOf(aContour) >= 0; }
    void ListCopy(const TContourMSIList& Source);
    bool Contains(const TTrueTypePointMSI* Value) const;
    void AddToContours(TOutlineContours& TheOutlineContours) const;
    void CheckTimeout() const;
    TMSIStopwatch& Stopwatch() { return fStopwatch; }

    // --- crossings ---
    bool PrepairConnectionsBetweenTwoContours(TContourMSI* aContourA, TContourMSI* aContourB, int32_t aMaxCount,
                                              bool aOpen);
    bool SplitSelfIntersectingContours();
    bool SplitSelfIntersectingContour(int32_t Index);

    // --- pieces and result ---
    void RemoveEqualContours();
    void CalculateUnitedDirections(const TContourMSIList& TheInitialContourMSIList);
    void ApplyOperation(TMSIOperation TheOperation);
    void CalculateElementDepth2();
    TContourMSI* GetParentContour(const TContourMSI* TheContour) const;
    void JoinContours();
    bool JoinTwoContours(TContourMSI* A, TContourMSI* B);

    // --- cutting and further selection routines ---
    bool PerformCutThroughContours(const TLineDouble& TheCutLine, TContourMSIList& TheNewContourMSIList);
    bool CutThroughContour(int32_t Index, TContourMSI* TheCutContour, TContourMSIList& TheNewContourMSIList);
    int32_t GetLocationUnitedDirection(const TCoordinatePoint& TheLocation);
    void PerformOperation(const TContourMSIList& TheInitialContourMSIList, TMSIOperation TheOperation);
    void PerformActualOperation(const TContourMSIList& TheInitialContourMSIList, TMSIOperation TheOperation);
    void RemoveDuplicates();
    void RemoveOverlappingContours();
    void MarkUnwantedContours();
    void RemoveUnwantedOriginals(const TContourMSIList& TheInitialContourMSIList);
    void RemoveUnwantedContours(TContourMSI* TheContourMSIA, TContourMSI* TheContourMSIB, TMSIOperation TheOperation);
    void Split(int32_t aContourIndex, int32_t aPointIndex1, int32_t aPointIndex2);

    std::vector<TContourMSI*> ContourList;

private:
    bool JoinAlongSharedEdges(TContourMSI* A, TContourMSI* B);
    bool WalkJoin(int32_t x, TContourMSI* X, TContourMSI* Y, TContourMSI* N, int32_t& counter, bool switched);
    void SplitAtRepeatedPoints(TContourMSI* N, TContourMSI* A);
    // Moves (takes out of this list, adds to aTarget) the contour at Index.
    void MoveTo(int32_t Index, TContourMSIList& aTarget);

    TMSIArena& fArena;
    uint64_t fTimeout = 5000;
    TMSIStopwatch fStopwatch;
};

// The entry of one boolean operation or cut.
class TContourMSIManager {
public:
    TContourMSIManager(TBezierCurve aBezierCurve, uint64_t aTimeout);
    TContourMSIManager(const TContourMSIManager&) = delete;
    TContourMSIManager& operator=(const TContourMSIManager&) = delete;
    ~TContourMSIManager();

    uint64_t Timeout() const { return fTimeout; }
    TOutlineContours& OutlineContours() { return *fOutlineContours; }

    // Unites, intersects or excludes all contours of aSource into OutlineContours.
    // Before anything else the redundant points of aSource's own contours are removed in
    // place; callers rely on that clean-up, which stays even when the operation fails.
    // False for an empty source or when connecting two contours failed (then nothing is
    // added). Raises the engine's errors (E8131, E8132, E8137, E8140, ...).
    bool OverlapAdd(TOutlineContours& aSource, TMSIOperation aOperation);
    // Cut aSource along the line; the redundant points of the source contours are removed
    // in place first, as by OverlapAdd.
    bool CutThroughContour(TContour& aSource, const TLineDouble& aCutLine);
    bool CutThroughContours(TOutlineContours& aSource, const TLineDouble& aCutLine);
    void CheckTimeout() const;

    // --- tracing ---
    void WalkContours(TContourMSIList& W, TContourMSIList& R);
    bool TraceContour(TContourMSI* aHome, TContourMSI* aOther, TContourMSI* aPiece, int32_t aStart,
                      TContourMSIList& aQueue);

private:
    bool OverlapAddOnce(TOutlineContours& aSource, TMSIOperation aOperation, bool aRepeated);
    // Two contours of the result overlap.
    bool ResultOverlaps() const;
    void CleanResult();

    uint64_t fTimeout = 5000;
    TMSIStopwatch fStopwatch;
    TBezierCurve fBezierCurve;
    std::unique_ptr<TOutlineContours> fOutlineContours;
};

} // namespace vellumite
