// The finishing of a generated font: spot removal and its distance rules, the first
// side bearings, case mappings, the extra glyphs (accents, bullets, ellipsis, quotes),
// the naming and style fields with an injected date and random digit, the signature's
// fit, the space's width, the too-few-glyphs error and the whole sequence.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "designspace/font_masters.h"
#include "designspace/variation_metrics.h"
#include "font/font_figures.h"
#include "font/optical_side_bearings.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/named_instance.h"
#include "generator/font_finishing.h"
#include "generator/predefined_accents.h"
#include "generator/finishing_test_font.h"
#include "geometry/outline_contours.h"
#include "platform/datetime.h"
#include "platform/random.h"

namespace vellumite {
namespace {

using testing::TBox;
using testing::TFinishingFont;

// Holds the random source at one fixed value for as long as the scope lives, so that the digit in
// the unique font name can be foretold. The destructor sets an empty function again, so a test
// that follows does not inherit the constant.
struct TRandomScope {
    explicit TRandomScope(uint32_t aValue) { SetRandomSource([aValue] { return aValue; }); }
    ~TRandomScope() { SetRandomSource({}); }
};

// A one-page template of letters without a signature.
const TFontTemplate& PlainTemplate()
{
    // A static local, because callers get a reference: the default argument of MakeFinishing binds
    // to it, and a temporary would be gone before the finishing runs.
    static const TFontTemplate plain;
    return plain;
}

TFontFinishing MakeFinishing(TFinishingFont& aDoc, const TFontTemplate& aTemplate = PlainTemplate(),
                             TFontSubfamilyStyle aStyle = fsfsRegular)
{
    TFontFinishing f(&aDoc.Font, aTemplate, QStringLiteral("Quill Hand"), aStyle, QStringLiteral("  (c) 2025 Me  "));
    // The accents are switched off here so that glyph counts stay easy to foresee. A test that
    // wants the twelve extra glyphs turns the setting on again after this call.
    f.Settings.IncludePredefinedMiacriticalMarks = false;
    return f;
}

// ---------------------------------------------------------------- case mappings, extras

TEST(FontFinishing, CapitalsOnlyMapEveryLowerCaseLetterAndEllipsisNeedsThePeriod)
{
    // Both runs draw the same capitals and differ by the period alone, so the presence of the
    // ellipsis can be put down to it. Each run needs a new font, since the mappings and extras are
    // written into the document.
    for (const bool withPeriod : {false, true}) {
        TFinishingFont doc;
        for (int32_t c = 'A'; c <= 'Z'; ++c) doc.AddLetter(c, 1400);
        if (withPeriod) doc.Add('.', {{100, 0, 250, 150}});
        TFontFinishing f = MakeFinishing(doc);
        f.AddCaseMappings();
        f.AddExtraGlyphs();
        // The small letter has to share the capital's glyph, not get a copy: both code points give
        // the same index. The capitals were drawn above, so two missing glyphs cannot pass as
        // equal here.
        for (int32_t i = 0; i < 26; ++i)
            EXPECT_EQ(doc.Font.GlyphIndexByCodepoint('a' + i), doc.Font.GlyphIndexByCodepoint('A' + i)) << char('a' + i);
        // The ellipsis is built from the period's contour, so without a period there is nothing to
        // repeat and the code point stays unmapped.
        EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x2026) >= 0, withPeriod);
        if (!withPeriod) continue;
        // Three dots: the period's contour turned by 30 degrees and repeated twice to
        // the right at 1.4 and 2.8 times its width; the period's bearings.
        TOutlineBase* ellipsis = doc.Outline(0x2026);
        EXPECT_EQ(ellipsis->Elements().Count(), 3);
        const TDoubleRect dot = ellipsis->ElementVisualBoundingBox(0);
        const double w = dot.Width();
        // A square of side 150 turned by 30 degrees has a bounding box 150 x 0.866 + 150 x 0.5 =
        // 204.9 wide. The tolerance of one unit leaves room for rounded points.
        EXPECT_NEAR(w, 150 * std::cos(M_PI / 6) + 150 * std::sin(M_PI / 6), 1);
        // The steps are measured against the width found in the glyph, not the ideal 204.9, so the
        // tight tolerance holds even when the turned dot was rounded. The second dot starts about
        // 287 units to the right of the first and the third about 574.
        EXPECT_NEAR(ellipsis->ElementVisualBoundingBox(1).Left - dot.Left, 1.4 * w, 1e-6);
        EXPECT_NEAR(ellipsis->ElementVisualBoundingBox(2).Left - dot.Left, 2.8 * w, 1e-6);
        EXPECT_EQ(doc.Metrics(0x2026)->IntValueLSB(), doc.Metrics('.')->IntValueLSB());
        EXPECT_EQ(doc.Metrics(0x2026)->IntValueRSB(), doc.Metrics('.')->IntValueRSB());
    }
}

// The opposite direction of the test above, with one small letter drawn. Mappings are made per
// letter: Q gets the glyph of q, while A has no partner and must stay unmapped at -1.
TEST(FontFinishing, LowerCaseOnlyMapsTheCapitalsAndBulletsAndQuotesFollowTheirGlyphs)
{
    TFinishingFont doc;
    doc.AddLetter('q');
    const int32_t bullet = doc.Add(0x2022, {{100, 400, 300, 600}});
    const int32_t quote = doc.Add('\'', {{100, 1000, 160, 1400}});
    const int32_t dquote = doc.Add('"', {{100, 1000, 160, 1400}, {260, 1000, 320, 1400}});
    // The right single quote is drawn by hand here, while its left partner is not. This separates
    // the two rules: a missing quote borrows the straight one, a written quote keeps its own
    // glyph.
    const int32_t written = doc.Add(0x2019, {{100, 1000, 170, 1400}});
    TFontFinishing f = MakeFinishing(doc);
    f.AddCaseMappings();
    f.AddExtraGlyphs();
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint('Q'), doc.Font.GlyphIndexByCodepoint('q'));
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint('A'), -1);
    // Both further bullet code points point to the one drawn bullet, so no glyph is added for
    // them.
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x00B7), bullet);
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x2219), bullet);
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x2018), quote);
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x2019), written);
    // The double quotes follow the straight double quote, not the single one, though both are in
    // the font.
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x201C), dquote);
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x201D), dquote);
    // No period was drawn, so AddExtraGlyphs has nothing to make an ellipsis from.
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x2026), -1);
}

