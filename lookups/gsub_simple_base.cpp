/*
 * Keeps a subtable's substitutions as an owned list of rules, each with input and output glyph
 * classes, and does the work that simple substitution kinds share: storing, editing, breaking up,
 * sorting and splitting the rules. Before a font is saved, rules are broken up and sorted by
 * glyph, and a subtable whose rules would take too much room passes its tail to a new sibling. The
 * rest serves font reading and writing: a flat list of glyph pairs, a reader that charges its work
 * to a shared budget, and a helper that queues tables of offsets and shares equal ones.
 */
#include "lookups/gsub_simple_base.h"

#include <vector>

#include <algorithm>

#include "fontdata/byte_writer.h"
#include "layout/explorer_nodes.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"
#include "lookups/subtable_heads.h"

namespace vellumite {

// --- TAbstractGSUBSimpleLookupSub ---

TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub(TOpenTypeFeatureSet* aFeatureSet,
                                                           TAbstractFeatureSetLookup* aParent)
    : TAbstractGSUBLookupSub(aFeatureSet, aParent), fItems(std::make_unique<TGSUBSimpleList>(aFeatureSet, true))
{
}

TAbstractGSUBSimpleLookupSub::~TAbstractGSUBSimpleLookupSub() = default;

void TAbstractGSUBSimpleLookupSub::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractGSUBLookupSub::LoadFromProjectStreamZX13(aStream);
    // The list is emptied first because the loop appends. Its count and items must follow the
    // layout that the list writes in SaveToProjectStream.
    fItems->Clear();
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(16);
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<TGSUBSimpleItem>(FeatureSet());
        item->LoadFromProjectStreamZX13(aStream);
        fItems->Add(std::move(item));
    }
}

void TAbstractGSUBSimpleLookupSub::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractGSUBLookupSub::SaveToProjectStreamZX14(aStream);
    fItems->SaveToProjectStream(aStream);
}

void TAbstractGSUBSimpleLookupSub::SaveToUndoStream(TStream& aStream) const { fItems->SaveToUndoStreamGlyphsDel(aStream); }

void TAbstractGSUBSimpleLookupSub::Clear()
{
    TAbstractGSUBLookupSub::Clear();
    fItems->Clear();
}

void TAbstractGSUBSimpleLookupSub::AssignZX14(const TAbstractFeatureSetObject& aSource)
{
    TAbstractGSUBLookupSub::AssignZX14(aSource);
    const auto* source = dynamic_cast<const TAbstractGSUBSimpleLookupSub*>(&aSource);
    if (!source) RaiseError(QStringLiteral("Cannot assign \"%s\" to a simple substitution subtable"), {aSource.Name()});
    // The rules are assigned into this subtable's own list; a source that is not a simple
    // substitution subtable has raised an error before this point.
    fItems->Assign(*source->fItems);
}

void TAbstractGSUBSimpleLookupSub::LoadFromUndoStream(TStream& aStream)
{
    TAbstractGSUBLookupSub::LoadFromUndoStream(aStream);
    fItems->LoadFromUndoStreamGlyphsDel(aStream);
}

void TAbstractGSUBSimpleLookupSub::BreakClass(TGlyphClass* aClass)
{
    // The rules made take single classes through the glyph-id table.
    TFastGlyphIdScope fast(FeatureSet()->GlyphClasses());
    // The index moves on only past a rule that stays. If the rule at 3 breaks into two, they stand
    // at 3 and 4 and the loop looks at 3 again, then passes both.
    for (int32_t i = 0; i < fItems->Count();) {
        const TGSUBSimpleItem* item = fItems->Items(i);
        if (!item->Input().Contains(aClass) && !item->Output().Contains(aClass)) {
            ++i;
            continue;
        }
        BreakItem(i);
        // A rule the kind cannot break stays: move past it. The replacements are made of
        // single classes, so the one now at i no longer holds the class.
        if (i < fItems->Count() && fItems->Items(i) == item) ++i;
    }
}

void TAbstractGSUBSimpleLookupSub::RemoveClass(TGlyphClass* aClass)
{
    // A rule goes as a whole when the class stands on either side, since half a substitution has
    // no meaning. The backward walk keeps the indexes still to be visited valid.
    for (int32_t i = fItems->Count() - 1; i >= 0; --i) {
        const TGSUBSimpleItem* item = fItems->Items(i);
        if (item->Input().Contains(aClass) || item->Output().Contains(aClass)) fItems->Delete(i);
    }
}

int32_t TAbstractGSUBSimpleLookupSub::GetContextInputCount() const
{
    // The first rule answers for the whole subtable, so the result describes the others only where
    // the rules share one input length. An empty list has no answer and raises.
    if (fItems->IsEmpty()) RaiseError(QStringLiteral("GetContextInputCount: No input items!"));
    return fItems->First()->Input().Count();
}

bool TAbstractGSUBSimpleLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const
{
    return ItemsMatch<TAbstractGSUBSimpleLookupSub>(aOther, &TAbstractGSUBSimpleLookupSub::Items);
}

void TAbstractGSUBSimpleLookupSub::AutoClass()
{
    // The order matters: classes are broken up first, then the rules are sorted and the marked
    // ones dropped, and MergeRuns works on that list. Merging changes the rules, so SortItems
    // numbers and sorts them once more.
    BreakReferencedClasses();
    fItems->NumberItems();
    fItems->SortByGlyphIndex();
    fItems->RemoveMarkedItems();
    MergeRuns();
    SortItems();
}

void TAbstractGSUBSimpleLookupSub::DeleteMarkedGlyphs()
{
    TAbstractGSUBLookupSub::DeleteMarkedGlyphs();
    fItems->DeleteMarkedGlyphs();
}

// Adds to aClass the glyphs that the rules have at one input position, without emptying aClass
// first. For the inputs "f i" and "f l", index 1 adds i and l. Rules too short for the index,
// missing classes and a negative index add nothing, and the result is still true.
bool TAbstractGSUBSimpleLookupSub::GetInputClass(int32_t aIndex, TGlyphClass& aClass)
{
    for (const TGSUBSimpleItem* item : *fItems) {
        if (aIndex < 0 || item->Input().Count() <= aIndex) continue;
        const TGlyphClass* c = item->Input().Items(aIndex);
        if (!c) continue;
        for (TGlyphContainer* g : c->Glyphs()) aClass.AddUniqueByGlyph(g);
    }
    return true;
}

void TAbstractGSUBSimpleLookupSub::RemoveInvalidItems()
{
    TAbstractGSUBLookupSub::RemoveInvalidItems();
    fItems->RemoveInvalidItems();
}

void TAbstractGSUBSimpleLookupSub::ReferenceClasses(bool aIncludeSingle)
{
    TAbstractGSUBLookupSub::ReferenceClasses(aIncludeSingle);
    fItems->ReferenceClasses(aIncludeSingle);
}

// Moves the rules that no longer fit into a new subtable placed directly behind this one. An empty
// list has nothing to split, and without a parent there is nowhere to put the new subtable.
void TAbstractGSUBSimpleLookupSub::SplitForSave()
{
    if (fItems->IsEmpty() || !Parent()) return;
    int64_t total = 0;
    int32_t cut = -1;
    for (int32_t i = 0; i < fItems->Count(); ++i) {
        const TGSUBSimpleItem* item = fItems->Items(i);
        // An estimate in bytes: two for each input and output class and four more for the rule. A
        // rule of one input and one output counts (1 + 1 + 2) * 2 = 8, so 8125 of them reach
        // exactly 65000 and stay, and the cut falls at index 8125. The limit lies below 65535, the
        // farthest a 16-bit offset reaches.
        total += (int64_t(item->Input().Count()) + item->Output().Count() + 2) * 2;
        if (total > 65000) {
            cut = i;
            break;
        }
    }
    if (cut < 0) return;
    TFeatureSetLookupSubList& siblings = Parent()->SubTables();
    std::unique_ptr<TAbstractFeatureSetLookupSub> created = Parent()->CreateSubTable();
    // The kind is checked before any rule is moved, so an error here leaves this subtable's list
    // whole.
    auto* next = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(created.get());
    if (!next) RaiseError(QStringLiteral("SplitForSave: the lookup's subtables are not simple substitutions"));
    // The new subtable takes this one's name and then the rules from the cut on, in their order:
    // each Extract(cut) takes the rule that has slid into that place. With 10 rules and a cut at
    // 7, three passes move the old rules 7, 8 and 9.
    next->SetName(Name());
    while (fItems->Count() > cut) next->fItems->Add(fItems->Extract(cut));
    // Subtables are tried in order, so the tail has to stand right behind the rules it was cut
    // from. The pointer next stays usable, because only the ownership moves to the list.
    siblings.Insert(siblings.IndexOf(this) + 1, std::move(created));
    next->PrepareForFontSave();
}

void TAbstractGSUBSimpleLookupSub::PrepareForFontSave()
{
    TAbstractGSUBLookupSub::PrepareForFontSave();
    BreakReferencedClasses();
    // Glyph order is needed in the font, where a Coverage table lists its glyphs in ascending
    // order. Breaking up comes first, so that the sort sees the final rules.
    fItems->SortByGlyphIndex();
    fItems->RemoveMarkedItems();
}

void TAbstractGSUBSimpleLookupSub::SortItems()
{
    fItems->NumberItems();
    fItems->SortByGlyphIndex();
}

