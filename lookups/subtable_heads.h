#pragma once
// The fixed heads of the GSUB and GPOS lookup subtables, each described once
// (fontdata/record_layout.h): the subtables' readers and writers read, write and size
// their heads from these descriptions. What follows a head (coverage tables, rule sets,
// value records) is read and written by the subtable itself.
//
// Offsets and counts are held as int64_t where the writer works them out, and narrowed
// to their fields, with their names, when written.

#include <cstdint>
#include <vector>

#include "fontdata/record_layout.h"

namespace vellumite {

// Single substitution, formats 1 and 2 (format 2's substitutes follow its head).
struct TSingleSubstHead {
    uint16_t format = 1;
    int64_t coverageOffset = 0;
    int16_t deltaGlyphID = 0;             // format 1
    std::vector<int64_t> substituteGlyphIDs;  // format 2

    bool Known() const { return format == 1 || format == 2; }

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        if (!t.Known()) return;
        io(As<uint16_t>(t.coverageOffset, "coverageOffset"));
        if (t.format == 1)
            io(t.deltaGlyphID);
        else
            io(Counted<uint16_t, uint16_t>(t.substituteGlyphIDs, "glyphCount", "substituteGlyphIDs"));
    }
};

// Format 1 of the multiple, alternate and ligature substitutions: a Coverage and one
// offset per covered glyph, to its Sequence, AlternateSet or LigatureSet table. They
// differ in the name of the count alone ("sequenceCount", "alternateSetCount",
// "ligatureSetCount").
struct TCoveredOffsetsHead {
    const char* countName = "count";
    uint16_t format = 1;
    int64_t coverageOffset = 0;
    std::vector<int64_t> offsets;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        if (t.format != 1) return;
        io(As<uint16_t>(t.coverageOffset, "coverageOffset"));
        io(Counted<uint16_t, uint16_t>(t.offsets, t.countName, "offset"));
    }
};

// Reverse chaining single substitution, format 1 (the whole subtable but its tables).
struct TReverseChainSubstHead {
    uint16_t format = 1;
    int64_t coverageOffset = 0;
    std::vector<int64_t> backtrackCoverageOffsets;
    std::vector<int64_t> lookaheadCoverageOffsets;
    std::vector<int64_t> substituteGlyphIDs;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        if (t.format != 1) return;
        io(As<uint16_t>(t.coverageOffset, "coverageOffset"));
        io(Counted<uint16_t, uint16_t>(t.backtrackCoverageOffsets, "backtrackGlyphCount", "backtrackCoverageOffset"));
        io(Counted<uint16_t, uint16_t>(t.lookaheadCoverageOffsets, "lookaheadGlyphCount", "lookaheadCoverageOffset"));
        io(Counted<uint16_t, uint16_t>(t.substituteGlyphIDs, "glyphCount", "substituteGlyphIDs"));
    }
};

// Single positioning, formats 1 and 2; the value records follow.
struct TSinglePosHead {
    uint16_t format = 1;
    int64_t coverageOffset = 0;
    uint16_t valueFormat = 0;
    int64_t valueCount = 0;  // format 2

    bool Known() const { return format == 1 || format == 2; }

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        if (!t.Known()) return;
        io(As<uint16_t>(t.coverageOffset, "coverageOffset"));
        io(t.valueFormat);
        if (t.format == 2) io(As<uint16_t>(t.valueCount, "valueCount"));
    }
};

// Pair positioning, formats 1 (its PairSet offsets) and 2 (its class counts); the
// class records of format 2 follow.
struct TPairPosHead {
    uint16_t format = 1;
    int64_t coverageOffset = 0;
    uint16_t valueFormat1 = 0;
    uint16_t valueFormat2 = 0;
    std::vector<int64_t> pairSetOffsets;  // format 1
    int64_t classDef1Offset = 0;          // format 2
    int64_t classDef2Offset = 0;
    int64_t class1Count = 0;
    int64_t class2Count = 0;

    bool Known() const { return format == 1 || format == 2; }

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        if (!t.Known()) return;
        io(As<uint16_t>(t.coverageOffset, "coverageOffset"));
        io(t.valueFormat1);
        io(t.valueFormat2);
        if (t.format == 1) {
            io(Counted<uint16_t, uint16_t>(t.pairSetOffsets, "pairSetCount", "pairSetOffset"));
            return;
        }
        io(As<uint16_t>(t.classDef1Offset, "classDef1Offset"));
        io(As<uint16_t>(t.classDef2Offset, "classDef2Offset"));
        io(As<uint16_t>(t.class1Count, "class1Count"));
        io(As<uint16_t>(t.class2Count, "class2Count"));
    }
};

// Cursive attachment, format 1: an entry and an exit anchor offset per covered glyph.
struct TEntryExitRecord {
    int64_t entryAnchorOffset = 0;
    int64_t exitAnchorOffset = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(As<uint16_t>(t.entryAnchorOffset, "entryAnchorOffset"));
        io(As<uint16_t>(t.exitAnchorOffset, "exitAnchorOffset"));
    }
};
struct TCursivePosHead {
    uint16_t format = 1;
    int64_t coverageOffset = 0;
    std::vector<TEntryExitRecord> entryExitRecords;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        if (t.format != 1) return;
        io(As<uint16_t>(t.coverageOffset, "coverageOffset"));
        io(Counted<uint16_t>(t.entryExitRecords, "entryExitCount"));
    }
};

// Mark-to-base, mark-to-ligature and mark-to-mark attachment, format 1: the marks'
// Coverage and the Coverage of what they attach to, the mark classes, the MarkArray and
// the array of what they attach to.
struct TMarkAttachPosHead {
    uint16_t format = 1;
    int64_t markCoverageOffset = 0;
    int64_t baseCoverageOffset = 0;
    int64_t markClassCount = 0;
    int64_t markArrayOffset = 0;
    int64_t baseArrayOffset = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        if (t.format != 1) return;
        io(As<uint16_t>(t.markCoverageOffset, "markCoverageOffset"));
        io(As<uint16_t>(t.baseCoverageOffset, "baseCoverageOffset"));
        io(As<uint16_t>(t.markClassCount, "markClassCount"));
        io(As<uint16_t>(t.markArrayOffset, "markArrayOffset"));
        io(As<uint16_t>(t.baseArrayOffset, "baseArrayOffset"));
    }
};

// An Extension subtable: the type of the subtable it stands for and a 32-bit offset to
// it from its own start.
struct TExtensionRecord {
    uint16_t format = 1;
    uint16_t extensionLookupType = 0;
    int64_t extensionOffset = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        io(t.extensionLookupType);
        io(As<uint32_t>(t.extensionOffset, "extensionOffset"));
    }
};

} // namespace vellumite
