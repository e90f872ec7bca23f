#pragma once
// Turns the variation tables of a font being imported into the design space of the
// document: fvar gives the axes and named instances, avar the axis value maps, gvar
// the glyph variations, STAT the style attributes and MVAR the font-wide metric
// variations. InstantiateMasters then creates the masters the variation data needs
// and gives every glyph a layer for each master at which it varies.
//
// Each reader takes the table whose first byte is at the stream's position; offsets
// count from there. Nothing is read outside the stream: a record or offset that
// reaches past its end raises EReadError, so a damaged table fails the import
// instead of being read from neighbouring bytes.

#include <memory>
#include <vector>

#include "foundation/exceptions.h"
#include "io/var_exception.h"
#include "platform/streams.h"
#include "variations/delta_set_index_map.h"
#include "variations/glyph_variation_data.h"
#include "variations/item_variation_store.h"

namespace vellumite {

class TFontContainer;

class TVarImporter : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(EVARException)

    // aFontContainer: the document being imported into; not owned.
    explicit TVarImporter(TFontContainer* aFontContainer);
    ~TVarImporter() override;
    TVarImporter(const TVarImporter&) = delete;
    TVarImporter& operator=(const TVarImporter&) = delete;

    // Axes and named instances (user coordinates until InstantiateMasters). Raises
    // FontException for a major version other than 1 and EVARException for records
    // closer together than their own size.
    void LoadFromStreamFvar(TStream& aStream);
    // The value maps of the document's axes, in axis order. A major version other
    // than 1 is ignored; more maps than axes raise the list's range error.
    void LoadFromStreamAvar(TStream& aStream);
    // The glyph variations over the default master layers of the document's glyphs.
    // Raises FontException for a major version other than 1 and EVARException when
    // the axis or glyph count disagrees with the document. A glyph whose data is
    // damaged loses its variations (warning collector), the others are read.
    void LoadFromStreamGvar(TStream& aStream);
    // Design axes (a tag fvar lacks becomes an unused axis) and axis values. A major
    // version other than 1 is ignored; an axis index beyond the design axes raises
    // the list's range error.
    void LoadFromStreamSTAT(TStream& aStream);
    // The value records and the item variation store. Raises FontException for a
    // major version other than 1.
    void LoadFromStreamMVAR(TStream& aStream);

    // Instance coordinates to design space, the masters at every tuple of the glyph
    // variations, the MVAR deltas on the primary masters (and metrics of their own for
    // any master at the peak of a metrics region), then each glyph's layer for every
    // master its variations name.
    void InstantiateMasters();

    const TGlyphVariations& GlyphVariations() const { return *fGlyphVariations; }
    const TMVValueRecords& ValueRecords() const { return *fValueRecords; }
    const TItemVariationStore& ItemVariationStore() const { return *fItemVariationStore; }

private:
    TFontContainer* fFontContainer;
    std::unique_ptr<TGlyphVariations> fGlyphVariations;
    std::unique_ptr<TMVValueRecords> fValueRecords;
    std::unique_ptr<TItemVariationStore> fItemVariationStore;
    // The default outlines the glyph variations are read over, one per glyph.
    std::vector<TVarGlyphOutline> fOutlines;
};

} // namespace vellumite
