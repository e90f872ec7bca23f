// Writing contextual subtables in the chained form (GSUB 6, GPOS 8), formats 1 to 3,
// with the rule-set tables queued on the table optimizer.

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>
#include <vector>

#include "fontdata/byte_writer.h"
#include "fontdata/table_read_context.h"
#include "layout/class_definitions.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "lookups/context_base.h"
#include "lookups/coverage_table.h"
#include "lookups/table_optimizer.h"

namespace vellumite {

namespace {

// A (chained) sequence rule set or class sequence rule set: its rules are the children.
class TTableOptimizerRuleSet : public TTableOptimizerRefs {
public:
    const char* ClassName() const override { return "TTableOptimizerRuleSet"; }
};

using TClassNumber = std::function<int32_t(const TGlyphClass*, int32_t aSequenceKind)>;

// One ChainedSequenceRule / ChainedClassSequenceRule: every class as the number aNumber
// gives it (0 backtrack, 1 input, 2 lookahead).
QByteArray RuleBytes(const TContextRule& aRule, const TClassNumber& aNumber)
{
    QByteArray bytes;
    TByteArrayWriter w(bytes);
    w.U16(aRule.BackTrack().Count(), "backtrackGlyphCount");
    for (const TGlyphClass* c : aRule.BackTrack()) w.U16(aNumber(c, 0), "backtrackSequence");
    w.U16(aRule.Input().Count(), "inputGlyphCount");
    for (int32_t i = 1; i < aRule.Input().Count(); ++i) w.U16(aNumber(aRule.Input().Items(i), 1), "inputSequence");
    w.U16(aRule.LookAhead().Count(), "lookaheadGlyphCount");
    for (const TGlyphClass* c : aRule.LookAhead()) w.U16(aNumber(c, 2), "lookaheadSequence");
    w.U16(aRule.SubstTables().Count(), "seqLookupCount");
    for (const TContextSubstTable* record : aRule.SubstTables()) {
        w.U16(record->Sequence(), "sequenceIndex");
        w.U16(record->Table() ? record->Table()->Id234() : record->Index(), "lookupListIndex");
    }
    return bytes;
}

// Queues a rule set of aRules; an equal rule set queued before is shared.
uint32_t OptStoreRuleSet(TTableOptimizer& aOptimizer, TStream& aStream, int64_t aPosition, TOffsetFormat aOffsetFormat,
                         const TRuleList& aRules, const TClassNumber& aNumber)
{
    auto* node = static_cast<TTableOptimizerRuleSet*>(
        aOptimizer.Queue(aStream, aPosition, aOffsetFormat, std::make_unique<TTableOptimizerRuleSet>()));
    for (const TContextRule* rule : aRules) {
        auto child = std::make_unique<TTableOptimizerBase>();
        child->fStream = RuleBytes(*rule, aNumber);
        node->fBaseRefs.push_back(aOptimizer.QueueChild(std::move(child), ofuint16));
    }
    if (TTableOptimizerRecursive* same = aOptimizer.FindSame(*node)) {
        for (TTableOptimizerBase* child : node->fBaseRefs) aOptimizer.Remove(child);
        node->fBaseRefs.clear();
        node->SetUse(same);
    }
    return TTableOptimizer::Placeholder(aOffsetFormat);
}

// The Coverage of a class's glyphs, each once, ascending.
void BuildCoverageTable(const TGlyphClass& aClass, TOpenTypeCoverageTable& aCoverage)
{
    std::vector<uint16_t> ids;
    ids.reserve(static_cast<size_t>(aClass.Count()));
    for (const TGlyphContainer* g : aClass.Glyphs()) ids.push_back(static_cast<uint16_t>(g->GlyphIndex()));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const uint16_t id : ids) aCoverage.Add(id);
}

// What the reader spends on a rule of a rule set: an operation for the rule, one for each
// glyph or class after the first input one, one for each lookup record.
int64_t ReadingWork(const TContextRule& aRule)
{
    return 1 + aRule.BackTrack().Count() + std::max(aRule.Input().Count() - 1, 0) + aRule.LookAhead().Count() +
           aRule.SubstTables().Count();
}

// What the reader allows per byte of a table: a subtable that asks no more than that of
// its own bytes leaves its table readable whatever other subtables it stands beside.
constexpr int64_t kReaderPerByte = TTableReadContext::kWorkPerByte;

bool EverySequenceClassIsOneGlyph(const TContextRuleList& aRules)
{
    for (const TContextRule* rule : aRules)
        for (const TGlyphClassReferenceList* list : {&rule->BackTrack(), &rule->Input(), &rule->LookAhead()})
            for (const TGlyphClass* c : *list)
                if (c->Count() != 1) return false;
    return true;
}

} // namespace

