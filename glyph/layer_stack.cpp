/*
 * Owns the master layers of one glyph and keeps them fit for interpolation between masters. Layers
 * are found by master or location, added, regenerated by an interpolator built on first need, and
 * converted or simplified together so that their outlines keep matching. Two kinds of derived data
 * hang on the list: the interpolator, dropped by InvalidateInstance, and the compatibility
 * results, marked stale by InvalidateCompatibility and worked out again when next asked for.
 * Changed touches only the second kind, so code that alters what the interpolator was prepared
 * from has to call InvalidateInstance as well.
 */
#include "glyph/layer_stack.h"

#include <utility>

namespace vellumite {

namespace {
// Function-local, so the factory exists by the time it is first used, even when another unit sets
// it during static initialisation. All stacks share it.
TGlyphLayerInterpolatorFactory& InterpolatorFactory() {
    static TGlyphLayerInterpolatorFactory factory;
    return factory;
}

[[noreturn]] void RaiseRange() { throw EArgumentOutOfRangeException("Argument out of range"); }
} // namespace

// Takes effect when a stack next builds an interpolator; one that a stack already holds stays
// until InvalidateInstance.
void TGlyphLayers::SetInterpolatorFactory(TGlyphLayerInterpolatorFactory aFactory) {
    InterpolatorFactory() = std::move(aFactory);
}

TGlyphLayers::TGlyphLayers(TCustomMetricsGlyph* aGlyph, TTagSettings* aTags) : fGlyph(aGlyph), fTags(aTags) {}

// The interpolator was handed a reference to this stack, so it goes while the layers are still
// there.
TGlyphLayers::~TGlyphLayers() {
    fInterpolator.reset();
    Clear();
}

TCustomMetricsFont* TGlyphLayers::Font() const { return fGlyph ? fGlyph->MetricsFont() : nullptr; }

// Without a glyph or a font the answer is nullptr, which turns interpolation off in
// InterpolatorNeeded and makes MasterAt raise its range error.
TFontMasters* TGlyphLayers::FontMasters() const {
    TCustomMetricsFont* font = Font();
    return font ? font->FontMasters() : nullptr;
}

// --- the list ------------------------------------------------------------------------

TGlyphLayerMaster* TGlyphLayers::Items(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) RaiseRange();
    return fItems[static_cast<size_t>(aIndex)].get();
}

void TGlyphLayers::Delete(int32_t aIndex) {
    // Called only for its range check; the result is not used.
    Items(aIndex);
    // Held in a local so that the layer is destroyed on return, after erase has closed the gap.
    // Its destructor then sees a list without an empty slot.
    std::unique_ptr<TGlyphLayerMaster> gone = std::move(fItems[static_cast<size_t>(aIndex)]);
    fItems.erase(fItems.begin() + aIndex);
}

void TGlyphLayers::Clear() {
    // Last first, each out of the list before it goes, so a layer being freed never
    // finds itself in the stack.
    while (!fItems.empty()) {
        std::unique_ptr<TGlyphLayerMaster> gone = std::move(fItems.back());
        fItems.pop_back();
    }
}

void TGlyphLayers::Insert(int32_t aIndex, std::unique_ptr<TGlyphLayerMaster> aLayer) {
    // Count() itself is accepted and appends: with three layers, 0 to 3 are valid and 4 raises.
    if (aIndex < 0 || aIndex > Count()) RaiseRange();
    fItems.insert(fItems.begin() + aIndex, std::move(aLayer));
}

// --- finding and creating layers ------------------------------------------------------

TGlyphLayerMaster* TGlyphLayers::DefaultMaster() const {
    // The first layer not ignored stands in when none has the default master. While Reinterpolate
    // has the default master's layer set to ignore, another layer therefore answers as the main
    // one. The result is nullptr for an empty stack or when all layers are ignored.
    TGlyphLayerMaster* first = nullptr;
    for (const auto& l : fItems) {
        if (l->Ignore()) continue;
        if (!first) first = l.get();
        if (l->Master() && l->Master()->IsDefault()) return l.get();
    }
    return first;
}

TOutlineBase* TGlyphLayers::MainOutline() const {
    TGlyphLayerMaster* l = DefaultMaster();
    return l ? l->Outline() : nullptr;
}

