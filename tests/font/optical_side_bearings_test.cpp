// Optical side bearings: the settings and their effect on the pair cache, the pair
// distances, the averages and the outlier rule of the bearing passes (recomputed here
// from the pair distances themselves), progress and cancellation, tabular figures, the
// final corrections, and the pass programme: which pass sets which side of which
// group, the figure styles, cancellation between pairs and the progress thread.

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "figures_test_font.h"
#include "font/optical_side_bearings.h"
#include "platform/datetime.h"
#include "support/character_data.h"

namespace vellumite {
namespace {

using testing::TFiguresFont;

// Bars of 100 units on 1000 units per em; 'l' and 'i' are the two bars of the raster
// tests, 184 units apart at a target of 25 pixels.
struct TBarsFont : TFiguresFont {
    TBarsFont()
    {
        // The stroke runs from x = 0 to 100 in an advance of 300, which leaves bearings of 0 on
        // the left and 200 on the right.
        AddBox("l", 300, 0, 0, 100, 500, {'l'});
        // The same stroke shifted by 40 has bearings of 40 and 160. Distances between the bars
        // ignore that shift, while a comparison of bearings sees it.
        AddBox("i", 300, 40, 0, 140, 500, {'i'});
    }
};

TEST(OpticalMetrics, RasterHeightIsAlways400AndTheScale200PerEm)
{
    // With 2048 units per em the scale is 200 / 2048, about 0.098 pixels per unit. On the 1000
    // unit fonts of the other tests it is 0.2, so 100 units become 20 pixels.
    TFiguresFont font(2048);
    TOpticalMetrics metrics(&font.Font, font.Default());
    EXPECT_EQ(metrics.RasterHeight(), 400);
    EXPECT_DOUBLE_EQ(metrics.ScaleFactor(), 200.0 / 2048);
    // The setter accepts the call but the height stays 400, and so does the scale. Code that sets
    // another height must not count on it taking effect.
    metrics.SetRasterHeight(1000);
    EXPECT_EQ(metrics.RasterHeight(), 400);
    EXPECT_DOUBLE_EQ(metrics.ScaleFactor(), 200.0 / 2048);
    EXPECT_DOUBLE_EQ(metrics.UpemPerc(), 0.27);
    EXPECT_DOUBLE_EQ(metrics.MarginPerc(), 0.08);
    EXPECT_DOUBLE_EQ(metrics.FaultFactor1(), 0);
    EXPECT_DOUBLE_EQ(metrics.FaultFactor2(), 0.3);
    EXPECT_EQ(metrics.Figures(), 0);
}

TEST(OpticalMetrics, SettingsAreKeptInRangeAndAChangeClearsOnlyThePairs)
{
    TBarsFont font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    // Out of range values are moved to the nearest limit and not refused: 0.9 becomes 0.5 and 0.01
    // becomes 0.05. The margin has a lower limit of 0.03.
    metrics.SetUpemPerc(0.9);
    EXPECT_DOUBLE_EQ(metrics.UpemPerc(), 0.5);
    metrics.SetUpemPerc(0.01);
    EXPECT_DOUBLE_EQ(metrics.UpemPerc(), 0.05);
    metrics.SetMarginPerc(0.01);
    EXPECT_DOUBLE_EQ(metrics.MarginPerc(), 0.03);
    metrics.SetMarginPerc(0.2);
    EXPECT_DOUBLE_EQ(metrics.MarginPerc(), 0.2);

    using TSetter = void (TOpticalMetrics::*)(double);
    // Every value here has to differ from the one in force at its turn (0.05, 0.2, 0 and 0.3),
    // because a setter that sees no change leaves the pairs in place and the count of 0 below
    // would fail.
    const std::pair<TSetter, double> changes[] = {{&TOpticalMetrics::SetUpemPerc, 0.3},
                                                  {&TOpticalMetrics::SetMarginPerc, 0.1},
                                                  {&TOpticalMetrics::SetFaultFactor1, 25},
                                                  {&TOpticalMetrics::SetFaultFactor2, 0.5}};
    for (const auto& [setter, value] : changes) {
        // One query leaves one pair and two rasters, the state from which the setter's effect is
        // read.
        ASSERT_NE(metrics.KernValueOfChars('l', 'i'), nullptr);
        ASSERT_EQ(metrics.KerningPairs().Count(), 1);
        (metrics.*setter)(value);
        // Distances depend on the setting, so they are dropped. The two rasters do not depend on
        // it and stay, which saves drawing the glyphs again.
        EXPECT_EQ(metrics.KerningPairs().Count(), 0);
        EXPECT_EQ(metrics.RasterCount(), 2);
        // The same value again changes nothing.
        metrics.KernValueOfChars('l', 'i');
        (metrics.*setter)(value);
        EXPECT_EQ(metrics.KerningPairs().Count(), 1);
        // Clear also drops the rasters, so the next turn has to build both again before it can
        // count 2.
        metrics.Clear();
        EXPECT_EQ(metrics.RasterCount(), 0);
    }
    // A clamped value equal to the stored one is no change either.
    metrics.SetUpemPerc(0.5);
    // The pair is measured at 0.5. If the setter compared the raw 0.7 with the stored 0.5, it
    // would see a change and throw the pair away.
    metrics.KernValueOfChars('l', 'i');
    metrics.SetUpemPerc(0.7);
    EXPECT_EQ(metrics.KerningPairs().Count(), 1);
}

TEST(OpticalMetrics, PairsAreMeasuredOnceAndRastersBuiltOncePerGlyph)
{
    TBarsFont font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    // The distance of 184 belongs to this setting. The default is 0, so the tests that rely on
    // fixed distances set 25 before they measure.
    metrics.SetFaultFactor1(25);
    TKernPair* li = metrics.KernValueOfChars('l', 'i');
    ASSERT_NE(li, nullptr);
    EXPECT_TRUE(li->Found);
    EXPECT_EQ(li->Value, 184);
    EXPECT_EQ(li->CodePointLeft, 'l');
    EXPECT_EQ(li->CodePointRight, 'i');
    EXPECT_EQ(li->GlyphIndexLeft, font.Font.GlyphIndexByCodepoint('l'));
    // The pointers themselves are compared: a second query has to return the cached entry and not
    // a new one with equal contents.
    EXPECT_EQ(metrics.KernValueOfChars('l', 'i'), li);
    // The order of the two characters is part of the key. 'i' before 'l' is a pair of its own,
    // though its distance is the same here.
    EXPECT_EQ(metrics.KernValueOfChars('i', 'l')->Value, 184);
    EXPECT_EQ(metrics.KernValueOfChars('l', 'l')->Value, 184);
    EXPECT_EQ(metrics.KerningPairs().Count(), 3);
    // Three pairs, 'li', 'il' and 'll', share two rasters, since a raster belongs to a glyph and
    // not to a pair.
    EXPECT_EQ(metrics.RasterCount(), 2);
    // A character without a glyph gives a null pointer and leaves no entry. That differs from a
    // glyph without a raster, below, so callers have to test both the pointer and Found.
    EXPECT_EQ(metrics.KernValueOfChars('l', 'x'), nullptr);
    EXPECT_EQ(metrics.KernValueOfChars('x', 'l'), nullptr);
    EXPECT_EQ(metrics.KerningPairs().Count(), 3);
    // Glyph -1 has no raster: the pair is kept as not found.
    const TKernPair* none = metrics.KernValueOfGlyphIndexes(-1, 1, 0, 'l');
    EXPECT_FALSE(none->Found);
    EXPECT_EQ(metrics.KerningPairs().Count(), 4);
    EXPECT_EQ(metrics.RasterCount(), 2);
}

TEST(OpticalMetrics, CompositesMeasuredByTheirBaseGlyphOnTheFacingSide)
{
    TBarsFont font;
    // The composite consists of the glyph of 'l' as a component and a rectangle above it. Measured
    // by itself it is a different shape from 'l'.
    TGlyphContainer* composite = font.Add("lcomp", 300, {0x13C});
    font.Font.BeginUpdate();
    TOutlineElements& elements = TFiguresFont::Layer(*composite, nullptr)->Outline()->Elements();
    elements.AddComponent()->Component().SetGlyph(font.Font.Items(font.Font.GlyphIndexByCodepoint('l')));
    // A dot above that would otherwise change the right side's profile.
    TFiguresFont::AddRect(*composite, 0, 600, 300, 700);
    font.Font.EndUpdate(false);
    TOutlineMetrics& own = *composite->DefaultMetrics();
    // Both bearings are tied to the base glyph by an expression. This is what makes UseBaseRight
    // true, and the replacement by the base glyph is tested on each side in turn.
    own.SetTargetRSB(etLayer);
    own.SetExpressionRSB(QStringLiteral("base()"));
    own.SetTargetLSB(etLayer);
    own.SetExpressionLSB(QStringLiteral("base()"));
    ASSERT_TRUE(composite->DefaultMetrics()->UseBaseRight());

    TOpticalMetrics metrics(&font.Font, font.Default());
    metrics.SetFaultFactor1(25);
    // As long as base glyph metrics are off, the pair carries the composite's own glyph index.
    const TKernPair* itself = metrics.KernValueOfChars(0x13C, 'i');
    ASSERT_NE(itself, nullptr);
    EXPECT_EQ(itself->GlyphIndexLeft, composite->GlyphIndex());
    // From here on the same two characters resolve to another pair: the left glyph is now that of
    // 'l', and the distance is the 184 of a plain 'l' before 'i'.
    metrics.SetUseBaseGlyphMetrics(true);
    const TKernPair* base = metrics.KernValueOfChars(0x13C, 'i');
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GlyphIndexLeft, font.Font.GlyphIndexByCodepoint('l'));
    EXPECT_EQ(base->Value, 184);
    // When the composite stands on the right, its left side faces the partner, and that side is
    // bound to the base as well.
    EXPECT_EQ(metrics.KernValueOfChars('i', 0x13C)->GlyphIndexRight, font.Font.GlyphIndexByCodepoint('l'));
}

TEST(OpticalMetrics, SimilarGlyphsFaceTheirPartnersAlikeOnOneSide)
{
    // The similarity test compares general categories too, so the character data has to stay in
    // place for the whole test.
    testing::TCharacterDataScope characterData;
    TBarsFont font;  // 'l' and 'i': one bar, 'i' drawn 40 units further right
    TGlyphContainer* l = font.Font.Items(font.Font.GlyphIndexByCodepoint('l'));
    TGlyphContainer* i = font.Font.Items(font.Font.GlyphIndexByCodepoint('i'));
    // The capital and the period are drawn exactly like 'l'. Only their categories can tell them
    // apart, so a false result below cannot come from the shape.
    TGlyphContainer* capital = font.AddBox("I", 300, 0, 0, 100, 500, {'I'});
    TGlyphContainer* period = font.AddBox("period", 300, 0, 0, 100, 500, {'.'});
    // The bar with a spur 60 units long on its right at mid height.
    TGlyphContainer* k = font.AddBox("k", 300, 0, 0, 100, 500, {'k'});
    // The spur starts at x = 0 inside the bar and ends at 160, so it sticks out on the right alone
    // and the left edge remains that of 'l'.
    TFiguresFont::AddRect(*k, 0, 200, 160, 300);
    // No code point is given, so this glyph can be reached by its container but has no character
    // to look up.
    TGlyphContainer* unmapped = font.AddBox("unmapped", 300, 0, 0, 100, 500);
    font.AddBox("o", 500, 0, 0, 400, 300, {'o'});
    TOpticalMetrics metrics(&font.Font, font.Default());
    metrics.SetFaultFactor1(25);
    const TCharList partners{'l', 'o', 'i'};

    // Left and Right name the place of the glyph in the pair. A glyph on the left is judged by its
    // right side, against the partners that follow it. The last argument also demands equal
    // bearings on that side.
    EXPECT_TRUE(metrics.IsSimilarGlyphLeft(l, i, partners, false));
    EXPECT_TRUE(metrics.IsSimilarGlyphRight(l, i, partners, false));
    // Right side bearings 200 and 160 differ.
    EXPECT_FALSE(metrics.IsSimilarGlyphLeft(l, i, partners, true));
    // Left side bearings 0 and 40 differ; against itself they are the same.
    EXPECT_FALSE(metrics.IsSimilarGlyphRight(l, i, partners, true));
    // Equal distances and equal bearings together satisfy the strict form, so the two false
    // results above come from the bearings alone.
    EXPECT_TRUE(metrics.IsSimilarGlyphRight(l, l, partners, true));
    // Same shape, other general category.
    EXPECT_FALSE(metrics.IsSimilarGlyphLeft(l, capital, partners, false));
    EXPECT_FALSE(metrics.IsSimilarGlyphLeft(l, period, partners, false));
    // The spur brings k's right side 60 units nearer its partners: more than 0.025 em.
    EXPECT_FALSE(metrics.IsSimilarGlyphLeft(l, k, partners, false));
    // The limit of 0.025 em is 25 units here. The spur's 60 units exceed it on the right, while
    // the left sides of 'k' and 'l' are the same.
    EXPECT_TRUE(metrics.IsSimilarGlyphRight(l, k, partners, false));
    // Nothing measured, or no code point: not similar.
    EXPECT_FALSE(metrics.IsSimilarGlyphLeft(l, i, TCharList{'x'}, false));
    EXPECT_FALSE(metrics.IsSimilarGlyphLeft(l, unmapped, partners, false));
}

// One progress report. The records are kept in order of arrival, so text and value can be checked
// against the pair they were sent for.
struct TProgressRecord {
    QString Action;
    double Progress;
};

TEST(OpticalMetrics, AverageDistanceReportsEachPairAndHalvesTheMean)
{
    TBarsFont font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    metrics.SetFaultFactor1(25);
    std::vector<TProgressRecord> progress;
    metrics.SetProgressEvent([&](TObjectEx* aSender, const QString& aAction, double aProgress) {
        EXPECT_EQ(aSender, &metrics);
        progress.push_back({aAction, aProgress});
    });
    TCharMetricsObjectList list;
    const TCharList left{'l', 'i'};
    const TCharList right{'l', 'i', 'x'};  // 'x' has no glyph and drops out
    // Both pairs with each left character measure 184, so the mean is 184 and half of it, 92, is
    // the share of one side.
    EXPECT_EQ(metrics.CalcAvgRSBByKernMetrics(list, left, right, 10, 40), 92);
    // Two left and three right characters make six steps. The pairs with 'x' are reported too,
    // although they do not enter the mean.
    ASSERT_EQ(progress.size(), 6u);
    // The range from 10 to 40 is split into six steps of 5. A report is sent at the start of its
    // step, so the last one is 35 and the upper end is not reached.
    const double expected[] = {10, 15, 20, 25, 30, 35};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(progress[k].Progress, expected[k]);
        EXPECT_EQ(progress[k].Action, k < 3 ? QStringLiteral("Analyzing character: l")
                                            : QStringLiteral("Analyzing character: i"));
    }
    // The average is returned and not stored; the list passed in stays empty.
    EXPECT_EQ(list.Count(), 0);
    // With no measurable pair there is nothing to divide by, and the result is 0.
    EXPECT_EQ(metrics.CalcAvgRSBByKernMetrics(list, TCharList{'x'}, left, 0, 1), 0);
}

