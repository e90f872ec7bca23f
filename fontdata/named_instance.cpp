/*
 * Moves one named instance of a variable font, with its coordinates, flags, name lists and style
 * values, between memory, the project stream and the name table. AddToName puts the style and
 * PostScript names into the table and keeps the IDs it gets; ProcessNaming goes the other way and
 * files table records by those IDs, so they must be set first. Copying, saving and loading share
 * the list order of NameLists, and loading chooses the fields to read by project version.
 */
#include "fontdata/named_instance.h"

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"
#include "fontdata/table_name.h"

namespace vellumite {

namespace {

constexpr int kNameListCount = 13;

void NeedBytes(TStreamHelper& h, int64_t aCount)
{
    if (h.Remaining() < aCount)
        throw EReadError(QStringLiteral("Stream read error"));
}

} // namespace

TVarInstance::TVarInstance()
    : fStyleName(std::make_unique<TSingleNameList>()),
      fNamePostScript(std::make_unique<TSingleNameList>()),
      fNameTypographicFamily(std::make_unique<TSingleNameList>()),
      fNameTypographicSubfamily(std::make_unique<TSingleNameList>()),
      fNameFontFamily(std::make_unique<TSingleNameList>()),
      fNameFontSubfamily(std::make_unique<TSingleNameList>()),
      fNameUniqueFontID(std::make_unique<TSingleNameList>()),
      fNameFullFontName(std::make_unique<TSingleNameList>()),
      fNameVersion(std::make_unique<TSingleNameList>()),
      fNameCompatibleFull(std::make_unique<TSingleNameList>()),
      fNamePostScriptCIDFindfontName(std::make_unique<TSingleNameList>()),
      fNameWWSFamily(std::make_unique<TSingleNameList>()),
      fNameWWSSubfamily(std::make_unique<TSingleNameList>())
{
}

// The order is part of the project format: saving writes entries 0 and 1 before the include flag
// and 2 to 12 after it. aIndex is not checked and must be 0 to 12.
TSingleNameList* TVarInstance::NameLists(int aIndex) const
{
    TSingleNameList* lists[kNameListCount] = {
        fStyleName.get(),          fNamePostScript.get(),          fNameTypographicFamily.get(),
        fNameTypographicSubfamily.get(), fNameFontFamily.get(),    fNameFontSubfamily.get(),
        fNameUniqueFontID.get(),   fNameFullFontName.get(),        fNameVersion.get(),
        fNameCompatibleFull.get(), fNamePostScriptCIDFindfontName.get(), fNameWWSFamily.get(),
        fNameWWSSubfamily.get()};
    return lists[aIndex];
}

void TVarInstance::Assign(const TVarInstance& aSource)
{
    if (&aSource == this)
        return;
    SubfamilyNameID = aSource.SubfamilyNameID;
    PostScriptNameID = aSource.PostScriptNameID;
    flags = aSource.flags;
    fInclude = aSource.fInclude;
    fCoordinates.Assign(aSource.fCoordinates);
    for (int i = 0; i < kNameListCount; ++i)
        NameLists(i)->Assign(*aSource.NameLists(i));
    fWeightClass = aSource.fWeightClass;
    fWidthClass = aSource.fWidthClass;
    fFamilyClass = aSource.fFamilyClass;
    fPanose = aSource.fPanose;
    fSelection = aSource.fSelection;
}

void TVarInstance::AddToName(TNameList& aNameTable)
{
    SubfamilyNameID = aNameTable.ForceNameString(*fStyleName, vniSubfamily);
    // Only the default-language text decides: without it the ID becomes 0xFFFF, the fvar value for
    // no PostScript name, even when other languages have one.
    if (!fNamePostScript->DefaultName().isEmpty())
        PostScriptNameID = aNameTable.ForceNameString(*fNamePostScript, vniPostScript);
    else
        PostScriptNameID = 0xFFFF;
}

bool TVarInstance::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const QString& aNameString)
{
    bool result = false;
    if (aNameID == SubfamilyNameID) {
        fStyleName->ForceName(aLanguageID, aNameString);
        result = true;
    }
    // Not an else: when both IDs are equal, one record fills both lists.
    if (aNameID == PostScriptNameID) {
        fNamePostScript->ForceName(aLanguageID, aNameString);
        result = true;
    }
    return result;
}

void TVarInstance::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    TStreamByteWriter(aStream).U16(flags);
    fCoordinates.SaveToStreamZX14(aStream);
    fStyleName->SaveToStream(aStream);
    fNamePostScript->SaveToStream(aStream);
    h.WriteBoolean(fInclude);
    for (int i = 2; i < kNameListCount; ++i)
        NameLists(i)->SaveToStream(aStream);
    h.WriteInteger(fWeightClass);
    h.WriteInteger(fWidthClass);
    h.WritePanose(fPanose);
    h.WriteInteger(fFamilyClass);
}

// Below version 2 each name carries an extra int32; below 3 the record ends after the PostScript
// names; version 3 adds lists 4 to 12 and the style values; later ones also hold the include flag
// and lists 2 and 3. Fields that the version lacks keep the values they had before the call.
void TVarInstance::LoadFromProjectStream(TStream& aStream, int32_t aVersion)
{
    TStreamHelper h(aStream);
    flags = TStreamRecord(aStream, 2).Cursor().U16();
    fCoordinates.LoadFromStreamZX14(aStream);
    fStyleName->LoadFromStream(aStream, aVersion < 2);
    fNamePostScript->LoadFromStream(aStream, aVersion < 2);
    if (aVersion < 3)
        return;
    if (aVersion > 3) {
        fInclude = h.ReadBoolean();
        fNameTypographicFamily->LoadFromStream(aStream);
        fNameTypographicSubfamily->LoadFromStream(aStream);
    }
    for (int i = 4; i < kNameListCount; ++i)
        NameLists(i)->LoadFromStream(aStream);
    fWeightClass = h.ReadInteger();
    fWidthClass = h.ReadInteger();
    // Ten bytes are the PANOSE digits alone; the family class after them is not covered by this
    // check.
    NeedBytes(h, 10);
    fPanose = h.ReadPanose();
    fFamilyClass = h.ReadInteger();
}

} // namespace vellumite
