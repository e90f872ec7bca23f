#pragma once
// The variation tables read through the one byte cursor (fontdata/byte_cursor.h), which
// raises for them: a short read raises EReadError "Variation data ends before its %d
// bytes", an offset outside the table "Variation data offset %d lies outside its %d bytes".

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "fontdata/byte_cursor.h"
#include "platform/streams.h"

namespace vellumite {

extern const TNamedShortReadReport kVariationDataShortRead;

inline void AppendU16(std::vector<uint8_t>& aBytes, uint32_t v)
{
    aBytes.push_back(static_cast<uint8_t>(v >> 8));
    aBytes.push_back(static_cast<uint8_t>(v));
}

inline void AppendU32(std::vector<uint8_t>& aBytes, uint32_t v)
{
    AppendU16(aBytes, v >> 16);
    AppendU16(aBytes, v & 0xFFFF);
}

inline void WriteBytes(TStream& aStream, const std::vector<uint8_t>& aBytes)
{
    if (!aBytes.empty())
        aStream.WriteBuffer(aBytes.data(), static_cast<int64_t>(aBytes.size()));
}

} // namespace vellumite
