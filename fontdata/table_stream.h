#pragma once
// A table kept as its raw bytes and written back unchanged, with the project record
// of those bytes.
#include "fontdata/table_base.h"
#include "platform/streams.h"

namespace vellumite {

class TTableStream : public TStreamTable {
public:
    using TStreamTable::TStreamTable;

    // The project record: an int32 byte count, then the bytes. Raises EReadError
    // when the stream ends before the announced bytes, keeping what was read.
    void LoadFromStreamEx(TStream& aStream);
    void SaveToStreamEx(TStream& aStream) const;

    TMemoryStream& Stream() const { return MemoryStream(); }
};

} // namespace vellumite
