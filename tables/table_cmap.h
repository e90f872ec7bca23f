#pragma once
// The character-to-glyph mapping table ('cmap'): encoding records, each a (platform,
// encoding) pair with a subtable of its own. Byte-identical subtables are written
// once and shared by their records; the Windows Chinese and Korean encodings (3, 3),
// (3, 4) and (3, 5) are held in Unicode and converted from and to their code pages
// (936, 950, 949) when read and written.
//
// Reading is bounded: a subtable maps each code at most once (see cmap_subtables.h)
// and the whole table holds at most kMaxCmapMappings mappings; records beyond are
// dropped with a warning.
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/table_base.h"
#include "tables/cmap_subtables.h"

namespace vellumite {

constexpr int64_t kMaxCmapMappings = 4 * int64_t(kUnicodeCodeSpace);

class TCmapEncodingTableEntry {
public:
    TCmapEncodingTableEntry(uint16_t aPlatFormID, uint16_t aPlatformSpecificEncodingID)
        : PlatFormID(aPlatFormID), PlatformSpecificEncodingID(aPlatformSpecificEncodingID),
          CmapEncodingSubTable(std::make_unique<TCmapEncodingSubTable>())
    {
    }
    virtual ~TCmapEncodingTableEntry() = default;

    uint16_t PlatFormID;
    uint16_t PlatformSpecificEncodingID;
    std::unique_ptr<TCmapEncodingSubTable> CmapEncodingSubTable;
};

class TCmapMappingTable {
public:
    virtual ~TCmapMappingTable() = default;

    // The last record of the pair, or null.
    TCmapEncodingTableEntry* Exists(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID) const;
    // A new record in (platform, encoding) order, answering its subtable; null when the
    // pair exists already (platform 1 excepted, which may hold a pair twice).
    TCmapEncodingSubTable* Add(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID);
    // Adds the mapping to the record of the pair, appending a format 4 record when
    // there is none.
    void AddMapping(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID, uint16_t GlyphIndex, int32_t Character);
    // aSubTableFormat -1 takes the default format of the pair.
    TCmapEncodingSubTable* AddNewPlatform(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID, int aSubTableFormat);
    // Frees and removes every record of the pair.
    void Remove(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID);
    void RemoveEmptyEncodingTables();
    void Clear() { EncodingTableEntries.clear(); }
    TCmapEncodingTableEntry* Get(int Index) const { return EncodingTableEntries[static_cast<size_t>(Index)].get(); }
    int Count() const { return static_cast<int>(EncodingTableEntries.size()); }

    static int DefaultSubTableFormat(uint16_t PlatFormID, uint16_t PlatformSpecificEncodingID);

    std::vector<std::unique_ptr<TCmapEncodingTableEntry>> EncodingTableEntries;
};

class TTableCmap : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'cmap'.
    explicit TTableCmap(const TTag& aTableTag = TTag("cmap"));

    void Clear() { CmapMappingTable.Clear(); }
    void SaveToStream(TStream& aStream) const override;
    // True when no record is left after those with an empty subtable are dropped; the
    // records are dropped by RemoveEmptyEncodingTables, which the table list calls
    // before asking.
    bool IsEmpty() const override;
    void RemoveEmptyEncodingTables() { CmapMappingTable.RemoveEmptyEncodingTables(); }

    // The glyph count that limits the mappings of the next load; 0 means no limit.
    void InitializeNumGlyphs(int32_t aValue) { FInitialNumGlyphs = static_cast<uint16_t>(aValue); }
    uint16_t InitialNumGlyphs() const { return FInitialNumGlyphs; }
    uint16_t TableVersionNumber() const { return FTableVersionNumber; }

