// Writing the tables of an export as one SFNT font: the offset table, the directory
// in tag order, the table data in the preferred order (each table padded to four
// bytes) with the checksums read back from the stream, and head's checkSumAdjustment.
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "io/opentype_exporter.h"
#include "tables/table_head.h"

namespace vellumite {

namespace {

constexpr uint32_t kChecksumMagic = 0xB1B0AFBAu;
constexpr int64_t kOffsetTableSize = 12;
constexpr int64_t kDirectoryRecordSize = 16;

} // namespace

void TOpenTypeExporter::WriteOffsetTable()
{
    CheckAbort();
    DoProgress(67);
    const uint32_t count = static_cast<uint32_t>(fFontTables->Count());
    if (count > 0xFFFF) throw FontException(QStringLiteral("Too many font tables"));
    fStream->Seek(fStreamStartPos, soBeginning);
    TStreamByteWriter out(*fStream);
    out.Fixed(fVersion);
    out.U16(count, "numTables");
    const SearchRangeHeader search = count > 0 ? CalcSearchRange(count, kDirectoryRecordSize) : SearchRangeHeader{};
    out.U16(search.searchRange);
    out.U16(search.entrySelector);
    out.U16(search.rangeShift);
    DoProgress(68);
}

void TOpenTypeExporter::SetTableOrder()
{
    CheckAbort();
    DoProgress(69);
    fFontTables->InitialisePreferredTableOffsetOrder(TFontTables::TableOffsetOrder(fOptions->ExportAsCFF));
    DoProgress(70);
}

void TOpenTypeExporter::WriteTables()
{
    CheckAbort();
    DoProgress(QStringLiteral("Export font data"), 71);
    const int32_t count = fFontTables->Count();
    fNextTableOffset = fStreamStartPos + kOffsetTableSize + kDirectoryRecordSize * count;
    const TPreferredTableOffsetOrder& order = fFontTables->PreferredTableOffsetOrder();
    for (int32_t i = 0; i < order.Count(); ++i) {
        CheckAbort();
        const TPreferredTableOffsetOrderItem& item = order.Items(i);
        WriteTable(*item.FontTable, item.OffsetTableIndex);
        DoProgressRange(71, 80, RoundValue(i * 100.0 / count));
    }
    DoProgress(80);
}

void TOpenTypeExporter::WriteTable(TFontTable& aTable, int32_t aDirectoryIndex)
{
    const int64_t start = fNextTableOffset;
    if (aTable.TableTag() == TTag("head")) fChecksumAdjust = start + 8;
    fStream->Seek(start, soBeginning);
    aTable.SaveToStream(*fStream);
    const int64_t end = fStream->Position();
    TStreamHelper out(*fStream);
    out.PadToBoundary(4);
    fNextTableOffset = fStream->Position();
    const int64_t length = end - start;
    if (start - fStreamStartPos > 0xFFFFFFFFll || length > 0xFFFFFFFFll)
        throw FontException(QStringLiteral("The font is too large for its table directory"));
    const uint32_t checksum =
        out.TableChecksum(static_cast<uint32_t>(start), static_cast<uint32_t>(fNextTableOffset - start));
    fTotalChecksum = static_cast<int64_t>(static_cast<uint32_t>(fTotalChecksum) + checksum);
    fStream->Seek(fStreamStartPos + kOffsetTableSize + kDirectoryRecordSize * aDirectoryIndex, soBeginning);
    TStreamByteWriter record(*fStream);
    record.Tag(aTable.TableTag());
    record.U32(checksum);
    record.U32(start - fStreamStartPos, "table offset");
    record.U32(length, "table length");
}

void TOpenTypeExporter::WriteChecksumAdjustment()
{
    CheckAbort();
    DoProgress(81);
    if (fChecksumAdjust > 0 && fNextTableOffset > 0) {
        TStreamHelper out(*fStream);
        // The font's words are the directory's and then each table's, every table starting
        // on a whole word and padded with zeros: their sums add up to the font's, where the
        // font starts on a whole word of the stream too.
        const int64_t directory = kOffsetTableSize + kDirectoryRecordSize * fFontTables->Count();
        const uint32_t total =
            fStreamStartPos % 4 == 0
                ? out.TableChecksum(static_cast<uint32_t>(fStreamStartPos), static_cast<uint32_t>(directory)) +
                      static_cast<uint32_t>(fTotalChecksum)
                : out.TableChecksum(static_cast<uint32_t>(fStreamStartPos),
                                    static_cast<uint32_t>(fNextTableOffset - fStreamStartPos));
        fTotalChecksum = total;
        const uint32_t adjustment = kChecksumMagic - total;
        if (TTableHead* head = FontTableHead()) head->SetCheckSumAdjustment(adjustment);
        fStream->Seek(fChecksumAdjust, soBeginning);
        TStreamByteWriter(*fStream).U32(adjustment);
    }
    fStream->Seek(fNextTableOffset, soBeginning);
    DoProgress(90);
}

} // namespace vellumite
