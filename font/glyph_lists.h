#pragma once
// Lists of glyphs of a font document that refer to the glyphs without owning them.

#include <cstdint>
#include <functional>
#include <vector>

#include "font/glyph_container.h"

namespace vellumite {

class TFontContainer;

// A growable list of glyph references; it does not own the glyphs. The sorts compare
// one integer key per glyph and break ties by the glyphs' stored indexes.
class TGlyphContainerList {
public:
    virtual ~TGlyphContainerList() = default;

    void Add(TGlyphContainer* aGlyph) { fItems.push_back(aGlyph); }
    int Count() const { return static_cast<int>(fItems.size()); }
    // Raises EListError for a bad position.
    TGlyphContainer* Items(int aIndex) const;
    void Clear() { fItems.clear(); }
    // Inserts at aIndex (0 .. Count) and removes the entry at aIndex; EListError for
    // another position.
    void Insert(int aIndex, TGlyphContainer* aGlyph);
    void Delete(int aIndex);
    int IndexOf(const TGlyphContainer* aGlyph) const;

    // Appends the glyph unless the list holds it already.
    void AddUnique(TGlyphContainer* aGlyph);
    void AddUniqueRange(const TGlyphContainerList& aGlyphs);
    // Replaces the content by aList's glyphs in order, duplicates kept.
    void Assign(const TGlyphContainerList& aList);

    // Reference counters of the listed glyphs: set to 0, raised by one, any above 0.
    void ClearReferences() const;
    void ReferenceGlyphs() const;
    bool IsReferenced() const;

    // The same length and the same glyph at every position.
    bool Matches(const TGlyphContainerList& aOther) const;
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }

    // By the default master's advance width, left or right side bearing as integers
    // (0 for a glyph without a default master).
    void SortByAdvanceWidth();
    void SortByLSB();
    void SortByRSB();
    // By the smallest mapped code point; unmapped glyphs (-1) first.
    void SortByCodePoint();
    void SortByGlyphId();
    // Clears the sort names of all of aFontContainer's glyphs, then gives the listed
    // glyphs the first sort names of the font's recommended order.
    void BuildSortNames(TFontContainer& aFontContainer) const;
    // As the recommended order of the font would order the listed glyphs before it
    // looks at colour layers; overwrites the sort names of the font's glyphs.
    void SortByGlyphName(TFontContainer& aFontContainer);

    std::vector<TGlyphContainer*>::const_iterator begin() const { return fItems.begin(); }
    std::vector<TGlyphContainer*>::const_iterator end() const { return fItems.end(); }

private:
    void SortByKey(const std::function<int32_t(const TGlyphContainer&)>& aKey);

    std::vector<TGlyphContainer*> fItems;
};

} // namespace vellumite
