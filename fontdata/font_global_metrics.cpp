/*
 * Copies, compares and serializes a font's global values and name sets. SaveToStream writes the
 * current record layout; LoadFromStream reads that one and older ones, so both must go through the
 * fields in the same order. Name sets are handled by index through NameSet, whose order is
 * therefore part of the stream format. Equals is built on SaveToStream, so a value that is not
 * written is not compared either. A new field has to be added to Assign, SaveToStream and
 * LoadFromStream by hand.
 */
#include "fontdata/font_global_metrics.h"

#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/stream_record.h"

namespace vellumite {

namespace {

// Entry i is the name ID of the set that NameSet(i) returns, so the two orders must change
// together. Index 4, for example, gives 13 here and the license set there.
const int32_t kNameSetIDs[TGlobalMetrics::kNameSetCount] = {16, 0, 7, 10, 13, 14, 8, 11, 9, 12, 19, 23, 24, 25};

// Moves on from the current position, past bytes of older records that no longer have a field.
void Skip(TStream& s, int64_t count)
{
    s.Seek(count, soCurrent);
}

} // namespace

// Creates each list up front, because NameSet and the accessors dereference the pointers without a
// null check.
TGlobalMetrics::TGlobalMetrics()
    : fFontName(std::make_unique<TSingleNameList>()),
      fNameCopyright(std::make_unique<TSingleNameList>()),
      fNameTrademark(std::make_unique<TSingleNameList>()),
      fNameDescription(std::make_unique<TSingleNameList>()),
      fNameLicense(std::make_unique<TSingleNameList>()),
      fNameLicenseURL(std::make_unique<TSingleNameList>()),
      fNameVendor(std::make_unique<TSingleNameList>()),
      fNameVendorURL(std::make_unique<TSingleNameList>()),
      fNameDesigner(std::make_unique<TSingleNameList>()),
      fNameDesignerURL(std::make_unique<TSingleNameList>()),
      fNameSample(std::make_unique<TSingleNameList>()),
      fNamePaletteBackgroundLight(std::make_unique<TSingleNameList>()),
      fNamePaletteBackgroundDark(std::make_unique<TSingleNameList>()),
      fNameVarPostScriptPrefix(std::make_unique<TSingleNameList>())
{
}

// The loops in Assign, SaveToStream and LoadFromStream rely on the case numbers running from 0 to
// kNameSetCount - 1 without a gap.
TSingleNameList& TGlobalMetrics::NameSet(int aIndex) const
{
    switch (aIndex) {
    case 0: return *fFontName;
    case 1: return *fNameCopyright;
    case 2: return *fNameTrademark;
    case 3: return *fNameDescription;
    case 4: return *fNameLicense;
    case 5: return *fNameLicenseURL;
    case 6: return *fNameVendor;
    case 7: return *fNameVendorURL;
    case 8: return *fNameDesigner;
    case 9: return *fNameDesignerURL;
    case 10: return *fNameSample;
    case 11: return *fNamePaletteBackgroundLight;
    case 12: return *fNamePaletteBackgroundDark;
    case 13: return *fNameVarPostScriptPrefix;
    default: throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
}

int32_t TGlobalMetrics::NameSetNameID(int aIndex)
{
    if (aIndex < 0 || aIndex >= kNameSetCount)
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return kNameSetIDs[aIndex];
}

void TGlobalMetrics::Assign(const TGlobalMetrics& aSource)
{
    if (&aSource == this)
        return;
    fFontRevision = aSource.fFontRevision;
    fUnitsPerEm = aSource.fUnitsPerEm;
    fCreated = aSource.fCreated;
    fModified = aSource.fModified;
    fLowestRecPPEM = aSource.fLowestRecPPEM;
    fFlags = aSource.fFlags;
    fDataDlng = aSource.fDataDlng;
    fDataSlng = aSource.fDataSlng;
    fMaxZones = aSource.fMaxZones;
    fMaxTwilightPoints = aSource.fMaxTwilightPoints;
    fMaxStorage = aSource.fMaxStorage;
    fMaxFunctionDefs = aSource.fMaxFunctionDefs;
    fMaxInstructionDefs = aSource.fMaxInstructionDefs;
    fMaxStackElements = aSource.fMaxStackElements;
    fMaxSizeOfInstructions = aSource.fMaxSizeOfInstructions;
    fFontEmbedding = aSource.fFontEmbedding;
    fCodePageRange1 = aSource.fCodePageRange1;
    fCodePageRange2 = aSource.fCodePageRange2;
    fUnicodeRange1 = aSource.fUnicodeRange1;
    fUnicodeRange2 = aSource.fUnicodeRange2;
    fUnicodeRange3 = aSource.fUnicodeRange3;
    fUnicodeRange4 = aSource.fUnicodeRange4;
    fVendID = aSource.fVendID;
    fUseTypoMetrics = aSource.fUseTypoMetrics;
    fLowerOpticalPointSize = aSource.fLowerOpticalPointSize;
    fUpperOpticalPointSize = aSource.fUpperOpticalPointSize;
    // Assigns into the existing list objects instead of replacing the pointers, so references
    // handed out earlier still lead to this object's lists.
    for (int i = 0; i < kNameSetCount; ++i)
        NameSet(i).Assign(aSource.NameSet(i));
}

bool TGlobalMetrics::Equals(const TGlobalMetrics& aOther) const
{
    TMemoryStream a, b;
    SaveToStream(a);
    aOther.SaveToStream(b);
    return a.Size() == b.Size() && a.Bytes() == b.Bytes();
}

void TGlobalMetrics::SaveToStream(TStream& aStream) const
{
    TStreamHelper h(aStream);
    h.WriteInteger(kRecordVersion);
    TStreamByteWriter(aStream).I32(fFontRevision);
    h.WriteInteger(fUnitsPerEm);
    TStreamByteWriter(aStream).I64(fCreated);
    TStreamByteWriter(aStream).I64(fModified);
    h.WriteInteger(fLowestRecPPEM);
    h.WriteInteger(fFlags);
    h.WriteUTF16BEString(fDataDlng);
    h.WriteUTF16BEString(fDataSlng);
    h.WriteInteger(fMaxZones);
    h.WriteInteger(fMaxTwilightPoints);
    h.WriteInteger(fMaxStorage);
    h.WriteInteger(fMaxFunctionDefs);
    h.WriteInteger(fMaxInstructionDefs);
    h.WriteInteger(fMaxStackElements);
    h.WriteInteger(fMaxSizeOfInstructions);
    h.WriteInteger(fFontEmbedding);
    h.WriteCardinal(fCodePageRange1);
    h.WriteCardinal(fCodePageRange2);
    h.WriteCardinal(fUnicodeRange1);
    h.WriteCardinal(fUnicodeRange2);
    h.WriteCardinal(fUnicodeRange3);
    h.WriteCardinal(fUnicodeRange4);
    h.WriteTag(fVendID);
    h.WriteBoolean(fUseTypoMetrics);
    h.WriteInteger(fLowerOpticalPointSize);
    h.WriteInteger(fUpperOpticalPointSize);
    for (int i = 0; i < kNameSetCount; ++i)
        NameSet(i).SaveToStream(aStream);
}

// Project versions 1 to 14 stored no record version and are treated as record 0; otherwise the
// record states its own version, kept in r. The tests on r keep the read position in step with
// that version's layout. For r = 2 the three skips under r < 3 drop 12 + 4 + 4 = 20 bytes; for r =
// 0 or 1 the extra 18 make it 38.
void TGlobalMetrics::LoadFromStream(TStream& aStream, int32_t aVersion)
{
    TStreamHelper h(aStream);
    int32_t r;
    if (aVersion >= 1 && aVersion <= 14) {
        r = 0;
        // The revision was stored as a double here and is converted to the fixed-point integer the
        // field holds.
        fFontRevision = static_cast<int32_t>(DoubleToFixed(h.ReadDouble()));
    } else {
        r = h.ReadInteger();
        fFontRevision = TStreamRecord(aStream, 4).Cursor().I32();
    }
    fUnitsPerEm = h.ReadInteger();
    fCreated = TStreamRecord(aStream, 8).Cursor().I64();
    fModified = TStreamRecord(aStream, 8).Cursor().I64();
    fLowestRecPPEM = h.ReadInteger();
    fFlags = h.ReadInteger();
    if (r < 3)
        Skip(aStream, 12);
    fDataDlng = h.ReadUTF16BEString();
    fDataSlng = h.ReadUTF16BEString();
    // Records before version 5 carry no limits, so these presets replace whatever the object held.
    if (r < 5) {
        fMaxZones = 2;
        fMaxTwilightPoints = 500;
        fMaxStorage = 1000;
        fMaxFunctionDefs = 300;
        fMaxInstructionDefs = 0;
        fMaxStackElements = 10000;
        fMaxSizeOfInstructions = 30000;
    } else {
        fMaxZones = h.ReadInteger();
        fMaxTwilightPoints = h.ReadInteger();
        fMaxStorage = h.ReadInteger();
        fMaxFunctionDefs = h.ReadInteger();
        fMaxInstructionDefs = h.ReadInteger();
        fMaxStackElements = h.ReadInteger();
        fMaxSizeOfInstructions = h.ReadInteger();
    }
    if (r < 3)
        Skip(aStream, 4);
    if (r < 2)
        Skip(aStream, 18);
    fFontEmbedding = h.ReadInteger();
    if (r < 3)
        Skip(aStream, 4);
    fCodePageRange1 = h.ReadCardinal();
    fCodePageRange2 = h.ReadCardinal();
    fUnicodeRange1 = h.ReadCardinal();
    fUnicodeRange2 = h.ReadCardinal();
    fUnicodeRange3 = h.ReadCardinal();
    fUnicodeRange4 = h.ReadCardinal();
    fVendID = h.ReadTag();
    // A record before version 4 has no such flag, and the present value stays.
    if (r >= 4)
        fUseTypoMetrics = h.ReadBoolean();
    fLowerOpticalPointSize = h.ReadInteger();
    fUpperOpticalPointSize = h.ReadInteger();
    // Before version 2 the record ends here and the name sets stay as they were.
    if (r >= 2)
        for (int i = 0; i < kNameSetCount; ++i)
            NameSet(i).LoadFromStream(aStream);
}

} // namespace vellumite
