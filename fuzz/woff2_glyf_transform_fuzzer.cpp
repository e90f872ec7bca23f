// The transformed glyf data of a WOFF2 file, built from glyf and loca bytes. Input:
// a choice byte (bit 0: long loca offsets; bit 1: no glyph count from maxp), the
// glyph count and the loca length (16 bits each, big-endian), the loca bytes, then
// the glyf bytes. What is built must hold its header's streams exactly, and the
// rebuilt glyf length is a multiple of 4.
#include "fuzz_input.h"
#include "io/woff2_glyf_transform.h"

#include <cstdlib>

using namespace vellumite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const fuzz::TSplitInput input(aData, aSize);
    if (input.Size < 4) return 0;
    const uint8_t* p = input.Data;
    const size_t locaLength = std::min<size_t>((p[2] << 8) | p[3], input.Size - 4);
    TWOFF2GlyfSource source;
    source.IndexFormat = input.Choice & 1;
    source.NumGlyphs = (input.Choice & 2) ? -1 : ((p[0] << 8) | p[1]);
    source.Loca = QByteArray(reinterpret_cast<const char*>(p + 4), static_cast<qsizetype>(locaLength));
    source.Glyf = QByteArray(reinterpret_cast<const char*>(p + 4 + locaLength),
                             static_cast<qsizetype>(input.Size - 4 - locaLength));
    TMemoryStream target;
    uint32_t rebuilt = 0;
    fuzz::Quietly([&] {
        if (!BuildWOFF2TransformedGlyf(source, target, rebuilt)) {
            if (target.Size() != 0 || rebuilt != 0) std::abort();
            return;
        }
        const uint8_t* t = target.Memory();
        if (target.Size() < 36 || rebuilt % 4 != 0) std::abort();
        int64_t total = 36;
        for (int i = 0; i < 7; ++i) {
            const uint8_t* s = t + 8 + 4 * i;
            total += (int64_t(s[0]) << 24) | (int64_t(s[1]) << 16) | (int64_t(s[2]) << 8) | s[3];
        }
        if (total != target.Size()) std::abort();
    });
    return 0;
}
