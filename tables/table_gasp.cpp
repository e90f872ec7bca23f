/*
 * Models two small tables. The gasp table is a list of size ranges kept in ascending order of
 * their limit; loading and AddRange both insert through Add, which keeps that order, and saving
 * writes the list as it stands. The meta table keeps two language lists as text, picks them out of
 * the data maps on loading, and builds the maps and their offsets anew on saving.
 */
#include "tables/table_gasp.h"

#include <algorithm>

#include "tables/table_records.h"

namespace vellumite {

// ---- gasp

TTableGasp::TTableGasp(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("gasp"), "TTableGasp");
}

void TTableGasp::Add(std::unique_ptr<TGaspRange> Value)
{
    // The limit is copied out first because Value is moved into the list below. With limits 8, 16
    // and 65535 held, a new 16 goes after the old 16 and before 65535.
    const int32_t limit = Value->RangeMaxPPEM;
    auto at = std::find_if(FList.begin(), FList.end(), [limit](const auto& r) { return r->RangeMaxPPEM > limit; });
    FList.insert(at, std::move(Value));
}

void TTableGasp::AddRange(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior)
{
    auto range = std::make_unique<TGaspRange>();
    // Both values are cut to 16 bits before Add sees them, so the range is sorted by the limit
    // that will be written: -1 becomes 65535 and sorts last.
    range->RangeMaxPPEM = static_cast<uint16_t>(aRangeMaxPPEM);
    range->RangeGaspBehavior = static_cast<uint16_t>(aRangeGaspBehavior);
    Add(std::move(range));
}

void TTableGasp::Delete(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(FList.size()))
        RaiseFontExceptionFmt(QStringLiteral("Delete gasp range %d out of range"), {Index});
    FList.erase(FList.begin() + Index);
}

void TTableGasp::Remove(TGaspRange* aGaspRange)
{
    // Matches by address, not by content. The list owns its ranges, so a match is destroyed here
    // and the caller's pointer dangles; a pointer that is not in the list changes nothing.
    auto at = std::find_if(FList.begin(), FList.end(), [aGaspRange](const auto& r) { return r.get() == aGaspRange; });
    if (at != FList.end())
        FList.erase(at);
}

void TTableGasp::SetSingleGrayRange()
{
    Clear();
    FVersion = 0;
    // Behaviour 10 is above 3, so WrittenVersion answers 1 for this table although FVersion was
    // just set to 0.
    AddRange(0xFFFF, 10);
}

uint16_t TTableGasp::WrittenVersion() const
{
    // The higher version is worked out on each call and not stored, so Version still answers 0
    // after saving.
    if (FVersion == 0 && std::any_of(FList.begin(), FList.end(), [](const auto& r) { return r->RangeGaspBehavior > 3; }))
        return 1;
    return FVersion;
}

void TTableGasp::LoadFromWindow(TTableWindow& aTable)
{
    Clear();
    TTableReader reader(aTable, fTableTag);
    FVersion = reader.UInt16();
    if (FVersion > 1)
        RaiseFontExceptionFmt(QStringLiteral("Unknown gasp table version (%d)"), {static_cast<int>(FVersion)});
    const uint16_t count = reader.UInt16();
    reader.Need(4 * static_cast<int64_t>(count));
    for (int i = 0; i < count; ++i) {
        auto range = std::make_unique<TGaspRange>();
        range->RangeMaxPPEM = reader.UInt16();
        range->RangeGaspBehavior = reader.UInt16();
        // Going through Add sorts a table whose ranges are out of order in the file.
        Add(std::move(range));
    }
}

void TTableGasp::SaveToStream(TStream& aStream) const
{
    TTableWriter writer(aStream);
    writer(WrittenVersion());
    writer(Count());
    for (const auto& range : FList) {
        writer(static_cast<uint16_t>(range->RangeMaxPPEM));
        writer(static_cast<uint16_t>(range->RangeGaspBehavior));
    }
}

// ---- meta

TTableMeta::TTableMeta(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("meta"), "TTableMeta");
}

uint32_t TTableMeta::NumDataMaps() const
{
    return (fDataDlng.isEmpty() ? 0 : 1) + (fDataSlng.isEmpty() ? 0 : 1);
}

void TTableMeta::GlobalMetricsExport(const TGlobalMetrics& aGlobalMetrics)
{
    fDataDlng = aGlobalMetrics.fDataDlng;
    fDataSlng = aGlobalMetrics.fDataSlng;
}

void TTableMeta::GlobalMetricsImport(TGlobalMetrics& aGlobalMetrics) const
{
    aGlobalMetrics.fDataDlng = fDataDlng;
    aGlobalMetrics.fDataSlng = fDataSlng;
}

void TTableMeta::LoadFromWindow(TTableWindow& aTable)
{
    fDataDlng.clear();
    fDataSlng.clear();
    TTableReader reader(aTable, fTableTag);
    const uint32_t version = reader.UInt32();
    reader.UInt32();  // flags
    reader.UInt32();  // the data offset, recomputed on saving
    const uint32_t count = reader.UInt32();
    // For another version both lists stay empty and no data map is read.
    if (version == 1) {
        reader.Need(12 * static_cast<int64_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            // The position is set anew for each entry because reading the text of the one before
            // moved it away: entry 0 is at 16, entry 1 at 28.
            reader.SetPosition(16 + 12 * static_cast<int64_t>(i));
            const TTag tag = reader.Tag();
            const uint32_t offset = reader.UInt32();
            const uint32_t length = reader.UInt32();
            if (length > kMaxDataMapLength)
                continue;
            // Entries that are too long or have another tag are skipped before their offset is
            // used. If a tag occurs twice, the later text replaces the earlier one.
            const bool dlng = tag == TTag("dlng");
            if (!dlng && !(tag == TTag("slng")))
                continue;
            reader.SetPosition(offset);
            const QString text = QString::fromUtf8(reader.Bytes(length));
            (dlng ? fDataDlng : fDataSlng) = text;
        }
    }
    fVersion = 1;
    fFlags = 0;
}

void TTableMeta::SaveToStream(TStream& aStream) const
{
    // Encoded up front because the lengths and offsets count UTF-8 bytes, not characters.
    const QByteArray dlng = fDataDlng.toUtf8();
    const QByteArray slng = fDataSlng.toUtf8();
    const uint32_t count = NumDataMaps();
    const uint32_t dataOffset = 16 + 12 * count;
    TTableWriter writer(aStream);
    writer(fVersion);
    writer(fFlags);
    writer(dataOffset);
    writer(count);
    // Two lists of 4 and 9 bytes give a data offset of 16 + 24 = 40, with the first text at 40 and
    // the second at 44. The texts below must be written in the same order as the entries here.
    uint32_t offset = dataOffset;
    for (const auto& [tag, data] : {std::pair{TTag("dlng"), dlng}, std::pair{TTag("slng"), slng}}) {
        if (data.isEmpty())
            continue;
        writer(tag);
        writer(offset);
        writer(static_cast<uint32_t>(data.size()));
        offset += static_cast<uint32_t>(data.size());
    }
    writer(dlng);
    writer(slng);
}

} // namespace vellumite
