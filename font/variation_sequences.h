#pragma once
// The Unicode variation sequences of a font: a base character followed by a
// variation selector, mapped to a glyph of the font. The list keeps the order of
// creation and does not refuse a pair it holds already.

#include <cstdint>
#include <memory>

#include "platform/genericlist.h"

namespace vellumite {

class TFontContainer;
class TGlyphContainer;

class TUniVarSequence {
public:
    TUniVarSequence(int32_t aBase, int32_t aSelector, TGlyphContainer* aGlyph)
        : Base(aBase), Selector(aSelector), Glyph(aGlyph) {}
    virtual ~TUniVarSequence() = default;
    bool IsSame(int32_t aBase, int32_t aSelector) const { return Base == aBase && Selector == aSelector; }

    int32_t Base;
    int32_t Selector;
    TGlyphContainer* Glyph;  // not owned
};

class TUniVarSequences : public TObjectList<TUniVarSequence> {
public:
    explicit TUniVarSequences(TFontContainer* aFontContainer) : fFontContainer(aFontContainer) {}

    TFontContainer* FontContainer() const { return fFontContainer; }
    bool Exists(int32_t aBase, int32_t aSelector) const;
    TUniVarSequence* AddSequence(int32_t aBase, int32_t aSelector, TGlyphContainer* aGlyph);
    // Removes, last first, the sequences whose glyph is pending deletion.
    void DeleteMarkedGlyphs();
    // The same pairs, mapped to this font's glyphs at the source glyphs' indexes (the
    // list's range error for an index this font does not have; the entries before stay).
    void Assign(const TUniVarSequences& aSource);

private:
    TFontContainer* fFontContainer;  // not owned
};

} // namespace vellumite
