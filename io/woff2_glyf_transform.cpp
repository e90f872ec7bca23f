#include "io/woff2_glyf_transform.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fontdata/stream_helper.h"
#include "glyph/glyf_records.h"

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

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }

struct TRawGlyphPoint {
    int32_t X;
    int32_t Y;
    bool OnCurve;
};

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
        TStreamHelper out(aTarget);
        out.WriteUInt32BE(0);  // version
        out.WriteUInt16BE(static_cast<uint32_t>(aNumGlyphs));
        out.WriteUInt16BE(static_cast<uint32_t>(aIndexFormat));
        for (TMemoryStream* s : {&NContour, &NPoints, &Flag, &Glyph, &Composite})
            out.WriteUInt32BE(static_cast<uint32_t>(s->Size()));
        out.WriteUInt32BE(static_cast<uint32_t>(fBBoxBitmap.size() + BBox.Size()));
        out.WriteUInt32BE(static_cast<uint32_t>(Instruction.Size()));
        for (TMemoryStream* s : {&NContour, &NPoints, &Flag, &Glyph, &Composite}) s->SaveToStream(aTarget);
        aTarget.WriteBuffer(fBBoxBitmap.data(), static_cast<int64_t>(fBBoxBitmap.size()));
        BBox.SaveToStream(aTarget);
        Instruction.SaveToStream(aTarget);
    }

private:
    std::vector<uint8_t> fBBoxBitmap;
};

// The bytes a decoder spends on a simple glyph's flags and coordinates when it writes
// the glyph back: each coordinate the same as the previous one (no byte), a short
// (one byte, within -255..255) or a word; equal flags in runs of up to 256 as one
// flag byte with the repeat bit and a count byte.
class TRebuiltPointPacking {
public:
    void Add(int32_t dx, int32_t dy, bool aOnCurve) {
        int32_t flag = aOnCurve ? int32_t(gpfOnCurve) : 0;
        flag |= Coordinate(dx, gpfXShort, gpfXSameOrPositive);
        flag |= Coordinate(dy, gpfYShort, gpfYSameOrPositive);
        if (flag == fLastFlag && fRepeats < 255) {
            ++fRepeats;
        } else {
            fBytes += fRepeats > 0 ? 2 : 1;
            fRepeats = 0;
        }
        fLastFlag = flag;
    }
    uint64_t Bytes() const { return fBytes + (fRepeats > 0 ? 1 : 0); }

private:
    int32_t Coordinate(int32_t d, int32_t aShort, int32_t aSameOrPositive) {
        if (d == 0) return aSameOrPositive;
        if (d > -256 && d < 256) {
            fBytes += 1;
            return aShort | (d > 0 ? aSameOrPositive : 0);
        }
        fBytes += 2;
        return 0;
    }

    int32_t fLastFlag = -1;
    int32_t fRepeats = 0;
    // The flag bytes written so far (a pending run's count byte not yet) and the
    // coordinate bytes.
    uint64_t fBytes = 0;
};

