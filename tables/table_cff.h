#pragma once
// The 'CFF ' table: a CFF FontSet (tables/cff_font.h) with the glyph count, glyph names
// and glyph outlines the importer asks for, and the table the CFF converter fills and
// the exporter writes.

#include <QString>

#include <cstdint>
#include <memory>

#include "fontdata/table_base.h"
#include "tables/cff_font.h"

namespace vellumite {

class TCustomGlyphLayer;
class TOutlineElements;

class TTableCFF : public TFontTable {
public:
    explicit TTableCFF(const TTag& aTableTag = TTag("CFF "));
    ~TTableCFF() override;

    TCFFFont& CFFFont() const { return *fCFFFont; }
    TCFFFontEntry* FirstFont() const { return fFirstFont; }
    int32_t UnitsPerEm() const { return fUnitsPerEm; }
    void SetUnitsPerEm(int32_t v) { fUnitsPerEm = v; }

    int32_t GetGlyphCount() const;
    int32_t GlyphCount() const { return GetGlyphCount(); }
    // The empty text without a first font or outside the charset.
    QString GetGlyphName(int32_t aIndex) const;
    QString GlyphName(int32_t aIndex) const { return GetGlyphName(aIndex); }
    // Decodes glyph aIndex into aLayer. A damaged charstring fails that glyph alone:
    // a warning names it, whatever it had added to aLayer is taken out again, and the
    // answer is false.
    bool GetGlyphOutlines(int32_t aIndex, const TStandardCodeToGlyphIndex& aStandardCodeToGlyph,
                          TOutlineElements& aLayer);
    // The same into the outline of a glyph layer; false when the layer has no outline.
    bool GetGlyphOutlines(int32_t aIndex, const TStandardCodeToGlyphIndex& aStandardCodeToGlyph,
                          TCustomGlyphLayer& aLayer);
    void Clear() {}

    void SaveToStream(TStream& aStream) const override;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    std::unique_ptr<TCFFFont> fCFFFont;
    TCFFFontEntry* fFirstFont = nullptr;
    int32_t fUnitsPerEm = 1000;
};

} // namespace vellumite
