/*
 * Trims, splits, compares and converts text one UTF-16 unit at a time, without regard to the
 * locale. The trimming functions and the splitter share IsBlank as their idea of blank space.
 * HexToIntDef and DecToIntDef parse digits themselves, while StrToIntDef passes its text to
 * TryStrToInt and so also takes leading blanks and hexadecimal prefixes. No function keeps state
 * between calls.
 */
#include "platform/strutils.h"

#include "platform/strtoint.h"

namespace vellumite {

namespace {
// Covers the codes 0 to 32 only; a no-break space (160) is not blank.
bool IsBlank(QChar c) { return c.unicode() <= 32; }
} // namespace

QString Trim(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s.at(b))) ++b;
    while (e > b && IsBlank(s.at(e - 1))) --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString& s) {
    qsizetype b = 0;
    while (b < s.size() && IsBlank(s.at(b))) ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && IsBlank(s.at(e - 1))) --e;
    return s.left(e);
}

int32_t HexToIntDef(const QString& s, int32_t def) {
    // Eight digits fill exactly 32 bits, so the length limit keeps the sum below from losing high
    // digits; "FFFFFFFF" comes out as -1.
    if (s.isEmpty() || s.size() > 8) return def;
    uint32_t value = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        uint32_t digit;
        if (u >= u'0' && u <= u'9') digit = u - u'0';
        else if (u >= u'a' && u <= u'f') digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F') digit = u - u'A' + 10;
        else return def;
        value = value * 16 + digit;
    }
    return static_cast<int32_t>(value);
}

int32_t DecToIntDef(const QString& s, int32_t def) {
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'-' || s.at(i) == u'+')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    if (i >= s.size()) return def;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u < u'0' || u > u'9') return def;
        value = value * 10 + (u - u'0');
        // Stopping once the value passes 2^31 keeps it from overflowing however many digits
        // follow. 2^31 itself may go on because -2147483648 is valid; the range check after the
        // loop refuses it without the minus.
        if (value > 2147483648LL) return def;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return def;
    return static_cast<int32_t>(value);
}

int32_t StrToIntDef(const QString& s, int32_t def) {
    int32_t value = 0;
    return TryStrToInt(s, value) ? value : def;
}

QString LowerCaseAscii(const QString& s) {
    QString r = s;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char16_t c = r.at(i).unicode();
        if (c >= u'A' && c <= u'Z') r[i] = QChar(char16_t(c + 32));
    }
    return r;
}

bool SameText(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

namespace {
bool IsDigit09(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
} // namespace

int32_t CompareTextLogical(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit09(a.at(i)) && IsDigit09(b.at(j))) {
            // Two numbers: without their leading zeros, the longer run is the larger;
            // runs of one length compare digit by digit.
            while (i < a.size() && a.at(i) == u'0') ++i;
            while (j < b.size() && b.at(j) == u'0') ++j;
            qsizetype ie = i, je = j;
            while (ie < a.size() && IsDigit09(a.at(ie))) ++ie;
            while (je < b.size() && IsDigit09(b.at(je))) ++je;
            // No number is built, so runs of any length compare without overflow. "007" and "7"
            // both leave one digit and count as equal.
            if (ie - i != je - j) return ie - i < je - j ? -1 : 1;
            for (; i < ie; ++i, ++j)
                if (a.at(i) != b.at(j)) return a.at(i) < b.at(j) ? -1 : 1;
            continue;
        }
        const char32_t ca = a.at(i).toCaseFolded().unicode();
        const char32_t cb = b.at(j).toCaseFolded().unicode();
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // Once one text is used up, the one with characters left is the larger: "ab" sorts before
    // "abc".
    const bool aLeft = i < a.size(), bLeft = j < b.size();
    return aLeft == bLeft ? 0 : (aLeft ? 1 : -1);
}

std::vector<QString> SplitDelimitedText(const QString& aText, QChar aDelimiter, bool aStrict) {
    std::vector<QString> fields;
    // Like the runtime's character pointer, the text ends at its first NUL.
    const qsizetype nul = aText.indexOf(QChar(0));
    const qsizetype end = nul < 0 ? aText.size() : nul;
    const QChar quote(u'"');
    const auto separator = [&](qsizetype p) { return p < end && aText.at(p).unicode() >= 1 && IsBlank(aText.at(p)); };
    qsizetype p = 0;
    if (!aStrict)
        while (separator(p)) ++p;
    while (p < end) {
        QString field;
        // Only a quote at the very start opens a quoted field; in strict mode a blank before it
        // makes the quote an ordinary character.
        if (aText.at(p) == quote) {
            ++p;
            while (p < end) {
                if (aText.at(p) == quote) {
                    // A doubled quote adds one quote and stays inside the field, a single one
                    // closes it. Without a closing quote the field runs to the end.
                    if (p + 1 < end && aText.at(p + 1) == quote) {
                        field += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += aText.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < end && aText.at(p) != aDelimiter && (aStrict || !IsBlank(aText.at(p)))) ++p;
            field = aText.mid(start, p - start);
        }
        fields.push_back(field);
        if (!aStrict)
            while (separator(p)) ++p;
        if (p < end && aText.at(p) == aDelimiter) {
            // The outer loop ends when p reaches end, so the last empty field is added here: with
            // a comma as delimiter, "a," gives "a" and "". In "a,,b" the empty field comes from
            // the unquoted branch instead.
            if (p + 1 == end) fields.emplace_back();
            do {
                ++p;
            } while (!aStrict && separator(p));
        }
    }
    return fields;
}

} // namespace vellumite
