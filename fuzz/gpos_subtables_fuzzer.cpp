// GPOS lookup subtables read into the layout model of a 300-glyph font with one weight
// axis, then prepared and written again. The first input byte picks the lookup type
// (its LookupType number); the rest is the subtable, its format word first.
#include <memory>

#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "lookups/gpos_cursive_lookup.h"
#include "lookups/gpos_mark_ligature_lookup.h"
#include "lookups/gpos_mark_lookups.h"
#include "lookups/gpos_single_lookup.h"
#include "lookups/table_optimizer.h"

using namespace vellumite;

namespace {

std::unique_ptr<TAbstractFeatureSetLookup> LookupOfType(uint8_t aType, TOpenTypeFeatureSet* aSet)
{
    switch (aType) {
    case 1: return std::make_unique<TGPOSSingleLookup>(aSet);
    case 3: return std::make_unique<TGPOSCursiveLookup>(aSet);
    case 4: return std::make_unique<TGPOSMarkToXXXLookup>(aSet);
    case 5: return std::make_unique<TGPOSMarkToLigatureLookup>(aSet);
    case 6: return std::make_unique<TGPOSMarkToMarkLookup>(aSet);
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::TSplitInput input(aData, aSize);
    TFontContainer font;
    for (int32_t i = 0; i < 300; ++i) font.AddGlyph();
    TVariationAxis* axis = font.VariationAxes().AddVariationAxis(-1);
    axis->InitByTag(QStringLiteral("wght"));
    axis->minValue = 100;
    axis->defaultValue = 400;
    axis->maxValue = 900;
    TOpenTypeFeatureSet& set = FeatureSetOf(font);
    std::unique_ptr<TAbstractFeatureSetLookup> lookup = LookupOfType(input.Choice % 8, &set);
    if (!lookup) return 0;
    TAbstractFeatureSetLookupSub* sub = lookup->AddSubTable();
    TOpenTypeFeatureFontStream stream;
    stream.Write(input.Data, static_cast<int64_t>(input.Size));
    stream.SetPosition(0);
    bool read = false;
    fuzz::Quietly([&] {
        sub->LoadFromFontStream(stream);
        read = true;
    });
    if (!read) return 0;
    fuzz::Quietly([&] {
        lookup->PrepareForFontSave();
        lookup->RemoveEmptySubTables();
        lookup->SplitSubTables();
        TOpenTypeFeatureFontStream out;
        TTableOptimizer optimizer(&out, 0);
        for (const auto& s : lookup->SubTables()) s->SaveToFontStream(out, &optimizer);
        optimizer.ProcessAll(out);
    });
    return 0;
}
