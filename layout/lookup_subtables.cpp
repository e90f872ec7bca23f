#include "layout/lookup_subtables.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "fontdata/stream_helper.h"
#include "layout/glyph_class_list.h"
#include "layout/glyph_table.h"
#include "layout/lookup_base.h"
#include "layout/shaping_segment.h"
#include "platform/format.h"
#include "platform/read_error.h"

namespace vellumite {

// --- TAbstractFeatureSetLookupSub ------------------------------------------------------

TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub(TOpenTypeFeatureSet* aFeatureSet,
                                                           TAbstractFeatureSetLookup* aParent)
    : TAbstractFeatureSetObject(aFeatureSet), fParent(aParent)
{
}

bool TAbstractFeatureSetLookupSub::IsGPOS() const { return fParent && fParent->IsGPOS(); }

bool TAbstractFeatureSetLookupSub::IsGSUB() const { return fParent && fParent->IsGSUB(); }

void TAbstractFeatureSetLookupSub::BreakReferencedClasses()
{
    TGlyphClassList& classes = GlyphClassesOf(*FeatureSet());
    classes.ClearReferences();
    ReferenceClasses(false);
    const int32_t count = classes.Count();
    for (int32_t i = 0; i < count; ++i) {
        TGlyphClass* c = classes.Items(i);
        if (c->RefCount() > 0 && c->Source() != gcsSingle) BreakClass(c);
    }
    SortItems();
}

bool TAbstractFeatureSetLookupSub::SameLookupKind(const TAbstractFeatureSetLookupSub& aOther) const
{
    return Parent()->GetLookupKind() == aOther.Parent()->GetLookupKind();
}

QString TAbstractFeatureSetLookupSub::GetDisplayName() const
{
    const int32_t n = GetItemCount();
    if (n < 0) return Name();
    const int32_t f = GetFullItemCount();
    if (f < 0) return Format(QStringLiteral("%s (%d)"), {Name(), n});
    return Format(QStringLiteral("%s (%d/%d)"), {Name(), n, f});
}

void TAbstractFeatureSetLookupSub::LoadFromProjectStreamZX13(TStream& aStream)
{
    TAbstractFeatureSetObject::LoadFromProjectStreamZX13(aStream);
    if (SectionVersionOf(*FeatureSet()) < 10) return;
    TStreamHelper helper(aStream);
    fInternalFlags = helper.ReadWord();
    if (!(fInternalFlags & kSubFlagExtraData)) return;
    const int32_t size = helper.ReadInteger();
    if (size < 0 || size > helper.Remaining()) RaiseStreamReadError();
    aStream.Seek(size, soCurrent);
}

void TAbstractFeatureSetLookupSub::SaveToProjectStreamZX14(TStream& aStream) const
{
    TAbstractFeatureSetObject::SaveToProjectStreamZX14(aStream);
    TMemoryStream extra;
    SaveExtraData(extra);
    if (extra.Size() > 0) fInternalFlags |= kSubFlagExtraData;
    TStreamHelper helper(aStream);
    helper.WriteWord(fInternalFlags);
    if (extra.Size() == 0) return;
    helper.WriteInteger(static_cast<int32_t>(extra.Size()));
    extra.SetPosition(0);
    aStream.CopyFrom(extra, extra.Size());
}

void TAbstractFeatureSetLookupSub::SaveExtraData(TMemoryStream&) const { fInternalFlags = 0; }

// --- TFeatureSetLookupSubList ----------------------------------------------------------

TFeatureSetLookupSubList::~TFeatureSetLookupSubList() = default;

TAbstractFeatureSetLookupSub* TFeatureSetLookupSubList::Items(int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    return fItems[static_cast<size_t>(aIndex)].get();
}

int32_t TFeatureSetLookupSubList::IndexOf(const TAbstractFeatureSetLookupSub* aSubTable) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (fItems[static_cast<size_t>(i)].get() == aSubTable) return i;
    return -1;
}

int32_t TFeatureSetLookupSubList::Add(std::unique_ptr<TAbstractFeatureSetLookupSub> aSubTable)
{
    TLayoutModelStamp::Changed();
    fItems.push_back(std::move(aSubTable));
    return Count() - 1;
}

