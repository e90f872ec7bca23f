/*
 * Holds what contextual lookups have in common: reading rules from a font, keeping them in project
 * streams, matching them against a glyph run and building the tables for writing. A subtable owns
 * a rule list and three exclusion lists, for backtrack, input and lookahead, and editing,
 * comparing and cleanup treat these four together. Reading goes from LoadFromFontStream through a
 * format reader to rule sets and then single rules, charged to a budget held only during that
 * read. Matching goes through ApplyToRun, which uses a kept index by first glyph to pass over
 * rules that cannot start at the current glyph. Deletion works in two steps:
 * CalculateDeletionFlags sets flags, and DeleteMarkedGlyphs later acts on them.
 */
#include "lookups/context_base.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "font/font_container.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "fontdata/table_read_context.h"
#include "layout/class_definitions.h"
#include "layout/feature_set.h"
#include "layout/feature_set_records.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_table.h"
#include "layout/shaping_segment.h"
#include "lookups/coverage_table.h"
#include "lookups/explorer_lookup_nodes.h"
#include "platform/format.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kContextShortRead("Context subtable");

// Holds the reading budget in a subtable for the length of one read.
class TBudgetScope {
public:
    // The slot is the subtable's own budget pointer. The destructor clears it even when reading
    // throws, so no pointer to a budget from a finished read stays behind.
    TBudgetScope(TWorkBudget*& aSlot, TWorkBudget& aBudget) : fSlot(aSlot) { fSlot = &aBudget; }
    ~TBudgetScope() { fSlot = nullptr; }
    // A copy would clear the slot when it is destroyed, while the first scope is still reading.
    TBudgetScope(const TBudgetScope&) = delete;
    TBudgetScope& operator=(const TBudgetScope&) = delete;

private:
    TWorkBudget*& fSlot;
};

bool AnyClassMarked(const TGlyphClassReferenceList& aList)
{
    for (const TGlyphClass* c : aList)
        if (c && c->Flags().Contains(kgfMarkedForDeletion)) return true;
    return false;
}

// Runs from the end so that a deletion does not shift the entries still to be visited. Null
// entries stay; RemoveNilClasses takes those.
void RemoveMarkedClasses(TGlyphClassReferenceList& aList)
{
    for (int32_t i = aList.Count() - 1; i >= 0; --i) {
        const TGlyphClass* c = aList.Items(i);
        if (c && c->Flags().Contains(kgfMarkedForDeletion)) aList.Delete(i);
    }
}

void RemoveNilClasses(TGlyphClassReferenceList& aList)
{
    for (int32_t i = aList.Count() - 1; i >= 0; --i)
        if (!aList.Items(i)) aList.Delete(i);
}

void AppendReferences(TGlyphClassReferenceList& aTarget, const TGlyphClassReferenceList& aSource)
{
    for (TGlyphClass* c : aSource) aTarget.AddReference(c);
}

} // namespace

// --- TChainedContextFormat2Helper ------------------------------------------------------

TChainedContextFormat2Helper::TChainedContextFormat2Helper()
    : fBackTrack(std::make_unique<TGlyphClassReferenceList>(nullptr)),
      fInput(std::make_unique<TGlyphClassReferenceList>(nullptr)),
      fLookahead(std::make_unique<TGlyphClassReferenceList>(nullptr))
{
}

// --- TAbstractContextBaseLookupSub -----------------------------------------------------

