/*
 * Keeps the user-visible names of 'size', 'ssXX' and 'cvXX' features and converts them to and from
 * a font's FeatureParams tables and name table. On reading, the tables supply name IDs, and
 * ProcessNaming files each name record whose ID matches under a role or set number. On writing,
 * AddToName draws fresh IDs from one shared TFeatureNameIds, writes the texts under them and
 * refills the features' parameter bytes. The name IDs belong to a single font, so the stream
 * methods store the texts and values without them.
 */
#include "layout/feature_params.h"

#include <algorithm>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/record_layout.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "fontdata/table_name.h"
#include "layout/features.h"
#include "platform/format.h"
#include "platform/read_error.h"

namespace vellumite {

namespace {

constexpr uint16_t kPlatformWindows = 3;
constexpr int16_t kEncodingUnicodeBmp = 1;

// The record's own NameID is the role or set number under which the text is kept here, not an ID
// of the font, so the real ID comes in separately.
void WriteName(TNameList& aNameTable, const TNameInfo& aRecord, uint16_t aNameID)
{
    aNameTable.SetNameString(kPlatformWindows, kEncodingUnicodeBmp, static_cast<uint16_t>(aRecord.LanguageID), aNameID,
                             aRecord.NameString);
}

// 'ss' or 'cv' and the two digits of aNumber.
TTag NumberedTag(const char* aPrefix, int32_t aNumber)
{
    // Pads to two digits, so 7 with "ss" gives 'ss07'. Numbers above 99 would not fit a
    // four-character tag.
    return TTag(QString::fromLatin1(aPrefix) + QStringLiteral("%1").arg(aNumber, 2, 10, QLatin1Char('0')));
}

// Every feature of the tag gets its FeatureParams bytes from aWrite.
template <typename F> void RefillFeatures(const TOpenTypeFeatureList& aFeatures, const TTag& aTag, F aWrite)
{
    // Goes through the whole list because several features can carry the same tag. Clearing first
    // keeps old bytes from staying around the new table.
    for (TOpenTypeFeature* feature : aFeatures) {
        if (!SameTag(feature->Tag(), aTag)) continue;
        feature->FeatureParams().Clear();
        aWrite(feature->FeatureParams());
    }
}

bool HasFeature(const TOpenTypeFeatureList& aFeatures, const TTag& aTag) { return aFeatures.FindByTag(aTag) != nullptr; }

// The FeatureParams tables of a font (big-endian).
struct TSizeParamsRecord {
    // The order of the fields matters twice: WriteTable fills the record by position, and Layout
    // gives the order in the font. The table is five 16-bit values, 10 bytes.
    uint16_t designSize = 0, subfamilyIdentifier = 0, subfamilyNameID = 0, rangeStart = 0, rangeEnd = 0;
    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.designSize);
        io(t.subfamilyIdentifier);
        io(t.subfamilyNameID);
        io(t.rangeStart);
        io(t.rangeEnd);
    }
};

struct TStylisticSetParamsRecord {
    uint16_t uiNameID = 0;
    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(Reserved<uint16_t>(0));  // version
        io(t.uiNameID);
    }
};

// The fixed part of a 'cvXX' table; the characters follow as uint24 values.
struct TCharacterVariantParamsRecord {
    uint16_t labelNameID = 0, tooltipNameID = 0, sampleTextNameID = 0, numNamedParameters = 0,
             firstParamNameID = 0;
    // Wider than its 16 bits in the font so that it can take a list's count unchanged; the
    // narrowing happens in Layout.
    int32_t charCount = 0;
    // The fixed part is seven 16-bit values, 14 bytes, and each character adds 3, so a table with
    // two characters takes 20 bytes.
    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(Reserved<uint16_t>(0));  // format
        io(t.labelNameID);
        io(t.tooltipNameID);
        io(t.sampleTextNameID);
        io(t.numNamedParameters);
        io(t.firstParamNameID);
        io(As<uint16_t>(t.charCount, "charCount"));
    }
};

