// The font document's own work on its design space: adding, removing and moving
// axes, masters and instances while every glyph's layers, the layout model's data and
// the STAT values stay consistent; the reductions a variable font goes through before
// a static export; the import of another font's default master; the axes' ranges from
// the masters; the OS/2 classes of an instance; and the undo records of axes and
// masters.

#include <algorithm>

#include "font/font_container.h"
#include "foundation/update_scope.h"
#include "glyph/glyph_layer.h"
#include "glyph/layer_outline.h"
#include "platform/numeric.h"

namespace vellumite {

namespace {

// Runs aCall inside an update bracket closed without dispatch, also when aCall raises.
template <typename F> void InSilentBracket(TFontContainer& aFont, F aCall)
{
    // The bracket is tied to this scope, so a return inside aCall ends only the call and the
    // bracket is still closed.
    const TUpdateScope update(aFont, false);
    aCall();
}

// The OS/2 width class of a width in percent of normal; every bound is exclusive.
int32_t WidthClassOf(double aWidth)
{
    // The bounds lie halfway between neighbouring nominal widths and run from wide to narrow, so
    // the class drops by one for each bound the width does not exceed. A width of 100 fails 175,
    // 137.5, 118.75 and 106.25, which takes the class from 9 to 5, and 93.75 then returns 5. A
    // width equal to a bound belongs to the narrower class: 93.75 gives 4.
    static const double kBounds[] = {175, 137.5, 118.75, 106.25, 93.75, 81.25, 68.75, 56.25};
    int32_t widthClass = 9;
    for (double bound : kBounds) {
        if (aWidth > bound) return widthClass;
        --widthClass;
    }
    // Reached by every width of 56.25 or less, and by NaN, which fails each comparison.
    return 1;
}

// The PANOSE weight digit of an OS/2 weight class.
uint8_t PanoseWeightOf(int32_t aWeightClass)
{
    // One digit per hundred, cut at the fifties: 400 passes 150, 250 and 350 and returns 5 at 450,
    // and 700 returns 8 at 750. Everything below 150 gives 2, and from 950 up the loop runs out
    // and the digit is 11.
    uint8_t weight = 2;
    for (int32_t bound = 150; bound < 1050; bound += 100) {
        if (aWeightClass < bound) return weight;
        ++weight;
    }
    return 11;
}

// Deletes, from the last to the first, every instance outside aMin .. aMax.
void DeleteInstancesOutside(TFontContainer& aFont, const TVarCoordinates& aMin, const TVarCoordinates& aMax)
{
    TVarInstances& instances = aFont.VarInstances();
    // Going backwards keeps the indexes still to be visited valid, because a deletion shifts only
    // the items behind it.
    for (int32_t i = instances.Count() - 1; i >= 0; --i) {
        // This refers into the instance itself, so it must not be used after the DeleteInstance
        // call below.
        const TVarCoordinates& c = instances.Items(i)->Coordinates();
        if (c.Less(aMin) || c.More(aMax)) aFont.DeleteInstance(i);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Axes

TVariationAxis* TFontContainer::AddVariationAxis(int32_t aIndex, bool aIsGlobal)
{
    // Inserts the axis into the list and, unless it is global, gives every coordinate set of the
    // font an entry for it. A global axis takes no part in locations, so masters, instances and
    // the layer in use keep their coordinates as they are.
    TVariationAxis* axis = fVariationAxes->AddVariationAxis(aIndex);
    axis->axisUsed = !aIsGlobal;
    // The flag has to be set before the ids are rebuilt, since the location index read below
    // counts used axes only.
    fVariationAxes->RebuildIds();
    if (!aIsGlobal) {
        // Appending after the last used axis is an insertion at the end.
        const int32_t location = axis->LocationIndex() == fVariationAxes->Used() - 1 ? -1 : axis->LocationIndex();
        // All three receive the same location, so that entry n of any coordinate set keeps meaning
        // the same axis. With two used axes and a third added behind them, Used() is 3 and the
        // location index 2, so -1 is passed; an axis put in front of them passes 0.
        fFontMasters->AddVariationAxis(location);
        fVarInstances->AddVariationAxis(location);
        fLayerInstance->AddVariationAxis(location);
    }
    return axis;
}

// Removes an axis together with all data that depends on it. Two index spaces are in play: aIndex
// is the position in the axis list, global axes included, while the location counts used axes only
// and addresses the entries of coordinate sets.
void TFontContainer::DeleteVariationAxis(int32_t aIndex)
{
    TVariationAxis* axis = fVariationAxes->Items(aIndex);
    // The STAT values go by list index and are cut for a global axis too, hence outside the test
    // below.
    fStyleAttributes->StatAxisValues->DeleteVariationAxis(aIndex);
    if (axis->axisUsed) {
        // Read while the axis is still in the list; the feature set likewise needs the axis object
        // itself to find its conditions, so the list entry is deleted last.
        const int32_t location = axis->LocationIndex();
        fFontMasters->DeleteVariationAxis(location);
        fVarInstances->DeleteVariationAxis(location);
        fLayerInstance->DeleteVariationAxis(location);
        fFeatureSet->DeleteVariationAxis(axis);
    }
    fVariationAxes->Delete(aIndex);
}

// Moves an axis within the list and reorders the coordinates only if its place among the used axes
// changes. With the list A, G, B, where G is global, moving A from 0 to 1 gives G, A, B: A keeps
// location 0 and no coordinate moves. Moving it on to 2 gives G, B, A, and its location goes from
// 0 to 1.
void TFontContainer::MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo)
{
    // Both indexes are looked up before anything changes, so an index that the lookup rejects
    // leaves the list whole.
    TVariationAxis* axis = fVariationAxes->Items(aIndexFrom);
    (void)fVariationAxes->Items(aIndexTo);
    const int32_t locationFrom = axis->LocationIndex();
    fVariationAxes->Insert(aIndexTo, fVariationAxes->Extract(aIndexFrom));
    fVariationAxes->RebuildIds();
    // The location is only current again after RebuildIds, so the old one had to be kept from
    // before the move.
    const int32_t locationTo = axis->LocationIndex();
    if (axis->axisUsed && locationFrom != locationTo) {
        fFontMasters->MoveVariationAxis(locationFrom, locationTo);
        fVarInstances->MoveVariationAxis(locationFrom, locationTo);
        fLayerInstance->MoveVariationAxis(locationFrom, locationTo);
    }
    // Sent even when no location changed, because the order of the list itself did.
    FontSettingsChanged();
}

// Only the flags are cleared here; the coordinate entries of masters and instances are not
// touched.
void TFontContainer::ForceGlobalAxes()
{
    for (const auto& axis : *fVariationAxes) axis->axisUsed = false;
}

// ---------------------------------------------------------------------------
// Instances and masters

TVarInstance* TFontContainer::AddVarInstance()
{
    // The new instance starts at the default coordinates of the axes, and the caller moves it from
    // there.
    TVarInstance* instance = fVarInstances->AddInstance();
    fVariationAxes->DefaultCoordinates(instance->Coordinates());
    return instance;
}

void TFontContainer::DeleteInstance(int32_t aIndex)
{
    fVarInstances->DeleteInstance(aIndex);
}

// Removes a master from the glyph layers and the layout model first and from the master list last,
// so that both can still look at the master while they drop its data. The pointer is only compared
// after that, never followed.
void TFontContainer::DeleteMaster(int32_t aIndex)
{
    TFontMaster* master = fFontMasters->Items(aIndex);
    ForEachGlyph([master](TGlyphContainer& g) { g.Layers().DeleteMaster(master); });
    fFeatureSet->DeleteMaster(master);
    // The layer in use never refers to a master that is gone.
    const bool inUse = fLayerInstance->Layer() == master;
    // The layer is let go before the master is deleted and set again once the list has settled on
    // its default, so the layer instance never holds a dangling pointer in between.
    if (inUse) fLayerInstance->SetLayer(nullptr);
    // The master list cannot pick a new default when its last master goes.
    if (fFontMasters->Count() == 1)
        fFontMasters->Clear();
    else
        fFontMasters->DeleteMaster(aIndex);
    if (inUse) fLayerInstance->SetLayer(fFontMasters->DefaultMaster());
}

// Makes aMaster the default. The master list switches last, so the old default is still the one it
// reports while the layout model and the glyph layers are being adapted.
void TFontContainer::ForceDefault(TFontMaster* aMaster)
{
    fFeatureSet->ForceDefault(aMaster);
    ForEachGlyph([aMaster](TGlyphContainer& g) { g.Layers().ForceMaster(aMaster, true); });
    fFontMasters->SetDefaultMaster(aMaster);
}

// Strips the variation layers from the layout model and the glyphs. The lists of masters,
// instances and axes stay as they are; RemoveVar reduces those.
void TFontContainer::ForceSingleInstance()
{
    fFeatureSet->DeleteVarLayers();
    ForEachGlyph([](TGlyphContainer& g) { g.Layers().DeleteVarLayers(); });
}

void TFontContainer::ApplyVariations(TBaseLayer* aLayer)
{
    // Without a layer there is no location to choose substitutions for, and the character map is
    // left alone.
    if (aLayer) fFeatureSet->ApplyVariations(*aLayer);
}

void TFontContainer::MastersLocationChanged()
{
    InvalidateVariations();
    UpdateAxesValues();
}

// ---------------------------------------------------------------------------
// Ranges and classes

void TFontContainer::UpdateAxesValues()
{
    // Recomputes each used axis's range from its value map, the masters and the feature variation
    // conditions, all in user units. The location indexes used below depend on the ids, so these
    // are rebuilt first.
    fVariationAxes->RebuildIds();
    const TFontMaster* defaultMaster = fFontMasters->DefaultMaster();
    for (const auto& a : *fVariationAxes) {
        TVariationAxis& axis = *a;
        if (!axis.axisUsed) continue;
        // The first value replaces the old range and later ones widen it, so a range can also
        // shrink. An axis with neither a value map nor a master that has its coordinate keeps the
        // old range.
        bool first = true;
        auto take = [&](double v) {
            if (first) {
                axis.minValue = v;
                axis.maxValue = v;
                first = false;
            } else {
                axis.minValue = std::min(axis.minValue, v);
                axis.maxValue = std::max(axis.maxValue, v);
            }
        };
        // The two ends of the map count as part of the range: with masters at 400 and 700 and a
        // map running from 100 to 900, the axis spans 100 to 900.
        if (axis.AxisValueMaps.Count() > 0) {
            take(axis.AxisValueMaps[0].fromCoordinate);
            take(axis.AxisValueMaps[axis.AxisValueMaps.Count() - 1].fromCoordinate);
        }
        const int32_t location = axis.LocationIndex();
        for (const auto& m : *fFontMasters) {
            // A master whose coordinates are too short for this axis is passed over instead of
            // being read out of bounds.
            if (!m->Coordinates().ValidIndex(location)) continue;
            const double v = axis.DesignSpaceToUser(m->Coordinates()[location]);
            take(v);
            // The default value follows the default master alone; the map and the conditions can
            // widen the range but never move it.
            if (m.get() == defaultMaster) axis.defaultValue = v;
        }
    }
    std::vector<TFeatureVariationCondition> conditions;
    fFeatureSet->CollectVariationConditions(conditions);
    for (const TFeatureVariationCondition& c : conditions) {
        // A condition may carry no axis or one that is not in this font's list; neither may affect
        // a range.
        if (!c.fAxis || fVariationAxes->IndexOf(c.fAxis) < 0) continue;
        TVariationAxis* axis = fVariationAxes->Items(fVariationAxes->IndexOf(c.fAxis));
        // Both ends enter both comparisons, so a condition stored with its ends swapped still
        // widens the range correctly.
        axis->minValue = std::min({axis->minValue, c.fMin, c.fMax});
        axis->maxValue = std::max({axis->maxValue, c.fMin, c.fMax});
    }
    // The tuples come last because the ranges they are scaled by are final only now. Masters with
    // a different number of coordinates than there are used axes are left out.
    for (const auto& m : *fFontMasters)
        if (m->Coordinates().Count() == fVariationAxes->Used()) m->RecalcTuple();
}

void TFontContainer::UpdateAxisValues(TVarInstance& aVarInstance)
{
    const TVarCoordinates& c = aVarInstance.Coordinates();
    for (const auto& a : *fVariationAxes) {
        if (!a->axisUsed || !c.ValidIndex(a->LocationIndex())) continue;
        const double v = c[a->LocationIndex()];
        if (a->AxisTag == TTag("wght"))
            aVarInstance.SetWeightClass(static_cast<int32_t>(Round(v)));
        else if (a->AxisTag == TTag("wdth"))
            aVarInstance.SetWidthClass(WidthClassOf(v));
    }
    // The weight class is read back from the instance, so without a weight axis the class it
    // already had decides the digit. Only family types 2 to 4 are changed, where this digit stands
    // for weight.
    TPanose panose = aVarInstance.Panose();
    if (panose.FamilyType >= 2 && panose.FamilyType <= 4) {
        panose.Weight = PanoseWeightOf(aVarInstance.WeightClass());
        aVarInstance.SetPanose(panose);
    }
}

// ---------------------------------------------------------------------------
// Reductions

void TFontContainer::TruncateVariableFont()
{
    // Cuts the font to the current axis ranges. Both forms of the box are needed: instances and
    // feature variations are cut in design-space coordinates, the STAT values in user coordinates.
    TVarCoordinates dsMin, dsMax, usMin, usMax;
    fVariationAxes->SetDSMin(dsMin);
    fVariationAxes->SetDSMax(dsMax);
    fVariationAxes->SetUSMin(usMin);
    fVariationAxes->SetUSMax(usMax);
    DeleteInstancesOutside(*this, dsMin, dsMax);
    fFeatureSet->SubSetFeatureVariations(dsMin, dsMax);
    fStyleAttributes->StatAxisValues->SubSet(usMin, usMax);
}

void TFontContainer::RemoveVar()
{
    // Reduces the font to its default master and at most one instance, the one at that master's
    // coordinates. Without a default master every master and every instance goes, and the STAT
    // values stay as they are.
    TFontMaster* defaultMaster = fFontMasters->DefaultMaster();
    // The other masters go with their glyph layers and layout data, so that no layer
    // is left bound to a master that no longer exists.
    for (int32_t i = fFontMasters->Count() - 1; i >= 0; --i)
        if (fFontMasters->Items(i) != defaultMaster) DeleteMaster(i);

    // Stays null when no instance sits at the default location, and the loop below then deletes
    // them all.
    TVarInstance* keep = nullptr;
    if (defaultMaster) fVarInstances->FindByCoordinates(defaultMaster->Coordinates(), keep);
    for (int32_t i = fVarInstances->Count() - 1; i >= 0; --i)
        if (fVarInstances->Items(i) != keep) DeleteInstance(i);

    // The same point serves as both ends of the box, so the STAT values are cut to the default
    // location.
    if (defaultMaster) {
        TVarCoordinates user;
        fVariationAxes->DesignSpaceToUser(defaultMaster->Coordinates(), user);
        fStyleAttributes->StatAxisValues->SubSet(user, user);
    }
    // The axes become global only now, after the default's coordinates have been converted through
    // them.
    ForceGlobalAxes();
}

// ---------------------------------------------------------------------------
// Importing a master

void TFontContainer::ImportMaster(const TFontContainer& aSource, const TVarCoordinates& aCoordinates)
{
    // Adds a master at aCoordinates filled from aSource's default master. A font that had no
    // masters gets a default one, which also becomes the layer in use.
    TFontMaster* master = nullptr;
    if (fFontMasters->Count() > 0) {
        master = fFontMasters->AddMaster();
        master->SetCoordinates(aCoordinates);
    } else {
        master = fFontMasters->AddDefault();
        fLayerInstance->SetLayer(master);
    }
    InSilentBracket(*this, [&] {
        const TFontMaster* sourceMaster = aSource.FontMasters()->DefaultMaster();
        if (sourceMaster) {
            master->SetName(sourceMaster->GetName());
            master->Metrics().Assign(sourceMaster->Metrics());
            master->MetricsEx().Assign(sourceMaster->MetricsEx());
            master->SetNote(sourceMaster->Note());
        }

        const TVarInstance* sourceInstance = aSource.GetDefaultVarInstance();
        TVarInstance* existing = nullptr;
        // The Include flag is this font's own choice and survives the import if an instance
        // already stands here. It must be read before the Assign below overwrites it.
        const bool include = fVarInstances->FindByCoordinates(aCoordinates, existing) ? existing->Include()
                                                                                      : sourceInstance->Include();
        TVarInstance* instance = fVarInstances->ForceInstance(aCoordinates);
        instance->Assign(*sourceInstance);
        instance->SetInclude(include);
        // Set after the copy, so that the instance ends up at the requested location whatever
        // coordinates the source had.
        instance->Coordinates().Assign(aCoordinates);

        // Only a font with no glyphs and no master but the new one takes the whole source over;
        // otherwise just the master's data is merged into the glyphs already here.
        if (Count() > 0 || fFontMasters->Count() != 1) {
            if (sourceMaster) ImportMasterData(master, aSource, sourceMaster);
            return;
        }

        // An empty font takes the whole source over. Layers are bound to masters by
        // position, so a source with several masters is first reduced to its default.
        std::unique_ptr<TFontContainer> reduced;
        const TFontContainer* from = &aSource;
        if (aSource.FontMasters()->Count() > 1) {
            reduced = std::make_unique<TFontContainer>();
            // The reduction works on a copy because aSource is const and must keep its masters.
            reduced->AssignZX14(aSource);
            {
                const TUpdateScope update(*reduced, false);
                reduced->ForceSingleInstance();
                reduced->RemoveVar();
            }
            from = reduced.get();
        }
        fIsSymbol = from->fIsSymbol;
        fTags->Assign(*from->fTags);
        fGlobalMetrics->Assign(*from->fGlobalMetrics);
        // The glyphs have to be in place before the layout model is copied at the end, since that
        // copy matches glyphs by index.
        SetGlyphCount(from->Count());
        AssignGlyphsZX14(*from);
        fCharacters->Assign(*from->fCharacters);
        fUnknownTables->Assign(*from->fUnknownTables);
        fHintingTables->Assign(*from->fHintingTables);
        fGaspRanges->Assign(*from->fGaspRanges);
        fUniVarSequences->Assign(*from->fUniVarSequences);
        fFeatureSet->AssignZX14(*from->fFeatureSet);
    });
}

// Fills aDstMaster's layers from the glyphs of another font. A glyph is matched by its preferred
// code point first and by name if that fails; source glyphs without a counterpart are skipped, so
// no glyph is added here.
void TFontContainer::ImportMasterData(TFontMaster* aDstMaster, const TFontContainer& aSrcContainer,
                                      const TFontMaster* aSrcMaster)
{
    for (TGlyphContainer* source : aSrcContainer) {
        TGlyphContainer* target = nullptr;
        const int32_t codePoint = source->PreferredCodePoint();
        if (codePoint < 0 || !GlyphByCodepoint(codePoint, target))
            target = static_cast<TGlyphContainer*>(GlyphByName(source->Name()));
        if (!target) continue;
        TGlyphLayerMaster* layer = target->Layers().ForceMaster(aDstMaster, false);
        // A layer that already has an outline is never overwritten. This also settles the case of
        // two source glyphs that lead to the same target: the first one with an outline wins.
        if (!layer->Outline()->IsEmpty()) continue;
        {
            // The instance holds the source layer while it is copied, hence the block around both.
            std::unique_ptr<TLayerInstance> instance =
                source->Layers().InstanceNeededEx(const_cast<TFontMaster*>(aSrcMaster));
            TCustomGlyphLayer* held = instance->Layer();
            if (TBaseGlyphLayer* from = held ? held->AsGlyphLayer() : nullptr) layer->CopyFrom(*from);
        }
        // Tag indexes belong to one font's list, so the tag is carried over by its colour, which
        // ForceColor turns into an index of this font.
        const TTagObject& tag = source->TagObject();
        if (tag.GetAvailable() && !tag.EqualsEx(target->TagObject()))
            layer->TagObject().SetTagIndex(fTags->ForceColor(tag.GetTagColor()));
    }
    fFeatureSet->ImportMaster(aDstMaster, *aSrcContainer.fFeatureSet, aSrcMaster);
}

// ---------------------------------------------------------------------------
// Undo records

void TFontContainer::SaveToUndoStreamAxis(TStream& aStream) const
{
    // The records carry no marker between the parts at this level, so LoadFromUndoStreamAxis has
    // to read them in exactly this order.
    fFontMasters->SaveToUndoStreamAxis(aStream);
    fVarInstances->SaveToUndoStreamAxis(aStream);
    fStyleAttributes->StatAxisValues->SaveToUndoStreamAxis(aStream);
    fFeatureSet->SaveToUndoStreamAxis(aStream);
}

// Must mirror SaveToUndoStreamAxis part by part; a part added to one has to be added at the same
// place in the other.
void TFontContainer::LoadFromUndoStreamAxis(TStream& aStream)
{
    fFontMasters->LoadFromUndoStreamAxis(aStream);
    fVarInstances->LoadFromUndoStreamAxis(aStream);
    fStyleAttributes->StatAxisValues->LoadFromUndoStreamAxis(aStream);
    fFeatureSet->LoadFromUndoStreamAxis(aStream);
}

// Writes every glyph's layers in glyph order and then the layout model's data. No glyph index is
// written here, so the record fits only a font with the same glyphs in the same order.
void TFontContainer::SaveToUndoStreamMasters(TStream& aStream) const
{
    ForEachGlyph([&aStream](TGlyphContainer& g) { g.Layers().SaveToUndoStreamMasters(aStream); });
    fFeatureSet->SaveToUndoStreamMasters(aStream);
}

// Reads in the order SaveToUndoStreamMasters wrote, so glyphs that were added, deleted or moved
// since must be restored first.
void TFontContainer::LoadFromUndoStreamMasters(TStream& aStream)
{
    ForEachGlyph([&aStream](TGlyphContainer& g) { g.Layers().LoadFromUndoStreamMasters(aStream); });
    fFeatureSet->LoadFromUndoStreamMasters(aStream);
}

} // namespace vellumite
