/*
 * Keeps a font's names as a tree of platforms, languages and name fields, and converts it from and
 * to the bytes of the name table. Reading goes record by record through a filler with hashes into
 * the tree. Saving flattens the tree into a list of fields, lets a string contained in a longer
 * one share its bytes, sorts the records and writes them with their string storage. Lookups that
 * serve font information try the Windows and Macintosh platforms in a fixed order before they fall
 * back to others. The lists own their items, so a pointer handed out ends with the deletion of its
 * item.
 */
#include "fontdata/table_name.h"

#include <QHash>
#include <algorithm>
#include "fontdata/byte_writer.h"
#include "fontdata/font_data_types.h"
#include "fontdata/general_font_info.h"
#include "fontdata/unicode_mirroring_joining.h"
#include "fontdata/warning_collector.h"
#include "platform/codepages.h"
#include "platform/format.h"

namespace vellumite {

namespace {

const char* const kNameStringNotFound = "Name string not found!";
const char* const kNamingFieldsTooLarge =
    "One or more naming fields too large. Check fields in Font Properties dialog.";

[[noreturn]] void RaiseIndexError(int aIndex)
{
    throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {aIndex}));
}

// Raises EListError for an index outside 0 to size - 1. The Delete methods call it for this check
// alone, since erase with a bad index would be undefined. The list keeps ownership of the item
// returned.
template <typename T> T* ItemAt(const std::vector<std::unique_ptr<T>>& list, int aIndex)
{
    if (aIndex < 0 || aIndex >= static_cast<int>(list.size()))
        RaiseIndexError(aIndex);
    return list[static_cast<size_t>(aIndex)].get();
}

// The Windows code page of the platform-3 encodings kept in a code page.
int CodePageOfWindowsEncoding(int encoding)
{
    // 0 tells the callers to leave the 16-bit units unconverted. The reader and
    // AddExtendedNameField share this mapping; if they differed, a name would not survive loading
    // and saving.
    switch (encoding) {
    case 3: return 936;
    case 4: return 950;
    case 5: return 949;
    default: return 0;
    }
}

// A name ends at its first null character, so "Ab", a null and "cd" are kept as "Ab". Edited names
// and loaded names both pass through here and follow the same rule.
QString CutAtNull(const QString& s)
{
    const qsizetype i = s.indexOf(QChar(u'\0'));
    return i < 0 ? s : s.left(i);
}

// The platform list's first language list with aNameId, searching every language.
bool PlatformHasNameInAnyLanguage(const TNamePlatformList& p, uint16_t aNameId)
{
    return p.ContainsNameId(aNameId);
}

} // namespace

// ---- TNameLanguageList

TNameField* TNameLanguageList::Get(int Index) const
{
    return ItemAt(NameLanguageList, Index);
}

void TNameLanguageList::Delete(int Index)
{
    ItemAt(NameLanguageList, Index);
    NameLanguageList.erase(NameLanguageList.begin() + Index);
}

TNameField* TNameLanguageList::FindNameField(uint16_t NameID) const
{
    // Searched from the back: of two fields with the same NameID, the one added last is found.
    for (auto it = NameLanguageList.rbegin(); it != NameLanguageList.rend(); ++it)
        if ((*it)->NameID == NameID)
            return it->get();
    return nullptr;
}

void TNameLanguageList::SetNameString(uint16_t NameID, const QString& NameString)
{
    // An existing field is overwritten in place, so its position in the list and pointers to it
    // stay valid. An empty text is stored as a field with an empty string and does not delete the
    // name.
    const QString text = CutAtNull(NameString);
    if (TNameField* field = FindNameField(NameID)) {
        field->NameString = text;
        return;
    }
    NameLanguageList.push_back(std::make_unique<TNameField>(NameID, text));
}

// NameString is written only on success. On false the caller's value stays as it was, which
// TFoundNames::Take and GetAdditionalFontNameInfoEx use for names that do not exist.
bool TNameLanguageList::GetNameString(uint16_t NameID, QString& NameString) const
{
    const TNameField* field = FindNameField(NameID);
    if (!field)
        return false;
    NameString = field->NameString;
    return true;
}

void TNameLanguageList::DeleteNameString(uint16_t NameID)
{
    const TNameField* field = FindNameField(NameID);
    if (!field)
        RaiseFontException(QLatin1String(kNameStringNotFound));
    // Compares addresses and not NameIDs, so exactly the field found above is removed.
    std::erase_if(NameLanguageList, [&](const auto& f) { return f.get() == field; });
}

void TNameLanguageList::Assign(const TNameLanguageList& Source, uint16_t, uint16_t)
{
    // Without this test, Clear would empty the source before it is copied. The two ID parameters
    // are ignored; TNamePlatformList::Assign sees to the language ID by creating the target list
    // with it first.
    if (&Source == this)
        return;
    Clear();
    for (const auto& field : Source.NameLanguageList)
        SetNameString(field->NameID, field->NameString);
}

// ---- TNamePlatformList

TNameLanguageList* TNamePlatformList::Get(int Index) const
{
    return ItemAt(NameLanguageList, Index);
}

void TNamePlatformList::Delete(int Index)
{
    ItemAt(NameLanguageList, Index);
    NameLanguageList.erase(NameLanguageList.begin() + Index);
}