const TNamedShortReadReport kCharacterVariantReport("The character variant parameters");

} // namespace

// --- TFeatureNameIds -------------------------------------------------------------------

bool TFeatureNameIds::Free(uint32_t aId) const
{
    // IDs handed out earlier are checked as well as the name table, because an ID can be reserved
    // before its text is written, or without ever getting one.
    if (std::find(fHandedOut.begin(), fHandedOut.end(), aId) != fHandedOut.end()) return false;
    for (const auto& platform : fNameTable.NamePlatformList)
        if (platform->ContainsNameId(static_cast<uint16_t>(aId))) return false;
    return true;
}

uint16_t TFeatureNameIds::Next() { return NextRange(1); }

// Finds the lowest run of aCount consecutive free IDs and reserves it. The range holds 32512 IDs,
// so a larger block, or one for which no gap is wide enough, ends in the exception.
uint16_t TFeatureNameIds::NextRange(int32_t aCount)
{
    constexpr uint32_t kFirst = 256, kLast = 32767;
    for (uint32_t first = kFirst; first + static_cast<uint32_t>(aCount) - 1 <= kLast; ++first) {
        uint32_t n = 0;
        while (n < static_cast<uint32_t>(aCount) && Free(first + n)) ++n;
        // The ID at first + n is taken, so no block can start at or before it. For a block of 3
        // with 258 taken, n is 2 at 256, first becomes 258, and the loop's increment goes on to
        // 259.
        if (n < static_cast<uint32_t>(aCount)) {
            first += n;
            continue;
        }
        for (uint32_t i = 0; i < n; ++i) fHandedOut.push_back(static_cast<uint16_t>(first + i));
        return static_cast<uint16_t>(first);
    }
    throw EFeatureSetException(QStringLiteral("The name table has no free name ID left for feature parameters."));
}

// --- TFeatureParamOpticalSize ----------------------------------------------------------

void TFeatureParamOpticalSize::Clear()
{
    fDesignSize = 0;
    fSubfamilyValue = 0;
    fRangeStartAfter = 0;
    fRangeEndAt = 0;
    fNames.Clear();
}

void TFeatureParamOpticalSize::Assign(const TFeatureParamOpticalSize& aSource)
{
    fDesignSize = aSource.fDesignSize;
    fSubfamilyValue = aSource.fSubfamilyValue;
    fRangeStartAfter = aSource.fRangeStartAfter;
    fRangeEndAt = aSource.fRangeEndAt;
    fNames.Assign(aSource.fNames);
}

bool TFeatureParamOpticalSize::AddNaming(int32_t aLanguageID, const QString& aText)
{
    // The first text for a language wins; a later one is refused. All texts have role 0 since
    // there is only one subfamily name.
    if (fNames.Exists(aLanguageID, 0)) return false;
    fNames.Add(aLanguageID, 0, aText);
    return true;
}

bool TFeatureParamOpticalSize::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText)
{
    // Without a subfamily value the ID in the table names nothing, so it is not compared.
    if (fSubfamilyValue == 0 || aNameID != fUISubfamilyNameID) return false;
    return AddNaming(aLanguageID, aText);
}

void TFeatureParamOpticalSize::AddToName(TNameList& aNameTable, TFeatureNameIds& aIds,
                                         const TOpenTypeFeatureList& aFeatures)
{
    const TTag size("size");
    if (!HasFeature(aFeatures, size)) return;
    // A subfamily name and range are written only when both values are set. Otherwise the ID and
    // the range are set to 0 in this object too, not just in the table, which is still written.
    if (fDesignSize != 0 && fSubfamilyValue != 0) {
        fUISubfamilyNameID = aIds.Next();
        for (const auto& record : fNames) WriteName(aNameTable, *record, fUISubfamilyNameID);
    } else {
        fUISubfamilyNameID = 0;
        fRangeStartAfter = 0;
        fRangeEndAt = 0;
    }
    RefillFeatures(aFeatures, size, [&](TStream& s) { WriteTable(s); });
}

