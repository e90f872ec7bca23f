/*
 * Turns a reverse chaining subtable into one context rule plus separate single substitution
 * lookups when a font is read, and folds those lookups back into one glyph list when a font is
 * written. While shaping, a position is accepted only if the glyph is covered by one of the rule's
 * single substitutions and its neighbours fit the backtrack and lookahead classes; the
 * substitution itself is then left to the rule's records. For a font write, PrepareForExport must
 * run before SaveToFontStream, because the writer takes its glyph pairs from the list gathered
 * there and not from the records. Glyph deletion likewise relies on flags computed beforehand by
 * CalculateDeletionFlags, which the undo and delete steps then read.
 */
#include "lookups/gsub_reverse_chaining.h"

#include "font/font_container.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/shaping_segment.h"
#include "lookups/explorer_lookup_nodes.h"
#include "lookups/gsub_single.h"
#include "lookups/subtable_heads.h"
#include "lookups/table_optimizer.h"
#include "platform/format.h"

namespace vellumite {

namespace {

const TNamedShortReadReport kReverseShortRead("Reverse chaining substitution subtable");

// The feature set's class of a context coverage: the single class of one glyph, else a
// class of its glyphs adopted by content ("CG_..." when new).
TGlyphClass* ContextClass(TOpenTypeFeatureSet& aSet, const TOpenTypeCoverageTable& aCoverage)
{
    // A coverage of one glyph takes that glyph's single class and makes nothing new. Otherwise a
    // class is built from the glyphs and offered to the set, which hands back in result the class
    // to use.
    TGlyphClassList& classes = aSet.GlyphClasses();
    if (aCoverage.Count() == 1) return classes.ForceByGlyphId(aCoverage[0]);
    auto created = std::make_unique<TGlyphClass>(&aSet, gcsFont);
    created->AddGlyphByIDs(aCoverage);
    TGlyphClass* added = created.get();
    TGlyphClass* result = nullptr;
    // The raw pointer is kept because created gives up ownership in the call. Only when the set
    // took the new class itself does it need a name; a class that was already there keeps the one
    // it has.
    if (classes.ForceByClass(std::move(created), result) && result == added) classes.CreateUniqueContextClassName(*result);
    return result;
}

// A Coverage of the class's glyphs, ascending.
TOpenTypeCoverageTable CoverageOf(const TGlyphClass& aClass)
{
    // Class glyphs may stand in any order, while a Coverage table must list glyph ids in ascending
    // order without repeats, hence the unique add and the sort.
    TOpenTypeCoverageTable coverage;
    for (const TGlyphContainer* g : aClass.Glyphs()) coverage.AddUnique(static_cast<uint16_t>(g->GlyphIndex()));
    coverage.SortByGlyphIndex();
    return coverage;
}

} // namespace

// The rule is created here and not replaced by any method of the class, only emptied or refilled,
// so the methods use fRule without a null check.
TGSUBRevChainingContextLookupSub::TGSUBRevChainingContextLookupSub(TOpenTypeFeatureSet* aFeatureSet,
                                                                   TAbstractFeatureSetLookup* aParent)
    : TAbstractGSUBLookupSub(aFeatureSet, aParent), fRule(std::make_unique<TContextRule>(aFeatureSet))
{
}

TGSUBRevChainingContextLookupSub::~TGSUBRevChainingContextLookupSub() = default;

bool TGSUBRevChainingContextLookupSub::GetEmpty() const
{
    if (fPreparedForExport) return fRule->BackTrack().IsEmpty() && fRule->LookAhead().IsEmpty();
    return fRule->SubstTables().IsEmpty();
}

void TGSUBRevChainingContextLookupSub::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractGSUBLookupSub::LoadFromProjectStreamZX13(aStream);
    fRule->Clear();
    // The integer says whether a rule record follows. With any value other than 1 nothing more is
    // read and the rule stays as emptied above.
    if (TStreamHelper(aStream).ReadInteger() == 1) fRule->LoadFromProjectStreamZX13(aStream);
}

void TGSUBRevChainingContextLookupSub::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractGSUBLookupSub::SaveToProjectStreamZX14(aStream);
    TStreamHelper(aStream).WriteInteger(1);
    fRule->SaveToProjectStreamZX14(aStream);
}

void TGSUBRevChainingContextLookupSub::Clear()
{
    TAbstractGSUBLookupSub::Clear();
    fRule->Clear();
}

