#pragma once
// The records of the GSUB, GPOS and GDEF tables above the lookups' subtables, each
// described once (fontdata/record_layout.h): the layout table readers and writers read,
// write, size and check them from these descriptions.
//
// Offsets and indexes are held as int64_t and narrowed to their fields, with their
// names, when written: a table too large for its 16-bit offsets raises EFieldOverflow
// instead of wrapping.

#include <cstdint>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "fontdata/record_layout.h"

namespace vellumite {

// The GSUB or GPOS header. Version 1.1 adds the FeatureVariations offset (1.2, which no
// font uses, is read as 1.0); a later major version's header is not known beyond its
// version.
struct TLayoutHeaderRecord {
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 0;
    int64_t scriptListOffset = 0;
    int64_t featureListOffset = 0;
    int64_t lookupListOffset = 0;
    int64_t featureVariationsOffset = 0;

    bool Known() const { return majorVersion < 2; }
    bool WithFeatureVariations() const { return majorVersion == 1 && minorVersion == 1; }

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.majorVersion);
        io(t.minorVersion);
        if (!t.Known()) return;
        io(As<uint16_t>(t.scriptListOffset, "scriptListOffset"));
        io(As<uint16_t>(t.featureListOffset, "featureListOffset"));
        io(As<uint16_t>(t.lookupListOffset, "lookupListOffset"));
        if (t.WithFeatureVariations()) io(As<uint32_t>(t.featureVariationsOffset, "featureVariationsOffset"));
    }
};

// A tag and the 16-bit offset of its table: the ScriptRecord, LangSysRecord and
// FeatureRecord, which differ in what the offset is named.
template <const char* OffsetName> struct TTagOffsetRecord {
    TTag tag;
    int64_t offset = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.tag);
        io(As<uint16_t>(t.offset, OffsetName));
    }
};
inline constexpr char kScriptOffsetName[] = "scriptOffset";
inline constexpr char kLangSysOffsetName[] = "langSysOffset";
inline constexpr char kFeatureOffsetName[] = "featureOffset";
using TScriptRecord = TTagOffsetRecord<kScriptOffsetName>;
using TLangSysRecord = TTagOffsetRecord<kLangSysOffsetName>;
using TFeatureRecord = TTagOffsetRecord<kFeatureOffsetName>;

struct TScriptListRecord {
    std::vector<TScriptRecord> scriptRecords;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(Counted<uint16_t>(t.scriptRecords, "scriptCount"));
    }
};

// A Script table: the default LangSys (0 for none) and the other language systems.
struct TScriptTableRecord {
    int64_t defaultLangSysOffset = 0;
    std::vector<TLangSysRecord> langSysRecords;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(As<uint16_t>(t.defaultLangSysOffset, "defaultLangSysOffset"));
        io(Counted<uint16_t>(t.langSysRecords, "langSysCount"));
    }
};

// A LangSys table; 0xFFFF for no required feature.
struct TLangSysTableRecord {
    static constexpr int64_t kNoRequiredFeature = 0xFFFF;
    int64_t requiredFeatureIndex = kNoRequiredFeature;
    std::vector<int64_t> featureIndices;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(Reserved<uint16_t>());  // lookupOrderOffset
        io(As<uint16_t>(t.requiredFeatureIndex, "requiredFeatureIndex"));
        io(Counted<uint16_t, uint16_t>(t.featureIndices, "featureIndexCount", "featureIndex"));
    }
};

struct TFeatureListRecord {
    std::vector<TFeatureRecord> featureRecords;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(Counted<uint16_t>(t.featureRecords, "featureCount"));
    }
};

// A Feature table; its FeatureParams offset counts from the table's start (0 for none).
struct TFeatureTableRecord {
    int64_t featureParamsOffset = 0;
    std::vector<int64_t> lookupListIndices;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(As<uint16_t>(t.featureParamsOffset, "featureParamsOffset"));
        io(Counted<uint16_t, uint16_t>(t.lookupListIndices, "lookupIndexCount", "lookupListIndex"));
    }
};

struct TLookupListRecord {
    std::vector<int64_t> lookupOffsets;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(Counted<uint16_t, uint16_t>(t.lookupOffsets, "lookupCount", "lookupOffset"));
    }
};

// A Lookup table: the mark filtering set follows the subtable offsets when the flag
// asks for one.
struct TLookupTableRecord {
    static constexpr uint16_t kUseMarkFilteringSet = 0x0010;
    uint16_t lookupType = 0;
    uint16_t lookupFlag = 0;
    std::vector<int64_t> subTableOffsets;
    int64_t markFilteringSet = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.lookupType);
        io(t.lookupFlag);
        io(Counted<uint16_t, uint16_t>(t.subTableOffsets, "subTableCount", "subtableOffset"));
        if (t.lookupFlag & kUseMarkFilteringSet) io(As<uint16_t>(t.markFilteringSet, "markFilteringSet"));
    }
};

// The GDEF header: version 1.2 adds the mark glyph sets, 1.3 the item variation store;
// another major version's header is not known beyond its major version.
struct TGDEFHeaderRecord {
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 0;
    int64_t glyphClassDefOffset = 0;
    int64_t attachListOffset = 0;
    int64_t ligCaretListOffset = 0;
    int64_t markAttachClassDefOffset = 0;
    int64_t markGlyphSetsDefOffset = 0;
    int64_t itemVarStoreOffset = 0;

    bool Known() const { return majorVersion == 1; }

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.majorVersion);
        if (!t.Known()) return;
        io(t.minorVersion);
        io(As<uint16_t>(t.glyphClassDefOffset, "glyphClassDefOffset"));
        io(As<uint16_t>(t.attachListOffset, "attachListOffset"));
        io(As<uint16_t>(t.ligCaretListOffset, "ligCaretListOffset"));
        io(As<uint16_t>(t.markAttachClassDefOffset, "markAttachClassDefOffset"));
        if (t.minorVersion >= 2) io(As<uint16_t>(t.markGlyphSetsDefOffset, "markGlyphSetsDefOffset"));
        if (t.minorVersion >= 3) io(As<uint32_t>(t.itemVarStoreOffset, "itemVarStoreOffset"));
    }
};

// GDEF's MarkGlyphSetsDef: a coverage table per set, at 32-bit offsets from its start.
struct TMarkGlyphSetsRecord {
    uint16_t format = 1;
    std::vector<int64_t> coverageOffsets;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        io(Counted<uint16_t, uint32_t>(t.coverageOffsets, "markGlyphSetCount", "coverageOffset"));
    }
};

} // namespace vellumite
