/*
 * Matches contextual rules against a segment's glyphs and runs the lookups that their records
 * name. TContextRule::ApplyToRun tests the three class sequences, notes the matched input
 * positions in the segment and passes the input length to each record; the record calls its
 * lookup, which may lead back into a rule one depth further down. Records read from a stream hold
 * only an index and do nothing when applied until ResolveLookupReferences gives them a lookup. The
 * rule list keeps the order in which rules are tried, and sorts and groups rules by their first
 * input class.
 */
#include "lookups/context_rules.h"

#include "fontdata/stream_helper.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_table.h"
#include "layout/lookup_base.h"
#include "layout/lookup_lists.h"
#include "layout/shaping_segment.h"
#include "platform/format.h"

namespace vellumite {

namespace {

// Restores a segment value on every way out of a scope.
template <typename Get, typename Set> class TRestore {
public:
    // The value is read once, here, so the guard must be declared before the code that changes the
    // value. The destructor then writes it back on early returns and exceptions alike.
    TRestore(Get aGet, Set aSet) : fSet(aSet), fSaved(aGet()) {}
    ~TRestore() { fSet(fSaved); }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    Set fSet;
    int32_t fSaved;
};

// "class0" is one shared object of the feature set, which is why the code here recognizes it by
// comparing pointers.
TGlyphClass* Class0Of(const TOpenTypeFeatureSet* aFeatureSet) { return aFeatureSet->GlyphClasses().Class0(); }

bool ListUsesClass(const TGlyphClassReferenceList& aList, const TGlyphClass* aClass)
{
    return aList.Contains(aClass);
}

void ReferenceListClasses(const TGlyphClassReferenceList& aList, bool aIncludeSingle)
{
    for (TGlyphClass* c : aList)
        if (c && (aIncludeSingle || !c->IsSingleClass())) c->Reference();
}

void RemoveNilReferences(TGlyphClassReferenceList& aList)
{
    // Walks from the end so that a deletion does not shift the entries still to be looked at.
    for (int32_t i = aList.Count() - 1; i >= 0; --i)
        if (!aList.Items(i)) aList.Delete(i);
}

bool ListIsMarked(const TGlyphClassReferenceList& aList)
{
    for (const TGlyphClass* c : aList)
        if (c && c->Flags().Contains(kgfMarkedForDeletion)) return true;
    return false;
}

} // namespace

// --- TContextSubstTable --------------------------------------------------------------

void TContextSubstTable::DoAssign(const TAbstractFeatureSetObject& aSource)
{
    // Copies the lookup pointer itself, so the copy can be applied at once if the source was
    // resolved. AssignZX14 is the variant that keeps only the index.
    TAbstractFeatureSetObject::DoAssign(aSource);
    const auto& source = static_cast<const TContextSubstTable&>(aSource);
    fTable = source.fTable;
    fIndex = source.fIndex;
    fSequence = source.fSequence;
}

void TContextSubstTable::LoadFromProjectStreamZX13(TStream& aStream)
{
    Clear();
    TStreamHelper helper(aStream);
    // The lookup cannot be known yet: the stream holds its index, and the pointer stays null until
    // ResolveLookupReferences runs over the finished lookup list.
    fTable = nullptr;
    fIndex = helper.ReadInteger();
    fSequence = helper.ReadInteger();
}

void TContextSubstTable::SaveToProjectStreamZX14(TStream& aStream) const
{
    // The number written is read back as a position in the lookup list, so the lookups' ids must
    // agree with their positions when a project is saved.
    CheckCondition(fTable != nullptr, QStringLiteral("fTable is not assigned, did you forget to resolve references?"));
    TStreamHelper helper(aStream);
    // An unresolved record keeps the index it waits for.
    helper.WriteInteger(fTable ? fTable->Id234() : fIndex);
    helper.WriteInteger(fSequence);
}

void TContextSubstTable::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetObject::AssignZX14(aSource);
    const auto& source = static_cast<const TContextSubstTable&>(aSource);
    fTable = nullptr;
    // Drops the pointer and takes the lookup's current id in its place, or the source's waiting
    // index if the source is itself unresolved. The copy must be resolved before it can be
    // applied.
    fIndex = source.fTable ? source.fTable->Id234() : source.fIndex;
    fSequence = source.fSequence;
}

