#pragma once
// The glyf glyph record of a layer outline and the component records of the WOFF2
// composite stream. The writer and reader are members of TOutlineBase
// (SaveToStreamTTF, LoadFromGlyfStream, SaveToStreamWoffComposite); this header holds
// what they share with their callers.

namespace vellumite {

// Whether exported glyf records carry the overlap bits for outlines with crossing
// elements. Off from start-up; the program never turns it on.
extern bool ExportOverlapFlags;

// Component flag bits of a composite glyf record.
enum : unsigned {
    gcfArgsAreWords = 0x0001,
    gcfArgsAreXYValues = 0x0002,
    gcfRoundXYToGrid = 0x0004,
    gcfHaveScale = 0x0008,
    gcfMoreComponents = 0x0020,
    gcfHaveXAndYScale = 0x0040,
    gcfHaveTwoByTwo = 0x0080,
    gcfHaveInstructions = 0x0100,
    gcfUseMyMetrics = 0x0200,
    gcfOverlapCompound = 0x0400,
    gcfScaledComponentOffset = 0x0800,
    gcfUnscaledComponentOffset = 0x1000,
};

// Point flag bits of a simple glyf record.
enum : unsigned {
    gpfOnCurve = 0x01,
    gpfXShort = 0x02,
    gpfYShort = 0x04,
    gpfRepeat = 0x08,
    gpfXSameOrPositive = 0x10,
    gpfYSameOrPositive = 0x20,
    gpfOverlapSimple = 0x40,
};

} // namespace vellumite