void TGSUBRevChainingContextLookupSub::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TAbstractGSUBLookupSub::AssignZX14(aSource);
    const auto* source = dynamic_cast<const TGSUBRevChainingContextLookupSub*>(&aSource);
    if (!source) RaiseError(QStringLiteral("Cannot assign \"%s\" to a reverse chaining subtable"), {aSource.Name()});
    // The content is assigned into this subtable's own rule object, so the two subtables do not
    // share one.
    fRule->AssignZX14(*source->fRule);
}

// Reads the coverage, contexts and substitutes inside the callback, then builds the model from
// them. The substitutes are copied out to a local list because head lives only as long as the
// callback.
void TGSUBRevChainingContextLookupSub::LoadFromFontStream(TOpenTypeFeatureFontStream& aStream)
{
    TOpenTypeFeatureSet& set = *FeatureSet();
    TOpenTypeCoverageTable coverage(&set);
    std::vector<uint16_t> substitutes;
    ReadGSUBSubTable(aStream, kReverseShortRead, "Reverse chaining substitution subtable", [&](TGSUBSubTableBytes& aBytes) {
        TReverseChainSubstHead head;
        ReadRecord(head, aBytes.Cursor());
        if (head.format != 1) RaiseError(QStringLiteral("Unsupported ReverseChainSingleSubstFormat"));
        aBytes.LoadCoverage(static_cast<uint16_t>(head.coverageOffset), coverage);
        // Both context lists keep the order of the file, which for each runs outward from the
        // input glyph. Match walks them in the same order, so they must not be sorted or reversed.
        for (const auto& [context, offsets] : {std::pair{&fRule->BackTrack(), &head.backtrackCoverageOffsets},
                                               std::pair{&fRule->LookAhead(), &head.lookaheadCoverageOffsets}})
            for (const int64_t offset : *offsets) {
                TOpenTypeCoverageTable part(&set);
                aBytes.LoadCoverage(static_cast<uint16_t>(offset), part);
                context->AddReference(ContextClass(set, part));
            }
        // The substitute array is charged to the reading budget as one unit for each glyph.
        aBytes.Spend(static_cast<int64_t>(head.substituteGlyphIDs.size()));
        substitutes.assign(head.substituteGlyphIDs.begin(), head.substituteGlyphIDs.end());
    });
    // Shapers substitute the covered glyphs that have a substitute and leave the others:
    // the two lists are paired as far as both go.
    const int32_t n = std::min(coverage.Count(), static_cast<int32_t>(substitutes.size()));
    TAbstractFeatureSetLookup* single = set.AddTempRevLookup(set.GetLookupClass(11));
    // The unchecked cast needs the lookup class chosen above to make subtables derived from
    // TAbstractGSUBSimpleLookupSub.
    auto* sub = static_cast<TAbstractGSUBSimpleLookupSub*>(single->AddSubTable());
    fRule->SubstTables().Add(single, -1);
    TGlyphClassList& classes = set.GlyphClasses();
    // Pairing is by position: the glyph at coverage index i goes with substitute i. Covered glyphs
    // 10, 11, 12 with substitutes 50, 51 give n = 2 and the items 10 to 50 and 11 to 51, while 12
    // gets no item.
    for (int32_t i = 0; i < n; ++i) {
        auto item = std::make_unique<TGSUBSimpleItem>(&set);
        item->Input().AddReference(classes.ForceByGlyphId(coverage[i]));
        item->Output().AddReference(classes.ForceByGlyphId(substitutes[static_cast<size_t>(i)]));
        sub->Items().Add(std::move(item));
    }
}

// Fills fList from the records and then drops them, so it is meant to run once for an export: a
// second call would clear the list and find no records to fill it from. Setting the flag also
// switches GetEmpty to its other test, as a prepared subtable has no records left to count.
void TGSUBRevChainingContextLookupSub::PrepareForExport()
{
    fPreparedForExport = true;
    fList.Clear();
    for (const TContextSubstTable* record : fRule->SubstTables()) {
        const auto* single = dynamic_cast<const TGSUBSingleLookup*>(record->Table());
        if (!single) continue;  // only single substitutions are gathered
        for (const auto& sub : single->SubTables())
            if (const auto* s = dynamic_cast<const TGSUBSingleLookupSub*>(sub.get())) s->GetFlatList(fList);
    }
    // SaveToFontStream writes coverage and substitutes straight from this order, so the sort must
    // be by input glyph.
    fList.SortByGlyphId();
    fRule->SubstTables().Clear();
}

