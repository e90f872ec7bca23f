#pragma once
// The Unicode script ranges of "Scripts.txt" with the OpenType script of each:
// which script a code point belongs to.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/streams.h"

namespace vellumite {

class TUnicodeScript {
public:
    virtual ~TUnicodeScript() = default;
    int32_t StartCode = 0;
    int32_t EndCode = 0;
    QString Name;
    // The OpenType script tag; 1 Common, 2 Inherited, 4 a script without a tag,
    // 0 a name we do not know.
    uint32_t Script = 0;
};

class TUnicodeScriptItem {
public:
    virtual ~TUnicodeScriptItem() = default;
    uint32_t Script = 0;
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
    TUnicodeScript* Items(int index) const { return fItems.at(static_cast<size_t>(index)).get(); }
    const TScriptList& Scripts() const { return *fScripts; }

    // An absent file empties the table.
    void LoadFromFile(const QString& FileName);
    void LoadFromStream(TStream& Stream);
    void LoadFromStrings(const QStringList& Lines);

    TUnicodeScript* GetScriptBlock(int32_t CodePoint) const;
    uint32_t GetScript(int32_t CodePoint) const;
    void AddScriptTag(uint32_t Tag);
    void SortByUnicodeCodePoint();

private:
    std::vector<std::unique_ptr<TUnicodeScript>> fItems;
    std::unique_ptr<TScriptList> fScripts;
};

// The process-wide script table, created and filled at start-up.
extern TUnicodeScripts* GlobalUnicodeScripts;

} // namespace vellumite
