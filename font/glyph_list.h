#pragma once
// An ordered list of glyphs. The font document is one that owns its glyphs, where a
// glyph's index is its position; the glyphs deleted during an update bracket are
// collected in another owning one; the lists handed to listeners refer to glyphs
// they do not own. Auxiliary lists can be kept in the order of the glyph objects'
// identities for fast membership tests (Find, ExistsEx, AddUnique); the font
// document never orders its own glyph list that way.

#include <cstdint>
#include <memory>
#include <vector>

namespace vellumite {

class TGlyphContainer;

class TGlyphListEx {
public:
    explicit TGlyphListEx(bool aOwnsObjects = true) : fOwnsObjects(aOwnsObjects) {}
    virtual ~TGlyphListEx();
    TGlyphListEx(const TGlyphListEx&) = delete;
    TGlyphListEx& operator=(const TGlyphListEx&) = delete;

    bool OwnsObjects() const { return fOwnsObjects; }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    bool IsEmpty() const { return fItems.empty(); }
    // Raises EArgumentOutOfRangeException outside 0 .. Count - 1.
    TGlyphContainer* Items(int32_t aIndex) const;
    TGlyphContainer* operator[](int32_t aIndex) const { return Items(aIndex); }
    TGlyphContainer* First() const { return Items(0); }
    TGlyphContainer* Last() const { return Items(Count() - 1); }
    int32_t IndexOf(const TGlyphContainer* aGlyph) const;

    // An owning list takes the glyph over; a list that does not own its glyphs
    // raises EInvalidOperation.
    int32_t Add(std::unique_ptr<TGlyphContainer> aGlyph);
    void Insert(int32_t aIndex, std::unique_ptr<TGlyphContainer> aGlyph);
    // A list that does not own its glyphs refers to the glyph; an owning one raises
    // EInvalidOperation.
    int32_t AddReference(TGlyphContainer* aGlyph);
    void InsertReference(int32_t aIndex, TGlyphContainer* aGlyph);
    // Removes the glyph at aIndex and frees it when the list owns it.
    void Delete(int32_t aIndex);
    // Removes the glyph at aIndex without freeing it: an owning list hands it over,
    // one that does not own it returns an empty pointer.
    std::unique_ptr<TGlyphContainer> Extract(int32_t aIndex);
    // Frees the owned glyphs, last first.
    void Clear();
    // Moves one glyph from aCurIndex to aNewIndex.
    void Move(int32_t aCurIndex, int32_t aNewIndex);
    void Exchange(int32_t aIndex1, int32_t aIndex2);

    // True when the glyph is in the list; aIndex is its position or the position
    // where it would be inserted. Orders the list by identity first when needed.
    bool Find(const TGlyphContainer* aGlyphContainer, int32_t& aIndex);
    bool ExistsEx(const TGlyphContainer* aGlyphContainer);
    // False when present; otherwise inserted at its identity position (the list
    // stays ordered by identity), and only for a list that does not own its glyphs.
    bool AddUnique(TGlyphContainer* aGlyphContainer);
    bool Sorted() const { return fSorted; }

    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

protected:
    // Direct access for the owner of the list, which keeps ownership consistent.
    std::vector<TGlyphContainer*>& RawItems() { return fItems; }
    void SortNeeded();
    static uintptr_t GetKey(const TGlyphContainer* aGlyph) { return reinterpret_cast<uintptr_t>(aGlyph); }

private:
    void CheckIndex(int32_t aIndex) const;
    void CheckOwning(bool aOwning) const;

    std::vector<TGlyphContainer*> fItems;
    bool fOwnsObjects;
    bool fSorted = false;
};

} // namespace vellumite
