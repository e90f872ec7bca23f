#pragma once
// The lookups the layout model makes for a lookup type it does not know: they read,
// write and apply nothing, and keep the lookup's place (its flags and its features).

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
    bool IsGSUB() const override { return true; }
    bool IsGPOS() const override { return false; }
};

} // namespace vellumite
