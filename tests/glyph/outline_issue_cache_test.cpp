// The outline issue cache: the lists are computed together once, read without
// recomputing, emptied at once by Invalidate, and hold what the checks find.
#include <gtest/gtest.h>

#include "glyph/glyf_records.h"
#include "glyph/outline_issue_cache.h"
#include "layer_test_support.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// Sixteen counts, in the order of the properties.
QList<int> Counts(TOutlineIssues& c) {
    return {c.IntersectingElements().Count(),   c.IntersectingContoursPoints().Count(),
            c.IntersectingComponents().Count(), c.IntersectingComponentsPoints().Count(),
            c.DuplicateKnots().Count(),         c.GlyphsWithOffCurveExtremes().Count(),
            c.OffCurveExtremePoints().Count(),  c.RedundantPoints().Count(),
            c.SuspiciousPoints().Count(),       c.OneAndTwoPointsContours().Count(),
            c.ContoursWrongDirection().Count(), c.ContoursOverlapping().Count(),
            c.DuplicateGlyphs().Count(),        c.EmptyComposites().Count(),
            c.ScaledComponents().Count(),       c.DuplicateContours().Count()};
}

// Two squares crossing each other, a duplicate of the first, a two-point contour,
// a redundant point, a curve whose extreme has no point, an empty component and a
// scaled one.
void AddTroubles(TTestLayer& layer, TTestGlyph* aEmpty, TTestGlyph* aFull) {
    TOutlineElements& e = layer.Elements();
    AddRectCW(e, 0, 0, 100, 100);
    AddRectCW(e, 50, 50, 150, 150);
    AddRectCW(e, 0, 0, 100, 100);
    AddPolygon(e, {500, -50, 510, -40});
    AddPolygon(e, {300, 0, 300, 50, 300, 100, 400, 100, 400, 0});
    TContour& curve = e.AddPath(bcQuadraticTTF)->Contour();
    curve.AddNewPointDouble(600, 0, true);
    curve.AddNewPointDouble(650, 400, false);  // its top (200) above every on-curve point
    curve.AddNewPointDouble(700, 0, true);
    AddComponentOf(e, aEmpty, 0, 0);
    AddComponentOf(e, aFull, 1000, 0)->Component().xScale = 0.5;
}

} // namespace

TEST(OutlineIssueCache, ComputedTogetherOnceAndEmptiedByInvalidate) {
    TTestFont font;
    TTestGlyph* empty = font.Add(QStringLiteral("empty"));
    TTestGlyph* full = font.Add(QStringLiteral("full"));
    AddRectCW(full->Elements(), 0, 0, 10, 10);
    TTestGlyph* g = font.Add(QStringLiteral("g"));
    TTestLayer layer(g, &font);
    AddTroubles(layer, empty, full);
    TOutlineIssues cache(&layer);
    EXPECT_FALSE(cache.FieldsCalculated());
    EXPECT_EQ(cache.CalculationCount(), 0);

    EXPECT_EQ(cache.ScaledComponents().Count(), 1);
    EXPECT_EQ(cache.CalculationCount(), 1);
    const QList<int> first = Counts(cache);
    EXPECT_EQ(cache.CalculationCount(), 1);
    EXPECT_TRUE(cache.FieldsCalculated());
    // Every list that this outline should fill is filled, from the one run.
    EXPECT_GT(first[0], 0);   // crossing elements
    EXPECT_GT(first[1], 0);   // their crossing points
    EXPECT_GT(first[6], 0);   // a curve extreme without a point
    EXPECT_GT(first[7], 0);   // a redundant point
    EXPECT_EQ(first[9], 1);   // the two-point contour
    EXPECT_GT(first[11], 0);  // overlapping contours
    EXPECT_EQ(first[13], 1);  // the empty component
    EXPECT_EQ(first[15], 1);  // the duplicate contour
    EXPECT_EQ(first[5], 0);   // never filled

    cache.Invalidate();
    EXPECT_FALSE(cache.FieldsCalculated());
    EXPECT_EQ(cache.CalculationCount(), 1);
    // The next read recomputes all of them.
    layer.Elements().Delete(2);
    const QList<int> second = Counts(cache);
    EXPECT_EQ(cache.CalculationCount(), 2);
    EXPECT_EQ(second[15], 0);
    EXPECT_EQ(second[9], 1);
}

TEST(OutlineIssueCache, InvalidateEmptiesEveryListAtOnce) {
    TTestFont font;
    TTestGlyph* empty = font.Add(QStringLiteral("empty"));
    TTestGlyph* full = font.Add(QStringLiteral("full"));
    AddRectCW(full->Elements(), 0, 0, 10, 10);
    TTestLayer layer(font.Add(QStringLiteral("g")), &font);
    AddTroubles(layer, empty, full);
    TOutlineIssues cache(&layer);
    EXPECT_NE(Counts(cache), QList<int>(16, 0));
    cache.Invalidate();
    // A refresh without an outline adds nothing: what is read is what Invalidate left.
    layer.fHideOutline = true;
    EXPECT_EQ(Counts(cache), QList<int>(16, 0));
    EXPECT_EQ(cache.CalculationCount(), 2);
}

TEST(OutlineIssueCache, EmptyOutlineGivesSixteenEmptyLists) {
    TTestLayer layer;
    TOutlineIssues cache(&layer);
    EXPECT_EQ(Counts(cache), QList<int>(16, 0));
}

TEST(OutlineIssueCache, CrossingContoursAndTheirPointsSortedByX) {
    TTestLayer layer;
    AddRectCW(layer.Elements(), 0, 0, 100, 100);
    AddRectCW(layer.Elements(), 50, 50, 150, 150);
    TOutlineIssues cache(&layer);
    EXPECT_EQ(Indexes(cache.IntersectingElements()), (QList<int>{0, 1}));
    const TCoordinateList& points = cache.IntersectingContoursPoints();
    ASSERT_EQ(points.Count(), 2);
    EXPECT_EQ(points[0].X, 50);
    EXPECT_EQ(points[0].Y, 100);
    EXPECT_EQ(points[1].X, 100);
    EXPECT_EQ(points[1].Y, 50);
    EXPECT_EQ(cache.IntersectingComponents().Count(), 0);
}

TEST(OutlineIssueCache, OverlapBitsOnlyWhenSwitchedOnAndCrossing) {
    TTestLayer layer;
    AddRectCW(layer.Elements(), 0, 0, 100, 100);
    TOutlineIssues cache(&layer);
    EXPECT_FALSE(ExportOverlapFlags);
    EXPECT_FALSE(GlyfHasOverlap(cache));
    ExportOverlapFlags = true;
    EXPECT_FALSE(GlyfHasOverlap(cache));
    AddRectCW(layer.Elements(), 50, 50, 150, 150);
    cache.Invalidate();
    EXPECT_TRUE(GlyfHasOverlap(cache));
    ExportOverlapFlags = false;
    EXPECT_FALSE(GlyfHasOverlap(cache));
}
