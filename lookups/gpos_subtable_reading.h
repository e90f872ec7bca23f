#pragma once
// The bytes of one layout subtable as its reader sees them: the font stream the layout
// reader hands over holds the whole table; the subtable starts at a given position and
// every offset inside it counts from there. Reads are bounded by the stream's end (a
// short read raises EReadError), and the work a subtable may cause (glyphs covered,
// items and anchors made) is spent from the budget of the table's read context.

#include <cstdint>

#include "fontdata/byte_cursor.h"
#include "fontdata/table_read_context.h"
#include "fontdata/work_budget.h"
#include "layout/feature_set_objects.h"
#include "lookups/coverage_table.h"
#include "platform/streams.h"

namespace vellumite {

class TOpenTypeFeatureSet;

// Notes on aSet (NoteUnheld) the device tables of the value record of aFormat at aRecord
// (which moves past it) that the model cannot hold: hinting deltas (DeltaFormat 1 to 3),
// and VariationIndex tables in a font without axes. Device offsets count from aParent;
// raises as the cursor does where a table lies outside it.
void NoteUnheldDevices(TOpenTypeFeatureSet& aSet, TByteCursor& aRecord, TByteCursor aParent, uint16_t aFormat);

class TGPOSSubtableBytes {
public:
    // aStart: the subtable's first byte in aStream (the format word).
    TGPOSSubtableBytes(TOpenTypeFeatureFontStream& aStream, int64_t aStart);

    // From the subtable's start to the end of the stream; reading moves it.
    TByteCursor& Table() { return fTable; }
    // The same bytes, for offsets that count from the subtable's start.
    TByteCursor Whole() const { return fWhole; }
    // The cursor at aOffset from the subtable's start (EReadError outside the bytes).
    TByteCursor At(int64_t aOffset) const;
    TWorkBudget& Budget() { return fContext->Budget(); }
    // The Coverage table at aOffset from the subtable's start.
    void LoadCoverage(int64_t aOffset, TOpenTypeCoverageTable& aCoverage);
    // Raises EOTLFTableReaderException: the subtable asks for more work than its bytes
    // can justify.
    [[noreturn]] static void RaiseBudget();

private:
    TPartReadContext fContext;
    TByteCursor fWhole;
    TByteCursor fTable;
};

} // namespace vellumite
