#include "io/woff2_glyf_transform.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "fontdata/byte_writer.h"
#include "fontdata/stream_helper.h"
#include "glyph/glyf_records.h"
#include "glyph/simple_glyph_coder.h"

namespace vellumite {

const TTag WOFF2KnownTags[kWOFF2KnownTagCount] = {
    "cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "cvt ", "fpgm", "glyf", "loca", "prep",
    "CFF ", "VORG", "EBDT", "EBLC", "gasp", "hdmx", "kern", "LTSH", "PCLT", "VDMX", "vhea", "vmtx", "BASE",
    "GDEF", "GPOS", "GSUB", "EBSC", "JSTF", "MATH", "CBDT", "CBLC", "COLR", "CPAL", "SVG ", "sbix", "acnt",
    "avar", "bdat", "bloc", "bsln", "cvar", "fdsc", "feat", "fmtx", "fvar", "gvar", "hsty", "just", "lcar",
    "mort", "morx", "opbd", "prop", "trak", "Zapf", "Silf", "Glat", "Gloc", "Feat", "Sill",
};

int32_t WOFF2KnownTagIndex(const TTag& aTag) {
    const uint32_t value = aTag.Value();
    for (int32_t i = 0; i < kWOFF2KnownTagCount; ++i)
        if (WOFF2KnownTags[i].Value() == value) return i;
    return kWOFF2UnknownTagIndex;
}

// The triplet table is ordered by size: rows 0-9 move only vertically by up to
// 1279 units (one byte), rows 10-19 only horizontally, rows 20-83 by 1-64 units in
// both directions (one byte of two nibbles), rows 84-119 by 1-768 units in both
// (two bytes), rows 120-123 by up to 4095 (three bytes) and rows 124-127 by up to
// 65535 (four bytes). Within each group a row's lowest bit says x is positive and
// the next bit y (rows 0-19: the lowest bit alone, for the moving coordinate); a
// zero move counts as negative, which is always the lower row.
TWOFF2Triplet EncodeWOFF2Triplet(int32_t dx, int32_t dy, bool aOnCurve) {
    TWOFF2Triplet t;
    const uint32_t ax = static_cast<uint32_t>(std::abs(dx));
    const uint32_t ay = static_cast<uint32_t>(std::abs(dy));
    const uint32_t xPositive = dx > 0 ? 1 : 0;
    const uint32_t signs = xPositive | (dy > 0 ? 2u : 0u);
    uint32_t flag;
    if (dx == 0 && ay < 1280) {
        flag = ((ay >> 8) << 1) + (dy > 0 ? 1 : 0);
        t.ByteCount = 1;
        t.Bytes[0] = static_cast<uint8_t>(ay & 0xFF);
    } else if (dy == 0 && ax < 1280) {
        flag = 10 + ((ax >> 8) << 1) + xPositive;
        t.ByteCount = 1;
        t.Bytes[0] = static_cast<uint8_t>(ax & 0xFF);
    } else if (ax != 0 && ay != 0 && ax <= 64 && ay <= 64) {
        flag = 20 + ((ax - 1) >> 4) * 16 + ((ay - 1) >> 4) * 4 + signs;
        t.ByteCount = 1;
        t.Bytes[0] = static_cast<uint8_t>((((ax - 1) & 15) << 4) | ((ay - 1) & 15));
    } else if (ax != 0 && ay != 0 && ax <= 768 && ay <= 768) {
        flag = 84 + ((ax - 1) >> 8) * 12 + ((ay - 1) >> 8) * 4 + signs;
        t.ByteCount = 2;
        t.Bytes[0] = static_cast<uint8_t>((ax - 1) & 0xFF);
        t.Bytes[1] = static_cast<uint8_t>((ay - 1) & 0xFF);
    } else if (ax < 4096 && ay < 4096) {
        flag = 120 + signs;
        t.ByteCount = 3;
        t.Bytes[0] = static_cast<uint8_t>(ax >> 4);
        t.Bytes[1] = static_cast<uint8_t>(((ax & 15) << 4) | (ay >> 8));
        t.Bytes[2] = static_cast<uint8_t>(ay & 0xFF);
    } else {
        flag = 124 + signs;
        t.ByteCount = 4;
        t.Bytes[0] = static_cast<uint8_t>(ax >> 8);
        t.Bytes[1] = static_cast<uint8_t>(ax & 0xFF);
        t.Bytes[2] = static_cast<uint8_t>(ay >> 8);
        t.Bytes[3] = static_cast<uint8_t>(ay & 0xFF);
    }
    t.Flag = static_cast<uint8_t>(flag + (aOnCurve ? 0 : 128));
    return t;
}

namespace {

// The seven streams and the box bitmap of the transformed data.
class TTransformStreams {
public:
    explicit TTransformStreams(int32_t aNumGlyphs) : fBBoxBitmap(static_cast<size_t>((aNumGlyphs + 31) / 32) * 4, 0) {}