void TFeatureSetLookupSubList::Insert(int32_t aIndex, std::unique_ptr<TAbstractFeatureSetLookupSub> aSubTable)
{
    if (aIndex < 0 || aIndex > Count()) throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    TLayoutModelStamp::Changed();
    fItems.insert(fItems.begin() + aIndex, std::move(aSubTable));
}

void TFeatureSetLookupSubList::Delete(int32_t aIndex)
{
    Items(aIndex);
    TLayoutModelStamp::Changed();
    fItems.erase(fItems.begin() + aIndex);
}

std::unique_ptr<TAbstractFeatureSetLookupSub> TFeatureSetLookupSubList::Extract(int32_t aIndex)
{
    Items(aIndex);
    TLayoutModelStamp::Changed();
    std::unique_ptr<TAbstractFeatureSetLookupSub> sub = std::move(fItems[static_cast<size_t>(aIndex)]);
    fItems.erase(fItems.begin() + aIndex);
    return sub;
}

void TFeatureSetLookupSubList::Clear()
{
    TLayoutModelStamp::Changed();
    // The last first, as the items were made.
    while (!fItems.empty()) fItems.pop_back();
}

int32_t TFeatureSetLookupSubList::GetItemCount() const
{
    int32_t total = 0;
    ForEach([&](const TAbstractFeatureSetLookupSub& s) { total += s.GetItemCount(); });
    return total;
}

int32_t TFeatureSetLookupSubList::GetFullItemCount() const
{
    int32_t total = -1;
    for (const auto& sub : fItems) {
        const int32_t full = sub->GetFullItemCount();
        if (full == -1) return total;
        total = std::max(total, 0) + full;
    }
    return total;
}

int32_t TFeatureSetLookupSubList::GetMaxContext() const
{
    int32_t most = 0;
    ForEach([&](const TAbstractFeatureSetLookupSub& s) { most = std::max(most, s.GetMaxContext()); });
    return most;
}

bool TFeatureSetLookupSubList::GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData)
{
    return std::any_of(fItems.begin(), fItems.end(),
                       [&](const auto& s) { return s->GetSuggestedGlyphNameInfo(aGlyphNameData); });
}

bool TFeatureSetLookupSubList::GetInputClass(int32_t aIndex, TGlyphClass& aClass)
{
    return std::all_of(fItems.begin(), fItems.end(), [&](const auto& s) { return s->GetInputClass(aIndex, aClass); });
}

int32_t TFeatureSetLookupSubList::MarkGlyphFlags()
{
    int32_t changed = 0;
    for (const auto& sub : fItems) changed += sub->MarkGlyphFlags();
    return changed;
}

bool TFeatureSetLookupSubList::Matches(const TFeatureSetLookupSubList& aOther) const
{
    if (Count() != aOther.Count()) return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (!fItems[static_cast<size_t>(i)]->Matches(*aOther.fItems[static_cast<size_t>(i)])) return false;
    return true;
}

