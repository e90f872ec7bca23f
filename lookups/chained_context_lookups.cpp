/*
 * Decodes chained context subtables from a byte cursor into TContextRule objects, with one
 * sequence reader for each way a font names glyphs: glyph ids, class numbers or Coverage offsets.
 * The base class picks the format, walks the rule sets of formats 1 and 2 and calls back
 * ReadContextRule or ReadContextClassRule for each rule; format 3 holds a single rule and is read
 * whole here. Backtrack, input, lookahead and lookup records follow each other on one shared
 * cursor, so these reads cannot be reordered.
 */
#include "lookups/chained_context_lookups.h"

#include <tuple>
#include <vector>

#include "font/font_container.h"
#include "layout/class_definitions.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "lookups/coverage_table.h"

namespace vellumite {

bool TAbstractChainedContextLookupSub::ReadGlyphSequence(TByteCursor& aCursor, TGlyphClassReferenceList& aList,
                                                         bool aSkipFirst)
{
    const uint16_t count = aCursor.U16();
    // An input sequence counts its first glyph but does not store it: a count of 3 means two ids
    // follow. The max keeps a count of 0 from turning into -1.
    const int32_t stored = aSkipFirst ? std::max(count - 1, 0) : count;
    aCursor.CheckRange(stored, 2);
    Spend(stored);
    const int32_t glyphCount = FeatureSet()->FontContainer()->GlyphCount();
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    bool valid = true;
    for (int32_t i = 0; i < stored; ++i) {
        int32_t id = aCursor.U16();
        // Valid ids run from 0 to glyphCount - 1. The loop goes on after a bad one, and the false
        // result makes the caller drop the rule.
        if (id >= glyphCount) {
            valid = false;
            id = 0;
            FeatureSet()->NoteUnheld();
        }
        aList.AddReference(classes.ForceByGlyphId(id));
    }
    return valid;
}

bool TAbstractChainedContextLookupSub::ReadContextRule(TByteCursor& aCursor, TContextRule& aRule, int32_t aFirstGlyph)
{
    bool valid = ReadGlyphSequence(aCursor, aRule.BackTrack(), false);
    if (valid) {
        valid = ReadGlyphSequence(aCursor, aRule.Input(), true);
        // The first input glyph is known from the Coverage, not from the rule, so it goes in front
        // of the ids just read.
        aRule.Input().InsertReference(0, FeatureSet()->GlyphClasses().ForceByGlyphId(aFirstGlyph));
    }
    if (valid) valid = ReadGlyphSequence(aCursor, aRule.LookAhead(), false);
    // A rule with a glyph the font lacks is dropped: its records are of no use (and the
    // cursor may stand anywhere inside a broken rule).
    if (valid) ReadSubstTables(aCursor, aRule);
    return valid;
}

void TAbstractChainedContextLookupSub::ReadClassSequence(TByteCursor& aCursor, const TGlyphClassReferenceList& aClasses,
                                                         TGlyphClassReferenceList& aList, bool aSkipFirst)
{
    const uint16_t count = aCursor.U16();
    const int32_t stored = aSkipFirst ? std::max(count - 1, 0) : count;
    Spend(stored);
    for (int32_t i = 0; i < stored; ++i) {
        const uint16_t number = aCursor.U16();
        if (number >= aClasses.Count()) return;
        aList.AddReference(aClasses.Items(number));
    }
}

void TAbstractChainedContextLookupSub::ReadContextClassRule(TByteCursor& aCursor,
                                                            const TChainedContextFormat2Helper& aClasses,
                                                            int32_t aClassNumber, TContextRule& aRule)
{
    ReadClassSequence(aCursor, aClasses.BackTrack(), aRule.BackTrack(), false);
    // The number of the class set implies the first input class, so it is added before the stored
    // rest.
    aRule.Input().AddReference(aClasses.Input().Items(aClassNumber));
    ReadClassSequence(aCursor, aClasses.Input(), aRule.Input(), true);
    ReadClassSequence(aCursor, aClasses.Lookahead(), aRule.LookAhead(), false);
    ReadSubstTables(aCursor, aRule);
}

void TAbstractChainedContextLookupSub::ReadContextFormat2(TByteCursor& aCursor)
{
    aCursor.U16();  // the Coverage: a class set's rules are chosen by class alone
    const uint16_t backTrackOffset = aCursor.U16();
    const uint16_t inputOffset = aCursor.U16();
    const uint16_t lookAheadOffset = aCursor.U16();
    const uint16_t setCount = aCursor.U16();
    aCursor.CheckRange(setCount, 2);
    std::vector<uint16_t> offsets(setCount);
    for (uint16_t& offset : offsets) offset = aCursor.U16();

    TChainedContextFormat2Helper classes;
    const std::pair<uint16_t, TGlyphClassReferenceList*> definitions[] = {
        {backTrackOffset, &classes.BackTrack()}, {inputOffset, &classes.Input()}, {lookAheadOffset, &classes.Lookahead()}};
    for (const auto& [offset, list] : definitions) {
        TOTClassDef classDef;
        if (offset != 0) ReadClassDefAt(aCursor, offset, classDef);
        ReadClassDefClasses(classDef, *list);
    }
    // Sets are matched to input classes by number; with 3 classes and 5 sets, the last two sets
    // are ignored.
    const int32_t count = std::min<int32_t>(classes.Input().Count(), setCount);
    for (int32_t i = 0; i < count; ++i) {
        // A zero offset marks a class that starts no rule.
        if (offsets[static_cast<size_t>(i)] == 0) continue;
        TByteCursor set = aCursor.From(offsets[static_cast<size_t>(i)]);
        ReadContextClassSet(set, classes, i);
    }
    // Must follow the reading of all sets, because it looks at which classes the finished rules
    // use.
    BuildExclusions(classes);
}

// Uses the classes' reference counts as scratch counters, one sequence at a time. With input
// classes 0 to 3 and rules naming only 1 and 3 there, class 2 keeps a count of zero and goes to
// fInputExcl.
void TAbstractChainedContextLookupSub::BuildExclusions(const TChainedContextFormat2Helper& aClasses)
{
    using TSequence = TGlyphClassReferenceList& (TContextRule::*)() const;
    const std::tuple<const TGlyphClassReferenceList*, TSequence, TGlyphClassReferenceList*> kinds[] = {
        {&aClasses.BackTrack(), &TContextRule::BackTrack, fBackTrackExcl.get()},
        {&aClasses.Input(), &TContextRule::Input, fInputExcl.get()},
        {&aClasses.Lookahead(), &TContextRule::LookAhead, fLookAheadExcl.get()}};
    for (const auto& [list, sequence, exclusions] : kinds) {
        // The same class may stand in several lists, so counts left by the previous sequence must
        // be cleared first.
        for (TGlyphClass* c : *list) c->ClearReferences();
        for (const TContextRule* rule : *fRules)
            for (TGlyphClass* c : (rule->*sequence)()) c->Reference();
        // Starts at 1 because index 0 is class 0, which is never an exclusion class.
        for (int32_t k = 1; k < list->Count(); ++k)
            if (list->Items(k)->RefCount() == 0) exclusions->AddUnique(list->Items(k));
    }
}

bool TAbstractChainedContextLookupSub::ReadCoverageSequence(TByteCursor& aCursor, TGlyphClassReferenceList& aList,
                                                            std::map<int64_t, TGlyphClass*>& aSeen)
{
    const uint16_t count = aCursor.U16();
    aCursor.CheckRange(count, 2);
    Spend(count);
    bool valid = true;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t offset = aCursor.U16();
        const int64_t at = offset;
        TGlyphClass* glyphClass;
        const auto seen = aSeen.find(at);
        if (seen != aSeen.end()) {
            glyphClass = seen->second;
        } else {
            TOpenTypeCoverageTable coverage(FeatureSet());
            ReadCoverageAt(aCursor, offset, coverage);
            glyphClass = coverage.Count() == 0 ? nullptr : ClassOfCoverage(coverage, true);
            // An empty Coverage is remembered as nullptr, so meeting its offset again fails
            // without another read.
            aSeen.emplace(at, glyphClass);
        }
        if (glyphClass)
            aList.AddReference(glyphClass);
        else
            valid = false;
    }
    return valid;
}

void TAbstractChainedContextLookupSub::ReadContextFormat3(TByteCursor& aCursor)
{
    // Shared by all three sequences, since their offsets count from the same subtable.
    std::map<int64_t, TGlyphClass*> seen;
    auto rule = std::make_unique<TContextRule>(FeatureSet());
    bool valid = ReadCoverageSequence(aCursor, rule->BackTrack(), seen);
    if (valid) valid = ReadCoverageSequence(aCursor, rule->Input(), seen);
    if (valid) valid = ReadCoverageSequence(aCursor, rule->LookAhead(), seen);
    // Nothing has reached fRules yet, so returning here discards the partly read rule.
    if (!valid) return;
    ReadSubstTables(aCursor, *rule);
    fRules->Add(std::move(rule));
}

} // namespace vellumite
