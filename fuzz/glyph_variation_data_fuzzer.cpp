// Glyph variation data over glyph outlines the input describes. The first byte
// picks the reader: 0 one GlyphVariationData, 1 a whole gvar table. Before the data
// come the outlines: a glyph count (choice 1 only), then per glyph a kind byte (bit 0:
// composite) and a part count followed by each contour's point count (or nothing
// for a composite's components); then, for choice 0, a shared-tuple count and the
// tuples (one axis, 2.14). The glyphs read are placed at two locations and written
// again.
#include <cmath>
#include <vector>

#include "fuzz_input.h"
#include "variations/byte_cursor.h"
#include "variations/glyph_variation_data.h"

using namespace vellumite;

namespace {

TVarGlyphOutline ReadOutline(TByteCursor& c)
{
    TVarGlyphOutline o;
    const uint8_t kind = c.U8();
    const int32_t parts = c.U8() % 16;
    if (kind & 1) {
        o.GlyphType = gtComposite;
        for (int32_t k = 0; k < parts; ++k)
            o.ComponentOffsets.push_back({double(k * 10), double(k)});
        return o;
    }
    o.GlyphType = parts ? gtSimple : gtEmpty;
    for (int32_t k = 0; k < parts; ++k) {
        const int32_t points = 1 + c.U8();
        for (int32_t i = 0; i < points; ++i) {
            const double a = i * 0.7 + k;
            o.Points.push_back({std::round(100 * std::cos(a)) + 3 * i, std::round(100 * std::sin(a))});
        }
        o.ContourEnds.push_back(static_cast<int32_t>(o.Points.size()) - 1);
    }
    o.AdvanceWidth = 500;
    return o;
}

void PlaceAndWrite(TTupleVariationHeaders& aHeaders)
{
    TVarGlyphInstance at;
    aHeaders.InterpolateFromDeltas(at, TVarTuple{0.5}, false);
    aHeaders.InterpolateFromDeltas(at, TVarTuple{-1}, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    fuzz::TSplitInput input(aData, aSize);
    fuzz::Quietly([&] {
        TByteCursor c(input.Data, input.Data + input.Size);
        if (input.Choice % 2 == 0) {
            const TVarGlyphOutline outline = ReadOutline(c);
            TVarTuples shared;
            const int32_t count = c.U8();
            for (int32_t i = 0; i < count; ++i)
                shared.Add(std::make_unique<TVarTuple>(TVarTuple{F2Dot14ToDouble(c.U16())}));
            TByteCursor data = c.Sub(c.Position(), c.Remaining());
            TTupleVariationHeaders headers(&outline);
            headers.LoadFromStream(data, 1, shared);
            PlaceAndWrite(headers);
            TVarTuples written;
            std::vector<uint8_t> bytes;
            fuzz::Quietly([&] { headers.Save(bytes, written); });
            return;
        }
        const int32_t glyphs = c.U8() % 32;
        std::vector<TVarGlyphOutline> outlines;
        for (int32_t g = 0; g < glyphs; ++g)
            outlines.push_back(ReadOutline(c));
        std::vector<const TVarGlyphOutline*> pointers;
        for (const auto& o : outlines)
            pointers.push_back(&o);
        TGlyphVariations variations;
        variations.LoadFromTable(c.Data(), c.Remaining(), pointers, 1);
        for (const auto& headers : variations)
            PlaceAndWrite(*headers);
        fuzz::Quietly([&] { variations.SaveToTable(1); });
    });
    return 0;
}
