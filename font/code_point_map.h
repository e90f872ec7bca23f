#pragma once
// The code point map of a font document: mappings from a code point to a glyph,
// kept in ascending code point order for binary search and sorted lazily after an
// unordered insert. Every mapping also stands in its glyph's own code point list,
// once per mapping, and caches whether its character is blank, invalid for the
// font's encoding or unknown.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/pooled_object.h"

namespace vellumite {

class TFontContainer;
class TGlyphContainer;

// Made by the thousand when a font is read or copied for export: from a pool.
class TCharacterContainer : public TObjectEx, public TPooledObject<TCharacterContainer> {
public:
    // Appends aCodepoint to the glyph's code point list and marks the glyph's
    // properties changed (which belongs inside an update bracket).
    TCharacterContainer(int64_t aCodepoint, TGlyphContainer* aGlyph);
    // A mapping still in a map (code point 0 or more) takes its code point off the
    // glyph's list; one taken out of the map (code point -1) leaves the glyph alone.
    ~TCharacterContainer() override;
    TCharacterContainer(const TCharacterContainer&) = delete;
    TCharacterContainer& operator=(const TCharacterContainer&) = delete;

    int64_t Codepoint() const { return fCodepoint; }
    void SetCodepoint(int64_t aValue);
    TGlyphContainer* Glyph() const { return fGlyph; }
    bool MarkedForDeletion() const { return fMarkedForDeletion; }
    void MarkForDeletion() { fMarkedForDeletion = true; }

    // The character draws something.
    bool MissingOutlines();
    // The glyph has no layers, or the character is visible and the default master's
    // outline is empty.
    bool IsIncomplete();
    // The character is blank but the default master's outline is not empty.
    bool IsOvercomplete();
    bool IsInvalid();
    bool IsUndefined();
    bool IsNonVisualChar();

    void InvalidateStates() { fUpdateRequired = true; }
    void UpdateStates();

private:
    friend class TCharacterList;

    void Refresh() {
        if (fUpdateRequired) UpdateStates();
    }

    int64_t fCodepoint;
    TGlyphContainer* fGlyph;  // not owned
    bool fUpdateRequired = true;
    bool fIsNonVisualChar = false;
    bool fIsInvalid = false;
    bool fIsUndefined = false;
    bool fMarkedForDeletion = false;
};

class TCharacterList : public TObjectEx {
public:
    explicit TCharacterList(TFontContainer* aFontContainer) : fFontContainer(aFontContainer) {}
    ~TCharacterList() override;
    TCharacterList(const TCharacterList&) = delete;
    TCharacterList& operator=(const TCharacterList&) = delete;

    TFontContainer* FontContainer() const { return fFontContainer; }
    int32_t Count() const { return static_cast<int32_t>(fCharacterList.size()); }
    bool SortedByCodepoint() const { return fSortedByCodepoint; }
    void SetSortedByCodepoint(bool aValue) { fSortedByCodepoint = aValue; }

    // Takes the mapping over: appended to an unsorted map, else after a smaller last
    // code point or before the first mapping of the same code point. Its index.
    int32_t Add(std::unique_ptr<TCharacterContainer> Value);
    // Appends without looking at the order; the map then counts as unsorted.
    void Append(std::unique_ptr<TCharacterContainer> Value);
    // Maps aCodepoint to the bound font's glyph at aGlyphIndex (the list's range error
    // for a bad index).
    int32_t Add(int64_t aCodepoint, int32_t aGlyphIndex);
    // Sorts when needed, then searches: the first of several equal code points when
    // found, else the insertion position.
    bool Find(int64_t aCodepoint, int32_t& aIndex);
    TCharacterContainer* GetItem(int32_t Index) const;
    TCharacterContainer* Items(int32_t Index) const { return GetItem(Index); }
    TCharacterContainer* operator[](int32_t Index) const { return GetItem(Index); }
    TCharacterContainer* First() const { return GetItem(0); }
    TCharacterContainer* Last() const { return GetItem(Count() - 1); }
    int32_t IndexOf(const TCharacterContainer* aCharacter) const;

    // Frees every mapping; the empty map counts as sorted.
    void Clear();
    // Frees every mapping without taking its code point off its glyph's list: for a
    // document that frees its glyphs next.
    void DiscardAll();
    // The same code points mapped to this font's glyphs at the source glyphs' indexes.
    void Assign(const TCharacterList& aSource);
    void DeleteMarkedForDeletion();
    // Frees the mappings of glyphs marked for deletion.
    void DeleteMarkedGlyphs();
    // Keeps the first mapping of every code point; True when one was freed.
    bool RemoveDuplicates();
    // Takes the mapping out of the list without freeing it.
    std::unique_ptr<TCharacterContainer> Extract(const TCharacterContainer* aCharacter);
    void Delete(int32_t Index);
    void QuickSort();
    void CheckSorted();

private:
    void CheckIndex(int32_t aIndex) const;
    template <typename P> void DeleteWhere(P aPredicate);
    // Frees the mappings; their code points leave each glyph's list in one pass per
    // glyph rather than one search per mapping.
    static void FreeMappings(std::vector<std::unique_ptr<TCharacterContainer>>& aMappings);

    TFontContainer* fFontContainer;  // not owned
    std::vector<std::unique_ptr<TCharacterContainer>> fCharacterList;
    bool fSortedByCodepoint = false;
};

} // namespace vellumite
