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
