#pragma once
// One character-to-glyph map of the 'cmap' table: a flat list of (code, glyph)
// mappings and, for format 14, the Unicode variation sequences, whatever the format;
// the format matters only when the map is read from or written to bytes. Formats 0,
// 2, 4, 6, 12, 13 and 14 are read and written.
//
// Reading is bounded: a subtable yields at most one mapping per code (a later
// mapping of a code already read is skipped), codes stay inside the Unicode code
// space, every count is held to what the bytes can carry, and the work done for
// overlapping ranges is capped, so a few bytes never expand into billions of
// mappings. Mappings are kept as values in one array.
#include <QByteArray>
#include <cstdint>
#include <vector>

#include "fontdata/font_data_types.h"
#include "platform/streams.h"

namespace vellumite {

// The number of Unicode code points, U+0000 to U+10FFFF.
constexpr int32_t kUnicodeCodeSpace = 0x110000;

class TCharacterToGlyphIndexMappings {
public:
    virtual ~TCharacterToGlyphIndexMappings() = default;

    // Appends; no sorting, duplicates allowed.
    void Add(int32_t aCharacter, uint16_t aGlyphIndex);
    const TCharacterToGlyphIndexMapping& Get(int Index) const { return CharacterToGlyphIndexMappingsList[static_cast<size_t>(Index)]; }
    TCharacterToGlyphIndexMapping& Items(int Index) { return CharacterToGlyphIndexMappingsList[static_cast<size_t>(Index)]; }
    int Count() const { return static_cast<int>(CharacterToGlyphIndexMappingsList.size()); }
    void Delete(int Index);
    void Clear() { CharacterToGlyphIndexMappingsList.clear(); }
    // Ascending by code; mappings of one code keep their order.
    void SortTheMappings();

    std::vector<TCharacterToGlyphIndexMapping> CharacterToGlyphIndexMappingsList;
};

// A variation sequence: a negative GlyphIndex (minus the base code point by
// convention) marks a default sequence, whose glyph is the base character's own.
struct TVariationSequence {
    int32_t Base = 0;
    int32_t Selector = 0;
    int32_t GlyphIndex = 0;
    bool operator==(const TVariationSequence&) const = default;
};

class TUnicodeVariationSequences {
public:
    virtual ~TUnicodeVariationSequences() = default;
    void AddSequence(int32_t aBase, int32_t aSelector, int32_t aGlyphIndex);
    // By selector, then by base.
    void SortForExport();
    int Count() const { return static_cast<int>(Items.size()); }
    const TVariationSequence& Get(int Index) const { return Items[static_cast<size_t>(Index)]; }
    void Clear() { Items.clear(); }

    std::vector<TVariationSequence> Items;
};

// Format 2 writing: one group of glyphs per high byte; a group whose glyphs are those
// of another group's stretch plus one delta is stored inside that group's block.
class TFormat2MappingGroups {
public:
    struct TGroup {
        uint16_t FirstLow = 0;
        uint16_t LastLow = 0;
        uint16_t EntryCount = 0;
        int16_t IdDelta = 0;
        bool Shared = false;
        bool Hosting = false;
        uint8_t Host = 0;
        uint8_t HostLow = 0;
        uint16_t BlockOffset = 0;
        bool Used = false;
        uint16_t Glyphs[256] = {};
    };

    // Codes above U+FFFF are the caller's to keep out; they are ignored here.
    TFormat2MappingGroups(uint32_t aSubTableLanguage, const TCharacterToGlyphIndexMappings& aMappings);
    // Writes the whole subtable, format word included, at aBytes' end.
    void SaveFormat(QByteArray& aBytes) const;

    uint32_t TheSubTableLanguage = 0;
    TGroup Groups[256];

private:
    bool Fits(const TGroup& aHost, int aHostLow, const TGroup& aGroup, int16_t& aDelta) const;
};

class TCmapEncodingSubTable {
public:
    TCmapEncodingSubTable() = default;
    virtual ~TCmapEncodingSubTable() = default;

