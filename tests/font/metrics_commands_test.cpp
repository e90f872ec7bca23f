// Metrics commands: the line metrics, cap height and x-height, their averages, the
// subscript, superscript, strikeout and underline values, the slant, and the metrics
// of suffixed glyphs.
#include <gtest/gtest.h>

#include "figures_test_font.h"
#include "font/font_figures.h"
#include "font/metrics_commands.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

struct TLines {
    int32_t Ascender, Descender, LineGap, ClipAscent, ClipDescent, HheaAscender, HheaDescender, HheaLineGap;
    bool operator==(const TLines&) const = default;
};

std::ostream& operator<<(std::ostream& aOut, const TLines& l)
{
    return aOut << l.Ascender << " " << l.Descender << " " << l.LineGap << " / " << l.ClipAscent << " "
                << l.ClipDescent << " / " << l.HheaAscender << " " << l.HheaDescender << " " << l.HheaLineGap;
}

TLines LinesOf(const TFontMaster& aMaster)
{
    const TVariationMetrics& m = aMaster.Metrics();
    const TMetricsExtended& x = aMaster.MetricsEx();
    return {m.f_hasc, m.f_hdsc, m.f_hlgp, m.f_hcla, m.f_hcld, x.fAscender, x.fDescender, x.fLineGap};
}

// All ink from aInkBottom to aInkTop (an unmapped glyph), the metrics characters from
// aCharBottom to aCharTop (a mapped "A").
TLines Horizontal(int32_t aUnitsPerEm, double aInkBottom, double aInkTop, double aCharBottom, double aCharTop)
{
    TFiguresFont f(aUnitsPerEm);
    f.AddBox("A", 600, 0, aCharBottom, 500, aCharTop, {0x41});
    f.AddBox("tall", 600, 0, aInkBottom, 500, aInkTop);
    EXPECT_TRUE(TFontMetricsCommands(f.Font).PerformMetricsHorizontal());
    return LinesOf(*f.Default());
}

} // namespace

TEST(MetricsCommands, HorizontalLinesSpreadTheMetricsCharactersToAnEm)
{
    // f = 700, e = -200, scaled by 1000 / 900: f = Ceil(777.8), e = f - 1000; the line gap
    // is 1150 - 1000.
    EXPECT_EQ(Horizontal(1000, -250, 900, -200, 700), (TLines{778, -222, 150, 900, -250, 900, -250, 0}));
    // Metrics characters flatter than a tenth of an em: the lines start from all ink,
    // which spans more than an em and stays.
    EXPECT_EQ(Horizontal(1000, -250, 900, 0, 50), (TLines{900, -250, 0, 900, -250, 900, -250, 0}));
    // Exactly a tenth of an em is tall enough: 100 / 1000 scaled by 10.
    EXPECT_EQ(Horizontal(1000, -250, 900, 0, 100), (TLines{1000, 0, 150, 900, -250, 900, -250, 0}));
    // The line gap never exceeds a fifth of an em: 2000 - 1000 would be 1000.
    EXPECT_EQ(Horizontal(1000, -600, 1400, 0, 700), (TLines{1000, 0, 200, 1400, -600, 1400, -600, 0}));
    // Ink edges between units are rounded outward.
    EXPECT_EQ(Horizontal(1000, -250.5, 899.2, -200, 700), (TLines{778, -222, 151, 900, -251, 900, -251, 0}));
}

