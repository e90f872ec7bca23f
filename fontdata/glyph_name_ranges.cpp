/*
 * Expands text lists of glyph entries into single entries, and folds such lists back into ranges.
 * ParseGlyphNameRanges takes tokens off the front of the joined text and holds one back until it
 * knows whether a hyphen follows. A pair goes to ParseGlyphNameRange, which describes the run as a
 * TLoopInfo, and ValueText turns the values of that description into names. JoinGlyphNameRanges
 * uses the same two functions, so it folds a run where they give back the listed names. While
 * parsing, GlobalNewGlyphNames, when set, decides which names mean the same glyph.
 */
#include "fontdata/glyph_name_ranges.h"

#include <QSet>
#include "fontdata/adobe_glyph_list.h"
#include "fontdata/complex_glyph_name.h"
#include "platform/format.h"
#include "platform/strutils.h"

namespace vellumite {

namespace {

const char* const kDigitNames[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

// Decimal digits only; -1 when the text is empty, malformed or too large.
int32_t ReadDecimal(const QString& s)
{
    // Nine digits are the limit because 999999999 still fits int32_t, while ten digits could
    // overflow.
    if (s.isEmpty() || s.size() > 9)
        return -1;
    int32_t v = 0;
    for (QChar c : s) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

int HexDigitCount(int32_t v)
{
    return static_cast<int>(QString::number(static_cast<uint32_t>(v), 16).size());
}

// Tries a prefixed hexadecimal reading ("uni", "u", "$", "0x") of both names.
bool TryHexPrefix(TLoopInfo& Info, const QString& First, const QString& Last, int n, const char* prefix,
                  bool allowSupplementary, bool fixedLength)
{
    // n is the length of prefix. With n = 3, "uni0041.sc" splits into "uni", "0041" and ".sc";
    // both names need the same prefix and the same suffix.
    QString b1, a1, s1, b2, a2, s2;
    SplitGlyphNameAt(First, n, b1, a1, s1);
    SplitGlyphNameAt(Last, n, b2, a2, s2);
    if (b1 != QLatin1String(prefix) || b2 != QLatin1String(prefix) || s1 != s2)
        return false;
    // Text that is no hexadecimal number becomes -1, which IsValidCodeRange refuses.
    const int32_t first = HexToIntDef(a1, -1);
    const int32_t last = HexToIntDef(a2, -1);
    if (!IsValidCodeRange(first, last, allowSupplementary))
        return false;
    Info.vLoopType = ltHex;
    Info.vFirst = first;
    Info.vLast = last;
    Info.vBefore = QLatin1String(prefix);
    Info.vAfter = s1;
    // One width serves the whole range, so it comes from the largest value: uFFFE-u10001 is
    // written with five digits, and its first entry is u0FFFE.
    Info.vLength = fixedLength ? 4 : std::max(4, HexDigitCount(last));
    return true;
}

// The characters an entry may hold without quotes. Space, comma, hyphen, quote and vertical bar
// are left out because NextGlyphNameToken gives them a meaning.
bool IsPlainEntryChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'+' || u == u'.' || (u >= u'0' && u <= u'9') || u == u'=' || (u >= u'A' && u <= u'Z') ||
           u == u'_' || (u >= u'a' && u <= u'z');
}

QString QuoteEntry(const QString& entry)
{
    bool plain = !entry.isEmpty();
    for (QChar c : entry)
        if (!IsPlainEntryChar(c)) {
            plain = false;
            break;
        }
    if (plain)
        return entry;
    QString r = entry;
    r.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// Takes the next token off the front of Text.
QString NextGlyphNameToken(QString& Text)
{
    // Every path below takes at least one character off a text that is not blank, so the caller's
    // loop comes to an end. An empty token means there was nothing to use, as for a lone comma.
    Text = Trim(Text);
    if (Text.isEmpty())
        return QString();
    if (Text[0] == QLatin1Char('"')) {
        const qsizetype close = Text.indexOf(QLatin1Char('"'), 1);
        // Without a closing quote, just the opening one is dropped and the rest is read as
        // ordinary text by the next calls.
        if (close < 0) {
            Text.remove(0, 1);
            return QString();
        }
        const QString token = Trim(Text.mid(1, close - 1));
        Text.remove(0, close + 1);
        return token;
    }
    if (Text[0] == QLatin1Char('-')) {
        Text.remove(0, 1);
        return QStringLiteral("-");
    }
    QString token;
    qsizetype i = 0;
    for (; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // The hyphen stays in Text, so the next call returns it as a token of its own; a space or
        // comma is taken off together with the token.
        if (c == QLatin1Char('-'))
            break;
        if (c == QLatin1Char(' ') || c == QLatin1Char(',')) {
            ++i;
            break;
        }
        // A vertical bar stands for a hyphen inside an unquoted name: a|b becomes a-b.
        token += c == QLatin1Char('|') ? QChar(u'-') : c;
    }
    Text.remove(0, i);
    return token;
}

// Appends entries to the caller's list, which must outlive the adder, and skips those whose glyph
// came earlier. The first spelling of a glyph wins.
class TEntryAdder {
public:
    explicit TEntryAdder(QStringList& aList) : fList(aList) {}

    void Add(const QString& aEntry)
    {
        const QString entry = Trim(aEntry);
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // What follows the equals sign plays no part in the comparison: after "a=b", the entry
        // "a=c" is a duplicate.
        QString key = eq >= 0 ? entry.left(eq) : entry;
        if (key.isEmpty())
            return;
        // Names that resolve to the same code point get one common key, so two spellings of a
        // glyph count as one. The suffix stays in the key, which keeps a and a.sc apart.
        if (GlobalNewGlyphNames) {
            TGlyphNameBaseSuffix parts;
            parts.FromGlyphName(key);
            const int32_t cp = GlobalNewGlyphNames->GetUnicodeValue(parts.GlyphNameWithoutSuffix());
            if (cp >= 0)
                key = TGlyphNameBaseSuffix::ToGlyphName(GlobalNewGlyphNames->GetGlyphNameEx(cp), QString(), parts.Suffix);
        }
        if (fSeen.contains(key))
            return;
        fSeen.insert(key);
        // The entry goes in as it was written; the rewritten key serves the comparison alone.
        fList.append(entry);
    }

    // Add does not test this itself, so the loops that expand ranges ask after their calls to it.
    bool Full() const { return fList.size() >= kMaxGlyphNameRangeEntries; }

private:
    QStringList& fList;
    QSet<QString> fSeen;
};

} // namespace

void TLoopInfo::Init()
{
    vLoopType = ltNone;
    vLength = 0;
    vFirst = -1;
    vLast = -1;
    vBefore.clear();
    vAfter.clear();
}

QString TLoopInfo::ValueText(int32_t aValue) const
{
    QString v;
    switch (vLoopType) {
    case ltChar:
        v = QChar(static_cast<char16_t>(aValue));
        break;
    case ltDigit:
        v = DigitName(aValue);
        break;
    case ltNumber:
        v = QString::number(aValue).rightJustified(vLength, QLatin1Char('0'));
        break;
    case ltHex:
        // Digits come out in upper case, so uni00e0-uni00e2 expands to uni00E0, uni00E1 and
        // uni00E2.
        v = QString::number(static_cast<uint32_t>(aValue), 16).toUpper().rightJustified(vLength, QLatin1Char('0'));
        break;
    case ltNone:
        break;
    }
    return vBefore + v + vAfter;
}

// aCode is a character code, not a number from 0 to 9: '3' gives "three". DigitFromName returns
// the same codes, so zero-nine runs from 48 to 57.
QString DigitName(int32_t aCode)
{
    if (aCode >= '0' && aCode <= '9')
        return QLatin1String(kDigitNames[aCode - '0']);
    return QString();
}

int32_t DigitFromName(const QString& aName)
{
    for (int i = 0; i < 10; ++i)
        if (aName == QLatin1String(kDigitNames[i]))
            return '0' + i;
    return -1;
}

void SplitGlyphNameAt(const QString& Name, int N, QString& Before, QString& After, QString& Suffix)
{
    // The suffix is cut off first, so N counts within the part before the dot. ".notdef" leaves
    // Before and After empty, with the whole name as Suffix.
    const qsizetype dot = Name.indexOf(QLatin1Char('.'));
    const QString rest = dot >= 0 ? Name.left(dot) : Name;
    Suffix = dot >= 0 ? Name.mid(dot) : QString();
    Before = rest.left(N);
    After = rest.mid(N);
}

bool IsValidCodeRange(int32_t First, int32_t Last, bool AllowSupplementary)
{
    if (First < 0 || First > Last)
        return false;
    if (Last > (AllowSupplementary ? 0x10FFFF : 0xFFFF))
        return false;
    // The range must lie wholly below or wholly above the surrogates; D7FF-E000 would run across
    // them and is refused.
    return Last < 0xD800 || First > 0xDFFF;
}

void ParseGlyphNameRange(TLoopInfo& Info, const QString& First, const QString& Last)
{
    Info.Init();
    // The length test keeps short names such as u1 or uni5 from being read as code points.
    if (First.size() > 4 && Last.size() > 4) {
        if (TryHexPrefix(Info, First, Last, 3, "uni", false, true))
            return;
        if (TryHexPrefix(Info, First, Last, 1, "u", true, false))
            return;
    }
    if (TryHexPrefix(Info, First, Last, 1, "$", true, false))
        return;
    if (TryHexPrefix(Info, First, Last, 2, "0x", true, false))
        return;
    TGlyphNameAndSuffix n1, n2;
    n1.FromGlyphName(First);
    n2.FromGlyphName(Last);
    // A shared suffix goes to vAfter and returns on each entry: a.sc-c.sc gives a.sc, b.sc and
    // c.sc.
    if (n1.Suffix != n2.Suffix || n1.Name.isEmpty() || n2.Name.isEmpty())
        return;
    Info.vAfter = n1.Suffix;
    // Single characters run by character code, so A-z also takes in the characters that lie
    // between Z and a.
    if (n1.Name.size() == 1 && n2.Name.size() == 1) {
        Info.vLength = 1;
        Info.vFirst = n1.Name[0].unicode();
        Info.vLast = n2.Name[0].unicode();
        if (Info.vLast >= Info.vFirst)
            Info.vLoopType = ltChar;
    } else {
        // Numbers need the same count of digits, which becomes the padding width: 01-12 is a range
        // and 1-12 is not. Names of equal length that are not digits, such as zero and nine, fall
        // through to the digit names below.
        if (n1.Name.size() == n2.Name.size()) {
            Info.vLength = static_cast<int32_t>(n1.Name.size());
            Info.vFirst = ReadDecimal(n1.Name);
            Info.vLast = ReadDecimal(n2.Name);
            if (Info.vFirst >= 0 && Info.vFirst <= Info.vLast) {
                Info.vLoopType = ltNumber;
                return;
            }
        }
        Info.vFirst = DigitFromName(n1.Name);
        Info.vLast = DigitFromName(n2.Name);
        if (Info.vFirst >= 0 && Info.vFirst <= Info.vLast)
            Info.vLoopType = ltDigit;
    }
    // After a failed reading vFirst, vLast and vLength may still hold values, so callers must test
    // vLoopType before using them.
    if (Info.vLoopType == ltNone)
        Info.vAfter.clear();
}

bool ParseGlyphNameRanges(const QStringList& Strings, QStringList& List, bool Ranges)
{
    List.clear();
    TEntryAdder adder(List);
    if (!Ranges) {
        for (const QString& line : Strings)
            adder.Add(line);
        return true;
    }
    QString text;
    for (const QString& line : Strings)
        text += line + QLatin1String("\r\n");
    // The line ends become spaces, so names on neighbouring lines stay separate, while a range may
    // still continue on the next line.
    for (QChar& c : text)
        if (c.unicode() == 8 || c.unicode() == 10 || c.unicode() == 13)
            c = QLatin1Char(' ');
    // The last name read, held back because a hyphen may follow. In "a b-d", b arrives and
    // releases a; the hyphen then pairs b with d.
    QString pending;
    while (!Trim(text).isEmpty()) {
        const QString token = NextGlyphNameToken(text);
        if (token.isEmpty())
            continue;
        if (token != QLatin1String("-")) {
            if (!pending.isEmpty()) {
                adder.Add(pending);
                if (adder.Full())
                    return true;
            }
            pending = token;
            continue;
        }
        // A missing end gives an empty last, and a hyphen with no name before it, as the second
        // one in a-c-e, finds pending empty. Neither pair is a range, so the parse fails.
        const QString last = NextGlyphNameToken(text);
        TLoopInfo info;
        ParseGlyphNameRange(info, pending, last);
        if (info.vLoopType == ltNone)
            return false;
        // The limit cuts long ranges short: 00000-99999 stops at 09999 when the list was empty and
        // no entry is a duplicate.
        for (int32_t v = info.vFirst; v <= info.vLast; ++v) {
            adder.Add(info.ValueText(v));
            if (adder.Full())
                return true;
        }
        pending.clear();
    }
    if (!pending.isEmpty())
        adder.Add(pending);
    return true;
}

namespace {

// vLast is left out because it grows with each name added to the run.
bool SameLoop(const TLoopInfo& a, const TLoopInfo& b)
{
    return a.vLoopType == b.vLoopType && a.vLength == b.vLength && a.vFirst == b.vFirst && a.vBefore == b.vBefore &&
           a.vAfter == b.vAfter;
}

} // namespace

QString JoinGlyphNameRanges(const QStringList& List)
{
    QStringList parts;
    const int count = static_cast<int>(List.size());
    int i = 0;
    while (i < count) {
        // The run grows one name at a time. While the range First-Last reads the same
        // way, only the new name needs checking; a range that reads differently
        // (the hexadecimal digits grew) checks the run again from its start.
        int runEnd = -1;
        TLoopInfo run;
        // Starting two places on means a run needs at least three names; two neighbours are
        // written singly.
        for (int j = i + 2; j < count; ++j) {
            TLoopInfo info;
            ParseGlyphNameRange(info, List[i], List[j]);
            // The range must hold as many values as there are names: a, b, d spans four values for
            // three names and ends the run. The 64-bit type keeps the subtraction from
            // overflowing.
            if (info.vLoopType == ltNone || static_cast<int64_t>(info.vLast) - info.vFirst + 1 != j - i + 1)
                break;
            const int from = runEnd >= 0 && SameLoop(info, run) ? j : i;
            bool same = true;
            for (int k = from; k <= j && same; ++k)
                same = info.ValueText(info.vFirst + (k - i)) == List[k];
            if (!same)
                break;
            run = info;
            runEnd = j;
        }
        if (runEnd >= 0) {
            // The hyphen stands outside the quotes, so it is read back as the range sign even when
            // a name has to be quoted.
            parts.append(QuoteEntry(List[i]) + QLatin1Char('-') + QuoteEntry(List[runEnd]));
            i = runEnd + 1;
        } else {
            parts.append(QuoteEntry(List[i]));
            ++i;
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace vellumite
