// Contour-list compatibility, containment and crossing pairs, SVG order.

#include <gtest/gtest.h>

#include "contour_builders.h"
#include "geometry/contour_pairs.h"
#include "geometry/outline_contours.h"

namespace vellumite {
namespace {

using testing::MakeContour;
using testing::P;

std::unique_ptr<TContour> ListSquare(double x0, double y0, double x1, double y1, TBezierCurve kind = bcQuadraticTTF) {
    return MakeContour(kind, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

TEST(ContourListCompatible, ChecksRunInOrder) {
    TOutlineContours a, b;
    EXPECT_TRUE(a.Compatible(b).Empty());
    a.Add(ListSquare(0, 0, 10, 10));
    EXPECT_EQ(a.Compatible(b), TInterpolationIssues{lciOutlines});
    b.Add(ListSquare(0, 0, 20, 20));
    EXPECT_TRUE(a.Compatible(b).Empty());
    // The first contours differ in point count, the second in curve kind: the count
    // pass runs first.
    a.Add(ListSquare(0, 0, 10, 10));
    b.Add(ListSquare(0, 0, 10, 10, bcCubicCFF));
    a[0]->AddNewPointDouble(5, 5, true);
    EXPECT_EQ(a.Compatible(b), (TInterpolationIssues{lciOutlines, lciOutlineContourMismatch}));
    a[0]->Delete(4);
    EXPECT_EQ(a.Compatible(b), (TInterpolationIssues{lciOutlines, lciOutlineContourFlavour}));
    b.Delete(1);
    b.Add(MakeContour(bcQuadraticTTF, {{0, 0}, {0, 10, false}, {10, 10}, {10, 0}}));
    EXPECT_EQ(a.Compatible(b), TInterpolationIssues{lciOutlineNodeType});
    b.Delete(1);
    b.Add(ListSquare(0, 0, 10, 10));
    b[1]->SetClosed(false);
    EXPECT_EQ(a.Compatible(b), TInterpolationIssues{lciOutlines});
}

TEST(ContourPairsOfAList, InsideCrossingAndSelection) {
    TOutlineContours list;
    TContour* outer = list.Add(ListSquare(0, 0, 100, 100));
    TContour* inner = list.Add(ListSquare(20, 20, 80, 80));
    list.Add(ListSquare(200, 0, 300, 100));
    TContourPairs pairs;
    TContourSelection selection;
    list.FindContourPairs(pairs, &selection);
    ASSERT_EQ(pairs.Count(), 1);
    EXPECT_EQ(pairs[0]->Contour1(), inner);
    EXPECT_EQ(pairs[0]->Contour2(), outer);
    EXPECT_EQ(pairs[0]->ContourMatch(), cmInside);
    EXPECT_EQ(selection.Count(), 0);
    // A cubic contour's cached direction starts clockwise, the hole direction of cubics:
    // a quadratic square crossing it gives a directed crossing pair, which the settling of
    // the pairs turns into a maybe when no contour lies inside another.
    TOutlineContours crossing;
    TContour* filled = crossing.Add(ListSquare(0, 0, 100, 100));
    TContour* hole = crossing.Add(ListSquare(50, 50, 150, 150, bcCubicCFF));
    TContourPairs crossPairs;
    TContourSelection crossSelection;
    crossing.FindContourPairs(crossPairs, &crossSelection);
    ASSERT_EQ(crossPairs.Count(), 1);
    EXPECT_EQ(crossPairs[0]->Contour1(), filled);
    EXPECT_EQ(crossPairs[0]->Contour2(), hole);
    EXPECT_EQ(crossPairs[0]->ContourMatch(), cmThroughMaybe);
    EXPECT_TRUE(crossSelection.ContourSelectionExists(0));
    EXPECT_TRUE(crossSelection.ContourSelectionExists(1));
}

TEST(OrderBySVG, ContainersAndHolesFirst) {
    TOutlineContours letter;
    TContour* counter = letter.Add(ListSquare(20, 20, 80, 80));
    TContour* outer = letter.Add(ListSquare(0, 0, 100, 100));
    letter.OrderBySVG();
    EXPECT_EQ(letter[0], outer);
    EXPECT_EQ(letter[1], counter);
    letter.OrderBySVG();
    EXPECT_EQ(letter[0], outer);
    EXPECT_EQ(letter.ToPath(true, ""),
              "<path d=\"M0 0l0 100 100 0 0-100-100 0 z M20 20l0 60 60 0 0-60-60 0 z\" />");
    TOutlineContours three;
    TContour* a = three.Add(ListSquare(0, 0, 10, 10));
    TContour* b = three.Add(ListSquare(20, 0, 30, 10));
    TContour* c = three.Add(ListSquare(40, 0, 50, 10));
    three.OrderBySVG();
    EXPECT_EQ(three[0], c);
    EXPECT_EQ(three[1], b);
    EXPECT_EQ(three[2], a);
    // The hole of a crossing pair comes before the filled contour it crosses.
    TOutlineContours crossing;
    TContour* filled = crossing.Add(ListSquare(0, 0, 100, 100));
    TContour* hole = crossing.Add(ListSquare(50, 50, 150, 150, bcCubicCFF));
    crossing.OrderBySVG();
    EXPECT_EQ(crossing[0], hole);
    EXPECT_EQ(crossing[1], filled);
}

TEST(OrderBySVG, MutualPairsEnd) {
    // Two crossing squares both running the usual way, plus a nested one: the ordering
    // ends and keeps every contour.
    TOutlineContours list;
    list.Add(ListSquare(0, 0, 100, 100));
    list.Add(ListSquare(50, 50, 150, 150));
    list.Add(ListSquare(60, 60, 90, 90));
    list.OrderBySVG();
    EXPECT_EQ(list.Count(), 3);
    TOutlineContours referring(false);
    auto x = ListSquare(0, 0, 100, 100);
    auto y = ListSquare(50, 50, 150, 150);
    referring.AddReference(x.get());
    referring.AddReference(y.get());
    referring.OrderBySVG();
    EXPECT_EQ(referring.Count(), 2);
}

} // namespace
} // namespace vellumite
