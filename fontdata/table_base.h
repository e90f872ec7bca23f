#pragma once
// The base of every SFNT table model: a table knows its tag and reads and writes
// itself through streams. Copying and comparing go through the written bytes.
#include "fontdata/font_data_types.h"
#include "platform/streams.h"

namespace vellumite {

class TFontTable {
public:
    explicit TFontTable(const TTag& aTableTag);
    virtual ~TFontTable() = default;
    TFontTable(const TFontTable&) = delete;
    TFontTable& operator=(const TFontTable&) = delete;

    virtual void LoadFromStream(TStream& aStream) = 0;
    virtual void SaveToStream(TStream& aStream) = 0;
    virtual bool IsEmpty() const { return false; }

    // Writes aSource into memory and reads those bytes back into this table.
    void Assign(TFontTable& aSource);
    // True when both tables write the same bytes.
    bool Equals(TFontTable& aOther);

    const TTag& TableTag() const { return fTableTag; }

protected:
    TTag fTableTag;
};

} // namespace vellumite
