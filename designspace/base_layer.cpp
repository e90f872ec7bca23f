/*
 * Sorts masters from other design-space layers and carries axis edits into a layer's own tuple.
 * The axis edits all go through OwnTuple and do nothing where it answers null.
 */
#include "designspace/base_layer.h"

#include "designspace/font_masters.h"

namespace vellumite {

bool TBaseLayer::IsMaster() const
{
    const TLayerType t = GetLayerType();
    return t == ltPrimaryMaster || t == ltIntermediateMaster;
}

TFontMaster* TBaseLayer::AsMaster()
{
    // Both the kind and the class must fit; either one failing raises below.
    auto* master = IsMaster() ? dynamic_cast<TFontMaster*>(this) : nullptr;
    if (!master)
        RaiseFontException(QStringLiteral("Error TBaseLayer.GetAsMaster but no master!"));
    return master;
}

const TFontMaster* TBaseLayer::AsMaster() const { return const_cast<TBaseLayer*>(this)->AsMaster(); }

bool TBaseLayer::IsDefault() const
{
    // Goes by class alone, so a layer of another class answers false instead of raising.
    const auto* master = dynamic_cast<const TFontMaster*>(this);
    return master && master->IsDefault();
}

bool TBaseLayer::IsVisible() const
{
    const auto* master = dynamic_cast<const TFontMaster*>(this);
    return master && master->Visible();
}

void TBaseLayer::SetEnabled(bool Value)
{
    fEnabled = Value;
    // Runs even when the value is unchanged.
    EnabledChanged(Value);
}

void TBaseLayer::AddVariationAxis(int32_t aIndex)
{
    if (TVarTuple* tuple = OwnTuple())
        InsertLocationValue(*tuple, aIndex);
}

void TBaseLayer::DeleteVariationAxis(int32_t aIndex)
{
    if (TVarTuple* tuple = OwnTuple())
        tuple->Delete(aIndex);
}

void TBaseLayer::MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo)
{
    if (TVarTuple* tuple = OwnTuple())
        MoveLocationValue(*tuple, aIndexFrom, aIndexTo);
}

int32_t TBaseLayer::Compare(const TBaseLayer& aBaseLayer) const
{
    const int32_t c = CompareVarTuples(GetTuple(), aBaseLayer.GetTuple());
    return c != 0 ? c : QString::compare(GetName(), aBaseLayer.GetName(), Qt::CaseSensitive);
}

} // namespace vellumite
