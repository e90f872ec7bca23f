/*
 * Takes glyph names apart into ligature components, script and suffixes, edits these parts and
 * joins them into names again. TComplexGlyphName does the full split and carries the editing
 * methods; ExpandLigatures and ToUpperCase also look up code points and take the new components
 * from the default names of the code points found. The smaller records make simpler cuts for
 * callers that need only a base, a script or a suffix, and TLigatureDefinition reads a ligature's
 * name and components from one line of text.
 */
#include "fontdata/complex_glyph_name.h"

#include <algorithm>
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/unicode_names.h"
#include "platform/format.h"
#include "platform/strutils.h"

namespace vellumite {

namespace {

// Compared with whole suffix parts by both HasCapSuffix methods, so "scalt" does not count as
// "sc".
const char* const kCapSuffixes[] = {"c2sc", "smcp", "c2pc", "pcap", "pc", "sc"};

// Reports a bad index as an exception the caller can catch, where QStringList::at would merely
// assert.
QString ComponentAt(const QStringList& list, int aIndex)
{
    if (aIndex < 0 || aIndex >= list.size())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
    return list.at(aIndex);
}

} // namespace

QStringList SplitGlyphNameParts(const QString& aText, QChar aSeparator)
{
    // QString::split would return one empty part here; callers rely on an empty list meaning that
    // there is no suffix or component. Empty parts inside a text are kept, so "a__b" gives three.
    if (aText.isEmpty())
        return {};
    return aText.split(aSeparator, Qt::KeepEmptyParts);
}

// ---- TComplexGlyphName

TComplexGlyphName::TComplexGlyphName(const QString& aGlyphName) : fName(Trim(aGlyphName))
{
    // A name with a leading underscore is not split: fName holds it, while components, script and
    // suffixes stay empty.
    if (fName.startsWith(QLatin1Char('_')))
        return;
    QString rest = fName;
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    // Suffixes are cut off first so that a hyphen behind the dot is not taken for a script.
    // "f_i-ar.liga.ss01" gives the suffixes "liga" and "ss01", then the script "ar", then the
    // components "f" and "i".
    if (dot >= 0) {
        fSuffixes = SplitGlyphNameParts(rest.mid(dot + 1), QLatin1Char('.'));
        rest.truncate(dot);
    }
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        fScript = rest.mid(dash + 1);
        rest.truncate(dash);
    }
    fLigatures = SplitGlyphNameParts(rest, QLatin1Char('_'));
}

// An empty part takes its separator with it, so no name ends in a bare "-" or "." because of a
// missing script or suffix.
QString TComplexGlyphName::ToGlyphName(const QString& aBase, const QString& aScript, const QString& aSuffix)
{
    QString r = aBase;
    if (!aScript.isEmpty())
        r += QLatin1Char('-') + aScript;
    if (!aSuffix.isEmpty())
        r += QLatin1Char('.') + aSuffix;
    return r;
}

QString TComplexGlyphName::GlyphName() const
{
    return ToGlyphName(GetBase(), fScript, GetSuffixes());
}

QString TComplexGlyphName::GlyphNameWithoutSuffix() const
{
    return ToGlyphName(GetBase(), fScript, QString());
}

QString TComplexGlyphName::GetSuffixesWithoutLast() const
{
    // With one suffix nothing remains. "a.sc.ss01" leaves "sc", from which
    // GlyphNameWithoutLastSuffix builds "a.sc".
    if (fSuffixes.size() < 2)
        return QString();
    return fSuffixes.mid(0, fSuffixes.size() - 1).join(QLatin1Char('.'));
}

QString TComplexGlyphName::GlyphNameWithoutLastSuffix() const
{
    return ToGlyphName(GetBase(), fScript, GetSuffixesWithoutLast());
}

QString TComplexGlyphName::LigatureWithoutSuffix(int aIndex) const
{
    // The script belongs to the whole ligature and is put on each component: component 0 of
    // "lam_alef-ar" is "lam-ar".
    return ToGlyphName(ComponentAt(fLigatures, aIndex), fScript, QString());
}

QString TComplexGlyphName::LigatureWithSuffix(int aIndex) const
{
    return ToGlyphName(ComponentAt(fLigatures, aIndex), fScript, GetSuffixes());
}

void TComplexGlyphName::SetBase(const QString& aBase)
{
    // Only underscores are split here; script and suffixes keep their earlier values.
    fLigatures = SplitGlyphNameParts(aBase, QLatin1Char('_'));
}

