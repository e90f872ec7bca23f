#pragma once
// Text to integer: leading blanks,
// an optional sign, then decimal digits, or hexadecimal digits after "$", "0x", "0X",
// "x" or "X". The whole text must be consumed. Decimal values must fit a signed
// 32-bit integer; hexadecimal values may use all 32 bits and then read as the
// signed value of those bits ($FFFFFFFF is -1).
#include <QString>
#include <cstdint>

namespace vellumite {

bool TryStrToInt(const QString& s, int32_t& value);
// The same for 64 bits: decimal values must fit a signed 64-bit integer, hexadecimal
// values may use all 64 bits.
bool TryStrToInt64(const QString& s, int64_t& value);

} // namespace vellumite
