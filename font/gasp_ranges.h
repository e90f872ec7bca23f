#pragma once
// The ranges of the font's gasp table: grid-fitting and smoothing behaviour up to a
// maximum size in pixels per em, in list order (a font file receives them in that
// order). The first ten limits are linked to the gasp slots of a master's font-wide
// values, through which a variable font varies them.
//
// The project section: int32 version (1), int32 range count (little-endian), then
// per range the limit and the behaviour as big-endian uint16.

#include <cstdint>

#include "designspace/variation_metrics.h"
#include "fontdata/font_data_types.h"
#include "platform/genericlist.h"
#include "platform/streams.h"

namespace vellumite {

class TGaspRanges : public TObjectList<TGaspRange> {
public:
    // The behaviour flags of a range.
    static constexpr int32_t GASP_GRIDFIT = 1;
    static constexpr int32_t GASP_DOGRAY = 2;
    static constexpr int32_t GASP_SYMMETRIC_GRIDFIT = 4;
    static constexpr int32_t GASP_SYMMETRIC_SMOOTHING = 8;
    // The number of gasp slots of a master's font-wide values.
    static constexpr int32_t GaspSlotCount = 10;

    // Appends a range and returns it.
    TGaspRange* AddGaspRange(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior);
    // Clears, then appends a copy of each source range (limit and behaviour only).
    void Assign(const TGaspRanges& aSource);
    void ClearSelection();
    // Replaces every range by the defaults for the weight: up to 9 (below 400),
    // 8 (400 .. 699) or 7 (700 and above) pixels per em smoothed, up to 17 grid-fitted,
    // then everything to 65535.
    void Generate(int32_t aWeight);
    // The limits of the first ten ranges from the gasp slots of aMetrics.
    void ProcessMetrics(const TVariationMetrics& aMetrics);
    // The limits of the first ten ranges into the gasp slots of aMetrics.
    void UpdateMetrics(TVariationMetrics& aMetrics) const;
    // Index := list position, for every range.
    void RebuildIds();
    // Ascending limits; ranges with equal limits keep their order.
    void SortRangesByLimit();

    void SaveToStream(TStream& aStream) const;
    // Clears, then reads a section. A count that the stream cannot hold raises
    // EReadError and leaves the list empty.
    void LoadFromStream(TStream& aStream);
};

} // namespace vellumite
