#pragma once
// The editable sample text the shaper lays out: besides Unicode characters it holds
// glyphs named directly (for glyphs without a code point), line breaks, empty cells and
// placeholders, with a cursor, a selection, editing commands and a clipboard form.
// Positions count items from 0; the cursor (Current) is the selection's end, and the
// selection is the range between its start and end, in either order. At most 1024
// items: an insertion into a full text does nothing.
//
// Text form (Text, the clipboard), item by item: a character is itself, except that
// "/" is written "//"; a glyph is "/" and its name; a line break is CR LF; a
// placeholder is "/?"; an empty cell writes nothing. Text ends with one character of
// code 0, which also closes a glyph name at the very end. The system clipboard gets
// the form without that character (other programs see plain text), and pasted text
// is read as if it ended with it, so a glyph at the end of a copy comes back.
//
// Reading the form (AddText): LF is a line break and other codes below 32 are ignored;
// "/" starts an escape: "//" is the character "/", "/?" a placeholder, and "/" with a
// name of the characters 33 to 126 a glyph. A name ends before "/" (which starts the
// next escape) and before any code below 32 or above 126 (read again), or at a blank
// or "\" (dropped); "?" after the first name character belongs to the name. An escape
// cut off by the end of the text adds nothing, and "/" before a blank, "\" or LF is
// the character "/".

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/genericlist.h"

namespace vellumite {

class TGlyphContainer;

enum TCharType : uint8_t { ctChar, ctGlyph, ctEmpty, ctNewline, ctPlaceholder };

class TSmartChar : public TObjectEx {
public:
    TSmartChar() = default;
    TSmartChar(TCharType aCharType, int32_t aCodePoint, const QString& aGlyphName)
        : fCharType(aCharType), fCodePoint(aCodePoint), fGlyphName(aGlyphName)
    {
    }

    TCharType CharType() const { return fCharType; }
    // The code point of a character; -1 for the other kinds.
    int32_t CodePoint() const { return fCodePoint; }
    const QString& GlyphName() const { return fGlyphName; }
    bool InSelection() const { return fInSelection; }
    void SetInSelection(bool v) { fInSelection = v; }
    // What shows the item after shaping (set by the shaper; compared by ForceCharacter).
    const void* Destination() const { return fDestination; }
    void SetDestination(const void* v) { fDestination = v; }

    // A character's code point, 13 for a line break, 63 ("?") for any other kind.
    int32_t AsUCS4() const;
    // A character or a glyph.
    bool IsCharacter() const { return fCharType == ctChar || fCharType == ctGlyph; }
    // Becomes an empty cell.
    void Clear() { fCharType = ctEmpty; }
    // A glyph when aCodePoint is below 0, else a character; both values are kept.
    void Update(int32_t aCodePoint, const QString& aGlyphName);

private:
    TCharType fCharType = ctEmpty;
    int32_t fCodePoint = -1;
    QString fGlyphName;
    bool fInSelection = false;
    const void* fDestination = nullptr;
};

enum TCursorAction : uint8_t {
    caCut, caCopy, caPaste, caSelectAll, caSelectNone, caLeftChar, caRightChar, caUp, caDown,
    caLeft, caRight, caBOL, caEOL, caHome, caEnd, caBack, caDelete
};

// One glyph of a shaped script segment as the sample text needs it.
struct TSmartTextGlyph {
    // The glyph record of the shaper (what items name as their destination).
    const void* Positioning = nullptr;
    // The item the glyph was shaped from.
    TSmartChar* SmartChar = nullptr;
    const TGlyphContainer* Glyph = nullptr;
};

class TSmartText : public TObjectList<TSmartChar> {
public:
    static constexpr int32_t kMaxItems = 1024;

    TSmartText() = default;
    ~TSmartText() override = default;

    int32_t SelStart() const { return fSelStart; }
    int32_t SelEnd() const { return fSelEnd; }
    // The number of items in the selection.
    int32_t SelCount() const { return fSelEnd > fSelStart ? fSelEnd - fSelStart : fSelStart - fSelEnd; }
    int32_t Current() const { return fSelEnd; }
    // The item at Current; none at the end of the text.
    TSmartChar* CurrentChar() const { return fSelEnd < Count() ? Items(fSelEnd) : nullptr; }
    bool HasSelection() const { return fSelStart != fSelEnd; }
    // The text form of every item, ending with code 0.
    QString Text() const;
    // The text form of the selected items, ending with code 0.
    QString SelectionText() const;

    // Both ends at aPosition (kept within 0 .. Count): no selection.
    void SetCurrent(int32_t aPosition);
    void SetSelStart(int32_t aPosition) { SetCurrent(aPosition); }
    // The end only.
    void SetSelEnd(int32_t aPosition);
    // The end at the start plus aCount, at most Count.
    void SetSelCount(int32_t aCount);
    // Current at the item's position (0 when it is not in the text).
    void SetCurrentChar(const TSmartChar* aItem);

    // Each deletes the selection first, then inserts at Current (none when the text is
    // full); with aMakeCurrent the cursor moves past the new item.
    TSmartChar* AddChar(int32_t aCodePoint, bool aMakeCurrent);
    TSmartChar* AddGlyph(const QString& aGlyphName, bool aMakeCurrent);
    // A glyph by name when aCodePoint is 0 or less, else a character.
    TSmartChar* AddCharacter(int32_t aCodePoint, const QString& aGlyphName, bool aMakeCurrent);
    TSmartChar* AddNewline();
    TSmartChar* AddPlaceholder();
    // Inserts the items of a text form, each made current.
    void AddText(const QString& aText);

    // Edits or moves the cursor; with aExtend a move keeps the selection's start. True
    // when something changed (then OnChange has fired).
    bool ChangeCurrent(TCursorAction aAction, bool aExtend);
    // The current item becomes an empty cell.
    void ClearCurrentChar();
    // The current item takes the values (a glyph when aCodePoint is below 0); at the
    // end of the text a new item is appended without moving the cursor.
    void SetCurrentCharEx(int32_t aCodePoint, const QString& aGlyphName);
    // Replaces the item that shaping made aSegment[aIndex] of, when it gave several
    // glyphs, by those glyphs (each by its preferred code point, or its name): the
    // items of aSegment from the same source item are inserted before it, the items
    // showing aSegment[aIndex] and the source item go, and the item made for aIndex
    // becomes current.
    void ForceCharacter(const std::vector<TSmartTextGlyph>& aSegment, int32_t aIndex);

    std::function<void(TSmartText*)> OnChange;

private:
    TSmartChar* InsertItem(TCharType aCharType, int32_t aCodePoint, const QString& aGlyphName, bool aMakeCurrent);
    bool DeleteSelection();
    void RefreshSelection();
    void Changed();
    QString TextOf(int32_t aFrom, int32_t aTo) const;
    int32_t Clamp(int32_t aPosition) const;

    int32_t fSelStart = 0;
    int32_t fSelEnd = 0;
};

} // namespace vellumite
