#pragma once
// The horizontal and vertical metrics ('hmtx', 'vmtx') and the vertical header
// ('vhea'). A metric table is a run of long metrics (advance and side bearing)
// followed by side bearings alone, which repeat the last long metric's advance.
#include <cstdint>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TTableHmtx : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'hmtx'.
    explicit TTableHmtx(const TTag& aTableTag = TTag("hmtx"));

    // Writes every entry with the long-metric count CalculatedNumberOfHMetrics gives.
    void SaveToStream(TStream& aStream) const override;

    void InitializeNumGlyphs(uint16_t aValue) { fNumGlyphs = aValue; }
    uint16_t NumGlyphs() const { return fNumGlyphs; }
    uint16_t numberOfHMetrics() const { return FnumberOfHMetrics; }
    void SetnumberOfHMetrics(uint16_t v) { FnumberOfHMetrics = v; }
    bool AllowRepeatLastWidth() const { return fAllowRepeatLastWidth; }
    void SetAllowRepeatLastWidth(bool v) { fAllowRepeatLastWidth = v; }

    void AddHorizontalMetrics(int32_t LeftSideBearing, int32_t AdvanceWidth);
    void Insert(int GlyphIndex);
    void Delete(int GlyphIndex);
    void Swap(int Index1, int Index2);
    void Clear() { HmtxMetricsList.clear(); }
    int Count() const { return static_cast<int>(HmtxMetricsList.size()); }

    // Raise FontException "GetHorizontalMetricsWidth" / "GetHorizontalMetricsLeftSide"
    // for an index outside the list.
    uint16_t GetHorizontalMetricsWidth(int Index) const;
    int16_t GetHorizontalMetricsLeftSide(int Index) const;
    // A negative width is stored as 0.
    void SetHorizontalMetricsWidth(int Index, int32_t Value);
    void SetHorizontalMetricsLeftSide(int Index, int32_t Value);

    // The long-metric count of the entries: one more than the index where the trailing
    // run of the last advance starts, at least 2 (0 or 1 for fewer entries).
    uint16_t CalculatedNumberOfHMetrics() const;
    void UpdateNumberOfHMetrics() { FnumberOfHMetrics = CalculatedNumberOfHMetrics(); }
    int32_t CalculatedAvgCharWidthVersion012() const;
    int32_t CalculatedAvgCharWidthVersion3() const;

    // The entries themselves, not one heap object each.
    std::vector<THmtxMetrics> HmtxMetricsList;

protected:
    // Reads NumGlyphs entries with numberOfHMetrics long metrics; raises FontException
    // "hmtx numberOfHMetrics is zero while numGlyphs>0 !!" for a count of 0.
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    THmtxMetrics& Entry(int Index, const char* aName);
    const THmtxMetrics& Entry(int Index, const char* aName) const;

    uint16_t FnumberOfHMetrics = 0;
    uint16_t fNumGlyphs = 0;
    bool fAllowRepeatLastWidth = true;
};

class TTableVmtx : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'vmtx'.
    explicit TTableVmtx(const TTag& aTableTag = TTag("vmtx"));

    void SaveToStream(TStream& aStream) const override;

    void InitializeNumGlyphs(uint16_t aValue) { fNumGlyphs = aValue; }
    uint16_t NumOfLongVerMetrics() const { return fNumOfLongVerMetrics; }
    void SetNumOfLongVerMetrics(uint16_t v) { fNumOfLongVerMetrics = v; }

    void AddVerticalMetrics(int32_t TopSideBearing, int32_t AdvanceHeight);
    void Clear() { VmtxMetricsList.clear(); }
    int Count() const { return static_cast<int>(VmtxMetricsList.size()); }
    uint16_t GetVerticalMetricsHeight(int Index) const;
    int16_t GetVerticalMetricsTopSide(int Index) const;
    void SetVerticalMetricsHeight(int Index, int32_t Value);
    void SetVerticalMetricsTopSide(int Index, int32_t Value);
    uint16_t CalculatedNumberOfVMetrics() const;
    void UpdateNumberOfVMetrics() { fNumOfLongVerMetrics = CalculatedNumberOfVMetrics(); }

    std::vector<TVmtxMetrics> VmtxMetricsList;

