/*
 * Keeps an ordered stack of glyph references, each paired with a palette entry, and reports edits
 * to it. An edit changes the stack first and calls DoChange last, so an OnChange listener sees the
 * finished list. Selection changes take a separate path: the selection's notification marks
 * fStates and then reaches OnSelectionChange. Measuring and drawing only read the stack, taking
 * shapes from the glyphs and colours from a palette passed in by the caller.
 */
#include "font/color_glyphs.h"

#include <algorithm>

#include "font/font_figures.h"
#include "font/glyph_container.h"
#include "platform/format.h"

namespace vellumite {

TColorGlyphs::TColorGlyphs()
{
    // The state is set before the event fires, so a handler that reads States() already finds
    // lsSelectionChanged.
    fSelection.OnNotify = [this](const TElementSelectionItem&, TSelectionNotification) {
        fStates.Include(lsSelectionChanged);
        if (OnSelectionChange) OnSelectionChange(this);
    };
}

// fStates is declared after fSelection and so is destroyed before it; without the callback,
// nothing the selection does while being destroyed can reach this object.
TColorGlyphs::~TColorGlyphs() { fSelection.OnNotify = nullptr; }

void TColorGlyphs::CheckIndex(int32_t aIndex, int32_t aCount) const
{
    if (aIndex < 0 || aIndex >= aCount)
        throw EArgumentOutOfRangeException(Format(QStringLiteral("Argument out of range (%d)"), {aIndex}));
}

TColorGlyph* TColorGlyphs::Items(int32_t aIndex) const
{
    CheckIndex(aIndex, Count());
    return fColorGlyphs[static_cast<size_t>(aIndex)].get();
}

void TColorGlyphs::Add(TGlyphContainer* aGlyph, int32_t aPaletteEntryIndex)
{
    fColorGlyphs.push_back(std::make_unique<TColorGlyph>(aGlyph, aPaletteEntryIndex));
    DoChange();
}

void TColorGlyphs::Insert(int32_t aIndex, TGlyphContainer* aGlyph, int32_t aPaletteEntryIndex)
{
    // One more than Count() is allowed, so aIndex == Count() appends.
    CheckIndex(aIndex, Count() + 1);
    fColorGlyphs.insert(fColorGlyphs.begin() + aIndex, std::make_unique<TColorGlyph>(aGlyph, aPaletteEntryIndex));
    DoChange();
}

void TColorGlyphs::Delete(int32_t aIndex)
{
    CheckIndex(aIndex, Count());
    fColorGlyphs.erase(fColorGlyphs.begin() + aIndex);
    DoChange();
}

void TColorGlyphs::Clear()
{
    fColorGlyphs.clear();
    DoChange();
}

void TColorGlyphs::ChangeGlyphOrder(int32_t aFrom, int32_t aTo)
{
    CheckIndex(aFrom, Count());
    CheckIndex(aTo, Count());
    std::unique_ptr<TColorGlyph> item = std::move(fColorGlyphs[static_cast<size_t>(aFrom)]);
    fColorGlyphs.erase(fColorGlyphs.begin() + aFrom);
    // aTo is the layer's final position, counted after the removal: moving 0 to 2 in A B C D
    // leaves B C D, then B C A D. The last valid aTo equals the shortened size and inserts at the
    // end.
    fColorGlyphs.insert(fColorGlyphs.begin() + aTo, std::move(item));
    DoChange();
}

void TColorGlyphs::SetPaletteEntryIndex(int32_t aMemberIndex, int32_t aPaletteEntryIndex)
{
    // A bad member index throws here, before any change is reported. The entry itself is not
    // checked; one the palette lacks is drawn in GetColor's fallback colour.
    Items(aMemberIndex)->fPaletteEntryIndex = aPaletteEntryIndex;
    DoChange();
}

void TColorGlyphs::Assign(const TColorGlyphs& aSrc)
{
    Clear();
    // Each Add reports its own change, so copying three layers fires OnChange four times, counting
    // the one from Clear.
    for (const auto& c : aSrc.fColorGlyphs) Add(c->fGlyph, c->fPaletteEntryIndex);
}

bool TColorGlyphs::Contains(const TGlyphContainer* aGlyph) const
{
    for (const auto& c : fColorGlyphs)
        if (c->fGlyph == aGlyph) return true;
    return false;
}

bool TColorGlyphs::HasMemberChanges() const
{
    for (const auto& c : fColorGlyphs)
        if (c->fGlyph && c->fGlyph->States().Contains(gsOutlineChanged)) return true;
    return false;
}

TDoubleRect TColorGlyphs::GetBoundingBox(TBaseLayer* aLayer) const
{
    TDoubleRect result;
    bool any = false;
    for (const auto& c : fColorGlyphs) {
        if (!c->fGlyph) continue;
        const TDoubleRect box = c->fGlyph->BoundingBoxInk(aLayer);
        // An all-zero box would pull the union to the origin: ink from 100 to 300 would be
        // measured as 0 to 300.
        if (box.Left == 0 && box.Top == 0 && box.Right == 0 && box.Bottom == 0) continue;  // no ink
        UniteBox(result, any, box);
    }
    return result;
}

void TColorGlyphs::DrawOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOutlineDrawOptions,
                                const TOutlinePositionScaleTransformData& aOutlinePositionScaleTransformData,
                                const TFontPalette& aFontPalette) const
{
    DrawColorLayers(
        aCanvas, Count(), [this](int32_t i) -> TCustomGlyphContainer* { return fColorGlyphs[static_cast<size_t>(i)]->fGlyph; },
        [&](int32_t i) { return aFontPalette.GetColor(fColorGlyphs[static_cast<size_t>(i)]->fPaletteEntryIndex); },
        aOutlineDrawOptions, aOutlinePositionScaleTransformData);
}

void TColorGlyphs::DoChange()
{
    if (OnChange) OnChange(this);
}

} // namespace vellumite