bool TContextSubstTable::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t, int32_t aOperateRange,
                                    int32_t aAlternateIndex)
{
    if (aScriptSegment.AtBreakPoint() || !fTable) return false;
    // A nested lookup is work of the budget: lookups that call each other (or
    // themselves) stop when it is spent.
    if (!aScriptSegment.SpendWork(1)) return false;
    TRestore restore([&] { return aScriptSegment.OperateRangeLength(); },
                     [&](int32_t aValue) { aScriptSegment.SetOperateRangeLength(aValue); });
    // The nested lookup may use only what is left of the matched input from its own position on.
    // With 3 input glyphs and a record at position 1 the range is 2, so a nested rule that needs 3
    // input glyphs fails. The guard above puts the old range back, also when the position turns
    // out to be invalid.
    aScriptSegment.SetOperateRangeLength(aOperateRange - fSequence);
    // fSequence counts the input glyphs noted by the rule's match, not places in the segment, so
    // skipped glyphs in between do not count. A negative result means that the sequence has no
    // such position; the record then does nothing and the rule goes on with its next one.
    const int32_t target = aScriptSegment.SequenceIndex(fSequence);
    TShapingObserver* observer = aScriptSegment.Observer();
    if (target < 0) {
        if (observer) {
            observer->StoreLookupDone();
            observer->StoreError(
                Format(QStringLiteral("%s - Sequence index out of bounds %d"), {fTable->DisplayName(), fSequence}));
        }
        return false;
    }
    if (observer) observer->StoreLookup(*fTable, fSequence);
    return fTable->ApplyToRun1255(aScriptSegment, target, aAlternateIndex);
}

void TContextSubstTable::ReferenceLookups(bool aIncludeRev)
{
    if (!fTable) return;
    fTable->Reference();
    // The lookup is counted before the test, so lookups that call each other end the recursion
    // once the count reaches kMaxContextDepth.
    if (fTable->RefCount() < kMaxContextDepth) fTable->ReferenceLookups(aIncludeRev);
}

// --- TContextSubstTableList ------------------------------------------------------------

TContextSubstTable* TContextSubstTableList::Add(TAbstractFeatureSetLookup* aTable, int32_t aSequence)
{
    auto record = std::make_unique<TContextSubstTable>(FeatureSet());
    record->SetTable(aTable);
    record->SetIndex(aTable ? aTable->Id234() : 0);
    record->SetSequence(aSequence);
    TContextSubstTable* result = record.get();
    Add(std::move(record));
    return result;
}

TContextSubstTable* TContextSubstTableList::AddIndex(int32_t aIndex, int32_t aSequence)
{
    // Leaves the record without a lookup, as needed while a table is read and the lookup it names
    // may not exist yet.
    auto record = std::make_unique<TContextSubstTable>(FeatureSet());
    record->SetIndex(aIndex);
    record->SetSequence(aSequence);
    TContextSubstTable* result = record.get();
    Add(std::move(record));
    return result;
}

void TContextSubstTableList::Assign(const TContextSubstTableList& aSource)
{
    // Appends to what the list already holds; a caller that wants an exact copy must start with an
    // empty list.
    for (const TContextSubstTable* source : aSource) {
        auto record = std::make_unique<TContextSubstTable>(FeatureSet());
        record->DoAssign(*source);
        Add(std::move(record));
    }
}

void TContextSubstTableList::AssignZX14(const TContextSubstTableList& aSource)
{
    for (const TContextSubstTable* source : aSource) {
        auto record = std::make_unique<TContextSubstTable>(FeatureSet());
        record->AssignZX14(*source);
        Add(std::move(record));
    }
}

void TContextSubstTableList::ReferenceLookups(bool aIncludeRev)
{
    for (TContextSubstTable* record : *this) record->ReferenceLookups(aIncludeRev);
}

void TContextSubstTableList::RemoveByTable(const TAbstractFeatureSetLookup* aTable)
{
    // Takes out one record only, the last that calls aTable; earlier records with the same lookup
    // stay.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        if (Items(i)->Table() != aTable) continue;
        Delete(i);
        return;
    }
}

void TContextSubstTableList::ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew)
{
    for (TContextSubstTable* record : *this)
        if (record->Table() == aOld) record->SetTable(aNew);
}