// Compares pointers and does not skip ignored layers, which lets Reinterpolate find its layer
// whatever its state. A nullptr argument matches a layer without a master.
TGlyphLayerMaster* TGlyphLayers::FindByMaster(const TFontMaster* aMaster) const {
    for (const auto& l : fItems)
        if (l->Master() == aMaster) return l.get();
    return nullptr;
}

TGlyphLayerMaster* TGlyphLayers::FindByLayer(TBaseLayer* aLayer) {
    if (!aLayer) return nullptr;
    // A master is found by identity: the layers hold their masters, so the location
    // needs no cast to one.
    if (aLayer->IsMaster()) {
        for (const auto& l : fItems)
            if (l->Master() && static_cast<const TBaseLayer*>(l->Master()) == aLayer) return l.get();
        return nullptr;
    }
    // Any other location is matched by the value of its tuple, so a different object at the same
    // place in the design space finds the layer; the first match wins.
    for (const auto& l : fItems)
        if (l->GetBaseLayer() && l->GetBaseLayer()->GetTuple().Equals(aLayer->GetTuple())) return l.get();
    return nullptr;
}

// Matches by identity only, unlike FindByLayer: an equal tuple in another object gives -1.
int32_t TGlyphLayers::IndexByLayer(const TBaseLayer* aLayer) const {
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i]->GetBaseLayer() == aLayer) return static_cast<int32_t>(i);
    return -1;
}

// Does not look for an existing layer of the master, so calling it twice gives two; ForceMaster is
// the call that reuses one.
TGlyphLayerMaster* TGlyphLayers::AddMaster(TFontMaster* aMaster) {
    fItems.push_back(std::make_unique<TGlyphLayerMaster>(this, aMaster));
    Changed();
    return fItems.back().get();
}

TGlyphLayerMaster* TGlyphLayers::ForceMaster(TFontMaster* aMaster, bool aInterpolate) {
    if (TGlyphLayerMaster* l = FindByMaster(aMaster)) return l;
    auto layer = std::make_unique<TGlyphLayerMaster>(this, aMaster);
    // Generated before it joins the list, so the interpolator does not meet the still empty layer
    // among its sources. The first layer of a stack has nothing to be interpolated from and stays
    // as constructed.
    if (aInterpolate && Count() > 0) GenerateLayer(*layer);
    fItems.push_back(std::move(layer));
    Changed();
    return fItems.back().get();
}

void TGlyphLayers::ForceIntersections() {
    if (TFontMasters* masters = FontMasters())
        for (int32_t i = 0; i < masters->Count(); ++i) {
            TFontMaster* m = masters->Items(i);
            if (FindByMaster(m)) continue;
            auto layer = std::make_unique<TGlyphLayerMaster>(this, m);
            // Count() grows within the loop. For an empty stack and three masters, the first layer
            // is added as constructed, while the second and third go through GenerateLayer.
            if (Count() > 0) GenerateLayer(*layer);
            fItems.push_back(std::move(layer));
        }
    Changed();
}

TGlyphLayerMaster* TGlyphLayers::Reinterpolate(TFontMaster* aMaster) {
    if (TGlyphLayerMaster* l = FindByMaster(aMaster)) {
        // Ignoring the layer keeps its old outline from serving as a source for its own
        // replacement. The order matters: the interpolator at hand may have been prepared with the
        // layer, so it is dropped after the mark is set, and GenerateLayer then builds a new one.
        l->SetIgnore(true);
        try {
            InvalidateInstance();
            InvalidateCompatibility();
            GenerateLayer(*l);
            // The interpolator just used was built while this layer was ignored, so it must not
            // serve later requests.
            InvalidateInstance();
        } catch (...) {
            // Undone on failure too; otherwise DefaultMaster would go on passing over this layer.
            l->SetIgnore(false);
            throw;
        }
        l->SetIgnore(false);
        return l;
    }
    auto layer = std::make_unique<TGlyphLayerMaster>(this, aMaster);
    GenerateLayer(*layer);
    fItems.push_back(std::move(layer));
    Changed();
    return fItems.back().get();
}

void TGlyphLayers::DeleteMaster(const TFontMaster* aMaster) {
    // Runs from the end because Delete moves the later layers down by one, and a forward loop
    // would step over the neighbour of each deleted layer. All layers of the master go, not just
    // the first.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (fItems[static_cast<size_t>(i)]->Master() == aMaster) Delete(i);
    InvalidateInstance();
}

