/*
 * Keeps a layer's offsets and advances, derives its bearings from them and the outline's boxes,
 * and has the parent layer move the outline when a left bearing changes. Bearings are computed
 * when asked for: a setter turns the wanted bearing into a difference for the outline, the
 * vertical offset or an advance. Most setters report to one listener through Changed, while
 * copying, clearing and loading write some values directly. A metric can also have an expression,
 * which its target switches on or off. One stream record holds offsets, the other bearings that
 * can be scaled.
 */
#include "glyph/glyph_metrics.h"

#include <algorithm>
#include <cmath>

#include "fontdata/stream_helper.h"
#include "glyph/layer_owner.h"
#include "platform/numeric.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

// The cast checks no range, so the value has to fit 32 bits; LoadFromUniversalStream tests that
// before it calls.
int32_t RoundInt(double aValue) { return static_cast<int32_t>(Round(aValue)); }

// A number of a record that is no finite value would move the outline nowhere
// sensible: such a record is damaged.
double CheckedNumber(double aValue)
{
    if (!std::isfinite(aValue)) RaiseStreamReadError();
    return aValue;
}

} // namespace

TOutlineMetrics::TOutlineMetrics(TCustomMetricsLayer* aParent) : fParent(aParent)
{
    // With etValue no expression is in effect, whatever text is stored.
    fTargets.fill(etValue);
}

TOutlineMetrics::~TOutlineMetrics() { fListener = nullptr; }

void TOutlineMetrics::Changed()
{
    if (fListener) fListener->MetricsChanged(this);
}

// Copies values, expressions and targets without moving the outline or telling the listener;
// parent, listener and the pending left-bearing values stay this object's own.
void TOutlineMetrics::Assign(const TOutlineMetrics& aSource)
{
    fHorizontalOffset = aSource.fHorizontalOffset;
    fAdvanceWidth = aSource.fAdvanceWidth;
    fVerticalOffset = aSource.fVerticalOffset;
    fAdvanceHeight = aSource.fAdvanceHeight;
    fTargets = aSource.fTargets;
    if (aSource.fExpressions)
        TakeExpressions(*aSource.fExpressions);
    else
        fExpressions.reset();
}

// Expressions and targets survive, the outline does not move and the listener hears nothing.
void TOutlineMetrics::Clear()
{
    fHorizontalOffset = 0;
    fAdvanceWidth = 0;
    fVerticalOffset = 0;
    fAdvanceHeight = 0;
}

void TOutlineMetrics::ClearExpressions()
{
    fExpressions.reset();
}

void TOutlineMetrics::TakeExpressions(const TExpressions& aExpressions)
{
    // Texts that are all empty need no array, and Expression answers the same without one.
    if (std::all_of(aExpressions.begin(), aExpressions.end(), [](const QString& e) { return e.isEmpty(); })) {
        fExpressions.reset();
        return;
    }
    if (fExpressions)
        *fExpressions = aExpressions;
    else
        fExpressions = std::make_unique<TExpressions>(aExpressions);
}

const QString& TOutlineMetrics::Expression(TExpressionDestination aMetric) const
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const QString none;
    return fExpressions ? (*fExpressions)[aMetric] : none;
}

void TOutlineMetrics::ClearInvalidExpressions()
{
    UpdateLinkedMetrics();
    // Only the target falls back to etValue; the text remains stored, but EffectiveExpression then
    // answers an empty string for that metric.
    for (int32_t i = 0; i < MetricCount; ++i)
        if (fInvalidExpressions.Contains(static_cast<TExpressionDestination>(i))) fTargets[i] = etValue;
}

// --- setting the geometry ---------------------------------------------------------

void TOutlineMetrics::ApplyHorizontalOffset(double x)
{
    // The parent gets the difference, not the position: going from 10 to 25 moves the outline by
    // 15. Without a parent nothing moves, but the change is still reported.
    if (SameValueE4(x, fHorizontalOffset)) return;
    if (fParent) fParent->MoveOutline(x - fHorizontalOffset, 0);
    Changed();
}

void TOutlineMetrics::SetVerticalOffset(double Value)
{
    if (SameValueE4(Value, fVerticalOffset)) return;
    fVerticalOffset = Value;
    Changed();
}

