#pragma once
// The Extension lookups (GSUB type 7, GPOS type 9). They exist only while a font is read:
// each Extension subtable loads the subtable it wraps into a lookup of the real type (the
// first subtable fixes that type), and the reader keeps that lookup in the Extension
// lookup's place. Writing never makes one: the GSUB/GPOS writer promotes lookups to
// Extension form in the table by itself.
//
// An Extension subtable whose type the model does not know leaves the wrapped lookup an
// unknown lookup without subtables (or none at all when no class is registered for
// unknown lookups).

#include <cstdint>
#include <memory>

#include "layout/lookup_base.h"

namespace vellumite {

class TAbstractExtensionLookup : public TAbstractFeatureSetLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TAbstractExtensionLookup)
    using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
    ~TAbstractExtensionLookup() override;

    TLookupKind GetLookupKind() const override { return 255; }
    TLookupSubClass GetSubTableClass() const override;
    // The class reading a lookup of the type in this lookup's table.
    virtual TLookupClass GetExtensionLookupClass(uint16_t aLookupType) const = 0;

    // The wrapped lookup; not in the feature set's lookup list.
    TAbstractFeatureSetLookup* Table() const { return fTable.get(); }
    std::unique_ptr<TAbstractFeatureSetLookup> TakeTable() { return std::move(fTable); }
    // The bytes the wrapped subtables took in the font (diagnostics).
    int64_t InfoOrgStreamSize() const { return fInfoOrgStreamSize; }

private:
    friend class TAbstractExtensionLookupSub;
    std::unique_ptr<TAbstractFeatureSetLookup> fTable;
    int64_t fInfoOrgStreamSize = 0;
};

class TGSUBExtensionLookup : public TAbstractExtensionLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBExtensionLookup)
    using TAbstractExtensionLookup::TAbstractExtensionLookup;
    TLookupClass GetExtensionLookupClass(uint16_t aLookupType) const override;
    bool IsGSUB() const override { return true; }
};

class TGPOSExtensionLookup : public TAbstractExtensionLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSExtensionLookup)
    using TAbstractExtensionLookup::TAbstractExtensionLookup;
    TLookupClass GetExtensionLookupClass(uint16_t aLookupType) const override;
    bool IsGPOS() const override { return true; }
};

class TAbstractExtensionLookupSub : public TAbstractFeatureSetLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TAbstractExtensionLookupSub)
    using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;

    void BreakClass(TGlyphClass*) override {}
    void RemoveClass(TGlyphClass*) override {}
    // Format, extension lookup type and 32-bit offset at the position; the wrapped
    // subtable is read at the offset from there into the parent's wrapped lookup.
    void LoadFromFontStream(TOpenTypeFeatureFontStream& aStream) override;
    // Writes nothing.
    void SaveToFontStream(TOpenTypeFeatureFontStream&, TTableOptimizer*) override {}
};

} // namespace vellumite
