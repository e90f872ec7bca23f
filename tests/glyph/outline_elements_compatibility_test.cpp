/*
 * Tests how one outline is compared with a main outline for interpolation and then rearranged to
 * correspond to it. Components are matched by glyph and, where the glyph is the same, by position;
 * paths are matched by shape, then aligned in start point and direction. The list being changed is
 * the one the method is called on, and main serves as the model. Most tests use small lists with a
 * known result, and the last feeds random ones to show that the matching comes to an end.
 */
#include <gtest/gtest.h>

#include <random>

#include "glyph_test_font.h"

namespace vellumite {
namespace {

using testing::AddComponentOf;
using testing::AddPolygon;
using testing::AddRectCW;
using testing::TTestFont;

// Writes each element as text, such as "A@10" for glyph A at x offset 10, or "path". Order, glyph
// and offset can then be compared in one step, and a failure prints readable lists. The y offset
// is not included.
QStringList Glyphs(const TOutlineElements& aElements) {
    QStringList out;
    for (int i = 0; i < aElements.Count(); ++i) {
        const TOutlineComponent* c = aElements[i]->AsComponent();
        out << (c ? c->Component().fGlyph->GetName() + QStringLiteral("@") +
                        QString::number(c->Component().offsetX)
                  : QStringLiteral("path"));
    }
    return out;
}

// One comparison covers both kinds of element. The lists one and two differ in component order,
// while one and three have the same components but a different contour.
TEST(OutlineElementsCompatibilityTest, CompatibleUnitesContoursAndComponents) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    TOutlineElements one(nullptr), two(nullptr);
    AddRectCW(one, 0, 0, 10, 10);
    AddComponentOf(one, a);
    AddComponentOf(one, b);
    AddRectCW(two, 0, 0, 20, 20);
    AddComponentOf(two, b);
    AddComponentOf(two, a);
    // The components run A, B in one list and B, A in the other, so the glyphs differ at both
    // places. Comparing the whole set also fails the test if an unexpected issue is added.
    EXPECT_EQ(one.Compatible(two), (TInterpolationIssues{lciOutlines, lciOutlineGlyphMismatch}));
    TOutlineElements three(nullptr);
    AddPolygon(three, {0, 0, 5, 5, 10, 0});
    AddComponentOf(three, a);
    AddComponentOf(three, b);
    EXPECT_TRUE(three.Compatible(three).Empty());
    // The first contour has four points here and three there, so matching components are not
    // enough.
    EXPECT_FALSE(one.Compatible(three).Empty());
    EXPECT_TRUE(one.CompatibleEx(one).Empty());
}

// Main decides which components there are and in what order, but a component that is already
// present keeps its own offset. That offset is what varies between the outlines to be
// interpolated.
TEST(OutlineElementsCompatibilityTest, MatchComponentsPlacesInsertsAndTrims) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    auto* g = font.Add("G");
    TOutlineElements main(nullptr);
    AddComponentOf(main, a, 1);
    AddComponentOf(main, b, 2);
    TOutlineElements other(nullptr);
    AddComponentOf(other, b, 20);
    AddComponentOf(other, a, 10);
    int changes = 0;
    testing::TElementsListener otherHeard([&](TOutlineElements*) { ++changes; });
    other.SetListener(&otherHeard);
    other.PerformMakeCompatible(main);
    // B@20 and A@10 change places and keep 20 and 10; main's 1 and 2 are not copied. The listener
    // hears a single change for the whole operation.
    EXPECT_EQ(Glyphs(other), (QStringList{"A@10", "B@20"}));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(other.Compatible(main).Empty());

    // A component of G that this list lacks is copied from main with main's matrix.
    TOutlineElements withG(nullptr);
    AddComponentOf(withG, a, 1);
    AddComponentOf(withG, g, 77)->Component().OppositeDirection = true;
    AddComponentOf(withG, b, 2);
    TOutlineElements lacking(nullptr);
    AddComponentOf(lacking, a, 10);
    AddComponentOf(lacking, b, 20);
    lacking.MatchComponents(withG);
    EXPECT_EQ(Glyphs(lacking), (QStringList{"A@10", "G@77", "B@20"}));
    EXPECT_TRUE(lacking[1]->AsComponent()->Component().OppositeDirection);

    // Three components against main's two: the third and everything after it go.
    TOutlineElements surplus(nullptr);
    AddComponentOf(surplus, a, 10);
    AddComponentOf(surplus, b, 20);
    AddComponentOf(surplus, a, 30);
    AddRectCW(surplus, 0, 0, 5, 5);
    // The rectangle goes too, though it is a path, because it stands after the first surplus
    // component.
    surplus.MatchComponents(main);
    EXPECT_EQ(Glyphs(surplus), (QStringList{"A@10", "B@20"}));
}

