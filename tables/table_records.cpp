#include "tables/table_records.h"

namespace vellumite {

TTableReader::TTableReader(TTableWindow& aTable, const TTag& aTableTag)
    : fTable(aTable), fHelper(aTable), fTableTag(aTableTag), fSize(aTable.Size())
{
}

void TTableReader::Need(int64_t aPosition, int64_t aCount) const
{
    if (aPosition < 0 || aCount < 0 || aPosition > fSize || aCount > fSize - aPosition)
        RaiseFontExceptionFmt(QStringLiteral("The %s table is too short: %d bytes, %d needed"),
                              {fTableTag.ToQString(), fSize, aPosition + aCount});
}

uint8_t TTableReader::UInt8()
{
    Need(1);
    return fHelper.ReadUInt8();
}

uint16_t TTableReader::UInt16()
{
    Need(2);
    return fHelper.ReadUInt16BE();
}

uint32_t TTableReader::UInt32()
{
    Need(4);
    return fHelper.ReadUInt32BE();
}

int64_t TTableReader::Int64()
{
    Need(8);
    return fHelper.ReadInt64BE();
}

TTag TTableReader::Tag()
{
    Need(4);
    return fHelper.ReadTag();
}

TPanose TTableReader::Panose()
{
    Need(10);
    return fHelper.ReadPanose();
}

QByteArray TTableReader::Bytes(int64_t aCount)
{
    Need(aCount);
    return fTable.ReadBytes(aCount);
}

} // namespace vellumite