TEST(MetricsCommands, HorizontalLinesUniteEveryMasterAndWriteThePrimaryOnes)
{
    TFiguresFont f(1000);
    TFontMaster* bold = f.AddBoldMaster();
    TGlyphContainer* a = f.AddBox("A", 600, 0, -200, 500, 700, {0x41});
    TFiguresFont::AddRect(*a, 0, -300, 500, 800, bold);
    TVarTuple half{0.5};
    TFontMaster* middle = f.Font.FontMasters()->ForceMaster(half, false);
    middle->SetLayerType(ltIntermediateMaster);
    middle->Metrics().f_hasc = 5;
    // The intermediate master's ink reaches furthest: it is measured, though not written.
    TFiguresFont::AddRect(*a, 0, -400, 500, 1300, middle);
    EXPECT_TRUE(TFontMetricsCommands(f.Font).PerformMetricsHorizontal());
    // Every master's ink: -400 .. 1300, over an em: no scaling, line gap 0.
    const TLines expected{1300, -400, 0, 1300, -400, 1300, -400, 0};
    EXPECT_EQ(LinesOf(*f.Default()), expected);
    EXPECT_EQ(LinesOf(*bold), expected);
    EXPECT_EQ(middle->Metrics().f_hasc, 5);
}

TEST(MetricsCommands, HorizontalLinesNeedInk)
{
    TFiguresFont f(1000);
    f.Add("space", 250, {0x20});
    f.AddBox(".notdef", 500, 0, 0, 400, 700);  // never measured
    TVariationMetrics& m = f.Default()->Metrics();
    m.f_hasc = 11;
    m.f_hdsc = -12;
    m.f_hlgp = 13;
    m.f_hcla = 14;
    m.f_hcld = -15;
    f.Default()->MetricsEx().fAscender = 16;
    const TLines before = LinesOf(*f.Default());
    EXPECT_FALSE(TFontMetricsCommands(f.Font).PerformMetricsHorizontal());
    EXPECT_EQ(LinesOf(*f.Default()), before);

    // Ink without height gives no span either.
    f.AddBox("rule", 500, 0, 300, 400, 300, {0x2D});
    EXPECT_FALSE(TFontMetricsCommands(f.Font).PerformMetricsHorizontal());
    EXPECT_EQ(LinesOf(*f.Default()), before);
}

TEST(MetricsCommands, CapHeightAndXHeightFromHAndX)
{
    struct TCase {
        double Top;
        int32_t Expected;
    };
    for (const TCase& c : {TCase{1434.5, 1434}, TCase{1435.5, 1436}, TCase{0, 1434}}) {
        TFiguresFont f(2048);
        if (c.Top > 0)
            f.AddBox("H", 1200, 100, 0, 1100, c.Top, {0x48});
        else
            f.Add("H", 1200, {0x48});  // empty: the default, 0.7 em
        f.AddBox("A", 1200, 0, 0, 1200, 1500, {0x41});
        TFontMetricsCommands(f.Font).PerformMetricsCapx();
        EXPECT_EQ(f.Default()->Metrics().f_cpht, c.Expected) << c.Top;
        // No "x": half an em.
        EXPECT_EQ(f.Default()->Metrics().f_xhgt, 1024) << c.Top;
    }
    TFiguresFont f(1000);
    f.AddBox("x", 500, 0, 0, 500, 480, {0x78});
    TFontMaster* bold = f.AddBoldMaster(ltIntermediateMaster);
    bold->Metrics().f_xhgt = 3;
    TFontMetricsCommands(f.Font).PerformMetricsCapx();
    EXPECT_EQ(f.Default()->Metrics().f_xhgt, 480);
    EXPECT_EQ(f.Default()->Metrics().f_cpht, 700);
    EXPECT_EQ(bold->Metrics().f_xhgt, 3);  // not primary
}

TEST(MetricsCommands, CapHeightAverageOverTheCapitals)
{
    TFiguresFont f(1000);
    f.AddBox("A", 600, 0, 0, 500, 700, {0x41});
    f.AddBox("O", 600, 0, -10, 500, 711, {0x4F});
    f.AddBox("Z", 600, 0, 0, 500, 702, {0x5A});
    f.Add("B", 600, {0x42});                         // no outlines: left out
    f.AddBox("at", 600, 0, 0, 500, 900, {0x40});     // before A
    f.AddBox("bracket", 600, 0, 0, 500, 900, {0x5B});  // after Z
    f.AddBox("a", 600, 0, 0, 500, 900, {0x61});
    // (700 + 711 + 702) / 3 = 704.33
    EXPECT_EQ(TFontMetricsCommands(f.Font).CalcCapHeightAverage(f.Default()), 704);

    TFiguresFont none(1000);
    none.AddBox("a", 600, 0, 0, 500, 500, {0x61});
    EXPECT_EQ(TFontMetricsCommands(none.Font).CalcCapHeightAverage(none.Default()), 700);
}

