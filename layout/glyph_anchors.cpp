/*
 * Walks from glyph to container to anchor set to master layer to entry, and either stops with null
 * at a missing step (the Find calls) or builds it (the Force calls). Glyph lookups go through
 * ByGlyph, whose table fPlaces holds container positions and is rebuilt when fPlacesValid is
 * clear, so the container list has to be changed through the store's own Add, Insert, Delete,
 * Extract and Clear. Removing anchors, layers or sets can leave empty shells, which the compaction
 * calls drop. Compaction can destroy containers and sets, so pointers taken before it must not be
 * used after it.
 */
#include "layout/glyph_anchors.h"

#include <algorithm>
#include <vector>

#include "font/font_container.h"
#include "font/glyph_container.h"
#include "geometry/selection_lists.h"

namespace vellumite {

namespace {

// Sorts an owning list by aLess over its items.
template <typename TListType, typename TLess> void SortOwned(TListType& aList, TLess aLess)
{
    using TItem = std::remove_pointer_t<decltype(aList.Items(0))>;
    // Ownership moves into this vector and back, so the items keep their addresses and only their
    // places change. With TGlyphAnchors as the list, Extract marks the glyph table stale and Add
    // then leaves it alone until the next ByGlyph rebuilds it.
    std::vector<std::unique_ptr<TItem>> items;
    while (!aList.IsEmpty())
        items.push_back(aList.Extract(0));
    // Stability matters because searches take the first match: items with equal keys keep their
    // relative order, so the same one is still found after sorting.
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) { return aLess(*a, *b); });
    for (auto& item : items)
        aList.Add(std::move(item));
}

} // namespace

// ---------------------------------------------------------------------------
// TVarAnchorSet

TVarAnchorSet::TVarAnchorSet(TVarAnchorSetList* aParent, TAnchorClass* aAnchorClass, bool aMark)
    : fParent(aParent),
      fMark(aMark),
      fAnchorsLayers(aParent->Parent()->FeatureSet()),
      fAnchorClass(aAnchorClass)
{
}

TVarAnchorSet::~TVarAnchorSet() = default;

// The side alone does not tell the type, since the mark side of a cursive class is an entry. A set
// without a class counts as non-cursive here.
TAnchorType TVarAnchorSet::AnchorType() const
{
    if (fAnchorClass && fAnchorClass->IsCursive())
        return fMark ? atEntry : atExit;
    return fMark ? atMark : atBase;
}

QString TVarAnchorSet::AnchorClassTypeName() const
{
    switch (AnchorType()) {
    case atEntry: return QStringLiteral("Entry");
    case atExit: return QStringLiteral("Exit");
    case atBase: return QStringLiteral("Base");
    default: return QStringLiteral("Mark");
    }
}

// Takes aLayer as given: unlike the store's FindAnchor, it puts no default master in place of
// null. The index goes straight to Items, so the caller has to keep it within the layer's entries.
TOTGPOSAnchor* TVarAnchorSet::FindAnchor(int32_t aIndex, const TBaseLayer* aLayer) const
{
    const TVarAnchorLayerPrimary* layer = fAnchorsLayers.FindByLayer(aLayer);
    return layer ? layer->Anchors().Items(aIndex) : nullptr;
}

// A base-side set on a ligature of three components answers 3, while a mark-side set on the same
// glyph answers 1. A container without a glyph also gives 1.
int32_t TVarAnchorSet::UsedAnchorCount() const
{
    const TGlyphContainer* glyph = fParent->Parent()->Glyph();
    if (!fMark && glyph && glyph->OTTypeUsed() == gotLigature)
        return glyph->LigaCompCountUsed();
    return 1;
}

// ---------------------------------------------------------------------------
// TVarAnchorSetList

TVarAnchorSet* TVarAnchorSetList::FindAnchorSet(const TAnchorClass* aClass, bool aMark) const
{
    // Classes are compared by pointer, not by name or id, so a class of another model does not
    // match; ClassLike translates it first. A null aClass finds a set that has no class.
    for (const auto& set : *this)
        if (set->AnchorClass() == aClass && set->Mark() == aMark)
            return set.get();
    return nullptr;
}

