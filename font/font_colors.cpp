// The font document's colour operations: the palette and entry the user works with,
// the default palette, palettes and colours inserted and deleted with the layer
// entries kept on their colours, usage queries, SVG documents of the colour layers
// and the palette and colour sections of the project stream.
#include "font/font_container.h"

#include "font/color_glyphs.h"
#include "foundation/update_scope.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace vellumite {

namespace {

// ResetColorSelection and GetBestColorIndex look for the entry nearest to this colour. In the
// default palette that is entry 14, 0xFF0040FF: its squared distance is 64 * 64 = 4096, against
// 136 * 136 = 18496 for entry 15.
constexpr TAlphaColor kOpaqueBlue = 0xFF0000FF;

constexpr TAlphaColor kDefaultPaletteColors[] = {
    0xFF000000, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFF0000, 0xFFFF7B00, 0xFFFFD438,
    0xFFFFF000, 0xFF08FF00, 0xFF99FF00, 0xFFB2F23D, 0xFF00FFF0, 0xFF00DDFF, 0xFFA7F5F0,
    0xFF0040FF, 0xFF0088FF, 0xFFBB00FF, 0xFFFF0088, 0xFFFF67B2,
};

[[noreturn]] void RaiseOutOfRange(int32_t aIndex)
{
    throw EArgumentOutOfRangeException(Format(QStringLiteral("Argument out of range (%d)"), {aIndex}));
}

} // namespace

// A getter that repairs: an index left behind by a deleted palette is written back as 0, even on a
// const font. Without palettes the result is 0 too, so 0 does not prove that a palette exists.
int32_t TFontContainer::ColorPaletteIndex() const
{
    if (!fPalettes->ValidIndex(fColorPaletteIndex)) fColorPaletteIndex = 0;
    return fColorPaletteIndex;
}

// Compares with the repaired index, not the raw field. The value is stored without a range check;
// one outside the list falls back to 0 at the next read.
void TFontContainer::SetColorPaletteIndex(int32_t aValue)
{
    if (aValue == ColorPaletteIndex()) return;
    const TUpdateScope update(*this, true);
    fColorPaletteIndex = aValue;
    FontSettingsChanged();
}

int32_t TFontContainer::ColorPaletteEntryIndex() const
{
    if (!fPalettes->ValidEntryIndex(fColorPaletteEntryIndex)) fColorPaletteEntryIndex = 0;
    return fColorPaletteEntryIndex;
}

// Unlike the palette index, the entry is set without an update bracket or a change notice.
void TFontContainer::SetColorPaletteEntryIndex(int32_t aValue)
{
    if (aValue != ColorPaletteEntryIndex()) fColorPaletteEntryIndex = aValue;
}

// Palette 0 speaks for the others, which works as long as the palettes have equal lengths;
// InsertPaletteColor and DeletePaletteColor change them all together.
int32_t TFontContainer::PaletteColorsCount() const { return fPalettes->Count() > 0 ? fPalettes->Items(0)->Count() : 0; }

void TFontContainer::AddDefaultPalette()
{
    TFontPalette* palette = fPalettes->AddPalette();
    for (TAlphaColor c : kDefaultPaletteColors) palette->AddColor(c);
}

void TFontContainer::InitPalette()
{
    if (fPalettes->Count() == 0) AddDefaultPalette();
    ResetColorSelection();
}

// Writes the fields directly, so no notice goes out. With the default palette the selected entry
// becomes 14.
void TFontContainer::ResetColorSelection()
{
    fColorPaletteIndex = 0;
    fColorPaletteEntryIndex = fPalettes->Count() > 0 ? fPalettes->Items(0)->FindClosestColor(kOpaqueBlue) : 0;
}

// The new palette is empty and owned by the list; the caller has to fill it to the length of the
// others. Until then InsertPaletteColor accepts index 0 only and DeletePaletteColor accepts none,
// as both check every palette.
TFontPalette* TFontContainer::InsertPalette(int32_t aIndex)
{
    fPalettes->Insert(aIndex, std::make_unique<TFontPalette>());
    return fPalettes->Items(aIndex);
}

// Layers store an entry, not a palette, so they need no change here. A selected palette index that
// no longer fits is repaired by ColorPaletteIndex().
void TFontContainer::DeletePalette(int32_t aIndex)
{
    if (fPalettes->Count() == 0) return;
    fPalettes->Delete(aIndex);
}

void TFontContainer::InsertPaletteColor(int32_t aIndex, TAlphaColor aColor)
{
    if (fPalettes->Count() == 0) return;
    // All palettes are checked before the first one changes, so a refused index leaves them
    // equally long. An index equal to the count is allowed and appends.
    for (const auto& palette : *fPalettes)
        if (aIndex < 0 || aIndex > palette->Count()) RaiseOutOfRange(aIndex);
    for (const auto& palette : *fPalettes) palette->Insert(aIndex, std::make_unique<TFontColor>(aColor));
    // The layers keep their colours: the entries are moved without telling the glyphs.
    ForEachGlyph([&](TGlyphContainer& g) {
        for (int32_t i = 0; i < g.ColorGlyphCount(); ++i) {
            TColorGlyph* layer = g.ColorGlyphs().Items(i);
            // Inserting at 5 turns entry 5 into 6 and leaves 4 alone. The foreground entry 0xFFFF
            // is no position and must not be counted up.
            if (layer->fPaletteEntryIndex != kForegroundPaletteEntry && layer->fPaletteEntryIndex >= aIndex)
                ++layer->fPaletteEntryIndex;
        }
    });
}

