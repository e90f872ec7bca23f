#pragma once
// Lists of glyphs of a font document that refer to the glyphs without owning them.

#include <cstdint>
#include <vector>

#include "font/glyph_container.h"

namespace vellumite {

// A growable list of glyph references; it does not own the glyphs.
class TGlyphContainerList {
public:
    void Add(TGlyphContainer* aGlyph) { fItems.push_back(aGlyph); }
    int Count() const { return static_cast<int>(fItems.size()); }
    // Raises EListError for a bad position.
    TGlyphContainer* Items(int aIndex) const;
    void Clear() { fItems.clear(); }

private:
    std::vector<TGlyphContainer*> fItems;
};

} // namespace vellumite
