#pragma once
// Field-by-field reading and writing of table records. A table describes its record
// layout once, as a function template over an IO object, and runs it with
// TTableReader to load and TTableWriter to save:
//
//     template <class Self, class IO> static void Layout(Self& t, IO& io)
//     { io(t.fVersion); io(t.xMin); ... }
//
// The reader checks every field against the table's length before reading it; a
// short table raises FontException "The %s table is too short: %d bytes, %d needed".
#include <QByteArray>
#include <cstdint>

#include "fontdata/font_data_types.h"
#include "fontdata/stream_helper.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TTableReader {
public:
    TTableReader(TTableWindow& aTable, const TTag& aTableTag);

    int64_t Position() { return fTable.Position(); }
    void SetPosition(int64_t aPosition) { fTable.SetPosition(aPosition); }
    int64_t Size() const { return fSize; }
    // Raises the short-table error unless aCount bytes follow aPosition.
    void Need(int64_t aPosition, int64_t aCount) const;
    void Need(int64_t aCount) { Need(Position(), aCount); }
    // True when aCount bytes follow the position.
    bool Has(int64_t aCount) { return aCount >= 0 && aCount <= fSize - Position(); }

    uint8_t UInt8();
    uint16_t UInt16();
    int16_t Int16() { return static_cast<int16_t>(UInt16()); }
    uint32_t UInt32();
    int64_t Int64();
    TTag Tag();
    TPanose Panose();
    QByteArray Bytes(int64_t aCount);

    void operator()(uint8_t& v) { v = UInt8(); }
    void operator()(uint16_t& v) { v = UInt16(); }
    void operator()(int16_t& v) { v = Int16(); }
    void operator()(uint32_t& v) { v = UInt32(); }
    void operator()(int64_t& v) { v = Int64(); }
    void operator()(TFixedRec& v) { v = TFixedRec::FromRaw(UInt32()); }
    void operator()(TTag& v) { v = Tag(); }
    void operator()(TPanose& v) { v = Panose(); }

private:
    TTableWindow& fTable;
    TStreamHelper fHelper;
    TTag fTableTag;
    int64_t fSize;
};

class TTableWriter {
public:
    explicit TTableWriter(TStream& aStream) : fStream(aStream), fHelper(aStream), fStart(aStream.Position()) {}

    // The position the table starts at.
    int64_t Start() const { return fStart; }
    TStream& Stream() { return fStream; }
    // Moves to aOffset from the table's start.
    void SetOffset(int64_t aOffset) { fStream.SetPosition(fStart + aOffset); }

    void operator()(uint8_t v) { fHelper.WriteUInt8(v); }
    void operator()(uint16_t v) { fHelper.WriteUInt16BE(v); }
    void operator()(int16_t v) { fHelper.WriteInt16BE(v); }
    void operator()(uint32_t v) { fHelper.WriteUInt32BE(v); }
    void operator()(int64_t v) { fHelper.WriteInt64BE(v); }
    void operator()(const TFixedRec& v) { fHelper.WriteUInt32BE(v.Raw()); }
    void operator()(const TTag& v) { fHelper.WriteTag(v); }
    void operator()(const TPanose& v) { fHelper.WritePanose(v); }
    void operator()(const QByteArray& v) { fStream.WriteBuffer(v); }

private:
    TStream& fStream;
    TStreamHelper fHelper;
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
