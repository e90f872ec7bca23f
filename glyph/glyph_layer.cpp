/*
 * Joins the outline, metrics, tag and editing selection of one glyph layer and runs the edits, hit
 * tests, drawing and stream records that need several of them. Selection, tag and issues are made
 * on first use, and their change callbacks point back to the layer, so the destructor unhooks them
 * first. Edits that replace or renumber elements also clear or rebuild the selection, because it
 * stores element indices. Colour work goes through the owning glyph: each colour layer is another
 * glyph, fetched as an instance at this layer's location. A layer may have no owner, in which case
 * the lookups fall back to null, zero or -1.
 */
#include "glyph/glyph_layer.h"

#include <cmath>
#include <utility>

#include "fontdata/unicode_names.h"
#include "geometry/contour_boolean.h"
#include "glyph/glyf_records.h"
#include "glyph/layer_editing_selection.h"
#include "glyph/layer_stack.h"

namespace vellumite {

namespace {

// The static sits inside a function so that it is constructed on the first call, whichever source
// file makes that call during start-up.
TLayerSelectionFactory& SelectionFactory() {
    static TLayerSelectionFactory factory;
    return factory;
}

} // namespace

// Only the constructor consults the factory, so installing one does not touch layers that already
// exist.
void SetLayerSelectionFactory(TLayerSelectionFactory aFactory) { SelectionFactory() = std::move(aFactory); }

TBaseGlyphLayer::TBaseGlyphLayer(TGlyphLayers* aOwner) : fOwner(aOwner), fMain(this, this) {
    // The editing selection is made when first asked for; one of an installed factory
    // is made now, while the factory is there.
    if (SelectionFactory()) {
        // The factory may return null; the layer then goes on as if none were installed, and
        // OwnSelection makes the default selection on demand.
        fSelection = SelectionFactory()(*this);
        if (fSelection) fSelection->OnChange = [this](TObjectEx* aSender) { SelectionChanged(aSender); };
    }
}

// The callbacks are cut before anything is freed, since they hold a raw pointer to this layer and
// would otherwise run on a half-destroyed object. TagIfMade is used because TagObject would create
// a tag just to destroy it.
TBaseGlyphLayer::~TBaseGlyphLayer() {
    if (fSelection) fSelection->OnChange = nullptr;
    if (TTagObject* tag = TagIfMade()) tag->SetOnChange(nullptr);
    fSelection.reset();
    if (fRare) {
        fRare->TagObject.reset();
        fRare->Issues.reset();
    }
}

// The rarely used parts share one block that is allocated on first need, so a layer without tag or
// issues pays for one pointer. It is const because making the block does not change what the layer
// holds.
TBaseGlyphLayer::TRare& TBaseGlyphLayer::Rare() const {
    if (!fRare) fRare = std::make_unique<TRare>();
    return *fRare;
}

// Calling this creates the tag, even from a const layer. Code that only wants to look should use
// Tag or TagIfMade.
TTagObject& TBaseGlyphLayer::TagObject() const {
    std::unique_ptr<TTagObject>& tag = Rare().TagObject;
    if (!tag) {
        tag = std::make_unique<TTagObject>(fOwner ? fOwner->TagSettings() : nullptr);
        auto* self = const_cast<TBaseGlyphLayer*>(this);
        // The glyph is looked up at each change and not captured, so the notification is simply
        // dropped while the layer has no owning glyph.
        tag->SetOnChange([self](TTagObject*) {
            if (TCustomGlyphContainer* glyph = self->OwningGlyph()) glyph->TagPropertyChanged();
        });
    }
    return *tag;
}

// The existing tag, possibly null, and a maker are passed separately, so the decision to create a
// tag object is left to the loader. CopyTagFrom works the same way.
void TBaseGlyphLayer::LoadTagFromStream(TStream& aStream) {
    TTagObject::LoadFromStream(aStream, TagIfMade(), [this]() -> TTagObject& { return TagObject(); });
}

void TBaseGlyphLayer::CopyTagFrom(const TBaseGlyphLayer& aSource) {
    TTagObject::CopyRecord(aSource.Tag(), TagIfMade(), [this]() -> TTagObject& { return TagObject(); });
}

// Makes the default selection with the same change callback the constructor gives to a factory
// selection, so SelectionChanged runs for either kind.
TCustomLayerSelection& TBaseGlyphLayer::OwnSelection() const {
    if (!fSelection) {
        auto* self = const_cast<TBaseGlyphLayer*>(this);
        fSelection = std::make_unique<TLayerEditingSelection>(*self);
        fSelection->OnChange = [self](TObjectEx* aSender) { self->SelectionChanged(aSender); };
    }
    return *fSelection;
}

void TBaseGlyphLayer::ClearOwnSelection() {
    if (fSelection) {
        fSelection->Clear();
        return;
    }
    // Without a selection object none is made just to be emptied. The colour and anchor selections
    // are reached through the glyph, so they are cleared there directly.
    if (const TCustomGlyphContainer* glyph = OwningGlyph()) {
        if (TElementSelection* colors = glyph->ColorGlyphSelection()) colors->Clear();
        if (TAnchorSelection* anchors = glyph->AnchorSelection()) anchors->Clear();
    }
}

TOutlineIssues& TBaseGlyphLayer::Issues() const {
    std::unique_ptr<TOutlineIssues>& issues = Rare().Issues;
    if (!issues) issues = std::make_unique<TOutlineIssues>(const_cast<TBaseGlyphLayer*>(this));
    return *issues;
}

QString TBaseGlyphLayer::DisplayName() const {
    const TBaseLayer* l = GetBaseLayer();
    return l ? l->GetName() : QString();
}

int32_t TBaseGlyphLayer::GlyphIndex() const {
    const TCustomGlyphContainer* g = OwningGlyph();
    // -1 marks a layer outside a glyph.
    return g ? g->GetGlyphIndex() : -1;
}

bool TBaseGlyphLayer::IsMaster() const {
    const TBaseLayer* l = GetBaseLayer();
    return l && (l->GetLayerType() == ltPrimaryMaster || l->GetLayerType() == ltIntermediateMaster);
}

void TBaseGlyphLayer::DoStateChange(TLayerStates aEnter, TLayerStates aLeave) {
    // Leaving wins over entering: a bit given in both sets ends up cleared. With states 001, enter
    // 110 and leave 010 the result is 101.
    fStates = TLayerStates::FromRaw(static_cast<uint8_t>((fStates.Raw() | aEnter.Raw()) & ~aLeave.Raw()));
}

QString TBaseGlyphLayer::OutlineTypeString() const {
    switch (Outline()->GlyphType()) {
    case gtSimple: return QStringLiteral("Simple");
    case gtComposite: return QStringLiteral("Composite");
    case gtHybrid: return QStringLiteral("Hybrid");
    default: return QStringLiteral("Empty");
    }
}

// --- selection ----------------------------------------------------------------------

TGlyphLayerSelection* TBaseGlyphLayer::EditingSelection() {
    TCustomLayerSelection* selection = GetSelection();
    return selection ? selection->LayerSelection() : nullptr;
}

TElementSelectionMode TBaseGlyphLayer::SelectionMode() {
    TGlyphLayerSelection* selection = EditingSelection();
    return selection ? selection->SelectionModeForw() : smUnknown;
}

// A real change of mode also resets the matching sub-mode, to resize for elements and to move for
// points. Setting the mode that is already active returns early and so keeps the current sub-mode.
void TBaseGlyphLayer::SetSelectionMode(TElementSelectionMode aValue) {
    TGlyphLayerSelection* selection = EditingSelection();
    if (!selection || selection->SelectionModeForw() == aValue) return;
    selection->SetSelectionModeForw(aValue);
    if (aValue == smElement)
        selection->SetContourSelectionModeForw(csmResize);
    else if (aValue == smPoint)
        selection->SetPointSelectionMode(psmMove);
}

TContourSelectionMode TBaseGlyphLayer::ContourSelectionMode() {
    TGlyphLayerSelection* selection = EditingSelection();
    return selection ? selection->ContourSelectionModeForw() : csmResize;
}

void TBaseGlyphLayer::SetContourSelectionMode(TContourSelectionMode aValue) {
    TGlyphLayerSelection* selection = EditingSelection();
    if (!selection || selection->ContourSelectionModeForw() == aValue) return;
    // The control point is reset before the mode is switched, so rotation does not begin with the
    // one left from earlier. With an owner the reset goes through the owner, otherwise it reaches
    // this layer's selection only.
    if (aValue == csmRotateAndSkew) {
        if (fOwner)
            fOwner->ResetControlPointContour();
        else
            OwnSelection().ResetControlPointContour();
    }
    selection->SetContourSelectionModeForw(aValue);
}

TPointSelectionMode TBaseGlyphLayer::PointSelectionMode() {
    TGlyphLayerSelection* selection = EditingSelection();
    return selection ? selection->PointSelectionMode() : psmMove;
}

void TBaseGlyphLayer::SetPointSelectionMode(TPointSelectionMode aValue) {
    if (TGlyphLayerSelection* selection = EditingSelection()) selection->SetPointSelectionMode(aValue);
}

TOutlineSelectionInfo TBaseGlyphLayer::GetSelectionInfo() {
    TOutlineSelectionInfo result;
    result.Init();
    TGlyphLayerSelection* selection = EditingSelection();
    if (!selection) return result;
    const TElementSelectionMode mode = selection->SelectionModeForw();
    // In the two colour modes only the colour glyph count is filled in; the component, contour and
    // point counts stay as Init left them.
    if (mode == smColorCOLR || mode == smColorSVG) {
        const TElementSelection* colors = selection->ColorGlyphSelection();
        result.NumberOfColorGlyphs = colors ? colors->Count() : 0;
        return result;
    }
    const TElementSelectionInfo info = Outline()->Elements().SelectionInfo(selection->ElementSelection());
    result.NumberOfComponents = info.SelectedComponents;
    result.NumberOfConctours = info.SelectedContours;
    result.NumberOfPoints = selection->PointSelection().Count();
    return result;
}

TCustomGlyphContainer* TBaseGlyphLayer::OwningGlyph() const { return fOwner ? fOwner->GlyphObject() : nullptr; }

TCustomFontContainer* TBaseGlyphLayer::OwningFont() const { return fOwner ? fOwner->Font() : nullptr; }

TCustomMetricsGlyph* TBaseGlyphLayer::MetricsGlyph() const { return fOwner ? fOwner->GlyphObject() : nullptr; }

double TBaseGlyphLayer::ItalicAngle() const {
    const TCustomMetricsFont* font = fOwner ? fOwner->Font() : nullptr;
    return font ? font->ItalicAngle(GetBaseLayer()) : 0;
}

// The record has no markers between its parts here, so a reader must take tag, outline and metrics
// in this same order.
void TBaseGlyphLayer::SaveToUniversalStream(TStream& aStream) {
    Tag().SaveToStream(aStream);
    fMain.SaveToUniversalStream(aStream);
    Metrics().SaveToUniversalStream(aStream);
}

// --- edits that clear the element selection ------------------------------------------

namespace {
void ClearElementSelection(TBaseGlyphLayer& aLayer) {
    // Works only on a selection that already exists, as a layer without one has nothing to clear.
    if (TCustomLayerSelection* s = aLayer.GetSelectionIfMade()) s->ElementSelection().Clear();
}
} // namespace

// The selection is cleared after the outline has been rebuilt because its indices count the old
// elements. A component at index 0 that becomes three contours would leave index 1 naming a
// different element. The caller gets the new elements through aSelectionOut instead.
void TBaseGlyphLayer::Decompose(const TElementSelection& aSelectionIn, TElementSelection& aSelectionOut) {
    Outline()->Decompose(aSelectionIn, aSelectionOut);
    ClearElementSelection(*this);
}

void TBaseGlyphLayer::Decompose() {
    Outline()->Decompose();
    ClearElementSelection(*this);
}

void TBaseGlyphLayer::DecomposeHybrids() {
    Outline()->DecomposeHybrids();
    ClearElementSelection(*this);
}

void TBaseGlyphLayer::ProcessElementsOutOfBounds() {
    Outline()->ProcessElementsOutOfBounds();
    ClearElementSelection(*this);
}

// --- copies ------------------------------------------------------------------------

void TBaseGlyphLayer::CopyFrom(const TBaseGlyphLayer& aSource) {
    // Outline and metrics are both replaced before OutlineChanged is called, so whatever reacts to
    // it sees the two in step.
    Outline()->Assign(*aSource.Outline());
    Metrics().Assign(*aSource.fMain.Metrics());
    InvalidateOwnSelectionBoxes();
    OutlineChanged(Outline());
    // The content of this layer feeds results the owner keeps, so both its instance and its
    // compatibility state are invalidated as well.
    if (fOwner) {
        fOwner->InvalidateInstance();
        fOwner->InvalidateCompatibility();
    }
}

// A null source empties the outline and leaves the metrics alone, whatever aIncludeMetrics says.
// Passing the layer itself returns at once, which also keeps it from being decomposed.
void TBaseGlyphLayer::Duplicate_C222(const TBaseGlyphLayer* aSource, bool aDecomposeComposite, bool aIncludeMetrics) {
    if (aSource == this) return;
    if (aSource) {
        Outline()->AssignWithConnections(*aSource->Outline());
        // Decomposing works on the copy just assigned to this layer; the source is const and keeps
        // its components.
        if (aDecomposeComposite) Decompose();
        if (aIncludeMetrics) Metrics().Assign(*aSource->fMain.Metrics());
    } else {
        Outline()->Clear();
    }
    InvalidateOwnSelectionBoxes();
    OutlineChanged(Outline());
}

void TBaseGlyphLayer::DuplicateDefaultOutline_C111() {
    // On the default master itself this does nothing, since source and target are then the same
    // layer. Without an owner or a default master the outline is cleared.
    Duplicate_C222(fOwner ? fOwner->DefaultMaster() : nullptr, false, true);
}

void TBaseGlyphLayer::FixCompositeRecursion() {
    // The whole outline is dropped, not just the offending component, when the outline uses the
    // glyph it belongs to.
    if (Outline()->UsesGlyph(GlyphIndex())) Outline()->Clear();
}

void TBaseGlyphLayer::AddMissingGlyphOutlines(int32_t aWidth, int32_t aHeight, int32_t aThickness,
                                              int32_t aBearings) {
    Outline()->AddMissingGlyphOutlines(aWidth, aHeight, aThickness);
    Metrics().InitSB(aBearings, aBearings);
}

void TBaseGlyphLayer::ProcessHorDiff() {
    const double diff = Metrics().HorDiff();
    // Differences of up to 0.0001 units are taken as rounding noise and do not move the outline.
    // The member adjustment below runs regardless, as components can need it when this layer does
    // not.
    if (std::fabs(diff) > 1e-4) Outline()->MoveOutline(diff, 0);
    Outline()->Elements().ProcessMemberHorDiff();
}

void TBaseGlyphLayer::PreventSelectionOutOfBounds() {
    if (TCustomLayerSelection* s = Selection()) s->PreventOutOfBounds(Outline()->Elements());
}

namespace {
bool ElementAtPos(const TOutlineBase& aOutline, const TCoordinatePoint& aPos) {
    TElementSelection hits;
    // Paths and components both count as hits, and the second argument allows no tolerance around
    // them.
    return aOutline.Elements().ElementsAtPos(aPos, 0, hits, TElementTypes{etPath, etComponent});
}
} // namespace

bool TBaseGlyphLayer::OutlineAtPos(const TCoordinatePoint& aPos) { return ElementAtPos(*Outline(), aPos); }

// --- colour layers ---------------------------------------------------------------------

TGlyphDrawMode TBaseGlyphLayer::ModeNormalized(TGlyphDrawMode aMode) const {
    const TCustomGlyphContainer* glyph = OwningGlyph();
    if (glyph) return glyph->ModeNormalized(aMode);
    return aMode == gdmColorIfAvailable ? gdmMonochrome : aMode;
}

std::unique_ptr<TCustomLayerInstance> TBaseGlyphLayer::ColorLayerInstance(int32_t aIndex) const {
    const TCustomGlyphContainer* glyph = OwningGlyph();
    // An index outside 0 to count - 1 gives null, so callers can use the result as their test for
    // a missing layer.
    if (!glyph || aIndex < 0 || aIndex >= glyph->ColorGlyphCount()) return nullptr;
    TCustomGlyphContainer* layerGlyph = glyph->ColorGlyph(aIndex);
    // The instance is requested at this layer's location, so the colour layers match the outline
    // being edited and not the default master.
    return layerGlyph ? layerGlyph->InstanceNeededEx(GetBaseLayer()) : nullptr;
}

namespace {
// The outline of a held layer; nullptr when the holder holds none.
TOutlineBase* HeldOutline(const std::unique_ptr<TCustomLayerInstance>& aHolder) {
    TCustomGlyphLayer* layer = aHolder ? aHolder->Layer() : nullptr;
    return layer ? layer->Outline() : nullptr;
}

int32_t ColorGlyphCountOf(const TCustomGlyphContainer* aGlyph) { return aGlyph ? aGlyph->ColorGlyphCount() : 0; }
} // namespace

// The result tells whether an instance was found, not whether it has ink: a held layer without an
// outline still returns true, with a default box.
bool TBaseGlyphLayer::ColorLayerInkBox(int32_t aIndex, TDoubleRect& aBox) const {
    const std::unique_ptr<TCustomLayerInstance> holder = ColorLayerInstance(aIndex);
    if (!holder) return false;
    const TOutlineBase* outline = HeldOutline(holder);
    aBox = outline ? const_cast<TOutlineBase*>(outline)->BoundingBoxInk() : TDoubleRect();
    return true;
}

namespace {
// Walks the colour layers (the top one first, or the bottom one first) and puts the
// index of every one whose layer here aHit accepts into aGlyphs; whether any was hit.
template <typename THit>
bool SelectColorLayers(const TBaseGlyphLayer& aLayer, bool aTopFirst, TElementSelection* aGlyphs, THit aHit) {
    if (aGlyphs) aGlyphs->Clear();
    const int32_t count = ColorGlyphCountOf(aLayer.OwningGlyph());
    bool result = false;
    for (int32_t n = 0; n < count; ++n) {
        // With three layers, top first visits 2, 1, 0 and bottom first 0, 1, 2. This sets the
        // order in which hits are added to aGlyphs.
        const int32_t i = aTopFirst ? count - 1 - n : n;
        const std::unique_ptr<TCustomLayerInstance> holder = aLayer.ColorLayerInstance(i);
        TOutlineBase* outline = HeldOutline(holder);
        // A hit does not end the walk, so stacked layers under the same point are all collected.
        if (!outline || !aHit(*outline)) continue;
        if (aGlyphs) aGlyphs->AddSelection(i);
        result = true;
    }
    return result;
}
} // namespace

bool TBaseGlyphLayer::ColorGlyphAtPos(const TCoordinatePoint& aPos, TElementSelection* aGlyphs) {
    return SelectColorLayers(*this, true, aGlyphs,
                             [&aPos](TOutlineBase& aOutline) { return ElementAtPos(aOutline, aPos); });
}

bool TBaseGlyphLayer::ColorGlyphInContour(const TContour& aContour, TElementSelection* aGlyphs) {
    return SelectColorLayers(*this, false, aGlyphs,
                             [&aContour](TOutlineBase& aOutline) { return aOutline.GlyphInContour(aContour); });
}

bool TBaseGlyphLayer::ColorGlyphInRectangle(const TDoubleRect& aRect, TElementSelection* aGlyphs) {
    // Both rectangles are normalised before the test because Contains relies on ordered edges. A
    // rectangle given with left 500 and right 100 is tested as 100 to 500.
    TDoubleRect rect = aRect;
    rect.NormalizeRect();
    return SelectColorLayers(*this, false, aGlyphs, [&rect](TOutlineBase& aOutline) {
        TDoubleRect box = aOutline.BoundingBoxInk();
        box.NormalizeRect();
        return rect.Contains(box);
    });
}

namespace {
// The font's clipping ascent and descent at a location; zero outside a font with masters.
void ClippingAscentDescent(TGlyphLayers* aOwner, TBaseLayer* aLayer, int32_t& aAscent, int32_t& aDescent) {
    aAscent = 0;
    aDescent = 0;
    TFontMasters* masters = aOwner ? aOwner->FontMasters() : nullptr;
    if (!masters || !aLayer) return;
    const std::unique_ptr<TMetricsInstance> metrics = masters->MetricsNeeded(*aLayer);
    aAscent = metrics->Metrics().f_hcla;
    aDescent = metrics->Metrics().f_hcld;
}
} // namespace

// Falls back to a box made of advance width, clipping ascent and descent when there is no ink to
// measure, which also serves the SVG and SBIX modes. Width 600, ascent 800 and descent -200 give
// 0, -200, 600, 800: y grows upwards, so Top holds the lower edge.
TDoubleRect TBaseGlyphLayer::BoundingBoxByMode(TGlyphDrawMode aMode) {
    const TGlyphDrawMode mode = ModeNormalized(aMode);
    if (mode == gdmColorCOLR || mode == gdmColorDev) {
        bool first = true;
        TDoubleRect box;
        for (int32_t i = 0; i < ColorGlyphCountOf(OwningGlyph()); ++i) {
            TDoubleRect layerBox;
            if (!ColorLayerInkBox(i, layerBox)) continue;
            // The first layer box seeds the union. Starting from a default rectangle would pull
            // that rectangle into the result of a glyph that lies elsewhere.
            box = first ? layerBox : UnionDoubleRect(box, layerBox);
            first = false;
        }
        if (!first) return box;
    } else if (mode != gdmColorSVG && mode != gdmColorSBIX) {
        if (Outline()->HasOutlines()) return Outline()->BoundingBoxInk();
    }
    int32_t ascent = 0;
    int32_t descent = 0;
    ClippingAscentDescent(fOwner, GetBaseLayer(), ascent, descent);
    return TDoubleRect{0, static_cast<double>(descent), static_cast<double>(Metrics().IntValueAW()),
                       static_cast<double>(ascent)};
}

bool TBaseGlyphLayer::HasOutlineMetricsIssues() {
    const TDoubleRect b = Outline()->BoundingBox();
    const TCustomFontContainer* font = OwningFont();
    // 1000 units per em is assumed for a layer without a font, so the relative limits below still
    // have a scale.
    const double u = font ? font->UnitsPerEm() : 1000;
    int32_t ascent = 0;
    int32_t descent = 0;
    ClippingAscentDescent(fOwner, GetBaseLayer(), ascent, descent);
    const TOutlineMetrics& m = Metrics();
    const double aw = m.IntValueAW();

    bool result = false;
    if (b.Left < -16384 || b.Right > 16383 || b.Top < -16384 || b.Bottom > 16383)
        result = true;
    else if (b.Bottom > ascent + 0.9 * u || b.Top < descent - 0.9 * u)
        result = true;
    else if ((m.IntValueRSB() < -0.9 * u && aw > 0.1 * u) || (m.IntValueLSB() < -0.9 * u && aw > 0.1 * u))
        result = true;
    // Checked apart from the chain above: the advance width may exceed the width of the outline by
    // one em at most.
    if (aw - (b.Right - b.Left) > u) result = true;

    const TCustomGlyphContainer* glyph = OwningGlyph();
    if (glyph && GlobalUnicodeNames)
        for (const int32_t codePoint : glyph->CodePoints()) {
            const TUnicodeMapping* info = GlobalUnicodeNames->GetUnicodeCodePointInfo(codePoint);
            if (!info) continue;
            if (info->RequiresZeroAW() && aw != 0) result = true;
            // A glyph typed as a mark in the font may have zero width even if its code point
            // normally asks for a positive one.
            if (info->RequiresPositiveAW() && glyph->OTTypeUsed() != gotMark && aw == 0) result = true;
        }
    return result;
}

bool TBaseGlyphLayer::HasColorMetricsIssues() {
    for (int32_t i = 0; i < ColorGlyphCountOf(OwningGlyph()); ++i) {
        const std::unique_ptr<TCustomLayerInstance> holder = ColorLayerInstance(i);
        TCustomGlyphLayer* held = holder ? holder->Layer() : nullptr;
        TBaseGlyphLayer* layer = held ? held->AsGlyphLayer() : nullptr;
        if (!layer) continue;
        // The colour layers are drawn on top of each other with this layer's placement, so a
        // different horizontal offset or advance width in any one of them is enough to report.
        if (std::fabs(layer->Metrics().HorizontalOffset() - Metrics().HorizontalOffset()) > 1e-4 ||
            layer->Metrics().IntValueAW() != Metrics().IntValueAW())
            return true;
    }
    return false;
}

// --- drawing -------------------------------------------------------------------------

void DrawColorLayers(TDrawingCanvas& aCanvas, int32_t aCount,
                     const std::function<TCustomGlyphContainer*(int32_t)>& aLayerGlyph,
                     const std::function<TAlphaColor(int32_t)>& aLayerColor, TOutlineDrawOptions aOptions,
                     TOutlinePositionScaleTransformData aPlacement) {
    // With no layers the background is still painted, so the target area does not keep its old
    // content.
    if (aCount <= 0) {
        DrawGlyphBackground(aCanvas, aOptions, aPlacement);
        return;
    }
    for (int32_t i = 0; i < aCount; ++i) {
        // The colour is asked for only when the outline is filled. aOptions is a by-value copy, so
        // changing it here does not reach the caller.
        if (aOptions.FillOutline) aOptions.FillColor = aLayerColor(i);
        if (TCustomGlyphContainer* layerGlyph = aLayerGlyph(i)) {
            const std::unique_ptr<TCustomLayerInstance> holder = layerGlyph->InstanceNeededEx(aPlacement.Layer);
            if (const TOutlineBase* outline = HeldOutline(holder)) outline->DrawOnBitmap(aCanvas, aOptions, aPlacement);
        }
        // From the second index on, background and metrics are off: painting the background again
        // would cover the layers already drawn.
        aOptions.FillBackground = false;
        aOptions.ShowMetrics = false;
    }
}

void DrawColorGlyphLayers(TDrawingCanvas& aCanvas, TCustomGlyphContainer& aGlyph, const TCustomFontContainer& aFont,
                          int32_t aPaletteIndex, TOutlineDrawOptions aOptions,
                          TOutlinePositionScaleTransformData aPlacement) {
    DrawColorLayers(
        aCanvas, aGlyph.ColorGlyphCount(), [&](int32_t i) { return aGlyph.ColorGlyph(i); },
        [&](int32_t i) { return aFont.PaletteColor(aPaletteIndex, aGlyph.ColorGlyphPaletteEntry(i)); }, aOptions,
        aPlacement);
}

void TBaseGlyphLayer::DrawOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                                   const TOutlinePositionScaleTransformData& aPlacement) {
    TOutlineDrawOptions options = aOptions;
    TCustomGlyphContainer* glyph = OwningGlyph();
    // The switch uses the normalised mode, so "colour if available" has already become a concrete
    // mode here.
    switch (ModeNormalized(aOptions.GlyphDrawMode)) {
    case gdmMonochrome:
        Outline()->DrawOnBitmap(aCanvas, options, aPlacement);
        break;
    case gdmColorCOLR:
    case gdmColorDev: {
        options.DrawLine = aOptions.GlyphDrawMode == gdmColorDev;
        const TCustomFontContainer* font = OwningFont();
        // A placement without a location shows the colour layers where this layer is.
        TOutlinePositionScaleTransformData placement = aPlacement;
        if (!placement.Layer) placement.Layer = GetBaseLayer();
        // A palette index the font does not accept draws nothing, as the layer colours could not
        // be looked up.
        if (glyph && font && font->ValidPaletteIndex(options.PaletteIndex))
            DrawColorGlyphLayers(aCanvas, *glyph, *font, options.PaletteIndex, options, placement);
        break;
    }
    case gdmColorSVG:
        if (glyph) DrawSVGDocument(aCanvas, glyph->ColorSVGDocument(), options, aPlacement);
        break;
    default:
        break;
    }
}