TEST(OpticalMetrics, CancellationIsAskedBeforeEveryPair)
{
    TBarsFont font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    metrics.SetFaultFactor1(25);
    int32_t checks = 0;
    int32_t stopAt = 4;
    // The answer turns true at check number stopAt and remains true afterwards, as with a real
    // request to stop. The count shows how often a pass still asks.
    metrics.SetCheckTerminatedEvent([&](TObjectEx*, bool& aDoTerminate) { aDoTerminate = ++checks >= stopAt; });
    TCharMetricsObjectList list;
    const TCharList chars{'l', 'i'};
    // A cancelled average is 0, although three of the four pairs had been measured. A partial mean
    // would look like a valid one.
    EXPECT_EQ(metrics.CalcAvgRSBByKernMetrics(list, chars, chars, 0, 10), 0);
    EXPECT_EQ(checks, 4);
    // The fourth check comes before the fourth measurement, so three pairs are in the cache, and
    // they stay there for later passes.
    EXPECT_EQ(metrics.KerningPairs().Count(), 3);

    // CalcLSB: the first right character is complete after two checks; the second is
    // cancelled before its last pair and gets nothing.
    checks = 0;
    // Three of these pairs are already cached, yet the pass asks before each of them again: the
    // check belongs to the step and not to the measurement.
    metrics.CalcLSB(list, chars, chars, 0, 0, 10);
    EXPECT_EQ(checks, 4);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->CodePoint, 'l');
    // Both distances are 184 and the average to subtract is 0, so the left bearing is 184.
    EXPECT_EQ(list.Items(0)->lsb, 184);
    EXPECT_EQ(list.Items(0)->rsb, 0);
    checks = 0;
    stopAt = 1;
    // Stopped at the very first check, the pass asks no second time for the other character and
    // leaves the stored right bearing at 0.
    metrics.CalcRSB(list, chars, chars, 0, 0, 10);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(list.Items(0)->rsb, 0);
}