TAbstractContextBaseLookupSub::TAbstractContextBaseLookupSub(TOpenTypeFeatureSet* aFeatureSet,
                                                             TAbstractFeatureSetLookup* aParent)
    : TAbstractFeatureSetLookupSub(aFeatureSet, aParent),
      fBackTrackExcl(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fInputExcl(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fLookAheadExcl(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fRules(std::make_unique<TContextRuleList>(aFeatureSet))
{
}

TAbstractContextBaseLookupSub::~TAbstractContextBaseLookupSub() = default;

uint16_t TAbstractContextBaseLookupSub::LookupFlags() const { return Parent() ? Parent()->Flags() : 0; }

const TGlyphClass* TAbstractContextBaseLookupSub::LookupFilterClass() const
{
    return Parent() ? Parent()->FilterClass() : nullptr;
}

// Names count from 1, so the rule at index 2 becomes "Rule 3". Without aForce only names that are
// empty or all blanks are replaced.
void TAbstractContextBaseLookupSub::CreatePrettyRuleNames(bool aForce)
{
    for (int32_t i = 0; i < fRules->Count(); ++i) {
        TContextRule* rule = fRules->Items(i);
        if (aForce || rule->Name().trimmed().isEmpty()) rule->SetName(Format(QStringLiteral("Rule %d"), {i + 1}));
    }
}

// Rules go through TakeRules, while the exclusion classes are appended to whatever the lists
// already hold; nothing is cleared in this method itself.
void TAbstractContextBaseLookupSub::DoAssign(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetLookupSub::DoAssign(aSource);
    auto& source = const_cast<TAbstractContextBaseLookupSub&>(static_cast<const TAbstractContextBaseLookupSub&>(aSource));
    fRules->TakeRules(*source.fRules);
    AppendReferences(*fBackTrackExcl, *source.fBackTrackExcl);
    AppendReferences(*fInputExcl, *source.fInputExcl);
    AppendReferences(*fLookAheadExcl, *source.fLookAheadExcl);
}

void TAbstractContextBaseLookupSub::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetLookupSub::LoadFromProjectStreamZX13(aStream);
    // Streams up to version 7 hold exactly one unnamed rule, stored inline, and no exclusion
    // lists. The early return matters: reading on would take later data for a rule list.
    if (FeatureSet()->Version() <= 7) {
        TContextRule* rule = fRules->AddRule();
        rule->SetName(QStringLiteral("Rule 1"));
        rule->BackTrack().LoadFromProjectStream(aStream);
        rule->Input().LoadFromProjectStream(aStream);
        rule->LookAhead().LoadFromProjectStream(aStream);
        rule->SubstTables().LoadFromProjectStream(aStream);
        return;
    }
    // Same order as SaveToProjectStreamZX14: rules, then backtrack, input and lookahead
    // exclusions. The stream carries no markers here, so a change to one side needs the same
    // change to the other.
    fRules->LoadFromProjectStream(aStream);
    fBackTrackExcl->LoadFromProjectStream(aStream);
    fInputExcl->LoadFromProjectStream(aStream);
    fLookAheadExcl->LoadFromProjectStream(aStream);
}

void TAbstractContextBaseLookupSub::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetLookupSub::SaveToProjectStreamZX14(aStream);
    fRules->SaveToProjectStream(aStream);
    fBackTrackExcl->SaveToProjectStream(aStream);
    fInputExcl->SaveToProjectStream(aStream);
    fLookAheadExcl->SaveToProjectStream(aStream);
}

void TAbstractContextBaseLookupSub::Clear()
{
    TAbstractFeatureSetLookupSub::Clear();
    fBackTrackExcl->Clear();
    fInputExcl->Clear();
    fLookAheadExcl->Clear();
    fRules->Clear();
}

void TAbstractContextBaseLookupSub::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetLookupSub::AssignZX14(aSource);
    const auto& source = static_cast<const TAbstractContextBaseLookupSub&>(aSource);
    fBackTrackExcl->AssignZX14(*source.fBackTrackExcl);
    fInputExcl->AssignZX14(*source.fInputExcl);
    fLookAheadExcl->AssignZX14(*source.fLookAheadExcl);
    fRules->AssignZX14(*source.fRules);
}

// Reads the format number and hands the rest to the matching reader, all on one cursor. An unknown
// format raises an error instead of leaving an empty subtable without notice.
void TAbstractContextBaseLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    TPartReadContext context(aStream.ReadContext(), aStream);
    ReadThroughCursor(
        aStream,
        [&](TByteCursor& aCursor) {
            // From here to the end of the callback Spend charges the budget of the read context,
            // which is obtained through the context and not created for this subtable alone.
            TBudgetScope scope(fBudget, context->Budget());
            const uint16_t format = aCursor.U16();
            switch (format) {
            case 1: ReadContextFormat1(aCursor); break;
            case 2: ReadContextFormat2(aCursor); break;
            case 3: ReadContextFormat3(aCursor); break;
            default:
                RaiseError(QStringLiteral("Unknown (chaining) context format (%d): not supported"),
                           {static_cast<int>(format)});
            }
        },
        kContextShortRead);
}

// A rule that reports it no longer works without the class is only logged, not deleted, so fRules
// keeps its length.
void TAbstractContextBaseLookupSub::RemoveClass(TGlyphClass* aClass)
{
    fBackTrackExcl->RemoveAll(aClass);
    fInputExcl->RemoveAll(aClass);
    fLookAheadExcl->RemoveAll(aClass);
    for (int32_t i = fRules->Count() - 1; i >= 0; --i)
        if (fRules->Items(i)->RemoveClass(aClass))
            LogWarning(QStringLiteral("Removing class, so should also delete rule as it seems non longer functional; "
                                      "now just remove class from lookahead etc!"));
}

