#pragma once
// The lookups the layout model makes for a lookup type it does not know: they read,
// write and apply nothing, and keep the lookup's place (its flags and its features).

#include "lookups/gpos_lookup_base.h"
#include "lookups/gsub_simple_base.h"

namespace vellumite {

class TGSUBUnknownLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBUnknownLookupSub)
    using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;
};

class TGSUBUnknownLookup : public TAbstractGSUBSimpleLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBUnknownLookup)
    using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
    TLookupKind GetLookupKind() const override { return 0; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGSUBUnknownLookupSub>; }
};

class TGPOSUnknownLookupSub : public TAbstractGPOSLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSUnknownLookupSub)
    using TAbstractGPOSLookupSub::TAbstractGPOSLookupSub;
    void BreakClass(TGlyphClass*) override {}
    void RemoveClass(TGlyphClass*) override {}
};

class TGPOSUnknownLookup : public TAbstractGPOSLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSUnknownLookup)
    using TAbstractGPOSLookup::TAbstractGPOSLookup;
    TLookupKind GetLookupKind() const override { return 0; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGPOSUnknownLookupSub>; }
};

} // namespace vellumite
