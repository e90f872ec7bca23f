/*
 * Lays out a composite glyph's components like a shaped run, in one pass that serves its master
 * layers together. DoPositionGlyphMembers first settles the layer stack, then a TPositioningRun
 * walks the main outline by index and applies each step to the component of the same index in
 * every layer. Bases advance the pen that TPositionItem keeps per layer and pass their anchors to
 * the composite; marks are then placed against the composite's anchors, so a base has to be
 * handled before its marks. Right-to-left runs grow toward negative x and are shifted back at the
 * end.
 */
#include "layout/component_positioning.h"

#include "fontdata/unicode_names.h"
#include "font/glyph_container.h"
#include "glyph/layer_outline.h"
#include "glyph/outline_elements.h"

namespace vellumite {

namespace {

// The component at aIndex of the layer's own element list; nullptr when that element
// is no component.
TCompositeMember* MemberAt(TGlyphLayerMaster& aLayer, int32_t aIndex)
{
    TOutlineComponent* component = nullptr;
    if (!aLayer.Outline() || !aLayer.Outline()->Elements().ElementAsComponent(aIndex, component))
        return nullptr;
    return &component->Component();
}

// Gives nullptr both for a component without a glyph and for one whose glyph is of another class;
// Run skips both.
TGlyphContainer* GlyphOf(const TCompositeMember& aMember) { return dynamic_cast<TGlyphContainer*>(aMember.fGlyph); }

// The first strong direction among the components decides.
bool RunIsRightToLeft(TOutlineElements& aElements)
{
    // A class that is not strong is overwritten by that of a later component, so the loop stops
    // early just for a strong one. A run without any strong class counts as left to right.
    TBidiClass direction = bcUnknown;
    for (int32_t i = 0; i < aElements.Count(); ++i) {
        if (direction == bcLeftToRight || direction == bcRightToLeft || direction == bcArabicLetter)
            break;
        TOutlineComponent* component = nullptr;
        if (!aElements.ElementAsComponent(i, component) || !component->Component().fGlyph)
            continue;
        const int32_t codePoint = component->Component().fGlyph->GetPreferredCodePoint();
        if (codePoint < 0 || !GlobalUnicodeNames)
            continue;
        if (const TUnicodeMapping* info = GlobalUnicodeNames->GetUnicodeCodePointInfo(codePoint))
            direction = info->BidiClass;
    }
    return direction == bcRightToLeft || direction == bcArabicLetter;
}

// Callers keep the instance in a local for as long as they use the returned anchor.
TOTGPOSAnchor* ValidFirst(const TVarAnchorLayerInstance& aInstance)
{
    TOTGPOSAnchor* anchor = nullptr;
    return aInstance.Layer()->Anchors().ValidAnchor(0, anchor) ? anchor : nullptr;
}

// A glyph without a layer for the master counts as 0 wide, so such a base moves the pen by its
// kerning alone.
int32_t AdvanceWidthAt(TGlyphContainer& aGlyph, TFontMaster& aMaster)
{
    const auto instance = aGlyph.Layers().MetricsInstanceNeeded(&aMaster);
    return instance && instance->Layer() ? instance->Layer()->Metrics().IntValueAW() : 0;
}

// The state of one run over the components.
class TPositioningRun {
public:
    // One object serves one run: the counters, the bases and the items start from their initial
    // values here, and Run does not reset them.
    TPositioningRun(TGlyphLayers& aLayers, TGlyphContainer& aGlyph, TGlyphAnchors& aAnchors,
                    const TPairKerning& aKerning)
        : fLayers(aLayers), fGlyph(aGlyph), fAnchors(aAnchors), fKerning(aKerning) {}

