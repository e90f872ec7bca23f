#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "glyph/metrics_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// A glyph whose default layer is the box (l, b) .. (r, t) with the given advance,
// vertical origin and advance height.
TMetricsTestGlyph* AddBoxGlyph(TMetricsTestFont& aFont, const QString& aName, double l, double b, double r, double t,
                               double aAW, double aVO = 0, double aAH = 0) {
    TMetricsTestGlyph* g = aFont.Add(aName);
    AddRectCW(g->E(), l, b, r, t);
    g->M().InitAW(aAW);
    g->M().InitVerticalMetricsOffset(aVO, aAH);
    return g;
}

void Link(TOutlineMetrics& m, TExpressionDestination d, const QString& aExpression) {
    m.SetExpression(d, aExpression);
    m.SetTarget(d, etLayer);
}

// One expression evaluated on a layer through its own resolver.
std::optional<int32_t> Eval(TMetricsTestLayer& aLayer, TExpressionDestination aDestination, const QString& aText) {
    TBasicExpression e(
        [&](TBasicExpression& s, TExpressionDestination d, const QString& f, const QStringList& p, bool& v,
            double& r) { aLayer.Metrics().ExpressionCallback(s, d, f, p, v, r); },
        aDestination);
    if (!e.Process(aText)) return std::nullopt;
    return e.Value();
}

// The font every resolver case reads:
//   A       box 20..220 x 0..700, AW 300, origin 800, AH 1000 (LSB 20, RSB 80, TSB 100, BSB 200);
//           at Bold box 30..330, AW 400 (LSB 30, RSB 70)
//   o       box 50..250 x -10..480, AW 320, origin 600, AH 900 (LSB 50, RSB 70, TSB 120, BSB 290)
//   acute   box 0..100 x 500..700, AW 100
//   oacute  o, and acute moved by 200: box 50..300 x -10..700, AW 350, origin 800, AH 1000
//   oaa     o, acute moved by 200 and by 400: box 50..500
//   mirror  o mirrored about x = 150 (xScale -1, moved by 300): box 50..250
// Masters Regular and Bold; Regular's x-height 500, cap height 700, typo ascender 800,
// typo descender -200; Bold's cap height 720.
struct TResolverFont {
    TMetricsTestFont font{true};
    TMetricsTestGlyph *A, *o, *acute, *oacute, *oaa, *mirror;
    TResolverFont() {
        TVariationMetrics& regular = font.Master(0)->Metrics();
        regular.SetxHeight(500);
        regular.SetCapHeight(700);
        regular.SetTypoAscender(800);
        regular.SetTypoDescender(-200);
        font.Master(1)->Metrics().SetCapHeight(720);

        A = AddBoxGlyph(font, QStringLiteral("A"), 20, 0, 220, 700, 300, 800, 1000);
        TMetricsTestLayer* bold = A->LayerAt(font.Master(1));
        AddRectCW(bold->fElements, 30, 0, 330, 700);
        bold->fMetrics.InitAW(400);
        o = AddBoxGlyph(font, QStringLiteral("o"), 50, -10, 250, 480, 320, 600, 900);
        acute = AddBoxGlyph(font, QStringLiteral("acute"), 0, 500, 100, 700, 100);
        oacute = font.Add(QStringLiteral("oacute"));
        AddComponentOf(oacute->E(), o);
        AddComponentOf(oacute->E(), acute, 200);
        oacute->M().InitAW(350);
        oacute->M().InitVerticalMetricsOffset(800, 1000);
        oaa = font.Add(QStringLiteral("oaa"));
        AddComponentOf(oaa->E(), o);
        AddComponentOf(oaa->E(), acute, 200);
        AddComponentOf(oaa->E(), acute, 400);
        oaa->M().InitAW(550);
        mirror = font.Add(QStringLiteral("mirror"));
        TOutlineComponent* c = AddComponentOf(mirror->E(), o, 300);
        c->Component().xScale = -1;
        mirror->M().InitAW(300);
    }
};

struct TResolverCase {
    const char* Glyph;
    TExpressionDestination Destination;
    const char16_t* Text;
    std::optional<int32_t> Result;
};

} // namespace

