#pragma once
// The fixed records of the fvar, STAT and MVAR tables, described once
// (fontdata/record_layout.h) for the variation importer and exporter: reading, writing
// and the sizes the tables state (axisSize, instanceSize, designAxisSize,
// valueRecordSize) all come from these descriptions. Fixed values are held raw.

#include <cstdint>
#include <vector>

#include "fontdata/opentype_tag.h"
#include "fontdata/record_layout.h"

namespace vellumite {

// A name ID of the model (-1: none) as the tables store it (0xFFFF: none).
inline uint16_t StoredNameID(int32_t aNameID) { return aNameID < 0 ? uint16_t{0xFFFF} : Narrow<uint16_t>(aNameID, "nameID"); }

struct TFvarHeader {
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 0;
    uint16_t axesArrayOffset = 16;
    int32_t axisCount = 0;
    uint16_t axisSize = 0;
    int32_t instanceCount = 0;
    int64_t instanceSize = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.majorVersion);
        io(t.minorVersion);
        io(t.axesArrayOffset);
        io(Reserved<uint16_t>(2));
        io(As<uint16_t>(t.axisCount, "axisCount"));
        io(t.axisSize);
        io(As<uint16_t>(t.instanceCount, "instanceCount"));
        io(As<uint16_t>(t.instanceSize, "instanceSize"));
    }
};

struct TFvarAxisRecord {
    TTag axisTag;
    uint32_t minValue = 0;
    uint32_t defaultValue = 0;
    uint32_t maxValue = 0;
    uint16_t flags = 0;
    uint16_t axisNameID = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.axisTag);
        io(t.minValue);
        io(t.defaultValue);
        io(t.maxValue);
        io(t.flags);
        io(t.axisNameID);
    }
};

// One named instance: its coordinates (one per axis, sized before reading) and, when
// the table's instance records hold one, its PostScript name ID.
struct TFvarInstanceRecord {
    uint16_t subfamilyNameID = 0;
    uint16_t flags = 0;
    std::vector<uint32_t> coordinates;
    bool withPostScriptName = false;
    uint16_t postScriptNameID = 0;

    TFvarInstanceRecord() = default;
    TFvarInstanceRecord(int32_t aAxisCount, bool aWithPostScriptName)
        : coordinates(static_cast<size_t>(aAxisCount)), withPostScriptName(aWithPostScriptName)
    {
    }

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.subfamilyNameID);
        io(t.flags);
        for (auto& c : t.coordinates) io(c);
        if (t.withPostScriptName) io(t.postScriptNameID);
    }
};

struct TStatHeader {
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 2;
    uint16_t designAxisSize = 0;
    int32_t designAxisCount = 0;
    uint32_t designAxesOffset = 0;
    int32_t axisValueCount = 0;
    uint32_t offsetToAxisValueOffsets = 0;
    uint16_t elidedFallbackNameID = 0;  // minor version 1 and later

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.majorVersion);
        io(t.minorVersion);
        io(t.designAxisSize);
        io(As<uint16_t>(t.designAxisCount, "designAxisCount"));
        io(t.designAxesOffset);
        io(As<uint16_t>(t.axisValueCount, "axisValueCount"));
        io(t.offsetToAxisValueOffsets);
        if (t.minorVersion != 0) io(t.elidedFallbackNameID);
    }
};

struct TStatDesignAxisRecord {
    TTag axisTag;
    uint16_t axisNameID = 0;
    uint16_t axisOrdering = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.axisTag);
        io(t.axisNameID);
        io(t.axisOrdering);
    }
};

// An axis value of format 1, 2 or 3: one axis and its value, with a range (format 2)
// or a linked value (format 3).
struct TStatAxisValueRecord {
    uint16_t format = 1;
    int32_t axisIndex = 0;
    uint16_t flags = 0;
    uint16_t valueNameID = 0;
    uint32_t value = 0;
    uint32_t rangeMinValue = 0;
    uint32_t rangeMaxValue = 0;
    uint32_t linkedValue = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        io(As<uint16_t>(t.axisIndex, "axisIndex"));
        io(t.flags);
        io(t.valueNameID);
        io(t.value);
        if (t.format == 2) {
            io(t.rangeMinValue);
            io(t.rangeMaxValue);
        } else if (t.format == 3) {
            io(t.linkedValue);
        }
    }
};

// An axis value of format 4: the head, then axisCount pairs.
struct TStatAxisValue4Header {
    uint16_t format = 4;
    int32_t axisCount = 0;
    uint16_t flags = 0;
    uint16_t valueNameID = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.format);
        io(As<uint16_t>(t.axisCount, "axisCount"));
        io(t.flags);
        io(t.valueNameID);
    }
};

struct TStatAxisValuePair {
    int32_t axisIndex = 0;
    uint32_t value = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(As<uint16_t>(t.axisIndex, "axisIndex"));
        io(t.value);
    }
};

struct TMVARHeader {
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 0;
    uint16_t valueRecordSize = 0;
    int32_t valueRecordCount = 0;
    int64_t itemVariationStoreOffset = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.majorVersion);
        io(t.minorVersion);
        io(Reserved<uint16_t>());
        io(t.valueRecordSize);
        io(As<uint16_t>(t.valueRecordCount, "valueRecordCount"));
        io(As<uint16_t>(t.itemVariationStoreOffset, "itemVariationStoreOffset"));
    }
};

struct TMVARValueRecord {
    TTag valueTag;
    uint16_t deltaSetOuterIndex = 0;
    uint16_t deltaSetInnerIndex = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.valueTag);
        io(t.deltaSetOuterIndex);
        io(t.deltaSetInnerIndex);
    }
};

} // namespace vellumite