void TOutlineMetrics::InitAW(double aAW)
{
    // Clamped before the comparison, so -5 on a width of 0 counts as no change.
    if (aAW < 0) aAW = 0;
    if (SameValueE4(aAW, fAdvanceWidth)) return;
    fAdvanceWidth = aAW;
    Changed();
}

void TOutlineMetrics::InitAH(double aAH)
{
    if (aAH < 0) aAH = 0;
    if (SameValueE4(aAH, fAdvanceHeight)) return;
    fAdvanceHeight = aAH;
    Changed();
}

void TOutlineMetrics::SetLSBValueZX14(double aLSB)
{
    // The width grows by the same difference as the bearing, which keeps the right bearing. With a
    // horizontal offset of 0, a bearing of 30 set to 50 moves the outline by 20 and turns a width
    // of 600 into 620.
    const double d = aLSB - ValueLSBSlanted();
    ApplyHorizontalOffset(d);
    InitAW(fAdvanceWidth + d);
    Changed();
}

void TOutlineMetrics::SetRSBValueZX14(int32_t aRSB)
{
    // The outline stays and the width is rebuilt around it: a left bearing of 20, a box 300 wide
    // and a right bearing of 30 give 350.
    const TDoubleRect box = RevSlantedBox();
    InitAW(ValueLSBSlanted() + (box.Right - box.Left) + aRSB);
}

void TOutlineMetrics::SetTSBValueZX14(int32_t aTSB)
{
    // Raising the offset alone would shrink the bottom bearing, so the height grows with it. For
    // an offset of 800 and a largest y of 700 the bearing is 100; asking for 150 makes the offset
    // 850 and a height of 1000 becomes 1050.
    const double d = aTSB - ValueTSB();
    SetVerticalOffset(fVerticalOffset + d);
    InitAH(IntValueAH() + d);
}

void TOutlineMetrics::SetBSBValueZX14(int32_t aBSB)
{
    const double d = aBSB - ValueBSB();
    InitAH(IntValueAH() + d);
}

void TOutlineMetrics::InitSB(int32_t aLSB, int32_t aRSB)
{
    // This call also changes the width, so the width is set after it, from the ink box: 40 + 500 +
    // 60 gives 600.
    SetLSBValueZX14(aLSB);
    const TDoubleRect ink = InkBox();
    InitAW(static_cast<double>(aLSB) + (ink.Right - ink.Left) + aRSB);
}

void TOutlineMetrics::MoveCompositeMembers(double aDiffX)
{
    TCustomMetricsGlyph* glyph = fParent ? fParent->MetricsGlyph() : nullptr;
    if (!glyph) return;
    if (TCustomMetricsFont* font = glyph->MetricsFont()) font->MoveCompositeMembers(glyph, aDiffX);
}

void TOutlineMetrics::InitMetrics(double aLSB, double aAW, bool aPropagate)
{
    // Measured before the move, because the same difference is passed on with its sign reversed:
    // ink starting at 12 and a wanted 20 give 8 here and -8 for the composites.
    const double d = aLSB - InkBox().Left;
    if (!SameValueE4(d, 0)) {
        ApplyHorizontalOffset(d);
        if (aPropagate) MoveCompositeMembers(-d);
    }
    InitAW(aAW);
}

void TOutlineMetrics::InitMetricsZX13(double aLSB, double aAW)
{
    // Stored without moving anything; FixLSB compares it with the ink box later, so this call has
    // to come first.
    fLegacyZX13LSB = aLSB;
    InitAW(aAW);
}

void TOutlineMetrics::FixLSB()
{
    const double d = fLegacyZX13LSB - InkBox().Left;
    // Half a unit or less is left alone: a stored 20 against ink at 20.4 moves nothing, against
    // ink at 18 it gives 2.
    if (std::fabs(d) > 0.5) {
        ApplyHorizontalOffset(d);
        MoveCompositeMembers(-d);
    }
}

void TOutlineMetrics::InitHmtxMetrics(double aLSB, double aAW)
{
    // Noted for later rather than applied; the layer's ProcessHorDiff does the move. The point box
    // is used here, as in the IntValueHmxt methods.
    fHorDiff = aLSB - PointBox().Left;
    InitAW(aAW);
}

