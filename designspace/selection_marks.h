#pragma once
// The selection marks of the editing surface over the design-space lists: listing
// the marked entries' positions, marking the listed positions, and the single
// marked entry.

#include <cstdint>

#include "fontdata/integer_list.h"

namespace vellumite {

// aToList: aSelection receives the position of every marked entry. Otherwise every
// mark is cleared and the listed positions are marked; a position outside the list
// raises the list's range error before anything changes. Mark(entry) gives the
// entry's selection flag.
template <typename List, typename Mark>
void SyncSelectionMarks(const List& aList, TIntegerList& aSelection, bool aToList, Mark Marked)
{
    if (aToList) {
        aSelection.Clear();
        for (int32_t i = 0; i < aList.Count(); ++i)
            if (Marked(aList.Items(i)))
                aSelection.Add(i);
        return;
    }
    for (int32_t i : aSelection)
        aList.Items(i);
    for (int32_t i = 0; i < aList.Count(); ++i)
        Marked(aList.Items(i)) = false;
    for (int32_t i : aSelection)
        Marked(aList.Items(i)) = true;
}

template <typename List, typename Mark> void ClearSelectionMarks(const List& aList, Mark Marked)
{
    for (int32_t i = 0; i < aList.Count(); ++i)
        Marked(aList.Items(i)) = false;
}

// The marked entry when exactly one is marked, else none.
template <typename List, typename Mark> auto SingleMarked(const List& aList, Mark Marked)
{
    decltype(aList.Items(0)) result = nullptr;
    for (int32_t i = 0; i < aList.Count(); ++i) {
        if (!Marked(aList.Items(i)))
            continue;
        if (result)
            return decltype(aList.Items(0))(nullptr);
        result = aList.Items(i);
    }
    return result;
}

} // namespace vellumite