void TContextSubstTableList::ResolveLookupReferences(const TLookupList* aLookupList)
{
    // Without a list the indexes count in the feature set's own lookups. Records that already have
    // a lookup are left as they are, so a second call changes only those still waiting.
    const TFeatureSetLookupList& own = FeatureSet()->Lookups();
    const int32_t count = aLookupList ? aLookupList->Count() : own.Count();
    // Backwards, since records are deleted on the way.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        TContextSubstTable* record = Items(i);
        if (record->Table()) continue;
        const int32_t index = record->Index();
        // With 5 lookups the indexes 0 to 4 are valid. A record outside them is dropped, but its
        // rule stays, and with backtrack or lookahead classes it can still match.
        if (index < 0 || index >= count) {
            LogWarning(QStringLiteral("ChainingContext Lookup Index out of bounds"));
            Delete(i);
            continue;
        }
        TAbstractFeatureSetLookup* lookup = aLookupList ? aLookupList->Items(index) : own.Items(index);
        // An entry without a lookup (one that failed to load) cannot be applied, saved
        // or written: the record goes too.
        if (!lookup) {
            Delete(i);
            continue;
        }
        record->SetTable(lookup);
    }
}

bool TContextSubstTableList::RefersTo(const TAbstractFeatureSetLookup* aLookup) const
{
    for (const TContextSubstTable* record : *this)
        if (record->Table() == aLookup) return true;
    return false;
}

bool TContextSubstTableList::Matches(const TContextSubstTableList& aList) const
{
    if (Count() != aList.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i) {
        // Order counts, because records are applied in order. The lookups are compared as
        // pointers, not as indexes, so both lists should be resolved first.
        const TContextSubstTable* a = Items(i);
        const TContextSubstTable* b = aList.Items(i);
        if (a->Table() != b->Table() || a->Sequence() != b->Sequence()) return false;
    }
    return true;
}

int32_t TContextSubstTableList::MaxSequence() const
{
    // An empty list gives -1, which keeps it apart from a list whose highest position is 0.
    int32_t result = -1;
    for (const TContextSubstTable* record : *this) result = std::max(result, record->Sequence());
    return result;
}

void TContextSubstTableList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(8);
    for (int32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<TContextSubstTable>(FeatureSet());
        record->LoadFromProjectStreamZX13(aStream);
        // The record joins the list only after it has been read, so an exception while reading
        // leaves no half-filled record behind.
        Add(std::move(record));
    }
}

// --- TContextRule ----------------------------------------------------------------------