void TOutlineMetrics::InitVerticalMetrics(double aTSB, double aAH)
{
    // The old offset cancels out, leaving the box's largest y plus aTSB: 700 and 100 give 800 from
    // any starting offset.
    SetVerticalOffset(fVerticalOffset + aTSB - ValueTSB());
    InitAH(aAH);
}

void TOutlineMetrics::InitVerticalMetricsOffset(double aOffset, double aAH)
{
    SetVerticalOffset(aOffset);
    InitAH(aAH);
}

void TOutlineMetrics::VFInc(double aDeltaHorOffset, double aDeltaHorAdvWth, double aDeltaVerOffset,
                            double aDeltaVerAdvHgt)
{
    // The outline moves by the horizontal delta. The other three deltas are added directly, so no
    // clamp at zero applies and they send no notification themselves.
    ApplyHorizontalOffset(fHorizontalOffset + aDeltaHorOffset);
    fAdvanceWidth += aDeltaHorAdvWth;
    fVerticalOffset += aDeltaVerOffset;
    fAdvanceHeight += aDeltaVerAdvHgt;
}

// --- values -------------------------------------------------------------------------
// Boxes: Left the smallest x, Top the smallest y, Right the largest x, Bottom the
// largest y.

double TOutlineMetrics::ValueLSB() const { return InkBox().Left - fHorizontalOffset; }
// For an offset of 0, a width of 600 and ink ending at 550 this gives 50.
double TOutlineMetrics::ValueRSB() const { return fHorizontalOffset + fAdvanceWidth - InkBox().Right; }
double TOutlineMetrics::ValueLSBSlanted() const { return RevSlantedBox().Left - fHorizontalOffset; }
double TOutlineMetrics::ValueRSBSlanted() const
{
    return fHorizontalOffset + fAdvanceWidth - RevSlantedBox().Right;
}
double TOutlineMetrics::ValueTSB() const { return fVerticalOffset - InkBox().Bottom; }
// The height is measured downward from the vertical offset: height 1000, offset 880 and a smallest
// y of -20 leave 100 below the ink.
double TOutlineMetrics::ValueBSB() const { return fAdvanceHeight - fVerticalOffset + InkBox().Top; }

// Rounding comes last and separately for each value, so rounded parts need not add up: 10.4 +
// 300.2 + 20.4 is 331, but 10 + 300 + 20 is 330.
int32_t TOutlineMetrics::IntValueLSB() const { return RoundInt(ValueLSB()); }
int32_t TOutlineMetrics::IntValueRSB() const { return RoundInt(ValueRSB()); }
int32_t TOutlineMetrics::IntValueLSBSlanted() const { return RoundInt(ValueLSBSlanted()); }
int32_t TOutlineMetrics::IntValueRSBSlanted() const { return RoundInt(ValueRSBSlanted()); }
int32_t TOutlineMetrics::IntValueTSB() const { return RoundInt(ValueTSB()); }
int32_t TOutlineMetrics::IntValueBSB() const { return RoundInt(ValueBSB()); }
int32_t TOutlineMetrics::IntValueAW() const { return RoundInt(fAdvanceWidth); }
int32_t TOutlineMetrics::IntValueAH() const { return RoundInt(fAdvanceHeight); }

int32_t TOutlineMetrics::IntValueHmxtLSB() const { return RoundInt(PointBox().Left - fHorizontalOffset); }
int32_t TOutlineMetrics::IntValueHmxtRSB() const
{
    return RoundInt(fHorizontalOffset + fAdvanceWidth - PointBox().Right);
}
int32_t TOutlineMetrics::IntValueHmxtTSB() const { return RoundInt(fVerticalOffset - PointBox().Bottom); }
int32_t TOutlineMetrics::IntValueHmxtBSB() const
{
    return RoundInt(fAdvanceHeight - fVerticalOffset + PointBox().Top);
}

int32_t TOutlineMetrics::PosLSB() const { return RoundInt(fHorizontalOffset); }
int32_t TOutlineMetrics::PosRSB() const { return RoundInt(fHorizontalOffset + fAdvanceWidth); }
int32_t TOutlineMetrics::PosTSB() const { return RoundInt(fVerticalOffset); }
// The lower end of the vertical advance: offset 880 and height 1000 give -120.
int32_t TOutlineMetrics::PosBSB() const { return RoundInt(fVerticalOffset - fAdvanceHeight); }

// --- targets and expressions ----------------------------------------------------