void TGlyphLayers::DeleteVarLayers() {
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TFontMaster* m = fItems[static_cast<size_t>(i)]->Master();
        // A layer without a master counts as a variation layer and goes too.
        if (!m || !m->IsDefault()) Delete(i);
    }
}

std::unique_ptr<TLayerInstance> TGlyphLayers::InstanceNeededEx(TBaseLayer* aLayer) {
    return std::make_unique<TLayerInstance>(*this, aLayer);
}

namespace {
// Presents a glyph layer instance through the metrics interface. It owns the instance, so a layer
// obtained from Layer() should not be used after this wrapper is gone.
class TMetricsLayerInstance : public TCustomMetricsLayerInstance {
public:
    explicit TMetricsLayerInstance(std::unique_ptr<TLayerInstance> aInstance) : fInstance(std::move(aInstance)) {}
    TCustomMetricsLayer* Layer() override {
        TCustomGlyphLayer* layer = fInstance->Layer();
        return layer ? layer->AsGlyphLayer() : nullptr;
    }

private:
    std::unique_ptr<TLayerInstance> fInstance;
};
} // namespace

std::unique_ptr<TCustomMetricsLayerInstance> TGlyphLayers::MetricsInstanceNeeded(TBaseLayer* aLayer) {
    return std::make_unique<TMetricsLayerInstance>(InstanceNeededEx(aLayer));
}

// --- compatibility and interpolation --------------------------------------------------

void TGlyphLayers::InvalidateCompatibility() {
    // Only marks the three results as stale; each is worked out when next asked for, so many edits
    // in a row cost one calculation.
    fCalcCompatibleLayers = true;
    fCalcInterpolationIssues = true;
    fCalcInterpolationIssuesExtended = true;
}

void TGlyphLayers::CalcInterpolationIssues() {
    if (!fCalcInterpolationIssues) return;
    // Cleared before the work, so a call that comes back here while the layers are being compared
    // returns at once instead of recursing.
    fCalcInterpolationIssues = false;
    fInterpolationIssues.Clear();
    TGlyphLayerMaster* main = DefaultMaster();
    // Every layer is compared with the main one, including the main layer itself and ignored ones.
    // The main layer passed is nullptr when DefaultMaster finds none.
    for (const auto& l : fItems) fInterpolationIssues = fInterpolationIssues + l->CalcCompatibilityIssues(main);
}

void TGlyphLayers::CalcInterpolationIssuesExtended() {
    if (!fCalcInterpolationIssuesExtended) return;
    // The plain issues are brought up to date first, so the extended comparison runs with them
    // already settled.
    CalcInterpolationIssues();
    fCalcInterpolationIssuesExtended = false;
    fInterpolationIssuesExtended.Clear();
    TGlyphLayerMaster* main = DefaultMaster();
    for (const auto& l : fItems)
        fInterpolationIssuesExtended = fInterpolationIssuesExtended + l->CalcCompatibilityIssuesExtended(main);
}

void TGlyphLayers::CalcCompatibleLayers() {
    if (!fCalcCompatibleLayers) return;
    fCalcCompatibleLayers = false;
    // Starts as true, so an empty stack counts as compatible; the first layer that is not settles
    // the answer.
    fCompatibleLayers = true;
    for (const auto& l : fItems)
        if (!l->CompatibleOutlines()) {
            fCompatibleLayers = false;
            break;
        }
}

bool TGlyphLayers::CompatibleLayers() {
    CalcCompatibleLayers();
    return fCompatibleLayers;
}

TInterpolationIssues TGlyphLayers::InterpolationIssues() {
    CalcInterpolationIssues();
    return fInterpolationIssues;
}

TInterpolationIssuesExtended TGlyphLayers::InterpolationIssuesExtended() {
    CalcInterpolationIssuesExtended();
    return fInterpolationIssuesExtended;
}

bool TGlyphLayers::AllowMakeCompatible() {
    // A single layer has nothing to be matched with. The count and main layer are tested first,
    // which spares the issue calculation when the answer is already no.
    return Count() > 1 && DefaultMaster() &&
           (!InterpolationIssues().Empty() || !InterpolationIssuesExtended().Empty());
}

