/*
 * Implements the mask, the compatibility checks and the choice of selection for master and
 * intermediate layers. Compatibility is stored per layer but refreshed through the owning stack,
 * and it decides whether masters share the default master's selection or use their own.
 * Intermediate layers have no selection to offer but the default master's. Master layers turn
 * outline, metrics and selection changes into state flags and invalidations, while intermediate
 * layers ignore the first two.
 */
#include "glyph/layer_kinds.h"

#include <utility>

#include "glyph/layer_stack.h"

namespace vellumite {

// --- TGlyphLayerNew ------------------------------------------------------------------

TGlyphLayerNew::TGlyphLayerNew(TGlyphLayers* aOwner) : TBaseGlyphLayer(aOwner) {}

// Creates the mask even though the method is const, so code that only wants to know whether one
// exists must ask HasMask or MaskIfMade.
TOutlineData& TGlyphLayerNew::Mask() const {
    std::unique_ptr<TOutlineData>& mask = Rare().Mask;
    if (!mask) {
        auto* self = const_cast<TGlyphLayerNew*>(this);
        mask = std::make_unique<TOutlineData>(self, self);
    }
    return *mask;
}

TGlyphLayerNew::~TGlyphLayerNew() {
    // The mask was constructed with pointers to this layer, so it is released here, while the
    // layer is still a whole TGlyphLayerNew, rather than later with the base's members.
    if (fRare) fRare->Mask.reset();
}

TInterpolationIssues TGlyphLayerNew::CompatibilityIssues() {
    // The result is dropped on purpose: the call lets the stack bring the stored issues up to
    // date. Without an owner the last stored issues are returned as they are.
    if (fOwner) fOwner->InterpolationIssues();
    return fCompatibilityIssues;
}

TInterpolationIssuesExtended TGlyphLayerNew::CompatibilityIssuesExtended() {
    if (fOwner) fOwner->InterpolationIssuesExtended();
    return fCompatibilityIssuesExtended;
}

bool TGlyphLayerNew::CompatibleOutlines() {
    const TInterpolationIssues issues = CompatibilityIssues();
    return !issues.Contains(lciOutlines) && !issues.Contains(lciOutlineContourFlavour) &&
           !issues.Contains(lciOutlineNodeType) && !issues.Contains(lciOutlineGlyphMatrix);
}

TInterpolationIssues TGlyphLayerNew::CalcCompatibilityIssues(TGlyphLayerNew* aDefault) {
    // The default layer compared with itself keeps the empty set, and a missing default counts as
    // lciOutlines.
    fCompatibilityIssues.Clear();
    if (!aDefault)
        fCompatibilityIssues = TInterpolationIssues{lciOutlines};
    else if (aDefault != this)
        fCompatibilityIssues = Outline()->Compatible(*aDefault->Outline());
    return fCompatibilityIssues;
}

TInterpolationIssuesExtended TGlyphLayerNew::CalcCompatibilityIssuesExtended(TGlyphLayerNew* aDefault) {
    fCompatibilityIssuesExtended.Clear();
    // Reads the result of CalcCompatibilityIssues, which must therefore have run first for the
    // same default. With lciOutlines present the extended set stays empty.
    if (fCompatibilityIssues.Contains(lciOutlines)) return fCompatibilityIssuesExtended;
    if (aDefault && aDefault != this) fCompatibilityIssuesExtended = Outline()->CompatibleEx(*aDefault->Outline());
    return fCompatibilityIssuesExtended;
}

void TGlyphLayerNew::MakeCompatible(TGlyphLayerNew* aMain) {
    if (!aMain && fOwner) aMain = fOwner->DefaultMaster();
    if (!aMain || aMain == this) return;
    Outline()->Elements().PerformMakeCompatible(aMain->Outline()->Elements());
}

void TGlyphLayerNew::DecomposeComponentsMarkedForDeletion() {
    Outline()->DecomposeComponentsMarkedForDeletion();
    // The selection holds element indexes, which decomposing can make point at other elements.
    if (fSelection) fSelection->ElementSelection().Clear();
    if (HasMask()) MaskOutline().DecomposeComponentsMarkedForDeletion();
}

void TGlyphLayerNew::ClearMask() {
    if (HasMask()) MaskOutline().Clear();
}

void TGlyphLayerNew::CopyToMask(bool aAdd) {
    if (!aAdd) MaskOutline().Clear();
    TOutlineElements& source = Outline()->Elements();
    TOutlineElements& mask = MaskOutline().Elements();
    TCustomLayerSelection* selection = GetSelection();
    // No selection object and an empty element selection both mean the whole outline. With
    // elements 2 and 0 selected, in that order, the mask receives copies in that same order.
    if (!selection || selection->ElementSelection().Count() == 0) {
        mask.AddElements(source);
        return;
    }
    const TElementSelection& elements = selection->ElementSelection();
    for (int32_t i = 0; i < elements.Count(); ++i) mask.AddElement(*source.Items(elements.Items(i).ElementIndex));
}

void TGlyphLayerNew::SwapWithMask() {
    fMain.SwapOutline(Mask());
    // The selected indexes belonged to the outline that has just moved into the mask.
    if (TCustomLayerSelection* s = GetSelection()) s->Clear();
    OutlineChanged(this);
}

void TGlyphLayerNew::DrawMaskOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                                      const TOutlinePositionScaleTransformData& aPlacement) const {
    // HasMask is tested first so that drawing never creates an empty mask.
    if (!HasMask() || ModeNormalized(aOptions.GlyphDrawMode) != gdmMonochrome) return;
    MaskOutline().DrawOnBitmap(aCanvas, aOptions, aPlacement);
}