TEST(LinkedMetrics, NamesResolveToOtherGlyphsMetrics)
{
    const TResolverCase cases[] = {
        // A bare name reads the metric being computed.
        {"o", edLSB, u"A", 20},
        {"o", edRSB, u"A", 80},
        {"o", edAW, u"A", 300},
        {"o", edTSB, u"A", 100},
        {"o", edBSB, u"A", 200},
        {"o", edAH, u"A", 1000},
        {"o", edRSB, u"\"A\"", 80},
        {"o", edLSB, u"A+10", 30},
        {"o", edLSB, u"max(lsb(A), 25)", 25},
        // Metric functions, at this master or at a named one.
        {"o", edRSB, u"lsb(A)", 20},
        {"o", edLSB, u"rsb(A)", 80},
        {"o", edLSB, u"aw(A)", 300},
        {"o", edLSB, u"tsb(A)", 100},
        {"o", edLSB, u"bsb(A)", 200},
        {"o", edLSB, u"ah(A)", 1000},
        {"o", edLSB, u"lsb(A, Bold)", 30},
        {"o", edLSB, u"rsb(A,Bold)", 70},
        {"o", edLSB, u"lsb(A, Regular)", 20},
        {"o", edLSB, u"lsb(A, Black)", std::nullopt},
        {"o", edLSB, u"lsb(A, Bold, x)", std::nullopt},
        {"o", edLSB, u"lsb(Z)", std::nullopt},
        {"o", edLSB, u"Z", std::nullopt},
        // The layer's own metrics, but never the one being computed.
        {"o", edLSB, u"lsb()", std::nullopt},
        {"o", edLSB, u"rsb()", 70},
        {"o", edRSB, u"rsb()", std::nullopt},
        {"o", edRSB, u"lsb()", 50},
        {"o", edAW, u"aw()", std::nullopt},
        {"o", edAW, u"lsb()+rsb()", 120},
        {"o", edLSB, u"lsb(o)", std::nullopt},
        {"o", edLSB, u"lsb(o, Bold)", 0},  // o's empty Bold layer is another layer
        // The ink box of a glyph.
        {"o", edLSB, u"bl(A)", 20},
        {"o", edLSB, u"br(A)", 220},
        {"o", edLSB, u"bw(A)", 200},
        {"o", edLSB, u"bt(A)", 700},
        {"o", edLSB, u"bb(A)", 0},
        {"o", edLSB, u"bh(A)", 700},
        {"o", edLSB, u"bw(A, Bold)", 300},
        {"o", edLSB, u"bx(A)", std::nullopt},
        // Names are exact and lower case.
        {"o", edLSB, u"Lsb(A)", std::nullopt},
        {"o", edLSB, u"foo(A)", std::nullopt},
        {"o", edLSB, u"LSB(A)", std::nullopt},
        // self() only in glyphs attached automatically.
        {"o", edAW, u"self()", std::nullopt},
        {"o", edAW, u"+=10", std::nullopt},
        // snap(): font-wide vertical metrics, only as top or bottom side bearing.
        {"o", edTSB, u"snap(xheight)", 20},
        {"o", edTSB, u"snap(capheight)", 220},
        {"o", edTSB, u"snap(typoascender)", 320},
        {"o", edTSB, u"snap(typodescender)", -680},
        {"o", edTSB, u"snap(baseline)", -480},
        {"o", edTSB, u"snap(origin)", -480},
        {"o", edTSB, u"snap(capheight, Bold)", 240},
        {"o", edBSB, u"snap(xheight)", -510},
        {"o", edBSB, u"snap(typodescender)", 190},
        {"o", edBSB, u"snap(baseline)", -10},
        {"o", edTSB, u"snap(XHeight)", std::nullopt},
        {"o", edTSB, u"snap(ascender)", std::nullopt},
        {"o", edTSB, u"snap(capheight, Black)", std::nullopt},
        {"o", edLSB, u"snap(xheight)", std::nullopt},
        {"o", edRSB, u"snap(xheight)", std::nullopt},
        {"o", edAW, u"snap(xheight)", std::nullopt},
        {"o", edAH, u"snap(xheight)", std::nullopt},
        // base(): the first element must be a component.
        {"o", edLSB, u"base()", std::nullopt},
        {"oacute", edLSB, u"base()", 50},
        {"oacute", edRSB, u"base()", 20},   // 70, less what the acute adds on the right
        {"oacute", edAW, u"base()", 320},
        {"oacute", edAH, u"base()", 900},
        {"oacute", edTSB, u"base()", -100},  // 120 - 700 + 480
        {"oacute", edBSB, u"base()", 290},
        // A mirrored base: each side comes from the other side of the base glyph.
        {"mirror", edLSB, u"base()", 70},
        {"mirror", edRSB, u"base()", 50},
        // comp(): the component of that glyph; the first for LSB, the last for RSB.
        {"oacute", edLSB, u"comp(acute)", -150},
        {"oacute", edRSB, u"comp(acute)", 0},
        {"oacute", edLSB, u"umm(acute)", -150},
        {"oacute", edLSB, u"comp(o)", 50},
        {"oaa", edLSB, u"comp(acute)", -150},
        {"oaa", edRSB, u"comp(acute)", 0},
        {"oaa", edRSB, u"comp(o)", -180},
        {"o", edLSB, u"comp(acute)", std::nullopt},
        {"oacute", edLSB, u"comp(A)", std::nullopt},
        {"oacute", edLSB, u"comp()", std::nullopt},
    };
    for (const TResolverCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Glyph << " " << int(c.Destination) << " "
                                          << QString::fromUtf16(c.Text).toStdString());
        TResolverFont f;
        TMetricsTestGlyph* g = f.font.Glyph(QString::fromLatin1(c.Glyph));
        EXPECT_EQ(Eval(g->Main(), c.Destination, QString::fromUtf16(c.Text)), c.Result);
    }
}