TEST(MetricsCommands, XHeightAverageOverTheShortLowerCaseLetters)
{
    TFiguresFont f(1000);
    f.AddBox("a", 600, 0, 0, 500, 500, {0x61});
    f.AddBox("z", 600, 0, 0, 500, 503, {0x7A});
    f.AddBox("g", 600, 0, -200, 500, 504, {0x67});
    // Letters with ascenders, and capitals, are not measured.
    for (int32_t cp : {0x62, 0x64, 0x66, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x74, 0x48})
        f.AddBox(QStringLiteral("u%1").arg(cp), 600, 0, 0, 500, 750, {cp});
    // (500 + 503 + 504) / 3 = 502.33
    EXPECT_EQ(TFontMetricsCommands(f.Font).CalcxHeightAverage(f.Default()), 502);
}

TEST(MetricsCommands, WithoutShortLowerCaseLettersTheXHeightAverageIsSevenTenthsOfAnEm)
{
    TFiguresFont f(2048);
    f.AddBox("H", 1200, 0, 0, 1200, 1434, {0x48});
    f.AddBox("O", 1200, 0, 0, 1200, 1460, {0x4F});
    // A "b" with its ascender is not measured.
    f.AddBox("b", 1000, 0, 0, 900, 1500, {0x62});
    const TFontMetricsCommands commands(f.Font);
    EXPECT_EQ(commands.CalcCapHeightAverage(f.Default()), 1447);
    // rnd(2048 x 0.7) = rnd(1433.6), as the cap-height average would fall back: not
    // the suggestion's half em.
    EXPECT_EQ(commands.CalcxHeightAverage(f.Default()), 1434);
    EXPECT_EQ(commands.SuggestedAdditionalMetricsxHeight(f.Default()), 1024);
    // An "x" is.
    f.AddBox("x", 1000, 0, 0, 900, 1010, {0x78});
    EXPECT_EQ(commands.CalcxHeightAverage(f.Default()), 1010);
    EXPECT_EQ(commands.SuggestedAdditionalMetricsxHeight(f.Default()), 1010);
}

namespace {

struct TAdditional {
    int32_t sbxs, sbys, sbxo, sbyo, spxs, spys, spxo, spyo, strs, stro, unds, undo;
    bool operator==(const TAdditional&) const = default;
};

std::ostream& operator<<(std::ostream& aOut, const TAdditional& a)
{
    return aOut << "sub " << a.sbxs << " " << a.sbys << " " << a.sbxo << " " << a.sbyo << " sup " << a.spxs << " "
                << a.spys << " " << a.spxo << " " << a.spyo << " strike " << a.strs << " " << a.stro << " under "
                << a.unds << " " << a.undo;
}

TAdditional AdditionalOf(const TFontMaster& aMaster)
{
    const TVariationMetrics& m = aMaster.Metrics();
    return {m.f_sbxs, m.f_sbys, m.f_sbxo, m.f_sbyo, m.f_spxs, m.f_spys,
            m.f_spxo, m.f_spyo, m.f_strs, m.f_stro, m.f_unds, m.f_undo};
}

} // namespace

