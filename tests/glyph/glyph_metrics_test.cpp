/*
 * Checks how a glyph's metrics convert between side bearings, advances and origins, how targets
 * and expressions link them, and how they are stored in two binary records. Bearings are derived
 * from the outline's box and the advance, so a setter may have to move the outline, change the
 * advance, or both; the tests therefore watch the ink, the advance and the move counters together.
 * Most of them use a font with a single box-shaped glyph and a listener layer that counts change
 * reports. The record tests build the expected bytes by hand, compare a saved stream with them,
 * and load whole, cut and damaged records.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include "glyph/layer_owner.h"
#include "glyph/metrics_test_font.h"

using namespace vellumite;
using namespace vellumite::testing;

namespace {

// The layer the metrics of a test glyph tell of their changes: it counts them.
class TMetricsListener : public TCustomGlyphLayer {
public:
    // Keeps a reference, so the counter has to outlive the listener.
    explicit TMetricsListener(int32_t& aChanges) : fChanges(aChanges) {}
    TBaseLayer* BaseLayer() const override { return nullptr; }
    TCustomGlyphContainer* OwningGlyph() const override { return nullptr; }
    TCustomFontContainer* OwningFont() const override { return nullptr; }
    TOutlineBase* Outline() const override { return nullptr; }
    // The sender is ignored; each report adds one.
    void MetricsChanged(TObjectEx*) override { ++fChanges; }

private:
    int32_t& fChanges;
};

// A font with one glyph "a" whose outline is the box (l, b) .. (r, t).
struct TOneGlyph {
    // The listener outlives the font whose metrics point at it.
    int32_t changes = 0;
    TMetricsListener listener{changes};
    TMetricsTestFont font;
    TMetricsTestGlyph* g;
    TOneGlyph(double l, double b, double r, double t, double aAW) {
        g = font.Add(QStringLiteral("a"));
        AddRectCW(g->E(), l, b, r, t);
        g->M().InitAW(aAW);
        // Attached last, so the starting advance is not counted by this listener.
        g->M().SetListener(&listener);
    }
    TOutlineMetrics& M() { return g->M(); }
    // Asks the layer on each call, so the box reflects moves made since the last one.
    TDoubleRect Ink() { return g->Main().BoundingBoxInk(); }
};

// Little-endian bytes of the program's records, written by hand.
struct TBytes {
    QByteArray b;
    // Copies the bits of the number and writes the lowest byte first by shifting, which gives the
    // same bytes on any host.
    TBytes& F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) b.append(char((u >> (8 * i)) & 0xFF));
        return *this;
    }
    TBytes& F64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) b.append(char((u >> (8 * i)) & 0xFF));
        return *this;
    }
    TBytes& I32(int32_t v) {
        // The cast to unsigned keeps the bit pattern of negative numbers; 1 becomes 01 00 00 00.
        for (int i = 0; i < 4; ++i) b.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    // The count is in UTF-16 units, not bytes, and each unit follows low byte first: "A" gives 01
    // 00 00 00 41 00.
    TBytes& Str(const QString& s) {
        I32(int32_t(s.size()));
        for (QChar c : s) b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return *this;
    }
    TBytes& U8(uint8_t v) {
        b.append(char(v));
        return *this;
    }
};

// Runs the saver on an empty stream and goes back to the start, so that the whole record is
// returned.
QByteArray Saved(const std::function<void(TStream&)>& aSave) {
    TMemoryStream s;
    aSave(s);
    s.SetPosition(0);
    return s.ReadBytes();
}

} // namespace

TEST(GlyphMetrics, ANewObjectHasNoMetricsAndNoLinks)
{
    TOneGlyph f(0, 0, 0, 0, 0);
    // A second metrics object on the same layer, untouched by the setup that the fixture gives its
    // own.
    TOutlineMetrics m(&f.g->Main());
    EXPECT_EQ(m.AdvanceWidth(), 0);
    EXPECT_EQ(m.AdvanceHeight(), 0);
    EXPECT_EQ(m.HorizontalOffset(), 0);
    EXPECT_EQ(m.VerticalOffset(), 0);
    for (const auto d : {edLSB, edRSB, edAW, edTSB, edBSB, edAH}) {
        EXPECT_EQ(m.Target(d), etValue);
        EXPECT_TRUE(m.Expression(d).isEmpty());
        // Having no expression counts as valid.
        EXPECT_TRUE(m.ExpressionValid(d));
    }
}

TEST(GlyphMetrics, WithoutALayerTheOutlineIsEmptyAndNeverMoves)
{
    TOutlineMetrics m(nullptr);
    m.InitAW(600);
    m.SetLSBValueZX14(80);
    // The missing outline counts as a left bearing of 0, so asking for 80 is a shift of 80: the
    // advance grows from 600 to 680, while the bearing still reads 0 because nothing could move.
    EXPECT_EQ(m.AdvanceWidth(), 680);
    EXPECT_EQ(m.ValueLSB(), 0);
    m.InitMetrics(30, 500, true);
    // The calls from here to UpdateLinkedMetrics must all cope with the missing layer; the advance
    // of 500 set here is the one found after the round trip below.
    m.InitMetricsZX13(40, 500);
    m.FixLSB();
    m.SetExpressionLSB(QStringLiteral("A"));
    m.SetTargetLSB(etLayer);
    m.UpdateLinkedMetrics();
    EXPECT_FALSE(m.ExpressionValidLSB());
    m.SetTargetAW(etGlyph);
    // The target names the glyph, but there is none to take an expression from.
    EXPECT_EQ(m.EffectiveExpression(edAW), QString());
    TMemoryStream s;
    m.SaveToStreamZX14(s);
    s.SetPosition(0);
    TOutlineMetrics back(nullptr);
    // Format 6 carries the expressions, so the text has to come back along with the advance.
    back.LoadFromStreamZX14(s, 6);
    EXPECT_EQ(back.AdvanceWidth(), 500);
    EXPECT_EQ(back.ExpressionLSB(), QStringLiteral("A"));
}

TEST(GlyphMetrics, SettingTheLeftSideBearingMovesTheOutlineAndKeepsTheRightOne)
{
    TOneGlyph f(50, 0, 250, 700, 600);
    ASSERT_EQ(f.M().ValueLSB(), 50);
    ASSERT_EQ(f.M().ValueRSB(), 350);
    f.M().SetLSBValueZX14(80);
    // From 50 to 80 is a shift of 30. The advance takes the same 30, so the right side stays at
    // 630 - 280 = 350.
    EXPECT_EQ(f.g->Main().fMovedX, 30);
    EXPECT_EQ(f.g->Main().fMovedY, 0);
    EXPECT_EQ(f.Ink().Left, 80);
    EXPECT_EQ(f.Ink().Right, 280);
    EXPECT_EQ(f.M().AdvanceWidth(), 630);
    EXPECT_EQ(f.M().ValueRSB(), 350);
    EXPECT_EQ(f.M().HorizontalOffset(), 0);
    // Just more than zero: how many reports one setter makes is left open.
    EXPECT_GT(f.changes, 0);

    // Moving it back left works the same way.
    f.M().SetLSBValueZX14(-20);
    EXPECT_EQ(f.Ink().Left, -20);
    EXPECT_EQ(f.M().AdvanceWidth(), 530);
    EXPECT_EQ(f.M().ValueRSB(), 350);
}

TEST(GlyphMetrics, SettingTheRightSideBearingSetsTheAdvanceOnly)
{
    TOneGlyph f(50, 0, 250, 700, 600);
    f.M().SetRSBValueZX14(40);
    // Left bearing, ink width and the new right bearing: 290 without moving the outline.
    EXPECT_EQ(f.M().AdvanceWidth(), 50 + 200 + 40);
    EXPECT_EQ(f.g->Main().fMoves, 0);
    EXPECT_EQ(f.M().ValueLSB(), 50);
    EXPECT_EQ(f.M().ValueRSB(), 40);
}

TEST(GlyphMetrics, AdvancesAreNeverNegativeAndTinyChangesAreNoChange)
{
    TOneGlyph f(0, 0, 100, 100, 100);
    f.changes = 0;
    f.M().InitAW(-5);
    // The negative advance is clamped to 0, which still differs from the 100 set before and is
    // reported once.
    EXPECT_EQ(f.M().AdvanceWidth(), 0);
    EXPECT_EQ(f.changes, 1);
    f.M().InitAW(600);
    f.changes = 0;
    f.M().InitAW(600.00005);
    // Compared exactly: a change of 0.00005 must be dropped altogether, neither stored nor
    // reported, while 0.0002 below is large enough to count.
    EXPECT_EQ(f.M().AdvanceWidth(), 600);
    EXPECT_EQ(f.changes, 0);
    f.M().InitAW(600.0002);
    EXPECT_EQ(f.M().AdvanceWidth(), 600.0002);
    EXPECT_EQ(f.changes, 1);

    f.M().InitAH(-1);
    EXPECT_EQ(f.M().AdvanceHeight(), 0);
    f.M().InitAH(1000);
    f.changes = 0;
    f.M().InitAH(1000.00005);
    EXPECT_EQ(f.changes, 0);
    // Variation deltas are added as they are, even below zero.
    f.M().VFInc(0, -700, 5, -1200);
    // 600.0002 - 700, and for the height 1000 - 1200 = -200: the clamp of the Init calls does not
    // apply to deltas.
    EXPECT_NEAR(f.M().AdvanceWidth(), -99.9998, 1e-9);
    EXPECT_EQ(f.M().VerticalOffset(), 5);
    EXPECT_EQ(f.M().AdvanceHeight(), -200);
}

TEST(GlyphMetrics, RoundedValuesRoundHalvesToEven)
{
    // Each value is rounded from its own unrounded number and not from rounded parts. With the
    // right edge at 100.5 and an advance of 201 the right bearing is 100.5, which gives 100;
    // taking the rounded edge 100 from 201 would give 101.
    struct TCase {
        double Left, Right, AW;
        int32_t LSB, RSB, IntAW;
    };
    const TCase cases[] = {
        {12.5, 100, 200, 12, 100, 200},  {13.5, 100, 200, 14, 100, 200}, {-12.5, 100, 200, -12, 100, 200},
        {0, 100.5, 201, 0, 100, 201},    {0, 99.5, 200, 0, 100, 200},    {0, 100, 600.5, 0, 500, 600},
        {0, 100, 601.5, 0, 502, 602},    {12.4999, 100, 200, 12, 100, 200},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Left);
        TOneGlyph f(c.Left, 0, c.Right, 100, c.AW);
        // Halves go to the even neighbour: 12.5 gives 12, 13.5 gives 14 and -12.5 gives -12.
        EXPECT_EQ(f.M().IntValueLSB(), c.LSB);
        EXPECT_EQ(f.M().IntValueRSB(), c.RSB);
        EXPECT_EQ(f.M().IntValueAW(), c.IntAW);
        // Upright: the slanted values are the plain ones.
        EXPECT_EQ(f.M().ValueLSBSlanted(), f.M().ValueLSB());
        EXPECT_EQ(f.M().ValueRSBSlanted(), f.M().ValueRSB());
        EXPECT_EQ(f.M().IntValueLSBSlanted(), c.LSB);
    }
}

TEST(GlyphMetrics, VerticalValuesFollowTheOriginAndTheAdvanceHeight)
{
    TOneGlyph f(0, -10, 100, 700, 500);
    f.M().InitVerticalMetricsOffset(880, 1000);
    EXPECT_EQ(f.M().ValueTSB(), 180);   // 880 - 700
    EXPECT_EQ(f.M().ValueBSB(), 110);   // 1000 - 880 + (-10)
    EXPECT_EQ(f.M().PosTSB(), 880);
    // The bottom position is the origin less the advance height: 880 - 1000.
    EXPECT_EQ(f.M().PosBSB(), -120);
    EXPECT_EQ(f.M().PosLSB(), 0);
    EXPECT_EQ(f.M().PosRSB(), 500);

    // The top side bearing moves the origin and grows the advance with it.
    f.M().SetTSBValueZX14(200);
    // The bearing grows by 20, so the origin goes from 880 to 900 and the height from 1000 to
    // 1020. The bottom bearing stays at 1020 - 900 - 10 = 110.
    EXPECT_EQ(f.M().VerticalOffset(), 900);
    EXPECT_EQ(f.M().AdvanceHeight(), 1020);
    EXPECT_EQ(f.M().ValueTSB(), 200);
    EXPECT_EQ(f.M().ValueBSB(), 110);
    // The bottom side bearing changes the advance only.
    f.M().SetBSBValueZX14(50);
    EXPECT_EQ(f.M().VerticalOffset(), 900);
    // Origin 900, plus 10 for the ink below zero, plus the new bearing of 50.
    EXPECT_EQ(f.M().AdvanceHeight(), 960);
    EXPECT_EQ(f.M().ValueBSB(), 50);
    // From a top side bearing and an advance.
    f.M().InitVerticalMetrics(100, 900);
    // The ink's top at 700 plus the bearing of 100; the height is taken as given.
    EXPECT_EQ(f.M().VerticalOffset(), 800);
    EXPECT_EQ(f.M().AdvanceHeight(), 900);
}

TEST(GlyphMetrics, SideBearingsFromBothSides)
{
    TOneGlyph f(50, 0, 250, 700, 600);
    f.M().InitSB(10, 20);
    EXPECT_EQ(f.Ink().Left, 10);
    // The left bearing is applied first and puts the box at 10..210; 20 more on the right make
    // 230.
    EXPECT_EQ(f.M().AdvanceWidth(), 230);
    EXPECT_EQ(f.M().ValueRSB(), 20);
}

TEST(GlyphMetrics, InitMetricsMovesTheOutlineAndOnRequestTheComposites)
{
    TOneGlyph f(50, 0, 250, 700, 600);
    TMetricsTestGlyph* user = f.font.Add(QStringLiteral("user"));
    // The composite uses "a" shifted by 100, so a move of "a" shows in it unless the component is
    // moved back.
    AddComponentOf(user->E(), f.g, 100, 0);

    f.M().InitMetrics(70, 640, false);
    EXPECT_EQ(f.Ink().Left, 70);
    EXPECT_EQ(f.M().AdvanceWidth(), 640);
    // With false the outline moves by 20, but no composite is adjusted.
    EXPECT_TRUE(f.font.fMoveLog.isEmpty());

    f.M().InitMetrics(40, 640, true);
    EXPECT_EQ(f.Ink().Left, 40);
    // The log holds the counter-move: the outline went from 70 to 40, so components of "a" are
    // shifted by +30.
    EXPECT_EQ(f.font.fMoveLog, QStringList{QStringLiteral("a 30")});
    // The composite keeps its look: its component moved the other way.
    EXPECT_EQ(user->Main().BoundingBoxInk().Left, 100 + 40 + 30);

    // No shift, no move.
    f.font.fMoveLog.clear();
    f.M().InitMetrics(40.00001, 650, true);
    EXPECT_TRUE(f.font.fMoveLog.isEmpty());
    // A shift too small to move the outline does not stop the advance from being set.
    EXPECT_EQ(f.M().AdvanceWidth(), 650);
}

TEST(GlyphMetrics, TheOldestLeftSideBearingIsAppliedOnlyBeyondHalfAUnit)
{
    for (const double shift : {0.5, -0.5, 0.6, -0.6}) {
        SCOPED_TRACE(shift);
        TOneGlyph f(50, 0, 250, 700, 600);
        // The advance takes effect at once, while the bearing waits for FixLSB; until then the
        // outline has not moved.
        f.M().InitMetricsZX13(50 + shift, 620);
        EXPECT_EQ(f.M().AdvanceWidth(), 620);
        EXPECT_EQ(f.g->Main().fMoves, 0);
        f.M().FixLSB();
        // A difference of exactly 0.5 is still left alone. At 0.6 the outline moves and the
        // composites get the opposite shift.
        if (std::fabs(shift) > 0.5) {
            EXPECT_DOUBLE_EQ(f.Ink().Left, 50 + shift);
            EXPECT_EQ(f.font.fMoveLog, QStringList{QStringLiteral("a %1").arg(-shift)});
        } else {
            EXPECT_EQ(f.Ink().Left, 50);
            EXPECT_TRUE(f.font.fMoveLog.isEmpty());
        }
    }
}

TEST(GlyphMetrics, HmtxValuesUseThePointBox)
{
    // An off-curve point at x = -20 pulls the curve only to x = -10, and at y = 760
    // pulls it only to 730.
    TMetricsTestFont font;
    TMetricsTestGlyph* g = font.Add(QStringLiteral("o"));
    TOutlinePath* p = g->E().AddPath(bcQuadraticTTF);
    p->Contour().AddNewPointDouble(0, 0, true);
    p->Contour().AddNewPointDouble(-20, 350, false);
    p->Contour().AddNewPointDouble(0, 700, true);
    p->Contour().AddNewPointDouble(100, 760, false);
    p->Contour().AddNewPointDouble(200, 700, true);
    p->Contour().AddNewPointDouble(200, 0, true);
    g->M().InitVerticalMetricsOffset(800, 1000);
    g->M().InitHmtxMetrics(-25, 300);
    // The given bearing less the leftmost point: -25 - (-20) = -5. The difference is kept as a
    // number and the outline is not moved to match.
    EXPECT_EQ(g->M().HorDiff(), -5);
    EXPECT_EQ(g->M().AdvanceWidth(), 300);
    EXPECT_EQ(g->Main().fMoves, 0);
    // The plain value uses the curve's edge at -10, the other one the off-curve point at -20.
    EXPECT_EQ(g->M().IntValueLSB(), -10);
    EXPECT_EQ(g->M().IntValueHmxtLSB(), -20);
    EXPECT_EQ(g->M().IntValueHmxtRSB(), 100);
    // Origin 800 less the curve's top at 730; with the off-curve point at 760 it is 40.
    EXPECT_EQ(g->M().IntValueTSB(), 70);
    EXPECT_EQ(g->M().IntValueHmxtTSB(), 40);
    // The lowest points are on the curve at y = 0, so both ways give 1000 - 800 = 200.
    EXPECT_EQ(g->M().IntValueBSB(), 200);
    EXPECT_EQ(g->M().IntValueHmxtBSB(), 200);
}

TEST(GlyphMetrics, SlantedValuesTakeTheItalicAngleOut)
{
    TOneGlyph f(100, 0, 300, 1000, 500);
    f.font.fItalicAngle = -45;  // leaning right: x grows with y
    // The box slanted back: the top at x + y*tan(45) moves left by up to 1000.
    const TDoubleRect slanted = f.g->Main().BoundingBoxRevSlanted();
    // Makes sure that the angle has changed the box, or the checks below would also hold for an
    // upright font.
    EXPECT_TRUE(slanted.Left != 100 || slanted.Right != 300);
    EXPECT_EQ(f.M().ValueLSBSlanted(), slanted.Left);
    EXPECT_EQ(f.M().ValueRSBSlanted(), 500 - slanted.Right);
    EXPECT_EQ(f.M().ValueLSB(), 100);
    // Setting the left side bearing sets the slanted one.
    f.M().SetLSBValueZX14(20);
    // With an italic angle the setter aims at the slanted bearing and not at the plain one; the
    // tolerance allows for the arithmetic of the slant.
    EXPECT_NEAR(f.M().ValueLSBSlanted(), 20, 1e-9);
}

TEST(GlyphMetrics, TargetsAndExpressions)
{
    TOneGlyph f(0, 0, 100, 100, 200);
    f.changes = 0;
    f.M().SetTargetRSB(etValue);
    EXPECT_EQ(f.changes, 0);
    f.M().SetTargetRSB(etReset);
    // Resetting reads back as etValue, and it is reported even though the target was etValue
    // before.
    EXPECT_EQ(f.M().TargetRSB(), etValue);
    EXPECT_EQ(f.changes, 1);
    f.M().SetTargetRSB(etLayer);
    EXPECT_EQ(f.changes, 2);
    f.M().SetTargetRSB(etLayer);
    EXPECT_EQ(f.changes, 2);

    f.M().SetExpressionLSB(QStringLiteral("   "));
    // Blank text is trimmed to nothing, which equals the present expression and so is no change.
    EXPECT_EQ(f.M().ExpressionLSB(), QString());
    EXPECT_EQ(f.changes, 2);
    f.M().SetExpressionLSB(QStringLiteral("  base() \t"));
    EXPECT_EQ(f.M().ExpressionLSB(), QStringLiteral("base()"));
    EXPECT_EQ(f.changes, 3);
    f.M().SetExpressionLSB(QStringLiteral("base()"));
    // The comparison is made on the trimmed text, so this is the expression already stored.
    EXPECT_EQ(f.changes, 3);
    // Case counts: another spelling is a change. The lower-case form is put back below for the
    // checks that follow.
    f.M().SetExpressionLSB(QStringLiteral("Base()"));
    EXPECT_EQ(f.changes, 4);
    f.M().SetExpressionLSB(QStringLiteral("base()"));

    // UseBaseLeft follows the text the target selects.
    EXPECT_FALSE(f.M().UseBaseLeft());  // target etValue
    f.M().SetTargetLSB(etLayer);
    EXPECT_TRUE(f.M().UseBaseLeft());
    f.M().SetTargetLSB(etGlyph);
    EXPECT_FALSE(f.M().UseBaseLeft());  // the glyph holds no expression
    // The metrics still point at the glyph, so its new expression counts without another call on
    // them.
    f.g->SetGlyphExpression(edLSB, QStringLiteral("base()"));
    EXPECT_TRUE(f.M().UseBaseLeft());
    f.g->SetGlyphExpression(edLSB, QStringLiteral("base()+1"));
    // The whole text has to be base(); a calculation built on it does not qualify.
    EXPECT_FALSE(f.M().UseBaseLeft());
    f.M().SetTargetLSB(etReset);
    EXPECT_FALSE(f.M().UseBaseLeft());

    // The right side takes the base glyph's when it says so, or when both the left
    // side and the advance do.
    f.M().SetTargetLSB(etLayer);
    f.M().SetExpressionAW(QStringLiteral("base()"));
    // The left side says base(), but the advance's target is still etValue, so its expression does
    // not count yet.
    EXPECT_FALSE(f.M().UseBaseRight());
    f.M().SetTargetAW(etLayer);
    EXPECT_TRUE(f.M().UseBaseWidth());
    // The right side has no expression of its own here; it follows from the left side and the
    // advance together.
    EXPECT_TRUE(f.M().UseBaseRight());
    f.M().SetTargetAW(etValue);
    f.M().SetExpressionRSB(QStringLiteral("base()"));
    // The right target is still etLayer from the start of the test, so its own expression suffices
    // now that the advance no longer takes part.
    EXPECT_TRUE(f.M().UseBaseRight());
}

TEST(GlyphMetrics, AssignCopiesNumbersTargetsAndExpressions)
{
    TOneGlyph f(0, 0, 100, 100, 200);
    f.M().InitVerticalMetricsOffset(800, 1000);
    f.M().SetExpressionAW(QStringLiteral("A"));
    f.M().SetTargetAW(etLayer);
    // Leaves a HorDiff of 5 in the source, which the copy must not take over.
    f.M().InitHmtxMetrics(5, 200);
    TOneGlyph other(10, 0, 110, 100, 0);
    other.changes = 0;
    other.M().Assign(f.M());
    // Assign neither reports a change nor moves the target's outline.
    EXPECT_EQ(other.changes, 0);
    EXPECT_EQ(other.M().AdvanceWidth(), 200);
    EXPECT_EQ(other.M().VerticalOffset(), 800);
    EXPECT_EQ(other.M().AdvanceHeight(), 1000);
    EXPECT_EQ(other.M().ExpressionAW(), QStringLiteral("A"));
    EXPECT_EQ(other.M().TargetAW(), etLayer);
    EXPECT_EQ(other.M().HorDiff(), 0);
    EXPECT_EQ(other.g->Main().fMoves, 0);

    EXPECT_FALSE(other.M().EqualHorizontal(f.M()));  // LSB 10 against 0
    EXPECT_TRUE(other.M().EqualHorizontalSlanted(other.M()));
    TOneGlyph same(0.4, 0, 100, 100, 200.4);
    // The comparison is on rounded values: 0.4 and 200.4 count as 0 and 200, and the right bearing
    // of 100.4 as 100.
    EXPECT_TRUE(same.M().EqualHorizontal(f.M()));

    other.M().Clear();
    other.M().ClearExpressions();
    EXPECT_EQ(other.M().AdvanceWidth(), 0);
    EXPECT_EQ(other.M().AdvanceHeight(), 0);
    EXPECT_EQ(other.M().ExpressionAW(), QString());
    // Clearing the expressions empties the texts but leaves the targets as they were.
    EXPECT_EQ(other.M().TargetAW(), etLayer);
}

// --- records ---

namespace {

// The values are chosen to show losses: 600.1 has no exact single-precision form, one text has a
// non-ASCII letter, and the expressions differ in length. The metrics not set here have to come
// out as empty strings and etValue.
void FillForRecords(TOutlineMetrics& m) {
    m.InitAW(600.1);
    m.InitVerticalMetricsOffset(880.5, 1000);
    m.SetExpressionLSB(QStringLiteral("A"));
    m.SetExpressionRSB(QStringLiteral("rsb(\"é\")"));
    m.SetExpressionBSB(QStringLiteral("snap(baseline)"));
    m.SetTargetLSB(etGlyph);
    m.SetTargetRSB(etLayer);
    m.SetTargetBSB(etLayer);
}

// Six strings and then six target bytes, matching what FillForRecords sets: left, right and bottom
// bearing in places 1, 2 and 5. A change to one of the two functions needs the same change in the
// other.
TBytes ExpressionsBlock() {
    TBytes b;
    b.Str(QStringLiteral("A")).Str(QStringLiteral("rsb(\"é\")")).I32(0).I32(0).Str(QStringLiteral("snap(baseline)")).I32(0);
    b.U8(etGlyph).U8(etLayer).U8(etValue).U8(etValue).U8(etLayer).U8(etValue);
    return b;
}

} // namespace

TEST(GlyphMetricsRecords, TheProjectRecordIsFourSinglesAndTheExpressions)
{
    TOneGlyph f(50, 0, 250, 700, 0);
    FillForRecords(f.M());
    TBytes expected;
    // Horizontal offset, advance width, vertical offset and advance height; the bearings
    // themselves are not in this record.
    expected.F32(0).F32(600.1f).F32(880.5f).F32(1000);
    expected.b += ExpressionsBlock().b;
    const QByteArray saved = Saved([&](TStream& s) { f.M().SaveToStreamZX14(s); });
    EXPECT_EQ(saved.toHex(), expected.b.toHex());
    // Each string takes 4 bytes for its count and 2 for each unit: 8 units for the right bearing
    // and 14 for the bottom one. With 16 bytes of numbers and 6 targets that makes 92.
    EXPECT_EQ(saved.size(), 16 + (4 + 2) + (4 + 16) + 4 + 4 + (4 + 28) + 4 + 6);

    // Read back: the advance comes back narrowed to single precision.
    TOneGlyph g(50, 0, 250, 700, 0);
    TMemoryStream in(saved);
    g.M().LoadFromStreamZX14(in, 6);
    EXPECT_EQ(in.Position(), saved.size());
    EXPECT_EQ(g.M().AdvanceWidth(), double(600.1f));
    EXPECT_NE(g.M().AdvanceWidth(), 600.1);
    EXPECT_EQ(g.M().VerticalOffset(), 880.5);
    EXPECT_EQ(g.M().AdvanceHeight(), 1000);
    EXPECT_EQ(g.M().ExpressionRSB(), QStringLiteral("rsb(\"é\")"));
    EXPECT_EQ(g.M().TargetLSB(), etGlyph);
    EXPECT_EQ(g.M().TargetBSB(), etLayer);
    EXPECT_EQ(g.M().TargetAW(), etValue);
    EXPECT_EQ(g.g->Main().fMoves, 0);
    // The narrowing happens once: saving the loaded values again gives the same bytes.
    EXPECT_EQ(Saved([&](TStream& s) { g.M().SaveToStreamZX14(s); }), saved);
}

TEST(GlyphMetricsRecords, VersionFiveHasNoExpressions)
{
    TOneGlyph f(50, 0, 250, 700, 0);
    f.M().SetExpressionAW(QStringLiteral("keep"));
    TBytes record;
    record.F32(0).F32(612).F32(800).F32(1000).I32(0x7FFFFFFF);  // what follows is not ours
    TMemoryStream in(record.b);
    f.M().LoadFromStreamZX14(in, 5);
    // Just the four numbers are read. Taking the next bytes for a string count would run far past
    // the end.
    EXPECT_EQ(in.Position(), 16);
    EXPECT_EQ(f.M().AdvanceWidth(), 612);
    // The old format says nothing about expressions, so those already present stay.
    EXPECT_EQ(f.M().ExpressionAW(), QStringLiteral("keep"));
}

TEST(GlyphMetricsRecords, AStoredHorizontalOffsetMovesTheLoadedOutline)
{
    TOneGlyph f(50, 0, 250, 700, 0);
    TBytes record;
    record.F32(-12.5f).F32(600).F32(0).F32(0);
    TMemoryStream in(record.b);
    f.M().LoadFromStreamZX14(in, 5);
    EXPECT_EQ(f.g->Main().fMovedX, -12.5);
    EXPECT_EQ(f.Ink().Left, 37.5);
    // The offset is used up by the move from 50 to 37.5; keeping it as well would count it twice.
    EXPECT_EQ(f.M().HorizontalOffset(), 0);
}

TEST(GlyphMetricsRecords, UnknownTargetBytesAreKeptAndSelectNothing)
{
    TOneGlyph f(50, 0, 250, 700, 0);
    TBytes record;
    record.F32(0).F32(600).F32(0).F32(0);
    record.Str(QStringLiteral("A")).I32(0).I32(0).I32(0).I32(0).I32(0);
    record.U8(7).U8(etValue).U8(etValue).U8(etValue).U8(etValue).U8(255);
    TMemoryStream in(record.b);
    f.M().LoadFromStreamZX14(in, 6);
    EXPECT_EQ(uint8_t(f.M().TargetLSB()), 7);
    // The text "A" is there, but the byte 7 selects neither the layer's nor the glyph's
    // expression.
    EXPECT_EQ(f.M().EffectiveExpression(edLSB), QString());
    EXPECT_EQ(Saved([&](TStream& s) { f.M().SaveToStreamZX14(s); }), record.b);
}

TEST(GlyphMetricsRecords, DamagedProjectRecordsRaiseAndChangeNothing)
{
    TBytes full;
    // The horizontal offset of 3 would move the outline if it were applied before the rest of the
    // record had been read.
    full.F32(3).F32(600).F32(800).F32(1000);
    full.b += ExpressionsBlock().b;
    // Every cut short of the whole record.
    for (int cut = 0; cut < full.b.size(); ++cut) {
        SCOPED_TRACE(cut);
        TOneGlyph f(50, 0, 250, 700, 500);
        TMemoryStream in(full.b.left(cut));
        EXPECT_THROW(f.M().LoadFromStreamZX14(in, 6), EReadError);
        EXPECT_EQ(f.M().AdvanceWidth(), 500);
        EXPECT_EQ(f.g->Main().fMoves, 0);
        EXPECT_TRUE(f.M().ExpressionLSB().isEmpty());
    }
    // A string count beyond the bytes there, and numbers that are no numbers.
    TBytes hugeString;
    // The count stands for 2 GiB of text with no bytes behind it, and has to end in EReadError
    // like a cut record.
    hugeString.F32(0).F32(600).F32(0).F32(0).I32(0x40000000);
    for (const QByteArray& bad : {hugeString.b, TBytes().F32(NAN).F32(600).F32(0).F32(0).b,
                                  TBytes().F32(0).F32(INFINITY).F32(0).F32(0).b}) {
        TOneGlyph f(50, 0, 250, 700, 500);
        TMemoryStream in(bad);
        EXPECT_THROW(f.M().LoadFromStreamZX14(in, 6), EReadError);
        EXPECT_EQ(f.M().AdvanceWidth(), 500);
        EXPECT_EQ(f.g->Main().fMoves, 0);
    }
}

TEST(GlyphMetricsRecords, TheExchangeRecordIsSixDoublesAndTheExpressions)
{
    // A left edge of 50.25 and a bottom of -10 show that the bearings are written unrounded and
    // that ink below zero enters the bottom one: 1000 - 880.5 - 10 = 109.5.
    TOneGlyph f(50.25, -10, 250, 700, 0);
    FillForRecords(f.M());
    TBytes expected;
    // LSB, RSB, AW, TSB, BSB, AH of the source, unrounded.
    expected.F64(50.25).F64(600.1 - 250).F64(600.1).F64(880.5 - 700).F64(1000 - 880.5 - 10).F64(1000);
    expected.b += ExpressionsBlock().b;
    const QByteArray saved = Saved([&](TStream& s) { f.M().SaveToUniversalStream(s); });
    EXPECT_EQ(saved.toHex(), expected.b.toHex());
}

TEST(GlyphMetricsRecords, TheExchangeRecordAppliesTheChosenMetrics)
{
    // The source: LSB 25.25, RSB 40, AW 300.5, TSB 101, BSB 49, AH 1000.25.
    TBytes record;
    record.F64(25.25).F64(40).F64(300.5).F64(101).F64(49).F64(1000.25);
    record.Str(QStringLiteral("A")).I32(0).I32(0).I32(0).I32(0).I32(0);
    record.U8(etLayer).U8(etGlyph).U8(etGlyph).U8(etGlyph).U8(etGlyph).U8(etGlyph);

    const TGlyphPropertyFlags metrics{gpMetrics};
    // Values are scaled, then rounded with halves to even: 300.5 gives 300 at scale 1 and 601 at
    // scale 2. The left bearing alone moves the box to 25..225 and keeps the right one of 250, so
    // the advance is 475; with a right bearing of 40 it is 225 + 40 = 265. For the height and the
    // top bearing, 1000 is set first, then the origin goes from 800 to 700 + 101 = 801 and takes
    // the height to 1001.
    struct TCase {
        TGlyphPropertyFlags Glyph;
        TMetricsPropertyFlags Flags;
        double Scale;
        double Left, AW, VO, AH;
    };
    // The target glyph: box 50..250 x 0..700, AW 500, vertical origin 800, AH 1000.
    const TCase cases[] = {
        // LSB and AW: the outline moves to LSB 50 (25.25 x 2 = 50.5, to even) and AW 601.
        {metrics, {mpLSB, mpAW}, 2, 50, 601, 800, 1000},
        {metrics, {mpLSB, mpAW}, 1, 25, 300, 800, 1000},
        // AW alone keeps the outline.
        {metrics, {mpAW}, 1, 50, 300, 800, 1000},
        // LSB alone keeps the right side bearing.
        {metrics, {mpLSB}, 1, 25, 475, 800, 1000},
        // RSB alone sets the advance.
        {metrics, {mpRSB}, 1, 50, 290, 800, 1000},
        // LSB and RSB: the outline moves, then the advance follows.
        {metrics, {mpLSB, mpRSB}, 1, 25, 265, 800, 1000},
        // AH first, then TSB moves the origin and grows it.
        {metrics, {mpAH, mpTSB}, 1, 50, 500, 801, 1001},
        {metrics, {mpBSB}, 1, 50, 500, 800, 849},
        // Without gpMetrics nothing moves.
        {TGlyphPropertyFlags{gpExpressions}, {mpLSB, mpAW, mpAH}, 1, 50, 500, 800, 1000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Flags.Raw() << " scale " << c.Scale);
        TOneGlyph f(50, 0, 250, 700, 500);
        f.M().InitVerticalMetricsOffset(800, 1000);
        // These start away from etValue, so that a switch to it shows, as does its absence for
        // metrics not given.
        f.M().SetTargetLSB(etLayer);
        f.M().SetTargetRSB(etLayer);
        f.M().SetTargetAH(etLayer);
        TMemoryStream in(record.b);
        f.M().LoadFromUniversalStream(in, c.Scale, c.Glyph, c.Flags);
        // The whole record is consumed whichever parts are applied, so what follows it in a stream
        // can still be read.
        EXPECT_EQ(in.Position(), record.b.size());
        EXPECT_EQ(f.Ink().Left, c.Left);
        EXPECT_EQ(f.M().AdvanceWidth(), c.AW);
        EXPECT_EQ(f.M().VerticalOffset(), c.VO);
        EXPECT_EQ(f.M().AdvanceHeight(), c.AH);
        if (c.Glyph.Contains(gpExpressions)) {
            EXPECT_EQ(f.M().ExpressionLSB(), QStringLiteral("A"));
            EXPECT_EQ(f.M().TargetLSB(), etLayer);
            // Targets are taken from the record too; the advance had etValue before.
            EXPECT_EQ(f.M().TargetAW(), etGlyph);
        } else {
            EXPECT_EQ(f.M().ExpressionLSB(), QString());
            // Every metric given becomes a plain value.
            EXPECT_EQ(f.M().TargetLSB(), c.Flags.Contains(mpLSB) ? etValue : etLayer);
            EXPECT_EQ(f.M().TargetRSB(), c.Flags.Contains(mpRSB) ? etValue : etLayer);
            EXPECT_EQ(f.M().TargetAH(), c.Flags.Contains(mpAH) ? etValue : etLayer);
        }
    }
}

TEST(GlyphMetricsRecords, DamagedExchangeRecordsRaise)
{
    TBytes full;
    full.F64(1).F64(2).F64(3).F64(4).F64(5).F64(6);
    full.b += ExpressionsBlock().b;
    for (int cut = 0; cut < full.b.size(); ++cut) {
        TOneGlyph f(50, 0, 250, 700, 500);
        TMemoryStream in(full.b.left(cut));
        // Numbers and expressions are both asked for, so a cut anywhere in the record has to raise
        // and leave the advance alone.
        EXPECT_THROW(f.M().LoadFromUniversalStream(in, 1, {gpMetrics, gpExpressions}, {mpLSB, mpAW}), EReadError)
            << cut;
        EXPECT_EQ(f.M().AdvanceWidth(), 500);
    }
    // Two values that are no finite numbers, and two finite ones beyond the range of a 32-bit
    // integer.
    for (const double bad : {double(NAN), double(INFINITY), 1e300, -3e9}) {
        TBytes b;
        // The bad value is in third place, the advance asked for below. The record is otherwise
        // complete, so the error has to come from the value and not from missing bytes.
        b.F64(1).F64(2).F64(bad).F64(4).F64(5).F64(6);
        b.b += ExpressionsBlock().b;
        TOneGlyph f(50, 0, 250, 700, 500);
        TMemoryStream in(b.b);
        EXPECT_THROW(f.M().LoadFromUniversalStream(in, 1, {gpMetrics}, {mpAW}), EReadError) << bad;
        EXPECT_EQ(f.M().AdvanceWidth(), 500);
    }
}