TEST(LinkedMetrics, ALinkedLeftSideBearingMovesTheOutlineAndKeepsTheRightOne)
{
    TResolverFont f;
    Link(f.o->M(), edLSB, QStringLiteral("A"));
    f.o->UpdateLinkedMetrics(false);
    EXPECT_TRUE(f.o->M().ExpressionValidLSB());
    EXPECT_EQ(f.o->M().ValueLSB(), 20);
    EXPECT_EQ(f.o->M().ValueRSB(), 70);
    EXPECT_EQ(f.o->M().AdvanceWidth(), 290);
    EXPECT_EQ(f.o->Main().fMovedX, -30);
}

TEST(LinkedMetrics, TwoLinkedSideBearingsFixTheAdvance)
{
    TResolverFont f;
    Link(f.o->M(), edLSB, QStringLiteral("A"));
    Link(f.o->M(), edRSB, QStringLiteral("A"));
    Link(f.o->M(), edAW, QStringLiteral("500"));
    f.o->UpdateLinkedMetrics(false);
    EXPECT_TRUE(f.o->M().ExpressionValidLSB());
    EXPECT_TRUE(f.o->M().ExpressionValidRSB());
    EXPECT_FALSE(f.o->M().ExpressionValidAW());
    EXPECT_EQ(f.o->M().ValueLSB(), 20);
    EXPECT_EQ(f.o->M().ValueRSB(), 80);
    EXPECT_EQ(f.o->M().AdvanceWidth(), 20 + 200 + 80);

    // Without an advance expression there is nothing to call invalid.
    TResolverFont g;
    Link(g.o->M(), edLSB, QStringLiteral("A"));
    Link(g.o->M(), edRSB, QStringLiteral("A"));
    g.o->UpdateLinkedMetrics(false);
    EXPECT_TRUE(g.o->M().ExpressionValidAW());
}

TEST(LinkedMetrics, ALinkedAdvanceWithALinkedRightSideMovesTheOutline)
{
    TResolverFont f;
    Link(f.o->M(), edRSB, QStringLiteral("A"));
    Link(f.o->M(), edAW, QStringLiteral("600"));
    f.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(f.o->M().AdvanceWidth(), 600);
    EXPECT_EQ(f.o->M().ValueRSB(), 80);
    EXPECT_EQ(f.o->Main().fMovedX, 600 - 250 - 80);
    EXPECT_EQ(f.o->M().ValueLSB(), 50 + 270);
}

