#pragma once
// The parameters some features carry in a FeatureParams table: 'size' (optical size),
// 'ss01' to 'ss20' (the name of a stylistic set) and 'cv01' to 'cv99' (the names,
// named parameters and characters of a character variant). The model keeps them once
// per font, with their texts per language; the texts live in the name table under name
// IDs chosen only when a font is written. Import collects the texts the font's tables
// point at (ProcessNaming); export gives every text a fresh font-specific name ID (256
// and up, each one handed out once) and writes the FeatureParams table into every
// feature with the matching tag (AddToName).
//
// FeatureParams tables (big-endian, as OpenType defines them):
// - 'size': design size, subfamily value, subfamily name ID, range start, range end;
// - 'ssXX': version 0, the name ID;
// - 'cvXX': format 0, label, tooltip and sample-text name IDs, the number of named
//   parameters, the first parameter's name ID, the character count and the characters
//   as 24-bit values.
// Project record (little-endian name-record and integer lists): the 'size' values as
// 16-bit big-endian words and its names; the stylistic-set names; 99 times the
// character variant's names and characters.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/character_selection.h"
#include "fontdata/name_sets.h"
#include "fontdata/opentype_tag.h"
#include "foundation/exceptions.h"
#include "platform/streams.h"

namespace vellumite {

class TNameList;
class TOpenTypeFeatureList;

// Name IDs handed out during one export: the first ID from 256 up that neither the name
// table nor an earlier hand-out uses.
class TFeatureNameIds {
public:
    explicit TFeatureNameIds(const TNameList& aNameTable) : fNameTable(aNameTable) {}
    // Raises EFeatureSetException when no font-specific ID (256 to 32767) is left.
    uint16_t Next();
    // aCount consecutive free IDs; the first of them.
    uint16_t NextRange(int32_t aCount);

private:
    bool Free(uint32_t aId) const;
    const TNameList& fNameTable;
    std::vector<uint16_t> fHandedOut;
};

// The 'size' parameters.
class TFeatureParamOpticalSize : public TObjectEx {
public:
    uint16_t DesignSize() const { return fDesignSize; }
    void SetDesignSize(uint16_t aValue) { fDesignSize = aValue; }
    uint16_t SubfamilyValue() const { return fSubfamilyValue; }
    void SetSubfamilyValue(uint16_t aValue) { fSubfamilyValue = aValue; }
    // Given on export, read on import, never stored in the project.
    uint16_t UISubfamilyNameID() const { return fUISubfamilyNameID; }
    void SetUISubfamilyNameID(uint16_t aValue) { fUISubfamilyNameID = aValue; }
    uint16_t RangeStartAfter() const { return fRangeStartAfter; }
    void SetRangeStartAfter(uint16_t aValue) { fRangeStartAfter = aValue; }
    uint16_t RangeEndAt() const { return fRangeEndAt; }
    void SetRangeEndAt(uint16_t aValue) { fRangeEndAt = aValue; }
    // The subfamily name per language (name-ID field 0).
    TNameInfoList& Names() { return fNames; }
    const TNameInfoList& Names() const { return fNames; }

    // Values and names gone; the name ID stays.
    void Clear();
    // Values and names, not the name ID.
    void Assign(const TFeatureParamOpticalSize& aSource);
    bool IncludesContent() const { return fDesignSize != 0; }
    // Appends the subfamily name of the language unless it has one; whether it did.
    bool AddNaming(int32_t aLanguageID, const QString& aText);
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText);
    void AddToName(TNameList& aNameTable, TFeatureNameIds& aIds, const TOpenTypeFeatureList& aFeatures);
    // The 10-byte table.
    void WriteTable(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

private:
    uint16_t fDesignSize = 0;
    uint16_t fSubfamilyValue = 0;
    uint16_t fUISubfamilyNameID = 0;
    uint16_t fRangeStartAfter = 0;
    uint16_t fRangeEndAt = 0;
    TNameInfoList fNames;
};

// The names of the stylistic sets 'ss01' to 'ss20'.
class TFeatureParamStylisticSets : public TObjectEx {
public:
    static constexpr int32_t kCount = 20;
    TFeatureParamStylisticSets();

    // The name ID each set had in the imported font, -1 for none.
    TIntegerList& Ids() { return fIds; }
    // The names; a record's name-ID field holds the set number 1 to 20.
    TNameInfoList& Names() { return fNames; }
    const TNameInfoList& Names() const { return fNames; }

    // The names gone; the ids stay.
    void Clear() { fNames.Clear(); }
    void Assign(const TFeatureParamStylisticSets& aSource) { fNames.Assign(aSource.fNames); }
    // Appends the name of set aSetNumber in the language unless it has one; whether it did.
    bool AddNaming(int32_t aLanguageID, int32_t aSetNumber, const QString& aText);
    // AddNaming with each record's language and text.
    void AddSet(int32_t aSetNumber, const TNameInfoList& aNames);
    // The records of set aSetNumber.
    std::vector<const TNameInfo*> GetNamesByStylisticSet(int32_t aSetNumber) const;
    bool IncludesStylisticSet(int32_t aSetNumber) const;
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText);
    void AddToName(TNameList& aNameTable, TFeatureNameIds& aIds, const TOpenTypeFeatureList& aFeatures);
    void LoadFromStream(TStream& aStream) { fNames.LoadFromStream(aStream); }
    void SaveToStream(TStream& aStream) const { fNames.SaveToStream(aStream); }

private:
    TIntegerList fIds;
    TNameInfoList fNames;
};

