#pragma once
// How many of a font document's mapped characters fall into a code point range, the
// characters themselves, and the OS/2 Unicode and code-page range words that follow
// from them. Control characters (below U+0020) never count; a symbol font counts
// nothing in any range.

#include <cstdint>
#include <vector>

#include "fontdata/code_page_ranges.h"
#include "fontdata/font_data_types.h"
#include "fontdata/unicode_range_bits.h"

namespace vellumite {

class TCharacterContainer;
class TFontContainer;

// Mapped characters of a range: those the Unicode data knows, and those it marks
// undefined.
struct TCharRangeInfo {
    int32_t CountDefined = 0;
    int32_t CountUndefined = 0;
    bool operator==(const TCharRangeInfo&) const = default;
};

// The characters a range query found; the list does not own them.
using TCharacterRange = std::vector<TCharacterContainer*>;

// The range queries of one font document, over its code point map.
class TFontCharacterRanges : public TCharacterRangeCounter, public TCodePageFont {
public:
    explicit TFontCharacterRanges(TFontContainer& aFont) : fFont(aFont) {}

    // The index of the code point in the code point map when mapped. Otherwise with
    // aFirst the index of the first mapping above it (possibly the count of
    // mappings), without aFirst the index of the last one below it, or -1.
    int32_t CharacterRangeIndex(int64_t aCodepoint, bool aFirst) const;
    // Counts the mappings of aCodepointStart..aCodepointEnd (inclusive; the start
    // raised to U+0020) and appends them to aCharacterRange when one is given.
    TCharRangeInfo GetCharacterRangeEx(int32_t aCodepointStart, int32_t aCodepointEnd,
                                       TCharacterRange* aCharacterRange = nullptr) const;
    int32_t GetCharacterRange(int32_t aCodepointStart, int32_t aCodepointEnd,
                              TCharacterRange* aCharacterRange = nullptr) const;
    int32_t CharacterRangeCount(int32_t aCodepointStart, int32_t aCodepointEnd) const override;
    // At least one per cent of the range is mapped.
    bool SupportsCharacterRange(int32_t aCodepointStart, int32_t aCodepointEnd) const override;
    // The four Unicode range words: the bits of OS/2 version 4, or of version 1 in a
    // symbol font (where every count is 0).
    TUnicodeRanges CalculatedUnicodeRanges() const;
    // Stores the Unicode range words and the two code-page words in the font-wide
    // values; the first code-page word keeps the bits the calculation takes from it.
    void AutoCalcCharRanges() const;
    // The mapping of the code point, or nullptr.
    TCharacterContainer* CharacterByCodepoint(int64_t aCodepoint) const;

    // What the code-page calculation asks.
    bool IsSymbol() const override;
    int32_t GlyphIndexByCodepoint(int32_t aCodepoint) const override;
    uint32_t CodePageRange1() const override;

private:
    TFontContainer& fFont;
};

} // namespace vellumite