TEST(FontFinishing, AccentsAreAddedOnlyWhenTheSettingIsOn)
{
    for (const bool on : {false, true}) {
        TFinishingFont doc;
        doc.AddLetter('H', 1400);
        doc.AddLetter('x', 1000);
        doc.Add('.', {{100, 0, 250, 150}});
        // Taken before the extras are added: the new font's two glyphs and the three drawn here
        // make 5, so the count must become 6 without the setting and 18 with it.
        const int32_t before = doc.Font.Count();
        TFontFinishing f = MakeFinishing(doc);
        f.Settings.IncludePredefinedMiacriticalMarks = on;
        f.AddExtraGlyphs();
        // The ellipsis always; the twelve accents only with the setting.
        EXPECT_EQ(doc.Font.Count(), before + 1 + (on ? 12 : 0));
        // The count alone could be right with the wrong glyphs, so each accent's code point is
        // looked up as well, and has to be absent when the setting is off.
        for (const int32_t c : kPredefinedAccentCodepoints) EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(c) >= 0, on);
    }
}

TEST(FontFinishing, ASymbolTemplateGetsNoCaseMappingsExtrasOrOpticalPassAndKeepsItsPanose)
{
    // The glyphs are chosen so that each skipped step would have something to do: a capital
    // without its small letter, a period for the ellipsis and a bullet for the further bullet code
    // points.
    TFinishingFont doc(true);
    doc.AddLetter(0xF041, 1400);
    doc.AddLetter(0xF061);
    doc.AddLetter('A', 1400);
    doc.Add('.', {{100, 0, 250, 150}});
    doc.Add(0x2022, {{100, 400, 300, 600}});
    TVarInstance* instance = doc.Font.GetDefaultVarInstance();
    TPanose panose = instance->Panose();
    panose.FamilyType = 5;
    // A weight that the bold style would replace: StyleTable expects 8 for bold in an ordinary
    // font, so a 3 that is still there shows that the Panose was left alone.
    panose.Weight = 3;
    instance->SetPanose(panose);
    const int32_t before = doc.Font.Count();
    TFontTemplate symbol;
    symbol.IsSymbol = true;
    TFontFinishing f = MakeFinishing(doc, symbol, fsfsBold);
    // Turned on so that the unchanged glyph count is owed to the symbol template and not to the
    // setting.
    f.Settings.IncludePredefinedMiacriticalMarks = true;
    f.AddCaseMappings();
    f.AddExtraGlyphs();
    EXPECT_EQ(doc.Font.Count(), before);
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint('a'), -1);
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x00B7), -1);
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint(0x2026), -1);
    f.SetStyleFields();
    // The Panose stays whole, but the weight class below still follows the bold style. A symbol
    // font is thus exempt from one part of SetStyleFields, not from the whole call.
    EXPECT_EQ(instance->Panose(), panose);
    EXPECT_EQ(instance->WeightClass(), 700);
    // The optical pass leaves the first bearings.
    f.RunOpticalMetrics();
    // Neither RemoveSpots nor InitSideBearings was called in this test, so the 60 and 80 have to
    // be in place once RunOpticalMetrics returns.
    EXPECT_EQ(doc.Metrics('A')->IntValueLSB(), 60);
    EXPECT_EQ(doc.Metrics('A')->IntValueRSB(), 80);
}

// ---------------------------------------------------------------- spots

TEST(FontFinishing, WithoutTheReferenceLettersNoSpotGoesButTheFirstBearingsAreSet)
{
    // Neither H nor o is one of the reference letters f, C, m and Z, so there is no stroke width
    // to judge a spot by. The second boxes, 10 and 5 units wide, lie well apart from the letters
    // and still have to stay.
    TFinishingFont doc;
    doc.Add('H', {{100, 0, 700, 1400}, {1500, 1800, 1510, 1810}});
    doc.Add('o', {{100, 0, 600, 1000}, {900, 100, 905, 105}});
    TFontFinishing f = MakeFinishing(doc);
    f.RemoveSpots();
    EXPECT_EQ(doc.Outline('H')->Elements().Count(), 2);
    EXPECT_EQ(doc.Outline('o')->Elements().Count(), 2);
    // RemoveSpots also gives the glyphs their first side bearings, and it must do so even when it
    // finds no stroke width. Later steps start from these values.
    for (const int32_t c : {'H', 'o'}) {
        EXPECT_EQ(doc.Metrics(c)->IntValueLSB(), 60);
        EXPECT_EQ(doc.Metrics(c)->IntValueRSB(), 80);
    }
    // The space has no elements and keeps its advance.
    EXPECT_EQ(doc.Metrics(' ')->AdvanceWidth(), 550);
}

// One call of RemoveSpotsInGlyph: Size and Distance are passed on as its two limits, and Deleted
// tells whether the second contour should be gone afterwards.
struct TSpotCase {
    const char* Name;
    TBox Spot;
    double Size;
    double Distance;
    bool Deleted;
};

// Both limits are strict. A spot of 30 units stays at a size limit of 30 and goes at 31; one that
// lies 282.8 away stays at a distance limit of 283 and goes at 282. Touching means a distance of
// 0, which is not greater than 0.
TEST(FontFinishing, ASmallContourGoesOnlyWhenItLiesFartherThanTheDistance)
{
    // The letter 100..600 x 0..1000, spots 30 units square. Distances are measured
    // between the contours' flattened points, here their corners: the spot at
    // (800, 200) lies sqrt(200^2 + 200^2) = 282.8 from the corner (600, 0).
    const TSpotCase cases[] = {
        {"apart", {800, 200, 830, 230}, 50, 0, true},
        {"sharing a corner", {600, 1000, 630, 1030}, 50, 0, false},
        {"as large as the size", {800, 200, 830, 230}, 30, 0, false},
        {"one unit smaller than the size", {800, 200, 830, 230}, 31, 0, true},
        {"nearer than the distance", {800, 200, 830, 230}, 50, 283, false},
        {"beyond the distance", {800, 200, 830, 230}, 50, 282, true},
    };
    // Each case draws its own font, because a removal changes the outline for good.
    for (const TSpotCase& c : cases) {
        TFinishingFont doc;
        doc.Add('o', {{100, 0, 600, 1000}, c.Spot});
        TFontFinishing f = MakeFinishing(doc);
        f.RemoveSpotsInGlyph(*doc.Glyph('o'), c.Size, c.Distance);
        EXPECT_EQ(doc.Outline('o')->Elements().Count(), c.Deleted ? 1 : 2) << c.Name;
    }
    // Two dots that touch each other both stay, however far from the letter.
    TFinishingFont doc;
    // The distance counts to the nearest other contour, whichever that is, and not just to the
    // large one. The dots meet at (830, 230), so each has a neighbour at distance 0 and neither is
    // cut loose from the other.
    doc.Add('o', {{100, 0, 600, 1000}, {800, 200, 830, 230}, {830, 230, 860, 260}});
    TFontFinishing f = MakeFinishing(doc);
    f.RemoveSpotsInGlyph(*doc.Glyph('o'), 50, 0);
    EXPECT_EQ(doc.Outline('o')->Elements().Count(), 3);
}

