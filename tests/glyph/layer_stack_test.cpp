// The layer stack of a glyph and the layer kinds: change marks and the interpolator,
// the default master, finding, forcing, regenerating and deleting master layers, the
// holders of layers at any location, compatibility, tags and the mask.
#include <gtest/gtest.h>

#include <cmath>

#include "glyph/layer_stack.h"
#include "layer_stack_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// A glyph with one layer per listed master, each a square of its own size.
struct TStackFixture {
    // With aBlack the font has a third master at position 2; the first two are there in either
    // case.
    explicit TStackFixture(bool aBlack = false) : font(aBlack) { glyph = font.Add(QStringLiteral("a")); }
    TGlyphLayers& Stack() { return glyph->Layers(); }
    // Each call makes a new layer, even for a master that already has one. Drawing the square sets
    // change marks, so tests that look at marks call ResetStates afterwards.
    TGlyphLayerMaster* Add(int32_t aMaster, double aSize) {
        TGlyphLayerMaster* l = Stack().AddMaster(font.Master(aMaster));
        AddRectCW(l->Outline()->Elements(), 0, 0, aSize, aSize);
        return l;
    }
    TLayerTestFont font;
    TLayerTestGlyph* glyph;
};

// The test font has one axis, so a location is a single value; the default master lies at 0 and
// the second at 1.
TVarTuple Tuple(double v) {
    TVarTuple t;
    t.Add(v);
    return t;
}

// Counts the main outline only; the mask is counted separately.
int32_t ElementCount(const TBaseGlyphLayer& aLayer) { return aLayer.Outline()->Elements().Count(); }

} // namespace

// --- change marks and the interpolator ---------------------------------------------

TEST(LayerStack, AMainOutlineChangeMarksLayerAndStackAndDropsTheInterpolator) {
    // Declared before the fixture and so destroyed after it, which keeps the log alive while the
    // stack goes away.
    TInterpolatorScope scope;
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    TGlyphLayerMaster* bold = f.Add(1, 120);
    // Interpolator() only reports what exists. It has to be asked for here, or the later check for
    // null would prove nothing.
    f.Stack().InterpolatorNeeded();
    ASSERT_NE(f.Stack().Interpolator(), nullptr);
    EXPECT_EQ(scope.fLog.Prepared, 1);
    f.Stack().ResetStates();
    ASSERT_TRUE(f.Stack().CompatibleLayers());  // the cached value is fresh

    AddRectCW(bold->Outline()->Elements(), 10, 10, 20, 20);

    // The mark goes to the changed layer and up to the stack, but not sideways to the other layer.
    EXPECT_TRUE(bold->States().Contains(lsOutlineChanged));
    EXPECT_FALSE(regular->States().Contains(lsOutlineChanged));
    EXPECT_TRUE(f.Stack().States().Contains(lsOutlineChanged));
    EXPECT_EQ(f.Stack().Interpolator(), nullptr);
    EXPECT_EQ(scope.fLog.Destroyed, 1);
    // The stack recalculates compatibility: the bold layer has one contour more.
    EXPECT_FALSE(f.Stack().CompatibleLayers());
}

TEST(LayerStack, AMaskChangeMarksLayerAndStackButKeepsTheInterpolator) {
    TInterpolatorScope scope;
    TStackFixture f;
    f.Add(0, 100);
    TGlyphLayerMaster* bold = f.Add(1, 120);
    f.Stack().InterpolatorNeeded();
    // The pointer is kept so the check below proves that the same object survived, not that a new
    // one was made.
    TGlyphLayerInterpolatorBase* interpolator = f.Stack().Interpolator();
    f.Stack().ResetStates();

    AddRectCW(bold->MaskOutline().Elements(), 10, 10, 20, 20);

    EXPECT_TRUE(bold->States().Contains(lsOutlineChanged));
    // The stack still needs the mark, since a mask edit is a change to the glyph even though masks
    // do not feed the interpolation.
    EXPECT_TRUE(f.Stack().States().Contains(lsOutlineChanged));
    EXPECT_EQ(f.Stack().Interpolator(), interpolator);
    EXPECT_EQ(scope.fLog.Destroyed, 0);
}

TEST(LayerStack, AMetricsChangeMarksOnlyTheLayer) {
    TInterpolatorScope scope;
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    f.Stack().InterpolatorNeeded();
    f.Stack().ResetStates();
    regular->Metrics().InitAW(500);
    regular->Metrics().Changed();
    EXPECT_TRUE(regular->States().Contains(lsOutlineChanged));
    // States() of the stack holds only its own marks. Code that needs to know about changes in the
    // layers must ask CalcCombinedStates().
    EXPECT_FALSE(f.Stack().States().Contains(lsOutlineChanged));
    EXPECT_NE(f.Stack().Interpolator(), nullptr);
    // The combined states carry it up.
    EXPECT_TRUE(f.Stack().CalcCombinedStates().Contains(lsOutlineChanged));
}

