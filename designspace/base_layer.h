#pragma once
// A location of the design space: the common base of the font masters, the
// interpolated locations the editing surface and the shaper stand on, and the
// font-wide metric sets. A layer knows its normalized tuple and its kind.

#include <QString>
#include <cstdint>

#include "fontdata/font_data_types.h"
#include "fontdata/integer_list.h"
#include "foundation/exceptions.h"

namespace vellumite {

class TFontMaster;

class TBaseLayer : public TObjectEx {
public:
    TBaseLayer() = default;
    ~TBaseLayer() override = default;

    // The layer's normalized location, one value per used axis.
    virtual const TVarTuple& GetTuple() const = 0;
    virtual TLayerType GetLayerType() const = 0;
    virtual QString GetName() const { return QString(); }
    // Called by SetEnabled with the new value after the field is set.
    virtual void EnabledChanged(bool aValue) { (void)aValue; }

    const TVarTuple& Tuple() const { return GetTuple(); }
    TLayerType LayerType() const { return GetLayerType(); }
    QString Name() const { return GetName(); }
    bool IsMaster() const;
    // Raises FontException "Error TBaseLayer.GetAsMaster but no master!" for any
    // layer that is not a master.
    TFontMaster* AsMaster();
    const TFontMaster* AsMaster() const;
    // A master that is its list's default master.
    bool IsDefault() const;
    // A master whose Visible is set.
    bool IsVisible() const;

    int32_t ItemIndex() const { return fItemIndex; }
    void SetItemIndex(int32_t v) { fItemIndex = v; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool Value);
    bool Locked() const { return fLocked; }
    void SetLocked(bool v) { fLocked = v; }

    // The location lists of a layer that is no master follow axis edits here;
    // masters are left alone (their list edits them).
    void AddVariationAxis(int32_t aIndex);
    void DeleteVariationAxis(int32_t aIndex);
    void MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo);

    // Tuple order, ties broken by an ordinal comparison of the names.
    int32_t Compare(const TBaseLayer& aBaseLayer) const;

protected:
    // The tuple a layer that is no master owns; masters answer none.
    virtual TVarTuple* OwnTuple() { return nullptr; }

    bool fEnabled = true;
    bool fLocked = false;
    int32_t fItemIndex = 0;
};

// A layer that is no master, at an owned copy of a tuple; it follows axis edits
// itself.
template <typename TBase> class TTupleLayer : public TBase {
public:
    explicit TTupleLayer(const TVarTuple& aTuple) : fTuple(aTuple) {}

    const TVarTuple& GetTuple() const override { return fTuple; }
    TLayerType GetLayerType() const override { return ltInterpolated; }

protected:
    TVarTuple* OwnTuple() override { return &fTuple; }

private:
    TVarTuple fTuple;
};

// A location that is no master.
class TLayerInterpolated : public TTupleLayer<TBaseLayer> {
public:
    using TTupleLayer::TTupleLayer;
};

// Value moves inside a location list, shared by layers, masters and instances.
template <typename L> void InsertLocationValue(L& aList, int32_t aIndex)
{
    if (aIndex < 0)
        aList.Add(0);
    else
        aList.Insert(aIndex, 0);
}

template <typename L> void MoveLocationValue(L& aList, int32_t aIndexFrom, int32_t aIndexTo)
{
    const auto v = aList.Items(aIndexFrom);
    if (aIndexTo < 0 || aIndexTo >= aList.Count())
        aList.Items(aIndexTo);  // raises the list's range error before anything changes
    aList.Delete(aIndexFrom);
    aList.Insert(aIndexTo, v);
}

} // namespace vellumite
