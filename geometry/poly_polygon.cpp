/*
 * Turns contours into integer device polygons, or into a bounding box, through one shared walk.
 * Walk splits a contour into lines and quadratic curves, DevicePoint maps their points, and
 * AddDevicePoint either stores them or widens the Min/Max box, depending on fBounding. A piece
 * emits its start point and leaves its end in PreviousPoint, to be emitted by the piece that
 * follows. Scale starts at 0 and must be set first, as until then every point lands on Origin.
 */
#include "geometry/poly_polygon.h"

#include <algorithm>
#include <cmath>

#include "geometry/bezier_curves.h"
#include "geometry/outline_contours.h"

namespace vellumite {

namespace {

inline double Direction(const TCoordinatePoint& a, const TCoordinatePoint& b) {
    return std::atan2(b.Y - a.Y, b.X - a.X);
}

inline int32_t ToInt(double v) {
    const int64_t r = RoundValue(v);
    return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

} // namespace

void TPolyPolyGon::Clear() {
    NumberOfPoints = 0;
    NumberOfContours = 0;
    tmpNumberOfPoints = 0;
    // Must fall to 0 together with PolysArray, as AddDevicePoint takes it for the array's size
    // when deciding whether to grow.
    FBufferSize = 0;
    PolysArray.clear();
    PolyCountsArray.clear();
}

TCoordinatePoint TPolyPolyGon::DevicePoint(const TCoordinatePoint& p) const {
    double x = p.X, y = p.Y;
    if (!CalculateExactBounding) {
        x = double(RoundValue(x));
        y = double(RoundValue(y));
    }
    if (scale01 != 0 && scale10 != 0) {
        const double nx = scale10 * y, ny = scale01 * x;
        x = nx;
        y = ny;
    }
    x = x * xscale + OffsetX;
    y = y * yscale + OffsetY;
    return {Origin.X + Scale * x, Origin.Y - Scale * y};
}

void TPolyPolyGon::AddDevicePoint(const TCoordinatePoint& d) {
    if (fBounding) {
        if (StartCalculateBoundingRect) {
            MinX = MaxX = d.X;
            MinY = MaxY = d.Y;
            StartCalculateBoundingRect = false;
        } else {
            MinX = std::min(MinX, d.X);
            MaxX = std::max(MaxX, d.X);
            MinY = std::min(MinY, d.Y);
            MaxY = std::max(MaxY, d.Y);
        }
        return;
    }
    if (NumberOfPoints >= FBufferSize) {
        FBufferSize += 5000;
        PolysArray.resize(FBufferSize);
    }
    PolysArray[NumberOfPoints++] = TPoint{ToInt(d.X), ToInt(d.Y)};
    ++tmpNumberOfPoints;
}

void TPolyPolyGon::LineTo(const TCoordinatePoint& p) {
    AddDevicePoint(DevicePoint(PreviousPoint));
    PreviousPoint = p;
}

void TPolyPolyGon::QuadTo(const TCoordinatePoint& c, const TCoordinatePoint& e) {
    const TCoordinatePoint S = DevicePoint(PreviousPoint), C = DevicePoint(c), E = DevicePoint(e);
    AddDevicePoint(S);
    const double s = fBounding ? 1.0 : std::max(fFlatScale, MinScale);
    // A chord of one scaled unit or less stays a straight line; longer curves are split at t =
    // 0.5, then at 0.25 and 0.75.
    if (s * PointHypot(S, E) > 1) Subdivide(S, C, E, S, E, 0.5, 0.25);
    PreviousPoint = e;
}

// U and V bound the current piece of the curve and m lies between them at t. Left half, m, right
// half: this order emits the points along the path.
void TPolyPolyGon::Subdivide(const TCoordinatePoint& S, const TCoordinatePoint& C, const TCoordinatePoint& E,
                             const TCoordinatePoint& U, const TCoordinatePoint& V, double t, double h) {
    const TCoordinatePoint m = QuadraticPointAt(S, C, E, t);
    if (fBounding) {
        // The box walk has no flatness test: it goes on until pieces are at most 1 unit long or h,
        // halved from 0.25, has dropped to 1e-4 or below.
        if (PointHypot(U, m) > 1 && h > 1e-4) Subdivide(S, C, E, U, m, t - h, h / 2);
        AddDevicePoint(m);
        if (PointHypot(m, V) > 1 && h > 1e-4) Subdivide(S, C, E, m, V, t + h, h / 2);
        return;
    }
    // Both halves point the same way within 0.003 radians, about 0.17 degrees, so the piece is
    // flat and m is dropped.
    if (std::fabs(Direction(U, m) - Direction(m, V)) < 0.003) return;
    const double s = std::max(fFlatScale, MinScale);
    // The half step bound only matters for degenerate input (NaN or vast scales).
    if (s * PointHypot(U, m) > 1 && h > 1e-12) Subdivide(S, C, E, U, m, t - h, h / 2);
    AddDevicePoint(m);
    if (s * PointHypot(m, V) > 1 && h > 1e-12) Subdivide(S, C, E, m, V, t + h, h / 2);
}

// Needs at least one point, as first and last are read at once. Two neighbouring off-curve points
// imply an on-curve point halfway: (0,0) and (10,4) meet at (5,2).
void TPolyPolyGon::Walk(const TContour& TheContour) {
    const int32_t count = TheContour.Count();
    int32_t i;
    const TTrueTypePoint& first = TheContour[0];
    const TTrueTypePoint& last = TheContour[count - 1];
    if (first.OnCurve) {
        PreviousPoint = first.Coordinate;
        i = 1;
    } else if (last.OnCurve) {
        PreviousPoint = last.Coordinate;
        i = 0;
    } else {
        PreviousPoint = {(first.Coordinate.X + last.Coordinate.X) / 2, (first.Coordinate.Y + last.Coordinate.Y) / 2};
        i = 0;
    }
    while (i < count) {
        const TTrueTypePoint& p = TheContour[i];
        int32_t next;
        if (p.OnCurve) {
            LineTo(p.Coordinate);
            next = i + 1;
            // The closing line is there to emit the last point, since LineTo stores only where it
            // starts. On-curve A, B, C give A, B, and then C here.
            if (next == count) LineTo(first.Coordinate);
        } else {
            const TTrueTypePoint& q = TheContour[(i + 1) % count];
            if (q.OnCurve) {
                QuadTo(p.Coordinate, q.Coordinate);
                next = i + 2;
                if (next == count) LineTo(first.Coordinate);
            } else {
                QuadTo(p.Coordinate, {(p.Coordinate.X + q.Coordinate.X) / 2, (p.Coordinate.Y + q.Coordinate.Y) / 2});
                next = i + 1;
            }
        }
        i = next;
    }
}

void TPolyPolyGon::AddOutlines(const TContour& TheContour, double aScale) {
    if (TheContour.Count() <= 1) return;
    fBounding = false;
    fFlatScale = aScale;
    tmpNumberOfPoints = 0;
    Walk(TheContour);
    // An on-curve point followed by one off-curve point forms a curve back to its own start: chord
    // 0, one stored point, taken back here.
    if (tmpNumberOfPoints < 2) {
        NumberOfPoints -= tmpNumberOfPoints;
    } else {
        PolyCountsArray.push_back(tmpNumberOfPoints);
        ++NumberOfContours;
    }
}

void TPolyPolyGon::CloseOutline() {
    if (NumberOfPoints == 0) return;
    const TPoint firstPoint = PolysArray[0];
    const bool bounding = fBounding;
    fBounding = false;
    if (NumberOfPoints >= FBufferSize) {
        FBufferSize += 5000;
        PolysArray.resize(FBufferSize);
    }
    PolysArray[NumberOfPoints++] = firstPoint;
    fBounding = bounding;
    if (!PolyCountsArray.empty()) ++PolyCountsArray.back();
}

TDoubleRect TPolyPolyGon::CalculateBoundingRect(const TContour& TheContour) {
    CalculateExactBounding = true;
    MinX = MinY = MaxX = MaxY = 0;
    if (TheContour.Count() >= 1) {
        const TCoordinatePoint d = DevicePoint(TheContour[0].Coordinate);
        MinX = MaxX = d.X;
        MinY = MaxY = d.Y;
        // The first walked point replaces the seed, so an off-curve first point does not widen the
        // box.
        StartCalculateBoundingRect = true;
    }
    if (TheContour.Count() > 1) {
        fBounding = true;
        Walk(TheContour);
        fBounding = false;
    }
    // Negating Y swaps its limits: MinY -700 and MaxY 20 come back as -20 and 700.
    return {MinX, -MaxY, MaxX, -MinY};
}

} // namespace vellumite
