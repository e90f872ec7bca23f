/*
 * Reads and writes two tables: the offsets of the glyph data, and the maximum profile with its
 * glyph count and limits. An offset table needs NumGlyphs and indexToLocFormat set before it is
 * loaded; before a save, UpdateIndexToLocFormat picks the entry width from the offsets held. The
 * maximum profile passes its limits through one field list, Maxima, which loading, clearing and
 * saving share. ExportData fills that table from font data, and GlobalMetricsImport hands the
 * hinting limits back.
 */
#include "tables/table_loca.h"

#include <algorithm>

#include "tables/table_records.h"

namespace vellumite {

// ---- loca

TTableLoca::TTableLoca(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("loca"), "TTableLoca");
}

void TTableLoca::AddOffset(uint32_t aOffset)
{
    IndexToLocationList.emplace_back().Offset = aOffset;
}

// An offset of 0x1FFFE still fits the short form, as its half is 0xFFFF; 0x20000 halves to
// 0x10000, and an odd offset would lose its low bit, so either calls for the long form. An empty
// list gives 0.
void TTableLoca::UpdateIndexToLocFormat()
{
    uint32_t largest = 0;
    bool allEven = true;
    for (const auto& entry : IndexToLocationList) {
        largest = std::max(largest, entry.Offset);
        allEven = allEven && (entry.Offset & 1) == 0;
    }
    indexToLocFormat = allEven && largest < 0x20000 ? 0 : 1;
}

static void CheckLocaFormat(int16_t aFormat)
{
    if (aFormat != 0 && aFormat != 1)
        RaiseFontExceptionFmt(QStringLiteral("Wrong indexToLocFormat value %d"), {static_cast<int>(aFormat)});
}

void TTableLoca::LoadFromWindow(TTableWindow& aTable)
{
    Clear();
    // With no glyphs the list stays empty and the format is not looked at.
    if (NumGlyphs == 0)
        return;
    CheckLocaFormat(indexToLocFormat);
    TTableReader reader(aTable, fTableTag);
    // One entry more than there are glyphs, so that the last glyph has an end too. The sum is an
    // int: 65535 glyphs give 65536, not 0.
    const int count = NumGlyphs + 1;
    // Asks for the whole array before reading it: 3 glyphs make 4 entries, 8 bytes in the short
    // form or 16 in the long one.
    reader.Need(0, static_cast<int64_t>(count) * (indexToLocFormat == 0 ? 2 : 4));
    IndexToLocationList.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        AddOffset(indexToLocFormat == 0 ? 2u * reader.UInt16() : reader.UInt32());
}

void TTableLoca::SaveToStream(TStream& aStream) const
{
    if (NumGlyphs == 0)
        RaiseFontException(QStringLiteral("Can't save loca table to stream when numglyphs is zero!"));
    CheckLocaFormat(indexToLocFormat);
    const int count = NumGlyphs + 1;
    // Surplus entries are left out of the file; only a shortfall raises.
    if (Count() < count)
        RaiseFontExceptionFmt(QStringLiteral("The loca table holds %d offsets, %d needed"), {Count(), count});
    TTableWriter writer(aStream);
    for (int i = 0; i < count; ++i) {
        const uint32_t offset = IndexToLocationList[static_cast<size_t>(i)].Offset;
        // The halving relies on the rule in UpdateIndexToLocFormat, so call that after the last
        // change to the offsets.
        if (indexToLocFormat == 0)
            writer(static_cast<uint16_t>(offset >> 1));
        else
            writer(offset);
    }
}

// ---- maxp

TTableMaxp::TTableMaxp(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("maxp"), "TTableMaxp");
}

// Self is the table, const when saving, and io is applied to each field in file order. The
// thirteen 16-bit fields take 26 bytes, after 6 for the version and glyph count.
template <class Self, class IO>
void TTableMaxp::Maxima(Self& t, IO& io)
{
    io(t.maxPoints);
    io(t.maxContours);
    io(t.maxCompositePoints);
    io(t.maxCompositeContours);
    io(t.maxZones);
    io(t.maxTwilightPoints);
    io(t.maxStorage);
    io(t.maxFunctionDefs);
    io(t.maxInstructionDefs);
    io(t.maxStackElements);
    io(t.maxSizeOfInstructions);
    io(t.maxComponentElements);
    io(t.maxComponentDepth);
}

void TTableMaxp::LoadFromWindow(TTableWindow& aTable)
{
    TTableReader reader(aTable, fTableTag);
    reader(fVersion);
    reader(fNumGlyphs);
    if (fVersion.Major == 0) {
        // Version 0.5 carries no limits, so values from an earlier load are cleared. The lambda
        // needs a name because Maxima takes io by non-const reference.
        auto zero = [](uint16_t& v) { v = 0; };
        Maxima(*this, zero);
    } else if (fVersion.Major == 1) {
        Maxima(*this, reader);
    }
    // From here on the table counts as 1.0, so a 6-byte table that was read is saved with 32
    // bytes.
    fVersion = TFixedRec::FromRaw(kVersion10);
}

