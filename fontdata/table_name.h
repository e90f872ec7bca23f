#pragma once
// The OpenType 'name' table: the font's naming strings grouped by platform and
// encoding, then by language, then by name ID. Texts are kept as Unicode; the
// platform encodings apply only when the binary table is read or written.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>
#include "fontdata/name_sets.h"
#include "fontdata/table_base.h"

namespace vellumite {

class TGeneralFontInfoItem;

constexpr uint16_t kNameLanguageEnglishUS = 1033;

class TNameField {
public:
    TNameField() = default;
    TNameField(uint16_t aNameID, const QString& aNameString) : NameID(aNameID), NameString(aNameString) {}
    uint16_t NameID = 0;
    QString NameString;
};

class TNameLanguageList {
public:
    TNameLanguageList() = default;
    explicit TNameLanguageList(uint16_t aLanguageID) : LanguageID(aLanguageID) {}
    virtual ~TNameLanguageList() = default;

    TNameField* Get(int Index) const;
    TNameField* Items(int Index) const { return Get(Index); }
    int GetCount() const { return static_cast<int>(NameLanguageList.size()); }
    int Count() const { return GetCount(); }
    void Delete(int Index);
    void Clear() { NameLanguageList.clear(); }

    // Cuts the text at its first U+0000, then sets or appends the field.
    void SetNameString(uint16_t NameID, const QString& NameString);
    bool GetNameString(uint16_t NameID, QString& NameString) const;
    // Raises FontException "Name string not found!" when the ID is absent.
    void DeleteNameString(uint16_t NameID);
    bool ContainsNameId(uint16_t aNameId) const { return FindNameField(aNameId) != nullptr; }
    // The last field of the ID, or none.
    TNameField* FindNameField(uint16_t NameID) const;
    // Copies every field of Source; the platform IDs have no effect.
    void Assign(const TNameLanguageList& Source, uint16_t SourcePlatformID = 0, uint16_t DestPlatformID = 0);

    std::vector<std::unique_ptr<TNameField>> NameLanguageList;
    uint16_t LanguageID = 0;
};

class TNamePlatformList {
public:
    TNamePlatformList() = default;
    TNamePlatformList(uint16_t aPlatformID, int16_t aEncodingID)
        : PlatformID(aPlatformID), PlatformSpecificEncodingID(aEncodingID)
    {
    }
    virtual ~TNamePlatformList() = default;

    TNameLanguageList* Get(int Index) const;
    TNameLanguageList* Items(int Index) const { return Get(Index); }
    int GetCount() const { return static_cast<int>(NameLanguageList.size()); }
    int Count() const { return GetCount(); }
    void Delete(int Index);
    void Remove(TNameLanguageList* TheNameLanguageList);
    void Clear() { NameLanguageList.clear(); }

    TNameLanguageList* GetNameLanguageList(uint16_t LanguageID) const;
    TNameLanguageList* AddLanguage(uint16_t LanguageId);
    void SetNameStringEx(uint16_t LanguageID, uint16_t NameID, const QString& NameString);
    bool GetNameStringEx(uint16_t LanguageID, uint16_t NameID, QString& NameString) const;
    void DeleteNameString(uint16_t LanguageID, uint16_t NameID);
    bool ContainsNameId(uint16_t aNameId) const;
    // Copies the language lists; PlatformID and the encoding are not copied.
    void Assign(const TNamePlatformList& Source);
    // True when the fields of aNameID are exactly the entries of aNames.
    bool MatchesNames(const TSingleNameList& aNames, uint16_t aNameID) const;

    std::vector<std::unique_ptr<TNameLanguageList>> NameLanguageList;
    uint16_t PlatformID = 0;
    int16_t PlatformSpecificEncodingID = 0;
};

enum TValidNameIds { vniAll, vniFontSpecific, vniSubfamily, vniPostScript };

class TNameList {
public:
    TNameList() = default;
    virtual ~TNameList() = default;

    TNamePlatformList* Get(int Index) const;
    TNamePlatformList* Items(int Index) const { return Get(Index); }
    int GetCount() const { return static_cast<int>(NamePlatformList.size()); }
    int Count() const { return GetCount(); }
    void Clear() { NamePlatformList.clear(); }

    // Appends a new, empty platform list without looking for an existing one.
    TNamePlatformList* AddPlatform(uint16_t PlatformID, int16_t PlatformSpecificEncodingID);
    void DeletePlatform(uint16_t PlatformID, int16_t PlatformSpecificEncodingID);
    TNamePlatformList* GetNamePlatformList(uint16_t PlatformID, int16_t PlatformSpecificEncodingID) const;
    // (3, 1), else (3, 0), else none.
    TNamePlatformList* GetWindowsPlatform() const;
    void SetNameString(uint16_t PlatformID, int16_t PlatformSpecificEncodingID, uint16_t LanguageID, uint16_t NameID,
                       const QString& TheNameString);
    void DeleteNameString(uint16_t PlatformID, int16_t PlatformSpecificEncodingID, uint16_t LanguageID,
                          uint16_t NameID);
    // The smallest name ID from 256 up that no platform list holds.
    uint16_t GetNextAvailableFontSpecificNameId() const;
    // Writes one name ID into every platform list.
    void FromSingleNameList(const TSingleNameList& aSingleNameList, uint16_t aNameID);
    // Reuses a name ID whose texts match aNames, or allocates and fills a new one.
    uint16_t ForceNameString(const TSingleNameList& aNames, TValidNameIds aValidNameIds);

