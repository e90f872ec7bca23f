#pragma once
// Fills an empty 'CFF ' table for an export with CFF outlines: one font entry with
// its names, version, charset, widths, underline, box and FontMatrix. The charstrings
// are encoded later, when the table is written, from the glyph source (outlines that
// are already cubic).
//
// The converter takes the values it needs from the font document as one record, so
// that it does not depend on how the document stores them.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"

namespace vellumite {

class TCFFGlyphSource;
class TTableCFF;

// What the conversion reads of the font document, at the master being exported.
struct TCFFConversionValues {
    QString PostScriptName;   // the default instance's
    QString Copyright;        // the global metrics'
    QString FullFontName;     // the default instance's
    QString FamilyName;       // the default instance's
    QString SubfamilyName;    // the default instance's (Regular, Bold Italic ...)
    TFixedRec FontRevision;   // the global metrics'
    int32_t WeightClass = 400;
    uint16_t FsSelection = 0;
    int32_t UnderlineOffset = 0;  // the master's underline offset (undo)
    int32_t UnderlineSize = 0;    // the master's underline size (unds)
    int32_t UnitsPerEm = 1000;
    int32_t AvgCharWidth = 0;     // of the computed font-wide figures
    TDoubleRect BoundingBox;      // of the computed font-wide figures
    QStringList GlyphNames;       // every glyph's name, in glyph order
};

class TTrueTypeToCFFConverter : public TObjectEx {
public:
    static constexpr int32_t MaxFullFontNameLength = 26;
    static constexpr int32_t DefaultWidthX = 200;

    // aGlyphs (not owned) gives the outlines and advance widths the charstrings are
    // encoded from when the table is written.
    TTrueTypeToCFFConverter(const TCFFConversionValues& aValues, TCFFGlyphSource* aGlyphs, TTableCFF& aCFFTable);
    // Adds the font entry and fills it; once per table.
    void Convert();

private:
    TCFFConversionValues fValues;
    TCFFGlyphSource* fGlyphs;
    TTableCFF& fCFFTable;
};

} // namespace vellumite