void TNamePlatformList::Remove(TNameLanguageList* TheNameLanguageList)
{
    // Looks the list up by address. An unknown pointer changes nothing; a known one is destroyed
    // here and must not be used afterwards.
    auto it = std::find_if(NameLanguageList.begin(), NameLanguageList.end(),
                           [&](const auto& l) { return l.get() == TheNameLanguageList; });
    if (it != NameLanguageList.end())
        NameLanguageList.erase(it);
}

TNameLanguageList* TNamePlatformList::GetNameLanguageList(uint16_t LanguageID) const
{
    for (auto it = NameLanguageList.rbegin(); it != NameLanguageList.rend(); ++it)
        if ((*it)->LanguageID == LanguageID)
            return it->get();
    return nullptr;
}

TNameLanguageList* TNamePlatformList::AddLanguage(uint16_t LanguageId)
{
    // Returning the existing list keeps one list per language ID, so names set later for that
    // language join those already there.
    if (TNameLanguageList* existing = GetNameLanguageList(LanguageId))
        return existing;
    NameLanguageList.push_back(std::make_unique<TNameLanguageList>(LanguageId));
    return NameLanguageList.back().get();
}

void TNamePlatformList::SetNameStringEx(uint16_t LanguageID, uint16_t NameID, const QString& NameString)
{
    AddLanguage(LanguageID)->SetNameString(NameID, NameString);
}

bool TNamePlatformList::GetNameStringEx(uint16_t LanguageID, uint16_t NameID, QString& NameString) const
{
    const TNameLanguageList* language = GetNameLanguageList(LanguageID);
    return language && language->GetNameString(NameID, NameString);
}

void TNamePlatformList::DeleteNameString(uint16_t LanguageID, uint16_t NameID)
{
    // A missing language raises the same exception as a missing name within a language, so the
    // caller does not learn which of the two was absent.
    TNameLanguageList* language = GetNameLanguageList(LanguageID);
    if (!language)
        RaiseFontException(QLatin1String(kNameStringNotFound));
    language->DeleteNameString(NameID);
}

bool TNamePlatformList::ContainsNameId(uint16_t aNameId) const
{
    for (const auto& language : NameLanguageList)
        if (language->ContainsNameId(aNameId))
            return true;
    return false;
}

void TNamePlatformList::Assign(const TNamePlatformList& Source)
{
    if (&Source == this)
        return;
    Clear();
    for (const auto& language : Source.NameLanguageList)
        AddLanguage(language->LanguageID)->Assign(*language);
}

bool TNamePlatformList::MatchesNames(const TSingleNameList& aNames, uint16_t aNameID) const
{
    // Both sides must agree completely: each field with aNameID needs an equal name in the same
    // language, and the final count finds names in aNames that have no field. With fields for two
    // languages, a list holding one of them fails at FindName, and a list holding those two and a
    // third fails because 2 is not 3.
    int matched = 0;
    for (const auto& language : NameLanguageList) {
        for (const auto& field : language->NameLanguageList) {
            if (field->NameID != aNameID)
                continue;
            const TSingleName* name = aNames.FindName(language->LanguageID);
            if (!name || name->Value != field->NameString)
                return false;
            ++matched;
        }
    }
    return matched == aNames.Count();
}

// ---- TNameList

TNamePlatformList* TNameList::Get(int Index) const
{
    return ItemAt(NamePlatformList, Index);
}

TNamePlatformList* TNameList::AddPlatform(uint16_t PlatformID, int16_t PlatformSpecificEncodingID)
{
    // Appends without looking for a platform with the same IDs. SetNameString and the filler
    // search first and come here only when there is none.
    NamePlatformList.push_back(std::make_unique<TNamePlatformList>(PlatformID, PlatformSpecificEncodingID));
    return NamePlatformList.back().get();
}

void TNameList::DeletePlatform(uint16_t PlatformID, int16_t PlatformSpecificEncodingID)
{
    TNamePlatformList* p = GetNamePlatformList(PlatformID, PlatformSpecificEncodingID);
    // A missing platform is not an error here, unlike in DeleteNameString, which raises for it.
    if (p)
        std::erase_if(NamePlatformList, [&](const auto& item) { return item.get() == p; });
}

TNamePlatformList* TNameList::GetNamePlatformList(uint16_t PlatformID, int16_t PlatformSpecificEncodingID) const
{
    for (auto it = NamePlatformList.rbegin(); it != NamePlatformList.rend(); ++it)
        if ((*it)->PlatformID == PlatformID && (*it)->PlatformSpecificEncodingID == PlatformSpecificEncodingID)
            return it->get();
    return nullptr;
}

TNamePlatformList* TNameList::GetWindowsPlatform() const
{
    // The Unicode encoding (3, 1) wins over the symbol encoding (3, 0) when a font has both. Null
    // when it has neither.
    if (TNamePlatformList* p = GetNamePlatformList(3, 1))
        return p;
    return GetNamePlatformList(3, 0);
}

void TNameList::SetNameString(uint16_t PlatformID, int16_t PlatformSpecificEncodingID, uint16_t LanguageID,
                              uint16_t NameID, const QString& TheNameString)
{
    // Missing levels are created on the way down: the platform here, the language in AddLanguage
    // and the field in TNameLanguageList::SetNameString.
    TNamePlatformList* p = GetNamePlatformList(PlatformID, PlatformSpecificEncodingID);
    if (!p)
        p = AddPlatform(PlatformID, PlatformSpecificEncodingID);
    p->SetNameStringEx(LanguageID, NameID, TheNameString);
}