TContextRule::TContextRule(TOpenTypeFeatureSet* aFeatureSet)
    : TAbstractFeatureSetObject(aFeatureSet),
      fBackTrack(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fInput(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fLookAhead(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fSubstTables(std::make_unique<TContextSubstTableList>(aFeatureSet))
{
}

TContextRule::~TContextRule() = default;

bool TContextRule::UsesClass0() const
{
    const TGlyphClass* class0 = Class0Of(FeatureSet());
    return fBackTrack->Contains(class0) || fInput->Contains(class0) || fLookAhead->Contains(class0);
}

int32_t TContextRule::GetItemCount() const
{
    // Adds up the items of the called lookups, taking the full count where it is positive and the
    // plain item count otherwise. Unresolved records add nothing, and counting ends at the first
    // record that calls a chained context lookup.
    int32_t result = 0;
    for (const TContextSubstTable* record : *fSubstTables) {
        const TAbstractFeatureSetLookup* lookup = record->Table();
        if (!lookup) continue;
        if (lookup->IsChainedContext()) break;
        const int32_t full = lookup->FullItemCount();
        result += full > 0 ? full : lookup->ItemCount();
    }
    return result;
}

bool TContextRule::Matches(const TContextRule& aOther) const
{
    return fBackTrack->Matches(*aOther.fBackTrack) && fInput->Matches(*aOther.fInput) &&
           fLookAhead->Matches(*aOther.fLookAhead) && fSubstTables->Matches(*aOther.fSubstTables);
}

QString TContextRule::MatchText(const TContextMatchScope& aScope, const TCustomScriptSegment& aScriptSegment,
                                int32_t aIndex) const
{
    const uint16_t flags = aScope.Flags;
    const TGlyphClass* filter = aScope.Filter;
    // A position of -1, where the walk ran out of glyphs, adds just the space and no name.
    auto name = [&](int32_t aAt) {
        const TGlyphContainer* g = aAt >= 0 ? aScriptSegment.GetGlyph(aAt) : nullptr;
        return QStringLiteral(" ") + (g ? g->Name() : QString());
    };
    QString text;
    int32_t at = aIndex;
    if (!fBackTrack->IsEmpty()) {
        text += QStringLiteral(" BackTrack:");
        // Walks with the same flags and filter as the match itself, so the text names the glyphs
        // that were compared. Backtrack names appear nearest glyph first, which is the order of
        // the classes and the reverse of the text.
        for (int32_t i = 0; i < fBackTrack->Count() && at >= 0; ++i) {
            at = aScriptSegment.GetPrevCompGlyph(at, flags, filter);
            text += name(at);
        }
    }
    text += QStringLiteral(" Input:") + name(aIndex);
    at = aIndex;
    for (int32_t i = 1; i < fInput->Count() && at >= 0; ++i) {
        at = aScriptSegment.GetNextCompGlyph(at, flags, filter);
        text += name(at);
    }
    if (!fLookAhead->IsEmpty()) {
        text += QStringLiteral(" LookAhead:");
        for (int32_t i = 0; i < fLookAhead->Count() && at >= 0; ++i) {
            at = aScriptSegment.GetNextCompGlyph(at, flags, filter);
            text += name(at);
        }
    }
    return text;
}

bool TContextRule::ApplyToRun(const TContextMatchScope& aScope, TCustomScriptSegment& aScriptSegment, int32_t aIndex,
                              int32_t aAlternateIndex, const TGlyphTable<uint8_t>* aNamed)
{
    TCustomScriptSegment& seg = aScriptSegment;
    const uint16_t flags = aScope.Flags;
    const TGlyphClass* filter = aScope.Filter;
    const int32_t inputCount = fInput->Count();
    if (seg.AtBreakPoint()) return false;
    // A rule without context and without records must not match, or it would keep later rules from
    // being tried. With context and no records it does match: it then serves as an exception that
    // stops the rules after it.
    if (fBackTrack->IsEmpty() && fLookAhead->IsEmpty() && fSubstTables->IsEmpty()) return false;
    if (aIndex < 0 || aIndex >= seg.GlyphCount() || seg.IgnoreGlyph(aIndex, flags, filter)) return false;
    // Cheap bounds come before the walk. With 2 backtrack classes, index 1 has too few glyphs
    // before it. In a segment of 5 glyphs, index 3 with 2 input classes and 1 lookahead class
    // needs 6 and fails. Passing is not enough, because skipped glyphs can still make the walk run
    // out.
    if (aIndex < fBackTrack->Count()) return false;
    if (int64_t(aIndex) + inputCount + fLookAhead->Count() > seg.GlyphCount()) return false;
    // Inside a nested lookup the range is what the calling record left of its match, so a rule
    // cannot take input from beyond that.
    if (seg.GetOperateRangeActive() && seg.OperateRangeLength() < inputCount) return false;
    if (inputCount == 0) return false;

    const TGlyphClass* class0 = Class0Of(FeatureSet());
    // Tells whether the glyph belongs to the class at a position. For "class0" with aNamed at hand
    // the table answers instead of the exclusion list: a glyph is in "class0" unless its byte has
    // the bit of this sequence. A glyph with only the input bit is thus "class0" in backtrack but
    // not in input.
    auto inClass = [&](const TGlyphClassReferenceList& aList, int32_t aPosition, const TGlyphClassReferenceList& aExcl,
                       uint8_t aSequence, int32_t aAt) {
        const TGlyphContainer* glyph = seg.GetGlyph(aAt);
        if (!aNamed || aList.Items(aPosition) != class0) return aList.ClassContainsGlyph(aPosition, &aExcl, glyph);
        const uint8_t* named = aNamed->Find(glyph);
        return !named || !(*named & aSequence);
    };
    if (!inClass(*fInput, 0, *aScope.InputExcl, csbInput, aIndex)) return false;
    int32_t at = aIndex;
    // Class 0 of the backtrack is the glyph nearest before the input, and each further class lies
    // one unskipped glyph further back.
    for (int32_t i = 0; i < fBackTrack->Count(); ++i) {
        at = seg.GetPrevCompGlyph(at, flags, filter);
        if (at < 0 || !inClass(*fBackTrack, i, *aScope.BackTrackExcl, csbBackTrack, at)) return false;
    }
    // The positions noted from here on are those that the records' sequence numbers refer to:
    // number 0 is aIndex, number 1 the next glyph that is not skipped.
    seg.ResetSequence();
    seg.InSequence(aIndex);
    at = aIndex;
    for (int32_t i = 1; i < inputCount; ++i) {
        at = seg.GetNextCompGlyph(at, flags, filter);
        if (at < 0 || !inClass(*fInput, i, *aScope.InputExcl, csbInput, at)) return false;
        seg.InSequence(at);
    }
    // Kept for the end of the walk, as the lookahead moves on from here. With a single input class
    // it equals aIndex.
    const int32_t lastInput = at;
    for (int32_t i = 0; i < fLookAhead->Count(); ++i) {
        at = seg.GetNextCompGlyph(at, flags, filter);
        if (at < 0 || !inClass(*fLookAhead, i, *aScope.LookAheadExcl, csbLookAhead, at)) return false;
    }

    TRestore depth([&] { return seg.Depth(); }, [&](int32_t aValue) { seg.SetDepth(aValue); });
    // Counts this rule as one level of nesting while its records run; the guard takes the level
    // away again on each return below.
    seg.SetDepth(seg.Depth() + 1);
    TShapingObserver* observer = seg.Observer();
    // Too deep a nesting counts as a match without running any record, so the caller does not go
    // on to try its remaining rules.
    if (seg.Depth() >= kMaxContextDepth) {
        if (observer) observer->StoreWarning(QStringLiteral("Context depth overrun. Be aware of infinite recursion."));
        return true;
    }
    if (observer)
        observer->StoreRuleMatch(
            Format(QStringLiteral("Match index %d :%s"), {aIndex, MatchText(aScope, seg, aIndex)}));
    // A nested lookup may change the records list of this rule (it never does while
    // shaping); walk by index so that it cannot invalidate the walk.
    const int32_t countBefore = seg.GlyphCount();
    for (int32_t i = 0; i < fSubstTables->Count(); ++i)
        fSubstTables->Items(i)->ApplyToRun(seg, aIndex, inputCount, aAlternateIndex);
    // The lookup's walk goes on behind the input the rule matched (its end moved by what
    // the nested lookups added or took away), so that no glyph of that input starts the
    // rule again.
    if (seg.Depth() == 1) {
        // Only the outermost rule moves the walk, and only forward. If the last input glyph was at
        // 4 and the segment grew from 10 glyphs to 12, the end is 6; if it shrank to 8, the end is
        // 2. The minimum keeps the index inside a segment that lost glyphs.
        const int32_t end = lastInput + seg.GlyphCount() - countBefore;
        if (end > seg.RunIndex()) seg.UpdateRunIndex(std::min(end, seg.GlyphCount() - 1));
    }
    return true;
}

void TContextRule::ReferenceClasses(bool aIncludeSingle)
{
    ReferenceListClasses(*fBackTrack, aIncludeSingle);
    ReferenceListClasses(*fInput, aIncludeSingle);
    ReferenceListClasses(*fLookAhead, aIncludeSingle);
}

void TContextRule::CalculateDeletionFlags()
{
    fFlags.Clear();
    // One marked class in any of the sequences condemns the whole rule, since it could not match
    // as meant without that class. The classes must therefore have their flags before this runs.
    if (ListIsMarked(*fBackTrack) || ListIsMarked(*fInput) || ListIsMarked(*fLookAhead)) fFlags.Include(ccfDelete);
}

void TContextRule::RemoveInvalidItems()
{
    // Removing an entry closes the gap: an input of A, nothing, B becomes A, B and from then on
    // matches two neighbouring glyphs.
    RemoveNilReferences(*fBackTrack);
    RemoveNilReferences(*fInput);
    RemoveNilReferences(*fLookAhead);
}

bool TContextRule::RemoveClass(const TGlyphClass* aClass)
{
    // The result tells the caller whether the rule named the class at all, so that untouched rules
    // can be told from changed ones.
    if (!UsesClass(aClass)) return false;
    fLookAhead->Remove(aClass);
    fInput->Remove(aClass);
    fBackTrack->Remove(aClass);
    return true;
}

bool TContextRule::UsesGlyph(const TGlyphContainer* aGlyph) const
{
    return fBackTrack->ContainsGlyph(aGlyph) || fInput->ContainsGlyph(aGlyph) || fLookAhead->ContainsGlyph(aGlyph);
}

bool TContextRule::UsesClass(const TGlyphClass* aClass) const
{
    return ListUsesClass(*fBackTrack, aClass) || ListUsesClass(*fInput, aClass) || ListUsesClass(*fLookAhead, aClass);
}

void TContextRule::DoAssign(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetObject::DoAssign(aSource);
    const auto& source = static_cast<const TContextRule&>(aSource);
    // Adds references to the same class objects behind whatever the rule already has; the classes
    // themselves are not copied.
    for (TGlyphClass* c : *source.fBackTrack) fBackTrack->AddReference(c);
    for (TGlyphClass* c : *source.fInput) fInput->AddReference(c);
    for (TGlyphClass* c : *source.fLookAhead) fLookAhead->AddReference(c);
    fSubstTables->Assign(*source.fSubstTables);
}

void TContextRule::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetObject::LoadFromProjectStreamZX13(aStream);
    // The order must stay the same as in SaveToProjectStreamZX14, because nothing in the stream
    // labels the parts.
    fBackTrack->LoadFromProjectStream(aStream);
    fInput->LoadFromProjectStream(aStream);
    fLookAhead->LoadFromProjectStream(aStream);
    fSubstTables->LoadFromProjectStream(aStream);
}

void TContextRule::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetObject::SaveToProjectStreamZX14(aStream);
    fBackTrack->SaveToProjectStream(aStream);
    fInput->SaveToProjectStream(aStream);
    fLookAhead->SaveToProjectStream(aStream);
    fSubstTables->SaveToProjectStream(aStream);
}

void TContextRule::Clear()
{
    TAbstractFeatureSetObject::Clear();
    fBackTrack->Clear();
    fInput->Clear();
    fLookAhead->Clear();
    fSubstTables->Clear();
}

void TContextRule::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TAbstractFeatureSetObject::AssignZX14(aSource);
    const auto& source = static_cast<const TContextRule&>(aSource);
    fBackTrack->AssignZX14(*source.fBackTrack);
    fInput->AssignZX14(*source.fInput);
    fLookAhead->AssignZX14(*source.fLookAhead);
    fSubstTables->AssignZX14(*source.fSubstTables);
}