void TOutlineMetrics::SetTarget(TExpressionDestination aMetric, TExpressionTarget aValue)
{
    if (aValue == fTargets[aMetric]) return;
    // etReset is a request, not a state, and is stored as etValue.
    fTargets[aMetric] = aValue == etReset ? etValue : aValue;
    Changed();
}

void TOutlineMetrics::SetExpression(TExpressionDestination aMetric, const QString& aValue)
{
    const QString text = aValue.trimmed();
    // Compared after trimming and before the array is made, so clearing a metric that has no
    // expression allocates nothing.
    if (text == Expression(aMetric)) return;
    if (!fExpressions) fExpressions = std::make_unique<TExpressions>();
    (*fExpressions)[aMetric] = text;
    Changed();
}

QString TOutlineMetrics::EffectiveExpression(TExpressionDestination aMetric) const
{
    // The target picks the source of the text: the glyph's, this layer's own, or none, which also
    // covers unknown values read from a record.
    switch (fTargets[aMetric]) {
    case etGlyph: {
        const TCustomMetricsGlyph* glyph = fParent ? fParent->MetricsGlyph() : nullptr;
        return glyph ? glyph->GlyphExpression(aMetric) : QString();
    }
    case etLayer:
        return Expression(aMetric);
    default:
        return QString();
    }
}

bool TOutlineMetrics::UseBaseLeft() const { return EffectiveExpression(edLSB) == u"base()"; }
bool TOutlineMetrics::UseBaseWidth() const { return EffectiveExpression(edAW) == u"base()"; }
bool TOutlineMetrics::UseBaseRight() const
{
    // Left bearing and width both taken from the base settle the right side too, whatever its own
    // expression says.
    return EffectiveExpression(edRSB) == u"base()" || (UseBaseLeft() && UseBaseWidth());
}

bool TOutlineMetrics::EqualHorizontal(const TOutlineMetrics& aOther) const
{
    // Compares rounded units, so bearings of 10.2 and 10.4 count as equal.
    return IntValueLSB() == aOther.IntValueLSB() && IntValueAW() == aOther.IntValueAW();
}

bool TOutlineMetrics::EqualHorizontalSlanted(const TOutlineMetrics& aOther) const
{
    return IntValueLSBSlanted() == aOther.IntValueLSBSlanted() && IntValueAW() == aOther.IntValueAW();
}

// --- records ------------------------------------------------------------------------

void TOutlineMetrics::SaveExpressionsBlock(TStream& aStream) const
{
    TStreamHelper s(aStream);
    // All texts come first, then all target bytes; LoadExpressionsBlock relies on this order.
    for (int32_t i = 0; i < MetricCount; ++i) s.WriteString(Expression(static_cast<TExpressionDestination>(i)));
    for (const TExpressionTarget t : fTargets) s.WriteByte(static_cast<uint8_t>(t));
}

TOutlineMetrics::TExpressionsBlock TOutlineMetrics::LoadExpressionsBlock(TStream& aStream)
{
    TStreamHelper s(aStream);
    TExpressionsBlock block;
    for (QString& e : block.Expressions) e = s.ReadString();
    // Target bytes are kept as they are: a value beyond the known ones selects no
    // expression and is written back unchanged.
    for (TExpressionTarget& t : block.Targets) t = static_cast<TExpressionTarget>(s.ReadByte());
    return block;
}

void TOutlineMetrics::SaveToStreamZX14(TStream& aStream) const
{
    TStreamHelper s(aStream);
    s.WriteSingle(static_cast<float>(fHorizontalOffset));
    s.WriteSingle(static_cast<float>(fAdvanceWidth));
    s.WriteSingle(static_cast<float>(fVerticalOffset));
    s.WriteSingle(static_cast<float>(fAdvanceHeight));
    SaveExpressionsBlock(aStream);
}

void TOutlineMetrics::LoadFromStreamZX14(TStream& aStream, int32_t aVersion)
{
    TStreamHelper s(aStream);
    std::array<double, 4> values{};
    for (double& v : values) v = CheckedNumber(s.ReadSingle());
    // The whole record is read before anything changes, so a short one changes nothing.
    TExpressionsBlock block;
    // Records up to version 5 have no such block, and the present expressions and targets then
    // stay.
    const bool hasExpressions = aVersion > 5;
    if (hasExpressions) block = LoadExpressionsBlock(aStream);
    ApplyRecord(values, hasExpressions ? &block : nullptr);
}

