/*
 * Reads, edits and writes a character-to-glyph table kept as a list of (platform, encoding)
 * records that each own a subtable. Loading reads the records under one shared mapping budget,
 * then a second pass turns Chinese and Korean codes into Unicode and clears unwanted language
 * values. Saving converts back on copies and fixes all offsets before it writes. Lookups choose a
 * record by its pair and pass the question to its subtable, while glyph renumbering goes through
 * all records. InitializeNumGlyphs has to be called before the load it is meant to limit.
 */
#include "tables/table_cmap.h"

#include <algorithm>

#include "fontdata/stream_helper.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/warning_collector.h"
#include "fontdata/work_budget.h"
#include "tables/table_records.h"

namespace vellumite {

namespace {

// The Windows code page of a (3, x) encoding held in Unicode; 0 for the others.
int32_t CodePageOf(uint16_t aPlatformID, uint16_t aEncodingID)
{
    // The answer 0 tells loading and saving to leave the codes as they are, which also holds for
    // platform 3 encodings not listed here.
    if (aPlatformID != 3)
        return 0;
    switch (aEncodingID) {
    case 3: return 936;
    case 4: return 950;
    case 5: return 949;
    default: return 0;
    }
}

// Converts every code through aConvert; a code without a result is removed (with it
// every other mapping of the same code and glyph, which fails alike).
template <class F>
void ConvertCodes(TCmapEncodingSubTable& aSubTable, F aConvert)
{
    auto& list = aSubTable.CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList;
    for (auto& m : list)
        m.Character = aConvert(m.Character);
    // A negative code is the mark for "no counterpart". The removal runs after all codes are
    // converted and keeps the remaining mappings in their order.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& m) { return m.Character < 0; }), list.end());
}

} // namespace

// ---- records

TCmapEncodingTableEntry* TCmapMappingTable::Exists(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID) const
{
    // Searching from the back matters only for platform 1, which may hold a pair twice: Add places
    // a new record behind its equals, so the newest one is found.
    for (auto it = EncodingTableEntries.rbegin(); it != EncodingTableEntries.rend(); ++it)
        if ((*it)->PlatFormID == PlatFormID && (*it)->PlatformSpecificEncodingID == PlatformSpecificEncodingID)
            return it->get();
    return nullptr;
}

TCmapEncodingSubTable* TCmapMappingTable::Add(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID)
{
    if (PlatFormID != 1 && Exists(PlatFormID, PlatformSpecificEncodingID) != nullptr)
        return nullptr;
    // Finds the first record that sorts after the new pair. With (0, 3), (1, 0), (3, 1) present,
    // (3, 0) goes before (3, 1), and a second (1, 0) goes directly behind the first.
    auto at = std::find_if(EncodingTableEntries.begin(), EncodingTableEntries.end(), [&](const auto& e) {
        return e->PlatFormID > PlatFormID ||
               (e->PlatFormID == PlatFormID && e->PlatformSpecificEncodingID > PlatformSpecificEncodingID);
    });
    at = EncodingTableEntries.insert(at, std::make_unique<TCmapEncodingTableEntry>(PlatFormID, PlatformSpecificEncodingID));
    // The subtable lives on the heap, so this pointer stays valid when later insertions move the
    // vector's contents; it ends with the removal of its record.
    return (*at)->CmapEncodingSubTable.get();
}

void TCmapMappingTable::AddMapping(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID, uint16_t GlyphIndex,
                                   int32_t Character)
{
    TCmapEncodingTableEntry* entry = Exists(PlatformID, PlatformSpecificEncodingID);
    // Format 4 is set for a new record only; an existing one keeps the format it has.
    if (entry == nullptr) {
        EncodingTableEntries.push_back(std::make_unique<TCmapEncodingTableEntry>(PlatformID, PlatformSpecificEncodingID));
        entry = EncodingTableEntries.back().get();
        entry->CmapEncodingSubTable->SetSubTableFormat(4);
    }
    entry->CmapEncodingSubTable->AddCharacterToGlyphIndexMappings(GlyphIndex, Character);
}

int TCmapMappingTable::DefaultSubTableFormat(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID)
{
    // Pairs (0, 4) and (3, 10) get format 12, (0, 5) gets 14, and the remaining pairs of platforms
    // 0 and 3 get 4. Other platforms, Macintosh included, get 0.
    if (PlatFormID == 0)
        return PlatformSpecificEncodingID == 4 ? 12 : PlatformSpecificEncodingID == 5 ? 14 : 4;
    if (PlatFormID == 3)
        return PlatformSpecificEncodingID == 10 ? 12 : 4;
    return 0;
}

TCmapEncodingSubTable* TCmapMappingTable::AddNewPlatform(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID,
                                                         int aSubTableFormat)
{
    TCmapEncodingSubTable* subTable = Add(PlatFormID, PlatformSpecificEncodingID);
    // When the pair exists already, Add answers null and the present record keeps its format and
    // mappings. Any negative aSubTableFormat selects the default; AddForLastResort passes 13 to
    // override the 12 that (3, 10) would get.
    if (subTable != nullptr)
        subTable->SetSubTableFormat(static_cast<uint16_t>(
            aSubTableFormat < 0 ? DefaultSubTableFormat(PlatFormID, PlatformSpecificEncodingID) : aSubTableFormat));
    return subTable;
}

void TCmapMappingTable::Remove(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID)
{
    // Takes out duplicates of a platform 1 pair too, and frees the subtables, so pointers obtained
    // earlier for this pair must not be used afterwards.
    EncodingTableEntries.erase(std::remove_if(EncodingTableEntries.begin(), EncodingTableEntries.end(),
                                              [&](const auto& e) {
                                                  return e->PlatFormID == PlatFormID &&
                                                         e->PlatformSpecificEncodingID == PlatformSpecificEncodingID;
                                              }),
                               EncodingTableEntries.end());
}

void TCmapMappingTable::RemoveEmptyEncodingTables()
{
    EncodingTableEntries.erase(std::remove_if(EncodingTableEntries.begin(), EncodingTableEntries.end(),
                                              [](const auto& e) { return e->CmapEncodingSubTable->IsEmpty(); }),
                               EncodingTableEntries.end());
}

// ---- the table

TTableCmap::TTableCmap(const TTag& aTableTag) : TFontTable(aTableTag)
{
    CheckTableTag(TTag("cmap"), "TTableCmap");
}

bool TTableCmap::IsEmpty() const
{
    // Also true for a table without records, since the condition then has nothing to fail on.
    return std::all_of(CmapMappingTable.EncodingTableEntries.begin(), CmapMappingTable.EncodingTableEntries.end(),
                       [](const auto& e) { return e->CmapEncodingSubTable->IsEmpty(); });
}

void TTableCmap::LoadFromWindow(TTableWindow& aTable)
{
    Clear();
    const QByteArray& bytes = aTable.Bytes();
    TTableReader reader(aTable, fTableTag);
    FTableVersionNumber = reader.UInt16();
    uint16_t numTables = reader.UInt16();
    // The header takes 4 bytes and each record 8. A table of 30 bytes has room for (30 - 4) / 8 =
    // 3 records, so a stated count of 5 is cut to 3 and the loop below stays inside the record
    // array.
    const int64_t fit = (reader.Size() - 4) / 8;
    if (numTables > fit) {
        TWarningCollector::AddFmt(QStringLiteral("cmap. The table holds %d of its %d encoding records"),
                                  {fit, static_cast<int>(numTables)});
        numTables = static_cast<uint16_t>(fit);
    }
    // The glyph limit is used up by one load: it is copied and reset here, so a later load without
    // a new InitializeNumGlyphs call runs with 0.
    const uint16_t limit = FInitialNumGlyphs;
    FInitialNumGlyphs = 0;
    TWorkBudget mappings(kMaxCmapMappings);
    for (int i = 0; i < numTables; ++i) {
        // Each record is addressed from its index (record 2 starts at byte 20), so a record
        // skipped by continue does not shift the ones after it.
        reader.SetPosition(4 + 8 * static_cast<int64_t>(i));
        const uint16_t platformID = reader.UInt16();
        const uint16_t encodingID = reader.UInt16();
        const uint32_t offset = reader.UInt32();
        // Checks just the subtable's start; an offset equal to the table size already counts as
        // outside. The record is skipped before Add, so it leaves no empty entry behind.
        if (offset >= static_cast<uint32_t>(reader.Size())) {
            TWarningCollector::AddFmt(QStringLiteral("cmap. The subtable of PID %d PSEID %d lies outside the table (offset %d)"),
                                      {static_cast<int>(platformID), static_cast<int>(encodingID), static_cast<int64_t>(offset)});
            continue;
        }
        // Null means a repeated pair outside platform 1: the record read first wins and the later
        // one is skipped.
        TCmapEncodingSubTable* subTable = CmapMappingTable.Add(platformID, encodingID);
        if (subTable == nullptr) {
            TWarningCollector::AddFmt(QStringLiteral("CmapEncodingSubTable with PlatFormID %d and PlatformSpecificEncodingID %d already exists"),
                                      {static_cast<int>(platformID), static_cast<int>(encodingID)});
            continue;
        }
        subTable->LoadFromBytes(bytes, offset, limit);
        // Ordinary mappings and variation sequences are charged to the same budget. The charge can
        // be made only once the subtable is loaded, so the one that exceeds it has to be removed
        // again before the loop ends; the second pass below still handles the records that were
        // kept.
        if (!mappings.Spend(subTable->Count() + subTable->UnicodeVariationSequences().Count())) {
            TWarningCollector::AddFmt(QStringLiteral("cmap. More than %d mappings: the encoding records from PID %d PSEID %d on are left out"),
                                      {kMaxCmapMappings, static_cast<int>(platformID), static_cast<int>(encodingID)});
            CmapMappingTable.Remove(platformID, encodingID);
            break;
        }
    }
    // From here on the codes of (3, 3), (3, 4) and (3, 5) are Unicode, which is what the lookups
    // and AddCharacterEx work with. Codes that the code page cannot convert are lost at this
    // point.
    for (const auto& entry : CmapMappingTable.EncodingTableEntries) {
        TCmapEncodingSubTable& subTable = *entry->CmapEncodingSubTable;
        const int32_t codePage = CodePageOf(entry->PlatFormID, entry->PlatformSpecificEncodingID);
        if (codePage != 0)
            ConvertCodes(subTable, [codePage](int32_t c) { return CodePageCharToUnicode(c, codePage); });
        const uint32_t language = subTable.SubTableLanguage();
        if (language == 0 || subTable.SubTableFormat() == 14)
            continue;
        const TVarRecs args = {static_cast<int>(entry->PlatFormID), static_cast<int>(entry->PlatformSpecificEncodingID),
                               static_cast<int64_t>(language)};
        // After these two branches a non-zero language value remains only on Macintosh records
        // with an encoding other than 0, apart from format 14 subtables, which were passed over
        // above.
        if (entry->PlatFormID != 1) {
            TWarningCollector::AddFmt(QStringLiteral("cmap. A non-mac subtable has a non-zero language value. PID %d PSEID %d LV %d"), args);
            subTable.SetSubTableLanguage(0);
        } else if (entry->PlatformSpecificEncodingID == 0) {
            TWarningCollector::AddFmt(QStringLiteral("cmap. The Macintosh Roman subtable has a non-zero language value. PID %d PSEID %d LV %d"), args);
            subTable.SetSubTableLanguage(0);
        }
    }
}

void TTableCmap::SaveToStream(TStream& aStream) const
{
    TTableWriter writer(aStream);
    const int count = CmapMappingTable.Count();
    // The record count is written as a 16-bit number. The check comes before any output, so a
    // table that is too large leaves the stream untouched.
    if (count > 0xFFFF)
        RaiseFontExceptionFmt(QStringLiteral("The cmap table cannot hold %d encoding records"), {count});
    // Every subtable is made before the first byte is written.
    std::vector<QByteArray> subTables;
    // Runs parallel to the records and to subTables: index i means the same record in all three.
    std::vector<uint32_t> offsets;
    // Offsets count from the start of the table, and the first subtable follows the header and
    // records: with 3 records that is 4 + 24 = 28.
    uint32_t next = 4 + 8 * static_cast<uint32_t>(count);
    for (const auto& entry : CmapMappingTable.EncodingTableEntries) {
        const int32_t codePage = CodePageOf(entry->PlatFormID, entry->PlatformSpecificEncodingID);
        QByteArray saved;
        if (codePage != 0) {
            // The conversion works on a copy because the table in memory must stay in Unicode
            // after a save.
            TCmapEncodingSubTable copy;
            copy.Assign(*entry->CmapEncodingSubTable);
            ConvertCodes(copy, [codePage](int32_t c) { return UnicodeToCodePageChar(c, codePage); });
            saved = copy.SavedBytes();
        } else {
            saved = entry->CmapEncodingSubTable->SavedBytes();
        }
        // Compares the finished bytes, after any code page conversion. With three records whose
        // subtables take 100, the same 100 and 60 bytes, the offsets are 28, 28 and 128. The empty
        // entry pushed for the second keeps the indexes aligned and adds nothing to the output.
        const auto same = std::find(subTables.begin(), subTables.end(), saved);
        if (same != subTables.end()) {
            offsets.push_back(offsets[static_cast<size_t>(same - subTables.begin())]);
            subTables.emplace_back();  // shares the earlier bytes
            continue;
        }
        offsets.push_back(next);
        next += static_cast<uint32_t>(saved.size());
        subTables.push_back(std::move(saved));
    }
    writer(FTableVersionNumber);
    writer(static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        const TCmapEncodingTableEntry& entry = *CmapMappingTable.Get(i);
        writer(entry.PlatFormID);
        writer(entry.PlatformSpecificEncodingID);
        writer(offsets[static_cast<size_t>(i)]);
    }
    // This order and the lack of padding between subtables must match the way next was advanced,
    // or the offsets already written would point to the wrong bytes.
    for (const QByteArray& bytes : subTables)
        writer(bytes);
}

uint32_t TTableCmap::GetEncodingEntry(int Index) const
{
    const TCmapEncodingTableEntry& entry = *CmapMappingTable.Get(Index);
    // For (3, 10) the result is 0x000A0003.
    return entry.PlatFormID | (static_cast<uint32_t>(entry.PlatformSpecificEncodingID) << 16);
}

TCmapEncodingSubTable* TTableCmap::GetCmapEncodingSubTable(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID) const
{
    TCmapEncodingTableEntry* entry = CmapMappingTable.Exists(PlatformID, PlatformSpecificEncodingID);
    return entry != nullptr ? entry->CmapEncodingSubTable.get() : nullptr;
}

void TTableCmap::AddCharacterEx(uint16_t aGlyphIndex, int32_t aCodepoint, bool aIsUnicodeFont)
{
    if (IsExcludedCodepoint(aCodepoint))
        return;
    int32_t macCode;
    // In a Unicode font the codes 0, 8, 9, 13 and 29 stand for themselves and skip the Mac Roman
    // conversion. In a symbol font 0xF041 becomes 0x41, and a code outside 0xF000 to 0xF0FF gives
    // -1, which makes the loop pass over the Macintosh records.
    if (aIsUnicodeFont)
        macCode = aCodepoint == 0 || aCodepoint == 8 || aCodepoint == 9 || aCodepoint == 13 || aCodepoint == 29
                      ? aCodepoint
                      : UnicodeToMacRoman(aCodepoint);
    else
        macCode = aCodepoint >= 0xF000 && aCodepoint <= 0xF0FF ? aCodepoint - 0xF000 : -1;
    for (const auto& entry : CmapMappingTable.EncodingTableEntries) {
        TCmapEncodingSubTable& subTable = *entry->CmapEncodingSubTable;
        if (entry->PlatFormID == 1) {
            if (macCode < 0)
                continue;
            // Mac code 240 is mapped to glyph 0 whichever glyph the caller passed.
            subTable.AddCharacterToGlyphIndexMappings(macCode == 240 ? 0 : aGlyphIndex, macCode);
        } else if (aCodepoint <= 0xFFFF || subTable.SupportsSupplementaryPlanes()) {
            // A code point such as 0x1F600 reaches only subtables that support the supplementary
            // planes; one up to 0xFFFF goes into every record that is not Macintosh.
            subTable.AddCharacterToGlyphIndexMappings(aGlyphIndex, aCodepoint);
        }
    }
}

int32_t TTableCmap::GetGlyphIndexFromUnicodeCharMapping(int32_t TheUnicodeValue) const
{
    // The value alone decides the record: 0x0041 is looked up in (3, 1) and 0x1F600 in (3, 10).
    // There is no second try in the other record, so -1 can also mean that the chosen one is
    // absent.
    const TCmapEncodingSubTable* subTable = GetCmapEncodingSubTable(3, TheUnicodeValue > 0xFFFF ? 10 : 1);
    return subTable != nullptr ? subTable->GetGlyphIndex(TheUnicodeValue) : -1;
}

int32_t TTableCmap::GetGlyphIndexFromMacCharMapping(int32_t TheUnicodeValue) const
{
    // The value is passed on unconverted, so despite the parameter's name it has to be a Mac Roman
    // code; callers with a Unicode value convert it first, as the Adobe standard encoding lookup
    // does.
    const TCmapEncodingSubTable* subTable = GetCmapEncodingSubTable(1, 0);
    return subTable != nullptr ? subTable->GetGlyphIndex(TheUnicodeValue) : -1;
}

int32_t TTableCmap::GetGlyphIndexFromSymbolCharMapping(int32_t TheUnicodeValue) const
{
    const TCmapEncodingSubTable* subTable = GetCmapEncodingSubTable(3, 0);
    // Callers give the short code: 0x41 is looked up as 0xF041.
    return subTable != nullptr ? subTable->GetGlyphIndex(TheUnicodeValue + 0xF000) : -1;
}

int32_t TTableCmap::GetFirstUnicodeCharMappingFromGlyphIndex(int32_t TheGlyphIndex) const
{
    const TCmapEncodingSubTable* subTable = GetCmapEncodingSubTable(3, 1);
    return subTable != nullptr ? subTable->GlyphsFirstMapping(TheGlyphIndex) : -1;
}

int32_t TTableCmap::GetFirstSymbolCharMappingFromGlyphIndex(int32_t TheGlyphIndex) const
{
    const TCmapEncodingSubTable* subTable = GetCmapEncodingSubTable(3, 0);
    if (subTable == nullptr)
        return -1;
    const int32_t code = subTable->GlyphsFirstMapping(TheGlyphIndex);
    // Undoes the shift of the symbol lookup, 0xF041 becoming 0x41. Codes below 0xF000 and the -1
    // for an unmapped glyph pass through unchanged.
    return code >= 0xF000 ? code - 0xF000 : code;
}

int32_t TTableCmap::GetGlyphIndexFromAdobeStandardEncodingVector(int32_t TheAdobeStandardEncodingVector) const
{
    const int32_t unicode = StandardEncodingToUnicode(TheAdobeStandardEncodingVector);
    if (unicode < 0)
        return -1;
    // The Windows records are tried first, then the Macintosh one with the same character as a Mac
    // Roman code. Glyph 0 counts as a find and ends the search, since only a negative answer means
    // unmapped.
    const int32_t glyph = GetGlyphIndexFromUnicodeCharMapping(unicode);
    if (glyph >= 0)
        return glyph;
    const int32_t mac = UnicodeToMacRoman(unicode);
    return mac >= 0 ? GetGlyphIndexFromMacCharMapping(mac) : -1;
}

bool TTableCmap::GetGlyphIndexFromCharMapping(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID,
                                              int32_t TheCharValue, int32_t& TheGlyphIndex) const
{
    const TCmapEncodingSubTable* subTable = GetCmapEncodingSubTable(PlatformID, PlatformSpecificEncodingID);
    if (subTable == nullptr)
        return false;
    const int32_t glyph = subTable->GetGlyphIndex(TheCharValue);
    // Repeated calls with the same variable therefore keep the highest glyph. With 5 on entry, a
    // code mapped to 3 answers false and leaves 5, while one mapped to 8 answers true and stores
    // 8. A caller who wants any glyph accepted starts with 0 or less.
    if (glyph < 0 || glyph < TheGlyphIndex)
        return false;
    TheGlyphIndex = glyph;
    return true;
}

void TTableCmap::GetMinMaxIndexValues(int32_t& FirstIndex, int32_t& LastIndex, int32_t& FirstCharIndexIndex,
                                      int32_t& LastCharIndexIndex) const
{
    // These values are what the caller gets when none of the records asked below exists.
    FirstIndex = 0;
    LastIndex = 0;
    FirstCharIndexIndex = -1;
    LastCharIndexIndex = -1;
    // The symbol record takes precedence over (3, 1). The (3, 10) record is then given the same
    // four variables, as the first call left them.
    const TCmapEncodingSubTable* bmp = GetCmapEncodingSubTable(3, 0);
    if (bmp == nullptr)
        bmp = GetCmapEncodingSubTable(3, 1);
    if (bmp != nullptr)
        bmp->GetMinMaxIndexValues(FirstIndex, LastIndex, FirstCharIndexIndex, LastCharIndexIndex);
    if (const TCmapEncodingSubTable* full = GetCmapEncodingSubTable(3, 10))
        full->GetMinMaxIndexValues(FirstIndex, LastIndex, FirstCharIndexIndex, LastCharIndexIndex);
}

void TTableCmap::DeleteGlyphMappings(int32_t TheGlyphIndex)
{
    // All records refer to the same glyph numbering, so deleting, inserting and swapping must
    // reach each of them; leaving one out would make its codes point to other glyphs.
    for (const auto& entry : CmapMappingTable.EncodingTableEntries)
        entry->CmapEncodingSubTable->DeleteGlyphMappings(TheGlyphIndex);
}

void TTableCmap::InsertGlyphMappings(int32_t TheGlyphIndex)
{
    for (const auto& entry : CmapMappingTable.EncodingTableEntries)
        entry->CmapEncodingSubTable->InsertGlyphMappings(TheGlyphIndex);
}

void TTableCmap::Swap(int32_t Index1, int32_t Index2)
{
    for (const auto& entry : CmapMappingTable.EncodingTableEntries)
        entry->CmapEncodingSubTable->Swap(Index1, Index2);
}

bool TTableCmap::RemoveInvalidMappings(int32_t NumberOfGlyphs)
{
    bool removed = false;
    // The call stands to the left of || on purpose: the other way round, evaluation would stop
    // calling it after the first record that removed something, and later records would keep their
    // invalid mappings.
    for (const auto& entry : CmapMappingTable.EncodingTableEntries)
        removed = entry->CmapEncodingSubTable->RemoveInvalidMappings(NumberOfGlyphs) || removed;
    return removed;
}

void TTableCmap::SaveGlyphMappingsToStream(TStream& StreamData, int32_t TheGlyphIndex) const
{
    TStreamHelper helper(StreamData);
    // The stream holds no platform or encoding, only one block for each record, last to first.
    // LoadGlyphMappingsFromStream walks the same way, so the records must be the same in number
    // and order at both ends.
    for (int i = CmapMappingTable.Count() - 1; i >= 0; --i) {
        const TCmapEncodingSubTable& subTable = *CmapMappingTable.Get(i)->CmapEncodingSubTable;
        std::vector<int32_t> codes;
        // The list is capped at 65535 codes so that its length fits the word written before it;
        // further codes of this glyph are left out.
        for (const auto& m : subTable.CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList)
            if (m.GlyphIndex == TheGlyphIndex && codes.size() < 0xFFFF)
                codes.push_back(m.Character);
        // Written even when it is 0, because the reader expects a count for each record and would
        // otherwise fall out of step.
        helper.WriteWord(static_cast<uint16_t>(codes.size()));
        for (int32_t code : codes)
            helper.WriteInteger(code);
    }
}

void TTableCmap::LoadGlyphMappingsFromStream(TStream& StreamData, int32_t TheGlyphIndex)
{
    TStreamHelper helper(StreamData);
    for (int i = CmapMappingTable.Count() - 1; i >= 0; --i) {
        const TCmapEncodingTableEntry& entry = *CmapMappingTable.Get(i);
        const uint16_t count = helper.ReadWord();
        // The codes are attached to the glyph number given now, which may differ from the one they
        // were saved under. The pair is taken from a present record, so AddMapping finds one and
        // the list does not grow during the loop.
        for (int k = 0; k < count; ++k)
            CmapMappingTable.AddMapping(entry.PlatFormID, entry.PlatformSpecificEncodingID,
                                        static_cast<uint16_t>(TheGlyphIndex), helper.ReadInteger());
    }
}

void TTableCmap::SaveToOtherFontGlyphMappingsToStream(TStream& StreamData, int32_t TheGlyphIndex) const
{
    TStreamHelper helper(StreamData);
    // The number of mappings is known only after the walk, so a zero is written here as a
    // placeholder and overwritten at the end.
    const int64_t countAt = StreamData.Position();
    uint16_t total = 0;
    helper.WriteWord(0);
    for (int i = CmapMappingTable.Count() - 1; i >= 0; --i) {
        const TCmapEncodingTableEntry& entry = *CmapMappingTable.Get(i);
        for (const auto& m : entry.CmapEncodingSubTable->CharacterToGlyphIndexMappings.CharacterToGlyphIndexMappingsList) {
            // One total covers all records, so the limit of 65535 applies to the glyph as a whole
            // and not to each record.
            if (m.GlyphIndex != TheGlyphIndex || total == 0xFFFF)
                continue;
            // Every mapping carries its own platform and encoding, so a reader does not depend on
            // having the same list of records, unlike with SaveGlyphMappingsToStream.
            helper.WriteWord(entry.PlatFormID);
            helper.WriteWord(entry.PlatformSpecificEncodingID);
            helper.WriteInteger(m.Character);
            ++total;
        }
    }
    const int64_t end = StreamData.Position();
    StreamData.SetPosition(countAt);
    helper.WriteWord(total);
    // Puts the position back behind the last mapping; otherwise whatever the caller writes next
    // would overwrite the mappings.
    StreamData.SetPosition(end);
}

void TTableCmap::FillFromMacintoshRoman(TCmapEncodingSubTable& aTarget, uint16_t aDestEncoding) const
{
    const TCmapEncodingSubTable* mac = GetCmapEncodingSubTable(1, 0);
    if (mac == nullptr)
        return;
    for (int i = mac->Count() - 1; i >= 0; --i) {
        const TCharacterToGlyphIndexMapping& m = mac->Get(i);
        const int32_t unicode = MacRomanToUnicode(m.Character);
        // Codes mapped to glyph 0, and codes without a Unicode value above 0, are left out for
        // both targets, although the symbol target does not use the Unicode value itself.
        if (m.GlyphIndex == 0 || unicode <= 0)
            continue;
        // Mac code 0x80 becomes 0xF080 in a symbol record and 0x00C4, its Unicode value, in a (3,
        // 1) record. Any other destination encoding receives nothing.
        if (aDestEncoding == 0)
            aTarget.AddCharacterToGlyphIndexMappings(m.GlyphIndex, m.Character + 0xF000);
        else if (aDestEncoding == 1)
            aTarget.AddCharacterToGlyphIndexMappings(m.GlyphIndex, unicode);
    }
}

void TTableCmap::ChangePlatform(uint16_t PlatformID, uint16_t SourcePlatformSpecificEncodingID,
                                uint16_t DestPlatformSpecificEncodingID)
{
    // An existing destination is left as it is, and only the source goes. Otherwise a format 4
    // record is made; the source's mappings are not carried over, since for platform 3 the new
    // record is filled from Macintosh Roman, and for other platforms it starts empty.
    const bool destExists = CmapMappingTable.Exists(PlatformID, DestPlatformSpecificEncodingID) != nullptr;
    CmapMappingTable.Remove(PlatformID, SourcePlatformSpecificEncodingID);
    if (destExists)
        return;
    TCmapEncodingSubTable* subTable = CmapMappingTable.AddNewPlatform(PlatformID, DestPlatformSpecificEncodingID, 4);
    if (subTable != nullptr && PlatformID == 3)
        FillFromMacintoshRoman(*subTable, DestPlatformSpecificEncodingID);
}

void TTableCmap::CopyFromMacintoshRomanToSymbol()
{
    TCmapEncodingSubTable* symbol = GetCmapEncodingSubTable(3, 0);
    if (symbol == nullptr)
        return;
    // The record itself is kept and only its content replaced, so pointers to the subtable stay
    // valid. Clearing first keeps old symbol codes from mixing with those taken from Macintosh
    // Roman.
    symbol->Clear();
    symbol->SetSubTableFormat(4);
    FillFromMacintoshRoman(*symbol, 0);
}

} // namespace vellumite