namespace {

// What each subtable of a lookup reaches (nothing is asked of more than 64 subtables).
struct TSubTableReaches {
    std::vector<TShapingReach> Reach;
    // The subtables without a reach: they may act anywhere.
    uint64_t Anywhere = 0;
};

TSubTableReaches ReachesOf(const std::vector<std::unique_ptr<TAbstractFeatureSetLookupSub>>& aItems,
                           TCustomScriptSegment& aScriptSegment)
{
    TSubTableReaches reaches;
    const size_t count = aItems.size();
    if (count > 64) return reaches;
    reaches.Reach.resize(count);
    for (size_t i = 0; i < count; ++i)
        if (!aItems[i]->GetShapingReach(aScriptSegment, reaches.Reach[i])) {
            reaches.Reach[i] = TShapingReach();
            reaches.Anywhere |= uint64_t(1) << i;
        }
    return reaches;
}

// Which subtables of a lookup (64 at the most) can act at a glyph, by the glyph, made from
// the subtables and what they reach and nothing else: the list keeps it for the next
// applications while the subtables and their reach stay the same. The others are only
// traced.
class TSubTablesByFirstGlyph {
public:
    TSubTablesByFirstGlyph(const std::vector<std::unique_ptr<TAbstractFeatureSetLookupSub>>& aItems,
                           TSubTableReaches aReaches)
        : fReach(std::move(aReaches.Reach)), fAnywhere(aReaches.Anywhere)
    {
        const size_t count = aItems.size();
        fSubTables.reserve(count);
        for (const auto& sub : aItems) fSubTables.push_back(sub.get());
        for (const TShapingReach& reach : fReach)
            if (reach.Keys && !reach.Keep) fKeepsItsKeys = false;
        if (count > 64) return;
        fTried.resize(count);
        size_t glyphs = 0, keyed = 0;
        for (size_t i = 0; i < count; ++i) {
            fTried[i] = {fSubTables[i], nullptr, 0};
            if (fAnywhere & (uint64_t(1) << i)) continue;
            fIndexed = true;
            const TShapingReach& reach = fReach[i];
            fTried[i].Rules = reach.RulesTried.data();
            fTried[i].RuleCount = static_cast<int32_t>(reach.RulesTried.size());
            if (reach.Keys) {
                keyed += reach.Keys->Count();
                fKeyed.push_back({reach.Keys, uint64_t(1) << i});
            } else {
                glyphs += reach.Glyphs.size();
            }
        }
        if (!fIndexed) return;
        // Small tables are asked together with the glyph lists.
        const bool merge = fKeyed.size() > 1 || glyphs > 0 ? keyed <= kMergedGlyphs : false;
        if (glyphs > 0 || merge) fMasks = TGlyphTable<uint64_t>(glyphs + (merge ? keyed : 0));
        for (size_t i = 0; i < count; ++i)
            for (const TGlyphContainer* glyph : fReach[i].Glyphs)
                if (uint64_t* mask = fMasks.Insert(glyph, 0)) *mask |= uint64_t(1) << i;
        if (merge) {
            for (const TKeyed& k : fKeyed)
                k.Keys->ForEachGlyph([&](const TGlyphContainer* aGlyph) { *fMasks.Insert(aGlyph, 0) |= k.Bit; });
            fKeyed.clear();
        }
        if (fKeyed.size() == 1 && fMasks.Count() == 0) {
            fOnly = fKeyed.front();
            fKeyed.clear();
        }
        if (fOnly.Keys && fOnly.Keys->Count() == 0) fOnly = TKeyed();
        fAsk = fOnly.Keys ? fOnly.Keys : fMasks.Count() > 0 ? &fMasks : nullptr;
        // A record without a glyph is asked as before.
        fMayAct.Add(nullptr);
        if (fAnywhere) fMayAct.AddAll();
        if (fAsk) fMayAct.Add(fAsk->Digest());
        for (const TKeyed& k : fKeyed) fMayAct.Add(k.Keys->Digest());
    }
    // The table was made from aItems reaching aReaches. A subtable's table of glyphs is
    // the same when it is the same object, which the table keeps alive.
    bool MadeFrom(const std::vector<std::unique_ptr<TAbstractFeatureSetLookupSub>>& aItems,
                  const TSubTableReaches& aReaches) const
    {
        if (aItems.size() != fSubTables.size() || aReaches.Anywhere != fAnywhere ||
            aReaches.Reach.size() != fReach.size())
            return false;
        for (size_t i = 0; i < fSubTables.size(); ++i)
            if (aItems[i].get() != fSubTables[i]) return false;
        for (size_t i = 0; i < fReach.size(); ++i) {
            const TShapingReach& now = aReaches.Reach[i];
            const TShapingReach& then = fReach[i];
            if (now.Keys != then.Keys || now.Keep != then.Keep || (now.Keys && !now.Keep) ||
                now.Glyphs != then.Glyphs || now.RulesTried != then.RulesTried)
                return false;
        }
        return true;
    }
    // Every table of glyphs it asks lives as long as it does: it may serve later
    // applications.
    bool KeepsItsKeys() const { return fKeepsItsKeys; }
    // Some subtable can be passed by at some glyph.
    bool Indexed() const { return fIndexed; }
    // The subtables that can act at a glyph showing aGlyph, a bit each.
    uint64_t Acting(const TGlyphContainer* aGlyph) const { return fMayAct.MayHold(aGlyph) ? ActingAmong(aGlyph) : 0; }
    // The same for a glyph the digest MayAct may hold.
    uint64_t ActingAmong(const TGlyphContainer* aGlyph) const
    {
        uint64_t acting = fAnywhere;
        if (fAsk) {
            const size_t at = fAsk->SlotOf(aGlyph);
            if (at != TGlyphKeys::kNone) acting |= fOnly.Keys ? fOnly.Bit : fMasks.ValueAt(at);
        }
        for (const TKeyed& keyed : fKeyed)
            if (keyed.Keys->Contains(aGlyph)) acting |= keyed.Bit;
        return acting;
    }
    static bool NoneActs(const void* aTable, const TGlyphContainer* aGlyph)
    {
        // The walk asks only glyphs the digest may hold.
        return static_cast<const TSubTablesByFirstGlyph*>(aTable)->ActingAmong(aGlyph) == 0;
    }
    // The glyphs where some subtable may act are among these.
    const TGlyphDigest& MayAct() const { return fMayAct; }
    // What passing every subtable by leaves in the trace, in their order.
    const std::vector<TSubTableTried>& Tried() const { return fTried; }

private:
    struct TKeyed {
        const TGlyphKeys* Keys = nullptr;
        uint64_t Bit = 0;
    };
    // Up to this many glyphs in all the tables of several subtables are merged.
    static constexpr size_t kMergedGlyphs = 512;