// One simple glyph of aLength bytes (more than 10) with aContours contours; false
// when its bytes end early or its contour ends go backwards.
bool TransformSimpleGlyph(const uint8_t* aGlyph, size_t aLength, int32_t aContours, int32_t aIndex,
                          TTransformStreams& aStreams, std::vector<TRawGlyphPoint>& aPoints) {
    const uint8_t* const end = aGlyph + aLength;
    const uint8_t* p = aGlyph + 10;
    if (static_cast<size_t>(end - p) < static_cast<size_t>(aContours) * 2 + 2) return false;
    TStreamHelper nPoints(aStreams.NPoints);
    int32_t previousEnd = -1;
    for (int32_t c = 0; c < aContours; ++c) {
        const int32_t contourEnd = U16(p + 2 * c);
        if (contourEnd < previousEnd) return false;
        nPoints.Write255UInt16(static_cast<uint32_t>(contourEnd - previousEnd));
        previousEnd = contourEnd;
    }
    p += 2 * aContours;
    const size_t pointCount = static_cast<size_t>(previousEnd + 1);
    const uint16_t instructionLength = U16(p);
    p += 2;
    if (static_cast<size_t>(end - p) < instructionLength) return false;
    const uint8_t* const instructions = p;
    p += instructionLength;

    // Flags, with their repeats.
    aPoints.resize(pointCount);
    std::vector<uint8_t> flags(pointCount);
    for (size_t i = 0; i < pointCount;) {
        if (p == end) return false;
        const uint8_t flag = *p++;
        size_t repeat = 1;
        if (flag & gpfRepeat) {
            if (p == end) return false;
            repeat += *p++;
        }
        if (repeat > pointCount - i) return false;
        // The overlap bit has a place only in a bitmap that the decoders in use do not
        // read yet: such glyphs keep their own bytes.
        if (flag & gpfOverlapSimple) return false;
        std::fill_n(flags.begin() + static_cast<ptrdiff_t>(i), repeat, flag);
        i += repeat;
    }
    // Coordinates: x for every point, then y.
    int32_t x = 0;
    for (size_t i = 0; i < pointCount; ++i) {
        const uint8_t flag = flags[i];
        if (flag & gpfXShort) {
            if (p == end) return false;
            x += (flag & gpfXSameOrPositive) ? *p : -*p;
            ++p;
        } else if (!(flag & gpfXSameOrPositive)) {
            if (end - p < 2) return false;
            x += I16(p);
            p += 2;
        }
        aPoints[i].X = static_cast<int16_t>(x);
        aPoints[i].OnCurve = (flag & gpfOnCurve) != 0;
    }
    int32_t y = 0;
    for (size_t i = 0; i < pointCount; ++i) {
        const uint8_t flag = flags[i];
        if (flag & gpfYShort) {
            if (p == end) return false;
            y += (flag & gpfYSameOrPositive) ? *p : -*p;
            ++p;
        } else if (!(flag & gpfYSameOrPositive)) {
            if (end - p < 2) return false;
            y += I16(p);
            p += 2;
        }
        aPoints[i].Y = static_cast<int16_t>(y);
    }

    TStreamHelper(aStreams.NContour).WriteInt16BE(aContours);
    TStreamHelper glyph(aStreams.Glyph);
    int32_t previousX = 0, previousY = 0;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    TRebuiltPointPacking packing;
    for (size_t i = 0; i < pointCount; ++i) {
        const TRawGlyphPoint& point = aPoints[i];
        packing.Add(point.X - previousX, point.Y - previousY, point.OnCurve);
        const TWOFF2Triplet t = EncodeWOFF2Triplet(point.X - previousX, point.Y - previousY, point.OnCurve);
        aStreams.Flag.WriteBuffer(&t.Flag, 1);
        aStreams.Glyph.WriteBuffer(t.Bytes, t.ByteCount);
        previousX = point.X;
        previousY = point.Y;
        if (i == 0) {
            xMin = xMax = point.X;
            yMin = yMax = point.Y;
        } else {
            xMin = std::min(xMin, point.X);
            xMax = std::max(xMax, point.X);
            yMin = std::min(yMin, point.Y);
            yMax = std::max(yMax, point.Y);
        }
    }
    glyph.Write255UInt16(instructionLength);
    aStreams.Instruction.WriteBuffer(instructions, instructionLength);
    aStreams.AddRebuiltGlyph(10 + 2 * uint64_t(aContours) + 2 + instructionLength + packing.Bytes());

    // A decoder computes the box from the points; a stored box that says otherwise
    // travels explicitly, so that the glyph comes back as it was.
    if (I16(aGlyph + 2) != xMin || I16(aGlyph + 4) != yMin || I16(aGlyph + 6) != xMax ||
        I16(aGlyph + 8) != yMax) {
        aStreams.MarkBBox(aIndex);
        aStreams.WriteBox(aGlyph + 2);
    }
    return true;
}

