// The FeatureParams tables inside GSUB and GPOS bytes: found, read into the model, named
// again for export and written back in place. The table written back has the size of
// the one read and holds its parameter tables at the same places.
#include <cstddef>
#include <cstdint>

#include "font/font_container.h"
#include "fontdata/table_name.h"
#include "fuzz_input.h"
#include "layout/feature_params.h"
#include "layout/feature_params_tables.h"
#include "layout/feature_set.h"
#include "layout/features.h"

using namespace vellumite;

namespace {

bool SamePlaces(const std::vector<TFeatureParamsPlace>& a, const std::vector<TFeatureParamsPlace>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameTag(a[i].Tag, b[i].Tag) || a[i].Offset != b[i].Offset || a[i].Length != b[i].Length) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QByteArray table(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    fuzz::Quietly([&] {
        TFontContainer font;
        TOpenTypeFeatureSet& set = FeatureSetOf(font);
        ReadFeatureParams(table, set.FeatureParams());
        // Every text the tables name, once per name ID.
        for (int32_t id = 256; id < 300; ++id) set.FeatureParams().ProcessNaming(0x409, id, QStringLiteral("n%1").arg(id));

        TCarriedFeatureParams carried(set, table);
        TOpenTypeFeatureList features(&set, false);
        for (const auto& feature : carried.Features()) features.AddReference(feature.get());
        TTableName name;
        name.AddPlatform(3, 1);
        set.FeatureParams().AddToName(*name.NameList, features);
        const QByteArray back = carried.WriteBack();
        if (back.size() != table.size()) __builtin_trap();
        if (!SamePlaces(FindFeatureParams(table), FindFeatureParams(back))) __builtin_trap();
    });
    return 0;
}
