#include "lookups/gpos_subtable_reading.h"

#include "platform/read_error.h"

namespace vellumite {

namespace {

TByteCursor SubtableCursor(TCustomMemoryStream& aStream, int64_t aStart)
{
    const uint8_t* begin = aStream.Memory();
    const int64_t size = aStream.Size();
    TByteCursor whole(begin, begin + size);
    return whole.From(aStart);
}

} // namespace

TGPOSSubtableBytes::TGPOSSubtableBytes(TCustomMemoryStream& aStream, int64_t aStart)
    : fWhole(SubtableCursor(aStream, aStart)), fTable(fWhole),
      fBudget(TWorkBudget::ForBytes(int64_t(1) << 16, 64, fWhole.Size()))
{
}

TByteCursor TGPOSSubtableBytes::At(int64_t aOffset) const
{
    TByteCursor c = fWhole;
    c.SeekTo(aOffset);
    return c;
}

void TGPOSSubtableBytes::LoadCoverage(int64_t aOffset, TOpenTypeCoverageTable& aCoverage)
{
    TByteCursor c = At(aOffset);
    aCoverage.LoadFromCursor(c, fBudget);
}

void TGPOSSubtableBytes::RaiseBudget()
{
    throw EOTLFTableReaderException(QStringLiteral("Layout subtable asks for more work than its size allows"));
}

} // namespace vellumite