void TTableMaxp::SaveToStream(TStream& aStream) const
{
    const uint32_t version = fVersion.Raw();
    if (version != kVersion05 && version != kVersion10)
        RaiseFontExceptionFmt(QStringLiteral("Unknown maxp table version (%d,%d)"),
                              {static_cast<int>(fVersion.Major), static_cast<int>(fVersion.Minor)});
    TTableWriter writer(aStream);
    writer(fVersion);
    writer(fNumGlyphs);
    if (version == kVersion10)
        Maxima(*this, writer);
}

void TTableMaxp::ExportData(const TGlobalMetrics& aGlobalMetrics, const TCalculatedProperties& aCalculatedProperties,
                            int32_t aGlyphCount, bool aAsCFF, bool aIncludeHinting)
{
    fVersion = TFixedRec::FromRaw(aAsCFF ? kVersion05 : kVersion10);
    // The cast keeps the low 16 bits, so the caller must pass at most 65535 glyphs.
    fNumGlyphs = static_cast<uint16_t>(aGlyphCount);
    maxPoints = static_cast<uint16_t>(aCalculatedProperties.MaxPoints);
    maxContours = static_cast<uint16_t>(aCalculatedProperties.MaxContours);
    maxCompositePoints = static_cast<uint16_t>(aCalculatedProperties.MaxCompositePoints);
    maxCompositeContours = static_cast<uint16_t>(aCalculatedProperties.MaxCompositeContours);
    if (aIncludeHinting) {
        maxZones = static_cast<uint16_t>(aGlobalMetrics.fMaxZones);
        maxTwilightPoints = static_cast<uint16_t>(aGlobalMetrics.fMaxTwilightPoints);
        maxStorage = static_cast<uint16_t>(aGlobalMetrics.fMaxStorage);
        maxFunctionDefs = static_cast<uint16_t>(aGlobalMetrics.fMaxFunctionDefs);
        maxInstructionDefs = static_cast<uint16_t>(aGlobalMetrics.fMaxInstructionDefs);
        maxStackElements = static_cast<uint16_t>(aGlobalMetrics.fMaxStackElements);
        maxSizeOfInstructions = static_cast<uint16_t>(aCalculatedProperties.MaxSizeOfInstructions);
    } else {
        maxZones = 1;
        maxTwilightPoints = maxStorage = maxFunctionDefs = maxInstructionDefs = maxStackElements = 0;
        maxSizeOfInstructions = 0;
    }
    // A table read as version 0.5 has 0 zones; passed through GlobalMetricsImport and back to
    // ExportData, that 0 becomes 1 here.
    if (maxZones != 1 && maxZones != 2)
        maxZones = 1;
    maxComponentElements = static_cast<uint16_t>(aCalculatedProperties.MaxComponentElements);
    maxComponentDepth = static_cast<uint16_t>(aCalculatedProperties.MaxComponentDepth);
}

void TTableMaxp::GlobalMetricsImport(TGlobalMetrics& aGlobalMetrics) const
{
    aGlobalMetrics.fMaxZones = maxZones;
    aGlobalMetrics.fMaxTwilightPoints = maxTwilightPoints;
    aGlobalMetrics.fMaxStorage = maxStorage;
    aGlobalMetrics.fMaxFunctionDefs = maxFunctionDefs;
    aGlobalMetrics.fMaxInstructionDefs = maxInstructionDefs;
    aGlobalMetrics.fMaxStackElements = maxStackElements;
    aGlobalMetrics.fMaxSizeOfInstructions = maxSizeOfInstructions;
}

// Copies field by field, so a field added to the class must be added here as well as to Maxima.
void TTableMaxp::Assign(const TTableMaxp& aTable)
{
    fVersion = aTable.fVersion;
    fNumGlyphs = aTable.fNumGlyphs;
    maxPoints = aTable.maxPoints;
    maxContours = aTable.maxContours;
    maxCompositePoints = aTable.maxCompositePoints;
    maxCompositeContours = aTable.maxCompositeContours;
    maxZones = aTable.maxZones;
    maxTwilightPoints = aTable.maxTwilightPoints;
    maxStorage = aTable.maxStorage;
    maxFunctionDefs = aTable.maxFunctionDefs;
    maxInstructionDefs = aTable.maxInstructionDefs;
    maxStackElements = aTable.maxStackElements;
    maxSizeOfInstructions = aTable.maxSizeOfInstructions;
    maxComponentElements = aTable.maxComponentElements;
    maxComponentDepth = aTable.maxComponentDepth;
}

} // namespace vellumite