    // What the table was made from (each reach's Keep holds its table of glyphs).
    std::vector<const TAbstractFeatureSetLookupSub*> fSubTables;
    std::vector<TShapingReach> fReach;
    uint64_t fAnywhere = 0;
    bool fKeepsItsKeys = true;
    bool fIndexed = false;
    TGlyphTable<uint64_t> fMasks;
    std::vector<TKeyed> fKeyed;
    // The one table of a subtable asked, when there is one and nothing is merged.
    TKeyed fOnly;
    // fOnly's table or fMasks, when it holds a glyph.
    const TGlyphKeys* fAsk = nullptr;
    TGlyphDigest fMayAct;
    std::vector<TSubTableTried> fTried;
};

// The table in one application of the lookup to a segment, and the subtables tried as the
// segment's observer keeps them (none without an observer).
struct TSubTablesApplied {
    const TSubTablesByFirstGlyph* Table = nullptr;
    const TSubTableTried* Kept = nullptr;
    // What passing subtables by from aIndex on leaves in the trace.
    const TSubTableTried* Tried(int32_t aIndex) const { return Kept + aIndex; }
};

const TTag kRandomFeature("rand");

// The table of aItems for this application: the one kept in aKept while the change
// stamp is aKeptStamp, or, after an edit, while the subtables reach the same glyphs; else
// a new one, which is kept. The segment holds it for the application under aOwner (no
// copy: the kept table is shared), and the subtables tried as its observer keeps them
// under the next address.
TSubTablesApplied SubTablesByFirstGlyph(
    const void* aOwner, const std::vector<std::unique_ptr<TAbstractFeatureSetLookupSub>>& aItems,
    TCustomScriptSegment& aScriptSegment, std::shared_ptr<const void>& aKept, uint64_t& aKeptStamp, std::mutex& aLock)
{
    TSubTablesApplied applied;
    applied.Table = &aScriptSegment.ShapingTableOf<const TSubTablesByFirstGlyph>(aOwner, [&] {
        std::shared_ptr<const TSubTablesByFirstGlyph> table;
        const uint64_t stamp = TLayoutModelStamp::Current();
        {
            const std::lock_guard<std::mutex> lock(aLock);
            auto kept = std::static_pointer_cast<const TSubTablesByFirstGlyph>(aKept);
            if (kept && aKeptStamp == stamp && kept->KeepsItsKeys()) table = std::move(kept);
        }
        if (!table) {
            TSubTableReaches reaches = ReachesOf(aItems, aScriptSegment);
            {
                const std::lock_guard<std::mutex> lock(aLock);
                auto kept = std::static_pointer_cast<const TSubTablesByFirstGlyph>(aKept);
                if (kept && kept->MadeFrom(aItems, reaches)) table = std::move(kept);
            }
            if (!table) table = std::make_shared<const TSubTablesByFirstGlyph>(aItems, std::move(reaches));
            const std::lock_guard<std::mutex> lock(aLock);
            aKept = table;
            aKeptStamp = stamp;
        }
        return table;
    });
    TShapingObserver* observer = aScriptSegment.Observer();
    if (observer && applied.Table->Indexed()) {
        const TSubTablesByFirstGlyph& table = *applied.Table;
        applied.Kept = aScriptSegment.ShapingTableOf<const TSubTableTried* const>(
            static_cast<const char*>(aOwner) + 1, [&] {
                return std::make_shared<const TSubTableTried* const>(
                    observer->KeepSubTablesTried(table.Tried().data(), static_cast<int32_t>(table.Tried().size())));
            });
    }
    return applied;
}

// The subtables in order at aIndex until one applies; those that cannot act there (by
// aApplied's table, when it is indexed: aActing, the table's answer for the glyph) are
// only traced.
bool ApplySubTablesAt(const std::vector<std::unique_ptr<TAbstractFeatureSetLookupSub>>& aItems,
                      const TSubTablesApplied& aApplied, TCustomScriptSegment& aScriptSegment, int32_t aIndex,
                      int32_t aAlternateIndex, uint64_t aActing)
{
    const TSubTablesByFirstGlyph& table = *aApplied.Table;
    TShapingObserver* observer = aScriptSegment.Observer();
    if (table.Indexed()) {
        // The subtables that cannot act here are traced as tried, in their order.
        uint64_t acting = aActing;
        const int32_t count = static_cast<int32_t>(aItems.size());
        int32_t from = 0;
        while (acting) {
            const int32_t i = std::countr_zero(acting);
            acting &= acting - 1;
            TAbstractFeatureSetLookupSub& sub = *aItems[static_cast<size_t>(i)];
            if (observer) {
                if (i > from) observer->StoreLookupSubsTried(aApplied.Tried(from), i - from, 1);
                observer->StoreLookupSub(sub);
            }
            from = i + 1;
            if (sub.ApplyToRun(aScriptSegment, aIndex, aAlternateIndex)) return true;
        }
        if (observer && count > from) observer->StoreLookupSubsTried(aApplied.Tried(from), count - from, 1);
        return false;
    }
    for (const auto& sub : aItems) {
        if (observer) observer->StoreLookupSub(*sub);
        if (sub->ApplyToRun(aScriptSegment, aIndex, aAlternateIndex)) return true;
    }
    return false;
}

} // namespace

