// The layer stacks of a font document's glyphs interpolate their layers, and the
// automatic attachment pass of a closing bracket looks names up through the name
// index, as does switching linked metrics on.
#include <gtest/gtest.h>

#include "font/font_container.h"
#include "font/glyph_naming.h"
#include "font_test_data.h"
#include "glyph/glyph_metrics.h"
#include "glyph/glyph_test_font.h"
#include "glyph/layer_kinds.h"
#include "variations/glyph_interpolators.h"
#include "variations/glyph_variation_data.h"

using namespace vellumite;
using vellumite::testing::AddRectCW;
using vellumite::testing::TFontTestDataScope;

namespace {

// Counts the name lookups made inside and outside a fast-search window.
class TWatchedFont : public TFontContainer {
public:
    // Forwards to the base class after counting, so the lookup results stay what the font gives by
    // itself.
    TCustomGlyphContainer* GlyphByName(const QString& aName) const override
    {
        // Only lookups of the watched name count. Which counter goes up depends on whether the
        // fast search of the name index is on at the moment of the call.
        if (aName == fWatched) ++(GlyphNames().FastGlyphNameSearch() ? fInWindow : fOutside);
        return TFontContainer::GlyphByName(aName);
    }
    QString fWatched;
    // The counters are mutable because the override that raises them is const.
    mutable int fInWindow = 0;
    mutable int fOutside = 0;
};

// A font in an open bracket with a weight axis, Regular (default) and Bold masters.
class FontLayerInterpolation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This bracket stays open when SetUp returns. A test adds its glyphs inside it and either
        // closes it to trigger the passes under test or leaves that to TearDown.
        font.BeginUpdate();
        font.ClearAll();
        TVariationAxis* axis = font.VariationAxes().AddVariationAxis(-1);
        axis->InitByTag(QStringLiteral("wght"));
        axis->minValue = 400;
        axis->defaultValue = 400;
        axis->maxValue = 700;
        font.ForceDefaultInstance();
        // Tuple 1 puts Bold at the far end of the only axis, with Regular at the default, so a
        // tuple of 0.25 lies a quarter of the way from Regular to Bold.
        bold = font.FontMasters()->AddMaster(TVarTuple{1});
        bold->SetName(QStringLiteral("Bold"));
    }
    void TearDown() override
    {
        // Tests that close the bracket themselves must not have it closed a second time here.
        if (font.IsUpdating()) font.EndUpdate(false);
    }

    // A square of aRegular units at Regular and aBold at Bold.
    TGlyphContainer* Square(const QString& aName, double aRegular, double aBold)
    {
        // The advance width is the side plus 400 in both masters, so outline and width change by
        // the same amount along the axis. Needs the bold master from SetUp.
        TGlyphContainer* g = font.AddGlyph();
        g->SetName(aName);
        TGlyphLayerMaster* regular = g->Layers().DefaultMaster();
        AddRectCW(regular->Outline()->Elements(), 0, 0, aRegular, aRegular);
        regular->Metrics().InitAW(aRegular + 400);
        TGlyphLayerMaster* heavy = g->Layers().AddMaster(bold);
        AddRectCW(heavy->Outline()->Elements(), 0, 0, aBold, aBold);
        heavy->Metrics().InitAW(aBold + 400);
        return g;
    }

    TFontTestDataScope data;
    TWatchedFont font;
    TFontMaster* bold = nullptr;
};

} // namespace

TEST_F(FontLayerInterpolation, EveryGlyphsStackInterpolatesItsLayers)
{
    TGlyphContainer* g = Square(QStringLiteral("a"), 100, 200);
    // A quarter of the way from 100 to 200 gives a side of 125, and from 500 to 600 an advance
    // width of 525.
    std::unique_ptr<TCustomGlyphLayer> layer = g->Layers().CreateInterpolatedLayer(TVarTuple{0.25});
    g->Layers().GenerateLayer(*layer);
    ASSERT_NE(dynamic_cast<TGlyphLayerInterpolator*>(g->Layers().Interpolator()), nullptr);
    // The cast to a reference throws when the layer is of another type, so the test fails here and
    // not on a null pointer.
    auto& generated = dynamic_cast<TGlyphLayerInterpolated&>(*layer);
    const std::vector<TCoordinatePoint> points = VarGlyphOutlineOf(generated).Points;
    const std::vector<TCoordinatePoint> expected = {{0, 0}, {0, 125}, {125, 125}, {125, 0}};
    // The outline may hold more points than the four corners. This check keeps the loop below
    // within the vector.
    ASSERT_GE(points.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_DOUBLE_EQ(points[k].X, expected[k].X) << k;
        EXPECT_DOUBLE_EQ(points[k].Y, expected[k].Y) << k;
    }
    EXPECT_DOUBLE_EQ(generated.Metrics().ValueAW(), 525);
    // A second font's glyphs interpolate too.
    TFontContainer other;
    other.BeginUpdate();
    other.ForceDefaultInstance();
    TGlyphContainer* o = other.AddGlyph();
    AddRectCW(o->Layers().DefaultMaster()->Outline()->Elements(), 0, 0, 10, 10);
    // This font has no axis added, hence the empty tuple. Its glyph has just the default master,
    // and the stack must still get the same kind of interpolator.
    std::unique_ptr<TCustomGlyphLayer> at = o->Layers().CreateInterpolatedLayer(TVarTuple{});
    o->Layers().GenerateLayer(*at);
    EXPECT_NE(dynamic_cast<TGlyphLayerInterpolator*>(o->Layers().Interpolator()), nullptr);
    other.EndUpdate(false);
}

TEST_F(FontLayerInterpolation, AutomaticAttachmentLooksNamesUpInTheIndex)
{
    Square(QStringLiteral("x"), 100, 200);
    TGlyphContainer* b = Square(QStringLiteral("b"), 50, 60);
    b->SetAutoAttach(true);
    b->SetExpressionLSB(QStringLiteral("x"));
    b->DefaultMetrics()->SetTargetLSB(etGlyph);
    // The name is watched only from here on, after the glyphs are built, and the counter is reset,
    // so what is counted comes from closing the bracket.
    font.fWatched = QStringLiteral("x");
    font.fInWindow = 0;
    font.EndUpdate(true);
    EXPECT_GT(font.fInWindow, 0);
    // The window must be shut again once the close is done.
    EXPECT_FALSE(font.GlyphNames().FastGlyphNameSearch());
}

TEST_F(FontLayerInterpolation, LinkedMetricsSwitchedOnLookNamesUpInTheIndex)
{
    Square(QStringLiteral("x"), 100, 200);
    TGlyphContainer* b = Square(QStringLiteral("b"), 50, 60);
    b->SetExpressionLSB(QStringLiteral("x"));
    b->DefaultMetrics()->SetTargetLSB(etGlyph);
    font.EndUpdate(true);
    // Switched off first, so that the later call is a real change from off to on. The bracket is
    // already closed, so the lookups counted come from the switch itself.
    font.SetAutoUpdateLinkedMetrics(false);
    font.fWatched = QStringLiteral("x");
    font.SetAutoUpdateLinkedMetrics(true);
    EXPECT_GT(font.fInWindow, 0);
    EXPECT_FALSE(font.GlyphNames().FastGlyphNameSearch());
}