// Shapes of different heights and places, so that pair distances differ and some are
// outliers.
struct TShapesFont : TFiguresFont {
    TShapesFont()
    {
        // All shapes but the quote reach down to the baseline, at heights from 100 to 700, so the
        // partners overlap one another to very different degrees.
        AddBox("l", 300, 0, 0, 100, 700, {'l'});
        AddBox("i", 300, 0, 0, 100, 300, {'i'});
        AddBox("o", 500, 0, 0, 400, 450, {'o'});
        AddBox("period", 200, 0, 0, 100, 100, {'.'});
        // The quote occupies 600 to 700 and shares no height with the period or with 'i'. Its
        // pairs therefore differ strongly from those of the tall 'l'.
        AddBox("quotesingle", 200, 0, 600, 80, 700, {'\''});
        TGlyphContainer* v = AddBox("v", 400, 0, 300, 300, 450, {'v'});
        AddRect(*v, 120, 0, 180, 300);
    }
};

// The bearing of one character from its pair distances, the way the passes take it.
int32_t ExpectedBearing(const std::vector<int32_t>& aValues, bool aReal, bool& aFiltered)
{
    // Set when some but not all of the distances were left out, so that a test can tell whether
    // the outlier rule had any effect.
    aFiltered = false;
    const double n = static_cast<double>(aValues.size());
    // The real form keeps fractions until the end and the integer form below truncates at each
    // division. For the distances 1 and 2 the first gives 1.5, rounded to 2, and the second gives
    // 1.
    if (aReal) {
        double m = 0;
        for (const int32_t v : aValues) m += v;
        m /= n;
        // A single distance has a deviation of 0 and would fail the strict comparison below, so it
        // is taken as it is.
        if (aValues.size() > 1) {
            double s = 0;
            for (const int32_t v : aValues) s += (v - m) * (v - m);
            // The deviation is that of the whole set, divided by n and not by n - 1. With 10, 10,
            // 10, 10, 10 and 70 the mean is 20 and s is about 22.4. The 70 lies 50 away, more than
            // 44.7, and drops out, which leaves 10.
            s = std::sqrt(s / n);
            double kept = 0;
            int32_t k = 0;
            for (const int32_t v : aValues)
                if (std::fabs(m - v) < 2 * s) {
                    kept += v;
                    ++k;
                }
            // If all distances are equal, s is 0 and none is less than 0 away. Then k is 0, the
            // first mean stands, and nothing counts as filtered.
            aFiltered = k > 0 && k < static_cast<int32_t>(aValues.size());
            if (k > 0) m = kept / k;
        }
        return static_cast<int32_t>(std::nearbyint(m));  // halves to even
    }
    int64_t sum = 0;
    for (const int32_t v : aValues) sum += v;
    // Integer division cuts toward zero, so a sum of -7 over two values gives -3 and not -4.
    int64_t m = sum / static_cast<int64_t>(aValues.size());
    if (aValues.size() > 1) {
        double s = 0;
        // The deviations are taken from the truncated mean, so s can differ slightly from that of
        // the real form, and so can the choice of outliers near the limit.
        for (const int32_t v : aValues) s += double(v - m) * double(v - m);
        s = std::sqrt(s / n);
        int64_t kept = 0, k = 0;
        for (const int32_t v : aValues)
            if (std::fabs(double(m - v)) < 2 * s) {
                kept += v;
                ++k;
            }
        aFiltered = k > 0 && k < static_cast<int64_t>(aValues.size());
        // The mean of the remaining distances is truncated once more; rounding here would differ
        // from the passes by one unit.
        if (k > 0) m = kept / k;
    }
    return static_cast<int32_t>(m);
}