namespace {

// Which rules of a context subtable can match at a glyph, by their first input class:
// a rule whose first class lacks the glyph fails at once and changes nothing. Asked once
// per application of the lookup (the model does not change meanwhile).
// The first class of a rule when it holds the only glyphs the rule can start at; nullptr
// for a rule tried at every glyph (its first class is class 0: any glyph outside the
// rule's own classes) and, with aNever set, for a rule without input (never a candidate).
const TGlyphClass* FirstClassOf(const TContextRule& aRule, bool& aNever)
{
    const TGlyphClassReferenceList& input = aRule.Input();
    // Set on each call, so a caller can tell the two nullptr results apart: no input at all, or a
    // first class that does not limit the glyphs.
    aNever = input.IsEmpty();
    if (aNever) return nullptr;
    const TGlyphClass* first = input.Items(0);
    // A missing class or feature set also counts as "try everywhere". That costs time but cannot
    // hide a rule that might match.
    if (!first || !input.FeatureSet() || first == input.FeatureSet()->GlyphClasses().Class0()) return nullptr;
    return first;
}

// The rules of each glyph and, per rule, the first rule from it on that is tried at every
// glyph (the rule count for none).
std::pair<std::vector<std::pair<const TGlyphContainer*, int32_t>>, std::vector<int32_t>>
FirstGlyphsOf(const TContextRuleList& aRules)
{
    const int32_t count = aRules.Count();
    std::vector<std::pair<const TGlyphContainer*, int32_t>> firsts;
    // One slot more than there are rules, so that the backward pass below can read i + 1 for the
    // last rule too. Each slot starts as count, meaning none.
    std::vector<int32_t> nextAlways(static_cast<size_t>(count) + 1, count);
    for (int32_t i = 0; i < count; ++i) {
        bool never = false;
        const TGlyphClass* first = FirstClassOf(*aRules.Items(i), never);
        if (never) continue;
        if (!first) {
            nextAlways[static_cast<size_t>(i)] = i;
            continue;
        }
        // Rules are visited in order, so the pairs for one glyph come out with ascending rule
        // numbers. ApplyToRun depends on that order when it steps through them.
        for (const TGlyphContainer* glyph : first->Glyphs()) firsts.emplace_back(glyph, i);
    }
    // Carries each always-tried rule back to the slots before it. With 3 rules of which only rule
    // 1 is tried everywhere, the slots go from 3, 1, 3, 3 to 1, 1, 3, 3.
    for (int32_t i = count; i-- > 0;)
        if (nextAlways[static_cast<size_t>(i)] != i) nextAlways[static_cast<size_t>(i)] = nextAlways[static_cast<size_t>(i) + 1];
    return {std::move(firsts), std::move(nextAlways)};
}

// Per glyph the sequences (TContextSequenceBit) where a class of the subtable other than
// "class0" holds it: a class some rule names there or an exclusion class of that
// sequence. Class 0 of a class definition is every glyph of no class of it, whichever
// rule names the class; none is made when no rule uses "class0".
TGlyphTable<uint8_t> NamedGlyphsOf(const TAbstractContextBaseLookupSub& aSub)
{
    // Returned empty when no rule uses class 0; ApplyToRun then passes a null pointer to the
    // rules.
    TGlyphTable<uint8_t> named;
    if (!aSub.UsesClass0()) return named;
    const TGlyphClass* class0 = aSub.FeatureSet()->GlyphClasses().Class0();
    // Bits are combined, not replaced: a glyph held by a backtrack class and by an input class
    // ends up with both csbBackTrack and csbInput. Class 0 itself is left out, as it would name
    // the very glyphs this table has to tell apart.
    auto add = [&](const TGlyphClassReferenceList& aList, uint8_t aSequence) {
        for (const TGlyphClass* c : aList)
            if (c && c != class0)
                for (const TGlyphContainer* glyph : c->Glyphs())
                    if (uint8_t* bits = named.Insert(glyph, 0)) *bits |= aSequence;
    };
    for (const TContextRule* rule : aSub.Rules()) {
        add(rule->BackTrack(), csbBackTrack);
        add(rule->Input(), csbInput);
        add(rule->LookAhead(), csbLookAhead);
    }
    add(aSub.BackTrackExcl(), csbBackTrack);
    add(aSub.InputExcl(), csbInput);
    add(aSub.LookAheadExcl(), csbLookAhead);
    return named;
}

// The index ApplyToRun works from. ByGlyph and NextAlways hold rule numbers, not rules, so they
// are right only as long as fRules keeps its order and content; RulesOf is the place that decides
// when they are built again.
struct TRulesByFirstGlyph {
    TGlyphNumberLists ByGlyph;
    std::vector<int32_t> NextAlways;
    TGlyphTable<uint8_t> Named;

    // Scans all rules twice, once for first glyphs and once for named glyphs, then passes both
    // results on to the constructor below.
    explicit TRulesByFirstGlyph(const TAbstractContextBaseLookupSub& aSub)
        : TRulesByFirstGlyph(FirstGlyphsOf(aSub.Rules()), NamedGlyphsOf(aSub))
    {
    }
    TRulesByFirstGlyph(
        const std::pair<std::vector<std::pair<const TGlyphContainer*, int32_t>>, std::vector<int32_t>>& aFirsts,
        TGlyphTable<uint8_t> aNamed)
        : ByGlyph(aFirsts.first), NextAlways(aFirsts.second), Named(std::move(aNamed))
    {
    }
};

// Asked once per application of the lookup; made again only when the layout model was
// edited since aMemo kept it.
const TRulesByFirstGlyph& RulesOf(const TAbstractContextBaseLookupSub& aSub, TShapingMemo& aMemo,
                                  TCustomScriptSegment& aScriptSegment)
{
    return aScriptSegment.KeptShapingTableOf<TRulesByFirstGlyph>(
        &aSub, aMemo, [&] { return std::make_shared<const TRulesByFirstGlyph>(aSub); });
}

} // namespace