TEST(MetricsCommands, AdditionalMetricsStartingValues)
{
    TFiguresFont f(1000);
    f.Default()->Metrics().f_xhgt = 501;
    TFontMetricsCommands(f.Font).AutoCalcAdditionalMetrics();
    // 0.7 and 0.65 of an em, offsets 0.15 and 0.45 em, strikeout 0.05 em at half the
    // x-height (250.5 to even), underline 0.025 em at -0.05 em; upright: no x offsets.
    EXPECT_EQ(AdditionalOf(*f.Default()), (TAdditional{700, 650, 0, 150, 700, 650, 0, 450, 50, 250, 25, -50}));

    TFiguresFont s(2048, true);
    TFontMetricsCommands(s.Font).AutoCalcAdditionalMetrics();
    // 0.6006 x 2048 = 1230.03, 0.3857 x 2048 = 789.9, 0.025 x 2048 = 51.2.
    EXPECT_EQ(AdditionalOf(*s.Default()), (TAdditional{1230, 1230, 0, 790, 1230, 1230, 0, 790, 102, 0, 51, -102}));
}

TEST(MetricsCommands, AdditionalMetricsMeasuredOnDigits)
{
    TFiguresFont f(1000);
    f.Add(".notdef", 500);
    f.AddBox("zero", 600, 50, 0, 550, 700, {0x30});           // 500 x 700
    f.AddBox("zerosuperior", 400, 30, 400, 330, 820, {0x2070});  // incomplete triple
    f.AddBox("one", 600, 50, 0, 550, 700, {0x31});            // 500 x 700
    f.AddBox("onesuperior", 400, 30, 380, 330, 800, {0xB9});   // 300 x 420, 380 up
    f.AddBox("oneinferior", 400, 30, -130, 330, 290, {0x2081});  // 130 down
    f.AddBox("underscore", 500, 0, -180, 500, -120, {0x5F});
    f.AddBox("emdash", 1000, 0, 250, 1000, 310, {0x2014});
    TFontMetricsCommands(f.Font).AutoCalcAdditionalMetrics();
    // Sizes 300 / 500 and 420 / 700 of an em; the subscript 130 below the baseline;
    // underline from the underscore (its top and thickness), strikeout from the dash.
    EXPECT_EQ(AdditionalOf(*f.Default()), (TAdditional{600, 600, 0, 130, 600, 600, 0, 380, 60, 310, 60, -120}));
}

namespace {

// The digit one with its superior (300 x 420, 380 up) and inferior (130 down) forms.
void AddOnes(TFiguresFont& aFont)
{
    aFont.AddBox("one", 600, 50, 0, 550, 700, {0x31});
    aFont.AddBox("onesuperior", 400, 30, 380, 330, 800, {0xB9});
    aFont.AddBox("oneinferior", 400, 30, -130, 330, 290, {0x2081});
}

} // namespace

TEST(MetricsCommands, DigitsMappedToTheFirstGlyphOrOfASymbolFontAreNotMeasured)
{
    struct TCase {
        bool Symbol;
        int32_t sbyo, spyo, sbxs;
    };
    // A text font measures the ones, not ".notdef" (which would give 300 down and 750); a
    // symbol font keeps 0.3857 and 0.6006 of an em.
    for (const TCase& c : {TCase{false, 130, 380, 600}, TCase{true, 386, 386, 601}}) {
        TFiguresFont f(1000, c.Symbol);
        f.AddBox(".notdef", 500, 0, 0, 400, 900, {0x30});  // glyph 0
        f.AddBox("zerosuperior", 400, 30, 380, 330, 800, {0x2070});
        f.AddBox("zeroinferior", 400, 30, -300, 330, 100, {0x2080});
        AddOnes(f);
        TFontMetricsCommands(f.Font).AutoCalcAdditionalMetrics();
        const TAdditional a = AdditionalOf(*f.Default());
        EXPECT_EQ(a.sbyo, c.sbyo) << c.Symbol;
        EXPECT_EQ(a.spyo, c.spyo) << c.Symbol;
        EXPECT_EQ(a.sbxs, c.sbxs) << c.Symbol;
    }
}