// --- TClassTree ------------------------------------------------------------------------

TClassTreeItem& TClassTree::Add(TGlyphClass* aClass)
{
    // Each item is allocated on its own, so pointers to its rule list stay valid while the vector
    // grows; GetClassTree keeps such a pointer while it adds a rule.
    fItems.push_back(std::make_unique<TClassTreeItem>());
    fItems.back()->GlyphClass = aClass;
    return *fItems.back();
}

TRuleList* TClassTree::GetRuleList(const TGlyphClass& aClass) const
{
    // Classes are compared with Matches, not by pointer, so two class objects that match each
    // other share one group.
    for (const auto& item : fItems)
        if (item->GlyphClass->Matches(aClass)) return &item->Rules;
    return nullptr;
}

// --- TContextRuleList ------------------------------------------------------------------

TContextRule* TContextRuleList::AddRule()
{
    auto rule = std::make_unique<TContextRule>(FeatureSet());
    TContextRule* result = rule.get();
    Add(std::move(rule));
    return result;
}

void TContextRuleList::AssignZX14(const TContextRuleList& aSource)
{
    for (const TContextRule* source : aSource) AddRule()->AssignZX14(*source);
}

bool TContextRuleList::UsesClass0() const
{
    for (const TContextRule* rule : *this)
        if (rule->UsesClass0()) return true;
    return false;
}

