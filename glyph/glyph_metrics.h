#pragma once
// The metrics of one glyph layer: where the horizontal and vertical origins lie
// against the outline, the advance width and height, and for each of the six
// metrics (left, right, top and bottom side bearing, advance width and height) an
// optional linked-metric expression with the target that says whose expression
// applies. Side bearings are never stored: they follow from the outline's boxes,
// so moving the outline changes them and setting one moves the outline. The
// horizontal origin stays at x = 0.
//
// Two doubles count as equal here when they differ by at most 1e-4.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "foundation/metric_expressions.h"
#include "glyph/metrics_owners.h"
#include "platform/enumset.h"
#include "platform/streams.h"

namespace vellumite {

class TCustomGlyphLayer;

class TOutlineMetrics : public TObjectEx {
public:
    static constexpr int32_t MetricCount = 6;

    // aParent may be nullptr: the metrics then stand for an empty outline that never moves.
    explicit TOutlineMetrics(TCustomMetricsLayer* aParent);
    ~TOutlineMetrics() override;
    TOutlineMetrics(const TOutlineMetrics&) = delete;
    TOutlineMetrics& operator=(const TOutlineMetrics&) = delete;

    TCustomMetricsLayer* Parent() const { return fParent; }

    // --- notification ---
    // The layer told of every change (its MetricsChanged, with the metrics as sender);
    // nullptr: none is.
    TCustomGlyphLayer* Listener() const { return fListener; }
    void SetListener(TCustomGlyphLayer* aListener) { fListener = aListener; }
    void Changed();

    // Copies the four numbers, the targets and the expressions; no notification.
    void Assign(const TOutlineMetrics& aSource);
    // The four numbers to 0 / the six expressions emptied; no notification.
    void Clear();
    void ClearExpressions();
    // Evaluates the linked metrics and unlinks every metric that came out invalid.
    void ClearInvalidExpressions();

    // --- setting the geometry ---
    // Moves the outline by x - HorizontalOffset; the offset itself stays.
    void ApplyHorizontalOffset(double x);
    void SetVerticalOffset(double Value);
    // Negative advances become 0.
    void InitAW(double aAW);
    void InitAH(double aAH);
    // Moves the outline so that the (slanted) left side bearing is aLSB; the right
    // side bearing stays.
    void SetLSBValueZX14(double aLSB);
    // Sets the advance so that the right side bearing is aRSB; the outline stays.
    void SetRSBValueZX14(int32_t aRSB);
    void SetTSBValueZX14(int32_t aTSB);
    void SetBSBValueZX14(int32_t aBSB);
    void InitSB(int32_t aLSB, int32_t aRSB);
    // With aPropagate the composites that use the glyph keep their look.
    void InitMetrics(double aLSB, double aAW, bool aPropagate);
    // The oldest project format's left side bearing is kept for FixLSB.
    void InitMetricsZX13(double aLSB, double aAW);
    void FixLSB();
    // The left side bearing of an imported hmtx against the point box is kept in
    // HorDiff; the outline does not move.
    void InitHmtxMetrics(double aLSB, double aAW);
    void InitVerticalMetrics(double aTSB, double aAH);
    void InitVerticalMetricsOffset(double aOffset, double aAH);
    // Adds variation deltas; no clamping.
    void VFInc(double aDeltaHorOffset, double aDeltaHorAdvWth, double aDeltaVerOffset, double aDeltaVerAdvHgt);

    // --- values ---
    double HorizontalOffset() const { return fHorizontalOffset; }
    double VerticalOffset() const { return fVerticalOffset; }
    double AdvanceWidth() const { return fAdvanceWidth; }
    double AdvanceHeight() const { return fAdvanceHeight; }
    double HorDiff() const { return fHorDiff; }
    double ValueLSB() const;
    double ValueRSB() const;
    double ValueLSBSlanted() const;
    double ValueRSBSlanted() const;
    double ValueTSB() const;
    double ValueBSB() const;
    double ValueAW() const { return fAdvanceWidth; }
    double ValueAH() const { return fAdvanceHeight; }
    // Rounded half to even.
    int32_t IntValueLSB() const;
    int32_t IntValueRSB() const;
    int32_t IntValueLSBSlanted() const;
    int32_t IntValueRSBSlanted() const;
    int32_t IntValueTSB() const;
    int32_t IntValueBSB() const;
    int32_t IntValueAW() const;
    int32_t IntValueAH() const;
    // The side bearings against the point box: what hmtx and vmtx store.
    int32_t IntValueHmxtLSB() const;
    int32_t IntValueHmxtRSB() const;
    int32_t IntValueHmxtTSB() const;
    int32_t IntValueHmxtBSB() const;
    // Rounded positions of the metric lines.
    int32_t PosLSB() const;
    int32_t PosRSB() const;
    int32_t PosTSB() const;
    int32_t PosBSB() const;

    // --- targets and expressions ---
    TExpressionTarget Target(TExpressionDestination aMetric) const { return fTargets[aMetric]; }
    // etReset is stored as etValue (and always notifies).
    void SetTarget(TExpressionDestination aMetric, TExpressionTarget aValue);
    const QString& Expression(TExpressionDestination aMetric) const;
    // The text is trimmed first.
    void SetExpression(TExpressionDestination aMetric, const QString& aValue);
    bool ExpressionValid(TExpressionDestination aMetric) const { return !fInvalidExpressions.Contains(aMetric); }
    // The expression the target selects: the glyph's, the layer's own, or none.
    QString EffectiveExpression(TExpressionDestination aMetric) const;