    void Run(TOutlineElements& aMain)
    {
        fRightToLeft = RunIsRightToLeft(aMain);
        // The items hold plain pointers to the layers, so no layer may be deleted from the stack
        // while the run lasts.
        for (int32_t l = 0; l < fLayers.Count(); ++l)
            fItems.push_back(std::make_unique<TPositionItem>(fLayers.Items(l)));
        const int32_t count = aMain.Count();
        for (int32_t index = 0; index < count; ++index) {
            TOutlineComponent* component = nullptr;
            if (!aMain.ElementAsComponent(index, component))
                continue;
            TGlyphContainer* g = GlyphOf(component->Component());
            if (!g)
                continue;
            // The first element is taken as a base even when it is a mark, which lets a composite
            // of marks only be built. A later mark with no base before it is left alone.
            if (g->OTTypeUsed() != gotMark || index == 0)
                BaseStep(index, *g);
            else if (fBase)
                MarkStep(index, *g);
        }
        if (fBase)
            for (const auto& item : fItems)
                fAnchors.AssignKnownCursiveExit(fBase, &fGlyph, item->BaseOffsetX, item->BaseOffsetY,
                                                item->OutlineLayer->Master());
        // In a right-to-left run RTLCorrection is the negative of the last base's offset, so this
        // shift brings that base to x = 0. In a left-to-right run it stays 0 and nothing moves.
        for (const auto& item : fItems) {
            TGlyphLayerMaster& layer = *item->OutlineLayer;
            layer.Outline()->MoveOutline(item->RTLCorrection, 0);
            layer.Metrics().InitAW(item->BaseWidth);
        }
    }

private:
    void Kerning(TGlyphContainer& aSecond, TFontMaster& aMaster, int32_t& aAdvance, int32_t& aPlacement) const
    {
        aAdvance = 0;
        aPlacement = 0;
        if (!fPreviousBase || !fKerning)
            return;
        // The callback writes to locals, so values it set before it returned false or threw never
        // reach the caller, which then sees 0 for both.
        int16_t advance = 0;
        int16_t placement = 0;
        try {
            if (!fKerning(*fPreviousBase, aSecond, aMaster, advance, placement))
                return;
        } catch (...) {
            return;  // the pair gets no kerning
        }
        aAdvance = advance;
        aPlacement = placement;
    }

    void BaseStep(int32_t aIndex, TGlyphContainer& aBase)
    {
        fPreviousBase = fBase;
        fBase = &aBase;
        // Taken before the counter grows, so it names the component just before this base;
        // MarkStep steps forward from there.
        fMarkComponentIndex = fComponentCounter - 1;
        for (const auto& item : fItems) {
            TPositionItem& p = *item;
            TCompositeMember* member = MemberAt(*p.OutlineLayer, aIndex);
            if (!member)
                continue;
            TFontMaster& master = *p.OutlineLayer->Master();
            // Take advances of 500 and 600 and a kerning of -20. Left to right, the second base
            // goes to 500 - 20 = 480 and the pen to 1080. Right to left, with placement and
            // advance both -20, the first base stands at -500 and the second at -500 + 20 - 600 =
            // -1080, while the correction and the width both reach 1080; after the final shift the
            // bases stand at 580 and 0.
            if (!JoinCursively(p, aBase, master)) {
                int32_t kernAdvance = 0;
                int32_t kernPlacement = 0;
                Kerning(aBase, master, kernAdvance, kernPlacement);
                const int32_t aw = AdvanceWidthAt(aBase, master);
                if (fRightToLeft) {
                    p.BaseOffsetX = p.BaseOffsetX - kernPlacement - aw;
                    p.RTLCorrection = p.RTLCorrection + aw + kernPlacement;
                } else {
                    p.BaseOffsetX = p.BaseWidth + kernAdvance;
                }
                p.BaseWidth = p.BaseWidth + kernAdvance + aw;
            }
            member->offsetX = p.BaseOffsetX;
            member->offsetY = p.BaseOffsetY;
            // The counter is still the index of this base's first component within the composite,
            // so its anchors must be handed over before the counter is raised below.
            fAnchors.AssignKnownBaseMarks(&aBase, &fGlyph, fComponentCounter, p.BaseOffsetX, p.BaseOffsetY, &master);
            if (!fFirstBase) {
                fFirstBase = true;
                fAnchors.AssignKnownCursiveEntry(&aBase, &fGlyph, p.BaseOffsetX, p.BaseOffsetY, &master);
            }
        }
        // A ligature takes one index per component, which lets marks that follow it attach to
        // different parts of it.
        fComponentCounter += aBase.OTTypeUsed() == gotLigature ? aBase.LigaCompCountUsed() : 1;
    }

