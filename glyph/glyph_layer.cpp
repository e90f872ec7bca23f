#include "glyph/glyph_layer.h"

#include <cmath>
#include <utility>

#include "geometry/contour_boolean.h"
#include "glyph/layer_stack.h"

namespace vellumite {

namespace {

// A layer's element selection alone, until the editing selection is installed.
class TPlainLayerSelection : public TCustomLayerSelection {
public:
    TElementSelection& ElementSelection() override { return fElements; }
    void Clear() override {
        fElements.Clear();
        Changed();
    }
    void PreventOutOfBounds(const TOutlineElements& aElements) override {
        for (int32_t i = 0; i < fElements.Count(); ++i)
            if (!aElements.ValidIndex(fElements.Items(i).ElementIndex)) {
                Clear();
                return;
            }
    }

private:
    TElementSelection fElements;
};

TLayerSelectionFactory& SelectionFactory() {
    static TLayerSelectionFactory factory;
    return factory;
}

} // namespace

void SetLayerSelectionFactory(TLayerSelectionFactory aFactory) { SelectionFactory() = std::move(aFactory); }

TBaseGlyphLayer::TBaseGlyphLayer(TGlyphLayers* aOwner) : fOwner(aOwner) {
    fTagObject = std::make_unique<TTagObject>(aOwner ? aOwner->TagSettings() : nullptr);
    fMain = std::make_unique<TOutlineData>(this, this);
    fSelection = SelectionFactory() ? SelectionFactory()(*this) : nullptr;
    if (!fSelection) fSelection = std::make_unique<TPlainLayerSelection>();
    fSelection->OnChange = [this](TObjectEx* aSender) { SelectionChanged(aSender); };
    fIssues = std::make_unique<TOutlineIssues>(this);
}

TBaseGlyphLayer::~TBaseGlyphLayer() {
    fSelection->OnChange = nullptr;
    fTagObject->SetOnChange(nullptr);
    fSelection.reset();
    fTagObject.reset();
    fIssues.reset();
    fMain.reset();
}

QString TBaseGlyphLayer::DisplayName() const {
    const TBaseLayer* l = GetBaseLayer();
    return l ? l->GetName() : QString();
}

int32_t TBaseGlyphLayer::GlyphIndex() const {
    const TCustomGlyphContainer* g = OwningGlyph();
    return g ? g->GetGlyphIndex() : -1;
}

bool TBaseGlyphLayer::IsMaster() const {
    const TBaseLayer* l = GetBaseLayer();
    return l && (l->GetLayerType() == ltPrimaryMaster || l->GetLayerType() == ltIntermediateMaster);
}

void TBaseGlyphLayer::DoStateChange(TLayerStates aEnter, TLayerStates aLeave) {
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

TCustomGlyphContainer* TBaseGlyphLayer::OwningGlyph() const { return fOwner ? fOwner->GlyphObject() : nullptr; }

TCustomFontContainer* TBaseGlyphLayer::OwningFont() const { return fOwner ? fOwner->Font() : nullptr; }

TCustomMetricsGlyph* TBaseGlyphLayer::MetricsGlyph() const { return fOwner ? fOwner->GlyphObject() : nullptr; }

double TBaseGlyphLayer::ItalicAngle() const {
    const TCustomMetricsFont* font = fOwner ? fOwner->Font() : nullptr;
    return font ? font->ItalicAngle(GetBaseLayer()) : 0;
}

void TBaseGlyphLayer::SaveToUniversalStream(TStream& aStream) {
    fTagObject->SaveToStream(aStream);
    fMain->SaveToUniversalStream(aStream);
    Metrics().SaveToUniversalStream(aStream);
}

// --- edits that clear the element selection ------------------------------------------

namespace {
void ClearElementSelection(TBaseGlyphLayer& aLayer) {
    if (TCustomLayerSelection* s = aLayer.Selection()) s->ElementSelection().Clear();
}
} // namespace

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
    Outline()->Assign(*aSource.Outline());
    Metrics().Assign(*aSource.fMain->Metrics());
    fSelection->InvalidateBoxes();
    OutlineChanged(Outline());
    if (fOwner) {
        fOwner->InvalidateInstance();
        fOwner->InvalidateCompatibility();
    }
}

void TBaseGlyphLayer::Duplicate_C222(const TBaseGlyphLayer* aSource, bool aDecomposeComposite, bool aIncludeMetrics) {
    if (aSource == this) return;
    if (aSource) {
        Outline()->AssignWithConnections(*aSource->Outline());
        if (aDecomposeComposite) Decompose();
        if (aIncludeMetrics) Metrics().Assign(*aSource->fMain->Metrics());
    } else {
        Outline()->Clear();
    }
    fSelection->InvalidateBoxes();
    OutlineChanged(Outline());
}

void TBaseGlyphLayer::DuplicateDefaultOutline_C111() {
    Duplicate_C222(fOwner ? fOwner->DefaultMaster() : nullptr, false, true);
}

void TBaseGlyphLayer::FixCompositeRecursion() {
    if (Outline()->UsesGlyph(GlyphIndex())) Outline()->Clear();
}

void TBaseGlyphLayer::AddMissingGlyphOutlines(int32_t aWidth, int32_t aHeight, int32_t aThickness,
                                              int32_t aBearings) {
    Outline()->AddMissingGlyphOutlines(aWidth, aHeight, aThickness);
    Metrics().InitSB(aBearings, aBearings);
}

void TBaseGlyphLayer::ProcessHorDiff() {
    const double diff = Metrics().HorDiff();
    if (std::fabs(diff) > 1e-4) Outline()->MoveOutline(diff, 0);
    Outline()->Elements().ProcessMemberHorDiff();
}

void TBaseGlyphLayer::PreventSelectionOutOfBounds() {
    if (TCustomLayerSelection* s = Selection()) s->PreventOutOfBounds(Outline()->Elements());
}

bool TBaseGlyphLayer::OutlineAtPos(const TCoordinatePoint& aPos) {
    TElementSelection hits;
    return Outline()->Elements().ElementsAtPos(aPos, 0, hits, TElementTypes{etPath, etComponent});
}

// --- boolean operations --------------------------------------------------------------

void TBaseGlyphLayer::ContoursOperation(TElementSelection& aSelection, TMSIOperation aOperation, int32_t aTimeout) {
    TOutlineElements& elements = Outline()->Elements();
    TOutlineContours working;
    for (int32_t i = 0; i < aSelection.Count(); ++i) {
        TOutlineElement* e = elements.Items(aSelection.Items(i).ElementIndex);
        if (e->ElementType() == etPath) working.AddDuplicateFrom(static_cast<TOutlinePath*>(e)->Contour());
    }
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
        TContourMSIManager engine(curve, static_cast<uint64_t>(aTimeout < 0 ? 0 : aTimeout));
        // Without a result the outline keeps what it had: a failed operation loses nothing.
        if (!engine.OverlapAdd(working, aOperation)) return;
        result.AddContours(engine.OutlineContours());
    }
    // The selected components go with the selected paths: they took part in the
    // selection the user asked to combine, and a union of the whole outline leaves the
    // paths of a hybrid outline only.
    elements.DeleteElements(aSelection);
    aSelection.Clear();
    if (result.Count() == 0) return;
    const int32_t first = elements.Count();
    elements.AddContours(result);
    for (int32_t i = first; i < elements.Count(); ++i) aSelection.AddSelection(i);
}

void TBaseGlyphLayer::RemoveOverlap() {
    if (fIssues->ContoursOverlapping().Count() == 0) return;
    TElementSelection all;
    for (int32_t i = 0; i < Outline()->Elements().Count(); ++i) all.AddSelection(i);
    try {
        ContoursOperation(all, opUnion, all.Count() * 3000 + 10000);
    } catch (const std::exception&) {
        // The outline stays as it was; the exporter writes it with its overlaps.
    }
    Outline()->RemoveHintingData();
}

// --- records -------------------------------------------------------------------------

void TBaseGlyphLayer::LoadOutlineFromStream(TStream& aStream, int32_t aVersion) {
    Outline()->PreciseLoadFromStreamEx(aStream, aVersion);
    fSelection->Clear();
}

void TBaseGlyphLayer::SaveToStreamTTF(TStream& aStreamData, bool aIncludeHinting) {
    Outline()->SaveToStreamTTF(aStreamData, GlyfHasOverlap(*fIssues), aIncludeHinting, false);
}

} // namespace vellumite