// The new set has no layers yet, so a Compact before a layer is added removes it again.
TVarAnchorSet* TVarAnchorSetList::ForceAnchorSet(TAnchorClass* aClass, bool aMark)
{
    if (TVarAnchorSet* set = FindAnchorSet(aClass, aMark))
        return set;
    auto set = std::make_unique<TVarAnchorSet>(this, aClass, aMark);
    // The raw pointer is taken before the move, which leaves the local owner empty.
    TVarAnchorSet* added = set.get();
    Add(std::move(set));
    return added;
}

bool TVarAnchorSetList::HasMarkAnchors() const
{
    // Testing Mark() instead would also count cursive entries, which sit on the mark side.
    return std::any_of(begin(), end(), [](const auto& set) { return set->AnchorType() == atMark; });
}

void TVarAnchorSetList::Compact()
{
    // Going from the end keeps the positions still to be visited unchanged when a set is deleted.
    // Layers are compacted first because only that can show a set to be empty.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        Items(i)->AnchorsLayers().Compact();
        if (Items(i)->AnchorsLayers().IsNull())
            Delete(i);
    }
}

// May leave the list empty; removing the container around it is left to the store, whose own
// DeleteClassReferences ends with CompactAll.
void TVarAnchorSetList::DeleteClassReferences(const TAnchorClass* aClass)
{
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->AnchorClass() == aClass)
            Delete(i);
}

void TVarAnchorSetList::DeleteLayer(const TBaseLayer* aLayer)
{
    for (const auto& set : *this) {
        TVarAnchorLayers& layers = set->AnchorsLayers();
        // Repeats until no layer answers for aLayer, so several matching layers in one set would
        // all go. Sets are not deleted inside the loop, which would disturb the iteration; Compact
        // does that afterwards.
        while (TVarAnchorLayerPrimary* layer = layers.FindByLayer(aLayer))
            layers.Delete(layers.IndexOf(layer));
    }
    Compact();
}

// Does not compact, so sets stay in the list whatever their layers have left.
void TVarAnchorSetList::DeleteVarLayers()
{
    for (const auto& set : *this)
        set->AnchorsLayers().DeleteVarLayers();
}

void TVarAnchorSetList::ForceDefault(TFontMaster* aMaster)
{
    for (const auto& set : *this)
        set->AnchorsLayers().ForceDefault(aMaster);
}

void TVarAnchorSetList::ForceIntersections()
{
    for (const auto& set : *this)
        set->AnchorsLayers().ForceIntersections();
}

void TVarAnchorSetList::Reinterpolate(TFontMaster* aMaster)
{
    for (const auto& set : *this)
        set->AnchorsLayers().Reinterpolate(aMaster);
}

void TVarAnchorSetList::ClearReferences()
{
    for (const auto& set : *this)
        set->AnchorsLayers().ClearReferences();
}

void TVarAnchorSetList::ClearInternalFlags()
{
    for (const auto& set : *this)
        set->AnchorsLayers().ClearInternalFlags();
}

void TVarAnchorSetList::SortByAnchorClass()
{
    // A set without a class sorts with key -1, ahead of ids from 0 up.
    SortOwned(*this, [](const TVarAnchorSet& a, const TVarAnchorSet& b) {
        return (a.AnchorClass() ? a.AnchorClass()->Id() : -1) < (b.AnchorClass() ? b.AnchorClass()->Id() : -1);
    });
}

// The set is looked up by this model's class, so two source sets that map to the same class and
// side end in one set holding the layers of the later one.
TVarAnchorSet* TVarAnchorSetList::CopySet(const TVarAnchorSet& aSource)
{
    TVarAnchorSet* set = ForceAnchorSet(fParent->Store()->ClassLike(aSource.AnchorClass()), aSource.Mark());
    set->AnchorsLayers().Assign(aSource.AnchorsLayers());
    return set;
}

void TVarAnchorSetList::Assign(const TVarAnchorSetList& aSource)
{
    // Without this test, Clear would destroy the sets that Merge is about to read.
    if (&aSource == this)
        return;
    Clear();
    Merge(aSource);
}

void TVarAnchorSetList::Merge(const TVarAnchorSetList& aSource)
{
    // CopySet can append to this list, which must not happen while the same list is being
    // iterated.
    if (&aSource == this)
        return;
    for (const auto& source : aSource)
        CopySet(*source);
}

// ---------------------------------------------------------------------------
// TAnchorContainer, TVarAnchorSetRefList

TAnchorContainer::TAnchorContainer(TGlyphAnchors* aStore, TGlyphContainer* aGlyph)
    : fStore(aStore), fGlyph(aGlyph), fVarAnchorSetList(this)
{
}