    int GetNumberOfEncodingTables() const { return CmapMappingTable.Count(); }
    int NumberOfEncodingTables() const { return GetNumberOfEncodingTables(); }
    // Platform ID in the low 16 bits, encoding ID in the high 16 bits.
    uint32_t GetEncodingEntry(int Index) const;
    TCmapEncodingTableEntry* GetCmapEncodingTableEntry(int Index) const { return CmapMappingTable.Get(Index); }
    TCmapEncodingTableEntry* GetCmapEncodingTableEntryFromPP(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID) const
    {
        return CmapMappingTable.Exists(PlatformID, PlatformSpecificEncodingID);
    }
    TCmapEncodingSubTable* GetCmapEncodingSubTable(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID) const;

    TCmapEncodingSubTable* AddNewPlatform(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID)
    {
        return CmapMappingTable.AddNewPlatform(PlatformID, PlatformSpecificEncodingID, -1);
    }
    void AddForLastResort() { CmapMappingTable.AddNewPlatform(3, 10, 13); }
    void DeletePlatform(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID)
    {
        CmapMappingTable.Remove(PlatformID, PlatformSpecificEncodingID);
    }
    void Add(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID, uint16_t GlyphIndex, uint16_t Character)
    {
        CmapMappingTable.AddMapping(PlatformID, PlatformSpecificEncodingID, GlyphIndex, Character);
    }
    // Maps one code point into every record: the Macintosh records receive its Mac
    // OS Roman code (for a symbol font, the code point less 0xF000), the others the
    // code point itself when their format can hold it.
    void AddCharacterEx(uint16_t aGlyphIndex, int32_t aCodepoint, bool aIsUnicodeFont);

    // Lookups; -1 when the record or the mapping is absent.
    int32_t GetGlyphIndexFromUnicodeCharMapping(int32_t TheUnicodeValue) const;
    int32_t GetGlyphIndexFromMacCharMapping(int32_t TheUnicodeValue) const;
    int32_t GetGlyphIndexFromSymbolCharMapping(int32_t TheUnicodeValue) const;
    int32_t GetFirstUnicodeCharMappingFromGlyphIndex(int32_t TheGlyphIndex) const;
    int32_t GetFirstSymbolCharMappingFromGlyphIndex(int32_t TheGlyphIndex) const;
    int32_t GetGlyphIndexFromAdobeStandardEncodingVector(int32_t TheAdobeStandardEncodingVector) const;
    // True, setting TheGlyphIndex, when the code is mapped in the record and its glyph
    // is not below TheGlyphIndex's value on entry.
    bool GetGlyphIndexFromCharMapping(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID, int32_t TheCharValue,
                                      int32_t& TheGlyphIndex) const;
    void GetMinMaxIndexValues(int32_t& FirstIndex, int32_t& LastIndex, int32_t& FirstCharIndexIndex,
                              int32_t& LastCharIndexIndex) const;

    // Glyph renumbering in every record.
    void DeleteGlyphMappings(int32_t TheGlyphIndex);
    void InsertGlyphMappings(int32_t TheGlyphIndex);
    void Swap(int32_t Index1, int32_t Index2);
    bool RemoveInvalidMappings(int32_t NumberOfGlyphs);

    // One glyph's mappings through a stream of the program's own (little-endian),
    // records from the last to the first.
    void SaveGlyphMappingsToStream(TStream& StreamData, int32_t TheGlyphIndex) const;
    void LoadGlyphMappingsFromStream(TStream& StreamData, int32_t TheGlyphIndex);
    void SaveToOtherFontGlyphMappingsToStream(TStream& StreamData, int32_t TheGlyphIndex) const;

    void ChangePlatform(uint16_t PlatformID, uint16_t SourcePlatformSpecificEncodingID,
                        uint16_t DestPlatformSpecificEncodingID);
    void CopyFromMacintoshRomanToSymbol();

    TCmapMappingTable CmapMappingTable;

protected:
    void LoadFromWindow(TTableWindow& aTable) override;

private:
    void FillFromMacintoshRoman(TCmapEncodingSubTable& aTarget, uint16_t aDestEncoding) const;

    uint16_t FTableVersionNumber = 0;
    uint16_t FInitialNumGlyphs = 0;
};

} // namespace vellumite