// Coverage and substitutes are both taken from fList in one order, which keeps substitute i
// belonging to the glyph with coverage index i.
void TGSUBRevChainingContextLookupSub::SaveToFontStream(TOpenTypeFeatureFontStream& aStream, TTableOptimizer* aOptimizer)
{
    TOpenTypeCoverageTable coverage(FeatureSet());
    for (const TFlatListItem& pair : fList) coverage.Add(static_cast<uint16_t>(pair.Left->GlyphIndex()));
    const int64_t start = aStream.Position();
    TReverseChainSubstHead head;
    // The offset arrays get their final sizes before any coverage is queued, because the place of
    // a field depends on the arrays ahead of it. With two backtrack coverages the lookahead count
    // stands at byte 6 + 2 * 2 = 10 and the first lookahead offset at byte 12.
    head.backtrackCoverageOffsets.resize(static_cast<size_t>(fRule->BackTrack().Count()));
    head.lookaheadCoverageOffsets.resize(static_cast<size_t>(fRule->LookAhead().Count()));
    for (const TFlatListItem& pair : fList) head.substituteGlyphIDs.push_back(pair.Right->GlyphIndex());
    // aField must be a reference into head itself: its place in the record gives the stream
    // position handed to the optimizer, counted from start, and it also receives the value to be
    // written there.
    const auto queue = [&](int64_t& aField, const TOpenTypeCoverageTable& aCoverage) {
        aField = aOptimizer->OptStoreCoverage(aStream, start + FieldPosition(head, aField), ofuint16, aCoverage);
    };
    queue(head.coverageOffset, coverage);
    for (const auto& [context, offsets] : {std::pair{&fRule->BackTrack(), &head.backtrackCoverageOffsets},
                                           std::pair{&fRule->LookAhead(), &head.lookaheadCoverageOffsets}})
        for (int32_t i = 0; i < context->Count(); ++i)
            queue((*offsets)[static_cast<size_t>(i)], CoverageOf(*context->Items(i)));
    // The record goes out last, since the calls above have only now filled its offset fields.
    TStreamByteWriter w(aStream);
    WriteRecord(head, w);
}

void TGSUBRevChainingContextLookupSub::RemoveClass(TGlyphClass* aClass)
{
    // The whole rule goes, not just the one position: a context with a position taken out would
    // match in places where the rule did not apply before.
    if (fRule->BackTrack().Contains(aClass) || fRule->LookAhead().Contains(aClass)) fRule->Clear();
}

bool TGSUBRevChainingContextLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex,
                                                  int32_t aAlternateIndex)
{
    TShapingObserver* observer = aScriptSegment.Observer();
    if (!observer) return Match(aScriptSegment, aIndex, aAlternateIndex);
    // Begin and end are reported around each attempt, matched or not, so that whatever Match
    // stores in between belongs to this rule.
    observer->StoreBeginContextRuleRev(*fRule);
    const bool matched = Match(aScriptSegment, aIndex, aAlternateIndex);
    observer->StoreEndContextRule();
    return matched;
}

