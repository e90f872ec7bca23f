// The GSUB subtable readers of the simple substitutions, chosen by the first byte (the
// lookup type: 1 single, 2 multiple, 3 alternate, 4 ligature), reading into
// the layout model of a 600-glyph font. What was read is prepared and written again, and
// every class a rule holds must hold only glyphs of the font.
#include <cstdlib>

#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/gsub_simple_items.h"
#include "lookups/gsub_lookup_classes.h"
#include "lookups/gsub_simple_base.h"
#include "lookups/table_optimizer.h"

using namespace vellumite;

namespace {

void CheckGsubClasses(const TGlyphClassReferenceList& aClasses, const TFontContainer& aFont)
{
    for (TGlyphClass* c : aClasses) {
        if (!c) abort();
        for (const TGlyphContainer* g : c->Glyphs())
            if (g->GlyphIndex() < 0 || g->GlyphIndex() >= aFont.GlyphCount()) abort();
    }
}

void Check(const TAbstractFeatureSetLookup& aLookup, const TFontContainer& aFont)
{
    for (const auto& sub : aLookup.SubTables()) {
        auto* simple = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(sub.get());
        if (!simple) continue;
        for (const TGSUBSimpleItem* item : simple->Items()) {
            CheckGsubClasses(item->Input(), aFont);
            CheckGsubClasses(item->Output(), aFont);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static TFontContainer* font = [] {
        auto* f = new TFontContainer;
        for (int32_t i = 0; i < 600; ++i) f->AddGlyph();
        return f;
    }();
    RegisterGSUBLookupClasses();
    const fuzz::TSplitInput input(aData, aSize);
    TOpenTypeFeatureSet set(font);
    const TLookupClass lookupClass = TOpenTypeFeatureSet::GetGSUBLookupType(input.Choice % 9);
    if (!lookupClass) return 0;
    std::unique_ptr<TAbstractFeatureSetLookup> lookup = lookupClass.Create(&set);
    TAbstractFeatureSetLookupSub* sub = lookup->AddSubTable();
    TOpenTypeFeatureFontStream stream;
    stream.WriteBuffer(input.Data, static_cast<int64_t>(input.Size));
    stream.SetPosition(0);
    bool read = false;
    fuzz::Quietly([&] {
        sub->LoadFromFontStream(stream);
        read = true;
    });
    if (stream.Position() > stream.Size()) abort();
    if (!read) return 0;
    Check(*lookup, *font);
    fuzz::Quietly([&] {
        lookup->PrepareForFontSave();
        lookup->SplitSubTables();
        TOpenTypeFeatureFontStream out;
        TTableOptimizer optimizer(&out, 0);
        for (const auto& s : lookup->SubTables()) s->SaveToFontStream(out, &optimizer);
        optimizer.ProcessAll(out);
    });
    Check(*lookup, *font);
    return 0;
}