TEST(OpticalMetrics, BearingsAreTheMeanDistanceWithoutOutliersLessTheOtherSidesAverage)
{
    TShapesFont font;
    // The rule needs enough partners to work on: among n values none can lie further than the
    // square root of n - 1 deviations from their mean. With four partners that is 1.7, and nothing
    // could drop out.
    const TCharList partners{'l', 'i', 'o', '.', '\'', 'v'};
    const TCharList measured{'l', 'i', 'o', 'v'};
    for (const bool real : {false, true})
        for (const bool leftSide : {true, false}) {
            // New metrics for each combination, so that no pass finds the distances that another
            // one has measured.
            TOpticalMetrics metrics(&font.Font, font.Default());
            metrics.SetFaultFactor1(25);
            TCharMetricsObjectList list;
            // The average of the other side is subtracted. With -7 a mean distance of 184 would
            // give a bearing of 191, so a wrong sign or a forgotten subtraction shows.
            const int32_t average = -7;
            // For left bearings the measured characters stand on the right of the pair and the
            // partners come first. For right bearings the two lists change places.
            if (leftSide)
                (metrics.*(real ? &TOpticalMetrics::CalcFreqLSB : &TOpticalMetrics::CalcLSB))(list, partners, measured,
                                                                                            average, 0, 100);
            else
                (metrics.*(real ? &TOpticalMetrics::CalcFreqRSB : &TOpticalMetrics::CalcRSB))(list, measured, partners,
                                                                                            average, 0, 100);
            ASSERT_EQ(list.Count(), measured.Count());
            int32_t filtered = 0;
            for (int32_t k = 0; k < measured.Count(); ++k) {
                // The distances are read back from the same metrics, so the expectation rests on
                // the very values the pass used and tests the arithmetic alone.
                const int32_t c = measured[k];
                std::vector<int32_t> values;
                for (int32_t j = 0; j < partners.Count(); ++j) {
                    const TKernPair* p = leftSide ? metrics.KernValueOfChars(partners[j], c)
                                                  : metrics.KernValueOfChars(c, partners[j]);
                    if (p && p->Found) values.push_back(p->Value);
                }
                bool f = false;
                const int32_t expected = ExpectedBearing(values, real, f) - average;
                filtered += f;
                const TCharMetrics* entry = list.Items(k);
                // Entries are created in the order of the measured characters, so index k of the
                // list belongs to measured[k].
                EXPECT_EQ(entry->CodePoint, c);
                EXPECT_EQ(leftSide ? entry->lsb : entry->rsb, expected) << char(c) << " real " << real;
                // A pass writes one side. The other one keeps the 0 with which the entry was
                // created.
                EXPECT_EQ(leftSide ? entry->rsb : entry->lsb, 0);
            }
            // The outlier rule is exercised.
            EXPECT_GT(filtered, 0) << "real " << real << " left " << leftSide;
        }
}

TEST(OpticalMetrics, ProgressOfTheBearingPassesNamesTheCharacterSet)
{
    TBarsFont font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    std::vector<TProgressRecord> progress;
    metrics.SetProgressEvent(
        [&](TObjectEx*, const QString& aAction, double aProgress) { progress.push_back({aAction, aProgress}); });
    TCharMetricsObjectList list;
    // The measured right characters form the outer loop and the two left ones the inner loop. So
    // reports 0 and 1 name 'i', 2 and 3 the accented letter, and 4 and 5 name 'l'.
    metrics.CalcLSB(list, TCharList{'l', 'i'}, TCharList{'i', 0xE9, 'l'}, 0, 20, 80);
    ASSERT_EQ(progress.size(), 6u);
    EXPECT_EQ(progress[0].Action, QStringLiteral("Processing character: i"));
    EXPECT_EQ(progress[2].Action, QStringLiteral("Processing character: \u00E9"));
    EXPECT_EQ(progress[5].Action, QStringLiteral("Processing character: l"));
    // The steps run 20, 30, 40 up to 70. The character without a glyph still uses up its two
    // steps, so progress does not depend on which glyphs the font has.
    for (size_t k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(progress[k].Progress, 20 + 60.0 * double(k) / 6);
    // U+00E9 has no glyph: no entry.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.CharMetricsByCodePoint(0xE9), nullptr);
}

TEST(OpticalMetrics, AveragesOfStoredBearingsTruncateTowardZero)
{
    TBarsFont font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    TCharMetricsObjectList list;
    // Setting one side creates the entry if there is none. 'b' gets both sides and still counts
    // once, hence three entries.
    list.SetLSB('a', -3);
    list.SetLSB('b', -4);
    list.SetRSB('b', 7);
    list.SetRSB('c', 8);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.CharMetricsByCodePoint('a')->rsb, 0);
    // 'z' has no entry and is left out of the divisor as well: -7 is divided by 2 and not by 3.
    EXPECT_EQ(metrics.CalcAvgLSB(list, TCharList{'a', 'b', 'z'}), -3);  // -7 div 2
    // 'a' does have an entry, so its unset right bearing counts as a 0: 0 + 7 + 8 over three.
    EXPECT_EQ(metrics.CalcAvgRSB(list, TCharList{'a', 'b', 'c'}), 5);   // 15 div 3
    EXPECT_EQ(metrics.CalcAvgLSB(list, TCharList{'z'}), 0);
    // Advance widths 300 and 300 of 'l' and 'i'; 'z' has no glyph.
    font.Font.Items(font.Font.GlyphIndexByCodepoint('i'))->DefaultMetrics()->InitAW(301);
    // After the change the advances are 300 and 301. Their sum of 601 gives 300 by truncation, and
    // 'z' is not counted.
    EXPECT_EQ(metrics.CalcAvgWidth(TCharList{'l', 'i', 'z'}), 300);
    EXPECT_EQ(metrics.CalcAvgWidth(TCharList{'z'}), 0);
}

TEST(CharList, RangesAppendInOrder)
{
    TCharList list;
    // NewRange replaces the contents while AddRange appends to them. Both ends of a range are
    // included.
    list.NewRange(3, 5);
    // A range whose end lies before its start adds nothing, so the list is 3, 4, 5, 1, 2.
    list.AddRange(9, 8);
    list.AddRange(1, 2);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list[0], 3);
    EXPECT_EQ(list[3], 1);
    list.NewRange(7, 7);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], 7);
}

// Figures of ink widths 500, 300 and 400 (and '3' without an entry).
struct TFiguresOnly : TFiguresFont {
    TFiguresOnly()
    {
        // The advance of 600 does not enter the tabular width. The tests work with ink plus stored
        // bearings, which for this figure is 500 + 30 + 31 = 561.
        AddBox("zero", 600, 0, 0, 500, 700, {'0'});
        AddBox("one", 400, 0, 0, 300, 700, {'1'});
        AddBox("two", 500, 0, 0, 400, 700, {'2'});
        AddBox("three", 500, 0, 0, 400, 700, {'3'});
    }
};

// Both bearings of one character, as input for a test that needs known values and no measuring.
struct TBearings {
    int32_t CodePoint, Lsb, Rsb;
};

void SetBearings(TCharMetricsObjectList& aList, std::initializer_list<TBearings> aBearings)
{
    // The entries are made in the order given, through the same setters the passes use.
    for (const TBearings& b : aBearings) {
        aList.SetLSB(b.CodePoint, b.Lsb);
        aList.SetRSB(b.CodePoint, b.Rsb);
    }
}