bool TFeatureSetLookupSubList::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex,
                                          int32_t aAlternateIndex)
{
    const int32_t alternate = aScriptSegment.GetCurrentFeatureTag() == kRandomFeature ? -1 : aAlternateIndex;
    if (!fItems.empty() && aIndex >= 0 && aIndex < aScriptSegment.GlyphCount()) {
        const TSubTablesApplied applied =
            SubTablesByFirstGlyph(this, fItems, aScriptSegment, fShapingReach, fShapingReachStamp, fShapingReachLock);
        return ApplySubTablesAt(fItems, applied, aScriptSegment, aIndex, alternate,
                                applied.Table->Acting(aScriptSegment.GetGlyph(aIndex)));
    }
    for (const auto& sub : fItems) {
        if (TShapingObserver* observer = aScriptSegment.Observer()) observer->StoreLookupSub(*sub);
        if (sub->ApplyToRun(aScriptSegment, aIndex, alternate)) return true;
    }
    return false;
}

void TFeatureSetLookupSubList::ApplyToRunFull(TCustomScriptSegment& aScriptSegment, int32_t aAlternateIndex)
{
    aScriptSegment.SetRunMode(fParent->GetRunMode());
    aScriptSegment.ResetRunIndex();
    aScriptSegment.ClearShapingTables();
    // The feature stays the same over the walk (nested lookups report none of their own).
    const TTag feature = aScriptSegment.GetCurrentFeatureTag();
    const int32_t alternate = feature == kRandomFeature ? -1 : aAlternateIndex;
    const bool everywhere = aScriptSegment.ProcessesEveryIndex(feature);
    const TSubTablesApplied applied =
        fItems.empty() ? TSubTablesApplied()
                       : SubTablesByFirstGlyph(this, fItems, aScriptSegment, fShapingReach, fShapingReachStamp, fShapingReachLock);
    const TSubTablesByFirstGlyph* table = applied.Table;
    // Glyphs in a row where no subtable can act are traced together, before anything else
    // is stored.
    int32_t passed = 0;
    TShapingObserver* const observer = aScriptSegment.Observer();
    auto tracePassed = [&] {
        if (observer && passed > 0) observer->StoreLookupSubsTried(applied.Tried(0), Count(), passed);
        passed = 0;
    };
    const bool passing = everywhere && table && table->Indexed();
    const uint16_t flags = fParent->Flags();
    const TGlyphClass* filter = fParent->FilterClass();
    const bool skipping = (flags & (kLookupFlagIgnoreBaseGlyphs | kLookupFlagIgnoreLigatures | kLookupFlagIgnoreMarks)) ||
                          filter;
    while (aScriptSegment.Running()) {
        // Every position walked and every glyph passed by is work of the budget.
        if (!aScriptSegment.SpendWork(1)) break;
        // Where every glyph is processed, the glyphs where no subtable can act are walked
        // over at once.
        if (passing) {
            const int32_t now = aScriptSegment.PassGlyphs(table->MayAct(), &TSubTablesByFirstGlyph::NoneActs, table);
            passed += now;
            if (!aScriptSegment.SpendWork(now) || !aScriptSegment.Running()) break;
        }
        const int32_t index = aScriptSegment.RunIndex();
        // A lookup starts only at a glyph its flags do not pass over (as at every glyph it
        // takes in after that).
        if (skipping && index >= 0 && index < aScriptSegment.GlyphCount() &&
            aScriptSegment.IgnoreGlyph(index, flags, filter)) {
            tracePassed();
            aScriptSegment.NextRunIndex();
            continue;
        }
        int32_t alternateHere = alternate;
        if (!everywhere) {
            tracePassed();
            if (!aScriptSegment.DoProcess(feature, index)) {
                aScriptSegment.NextRunIndex();
                continue;
            }
            if (alternate >= 0) alternateHere = aScriptSegment.AlternateIndexAt(feature, index, alternate);
        }
        if (table && index >= 0 && index < aScriptSegment.GlyphCount()) {
            const uint64_t acting = table->Indexed() ? table->Acting(aScriptSegment.GetGlyph(index)) : 0;
            if (table->Indexed() && !acting) {
                ++passed;
            } else {
                tracePassed();
                ApplySubTablesAt(fItems, applied, aScriptSegment, index, alternateHere, acting);
            }
        } else {
            tracePassed();
            ApplyToRun(aScriptSegment, index, alternateHere);
        }
        aScriptSegment.NextRunIndex();
    }
    tracePassed();
    aScriptSegment.ReportWorkSpent();
    aScriptSegment.SetRunMode(false);
    aScriptSegment.ClearShapingTables();
}

