/*
 * Copies coordinates and on-curve flags into plain vectors, then turns such records into closed
 * subpaths of lines and quadratic curves.
 */
#pragma once
// Traced contours as plain point records, and as a filled Qt path, for tests that
// rasterise what the tracer made.

#include <QPainterPath>
#include <QPointF>

#include <vector>

#include "geometry/outline_contours.h"

namespace vellumite::testing {

struct TPointRecord {
    double X, Y;
    bool OnCurve;
};
using TContourRecords = std::vector<std::vector<TPointRecord>>;

inline TContourRecords ContourRecords(const TOutlineContours& aList) {
    TContourRecords result;
    for (int32_t i = 0; i < aList.Count(); ++i) {
        const TContour& c = *aList.Items(i);
        std::vector<TPointRecord> points;
        for (int32_t j = 0; j < c.Count(); ++j)
            points.push_back({c.Items(j).Coordinate.X, c.Items(j).Coordinate.Y, c.Items(j).OnCurve});
        result.push_back(points);
    }
    return result;
}

// The contours as a filled path (quadratic curves with implied on-curve points).
inline QPainterPath ToPath(const TContourRecords& contours) {
    QPainterPath path;
    // Direction counts: an inner contour running opposite to its surroundings is a hole, while
    // overlaps running the same way stay filled.
    path.setFillRule(Qt::WindingFill);
    for (const auto& c : contours) {
        const int n = int(c.size());
        if (n < 2) continue;
        // The path must start on the curve; off-curve points skipped here are reached at the end
        // of the walk.
        int first = 0;
        while (first < n && !c[first].OnCurve) ++first;
        if (first == n) continue;
        path.moveTo(c[first].X, c[first].Y);
        QPointF control;
        bool haveControl = false;
        // Going up to n returns to the start, so a pending control gets its closing curve: n = 4,
        // first = 1 visits 2, 3, 0, 1.
        for (int k = 1; k <= n; ++k) {
            const TPointRecord& p = c[(first + k) % n];
            const QPointF pt(p.X, p.Y);
            if (p.OnCurve) {
                if (haveControl) {
                    path.quadTo(control, pt);
                } else {
                    path.lineTo(pt);
                }
                haveControl = false;
            } else {
                if (haveControl) {
                    // Successive controls (0, 0) and (10, 0) imply an on-curve point at (5, 0);
                    // the second then stays pending.
                    const QPointF mid = (control + pt) / 2;
                    path.quadTo(control, mid);
                }
                control = pt;
                haveControl = true;
            }
        }
        path.closeSubpath();
    }
    return path;
}

} // namespace vellumite::testing
