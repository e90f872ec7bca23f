/*
 * Keeps a feature set's lookups in order and lets features refer to them by position. The owning
 * list creates each lookup through the class its feature set has for the kind, adds it, fills it
 * from a stream or another lookup, and resolves nested references once the whole list exists. The
 * reference list stores no lookups of its own: copying and loading turn ids into entries of the
 * owning list, which must therefore be filled first. The other operations mostly pass one call on
 * to each lookup or its subtables.
 */
#include "layout/lookup_lists.h"

#include "fontdata/stream_helper.h"
#include "layout/feature_set.h"
#include "layout/naming_helpers.h"
#include "platform/format.h"
#include "platform/strutils.h"

namespace vellumite {

// --- TFeatureSetLookupList -------------------------------------------------------------

TAbstractFeatureSetLookup* TFeatureSetLookupList::FindByName(const QString& aName) const
{
    return FindItemByName(*this, aName);
}

bool TFeatureSetLookupList::HasUniqueName(const TAbstractFeatureSetLookup& aLookup) const
{
    return HasUniqueItemName(*this, aLookup);
}

// The suffix is always put on the name held at entry, so attempts do not pile up: "kern" tries
// "kern_1", then "kern_2", not "kern_1_2". A name that is already unique stays as it is, while an
// empty one counts as not unique and becomes at least "_1".
void TFeatureSetLookupList::ForceUniqueName(TAbstractFeatureSetLookup& aLookup, bool aUseTypeDescription)
{
    const QString original = aLookup.Name();
    for (int32_t k = 1; !HasUniqueName(aLookup); ++k)
        aLookup.SetName(aUseTypeDescription ? Format(QStringLiteral("%s%d"), {aLookup.LookupTypeDescription(), k})
                                            : Format(QStringLiteral("%s_%d"), {original, k}));
}

void TFeatureSetLookupList::CreatePrettyNames(bool aForce)
{
    TLookupNamingCounter counter;
    for (TAbstractFeatureSetLookup* lookup : *this) {
        // Counted even when the lookup keeps its name, so the number is its place among lookups of
        // its kind: if the first of two is named and the second is blank, the second gets 2.
        const int32_t number = counter.IncGetCount(lookup->GetLookupKind());
        if (aForce || Trim(lookup->Name()).isEmpty())
            lookup->SetName(Format(QStringLiteral("%s%d"), {lookup->LookupTypeDescription(), number}));
        lookup->CreatePrettySubTableNames(aForce);
    }
}

void TFeatureSetLookupList::ForceValidNames()
{
    // This runs first so that a name left blank by the reduction is filled in by the naming pass
    // after it.
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->ForceValidName();
    CreatePrettyNames(false);
}

void TFeatureSetLookupList::Assign(const TFeatureSetLookupList& aOther)
{
    // Clearing the list would destroy the source when both are the same object.
    if (&aOther == this) return;
    Clear();
    TOpenTypeFeatureSet& set = *FeatureSet();
    for (const TAbstractFeatureSetLookup* source : aOther) {
        std::unique_ptr<TAbstractFeatureSetLookup> lookup = set.GetLookupClass(source->GetLookupKind()).Create(&set);
        // Taken before the move, which leaves the unique_ptr empty; the list owns the lookup from
        // then on.
        TAbstractFeatureSetLookup* added = lookup.get();
        Add(std::move(lookup));
        added->Assign(source);
    }
    UpdateIds();
    // Waits until all copies exist, since a lookup may refer to one that comes later in the list.
    ResolveReferences(nullptr);
}

TOTLFLookupFlags TFeatureSetLookupList::UsedLookupFlags() const
{
    TOTLFLookupFlags flags = 0;
    for (const TAbstractFeatureSetLookup* lookup : *this) flags |= lookup->Flags();
    return flags;
}

int32_t TFeatureSetLookupList::GetMaxContext() const
{
    int32_t most = 0;
    for (const TAbstractFeatureSetLookup* lookup : *this) most = std::max(most, lookup->GetMaxContext());
    return most;
}

// Two passes because shaping substitutes glyphs before it positions them: the GSUB marks are in
// place before any GPOS lookup looks, wherever the lookups stand in the list. Lookups with a zero
// reference count are left out, so the counts must be up to date before the call. A result of 0
// means nothing changed.
int32_t TFeatureSetLookupList::MarkGlyphFlags()
{
    int32_t changed = 0;
    for (TAbstractFeatureSetLookup* lookup : *this)
        if (lookup->RefCount() > 0 && lookup->IsGSUB()) changed += lookup->MarkGlyphFlags();
    for (TAbstractFeatureSetLookup* lookup : *this)
        if (lookup->RefCount() > 0 && lookup->IsGPOS()) changed += lookup->MarkGlyphFlags();
    return changed;
}

// As in the similar walks below, the loop runs over the live list, so the called method must not
// add lookups to it or delete them from it.
void TFeatureSetLookupList::AutoClass()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->AutoClass();
}