void TGlyphLayers::InvalidateInstance() {
    // Moving it out sets the member to null before the interpolator is destroyed, so anything its
    // destructor calls back finds no interpolator rather than a dying one.
    std::unique_ptr<TGlyphLayerInterpolatorBase> gone = std::move(fInterpolator);
}

void TGlyphLayers::InterpolatorNeeded() {
    if (fInterpolator) return;
    // The issues are settled before the factory runs, so the interpolator can read them from the
    // stack without starting the calculation itself.
    CalcInterpolationIssues();
    TFontMasters* masters = FontMasters();
    if (!masters || !InterpolatorFactory()) return;
    std::unique_ptr<TGlyphLayerInterpolatorBase> interpolator = InterpolatorFactory()(masters->VariationAxes(), *this);
    if (!interpolator) return;
    // Stored only once prepared: if Prepare throws, the member stays null and the next request
    // starts afresh.
    interpolator->Prepare();
    fInterpolator = std::move(interpolator);
}

void TGlyphLayers::GenerateLayer(TGlyphLayerNew& aLayer) {
    InterpolatorNeeded();
    // No interpolator is not an error: the layer is left as it was, so ForceMaster may add one
    // that has not been filled.
    if (!fInterpolator) return;
    // Remembers whether this call set the state. In a nested call for the same layer the state is
    // already there, and only the outermost call takes it away, on success and on failure alike.
    const bool entered = !aLayer.States().Contains(lsInterpolating);
    aLayer.DoStateChange({lsInterpolating}, {});
    try {
        fInterpolator->Generate(aLayer);
    } catch (...) {
        if (entered) aLayer.DoStateChange({}, {lsInterpolating});
        throw;
    }
    if (entered) aLayer.DoStateChange({}, {lsInterpolating});
}

void TGlyphLayers::GenerateLayer(TCustomGlyphLayer& aLayer) {
    // The cast picks the overload above; a layer of another type is left alone without an error.
    if (auto* layer = dynamic_cast<TGlyphLayerNew*>(&aLayer)) GenerateLayer(*layer);
}

std::unique_ptr<TCustomGlyphLayer> TGlyphLayers::CreateInterpolatedLayer(const TVarTuple& aTuple) {
    return std::make_unique<TGlyphLayerInterpolated>(this, aTuple);
}

namespace {
// The contour of the path at aIndex of aLayer's outline; nullptr when it is no path.
TContour* PathContour(TGlyphLayerMaster& aLayer, int32_t aIndex) {
    TOutlineElements& elements = aLayer.Outline()->Elements();
    // Callers use one index across several layers, whose outlines may be shorter or hold a
    // component there; both cases answer nullptr. The type test also makes the static_cast below
    // valid.
    if (!elements.ValidIndex(aIndex) || elements.Items(aIndex)->ElementType() != etPath) return nullptr;
    return &static_cast<TOutlinePath*>(elements.Items(aIndex))->Contour();
}
} // namespace

bool TGlyphLayers::ConvertElementCompatible(const std::vector<TGlyphLayerMaster*>& aLayers, int32_t aIndex,
                                            TBezierCurve aBezierCurve, double aTolerance) {
    TGlyphLayerMaster* main = DefaultMaster();
    TContour* mainContour = main ? PathContour(*main, aIndex) : nullptr;
    // The main layer's contour decides for all: if it is no path or already has the wanted kind,
    // nothing is converted in any layer and the result is false.
    if (!mainContour || mainContour->BezierCurve() == aBezierCurve) return false;
    std::vector<std::pair<TGlyphLayerMaster*, TContour*>> paths;
    for (TGlyphLayerMaster* l : aLayers)
        if (TContour* c = PathContour(*l, aIndex)) paths.emplace_back(l, c);
    if (aBezierCurve == bcCubicCFF) {
        for (auto& [layer, contour] : paths) {
            // Cubic CFF curves are set contour by contour with a fixed 0.5; aTolerance plays no
            // part in this branch.
            contour->SetBezierCurve(bcCubicCFF, 0.5);
            layer->Outline()->Changed();
        }
        return true;
    }
    // Split every master's segment where any master has an inflection, until none has.
    for (;;) {
        // Fresh for each pass. The search stops at the first contour with an inflection, and all
        // contours are split with that one item, so the segments still correspond: if only the
        // second of two masters bends there, the first is split too. The loop ends only because a
        // split removes the inflection it was given.
        TInflectionItem inflection;
        for (auto& [layer, contour] : paths) {
            inflection = contour->FindFirstInflection();
            if (inflection.Found) break;
        }
        if (!inflection.Found) break;
        for (auto& [layer, contour] : paths) contour->SplitCubicCurve(inflection);
    }
    // Two passes on purpose: every contour has contributed to the shared list before the first one
    // is converted. Doing both steps per contour would convert the early masters without regard to
    // the later ones.
    TIntegerList pieces;
    for (auto& [layer, contour] : paths) contour->CompatConvertToQuadraticInit(pieces, aTolerance);
    for (auto& [layer, contour] : paths) {
        contour->CompatConvertToQuadraticApply(pieces, aTolerance);
        layer->Outline()->Changed();
    }
    InvalidateInstance();
    return true;
}