TEST(MetricsCommands, ShallowDigitsKeepTheStartingValues)
{
    TFiguresFont f(1000);
    f.Add(".notdef", 500);
    f.AddBox("zero", 600, 50, 0, 550, 700, {0x30});
    f.AddBox("zerosuperior", 400, 30, 100, 80, 140, {0x2070});  // 100 up: not above 0.15 em; narrow, flat
    f.AddBox("zeroinferior", 400, 30, -40, 330, 200, {0x2080});  // 40 down: not below 0.05 em
    f.AddBox("underscore", 500, 0, -180, 500, 20, {0x5F});       // reaches above the baseline
    TFontMetricsCommands(f.Font).AutoCalcAdditionalMetrics();
    EXPECT_EQ(AdditionalOf(*f.Default()), (TAdditional{700, 650, 0, 150, 700, 650, 0, 450, 50, 0, 25, -50}));
}

TEST(MetricsCommands, ItalicOffsetsLeanWithTheGlyphs)
{
    struct TCase {
        bool Digits;
        int32_t sbxo, sbyo, spxo, spyo;
    };
    // theta = -0.17453 (leaning right). Starting values: subscript 150 x theta x 0.7 =
    // -18.3 (left), superscript -(450 x theta x 0.7) = 55.0 (right). Measured on the
    // ones: 130 x theta x 0.6 = -13.6, -(380 x theta x 0.6) = 39.8.
    for (const TCase& c : {TCase{false, -18, 150, 55, 450}, TCase{true, -14, 130, 40, 380}}) {
        TFiguresFont f(1000);
        f.Default()->MetricsEx().fItalicAngle = -10;
        f.Add(".notdef", 500);
        if (c.Digits) AddOnes(f);
        TFontMetricsCommands(f.Font).AutoCalcAdditionalMetrics();
        const TAdditional a = AdditionalOf(*f.Default());
        EXPECT_EQ(a.sbxo, c.sbxo) << c.Digits;
        EXPECT_EQ(a.sbyo, c.sbyo) << c.Digits;
        EXPECT_EQ(a.spxo, c.spxo) << c.Digits;
        EXPECT_EQ(a.spyo, c.spyo) << c.Digits;
    }
}

TEST(MetricsCommands, AdditionalMetricsStopAtTheFirstMasterThatIsNotPrimary)
{
    TFiguresFont f(1000);
    TFontMaster* late = f.AddBoldMaster();
    TFontMaster* middle = f.Font.FontMasters()->InsertMasterAt(0, TVarTuple{0.5}, false);
    middle->SetLayerType(ltIntermediateMaster);
    TFontMetricsCommands(f.Font).AutoCalcAdditionalMetrics();
    EXPECT_EQ(f.Default()->Metrics().f_sbxs, 0);
    EXPECT_EQ(late->Metrics().f_sbxs, 0);

    TFiguresFont g(1000);
    TFontMaster* primary = g.AddBoldMaster();
    TFontMetricsCommands(g.Font).AutoCalcAdditionalMetrics();
    EXPECT_EQ(g.Default()->Metrics().f_sbxs, 700);
    EXPECT_EQ(primary->Metrics().f_sbxs, 700);
}

TEST(MetricsCommands, SlantIsClampedAndFollowsASlantAxis)
{
    TFiguresFont f(1000);
    f.Default()->MetricsEx().fItalicAngle = -75;
    f.Default()->Metrics().f_hcof = -40;
    const TFontMetricsCommands commands(f.Font);
    TSlantData s = commands.SlantData(f.Default());
    EXPECT_EQ(s.SlantOffset, -40);
    EXPECT_DOUBLE_EQ(s.SlantAngle, -60);
    f.Default()->MetricsEx().fItalicAngle = 61;
    EXPECT_DOUBLE_EQ(commands.ItalicAngle(f.Default()), 60);
    f.Default()->MetricsEx().fItalicAngle = -12.5;
    EXPECT_DOUBLE_EQ(commands.ItalicAngle(f.Default()), -12.5);

    TVariationAxis* slant = f.Font.VariationAxes().AddVariationAxis(-1);
    slant->InitByTag(QStringLiteral("slnt"));
    slant->minValue = -20;
    slant->defaultValue = 0;
    slant->maxValue = 0;
    f.Font.FontMasters()->AddVariationAxis(0);
    f.Font.VarInstances().AddVariationAxis(0);
    TVarTuple tuple{-0.5};
    TFontMaster* leaning = f.Font.FontMasters()->ForceMaster(tuple, false);
    EXPECT_DOUBLE_EQ(commands.ItalicAngle(leaning), -10);
    EXPECT_DOUBLE_EQ(commands.ItalicAngle(f.Default()), 0);  // the axis default overrides -12.5
}