TEST(OpticalMetrics, TabularFiguresShareTheMeanAdvance)
{
    TFiguresOnly font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    TCharMetricsObjectList list;
    // Advances 500+30+31 = 561, 300+45-20 = 325, 400+3+4 = 407: mean 431 > 0.9 x 561 is false...
    SetBearings(list, {{'0', 30, 31}, {'1', 45, -20}, {'2', 3, 4}});
    // The figures are changed in place. The correction works from the bearings already in the
    // list, so it has to come after both sides of the figures are set.
    metrics.CalculateTabularFigures(list);
    // ... so the advance is round(0.9 x 561) = round(504.9) = 505.
    for (const int32_t c : {'0', '1', '2'}) {
        const TCharMetrics* m = list.CharMetricsByCodePoint(c);
        const int32_t w = c == '0' ? 500 : c == '1' ? 300 : 400;
        // Whatever its ink width, a figure ends at the common advance. For '2' the 98 missing
        // units are split evenly, and 3 and 4 become 52 and 53.
        EXPECT_EQ(w + m->lsb + m->rsb, 505) << char(c);
    }
    // (505 - 500 - 61) div 2 + 30 = -28 + 30: the half is taken toward zero.
    EXPECT_EQ(list.CharMetricsByCodePoint('0')->lsb, 2);
    // Ink and left bearing take 502 of the 505 units, so 3 remain for the right side.
    EXPECT_EQ(list.CharMetricsByCodePoint('0')->rsb, 3);
    // The missing 180 units are halved and added to the old bearing: 90 + 45 = 135. The existing
    // balance of the figure between its two sides is kept.
    EXPECT_EQ(list.CharMetricsByCodePoint('1')->lsb, (505 - 300 - 25) / 2 + 45);
    // '3' has a glyph but no bearings. It takes no part in the mean and gets no entry.
    EXPECT_EQ(list.CharMetricsByCodePoint('3'), nullptr);
}

TEST(OpticalMetrics, TabularFiguresKeepAMeanAboveNineTenthsOfTheWidest)
{
    TFiguresOnly font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    TCharMetricsObjectList list;
    // Advances 560, 520, 540: mean 540 > 504.
    SetBearings(list, {{'0', 30, 30}, {'1', 110, 110}, {'2', 71, 69}});
    metrics.CalculateTabularFigures(list);
    // The widest figure gives up 20 units, 10 on each side, and '1' gains 10 on each. '2' already
    // stands at 540 and is not changed.
    EXPECT_EQ(list.CharMetricsByCodePoint('0')->lsb, 20);
    EXPECT_EQ(list.CharMetricsByCodePoint('0')->rsb, 20);
    EXPECT_EQ(list.CharMetricsByCodePoint('1')->lsb, 120);
    EXPECT_EQ(list.CharMetricsByCodePoint('1')->rsb, 120);
    EXPECT_EQ(list.CharMetricsByCodePoint('2')->lsb, 71);
    EXPECT_EQ(list.CharMetricsByCodePoint('2')->rsb, 69);
}

TEST(OpticalMetrics, BearingsEatingTheInkBecome50AndSymmetricGlyphsShareTheirMean)
{
    TFiguresFont font;
    font.AddBox("bar", 1100, 0, 0, 1000, 500, {'-'});  // symmetric, 1000 wide
    TGlyphContainer* ell = font.AddBox("ell", 1100, 0, 0, 200, 700, {'L'});
    // The foot widens the ink from 200 to 1000 on the right alone, so the raster counts as
    // lopsided and the symmetry rule passes this glyph by.
    TFiguresFont::AddRect(*ell, 0, 0, 1000, 100);  // lopsided, 1000 wide
    font.AddBox("unmeasured", 1100, 0, 0, 1000, 500, {'_'});
    TOpticalMetrics metrics(&font.Font, font.Default());
    // The corrections read the rasters and do not build them. '_' is deliberately not built here,
    // and the list keeps its values below.
    metrics.BuildChar(font.Font.GlyphIndexByCodepoint('-'));
    metrics.BuildChar(font.Font.GlyphIndexByCodepoint('L'));
    // These are preconditions. If the two glyphs were not rated this way, the tables below would
    // be testing the wrong rule.
    ASSERT_GT(metrics.RasterOfGlyph(font.Font.GlyphIndexByCodepoint('-'))->Symmetric(), 0.9);
    ASSERT_EQ(metrics.RasterOfGlyph(font.Font.GlyphIndexByCodepoint('L'))->Symmetric(), 0);

    struct TCase {
        int32_t Lsb, Rsb, WantLsb, WantRsb;
    };
    const TCase lopsided[] = {
        {-400, -400, 50, 50},   // together 800 > 750
        {-375, -375, -375, -375},  // exactly 750 is kept
        {-800, 100, 50, 100},   // one side alone eats it
        {100, -760, 100, 50},
        {-700, -40, -700, -40},
        {30, 41, 30, 41},
    };
    // The limit is three quarters of the ink width, 750 of 1000, and has to be exceeded. -700 and
    // -40 add up to 740 and are kept, while a single side of -760 is replaced by 50 without
    // touching the other.
    for (const TCase& c : lopsided) {
        TCharMetricsObjectList list;
        SetBearings(list, {{'L', c.Lsb, c.Rsb}, {'_', c.Lsb, c.Rsb}});
        metrics.CorrectSideBearings(list);
        EXPECT_EQ(list.CharMetricsByCodePoint('L')->lsb, c.WantLsb) << c.Lsb << " " << c.Rsb;
        EXPECT_EQ(list.CharMetricsByCodePoint('L')->rsb, c.WantRsb) << c.Lsb << " " << c.Rsb;
        // Without a raster nothing changes.
        EXPECT_EQ(list.CharMetricsByCodePoint('_')->lsb, c.Lsb);
        EXPECT_EQ(list.CharMetricsByCodePoint('_')->rsb, c.Rsb);
    }
    // The replacement comes before the averaging. -800 and 100 first become 50 and 100, then 75
    // each. The other way round their mean of -350 would stay within the limit and be kept. The
    // mean is truncated: 71 over two is 35 and -7 over two is -3.
    const TCase symmetric[] = {{30, 41, 35, 35}, {-800, 100, 75, 75}, {-3, -4, -3, -3}, {-400, -400, 50, 50}};
    for (const TCase& c : symmetric) {
        TCharMetricsObjectList list;
        SetBearings(list, {{'-', c.Lsb, c.Rsb}});
        metrics.CorrectSideBearings(list);
        EXPECT_EQ(list.CharMetricsByCodePoint('-')->lsb, c.WantLsb) << c.Lsb << " " << c.Rsb;
        EXPECT_EQ(list.CharMetricsByCodePoint('-')->rsb, c.WantRsb) << c.Lsb << " " << c.Rsb;
    }
}

// ---------------------------------------------------------------------------
// The programme

// A small font with a member or two of every group and two characters of no group.
// Figures and most letters are lopsided, so the final symmetry rule leaves them alone.
struct TProgrammeFont : TFiguresFont {
    TProgrammeFont()
    {
        // The width given here is the ink width, which the tests on figures add to the bearings:
        // 500 for '0' and 250 for '1'.
        Lopsided("a", 'a', 450, 500);
        Lopsided("b", 'b', 480, 700);
        Lopsided("A", 'A', 600, 700);
        AddBox("B", 600, 80, 0, 520, 700, {'B'});  // symmetric
        Lopsided("zero", '0', 500, 700);
        Lopsided("one", '1', 250, 700);
        AddBox("exclam", 300, 100, 0, 200, 700, {'!'});
        AddBox("period", 300, 100, 0, 200, 100, {'.'});
        Lopsided("Agrave", 0xC0, 600, 900);
        Lopsided("agrave", 0xE0, 450, 700);
        // The alpha and the dash have glyphs but belong to no group. They must come out of a run
        // without any entry.
        Lopsided("alpha", 0x3B1, 450, 500);
        AddBox("emdash", 1000, 0, 250, 1000, 320, {0x2014});
    }
    void Lopsided(const QString& aName, int32_t aCode, double aWidth, double aHeight)
    {
        // A stem of 100 units with a foot of the full width: heavy on the left and open on the
        // right, with an advance 100 wider than the ink.
        TGlyphContainer* g = AddBox(aName, aWidth + 100, 0, 0, 100, aHeight, {aCode});
        AddRect(*g, 0, 0, aWidth, 100);
    }
};

