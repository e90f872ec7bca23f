#pragma once
// The colour palettes of a font (CPAL): each palette a list of 32-bit alpha colours
// (0xAARRGGBB) whose position is the palette entry index, with the palette's
// foreground and background colours. Palette 0 is the default palette.
//
// The palette section of the project stream: a big-endian uint16 palette count, then
// per palette a little-endian int32 colour count, the foreground and background
// colours and the colours (little-endian uint32 each). Sections older than version 20
// hold a big-endian uint16 colour count, foreground and background as big-endian
// window-system colours and the colours as big-endian alpha colours.

#include <cstdint>
#include <memory>

#include "fontdata/font_data_types.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

// The palette entry index that stands for the text colour.
constexpr int32_t kForegroundPaletteEntry = 0xFFFF;
// The first project stream version whose palettes are in the current layout.
constexpr int32_t kCurrentPaletteSectionVersion = 20;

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

    // The first entry nearest to aColor by the squared distance of red, green and blue
    // (alpha ignored); 0 for an empty palette.
    int32_t FindClosestColor(TAlphaColor aColor) const;
    // The colour of an entry: the foreground colour for the foreground entry, opaque
    // black for an entry the palette does not have.
    TAlphaColor GetColor(int32_t aIndex) const;
    // A colour position of the palette, or the foreground entry.
    bool ValidColorIndex(int32_t aIndex) const;

    // One palette of the section in the layout of aVersion; EReadError when the
    // stream cannot hold the colours it announces (the palette is then unchanged).
    void LoadFromStream(TStream& aStream, int32_t aVersion);
    // The current layout.
    void SaveToStream(TStream& aStream) const;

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

    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
    // False without palettes, else whether palette 0 has the entry.
    bool ValidEntryIndex(int32_t aIndex) const;

    // The whole section in the layout of aVersion. The section is read completely
    // before the list changes: a damaged one raises EReadError and leaves the list
    // as it was.
    void LoadFromStream(TStream& aStream, int32_t aVersion);
    // The current layout; EWriteError before the first byte for more palettes than
    // the count can hold.
    void SaveToStream(TStream& aStream) const;
};

} // namespace vellumite
