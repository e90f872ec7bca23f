/*
 * Frames a table's raw bytes with a leading count, so loading knows where they end within a longer
 * stream.
 */
#include "fontdata/table_stream.h"

#include "fontdata/stream_helper.h"

namespace vellumite {

void TTableStream::LoadFromStreamEx(TStream& aStream)
{
    const int32_t count = TStreamHelper(aStream).ReadInteger();
    // A zero or negative count takes no further bytes from aStream.
    if (count > 0)
        CopyFrom(aStream, count);
    else
        Clear();
}

void TTableStream::SaveToStreamEx(TStream& aStream) const
{
    TStreamHelper(aStream).WriteInteger(static_cast<int32_t>(fStream->Size()));
    SaveToStream(aStream);
}

} // namespace vellumite
