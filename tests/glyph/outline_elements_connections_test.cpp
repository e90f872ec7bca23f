/*
 * Checks how an outline's elements relate to the glyphs their components refer to: which glyphs
 * are reached, where expansion stops in cyclic, deep or doubling fonts, and what the list answers
 * about changes, flags, metrics and names. Each test builds a small font in memory, links its
 * glyphs with components, and calls the list's methods directly. The test glyphs carry plain
 * fields that a test sets as the glyph's answers, and counters of how often it was asked, so both
 * the result and the length of a walk can be checked. Listeners count the change notifications of
 * a list.
 */
#include <gtest/gtest.h>

#include "glyph_test_font.h"

namespace vellumite {
namespace {

using testing::AddComponentOf;
using testing::AddRectCW;
using testing::TTestFont;
using testing::TTestGlyph;

TEST(OutlineElementsConnectionsTest, UsesGlyphDirectlyAndThroughNestedComponents) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* dot = font.Add("dot");
    auto* acute = font.Add("acute");
    auto* aacute = font.Add("Aacute");
    AddRectCW(a->Elements(), 0, 0, 1, 1);
    AddRectCW(dot->Elements(), 0, 0, 1, 1);
    AddComponentOf(acute->Elements(), dot);
    AddComponentOf(aacute->Elements(), a);
    AddComponentOf(aacute->Elements(), acute);
    EXPECT_TRUE(aacute->Elements().UsesGlyph(a->fIndex));
    EXPECT_TRUE(aacute->Elements().UsesGlyph(acute->fIndex));
    EXPECT_TRUE(aacute->Elements().UsesGlyph(dot->fIndex));
    // UsesGlyph starts from the components, so the glyph that owns the list does not count unless
    // a component leads back to it. GlyphUsesGlyph below takes the glyph itself as used, which is
    // why the same index gives true there.
    EXPECT_FALSE(aacute->Elements().UsesGlyph(aacute->fIndex));
    EXPECT_FALSE(a->Elements().UsesGlyph(a->fIndex));
    EXPECT_TRUE(GlyphUsesGlyph(aacute, aacute->fIndex));
    EXPECT_TRUE(GlyphUsesGlyph(aacute, dot->fIndex));
    // The relation has a direction: Aacute uses both A and acute, but that does not connect acute
    // with A.
    EXPECT_FALSE(GlyphUsesGlyph(acute, a->fIndex));
}

TEST(OutlineElementsConnectionsTest, ACyclicPairDoesNotMakeItsUserUseItself) {
    TTestFont font;
    auto* p = font.Add("p");
    auto* q = font.Add("q");
    auto* user = font.Add("user");
    AddComponentOf(p->Elements(), q);  // a damaged font: p and q refer to each other
    AddComponentOf(q->Elements(), p);
    AddComponentOf(user->Elements(), p);
    // The walk goes from user to p, to q and back to p. It has to stop at a glyph it has already
    // seen, and it must not take meeting p again for having found user.
    EXPECT_FALSE(user->Elements().UsesGlyph(user->fIndex));
    EXPECT_TRUE(user->Elements().UsesGlyph(q->fIndex));
    EXPECT_TRUE(p->Elements().UsesGlyph(p->fIndex));  // p really reaches itself
    EXPECT_FALSE(p->Elements().UsesGlyph(user->fIndex));
    // Expanding the cycle ends: the decomposition is empty, nothing overflows.
    TOutlineElements paths(nullptr);
    user->Elements().Decompose(paths);
    EXPECT_EQ(paths.Count(), 0);
    TElementSelection sel;
    // Hit testing looks through a component at its outline, so it meets the same cycle. Neither p
    // nor q holds a path, so there is nothing to hit.
    EXPECT_FALSE(user->Elements().ElementsAtPos({0, 0}, 1, sel, {etComponent}));
    // The mark for an expansion in progress must be gone from both glyphs afterwards, also when
    // the cycle cut the expansion short.
    EXPECT_FALSE(p->fExpanding);
    EXPECT_FALSE(q->fExpanding);
}

TEST(OutlineElementsConnectionsTest, DeepChainsAreExpandedToABoundedDepth) {
    TTestFont font;
    auto* leaf = font.Add("leaf");
    AddRectCW(leaf->Elements(), 0, 0, 1, 1);
    TTestGlyph* previous = leaf;
    for (int i = 0; i < 5000; ++i) {
        TTestGlyph* g = font.Add(QStringLiteral("g%1").arg(i));
        // g0 refers to the leaf and each later glyph to the one before it, shifted by 1 in x. In
        // glyph gN the leaf therefore lies N + 1 levels down and N + 1 units to the right.
        AddComponentOf(g->Elements(), previous, 1, 0);
        previous = g;
    }
    // A query walks every glyph without recursion.
    EXPECT_TRUE(previous->Elements().UsesGlyph(leaf->fIndex));
    TOutlineElements paths(nullptr);
    previous->Elements().Decompose(paths);
    // The leaf at the far end holds the chain's one path. An expansion that stops before reaching
    // it yields no contour at all, not a partial one.
    EXPECT_EQ(paths.Count(), 0);
    // A chain within the limit decomposes in full.
    TOutlineElements shallow(nullptr);
    font.Glyph(QStringLiteral("g%1").arg(10))->Elements().Decompose(shallow);
    ASSERT_EQ(shallow.Count(), 1);
    // From g10 down to g0 there are eleven components, each adding 1 to x, so the leaf's first
    // point moves from 0 to 11.
    EXPECT_EQ(shallow[0]->AsPath()->Contour().Items(0).Coordinate.X, 11);
}

TEST(OutlineElementsConnectionsTest, DoublingCompositesExpandToABoundedTotal) {
    // Each level uses the one below twice: 2^40 copies of the leaf if nothing stopped it.
    TTestFont font;
    auto* leaf = font.Add("leaf");
    AddRectCW(leaf->Elements(), 0, 0, 1, 1);
    TTestGlyph* previous = leaf;
    for (int i = 0; i < 40; ++i) {
        TTestGlyph* g = font.Add(QStringLiteral("d%1").arg(i));
        AddComponentOf(g->Elements(), previous);
        AddComponentOf(g->Elements(), previous, 1, 0);
        previous = g;
    }
    TOutlineContours contours;
    // Both top components write into the same contour list, so the limit below is checked against
    // their sum.
    for (int i = 0; i < previous->Elements().Count(); ++i) previous->Elements()[i]->CopyDecomposed(contours);
    EXPECT_LE(contours.Count(), TComponentExpansion::MaxExpansions);
    // The budget is per outermost expansion: a small composite afterwards is whole.
    TOutlineElements paths(nullptr);
    font.Glyph("d2")->Elements().Decompose(paths);
    // The number of leaf copies doubles with each level: d0 has 2, d1 has 4 and d2 has 8.
    EXPECT_EQ(paths.Count(), 8);
}

TEST(OutlineElementsConnectionsTest, InitCompositeConnections) {
    TTestFont font;
    for (int i = 0; i < 300; ++i) font.Add(QStringLiteral("g%1").arg(i));
    TOutlineElements& list = font.Glyph(0)->Elements();
    // The font has glyphs 0 to 299, so index 500 names none and this component cannot be
    // connected, while 299 below is the last index that can.
    list.AddComponent()->Component().GlyphIndexOrg = 500;
    list.AddComponent()->Component().GlyphIndexOrg = 299;
    list.AddPath(bcQuadraticTTF);
    AddRectCW(list, 0, 0, 1, 1);
    list.InitCompositeConnections();
    // The component without a glyph and the path without points are both dropped. The connected
    // component moves from index 1 to 0 and the rectangle from 3 to 1, keeping their order.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->AsComponent()->Component().fGlyph, font.Glyph(299));
    EXPECT_TRUE(list[1]->AsPath());
}

// The yes-or-no question the linked metrics ask ends its walk at the first glyph still
// changing, and answers what the collected states say of gsChanging.
TEST(OutlineElementsConnectionsTest, UsesChangingGlyphAgreesWithCollectedStates) {
    struct TCase {
        // Each component glyph has two sets, its own states and those its layers report. The
        // expected answer is true exactly where one of the four sets holds gsChanging;
        // gsOutlineChanged by itself must not count.
        TGlyphContainerStates FirstStates, FirstLayers, SecondStates, SecondLayers;
        bool Expected;
    };
    const TCase cases[] = {
        {{}, {}, {}, {}, false},
        {{gsOutlineChanged}, {gsOutlineChanged}, {}, {gsOutlineChanged}, false},
        {{gsChanging}, {}, {}, {}, true},                  // the first component itself
        {{}, {}, {gsChanging}, {}, true},                  // the second one
        {{}, {}, {gsOutlineChanged}, {gsChanging}, true},  // deeper in the second's tree
    };
    for (const TCase& t : cases) {
        // A new font for each case keeps the states of one case out of the next.
        TTestFont font;
        auto* first = font.Add("A");
        auto* second = font.Add("B");
        TOutlineElements& list = font.Add("C")->Elements();
        AddComponentOf(list, first);
        AddComponentOf(list, second);
        first->fStates = t.FirstStates;
        first->fLayerStates = t.FirstLayers;
        second->fStates = t.SecondStates;
        second->fLayerStates = t.SecondLayers;
        EXPECT_EQ(list.UsesChangingGlyph(), t.Expected);
        // This call collects the states of the components into one set instead of stopping early,
        // so it serves as the reference for the short walk above.
        EXPECT_EQ(list.HasChangingDependancy().Contains(gsChanging), t.Expected);
    }
}

TEST(OutlineElementsConnectionsTest, DependencyQuestions) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    auto* c = font.Add("C");
    TOutlineElements& list = c->Elements();
    AddComponentOf(list, a);
    AddComponentOf(list, b);
    EXPECT_FALSE(list.HasChangedDependancy());
    a->fChanged = true;
    b->fChanged = true;
    // The query above has already asked both glyphs, so the counters start again from zero before
    // the walk is measured.
    a->fChangedAsked = b->fChangedAsked = 0;
    EXPECT_TRUE(list.HasChangedDependancy());
    EXPECT_EQ(a->fChangedAsked, 1);
    EXPECT_EQ(b->fChangedAsked, 0);  // the first answer ends the walk

