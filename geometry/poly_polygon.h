#pragma once
// Two tools that work on a contour from outside. TOutlineOptimizer reduces the points
// of a contour by cutting it into runs between corner and extreme points and refitting
// each run with fewer curves within a tolerance. TPolyPolyGon flattens contours into
// integer polygons in device coordinates (quadratic curves subdivided until flat) and
// measures the exact device-space box of a contour; points of all polygons live in one
// flat array grown in steps of 5000.

#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"

namespace vellumite {

class TContour;
class TTrueTypePoint;

// One run of a contour being optimised: copies of its points, starting and ending with
// an on-curve point; consecutive runs share their boundary point.
class TOutlineSegment {
public:
    explicit TOutlineSegment(TBezierCurve aBezierCurve);
    virtual ~TOutlineSegment();
    TOutlineSegment(const TOutlineSegment&) = delete;
    TOutlineSegment& operator=(const TOutlineSegment&) = delete;

    bool fFast = true;
    TBezierCurve fBezierCurve;
    std::unique_ptr<TContour> Points;  // an open point list of the run's curve kind

    // Refits the run with fewer curves within aTolerance (clamped to 0.25 .. 500).
    void OptimizeSegment(double aTolerance);
    void AddFirst();
    void AddPoint(const TTrueTypePoint& aPoint);
    void AddSegment(const TOutlineSegment& aSegment);
    // Copies of all points but the last; a run of fewer than 2 points adds nothing.
    void AddToContour(TContour& aContour) const;
    void Assign(const TOutlineSegment& aOutlineSegment);
    bool IsEmpty() const;
};

class TOutlineOptimizer {
public:
    TOutlineOptimizer() = default;
    virtual ~TOutlineOptimizer() = default;

    std::vector<std::unique_ptr<TOutlineSegment>> Segments;
    double Tolerance = 0;
    // Cubic contours only: on-curve points at the extremes before cutting.
    bool ForceOnCurveExtremePoints = false;

    void OptimizeOutline(TContour& aContour);

private:
    void OptimizeQuadratic(TContour& aContour);
    void OptimizeCubic(TContour& aContour);
    // Merges the last run into the first (closed contours) and refits every run into
    // the contour.
    void RefitRuns(TContour& aContour);
};

class TPolyPolyGon {
public:
    TPolyPolyGon() = default;
    virtual ~TPolyPolyGon() = default;

    // Counts to 0, arrays emptied.
    void Clear();
    // Appends the contour as one polygon (nothing for one point or none); curves are
    // flattened at the larger of aScale and MinScale.
    void AddOutlines(const TContour& TheContour, double aScale);
    // Appends a copy of the first point and counts it to the last polygon.
    void CloseOutline();
    // Exact device-space box of the contour, returned with Y negated back.
    TDoubleRect CalculateBoundingRect(const TContour& TheContour);
    int32_t NumberOfPolygons() const { return NumberOfContours; }

    bool CalculateExactBounding = false;  // off: points are rounded before the device transform
    bool StartCalculateBoundingRect = false;
    int32_t FBufferSize = 0;
    int32_t NumberOfPoints = 0;
    int32_t NumberOfContours = 0;
    int32_t tmpNumberOfPoints = 0;
    TCoordinatePoint PreviousPoint;
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    double MinScale = 1.0;
    std::vector<TPoint> PolysArray;
    std::vector<int32_t> PolyCountsArray;
    TPoint Origin{};
    double Scale = 0;
    int32_t OffsetX = 0, OffsetY = 0;
    double xscale = 0, yscale = 0;
    double scale01 = 0, scale10 = 0;
    TRect DestRect{};  // set by callers; not used here

private:
    TCoordinatePoint DevicePoint(const TCoordinatePoint& p) const;
    void AddDevicePoint(const TCoordinatePoint& d);
    void LineTo(const TCoordinatePoint& p);
    void QuadTo(const TCoordinatePoint& c, const TCoordinatePoint& e);
    void Subdivide(const TCoordinatePoint& S, const TCoordinatePoint& C, const TCoordinatePoint& E,
                   const TCoordinatePoint& U, const TCoordinatePoint& V, double t, double h);
    void Walk(const TContour& TheContour);

    bool fBounding = false;  // walking for the box instead of collecting points
    double fFlatScale = 1;   // the flattening scale of the current AddOutlines
};

} // namespace vellumite