void TGlyphLayerNew::SetHasMemberRemoveHinting() {
    if (fStates.Contains(lsCustom)) return;
    // Marked before the descent, so components that refer back to this layer end the recursion,
    // and a glyph used by several composites is walked once.
    fStates.Include(lsCustom);
    TOutlineElements& elements = Outline()->Elements();
    for (int32_t i = 0; i < elements.Count(); ++i) {
        const TOutlineComponent* component = elements.Items(i)->AsComponent();
        const TCustomGlyphContainer* glyph = component ? component->Component().fGlyph : nullptr;
        TGlyphLayers* layers = glyph ? glyph->GlyphLayers() : nullptr;
        TGlyphLayerMaster* member = layers ? layers->FindByLayer(GetBaseLayer()) : nullptr;
        if (!member) continue;
        // The member is finished before its flags are read, which carries the mark up through
        // nested components. If A uses B and B uses C, and C has lsRemoveHinting, B gets
        // lsHasMemberRemoveHinting first and A then gets it from B.
        member->SetHasMemberRemoveHinting();
        if (member->States().Contains(lsRemoveHinting) || member->States().Contains(lsHasMemberRemoveHinting))
            fStates.Include(lsHasMemberRemoveHinting);
    }
}

// --- TGlyphLayerMaster ---------------------------------------------------------------

TGlyphLayerMaster::TGlyphLayerMaster(TGlyphLayers* aOwner, TFontMaster* aMaster)
    : TGlyphLayerNew(aOwner), fMaster(aMaster) {}

void TGlyphLayerMaster::OutlineChanged(TObjectEx* aSender) {
    const bool mainOutline = aSender && aSender == static_cast<TObjectEx*>(fMain.Outline());
    // Interpolation writes to the outline itself, so while lsInterpolating is set the stack's
    // instance must survive the change.
    if (mainOutline && !fStates.Contains(lsInterpolating) && fOwner) fOwner->InvalidateInstance();
    InvalidateOwnSelectionBoxes();
    InvalidateIssues();
    fStates.Include(lsOutlineChanged);
    if (fOwner) fOwner->Changed();
}

void TGlyphLayerMaster::MetricsChanged(TObjectEx*) { fStates.Include(lsOutlineChanged); }

void TGlyphLayerMaster::SelectionChanged(TObjectEx*) {
    // With lciOutlines or no stack only this layer's boxes are dropped. Otherwise the selection
    // may be shared, so the boxes of the whole stack go.
    if (CompatibilityIssues().Contains(lciOutlines) || !fOwner)
        InvalidateOwnSelectionBoxes();
    else
        fOwner->InvalidateSelectionBoxes();
    fStates.Include(lsSelectionChanged);
}

TCustomLayerSelection* TGlyphLayerMaster::GetSelection() {
    // The answer can switch between two objects as compatibility changes, so callers should ask
    // again rather than keep the pointer.
    if (fOwner && fOwner->CompatibleLayers())
        if (TGlyphLayerMaster* main = fOwner->DefaultMaster()) return &main->OwnSelection();
    return &OwnSelection();
}

// Makes the same choice as GetSelection but creates nothing, so the result may be nullptr; the two
// must keep choosing alike.
TCustomLayerSelection* TGlyphLayerMaster::GetSelectionIfMade() {
    if (fOwner && fOwner->CompatibleLayers())
        if (TGlyphLayerMaster* main = fOwner->DefaultMaster()) return main->OwnSelectionIfMade();
    return OwnSelectionIfMade();
}

// --- TGlyphLayerIntermediate ---------------------------------------------------------

TGlyphLayerIntermediate::TGlyphLayerIntermediate(TGlyphLayers* aOwner, const TVarTuple& aTuple)
    : TGlyphLayerNew(aOwner), fLayer(std::make_unique<TLayerInterpolated>(aTuple)) {}

TGlyphLayerIntermediate::~TGlyphLayerIntermediate() {
    // Nothing may ask this layer for its location while the rest of it goes.
    if (fSelection) fSelection->OnChange = nullptr;
}

void TGlyphLayerIntermediate::SelectionChanged(TObjectEx*) {
    if (fOwner) fOwner->InvalidateSelectionBoxes();
    fStates.Include(lsSelectionChanged);
}

// Gives nullptr without a stack or default master, which CopyToMask takes as nothing selected and
// SwapWithMask skips.
TCustomLayerSelection* TGlyphLayerIntermediate::GetSelection() {
    TGlyphLayerMaster* main = fOwner ? fOwner->DefaultMaster() : nullptr;
    return main ? &main->OwnSelection() : nullptr;
}

TCustomLayerSelection* TGlyphLayerIntermediate::GetSelectionIfMade() {
    TGlyphLayerMaster* main = fOwner ? fOwner->DefaultMaster() : nullptr;
    return main ? main->OwnSelectionIfMade() : nullptr;
}

} // namespace vellumite