namespace {
// Whether a path of the layer's outline holds curves of another kind than aBezierCurve.
bool HoldsOtherCurves(const TGlyphLayerMaster& aLayer, TBezierCurve aBezierCurve) {
    const TOutlineElements& elements = aLayer.Outline()->Elements();
    for (int32_t i = 0; i < elements.Count(); ++i) {
        // Elements that are not paths have no curves of their own and are passed over.
        const TOutlinePath* path = elements.Items(i)->AsPath();
        if (path && path->Contour().BezierCurve() != aBezierCurve) return true;
    }
    return false;
}
} // namespace

void TGlyphLayers::ForceCompatibleCurves(TBezierCurve aBezierCurve, double aTolerance) {
    // Layers whose paths all hold the kind already leave nothing to convert (a font
    // written with the curves it was read with).
    if (!Any([aBezierCurve](TGlyphLayerMaster& l) { return HoldsOtherCurves(l, aBezierCurve); })) return;
    std::vector<TGlyphLayerMaster*> compatible;
    std::vector<TGlyphLayerMaster*> others;
    // Layers with compatible outlines are converted together, element by element, to stay so. The
    // others have no correspondence to protect and are converted one at a time.
    for (const auto& l : fItems) (l->CompatibleOutlines() ? compatible : others).push_back(l.get());
    bool changed = false;
    if (!compatible.empty())
        if (TOutlineBase* main = MainOutline()) {
            const int32_t count = main->Elements().Count();
            // The call stands to the left of the || so that it runs for every element. The other
            // way round, a conversion of element 0 would short-circuit the rest and leave elements
            // 1 and up unconverted.
            for (int32_t i = 0; i < count; ++i)
                changed = ConvertElementCompatible(compatible, i, aBezierCurve, aTolerance) || changed;
        }
    for (TGlyphLayerMaster* l : others) {
        TOutlineElements& elements = l->Outline()->Elements();
        bool converted = false;
        for (int32_t i = 0; i < elements.Count(); ++i) {
            TContour* c = PathContour(*l, i);
            if (!c || c->BezierCurve() == aBezierCurve) continue;
            c->SetBezierCurve(aBezierCurve, aTolerance);
            c->OptimizeContour(0.5, true);
            converted = true;
        }
        // Reported once per layer after all its paths are done, and not at all if none was
        // converted.
        if (converted) l->Outline()->Changed();
        changed = changed || converted;
    }
    if (changed) {
        Changed();
        // Changed has just marked the issues stale, so this really recalculates them for the new
        // curves.
        CalcInterpolationIssues();
    }
}

void TGlyphLayers::KeepCompatibleCurves(const TElementSelection& aElementSelection, TBezierCurve aBezierCurve) {
    std::vector<TGlyphLayerMaster*> all;
    for (const auto& l : fItems) all.push_back(l.get());
    // All layers take part, whether or not their outlines are compatible. A selected index that is
    // no path in the main layer is skipped by ConvertElementCompatible.
    for (int32_t i = 0; i < aElementSelection.Count(); ++i)
        ConvertElementCompatible(all, aElementSelection.Items(i).ElementIndex, aBezierCurve, 0.5);
}

