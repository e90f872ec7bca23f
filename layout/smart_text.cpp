/*
 * Keeps an editable row of characters, named glyphs, newlines and placeholders, writes it as
 * escaped text and reads such text in. In that text a slash opens a glyph name, two slashes mean
 * one slash, and a slash with a question mark is a placeholder. New items go in through
 * InsertItem, which removes the selection first. InsertItem and DeleteSelection do not call
 * OnChange; the Add methods and ChangeCurrent call Changed after them. The selection lies between
 * fSelStart and fSelEnd, which may stand in either order.
 */
#include "layout/smart_text.h"

#include <algorithm>

#include "font/glyph_container.h"
#include "platform/clipboard_text.h"

namespace vellumite {

namespace {

constexpr char32_t kSlash = U'/';

// The range D800 to DFFF holds the halves of UTF-16 pairs, which are no characters on their own;
// TextOf writes the replacement character for them.
bool IsScalarValue(int32_t aCodePoint)
{
    return aCodePoint >= 0 && aCodePoint <= 0x10FFFF && (aCodePoint < 0xD800 || aCodePoint > 0xDFFF);
}

} // namespace

// ---------------------------------------------------------------------------
// TSmartChar

int32_t TSmartChar::AsUCS4() const
{
    switch (fCharType) {
    case ctChar: return fCodePoint;
    case ctNewline: return 13;
    default: return 63;
    }
}

// Changes the item in place: a negative code point makes it a glyph, while 0 still makes it a
// character. The name is stored in both cases.
void TSmartChar::Update(int32_t aCodePoint, const QString& aGlyphName)
{
    fCharType = aCodePoint < 0 ? ctGlyph : ctChar;
    fCodePoint = aCodePoint;
    fGlyphName = aGlyphName;
}

// ---------------------------------------------------------------------------
// Text form

QString TSmartText::TextOf(int32_t aFrom, int32_t aTo) const
{
    QString text;
    for (int32_t i = aFrom; i < aTo; ++i) {
        const TSmartChar& item = *Items(i);
        switch (item.CharType()) {
        case ctChar:
            if (item.CodePoint() == int32_t(kSlash))
                text += QStringLiteral("//");
            else if (IsScalarValue(item.CodePoint())) {
                const char32_t c = char32_t(item.CodePoint());
                text += QString::fromUcs4(&c, 1);
            } else
                text += QChar(QChar::ReplacementCharacter);
            break;
        case ctGlyph: text += QLatin1Char('/') + item.GlyphName(); break;
        case ctNewline: text += QStringLiteral("\r\n"); break;
        case ctPlaceholder: text += QStringLiteral("/?"); break;
        case ctEmpty: break;
        }
    }
    // The closing NUL ends a glyph name that stands last when AddText reads the text; the
    // clipboard commands chop it off again.
    return text + QChar(0);
}

QString TSmartText::Text() const { return TextOf(0, Count()); }

QString TSmartText::SelectionText() const
{
    return TextOf(std::min(fSelStart, fSelEnd), std::max(fSelStart, fSelEnd));
}

// Reads the escaped form at the cursor. A glyph name is stored only when a character behind it
// closes it, so a text that may end in a name needs a closing NUL, as caPaste appends. For example
// "/a/b" with the NUL gives the glyphs a and b, and "/a b" gives the glyph a and the character b.
void TSmartText::AddText(const QString& aText)
{
    // Whole code points, so that a character above FFFF becomes one item and not two surrogates.
    const QList<uint> codes = aText.toUcs4();
    const qsizetype n = codes.size();
    auto character = [this](uint c) { InsertItem(ctChar, int32_t(c), QString(), true); };
    qsizetype i = 0;
    while (i < n) {
        const uint c = codes[i];
        if (c == U'\n') {
            InsertItem(ctNewline, -1, QString(), true);
            ++i;
        } else if (c < 32) {
            // Control characters are dropped, the carriage return among them, so "\r\n" makes one
            // newline item.
            ++i;
        } else if (c != kSlash) {
            character(c);
            ++i;
        } else {
            ++i;
            QString name;
            while (i < n) {
                const uint e = codes[i];
                if (e == U'\n') {
                    character(kSlash);
                    InsertItem(ctNewline, -1, QString(), true);
                    ++i;
                    break;
                }
                if (e == kSlash) {
                    if (name.isEmpty()) {
                        character(kSlash);
                        ++i;
                    } else {
                        InsertItem(ctGlyph, -1, name, true);  // this "/" starts the next escape
                    }
                    break;
                }
                // Only directly behind the slash; later in a name the question mark is an ordinary
                // character of it.
                if (e == U'?' && name.isEmpty()) {
                    InsertItem(ctPlaceholder, -1, QString(), true);
                    ++i;
                    break;
                }
                // A space or backslash ends the name and is swallowed as its separator. Other
                // closing characters stay unread for the outer loop: one above 126 becomes an item
                // of its own, and the carriage return of a "\r\n" is dropped there before its
                // newline is read.
                if (e == U' ' || e == U'\\' || e < 32 || e > 126) {
                    if (name.isEmpty())
                        character(kSlash);
                    else
                        InsertItem(ctGlyph, -1, name, true);
                    if (e == U' ' || e == U'\\')
                        ++i;
                    break;
                }
                // Here e lies between 33 and 126, so the narrowing loses nothing.
                name += QChar(char16_t(e));
                ++i;
            }
        }
    }
    Changed();
}

// ---------------------------------------------------------------------------
// Positions and the selection

int32_t TSmartText::Clamp(int32_t aPosition) const { return std::clamp(aPosition, 0, Count()); }

// Each item carries its own mark, so this must follow a change of either end. The higher end is
// exclusive: ends 5 and 2 mark items 2, 3 and 4, and equal ends mark none.
void TSmartText::RefreshSelection()
{
    const int32_t low = std::min(fSelStart, fSelEnd), high = std::max(fSelStart, fSelEnd);
    for (int32_t i = 0; i < Count(); ++i)
        Items(i)->SetInSelection(i >= low && i < high);
}

void TSmartText::SetCurrent(int32_t aPosition)
{
    fSelStart = fSelEnd = Clamp(aPosition);
    RefreshSelection();
}

void TSmartText::SetSelEnd(int32_t aPosition)
{
    fSelEnd = Clamp(aPosition);
    RefreshSelection();
}

void TSmartText::SetSelCount(int32_t aCount)
{
    // The sum is made in 64 bits because a huge aCount, meant to reach the end, would overflow 32.
    // A negative count selects to the left: start 3 and count -5 give -2, clamped to 0.
    fSelEnd = Clamp(int32_t(std::min<int64_t>(Count(), int64_t(fSelStart) + aCount)));
    RefreshSelection();
}

void TSmartText::SetCurrentChar(const TSmartChar* aItem)
{
    SetCurrent(std::max(IndexOf(aItem), 0));
}

bool TSmartText::DeleteSelection()
{
    if (!HasSelection())
        return false;
    const int32_t low = std::min(fSelStart, fSelEnd), high = std::max(fSelStart, fSelEnd);
    // From the back, so that the indices still to be deleted do not shift.
    for (int32_t i = high - 1; i >= low; --i)
        Delete(i);
    SetCurrent(low);
    return true;
}

void TSmartText::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------
// Inserting

TSmartChar* TSmartText::InsertItem(TCharType aCharType, int32_t aCodePoint, const QString& aGlyphName,
                                   bool aMakeCurrent)
{
    // Comes before the limit test, so that replacing a selection works in a full text: the
    // deletion makes room. The insert position is also read only after it.
    DeleteSelection();
    if (Count() >= kMaxItems)
        return nullptr;
    auto owned = std::make_unique<TSmartChar>(aCharType, aCodePoint, aGlyphName);
    TSmartChar* item = owned.get();
    if (Current() < Count())
        Insert(Current(), std::move(owned));
    else
        Add(std::move(owned));
    // Without aMakeCurrent the cursor keeps its number and so stands in front of the new item.
    if (aMakeCurrent)
        SetCurrent(Current() + 1);
    return item;
}

TSmartChar* TSmartText::AddChar(int32_t aCodePoint, bool aMakeCurrent)
{
    TSmartChar* item = InsertItem(ctChar, aCodePoint, QString(), aMakeCurrent);
    Changed();
    return item;
}

TSmartChar* TSmartText::AddGlyph(const QString& aGlyphName, bool aMakeCurrent)
{
    TSmartChar* item = InsertItem(ctGlyph, -1, aGlyphName, aMakeCurrent);
    Changed();
    return item;
}

TSmartChar* TSmartText::AddCharacter(int32_t aCodePoint, const QString& aGlyphName, bool aMakeCurrent)
{
    // Glyphs without a code point arrive with 0 or less and are kept by name.
    TSmartChar* item = aCodePoint <= 0 ? AddGlyph(aGlyphName, aMakeCurrent) : AddChar(aCodePoint, aMakeCurrent);
    Changed();
    return item;
}

TSmartChar* TSmartText::AddNewline()
{
    TSmartChar* item = InsertItem(ctNewline, -1, QString(), true);
    Changed();
    return item;
}

TSmartChar* TSmartText::AddPlaceholder()
{
    TSmartChar* item = InsertItem(ctPlaceholder, -1, QString(), true);
    Changed();
    return item;
}

// ---------------------------------------------------------------------------
// Commands

bool TSmartText::ChangeCurrent(TCursorAction aAction, bool aExtend)
{
    // Edits answer at once.
    auto edited = [this](bool aChanged) {
        if (aChanged)
            Changed();
        return aChanged;
    };
    // The editing commands return from this switch; only selecting and moving go on to the second
    // one.
    switch (aAction) {
    case caCut:
        if (!HasSelection())
            return false;
        SetClipboardText(SelectionText().chopped(1));
        DeleteSelection();
        return edited(true);
    case caCopy:
        if (!HasSelection())
            return false;
        SetClipboardText(SelectionText().chopped(1));
        return edited(true);
    case caPaste: {
        if (!ClipboardHasText())
            return false;
        QString text = ClipboardText();
        if (!text.endsWith(QChar(0)))
            text += QChar(0);
        // AddText deletes the selection only when it inserts something; this also covers a text of
        // nothing but control characters.
        DeleteSelection();
        AddText(text);
        return edited(true);
    }
    case caBack:
        if (DeleteSelection())
            return edited(true);
        if (Current() == 0)
            return false;
        // The cursor moves first, so its new position is the index of the item to delete: from 3
        // it goes to 2 and item 2 goes.
        SetCurrent(Current() - 1);
        Delete(Current());
        return edited(true);
    case caDelete:
        if (DeleteSelection())
            return edited(true);
        if (Current() >= Count())
            return false;
        Delete(Current());
        RefreshSelection();
        return edited(true);
    default:
        break;
    }

    // The moves work on copies, so that the old ends remain for the comparison below.
    int32_t start = fSelStart, end = fSelEnd;
    switch (aAction) {
    case caSelectAll:
        start = 0;
        end = Count();
        break;
    case caSelectNone:
        start = end = 0;
        break;
    case caLeftChar:
        if (!CurrentChar())
            end = 0;
        else
            for (int32_t i = end - 1; i >= 0; --i)
                if (Items(i)->IsCharacter()) {
                    end = i;
                    break;
                }
        break;
    case caRightChar:
        if (!CurrentChar())
            end = 0;
        else
            for (int32_t i = end + 1; i < Count(); ++i)
                if (Items(i)->IsCharacter()) {
                    end = i;
                    break;
                }
        break;
    case caUp:
    case caHome: end = 0; break;
    case caDown:
    case caEnd: end = Count(); break;
    case caLeft:
        if (end > 0)
            --end;
        break;
    case caRight:
        if (end < Count())
            ++end;
        break;
    case caBOL:
        // Stops right behind the previous newline. With the items a, newline, b, c, position 4
        // goes to 2, and caEOL takes position 0 to 1, in front of the newline.
        while (end > 0 && Items(end - 1)->CharType() != ctNewline)
            --end;
        break;
    case caEOL:
        while (end < Count() && Items(end)->CharType() != ctNewline)
            ++end;
        break;
    default: break;
    }
    // Leans on the order of TCursorAction: caSelectAll must stand before caLeftChar, or its
    // selection would collapse here, and the moves must not. When extending, start stays as the
    // anchor and only end moves.
    if (aAction >= caLeftChar && !aExtend)
        start = end;
    if (start == fSelStart && end == fSelEnd)
        return false;
    fSelStart = start;
    fSelEnd = end;
    RefreshSelection();
    Changed();
    return true;
}

void TSmartText::ClearCurrentChar()
{
    if (TSmartChar* item = CurrentChar())
        item->Clear();
    Changed();
}

void TSmartText::SetCurrentCharEx(int32_t aCodePoint, const QString& aGlyphName)
{
    if (TSmartChar* item = CurrentChar())
        item->Update(aCodePoint, aGlyphName);
    else if (aCodePoint < 0)
        AddGlyph(aGlyphName, false);
    else
        AddChar(aCodePoint, false);
    Changed();
}

// Replaces the item behind a shaped glyph by items for the glyphs it was shaped to, and leaves the
// cursor at the one for aIndex.
void TSmartText::ForceCharacter(const std::vector<TSmartTextGlyph>& aSegment, int32_t aIndex)
{
    if (aIndex < 0 || size_t(aIndex) >= aSegment.size())
        return;
    const TSmartTextGlyph& given = aSegment[size_t(aIndex)];
    TSmartChar* source = given.SmartChar;
    // Collapses the selection in front of the source, so the insertions below delete nothing and
    // land before it in segment order. With the source at 4, two glyphs go to 4 and 5 and the
    // source moves to 6.
    SetCurrentChar(source);
    TSmartChar* made = nullptr;
    for (size_t i = 0; i < aSegment.size(); ++i) {
        const TSmartTextGlyph& g = aSegment[i];
        if (g.SmartChar != source || !g.Glyph)
            continue;
        // OnChange already runs here, with the source still in the text; a handler must leave
        // aSegment intact, since the loop goes on reading it.
        TSmartChar* item = AddCharacter(g.Glyph->GetPreferredCodePoint(), g.Glyph->Name(), true);
        if (i == size_t(aIndex))
            made = item;
    }
    // The source goes only now, after its glyphs are in, together with items whose Destination is
    // the given glyph's Positioning. Afterwards the SmartChar pointers in aSegment that name a
    // removed item must not be used.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TSmartChar* item = Items(i);
        if (item == source || (item->Destination() && item->Destination() == given.Positioning))
            Delete(i);
    }
    // Looked up anew by item, because the deletions may have shifted its index.
    SetCurrentChar(made);
    Changed();
}

} // namespace vellumite