// Tries the rules in order at aIndex and stops at the first that matches, so rule order is
// priority. Of the rules that cannot start at this glyph none is matched, they are only reported
// to an observer.
bool TAbstractContextBaseLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex,
                                               int32_t aAlternateIndex)
{
    if (aScriptSegment.AtBreakPoint()) return false;
    const TRulesByFirstGlyph* byFirst = &RulesOf(*this, fRulesByFirstGlyph, aScriptSegment);
    const TGlyphTable<uint8_t>* named = byFirst->Named.Count() > 0 ? &byFirst->Named : nullptr;
    TGlyphNumberLists::TSpan candidates;
    // Outside the run no glyph can be looked up, so the candidate list stays empty; rules that are
    // tried at every glyph still get their turn.
    if (aIndex >= 0 && aIndex < aScriptSegment.GlyphCount())
        candidates = byFirst->ByGlyph.Find(aScriptSegment.GetGlyph(aIndex));
    const int32_t* next = candidates.Begin;
    // Gathers what all rules of this subtable share during matching: the lookup's flags and filter
    // class and the three exclusion lists. It holds plain pointers into this subtable.
    const TContextMatchScope scope{LookupFlags(), LookupFilterClass(), fBackTrackExcl.get(), fInputExcl.get(),
                                   fLookAheadExcl.get()};
    const int32_t count = fRules->Count();
    TShapingObserver* const observer = aScriptSegment.Observer();
    for (int32_t i = 0; i < count; ++i) {
        // Every rule tried keeps its node in the trace, also those that cannot match here:
        // the run of them up to the next candidate is stored at once.
        const int32_t listed = next != candidates.End ? *next : count;
        // The next rule worth trying is the nearer of the next one listed for this glyph and the
        // next one tried everywhere. With 5 rules, glyph rules 1 and 4 and rule 2 tried
        // everywhere, the loop tries 1, 2 and 4 and passes over 0 and 3.
        const int32_t candidate = std::min(listed, byFirst->NextAlways[static_cast<size_t>(i)]);
        if (candidate > i) {
            if (observer) observer->StoreContextRulesTried(&*(fRules->begin() + i), candidate - i);
            i = candidate;
            // No candidate is left; the run up to the last rule has just been reported.
            if (i >= count) break;
        }
        // Moves on only when the listed rule is the one being tried. When rule i came from
        // NextAlways, the listed number still lies ahead and must be kept.
        if (next != candidates.End && *next == i) ++next;
        TContextRule* rule = fRules->Items(i);
        // One match for both: only the observer's brackets depend on whether it listens.
        if (observer) observer->StoreBeginContextRule(*rule);
        bool matched = false;
        // The observer gets its closing call also when matching throws, so begin and end stay
        // paired in the trace.
        try {
            matched = rule->ApplyToRun(scope, aScriptSegment, aIndex, aAlternateIndex, named);
        } catch (...) {
            if (observer) observer->StoreEndContextRule();
            throw;
        }
        if (observer) observer->StoreEndContextRule();
        if (matched) return true;
    }
    return false;
}

// Collects the glyphs at which some rule can start. False means a rule can start at any glyph, and
// then aReach.Glyphs may be only partly filled and must not be used as a limit. RulesTried is
// complete either way.
bool TAbstractContextBaseLookupSub::GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const
{
    aReach.RulesTried.assign(fRules->begin(), fRules->end());
    for (const TContextRule* rule : *fRules) {
        bool never = false;
        const TGlyphClass* first = FirstClassOf(*rule, never);
        // A rule without input cannot start anywhere, so it adds no glyphs and does not widen the
        // reach.
        if (never) continue;
        if (!first) return false;
        // Glyphs are appended without a check for repeats: two rules with the same first class
        // list its glyphs twice.
        aReach.Glyphs.insert(aReach.Glyphs.end(), first->Glyphs().begin(), first->Glyphs().end());
    }
    return true;
}

// A subtable does not match itself, so a search for duplicates can pass over the whole list
// without leaving out its own entry. Both sides need a parent, since the lookup kind is compared
// through it.
bool TAbstractContextBaseLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const
{
    if (&aOther == this) return false;
    const auto* other = dynamic_cast<const TAbstractContextBaseLookupSub*>(&aOther);
    if (!other || !Parent() || !other->Parent()) return false;
    return Parent()->GetLookupKind() == other->Parent()->GetLookupKind() && fFlags == other->fFlags &&
           fBackTrackExcl->Matches(*other->fBackTrackExcl) && fInputExcl->Matches(*other->fInputExcl) &&
           fLookAheadExcl->Matches(*other->fLookAheadExcl) && fRules->Matches(*other->fRules);
}