void TNameList::DeleteNameString(uint16_t PlatformID, int16_t PlatformSpecificEncodingID, uint16_t LanguageID,
                                 uint16_t NameID)
{
    TNamePlatformList* p = GetNamePlatformList(PlatformID, PlatformSpecificEncodingID);
    if (!p)
        RaiseFontException(QLatin1String(kNameStringNotFound));
    p->DeleteNameString(LanguageID, NameID);
}

uint16_t TNameList::GetNextAvailableFontSpecificNameId() const
{
    // An ID counts as used when it occurs in any platform and any language, so the new name cannot
    // mix with an old one. With 256 and 257 taken, the answer is 258. 0xFFFF is returned when the
    // IDs from 256 to 65534 are all taken.
    for (uint32_t id = 256; id < 0xFFFF; ++id) {
        bool used = false;
        for (const auto& p : NamePlatformList)
            if (p->ContainsNameId(static_cast<uint16_t>(id))) {
                used = true;
                break;
            }
        if (!used)
            return static_cast<uint16_t>(id);
    }
    return 0xFFFF;
}

void TNameList::FromSingleNameList(const TSingleNameList& aSingleNameList, uint16_t aNameID)
{
    // Writes into platforms that already exist and creates none. Macintosh gets the default name
    // alone, under language 0, and Windows gets one string per language of the list. Platforms
    // with other IDs are left as they are, and so are languages that the list does not mention.
    for (const auto& p : NamePlatformList) {
        if (p->PlatformID == 1) {
            p->SetNameStringEx(0, aNameID, aSingleNameList.GetDefaultName());
        } else if (p->PlatformID == 3 && aNameID != 18 && aNameID != 20) {
            // An empty list still stores an empty US English string, so that the name ID exists on
            // the Windows platform.
            if (aSingleNameList.Count() == 0) {
                p->SetNameStringEx(kNameLanguageEnglishUS, aNameID, QString());
            } else {
                for (const auto& name : aSingleNameList)
                    p->SetNameStringEx(static_cast<uint16_t>(name->Language), aNameID, name->Value);
            }
        }
    }
}

uint16_t TNameList::ForceNameString(const TSingleNameList& aNames, TValidNameIds aValidNameIds)
{
    if (const TNamePlatformList* windows = GetWindowsPlatform()) {
        // Collects each name ID once, in the order of its first appearance. The first one that is
        // allowed and matches is returned, so equal names share one ID and the table does not grow
        // with each call.
        std::vector<uint16_t> ids;
        for (const auto& language : windows->NameLanguageList)
            for (const auto& field : language->NameLanguageList)
                if (std::find(ids.begin(), ids.end(), field->NameID) == ids.end())
                    ids.push_back(field->NameID);
        for (uint16_t id : ids) {
            bool reusable = false;
            // The mode limits which existing IDs may be shared. A subfamily name, for example, may
            // reuse 2, 17 or an ID from 256 up, but not 4, even if the text under 4 is equal.
            switch (aValidNameIds) {
            case vniAll: reusable = true; break;
            case vniFontSpecific: reusable = id >= 256; break;
            case vniSubfamily: reusable = id >= 256 || id == 2 || id == 17; break;
            case vniPostScript: reusable = id >= 256 || id == 6; break;
            }
            if (reusable && windows->MatchesNames(aNames, id))
                return id;
        }
    }
    // Nothing could be shared, so the names go under a new ID. Only the Windows platform was
    // compared, but FromSingleNameList writes to Macintosh as well.
    const uint16_t id = GetNextAvailableFontSpecificNameId();
    FromSingleNameList(aNames, id);
    return id;
}

// ---- TExtendedNameField

void TExtendedNameField::SetNameString(std::vector<uint16_t> aValue)
{
    FNameString = std::move(aValue);
    // The length in bytes depends on the string and on the platform, so both setters recalculate
    // it and may be called in either order. Five units count 10 bytes in the two-byte class and 5
    // otherwise.
    CalculateStringLength();
}

void TExtendedNameField::SetPlatformID(uint16_t aValue)
{
    FPlatformID = aValue;
    CalculateStringLength();
}

void TExtendedNameField::CalculateStringLength()
{
    StringLength = static_cast<int32_t>(FNameString.size()) * (TwoByteClass() ? 2 : 1);
}

int64_t TExtendedNameField::GetEmbeddedFieldStringOffset() const
{
    // EmbeddedOffset counts units of the host string and has to be turned into bytes. If "Bold"
    // sits in "Sans Bold" at unit 5 and the host starts at byte 20, the two-byte result is 2 * 5 +
    // 20 = 30.
    const int64_t own = static_cast<int64_t>(EmbeddedOffset) * (TwoByteClass() ? 2 : 1);
    if (!EmbeddedField)
        return StringOffset;
    // A host that is embedded itself has no StringOffset of its own, so its place is worked out
    // through its own host.
    const int64_t host =
        EmbeddedField->EmbeddedField ? EmbeddedField->GetEmbeddedFieldStringOffset() : EmbeddedField->StringOffset;
    return own + host;
}

