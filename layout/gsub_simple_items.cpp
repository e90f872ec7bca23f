/*
 * Holds substitution rules, each an input and an output list of glyph classes, and sorts, breaks
 * up and stores them. The item number doubles as a mark: -1 means the rule is to be removed, and
 * sorting gives it to duplicates. When glyphs are deleted, an affected rule is broken into
 * single-glyph rules where possible, and those without deleted glyphs replace it. The undo record
 * has to be written before that deletion, since it stores the rules and positions the deletion
 * changes.
 */
#include "layout/gsub_simple_items.h"

#include <algorithm>

#include "fontdata/opentype_script_tags.h"
#include "layout/feature_set.h"
#include "layout/glyph_class_list.h"

namespace vellumite {

namespace {

bool HasGlyphsDeleting(const TGlyphClassReferenceList& aList)
{
    for (const TGlyphClass* c : aList)
        if (c && c->Flags().Contains(kgfHasGlyphsDeleting)) return true;
    return false;
}

void ReferenceList(const TGlyphClassReferenceList& aList, bool aIncludeSingle)
{
    for (TGlyphClass* c : aList)
        if (c && (aIncludeSingle || !c->IsSingleClass())) c->Reference();
}

// A missing class counts as -1 and so sorts before every glyph index from 0 up.
int32_t PrimaryIndex(const TGlyphClass* aClass) { return aClass ? aClass->PrimaryGlyphIndex() : -1; }

// The order of two rules by their inputs (see the header); 0 for duplicates.
int CompareInputs(const TGSUBSimpleItem& aA, const TGSUBSimpleItem& aB)
{
    const TGlyphClassReferenceList& a = aA.Input();
    const TGlyphClassReferenceList& b = aB.Input();
    if (a.IsEmpty() || b.IsEmpty()) throw EArgumentOutOfRangeException(QStringLiteral("List index out of bounds (0)"));
    const int32_t first = PrimaryIndex(a.Items(0)) - PrimaryIndex(b.Items(0));
    if (first != 0) return first;
    if (a.Count() == 1 && b.Count() == 1) return 0;
    // Longer inputs come first: 3 against 2 classes gives 2 - 3 = -1. In a ligature set the first
    // match wins, so f f i has to stand before f f.
    if (a.Count() != b.Count()) return b.Count() - a.Count();
    for (int32_t i = 1; i < a.Count(); ++i) {
        const int32_t d = PrimaryIndex(a.Items(i)) - PrimaryIndex(b.Items(i));
        if (d != 0) return d;
    }
    return 0;
}

// The most single-glyph rules one rule is broken into.
constexpr int64_t kMaxFlattened = 1 << 20;

// Rows and columns follow the numeric order of TGSUBSimpleItemType. Invalid stays invalid, and a
// single rule fits among multiple or ligature rules, but multiple and ligature rules do not fit
// together.
const TGSUBSimpleItemType kFold[5][5] = {
    // so far \ t:  invalid     single       multiple     alternate     ligature
    /* invalid */ {sitInvalid, sitInvalid, sitInvalid, sitInvalid, sitInvalid},
    /* single */ {sitInvalid, sitSingle, sitMultiple, sitInvalid, sitLigature},
    /* multiple */ {sitInvalid, sitMultiple, sitMultiple, sitInvalid, sitInvalid},
    /* alternate */ {sitInvalid, sitInvalid, sitInvalid, sitAlternate, sitInvalid},
    /* ligature */ {sitInvalid, sitLigature, sitInvalid, sitInvalid, sitLigature},
};

} // namespace

// --- TGSUBSimpleItem ---

TGSUBSimpleItem::TGSUBSimpleItem(TOpenTypeFeatureSet* aFeatureSet)
    : TAbstractFeatureSetObject(aFeatureSet),
      fInput(std::make_unique<TGlyphClassReferenceList>(aFeatureSet)),
      fOutput(std::make_unique<TGlyphClassReferenceList>(aFeatureSet))
{
}

TGSUBSimpleItem::~TGSUBSimpleItem() = default;

TGSUBSimpleItemType TGSUBSimpleItem::ItemType() const
{
    const int32_t in = fInput->Count();
    const int32_t out = fOutput->Count();
    // The mark decides first, because one glyph to several could equally be a multiple
    // substitution. One input and no output is also multiple; two inputs and two outputs are
    // invalid.
    if (in == 1 && fFlags.Contains(sifMarkedAsAlternate)) return sitAlternate;
    if (in == 1) return out == 1 ? sitSingle : sitMultiple;
    if (out == 1) return sitLigature;
    return sitInvalid;
}

bool TGSUBSimpleItem::Matches(const TGSUBSimpleItem& aSingle) const
{
    return fInput->Matches(*aSingle.fInput) && fOutput->Matches(*aSingle.fOutput);
}

bool TGSUBSimpleItem::MatchesInput(const TGSUBSimpleItem& aSingle) const { return fInput->Matches(*aSingle.fInput); }

bool TGSUBSimpleItem::Deleting() const
{
    for (const TGlyphClassReferenceList* list : {fInput.get(), fOutput.get()})
        for (const TGlyphClass* c : *list)
            if (c && c->Deleting()) return true;
    return false;
}

bool TGSUBSimpleItem::HasMissingClass() const
{
    return fInput->Contains(nullptr) || fOutput->Contains(nullptr);
}

void TGSUBSimpleItem::ReferenceClasses(bool aIncludeSingle) const
{
    ReferenceList(*fInput, aIncludeSingle);
    ReferenceList(*fOutput, aIncludeSingle);
}

void TGSUBSimpleItem::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetObject::LoadFromProjectStreamZX13(aStream);
    fInput->LoadFromProjectStream(aStream);
    fOutput->LoadFromProjectStream(aStream);
}