void TFeatureSetLookupSubList::Assign(const TFeatureSetLookupSubList& aOther)
{
    if (&aOther == this) return;
    Clear();
    for (const auto& source : aOther.fItems) {
        std::unique_ptr<TAbstractFeatureSetLookupSub> sub = fParent->CreateSubTable();
        TAbstractFeatureSetLookupSub* added = sub.get();
        Add(std::move(sub));
        added->AssignZX14(*source);
    }
}

void TFeatureSetLookupSubList::AutoClass() { ForEach([](TAbstractFeatureSetLookupSub& s) { s.AutoClass(); }); }

void TFeatureSetLookupSubList::BreakReferencedClasses()
{
    ForEach([](TAbstractFeatureSetLookupSub& s) { s.BreakReferencedClasses(); });
}

void TFeatureSetLookupSubList::CalculateDeletionFlags()
{
    ForEach([](TAbstractFeatureSetLookupSub& s) { s.CalculateDeletionFlags(); });
}

void TFeatureSetLookupSubList::ClearValues() { ForEach([](TAbstractFeatureSetLookupSub& s) { s.ClearValues(); }); }

void TFeatureSetLookupSubList::DeleteMarkedGlyphs()
{
    ForEach([](TAbstractFeatureSetLookupSub& s) { s.DeleteMarkedGlyphs(); });
}

void TFeatureSetLookupSubList::MoveCodepoints() { ForEach([](TAbstractFeatureSetLookupSub& s) { s.MoveCodepoints(); }); }

void TFeatureSetLookupSubList::ReferenceAnchors()
{
    ForEach([](TAbstractFeatureSetLookupSub& s) { s.ReferenceAnchors(); });
}

void TFeatureSetLookupSubList::SortItems() { ForEach([](TAbstractFeatureSetLookupSub& s) { s.SortItems(); }); }

void TFeatureSetLookupSubList::ReferenceClasses(bool aIncludeSingle)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.ReferenceClasses(aIncludeSingle); });
}