// ---- TExtendedNameFieldList

TExtendedNameFieldList::TExtendedNameFieldList(const TNameList& NameList)
{
    for (const auto& p : NameList.NamePlatformList)
        for (const auto& language : p->NameLanguageList)
            for (const auto& field : language->NameLanguageList)
                AddExtendedNameField(p->PlatformID, static_cast<uint16_t>(p->PlatformSpecificEncodingID),
                                     language->LanguageID, field->NameID, field->NameString);
}

void TExtendedNameFieldList::AddExtendedNameField(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID,
                                                  uint16_t LanguageID, uint16_t NameID, const QString& TheNameString)
{
    auto field = std::make_unique<TExtendedNameField>();
    field->PlatformSpecificEncodingID = PlatformSpecificEncodingID;
    field->LanguageID = LanguageID;
    field->NameID = NameID;
    field->SetPlatformID(PlatformID);
    std::vector<uint16_t> units;
    // Platforms 0 and 3 keep 16-bit units, converted to a code page where the encoding asks for
    // one. The others keep one byte of encoded text per unit, so that CalculateOffsets can search
    // both kinds in the same way.
    if (PlatformID == 0 || PlatformID == 3) {
        QString text = TheNameString;
        const int codePage = PlatformID == 3 ? CodePageOfWindowsEncoding(PlatformSpecificEncodingID) : 0;
        if (codePage != 0)
            text = UnicodeToCodePageText(text, codePage);
        units.assign(text.utf16(), text.utf16() + text.size());
    } else {
        const QByteArray bytes =
            PlatformID == 1 ? UnicodeToMacRomanString(TheNameString) : UnicodeToAnsi(TheNameString);
        // The cast to an unsigned byte comes first, because char may be signed: 0xE9 would
        // otherwise be extended to 0xFFE9.
        for (char c : bytes)
            units.push_back(static_cast<uint8_t>(c));
    }
    field->SetNameString(std::move(units));
    TheExtendedNameFields.push_back(std::move(field));
}

void TExtendedNameFieldList::CalculateOffsets()
{
    auto& fields = TheExtendedNameFields;
    // With the longest strings first, a possible host stands before the strings it can contain, so
    // the inner loop has to look forward only. The later sort by IDs must not come before this
    // search.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return a->StringLength > b->StringLength; });
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::vector<uint16_t>& host = fields[i]->FNameString;
        for (size_t j = i + 1; j < fields.size(); ++j) {
            TExtendedNameField& guest = *fields[j];
            // A guest keeps the first host found. Empty strings need no host, since they take no
            // room. The classes must agree because equal units are not equal bytes: "A" is one
            // byte in one class and two in the other.
            if (guest.EmbeddedField || guest.FNameString.empty() || guest.TwoByteClass() != fields[i]->TwoByteClass())
                continue;
            // The search runs over units and not bytes, so a two-byte match starts at a whole
            // unit. An equal string is found at unit 0, and so repeated names are stored once.
            const auto it = std::search(host.begin(), host.end(), guest.FNameString.begin(), guest.FNameString.end());
            if (it == host.end())
                continue;
            guest.EmbeddedField = fields[i].get();
            guest.EmbeddedOffset = static_cast<int32_t>(it - host.begin());
        }
    }
    // Puts the fields into the order of the table's records: platform, encoding, language, name
    // ID. Sorting moves the owning pointers and not the fields, so the EmbeddedField pointers set
    // above stay valid.
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        if (a->FPlatformID != b->FPlatformID)
            return a->FPlatformID < b->FPlatformID;
        if (a->PlatformSpecificEncodingID != b->PlatformSpecificEncodingID)
            return a->PlatformSpecificEncodingID < b->PlatformSpecificEncodingID;
        if (a->LanguageID != b->LanguageID)
            return a->LanguageID < b->LanguageID;
        return a->NameID < b->NameID;
    });
    // Offsets are given in the final order, to fields that own their bytes. Own strings of 18, 8
    // and 4 bytes start at 0, 18 and 26. SaveToStream walks the same order and arrives at the same
    // values with its running sum.
    int32_t offset = 0;
    for (const auto& f : fields) {
        if (f->EmbeddedField)
            continue;
        f->StringOffset = offset;
        offset += f->StringLength;
    }
}

// ---- TTableName

TTableName::TTableName(const TTag& TheTableTag) : TFontTable(TheTableTag)
{
    CheckTableTag(TTag("name"), "TTableName");
    NameList = std::make_unique<TNameList>();
}

