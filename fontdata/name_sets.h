#pragma once
// Localized name sets: the text of one name in every language the font carries
// (language 1033, English (United States), is the default), and loose name records
// (language, name ID, text).
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/streams.h"

namespace vellumite {

class TIntegerList;

constexpr int32_t kDefaultNameLanguage = 1033;

class TSingleName {
public:
    TSingleName() = default;
    TSingleName(int32_t aLanguage, const QString& aValue) : Language(aLanguage), Value(aValue) {}
    bool IsDefault() const { return Language == kDefaultNameLanguage; }
    int32_t Language = 0;
    QString Value;
};

class TSingleNameList {
public:
    TSingleNameList() = default;
    virtual ~TSingleNameList() = default;
    TSingleNameList(const TSingleNameList&) = delete;
    TSingleNameList& operator=(const TSingleNameList&) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    TSingleName* Items(int aIndex) const;
    TSingleName* Add(std::unique_ptr<TSingleName> aItem);
    void Delete(int aIndex);
    void Clear() { fItems.clear(); }
    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

    // Appends without looking for an entry of the same language.
    TSingleName* AddName(int32_t aLanguage, const QString& aValue);
    // Sets the text of the first entry of the language, else appends one.
    TSingleName* ForceName(int32_t aLanguage, const QString& aValue);
    TSingleName* ForceName(const QString& aValue) { return ForceName(kDefaultNameLanguage, aValue); }
    TSingleName* FindName(int32_t aLanguage) const;
    QString NameByLanguage(int32_t aLanguage) const;
    void DeleteName(int32_t aLanguage);
    void ClearNonDefault();
    void CollectLanguages(TIntegerList& aLanguages) const;
    void Assign(const TSingleNameList& aSource);
    void SortByLanguage();
    // Sorts both lists by language, then compares them entry by entry.
    bool Same(TSingleNameList& aOther);

    bool ContainsDefault() const { return FindName(kDefaultNameLanguage) != nullptr; }
    QString GetDefaultName() const { return NameByLanguage(kDefaultNameLanguage); }
    QString DefaultName() const { return GetDefaultName(); }
    void SetDefaultName(const QString& aValue) { ForceName(kDefaultNameLanguage, aValue); }
    int NonDefaultCount() const;

    // The project record; aFromZX14Alfa reads the older form with an ignored int32
    // after each language.
    void LoadFromStream(TStream& aStream, bool aFromZX14Alfa = false);
    void SaveToStream(TStream& aStream) const;

private:
    std::vector<std::unique_ptr<TSingleName>> fItems;
};

class TNameInfo {
public:
    TNameInfo() = default;
    TNameInfo(int32_t aLanguageID, int32_t aNameID, const QString& aNameString)
        : LanguageID(aLanguageID), NameID(aNameID), NameString(aNameString)
    {
    }
    int32_t LanguageID = 0;
    int32_t NameID = 0;
    QString NameString;
};

class TNameInfoList {
public:
    TNameInfoList() = default;
    virtual ~TNameInfoList() = default;
    TNameInfoList(const TNameInfoList&) = delete;
    TNameInfoList& operator=(const TNameInfoList&) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    TNameInfo* Items(int aIndex) const;
    void Clear() { fItems.clear(); }
    auto begin() const { return fItems.begin(); }
    auto end() const { return fItems.end(); }

    TNameInfo* FindByLangName(int32_t aLanguageId, int32_t aNameId) const;
    bool Exists(int32_t aLanguageID, int32_t aNameID) const { return FindByLangName(aLanguageID, aNameID) != nullptr; }
    // Appends a record, also when one of the same language and name ID exists.
    void Add(int32_t aLanguageID, int32_t aNameID, const QString& aContent);
    // Sets the text of the matching record, else appends one.
    void AddName(int32_t aLanguageID, int32_t aNameID, const QString& aContent);
    void ForceName(int32_t aLanguageID, int32_t aNameID, const QString& aContent)
    {
        AddName(aLanguageID, aNameID, aContent);
    }
    void DeleteByLanguageName(int32_t aLanguageID, int32_t aNameID);
    QString DefaultName(int32_t aNameID) const;
    void SetDefaultName(int32_t aNameID, const QString& aContent)
    {
        ForceName(kDefaultNameLanguage, aNameID, aContent);
    }
    void AddNonDefault(const TSingleNameList& aSingleNameList, int32_t aNameID);
    void Assign(const TNameInfoList& aSource);
    void SortByNameId();
    // Renames the placeholders of records written by older versions.
    void UpdateTagsToV5();

    void LoadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

private:
    std::vector<std::unique_ptr<TNameInfo>> fItems;
};

} // namespace vellumite