    std::vector<std::unique_ptr<TNamePlatformList>> NamePlatformList;
};

struct TAdditionalFontNameInfo {
    QString PreferredFamily;
    QString PreferredSubfamily;
    QString UniqueFontIdentifier;
    QString Copyright;
    QString Trademark;
    QString VersionString;
    QString Description;
    QString FontManufacturerName;
    QString FontVendorLink;
    QString FontDesigner;
    QString FontDesignerLink;
    QString LicenseAgreement;
    QString LicenseAgreementLink;
};

// One record while a table is written: the string in its stored form (UTF-16 code
// units for platforms 0 and 3, bytes for every other platform).
class TExtendedNameField {
public:
    const std::vector<uint16_t>& NameString() const { return FNameString; }
    void SetNameString(std::vector<uint16_t> aValue);
    uint16_t PlatformID() const { return FPlatformID; }
    void SetPlatformID(uint16_t aValue);
    void CalculateStringLength();
    // Two bytes per storage unit for platforms 0 and 3.
    bool TwoByteClass() const { return FPlatformID == 0 || FPlatformID == 3; }
    // The byte offset of a shared string inside the storage.
    int64_t GetEmbeddedFieldStringOffset() const;

    std::vector<uint16_t> FNameString;
    uint16_t FPlatformID = 0;
    uint16_t PlatformSpecificEncodingID = 0;
    uint16_t LanguageID = 0;
    uint16_t NameID = 0;
    int32_t StringLength = 0;
    int32_t StringOffset = 0;
    TExtendedNameField* EmbeddedField = nullptr;
    int32_t EmbeddedOffset = 0;
};

class TExtendedNameFieldList {
public:
    explicit TExtendedNameFieldList(const TNameList& NameList);
    void AddExtendedNameField(uint16_t PlatformID, uint16_t PlatformSpecificEncodingID, uint16_t LanguageID,
                              uint16_t NameID, const QString& TheNameString);
    // Shares strings stored inside others, sorts the records into table order and
    // gives the unshared ones their offsets.
    void CalculateOffsets();
    TExtendedNameField* Get(int Index) const { return TheExtendedNameFields[static_cast<size_t>(Index)].get(); }
    int GetCount() const { return static_cast<int>(TheExtendedNameFields.size()); }

    std::vector<std::unique_ptr<TExtendedNameField>> TheExtendedNameFields;
};

class TTableName : public TFontTable {
public:
    // Raises FontException "Creating Fonttable %s with tag %s" for a tag other than 'name'.
    explicit TTableName(const TTag& TheTableTag = TTag("name"));
    ~TTableName() override = default;

    // Keeps only the names a font list needs (IDs 1, 2, 4, 6, 16, 17), without warnings;
    // like LoadFromStream it reads the whole of StreamData as the table.
    void LoadFromStreamLight(TStream& StreamData);
    // Raises Exception "One or more naming fields too large. Check fields in Font
    // Properties dialog." when an offset or length does not fit 16 bits; the stream is
    // then left as it was.
    void SaveToStream(TStream& StreamData) const override;

    void Clear() { NameList->Clear(); }
    TNamePlatformList* AddPlatform(uint16_t PlatformID, int16_t PlatformSpecificEncodingID)
    {
        return NameList->AddPlatform(PlatformID, PlatformSpecificEncodingID);
    }
    void DeletePlatform(uint16_t PlatformID, int16_t PlatformSpecificEncodingID)
    {
        NameList->DeletePlatform(PlatformID, PlatformSpecificEncodingID);
    }
    void SetNameString(uint16_t PlatformID, int16_t PlatformSpecificEncodingID, uint16_t LanguageID, uint16_t NameID,
                       const QString& TheNameString)
    {
        NameList->SetNameString(PlatformID, PlatformSpecificEncodingID, LanguageID, NameID, TheNameString);
    }
    void DeleteNameString(uint16_t PlatformID, int16_t PlatformSpecificEncodingID, uint16_t LanguageID, uint16_t NameID)
    {
        NameList->DeleteNameString(PlatformID, PlatformSpecificEncodingID, LanguageID, NameID);
    }
    void FromSingleNameList(const TSingleNameList& aSingleNameList, uint16_t aNameID)
    {
        NameList->FromSingleNameList(aSingleNameList, aNameID);
    }

    // None for a negative ID.
    TNamePlatformList* GetPlatform(int32_t PlatformID, int32_t PlatformSpecificEncodingID) const;
    TNamePlatformList* GetPlatforms(int Index) const { return NameList->Get(Index); }
    TNamePlatformList* Platforms(int Index) const { return GetPlatforms(Index); }
    int GetPlatformCount() const { return NameList->GetCount(); }
    int PlatformCount() const { return GetPlatformCount(); }
    void ChangePlatform(uint16_t PlatformID, int16_t SourcePlatformSpecificEncodingID,
                        int16_t DestPlatformSpecificEncodingID);
    void RemoveEmptyLanguageLists();
    TNamePlatformList* GetPreferredPlatform() const;
    TNamePlatformList* FindPlatformWithNameId(uint16_t aNameId, bool aIsSymbol) const;
    void FillSingleNameList(TSingleNameList& aSingleNameList, uint16_t aNameID, bool aIsSymbol) const;
    QString GetBestNameString(bool aIsSymbol, uint16_t aNameID) const;
    void AddFontNameInfo(TGeneralFontInfoItem& TheGeneralFontInfoItem, int32_t PrefPlatformID,
                         int32_t PrefPlatformSpecificEncodingID) const;
    TAdditionalFontNameInfo GetAdditionalFontNameInfoEx(int32_t PrefPlatformID,
                                                        int32_t PrefPlatformSpecificEncodingID) const;

    std::unique_ptr<TNameList> NameList;

protected:
    void LoadFromWindow(TTableWindow& StreamData) override;

private:
    void ReadTable(TTableWindow& StreamData, bool aLight);
};

} // namespace vellumite