void TGlyphLayers::ForceDecomposedInstances(const TFontMasterReferenceList& aMasters) {
    if (aMasters.Count() == 0) return;
    // The missing layers are added before the decomposing starts, so they are decomposed along
    // with the others. An empty list of masters decomposes nothing.
    for (int32_t i = 0; i < aMasters.Count(); ++i) ForceMaster(aMasters.Items(i), true);
    ForEach([](TGlyphLayerMaster& l) { l.Decompose(); });
    InvalidateInstance();
}

void TGlyphLayers::DecomposedComponentsMarkedForDeletion() {
    TFontMasterReferenceList masters;
    // The masters are collected first and their layers added afterwards, because ForceMaster
    // appends to the list that ForEach is walking.
    ForEach([&masters](TGlyphLayerMaster& l) { l.Outline()->NeedsSimplification(masters, false); });
    for (int32_t i = 0; i < masters.Count(); ++i) ForceMaster(masters.Items(i), true);
    ForEach([](TGlyphLayerMaster& l) { l.DecomposeComponentsMarkedForDeletion(); });
}

bool TGlyphLayers::NeedsSimplification(TFontMasterReferenceList& aMasters, bool aAllMembers) const {
    // Emptied here, so masters left from an earlier call do not mix with those the outlines add.
    aMasters.Clear();
    return Any([&](TGlyphLayerMaster& l) { return l.Outline()->NeedsSimplification(aMasters, aAllMembers); });
}

// --- every layer ---------------------------------------------------------------------

void TGlyphLayers::Decompose() {
    ForEach([](TGlyphLayerMaster& l) { l.Decompose(); });
    // The interpolator was prepared from the outlines as they were before; the operations below
    // drop it for the same reason.
    InvalidateInstance();
}

void TGlyphLayers::DecomposeHybrids() {
    ForEach([](TGlyphLayerMaster& l) { l.DecomposeHybrids(); });
    InvalidateInstance();
}

void TGlyphLayers::FlattenComponents() {
    ForEach([](TGlyphLayerMaster& l) { l.FlattenComponents(); });
    InvalidateInstance();
}

void TGlyphLayers::ForceSupportedComponents() {
    ForEach([](TGlyphLayerMaster& l) { l.ForceSupportedComponents(); });
    InvalidateInstance();
}

void TGlyphLayers::RemoveOverlap() {
    ForEach([](TGlyphLayerMaster& l) { l.RemoveOverlap(); });
    InvalidateInstance();
}

void TGlyphLayers::ProcessElementsOutOfBounds() {
    ForEach([](TGlyphLayerMaster& l) { l.ProcessElementsOutOfBounds(); });
    InvalidateInstance();
}

void TGlyphLayers::DeleteSinglePointContours() {
    ForEach([](TGlyphLayerMaster& l) { l.DeleteSinglePointContours(); });
    InvalidateInstance();
}

void TGlyphLayers::DeleteOpenContours() {
    ForEach([](TGlyphLayerMaster& l) { l.DeleteOpenContours(); });
}

void TGlyphLayers::ResetComposites() {
    ForEach([](TGlyphLayerMaster& l) { l.ResetComposites(); });
}

void TGlyphLayers::PreventSelectionOutOfBounds() {
    ForEach([](TGlyphLayerMaster& l) { l.PreventSelectionOutOfBounds(); });
}

void TGlyphLayers::ClearInvalidExpressions() {
    ForEach([](TGlyphLayerMaster& l) { l.Metrics().ClearInvalidExpressions(); });
}

void TGlyphLayers::ClearTags() {
    ForEach([](TGlyphLayerMaster& l) {
        // Untagged layers are passed over, so they see no tag change.
        if (l.Tag().TagType() != ttNone) l.TagObject().SetTagType(ttNone);
    });
}

void TGlyphLayers::InvalidateValidationIssues() {
    ForEach([](TGlyphLayerMaster& l) { l.InvalidateIssues(); });
}

void TGlyphLayers::InvalidateSelectionBoxes() {
    ForEach([](TGlyphLayerMaster& l) { l.InvalidateOwnSelectionBoxes(); });
}

void TGlyphLayers::ResetControlPointContour() {
    // Goes to each layer's own selection, since the shared one that editing sees can belong to the
    // default master and would leave the other layers out.
    ForEach([](TGlyphLayerMaster& l) { l.OwnSelection().ResetControlPointContour(); });
}

