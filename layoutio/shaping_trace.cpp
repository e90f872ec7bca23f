/*
 * Records the shaping of one segment as a tree of trace nodes that live in an arena and build most
 * of their display text when it is read. Store calls on TOTLFDebugData go down from feature to
 * lookup, subtable and context rule, and cursors such as fLastFeature and fLastLookup decide where
 * the next node hangs, so a feature has to be stored before its lookups. Rules and subtables that
 * were merely tried are packed into tagged child slots and become nodes when the children are
 * read. Break points are looked up by node number, so packed entries reserve their numbers up
 * front.
 */
#include "layoutio/shaping_trace.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "font/glyph_container.h"
#include "fontdata/glyph_names_of_code_points.h"
#include "fontdata/opentype_feature_tags.h"
#include "fontdata/opentype_language_tags.h"
#include "fontdata/opentype_script_tags.h"
#include "layout/feature_variations.h"
#include "layout/features.h"
#include "layout/glyph_class.h"
#include "layout/lookup_base.h"
#include "layout/lookup_kinds.h"
#include "layout/scripts.h"
#include "layoutio/glyph_run.h"
#include "lookups/context_rules.h"
#include "platform/format.h"

namespace vellumite {

namespace {

// A null object and an object with an empty display name are treated alike: both give aDefault, so
// callers need no null check of their own.
QString NameOr(const TAbstractFeatureSetObject* aObject, const char* aDefault)
{
    const QString name = aObject ? aObject->DisplayName() : QString();
    return name.isEmpty() ? QString::fromLatin1(aDefault) : name;
}

QString GlyphName(const TGlyphContainer* aGlyph)
{
    return aGlyph ? aGlyph->Name() : QString();
}

} // namespace

// --- base ---------------------------------------------------------------------

int32_t TOTLFDebugBase::NextIndexOf(TGlyphRun* aRun) { return aRun->NextInternalIndex(); }

// The state is looked up in the run by this node's number. That is why a node unpacked late must
// get the number reserved for it, not a fresh one. A node without a root reports bpsNone.
TBreakPointState TOTLFDebugBase::BreakPointState() const
{
    return fRoot ? fRoot->BreakPointState(fInternalIndex) : bpsNone;
}

// --- memory ---------------------------------------------------------------------

void TOTLFDebugArena::Grow(size_t aAtLeast)
{
    // Blocks double up to 256 KB; a larger request gets a block of its own size.
    const size_t header = (sizeof(TBlock) + kAlign - 1) & ~(kAlign - 1);
    // The header is added to the request before the comparison, so the space behind it still holds
    // aAtLeast bytes. With a block size of 8192, a request of 100 gets 8192 bytes and a request of
    // 20000 gets 20000 plus the header.
    const size_t size = std::max(fBlockSize, aAtLeast + header);
    auto* block = static_cast<TBlock*>(::operator new(size));
    // The new block goes to the head of the chain that Release() walks. Whatever was left between
    // fNext and fEnd in the previous block is given up.
    block->Next = fBlocks;
    fBlocks = block;
    fNext = reinterpret_cast<char*>(block) + header;
    fEnd = reinterpret_cast<char*>(block) + size;
    fBlockSize = std::min<size_t>(fBlockSize * 2, 256 * 1024);
}

// Frees memory without running any destructor, so nodes that need one must have been destroyed
// before this.
void TOTLFDebugArena::Release()
{
    while (fBlocks) {
        // The link is stored inside the block, so it has to be read before the block is freed.
        TBlock* next = fBlocks->Next;
        ::operator delete(fBlocks);
        fBlocks = next;
    }
    fNext = fEnd = nullptr;
    // A reused arena starts small again, and its blocks grow from 8192 to 16384 and so on.
    fBlockSize = 8192;
}

// --- nodes with children ------------------------------------------------------------

TOTLFDebugArena* TOTLFDebugActions::NewArena() { return new TOTLFDebugArena; }

// The children lie in the arena, so their destructors must run before it is deleted. A node that
// shares another node's arena leaves it alone.
TOTLFDebugActions::~TOTLFDebugActions()
{
    DestroyChildren();
    if (fOwnsArena) delete fArena;
}

// Runs destructors but returns no memory, because nodes, packed records and the list itself belong
// to the arena. Packed slots are skipped: they point to plain records, not nodes. A child without
// fNeedsDestruction is skipped with everything below it, so the flag must also be set on a parent
// whose descendants need destruction.
void TOTLFDebugActions::DestroyChildren()
{
    for (int32_t i = 0; i < fCount; ++i)
        if (!IsPacked(fItems[i]) && fItems[i]->fNeedsDestruction) fItems[i]->~TOTLFDebugBase();
    fItems = nullptr;
    fCount = 0;
    fCapacity = 0;
    fRuns = 0;
}

// In a node that does not own its arena the list is emptied, while the memory stays taken until
// the owner releases it.
void TOTLFDebugActions::Clear()
{
    DestroyChildren();
    if (fOwnsArena) fArena->Release();
}

TOTLFDebugBase* TOTLFDebugActions::Items(int32_t aIndex) const
{
    // This must come before the range check, because fCount counts slots while runs are packed.
    // One slot with 3 rules repeated twice counts as 1 before the expansion and as 6 after it.
    if (fRuns) ExpandRuns();
    if (aIndex < 0 || aIndex >= fCount) throw std::out_of_range("trace node index out of range");
    return fItems[aIndex];
}

// aNode may also be a tagged slot from AppendPacked(), so the pointer is stored here and not
// dereferenced. Capacity goes 4, 8, 16 and so on.
void TOTLFDebugActions::AppendGrowing(TOTLFDebugBase* aNode, bool aInsertFirst)
{
    if (fCount == fCapacity) {
        // The old list stays in the arena until the tree goes.
        const int32_t capacity = fCapacity ? fCapacity * 2 : 4;
        auto** items = static_cast<TOTLFDebugBase**>(Arena().Allocate(sizeof(TOTLFDebugBase*) * size_t(capacity)));
        // With no entries yet fItems may be null, which memcpy must not be given even for zero
        // bytes.
        if (fCount) std::memcpy(items, fItems, sizeof(TOTLFDebugBase*) * size_t(fCount));
        fItems = items;
        fCapacity = capacity;
    }
    if (aInsertFirst) {
        // The ranges overlap, which memmove allows and memcpy does not. The order of the list
        // changes here, but the numbers of the nodes do not.
        std::memmove(fItems + 1, fItems, sizeof(TOTLFDebugBase*) * size_t(fCount));
        fItems[0] = aNode;
    } else {
        fItems[fCount] = aNode;
    }
    ++fCount;
}

// Draws aCount numbers and returns the first. Whoever unpacks the run counts up from it, so the
// numbers must be consecutive: with 7 next and a count of 3, the numbers 7, 8 and 9 are taken and
// 7 is returned.
int32_t TOTLFDebugActions::TakeNumbersOfRun(int32_t aCount)
{
    const int32_t first = NextIndexOf(fRoot);
    for (int32_t i = 1; i < aCount; ++i) NextIndexOf(fRoot);
    return first;
}

// The kind is kept in the two lowest bits of the pointer, so aRecord must be aligned to at least 4
// bytes and aKind must not be 0, which marks a real node. Each packed slot is counted in fRuns,
// which tells readers that the list has to be expanded first.
void TOTLFDebugActions::AppendPacked(void* aRecord, uintptr_t aKind)
{
    auto* slot = reinterpret_cast<TOTLFDebugBase*>(reinterpret_cast<uintptr_t>(aRecord) | aKind);
    if (fCount == fCapacity) AppendGrowing(slot, false);
    else fItems[fCount++] = slot;
    ++fRuns;
}

// For callers whose array may go away: the pointers are copied into the arena. Each copy has its
// own address, so such a run is not merged with the one before it.
void TOTLFDebugActions::AppendRulesTried(TContextRule* const* aRules, int32_t aCount)
{
    if (aCount <= 0) return;
    AppendKeptRulesTried(Arena().Copy(aRules, size_t(aCount)), aCount);
}

// Keeps aRules itself, so the array must live as long as this tree. A negative aFirstIndex draws
// new numbers for all repetitions; otherwise the caller has already reserved them.
void TOTLFDebugActions::AppendKeptRulesTried(TContextRule* const* aRules, int32_t aCount, int32_t aFirstIndex,
                                             int32_t aRepeat)
{
    if (aCount <= 0 || aRepeat <= 0) return;
    const int32_t first = aFirstIndex >= 0 ? aFirstIndex : TakeNumbers(aCount * aRepeat);
    // The same rules again right behind the last run, numbered on from it: the run grows.
    if (fCount && (reinterpret_cast<uintptr_t>(fItems[fCount - 1]) & 3) == kRulesSlot) {
        auto* last = Unpack<TRulesTried>(fItems[fCount - 1]);
        // The array is compared by address, not by content. A run of 3 rules from number 10 with
        // Repeat 2 covers 10 to 15, so it grows when the new numbers start at 16. Any number drawn
        // in between belongs to another node and makes a separate run necessary.
        if (last->Rules == aRules && last->Count == aCount && last->FirstIndex + aCount * last->Repeat == first) {
            last->Repeat += aRepeat;
            return;
        }
    }
    auto* run = static_cast<TRulesTried*>(Arena().Allocate(sizeof(TRulesTried)));
    run->Count = aCount;
    run->Rules = aRules;
    run->FirstIndex = first;
    run->Repeat = aRepeat;
    AppendPacked(run, kRulesSlot);
}

void TOTLFDebugActions::AppendSubTablesEntry(const TSubTableTriedEntry& aEntry)
{
    // Entries in a row share one record while it has room; a full one is followed by a
    // larger one.
    TSubTablesTried* record = nullptr;
    if (fCount && (reinterpret_cast<uintptr_t>(fItems[fCount - 1]) & 3) == kSubTablesSlot)
        record = Unpack<TSubTablesTried>(fItems[fCount - 1]);
    if (!record || record->Count == record->Capacity) {
        // Capacities run 8, 16, 32 up to 1024 along a row of records, so long traces need few
        // slots and short ones waste little.
        const int32_t capacity = record ? std::min(record->Capacity * 2, 1024) : 8;
        record = static_cast<TSubTablesTried*>(
            Arena().Allocate(sizeof(TSubTablesTried) + sizeof(TSubTableTriedEntry) * size_t(capacity)));
        record->Count = 0;
        record->Capacity = capacity;
        // The entries follow the header in the same allocation, so one arena request covers both.
        record->Entries = reinterpret_cast<TSubTableTriedEntry*>(record + 1);
        AppendPacked(record, kSubTablesSlot);
    }
    record->Entries[record->Count++] = aEntry;
}

// Packs aRepeat passes over the same subtables into one entry. aSubTables is kept by address and
// must live as long as the tree.
void TOTLFDebugActions::AppendSubTablesTried(const TSubTableTried* aSubTables, int32_t aCount, int32_t aRepeat)
{
    if (aCount <= 0 || aRepeat <= 0) return;
    int32_t nodes = aCount;
    // Each subtable needs a number for itself and one for each of its rules. Two subtables with 3
    // and 0 rules make 5 nodes, and with aRepeat 2 the numbers drawn are 10. Negative rule counts
    // add nothing.
    for (int32_t i = 0; i < aCount; ++i) nodes += std::max(aSubTables[i].RuleCount, 0);
    const int32_t first = TakeNumbers(nodes * aRepeat);
    // The same subtables again right behind the last entry, numbered on from it: the
    // entry grows (the subtables differ from one another, so no node goes on in the one
    // before).
    if (fCount && (reinterpret_cast<uintptr_t>(fItems[fCount - 1]) & 3) == kSubTablesSlot) {
        auto* record = Unpack<TSubTablesTried>(fItems[fCount - 1]);
        if (record->Count) {
            TSubTableTriedEntry& last = record->Entries[record->Count - 1];
            if (last.First == aSubTables && last.Count == aCount && last.FirstIndex + last.Nodes * last.Repeat == first) {
                last.Repeat += aRepeat;
                return;
            }
        }
    }
    AppendSubTablesEntry({aSubTables, aCount, first, nodes, aRepeat});
}

// Takes the very last packed subtable off the list and hands back its rules and its reserved
// number, so that LastLookupSub() can make a real node of it. Returns false when the last slot is
// not a subtable record, for example after the children were expanded.
bool TOTLFDebugActions::TakeLastSubTableTried(const TAbstractFeatureSetLookupSub*& aSubTable,
                                              TContextRule* const*& aRules, int32_t& aRuleCount, int32_t& aFirstIndex)
{
    if (!fCount || (reinterpret_cast<uintptr_t>(fItems[fCount - 1]) & 3) != kSubTablesSlot) return false;
    auto* record = Unpack<TSubTablesTried>(fItems[fCount - 1]);
    if (!record->Count) return false;
    if (TSubTableTriedEntry& entry = record->Entries[record->Count - 1]; entry.Repeat > 1) {
        // The last repetition becomes an entry of its own.
        TSubTableTriedEntry last = entry;
        last.Repeat = 1;
        // Each repetition spans entry.Nodes numbers. With FirstIndex 10, Nodes 5 and Repeat 3, the
        // last one starts at 10 + 5 * 2 = 20, and the shortened entry keeps 10 to 19.
        last.FirstIndex = entry.FirstIndex + entry.Nodes * (entry.Repeat - 1);
        --entry.Repeat;
        AppendSubTablesEntry(last);
        // The append may have started a new record when the old one was full, so the last slot is
        // read again.
        record = Unpack<TSubTablesTried>(fItems[fCount - 1]);
    }
    TSubTableTriedEntry& entry = record->Entries[record->Count - 1];
    int32_t index = entry.FirstIndex;
    // Skips the numbers of the subtables in front of the last one. If the entry starts at 20 and
    // its first subtable has 3 rules, the second subtable has number 24.
    for (int32_t k = 0; k + 1 < entry.Count; ++k) index += 1 + std::max(entry.First[k].RuleCount, 0);
    const TSubTableTried& last = entry.First[entry.Count - 1];
    aSubTable = last.SubTable;
    aRules = last.Rules;
    aRuleCount = last.RuleCount;
    aFirstIndex = index;
    // The numbers taken out now belong to the caller, so the entry must no longer span them.
    entry.Nodes -= 1 + std::max(last.RuleCount, 0);
    // An entry without subtables leaves the record, and a record without entries leaves the list.
    // fRuns drops with the slot, or readers would expand a list that has nothing packed.
    if (--entry.Count == 0 && --record->Count == 0) {
        --fCount;
        --fRuns;
    }
    return true;
}

// Replaces each packed slot by the nodes it stands for, in the same order and with their reserved
// numbers. It is const because readers trigger it: the list changes its form, not its meaning.
// Pointers to nodes that already exist stay valid.
void TOTLFDebugActions::ExpandRuns() const
{
    auto* self = const_cast<TOTLFDebugActions*>(this);
    // The first pass counts the nodes, so that the new list has its exact size and is not moved
    // while it is being filled.
    int32_t total = 0;
    for (int32_t i = 0; i < fCount; ++i) {
        switch (reinterpret_cast<uintptr_t>(fItems[i]) & 3) {
        case kRulesSlot: {
            const auto* run = Unpack<const TRulesTried>(fItems[i]);
            total += run->Count * run->Repeat;
            break;
        }
        case kSubTablesSlot: {
            const auto* record = Unpack<const TSubTablesTried>(fItems[i]);
            for (int32_t k = 0; k < record->Count; ++k) total += record->Entries[k].Count * record->Entries[k].Repeat;
            break;
        }
        default: ++total;
        }
    }
    auto** items = static_cast<TOTLFDebugBase**>(self->Arena().Allocate(sizeof(TOTLFDebugBase*) * size_t(total)));
    const int32_t count = fCount;
    TOTLFDebugBase** old = fItems;
    // The nodes are appended to the new list by hand (their numbers are taken already).
    self->fItems = items;
    self->fCount = 0;
    self->fCapacity = total;
    self->fRuns = 0;
    for (int32_t i = 0; i < count; ++i) {
        switch (reinterpret_cast<uintptr_t>(old[i]) & 3) {
        case kRulesSlot: {
            const auto* run = Unpack<const TRulesTried>(old[i]);
            int32_t index = run->FirstIndex;
            for (int32_t r = 0; r < run->Repeat; ++r)
                for (int32_t k = 0; k < run->Count; ++k)
                    self->MakeNumbered<TOTLFDebugContextRule>(index++, run->Rules[k], false);
            break;
        }
        case kSubTablesSlot: {
            const auto* record = Unpack<const TSubTablesTried>(old[i]);
            for (int32_t k = 0; k < record->Count; ++k) {
                const TSubTableTriedEntry& entry = record->Entries[k];
                int32_t index = entry.FirstIndex;
                for (int32_t r = 0; r < entry.Repeat; ++r)
                    for (int32_t n = 0; n < entry.Count; ++n) {
                        const TSubTableTried& tried = entry.First[n];
                        auto* node = self->MakeNumbered<TOTLFDebugLookupSub>(index, tried.SubTable);
                        // The rules stay packed inside the new subtable node until its own
                        // children are read. Their numbers follow that of the subtable: node 20
                        // with 3 rules gives them 21 to 23.
                        node->AppendKeptRulesTried(tried.Rules, tried.RuleCount, index + 1);
                        index += 1 + std::max(tried.RuleCount, 0);
                    }
            }
            break;
        }
        // A real node moves over as it is. The total counted one place for it, so the list has
        // room.
        default: items[self->fCount++] = old[i];
        }
    }
}

// A node with children is empty when all of them are, and also when it has none. Packed slots are
// expanded first because they cannot be called as nodes.
bool TOTLFDebugActions::IsEmpty() const
{
    if (fRuns) ExpandRuns();
    for (int32_t i = 0; i < fCount; ++i)
        if (!fItems[i]->IsEmpty()) return false;
    return true;
}

void TOTLFDebugActions::RemoveUnused()
{
    if (fRuns) ExpandRuns();
    // Going backwards means that a removal shifts entries which have already been visited, so none
    // is skipped. Nodes that stay are pruned in turn.
    for (int32_t i = fCount; i-- > 0;) {
        if (fItems[i]->IsEmpty()) {
            if (fItems[i]->fNeedsDestruction) fItems[i]->~TOTLFDebugBase();
            std::memmove(fItems + i, fItems + i + 1, sizeof(TOTLFDebugBase*) * size_t(fCount - i - 1));
            --fCount;
        } else {
            fItems[i]->RemoveUnused();
        }
    }
}

TOTLFDebugInfo* TOTLFDebugActions::StoreInformation(const QString& aText, TOTLFDebugMessageType aType,
                                                    bool aInsertFirst)
{
    // Make() covers the usual case at the end of the list. For the front the node is built by hand
    // in the arena, so that Append() can be told to insert it first.
    if (!aInsertFirst) return Make<TOTLFDebugInfo>(aText, aType);
    auto* node = new (Arena().Allocate(sizeof(TOTLFDebugInfo))) TOTLFDebugInfo(fRoot, this, aText, aType);
    Append(node, true);
    return node;
}

QString TOTLFDebugInfo::DisplayName() const
{
    // Indexed by the message type, so the order has to match the enum, and a new type needs an
    // entry here.
    static const char* const kPrefix[] = {"", "Info: ", "Hint: ", "Warning: ", "Error: "};
    return QString::fromLatin1(kPrefix[fMessageType]) + Info();
}

QString TOTLFDebugFirstClassMatch::Info() const
{
    return Format(QStringLiteral("Class based match for first %s - Index %d : %s"),
                  {fClass ? fClass->Name() : QString(), fIndex, GlyphName(fGlyph)});
}

// Each entry adds a slash and one name, chosen in the order newline, code point, glyph. A title
// "Input" with one newline entry reads "Input: /newline". A negative code point means that the
// glyph supplies the name.
QString TOTLFDebugGlyphNames::Info() const
{
    QString text = fTitle + QStringLiteral(": ");
    for (int32_t i = 0; i < fCount; ++i) {
        const TEntry& entry = fEntries[i];
        text += QLatin1Char('/');
        if (entry.NewLine) text += QStringLiteral("newline");
        else if (entry.Codepoint >= 0) text += DefaultGlyphName(entry.Codepoint);
        else text += GlyphName(entry.Glyph);
    }
    return text;
}

int32_t TOTLFDebugInfo::GetIcon() const
{
    return fMessageType == dmtWarning || fMessageType == dmtError ? 158 : -1;
}

// --- features, lookups, subtables, rules, variations ----------------------------------

TOTLFDebugFeature::TOTLFDebugFeature(TGlyphRun* aRoot, TOTLFDebugActions* aParent, const TOpenTypeFeature* aSource,
                                     const TOpenTypeFeature* aTarget)
    : TOTLFDebugActions(aRoot, aParent), fSourceFeature(aSource), fTargetFeature(aTarget)
{
    // Source and target may each be null. A tag is tested for being unknown first, so one feature
    // gives at most one warning.
    for (const TOpenTypeFeature* feature : {aSource, aTarget}) {
        if (!feature) continue;
        if (!IsKnownFeatureTag(feature->Tag()))
            StoreInformation(QStringLiteral("Feature with tag %1 is unknown").arg(FeatureTagToTrimmedString(feature->Tag())),
                             dmtWarning, false);
        else if (IsDeprecatedFeatureTag(feature->Tag()))
            StoreInformation(
                QStringLiteral("Feature with tag %1 is deprecated").arg(FeatureTagToTrimmedString(feature->Tag())),
                dmtWarning, false);
    }
}

QString TOTLFDebugFeature::DisplayName() const
{
    return NameOr(fTargetFeature ? fTargetFeature : fSourceFeature, "Feature");
}

int32_t TOTLFDebugFeature::GetIcon() const { return OTLFImageIndex(2); }

TOTLFDebugLookup* TOTLFDebugFeature::StoreLookup(const TAbstractFeatureSetLookup* aLookup, int32_t aSequence)
{
    return Make<TOTLFDebugLookup>(aLookup, aSequence);
}

QString TOTLFDebugLookup::DisplayName() const
{
    QString text = QStringLiteral("%1 (%2)").arg(NameOr(fLookup, "Lookup"),
                                                 fLookup ? fLookup->LookupTypeDescription() : QString());
    // A negative sequence stands for a lookup without a sequence index, and the suffix is left
    // out.
    if (fSequence >= 0) text += QStringLiteral(" (SequenceIndex = %1)").arg(fSequence);
    return text;
}

int32_t TOTLFDebugLookup::GetIcon() const
{
    return fLookup ? LookupKindToImageIndex(fLookup->GetLookupKind()) : -1;
}

TOTLFDebugLookupSub* TOTLFDebugLookup::StoreLookupSub(const TAbstractFeatureSetLookupSub* aSubTable)
{
    return Make<TOTLFDebugLookupSub>(aSubTable);
}

QString TOTLFDebugLookupSub::DisplayName() const
{
    const QString name = fLookupSub ? fLookupSub->GetDisplayName() : QString();
    return name.isEmpty() ? QStringLiteral("LookupSub") : name;
}

QString TOTLFDebugContextRule::DisplayName() const
{
    if (fFromReverseChaining) return QStringLiteral("Rule");
    return NameOr(fContextRule, "Rule");
}

// Lookups called by a rule hang under its latest match, so without a match there is nothing to
// attach them to and the call is dropped. The subtable cursor is reset because it belonged to the
// previous lookup.
void TOTLFDebugContextRule::StoreLookup(const TAbstractFeatureSetLookup* aLookup, int32_t aSequence)
{
    if (!fLastRuleMatch) return;
    fLastLookup = fLastRuleMatch->Make<TOTLFDebugLookup>(aLookup, aSequence);
    fLastLookupSub = nullptr;
}

void TOTLFDebugContextRule::StoreLookupSub(const TAbstractFeatureSetLookupSub* aSubTable)
{
    // Repeated calls for the same subtable go on in the node that is already there.
    if (fLastLookupSub && fLastLookupSub->LookupSub() == aSubTable) return;
    if (fLastLookup) fLastLookupSub = fLastLookup->StoreLookupSub(aSubTable);
}

TOTLFDebugActionRuleMatch* TOTLFDebugContextRule::StoreRuleMatch(const QString& aText)
{
    fLastRuleMatch = Make<TOTLFDebugActionRuleMatch>(aText);
    return fLastRuleMatch;
}

QString TOTLFDebugVariation::DisplayName() const
{
    return NameOr(fVariation, "Variation") + QLatin1Char(' ') +
           (fVariation ? fVariation->Conditions().GetDisplayName() : QString());
}

QString TOTLFDebugVariationSubstitution::DisplayName() const
{
    return NameOr(fFeatureFrom, "Feature") + QStringLiteral(" -> ") + NameOr(fFeatureTo, "Feature");
}

// --- actions ---------------------------------------------------------------------

QString PositioningValueText(const TOTGPOSValue& aValue, bool aLeftToRight)
{
    if (aLeftToRight) {
        if (aValue.YAdvance() == 0 && aValue.XPlacement() == 0 && aValue.YPlacement() == 0)
            return QStringLiteral("kern value (%1)").arg(aValue.XAdvance());
    } else if (aValue.YAdvance() == 0 && aValue.YPlacement() == 0 && aValue.XAdvance() == aValue.XPlacement()) {
        return QStringLiteral("kern value (%1)").arg(aValue.XAdvance());
    }
    return aValue.ToInfoString();
}

QString TOTLFDebugActionSingle::DisplayName() const
{
    QString info = fInfo;
    // With fFromValue set, the text is made from the value here and fInfo is ignored. The empty
    // value is handled first, as it would otherwise read as a kern value of 0.
    if (fFromValue) info = fValue.Empty() ? QStringLiteral("no change") : PositioningValueText(fValue, fLeftToRight);
    return QStringLiteral("Index %1 : %2 -> %3").arg(fIndex).arg(GlyphName(fGlyph), info);
}

QString TOTLFDebugActionPair::DisplayName() const
{
    QString info = fInfo;
    if (fFromValues) {
        if (fValues[0].Empty() && fValues[1].Empty()) info = QStringLiteral("no change");
        else if (fValues[1].Empty()) info = PositioningValueText(fValues[0], fLeftToRight);
        else info = fValues[0].ToInfoString() + QLatin1Char(' ') + fValues[1].ToInfoString();
    }
    return QStringLiteral("Index %1 %2 : %3 %4 -> %5")
        .arg(fIndex[0])
        .arg(fIndex[1])
        .arg(GlyphName(fGlyphFirst), GlyphName(fGlyphSecond), info);
}

QString TOTLFDebugActionMark::DisplayName() const
{
    // A component index of 0 or less adds no text to the line.
    const QString component = fComponentIndex > 0 ? QStringLiteral("(ligComp %1) ").arg(fComponentIndex) : QString();
    QString info = fInfo;
    if (fFromOffset)
        info = fHasOffset ? QStringLiteral("(%1, %2)").arg(fOffset[0]).arg(fOffset[1]) : QStringLiteral("(NULL)");
    return QStringLiteral("Index %1 %2 : %3 %4 %5-> %6")
        .arg(fIndex[0])
        .arg(fIndex[1])
        .arg(GlyphName(fGlyphFirst), GlyphName(fGlyphSecond), component, info);
}

QString TOTLFDebugActionSubstitution::DisplayName() const
{
    // Both texts go in through one arg() call. Chained calls would take a "%3" inside the first
    // text for a placeholder.
    return QStringLiteral("Index %1 : %2 -> %3").arg(fIndex).arg(fInput, fOutput);
}

// --- the trace of one segment -----------------------------------------------------------

TOTLFDebugData::TOTLFDebugData(TGlyphRun* aRun, TOTLFDebugActions* aParent) : TOTLFDebugActions(nullptr, aParent)
{
    fRoot = aRun;
    fNeedsDestruction = true;  // the context-rule stack
}

QString TOTLFDebugData::DisplayName() const
{
    QString text = QStringLiteral("Cluster: %1 - ").arg(ScriptTagToDescription(fClusterScript));
    if (fScript && fLanguage)
        return text + QStringLiteral("using features from ") + fScript->DisplayName() + QLatin1Char(' ') +
               fLanguage->DisplayName();
    return text + QStringLiteral("no OpenType layout features available.");
}

int32_t TOTLFDebugData::GetIcon() const { return OTLFImageIndex(1); }

void TOTLFDebugData::Start()
{
    if (fRoot) fInternalIndex = fRoot->NextInternalIndex();
}

void TOTLFDebugData::StoreScriptLanguage(const TOpenTypeFeatureScript* aScript,
                                         const TOpenTypeFeatureLanguage* aLanguage, const TTag& aClusterScript)
{
    fScript = aScript;
    fLanguage = aLanguage;
    fClusterScript = aClusterScript;
    if (aScript && !IsKnownScriptTag(aScript->Tag()))
        StoreWarning(QStringLiteral("Script with tag %1 is unknown").arg(ScriptTagToTrimmedString(aScript->Tag())));
    // The default language is exempt from the check, so its tag does not cause a warning.
    if (aLanguage && !aLanguage->IsDefault() && !IsKnownLanguageTag(aLanguage->Tag()))
        StoreWarning(
            QStringLiteral("Language with tag %1 is unknown").arg(LanguageTagToTrimmedString(aLanguage->Tag())));
}

// The same pair again goes on in the current node. A different pair opens a new one and drops the
// lookup and subtable cursors, which point into the old feature.
void TOTLFDebugData::StoreFeature(const TOpenTypeFeature* aSource, const TOpenTypeFeature* aTarget)
{
    if (fLastFeature && fLastFeature->SourceFeature() == aSource && fLastFeature->TargetFeature() == aTarget)
        return;
    fLastFeature = Make<TOTLFDebugFeature>(aSource, aTarget);
    fCurrentFeatureTag = aSource ? aSource->Tag() : TTag();
    fLastLookup = nullptr;
    ClearLastLookupSub();
}

void TOTLFDebugData::StoreLookup(const TAbstractFeatureSetLookup* aLookup, int32_t aSequence)
{
    // While a context rule is open, lookups are the ones it calls, so they go to the rule and
    // leave the outer cursors untouched.
    if (fLastContextRule) {
        fLastContextRule->StoreLookup(aLookup, aSequence);
        return;
    }
    // The sequence is compared as well, so one lookup applied at two sequence positions gets two
    // nodes.
    if (fLastLookup && fLastLookup->Lookup() == aLookup && fLastLookup->Sequence() == aSequence) return;
    if (!fLastFeature) return;
    fLastLookup = fLastFeature->StoreLookup(aLookup, aSequence);
    ClearLastLookupSub();
}

// Closes the lookup, so that storing the same one again starts a new node.
void TOTLFDebugData::StoreLookupDone()
{
    if (fLastContextRule) {
        fLastContextRule->StoreLookupDone();
        return;
    }
    fLastLookup = nullptr;
    ClearLastLookupSub();
}

void TOTLFDebugData::StoreLookupSub(const TAbstractFeatureSetLookupSub* aSubTable)
{
    if (fLastContextRule) {
        fLastContextRule->StoreLookupSub(aSubTable);
        return;
    }
    // The subtable was packed as merely tried, but now more is to be stored under it, so it is
    // turned into a real node. A packed subtable other than this one can stay packed.
    if (fPackedLastSub == aSubTable) {
        LastLookupSub();
        return;
    }
    fPackedLastSub = nullptr;
    if (fLastLookupSub && fLastLookupSub->LookupSub() == aSubTable) return;
    if (fLastLookup) fLastLookupSub = fLastLookup->StoreLookupSub(aSubTable);
}

// Unpacks the latest subtable on demand. It changes the cursors although it is const, because the
// tree reads the same before and after.
TOTLFDebugLookupSub* TOTLFDebugData::LastLookupSub() const
{
    if (!fPackedLastSub) return fLastLookupSub;
    const TAbstractFeatureSetLookupSub* sub = fPackedLastSub;
    // Cleared first, so that a later call returns the node and does not take another subtable off
    // the list.
    fPackedLastSub = nullptr;
    if (!fLastLookup) return fLastLookupSub;
    TContextRule* const* rules = nullptr;
    int32_t ruleCount = 0;
    int32_t firstIndex = 0;
    const TAbstractFeatureSetLookupSub* packed = nullptr;
    if (fLastLookup->TakeLastSubTableTried(packed, rules, ruleCount, firstIndex)) {
        // The packed subtable was last in the lookup, so appending the node puts it back in the
        // same place, and the reserved number keeps it the same for break points.
        fLastLookupSub = fLastLookup->MakeNumbered<TOTLFDebugLookupSub>(firstIndex, packed);
        fLastLookupSub->AppendKeptRulesTried(rules, ruleCount, firstIndex + 1);
    } else if (auto* node = dynamic_cast<TOTLFDebugLookupSub*>(fLastLookup->LastStored());
               node && node->LookupSub() == sub) {
        // The children were read meanwhile: the node is made already.
        fLastLookupSub = node;
    }
    return fLastLookupSub;
}

// Stores aCount subtables tried at aRepeat glyphs in a row. False means that nothing was stored,
// because a context rule is open or no lookup is. The arrays are kept by address, so they should
// come from KeepSubTables() or live as long as the trace.
bool TOTLFDebugData::StoreLookupSubsTried(const TSubTableTried* aSubTables, int32_t aCount, int32_t aRepeat)
{
    if (fLastContextRule || !fLastLookup) return false;
    if (aCount <= 0 || aRepeat <= 0) return true;
    const TSubTableTried& first = aSubTables[0];
    int32_t from = 0;
    if (fPackedLastSub == first.SubTable) LastLookupSub();
    if (fLastLookupSub && fLastLookupSub->LookupSub() == first.SubTable) {
        // The first subtable goes on in the node of the last one; a lone subtable does so
        // at every glyph.
        fLastLookupSub->AppendKeptRulesTried(first.Rules, first.RuleCount, -1, aCount == 1 ? aRepeat : 1);
        if (aCount == 1) return true;
        from = 1;
    }
    if (aCount == 1) {
        // A lone subtable: its node, in which the later glyphs' rules go on.
        fLastLookup->AppendSubTablesTried(aSubTables, 1, 1);
        fLastLookupSub = nullptr;
        fPackedLastSub = first.SubTable;
        // The first glyph's rules are in the packed entry. The other aRepeat - 1 rounds go into
        // the same node, which therefore has to be real.
        if (aRepeat > 1 && first.RuleCount > 0)
            LastLookupSub()->AppendKeptRulesTried(first.Rules, first.RuleCount, -1, aRepeat - 1);
        return true;
    }
    // Several subtables: every glyph after the first gives each of them a node anew.
    fLastLookup->AppendSubTablesTried(aSubTables + from, aCount - from, 1);
    if (aRepeat > 1) fLastLookup->AppendSubTablesTried(aSubTables, aCount, aRepeat - 1);
    fLastLookupSub = nullptr;
    fPackedLastSub = aSubTables[aCount - 1].SubTable;
    return true;
}

// Copies the table and each rule list into the arena, but not the rules themselves. Reusing the
// returned pointer lets repeated passes merge, since AppendSubTablesTried() compares addresses.
const TSubTableTried* TOTLFDebugData::KeepSubTables(const TSubTableTried* aSubTables, int32_t aCount)
{
    if (aCount <= 0) return nullptr;
    TSubTableTried* kept = Arena().Copy(aSubTables, size_t(aCount));
    for (int32_t i = 0; i < aCount; ++i)
        if (kept[i].RuleCount > 0) kept[i].Rules = Arena().Copy(kept[i].Rules, size_t(kept[i].RuleCount));
    return kept;
}

// Finds the deepest open node, with an open context rule going before the outer cursors. The call
// may unpack the last subtable, because the caller is about to store something in it.
TOTLFDebugActions* TOTLFDebugData::CurrentNode() const
{
    if (fLastContextRule) {
        if (fLastContextRule->LastLookupSub()) return fLastContextRule->LastLookupSub();
        if (fLastContextRule->LastLookup()) return fLastContextRule->LastLookup();
        return fLastContextRule;
    }
    if (TOTLFDebugLookupSub* sub = LastLookupSub()) return sub;
    if (fLastLookup) return fLastLookup;
    if (fLastFeature) return fLastFeature;
    return const_cast<TOTLFDebugData*>(this);
}

TOTLFDebugLookupSub* TOTLFDebugData::CurrentSubTable() const
{
    return fLastContextRule ? fLastContextRule->LastLookupSub() : LastLookupSub();
}

void TOTLFDebugData::StoreBeginContextRule(const TContextRule* aRule, bool aReverse)
{
    TOTLFDebugLookupSub* sub = CurrentSubTable();
    if (!sub) return;
    // The enclosing rule is pushed even when it is null, so that StoreEndContextRule() restores
    // exactly the state before this rule.
    fStack.push_back(fLastContextRule);
    fLastContextRule = sub->Make<TOTLFDebugContextRule>(aRule, aReverse);
}

void TOTLFDebugData::StoreContextRuleTried(const TContextRule* aRule)
{
    // A rule that did not match needs no stack entry: with a subtable at hand, its node is made
    // and the open rule stays as it was.
    if (TOTLFDebugLookupSub* sub = CurrentSubTable()) sub->Make<TOTLFDebugContextRule>(aRule, false);
    else StoreEndContextRule();
}

void TOTLFDebugData::StoreContextRulesTried(TContextRule* const* aRules, int32_t aCount)
{
    if (TOTLFDebugLookupSub* sub = CurrentSubTable()) {
        // The rules are packed into one slot instead of one node each, and the array is copied, so
        // the caller may reuse it.
        sub->AppendRulesTried(aRules, aCount);
        return;
    }
    for (int32_t i = 0; i < aCount; ++i) StoreEndContextRule();
}

void TOTLFDebugData::StoreEndContextRule()
{
    // An empty stack means that no outer rule is left, so later calls go to the lookup and
    // subtable cursors again.
    if (fStack.empty()) {
        fLastContextRule = nullptr;
        return;
    }
    fLastContextRule = fStack.back();
    fStack.pop_back();
}

void TOTLFDebugData::StoreRuleMatch(const QString& aText)
{
    if (fLastContextRule) fLastContextRule->StoreRuleMatch(aText);
    else StoreError(QStringLiteral("Failed to store substitution"));
}

TOTLFDebugActionSingle* TOTLFDebugData::StoreSingle(int32_t aIndex, const void* aRule, const TGlyphContainer* aGlyph,
                                                    const QString& aText)
{
    return StoreAction<TOTLFDebugActionSingle>("single", aRule, aGlyph, aText, aIndex);
}

// Takes the value in place of a finished text; the wording is chosen when the line is displayed.
TOTLFDebugActionSingle* TOTLFDebugData::StoreSingle(int32_t aIndex, const void* aRule, const TGlyphContainer* aGlyph,
                                                    const TOTGPOSValue& aValue, bool aLeftToRight)
{
    return StoreAction<TOTLFDebugActionSingle>("single", aRule, aGlyph, aValue, aLeftToRight, aIndex);
}

TOTLFDebugActionPair* TOTLFDebugData::StorePair(int32_t aFirst, int32_t aSecond, const void* aRule,
                                                const TGlyphContainer* aFirstGlyph,
                                                const TGlyphContainer* aSecondGlyph, const QString& aText)
{
    return StoreAction<TOTLFDebugActionPair>("pair", aRule, aFirstGlyph, aSecondGlyph, aText, aFirst, aSecond);
}

TOTLFDebugActionPair* TOTLFDebugData::StorePair(int32_t aFirst, int32_t aSecond, const void* aRule,
                                                const TGlyphContainer* aFirstGlyph,
                                                const TGlyphContainer* aSecondGlyph, const TOTGPOSValue& aFirstValue,
                                                const TOTGPOSValue& aSecondValue, bool aLeftToRight)
{
    return StoreAction<TOTLFDebugActionPair>("pair", aRule, aFirstGlyph, aSecondGlyph, aFirstValue, aSecondValue,
                                             aLeftToRight, aFirst, aSecond);
}

TOTLFDebugActionMark* TOTLFDebugData::StoreMark(int32_t aFirst, int32_t aSecond, const TGlyphClass* aGroupFirst,
                                                const TGlyphClass* aGroupSecond, const TGlyphContainer* aFirstGlyph,
                                                const TGlyphContainer* aSecondGlyph, int32_t aComponent,
                                                const QString& aText)
{
    return StoreAction<TOTLFDebugActionMark>("mark", aGroupFirst, aGroupSecond, aFirstGlyph, aSecondGlyph, aComponent,
                                             aText, aFirst, aSecond);
}

TOTLFDebugActionMark* TOTLFDebugData::StoreMark(int32_t aFirst, int32_t aSecond, const TGlyphClass* aGroupFirst,
                                                const TGlyphClass* aGroupSecond, const TGlyphContainer* aFirstGlyph,
                                                const TGlyphContainer* aSecondGlyph, int32_t aComponent,
                                                const int32_t* aOffset)
{
    return StoreAction<TOTLFDebugActionMark>("mark", aGroupFirst, aGroupSecond, aFirstGlyph, aSecondGlyph, aComponent,
                                             aOffset, aFirst, aSecond);
}

TOTLFDebugActionSubstitution* TOTLFDebugData::StoreSubstitution(int32_t aIndex, const void* aRule,
                                                                const TGlyphContainer* aInput,
                                                                const TGlyphContainer* aOutput,
                                                                const QString& aInputText,
                                                                const QString& aOutputText)
{
    return StoreAction<TOTLFDebugActionSubstitution>("substitution", aRule, aInput, aOutput, aInputText, aOutputText,
                                                     aIndex);
}

void TOTLFDebugData::StoreVariation(const TOpenTypeFeatureVariation* aVariation)
{
    fLastVariation = Make<TOTLFDebugVariation>(aVariation);
    // The variation ends the current feature, so the next StoreFeature() makes a new node even for
    // the same pair, and lines stored before it hang directly under the segment.
    fLastFeature = nullptr;
    fCurrentFeatureTag = TTag();
    fLastLookup = nullptr;
    ClearLastLookupSub();
}

void TOTLFDebugData::StoreVariationSubstitution(const TOpenTypeFeature* aFrom, const TOpenTypeFeature* aTo)
{
    if (fLastVariation)
        fLastVariation->Make<TOTLFDebugVariationSubstitution>(aFrom, aTo);
}

void TOTLFDebugData::StoreLine(const QString& aText, TOTLFDebugMessageType aType)
{
    CurrentNode()->StoreInformation(aText, aType, false);
}

void TOTLFDebugData::StoreGlyphNames(const QString& aTitle, const TOTLFDebugGlyphNames::TEntry* aEntries,
                                     int32_t aCount)
{
    TOTLFDebugActions* node = CurrentNode();
    // The node reads the entries again whenever its text is asked for, so they are copied out of
    // the caller's array. With no entries, the text is just the title and a colon.
    const TOTLFDebugGlyphNames::TEntry* kept = aCount > 0 ? Arena().Copy(aEntries, size_t(aCount)) : nullptr;
    node->Make<TOTLFDebugGlyphNames>(aTitle, kept, aCount);
}

void TOTLFDebugData::StoreFirstClassMatch(const TGlyphClass* aClass, int32_t aIndex, const TGlyphContainer* aGlyph)
{
    CurrentNode()->Make<TOTLFDebugFirstClassMatch>(aClass, aIndex, aGlyph);
}

void TOTLFDebugData::StoreStep(TOTLFDebugGeneric*& aNode, const char* aTitle, const QString& aText)
{
    // The caller holds aNode and passes null for the first line. The heading is made along with
    // that line, so a step without lines leaves no empty heading, and later lines join the same
    // node until the caller resets the pointer.
    if (!aNode) aNode = Make<TOTLFDebugGeneric>(QString::fromLatin1(aTitle));
    aNode->StoreInformation(aText, dmtPlain, false);
}


} // namespace vellumite