bool TContextRuleList::Matches(const TContextRuleList& aOther) const
{
    // A list does not match itself, so a search for duplicates cannot report a subtable as its own
    // double. Otherwise the rules must be equal pairwise and in the same order, as the order
    // decides which one applies.
    if (&aOther == this || Count() != aOther.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!Items(i)->Matches(*aOther.Items(i))) return false;
    return true;
}

int32_t TContextRuleList::GetItemCount() const
{
    int32_t result = 0;
    for (const TContextRule* rule : *this) result += rule->GetItemCount();
    return result;
}

int32_t TContextRuleList::GetMaxContext() const
{
    int32_t result = 0;
    for (const TContextRule* rule : *this) result = std::max(result, rule->GetMaxContext());
    return result;
}

bool TContextRuleList::GetEmpty() const
{
    // A list without rules counts as empty too.
    for (const TContextRule* rule : *this)
        if (!rule->IsEmpty()) return false;
    return true;
}

bool TContextRuleList::HasSubstTables() const
{
    for (const TContextRule* rule : *this)
        if (!rule->SubstTables().IsEmpty()) return true;
    return false;
}

void TContextRuleList::CalculateDeletionFlags()
{
    for (TContextRule* rule : *this) rule->CalculateDeletionFlags();
}

void TContextRuleList::ReferenceClasses(bool aIncludeSingle)
{
    for (TContextRule* rule : *this) rule->ReferenceClasses(aIncludeSingle);
}

