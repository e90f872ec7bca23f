#pragma once
// The code-page words of the OS/2 table (ulCodePageRange1 and 2), computed from
// the characters a font maps: for every code page its table of characters is taken
// from the carried code-page group and the share the font maps decides.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TqzkResourceGroupInline;

// What the calculation asks of a font.
class TCodePageFont {
public:
    virtual ~TCodePageFont() = default;
    // The font is a symbol font (its characters live in U+F000 to U+F0FF).
    virtual bool IsSymbol() const = 0;
    // The glyph mapped to a code point, -1 when it is not mapped.
    virtual int32_t GlyphIndexByCodepoint(int32_t codePoint) const = 0;
    // Whether the font maps at least 1 % of the code points first..last.
    virtual bool SupportsCharacterRange(int32_t first, int32_t last) const = 0;
    // The font's current first code-page word.
    virtual uint32_t CodePageRange1() const = 0;
};

// Whether a character belongs to the Windows-1252 repertoire.
bool IsWindows1252Char(uint32_t c);

// The Unicode values of one code-page table, in file order, duplicates kept.
class TCodePageList : public TList<uint32_t> {
public:
    bool IgnoreLatin1() const { return FIgnoreLatin1; }
    void SetIgnoreLatin1(bool value) { FIgnoreLatin1 = value; }

    void LoadFromFile(const QString& TheFilename);
    void LoadFromStream(TStream& Stream);
    void LoadFromStrings(const QStringList& lines);
    uint32_t GetUnicodeValue(int32_t Index) const { return Items(Index); }
    bool HasUnicodeValue(uint32_t TheUnicodeValue) const { return Contains(TheUnicodeValue); }

private:
    bool FIgnoreLatin1 = true;
};

class TCodePages {
public:
    virtual ~TCodePages() = default;

    uint32_t CalculatedCodePageRange1(const TCodePageFont& aFontContainerList,
                                      uint32_t aCurrenTCodePageRange) const;
    uint32_t CalculatedCodePageRange2(const TCodePageFont& aFontContainerList) const;
    // The second word in the upper half, the first (from the font's current first
    // word) in the lower half.
    uint64_t CalculatedCodePageRanges(const TCodePageFont& aFontContainerList) const;
    // Whether the font maps enough of the code page's table. A table that cannot be
    // had (no group, no entry, unreadable) supports nothing.
    bool SupportsCodePage(const QString& Key, const TCodePageFont& aFontContainerList) const;
};

// The code-page group the calculation reads, set by the font-data module.
extern TqzkResourceGroupInline* GlobalCodePagesResource;
// The process-wide calculator.
extern TCodePages* GlobalCodePages;

} // namespace vellumite