TEST(LayerStack, ASwapWithTheMaskKeepsTheInterpolatorAndTwoSwapsRestore) {
    TInterpolatorScope scope;
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    // Two squares in the mask against one in the outline, so the counts show which content is on
    // which side.
    AddRectCW(regular->MaskOutline().Elements(), 0, 0, 5, 5);
    AddRectCW(regular->MaskOutline().Elements(), 10, 0, 15, 5);
    regular->OwnSelection().ElementSelection().AddSelection(0);
    f.Stack().InterpolatorNeeded();
    f.Stack().ResetStates();

    regular->SwapWithMask();
    EXPECT_EQ(ElementCount(*regular), 2);
    EXPECT_EQ(regular->MaskOutline().Elements().Count(), 1);
    // The selection holds element indices, which would point into other content after the swap, so
    // it is emptied.
    EXPECT_EQ(regular->OwnSelection().ElementSelection().Count(), 0);
    EXPECT_TRUE(regular->States().Contains(lsOutlineChanged));
    EXPECT_TRUE(f.Stack().States().Contains(lsOutlineChanged));
    EXPECT_NE(f.Stack().Interpolator(), nullptr);

    regular->SwapWithMask();
    EXPECT_EQ(ElementCount(*regular), 1);
    EXPECT_EQ(regular->MaskOutline().Elements().Count(), 2);
    // The original square reached to 100, which proves the content came back and not just the
    // count.
    EXPECT_DOUBLE_EQ(regular->Outline()->BoundingBox().Right, 100);
    // The outlines still report to the layer after two swaps.
    f.Stack().ResetStates();
    // A mask change would keep the interpolator, so its loss below shows that this outline again
    // reports as the main one.
    AddRectCW(regular->Outline()->Elements(), 1, 1, 2, 2);
    EXPECT_EQ(f.Stack().Interpolator(), nullptr);
}

TEST(LayerStack, CopyToMaskReplacesOrAppendsTheSelectedOrAllElements) {
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    AddRectCW(regular->Outline()->Elements(), 200, 0, 300, 100);
    // One square is in the mask beforehand: replacing gives 2 elements, appending would give 3.
    AddRectCW(regular->MaskOutline().Elements(), 0, 0, 1, 1);

    regular->CopyToMask(false);  // nothing selected: the whole outline replaces the mask
    EXPECT_EQ(regular->MaskOutline().Elements().Count(), 2);
    regular->CopyToMask(true);
    // Both outline elements join the two already there: 2 + 2 = 4.
    EXPECT_EQ(regular->MaskOutline().Elements().Count(), 4);

    regular->OwnSelection().ElementSelection().AddSelection(1);
    regular->CopyToMask(false);
    ASSERT_EQ(regular->MaskOutline().Elements().Count(), 1);
    // Element 1 is the square from 200 to 300, so the left edge shows that the selected one was
    // copied.
    EXPECT_DOUBLE_EQ(regular->MaskOutline().BoundingBox().Left, 200);

    // The selection now holds 1 and 7. Element 1 is appended first, 1 + 1 = 2, then 7 throws; the
    // copy is not rolled back.
    regular->OwnSelection().ElementSelection().AddSelection(7);
    EXPECT_THROW(regular->CopyToMask(true), EArgumentOutOfRangeException);
    EXPECT_EQ(regular->MaskOutline().Elements().Count(), 2);  // what came before the bad index stays
}

// --- the default master ------------------------------------------------------------