// Derives the subtable's flags from its rules. With one of two rules marked the result is
// ccfChanged; with both marked it is ccfChanged and ccfDelete. The rules' own flags must be worked
// out first, because the loop reads them.
void TAbstractContextBaseLookupSub::CalculateDeletionFlags()
{
    fRules->CalculateDeletionFlags();
    fFlags.Clear();
    // Stays true when there are no rules, so an empty subtable is marked for deletion as well.
    bool all = true;
    for (const TContextRule* rule : *fRules) {
        if (rule->Flags().Contains(ccfDelete))
            fFlags.Include(ccfChanged);
        else
            all = false;
    }
    if (all) fFlags.Include(ccfDelete);
    // Marked exclusion classes get a flag of their own and do not cause deletion: the rules can
    // still stand without them.
    if (AnyClassMarked(*fBackTrackExcl) || AnyClassMarked(*fInputExcl) || AnyClassMarked(*fLookAheadExcl))
        fFlags.Include(ccfExclusionChanged);
}

// Relies on flags set earlier by CalculateDeletionFlags and does not work them out again, so
// calling it alone removes only what was marked before.
void TAbstractContextBaseLookupSub::DeleteMarkedGlyphs()
{
    TAbstractFeatureSetLookupSub::DeleteMarkedGlyphs();
    for (int32_t i = fRules->Count() - 1; i >= 0; --i)
        if (fRules->Items(i)->Flags().Contains(ccfDelete)) fRules->Delete(i);
    RemoveMarkedClasses(*fBackTrackExcl);
    RemoveMarkedClasses(*fInputExcl);
    RemoveMarkedClasses(*fLookAheadExcl);
}

void TAbstractContextBaseLookupSub::RemoveInvalidItems()
{
    fRules->RemoveInvalidItems();
    RemoveNilClasses(*fBackTrackExcl);
    RemoveNilClasses(*fInputExcl);
    RemoveNilClasses(*fLookAheadExcl);
}

// Null entries are skipped. The exclusion classes are counted whatever aIncludeSingle says; that
// argument only reaches the rules.
void TAbstractContextBaseLookupSub::ReferenceClasses(bool aIncludeSingle)
{
    fRules->ReferenceClasses(aIncludeSingle);
    for (const TGlyphClassReferenceList* list : {fBackTrackExcl.get(), fInputExcl.get(), fLookAheadExcl.get()})
        for (TGlyphClass* c : *list)
            if (c) c->Reference();
}

// Either argument may be null to leave that test out. With both given, a rule that uses the glyph
// and the class is added twice.
void TAbstractContextBaseLookupSub::RulesUsing(const TGlyphContainer* aGlyph, const TGlyphClass* aClass,
                                               TRuleList& aRules) const
{
    for (TContextRule* rule : *fRules) {
        if (aGlyph && rule->UsesGlyph(aGlyph)) aRules.push_back(rule);
        if (aClass && rule->UsesClass(aClass)) aRules.push_back(rule);
    }
}

// --- reading ---------------------------------------------------------------------------

void TAbstractContextBaseLookupSub::Spend(int64_t aCount)
{
    // Without a budget, which is the state outside LoadFromFontStream, nothing is limited. When
    // the budget is used up, the exception ends the read of the whole subtable.
    if (fBudget && !fBudget->Spend(aCount))
        throw EOTLFTableReaderException(QStringLiteral("Context subtable holds too many rules"));
}

// Glyph i of the Coverage is the first input glyph of rule set i, so the Coverage must be read
// before any set. Offsets are collected first because the sets lie elsewhere in the subtable.
void TAbstractContextBaseLookupSub::ReadContextFormat1(TByteCursor& aCursor)
{
    const uint16_t coverageOffset = aCursor.U16();
    const uint16_t setCount = aCursor.U16();
    aCursor.CheckRange(setCount, 2);
    std::vector<uint16_t> offsets(setCount);
    for (uint16_t& offset : offsets) offset = aCursor.U16();
    TOpenTypeCoverageTable coverage(FeatureSet());
    ReadCoverageAt(aCursor, coverageOffset, coverage);
    if (coverage.Count() != setCount)
        LogWarning(QStringLiteral("Coverage table count (%d) does not match ChainSubRulSetCount (%d)"),
                   {coverage.Count(), static_cast<int>(setCount)});
    // Only pairs that exist on both sides are read: 5 covered glyphs with 3 sets give 3 sets, and
    // the other 2 glyphs start no rule.
    const int32_t count = std::min<int32_t>(coverage.Count(), setCount);
    for (int32_t i = 0; i < count; ++i) {
        TByteCursor set = aCursor.From(offsets[static_cast<size_t>(i)]);
        ReadContextRuleSet(set, coverage.GlyphID(i));
    }
}

