// The design-space undo records of a font document: the axis record (masters'
// locations, instances' coordinates, STAT values of the axis going) and the master
// record (every glyph's layers of the masters going), read into a small two-axis font
// with three masters, two glyphs and two instances; what was read is written again
// and read back. And a variable font definition of a project read and cut out of the
// same font.
#include "font/font_container.h"
#include "foundation/update_scope.h"
#include "fuzz_input.h"

using namespace vellumite;

namespace {

TVariationAxis* AddAxis(TFontContainer& aFont, const char* aTag, double aMin, double aDef, double aMax)
{
    TVariationAxis* axis = aFont.AddVariationAxis(-1, false);
    axis->InitByTag(QString::fromLatin1(aTag));
    axis->minValue = aMin;
    axis->defaultValue = aDef;
    axis->maxValue = aMax;
    return axis;
}

TVarCoordinates Location(float aWeight, float aWidth)
{
    TVarCoordinates c;
    c.Add(aWeight);
    c.Add(aWidth);
    return c;
}

void BuildFont(TFontContainer& aFont)
{
    aFont.Init(false, 0);
    TVariationAxis* weight = AddAxis(aFont, "wght", 100, 400, 900);
    TVariationAxis* width = AddAxis(aFont, "wdth", 75, 100, 100);
    aFont.VarInstances()[0]->Coordinates().Assign(Location(400, 100));
    aFont.FontMasters()->DefaultMaster()->SetCoordinates(Location(400, 100));
    aFont.FontMasters()->AddMaster()->SetCoordinates(Location(900, 100));
    aFont.FontMasters()->AddMaster()->SetCoordinates(Location(400, 75));
    aFont.AddVarInstance()->Coordinates().Assign(Location(700, 87.5f));
    aFont.AddAxisValue(weight, 700, QStringLiteral("Bold"), false);
    aFont.AddAxisValueCombi(weight, 900, width, 75, QStringLiteral("Black Condensed"), false);
    const TUpdateScope update(aFont, false);
    for (TGlyphContainer* g : aFont)
        for (const auto& m : *aFont.FontMasters()) g->Layers().ForceMaster(m.get(), false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    TPointerStream in(input.Data, static_cast<int64_t>(input.Size));
    TFontContainer font;
    BuildFont(font);
    const TUpdateScope update(font, false);
    fuzz::Quietly([&] {
        if (input.Choice & 2) {
            TVFVariableFont definition;
            definition.LoadFromStream(in);
            font.SubSet(definition);
            font.ProcessFontMasters();
        } else if (input.Choice & 1) {
            font.LoadFromUndoStreamMasters(in);
            font.FontMasters()->Items(2)->MarkForDeletion();
            TMemoryStream again;
            font.SaveToUndoStreamMasters(again);
            again.SetPosition(0);
            font.LoadFromUndoStreamMasters(again);
        } else {
            font.LoadFromUndoStreamAxis(in);
            font.VariationAxes()[1]->MarkForDeletion();
            TMemoryStream again;
            font.SaveToUndoStreamAxis(again);
            again.SetPosition(0);
            font.LoadFromUndoStreamAxis(again);
            font.AxesChanged();
        }
    });
    return 0;
}