TAnchorContainer::~TAnchorContainer() = default;

TCustomFontFeatureSet* TAnchorContainer::FeatureSet() const { return fStore->FeatureSet(); }

// Only the layers are compared; class and side take no part, so the caller has to gather sets that
// correspond by position.
bool TVarAnchorSetRefList::SameEx(const TVarAnchorSetRefList& aOther) const
{
    if (Count() != aOther.Count())
        return false;
    for (int32_t i = 0; i < Count(); ++i) {
        const TVarAnchorSet* a = Items(i);
        const TVarAnchorSet* b = aOther.Items(i);
        // The negations turn both pointers into bools, so a null facing a set counts as different
        // while two nulls count as equal and are not dereferenced.
        if (!a != !b || (a && !a->AnchorsLayers().SameEx(b->AnchorsLayers())))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// TGlyphAnchors: finding

TGlyphAnchors::TGlyphAnchors(TCustomFontFeatureSet* aFeatureSet, TAnchorClassList* aClasses)
    : fFeatureSet(aFeatureSet), fClasses(aClasses)
{
}

TGlyphAnchors::~TGlyphAnchors() = default;

TFontMasters& TGlyphAnchors::FontMasters() const { return *fFeatureSet->Owner()->FontMasters(); }

TAnchorClass* TGlyphAnchors::ClassById(int32_t aClassId) const
{
    return aClassId == -1 ? CursiveClass() : fClasses->Items(aClassId);
}

// Can add a class to this model's list, which is why it is not const. A null class is taken as the
// cursive one.
TAnchorClass* TGlyphAnchors::ClassLike(const TAnchorClass* aClass)
{
    return !aClass || aClass->IsCursive() ? CursiveClass() : fClasses->ForceClass(aClass->Name());
}

// Falls back from the given master to the default one and finally to a newly added one, so a Force
// call on a font without a default master changes the font's masters.
TFontMaster* TGlyphAnchors::MasterOrDefault(TFontMaster* aMaster)
{
    if (aMaster)
        return aMaster;
    if (TFontMaster* master = FontMasters().DefaultMaster())
        return master;
    return FontMasters().AddDefault();
}

// The reading counterpart of MasterOrDefault: it adds no master, so its answer is null when aLayer
// is null and the font has no default master.
const TBaseLayer* TGlyphAnchors::LayerOrDefault(const TBaseLayer* aLayer) const
{
    return aLayer ? aLayer : FontMasters().DefaultMaster();
}

int32_t TGlyphAnchors::Add(std::unique_ptr<TAnchorContainer> aContainer)
{
    // Read before the move, after which aContainer is empty.
    const TGlyphContainer* glyph = aContainer->Glyph();
    const int32_t index = TObjectList<TAnchorContainer>::Add(std::move(aContainer));
    // Appending shifts no other container, so a valid table needs just this one entry. A stale
    // table is left for ByGlyph to rebuild in full.
    if (fPlacesValid) fPlaces.Insert(glyph, index);
    return index;
}

// Containers from aIndex on move up by one, which makes their stored places wrong, so the whole
// table is given up.
void TGlyphAnchors::Insert(int32_t aIndex, std::unique_ptr<TAnchorContainer> aContainer)
{
    TObjectList<TAnchorContainer>::Insert(aIndex, std::move(aContainer));
    fPlacesValid = false;
}

// With containers A, B and C, deleting A moves B from place 1 to 0 while the table still says 1;
// clearing the flag makes the next lookup rebuild it. Deleting many containers in a row therefore
// costs a single rebuild.
void TGlyphAnchors::Delete(int32_t aIndex)
{
    TObjectList<TAnchorContainer>::Delete(aIndex);
    fPlacesValid = false;
}

std::unique_ptr<TAnchorContainer> TGlyphAnchors::Extract(int32_t aIndex)
{
    fPlacesValid = false;
    return TObjectList<TAnchorContainer>::Extract(aIndex);
}

void TGlyphAnchors::Clear()
{
    TObjectList<TAnchorContainer>::Clear();
    fPlaces = TGlyphTable<int32_t>();
    // An empty table describes an empty list exactly, so no rebuild is needed and later Adds can
    // extend it.
    fPlacesValid = true;
}

// The table is mutable and rebuilt here on demand, so even const lookups can write to the store's
// state.
TAnchorContainer* TGlyphAnchors::ByGlyph(const TGlyphContainer* aGlyph) const
{
    if (!fPlacesValid) {
        fPlaces = TGlyphTable<int32_t>(static_cast<size_t>(Count()));
        for (int32_t i = 0; i < Count(); ++i)
            fPlaces.Insert(Items(i)->Glyph(), i);
        fPlacesValid = true;
    }
    // The table gives a position, not a pointer, so it may be used only after the validity check
    // above.
    const int32_t* index = fPlaces.Find(aGlyph);
    return index ? Items(*index) : nullptr;
}

// Overwrites aSetList on failure too, setting it to null, so a caller's earlier value does not
// survive.
bool TGlyphAnchors::FindByGlyph(const TGlyphContainer* aGlyph, TVarAnchorSetList*& aSetList) const
{
    const TAnchorContainer* container = ByGlyph(aGlyph);
    aSetList = container ? &container->VarAnchorSetList() : nullptr;
    return aSetList != nullptr;
}

TVarAnchorSetList& TGlyphAnchors::ForceByGlyph(TGlyphContainer* aGlyph)
{
    if (TAnchorContainer* container = ByGlyph(aGlyph))
        return container->VarAnchorSetList();
    auto container = std::make_unique<TAnchorContainer>(this, aGlyph);
    // The list is a member of the heap-allocated container, so this reference stays good when
    // ownership moves into the store, and until the container is deleted.
    TVarAnchorSetList& list = container->VarAnchorSetList();
    Add(std::move(container));
    return list;
}

// The other set searches of the store end here. No class is made and no default is filled in.
TVarAnchorSet* TGlyphAnchors::FindAnchorSet(const TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark) const
{
    const TAnchorContainer* container = ByGlyph(aGlyph);
    return container ? container->VarAnchorSetList().FindAnchorSet(aClass, aMark) : nullptr;
}

TVarAnchorSet* TGlyphAnchors::FindAnchorSet(const TGlyphContainer* aGlyph, int32_t aClassId, bool aMark) const
{
    return FindAnchorSet(aGlyph, ClassById(aClassId), aMark);
}

TVarAnchorSet* TGlyphAnchors::FindAnchorSetBase(const TGlyphContainer* aGlyph, const TAnchorClass* aClass) const
{
    return FindAnchorSet(aGlyph, aClass, false);
}

TVarAnchorSet* TGlyphAnchors::FindAnchorSetMark(const TGlyphContainer* aGlyph, const TAnchorClass* aClass) const
{
    return FindAnchorSet(aGlyph, aClass, true);
}

// For the cursive class, mark true is the entry and false the exit; the Entry and Exit calls below
// follow the same convention.
TVarAnchorSet* TGlyphAnchors::FindAnchorSetEntry(const TGlyphContainer* aGlyph) const
{
    return FindAnchorSet(aGlyph, CursiveClass(), true);
}

TVarAnchorSet* TGlyphAnchors::FindAnchorSetExit(const TGlyphContainer* aGlyph) const
{
    return FindAnchorSet(aGlyph, CursiveClass(), false);
}

TVarAnchorSet* TGlyphAnchors::ForceAnchorSet(TGlyphContainer* aGlyph, TAnchorClass* aClass, bool aMark)
{
    return ForceByGlyph(aGlyph).ForceAnchorSet(aClass, aMark);
}

TVarAnchorSet* TGlyphAnchors::ForceAnchorSetEntry(TGlyphContainer* aGlyph)
{
    return ForceAnchorSet(aGlyph, CursiveClass(), true);
}

TVarAnchorSet* TGlyphAnchors::ForceAnchorSetExit(TGlyphContainer* aGlyph)
{
    return ForceAnchorSet(aGlyph, CursiveClass(), false);
}

TOTGPOSAnchor* TGlyphAnchors::FindAnchor(const TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark,
                                         int32_t aComponentIndex, const TBaseLayer* aLayer) const
{
    const TVarAnchorSet* set = FindAnchorSet(aGlyph, aClass, aMark);
    // A null aLayer means the default master here, whereas the editing calls DeleteAnchor and
    // TransMatrix pass on the layer they were given.
    const TVarAnchorLayerPrimary* layer = set ? set->AnchorsLayers().FindByLayer(LayerOrDefault(aLayer)) : nullptr;
    return layer ? layer->Anchors().FindAnchor(aComponentIndex) : nullptr;
}

TOTGPOSAnchor* TGlyphAnchors::FindAnchor(const TGlyphContainer* aGlyph, int32_t aClassId, bool aMark,
                                         int32_t aComponentIndex, const TBaseLayer* aLayer) const
{
    return FindAnchor(aGlyph, ClassById(aClassId), aMark, aComponentIndex, aLayer);
}

TOTGPOSAnchor* TGlyphAnchors::FindEntry(const TGlyphContainer* aGlyph, const TBaseLayer* aLayer) const
{
    return FindAnchor(aGlyph, CursiveClass(), true, 0, aLayer);
}

TOTGPOSAnchor* TGlyphAnchors::FindExit(const TGlyphContainer* aGlyph, const TBaseLayer* aLayer) const
{
    return FindAnchor(aGlyph, CursiveClass(), false, 0, aLayer);
}

// Points into the stored layer, so the result is lost when compaction or a master deletion removes
// that layer.
TOTGPOSAnchorList* TGlyphAnchors::FindBaseAnchors(const TGlyphContainer* aGlyph, const TAnchorClass* aClass,
                                                  const TBaseLayer* aLayer) const
{
    const TVarAnchorSet* set = FindAnchorSetBase(aGlyph, aClass);
    const TVarAnchorLayerPrimary* layer = set ? set->AnchorsLayers().FindByLayer(LayerOrDefault(aLayer)) : nullptr;
    return layer ? &layer->Anchors() : nullptr;
}

// May create the container, the set, a default master and the layer on the way. The reference
// belongs to the stored layer and ends with it.
TOTGPOSAnchorList& TGlyphAnchors::ForceAnchors(TGlyphContainer* aGlyph, TAnchorClass* aClass, bool aMark,
                                               TFontMaster* aMaster)
{
    TVarAnchorSet* set = ForceAnchorSet(aGlyph, aClass, aMark);
    return set->AnchorsLayers().ForceMaster(MasterOrDefault(aMaster), false)->Anchors();
}

TOTGPOSAnchor* TGlyphAnchors::ForceAnchor(TGlyphContainer* aGlyph, TAnchorClass* aClass, bool aMark,
                                          int32_t aComponentIndex, TFontMaster* aMaster)
{
    return ForceAnchors(aGlyph, aClass, aMark, aMaster).ForceAnchor(aComponentIndex);
}

TOTGPOSAnchor* TGlyphAnchors::ForceEntry(TGlyphContainer* aGlyph, TFontMaster* aMaster)
{
    return ForceAnchor(aGlyph, CursiveClass(), true, 0, aMaster);
}

TOTGPOSAnchor* TGlyphAnchors::ForceExit(TGlyphContainer* aGlyph, TFontMaster* aMaster)
{
    return ForceAnchor(aGlyph, CursiveClass(), false, 0, aMaster);
}

// The caller owns the instance and must keep it while using the anchors, since an instance can own
// the layer it shows.
std::unique_ptr<TVarAnchorLayerInstance> TGlyphAnchors::InstanceNeededEx(const TGlyphContainer* aGlyph,
                                                                         const TAnchorClass* aClass, bool aMark,
                                                                         const TBaseLayer& aLayer) const
{
    if (TVarAnchorSet* set = FindAnchorSet(aGlyph, aClass, aMark))
        return set->AnchorsLayers().InstanceNeededEx(&aLayer);
    return TVarAnchorLayers::EmptyInstance(aLayer);
}

std::unique_ptr<TVarAnchorLayerInstance> TGlyphAnchors::InstanceNeededEntry(const TGlyphContainer* aGlyph,
                                                                            const TBaseLayer& aLayer) const
{
    return InstanceNeededEx(aGlyph, CursiveClass(), true, aLayer);
}

std::unique_ptr<TVarAnchorLayerInstance> TGlyphAnchors::InstanceNeededExit(const TGlyphContainer* aGlyph,
                                                                           const TBaseLayer& aLayer) const
{
    return InstanceNeededEx(aGlyph, CursiveClass(), false, aLayer);
}

bool TGlyphAnchors::GlyphHasMarkAnchors(const TGlyphContainer* aGlyph) const
{
    const TAnchorContainer* container = ByGlyph(aGlyph);
    return container && container->VarAnchorSetList().HasMarkAnchors();
}

// ---------------------------------------------------------------------------
// Editing

void TGlyphAnchors::CompactContainer(TAnchorContainer* aContainer)
{
    aContainer->VarAnchorSetList().Compact();
    // Delete destroys aContainer, so callers must not touch it after this call, and loops over
    // containers have to run from the end.
    if (aContainer->VarAnchorSetList().IsEmpty())
        Delete(IndexOf(aContainer));
}

void TGlyphAnchors::DeleteAnchor(TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark,
                                 int32_t aComponentIndex, const TBaseLayer* aLayer)
{
    TVarAnchorSet* set = FindAnchorSet(aGlyph, aClass, aMark);
    // A null aLayer does nothing instead of meaning the default master, so an edit cannot fall on
    // a master the caller did not name.
    TVarAnchorLayerPrimary* layer = set && aLayer ? set->AnchorsLayers().FindByLayer(aLayer) : nullptr;
    if (!layer)
        return;
    layer->Anchors().DeleteAnchor(aComponentIndex);
    // The container exists, because the set was found in it. The set and layer pointers above may
    // be dangling from here on.
    CompactContainer(ByGlyph(aGlyph));
    // The glyph is told last, once the store is compacted. The null test is needed because the
    // searches accept a null glyph.
    if (aGlyph)
        aGlyph->AnchorsChanged();
}

void TGlyphAnchors::ReferenceAnchor(const TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark,
                                    int32_t aComponentIndex)
{
    // A missing set is ignored, and the reference goes to the set's layers as a whole, not to one
    // master.
    if (TVarAnchorSet* set = FindAnchorSet(aGlyph, aClass, aMark))
        set->AnchorsLayers().ReferenceAnchor(aComponentIndex);
}

void TGlyphAnchors::LockAnchors(const TGlyphContainer* aGlyph, bool aLock)
{
    if (const TAnchorContainer* container = ByGlyph(aGlyph))
        for (const auto& set : container->VarAnchorSetList())
            set->AnchorsLayers().LockAnchors(aLock);
}

void TGlyphAnchors::RemoveInheritedAnchors(TGlyphContainer* aGlyph)
{
    TAnchorContainer* container = ByGlyph(aGlyph);
    if (!container)
        return;
    for (const auto& set : container->VarAnchorSetList())
        set->AnchorsLayers().RemoveInheritedAnchors();
    // Has to come after the loop, since it can delete the container and the sets being iterated.
    CompactContainer(container);
}

// Changes stored layers only: a set without a layer for aLayer is skipped and gets none.
void TGlyphAnchors::TransMatrix(const TGlyphContainer* aGlyph, const TBaseLayer* aLayer, const TCM& aMatrix)
{
    if (const TAnchorContainer* container = ByGlyph(aGlyph))
        for (const auto& set : container->VarAnchorSetList())
            if (TVarAnchorLayerPrimary* layer = set->AnchorsLayers().FindByLayer(aLayer))
                layer->Anchors().TransMatrix(aMatrix);
}

void TGlyphAnchors::ClearReferences()
{
    for (const auto& container : *this)
        container->VarAnchorSetList().ClearReferences();
}

void TGlyphAnchors::ClearInternalFlags()
{
    for (const auto& container : *this)
        container->VarAnchorSetList().ClearInternalFlags();
}

void TGlyphAnchors::DeleteByGlyph(const TGlyphContainer* aGlyph)
{
    // Scans the whole list instead of asking ByGlyph, which answers with a single container, so
    // further containers of the same glyph go too.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i)->Glyph() == aGlyph)
            Delete(i);
}

void TGlyphAnchors::DeleteMarkedGlyphs()
{
    // A container without a glyph has no state to test and stays.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (const TGlyphContainer* glyph = Items(i)->Glyph(); glyph && glyph->States().Contains(gsDeletePending))
            Delete(i);
}

void TGlyphAnchors::DeleteClassReferences(const TAnchorClass* aClass)
{
    for (const auto& container : *this)
        container->VarAnchorSetList().DeleteClassReferences(aClass);
    // Containers emptied by the loop are removed afterwards, because deleting them inside it would
    // break the iteration.
    CompactAll();
}

void TGlyphAnchors::ReplaceAnchorClass(const TAnchorClass* aFrom, TAnchorClass* aTo)
{
    for (const auto& container : *this) {
        TVarAnchorSetList& sets = container->VarAnchorSetList();
        // One flag per side, reset for each glyph, since the rule of one set per class and side
        // holds within a container.
        bool keptMark = false, keptBase = false;
        // Running from the end makes the last set the one that stays. With sets 0 (aTo, mark), 1
        // (aFrom, mark) and 2 (aFrom, base), set 2 is re-pointed and kept, set 1 likewise, and set
        // 0 is deleted with its anchors; nothing is merged. A container with sets keeps at least
        // one, so no compaction follows.
        for (int32_t i = sets.Count() - 1; i >= 0; --i) {
            TVarAnchorSet* set = sets.Items(i);
            if (set->AnchorClass() == aFrom)
                set->SetAnchorClass(aTo);
            if (set->AnchorClass() != aTo)
                continue;
            bool& kept = set->Mark() ? keptMark : keptBase;
            if (kept)
                sets.Delete(i);
            else
                kept = true;
        }
    }
}

void TGlyphAnchors::CompactAll()
{
    // CompactContainer may delete the container at i, which leaves the lower positions unchanged.
    for (int32_t i = Count() - 1; i >= 0; --i)
        CompactContainer(Items(i));
}

void TGlyphAnchors::SortEx()
{
    SortOwned(*this, [](const TAnchorContainer& a, const TAnchorContainer& b) {
        // Containers without a glyph get key -1 and come first.
        return (a.Glyph() ? a.Glyph()->GlyphIndex() : -1) < (b.Glyph() ? b.Glyph()->GlyphIndex() : -1);
    });
    for (const auto& container : *this)
        container->VarAnchorSetList().SortByAnchorClass();
}

// ---------------------------------------------------------------------------
// Selection

bool TGlyphAnchors::AnchorsInRectangle(const TGlyphContainer* aGlyph, const TBaseLayer& aLayer, TDoubleRect aRect,
                                       TAnchorSelection* aSelection) const
{
    // Cleared before the early return below, so a glyph without anchors leaves an empty selection
    // and not an old one.
    if (aSelection)
        aSelection->Clear();
    aRect.NormalizeRect();
    const TAnchorContainer* container = ByGlyph(aGlyph);
    if (!container)
        return false;
    bool hit = false;
    for (const auto& set : container->VarAnchorSetList()) {
        // Held in a local for the whole inner loop, because the anchors may belong to a layer
        // owned by the instance.
        const auto instance = set->AnchorsLayers().InstanceNeededEx(&aLayer);
        const TOTGPOSAnchorList& anchors = instance->Layer()->Anchors();
        for (int32_t i = 0; i < anchors.Count(); ++i) {
            const TOTGPOSAnchor* anchor = anchors.Items(i);
            if (!TOTGPOSAnchor::IsValid(anchor) || !aRect.Contains(TPoint{anchor->XCoord(), anchor->YCoord()}))
                continue;
            hit = true;
            // Without a selection to fill, one hit settles the answer and the remaining sets need
            // no instance.
            if (!aSelection)
                return true;
            const TAnchorClass* anchorClass = set->AnchorClass();
            // Cursive and classless sets are recorded as -1, the id ClassById turns back into the
            // cursive class.
            aSelection->AddSelection(!anchorClass || anchorClass->IsCursive() ? -1 : anchorClass->Id(), set->Mark(), i);
        }
    }
    return hit;
}

void TGlyphAnchors::ValidateSelection(const TGlyphContainer* aGlyph, const TBaseLayer* aLayer) const
{
    TAnchorSelection* selection = aGlyph ? aGlyph->AnchorSelection() : nullptr;
    if (!selection)
        return;
    for (int32_t i = selection->Count() - 1; i >= 0; --i) {
        const TAnchorSelectionItem& item = selection->Items(i);
        // Checked first because ClassById raises for an unknown id. With three classes, ids -1 to
        // 2 pass and 3 is dropped without a lookup.
        const bool known = item.AnchorClassIndex >= -1 && item.AnchorClassIndex < fClasses->Count();
        // Uses stored layers only, so an anchor that AnchorsInRectangle found at an interpolated
        // location is dropped when aLayer has no layer of its own. FindAnchor answers null then,
        // and IsValid has to take it.
        if (!known || !TOTGPOSAnchor::IsValid(FindAnchor(aGlyph, item.AnchorClassIndex, item.Mark, item.ComponentIndex, aLayer)))
            selection->Delete(i);
    }
}

// ---------------------------------------------------------------------------
// Masters

void TGlyphAnchors::CollectMasters(const TGlyphContainer* aGlyph, TFontMasterReferenceList& aMasters) const
{
    if (const TAnchorContainer* container = ByGlyph(aGlyph))
        for (const auto& set : container->VarAnchorSetList())
            set->AnchorsLayers().CollectMasters(aMasters);
}

// Passes aMaster on unchanged, without the fallback of MasterOrDefault.
void TGlyphAnchors::ForceDefault(TFontMaster* aMaster)
{
    for (const auto& container : *this)
        container->VarAnchorSetList().ForceDefault(aMaster);
}

void TGlyphAnchors::ForceIntersections()
{
    for (const auto& container : *this)
        container->VarAnchorSetList().ForceIntersections();
}

void TGlyphAnchors::DeleteVarLayers()
{
    for (const auto& container : *this)
        container->VarAnchorSetList().DeleteVarLayers();
}

void TGlyphAnchors::Reinterpolate(TFontMaster* aMaster)
{
    for (const auto& container : *this)
        container->VarAnchorSetList().Reinterpolate(aMaster);
}

void TGlyphAnchors::DeleteMaster(const TFontMaster* aMaster)
{
    for (const auto& container : *this)
        for (const auto& set : container->VarAnchorSetList())
            set->AnchorsLayers().DeleteMaster(aMaster);
    // Sets that had a layer only for this master are now empty and go here, with their containers.
    CompactAll();
}

void TGlyphAnchors::ImportMaster(TFontMaster* aDestination, const TGlyphAnchors& aSource,
                                 const TBaseLayer& aSourceMaster)
{
    // Done for the sets already here, so those the source has no counterpart for still get a layer
    // for the new master.
    for (const auto& container : *this)
        for (const auto& set : container->VarAnchorSetList())
            set->AnchorsLayers().ForceMaster(aDestination, false);
    TFontContainer& font = *fFeatureSet->Owner();
    for (const auto& source : aSource) {
        if (!source->Glyph())
            continue;
        // Null covers both a name this font lacks and a glyph of another type; either way the
        // source glyph is skipped. Matching is by name, so the fonts may order their glyphs
        // differently.
        auto* glyph = dynamic_cast<TGlyphContainer*>(font.GlyphByName(source->Glyph()->Name()));
        if (!glyph)
            continue;
        for (const auto& sourceSet : source->VarAnchorSetList()) {
            TAnchorClass* mine = ClassLike(sourceSet->AnchorClass());
            TVarAnchorSet* set = FindAnchorSet(glyph, mine, sourceSet->Mark());
            if (!set) {
                set = ForceAnchorSet(glyph, mine, sourceSet->Mark());
                // A new set would otherwise have a layer for aDestination alone, unlike the sets
                // covered by the loop at the top.
                for (const auto& master : FontMasters())
                    set->AnchorsLayers().ForceMaster(master.get(), false);
            }
            const auto instance = sourceSet->AnchorsLayers().InstanceNeededEx(&aSourceMaster);
            // Replaces the destination's anchors in this set; the layers of the other masters keep
            // theirs.
            set->AnchorsLayers().ForceMaster(aDestination, false)->Anchors().Assign(instance->Layer()->Anchors());
        }
    }
}

// ---------------------------------------------------------------------------
// Copying

TGlyphContainer* TGlyphAnchors::SameIndexGlyph(const TAnchorContainer& aSource) const
{
    // Pairs by position, not by name, so both fonts need the same glyph order. A source container
    // without a glyph asks for index -1.
    const int32_t index = aSource.Glyph() ? aSource.Glyph()->GlyphIndex() : -1;
    return fFeatureSet->Owner()->Items(index);  // raises beyond this font's glyphs
}

void TGlyphAnchors::Assign(const TGlyphAnchors& aSource)
{
    if (&aSource == this)
        return;
    // The old content is gone before the first glyph is paired, so if SameIndexGlyph raises
    // midway, the store keeps just the glyphs merged until then.
    Clear();
    Merge(aSource);
}

void TGlyphAnchors::Merge(const TGlyphAnchors& aSource)
{
    if (&aSource == this)
        return;
    // Sets that only this store has stay; a set present in both takes the source's layers.
    for (const auto& source : aSource)
        ForceByGlyph(SameIndexGlyph(*source)).Merge(source->VarAnchorSetList());
}

} // namespace vellumite
