#pragma once
// Automatic renaming of a font's glyphs: the rename set that remembers each glyph's
// original name and keeps every new name unique, and the names that follow for an
// unnamed glyph from the substitutions that produce it (a.smcp, f_i).
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include "font/glyph_container.h"
#include "font/glyph_lists.h"
#include "fontdata/complex_glyph_name.h"
#include "fontdata/glyph_name_rules.h"
#include "foundation/exceptions.h"
#include "platform/pooled_object.h"

namespace vellumite {

class TNewNames;

// Entries come from a pool (platform/pooled_object.h): one is made for every glyph of a
// font each time its glyphs are named, and all are freed together.
class TNewName : public TObjectEx, public TPooledObject<TNewName> {
public:
    TNewName(TNewNames* aParent, TGlyphContainer* aGlyph);

    TGlyphContainer* Glyph() const { return fGlyph; }
    const TGlyphNameBaseSuffix& Original() const { return fOriginal; }
    const QString& OriginalName() const { return fOriginalName; }
    QString GetNewName() const { return fGlyph->Name(); }
    QString NewName() const { return GetNewName(); }
    // An empty value becomes "glyph" and the glyph index; the name is made unique.
    void SetNewName(const QString& aValue);

    bool Smart = false;

private:
    TNewNames* fParent;
    TGlyphContainer* fGlyph;
    QString fOriginalName;
    TGlyphNameBaseSuffix fOriginal;
};

class TNewNames {
public:
    TNewNames();
    virtual ~TNewNames() = default;
    TNewNames(const TNewNames&) = delete;
    TNewNames& operator=(const TNewNames&) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    // Raises EArgumentException for an index outside the list.
    TNewName* Items(int aIndex) const;
    TUniqueNameList& UniqueNames() const { return *fUniqueNames; }

    TNewName* AddFromGlyph(TGlyphContainer* aGlyph);
    void SetNewName(int aIndex, const QString& aGlyphName) { SetNewNameIfUnnamed(aIndex, aGlyphName, false); }
    void SetNewNameSmart(int aIndex, const QString& aGlyphName) { SetNewNameIfUnnamed(aIndex, aGlyphName, true); }
    // Names the glyph only while it has no name.
    void SetNewNameIfUnnamed(int aIndex, const QString& aGlyphName, bool aSmart);
    // Gives the glyph back its original name in current form.
    void SetNewAsOriginal(int aIndex);
    // Renames the unnamed suffixed variants of the base aOld after aNew.
    void SetBase(const QString& aOld, const QString& aNew);
    void ProcessSmartOnes();

private:
    // SetBase with aOld's parts, parsed already.
    void RenameVariants(const TGlyphNameBaseSuffix& aOld, const QString& aNew);

    std::vector<std::unique_ptr<TNewName>> fItems;
    std::unique_ptr<TUniqueNameList> fUniqueNames;
    // The entries whose original name has a suffix, by its base and script, in the
    // order they were added: SetBase renames among them only.
    QHash<std::pair<QString, QString>, std::vector<int32_t>> fSuffixedByBase;
};

struct TGlyphNameInfo {
    bool Valid = false;
    QString Base;
    QString Suffix;
};

enum TReboundStatus { rsIdle, rsFound, rsDone, rsRebound, rsReboundFound, rsReboundDone };

// The feature tags whose suffixes are preferred, most preferred first.
extern const QStringList PreferredSuffixFeatures;
// 10000 for "aalt", the position in PreferredSuffixFeatures, else 100.
int PreferredSuffixRank(const QString& aSuffix);

// One substitution that produces a glyph: its source glyph (single) or components.
class TGNDSubst : public TObjectEx {
public:
    TGNDSubst() : Glyphs(std::make_unique<TGlyphContainerList>()) {}

    TGlyphNameInfo NameFromSingle(TNewNames* aNewNames) const;
    TGlyphNameInfo NameFromLigature(TNewNames* aNewNames) const;

    std::unique_ptr<TGlyphContainerList> Glyphs;
    bool Single = false;
    QString Suffix;
};

// The candidate names of one glyph to be named.
class TGlyphNameData : public TObjectEx {
public:
    explicit TGlyphNameData(TNewNames* aNewNames) : fNewNames(aNewNames) {}

    TGNDSubst* AddFromSingle();
    TGNDSubst* AddFromLigature();
    // Every entry added since the previous call gets the suffix.
    void SetSuffix(const QString& aSuffix);
    void SortByPreferredPrefix();
    bool AllowNameFrom() const;
    bool NameFromSubstitute();
    bool NameFromLigature();
    void SetGenerated(const TGlyphNameInfo& aInfo);

    int Count() const { return static_cast<int>(fList.size()); }
    TGNDSubst* Items(int aIndex) const { return fList.at(static_cast<size_t>(aIndex)).get(); }

    TGlyphContainer* Glyph = nullptr;
    bool GlyphNameGenerated = false;
    QString GeneratedBase;
    QString GeneratedSuffix;
    TReboundStatus ReboundStatus = rsIdle;

private:
    TNewNames* fNewNames;
    std::vector<std::unique_ptr<TGNDSubst>> fList;
    int32_t fLastSuffixIndex = -1;
};

} // namespace vellumite