TEST(MetricsCommands, SuffixedGlyphsTakeTheMetricsOfTheirReferences)
{
    TFiguresFont f(1000);
    f.AddBox("H.sc", 600, 0, -5, 500, 560);
    f.AddBox("h.sc", 600, 0, 0, 500, 540);
    f.AddBox("x.sc", 600, 0, 0, 500, 400);
    f.AddBox("H.alt", 600, 0, 10, 500, 710);
    f.AddBox("x.alt", 600, 0, 20, 500, 520);
    TGlyphContainer* asc = f.Add("a.sc", 600);
    TGlyphContainer* aalt = f.Add("a.alt", 600);
    TGlyphContainer* plain = f.Add("a", 600);
    const TFontMetricsCommands commands(f.Font);

    TGlyphMetrics m = commands.GetMetricsByGlyphName(*asc->Layers().DefaultMaster());
    EXPECT_EQ(m.Suffix, QStringLiteral("sc"));
    EXPECT_EQ(m.CapHeight(), 560);
    EXPECT_EQ(m.Base(), -5);
    EXPECT_FALSE(m.fMetricsOrigin.Contains(moSuffixX));  // never x.sc
    EXPECT_EQ(m.xHeight(), 0);

    m = commands.GetMetricsByGlyphName(*aalt->Layers().DefaultMaster());
    EXPECT_EQ(m.CapHeight(), 710);
    EXPECT_EQ(m.xHeight(), 520);
    EXPECT_EQ(m.Base(), 20);  // the x's base comes last

    m = commands.GetMetricsByGlyphName(*plain->Layers().DefaultMaster());
    EXPECT_TRUE(m.fMetricsOrigin.Empty());
    EXPECT_TRUE(m.Suffix.isEmpty());
}

TEST(MetricsCommands, CapitalSuffixFallsBackToTheLowerCaseH)
{
    TFiguresFont f(1000);
    f.AddBox("h.sc", 600, 0, 0, 500, 540);
    f.AddBox("x.sc", 600, 0, 0, 500, 400);
    f.AddBox("h.alt", 600, 0, 0, 500, 740);
    TGlyphContainer* asc = f.Add("a.sc", 600);
    TGlyphContainer* aalt = f.Add("a.alt", 600);
    f.Default()->Metrics().f_cpht = 690;
    f.Default()->Metrics().f_xhgt = 470;
    const TFontMetricsCommands commands(f.Font);
    TGlyphMetrics m = commands.GetMetricsByGlyphNameEx(*asc->Layers().DefaultMaster());
    EXPECT_EQ(m.CapHeight(), 540);
    EXPECT_EQ(m.xHeight(), 0);  // a reference was found: no defaults
    // Without a capital suffix h.alt is not asked for; with nothing found the master's
    // values complete the answer.
    m = commands.GetMetricsByGlyphNameEx(*aalt->Layers().DefaultMaster());
    EXPECT_EQ(m.CapHeight(), 690);
    EXPECT_EQ(m.xHeight(), 470);
    EXPECT_TRUE(m.fMetricsOrigin.Contains(moDefaultCap));
    EXPECT_TRUE(m.fMetricsOrigin.Contains(moDefaultX));
}

