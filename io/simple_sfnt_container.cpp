#include "io/simple_sfnt_container.h"

#include <algorithm>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "foundation/stream_guard.h"

namespace vellumite {

namespace {

constexpr int64_t kOffsetTableSize = 12;
constexpr int64_t kDirectoryEntrySize = 16;

} // namespace

// --- TTrueTypeTableInfo ---

TTrueTypeTableInfo* TTrueTypeTableInfo::Create(TTrueTypeTableInfoList& aInfoList)
{
    std::unique_ptr<TTrueTypeTableInfo> info(new TTrueTypeTableInfo());
    info->fId = ++aInfoList.fLastId;
    TTrueTypeTableInfo* raw = info.get();
    aInfoList.Add(std::move(info));
    return raw;
}

// --- TTrueTypeTableInfoList ---

TTrueTypeTableInfo* TTrueTypeTableInfoList::GetTableByTag(const TTag& aTag) const
{
    // A tag of fewer than four characters matches nothing: every entry holds four bytes.
    for (const auto& info : *this)
        if (info->Entry.Tag == aTag) return info.get();
    return nullptr;
}

template <typename Less> void TTrueTypeTableInfoList::SortBy(Less aLess)
{
    std::vector<std::unique_ptr<TTrueTypeTableInfo>> items;
    items.reserve(static_cast<size_t>(Count()));
    while (!IsEmpty()) items.push_back(Extract(0));
    std::stable_sort(items.begin(), items.end(),
                     [&](const auto& a, const auto& b) { return aLess(*a, *b); });
    for (auto& item : items) Add(std::move(item));
}

void TTrueTypeTableInfoList::SortByIndex()
{
    SortBy([](const TTrueTypeTableInfo& a, const TTrueTypeTableInfo& b) { return a.Id() < b.Id(); });
}

void TTrueTypeTableInfoList::SortByOffset()
{
    SortBy([](const TTrueTypeTableInfo& a, const TTrueTypeTableInfo& b) { return a.Entry.Offset < b.Entry.Offset; });
}

void TTrueTypeTableInfoList::SortByWOFF2Order()
{
    SortBy([](const TTrueTypeTableInfo& a, const TTrueTypeTableInfo& b) {
        return a.Entry.Tag.Value() < b.Entry.Tag.Value();
    });
}

// --- TSimpleTrueTypeFont ---

bool TSimpleTrueTypeFont::LoadFromStream(TStream& aStream)
{
    if (aStream.Size() < kOffsetTableSize) RaiseError(QStringLiteral("Not a valid TrueTypeFont"));
    TStreamGuard guard(aStream);
    fSize = guard.Size();

    // The offset table is there (checked above), and every directory entry must be
    // whole: the guard's reads raise when one is cut short.
    uint8_t header[kOffsetTableSize];
    guard.ReadBuffer(header, kOffsetTableSize);
    TByteCursor in(header, header + kOffsetTableSize);
    fHeader.SFNTVersion = in.Fixed();
    fHeader.numTables = in.U16();
    fHeader.searchRange = in.U16();
    fHeader.entrySelector = in.U16();
    fHeader.rangeShift = in.U16();

    // The new entries start after those of an earlier load.
    const int32_t first = fTables.Count();
    for (uint32_t i = 0; i < fHeader.numTables; ++i) {
        TTrueTypeTableInfo* info = TTrueTypeTableInfo::Create(fTables);
        uint8_t entry[kDirectoryEntrySize];
        guard.ReadBuffer(entry, kDirectoryEntrySize);
        TByteCursor record(entry, entry + kDirectoryEntrySize);
        info->Entry.Tag = record.Tag();
        info->Entry.CheckSum = record.U32();
        info->Entry.Offset = record.U32();
        info->Entry.Length = record.U32();
    }

    for (int32_t i = first; i < fTables.Count(); ++i) {
        TTrueTypeTableInfo* info = fTables[i];
        if (info->Entry.Length == 0) continue;
        // The whole table must be there before anything is allocated for it.
        guard.SetPosition(info->Entry.Offset);
        if (int64_t(info->Entry.Offset) + int64_t(info->Entry.Length) > fSize)
            throw EStreamGuardException(QStringLiteral("Stream index out of bounds"));
        // Read straight into the table's own bytes.
        TMemoryStream& table = info->Stream();
        table.SetSize(info->Entry.Length);
        guard.ReadBuffer(table.Memory(), info->Entry.Length);
        table.SetPosition(0);
    }
    return true;
}

void TSimpleTrueTypeFont::LoadFromFile(const QString& aFileName)
{
    // Each table is read from the file into its own bytes: the whole file is never held
    // in memory besides.
    TFileStream stream(aFileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(stream);
}

void TSimpleTrueTypeFont::SaveToStream(TStream& aStream)
{
    aStream.SetPosition(0);
    TStreamHelper out(aStream);
    const uint32_t count = static_cast<uint32_t>(fTables.Count());
    if (count > 0xFFFF) RaiseError(QStringLiteral("Too many tables for a TrueType font"));
    const SearchRangeHeader search = CalcSearchRange(count, kDirectoryEntrySize);
    {
        TStreamByteWriter head(aStream);
        head.Fixed(fHeader.SFNTVersion);
        head.U16(fHeader.numTables);
        head.U16(search.searchRange);
        head.U16(search.entrySelector);
        head.U16(search.rangeShift);
    }

    aStream.SetPosition(kOffsetTableSize + kDirectoryEntrySize * count);
    for (const auto& info : fTables) {
        const int64_t offset = aStream.Position();
        const int64_t length = info->Stream().Size();
        // Offsets and lengths are 32-bit in the directory: never let them wrap.
        if (offset + length > int64_t(0xFFFFFFFF))
            RaiseError(QStringLiteral("The font is too large for a TrueType font file"));
        info->Entry.Offset = static_cast<uint32_t>(offset);
        info->Entry.Length = static_cast<uint32_t>(length);
        if (length > 0) aStream.WriteBuffer(info->Stream().Memory(), length);
        out.PadToBoundary(4);
    }
    const int64_t end = aStream.Position();

    aStream.SetPosition(kOffsetTableSize);
    TStreamByteWriter directory(aStream);
    for (const auto& info : fTables) {
        directory.Tag(info->Entry.Tag);
        directory.U32(info->Entry.CheckSum);
        directory.U32(info->Entry.Offset);
        directory.U32(info->Entry.Length);
    }
    aStream.SetPosition(end);
}

void TSimpleTrueTypeFont::SaveToFile(const QString& aFileName)
{
    // The bytes go into one buffer of the font's size, made at once rather than grown
    // (and copied) step by step as the tables are written.
    int64_t size = kOffsetTableSize + kDirectoryEntrySize * static_cast<int64_t>(fTables.Count());
    for (const auto& info : fTables) size += (info->Stream().Size() + 3) / 4 * 4;
    TMemoryStream stream;
    stream.SetSize(size);
    SaveToStream(stream);
    stream.SetSize(stream.Position());
    stream.SaveToFile(aFileName);
}

void TSimpleTrueTypeFont::SetHeaderFields(const TFixedRec& aSFNTVersion, uint16_t aNumTables)
{
    fHeader.SFNTVersion = aSFNTVersion;
    fHeader.numTables = aNumTables;
}

} // namespace vellumite