void TFeatureParamOpticalSize::WriteTable(TStream& aStream) const
{
    TStreamByteWriter writer(aStream);
    WriteRecord(TSizeParamsRecord{fDesignSize, fSubfamilyValue, fUISubfamilyNameID, fRangeStartAfter, fRangeEndAt},
                writer);
}

void TFeatureParamOpticalSize::LoadFromStream(TStream& aStream)
{
    Clear();
    // Four 16-bit values in the order SaveToStream writes them. The name ID is not among them;
    // AddToName assigns a new one.
    TStreamRecord in(aStream, 8);
    fDesignSize = in.Cursor().U16();
    fSubfamilyValue = in.Cursor().U16();
    fRangeStartAfter = in.Cursor().U16();
    fRangeEndAt = in.Cursor().U16();
    fNames.LoadFromStream(aStream);
}

void TFeatureParamOpticalSize::SaveToStream(TStream& aStream) const
{
    TStreamByteWriter w(aStream);
    for (uint16_t v : {fDesignSize, fSubfamilyValue, fRangeStartAfter, fRangeEndAt}) w.U16(v);
    fNames.SaveToStream(aStream);
}

// --- TFeatureParamStylisticSets --------------------------------------------------------

TFeatureParamStylisticSets::TFeatureParamStylisticSets()
{
    // No name ID is -1, so a set whose ID was never filled in matches nothing in ProcessNaming.
    for (int32_t i = 0; i < kCount; ++i) fIds.Add(-1);
}

bool TFeatureParamStylisticSets::AddNaming(int32_t aLanguageID, int32_t aSetNumber, const QString& aText)
{
    if (fNames.Exists(aLanguageID, aSetNumber)) return false;
    fNames.Add(aLanguageID, aSetNumber, aText);
    return true;
}

void TFeatureParamStylisticSets::AddSet(int32_t aSetNumber, const TNameInfoList& aNames)
{
    for (const auto& record : aNames) AddNaming(record->LanguageID, aSetNumber, record->NameString);
}

std::vector<const TNameInfo*> TFeatureParamStylisticSets::GetNamesByStylisticSet(int32_t aSetNumber) const
{
    std::vector<const TNameInfo*> names;
    for (const auto& record : fNames)
        if (record->NameID == aSetNumber) names.push_back(record.get());
    return names;
}

bool TFeatureParamStylisticSets::IncludesStylisticSet(int32_t aSetNumber) const
{
    return !GetNamesByStylisticSet(aSetNumber).empty();
}

bool TFeatureParamStylisticSets::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText)
{
    bool took = false;
    // The search goes on after a match because several sets may share one name ID; each then gets
    // the text. The result is true only if some set actually took it, not if every match already
    // had a text for the language.
    for (int32_t i = 0; i < kCount; ++i)
        if (fIds.Items(i) == aNameID && AddNaming(aLanguageID, i + 1, aText)) took = true;
    return took;
}

void TFeatureParamStylisticSets::AddToName(TNameList& aNameTable, TFeatureNameIds& aIds,
                                           const TOpenTypeFeatureList& aFeatures)
{
    for (int32_t i = 0; i < kCount; ++i) {
        const TTag tag = NumberedTag("ss", i + 1);
        const std::vector<const TNameInfo*> names = GetNamesByStylisticSet(i + 1);
        // Such a set uses no name ID, and the parameter bytes its features already have stay as
        // they are.
        if (!HasFeature(aFeatures, tag) || names.empty()) continue;
        // One ID serves all languages of the set; the name table tells the texts apart by
        // language.
        const uint16_t id = aIds.Next();
        for (const TNameInfo* record : names) WriteName(aNameTable, *record, id);
        RefillFeatures(aFeatures, tag, [&](TStream& s) {
            TStreamByteWriter writer(s);
            WriteRecord(TStylisticSetParamsRecord{id}, writer);
        });
    }
}

