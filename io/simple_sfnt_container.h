#pragma once
// TSimpleTrueTypeFont: an sfnt font file held as its offset table and one raw byte block
// per table, without interpreting any table. The web-font writers take each table's
// tag, checksum, length and bytes from it; it also writes a set of raw tables back as an
// sfnt file.
//
// Reading checks only that every directory entry and every table lies within the
// stream ("Stream index out of bounds"); the sfnt version, the search fields, checksums
// and overlaps are taken as they are. A second load appends to the table list.
//
// The table list can be put in three orders: creation (the source directory order),
// the offset of each table's data in the source file, and tag bytes.

#include <QString>
#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "fontdata/opentype_tag.h"
#include "foundation/exceptions.h"
#include "platform/exception.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(ESimpleTrueTypeFontException, Exception);

// The sfnt offset table, held as numbers.
struct TTrueTypeFontHeader {
    TFixedRec SFNTVersion;
    uint16_t numTables = 0;
    uint16_t searchRange = 0;
    uint16_t entrySelector = 0;
    uint16_t rangeShift = 0;
};

// One table directory entry, held as numbers. Tag is always four bytes as the file holds
// them; its Value() orders tags by their bytes.
struct TTrueTypeTableEntry {
    TTag Tag = TTag::FromValue(0);
    uint32_t CheckSum = 0;
    uint32_t Offset = 0;
    uint32_t Length = 0;
};

class TTrueTypeTableInfoList;

// One table: its directory entry and its bytes exactly as in the file (unpadded).
class TTrueTypeTableInfo : public TObjectEx {
public:
    // Takes the list's next creation number and appends itself to aInfoList, which owns it.
    static TTrueTypeTableInfo* Create(TTrueTypeTableInfoList& aInfoList);
    TTrueTypeTableInfo(const TTrueTypeTableInfo&) = delete;
    TTrueTypeTableInfo& operator=(const TTrueTypeTableInfo&) = delete;

    // The creation number: 1, 2, 3, ... in the order the directory was read.
    int32_t Id() const { return fId; }
    TMemoryStream& Stream() { return fStream; }
    const TMemoryStream& Stream() const { return fStream; }
    // The entry's tag as four characters.
    TTag GetTag() const { return Entry.Tag; }

    // Not used by the writers of this program.
    int32_t TransformLength = 0;
    TTrueTypeTableEntry Entry;

private:
    TTrueTypeTableInfo() = default;
    int32_t fId = 0;
    TMemoryStream fStream;
};

// The tables of a font; owns them.
class TTrueTypeTableInfoList : public TObjectList<TTrueTypeTableInfo> {
public:
    // The first table in list order whose tag is aTag (cut to four characters, compared
    // byte for byte, so "os/2" does not find "OS/2"); nullptr when none.
    TTrueTypeTableInfo* GetTableByTag(const TTag& aTag) const;
    // Ascending creation number (the source directory order).
    void SortByIndex();
    // Ascending offset of the data in the source file.
    void SortByOffset();
    // Ascending tag bytes.
    void SortByWOFF2Order();

    // The last creation number handed out (0 for a new list).
    int32_t LastId() const { return fLastId; }

private:
    friend class TTrueTypeTableInfo;
    template <typename Less> void SortBy(Less aLess);
    int32_t fLastId = 0;
};

class TSimpleTrueTypeFont : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(ESimpleTrueTypeFontException)

    TSimpleTrueTypeFont() = default;
    TSimpleTrueTypeFont(const TSimpleTrueTypeFont&) = delete;
    TSimpleTrueTypeFont& operator=(const TSimpleTrueTypeFont&) = delete;

    // Reads the font from position 0 of aStream (the caller positions it there). Fewer
    // than 12 bytes raise ESimpleTrueTypeFontException "Not a valid TrueTypeFont"; a
    // directory entry or a table beyond the end raises EStreamGuardException "Stream
    // index out of bounds" (the tables read so far stay). Zero-length tables get no
    // bytes and are not looked for. True when it returns.
    bool LoadFromStream(TStream& aStream);
    // Reads the whole file into memory and loads it.
    void LoadFromFile(const QString& aFileName);

    // Writes the header and the tables in list order from position 0: the offset table
    // (sfnt version and table count as held, search fields for the list's count), the
    // directory in list order (checksums as held), then each table's bytes padded with
    // zeros to a multiple of 4. Sort by tag first for the usual directory order.
    void SaveToStream(TStream& aStream);
    void SaveToFile(const QString& aFileName);

    // Sets the sfnt version and the table count written by the next save.
    void SetHeaderFields(const TFixedRec& aSFNTVersion, uint16_t aNumTables);

    TTrueTypeTableInfoList& Tables() { return fTables; }
    const TTrueTypeTableInfoList& Tables() const { return fTables; }
    // The byte size of the stream last loaded.
    int64_t Size() const { return fSize; }
    const TTrueTypeFontHeader& Header() const { return fHeader; }

private:
    TTrueTypeTableInfoList fTables;
    int64_t fSize = 0;
    TTrueTypeFontHeader fHeader;
};

} // namespace vellumite
