/*
 * Keeps translated texts in two kinds of list: one holds a single name in several languages, the
 * other loose records told apart by language and name ID. Both own their entries through
 * unique_ptr, so a pointer handed out survives growth and sorting but dies with its entry on a
 * delete, clear, assign or load. Look-ups scan from the front and return the first match, which
 * decides the entry a replacing method changes among duplicates. Loading empties the list before
 * it reads the counted records.
 */
#include "fontdata/name_sets.h"

#include <algorithm>
#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "fontdata/stream_helper.h"
#include "platform/format.h"

namespace vellumite {

namespace {

[[noreturn]] void RaiseIndexError(int aIndex)
{
    throw EArgumentOutOfRangeException(Format(QStringLiteral("Argument out of range (%d)"), {aIndex}));
}

} // namespace

// ---- TSingleNameList

TSingleName* TSingleNameList::Items(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        RaiseIndexError(aIndex);
    return fItems[static_cast<size_t>(aIndex)].get();
}

// aItem must not be null: the look-ups, sorts and SaveToStream dereference the entries unchecked.
// The list takes ownership, and the returned pointer is only borrowed.
TSingleName* TSingleNameList::Add(std::unique_ptr<TSingleName> aItem)
{
    fItems.push_back(std::move(aItem));
    return fItems.back().get();
}

void TSingleNameList::Delete(int aIndex)
{
    if (aIndex < 0 || aIndex >= Count())
        RaiseIndexError(aIndex);
    fItems.erase(fItems.begin() + aIndex);
}

TSingleName* TSingleNameList::AddName(int32_t aLanguage, const QString& aValue)
{
    return Add(std::make_unique<TSingleName>(aLanguage, aValue));
}

TSingleName* TSingleNameList::ForceName(int32_t aLanguage, const QString& aValue)
{
    if (TSingleName* item = FindName(aLanguage)) {
        item->Value = aValue;
        return item;
    }
    return AddName(aLanguage, aValue);
}

TSingleName* TSingleNameList::FindName(int32_t aLanguage) const
{
    for (const auto& item : fItems)
        if (item->Language == aLanguage)
            return item.get();
    return nullptr;
}

// An empty result can mean a missing language or an entry with empty text; FindName tells the two
// apart.
QString TSingleNameList::NameByLanguage(int32_t aLanguage) const
{
    const TSingleName* item = FindName(aLanguage);
    return item ? item->Value : QString();
}

// Drops every entry of the language, where FindName and ForceName stop at the first, so no
// duplicate comes to light afterwards.
void TSingleNameList::DeleteName(int32_t aLanguage)
{
    std::erase_if(fItems, [&](const auto& item) { return item->Language == aLanguage; });
}

void TSingleNameList::ClearNonDefault()
{
    std::erase_if(fItems, [](const auto& item) { return !item->IsDefault(); });
}

void TSingleNameList::CollectLanguages(TIntegerList& aLanguages) const
{
    for (const auto& item : fItems)
        aLanguages.AddUnique(item->Language);
}

void TSingleNameList::Assign(const TSingleNameList& aSource)
{
    // Clear would empty the source before the copy if both were the same list.
    if (&aSource == this)
        return;
    Clear();
    for (const auto& item : aSource.fItems)
        AddName(item->Language, item->Value);
}

void TSingleNameList::SortByLanguage()
{
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const auto& a, const auto& b) { return a->Language < b->Language; });
}

// Both lists stay sorted afterwards, also when the result is false. The sort is stable, so
// duplicates of one language are compared in their list order: 1033 "A", 1033 "B" differs from
// 1033 "B", 1033 "A".
bool TSingleNameList::Same(TSingleNameList& aOther)
{
    SortByLanguage();
    aOther.SortByLanguage();
    if (Count() != aOther.Count())
        return false;
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i]->Language != aOther.fItems[i]->Language || fItems[i]->Value != aOther.fItems[i]->Value)
            return false;
    return true;
}

int TSingleNameList::NonDefaultCount() const
{
    return static_cast<int>(std::count_if(fItems.begin(), fItems.end(), [](const auto& i) { return !i->IsDefault(); }));
}

void TSingleNameList::LoadFromStream(TStream& aStream, bool aFromZX14Alfa)
{
    Clear();
    TStreamHelper h(aStream);
    const int32_t count = h.ReadCount(aFromZX14Alfa ? 12 : 8);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t language = h.ReadInteger();
        // The older form's extra int32 is read and dropped so that the next read starts at the
        // text; it accounts for the 4 bytes between 12 and 8 above.
        if (aFromZX14Alfa)
            h.ReadInteger();
        AddName(language, h.ReadString());
    }
}