// --- TCharacterVariant -----------------------------------------------------------------

void TCharacterVariant::Clear()
{
    fNames.Clear();
    fCharacters.Clear();
}

void TCharacterVariant::Assign(const TCharacterVariant& aSource)
{
    fNames.Assign(aSource.fNames);
    fCharacters.Assign(aSource.fCharacters);
}

// Forgets only the name IDs; the texts and characters stay. 0 then means that no ID is assigned
// yet, which AddToName relies on.
void TCharacterVariant::Init()
{
    fFeatUiLabelNameId = 0;
    fFeatUiTooltipNameId = 0;
    fSampleTextNameId = 0;
    fNumberOfNamedParameters = 0;
    fFirstParamUiLabelNamedId = 0;
}

// Files a text under a role: 1 for the label, 2 for the tooltip, 3 for the sample text, and 100
// upward for the named parameters. With a first parameter ID of 300 and three parameters, IDs 300
// to 302 get roles 100 to 102. The tests are independent, so one ID used for two purposes is filed
// twice.
bool TCharacterVariant::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText)
{
    bool took = false;
    auto take = [&](int32_t aRole) {
        fNames.Add(aLanguageID, aRole, aText);
        took = true;
    };
    if (aNameID == fFeatUiLabelNameId) take(1);
    if (aNameID == fFeatUiTooltipNameId) take(2);
    if (aNameID == fSampleTextNameId) take(3);
    if (fNumberOfNamedParameters > 0 && aNameID >= fFirstParamUiLabelNamedId &&
        aNameID < fFirstParamUiLabelNamedId + fNumberOfNamedParameters)
        take(aNameID - fFirstParamUiLabelNamedId + 100);
    return took;
}

bool TCharacterVariant::AddToName(TNameList& aNameTable, TFeatureNameIds& aIds)
{
    Init();
    // The false result tells the caller to leave the feature's parameter bytes alone.
    if (fNames.Count() == 0) return false;
    fNames.SortByNameId();
    // The named parameters take one block of consecutive IDs, as many as the highest
    // parameter asks for, whether or not each of them has a text.
    int32_t parameters = 0;
    // Role 100 is the first parameter, so a highest role of 102 asks for 102 - 99 = 3 IDs. If no
    // ID from 256 on is in use, they become 256 to 258, a label then gets 259, and the text of
    // role 102 is written under 258.
    for (const auto& record : fNames)
        if (record->NameID >= 100) parameters = std::max(parameters, record->NameID - 99);
    if (parameters > 0) {
        fNumberOfNamedParameters = static_cast<uint16_t>(std::min(parameters, 0xFFFF));
        fFirstParamUiLabelNamedId = aIds.NextRange(fNumberOfNamedParameters);
    }
    uint16_t previous = 0;
    for (const auto& record : fNames) {
        uint16_t id = 0;
        switch (record->NameID) {
        case 1:
            // The first text of a role draws the ID and those in other languages reuse it.
            if (!fFeatUiLabelNameId) fFeatUiLabelNameId = aIds.Next();
            id = fFeatUiLabelNameId;
            break;
        case 2:
            if (!fFeatUiTooltipNameId) fFeatUiTooltipNameId = aIds.Next();
            id = fFeatUiTooltipNameId;
            break;
        case 3:
            if (!fSampleTextNameId) fSampleTextNameId = aIds.Next();
            id = fSampleTextNameId;
            break;
        default:
            if (record->NameID >= 100 && record->NameID - 100 < fNumberOfNamedParameters)
                id = static_cast<uint16_t>(fFirstParamUiLabelNamedId + record->NameID - 100);
            else
                id = previous ? previous : aIds.Next();
        }
        WriteName(aNameTable, *record, id);
        previous = id;
    }
    return true;
}

