/*
 * Gathers a font's global metrics, default instance and named instances into one set of name lists
 * and runs the naming commands over it. Loading a naming block ends in the same tidying as an
 * import.
 */
#include "font/font_document_names.h"

#include <vector>

#include "font/font_container.h"

namespace vellumite {

TFontNameLists FontNameLists(const TFontContainer& aFont)
{
    std::vector<TVarInstance*> instances;
    TVarInstances& all = aFont.VarInstances();
    for (int32_t i = 0; i < all.Count(); ++i)
        instances.push_back(all.Items(i));
    // The default instance is dereferenced here, so the font must have one.
    return TFontNameLists(aFont.GlobalMetrics(), *aFont.GetDefaultVarInstance(), std::move(instances));
}

void FixFontNames(const TFontContainer& aFont)
{
    const TFontNameLists names = FontNameLists(aFont);
    names.FixFontNames();
    // Named after the tidying, so the master receives the final style name.
    if (TFontMaster* master = aFont.FontMasters()->DefaultMaster())
        master->SetName(names.DefaultInstance().StyleName().DefaultName());
}

void LoadFontNamesFromStream(const TFontContainer& aFont, TStream& aStream)
{
    TFontNaming naming;
    naming.LoadFromStream(aStream, aFont.GlobalMetrics(), *aFont.GetDefaultVarInstance());
    FixFontNames(aFont);
}

QString FontDisplayName(const TFontContainer& aFont)
{
    return FontNameLists(aFont).DisplayName(aFont.IsVariable());
}

QString GetLayerName(const TFontContainer& aFont, const TBaseLayer& aLayer)
{
    // A master answers at once; other layers are looked up by location.
    if (aLayer.IsMaster())
        return aLayer.Name();
    QString name;
    TVarCoordinates coordinates;
    aFont.VariationAxes().SetCoordinates(coordinates, aLayer.Tuple(), true);
    TVarInstance* instance = nullptr;
    if (aFont.VarInstances().FindByCoordinates(coordinates, instance))
        name = instance->StyleName().DefaultName();
    // An instance with an empty style name counts as not found, and the search goes on to the
    // masters and then the axis values.
    if (name.isEmpty()) {
        TFontMaster* master = nullptr;
        if (aFont.FontMasters()->FindByTuple(aLayer.Tuple(), master))
            name = master->Name();
        else
            name = aFont.VariationAxes().DisplayName(aLayer.Tuple());
    }
    return name;
}

} // namespace vellumite
