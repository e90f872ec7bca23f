/*
 * Converts between text and a list of code points, and tidies such lists. ParseCharacters holds
 * the grammar: it eats its copy of the text from the front, one number or range per pass, and
 * returns at the first error with the earlier items still in the list. The raising and non-raising
 * forms only wrap it. ToStringEx goes the other way, folding consecutive values into ranges.
 */
#include "fontdata/character_selection.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "foundation/value_format.h"

namespace vellumite {

namespace {

// Counts control characters such as tab and line feed as blanks, not just the space.
bool IsBlank(QChar c) { return c.unicode() <= 0x20; }

void RemoveLeadingBlanks(QString& s) {
    qsizetype n = 0;
    while (n < s.size() && IsBlank(s[n])) ++n;
    s.remove(0, n);
}

void RemoveLeadingSpaces(QString& s) {
    qsizetype n = 0;
    while (n < s.size() && s[n] == QLatin1Char(' ')) ++n;
    s.remove(0, n);
}

// Hex letters pass even without a leading $, so "1A" is cut out as one token and TextToCodePoint
// decides whether it is a number.
bool IsTokenChar(QChar c) {
    const char16_t u = c.unicode();
    return u == '$' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// Takes one number from the front of the text; -1 when there is none or it is
// malformed.
int32_t ParseCodepointToken(QString& text) {
    RemoveLeadingBlanks(text);
    qsizetype n = 0;
    while (n < text.size()) {
        const QChar c = text[n];
        // An x belongs to a token only as its second character after a 0, as in "0x41"; anywhere
        // else it ends the token.
        if (IsTokenChar(c) || (c == QLatin1Char('x') && n == 1 && text[0] == QLatin1Char('0'))) {
            ++n;
            continue;
        }
        break;
    }
    const QString token = text.left(n);
    text.remove(0, n);
    return TextToCodePoint(token);
}

QString ErrorText(const char* pattern, std::initializer_list<TVarRec> args) {
    return Format(QString::fromLatin1(pattern), args);
}

// Expects text as the failed token left it: its first character is then the one that stopped the
// scan. A value of 0 or more means the number was read but is no valid code point.
QString ParseError(int32_t v, const QString& text, const QString& context) {
    if (v >= 0) return ErrorText("Invalid code-point [%s].", {context});
    if (!text.isEmpty()) return ErrorText("Unexpected character [%s] near [%s].", {QString(text[0]), context});
    return ErrorText("Unexpected content [%s].", {context});
}

} // namespace

void TCharacterSelection::AssignStringEx(const QString& aInput) {
    Clear();
    for (qsizetype i = 0; i < aInput.size(); ++i) {
        char32_t c = aInput[i].unicode();
        // A surrogate without its partner is not combined and goes on as its own 16-bit value.
        if (QChar::isHighSurrogate(c) && i + 1 < aInput.size() && aInput[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(aInput[i], aInput[i + 1]);
            ++i;
        }
        if (c > 0x20) Add(static_cast<int32_t>(c));
    }
}

QString TCharacterSelection::ParseCharacters(const QString& aText) {
    Clear();
    QString text = aText;
    RemoveLeadingBlanks(text);
    while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);

    while (!text.isEmpty()) {
        // Taken before the number is removed, so that a message shows where the failing item
        // begins.
        const QString context = text.left(16);
        const int32_t v = ParseCodepointToken(text);
        if (!IsValidCodepoint(v)) return ParseError(v, text, context);
        if (Count() >= kMaxSelectionCount) return ErrorText("Too many characters [%s].", {context});
        if (text.isEmpty()) {
            Add(v);
            break;
        }
        const QChar next = text[0];
        // A comma or hyphen must touch the number before it: in "65 ,66" the space already ends
        // the item, and the next pass stops at the comma.
        if (next == QLatin1Char(' ')) {
            Add(v);
            RemoveLeadingBlanks(text);
        } else if (next == QLatin1Char(',')) {
            Add(v);
            text.remove(0, 1);
            RemoveLeadingSpaces(text);
            if (text.isEmpty()) return ErrorText("Unexpected end of content [%s].", {context});
        } else if (next == QLatin1Char('-')) {
            text.remove(0, 1);
            const int32_t w = ParseCodepointToken(text);
            if (!IsValidCodepoint(w)) return ParseError(w, text, context);
            if (w < v) return ErrorText("Invalid end of range [%s].", {context});
            // Selections come from files too: a list longer than there are code points
            // is refused before it is expanded.
            if (int64_t(Count()) + (int64_t(w) - v + 1) > kMaxSelectionCount)
                return ErrorText("Too many characters [%s].", {context});
            // Both ends are included: "65-70" adds 70 - 65 + 1 = 6 items.
            for (int32_t c = v; c <= w; ++c) Add(c);
            // After a range the comma is optional and may have spaces before it. Without one, text
            // stays as it is and the next pass skips the blanks, so "65-70 80" also parses.
            QString rest = text;
            RemoveLeadingSpaces(rest);
            if (rest.startsWith(QLatin1Char(','))) {
                text = rest.mid(1);
                RemoveLeadingSpaces(text);
                if (text.isEmpty()) return ErrorText("Unexpected end of content [%s].", {context});
            }
        } else {
            return ErrorText("Unexpected character [%s] near [%s].", {QString(next), context});
        }
    }
    return QString();
}

void TCharacterSelection::AssignCharactersEx(const QString& aInput) {
    const QString error = ParseCharacters(aInput);
    if (!error.isEmpty()) throw ECharacterSelectionException(error);
}

bool TCharacterSelection::TryAssignCharactersEx(const QString& aInput) { return ParseCharacters(aInput).isEmpty(); }

QString TCharacterSelection::ToStringEx() const {
    QString s;
    int32_t i = 0;
    while (i < Count()) {
        const int32_t a = Items(i);
        // Counts the items after a that each go up by one. For 65, 66, 67, 70 it reaches 2, giving
        // a range 65 to 67, and the next pass starts at 70. A repeated value breaks the run. The
        // comparison is 64-bit so that a + k + 1 cannot overflow.
        int32_t k = 0;
        while (i + k + 1 < Count() && static_cast<int64_t>(Items(i + k + 1)) == static_cast<int64_t>(a) + k + 1) ++k;
        if (!s.isEmpty()) s += QStringLiteral(", ");
        s += k == 0 ? CodePointToText(a) : CodePointRangeToText(a, a + k);
        i += k + 1;
    }
    return s;
}

int32_t TCharacterSelection::RemoveDuplicates() {
    if (Count() < 2) return 0;
    std::unordered_set<int32_t> seen;
    std::vector<int32_t> kept;
    for (int32_t v : *this)
        if (seen.insert(v).second) kept.push_back(v);
    const int32_t removed = Count() - static_cast<int32_t>(kept.size());
    // The list is rebuilt only when something was dropped; kept is a separate copy, so clearing
    // the list loses nothing.
    if (removed > 0) {
        Clear();
        for (int32_t v : kept) Add(v);
    }
    return removed;
}

int32_t TCharacterSelection::SortAndRemoveDuplicates() {
    if (Count() < 2) return 0;
    SortByValue();
    // Sorted, a repeat follows its first occurrence.
    std::vector<int32_t> kept;
    kept.reserve(static_cast<size_t>(Count()));
    for (int32_t v : *this)
        if (kept.empty() || kept.back() != v) kept.push_back(v);
    const int32_t removed = Count() - static_cast<int32_t>(kept.size());
    if (removed > 0) {
        Clear();
        for (int32_t v : kept) Add(v);
    }
    return removed;
}

bool TCharacterSelection::MatchesEx(TCharacterSelection& aList) {
    SortByValue();
    aList.SortByValue();
    return Matches(aList);
}

QString CodepointToDisplayText(int32_t aCodepoint, bool aSymbolFont) {
    if (aSymbolFont) {
        if (aCodepoint >= 0xF020 && aCodepoint <= 0xF07E) return QString(QChar(char16_t(aCodepoint - 0xF000)));
        return QString();
    }
    if (aCodepoint < 0) return QStringLiteral(" ");
    if (aCodepoint <= 0xFFFF) return QString(QChar(char16_t(aCodepoint)));
    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset after the shift. U+1F600
    // gives 0x7D + 0xD7C0 = 0xD83D and 0x200 | 0xDC00 = 0xDE00.
    const char16_t pair[2] = {static_cast<char16_t>((aCodepoint >> 10) + 0xD7C0),
                              static_cast<char16_t>((aCodepoint & 0x3FF) | 0xDC00)};
    return QString::fromUtf16(pair, 2);
}

} // namespace vellumite
