#pragma once
// Values kept per font master: the value record of a GPOS positioning item, the anchors
// of one anchor set. A list holds at most one primary layer per master, in the order the
// layers were added; the default master's layer is the reference. The value at any other
// location (a master without a layer, a disabled master, a named instance) is computed on
// demand by the list's interpolator, whose masters are the layers that are not ignored,
// whose master is enabled and that hold values (for anchors: at least one valid anchor).
//
// The pieces, for a value type V (it has Assign):
// - TVarLayerMaster<V>: one V at one location (GetBaseLayer);
// - TVarLayerPrimary<M>: the stored layer of one font master, with its Ignore flag;
// - TVarLayerIntermediate<M>: a layer at a location that is no master (it owns that
//   location); computed layers are of this kind and never stored in a list;
// - TVarLayerInstance<M>: the value at one location handed to a caller, a stored layer
//   (referred to) or a computed one (owned);
// - TVarLayers: the list with finding, forcing, interpolating and deleting layers;
// - TVarLayerInterpolator: the interpolator over such a list, on the framework of the
//   other interpolators; its header list places values and builds a master's deltas.

#include <cstdint>
#include <memory>

#include "designspace/base_layer.h"
#include "designspace/font_masters.h"
#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "platform/genericlist.h"
#include "variations/interpolator_framework.h"

namespace vellumite {

// Whether a layer's value makes it a source of interpolation and an answer for its
// master: any value record does; an anchor list only with a valid anchor (gpos layers'
// and anchor layers' headers add their overloads).
template <typename TValue> bool LayerHoldsValues(const TValue&) { return true; }

template <typename TValue> class TVarLayerMaster : public TObjectEx {
public:
    using TContent = TValue;
    TVarLayerMaster() = default;
    ~TVarLayerMaster() override = default;
    TVarLayerMaster(const TVarLayerMaster&) = delete;
    TVarLayerMaster& operator=(const TVarLayerMaster&) = delete;

    // The layer's location.
    virtual const TBaseLayer* GetBaseLayer() const = 0;
    const TBaseLayer* BaseLayer() const { return GetBaseLayer(); }
    TValue& Content() const { return fValue; }

protected:
    // Held in place: a layer is made for every value record and anchor of a font.
    mutable TValue fValue;
};

template <typename TMasterLayer> class TVarLayerPrimary : public TMasterLayer {
public:
    // aMaster: not owned.
    explicit TVarLayerPrimary(TFontMaster* aMaster) : fMaster(aMaster) {}
    const TBaseLayer* GetBaseLayer() const override { return fMaster; }
    TFontMaster* Master() const { return fMaster; }
    // An ignored layer takes no part in interpolation.
    bool Ignore() const { return fIgnore; }
    void SetIgnore(bool v) { fIgnore = v; }

protected:
    TFontMaster* fMaster;
    bool fIgnore = false;
};

template <typename TMasterLayer> class TVarLayerIntermediate : public TMasterLayer {
public:
    // At a copy of aTuple.
    explicit TVarLayerIntermediate(const TVarTuple& aTuple) : fLayer(std::make_unique<TLayerInterpolated>(aTuple)) {}
    const TBaseLayer* GetBaseLayer() const override { return fLayer.get(); }

private:
    std::unique_ptr<TLayerInterpolated> fLayer;
};

template <typename TMasterLayer> class TVarLayerInstance : public TObjectEx {
public:
    using TLayerClass = TMasterLayer;
    // A stored layer, not owned: changes through the instance change the list.
    explicit TVarLayerInstance(TMasterLayer* aStored) : fLayer(aStored) {}
    // A layer computed for the caller, freed with the instance.
    explicit TVarLayerInstance(std::unique_ptr<TMasterLayer> aComputed)
        : fOwnsLayer(true), fOwned(std::move(aComputed)), fLayer(fOwned.get())
    {
    }
    bool OwnsLayer() const { return fOwnsLayer; }
    TMasterLayer* Layer() const { return fLayer; }

private:
    bool fOwnsLayer = false;
    std::unique_ptr<TMasterLayer> fOwned;
    TMasterLayer* fLayer;
};

// TPrimary: the stored layer class; TInterpolated: the computed layer class (built from a
// tuple); TInstance: the instance class; TInterpolator: built from (axes, this list) and
// able to Generate a layer of the common base class.
template <typename TPrimary, typename TInterpolated, typename TInstance, typename TInterpolator>
class TVarLayers : public TObjectList<TPrimary> {
public:
    using TPrimaryLayer = TPrimary;
    using TMasterLayer = typename TInstance::TLayerClass;

