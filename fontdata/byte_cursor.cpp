/*
 * Builds the exceptions for short reads and for values outside their field's range, and decodes a
 * ten-byte PANOSE record through the cursor.
 */
#include "fontdata/byte_cursor.h"

#include "fontdata/byte_writer.h"

namespace vellumite {

const TNamedShortReadReport kDataShortRead("Data");

void TNamedShortReadReport::Raise(int64_t aPosition, int64_t aCount, int64_t aSize) const
{
    const QString what = QString::fromLatin1(fWhat);
    // A position equal to the size still counts as inside: with 10 bytes, a read at 10 "ends
    // before", one at 11 "lies outside".
    if (aPosition < 0 || aPosition > aSize)
        throw EReadError(QStringLiteral("%1 offset %2 lies outside its %3 bytes").arg(what).arg(aPosition).arg(aSize));
    throw EReadError(QStringLiteral("%1 ends before its %2 bytes").arg(what).arg(aCount));
}

TPanose TByteCursor::Panose()
{
    TPanose p;
    // Taken as one block, so a short record is never half decoded; a zeroing cursor then leaves p
    // as constructed.
    if (const uint8_t* b = Take(10)) {
        p.FamilyType = b[0];
        p.SerifStyle = b[1];
        p.Weight = b[2];
        p.Proportion = b[3];
        p.Contrast = b[4];
        p.StrokeVariation = b[5];
        p.ArmStyle = b[6];
        p.Letterform = b[7];
        p.Midline = b[8];
        p.XHeight = b[9];
    }
    return p;
}

void RaiseFieldOverflow(const QString& aValue, const char* aField, int64_t aLow, int64_t aHigh)
{
    throw EFieldOverflow(QStringLiteral("The value %1 of %2 does not fit its field (%3 to %4)")
                             .arg(aValue, QString::fromLatin1(aField))
                             .arg(aLow)
                             .arg(aHigh));
}

} // namespace vellumite