bool TComplexGlyphName::HasCapSuffix() const
{
    for (const char* s : kCapSuffixes)
        if (fSuffixes.contains(QLatin1String(s)))
            return true;
    return false;
}

bool TComplexGlyphName::LastSuffixEquals(const QString& aSuffix) const
{
    // Needed for correctness: with an empty list, indexOf returns -1 and size() - 1 is -1 as well,
    // so the comparison would succeed.
    if (fSuffixes.isEmpty())
        return false;
    return fSuffixes.indexOf(aSuffix) == fSuffixes.size() - 1;
}

void TComplexGlyphName::RemoveLastSuffix()
{
    if (!fSuffixes.isEmpty())
        fSuffixes.removeLast();
}

bool TComplexGlyphName::RemoveSuffix(const QString& aSuffix)
{
    // Takes out the first match only; a repeated suffix keeps its later occurrences.
    const qsizetype i = fSuffixes.indexOf(aSuffix);
    if (i < 0)
        return false;
    fSuffixes.removeAt(i);
    return true;
}

bool TComplexGlyphName::TrimSuffixes(const QString& aSuffix)
{
    const qsizetype i = fSuffixes.indexOf(aSuffix);
    if (i < 0)
        return false;
    // Everything behind the match goes too: trimming "ss01" from "a.sc.ss01.alt" leaves "a.sc".
    fSuffixes.erase(fSuffixes.begin() + i, fSuffixes.end());
    return true;
}

void TComplexGlyphName::ReverseLigatures()
{
    std::reverse(fLigatures.begin(), fLigatures.end());
}

bool TComplexGlyphName::BaseRemoveTail(const QString& aPart)
{
    if (fLigatures.size() != 1)
        return false;
    QString& component = fLigatures[0];
    // The part must be shorter than the component, so the base never becomes empty: "comb" is
    // removed from "acutecomb" but not from "comb".
    if (aPart.size() >= component.size() || !component.endsWith(aPart))
        return false;
    component.chop(aPart.size());
    return true;
}

bool TComplexGlyphName::AddGlyph(const QString& aName)
{
    const TComplexGlyphName other(aName);
    // Two different scripts cannot share one name. The refusal comes before any change, so a
    // failed call leaves this name as it was; a script on one side only is adopted.
    if (fScript != other.fScript) {
        if (!fScript.isEmpty() && !other.fScript.isEmpty())
            return false;
        if (fScript.isEmpty())
            fScript = other.fScript;
    }
    // Suffixes are merged without repeats: "lam-ar.init" plus "alef-ar.fina" becomes
    // "lam_alef-ar.init.fina".
    for (const QString& s : other.fSuffixes)
        if (!fSuffixes.contains(s))
            fSuffixes.append(s);
    fLigatures.append(other.fLigatures);
    return true;
}

bool TComplexGlyphName::ExpandLigatures()
{
    // All names are collected before anything is changed, so a component without code points or a
    // default name leaves the object untouched.
    QStringList defaultNames;
    TIntegerList codepoints;
    for (int i = 0; i < fLigatures.size(); ++i) {
        if (!GlyphNameToCodepoints(LigatureWithoutSuffix(i), codepoints) || codepoints.Count() == 0)
            return false;
        for (int k = 0; k < codepoints.Count(); ++k) {
            const QString name = DefaultGlyphName(codepoints[k]);
            if (name.isEmpty())
                return false;
            defaultNames.append(name);
        }
    }
    fLigatures.clear();
    fScript.clear();
    for (const QString& name : defaultNames) {
        TGlyphNameBaseSuffix parts;
        parts.FromGlyphName(name);
        fLigatures.append(parts.Base);
        // The first default name that has a script decides it for the whole result; scripts of
        // later names are dropped.
        if (fScript.isEmpty() && !parts.Script.isEmpty())
            fScript = parts.Script;
        if (!parts.Suffix.isEmpty())
            fSuffixes.append(parts.Suffix);
    }
    return true;
}