void TAbstractContextBaseLookupSub::ReadContextRuleSet(TByteCursor& aCursor, int32_t aFirstGlyph)
{
    const uint16_t count = aCursor.U16();
    aCursor.CheckRange(count, 2);
    for (uint16_t i = 0; i < count; ++i) {
        Spend(1);
        // Offsets are fetched by position, after the 2 bytes of the count: rule 3 has its offset
        // at byte 8. This leaves the set's cursor out of the reading of the rules, which get
        // cursors of their own.
        TByteCursor at = aCursor.From(aCursor.U16At(2 + 2 * int64_t(i)));
        auto rule = std::make_unique<TContextRule>(FeatureSet());
        // The rule joins the list only when the reader accepts it; otherwise it is destroyed at
        // the end of the pass, and the next rule is read as usual.
        if (ReadContextRule(at, *rule, aFirstGlyph)) fRules->Add(std::move(rule));
    }
}

// Works like ReadContextRuleSet for class rules, but the rule is added before it is read:
// ReadContextClassRule returns no verdict, so there is nothing to reject.
void TAbstractContextBaseLookupSub::ReadContextClassSet(TByteCursor& aCursor,
                                                        const TChainedContextFormat2Helper& aClasses,
                                                        int32_t aClassNumber)
{
    const uint16_t count = aCursor.U16();
    aCursor.CheckRange(count, 2);
    for (uint16_t i = 0; i < count; ++i) {
        Spend(1);
        TByteCursor at = aCursor.From(aCursor.U16At(2 + 2 * int64_t(i)));
        TContextRule* rule = fRules->AddRule();
        ReadContextClassRule(at, aClasses, aClassNumber, *rule);
    }
}

void TAbstractContextBaseLookupSub::ReadClassDefClasses(const TOTClassDef& aClassDef, TGlyphClassReferenceList& aList)
{
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    // Class 0 goes first even for an empty class definition, which makes the index in aList equal
    // the class number. ReadClassSequence and ReadContextFormat2 look classes up by that number.
    aList.AddReference(classes.Class0());
    for (int32_t k = 1; k < aClassDef.ClassCount(); ++k) {
        Spend(1);
        auto glyphClass = std::make_unique<TGlyphClass>(FeatureSet(), gcsFont);
        glyphClass->AddGlyphByIDs(aClassDef.GetClass(k));
        TGlyphClass* adopted = nullptr;
        // ForceByClass takes ownership and hands back the class to use in adopted, so the list
        // must refer to adopted and not to the object built here. A generated name is given only
        // when the call returns true.
        if (classes.ForceByClass(std::move(glyphClass), adopted)) classes.CreateUniqueContextClassName(*adopted);
        aList.AddReference(adopted);
    }
}

void TAbstractContextBaseLookupSub::ReadSubstTables(TByteCursor& aCursor, TContextRule& aRule)
{
    ReadSubstRecords(aCursor, aRule, aCursor.U16());
}

// Takes the count as an argument, so a caller that has already read it can use this directly. A
// record is 4 bytes, the sequence position before the lookup index, while AddIndex takes them the
// other way round.
void TAbstractContextBaseLookupSub::ReadSubstRecords(TByteCursor& aCursor, TContextRule& aRule, int32_t aCount)
{
    aCursor.CheckRange(aCount, 4);
    Spend(aCount);
    for (int32_t i = 0; i < aCount; ++i) {
        const uint16_t sequence = aCursor.U16();
        const uint16_t index = aCursor.U16();
        // Only the number of the lookup is stored here, not a pointer to it.
        aRule.SubstTables().AddIndex(index, sequence);
    }
}

// Reads through a cursor of its own, so the caller's position does not move. The local budget
// stands in when no read budget is set, because the loader needs a reference.
void TAbstractContextBaseLookupSub::ReadClassDefAt(const TByteCursor& aCursor, int64_t aOffset, TOTClassDef& aClassDef)
{
    TByteCursor at = aCursor.From(aOffset);
    TWorkBudget unlimited;
    aClassDef.LoadFromCursor(at, fBudget ? *fBudget : unlimited);
}

void TAbstractContextBaseLookupSub::ReadCoverageAt(const TByteCursor& aCursor, int64_t aOffset,
                                                   TOpenTypeCoverageTable& aCoverage)
{
    TByteCursor at = aCursor.From(aOffset);
    TWorkBudget unlimited;
    aCoverage.LoadFromCursor(at, fBudget ? *fBudget : unlimited);
}

