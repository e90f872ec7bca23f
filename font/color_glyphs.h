#pragma once
// The colour layers of one glyph (COLR): a stack of other glyphs of the same font,
// bottom layer first, each filled with one palette entry, with the selection of
// layers the editor works on. Layers refer to their glyphs without owning them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "font/color_palettes.h"
#include "foundation/exceptions.h"
#include "geometry/selection_lists.h"
#include "glyph/glyph_layer.h"

namespace vellumite {

class TGlyphContainer;

class TColorGlyph {
public:
    TColorGlyph(TGlyphContainer* aGlyph, int32_t aPaletteEntryIndex)
        : fGlyph(aGlyph), fPaletteEntryIndex(aPaletteEntryIndex) {}
    TGlyphContainer* Glyph() const { return fGlyph; }
    int32_t PaletteEntryIndex() const { return fPaletteEntryIndex; }

    TGlyphContainer* fGlyph;  // not owned
    int32_t fPaletteEntryIndex;
};

class TColorGlyphs : public TObjectEx {
public:
    TColorGlyphs();
    ~TColorGlyphs() override;
    TColorGlyphs(const TColorGlyphs&) = delete;
    TColorGlyphs& operator=(const TColorGlyphs&) = delete;

    // Fired after every change of the layer list, and after every change of the
    // selection.
    std::function<void(TObjectEx*)> OnChange;
    std::function<void(TObjectEx*)> OnSelectionChange;

    int32_t Count() const { return static_cast<int32_t>(fColorGlyphs.size()); }
    // Raises EArgumentOutOfRangeException for a bad position.
    TColorGlyph* Items(int32_t aIndex) const;
    TColorGlyph* GetItem(int32_t aIndex) const { return Items(aIndex); }
    bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }

    void Add(TGlyphContainer* aGlyph, int32_t aPaletteEntryIndex);
    void Insert(int32_t aIndex, TGlyphContainer* aGlyph, int32_t aPaletteEntryIndex);
    void Delete(int32_t aIndex);
    void Clear();
    void ChangeGlyphOrder(int32_t aFrom, int32_t aTo);
    // Reports a change also when the value stays.
    void SetPaletteEntryIndex(int32_t aMemberIndex, int32_t aPaletteEntryIndex);
    // The same glyph references and entries as aSrc.
    void Assign(const TColorGlyphs& aSrc);

    // Whether some layer uses aGlyph.
    bool Contains(const TGlyphContainer* aGlyph) const;
    // Whether some layer glyph's outline changed in the open update bracket.
    bool HasMemberChanges() const;

    // The union of the ink boxes of the layer glyphs at aLayer; layers without ink
    // add nothing, and (0, 0, 0, 0) when no layer has ink.
    TDoubleRect GetBoundingBox(TBaseLayer* aLayer) const;
    // Draws the layers bottom first at the placement's location, each filled (when
    // the options fill) with its entry of aFontPalette; background and metric lines
    // once, under the first layer (alone when there are no layers).
    void DrawOnBitmap(TDrawingCanvas& aCanvas, const TOutlineDrawOptions& aOutlineDrawOptions,
                      const TOutlinePositionScaleTransformData& aOutlinePositionScaleTransformData,
                      const TFontPalette& aFontPalette) const;

    TElementSelection& Selection() { return fSelection; }
    TLayerStates States() const { return fStates; }
    void ResetStates() { fStates.Clear(); }
    void DoChange();

private:
    void CheckIndex(int32_t aIndex, int32_t aCount) const;

    std::vector<std::unique_ptr<TColorGlyph>> fColorGlyphs;
    TElementSelection fSelection;
    TLayerStates fStates;
};

} // namespace vellumite
