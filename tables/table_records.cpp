/*
 * Supplies the short-table error and builds the reader whose cursor raises it.
 */
#include "tables/table_records.h"

namespace vellumite {

void TTableTooShort::Raise(int64_t aPosition, int64_t aCount, int64_t aSize) const
{
    // Reading 4 bytes at position 6 of an 8-byte table reports 8 bytes, 10 needed.
    RaiseFontExceptionFmt(QStringLiteral("The %s table is too short: %d bytes, %d needed"),
                          {fTableTag.ToQString(), aSize, aPosition + aCount});
}

// Each member uses the one before it, so fReport, fCursor and fIO must stay declared in that
// order.
TTableReader::TTableReader(TTableWindow& aTable, const TTag& aTableTag)
    : fReport(aTableTag), fCursor(aTable.Bytes(), fReport), fIO(fCursor)
{
}

} // namespace vellumite
