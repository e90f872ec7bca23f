// Coordinate lists, the integer grid and contour polygons.

#include <gtest/gtest.h>

#include "contour_builders.h"
#include "geometry/coordinate_list.h"
#include "geometry/integer_grid.h"
#include "geometry/poly_polygon.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

std::vector<std::pair<double, double>> Items(const TCoordinateList& l) {
    std::vector<std::pair<double, double>> out;
    for (const auto& p : l) out.emplace_back(p.X, p.Y);
    return out;
}
using PL = std::vector<std::pair<double, double>>;

} // namespace

TEST(CoordinateList, AddingRules) {
    TCoordinateList l;
    l.AddCoordinateUnique({1, 2});
    l.AddCoordinateUnique({1, 2});
    l.AddCoordinateUnique({1, 2 + 1e-12});  // no tolerance
    EXPECT_EQ(l.Count(), 2);
    EXPECT_TRUE(l.HasEqual({1, 2 + 5e-8}));
    EXPECT_FALSE(l.HasEqual({1, 2 + 2e-7}));
    TCoordinateList s;
    s.AddCoordinateSpecial({0, 0});
    s.AddCoordinateSpecial({0.05, 0.1});  // within 0.1 of the last: dropped
    s.AddCoordinateSpecial({0.2, 0});
    s.AddCoordinateSpecial({0, 0});  // equal to the first, not the last: kept
    EXPECT_EQ(Items(s), (PL{{0, 0}, {0.2, 0}, {0, 0}}));
    EXPECT_EQ(s.IndexOf({0.2, 0}), 1);
    EXPECT_THROW(s.Items(3), EArgumentOutOfRangeException);
    s.Delete(1);
    s.Insert(0, {9, 9});
    EXPECT_EQ(Items(s), (PL{{9, 9}, {0, 0}, {0, 0}}));
}

TEST(CoordinateList, ExtremesSortInPlace) {
    TCoordinateList empty;
    EXPECT_EQ(empty.PointMostLeft().X, 0);
    EXPECT_EQ(empty.PointMostTop().Y, 0);
    EXPECT_EQ(empty.PointCenterLeft().X, 0);
    TCoordinateList l;
    l.Add({5, 1});
    l.Add({2, 9});
    l.Add({2, 3});
    const TCoordinatePoint left = l.PointMostLeft();
    EXPECT_EQ(left.X, 2);
    EXPECT_EQ(left.Y, 3);
    EXPECT_EQ(Items(l), (PL{{2, 3}, {2, 9}, {5, 1}}));
    EXPECT_EQ(l.PointMostRight().X, 5);
    const TCoordinatePoint centre = l.PointCenterLeft();
    EXPECT_EQ(centre.X, 2);
    EXPECT_EQ(centre.Y, 6);
    TCoordinateList t;
    t.Add({1, 1});
    t.Add({3, 4});
    t.Add({0, 4});
    EXPECT_EQ(t.PointMostTop().X, 3);  // ties on Y go by X
    t.SortHorizontal();
    EXPECT_EQ(Items(t), (PL{{0, 4}, {1, 1}, {3, 4}}));
}

