#pragma once
// The character data that start-up would otherwise parse from text, prepared at build
// time (data/chardata_tables.cmake): every entry of the carried Unicode character table
// and the production glyph names made from it, as fixed records and UTF-16 text that
// start-up takes as they stand. The names the lists get share the table's bytes.

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace vellumite {

class TGlyphNames;
class TUnicodeNames;

// The component that carries the prepared table (fontdata/carried_data.h).
inline constexpr const char* kCharacterTablesComponent = "riCharacterTables";

// The stored values the prepared table is made from: the carried Unicode character
// table, script list and Adobe glyph list.
QList<QByteArray> CharacterTableSources();

// The table of aNames and of aProductionNames (the list AddProductionGlyphNames made
// from aNames), marked with the stored values it was made from.
QByteArray BuildCharacterTables(const TUnicodeNames& aNames, const TGlyphNames& aProductionNames,
                                const QList<QByteArray>& aSources);

class TCharacterTables {
public:
    // Takes a prepared table when it is whole and was made from exactly aSources;
    // otherwise Valid() is false. The table's bytes must outlive every list filled
    // from it (the carried table lives as long as the program).
    TCharacterTables(const QByteArray& aTable, const QList<QByteArray>& aSources);

    bool Valid() const { return fValid; }
    // Replaces the entries of aNames, as LoadFromStream of the source text does.
    void FillUnicodeNames(TUnicodeNames& aNames) const;
    // Adds the production names as AddProductionGlyphNames does: a name that aList
    // already holds is not given again.
    void AddProductionNames(TGlyphNames& aList) const;

private:
    const char* fData = nullptr;
    uint32_t fMappingCount = 0;
    uint32_t fMappingsOffset = 0;
    uint32_t fNameCount = 0;
    uint32_t fNamesOffset = 0;
    uint32_t fTextOffset = 0;
    uint32_t fTextLength = 0;  // in UTF-16 units
    bool fValid = false;
};

} // namespace vellumite