    // Removes the mappings, not the variation sequences.
    void Clear() { CharacterToGlyphIndexMappings.Clear(); }

    // Reads the subtable at aStart of aTable (the whole 'cmap' table, or any bytes
    // holding the subtable). aInitialNumGlyphs 0 means no glyph limit; otherwise a
    // mapping to a glyph at or above it is dropped (not in format 14). A format 4
    // subtable without segments raises FontException "Cmap Format 4 NumberOfSegments=0 !";
    // everything else damaged is passed over with a warning.
    void LoadFromBytes(const QByteArray& aTable, int64_t aStart, uint16_t aInitialNumGlyphs);
    // Reads from aStream's position to its end.
    void LoadFromStream(TStream& aStream, uint16_t aInitialNumGlyphs);
    // Writes the subtable in its format at aStream's position, its length counted to
    // the end of what it writes. Raises FontException "Unsupported cmap encoding
    // format: Format %d Version %d" for a format it cannot write.
    void SaveToStream(TStream& aStream) const;
    QByteArray SavedBytes() const;
    // A copy through the bytes of the source's format.
    void Assign(const TCmapEncodingSubTable& aSource);

    void AddCharacterToGlyphIndexMappings(uint16_t aGlyphIndex, int32_t aCharacter)
    {
        CharacterToGlyphIndexMappings.Add(aCharacter, aGlyphIndex);
    }
    bool SupportsSupplementaryPlanes() const { return FSubTableFormat == 12 || FSubTableFormat == 13; }
    bool IsEmpty() const { return Count() == 0 && fUnicodeVariationSequences.Count() == 0; }
    int Count() const { return CharacterToGlyphIndexMappings.Count(); }
    const TCharacterToGlyphIndexMapping& Get(int Index) const { return CharacterToGlyphIndexMappings.Get(Index); }

    // The glyph of the first mapping of the code; -1 when none.
    int32_t GetGlyphIndex(int32_t aCharacter) const;
    // The code of the first mapping to the glyph; -1 when none.
    int32_t GlyphsFirstMapping(int32_t TheGlyphIndex) const;
    bool GlyphHasMappings(int32_t TheGlyphIndex) const;
    void GetMinMaxIndexValues(int32_t& FirstIndex, int32_t& LastIndex, int32_t& FirstCharIndexIndex,
                              int32_t& LastCharIndexIndex) const;
    bool HasCharacterInUnicodeRange(int32_t RangeStart, int32_t RangeEnd) const;

    // Glyph renumbering.
    void DeleteGlyphMappings(int32_t TheGlyphIndex);
    void InsertGlyphMappings(int32_t TheGlyphIndex);
    void ClearGlyphMappings(int32_t TheGlyphIndex);
    void Swap(int32_t Index1, int32_t Index2);
    void DeleteCharacterValue(int32_t aGlyphIndex, int32_t aCharacter);
    // Removes mappings to glyphs above NumberOfGlyphs; true when any went.
    bool RemoveInvalidMappings(int32_t NumberOfGlyphs);
    void RemoveAbove64K();
    void ConvertFromMacToMicrosoftUnicodeBMPOnly();
    bool CorrectSubTableFormat0() { return true; }
    bool CorrectSubTableFormat6() { return true; }

    uint32_t SubTableLanguage() const { return FSubTableLanguage; }
    void SetSubTableLanguage(uint32_t v) { FSubTableLanguage = v; }
    uint16_t SubTableFormat() const { return FSubTableFormat; }
    void SetSubTableFormat(uint16_t v) { FSubTableFormat = v; }
    TUnicodeVariationSequences& UnicodeVariationSequences() { return fUnicodeVariationSequences; }
    const TUnicodeVariationSequences& UnicodeVariationSequences() const { return fUnicodeVariationSequences; }

    TCharacterToGlyphIndexMappings CharacterToGlyphIndexMappings;

private:
    TUnicodeVariationSequences fUnicodeVariationSequences;
    uint32_t FSubTableLanguage = 0;
    uint16_t FSubTableFormat = 4;
};

} // namespace vellumite