    TMemoryStream NContour, NPoints, Flag, Glyph, Composite, BBox, Instruction;

    // The size of the glyf table a decoder rebuilds: each glyph as the decoder writes
    // it, padded to a multiple of 4.
    uint64_t RebuiltGlyfLength = 0;
    void AddRebuiltGlyph(uint64_t aSize) { RebuiltGlyfLength += (aSize + 3) & ~uint64_t(3); }

    void MarkBBox(int32_t aGlyph) { fBBoxBitmap[aGlyph >> 3] |= static_cast<uint8_t>(0x80 >> (aGlyph & 7)); }
    void WriteBox(const uint8_t* aStoredBox) { BBox.WriteBuffer(aStoredBox, 8); }

    // The header and the streams in their order.
    void Save(TMemoryStream& aTarget, int32_t aNumGlyphs, int32_t aIndexFormat) {
        TStreamByteWriter out(aTarget);
        out.U32(uint32_t{0});  // version
        out.U16(aNumGlyphs, "numGlyphs");
        out.U16(aIndexFormat, "indexFormat");
        out.U32(NContour.Size(), "nContourStreamSize");
        out.U32(NPoints.Size(), "nPointsStreamSize");
        out.U32(Flag.Size(), "flagStreamSize");
        out.U32(Glyph.Size(), "glyphStreamSize");
        out.U32(Composite.Size(), "compositeStreamSize");
        out.U32(fBBoxBitmap.size() + BBox.Size(), "bboxStreamSize");
        out.U32(Instruction.Size(), "instructionStreamSize");
        for (TMemoryStream* s : {&NContour, &NPoints, &Flag, &Glyph, &Composite}) s->SaveToStream(aTarget);
        out.Bytes(fBBoxBitmap);
        BBox.SaveToStream(aTarget);
        Instruction.SaveToStream(aTarget);
    }

private:
    std::vector<uint8_t> fBBoxBitmap;
};

void WriteContourCount(TTransformStreams& aStreams, int16_t aCount) { TStreamByteWriter(aStreams.NContour).I16(aCount); }

// One simple glyph with aContours contours (more than 0): its 10-byte header (the
// contour count and the stored box) and the bytes after it. False when its bytes end
// early, its contour ends go backwards, or a point carries the overlap bit.
bool TransformSimpleGlyph(TByteCursor& aHeader, TByteCursor& aGlyph, int16_t aContours, int32_t aIndex,
                          TTransformStreams& aStreams) {
    TByteCursor ends = aGlyph.Split(int64_t(aContours) * 2);
    const uint16_t instructionLength = aGlyph.U16();
    if (aGlyph.Overran()) return false;
    TStreamHelper nPoints(aStreams.NPoints);
    int32_t previousEnd = -1;
    for (int32_t c = 0; c < aContours; ++c) {
        const int32_t contourEnd = ends.U16();
        if (contourEnd < previousEnd) return false;
        nPoints.Write255UInt16(static_cast<uint32_t>(contourEnd - previousEnd));
        previousEnd = contourEnd;
    }
    const int32_t pointCount = previousEnd + 1;
    const uint8_t* const instructions = aGlyph.Take(instructionLength);

    // Flags, with their repeats, and the coordinates.
    thread_local TSimpleGlyphPoints decoded;
    int64_t repeatCutAt = -1;
    DecodeSimpleGlyphPoints(aGlyph, pointCount, decoded, repeatCutAt);
    if (aGlyph.Overran() || repeatCutAt >= 0) return false;
    // The glyph's flags and triplet bytes are gathered here and go to their streams
    // together: a point adds a byte to one and one to four to the other.
    thread_local std::vector<uint8_t> flags, moves;
    flags.clear();
    moves.clear();
    int32_t previousX = 0, previousY = 0;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    thread_local TSimpleGlyphEncoder packing;
    packing.Clear();
    for (size_t i = 0; i < static_cast<size_t>(pointCount); ++i) {
        const uint8_t flag = decoded.Flags[i];
        // The overlap bit has a place only in a bitmap that the decoders in use do not
        // read yet: such glyphs keep their own bytes.
        if (flag & gpfOverlapSimple) return false;
        // Coordinates are 16-bit: the sums of the moves wrap as a glyf reader's do.
        const int32_t x = static_cast<int16_t>(decoded.X[i]);
        const int32_t y = static_cast<int16_t>(decoded.Y[i]);
        const bool onCurve = (flag & gpfOnCurve) != 0;
        packing.Add(x - previousX, y - previousY, onCurve);
        const TWOFF2Triplet t = EncodeWOFF2Triplet(x - previousX, y - previousY, onCurve);
        flags.push_back(t.Flag);
        for (uint8_t b = 0; b < t.ByteCount; ++b) moves.push_back(t.Bytes[b]);
        previousX = x;
        previousY = y;
        if (i == 0) {
            xMin = xMax = x;
            yMin = yMax = y;
        } else {
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
    }
    WriteContourCount(aStreams, aContours);
    aStreams.Flag.WriteBuffer(flags.data(), static_cast<int64_t>(flags.size()));
    aStreams.Glyph.WriteBuffer(moves.data(), static_cast<int64_t>(moves.size()));
    TStreamHelper glyph(aStreams.Glyph);
    glyph.Write255UInt16(instructionLength);
    aStreams.Instruction.WriteBuffer(instructions, instructionLength);
    // The decoder writes the header, the contour ends, the instructions and the points.
    aStreams.AddRebuiltGlyph(10 + 2 * uint64_t(aContours) + 2 + instructionLength + uint64_t(packing.Size()));

    // A decoder computes the box from the points; a stored box that says otherwise
    // travels explicitly, so that the glyph comes back as it was.
    aHeader.SeekTo(2);
    if (aHeader.I16() != xMin || aHeader.I16() != yMin || aHeader.I16() != xMax || aHeader.I16() != yMax) {
        aStreams.MarkBBox(aIndex);
        aStreams.WriteBox(aHeader.Begin() + 2);
    }
    return true;
}

// One composite glyph: its component records as they are, its stored box, and its
// instructions when a component announces them. aHeader holds its 10-byte header,
// aGlyph the bytes after it.
bool TransformCompositeGlyph(const TByteCursor& aHeader, TByteCursor& aGlyph, int32_t aIndex,
                             TTransformStreams& aStreams) {
    bool haveInstructions = false;
    for (;;) {
        const uint16_t flags = aGlyph.U16();
        int64_t size = 2 + ((flags & gcfArgsAreWords) ? 4 : 2);
        if (flags & gcfHaveScale)
            size += 2;
        else if (flags & gcfHaveXAndYScale)
            size += 4;
        else if (flags & gcfHaveTwoByTwo)
            size += 8;
        aGlyph.Skip(size);
        if (aGlyph.Overran()) return false;
        haveInstructions = haveInstructions || (flags & gcfHaveInstructions) != 0;
        if (!(flags & gcfMoreComponents)) break;
    }
    const int64_t recordsLength = aGlyph.Position();
    uint16_t instructionLength = 0;
    const uint8_t* instructions = nullptr;
    if (haveInstructions) {
        instructionLength = aGlyph.U16();
        instructions = aGlyph.Take(instructionLength);
        if (aGlyph.Overran()) return false;
    }
    WriteContourCount(aStreams, -1);
    aStreams.Composite.WriteBuffer(aGlyph.Begin(), recordsLength);
    aStreams.MarkBBox(aIndex);
    aStreams.WriteBox(aHeader.Begin() + 2);
    if (haveInstructions) {
        TStreamHelper(aStreams.Glyph).Write255UInt16(instructionLength);
        aStreams.Instruction.WriteBuffer(instructions, instructionLength);
    }
    aStreams.AddRebuiltGlyph(10 + uint64_t(recordsLength) + (haveInstructions ? 2u + instructionLength : 0u));
    return true;
}

// The glyph offsets of the loca table: aNumGlyphs + 1 of them, in order, within glyf.
bool ReadGlyphOffsets(const TWOFF2GlyfSource& aSource, int32_t& aNumGlyphs, std::vector<uint32_t>& aOffsets) {
    const int64_t entrySize = aSource.IndexFormat == 0 ? 2 : 4;
    TByteCursor loca = TByteCursor::Zeroing(aSource.Loca);
    if (loca.Size() % entrySize != 0 || loca.Size() < entrySize) return false;
    const int64_t entries = loca.Size() / entrySize;
    if (aNumGlyphs < 0) aNumGlyphs = static_cast<int32_t>(std::min<int64_t>(entries - 1, 0x10000));
    // A decoder rebuilds loca for exactly numGlyphs + 1 offsets.
    if (aNumGlyphs > 0xFFFF || entries != int64_t(aNumGlyphs) + 1) return false;
    aOffsets.resize(static_cast<size_t>(entries));
    uint32_t previous = 0;
    for (uint32_t& offset : aOffsets) {
        offset = entrySize == 2 ? uint32_t(loca.U16()) * 2 : loca.U32();
        if (offset < previous || offset > static_cast<uint32_t>(aSource.Glyf.size())) return false;
        previous = offset;
    }
    return true;
}

} // namespace

bool BuildWOFF2TransformedGlyf(const TWOFF2GlyfSource& aSource, TMemoryStream& aTarget,
                               uint32_t& aRebuiltGlyfLength) {
    aTarget.Clear();
    aRebuiltGlyfLength = 0;
    if (aSource.IndexFormat != 0 && aSource.IndexFormat != 1) return false;
    int32_t numGlyphs = aSource.NumGlyphs;
    std::vector<uint32_t> offsets;
    if (!ReadGlyphOffsets(aSource, numGlyphs, offsets)) return false;

    TTransformStreams streams(numGlyphs);
    const TByteCursor glyf = TByteCursor::Zeroing(aSource.Glyf);
    for (int32_t i = 0; i < numGlyphs; ++i) {
        const int64_t length = int64_t(offsets[i + 1]) - offsets[i];
        // An empty glyph carries nothing but its contour count 0. A header that
        // announces no contours, or fewer than 10 bytes, has no transformed form that
        // gives the same bytes back.
        if (length == 0) {
            WriteContourCount(streams, 0);
            continue;
        }
        if (length < 10) return false;
        const TByteCursor record = glyf.Sub(offsets[i], length);
        TByteCursor header = record.Sub(0, 10);
        TByteCursor glyph = record.From(10);
        const int16_t contours = header.I16();
        bool ok = false;
        if (contours > 0)
            ok = TransformSimpleGlyph(header, glyph, contours, i, streams);
        else if (contours == -1)
            ok = TransformCompositeGlyph(header, glyph, i, streams);
        if (!ok) return false;
    }
    // Short loca offsets reach 0x1FFFE bytes at most.
    if (streams.RebuiltGlyfLength > (aSource.IndexFormat == 0 ? 0x1FFFEu : 0xFFFFFFFCu)) return false;
    streams.Save(aTarget, numGlyphs, aSource.IndexFormat);
    aRebuiltGlyfLength = static_cast<uint32_t>(streams.RebuiltGlyfLength);
    return true;
}

} // namespace vellumite
