/*
 * Holds the OS/2 table as plain fields that start with the values of a new font. ExportData fills
 * them from the default master, the default instance and the global metrics, and three import
 * methods carry them back to the same three places. The master and instance types are template
 * parameters, so those methods live in the header and need only the member names they touch.
 * Loading and saving go through the private Layout, which alone fixes the order in the file.
 */
#pragma once
// The OS/2 and Windows metrics table ('OS/2'), versions 0 to 5.
#include <cstdint>

#include "fontdata/font_data_types.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/general_font_info.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TTableOS_2 : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'OS/2'.
    explicit TTableOS_2(const TTag& aTableTag = TTag("OS/2"));

    // Writes the parts the held version calls for: 78 bytes for version 0, 86 for 1,
    // 96 for 2 to 4, 100 for 5 and later.
    void SaveToStream(TStream& aStream) const override;
    // The size the held version is written with.
    static int SizeOfVersion(uint16_t aVersion);

    // aVariationMetrics: the default master's metrics; aVarInstance: the default instance
    // (fWeightClass, fWidthClass, fFamilyClass, fPanose, fSelection).
    template <class TVariationMetricsT, class TVarInstanceT>
    void ExportData(const TGlobalMetrics& aGlobalMetrics, const TVariationMetricsT& aVariationMetrics,
                    const TVarInstanceT& aVarInstance, const TCalculatedProperties& aCalculatedProperties,
                    bool aIsSymbol)
    {
        // The casts keep 16 bits and, should a source be floating-point, drop the fraction: -430.7
        // becomes -430. Values are expected to be in range already.
        usWeightClass = static_cast<uint16_t>(aVarInstance.fWeightClass);
        usWidthClass = static_cast<uint16_t>(aVarInstance.fWidthClass);
        sFamilyClass = static_cast<int16_t>(aVarInstance.fFamilyClass);
        panose = aVarInstance.fPanose;
        ySubscriptXSize = static_cast<int16_t>(aVariationMetrics.f_sbxs);
        ySubscriptYSize = static_cast<int16_t>(aVariationMetrics.f_sbys);
        ySubscriptXOffset = static_cast<int16_t>(aVariationMetrics.f_sbxo);
        ySubscriptYOffset = static_cast<int16_t>(aVariationMetrics.f_sbyo);
        ySuperscriptXSize = static_cast<int16_t>(aVariationMetrics.f_spxs);
        ySuperscriptYSize = static_cast<int16_t>(aVariationMetrics.f_spys);
        ySuperscriptXOffset = static_cast<int16_t>(aVariationMetrics.f_spxo);
        ySuperscriptYOffset = static_cast<int16_t>(aVariationMetrics.f_spyo);
        yStrikeoutSize = static_cast<int16_t>(aVariationMetrics.f_strs);
        yStrikeoutPosition = static_cast<int16_t>(aVariationMetrics.f_stro);
        sTypoAscender = static_cast<int16_t>(aVariationMetrics.f_hasc);
        sTypoDescender = static_cast<int16_t>(aVariationMetrics.f_hdsc);
        sTypoLineGap = static_cast<int16_t>(aVariationMetrics.f_hlgp);
        usWinAscent = static_cast<int16_t>(aVariationMetrics.f_hcla);
        // No sign change here: the master's value is negative below the baseline like the field,
        // so -434 stays -434 and only the writer turns it into 434.
        usWinDescent = static_cast<int16_t>(aVariationMetrics.f_hcld);
        sxHeight = static_cast<int16_t>(aVariationMetrics.f_xhgt);
        sCapHeight = static_cast<int16_t>(aVariationMetrics.f_cpht);
        // The rest depends on neither template type and so stays in the source file. Only the
        // selection needs passing on, as its bit 7 is still to be settled there.
        ExportGlobalData(aGlobalMetrics, static_cast<uint32_t>(aVarInstance.fSelection), aCalculatedProperties,
                         aIsSymbol);
    }
    void GlobalMetricsImport(TGlobalMetrics& aGlobalMetrics) const;
    template <class TVariationMetricsT>
    void VariationMetricsImport(TVariationMetricsT& aMetrics) const
    {
        // Mirrors the assignments in ExportData, so a metric added to one belongs in the other.
        // The values are widened or converted by the target's own type.
        aMetrics.f_hasc = sTypoAscender;
        aMetrics.f_hdsc = sTypoDescender;
        aMetrics.f_hlgp = sTypoLineGap;
        aMetrics.f_hcla = usWinAscent;
        // Handed over negative, as it is held.
        aMetrics.f_hcld = usWinDescent;
        aMetrics.f_xhgt = sxHeight;
        aMetrics.f_cpht = sCapHeight;
        aMetrics.f_sbxs = ySubscriptXSize;
        aMetrics.f_sbys = ySubscriptYSize;
        aMetrics.f_sbxo = ySubscriptXOffset;
        aMetrics.f_sbyo = ySubscriptYOffset;
        aMetrics.f_spxs = ySuperscriptXSize;
        aMetrics.f_spys = ySuperscriptYSize;
        aMetrics.f_spxo = ySuperscriptXOffset;
        aMetrics.f_spyo = ySuperscriptYOffset;
        aMetrics.f_strs = yStrikeoutSize;
        aMetrics.f_stro = yStrikeoutPosition;
    }
    // The counterpart of the first lines of ExportData. The selection is passed whole, bit 7
    // included, though a later export takes that bit from the global metrics instead.
    template <class TVarInstanceT>
    void VarInstanceImport(TVarInstanceT& aVarInstance) const
    {
        aVarInstance.fWidthClass = usWidthClass;
        aVarInstance.fWeightClass = usWeightClass;
        aVarInstance.fPanose = panose;
        aVarInstance.fFamilyClass = sFamilyClass;
        aVarInstance.fSelection = fsSelection;
    }
    void AddGeneralFontInfo(TGeneralFontInfoItem& aGeneralFontInfoItem) const;

    // A bit number, not a mask: bit 7 is the value 0x80 in fsSelection.
    static constexpr int kUseTypoMetricsBit = 7;

    // Decides which of the later fields are saved: at 4 the point sizes are left out, and they
    // need 5 or more.
    uint16_t Version = 4;
    int16_t xAvgCharWidth = 0;
    // Also the value that loading puts in place of a weight outside 1 to 1000.
    uint16_t usWeightClass = 400;
    uint16_t usWidthClass = 5;
    uint16_t fsType = 8;
    int16_t ySubscriptXSize = 1434;
    int16_t ySubscriptYSize = 1331;
    int16_t ySubscriptXOffset = 0;
    int16_t ySubscriptYOffset = 283;
    int16_t ySuperscriptXSize = 1434;
    int16_t ySuperscriptYSize = 1331;
    int16_t ySuperscriptXOffset = 0;
    int16_t ySuperscriptYOffset = 977;
    int16_t yStrikeoutSize = 102;
    int16_t yStrikeoutPosition = 530;
    int16_t sFamilyClass = 0;
    TPanose panose;
    uint32_t ulUnicodeRange1 = 3;
    uint32_t ulUnicodeRange2 = 0;
    uint32_t ulUnicodeRange3 = 0;
    uint32_t ulUnicodeRange4 = 0;
    TTag achVendID = TTag("    ");
    // Only bit 6 is set, which AddGeneralFontInfo reports as regular.
    uint16_t fsSelection = 0x40;
    uint16_t usFirstCharIndex = 0;
    uint16_t usLastCharIndex = 0;
    int16_t sTypoAscender = 1491;
    int16_t sTypoDescender = -431;
    int16_t sTypoLineGap = 307;
    uint16_t usLowerPointSize = 0;
    // The lower and upper sizes 0 and 0xFFFF span the whole 16-bit range; loading restores both
    // for tables older than version 5.
    uint16_t usUpperPointSize = 0xFFFF;
    // The order of declaration carries no meaning: Layout writes range 1 before range 2, and the
    // x-height before the cap height.
    uint32_t ulCodePageRange2 = 0;
    uint32_t ulCodePageRange1 = 1;
    int16_t sCapHeight = 0;
    int16_t sxHeight = 0;
    uint16_t usMaxContext = 0;
    uint16_t usDefaultChar = 0;
    uint16_t usBreakChar = 0;
    int16_t usWinAscent = 1854;
    // The descent held as a negative number; the file holds it positive.
    int16_t usWinDescent = -434;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    // A template over the table's constness, so one field list serves the const save and the
    // non-const load.
    template <class Self, class IO>
    static void Layout(Self& t, IO& io);
    // Called at the end of ExportData; it sets the version, so the layout a later save uses is
    // decided here.
    void ExportGlobalData(const TGlobalMetrics& aGlobalMetrics, uint32_t aSelection,
                          const TCalculatedProperties& aCalculatedProperties, bool aIsSymbol);
};

} // namespace vellumite
