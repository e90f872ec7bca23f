#pragma once
// The records of the layout model in the program's own streams (project sections and
// undo records): little-endian int32 counts, ids and values, and texts as an int32
// count of UTF-16 code units followed by the units (little-endian).
//
// How the readers of this folder treat damaged records (project files and undo data
// come from outside the running program):
// - Raise EReadError "Stream read error" when a record ends early or a count announces
//   more entries than the bytes left can hold; the count is checked before anything is
//   allocated or created.
// - Raise the item's own message where the record names something that is not there
//   (an id outside its list, an undo position beyond the list), as each item's header
//   says; what was read before the fault stays read.
// - Never clamp or skip silently: a record either reads whole or raises.
// Counts are read with TStreamHelper::ReadCount (the smallest entry size given).
// Writers reserve a count, write the entries and fill the count in afterwards.

#include <QString>
#include <cstdint>

#include "fontdata/stream_helper.h"
#include "platform/streams.h"

namespace vellumite {

// A text of an item record: an int32 count of code units, then the units. A count of 0
// or less leaves aText as it was; a count the bytes left cannot hold raises EReadError.
void ReadRecordText(TStreamHelper& aHelper, QString& aText);

// An int32 count written now as 0 and filled in later (`Fill`), so that a record can
// write its entries before it knows how many there are.
class TReservedCount {
public:
    explicit TReservedCount(TStream& aStream);
    // Writes aCount over the reserved place; the stream stays where it is.
    void Fill(int32_t aCount);

private:
    TStream& fStream;
    int64_t fPosition;
};

// A reserved count, the entries aWrite writes (it answers how many), then the count
// filled in; the stream is left behind the record.
template <class TWrite> void WriteCountedRecords(TStream& aStream, TWrite aWrite)
{
    TReservedCount count(aStream);
    TStreamHelper helper(aStream);
    count.Fill(aWrite(helper));
}

} // namespace vellumite
