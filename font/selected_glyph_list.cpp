/*
 * Implements a set of glyph indexes on one integer list, looked up by binary search. Copying or
 * loading a whole list only drops the sorted flag; the sort itself waits for the next Find,
 * through which each test, selection and deselection of an index goes.
 */
#include "font/selected_glyph_list.h"

#include <algorithm>

namespace vellumite {

TSelectedGlyphList::TSelectedGlyphList() : fIntegerList(std::make_unique<TIntegerList>()) {}

TSelectedGlyphList::~TSelectedGlyphList() = default;

void TSelectedGlyphList::Clear()
{
    fIntegerList->Clear();
}

void TSelectedGlyphList::ListNotify(int32_t aAdded)
{
    // Removing entries cannot disturb the order, so only a positive count drops the flag.
    if (aAdded > 0)
        fSorted = false;
}

void TSelectedGlyphList::CheckSorted()
{
    if (fSorted)
        return;
    fSorted = true;
    fIntegerList->Sort();
}

bool TSelectedGlyphList::Find(int32_t GlyphIndex, int32_t& aIndex)
{
    CheckSorted();
    const auto begin = fIntegerList->begin();
    // Finds the first entry not below GlyphIndex. With entries 3, 7, 12 and GlyphIndex 9, aIndex
    // becomes 2 and the result is false; SetSelected then inserts 9 at 2 and the order holds.
    const auto it = std::lower_bound(begin, fIntegerList->end(), GlyphIndex);
    aIndex = static_cast<int32_t>(it - begin);
    return it != fIntegerList->end() && *it == GlyphIndex;
}

bool TSelectedGlyphList::GetSelected(int32_t GlyphIndex)
{
    int32_t index = 0;
    return Find(GlyphIndex, index);
}

void TSelectedGlyphList::SetSelected(int32_t GlyphIndex, bool Value)
{
    int32_t index = 0;
    const bool found = Find(GlyphIndex, index);
    if (found && !Value)
        fIntegerList->Delete(index);
    else if (!found && Value)
        fIntegerList->Insert(index, GlyphIndex);
    fSorted = true;
}

void TSelectedGlyphList::SelectSingleGlyph(int32_t aGlyphIndex)
{
    Clear();
    SetSelected(aGlyphIndex, true);
}

void TSelectedGlyphList::Exclude(const TSelectedGlyphList& Source)
{
    // Deleting from the list that the loop below walks would invalidate its iterators, so
    // excluding a list from itself empties it directly.
    if (&Source == this) {
        Clear();
        return;
    }
    for (int32_t index : *Source.fIntegerList)
        SetSelected(index, false);
}

void TSelectedGlyphList::DeleteLast(int32_t aCount)
{
    for (int32_t i = 0; i < aCount && Count() > 0; ++i)
        fIntegerList->Delete(Count() - 1);
}

void TSelectedGlyphList::Assign(const TSelectedGlyphList& Source)
{
    if (&Source == this)
        return;
    fIntegerList->Assign(*Source.fIntegerList);
    ListNotify(Count());
}

void TSelectedGlyphList::SaveToStream(TStream& StreamData) const
{
    fIntegerList->SaveToStream(StreamData);
}

void TSelectedGlyphList::LoadFromStream(TStream& StreamData)
{
    // Read aside first: a damaged record leaves the selection as it was.
    TIntegerList loaded;
    loaded.LoadFromStream(StreamData);
    fIntegerList->Assign(loaded);
    ListNotify(Count());
}

} // namespace vellumite
