// Feature variations in project and undo data, read into the layout model of a small
// font with two axes and three features; what was read is written again, read back and
// must write the same bytes, and it can be split, cut to a sub-space and cleaned.
#include <cstdint>

#include "designspace/variation_axes.h"
#include "font/font_container.h"
#include "fuzz_input.h"
#include "layout/feature_set.h"
#include "layout/feature_variation_split.h"
#include "layout/feature_variations.h"
#include "layout/features.h"

using namespace vellumite;

namespace {

void AddFontAxis(TFontContainer& aFont, const char* aTag, double aMin, double aDef, double aMax)
{
    TVariationAxis* a = aFont.VariationAxes().AddVariationAxis(-1);
    a->InitByTag(QString::fromLatin1(aTag));
    a->minValue = aMin;
    a->defaultValue = aDef;
    a->maxValue = aMax;
}

QByteArray Written(const TOpenTypeFeatureVariationList& aList)
{
    TMemoryStream s;
    aList.FeatureSet()->Features().UpdateIds();
    aList.SaveToProjectStream(s);
    return s.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    fuzz::Quietly([&] {
        TFontContainer font;
        AddFontAxis(font, "wght", 100, 400, 900);
        AddFontAxis(font, "wdth", 50, 100, 200);
        TOpenTypeFeatureSet set(&font);
        set.AddFeature(TTag("rlig"));
        set.AddFeature(TTag("rlig"));
        set.AddFeature(TTag("calt"));
        TOpenTypeFeatureVariationList list(&set);
        if (input.Choice % 2 == 0) {
            list.LoadFromProjectStream(in);
        } else {
            // Two records, then the undo record of an axis deletion read into them.
            for (int i = 0; i < 2; ++i) {
                TOpenTypeFeatureVariation* v = list.AddVariation();
                v->Conditions().AddConditionUser(font.VariationAxes().Items(i), 100, 900);
                v->Substitutions().AddSubstitution(set.Features().Items(0), set.Features().Items(1 + i));
            }
            list.LoadFromUndoStreamAxis(in);
        }
        const QByteArray first = Written(list);
        TMemoryStream again(first);
        TOpenTypeFeatureVariationList back(&set);
        back.LoadFromProjectStream(again);
        if (Written(back) != first)
            __builtin_trap();
        TOpenTypeFeatureVariationList copy(&set);
        copy.Assign(list);
        SplitOverlappingVariations(copy);
        copy.SubSet(TVarCoordinates{300, 80}, TVarCoordinates{700, 150});
        copy.PrepareForFontSave();
        copy.CleanUp();
        Written(copy);
    });
    return 0;
}