// --- boolean operations --------------------------------------------------------------

void TBaseGlyphLayer::ContoursOperation(TElementSelection& aSelection, TMSIOperation aOperation, int32_t aTimeout) {
    TOutlineElements& elements = Outline()->Elements();
    TOutlineContours working;
    for (int32_t i = 0; i < aSelection.Count(); ++i) {
        TOutlineElement* e = elements.Items(aSelection.Items(i).ElementIndex);
        if (e->ElementType() == etPath) working.AddDuplicateFrom(static_cast<TOutlinePath*>(e)->Contour());
    }
    // The engine runs on one curve type. Cubic is kept only if every contour is cubic; two cubic
    // contours and one quadratic are all converted to quadratic.
    bool allCubic = working.Count() > 0;
    for (int32_t i = 0; i < working.Count(); ++i)
        if (working.Items(i)->BezierCurve() != bcCubicCFF) allCubic = false;
    const TBezierCurve curve = allCubic ? bcCubicCFF : bcQuadraticTTF;
    if (!allCubic)
        for (int32_t i = 0; i < working.Count(); ++i) {
            // The engine tells fills from holes by direction: the conversion must not
            // turn a fill into a hole.
            TContour& k = *working.Items(i);
            const TContourDirection direction = k.ContourDirection();
            k.SetBezierCurve(bcQuadraticTTF, 0.5);
            if (k.ContourDirection() != direction) k.ChangeDirection();
        }

    TOutlineContours result;
    {
        // A negative timeout is raised to 0 first, since casting -1 to an unsigned 64-bit value
        // would give an enormous limit.
        TContourMSIManager engine(curve, static_cast<uint64_t>(aTimeout < 0 ? 0 : aTimeout));
        // Without a result the outline keeps what it had: a failed operation loses nothing.
        if (!engine.OverlapAdd(working, aOperation)) return;
        // The contours are taken over inside this block because the engine is destroyed at its
        // end.
        result.AddContours(engine.OutlineContours());
    }
    // The selected components go with the selected paths: they took part in the
    // selection the user asked to combine, and a union of the whole outline leaves the
    // paths of a hybrid outline only.
    elements.DeleteElements(aSelection);
    aSelection.Clear();
    // An empty result is valid, for instance an intersection of shapes that do not meet. The
    // selected elements are then gone and the selection stays empty.
    if (result.Count() == 0) return;
    // Taken after the deletion, when the remaining elements have moved up. With 5 elements, 3 of
    // them selected and 2 result contours, first is 2 and elements 2 and 3 become selected.
    const int32_t first = elements.Count();
    elements.AddContours(result);
    for (int32_t i = first; i < elements.Count(); ++i) aSelection.AddSelection(i);
}