int32_t TAbstractContextBaseLookupSub::OutputFormat() const
{
    if (fRules->UsesClass0()) return 2;
    const bool single = EverySequenceClassIsOneGlyph(*fRules);
    if (single && fRules->Count() == 1) {
        const TContextRule* rule = fRules->First();
        if (rule->BackTrack().Count() + rule->Input().Count() + rule->LookAhead().Count() <= 3) return 3;
    }
    if (single) return 1;
    if (fRules->Count() == 1) return 3;
    return 2;
}

void TAbstractContextBaseLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    TAbstractFeatureSetLookupSub::SaveToFontStream(aStream, aOptimizer);
    if (!aOptimizer) RaiseError(QStringLiteral("A context subtable is written through a table optimizer"));
    switch (OutputFormat()) {
    case 1: SaveFormat1(aStream, *aOptimizer); break;
    case 2: SaveFormat2(aStream, *aOptimizer); break;
    default: SaveFormat3(aStream, *aOptimizer); break;
    }
}

void TAbstractContextBaseLookupSub::WriteRuleSetHead(TStream& aStream, TTableOptimizer& aOptimizer, uint16_t aFormat,
                                                     TClassTree& aTree)
{
    fRules->SortByClass();
    TStreamByteWriter(aStream).U16(aFormat);
    TOpenTypeCoverageTable coverage(FeatureSet());
    BuildInputCoverage(coverage);
    aOptimizer.OptStoreInstantCoverage(aStream, coverage);
    fRules->GetClassTree(aTree);
}

void TAbstractContextBaseLookupSub::SaveFormat1(TStream& aStream, TTableOptimizer& aOptimizer)
{
    TClassTree tree;
    WriteRuleSetHead(aStream, aOptimizer, 1, tree);
    TStreamByteWriter w(aStream);
    w.U16(tree.Count(), "chainedSeqRuleSetCount");
    const TClassNumber glyphOf = [](const TGlyphClass* aClass, int32_t) { return aClass->PrimaryGlyphIndex(); };
    for (int32_t i = 0; i < tree.Count(); ++i) {
        const int64_t at = aStream.Position();
        w.U16(static_cast<uint16_t>(OptStoreRuleSet(aOptimizer, aStream, at, ofuint16, tree.Items(i).Rules, glyphOf)));
    }
}

void TAbstractContextBaseLookupSub::FillFormat2Classes(TChainedContextFormat2Helper& aClasses) const
{
    TGlyphClass* class0 = FeatureSet()->GlyphClasses().Class0();
    aClasses.BackTrack().AddReference(class0);
    aClasses.Input().AddReference(class0);
    aClasses.Lookahead().AddReference(class0);
    for (const TContextRule* rule : *fRules)
        if (!rule->IsEmpty()) aClasses.Input().AddUnique(rule->Input().First());
    for (const TContextRule* rule : *fRules) {
        for (TGlyphClass* c : rule->BackTrack()) aClasses.BackTrack().AddUnique(c);
        for (TGlyphClass* c : rule->Input()) aClasses.Input().AddUnique(c);
        for (TGlyphClass* c : rule->LookAhead()) aClasses.Lookahead().AddUnique(c);
    }
    for (TGlyphClass* c : *fBackTrackExcl) aClasses.BackTrack().AddUnique(c);
    for (TGlyphClass* c : *fInputExcl) aClasses.Input().AddUnique(c);
    for (TGlyphClass* c : *fLookAheadExcl) aClasses.Lookahead().AddUnique(c);
}

