#pragma once
// The colour palettes of a font (CPAL): each palette a list of 32-bit alpha colours
// (0xAARRGGBB) whose position is the palette entry index, with the palette's
// foreground and background colours. Palette 0 is the default palette.

#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "platform/genericlist.h"

namespace vellumite {

class TFontColor {
public:
    explicit TFontColor(TAlphaColor aColor = 0) : fColor(aColor) {}
    virtual ~TFontColor() = default;
    TAlphaColor Color() const { return fColor; }
    void SetColor(TAlphaColor aColor) { fColor = aColor; }

private:
    TAlphaColor fColor;
};

class TFontPalette : public TObjectList<TFontColor> {
public:
    TFontColor* AddColor(TAlphaColor aColor) { return Items(Add(std::make_unique<TFontColor>(aColor))); }
    // The colours and both special colours of aSource.
    void Assign(const TFontPalette& aSource);

    TAlphaColor ForegroundColor() const { return fForegroundColor; }
    void SetForegroundColor(TAlphaColor v) { fForegroundColor = v; }
    TAlphaColor BackgroundColor() const { return fBackgroundColor; }
    void SetBackgroundColor(TAlphaColor v) { fBackgroundColor = v; }

private:
    TAlphaColor fForegroundColor = 0xFF000000;
    TAlphaColor fBackgroundColor = 0xFFFFFFFF;
};

class TPalettesList : public TObjectList<TFontPalette> {
public:
    TFontPalette* AddPalette() { return Items(Add(std::make_unique<TFontPalette>())); }
    // Clears, then appends a copy of every source palette.
    void Assign(const TPalettesList& aSource);
};

} // namespace vellumite
