// GPOS lookup subtables read into the layout model of a 300-glyph font with one weight
// axis, then prepared, split and written again. The first input byte picks the lookup
// type (its LookupType number in the low bits); with bit 0x80 set, a 16-bit length and
// that many bytes of an item variation store follow, which the VariationIndex tables of
// the subtable then point into. The rest is the subtable, its format word first.
#include <algorithm>
#include <memory>

#include "designspace/font_masters.h"
#include "fontdata/byte_cursor.h"
#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "lookups/gpos_cursive_lookup.h"
#include "lookups/gpos_mark_ligature_lookup.h"
#include "lookups/gpos_mark_lookups.h"
#include "lookups/gpos_pair_lookup.h"
#include "lookups/gpos_single_lookup.h"
#include "lookups/table_optimizer.h"
#include "variations/item_variation_store.h"

using namespace vellumite;

namespace {

std::unique_ptr<TAbstractFeatureSetLookup> LookupOfType(uint8_t aType, TOpenTypeFeatureSet* aSet)
{
    switch (aType) {
    case 1: return std::make_unique<TGPOSSingleLookup>(aSet);
    case 2: return std::make_unique<TGPOSPairLookup>(aSet);
    case 3: return std::make_unique<TGPOSCursiveLookup>(aSet);
    case 4: return std::make_unique<TGPOSMarkToXXXLookup>(aSet);
    case 5: return std::make_unique<TGPOSMarkToLigatureLookup>(aSet);
    case 6: return std::make_unique<TGPOSMarkToMarkLookup>(aSet);
    default: return nullptr;
    }
}

// The font's item variation store from bytes (emptied by bytes it cannot read).
void LoadStore(TFontContainer& aFont, const uint8_t* aData, size_t aSize)
{
    static const uint8_t kEmpty[2] = {0, 0};
    TByteCursor empty(kEmpty, kEmpty + 2);
    aFont.ItemVariationStore().Load(empty, 1);
    if (aSize == 0) return;
    TByteCursor store(aData, aData + aSize);
    fuzz::Quietly([&] { aFont.ItemVariationStore().Load(store, 1); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static TFontContainer* font = [] {
        auto* f = new TFontContainer;
        for (int32_t i = 0; i < 300; ++i) f->AddGlyph();
        TVariationAxis* axis = f->VariationAxes().AddVariationAxis(-1);
        axis->InitByTag(QStringLiteral("wght"));
        axis->minValue = 100;
        axis->defaultValue = 400;
        axis->maxValue = 900;
        f->FontMasters()->AddDefault();
        return f;
    }();
    fuzz::TSplitInput input(aData, aSize);
    const uint8_t* data = input.Data;
    size_t size = input.Size;
    size_t storeSize = 0;
    if (input.Choice & 0x80) {
        if (size < 2) return 0;
        storeSize = std::min<size_t>(size - 2, (size_t(data[0]) << 8) | data[1]);
        data += 2;
        size -= 2;
    }
    LoadStore(*font, data, storeSize);
    data += storeSize;
    size -= storeSize;
    {
        TOpenTypeFeatureSet set(font);
        std::unique_ptr<TAbstractFeatureSetLookup> lookup = LookupOfType(input.Choice & 0x7F, &set);
        if (lookup) {
            TAbstractFeatureSetLookupSub* sub = lookup->AddSubTable();
            TOpenTypeFeatureFontStream stream;
            stream.Write(data, static_cast<int64_t>(size));
            stream.SetPosition(0);
            bool read = false;
            fuzz::Quietly([&] {
                sub->LoadFromFontStream(stream);
                read = true;
            });
            if (read)
                fuzz::Quietly([&] {
                    lookup->PrepareForFontSave();
                    lookup->RemoveEmptySubTables();
                    lookup->SplitSubTables();
                    TOpenTypeFeatureFontStream out;
                    TTableOptimizer optimizer(&out, 0);
                    for (const auto& s : lookup->SubTables()) s->SaveToFontStream(out, &optimizer);
                    optimizer.ProcessAll(out);
                });
        }
    }
    // The masters the variations made go with the run.
    font->FontMasters()->DeleteNonDefault();
    return 0;
}
