// The interpolators of the masters' font-wide metrics: the headers they derive, the
// metrics they place at a location, and the master list's cache through them.
#include <gtest/gtest.h>

#include "designspace/axis_fixture.h"
#include "variations/metrics_interpolators.h"

namespace vellumite {
namespace {

// A weight axis 100..400..900: Regular (the default) at 0, Black at 1, and a
// master at 0.5 made on request.
struct TMetricsFont {
    // Declared before masters because members are initialised in declaration order and the master
    // list is given this object's address.
    TVariationAxes axes;
    TFontMasters masters{&axes};
    TFontMaster* regular = nullptr;
    TFontMaster* black = nullptr;
    TMetricsFont()
    {
        testaxes::AddAxis(axes, "wght", 100, 400, 900);
        // Added first, so it is index 0 and Black index 1. Its values are set before Black is
        // added: the tests expect Black to start out equal to Regular and to differ only where
        // they change it.
        regular = masters.AddDefault();
        regular->Metrics().f_hasc = 800;
        regular->Metrics().f_xhgt = 500;
        regular->MetricsEx().fAscender = 900;
        regular->MetricsEx().fItalicAngle = -10;
        black = masters.AddMaster(TVarTuple{1});
    }
    TFontMaster* Medium() { return masters.AddMaster(TVarTuple{0.5}); }
    // Builds a fresh interpolator on each call, apart from the one the master list caches. Prepare
    // derives the headers from the masters as they stand, so a test must finish its edits before
    // calling this.
    std::unique_ptr<TFontMetricsInterpolator> Metrics()
    {
        auto i = std::make_unique<TFontMetricsInterpolator>(&axes, masters);
        i->Prepare();
        return i;
    }
    std::unique_ptr<TFontMetricsExInterpolator> MetricsEx()
    {
        auto i = std::make_unique<TFontMetricsExInterpolator>(&axes, masters);
        i->Prepare();
        return i;
    }
};

TEST(FontMetricsInterpolator, OneMasterHasNoVariableMetrics)
{
    TMetricsFont f;
    // Index 1 is Black, which leaves the default with nothing to differ from.
    f.masters.Delete(1);
    auto i = f.Metrics();
    EXPECT_EQ(i->FontMetricsHeaders().Count(), 0);
    EXPECT_FALSE(i->HasVariableMetrics());
}

TEST(FontMetricsInterpolator, EqualMastersGiveNoHeader)
{
    TMetricsFont f;
    EXPECT_FALSE(f.Metrics()->HasVariableMetrics());
}

TEST(FontMetricsInterpolator, AChangedGaspSlotGivesOneDeltaAtItsPlace)
{
    TMetricsFont f;
    f.black->Metrics().f_gsp0 = 9;
    auto i = f.Metrics();
    ASSERT_EQ(i->FontMetricsHeaders().Count(), 1);
    const TFontMetricsHeader& h = *i->FontMetricsHeaders()[0];
    EXPECT_TRUE(i->HasVariableMetrics());
    // A header holds a delta for every metric, zero where the master agrees with the default, so
    // the whole range is checked and not just slot 28.
    for (int32_t k = 0; k < TVariationMetrics::kValueCount; ++k)
        EXPECT_EQ(h.Delta(k), k == 28 ? 9 : 0) << k;
    EXPECT_EQ(TVariationMetrics::TagOf(28), TTag("gsp0"));
    EXPECT_EQ(h.Delta(38), 0);
    // The region is (0, 1, 1): it rises from the default to Black, and with no master further out
    // it ends at its peak.
    EXPECT_DOUBLE_EQ(h.PeakTuple()[0], 1);
    EXPECT_DOUBLE_EQ(h.StartTuple()[0], 0);
    EXPECT_DOUBLE_EQ(h.EndTuple()[0], 1);
}

TEST(FontMetricsInterpolator, GenerateRoundsHalvesToEvenAndExtrapolates)
{
    TMetricsFont f;
    // At 0.5 these give the halves 2.5 and 1.5. One must go down and the other up, so neither
    // truncating nor rounding halves upwards would pass.
    f.black->Metrics().f_hasc = 805;   // +5
    f.black->Metrics().f_xhgt = 503;   // +3
    auto i = f.Metrics();
    struct TCase {
        double at;
        int32_t hasc, xhgt;
    };
    // 0.5: 2.5 → 2 and 1.5 → 2; 0.3: 1.5 → 2 and 0.9 → 1; 2 (beyond Black): 10 and 6.
    for (const TCase c : {TCase{0.5, 802, 502}, TCase{0.3, 802, 501}, TCase{2, 810, 506}}) {
        TVariationMetricsInterpolated m(TVarTuple{c.at});
        i->Generate(m);
        EXPECT_EQ(m.f_hasc, c.hasc) << c.at;
        EXPECT_EQ(m.f_xhgt, c.xhgt) << c.at;
        EXPECT_EQ(m.f_hcrs, 1) << c.at;  // the default's caret stays
    }
}

TEST(FontMetricsInterpolator, AMasterInBetweenAddsOnlyWhatTheLineDoesNotPredict)
{
    // Black +100, Medium +60 where the line from Regular to Black predicts +50: the
    // two headers are (0, 0.5, 1) with 60 and (0.5, 1, 1) with 100.
    TMetricsFont f;
    f.black->Metrics().f_hasc = 900;
    f.Medium()->Metrics().f_hasc = 860;
    auto i = f.Metrics();
    ASSERT_EQ(i->FontMetricsHeaders().Count(), 2);
    TVariationMetricsInterpolated at(TVarTuple{0.75});
    i->Generate(at);
    // At 0.75 both regions have the scalar 0.5: 0.5 * 60 + 0.5 * 100 = 80 on top of Regular's 800.
    EXPECT_EQ(at.f_hasc, 880);
}

TEST(FontMetricsInterpolator, AnIntermediateOrDisabledMasterTakesNoPart)
{
    TMetricsFont f;
    f.black->Metrics().f_hasc = 900;
    TFontMaster* medium = f.Medium();
    // Far off the line to Black, so Medium would add a second header if it took part. The count of
    // 1 is Black's alone.
    medium->Metrics().f_hasc = 2000;
    medium->SetEnabled(false);
    EXPECT_EQ(f.Metrics()->FontMetricsHeaders().Count(), 1);
    // Enabled again so that the second count depends on the intermediate mark only.
    medium->SetEnabled(true);
    f.masters.ForceIntermediate(medium);
    EXPECT_EQ(f.Metrics()->FontMetricsHeaders().Count(), 1);
}

TEST(FontMetricsExInterpolator, ASmallItalicAngleChangeIsNoHeader)
{
    TMetricsFont f;
    f.black->MetricsEx().fItalicAngle = -10.3;
    auto i = f.MetricsEx();
    EXPECT_EQ(i->FontMetricsExHeaders().Count(), 0);
    TVariationMetricsExInterpolated m(TVarTuple{1});
    i->Generate(m);
    // The 0.3 degree difference made no header, so even at Black's own location the default's
    // angle comes back, not -10.3.
    EXPECT_DOUBLE_EQ(m.fItalicAngle, -10);
}

TEST(FontMetricsExInterpolator, LengthsRoundButTheAngleDoesNot)
{
    TMetricsFont f;
    f.black->MetricsEx().fAscender = 905;
    f.black->MetricsEx().fItalicAngle = -12;
    auto i = f.MetricsEx();
    ASSERT_EQ(i->FontMetricsExHeaders().Count(), 1);
    TVariationMetricsExInterpolated m(TVarTuple{0.5});
    i->Generate(m);
    // 900 + 0.5 * 5 = 902.5 goes to the even 902; the angle is -10 + 0.5 * -2 = -11.
    EXPECT_EQ(m.fAscender, 902);
    EXPECT_DOUBLE_EQ(m.fItalicAngle, -11);
}

TEST(FontMetricsInterpolator, TheMasterListCachesBothOnceInstalled)
{
    InstallFontMetricsInterpolators();
    TMetricsFont f;
    f.black->Metrics().f_cpht = 40;
    f.black->MetricsEx().fLineGap = 30;
    // Drops whatever the list has cached, so the next request derives its headers from the values
    // just set.
    f.masters.InvalidateInstance();
    EXPECT_TRUE(f.masters.HasVariableMetrics());
    TFontMetricsInterpolator* i = GetInterpolator(f.masters);
    ASSERT_NE(i, nullptr);
    // The same pointer again shows that the second request was served from the cache.
    EXPECT_EQ(i, GetInterpolator(f.masters));
    EXPECT_EQ(i->FontMetricsHeaders()[0]->Delta(15), 40);
    ASSERT_NE(GetInterpolatorEx(f.masters), nullptr);
    // A location between the masters gets interpolated metrics.
    TLayerInterpolated half(TVarTuple{0.5});
    auto metrics = f.masters.MetricsNeeded(half);
    // Half of each delta over a default of 0: 40 gives 20 and, below, 30 gives 15.
    EXPECT_EQ(metrics->Metrics().f_cpht, 20);
    EXPECT_EQ(metrics->MetricsEx().fLineGap, 15);
    // The factories are static, shared by all master lists, so they are cleared here for later
    // tests. The list still holds its built interpolator until it is invalidated.
    TFontMasters::SetInterpolatorFactories(nullptr, nullptr);
    f.masters.InvalidateInstance();
    EXPECT_EQ(GetInterpolator(f.masters), nullptr);
    // False although the masters still differ: without a factory there is no interpolator to
    // report it.
    EXPECT_FALSE(f.masters.HasVariableMetrics());
}

TEST(FontMetricsInterpolator, NormalisingTheCaretsPreparesTheInterpolatorAgain)
{
    // Black's upright caret has an offset until the carets are normalised.
    InstallFontMetricsInterpolators();
    TMetricsFont f;
    f.black->Metrics().f_hcof = 12;
    // This first query makes the list build its interpolator with the caret offset of 12 in it.
    // The test never invalidates the list itself, so the false result below depends on
    // NormalizeCaret doing so.
    EXPECT_TRUE(f.masters.HasVariableMetrics());
    f.masters.NormalizeCaret();
    EXPECT_EQ(f.black->Metrics().f_hcof, 0);
    EXPECT_FALSE(f.masters.HasVariableMetrics());
    TFontMasters::SetInterpolatorFactories(nullptr, nullptr);
}

} // namespace
} // namespace vellumite