void TOutlineMetrics::CopyRecordFrom(const TOutlineMetrics& aSource)
{
    // Narrowing to float and checking gives the values a save and load would give. All four are
    // checked before ApplyRecord changes anything.
    const auto single = [](double v) { return CheckedNumber(static_cast<float>(v)); };
    TExpressionsBlock block;
    // A record holds no difference between an empty and a missing expression.
    if (aSource.fExpressions) block.Expressions = *aSource.fExpressions;
    block.Targets = aSource.fTargets;
    ApplyRecord({single(aSource.fHorizontalOffset), single(aSource.fAdvanceWidth), single(aSource.fVerticalOffset),
                 single(aSource.fAdvanceHeight)},
                &block);
}

void TOutlineMetrics::ApplyRecord(const std::array<double, 4>& aValues, const TExpressionsBlock* aBlock)
{
    // The listener may be called from here, while width, vertical offset and height still have
    // their old values.
    ApplyHorizontalOffset(aValues[0]);
    fAdvanceWidth = aValues[1];
    fVerticalOffset = aValues[2];
    fAdvanceHeight = aValues[3];
    if (aBlock) {
        TakeExpressions(aBlock->Expressions);
        fTargets = aBlock->Targets;
    }
}

void TOutlineMetrics::SaveToUniversalStream(TStream& aStream) const
{
    TStreamHelper s(aStream);
    // The order has to match the ed indexes that LoadFromUniversalStream uses on the values it
    // reads.
    for (const double v : {ValueLSB(), ValueRSB(), ValueAW(), ValueTSB(), ValueBSB(), ValueAH()}) s.WriteDouble(v);
    SaveExpressionsBlock(aStream);
}

void TOutlineMetrics::LoadFromUniversalStream(TStream& aStream, double aScale,
                                              TGlyphPropertyFlags aGlyphPropertyFlags,
                                              TMetricsPropertyFlags aMetricsPropertyFlags)
{
    TStreamHelper s(aStream);
    std::array<int32_t, MetricCount> v{};
    for (int32_t& value : v) {
        // A scale of 2.048 turns 500 into 1024. The range test below is negated so that a NaN,
        // which fails every comparison, is rejected too.
        const double scaled = CheckedNumber(s.ReadDouble()) * aScale;
        // A metric beyond any font's coordinates is a damaged record.
        if (!(std::fabs(scaled) <= 2147483647.0)) RaiseStreamReadError();
        value = RoundInt(scaled);
    }
    // Read even when the flags do not ask for it, so that the stream ends up behind the record.
    const TExpressionsBlock block = LoadExpressionsBlock(aStream);

    if (aGlyphPropertyFlags.Contains(gpMetrics)) {
        const auto has = [&](TMetricsPropertyFlag f) { return aMetricsPropertyFlags.Contains(f); };
        if (has(mpAW)) {
            if (has(mpLSB))
                InitMetrics(v[edLSB], v[edAW], false);
            else
                InitAW(v[edAW]);
        } else if (has(mpLSB)) {
            SetLSBValueZX14(v[edLSB]);
        }
        // Order decides here: the right bearing recomputes the width and so overrides a width set
        // above. Likewise the top bearing changes the height just set, and the bottom bearing has
        // the last word on it.
        if (has(mpRSB)) SetRSBValueZX14(v[edRSB]);
        if (has(mpAH)) InitAH(v[edAH]);
        if (has(mpTSB)) SetTSBValueZX14(v[edTSB]);
        if (has(mpBSB)) SetBSBValueZX14(v[edBSB]);
        const TMetricsPropertyFlag flags[MetricCount] = {mpLSB, mpRSB, mpAW, mpTSB, mpBSB, mpAH};
        for (int32_t i = 0; i < MetricCount; ++i)
            if (has(flags[i])) SetTarget(static_cast<TExpressionDestination>(i), etValue);
    }
    // Comes after the metrics, so the record's targets replace the etValue set above when both
    // flags are given.
    if (aGlyphPropertyFlags.Contains(gpExpressions)) {
        TakeExpressions(block.Expressions);
        fTargets = block.Targets;
    }
}

} // namespace vellumite
