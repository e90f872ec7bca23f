// The anchor store's part in automatic attachment: which class a mark attaches by, and
// the copies of component anchors that make a composite glyph a base, a ligature, a
// mark or a cursive glyph in its own right.
#include <mutex>
#include <vector>

#include "font/glyph_container.h"
#include "glyph/layer_kinds.h"
#include "glyph/layer_stack.h"
#include "layout/component_positioning.h"
#include "layout/glyph_anchors.h"

namespace vellumite {

namespace {

// The composite's anchor takes the source anchor's place, moved by the offset; it is
// unlocked so that the move applies, and stays so.
void CopyAttachedAnchor(TOTGPOSAnchor& aSource, TOTGPOSAnchor& aTarget, int32_t aOffsetX, int32_t aOffsetY)
{
    aTarget.Lock(false);
    aTarget.Assign(aSource);
    // The shift comes after Assign so that it is added to the copied position. A source at (300,
    // 700) with offsets 50 and -20 ends at (350, 680).
    aTarget.Move(double(aOffsetX), double(aOffsetY));
    aTarget.AutoAttached();
    aSource.UsedByOther();
}

// The glyph's sets as they stand now: the copies may add sets to the composite, which
// can be the very list being walked.
std::vector<TVarAnchorSet*> SetsOf(const TVarAnchorSetList& aList)
{
    // The vector owns nothing: its pointers hold only while the list keeps those sets. Sets added
    // during a walk are not visited, so a copy is never copied again in the same pass.
    std::vector<TVarAnchorSet*> sets;
    for (const auto& set : aList)
        sets.push_back(set.get());
    return sets;
}

// Gives null both for a layer without an owner and for an owner whose glyph object is of another
// kind. FindAnchorSet passes that on as "no set", while ForceAnchor throws.
TGlyphContainer* GlyphOfLayer(const TGlyphLayerMaster& aLayer)
{
    return aLayer.Owner() ? dynamic_cast<TGlyphContainer*>(aLayer.Owner()->GlyphObject()) : nullptr;
}

} // namespace

TVarAnchorSet* TGlyphAnchors::FindAnchorSet(const TGlyphLayerMaster& aLayer, int32_t aClassId, bool aMark) const
{
    const TGlyphContainer* glyph = GlyphOfLayer(aLayer);
    return glyph ? FindAnchorSet(glyph, aClassId, aMark) : nullptr;
}

// The layer serves twice: its glyph says where the anchor belongs and its master says which layer
// of the set receives it. Since the caller expects an anchor back, a layer without a glyph is an
// error here and not a null result.
TOTGPOSAnchor* TGlyphAnchors::ForceAnchor(const TGlyphLayerMaster& aLayer, TAnchorClass* aClass, bool aMark,
                                          int32_t aComponentIndex)
{
    TGlyphContainer* glyph = GlyphOfLayer(aLayer);
    if (!glyph)
        throw EArgumentException(QStringLiteral("The layer belongs to no glyph"));
    return ForceAnchor(glyph, aClass, aMark, aComponentIndex, aLayer.Master());
}

// Intersects the classes of the mark's mark sets with those of the base's base sets and returns
// the first after sorting by importance. If the mark attaches by classes 3 and 5 and the base
// offers 5 and 7, only 5 is a candidate. Null means that a glyph or its container is missing, or
// that no class is shared.
TAnchorClass* TGlyphAnchors::GetBestMarkAnchorClass(int32_t aCodePoint, const TGlyphContainer* aBase,
                                                    const TGlyphContainer* aMark)
{
    (void)aCodePoint;
    TAnchorContainer* base = aBase ? ByGlyph(aBase) : nullptr;
    TAnchorContainer* mark = aMark ? ByGlyph(aMark) : nullptr;
    if (!base || !mark)
        return nullptr;
    // Compaction changes the lists, so it is done before the loops below start iterating over
    // them. It also means that this lookup is not read-only.
    mark->VarAnchorSetList().Compact();
    base->VarAnchorSetList().Compact();
    TAnchorClassRefs candidates;
    for (const auto& markSet : mark->VarAnchorSetList()) {
        if (markSet->AnchorType() != atMark)
            continue;
        for (const auto& baseSet : base->VarAnchorSetList())
            if (baseSet->AnchorType() == atBase && baseSet->AnchorClass() == markSet->AnchorClass())
                candidates.Add(baseSet->AnchorClass());
    }
    if (candidates.IsEmpty())
        return nullptr;
    candidates.SortByImportance();
    return candidates.Items(0);
}

// Looks within a single glyph for a class that it has on both sides, as a mark that can carry
// further marks does. The walk stops at the first such class. With base sets A, B, C and a mark
// set for B, both fields become B and C is not reached. With no mark set at all, the base field
// ends as C and the mark field keeps its initial value.
TMarkAnchorClasses TGlyphAnchors::GetMarkAnchorClassesFallback(const TGlyphContainer* aGlyph) const
{
    TMarkAnchorClasses result;
    const TAnchorContainer* container = ByGlyph(aGlyph);
    if (!container)
        return result;
    const TVarAnchorSetList& sets = container->VarAnchorSetList();
    for (const auto& set : sets) {
        if (set->AnchorType() != atBase)
            continue;
        result.AnchorClassBase = set->AnchorClass();
        if (sets.FindAnchorSet(set->AnchorClass(), true)) {
            result.AnchorClassMark = set->AnchorClass();
            break;
        }
    }
    return result;
}

// Carries the base anchors of one component over to the composite for one master. Mark sets of the
// source are passed over, and a source without a container leaves the composite as it was.
void TGlyphAnchors::AssignKnownBaseMarks(const TGlyphContainer* aSource, TGlyphContainer* aComposite,
                                         int32_t aComponentIndex, int32_t aOffsetX, int32_t aOffsetY,
                                         TFontMaster* aMaster)
{
    const TAnchorContainer* source = ByGlyph(aSource);
    if (!source)
        return;
    aMaster = MasterOrDefault(aMaster);
    for (TVarAnchorSet* set : SetsOf(source->VarAnchorSetList())) {
        if (set->AnchorType() != atBase)
            continue;
        // The anchor list below is a reference into the layer reached through this instance, so
        // the instance has to stay in scope for the whole inner loop.
        const auto instance = set->AnchorsLayers().InstanceNeededEx(aMaster);
        const TOTGPOSAnchorList& anchors = instance->Layer()->Anchors();
        for (int32_t i = 0; i < anchors.Count(); ++i) {
            TOTGPOSAnchor* anchor = nullptr;
            if (!anchors.ValidAnchor(i, anchor))
                continue;
            // The source's own index is added to the component index, so a ligature keeps its
            // order inside a larger one: with aComponentIndex 2, its anchors 0 and 1 become 2 and
            // 3. An invalid entry is skipped without closing the gap, so later anchors keep their
            // numbers.
            TOTGPOSAnchor* target = ForceAnchor(aComposite, set->AnchorClass(), false, aComponentIndex + i, aMaster);
            CopyAttachedAnchor(*anchor, *target, aOffsetX, aOffsetY);
        }
    }
}

// Once a mark sits on the composite, the mark's own base anchors become the composite's, so that
// the next mark stacks on top of it. The shift is worked out from the anchors of aClass for each
// layer of the composite, because it can differ from master to master.
void TGlyphAnchors::AssignKnownMarkMarksCool(const TGlyphContainer* aMark, TGlyphContainer* aComposite,
                                             TAnchorClass* aClass, int32_t aComponentIndex)
{
    const TAnchorContainer* mark = ByGlyph(aMark);
    if (!mark || !aComposite)
        return;
    TGlyphLayers& layers = aComposite->Layers();
    for (int32_t l = 0; l < layers.Count(); ++l) {
        TFontMaster* master = layers.Items(l)->Master();
        const auto markAnchors = InstanceNeededEx(aMark, aClass, true, *master);
        const auto baseAnchors = InstanceNeededEx(aComposite, aClass, false, *master);
        TOTGPOSAnchor* markAnchor = nullptr;
        TOTGPOSAnchor* baseAnchor = nullptr;
        // Both ends of the attachment are needed to place the mark: its own mark anchor, always
        // entry 0, and the composite's base anchor for this component. A master that lacks either
        // is skipped and the remaining masters are still handled.
        if (!markAnchors->Layer()->Anchors().ValidAnchor(0, markAnchor) ||
            !baseAnchors->Layer()->Anchors().ValidAnchor(aComponentIndex, baseAnchor))
            continue;
        // The shift is fixed before anything is copied. If the mark also has a base set of aClass,
        // the loop below writes to the same class and component that the base anchor was looked up
        // by.
        const TPoint d = baseAnchor->Diff(*markAnchor);
        for (TVarAnchorSet* set : SetsOf(mark->VarAnchorSetList())) {
            if (set->AnchorType() != atBase)
                continue;
            const auto instance = set->AnchorsLayers().InstanceNeededEx(master);
            TOTGPOSAnchor* anchor = nullptr;
            if (!instance->Layer()->Anchors().ValidAnchor(0, anchor))
                continue;
            // Only entry 0 of the mark's set is read, but it is stored at the component the mark
            // was attached to, so marks on different parts of a ligature stay apart.
            TOTGPOSAnchor* target = ForceAnchor(aComposite, set->AnchorClass(), false, aComponentIndex, master);
            CopyAttachedAnchor(*anchor, *target, d.X, d.Y);
        }
    }
}

// Serves both cursive sides: aMark true stands for the entry and false for the exit, both when
// finding the source set and when choosing the target. A source without that set, or without a
// valid first anchor, leaves the composite untouched.
void TGlyphAnchors::AssignKnownCursive(const TGlyphContainer* aSource, TGlyphContainer* aComposite, bool aMark,
                                       int32_t aOffsetX, int32_t aOffsetY, TFontMaster* aMaster)
{
    const TVarAnchorSet* set = FindAnchorSet(aSource, CursiveClass(), aMark);
    if (!set)
        return;
    aMaster = MasterOrDefault(aMaster);
    const auto instance = set->AnchorsLayers().InstanceNeededEx(aMaster);
    TOTGPOSAnchor* anchor = nullptr;
    if (!instance->Layer()->Anchors().ValidAnchor(0, anchor))
        return;
    TOTGPOSAnchor* target = aMark ? ForceEntry(aComposite, aMaster) : ForceExit(aComposite, aMaster);
    CopyAttachedAnchor(*anchor, *target, aOffsetX, aOffsetY);
}

void TGlyphAnchors::AssignKnownCursiveExit(const TGlyphContainer* aSource, TGlyphContainer* aComposite,
                                           int32_t aOffsetX, int32_t aOffsetY, TFontMaster* aMaster)
{
    AssignKnownCursive(aSource, aComposite, false, aOffsetX, aOffsetY, aMaster);
}

void TGlyphAnchors::AssignKnownCursiveEntry(const TGlyphContainer* aSource, TGlyphContainer* aComposite,
                                            int32_t aOffsetX, int32_t aOffsetY, TFontMaster* aMaster)
{
    AssignKnownCursive(aSource, aComposite, true, aOffsetX, aOffsetY, aMaster);
}

bool TGlyphAnchors::GlyphHasMarkAnchors(const TCustomGlyphContainer* aGlyph) const
{
    // An object of another kind reaches the typed overload as a null pointer.
    return GlyphHasMarkAnchors(dynamic_cast<const TGlyphContainer*>(aGlyph));
}

void TGlyphAnchors::LockAnchors(TCustomGlyphContainer* aGlyph, bool aLock)
{
    // The const pointer selects the overload for TGlyphContainer. It cannot convert to this
    // method's non-const parameter, so the call cannot come back here.
    LockAnchors(static_cast<const TGlyphContainer*>(dynamic_cast<TGlyphContainer*>(aGlyph)), aLock);
}

void TGlyphAnchors::SaveToUniversalStreamInstance(TStream& aStream, TCustomGlyphContainer* aGlyph,
                                                  TBaseLayer* aLayer)
{
    // The result is dereferenced in the call below, so LayerOrDefault has to yield a layer even
    // when the caller gives none.
    const TBaseLayer* layer = LayerOrDefault(aLayer);
    SaveToUniversalStreamInstance(aStream, static_cast<const TGlyphContainer*>(dynamic_cast<TGlyphContainer*>(aGlyph)),
                                  *layer);
}

void TGlyphAnchors::LoadFromUniversalStreamInstance(TStream& aStream, TCustomGlyphContainer* aGlyph,
                                                    TBaseLayer* aLayer)
{
    // Loading has to create sets on a real glyph, so an object of another kind is refused before
    // anything is read from the stream.
    auto* glyph = dynamic_cast<TGlyphContainer*>(aGlyph);
    if (!glyph)
        throw EArgumentException(QStringLiteral("The anchors belong to no glyph of this font"));
    // Anchors are stored by master. A layer that is not a TFontMaster turns into null in the cast,
    // which leaves the choice of master to MasterOrDefault.
    LoadFromUniversalStreamInstance(aStream, glyph, MasterOrDefault(dynamic_cast<TFontMaster*>(aLayer)));
}

namespace {

// The fallback kerning shared by all anchor stores in the process. Kerning may be read or replaced
// only while Lock is held.
struct TDefaultPairKerning {
    std::mutex Lock;
    TPairKerning Kerning;
};

TDefaultPairKerning& DefaultPairKerning()
{
    // A local static is built on the first call, and the language makes that construction safe
    // between threads, so no order of start-up matters.
    static TDefaultPairKerning kerning;
    return kerning;
}

} // namespace

// Stores that have their own fPairKerning are not affected; the others pick up the new value the
// next time they call PairKerning.
void TGlyphAnchors::SetDefaultPairKerning(TPairKerning aKerning)
{
    TDefaultPairKerning& d = DefaultPairKerning();
    std::lock_guard<std::mutex> guard(d.Lock);
    d.Kerning = std::move(aKerning);
}

TPairKerning TGlyphAnchors::PairKerning() const
{
    if (fPairKerning)
        return fPairKerning;
    TDefaultPairKerning& d = DefaultPairKerning();
    std::lock_guard<std::mutex> guard(d.Lock);
    // The return value is copied before the guard is released, so the caller works with its own
    // copy and holds no lock while positioning.
    return d.Kerning;
}

// Objects that are not a TGlyphContainer are silently ignored. The kerning is fetched once and
// used for the whole run over the glyph's layers, even if the default is replaced meanwhile.
void TGlyphAnchors::PositionGlyphMembers(TCustomGlyphContainer* aGlyph)
{
    if (auto* glyph = dynamic_cast<TGlyphContainer*>(aGlyph))
        DoPositionGlyphMembers(glyph->Layers(), *this, PairKerning());
}

} // namespace vellumite
