/*
 * Gives glyphs new names and works out names from the substitutions that lead to them. TNewNames
 * records each glyph's name when it is added, so glyphs must be added while they still carry their
 * old names. A new name is written straight to the glyph, after passing the set's shared list of
 * unique names, and an empty name on the glyph means it is still free. Variants such as a.smcp
 * follow their base through an index by original base and script. TGlyphNameData collects
 * substitutions, gives them suffixes, sorts them and keeps the first usable result as a generated
 * base and suffix, without naming the glyph.
 */
#include "font/glyph_renaming.h"

#include <algorithm>
#include "fontdata/glyph_names_of_code_points.h"
#include "platform/format.h"

namespace vellumite {

// The position in this list is the rank, from 0 for "liga" to 23 for "locl", so moving an entry
// changes which substitution names a glyph.
const QStringList PreferredSuffixFeatures = {
    QStringLiteral("liga"), QStringLiteral("dlig"), QStringLiteral("hlig"), QStringLiteral("rlig"),
    QStringLiteral("smcp"), QStringLiteral("pcap"), QStringLiteral("c2sc"), QStringLiteral("c2pc"),
    QStringLiteral("sups"), QStringLiteral("subs"), QStringLiteral("tnum"), QStringLiteral("onum"),
    QStringLiteral("numr"), QStringLiteral("case"), QStringLiteral("lnum"), QStringLiteral("pnum"),
    QStringLiteral("dnom"), QStringLiteral("frac"), QStringLiteral("salt"), QStringLiteral("init"),
    QStringLiteral("fina"), QStringLiteral("medi"), QStringLiteral("isol"), QStringLiteral("locl")};

int PreferredSuffixRank(const QString& aSuffix)
{
    // "aalt" ranks behind even the tags that are not listed, so its substitutions are tried last
    // after sorting.
    if (aSuffix == QLatin1String("aalt"))
        return 10000;
    const qsizetype i = PreferredSuffixFeatures.indexOf(aSuffix);
    // Listed tags come before unlisted ones only while the list has at most 100 entries.
    return i >= 0 ? static_cast<int>(i) : 100;
}

// ---- TNewName

TNewName::TNewName(TNewNames* aParent, TGlyphContainer* aGlyph)
    : fParent(aParent), fGlyph(aGlyph), fOriginalName(aGlyph->Name())
{
    fOriginal.FromGlyphName(fOriginalName);
}

void TNewName::SetNewName(const QString& aValue)
{
    QString value = aValue;
    if (value.isEmpty())
        value = Format(QStringLiteral("%s%d"), {QStringLiteral("glyph"), fGlyph->GetGlyphIndex()});
    // The glyph may end up with another name than the one asked for, so callers that need the
    // final name must read it back through NewName.
    fGlyph->SetName(fParent->UniqueNames().ForceUniqueName(value));
}

// ---- TNewNames

TNewNames::TNewNames() : fUniqueNames(std::make_unique<TUniqueNameList>()) {}

TNewName* TNewNames::Items(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        throw EArgumentOutOfRangeException(Format(QStringLiteral("Argument out of range (%d)"), {aIndex}));
    return fItems[static_cast<size_t>(aIndex)].get();
}

TNewName* TNewNames::AddFromGlyph(TGlyphContainer* aGlyph)
{
    fItems.push_back(std::make_unique<TNewName>(this, aGlyph));
    TNewName* entry = fItems.back().get();
    const TGlyphNameBaseSuffix& original = entry->Original();
    // Entries are stored by position, which stays valid because fItems only grows. "a.smcp" is
    // filed under base "a" with an empty script.
    if (!original.Suffix.isEmpty())
        fSuffixedByBase[{original.Base, original.Script}].push_back(static_cast<int32_t>(fItems.size() - 1));
    return entry;
}

void TNewNames::SetNewNameIfUnnamed(int aIndex, const QString& aGlyphName, bool aSmart)
{
    TNewName* entry = Items(aIndex);
    // A glyph that already has a name keeps both its name and its entry's Smart flag, so the first
    // caller to name a glyph wins.
    if (!entry->Glyph()->Name().isEmpty())
        return;
    entry->SetNewName(aGlyphName);
    entry->Smart = aSmart;
}

void TNewNames::SetNewAsOriginal(int aIndex)
{
    QString name = Items(aIndex)->OriginalName();
    if (name.isEmpty())
        return;
    // An empty result means there is no newer form, and the original name is used as it is.
    const QString newer = LegacyToNewGlyphName(name);
    if (!newer.isEmpty())
        name = newer;
    TComplexGlyphName complex(name);
    if (complex.ExpandLigatures())
        SetNewName(aIndex, complex.GlyphName());
}

void TNewNames::SetBase(const QString& aOld, const QString& aNew)
{
    if (aOld == aNew || fSuffixedByBase.isEmpty())
        return;
    TGlyphNameBaseSuffix oldName;
    oldName.FromGlyphName(aOld);
    RenameVariants(oldName, aNew);
}

void TNewNames::RenameVariants(const TGlyphNameBaseSuffix& aOld, const QString& aNew)
{
    // The new name is parsed only for a base that has variants to rename.
    if (!aOld.Suffix.isEmpty())
        return;
    // Both base and script must match. When "a" becomes "alpha", an unnamed glyph that was
    // "a.smcp" becomes "alpha.smcp".
    const auto found = fSuffixedByBase.constFind({aOld.Base, aOld.Script});
    if (found == fSuffixedByBase.constEnd())
        return;
    TGlyphNameBaseSuffix newName;
    newName.FromGlyphName(aNew);
    // A new name with a suffix of its own is no base, and variants cannot be built on it.
    if (!newName.Suffix.isEmpty())
        return;
    for (const int32_t i : *found) {
        TNewName* entry = fItems[static_cast<size_t>(i)].get();
        if (!entry->Glyph()->Name().isEmpty())
            continue;
        entry->SetNewName(TGlyphNameBaseSuffix::ToGlyphName(newName.Base, newName.Script, entry->Original().Suffix));
    }
}

void TNewNames::ProcessSmartOnes()
{
    // Without suffixed originals there is nothing to rename; an entry's original name
    // is parsed already.
    if (fSuffixedByBase.isEmpty())
        return;
    for (size_t i = 0; i < fItems.size(); ++i) {
        TNewName* entry = fItems[i].get();
        if (!entry->Smart)
            continue;
        // The name is read from the glyph, so variants follow the form that was made unique. This
        // pass must therefore run after the smart names have been set.
        const QString newName = entry->NewName();
        if (entry->OriginalName() != newName)
            RenameVariants(entry->Original(), newName);
    }
}

// ---- TGNDSubst

TGlyphNameInfo TGNDSubst::NameFromSingle(TNewNames*) const
{
    TGlyphNameInfo info;
    if (Glyphs->Count() != 1)
        return info;
    TGlyphNameBaseSuffix parts;
    parts.FromGlyphName(Glyphs->Items(0)->Name());
    // A source glyph that has no name yet gives nothing to build on, so the result stays invalid.
    if (parts.Base.isEmpty())
        return info;
    info.Valid = true;
    info.Base = parts.Script.isEmpty() ? parts.Base : parts.Base + QLatin1Char('-') + parts.Script;
    // The source's own suffix wins over the substitution's, which only fills the gap.
    info.Suffix = parts.Suffix.isEmpty() ? Suffix : parts.Suffix;
    return info;
}

namespace {

enum class TPositional { None, Init, Medi, Fina };

TPositional FindPositional(const QString& aName, const char* aFirst, TPositional aFirstForm)
{
    QStringList pieces = aName.split(QLatin1Char('.'));
    if (pieces.size() <= 1)
        return TPositional::None;
    // The part before the first dot is the base name and must not be mistaken for a positional
    // form.
    pieces.removeFirst();
    auto has = [&](const char* s) {
        for (const QString& p : pieces)
            if (p.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // The outer form is tested before "medi", so a name carrying both counts as initial or final.
    if (has(aFirst))
        return aFirstForm;
    if (has("medi"))
        return TPositional::Medi;
    return TPositional::None;
}

} // namespace

TGlyphNameInfo TGNDSubst::NameFromLigature(TNewNames*) const
{
    TGlyphNameInfo info;
    const int count = Glyphs->Count();
    if (count < 2)
        return info;
    const TPositional start = FindPositional(Glyphs->Items(0)->Name(), "init", TPositional::Init);
    const TPositional end = FindPositional(Glyphs->Items(count - 1)->Name(), "fina", TPositional::Fina);
    QString script, suffix;
    QStringList bases;
    for (int i = 0; i < count; ++i) {
        TGlyphNameBaseSuffix parts;
        parts.FromGlyphName(Glyphs->Items(i)->Name());
        // One component without a base makes the whole ligature unusable, as its name would lack a
        // part.
        if (parts.Base.isEmpty())
            return info;
        if (script.isEmpty())
            script = parts.Script;
        if (suffix.isEmpty())
            suffix = parts.Suffix;
        bases.append(parts.Base);
    }
    QString base = bases.join(QLatin1Char('_'));
    if (!script.isEmpty())
        base += QLatin1Char('-') + script;
    // The joined form follows from the two ends: init with medi stays open at the end and is
    // "init", init with fina is closed on both sides and is "isol", and medi with fina is "fina".
    // These replace a suffix taken from the components; with medi at both ends that suffix stays.
    if (start == TPositional::Init && end == TPositional::Medi)
        suffix = QStringLiteral("init");
    else if (start == TPositional::Init && end == TPositional::Fina)
        suffix = QStringLiteral("isol");
    else if (start == TPositional::Medi && end == TPositional::Fina)
        suffix = QStringLiteral("fina");
    if (suffix.isEmpty())
        suffix = Suffix;
    info.Valid = true;
    info.Base = base;
    info.Suffix = suffix;
    return info;
}

// ---- TGlyphNameData

TGNDSubst* TGlyphNameData::AddFromSingle()
{
    fList.push_back(std::make_unique<TGNDSubst>());
    fList.back()->Single = true;
    return fList.back().get();
}

TGNDSubst* TGlyphNameData::AddFromLigature()
{
    fList.push_back(std::make_unique<TGNDSubst>());
    return fList.back().get();
}

void TGlyphNameData::SetSuffix(const QString& aSuffix)
{
    const int32_t last = static_cast<int32_t>(fList.size()) - 1;
    for (int32_t i = fLastSuffixIndex + 1; i <= last; ++i)
        fList[static_cast<size_t>(i)]->Suffix = aSuffix;
    // The mark is a position in the list, so suffixes must be set before sorting. With two entries
    // added, a call for "smcp", one more entry and a call for "liga", entries 0 and 1 get "smcp"
    // and entry 2 gets "liga".
    fLastSuffixIndex = last;
}

void TGlyphNameData::SortByPreferredPrefix()
{
    // Entries with the same suffix keep the order in which they were added, and unlisted tags, all
    // of rank 100, are sorted by their text.
    std::stable_sort(fList.begin(), fList.end(), [](const auto& a, const auto& b) {
        const int ra = PreferredSuffixRank(a->Suffix);
        const int rb = PreferredSuffixRank(b->Suffix);
        if (ra != rb)
            return ra < rb;
        return a->Suffix < b->Suffix;
    });
}

bool TGlyphNameData::AllowNameFrom() const
{
    // A rebound allows one more search even though the glyph has a name or a generated base;
    // SetGenerated then moves the status on and closes it again.
    if (ReboundStatus == rsRebound)
        return true;
    return Glyph && Glyph->Name().isEmpty() && GeneratedBase.isEmpty();
}

void TGlyphNameData::SetGenerated(const TGlyphNameInfo& aInfo)
{
    ReboundStatus = ReboundStatus == rsRebound ? rsReboundFound : rsFound;
    GeneratedBase = aInfo.Base;
    GeneratedSuffix = aInfo.Suffix;
}

bool TGlyphNameData::NameFromSubstitute()
{
    if (!AllowNameFrom())
        return false;
    // The first valid entry wins, so the order left by SortByPreferredPrefix decides the name.
    for (const auto& entry : fList) {
        const TGlyphNameInfo info = entry->NameFromSingle(fNewNames);
        if (info.Valid) {
            SetGenerated(info);
            return true;
        }
    }
    return false;
}

bool TGlyphNameData::NameFromLigature()
{
    if (!AllowNameFrom())
        return false;
    // Entries with a single source are passed over here, since a ligature needs at least two
    // components.
    for (const auto& entry : fList) {
        const TGlyphNameInfo info = entry->NameFromLigature(fNewNames);
        if (info.Valid) {
            SetGenerated(info);
            return true;
        }
    }
    return false;
}

} // namespace vellumite