// Notes which pass wrote each side of each character, by the progress range the last
// report came from.
class TRecordingList : public TCharMetricsObjectList {
public:
    // Starts below 0, so that a first report of 0 is not taken for a step backwards.
    double LastProgress = -1;
    QString LastAction;
    // A set for each character and side, so a second pass that writes the same side adds a second
    // number and is not hidden by the first.
    std::map<std::pair<int32_t, char>, std::set<int32_t>> Writers;

    static int32_t PassOf(double aProgress)
    {
        // The start of each range with the pass that runs from there. The rows have to stay in
        // ascending order, because the last one that matches wins: 37.5 passes 15, 20 and 35 and
        // gives pass 5. A write before 15 would come out as pass 0.
        const std::pair<double, int32_t> starts[] = {{15, 2}, {20, 3},  {35, 5},  {45, 6},  {55, 8},  {60, 9},
                                                     {65, 11}, {70, 12}, {75, 13}, {80, 14}, {85, 15}, {90, 16}};
        int32_t pass = 0;
        for (const auto& [start, number] : starts)
            if (aProgress >= start) pass = number;
        return pass;
    }
    void SetLSB(int32_t aCodePoint, int32_t aValue) override
    {
        // Bearings may be written only while a bearing pass is reporting. The averages report with
        // another text and must store nothing.
        EXPECT_TRUE(LastAction.startsWith(QStringLiteral("Processing character: ")));
        Writers[{aCodePoint, 'L'}].insert(PassOf(LastProgress));
        // The value still has to be stored, since later passes take their averages from this list.
        TCharMetricsObjectList::SetLSB(aCodePoint, aValue);
    }
    void SetRSB(int32_t aCodePoint, int32_t aValue) override
    {
        EXPECT_TRUE(LastAction.startsWith(QStringLiteral("Processing character: ")));
        Writers[{aCodePoint, 'R'}].insert(PassOf(LastProgress));
        TCharMetricsObjectList::SetRSB(aCodePoint, aValue);
    }
};

void RunProgramme(TOpticalMetrics& aMetrics, TRecordingList& aList)
{
    // The handler stays set after the return and refers to the list, so the list has to outlive
    // any further pass that reports through these metrics.
    aMetrics.SetProgressEvent([&](TObjectEx*, const QString& aAction, double aProgress) {
        // Only the symbols' left sides go over the range of the average before them again.
        const bool symbolsAgain = aAction.startsWith(QStringLiteral("Processing")) &&
                                  aList.LastAction.startsWith(QStringLiteral("Analyzing"));
        if (!symbolsAgain) {
            EXPECT_GE(aProgress, aList.LastProgress);
        }
        // A report is sent before its pair is measured, so even the last one lies below the end of
        // the range.
        EXPECT_LT(aProgress, 100);
        aList.LastProgress = aProgress;
        aList.LastAction = aAction;
    });
    RunOpticalSideBearingPasses(aMetrics, aList);
}

TEST(OpticalSideBearingPasses, EachSideOfEachGroupIsSetByOnePass)
{
    testing::TCharacterDataScope characterData;
    TProgrammeFont font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    metrics.SetFaultFactor1(25);
    TRecordingList list;
    RunProgramme(metrics, list);

    // Lowercase and figures get their left sides first, the uppercase letters their right sides. A
    // change in the order of the passes shows up here.
    const std::map<std::pair<int32_t, char>, int32_t> expected = {
        {{'a', 'L'}, 2},  {{'a', 'R'}, 3},  {{'b', 'L'}, 2},  {{'b', 'R'}, 3},  {{'A', 'R'}, 5},
        {{'A', 'L'}, 6},  {{'B', 'R'}, 5},  {{'B', 'L'}, 6},  {{'0', 'L'}, 8},  {{'0', 'R'}, 9},
        {{'1', 'L'}, 8},  {{'1', 'R'}, 9},  {{'!', 'L'}, 11}, {{'!', 'R'}, 12}, {{'.', 'L'}, 11},
        {{'.', 'R'}, 12}, {{0xC0, 'L'}, 13}, {{0xC0, 'R'}, 14}, {{0xE0, 'L'}, 15}, {{0xE0, 'R'}, 16},
    };
    for (const auto& [key, pass] : expected) {
        const auto it = list.Writers.find(key);
        ASSERT_NE(it, list.Writers.end()) << key.first << key.second;
        // The set must hold exactly this pass. The figures also go through the tabular correction,
        // which therefore has to change the entries without these setters.
        EXPECT_EQ(it->second, std::set<int32_t>{pass}) << key.first << key.second;
    }
    // Twenty sides of ten characters and no more. Together with the loop this rules out a write to
    // a side that is not in the table.
    EXPECT_EQ(list.Writers.size(), expected.size());
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.CharMetricsByCodePoint(0x3B1), nullptr);
    EXPECT_EQ(list.CharMetricsByCodePoint(0x2014), nullptr);
    // Every pair measured once: the cache holds no pair twice.
    std::set<std::pair<int32_t, int32_t>> pairs;
    for (int32_t k = 0; k < metrics.KerningPairs().Count(); ++k)
        pairs.insert({metrics.KerningPairs().Items(k)->GlyphIndexLeft, metrics.KerningPairs().Items(k)->GlyphIndexRight});
    EXPECT_EQ(pairs.size(), static_cast<size_t>(metrics.KerningPairs().Count()));
    // The symmetric capital B ends with equal bearings.
    EXPECT_EQ(list.CharMetricsByCodePoint('B')->lsb, list.CharMetricsByCodePoint('B')->rsb);
}

TEST(OpticalSideBearingPasses, AFontWithoutLowercaseStillSpacesEveryOtherGroup)
{
    testing::TCharacterDataScope characterData;
    struct TNoLowercaseFont : TProgrammeFont {
        TNoLowercaseFont()
        {
            // The programme font's 'a', 'b' and 'agrave' lose their code points.
            TIntegerList lowercase;
            for (const int32_t c : {int32_t('a'), int32_t('b'), 0xE0}) lowercase.Add(c);
            // The code points are removed within one update, and the glyphs themselves are not
            // what the test looks up afterwards: a missing character is reported as -1.
            Font.BeginUpdate();
            Font.DeleteCharactersByCodepoint(lowercase);
            Font.EndUpdate(false);
        }
    } font;
    ASSERT_EQ(font.Font.GlyphIndexByCodepoint('a'), -1);
    TOpticalMetrics metrics(&font.Font, font.Default());
    metrics.SetFaultFactor1(25);
    TRecordingList list;
    TCharList lower;
    lower.NewRange('a', 'z');
    // Both averages of an absent group are 0. The groups that follow have to come out with their
    // bearings all the same.
    EXPECT_EQ(metrics.CalcAvgRSBByKernMetrics(list, lower, lower, 0, 15), 0);
    EXPECT_EQ(metrics.CalcAvgLSB(list, lower), 0);
    RunProgramme(metrics, list);

    const std::map<std::pair<int32_t, char>, int32_t> expected = {
        {{'A', 'R'}, 5},  {{'A', 'L'}, 6},  {{'B', 'R'}, 5},  {{'B', 'L'}, 6},   {{'0', 'L'}, 8},
        {{'0', 'R'}, 9},  {{'1', 'L'}, 8},  {{'1', 'R'}, 9},  {{'!', 'L'}, 11},  {{'!', 'R'}, 12},
        {{'.', 'L'}, 11}, {{'.', 'R'}, 12}, {{0xC0, 'L'}, 13}, {{0xC0, 'R'}, 14},
    };
    for (const auto& [key, pass] : expected) {
        const auto it = list.Writers.find(key);
        ASSERT_NE(it, list.Writers.end()) << key.first << key.second;
        EXPECT_EQ(it->second, std::set<int32_t>{pass}) << key.first << key.second;
    }
    // Fourteen sides of seven characters; the six sides of the lost letters are missing and
    // nothing takes their place.
    EXPECT_EQ(list.Writers.size(), expected.size());
    for (int32_t c = 'a'; c <= 'z'; ++c) EXPECT_EQ(list.CharMetricsByCodePoint(c), nullptr) << char(c);
}

