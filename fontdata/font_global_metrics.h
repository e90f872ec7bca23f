/*
 * Declares one mutable record that loading, naming and saving code can share by reference. Plain
 * values sit in public fields with simple getters and setters that check nothing, while each name
 * set is a separately owned list handed out by reference. A set can be reached through its own
 * accessor or by index through NameSet, and both lead to the same list. Loading an old record
 * leaves some members untouched, so load into a newly built object if the initial values matter.
 */
#pragma once
// The font-wide values the header, maximum-profile, OS/2 and metadata tables are
// built from, with the fourteen font-wide name sets.
#include <QString>
#include <cstdint>
#include <memory>
#include "fontdata/font_data_types.h"
#include "fontdata/name_sets.h"
#include "foundation/exceptions.h"
#include "platform/streams.h"

namespace vellumite {

class TGlobalMetrics : public TObjectEx {
public:
    TGlobalMetrics();
    ~TGlobalMetrics() override = default;
    // Deleting the copy operations also keeps the compiler from adding moves, so the list pointers
    // cannot be moved away from under references already handed out. Assign is the way to take
    // over another object's values.
    TGlobalMetrics(const TGlobalMetrics&) = delete;
    TGlobalMetrics& operator=(const TGlobalMetrics&) = delete;

    void Assign(const TGlobalMetrics& aSource);
    // True when both write the same bytes.
    bool Equals(const TGlobalMetrics& aOther) const;
    // aVersion is the version of the enclosing project stream.
    void LoadFromStream(TStream& aStream, int32_t aVersion);
    // Writes the kRecordVersion layout whatever version the data was loaded from, so saving brings
    // an old record up to date.
    void SaveToStream(TStream& aStream) const;

    // The flag has no field of its own: it is bit 14 of fFlags, so SetFlags overwrites it as well.
    // The casts keep the bit work on an unsigned value.
    bool GetLastResort() const { return IsBitSet(static_cast<uint32_t>(fFlags), kLastResortBit); }
    // Changes that one bit and keeps the others: from fFlags = 1, setting it gives 0x4001 and
    // clearing it again gives 1.
    void SetLastResort(bool v) { fFlags = static_cast<int32_t>(ChangeBit(static_cast<uint32_t>(fFlags), kLastResortBit, v)); }
    bool LastResort() const { return GetLastResort(); }

    int32_t FontRevision() const { return fFontRevision; }
    void SetFontRevision(int32_t v) { fFontRevision = v; }
    int32_t UnitsPerEm() const { return fUnitsPerEm; }
    void SetUnitsPerEm(int32_t v) { fUnitsPerEm = v; }
    int64_t Created() const { return fCreated; }
    void SetCreated(int64_t v) { fCreated = v; }
    int64_t Modified() const { return fModified; }
    void SetModified(int64_t v) { fModified = v; }
    int32_t LowestRecPPEM() const { return fLowestRecPPEM; }
    void SetLowestRecPPEM(int32_t v) { fLowestRecPPEM = v; }
    int32_t Flags() const { return fFlags; }
    void SetFlags(int32_t v) { fFlags = v; }
    const QString& DataDlng() const { return fDataDlng; }
    void SetDataDlng(const QString& v) { fDataDlng = v; }
    const QString& DataSlng() const { return fDataSlng; }
    void SetDataSlng(const QString& v) { fDataSlng = v; }
    int32_t MaxZones() const { return fMaxZones; }
    void SetMaxZones(int32_t v) { fMaxZones = v; }
    int32_t MaxTwilightPoints() const { return fMaxTwilightPoints; }
    void SetMaxTwilightPoints(int32_t v) { fMaxTwilightPoints = v; }
    int32_t MaxStorage() const { return fMaxStorage; }
    void SetMaxStorage(int32_t v) { fMaxStorage = v; }
    int32_t MaxFunctionDefs() const { return fMaxFunctionDefs; }
    void SetMaxFunctionDefs(int32_t v) { fMaxFunctionDefs = v; }
    int32_t MaxInstructionDefs() const { return fMaxInstructionDefs; }
    void SetMaxInstructionDefs(int32_t v) { fMaxInstructionDefs = v; }
    int32_t MaxStackElements() const { return fMaxStackElements; }
    void SetMaxStackElements(int32_t v) { fMaxStackElements = v; }
    int32_t MaxSizeOfInstructions() const { return fMaxSizeOfInstructions; }
    void SetMaxSizeOfInstructions(int32_t v) { fMaxSizeOfInstructions = v; }
    int32_t FontEmbedding() const { return fFontEmbedding; }
    void SetFontEmbedding(int32_t v) { fFontEmbedding = v; }
    uint32_t CodePageRange1() const { return fCodePageRange1; }
    void SetCodePageRange1(uint32_t v) { fCodePageRange1 = v; }
    uint32_t CodePageRange2() const { return fCodePageRange2; }
    void SetCodePageRange2(uint32_t v) { fCodePageRange2 = v; }
    uint32_t UnicodeRange1() const { return fUnicodeRange1; }
    void SetUnicodeRange1(uint32_t v) { fUnicodeRange1 = v; }
    uint32_t UnicodeRange2() const { return fUnicodeRange2; }
    void SetUnicodeRange2(uint32_t v) { fUnicodeRange2 = v; }
    uint32_t UnicodeRange3() const { return fUnicodeRange3; }
    void SetUnicodeRange3(uint32_t v) { fUnicodeRange3 = v; }
    uint32_t UnicodeRange4() const { return fUnicodeRange4; }
    void SetUnicodeRange4(uint32_t v) { fUnicodeRange4 = v; }
    const TTag& VendID() const { return fVendID; }
    void SetVendID(const TTag& v) { fVendID = v; }
    bool UseTypoMetrics() const { return fUseTypoMetrics; }
    void SetUseTypoMetrics(bool v) { fUseTypoMetrics = v; }
    int32_t LowerOpticalPointSize() const { return fLowerOpticalPointSize; }
    void SetLowerOpticalPointSize(int32_t v) { fLowerOpticalPointSize = v; }
    int32_t UpperOpticalPointSize() const { return fUpperOpticalPointSize; }
    void SetUpperOpticalPointSize(int32_t v) { fUpperOpticalPointSize = v; }

