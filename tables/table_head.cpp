/*
 * Reads and writes the font header table and the horizontal metrics header. Each class lists its
 * fields once, in file order, in a Layout template that runs with a reader to load and with a
 * writer to save, so the two directions cannot drift apart. The font header also trades values
 * with the global metrics: ExportMetrics fills the table from them, GlobalMetricsImport copies a
 * part of them back.
 */
#include "tables/table_head.h"

#include "platform/datetime.h"
#include "tables/table_records.h"

namespace vellumite {

// ---- head

TTableHead::TTableHead(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("head"), "TTableHead");
    SetFixedHeaderValues();
    fFontRevision = TFixedRec::FromRaw(0x00010000);
    // The clock is read once and the result copied, so a new table has exactly equal creation and
    // modification times.
    Created = DateTimeToLongDateTime(LocalTimeToUTC(Now()));
    Modified = Created;
}

void TTableHead::SetFixedHeaderValues()
{
    fVersion = TFixedRec::FromRaw(0x00010000);
    fMagicNumber = kMagicNumber;
    fFontDirectionHint = 2;
    fGlyphDataFormat = 0;
}

// Self is const when saving and non-const when loading. The type of each field sets how many bytes
// it takes, so changing a type or the order changes the file format and shifts the offsets patched
// in SaveToStream.
template <class Self, class IO>
void TTableHead::Layout(Self& t, IO& io)
{
    io(t.fVersion);
    io(t.fFontRevision);
    io(t.fCheckSumAdjustment);
    io(t.fMagicNumber);
    io(t.fFlags);
    io(t.fUnitsPerEm);
    io(t.Created);
    io(t.Modified);
    io(t.xMin);
    io(t.yMin);
    io(t.xMax);
    io(t.yMax);
    io(t.MacStyle);
    io(t.LowestRecPPEM);
    io(t.fFontDirectionHint);
    io(t.IndexToLocFormat);
    io(t.fGlyphDataFormat);
}

void TTableHead::LoadFromWindow(TTableWindow& aTable)
{
    TTableReader reader(aTable, fTableTag);
    // The full size is checked before the first field is filled, so a short table raises with the
    // object unchanged.
    reader.Need(0, kSize);
    Layout(*this, reader);
}

void TTableHead::SaveToStream(TStream& aStream) const
{
    TTableWriter writer(aStream);
    Layout(*this, writer);
    // The fixed values are written as a new table has them, not as they were read.
    writer.SetOffset(0);
    writer(TFixedRec::FromRaw(0x00010000));
    // The offsets follow from Layout: the magic number comes after three 4-byte fields, at 12; the
    // direction hint is at 48 and the glyph data format at 52, with IndexToLocFormat between them
    // left as Layout wrote it.
    writer.SetOffset(12);
    writer(kMagicNumber);
    writer.SetOffset(48);
    writer(int16_t{2});
    writer.SetOffset(52);
    writer(int16_t{0});
}

uint16_t TTableHead::MacStyleFromSelection(uint32_t aSelection)
{
    // The selection bits are renumbered, not copied: 0x21 has bits 5 and 0 set and gives 1 | 2 =
    // 3. Selection bits not listed here are dropped.
    uint16_t style = 0;
    if (IsBitSet(aSelection, 5)) style |= 1;  // bold
    if (IsBitSet(aSelection, 0)) style |= 2;  // italic
    if (IsBitSet(aSelection, 1)) style |= 4;  // underline
    if (IsBitSet(aSelection, 3)) style |= 8;  // outline
    return style;
}

void TTableHead::ExportMetrics(const TGlobalMetrics& aGlobalMetrics, uint32_t aSelection,
                               const TCalculatedProperties& aCalculatedProperties)
{
    fFontRevision = TFixedRec::FromRaw(static_cast<uint32_t>(aGlobalMetrics.fFontRevision));
    fUnitsPerEm = static_cast<uint16_t>(aGlobalMetrics.fUnitsPerEm);
    Created = aGlobalMetrics.fCreated;
    Modified = aGlobalMetrics.fModified;
    fFlags = static_cast<uint16_t>(aGlobalMetrics.fFlags);
    LowestRecPPEM = static_cast<uint16_t>(aGlobalMetrics.fLowestRecPPEM);
    // Values from 0 to 6 are raised to 7, so a later GlobalMetricsImport can hand back a larger
    // value than was exported.
    if (LowestRecPPEM < 7)
        LowestRecPPEM = 7;
    MacStyle = MacStyleFromSelection(aSelection);
    const TRect box = DoubleRectToRect(aCalculatedProperties.BoundingBoxInfo.BoundingBox);
    // Top supplies yMin and Bottom yMax. The clamp has to come before the cast, since a bare cast
    // would turn 40000 into -25536.
    xMin = static_cast<int16_t>(ClampInt16(box.Left));
    yMin = static_cast<int16_t>(ClampInt16(box.Top));
    xMax = static_cast<int16_t>(ClampInt16(box.Right));
    yMax = static_cast<int16_t>(ClampInt16(box.Bottom));
}

void TTableHead::GlobalMetricsImport(TGlobalMetrics& aGlobalMetrics) const
{
    // The revision travels as its raw 16.16 bits, so 1.0 is 65536 in the metrics, and
    // ExportMetrics takes it back the same way. MacStyle and the bounding box are not copied, as
    // they are derived from other input.
    aGlobalMetrics.fFontRevision = static_cast<int32_t>(fFontRevision.Raw());
    aGlobalMetrics.fUnitsPerEm = fUnitsPerEm;
    aGlobalMetrics.fCreated = Created;
    aGlobalMetrics.fModified = Modified;
    aGlobalMetrics.fLowestRecPPEM = LowestRecPPEM;
    aGlobalMetrics.fFlags = fFlags;
}

// ---- hhea

TTableHhea::TTableHhea(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("hhea"), "TTableHhea");
}

template <class Self, class IO>
void TTableHhea::Layout(Self& t, IO& io)
{
    // The fields are passed by position, so their order here must match the parameters of
    // MetricsHeaderLayout.
    MetricsHeaderLayout(io, t.fVersion, t.Ascender, t.Descender, t.LineGap, t.AdvanceWidthMax, t.MinLeftSideBearing,
                        t.MinRightSideBearing, t.xMaxExtent, t.CaretSlopeRise, t.CaretSlopeRun, t.CaretOffset,
                        t.FReserved1, t.FReserved2, t.FReserved3, t.FReserved4, t.FMetricDataFormat,
                        t.NumberOfHMetrics);
}

void TTableHhea::LoadFromWindow(TTableWindow& aTable)
{
    TTableReader reader(aTable, fTableTag);
    reader.Need(0, kSize);
    Layout(*this, reader);
}

void TTableHhea::SaveToStream(TStream& aStream) const
{
    TTableWriter writer(aStream);
    Layout(*this, writer);
}

} // namespace vellumite