// With a side of 10 the contour is well below the size limit of 50 and has no neighbour to be near
// to. It still has to stay, since otherwise a period or any other small mark would be left empty.
TEST(FontFinishing, ALoneContourIsNeverRemoved)
{
    TFinishingFont doc;
    doc.Add('.', {{100, 0, 110, 10}});
    TFontFinishing f = MakeFinishing(doc);
    f.RemoveSpotsInGlyph(*doc.Glyph('.'), 50, 0);
    EXPECT_EQ(doc.Outline('.')->Elements().Count(), 1);
}

TEST(FontFinishing, InWideGlyphsLargerSpotsGoWhenTheyLieAQuarterEmAway)
{
    // The reference letters set the stroke width w; a spot of 1.5 w goes from a glyph
    // wider than the average character only beyond a quarter of the em (512 units),
    // and never from a narrow glyph.
    struct TCase {
        // Wide sets the width of the letter's box, 1700 or 120 units; Gap is the upright space
        // between that box and the spot above it.
        const char* Name;
        bool Wide;
        double Gap;
        bool Deleted;
    };
    const TCase cases[] = {
        {"wide, 0.3 em away", true, 0.3 * 2048, true},
        {"wide, 0.2 em away", true, 0.2 * 2048, false},
        {"narrow, 0.3 em away", false, 0.3 * 2048, false},
    };
    for (const TCase& c : cases) {
        TFinishingFont doc;
        for (const int32_t r : {'f', 'C', 'm', 'Z'}) doc.AddLetter(r, 1400);
        // The stroke width is measured on the same letters that RemoveSpots will use, not written
        // down as a number, so the spot keeps its size of 1.5 w if the estimate changes.
        TFontFinishing probe = MakeFinishing(doc);
        const int32_t w = probe.EstimateStrokeWidth(*doc.Glyph('f'));
        // Stops the test when the estimate fails: with -1 for w the spot would get a negative side
        // and the cases below would say nothing.
        ASSERT_GT(w, 10);
        const double side = 1.5 * w;
        const double right = c.Wide ? 1800 : 220;
        // The spot starts 20 units right of the box's left edge, so the nearest corners are
        // slightly farther apart than the gap. A gap of 614.4 gives 614.7 and one of 409.6 gives
        // 410.1, clearly on either side of 512.
        doc.Add('W', {{100, 0, right, 700}, {120, 700 + c.Gap, 120 + side, 700 + c.Gap + side}});
        TFontFinishing f = MakeFinishing(doc);
        f.RemoveSpots();
        const double avg = TFontFigures(doc.Font).CalculateAvgCharWidth();
        // Checks the case itself: the box must really be wider or narrower than the average, or
        // the expectation on the next line would test another rule than its name says.
        EXPECT_EQ(right - 100 > avg, c.Wide) << c.Name;
        EXPECT_EQ(doc.Outline('W')->Elements().Count(), c.Deleted ? 1 : 2) << c.Name;
        // The reference letters keep their one contour.
        EXPECT_EQ(doc.Outline('f')->Elements().Count(), 1);
    }
}

TEST(FontFinishing, WiderGlyphsLoseLargerSpotsFartherAway)
{
    // With w the reference letters' stroke width and avg the average character width:
    // a spot of 2.5 w goes from a glyph wider than 1.25 avg when it lies beyond 0.35 em;
    // a spot of 4 w from a glyph between 1.5 avg and 4 avg wide beyond 0.45 em. Forty
    // narrow letters keep avg nearly where it is whatever the tested glyph's width; each
    // case checks the width ratio it stands for.
    const auto addLetters = [](TFinishingFont& aDoc) {
        // The four reference letters give w. The forty letters after them take private code
        // points, so they meet no case mapping and are there just for their weight in the average.
        for (const int32_t r : {'f', 'C', 'm', 'Z'}) aDoc.AddLetter(r, 1400);
        for (int32_t i = 0; i < 40; ++i) aDoc.AddLetter(0xE100 + i, 1400);
    };
    TFinishingFont probe;
    addLetters(probe);
    TFontFinishing p = MakeFinishing(probe);
    // RemoveSpots sets the first bearings as well, so the average is taken here with them in
    // place. Measured with the drawn advances, avg0 could differ from the average that the tested
    // font has.
    p.InitSideBearings();
    const double avg0 = TFontFigures(probe.Font).CalculateAvgCharWidth();
    const int32_t w = p.EstimateStrokeWidth(*probe.Glyph('f'));
    ASSERT_GT(w, 10);
    ASSERT_GT(avg0, 100);

    struct TCase {
        const char* Name;
        // Width, Spot and Gap are factors, turned into units below. The last two fields are the
        // limits, in average widths, between which the finished glyph has to lie for the case to
        // test its rule.
        double Width;  // times avg0
        double Spot;   // times w
        double Gap;    // em
        bool Deleted;
        double RatioAbove, RatioBelow;
    };
    // Each rule has one case that meets it and others that miss by a single factor. At 2048 units
    // per em 0.40 em is 819 units, beyond the 717 of 0.35 em, while 0.30 em is 614. For the larger
    // spots the limit is 922: 0.50 em is 1024 and passes, 0.40 em does not.
    const TCase cases[] = {
        {"2.5 w, 1.38 avg wide, 0.40 em away", 1.38, 2.5, 0.40, true, 1.25, 1.5},
        {"2.5 w, 1.12 avg wide, 0.40 em away", 1.12, 2.5, 0.40, false, 1.0, 1.25},
        {"2.5 w, 1.38 avg wide, 0.30 em away", 1.38, 2.5, 0.30, false, 1.25, 1.5},
        {"4 w, 2.5 avg wide, 0.50 em away", 2.5, 4, 0.50, true, 1.5, 4},
        {"4 w, 2.5 avg wide, 0.40 em away", 2.5, 4, 0.40, false, 1.5, 4},
        {"4 w, 1.38 avg wide, 0.50 em away", 1.38, 4, 0.50, false, 1.25, 1.5},
        {"4 w, 6 avg wide, 0.50 em away", 6, 4, 0.50, false, 4, 100},
    };
    for (const TCase& c : cases) {
        TFinishingFont doc;
        addLetters(doc);
        // The box starts at 100, so this makes it exactly Width times avg0 wide. The spot above
        // begins 20 units inside the left edge and does not widen it.
        const double right = 100 + c.Width * avg0;
        const double side = c.Spot * w;
        const double gap = c.Gap * 2048;
        doc.Add('W', {{100, 0, right, 1400}, {120, 1400 + gap, 120 + side, 1400 + gap + side}});
        TFontFinishing f = MakeFinishing(doc);
        f.RemoveSpots();
        // The tested glyph now takes part in the average itself, so the ratio need not equal
        // Width. The two checks below catch a case that has slipped into another rule's range.
        const double ratio = (right - 100) / TFontFigures(doc.Font).CalculateAvgCharWidth();
        EXPECT_GT(ratio, c.RatioAbove) << c.Name;
        EXPECT_LT(ratio, c.RatioBelow) << c.Name;
        EXPECT_EQ(doc.Outline('W')->Elements().Count(), c.Deleted ? 1 : 2) << c.Name;
    }
}

