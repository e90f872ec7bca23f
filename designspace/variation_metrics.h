#pragma once
// The font-wide metrics that may differ between masters: one integer per MVAR
// value tag (TVariationMetrics) and the four values MVAR does not carry, the hhea
// ascender, descender and line gap and the post italic angle (TMetricsExtended).
// Both are layers, so that the metric interpolators treat a metric set like any
// other layer at a location: the bound forms below tie a set to a master (its
// location is the master's tuple) or to a tuple of its own.
//
// Descents (f_hdsc, f_hcld) are signed y values, negative below the baseline.

#include <QString>
#include <cstdint>

#include "designspace/base_layer.h"
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "platform/streams.h"

namespace vellumite {

class TFontMaster;

class TVariationMetrics : public TBaseLayer {
public:
    static constexpr int32_t kValueCount = 38;

    // Every value 0 but the two caret rises, which are 1 (an upright caret).
    TVariationMetrics();

    // All 38 values 0, the caret rises included.
    void Clear();
    void Assign(const TVariationMetrics& aFontMetrics);
    // The value of the field of that tag (four characters, exact); 0 for any other.
    int32_t Value(const TTag& aTag) const;
    // Adds aDelta to the field of that tag; any other tag is ignored.
    void ProcessDelta(const TTag& aTag, int32_t aDelta);
    // The upper limits of gasp ranges 0 to 9; other indexes give 0 and are ignored.
    int32_t GetGasp(int32_t aIndex) const;
    void SetGasp(int32_t aIndex, int32_t aValue);
    // The tag of field i (0 .. 37) in record order.
    static TTag TagOf(int32_t aIndex);

    // int32 count (38), then per field its tag and int32 value. Reading clears every
    // value first, adds each entry through ProcessDelta (unknown tags skipped, a
    // repeated tag adds up, a missing one stays 0).
    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream);

    int32_t TypoAscender() const { return f_hasc; }
    void SetTypoAscender(int32_t v) { f_hasc = v; }
    int32_t TypoDescender() const { return f_hdsc; }
    void SetTypoDescender(int32_t v) { f_hdsc = v; }
    int32_t TypoLineGap() const { return f_hlgp; }
    void SetTypoLineGap(int32_t v) { f_hlgp = v; }
    int32_t WinAscent() const { return f_hcla; }
    void SetWinAscent(int32_t v) { f_hcla = v; }
    int32_t WinDescent() const { return f_hcld; }
    void SetWinDescent(int32_t v) { f_hcld = v; }
    int32_t VertTypoAscender() const { return f_vasc; }
    void SetVertTypoAscender(int32_t v) { f_vasc = v; }
    int32_t VertTypoDescender() const { return f_vdsc; }
    void SetVertTypoDescender(int32_t v) { f_vdsc = v; }
    int32_t VertTypoLineGap() const { return f_vlgp; }
    void SetVertTypoLineGap(int32_t v) { f_vlgp = v; }
    int32_t CaretSlopeRise() const { return f_hcrs; }
    void SetCaretSlopeRise(int32_t v) { f_hcrs = v; }
    int32_t CaretSlopeRun() const { return f_hcrn; }
    void SetCaretSlopeRun(int32_t v) { f_hcrn = v; }
    int32_t CaretOffset() const { return f_hcof; }
    void SetCaretOffset(int32_t v) { f_hcof = v; }
    int32_t VertCaretSlopeRise() const { return f_vcrs; }
    void SetVertCaretSlopeRise(int32_t v) { f_vcrs = v; }
    int32_t VertCaretSlopeRun() const { return f_vcrn; }
    void SetVertCaretSlopeRun(int32_t v) { f_vcrn = v; }
    int32_t VertCaretOffset() const { return f_vcof; }
    void SetVertCaretOffset(int32_t v) { f_vcof = v; }
    int32_t xHeight() const { return f_xhgt; }
    void SetxHeight(int32_t v) { f_xhgt = v; }
    int32_t CapHeight() const { return f_cpht; }
    void SetCapHeight(int32_t v) { f_cpht = v; }
    int32_t SubscriptXSize() const { return f_sbxs; }
    void SetSubscriptXSize(int32_t v) { f_sbxs = v; }
    int32_t SubscriptYSize() const { return f_sbys; }
    void SetSubscriptYSize(int32_t v) { f_sbys = v; }
    int32_t SubscriptXOffset() const { return f_sbxo; }
    void SetSubscriptXOffset(int32_t v) { f_sbxo = v; }
    int32_t SubscriptYOffset() const { return f_sbyo; }
    void SetSubscriptYOffset(int32_t v) { f_sbyo = v; }
    int32_t SuperscriptXSize() const { return f_spxs; }
    void SetSuperscriptXSize(int32_t v) { f_spxs = v; }
    int32_t SuperscriptYSize() const { return f_spys; }
    void SetSuperscriptYSize(int32_t v) { f_spys = v; }
    int32_t SuperscriptXOffset() const { return f_spxo; }
    void SetSuperscriptXOffset(int32_t v) { f_spxo = v; }
    int32_t SuperscriptYOffset() const { return f_spyo; }
    void SetSuperscriptYOffset(int32_t v) { f_spyo = v; }
    int32_t StrikeoutSize() const { return f_strs; }
    void SetStrikeoutSize(int32_t v) { f_strs = v; }
    int32_t StrikeoutPosition() const { return f_stro; }
    void SetStrikeoutPosition(int32_t v) { f_stro = v; }
    int32_t UnderlineThickness() const { return f_unds; }
    void SetUnderlineThickness(int32_t v) { f_unds = v; }
    int32_t UnderlinePosition() const { return f_undo; }
    void SetUnderlinePosition(int32_t v) { f_undo = v; }

