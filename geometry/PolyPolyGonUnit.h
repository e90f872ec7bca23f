#pragma once
// TPolyPolyGon: flattens contours into integer polygons in device coordinates
// (quadratic curves subdivided until flat) and measures the exact device-space box of a
// contour. Points of all polygons live in one flat array grown in steps of 5000.

#include <vector>

#include "fontdata/FontDataTypes.h"

namespace vellumite {

class TContour;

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