// Replaces one rule by rules of single-glyph classes. Inputs {a, b, c} with outputs {x, y} give n
// = 2, the rules a to x and b to y, and leave c without a rule; in the list b to y stands first.
void TAbstractGSUBSimpleLookupSub::BreakItem(int32_t aIndex)
{
    const TGSUBSimpleItem* item = fItems->Items(aIndex);
    // A rule with a missing class stays as it is. BreakClass notices the unchanged pointer and
    // steps past it.
    if (item->HasMissingClass()) return;
    // Counts the classes with more than one glyph and notes the place of the last. When the count
    // is 1, that place is the class to step through.
    auto multi = [](const TGlyphClassReferenceList& aList, int32_t& aLast) {
        int32_t count = 0;
        for (int32_t i = 0; i < aList.Count(); ++i)
            if (aList.Items(i)->Count() > 1) {
                ++count;
                aLast = i;
            }
        return count;
    };
    int32_t lastIn = -1;
    int32_t lastOut = -1;
    const int32_t multiIn = multi(item->Input(), lastIn);
    const int32_t multiOut = multi(item->Output(), lastOut);
    int32_t n = 1;
    if (multiIn <= 1 && multiOut <= 1) {
        if (multiIn == 1 && multiOut == 1)
            n = std::min(item->Input().Items(lastIn)->Count(), item->Output().Items(lastOut)->Count());
        else if (multiIn == 1)
            n = item->Input().Items(lastIn)->Count();
        else if (multiOut == 1)
            n = item->Output().Items(lastOut)->Count();
    } else {
        // With several such classes on one side there is no single one to step through. The place
        // -1 matches no position, so pick takes the first glyph of each class and one rule
        // results.
        lastIn = lastOut = -1;
    }
    // The old rule stays alive to the end of the method: the new rules read its classes and flags,
    // and none of them can be given its address, which BreakClass compares.
    std::unique_ptr<TGSUBSimpleItem> old = fItems->Extract(aIndex);
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    TFastGlyphIdScope fast(classes);
    // Copies one side of the rule, taking glyph aL from the class at aMulti and the first glyph
    // from the others. An empty class adds no reference, so that side gets shorter.
    auto pick = [&](const TGlyphClassReferenceList& aFrom, int32_t aMulti, int32_t aL, TGlyphClassReferenceList& aTo) {
        for (int32_t p = 0; p < aFrom.Count(); ++p) {
            const TGlyphClass* c = aFrom.Items(p);
            if (c->Count() == 0) continue;
            aTo.AddReference(classes.ForceByGlyphId(c->Glyphs().Items(p == aMulti ? aL : 0)->GlyphIndex()));
        }
    };
    std::vector<std::unique_ptr<TGSUBSimpleItem>> rules;
    rules.reserve(static_cast<size_t>(n));
    for (int32_t l = 0; l < n; ++l) {
        auto rule = std::make_unique<TGSUBSimpleItem>(FeatureSet());
        rule->SetFlags(old->Flags());
        pick(old->Input(), lastIn, l, rule->Input());
        pick(old->Output(), lastOut, l, rule->Output());
        rules.push_back(std::move(rule));
    }
    // The rules stand at the item's place, the last made first. Each goes in behind the one
    // before, so that only the items after the place move (a class of many glyphs breaks in
    // linear time).
    for (int32_t k = 0; k < n; ++k) fItems->Insert(aIndex + k, std::move(rules[static_cast<size_t>(n - 1 - k)]));
}

// Appends the rule at the end without sorting or looking for an equal one. The list owns it, so
// the returned pointer is good only until the rule is removed or broken up.
TGSUBSimpleItem* TAbstractGSUBSimpleLookupSub::AddRule(std::initializer_list<TGlyphClass*> aInput,
                                                      std::initializer_list<TGlyphClass*> aOutput)
{
    auto item = std::make_unique<TGSUBSimpleItem>(FeatureSet());
    for (TGlyphClass* c : aInput) item->Input().AddReference(c);
    for (TGlyphClass* c : aOutput) item->Output().AddReference(c);
    TGSUBSimpleItem* result = item.get();
    fItems->Add(std::move(item));
    return result;
}

// --- TFlatItemList ---

void TFlatItemList::AddUnique(TGlyphContainer* aLeft, TGlyphContainer* aRight)
{
    // The set remembers the left glyphs already taken, so the first pair for a glyph wins: after a
    // to x, adding a to y changes nothing.
    if (fLefts.insert(aLeft).second) fItems.push_back({aLeft, aRight});
}

void TFlatItemList::SortByGlyphId()
{
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const TFlatListItem& a, const TFlatListItem& b) { return a.Left->GlyphIndex() < b.Left->GlyphIndex(); });
}

// --- reading ---

