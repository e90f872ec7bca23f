#pragma once
// The points of a simple glyf record, coded and decoded in one place for every reader
// and writer of glyf data (the glyf records of glyph layers and the WOFF2 glyph
// transform): a flag byte per point (on-curve bit, short and same-or-positive bits per
// coordinate), equal flags in runs of up to 256 (the repeat bit and a count byte), then
// the x moves of all points and the y moves, each none (the same as before), one byte
// (a magnitude within 255, its sign in the flag) or two (a signed word).

#include <cstdint>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "glyph/glyf_records.h"

namespace vellumite {

// Codes the moves of a simple glyph's points, point by point.
class TSimpleGlyphEncoder {
public:
    void Clear();
    void Reserve(size_t aPoints);
    // One point aDx, aDy from the previous one (the first from 0, 0), each the move
    // between two 16-bit coordinates (-65535..65535; a move beyond the 16-bit range is
    // stored as its remainder modulo 2^16, as coordinates sum). aExtraFlags are further
    // flag bits of the point (the overlap bit).
    void Add(int32_t aDx, int32_t aDy, bool aOnCurve, uint8_t aExtraFlags = 0);
    int64_t Count() const { return static_cast<int64_t>(fFlags.size()); }

    // The flags in their runs, then the x and the y data.
    void WriteTo(TByteWriter& aWriter) const;
    // The bytes WriteTo writes.
    int64_t Size() const;

private:
    template <class F> void ForEachRun(F&& aRun) const;
    static uint8_t EncodeMove(int32_t aMove, uint8_t aShort, uint8_t aSame, std::vector<uint8_t>& aData);

    std::vector<uint8_t> fFlags;
    std::vector<uint8_t> fX;
    std::vector<uint8_t> fY;
};

// Inline: the glyf writer adds every point of a font.
inline void TSimpleGlyphEncoder::Add(int32_t aDx, int32_t aDy, bool aOnCurve, uint8_t aExtraFlags)
{
    uint8_t flag = aExtraFlags;
    if (aOnCurve) flag |= gpfOnCurve;
    flag |= EncodeMove(aDx, gpfXShort, gpfXSameOrPositive, fX);
    flag |= EncodeMove(aDy, gpfYShort, gpfYSameOrPositive, fY);
    fFlags.push_back(flag);
}

// One coordinate's move: its flag bits, and its bytes appended to aData.
inline uint8_t TSimpleGlyphEncoder::EncodeMove(int32_t aMove, uint8_t aShort, uint8_t aSame, std::vector<uint8_t>& aData)
{
    if (aMove == 0) return aSame;
    if (aMove >= -255 && aMove <= 255) {
        aData.push_back(static_cast<uint8_t>(aMove < 0 ? -aMove : aMove));
        return static_cast<uint8_t>(aMove > 0 ? aShort | aSame : aShort);
    }
    // Coordinates sum modulo 2^16: a move of more than 32767 units is its 16-bit remainder.
    const uint16_t v = static_cast<uint16_t>(NarrowTo(aMove, -65535, 65535, "coordinate move") & 0xFFFF);
    aData.push_back(static_cast<uint8_t>(v >> 8));
    aData.push_back(static_cast<uint8_t>(v));
    return 0;
}

// The points of a simple glyph as read: their flags and their coordinates, summed from
// the moves in 32 bits.
struct TSimpleGlyphPoints {
    std::vector<uint8_t> Flags;
    std::vector<int32_t> X;
    std::vector<int32_t> Y;
};

// Reads the flags and coordinates of aPointCount points from the cursor into aPoints.
// A repeat that runs beyond the last point is cut there; aRepeatCutAt receives the
// cursor's position just after that repeat's count byte, or -1. The cursor's policy
// decides what bytes that are not there do (a zeroing cursor reads them as 0, marked).
void DecodeSimpleGlyphPoints(TByteCursor& aCursor, int32_t aPointCount, TSimpleGlyphPoints& aPoints,
                             int64_t& aRepeatCutAt);

} // namespace vellumite
