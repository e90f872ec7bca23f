#pragma once
// A table kept as its raw bytes and written back unchanged.
#include "platform/streams.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TTableStream : public TFontTable {
public:
    explicit TTableStream(const TTag& aTableTag);

    // Copies the whole of aStream, from its first byte, whatever its position.
    void LoadFromStream(TStream& aStream) override;
    // Writes the bytes at aStream's position; an empty table writes nothing.
    void SaveToStream(TStream& aStream) override;
    // The project record: an int32 byte count, then the bytes. Raises EReadError
    // when the stream ends before the announced bytes.
    void LoadFromStreamEx(TStream& aStream);
    void SaveToStreamEx(TStream& aStream);

    TMemoryStream& Stream() { return *fStream; }

private:
    std::unique_ptr<TMemoryStream> fStream;
};

} // namespace vellumite