void TSingleNameList::SaveToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (const auto& item : fItems) {
        h.WriteInteger(item->Language);
        h.WriteString(item->Value);
    }
}

// ---- TNameInfoList

TNameInfo* TNameInfoList::Items(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        RaiseIndexError(aIndex);
    return fItems[static_cast<size_t>(aIndex)].get();
}

TNameInfo* TNameInfoList::FindByLangName(int32_t aLanguageId, int32_t aNameId) const
{
    for (const auto& item : fItems)
        if (item->LanguageID == aLanguageId && item->NameID == aNameId)
            return item.get();
    return nullptr;
}

void TNameInfoList::Add(int32_t aLanguageID, int32_t aNameID, const QString& aContent)
{
    fItems.push_back(std::make_unique<TNameInfo>(aLanguageID, aNameID, aContent));
}

void TNameInfoList::AddName(int32_t aLanguageID, int32_t aNameID, const QString& aContent)
{
    if (TNameInfo* item = FindByLangName(aLanguageID, aNameID)) {
        item->NameString = aContent;
        return;
    }
    Add(aLanguageID, aNameID, aContent);
}

void TNameInfoList::DeleteByLanguageName(int32_t aLanguageID, int32_t aNameID)
{
    std::erase_if(fItems,
                  [&](const auto& item) { return item->LanguageID == aLanguageID && item->NameID == aNameID; });
}

QString TNameInfoList::DefaultName(int32_t aNameID) const
{
    const TNameInfo* item = FindByLangName(kDefaultNameLanguage, aNameID);
    return item ? item->NameString : QString();
}

// A record of the same language and name ID gets the new text; records of languages that
// aSingleNameList lacks stay as they are.
void TNameInfoList::AddNonDefault(const TSingleNameList& aSingleNameList, int32_t aNameID)
{
    for (const auto& name : aSingleNameList)
        if (!name->IsDefault())
            ForceName(name->Language, aNameID, name->Value);
}

// Copies through AddName, so duplicates merge: (1033, 1, "A") followed by (1033, 1, "B") becomes
// one record with "B" at the first one's place. LoadFromStream, in contrast, keeps both.
void TNameInfoList::Assign(const TNameInfoList& aSource)
{
    if (&aSource == this)
        return;
    Clear();
    for (const auto& item : aSource.fItems)
        AddName(item->LanguageID, item->NameID, item->NameString);
}

void TNameInfoList::SortByNameId()
{
    std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
        if (a->NameID != b->NameID)
            return a->NameID < b->NameID;
        return a->LanguageID < b->LanguageID;
    });
}

void TNameInfoList::UpdateTagsToV5()
{
    for (const auto& item : fItems) {
        QString& s = item->NameString;
        // Each plain tag must be renamed before its Not Localized partner takes over the plain
        // spelling: in the other order Font Family Not Localized would become Font Family and then
        // Font Family Localized. For the same reason a second run would change the text again, so
        // records must pass through here once only.
        s.replace(QLatin1String("<Font Family>"), QLatin1String("<Font Family Localized>"), Qt::CaseInsensitive);
        s.replace(QLatin1String("<Font Family Not Localized>"), QLatin1String("<Font Family>"), Qt::CaseInsensitive);
        s.replace(QLatin1String("<Font Subfamily>"), QLatin1String("<Localized>"), Qt::CaseInsensitive);
        s.replace(QLatin1String("<Font Subfamily Not Localized>"), QLatin1String("<Font Subfamily>"),
                  Qt::CaseInsensitive);
    }
}

void TNameInfoList::LoadFromStream(TStream& aStream)
{
    Clear();
    TStreamHelper h(aStream);
    const int32_t count = h.ReadCount(12);
    for (int32_t i = 0; i < count; ++i) {
        // The reads go to locals first because C++ leaves the evaluation order of call arguments
        // open; inside one call they could take the fields in the wrong order.
        const int32_t language = h.ReadInteger();
        const int32_t nameId = h.ReadInteger();
        fItems.push_back(std::make_unique<TNameInfo>(language, nameId, h.ReadString()));
    }
}

void TNameInfoList::SaveToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(Count());
    for (const auto& item : fItems) {
        h.WriteInteger(item->LanguageID);
        h.WriteInteger(item->NameID);
        h.WriteString(item->NameString);
    }
}

} // namespace vellumite