// Both components use the same glyph, so the glyph check alone sees no difference and only the
// offsets can show that the two are in the wrong order.
TEST(OutlineElementsCompatibilityTest, MatchComponentsSwapsComponentsThatTradedPlaces) {
    TTestFont font;
    auto* a = font.Add("A");
    TOutlineElements main(nullptr);
    AddComponentOf(main, a, 500);
    AddComponentOf(main, a, 0);
    TOutlineElements other(nullptr);
    AddComponentOf(other, a, 0);
    AddComponentOf(other, a, 500);
    // Main has 500, 0 and this list 0, 500. Each component is 500 away from its partner as they
    // stand, but exactly on it once exchanged.
    EXPECT_EQ(other.CompatibleEx(main), TInterpolationIssuesExtended{lciOutlineGlyphSwapped});
    other.MatchComponents(main);
    EXPECT_EQ(Glyphs(other), (QStringList{"A@500", "A@0"}));
    EXPECT_TRUE(other.CompatibleEx(main).Empty());
    // Slightly moved but in the same order: nothing moves.
    TOutlineElements near(nullptr);
    AddComponentOf(near, a, 480);
    AddComponentOf(near, a, 30);
    // In place the offsets differ by 20 and 30, exchanged they would differ by 480 and 470. The
    // present order is the closer one and must be kept.
    near.MatchComponents(main);
    EXPECT_EQ(Glyphs(near), (QStringList{"A@480", "A@30"}));
}

// A contour built from (x, y) on-curve points.
TContour* Path(TOutlineElements& aList, std::initializer_list<double> aXY) { return &AddPolygon(aList, aXY)->Contour(); }

// Three differences have to be undone together: the order of the paths, the start point of the
// five-point shape and the direction of the square. The coordinates are also off by a unit or
// more, so the match can't rely on equal points.
TEST(OutlineElementsCompatibilityTest, MatchPathsExchangesAndAlignsStartAndDirection) {
    TOutlineElements main(nullptr);
    Path(main, {0, 0, 0, 100, 100, 100, 100, 0});
    Path(main, {300, 0, 300, 50, 350, 60, 400, 0, 380, -20});
    TOutlineElements other(nullptr);
    // The second shape first, started elsewhere; the first shape reversed.
    Path(other, {403, 1, 381, -19, 302, 1, 301, 52, 351, 61});
    Path(other, {2, 1, 101, 1, 102, 101, 1, 102});
    // The five-point shape moves to index 1 and its start goes from (403, 1) to (302, 1), next to
    // main's (300, 0). The square moves to index 0 and is turned, so that (1, 102) follows (2, 1)
    // as (0, 100) follows (0, 0).
    other.MatchPaths(main);
    const TContour& c0 = other[0]->AsPath()->Contour();
    const TContour& c1 = other[1]->AsPath()->Contour();
    ASSERT_EQ(c0.Count(), 4);
    ASSERT_EQ(c1.Count(), 5);
    const TContour& m0 = main[0]->AsPath()->Contour();
    const TContour& m1 = main[1]->AsPath()->Contour();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(PointDistance(c0.Items(i).Coordinate, m0.Items(i).Coordinate), 0, 3) << i;
    // The tolerance is 4 here because (403, 1) lies about 3.2 from (400, 0); in the square no
    // point is more than about 2.3 away.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(PointDistance(c1.Items(i).Coordinate, m1.Items(i).Coordinate), 0, 4) << i;
}

// A path that already corresponds must not be rebuilt. The address of its first point is compared
// as well as a coordinate, since a rebuilt contour could hold equal values in new points.
TEST(OutlineElementsCompatibilityTest, CorrespondingPathIsLeftUntouched) {
    TOutlineElements main(nullptr);
    Path(main, {0, 0, 0, 100, 100, 100, 100, 0});
    TOutlineElements other(nullptr);
    TContour* c = Path(other, {1, 1, 1, 101, 101, 101, 101, 1});
    const TTrueTypePoint* first = &c->Items(0);
    other.MatchPaths(main);
    EXPECT_EQ(&c->Items(0), first);
    EXPECT_EQ(c->Items(1).Coordinate.Y, 101);
}

// Every input ends, whatever the shapes: random lists with surplus paths and
// components against random mains.
TEST(OutlineElementsCompatibilityTest, MakeCompatibleEndsOnRandomInput) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    // The fixed seed makes runs repeat with the same standard library, so a failing round can be
    // run again.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> coord(-200, 200);
    std::uniform_int_distribution<int> pick(0, 3);
    auto fill = [&](TOutlineElements& aList, int aCount) {
        for (int e = 0; e < aCount; ++e) {
            // Values 2 and 3 both lead to a path, so about half the elements are paths and a
            // quarter go to each glyph.
            const int kind = pick(rng);
            if (kind == 0) {
                AddComponentOf(aList, a, coord(rng), coord(rng));
            } else if (kind == 1) {
                AddComponentOf(aList, b, coord(rng), coord(rng));
            } else {
                TOutlinePath* p = aList.AddPath(bcQuadraticTTF);
                const double cx = coord(rng), cy = coord(rng);
                // Squares of one point structure, so that many candidates are valid.
                for (auto [dx, dy] : {std::pair{0, 0}, {0, 40}, {40, 40}, {40, 0}})
                    p->Contour().AddNewPointDouble(cx + dx + coord(rng) / 50, cy + dy + coord(rng) / 50, true);
            }
        }
    };
    // The sizes run from 1 to 7 for main and from 1 to 11 for the other list. As 7 and 11 share no
    // factor, no pair of sizes repeats within the 60 rounds, and either list can be the longer
    // one.
    for (int round = 0; round < 60; ++round) {
        TOutlineElements main(nullptr), other(nullptr);
        fill(main, 1 + round % 7);
        fill(other, 1 + (round * 5) % 11);
        other.PerformMakeCompatible(main);
        // Main may have fewer components but never gets exceeded: surplus ones must be gone.
        // Beyond this, the test passes simply by each call returning.
        EXPECT_LE(other.OutlineComponents().Count(), main.OutlineComponents().Count());
    }
}

} // namespace
} // namespace vellumite
