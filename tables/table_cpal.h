#pragma once
// Colour palettes ('CPAL'). Versions 0 and 1 are read (the palette types and labels of
// version 1 are not); version 0 is written.
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/font_data_types.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TCPALPalette {
public:
    virtual ~TCPALPalette() = default;
    int32_t FirstColorIndex = 0;
};

// A colour record: its four bytes in file order (blue, green, red, alpha) are the
// colour's bytes in memory order, alpha in the top byte of the value.
class TCPALColor {
public:
    virtual ~TCPALColor() = default;
    TAlphaColor Color = 0;
};

class TTableCPAL : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'CPAL'.
    explicit TTableCPAL(const TTag& aTableTag = TTag("CPAL"));

    void Clear();
    // Version 0 only; a table read as another version writes nothing. Raises
    // FontException "The CPAL table cannot hold %d records" for more than 65535
    // palettes or colours, before its first byte.
    void SaveToStream(TStream& aStream) const override;
    uint16_t Version() const { return FVersion; }

    TCPALPalette& AddPalette(int32_t aFirstColorIndex);
    TCPALColor& AddColor(TAlphaColor aColor);

    uint16_t NumPaletteEntries = 0;
    std::vector<std::unique_ptr<TCPALPalette>> Palettes;
    std::vector<std::unique_ptr<TCPALColor>> Colors;

protected:
    // Raises FontException "Unknown CPAL table version (%d)" for version 2 and above,
    // and the short-table error when an array lies outside the table.
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    uint16_t FVersion = 0;
};

} // namespace vellumite
