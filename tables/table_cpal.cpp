/*
 * Holds colour palettes as two lists: the palettes, each a start index into one shared colour
 * list, and the colours themselves. NumPaletteEntries is a single entry count for all palettes.
 * Loading rebuilds both lists from the table; saving lays them out as header, start indexes and
 * colours, without gaps.
 */
#include "tables/table_cpal.h"

#include "tables/table_records.h"

namespace vellumite {

TTableCPAL::TTableCPAL(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("CPAL"), "TTableCPAL");
}

void TTableCPAL::Clear()
{
    Palettes.clear();
    Colors.clear();
}

TCPALPalette& TTableCPAL::AddPalette(int32_t aFirstColorIndex)
{
    auto palette = std::make_unique<TCPALPalette>();
    palette->FirstColorIndex = aFirstColorIndex;
    Palettes.push_back(std::move(palette));
    return *Palettes.back();
}

TCPALColor& TTableCPAL::AddColor(TAlphaColor aColor)
{
    auto color = std::make_unique<TCPALColor>();
    color->Color = aColor;
    Colors.push_back(std::move(color));
    return *Colors.back();
}

void TTableCPAL::LoadFromWindow(TTableWindow& aTable)
{
    Clear();
    TTableReader reader(aTable, fTableTag);
    FVersion = reader.UInt16();
    if (FVersion >= 2)
        RaiseFontExceptionFmt(QStringLiteral("Unknown CPAL table version (%d)"), {static_cast<int>(FVersion)});
    NumPaletteEntries = reader.UInt16();
    const uint16_t numPalettes = reader.UInt16();
    const uint16_t numColors = reader.UInt16();
    const uint32_t colorsOffset = reader.UInt32();
    // If one of the counts is zero, both lists stay empty and the colour offset is not looked at;
    // NumPaletteEntries keeps the value read.
    if (NumPaletteEntries == 0 || numPalettes == 0 || numColors == 0)
        return;
    // This check runs from the current position, just past the 12 header bytes, the next one from
    // the colour offset. Both come before the first AddPalette, so a short table leaves no
    // half-filled lists.
    reader.Need(2 * static_cast<int64_t>(numPalettes));
    reader.Need(colorsOffset, 4 * static_cast<int64_t>(numColors));
    for (int i = 0; i < numPalettes; ++i)
        AddPalette(reader.UInt16());
    reader.SetPosition(colorsOffset);
    for (int i = 0; i < numColors; ++i) {
        // Blue, green, red, alpha: the value's bytes from the lowest up.
        const uint32_t blue = reader.UInt8();
        // The bytes are widened to uint32_t because shifting an alpha of 128 or more left by 24
        // would not fit a signed int.
        const uint32_t green = reader.UInt8();
        const uint32_t red = reader.UInt8();
        const uint32_t alpha = reader.UInt8();
        AddColor((alpha << 24) | (red << 16) | (green << 8) | blue);
    }
}

void TTableCPAL::SaveToStream(TStream& aStream) const
{
    if (FVersion != 0)
        return;
    for (size_t count : {Palettes.size(), Colors.size()})
        if (count > 0xFFFF)
            RaiseFontExceptionFmt(QStringLiteral("The CPAL table cannot hold %d records"), {count});
    TTableWriter writer(aStream);
    const uint16_t numPalettes = static_cast<uint16_t>(Palettes.size());
    writer(static_cast<uint16_t>(0));
    writer(NumPaletteEntries);
    writer(numPalettes);
    writer(static_cast<uint16_t>(Colors.size()));
    // The colours start right after the palette indexes: 3 palettes give 12 + 6 = 18.
    writer(static_cast<uint32_t>(12 + 2 * numPalettes));
    for (const auto& palette : Palettes)
        writer(static_cast<uint16_t>(palette->FirstColorIndex));
    // Shifting from the lowest byte up mirrors the load: 0xFF102030 is written as 30 20 10 FF,
    // which is blue, green, red, alpha.
    for (const auto& color : Colors)
        for (int shift : {0, 8, 16, 24})
            writer(static_cast<uint8_t>(color->Color >> shift));
}

} // namespace vellumite
