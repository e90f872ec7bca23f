// Name, text and code-point helpers of the shared font data types.

#include "fontdata/font_data_types.h"
#include "platform/strutils.h"

namespace vellumite {

QString AddSubfamilyStyle(const QString& Family, TFontSubfamilyStyle Style) {
    switch (Style) {
    case fsfsItalic: return Family + QStringLiteral(" Italic");
    case fsfsBold: return Family + QStringLiteral(" Bold");
    case fsfsBoldItalic: return Family + QStringLiteral(" Bold Italic");
    default: return Family;
    }
}

// Both bold styles are tried before Italic, since "X Bold Italic" also ends in "Italic" and would
// leave "Bold" in the family. Matching is case-sensitive and cuts just the style word, so "X Bold"
// gives the family "X " with its space. With AllowBold false, "X Bold Italic" gives "X Bold " and
// Italic.
void SplitStyleFromName(const QString& FullName, bool AllowBold, QString& Family, QString& Style) {
    Family = FullName;
    if (AllowBold) {
        for (const QString& word : {QStringLiteral("Bold Italic"), QStringLiteral("Bold")}) {
            if (RemoveTrailingText(Family, word)) {
                Style = word;
                return;
            }
        }
    }
    if (RemoveTrailingText(Family, QStringLiteral("Italic"))) {
        Style = QStringLiteral("Italic");
        return;
    }
    // Regular is the answer for a name without a style word too; the removal then simply changes
    // nothing.
    Style = QStringLiteral("Regular");
    RemoveTrailingText(Family, Style);
}

bool RemoveTrailingText(QString& S, const QString& Suffix) {
    if (!S.endsWith(Suffix)) return false;
    S.chop(Suffix.size());
    return true;
}

// Ignores letter case, unlike RemoveTrailingText, and leaves its argument alone: "ABCdef" without
// "abc" gives "def".
QString RemoveLeadingText(const QString& S, const QString& Prefix) {
    if (Prefix.isEmpty()) return S;
    if (S.left(Prefix.size()).toUpper() == Prefix.toUpper()) return S.mid(Prefix.size());
    return S;
}

// Recognizes a dot and exactly three characters that read as a positive number: "a.012" gives "a"
// and 12. On failure Base is untouched and Number may be -1, 0 (from "a.000") or negative, so the
// return value decides.
bool SplitNumberSuffix(const QString& S, QString& Base, int32_t& Number) {
    Number = -1;
    if (S.size() < 4 || S[S.size() - 4] != QLatin1Char('.')) return false;
    bool ok = false;
    const int value = S.right(3).toInt(&ok, 10);
    Number = ok ? value : -1;
    if (Number <= 0) return false;
    Base = S.left(S.size() - 4);
    return true;
}

// Matches exact values; 400 and anything in between, such as 450, is Regular.
QString WeightClassToName(int32_t w) {
    switch (w) {
    case 100: return QStringLiteral("Thin");
    case 200: return QStringLiteral("ExtraLight");
    case 300: return QStringLiteral("Light");
    case 500: return QStringLiteral("Medium");
    case 600: return QStringLiteral("Semibold");
    case 700: return QStringLiteral("Bold");
    case 800: return QStringLiteral("ExtraBold");
    case 900: return QStringLiteral("Black");
    case 950: return QStringLiteral("ExtraBlack");
    case 1000: return QStringLiteral("Heavy");
    default: return QStringLiteral("Regular");
    }
}

QString RemoveHyphens(const QString& S) {
    QString r = S;
    r.remove(QLatin1Char('-'));
    return r;
}

// Hyphens go from both parts first, so the one between family and style is the only one left:
// "Foo-Bar" and "Semi Bold" give "FooBar-SemiBold", the space falling to the filter.
QString MakePostScriptName(const QString& Family, const QString& Style) {
    const QString family = RemoveHyphens(Family), style = RemoveHyphens(Style);
    return FilterPostScriptName(style.isEmpty() ? family : family + QLatin1Char('-') + style);
}

// Keeps printable ASCII except the space and the ten PostScript delimiters.
QString FilterPostScriptName(const QString& S) {
    auto kept = [](char16_t c) {
        switch (c) {
        case u'%': case u'(': case u')': case u'/': case u'<': case u'>': case u'[': case u']': case u'{': case u'}':
            return false;
        default:
            return c >= 0x21 && c <= 0x7E;
        }
    };
    // A name that needs no filtering (most do not) is answered as it is.
    qsizetype clean = 0;
    while (clean < S.size() && kept(S[clean].unicode())) ++clean;
    if (clean == S.size() && clean > 0) return S;
    QString r;
    r.reserve(S.size());
    r.append(S.constData(), clean);
    for (qsizetype i = clean; i < S.size(); ++i)
        if (kept(S[i].unicode())) r.append(S[i]);
    return r;
}

// Control characters count as spaces, and anything above 0x7E is dropped without leaving a space.
QString NormalizeNameSpaces(const QString& S) {
    QString r;
    r.reserve(S.size());
    for (QChar c : S) {
        if (c.unicode() <= 0x20) {
            // Trimming before each append removes the space added just before, so a run of them
            // shrinks to one.
            r = Trim(r);
            r.append(QLatin1Char(' '));
        } else if (c.unicode() <= 0x7E) {
            r.append(c);
        }
    }
    return Trim(r);
}

// A leading dot or digit gets an underscore, spaces become underscores, and other characters
// outside letters, digits, "." and "_" vanish: "1 a-b" gives "_1_ab". A name made of nothing else
// comes back empty.
QString MakeValidGlyphName(const QString& Name) {
    if (Name == QLatin1String(".notdef") || Name == QLatin1String(".null") ||
        Name == QLatin1String("nonmarkingreturn"))
        return Name;
    if (Name.isEmpty()) return QString();
    QString source = Name;
    const QChar first = Name[0];
    if (first == QLatin1Char('.') || (first >= QLatin1Char('0') && first <= QLatin1Char('9')))
        source.prepend(QLatin1Char('_'));
    QString r;
    r.reserve(source.size());
    for (QChar c : source) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_')
            r.append(c);
        else if (u == ' ')
            r.append(QLatin1Char('_'));
    }
    // Caps the result at 63 characters, counted after the filtering.
    if (r.size() >= 64) r.truncate(63);
    return r;
}

