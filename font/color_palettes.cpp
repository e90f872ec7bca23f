#include "font/color_palettes.h"

namespace vellumite {

void TFontPalette::Assign(const TFontPalette& aSource)
{
    if (&aSource == this) return;
    Clear();
    for (int32_t i = 0; i < aSource.Count(); ++i) AddColor(aSource[i]->Color());
    fForegroundColor = aSource.fForegroundColor;
    fBackgroundColor = aSource.fBackgroundColor;
}

void TPalettesList::Assign(const TPalettesList& aSource)
{
    if (&aSource == this) return;
    Clear();
    for (int32_t i = 0; i < aSource.Count(); ++i) AddPalette()->Assign(*aSource[i]);
}

} // namespace vellumite