// Turns a Coverage into a class of the feature set. With aSingleForOne, a Coverage of one glyph
// gives that glyph's single class, so a format 3 rule made of such Coverages counts as single
// glyphs; otherwise a font class is made and passed to ForceByClass, as in ReadClassDefClasses.
TGlyphClass* TAbstractContextBaseLookupSub::ClassOfCoverage(const TOpenTypeCoverageTable& aCoverage,
                                                            bool aSingleForOne)
{
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    if (aSingleForOne && aCoverage.Count() == 1) return classes.ForceByGlyphId(aCoverage.GlyphID(0));
    auto glyphClass = std::make_unique<TGlyphClass>(FeatureSet(), gcsFont);
    glyphClass->AddGlyphByIDs(aCoverage);
    TGlyphClass* adopted = nullptr;
    if (classes.ForceByClass(std::move(glyphClass), adopted)) classes.CreateUniqueContextClassName(*adopted);
    return adopted;
}

// --- writing ---------------------------------------------------------------------------

void TAbstractContextBaseLookupSub::BuildInputCoverage(TOpenTypeCoverageTable& aCoverage) const
{
    // One entry for each possible 16-bit glyph id. It keeps a glyph that starts several rules from
    // being added more than once.
    std::vector<bool> seen(65536, false);
    auto add = [&](const TGlyphClass& aClass) {
        for (const TGlyphContainer* g : aClass.Glyphs()) {
            const int32_t id = g->GlyphIndex();
            if (id < 0 || id > 0xFFFF || seen[static_cast<size_t>(id)]) continue;
            seen[static_cast<size_t>(id)] = true;
            aCoverage.Add(static_cast<uint16_t>(id));
        }
    };
    const TGlyphClass* class0 = FeatureSet()->GlyphClasses().Class0();
    bool class0First = false;
    for (const TContextRule* rule : *fRules) {
        if (rule->IsEmpty()) continue;
        // Only the first input class matters here, since the Coverage lists the glyphs at which
        // matching may begin.
        add(*rule->Input().First());
        class0First = class0First || rule->Input().First() == class0;
    }
    if (!fInputExcl->IsEmpty()) add(*fInputExcl->First());
    // A rule that starts with class 0 starts at any glyph no input class holds: without
    // those glyphs in the Coverage no shaper would ever try it.
    if (class0First) {
        // Kept apart from seen: a glyph in a later input class is not in the Coverage yet, but it
        // is not class 0 either. In a font of 6 glyphs with input classes holding 1 and 4, the
        // loop below adds 0, 2, 3 and 5.
        std::vector<bool> classed(65536, false);
        auto mark = [&](const TGlyphClassReferenceList& aList) {
            for (const TGlyphClass* c : aList)
                for (const TGlyphContainer* g : c->Glyphs())
                    if (g->GlyphIndex() >= 0 && g->GlyphIndex() <= 0xFFFF) classed[static_cast<size_t>(g->GlyphIndex())] = true;
        };
        for (const TContextRule* rule : *fRules) mark(rule->Input());
        mark(*fInputExcl);
        // The limit keeps ids inside both tables and inside 16 bits.
        const int32_t glyphCount = std::min(FeatureSet()->FontContainer()->GlyphCount(), 65536);
        for (int32_t id = 0; id < glyphCount; ++id)
            if (!classed[static_cast<size_t>(id)] && !seen[static_cast<size_t>(id)]) {
                seen[static_cast<size_t>(id)] = true;
                aCoverage.Add(static_cast<uint16_t>(id));
            }
    }
    // OpenType wants Coverage glyphs in ascending order, and the glyphs were added rule by rule.
    aCoverage.SortByGlyphIndex();
}

// Starts at index 1, since class 0 is not stored in a class definition: it is whatever the other
// classes leave over. Meeting it at a later index means the list was built wrongly, which raises
// an error.
void TAbstractContextBaseLookupSub::BuildClassDef(const TGlyphClassReferenceList& aList, TOTClassDef& aClassDef) const
{
    const TGlyphClass* class0 = FeatureSet()->GlyphClasses().Class0();
    for (int32_t i = 1; i < aList.Count(); ++i) {
        const TGlyphClass* c = aList.Items(i);
        if (c == class0) RaiseError(QStringLiteral("What now?"));
        aClassDef.AddFromGlyphClass(*c);
    }
}

void TAbstractContextBaseLookupSub::WriteSubstTables(TStream& aStream, const TContextRule& aRule)
{
    TStreamByteWriter w(aStream);
    const TContextSubstTableList& records = aRule.SubstTables();
    w.U16(records.Count(), "seqLookupCount");
    for (const TContextSubstTable* record : records) {
        w.U16(record->Sequence(), "sequenceIndex");
        // A record linked to a lookup writes that lookup's Id234; one without a link writes the
        // index it holds itself.
        w.U16(record->Table() ? record->Table()->Id234() : record->Index(), "lookupListIndex");
    }
}

// --- TAbstractContextBaseLookup --------------------------------------------------------

