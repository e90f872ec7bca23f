#pragma once
// Writes the variation tables of a variable font (avar, fvar, gvar, HVAR, MVAR,
// STAT) from a font document's design space: its axes, masters, named instances,
// STAT axis values and the glyphs' master layers. Each writer puts one complete
// table at the stream's position; offsets inside it count from its first byte.
//
// Only used axes appear in avar, fvar and gvar, in the document's axis order;
// STAT lists every axis. The exporter registers the names the tables refer to
// before it calls the writers (the axes', the instances' and the STAT values'
// AddToName); the writers take the name IDs as they are.

#include <memory>

#include "foundation/exceptions.h"
#include "io/var_exception.h"
#include "platform/streams.h"

namespace vellumite {

class TDeltaSetIndexMap;
class TFontContainer;
class TGlyphVariations;
class TItemVariationStore;
class TMVValueRecords;
class TOffsets;
class TStatAxisValue;
class TVarTuples;

class TVarExporter : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(EVARException)

    // aFontContainer is not owned and must outlive the exporter.
    explicit TVarExporter(TFontContainer& aFontContainer);
    ~TVarExporter() override;

    void SaveToStreamAvar(TStream& aStream);
    void SaveToStreamFvar(TStream& aStream);
    // Interpolates every glyph's master layers; a glyph whose layers are not
    // compatible gets no variation data.
    void SaveToStreamGvar(TStream& aStream);
    void SaveToStreamHVAR(TStream& aStream);
    void SaveToStreamMVAR(TStream& aStream);
    // Renumbers the axes (RebuildIds) so that an axis's item index is its index in
    // the table. EWriteError when the axis values do not fit 16-bit offsets.
    void SaveToStreamSTAT(TStream& aStream);

private:
    void WriteHVAR(TStream& aStream, const TItemVariationStore& aStore, TDeltaSetIndexMap& aMap);
    void BuildAdvanceWidthVariations(TItemVariationStore& aStore, TDeltaSetIndexMap& aMap);
    void BuildMetricsVariations(TItemVariationStore& aStore, TMVValueRecords& aValueRecords);
    // The glyphs' data one after the other in aData, the offset of each glyph's data
    // (and the end) in aOffsets.
    void BuildGlyphVariationData(TMemoryStream& aData, TOffsets& aOffsets, TVarTuples& aSharedTuples);
    void WriteStatAxisValue(TStream& aStream, const TStatAxisValue& aValue);

    TFontContainer& fFontContainer;
    std::unique_ptr<TGlyphVariations> fGlyphVariations;
    std::unique_ptr<TMVValueRecords> fValueRecords;
    std::unique_ptr<TItemVariationStore> fItemVariationStore;
};

} // namespace vellumite
