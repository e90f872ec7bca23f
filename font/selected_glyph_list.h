#pragma once
// The sorted set of selected glyph indexes with its stream form.
#include <cstdint>
#include <memory>
#include "fontdata/integer_list.h"
#include "foundation/exceptions.h"
#include "platform/streams.h"

namespace vellumite {

// Selected glyph indexes. SetSelected keeps the entries ascending and free of
// duplicates; entries that arrive otherwise (Assign, LoadFromStream) are sorted on
// the next lookup.
class TSelectedGlyphList : public TObjectEx {
public:
    TSelectedGlyphList();
    ~TSelectedGlyphList() override;
    TSelectedGlyphList(const TSelectedGlyphList&) = delete;
    TSelectedGlyphList& operator=(const TSelectedGlyphList&) = delete;

    int32_t Count() const { return fIntegerList->Count(); }
    void Clear();
    bool GetSelected(int32_t GlyphIndex);
    // Selecting an index already selected, or deselecting one that is not, changes nothing.
    void SetSelected(int32_t GlyphIndex, bool Value);
    void SelectSingleGlyph(int32_t aGlyphIndex);
    // Deselects every entry of Source, in Source's order.
    void Exclude(const TSelectedGlyphList& Source);
    // Removes the last aCount entries, or all when there are fewer.
    void DeleteLast(int32_t aCount);
    // The entry at a position; EArgumentOutOfRangeException outside.
    int32_t GetItems(int32_t Index) const { return fIntegerList->Items(Index); }
    int32_t Items(int32_t Index) const { return GetItems(Index); }
    void Assign(const TSelectedGlyphList& Source);

    // A little-endian int32 count and one little-endian int32 per entry. Loading
    // replaces the entries; a stream holding fewer entries than its count announces
    // raises EReadError and leaves the entries as they were.
    void SaveToStream(TStream& StreamData) const;
    void LoadFromStream(TStream& StreamData);

    // Whether GlyphIndex is selected, and the position where it is or would be inserted.
    bool Find(int32_t GlyphIndex, int32_t& aIndex);

private:
    void CheckSorted();
    // Entries added other than in order make the list unsorted.
    void ListNotify(int32_t aAdded);

    bool fSorted = true;
    std::unique_ptr<TIntegerList> fIntegerList;
};

} // namespace vellumite