void TAbstractContextBaseLookupSub::SaveFormat2(TStream& aStream, TTableOptimizer& aOptimizer)
{
    TClassTree tree;
    WriteRuleSetHead(aStream, aOptimizer, 2, tree);
    TStreamByteWriter w(aStream);

    TChainedContextFormat2Helper classes;
    FillFormat2Classes(classes);
    TOTClassDef classDef;
    for (const TGlyphClassReferenceList* list : {&classes.BackTrack(), &classes.Input(), &classes.Lookahead()}) {
        classDef.Clear();
        BuildClassDef(*list, classDef);
        aOptimizer.OptStoreInstantClassDefinition(aStream, classDef);
    }

    int32_t setCount = 0;
    for (int32_t k = 0; k < classes.Input().Count(); ++k)
        if (tree.GetRuleList(*classes.Input().Items(k))) setCount = k + 1;
    w.U16(setCount, "chainedClassSeqRuleSetCount");
    const TGlyphClassReferenceList* lists[] = {&classes.BackTrack(), &classes.Input(), &classes.Lookahead()};
    const TClassNumber numberOf = [&lists](const TGlyphClass* aClass, int32_t aKind) {
        return lists[aKind]->FindEqualClass(*aClass);
    };
    for (int32_t k = 0; k < setCount; ++k) {
        const TRuleList* rules = tree.GetRuleList(*classes.Input().Items(k));
        const int64_t at = aStream.Position();
        w.U16(rules ? static_cast<uint16_t>(OptStoreRuleSet(aOptimizer, aStream, at, ofuint16, *rules, numberOf))
                    : uint16_t{0});
    }
}

void TAbstractContextBaseLookupSub::SaveFormat3(TStream& aStream, TTableOptimizer& aOptimizer)
{
    CheckCondition(fRules->Count() == 1, QStringLiteral("Cannot store format 3 with multiple rules!"));
    TStreamByteWriter w(aStream);
    w.U16(uint16_t{3});
    const TContextRule* rule = fRules->First();
    for (const TGlyphClassReferenceList* list : {&rule->BackTrack(), &rule->Input(), &rule->LookAhead()}) {
        w.U16(list->Count(), "glyphCount");
        for (const TGlyphClass* c : *list) {
            TOpenTypeCoverageTable coverage(FeatureSet());
            BuildCoverageTable(*c, coverage);
            aOptimizer.OptStoreInstantCoverage(aStream, coverage);
        }
    }
    WriteSubstTables(aStream, *rule);
}

int32_t TAbstractContextBaseLookupSub::SplitIndex() const
{
    if (fRules->Count() < 2) return -1;
    TGlyphClassReferenceList lists[] = {TGlyphClassReferenceList(FeatureSet()), TGlyphClassReferenceList(FeatureSet()),
                                        TGlyphClassReferenceList(FeatureSet())};
    // Each new class is tested against the classes before it in its list: together
    // that tests every pair.
    auto addOverlaps = [](TGlyphClassReferenceList& aList, TGlyphClass* aClass) {
        const int32_t before = aList.Count();
        if (aList.AddUnique(aClass) < before) return false;
        for (int32_t i = 0; i < before; ++i)
            if (aList.Items(i)->OverlapsWith(*aClass)) return true;
        return false;
    };
    bool overlap = false;
    for (int32_t r = 0; r < fRules->Count(); ++r) {
        const TContextRule* rule = fRules->Items(r);
        for (TGlyphClass* c : rule->BackTrack()) overlap = addOverlaps(lists[0], c) || overlap;
        for (TGlyphClass* c : rule->Input()) overlap = addOverlaps(lists[1], c) || overlap;
        for (TGlyphClass* c : rule->LookAhead()) overlap = addOverlaps(lists[2], c) || overlap;
        if (overlap && r > 0) return r;
    }
    return -1;
}