TEST(FontFinishing, StrokeWidthOfSmallSquaresIsExact)
{
    // The drawn square is eroded a pixel from each side per round until less than half
    // its ink is left; each round counts two units.
    TFinishingFont doc;
    doc.Add('a', {{100, 0, 104, 4}});
    doc.Add('b', {{100, 0, 110, 10}});
    TFontFinishing f = MakeFinishing(doc);
    // The estimate is not the side of the square. Erosion stops when less than half the ink is
    // left, well before the middle is reached, so a side of 10 gives 6, while the small square
    // still gives 4.
    EXPECT_EQ(f.EstimateStrokeWidth(*doc.Glyph('a')), 4);
    EXPECT_EQ(f.EstimateStrokeWidth(*doc.Glyph('b')), 6);
}

TEST(FontFinishing, StrokeWidthFollowsThePenAndIgnoresTheAlphaByte)
{
    // Two pens: the wider one gives the larger estimate.
    TFinishingFont doc;
    // Same height, with widths of 120 and 240, so the pen is the one thing that differs.
    doc.Add('l', {{100, 0, 220, 300}});
    doc.Add('i', {{100, 0, 340, 300}});
    doc.Add('.', {{0, 0, 2, 300}});
    TFontFinishing f = MakeFinishing(doc);
    const int32_t thin = f.EstimateStrokeWidth(*doc.Glyph('l'));
    const int32_t thick = f.EstimateStrokeWidth(*doc.Glyph('i'));
    EXPECT_GT(thin, 0);
    // A factor of 1.4 and not 2, because the estimate follows the loss of ink and not the width
    // itself: erosion also eats into the ends of the box.
    EXPECT_GT(thick, thin * 1.4);
    // A result of -1 means that there is no usable width. Callers have to test for it before they
    // multiply it into a size limit.
    EXPECT_EQ(f.EstimateStrokeWidth(*doc.Glyph('.')), -1);  // 2 units wide
    EXPECT_EQ(f.EstimateStrokeWidth(*doc.Glyph(' ')), -1);  // no outline

    // Ink is judged on the colour alone: transparent black is ink, opaque white paper.
    TBitmap32 bitmap(5, 5);
    // The paper is white with an alpha of 0, the ink at (2, 2) black with an alpha of 0. A test on
    // the whole 32-bit value, or on alpha, would mix the two up.
    bitmap.Clear(0x00FFFFFF);
    bitmap.SetPixel(2, 2, 0x00000000);
    // A middle grey of 7F in each channel still counts as ink, which makes two pixels together
    // with the black one.
    bitmap.SetPixel(1, 1, 0xFF7F7F7F);
    bitmap.SetPixel(0, 0, 0xFF000000);  // the outermost ring does not count
    EXPECT_EQ(TFontFinishing::CountInkPixels(bitmap), 2);
    // Both counted pixels have white neighbours, so a single round of erosion has to clear them.
    TFontFinishing::ErodeInk(bitmap);
    EXPECT_EQ(TFontFinishing::CountInkPixels(bitmap), 0);
}

// Collects what a finishing reports, in the order in which it comes, so that a test can check
// texts, values and their sequence afterwards.
struct TReports {
    std::vector<std::pair<QString, int32_t>> Progress;
    std::vector<std::tuple<int32_t, int32_t, QString>> Errors;
    // Read anew at each query, so a test may set it after Attach;
    // AStopEndsTheSequenceWithoutReports relies on that.
    bool Stop = false;

    // The callbacks hold the address of this object. It has to stay in place and alive for as long
    // as f may still report.
    void Attach(TFontFinishing& f)
    {
        f.Reports.OnProgress = [this](const QString& m, int32_t v) { Progress.emplace_back(m, v); };
        f.Reports.OnError = [this](int32_t c, int32_t p, const QString& m) { Errors.emplace_back(c, p, m); };
        f.Reports.Terminated = [this] { return Stop; };
    }
};

// ---------------------------------------------------------------- smoothing

// A hand-drawn ring: 160 on-curve points around (600, 500) with a wobble of a few
// units, so that refitting at 2, 3 and 5 units gives three different outlines.
void AddWobblyRing(TFinishingFont& aDoc, int32_t aCodepoint)
{
    // Builds the glyph by hand as TFinishingFont::Add does, since that method draws boxes only and
    // a ring needs free points.
    TGlyphContainer* glyph = aDoc.Font.AddGlyph();
    TGlyphLayerMaster* layer = glyph->Layers().ForceMaster(aDoc.Font.FontMasters()->DefaultMaster(), false);
    layer->Metrics().InitMetrics(0, 1200, false);
    TContour& c = layer->Outline()->Elements().AddPath(bcQuadraticTTF)->Contour();
    for (int32_t i = 0; i < 160; ++i) {
        const double a = -2 * M_PI * i / 160;  // clockwise
        // The radius stays within 450 plus or minus 6.7 units: up to 4 from the wave and up to 2.7
        // from the jitter, whose remainder runs from -3 to 3. At i = 1 it is 37 mod 7 - 3 = -1, so
        // -0.9. Nothing is random, so every call draws the same ring and results from different
        // fonts can be compared.
        const double r = 450 + 4 * std::sin(9 * a) + ((i * 37) % 7 - 3) * 0.9;
        c.AddNewPointDouble(600 + r * std::cos(a), 500 + r * std::sin(a), true);
    }
    layer->Outline()->Changed();
    aDoc.Font.AddCharacter(aCodepoint, glyph->GlyphIndex());
}

// Puts the points of all contours into one list, in contour order. The borders between contours
// are lost, which does no harm for the ring with its single contour.
std::vector<TTrueTypePoint> PointsOf(TOutlineBase& aOutline)
{
    TOutlineContours contours;
    aOutline.ConvertToSimple(contours);
    std::vector<TTrueTypePoint> points;
    for (int32_t i = 0; i < contours.Count(); ++i)
        for (const TTrueTypePoint& p : *contours[i]) points.push_back(p);
    return points;
}