TEST(OpticalSideBearingPasses, FigureStyles)
{
    testing::TCharacterDataScope characterData;
    TProgrammeFont font;
    std::map<int32_t, TCharMetricsObjectList> results;
    for (const int32_t style : {0, 1, 2}) {
        // Each style starts with empty caches, so no result depends on the run before it.
        TOpticalMetrics metrics(&font.Font, font.Default());
        metrics.SetFaultFactor1(25);
        metrics.SetFigures(style);
        RunOpticalSideBearingPasses(metrics, results[style]);
    }
    // Left alone: no entries.
    EXPECT_EQ(results[2].CharMetricsByCodePoint('0'), nullptr);
    EXPECT_EQ(results[2].CharMetricsByCodePoint('1'), nullptr);
    EXPECT_NE(results[2].CharMetricsByCodePoint('a'), nullptr);
    // Proportional: the figures keep their own widths.
    const TCharMetrics* p0 = results[1].CharMetricsByCodePoint('0');
    const TCharMetrics* p1 = results[1].CharMetricsByCodePoint('1');
    ASSERT_TRUE(p0 && p1);
    // The advance is the ink width plus both bearings. These two are the input from which the
    // tabular width is worked out again below.
    const int32_t t0 = 500 + p0->lsb + p0->rsb;
    const int32_t t1 = 250 + p1->lsb + p1->rsb;
    EXPECT_NE(t0, t1);
    // Tabular: one advance, the mean of the proportional ones but at least 0.9 x the widest.
    const TCharMetrics* f0 = results[0].CharMetricsByCodePoint('0');
    const TCharMetrics* f1 = results[0].CharMetricsByCodePoint('1');
    ASSERT_TRUE(f0 && f1);
    const int32_t advance = 500 + f0->lsb + f0->rsb;
    EXPECT_EQ(250 + f1->lsb + f1->rsb, advance);
    // At least 0.9 x the widest, rounded.
    EXPECT_GE(advance, std::nearbyint(0.9 * std::max(t0, t1)));
    int32_t expected = (t0 + t1) / 2;
    // The mean has to exceed the limit and not just reach it. With advances of 560 and 300 the
    // mean of 430 is below 504, and both figures get 504.
    if (!(expected > 0.9 * std::max(t0, t1))) expected = static_cast<int32_t>(std::nearbyint(0.9 * std::max(t0, t1)));
    EXPECT_EQ(advance, expected);
    // Letters are the same whatever the figures do.
    EXPECT_EQ(results[0].CharMetricsByCodePoint('a')->lsb, results[2].CharMetricsByCodePoint('a')->lsb);
}

TEST(OpticalSideBearingPasses, CancellationBetweenPairsEndsEveryLaterPassAndSkipsTheCorrections)
{
    testing::TCharacterDataScope characterData;
    TProgrammeFont font;
    // A full run for comparison.
    TOpticalMetrics full(&font.Font, font.Default());
    full.SetFaultFactor1(25);
    TRecordingList complete;
    RunProgramme(full, complete);

    TOpticalMetrics metrics(&font.Font, font.Default());
    metrics.SetFaultFactor1(25);
    TRecordingList list;
    bool cancelled = false;
    int32_t pairsAtCancel = -1;
    int32_t checksAfter = 0;
    // The position is taken from the last report, which the handler in RunProgramme stores. The
    // first check at 35 or later cancels and is not counted itself.
    metrics.SetCheckTerminatedEvent([&](TObjectEx*, bool& aDoTerminate) {
        if (cancelled)
            ++checksAfter;
        else if (list.LastProgress >= 35) {  // the uppercase right sides
            cancelled = true;
            pairsAtCancel = metrics.KerningPairs().Count();
        }
        aDoTerminate = cancelled;
    });
    RunProgramme(metrics, list);
    ASSERT_TRUE(cancelled);
    // The count was taken inside the check, so equality means that not one more pair was measured
    // after the answer.
    EXPECT_EQ(metrics.KerningPairs().Count(), pairsAtCancel);
    // Passes 6 to 16 ask once each (none of the groups is empty), then the corrections' check.
    EXPECT_EQ(checksAfter, 11 + 1);
    // Lowercase is done; nothing later.
    for (const int32_t c : {int32_t('A'), int32_t('B'), int32_t('0'), int32_t('1'), int32_t('!'), int32_t('.'), 0xC0, 0xE0}) EXPECT_EQ(list.CharMetricsByCodePoint(c), nullptr);
    const TCharMetrics* a = list.CharMetricsByCodePoint('a');
    const TCharMetrics* b = complete.CharMetricsByCodePoint('a');
    ASSERT_TRUE(a && b);
    // The cancelled run skipped the corrections. The values can still be compared because 'a' is
    // lopsided and the corrections of the full run leave it as it is.
    EXPECT_EQ(a->lsb, b->lsb);
    EXPECT_EQ(a->rsb, b->rsb);
}