namespace {

// A big-endian word of the table; a word past its end reads as zero.
uint16_t WordAt(const QByteArray& table, int64_t offset)
{
    if (offset < 0 || offset + 2 > table.size())
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(table.constData()) + offset;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Fills a name list while a table is read, finding platforms, languages and fields
// through hashes instead of the lists' linear searches.
class TNameListFiller {
public:
    // The list must be empty at the start and must not be changed by others while the filler
    // lives: the hashes begin empty and do not see platforms that are already there. ReadTable
    // clears the list beforehand.
    explicit TNameListFiller(TNameList& aList) : fList(aList) {}

    void Set(uint16_t aPlatformID, uint16_t aEncodingID, uint16_t aLanguageID, uint16_t aNameID, const QString& aText)
    {
        // One key serves all three hashes. Platform 3, encoding 1, language 0x0409 and name 4 give
        // 0x0003000104090004; shifted right by 16 bits it names the language list, and by 32 bits
        // the platform.
        const uint64_t key = (uint64_t(aPlatformID) << 48) | (uint64_t(aEncodingID) << 32) |
                             (uint64_t(aLanguageID) << 16) | aNameID;
        // A repeated record replaces the text of the earlier one, so the last record wins, as it
        // would with TNameList::SetNameString.
        if (TNameField* field = fFields.value(key, nullptr)) {
            field->NameString = CutAtNull(aText);
            return;
        }
        // A reference into the hash, null for a new language and filled in below. It stays valid
        // because nothing is inserted into fLanguages before it is assigned; the platform goes
        // into a hash of its own.
        TNameLanguageList*& language = fLanguages[key >> 16];
        if (!language) {
            TNamePlatformList*& platform = fPlatforms[static_cast<uint32_t>(key >> 32)];
            if (!platform)
                platform = fList.AddPlatform(aPlatformID, static_cast<int16_t>(aEncodingID));
            platform->NameLanguageList.push_back(std::make_unique<TNameLanguageList>(aLanguageID));
            language = platform->NameLanguageList.back().get();
        }
        language->NameLanguageList.push_back(std::make_unique<TNameField>(aNameID, CutAtNull(aText)));
        // The field is held by a unique_ptr, so its address stays the same when the vector grows.
        fFields.insert(key, language->NameLanguageList.back().get());
    }

private:
    TNameList& fList;
    QHash<uint32_t, TNamePlatformList*> fPlatforms;
    QHash<uint64_t, TNameLanguageList*> fLanguages;
    QHash<uint64_t, TNameField*> fFields;
};

// Strings are decoded from at most this many bytes per byte of the table (and a
// fixed allowance): records that all point at one long string cannot make the
// model many times larger than the file.
constexpr int64_t kDecodedBytesPerTableByte = 16;
constexpr int64_t kDecodedBytesAllowance = int64_t(1) << 20;

} // namespace

void TTableName::ReadTable(TTableWindow& StreamData, bool aLight)
{
    // Loading replaces the names held before, also when the new table turns out to be empty.
    Clear();
    // The window holds exactly the table: strings are read from its bytes only,
    // never from a neighbour's.
    const QByteArray& table = StreamData.Bytes();
    const int64_t size = table.size();
    // Words that a short table does not hold read as 0, so an empty table has a count of 0 and
    // gives an empty list without an error.
    const uint16_t formatSelector = WordAt(table, 0);
    const uint16_t count = WordAt(table, 2);
    const uint16_t storageOffset = WordAt(table, 4);
    if (formatSelector != 0 && !aLight)
        TWarningCollector::AddFmt(QStringLiteral("(Warning level: low) FormatSelector is supposed to be zero but is %d"),
                                  {static_cast<int>(formatSelector)});
    // A table of 1000 bytes may decode 16000 + 1048576 = 1064576 bytes. Each record is charged its
    // full length, even when several point at the same string.
    int64_t budget = size * kDecodedBytesPerTableByte + kDecodedBytesAllowance;
    bool overBudget = false;
    TNameListFiller filler(*NameList);
    const auto* bytes = reinterpret_cast<const uint8_t*>(table.constData());
    for (int i = 0; i < count; ++i) {
        const int64_t record = 6 + 12 * static_cast<int64_t>(i);
        const uint16_t platformID = WordAt(table, record);
        const uint16_t encodingID = WordAt(table, record + 2);
        const uint16_t languageID = WordAt(table, record + 4);
        const uint16_t nameID = WordAt(table, record + 6);
        // Applies to a format other than 0: the first record whose platform, encoding and name ID
        // are all out of range ends the loop. One or two odd values are not enough.
        if (formatSelector != 0 && platformID > 4 && encodingID > 10 && nameID > 20)
            break;
        // The light mode keeps just the family, style, full and PostScript names. It skips the
        // others before they are charged to the budget or decoded.
        if (aLight && nameID != 1 && nameID != 2 && nameID != 4 && nameID != 6 && nameID != 16 && nameID != 17)
            continue;
        const uint16_t length = WordAt(table, record + 8);
        const int64_t stringPos = int64_t(storageOffset) + WordAt(table, record + 10);
        // A string that leaves the table costs its own record only, and reading goes on with the
        // next. With storage at 306, offset 20 and length 30 the string ends at 356, so a table of
        // 350 bytes skips it.
        if (stringPos + length > size)
            continue;
        // A record that is too long for the remaining budget is not charged, so shorter ones
        // behind it can still be read. The warning is given once, after the loop.
        if (length > budget) {
            overBudget = true;
            continue;
        }
        budget -= length;
        const uint8_t* text = bytes + stringPos;
        QString decoded;
        if (platformID == 0 || platformID == 3) {
            // The division drops the last byte of an odd length: 7 bytes give 3 units. The loop
            // below joins the bytes high byte first, whatever the byte order of the machine.
            decoded.resize(length / 2);
            for (int k = 0; k < length / 2; ++k)
                decoded[k] = QChar(static_cast<char16_t>((text[2 * k] << 8) | text[2 * k + 1]));
            const int codePage = platformID == 3 ? CodePageOfWindowsEncoding(encodingID) : 0;
            if (codePage != 0)
                decoded = CodePageTextToUnicode(decoded, codePage);
        } else {
            // Shares the window's bytes without a copy, which works because the text is decoded
            // before the window goes away.
            const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(text), length);
            decoded = platformID == 1 ? MacRomanStringToUnicode(raw) : AnsiToUnicode(raw);
        }
        filler.Set(platformID, encodingID, languageID, nameID, decoded);
    }
    if (overBudget && !aLight)
        TWarningCollector::Add(
            QStringLiteral("(Warning level: high) The name table repeats its strings beyond reason: some names skipped"));
}