// --- queries -------------------------------------------------------------------------

bool TGlyphLayers::ContainsOverlappingComponents() {
    // Components crossing each other are listed apart from elements crossing a path.
    return Any([](TGlyphLayerMaster& l) {
        // The composite test comes first, so the issues are not asked for on outlines without
        // components.
        return l.Outline()->HasComposites() &&
               (l.Issues().IntersectingComponents().Count() > 0 || l.Issues().IntersectingElements().Count() > 0);
    });
}

bool TGlyphLayers::ContainsScaledComponent() const {
    return Any([](TGlyphLayerMaster& l) { return l.Outline()->ContainsScaledComponent(); });
}

bool TGlyphLayers::HasChangedDependancy() const {
    return Any([](TGlyphLayerMaster& l) { return l.Outline()->HasChangedDependancy(); });
}

TGlyphContainerStates TGlyphLayers::HasChangingDependancy() const {
    TGlyphContainerStates result;
    // Merges the states of all layers, since each may depend on different changing glyphs.
    ForEach([&result](TGlyphLayerMaster& l) { result = result + l.Outline()->HasChangingDependancy(); });
    return result;
}

bool TGlyphLayers::UsesChangingGlyph() const {
    return Any([](TGlyphLayerMaster& l) { return l.Outline()->UsesChangingGlyph(); });
}

bool TGlyphLayers::HasComponentsMarkedForDeletion() const {
    return Any([](TGlyphLayerMaster& l) {
        // Components in a mask count as well; HasMask is asked before the mask outline is touched.
        return l.Outline()->HasComponentsMarkedForDeletion() ||
               (l.HasMask() && l.MaskOutline().HasComponentsMarkedForDeletion());
    });
}

bool TGlyphLayers::HasMemberChanges() {
    return Any([](TGlyphLayerMaster& l) {
        // Looks at the layers only; the stack's own lsOutlineChanged, set by Changed, does not
        // count here.
        return l.States().Contains(lsOutlineChanged) || l.Outline()->HasMemberChanges();
    });
}

bool TGlyphLayers::HasTags() const {
    return Any([](TGlyphLayerMaster& l) { return l.Tag().TagType() != ttNone; });
}

bool TGlyphLayers::UsesGlyph(int32_t aGlyphIndex) {
    return Any([aGlyphIndex](TGlyphLayerMaster& l) { return l.Outline()->UsesGlyph(aGlyphIndex); });
}

bool TGlyphLayers::SameTagColor(TAlphaColor& aColor) const {
    // aColor is meaningful only when the result is true, since the first layer's colour is stored
    // before the others are compared. Two red tags and a blue one give false with aColor left red.
    // An empty stack gives false and leaves aColor alone.
    for (size_t i = 0; i < fItems.size(); ++i) {
        const TTagObject& tag = fItems[i]->Tag();
        if (tag.TagType() == ttNone) return false;
        if (i == 0)
            aColor = tag.TagColor();
        else if (tag.TagColor() != aColor)
            return false;
    }
    return !fItems.empty();
}

// --- states --------------------------------------------------------------------------

void TGlyphLayers::Changed() {
    fStates.Include(lsOutlineChanged);
    InvalidateCompatibility();
}

TLayerStates TGlyphLayers::CalcCombinedStates() {
    TLayerStates result = fStates;
    for (const auto& l : fItems) result = result + l->States();
    // More than a query: an edit made directly in a layer reaches the stack's compatibility
    // results here. While the state stays set, each call marks them stale again, until
    // ResetStates.
    if (result.Contains(lsOutlineChanged)) InvalidateCompatibility();
    return result;
}

void TGlyphLayers::ResetStates() {
    fStates.Clear();
    // Each layer is told to remove exactly the states it has, so the clearing goes through its
    // usual state change.
    ForEach([](TGlyphLayerMaster& l) { l.DoStateChange({}, l.States()); });
}

TFontMaster* TGlyphLayers::MasterAt(int32_t aIndex) const {
    // The index counts the font's masters, not the layers of this stack, which may be fewer and in
    // another order.
    TFontMasters* masters = FontMasters();
    if (!masters || aIndex < 0 || aIndex >= masters->Count()) RaiseRange();
    return masters->Items(aIndex);
}

} // namespace vellumite
