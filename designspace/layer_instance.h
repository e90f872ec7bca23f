#pragma once
// The small objects that stand for a location in use: the holder of the layer a
// document shows or processes (a master it refers to, or an interpolated location
// it owns), and the named design-space location that glyph layers and anchors
// write into the glyph exchange stream, so that another font can find or create
// the master at the same place.

#include <QString>
#include <cstdint>
#include <memory>

#include "designspace/base_layer.h"
#include "fontdata/font_data_types.h"
#include "foundation/exceptions.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TBaseLayerInstance : public TObjectEx {
public:
    TBaseLayerInstance() = default;
    ~TBaseLayerInstance() override;

    // An interpolated layer gives the holder its own copy at that location; any
    // other layer is referred to.
    void SetLayer(TBaseLayer* aLayer);
    // Releases the current layer and owns a new interpolated one at a copy of aTuple.
    void SetInstance(const TVarTuple& aTuple);
    void Assign(const TBaseLayerInstance& aSource);
    // Same kind of layer, and: for an owned interpolated layer the same tuple
    // (within 1e-4), otherwise the very same object.
    bool Matches(const TBaseLayer* aLayer) const;

    // Forwarded only to an owned layer; a referenced master follows its list.
    void AddVariationAxis(int32_t aIndex);
    void DeleteVariationAxis(int32_t aIndex);
    void MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo);

    TBaseLayer* Layer() const { return fLayer; }
    bool OwnsLayer() const { return fOwnsLayer; }

private:
    void Release();

    bool fOwnsLayer = false;
    TBaseLayer* fLayer = nullptr;
};

// One axis of a named location: a tag and a design-space value.
class TAxisValue : public TObjectEx {
public:
    TAxisValue() = default;
    TAxisValue(const TTag& aTag, double aValue) : Tag(aTag), Value(aValue) {}
    TTag Tag;
    double Value = 0;
};

// A named design-space location, its entries in insertion order.
class TDSLocation : public TObjectList<TAxisValue> {
public:
    QString Name() const { return fName; }
    void SetName(const QString& v) { fName = v; }

    TAxisValue* AddAxisValue(const TTag& aTag, double aValue);
    // The first entry with exactly that tag, or none.
    TAxisValue* FindAxis(const TTag& aTag) const;

    // Name, int32 count, then per entry the tag and a double. Reading appends.
    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);

private:
    QString fName;
};

} // namespace vellumite