void TContextRuleList::ReferenceLookups(bool aIncludeRev)
{
    for (TContextRule* rule : *this) rule->ReferenceLookups(aIncludeRev);
}

void TContextRuleList::RemoveInvalidItems()
{
    for (TContextRule* rule : *this) rule->RemoveInvalidItems();
}

void TContextRuleList::ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew)
{
    for (TContextRule* rule : *this) rule->ReplaceLookup(aOld, aNew);
}

void TContextRuleList::ResolveLookupReferences(const TLookupList* aLookupList)
{
    for (TContextRule* rule : *this) rule->ResolveLookupReferences(aLookupList);
}

void TContextRuleList::RemoveLookup(const TAbstractFeatureSetLookup* aLookup)
{
    // The whole rule goes when any of its records calls the lookup, even if others call lookups
    // that stay.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->SubstTables().RefersTo(aLookup)) Delete(i);
}

void TContextRuleList::TakeRules(TContextRuleList& aSource)
{
    // Without this test a list that takes its own rules would move the first one to the end
    // forever. Otherwise ownership passes over rule by rule, in order, and the source ends up
    // empty.
    if (&aSource == this) return;
    while (!aSource.IsEmpty()) Add(aSource.Extract(0));
}

void TContextRuleList::Optimize()
{
    for (TContextRule* rule : *this) {
        TContextSubstTableList& records = rule->SubstTables();
        // Rules with two or more records keep them all, even those calling empty lookups. A rule
        // whose only record is cleared stays in the list and can still match if it has context.
        if (records.Count() != 1) continue;
        const TAbstractFeatureSetLookup* lookup = records.Items(0)->Table();
        if (lookup && lookup->GetEmpty()) records.Clear();
    }
}

void TContextRuleList::SortByClass()
{
    // The ids decide ties in the comparison below, so they are refreshed before sorting.
    UpdateIds();
    const TGlyphClass* class0 = Class0Of(FeatureSet());
    Sort([class0](const TContextRule* a, const TContextRule* b) {
        const auto byIds = [&] { return a->Id234() - b->Id234(); };
        const bool aInput = !a->IsEmpty();
        const bool bInput = !b->IsEmpty();
        // Rules without input come first, then those starting with "class0", then the rest by the
        // lowest glyph of their first class where both classes have glyphs. First classes at glyph
        // 40, "class0" and glyph 12 plus a rule without input sort as: no input, "class0", 12, 40.
        if (aInput != bInput) return aInput ? 1 : -1;
        if (!aInput) return byIds();
        const TGlyphClass* ca = a->Input().First();
        const TGlyphClass* cb = b->Input().First();
        const bool a0 = ca == class0;
        const bool b0 = cb == class0;
        if (a0 != b0) return a0 ? -1 : 1;
        if (a0) return byIds();
        int cmp;
        if (ca->Count() > 0 && cb->Count() > 0)
            cmp = ca->PrimaryGlyphIndex() - cb->PrimaryGlyphIndex();
        else
            cmp = ca->Id234() - cb->Id234();
        return cmp != 0 ? cmp : byIds();
    });
}

void TContextRuleList::GetClassTree(TClassTree& aTree) const
{
    for (TContextRule* rule : *this) {
        // A rule without input has no first class to be grouped by and is left out of the tree.
        if (rule->IsEmpty()) continue;
        TGlyphClass* first = rule->Input().First();
        TRuleList* rules = aTree.GetRuleList(*first);
        if (!rules) rules = &aTree.Add(first).Rules;
        // Groups appear in the order in which their class is first met, and rules keep the list's
        // order within a group, so sort the list first if the groups must be sorted.
        rules->push_back(rule);
    }
}

void TContextRuleList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(4);
    // Each rule is in the list before it is read, so an exception leaves the rule being read,
    // perhaps only partly filled, as the last one.
    for (int32_t i = 0; i < count; ++i) AddRule()->LoadFromProjectStreamZX13(aStream);
}

} // namespace vellumite
