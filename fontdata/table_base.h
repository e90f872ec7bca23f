#pragma once
// The base of every SFNT table model and the contract every table keeps:
// - a table is created for one tag; classes with a tag of their own refuse any other
//   (CheckTableTag);
// - a reader sees exactly its table: LoadFromStream hands LoadFromWindow a read-only
//   window whose position 0 is the table's first byte and whose size is the table's
//   length, so it can never reach a neighbour's bytes;
// - a writer is const, writes from the position it finds on entry, computes offsets
//   from there, and leaves the stream just behind its last byte (no padding);
// - copying and comparing go through the written bytes.
// TStreamTable is the table kept as raw bytes.
#include <QByteArray>
#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "platform/streams.h"

namespace vellumite {

// The bytes of one table as a read-only stream. Reads stop at the table's end;
// writing raises EWriteError.
class TTableWindow final : public TStream {
public:
    // aLength bytes at aOffset of aSource. Raises FontException "Table %s lies outside
    // its font (offset %d, length %d, font size %d)" when aSource does not hold them.
    // Over a memory stream the window shares its bytes, which must then outlive it.
    TTableWindow(TStream& aSource, int64_t aOffset, int64_t aLength, const TTag& aTableTag = TTag());
    // A window over bytes it holds.
    explicit TTableWindow(const QByteArray& aBytes);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return fBytes.size(); }
    void SetSize(int64_t newSize) override;

    const QByteArray& Bytes() const { return fBytes; }

private:
    QByteArray fBytes;
    int64_t fPosition = 0;
};

class TFontTable {
public:
    // A longer tag is cut to four characters by TTag itself.
    explicit TFontTable(const TTag& aTableTag);
    virtual ~TFontTable() = default;
    TFontTable(const TFontTable&) = delete;
    TFontTable& operator=(const TFontTable&) = delete;

    // Reads the table from the whole of aStream, its bytes from position 0 to its end,
    // whatever the position on entry.
    void LoadFromStream(TStream& aStream);
    // Reads the table from aLength bytes at aOffset of aStream (a table directory
    // entry); FontException when aStream does not hold them.
    void LoadFromStream(TStream& aStream, int64_t aOffset, int64_t aLength);
    // Reads the table from its bytes.
    void LoadFromBytes(const QByteArray& aBytes);
    // Writes the table at aStream's position; the stream is left behind its last byte.
    virtual void SaveToStream(TStream& aStream) const = 0;
    // True only when the table would write nothing of use.
    virtual bool IsEmpty() const { return false; }

    // The bytes SaveToStream writes.
    QByteArray SavedBytes() const;
    // Writes aSource into memory and reads those bytes back into this table; the two
    // may be of different classes.
    void Assign(const TFontTable& aSource);
    // True when both tables write the same bytes, whatever their classes.
    bool Equals(const TFontTable& aOther) const;

    const TTag& TableTag() const { return fTableTag; }

protected:
    // Reads the table: aTable's position 0 is its first byte, its size the table's length.
    virtual void LoadFromWindow(TTableWindow& aTable) = 0;
    // Raises FontException "Creating Fonttable %s with tag %s" (aClassName, the tag)
    // unless the table's tag is exactly aOwnTag (case and length included).
    void CheckTableTag(const TTag& aOwnTag, const char* aClassName) const;

    TTag fTableTag;
};

// A table kept as its raw bytes, under any tag, and written back unchanged. A raw
// table without bytes is not empty: it is written with length 0.
class TStreamTable : public TFontTable {
public:
    explicit TStreamTable(const TTag& aTableTag);

    void SaveToStream(TStream& aStream) const override;
    void Clear();
    // Replaces the bytes with aCount bytes from aStream's position; 0 copies the whole
    // of aStream from its beginning. A short source raises EReadError, keeping what was
    // copied.
    void CopyFrom(TStream& aStream, int64_t aCount);

    TMemoryStream& MemoryStream() const { return *fStream; }

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

    std::unique_ptr<TMemoryStream> fStream;
};

} // namespace vellumite
