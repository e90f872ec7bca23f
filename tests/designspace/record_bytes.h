#pragma once
// Byte builders for the records of the design-space tests.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/streams.h"

namespace vellumite::testbytes {

inline QByteArray LE32(int32_t v)
{
    QByteArray b(4, '\0');
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
}

inline QByteArray LEDouble(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
}

inline QByteArray LESingle(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return LE32(static_cast<int32_t>(u));
}

inline QByteArray BE16(int32_t v)
{
    QByteArray b(2, '\0');
    b[0] = static_cast<char>((v >> 8) & 0xFF);
    b[1] = static_cast<char>(v & 0xFF);
    return b;
}

inline QByteArray Byte(int v) { return QByteArray(1, static_cast<char>(v)); }

// An int32 count of UTF-16 units, then the units little-endian.
inline QByteArray Str(const QString& s)
{
    QByteArray b = LE32(static_cast<int32_t>(s.size()));
    for (QChar c : s) {
        b += static_cast<char>(c.unicode() & 0xFF);
        b += static_cast<char>(c.unicode() >> 8);
    }
    return b;
}

// An F2Dot14 value, big-endian.
inline QByteArray F2(double v) { return BE16(static_cast<int32_t>(v * 16384)); }

// The values of a location list, for comparisons.
template <typename L> std::vector<double> Values(const L& aList)
{
    std::vector<double> v;
    for (const auto& x : aList)
        v.push_back(static_cast<double>(x));
    return v;
}

} // namespace vellumite::testbytes