void TBaseGlyphLayer::RemoveOverlap() {
    // Returning here also keeps the hinting data of an outline that has no overlaps.
    if (Issues().ContoursOverlapping().Count() == 0) return;
    TElementSelection all;
    for (int32_t i = 0; i < Outline()->Elements().Count(); ++i) all.AddSelection(i);
    try {
        // The time limit grows with the outline: 4 elements give 4 * 3000 + 10000 = 22000.
        ContoursOperation(all, opUnion, all.Count() * 3000 + 10000);
    } catch (const std::exception&) {
        // The outline stays as it was; the exporter writes it with its overlaps.
    }
    Outline()->RemoveHintingData();
}

// --- records -------------------------------------------------------------------------

void TBaseGlyphLayer::LoadOutlineFromStream(TStream& aStream, int32_t aVersion) {
    Outline()->PreciseLoadFromStreamEx(aStream, aVersion);
    // The old selection refers to elements the load has just replaced, so it is cleared after the
    // load.
    ClearOwnSelection();
}

void TBaseGlyphLayer::SaveToStreamTTF(TStream& aStreamData, bool aIncludeHinting) {
    // Without the overlap bits the issues need not be made.
    const bool overlap = ExportOverlapFlags && GlyfHasOverlap(Issues());
    Outline()->SaveToStreamTTF(aStreamData, overlap, aIncludeHinting, false);
}

} // namespace vellumite
