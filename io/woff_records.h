#pragma once
// The fixed records of the WOFF 1.0 and WOFF2 files the web-font writer makes,
// described once (fontdata/record_layout.h): the two file headers and the WOFF 1.0
// table directory entry. Metadata and private blocks are never written: their fields
// stay 0.

#include <cstdint>

#include "fontdata/opentype_tag.h"
#include "fontdata/record_layout.h"

namespace vellumite {

constexpr uint32_t kWOFFSignature = 0x774F4646;   // 'wOFF'
constexpr uint32_t kWOFF2Signature = 0x774F4632;  // 'wOF2'

// The header of a WOFF 1.0 file (44 bytes) or, with totalCompressedSize, of a WOFF2 file
// (48 bytes).
struct TWOFFHeader {
    uint32_t signature = kWOFFSignature;
    uint32_t flavor = 0;
    int64_t length = 0;
    int32_t numTables = 0;
    int64_t totalSfntSize = 0;
    int64_t totalCompressedSize = 0;  // WOFF2 only
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;

    bool IsWOFF2() const { return signature == kWOFF2Signature; }

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.signature);
        io(t.flavor);
        io(As<uint32_t>(t.length, "length"));
        io(As<uint16_t>(t.numTables, "numTables"));
        io(Reserved<uint16_t>());
        io(As<uint32_t>(t.totalSfntSize, "totalSfntSize"));
        if (t.IsWOFF2()) io(As<uint32_t>(t.totalCompressedSize, "totalCompressedSize"));
        io(t.majorVersion);
        io(t.minorVersion);
        io(Reserved<uint32_t>());  // metaOffset
        io(Reserved<uint32_t>());  // metaLength
        io(Reserved<uint32_t>());  // metaOrigLength
        io(Reserved<uint32_t>());  // privOffset
        io(Reserved<uint32_t>());  // privLength
    }
};

// One entry of the WOFF 1.0 table directory (20 bytes).
struct TWOFFTableEntry {
    TTag tag;
    int64_t offset = 0;
    int64_t compLength = 0;
    int64_t origLength = 0;
    uint32_t origChecksum = 0;

    template <class Self, class IO> static void Layout(Self& t, IO& io)
    {
        io(t.tag);
        io(As<uint32_t>(t.offset, "offset"));
        io(As<uint32_t>(t.compLength, "compLength"));
        io(As<uint32_t>(t.origLength, "origLength"));
        io(t.origChecksum);
    }
};

} // namespace vellumite