    // These accessors are const but return a mutable list, because a const unique_ptr does not
    // make its target const. Code that holds only a const TGlobalMetrics can still change the
    // names.
    TSingleNameList& FontName() const { return *fFontName; }
    TSingleNameList& NameCopyright() const { return *fNameCopyright; }
    TSingleNameList& NameTrademark() const { return *fNameTrademark; }
    TSingleNameList& NameDescription() const { return *fNameDescription; }
    TSingleNameList& NameLicense() const { return *fNameLicense; }
    TSingleNameList& NameLicenseURL() const { return *fNameLicenseURL; }
    TSingleNameList& NameVendor() const { return *fNameVendor; }
    TSingleNameList& NameVendorURL() const { return *fNameVendorURL; }
    TSingleNameList& NameDesigner() const { return *fNameDesigner; }
    TSingleNameList& NameDesignerURL() const { return *fNameDesignerURL; }
    TSingleNameList& NameSample() const { return *fNameSample; }
    TSingleNameList& NamePaletteBackgroundLight() const { return *fNamePaletteBackgroundLight; }
    TSingleNameList& NamePaletteBackgroundDark() const { return *fNamePaletteBackgroundDark; }
    TSingleNameList& NameVarPostScriptPrefix() const { return *fNameVarPostScriptPrefix; }

    // The fourteen name sets in record order, each with the name ID it is written under.
    static constexpr int kNameSetCount = 14;
    // Throws EArgumentOutOfRangeException unless aIndex is 0 to 13.
    TSingleNameList& NameSet(int aIndex) const;
    // Takes the same index and has the same range check; index 0, the font name, gives 16.
    static int32_t NameSetNameID(int aIndex);

    // A change of the layout needs a higher number here and a matching test in LoadFromStream, or
    // records already saved would be misread.
    static constexpr int32_t kRecordVersion = 5;
    static constexpr int kLastResortBit = 14;

    // Raw fixed-point bits: FontRevisionText passes them to TFixedRec::FromRaw, so storing the
    // integer 1 does not mean revision 1.
    int32_t fFontRevision = 0;
    int32_t fUnitsPerEm = 0;
    // Both dates are 64-bit date-time numbers; FontVersionString treats fModified as UTC and
    // converts it to local time.
    int64_t fCreated = 0;
    int64_t fModified = 0;
    int32_t fLowestRecPPEM = 7;
    int32_t fFlags = 0;
    QString fDataDlng;
    QString fDataSlng;
    // The seven limits start at 0 in a new object, whereas loading a record before version 5 gives
    // 2, 500, 1000, 300, 0, 10000 and 30000.
    int32_t fMaxZones = 0;
    int32_t fMaxTwilightPoints = 0;
    int32_t fMaxStorage = 0;
    int32_t fMaxFunctionDefs = 0;
    int32_t fMaxInstructionDefs = 0;
    int32_t fMaxStackElements = 0;
    int32_t fMaxSizeOfInstructions = 0;
    int32_t fFontEmbedding = 8;
    uint32_t fCodePageRange1 = 0;
    uint32_t fCodePageRange2 = 0;
    uint32_t fUnicodeRange1 = 0;
    uint32_t fUnicodeRange2 = 0;
    uint32_t fUnicodeRange3 = 0;
    uint32_t fUnicodeRange4 = 0;
    TTag fVendID;
    // The initial value matters: it is what a new object keeps after loading a record older than
    // version 4.
    bool fUseTypoMetrics = true;
    int32_t fLowerOpticalPointSize = 0;
    int32_t fUpperOpticalPointSize = 0;
    // The constructor fills all fourteen pointers and the accessors count on that. Resetting one
    // would leave references handed out earlier dangling.
    std::unique_ptr<TSingleNameList> fFontName;
    std::unique_ptr<TSingleNameList> fNameCopyright;
    std::unique_ptr<TSingleNameList> fNameTrademark;
    std::unique_ptr<TSingleNameList> fNameDescription;
    std::unique_ptr<TSingleNameList> fNameLicense;
    std::unique_ptr<TSingleNameList> fNameLicenseURL;
    std::unique_ptr<TSingleNameList> fNameVendor;
    std::unique_ptr<TSingleNameList> fNameVendorURL;
    std::unique_ptr<TSingleNameList> fNameDesigner;
    std::unique_ptr<TSingleNameList> fNameDesignerURL;
    std::unique_ptr<TSingleNameList> fNameSample;
    std::unique_ptr<TSingleNameList> fNamePaletteBackgroundLight;
    std::unique_ptr<TSingleNameList> fNamePaletteBackgroundDark;
    std::unique_ptr<TSingleNameList> fNameVarPostScriptPrefix;
};

} // namespace vellumite
