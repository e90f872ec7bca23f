#pragma once
// The ranges of the font's gasp table: grid-fitting and smoothing behaviour up to a
// maximum size in pixels per em, in list order.

#include <cstdint>

#include "fontdata/font_data_types.h"
#include "platform/genericlist.h"

namespace vellumite {

class TGaspRanges : public TObjectList<TGaspRange> {
public:
    // Appends a range and returns it.
    TGaspRange* AddGaspRange(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior);
    // Clears, then appends a copy of each source range (limit and behaviour only).
    void Assign(const TGaspRanges& aSource);
};

} // namespace vellumite