void TTableName::LoadFromWindow(TTableWindow& StreamData)
{
    ReadTable(StreamData, false);
}

void TTableName::LoadFromStreamLight(TStream& StreamData)
{
    // Takes the whole stream from position 0, whatever its position on entry. The names held
    // before are replaced by the few that the light mode keeps.
    TTableWindow window(StreamData, 0, StreamData.Size(), fTableTag);
    ReadTable(window, true);
}

void TTableName::SaveToStream(TStream& StreamData) const
{
    // Embedding and sorting work on a flat copy, so saving leaves the order and the content of the
    // name lists untouched.
    TExtendedNameFieldList fields(*NameList);
    fields.CalculateOffsets();
    const int count = fields.GetCount();
    // The header takes 6 bytes and each record 12. As the storage offset must fit 16 bits, 5460
    // names are the limit: they put it at 65526, while 5461 would need 65538.
    const int64_t storageOffset = static_cast<int64_t>(count) * 12 + 6;
    // Everything is checked before the first byte is written, so a table that cannot
    // be written leaves the stream as it was.
    if (count > 0xFFFF || storageOffset > 0xFFFF)
        throw Exception(QLatin1String(kNamingFieldsTooLarge));
    for (int i = 0; i < count; ++i) {
        const TExtendedNameField* f = fields.Get(i);
        if (f->StringLength > 0xFFFF || f->GetEmbeddedFieldStringOffset() > 0xFFFF)
            throw Exception(QLatin1String(kNamingFieldsTooLarge));
    }

    TStreamByteWriter h(StreamData);
    // Positions are counted from here, so the table can be written into the middle of a font file.
    const int64_t start = StreamData.Position();
    // The format is written as 0 whatever the table had when it was read, since the value read is
    // not kept.
    h.U16(uint16_t{0});
    h.U16(count, "count");
    h.U16(storageOffset, "storageOffset");
    int64_t running = 0;
    for (int i = 0; i < count; ++i) {
        const TExtendedNameField* f = fields.Get(i);
        // Records and strings are written in turn, so the position has to be set anew for each
        // record after the string before it.
        StreamData.SetPosition(start + 6 + 12 * static_cast<int64_t>(i));
        h.U16(f->FPlatformID, "platformID");
        h.U16(f->PlatformSpecificEncodingID, "encodingID");
        h.U16(f->LanguageID, "languageID");
        h.U16(f->NameID, "nameID");
        h.U16(f->StringLength, "length");
        // An embedded string writes a record that points into its host. It stores no bytes and
        // does not advance the running offset.
        if (f->EmbeddedField) {
            h.U16(f->GetEmbeddedFieldStringOffset(), "stringOffset");
            continue;
        }
        h.U16(running, "stringOffset");
        StreamData.SetPosition(start + storageOffset + running);
        if (f->TwoByteClass()) {
            for (uint16_t unit : f->FNameString)
                h.U16(unit, "string");
        } else {
            QByteArray bytes;
            bytes.reserve(static_cast<qsizetype>(f->FNameString.size()));
            for (uint16_t unit : f->FNameString)
                bytes.append(static_cast<char>(unit));
            StreamData.WriteBuffer(bytes);
        }
        running += f->StringLength;
    }
    // An embedded last name leaves the position behind its record and not behind the strings, so
    // the end of the storage is set explicitly. Without names this is 6 bytes behind the start.
    StreamData.SetPosition(start + storageOffset + running);
    if (StreamData.Position() != StreamData.Size())
        StreamData.Seek(0, soEnd);
}

TNamePlatformList* TTableName::GetPlatform(int32_t PlatformID, int32_t PlatformSpecificEncodingID) const
{
    // A negative ID stands for no choice. AddFontNameInfo and GetAdditionalFontNameInfoEx then
    // turn to the preferred platform.
    if (PlatformID < 0 || PlatformSpecificEncodingID < 0)
        return nullptr;
    return NameList->GetNamePlatformList(static_cast<uint16_t>(PlatformID),
                                         static_cast<int16_t>(PlatformSpecificEncodingID));
}

void TTableName::ChangePlatform(uint16_t PlatformID, int16_t SourcePlatformSpecificEncodingID,
                                int16_t DestPlatformSpecificEncodingID)
{
    // Changes the label alone. The strings are held as Unicode, so they need no conversion here;
    // saving encodes them for the new encoding ID. A missing source platform is ignored.
    if (TNamePlatformList* p = NameList->GetNamePlatformList(PlatformID, SourcePlatformSpecificEncodingID))
        p->PlatformSpecificEncodingID = DestPlatformSpecificEncodingID;
}

