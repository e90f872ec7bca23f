// Applying the single adjustment, mark attachment and cursive attachment subtables to a
// script segment: the values and anchors are resolved at the segment's design-space
// location (the default master's own values without one) and handed to the segment's
// StoreSingle and StoreMark, which change the glyph records and trace the action.

#include <memory>

#include "designspace/base_layer.h"
#include "font/glyph_container.h"
#include "fontdata/gpos_anchors.h"
#include "layout/feature_set.h"
#include "layout/glyph_anchors.h"
#include "layout/glyph_class.h"
#include "layout/glyph_table.h"
#include "layout/shaping_segment.h"
#include "lookups/gpos_cursive_lookup.h"
#include "lookups/gpos_mark_lookups.h"
#include "lookups/gpos_single_lookup.h"
#include "variations/anchor_layer_interpolator.h"
#include "variations/gpos_value_interpolator.h"

namespace vellumite {

namespace {

// The anchor of one side of a glyph at the segment's location: the entry at aComponent
// (also a NULL one); none when the glyph has no such anchor.
class TResolvedAnchor {
public:
    TResolvedAnchor(const TGlyphAnchors& aAnchors, const TGlyphContainer* aGlyph, const TAnchorClass* aClass,
                    bool aMark, int32_t aComponent, const TBaseLayer* aLayer)
    {
        if (!aLayer) {
            fAnchor = aAnchors.FindAnchor(aGlyph, aClass, aMark, aComponent);
            return;
        }
        fInstance = aAnchors.InstanceNeededEx(aGlyph, aClass, aMark, *aLayer);
        if (fInstance && fInstance->Layer()) fAnchor = fInstance->Layer()->Anchors().FindAnchor(aComponent);
    }
    // Entry (aEntry) or exit anchor 0, when valid.
    TResolvedAnchor(const TGlyphAnchors& aAnchors, const TGlyphContainer* aGlyph, bool aEntry,
                    const TBaseLayer* aLayer)
    {
        if (!aLayer) {
            fAnchor = aEntry ? aAnchors.FindEntry(aGlyph) : aAnchors.FindExit(aGlyph);
        } else {
            fInstance = aEntry ? aAnchors.InstanceNeededEntry(aGlyph, *aLayer)
                               : aAnchors.InstanceNeededExit(aGlyph, *aLayer);
            if (fInstance && fInstance->Layer()) fAnchor = fInstance->Layer()->Anchors().FindAnchor(0);
        }
        if (!TOTGPOSAnchor::IsValid(fAnchor)) fAnchor = nullptr;
    }
    const TOTGPOSAnchor* Anchor() const { return fAnchor; }

private:
    std::unique_ptr<TVarAnchorLayerInstance> fInstance;
    const TOTGPOSAnchor* fAnchor = nullptr;
};

// Per glyph the position of the first class in a list that holds it. Kept while the
// layout model is not edited.
class TFirstClassByGlyph {
public:
    template <typename TList, typename TClassOf> TFirstClassByGlyph(const TList& aList, TClassOf aClassOf)
    {
        for (int32_t i = 0; i < aList.Count(); ++i)
            if (const TGlyphClass* c = aClassOf(aList.Items(i)))
                for (const TGlyphContainer* glyph : c->Glyphs()) fByGlyph.Insert(glyph, i);
    }
    // -1 when no class holds the glyph.
    int32_t Find(const TGlyphContainer* aGlyph) const
    {
        const int32_t* found = fByGlyph.Find(aGlyph);
        return found ? *found : -1;
    }

private:
    TGlyphTable<int32_t> fByGlyph;
};

const TFirstClassByGlyph& SinglesOf(const TGPOSSingleLookupSub& aSub, TCustomScriptSegment& aScriptSegment)
{
    return aScriptSegment.KeptShapingTableOf<TFirstClassByGlyph>(&aSub, aSub.ShapingMemo(), [&] {
        return std::make_shared<const TFirstClassByGlyph>(aSub.Items(),
                                                          [](const TGPOSSingle* aItem) { return aItem->GlyphClass(); });
    });
}

const TFirstClassByGlyph& MarksOf(const TGPOSMarkToXXXLookupSub& aSub, TCustomScriptSegment& aScriptSegment)
{
    return aScriptSegment.KeptShapingTableOf<TFirstClassByGlyph>(&aSub, aSub.ShapingMemo(), [&] {
        return std::make_shared<const TFirstClassByGlyph>(
            aSub.Pairs(), [](const TMarkBaseSetAnchorPair* aPair) { return aPair->MarkClass(); });
    });
}

} // namespace

bool TGPOSSingleLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t)
{
    if (aScriptSegment.AtBreakPoint() || aIndex >= aScriptSegment.GlyphCount()) return false;
    TGlyphContainer* glyph = aScriptSegment.GetGlyph(aIndex);
    // The first item whose class holds the glyph.
    const TFirstClassByGlyph& items = SinglesOf(*this, aScriptSegment);
    const int32_t i = items.Find(glyph);
    if (i < 0) return false;
    TGPOSSingle* item = Items().Items(i);
    TOTGPOSValue value = item->Value();
    if (const TBaseLayer* layer = aScriptSegment.Layer(); layer && !item->Layers().IsEmpty()) {
        const auto instance = item->Layers().InstanceNeededEx(layer);
        value = instance->Layer()->Content();
    }
    aScriptSegment.StoreSingle(aIndex, item, glyph, value);
    return true;
}

