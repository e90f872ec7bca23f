#pragma once
// The ligature caret list of GDEF (LigCaretList), kept in the layout model's anchor store
// as base-side anchors of the anchor class named "caret": one component index per caret,
// the caret position in x.
//
// Writing covers, in glyph order, every glyph with a caret anchor set (none: an empty
// list, when the model holds the class, as a font's empty list reads); each LigGlyph has
// one CaretValue per entry of the set's default-master anchors: format 1 with x, format 2
// with the contour point of a caret that has one, or in a
// variable font whose x moves, format 3 with a VariationIndex table (its row goes into
// the font's item variation store, which GDEF carries); a NULL entry gives format 1 at 0.
// Equal LigGlyph tables and equal carets are stored once.
//
// Reading takes CaretValue formats 1, 2 (the contour point, at x 0) and 3;
// in a variable font a format-3 caret's VariationIndex gives the masters of its regions
// their own x. Bytes that are not there raise EReadError; glyph ids beyond the font are
// passed over; a LigGlyphCount that differs from the coverage reads what both name.

#include <QByteArray>

#include "fontdata/byte_cursor.h"
#include "fontdata/work_budget.h"

namespace vellumite {

class TOpenTypeFeatureSet;

// The LigCaretList table, its offsets from its own start; no bytes when the model has no
// class "caret".
QByteArray WriteLigatureCaretList(TOpenTypeFeatureSet& aSet);
// The LigCaretList at aList's position into the anchor store.
void ReadLigatureCaretList(TByteCursor aList, TOpenTypeFeatureSet& aSet, TWorkBudget& aBudget);

} // namespace vellumite