void TGSUBSimpleItem::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetObject::SaveToProjectStreamZX14(aStream);
    fInput->SaveToProjectStream(aStream);
    fOutput->SaveToProjectStream(aStream);
}

// --- TGSUBSimpleList ---

TGSUBSimpleItemType TGSUBSimpleList::ItemType() const
{
    if (IsEmpty()) return sitInvalid;
    TGSUBSimpleItemType type = First()->ItemType();
    for (int32_t i = 1; i < Count(); ++i) type = kFold[type][Items(i)->ItemType()];
    return type;
}

void TGSUBSimpleList::Assign(const TGSUBSimpleList& aOther)
{
    if (&aOther == this) return;
    Clear();
    for (const TGSUBSimpleItem* source : aOther) {
        auto item = std::make_unique<TGSUBSimpleItem>(FeatureSet());
        item->Input().AssignZX14(source->Input());
        item->Output().AssignZX14(source->Output());
        Add(std::move(item));
    }
}

void TGSUBSimpleList::AssignMove(TGSUBSimpleList& aItems)
{
    // Moving a list into itself would never end, since each rule taken from the front is added at
    // the back.
    if (&aItems == this) return;
    while (!aItems.IsEmpty()) {
        std::unique_ptr<TGSUBSimpleItem> item = aItems.Extract(0);
        if (item) Add(std::move(item));
    }
}

bool TGSUBSimpleList::InputExists(const TGSUBSimpleItem& aItem) const
{
    return std::any_of(begin(), end(), [&](const TGSUBSimpleItem* i) { return i->MatchesInput(aItem); });
}

void TGSUBSimpleList::NumberItems()
{
    for (int32_t i = 0; i < Count(); ++i) Items(i)->SetItemIndex(i);
}

void TGSUBSimpleList::ReferenceClasses(bool aIncludeSingle) const
{
    for (const TGSUBSimpleItem* item : *this) item->ReferenceClasses(aIncludeSingle);
}

void TGSUBSimpleList::RemoveMarkedItems()
{
    // Backwards, so that a removal does not shift the rules still to be looked at.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->ItemIndex() == -1) Delete(i);
}

void TGSUBSimpleList::RemoveInvalidItems()
{
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->HasMissingClass()) Delete(i);
}

void TGSUBSimpleList::SortByGlyphIndex()
{
    // Checked before sorting, so a rule without input raises while the order is still untouched.
    for (const TGSUBSimpleItem* item : *this)
        if (item->Input().IsEmpty()) throw EArgumentOutOfRangeException(QStringLiteral("List index out of bounds (0)"));
    Sort([](const TGSUBSimpleItem* a, const TGSUBSimpleItem* b) {
        const int c = CompareInputs(*a, *b);
        return c != 0 ? c : (a->ItemIndex() < b->ItemIndex() ? -1 : a->ItemIndex() > b->ItemIndex() ? 1 : 0);
    });
    // Of each run of duplicates the first that still carries a number keeps it.
    for (int32_t start = 0; start < Count();) {
        int32_t end = start + 1;
        while (end < Count() && CompareInputs(*Items(start), *Items(end)) == 0) ++end;
        bool kept = false;
        // Duplicates numbered -1, 2, 5 end as -1, 2, -1: the marked one is passed over, 2 is kept
        // and 5 is marked.
        for (int32_t i = start; i < end; ++i) {
            TGSUBSimpleItem* item = Items(i);
            if (item->ItemIndex() == -1) continue;
            if (kept) item->SetItemIndex(-1);
            kept = true;
        }
        start = end;
    }
}

void TGSUBSimpleList::PrepareForFontSave()
{
    // Sorting marks the duplicates that the removal then drops. Rules to be written must carry a
    // number other than -1 by now.
    SortByGlyphIndex();
    RemoveMarkedItems();
}