TEST(LinkedMetrics, VerticalLinksSetTheOriginAndTheAdvanceHeight)
{
    // The top on the x-height, the bottom on the descender.
    TResolverFont f;
    Link(f.o->M(), edTSB, QStringLiteral("snap(xheight)"));
    Link(f.o->M(), edBSB, QStringLiteral("snap(typodescender)"));
    Link(f.o->M(), edAH, QStringLiteral("2000"));
    f.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(f.o->M().VerticalOffset(), 500);
    EXPECT_EQ(f.o->M().PosBSB(), -200);
    EXPECT_FALSE(f.o->M().ExpressionValidAH());
    EXPECT_TRUE(f.o->M().ExpressionValidTSB());

    // A linked advance height with a linked bottom moves the origin.
    TResolverFont g;
    Link(g.o->M(), edBSB, QStringLiteral("50"));
    Link(g.o->M(), edAH, QStringLiteral("1000"));
    g.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(g.o->M().AdvanceHeight(), 1000);
    EXPECT_EQ(g.o->M().ValueBSB(), 50);
    EXPECT_EQ(g.o->M().VerticalOffset(), 1000 - 10 - 50);
}

TEST(LinkedMetrics, TheTargetSelectsTheGlyphsOrTheLayersExpression)
{
    TResolverFont f;
    f.o->SetGlyphExpression(edLSB, QStringLiteral("A"));
    f.o->M().SetExpressionLSB(QStringLiteral("40"));
    f.o->M().SetTargetLSB(etGlyph);
    f.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(f.o->M().ValueLSB(), 20);

    TResolverFont g;
    g.o->SetGlyphExpression(edLSB, QStringLiteral("A"));
    g.o->M().SetExpressionLSB(QStringLiteral("40"));
    g.o->M().SetTargetLSB(etLayer);
    g.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(g.o->M().ValueLSB(), 40);

    TResolverFont h;
    h.o->SetGlyphExpression(edLSB, QStringLiteral("A"));
    h.o->M().SetExpressionLSB(QStringLiteral("40"));
    h.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(h.o->M().ValueLSB(), 50);
    EXPECT_EQ(h.o->Main().fMoves, 0);
}

TEST(LinkedMetrics, EveryLayerReadsItsOwnMaster)
{
    TResolverFont f;
    TMetricsTestLayer* bold = f.o->LayerAt(f.font.Master(1));
    AddRectCW(bold->fElements, 60, 0, 260, 500);
    bold->fMetrics.InitAW(400);
    Link(f.o->M(), edLSB, QStringLiteral("A"));
    Link(bold->fMetrics, edLSB, QStringLiteral("A"));
    f.o->UpdateLinkedMetrics(true);
    EXPECT_EQ(f.o->M().ValueLSB(), 20);
    EXPECT_EQ(bold->fMetrics.ValueLSB(), 30);
    // Asked to, every outline is measured again first.
    EXPECT_EQ(f.o->Main().fOutlineChangedCalls, 1);
    EXPECT_EQ(bold->fOutlineChangedCalls, 1);
}

TEST(LinkedMetrics, AGlyphIsUpdatedOnceUntilItsStatesAreReset)
{
    TResolverFont f;
    Link(f.o->M(), edAW, QStringLiteral("aw(A)+1"));
    f.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(f.o->M().AdvanceWidth(), 301);
    EXPECT_TRUE(f.o->GetStates().Contains(gsProcessedLinkedMetrics));
    f.A->M().InitAW(500);
    f.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(f.o->M().AdvanceWidth(), 301);
    f.font.MarkAllChanging();
    f.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(f.o->M().AdvanceWidth(), 501);
    EXPECT_FALSE(f.o->GetStates().Contains(gsChanging));
}

TEST(LinkedMetrics, IncrementsApplyOncePerAttachment)
{
    TResolverFont f;
    Link(f.o->M(), edAW, QStringLiteral("+=10"));
    f.o->UpdateLinkedMetrics(false);
    EXPECT_FALSE(f.o->M().ExpressionValidAW());
    EXPECT_EQ(f.o->M().AdvanceWidth(), 320);

    for (const double expected : {330, 340}) {
        f.font.MarkAllChanging();
        f.o->DoStateChange({gsAutoAttachProcessed}, {});
        f.o->UpdateLinkedMetrics(false);
        f.o->UpdateLinkedMetrics(false);
        EXPECT_TRUE(f.o->M().ExpressionValidAW());
        EXPECT_EQ(f.o->M().AdvanceWidth(), expected);
    }
    // self() reads the rounded side bearings.
    TResolverFont g;
    Link(g.o->M(), edLSB, QStringLiteral("-=5"));
    g.o->DoStateChange({gsAutoAttachProcessed}, {});
    g.o->UpdateLinkedMetrics(false);
    EXPECT_EQ(g.o->M().ValueLSB(), 45);
    EXPECT_FALSE(Eval(g.o->Main(), edLSB, QStringLiteral("self(o)")).has_value());
}