void TTableName::RemoveEmptyLanguageLists()
{
    for (const auto& p : NameList->NamePlatformList)
        for (int i = p->GetCount() - 1; i >= 0; --i)
            if (p->Get(i)->GetCount() == 0)
                p->Delete(i);
}

TNamePlatformList* TTableName::GetPreferredPlatform() const
{
    // Tried from left to right, so a Windows platform from this list comes before Macintosh Roman.
    // If none of them exists, the first platform of the font is taken, and null is returned only
    // for a font without platforms.
    static const int16_t kPreferred[][2] = {{3, 1}, {3, 10}, {3, 0}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {1, 0}};
    for (const auto& pe : kPreferred)
        if (TNamePlatformList* p = NameList->GetNamePlatformList(static_cast<uint16_t>(pe[0]), pe[1]))
            return p;
    return NameList->GetCount() > 0 ? NameList->Get(0) : nullptr;
}

TNamePlatformList* TTableName::FindPlatformWithNameId(uint16_t aNameId, bool aIsSymbol) const
{
    // Four steps, from strict to loose: US English on the Windows platform that suits the font
    // kind, language 0 on Macintosh Roman, another Windows platform in any language, then the
    // remaining platforms. The last two promise the name in some language, not in English.
    if (TNamePlatformList* windows = NameList->GetNamePlatformList(3, aIsSymbol ? 0 : 1)) {
        const TNameLanguageList* english = windows->GetNameLanguageList(kNameLanguageEnglishUS);
        if (english && english->ContainsNameId(aNameId))
            return windows;
    }
    if (TNamePlatformList* mac = NameList->GetNamePlatformList(1, 0)) {
        const TNameLanguageList* roman = mac->GetNameLanguageList(0);
        if (roman && roman->ContainsNameId(aNameId))
            return mac;
    }
    for (const auto& p : NameList->NamePlatformList)
        if (p->PlatformID == 3 && PlatformHasNameInAnyLanguage(*p, aNameId))
            return p.get();
    for (const auto& p : NameList->NamePlatformList)
        if (p->PlatformID != 3 && PlatformHasNameInAnyLanguage(*p, aNameId))
            return p.get();
    return nullptr;
}

void TTableName::FillSingleNameList(TSingleNameList& aSingleNameList, uint16_t aNameID, bool aIsSymbol) const
{
    const TNamePlatformList* p = FindPlatformWithNameId(aNameID, aIsSymbol);
    if (!p)
        return;
    // Languages without the name are left out. The list is not cleared first, and it stays
    // untouched if no platform has the name.
    for (const auto& language : p->NameLanguageList) {
        const TNameField* field = language->FindNameField(aNameID);
        if (!field)
            continue;
        // Only platform 3 uses Windows language IDs. Names from other platforms are entered as US
        // English, because their language numbers mean something else.
        const int32_t lang = p->PlatformID == 3 ? language->LanguageID : kNameLanguageEnglishUS;
        aSingleNameList.ForceName(lang, field->NameString);
    }
}

QString TTableName::GetBestNameString(bool aIsSymbol, uint16_t aNameID) const
{
    QString text;
    // Same order of platforms as FindPlatformWithNameId. A name that exists but is empty ends the
    // search, since the result of GetNameStringEx decides and not the text.
    if (const TNamePlatformList* windows = NameList->GetNamePlatformList(3, aIsSymbol ? 0 : 1))
        if (windows->GetNameStringEx(kNameLanguageEnglishUS, aNameID, text))
            return text;
    if (const TNamePlatformList* mac = NameList->GetNamePlatformList(1, 0))
        if (mac->GetNameStringEx(0, aNameID, text))
            return text;
    for (const auto& p : NameList->NamePlatformList)
        if (p->PlatformID == 3)
            for (const auto& language : p->NameLanguageList)
                if (language->GetNameString(aNameID, text))
                    return text;
    // For these two IDs the search stops here: apart from Windows, they are accepted from
    // Macintosh Roman in language 0 alone, which was tried above.
    if (aNameID == 18 || aNameID == 20)
        return QString();
    for (const auto& p : NameList->NamePlatformList)
        if (p->PlatformID != 3)
            for (const auto& language : p->NameLanguageList)
                if (language->GetNameString(aNameID, text))
                    return text;
    return QString();
}

namespace {

// Gathers names from several lists, where the first find wins. Each text has its own flag, because
// a name that was found may be empty and must still not be replaced by a later one.
struct TFoundNames {
    QString FullName, WindowsName, Family, Subfamily, TypoFamily, TypoSubfamily, PostScript;
    bool HasFullName = false, HasWindowsName = false, HasFamily = false, HasSubfamily = false;
    bool HasTypoFamily = false, HasTypoSubfamily = false, HasPostScript = false;

    static void Take(const TNameLanguageList& l, uint16_t id, QString& value, bool& found)
    {
        if (!found)
            found = l.GetNameString(id, value);
    }

    void FillMissing(const TNamePlatformList& p)
    {
        // Goes through the languages in their stored order, so gaps may be filled from different
        // languages. The PostScript name is left out; it comes only from the US English names of a
        // Windows platform.
        for (const auto& l : p.NameLanguageList) {
            Take(*l, 4, FullName, HasFullName);
            Take(*l, 1, Family, HasFamily);
            Take(*l, 2, Subfamily, HasSubfamily);
            Take(*l, 16, TypoFamily, HasTypoFamily);
            Take(*l, 17, TypoSubfamily, HasTypoSubfamily);
            Take(*l, 4, WindowsName, HasWindowsName);
        }
    }
};

} // namespace

