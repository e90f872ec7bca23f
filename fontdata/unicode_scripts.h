#pragma once
// The Unicode script ranges of "Scripts.txt" with the OpenType script of each:
// which script a code point belongs to.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "platform/streams.h"

namespace vellumite {

class TUnicodeScript {
public:
    virtual ~TUnicodeScript() = default;
    int32_t StartCode = 0;
    int32_t EndCode = 0;
    QString Name;
    // The OpenType script tag, or SCRIPT_COMMON, SCRIPT_INHERITED, SCRIPT_UNTAGGED (a script
    // without a tag) or SCRIPT_NONE (a name we do not know) of fontdata/opentype_script_tags.h.
    TTag Script;
};

class TUnicodeScriptItem {
public:
    virtual ~TUnicodeScriptItem() = default;
    TTag Script;
};

// The distinct script values met while loading, in the order first met.
class TScriptList {
public:
    int Count() const { return static_cast<int>(fItems.size()); }
    TUnicodeScriptItem* Items(int index) const { return fItems.at(static_cast<size_t>(index)).get(); }
    void Add(std::unique_ptr<TUnicodeScriptItem> item) { fItems.push_back(std::move(item)); }

private:
    std::vector<std::unique_ptr<TUnicodeScriptItem>> fItems;
};

class TUnicodeScripts {
public:
    TUnicodeScripts();
    virtual ~TUnicodeScripts();
    TUnicodeScripts(const TUnicodeScripts&) = delete;
    TUnicodeScripts& operator=(const TUnicodeScripts&) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    TUnicodeScript* Items(int index) const { return fItems.at(static_cast<size_t>(index)); }
    const TScriptList& Scripts() const { return *fScripts; }

    // An absent file empties the table.
    void LoadFromFile(const QString& FileName);
    void LoadFromStream(TStream& Stream);
    void LoadFromStrings(const QStringList& Lines);
    // Takes ranges sorted by start, held in one block, and the distinct script values in
    // the order a load first met them (the character data the build prepared).
    void Assign(std::vector<TUnicodeScript> aItems, const std::vector<TTag>& aScripts);

    TUnicodeScript* GetScriptBlock(int32_t CodePoint) const;
    TTag GetScript(int32_t CodePoint) const;
    void AddScriptTag(const TTag& Tag);
    void SortByUnicodeCodePoint();

private:
    // The ranges, in fOwned (a load) or in fBlock (Assign).
    std::vector<TUnicodeScript*> fItems;
    std::vector<std::unique_ptr<TUnicodeScript>> fOwned;
    std::vector<TUnicodeScript> fBlock;
    std::unique_ptr<TScriptList> fScripts;
};

// The process-wide script table, created and filled at start-up.
extern TUnicodeScripts* GlobalUnicodeScripts;

} // namespace vellumite