int32_t TGSUBSimpleList::Deleting() const
{
    return static_cast<int32_t>(std::count_if(begin(), end(), [](const TGSUBSimpleItem* i) { return i->Deleting(); }));
}

void TGSUBSimpleList::RemoveDeletingItems()
{
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TGSUBSimpleItem* item = Items(i);
        if (HasGlyphsDeleting(item->Input()) || HasGlyphsDeleting(item->Output())) Delete(i);
    }
}

void TGSUBSimpleList::BuildFlattened(const TGSUBSimpleItem& aItem)
{
    // The list stays empty when the rule is not broken up; DeletionTouches then judges the rule as
    // a whole.
    Clear();
    const TGlyphClassReferenceList& input = aItem.Input();
    const TGlyphClassReferenceList& output = aItem.Output();
    if (input.IsEmpty() || output.IsEmpty() || aItem.HasMissingClass()) return;
    // Products saturate at the cap: a rule that stands for more single-glyph rules than
    // that is not broken into them.
    int64_t a = 1;
    int64_t b = 1;
    int32_t multi = 0;
    // Three classes of 200 glyphs give 40000 and then 8000000, which is cut to 1048577. Cutting at
    // each step keeps the product within 64 bits.
    for (const TGlyphClass* c : input) a = std::min<int64_t>(a * c->Count(), kMaxFlattened + 1);
    for (const TGlyphClass* c : output) {
        b = std::min<int64_t>(b * c->Count(), kMaxFlattened + 1);
        if (c->Count() > 1) ++multi;
    }
    // Two output classes with several glyphs offer no single pairing with the inputs, one glyph
    // everywhere leaves nothing to break up, and an empty input class leaves nothing to pick.
    if (multi > 1 || (a <= 1 && b <= 1) || a == 0 || a > kMaxFlattened) return;
    TGlyphClassList& classes = FeatureSet()->GlyphClasses();
    // Single classes through the glyph-id table: a rule may stand for many glyphs.
    TFastGlyphIdScope fast(classes);
    auto single = [&](TGlyphContainer* aGlyph) {
        TGlyphClass* c = classes.ForceByGlyphId(aGlyph->GlyphIndex());
        // The deletion flags are brought up to date here because DeletionTouches and
        // RemoveDeletingItems read them from these classes.
        c->CalculateClassDeletionFlags();
        return c;
    };
    // One glyph per input class, the first position varying slowest.
    std::vector<int32_t> pick(static_cast<size_t>(input.Count()), 0);
    int32_t counter = 0;
    for (;;) {
        auto rule = std::make_unique<TGSUBSimpleItem>(FeatureSet());
        for (int32_t p = 0; p < input.Count(); ++p)
            rule->Input().AddReference(single(input.Items(p)->Glyphs().Items(pick[static_cast<size_t>(p)])));
        for (const TGlyphClass* c : output) {
            if (c->Count() == 0) continue;
            // With equal products inputs and outputs are paired: [a b c] to [x y z] gives a to x,
            // b to y, c to z. Otherwise the first output glyph serves every rule. The counter
            // stays below the class size, which here equals the number of rules.
            const int32_t k = a == b && c->Count() > 1 ? counter : 0;
            rule->Output().AddReference(single(c->Glyphs().Items(k)));
        }
        if (a == b) ++counter;
        Add(std::move(rule));
        // Counts like an odometer: classes of 2 and 3 glyphs give 00, 01, 02, 10, 11, 12, and the
        // loop ends when the first position wraps round.
        int32_t p = input.Count() - 1;
        while (p >= 0 && ++pick[static_cast<size_t>(p)] == input.Items(p)->Count()) pick[static_cast<size_t>(p--)] = 0;
        if (p < 0) break;
    }
}

bool TGSUBSimpleList::DeletionTouches(const TGSUBSimpleItem& aItem, TGSUBSimpleList& aScratch, int32_t& aDeleted)
{
    // The flattened rules stay in aScratch for the caller. If the rule could not be broken up,
    // aScratch is empty and aDeleted is 0, so the rule's own classes decide.
    aScratch.BuildFlattened(aItem);
    aDeleted = 0;
    for (const TGSUBSimpleItem* rule : aScratch)
        if (HasGlyphsDeleting(rule->Input()) || HasGlyphsDeleting(rule->Output())) ++aDeleted;
    return aDeleted > 0 || HasGlyphsDeleting(aItem.Input()) || HasGlyphsDeleting(aItem.Output());
}

