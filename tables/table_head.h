/*
 * Holds a font's two fixed-size headers: the font-wide values and the horizontal line metrics.
 * Each is filled from a table's bytes by LoadFromWindow or from the design's metrics by
 * MetricsExport, and SaveToStream writes it out. The import methods carry values the other way,
 * from a loaded table back into the metrics. NumberOfHMetrics ties the horizontal header to the
 * hmtx table, which cannot be split into its two parts without that count.
 */
#pragma once
// The font header ('head') and the horizontal header ('hhea').
#include <cstdint>

#include "fontdata/font_data_types.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TTableHead : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than
    // 'head'. Created and Modified take the clock's time now.
    explicit TTableHead(const TTag& aTableTag = TTag("head"));

    // Always written as version 1.0 with the magic number, direction hint 2 and glyph
    // data format 0, whatever was read.
    void SaveToStream(TStream& aStream) const override;

    // aVarInstance: the default instance (its fSelection holds the OS/2 fsSelection bits).
    template <class TVarInstanceT>
    void MetricsExport(const TGlobalMetrics& aGlobalMetrics, const TVarInstanceT& aVarInstance,
                       const TCalculatedProperties& aCalculatedProperties)
    {
        // Only this conversion needs the caller's type, so the template stays thin and the work
        // sits in one ordinary method. Any type with an fSelection field will do.
        ExportMetrics(aGlobalMetrics, static_cast<uint32_t>(aVarInstance.fSelection), aCalculatedProperties);
    }
    void GlobalMetricsImport(TGlobalMetrics& aGlobalMetrics) const;

    // macStyle bits of OS/2 fsSelection bits: bold, italic, underline, outline.
    static uint16_t MacStyleFromSelection(uint32_t aSelection);

    const TFixedRec& FontRevision() const { return fFontRevision; }
    void SetFontRevision(const TFixedRec& v) { fFontRevision = v; }
    uint32_t CheckSumAdjustment() const { return fCheckSumAdjustment; }
    // The format derives this value from the checksum of the whole font, so it has to be set after
    // the other tables have their final bytes.
    void SetCheckSumAdjustment(uint32_t v) { fCheckSumAdjustment = v; }
    uint16_t Flags() const { return fFlags; }
    void SetFlags(uint16_t v) { fFlags = v; }
    uint16_t UnitsPerEm() const { return fUnitsPerEm; }
    void SetUnitsPerEm(uint16_t v) { fUnitsPerEm = v; }
    // These four have no setter because saving writes fixed values for them; the getters serve to
    // inspect what was loaded.
    const TFixedRec& Version() const { return fVersion; }
    uint32_t MagicNumber() const { return fMagicNumber; }
    int16_t FontDirectionHint() const { return fFontDirectionHint; }
    int16_t GlyphDataFormat() const { return fGlyphDataFormat; }

    static constexpr uint32_t kMagicNumber = 0x5F0F3CF5;
    static constexpr int kSize = 54;

    int16_t xMin = 0;
    int16_t yMin = 0;
    int16_t xMax = 0;
    int16_t yMax = 0;
    int64_t Created = 0;
    int64_t Modified = 0;
    uint16_t MacStyle = 0;
    uint16_t LowestRecPPEM = 7;
    // Tells readers whether the loca table holds short (0) or long (1) offsets, so it must agree
    // with the loca table saved beside it.
    int16_t IndexToLocFormat = 0;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    // Self may be a const or a mutable table, so one field order can serve both writing and
    // reading.
    template <class Self, class IO>
    static void Layout(Self& t, IO& io);
    void SetFixedHeaderValues();
    void ExportMetrics(const TGlobalMetrics& aGlobalMetrics, uint32_t aSelection,
                       const TCalculatedProperties& aCalculatedProperties);

    TFixedRec fVersion;
    TFixedRec fFontRevision;
    uint32_t fCheckSumAdjustment = 0;
    uint32_t fMagicNumber = 0;
    uint16_t fFlags = 3;
    int16_t fGlyphDataFormat = 0;
    int16_t fFontDirectionHint = 0;
    uint16_t fUnitsPerEm = 2048;
};