void TFeatureSetLookupSubList::ReferenceLookups(bool aIncludeRev)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.ReferenceLookups(aIncludeRev); });
}

void TFeatureSetLookupSubList::BreakClass(TGlyphClass* aClass)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.BreakClass(aClass); });
}

void TFeatureSetLookupSubList::RemoveClass(TGlyphClass* aClass)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.RemoveClass(aClass); });
}

void TFeatureSetLookupSubList::RemoveAnchorClass(TAnchorClass* aAnchorClass)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.RemoveAnchorClass(aAnchorClass); });
}

void TFeatureSetLookupSubList::ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.ReplaceAnchorClass(aOld, aNew); });
}

void TFeatureSetLookupSubList::ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.ReplaceLookup(aOld, aNew); });
}

void TFeatureSetLookupSubList::ResolveReferences(const TLookupList* aLookupList)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.ResolveReferences(aLookupList); });
}

void TFeatureSetLookupSubList::ForceDefault(TFontMaster* aMaster)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.ForceDefault(aMaster); });
}

void TFeatureSetLookupSubList::ForceIntersections()
{
    ForEach([](TAbstractFeatureSetLookupSub& s) { s.ForceIntersections(); });
}

void TFeatureSetLookupSubList::DeleteVarLayers()
{
    ForEach([](TAbstractFeatureSetLookupSub& s) { s.DeleteVarLayers(); });
}

void TFeatureSetLookupSubList::DeleteMaster(TFontMaster* aMaster)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.DeleteMaster(aMaster); });
}

void TFeatureSetLookupSubList::Reinterpolate(TFontMaster* aMaster)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.Reinterpolate(aMaster); });
}

void TFeatureSetLookupSubList::LoadFromUndoStreamMasters(TStream& aStream)
{
    ForEach([&](TAbstractFeatureSetLookupSub& s) { s.LoadFromUndoStreamMasters(aStream); });
}

void TFeatureSetLookupSubList::SaveToUndoStreamMasters(TStream& aStream) const
{
    ForEach([&](const TAbstractFeatureSetLookupSub& s) { s.SaveToUndoStreamMasters(aStream); });
}

void TFeatureSetLookupSubList::RemoveInvalidItems()
{
    ForEach([](TAbstractFeatureSetLookupSub& s) { s.RemoveInvalidItems(); });
}

void TFeatureSetLookupSubList::RemoveEmptySubTables()
{
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (fItems[static_cast<size_t>(i)]->GetEmpty()) Delete(i);
}

int32_t TFeatureSetLookupSubList::SplitForSave()
{
    TLayoutModelStamp::Changed();
    for (int32_t i = 0; i < Count(); ++i) fItems[static_cast<size_t>(i)]->SplitForSave();
    return Count();
}

void TFeatureSetLookupSubList::PrepareForFontSave()
{
    TLayoutModelStamp::Changed();
    for (int32_t i = Count() - 1; i >= 0; --i) fItems[static_cast<size_t>(i)]->PrepareForFontSave();
}

void TFeatureSetLookupSubList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    // A subtable record holds at least its name and comment lengths.
    const int32_t count = helper.ReadCount(8);
    Clear();
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TAbstractFeatureSetLookupSub> sub = fParent->CreateSubTable();
        TAbstractFeatureSetLookupSub* added = sub.get();
        Add(std::move(sub));
        added->LoadFromProjectStreamZX13(aStream);
    }
}

void TFeatureSetLookupSubList::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper(aStream).WriteInteger(Count());
    ForEach([&](const TAbstractFeatureSetLookupSub& s) { s.SaveToProjectStreamZX14(aStream); });
}

void TFeatureSetLookupSubList::LoadFromUndoStream(TStream& aStream)
{
    const int32_t count = TStreamHelper(aStream).ReadInteger();
    if (count < 0 || count > Count()) RaiseStreamReadError();
    TLayoutModelStamp::Changed();
    for (int32_t i = 0; i < count; ++i) fItems[static_cast<size_t>(i)]->LoadFromUndoStream(aStream);
    ResolveReferences(nullptr);
}

void TFeatureSetLookupSubList::SaveToUndoStream(TStream& aStream) const
{
    TStreamHelper(aStream).WriteInteger(Count());
    ForEach([&](const TAbstractFeatureSetLookupSub& s) { s.SaveToUndoStream(aStream); });
}

} // namespace vellumite
