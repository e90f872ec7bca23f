#pragma once
// The Unicode range words of the OS/2 table (ulUnicodeRange1 to 4), computed from the
// characters a font maps. Each bit stands for one or more Unicode blocks; a bit is set
// when at least one of its blocks is supported on its own, that is when the font maps
// at least one per cent of the block's code points (counts are never added across the
// blocks of one bit). Control characters never count, and neither do characters the
// Unicode data marks undefined.
//
// Departures from a plain "any character of the block" test, all deliberate:
//   - bit 0 tests U+0020..U+007E and bit 1 U+00A0..U+00FF (printable characters only);
//   - bits 57 (any code point above the BMP), 60 (the BMP private use area) and 90
//     (the private use planes 15 and 16, each counted on its own) need one mapped
//     character rather than one per cent;
//   - bit 38 (mathematical operators) is cleared unless bit 7 (Greek) is set.

#include <cstdint>
#include <span>

#include "fontdata/font_data_types.h"

namespace vellumite {

// One block of the table: the bit it stands for and its code points, inclusive.
struct TUnicodeRangeBlock {
    int32_t Bit;
    int32_t First;
    int32_t Last;
};

// Every block of the table of OS/2 version 4 (bits 0..122), in bit order; bits
// 123..127 have no block.
std::span<const TUnicodeRangeBlock> UnicodeRangeBlocks();

// The first OS/2 version that gives the bit its current meaning; 0 for a bit that
// none assigns.
int32_t UnicodeRangeBitVersion(int32_t aBit);

// What the range calculation asks of a font.
class TCharacterRangeCounter {
public:
    virtual ~TCharacterRangeCounter() = default;
    // The mapped characters from aCodepointStart to aCodepointEnd (inclusive) that
    // the Unicode data does not mark undefined.
    virtual int32_t CharacterRangeCount(int32_t aCodepointStart, int32_t aCodepointEnd) const = 0;
    // At least one per cent of the range is mapped (see SupportsCharacterCount).
    virtual bool SupportsCharacterRange(int32_t aCodepointStart, int32_t aCodepointEnd) const;
};

// aCount >= (aCodepointEnd - aCodepointStart + 1) * 0.01, in doubles: a block of up to
// 100 code points needs one character, U+4E00..U+9FFF needs 210.
bool SupportsCharacterCount(int32_t aCount, int32_t aCodepointStart, int32_t aCodepointEnd);

// One range word (aWord 1..4) under the bit assignments of OS/2 version aVersion; a
// bit that version does not assign stays clear.
uint32_t CalculatedUnicodeRange(const TCharacterRangeCounter& aFont, int32_t aWord, int32_t aVersion);
uint32_t CalculatedUnicodeRange1(const TCharacterRangeCounter& aFont, int32_t aVersion);
uint32_t CalculatedUnicodeRange2(const TCharacterRangeCounter& aFont, int32_t aVersion);
uint32_t CalculatedUnicodeRange3(const TCharacterRangeCounter& aFont, int32_t aVersion);
uint32_t CalculatedUnicodeRange4(const TCharacterRangeCounter& aFont, int32_t aVersion);
// All four words.
TUnicodeRanges CalculatedUnicodeRanges(const TCharacterRangeCounter& aFont, int32_t aVersion);

// Bit n of the OS/2 Unicode range field: bit n mod 32 of word 1 + n div 32.
bool UnicodeRangeBit(const TUnicodeRanges& aRanges, int32_t aBit);

} // namespace vellumite
