/*
 * Fills a table with a single font entry built from a record of font values. Convert clears the
 * table first and hands the glyph source to the entry unread, so the source has to stay alive
 * until the table is written.
 */
#include "tables/cff_truetype_conversion.h"

#include "tables/table_cff.h"

namespace vellumite {

TTrueTypeToCFFConverter::TTrueTypeToCFFConverter(const TCFFConversionValues& aValues, TCFFGlyphSource* aGlyphs,
                                                 TTableCFF& aCFFTable)
    : fValues(aValues), fGlyphs(aGlyphs), fCFFTable(aCFFTable)
{
}

void TTrueTypeToCFFConverter::Convert()
{
    fCFFTable.Clear();
    TCFFFont& font = fCFFTable.CFFFont();
    font.SetUnitsPerEm(fValues.UnitsPerEm);
    TCFFFontEntry& entry = *font.AddEntry();
    entry.SetGlyphSource(fGlyphs);

    // Names.
    entry.SetName(fValues.PostScriptName);
    entry.SetCopyright(fValues.Copyright);
    entry.SetFullFontName(fValues.FullFontName.left(MaxFullFontNameLength));
    entry.SetFamilyName(fValues.FamilyName);

    // Version.
    entry.SetVersion(fValues.FontRevision.ToFontVersionString());

    // Charset, glyph 0 included (the charset writer leaves it out).
    for (const QString& name : fValues.GlyphNames) entry.CharSet().Add(name);

    // Metrics.
    entry.SetDefaultWidthX(DefaultWidthX);
    entry.SetNominalWidthX(fValues.AvgCharWidth);
    entry.SetWeight(fValues.SubfamilyName);
    entry.SetForceBold(fValues.WeightClass >= 600 || (fValues.FsSelection & 0x20) != 0);
    // The position moves down by half the thickness: offset -75 with size 50 gives -100. Integer
    // division drops the half of an odd size.
    entry.SetUnderlinePosition(fValues.UnderlineOffset - fValues.UnderlineSize / 2);
    entry.SetUnderlineThickness(fValues.UnderlineSize);
    entry.SetFontBBox(DoubleRectToRect(fValues.BoundingBox));
    TCM matrix;
    SetIdentityMatrix(matrix);
    // 1000 units give a scale of 0.001. Zero or negative units leave the identity matrix, which
    // avoids a division by zero.
    if (fValues.UnitsPerEm > 0) MatrixScale(matrix, 1.0 / fValues.UnitsPerEm, 1.0 / fValues.UnitsPerEm);
    entry.Matrix2 = matrix;
}

} // namespace vellumite
