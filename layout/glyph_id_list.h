#pragma once
// A list of 16-bit glyph ids in the order they were added: the glyphs of one class of a
// ClassDef table, the glyphs of a Coverage table.

#include <algorithm>
#include <cstdint>

#include "platform/genericlist.h"

namespace vellumite {

class TGlyphIdList : public TList<uint16_t> {
public:
    uint16_t GlyphID(int32_t index) const { return Items(index); }
    // Appends the id unless the list holds it; true when appended.
    bool AddUnique(uint16_t aGlyphId) {
        if (Contains(aGlyphId)) return false;
        Add(aGlyphId);
        return true;
    }
    // Ascending by glyph id.
    void SortByGlyphIndex() { std::sort(Raw().begin(), Raw().end()); }
    void Assign(const TGlyphIdList& aSource) {
        Clear();
        Raw() = aSource.ToArray();
    }
};

} // namespace vellumite