TEST(OpticalMetricsThread, RunsOnTheCallersThreadWithThrottledProgressAndStopsWhenTerminated)
{
    testing::TCharacterDataScope characterData;
    // A clock that stands still removes every report that would be due by elapsed time, so the
    // number of reports depends on the progress alone.
    TScopedTickSource frozenClock([] { return uint64_t(1000); });
    TProgrammeFont font;
    TOpticalMetrics metrics(&font.Font, font.Default());
    metrics.SetFaultFactor1(25);
    bool ownProgress = false;
    metrics.SetProgressEvent([&](TObjectEx*, const QString&, double) { ownProgress = true; });
    TCharMetricsObjectList list;
    TOpticalMetricsThread thread;
    // Both objects are declared before the thread and so outlive it. They have to be set before
    // the run starts.
    thread.OpticalMetrics = &metrics;
    thread.vCharMetricsList = &list;
    std::vector<int32_t> reported;
    thread.SetOnProgress([&](TProgressThreadEx* aSender, const QString& aTitle, int32_t aPercentage) {
        EXPECT_EQ(aSender, &thread);
        EXPECT_FALSE(aTitle.isEmpty());
        reported.push_back(aPercentage);
        // The request to stop comes from within a report. The run notices it at its next check and
        // not at once.
        if (aPercentage >= 30) thread.Terminate();
    });
    // Called directly, the work is done before this returns, so the results can be read without
    // waiting.
    thread.ExecuteByVellumite();
    ASSERT_FALSE(reported.empty());
    // With the clock standing still a report needs a jump of more than 4 points.
    for (size_t k = 1; k < reported.size(); ++k) EXPECT_GT(reported[k] - reported[k - 1], 4);
    // The run gets far enough to see 30 but ends soon after. Without the stop the reports would go
    // on past 40.
    EXPECT_GE(reported.back(), 30);
    EXPECT_LT(reported.back(), 40);
    // Terminating and aborting are separate states: a run that was only told to terminate does not
    // count as aborted.
    EXPECT_FALSE(thread.Aborted());
    // The lowercase passes end before 30 and their results are kept. The figures start at 55 and
    // were not reached.
    EXPECT_NE(list.CharMetricsByCodePoint('a'), nullptr);
    EXPECT_EQ(list.CharMetricsByCodePoint('0'), nullptr);
    // The metrics' own events are back.
    ownProgress = false;
    // During the run the thread puts its own handlers on the metrics. This extra call shows that
    // the caller's handler was put back even after an early stop.
    metrics.CalcAvgRSBByKernMetrics(list, TCharList{'a'}, TCharList{'a'}, 0, 1);
    EXPECT_TRUE(ownProgress);
    thread.Abort();
    EXPECT_TRUE(thread.Aborted());
}

TEST(OpticalMetricsThread, AStartedRunEndsCompletedWithTheSameBearings)
{
    testing::TCharacterDataScope characterData;
    TProgrammeFont font;
    // The reference is a run without a thread on metrics of its own, so the two runs share no
    // cached pair.
    TOpticalMetrics direct(&font.Font, font.Default());
    direct.SetFaultFactor1(25);
    TCharMetricsObjectList expected;
    RunOpticalSideBearingPasses(direct, expected);

    TOpticalMetrics metrics(&font.Font, font.Default());
    metrics.SetFaultFactor1(25);
    TCharMetricsObjectList list;
    // Declared outside the block because it is read after the thread object is gone.
    std::vector<TProgressThreadState> finished;
    {
        TOpticalMetricsThread thread;
        thread.OpticalMetrics = &metrics;
        thread.vCharMetricsList = &list;
        thread.SetOnFinished([&](TProgressThreadEx*, TProgressThreadState aState, const QString&) {
            finished.push_back(aState);
        });
        thread.Start();
        // Waiting on the main thread runs the thread's synchronised reports.
        ASSERT_TRUE(thread.WaitFor(120000));
    }
    // Exactly one final report, and its state is completed.
    EXPECT_EQ(finished, std::vector<TProgressThreadState>{tfCompleted});
    // The counts have to agree before the loop reads both lists by the same index. Equal order is
    // required too, since the entries are compared by position.
    ASSERT_EQ(list.Count(), expected.Count());
    for (int32_t k = 0; k < list.Count(); ++k) {
        EXPECT_EQ(list.Items(k)->CodePoint, expected.Items(k)->CodePoint);
        EXPECT_EQ(list.Items(k)->lsb, expected.Items(k)->lsb);
        EXPECT_EQ(list.Items(k)->rsb, expected.Items(k)->rsb);
    }
}


// Every letter, figure and symbol the passes measure, each with shapes of its own: a
// stem, a bowl or a bar at heights and places that follow its code point.
struct TEveryGroupFont : TFiguresFont {
    TEveryGroupFont()
    {
        std::vector<int32_t> codes;
        // The 94 printable ASCII characters and ten others make 104 glyphs, enough for several
        // threads to have work at the same time.
        for (int32_t c = 33; c <= 126; ++c) codes.push_back(c);
        for (const int32_t c : {0xC0, 0xC9, 0xD6, 0xE0, 0xE9, 0xF6, 0x141, 0x142, 169, 8364}) codes.push_back(c);
        for (const int32_t c : codes) {
            // Width and height follow from the code alone, so every run sees the same font. For
            // 'a', 97, the width is 200 + 3589 mod 500 = 289 and the top is 100 + 5141 mod 650 =
            // 691.
            const double width = 200 + (c * 37) % 500;
            const double top = 100 + (c * 53) % 650;
            TGlyphContainer* g = AddBox(QStringLiteral("g%1").arg(c), width + 80, 0, (c * 11) % 120, 60 + c % 90, top, {c});
            AddRect(*g, 0, 0, width, 40 + c % 70);
            // Every third code gets a block on the right and some get one in the middle, so the
            // right sides differ in more than their distance. 'c', 99, has the first and 'e', 101,
            // the second.
            if (c % 3 == 0) AddRect(*g, width - 90, top * 0.4, width, top * 0.9);
            if (c % 5 == 1) AddRect(*g, width * 0.3, top * 0.6, width * 0.6, top);
        }
    }
};

TEST(OpticalSideBearingPasses, ThreadsChangeNoBearingAndNoPair)
{
    testing::TCharacterDataScope characterData;
    TEveryGroupFont font;
    struct TRun {
        TCharMetricsObjectList Bearings;
        // The pairs are copied by value, because the metrics that own them are gone when a run
        // returns.
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, bool, int32_t>> Pairs;
    };
    auto run = [&](int32_t aThreads, TRun& result) {
        TOpticalMetrics metrics(&font.Font, font.Default());
        metrics.SetFaultFactor1(25);
        // Set before the passes start; the number of threads is the one thing in which the runs
        // differ.
        metrics.SetThreads(aThreads);
        EXPECT_EQ(metrics.Threads(), aThreads);
        RunOpticalSideBearingPasses(metrics, result.Bearings);
        for (int32_t k = 0; k < metrics.KerningPairs().Count(); ++k) {
            const TKernPair* p = metrics.KerningPairs().Items(k);
            result.Pairs.emplace_back(p->GlyphIndexLeft, p->GlyphIndexRight, p->CodePointLeft, p->CodePointRight,
                                      p->Found, p->Value);
        }
    };
    TRun serial;
    run(1, serial);
    // Every group is spaced and many pairs are measured.
    ASSERT_GT(serial.Bearings.Count(), 80);
    ASSERT_GT(serial.Pairs.size(), 2000u);
    // Both thread counts are compared with the same serial run, so they also have to agree with
    // each other.
    for (const int32_t threads : {3, 8}) {
        TRun parallel;
        run(threads, parallel);
        // Checked first because the loop reads both lists up to the serial count.
        ASSERT_EQ(parallel.Bearings.Count(), serial.Bearings.Count()) << threads;
        for (int32_t i = 0; i < serial.Bearings.Count(); ++i) {
            const TCharMetrics* a = serial.Bearings.Items(i);
            const TCharMetrics* b = parallel.Bearings.Items(i);
            EXPECT_EQ(b->CodePoint, a->CodePoint) << threads;
            EXPECT_EQ(b->lsb, a->lsb) << threads << " " << a->CodePoint;
            EXPECT_EQ(b->rsb, a->rsb) << threads << " " << a->CodePoint;
        }
        // The cache holds the same pairs with the same values, in the same order.
        EXPECT_EQ(parallel.Pairs, serial.Pairs) << threads;
    }
}

} // namespace
} // namespace vellumite