    a->fStates = {gsChanging};
    b->fLayerStates = {gsOutlineChanged};
    // The answer is the union over both glyphs, taking a's own states together with b's layer
    // states.
    EXPECT_EQ(list.HasChangingDependancy(), (TGlyphContainerStates{gsChanging, gsOutlineChanged}));

    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    list.SetListener(&listHeard);
    EXPECT_FALSE(list.HasMemberChanges());
    EXPECT_EQ(changes, 0);
    a->fMemberChanges = true;
    b->fMemberChanges = true;
    a->fMemberChangesAsked = b->fMemberChangesAsked = 0;
    EXPECT_TRUE(list.HasMemberChanges());
    EXPECT_EQ(a->fMemberChangesAsked, 1);
    EXPECT_EQ(b->fMemberChangesAsked, 1);  // every glyph is asked
    // Two glyphs report changes, but the list notifies its listener once for the whole call.
    EXPECT_EQ(changes, 1);

    EXPECT_FALSE(list.ContainsMarkedComponent());
    // The mark sits on the glyph the component refers to, not on the component, so setting it on b
    // changes the list's answer without touching the list.
    b->fFlags = {gfUsedBy};
    EXPECT_TRUE(list.ContainsMarkedComponent());

    b->fAutoAttach = true;
    list.ComponentsAutoAttach();
    // The glyph decides whether it is attached automatically: a has no fAutoAttach set and is not
    // asked for a position.
    EXPECT_EQ(a->fPositionCalls, 0);
    EXPECT_EQ(b->fPositionCalls, 1);
}

