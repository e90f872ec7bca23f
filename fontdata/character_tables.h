#pragma once
// The character data that start-up would otherwise parse from text, prepared at build
// time (data/chardata_tables.cmake): every list the carried files fill (the Unicode
// character table, scripts, blocks with their character counts, joining types,
// mirrored pairs, the Adobe glyph list, the legacy glyph names, the vendors) and the
// production glyph names made from them, as fixed records and UTF-16 text that start-up
// takes as they stand. The texts the lists get share the table's bytes.

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/code_point_runs.h"
#include "fontdata/unicode_categories.h"

namespace vellumite {

class TCanonicals;
class TFontVendors;
class TGlyphName;
class TGlyphNames;
class TLegacyGlyphNameList;
class TUnicodeArabicShapingEntries;
class TUnicodeBlocks;
class TUnicodeMapping;
class TUnicodeNames;
class TUnicodeOMPL;
class TUnicodeScripts;

// The component that carries the prepared table (fontdata/carried_data.h).
inline constexpr const char* kCharacterTablesComponent = "riCharacterTables";

// A stored value a prepared table is made from, by its size and CRC-32.
struct TTableSource {
    uint32_t Size = 0;
    uint32_t Crc = 0;
};

// The mark of any bytes (reads them through).
TTableSource TableSourceOf(const QByteArray& aValue);
// The marks of the stored values the prepared table is made from, as the build recorded
// them: the carried Unicode character table, script list, Adobe glyph list, blocks,
// joining types, mirrored pairs, vendors and legacy glyph names.
QList<TTableSource> CharacterTableSources();

// The lists a table is made of, each filled from its carried file (the blocks with
// their character counts from the character table).
struct TCharacterLists {
    const TUnicodeNames* Names = nullptr;
    const TGlyphNames* ProductionNames = nullptr;  // AddProductionGlyphNames of Names, sorted by code point
    const TUnicodeScripts* Scripts = nullptr;
    const TUnicodeBlocks* Blocks = nullptr;
    const TUnicodeArabicShapingEntries* ArabicShaping = nullptr;
    const TUnicodeOMPL* Mirroring = nullptr;
    const TGlyphNames* GlyphList = nullptr;  // sorted by code point
    const TLegacyGlyphNameList* LegacyGlyphNames = nullptr;
    const TFontVendors* Vendors = nullptr;
};

// The table of aLists, marked with the stored values it was made from. Empty when a
// list is missing.
QByteArray BuildCharacterTables(const TCharacterLists& aLists, const QList<TTableSource>& aSources);

class TCharacterTables {
public:
    // Takes a prepared table when it is whole and was made from exactly aSources;
    // otherwise Valid() is false and every fill leaves its list alone. The table's bytes
    // must outlive every list filled from it (the carried table lives as long as the
    // program).
    TCharacterTables(const QByteArray& aTable, const QList<TTableSource>& aSources);

    bool Valid() const { return fValid; }
    // Each replaces the entries of its list as loading the source text does.
    void FillUnicodeNames(TUnicodeNames& aNames) const;
    void FillScripts(TUnicodeScripts& aScripts) const;
    // With aCounts the blocks come with the character counts of the carried character
    // table, as CalculateBlockSizes gives them; without, as the file alone gives them.
    void FillBlocks(TUnicodeBlocks& aBlocks, bool aCounts) const;
    void FillArabicShaping(TUnicodeArabicShapingEntries& aEntries) const;
    void FillMirroring(TUnicodeOMPL& aPairs) const;
    // The glyph list sorted by code point, as SortByCodepoint leaves it.
    void FillGlyphList(TGlyphNames& aList) const;
    void FillLegacyGlyphNames(TLegacyGlyphNameList& aList) const;
    void FillVendors(TFontVendors& aVendors) const;
    // Adds the production names as AddProductionGlyphNames does: a name that aList
    // already holds is not given again.
    void AddProductionNames(TGlyphNames& aList) const;

private:
    static constexpr int kSectionCount = 17;
    struct TSection {
        uint32_t Offset = 0;
        uint32_t Count = 0;
    };
    // The records of a section, each made into a list item by aMake.
    template <typename TItem, typename TRecord, typename F>
    std::vector<std::unique_ptr<TItem>> Items(int aSection, F&& aMake) const;
    // The records of a section made into list items held in one block: aFill fills each
    // item, made empty, from its record.
    template <typename TItem, typename TRecord, typename F>
    std::vector<TItem> Block(int aSection, F&& aFill) const;
    // The records of a section, each passed to aTake.
    template <typename TRecord, typename F> void ForEach(int aSection, F&& aTake) const;
    // The records aFirst.. aFirst + aCount - 1 of a section, each passed to aTake.
    template <typename TRecord, typename F> void ForRange(int aSection, size_t aFirst, size_t aCount, F&& aTake) const;
    // The Unicode character table's entries aFirst.. aFirst + aCount - 1, into aOut.
    void FillMappings(size_t aFirst, size_t aCount, TUnicodeMapping* aOut) const;
    // The general category of the character table's entry aIndex, read in place.
    TGeneralCategory MappingCategory(size_t aIndex) const;
    // The code points of aCount entries, held as runs in section aRuns.
    TCodePointRuns CodePoints(int aRuns, size_t aCount) const;
    // The production names the table holds (their section holds one start more).
    size_t ProductionNameCount() const;
    // The canonical decompositions of the table.
    std::unique_ptr<TCanonicals> Canonicals() const;
    // The production names aFirst.. aFirst + aCount - 1, into aOut.
    void FillProductionNames(size_t aFirst, size_t aCount, TGlyphName* aOut) const;
    // The glyph names aFirst.. aFirst + aCount - 1 of a section, into aOut.
    void FillGlyphNames(int aSection, size_t aFirst, size_t aCount, TGlyphName* aOut) const;
    // The glyph names of a section, and in aHashes, when given, the hash of each.
    std::vector<TGlyphName> GlyphNames(int aSection, std::vector<uint32_t>* aHashes) const;
    // A text of the table (shares its bytes); empty when outside it.
    template <typename TRef> QString Text(const TRef& aRef) const;

    const char* fData = nullptr;
    TSection fSections[kSectionCount];
    uint32_t fTextOffset = 0;
    uint32_t fTextLength = 0;  // in UTF-16 units
    bool fValid = false;
};

} // namespace vellumite
