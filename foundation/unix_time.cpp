/*
 * Converts between TDateTime day counts and Unix seconds.
 */
#include "foundation/unix_time.h"

#include <QDateTime>
#include <QTimeZone>

#include "platform/numeric.h"

namespace vellumite {

// Day 25569 maps to 0, and 25569.5 to 43200; no time zone shift is applied.
int64_t DateTimeToUnixTime(TDateTime aValue) { return Round((aValue - 25569.0) * 86400.0); }

TDateTime UnixTimeToDateTime(int64_t aSeconds) {
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(aSeconds, QTimeZone::utc());
    // The result is in local time.
    return QDateTimeToDateTime(utc.toLocalTime());
}

} // namespace vellumite