    // The previous base's exit meets this base's entry: the base moves by their
    // difference instead of following the pen.
    bool JoinCursively(TPositionItem& p, TGlyphContainer& aBase, TFontMaster& aMaster) const
    {
        if (!fPreviousBase)
            return false;
        const auto exitAnchors = fAnchors.InstanceNeededExit(fPreviousBase, aMaster);
        const TOTGPOSAnchor* exit = ValidFirst(*exitAnchors);
        if (!exit)
            return false;
        const auto entryAnchors = fAnchors.InstanceNeededEntry(&aBase, aMaster);
        const TOTGPOSAnchor* entry = ValidFirst(*entryAnchors);
        if (!entry)
            return false;
        const TPoint d = exit->Diff(*entry);
        // With a difference of 460, a left-to-right base moves from 0 to 460, and an advance of
        // 600 puts the pen at 1060. Right to left, after a first base 500 wide, a difference of
        // -550 takes the offset from -500 to -1050 and both width and correction to 1050.
        p.BaseOffsetX += d.X;
        p.BaseOffsetY += d.Y;
        if (fRightToLeft) {
            // The joined glyph extends the run to the left by -d.x.
            p.BaseWidth -= d.X;
            p.RTLCorrection -= d.X;
        } else {
            // The pen stands after the joined glyph.
            p.BaseWidth = p.BaseOffsetX + AdvanceWidthAt(aBase, aMaster);
        }
        return true;
    }

    // Places one mark in every layer. The anchor class is chosen once, and whether the composite
    // has a base anchor of that class is decided once in the default master, so that all layers
    // take the same branch.
    void MarkStep(int32_t aIndex, TGlyphContainer& aMark)
    {
        // Successive marks go to successive components and then stay on the last one. After a
        // leading ligature of three components the index starts at -1, and four marks get 0, 1, 2
        // and 2.
        if (fMarkComponentIndex < fComponentCounter - 1)
            ++fMarkComponentIndex;
        if (fMarkComponentIndex < 0)
            fMarkComponentIndex = 0;
        TAnchorClass* anchorClass = fAnchors.GetBestMarkAnchorClass(aMark.PreferredCodePoint(), fBase, &aMark);
        if (!anchorClass) {
            // Without a common anchor class there is nothing to attach to, so the mark's placement
            // is reset in each layer.
            for (const auto& item : fItems)
                if (TCompositeMember* member = MemberAt(*item->OutlineLayer, aIndex))
                    member->Reset();
            return;
        }
        TGlyphLayerMaster* defaultLayer = fLayers.DefaultMaster();
        TFontMaster* defaultMaster = defaultLayer ? defaultLayer->Master() : nullptr;
        bool hasBase = false;
        if (defaultMaster) {
            // The third argument chooses the side: true asks for the anchor by which a mark
            // attaches, false for the one that others attach to.
            const auto composite = fAnchors.InstanceNeededEx(&fGlyph, anchorClass, false, *defaultMaster);
            hasBase = composite->Layer()->Anchors().ValidAnchor(0);
        }
        for (const auto& item : fItems) {
            TPositionItem& p = *item;
            TCompositeMember* member = MemberAt(*p.OutlineLayer, aIndex);
            if (!member)
                continue;
            TFontMaster* master = p.OutlineLayer->Master();
            // The fallback when no valid pair of anchors is found. Left to right the correction is
            // 0, so this is the pen position.
            member->offsetX = p.BaseWidth - p.RTLCorrection;
            const auto markAnchors = fAnchors.InstanceNeededEx(&aMark, anchorClass, true, *master);
            const TOTGPOSAnchor* markAnchor = ValidFirst(*markAnchors);
            if (hasBase) {
                // The anchor is looked up on the composite and not on the base glyph: there it
                // already includes the base's offset, so the difference can be used directly as
                // the mark's offset.
                const TOTGPOSAnchor* base =
                    fAnchors.FindAnchor(&fGlyph, anchorClass, false, fMarkComponentIndex, master);
                if (TOTGPOSAnchor::IsValid(base) && markAnchor) {
                    const TPoint d = base->Diff(*markAnchor);
                    member->offsetX = d.X;
                    member->offsetY = d.Y;
                }
                continue;
            }
            // Nothing in the composite can carry this mark, so the composite takes over the mark's
            // own anchors and can act as a mark itself. The mark also becomes fBase, so the next
            // mark looks for a class it shares with this one.
            if (markAnchor) {
                fAnchors.ForceAnchor(&fGlyph, anchorClass, true, 0, master)->Assign(*markAnchor);
                fBase = &aMark;
            }
            if (!defaultMaster)
                continue;
            const auto ownBase = fAnchors.InstanceNeededEx(&aMark, anchorClass, false, *defaultMaster);
            if (const TOTGPOSAnchor* anchor = ValidFirst(*ownBase))
                fAnchors.ForceAnchor(&fGlyph, anchorClass, false, 0, master)->Assign(*anchor);
        }
        if (hasBase)
            fAnchors.AssignKnownMarkMarksCool(&aMark, &fGlyph, anchorClass, fMarkComponentIndex);
    }