int32_t TAbstractContextBaseLookupSub::ReadableSplitIndex() const
{
    if (fRules->Count() < 2 || fRules->UsesClass0() || OutputFormat() == 3) return -1;
    fRules->SortByClass();
    // The bytes written at least: a rule set is stored once however many first glyphs or
    // classes name it (a rule's bytes leave out its first input class), with an offset per
    // set and per rule. Classes are numbered in the order they come, as the writer does.
    std::map<const TGlyphClass*, int32_t> numbers[3];
    const TClassNumber numberOf = [&numbers](const TGlyphClass* aClass, int32_t aKind) {
        return numbers[aKind].emplace(aClass, static_cast<int32_t>(numbers[aKind].size())).first->second;
    };
    // The rule sets in the order of their first class: where each starts, its bytes and
    // its rule count, and what reading it costs.
    struct TSet {
        int32_t First = 0;
        QByteArray Bytes;
        int64_t Rules = 0;
        int64_t Work = 0;
    };
    std::vector<TSet> sets;
    for (int32_t r = 0; r < fRules->Count(); ++r) {
        const TContextRule* rule = fRules->Items(r);
        if (sets.empty() || rule->Input().First() != fRules->Items(r - 1)->Input().First()) sets.push_back({r, QByteArray(), 0, 0});
        TSet& set = sets.back();
        set.Work += ReadingWork(*rule);
        if (rule->IsEmpty()) continue;
        set.Bytes += RuleBytes(*rule, numberOf);
        ++set.Rules;
    }
    // Whole sets, in order, as long as the work they ask stays within what the bytes of
    // the part pay for. A set alone always does: its bytes outnumber its work.
    std::unordered_set<QByteArray> distinct;
    int64_t work = 0;
    int64_t bytes = 16;
    for (size_t k = 0; k < sets.size(); ++k) {
        const TSet& set = sets[k];
        const bool stored = distinct.insert(set.Bytes).second;
        work += set.Work;
        bytes += 2 + (stored ? 2 + 2 * set.Rules + set.Bytes.size() : 0);
        if (k > 0 && work > kReaderPerByte * bytes) return set.First;
    }
    return -1;
}

void TAbstractContextBaseLookupSub::MoveRulesTo(TAbstractContextBaseLookupSub& aTarget, int32_t aFirst)
{
    while (fRules->Count() > aFirst) aTarget.fRules->Add(fRules->Extract(aFirst));
}

void TAbstractContextBaseLookupSub::SplitRules()
{
    int32_t at = SplitIndex();
    if (at < 0) at = ReadableSplitIndex();
    if (at < 0 || !Parent()) return;
    TFeatureSetLookupSubList& subTables = Parent()->SubTables();
    const int32_t self = subTables.IndexOf(this);
    if (self < 0) return;
    std::unique_ptr<TAbstractFeatureSetLookupSub> created = Parent()->CreateSubTable();
    auto* target = dynamic_cast<TAbstractContextBaseLookupSub*>(created.get());
    if (!target) return;
    subTables.Insert(self + 1, std::move(created));
    MoveRulesTo(*target, at);
}

void TAbstractContextBaseLookupSub::PrepareForFontSave()
{
    TAbstractFeatureSetLookupSub::PrepareForFontSave();
    if (fRules->UsesClass0()) return;
    fBackTrackExcl->Clear();
    fInputExcl->Clear();
    fLookAheadExcl->Clear();
}

} // namespace vellumite