QString MakeValidFileName(const QString& Name) {
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    QString r;
    for (QChar c : Trim(Name))
        if (!forbidden.contains(c)) r.append(c);
    // Trimmed again because removing a character can expose a space: "* a" becomes " a" first.
    r = Trim(r);
    return r.isEmpty() ? QStringLiteral("file") : r;
}

// Works in one pass, so the ampersands of inserted entities are not escaped again.
QString XMLEscape(const QString& S) {
    QString r;
    r.reserve(S.size());
    for (QChar c : S) {
        switch (c.unicode()) {
        case '"': r += QStringLiteral("&quot;"); break;
        case '&': r += QStringLiteral("&amp;"); break;
        case '\'': r += QStringLiteral("&apos;"); break;
        case '<': r += QStringLiteral("&lt;"); break;
        case '>': r += QStringLiteral("&gt;"); break;
        default: r.append(c);
        }
    }
    return r;
}

// Cuts the first token off S, for use in a loop until S is empty. Without a delimiter the rest is
// the token; "a;" and "a" therefore look alike to the caller.
QString ExtractToken(QString& S, const QString& Delimiter) {
    const qsizetype at = Delimiter.isEmpty() ? -1 : S.indexOf(Delimiter);
    if (at < 0) {
        QString all = S;
        S.clear();
        return all;
    }
    QString token = S.left(at);
    S.remove(0, at + Delimiter.size());
    return token;
}

QString ExtractField(QString& S, const QString& Delimiter) { return ExtractToken(S, Delimiter); }

// S must not be the object passed as Left, which is overwritten before Right is cut from S.
bool SplitAtText(const QString& S, const QString& Delimiter, QString& Left, QString& Right) {
    const qsizetype at = Delimiter.isEmpty() ? -1 : S.indexOf(Delimiter);
    if (at < 0) {
        Left.clear();
        Right.clear();
        return false;
    }
    Left = S.left(at);
    Right = S.mid(at + Delimiter.size());
    return true;
}

// Rejects surrogates and noncharacters as well as values outside Unicode; the mask finds the last
// two code points of every plane, such as 0x1FFFE.
bool IsInvalidCodepoint(int64_t cp) {
    if (cp < 0 || cp > 0x10FFFF) return true;
    if (cp >= 0xD800 && cp <= 0xDFFF) return true;
    if (cp >= 0xFDD0 && cp <= 0xFDEF) return true;
    const int64_t low = cp & 0xFFFF;
    return low == 0xFFFE || low == 0xFFFF;
}

} // namespace vellumite
