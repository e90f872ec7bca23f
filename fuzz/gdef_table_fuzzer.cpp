// GDEF tables read into the layout model of a 600-glyph font with one weight axis:
// glyph types, mark attachment classes, mark glyph sets and the item variation store.
// Every class the reader makes must hold only glyphs of the font.
#include <cstdlib>

#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "layout/glyph_class.h"
#include "layout/glyph_class_reference_list.h"
#include "layoutio/gdef_reader.h"

using namespace vellumite;

namespace {

void CheckGdefClasses(const TGlyphClassReferenceList& aClasses, const TFontContainer& aFont)
{
    for (TGlyphClass* c : aClasses)
        for (const TGlyphContainer* g : c->Glyphs())
            if (g->GlyphIndex() < 0 || g->GlyphIndex() >= aFont.GlyphCount()) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static TFontContainer* font = [] {
        auto* f = new TFontContainer;
        for (int32_t i = 0; i < 600; ++i) f->AddGlyph();
        TVariationAxis* axis = f->VariationAxes().AddVariationAxis(-1);
        axis->InitByTag(QStringLiteral("wght"));
        axis->minValue = 100;
        axis->defaultValue = 400;
        axis->maxValue = 900;
        return f;
    }();
    TOpenTypeFeatureSet set(font);
    fuzz::Quietly([&] {
        TGDEFOpenTypeFeatureSetReader reader(&set);
        reader.Load(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    });
    CheckGdefClasses(set.AttachClasses(), *font);
    CheckGdefClasses(set.FilterClasses(), *font);
    return 0;
}