void TFeatureSetLookupList::CalculateDeletionFlags()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->CalculateDeletionFlags();
}

void TFeatureSetLookupList::ReferenceAnchors()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->ReferenceAnchors();
}

void TFeatureSetLookupList::ReferenceClasses(bool aIncludeSingle)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->ReferenceClasses(aIncludeSingle);
}

void TFeatureSetLookupList::ReferenceLookups(bool aIncludeRev)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->ReferenceLookups(aIncludeRev);
}

void TFeatureSetLookupList::RemoveInvalidItems()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->RemoveInvalidItems();
}

void TFeatureSetLookupList::SortItems()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->SortItems();
}

void TFeatureSetLookupList::SplitSubTables()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->SplitSubTables();
}

void TFeatureSetLookupList::PrepareForFontSave()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->PrepareForFontSave();
}

void TFeatureSetLookupList::Optimize()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->Optimize();
}

void TFeatureSetLookupList::BreakClass(TGlyphClass* aClass)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->BreakClass(aClass);
}

// The call reaches aLookup too if it is in this list; the loop itself takes nothing out of the
// list.
void TFeatureSetLookupList::RemoveLookup(TAbstractFeatureSetLookup* aLookup)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->RemoveLookup(aLookup);
}

void TFeatureSetLookupList::RemoveClass(TGlyphClass* aClass)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->RemoveClass(aClass);
}

void TFeatureSetLookupList::RemoveAnchorClass(TAnchorClass* aAnchorClass)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->RemoveAnchorClass(aAnchorClass);
}

void TFeatureSetLookupList::ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->ReplaceAnchorClass(aOld, aNew);
}

// Assign and LoadFromProjectStream pass nullptr here, after their last lookup has been added.
void TFeatureSetLookupList::ResolveReferences(const TLookupList* aLookupList)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->ResolveReferences(aLookupList);
}

void TFeatureSetLookupList::DeleteEmptySubTables()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->RemoveEmptySubTables();
}

void TFeatureSetLookupList::ForceDefault(TFontMaster* aMaster)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->SubTables().ForceDefault(aMaster);
}

void TFeatureSetLookupList::ForceIntersections()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->SubTables().ForceIntersections();
}

void TFeatureSetLookupList::DeleteVarLayers()
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->SubTables().DeleteVarLayers();
}

void TFeatureSetLookupList::DeleteMaster(TFontMaster* aMaster)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->SubTables().DeleteMaster(aMaster);
}

void TFeatureSetLookupList::DeleteEmptyLookups()
{
    // Walks backwards so that a deletion does not shift the lookups still to be checked. The test
    // against Count() covers a deletion that shortens the list by more than one: if five lookups
    // become two at i = 4, then 3 and 2 are skipped and the walk goes on at 1.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (i < Count() && Items(i)->GetEmpty()) FeatureSet()->DeleteLookup(Items(i));
}

void TFeatureSetLookupList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    // The old lookups go before the count is read, so a read that fails there leaves the list
    // empty, not as it was.
    Clear();
    // An entry holds at least its kind, the name and comment lengths and a subtable count.
    const int32_t count = helper.ReadCount(16);
    TOpenTypeFeatureSet& set = *FeatureSet();
    for (int32_t i = 0; i < count; ++i) {
        // Only the low byte counts: a stored 258 (0x102) is read as kind 2.
        const auto kind = static_cast<TLookupKind>(helper.ReadInteger() & 0xFF);
        std::unique_ptr<TAbstractFeatureSetLookup> lookup = set.GetLookupClass(kind).Create(&set);
        TAbstractFeatureSetLookup* added = lookup.get();
        // Added before its record is read, so the list already owns the lookup if reading throws.
        Add(std::move(lookup));
        added->LoadFromProjectStreamZX13(aStream);
    }
    ResolveReferences(nullptr);
}