// One character variant 'cvXX'.
class TCharacterVariant : public TObjectEx {
public:
    // The record's name-ID field is the text's role: 1 label, 2 tooltip, 3 sample text,
    // 100 + k the k-th named parameter.
    TNameInfoList& Names() { return fNames; }
    const TNameInfoList& Names() const { return fNames; }
    TCharacterSelection& Characters() { return fCharacters; }
    const TCharacterSelection& Characters() const { return fCharacters; }
    uint16_t FeatUiLabelNameId() const { return fFeatUiLabelNameId; }
    uint16_t FeatUiTooltipNameId() const { return fFeatUiTooltipNameId; }
    uint16_t SampleTextNameId() const { return fSampleTextNameId; }
    uint16_t NumberOfNamedParameters() const { return fNumberOfNamedParameters; }
    uint16_t FirstParamUiLabelNamedId() const { return fFirstParamUiLabelNamedId; }
    // A table was read from a font for this variant.
    bool IsAvailable() const { return fIsAvailable; }

    void Clear();
    void Assign(const TCharacterVariant& aSource);
    // The five name IDs 0.
    void Init();
    bool IsEmpty() const { return fNames.Count() == 0 && fCharacters.Count() == 0; }
    // Collects a text whose name ID one of the variant's IDs names; whether it did.
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText);
    // Gives every text a name ID and writes it; whether the variant has texts.
    bool AddToName(TNameList& aNameTable, TFeatureNameIds& aIds);
    // Reads a 'cvXX' table at the stream's position (raises EReadError when it is cut
    // short); marks the variant available.
    void LoadTable(TStream& aStream);
    // Raises EWriteError when the characters do not fit the table.
    void WriteTable(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

private:
    TNameInfoList fNames;
    TCharacterSelection fCharacters;
    uint16_t fFeatUiLabelNameId = 0;
    bool fIsAvailable = false;
    uint16_t fNumberOfNamedParameters = 0;
    uint16_t fFirstParamUiLabelNamedId = 0;
    uint16_t fFeatUiTooltipNameId = 0;
    uint16_t fSampleTextNameId = 0;
};

// The 99 character variants.
class TFeatureParamCharacterVariants : public TObjectEx {
public:
    static constexpr int32_t kCount = 99;
    TFeatureParamCharacterVariants();

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TCharacterVariant& Items(int32_t aIndex) const;

    // Every variant's names and characters gone.
    void Clear();
    void Assign(const TFeatureParamCharacterVariants& aSource);
    // False outside 0 .. 98; else the variant has names or characters.
    bool IncludesCharacterVariant(int32_t aIndex) const;
    // Reads the 'cvXX' table of variant aIndex (0 .. 98).
    void LoadFeatureParamsFromStream(int32_t aIndex, TStream& aStream);
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText);
    void AddToName(TNameList& aNameTable, TFeatureNameIds& aIds, const TOpenTypeFeatureList& aFeatures);
    void LoadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

private:
    std::vector<std::unique_ptr<TCharacterVariant>> fItems;
};

class TFeatureParams : public TObjectEx {
public:
    TFeatureParamCharacterVariants& OTLFFeatureParamCharacterVariants() { return fCharacterVariants; }
    TFeatureParamOpticalSize& OTLFFeatureParamOpticalSize() { return fOpticalSize; }
    TFeatureParamStylisticSets& OTLFFeatureParamStylisticSets() { return fStylisticSets; }
    const TFeatureParamCharacterVariants& OTLFFeatureParamCharacterVariants() const { return fCharacterVariants; }
    const TFeatureParamOpticalSize& OTLFFeatureParamOpticalSize() const { return fOpticalSize; }
    const TFeatureParamStylisticSets& OTLFFeatureParamStylisticSets() const { return fStylisticSets; }

    void Assign(const TFeatureParams& aSource);
    void Clear();
    // Offers one name record of the imported font to the three parts (each is asked);
    // whether one of them kept the text. Name ID 0 is never taken.
    bool ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText);
    // Writes every text under a fresh name ID and the FeatureParams tables of the features:
    // character variants, then the optical size (when it has content), then the sets.
    void AddToName(TNameList& aNameTable, const TOpenTypeFeatureList& aFeatures);
    // The current project record (reading clears first), and the older one of sections 9
    // and 10 (read over what is there).
    void LoadFromStream(TStream& aStream);
    void LoadFromStreamZX13(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

private:
    TFeatureParamCharacterVariants fCharacterVariants;
    TFeatureParamOpticalSize fOpticalSize;
    TFeatureParamStylisticSets fStylisticSets;
};

} // namespace vellumite