void TTableName::AddFontNameInfo(TGeneralFontInfoItem& TheGeneralFontInfoItem, int32_t PrefPlatformID,
                                 int32_t PrefPlatformSpecificEncodingID) const
{
    const TNamePlatformList* p = GetPlatform(PrefPlatformID, PrefPlatformSpecificEncodingID);
    if (!p)
        p = GetPreferredPlatform();
    if (!p)
        return;
    TFoundNames f;
    if (p->PlatformID == 3) {
        if (const TNameLanguageList* english = p->GetNameLanguageList(kNameLanguageEnglishUS)) {
            if (english->GetNameString(4, f.FullName)) {
                f.HasFullName = f.HasWindowsName = true;
                // ID 4 serves as both the full name and the name known by Windows. Without it,
                // family "Sans" and style "Bold" give the full name "Sans Bold", but the Windows
                // name stays open and is looked for in the other languages below.
                f.WindowsName = f.FullName;
            } else if (english->GetNameString(1, f.Family)) {
                f.HasFamily = true;
                if (english->GetNameString(2, f.Subfamily)) {
                    f.HasSubfamily = true;
                    f.FullName = f.Family + QLatin1Char(' ') + f.Subfamily;
                    f.HasFullName = true;
                }
            }
            // Repeats the family and style lookups for the case where ID 4 was found and the
            // branch above did not read them. What has been found already is kept.
            TFoundNames::Take(*english, 1, f.Family, f.HasFamily);
            TFoundNames::Take(*english, 2, f.Subfamily, f.HasSubfamily);
            TFoundNames::Take(*english, 16, f.TypoFamily, f.HasTypoFamily);
            TFoundNames::Take(*english, 17, f.TypoSubfamily, f.HasTypoSubfamily);
            TFoundNames::Take(*english, 6, f.PostScript, f.HasPostScript);
        }
        // Other languages are asked only if one of the four basic names is missing. The
        // typographic family and style are optional, so their absence alone does not start the
        // search. The chosen platform goes first, and Macintosh fills what is still open.
        if (!(f.HasWindowsName && f.HasFullName && f.HasFamily && f.HasSubfamily)) {
            f.FillMissing(*p);
            if (const TNamePlatformList* mac = NameList->GetNamePlatformList(1, 0))
                f.FillMissing(*mac);
        }
    } else {
        // Outside Windows the platforms are taken in their stored order, and the chosen one has no
        // precedence over the others.
        for (const auto& each : NameList->NamePlatformList)
            f.FillMissing(*each);
    }
    // Only names that were found are passed on, so the item keeps its earlier values for the rest.
    if (f.HasFullName)
        TheGeneralFontInfoItem.SetFullFontName(f.FullName);
    if (f.HasFamily)
        TheGeneralFontInfoItem.SetFontFamilyName(f.Family);
    if (f.HasSubfamily)
        TheGeneralFontInfoItem.SetFontStyle(f.Subfamily);
    if (f.HasTypoFamily)
        TheGeneralFontInfoItem.SetPreferredFontFamilyName(f.TypoFamily);
    if (f.HasTypoSubfamily)
        TheGeneralFontInfoItem.SetPreferredFontStyle(f.TypoSubfamily);
    if (f.HasWindowsName)
        TheGeneralFontInfoItem.SetFullFontNameKnownByWindows(f.WindowsName);
    // Has to come after the assignment above: in a CFF font the PostScript name replaces the full
    // name as the name known by Windows.
    if (TheGeneralFontInfoItem.FVFontType == fdtOpenTypeCFF && f.HasPostScript)
        TheGeneralFontInfoItem.SetFullFontNameKnownByWindows(f.PostScript);
}

TAdditionalFontNameInfo TTableName::GetAdditionalFontNameInfoEx(int32_t PrefPlatformID,
                                                                int32_t PrefPlatformSpecificEncodingID) const
{
    TAdditionalFontNameInfo info;
    const TNamePlatformList* p = GetPlatform(PrefPlatformID, PrefPlatformSpecificEncodingID);
    if (!p)
        p = GetPreferredPlatform();
    if (!p)
        return info;
    // A platform with a single language is read in that language, whatever it is; otherwise US
    // English is used. There is no fallback for a single name, so one that is missing in this
    // language keeps its initial value in the result.
    const uint16_t language = p->GetCount() == 1 ? p->Get(0)->LanguageID : kNameLanguageEnglishUS;
    const struct {
        QString* field;
        uint16_t id;
    } fields[] = {
        {&info.PreferredFamily, 16},  {&info.PreferredSubfamily, 17},  {&info.UniqueFontIdentifier, 3},
        {&info.Copyright, 0},         {&info.Trademark, 7},            {&info.VersionString, 5},
        {&info.Description, 10},      {&info.FontManufacturerName, 8}, {&info.FontVendorLink, 11},
        {&info.FontDesigner, 9},      {&info.FontDesignerLink, 12},    {&info.LicenseAgreement, 13},
        {&info.LicenseAgreementLink, 14},
    };
    for (const auto& f : fields)
        p->GetNameStringEx(language, f.id, *f.field);
    return info;
}

} // namespace vellumite