TEST(LayerStack, DefaultMasterSkipsIgnoredLayers) {
    struct TCase {
        const char* name;
        std::vector<int32_t> masters;  // stack order, by master position
        std::vector<bool> ignored;
        int32_t expected;  // stack position, -1 for none
    };
    // Master position 0 is the default of the font. For {1, 0} with {false, true}, the default's
    // layer is at stack position 1 but ignored, so the first layer that is not ignored, position
    // 0, is taken.
    const TCase cases[] = {
        {"default first", {0, 1}, {false, false}, 0},
        {"default second", {1, 0}, {false, false}, 1},
        {"default ignored, first other", {1, 0}, {false, true}, 0},
        {"default ignored first", {0, 1}, {true, false}, 1},
        {"all ignored", {0, 1}, {true, true}, -1},
        {"no default layer", {1}, {false}, 0},
        {"empty", {}, {}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStackFixture f;
        for (size_t i = 0; i < c.masters.size(); ++i) f.Add(c.masters[i], 100)->SetIgnore(c.ignored[i]);
        TGlyphLayerMaster* expected = c.expected < 0 ? nullptr : f.Stack().Items(c.expected);
        EXPECT_EQ(f.Stack().DefaultMaster(), expected);
        // MainOutline follows the same choice and is null when there is no default master, so
        // callers must check it.
        EXPECT_EQ(f.Stack().MainOutline(), expected ? expected->Outline() : nullptr);
    }
}

TEST(LayerStack, WithEveryLayerIgnoredEveryLayerReportsOnlyOutlines) {
    TStackFixture f;
    TGlyphLayerMaster* a = f.Add(0, 100);
    TGlyphLayerMaster* b = f.Add(1, 100);
    a->SetIgnore(true);
    b->SetIgnore(true);
    // Issues are cached, so they are dropped here before the ignored flags are judged.
    f.Stack().InvalidateCompatibility();
    // With no default master there is no outline to compare with, so each layer gets the general
    // issue and no details.
    EXPECT_EQ(a->CompatibilityIssues(), TInterpolationIssues{lciOutlines});
    EXPECT_EQ(b->CompatibilityIssues(), TInterpolationIssues{lciOutlines});
    EXPECT_TRUE(a->CompatibilityIssuesExtended().Empty());
    EXPECT_FALSE(f.Stack().CompatibleLayers());
}

TEST(LayerStack, TheDefaultLayerHasNoIssuesAndAMismatchAloneIsCompatible) {
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    TGlyphLayerMaster* bold = f.Add(1, 150);
    // The default layer is the reference for the others and has nothing to be compared with.
    EXPECT_TRUE(regular->CompatibilityIssues().Empty());
    // The squares differ in size but not in structure, and only structure counts.
    EXPECT_TRUE(bold->CompatibilityIssues().Empty());
    EXPECT_TRUE(f.Stack().CompatibleLayers());
    // There is nothing to make compatible while the layers already match.
    EXPECT_FALSE(f.Stack().AllowMakeCompatible());
    // A cubic contour against a quadratic one cannot be interpolated.
    bold->Outline()->Clear();
    AddRectCW(bold->Outline()->Elements(), 0, 0, 150, 150, bcCubicCFF);
    EXPECT_TRUE(bold->CompatibilityIssues().Contains(lciOutlineContourFlavour));
    EXPECT_FALSE(bold->CompatibleOutlines());
    // The fault is booked on the differing layer only; one such layer is enough to make the whole
    // stack incompatible.
    EXPECT_TRUE(regular->CompatibleOutlines());
    EXPECT_FALSE(f.Stack().CompatibleLayers());
    EXPECT_TRUE(f.Stack().AllowMakeCompatible());
}

TEST(LayerStack, CompatibleMastersEditTheDefaultMastersSelection) {
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    TGlyphLayerMaster* bold = f.Add(1, 150);
    // While the outlines match, an element index means the same in both layers, so one selection
    // can serve both.
    EXPECT_EQ(bold->Selection(), &regular->OwnSelection());
    AddRectCW(bold->Outline()->Elements(), 0, 0, 1, 1, bcCubicCFF);
    // The extra cubic contour breaks the match, and the layer falls back to its own selection. The
    // choice is made again at each call, so the pointer should not be kept across edits.
    EXPECT_EQ(bold->Selection(), &bold->OwnSelection());
}

// --- finding layers ----------------------------------------------------------------

TEST(LayerStack, FindByLayerMatchesTuplesWithinTheTolerance) {
    TStackFixture f;
    f.Add(0, 100);
    TGlyphLayerMaster* bold = f.Add(1, 120);
    EXPECT_EQ(f.Stack().FindByLayer(f.font.Master(1)), bold);
    struct TCase {
        double value;
        bool found;
    };
    // The second master lies at 1. A distance of 0.00009 still matches and one of 0.0002 does not,
    // on either side.
    for (const TCase& c : {TCase{1, true}, {1.00009, true}, {0.99991, true}, {1.0002, false}, {0.9997, false}}) {
        SCOPED_TRACE(c.value);
        TLayerInterpolated at(Tuple(c.value));
        EXPECT_EQ(f.Stack().FindByLayer(&at), c.found ? bold : nullptr);
    }
    TVarTuple two = Tuple(1);
    two.Add(0);
    TLayerInterpolated twoAxes(two);
    // The tuple (1, 0) has a second axis that the master lacks; tuples of different length do not
    // match even when the shared values agree.
    EXPECT_EQ(f.Stack().FindByLayer(&twoAxes), nullptr);
    // A master without a layer is not found through its tuple.
    TStackFixture g;
    g.Add(0, 100);
    EXPECT_EQ(g.Stack().FindByLayer(g.font.Master(1)), nullptr);
    EXPECT_EQ(g.Stack().IndexByLayer(g.font.Master(0)), 0);
    TLayerInterpolated origin(Tuple(0));
    // The tuple equals that of the default master, which FindByLayer would accept, but
    // IndexByLayer compares identity.
    EXPECT_EQ(g.Stack().IndexByLayer(&origin), -1);  // only the very object counts
}

// --- copies ------------------------------------------------------------------------

TEST(LayerStack, DuplicateWithItselfChangesNothing) {
    TInterpolatorScope scope;
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    f.Stack().InterpolatorNeeded();
    f.Stack().ResetStates();
    // Copying onto itself has to be caught first: clearing the target before the copy would empty
    // the source as well. It also leaves no marks and keeps the interpolator.
    regular->Duplicate_C222(regular, true, true);
    EXPECT_EQ(ElementCount(*regular), 1);
    EXPECT_TRUE(regular->States().Empty());
    EXPECT_TRUE(f.Stack().States().Empty());
    EXPECT_NE(f.Stack().Interpolator(), nullptr);
}

TEST(LayerStack, DuplicateCopiesOutlineAndOptionallyMetricsOrClears) {
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    TGlyphLayerMaster* bold = f.Add(1, 50);
    AddRectCW(regular->Outline()->Elements(), 200, 0, 300, 100);
    regular->Metrics().InitAW(640);
    bold->Metrics().InitAW(10);

    bold->Duplicate_C222(regular, false, false);
    EXPECT_EQ(ElementCount(*bold), 2);
    // Both flags are false, so the outline is replaced and the advance width keeps its own value
    // of 10.
    EXPECT_DOUBLE_EQ(bold->Metrics().AdvanceWidth(), 10);
    f.Stack().ResetStates();
    bold->DuplicateDefaultOutline_C111();
    // This variant takes the default master as source and brings its metrics along, 640 in place
    // of 10.
    EXPECT_DOUBLE_EQ(bold->Metrics().AdvanceWidth(), 640);
    EXPECT_TRUE(bold->States().Contains(lsOutlineChanged));
    bold->Duplicate_C222(nullptr, false, true);
    // A null source empties the outline but leaves the metrics at 640.
    EXPECT_EQ(ElementCount(*bold), 0);
    EXPECT_DOUBLE_EQ(bold->Metrics().AdvanceWidth(), 640);
}

// --- creating and deleting layers --------------------------------------------------

TEST(LayerStack, ForceMasterInterpolatesOnlyWhenTheStackHasLayers) {
    TInterpolatorScope scope;
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Stack().ForceMaster(f.font.Master(0), true);
    // The first layer has nothing to be interpolated from, so it stays empty although
    // interpolation was requested.
    EXPECT_EQ(scope.fLog.Generated, 0);
    EXPECT_EQ(ElementCount(*regular), 0);
    // A second request returns the layer that is there and adds none, unlike AddMaster.
    EXPECT_EQ(f.Stack().ForceMaster(f.font.Master(0), true), regular);
    EXPECT_EQ(f.Stack().Count(), 1);

    f.Stack().ResetStates();
    TGlyphLayerMaster* bold = f.Stack().ForceMaster(f.font.Master(1), true);
    ASSERT_EQ(scope.fLog.Generated, 1);
    EXPECT_FALSE(scope.fLog.InStack[0]);  // filled before it joins the stack
    EXPECT_TRUE(scope.fLog.Interpolating[0]);
    // The mark is set only while the layer is being filled and must not outlive that step.
    EXPECT_FALSE(bold->States().Contains(lsInterpolating));
    // The one element comes from the interpolator of the test, which adds a marker square to
    // whatever layer it fills.
    EXPECT_EQ(ElementCount(*bold), 1);
    EXPECT_EQ(f.Stack().Count(), 2);
    EXPECT_EQ(f.Stack().Items(1), bold);
    EXPECT_TRUE(f.Stack().States().Contains(lsOutlineChanged));
    // Filling the new layer did not drop the interpolator.
    EXPECT_NE(f.Stack().Interpolator(), nullptr);

    TStackFixture g;
    g.Add(0, 100);
    // With false the new layer stays empty even though the stack has a layer to interpolate from.
    EXPECT_EQ(ElementCount(*g.Stack().ForceMaster(g.font.Master(1), false)), 0);
}

TEST(LayerStack, ForceIntersectionsAddsMissingMastersAndAlwaysReportsAChange) {
    TInterpolatorScope scope;
    // Three masters and one layer, so two layers are missing.
    TStackFixture f(true);
    f.Add(0, 100);
    f.Stack().ForceIntersections();
    ASSERT_EQ(f.Stack().Count(), 3);
    EXPECT_EQ(f.Stack().Items(1)->Master(), f.font.Master(1));
    EXPECT_EQ(f.Stack().Items(2)->Master(), f.font.Master(2));
    EXPECT_EQ(scope.fLog.Generated, 2);
    f.Stack().ResetStates();
    f.Stack().ForceIntersections();
    EXPECT_EQ(f.Stack().Count(), 3);
    // The change mark is set even when no layer was added, so it cannot serve as a sign that the
    // stack grew.
    EXPECT_TRUE(f.Stack().States().Contains(lsOutlineChanged));
}

TEST(LayerStack, ReinterpolateIgnoresTheLayerWhileItIsRebuiltAndClearsTheFlagOnFailure) {
    TInterpolatorScope scope;
    TStackFixture f;
    f.Add(0, 100);
    TGlyphLayerMaster* bold = f.Add(1, 100);
    EXPECT_EQ(f.Stack().Reinterpolate(f.font.Master(1)), bold);
    // The test interpolator appends, so the old square and the marker make 2.
    EXPECT_EQ(ElementCount(*bold), 2);  // the marker square joined
    EXPECT_FALSE(bold->Ignore());
    EXPECT_EQ(f.Stack().Interpolator(), nullptr);  // dropped once the layer is rebuilt

    // The interpolator of the test now throws. The flag must be cleared on that path too, or the
    // layer would stay left out of the choice of default master.
    scope.fLog.Fail = true;
    EXPECT_THROW(f.Stack().Reinterpolate(f.font.Master(1)), Exception);
    EXPECT_FALSE(bold->Ignore());
}

TEST(LayerStack, DeleteMasterFreesEveryLayerOfTheMasterAndDropsTheInterpolator) {
    TInterpolatorScope scope;
    TStackFixture f;
    // The two layers of the second master surround the one of the first, so removal has to cope
    // with indices that shift while it walks the stack.
    f.Add(1, 100);
    f.Add(0, 100);
    f.Add(1, 100);  // AddMaster does not look for a layer first
    f.Stack().InterpolatorNeeded();
    f.Stack().DeleteMaster(f.font.Master(1));
    ASSERT_EQ(f.Stack().Count(), 1);
    EXPECT_EQ(f.Stack().Items(0)->Master(), f.font.Master(0));
    EXPECT_EQ(f.Stack().Interpolator(), nullptr);
}

TEST(LayerStack, DeleteVarLayersKeepsTheDefaultMastersLayersAndTheCachedCompatibility) {
    TStackFixture f;
    f.Add(0, 100);
    TGlyphLayerMaster* bold = f.Add(1, 100);
    // The extra cubic contour makes the layers incompatible, and the next line puts that answer in
    // the cache.
    AddRectCW(bold->Outline()->Elements(), 0, 0, 1, 1, bcCubicCFF);
    EXPECT_FALSE(f.Stack().CompatibleLayers());
    f.Stack().DeleteVarLayers();
    ASSERT_EQ(f.Stack().Count(), 1);
    EXPECT_EQ(f.Stack().Items(0)->Master(), f.font.Master(0));
    // Only the default layer is left, yet the old answer still stands. Whoever deletes layers this
    // way must call InvalidateCompatibility before asking again.
    EXPECT_FALSE(f.Stack().CompatibleLayers());
    f.Stack().InvalidateCompatibility();
    EXPECT_TRUE(f.Stack().CompatibleLayers());
}

// With no layers the default master is null, and the queries and edits below have to cope with
// that.
TEST(LayerStack, AnEmptyStackAnswersWithoutFailing) {
    TStackFixture f;
    TAlphaColor color = 7;
    EXPECT_EQ(f.Stack().DefaultMaster(), nullptr);
    EXPECT_EQ(f.Stack().MainOutline(), nullptr);
    EXPECT_FALSE(f.Stack().SameTagColor(color));
    EXPECT_FALSE(f.Stack().HasTags());
    EXPECT_FALSE(f.Stack().UsesGlyph(0));
    f.Stack().Decompose();
    f.Stack().RemoveOverlap();
    EXPECT_EQ(f.Stack().Count(), 0);
}

// --- holders of layers -------------------------------------------------------------

TEST(LayerStack, InstanceNeededExOwnsOnlyLayersItMade) {
    TInterpolatorScope scope;
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    f.Add(1, 100);
    {
        std::unique_ptr<TLayerInstance> held = f.Stack().InstanceNeededEx(f.font.Master(0));
        // The stack has a layer for this enabled master, so the holder only borrows it.
        EXPECT_EQ(held->Layer(), regular);
        EXPECT_FALSE(held->OwnsLayer());
    }
    EXPECT_EQ(f.Stack().Items(0), regular);  // freeing the holder left it in the stack
    EXPECT_EQ(ElementCount(*regular), 1);

    // Location 0.5 lies between the masters at 0 and 1, and no layer in the stack is found there.
    TLayerInterpolated between(Tuple(0.5));
    std::unique_ptr<TLayerInstance> a = f.Stack().InstanceNeededEx(&between);
    std::unique_ptr<TLayerInstance> b = f.Stack().InstanceNeededEx(&between);
    EXPECT_TRUE(a->OwnsLayer());
    // Layers made for a location are not shared: each holder gets, and later frees, its own.
    EXPECT_NE(a->Layer(), b->Layer());
    EXPECT_NE(dynamic_cast<TGlyphLayerInterpolated*>(a->Layer()), nullptr);
    // The made layers do not join the stack, which keeps its two masters.
    EXPECT_EQ(f.Stack().Count(), 2);
    EXPECT_EQ(a->Elements()->Count(), 1);  // the marker square of the interpolator
    EXPECT_EQ(a->Layer()->BaseLayer()->GetTuple()[0], 0.5);

    // A disabled master is not served from the stack even though its layer is still there; the
    // holder gets a layer made for it instead.
    f.font.Master(0)->SetEnabled(false);
    std::unique_ptr<TLayerInstance> disabled = f.Stack().InstanceNeededEx(f.font.Master(0));
    EXPECT_TRUE(disabled->OwnsLayer());
    EXPECT_NE(disabled->Layer(), regular);
}

TEST(LayerStack, AGlyphWithoutLayersGivesAnEmptyLayer) {
    TInterpolatorScope scope;
    TStackFixture f;
    std::unique_ptr<TLayerInstance> held = f.Stack().InstanceNeededEx(f.font.Master(0));
    EXPECT_TRUE(held->OwnsLayer());
    EXPECT_EQ(held->Elements()->Count(), 0);
    // No layer means no source to interpolate, so the interpolator is not called and the holder
    // gets an empty layer it owns.
    EXPECT_EQ(scope.fLog.Generated, 0);
    // An intermediate layer of a stack without a default master has no selection.
    EXPECT_EQ(dynamic_cast<TGlyphLayerNew*>(held->Layer())->Selection(), nullptr);
}

// --- tags --------------------------------------------------------------------------

TEST(LayerStack, SameTagColor) {
    TStackFixture f;
    TAlphaColor color = 0;
    TGlyphLayerMaster* a = f.Add(0, 100);
    // The only layer has no tag colour yet, so there is no common colour to report.
    EXPECT_FALSE(f.Stack().SameTagColor(color));
    TGlyphLayerMaster* b = f.Add(1, 100);
    a->TagObject().SetTagColor(0xFFFF0000);
    b->TagObject().SetTagColor(0xFFFF0000);
    EXPECT_TRUE(f.Stack().SameTagColor(color));
    EXPECT_EQ(color, 0xFFFF0000u);
    b->TagObject().SetTagColor(0xFF00FF00);
    // Set back so the next check shows that the parameter is written even when the answer is
    // false: it receives the colour of the first layer. Callers must go by the result and not by
    // the colour.
    color = 0;
    EXPECT_FALSE(f.Stack().SameTagColor(color));
    EXPECT_EQ(color, 0xFFFF0000u);
    EXPECT_TRUE(f.Stack().HasTags());
    const int32_t changes = f.glyph->fTagChanges;
    EXPECT_GE(changes, 3);  // every tag change reaches the glyph
    f.Stack().ClearTags();
    EXPECT_FALSE(f.Stack().HasTags());
    // Clearing reports once for each of the two layers.
    EXPECT_EQ(f.glyph->fTagChanges, changes + 2);
}

// --- curve conversion ----------------------------------------------------------------

namespace {
// A closed cubic path: a curve from (0, 0) to (100, 0) with the given handles, then a
// straight line back.
void AddCubicCurve(TOutlineElements& aElements, double aY1, double aY2) {
    // The points are on, off, off, on. Handles on the same side of the base line give an arch,
    // handles on opposite sides an S.
    TOutlinePath* p = aElements.AddPath(bcCubicCFF);
    p->Contour().AddNewPointDouble(0, 0, true);
    p->Contour().AddNewPointDouble(30, aY1, false);
    p->Contour().AddNewPointDouble(70, aY2, false);
    p->Contour().AddNewPointDouble(100, 0, true);
}
TContour& PathAt(TGlyphLayerMaster& aLayer, int32_t aIndex) {
    // The cast is unchecked, so the index must belong to a path and not to a component.
    return static_cast<TOutlinePath*>(aLayer.Outline()->Elements().Items(aIndex))->Contour();
}
} // namespace

TEST(LayerStack, JointQuadraticConversionSplitsAnInflectionOfOneMasterInEveryMaster) {
    TInterpolatorScope scope;
    TStackFixture f;
    // AddMaster is used directly because Add of the fixture would put a quadratic square in front
    // of the curve.
    TGlyphLayerMaster* regular = f.Stack().AddMaster(f.font.Master(0));
    TGlyphLayerMaster* bold = f.Stack().AddMaster(f.font.Master(1));
    AddCubicCurve(regular->Outline()->Elements(), 100, 100);  // an arch
    // The S bends the other way at its middle, t = 0.5, where x = (0 + 3 * 30 + 3 * 70 + 100) / 8
    // = 50. The arch has the same x values and so also passes x = 50 there.
    AddCubicCurve(bold->Outline()->Elements(), 100, -100);    // an S: one inflection
    ASSERT_TRUE(f.Stack().CompatibleLayers());
    f.Stack().InterpolatorNeeded();
    f.Stack().ResetStates();

    f.Stack().ForceCompatibleCurves(bcQuadraticTTF, 1.0);

    EXPECT_EQ(PathAt(*regular, 0).BezierCurve(), bcQuadraticTTF);
    EXPECT_EQ(PathAt(*bold, 0).BezierCurve(), bcQuadraticTTF);
    // Splitting only the S would leave the contours with different numbers of points, and they
    // could no longer be interpolated.
    EXPECT_EQ(PathAt(*regular, 0).Count(), PathAt(*bold, 0).Count());
    EXPECT_GT(PathAt(*regular, 0).Count(), 4);
    // The split point of the S lies on the arch too: both have an on-curve point at x = 50.
    for (TGlyphLayerMaster* l : {regular, bold}) {
        bool found = false;
        for (int32_t i = 0; i < PathAt(*l, 0).Count(); ++i) {
            const TTrueTypePoint p = PathAt(*l, 0).Items(i);
            // Only an on-curve point counts as a split; the small tolerance covers rounding in the
            // curve arithmetic.
            found = found || (p.OnCurve && std::fabs(p.Coordinate.X - 50) < 1e-6);
        }
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(f.Stack().States().Contains(lsOutlineChanged));
    // The interpolator was prepared from the cubic outlines and no longer fits the converted ones.
    EXPECT_EQ(f.Stack().Interpolator(), nullptr);
    EXPECT_TRUE(f.Stack().CompatibleLayers());
}

TEST(LayerStack, CurveConversionOfContoursAlreadyOfThatKindChangesNothing) {
    TStackFixture f;
    f.Add(0, 100);
    f.Add(1, 120);
    f.Stack().ResetStates();
    f.Stack().ForceCompatibleCurves(bcQuadraticTTF, 1.0);
    EXPECT_TRUE(f.Stack().States().Empty());
    // The stack has no mark of its own, and the combined states show that neither layer has one.
    EXPECT_TRUE(f.Stack().CalcCombinedStates().Empty());
}

TEST(LayerStack, IncompatibleLayersAreConvertedOneByOne) {
    TStackFixture f;
    TGlyphLayerMaster* regular = f.Add(0, 100);
    TGlyphLayerMaster* bold = f.Stack().AddMaster(f.font.Master(1));
    AddCubicCurve(bold->Outline()->Elements(), 100, 100);
    AddCubicCurve(bold->Outline()->Elements(), 50, 50);
    // One quadratic contour against two cubic ones: no joint conversion is possible, so each layer
    // has to be handled by itself.
    ASSERT_FALSE(bold->CompatibleOutlines());
    f.Stack().ResetStates();
    // The layer of the second master is cubic already, so this call has work to do only in the
    // first one.
    f.Stack().ForceCompatibleCurves(bcCubicCFF, 1.0);
    EXPECT_EQ(PathAt(*regular, 0).BezierCurve(), bcCubicCFF);
    f.Stack().ForceCompatibleCurves(bcQuadraticTTF, 1.0);
    EXPECT_EQ(PathAt(*bold, 0).BezierCurve(), bcQuadraticTTF);
    // Both contours of the layer are converted, including the one without a partner in the other
    // layer.
    EXPECT_EQ(PathAt(*bold, 1).BezierCurve(), bcQuadraticTTF);
    EXPECT_TRUE(f.Stack().States().Contains(lsOutlineChanged));
}

// --- components of glyphs pending deletion ---------------------------------------------

namespace {

// "acute" has layers at Regular and Bold, "other" one at Black; "base" has a Regular
// layer with a path and a component of acute, and optionally a Bold layer with a
// component of other.
struct TMemberFixture {
    // The third master is needed because "other" has its only layer there.
    explicit TMemberFixture(bool aBoldBase = false) : font(true) {
        acute = font.Add(QStringLiteral("acute"));
        AddRectCW(acute->Layers().AddMaster(font.Master(0))->Outline()->Elements(), 0, 500, 100, 600);
        AddRectCW(acute->Layers().AddMaster(font.Master(1))->Outline()->Elements(), 0, 500, 150, 650);
        other = font.Add(QStringLiteral("other"));
        AddRectCW(other->Layers().AddMaster(font.Master(2))->Outline()->Elements(), 0, 0, 10, 10);
        base = font.Add(QStringLiteral("base"));
        TGlyphLayerMaster* regular = base->Layers().AddMaster(font.Master(0));
        AddRectCW(regular->Outline()->Elements(), 0, 0, 300, 400);
        // The shift of 50 in x shows up later as the left edge of the decomposed square.
        AddComponentOf(regular->Outline()->Elements(), acute, 50, 0);
        if (aBoldBase) AddComponentOf(base->Layers().AddMaster(font.Master(1))->Outline()->Elements(), other);
    }
    // The first set is added and the second removed, so this marks the glyph as pending deletion
    // without touching its other states.
    static void Pending(TLayerTestGlyph* aGlyph) { aGlyph->DoStateChange(TGlyphContainerStates{gsDeletePending}, {}); }
    TLayerTestFont font;
    TLayerTestGlyph* acute;
    TLayerTestGlyph* other;
    TLayerTestGlyph* base;
};

// The names keep the order of the list, so the comparisons check order and repeats as well as
// content.
QStringList Names(const TFontMasterReferenceList& aMasters) {
    QStringList names;
    for (int32_t i = 0; i < aMasters.Count(); ++i) names << aMasters.Items(i)->GetName();
    return names;
}

} // namespace

TEST(LayerStack, NeedsSimplificationCollectsTheMastersOfPendingComponentGlyphs) {
    TMemberFixture f;
    TFontMasterReferenceList masters;
    // A leftover entry that does not belong to the result, to show that the list is emptied even
    // when the answer is false.
    masters.Add(f.font.Master(2));
    EXPECT_FALSE(f.base->Layers().NeedsSimplification(masters, false));
    EXPECT_EQ(masters.Count(), 0);  // cleared first
    // With true the component glyphs count even though none is pending deletion; with false only
    // pending ones do.
    EXPECT_TRUE(f.base->Layers().NeedsSimplification(masters, true));
    EXPECT_EQ(Names(masters), (QStringList{"Regular", "Bold"}));
    TMemberFixture::Pending(f.acute);
    EXPECT_TRUE(f.base->Layers().NeedsSimplification(masters, false));
    EXPECT_EQ(Names(masters), (QStringList{"Regular", "Bold"}));
}

TEST(LayerStack, NeedsSimplificationStopsAtTheFirstLayerThatNeedsIt) {
    TMemberFixture f(true);
    TMemberFixture::Pending(f.acute);
    TMemberFixture::Pending(f.other);
    TFontMasterReferenceList masters;
    // The Regular layer comes first and its component "acute" is pending, so the search ends
    // before the Bold layer with "other" is looked at.
    EXPECT_TRUE(f.base->Layers().NeedsSimplification(masters, false));
    EXPECT_EQ(Names(masters), (QStringList{"Regular", "Bold"}));  // not other's Black
    // The outline itself adds to what the list holds, each master once.
    EXPECT_TRUE(f.base->Layers().Items(1)->Outline()->NeedsSimplification(masters, false));
    EXPECT_EQ(Names(masters), (QStringList{"Regular", "Bold", "Black"}));
}

TEST(LayerStack, CollectMastersOfTheComponentsEachOnce) {
    TMemberFixture f;
    TOutlineBase& outline = *f.base->Layers().Items(0)->Outline();
    // The outline now holds acute, other, acute. Masters are listed in the order first met, and
    // the second acute adds none.
    AddComponentOf(outline.Elements(), f.other);
    AddComponentOf(outline.Elements(), f.acute);
    TFontMasterReferenceList masters;
    outline.CollectMasters(masters);
    EXPECT_EQ(Names(masters), (QStringList{"Regular", "Bold", "Black"}));
}

TEST(LayerStack, PendingComponentsAreDecomposedAfterTheirMastersAreMade) {
    TInterpolatorScope scope;
    TMemberFixture f;
    TGlyphLayerMaster* regular = f.base->Layers().Items(0);
    AddComponentOf(regular->MaskOutline().Elements(), f.acute);
    // The selected element is the component, whose index loses its meaning once it is decomposed.
    regular->OwnSelection().ElementSelection().AddSelection(1);
    // Nothing pending: nothing made, nothing decomposed.
    f.base->Layers().DecomposedComponentsMarkedForDeletion();
    EXPECT_EQ(f.base->Layers().Count(), 1);
    EXPECT_TRUE(regular->Outline()->HasComposites());

    TMemberFixture::Pending(f.acute);
    f.base->Layers().DecomposedComponentsMarkedForDeletion();
    // "acute" has a Bold layer and "base" had none, so the missing layer is made while the
    // component can still supply its shape there.
    ASSERT_EQ(f.base->Layers().Count(), 2);
    EXPECT_EQ(f.base->Layers().Items(1)->Master(), f.font.Master(1));
    EXPECT_EQ(scope.fLog.Generated, 1);  // the Bold layer was interpolated
    EXPECT_FALSE(regular->Outline()->HasComposites());
    // The path stays and the component is replaced by its one square, which makes 2.
    EXPECT_EQ(ElementCount(*regular), 2);
    // The square of "acute" runs from 0 to 100 in x and 500 to 600 in y. Shifted by 50 it starts
    // at 50, while its larger y, held in Bottom, stays 600.
    EXPECT_DOUBLE_EQ(regular->Outline()->Elements().Items(1)->VisualBoundingBox().Left, 50);
    EXPECT_DOUBLE_EQ(regular->Outline()->Elements().Items(1)->VisualBoundingBox().Bottom, 600);
    // The mask is decomposed as well, since a component left there would still refer to the glyph
    // being deleted.
    EXPECT_FALSE(regular->MaskOutline().HasComposites());
    EXPECT_EQ(regular->OwnSelection().ElementSelection().Count(), 0);
}

TEST(LayerStack, HintingRemovalOfAComponentMarksTheCompositesOfTheSameMaster) {
    TMemberFixture f(true);
    // This makes a chain of two levels, outer, base, acute, so the search has to go through a
    // composite to find the mark.
    TLayerTestGlyph* outer = f.font.Add(QStringLiteral("outer"));
    TGlyphLayerMaster* outerRegular = outer->Layers().AddMaster(f.font.Master(0));
    AddComponentOf(outerRegular->Outline()->Elements(), f.base);
    f.acute->Layers().Items(0)->DoStateChange(TLayerStates{lsRemoveHinting}, {});
    f.acute->Layers().Items(1)->DoStateChange(TLayerStates{lsCustom}, {});  // visited, unmarked

    outerRegular->SetHasMemberRemoveHinting();
    EXPECT_TRUE(outerRegular->States().Contains(lsHasMemberRemoveHinting));
    // lsCustom serves as the visited mark of the search.
    EXPECT_TRUE(outerRegular->States().Contains(lsCustom));
    TGlyphLayerMaster* baseRegular = f.base->Layers().Items(0);
    EXPECT_TRUE(baseRegular->States().Contains(lsHasMemberRemoveHinting));
    // The source itself carries lsRemoveHinting; the member mark goes only to the layers that use
    // it.
    EXPECT_FALSE(f.acute->Layers().Items(0)->States().Contains(lsHasMemberRemoveHinting));

    TGlyphLayerMaster* baseBold = f.base->Layers().Items(1);
    baseBold->SetHasMemberRemoveHinting();
    // The Bold layer uses "other", which has no hinting removed. The mark found along the Regular
    // layers must not leak to another master.
    EXPECT_FALSE(baseBold->States().Contains(lsHasMemberRemoveHinting));

    // A second run in the same bracket does nothing; after the reset it runs again.
    outerRegular->DoStateChange({}, TLayerStates{lsHasMemberRemoveHinting});
    outerRegular->SetHasMemberRemoveHinting();
    EXPECT_FALSE(outerRegular->States().Contains(lsHasMemberRemoveHinting));
    // This resets the layers of "outer" alone; "base" keeps its marks from the first run.
    outer->Layers().ResetStates();
    outerRegular->SetHasMemberRemoveHinting();
    EXPECT_TRUE(outerRegular->States().Contains(lsHasMemberRemoveHinting));
}

TEST(LayerStack, HintingRemovalEndsOnGlyphsThatUseEachOther) {
    TLayerTestFont font;
    TLayerTestGlyph* x = font.Add(QStringLiteral("x"));
    TLayerTestGlyph* y = font.Add(QStringLiteral("y"));
    TGlyphLayerMaster* xl = x->Layers().AddMaster(font.Master(0));
    TGlyphLayerMaster* yl = y->Layers().AddMaster(font.Master(0));
    // The two glyphs refer to each other. Without the visited mark the search would go round
    // between them without end.
    AddComponentOf(xl->Outline()->Elements(), y);
    AddComponentOf(yl->Outline()->Elements(), x);
    yl->DoStateChange(TLayerStates{lsRemoveHinting}, {});
    xl->SetHasMemberRemoveHinting();
    EXPECT_TRUE(xl->States().Contains(lsHasMemberRemoveHinting));
}

TEST(LayerStack, HasOutlinesAsksAComponentGlyphsLayerHereElseItsDefaultOutline) {
    TMemberFixture f(true);
    // Bold: acute has a Bold layer of its own.
    TGlyphLayerMaster* bold = f.base->Layers().Items(1);
    bold->Outline()->Clear();
    AddComponentOf(bold->Outline()->Elements(), f.acute);
    EXPECT_TRUE(bold->Outline()->HasOutlines());
    f.acute->Layers().Items(1)->Outline()->Clear();
    // The Regular layer of "acute" still has its square, so falling back to it would wrongly
    // answer true. The layer at the same master decides, even when it is empty.
    EXPECT_FALSE(bold->Outline()->HasOutlines());  // not the Regular layer's outline
    // Black: other has no Bold layer, so its default outline (Black, its only one) answers.
    bold->Outline()->Clear();
    AddComponentOf(bold->Outline()->Elements(), f.other);
    EXPECT_TRUE(bold->Outline()->HasOutlines());
    f.other->Layers().Items(0)->Outline()->Clear();
    EXPECT_FALSE(bold->Outline()->HasOutlines());
}