// One composite glyph: its component records as they are, its stored box, and its
// instructions when a component announces them.
bool TransformCompositeGlyph(const uint8_t* aGlyph, size_t aLength, int32_t aIndex, TTransformStreams& aStreams) {
    const uint8_t* const end = aGlyph + aLength;
    const uint8_t* const first = aGlyph + 10;
    const uint8_t* p = first;
    bool haveInstructions = false;
    for (;;) {
        if (end - p < 4) return false;
        const uint16_t flags = U16(p);
        size_t size = 4 + ((flags & gcfArgsAreWords) ? 4 : 2);
        if (flags & gcfHaveScale)
            size += 2;
        else if (flags & gcfHaveXAndYScale)
            size += 4;
        else if (flags & gcfHaveTwoByTwo)
            size += 8;
        if (static_cast<size_t>(end - p) < size) return false;
        p += size;
        haveInstructions = haveInstructions || (flags & gcfHaveInstructions) != 0;
        if (!(flags & gcfMoreComponents)) break;
    }
    const uint8_t* const recordsEnd = p;
    uint16_t instructionLength = 0;
    if (haveInstructions) {
        if (end - p < 2) return false;
        instructionLength = U16(p);
        p += 2;
        if (static_cast<size_t>(end - p) < instructionLength) return false;
    }
    TStreamHelper(aStreams.NContour).WriteInt16BE(-1);
    aStreams.Composite.WriteBuffer(first, recordsEnd - first);
    aStreams.MarkBBox(aIndex);
    aStreams.WriteBox(aGlyph + 2);
    if (haveInstructions) {
        TStreamHelper(aStreams.Glyph).Write255UInt16(instructionLength);
        aStreams.Instruction.WriteBuffer(p, instructionLength);
    }
    aStreams.AddRebuiltGlyph(10 + uint64_t(recordsEnd - first) + (haveInstructions ? 2u + instructionLength : 0u));
    return true;
}

// The glyph offsets of the loca table: aNumGlyphs + 1 of them, in order, within glyf.
bool ReadGlyphOffsets(const TWOFF2GlyfSource& aSource, int32_t& aNumGlyphs, std::vector<uint32_t>& aOffsets) {
    const size_t entrySize = aSource.IndexFormat == 0 ? 2 : 4;
    const size_t locaLength = static_cast<size_t>(aSource.Loca.size());
    if (locaLength % entrySize != 0 || locaLength < entrySize) return false;
    const int64_t entries = static_cast<int64_t>(locaLength / entrySize);
    if (aNumGlyphs < 0) aNumGlyphs = static_cast<int32_t>(std::min<int64_t>(entries - 1, 0x10000));
    // A decoder rebuilds loca for exactly numGlyphs + 1 offsets.
    if (aNumGlyphs > 0xFFFF || entries != int64_t(aNumGlyphs) + 1) return false;
    const uint8_t* loca = reinterpret_cast<const uint8_t*>(aSource.Loca.constData());
    aOffsets.resize(static_cast<size_t>(entries));
    uint32_t previous = 0;
    for (size_t i = 0; i < aOffsets.size(); ++i) {
        const uint8_t* p = loca + i * entrySize;
        const uint32_t offset = entrySize == 2 ? uint32_t(U16(p)) * 2
                                               : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                                                     (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        if (offset < previous || offset > static_cast<uint32_t>(aSource.Glyf.size())) return false;
        aOffsets[i] = previous = offset;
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
    std::vector<TRawGlyphPoint> points;
    const uint8_t* glyf = reinterpret_cast<const uint8_t*>(aSource.Glyf.constData());
    for (int32_t i = 0; i < numGlyphs; ++i) {
        const size_t length = offsets[i + 1] - offsets[i];
        const uint8_t* glyph = glyf + offsets[i];
        // An empty glyph carries nothing but its contour count 0. A header that
        // announces no contours, or fewer than 10 bytes, has no transformed form that
        // gives the same bytes back.
        if (length == 0) {
            TStreamHelper(streams.NContour).WriteInt16BE(0);
            continue;
        }
        if (length < 10) return false;
        const int32_t contours = I16(glyph);
        bool ok = false;
        if (contours > 0)
            ok = TransformSimpleGlyph(glyph, length, contours, i, streams, points);
        else if (contours == -1)
            ok = TransformCompositeGlyph(glyph, length, i, streams);
        if (!ok) return false;
    }
    // Short loca offsets reach 0x1FFFE bytes at most.
    if (streams.RebuiltGlyfLength > (aSource.IndexFormat == 0 ? 0x1FFFEu : 0xFFFFFFFCu)) return false;
    streams.Save(aTarget, numGlyphs, aSource.IndexFormat);
    aRebuiltGlyfLength = static_cast<uint32_t>(streams.RebuiltGlyfLength);
    return true;
}

} // namespace vellumite