    TExpressionTarget TargetLSB() const { return Target(edLSB); }
    TExpressionTarget TargetRSB() const { return Target(edRSB); }
    TExpressionTarget TargetAW() const { return Target(edAW); }
    TExpressionTarget TargetTSB() const { return Target(edTSB); }
    TExpressionTarget TargetBSB() const { return Target(edBSB); }
    TExpressionTarget TargetAH() const { return Target(edAH); }
    void SetTargetLSB(TExpressionTarget v) { SetTarget(edLSB, v); }
    void SetTargetRSB(TExpressionTarget v) { SetTarget(edRSB, v); }
    void SetTargetAW(TExpressionTarget v) { SetTarget(edAW, v); }
    void SetTargetTSB(TExpressionTarget v) { SetTarget(edTSB, v); }
    void SetTargetBSB(TExpressionTarget v) { SetTarget(edBSB, v); }
    void SetTargetAH(TExpressionTarget v) { SetTarget(edAH, v); }
    const QString& ExpressionLSB() const { return Expression(edLSB); }
    const QString& ExpressionRSB() const { return Expression(edRSB); }
    const QString& ExpressionAW() const { return Expression(edAW); }
    const QString& ExpressionTSB() const { return Expression(edTSB); }
    const QString& ExpressionBSB() const { return Expression(edBSB); }
    const QString& ExpressionAH() const { return Expression(edAH); }
    void SetExpressionLSB(const QString& v) { SetExpression(edLSB, v); }
    void SetExpressionRSB(const QString& v) { SetExpression(edRSB, v); }
    void SetExpressionAW(const QString& v) { SetExpression(edAW, v); }
    void SetExpressionTSB(const QString& v) { SetExpression(edTSB, v); }
    void SetExpressionBSB(const QString& v) { SetExpression(edBSB, v); }
    void SetExpressionAH(const QString& v) { SetExpression(edAH, v); }
    bool ExpressionValidLSB() const { return ExpressionValid(edLSB); }
    bool ExpressionValidRSB() const { return ExpressionValid(edRSB); }
    bool ExpressionValidAW() const { return ExpressionValid(edAW); }
    bool ExpressionValidTSB() const { return ExpressionValid(edTSB); }
    bool ExpressionValidBSB() const { return ExpressionValid(edBSB); }
    bool ExpressionValidAH() const { return ExpressionValid(edAH); }

    // Whether the effective expression is exactly base(): the composite takes its
    // base glyph's left side, advance, right side.
    bool UseBaseLeft() const;
    bool UseBaseWidth() const;
    bool UseBaseRight() const;

    // Same rounded left side bearing (plain or slanted) and advance width.
    bool EqualHorizontal(const TOutlineMetrics& aOther) const;
    bool EqualHorizontalSlanted(const TOutlineMetrics& aOther) const;

    // --- linked metrics ---
    // Evaluates and applies the six effective expressions; sets the validity flags.
    void UpdateLinkedMetrics();
    // Resolves the names inside this layer's expressions.
    void ExpressionCallback(TBasicExpression& Sender, TExpressionDestination aDestination, const QString& aFunction,
                            const QStringList& aParams, bool& aValid, double& aValue);

    // --- records ---
    // Offsets and advances as four little-endian float32, then the expressions
    // block (six strings, six target bytes). The block is read for aVersion above 5
    // and always written.
    void SaveToStreamZX14(TStream& aStream) const;
    void LoadFromStreamZX14(TStream& aStream, int32_t aVersion);
    // What LoadFromStreamZX14 makes of aSource's SaveToStreamZX14 record, without the
    // bytes: the values pass through single precision.
    void CopyRecordFrom(const TOutlineMetrics& aSource);
    // The six values as little-endian float64, then the expressions block.
    void SaveToUniversalStream(TStream& aStream) const;
    void LoadFromUniversalStream(TStream& aStream, double aScale, TGlyphPropertyFlags aGlyphPropertyFlags,
                                 TMetricsPropertyFlags aMetricsPropertyFlags);

private:
    using TExpressions = std::array<QString, MetricCount>;
    struct TExpressionsBlock {
        TExpressions Expressions;
        std::array<TExpressionTarget, MetricCount> Targets{};
    };
    // Keeps aExpressions, holding nothing while all are empty.
    void TakeExpressions(const TExpressions& aExpressions);
    void SaveExpressionsBlock(TStream& aStream) const;
    static TExpressionsBlock LoadExpressionsBlock(TStream& aStream);
    // The offsets and advances of a record, then its expressions block when given.
    void ApplyRecord(const std::array<double, 4>& aValues, const TExpressionsBlock* aBlock);
    // Moves the glyph's users in the default master by aDiffX.
    void MoveCompositeMembers(double aDiffX);
    // Without a layer there is no outline: every box is empty.
    TDoubleRect InkBox() const { return fParent ? fParent->BoundingBoxInk() : TDoubleRect{}; }
    TDoubleRect PointBox() const { return fParent ? fParent->BoundingBox() : TDoubleRect{}; }
    TDoubleRect RevSlantedBox() const { return fParent ? fParent->BoundingBoxRevSlanted() : TDoubleRect{}; }

    TCustomMetricsLayer* fParent;  // the owning layer, not owned
    TCustomGlyphLayer* fListener = nullptr;  // not owned
    double fHorizontalOffset = 0;
    double fAdvanceWidth = 0;
    double fVerticalOffset = 0;
    double fAdvanceHeight = 0;
    double fLegacyZX13LSB = 0;
    double fHorDiff = 0;
    // Most layers link no metric: the six texts are made with the first one set.
    std::unique_ptr<TExpressions> fExpressions;
    // The targets and the flags share one word (the metrics are in every layer).
    std::array<TExpressionTarget, MetricCount> fTargets;
    // The metrics whose expression did not hold at the last update.
    TEnumSet<TExpressionDestination, uint8_t> fInvalidExpressions;
};

} // namespace vellumite