TEST(OutlineElementsConnectionsTest, ResetCompositesKeepsGlyphOptionsAndDirection) {
    TTestFont font;
    auto* a = font.Add("A");
    TOutlineElements list(nullptr);
    // The reference is read again after the reset, so ResetComposites has to change the member in
    // place and not replace the element.
    TCompositeMember& m = AddComponentOf(list, a, 10, 20)->Component();
    m.xScale = 0.5;
    m.UseMetrics = true;
    m.UseRound = true;
    m.OppositeDirection = true;
    list.ResetComposites();
    // Placement and metrics use go back to their defaults, while the rounding option, the
    // direction and the glyph link survive.
    EXPECT_TRUE(m.IdentityMatrix());
    EXPECT_EQ(m.offsetX, 0);
    EXPECT_FALSE(m.UseMetrics);
    EXPECT_TRUE(m.UseRound);
    EXPECT_TRUE(m.OppositeDirection);
    EXPECT_EQ(m.fGlyph, a);
}

TEST(OutlineElementsConnectionsTest, ProcessMemberHorDiff) {
    TTestFont font;
    auto* a = font.Add("A");
    auto* b = font.Add("B");
    TOutlineElements list(nullptr);
    TCompositeMember& ma = AddComponentOf(list, a, 100, 5)->Component();
    TCompositeMember& mb = AddComponentOf(list, b, 100, 5)->Component();
    // The first difference lies below the tolerance and must leave the offset alone; 0.00011
    // further down lies above it and is applied.
    a->fHorDiff = 0.00005;
    b->fHorDiff = 12;
    int changes = 0;
    testing::TElementsListener listHeard([&](TOutlineElements*) { ++changes; });
    list.SetListener(&listHeard);
    list.ProcessMemberHorDiff();
    EXPECT_EQ(ma.offsetX, 100);
    // The difference is subtracted from the x offset, 100 - 12 = 88, and y is left as it was.
    EXPECT_EQ(mb.offsetX, 88);
    EXPECT_EQ(mb.offsetY, 5);
    // Two components were looked at but one moved, and that gives one notification.
    EXPECT_EQ(changes, 1);
    a->fHorDiff = 0.00011;
    list.ProcessMemberHorDiff();
    EXPECT_DOUBLE_EQ(ma.offsetX, 100 - 0.00011);
}

