/*
 * Turns short literal point lists into contours and checks contours and boxes against expected
 * numbers within a tolerance. MakeContour adds the points in list order, sets the closed flag last
 * and hands ownership to the caller. ExpectPoints and Segments only read the contour they get, the
 * latter by copying what IterateSegments passes to its callback.
 */
#pragma once
// Small builders for contours in tests: a list of (x, y, on-curve) points.

#include <QString>
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <memory>
#include <tuple>

#include "geometry/outline_contours.h"
#include "support/qstring_printer.h"

namespace vellumite::testing {

struct P {
    double x, y;
    bool on = true;
};

inline std::unique_ptr<TContour> MakeContour(TBezierCurve kind, std::initializer_list<P> points, bool closed = true) {
    auto c = std::make_unique<TContour>(kind);
    for (const P& p : points) c->AddNewPointDouble(p.x, p.y, p.on);
    c->SetClosed(closed);
    return c;
}

inline void ExpectBox(const TDoubleRect& r, double l, double t, double rr, double b, double tol = 1e-9) {
    EXPECT_NEAR(r.Left, l, tol);
    EXPECT_NEAR(r.Top, t, tol);
    EXPECT_NEAR(r.Right, rr, tol);
    EXPECT_NEAR(r.Bottom, b, tol);
}

// The contour holds exactly these points, in order.
inline void ExpectPoints(const TContour& c, std::initializer_list<P> expected, double tol = 1e-9) {
    // An ASSERT, so that a wrong count leaves this helper before the loop indexes past the
    // contour's end. The calling test still goes on.
    ASSERT_EQ(c.Count(), int32_t(expected.size()));
    int32_t i = 0;
    for (const P& p : expected) {
        EXPECT_NEAR(c[i].Coordinate.X, p.x, tol) << "point " << i;
        EXPECT_NEAR(c[i].Coordinate.Y, p.y, tol) << "point " << i;
        EXPECT_EQ(c[i].OnCurve, p.on) << "point " << i;
        ++i;
    }
}

inline std::vector<TContourSegment> Segments(const TContour& c) {
    std::vector<TContourSegment> out;
    c.IterateSegments([&](const TContourSegment& s, bool&) { out.push_back(s); });
    return out;
}

} // namespace vellumite::testing
