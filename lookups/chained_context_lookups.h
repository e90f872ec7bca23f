#pragma once
// The chained context lookups: GSUB lookup type 6 and GPOS lookup type 8. Their subtable
// reads all three OpenType formats into the rules of lookups/context_rules.h. Every
// contextual subtable is written in this chained form (lookups/context_writer.cpp).
//
// Writing picks the format the rules allow:
//   some rule uses "class0"                                          -> format 2
//   single glyphs only, one rule, backtrack+input+lookahead <= 3     -> format 3
//   single glyphs only                                               -> format 1
//   one rule                                                         -> format 3
//   otherwise                                                        -> format 2
// Every rule is written; a subtable whose classes overlap is split before (SplitForSave),
// so that no glyph stands in two classes of one class definition of format 2.

#include <cstdint>
#include <map>
#include <memory>

#include "lookups/context_base.h"

namespace vellumite {

class TAbstractChainedContextLookupSub : public TAbstractContextBaseLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TAbstractChainedContextLookupSub)
    using TAbstractContextBaseLookupSub::TAbstractContextBaseLookupSub;


    // --- reading ---
    void ReadContextFormat2(TByteCursor& aCursor) override;
    void ReadContextFormat3(TByteCursor& aCursor) override;
    bool ReadContextRule(TByteCursor& aCursor, TContextRule& aRule, int32_t aFirstGlyph) override;
    void ReadContextClassRule(TByteCursor& aCursor, const TChainedContextFormat2Helper& aClasses,
                              int32_t aClassNumber, TContextRule& aRule) override;
    // A glyph count and the glyphs' single classes; with aSkipFirst the count includes a
    // first glyph that is not stored. False when a glyph id is not in the font (glyph 0
    // stands in its place).
    bool ReadGlyphSequence(TByteCursor& aCursor, TGlyphClassReferenceList& aList, bool aSkipFirst);
    // A count and class numbers of aClasses; a number outside it ends the sequence.
    void ReadClassSequence(TByteCursor& aCursor, const TGlyphClassReferenceList& aClasses,
                           TGlyphClassReferenceList& aList, bool aSkipFirst);
    // A count and Coverage offsets; their classes (a Coverage met before at the same
    // place gives the same class). False when a Coverage is empty.
    bool ReadCoverageSequence(TByteCursor& aCursor, TGlyphClassReferenceList& aList,
                              std::map<int64_t, TGlyphClass*>& aSeen);
    // The classes of the class definitions that no rule names become exclusion classes.
    void BuildExclusions(const TChainedContextFormat2Helper& aClasses);
};

class TAbstractChainedContextLookup : public TAbstractContextBaseLookup {
public:
    using TAbstractContextBaseLookup::TAbstractContextBaseLookup;
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TAbstractChainedContextLookupSub>; }
};

class TGSUBChainedContextLookupSub : public TAbstractChainedContextLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBChainedContextLookupSub)
    using TAbstractChainedContextLookupSub::TAbstractChainedContextLookupSub;
};

class TGPOSChainedContextLookupSub : public TAbstractChainedContextLookupSub {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSChainedContextLookupSub)
    using TAbstractChainedContextLookupSub::TAbstractChainedContextLookupSub;
};

class TGSUBChainedContextLookup : public TAbstractChainedContextLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGSUBChainedContextLookup)
    using TAbstractChainedContextLookup::TAbstractChainedContextLookup;
    TLookupKind GetLookupKind() const override { return 15; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGSUBChainedContextLookupSub>; }
};

class TGPOSChainedContextLookup : public TAbstractChainedContextLookup {
public:
    VELLUMITE_FEATURE_SET_CLASS(TGPOSChainedContextLookup)
    using TAbstractChainedContextLookup::TAbstractChainedContextLookup;
    TLookupKind GetLookupKind() const override { return 5; }
    TLookupSubClass GetSubTableClass() const override { return &MakeLookupSub<TGPOSChainedContextLookupSub>; }
};

} // namespace vellumite
