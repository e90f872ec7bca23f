#pragma once
// Layered colour glyphs ('COLR'): which glyphs, in which order and with which palette
// entry, draw a colour glyph. Version 0 is read and written; a version 1 table (paint
// graphs) reads as no records and keeps its bytes, which it writes back as they came.
#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/table_base.h"

namespace vellumite {

class TColrBaseGlyph {
public:
    virtual ~TColrBaseGlyph() = default;
    int32_t GlyphIndex = 0;
    int32_t FirstLayerIndex = 0;
    int32_t NumLayers = 0;
};

class TColrGlyphLayer {
public:
    virtual ~TColrGlyphLayer() = default;
    int32_t GlyphIndex = 0;
    int32_t PaletteIndex = 0;
};

class TTableCOLR : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'COLR'.
    explicit TTableCOLR(const TTag& aTableTag = TTag("COLR"));

    void Clear();
    // Version 0 from the records; a table of version 1 writes the bytes it was read from.
    // Raises FontException
    // "The COLR table cannot hold %d records" for more than 65535 of either kind,
    // before its first byte.
    void SaveToStream(TStream& aStream) const override;
    bool IsEmpty() const override { return BaseGlyphs.empty() && fPaintGraphs.isEmpty(); }
    uint16_t Version() const { return FVersion; }

    // Appends a base glyph record and answers it.
    TColrBaseGlyph& AddBaseGlyph(int32_t aGlyphIndex, int32_t aFirstLayerIndex, int32_t aNumLayers);
    TColrGlyphLayer& AddGlyphLayer(int32_t aGlyphIndex, int32_t aPaletteIndex);

    std::vector<std::unique_ptr<TColrBaseGlyph>> BaseGlyphs;
    std::vector<std::unique_ptr<TColrGlyphLayer>> GlyphLayers;

protected:
    // Raises FontException "Unknown COLR table version (%d)" for version 2 and above,
    // and the short-table error when a record array lies outside the table.
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    uint16_t FVersion = 0;
    // The whole table of version 1, as read.
    QByteArray fPaintGraphs;
};

} // namespace vellumite
