#include "font/variation_sequences.h"

#include "font/font_container.h"

namespace vellumite {

bool TUniVarSequences::Exists(int32_t aBase, int32_t aSelector) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->IsSame(aBase, aSelector)) return true;
    return false;
}

TUniVarSequence* TUniVarSequences::AddSequence(int32_t aBase, int32_t aSelector, TGlyphContainer* aGlyph)
{
    return Items(Add(std::make_unique<TUniVarSequence>(aBase, aSelector, aGlyph)));
}

void TUniVarSequences::DeleteMarkedGlyphs()
{
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->Glyph->States().Contains(gsDeletePending)) Delete(i);
}

void TUniVarSequences::Assign(const TUniVarSequences& aSource)
{
    if (&aSource == this) return;
    Clear();
    for (int32_t i = 0; i < aSource.Count(); ++i) {
        const TUniVarSequence* s = aSource[i];
        AddSequence(s->Base, s->Selector, fFontContainer->Items(s->Glyph->GlyphIndex()));
    }
}

} // namespace vellumite