// Order matters: the same shape with another starting point counts as different. The sizes are
// compared first, so that the loop cannot read past the end of b.
bool SamePoints(const std::vector<TTrueTypePoint>& a, const std::vector<TTrueTypePoint>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].IsEqual(b[i])) return false;
    return true;
}

// The ring refitted directly at aTolerance.
std::vector<TTrueTypePoint> RingRefittedAt(double aTolerance)
{
    // Goes past TFontFinishing and calls the outline's own refit, which gives an independent
    // result to compare with. The points are returned by value, since the font ends with this
    // function.
    TFinishingFont doc;
    AddWobblyRing(doc, 'o');
    doc.Outline('o')->OptimizeContours(aTolerance);
    return PointsOf(*doc.Outline('o'));
}

TEST(FontFinishing, EachFilterRefitsEveryOutlineAtItsTolerance)
{
    const struct {
        TSmoothType Filter;
        double Tolerance;
    } cases[] = {{stSmooth, 2}, {stSuper, 3}, {stExtreme, 5}};
    // Filled in the order of cases, so refitted[i] belongs to the filter in cases[i].
    std::vector<std::vector<TTrueTypePoint>> refitted;
    for (const auto& c : cases) refitted.push_back(RingRefittedAt(c.Tolerance));
    // The three tolerances give three outlines, all unlike the drawn one.
    TFinishingFont drawn;
    AddWobblyRing(drawn, 'o');
    const std::vector<TTrueTypePoint> original = PointsOf(*drawn.Outline('o'));
    // Without these differences the comparison below could not tell one tolerance from another,
    // and a filter that used the wrong one would still pass.
    ASSERT_FALSE(SamePoints(refitted[0], refitted[1]));
    ASSERT_FALSE(SamePoints(refitted[1], refitted[2]));
    ASSERT_FALSE(SamePoints(refitted[0], refitted[2]));
    for (const auto& r : refitted) ASSERT_FALSE(SamePoints(r, original));

    for (size_t i = 0; i < std::size(cases); ++i) {
        // Two glyphs with the same ring show that the pass goes through the font and does not stop
        // after the first outline.
        TFinishingFont doc;
        AddWobblyRing(doc, 'o');
        AddWobblyRing(doc, 'c');
        TFontFinishing f = MakeFinishing(doc);
        f.Filter = cases[i].Filter;
        f.OptimizeAllContours();
        EXPECT_TRUE(SamePoints(PointsOf(*doc.Outline('o')), refitted[i])) << cases[i].Tolerance;
        EXPECT_TRUE(SamePoints(PointsOf(*doc.Outline('c')), refitted[i])) << cases[i].Tolerance;
    }
    // No filter: the drawing stays as it is.
    TFinishingFont doc;
    AddWobblyRing(doc, 'o');
    TFontFinishing f = MakeFinishing(doc);
    // With stNone the points must be equal one by one: even a refit that kept the shape but moved
    // its points would fail here.
    f.Filter = stNone;
    f.OptimizeAllContours();
    EXPECT_TRUE(SamePoints(PointsOf(*doc.Outline('o')), original));
}

TEST(FontFinishing, OutlinesAreSmoothedEvenAfterTheTooFewGlyphsError)
{
    // One drawn letter beside the new font's two glyphs makes three, too few to finish. FinishFont
    // therefore returns false, yet the outline has to equal the ring refitted at 3 units, the
    // tolerance of stSuper.
    TFinishingFont doc;
    AddWobblyRing(doc, 'o');
    TFontFinishing f = MakeFinishing(doc);
    f.Filter = stSuper;
    TReports reports;
    reports.Attach(f);
    EXPECT_FALSE(f.FinishFont());
    ASSERT_EQ(reports.Errors.size(), 1u);
    EXPECT_EQ(std::get<0>(reports.Errors[0]), 4);
    EXPECT_TRUE(SamePoints(PointsOf(*doc.Outline('o')), RingRefittedAt(3)));
}

TEST(FontFinishing, OpticalBearingsGoInInListOrderAndReplaceMetricExpressions)
{
    // 'a' shares the capital's glyph (as after the case mappings): of its two entries
    // the later one stays. 'q' is not in the font and is passed over.
    for (const bool capitalLast : {true, false}) {
        TFinishingFont doc;
        const int32_t capital = doc.Add('A', {{100, 0, 700, 1400}});
        // Maps a second code point to the capital's glyph, so that both entries of the list write
        // to the same pair of bearings.
        doc.Font.AddCharacter('a', capital);
        doc.Add('o', {{100, 0, 600, 1000}});
        // Gives o bearings that depend on another glyph. The plain numbers from the list have to
        // take their place, and both expressions must be empty afterwards.
        doc.Metrics('o')->SetExpressionLSB(QStringLiteral("n"));
        doc.Metrics('o')->SetExpressionRSB(QStringLiteral("n"));
        TCharMetricsObjectList results;
        const auto add = [&](int32_t aCodePoint, int32_t aLsb, int32_t aRsb) {
            results.SetLSB(aCodePoint, aLsb);
            results.SetRSB(aCodePoint, aRsb);
        };
        // The entry for a goes in either before or after the one for A. With A last the glyph ends
        // with 21 and 22, with a last it ends with 11 and 12.
        if (capitalLast) add('a', 11, 12);
        add('A', 21, 22);
        if (!capitalLast) add('a', 11, 12);
        add('o', 31, 32);
        add('q', 41, 42);
        // Guards against q being created on the fly: an entry without a glyph may not add one.
        const int32_t before = doc.Font.Count();
        ApplyCharMetrics(doc.Font, results);
        EXPECT_EQ(doc.Metrics('A')->IntValueLSB(), capitalLast ? 21 : 11);
        EXPECT_EQ(doc.Metrics('A')->IntValueRSB(), capitalLast ? 22 : 12);
        EXPECT_EQ(doc.Metrics('o')->IntValueLSB(), 31);
        EXPECT_EQ(doc.Metrics('o')->IntValueRSB(), 32);
        EXPECT_TRUE(doc.Metrics('o')->ExpressionLSB().isEmpty());
        EXPECT_TRUE(doc.Metrics('o')->ExpressionRSB().isEmpty());
        EXPECT_EQ(doc.Font.Count(), before);
        EXPECT_EQ(doc.Font.GlyphIndexByCodepoint('q'), -1);
    }
}