    int32_t f_hasc = 0;
    int32_t f_hdsc = 0;
    int32_t f_hlgp = 0;
    int32_t f_hcla = 0;
    int32_t f_hcld = 0;
    int32_t f_vasc = 0;
    int32_t f_vdsc = 0;
    int32_t f_vlgp = 0;
    int32_t f_hcrs = 0;
    int32_t f_hcrn = 0;
    int32_t f_hcof = 0;
    int32_t f_vcrs = 0;
    int32_t f_vcrn = 0;
    int32_t f_vcof = 0;
    int32_t f_xhgt = 0;
    int32_t f_cpht = 0;
    int32_t f_sbxs = 0;
    int32_t f_sbys = 0;
    int32_t f_sbxo = 0;
    int32_t f_sbyo = 0;
    int32_t f_spxs = 0;
    int32_t f_spys = 0;
    int32_t f_spxo = 0;
    int32_t f_spyo = 0;
    int32_t f_strs = 0;
    int32_t f_stro = 0;
    int32_t f_unds = 0;
    int32_t f_undo = 0;
    int32_t f_gsp0 = 0;
    int32_t f_gsp1 = 0;
    int32_t f_gsp2 = 0;
    int32_t f_gsp3 = 0;
    int32_t f_gsp4 = 0;
    int32_t f_gsp5 = 0;
    int32_t f_gsp6 = 0;
    int32_t f_gsp7 = 0;
    int32_t f_gsp8 = 0;
    int32_t f_gsp9 = 0;
};

class TMetricsExtended : public TBaseLayer {
public:
    void Assign(const TMetricsExtended& aMetricsEx);
    // Ascender, descender and line gap as int32, the italic angle as a double.
    void SaveToProjectStream(TStream& aStream) const;
    void LoadFromProjectStream(TStream& aStream);

    int32_t Ascender() const { return fAscender; }
    void SetAscender(int32_t v) { fAscender = v; }
    int32_t Descender() const { return fDescender; }
    void SetDescender(int32_t v) { fDescender = v; }
    int32_t LineGap() const { return fLineGap; }
    void SetLineGap(int32_t v) { fLineGap = v; }
    // Degrees, counter-clockwise as in the post table.
    double ItalicAngle() const { return fItalicAngle; }
    void SetItalicAngle(double v) { fItalicAngle = v; }

    int32_t fAscender = 0;
    int32_t fDescender = 0;
    int32_t fLineGap = 0;
    double fItalicAngle = 0;
};

// A metric set a primary master owns; its location is the master's tuple.
template <typename TBase> class TMasterLayer : public TBase {
public:
    explicit TMasterLayer(TFontMaster* aMaster) : fMaster(aMaster) {}
    const TVarTuple& GetTuple() const override;
    TLayerType GetLayerType() const override { return ltPrimaryMaster; }

private:
    TFontMaster* fMaster;
};
extern template class TMasterLayer<TVariationMetrics>;
extern template class TMasterLayer<TMetricsExtended>;

class TVariationMetricsPrimary : public TMasterLayer<TVariationMetrics> {
public:
    using TMasterLayer::TMasterLayer;
};

class TVariationMetricsExPrimary : public TMasterLayer<TMetricsExtended> {
public:
    using TMasterLayer::TMasterLayer;
};

// Metric sets at a tuple of their own (an owned copy).
class TVariationMetricsInterpolated : public TTupleLayer<TVariationMetrics> {
public:
    using TTupleLayer::TTupleLayer;
};

class TVariationMetricsExInterpolated : public TTupleLayer<TMetricsExtended> {
public:
    using TTupleLayer::TTupleLayer;
};

// The position of a variable value's deltas in an item variation store.
class TVarValueRecord : public TObjectEx {
public:
    void Assign(const TVarValueRecord& aSource)
    {
        deltaSetOuterIndex = aSource.deltaSetOuterIndex;
        deltaSetInnerIndex = aSource.deltaSetInnerIndex;
    }
    bool EqualIndexes(const TVarValueRecord& aOther) const
    {
        return deltaSetOuterIndex == aOther.deltaSetOuterIndex && deltaSetInnerIndex == aOther.deltaSetInnerIndex;
    }

    uint16_t deltaSetOuterIndex = 0;
    uint16_t deltaSetInnerIndex = 0;
};

} // namespace vellumite