void TCharacterVariant::LoadTable(TStream& aStream)
{
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& c) {
            TCharacterVariantParamsRecord table;
            ReadRecord(table, c);
            // Checks that the stated number of 3-byte characters fits before the members below are
            // changed or the loop starts.
            c.CheckRange(table.charCount, 3);
            fFeatUiLabelNameId = table.labelNameID;
            fFeatUiTooltipNameId = table.tooltipNameID;
            fSampleTextNameId = table.sampleTextNameID;
            fNumberOfNamedParameters = table.numNamedParameters;
            fFirstParamUiLabelNamedId = table.firstParamNameID;
            for (int32_t i = 0; i < table.charCount; ++i) fCharacters.Add(static_cast<int32_t>(c.U24()));
        },
        kCharacterVariantReport);
    fIsAvailable = true;
}

void TCharacterVariant::WriteTable(TStream& aStream) const
{
    const TCharacterVariantParamsRecord table{fFeatUiLabelNameId,        fFeatUiTooltipNameId,
                                              fSampleTextNameId,         fNumberOfNamedParameters,
                                              fFirstParamUiLabelNamedId, fCharacters.Count()};
    // All values are checked before the first byte goes out, so a value out of range cannot leave
    // half a table in the stream. The narrowed results are dropped on purpose; only the check
    // counts, and 0xFFFFFF is the largest value that 24 bits hold.
    CheckRecord(table);
    for (int32_t c : fCharacters) (void)NarrowTo(c, 0, 0xFFFFFF, "character");
    TStreamByteWriter writer(aStream);
    WriteRecord(table, writer);
    for (int32_t c : fCharacters) writer.U24(c, "character");
}

void TCharacterVariant::LoadFromStream(TStream& aStream)
{
    fNames.LoadFromStream(aStream);
    fCharacters.LoadFromStream(aStream);
}

void TCharacterVariant::SaveToStream(TStream& aStream) const
{
    fNames.SaveToStream(aStream);
    fCharacters.SaveToStream(aStream);
}

// --- TFeatureParamCharacterVariants ----------------------------------------------------

TFeatureParamCharacterVariants::TFeatureParamCharacterVariants()
{
    for (int32_t i = 0; i < kCount; ++i) fItems.push_back(std::make_unique<TCharacterVariant>());
}

TCharacterVariant& TFeatureParamCharacterVariants::Items(int32_t aIndex) const
{
    // Throws for a bad index, whereas IncludesCharacterVariant answers false for one.
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return *fItems[static_cast<size_t>(aIndex)];
}

void TFeatureParamCharacterVariants::Clear()
{
    for (const auto& variant : fItems) variant->Clear();
}

void TFeatureParamCharacterVariants::Assign(const TFeatureParamCharacterVariants& aSource)
{
    // Needed because clearing the list would otherwise destroy the source before it is copied.
    if (&aSource == this) return;
    fItems.clear();
    for (const auto& source : aSource.fItems) {
        auto variant = std::make_unique<TCharacterVariant>();
        // The copy takes over the texts and characters but no name IDs.
        variant->Assign(*source);
        fItems.push_back(std::move(variant));
    }
}

bool TFeatureParamCharacterVariants::IncludesCharacterVariant(int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < Count() && !fItems[static_cast<size_t>(aIndex)]->IsEmpty();
}

void TFeatureParamCharacterVariants::LoadFeatureParamsFromStream(int32_t aIndex, TStream& aStream)
{
    Items(aIndex).LoadTable(aStream);
}

bool TFeatureParamCharacterVariants::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText)
{
    bool took = false;
    for (const auto& variant : fItems)
        if (variant->ProcessNaming(aLanguageID, aNameID, aText)) took = true;
    return took;
}