TEST(OutlineElementsConnectionsTest, GenerateGlyphName) {
    TTestFont font;
    auto* f = font.Add("f");
    auto* i = font.Add("i");
    auto* smcp = font.Add("a.sc");
    auto* arab = font.Add("alef-ar");
    auto* odd = font.Add("oddname");
    odd->fCodePoint = -1;
    TOutlineElements empty(nullptr);
    EXPECT_EQ(empty.GenerateGlyphName(), QString());
    TOutlineElements fi(nullptr);
    AddComponentOf(fi, f);
    AddComponentOf(fi, i);
    AddRectCW(fi, 0, 0, 1, 1);
    // The component names are joined with an underscore in list order, and the rectangle adds
    // nothing to the name.
    EXPECT_EQ(fi.GenerateGlyphName(), QStringLiteral("f_i"));
    TOutlineElements withSuffix(nullptr);
    AddComponentOf(withSuffix, smcp);
    AddComponentOf(withSuffix, odd);
    // The suffix of a.sc is taken off its base name and put once after the joined names, even
    // though oddname has no suffix. A glyph with code point -1 still contributes its name.
    EXPECT_EQ(withSuffix.GenerateGlyphName(), QStringLiteral("a_oddname.sc"));
    TOutlineElements mixed(nullptr);
    AddComponentOf(mixed, arab);
    AddComponentOf(mixed, font.Add("x-cy"));
    // The endings -ar and -cy disagree, so no common name can be formed and the result is empty.
    EXPECT_EQ(mixed.GenerateGlyphName(), QString());
}

} // namespace
} // namespace vellumite
