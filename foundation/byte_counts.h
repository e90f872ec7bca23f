#pragma once
// Byte counts as text.

#include <QString>
#include <cstdint>

namespace vellumite {

// "1 byte", "%d bytes" below 1024, then whole "KB", "MB" (from 2^20) or "GB" (from
// 2^30): the next integer up when it is within one hundredth of the value,
// otherwise the nearest (1,048,575 → "1024 KB", 1,288,490,189 → "1 GB").
QString BytesToText(uint64_t aCount);

// With one of three unit tables: 0 decimal ("k" 1000 … "E"), 1 binary ("Ki" 1024 …
// "Ei"), 2 binary with the short names ("K" 1024 … "E"). Below the second unit: the
// count, a blank and nothing (the caller appends its symbol); otherwise the count
// in the largest unit it reaches, with `aDigits` decimals and the user's decimal
// separator, a blank and the unit's name.
QString FormatSizePrefixed(uint64_t aCount, int aTable, int aDigits);

} // namespace vellumite
