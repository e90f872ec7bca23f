#pragma once
// Mirrored pairs (Bidi_Mirroring_Glyph, in the line format of BidiMirroring.txt),
// Arabic joining types ("ArabicShaping.txt") and conversion of characters and texts
// between Unicode and Windows code pages.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/code_point_pages.h"
#include "fontdata/font_data_types.h"
#include "platform/streams.h"

namespace vellumite {

class TOMPLPair {
public:
    virtual ~TOMPLPair() = default;
    uint32_t UnicodeValue = 0;
    uint32_t Mirror = 0;
};

// The mirroring pairs, sorted by code point when loaded.
class TUnicodeOMPL {
public:
    virtual ~TUnicodeOMPL() = default;

    int Count() const { return static_cast<int>(fItems.size()); }
    TOMPLPair* Items(int index) const { return const_cast<TOMPLPair*>(&fItems.at(static_cast<size_t>(index))); }
    bool SortedByCodepoint() const { return fSortedByCodepoint; }

    // Raises EFOpenError for a file that cannot be opened.
    void LoadFromFile(const QString& Filename);
    void LoadFromStream(TStream& fsData);
    // Takes the pairs and sorts them by code point.
    void Assign(std::vector<TOMPLPair> aItems);
    // True with the partner in `vMirror` when the code point has a pair.
    bool Exists(int32_t aCharMapping, uint64_t& vMirror) const;

private:
    // In one block: the list is made once at start-up and only read after.
    std::vector<TOMPLPair> fItems;
    bool fSortedByCodepoint = false;
};

class TQZUnicodeArabicShapingEntry {
public:
    virtual ~TQZUnicodeArabicShapingEntry() = default;
    uint32_t CodePoint = 0;
    TOpenTypeJoiningTypes JoiningType = OTJTUndefined;
};

// The joining types, sorted by code point when loaded.
class TUnicodeArabicShapingEntries {
public:
    virtual ~TUnicodeArabicShapingEntries() = default;

    int Count() const { return static_cast<int>(fItems.size()); }
    TQZUnicodeArabicShapingEntry* Items(int index) const {
        return const_cast<TQZUnicodeArabicShapingEntry*>(&fItems.at(static_cast<size_t>(index)));
    }
    bool SortedByCodepoint() const { return fSortedByCodepoint; }

    // A missing file gives an empty list.
    void LoadFromFile(const QString& TheFilename);
    void LoadFromStream(TStream& fsData);
    // Takes the entries and sorts them by code point.
    void Assign(std::vector<TQZUnicodeArabicShapingEntry> aItems);
    TOpenTypeJoiningTypes GetArabicShapingEntry(int64_t aCharMapping) const;

private:
    void LoadFromLines(const QStringList& lines);

    // In one block, as the mirrored pairs.
    std::vector<TQZUnicodeArabicShapingEntry> fItems;
    bool fSortedByCodepoint = false;
    // The joining type of each code point listed (the first entry's).
    TCodePointPages<uint8_t> fTypes{OTJTUndefined};
};

// The process-wide lists, created and filled at start-up.
extern TUnicodeOMPL* GlobalUnicodeOMPL;
extern TUnicodeArabicShapingEntries* GlobalArabicShaping;

int32_t CodePageCharToUnicode(int32_t Code, int32_t CodePage);
int32_t UnicodeToCodePageChar(int32_t Character, int32_t CodePage);
QString UnicodeToCodePageText(const QString& Text, int32_t CodePage);
QString CodePageTextToUnicode(const QString& Text, int32_t CodePage);

} // namespace vellumite
