#pragma once
// The pieces of a WOFF2 file that do not depend on the exporter: the list of table
// tags a WOFF2 directory names by index, the triplet form of a point's delta, and
// the transformed glyf data, which is built from the glyf and loca bytes of a
// TrueType font so that a WOFF2 decoder rebuilds exactly those glyphs (points,
// on-curve flags, instructions, composite records and boxes; only the packing of
// flags and coordinates and the padding between glyphs may come back different).

#include <QByteArray>
#include <cstdint>

#include "fontdata/opentype_tag.h"
#include "platform/streams.h"

namespace vellumite {

// The number of tags a WOFF2 directory names by index; the index of every other tag.
constexpr int32_t kWOFF2KnownTagCount = 63;
constexpr int32_t kWOFF2UnknownTagIndex = 63;

// The known tags in the order of their indexes ("cmap" 0, "head" 1 ... "Sill" 62).
extern const TTag WOFF2KnownTags[kWOFF2KnownTagCount];

// The index of a tag among the known tags (its four characters compared with each
// row in order); kWOFF2UnknownTagIndex when it is not one of them.
int32_t WOFF2KnownTagIndex(const TTag& aTag);

// One point's move from the previous point in the WOFF2 triplet form: the flag
// byte (the lowest row of the triplet table that holds the move, plus 128 for a
// point off the curve) and 1 to 4 value bytes, most significant first.
struct TWOFF2Triplet {
    uint8_t Flag = 0;
    uint8_t ByteCount = 0;
    uint8_t Bytes[4] = {0, 0, 0, 0};
};
// dx and dy lie within -65535..65535 (the move between two 16-bit coordinates).
TWOFF2Triplet EncodeWOFF2Triplet(int32_t dx, int32_t dy, bool aOnCurve);

// What the transformed glyf data is built from: the raw tables of a TrueType font.
struct TWOFF2GlyfSource {
    QByteArray Glyf;
    QByteArray Loca;
    // maxp.numGlyphs; negative when the font has no maxp table (the count then
    // follows from the loca length).
    int32_t NumGlyphs = -1;
    // head.indexToLocFormat: 0 for 16-bit loca offsets (halved), 1 for 32-bit ones.
    int32_t IndexFormat = 0;
};

// Builds the transformed glyf data (version 0, no option flags) into aTarget (emptied
// first). Returns false, with aTarget empty, when the bytes are not glyphs the
// transformed form carries exactly: a loca table of the wrong length or out of order,
// an index format other than 0 and 1, a glyph cut short or of fewer than 10 bytes, a
// header of no contours that still has bytes, contour ends that go backwards, or a
// point flag with the overlap bit (which only the overlap bitmap of newer decoders
// would carry), or a rebuilt glyf table (below) longer than short loca offsets reach.
// The caller then stores glyf and loca as they are.
//
// Simple glyphs whose stored box differs from the box of their points carry it
// explicitly, as composite glyphs always do.
//
// aRebuiltGlyfLength receives the length of the glyf table a decoder rebuilds from
// the data (each glyph packed the usual way and padded to a multiple of 4): the
// origLength a WOFF2 directory gives a transformed glyf, which decoders use as the
// table's length in the font they rebuild.
bool BuildWOFF2TransformedGlyf(const TWOFF2GlyfSource& aSource, TMemoryStream& aTarget,
                               uint32_t& aRebuiltGlyfLength);

} // namespace vellumite