// Writes in list order, which must be kept: reference lists find their lookups by position when
// they are loaded. The fields have to match LoadFromProjectStream one for one.
void TFeatureSetLookupList::SaveToProjectStream(TStream& aStream) const
{
    TStreamHelper helper(aStream);
    helper.WriteInteger(Count());
    for (const TAbstractFeatureSetLookup* lookup : *this) {
        helper.WriteInteger(lookup->GetLookupKind());
        lookup->SaveToProjectStreamZX14(aStream);
    }
}

// --- TFeatureSetLookupReferenceList ----------------------------------------------------

void TFeatureSetLookupReferenceList::AppendByRef(const TFeatureSetObjectList<TAbstractFeatureSetLookup>& aOther)
{
    // Appending a list to itself would grow it while it is being walked.
    if (&aOther == this) return;
    for (TAbstractFeatureSetLookup* lookup : aOther) AddReference(lookup);
}

// Matches by position, not by name or pointer: a source lookup with id 4 becomes entry 4 of this
// feature set's list. Both feature sets must therefore hold their lookups in the same order, and
// the source ids must be current.
void TFeatureSetLookupReferenceList::Assign(const TFeatureSetLookupReferenceList& aOther)
{
    if (&aOther == this) return;
    Clear();
    const TFeatureSetLookupList& lookups = FeatureSet()->Lookups();
    for (const TAbstractFeatureSetLookup* lookup : aOther) AddReference(lookups.Items(lookup->Id234()));
}

TAbstractFeatureSetLookup* TFeatureSetLookupReferenceList::FindByName(const QString& aName) const
{
    return FindItemByName(*this, aName);
}

bool TFeatureSetLookupReferenceList::ContainsLookupType(TLookupType aType) const
{
    for (const TAbstractFeatureSetLookup* lookup : *this)
        if (aType == ltGSUB ? lookup->IsGSUB() : lookup->IsGPOS()) return true;
    return false;
}

void TFeatureSetLookupReferenceList::ReferenceLookups(bool aIncludeRev)
{
    for (TAbstractFeatureSetLookup* lookup : *this) lookup->ReferenceLookups(aIncludeRev);
}

// Kind numbers put positioning lookups (1 to 8) before substitution lookups (11 to 17). For kind
// 14 with id 0, kind 2 with id 5 and kind 2 with id 3, the ids end up as 3, 5, 0. The ids must be
// current, as they break ties.
void TFeatureSetLookupReferenceList::SortByType()
{
    Sort([](const TAbstractFeatureSetLookup* a, const TAbstractFeatureSetLookup* b) {
        if (a->GetLookupKind() != b->GetLookupKind()) return a->GetLookupKind() < b->GetLookupKind() ? -1 : 1;
        return a->Id234() < b->Id234() ? -1 : (a->Id234() > b->Id234() ? 1 : 0);
    });
}

// Compares actual positions in aLookups instead of stored ids, so the order is right even when the
// ids have not been renumbered. Lookups missing from aLookups compare as equal to one another.
void TFeatureSetLookupReferenceList::ForceFeatureLookupOrder(const TFeatureSetLookupList& aLookups)
{
    Sort([&](const TAbstractFeatureSetLookup* a, const TAbstractFeatureSetLookup* b) {
        const int32_t ia = aLookups.IndexOf(a), ib = aLookups.IndexOf(b);
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    });
}

// The feature set's lookup list has to be loaded already, because each id is checked against it
// and resolved at once.
void TFeatureSetLookupReferenceList::LoadFromProjectStream(TStream& aStream)
{
    TStreamHelper helper(aStream);
    Clear();
    const int32_t count = helper.ReadCount(4);
    const TFeatureSetLookupList& lookups = FeatureSet()->Lookups();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = helper.ReadInteger();
        if (!lookups.ValidIndex(id)) FeatureSet()->RaiseError(QStringLiteral("Lookup index out of bounds (%d)"), {id});
        AddReference(lookups.Items(id));
    }
}

} // namespace vellumite