TEST(FontFinishing, TheOpticalPassFillsTheUpperHalfOfTheProgressInWholePercents)
{
    // The pass's percentage is first rounded to a whole number, half to even, then
    // halved (half to even again) above 50.
    const struct {
        double Pass;
        int32_t Value;
    } cases[] = {{0, 50},    {0.4, 50},  {1, 50},    {3, 52},     {5, 52},    {14.4, 57},
                 {14.6, 58}, {15, 58},   {17, 58},   {99.4, 100}, {99.6, 100}, {100, 100}};
    // Traced for three rows: 5 halves to 2.5, which goes to the even 2 and gives 52. 14.6 first
    // becomes 15, then 7.5 and so 8, giving 58, while 14.4 becomes 14 and gives 57. Rounding once
    // at the end would turn 14.6 into 57.
    for (const auto& c : cases) EXPECT_EQ(TFontFinishing::OpticalProgressValue(c.Pass), c.Value) << c.Pass;
}

// ---------------------------------------------------------------- names and style

TEST(FontFinishing, StyleTable)
{
    // The expected fields per style. Bold italic joins the selection bits of both, 32 + 1 = 33.
    // The caret's rise of 24 to a run of 7 leans by about 16.3 degrees, in line with the italic
    // angle, which is negative for a slant to the right; upright styles have 1 to 0.
    struct TRow {
        TFontSubfamilyStyle Style;
        int32_t Selection, Weight;
        double Angle;
        int32_t Rise, Run, Panose;
    };
    const TRow rows[] = {
        {fsfsRegular, 64, 400, 0, 1, 0, 6},
        {fsfsItalic, 1, 400, -16.33, 24, 7, 6},
        {fsfsBold, 32, 700, 0, 1, 0, 8},
        {fsfsBoldItalic, 33, 700, -16.33, 24, 7, 8},
    };
    for (const TRow& r : rows) {
        TFinishingFont doc;
        TFontFinishing f = MakeFinishing(doc, PlainTemplate(), r.Style);
        f.SetStyleFields();
        TVarInstance* instance = doc.Font.GetDefaultVarInstance();
        TFontMaster* master = doc.Font.FontMasters()->DefaultMaster();
        EXPECT_EQ(instance->Selection(), r.Selection) << r.Style;
        EXPECT_EQ(instance->WeightClass(), r.Weight) << r.Style;
        EXPECT_EQ(instance->Panose().Weight, r.Panose) << r.Style;
        EXPECT_DOUBLE_EQ(master->MetricsEx().ItalicAngle(), r.Angle) << r.Style;
        EXPECT_EQ(master->Metrics().CaretSlopeRise(), r.Rise) << r.Style;
        EXPECT_EQ(master->Metrics().CaretSlopeRun(), r.Run) << r.Style;
    }
    // A variable style changes nothing.
    TFinishingFont doc;
    TVarInstance* instance = doc.Font.GetDefaultVarInstance();
    // Values that no row above sets, so that any write by the variable style would show.
    instance->SetSelection(5);
    instance->SetWeightClass(123);
    TFontFinishing f = MakeFinishing(doc, PlainTemplate(), fsfsVariable);
    f.SetStyleFields();
    EXPECT_EQ(instance->Selection(), 5);
    EXPECT_EQ(instance->WeightClass(), 123);
}

TEST(FontFinishing, NamesOfEachStyle)
{
    struct TRow {
        TFontSubfamilyStyle Style;
        const char* Subfamily;
        const char* Full;
        const char* PostScript;
    };
    const TRow rows[] = {
        {fsfsRegular, "Regular", "Quill Hand", "QuillHand"},
        {fsfsItalic, "Italic", "Quill Hand Italic", "QuillHand-Italic"},
        {fsfsBold, "Bold", "Quill Hand Bold", "QuillHand-Bold"},
        {fsfsBoldItalic, "Bold Italic", "Quill Hand Bold Italic", "QuillHand-BoldItalic"},
        {fsfsVariable, "", "Quill Hand ", "QuillHand-"},
    };
    // Date and random source are fixed before the first font is named, and both scopes last for
    // the whole loop, so every row expects the same version and number.
    const TScopedClock clock([] { return EncodeDate(2025, 3, 7) + 0.5; });
    const TRandomScope random(13);  // digit 13 mod 9 = 4
    for (const TRow& r : rows) {
        TFinishingFont doc;
        TFontFinishing f = MakeFinishing(doc, PlainTemplate(), r.Style);
        // Version and build are given apart and joined with a dot, which makes the 8.1.77 at the
        // start of the unique ID.
        f.FileVersionWithoutBuild = QStringLiteral("8.1");
        f.FileBuildVersion = QStringLiteral("77");
        // In the unique ID the random digit 4 stands directly before the 318299, giving 4318299.
        f.Settings.NumberOfStoredFonts = 2;  // 473 * 2 + 317353 = 318299
        f.Settings.FontTrademark = QStringLiteral("TM");
        f.Settings.FontDesigner = QStringLiteral("Designer");
        f.Settings.FontDesignerLink = QStringLiteral("https://designer.example");
        f.Settings.FontLicenseAgreement = QStringLiteral("License");
        f.Settings.FontLicenseAgreementLink = QStringLiteral("https://license.example");
        f.Settings.MakerWebSite = QStringLiteral("https://maker.example/");
        f.SetNamingFields();
        const TGlobalMetrics& g = doc.Font.GlobalMetrics();
        const TVarInstance& i = *doc.Font.GetDefaultVarInstance();
        // The family name carries no style. Regular also leaves its name out of the full and
        // PostScript names, while the other named styles add theirs, after a blank in one and a
        // hyphen in the other.
        EXPECT_EQ(g.FontName().DefaultName(), "Quill Hand");
        EXPECT_EQ(i.NameTypographicSubfamily().DefaultName(), r.Subfamily);
        EXPECT_EQ(i.StyleName().DefaultName(), r.Subfamily);
        EXPECT_EQ(i.NameFullFontName().DefaultName(), r.Full);
        EXPECT_EQ(i.NamePostScript().DefaultName(), r.PostScript);
        EXPECT_EQ(i.NameVersion().DefaultName(), "Version 1.00 March 7, 2025, initial release");
        EXPECT_EQ(i.NameUniqueFontID().DefaultName(),
                  QStringLiteral("8.1.77;V;QZ;4318299;") + r.Full + QStringLiteral(":Version 1.00"));
        EXPECT_EQ(g.NameCopyright().DefaultName(), "(c) 2025 Me");
        // The description takes the bare host of the maker's site, while the vendor URL below
        // keeps the address as it was entered.
        EXPECT_EQ(g.NameDescription().DefaultName(), "This font was created using Vellumite from maker.example");
        EXPECT_EQ(g.NameVendorURL().DefaultName(), "https://maker.example/");
        EXPECT_EQ(g.NameTrademark().DefaultName(), "TM");
        EXPECT_EQ(g.NameDesigner().DefaultName(), "Designer");
        EXPECT_EQ(g.NameDesignerURL().DefaultName(), "https://designer.example");
        EXPECT_EQ(g.NameLicense().DefaultName(), "License");
        EXPECT_EQ(g.NameLicenseURL().DefaultName(), "https://license.example");
    }
}

