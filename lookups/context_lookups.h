#pragma once
// The plain (non-chaining) context lookups: GSUB lookup type 5 and GPOS lookup type 7.
// They read the three OpenType formats into rules without backtrack and lookahead, match
// and apply them like chained rules, and share the chained lookups' kinds (15 and 5):
// copies, project records and the writer turn them into chained lookups, and they are
// written in the chained form (GSUB 6, GPOS 8) whatever path reaches the writer.

#include <cstdint>

#include "lookups/context_base.h"

namespace vellumite {

class TAbstractContextLookupSub : public TAbstractContextBaseLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TAbstractContextLookupSub)
    using TAbstractContextBaseLookupSub::TAbstractContextBaseLookupSub;


    // --- reading ---
    // A ClassDef offset of 0 raises "ClassDef table offset is 0 ?"; a class number
    // beyond the ClassDef's classes raises too.
    void ReadContextFormat2(TByteCursor& aCursor) override;
    void ReadContextFormat3(TByteCursor& aCursor) override;
    // Every rule stays: a glyph id the font lacks reads as glyph 0.
    bool ReadContextRule(TByteCursor& aCursor, TContextRule& aRule, int32_t aFirstGlyph) override;
    void ReadContextClassRule(TByteCursor& aCursor, const TChainedContextFormat2Helper& aClasses,
                              int32_t aClassNumber, TContextRule& aRule) override;
};

class TGSUBContextLookupSub : public TAbstractContextLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBContextLookupSub)
    using TAbstractContextLookupSub::TAbstractContextLookupSub;
};

class TGPOSContextLookupSub : public TAbstractContextLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSContextLookupSub)
    using TAbstractContextLookupSub::TAbstractContextLookupSub;
};

class TAbstractContextLookup : public TAbstractContextBaseLookup {
public:
    using TAbstractContextBaseLookup::TAbstractContextBaseLookup;
};

class TGSUBContextLookup : public TAbstractContextLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBContextLookup)
    using TAbstractContextLookup::TAbstractContextLookup;
    TLookupKind GetLookupKind() const override { return 15; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGSUBContextLookupSub>; }
};

class TGPOSContextLookup : public TAbstractContextLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSContextLookup)
    using TAbstractContextLookup::TAbstractContextLookup;
    TLookupKind GetLookupKind() const override { return 5; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGPOSContextLookupSub>; }
};

// Registers the plain and chained context lookup classes by their names (idempotent).
void RegisterContextLookupClasses();

} // namespace vellumite