void TFontContainer::DeletePaletteColor(int32_t aIndex)
{
    if (fPalettes->Count() == 0) return;
    for (const auto& palette : *fPalettes)
        if (aIndex < 0 || aIndex >= palette->Count()) RaiseOutOfRange(aIndex);
    // A layer on the deleted colour takes the text colour rather than the next one.
    ForEachGlyph([&](TGlyphContainer& g) {
        for (int32_t i = 0; i < g.ColorGlyphCount(); ++i) {
            TColorGlyph* layer = g.ColorGlyphs().Items(i);
            // Without this skip 0xFFFF, being greater than aIndex, would be counted down to 0xFFFE
            // and lose its meaning.
            if (layer->fPaletteEntryIndex == kForegroundPaletteEntry) continue;
            // Deleting 5 sends a layer on 5 to 0xFFFF, moves 6 to 5 and keeps 4.
            if (layer->fPaletteEntryIndex == aIndex)
                layer->fPaletteEntryIndex = kForegroundPaletteEntry;
            else if (layer->fPaletteEntryIndex > aIndex)
                --layer->fPaletteEntryIndex;
        }
    });
    for (const auto& palette : *fPalettes) palette->Delete(aIndex);
}

void TFontContainer::AddColorLayer(int32_t aBaseGlyphIndex, int32_t aGlyphIndex, int32_t aPaletteIndex)
{
    TGlyphContainer* base = Items(aBaseGlyphIndex);
    TGlyphContainer* layer = Items(aGlyphIndex);
    base->ColorGlyphs().Add(layer, aPaletteIndex);
}

// Adds to aGlyphList without clearing it, and the result only tells whether the list has content,
// so the caller must pass an empty list.
bool TFontContainer::ColorInUse(int32_t aColorIndex, TGlyphListEx& aGlyphList) const
{
    ForEachGlyph([&](TGlyphContainer& g) {
        if (g.UsesColor(aColorIndex)) aGlyphList.AddReference(&g);
    });
    return !aGlyphList.IsEmpty();
}

// Reuses the entry of the first layer found that draws this glyph, in whatever base glyph it lies.
// A glyph that is no layer yet gets the entry nearest to blue, or the text colour when there are
// no palettes.
int32_t TFontContainer::GetBestColorIndex(int32_t aGlyphIndex) const
{
    const TGlyphContainer* glyph = Items(aGlyphIndex);
    for (const TGlyphContainer* g : *this)
        for (int32_t i = 0; i < g->ColorGlyphCount(); ++i) {
            const TColorGlyph* layer = g->ColorGlyphs().Items(i);
            if (layer->Glyph() == glyph) return layer->PaletteEntryIndex();
        }
    if (fPalettes->Count() == 0) return kForegroundPaletteEntry;
    return fPalettes->Items(0)->FindClosestColor(kOpaqueBlue);
}

void TFontContainer::ClearColorGlyphs()
{
    ForEachGlyph([](TGlyphContainer& g) { g.ClearColorGlyphs(); });
}

void TFontContainer::RemoveDeletedGlyphsFromColor()
{
    ForEachGlyph([](TGlyphContainer& g) { g.RemoveDeletedGlyphsFromColor(); });
}

void TFontContainer::ConvertCOLRtoSVG(bool aIncludeCPAL, bool aSingleLine)
{
    // Whole units: 2048 per em gives 64, 1000 gives 31.
    const int32_t strokeWidth = UnitsPerEm() / 32;
    const int32_t palette = ColorPaletteIndex();
    ForEachGlyph([&](TGlyphContainer& g) {
        // A glyph that already has an SVG document keeps it.
        if (g.ColorSVGDocumentSize() == 0) g.ConvertCOLRtoSVG(aIncludeCPAL, aSingleLine, strokeWidth, palette);
    });
}

void TFontContainer::SavePalettesToStream(TStream& aStream) const { fPalettes->SaveToStream(aStream); }

void TFontContainer::LoadPalettesFromStream(TStream& aStream, int32_t aVersion)
{
    // Maps this section's own version to the one the palette list expects: 1 becomes 19, the old
    // layout, and 2 becomes 20, the current one. If loading raises, the selection below is not
    // reset either.
    fPalettes->LoadFromStream(aStream, aVersion > 1 ? kCurrentPaletteSectionVersion : kCurrentPaletteSectionVersion - 1);
    ResetColorSelection();
}

// No glyph count is written here. LoadGlyphColorFromStream takes it as an argument and reads glyph
// after glyph, so the count and the glyph order must match those at saving.
void TFontContainer::SaveGlyphColorToStream(TStream& aStream) const
{
    ForEachGlyph([&](TGlyphContainer& g) { g.SaveColorDataToStream(aStream); });
}

void TFontContainer::LoadGlyphColorFromStream(TStream& aStream, int32_t aGlyphCount)
{
    // A count the font cannot hold is refused before any glyph changes.
    if (aGlyphCount > Count()) RaiseOutOfRange(aGlyphCount);
    // Glyphs from aGlyphCount on keep the colour data they have.
    for (int32_t i = 0; i < aGlyphCount; ++i) Items(i)->LoadColorDataFromStream(aStream);
}

void TFontContainer::SaveGlyphColorSVGToStream(TStream& aStream) const
{
    ForEachGlyph([&](TGlyphContainer& g) { g.ColorSVGDocumentToStreamEx(aStream); });
}

void TFontContainer::LoadGlyphColorSVGFromStream(TStream& aStream, int32_t aGlyphCount)
{
    if (aGlyphCount > Count()) RaiseOutOfRange(aGlyphCount);
    for (int32_t i = 0; i < aGlyphCount; ++i) Items(i)->ColorSVGDocumentFromStreamEx(aStream);
}

} // namespace vellumite