protected:
    // Raises FontException "vmtx numOfLongVerMetrics is zero while numGlyphs>0 !!".
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    TVmtxMetrics& Entry(int Index, const char* aName);
    const TVmtxMetrics& Entry(int Index, const char* aName) const;

    uint16_t fNumOfLongVerMetrics = 0;
    uint16_t fNumGlyphs = 0;
};

class TTableVhea : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'vhea'.
    explicit TTableVhea(const TTag& aTableTag = TTag("vhea"));

    void SaveToStream(TStream& aStream) const override;

    template <class TVariationMetricsT>
    void MetricsExport(const TVariationMetricsT& aVariationMetrics, const TCalculatedProperties& aCalculatedProperties)
    {
        VertTypoAscender = static_cast<int16_t>(aVariationMetrics.f_vasc);
        VertTypoDescender = static_cast<int16_t>(aVariationMetrics.f_vdsc);
        VertTypoLineGap = static_cast<int16_t>(aVariationMetrics.f_vlgp);
        advanceHeightMax = static_cast<uint16_t>(ClampUInt16(aCalculatedProperties.AdvanceHeightMax));
        minTopSideBearing = static_cast<int16_t>(ClampInt16(aCalculatedProperties.MinTopSideBearing));
        minBottomSideBearing = static_cast<int16_t>(ClampInt16(aCalculatedProperties.MinBottomSideBearing));
        yMaxExtent = static_cast<int16_t>(ClampInt16(aCalculatedProperties.MaxYExtent));
        CaretSlopeRise = static_cast<int16_t>(aVariationMetrics.f_vcrs);
        CaretSlopeRun = static_cast<int16_t>(aVariationMetrics.f_vcrn);
        CaretOffset = static_cast<int16_t>(aVariationMetrics.f_vcof);
    }
    template <class TVariationMetricsT>
    void VariationMetricsImport(TVariationMetricsT& aMetrics) const
    {
        aMetrics.f_vasc = VertTypoAscender;
        aMetrics.f_vdsc = VertTypoDescender;
        aMetrics.f_vlgp = VertTypoLineGap;
        aMetrics.f_vcrs = CaretSlopeRise;
        aMetrics.f_vcrn = CaretSlopeRun;
        aMetrics.f_vcof = CaretOffset;
    }

    const TFixedRec& TableVersionNumber() const { return FTableVersionNumber; }
    void SetTableVersionNumber(const TFixedRec& v) { FTableVersionNumber = v; }
    int16_t Reserved1() const { return FReserved1; }
    int16_t Reserved2() const { return FReserved2; }
    int16_t Reserved3() const { return FReserved3; }
    int16_t Reserved4() const { return FReserved4; }
    int16_t MetricDataFormat() const { return FMetricDataFormat; }

    static constexpr int kSize = 36;

    int16_t CaretSlopeRise = 1;
    int16_t CaretSlopeRun = 0;
    int16_t CaretOffset = 0;
    int16_t VertTypoAscender = 1854;
    int16_t VertTypoDescender = -434;
    int16_t VertTypoLineGap = 67;
    uint16_t advanceHeightMax = 0;
    int16_t minTopSideBearing = 0;
    int16_t minBottomSideBearing = 0;
    int16_t yMaxExtent = 0;
    uint16_t NumOfLongVerMetrics = 0;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    template <class Self, class IO>
    static void Layout(Self& t, IO& io);

    TFixedRec FTableVersionNumber = TFixedRec::FromRaw(0x00011000);
    int16_t FReserved1 = 0;
    int16_t FReserved2 = 0;
    int16_t FReserved3 = 0;
    int16_t FReserved4 = 0;
    int16_t FMetricDataFormat = 0;
};

} // namespace vellumite
