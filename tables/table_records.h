#pragma once
// Field-by-field reading and writing of table records. A table describes its record
// layout once, as a function template over an IO object, and runs it with
// TTableReader to load and TTableWriter to save:
//
//     template <class Self, class IO> static void Layout(Self& t, IO& io)
//     { io(t.fVersion); io(t.xMin); ... }
//
// TTableReader is a raising TByteCursor (fontdata/byte_cursor.h) over the table's
// bytes: a short table raises FontException "The %s table is too short: %d bytes, %d
// needed". TTableWriter writes through a TStreamByteWriter (fontdata/byte_writer.h).
#include <QByteArray>
#include <cstdint>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/font_data_types.h"
#include "fontdata/record_layout.h"
#include "fontdata/table_base.h"

namespace vellumite {

// FontException "The %s table is too short: %d bytes, %d needed".
class TTableTooShort final : public TShortReadReport {
public:
    explicit TTableTooShort(const TTag& aTableTag) : fTableTag(aTableTag) {}
    [[noreturn]] void Raise(int64_t aPosition, int64_t aCount, int64_t aSize) const override;

private:
    TTag fTableTag;
};

// A raising cursor over one table's bytes, with the fields of TLayoutReader.
class TTableReader {
public:
    TTableReader(TTableWindow& aTable, const TTag& aTableTag);
    TTableReader(const TTableReader&) = delete;
    TTableReader& operator=(const TTableReader&) = delete;

    TByteCursor& Cursor() { return fCursor; }
    int64_t Position() const { return fCursor.Position(); }
    // An offset outside the table raises the short-table error.
    void SetPosition(int64_t aPosition) { fCursor.SeekTo(aPosition); }
    int64_t Size() const { return fCursor.Size(); }
    // Raises the short-table error unless aCount bytes follow aPosition.
    void Need(int64_t aPosition, int64_t aCount) { fCursor.CheckRangeAt(aPosition, aCount); }
    void Need(int64_t aCount) { fCursor.CheckRange(aCount); }
    // True when aCount bytes follow the position.
    bool Has(int64_t aCount) const { return fCursor.Has(aCount); }

    uint8_t UInt8() { return fCursor.U8(); }
    uint16_t UInt16() { return fCursor.U16(); }
    int16_t Int16() { return fCursor.I16(); }
    uint32_t UInt32() { return fCursor.U32(); }
    int64_t Int64() { return fCursor.I64(); }
    TTag Tag() { return fCursor.Tag(); }
    TPanose Panose() { return fCursor.Panose(); }
    QByteArray Bytes(int64_t aCount) { return fCursor.Bytes(aCount); }

    template <class T> void operator()(T&& v) { fIO(std::forward<T>(v)); }

private:
    TTableTooShort fReport;
    TByteCursor fCursor;
    TLayoutReader fIO;
};

// Writes a table's fields from the stream's position; fields held wider than their
// type are narrowed with their names (EFieldOverflow).
class TTableWriter {
public:
    explicit TTableWriter(TStream& aStream) : fStream(aStream), fWriter(aStream), fIO(fWriter), fStart(aStream.Position()) {}

    // The position the table starts at.
    int64_t Start() const { return fStart; }
    TStream& Stream() { return fStream; }
    TStreamByteWriter& Writer() { return fWriter; }
    // Moves to aOffset from the table's start.
    void SetOffset(int64_t aOffset) { fStream.SetPosition(fStart + aOffset); }

    void operator()(uint8_t v) { fWriter.U8(v); }
    void operator()(uint16_t v) { fWriter.U16(v); }
    void operator()(int16_t v) { fWriter.I16(v); }
    void operator()(uint32_t v) { fWriter.U32(v); }
    void operator()(int64_t v) { fWriter.I64(v); }
    void operator()(const TFixedRec& v) { fWriter.Fixed(v); }
    void operator()(const TTag& v) { fWriter.Tag(v); }
    void operator()(const TPanose& v) { fWriter.Panose(v); }
    void operator()(const QByteArray& v) { fWriter.Bytes(v); }
    template <class Disk, class Member> void operator()(TFieldAs<Disk, Member> f) { fIO(f); }
    template <class Disk> void operator()(TReservedField<Disk> f) { fIO(f); }

private:
    TStream& fStream;
    TStreamByteWriter fWriter;
    TLayoutWriter<TStreamByteWriter> fIO;
    int64_t fStart;
};

// The record of the horizontal and the vertical header ('hhea', 'vhea'), which share
// one layout: version, three line metrics, the largest advance, two least side
// bearings, the largest extent, the caret (rise, run, offset), four reserved words,
// the metric data format and the long-metric count.
template <class IO, class TFixed, class TInt16, class TUInt16>
void MetricsHeaderLayout(IO& io, TFixed& aVersion, TInt16& aAscender, TInt16& aDescender, TInt16& aLineGap,
                         TUInt16& aAdvanceMax, TInt16& aMinSideBearing1, TInt16& aMinSideBearing2,
                         TInt16& aMaxExtent, TInt16& aCaretSlopeRise, TInt16& aCaretSlopeRun, TInt16& aCaretOffset,
                         TInt16& aReserved1, TInt16& aReserved2, TInt16& aReserved3, TInt16& aReserved4,
                         TInt16& aMetricDataFormat, TUInt16& aNumberOfLongMetrics)
{
    io(aVersion);
    for (TInt16* v : {&aAscender, &aDescender, &aLineGap})
        io(*v);
    io(aAdvanceMax);
    for (TInt16* v : {&aMinSideBearing1, &aMinSideBearing2, &aMaxExtent, &aCaretSlopeRise, &aCaretSlopeRun,
                      &aCaretOffset, &aReserved1, &aReserved2, &aReserved3, &aReserved4, &aMetricDataFormat})
        io(*v);
    io(aNumberOfLongMetrics);
}

} // namespace vellumite