TEST(LinkedMetrics, ClearInvalidExpressionsUnlinksWhatFailed)
{
    TResolverFont f;
    Link(f.o->M(), edLSB, QStringLiteral("Z"));
    Link(f.o->M(), edRSB, QStringLiteral("A"));
    Link(f.o->M(), edTSB, QStringLiteral("snap(capheight)"));
    f.o->M().ClearInvalidExpressions();
    EXPECT_EQ(f.o->M().TargetLSB(), etValue);
    EXPECT_EQ(f.o->M().ExpressionLSB(), QStringLiteral("Z"));
    EXPECT_EQ(f.o->M().TargetRSB(), etLayer);
    EXPECT_EQ(f.o->M().TargetTSB(), etLayer);
    EXPECT_EQ(f.o->M().ValueRSB(), 80);
    EXPECT_EQ(f.o->M().ValueLSB(), 50);
}

TEST(LinkedMetrics, GlyphsNamingEachOtherBothEvaluateOnce)
{
    TMetricsTestFont font;
    TMetricsTestGlyph* a = AddBoxGlyph(font, QStringLiteral("a"), 10, 0, 110, 500, 200);
    TMetricsTestGlyph* b = AddBoxGlyph(font, QStringLiteral("b"), 40, 0, 140, 500, 200);
    Link(a->M(), edLSB, QStringLiteral("b+5"));
    Link(b->M(), edLSB, QStringLiteral("a+7"));
    font.MarkAllChanging();
    EXPECT_EQ(font.ProcessLinkedMetrics(), 2);
    // a went first: b read a's value from before (10); a read b's fresh one (17).
    EXPECT_EQ(b->M().ValueLSB(), 17);
    EXPECT_EQ(a->M().ValueLSB(), 22);
    EXPECT_TRUE(a->M().ExpressionValidLSB());
    EXPECT_TRUE(b->M().ExpressionValidLSB());
    EXPECT_EQ(font.fUpdateLog, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // A glyph naming itself through its own metric ends too.
    TMetricsTestFont solo;
    TMetricsTestGlyph* s = AddBoxGlyph(solo, QStringLiteral("s"), 10, 0, 110, 500, 200);
    Link(s->M(), edLSB, QStringLiteral("rsb(s)"));
    Link(s->M(), edRSB, QStringLiteral("lsb(s)"));
    solo.MarkAllChanging();
    EXPECT_EQ(solo.ProcessLinkedMetrics(), 2);
    EXPECT_EQ(s->M().ValueLSB(), 90);
    EXPECT_EQ(s->M().ValueRSB(), 90);
}

namespace {

// A uses B, B uses C as components; each composite takes its base's advance.
struct TChain {
    TMetricsTestFont font;
    TMetricsTestGlyph *A = nullptr, *B = nullptr, *C = nullptr;
    explicit TChain(const QString& aOrder) {
        for (const QChar c : aOrder) {
            TMetricsTestGlyph* g = font.Add(QString(c));
            (c == u'A' ? A : c == u'B' ? B : C) = g;
        }
        AddRectCW(C->E(), 0, 0, 100, 100);
        C->M().InitAW(300);
        AddComponentOf(B->E(), C);
        AddComponentOf(A->E(), B);
        Link(B->M(), edAW, QStringLiteral("base()"));
        Link(A->M(), edAW, QStringLiteral("base()+1"));
        font.MarkAllChanging();
    }
};

} // namespace

TEST(LinkedMetrics, GlyphsAreUpdatedAfterTheGlyphsTheyAreBuiltFrom)
{
    const QStringList updated{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")};
    // Glyph order A, B, C: one glyph per pass, C first; the fourth pass finds nothing.
    TChain abc(QStringLiteral("ABC"));
    EXPECT_EQ(abc.font.ProcessLinkedMetrics(), 4);
    EXPECT_EQ(abc.font.fUpdateLog, updated);
    EXPECT_EQ(abc.A->M().AdvanceWidth(), 301);
    EXPECT_EQ(abc.B->M().AdvanceWidth(), 300);
    // Glyph order C, B, A: all three in the first pass, the second finds nothing.
    TChain cba(QStringLiteral("CBA"));
    EXPECT_EQ(cba.font.ProcessLinkedMetrics(), 2);
    EXPECT_EQ(cba.font.fUpdateLog, updated);
    EXPECT_EQ(cba.A->M().AdvanceWidth(), 301);
    for (TChain* chain : {&abc, &cba})
        for (TMetricsTestGlyph* g : {chain->A, chain->B, chain->C}) {
            EXPECT_TRUE(g->GetStates().Contains(gsChanged));
            EXPECT_FALSE(g->GetStates().Contains(gsChanging));
        }
    // Nothing left to do: one pass that updates nothing.
    EXPECT_EQ(cba.font.ProcessLinkedMetrics(), 1);
}

TEST(LinkedMetrics, GlyphsWaitingOnAComponentCycleStayWaiting)
{
    TMetricsTestFont font;
    TMetricsTestGlyph* a = font.Add(QStringLiteral("a"));
    TMetricsTestGlyph* b = font.Add(QStringLiteral("b"));
    TMetricsTestGlyph* c = AddBoxGlyph(font, QStringLiteral("c"), 0, 0, 10, 10, 20);
    AddComponentOf(a->E(), b);
    AddComponentOf(b->E(), a);
    font.MarkAllChanging();
    EXPECT_EQ(font.ProcessLinkedMetrics(), 2);
    EXPECT_EQ(font.fUpdateLog, QStringList{QStringLiteral("c")});
    EXPECT_TRUE(a->GetStates().Contains(gsChanging));
    EXPECT_TRUE(b->GetStates().Contains(gsChanging));
    EXPECT_TRUE(c->GetStates().Contains(gsChanged));
}

TEST(LinkedMetrics, ComponentChangesMeasureTheOutlinesAgain)
{
    TChain chain(QStringLiteral("CBA"));
    chain.B->fMemberChanges = true;
    chain.font.ProcessLinkedMetrics();
    EXPECT_EQ(chain.B->Main().fOutlineChangedCalls, 1);
    EXPECT_EQ(chain.A->Main().fOutlineChangedCalls, 0);
}

TEST(LinkedMetrics, LongChainsOfReferencesStayBounded)
{
    // g0 takes g1's left side bearing, g1 g2's, ... far beyond any real font.
    TMetricsTestFont font;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        TMetricsTestGlyph* g = AddBoxGlyph(font, QStringLiteral("g%1").arg(i), 5, 0, 100, 100, 200);
        if (i + 1 < n) Link(g->M(), edLSB, QStringLiteral("g%1").arg(i + 1));
    }
    font.Glyph(QStringLiteral("g1999"))->M().SetLSBValueZX14(42);
    font.MarkAllChanging();
    font.ProcessLinkedMetrics();
    int invalid = 0;
    for (const auto& g : font.fGlyphs)
        if (!g->M().ExpressionValidLSB()) ++invalid;
    EXPECT_GT(invalid, 0);
    EXPECT_LT(invalid, n);
    // The end of the chain, reached without nesting, took the value.
    EXPECT_EQ(font.Glyph(QStringLiteral("g1998"))->M().ValueLSB(), 42);
}

TEST(LinkedMetrics, UseMyMetricsBecomesBaseExpressions)
{
    struct TCase {
        bool UseMetrics;
        double OffsetX, Scale, AW;
        bool Linked;
    };
    const TCase cases[] = {
        {true, 0, 1, 320, true},     {true, 0.4, 1, 320, true},  {false, 0, 1, 320, false},
        {true, 0.6, 1, 320, false},  {true, 0, 0.5, 320, false}, {true, 0, 1, 321, false},
        {true, 0, 1, 320.4, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.UseMetrics << " " << c.OffsetX << " " << c.Scale << " " << c.AW);
        TResolverFont f;
        TMetricsTestGlyph* g = f.font.Add(QStringLiteral("o.alt"));
        TOutlineComponent* comp = AddComponentOf(g->E(), f.o, c.OffsetX);
        comp->Component().UseMetrics = c.UseMetrics;
        comp->Component().xScale = c.Scale;
        g->M().InitAW(c.AW);
        g->SetUseMetricsExpressions();
        EXPECT_EQ(g->GlyphExpression(edLSB), c.Linked ? QStringLiteral("base()") : QString());
        EXPECT_EQ(g->GlyphExpression(edAW), c.Linked ? QStringLiteral("base()") : QString());
        EXPECT_EQ(g->M().TargetLSB(), c.Linked ? etGlyph : etValue);
        EXPECT_EQ(g->M().TargetAW(), c.Linked ? etGlyph : etValue);
        EXPECT_EQ(g->M().TargetRSB(), etValue);
    }
    // Only the first component counts, even when a later one would qualify.
    TResolverFont f;
    TMetricsTestGlyph* g = f.font.Add(QStringLiteral("x"));
    AddComponentOf(g->E(), f.acute);
    AddComponentOf(g->E(), f.o)->Component().UseMetrics = true;
    g->M().InitAW(320);
    g->SetUseMetricsExpressions();
    EXPECT_EQ(g->GlyphExpression(edLSB), QString());
}

TEST(LinkedMetrics, UseMyMetricsGoesToOneComponentAtMost)
{
    TResolverFont f;
    TMetricsTestGlyph* g = f.font.Add(QStringLiteral("x"));
    TOutlineComponent* acute = AddComponentOf(g->E(), f.acute);   // advance 100
    TOutlineComponent* moved = AddComponentOf(g->E(), f.o, 5);    // moved
    TOutlineComponent* first = AddComponentOf(g->E(), f.o);       // the one
    TOutlineComponent* second = AddComponentOf(g->E(), f.o);
    acute->Component().UseMetrics = true;
    second->Component().UseMetrics = true;
    g->M().InitAW(320);
    g->UpdateUseMyMetrics();
    EXPECT_FALSE(acute->Component().UseMetrics);
    EXPECT_FALSE(moved->Component().UseMetrics);
    EXPECT_TRUE(first->Component().UseMetrics);
    EXPECT_FALSE(second->Component().UseMetrics);

    g->M().InitAW(100);
    g->UpdateUseMyMetrics();
    EXPECT_TRUE(acute->Component().UseMetrics);
    EXPECT_FALSE(first->Component().UseMetrics);

    g->M().InitAW(99);
    g->UpdateUseMyMetrics();
    for (TOutlineComponent* c : {acute, moved, first, second}) EXPECT_FALSE(c->Component().UseMetrics);

    // Without a default master nothing happens.
    g->fHasDefaultMaster = false;
    acute->Component().UseMetrics = true;
    g->UpdateUseMyMetrics();
    EXPECT_TRUE(acute->Component().UseMetrics);
}

TEST(LinkedMetrics, InAnItalicFontComponentsAreMeasuredWithTheSlantTakenOut)
{
    TResolverFont f;
    f.font.fItalicAngle = -12;
    const double baseLeft = f.o->M().ValueLSBSlanted();
    const double baseRight = f.o->M().ValueRSBSlanted();
    ASSERT_NE(std::lround(baseLeft), 50);
    // Slanted back, the accents stay inside the o on the left; the outer one sticks out
    // on the right, by less than the 250 it does upright.
    const double overhang = f.oaa->Main().BoundingBoxRevSlanted().Right - f.o->Main().BoundingBoxRevSlanted().Right;
    EXPECT_GT(overhang, 100);
    EXPECT_LT(overhang, 150);
    Link(f.oaa->M(), edLSB, QStringLiteral("base()"));
    Link(f.oaa->M(), edRSB, QStringLiteral("base()"));
    f.oaa->UpdateLinkedMetrics(false);
    EXPECT_TRUE(f.oaa->M().ExpressionValidLSB());
    EXPECT_TRUE(f.oaa->M().ExpressionValidRSB());
    EXPECT_NEAR(f.oaa->M().ValueLSBSlanted(), std::round(baseLeft), 1e-9);
    EXPECT_NEAR(f.oaa->M().ValueRSBSlanted(), std::round(baseRight - overhang), 1e-9);
}