bool TComplexGlyphName::ToUpperCase()
{
    if (fLigatures.isEmpty())
        return false;
    // Only the first component is looked up and replaced, so "f_i" becomes "F_i".
    const int32_t cp = GlyphNameToCodepoint(LigatureWithoutSuffix(0));
    if (!IsValidCodepoint(cp) || !GlobalUnicodeNames)
        return false;
    const TUnicodeMapping* info = GlobalUnicodeNames->GetUnicodeCodePointInfo(cp);
    if (!info || info->GeneralCategory != gcLowercaseLetter)
        return false;
    const QString upperName = DefaultGlyphName(info->UppercaseMapping);
    if (upperName.isEmpty())
        return false;
    // Parsing the capital's name strips its script and suffixes, since this name keeps its own.
    const TComplexGlyphName upper(upperName);
    const QString base = upper.GetBase();
    if (base.isEmpty())
        return false;
    // The dot is part of the capital's own name, so "i.dotaccent" becomes "Idotaccent" and the
    // suffix is used up.
    if (base == QLatin1String("I") && !fSuffixes.isEmpty() && fSuffixes.first() == QLatin1String("dotaccent")) {
        fSuffixes.removeFirst();
        fLigatures[0] = QStringLiteral("Idotaccent");
    } else {
        fLigatures[0] = base;
    }
    return true;
}

bool SuffixedGlyphNameBase(const QString& aGlyphName, QString& aBase)
{
    // The parse trims the name, reads no suffix in a name that starts with "_" or has
    // nothing after its first dot, and joins again the ligature parts it splits; of the
    // script it drops only the "-" of an empty one.
    const QString trimmed = Trim(aGlyphName);
    // The view borrows from trimmed, which therefore has to stay a named local until aBase takes
    // its copy.
    const QStringView name(trimmed);
    if (name.startsWith(u'_')) return false;
    const qsizetype dot = name.indexOf(u'.');
    // Returning false leaves aBase unchanged. On success the script stays in: "f_i-ar.liga" gives
    // "f_i-ar".
    if (dot < 0 || dot == name.size() - 1) return false;
    QStringView head = name.first(dot);
    if (const qsizetype dash = head.indexOf(u'-'); dash >= 0 && dash == head.size() - 1) head.chop(1);
    aBase = head.toString();
    return true;
}

// ---- TGlyphNameBaseSuffix

void TGlyphNameBaseSuffix::FromGlyphName(const QString& aGlyphName)
{
    Name = aGlyphName;
    QString head = aGlyphName;
    // Cleared first because both are assigned only when their separator is found, and the record
    // may hold an earlier name.
    Suffix.clear();
    Script.clear();
    const qsizetype dot = head.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        Suffix = head.mid(dot + 1);
        head.truncate(dot);
    }
    const qsizetype dash = head.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        Script = head.mid(dash + 1);
        head.truncate(dash);
    }
    Base = head;
}

bool TGlyphNameBaseSuffix::HasSuffix(const QString& aSuffix) const
{
    // Parts are compared whole and without regard to case: "a.SC.alt" has the suffix "sc".
    for (const QString& part : SplitGlyphNameParts(Suffix, QLatin1Char('.')))
        if (part.compare(aSuffix, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TGlyphNameBaseSuffix::HasCapSuffix() const
{
    for (const char* s : kCapSuffixes)
        if (HasSuffix(QLatin1String(s)))
            return true;
    return false;
}

bool TGlyphNameBaseSuffix::BaseEndsWithComb() const
{
    // The length test demands at least one character before the ending, so a base of just "comb"
    // does not qualify.
    return Base.size() >= 5 && Base.endsWith(QLatin1String("comb"));
}

// ---- TGlyphNameAndSuffix

void TGlyphNameAndSuffix::FromGlyphName(const QString& aGlyphName)
{
    const qsizetype dot = aGlyphName.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        Name = aGlyphName;
        Suffix.clear();
    } else {
        Name = aGlyphName.left(dot);
        // Unlike in the other records the dot stays with the suffix, so Name followed by Suffix
        // gives the input again. ".notdef" has an empty Name.
        Suffix = aGlyphName.mid(dot);
    }
}

// ---- TLigatureDefinition

TLigatureDefinition::TLigatureDefinition(const QString& aDefinition) : fGlyphName(Trim(aDefinition))
{
    const qsizetype eq = fGlyphName.indexOf(QLatin1Char('='));
    if (eq < 0)
        return;
    // The components must be read before fGlyphName is cut down to the part left of "=". "f_i = f
    // + i" gives the name "f_i" and the components "f" and "i".
    for (const QString& c : SplitGlyphNameParts(fGlyphName.mid(eq + 1), QLatin1Char('+')))
        fComponents.append(Trim(c));
    fGlyphName = Trim(fGlyphName.left(eq));
}

} // namespace vellumite