class TTableHhea : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'hhea'.
    explicit TTableHhea(const TTag& aTableTag = TTag("hhea"));

    void SaveToStream(TStream& aStream) const override;

    // aGlobalMetrics is not read. aVariationMetrics: the default master's metrics
    // (f_hcrs, f_hcrn, f_hcof); aMetricsExtended: its ascender, descender, line gap.
    template <class TVariationMetricsT, class TMetricsExtendedT>
    void MetricsExport(const TGlobalMetrics& aGlobalMetrics, const TVariationMetricsT& aVariationMetrics,
                       const TMetricsExtendedT& aMetricsExtended, const TCalculatedProperties& aCalculatedProperties,
                       int32_t aNumberOfHMetrics)
    {
        fVersion = TFixedRec::FromRaw(0x00010000);
        Ascender = static_cast<int16_t>(aMetricsExtended.fAscender);
        Descender = static_cast<int16_t>(aMetricsExtended.fDescender);
        LineGap = static_cast<int16_t>(aMetricsExtended.fLineGap);
        // The extremes computed over the glyphs go through a clamp before they are narrowed. The
        // advance is an unsigned field and the bearings and extent are signed, hence the two
        // clamps.
        AdvanceWidthMax = static_cast<uint16_t>(ClampUInt16(aCalculatedProperties.AdvanceWidthMax));
        MinLeftSideBearing = static_cast<int16_t>(ClampInt16(aCalculatedProperties.MinLeftSideBearing));
        MinRightSideBearing = static_cast<int16_t>(ClampInt16(aCalculatedProperties.MinRightSideBearing));
        xMaxExtent = static_cast<int16_t>(ClampInt16(aCalculatedProperties.MaxXExtent));
        CaretSlopeRise = static_cast<int16_t>(aVariationMetrics.f_hcrs);
        CaretSlopeRun = static_cast<int16_t>(aVariationMetrics.f_hcrn);
        CaretOffset = static_cast<int16_t>(aVariationMetrics.f_hcof);
        FReserved1 = FReserved2 = FReserved3 = FReserved4 = FMetricDataFormat = 0;
        // Must equal the number of long metrics hmtx writes, which
        // TTableHmtx::CalculatedNumberOfHMetrics gives; otherwise readers split that table at the
        // wrong place.
        NumberOfHMetrics = static_cast<uint16_t>(aNumberOfHMetrics);
    }
    template <class TVariationMetricsT, class TMetricsExtendedT>
    void VariationMetricsImport(TVariationMetricsT& aMetrics, TMetricsExtendedT& aMetricsExtended) const
    {
        // Only the six design values go back; the extremes and the metric count follow from the
        // glyphs and are computed anew for an export.
        aMetricsExtended.fAscender = Ascender;
        aMetricsExtended.fDescender = Descender;
        aMetricsExtended.fLineGap = LineGap;
        aMetrics.f_hcrs = CaretSlopeRise;
        aMetrics.f_hcrn = CaretSlopeRun;
        aMetrics.f_hcof = CaretOffset;
    }

    const TFixedRec& Version() const { return fVersion; }

    // A 4-byte version and sixteen 2-byte fields: 4 + 32 = 36.
    static constexpr int kSize = 36;

    int16_t FReserved1 = 0;
    int16_t FReserved2 = 0;
    int16_t FReserved3 = 0;
    int16_t FReserved4 = 0;
    int16_t FMetricDataFormat = 0;
    int16_t CaretSlopeRise = 1;
    int16_t CaretSlopeRun = 0;
    int16_t CaretOffset = 0;
    // With Descender and LineGap the default line is 1854 + 434 + 67 = 2355 units, about 1.15 em
    // at the default 2048 units per em. Descender is negative because it lies below the baseline.
    int16_t Ascender = 1854;
    int16_t Descender = -434;
    int16_t LineGap = 67;
    uint16_t AdvanceWidthMax = 0;
    int16_t MinLeftSideBearing = 0;
    int16_t MinRightSideBearing = 0;
    int16_t xMaxExtent = 0;
    uint16_t NumberOfHMetrics = 0;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    template <class Self, class IO>
    static void Layout(Self& t, IO& io);

    TFixedRec fVersion = TFixedRec::FromRaw(0x00010000);
};

} // namespace vellumite