TAbstractContextBaseLookupSub* TAbstractContextBaseLookup::ContextSubTable(int32_t aIndex) const
{
    // The cast is unchecked, so each subtable of such a lookup has to derive from
    // TAbstractContextBaseLookupSub.
    return static_cast<TAbstractContextBaseLookupSub*>(SubTables().Items(aIndex));
}

bool TAbstractContextBaseLookup::IsReferencingTables() const
{
    for (int32_t i = 0; i < SubTables().Count(); ++i)
        if (ContextSubTable(i)->Rules().HasSubstTables()) return true;
    return false;
}

void TAbstractContextBaseLookup::SaveToUndoStream(TStream& aStream) const
{
    SaveFilterClassToStream(aStream);
    // Gives each subtable a code from its flags: -1 for no flags, 1 when it is marked for
    // deletion, 0 for any other change. Deletion is tested before the rest because a subtable that
    // loses all its rules carries ccfChanged too.
    SaveSubTableUndoEntries(aStream, [this](int32_t i) {
        const TContextFlags flags = ContextSubTable(i)->Flags();
        return flags.Empty() ? -1 : (flags.Contains(ccfDelete) ? 1 : 0);
    });
}

// Reads in the order SaveToUndoStream writes, the filter class before the subtable entries.
void TAbstractContextBaseLookup::LoadFromUndoStream(TStream& aStream)
{
    LoadFilterClassFromStream(aStream);
    LoadSubTableUndoEntries(aStream);
}

void TAbstractContextBaseLookup::DeleteMarkedGlyphs()
{
    TAbstractFeatureSetLookup::DeleteMarkedGlyphs();
    // Goes by the flags from CalculateDeletionFlags, and from the end so that indexes stay right.
    for (int32_t i = SubTables().Count() - 1; i >= 0; --i)
        if (ContextSubTable(i)->Flags().Contains(ccfDelete)) SubTables().Delete(i);
}

// Drops the rules' links to aLookup and then each subtable left without rules. A subtable that had
// none before the call goes as well.
void TAbstractContextBaseLookup::RemoveLookup(TAbstractFeatureSetLookup* aLookup)
{
    for (int32_t i = SubTables().Count() - 1; i >= 0; --i) {
        TAbstractContextBaseLookupSub* sub = ContextSubTable(i);
        sub->Rules().RemoveLookup(aLookup);
        if (sub->Rules().IsEmpty()) SubTables().Delete(i);
    }
}

void TAbstractContextBaseLookup::Optimize()
{
    for (int32_t i = 0; i < SubTables().Count(); ++i) ContextSubTable(i)->Rules().Optimize();
}

void TAbstractContextBaseLookup::CreatePrettySubTableNames(bool aForce)
{
    TAbstractFeatureSetLookup::CreatePrettySubTableNames(aForce);
    for (int32_t i = 0; i < SubTables().Count(); ++i) ContextSubTable(i)->CreatePrettyRuleNames(aForce);
}

// Walks the lookups reached through substitution records, nested ones included. With aDepth 3 it
// takes the lookups named by these rules and the ones those name; with 1 it takes nothing. The
// depth also ends the walk when lookups refer to each other in a circle.
void TAbstractContextBaseLookup::GetUsedLookups(TLookupList& aLookups, int32_t aDepth)
{
    const int32_t depth = aDepth - 1;
    if (depth <= 0) return;
    for (int32_t i = 0; i < SubTables().Count(); ++i)
        for (const TContextRule* rule : ContextSubTable(i)->Rules())
            for (const TContextSubstTable* record : rule->SubstTables()) {
                TAbstractFeatureSetLookup* lookup = record->Table();
                // Records that hold only an index have no lookup to follow.
                if (!lookup) continue;
                // Done before the recursion, so lookups nested in this one are moved to the front
                // after it.
                aLookups.MoveToFront(lookup);
                lookup->GetUsedLookups(aLookups, depth);
            }
}


// Adds a node for each rule that uses the glyph or the class in any of its three sequences. Both
// tests are made separately, so a rule found by glyph and by class gets two nodes.
void TAbstractContextBaseLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph,
                                                  TGlyphClass* aGlyphClass)
{
    for (int32_t i = 0; i < fRules->Count(); ++i) {
        TContextRule* rule = fRules->Items(i);
        const TGlyphClassReferenceList* sequences[] = {&rule->BackTrack(), &rule->Input(), &rule->LookAhead()};
        bool byGlyph = false, byClass = false;
        for (const TGlyphClassReferenceList* s : sequences) {
            byGlyph = byGlyph || (aGlyph && s->ContainsGlyph(aGlyph));
            byClass = byClass || (aGlyphClass && s->Contains(aGlyphClass));
        }
        if (byGlyph) aGroup.AddNode<TOTLFExplorerContextRule>()->fContextRule = rule;
        if (byClass) aGroup.AddNode<TOTLFExplorerContextRule>()->fContextRule = rule;
    }
}

} // namespace vellumite
