#pragma once
// Undo records of the lookup subtables that lead with the number of entries they hold,
// which is known only after they are written.

#include <cstdint>

#include "fontdata/stream_helper.h"
#include "platform/streams.h"

namespace vellumite {

// An int32 count (little-endian), then the entries aWrite writes; it answers how many,
// and the count is filled in afterwards. The stream is left behind the record.
template <class TWrite> void WriteCountedRecords(TStream& aStream, TWrite aWrite)
{
    TStreamHelper helper(aStream);
    const int64_t countAt = aStream.Position();
    helper.WriteInteger(0);
    const int32_t count = aWrite(helper);
    const int64_t end = aStream.Position();
    aStream.SetPosition(countAt);
    helper.WriteInteger(count);
    aStream.SetPosition(end);
}

} // namespace vellumite