TEST(CoordinateList, PerimeterAndResampling) {
    TCoordinateList square;
    for (auto [x, y] : PL{{0, 0}, {1, 0}, {1, 1}, {0, 1}}) square.Add({x, y});
    EXPECT_DOUBLE_EQ(square.PointLength(), 4);
    TCoordinateList one;
    one.Add({3, 3});
    EXPECT_EQ(one.PointLength(), 0);
    TCoordinateList samples;
    square.AddPointsByLength(samples, 4);
    EXPECT_EQ(Items(samples), (PL{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    TCoordinateList eight;
    square.AddPointsByLength(eight, 8);
    EXPECT_EQ(eight.Count(), 9);
    EXPECT_EQ(eight[1].X, 0.5);
    square.AddPointsByLength(eight, 0);  // nothing
    EXPECT_EQ(eight.Count(), 9);
    // All points at one place: one sample, no endless walk.
    TCoordinateList dot;
    dot.Add({1, 1});
    dot.Add({1, 1});
    TCoordinateList out;
    dot.AddPointsByLength(out, 5);
    EXPECT_EQ(out.Count(), 1);
    TCoordinateList r;
    r.Add({0, 0});
    r.Add({5, 5});
    r.Add({0.1, -0.05});
    r.RemoveLastIfEqualToFirst();
    EXPECT_EQ(r.Count(), 2);
    one.RemoveLastIfEqualToFirst();
    EXPECT_EQ(one.Count(), 1);
}

TEST(IntegerGrid, ValuesAndOutsidePolicies) {
    TDynamicIntegerArray g(3, 4, 7);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.Columns(), 4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(g.GetValue(r, c), 7);
    g.SetValue(2, 3, -5);
    EXPECT_EQ(g.GetValue(2, 3), -5);
    // Neither option: outside the grid is refused, never read past the cells.
    EXPECT_THROW(g.GetValue(3, 0), EArgumentOutOfRangeException);
    EXPECT_THROW(g.SetValue(0, -1, 1), EArgumentOutOfRangeException);
    g.SetAllowOneBorderAroundActualArray(true);
    EXPECT_EQ(g.OutOfBoundingValue(), 0);
    EXPECT_EQ(g.GetValue(-1, -1), 0);
    g.SetOutOfBoundingValue(255);
    EXPECT_EQ(g.GetValue(-1, 7), 255);  // the ring test looks at the row only
    EXPECT_EQ(g.GetValue(3, 0), 255);
    g.SetValue(3, 0, 1);  // ignored
    EXPECT_THROW(g.GetValue(-2, 0), EArgumentOutOfRangeException);
    EXPECT_EQ(g.GetValue(1, 1), 7);
    g.SetAllowOneBorderAroundActualArray(false);
    g.SetAllowOutOfBoundingBox(true);
    EXPECT_EQ(g.GetValue(-3, 2), 255);
    EXPECT_EQ(g.GetValue(g.Rows(), g.Columns() + 5), 255);
    g.SetValue(-3, 2, 9);
    EXPECT_EQ(g.GetValue(0, 2), 7);
    TDynamicIntegerArray empty(0, 5, 1);
    empty.SetAllowOutOfBoundingBox(true);
    EXPECT_EQ(empty.GetValue(0, 0), 0);
    EXPECT_THROW(TDynamicIntegerArray(-1, 2, 0), EArgumentOutOfRangeException);
}

TEST(Polygons, FlatteningAndExactBox) {
    auto arch = MakeContour(bcQuadraticTTF, {{0, 0}, {50, 100, false}, {100, 0}});
    TPolyPolyGon poly;
    EXPECT_EQ(poly.MinScale, 1.0);
    poly.Scale = 1;
    poly.xscale = 1;
    poly.yscale = 1;
    const TDoubleRect box = poly.CalculateBoundingRect(*arch);
    EXPECT_DOUBLE_EQ(box.Left, 0);
    EXPECT_DOUBLE_EQ(box.Top, 0);
    EXPECT_DOUBLE_EQ(box.Right, 100);
    EXPECT_DOUBLE_EQ(box.Bottom, 50);
    poly.AddOutlines(*arch, 1);
    EXPECT_EQ(poly.NumberOfPolygons(), 1);
    EXPECT_GT(poly.NumberOfPoints, 3);
    EXPECT_EQ(poly.PolyCountsArray[0], poly.NumberOfPoints);
    // Device y points down.
    EXPECT_EQ(poly.PolysArray[0].Y, 0);
    bool top = false;
    for (int32_t i = 0; i < poly.NumberOfPoints; ++i) top |= poly.PolysArray[i] == TPoint{50, -50};
    EXPECT_TRUE(top);
    const int32_t before = poly.NumberOfPoints;
    poly.CloseOutline();
    EXPECT_EQ(poly.NumberOfPoints, before + 1);
    EXPECT_EQ(poly.PolyCountsArray[0], before + 1);
    // A one-point contour adds nothing; a contour flattening into one point is dropped.
    TPolyPolyGon p2;
    p2.Scale = 1;
    p2.xscale = p2.yscale = 1;
    p2.AddOutlines(*MakeContour(bcQuadraticTTF, {{5, 5}}), 1);
    EXPECT_EQ(p2.NumberOfPoints, 0);
    // On-curve then off-curve: one curve back to the start, which adds only its start
    // point; the lone point is taken back and no polygon is counted.
    p2.AddOutlines(*MakeContour(bcQuadraticTTF, {{5, 5}, {40, 60, false}}), 1);
    EXPECT_EQ(p2.NumberOfPoints, 0);
    EXPECT_EQ(p2.NumberOfPolygons(), 0);
    EXPECT_TRUE(p2.PolyCountsArray.empty());
    // A short curve (chord 0.5) adds only its start point.
    p2.MinScale = 0.1;
    p2.AddOutlines(*MakeContour(bcQuadraticTTF, {{0, 0}, {0.25, 3, false}, {0.5, 0}, {40, 0}}), 1);
    EXPECT_EQ(p2.NumberOfPolygons(), 1);
    EXPECT_EQ(p2.NumberOfPoints, 3);  // start, the curve end, the far point
    p2.Clear();
    EXPECT_EQ(p2.NumberOfPoints, 0);
    EXPECT_TRUE(p2.PolysArray.empty());
}