void TGSUBSimpleList::DeleteMarkedGlyphs()
{
    TGSUBSimpleList scratch(FeatureSet(), true);
    for (int32_t i = Count() - 1; i >= 0; --i) {
        int32_t deleted = 0;
        if (!DeletionTouches(*Items(i), scratch, deleted)) continue;
        // If b is deleted, [a b c] to [x y z] is replaced by a to x and c to z. A rule that could
        // not be broken up has no replacement and goes entirely.
        scratch.RemoveDeletingItems();
        Delete(i);
        // In order at the rule's own position; the walk goes on before it.
        for (int32_t k = scratch.Count() - 1; k >= 0; --k) {
            std::unique_ptr<TGSUBSimpleItem> rule = scratch.Extract(k);
            if (OwnsObjects()) Insert(i, std::move(rule));
        }
    }
}

void TGSUBSimpleList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    // A rule record holds at least its two texts and two class counts.
    const int32_t count = helper.ReadCount(16);
    while (Count() > count) Delete(Count() - 1);
    for (int32_t i = 0; i < count; ++i) {
        // Read in full before it takes a place in the list, so a failed read leaves the rule there
        // as it was.
        auto item = std::make_unique<TGSUBSimpleItem>(FeatureSet());
        item->LoadFromProjectStreamZX13(aStream);
        if (i < Count())
            SetItem(i, std::move(item));
        else
            Add(std::move(item));
    }
}

void TGSUBSimpleList::SaveToProjectStream(TStream& aStream) const { TFeatureSetObjectList::SaveToProjectStream(aStream); }

void TGSUBSimpleList::SaveToUndoStreamGlyphsDel(TStream& aStream)
{
    // The record count is known only after the walk, so its place is kept free and filled at the
    // end.
    TReservedCount reserved(aStream);
    TStreamHelper helper(aStream);
    TGSUBSimpleList scratch(FeatureSet(), true);
    int32_t records = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        TGSUBSimpleItem* item = Items(i);
        int32_t deleted = 0;
        if (!DeletionTouches(*item, scratch, deleted)) continue;
        TGSUBSimpleItemFlags flags = item->Flags();
        flags.Include(sifMarkedForDeletion);
        item->SetFlags(flags);
        // Position, number of rules that will replace this one, then the rule itself. Nothing is
        // removed here, so the positions are those before the deletion.
        helper.WriteInteger(i);
        helper.WriteInteger(scratch.Count() - deleted);
        item->SaveToProjectStreamZX14(aStream);
        ++records;
    }
    reserved.Fill(records);
}

void TGSUBSimpleList::LoadFromUndoStreamGlyphsDel(TStream& aStream)
{
    TStreamHelper helper(aStream);
    const int32_t count = helper.ReadCount(24);
    for (int32_t r = 0; r < count; ++r) {
        // Records run from low to high positions, so everything before a position is already
        // restored when it is used. If rule 0 became two rules and rule 3 none, the first record
        // swaps two rules for one and the second inserts at 3.
        const int32_t position = helper.ReadInteger();
        if (position < 0 || position > Count())
            RaiseError(QStringLiteral("Undo/Redo stream error: Pair index out of bounds (%d)"), {position});
        const int32_t replaced = helper.ReadInteger();
        if (replaced < 0 || replaced > Count() - position)
            RaiseError(QStringLiteral("Undo/Redo stream error: Pair index out of bounds (%d)"), {position + replaced});
        for (int32_t k = 0; k < replaced; ++k) Delete(position);
        auto item = std::make_unique<TGSUBSimpleItem>(FeatureSet());
        item->LoadFromProjectStreamZX13(aStream);
        Insert(position, std::move(item));
    }
}

TTag TGSUBSimpleList::GetBestInputScript() const
{
    TScriptCountList tally;
    for (const TGSUBSimpleItem* item : *this)
        for (const TGlyphClass* c : item->Input())
            if (c)
                for (TGlyphContainer* g : c->Glyphs()) tally.AddScript(g->GetScriptEnum());
    return tally.MostPopularScript();
}

// --- TScriptCountList ---

TScriptCount* TScriptCountList::FindScript(const TTag& aScript)
{
    for (TScriptCount& entry : fItems)
        if (entry.Script == aScript) return &entry;
    return nullptr;
}

void TScriptCountList::AddScript(const TTag& aScript)
{
    TScriptCount* entry = FindScript(aScript);
    if (!entry) {
        fItems.push_back({aScript, 0});
        // Taken after push_back, which may move the entries.
        entry = &fItems.back();
    }
    ++entry->Count;
}

TTag TScriptCountList::MostPopularScript() const
{
    const TScriptCount* best = nullptr;
    // Only a higher count replaces the best, so on a tie the script met first wins.
    for (const TScriptCount& entry : fItems)
        if (!best || entry.Count > best->Count) best = &entry;
    return best ? best->Script : SCRIPT_UNTAGGED;
}

} // namespace vellumite
