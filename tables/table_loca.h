#pragma once
// The glyph data offsets ('loca') and the maximum profile ('maxp').
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/font_global_metrics.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TTableLoca : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'loca'.
    explicit TTableLoca(const TTag& aTableTag = TTag("loca"));

    // Writes NumGlyphs + 1 offsets in indexToLocFormat. Raises FontException "Can't
    // save loca table to stream when numglyphs is zero!", "Wrong indexToLocFormat
    // value %d", or "The loca table holds %d offsets, %d needed" before its first byte.
    void SaveToStream(TStream& aStream) const override;

    void AddOffset(uint32_t aOffset);
    const TIndexToLocation* Get(int aIndex) const { return &IndexToLocationList.at(static_cast<size_t>(aIndex)); }
    const TIndexToLocation* Items(int aIndex) const { return Get(aIndex); }
    int Count() const { return static_cast<int>(IndexToLocationList.size()); }
    void Clear() { IndexToLocationList.clear(); }
    // Short offsets (0) when every offset is even and the largest is below 0x20000,
    // else long ones (1).
    void UpdateIndexToLocFormat();

    // The entries themselves, not one heap object each.
    std::vector<TIndexToLocation> IndexToLocationList;
    // Set from head before loading.
    int16_t indexToLocFormat = 0;
    // Set before loading (from the table's length) and before saving.
    uint16_t NumGlyphs = 0;

protected:
    // Raises FontException "Wrong indexToLocFormat value %d" for a format other than 0 and 1.
    void LoadFromWindow(TTableWindow& aTable) override;
};

class TTableMaxp : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'maxp'.
    explicit TTableMaxp(const TTag& aTableTag = TTag("maxp"));

    // 6 bytes for version 0.5, 32 for 1.0; another version raises FontException
    // "Unknown maxp table version (%d,%d)" before its first byte.
    void SaveToStream(TStream& aStream) const override;

    void ExportData(const TGlobalMetrics& aGlobalMetrics, const TCalculatedProperties& aCalculatedProperties,
                    int32_t aGlyphCount, bool aAsCFF, bool aIncludeHinting);
    void GlobalMetricsImport(TGlobalMetrics& aGlobalMetrics) const;
    using TFontTable::Assign;
    void Assign(const TTableMaxp& aTable);

    const TFixedRec& Version() const { return fVersion; }
    void SetVersion(const TFixedRec& v) { fVersion = v; }
    uint16_t NumGlyphs() const { return fNumGlyphs; }
    void SetNumGlyphs(uint16_t v) { fNumGlyphs = v; }

    static constexpr uint32_t kVersion05 = 0x00005000;
    static constexpr uint32_t kVersion10 = 0x00010000;

    uint16_t maxPoints = 0;
    uint16_t maxContours = 0;
    uint16_t maxCompositePoints = 0;
    uint16_t maxCompositeContours = 0;
    uint16_t maxZones = 0;
    uint16_t maxTwilightPoints = 0;
    uint16_t maxStorage = 0;
    uint16_t maxFunctionDefs = 0;
    uint16_t maxInstructionDefs = 0;
    uint16_t maxStackElements = 0;
    uint16_t maxSizeOfInstructions = 0;
    uint16_t maxComponentElements = 0;
    uint16_t maxComponentDepth = 0;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    template <class Self, class IO>
    static void Maxima(Self& t, IO& io);

    TFixedRec fVersion = TFixedRec::FromRaw(kVersion10);
    uint16_t fNumGlyphs = 0;
};

} // namespace vellumite
