/*
 * Unwraps Extension subtables while a font is read. Each subtable reads its record, has the parent
 * create the wrapped lookup if there is none yet, adds a subtable of the real type to it and lets
 * that one load itself from the offset. The parent's fTable and fInfoOrgStreamSize carry the state
 * from one subtable to the next.
 */
#include "lookups/extension_lookups.h"

#include "fontdata/byte_cursor.h"
#include "layout/feature_set.h"
#include "lookups/subtable_heads.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kExtensionShortRead("Extension subtable");

// Exists for its initializer alone, which registers both classes during static initialization.
[[maybe_unused]] const bool kRegistered = [] {
    RegisterLookupClass(QStringLiteral("TGSUBExtensionLookup"), &MakeLookup<TGSUBExtensionLookup>);
    RegisterLookupClass(QStringLiteral("TGPOSExtensionLookup"), &MakeLookup<TGPOSExtensionLookup>);
    return true;
}();

} // namespace

TAbstractExtensionLookup::~TAbstractExtensionLookup() = default;

TLookupSubClass TAbstractExtensionLookup::GetSubTableClass() const
{
    return &MakeLookupSub<TAbstractExtensionLookupSub>;
}

TLookupClass TGSUBExtensionLookup::GetExtensionLookupClass(uint16_t aLookupType) const
{
    // An Extension may not wrap an Extension.
    return aLookupType == 7 ? TOpenTypeFeatureSet::GetGSUBLookupType(0)
                            : TOpenTypeFeatureSet::GetGSUBLookupType(aLookupType);
}

TLookupClass TGPOSExtensionLookup::GetExtensionLookupClass(uint16_t aLookupType) const
{
    // Same rule as in GSUB, but here 9 is the Extension type and 7 is an ordinary one that passes
    // through.
    return aLookupType == 9 ? TOpenTypeFeatureSet::GetGPOSLookupType(0)
                            : TOpenTypeFeatureSet::GetGPOSLookupType(aLookupType);
}

void TAbstractExtensionLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    const int64_t start = aStream.Position();
    TByteCursor c(aStream.Memory(), aStream.Memory() + aStream.Size(), kExtensionShortRead);
    c.SeekTo(start);
    TExtensionRecord extension;
    ReadRecord(extension, c);  // the format is not checked
    const uint16_t type = extension.extensionLookupType;
    const int64_t offset = extension.extensionOffset;
    auto* parent = dynamic_cast<TAbstractExtensionLookup*>(Parent());
    if (!parent) RaiseError(QStringLiteral("An Extension subtable outside an Extension lookup"));
    if (!parent->fTable) {
        const TLookupClass lookupClass = parent->GetExtensionLookupClass(type);
        if (!lookupClass) return;
        parent->fTable = lookupClass.Create(FeatureSet());
        // The flags stand on the Extension lookup, so they are copied once, when the wrapped
        // lookup is made.
        parent->fTable->SetFlags(parent->Flags());
    }
    // Leaves before the offset is followed, so an unknown lookup gets no subtable.
    if (parent->fTable->IsUnknown()) return;
    c.SeekTo(start + static_cast<int64_t>(offset));  // raises for an offset outside the table
    TAbstractFeatureSetLookupSub* sub = parent->fTable->AddSubTable();
    aStream.SetPosition(start + static_cast<int64_t>(offset));
    try {
        sub->LoadFromFontStream(aStream);
    } catch (...) {
        // A failed read takes its partly filled subtable out again, while subtables loaded earlier
        // stay.
        parent->fTable->SubTables().Delete(parent->fTable->SubTables().IndexOf(sub));
        throw;
    }
    parent->fInfoOrgStreamSize += aStream.Position() - (start + static_cast<int64_t>(offset));
}

} // namespace vellumite
