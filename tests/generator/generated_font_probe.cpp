/*
 * Builds a font document and answers questions about it by code point, for tests that check what
 * was put into it. The outline queries share one path, from code point to glyph to default layer
 * to outline, and a gap anywhere on it becomes a plain zero or false.
 */
#include "generated_font_probe.h"

#include "font/font_container.h"
#include "glyph/glyph_layer.h"
#include "glyph/layer_outline.h"
#include "glyph/layer_stack.h"
#include "glyph/outline_elements.h"

namespace vellumite::testing {

namespace {

// Returns null when the glyph, its default layer or the outline is absent, so callers test one
// pointer.
TOutlineBase* OutlineOf(TFontContainer& aFont, int32_t aCodepoint)
{
    TGlyphContainer* glyph = nullptr;
    if (!aFont.GlyphByCodepoint(aCodepoint, glyph) || !glyph) return nullptr;
    TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
    return layer ? layer->Outline() : nullptr;
}

} // namespace

TGeneratedFontProbe::TGeneratedFontProbe(bool aIsSymbol) : fFont(std::make_unique<TFontContainer>())
{
    fFont->Init(aIsSymbol, 0);
}

TGeneratedFontProbe::~TGeneratedFontProbe() = default;

int32_t TGeneratedFontProbe::GlyphCount() const { return fFont->Count(); }

bool TGeneratedFontProbe::IsUpdating() const { return fFont->IsUpdating(); }

bool TGeneratedFontProbe::Maps(int32_t aCodepoint) const
{
    TGlyphContainer* glyph = nullptr;
    return fFont->GlyphByCodepoint(aCodepoint, glyph) && glyph;
}

int32_t TGeneratedFontProbe::ContourCount(int32_t aCodepoint) const
{
    TOutlineBase* outline = OutlineOf(*fFont, aCodepoint);
    return outline ? outline->Elements().Count() : 0;
}

bool TGeneratedFontProbe::Bounds(int32_t aCodepoint, TDoubleRect& aBox) const
{
    TOutlineBase* outline = OutlineOf(*fFont, aCodepoint);
    if (!outline) return false;
    // Written only on success; otherwise the caller's rectangle keeps its old value.
    aBox = outline->BoundingBox();
    return true;
}

} // namespace vellumite::testing
