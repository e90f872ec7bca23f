/*
 * Stores glyph pointers in one vector, in a mode fixed at construction: the list either owns its
 * glyphs or merely refers to them, and each way of inserting accepts just one mode. Both kinds of
 * removal go through Extract, which decides by the mode whether ownership is handed out. The
 * membership tests reorder the whole list by pointer value when it is not flagged as sorted, so
 * positions read before such a call may no longer hold after it.
 */
#include "font/glyph_list.h"

#include <algorithm>

#include "font/glyph_container.h"
#include "platform/exception.h"

namespace vellumite {

TGlyphListEx::~TGlyphListEx()
{
    Clear();
}

void TGlyphListEx::CheckIndex(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
}

void TGlyphListEx::CheckOwning(bool aOwning) const
{
    if (fOwnsObjects != aOwning)
        throw EListError(aOwning ? QStringLiteral("The glyph list does not own its glyphs")
                                 : QStringLiteral("The glyph list owns its glyphs"));
}

TGlyphContainer* TGlyphListEx::Items(int32_t aIndex) const
{
    CheckIndex(aIndex);
    return fItems[static_cast<size_t>(aIndex)];
}

int32_t TGlyphListEx::IndexOf(const TGlyphContainer* aGlyph) const
{
    const auto it = std::find(fItems.begin(), fItems.end(), aGlyph);
    return it == fItems.end() ? -1 : static_cast<int32_t>(it - fItems.begin());
}

int32_t TGlyphListEx::Add(std::unique_ptr<TGlyphContainer> aGlyph)
{
    Insert(Count(), std::move(aGlyph));
    return Count() - 1;
}

void TGlyphListEx::Insert(int32_t aIndex, std::unique_ptr<TGlyphContainer> aGlyph)
{
    CheckOwning(true);
    if (aIndex < 0 || aIndex > Count())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    // The pointer is stored before it is released: if the vector fails to grow and throws, aGlyph
    // still owns the glyph and frees it.
    fItems.insert(fItems.begin() + aIndex, aGlyph.get());
    aGlyph.release();
    fSorted = false;
}

int32_t TGlyphListEx::AddReference(TGlyphContainer* aGlyph)
{
    InsertReference(Count(), aGlyph);
    return Count() - 1;
}

void TGlyphListEx::InsertReference(int32_t aIndex, TGlyphContainer* aGlyph)
{
    CheckOwning(false);
    if (aIndex < 0 || aIndex > Count())
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    fItems.insert(fItems.begin() + aIndex, aGlyph);
    fSorted = false;
}

void TGlyphListEx::Delete(int32_t aIndex)
{
    // The glyph has left the list before its destructor runs. For a list that does not own its
    // glyphs the pointer is empty and nothing is freed.
    std::unique_ptr<TGlyphContainer> glyph = Extract(aIndex);
    glyph.reset();
}

std::unique_ptr<TGlyphContainer> TGlyphListEx::Extract(int32_t aIndex)
{
    CheckIndex(aIndex);
    TGlyphContainer* glyph = fItems[static_cast<size_t>(aIndex)];
    fItems.erase(fItems.begin() + aIndex);
    return std::unique_ptr<TGlyphContainer>(fOwnsObjects ? glyph : nullptr);
}

void TGlyphListEx::Clear()
{
    // Swapping the vector out first means the list is already empty while the glyphs are
    // destroyed, so no destructor can reach a freed entry through it.
    std::vector<TGlyphContainer*> items;
    items.swap(fItems);
    if (fOwnsObjects)
        for (size_t i = items.size(); i-- > 0;) delete items[i];
}

void TGlyphListEx::Move(int32_t aCurIndex, int32_t aNewIndex)
{
    CheckIndex(aCurIndex);
    CheckIndex(aNewIndex);
    if (aCurIndex == aNewIndex) return;
    TGlyphContainer* glyph = fItems[static_cast<size_t>(aCurIndex)];
    fItems.erase(fItems.begin() + aCurIndex);
    // aNewIndex counts positions after the removal: moving 0 to 2 in a, b, c, d leaves b, c, d and
    // then gives b, c, a, d.
    fItems.insert(fItems.begin() + aNewIndex, glyph);
}

void TGlyphListEx::Exchange(int32_t aIndex1, int32_t aIndex2)
{
    CheckIndex(aIndex1);
    CheckIndex(aIndex2);
    std::swap(fItems[static_cast<size_t>(aIndex1)], fItems[static_cast<size_t>(aIndex2)]);
}

void TGlyphListEx::SortNeeded()
{
    if (fSorted) return;
    fSorted = true;
    std::sort(fItems.begin(), fItems.end(),
              [](const TGlyphContainer* a, const TGlyphContainer* b) { return GetKey(a) < GetKey(b); });
}

bool TGlyphListEx::Find(const TGlyphContainer* aGlyphContainer, int32_t& aIndex)
{
    SortNeeded();
    // Only the address is compared; the glyph passed in is not dereferenced.
    const uintptr_t key = GetKey(aGlyphContainer);
    int32_t lo = 0;
    int32_t hi = Count() - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uintptr_t k = GetKey(fItems[static_cast<size_t>(mid)]);
        if (k < key) {
            lo = mid + 1;
        } else if (k > key) {
            hi = mid - 1;
        } else {
            aIndex = mid;
            return true;
        }
    }
    // When the search fails, lo is the first position with a larger key. With keys 10, 20, 30 and
    // a search for 25, lo goes from 0 to 2, hi drops to 1, and the result is 2.
    aIndex = lo;
    return false;
}

bool TGlyphListEx::ExistsEx(const TGlyphContainer* aGlyphContainer)
{
    int32_t index = 0;
    return Find(aGlyphContainer, index);
}

bool TGlyphListEx::AddUnique(TGlyphContainer* aGlyphContainer)
{
    int32_t index = 0;
    if (Find(aGlyphContainer, index)) return false;
    InsertReference(index, aGlyphContainer);
    // InsertReference clears the flag, but inserting at the position from Find keeps the order, so
    // setting it again spares the next search a full sort.
    fSorted = true;
    return true;
}

} // namespace vellumite
