#pragma once
// The Type 2 charstring encoder: writes one glyph's cubic outline with moveto,
// lineto, rrcurveto and endchar operators and integer deltas, merging consecutive
// operators where the format allows (at most 48 arguments per operator code), and
// the advance width as the first argument when it differs from defaultWidthX. No
// hints, no subroutines. Component elements are not encoded: the exporter decomposes
// what it needs to beforehand.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/cff_numbers_index.h"

namespace vellumite {

class TContour;
class TOutlineElements;

// The glyphs a CFF font entry writes: for each glyph, in glyph order, the outline at
// the layer being exported and its advance width. The font document provides it.
class TCFFGlyphSource {
public:
    virtual ~TCFFGlyphSource() = default;
    virtual int32_t GlyphCount() const = 0;
    // The outline of glyph aIndex; nullptr for a glyph without one.
    virtual TOutlineElements* GlyphOutline(int32_t aIndex) = 0;
    virtual int32_t AdvanceWidth(int32_t aIndex) = 0;
};

// The encoder of one glyph layer.
class TCFFCharString : public TCFFObject {
public:
    // aLayer may be nullptr (a glyph without outline: the width and endchar alone).
    TCFFCharString(TCFFFont* aParent, TCFFFontEntry* aEntry, TOutlineElements* aLayer, int32_t aAdvanceWidth);

    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream& aStream) override;
    // Appends the charstring's bytes to aBytes (what SaveToStream writes).
    void AppendTo(std::vector<uint8_t>& aBytes);

private:
    using TBytes = std::vector<uint8_t>;
    void SaveContour(TBytes& aBytes, const TContour& aContour, int64_t& aCurrentX, int64_t& aCurrentY);
    void SaveMoveTo(TBytes& aBytes, int32_t dx, int32_t dy);
    void SaveLineTo(TBytes& aBytes, int32_t dx, int32_t dy);
    void SaveEndChar(TBytes& aBytes);
    void SaveOperator(TBytes& aBytes, TType2Operator aOperator, const int32_t* aArguments, int32_t aCount);
    void WriteArgument(TBytes& aBytes, int64_t aValue);
    void WriteOperatorCode(TBytes& aBytes, TType2Operator aOperator);
    void SaveWidth(TBytes& aBytes);
    // aBytes reaches at least aBytesNeeded bytes past fUsed, and the bytes written
    // besides the points' past that.
    void MakeRoom(TBytes& aBytes, size_t aBytesNeeded);

    // A contour's points add at most 8 bytes each and 16 more: a lineto takes one point
    // and at most two arguments of three bytes and an operator code of two; an rrcurveto
    // at most 20 bytes for three points, of which the last may wrap round to the
    // contour's first two. The width, a pending operator code and endchar add at most 6;
    // the last argument's bytes may be written 2 past its end before they are cut.
    static constexpr size_t kMostBytesPerPoint = 8;
    static constexpr size_t kMostBytesBesidePoints = 16 + 6 + 2;

    TOutlineElements* fLayer;
    int32_t fAdvanceWidth;
    TType2Operator fCurrentOperator = tt2NoOperator;
    int32_t fArgumentCount = 0;
    int32_t fNumberOfProcessedOperators = 0;
    bool fNeedToStoreWidth = true;
    // The bytes written so far, those AppendTo found included.
    size_t fUsed = 0;
};

} // namespace vellumite