// Tests input and context first and touches the segment's sequence and depth only once both hold.
// The result tells whether the rule matched, not whether a glyph was changed.
bool TGSUBRevChainingContextLookupSub::Match(TCustomScriptSegment& aScriptSegment, int32_t aIndex,
                                             int32_t aAlternateIndex)
{
    const TAbstractFeatureSetLookup* lookup = Parent();
    const uint16_t flags = lookup ? lookup->Flags() : 0;
    const TGlyphClass* filter = lookup ? lookup->FilterClass() : nullptr;
    const TGlyphClassReferenceList& backTrack = fRule->BackTrack();
    const TGlyphClassReferenceList& lookAhead = fRule->LookAhead();
    // Cheap rejections before any walk. The count test ignores skipped glyphs: in a segment of 10
    // glyphs with a lookahead of 2, index 7 passes (7 + 1 + 2 = 10) and index 8 fails (11).
    // Skipped glyphs can still make the walk run out, which the tests for a negative position
    // below catch.
    if (aScriptSegment.AtBreakPoint() || aScriptSegment.IgnoreGlyph(aIndex, flags, filter) ||
        aIndex < backTrack.Count() || aIndex + 1 + lookAhead.Count() > aScriptSegment.GlyphCount() ||
        (aScriptSegment.GetOperateRangeActive() && aScriptSegment.OperateRangeLength() < 1) ||
        fRule->SubstTables().IsEmpty())
        return false;
    const TGlyphContainer* glyph = aScriptSegment.GetGlyph(aIndex);
    // Set when a single substitution named by the rule covers the glyph. Those lookups stand for
    // the subtable's own coverage, which the model does not keep.
    bool input = false;
    for (const TContextSubstTable* record : fRule->SubstTables()) {
        const auto* single = dynamic_cast<const TGSUBSingleLookup*>(record->Table());
        if (!single) {
            // A record naming another kind of lookup, or none, cannot supply the input. It is
            // reported only when a trace is taken, and the remaining records are still tried.
            if (TShapingObserver* observer = aScriptSegment.Observer())
                observer->StoreError(Format(
                    QStringLiteral("Invalid substitution table %s as only single substitution tables are supported here"),
                    {record->Table() ? record->Table()->Name() : QString()}));
            continue;
        }
        for (const auto& sub : single->SubTables())
            if (const auto* s = dynamic_cast<const TGSUBSingleLookupSub*>(sub.get()); s && s->IncludesGlyph(glyph))
                input = true;
    }
    // Backtrack and lookahead: a glyph outside its class fails the rule but the walk goes
    // on; running off the segment ends it.
    // The glyph names of the match are gathered for the trace only.
    TShapingObserver* const observer = aScriptSegment.Observer();
    QString backText, aheadText;
    bool context = true;
    // Each walk starts at the input glyph and goes outward, passing over glyphs ignored under the
    // lookup's flags and filter class. The lookahead walk therefore has to set the position back
    // to aIndex first.
    int32_t at = aIndex;
    for (const TGlyphClass* c : backTrack) {
        at = aScriptSegment.GetPrevCompGlyph(at, flags, filter);
        if (at < 0) return false;
        if (c->Glyphs().IndexOf(aScriptSegment.GetGlyph(at)) < 0) context = false;
        if (observer) backText += " " + aScriptSegment.GetGlyph(at)->Name();
    }
    at = aIndex;
    for (const TGlyphClass* c : lookAhead) {
        at = aScriptSegment.GetNextCompGlyph(at, flags, filter);
        if (at < 0) return false;
        if (c->Glyphs().IndexOf(aScriptSegment.GetGlyph(at)) < 0) context = false;
        if (observer) aheadText += " " + aScriptSegment.GetGlyph(at)->Name();
    }
    if (!input || !context) return false;
    // The matched sequence is the input glyph alone, so the records below address it as sequence
    // position 0.
    aScriptSegment.ResetSequence();
    aScriptSegment.InSequence(aIndex);
    // The depth counts nested context rules. At the limit the records are not run, yet the rule
    // still reports a match; the depth is lowered again either way.
    aScriptSegment.SetDepth(aScriptSegment.Depth() + 1);
    if (aScriptSegment.Depth() < kMaxContextDepth) {
        if (observer) {
            QString text;
            if (!backText.isEmpty()) text += " BackTrack:" + backText;
            text += " Input: " + glyph->Name();
            if (!aheadText.isEmpty()) text += " LookAhead:" + aheadText;
            observer->StoreRuleMatch(Format(QStringLiteral("Match index %d :%s"), {aIndex, text}));
        }
        // The first record that applies ends the loop, so one match substitutes the glyph at most
        // once.
        for (TContextSubstTable* record : fRule->SubstTables()) {
            record->SetSequence(0);
            if (record->ApplyToRun(aScriptSegment, aIndex, 1, aAlternateIndex)) break;
        }
    }
    aScriptSegment.SetDepth(aScriptSegment.Depth() - 1);
    return true;
}

void TGSUBRevChainingContextLookupSub::CalculateDeletionFlags()
{
    // The rule works out its flags first; only the delete flag is then copied to fFlags, where the
    // owning lookup looks for it.
    fRule->CalculateDeletionFlags();
    fFlags.Clear();
    if (fRule->Flags().Contains(ccfDelete)) fFlags.Include(ccfDelete);
}

void TGSUBRevChainingContextLookupSub::DeleteMarkedGlyphs()
{
    TAbstractGSUBLookupSub::DeleteMarkedGlyphs();
    // CalculateDeletionFlags must have run before, as the rule's flag decides here. The lookup
    // afterwards deletes the subtable by its own copy of the flag.
    if (fRule->Flags().Contains(ccfDelete)) fRule->Clear();
}