bool TGPOSSingleLookupSub::GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const
{
    for (const auto& item : Items())
        if (const TGlyphClass* c = item->GlyphClass()) aReach.Glyphs.insert(aReach.Glyphs.end(), c->Glyphs().begin(), c->Glyphs().end());
    return true;
}

bool TGPOSMarkToXXXLookupSub::GetShapingReach(TCustomScriptSegment& aScriptSegment, TShapingReach& aReach) const
{
    for (const auto& pair : Pairs())
        if (const TGlyphClass* c = pair->MarkClass()) aReach.Glyphs.insert(aReach.Glyphs.end(), c->Glyphs().begin(), c->Glyphs().end());
    return true;
}

bool TGPOSMarkToXXXLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t)
{
    const TAbstractFeatureSetLookup& lookup = *Parent();
    const uint16_t flags = lookup.Flags();
    const TGlyphClass* filter = lookup.FilterClass();
    if (aScriptSegment.AtBreakPoint() || aIndex <= 0 || aIndex >= aScriptSegment.GlyphCount()) return false;
    // The first pair whose mark class holds the glyph (the pairs do not depend on the
    // base class; looking at the mark first spares the base search for other glyphs).
    TGlyphContainer* markGlyph = aScriptSegment.GetGlyph(aIndex);
    const TFirstClassByGlyph& marks = MarksOf(*this, aScriptSegment);
    const int32_t markPair = marks.Find(markGlyph);
    if (markPair < 0 || aScriptSegment.IgnoreGlyph(aIndex, flags, filter)) return false;
    const TMarkBaseSetAnchorPair* pair = Pairs().Items(markPair);
    const int32_t kind = lookup.GetLookupKind();
    const int32_t base = aScriptSegment.GetPrecedingBaseGlyph(aIndex, flags, filter, kind);
    if (base < 0) return false;
    if (kind == 4) {
        // Two marks attach when they belong to the same component of the same ligature,
        // or the attaching mark lies on no ligature component of its own.
        const int32_t ligMark = aScriptSegment.LigatureIndex(aIndex), ligBase = aScriptSegment.LigatureIndex(base);
        const int32_t compMark = aScriptSegment.ComponentIndex(aIndex), compBase = aScriptSegment.ComponentIndex(base);
        if (compMark != compBase) return false;
        if (ligMark != ligBase && !(compMark == 0 && (ligMark > 0 || ligBase > 0))) return false;
    }
    TGlyphContainer* baseGlyph = aScriptSegment.GetGlyph(base);
    // The first base class that holds the glyph (searched: marks are few, base classes long).
    for (int32_t b = 0; b < Bases().Count(); ++b) {
        const TGlyphClass* baseClass = Bases().Items(b);
        if (!baseClass || baseClass->Glyphs().IndexOf(baseGlyph) < 0) continue;
        const int32_t component = kind == 6 ? aScriptSegment.ComponentIndex(aIndex) : 0;
        const TGlyphAnchors& anchors = FeatureSet()->Anchors();
        const TResolvedAnchor baseAnchor(anchors, baseGlyph, pair->AnchorClass(), false, component,
                                         aScriptSegment.Layer());
        const TResolvedAnchor markAnchor(anchors, markGlyph, pair->AnchorClass(), true, 0,
                                         aScriptSegment.Layer());
        aScriptSegment.StoreMark(base, aIndex, baseClass, pair->MarkClass(), baseGlyph, markGlyph, component,
                                 baseAnchor.Anchor(), markAnchor.Anchor(), false, false);
        return true;
    }
    return false;
}

bool TGPOSCursiveLookupSub::ApplyToRun(TCustomScriptSegment& aScriptSegment, int32_t aIndex, int32_t)
{
    if (aScriptSegment.AtBreakPoint() || aIndex <= 0 || aIndex >= aScriptSegment.GlyphCount()) return false;
    const TAbstractFeatureSetLookup& lookup = *Parent();
    const int32_t previous = aScriptSegment.GetPrecedingBaseGlyph(aIndex, lookup.Flags(), lookup.FilterClass(), 7);
    if (previous < 0) return false;
    TGlyphContainer* exitGlyph = aScriptSegment.GetGlyph(previous);
    TGlyphContainer* entryGlyph = aScriptSegment.GetGlyph(aIndex);
    TGlyphClass* exitClass = Bases().FindClassByGlyph(exitGlyph);
    TGlyphClass* entryClass = Marks().FindClassByGlyph(entryGlyph);
    if (!exitClass || !entryClass) return false;
    const TGlyphAnchors& anchors = FeatureSet()->Anchors();
    const TResolvedAnchor exitAnchor(anchors, exitGlyph, false, aScriptSegment.Layer());
    const TResolvedAnchor entryAnchor(anchors, entryGlyph, true, aScriptSegment.Layer());
    aScriptSegment.StoreMark(previous, aIndex, exitClass, entryClass, exitGlyph, entryGlyph, 0, exitAnchor.Anchor(),
                             entryAnchor.Anchor(), true, (lookup.Flags() & kLookupFlagRightToLeft) != 0);
    return true;
}

} // namespace vellumite