TEST(MetricsCommands, WholeFontSwitches)
{
    TFiguresFont f(1000);
    TGlyphContainer* a = f.AddBox("a", 600, 10, 0, 500, 500);
    TOutlineBase* outline = a->MainOutline();
    outline->BoundingBox();
    EXPECT_FALSE(outline->BoundingBoxesOutdated());
    TFontMetricsCommands(f.Font).ItalicAngleChanged();
    EXPECT_TRUE(outline->BoundingBoxesOutdated());

    // The left side bearing of the oldest project format is restored.
    a->DefaultMetrics()->InitMetricsZX13(40, 600);
    TFontMetricsCommands(f.Font).FixLSB();
    EXPECT_DOUBLE_EQ(a->DefaultMetrics()->ValueLSB(), 40);

    // A composite as wide as its first component takes its metrics, then links them.
    TGlyphContainer* accented = f.Add("aacute", 600);
    TGlyphContainer* narrow = f.Add("narrow", 500);
    for (TGlyphContainer* g : {accented, narrow})
        g->MainOutline()->Elements().AddComponent()->Component().SetGlyph(a);
    const TFontMetricsCommands commands(f.Font);
    commands.UpdateUseMyMetrics();
    EXPECT_TRUE(accented->MainOutline()->Elements().OutlineComponents().Items(0)->UseMetrics);
    EXPECT_FALSE(narrow->MainOutline()->Elements().OutlineComponents().Items(0)->UseMetrics);
    commands.SetUseMetricsExpressions();
    EXPECT_EQ(accented->ExpressionAW(), QStringLiteral("base()"));
    EXPECT_EQ(accented->ExpressionLSB(), QStringLiteral("base()"));
    EXPECT_TRUE(narrow->ExpressionAW().isEmpty());
}

TEST(MetricsCommands, TurningLinkedMetricsOnEvaluatesThemOnce)
{
    TFiguresFont f(1000);
    f.Font.SetAutoUpdateLinkedMetrics(false);
    TGlyphContainer* b = f.AddBox("b", 300, 10, 0, 200, 500);
    TOutlineMetrics& m = *b->DefaultMetrics();
    m.SetExpressionAW(QStringLiteral("700"));
    m.SetTargetAW(etLayer);
    m.InitAW(300);
    EXPECT_EQ(m.IntValueAW(), 300);
    f.Font.SetAutoUpdateLinkedMetrics(true);
    EXPECT_TRUE(f.Font.AutoUpdateLinkedMetrics());
    EXPECT_EQ(m.IntValueAW(), 700);
    EXPECT_FALSE(b->States().Contains(gsChanging));

    // On already, or turned off: nothing is evaluated.
    m.InitAW(300);
    f.Font.SetAutoUpdateLinkedMetrics(true);
    EXPECT_EQ(m.IntValueAW(), 300);
    f.Font.SetAutoUpdateLinkedMetrics(false);
    EXPECT_EQ(m.IntValueAW(), 300);
}

TEST(MetricsCommands, TheFontsItalicAngleIsTheClampedSlant)
{
    TFiguresFont f(1000);
    f.Default()->MetricsEx().fItalicAngle = -70;
    EXPECT_DOUBLE_EQ(f.Font.ItalicAngle(f.Default()), -60);
    EXPECT_DOUBLE_EQ(f.Font.ItalicAngle(nullptr), -60);
}

TEST(MetricsCommands, InkBeyondTheIntegersSaturates)
{
    TFiguresFont f(1000);
    f.AddBox("H", 600, 0, 0, 500, 1e19, {0x48});
    const TFontMetricsCommands commands(f.Font);
    EXPECT_EQ(commands.CalcCapHeightAverage(f.Default()), 2147483647);
    EXPECT_TRUE(commands.PerformMetricsHorizontal());
    const TLines lines = LinesOf(*f.Default());
    EXPECT_EQ(lines.Ascender, 2147483647);
    EXPECT_EQ(lines.Descender, 0);
    EXPECT_EQ(lines.ClipAscent, 2147483647);
    EXPECT_EQ(lines.HheaAscender, 2147483647);
}