    // aFontMasters: the font's masters, which also give the axes (not owned).
    explicit TVarLayers(TFontMasters* aFontMasters) : fFontMasters(aFontMasters) {}
    ~TVarLayers() override = default;

    TFontMasters* FontMasters() const { return fFontMasters; }
    const TVariationAxes& VariationAxes() const { return fFontMasters->VariationAxes(); }

    // The first layer whose master is that very object; none otherwise.
    TPrimary* FindByLayer(const TBaseLayer* aLayer) const
    {
        for (const auto& layer : *this)
            if (layer->Master() == aLayer)
                return layer.get();
        return nullptr;
    }
    // The default master's layer, else the first layer; none for an empty list.
    TPrimary* DefaultMaster() const
    {
        if (TPrimary* layer = FindByLayer(fFontMasters->DefaultMaster()))
            return layer;
        return this->IsEmpty() ? nullptr : this->Items(0);
    }
    // Appends a new layer for aMaster (it does not look for one first).
    TPrimary* AddMaster(TFontMaster* aMaster) { return Append(NewLayer(aMaster)); }
    // The master's layer; when missing a new one, filled with the interpolation at the
    // master when aInterpolate is set and the list holds layers, then appended.
    TPrimary* ForceMaster(TFontMaster* aMaster, bool aInterpolate)
    {
        if (TPrimary* layer = FindByLayer(aMaster))
            return layer;
        auto layer = NewLayer(aMaster);
        if (aInterpolate && !this->IsEmpty())
            layer->Content().Assign(InstanceNeededEx(aMaster)->Layer()->Content());
        return Append(std::move(layer));
    }
    // When the master has no layer: one generated by an interpolator over the list.
    void ForceDefault(TFontMaster* aMaster)
    {
        if (FindByLayer(aMaster))
            return;
        auto layer = NewLayer(aMaster);
        PreparedInterpolator()->Generate(*layer);
        Append(std::move(layer));
    }
    // One interpolator over the layers present now; then every font master without a
    // layer, in master order, gets one it generates.
    void ForceIntersections()
    {
        const auto interpolator = PreparedInterpolator();
        for (const auto& master : *fFontMasters)
            if (!FindByLayer(master.get())) {
                auto layer = NewLayer(master.get());
                interpolator->Generate(*layer);
                Append(std::move(layer));
            }
    }
    // The value at aLayer's location: its stored layer when aLayer is enabled and has
    // one that holds values, else a layer the interpolator computes there.
    std::unique_ptr<TInstance> InstanceNeededEx(const TBaseLayer* aLayer)
    {
        if (aLayer->Enabled())
            if (TPrimary* stored = FindByLayer(aLayer); stored && LayerHoldsValues(stored->Content()))
                return std::make_unique<TInstance>(stored);
        auto computed = std::make_unique<TInterpolated>(aLayer->Tuple());
        PreparedInterpolator()->Generate(*computed);
        return std::make_unique<TInstance>(std::unique_ptr<TMasterLayer>(std::move(computed)));
    }
    // Refills the master's layer from the others (it is ignored meanwhile), or appends
    // a new one filled the same way. An enabled master with a layer is its own instance,
    // so its value stays.
    TPrimary* Reinterpolate(TFontMaster* aMaster)
    {
        if (TPrimary* layer = FindByLayer(aMaster)) {
            struct TIgnoreScope {
                TPrimary& fLayer;
                ~TIgnoreScope() { fLayer.SetIgnore(false); }
            } scope{*layer};
            layer->SetIgnore(true);
            layer->Content().Assign(InstanceNeededEx(aMaster)->Layer()->Content());
            return layer;
        }
        auto layer = NewLayer(aMaster);
        layer->Content().Assign(InstanceNeededEx(aMaster)->Layer()->Content());
        return Append(std::move(layer));
    }
    // Removes every layer of aMaster.
    void DeleteMaster(const TFontMaster* aMaster)
    {
        for (int32_t i = this->Count() - 1; i >= 0; --i)
            if (this->Items(i)->Master() == aMaster)
                this->Delete(i);
    }
    // Removes every layer whose master is not the default master.
    void DeleteVarLayers()
    {
        for (int32_t i = this->Count() - 1; i >= 0; --i)
            if (this->Items(i)->Master() != fFontMasters->DefaultMaster())
                this->Delete(i);
    }
    // drAll when every layer's master is marked for deletion (so for an empty list
    // too), drSome when some is, else drNone.
    TDeleteRange ContainsMasterMarkedForDeletion() const
    {
        int32_t marked = 0;
        for (const auto& layer : *this)
            if (layer->Master() && layer->Master()->MarkedForDeletion())
                ++marked;
        return marked == this->Count() ? drAll : marked > 0 ? drSome : drNone;
    }

protected:
    // A new layer for aMaster, not yet in the list; a list may keep one in storage of its own.
    virtual std::unique_ptr<TPrimary> NewLayer(TFontMaster* aMaster) { return std::make_unique<TPrimary>(aMaster); }
    TPrimary* Append(std::unique_ptr<TPrimary> aLayer)
    {
        TPrimary* layer = aLayer.get();
        this->Add(std::move(aLayer));
        return layer;
    }
    std::unique_ptr<TInterpolator> PreparedInterpolator()
    {
        auto interpolator = std::make_unique<TInterpolator>(&VariationAxes(), *this);
        interpolator->Prepare();
        return interpolator;
    }

