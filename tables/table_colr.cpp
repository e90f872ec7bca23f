/*
 * Keeps layered colour glyphs as two flat lists: base glyph records, each naming a run of layers
 * by first index and count, and the layer records those runs point into. Loading clears the object
 * and then branches on the version: version 0 fills the lists, version 1 keeps raw bytes. Saving
 * branches on the same FVersion, so the version last read decides whether the lists or the bytes
 * are written.
 */
#include "tables/table_colr.h"

#include "tables/table_records.h"

namespace vellumite {

TTableCOLR::TTableCOLR(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("COLR"), "TTableCOLR");
}

void TTableCOLR::Clear()
{
    BaseGlyphs.clear();
    GlyphLayers.clear();
    fPaintGraphs.clear();
}

TColrBaseGlyph& TTableCOLR::AddBaseGlyph(int32_t aGlyphIndex, int32_t aFirstLayerIndex, int32_t aNumLayers)
{
    auto record = std::make_unique<TColrBaseGlyph>();
    record->GlyphIndex = aGlyphIndex;
    record->FirstLayerIndex = aFirstLayerIndex;
    record->NumLayers = aNumLayers;
    BaseGlyphs.push_back(std::move(record));
    // The record lives on the heap, so this reference stays good while the vector grows; it ends
    // with the record, for instance in Clear.
    return *BaseGlyphs.back();
}

TColrGlyphLayer& TTableCOLR::AddGlyphLayer(int32_t aGlyphIndex, int32_t aPaletteIndex)
{
    auto record = std::make_unique<TColrGlyphLayer>();
    record->GlyphIndex = aGlyphIndex;
    record->PaletteIndex = aPaletteIndex;
    GlyphLayers.push_back(std::move(record));
    return *GlyphLayers.back();
}

void TTableCOLR::LoadFromWindow(TTableWindow& aTable)
{
    Clear();
    TTableReader reader(aTable, fTableTag);
    FVersion = reader.UInt16();
    if (FVersion == 1) {
        // The version field is part of the kept bytes, so saving copies them without writing a
        // header first.
        fPaintGraphs = aTable.Bytes();
        return;
    }
    if (FVersion >= 2)
        RaiseFontExceptionFmt(QStringLiteral("Unknown COLR table version (%d)"), {static_cast<int>(FVersion)});
    const uint16_t numBaseGlyphs = reader.UInt16();
    const uint32_t baseGlyphsOffset = reader.UInt32();
    const uint32_t layersOffset = reader.UInt32();
    const uint16_t numLayers = reader.UInt16();
    // Both arrays are checked before the first record is added, so a short table raises with the
    // lists still empty. The offset of an empty array is neither checked nor used.
    if (numBaseGlyphs > 0)
        reader.Need(baseGlyphsOffset, 6 * static_cast<int64_t>(numBaseGlyphs));
    if (numLayers > 0)
        reader.Need(layersOffset, 4 * static_cast<int64_t>(numLayers));
    if (numBaseGlyphs > 0) {
        reader.SetPosition(baseGlyphsOffset);
        for (int i = 0; i < numBaseGlyphs; ++i) {
            // The fields are read in separate statements because C++ does not fix the order in
            // which call arguments are evaluated; just the last one can be read inside the call.
            const uint16_t glyph = reader.UInt16();
            const uint16_t first = reader.UInt16();
            AddBaseGlyph(glyph, first, reader.UInt16());
        }
    }
    if (numLayers > 0) {
        reader.SetPosition(layersOffset);
        for (int i = 0; i < numLayers; ++i) {
            const uint16_t glyph = reader.UInt16();
            AddGlyphLayer(glyph, reader.UInt16());
        }
    }
}

void TTableCOLR::SaveToStream(TStream& aStream) const
{
    if (FVersion != 0) {
        aStream.WriteBuffer(fPaintGraphs.constData(), fPaintGraphs.size());
        return;
    }
    for (size_t count : {BaseGlyphs.size(), GlyphLayers.size()})
        if (count > 0xFFFF)
            RaiseFontExceptionFmt(QStringLiteral("The COLR table cannot hold %d records"), {count});
    TTableWriter writer(aStream);
    const uint16_t numBaseGlyphs = static_cast<uint16_t>(BaseGlyphs.size());
    writer(static_cast<uint16_t>(0));
    writer(numBaseGlyphs);
    writer(static_cast<uint32_t>(14));
    // The layers follow the base glyphs directly: with 3 base glyphs, 14 header bytes and 18
    // record bytes put them at offset 32.
    writer(static_cast<uint32_t>(14 + 6 * numBaseGlyphs));
    writer(static_cast<uint16_t>(GlyphLayers.size()));
    for (const auto& base : BaseGlyphs) {
        writer(static_cast<uint16_t>(base->GlyphIndex));
        writer(static_cast<uint16_t>(base->FirstLayerIndex));
        writer(static_cast<uint16_t>(base->NumLayers));
    }
    for (const auto& layer : GlyphLayers) {
        writer(static_cast<uint16_t>(layer->GlyphIndex));
        writer(static_cast<uint16_t>(layer->PaletteIndex));
    }
}

} // namespace vellumite
