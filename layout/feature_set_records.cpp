/*
 * Reads a length-prefixed UTF-16 text and patches a count afterwards: a zero marks the place, its
 * offset is remembered, and the real number overwrites it once known.
 */
#include "layout/feature_set_records.h"

#include "platform/read_error.h"

namespace vellumite {

void ReadRecordText(TStreamHelper& aHelper, QString& aText)
{
    const int32_t length = aHelper.ReadInteger();
    if (length <= 0) return;
    // Taken in 64 bits because doubling a length above 1073741823 would overflow int32.
    if (static_cast<int64_t>(length) * 2 > aHelper.Remaining()) RaiseStreamReadError();
    QString text(length, Qt::Uninitialized);
    for (int32_t i = 0; i < length; ++i) text[i] = QChar(aHelper.ReadWord());
    aText = text;
}

TReservedCount::TReservedCount(TStream& aStream) : fStream(aStream), fPosition(aStream.Position())
{
    TStreamHelper(aStream).WriteInteger(0);
}

void TReservedCount::Fill(int32_t aCount)
{
    uint8_t bytes[4];
    const uint32_t v = static_cast<uint32_t>(aCount);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    fStream.WriteAt(bytes, 4, fPosition);
}

} // namespace vellumite