TEST(FontFinishing, VersionTextTakesTheClocksDate)
{
    const struct {
        int Year, Month, Day;
        const char* Text;
    } cases[] = {
        {2025, 3, 7, "Version 1.00 March 7, 2025, initial release"},
        {2026, 12, 31, "Version 1.00 December 31, 2026, initial release"},
        {2024, 1, 1, "Version 1.00 January 1, 2024, initial release"},
    };
    for (const auto& c : cases) {
        // Just before midnight, so a date rounded instead of cut off would land on the next day,
        // and for the last day of December even in the next year. The clock ends with each pass of
        // the loop.
        const TScopedClock clock([&] { return EncodeDate(c.Year, c.Month, c.Day) + 0.99; });
        EXPECT_EQ(TFontFinishing::VersionText(), c.Text);
    }
}

TEST(FontFinishing, TheDescriptionNamesTheMakersSiteOnlyWhenThereIsOne)
{
    const struct {
        const char* Site;
        const char* Description;
    } rows[] = {
        {"https://maker.example/path", "This font was created using Vellumite from maker.example"},
        {"maker.example", "This font was created using Vellumite from maker.example"},
        {"", "This font was created using Vellumite"},
        {"   ", "This font was created using Vellumite"},
    };
    for (const auto& r : rows) {
        TFinishingFont doc;
        TFontFinishing f = MakeFinishing(doc);
        // Scheme and path are dropped and a bare host is taken as it is. For an empty or blank
        // site the words "from ..." have to go too, not just the host.
        f.Settings.MakerWebSite = QString::fromUtf8(r.Site);
        f.SetNamingFields();
        EXPECT_EQ(doc.Font.GlobalMetrics().NameDescription().DefaultName(), r.Description) << r.Site;
    }
}

TEST(FontFinishing, PostScriptNameKeepsOnlyAllowedCharacters)
{
    TFinishingFont doc;
    TFontFinishing f(&doc.Font, PlainTemplate(), QStringLiteral("My (Best) Font"), fsfsRegular, QString());
    EXPECT_EQ(f.FullName(), "My (Best) Font");
    // Blanks and brackets are not allowed in a PostScript name, so they are dropped without a
    // substitute. The full name keeps them.
    EXPECT_EQ(f.PostScriptName(), "MyBestFont");
}

// ---------------------------------------------------------------- signature, space, sequence

TEST(FontFinishing, TheSignatureIsScaledIntoTheFontsHeightAndMovedInside)
{
    TFinishingFont doc;
    doc.AddLetter('H', 1400);
    // Reaches below the baseline, so the height to fit into runs from -400 to 1400. The
    // signature's own extent must not count, or the range would reach up to 5600.
    doc.Add('g', {{100, -400, 220, 1000}});
    const int32_t sig = doc.Add(0xE000, {{0, 2000, 3000, 5600}});  // 3600 high, above everything
    TFontTemplate t;
    t.SignatureCodepoint = 0xE000;
    // Setting the code point is what makes the template carry a signature; without it the call
    // below would have nothing to fit.
    ASSERT_TRUE(t.Signature());
    TFontFinishing f = MakeFinishing(doc, t);
    f.FitSignatureGlyph();
    // In this rectangle Bottom holds the larger y and Top the smaller one, as the values below
    // show. Height is therefore Bottom minus Top.
    const TDoubleRect s = doc.Font.Items(sig)->Layers().DefaultMaster()->Outline()->BoundingBox();
    // Scaled to the 1800 units of -400 .. 1400, then moved down to end at 1400.
    EXPECT_NEAR(s.Bottom - s.Top, 1800, 1e-6);
    EXPECT_NEAR(s.Bottom, 1400, 1e-6);
    EXPECT_NEAR(s.Top, -400, 1e-6);
    // Scaling by half keeps the middle in place: the box ran from 0 to 3000 and its centre is
    // still at 1500.
    EXPECT_NEAR((s.Left + s.Right) / 2, 1500, 1e-6);
}

TEST(FontFinishing, ASignatureBelowTheGlyphsIsMovedUp)
{
    TFinishingFont doc;
    doc.AddLetter('H', 1400);
    // With 400 units it is lower than the letter's 1400, so it keeps its size. It is moved up by
    // 900 until its lower edge meets the lowest glyph edge at 0, and so ends at 400.
    const int32_t sig = doc.Add(0xE000, {{0, -900, 800, -500}});
    TFontTemplate t;
    t.SignatureCodepoint = 0xE000;
    ASSERT_TRUE(t.Signature());
    TFontFinishing f = MakeFinishing(doc, t);
    f.FitSignatureGlyph();
    const TDoubleRect s = doc.Font.Items(sig)->Layers().DefaultMaster()->Outline()->BoundingBox();
    EXPECT_NEAR(s.Top, 0, 1e-6);
    EXPECT_NEAR(s.Bottom, 400, 1e-6);
}

TEST(FontFinishing, TheSpaceIsWidenedToThreeQuartersOfTheXHeightAtMostFourFifthsOfTheEm)
{
    // V is the average x-height of the lower case; the space (550) becomes
    // Round(0.725 V) when that is wider, at most Round(0.8 em).
    const struct {
        int32_t UnitsPerEm;
        double XHeight;
        double Space;
    } cases[] = {
        {2048, 1000, 725},  // widened
        {2048, 600, 550},   // 435 is narrower: kept
        {2048, 758, 550},   // 549.55 is not wider: kept
        {1000, 1200, 800},  // 870 beyond 0.8 em: 800
    };
    for (const auto& c : cases) {
        TFinishingFont doc;
        // Set before the letters are drawn. The upper limit follows this value, 800 at 1000 units
        // and 1638 at 2048, while the space itself starts at 550 in either case.
        doc.Font.GlobalMetrics().SetUnitsPerEm(c.UnitsPerEm);
        doc.AddLetter('x', c.XHeight);
        // Two letters of the same height make the average equal to the case's XHeight, so 1000 x
        // 0.725 gives exactly 725.
        doc.AddLetter('o', c.XHeight);
        TFontFinishing f = MakeFinishing(doc);
        f.AdjustSpaceWidth();
        EXPECT_EQ(doc.Metrics(' ')->AdvanceWidth(), c.Space) << c.XHeight;
    }
}

