#pragma once
// Unix time and the program's date-times.

#include <cstdint>

#include "platform/datetime.h"

namespace vellumite {

// (date-time − 25569) × 86400, rounded to the nearest integer; no time-zone
// conversion.
int64_t DateTimeToUnixTime(TDateTime aValue);
// The moment `aSeconds` after 1970-01-01 UTC, in local time.
TDateTime UnixTimeToDateTime(int64_t aSeconds);

} // namespace vellumite
