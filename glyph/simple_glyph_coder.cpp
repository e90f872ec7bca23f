/*
 * Packs simple glyph points into flag runs followed by x and y bytes, and unpacks them again.
 * Writing and size counting share one run splitter, so the size agrees with the bytes written.
 * Decoding must finish all the flags first, since they tell how many bytes each coordinate takes.
 */
#include "glyph/simple_glyph_coder.h"

#include <algorithm>

namespace vellumite {

namespace {

// The moves of one coordinate for every point.
void DecodeAxis(TByteCursor& c, const std::vector<uint8_t>& aFlags, uint8_t aShort, uint8_t aSame,
                std::vector<int32_t>& aValues)
{
    int32_t value = 0;
    const size_t n = aFlags.size();
    aValues.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t f = aFlags[i];
        // With the short bit, the same bit is the sign: a byte of 10 moves +10 when it is set and
        // -10 when not. Without the short bit, the same bit means no move and no bytes, and a
        // clear one means a signed word.
        if (f & aShort) {
            const int32_t d = c.U8();
            value += (f & aSame) ? d : -d;
        } else if (!(f & aSame)) {
            value += c.I16();
        }
        aValues[i] = value;
    }
}

} // namespace

void TSimpleGlyphEncoder::Clear()
{
    fFlags.clear();
    fX.clear();
    fY.clear();
}

void TSimpleGlyphEncoder::Reserve(size_t aPoints)
{
    fFlags.reserve(aPoints);
    // Two bytes is the most a coordinate can take.
    fX.reserve(aPoints * 2);
    fY.reserve(aPoints * 2);
}

// Runs of equal flags, at most 256 points each: aRun(flag, length).
template <class F> void TSimpleGlyphEncoder::ForEachRun(F&& aRun) const
{
    const size_t n = fFlags.size();
    for (size_t i = 0; i < n;) {
        const uint8_t flag = fFlags[i];
        size_t run = 1;
        while (run < 256 && i + run < n && fFlags[i + run] == flag) ++run;
        aRun(flag, run);
        i += run;
    }
}

void TSimpleGlyphEncoder::WriteTo(TByteWriter& aWriter) const
{
    ForEachRun([&](uint8_t aFlag, size_t aRun) {
        if (aRun == 1) {
            aWriter.U8(aFlag);
        } else {
            aWriter.U8(static_cast<uint8_t>(aFlag | gpfRepeat));
            // The count holds the points after the first, so the longest run of 256 writes 255 and
            // still fits a byte.
            aWriter.U8(aRun - 1, "flag repeat count");
        }
    });
    aWriter.Bytes(fX);
    aWriter.Bytes(fY);
}

int64_t TSimpleGlyphEncoder::Size() const
{
    int64_t flagBytes = 0;
    ForEachRun([&](uint8_t, size_t aRun) { flagBytes += aRun == 1 ? 1 : 2; });
    return flagBytes + static_cast<int64_t>(fX.size() + fY.size());
}

void DecodeSimpleGlyphPoints(TByteCursor& c, int32_t aPointCount, TSimpleGlyphPoints& aPoints, int64_t& aRepeatCutAt)
{
    aRepeatCutAt = -1;
    const int32_t count = std::max(aPointCount, 0);
    aPoints.Flags.resize(static_cast<size_t>(count));
    int32_t j = 0;
    while (j < count && !c.Overran()) {
        const uint8_t flag = c.U8();
        int32_t repeat = 1;
        if (flag & gpfRepeat) {
            repeat += c.U8();
            if (j + repeat > count) {
                // With 5 points, 3 of them read, a count byte of 4 asks for 5 more: the position
                // is noted and the run cut to 2, which keeps the fill inside the vector.
                aRepeatCutAt = c.Position();
                repeat = count - j;
            }
        }
        std::fill_n(aPoints.Flags.begin() + j, repeat, flag);
        j += repeat;
    }
    // The x data of every point comes before any y data, so the order of these two calls matters.
    DecodeAxis(c, aPoints.Flags, gpfXShort, gpfXSameOrPositive, aPoints.X);
    DecodeAxis(c, aPoints.Flags, gpfYShort, gpfYSameOrPositive, aPoints.Y);
}

} // namespace vellumite
