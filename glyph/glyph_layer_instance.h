#pragma once
// The holder of a glyph's layer at any design-space location, and the non-owning
// list of layers with its logical order. A holder gives the glyph's own layer at a
// master's location, otherwise a temporary interpolated layer that it owns and frees.

#include <memory>
#include <vector>

#include "designspace/base_layer.h"
#include "glyph/layer_owner.h"
#include "glyph/outline_owners.h"
#include "platform/pooled_object.h"

namespace vellumite {

// What a holder asks of a glyph's stack of master layers.
class TCustomGlyphLayers {
public:
    virtual ~TCustomGlyphLayers() = default;
    // The number of layers in the stack.
    virtual int32_t Count() const = 0;
    // The stack's own layer at exactly that location; nullptr when none.
    virtual TCustomGlyphLayer* FindByLayer(TBaseLayer* aLayer) = 0;
    // A new, empty interpolated layer of this stack's glyph at aTuple, not in the stack.
    virtual std::unique_ptr<TCustomGlyphLayer> CreateInterpolatedLayer(const TVarTuple& aTuple) = 0;
    // Fills aLayer by interpolating the stack's layers at aLayer's location.
    virtual void GenerateLayer(TCustomGlyphLayer& aLayer) = 0;
};

// Holders come from a pool (platform/pooled_object.h): one is made and freed for nearly
// every question asked of a glyph at a location, by the thousand while a font is read,
// measured and written.
class TLayerInstance : public TCustomLayerInstance, public TPooledObject<TLayerInstance> {
public:
    // The stack's layer at aLayer when the location is enabled and has one; otherwise
    // an interpolated layer this holder owns, filled from the stack when it has layers.
    TLayerInstance(TCustomGlyphLayers& aGlyphLayers, TBaseLayer* aLayer);
    TLayerInstance(const TLayerInstance&) = delete;
    TLayerInstance& operator=(const TLayerInstance&) = delete;

    bool OwnsLayer() const { return fOwnsLayer; }
    // Valid while the holder lives.
    TCustomGlyphLayer* Layer() const override { return fLayer; }
    TOutlineElements* Elements() override;

private:
    bool fOwnsLayer = false;
    TCustomGlyphLayer* fLayer = nullptr;
    std::unique_ptr<TCustomGlyphLayer> fOwned;
};

// Layers referred to, not owned.
class TGlyphLayerList {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raises EArgumentOutOfRangeException for a bad position.
    TCustomGlyphLayer* Items(int32_t aIndex) const;
    TCustomGlyphLayer* operator[](int32_t aIndex) const { return Items(aIndex); }
    void Add(TCustomGlyphLayer* aLayer) { fItems.push_back(aLayer); }
    void Delete(int32_t aIndex);
    void Clear() { fItems.clear(); }
    int32_t IndexOf(const TCustomGlyphLayer* aLayer) const;
    // By the layers' locations (normalized tuples), ties by name; layers without a
    // location first.
    void SortLogical();

private:
    std::vector<TCustomGlyphLayer*> fItems;
};

} // namespace vellumite