    TFontMasters* fFontMasters;
};

// The interpolator over a layer list. THeaders (a header list of the framework) places
// values (InterpolateFromDeltas) from the list's default layer; its THeader builds the
// deltas of a master's layer against the prediction at that master (BuildDeltas).
template <typename TLayers, typename THeaders, typename TInterpolated>
class TVarLayerInterpolator : public TInterpolatorBase {
public:
    using THeader = typename THeaders::THeader;
    using TMasterLayer = typename TLayers::TMasterLayer;

    TVarLayerInterpolator(const TVariationAxes* aVariationAxes, TLayers& aLayers)
        : TInterpolatorBase(aVariationAxes), fLayers(aLayers), fHeaders(std::make_unique<THeaders>(aLayers.DefaultMaster()))
    {
    }
    ~TVarLayerInterpolator() override = default;

    TLayers& Layers() const { return fLayers; }
    THeaders& Headers() const { return *fHeaders; }

    using TInterpolatorBase::Generate;
    // The values at aInstance's location, extrapolating beyond the masters.
    void Generate(TMasterLayer& aInstance) const { fHeaders->InterpolateFromDeltas(aInstance, true); }
    // A header over the region (aStartTuple, aPeakTuple, aEndTuple) with aMaster's values
    // minus the prediction aInterpolated; kept unless useless.
    void BuildHeader(const TMasterLayer& aInterpolated, const TMasterLayer& aMaster, const TVarTuple& aStartTuple,
                     const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple)
    {
        auto header = std::make_unique<THeader>(aStartTuple, aPeakTuple, aEndTuple, fVariationAxes);
        header->BuildDeltas(aInterpolated, aMaster);
        if (!header->Useless())
            fHeaders->Add(std::move(header));
    }

protected:
    TFontMaster* GetDefaultMaster() const override
    {
        const auto* layer = fLayers.DefaultMaster();
        return layer ? layer->Master() : nullptr;
    }
    // Every layer that is not ignored, whose master is enabled and that holds values.
    void CollectMasters() override
    {
        for (const auto& layer : fLayers)
            if (!layer->Ignore() && layer->Master() && layer->Master()->Enabled() && LayerHoldsValues(layer->Content()))
                fMasters.Add(layer->Master());
    }
    // The master's layer against what the headers so far predict at its location.
    void ProcessMaster(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override
    {
        const auto* stored = fLayers.FindByLayer(&aMaster);
        if (!stored)
            return;
        const TVarTuple& peak = stored->BaseLayer()->Tuple();
        TInterpolated predicted(peak);
        fHeaders->InterpolateFromDeltas(predicted, false);
        BuildHeader(predicted, *stored, aStartTuple, peak, aEndTuple);
    }
    void CombineHeaders() override { fHeaders->DoCombineEx(); }

    TLayers& fLayers;
    std::unique_ptr<THeaders> fHeaders;
};

} // namespace vellumite