void TGSUBRevChainingContextLookupSub::ReferenceClasses(bool aIncludeSingle)
{
    TAbstractGSUBLookupSub::ReferenceClasses(aIncludeSingle);
    fRule->ReferenceClasses(aIncludeSingle);
}

void TGSUBRevChainingContextLookupSub::ReferenceLookups(bool aIncludeRev)
{
    if (aIncludeRev) fRule->ReferenceLookups(true);
}

void TGSUBRevChainingContextLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph,
                                                     TGlyphClass* aGlyphClass)
{
    bool show = false;
    if (aGlyph) {
        show = fRule->BackTrack().ContainsGlyph(aGlyph) || fRule->LookAhead().ContainsGlyph(aGlyph);
        for (int32_t i = 0; i < fRule->SubstTables().Count() && !show; ++i) {
            const auto* lookup = dynamic_cast<const TGSUBSingleLookup*>(fRule->SubstTables().Items(i)->Table());
            if (!lookup) continue;
            for (const auto& sub : lookup->SubTables()) {
                const auto* single = dynamic_cast<const TGSUBSingleLookupSub*>(sub.get());
                if (single && single->IncludesGlyph(aGlyph)) show = true;
            }
        }
    }
    // A given class replaces the answer found for the glyph, even when that answer was true.
    if (aGlyphClass) show = fRule->BackTrack().Contains(aGlyphClass) || fRule->LookAhead().Contains(aGlyphClass);
    // The node only points at the rule, which stays owned by this subtable, so the node must not
    // be used after the subtable is gone.
    if (show) aGroup.AddNode<TOTLFExplorerContextRule>()->fContextRule = fRule.get();
}

void TGSUBRevChainingContextLookupSub::ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew)
{
    TAbstractGSUBLookupSub::ReplaceLookup(aOld, aNew);
    fRule->ReplaceLookup(aOld, aNew);
}

void TGSUBRevChainingContextLookupSub::ResolveReferences(const TLookupList* aLookupList)
{
    TAbstractGSUBLookupSub::ResolveReferences(aLookupList);
    fRule->ResolveLookupReferences(aLookupList);
}

// --- TGSUBRevChainingContextLookup ---

TGSUBRevChainingContextLookupSub& TGSUBRevChainingContextLookup::RevSubTable(int32_t aIndex) const
{
    // The cast is unchecked: it holds because GetSubTableClass names this subtable type. The index
    // must be in range.
    return static_cast<TGSUBRevChainingContextLookupSub&>(*SubTables().Items(aIndex));
}

void TGSUBRevChainingContextLookup::SaveToUndoStream(TStream& aStream) const
{
    SaveFilterClassToStream(aStream);
    // Relies on the subtables' delete flags, so CalculateDeletionFlags has to come before saving.
    // The callback gives 1 for a subtable that will go and -1 for one that stays.
    SaveSubTableUndoEntries(aStream, [this](int32_t i) { return RevSubTable(i).Flags().Contains(ccfDelete) ? 1 : -1; });
}

void TGSUBRevChainingContextLookup::LoadFromUndoStream(TStream& aStream)
{
    // The filter class part is read first because SaveToUndoStream writes it ahead of the subtable
    // entries.
    LoadFilterClassFromStream(aStream);
    LoadSubTableUndoEntries(aStream);
}

void TGSUBRevChainingContextLookup::DeleteMarkedGlyphs()
{
    TAbstractGSUBLookup::DeleteMarkedGlyphs();
    // Runs from the end so that a deletion does not shift the subtables still to be visited:
    // deleting index 2 moves only those from 3 on, which are already done.
    for (int32_t i = SubTables().Count() - 1; i >= 0; --i)
        if (RevSubTable(i).Flags().Contains(ccfDelete)) SubTables().Delete(i);
}

void TGSUBRevChainingContextLookup::RemoveLookup(TAbstractFeatureSetLookup* aLookup)
{
    // One record naming aLookup is enough to delete the subtable, together with its context and
    // its other records. The backward walk keeps the remaining indexes valid.
    for (int32_t i = SubTables().Count() - 1; i >= 0; --i)
        if (RevSubTable(i).Rule().SubstTables().RefersTo(aLookup)) SubTables().Delete(i);
}

void TGSUBRevChainingContextLookup::SaveToInternalStream()
{
    // Has to run before the subtables are written, since it fills the lists that SaveToFontStream
    // reads.
    for (int32_t i = 0; i < SubTables().Count(); ++i) RevSubTable(i).PrepareForExport();
}

} // namespace vellumite
