/*
 * Answers range queries by finding the first and last index in the font's sorted code point map
 * and walking the characters between them. The Unicode and code-page calculations receive this
 * object and ask their questions through its overrides.
 */
#include "font/character_ranges.h"

#include <algorithm>

#include "font/font_container.h"

namespace vellumite {

// With only U+0041 and U+0043 mapped, U+0042 gives index 1 with aFirst and 0 without it.
int32_t TFontCharacterRanges::CharacterRangeIndex(int64_t aCodepoint, bool aFirst) const
{
    TCharacterList& characters = fFont.Characters();
    int32_t index = 0;
    if (characters.Find(aCodepoint, index))
        return index;
    return aFirst ? index : index - 1;
}

TCharRangeInfo TFontCharacterRanges::GetCharacterRangeEx(int32_t aCodepointStart, int32_t aCodepointEnd,
                                                         TCharacterRange* aCharacterRange) const
{
    TCharRangeInfo info;
    const int32_t start = std::max(aCodepointStart, 0x20);
    if (fFont.IsSymbol() || aCodepointEnd < start)
        return info;
    const int32_t first = CharacterRangeIndex(start, true);
    if (first < 0)
        return info;
    const int32_t last = CharacterRangeIndex(aCodepointEnd, false);
    // An empty range shows as last before first. This also covers a start above every mapping,
    // where first equals the count and must not be used as an index.
    if (last < 0 || last < first)
        return info;
    TCharacterList& characters = fFont.Characters();
    for (int32_t i = first; i <= last; ++i) {
        TCharacterContainer* character = characters.Items(i);
        if (character->IsUndefined())
            ++info.CountUndefined;
        else
            ++info.CountDefined;
        // Undefined characters are appended too, so the list can be longer than the CountDefined
        // that GetCharacterRange returns.
        if (aCharacterRange != nullptr)
            aCharacterRange->push_back(character);
    }
    return info;
}

int32_t TFontCharacterRanges::GetCharacterRange(int32_t aCodepointStart, int32_t aCodepointEnd,
                                                TCharacterRange* aCharacterRange) const
{
    return GetCharacterRangeEx(aCodepointStart, aCodepointEnd, aCharacterRange).CountDefined;
}

int32_t TFontCharacterRanges::CharacterRangeCount(int32_t aCodepointStart, int32_t aCodepointEnd) const
{
    return GetCharacterRangeEx(aCodepointStart, aCodepointEnd).CountDefined;
}

bool TFontCharacterRanges::SupportsCharacterRange(int32_t aCodepointStart, int32_t aCodepointEnd) const
{
    // The qualified name selects the base class test; without it this method would call itself.
    return TCharacterRangeCounter::SupportsCharacterRange(aCodepointStart, aCodepointEnd);
}

TUnicodeRanges TFontCharacterRanges::CalculatedUnicodeRanges() const
{
    // The namespace qualifier is needed because the plain name would find this member instead of
    // the free function.
    return vellumite::CalculatedUnicodeRanges(*this, fFont.IsSymbol() ? 1 : 4);
}

// Const applies to this query object only; the font's metrics are changed through the reference it
// holds.
void TFontCharacterRanges::AutoCalcCharRanges() const
{
    TGlobalMetrics& gm = fFont.GlobalMetrics();
    const TUnicodeRanges ranges = CalculatedUnicodeRanges();
    gm.SetUnicodeRange1(ranges.Range1);
    gm.SetUnicodeRange2(ranges.Range2);
    gm.SetUnicodeRange3(ranges.Range3);
    gm.SetUnicodeRange4(ranges.Range4);
    // The current word is an input to its own calculation, so it is read before being replaced.
    gm.SetCodePageRange1(GlobalCodePages->CalculatedCodePageRange1(*this, gm.CodePageRange1()));
    gm.SetCodePageRange2(GlobalCodePages->CalculatedCodePageRange2(*this));
}

TCharacterContainer* TFontCharacterRanges::CharacterByCodepoint(int64_t aCodepoint) const
{
    TCharacterList& characters = fFont.Characters();
    int32_t index = 0;
    return characters.Find(aCodepoint, index) ? characters.Items(index) : nullptr;
}

bool TFontCharacterRanges::IsSymbol() const { return fFont.IsSymbol(); }

int32_t TFontCharacterRanges::GlyphIndexByCodepoint(int32_t aCodepoint) const
{
    return fFont.GlyphIndexByCodepoint(aCodepoint);
}

uint32_t TFontCharacterRanges::CodePageRange1() const { return fFont.GlobalMetrics().CodePageRange1(); }

// Appends to aList without clearing it. A glyph outside a font adds nothing, and code points
// without a mapping are skipped.
void TGlyphContainer::AddCharactersToRange(TCharacterRange& aList) const
{
    TFontContainer* font = FontContainerOf(*this);
    if (font == nullptr) return;
    const TFontCharacterRanges ranges(*font);
    const TCodePointList& codepoints = CodePointList();
    for (int32_t i = 0; i < codepoints.Count(); ++i)
        if (TCharacterContainer* character = ranges.CharacterByCodepoint(codepoints[i]))
            aList.push_back(character);
}

} // namespace vellumite