TGSUBSubTableBytes::TGSUBSubTableBytes(TByteCursor& aCursor, TWorkBudget& aBudget, const char* aWhat)
    : fCursor(aCursor), fBudget(aBudget), fWhat(aWhat)
{
}

void TGSUBSubTableBytes::LoadCoverage(uint16_t aOffset, TOpenTypeCoverageTable& aCoverage)
{
    // Reads through a cursor of its own, so the position of fCursor in the subtable head is not
    // moved.
    TByteCursor coverage = At(aOffset);
    aCoverage.LoadFromCursor(coverage, fBudget);
}

void TGSUBSubTableBytes::Spend(int64_t aCount)
{
    // Offsets may point at the same bytes many times over, so the size of the data alone does not
    // limit the work. The budget is held by reference and shared by the reads made through this
    // object.
    if (!fBudget.Spend(aCount))
        throw EOTLFTableReaderException(QStringLiteral("%1 holds too many glyphs").arg(QString::fromLatin1(fWhat)));
}

// Reads a head with one offset for each covered glyph. A count that differs from the coverage
// raises here, with the caller's text, and aOffsets is filled only after both checks have passed.
void TGSUBSubTableBytes::ReadCoveredOffsets(const char* aFormatError, const char* aCountError,
                                            TOpenTypeCoverageTable& aCoverage, std::vector<int64_t>& aOffsets)
{
    TCoveredOffsetsHead head;
    ReadRecord(head, fCursor);
    if (head.format != 1) throw EOTLFTableReaderException(QString::fromLatin1(aFormatError));
    LoadCoverage(static_cast<uint16_t>(head.coverageOffset), aCoverage);
    if (aCoverage.Count() != static_cast<int64_t>(head.offsets.size()))
        throw EOTLFTableReaderException(QString::fromLatin1(aCountError));
    aOffsets = std::move(head.offsets);
}

std::vector<uint16_t> TGSUBSubTableBytes::ReadGlyphArray(int64_t aOffset)
{
    TByteCursor array = At(aOffset);
    const uint16_t count = array.U16();
    // The range is checked before the vector is made, so a count the data cannot hold allocates
    // nothing. The largest count, 65535, needs 131070 bytes.
    array.CheckRange(count, 2);
    // The extra unit charges for the count itself, so that even empty arrays use up budget.
    Spend(count + 1);
    std::vector<uint16_t> glyphs(count);
    for (uint16_t& g : glyphs) g = array.U16();
    return glyphs;
}

// --- writing ---

uint32_t QueueTableOfOffsets(TStream& aStream, TTableOptimizer& aOptimizer, int64_t aPosition,
                             const std::vector<QByteArray>& aTables)
{
    // The child tables are queued first, because the table of offsets is compared and stored by
    // its references to them.
    auto refs = std::make_unique<TTableOptimizerRefs>();
    for (const QByteArray& table : aTables) {
        auto child = std::make_unique<TTableOptimizerBase>();
        child->fStream = table;
        refs->fBaseRefs.push_back(aOptimizer.QueueChild(std::move(child), ofuint16));
    }
    TTableOptimizerBase* node = aOptimizer.Queue(aStream, aPosition, ofuint16, std::move(refs));
    auto* recursive = static_cast<TTableOptimizerRecursive*>(node);
    // When an equal table is already queued, this one points to it and its own children are not
    // needed. They are removed from the optimizer and the references cleared before SetUse, so
    // that no reference to a removed child remains.
    if (TTableOptimizerRecursive* same = aOptimizer.FindSame(*recursive)) {
        for (TTableOptimizerBase* child : static_cast<TTableOptimizerRefs*>(recursive)->fBaseRefs) aOptimizer.Remove(child);
        static_cast<TTableOptimizerRefs*>(recursive)->fBaseRefs.clear();
        recursive->SetUse(same);
    }
    // The caller gets the optimizer's value for a 16-bit field, not a distance it could calculate
    // with.
    return TTableOptimizer::Placeholder(ofuint16);
}


void TAbstractGSUBSimpleLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, TGlyphContainer* aGlyph,
                                                 TGlyphClass* aGlyphClass)
{
    // Glyph and class are tested separately, so a rule that meets both gets two nodes. The nodes
    // point at rules owned by the list and must not outlive them.
    for (const auto& item : *fItems) {
        if (aGlyph && (item->Input().ContainsGlyph(aGlyph) || item->Output().ContainsGlyph(aGlyph)))
            aGroup.AddNode<TOTLFExplorerGSUBSimple>()->fGSUBSimple = item;
        if (aGlyphClass && (item->Input().Contains(aGlyphClass) || item->Output().Contains(aGlyphClass)))
            aGroup.AddNode<TOTLFExplorerGSUBSimple>()->fGSUBSimple = item;
    }
}

} // namespace vellumite
