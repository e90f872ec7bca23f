#pragma once
// The orders of a font document's glyphs.
//
// Every order but the reorder index puts the special glyphs first (".notdef", ".null",
// "nonmarkingreturn", "space" and the glyphs that stand in for them) and then compares
// by its own key: code point, name, glyph type or character. Each comparison is a
// strict weak ordering, so any comparison sort gives the same order up to glyphs that
// compare equal.
//
// The recommended order gives every glyph a sort name (TGlyphContainer::SortName)
// made of a glyph key, which groups the font into special glyphs and the space, Latin,
// marks, modifiers, numbers, Cyrillic, Greek, Hebrew, Arabic, characters without a
// script, other scripts and glyphs that resolve to nothing, followed by the glyph's
// name and index; it sorts by those names. The document's SortGlyphs and
// InitGlyphReordering (font/font_container.h) live in glyph_order.cpp.

#include <QString>

#include <cstdint>

#include "fontdata/font_data_types.h"
#include "font/glyph_naming.h"

namespace vellumite {

class TFontContainer;
class TGlyphContainer;

// The reorder index InitGlyphReordering adds to every glyph's index.
constexpr int32_t kGlyphReorderIndexBase = 1008197300;

// Names compared without case: ".notdef" 0, ".null" or "null" 1, "nonmarkingreturn" 2,
// "space" 3. Otherwise 0 for an unmapped glyph at index 0, 1 for a glyph mapping
// U+0000, 2 for one mapping U+000D, and -1 for a glyph that is not special.
int32_t SpecialGlyphRank(const TGlyphContainer& aGlyph);

// What the direct orders compare of one glyph, read once before a sort.
struct TGlyphSortRecord {
    TGlyphContainer* Glyph = nullptr;
    int32_t GlyphIndex = 0;
    int32_t SpecialRank = -1;
    int32_t FirstCodePoint = -1;
    int32_t ReorderIndex = 0;
    TGlyphType GlyphType = gtEmpty;
    QString Name;
    // The smallest code point as text with a..z taken as their capitals; empty when
    // that code point is not a valid one.
    QString CaselessCharacter;
    bool ValidCharacter = false;
};

TGlyphSortRecord MakeGlyphSortRecord(const TGlyphContainer& aGlyph);

// Three-way comparisons (negative: a sorts first). CompareSpecial decides only when
// one of the glyphs is special (aDecided); both special: by rank, then by index.
int32_t CompareSpecial(const TGlyphSortRecord& a, const TGlyphSortRecord& b, bool& aDecided);
// Named glyphs by ordinal comparison of their names, before unnamed ones; then by index.
int32_t CompareNames(const TGlyphSortRecord& a, const TGlyphSortRecord& b);
// The order of a direct key (every key but gsbRecommended, which orders by sort names).
int32_t CompareGlyphSortRecords(TGlyphSortBy aSortBy, const TGlyphSortRecord& a, const TGlyphSortRecord& b);
// The same for two glyphs of one font, their records read on the spot.
int32_t CompareGlyphs(TGlyphSortBy aSortBy, const TGlyphContainer& a, const TGlyphContainer& b);

// "10-1" for ".notdef", "10-2" for ".null", "null" and "NULL", "10-3" for
// "nonmarkingreturn" and "CR" (names compared exactly); empty for any other name.
QString GetSpecialGlyphSortKey(const QString& aGlyphName);
// The glyph's name, "-", its stored index and "_": the end of its sort name that makes
// every sort name unique.
QString GetGlyphSortSuffix(const TGlyphContainer& aGlyph);
// The key of code point aCodepoint as glyph aGlyph (whose class and name are looked
// at) with the name suffixes aSuffix; aMulti for a component of a ligature.
QString GetRecommendedSortKey(int32_t aCodepoint, const TGlyphContainer& aGlyph, const QString& aSuffix,
                              bool aMulti);

// The glyph keys and sort names of the recommended order of one font. Looks glyphs up
// by their names at its creation (the font must not rename glyphs meanwhile).
class TRecommendedGlyphOrder {
public:
    explicit TRecommendedGlyphOrder(TFontContainer& aFont);
    ~TRecommendedGlyphOrder();
    TRecommendedGlyphOrder(const TRecommendedGlyphOrder&) = delete;
    TRecommendedGlyphOrder& operator=(const TRecommendedGlyphOrder&) = delete;

    // The glyph key: by the preferred code point, else by the characters of the
    // ligature components the name names, else as a mark, a special glyph, or by index.
    QString GetRecommendedGlyphKey(const TGlyphContainer& aGlyph);
    // The first sort name of a glyph: its key, "-1-" and its sort suffix.
    QString RecommendedSortName(const TGlyphContainer& aGlyph);
    // Clears every glyph's sort name, then gives each its first sort name.
    void BuildRecommendedSortNames();
    // Unmapped colour layer glyphs get their base glyph's key, "-3-" and their own
    // sort suffix, so that they follow the base glyph.
    void BuildColorLayerSortNames();

private:
    TFontContainer& fFont;
    TFontGlyphNames& fNames;
};

} // namespace vellumite
