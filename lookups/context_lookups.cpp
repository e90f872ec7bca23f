/*
 * Turns the three formats of a plain context subtable into rules that have only an input sequence
 * and records. The base class picks the format; the rule sets of formats 1 and 2 come back here
 * one rule at a time, through ReadContextRule and ReadContextClassRule, while a format 3 subtable
 * is a single rule. Each reader checks that the stored array lies in the table and pays for it
 * from the reading budget before walking it, then leaves the records to ReadSubstRecords.
 */
#include "lookups/context_lookups.h"

#include <vector>

#include "layout/class_definitions.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "lookups/chained_context_lookups.h"
#include "lookups/coverage_table.h"

namespace vellumite {

bool TAbstractContextLookupSub::ReadContextRule(TByteCursor& aCursor, TContextRule& aRule, int32_t aFirstGlyph)
{
    const uint16_t glyphCount = aCursor.U16();
    const uint16_t recordCount = aCursor.U16();
    // The count includes the first glyph, which comes from the caller and is not stored: a count
    // of 3 is followed by 2 ids. A count of 0 gives 0 here, not -1.
    const int32_t stored = std::max(glyphCount - 1, 0);
    aCursor.CheckRange(stored, 2);
    // Paid before the glyphs are added, because one stored rule set can be read again for several
    // first glyphs.
    Spend(stored);
    // One glyph is one shared single class of the feature set (an id the font lacks
    // reads as glyph 0).
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    aRule.Input().AddReference(classes.ForceByGlyphId(aFirstGlyph));
    for (int32_t i = 0; i < stored; ++i) aRule.Input().AddReference(classes.ForceByGlyphId(aCursor.U16()));
    ReadSubstRecords(aCursor, aRule, recordCount);
    return true;
}

void TAbstractContextLookupSub::ReadContextFormat2(TByteCursor& aCursor)
{
    aCursor.U16();  // the Coverage: a class set's rules are chosen by class alone
    const uint16_t classDefOffset = aCursor.U16();
    const uint16_t setCount = aCursor.U16();
    aCursor.CheckRange(setCount, 2);
    std::vector<uint16_t> offsets(setCount);
    for (uint16_t& offset : offsets) offset = aCursor.U16();
    if (classDefOffset == 0) RaiseError(QStringLiteral("ClassDef table offset is 0 ?"));
    TOTClassDef classDef;
    ReadClassDefAt(aCursor, classDefOffset, classDef);
    TChainedContextFormat2Helper classes;
    ReadClassDefClasses(classDef, classes.Input());
    for (int32_t i = 0; i < setCount; ++i) {
        // An offset of 0 marks a class that starts no rule. The index is the class number, so the
        // set at index 2 holds the rules whose first class is 2.
        if (offsets[static_cast<size_t>(i)] == 0) continue;
        TByteCursor set = aCursor.From(offsets[static_cast<size_t>(i)]);
        ReadContextClassSet(set, classes, i);
    }
}

void TAbstractContextLookupSub::ReadContextClassRule(TByteCursor& aCursor, const TChainedContextFormat2Helper& aClasses,
                                                     int32_t aClassNumber, TContextRule& aRule)
{
    const uint16_t glyphCount = aCursor.U16();
    const uint16_t recordCount = aCursor.U16();
    const TGlyphClassReferenceList& input = aClasses.Input();
    // Items raises for a number beyond the class definition: the subtable is dropped.
    aRule.Input().AddReference(input.Items(aClassNumber));
    const int32_t stored = std::max(glyphCount - 1, 0);
    aCursor.CheckRange(stored, 2);
    Spend(stored);
    // The stored values are class numbers here, not glyph ids; each is looked up in the list built
    // from the ClassDef.
    for (int32_t i = 0; i < stored; ++i) aRule.Input().AddReference(input.Items(aCursor.U16()));
    ReadSubstRecords(aCursor, aRule, recordCount);
}

void TAbstractContextLookupSub::ReadContextFormat3(TByteCursor& aCursor)
{
    // Every input position has its own Coverage, the first one too, so the whole count is stored
    // and nothing is subtracted from it.
    const uint16_t glyphCount = aCursor.U16();
    const uint16_t recordCount = aCursor.U16();
    aCursor.CheckRange(glyphCount, 2);
    Spend(glyphCount);
    TContextRule* rule = fRules->AddRule();
    for (uint16_t i = 0; i < glyphCount; ++i) {
        TOpenTypeCoverageTable coverage(FeatureSet());
        ReadCoverageAt(aCursor, aCursor.U16(), coverage);
        rule->Input().AddReference(ClassOfCoverage(coverage, false));
    }
    ReadSubstRecords(aCursor, *rule, recordCount);
}

void RegisterContextLookupClasses()
{
    RegisterEngineLookupClasses();
    RegisterLookupClass(QStringLiteral("TGSUBContextLookup"), &MakeLookup<TGSUBContextLookup>);
    RegisterLookupClass(QStringLiteral("TGPOSContextLookup"), &MakeLookup<TGPOSContextLookup>);
    RegisterLookupClass(QStringLiteral("TGSUBChainedContextLookup"), &MakeLookup<TGSUBChainedContextLookup>);
    RegisterLookupClass(QStringLiteral("TGPOSChainedContextLookup"), &MakeLookup<TGPOSChainedContextLookup>);
}

} // namespace vellumite