TEST(FontFinishing, FourGlyphsOrFewerGiveErrorFour)
{
    const struct {
        int32_t Written;
        int32_t Pages;
        const char* Text;
    } cases[] = {
        {2, 1, "Empty template; could not detect outlines. Please make sure you've written letters in the "
               "predefined boxes."},
        {1, 2, "Empty template pages; could not detect outlines. Please make sure you've written letters in the "
               "predefined boxes."},
        {3, 1, nullptr},
    };
    for (const auto& c : cases) {
        TFinishingFont doc;
        // The new font's own two glyphs count as well: two letters make four glyphs and fail,
        // three make five and pass.
        for (int32_t i = 0; i < c.Written; ++i) doc.AddLetter('a' + i);
        // One cell per page: the template's characters fill c.Pages pages.
        TFontTemplate t;
        // A single cell per page makes the number of characters the number of pages, which decides
        // between the two wordings of the error.
        t.TableColumns = 1;
        t.TableRows = 1;
        t.Characters->AssignStringEx(QStringLiteral("ab").left(c.Pages));
        ASSERT_EQ(t.NumPages(), c.Pages);
        TFontFinishing f = MakeFinishing(doc, t);
        TReports reports;
        reports.Attach(f);
        const bool finished = f.FinishFont();
        // A null text marks the case that has to succeed.
        EXPECT_EQ(finished, c.Text == nullptr) << c.Written;
        if (c.Text) {
            // Exactly one report, checked with ASSERT because the lines below read the first
            // entry.
            ASSERT_EQ(reports.Errors.size(), 1u);
            EXPECT_EQ(std::get<0>(reports.Errors[0]), 4);
            EXPECT_EQ(std::get<1>(reports.Errors[0]), -1);
            EXPECT_EQ(std::get<2>(reports.Errors[0]), c.Text);
            // Nothing after the error: no case mappings, no progress.
            EXPECT_EQ(doc.Font.GlyphIndexByCodepoint('A'), -1);
            EXPECT_TRUE(reports.Progress.empty());
        } else {
            EXPECT_TRUE(reports.Errors.empty());
        }
    }
}

TEST(FontFinishing, TheWholeSequenceFinishesAFont)
{
    const TScopedClock clock([] { return EncodeDate(2025, 3, 7); });
    TFinishingFont doc;
    // Seven boxed letters and a period: enough glyphs to pass the check, with an x-height of 1000
    // for the space and some letters missing in either case, so that the mappings have work to do.
    for (const int32_t c : {'n', 'o', 'x', 'e'}) doc.Add(c, {{100, 0, 600, 1000}});
    for (const int32_t c : {'H', 'O', 'I'}) doc.Add(c, {{100, 0, 800, 1400}});
    doc.Add('.', {{100, 0, 250, 150}});
    TFontTemplate t;
    // Each field gets a value of its own, so two ranges copied the wrong way round would show.
    t.ulUnicodeRange1 = 0x11;
    t.ulUnicodeRange4 = 0x44;
    t.ulCodePageRange1 = 0x3;
    t.ulCodePageRange2 = 0x5;
    TFontFinishing f = MakeFinishing(doc, t);
    f.Settings.IncludePredefinedMiacriticalMarks = true;
    TReports reports;
    reports.Attach(f);
    ASSERT_TRUE(f.FinishFont());
    EXPECT_TRUE(reports.Errors.empty());
    // The three fixed steps have to be there before they are read by index. What follows them
    // comes from the optical pass, whose number of reports is left open.
    ASSERT_GE(reports.Progress.size(), 3u);
    EXPECT_EQ(reports.Progress[0], std::make_pair(QStringLiteral("Removing unwanted spots"), 46));
    EXPECT_EQ(reports.Progress[1], std::make_pair(QStringLiteral("Set font naming fields"), 47));
    EXPECT_EQ(reports.Progress[2], std::make_pair(QStringLiteral("Calculating font metrics"), 50));
    for (size_t i = 3; i < reports.Progress.size(); ++i) {
        EXPECT_EQ(reports.Progress[i].first, "Calculating metrics");
        EXPECT_GE(reports.Progress[i].second, 50);
        EXPECT_LE(reports.Progress[i].second, 100);
    }
    // Sorted by code point, glyphs for capitals, lower case, accents and the ellipsis.
    int32_t last = -1;
    // Starts at 2 to pass over .notdef and the space, which keep the first two places. The
    // comparison is strict, so two glyphs with the same first code point would fail as well.
    for (int32_t i = 2; i < doc.Font.Count(); ++i) {
        const int32_t first = doc.Font.Items(i)->FirstCodePoint();
        EXPECT_GT(first, last);
        last = first;
    }
    // No h was drawn, so the sorting, which may move glyphs, has to leave the shared mapping to H
    // intact.
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint('h'), doc.Font.GlyphIndexByCodepoint('H'));
    EXPECT_GE(doc.Font.GlyphIndexByCodepoint(0x2026), 0);
    for (const int32_t c : kPredefinedAccentCodepoints) EXPECT_GE(doc.Font.GlyphIndexByCodepoint(c), 0);
    const TGlobalMetrics& g = doc.Font.GlobalMetrics();
    // A tag has four characters, so the two letters are filled up with blanks.
    EXPECT_EQ(g.VendID(), TTag("QZ  "));
    EXPECT_EQ(g.UnicodeRange1(), 0x11u);
    EXPECT_EQ(g.UnicodeRange4(), 0x44u);
    EXPECT_EQ(g.CodePageRange1(), 0x3u);
    EXPECT_EQ(g.CodePageRange2(), 0x5u);
    EXPECT_EQ(doc.Font.GetDefaultVarInstance()->NameVersion().DefaultName(),
              "Version 1.00 March 7, 2025, initial release");
    // The optical pass spaced the lower case: the box letters no longer carry 60/80.
    const TOutlineMetrics* n = doc.Metrics('n');
    EXPECT_FALSE(n->IntValueLSB() == 60 && n->IntValueRSB() == 80);
    // The space is 0.725 x 1000.
    EXPECT_EQ(doc.Metrics(' ')->AdvanceWidth(), 725);
}

TEST(FontFinishing, AStopEndsTheSequenceWithoutReports)
{
    TFinishingFont doc;
    // With five letters the font has seven glyphs, so the false returned below comes from the stop
    // and not from the check for too few.
    for (const int32_t c : {'n', 'o', 'x', 'e', 'H'}) doc.AddLetter(c);
    TFontFinishing f = MakeFinishing(doc);
    TReports reports;
    reports.Attach(f);
    reports.Stop = true;
    EXPECT_FALSE(f.FinishFont());
    EXPECT_TRUE(reports.Progress.empty());
    EXPECT_TRUE(reports.Errors.empty());
    // N would be mapped to n by the case mappings, so its absence shows that the sequence ended
    // before them.
    EXPECT_EQ(doc.Font.GlyphIndexByCodepoint('N'), -1);
}

} // namespace
} // namespace vellumite