void TFeatureParamCharacterVariants::AddToName(TNameList& aNameTable, TFeatureNameIds& aIds,
                                               const TOpenTypeFeatureList& aFeatures)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TCharacterVariant& variant = *fItems[static_cast<size_t>(i)];
        // Done before the tag test, so a variant without a feature also loses the IDs of an
        // earlier font.
        variant.Init();
        const TTag tag = NumberedTag("cv", i + 1);
        if (!HasFeature(aFeatures, tag)) continue;
        if (variant.AddToName(aNameTable, aIds))
            RefillFeatures(aFeatures, tag, [&](TStream& s) { variant.WriteTable(s); });
    }
}

void TFeatureParamCharacterVariants::LoadFromStream(TStream& aStream)
{
    // No count is stored, so the stream must hold exactly as many variants as this list does, in
    // the same order.
    for (const auto& variant : fItems) variant->LoadFromStream(aStream);
}

void TFeatureParamCharacterVariants::SaveToStream(TStream& aStream) const
{
    for (const auto& variant : fItems) variant->SaveToStream(aStream);
}

// --- TFeatureParams --------------------------------------------------------------------

void TFeatureParams::Assign(const TFeatureParams& aSource)
{
    fCharacterVariants.Assign(aSource.fCharacterVariants);
    fOpticalSize.Assign(aSource.fOpticalSize);
    fStylisticSets.Assign(aSource.fStylisticSets);
}

void TFeatureParams::Clear()
{
    fCharacterVariants.Clear();
    fOpticalSize.Clear();
    fStylisticSets.Clear();
}

bool TFeatureParams::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aText)
{
    // 0 stands for an ID that is not set. Without this test a record with ID 0 would match every
    // variant that has no label, tooltip or sample text.
    if (aNameID == 0) return false;
    // The results go into locals so that all three parts see the record; chaining the calls with
    // || would stop at the first part that takes it, though an ID may serve more than one.
    const bool variants = fCharacterVariants.ProcessNaming(aLanguageID, aNameID, aText);
    const bool size = fOpticalSize.ProcessNaming(aLanguageID, aNameID, aText);
    const bool sets = fStylisticSets.ProcessNaming(aLanguageID, aNameID, aText);
    return variants || size || sets;
}

void TFeatureParams::AddToName(TNameList& aNameTable, const TOpenTypeFeatureList& aFeatures)
{
    // Shared by the three parts so that none gets an ID another has already drawn. The order of
    // the calls decides which part gets the lower IDs.
    TFeatureNameIds ids(aNameTable);
    fCharacterVariants.AddToName(aNameTable, ids, aFeatures);
    if (fOpticalSize.IncludesContent()) fOpticalSize.AddToName(aNameTable, ids, aFeatures);
    fStylisticSets.AddToName(aNameTable, ids, aFeatures);
}

void TFeatureParams::LoadFromStream(TStream& aStream)
{
    Clear();
    // The parts carry no tags, so they must be read in the order in which SaveToStream writes
    // them.
    fOpticalSize.LoadFromStream(aStream);
    fStylisticSets.LoadFromStream(aStream);
    fCharacterVariants.LoadFromStream(aStream);
}

// Reads a layout in which one byte stands before each part. A 16-bit value follows the third byte,
// and the character variants are read only when it is 1244.
void TFeatureParams::LoadFromStreamZX13(TStream& aStream)
{
    TStreamHelper helper(aStream);
    helper.ReadByte();
    fOpticalSize.LoadFromStream(aStream);
    helper.ReadByte();
    fStylisticSets.LoadFromStream(aStream);
    helper.ReadByte();
    if (TStreamRecord(aStream, 2).Cursor().U16() == 1244) fCharacterVariants.LoadFromStream(aStream);
}

void TFeatureParams::SaveToStream(TStream& aStream) const
{
    fOpticalSize.SaveToStream(aStream);
    fStylisticSets.SaveToStream(aStream);
    fCharacterVariants.SaveToStream(aStream);
}

} // namespace vellumite
