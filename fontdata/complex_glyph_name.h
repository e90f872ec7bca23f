#pragma once
// The structure of glyph names: ligature components joined with "_", an optional
// script after "-", and suffixes each introduced by "." (f_f_i, a-cy, one.tnum.sups).
#include <QString>
#include <QStringList>

namespace vellumite {

// Parses a glyph name into its parts, edits them and composes the name again.
// Suffix and component comparisons are case-sensitive.
class TComplexGlyphName {
public:
    explicit TComplexGlyphName(const QString& aGlyphName);
    virtual ~TComplexGlyphName() = default;

    // aBase, then "-" and aScript when not empty, then "." and aSuffix when not empty.
    static QString ToGlyphName(const QString& aBase, const QString& aScript, const QString& aSuffix);

    QString GlyphName() const;
    QString GlyphNameWithoutSuffix() const;
    QString GlyphNameWithoutLastSuffix() const;
    QString LigatureWithoutSuffix(int aIndex) const;
    QString LigatureWithSuffix(int aIndex) const;

    bool GlyphIsBasicScript() const { return fScript.isEmpty(); }
    bool ContainsSuffix(const QString& aSuffix) const { return fSuffixes.contains(aSuffix); }
    bool HasCapSuffix() const;
    QString LastSuffix() const { return fSuffixes.isEmpty() ? QString() : fSuffixes.last(); }
    bool LastSuffixEquals(const QString& aSuffix) const;
    void RemoveLastSuffix();
    bool RemoveSuffix(const QString& aSuffix);
    bool TrimSuffixes(const QString& aSuffix);
    void ReverseLigatures();
    bool BaseRemoveTail(const QString& aPart);
    // Appends another name's components and missing suffixes; False (and nothing
    // changed) when both names carry different scripts.
    bool AddGlyph(const QString& aName);
    // Replaces the components by the production names of the characters they
    // stand for; False and nothing changed when a component cannot be expanded.
    bool ExpandLigatures();
    // Replaces the first component by the name of its upper-case letter.
    bool ToUpperCase();

    const QString& Name() const { return fName; }
    QString Base() const { return GetBase(); }
    void SetBase(const QString& aBase);
    const QString& Script() const { return fScript; }
    void SetScript(const QString& aScript) { fScript = aScript; }
    QString Suffixes() const { return GetSuffixes(); }
    QStringList& Ligatures() { return fLigatures; }
    const QStringList& Ligatures() const { return fLigatures; }
    const QStringList& SuffixList() const { return fSuffixes; }

    QString GetBase() const { return fLigatures.join(QLatin1Char('_')); }
    QString GetSuffixes() const { return fSuffixes.join(QLatin1Char('.')); }
    QString GetSuffixesWithoutLast() const;

private:
    QString fName;
    QString fScript;
    QStringList fLigatures;
    QStringList fSuffixes;
};

// The name TComplexGlyphName(aGlyphName).GlyphNameWithoutSuffix() gives when that
// parse finds suffixes, without building the parse; False when it finds none.
bool SuffixedGlyphNameBase(const QString& aGlyphName, QString& aBase);

// A name split into base, script and all suffixes, without lists.
struct TGlyphNameBaseSuffix {
    QString Name;
    QString Base;
    QString Script;
    QString Suffix;

    void FromGlyphName(const QString& aGlyphName);
    static QString ToGlyphName(const QString& aBase, const QString& aScript, const QString& aSuffix)
    {
        return TComplexGlyphName::ToGlyphName(aBase, aScript, aSuffix);
    }
    QString GlyphName() const { return ToGlyphName(Base, Script, Suffix); }
    QString GlyphNameWithoutSuffix() const { return ToGlyphName(Base, Script, QString()); }
    QString GlyphNameWithAdditionalSuffix(const QString& aSuffix) const
    {
        return GlyphName() + QLatin1Char('.') + aSuffix;
    }
    QString ExtendBase(const QString& aExtension) const { return ToGlyphName(Base + aExtension, Script, Suffix); }
    // Suffix tests here ignore letter case.
    bool HasSuffix(const QString& aSuffix) const;
    bool HasCapSuffix() const;
    bool BaseEndsWithComb() const;
};

// A name cut at its first "." into the name and the suffix with its dot.
struct TGlyphNameAndSuffix {
    QString Name;
    QString Suffix;
    void FromGlyphName(const QString& aGlyphName);
};

// A ligature definition: a glyph name, "=", and component names separated by "+".
class TLigatureDefinition {
public:
    explicit TLigatureDefinition(const QString& aDefinition);
    virtual ~TLigatureDefinition() = default;
    const QString& GlyphName() const { return fGlyphName; }
    const QStringList& Components() const { return fComponents; }

private:
    QString fGlyphName;
    QStringList fComponents;
};

// Splits at every separator keeping empty pieces; an empty text gives no piece.
QStringList SplitGlyphNameParts(const QString& aText, QChar aSeparator);

} // namespace vellumite
