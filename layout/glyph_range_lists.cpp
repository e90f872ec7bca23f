/*
 * Splits glyph id lists into runs of consecutive ids and keeps pairs of glyph and class. Assign
 * builds the runs and hands each finished one to the virtual SetEntryData, where a derived list
 * fills in a class value or a running coverage index. Sorting moves whole runs without merging
 * them, so coverage runs are numbered afresh afterwards.
 */
#include "layout/glyph_range_lists.h"

#include <algorithm>

#include "platform/exception.h"

namespace vellumite {

namespace {

[[noreturn]] void RangeError() { throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range")); }

} // namespace

const TGlyphRangeEntry& TAbstractGlyphRangeList::Items(int32_t index) const {
    if (index < 0 || index >= Count()) RangeError();
    return fItems[static_cast<size_t>(index)];
}

void TAbstractGlyphRangeList::Assign(const TGlyphIdList& aGlyphList) {
    if (aGlyphList.IsEmpty()) return;
    TGlyphRangeEntry entry;
    entry.StartGlyph = entry.EndGlyph = aGlyphList.GlyphID(0);
    for (auto it = aGlyphList.begin() + 1; it != aGlyphList.end(); ++it) {
        const int32_t id = *it;
        // The ids 3, 4, 5, 9 close the run 3..5 at 9 and open 9..9.
        if (id != entry.EndGlyph + 1) {
            SetEntryData(entry);
            fItems.push_back(entry);
            entry.StartGlyph = id;
        }
        entry.EndGlyph = id;
    }
    // The last run is still open when the loop ends.
    SetEntryData(entry);
    fItems.push_back(entry);
}

void TAbstractGlyphRangeList::SortByRange() {
    std::sort(fItems.begin(), fItems.end(),
              [](const TGlyphRangeEntry& a, const TGlyphRangeEntry& b) { return a.StartGlyph < b.StartGlyph; });
}

void TCoverageRangeList::SetEntryData(TGlyphRangeEntry& aEntry) {
    // Runs 3..5 and 9..9 get 0 and 3, since the first covers three glyphs.
    aEntry.Data = fCoverageIndex;
    fCoverageIndex += aEntry.EndGlyph - aEntry.StartGlyph + 1;
}

void TCoverageRangeList::SortByRange() {
    TAbstractGlyphRangeList::SortByRange();
    int32_t index = 0;
    for (TGlyphRangeEntry& entry : fItems) {
        entry.Data = index;
        index += entry.EndGlyph - entry.StartGlyph + 1;
    }
}

const TGlyphClassEntry& TGlyphClassEntryList::Items(int32_t index) const {
    if (index < 0 || index >= Count()) RangeError();
    return fItems[static_cast<size_t>(index)];
}

void TGlyphClassEntryList::AddGlyphList(const TGlyphIdList& aGlyphList, int32_t aClassId) {
    fItems.reserve(fItems.size() + static_cast<size_t>(aGlyphList.Count()));
    for (uint16_t id : aGlyphList) fItems.push_back({id, aClassId});
}

int32_t TGlyphClassEntryList::GlyphClass(int32_t aGlyphId) const {
    for (const TGlyphClassEntry& entry : fItems)
        if (entry.GlyphId == aGlyphId) return entry.ClassId;
    return 0;
}

void TGlyphClassEntryList::SortByGlyphId() {
    // Stability keeps GlyphClass, which takes the first pair of a glyph, giving the same answer
    // after the sort.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const TGlyphClassEntry& a, const TGlyphClassEntry& b) { return a.GlyphId < b.GlyphId; });
}

} // namespace vellumite