    TGlyphLayers& fLayers;
    TGlyphContainer& fGlyph;
    TGlyphAnchors& fAnchors;
    const TPairKerning& fKerning;
    TPositionList fItems;
    bool fRightToLeft = false;
    TGlyphContainer* fBase = nullptr;
    TGlyphContainer* fPreviousBase = nullptr;
    bool fFirstBase = false;
    int32_t fComponentCounter = 0;
    int32_t fMarkComponentIndex = -1;
};

} // namespace

void PrepareAutoAttach(TGlyphLayers& aLayers, const TGlyphAnchors& aAnchors)
{
    TOutlineBase* main = aLayers.MainOutline();
    if (!main)
        return;
    // The reset comes before the copying below, so the other layers also start from reset
    // components.
    main->Elements().ResetComposites();
    TFontMasterReferenceList masters;
    main->CollectMasters(masters);
    if (const auto* glyph = dynamic_cast<const TGlyphContainer*>(aLayers.GlyphObject()))
        aAnchors.CollectMasters(glyph, masters);
    // Runs backward because a deletion moves the later layers down by one index.
    for (int32_t l = aLayers.Count() - 1; l >= 0; --l) {
        TGlyphLayerMaster* layer = aLayers.Items(l);
        if (layer->Outline() != main && !masters.Contains(layer->Master()))
            aLayers.Delete(l);
    }
    for (int32_t m = 0; m < masters.Count(); ++m) {
        TFontMaster* master = masters.Items(m);
        if (master->IsDefault())
            continue;
        TGlyphLayerMaster* layer = aLayers.ForceMaster(master, false);
        if (layer->Outline() == main)
            continue;
        // Cleared first so that the copies get the same indices as in the main outline; MemberAt
        // finds a layer's counterpart by index alone.
        layer->Outline()->Elements().Clear();
        layer->Outline()->Elements().AddComponents(main->Elements());
    }
}

void DoPositionGlyphMembers(TGlyphLayers& aLayers, TGlyphAnchors& aAnchors, const TPairKerning& aKerning)
{
    auto* glyph = dynamic_cast<TGlyphContainer*>(aLayers.GlyphObject());
    TOutlineBase* main = aLayers.MainOutline();
    if (!glyph || !main || main->GlyphType() != gtComposite)
        return;
    // Has to come before the run, since it may add and delete layers and the run makes one item
    // for each layer it finds.
    PrepareAutoAttach(aLayers, aAnchors);
    main->Elements().ComponentsAutoAttach();
    main->Changed();
    TPositioningRun(aLayers, *glyph, aAnchors, aKerning).Run(main->Elements());
}

} // namespace vellumite
